#pragma once
// The main task of the non-local-means colour operators (sharpening and
// denoising alike).
//
// Every channel is weighted by its own patch distance, so a candidate can
// count for red and not for blue; m is the per-channel non-local average of
// the diamond search window and the result c + Push v (m - c), v the mix
// factor of the pixel's luminance: Push 1 denoises, -1 sharpens. A task takes
// the rows of word 1, all columns, eight rows of a column at once.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_nlmpatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The colour tasks keep the search radius within 0..20 (the entries never
// give more than 10).
constexpr int MP_NLM_COLOUR_MAX_SEARCH_RADIUS = 20;

// Candidate sums of one pixel (float) or eight (MP_v8f): per channel the
// weight sum and the weighted differences to the pixel's own value.
template <typename T>
struct MP_NlmColourSums
{
    T wr{}, wg{}, wb{};
    T r{}, g{}, b{};
};

// What a candidate adds to the colour tasks: per channel a weight from that
// channel's patches.
template <float Push>
struct MP_NlmColourMeasure
{
    template <typename T>
    using Sums = MP_NlmColourSums<T>;

    // E = c + Push v (m - c) per channel, with m = c + sum / w the non-local
    // average: a window of equal values gives c exactly. A channel whose
    // window held no weight keeps its value; always true.
    template <typename T>
    static bool finish(const Sums<T> &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
    {
        const float v = MP_NlmMixFactor(luminance);
        const auto channel = [v](float value, float w, float sum) {
            return w > 0.0f ? value + ((Push * v) / w) * sum : value;
        };
        result = MP_RGBf{channel(c.r, MP_Lane(sums.wr, lane), MP_Lane(sums.r, lane)),
                         channel(c.g, MP_Lane(sums.wg, lane), MP_Lane(sums.g, lane)),
                         channel(c.b, MP_Lane(sums.wb, lane), MP_Lane(sums.b, lane))};
        return true;
    }

    // One pixel (float) or eight rows of a column (MP_v8f) with whole
    // patches; candidates in window order, top row first.
    template <typename Window, typename T>
    static void WholePatch(const Window &window, int x, int y, Sums<T> &sums)
    {
        const MP_NlmPlanes &planes = window.Planes();
        const size_t centre = planes.at(x, y);
        const float *red = planes.r + centre;
        const float *green = planes.g + centre;
        const float *blue = planes.b + centre;
        T patch[3][Window::kPatch];
        window.LoadPatch(red, patch[0]);
        window.LoadPatch(green, patch[1]);
        window.LoadPatch(blue, patch[2]);
        const T cr = MP_Lanes<T>(red);
        const T cg = MP_Lanes<T>(green);
        const T cb = MP_Lanes<T>(blue);
        window.template ForEachWholeCandidate<T>(x, y, [&](ptrdiff_t o, int first, int last) {
            T d[3];
            window.PatchDistances({red + o, green + o, blue + o}, patch, d);
            const T wr = Window::KeepLanes(MP_NlmLookupWeight(d[0]), first, last);
            const T wg = Window::KeepLanes(MP_NlmLookupWeight(d[1]), first, last);
            const T wb = Window::KeepLanes(MP_NlmLookupWeight(d[2]), first, last);
            sums.wr += wr;
            sums.wg += wg;
            sums.wb += wb;
            sums.r += wr * (MP_Lanes<T>(red + o) - cr);
            sums.g += wg * (MP_Lanes<T>(green + o) - cg);
            sums.b += wb * (MP_Lanes<T>(blue + o) - cb);
        });
    }

    // Pixels near the edges: the patch clipped to the picture, the same
    // offsets for every candidate, the window limited so that each
    // candidate's patch lies inside, divided by the weights actually used.
    template <typename Window>
    static void Border(const Window &window, int x, int y, MP_RGBf c, Sums<float> &sums)
    {
        typename Window::SClippedPatch patch;
        window.ClipPatch(x, y, patch);
        const MP_NlmPlanes &planes = window.Planes();
        const size_t centre = planes.at(x, y);
        float p[3][Window::kPatch];
        Window::LoadClippedPatch(planes.r, centre, patch, p[0]);
        Window::LoadClippedPatch(planes.g, centre, patch, p[1]);
        Window::LoadClippedPatch(planes.b, centre, patch, p[2]);
        window.ForEachClippedCandidate(x, y, patch, [&](size_t at) {
            float d[3];
            Window::ClippedDistances({planes.r, planes.g, planes.b}, at, patch, p, d);
            const float wr = MP_NlmLookupWeight(d[0]);
            const float wg = MP_NlmLookupWeight(d[1]);
            const float wb = MP_NlmLookupWeight(d[2]);
            sums.wr += wr;
            sums.wg += wg;
            sums.wb += wb;
            sums.r += wr * (planes.r[at] - c.r);
            sums.g += wg * (planes.g[at] - c.g);
            sums.b += wb * (planes.b[at] - c.b);
        });
    }
};

template <int K, float Push>
using CNlmColourPixel = MP_NlmPatchPixel<K, MP_NLM_COLOUR_MAX_SEARCH_RADIUS, MP_NlmColourMeasure<Push>>;

template <bool Full, float Push>
void MP_RunNlmColourTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->patch_radius <= 1)
        MP_RunNlmPatchColumns<CNlmColourPixel<1, Push>, Full>(params, 0, block->width, 1);
    else
        MP_RunNlmPatchColumns<CNlmColourPixel<2, Push>, Full>(params, 0, block->width, 1);
}
