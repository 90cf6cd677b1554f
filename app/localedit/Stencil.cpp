/*
 * Handles hit-testing, dragging and range limits for a stencil's destination and source circles.
 * Positions are stored relative to the picture, while hits and collisions are measured in view
 * pixels through IStencilView. A mouse move sets the hover flags, a press turns hover into
 * selection, and further moves drag the selected circle. The setters store values unchecked;
 * Update brings them into range.
 */
#include "app/localedit/Stencil.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN passes through std::clamp unchanged because its comparisons are false, so it is turned into
// the lower limit first.
float ClampF(float v, float low, float high) { return std::isnan(v) ? low : std::clamp(v, low, high); }

} // namespace

// --- CStencilElement ---------------------------------------------------------

void CStencilElement::Reset()
{
    m_bMouseOver = false;
    m_bSelected = false;
    m_dGrabX = m_dGrabY = 0.0;
}

QPointF CStencilElement::PosRel() const
{
    const SStencilData &d = m_pStencil->GetData();
    switch (m_eType) {
    case eDESTINATION: return {d.dDstX, d.dDstY};
    case eSOURCE: return {d.dSrcX, d.dSrcY};
    }
    return {0.0, 0.0};
}

QPointF CStencilElement::Pos() const { return m_eType == eSOURCE ? m_pStencil->SrcPos() : m_pStencil->DstPos(); }

float CStencilElement::Radius() const { return m_pStencil->Radius(); }

void CStencilElement::SetPosRel(const QPointF &posRel)
{
    if (m_eType == eSOURCE)
        m_pStencil->SetSrcPosRel(posRel);
    else
        m_pStencil->SetDstPosRel(posRel);
}

QPen CStencilElement::Pen() const { return m_pStencil->LinePen(); }

void CStencilElement::OnMousePress(const CImagePosRel &pos, bool actionButton)
{
    // A press outside the circle deselects it with any button; over the circle only the action
    // button changes anything.
    if (!m_bMouseOver) {
        m_bSelected = false;
        m_dGrabX = m_dGrabY = 0.0;
        return;
    }
    if (actionButton) {
        m_bSelected = true;
        const QPointF centre = PosRel();
        // Keeps the distance from centre to pointer so the circle does not jump. Grabbed at 0.52
        // with its centre at 0.50, it lands at 0.60 when the pointer reaches 0.62.
        m_dGrabX = pos.m_dX - centre.x();
        m_dGrabY = pos.m_dY - centre.y();
    }
}

void CStencilElement::OnMouseMove(const QPoint &point, const CImagePosRel &pos, bool actionButtonHeld)
{
    const IStencilView *view = m_pStencil->View();
    // When none of these conditions holds, the hover flag keeps its last value; ClrMouseOver
    // resets it.
    if ((pos.IsHittingImage() && m_eType == eDESTINATION) || view->ShowSources() || m_pStencil->IsSelected()) {
        const QPointF d = QPointF(point) - Pos();
        m_bMouseOver = std::hypot(d.x(), d.y()) <= double(Radius());
    }
    // Dragging depends on the selection, not on hover, so a fast pointer that leaves the circle
    // still pulls it along.
    if (m_bSelected && actionButtonHeld)
        SetPosRel(QPointF(pos.m_dX - m_dGrabX, pos.m_dY - m_dGrabY));
}

// --- CStencil ----------------------------------------------------------------

CStencil::CStencil(IStencilView *view) : m_pLabel(view)
{
    m_pElements[0] = new CStencilElement(this, CStencilElement::eDESTINATION);
    m_pElements[1] = new CStencilElement(this, CStencilElement::eSOURCE);
    Reset();
}

CStencil::~CStencil()
{
    delete m_pElements[0];
    delete m_pElements[1];
}

void CStencil::Reset()
{
    m_bValid = false;
    m_Data.Reset();
    m_pElements[0]->Reset();
    m_pElements[1]->Reset();
}

// Makes the slot valid without checking ranges, which is left to Update.
void CStencil::SetData(const SStencilData &data)
{
    m_Data = data;
    m_bValid = true;
}

void CStencil::CopyData(const CStencil &other)
{
    Reset();
    m_Data = other.m_Data;
    m_bValid = other.m_bValid;
}

void CStencil::ClrMouseOver()
{
    if (!m_bValid)
        return;
    m_pElements[0]->m_bMouseOver = false;
    m_pElements[1]->m_bMouseOver = false;
}

int CStencil::MouseOverElement() const
{
    if (!m_bValid)
        return 0;
    if (m_pElements[1]->m_bMouseOver)
        return 2;
    return m_pElements[0]->m_bMouseOver ? 1 : 0;
}

