/*
 * Shows the edited picture with its mask in a widget and turns mouse, wheel and shortcut input
 * into zooming, panning, strokes, picks and fills. The input handlers emit SigUpdate with flags
 * that Update reads: it refreshes brush or pick, rebuilds the 32-bit picture if asked, sets the
 * cursor and repaints all or part of the widget. CalcParam places the picture from widget size,
 * picture size, zoom factor and centre. Drawing and coordinate conversion rest on that result, so
 * it has to run again after one of these changes, as UpdateImage and SetZoomParam see to.
 */
#include "app/localedit/SePa_Image.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "helper/helper_math.h"
#include "app/frame/orvcursor.h"
#include "app/localedit/SePa_MaskDisplayControls.h"
#include "app/localedit/SelectivePainter.h"
#include "engine/core/MP_calc_display.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QShortcut>

#include <cmath>
#include <cstdio>

using enum ISelectivePainterWindow::EUpdate;

namespace {
bool IsEmptyRect(const Helper::CRect &r) { return !r.IsValid(); }
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v + 0.5) would
// give -2.
int RoundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
// Logarithm to the base 1.1, the number of zoom steps from factor 1 to x: 1.21 gives 2. Values
// below 1 give 0, which keeps a zero zoom limit away from std::log.
float Log11(float x) { return x >= 1.0f ? std::log(x) / std::log(CSePa_Image::fZOOM_DELTA) : 0.0f; }
} // namespace

CSePa_Image::CSePa_Image(CSelectivePainter *painter, QWidget *parent)
    : GUI::iCBaseLabel(parent ? parent : painter), m_pSelectivePainter(painter)
{
    // Without tracking, moves would arrive only while a button is held, and the brush could not
    // follow a free mouse.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    iSetBorderSize(0);
    Reset();
}

CSePa_Image::~CSePa_Image() { Exit(); }

void CSePa_Image::Init()
{
    Exit();
    Reset();
}

void CSePa_Image::Exit()
{
    // The picture uses the memory of m_bufDisplay, so it is dropped before the buffer is
    // destroyed.
    m_image = QImage();
    if (!m_bufDisplay.IsEmpty())
        m_bufDisplay.Destroy();
}

// Goes back to the fit, centred, with no brush position, written as (-1, -1). The picture stays,
// but with m_rectPainting empty it is neither drawn nor used for positions until CalcParam runs
// again.
void CSePa_Image::Reset()
{
    m_bDragging = false;
    m_bDragMoved = false;
    m_bShowSource = false;
    m_fZoomFactor = 1.0f;
    m_fScale = 1.0f;
    m_ptBrush = Helper::CPoint(-1, -1);
    m_ptDragStart = Helper::CPoint(0, 0);
    m_fPntMouseRel = QPointF(0, 0);
    m_fPntCenterRel = QPointF(0.5, 0.5);
    m_fFitRatioX = m_fFitRatioY = 1.0;
    m_rectPainting = Helper::CRect();
    m_fRectZoomAeraRel = Helper::CRectF();
    ClearPartialRepaint();
}

bool CSePa_Image::ViewVisible() const { return isVisible(); }

// ---- geometry ------------------------------------------------------------------

