#pragma once
// The 200 stencil slots of a picture and every operation on them: add,
// select, move, delete, order by radius, collisions, the best-match search
// and the flat record for the engine. The slots measure themselves through
// the view that shows them (IStencilListView), so the list is kept and
// tested without any widget; the view adds the mouse and the painting.

#include "app/localedit/Stencil.h"
#include "app/localedit/StencilRawData.h"
#include "helper/helper_types.h"

#include <QtCore/QPoint>
#include <QtCore/QPointF>

#include <array>
#include <memory>

// What the list asks of the view that shows it, beyond what its stencils ask.
class IStencilListView : public IStencilView
{
public:
    // The picture the best-match search reads: the untouched one, without
    // any stencil applied. Invalid while there is none.
    virtual const Helper::SImageMetric &SearchPicture() const = 0;
    // A search wrote a stencil back or a stencil was deleted: the repaired
    // picture is out of date.
    virtual void StencilsChanged() = 0;
};

class CStencilList
{
public:
    static constexpr unsigned kNone = 0xFFFFFFFFu;
    static constexpr int kSlots = SStencilData::kMaxStencils;

    // The slots are created for view, which must outlive the list.
    explicit CStencilList(IStencilListView *view);
    CStencilList(const CStencilList &) = delete;
    CStencilList &operator=(const CStencilList &) = delete;

    // Indices outside 0..199 are ignored; the valid slots are 0..n-1.
    unsigned GetNumStencils() const;
    bool IsStencilValid(unsigned index) const;
    // The slot's record; for an invalid slot the defaults.
    const SStencilData &GetStencilData(unsigned index) const;
    // The caller keeps the valid slots packed from 0.
    void SetStencilData(unsigned index, const SStencilData &data);
    // Rebuilt at each call from the valid slots in index order; valid until
    // the next call.
    const SStencilRawData &GetStencilRawData() const;
    // Every slot invalid.
    void Clear();
    // Empties the flat record until the next GetStencilRawData.
    void ClearRawData();

    // The template's record with its destination at posRel, searched,
    // tested for collisions and ordered in; the slot that holds it after the
    // ordering, or 200 (and nothing changed) when the list is full.
    unsigned AddStencil(const QPointF &posRel, const SStencilData &templ);
    bool IsSelected() const;
    // The selected slot, or kNone.
    unsigned SelectedIdx() const;
    bool IsMouseOver() const;
    // The lowest slot under the mouse, or kNone.
    unsigned MouseOverIdx() const;
    void Deselect();
    // Deselects every slot, then selects the destination of index; false
    // for an invalid slot.
    bool Select(unsigned index);
    // The next valid slot after (forward) or before index, wrapping; from
    // kNone, slot 0 forward and the last valid slot backward.
    void SelectOther(unsigned index, bool forward);
    // The later stencils move down one slot; the one before is selected.
    void DeleteSelected();
    // Moves the selected destination by whole picture pixels, then searches
    // its source and its collisions again.
    void MoveSelected(const QPoint &delta);
    // Best match, collisions and, with order, the ordering for one slot;
    // false for an invalid slot.
    bool UpdateStencilData(unsigned index, bool order);
    // Searches the source of a valid slot whose best-match flag is set;
    // without a match the flag is cleared and the source stays.
    void FindBestMatch(unsigned index);
    // Searches again every other stencil whose source touches this one's
    // destination, once, without a cascade.
    void DetectCollisions(unsigned index);
    // The valid slots by radius, largest first; selection and hover travel
    // with the stencils.
    void SortStencils();
    // Holds every stencil to the view's picture (CStencil::Update).
    void UpdateSlots();
    void ClrMouseOver();

    // The slot's stencil object (nullptr outside 0..199). Ordering moves
    // the objects, so a pointer follows its stencil, not its slot.
    CStencil *Slot(unsigned index) { return index < unsigned(kSlots) ? m_pStencils[index].get() : nullptr; }
    const CStencil *Slot(unsigned index) const { return index < unsigned(kSlots) ? m_pStencils[index].get() : nullptr; }

private:
    bool Valid(unsigned index) const { return index < unsigned(kSlots) && m_pStencils[index]->IsValid(); }
    // The lowest slot in the state, or kNone.
    unsigned FirstSlot(bool (CStencil::*state)() const) const;

    IStencilListView *m_pView;
    std::array<std::unique_ptr<CStencil>, kSlots> m_pStencils;
    mutable SStencilData m_DefaultData;
    mutable SStencilRawData m_RawData;
};
