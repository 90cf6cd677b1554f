/*
 * Composes two pictures of equal size into one view, split along a line the user can drag, with a
 * luminance marking whose two thresholds are handles on a gradient bar. Mouse events go from
 * CCompareLabel or CLuminanceLabel to the divider or the handles; SigUpdate then makes the dock's
 * Update render bar and picture anew from their positions. The pictures come from callbacks,
 * chosen by processing stage. CCompareLabel::Update must give the divider an image frame before it
 * can be drawn or grabbed, and both labels ignore the mouse until they hold a rendered pixmap.
 */
#include "app/views/OrvCompareDockWidget.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// The engine's line colour: 0 darker, 1 as set, 2 brighter.
QColor LineColour(int variant)
{
    // Building the colour from a QRgb ignores the alpha bits, so the lines come out opaque
    // whatever the engine puts there.
    return QColor(QRgb(static_cast<unsigned int>(MP_UI_GetLineColor(variant))));
}

// Halves away from zero.
int RoundAway(double value)
{
    // 2.5 becomes 3 and -2.5 becomes -3; a plain cast would cut towards zero and pull negative
    // coordinates inwards.
    return static_cast<int>(std::lround(value));
}

// The engine writes every pixel opaque, so its ARGB buffer is read as RGB32
// (the same 0xFFRRGGBB words): the pixmap then skips the search for
// transparent pixels, a pass over the whole picture on every mouse move.

// Room for width x height pixels in a buffer counted in unsigned int, or
// false when the area cannot be counted there.
bool GrowFor(Helper::CGrowingBuffer<unsigned int> &buffer, int width, int height)
{
    // Multiplied in 64 bits so that the product cannot wrap before it is compared. Both sides must
    // be positive: a negative int would turn into a huge number here, which is why the callers
    // turn away sizes below 1 first.
    const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (pixels > UINT_MAX)
        return false;
    buffer.Create(static_cast<unsigned int>(pixels));
    // When no room could be had, the callers return and leave the pixmap they already show.
    return !buffer.IsEmpty();
}

} // namespace

// ===========================================================================
// CCompareDivider

CCompareDivider::CCompareDivider()
{
    Reset();
}

// Empties the image frame, which makes IsAvailable false: from here on nothing is drawn or grabbed
// until SetImageFrame is called with a usable frame. The orientation is gone too, so
// SetOrientation has to follow.
void CCompareDivider::Reset()
{
    m_bMouseOver = false;
    m_bActive = false;
    m_eOrientation = eNONE;
    m_GrabOffset = QPoint(0, 0);
    m_Position.Set(0.0f);
    m_ImageFrame = Helper::SRangedRect<int>();
}

// Puts the line back to the middle, also when the orientation is the one already set.
void CCompareDivider::SetOrientation(EOrientation orientation)
{
    m_eOrientation = orientation;
    m_Position.Set(0.5f);
}

// Cleared first, so a frame of 9 pixels or less in either direction leaves the divider unavailable
// instead of keeping the former frame. The methods that divide by the frame's sides rely on this
// minimum.
void CCompareDivider::SetImageFrame(const Helper::SRangedRect<int> &frame)
{
    m_ImageFrame = Helper::SRangedRect<int>();
    if (frame.Width() <= 9 || frame.Height() <= 9)
        return;
    m_ImageFrame = frame;
    // Right and bottom become the last column and row of the picture.
    m_ImageFrame.SetRight(frame.Right() - 1);
    // A picture covering columns 0 to 99 arrives with right = 100 and is kept with right = 99, so
    // hit tests and drawing can treat both ends as inside.
    m_ImageFrame.SetBottom(frame.Bottom() - 1);
    m_ImageFrame.InheritRange();
}

bool CCompareDivider::IsAvailable() const
{
    return !m_ImageFrame.IsEmpty();
}

// The line in its middle position, before the shift by m_Position. The order of the two ends
// matters: GetDividerPoints derives the direction of travel from it and GetDistance its sign, so
// swapping them for one orientation would make the line run away from the pointer.
QLineF CCompareDivider::GetDividerBase() const
{
    if (!IsAvailable())
        return QLineF();
    const double l = m_ImageFrame.Left();
    const double t = m_ImageFrame.Top();
    const double r = m_ImageFrame.Right();
    const double b = m_ImageFrame.Bottom();
    const double w = m_ImageFrame.Width();
    const double h = m_ImageFrame.Height();
    switch (m_eOrientation) {
    case eVERTICAL:
        return QLineF(l + w * 0.5, t, l + w * 0.5, b);
    case eHORIZONTAL:
        return QLineF(l, t + h * 0.5, r, t + h * 0.5);
    case eDIAGONAL1:
        return QLineF(r, t, l, b);
    case eDIAGONAL2:
        return QLineF(l, t, r, b);
    case eNONE:
        break;
    }
    return QLineF();
}

// How far the line can travel at right angles to itself, in pixels; m_Position is a share of this
// length. Zero means there is no line to move, and callers must not divide by it.
float CCompareDivider::GetDividerRailLen() const
{
    if (!IsAvailable())
        return 0.0f;
    const float w = static_cast<float>(m_ImageFrame.Width());
    const float h = static_cast<float>(m_ImageFrame.Height());
    switch (m_eOrientation) {
    case eVERTICAL:
        return w;
    case eHORIZONTAL:
        return h;
    case eDIAGONAL1:
    case eDIAGONAL2:
        // The distance between the two parallels through the other corners.
        if (w == 0.0f || h == 0.0f)
            return 0.0f;
        // A frame of 300 x 400 has a diagonal of 500, so the rail is 2 * 300 * 400 / 500 = 480
        // pixels long.
        return 2.0f * w * h / std::sqrt(w * w + h * h);
    case eNONE:
        break;
    }
    return 0.0f;
}