void CSePa_Image::CalcParam()
{
    // Results are cleared first, so an early return leaves an empty painting rectangle, which the
    // other methods take as no picture in view.
    m_rectPainting = Helper::CRect();
    m_fFitRatioX = m_fFitRatioY = 1.0;
    m_fScale = 1.0f;
    m_fRectZoomAeraRel = Helper::CRectF();
    const QRect a = iSafeContentsRect();
    if (a.isEmpty() || m_fZoomFactor <= 0.0f || m_image.isNull())
        return;
    const QSize f = Helper::MathAdjustAspect(a.size(), m_image.size());
    if (f.isEmpty())
        return;
    // Factor 1 is the picture fitted whole into the widget. The ratios keep how much larger the
    // widget is than that fit, for the panning in mouseMoveEvent.
    m_fFitRatioX = double(a.width()) / f.width();
    m_fFitRatioY = double(a.height()) / f.height();
    const Helper::CSize z = Helper::CSizeF(double(f.width()) * m_fZoomFactor, double(f.height()) * m_fZoomFactor)
                                .ToCSize(true);
    QRect r(a.topLeft(), QSize(z.width, z.height));
    const int fx = a.width() - z.width;
    const int fy = a.height() - z.height;
    const int hx = RoundHalfAway(a.width() / 2.0);
    const int hy = RoundHalfAway(a.height() / 2.0);
    // lx and hx are the offsets at which the picture's right or left edge lies on the widget's
    // middle, so the centre runs from 1 to 0 between them. For a widget 400 wide and a picture
    // zoomed to 800, fx is -400, hx 200 and lx -600.
    const int lx = fx - hx;
    const int ly = fy - hy;
    // A picture that fits is held at 0.5. A larger one may move only until its edge meets the
    // widget's edge: in the example the limits are (-400 + 600) / 800 = 0.25 and (0 + 600) / 800 =
    // 0.75, which give offsets 0 and -400 below.
    const double cx0 = fx >= 0 ? 0.5 : Helper::MathPos(lx, hx, fx);
    const double cx1 = fx >= 0 ? 0.5 : Helper::MathPos(lx, hx, 0);
    const double cy0 = fy >= 0 ? 0.5 : Helper::MathPos(ly, hy, fy);
    const double cy1 = fy >= 0 ? 0.5 : Helper::MathPos(ly, hy, 0);
    m_fPntCenterRel = QPointF(Helper::MathClamp(m_fPntCenterRel.x(), cx0, cx1),
                              Helper::MathClamp(m_fPntCenterRel.y(), cy0, cy1));
    const int ox = Helper::MathLerp(lx, hx, float(1.0 - m_fPntCenterRel.x()));
    const int oy = Helper::MathLerp(ly, hy, float(1.0 - m_fPntCenterRel.y()));
    r.translate(ox, oy);
    if (r.isEmpty())
        return;
    // A negative offset hides part of the picture, and the visible area starts at that share: -200
    // of 800 gives 0.25. A positive one is a margin, taken off twice so that a picture that fits
    // comes out about 1 wide.
    const int dx = r.left() - a.left();
    double zx = 0.0;
    int visibleRight = a.right();
    if (dx < 0)
        zx = double(-dx) / r.width();
    else
        visibleRight = a.right() - 2 * dx;
    const int dy = r.top() - a.top();
    double zy = 0.0;
    int visibleBottom = a.bottom();
    if (dy < 0)
        zy = double(-dy) / r.height();
    else
        visibleBottom = a.bottom() - 2 * dy;
    m_fRectZoomAeraRel = Helper::CRectF(zx, zy, double(visibleRight - a.left() + 1) / r.width(),
                                        double(visibleBottom - a.top() + 1) / r.height());
    m_rectPainting = Helper::CRect(r);
    // Widget pixels per picture pixel, averaged because rounding to whole pixels can make the two
    // axes differ slightly.
    m_fScale = float((double(r.width()) / m_image.width() + double(r.height()) / m_image.height()) / 2.0);
}

QRect CSePa_Image::iPaintingRect() const
{
    const QRect safe = iSafeContentsRect();
    if (IsEmptyRect(m_rectPainting) || safe.isEmpty())
        return QRect();
    // Zoomed in, m_rectPainting reaches beyond the widget; the cut leaves the part that can be
    // seen and clicked.
    return QRect(m_rectPainting).intersected(safe);
}

QPointF CSePa_Image::GetImagePosRel(const Helper::CPoint &p) const
{
    const QRect contents = iContentsRect();
    if (p.x < 0 || p.y < 0 || IsEmptyRect(m_rectPainting) || contents.isEmpty())
        return QPointF(-1, -1);
    // Takes the point's distance from the picture's left and top edges and divides it by the
    // picture's size on screen. Points in the margin give values outside 0 to 1, which IsOnImage
    // rejects.
    const QPointF r = iMousePosToRel(QPoint(p.x, p.y));
    const int left = m_rectPainting.left;
    const int top = m_rectPainting.top;
    const int ox = Helper::MathLerp(-left, -left + contents.width() - 1, float(r.x()));
    const int oy = Helper::MathLerp(-top, -top + contents.height() - 1, float(r.y()));
    return QPointF(float(ox) / float(m_rectPainting.Width()), float(oy) / float(m_rectPainting.Height()));
}

