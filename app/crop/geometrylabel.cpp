/*
 * Keeps a fixed set of shape objects, renders the picture with their mask through the engine and
 * passes paint and pointer events on to them. The objects live as long as the view; adding or
 * deleting a shape only changes which slots are in use, and the list commands deselect before they
 * select so that one shape at most ends up selected. Update() needs a working size that equals the
 * picture's size, computes the frames, lets the shapes follow them and then renders. Until a
 * render has succeeded there is no valid pixmap, and timer, painting and shape handling of pointer
 * events do nothing.
 */
#include "app/crop/geometrylabel.h"

#include "app/crop/orvgeometrypainter.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"
#include "app/postprocessing/orvpositionpicker.h"

#include "engine/core/MP_calc_previewviews.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <cmath>
#include <cstring>
#include <new>

CGeometryLabel::CGeometryLabel(CGeometryPainter *pParent) : GUI::CBaseLabel(pParent), m_pPainter(pParent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, Qt sends moves only while a button is held, and the shapes could not
    // notice hovering.
    setMouseTracking(true);
    for (unsigned int i = 0; i < kGeometries; ++i) {
        auto *shape = new CGeometry(this, i);
        m_Geometries[i] = shape;
        if (pParent) {
            connect(shape, &CGeometry::SigUpdateGeometry, pParent, &CGeometryPainter::OnUpdateGeometry);
            connect(shape, &CGeometry::SigSelectionChanged, pParent, &CGeometryPainter::OnSelectionChanged);
        }
    }
    // Reset() calls into every slot, so it has to come after the loop that fills them.
    Reset();
}

CGeometryLabel::~CGeometryLabel()
{
    for (CGeometry *&shape : m_Geometries) {
        delete shape;
        shape = nullptr;
    }
    m_PictureBuffer.Destroy();
}

void CGeometryLabel::Reset()
{
    m_fCycleTime = 0.0f;
    // An empty working size makes Update() return early until SetWorkingSize() has been called
    // again.
    m_WorkingSize = QSize(0, 0);
    m_rcFrame.Clr();
    m_rcImageFrame.Clr();
    for (CGeometry *shape : m_Geometries)
        shape->Reset();
    std::memset(m_fValues, 0, sizeof(m_fValues));
}

// ---------------------------------------------------------------------------
// Queries

unsigned int CGeometryLabel::GetNumGeometries() const
{
    unsigned int n = 0;
    for (const CGeometry *shape : m_Geometries)
        n += shape->IsInUse() ? 1u : 0u;
    return n;
}

bool CGeometryLabel::IsGeometryInUse() const
{
    return GetNumGeometries() > 0;
}

unsigned int CGeometryLabel::GetUnusedGeometry() const
{
    for (unsigned int i = 0; i < kGeometries; ++i)
        if (!m_Geometries[i]->IsInUse())
            return i;
    return kNone;
}

bool CGeometryLabel::IsGeometryUnused() const
{
    return GetUnusedGeometry() < kGeometries;
}

unsigned int CGeometryLabel::GetHighestUsedGeometry() const
{
    // The test comes before the decrement, so the unsigned index runs from 31 down to 0 and stops
    // without wrapping into the body.
    for (unsigned int i = kGeometries; i-- > 0;)
        if (m_Geometries[i]->IsInUse())
            return i;
    return kNone;
}

unsigned int CGeometryLabel::GetSelectedGeometry() const
{
    for (unsigned int i = 0; i < kGeometries; ++i)
        if (m_Geometries[i]->IsSelected())
            return i;
    return kNone;
}

bool CGeometryLabel::IsGeometrySelected() const
{
    return GetSelectedGeometry() < kGeometries;
}

// Both edges belong to the frame. A crossed frame is refused first and hits nothing.
bool CGeometryLabel::IsHittingFrame(const QPoint &p) const
{
    const Helper::SRangedRect<int> &f = m_rcFrame;
    if (f.Right() < f.Left() || f.Bottom() < f.Top())
        return false;
    return p.x() >= f.Left() && p.x() <= f.Right() && p.y() >= f.Top() && p.y() <= f.Bottom();
}

bool CGeometryLabel::ShowGeometries() const
{
    return m_pPainter && m_pPainter->ShowGeometries();
}

unsigned int CGeometryLabel::DisplayGeometriesMode() const
{
    return m_pPainter ? m_pPainter->DisplayGeometriesMode() : eDISPLAY_NONE;
}

float CGeometryLabel::DisplayGeometriesIntensity() const
{
    return m_pPainter ? m_pPainter->DisplayGeometriesIntensity() : 0.0f;
}

bool CGeometryLabel::HasPicture() const
{
    return GUI::IsPixmapValid(pixmap());
}

// ---------------------------------------------------------------------------
// The list of shapes

void CGeometryLabel::DeselectGeometries()
{
    for (CGeometry *shape : m_Geometries)
        shape->Deselect();
}

// An unused or out-of-range slot, kNone included, leaves the current selection as it is.
void CGeometryLabel::SelectGeometry(unsigned int slot)
{
    if (slot >= kGeometries || !m_Geometries[slot]->IsInUse())
        return;
    DeselectGeometries();
    m_Geometries[slot]->Select();
}

