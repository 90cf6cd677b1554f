/*
 * Decides at run time whether loops may use the eight-lane reciprocal, and compares it bit for bit
 * with real division on a given set of divisors. The permission flag steers only
 * MP_CanUseReciprocalLanes; the comparison asks the processor alone, so its answer stays the same
 * while the lanes are forbidden.
 */
#include "engine/core/MP_calc_reciprocal.h"
#include "engine/core/MP_calc_cpu.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> s_allowed{true};

bool processorHasLanes()
{
#if defined(MP_HAVE_RECIPROCAL_LANES)
    return MP_ProcessorHasAvx2Fma();
#else
    return false;
#endif
}

} // namespace

bool MP_CanUseReciprocalLanes() { return s_allowed.load(std::memory_order_relaxed) && processorHasLanes(); }

void MP_SetReciprocalLanes(bool allowed) { s_allowed.store(allowed); }

#if defined(MP_HAVE_RECIPROCAL_LANES)
namespace {

__attribute__((target("avx2,fma"))) void reciprocals(const float *x, float *out)
{
    _mm256_storeu_ps(out, MP_ReciprocalLanes(_mm256_loadu_ps(x)));
}

} // namespace
#endif

bool MP_ReciprocalLanesExact(const float *x, size_t n)
{
    if (!processorHasLanes())
        return false;
#if defined(MP_HAVE_RECIPROCAL_LANES)
    for (size_t i = 0; i < n; i += 8) {
        // Ones fill the unused lanes of a short last block, and only count results are compared: n
        // = 10 checks 8, then 2.
        float in[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        float out[8];
        const size_t count = n - i < 8 ? n - i : 8;
        std::memcpy(in, x + i, count * sizeof(float));
        reciprocals(in, out);
        for (size_t k = 0; k < count; ++k) {
            const float exact = 1.0f / in[k];
            if (std::memcmp(&exact, &out[k], sizeof(float)) != 0)
                return false;
        }
    }
    return true;
#else
    (void)x;
    (void)n;
    return false;
#endif
}
