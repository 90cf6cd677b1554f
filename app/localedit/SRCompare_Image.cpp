// The picture area of the super-resolution compare window: where the
// picture lies (its translation, limited so that the picture always covers
// the draw area and never passes the dividing line), the compare picture the
// engine renders for the visible part, the checkerboard behind it, and the
// radar that marks the visible region.

#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"
#include "app/localedit/SRCompareWindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

// Keeps the picture position as a centre fraction (0 to 1 of one picture copy) and turns it into a
// pixel translation inside the draw area, whose own origin is (0, 0). Update derives the
// rectangles in a fixed order, frame, placement, radar, visible part, because each step reads the
// ones before it, and refreshes the cached images its flags ask for. paintEvent then draws those
// caches without rendering anything. The mouse handlers change the centre and ask the window for a
// render, so a drag, a radar click and a double click all pass through SetPicCenterPos and its
// limits.
const QPointF CSuRe_Image::fINITIAL_PIC_CENTER_POS(0.5, 0.5);

namespace {
// Forces alpha to 255 and keeps the low 24 bits, so 0x00336699 becomes 0xFF336699; the pixels go
// into ARGB32 images, where alpha 0 would mean transparent.
uint32_t Opaque(int rgb) { return 0xFF000000u | (uint32_t(rgb) & 0x00FFFFFFu); }
QColor DarkenedBackground() { return QColor::fromRgb(Opaque(MP_UI_GetBackgroundColor())).darker(300); }

} // namespace

CSuRe_Image::CSuRe_Image(CSRCompareWindow *window) : GUI::CBaseLabel(window), m_pWindow(window)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    Reset();
}

// Reset leaves every rectangle empty, so nothing can be rendered or dragged until an Update with
// eUPDATE_PLACE has placed the new picture.
void CSuRe_Image::Init(const MP_SRCOMPARE_DATA &data)
{
    m_Data = data;
    Reset();
}

void CSuRe_Image::Reset()
{
    // An empty rectangle means "not placed yet"; the guards of the other methods test for it and
    // return early.
    for (QRect *r : {&m_rectWidget, &m_rectMainFrame, &m_rectPicture, &m_rectPictureTranslated, &m_rectDrawArea,
                     &m_rectVisible, &m_rectRadar, &m_rectRadarImage, &m_rectRadarView})
        *r = QRect();
    m_ptfPicCenterPos = fINITIAL_PIC_CENTER_POS;
    ResetPicTranslation();
}

void CSuRe_Image::Exit()
{
    // The images go first because each one points into the pixel buffer destroyed below and holds
    // no copy of it.
    m_CheckerboardImage = QImage();
    m_CompareImage = QImage();
    m_RadarImage = QImage();
    m_CheckerboardPixels.Destroy();
    m_ComparePixels.Destroy();
    m_RadarPixels.Destroy();
}

// Leaves m_ptfPicCenterPos alone, which lets Update place the picture again at the same centre.
// Clearing the mouse mode also ends a drag that is under way.
void CSuRe_Image::ResetPicTranslation()
{
    m_ptPicTranslation = QPoint(0, 0);
    m_ptDragLast = QPoint(0, 0);
    m_ViewRange = SViewRange();
    m_iMouseMode = 0;
    m_bRadarAvailable = false;
}

// Read anew at each call, while m_rectPicture keeps the width it got at placement. A change of
// layout therefore needs eUPDATE_PLACE, or the limits and the rectangle would disagree.
int CSuRe_Image::LayoutType() const { return m_pWindow->TopControls()->GetDisplayModeType(); }

// The draw area point under which the picture centre is put: the middle of the area, or in layout
// 1 the middle of its left half.
QPoint CSuRe_Image::Anchor() const
{
    const int w = m_rectDrawArea.width();
    const int h = m_rectDrawArea.height();
    return LayoutType() == 1 ? QPoint(w / 4, h / 2) : QPoint(w / 2, h / 2);
}

// Width of one picture copy. In layout 1 m_rectPicture spans two copies, and centre fractions
// refer to one of them.
int CSuRe_Image::ReferenceWidth() const
{
    return LayoutType() == 1 ? m_rectPicture.width() / 2 : m_rectPicture.width();
}

