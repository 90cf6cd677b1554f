/*
 * Turns mouse input into stencil edits, panning and zooming, and paints the result. Zoom factor,
 * zoom centre and label size are the inputs; CalcParam derives the picture's on-screen rectangle
 * from them, and the mappings, radius conversion and painting read that rectangle, so it must run
 * after an input changes. Mouse handlers first store the point, then pass it to the stencil list
 * or the pan, and report through signals. The second label repeats the scheme in small: it fits
 * the whole picture and turns a click into a new zoom centre.
 */
#include "app/localedit/StencilLabel.h"

#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"
#include "app/localedit/OrvStencilPainter.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

CStencilLabel::CStencilLabel(CStencilPainter *window)
    : GUI::CBaseLabel(window)
    , m_pStencilPainter(window)
    , m_Stencils(this)
{
    SetBorderSize(fBORDER_SIZE);
    // Without tracking, moves arrive only while a button is held, and neither the hover marks nor
    // the new stencil's circle could follow the mouse.
    setMouseTracking(true);
    Reset();
}

CStencilLabel::~CStencilLabel() = default;

// --- the stencil list --------------------------------------------------------

void CStencilLabel::Clear()
{
    m_Stencils.Clear();
    // Release compares this slot pointer with the selected stencil, so it must not outlive the
    // list's contents.
    m_pAddedByPress = nullptr;
}

unsigned CStencilLabel::AddStencil(const QPointF &posRel)
{
    return m_Stencils.AddStencil(posRel, m_pStencilPainter->NewStencilData());
}

bool CStencilLabel::ShowSources() const
{
    return m_pStencilPainter->IsShowSources();
}

const Helper::SImageMetric &CStencilLabel::SearchPicture() const
{
    return m_pStencilPainter->ImageMetric();
}

void CStencilLabel::StencilsChanged()
{
    emit SigCreatePixmap();
}

// --- geometry and zoom -------------------------------------------------------

void CStencilLabel::Reset()
{
    // Back to the fitted view without a picture: the empty rectangles make the mappings and
    // painting return early until CalcParam runs with a valid picture.
    m_fZoomFactor = 1.0f;
    m_bPanning = false;
    m_bMouseInside = false;
    m_ptZoomCenter = QPointF(0.5, 0.5);
    m_sizeAspectTransform = QSizeF(1.0, 1.0);
    m_ptMousePosRel = QPointF();
    m_ptLastMousePosRel = QPointF();
    m_rectImage = QRectF();
    m_rectImageAera = QRectF();
    m_rectCenterLimits = QRectF();
    m_ImagePosRel.Reset();
    m_pAddedByPress = nullptr;
    m_Stencils.ClearRawData();
}

// CalcParam goes first, so that GetImagePos and RadiusRelToRadius already answer for the new
// layout when the slots are refreshed.
void CStencilLabel::Update()
{
    CalcParam();
    m_Stencils.UpdateSlots();
    update();
}

int CStencilLabel::ImageWidth() const
{
    const Helper::SImageMetric &image = m_pStencilPainter->ImageMetric();
    return image.IsValid() ? image.m_Size.width : 0;
}

int CStencilLabel::ImageHeight() const
{
    const Helper::SImageMetric &image = m_pStencilPainter->ImageMetric();
    return image.IsValid() ? image.m_Size.height : 0;
}

// The picture's size in view pixels at zoom 1; CalcParam multiplies it by the zoom factor. Empty
// when the label has no room or there is no picture.
QSizeF CStencilLabel::FittedSize() const
{
    const QRectF S = fSafeContentsRect();
    if (S.isEmpty() || ImageWidth() <= 0 || ImageHeight() <= 0)
        return {};
    return Helper::MathAdjustAspect(S.size(), QSizeF(ImageWidth(), ImageHeight()));
}

