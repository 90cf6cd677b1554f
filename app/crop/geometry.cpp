/*
 * Keeps a region shape as fractions of the picture and lets the pointer move and resize it. Press,
 * move and release events drive one state from idle through hovered and selected to dragging or
 * resizing. The pixel methods convert between the fractions and the view's current image frame, so
 * a shape follows the picture when the frame changes. For the picker and the engine the values are
 * packed into eight floats, whose order writer and reader share.
 */
#include "app/crop/geometry.h"

#include "app/crop/geometrylabel.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"
#include "app/postprocessing/orvpositionpicker.h"

#include <QtGui/QMouseEvent>

#include <cmath>

// ---------------------------------------------------------------------------
// Values and the stored record

void SGeometryData::Reset()
{
    m_uiType = eFREE;
    m_fRadiusX = 0.0f;
    m_fRadiusY = 0.0f;
    m_fSharpness = 0.0f;
    m_fExponent = 0.0f;
    m_fIntensity = 0.0f;
    m_fCenterX = 0.0f;
    m_fCenterY = 0.0f;
}

SGeometryData::Record SGeometryData::ToRecord() const
{
    float type = 0.0f;
    if (m_uiType == ePOSITIVE)
        type = 1.0f;
    else if (m_uiType == eNEGATIVE)
        type = 2.0f;
    return {type, m_fRadiusX, m_fRadiusY, m_fSharpness, m_fExponent, m_fIntensity, m_fCenterX, m_fCenterY};
}

unsigned int SGeometryData::TypeFromRecord(float type)
{
    // Tested before rounding, because a NaN has no integer value. 1.4 reads as positive, 2.6 as
    // free.
    if (!std::isfinite(type))
        return eFREE;
    const int rounded = Helper::MathRound(type);
    if (rounded == 1)
        return ePOSITIVE;
    if (rounded == 2)
        return eNEGATIVE;
    return eFREE;
}

void SGeometryData::FromRecord(const Record &record)
{
    // A value skipped below keeps the 0 set here: a record starting 1, NaN, 1.7 gives a positive
    // shape with radius X 0 and radius Y 1.
    Reset();
    m_uiType = TypeFromRecord(record[0]);
    Helper::SRangedValueRel *values[7] = {&m_fRadiusX,   &m_fRadiusY, &m_fSharpness, &m_fExponent,
                                          &m_fIntensity, &m_fCenterX, &m_fCenterY};
    // Clamping holds infinities to the ends of the range; a damaged record
    // must not move a shape to an edge, so anything not finite stays reset.
    for (unsigned int i = 0; i < 7; ++i)
        if (std::isfinite(record[i + 1]))
            *values[i] = record[i + 1];
}

int GeometryPointDistance(const QPoint &a, const QPoint &b)
{
    const long long dx = static_cast<long long>(a.x()) - b.x();
    const long long dy = static_cast<long long>(a.y()) - b.y();
    const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // Truncates, so (0, 0) to (30, 7) is 30, not 30.8. Converting a double beyond the int range
    // would be undefined, hence the cap.
    return d >= 2147483647.0 ? INT_MAX : static_cast<int>(d);
}

// ---------------------------------------------------------------------------
// The shape

CGeometry::CGeometry(CGeometryLabel *pView, unsigned int uiIndex)
    : QObject(nullptr), m_uiIndex(uiIndex), m_pView(pView), m_pSizeControl(new CSizeControl(this))
{
    // The size control was handed this object before m_Data existed, so its constructor may keep
    // the pointer but not read the values. Reset needs both and runs once they are built.
    Reset();
}

CGeometry::~CGeometry()
{
    delete m_pSizeControl;
}

void CGeometry::Reset()
{
    m_uiState = eIDLE;
    m_DragOffset = QPoint(0, 0);
    m_Data.Reset();
    m_pSizeControl->Reset();
}

// In a frame of 800 x 600 the new shape has radii of 200 and 150 pixels around the middle. It
// starts idle, not selected.
void CGeometry::SetDefaults(bool bPositive)
{
    Reset();
    m_Data.m_uiType = bPositive ? SGeometryData::ePOSITIVE : SGeometryData::eNEGATIVE;
    m_Data.m_fRadiusX = kDefaultRadius;
    m_Data.m_fRadiusY = kDefaultRadius;
    m_Data.m_fSharpness = kDefaultSharpness;
    m_Data.m_fExponent = kDefaultExponent;
    m_Data.m_fIntensity = kDefaultIntensity;
    SetDefaultPosition();
}

void CGeometry::SetDefaultPosition()
{
    m_Data.m_fCenterX = kDefaultCenter;
    m_Data.m_fCenterY = kDefaultCenter;
}