Helper::CPoint CSePa_Image::GetImagePos(const Helper::CPoint &p) const
{
    if (p.x < 0 || p.y < 0 || m_image.isNull())
        return Helper::CPoint(-1, -1);
    const QPointF rel = GetImagePosRel(p);
    // Tells the answer for a missing picture from a real point above and left of it, which is
    // negative too but gets clamped below.
    if (rel.x() < 0 && rel.y() < 0 && IsEmptyRect(m_rectPainting))
        return Helper::CPoint(-1, -1);
    const int x = Helper::MathRound(float(rel.x() * m_image.width()));
    const int y = Helper::MathRound(float(rel.y() * m_image.height()));
    // Points beside the picture land on its border pixel: 1.02 in a picture 1000 wide gives 1020,
    // then 999.
    return Helper::CPoint(Helper::MathClamp(x, 0, m_image.width() - 1), Helper::MathClamp(y, 0, m_image.height() - 1));
}

void CSePa_Image::SetBrushPosition(const Helper::CPoint &p)
{
    m_ptBrush = Helper::CPoint(-1, -1);
    const QRect painting = iPaintingRect();
    if (painting.isEmpty())
        return;
    // An open stroke keeps its brush when the mouse leaves the picture, held at the nearest
    // visible edge. Without one, a mouse outside means no brush.
    const bool drawing = m_pSelectivePainter->Painter().IsDrawBlockOpen();
    if (drawing || painting.contains(QPoint(p.x, p.y)))
        m_ptBrush = Helper::CPoint(Helper::MathClamp(p.x, painting.left(), painting.right()),
                                   Helper::MathClamp(p.y, painting.top(), painting.bottom()));
}

// ---- zoom ----------------------------------------------------------------------

float CSePa_Image::GetZoomFactorMax() const
{
    const QRect a = iSafeContentsRect();
    if (a.isEmpty() || m_image.isNull())
        return 0.0f;
    // The larger ratio belongs to the axis on which the fitted picture touches the widget. A
    // picture 4000 wide in a widget 800 wide gives 5 and so a limit of 50, where a picture pixel
    // covers ten widget pixels. The result never drops below 1, the fit.
    return Helper::MathMax(float(m_image.width()) / float(a.width()) * fZOOM_SIZE_MAX,
                           float(m_image.height()) / float(a.height()) * fZOOM_SIZE_MAX, fZOOM_FACTOR_MIN);
}

float CSePa_Image::SizeToZoomFactor(float size) const
{
    const QRect a = iSafeContentsRect();
    if (a.isEmpty() || m_image.isNull())
        return 1.0f;
    // size counts widget pixels per picture pixel. Size 1 gives 5 for a picture 4000 wide in 800;
    // for one 400 wide the 0.5 is raised to 1, so a small picture counts as 1:1 at the fit.
    return Helper::MathMax(float(m_image.width()) / float(a.width()) * size,
                           float(m_image.height()) / float(a.height()) * size, fZOOM_FACTOR_MIN);
}

bool CSePa_Image::Is1To1Zoom() const { return Helper::MathIsEqualFlt(m_fZoomFactor, SizeToZoomFactor(fZOOM_SIZE_1TO1)); }

float CSePa_Image::GetZoomStrengthRel() const
{
    // Measured in logarithms, so equal steps of the position multiply the zoom by equal amounts:
    // with a limit of 10, factor 3.16 sits at about 0.5.
    return Helper::MathPos(0.0f, Log11(GetZoomFactorMax()), Log11(m_fZoomFactor));
}

void CSePa_Image::SetZoomStrengthRel(float fraction)
{
    const float top = Log11(GetZoomFactorMax());
    // The inverse of GetZoomStrengthRel: the fraction becomes an exponent of 1.1. With a limit of
    // 10, top is about 24.2, and 0.5 gives 1.1 to the power 12.1, about 3.16.
    const float exponent = Helper::MathClamp(Helper::MathLerp(0.0f, top, fraction), 0.0f, top);
    SetZoomParam(m_fPntCenterRel, std::pow(fZOOM_DELTA, exponent));
}

