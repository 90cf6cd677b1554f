/*
 * Keeps the crop rectangle and changes it by mouse drags and by given offsets. A move without a
 * button marks hovered handles, a press makes hovered handles active, and later moves drag the
 * rectangle through the first active one until a release or leave. The geometry is worked out in
 * the selection, which reads the settings and the handle size from the label. SetFrame must come
 * first, since an empty frame stops the mouse methods. Update must follow a change of the
 * rectangle so that the handles sit on it.
 */
#include "app/crop/cropselection.h"

#include "app/crop/croplabel.h"
#include "app/crop/cropsettings.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"

#include <QtGui/QMouseEvent>

#include <cmath>
#include <iostream>

using Helper::MathClamp;
using Helper::MathRound;

// ---------------------------------------------------------------------------
// CCropHandle

CCropHandle::CCropHandle(CCropSelection *pSelection) : m_pSelection(pSelection)
{
    Reset();
}

void CCropHandle::Reset()
{
    m_bEnabled = false;
    m_bHit = false;
    m_bActive = false;
    m_Pos = QPoint(0, 0);
    m_Offset = QPoint(0, 0);
}

int CCropHandle::HitDistance() const
{
    // The radius of the hit circle in pixels. With a handle size of 4 it is 12: an offset of (8,
    // 8), about 11.3 away, hits, and (9, 9), about 12.7 away, misses.
    return 3 * m_pSelection->HandleSize();
}

bool CCropHandle::IsHitting(const QPoint &p) const
{
    if (!m_bEnabled)
        return false;
    const int dx = p.x() - m_Pos.x();
    const int dy = p.y() - m_Pos.y();
    return std::sqrt(static_cast<float>(dx * dx + dy * dy)) <= static_cast<float>(HitDistance());
}

void CCropHandle::OnMouseMoveEvent(const QMouseEvent *e)
{
    // Hover changes only while no button is down, so a drag that passes other handles does not
    // mark them.
    if (!m_bEnabled || m_bActive || e->buttons() != Qt::NoButton)
        return;
    const QPoint p = e->position().toPoint();
    // The centre handle asks the selection, which makes the whole rectangle its target.
    m_bHit = m_uiAlignment == eCENTER ? m_pSelection->IsHitting(p) : IsHitting(p);
}

// Relies on an earlier move having marked the handle as hit. Several handles may become active
// together, such as a corner and the centre; GetActiveHandle settles which one counts.
void CCropHandle::OnMousePressEvent(const QMouseEvent *e)
{
    if (!m_bEnabled || !m_bHit || !GUI::IsActionButton(e->button()))
        return;
    // This offset is taken off again in each drag step, so the rectangle does not jump when a
    // handle is grabbed beside its middle.
    m_Offset = e->position().toPoint() - m_Pos;
    m_bActive = true;
}

void CCropHandle::OnMouseReleaseEvent(const QMouseEvent *e)
{
    if (!m_bEnabled || !GUI::IsActionButton(e->button()))
        return;
    m_bHit = false;
    m_bActive = false;
    m_Offset = QPoint(0, 0);
    // The flags must be cleared first, as an active handle ignores moves. This call then finds the
    // hover state under the released pointer.
    OnMouseMoveEvent(e);
}

void CCropHandle::OnLeaveEvent(const QEvent *)
{
    if (!m_bEnabled)
        return;
    m_bHit = false;
    m_bActive = false;
    m_Offset = QPoint(0, 0);
}

// ---------------------------------------------------------------------------
// CCropSelection

namespace {

// The order is also the priority in GetActiveHandle. A corner and the centre can be hit together,
// and with the centre earlier in the list the corner could not be dragged.
const unsigned int s_uiAlignments[CCropSelection::iHANDLE_COUNT] = {
    CCropHandle::eLEFT | CCropHandle::eTOP,    CCropHandle::eTOP | CCropHandle::eRIGHT,
    CCropHandle::eRIGHT | CCropHandle::eBOTTOM, CCropHandle::eLEFT | CCropHandle::eBOTTOM,
    CCropHandle::eTOP,                          CCropHandle::eBOTTOM,
    CCropHandle::eLEFT,                         CCropHandle::eRIGHT,
    CCropHandle::eCENTER};

} // namespace

