/*
 * Lets the user pick one texture slot out of a slider's range from a grid of rendered thumbnails.
 * Show turns the screen size into an area, the area into 17 candidate grids and the slider's range
 * into a grid index, then runs the dialog modally. The show event fills a fixed 10 x 5 pool of
 * buttons, whose group ids carry the slot numbers. Pressing one stores its id in m_iValue, which
 * Show returns, so closing without a choice hands back the slider's value.
 */
#include "app/tools/OrvTextureSelector.h"

#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_toolviews.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <climits>

namespace {

// Columns and rows of the 17 grids, by rising capacity.
constexpr int kGridShapes[CTextureSelector::uiGRID_COUNT][2] = {
    {3, 1}, {4, 1}, {6, 1}, {4, 2}, {5, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
    {6, 4}, {7, 4}, {6, 5}, {8, 4}, {9, 4}, {8, 5}, {9, 5}, {10, 5},
};
constexpr int kFrame = 5;

} // namespace

void SGridData::Reset()
{
    m_iNumX = 0;
    m_iNumY = 0;
    m_iThumbnailSize = 0;
    m_iFrameSize = 0;
}

// With the 1344 x 756 area of a 1920 x 1080 screen, the 10 x 5 grid has cells of 134 x 151; less
// 10 for the frame that leaves 124 x 141, so the thumbnail is 124.
void SGridData::Set(int columns, int rows, int frame, const QSize &area)
{
    Reset();
    // SetThumbnails uses these numbers to index m_pThumbnailButtons, so they must not exceed its
    // bounds.
    columns = std::min(columns, CTextureSelector::iCOLUMNS);
    rows = std::min(rows, CTextureSelector::iROWS);
    if (columns <= 0 || rows <= 0)
        return;
    const int width = std::max(area.width() / columns - 2 * frame, 0);
    const int height = std::max(area.height() / rows - 2 * frame, 0);
    if (width <= 0 || height <= 0)
        return;
    m_iNumX = columns;
    m_iNumY = rows;
    m_iThumbnailSize = std::min(width, height);
    m_iFrameSize = frame;
}

CTextureSelector::CTextureSelector(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    Helper::ArrFill(m_pThumbnailButtons, nullptr);
    setWindowTitle(tr("Texture Selector"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setWindowOpacity(1.0);

    auto *layout = new QVBoxLayout;
    GUI::AdjustLayout(layout);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setLayout(layout);
    CreateGrid(layout);
}

CTextureSelector::~CTextureSelector()
{
    m_PixelBuffer.Destroy();
}

QSize CTextureSelector::AreaForScreen(const QSize &screen)
{
    return {int(float(screen.width()) * fWINDOW_SCALE), int(float(screen.height()) * fWINDOW_SCALE)};
}

CTextureSelector::Grids CTextureSelector::GridsForArea(const QSize &area)
{
    Grids grids;
    for (unsigned int i = 0; i < uiGRID_COUNT; ++i)
        grids[i].Set(kGridShapes[i][0], kGridShapes[i][1], kFrame, area);
    return grids;
}

// Relies on the shapes standing by rising capacity, so the first that fits is the smallest. A
// count of 7 passes over 3, 4 and 6 and takes index 3, the 4 x 2 grid; a count above 50 falls
// through to index 16.
unsigned int CTextureSelector::GridIndexFor(const Grids &grids, int count)
{
    for (unsigned int i = 0; i < uiGRID_COUNT; ++i) {
        if (grids[i].MaxThumbnails() >= count)
            return i;
    }
    return uiGRID_COUNT - 1;
}

// The initial -1 values fail this test until Show has read a slider. A reversed range fails too,
// since its count is clamped to 0.
bool CTextureSelector::ParameterValid() const
{
    return m_iMin >= 0 && m_iMax >= 0 && m_iCount > 0 && m_iValue >= 0 && m_uiGridIdx < uiGRID_COUNT;
}

const SGridData &CTextureSelector::GetGridData() const
{
    return m_Grids[std::min(m_uiGridIdx, uiGRID_COUNT - 1)];
}

QSize CTextureSelector::ScreenSize() const
{
    if (!m_ScreenOverride.isEmpty())
        return m_ScreenOverride;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return {};
}

int CTextureSelector::Show(const OrvSlider *slider)
{
    const QSize area = AreaForScreen(ScreenSize());
    m_iAreaWidth = area.width();
    m_iAreaHeight = area.height();
    SetupGrids();
    if (!slider)
        return -1;
    m_iMin = slider->minimum();
    m_iMax = slider->maximum();
    // In 64 bits: a range over the whole int span must not overflow.
    m_iCount = int(std::clamp<qint64>(qint64(m_iMax) - m_iMin + 1, 0, INT_MAX));
    m_iValue = slider->GetValueInt();
    m_uiGridIdx = GetGridIdx(m_iCount);
    if (ParameterValid())
        exec();
    return m_iValue;
}

void CTextureSelector::CreateGrid(QVBoxLayout *layout)
{
    auto *grid = new QGridLayout;
    GUI::AdjustLayout(grid);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addLayout(grid);
    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->setExclusive(false);
    // idPressed fires when the button goes down, not on release, and passes the id SetThumbnails
    // gave it.
    connect(m_pButtonGroup, &QButtonGroup::idPressed, this, &CTextureSelector::OnTextureSelected);
    for (int r = 0; r < iROWS; ++r) {
        for (int c = 0; c < iCOLUMNS; ++c) {
            auto *button = new QPushButton(this);
            m_pButtonGroup->addButton(button);
            grid->addWidget(button, r, c);
            m_pThumbnailButtons[r][c] = button;
        }
    }
}

void CTextureSelector::RemoveThumbnails()
{
    for (auto &row : m_pThumbnailButtons) {
        for (QPushButton *button : row) {
            button->hide();
            button->setIcon(QIcon());
            button->setEnabled(false);
            // Qt keeps the old id for -1, which it reserves; the button is
            // disabled, so the id is never reported.
            m_pButtonGroup->setId(button, -1);
        }
    }
    adjustSize();
}

void CTextureSelector::SetThumbnails()
{
    if (!ParameterValid())
        return;
    RemoveThumbnails();
    const SGridData &grid = GetGridData();
    const int t = grid.GetThumbnailSize().width();
    // One unsigned int per pixel. A reset grid has size 0 and also no columns or rows, so the
    // loops below then do nothing.
    if (t > 0)
        m_PixelBuffer.Create(static_cast<unsigned int>(t) * static_cast<unsigned int>(t));

    int slot = m_iMin;
    for (int r = 0; r < grid.GetNumY(); ++r) {
        // The slot advances in the loop header, so a skipped slot still uses up its cell. For
        // slots 0 to 6 in the 4 x 2 grid, the eighth cell gets slot 7 and stays visible but empty
        // and disabled.
        for (int c = 0; c < grid.GetNumX(); ++c, ++slot) {
            QPushButton *button = m_pThumbnailButtons[r][c];
            button->setFixedSize(grid.GetFrameSize());
            button->setIconSize(grid.GetThumbnailSize());
            button->setVisible(true);
            if (slot > m_iMax ||
                MP_UI_previewTextureView(t, t, reinterpret_cast<uint32_t *>(m_PixelBuffer.Data()), slot) != 1)
                continue;
            QImage view(reinterpret_cast<uchar *>(m_PixelBuffer.Data()), t, t, 4 * t, QImage::Format_ARGB32);
            if (slot == m_iValue) {
                // Paints into m_PixelBuffer itself, which the view only wraps. The painter's scope
                // ends with this block, before the image is copied below.
                QPainter painter(&view);
                painter.setRenderHint(QPainter::Antialiasing, false);
                const QColor rings[] = {QColor(Qt::red), QColor(Qt::red), QColor(0x2E, 0x2E, 0x2E)};
                for (int ring = 0; ring < 3; ++ring) {
                    painter.setPen(QPen(rings[ring], 1));
                    painter.setBrush(Qt::NoBrush);
                    // With a pen of width 1, drawRect covers one pixel more than the given width.
                    // At t = 124 the outer ring asks for 123 and spans pixels 0 to 123; the third
                    // spans 2 to 121.
                    painter.drawRect(ring, ring, t - 1 - 2 * ring, t - 1 - 2 * ring);
                }
            }
            // A copy: the buffer is painted over by the next slot, and a pixmap
            // made from the view itself may keep pointing into it.
            button->setIcon(QIcon(QPixmap::fromImage(view.copy())));
            button->setEnabled(true);
            m_pButtonGroup->setId(button, slot);
        }
    }

    adjustSize();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    const QRect dialog = frameGeometry();
    move((screen.left() + screen.right()) / 2 - (dialog.right() - dialog.left()) / 2,
         (screen.top() + screen.bottom()) / 2 - (dialog.bottom() - dialog.top()) / 2);
}

void CTextureSelector::showEvent(QShowEvent *event)
{
    // Runs before QDialog's own show handling: the move() in it counts as an explicit position, so
    // QDialog does not place the dialog anew.
    SetThumbnails();
    setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void CTextureSelector::OnTextureSelected(int iTextureIdx)
{
    m_iValue = iTextureIdx;
    accept();
}