// Shifts the base line along the rail by the position, rounds it to pixels and cuts it to the
// frame. Drawing, hit tests and the engine's split all start from this result, so they agree on
// where the line is.
QLine CCompareDivider::GetDividerPoints() const
{
    if (!IsAvailable())
        return QLine(0, 0, 0, 0);
    const QLineF base = GetDividerBase();
    const double dx = base.dx();
    const double dy = base.dy();
    // Turning the line's direction by a quarter gives the direction of the rail: (0, h) becomes
    // (1, 0), to the right, for the vertical line, and (w, 0) becomes (0, -1), upwards, for the
    // horizontal one. Position 0 is therefore the left side or the bottom.
    const double length = std::sqrt(dx * dx + dy * dy);
    // The rail runs across the line; without a line there is nowhere to go.
    const QPointF u = length > 0.0 ? QPointF(dy / length, -dx / length) : QPointF(0.0, 0.0);

    const bool diagonal = m_eOrientation == eDIAGONAL1 || m_eOrientation == eDIAGONAL2;
    const float margin = diagonal ? 20.0f : 10.0f;
    const float rail = GetDividerRailLen();
    float distance = rail * 0.5f;
    // The margin keeps the line away from the ends of the rail. With a rail of 200 and a margin of
    // 10, position 0 gives 10, 0.5 gives 100 and 1 gives 190. On a rail of at most two margins the
    // line stays in the middle.
    if (rail > 2.0f * margin)
        distance = Helper::MathClamp(m_Position.Get() * rail, margin, std::max(rail - margin, margin));
    // P - M: from the centre to the point of the rail at that distance.
    const QPointF shift = u * (static_cast<double>(distance) - static_cast<double>(rail) * 0.5);

    const QLine moved(RoundAway(base.x1() + shift.x()), RoundAway(base.y1() + shift.y()),
                      RoundAway(base.x2() + shift.x()), RoundAway(base.y2() + shift.y()));
    // A shifted diagonal keeps its full length and sticks out of the frame at one end or the
    // other, so it is cut here.
    return ClipToRect(moved, m_ImageFrame);
}

// The drawn line as shares of the image frame, not of the label, in the form CCompareLabel::Update
// hands to the engine. Without a frame both points keep their default values.
std::pair<Helper::SRangedPointRel, Helper::SRangedPointRel> CCompareDivider::GetDividerPointsRel() const
{
    std::pair<Helper::SRangedPointRel, Helper::SRangedPointRel> points;
    if (!IsAvailable())
        return points;
    const QLine line = GetDividerPoints();
    const float l = static_cast<float>(m_ImageFrame.Left());
    const float t = static_cast<float>(m_ImageFrame.Top());
    const float w = static_cast<float>(m_ImageFrame.Width());
    const float h = static_cast<float>(m_ImageFrame.Height());
    points.first.Set((static_cast<float>(line.x1()) - l) / w, (static_cast<float>(line.y1()) - t) / h);
    points.second.Set((static_cast<float>(line.x2()) - l) / w, (static_cast<float>(line.y2()) - t) / h);
    return points;
}

// Middle of the line as cut to the frame, used as the reference point for grabbing. Halves go up:
// ends at 3 and 4 give 4.
QPoint CCompareDivider::GetDividerCenterPos() const
{
    const QLine line = GetDividerPoints();
    const auto middle = [](int a, int b) { return static_cast<int>(std::floor((a + b) * 0.5 + 0.5)); };
    return QPoint(middle(line.x1(), line.x2()), middle(line.y1(), line.y2()));
}

// Moves each end that lies outside along the line to the border it crossed. With a frame from 0 to
// 100, the line from (-20, 50) to (80, 150) has slope 1 and becomes (0, 70) to (30, 100).
QLine CCompareDivider::ClipToRect(const QLine &line, const Helper::SRangedRect<int> &rect) const
{
    const int x1 = line.x1();
    const int y1 = line.y1();
    const int x2 = line.x2();
    const int y2 = line.y2();
    // The slope in y per x and its inverse. A vertical or horizontal line gets 0 in place of a
    // division by zero, so its other coordinate is left alone when an end is moved.
    const float s = x2 != x1 ? static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1) : 0.0f;
    const float t = y2 != y1 ? static_cast<float>(x2 - x1) / static_cast<float>(y2 - y1) : 0.0f;
    const int l = rect.Left();
    const int top = rect.Top();
    const int r = rect.Right();
    const int b = rect.Bottom();

    // The four borders are tested one after the other on the coordinates already corrected, so an
    // end that lies past a side and past the top or bottom is moved twice.
    const auto clip = [&](int &x, int &y) {
        if (x < l) {
            y -= static_cast<int>(static_cast<float>(x - l) * s);
            x = l;
        }
        if (y < top) {
            x -= static_cast<int>(static_cast<float>(y - top) * t);
            y = top;
        }
        if (x > r) {
            y -= static_cast<int>(static_cast<float>(x - r) * s);
            x = r;
        }
        if (y > b) {
            x -= static_cast<int>(static_cast<float>(y - b) * t);
            y = b;
        }
    };
    int ax = x1, ay = y1, bx = x2, by = y2;
    clip(ax, ay);
    clip(bx, by);
    return QLine(ax, ay, bx, by);
}

// Signed distance in pixels between point and the drawn line. For a vertical line at x = 200 a
// point at x = 240 gives -40 and one at x = 170 gives 30; for a horizontal line points below it
// are positive. Callers subtract it from the position, which moves the line towards the point.
float CCompareDivider::GetDistance(const QPoint &point) const
{
    const QLine line = GetDividerPoints();
    const float dx = static_cast<float>(line.x1() - line.x2());
    const float dy = static_cast<float>(line.y1() - line.y2());
    const float n = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to measure against; the largest float keeps it out of
    // reach of the hit test.
    if (n == 0.0f)
        return FLT_MAX;
    return (static_cast<float>(line.y1() - point.y()) * dx - dy * static_cast<float>(line.x1() - point.x())) / n;
}