void CSuRe_Image::InitPicTranslation(const QPointF &centre)
{
    ResetPicTranslation();
    if (m_rectMainFrame.isEmpty() || m_Data.zoomedWidth < 0 || m_Data.zoomedHeight < 0)
        return;
    const int zw = m_Data.zoomedWidth;
    const int zh = m_Data.zoomedHeight;
    m_rectPicture = QRect(0, 0, LayoutType() == 1 ? 2 * zw : zw, zh);
    // The width may reach 2 * zw in either layout, so half the draw area is never wider than one
    // copy; PicTranslationLimit relies on this to keep min at or below max.
    m_rectDrawArea = QRect(0, 0, std::min(2 * zw, m_rectMainFrame.width()), std::min(zh, m_rectMainFrame.height()));
    SetPicCenterPos(centre);
}

// Range of the picture's top left corner in draw area coordinates; both ends are (0, 0) while
// nothing is placed.
void CSuRe_Image::PicTranslationLimit(QPoint &min, QPoint &max) const
{
    min = max = QPoint(0, 0);
    if (m_rectPicture.isEmpty() || m_rectDrawArea.isEmpty())
        return;
    const int pw = m_rectPicture.width();
    const int ph = m_rectPicture.height();
    const int w = m_rectDrawArea.width();
    const int h = m_rectDrawArea.height();
    if (LayoutType() == 1) {
        // Each half of the area shows w / 2 columns of its copy. With w = 800 and pw = 2000 the
        // range is 400 - 1000 = -600 to 0.
        min = QPoint(w / 2 - pw / 2, h - ph);
        max = QPoint(0, 0);
    } else {
        // At min the picture's right edge meets the middle of the area, at max its left edge does.
        // With w = 800 and pw = 1000 x runs from -600 to 400.
        min = QPoint(w / 2 - pw, h - ph);
        max = QPoint(w / 2, 0);
    }
}

void CSuRe_Image::CommitPicTranslation(const QPoint &p)
{
    QPoint min, max;
    PicTranslationLimit(min, max);
    // std::clamp is undefined when its upper bound lies below the lower one, hence the inner
    // std::max.
    m_ptPicTranslation = QPoint(std::clamp(p.x(), min.x(), std::max(min.x(), max.x())),
                                std::clamp(p.y(), min.y(), std::max(min.y(), max.y())));
}

// Converts the fraction to a picture pixel, moves that pixel under the anchor, limits the
// translation and reads the centre back from the result. Fractions outside 0 to 1 are accepted and
// clamped.
void CSuRe_Image::SetPicCenterPos(const QPointF &centre)
{
    const int rw = ReferenceWidth();
    const int ph = m_rectPicture.height();
    const QPoint anchor = Anchor();
    // Besides unplaced rectangles this stops sizes below 1, for which the clamp to rw - 1 and ph -
    // 1 would have no valid range.
    if (m_rectPicture.isEmpty() || m_rectDrawArea.isEmpty() || rw <= 0 || ph <= 0 ||
        (anchor.x() == 0 && anchor.y() == 0))
        return;
    auto clampToPicture = [rw, ph](QPoint q) {
        return QPoint(std::clamp(q.x(), 0, rw - 1), std::clamp(q.y(), 0, ph - 1));
    };
    QPoint q = clampToPicture(
        QPoint(Helper::MathRound(float(rw * centre.x())), Helper::MathRound(float(ph * centre.y()))));
    CommitPicTranslation(anchor - q);
    // The stored centre must match what is really shown. With a draw area 400 high and ph = 800, a
    // centre y of 0 asks for translation 200, is limited to 0 and is stored as 200 / 800 = 0.25.
    q = clampToPicture(anchor - m_ptPicTranslation);
    m_ptfPicCenterPos = QPointF(double(q.x()) / rw, double(q.y()) / ph);
}

// A position outside the radar image gives a fraction below 0 or above 1, which SetPicCenterPos
// clamps, so a radar drag may leave the image.
void CSuRe_Image::SetRadarPicTranslation(const QPoint &pos)
{
    if (m_rectRadarImage.isEmpty())
        return;
    SetPicCenterPos(QPointF(double(pos.x() - m_rectRadarImage.left()) / m_rectRadarImage.width(),
                            double(pos.y() - m_rectRadarImage.top()) / m_rectRadarImage.height()));
}

