// Veiling glare, local contour and colour contrast, on the bilateral window
// of MP_calccl_edgeframe.h (registered with the edge enhancers,
// MP_RegisterEdgeOperators).
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "engine/operators/sharpen/MP_calccl_edgeframe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace MP_EdgeFrame;

namespace {

// Veiling glare.
class CVeilingGlare : public CMainTask, public CBilateralSinglePass<CVeilingGlare, SChannelSums>
{
public:
    CVeilingGlare(TaskFuncParams params, bool full) : CMainTask(params, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        // The means are in 16-bit units: the split branch compares them directly with the samples,
        // the full branch first scales them by kC to match its 0..1 colours.
        const float means[3] = {MP_Lane(s.red, lane) / w, MP_Lane(s.green, lane) / w, MP_Lane(s.blue, lane) / w};
        const float strength = m_block.bilateral_strength;
        const float v = MP_temp2_table[Centre(x, y)];
        const float *P = MP_temp_table;
        const uint16_t *src = source(x, y);
        if (m_full) {
            const MP_RGBf c0 = MP_LoadPixel(src);
            const float c[3] = {c0.r, c0.g, c0.b};
            float ce[3];
            for (int k = 0; k < 3; ++k) {
                const float mu = means[k] * kC;
                // The table takes the size of the deviation, so the branch supplies the sign.
                // Strength acts twice, in the table's exponent and in the mix below: with strength
                // 0.5, c = 0.5 and mu = 0.4 the table gives 0.1^0.75, about 0.178, so e is 0.678
                // and m 0.589.
                const float e = mu > c[k] ? c[k] - P[tableIndex((mu - c[k]) * 65535.0f)]
                                          : c[k] + P[tableIndex((c[k] - mu) * 65535.0f)];
                const float m = MP_clamp(strength * e + (1.0f - strength) * c[k], 0.0f, 1.0f);
                ce[k] = c[k] * (1.0f - v) + m * v;
            }
            store(x, y, {ce[0], ce[1], ce[2]});
            return;
        }
        uint16_t *dst = destination(x, y);
        float out[3];
        for (int k = 0; k < 3; ++k) {
            const float c = static_cast<float>(src[k]);
            const float mu = means[k];
            // The same step in 16-bit units: the deviation already is the table index, and the
            // table's 0..1 result has to be scaled up by 65535.
            const float e = mu > c ? c - 65535.0f * P[tableIndex(mu - c)] : c + 65535.0f * P[tableIndex(c - mu)];
            const float m = MP_clamp(strength * e + (1.0f - strength) * c, 0.0f, 65535.0f);
            out[k] = c * (1.0f - v) + m * v;
        }
        // Written only after all three channels are computed, so no sample is overwritten before
        // it is read, even where source and destination overlap.
        for (int k = 0; k < 3; ++k)
            dst[k] = store16(out[k]);
    }
};

// Local contour.
class CLocalContour : public CMainTask, public CBilateralSinglePass<CLocalContour, SLevelSums>
{
public:
    CLocalContour(TaskFuncParams params, bool full) : CMainTask(params, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        const int L0 = Centre(x, y);
        const float mean = (MP_Lane(s.levels, lane) / w) * kC;
        // Algebraically a = 20 * strength * |L0 - mean|; the two subtractions cancel but round, so
        // simplifying them could change last bits. The absolute value makes both sides of an edge
        // move the same way, and the sign of the strength alone decides between brighter and
        // darker.
        const float a = 1.0f - (1.0f - std::fabs(static_cast<float>(L0) * kC - mean) * 20.0f * m_block.bilateral_strength);
        const float v = MP_temp2_table[L0];
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        // The push grows with the square of the channel, so dark channels move little. At slider
        // 0.7 the strength is 0.6; a luminance difference of 0.05 gives a = 0.6 and turns a
        // channel of 0.5 into 0.65 where v is 1.
        auto channel = [&](float ck) { return ck * (1.0f - v) + MP_clamp(ck + a * (ck * ck), 0.0f, 1.0f) * v; };
        store(x, y, {channel(c.r), channel(c.g), channel(c.b)});
    }
};

// Colour contrast. The full task measures the pixel's luminance from its own
// colour (in float), the split task reads it from the luminance picture.
class CColorContrast : public CMainTask, public CBilateralSinglePass<CColorContrast, SChannelSums>
{
public:
    CColorContrast(TaskFuncParams params, bool full) : CMainTask(params, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    // Hides the base class's Centre so that the full task takes its level from the pixel's own
    // colour. Finish uses it for the curve lookup as well, so any change here moves both.
    int Centre(int x, int y) const
    {
        return m_full ? tableIndex(65535.0f * ownLuminance(x, y)) : CMainTask::Centre(x, y);
    }
    MP_v8i Centres(int x, int y) const
    {
        if (!m_full)
            return CMainTask::Centres(x, y);
        // Filled through the scalar Centre, lane by lane, so that the vector path gets the same
        // levels as the single-pixel path.
        MP_v8i e{};
        for (int i = 0; i < MP_V8; ++i)
            e[i] = Centre(x + i, y);
        return e;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        const int L0 = Centre(x, y);
        // The full task keeps the unrounded luminance here, while L0, rounded to a table level,
        // serves only the curve lookup.
        const float lambda = m_full ? ownLuminance(x, y) : static_cast<float>(L0) * kC;
        const float sums[3] = {MP_Lane(s.red, lane), MP_Lane(s.green, lane), MP_Lane(s.blue, lane)};
        const float t = m_block.bilateral_strength / 7.0f;
        const float v = MP_temp2_table[L0];
        const float *T = MP_temp4_table;
        const uint16_t *src = source(x, y);
        float m[3], c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<float>(src[k]) * kC;
            const float mu = (sums[k] / w) * kC;
            // t goes from -2/7 at slider 0 through 0 at slider 0.25 to 6/7 at slider 1, so even
            // the strongest setting keeps a seventh of the pixel's luminance in the base.
            const float base = mu * t + lambda * (1.0f - t);
            const float z = c[k] >= mu ? base + T[tableIndex((c[k] - mu) * 65535.0f)]
                                       : base - T[tableIndex((mu - c[k]) * 65535.0f)];
            // Scaling by c / lambda carries the rebuilt brightness back to the channel; the 0.001
            // keeps black from dividing by zero. With strength 3.5, mu = 0.4, lambda = 0.5 and c =
            // 0.6, base is 0.45, the table adds about 0.193 for the deviation of 0.2, and m is
            // about 0.77.
            m[k] = MP_clamp(z * c[k] / (0.001f + lambda), 0.0f, 1.0f);
        }
        if (m_full) {
            store(x, y, {c[0] * (1.0f - v) + m[0] * v, c[1] * (1.0f - v) + m[1] * v, c[2] * (1.0f - v) + m[2] * v});
            return;
        }
        uint16_t *dst = destination(x, y);
        // The same mix as in the full branch, with the factor 65535 multiplied in, as store16 is
        // given values in 16-bit units.
        for (int k = 0; k < 3; ++k)
            dst[k] = store16(c[k] * (65535.0f - 65535.0f * v) + m[k] * 65535.0f * v);
    }

private:
    float ownLuminance(int x, int y) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        return m_p->lumr * c.r + m_p->lumg * c.g + m_p->lumb * c.b;
    }
};