bool CCompareDivider::IsHittingFrame(const QPoint &point) const
{
    return point.x() >= m_ImageFrame.Left() && point.x() <= m_ImageFrame.Right() && point.y() >= m_ImageFrame.Top() &&
           point.y() <= m_ImageFrame.Bottom();
}

bool CCompareDivider::IsHittingDivider(const QPoint &point) const
{
    // Truncated towards zero; the largest float of a line without length
    // never hits (and is never converted to an integer).
    return std::fabs(std::trunc(GetDistance(point))) < 13.0f;
}

// Starts a drag if the pointer is over the line and tells whether one is running. It relies on
// m_bMouseOver, so OnMouseMove must have looked at the same point before.
bool CCompareDivider::Activate(const QPoint &point)
{
    if (m_bActive)
        return true;
    if (!m_bMouseOver)
        return false;
    // Remembered so that the line does not jump to the pointer when it is grabbed a few pixels
    // beside its centre line; OnMouseMove takes the offset off again.
    m_GrabOffset = point - GetDividerCenterPos();
    m_bActive = true;
    return true;
}

// While dragging, turns the distance to the pointer into a share of the rail. Vertical line at x =
// 200, rail 400, position 0.5: a pointer at 240 gives distance -40, so the position becomes 0.5 +
// 40 / 400 = 0.6, which is 240 pixels along the rail.
void CCompareDivider::OnMouseMove(const QPoint &point, bool noButton)
{
    if (m_bActive) {
        const float rail = GetDividerRailLen();
        if (rail > 0.0f)
            m_Position.Set(m_Position.Get() - GetDistance(point - m_GrabOffset) / rail);
        return;
    }
    // With a button held the hover state is frozen, so a press that began elsewhere cannot pick up
    // the line by passing over it.
    if (noButton)
        m_bMouseOver = IsHittingFrame(point) && IsHittingDivider(point);
}

// Takes presses inside the picture. A press on the line grabs it at once; one beside it goes
// through three steps: move the line, look at the hover state again, grab.
void CCompareDivider::OnMousePressEvent(const QMouseEvent *event)
{
    if (!IsAvailable())
        return;
    const QPoint point = event->position().toPoint();
    if (!IsHittingFrame(point) || !GUI::IsActionButton(event->button()))
        return;
    if (Activate(point))
        return;
    // A press away from the line brings the line there and drags it.
    const float rail = GetDividerRailLen();
    if (rail > 0.0f) {
        m_Position.Set(m_Position.Get() - GetDistance(point) / rail);
        OnMouseMove(point, true);
        Activate(point);
    }
}

void CCompareDivider::OnMouseReleaseEvent(const QMouseEvent *event)
{
    if (!IsAvailable() || !GUI::IsActionButton(event->button()))
        return;
    m_bMouseOver = false;
    m_bActive = false;
    m_GrabOffset = QPoint(0, 0);
    // Comes after m_bActive was cleared: otherwise this call would drag the line once more instead
    // of finding out whether the pointer still hovers over it.
    OnMouseMove(event->position().toPoint(), true);
}

void CCompareDivider::OnMouseMoveEvent(const QMouseEvent *event)
{
    if (!IsAvailable())
        return;
    OnMouseMove(event->position().toPoint(), event->buttons() == Qt::NoButton);
}

// Also ends a running drag, so the line cannot stay stuck to a pointer that has left.
void CCompareDivider::OnLeaveEvent(const QEvent *)
{
    if (!IsAvailable())
        return;
    m_bMouseOver = false;
    m_bActive = false;
    m_GrabOffset = QPoint(0, 0);
}

