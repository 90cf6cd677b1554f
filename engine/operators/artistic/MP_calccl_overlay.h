#pragma once
// The pixel walk of the texture overlays' main tasks. A member describes
// its pixel as a small class constructed once per task (what a task computes
// once), with Row(y) for what a row shares, Effect(x, y, s) for the full
// task's result and Reduced(x, y, s, d) for the reduced task's write.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_structure.h"

#include <algorithm>
#include <cmath>

namespace mp_overlay {

// The context every member's pixel reads.
struct SContext
{
    const STaskParamsV *block;
    const SStructureValues *v;
    const MP_Params *p;

    explicit SContext(const TaskFuncParams &params)
        : block(static_cast<const STaskParamsV *>(params.block)), v(block->structure),
          p(static_cast<const MP_Params *>(params.aux))
    {
    }
    // The source picture bilinearly at (x, y), clamped at its edges.
    MP_RGBf Source(float x, float y) const
    {
        return MP_tex2D16intBilinear(block->width, block->height, block->source, x, y);
    }
    // The same at a displaced point kept at or above 0, so that a sample
    // left of or above the picture reads its first column or row.
    MP_RGBf SourceAtLeastZero(float x, float y) const { return Source(std::max(0.0f, x), std::max(0.0f, y)); }
    float U(int x) const { return static_cast<float>(x) * v->su - v->u0; }
    float V(int y) const { return static_cast<float>(y) * v->sv - v->v0; }
    // The same brought into one tile of a repeated texture with a floor
    // instead of the wrapping sampler's fmod: a centred texture puts half
    // the picture left of its origin, and fmod would cost more than the
    // rest of the pixel.
    float WrappedU(int x) const { return IntoTile(U(x), v->texture_width); }
    float WrappedV(int y) const { return IntoTile(V(y), v->texture_height); }
    static float IntoTile(float t, int size)
    {
        const float s = static_cast<float>(size);
        if (t >= 0.0f && t < s)
            return t;
        const float r = t - s * std::floor(t * (1.0f / s));
        return r >= 0.0f && r < s ? r : 0.0f; // also for a coordinate that is not finite
    }
};

inline MP_RGBf Scale(MP_RGBf c, float f) { return MP_RGBf{c.r * f, c.g * f, c.b * f}; }

// Writes 65535 x value clamped to the range (the reduced tasks' rule for
// results that may leave 0..1).
inline void StoreScaled(uint16_t *d, MP_RGBf e)
{
    d[0] = MP_StoreLevel(65535.0f * e.r);
    d[1] = MP_StoreLevel(65535.0f * e.g);
    d[2] = MP_StoreLevel(65535.0f * e.b);
}

template <typename Member, bool Full>
inline void OverlayRows(TaskFuncParams params)
{
    const SContext context(params);
    Member member(context);
    const STaskParamsV *block = context.block;
    MP_Shapes::ForEachShapedPixel<Full>(
        params, [&](int y) { member.Row(y); },
        [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
            if constexpr (Full)
                MP_FinishPixel(s, member.Effect(x, y, s), block->layer_method, block->opacity, o, d);
            else
                member.Reduced(x, y, s, d);
        });
}

} // namespace mp_overlay

// The two named main tasks of a member.
#define MP_OVERLAY_TASKS(name, Member)                                                                           \
    MP_HOT_TASK void MP_Task_calcPixel##name##Reduced(TaskFuncParams params)                                   \
    {                                                                                                          \
        mp_overlay::OverlayRows<Member, false>(params);                                                        \
    }                                                                                                          \
    MP_HOT_TASK void MP_Task_calcPixel##name(TaskFuncParams params) { mp_overlay::OverlayRows<Member, true>(params); }