void CSePa_Image::SetZoomParam(const QPointF &centre, float factor)
{
    m_fPntCenterRel = centre;
    m_fZoomFactor = Helper::MathClamp(factor, fZOOM_FACTOR_MIN, GetZoomFactorMax());
    // Zooming and panning both come through here. CalcParam brings the centre into range, so the
    // visible area can be sent only after it.
    CalcParam();
    emit SigSetZoomAera(m_fRectZoomAeraRel);
    const CSePa_Painter &painter = m_pSelectivePainter->Painter();
    // The picture moves under a mouse that may stand still, so brush or pick must be worked out
    // again for the pixel now below it.
    emit SigUpdate(painter.IsDrawMode() ? eUPDATE_BRUSH : painter.IsPickMode() ? eUPDATE_PICK : eUPDATE_REPAINT);
}

void CSePa_Image::SetZoom(const QPointF &centre, float size) { SetZoomParam(centre, SizeToZoomFactor(size)); }

void CSePa_Image::OnSetZoomCenter(QPointF rfPntCenterRel)
{
    if (ViewVisible())
        SetZoomParam(rfPntCenterRel, m_fZoomFactor);
}

void CSePa_Image::OnWheel(int iDelta)
{
    if (ViewVisible())
        SetZoomParam(m_fPntCenterRel, m_fZoomFactor * (iDelta >= 0 ? fZOOM_DELTA : 0.9090909f));
}

void CSePa_Image::OnZoom1To1()
{
    if (ViewVisible())
        SetZoom(IsOnImage(m_fPntCenterRel) ? m_fPntCenterRel : QPointF(0.5, 0.5), fZOOM_SIZE_1TO1);
}

void CSePa_Image::OnDoubleClick(QPointF rfPntImageRel)
{
    if (!ViewVisible())
        return;
    // From another factor this returns to the fit; from the fit it goes to 1:1 around the given
    // point, unless that lies beside the picture.
    if (!Helper::MathIsEqualFlt(m_fZoomFactor, 1.0f))
        SetZoomParam(m_fPntCenterRel, 1.0f);
    else if (IsOnImage(rfPntImageRel))
        SetZoom(rfPntImageRel, fZOOM_SIZE_1TO1);
}

// ---- repaint regions and cursor -----------------------------------------------

void CSePa_Image::ClearPartialRepaint()
{
    m_rectRepaint[0] = Helper::CRect();
    m_rectRepaint[1] = Helper::CRect();
}

void CSePa_Image::UpdatePartialRepaint()
{
    const CSePa_Painter &painter = m_pSelectivePainter->Painter();
    if (!painter.IsDrawMode() || !painter.GetBrush().IsValid()) {
        ClearPartialRepaint();
        return;
    }
    const SSePa_Brush &brush = painter.GetBrush();
    // Adds 40 picture pixels to the brush size: a brush of 60 at scale 0.5 gives a square of 50,
    // starting 25 before the brush point.
    const double side = (brush.iSize + 40) * double(m_fScale);
    const int a = RoundHalfAway(side);
    const int b = RoundHalfAway(side / 2.0);
    // The last square is kept so that the place the brush has left is repainted too.
    m_rectRepaint[0] = m_rectRepaint[1];
    m_rectRepaint[1] = Helper::CRect(QRect(brush.ptView.x - b, brush.ptView.y - b, a, a));
}

QRegion CSePa_Image::GetPartialRepaintRegion() const
{
    // The bounding rectangle of the last and the current brush: a stroke
    // lays its dabs along the whole path between them.
    QRect bounds;
    for (const Helper::CRect &r : m_rectRepaint)
        if (!IsEmptyRect(r))
            bounds = bounds.united(QRect(r).adjusted(-2, -2, 2, 2));
    return bounds.isEmpty() ? QRegion() : QRegion(bounds);
}

void CSePa_Image::SetCursor(const QCursor &cursor)
{
    const QCursor *current = QApplication::overrideCursor();
    // Cursors made from a pixmap share one shape value, so the pixmap keys are compared as well.
    if (current && current->shape() == cursor.shape() && current->pixmap().cacheKey() == cursor.pixmap().cacheKey())
        return;
    // Qt keeps override cursors on an application-wide stack. Replacing the top entry instead of
    // pushing another lets a single restore undo it.
    if (current) {
        QApplication::changeOverrideCursor(cursor);
        std::printf("CSePa_Image::UpdateCursor() -> Cursor changed.\n");
    } else {
        QApplication::setOverrideCursor(cursor);
        std::printf("CSePa_Image::UpdateCursor() -> Cursor set.\n");
    }
}