// Drawn twice, a 3 pixel line with a 1 pixel line in the next brighter variant on top, which gives
// it a dark edge. Under the pointer both move up one variant: 0 and 1 become 1 and 2.
void CCompareDivider::DrawDivider(QPainter &painter) const
{
    if (!IsAvailable())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QLine line = GetDividerPoints();
    painter.setPen(QPen(LineColour(m_bMouseOver ? 1 : 0), 3.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line);
    painter.setPen(QPen(LineColour(m_bMouseOver ? 2 : 1), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line);
    painter.restore();
}

void CCompareDivider::OnPaint(QPainter &painter) const
{
    painter.save();
    if (IsAvailable()) {
        const int l = m_ImageFrame.Left();
        const int t = m_ImageFrame.Top();
        const int r = m_ImageFrame.Right();
        const int b = m_ImageFrame.Bottom();
        // Keeps the thick, smoothed line from spilling over the border of the picture.
        painter.setClipRect(QRect(QPoint(l, t), QPoint(r, b)));
        DrawDivider(painter);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(LineColour(0), 1.0, Qt::SolidLine, Qt::FlatCap));
        // A 1 pixel outline reaches one pixel beyond the rectangle's own right and bottom. The
        // outer frame, given r - 1 and b - 1, thus lies exactly on the last column and row, and
        // this darker one runs one pixel inside it.
        painter.drawRect(QRect(QPoint(l + 1, t + 1), QPoint(r - 2, b - 2)));
        painter.setPen(QPen(LineColour(1), 1.0, Qt::SolidLine, Qt::FlatCap));
        painter.drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    }
    painter.restore();
}

// ===========================================================================
// CLuminanceHandle

CLuminanceHandle::CLuminanceHandle(CLuminanceLabel *owner) : m_pOwner(owner)
{
    Reset();
}

// Leaves the position at 0 for both handles; CLuminanceLabel::Reset puts in the default thresholds
// right afterwards.
void CLuminanceHandle::Reset()
{
    m_bMouseOver = false;
    m_bActive = false;
    m_iGrabOffset = 0;
    m_Position.Set(0.0f);
}

// The handle stores a relative value and works out its column afresh on each call, so it stays at
// the same threshold when the bar is resized.
int CLuminanceHandle::GetPos() const
{
    return m_pOwner->GetPos(m_Position);
}

// Up to 8 pixels to either side count as a hit. The height does not matter, so line and grip can
// be grabbed alike.
bool CLuminanceHandle::IsHitting(int x) const
{
    return std::abs(x - GetPos()) < 9;
}

void CLuminanceHandle::OnMouseMove(int x, bool noButton)
{
    if (!m_bActive && noButton)
        m_bMouseOver = IsHitting(x);
}

void CLuminanceHandle::OnMousePressEvent(const QMouseEvent *event)
{
    if (!m_bMouseOver || !GUI::IsActionButton(event->button()))
        return;
    // Added back to the pointer's column by CLuminanceLabel::mouseMoveEvent. Handle at 100, press
    // at 103: the offset is -3, and a move to 150 puts the handle at 147 without a jump.
    m_iGrabOffset = GetPos() - static_cast<int>(event->position().x());
    m_bActive = true;
}

void CLuminanceHandle::OnMouseReleaseEvent(const QMouseEvent *event)
{
    if (!GUI::IsActionButton(event->button()))
        return;
    m_bMouseOver = false;
    m_bActive = false;
    m_iGrabOffset = 0;
    // Works out the hover state at the place of release; m_bActive has to be cleared before, or
    // the call would do nothing.
    OnMouseMove(static_cast<int>(event->position().x()), true);
}

void CLuminanceHandle::OnMouseMoveEvent(const QMouseEvent *event)
{
    OnMouseMove(static_cast<int>(event->position().x()), event->buttons() == Qt::NoButton);
}

void CLuminanceHandle::OnLeaveEvent(const QEvent *)
{
    m_bMouseOver = false;
    m_bActive = false;
    m_iGrabOffset = 0;
}

void CLuminanceHandle::OnPaint(QPainter &painter) const
{
    painter.save();
    const QRect gradient = m_pOwner->GetGradientRect();
    const int x = GetPos();
    painter.setPen(QPen(m_bMouseOver ? QColor(255, 0, 0) : QColor(192, 0, 0), 1.0));
    painter.drawLine(x, gradient.top(), x, gradient.bottom());
    DrawGrip(painter, QPoint(x, gradient.bottom()));
    painter.restore();
}

// Draws a triangle 8 pixels high with its tip on the last row of the gradient, filled first
// without a pen and then outlined in a darker variant. It lies in the strip GetGradientRect leaves
// free at the bottom.
void CLuminanceHandle::DrawGrip(QPainter &painter, const QPoint &point) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPoint tip = point;
    const QPoint left(point.x() - 4, point.y() + 8);
    const QPoint right(point.x() + 4, point.y() + 8);
    const QPoint triangle[3] = {tip, left, right};
    painter.setPen(Qt::NoPen);
    painter.setBrush(LineColour(m_bMouseOver ? 2 : 1));
    painter.drawPolygon(triangle, 3);
    painter.setPen(QPen(LineColour(m_bMouseOver ? 1 : 0), 1.0, Qt::SolidLine));
    painter.drawLine(tip, left);
    painter.drawLine(left, right);
    painter.drawLine(right, tip);
    painter.restore();
}

// ===========================================================================
// CLuminanceLabel

CLuminanceLabel::CLuminanceLabel(QWidget *parent) : GUI::CBaseLabel(parent)
{
    m_pHandles[0] = std::make_unique<CLuminanceHandle>(this);
    m_pHandles[1] = std::make_unique<CLuminanceHandle>(this);
    // The width is left to the layout: with an ignored size hint the pixmap set by Update cannot
    // influence how wide the bar becomes.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Without tracking, moves would arrive with a button held alone, and the handles could not
    // show that the pointer is over them.
    setMouseTracking(true);
    Reset();
}

CLuminanceLabel::~CLuminanceLabel() = default;

// The handles' own reset comes first, since it sets their positions to 0 and would wipe out the
// default thresholds.
void CLuminanceLabel::Reset()
{
    for (const auto &handle : m_pHandles)
        handle->Reset();
    Helper::SRangedValueRel value;
    value.Set(kDefaultLower);
    m_pHandles[0]->SetPosRel(value);
    value.Set(kDefaultUpper);
    m_pHandles[1]->SetPosRel(value);
}

bool CLuminanceLabel::HasPicture() const
{
    return GUI::IsPixmapValid(pixmap());
}

// Renders the gradient at its exact size with the marking between the current thresholds left to
// the engine. When the engine returns 0 the former picture stays.
void CLuminanceLabel::Update(unsigned int modeValue)
{
    const QRect gradient = GetGradientRect();
    const int width = gradient.width();
    const int height = gradient.height();
    // A bar too small for its gradient has nothing to render.
    if (width < 1 || height < 1 || !GrowFor(m_Buffer, width, height))
        return;
    const int done = MP_UI_previewCompareViewBarLumMode(width, height, m_Buffer.Data(), static_cast<int>(modeValue), 2,
                                                        GetPosRel(0).Get(), GetPosRel(1).Get());
    if (done != 0)
        setPixmap(GUI::PixmapFromRgb32(m_Buffer.Data(), width, height));
}

Helper::SRangedValueRel CLuminanceLabel::GetPosRel(unsigned int handle) const
{
    if (handle < 2)
        return m_pHandles[handle]->GetPosRel();
    return Helper::SRangedValueRel();
}

