// The size handles of a region shape: where they sit, when they show, how
// near the pointer must come, and how dragging one resizes the shape
// symmetrically about its centre.

#include "app/crop/geometry.h"

#include "app/crop/geometrylabel.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"

#include <QtGui/QMouseEvent>

#include <climits>
#include <cstdlib>

namespace {

// The edges are inclusive, so a rectangle whose right equals its left still counts as valid; only
// crossed edges fail.
bool IsValid(const Helper::SRangedRect<int> &r)
{
    return r.Right() >= r.Left() && r.Bottom() >= r.Top();
}

} // namespace

// ---------------------------------------------------------------------------
// One handle

CSizeHandle::CSizeHandle(CSizeControl *pControl, unsigned int uiAlignment)
    : m_pControl(pControl), m_uiAlignment(uiAlignment)
{
    Reset();
}

void CSizeHandle::Reset()
{
    m_bVisible = false;
    m_bMouseOver = false;
    m_bActive = false;
    m_Pos = QPoint(0, 0);
    m_PressOffset = QPoint(0, 0);
}

// Recomputes position and visibility from the shape's box, its centre and the image frame. The
// handle starts hidden and stays so on the early return, so a crossed or empty frame leaves
// nothing to grab. The hover and drag flags are not touched here.
void CSizeHandle::Update()
{
    m_bVisible = false;
    const CGeometry *shape = m_pControl->Geometry();
    const Helper::SRangedRect<int> d = shape->GetDimension();
    const Helper::SRangedRect<int> &f = shape->View()->GetImageFrame();
    if (!IsValid(d) || !IsValid(f) || f.Width() == 0 || f.Height() == 0)
        return;
    const QPoint c = shape->GetCenter();

    // One axis: the low bit, the high bit or neither (a side handle across).
    const auto axis = [](bool low, bool high, int dLow, int dHigh, int fLow, int fHigh, int centre, int *pos) {
        // A handle on an edge shows once its distance from the centre reaches a minimum; an edge
        // that coincides with the image frame has a minimum of its own.
        if (low) {
            *pos = dLow;
            return centre - dLow >= (dLow == fLow ? kCornerMinDistanceEdge : kCornerMinDistance);
        }
        if (high) {
            *pos = dHigh;
            return dHigh - centre >= (dHigh == fHigh ? kCornerMinDistanceEdge : kCornerMinDistance);
        }
        *pos = centre;
        // The larger half decides, so a box cut short on one side of the centre can still show its
        // side handle.
        return std::max(centre - dLow, dHigh - centre) > kSideMinRadius;
    };
    int x = 0, y = 0;
    const bool horizontal = axis((m_uiAlignment & eLEFT) != 0, (m_uiAlignment & eRIGHT) != 0, d.Left(), d.Right(),
                                 f.Left(), f.Right(), c.x(), &x);
    const bool vertical = axis((m_uiAlignment & eTOP) != 0, (m_uiAlignment & eBOTTOM) != 0, d.Top(), d.Bottom(),
                               f.Top(), f.Bottom(), c.y(), &y);
    m_Pos = QPoint(x, y);
    m_bVisible = horizontal && vertical;
}

// Takes just under half the gap to the nearest neighbour, so that two hit areas do not meet: a gap
// of 50 gives 24. A gap of 20 would give 9 and is raised to 10; INT_MAX, when nothing lines up
// with the handle, ends at 30.
int CSizeHandle::GetHitDistance() const
{
    const int m = m_pControl->GetMinHandleDistance(m_uiAlignment);
    return Helper::MathClamp(m / 2 - 1, 10, 30);
}

bool CSizeHandle::IsHitting(const QPoint &p) const
{
    return GeometryPointDistance(p, m_Pos) <= GetHitDistance();
}

void CSizeHandle::OnLeaveEvent()
{
    m_bMouseOver = false;
}

void CSizeHandle::OnMousePressEvent(const QMouseEvent *e)
{
    if (!m_bVisible)
        return;
    // A press counts only when an earlier move has set the hover flag. The offset keeps the handle
    // from jumping to the pointer: a handle at x 100 pressed at 103 stores 3, and a move to 113
    // then places it at 110.
    if (GUI::IsActionButton(e->button()) && m_bMouseOver) {
        m_PressOffset = e->position().toPoint() - m_Pos;
        m_bActive = true;
    }
}