void CStencilLabel::CalcParam()
{
    // Emptied before the checks, so that an early return leaves no old layout behind for the
    // methods that test these rectangles.
    m_rectImage = QRectF();
    m_rectImageAera = QRectF();
    const QRectF S = fSafeContentsRect();
    const float z = m_fZoomFactor;
    const QSizeF fitted = FittedSize();
    // The negated comparison also turns away a NaN zoom factor.
    if (S.isEmpty() || fitted.isEmpty() || !(z > 0.0f))
        return;
    m_rectImage = QRectF(0, 0, ImageWidth(), ImageHeight());
    const float sw = float(S.width()), sh = float(S.height());
    const float fw = float(fitted.width()), fh = float(fitted.height());
    // View side over fitted side, which the pan needs: a 600 x 200 fit in a 600 x 400 view gives
    // (1, 2).
    m_sizeAspectTransform = QSizeF(sw / fw, sh / fh);
    const float aw = z * fw, ah = z * fh;
    // Range of the zoom centre that keeps the view filled on one axis. A view of 400 over an area
    // of 1000 gives low 0.2 and span 0.6, so the centre may run from 0.2 to 0.8. An area no larger
    // than the view is pinned to its middle, 0.5.
    const auto limits = [](float view, float area, float *low, float *span) {
        if (area > view) {
            *low = view / (2.0f * area);
            *span = 1.0f - 2.0f * *low;
        } else {
            *low = 0.5f;
            *span = 0.0f;
        }
    };
    float lx = 0, wx = 0, ly = 0, wy = 0;
    limits(sw, aw, &lx, &wx);
    limits(sh, ah, &ly, &wy);
    m_rectCenterLimits = QRectF(lx, ly, wx, wy);
    const float cx = std::clamp(float(m_ptZoomCenter.x()), lx, lx + wx);
    const float cy = std::clamp(float(m_ptZoomCenter.y()), ly, ly + wy);
    // A NaN passes through std::clamp unchanged and is replaced here. Writing the held centre back
    // keeps a drag beyond the edge from adding up.
    m_ptZoomCenter = QPointF(std::isnan(cx) ? 0.5f : cx, std::isnan(cy) ? 0.5f : cy);
    // Puts the zoom centre in the middle of the view. With the view starting at 3, 400 wide, an
    // area of 1000 and centre 0.2, the left edge is 3 + 200 - 200 = 3, flush with the view.
    m_rectImageAera = QRectF(S.x() + sw / 2.0f - aw * float(m_ptZoomCenter.x()),
                             S.y() + sh / 2.0f - ah * float(m_ptZoomCenter.y()), aw, ah);
}

QPointF CStencilLabel::GetImagePos(const QPointF &posRel) const
{
    if (m_rectImageAera.isEmpty())
        return {0.0, 0.0};
    const QRectF &a = m_rectImageAera;
    return {double(float(a.width() * posRel.x() + a.x())), double(float(a.height() * posRel.y() + a.y()))};
}

// The way back from GetImagePos. Points beside the picture are not held to it and give values
// below 0 or above 1; without a layout the result is (-1, -1).
QPointF CStencilLabel::GetImagePosRel(const QPoint &point) const
{
    const QRectF S = fSafeContentsRect();
    if (S.isEmpty() || m_rectImageAera.isEmpty())
        return {-1.0, -1.0};
    const QPointF rel = MousePosToRel(point);
    // The relative position counts the border on both sides, so the border is added before scaling
    // back to pixels.
    const double x = rel.x() * (S.width() + 2.0 * fBORDER_SIZE);
    const double y = rel.y() * (S.height() + 2.0 * fBORDER_SIZE);
    const QRectF &a = m_rectImageAera;
    return {(x - a.x()) / a.width(), (y - a.y()) / a.height()};
}