const SEntry kVeilingGlare{kContrastRows, true, false, false, MP_temp4_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelVeilingGlare, MP_TaskPre3_calcPixelVeilingGlare, MP_TaskPre1_calcPixelVeilingGlare,
    MP_Task_calcPixelVeilingGlare, MP_Task_calcPixelVeilingGlareReduced_split};
const SEntry kLocalContour{kContrastRows, false, false, false, MP_temp4_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelLocalContour, MP_TaskPre3_calcPixelLocalContour, MP_TaskPre1_calcPixelLocalContour,
    MP_Task_calcPixelLocalContour, MP_Task_calcPixelLocalContourReduced_split};
// Colour contrast names MP_temp_table as its range table, the other two MP_temp4_table. Each
// choice has to agree with the operator's Pre1 task, since the remaining table holds other values.
const SEntry kColorContrast{kContrastRows, true, true, false, MP_temp_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelColorContrast, MP_TaskPre3_calcPixelColorContrast, MP_TaskPre1_calcPixelColorContrast,
    MP_Task_calcPixelColorContrast, MP_Task_calcPixelColorContrastReduced_split};

} // namespace

// ---- Stage tasks ------------------------------------------------------------------------

void MP_TaskPre1_calcPixelVeilingGlare(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    // Strength 0 gives exponent 1, a linear deviation; strength 1 gives 0.5, a square root that
    // lifts small deviations most: 0.01 becomes 0.1.
    const float exponent = 1.0f - block->bilateral_strength / 2.0f;
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kContrastEpsilon);
    for (int j = r.first; j < r.end; ++j)
        MP_temp_table[j] = std::pow(static_cast<float>(j) * kC, exponent);
}

void MP_TaskPre1_calcPixelLocalContour(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const STableRange r = tableRange(params);
    // Local contour computes its push directly in Finish, so it needs no power table besides the
    // curve and the range weights.
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kContrastEpsilon);
}

void MP_TaskPre1_calcPixelColorContrast(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float S = block->bilateral_strength;
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp_table, r.first, r.end, kContrastEpsilon);
    for (int j = r.first; j < r.end; ++j) {
        const float x = static_cast<float>(j) * kC;
        // The exponent grows with the deviation, so small ones pass almost linearly and middle
        // ones are held back: without S, 0.1 gives about 0.04, 0.5 gives 0.125 and 1 gives 1. A
        // negative S makes the entries negative and so pulls channels towards the base's other
        // side.
        MP_temp4_table[j] = S * std::pow(x, 1.0f + 4.0f * x);
    }
}

void MP_TaskPre2_calcPixelVeilingGlare(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelLocalContour(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelColorContrast(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre3_calcPixelVeilingGlare(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelLocalContour(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelColorContrast(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelVeilingGlare(TaskFuncParams params) { runMainTask<CVeilingGlare>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelVeilingGlareReduced_split(TaskFuncParams params)
{
    runMainTask<CVeilingGlare>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelLocalContour(TaskFuncParams params) { runMainTask<CLocalContour>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelLocalContourReduced_split(TaskFuncParams params)
{
    runMainTask<CLocalContour>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelColorContrast(TaskFuncParams params) { runMainTask<CColorContrast>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelColorContrastReduced_split(TaskFuncParams params)
{
    runMainTask<CColorContrast>(params, false);
}

// ---- Entry functions ------------------------------------------------------------------------

int MP_calcPixelVeilingGlare(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) { block.bilateral_strength = q->p[1][0]; };
    return runEntry(kVeilingGlare, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelLocalContour(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        // Slider 0.5 is neutral: the strength is 0, so a in Finish is 0 and the channels keep
        // their values. The ends give -1.5 and 1.5.
        block.bilateral_strength = (q->p[1][0] - 0.5f) * 3.0f;
    };
    return runEntry(kLocalContour, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        // Slider 0.25 gives strength 0: the power table is all zero and the base is the pixel's
        // luminance alone. Finish then returns nearly the same colour, short only by the 0.001 in
        // its divisor, about 0.2 per cent at luminance 0.5.
        block.bilateral_strength = (q->p[1][0] - 0.25f) * 8.0f;
    };
    return runEntry(kColorContrast, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}