bool CStencil::IsMouseOver() const { return MouseOverElement() != 0; }

bool CStencil::IsSelected() const
{
    return m_bValid && (m_pElements[0]->m_bSelected || m_pElements[1]->m_bSelected);
}

bool CStencil::Select(bool select)
{
    if (!m_bValid)
        return false;
    m_pElements[0]->m_bSelected = select;
    m_pElements[1]->m_bSelected = false;
    return true;
}

void CStencil::Move(const QPoint &delta)
{
    const int W = m_pLabel->ImageWidth();
    const int H = m_pLabel->ImageHeight();
    if (!m_bValid || W <= 0 || H <= 0)
        return;
    // Converts picture pixels to a relative step: 30 pixels on a width of 3000 add 0.01. The
    // result may leave the picture until Update runs.
    m_Data.dDstX += double(delta.x()) / W;
    m_Data.dDstY += double(delta.y()) / H;
}

void CStencil::SetDstPosRel(const QPointF &posRel)
{
    m_Data.dDstX = posRel.x();
    m_Data.dDstY = posRel.y();
}

void CStencil::SetSrcPosRel(const QPointF &posRel)
{
    m_Data.dSrcX = posRel.x();
    m_Data.dSrcY = posRel.y();
    m_Data.bFindBestMatch = false;
}

QPointF CStencil::DstPos() const { return m_pLabel->GetImagePos(QPointF(m_Data.dDstX, m_Data.dDstY)); }
QPointF CStencil::SrcPos() const { return m_pLabel->GetImagePos(QPointF(m_Data.dSrcX, m_Data.dSrcY)); }
float CStencil::Radius() const { return m_pLabel->RadiusRelToRadius(m_Data.fRadiusRel); }

void CStencil::Update()
{
    // Without a picture there is nothing to hold the stencil to; stored
    // stencils stay as they are until a picture is shown.
    if (!m_bValid || m_pLabel->ImageWidth() <= 0 || m_pLabel->ImageHeight() <= 0)
        return;
    const float W = float(std::max(m_pLabel->ImageWidth(), 1));
    const float H = float(std::max(m_pLabel->ImageHeight(), 1));
    const float r = ClampF(m_Data.fRadiusRel, SStencilData::fRADIUS_REL_MIN, SStencilData::fRADIUS_REL_MAX);
    m_Data.fRadiusRel = r;
    // The destination's centre may lie anywhere up to the last pixel, 2999/3000 for a width of
    // 3000, so its circle can overhang the edge.
    m_Data.dDstX = double(ClampF(float(m_Data.dDstX), 0.0f, (W - 1.0f) / W));
    m_Data.dDstY = double(ClampF(float(m_Data.dDstY), 0.0f, (H - 1.0f) / H));
    float rx = r;
    float ry = r;
    // The radius is relative to the shorter side. At 3000 x 2000 and r = 0.06, rx is 0.04 and ry
    // stays 0.06, both 120 pixels, which keeps the whole source circle inside.
    if (H > W)
        ry = r / H * W;
    else
        rx = r / W * H;
    m_Data.dSrcX = double(ClampF(float(m_Data.dSrcX), rx, 1.0f - rx));
    m_Data.dSrcY = double(ClampF(float(m_Data.dSrcY), ry, 1.0f - ry));
}

bool CStencil::DetectCollision(const CStencil &other) const
{
    if (!m_bValid || !other.m_bValid)
        return false;
    // The test is one-way, so callers must swap the stencils to check the other direction. Circles
    // that just touch count as colliding.
    const QPointF d = SrcPos() - other.DstPos();
    return std::hypot(d.x(), d.y()) <= double(Radius()) + double(other.Radius());
}

QPen CStencil::LinePen() const
{
    quint32 rgb = RGB_IDLE;
    if (m_pLabel->IsStencilEditEnabled()) {
        // Selection wins over hover, and with editing off the pen stays idle.
        if (IsSelected())
            rgb = RGB_SELECTED;
        else if (IsMouseOver())
            rgb = RGB_MOUSE_OVER;
    }
    return QPen(QColor(QRgb(rgb)), 1, Qt::SolidLine);
}

void CStencil::OnMousePress(const CImagePosRel &pos, bool actionButton)
{
    if (!m_bValid)
        return;
    for (CStencilElement *element : m_pElements)
        if (!m_pLabel->IsSelected())
            element->OnMousePress(pos, actionButton);
}

void CStencil::OnMouseMove(const QPoint &point, const CImagePosRel &pos, bool actionButtonHeld)
{
    if (!m_bValid)
        return;
    m_pElements[0]->OnMouseMove(point, pos, actionButtonHeld);
    m_pElements[1]->OnMouseMove(point, pos, actionButtonHeld);
}
