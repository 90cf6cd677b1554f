/*
 * Shows one picture in a view that can be zoomed and panned, and samples a colour from it. Zooming
 * and panning change just a zoom factor and a relative centre; paintEvent then runs CalcParam,
 * which limits the centre and derives m_ImageRect, and GetImagePosRel maps mouse positions back
 * through that rectangle. m_iMouseMode decides what input does: 0 is idle, 1 panning, 2 picking.
 * The base label runs the calculation and calls SpecialUpdate after it has set a new picture,
 * because the zoom limits depend on the pixmap's size.
 */
#include "app/raw/rawmoduleimage.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "helper/helper_math.h"
#include "app/frame/orvcursor.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmodulepanels.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QShortcut>

#include <algorithm>
#include <cmath>

// The result buffer that GetCalcBuffer hands to the base label. It is static, so all instances
// write their results to the same memory.
Helper::CGrowingBuffer<unsigned short> CRawModuleImage::g_usImageBuffer;

namespace {

bool IsEmpty(const QRectF &r)
{
    // The negated test makes a NaN size count as empty too; callers divide by these sizes.
    return !(r.width() > 0.0 && r.height() > 0.0);
}

double Pos(double a, double b, double v)
{
    // Equal ends would divide by zero. Otherwise Pos(-150, 50, 0) is 150 / 200 = 0.75.
    if (b == a)
        return 0.0;
    return std::clamp((v - a) / (b - a), 0.0, 1.0);
}

QPointF RelToContents(const CRawModuleImage &view, const QPointF &position)
{
    const QRectF contents = view.fContentsRect();
    if (IsEmpty(contents))
        return QPointF(0, 0);
    // Positions outside are held at 0 or 1, so a drag stops moving the picture once the mouse is
    // past that limit.
    return QPointF(std::clamp(position.x() / contents.width(), 0.0, 1.0),
                   std::clamp(position.y() / contents.height(), 0.0, 1.0));
}

} // namespace

CRawModuleImage::CRawModuleImage(QWidget *parent) : CRawModuleLabel(parent, false)
{
    // Without tracking, Qt sends move events only while a button is down, and m_bMouseOnImage
    // would not follow a hovering mouse.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    SetBorderSize(fBORDER_SIZE);
    Init();
}

void CRawModuleImage::Init()
{
    Exit();
    CRawModuleLabel::Init();
    m_iMouseMode = 0;
    m_bMouseOnImage = false;
    m_bResetZoom = false;
    m_bGridDrawn = false;
    m_fZoomFactor = 1.0f;
    m_ZoomCenter = QPointF(0.5, 0.5);
    m_FitRatio = QPointF(1.0, 1.0);
    m_PanAnchor = QPointF(0.0, 0.0);
    m_ImageRect = QRectF();
}

void CRawModuleImage::Exit()
{
    m_BackBuffer = QImage();
    setPixmap(QPixmap());
}

// A forced call records a new request. An unforced one retries a request that is still open, for
// example because another label's thread was running when StartCalc was tried. With nothing open
// it repaints at once.
void CRawModuleImage::Update(bool bForce, unsigned int uiSourceIdx, const SRawModuleData &data)
{
    if (bForce) {
        SetNeedsCalc(true);
        StartCalc(uiSourceIdx, data);
    } else if (NeedsCalc()) {
        StartCalc(uiSourceIdx, data);
    } else {
        repaint();
    }
    if (!NeedsCalc() && m_iMouseMode == 2)
        UpdatePickCursor();
}

void CRawModuleImage::UpdatePickCursor()
{
    const QCursor cursor = m_bMouseOnImage ? OrvCursor::Pipette : QCursor(Qt::ForbiddenCursor);
    // Replaces an override cursor that is already set and never pushes one, so this call needs no
    // matching restore.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(cursor);
}