// Moves one handle and pushes the other ahead of it if they would come closer than
// fHANDLE_MIN_DIST_REL. The pushed handle stops at 0 or 1, so close to an end the gap can shrink;
// mouseMoveEvent limits the value beforehand for that reason. Handle numbers above 1 are ignored.
void CLuminanceLabel::SetHandlePos(unsigned int handle, float value)
{
    if (!m_pHandles[0] || !m_pHandles[1] || handle > 1)
        return;
    const float v = Helper::MathClamp(value, 0.0f, 1.0f);
    Helper::SRangedValueRel own;
    own.Set(v);
    Helper::SRangedValueRel other;
    if (handle == 0) {
        other.Set(std::min(std::max(m_pHandles[1]->GetPosRel().Get(), v + fHANDLE_MIN_DIST_REL), 1.0f));
        m_pHandles[0]->SetPosRel(own);
        m_pHandles[1]->SetPosRel(other);
    } else {
        other.Set(std::max(std::min(m_pHandles[0]->GetPosRel().Get(), v - fHANDLE_MIN_DIST_REL), 0.0f));
        m_pHandles[1]->SetPosRel(own);
        m_pHandles[0]->SetPosRel(other);
    }
}

// Leaves 4 columns free on both sides, room for half a grip when a handle stands at the end, and
// 11 rows below for the grips. At a height of 29 the gradient takes rows 1 to 17.
QRect CLuminanceLabel::GetGradientRect() const
{
    return QRect(QPoint(4, 1), QPoint(width() - 5, height() - 12));
}

Helper::SRangedValueRel CLuminanceLabel::GetXPosRel(int x) const
{
    Helper::SRangedValueRel value;
    const QRect gradient = GetGradientRect();
    const int columns = gradient.right() - gradient.left() + 1;
    // Also guards the clamp below, whose lower bound must not exceed the upper one.
    if (columns <= 0)
        return value;
    const int clamped = std::clamp(x, gradient.left(), gradient.right());
    // Divided by the number of columns: with 100 columns the first gives 0 and the last 0.99.
    value.Set(static_cast<float>(clamped - gradient.left()) / static_cast<float>(columns));
    return value;
}

// The reverse of GetXPosRel. With 100 columns starting at 4, the value 1.0 would land on column
// 104, one past the gradient, and is held at 103. Bounding by min first and max last gives the
// left edge when the bar is too narrow for a gradient.
int CLuminanceLabel::GetPos(const Helper::SRangedValueRel &value) const
{
    const QRect gradient = GetGradientRect();
    const int columns = gradient.right() - gradient.left() + 1;
    const int x = gradient.left() + Helper::MathRound(static_cast<float>(columns) * value.Get());
    return std::max(std::min(x, gradient.right()), gradient.left());
}

// When the pointer is within reach of both handles, the lower one wins.
unsigned int CLuminanceLabel::GetMouseOverHandle() const
{
    for (unsigned int i = 0; i < 2; ++i) {
        if (m_pHandles[i]->IsMouseOver())
            return i;
    }
    return kNoHandle;
}

unsigned int CLuminanceLabel::GetActiveHandle() const
{
    for (unsigned int i = 0; i < 2; ++i) {
        if (m_pHandles[i]->IsActive())
            return i;
    }
    return kNoHandle;
}

// A disabled bar gets its frame darkened: the factor 255 divides the brightness by 2.55.
QColor CLuminanceLabel::AdjustColor(const QColor &colour) const
{
    return isEnabled() ? colour : colour.darker(255);
}

// Both handles see the press, and both become active when they are close enough together to be
// hovered at once; mouseMoveEvent then drags the lower one, because GetActiveHandle returns the
// first.
void CLuminanceLabel::mousePressEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        for (const auto &handle : m_pHandles)
            handle->OnMousePressEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mousePressEvent(event);
}

void CLuminanceLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        for (const auto &handle : m_pHandles)
            handle->OnMouseReleaseEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

// A double click on a handle puts it back to its default threshold. This goes through
// SetHandlePos, so the other handle gives way if it stands too close.
void CLuminanceLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        const unsigned int hovered = GetMouseOverHandle();
        if (hovered < 2)
            SetHandlePos(hovered, hovered == 0 ? kDefaultLower : kDefaultUpper);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseDoubleClickEvent(event);
}

void CLuminanceLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        const unsigned int active = GetActiveHandle();
        if (active < 2) {
            const int x = static_cast<int>(event->position().x()) + m_pHandles[active]->GetGrabOffset();
            const float value = GetXPosRel(x).Get();
            // The range stops short of the end by the minimum distance, which leaves the pushed
            // handle enough room at 1 or, for the upper handle, at 0.
            if (active == 0)
                SetHandlePos(0, Helper::MathClamp(value, 0.0f, 1.0f - fHANDLE_MIN_DIST_REL));
            else
                SetHandlePos(1, Helper::MathClamp(value, fHANDLE_MIN_DIST_REL, 1.0f));
        } else {
            for (const auto &handle : m_pHandles)
                handle->OnMouseMoveEvent(event);
        }
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CLuminanceLabel::leaveEvent(QEvent *event)
{
    if (HasPicture()) {
        for (const auto &handle : m_pHandles)
            handle->OnLeaveEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::leaveEvent(event);
}

void CLuminanceLabel::paintEvent(QPaintEvent *)
{
    if (!HasPicture())
        return;
    const QRect gradient = GetGradientRect();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Drawn into the gradient's rectangle, so a pixmap rendered for another size is stretched
    // until the next Update replaces it.
    painter.drawPixmap(QRect(gradient.left(), gradient.top(), gradient.width(), gradient.height()), pixmap());

    Helper::SRangedValueRel reference;
    // Marks the default thresholds with two fixed lines. They are painted before the handles,
    // which cover them when they stand at the defaults.
    if (isEnabled()) {
        // The default thresholds.
        reference.Set(kDefaultLower);
        const int lower = GetPos(reference);
        reference.Set(kDefaultUpper);
        const int upper = GetPos(reference);
        painter.setPen(QPen(QColor(192, 0, 255), 1.0));
        painter.drawLine(lower, gradient.top(), lower, gradient.bottom());
        painter.setPen(QPen(QColor(255, 192, 0), 1.0));
        painter.drawLine(upper, gradient.top(), upper, gradient.bottom());
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AdjustColor(LineColour(1)), 1.0));
    painter.drawRect(QRect(gradient.topLeft(), QPoint(gradient.right() - 1, gradient.bottom() - 1)));
    if (isEnabled()) {
        for (const auto &handle : m_pHandles)
            handle->OnPaint(painter);
    }
}