CCropSelection::CCropSelection(CCropLabel *pLabel) : m_pLabel(pLabel)
{
    m_bCropPossible = false;
    for (int i = 0; i < iHANDLE_COUNT; ++i) {
        m_pHandles[i] = new CCropHandle(this);
        m_pHandles[i]->SetAlignment(s_uiAlignments[i]);
    }
    Reset();
}

CCropSelection::~CCropSelection()
{
    for (CCropHandle *h : m_pHandles)
        delete h;
}

const SCropData &CCropSelection::CropData() const
{
    return *m_pLabel->GetCropData();
}

int CCropSelection::HandleSize() const
{
    return m_pLabel->HandleSize();
}

// The empty frame lets SetFrame take a new one, and the spiral start of -1 makes the next spiral
// choose its direction from the ratio alone.
void CCropSelection::Reset()
{
    m_fRatioMin = 1.0f;
    m_fRatioMax = 1.0f;
    m_iSpiralStart = -1;
    m_rcFrame.Clr();
    m_rcDefault.Clr();
    m_rcSelection.Clr();
    m_vecLinesX.clear();
    m_vecLinesY.clear();
    for (CCropHandle *h : m_pHandles)
        h->Reset();
}

void CCropSelection::SetFrame(const Helper::SRangedRect<int> &rc)
{
    // Only the first frame after a Reset is taken, so a repeated call does not discard the user's
    // selection.
    if (!m_rcFrame.IsEmpty())
        return;
    m_rcFrame = rc;
    m_rcFrame.SetBottom(m_rcFrame.Bottom() - 1);
    m_rcFrame.SetRight(m_rcFrame.Right() - 1);
    m_rcFrame.InheritRange();
    m_rcDefault = GetDefaultSelection(m_rcFrame);
    m_rcSelection = m_rcDefault;
    m_fRatioMin = static_cast<float>(SizeMin()) / static_cast<float>(rc.Height());
    m_fRatioMax = static_cast<float>(rc.Width()) / static_cast<float>(SizeMin());
    std::cout << "CCropSelection::SetFrame(): " << rc.Width() << " / " << rc.Height() << std::endl;
}

// Gives the largest centred rectangle of the set ratio; a ratio of zero or less gives the whole
// frame. For a frame at (0, 0) of 800 by 400 and ratio 1, w is 400 and ox 200, so it runs from 200
// to 600 across and 0 to 400 down.
Helper::SRangedRect<int> CCropSelection::GetDefaultSelection(const Helper::SRangedRect<int> &frame) const
{
    const float a = CropData().m_fAspectRatio;
    if (a <= 0.0f)
        return frame;
    const float fw = static_cast<float>(frame.Width());
    const float fh = static_cast<float>(frame.Height());
    float w = fw;
    float h = fh;
    if (fh > 0.0f && fw / fh >= a) {
        w = fh * a;
    } else {
        h = fw / a;
    }
    const float ox = std::max((fw - w) * 0.5f, 0.0f);
    const float oy = std::max((fh - h) * 0.5f, 0.0f);
    Helper::SRangedRect<int> r;
    r.CopyRange(frame);
    const float l = static_cast<float>(frame.Left());
    const float t = static_cast<float>(frame.Top());
    r.Set(MathRound(l + ox), MathRound(t + oy), MathRound(l + w + ox), MathRound(t + h + oy));
    return r;
}

