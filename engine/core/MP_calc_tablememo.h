#pragma once
// Tables of MP_TABLE_SIZE entries that a few settings decide (a tone curve's
// points, a strength), kept for the settings last asked for. Operators fill
// the same tables on every run while other sliders move, and on the small
// pictures of a preview tile the tables cost more than the picture; a kept
// table is copied instead, bit for bit what computing it again gives.
//
// Tasks of a table stage ask for their own ranges. The first to ask for
// settings not kept computes the whole table on its thread while the others
// wait, then every task copies its range; a table is computed completely or
// not at all, so a cancelled stage never leaves a partial one behind.

#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class CTableMemo
{
public:
    static constexpr int kMaxKey = 16; // settings per table

    explicit CTableMemo(int slots);

    // Copies entries [first, end) (held to 0..MP_TABLE_SIZE) of the table for
    // the key's `count` values (compared bit for bit, at most kMaxKey) to
    // `to`. fill(table, first, end) writes entries [first, end) of the table
    // for these settings; it runs over the whole table when the table is not
    // kept, and over the caller's range of `to` when no table can be kept
    // (no memory).
    template <typename Fill>
    void Copy(const float *key, int count, float *to, int first, int end, Fill &&fill)
    {
        copy(key, count, to, first, end,
             [](void *f, float *table, int a, int b) { (*static_cast<std::remove_reference_t<Fill> *>(f))(table, a, b); },
             &fill);
    }

    // Forgets every kept table (for tests that count computations).
    void Clear();

private:
    using FillFunction = void (*)(void *fill, float *table, int first, int end);
    void copy(const float *key, int count, float *to, int first, int end, FillFunction function, void *fill);

    struct SSlot
    {
        int count = -1; // -1: empty
        float key[kMaxKey] = {};
        std::unique_ptr<float[]> table;
    };

    SSlot *find(const float *key, int count);

    std::mutex m_mutex;
    std::vector<SSlot> m_slots;
    int m_next = 0; // the slot the next new table replaces
};