float CStencilLabel::RadiusRelToRadius(float radiusRel) const
{
    if (m_rectImageAera.isEmpty())
        return 0.0f;
    // A radius is relative to the shorter side, so the circle stays round: 0.05 on an area of 900
    // x 600 is 30 view pixels.
    return radiusRel * float(std::min(m_rectImageAera.width(), m_rectImageAera.height()));
}

// Editing depends on the zoom: it is enabled once even the smallest allowed radius covers
// fRADIUS_MIN view pixels.
bool CStencilLabel::IsStencilEditEnabled() const
{
    return RadiusRelToRadius(SStencilData::fRADIUS_REL_MIN) >= fRADIUS_MIN;
}

float CStencilLabel::GetZoomFactorMax() const
{
    const QRectF S = fSafeContentsRect();
    if (S.isEmpty() || ImageWidth() <= 0 || ImageHeight() <= 0)
        return 1.0f;
    // The limit at which one picture pixel covers fZOOM_MAX view pixels. A 3000 x 2000 picture in
    // a 600 x 500 view gives 10 * max(5, 4) = 50. For tiny pictures the product can fall below 1,
    // and the fitted view is then the only zoom.
    return std::max(1.0f, fZOOM_MAX * std::max(float(ImageWidth()) / float(S.width()),
                                               float(ImageHeight()) / float(S.height())));
}

float CStencilLabel::CalcEnableZoomFactor() const
{
    const QSizeF fitted = FittedSize();
    if (fitted.isEmpty())
        return 1.0f;
    // The zoom that brings the shorter fitted side to 666.6667 view pixels: a fit of 600 x 400
    // gives about 1.67, while one with a shorter side of 800 stays at 1.
    return std::max(1.0f, 666.6667f / float(std::min(fitted.width(), fitted.height())));
}

// Changes the factor only; the layout is stale until the caller runs CalcParam. NaN is tested
// apart because std::clamp would let it through.
void CStencilLabel::SetZoomFactor(float factor)
{
    m_fZoomFactor = std::isnan(factor) ? 1.0f : std::clamp(factor, 1.0f, GetZoomFactorMax());
}

void CStencilLabel::Zoom(float factor)
{
    if (fSafeContentsRect().isEmpty() || m_rectImage.isEmpty())
        return;
    SetZoomFactor(factor * m_fZoomFactor);
    CalcParam();
}

void CStencilLabel::SetInitialZoom()
{
    const float e = CalcEnableZoomFactor();
    // One zoom step beyond the computed factor, about 1.83 for 1.67, still subject to the maximum.
    // A picture that needs no enlargement starts fitted.
    SetZoomFactor(e > 1.0f ? fZOOM_DELTA * e : 1.0f);
    CalcParam();
}

// Zoom as a position from 0 to 1 on a logarithmic scale, so that equal steps multiply the zoom
// equally: with a maximum of 100, zoom 10 lies at 0.5.
float CStencilLabel::GetZoomStrengthRel() const
{
    const float largest = GetZoomFactorMax();
    // With a maximum of 1 the divisor below would be log 1 = 0.
    if (largest <= 1.0f)
        return 0.0f;
    const float s = Helper::MathLogB(fZOOM_DELTA, m_fZoomFactor) / Helper::MathLogB(fZOOM_DELTA, largest);
    return std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 1.0f);
}

void CStencilLabel::SetZoomStrengthRel(float strength)
{
    const float largest = GetZoomFactorMax();
    // The inverse of GetZoomStrengthRel: strength 0.5 with a maximum of 100 gives zoom 10 again.
    SetZoomFactor(std::pow(fZOOM_DELTA, strength * Helper::MathLogB(fZOOM_DELTA, largest)));
    CalcParam();
}

