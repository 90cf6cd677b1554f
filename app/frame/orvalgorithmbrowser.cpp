/*
 * Shows up to a fixed number of pictures as a zoomable mosaic and reports which one the user
 * picked. The caller hands over picture pointers and names, then shows the dialog; showEvent
 * resets the view, times some frames and starts a timer that runs calcView. Input handlers only
 * move target values for zoom and centre, and calcView eases the displayed values towards them,
 * paints the mosaic and finds the tile under the mouse. A double click takes that tile and closes
 * the dialog. Closing stops the timer and forgets the picture pointers, while the selected index
 * stays for the caller.
 */
#include "app/frame/orvalgorithmbrowser.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/guistyle.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Rows must stand in ascending order of upTo, and cols times rows must be at least upTo, or tiles
// would have no cell. Five landscape tiles take the row {6, 3, 2}: three columns, two rows and one
// empty cell.
struct SGridRow
{
    int upTo;
    int cols;
    int rows;
};

// Each row applies up to and including its count.
constexpr SGridRow kLandscapeGrid[] = {
    {1, 1, 1},     {2, 2, 1},     {4, 2, 2},     {6, 3, 2},     {8, 4, 2},     {12, 4, 3},    {15, 5, 3},
    {18, 6, 3},    {20, 5, 4},    {24, 6, 4},    {30, 6, 5},    {35, 7, 5},    {40, 8, 5},    {45, 9, 5},
    {48, 8, 6},    {54, 9, 6},    {60, 10, 6},   {66, 11, 6},   {72, 12, 6},   {84, 12, 7},   {98, 14, 7},
    {105, 15, 7},  {120, 15, 8},  {128, 16, 8},  {136, 17, 8},  {144, 18, 8},  {162, 18, 9},  {171, 19, 9},
    {180, 20, 9},  {210, 21, 10}, {220, 22, 10}, {242, 22, 11}, {253, 23, 11}, {300, 25, 12}, {312, 26, 12},
    {338, 26, 13}, {351, 27, 13}, {378, 27, 14}, {392, 28, 14}, {450, 30, 15}, {512, 32, 16},
};

constexpr SGridRow kPortraitGrid[] = {
    {1, 1, 1},    {2, 2, 1},    {3, 3, 1},    {4, 4, 1},     {8, 4, 2},     {10, 5, 2},    {12, 6, 2},
    {14, 7, 2},   {21, 7, 3},   {24, 8, 3},   {27, 9, 3},    {30, 10, 3},   {40, 10, 4},   {48, 12, 4},
    {56, 14, 4},  {60, 15, 4},  {75, 15, 5},  {80, 16, 5},   {90, 18, 5},   {120, 20, 6},  {175, 25, 7},
    {200, 25, 8}, {270, 30, 9}, {315, 35, 9}, {350, 35, 10}, {400, 40, 10}, {440, 40, 11}, {480, 40, 12},
    {512, 42, 13},
};

// A style code's colour; grey 46 when the code does not give six
// hexadecimal digits.
QColor StyleColour(const char *code)
{
    // The code is passed without "#", since toUInt would reject that character. Resolving it anew
    // for each frame lets the mosaic follow a change of theme while it is open.
    bool ok = false;
    const uint value = GUI::ReplaceStyleSheetCodes(QString::fromLatin1(code)).toUInt(&ok, 16);
    if (!ok)
        return QColor(46, 46, 46);
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// Drawn sizes are truncated, but a size that float rounding leaves a hair
// below the next pixel takes that pixel: at the maximum zoom a tile is meant
// to be drawn pixel for pixel.
int DrawnSize(float size)
{
    // So 299.995 is drawn as 300, while 299.5 still becomes 299.
    return static_cast<int>(size + 0.01f);
}

} // namespace

// --- The view's rules ---------------------------------------------------------

int AlgorithmBrowser::ClampedCount(int count)
{
    return std::clamp(count, 0, kMaxTiles);
}