void CSePa_Image::UpdateCursor()
{
    const CSePa_Painter &painter = m_pSelectivePainter->Painter();
    if ((painter.IsPickMode() || painter.IsFillMode()) && iPaintingRect().contains(mapFromGlobal(QCursor::pos()))) {
        SetCursor(painter.IsPickMode() ? OrvCursor::Pipette : OrvCursor::Fill);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        std::printf("CSePa_Image::UpdateCursor() -> Cursor restored.\n");
    }
}

// ---- picture and updates ---------------------------------------------------------

void CSePa_Image::UpdateImage()
{
    const Helper::SImageMetric source =
        m_bShowSource ? m_pSelectivePainter->GetSourceImage() : m_pSelectivePainter->Painter().GetDestImage();
    // An invalid source leaves the last picture standing.
    if (!source.IsValid())
        return;
    const Helper::CSize size = source.m_Size;
    if (m_bufDisplay.Width() != size.width || m_bufDisplay.Height() != size.height || m_bufDisplay.IsEmpty())
        m_bufDisplay.Create(size);
    MP_UI_ConvertRGB48toARGB8888(size.width, size.height, source.m_pBuffer, m_bufDisplay.Data());
    // The QImage uses the buffer's memory without copying it, so the buffer must outlive it and
    // rows must lie 4 * width bytes apart, without padding.
    m_image = QImage(reinterpret_cast<const uchar *>(m_bufDisplay.Data()), size.width, size.height,
                     4 * size.width, QImage::Format_RGB32);
    CalcParam();
}

void CSePa_Image::Update(quint32 flags)
{
    CSePa_Painter &painter = m_pSelectivePainter->Painter();
    // The brush comes first because the partial region further down is built from its view
    // position and size.
    if (painter.IsDrawMode() && (flags & eUPDATE_BRUSH)) {
        painter.GenerateBrush(m_ptBrush, GetImagePos(m_ptBrush));
        painter.CommitBrush();
    }
    if (painter.IsPickMode() && (flags & eUPDATE_PICK))
        painter.Pick(GetImagePos(m_ptBrush), true);
    if (flags & eUPDATE_IMAGE)
        UpdateImage();
    UpdateCursor();
    UpdatePartialRepaint();
    // A new picture can differ far from the brush, so eUPDATE_IMAGE overrules eUPDATE_PARTIAL. An
    // empty region, as when there is no valid brush, leads to a full repaint.
    const QRegion region = ((flags & eUPDATE_PARTIAL) && !(flags & eUPDATE_IMAGE)) ? GetPartialRepaintRegion() : QRegion();
    if (region.isEmpty())
        repaint();
    else
        repaint(region);
}

void CSePa_Image::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("zoomIn"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, this, &CSePa_Image::OnZoomIn);
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("zoomOut"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, this, &CSePa_Image::OnZoomOut);
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("zoom1To1"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, this, &CSePa_Image::OnZoom1To1);
}

// ---- painting ------------------------------------------------------------------

void CSePa_Image::paintEvent(QPaintEvent *)
{
    if (iContentsRect().isEmpty())
        return;
    QPainter p(this);
    DrawImage(p);
    // A pan in draw mode hides the brush until Release clears the flag.
    if (m_pSelectivePainter->Painter().IsDrawMode() && !m_bDragMoved)
        DrawBrush(p);
}