// The visible part of the picture in relative coordinates, which the overview draws as its
// rectangle. Each axis is worked out by itself, as one may have margins while the other is cut
// off.
QRectF CStencilLabel::GetZoomRect() const
{
    const QRectF S = fSafeContentsRect();
    const QRectF &a = m_rectImageAera;
    if (S.isEmpty() || a.isEmpty())
        return {};
    double left = 0, width = 0, top = 0, height = 0;
    if (a.x() >= S.x()) {
        // The picture is centred with equal margins, so taking both from the view leaves its whole
        // width, a relative width of 1.
        width = S.width() - 2.0 * (a.x() - S.x());
    } else {
        // The picture starts left of the view. With the view at 3, 400 wide, and an area at -297,
        // 1000 wide, left is 0.3 and the relative width 0.4.
        left = (S.x() - a.x()) / a.width();
        width = S.width();
    }
    if (a.y() >= S.y()) {
        height = S.height() - 2.0 * (a.y() - S.y());
    } else {
        top = (S.y() - a.y()) / a.height();
        height = S.height();
    }
    return QRectF(left, top, width / a.width(), height / a.height());
}

void CStencilLabel::OnSetZoomCenter(const QPointF &centerRel)
{
    // Stored as given, even outside the picture; the next CalcParam holds it to the limits.
    m_ptZoomCenter = centerRel;
    emit SigUpdate();
}

void CStencilLabel::OnWheel(int delta, const QPoint &point)
{
    // Only the sign of delta counts, one step per call, and 0 zooms in.
    Zoom(delta < 0 ? 1.0f / fZOOM_DELTA : fZOOM_DELTA);
    // After the zoom, because the position within the picture depends on the new image area.
    StoreMouse(point);
    // Zooming out can make the circles too small to edit, and placing a new stencil must end with
    // that.
    if (!IsStencilEditEnabled())
        emit SigSetNewStencil(false);
    emit SigUpdate();
}

void CStencilLabel::OnZoomIn() { OnWheel(1, mapFromGlobal(QCursor::pos())); }
void CStencilLabel::OnZoomOut() { OnWheel(-1, mapFromGlobal(QCursor::pos())); }

// --- mouse -------------------------------------------------------------------

void CStencilLabel::StoreMouse(const QPoint &point)
{
    // The same point is kept in two forms: relative to the label for panning, since that does not
    // shift while the picture moves, and relative to the picture for the stencils.
    m_ptMousePosRel = MousePosToRel(point);
    m_ImagePosRel = GetImagePosRel(point);
}

void CStencilLabel::HoverStep(const QPoint &point, bool actionHeld)
{
    m_Stencils.ClrMouseOver();
    const unsigned selected = SelectedIdx();
    // The selected stencil is asked first, as it is painted on top and must win where circles
    // overlap.
    if (selected != kNone)
        m_Stencils.Slot(selected)->OnMouseMove(point, m_ImagePosRel, actionHeld);
    // Downwards, because painting runs upwards: of overlapping stencils the later one lies on top
    // and takes the mouse. The loop ends at the first hit.
    for (int i = kSlots - 1; i >= 0 && !IsMouseOver(); --i)
        m_Stencils.Slot(unsigned(i))->OnMouseMove(point, m_ImagePosRel, actionHeld);
}

void CStencilLabel::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    StoreMouse(point);
    const bool action = GUI::IsActionButton(event->button());
    m_pAddedByPress = nullptr;
    // Each press drops the selection, even one beside the picture.
    Deselect();
    if (m_ImagePosRel.IsHittingImage()) {
        if (m_pStencilPainter->IsNewStencil()) {
            // The mode lasts for one press on the picture, whether or not a stencil comes of it.
            emit SigSetNewStencil(false);
            if (IsStencilEditEnabled() && action) {
                const unsigned slot = AddStencil(m_ImagePosRel.Point());
                // A full list returns 200, which is no slot.
                if (slot < unsigned(kSlots)) {
                    m_pAddedByPress = m_Stencils.Slot(slot);
                    // Copied before the hover and press steps can touch the stencil, so that
                    // release can tell a plain click from a drag.
                    m_AddedData = m_pAddedByPress->GetData();
                    // No mouse move has reached the new stencil yet, so the hover step is made up
                    // for before the press is handed on.
                    HoverStep(point, true);
                    m_Stencils.Slot(slot)->OnMousePress(m_ImagePosRel, action);
                }
            }
        } else if (IsMouseOver()) {
            if (IsStencilEditEnabled())
                m_Stencils.Slot(MouseOverIdx())->OnMousePress(m_ImagePosRel, action);
        } else if (action) {
            // An action press on a free part of the picture starts the pan from here.
            m_ptLastMousePosRel = m_ptMousePosRel;
            m_bPanning = true;
        }
    }
    emit SigUpdate();
    GUI::CBaseLabel::mousePressEvent(event);
}