// Takes the first row whose limit reaches the count. No tiles at all still gives a grid of one
// cell, so callers can divide by the columns and rows; a count beyond the table gets the last row.
AlgorithmBrowser::SGrid AlgorithmBrowser::Grid(int count, bool portrait)
{
    const int n = ClampedCount(count);
    const SGridRow *begin = portrait ? std::begin(kPortraitGrid) : std::begin(kLandscapeGrid);
    const SGridRow *end = portrait ? std::end(kPortraitGrid) : std::end(kLandscapeGrid);
    const SGridRow *row = std::find_if(begin, end, [n](const SGridRow &r) { return n <= r.upTo; });
    if (row == end)
        row = end - 1;
    return {row->cols, row->rows};
}

// Tries widths from 90% of the screen down to 10% in steps of 5%, with the height half the width,
// and stops at the first height below the screen's. On 3440 x 1440, 90% and 85% give heights of
// 1548 and 1462; 80% fits with 2752 x 1376. If none fits, the 10% size stands.
QSize AlgorithmBrowser::ViewSize(const QSize &screen)
{
    int width = 0;
    int height = 0;
    for (int step = 0; step < 17; ++step) {
        // In hundredths, so that 0.8 of 1000 is 800 and not 799.
        const double share = double(90 - 5 * step) / 100.0;
        width = int(share * screen.width());
        height = int(share * screen.width() * 0.5);
        if (height < screen.height())
            break;
    }
    return QSize(std::max(1, width), std::max(1, height));
}

// Rounds up to a multiple of a 60 Hz frame, with limits just below each step: 20 ms becomes 33.33.
// Anything from 65 ms on becomes 100, which also bounds the easing steps in calcView.
float AlgorithmBrowser::SnapFrameInterval(float measuredMs)
{
    if (measuredMs < 16.0f)
        return 16.66f;
    if (measuredMs < 32.0f)
        return 33.33f;
    if (measuredMs < 49.0f)
        return 50.0f;
    if (measuredMs < 65.0f)
        return 66.66f;
    return 100.0f;
}

// A half takes two key presses from zoom 1 to the maximum, a quarter takes four.
float AlgorithmBrowser::ZoomStepShare(int count)
{
    return count <= 150 ? 0.5f : 0.25f;
}

// Scaled by the frame interval, a usual wheel notch of 120 adds about 0.2 at 16.66 ms and 0.4 at
// 33.33 ms. The inner maximum keeps the upper bound from falling below 1, as std::clamp requires.
float AlgorithmBrowser::WheelZoom(float zoom, int delta, float frameTime, float maxZoom)
{
    return std::clamp(zoom + float(delta) * frameTime * 0.0001f, 1.0f, std::max(1.0f, maxZoom));
}

// With a maximum of 5 and up to 150 tiles a step is 2, so the zoom goes 1, 3, 5. A maximum below
// 1, which small pictures produce, leaves the zoom at 1.
float AlgorithmBrowser::ShortcutZoom(float zoom, int direction, int count, float maxZoom)
{
    const float step = (maxZoom - 1.0f) * ZoomStepShare(count);
    return std::clamp(zoom + float(direction) * step, 1.0f, std::max(1.0f, maxZoom));
}

// Dividing by the displayed zoom makes the mosaic follow the cursor: in a view 1000 pixels wide at
// zoom 2, a drag of 50 to the right arrives as -50 and raises the centre by 0.025, which calcView
// turns back into 1000 * 2 * 0.025 = 50 pixels. The margin must not exceed 0.5, or the bounds
// would cross.
float AlgorithmBrowser::Pan(float centre, int delta, int extent, float displayedZoom, float margin)
{
    return std::clamp(centre - float(delta) / float(std::max(1, extent)) / displayedZoom, margin, 1.0f - margin);
}