void CSuRe_Image::SetDragPicTranslation(const QPoint &pos)
{
    // Last minus current: moving the pointer to the right moves the centre to the left, and the
    // picture follows the hand.
    const QPoint d = m_ptDragLast - pos;
    // Stored before the early return and even when the limits stop the picture, so the picture
    // reacts at once when the pointer turns back.
    m_ptDragLast = pos;
    const int rw = ReferenceWidth();
    const int ph = m_rectPicture.height();
    if (d == QPoint(0, 0) || m_rectPicture.isEmpty() || rw <= 0 || ph <= 0)
        return;
    SetPicCenterPos(QPointF(m_ptfPicCenterPos.x() + double(d.x()) / rw, m_ptfPicCenterPos.y() + double(d.y()) / ph));
}

CSuRe_Image::SViewRange CSuRe_Image::ViewRange(const QRect &rect, bool exclusive) const
{
    SViewRange range;
    const int pw = m_rectPicture.width();
    const int ph = m_rectPicture.height();
    if (rect.isEmpty() || m_rectPicture.isEmpty() || m_rectDrawArea.isEmpty() || pw <= 0 || ph <= 0)
        return range;
    const int e = exclusive ? 0 : -1;
    // The visible part of the picture moved by the rect's translation.
    const QRect visible = rect.intersected(m_rectDrawArea);
    // A negative left or top is the number of picture pixels cut off there; a positive one means
    // the picture starts inside the area, so its first pixel is visible.
    const int sx0 = std::clamp(std::max(-rect.left(), 0), 0, pw + e);
    const int sy0 = std::clamp(std::max(-rect.top(), 0), 0, ph + e);
    const int sx1 = std::clamp(sx0 + visible.width() + e, 0, pw + e);
    const int sy1 = std::clamp(sy0 + visible.height() + e, 0, ph + e);
    const double x0 = std::clamp(double(sx0) / pw, 0.0, 1.0);
    const double y0 = std::clamp(double(sy0) / ph, 0.0, 1.0);
    const double x1 = std::clamp(double(sx1) / pw, 0.0, 1.0);
    const double y1 = std::clamp(double(sy1) / ph, 0.0, 1.0);
    range.x = x0;
    range.y = y0;
    range.width = x1 - x0;
    range.height = y1 - y0;
    return range;
}

// Offset from draw area to widget coordinates: centres the draw area in the main frame. Painting
// and hit tests must both use it, or clicks would miss the drawn picture.
QPoint CSuRe_Image::ImageDrawTranslation() const
{
    return QPoint(std::max((m_rectMainFrame.width() - m_rectDrawArea.width()) / 2 + iMARGIN, 0),
                  std::max((m_rectMainFrame.height() - m_rectDrawArea.height()) / 2 + iMARGIN, 0));
}

bool CSuRe_Image::IsHittingImage(const QPoint &p) const
{
    return m_rectVisible.translated(ImageDrawTranslation()).contains(p);
}

bool CSuRe_Image::ShowRadar() const { return m_bRadarAvailable && m_pWindow->TopControls()->IsRadarEnabled(); }

