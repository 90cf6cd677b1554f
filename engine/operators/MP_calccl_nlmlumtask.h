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
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_nlmpatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

// Candidate sums of the non-local average, as differences to the pixel's own
// colour c, for one pixel (float) or eight (MP_v8f).
template <typename T>
struct MP_NlmLumSums
{
    T w{}, r{}, g{}, b{};
};

// Per-pixel work shared by the full and the reduced patch tasks.
template <int K, float Push>
class CNlmLumPixel : public MP_NlmPatchWindow<K, MP_NLM_MAX_SEARCH_RADIUS>
{
    using Base = MP_NlmPatchWindow<K, MP_NLM_MAX_SEARCH_RADIUS>;
    using Base::m_planes;
    using Base::m_L;
    using Base::m_offset;
    using Base::m_g;
    using Base::m_candidate;
    using Base::m_candidates;
    using Base::m_yLast;

public:
    using Base::kPatch;
    using Base::Base;
    using Base::WholePatch;
    using Base::WholePatchColumn;
    using Base::FirstWholePatchRow;
    using Base::WholePatchRowEnd;
    using LaneSums = MP_NlmLumSums<MP_v8f>;

    // The result of pixel (x, y): r = c + Push v (m - c) with m the non-local
    // average of its window. The average is accumulated as differences to c,
    // so that a window of equal colours gives m = c and r = c exactly.
    // Returns false when the window held no weight (the pixel stays as it
    // was).
    bool Filter(int x, int y, MP_RGBf c, MP_RGBf &result) const
    {
        MP_NlmLumSums<float> sums;
        if (WholePatch(x, y))
            wholePatch(x, y, sums);
        else
            border(x, y, c, sums);
        return finish(sums, 0, m_planes.y[m_planes.at(x, y)], c, result);
    }

    // Sums of the eight pixels (x, y) .. (x, y + 7), all with whole patches.
    void WholePatchLanes(int x, int y, LaneSums &sums) const { wholePatch(x, y, sums); }

    // Result of lane `lane` of the sums, as Filter.
    template <typename T>
    static bool finish(const MP_NlmLumSums<T> &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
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

private:
    // Pixels with whole patches, one (float) or eight rows of a column at once
    // (MP_v8f): the normalised patch weights, the candidates in window order,
    // top row first. A candidate whose patch leaves the picture adds nothing;
    // in lanes it is computed on the margin of the float copy and its weight
    // is set to 0 (adding 0 leaves a sum's bits as they are).
    template <typename T>
    void wholePatch(int x, int y, MP_NlmLumSums<T> &sums) const
    {
        constexpr int kLanes = MP_LaneCount<T>;
        const size_t centre = m_planes.at(x, y);
        const float *lum = m_planes.y + centre;
        const T cr = MP_Lanes<T>(m_planes.r + centre);
        const T cg = MP_Lanes<T>(m_planes.g + centre);
        const T cb = MP_Lanes<T>(m_planes.b + centre);
        T pv[kPatch];
        for (int i = 0; i < kPatch; ++i)
            pv[i] = MP_Lanes<T>(lum + m_offset[i]);
        const bool rowsInside = Base::WindowRowsInside(y, kLanes);
        for (int n = 0; n < m_candidates; ++n) {
            // Lanes first .. last of this candidate lie inside.
            int first = 0, last = kLanes - 1;
            if (!Base::CandidateLanes(x, y, n, kLanes, rowsInside, first, last))
                continue;
            const ptrdiff_t o = m_candidate[n];
            const float *cand = lum + o;
            T d{};
            for (int i = 0; i < kPatch; ++i) {
                const T diff = MP_Lanes<T>(cand + m_offset[i]) - pv[i];
                d += m_g[i] * (diff * diff);
            }
            T weight = MP_NlmLookupWeight(d);
            if constexpr (kLanes > 1) {
                if (first > 0 || last < kLanes - 1)
                    weight = MP_NlmKeepLanes(weight, first, last);
            }
            sums.w += weight;
            sums.r += weight * (MP_Lanes<T>(m_planes.r + centre + o) - cr);
            sums.g += weight * (MP_Lanes<T>(m_planes.g + centre + o) - cg);
            sums.b += weight * (MP_Lanes<T>(m_planes.b + centre + o) - cb);
        }
    }

    void border(int x, int y, MP_RGBf c, MP_NlmLumSums<float> &sums) const
    {
        // Patch clipped to the picture; the same offsets serve every candidate.
        typename Base::SClippedPatch patch;
        Base::ClipPatch(x, y, patch);
        const float *lum = m_planes.y;
        const size_t centre = m_planes.at(x, y);
        float pv[kPatch];
        for (int i = 0; i < patch.count; ++i)
            pv[i] = lum[centre + patch.offset[i]];
        Base::ForEachClippedCandidate(x, y, patch, [&](size_t at) {
            const float *cand = lum + at;
            float d = 0.0f;
            for (int i = 0; i < patch.count; ++i) {
                const float diff = cand[patch.offset[i]] - pv[i];
                d += patch.g[i] * (diff * diff);
            }
            const float weight = MP_NlmLookupWeight(d * patch.scale);
            sums.w += weight;
            sums.r += weight * (m_planes.r[at] - c.r);
            sums.g += weight * (m_planes.g[at] - c.g);
            sums.b += weight * (m_planes.b[at] - c.b);
        });
    }
};

template <int K, bool Full, float Push>
void MP_RunNlmLumPatchTask(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_NlmPatchWeights weights(block->patch_weight_width);
    const CNlmLumPixel<K, Push> pixel(block, weights);
    const int first = static_cast<int32_t>(static_cast<uint32_t>(params.extra));
    const int end = std::min(static_cast<int>(static_cast<uint32_t>(params.extra >> 32)), block->width);
    const int stride = std::max(1, params.PartCount());
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    const MP_NlmColumnWalk<CNlmLumPixel<K, Push>, Full> walk(block, p, pixel);
    for (int x = std::max(first, 0); x < end; x += stride)
        walk.Run(x, yBegin, yEnd);
}