void CRawModuleImage::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    if (QShortcut *in = helper->CreateShortcut(this, QStringLiteral("zoomIn"), CShortcutHelper::eMOD_NONE))
        connect(in, &QShortcut::activated, this, &CRawModuleImage::OnZoomIn);
    if (QShortcut *out = helper->CreateShortcut(this, QStringLiteral("zoomOut"), CShortcutHelper::eMOD_NONE))
        connect(out, &QShortcut::activated, this, &CRawModuleImage::OnZoomOut);
}

// Runs after the base has set the pixmap, for the source picture as well as the result, so the
// histogram follows what is shown and the zoom below is limited by the new picture's size.
void CRawModuleImage::SpecialUpdate(const SRawModuleImageParam &image)
{
    if (g_pRawModule && g_pRawModule->TopControls())
        g_pRawModule->TopControls()->UpdateHistogramm(image);
    if (!m_bResetZoom)
        return;
    // A reset waits for the next shown picture and is used once: preview pictures are fitted, full
    // ones go to actual size around their middle.
    m_bResetZoom = false;
    if (!g_pRawModule || g_pRawModule->IsPreviewMode())
        SetZoomFactor(1.0f);
    else
        SetZoom(QPointF(0.5, 0.5), 1.0f);
}

// Leaves m_ImageRect empty when there is no view area or pixmap; GetImagePosRel then reports a
// point off the picture. The limited centre is written back, so a pan past the edge does not pile
// up from paint to paint.
void CRawModuleImage::CalcParam()
{
    m_ImageRect = QRectF();
    const QRectF s = fSafeContentsRect();
    const QRectF p = fPixmapRect();
    if (IsEmpty(s) || IsEmpty(p) || !(m_fZoomFactor > 0.0f))
        return;
    QSizeF fitted = Helper::MathAdjustAspect(s.size(), p.size());
    // An extreme aspect would round a side to nothing: the ratios below
    // divide by it.
    fitted = QSizeF(std::max(1.0, std::round(fitted.width())), std::max(1.0, std::round(fitted.height())));
    m_FitRatio = QPointF(s.width() / fitted.width(), s.height() / fitted.height());
    const QSizeF zoomed = fitted * double(m_fZoomFactor);

    // Finds the offset on one axis that puts the picture's point centre in the middle of the view;
    // the result equals view / 2 - shown * centre. For a view of 100 and a picture of 200, d is
    // -100, a is -150, b is 50, and a centre of 0.5 gives -50.
    auto axis = [](double view, double shown, double &centre) {
        const double d = view - shown;
        const double a = d - view / 2.0;
        const double b = view / 2.0;
        // A larger picture must not leave a gap at an edge: with 100 and 200 the centre is held
        // between 0.25 and 0.75, which give the offsets 0 and -100. A smaller picture is centred.
        if (d < 0.0)
            centre = std::clamp(centre, Pos(a, b, d), Pos(a, b, 0.0));
        else
            centre = 0.5;
        return a + (b - a) * (1.0 - centre);
    };
    double cx = m_ZoomCenter.x();
    double cy = m_ZoomCenter.y();
    const double ox = axis(s.width(), zoomed.width(), cx);
    const double oy = axis(s.height(), zoomed.height(), cy);
    m_ZoomCenter = QPointF(cx, cy);
    m_ImageRect = QRectF(s.x() + ox, s.y() + oy, zoomed.width(), zoomed.height());
}

// A 3000 x 2000 picture in a 1000 x 800 view gives max(30, 25, 1) = 30, that is ten view pixels
// per picture pixel on the tighter axis.
float CRawModuleImage::GetZoomFactorMax() const
{
    const QRectF s = fSafeContentsRect();
    const QRectF p = fPixmapRect();
    if (IsEmpty(s) || IsEmpty(p))
        return 0.0f;
    return float(std::max({p.width() / s.width() * fZOOM_SIZE_MAX, p.height() / s.height() * fZOOM_SIZE_MAX,
                           double(fZOOM_FACTOR_MIN)}));
}