void CSuRe_Image::Update(unsigned int flags)
{
    // An update runs inside event handlers: nothing may leave it.
    try {
        bool repaint = false;
        m_rectWidget = rect();
        m_rectMainFrame = m_rectWidget.adjusted(iMARGIN, iMARGIN, -iMARGIN, -iMARGIN);
        if (flags & eUPDATE_CHECKERBOARD)
            repaint |= UpdateCheckerboard();
        // Runs before the visible rectangle is derived below, since it sets both the picture
        // rectangle and the translation. Without eUPDATE_INITIAL_CENTER the current centre
        // survives, for example after a resize.
        if (flags & eUPDATE_PLACE)
            InitPicTranslation((flags & eUPDATE_INITIAL_CENTER) ? QPointF(m_Data.initialCenterX, m_Data.initialCenterY)
                                                                : m_ptfPicCenterPos);
        // The radar rectangle has to be known before UpdateImage, which places the view frame
        // inside it.
        if (!m_rectMainFrame.isEmpty() && m_Data.zoomedWidth > 0 && m_Data.zoomedHeight > 0) {
            const QSize box(Helper::MathRound(m_rectMainFrame.width() / 4.0f),
                            Helper::MathRound(m_rectMainFrame.height() / 4.0f));
            const QSize size = Helper::MathAdjustAspect(box, QSize(m_Data.zoomedWidth, m_Data.zoomedHeight));
            const int mode = m_pWindow->TopControls()->DisplayMode();
            const bool originalLeft = mode == CSuRe_TopControls::eSPLIT_ORIGINAL_LEFT ||
                                      mode == CSuRe_TopControls::eSIDEBYSIDE_ORIGINAL_LEFT;
            // With the original on the left the radar sits at the left edge, otherwise at the same
            // distance from the right edge.
            const int left = originalLeft ? iRADAR_OFFSET : m_rectWidget.width() - iRADAR_OFFSET - size.width();
            m_rectRadarImage = QRect(QPoint(left, iRADAR_OFFSET), size);
            m_rectRadar = m_rectRadarImage.adjusted(-iMARGIN, -iMARGIN, iMARGIN, iMARGIN);
            if (flags & eUPDATE_RADAR)
                repaint |= UpdateRadarImage();
        }
        if (!m_rectPicture.isEmpty() && !m_rectDrawArea.isEmpty()) {
            m_rectPictureTranslated = m_rectPicture.translated(m_ptPicTranslation);
            m_rectVisible = m_rectPictureTranslated.intersected(m_rectDrawArea);
            if (flags & eUPDATE_RENDER)
                repaint |= UpdateImage();
            QPoint min, max;
            PicTranslationLimit(min, max);
            // The radar is offered when, at either end of the translation range, less than 95 % of
            // the width or height is visible. A 500 x 400 picture in a 1200 x 900 frame gets a
            // 1000 x 400 draw area and x limits 0 and 500; it shows 499 / 500 and 399 / 400 at
            // both ends, so no radar.
            const SViewRange a = ViewRange(m_rectPicture.translated(min), false);
            const SViewRange b = ViewRange(m_rectPicture.translated(max), false);
            m_bRadarAvailable = std::min({a.width, a.height, b.width, b.height}) < 0.95;
        }
        if (repaint)
            update();
    } catch (const std::exception &e) {
        std::printf("CSuRe_Image::Update() -> %s\n", e.what());
    }
}

bool CSuRe_Image::UpdateCheckerboard()
{
    if (m_rectMainFrame.isEmpty())
        return false;
    const int w = m_rectMainFrame.width();
    const int h = m_rectMainFrame.height();
    m_CheckerboardPixels.Create(Helper::CSize(w, h));
    uint32_t *pixels = m_CheckerboardPixels.Data();
    Helper::MemFill<unsigned int>(pixels, size_t(w) * h, 0u);
    Helper::MemFill<unsigned int>(pixels, size_t(w) * h, Opaque(MP_UI_GetCheckerBoardColor(50)));
    const uint32_t cellColour = Opaque(MP_UI_GetCheckerBoardColor(60));
    // The shorter side holds 80 cells. The size stays fractional, and each edge is computed from
    // its index, so rounding does not add up: at 1.25 the edges fall at 0, 1, 2, 3 and 5, and
    // neighbours meet without a gap.
    const float cell = float(std::min(w, h)) / 80.0f;
    if (cell > 0.0f)
        for (int v = 0; float(v) * cell < float(h); ++v) {
            const int y0 = int(float(v) * cell);
            const int y1 = std::min(h, int(float(v + 1) * cell));
            // Even rows start with column 1 and odd rows with column 0, which offsets the lighter
            // cells from row to row.
            for (int a = (v % 2 == 0) ? 1 : 0; float(a) * cell < float(w); a += 2) {
                const int x0 = int(float(a) * cell);
                const int x1 = std::min(w, int(float(a + 1) * cell));
                for (int y = y0; y < y1; ++y)
                    Helper::MemFill<unsigned int>(pixels + size_t(y) * w + x0, size_t(std::max(0, x1 - x0)), cellColour);
            }
        }
    // QImage uses the buffer in place, with 4 * w bytes per line, so it is built again after each
    // Create and the buffer must outlive it.
    m_CheckerboardImage = QImage(reinterpret_cast<uchar *>(pixels), w, h, 4 * w, QImage::Format_ARGB32);
    return true;
}