void CStencilLabel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    StoreMouse(point);
    if (m_bPanning) {
        if (m_fZoomFactor > 0.0f) {
            // Turns a move relative to the label into one relative to the picture, subtracted
            // because dragging right shows what lies further left. At zoom 4 with a height ratio
            // of 2, a move of 0.1 shifts the centre by 0.1 * 2 / 4 = 0.05.
            m_ptZoomCenter.rx() -= (m_ptMousePosRel.x() - m_ptLastMousePosRel.x()) * m_sizeAspectTransform.width()
                                 / m_fZoomFactor;
            m_ptZoomCenter.ry() -= (m_ptMousePosRel.y() - m_ptLastMousePosRel.y())
                                 * m_sizeAspectTransform.height() / m_fZoomFactor;
            // Each move counts from the previous one, otherwise earlier steps would be added
            // again.
            m_ptLastMousePosRel = m_ptMousePosRel;
        }
    } else if (IsStencilEditEnabled()) {
        HoverStep(point, GUI::IsActionButtonPressed(event->buttons()));
    }
    emit SigUpdate();
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CStencilLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The end of a pan changes no stencil, so it needs neither a search nor a new pixmap.
    if (!m_bPanning) {
        const unsigned selected = SelectedIdx();
        if (selected != kNone) {
            CStencil *stencil = m_Stencils.Slot(selected);
            stencil->Update();
            // A stencil added by this click and not dragged was searched
            // with this very record at the press; the search would only
            // repeat itself.
            const SStencilData &d = stencil->GetData();
            // Exact comparison is intended: values nobody touched are bit for bit the copied ones,
            // and the smallest drag must count as a change.
            const bool unchanged = stencil == m_pAddedByPress && d.dDstX == m_AddedData.dDstX
                                && d.dDstY == m_AddedData.dDstY && d.fRadiusRel == m_AddedData.fRadiusRel
                                && d.dSrcX == m_AddedData.dSrcX && d.dSrcY == m_AddedData.dSrcY;
            if (!unchanged)
                UpdateStencilData(selected, false);
        }
        // The exemption holds for one release; a later one on the same stencil searches again.
        m_pAddedByPress = nullptr;
        emit SigCreatePixmap();
    }
    m_bPanning = false;
    m_ptLastMousePosRel = QPointF();
    emit SigUpdate();
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

void CStencilLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Over a stencil a double click never resets the zoom, even when it toggles nothing; anywhere
    // else, or with editing disabled, it returns to the fitted view.
    if (IsStencilEditEnabled() && IsMouseOver()) {
        if (m_Stencils.Slot(MouseOverIdx())->MouseOverElement() == 2)
            emit SigToggleBestMatch();
    } else {
        SetZoomFactor(1.0f);
        emit SigUpdate();
    }
    // The second click is a press as well, as the framework's default does.
    mousePressEvent(event);
}

void CStencilLabel::wheelEvent(QWheelEvent *event)
{
    OnWheel(event->angleDelta().y(), event->position().toPoint());
}

void CStencilLabel::enterEvent(QEnterEvent *event)
{
    // Read only by the new stencil's circle, which must vanish when the mouse leaves the view.
    m_bMouseInside = true;
    emit SigUpdate();
    GUI::CBaseLabel::enterEvent(event);
}

