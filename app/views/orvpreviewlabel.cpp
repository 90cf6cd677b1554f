/*
 * Draws the main view's picture and turns mouse input into signals. The label paints the picture
 * stretched to its own size, then a navigator inset while the user drags, then the progress texts
 * on top. SetPicture must supply each new picture, because pixel colours and the loupe read a copy
 * made there. The scroll area records button and drag state, which the label reads directly when
 * it paints; a press or release therefore has to repaint the label.
 */
#include "app/views/orvpreviewlabel.h"

#include "app/frame/orvcursor.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"

#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <vector>

_QPreviewLabel *g_pPreviewImage = nullptr;
std::function<bool()> _QPreviewLabel::s_fnColorPickActive;

namespace {
// Loupe buffers live for the whole process: a mouse move must not allocate.
std::vector<uint32_t> &LoupeTarget()
{
    // 105 x 105 pixels of 32 bits, shared by all labels and overwritten by each loupe update.
    static std::vector<uint32_t> buffer(size_t(_QPreviewLabel::iLOUPE_SIZE) * _QPreviewLabel::iLOUPE_SIZE);
    return buffer;
}
} // namespace

// ---------------------------------------------------------------------------
// _QPreviewLabel

_QPreviewLabel::_QPreviewLabel(_QScrollArea *pScrollArea)
    : QLabel(pScrollArea), m_pScrollArea(pScrollArea)
{
    // Having no parent makes the loupe a window of its own that can reach beyond the label; the
    // destructor must therefore delete it.
    m_pLoupe = new QLabel(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    m_pLoupe->setFixedSize(iLOUPE_SIZE, iLOUPE_SIZE);
    m_pLoupe->hide();
    // Without tracking, moves arrive only while a button is down, and the colour under a hovering
    // pointer would not be reported.
    setMouseTracking(true);
}

_QPreviewLabel::~_QPreviewLabel()
{
    delete m_pLoupe;
    // The global may already point to another label, which must stay registered.
    if (g_pPreviewImage == this)
        g_pPreviewImage = nullptr;
}

void _QPreviewLabel::SetPicture(const QPixmap &pixmap)
{
    setPixmap(pixmap);
    // Converted once here, so that a mouse move reads a pixel without converting the pixmap again.
    // A null pixmap leaves an empty image, for which PictureColor returns black.
    m_Image = pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Dropped by hand because PaintInset compares only the inset size, and a new picture can have
    // the same one.
    m_InsetCache = QPixmap();
    m_InsetCacheSize = QSize();
}

bool _QPreviewLabel::PicturePixel(const QPoint &labelPos, QPoint &pixel) const
{
    if (width() < 1)
        return false;
    // The label always has the picture's aspect, so one ratio serves both axes.
    const float s = float(pixmap().width()) / float(width());
    // A picture 4000 wide on a label 1000 wide gives a ratio of 4, so position (250, 100) is pixel
    // (1000, 400). The result is not clamped: a drag that leaves the label yields pixels outside
    // the picture, which PictureColor handles.
    pixel = QPoint(int(float(labelPos.x()) * s), int(float(labelPos.y()) * s));
    return true;
}

QRgb _QPreviewLabel::PictureColor(const QPoint &pixel) const
{
    if (!m_Image.valid(pixel))
        return qRgb(0, 0, 0);
    return m_Image.pixel(pixel);
}

bool _QPreviewLabel::LoupeColors(const QPoint &pixel, uint32_t *pColors, QPoint *pCenter) const
{
    const int half = iLOUPE_CELLS / 2;
    if (pColors == nullptr || m_Image.width() < iLOUPE_CELLS || m_Image.height() < iLOUPE_CELLS)
        return false;
    // The size check above keeps the lower bound from exceeding the upper one, as std::clamp
    // requires. In a picture 100 wide, x = 0 becomes 3 (columns 0 to 6) and x = 99 becomes 96
    // (columns 93 to 99).
    const int cx = std::clamp(pixel.x(), half, m_Image.width() - half - 1);
    const int cy = std::clamp(pixel.y(), half, m_Image.height() - half - 1);
    for (int r = 0; r < iLOUPE_CELLS; ++r)
        for (int c = 0; c < iLOUPE_CELLS; ++c)
            pColors[r * iLOUPE_CELLS + c] = PictureColor(QPoint(cx - half + c, cy - half + r));
    // Near an edge this differs from the pixel asked for, so a caller that marks the centre needs
    // it.
    if (pCenter)
        *pCenter = QPoint(cx, cy);
    return true;
}

QSize _QPreviewLabel::InsetSize(int aw, int ah, int pw, int ph)
{
    // The box is 35 % of the view but no larger than the picture: a view of 1000 x 800 allows 350
    // x 280. The inner max keeps the upper bound from falling below 0.
    int iw = std::clamp(int(float(aw) * 0.35f), 0, std::max(pw, 0));
    int ih = std::clamp(int(float(ah) * 0.35f), 0, std::max(ph, 0));
    if (pw > 0 && ph > 0)
        IExposure::GetScaledSize(iw, ih, unsigned(pw), unsigned(ph));
    else
        iw = pw, ih = ph;
    return QSize(iw, ih);
}

QString _QPreviewLabel::OverlayTitle(int iMode, float fProgress)
{
    QString text;
    if (iMode == 1)
        text = tr("Vorschaubilder werden erzeugt");
    else if (iMode == 2)
        text = tr("Galerie wird erstellt");
    else
        return QString();
    // The progress is a fraction from 0 to 1; 0.5 is shown as 50%, padded to three places.
    return text + QString::asprintf(" ... %3.0f%%", double(fProgress * 100.0f));
}

QString _QPreviewLabel::OverlaySubtitle(int iMode, float fProgress)
{
    QString text;
    if (iMode == 1)
        text = tr("Bitte einen Moment Geduld");
    else if (iMode == 2)
        text = tr("ESC zum abbrechen");
    // One pair of dots per full tenth, wrapped around the text: 0.35 puts three on each side.
    const int dots = int(fProgress * 10.0f);
    for (int i = 0; i < dots; ++i)
        text = ". " + text + " .";
    return text;
}

QString _QPreviewLabel::OverlayRemaining(float fProgress, float fMilliseconds)
{
    // Written as negated comparisons so that NaN is rejected too; a progress of 0 would divide by
    // zero below.
    if (!(fProgress > 0.0f) || !(fMilliseconds > 0.0f))
        return QString();
    // Scales the elapsed time by the work left over the work done, with 10 % added. 35500 ms at
    // 0.25 give 39.05 s x 3 = 117.15, cut to 117, plus 1 = 118, shown as 1 minute 58 seconds. The
    // added second keeps a finished run from showing 0.
    const int secs = int((fMilliseconds * 1.1f / 1000.0f) * (1.0f - fProgress) / fProgress) + 1;
    const int minutes = secs / 60;
    const int seconds = secs % 60;
    QString remaining;
    if (minutes >= 2)
        remaining = QString::asprintf("%d", minutes) + " " + tr("Minuten") + " " + QString::asprintf("%d", seconds) +
                    " " + tr("Sekunden");
    else if (minutes == 1)
        remaining = QString::asprintf("%d", 1) + " " + tr("Minute") + " " + QString::asprintf("%d", seconds) + " " +
                    tr("Sekunden");
    else
        remaining = QString::asprintf("%d", seconds) + " " + tr("Sekunden");
    return tr("verbleibende Berechnungszeit") + ": " + remaining;
}

bool _QPreviewLabel::ColorPickRunning() const
{
    // The function is tested before the call because calling an empty std::function throws.
    return QGuiApplication::overrideCursor() != nullptr && s_fnColorPickActive && s_fnColorPickActive();
}

void _QPreviewLabel::UpdateLoupe(const QPoint &pixel, const QPoint &globalPos)
{
    uint32_t colors[iLOUPE_CELLS * iLOUPE_CELLS];
    std::vector<uint32_t> &target = LoupeTarget();
    // If the picture is too small or the grid call fails, the loupe keeps its last image but still
    // follows the pointer. Nothing here shows it; enterEvent does that.
    if (LoupeColors(pixel, colors) &&
        MP_UI_previewPixelGrid(iLOUPE_SIZE, iLOUPE_SIZE, iLOUPE_CELLS, iLOUPE_CELLS, colors, target.data()) == 0) {
        // The image only wraps the shared buffer, so its size and row length must match what was
        // written there.
        const QImage grid(reinterpret_cast<const uchar *>(target.data()), iLOUPE_SIZE, iLOUPE_SIZE,
                          iLOUPE_SIZE * 4, QImage::Format_ARGB32);
        m_pLoupe->setPixmap(QPixmap::fromImage(grid));
    }
    m_pLoupe->move(globalPos + QPoint(10, 10));
}

void _QPreviewLabel::mouseMoveEvent(QMouseEvent *pEvent)
{
    QPoint pixel;
    if (PicturePixel(pEvent->position().toPoint(), pixel)) {
        emit moveSignal(pixel, PictureColor(pixel));
        if (ColorPickRunning())
            UpdateLoupe(pixel, pEvent->globalPosition().toPoint());
        else
            m_pLoupe->hide();
    } else {
        m_pLoupe->hide();
    }
    // Passed on so that the view pans while a button is held.
    QLabel::mouseMoveEvent(pEvent);
}

void _QPreviewLabel::wheelEvent(QWheelEvent *pEvent)
{
    QPoint pixel;
    if (PicturePixel(pEvent->position().toPoint(), pixel))
        emit wheelZoom(pEvent->angleDelta().y(), pixel);
    // Taken here so the view never scrolls by the wheel.
    pEvent->accept();
}

void _QPreviewLabel::enterEvent(QEnterEvent *pEvent)
{
    m_bMouseInside = true;
    m_pLoupe->setVisible(ColorPickRunning());
    QLabel::enterEvent(pEvent);
}

void _QPreviewLabel::leaveEvent(QEvent *pEvent)
{
    m_bMouseInside = false;
    emit leaveSignal();
    m_pLoupe->hide();
    QLabel::leaveEvent(pEvent);
}

// Replaces QLabel's own painting: the picture fills the whole label, so resizing the label is what
// zooms it.
void _QPreviewLabel::paintEvent(QPaintEvent *)
{
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, MP_UI_GetDisplayQualityMode() == 1);
    painter.drawPixmap(QRect(0, 0, width(), height()), shown);

    PaintInset(painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    PaintOverlay(painter);
}

// Draws the whole picture small and darkened, then the part visible in the view again at full
// brightness with a frame around it.
void _QPreviewLabel::PaintInset(QPainter &painter)
{
    const QPixmap shown = pixmap();
    const int aw = m_pScrollArea ? m_pScrollArea->width() : 0;
    const int ah = m_pScrollArea ? m_pScrollArea->height() : 0;
    const int lw = width();
    const int lh = height();
    const int pw = shown.width();
    const int ph = shown.height();
    const bool larger = lw > aw || lh > ah;
    // Once shown, the inset stays until the button is released or the picture fits the view. A
    // button other than the left one must first drag at least 5 pixels: 4 across and 3 down give
    // 25 and show it, 4 and 2 give 20 and do not.
    const bool wanted = m_bInsetShown || (m_pScrollArea && (m_pScrollArea->m_bLeftButton ||
                                                             m_pScrollArea->m_iDragDistance2 > 24));
    if (!m_pScrollArea || !m_pScrollArea->m_bButtonHeld || !larger || !wanted) {
        m_bInsetShown = false;
        return;
    }
    m_bInsetShown = true;

    const QSize inset = InsetSize(aw, ah, pw, ph);
    const int iw = inset.width();
    const int ih = inset.height();
    if (iw < 1 || ih < 1 || lw < 1 || lh < 1)
        return;

    const QPoint labelPos = pos(); // position in the viewport
    // Places the inset 20 pixels from the view's left and bottom edges, in label coordinates. With
    // the label at (-300, -500), a view 800 high and an inset 200 high, this is (320, 1080).
    const QPoint m = QPoint(20, ah - ih - 20) - labelPos;
    // A label smaller than the view starts inside it, so both coordinates are pulled back onto the
    // label.
    const int x = m.x() < 0 ? 20 : m.x();
    const int y = m.y() > lh - ih - 17 ? lh - ih - 20 : m.y();

    // Rescaling the whole picture on every move of a drag is slow for large
    // pictures, so the navigator picture is kept until the picture or its size changes.
    if (m_InsetCache.isNull() || m_InsetCacheSize != inset) {
        // The fast step down to twice the size leaves the smooth step few pixels to work on,
        // whatever the picture's size.
        m_InsetCache = shown.scaled(2 * iw, 2 * ih, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .scaled(iw, ih, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_InsetCacheSize = inset;
    }

    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QRect(x, y, iw, ih), m_InsetCache);

    QPen pen(QColor(31, 31, 31, 255));
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Needs SourceOver: in Source mode the half-transparent black would replace the inset instead
    // of darkening it.
    painter.fillRect(QRect(x, y, iw, ih), QColor(0, 0, 0, 128));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(x - 1, y - 1, iw + 1, ih + 1));

    // The view's corners in label coordinates, cut to the label and scaled to the inset. For a
    // label 2000 wide at x = -600, a view 800 wide and an inset 280 wide, the visible 600 to 1400
    // becomes 84 to 196.
    const QPoint t = QPoint(0, 0) - labelPos;
    const QPoint b = QPoint(aw, ah) - labelPos;
    const float tx = float(std::max(t.x(), 0));
    const float ty = float(std::max(t.y(), 0));
    const float bx = float(std::min(b.x(), lw));
    const float by = float(std::min(b.y(), lh));
    const int sx1 = int(tx / float(lw) * float(iw));
    const int sy1 = int(ty / float(lh) * float(ih));
    const int sx2 = int(float(iw) * bx / float(lw));
    const int sy2 = int(float(ih) * by / float(lh));

    pen.setColor(QColor(224, 224, 255, 255));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRect(x + sx1, y + sy1, sx2 - sx1, sy2 - sy1), m_InsetCache,
                       QRect(sx1, sy1, sx2 - sx1, sy2 - sy1));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A QRect built from two points includes its bottom right corner, hence the - 1.
    painter.drawRect(QRect(QPoint(x + sx1, y + sy1), QPoint(x + sx2 - 1, y + sy2 - 1)));
}