bool CSuRe_Image::UpdateImage()
{
    if (m_rectDrawArea.isEmpty() || m_rectVisible.isEmpty() || m_rectPicture.isEmpty())
        return false;
    const int pw = m_rectPicture.width();
    // Column of the dividing line inside the visible bitmap. In a 600 wide area the middle is (0 +
    // 599) / 2 = 299; if the picture starts at column 100, the split is 199.
    const int split = std::clamp((m_rectDrawArea.left() + m_rectDrawArea.right()) / 2 - m_rectVisible.left(), 0, pw - 1);
    m_ViewRange = ViewRange(m_rectPictureTranslated, false);
    const SViewRange exclusive = ViewRange(m_rectPictureTranslated, true);
    // In layout 1 the range is measured over two copies, so x is doubled to refer to one: a
    // translation of -300 with copies 1000 wide gives 300 / 2000 = 0.15, times 2 is 0.3.
    const int f = LayoutType() == 1 ? 2 : 1;
    if (!m_rectRadarImage.isEmpty()) {
        const int riw = m_rectRadarImage.width();
        const int rih = m_rectRadarImage.height();
        // The width needs no factor: 800 visible columns of 2000 are the same share as 400 of 1000
        // in each half. A 150 wide radar with x = 0.2 and width 0.6 gets a frame 90 wide at offset
        // 30.
        QRect view(m_rectRadarImage.topLeft(),
                   QSize(Helper::MathRound(float(riw * exclusive.width)), Helper::MathRound(float(rih * exclusive.height))));
        // Keeps the upper bounds of the two clamps below at 0 or more, whatever the rounding gave.
        view.setSize(view.size().boundedTo(m_rectRadarImage.size()));
        int dx = Helper::MathRound(float(riw * exclusive.x * f));
        int dy = Helper::MathRound(float(rih * exclusive.y));
        dx = std::clamp(dx, 0, riw - view.width());
        dy = std::clamp(dy, 0, rih - view.height());
        m_rectRadarView = view.translated(dx, dy);
    }
    const int vw = m_rectVisible.width();
    const int vh = m_rectVisible.height();
    m_ComparePixels.Create(Helper::CSize(vw, vh));
    // Taken anew for each render, because Create may have moved the memory when the visible size
    // grew.
    m_Data.target = m_ComparePixels.Data();
    m_Data.targetWidth = vw;
    m_Data.targetHeight = vh;
    m_Data.split = split;
    m_Data.viewTop = float(m_ViewRange.y);
    m_Data.viewLeft = float(f * m_ViewRange.x);
    m_Data.viewBottom = float(m_ViewRange.y + m_ViewRange.height);
    m_Data.viewRight = float(f * (m_ViewRange.x + m_ViewRange.width));
    const int mode = m_pWindow->TopControls()->DisplayMode();
    m_Data.displayMode = mode >= 0 && mode <= 3 ? mode : 0;
    m_Data.interpolation = m_pWindow->TopControls()->IsQualityMode() ? 1 : 0;
    if (MP_UI_CalcSRCompareViewBitmap(&m_Data) != 0)
        return false;
    m_CompareImage = QImage(reinterpret_cast<uchar *>(m_ComparePixels.Data()), vw, vh, 4 * vw, QImage::Format_ARGB32);
    return true;
}