void CGeometry::SetData(const SGeometryData &data)
{
    m_Data = data;
}

void CGeometry::CopyData(const CGeometry &other)
{
    // Copied before Reset, which would wipe the values if other is this shape.
    const SGeometryData data = other.m_Data;
    Reset();
    m_Data = data;
}

void CGeometry::GetData(OrvPositionPicker *pPicker) const
{
    if (!pPicker)
        return;
    const SGeometryData::Record r = m_Data.ToRecord();
    pPicker->SetGeometry(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], m_uiIndex);
}

void CGeometry::SetData(const OrvPositionPicker *pPicker)
{
    Reset();
    if (!pPicker)
        return;
    SGeometryData::Record r{};
    pPicker->GetGeometry(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], m_uiIndex);
    m_Data.FromRecord(r);
}

// Shape 3 fills floats 24..31. On an early return the caller's floats stay as they were, so the
// array has to be prepared beforehand.
void CGeometry::GetData(float *pValues) const
{
    if (!pValues || m_uiIndex >= CGeometryLabel::kGeometries)
        return;
    if (m_pView->DisplayGeometriesMode() != CGeometryLabel::eDISPLAY_ALL && m_uiState == eIDLE)
        return;
    const SGeometryData::Record r = m_Data.ToRecord();
    std::copy(r.begin(), r.end(), pValues + SGeometryData::kRecordSize * m_uiIndex);
}

void CGeometry::Select(bool bSelect)
{
    if (bSelect) {
        // Set before the signal, so that receivers already find the shape selected. Deselecting
        // sends no signal.
        m_uiState = eSELECTED;
        emit SigSelectionChanged();
    } else {
        m_uiState = eIDLE;
    }
}

void CGeometry::Select()
{
    if (m_uiState == eIDLE)
        Select(true);
}

void CGeometry::Deselect()
{
    if (m_uiState != eIDLE)
        Select(false);
}

void CGeometry::Drag(bool bDrag, const QPoint &p)
{
    if (bDrag) {
        m_uiState = eDRAGGING;
        // Keeps the grip: pressed at (110, 95) with the centre at (100, 100) the offset is (10,
        // -5), and a move to (130, 95) puts the centre at (120, 100).
        m_DragOffset = p - GetCenter();
    } else {
        m_uiState = eSELECTED;
        m_DragOffset = QPoint(0, 0);
    }
}

void CGeometry::Resizing(bool bResizing)
{
    m_uiState = bResizing ? eRESIZING : eSELECTED;
}

// ---------------------------------------------------------------------------
// Pixel geometry, relative to the view's image frame

QPoint CGeometry::GetCenter() const
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    const int w = f.Width();
    const int h = f.Height();
    if (w == 0 || h == 0)
        return QPoint(0, 0);
    // With a left edge of 50 and a width of 800 the fraction 0.25 gives 250. The sum is 64-bit so
    // that it cannot overflow before the clamp.
    const auto place = [](int base, float fraction, int size, const Helper::SRange<int> &range) {
        const long long v = static_cast<long long>(base) + Helper::MathRound(fraction * static_cast<float>(size));
        return static_cast<int>(Helper::MathClamp<long long>(v, range.Min(), range.Max()));
    };
    return QPoint(place(f.Left(), m_Data.m_fCenterX, w, f.GetXRange()),
                  place(f.Top(), m_Data.m_fCenterY, h, f.GetYRange()));
}

QPoint CGeometry::GetRadius() const
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    const int w = f.Width();
    const int h = f.Height();
    if (w == 0 || h == 0)
        return QPoint(0, 0);
    return QPoint(Helper::MathClamp(Helper::MathRound(m_Data.m_fRadiusX * static_cast<float>(w)), 0, w),
                  Helper::MathClamp(Helper::MathRound(m_Data.m_fRadiusY * static_cast<float>(h)), 0, h));
}

Helper::SRangedRect<int> CGeometry::GetDimension() const
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    Helper::SRangedRect<int> d;
    // Has to precede Set, which then clips the box at the picture.
    d.CopyRange(f);
    if (f.Width() == 0 || f.Height() == 0) {
        // Empty: right left of left, so no point lies inside.
        d.SetRange(Helper::SRange<int>(0, 1), Helper::SRange<int>(0, 1));
        d.Set(1, 1, 0, 0);
        return d;
    }
    const QPoint c = GetCenter();
    const QPoint r = GetRadius();
    d.Set(c.x() - r.x(), c.y() - r.y(), c.x() + r.x(), c.y() + r.y());
    return d;
}

