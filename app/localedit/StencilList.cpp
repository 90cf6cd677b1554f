/*
 * Relies on the valid stencils being packed from slot 0 and runs each addition or move through
 * search, collision check and, for an addition, ordering. UpdateStencilData ties these steps
 * together. The search hands the engine the flat record that GetStencilRawData rebuilds in one
 * shared buffer. Sorting and deleting change which stencil an index names, so an index held across
 * them can go stale.
 */
#include "app/localedit/StencilList.h"

#include "engine/core/MP_calc_stencil.h"

#include <utility>

CStencilList::CStencilList(IStencilListView *view)
    : m_pView(view)
{
    // Every slot gets its object here and sorting only swaps them, so the other methods
    // dereference slots without a null test. A free slot is an invalid stencil, not a null
    // pointer.
    for (std::unique_ptr<CStencil> &slot : m_pStencils)
        slot = std::make_unique<CStencil>(view);
}

unsigned CStencilList::GetNumStencils() const
{
    unsigned n = 0;
    for (const std::unique_ptr<CStencil> &slot : m_pStencils)
        n += slot->IsValid() ? 1 : 0;
    return n;
}

bool CStencilList::IsStencilValid(unsigned index) const
{
    return Valid(index);
}

const SStencilData &CStencilList::GetStencilData(unsigned index) const
{
    if (Valid(index))
        return m_pStencils[index]->GetData();
    m_DefaultData.Reset();
    return m_DefaultData;
}

void CStencilList::SetStencilData(unsigned index, const SStencilData &data)
{
    if (index < unsigned(kSlots))
        m_pStencils[index]->SetData(data);
}

const SStencilRawData &CStencilList::GetStencilRawData() const
{
    m_RawData.Reset();
    for (const std::unique_ptr<CStencil> &slot : m_pStencils) {
        if (!slot->IsValid())
            continue;
        const SStencilData &d = slot->GetData();
        // The old count is the entry's place, so gaps close up: with only slots 0 and 2 valid,
        // slot 2 lands in entry 1.
        const uint32_t i = m_RawData.uiCount++;
        m_RawData.afDstX[i] = float(d.dDstX);
        m_RawData.afDstY[i] = float(d.dDstY);
        m_RawData.afSrcX[i] = float(d.dSrcX);
        m_RawData.afSrcY[i] = float(d.dSrcY);
        m_RawData.afRadiusRel[i] = d.fRadiusRel;
    }
    return m_RawData;
}

void CStencilList::Clear()
{
    for (std::unique_ptr<CStencil> &slot : m_pStencils)
        slot->Reset();
}

void CStencilList::ClearRawData()
{
    m_RawData.Reset();
}

unsigned CStencilList::AddStencil(const QPointF &posRel, const SStencilData &templ)
{
    const unsigned n = GetNumStencils();
    if (n >= unsigned(kSlots))
        return n;
    SStencilData data = templ;
    data.dDstX = posRel.x();
    data.dDstY = posRel.y();
    // Sorting swaps the owning pointers, so the object's address finds the stencil again. With
    // radii 0.05 and 0.02 present, a new 0.03 starts in slot 2 and ends in slot 1, which is
    // returned.
    const CStencil *added = m_pStencils[n].get();
    m_pStencils[n]->SetData(data);
    UpdateStencilData(n, true);
    for (unsigned i = 0; i < unsigned(kSlots); ++i)
        if (m_pStencils[i].get() == added)
            return i;
    return n;
}

bool CStencilList::IsSelected() const
{
    return SelectedIdx() != kNone;
}

unsigned CStencilList::SelectedIdx() const
{
    return FirstSlot(&CStencil::IsSelected);
}

bool CStencilList::IsMouseOver() const
{
    return MouseOverIdx() != kNone;
}

unsigned CStencilList::MouseOverIdx() const
{
    return FirstSlot(&CStencil::IsMouseOver);
}

unsigned CStencilList::FirstSlot(bool (CStencil::*state)() const) const
{
    for (unsigned i = 0; i < unsigned(kSlots); ++i)
        if ((m_pStencils[i].get()->*state)())
            return i;
    return kNone;
}

void CStencilList::Deselect()
{
    for (std::unique_ptr<CStencil> &slot : m_pStencils)
        slot->Select(false);
}

bool CStencilList::Select(unsigned index)
{
    // Runs before the index is tested, so a failed call leaves nothing selected.
    Deselect();
    return index < unsigned(kSlots) && m_pStencils[index]->Select(true);
}