void CRawModuleImage::SetZoomFactor(float fZoom)
{
    // For an empty view or pixmap GetZoomFactorMax returns 0, below the minimum of 1, and
    // std::clamp must not get such a range.
    if (IsEmpty(fSafeContentsRect()) || IsEmpty(fPixmapRect()))
        return;
    m_fZoomFactor = std::clamp(fZoom, fZOOM_FACTOR_MIN, GetZoomFactorMax());
}

void CRawModuleImage::Zoom(float fFactor)
{
    if (IsEmpty(fSafeContentsRect()) || IsEmpty(fPixmapRect()))
        return;
    SetZoomFactor(fFactor * m_fZoomFactor);
}

// The magnification counts view pixels per picture pixel. For a 3000 x 2000 picture in a 1000 x
// 800 view, 1 gives max(3, 2.5) = 3, which takes the fitted width of 1000 to 3000. A picture
// smaller than the view stays at factor 1. The point is stored as given; CalcParam limits it at
// the next paint.
void CRawModuleImage::SetZoom(const QPointF &point, float fMagnification)
{
    const QRectF s = fSafeContentsRect();
    const QRectF p = fPixmapRect();
    if (IsEmpty(s) || IsEmpty(p))
        return;
    SetZoomFactor(float(std::max(p.width() / s.width() * fMagnification, p.height() / s.height() * fMagnification)));
    m_ZoomCenter = point;
}

bool CRawModuleImage::IsZoomEnabled() const
{
    const QRectF s = fSafeContentsRect();
    const QRectF p = fPixmapRect();
    if (IsEmpty(s) || IsEmpty(p))
        return false;
    // False once the view is at least 7.5 times as large as the picture on both axes.
    return std::min(s.width() / p.width(), s.height() / p.height()) < 7.5;
}

float CRawModuleImage::GetZoomStrengthRel() const
{
    const float top = Helper::MathLogB(fZOOM_DELTA, GetZoomFactorMax());
    return Helper::MathPos(0.0f, top, Helper::MathLogB(fZOOM_DELTA, m_fZoomFactor));
}

// The scale is logarithmic, so equal slider steps multiply the zoom equally. With a maximum of 30,
// top is about 35.7 steps of 1.1, and 0.5 gives a factor of about 5.48.
void CRawModuleImage::SetZoomStrengthRel(float fRel)
{
    const float top = Helper::MathLogB(fZOOM_DELTA, GetZoomFactorMax());
    SetZoomFactor(std::pow(fZOOM_DELTA, std::clamp(fRel * top, 0.0f, top)));
}

// Uses m_ImageRect from the last CalcParam. The -1 returned without a picture fails IsOnImage.
QPointF CRawModuleImage::GetImagePosRel(const QPoint &q) const
{
    const QRectF s = fSafeContentsRect();
    if (IsEmpty(s) || IsEmpty(m_ImageRect))
        return QPointF(-1, -1);
    const QPointF v = MousePosToRel(q);
    // The relative mouse position covers the safe area plus the border on both sides, 6 pixels in
    // all.
    const double border = 2.0 * double(fBORDER_SIZE);
    return QPointF((v.x() * (s.width() + border) - m_ImageRect.x()) / m_ImageRect.width(),
                   (v.y() * (s.height() + border) - m_ImageRect.y()) / m_ImageRect.height());
}

bool CRawModuleImage::PickColor(QColor &color, const QPointF &p) const
{
    color = QColor(0, 0, 0);
    const QPixmap shown = pixmap();
    if (shown.isNull() || shown.width() <= 0 || shown.height() <= 0)
        return false;
    // Rounding can reach the size itself: 0.999 of 100 pixels rounds to 100 and is held at 99.
    const int x = std::clamp(int(std::lround(shown.width() * p.x())), 0, shown.width() - 1);
    const int y = std::clamp(int(std::lround(shown.height() * p.y())), 0, shown.height() - 1);
    const QImage sample = shown.copy(x, y, 1, 1).toImage();
    if (sample.width() != 1 || sample.height() != 1)
        return false;
    color = QColor::fromRgb(sample.pixel(0, 0));
    color.setAlpha(255);
    return true;
}