void CSePa_Image::DrawImage(QPainter &p)
{
    const QRect safe = iSafeContentsRect();
    if (IsEmptyRect(m_rectPainting) || safe.isEmpty())
        return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setOpacity(1.0);
    p.setClipRect(safe);
    if (!m_image.isNull()) {
        const QRectF target(m_rectPainting.left, m_rectPainting.top, double(m_rectPainting.Width()),
                            double(m_rectPainting.Height()));
        const QRectF whole(0, 0, m_image.width(), m_image.height());
        p.drawImage(target, m_image, whole);
        const CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
        const QImage &mask = masks.GetSelectedMaskImage();
        // The mask is drawn with the picture's own rectangles and lines up only at equal size; a
        // mask of another size is left out.
        if (!mask.isNull() && mask.rect() == m_image.rect()) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(m_pSelectivePainter->MaskDisplayControls()->GetMaskOpacity());
            p.drawImage(target, mask, whole);
        }
        const QImage &overlay = masks.GetOverlayMaskImage();
        if (m_pSelectivePainter->Painter().IsPickMode() && !overlay.isNull() && overlay.rect() == m_image.rect()) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(1.0);
            p.drawImage(target, overlay, whole);
        }
    }
    p.restore();
}

void CSePa_Image::DrawBrush(QPainter &p)
{
    const QRect painting = iPaintingRect();
    const SSePa_Brush &brush = m_pSelectivePainter->Painter().GetBrush();
    if (IsEmptyRect(m_rectPainting) || painting.isEmpty() || m_image.isNull() || !brush.IsValid())
        return;
    const double s = m_fScale;
    // The brush picture fills a square of 1024 picture pixels whatever iSize is, while the disc
    // follows iSize. At scale 0.5 the square is 512 wide and a brush of 60 gets radius 15.
    const int side = RoundHalfAway(1024 * s);
    const int half = RoundHalfAway(0.5 * 1024 * s);
    const int r = RoundHalfAway(brush.iSize * 0.5 * s);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipRect(painting);
    p.setPen(QColor(210, 210, 210, 255));
    p.setBrush(QColor(0x2E, 0x2E, 0x2E));
    p.setOpacity(0.25);
    // A QRect made from two points includes both, so the - 1 makes the disc 2 * r wide: radius 15
    // spans -15 to 14, 30 pixels.
    p.drawEllipse(QRect(QPoint(brush.ptView.x - r, brush.ptView.y - r), QPoint(brush.ptView.x + r - 1, brush.ptView.y + r - 1)));
    p.setOpacity(1.0);
    if (!brush.image.isNull())
        p.drawImage(QRect(brush.ptView.x - half, brush.ptView.y - half, side, side), brush.image);
    p.restore();
}

// ---- mouse ---------------------------------------------------------------------

void CSePa_Image::StartDrag(const QPoint &pos)
{
    m_ptDragStart = Helper::CPoint(pos);
    m_fPntMouseRel = iMousePosToRel(pos);
    m_bDragging = true;
}

void CSePa_Image::mousePressEvent(QMouseEvent *event)
{
    // Exceptions must not pass through Qt's event loop, so they are handed to the selective
    // painter here, and the base class still gets the event.
    try {
        Press(event);
    } catch (const std::exception &e) {
        m_pSelectivePainter->ProcessException(e, false);
    }
    GUI::iCBaseLabel::mousePressEvent(event);
}

void CSePa_Image::Press(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_bDragging) {
        quint32 flags = 0;
        if (iPaintingRect().contains(pos)) {
            CSePa_Painter &painter = m_pSelectivePainter->Painter();
            if (GUI::IsActionButton(event->button())) {
                if (painter.IsDrawMode()) {
                    // The block is opened before the commit so that the first dab belongs to the
                    // stroke.
                    painter.BeginDrawBlock();
                    painter.CommitBrush();
                } else if (painter.IsPickMode()) {
                    painter.BeginPickBlock();
                    painter.Pick(GetImagePos(Helper::CPoint(pos)), false);
                } else if (painter.IsFillMode()) {
                    painter.BeginFillBlock();
                    painter.Fill(GetImagePos(Helper::CPoint(pos)));
                } else {
                    StartDrag(pos);
                }
            } else if (GUI::IsContextButton(event->button())) {
                m_bShowSource = true;
                StartDrag(pos);
                flags = eUPDATE_IMAGE;
            }
        }
        emit SigUpdate(flags);
    }
}