void CStencilList::SelectOther(unsigned index, bool forward)
{
    if (index == kNone) {
        if (forward) {
            Select(0);
        } else {
            const unsigned n = GetNumStencils();
            if (n > 0)
                Select(n - 1);
        }
        return;
    }
    int a = int(index);
    // Invalid slots are stepped over one by one. With three stencils, going back from slot 0 tries
    // 199, then 198, down to 2. The last of the 200 tries is the starting slot itself, so a lone
    // stencil is selected again and an empty list still ends the loop.
    for (int tries = 0; tries < kSlots; ++tries) {
        a += forward ? 1 : -1;
        if (a < 0 || a >= kSlots)
            a = forward ? 0 : kSlots - 1;
        if (Select(unsigned(a)))
            return;
    }
}

void CStencilList::DeleteSelected()
{
    const unsigned a = SelectedIdx();
    if (a == kNone)
        return;
    // Ascending order reads each slot before it is overwritten. The slot objects stay in place
    // here, unlike in SortStencils, and the last one has no successor to copy, so it is reset.
    for (unsigned i = a; i + 1 < unsigned(kSlots); ++i)
        m_pStencils[i]->CopyData(*m_pStencils[i + 1]);
    m_pStencils[kSlots - 1]->Reset();
    SelectOther(a, false);
    m_pView->StencilsChanged();
}

void CStencilList::MoveSelected(const QPoint &delta)
{
    const unsigned a = SelectedIdx();
    if (a == kNone)
        return;
    m_pStencils[a]->Move(delta);
    m_pStencils[a]->Update();
    UpdateStencilData(a, false);
}

bool CStencilList::UpdateStencilData(unsigned index, bool order)
{
    if (!Valid(index))
        return false;
    FindBestMatch(index);
    DetectCollisions(index);
    // Must come last: it can put another stencil into this slot, while both steps above address
    // the stencil by index.
    if (order)
        SortStencils();
    return true;
}

void CStencilList::FindBestMatch(unsigned index)
{
    const Helper::SImageMetric &image = m_pView->SearchPicture();
    if (!Valid(index) || !image.IsValid() || !m_pStencils[index]->GetData().bFindBestMatch)
        return;
    // The search reads the stencils' own bounds; hold the new one to them
    // first, as the view's update would.
    m_pStencils[index]->Update();
    const SStencilRawData &raw = GetStencilRawData();
    // The slot's place in the record: the valid slots before it.
    unsigned entry = 0;
    for (unsigned i = 0; i < index; ++i)
        entry += m_pStencils[i]->IsValid() ? 1 : 0;
    float x = -1.0f;
    float y = -1.0f;
    SStencilData data = m_pStencils[index]->GetData();
    const int result = MP_MT_StencilFindBestMatch(int(raw.uiCount), int(entry), raw.afDstX, raw.afDstY, raw.afRadiusRel,
                                                  image.m_Size.width, image.m_Size.height, image.m_pBuffer, &x, &y);
    if (result == 0) {
        data.dSrcX = x;
        data.dSrcY = y;
    } else {
        data.bFindBestMatch = false;
    }
    m_pStencils[index]->SetData(data);
    m_pView->StencilsChanged();
}

void CStencilList::DetectCollisions(unsigned index)
{
    if (!Valid(index))
        return;
    // A stencil whose best-match flag is off keeps its source even when it collides, because
    // FindBestMatch returns early for it.
    for (unsigned j = 0; j < unsigned(kSlots); ++j)
        if (j != index && m_pStencils[j]->DetectCollision(*m_pStencils[index]))
            FindBestMatch(j);
}

void CStencilList::SortStencils()
{
    // Exchange sort that leaves invalid slots where they are. Equal radii are not swapped with
    // each other, yet their order can change: 0.02 (first), 0.02 (second), 0.03 becomes 0.03,
    // second, first.
    for (int i = 0; i < kSlots - 1; ++i)
        for (int j = i + 1; j < kSlots; ++j)
            if (m_pStencils[i]->IsValid() && m_pStencils[j]->IsValid() &&
                m_pStencils[j]->GetData().fRadiusRel > m_pStencils[i]->GetData().fRadiusRel)
                std::swap(m_pStencils[i], m_pStencils[j]);
}

void CStencilList::UpdateSlots()
{
    for (std::unique_ptr<CStencil> &slot : m_pStencils)
        slot->Update();
}

void CStencilList::ClrMouseOver()
{
    for (std::unique_ptr<CStencil> &slot : m_pStencils)
        slot->ClrMouseOver();
}