void CCropSelection::Update()
{
    if (m_rcFrame.IsEmpty())
        return;
    const int l = m_rcSelection.Left(), t = m_rcSelection.Top();
    const int r = m_rcSelection.Right(), b = m_rcSelection.Bottom();
    const int mx = (l + r) / 2, my = (t + b) / 2;
    const bool wideEnough = m_rcSelection.Width() >= SizeMin();
    const bool highEnough = m_rcSelection.Height() >= SizeMin();
    for (CCropHandle *h : m_pHandles) {
        const unsigned int a = h->GetAlignment();
        const int x = (a & CCropHandle::eLEFT) ? l : (a & CCropHandle::eRIGHT) ? r : mx;
        const int y = (a & CCropHandle::eTOP) ? t : (a & CCropHandle::eBOTTOM) ? b : my;
        h->SetPos(QPoint(x, y));
        const bool horizontal = a & (CCropHandle::eLEFT | CCropHandle::eRIGHT);
        const bool vertical = a & (CCropHandle::eTOP | CCropHandle::eBOTTOM);
        // The centre stays enabled at any size, so a small selection can still be moved. Corners
        // are off with a fixed ratio because OnMouseMoveEvent changes nothing for them there.
        if (a == CCropHandle::eCENTER)
            h->SetEnable(true);
        else if (horizontal && vertical)
            h->SetEnable(wideEnough && highEnough && !KeepAspect());
        else if (horizontal)
            h->SetEnable(wideEnough);
        else
            h->SetEnable(highEnough);
    }
}

bool CCropSelection::KeepAspect() const
{
    return CropData().m_fAspectRatio > 0.0f;
}

bool CCropSelection::HasDefaultSelection() const
{
    return !m_rcFrame.IsEmpty() && m_rcSelection == m_rcDefault;
}

bool CCropSelection::HasSelection() const
{
    if (m_rcFrame.IsEmpty())
        return false;
    // With this ratio type the default rectangle counts as no selection, even where it is smaller
    // than the frame.
    if (m_pLabel->AspectRatio().m_eRatio == CAspectRatio::eFREE_AB_FIXED)
        return !HasDefaultSelection();
    return m_rcSelection != m_rcFrame;
}

bool CCropSelection::IsHitting(const QPoint &p) const
{
    if (!HasSelection())
        return false;
    return m_rcSelection.Left() <= p.x() && p.x() <= m_rcSelection.Right() && m_rcSelection.Top() <= p.y() &&
           p.y() <= m_rcSelection.Bottom();
}

// Gives the edges as shares of the frame, or 0 to 1 without a selection. With the frame's left at
// 10 and a width of 200, an edge at 60 becomes 0.25.
Helper::SRangedRectRel CCropSelection::GetRel() const
{
    Helper::SRangedRectRel rel;
    rel.Set(0.0f, 0.0f, 1.0f, 1.0f);
    const float w = static_cast<float>(m_rcFrame.Width());
    const float h = static_cast<float>(m_rcFrame.Height());
    if (!HasSelection() || w <= 0.0f || h <= 0.0f)
        return rel;
    const auto rx = [&](int v) { return static_cast<float>(std::max(v - m_rcFrame.Left(), 0)) / w; };
    const auto ry = [&](int v) { return static_cast<float>(std::max(v - m_rcFrame.Top(), 0)) / h; };
    rel.Set(rx(m_rcSelection.Left()), ry(m_rcSelection.Top()), rx(m_rcSelection.Right()), ry(m_rcSelection.Bottom()));
    return rel;
}

unsigned int CCropSelection::GetActiveHandle() const
{
    for (int i = 0; i < iHANDLE_COUNT; ++i)
        if (m_pHandles[i]->IsActive())
            return unsigned(i);
    return uiNO_HANDLE;
}

void CCropSelection::OnMousePressEvent(const QMouseEvent *e)
{
    if (m_rcFrame.IsEmpty())
        return;
    for (CCropHandle *h : m_pHandles)
        h->OnMousePressEvent(e);
}

void CCropSelection::OnMouseReleaseEvent(const QMouseEvent *e)
{
    if (m_rcFrame.IsEmpty())
        return;
    for (CCropHandle *h : m_pHandles)
        h->OnMouseReleaseEvent(e);
}