// Picking starts only from idle, so a request during a pan is dropped. Passing false returns to
// idle from any mode.
void CRawModuleImage::OnPipette(bool bState)
{
    if (bState) {
        if (m_iMouseMode != 0)
            return;
        if (g_pRawModule)
            g_pRawModule->DisableControls(this);
        m_iMouseMode = 2;
        return;
    }
    if (g_pRawModule)
        g_pRawModule->EnableControls();
    if (QWidget *under = QApplication::widgetAt(QCursor::pos()))
        under->update();
    m_iMouseMode = 0;
}

void CRawModuleImage::OnAbort()
{
    emit SigPipette(false);
}

void CRawModuleImage::OnWheel(int iDelta)
{
    if (m_iMouseMode != 0)
        return;
    Zoom(iDelta >= 0 ? fZOOM_DELTA : 1.0f / fZOOM_DELTA);
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleImage::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = GetImagePosRel(event->position().toPoint());
    if (IsOnImage(p) && event->button() == Qt::LeftButton) {
        if (m_iMouseMode == 0) {
            m_PanAnchor = RelToContents(*this, event->position());
            m_iMouseMode = 1;
        } else if (m_iMouseMode == 2) {
            QColor color;
            if (PickColor(color, p)) {
                emit SigPipette(false);
                emit SigSetColor(color);
            }
        }
    }
    if (event->button() == Qt::RightButton && m_iMouseMode == 0)
        ShowSourceImage();
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
    CRawModuleLabel::mousePressEvent(event);
    // The press stays with the preview: passed on to the window it would
    // count as a press elsewhere and abort a pick.
    event->accept();
}

void CRawModuleImage::mouseReleaseEvent(QMouseEvent *event)
{
    // ShowCalcImage does nothing while a calculation is open; the source then stays until
    // OnCalcFinished shows the result.
    if (event->button() == Qt::RightButton && ShownImage() != 2)
        ShowCalcImage();
    // Panning ends with any release; the pick mode ends only through
    // OnPipette(false), so a click beside the picture keeps picking.
    if (m_iMouseMode == 1)
        m_iMouseMode = 0;
    m_PanAnchor = QPointF(0.0, 0.0);
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
    CRawModuleLabel::mouseReleaseEvent(event);
    event->accept();
}

void CRawModuleImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Repeated steps by 1.1 and 1 / 1.1 need not come back to exactly 1, hence the tolerance
        // for a fitted picture.
        if (std::fabs(m_fZoomFactor - 1.0f) <= 1.1920929e-6f) {
            const QPointF p = GetImagePosRel(event->position().toPoint());
            if (IsOnImage(p))
                SetZoom(p, fDOUBLE_CLICK_ZOOM_SIZE);
        } else {
            SetZoomFactor(1.0f);
        }
        emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
    }
    CRawModuleLabel::mouseDoubleClickEvent(event);
}

void CRawModuleImage::mouseMoveEvent(QMouseEvent *event)
{
    m_bMouseOnImage = IsOnImage(GetImagePosRel(event->position().toPoint()));
    if (m_iMouseMode == 1 && m_fZoomFactor > 0.0f) {
        const QPointF v = RelToContents(*this, event->position());
        // The move is a fraction of the view; m_FitRatio and the zoom turn it into a fraction of
        // the zoomed picture. With a view of 100 and a picture of 200 (ratio 1, zoom 2), a drag of
        // 0.1 becomes 0.05, or 10 of 200 pixels. It is subtracted because the centre moves against
        // the mouse when the picture follows it.
        m_ZoomCenter.ry() -= (v.y() - m_PanAnchor.y()) * m_FitRatio.y() / double(m_fZoomFactor);
        m_ZoomCenter.rx() -= (v.x() - m_PanAnchor.x()) * m_FitRatio.x() / double(m_fZoomFactor);
        m_PanAnchor = v;
    }
    emit SigUpdate(CRawModule::eUPDATE_NONE);
    CRawModuleLabel::mouseMoveEvent(event);
}