void _QPreviewLabel::PaintOverlay(QPainter &painter)
{
    const int mode = MP_UI_GetShowPreviewGenerationMode();
    if (mode <= 0)
        return;
    const float p = MP_UI_GetPreviewGenerationProgress();
    const float t = MP_UI_GetPreviewGenerationProgressTime();
    const int aw = m_pScrollArea ? m_pScrollArea->width() : width();
    const int ah = m_pScrollArea ? m_pScrollArea->height() : height();
    // Makes the text boxes taller when the label is shorter than the view. Centring moves the text
    // down by half of this, which equals the gap above a label centred in the view.
    const int slack = std::max(0, ah - height());
    // Subtracting the label's position pins the texts to the view, so they stay put while the
    // picture scrolls.
    const QPoint shadowCorner = QPoint(2, 32) - pos();
    const QPoint corner = QPoint(0, 30) - pos();

    struct SLine
    {
        QString text;
        int points;
        QColor color;
        // All boxes share one top edge and centre their text, so the height sets the line's place:
        // 30, 72 and 114 put the centres 15, 36 and 57 below it, 21 pixels apart.
        int boxHeight;
    };
    const SLine lines[] = {
        {OverlayTitle(mode, p), 18, QColor(255, 255, 255), 30},
        {OverlaySubtitle(mode, p), 12, QColor(255, 255, 192), 72},
        {OverlayRemaining(p, t), 11, QColor(255, 255, 255), 114},
    };
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const SLine &line : lines) {
        if (line.text.isEmpty())
            continue;
        painter.setFont(QFont("Arial", line.points));
        // The black copy goes first, so that the coloured text lies over its shadow.
        painter.setPen(QColor(0, 0, 0, 255));
        painter.drawText(QRect(shadowCorner, QSize(aw, line.boxHeight + slack)), Qt::AlignCenter, line.text);
        painter.setPen(line.color);
        painter.drawText(QRect(corner, QSize(aw, line.boxHeight + slack)), Qt::AlignCenter, line.text);
    }
}