// One step is one cell. With four columns the margin is 0.125, so steps upwards go from 0.5 to
// 0.75 and then stop at 0.875, where the first column stands in the middle of the view.
float AlgorithmBrowser::Step(float centre, int direction, int cells, float margin)
{
    return std::clamp(centre + float(direction) / float(std::max(1, cells)), margin, 1.0f - margin);
}

// --- View area ------------------------------------------------------------------

algorithmviewQScrollArea::algorithmviewQScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Positions are the view's own: no frame shifts them against the mosaic.
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves would arrive only while a button is held and no tile could light up
    // under a free cursor. The label covers the viewport and therefore needs it as well.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
    setAlignment(Qt::AlignCenter);
}

void algorithmviewQScrollArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_CurrentPos = pos;
    if (event->buttons() & Qt::LeftButton) {
        // The difference is previous minus current, so a drag to the right is negative; Pan
        // subtracts it again.
        emit cursorDrag(m_PreviousPos.x() - pos.x(), m_PreviousPos.y() - pos.y());
        emit mousePressed(pos.x(), pos.y());
    }
    m_PreviousPos = m_CurrentPos;
    QScrollArea::mouseMoveEvent(event);
}

void algorithmviewQScrollArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        // Starting from the press position keeps the first move of a drag from counting the
        // distance since an older position.
        m_PreviousPos = pos;
        if (!m_bLeftButton) {
            m_DragStart = pos;
            m_bLeftButton = true;
        }
        emit mousePressed(pos.x(), pos.y());
    }
    QScrollArea::mousePressEvent(event);
}

void algorithmviewQScrollArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_bLeftButton = false;
        const QPoint pos = event->position().toPoint();
        // A release within 4 pixels of the press on both axes counts as a click and not as the end
        // of a drag.
        if (std::abs(pos.x() - m_DragStart.x()) <= 4 && std::abs(pos.y() - m_DragStart.y()) <= 4)
            emit mouseReferenceReleased(pos.x(), pos.y());
    }
    QScrollArea::mouseReleaseEvent(event);
}

// The button is not checked, so a double click of any button chooses.
void algorithmviewQScrollArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClick();
    QScrollArea::mouseDoubleClickEvent(event);
}

void algorithmviewQScrollArea::wheelEvent(QWheelEvent *event)
{
    // The wheel zooms; it never scrolls the area.
    event->accept();
    // The event is already accepted here, so a wheel turn during a drag is dropped and does not
    // travel on to the dialog.
    if (m_bLeftButton)
        return;
    emit wheelZoom(event->angleDelta().y());
}

algorithmviewQLabel::algorithmviewQLabel(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
    setMouseTracking(true);
}

// Replaces QLabel's own painting: the pixmap fills the whole label and overwrites what was there
// without blending. With no picture yet, nothing is drawn.
void algorithmviewQLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect(), picture);
}

// --- The browser ------------------------------------------------------------------