void CSizeHandle::OnMouseMoveEvent(const QMouseEvent *e)
{
    if (!m_bVisible)
        return;
    CGeometry *shape = m_pControl->Geometry();
    const CGeometryLabel *view = shape->View();
    if (!IsValid(view->GetImageFrame()))
        return;
    const QPoint p = e->position().toPoint() - m_PressOffset;
    if (m_bActive) {
        const QPoint c = shape->GetCenter();
        const QPoint r = shape->GetRadius();
        int rx = r.x();
        int ry = r.y();
        // Only the axes named by the alignment change; the other radius is passed on as it was.
        // With the centre at 200, a left handle dragged to 150 gives 50. Dragged past the centre
        // to 230 it gives -30, which kMinRadius replaces, so the shape cannot turn inside out.
        if (m_uiAlignment & eLEFT)
            rx = std::max(c.x() - p.x(), kMinRadius);
        else if (m_uiAlignment & eRIGHT)
            rx = std::max(p.x() - c.x(), kMinRadius);
        if (m_uiAlignment & eTOP)
            ry = std::max(c.y() - p.y(), kMinRadius);
        else if (m_uiAlignment & eBOTTOM)
            ry = std::max(p.y() - c.y(), kMinRadius);
        shape->SetRadius(QPoint(rx, ry));
    } else if (e->buttons() == Qt::NoButton) {
        // Hover is refreshed only while no button is held, so a press begun elsewhere cannot pick
        // up a handle on its way.
        m_bMouseOver = view->IsHittingFrame(p) && IsHitting(p);
    }
}

void CSizeHandle::OnMouseReleaseEvent(const QMouseEvent *e)
{
    if (!m_bVisible)
        return;
    if (GUI::IsActionButton(e->button())) {
        // Hover is dropped with the drag, so the next drag needs a pointer move before its press.
        m_bMouseOver = false;
        m_bActive = false;
        m_PressOffset = QPoint(0, 0);
    }
}

// ---------------------------------------------------------------------------
// The eight handles of a shape

CSizeControl::CSizeControl(CGeometry *pGeometry)
    : m_pGeometry(pGeometry),
      m_Handles{CSizeHandle(this, kAlignments[0]), CSizeHandle(this, kAlignments[1]),
                CSizeHandle(this, kAlignments[2]), CSizeHandle(this, kAlignments[3]),
                CSizeHandle(this, kAlignments[4]), CSizeHandle(this, kAlignments[5]),
                CSizeHandle(this, kAlignments[6]), CSizeHandle(this, kAlignments[7])}
{
}

void CSizeControl::Reset()
{
    for (CSizeHandle &h : m_Handles)
        h.Reset();
}

void CSizeControl::Update()
{
    for (CSizeHandle &h : m_Handles)
        h.Update();
}

void CSizeControl::OnLeaveEvent()
{
    for (CSizeHandle &h : m_Handles)
        h.OnLeaveEvent();
}

void CSizeControl::OnMousePressEvent(const QMouseEvent *e)
{
    for (CSizeHandle &h : m_Handles)
        h.OnMousePressEvent(e);
}

void CSizeControl::OnMouseMoveEvent(const QMouseEvent *e)
{
    for (CSizeHandle &h : m_Handles)
        h.OnMouseMoveEvent(e);
}

void CSizeControl::OnMouseReleaseEvent(const QMouseEvent *e)
{
    for (CSizeHandle &h : m_Handles)
        h.OnMouseReleaseEvent(e);
}

void CSizeControl::Draw(QPainter &painter) const
{
    for (const CSizeHandle &h : m_Handles)
        h.Draw(painter);
}

bool CSizeControl::IsActive() const
{
    for (const CSizeHandle &h : m_Handles)
        if (h.IsActive())
            return true;
    return false;
}

bool CSizeControl::IsMouseOver() const
{
    for (const CSizeHandle &h : m_Handles)
        if (h.IsMouseOver())
            return true;
    return false;
}

// Lowers m to the gap between two points whose alignments line up and otherwise returns it
// unchanged. Equal bits 1 and 4 mean a shared column, measured along y; equal bits 2 and 8 mean a
// shared row, measured along x. Alignments 1 and 3 at (10, 40) and (10, 90) give 50.
int CSizeControl::DetermineMinDistane(int m, unsigned int a, unsigned int b, const QPoint &p, const QPoint &q)
{
    const bool row = (a & 10u) == (b & 10u);
    const bool column = (a & 5u) == (b & 5u);
    const auto distance = [](int u, int v) {
        // The subtraction is done in long long because the difference of two int values can exceed
        // int.
        const long long d = std::llabs(static_cast<long long>(u) - v);
        return d > INT_MAX ? INT_MAX : static_cast<int>(d);
    };
    if (column)
        m = std::min(m, distance(p.y(), q.y()));
    else if (row)
        m = std::min(m, distance(p.x(), q.x()));
    return std::max(m, 0);
}

int CSizeControl::GetMinHandleDistance(unsigned int uiAlignment) const
{
    int m = INT_MAX;
    const QPoint centre = m_pGeometry->GetCenter();
    for (unsigned int i = 0; i < kHandles; ++i) {
        const CSizeHandle &h = m_Handles[i];
        if (!h.IsVisible() || h.GetAlignment() != uiAlignment)
            continue;
        // The centre takes part as alignment 0. A side handle shares its row or column with it,
        // while a corner matches neither test and ignores it.
        m = DetermineMinDistane(m, uiAlignment, 0, h.GetPos(), centre);
        for (unsigned int j = 0; j < kHandles; ++j) {
            const CSizeHandle &g = m_Handles[j];
            if (j == i || !g.IsVisible())
                continue;
            m = DetermineMinDistane(m, uiAlignment, g.GetAlignment(), h.GetPos(), g.GetPos());
        }
    }
    return m;
}