// ---------------------------------------------------------------------------
// _QScrollArea

_QScrollArea::_QScrollArea(QWidget *pParent) : QScrollArea(pParent) {}

void _QScrollArea::mousePressEvent(QMouseEvent *pEvent)
{
    setCursor(OrvCursor::ClosedHand);
    m_PressPos = pEvent->position().toPoint();
    // Cleared so that the length of the previous drag cannot bring up the inset at once.
    m_iDragDistance2 = 0;
    m_bLeftButton = pEvent->button() == Qt::LeftButton;
    // The scroll values at the press go out with every drag signal, so a receiver can work from a
    // fixed start instead of adding up steps.
    m_iScrollStartX = horizontalScrollBar()->value();
    m_iScrollStartY = verticalScrollBar()->value();
    if (!m_bButtonHeld) {
        m_bButtonHeld = true;
        update();
        if (widget())
            widget()->update();
    }
    if (pEvent->button() == Qt::RightButton)
        emit SigSwapImage(true);
    QScrollArea::mousePressEvent(pEvent);
}

void _QScrollArea::mouseMoveEvent(QMouseEvent *pEvent)
{
    // An override cursor, which a running colour pick also requires, stops dragging from panning.
    if (QGuiApplication::overrideCursor() == nullptr) {
        const QPoint now = pEvent->position().toPoint();
        // Press minus current position: moving the pointer left from 300 to 250 gives +50, the
        // direction in which a scroll value grows.
        const int dx = m_PressPos.x() - now.x();
        const int dy = m_PressPos.y() - now.y();
        m_iDragDistance2 = dx * dx + dy * dy;
        emit cursorDrag(dx, dy, quint32(m_iScrollStartX), quint32(m_iScrollStartY));
    }
    QScrollArea::mouseMoveEvent(pEvent);
}

void _QScrollArea::mouseReleaseEvent(QMouseEvent *pEvent)
{
    setCursor(OrvCursor::OpenHand);
    // Releasing any button ends the hold, even if another is still down; the repaint then removes
    // the inset.
    if (m_bButtonHeld) {
        m_bButtonHeld = false;
        update();
        if (widget())
            widget()->update();
    }
    if (pEvent->button() == Qt::RightButton)
        emit SigSwapImage(false);
    QScrollArea::mouseReleaseEvent(pEvent);
}

void _QScrollArea::mouseDoubleClickEvent(QMouseEvent *pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        emit doubleClick();
    QScrollArea::mouseDoubleClickEvent(pEvent);
}

void _QScrollArea::resizeEvent(QResizeEvent *pEvent)
{
    // Sent before the base class adapts the scroll bars, so a directly connected slot still sees
    // their old ranges.
    emit sizeUpdated();
    QScrollArea::resizeEvent(pEvent);
}