OrvAlgorithmBrowser::OrvAlgorithmBrowser(QWidget *parent, const QSize &screen) : OrvInfoDialog(parent)
{
    // An empty size means the primary screen, and 1280 x 800 when there is no screen at all.
    QSize screenSize = screen;
    if (screenSize.isEmpty()) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        screenSize = primary ? primary->geometry().size() : QSize(1280, 800);
    }
    const QSize view = AlgorithmBrowser::ViewSize(screenSize);
    m_iViewWidth = view.width();
    m_iViewHeight = view.height();

    setWindowTitle(tr("Varianten-Browser"));

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMainLayout->addLayout(layout);

    m_pViewArea = new algorithmviewQScrollArea;
    // Area, label and canvas share one size, so a mouse position in the area is also a canvas
    // pixel. The hit test in calcView depends on this.
    m_pViewArea->setFixedSize(view);
    m_pViewLabel = new algorithmviewQLabel;
    m_pViewLabel->setFixedSize(view);
    m_pViewArea->setWidget(m_pViewLabel);
    layout->addWidget(m_pViewArea);

    connect(m_pViewArea, &algorithmviewQScrollArea::doubleClick, this, &OrvAlgorithmBrowser::doubleClick);
    connect(m_pViewArea, &algorithmviewQScrollArea::wheelZoom, this, &OrvAlgorithmBrowser::wheelZoom);
    connect(m_pViewArea, &algorithmviewQScrollArea::cursorDrag, this, &OrvAlgorithmBrowser::cursorDrag);
    connect(m_pViewArea, &algorithmviewQScrollArea::mousePressed, this, &OrvAlgorithmBrowser::mousePressed);
    connect(m_pViewArea, &algorithmviewQScrollArea::mouseReferenceReleased, this,
            &OrvAlgorithmBrowser::mouseReferenceReleased);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto *closeButton = new QPushButton(tr("Browser schließen"));
    closeButton->setFixedSize(136, 34);
    closeButton->setToolTip(GUI::RichToolTip(tr("tooltip VariantenBrowser schließen")));
    buttons->addWidget(closeButton, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(closeButton, &QPushButton::clicked, this, &OrvAlgorithmBrowser::exitClicked);
}

// Stores the pointer only; the pixels stay the caller's and must remain valid until the dialog has
// closed. They are read as RGB, three bytes per pixel, with no padding between rows. Setting a
// tile again restarts its growth at 0.05. A null picture or an index out of range leaves the tiles
// as they are.
void OrvAlgorithmBrowser::SetImageBufferPointer(unsigned char *picture, int index, int width, int height)
{
    if (!picture || index < 0 || index >= AlgorithmBrowser::kMaxTiles)
        return;
    m_aTiles[size_t(index)] = STile{picture, width, height, 0.05f};
}

void OrvAlgorithmBrowser::CreateShortcuts(CShortcutHelper *shortcuts)
{
    if (!shortcuts)
        return;
    using Slot = void (OrvAlgorithmBrowser::*)();
    const std::pair<const char *, Slot> keys[] = {
        {"zoomIn", &OrvAlgorithmBrowser::shortcutZoomIn},       {"zoomOut", &OrvAlgorithmBrowser::shortcutZoomOut},
        {"moveLeft", &OrvAlgorithmBrowser::shortcutMoveLeft},   {"moveRight", &OrvAlgorithmBrowser::shortcutMoveRight},
        {"moveUp", &OrvAlgorithmBrowser::shortcutMoveUp},       {"moveDown", &OrvAlgorithmBrowser::shortcutMoveDown},
        {"toStart", &OrvAlgorithmBrowser::shortcutToStart},     {"toCenter", &OrvAlgorithmBrowser::shortcutToCenter},
        {"select", &OrvAlgorithmBrowser::shortcutSelect},
    };
    shortcuts->SetCategory(QStringLiteral("OrvAlgorithmBrowser"));
    for (size_t i = 0; i < std::size(keys); ++i) {
        // Deleting the earlier shortcut lets this run again after the key assignments change,
        // without one key triggering a slot twice.
        delete m_apShortcuts[i];
        m_apShortcuts[i] =
            shortcuts->CreateShortcut(this, QString::fromLatin1(keys[i].first), CShortcutHelper::eMOD_NONE);
        if (m_apShortcuts[i])
            connect(m_apShortcuts[i], &QShortcut::activated, this, keys[i].second);
    }
}

// The index -2 tells the caller that the program closed the window, as against -1 for no choice.
// It is set before reject() so that whatever runs during the closing already sees it.
void OrvAlgorithmBrowser::CloseControlled()
{
    m_iSelectedIndex = -2;
    reject();
}

OrvAlgorithmBrowser::STile OrvAlgorithmBrowser::Tile(int index) const
{
    if (index < 0 || index >= AlgorithmBrowser::kMaxTiles)
        return STile{};
    return m_aTiles[size_t(index)];
}