void CRawModuleImage::wheelEvent(QWheelEvent *event)
{
    OnWheel(event->angleDelta().y());
    QWidget::wheelEvent(event);
}

void CRawModuleImage::leaveEvent(QEvent *event)
{
    m_bMouseOnImage = false;
    emit SigUpdate(CRawModule::eUPDATE_NONE);
    CRawModuleLabel::leaveEvent(event);
}

void CRawModuleImage::paintEvent(QPaintEvent *event)
{
    CalcParam();
    const QRect contents = contentsRect();
    if (m_BackBuffer.isNull() || m_BackBuffer.size() != contents.size()) {
        m_BackBuffer = contents.isEmpty() ? QImage() : QImage(contents.size(), QImage::Format_RGB32);
        if (!m_BackBuffer.isNull())
            m_BackBuffer.fill(BackgroundColor());
    }
    if (!m_BackBuffer.isNull()) {
        QPainter painter(&m_BackBuffer);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.translate(-contents.topLeft());
        DrawBorder(painter);
        m_bGridDrawn = false;
        const QRectF s = fSafeContentsRect();
        const QPixmap shown = pixmap();
        if (!NeedsCalc() && !IsEmpty(s) && !shown.isNull()) {
            painter.fillRect(s, BackgroundColor());
            const bool smooth = !g_pRawModule || !g_pRawModule->Options() || g_pRawModule->Options()->m_bSmoothTransform;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.setClipRect(s);
            painter.drawPixmap(m_ImageRect, shown, QRectF(shown.rect()));
            DrawGrid(painter);
        }
    }
    if (!m_BackBuffer.isNull()) {
        // This painter must end with its block, since the base's paintEvent opens another one on
        // the same widget to draw the waiting ring on top.
        QPainter widget(this);
        widget.drawImage(contents.topLeft(), m_BackBuffer);
    }
    CRawModuleLabel::paintEvent(event);
}

int CRawModuleImage::GridSpacing(float fGridSize) const
{
    const QRect r = contentsRect();
    const int m = std::min(r.width(), r.height());
    const float s = std::clamp(0.15f + 0.85f * fGridSize, 0.15f, 1.0f);
    const int a = std::max(m / 60, 3);
    const int b = std::max(m / 5, 3);
    // Squaring s makes the spacing grow slowly at first. For a shorter side of 600, a is 10 and b
    // is 120: grid size 0 gives 12, 0.5 gives 46 and 1 gives 120.
    return int(std::lround(float(a) + float(b - a) * s * s));
}

void CRawModuleImage::DrawGrid(QPainter &painter)
{
    const CRawModuleControls *controls = g_pRawModule ? g_pRawModule->Controls() : nullptr;
    if (!controls || !controls->IsGridEnabled())
        return;
    const QRect r = contentsRect();
    const int g = std::max(GridSpacing(controls->m_fGridSize), 1);
    // paintEvent paints in Source mode, but the grid's opacity needs blending with the picture.
    // Its clip still holds here and cuts the lines to the safe area.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(double(controls->m_fGridOpacity));
    painter.setPen(QPen(Qt::white, 1));
    const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const int h = g / 2;
    // Lines start half a step to each side of the middle, so the view's centre lies inside a cell.
    // Pan and zoom do not move them.
    for (int x = c.x() - h; x >= r.left(); x -= g)
        GUI::DrawShadowedLine(painter, QLine(x, r.top(), x, r.bottom()), 1);
    for (int x = c.x() + h; x <= r.right(); x += g)
        GUI::DrawShadowedLine(painter, QLine(x, r.top(), x, r.bottom()), 1);
    for (int y = c.y() - h; y >= r.top(); y -= g)
        GUI::DrawShadowedLine(painter, QLine(r.left(), y, r.right(), y), 1);
    for (int y = c.y() + h; y <= r.bottom(); y += g)
        GUI::DrawShadowedLine(painter, QLine(r.left(), y, r.right(), y), 1);
    painter.setOpacity(1.0);
    m_bGridDrawn = true;
}