void CSePa_Image::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    SetBrushPosition(Helper::CPoint(pos));
    const CSePa_Painter &painter = m_pSelectivePainter->Painter();
    if (!m_bDragging) {
        // A stroke runs through here too: Press starts no pan for it, and this signal asks Update
        // to generate and commit the brush at the new position.
        if (painter.IsDrawMode())
            emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
        else if (painter.IsPickMode())
            emit SigUpdate(eUPDATE_PICK);
        else if (painter.IsFillMode())
            emit SigUpdate(eUPDATE_REPAINT);
        return;
    }
    if (m_fZoomFactor <= 0.0f)
        return;
    if (painter.IsDrawMode()) {
        const int dx = pos.x() - m_ptDragStart.x;
        const int dy = pos.y() - m_ptDragStart.y;
        // Tells a pan from a shaky click: a move of (2, 2) gives 8 and does not count, (3, 0)
        // gives 9 and does.
        if (dx * dx + dy * dy > 8)
            m_bDragMoved = true;
    }
    const QPointF r = iMousePosToRel(pos);
    // Turns a mouse step in shares of the widget into shares of the picture, subtracted so that
    // the picture follows the mouse. With fit ratio 2 and zoom 4 the picture is twice as wide as
    // the widget, and a step of 0.1 moves the centre by 0.1 * 2 / 4 = 0.05.
    const QPointF centre(m_fPntCenterRel.x() - (r.x() - m_fPntMouseRel.x()) * m_fFitRatioX / m_fZoomFactor,
                         m_fPntCenterRel.y() - (r.y() - m_fPntMouseRel.y()) * m_fFitRatioY / m_fZoomFactor);
    m_fPntMouseRel = r;
    SetZoomParam(centre, m_fZoomFactor);
}

void CSePa_Image::mouseReleaseEvent(QMouseEvent *event)
{
    try {
        Release();
    } catch (const std::exception &e) {
        m_pSelectivePainter->ProcessException(e, false);
    }
    GUI::iCBaseLabel::mouseReleaseEvent(event);
}

void CSePa_Image::Release()
{
    quint32 flags = 0;
    CSePa_Painter &painter = m_pSelectivePainter->Painter();
    // Ends a pan, or else the block of the current mode; the picture is rebuilt only if that End
    // call returns true.
    if (m_bDragging) {
        m_bDragging = false;
        m_bDragMoved = false;
        flags = eUPDATE_BRUSH;
    } else if ((painter.IsDrawMode() && painter.EndDrawBlock()) || (painter.IsPickMode() && painter.EndPickBlock()) ||
               (painter.IsFillMode() && painter.EndFillBlock())) {
        flags = eUPDATE_IMAGE;
    }
    if (m_bShowSource) {
        // Cleared before the signal, so that UpdateImage takes the painted result again.
        m_bShowSource = false;
        flags |= eUPDATE_IMAGE;
    }
    emit SigUpdate(flags);
}

void CSePa_Image::mouseDoubleClickEvent(QMouseEvent *event)
{
    const bool drawMode = m_pSelectivePainter->Painter().IsDrawMode();
    const Qt::MouseButton b = event->button();
    // In draw mode the action button paints, so only the context button zooms by double click.
    if ((drawMode && GUI::IsContextButton(b)) || (!drawMode && (GUI::IsActionButton(b) || GUI::IsContextButton(b))))
        OnDoubleClick(GetImagePosRel(Helper::CPoint(event->position().toPoint())));
}

void CSePa_Image::wheelEvent(QWheelEvent *event)
{
    // Stored before zooming, because in draw mode the update that follows generates the brush from
    // this position.
    SetBrushPosition(Helper::CPoint(event->position().toPoint()));
    OnWheel(event->angleDelta().y());
}

void CSePa_Image::leaveEvent(QEvent *event)
{
    CSePa_Painter &painter = m_pSelectivePainter->Painter();
    if (painter.IsPickMode())
        m_pSelectivePainter->MaskContainer().ClearOverlayMask();
    // An open stroke may go on outside the view and keeps its brush; otherwise the brush is
    // removed from the screen.
    if (!painter.IsDrawBlockOpen()) {
        SetBrushPosition(Helper::CPoint(-1, -1));
        emit SigUpdate(eUPDATE_BRUSH);
    }
    // The override cursor holds for the whole application and would otherwise stay on over other
    // widgets.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    GUI::iCBaseLabel::leaveEvent(event);
}

void CSePa_Image::hideEvent(QHideEvent *event)
{
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    GUI::iCBaseLabel::hideEvent(event);
}