// Cycles from slot 0 to the highest used slot. With slot 4 as the highest, next from 4 goes to 0
// and previous from 0 goes to 4. Without a selection, next starts at 0 and previous at the
// highest.
void CGeometryLabel::SelectOther(bool bNext)
{
    const unsigned int highest = GetHighestUsedGeometry();
    if (highest >= kGeometries)
        return;
    const unsigned int selected = GetSelectedGeometry();
    unsigned int target;
    if (bNext) {
        target = selected < kGeometries ? selected + 1 : 0;
        if (target > highest)
            target = 0;
    } else {
        target = (selected >= kGeometries || selected == 0) ? highest : selected - 1;
    }
    SelectGeometry(target);
}

// Takes the lowest free slot; when all 32 are in use nothing happens and the selection stays.
void CGeometryLabel::AddGeometry(bool bPositive)
{
    const unsigned int slot = GetUnusedGeometry();
    if (slot >= kGeometries)
        return;
    DeselectGeometries();
    m_Geometries[slot]->SetDefaults(bPositive);
    m_Geometries[slot]->Select();
}

void CGeometryLabel::DuplicateSelectedGeometry()
{
    const unsigned int selected = GetSelectedGeometry();
    const unsigned int slot = GetUnusedGeometry();
    if (selected >= kGeometries || slot >= kGeometries)
        return;
    // Both slots were looked up before this call, because afterwards the source could no longer be
    // found through its selection.
    DeselectGeometries();
    m_Geometries[slot]->CopyData(*m_Geometries[selected]);
    // Set after the copy, so that the copied position does not replace it.
    m_Geometries[slot]->SetDefaultPosition();
    m_Geometries[slot]->Select();
}

void CGeometryLabel::DeleteSelectedGeometry()
{
    const unsigned int selected = GetSelectedGeometry();
    if (selected >= kGeometries)
        return;
    DeselectGeometries();
    // The shapes above move down by one, which closes the gap. With slots 0 to 4 in use, deleting
    // 2 moves 3 to 2 and 4 to 3, and the unused slot 5 is copied over 4. Slot 3 is then the
    // highest and gets selected.
    for (unsigned int k = selected + 1; k < kGeometries; ++k)
        m_Geometries[k - 1]->CopyData(*m_Geometries[k]);
    m_Geometries[kGeometries - 1]->Reset();
    const unsigned int highest = GetHighestUsedGeometry();
    if (highest < kGeometries)
        m_Geometries[highest]->Select();
}

void CGeometryLabel::InvertGeometry(unsigned int slot)
{
    if (slot >= kGeometries || !m_Geometries[slot]->IsInUse())
        return;
    SGeometryData data = m_Geometries[slot]->GetData();
    // Any type other than positive becomes positive.
    data.m_uiType = data.m_uiType == SGeometryData::ePOSITIVE ? SGeometryData::eNEGATIVE : SGeometryData::ePOSITIVE;
    m_Geometries[slot]->SetData(data);
}

void CGeometryLabel::InvertSelectedGeometry()
{
    InvertGeometry(GetSelectedGeometry());
}

void CGeometryLabel::InvertAll()
{
    for (unsigned int i = 0; i < kGeometries; ++i)
        InvertGeometry(i);
}

void CGeometryLabel::GetGeometries(OrvPositionPicker *pPicker) const
{
    if (!pPicker)
        return;
    // The defaults go in first, since the shapes then write their own values over them.
    pPicker->ResetToDefaultValues(true);
    for (const CGeometry *shape : m_Geometries)
        shape->GetData(pPicker);
}

void CGeometryLabel::SetGeometries(const OrvPositionPicker *pPicker)
{
    if (!pPicker)
        return;
    for (CGeometry *shape : m_Geometries)
        shape->SetData(pPicker);
}

// The reference points to one static record shared by every view. The next call overwrites it, so
// a caller that needs the values longer has to copy them.
const SGeometryData &CGeometryLabel::GetSelectedData() const
{
    static SGeometryData s_Selected;
    s_Selected.Reset();
    const unsigned int selected = GetSelectedGeometry();
    if (selected < kGeometries)
        s_Selected = m_Geometries[selected]->GetData();
    return s_Selected;
}

void CGeometryLabel::SetSelectedData(const SGeometryData &data)
{
    const unsigned int selected = GetSelectedGeometry();
    if (selected < kGeometries)
        m_Geometries[selected]->SetData(data);
}

// ---------------------------------------------------------------------------
// Rendering