// ===========================================================================
// CCompareLabel

CCompareLabel::CCompareLabel(QWidget *parent)
    : GUI::CBaseLabel(parent)
    , m_pDivider(std::make_unique<CCompareDivider>())
{
    setMouseTracking(true);
    setMinimumSize(100, 100);
    // The pixmap is as large as the label, so a size hint taken from it would hold the label at
    // that size; ignoring it leaves the size to the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Reset();
}

CCompareLabel::~CCompareLabel() = default;

bool CCompareLabel::HasPicture() const
{
    return GUI::IsPixmapValid(pixmap());
}

// A callback that was not set counts as no, here and in IsHDRGammaShown.
bool CCompareLabel::IsPostProcessingStage() const
{
    return m_fnIsPostProcessingStage && m_fnIsPostProcessingStage();
}

bool CCompareLabel::IsHDRGammaShown() const
{
    return m_fnHDRGammaShown && m_fnHDRGammaShown();
}

namespace {

// The sizes are zeroed first, so they are defined even when the getter is missing or writes
// nothing.
const unsigned short *BufferOf(const std::function<unsigned short *(int *, int *)> &getter, int &width, int &height)
{
    width = 0;
    height = 0;
    return getter ? getter(&width, &height) : nullptr;
}

} // namespace

// Left shows the step before the one on the right: master against HDR, or HDR against the
// post-processed picture once that stage is reached. GetRightBuffer must use the same condition,
// or the pairs would not match.
const unsigned short *CCompareLabel::GetLeftBuffer(int &width, int &height) const
{
    return BufferOf(IsPostProcessingStage() ? m_fnHDRBuffer : m_fnMasterBuffer, width, height);
}

const unsigned short *CCompareLabel::GetRightBuffer(int &width, int &height) const
{
    return BufferOf(IsPostProcessingStage() ? m_fnPPBuffer : m_fnHDRBuffer, width, height);
}

bool CCompareLabel::GetLeftShowGamma() const
{
    return IsHDRGammaShown();
}

bool CCompareLabel::GetRightShowGamma() const
{
    // The post-processed result is already a display picture.
    return !IsPostProcessingStage() && IsHDRGammaShown();
}

// Fits the picture into the label, gives the divider its frame and lets the engine compose both
// sides. If a buffer is missing or the sizes differ it returns before changing anything, and the
// former picture and frame stay. bar may be null; the thresholds are then 0 and 1.
void CCompareLabel::Update(unsigned int modeValue, bool flip, bool grey, const CLuminanceLabel *bar)
{
    int leftWidth = 0, leftHeight = 0, rightWidth = 0, rightHeight = 0;
    const unsigned short *left = GetLeftBuffer(leftWidth, leftHeight);
    const unsigned short *right = GetRightBuffer(rightWidth, rightHeight);
    if (!left || !right || leftWidth != rightWidth || leftHeight != rightHeight || leftWidth < 1 || leftHeight < 1)
        return;

    // The fit divides by the label's sides: a label without area (hidden,
    // squeezed) composes nothing.
    const QRect contents = contentsRect();
    const int width = contents.width();
    const int height = contents.height();
    if (width < 1 || height < 1)
        return;

    float fitLeft = 0.0f, fitTop = 0.0f, fitRight = 0.0f, fitBottom = 0.0f;
    // The engine tells where the picture lies in the label as relative borders. Combined with the
    // label's full area they give the picture's frame in pixels, outside of which the divider
    // takes no presses.
    MP_UI_previewCompareViewCalcValues(width, height, leftWidth, leftHeight, &fitLeft, &fitTop, &fitRight, &fitBottom);
    Helper::SRangedRectRel fit;
    fit.Set(fitLeft, fitTop, fitRight, fitBottom);
    Helper::SRangedRect<int> view;
    view.SetRange(Helper::SRange<int>(0, width), Helper::SRange<int>(0, height));
    view.Maximise();
    m_pDivider->SetImageFrame(Helper::CombineRects(view, fit));

    if (!GrowFor(m_Buffer, width, height))
        return;

    // Read after SetImageFrame, so that the split fits the frame just set and not the one before a
    // resize or a new picture.
    const auto [first, second] = m_pDivider->GetDividerPointsRel();
    const float lower = bar ? bar->GetPosRel(0).Get() : 0.0f;
    const float upper = bar ? bar->GetPosRel(1).Get() : 1.0f;
    const int done = MP_UI_previewCompareViewLumMode(
        width, height, m_Buffer.Data(), leftWidth, leftHeight, left, first.X(), first.Y(), second.X(), second.Y(),
        lower, upper, right, GetLeftShowGamma() ? 1 : 0, GetRightShowGamma() ? 1 : 0, flip ? 1 : 0,
        static_cast<int>(modeValue), grey ? 0 : 1);
    // When the engine reports 0, its buffer is not shown and the last composed picture stays.
    if (done != 0)
        setPixmap(GUI::PixmapFromRgb32(m_Buffer.Data(), width, height));
}

// Resets the divider and not the pixmap: the picture remains visible, without a line, until the
// next Update sets a frame.
void CCompareLabel::Reset()
{
    m_pDivider->Reset();
}

void CCompareLabel::SetOrientation(CCompareDivider::EOrientation orientation)
{
    m_pDivider->SetOrientation(orientation);
}

bool CCompareLabel::IsCompareAvailable() const
{
    return m_pDivider->IsAvailable();
}

std::pair<Helper::SRangedPointRel, Helper::SRangedPointRel> CCompareLabel::GetDividerPointsRel() const
{
    return m_pDivider->GetDividerPointsRel();
}

void CCompareLabel::mousePressEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        m_pDivider->OnMousePressEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mousePressEvent(event);
}

void CCompareLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (HasPicture()) {
        m_pDivider->OnMouseReleaseEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

void CCompareLabel::mouseMoveEvent(QMouseEvent *event)
{
    // SigUpdate goes out on every move, not just while dragging, because the composed picture and
    // the hover colour of the line both follow from it.
    if (HasPicture()) {
        m_pDivider->OnMouseMoveEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CCompareLabel::leaveEvent(QEvent *event)
{
    if (HasPicture()) {
        m_pDivider->OnLeaveEvent(event);
        emit SigUpdate();
    }
    GUI::CBaseLabel::leaveEvent(event);
}

void CCompareLabel::paintEvent(QPaintEvent *)
{
    if (!HasPicture())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QPixmap picture = pixmap();
    // Drawn without scaling, since Update rendered it at the size of the label; the divider goes
    // on top.
    painter.drawPixmap(0, 0, picture);
    m_pDivider->OnPaint(painter);
}

// ===========================================================================
// CCompareDockWidget

namespace {

// toolTip is a key marked with QT_TRANSLATE_NOOP at the call and looked up here at run time, so it
// has to be marked for the context CCompareDockWidget.
QPushButton *MakeButton(QWidget *parent, bool checkable, const char *toolTip)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(30, 30);
    button->setCheckable(checkable);
    button->setChecked(false);
    button->setToolTip(GUI::RichToolTip(CCompareDockWidget::tr(toolTip)));
    return button;
}

QSpacerItem *ExpandingSpacer()
{
    return new QSpacerItem(GUI::AdjustWidth(0), 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

} // namespace

CCompareDockWidget::CCompareDockWidget(QWidget *parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    m_strTitle = tr("Compare Window");
    setWindowTitle(m_strTitle);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setContentsMargins(0, 0, 0, 0);
    setFixedSize(kDefaultSize, kDefaultSize);

    auto *inner = new QWidget(this);
    auto *layout = new QVBoxLayout(inner);
    GUI::AdjustLayout(layout);
    setWidget(inner);

    // Upper row: the four orientations and the flip of the sides.
    auto *upper = new QHBoxLayout;
    GUI::AdjustLayout(upper);
    layout->addLayout(upper);
    layout->addSpacing(3);
    upper->addItem(ExpandingSpacer());
    static const char *const orientationTips[4] = {
        QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Vertikal"),
        QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Horizontal"),
        QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Diagonal1"),
        QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Diagonal2"),
    };
    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        m_pOrientationButtons[i] = MakeButton(inner, true, orientationTips[i]);
        // The id equals the index in the array; OnOrientationChanged turns it into the orientation
        // by adding 1.
        m_pButtonGroup->addButton(m_pOrientationButtons[i], i);
        upper->addWidget(m_pOrientationButtons[i], 0, Qt::AlignHCenter);
    }
    upper->addSpacing(GUI::AdjustWidth(10));
    m_pFlipButton =
        MakeButton(inner, true, QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Buffer Flip"));
    m_pFlipButton->setIcon(GUI::ThemeIcon(QStringLiteral("CompareBufferFlip")));
    upper->addWidget(m_pFlipButton);
    upper->addItem(ExpandingSpacer());
    // Reacts to the press itself, so pressing the orientation that is already chosen runs the slot
    // as well and brings the line back to the middle.
    connect(m_pButtonGroup, &QButtonGroup::idPressed, this, &CCompareDockWidget::OnOrientationChanged);
    connect(m_pFlipButton, &QPushButton::toggled, this, &CCompareDockWidget::OnFlipSide);

    // The picture.
    m_pCompareLabel = new CCompareLabel(inner);
    layout->addWidget(m_pCompareLabel, 0);
    connect(m_pCompareLabel, &CCompareLabel::SigUpdate, this, &CCompareDockWidget::OnUpdate);

    // Lower row: the luminance marking and its bar.
    auto *lower = new QHBoxLayout;
    GUI::AdjustLayout(lower);
    layout->addLayout(lower);
    lower->addItem(ExpandingSpacer());
    m_pLuminanceButton =
        MakeButton(inner, true, QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Luminance Toggle"));
    m_pLuminanceButton->setIcon(GUI::ThemeIcon(QStringLiteral("CompareLuminanceSelectOnOff")));
    lower->addWidget(m_pLuminanceButton, 0, Qt::AlignRight);
    connect(m_pLuminanceButton, &QPushButton::toggled, this, &CCompareDockWidget::OnLuminanceEnable);
    m_pLuminanceModeButton =
        MakeButton(inner, false, QT_TRANSLATE_NOOP("CCompareDockWidget", "tooltip Compare Window Luminance Mode"));
    lower->addWidget(m_pLuminanceModeButton, 0, Qt::AlignRight);
    connect(m_pLuminanceModeButton, &QPushButton::pressed, this, &CCompareDockWidget::OnLuminanceMode);
    m_pLuminanceLabel = new CLuminanceLabel(inner);
    m_pLuminanceLabel->setFixedHeight(29);
    m_pLuminanceLabel->setMinimumWidth(30);
    m_pLuminanceLabel->setMaximumWidth(600);
    m_pLuminanceLabel->setToolTip(
        GUI::RichToolTip(tr("tooltip Compare Window Luminance Thresholds")));
    lower->addWidget(m_pLuminanceLabel, 1, Qt::AlignBottom);
    connect(m_pLuminanceLabel, &CLuminanceLabel::SigUpdate, this, &CCompareDockWidget::OnUpdate);
    lower->addItem(ExpandingSpacer());

    // Comes last because it works on the labels and buttons made above.
    Reset();
}

CCompareDockWidget::~CCompareDockWidget() = default;

void CCompareDockWidget::Reset()
{
    m_pCompareLabel->Reset();
    m_pLuminanceLabel->Reset();
    m_pOrientationButtons[0]->setChecked(true);
    // Checking a button from code does not send idPressed, so the orientation has to be set here
    // as well. It must follow the label's Reset, which clears it.
    m_pCompareLabel->SetOrientation(CCompareDivider::eVERTICAL);
    // With their signals: a checked flip button or luminance toggle runs its
    // slot once more.
    m_pFlipButton->setChecked(false);
    m_pLuminanceButton->setChecked(false);
    m_bFlip = false;
    m_bLuminance = false;
    m_bGrey = false;
    m_iLuminanceMode = 0;
    // Both icons depend on m_bFlip and m_iLuminanceMode and are set once these have their final
    // values.
    SetOrientationModeIcon();
    SetLuminanceModeIcon();
}

// Spares a hidden dock the rendering; showEvent catches up when it appears. The result tells
// whether anything was rendered.
bool CCompareDockWidget::Refresh()
{
    if (!isVisible())
        return false;
    Update();
    return true;
}

void CCompareDockWidget::SetFixedSize()
{
    setFixedSize(kDefaultSize, kDefaultSize);
}

void CCompareDockWidget::SetDynamicSize()
{
    setMinimumSize(kDefaultSize, kDefaultSize);
    // setFixedSize set the maximum as well, so raising it again is what makes the dock resizable.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// A docked window has the fixed default size; a floating one may be resized from that size
// upwards, and adjust decides whether it also takes its size hint now.
void CCompareDockWidget::SetDefaultSizing(bool adjust)
{
    if (!isFloating()) {
        SetFixedSize();
        return;
    }
    SetDynamicSize();
    if (adjust)
        adjustSize();
}

// 0 stands for no marking, 1 to 3 for the three modes, so mode 0 with the marking on gives 1.
unsigned int CCompareDockWidget::GetLuminanceModeValue() const
{
    return m_bLuminance ? static_cast<unsigned int>(m_iLuminanceMode + 1) : 0u;
}

// The single path for rendering. EnableControls has to follow the label's Update, which decides
// whether a divider is available; repaint draws at once instead of waiting for the event loop, so
// the line keeps up with the pointer.
void CCompareDockWidget::Update()
{
    const unsigned int modeValue = GetLuminanceModeValue();
    UpdateTitle();
    m_pLuminanceLabel->Update(modeValue);
    m_pCompareLabel->Update(modeValue, m_bFlip, m_bGrey, m_pLuminanceLabel);
    EnableControls();
    repaint();
}

void CCompareDockWidget::UpdateTitle()
{
    setWindowTitle(m_strTitle);
}

// The orientation and flip buttons need a picture to act on. The mode button and the bar follow
// the luminance toggle, which itself stays enabled so that it can be switched on again.
void CCompareDockWidget::EnableControls()
{
    const bool available = m_pCompareLabel->IsCompareAvailable();
    for (QPushButton *button : m_pOrientationButtons)
        button->setEnabled(available);
    m_pFlipButton->setEnabled(available);
    m_pLuminanceModeButton->setEnabled(m_bLuminance);
    m_pLuminanceLabel->setEnabled(m_bLuminance);
}

void CCompareDockWidget::SetOrientationModeIcon()
{
    static const char *const names[4] = {"CompareVertikal", "CompareHorizontal", "CompareDiagonal1",
                                         "CompareDiagonal2"};
    static const char *const flippedNames[4] = {"CompareVertikalFlipped", "CompareHorizontalFlipped",
                                                "CompareDiagonal1Flipped", "CompareDiagonal2Flipped"};
    for (int i = 0; i < 4; ++i)
        m_pOrientationButtons[i]->setIcon(GUI::ThemeIcon(QLatin1String(m_bFlip ? flippedNames[i] : names[i])));
}

void CCompareDockWidget::SetLuminanceModeIcon()
{
    static const char *const names[3] = {"CompareLuminanceSelect1", "CompareLuminanceSelect2",
                                         "CompareLuminanceSelect3"};
    // The table has three names, and the mode stays within 0 to 2 through the modulo in
    // OnLuminanceMode and the reset to 0.
    m_pLuminanceModeButton->setIcon(GUI::ThemeIcon(QLatin1String(names[m_iLuminanceMode])));
}

void CCompareDockWidget::OnUpdate()
{
    Update();
}

void CCompareDockWidget::OnOrientationChanged(int iOrientationId)
{
    // Ids outside 0 to 3 leave the orientation alone; the picture is rendered again all the same.
    if (iOrientationId >= 0 && iOrientationId <= 3)
        m_pCompareLabel->SetOrientation(static_cast<CCompareDivider::EOrientation>(iOrientationId + 1));
    Update();
}

void CCompareDockWidget::OnFlipSide(bool bChecked)
{
    m_bFlip = bChecked;
    SetOrientationModeIcon();
    Update();
}

void CCompareDockWidget::OnGreyEnable(bool bChecked)
{
    m_bGrey = bChecked;
    Update();
}

void CCompareDockWidget::OnLuminanceEnable(bool bChecked)
{
    m_bLuminance = bChecked;
    Update();
}

void CCompareDockWidget::OnLuminanceMode()
{
    // Steps through 0, 1, 2 and back to 0.
    m_iLuminanceMode = (m_iLuminanceMode + 1) % 3;
    SetLuminanceModeIcon();
    Update();
}

void CCompareDockWidget::resizeEvent(QResizeEvent *event)
{
    // Bar and picture are rendered for the size of their labels, so a new size needs a new
    // rendering.
    Update();
    QDockWidget::resizeEvent(event);
}

void CCompareDockWidget::closeEvent(QCloseEvent *event)
{
    emit SigClosed();
    QDockWidget::closeEvent(event);
}

void CCompareDockWidget::showEvent(QShowEvent *event)
{
    // Called with false so that a floating dock keeps the size the user gave it. Update follows
    // because Refresh does nothing while the dock is hidden, and the picture may be out of date.
    SetDefaultSizing(false);
    Update();
    QDockWidget::showEvent(event);
}