QRect OrvAlgorithmBrowser::TileRect(int index) const
{
    if (index < 0 || index >= AlgorithmBrowser::kMaxTiles)
        return QRect();
    return m_aTileRects[size_t(index)];
}

void OrvAlgorithmBrowser::ClearTiles()
{
    // The callers free their pictures once the window has closed: a tile
    // the next run leaves unset must not point into that memory.
    m_aTiles.fill(STile{});
    m_aTileRects.fill(QRect());
    // The mark does not survive a closing, so a caller that wants a preselected tile has to set it
    // before each showing.
    m_iMarkedIndex = -1;
}

// The timer goes first, so no frame can be painted from tiles that are being cleared. The selected
// index is left alone, because the caller reads it afterwards.
void OrvAlgorithmBrowser::done(int result)
{
    delete m_pRenderTimer;
    m_pRenderTimer = nullptr;
    ClearTiles();
    OrvInfoDialog::done(result);
}

void OrvAlgorithmBrowser::showEvent(QShowEvent *event)
{
    OrvInfoDialog::showEvent(event);

    m_iHoverIndex = -1;
    m_iSelectedIndex = -1;
    m_fMaxZoom = AlgorithmBrowser::kInitialMaxZoom;
    // Displayed and target values start equal, so the frames timed below do not move the view; the
    // tiles do grow a little during them.
    m_fZoom = m_fZoomDisplayed = 1.0f;
    m_fCentreX = m_fCentreY = m_fCentreXDisplayed = m_fCentreYDisplayed = 0.5f;

    // The animation steps are proportional to the frame interval, which
    // follows what a frame costs on this machine.
    calcView();
    // The frame before this one is not timed, because it prepares the name texts that later frames
    // reuse.
    const double start = MP_UI_GetActualTime();
    constexpr int kTimedFrames = 5;
    for (int i = 0; i < kTimedFrames; ++i)
        calcView();
    // Half as much again leaves time for input between frames: a mean of 12 ms counts as 18 and
    // gives an interval of 33.33 ms.
    const float measured = 1.5f * float(MP_UI_CalcTimeDifference(start) / kTimedFrames);
    m_fFrameTime = AlgorithmBrowser::SnapFrameInterval(measured);
    if (MP_UI_GetShowExecuteKernelOutput() != 0) {
        std::printf("Synctime %g to %g\n", double(measured), double(m_fFrameTime));
        std::fflush(stdout);
    }

    // Showing the window again without done() in between would otherwise leave two timers running.
    delete m_pRenderTimer;
    m_pRenderTimer = new QTimer(this);
    connect(m_pRenderTimer, &QTimer::timeout, this, &OrvAlgorithmBrowser::calcView);
    m_pRenderTimer->start(int(m_fFrameTime));
}