void CCropSelection::OnLeaveEvent(const QEvent *e)
{
    if (m_rcFrame.IsEmpty())
        return;
    for (CCropHandle *h : m_pHandles)
        h->OnLeaveEvent(e);
}

void CCropSelection::OnMouseMoveEvent(const QMouseEvent *e)
{
    if (m_rcFrame.IsEmpty())
        return;
    const unsigned int active = GetActiveHandle();
    if (active >= unsigned(iHANDLE_COUNT)) {
        for (CCropHandle *h : m_pHandles)
            h->OnMouseMoveEvent(e);
        return;
    }
    const CCropHandle &h = *m_pHandles[active];
    const QPoint raw = e->position().toPoint() - h.GetOffset();
    // The clamp lets the pointer leave the picture while the dragged edge stops at its border.
    const QPoint p(MathClamp(raw.x(), m_rcFrame.Left(), m_rcFrame.Right()),
                   MathClamp(raw.y(), m_rcFrame.Top(), m_rcFrame.Bottom()));
    const unsigned int a = h.GetAlignment();
    if (a == CCropHandle::eCENTER) {
        // The step is measured from the position Update last stored, so without an Update between
        // two moves the same distance would be added twice.
        OnMoveSelection(p - h.GetPos());
        return;
    }
    const int m = SizeMin();
    const auto clampX = [&](int v) { return MathClamp(v, m_rcFrame.Left(), m_rcFrame.Right()); };
    const auto clampY = [&](int v) { return MathClamp(v, m_rcFrame.Top(), m_rcFrame.Bottom()); };
    // The limits keep SizeMin between opposite edges. Clamping them to the frame keeps each range
    // in order: with a right edge at 30, m 52 and a frame from 0, maxLeft is 0 and not -22.
    const int maxLeft = clampX(m_rcSelection.Right() - m);
    const int maxTop = clampY(m_rcSelection.Bottom() - m);
    const int minRight = clampX(m_rcSelection.Left() + m);
    const int minBottom = clampY(m_rcSelection.Top() + m);
    const auto left = [&](int v) { return MathClamp(v, m_rcFrame.Left(), maxLeft); };
    const auto top = [&](int v) { return MathClamp(v, m_rcFrame.Top(), maxTop); };
    const auto right = [&](int v) { return MathClamp(v, minRight, m_rcFrame.Right()); };
    const auto bottom = [&](int v) { return MathClamp(v, minBottom, m_rcFrame.Bottom()); };

    if (!KeepAspect()) {
        if (a & CCropHandle::eLEFT)
            m_rcSelection.SetLeft(left(p.x()));
        if (a & CCropHandle::eTOP)
            m_rcSelection.SetTop(top(p.y()));
        if (a & CCropHandle::eRIGHT)
            m_rcSelection.SetRight(right(p.x()));
        if (a & CCropHandle::eBOTTOM)
            m_rcSelection.SetBottom(bottom(p.y()));
        return;
    }
    // A fixed ratio: corners change nothing, a side drags the other extent along.
    QRect rc = m_rcSelection;
    CCropHandle::EAlignment edge;
    switch (a) {
    case CCropHandle::eLEFT:
        rc.setLeft(left(p.x()));
        edge = CCropHandle::eLEFT;
        break;
    case CCropHandle::eTOP:
        rc.setTop(top(p.y()));
        edge = CCropHandle::eTOP;
        break;
    case CCropHandle::eRIGHT:
        rc.setRight(right(p.x()));
        edge = CCropHandle::eRIGHT;
        break;
    case CCropHandle::eBOTTOM:
        rc.setBottom(bottom(p.y()));
        edge = CCropHandle::eBOTTOM;
        break;
    default:
        return;
    }
    // The adjusted copy may reach past the frame, so it goes through the same limits before it is
    // stored.
    if (AdjustAspectOnEdge(edge, rc)) {
        m_rcSelection.SetLeft(left(rc.left()));
        m_rcSelection.SetTop(top(rc.top()));
        m_rcSelection.SetRight(right(rc.right()));
        m_rcSelection.SetBottom(bottom(rc.bottom()));
    }
}

