#pragma once
// The patch task of the non-local-means luminance operators (sharpening and
// denoising alike).
//
// Every pixel is compared, by the luminance patch around it, with the pixels
// of a diamond search window; their colours are averaged with weights that
// fall steeply with the patch difference, m being that average. The result is
// c + Push v (m - c), v the mix factor of the pixel's luminance: Push 1 moves
// the pixel onto the average (denoising), a negative Push pushes it away
// (sharpening). A task takes the columns first, first + stride, ... below end
// (word 0 low and high half, stride the part count) over the rows of word 1.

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

// Candidate sums of the non-local average, as differences to the pixel's own
// colour c, for one pixel (float) or eight (MP_v8f).
template <typename T>
struct MP_NlmLumSums
{
    T w{}, r{}, g{}, b{};
};

// What a candidate adds to the luminance tasks (full and reduced alike): one
// weight from the luminance patches, applied to all three channels.
template <float Push>
struct MP_NlmLumMeasure
{
    template <typename T>
    using Sums = MP_NlmLumSums<T>;

    // r = c + Push v (m - c) with m the non-local average of the window. The
    // average is accumulated as differences to c, so that a window of equal
    // colours gives m = c and r = c exactly. False when the window held no
    // weight.
    template <typename T>
    static bool finish(const Sums<T> &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
    {
        const float w = MP_Lane(sums.w, lane);
        if (!(w > 0.0f))
            return false;
        const float v = MP_NlmMixFactor(luminance);
        const float gain = (Push * v) / w;
        result = MP_RGBf{c.r + gain * MP_Lane(sums.r, lane), c.g + gain * MP_Lane(sums.g, lane),
                         c.b + gain * MP_Lane(sums.b, lane)};
        return true;
    }

    // Pixels with whole patches, one (float) or eight rows of a column at once
    // (MP_v8f): the normalised patch weights, the candidates in window order.
    template <typename Window, typename T>
    static void WholePatch(const Window &window, int x, int y, Sums<T> &sums)
    {
        const MP_NlmPlanes &planes = window.Planes();
        const size_t centre = planes.at(x, y);
        const float *lum = planes.y + centre;
        const T cr = MP_Lanes<T>(planes.r + centre);
        const T cg = MP_Lanes<T>(planes.g + centre);
        const T cb = MP_Lanes<T>(planes.b + centre);
        T patch[1][Window::kPatch];
        window.LoadPatch(lum, patch[0]);
        window.template ForEachWholeCandidate<T>(x, y, [&](ptrdiff_t o, int first, int last) {
            T d[1];
            window.PatchDistances({lum + o}, patch, d);
            const T weight = Window::KeepLanes(MP_NlmLookupWeight(d[0]), first, last);
            sums.w += weight;
            sums.r += weight * (MP_Lanes<T>(planes.r + centre + o) - cr);
            sums.g += weight * (MP_Lanes<T>(planes.g + centre + o) - cg);
            sums.b += weight * (MP_Lanes<T>(planes.b + centre + o) - cb);
        });
    }

    // Pixels near the edges: the patch clipped to the picture; the same
    // offsets serve every candidate.
    template <typename Window>
    static void Border(const Window &window, int x, int y, MP_RGBf c, Sums<float> &sums)
    {
        typename Window::SClippedPatch patch;
        window.ClipPatch(x, y, patch);
        const MP_NlmPlanes &planes = window.Planes();
        float p[1][Window::kPatch];
        Window::LoadClippedPatch(planes.y, planes.at(x, y), patch, p[0]);
        window.ForEachClippedCandidate(x, y, patch, [&](size_t at) {
            float d[1];
            Window::ClippedDistances({planes.y}, at, patch, p, d);
            const float weight = MP_NlmLookupWeight(d[0]);
            sums.w += weight;
            sums.r += weight * (planes.r[at] - c.r);
            sums.g += weight * (planes.g[at] - c.g);
            sums.b += weight * (planes.b[at] - c.b);
        });
    }
};

template <int K, float Push>
using CNlmLumPixel = MP_NlmPatchPixel<K, MP_NLM_MAX_SEARCH_RADIUS, MP_NlmLumMeasure<Push>>;

template <int K, bool Full, float Push>
void MP_RunNlmLumPatchTask(TaskFuncParams params)
{
    const int first = static_cast<int32_t>(static_cast<uint32_t>(params.extra));
    const int end = static_cast<int>(static_cast<uint32_t>(params.extra >> 32));
    MP_RunNlmPatchColumns<CNlmLumPixel<K, Push>, Full>(params, first, end, std::max(1, params.PartCount()));
}