void OrvAlgorithmBrowser::calcView()
{
    const float t = m_fFrameTime;
    // Each frame covers a share of the remaining distance: at 16.66 ms about 17% for the zoom and
    // 27% for the centre. A share of 2 or more would never settle; at the longest interval, 100
    // ms, the centre's share is 1.6.
    m_fZoomDisplayed += (m_fZoom - m_fZoomDisplayed) * t * 0.01f;
    m_fCentreXDisplayed += (m_fCentreX - m_fCentreXDisplayed) * t * 0.016f;
    m_fCentreYDisplayed += (m_fCentreY - m_fCentreYDisplayed) * t * 0.016f;

    const int W = m_iViewWidth;
    const int H = m_iViewHeight;
    // The canvas borrows this memory without copying it, so no engine operation that uses the
    // buffer may run before the pixmap is made at the end. Without a buffer the frame is skipped
    // and the label keeps its last picture.
    void *buffer = MP_UpdateBuffer(size_t(W) * size_t(H) * 4);
    if (!buffer)
        return;
    QImage canvas(static_cast<uchar *>(buffer), W, H, W * 4, QImage::Format_RGB32);
    if (canvas.isNull())
        return;
    canvas.fill(StyleColour("STYLE_BACKGROUND+1"));
    const QColor border = StyleColour("STYLE_BORDERCOLOR");

    const int n = AlgorithmBrowser::ClampedCount(m_iNumImages);
    const auto hasPicture = [](const STile &tile) { return tile.picture && tile.width > 0 && tile.height > 0; };
    // The first tile with a picture decides the grid for all of them; a square one counts as
    // landscape.
    bool portrait = false;
    for (int k = 0; k < n; ++k) {
        const STile &tile = m_aTiles[size_t(k)];
        if (hasPicture(tile)) {
            portrait = tile.width < tile.height;
            break;
        }
    }
    const AlgorithmBrowser::SGrid grid = AlgorithmBrowser::Grid(n, portrait);
    m_iCols = grid.cols;
    m_iRows = grid.rows;
    // Half a cell, so the middle of the view can reach the centre of an outer cell but not go
    // beyond it. The pan and step handlers use these values between frames.
    m_fMarginX = 0.5f / float(std::max(1, m_iCols));
    m_fMarginY = 0.5f / float(std::max(1, m_iRows));

    const double textWidth = int(0.8f * float(W));
    const double textHeight = int(0.1f * float(H));
    const int cellWidth = W / m_iCols;
    const int cellHeight = H / m_iRows;
    const QPoint mouse = m_pViewArea->CurrentMousePosition();

    // Before any tile of the frame is computed, an empty slot fills its cell
    // as a tile would.
    int w = DrawnSize(0.95f * float(cellWidth) * m_fZoomDisplayed);
    int h = DrawnSize(0.95f * float(cellHeight) * m_fZoomDisplayed);
    int hover = -1;
    QRect marked;
    m_aTileRects.fill(QRect());

    QPainter painter(&canvas);
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::NoAntialias);
    int fontSize = -1;

    for (int k = 0; k < m_iCols * m_iRows; ++k) {
        const float col = float(k % m_iCols);
        const float row = float(k / m_iCols);
        // Centres run from 0 to 1 and are mirrored: the mosaic point in mid-view is 1 minus the
        // centre, so a larger value moves the tiles right or down. At zoom 1 and centre 0.5 this
        // reduces to the plain middle of the cell.
        const float xc =
            float(W) * (0.5f + m_fZoomDisplayed * ((col + 0.5f) / float(m_iCols) - (1.0f - m_fCentreXDisplayed)));
        const float yc =
            float(H) * (0.5f + m_fZoomDisplayed * ((row + 0.5f) / float(m_iRows) - (1.0f - m_fCentreYDisplayed)));

        STile *tile = k < n ? &m_aTiles[size_t(k)] : nullptr;
        // The sizes w and h outlive an iteration: an empty slot after a picture is drawn as large
        // as that picture, its growth included.
        if (!tile || !hasPicture(*tile)) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            const QRect slot(int(xc - 0.5f * float(w)), int(yc - 0.5f * float(h)), w, h);
            painter.setOpacity(0.1);
            painter.fillRect(slot, Qt::black);
            painter.setOpacity(1.0);
            painter.setPen(border);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(slot);
            continue;
        }

        // The scale at which the picture just fits its cell. For a cell of 400 x 300 and a picture
        // of 1600 x 900 it is 0.25, so the maximum zoom is 1 / (0.95 * 0.25), about 4.2, where the
        // picture is drawn pixel for pixel. The last tile with a picture sets the maximum for the
        // view.
        const float fit = std::min(float(cellWidth) / float(tile->width), float(cellHeight) / float(tile->height));
        m_fMaxZoom = 1.0f / (0.95f * fit);
        const float scale = std::clamp(0.95f * fit * m_fZoomDisplayed, 0.0f, 1.0f);
        // The first tile grows to full size in about 320 ms of frame time; later ones are slower,
        // the last of 100 at roughly 40% of that speed. Since k is less than n, the rate never
        // reaches zero and each tile arrives.
        tile->grow += 0.002f * t * 1.5f * std::pow(float(n - k) / float(n), 0.2f);
        tile->grow = std::clamp(tile->grow, 0.05f, 1.0f);
        w = DrawnSize(float(tile->width) * tile->grow * scale);
        h = DrawnSize(float(tile->height) * tile->grow * scale);
        const int x0 = int(xc - 0.5f * float(w));
        const int y0 = int(yc - 0.5f * float(h));
        const int x1 = int(xc + 0.5f * float(w));
        const int y1 = int(yc + 0.5f * float(h));
        // Right and bottom edges are excluded, so tiles that touch do not both claim the mouse.
        const bool hovered = x0 <= mouse.x() && mouse.x() < x1 && y0 <= mouse.y() && mouse.y() < y1;
        if (hovered)
            hover = k;
        const QRect target(x0, y0, w, h);
        m_aTileRects[size_t(k)] = target;
        if (k == m_iMarkedIndex)
            marked = target;
        // Tiles outside the view are skipped only after their growth and rectangle are updated, so
        // they are full-sized when panned in and TileRect knows them too.
        if (x1 < 0 || x0 > W || y1 < 0 || y0 > H)
            continue;

        // The row length is given because QImage would otherwise assume rows padded to four bytes:
        // a width of 5 is 15 bytes here, not 16.
        const QImage picture(tile->picture, tile->width, tile->height, qsizetype(tile->width) * 3,
                             QImage::Format_RGB888);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(1.0);
        if (!picture.isNull())
            painter.drawImage(target, picture);
        if (hovered) {
            painter.setOpacity(0.75);
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target);
            painter.setOpacity(1.0);
        }

        const QString name = k < m_NameList.size() ? m_NameList.at(k) : QString();
        if (name.isEmpty())
            continue;
        // In a view 1728 pixels wide a tile of 350 gets 7.2 + 5, so 12 points. A hovered tile may
        // grow its name a little further because its limit is 14 instead of 12.
        const int pointSize =
            std::max(1, int(float(W) / 240.0f + std::min(hovered ? 14.0f : 12.0f, float(w) / 70.0f)));
        // Most names share one size: a font change per tile would look the
        // font up again each time.
        if (pointSize != fontSize) {
            fontSize = pointSize;
            font.setPointSize(pointSize);
            painter.setFont(font);
        }
        // The laid-out text is kept between frames and prepared again only when its name or size
        // changes. It must be prepared with the font the painter uses.
        SNameText &label = m_aNameTexts[size_t(k)];
        if (label.pointSize != pointSize || label.name != name) {
            label.name = name;
            label.pointSize = pointSize;
            label.text.setTextFormat(Qt::PlainText);
            label.text.setText(name);
            label.text.prepare(QTransform(), font);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Centred in the text box, as a centred line of text would be.
        const QSizeF size = label.text.size();
        // The box is centred on the tile horizontally, and its middle lies 45% of the tile's
        // height above the centre, just inside the upper edge.
        const QPointF box(int(xc) - int(0.4f * float(W)), int(yc - 0.45f * float(h)) - int(0.05f * float(H)));
        const QPointF topLeft = box + QPointF(0.5 * (textWidth - size.width()), 0.5 * (textHeight - size.height()));
        // The dark copy is a shadow, offset by two pixels, and has to be drawn before the name.
        painter.setPen(QColor(16, 16, 16));
        painter.drawStaticText(topLeft + QPointF(2, 2), label.text);
        const int grey = hovered ? 255 : 176;
        painter.setPen(QColor(grey, grey, grey));
        painter.drawStaticText(topLeft, label.text);
    }

    // The caller's preselected tile, until the mouse points at one.
    if (hover < 0 && !marked.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(0.75);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(marked);
    }
    // Painting must be finished before the pixels are read from the buffer below.
    painter.end();

    m_iHoverIndex = hover;
    // The canvas lives in the engine's scratch buffer, which the next engine
    // operation overwrites or moves: the pixmap takes a copy.
    m_pViewLabel->setPixmap(GUI::PixmapFromRgb32(buffer, W, H));
}