// Fits rc to the ratio after eEdge has moved: the other extent is spread evenly about the old
// centre, then the dragged edge is set again from it. rc changes only when the result is true.
bool CCropSelection::AdjustAspectOnEdge(CCropHandle::EAlignment eEdge, QRect &rc) const
{
    const float a = CropData().m_fAspectRatio;
    if (a <= 0.0f)
        return false;
    const int cx = (m_rcSelection.Left() + m_rcSelection.Right()) / 2;
    const int cy = (m_rcSelection.Top() + m_rcSelection.Bottom()) / 2;
    const int halfMin = SizeMin() / 2;
    if (eEdge == CCropHandle::eLEFT || eEdge == CCropHandle::eRIGHT) {
        const int halfMax = std::min(cy - m_rcFrame.Top(), m_rcFrame.Bottom() - cy);
        // With ratio 2, cy 150 and a frame from 0 to 400, halfMax is 150. An rc from 100 to 499 is
        // 400 wide and gives half 100, so top 50 and bottom 250.
        const int half = MathClamp(MathRound(static_cast<float>(rc.right() + 1 - rc.left()) / (a * 2.0f)), halfMin,
                                   halfMax);
        rc.setTop(cy - half);
        rc.setBottom(cy + half);
        // The width is derived again because half may have been clamped. In that example g is 201
        // * 2 = 402, which puts a dragged right edge at 502.
        const int g = MathRound(static_cast<float>(2 * half + 1) * a);
        if (eEdge == CCropHandle::eLEFT)
            rc.setLeft(rc.right() - g);
        else
            rc.setRight(rc.left() + g);
        return true;
    }
    if (eEdge == CCropHandle::eTOP || eEdge == CCropHandle::eBOTTOM) {
        const int halfMax = std::min(cx - m_rcFrame.Left(), m_rcFrame.Right() - cx);
        const int half = MathClamp(MathRound(0.5f * a * static_cast<float>(rc.bottom() + 1 - rc.top())), halfMin,
                                   halfMax);
        rc.setLeft(cx - half);
        rc.setRight(cx + half);
        const int g = MathRound(static_cast<float>(2 * half + 1) / a);
        if (eEdge == CCropHandle::eTOP)
            rc.setTop(rc.bottom() - g);
        else
            rc.setBottom(rc.top() + g);
        return true;
    }
    return false;
}

// Shifts the rectangle by d and stops it at the frame. When one edge passes the border, its
// opposite is set from the size taken before the move, so the rectangle slides along the border
// instead of being cut.
void CCropSelection::OnMoveSelection(const QPoint &d)
{
    if (d.isNull() || m_rcSelection.IsEmpty() || m_rcFrame.IsEmpty())
        return;
    const int w = m_rcSelection.Width();
    const int h = m_rcSelection.Height();
    int l = m_rcSelection.Left() + d.x();
    int t = m_rcSelection.Top() + d.y();
    int r = m_rcSelection.Right() + d.x();
    int b = m_rcSelection.Bottom() + d.y();
    if (l < m_rcFrame.Left()) {
        l = m_rcFrame.Left();
        r = m_rcFrame.Left() + w;
    }
    if (t < m_rcFrame.Top()) {
        t = m_rcFrame.Top();
        b = m_rcFrame.Top() + h;
    }
    if (r > m_rcFrame.Right()) {
        r = m_rcFrame.Right();
        l = m_rcFrame.Right() - w;
    }
    if (b > m_rcFrame.Bottom()) {
        b = m_rcFrame.Bottom();
        t = m_rcFrame.Bottom() - h;
    }
    m_rcSelection.Set(l, t, r, b);
}