void CGeometryLabel::Update()
{
    int w = 0, h = 0;
    const unsigned short *picture = m_pPainter ? m_pPainter->Picture(&w, &h) : nullptr;
    // A picture whose size differs from the working size is not rendered; the previous pixmap
    // stays in place.
    if (m_WorkingSize.width() <= 0 || m_WorkingSize.height() <= 0 || !picture || QSize(w, h) != m_WorkingSize)
        return;
    const QRect contents = contentsRect();
    const int cw = contents.width();
    const int ch = contents.height();
    // Nothing is rendered into a picture of no size.
    if (cw <= 2 * kBorder || ch <= 2 * kBorder)
        return;

    // These are the limits for the coordinates, the last pixel included: a width of 410 gives 0 to
    // 409. The picture itself gets 400 of them, from 5 to 404.
    m_rcFrame.SetRange(Helper::SRange<int>(0, cw - 1), Helper::SRange<int>(0, ch - 1));

    const int pw = cw - 2 * kBorder;
    const int ph = ch - 2 * kBorder;
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    MP_UI_previewGeometryViewCalcValues(pw, ph, w, h, &l, &t, &r, &b);
    Helper::SRangedRect<int> maximised;
    maximised.SetRange(Helper::SRange<int>(kBorder, pw + kBorder - 1), Helper::SRange<int>(kBorder, ph + kBorder - 1));
    maximised.Maximise();
    Helper::SRangedRectRel rel;
    rel.Set(l, t, r, b);
    // The engine's relative edges are applied to the largest area inside the border, which gives
    // the pixels that the picture really covers.
    m_rcImageFrame = Helper::CombineRects(maximised, rel);
    m_rcImageFrame.InheritRange();

    m_rcFrame.Set(m_rcImageFrame.Left() - kBorder, m_rcImageFrame.Top() - kBorder, m_rcImageFrame.Right() + kBorder,
                  m_rcImageFrame.Bottom() + kBorder);
    m_rcFrame.InheritRange();

    // The handles read GetImageFrame() to place themselves, so the shapes follow only after both
    // frames are set.
    for (CGeometry *shape : m_Geometries)
        shape->Update();

    // When shapes are not shown the engine gets a null pointer and a count of 0, and m_fValues
    // keeps what it held before.
    const float *values = nullptr;
    int count = 0;
    if (ShowGeometries() && DisplayGeometriesMode() != eDISPLAY_NONE) {
        std::memset(m_fValues, 0, sizeof(m_fValues));
        for (const CGeometry *shape : m_Geometries)
            shape->GetData(m_fValues);
        values = m_fValues;
        count = static_cast<int>(kValues);
    }

    const unsigned int n = static_cast<unsigned int>(pw) * static_cast<unsigned int>(ph);
    try {
        m_PictureBuffer.Create(n);
    } catch (const std::bad_alloc &) {
        return;
    }
    if (MP_UI_previewGeometryViewGeometries(pw, ph, m_PictureBuffer.Data(), w, h, picture,
                                            DisplayGeometriesIntensity(), values, count) != 1)
        return;
    // The image only wraps the buffer, with 4 bytes per pixel and no padding between rows. The
    // pixmap made from it holds its own pixels, so the buffer can be used again for the next
    // render.
    const QImage image(reinterpret_cast<const uchar *>(m_PictureBuffer.Data()), pw, ph, 4 * pw,
                       QImage::Format_ARGB32);
    setPixmap(QPixmap::fromImage(image));
}

void CGeometryLabel::OnTimer(float fMilliseconds)
{
    if (!HasPicture())
        return;
    float t = m_fCycleTime + fMilliseconds;
    // Wraps the time into one cycle and keeps the remainder: 1990 plus 30 gives 20. Because of
    // floor, a negative time also lands inside the cycle.
    t = t - std::floor(t / kCyclePeriod) * kCyclePeriod;
    if (!(t >= 0.0f)) // also a time that is not a number
        t = 0.0f;
    m_fCycleTime = t;
}

// ---------------------------------------------------------------------------
// Painting and pointer

void CGeometryLabel::paintEvent(QPaintEvent *)
{
    const QPixmap pm = pixmap();
    if (!GUI::IsPixmapValid(pm))
        return;
    QPainter painter(this);
    // Source mode replaces the pixels below, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(kBorder, kBorder, pm);
    for (const CGeometry *shape : m_Geometries)
        shape->OnPaint(painter);
}

void CGeometryLabel::mousePressEvent(QMouseEvent *e)
{
    // The shapes see the event only when a picture is present, but the base class gets it either
    // way. Each shape receives it and decides by its own state; the signal follows once they have
    // all reacted.
    if (HasPicture()) {
        for (CGeometry *shape : m_Geometries)
            shape->OnMousePressEvent(e, false);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mousePressEvent(e);
}

void CGeometryLabel::mouseMoveEvent(QMouseEvent *e)
{
    if (HasPicture()) {
        for (CGeometry *shape : m_Geometries)
            shape->OnMouseMoveEvent(e);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseMoveEvent(e);
}

void CGeometryLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (HasPicture()) {
        for (CGeometry *shape : m_Geometries)
            shape->OnMouseReleaseEvent(e);
        emit SigUpdate();
    }
    GUI::CBaseLabel::mouseReleaseEvent(e);
}

void CGeometryLabel::leaveEvent(QEvent *e)
{
    if (HasPicture()) {
        for (CGeometry *shape : m_Geometries)
            shape->OnLeaveEvent(e);
        emit SigUpdate();
    }
    GUI::CBaseLabel::leaveEvent(e);
}