void CStencilLabel::leaveEvent(QEvent *event)
{
    m_bMouseInside = false;
    emit SigUpdate();
    GUI::CBaseLabel::leaveEvent(event);
}

// --- painting ----------------------------------------------------------------

void CStencilLabel::paintEvent(QPaintEvent *)
{
    const QPixmap *pixmap = m_pStencilPainter->GetPixmap(0);
    const QRectF S = fSafeContentsRect();
    if (!pixmap || pixmap->isNull() || S.isEmpty() || m_rectImageAera.isEmpty() || m_rectImage.isEmpty())
        return;
    QPainter painter(this);
    // Background and picture replace what is there without blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(fContentsRect(), BackgroundColor());
    DrawBorder(painter);
    // The enlarged picture may reach far beyond the view and would paint over the border without
    // this clip.
    painter.setClipRect(S);
    painter.drawPixmap(m_rectImageAera, *pixmap, m_rectImage);
    if (m_pStencilPainter->IsMouseInWindow()) {
        // Blending is needed again for the antialiased circles, which are then clipped to the
        // visible part of the picture.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(S.intersected(m_rectImageAera));
        DrawStencils(painter);
        DrawNewStencilCursor(painter);
    }
}

void CStencilLabel::DrawStencils(QPainter &painter) const
{
    const auto pass = [&](auto wanted) {
        for (unsigned i = 0; i < unsigned(kSlots); ++i)
            if (const CStencil *slot = m_Stencils.Slot(i); wanted(*slot))
                slot->OnPaint(painter);
    };
    // Each slot meets exactly one of the three conditions. Later passes cover earlier ones: plain
    // stencils, then the one under the mouse, then the selected one.
    pass([](const CStencil &s) { return !s.IsMouseOver() && !s.IsSelected(); });
    pass([](const CStencil &s) { return s.IsMouseOver() && !s.IsSelected(); });
    pass([](const CStencil &s) { return s.IsSelected(); });
}

void CStencilLabel::DrawNewStencilCursor(QPainter &painter) const
{
    if (!m_pStencilPainter->IsNewStencil() || !m_bMouseInside || !m_ImagePosRel.IsHittingImage())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QRgb(CStencil::RGB_NEW)), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // Taken from the template that AddStencil uses, at the current zoom, so the circle shows the
    // size a click would place.
    const int radius = int(RadiusRelToRadius(m_pStencilPainter->NewStencilData().fRadiusRel));
    GUI::DrawShadowedEllipse(painter, GetImagePos(m_ImagePosRel.Point()).toPoint(), radius, 2);
    painter.restore();
}

// --- the overview ------------------------------------------------------------

CStencilPainterRadarLabel::CStencilPainterRadarLabel(CStencilPainter *window)
    : GUI::CBaseLabel(window), m_pStencilPainter(window)
{
    // Moves therefore arrive without a button too, and m_bDragging tells a drag from a mere hover.
    setMouseTracking(true);
    Reset();
}

void CStencilPainterRadarLabel::Reset()
{
    m_bDragging = false;
    m_rectContents = QRectF();
    m_rectImage = QRectF();
    m_rectImageAera = QRectF();
}

void CStencilPainterRadarLabel::Update()
{
    CalcParam();
    update();
}

