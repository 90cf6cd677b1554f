#pragma once
// Meeting points of tasks that write the same map cells.

#include <atomic>
#include <cstdint>

// Raises the 16-bit map value at *value to at least v. Tasks of one stage
// that deposit into one shared map (dots, dabs) meet at the same pixels; the
// maximum of all deposits then does not depend on the order in which they
// arrive, so the map is the same for every thread count and timing.
inline void MP_AtomicMax16(uint16_t *value, uint16_t v)
{
    std::atomic_ref<uint16_t> cell(*value);
    uint16_t current = cell.load(std::memory_order_relaxed);
    while (current < v && !cell.compare_exchange_weak(current, v, std::memory_order_relaxed)) {
    }
}