// Scales the whole zoomed picture through a temporary 48 bit RGB buffer to 8 bits per channel. The
// result does not depend on the translation, so dragging needs eUPDATE_RENDER alone.
bool CSuRe_Image::UpdateRadarImage()
{
    if (m_rectRadarImage.isEmpty() || !m_Data.zoomed || m_Data.zoomedWidth < 1 || m_Data.zoomedHeight < 1)
        return false;
    const int w = m_rectRadarImage.width();
    const int h = m_rectRadarImage.height();
    std::vector<uint16_t> rgb(size_t(w) * h * 3);
    m_RadarPixels.Create(Helper::CSize(w, h));
    MP_MT_zoomPreviewPicture(m_Data.zoomed, rgb.data(), float(w), float(h), float(w), float(m_Data.zoomedWidth),
                             float(m_Data.zoomedHeight), 0.0f, 0.0f, float(m_Data.zoomedWidth),
                             float(m_Data.zoomedHeight));
    MP_UI_ConvertRGB48toARGB8888(w, h, rgb.data(), m_RadarPixels.Data());
    m_RadarImage = QImage(reinterpret_cast<uchar *>(m_RadarPixels.Data()), w, h, 4 * w, QImage::Format_ARGB32);
    return true;
}

void CSuRe_Image::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), DarkenedBackground());
    // Drawn into a target rectangle, so a checkerboard made for another frame size is stretched
    // until it is rebuilt.
    if (!m_CheckerboardImage.isNull())
        p.drawImage(m_rectMainFrame, m_CheckerboardImage);
    if (!m_CompareImage.isNull() && !m_rectVisible.isEmpty()) {
        p.drawImage(m_rectVisible.translated(ImageDrawTranslation()).topLeft(), m_CompareImage);
        const int x = width() / 2;
        // A 3 pixel line with a 1 pixel line over it gives the divider a border on both sides.
        p.setPen(QPen(QColor::fromRgb(Opaque(MP_UI_GetLineColor(1))), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x, 0, x, height());
        p.setPen(QPen(QColor::fromRgb(Opaque(MP_UI_GetLineColor(2))), 1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(x, 0, x, height());
    }
    SuRe_DrawFrame(p, rect().adjusted(0, 0, -1, -1));
    // Painted last so that the radar covers the picture and the dividing line.
    if (ShowRadar() && !m_RadarImage.isNull() && !m_rectRadarView.isEmpty()) {
        p.fillRect(m_rectRadar, DarkenedBackground());
        SuRe_DrawFrame(p, m_rectRadar);
        p.drawImage(m_rectRadarImage, m_RadarImage);
        p.setPen(QPen(Qt::white, 1));
        GUI::DrawRectange(p, m_rectRadarView);
    }
}

void CSuRe_Image::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (IsHittingMainFrame(pos)) {
        // The radar lies over the picture and is tested first. A press on its border, outside the
        // radar image, starts nothing, not even a drag of the picture below.
        if (ShowRadar() && IsHittingRadar(pos)) {
            if (IsHittingRadarImage(pos)) {
                SetRadarPicTranslation(pos);
                m_pWindow->Update(eUPDATE_RENDER);
                m_iMouseMode = 2;
            }
        } else if (IsHittingImage(pos)) {
            // The start point must be set here; otherwise the first move would be measured from an
            // old position and the picture would jump.
            m_ptDragLast = pos;
            m_iMouseMode = 1;
        }
    }
    GUI::CBaseLabel::mousePressEvent(event);
}

// Mouse tracking delivers moves without a pressed button too, so m_iMouseMode decides whether
// anything happens. There is no hit test, and a drag goes on outside the picture.
void CSuRe_Image::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_iMouseMode == 1) {
        SetDragPicTranslation(pos);
        m_pWindow->Update(eUPDATE_RENDER);
    } else if (m_iMouseMode == 2) {
        SetRadarPicTranslation(pos);
        m_pWindow->Update(eUPDATE_RENDER);
    }
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CSuRe_Image::mouseReleaseEvent(QMouseEvent *event)
{
    m_iMouseMode = 0;
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

void CSuRe_Image::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (IsHittingMainFrame(pos) && !(ShowRadar() && IsHittingRadar(pos))) {
        // Goes back to the middle (0.5, 0.5), not to the initial centre given in m_Data.
        SetPicCenterPos(fINITIAL_PIC_CENTER_POS);
        m_pWindow->Update(eUPDATE_RENDER);
    }
    // Not passed on: the framework would take it as a press and start a drag.
    event->accept();
}