// Takes the tile that the last painted frame found under the mouse. Over a gap or an empty slot
// the index is -1 and the window stays open. The index is set before accept(), which closes the
// dialog through done().
void OrvAlgorithmBrowser::doubleClick()
{
    m_iSelectedIndex = m_iHoverIndex;
    if (m_iSelectedIndex >= 0)
        accept();
}

// Needs the mouse over a tile as well: the marked tile alone is not chosen.
void OrvAlgorithmBrowser::shortcutSelect()
{
    doubleClick();
}

void OrvAlgorithmBrowser::exitClicked()
{
    close();
}

void OrvAlgorithmBrowser::wheelZoom(qint32 delta)
{
    m_fZoom = AlgorithmBrowser::WheelZoom(m_fZoom, delta, m_fFrameTime, m_fMaxZoom);
}

// Uses the zoom on display and not the target, so the distance matches what the user sees even
// during a zoom animation.
void OrvAlgorithmBrowser::cursorDrag(qint32 dx, qint32 dy)
{
    m_fCentreX = AlgorithmBrowser::Pan(m_fCentreX, dx, m_iViewWidth, m_fZoomDisplayed, m_fMarginX);
    m_fCentreY = AlgorithmBrowser::Pan(m_fCentreY, dy, m_iViewHeight, m_fZoomDisplayed, m_fMarginY);
}

