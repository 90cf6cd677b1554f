/*
 * Looks up a table by its settings, computes it on a miss and copies out the range asked for. One
 * mutex covers lookup, filling and copying, so a caller never sees a slot while it is being
 * replaced.
 */
#include "engine/core/MP_calc_tablememo.h"

#include "engine/core/MP_calc_tables.h"

#include <algorithm>
#include <cstring>
#include <new>

// At least one slot exists, so the index and the modulus in copy are valid.
CTableMemo::CTableMemo(int slots) : m_slots(static_cast<size_t>(std::max(slots, 1))) {}

// The caller must hold m_mutex. An empty slot's count of -1 never matches, as copy holds count to
// 0 or more.
CTableMemo::SSlot *CTableMemo::find(const float *key, int count)
{
    for (SSlot &slot : m_slots) {
        if (slot.count == count && std::memcmp(slot.key, key, static_cast<size_t>(count) * sizeof(float)) == 0)
            return &slot;
    }
    return nullptr;
}

void CTableMemo::copy(const float *key, int count, float *to, int first, int end, FillFunction function,
                      void *fill)
{
    first = std::max(first, 0);
    end = std::min(end, MP_TABLE_SIZE);
    if (end <= first)
        return;
    count = std::clamp(count, 0, kMaxKey);
    std::lock_guard<std::mutex> lock(m_mutex);
    SSlot *slot = find(key, count);
    if (!slot) {
        // Slots are replaced in turn, however recently they were used.
        slot = &m_slots[static_cast<size_t>(m_next)];
        m_next = (m_next + 1) % static_cast<int>(m_slots.size());
        // Marked empty until the fill is complete, so the old key cannot match new content.
        slot->count = -1;
        if (!slot->table)
            slot->table.reset(new (std::nothrow) float[MP_TABLE_SIZE]);
        if (!slot->table) {
            function(fill, to, first, end);
            return;
        }
        function(fill, slot->table.get(), 0, MP_TABLE_SIZE);
        std::memcpy(slot->key, key, static_cast<size_t>(count) * sizeof(float));
        slot->count = count;
    }
    std::memcpy(to + first, slot->table.get() + first, static_cast<size_t>(end - first) * sizeof(float));
}

void CTableMemo::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SSlot &slot : m_slots)
        slot.count = -1;
}
