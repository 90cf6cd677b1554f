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
#include "engine/core/MP_calccl_geometry.h"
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

template <int K, float Push>
class CNlmColourPixel : public MP_NlmPatchWindow<K, MP_NLM_COLOUR_MAX_SEARCH_RADIUS>
{
    using Base = MP_NlmPatchWindow<K, MP_NLM_COLOUR_MAX_SEARCH_RADIUS>;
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

    using LaneSums = MP_NlmColourSums<MP_v8f>;

    // The result of pixel (x, y) with value c; always true (a channel whose
    // window held no weight keeps its value).
    bool Filter(int x, int y, MP_RGBf c, MP_RGBf &result) const
    {
        MP_NlmColourSums<float> sums;
        if (WholePatch(x, y))
            wholePatch(x, y, sums);
        else
            border(x, y, c, sums);
        return finish(sums, 0, m_planes.y[m_planes.at(x, y)], c, result);
    }

    // Sums of the eight pixels (x, y) .. (x, y + 7), all with whole patches.
    void WholePatchLanes(int x, int y, LaneSums &sums) const { wholePatch(x, y, sums); }

    // E = c + Push v (m - c) per channel, with m = c + sum / w the non-local
    // average: a window of equal values gives c exactly. A channel whose
    // window held no weight keeps its value.
    template <typename T>
    static bool finish(const MP_NlmColourSums<T> &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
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

private:
    // One pixel (float) or eight rows of a column (MP_v8f) with whole
    // patches; candidates in window order, top row first. A lane whose
    // candidate patch leaves the picture reads the zeroed margins of the copy
    // and gets weight 0 (adding 0 leaves the sums as they are).
    template <typename T>
    void wholePatch(int x, int y, MP_NlmColourSums<T> &sums) const
    {
        constexpr int kLanes = MP_LaneCount<T>;
        const size_t centre = m_planes.at(x, y);
        const float *red = m_planes.r + centre;
        const float *green = m_planes.g + centre;
        const float *blue = m_planes.b + centre;
        T pr[kPatch], pg[kPatch], pb[kPatch];
        for (int i = 0; i < kPatch; ++i) {
            pr[i] = MP_Lanes<T>(red + m_offset[i]);
            pg[i] = MP_Lanes<T>(green + m_offset[i]);
            pb[i] = MP_Lanes<T>(blue + m_offset[i]);
        }
        const T cr = MP_Lanes<T>(red);
        const T cg = MP_Lanes<T>(green);
        const T cb = MP_Lanes<T>(blue);
        const bool rowsInside = Base::WindowRowsInside(y, kLanes);
        for (int n = 0; n < m_candidates; ++n) {
            int first = 0, last = kLanes - 1;
            if (!Base::CandidateLanes(x, y, n, kLanes, rowsInside, first, last))
                continue;
            const ptrdiff_t o = m_candidate[n];
            const float *cr0 = red + o;
            const float *cg0 = green + o;
            const float *cb0 = blue + o;
            T dr{}, dg{}, db{};
            for (int i = 0; i < kPatch; ++i) {
                const T er = MP_Lanes<T>(cr0 + m_offset[i]) - pr[i];
                const T eg = MP_Lanes<T>(cg0 + m_offset[i]) - pg[i];
                const T eb = MP_Lanes<T>(cb0 + m_offset[i]) - pb[i];
                dr += m_g[i] * (er * er);
                dg += m_g[i] * (eg * eg);
                db += m_g[i] * (eb * eb);
            }
            T wr = MP_NlmLookupWeight(dr);
            T wg = MP_NlmLookupWeight(dg);
            T wb = MP_NlmLookupWeight(db);
            if constexpr (kLanes > 1) {
                if (first > 0 || last < kLanes - 1) {
                    wr = MP_NlmKeepLanes(wr, first, last);
                    wg = MP_NlmKeepLanes(wg, first, last);
                    wb = MP_NlmKeepLanes(wb, first, last);
                }
            }
            sums.wr += wr;
            sums.wg += wg;
            sums.wb += wb;
            sums.r += wr * (MP_Lanes<T>(cr0) - cr);
            sums.g += wg * (MP_Lanes<T>(cg0) - cg);
            sums.b += wb * (MP_Lanes<T>(cb0) - cb);
        }
    }

    // Pixels near the edges: the patch clipped to the picture, the same
    // offsets for every candidate, the window limited so that each
    // candidate's patch lies inside, divided by the weights actually used.
    void border(int x, int y, MP_RGBf c, MP_NlmColourSums<float> &sums) const
    {
        typename Base::SClippedPatch patch;
        Base::ClipPatch(x, y, patch);
        const size_t centre = m_planes.at(x, y);
        float pr[kPatch], pg[kPatch], pb[kPatch];
        for (int i = 0; i < patch.count; ++i) {
            pr[i] = m_planes.r[centre + patch.offset[i]];
            pg[i] = m_planes.g[centre + patch.offset[i]];
            pb[i] = m_planes.b[centre + patch.offset[i]];
        }
        Base::ForEachClippedCandidate(x, y, patch, [&](size_t at) {
            float dr = 0.0f, dg = 0.0f, db = 0.0f;
            for (int i = 0; i < patch.count; ++i) {
                const float er = m_planes.r[at + patch.offset[i]] - pr[i];
                const float eg = m_planes.g[at + patch.offset[i]] - pg[i];
                const float eb = m_planes.b[at + patch.offset[i]] - pb[i];
                dr += patch.g[i] * (er * er);
                dg += patch.g[i] * (eg * eg);
                db += patch.g[i] * (eb * eb);
            }
            const float wr = MP_NlmLookupWeight(dr * patch.scale);
            const float wg = MP_NlmLookupWeight(dg * patch.scale);
            const float wb = MP_NlmLookupWeight(db * patch.scale);
            sums.wr += wr;
            sums.wg += wg;
            sums.wb += wb;
            sums.r += wr * (m_planes.r[at] - c.r);
            sums.g += wg * (m_planes.g[at] - c.g);
            sums.b += wb * (m_planes.b[at] - c.b);
        });
    }
};

template <int K, bool Full, float Push>
void MP_RunNlmColourTaskK(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_NlmPatchWeights weights(block->patch_weight_width);
    const CNlmColourPixel<K, Push> pixel(block, weights);
    const MP_NlmColumnWalk<CNlmColourPixel<K, Push>, Full> walk(block, static_cast<const MP_Params *>(params.aux),
                                                                pixel);
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    for (int x = 0; x < block->width; ++x)
        walk.Run(x, yBegin, yEnd);
}

template <bool Full, float Push>
void MP_RunNlmColourTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->patch_radius <= 1)
        MP_RunNlmColourTaskK<1, Full, Push>(params);
    else
        MP_RunNlmColourTaskK<2, Full, Push>(params);
}