void CGeometry::SetPos(const QPoint &p)
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    const int w = f.Width();
    const int h = f.Height();
    if (w == 0 || h == 0)
        return;
    // Inverse of GetCenter. The fractions are held in 0..1, so a drag beyond the picture stops the
    // centre at its edge.
    m_Data.m_fCenterX = static_cast<float>(p.x() - f.Left()) / static_cast<float>(w);
    m_Data.m_fCenterY = static_cast<float>(p.y() - f.Top()) / static_cast<float>(h);
}

void CGeometry::SetRadius(const QPoint &r)
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    const int w = f.Width();
    const int h = f.Height();
    if (w == 0 || h == 0)
        return;
    m_Data.m_fRadiusX = std::max(static_cast<float>(r.x()) / static_cast<float>(w), 0.0f);
    m_Data.m_fRadiusY = std::max(static_cast<float>(r.y()) / static_cast<float>(h), 0.0f);
}

// ---------------------------------------------------------------------------
// Hit tests

bool CGeometry::IsHittingCenter(const QPoint &p) const
{
    if (!m_pView->IsHittingFrame(p) || !IsCenterHitEnabled())
        return false;
    return GeometryPointDistance(p, GetCenter()) <= kCenterHitDistance;
}

bool CGeometry::IsHittingDimension(const QPoint &p) const
{
    const Helper::SRangedRect<int> d = GetDimension();
    if (d.Right() < d.Left() || d.Bottom() < d.Top())
        return false;
    // Tests the box with its edges, not the curve, so the corner beside an ellipse counts as well.
    return p.x() >= d.Left() && p.x() <= d.Right() && p.y() >= d.Top() && p.y() <= d.Bottom();
}

bool CGeometry::IsHitting(const QPoint &p) const
{
    // The point is not passed to the handles; they answer from their own mouse-over flags.
    return IsHittingDimension(p) || m_pSizeControl->IsMouseOver();
}

// ---------------------------------------------------------------------------
// Pointer

void CGeometry::OnMousePressEvent(const QMouseEvent *e, bool bForce)
{
    if (!IsInUse() || !e || !GUI::IsActionButton(e->button()))
        return;
    const QPoint p = e->position().toPoint();
    if (m_uiState == eHOVERED) {
        // Selected and dragged or resized in the same press.
        m_pView->DeselectGeometries();
        // Comes after DeselectGeometries, which could otherwise clear this shape too. The second
        // call finds eSELECTED and does not recurse again. It is forced, because a press up to 30
        // pixels from the centre can lie outside the box of a small shape.
        Select(true);
        OnMousePressEvent(e, true);
        return;
    }
    if (m_uiState != eSELECTED)
        return;
    if (IsHitting(p) || bForce) {
        // The handles are asked first; a press that none of them takes starts a drag.
        m_pSizeControl->OnMousePressEvent(e);
        if (m_pSizeControl->IsActive())
            Resizing(true);
        else
            Drag(true, p);
    } else {
        Select(false);
    }
}

void CGeometry::MoveHandling(const QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    switch (m_uiState) {
    case eIDLE:
    case eHOVERED:
        // With a button held the hover state is frozen, so dragging another shape across does not
        // light this one up.
        if (e->buttons() == Qt::NoButton)
            m_uiState = IsHittingCenter(p) ? eHOVERED : eIDLE;
        break;
    case eSELECTED:
    case eRESIZING:
        m_pSizeControl->OnMouseMoveEvent(e);
        break;
    case eDRAGGING:
        SetPos(p - m_DragOffset);
        break;
    default:
        break;
    }
}

void CGeometry::OnMouseMoveEvent(const QMouseEvent *e)
{
    if (!IsInUse() || !e)
        return;
    MoveHandling(e);
}

void CGeometry::OnMouseReleaseEvent(const QMouseEvent *e)
{
    if (!IsInUse() || !e)
        return;
    m_pSizeControl->OnMouseReleaseEvent(e);
    const bool action = GUI::IsActionButton(e->button());
    // Releasing another button in mid-drag falls through to the last branch, and the drag goes on.
    if (m_uiState == eDRAGGING && action) {
        Drag(false, QPoint());
        // The state is eSELECTED by now, so the event reaches the handles and does not move the
        // shape again. The signal follows once the state has settled.
        MoveHandling(e);
        emit SigUpdateGeometry();
    } else if (m_uiState == eRESIZING && action) {
        Resizing(false);
        MoveHandling(e);
        emit SigUpdateGeometry();
    } else {
        MoveHandling(e);
    }
}

void CGeometry::OnLeaveEvent(const QEvent *)
{
    if (!IsInUse())
        return;
    m_pSizeControl->OnLeaveEvent();
}

void CGeometry::Update()
{
    // The handles of a free slot stay as Reset left them.
    if (IsInUse())
        m_pSizeControl->Update();
}