void OrvAlgorithmBrowser::mousePressed(qint32, qint32)
{
    // A press neither moves the view nor chooses: the choice is a double
    // click.
}

void OrvAlgorithmBrowser::mouseReferenceReleased(qint32, qint32)
{
    // A release chooses nothing either, not even the marked tile.
}

void OrvAlgorithmBrowser::shortcutZoomIn()
{
    m_fZoom = AlgorithmBrowser::ShortcutZoom(m_fZoom, +1, m_iNumImages, m_fMaxZoom);
}

void OrvAlgorithmBrowser::shortcutZoomOut()
{
    m_fZoom = AlgorithmBrowser::ShortcutZoom(m_fZoom, -1, m_iNumImages, m_fMaxZoom);
}

// Moving the view left means moving the tiles right, hence the raised centre; the other three
// directions follow the same rule.
void OrvAlgorithmBrowser::shortcutMoveLeft()
{
    m_fCentreX = AlgorithmBrowser::Step(m_fCentreX, +1, m_iCols, m_fMarginX);
}

void OrvAlgorithmBrowser::shortcutMoveRight()
{
    m_fCentreX = AlgorithmBrowser::Step(m_fCentreX, -1, m_iCols, m_fMarginX);
}

void OrvAlgorithmBrowser::shortcutMoveUp()
{
    m_fCentreY = AlgorithmBrowser::Step(m_fCentreY, +1, m_iRows, m_fMarginY);
}

void OrvAlgorithmBrowser::shortcutMoveDown()
{
    m_fCentreY = AlgorithmBrowser::Step(m_fCentreY, -1, m_iRows, m_fMarginY);
}

// Only the targets are set, so the view glides back over the next frames.
void OrvAlgorithmBrowser::shortcutToStart()
{
    m_fZoom = 1.0f;
    m_fCentreX = m_fCentreY = 0.5f;
}

// Keeps the zoom, unlike shortcutToStart.
void OrvAlgorithmBrowser::shortcutToCenter()
{
    m_fCentreX = m_fCentreY = 0.5f;
}