void CStencilPainterRadarLabel::CalcParam()
{
    m_rectContents = QRectF();
    m_rectImage = QRectF();
    m_rectImageAera = QRectF();
    const QRectF contents = fContentsRect();
    const Helper::SImageMetric &image = m_pStencilPainter->ImageMetric();
    if (contents.isEmpty() || !image.IsValid())
        return;
    m_rectContents = contents;
    m_rectImage = QRectF(0, 0, image.m_Size.width, image.m_Size.height);
    // Held at 0 for labels narrower than the two borders.
    const QSizeF room(std::max(0.0, contents.width() - 2.0 * fBORDER), std::max(0.0, contents.height() - 2.0 * fBORDER));
    const QSizeF area = Helper::MathAdjustAspect(room, m_rectImage.size());
    // Centres the fitted picture. Contents of 206 x 156 at the origin leave room for 200 x 150; a
    // 3:2 picture becomes 200 x 133.3, placed at (3, 11.3).
    m_rectImageAera = QRectF(contents.x() + std::max(contents.width() - area.width(), 0.0) / 2.0,
                             contents.y() + std::max(contents.height() - area.height(), 0.0) / 2.0, area.width(),
                             area.height());
}

QPointF CStencilPainterRadarLabel::GetImagePosRel(const QPoint &point) const
{
    if (m_rectImageAera.isEmpty())
        return {-1.0, -1.0};
    const QPointF rel = MousePosToRel(point);
    const double x = rel.x() * m_rectContents.width();
    const double y = rel.y() * m_rectContents.height();
    // Not held to 0..1: a drag may leave the picture, and the view's CalcParam limits the centre
    // it receives.
    return {(x - m_rectImageAera.x()) / m_rectImageAera.width(), (y - m_rectImageAera.y()) / m_rectImageAera.height()};
}

QPointF CStencilPainterRadarLabel::MapToImageAera(const QPointF &posRel) const
{
    if (m_rectImageAera.isEmpty())
        return {0.0, 0.0};
    return {m_rectImageAera.width() * posRel.x() + m_rectImageAera.x(),
            m_rectImageAera.height() * posRel.y() + m_rectImageAera.y()};
}

QRectF CStencilPainterRadarLabel::MapToImageAera(const QRectF &rectRel) const
{
    return QRectF(MapToImageAera(rectRel.topLeft()), MapToImageAera(rectRel.bottomRight()));
}

void CStencilPainterRadarLabel::paintEvent(QPaintEvent *)
{
    const QPixmap *pixmap = m_pStencilPainter->GetPixmap(1);
    if (!pixmap || pixmap->isNull() || m_rectImage.isEmpty() || m_rectImageAera.isEmpty())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The full-size picture is usually shrunk a lot here, and would look jagged without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.fillRect(fContentsRect(), BackgroundColor());
    painter.drawPixmap(m_rectImageAera, *pixmap, m_rectImage);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    QRectF visible = MapToImageAera(m_pStencilPainter->GetZoomRect());
    // One pixel less each way leaves room for the outline's own pen width.
    visible.setWidth(visible.width() - 1.0);
    visible.setHeight(visible.height() - 1.0);
    // At high zoom the rectangle gets too small to see: 0.02 of a 200 pixel area is 4, less 1 is
    // 3, below the minimum of 5, so a cross marks its centre.
    if (visible.width() >= fZOOM_RECT_MIN_SIZE && visible.height() >= fZOOM_RECT_MIN_SIZE)
        GUI::DrawRectange(painter, visible.toRect());
    else
        GUI::DrawCross(painter, visible.center(), fCROSS_SIZE);
}

void CStencilPainterRadarLabel::mousePressEvent(QMouseEvent *event)
{
    m_bDragging = true;
    // The centre jumps to the pressed point at once, without waiting for a move.
    emit SigSetZoomCenter(GetImagePosRel(event->position().toPoint()));
    GUI::CBaseLabel::mousePressEvent(event);
}

void CStencilPainterRadarLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging)
        emit SigSetZoomCenter(GetImagePosRel(event->position().toPoint()));
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CStencilPainterRadarLabel::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

void CStencilPainterRadarLabel::wheelEvent(QWheelEvent *event)
{
    // The overview has no zoom of its own; the signal carries the arguments that the view's
    // OnWheel takes.
    emit SigWheel(event->angleDelta().y(), event->position().toPoint());
}
