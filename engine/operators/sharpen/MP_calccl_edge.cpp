// Edge enhancers: enhance, colour enhance and artwork enhance, on the
// bilateral window of MP_calccl_edgeframe.h.
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "engine/operators/sharpen/MP_calccl_edgeframe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace MP_EdgeFrame;

namespace {

// Edge enhancer.
class CEnhance : public CMainTask, public CBilateralSinglePass<CEnhance, SRootSums>
{
public:
    CEnhance(TaskFuncParams params, bool full) : CMainTask(params, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    // Turns one lane's sums into a single gain for all three channels. Microdetail chooses the
    // kind of push; edge_detail and the luminance curve then decide how much of it reaches the
    // pixel.
    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        const float weights = MP_Lane(s.weights, lane);
        // Written as a negated comparison so that a NaN weight also keeps the pixel; weights <=
        // 0.0f would let it through to the division.
        if (s.count == 0 || !(weights > 0.0f)) {
            keep(x, y);
            return;
        }
        const float D = (1.0f / weights) * MP_Lane(s.pushes, lane);
        // With D = 0.1, microdetail 0 and edge_detail 0.5, E is 1.13 and m is 1.065; where F is 1,
        // a channel of 0.4 becomes 0.426.
        const float E = 1.3f * D + 1.0f;
        const float md = m_block.microdetail;
        const float inverse = 1.0f / (std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b) + 0.001f);
        // Multiplied by c, the microdetail term adds 5 D times the colour's direction, a step of
        // nearly the same length for dark and bright pixels, whereas E adds 1.3 D times the colour
        // itself.
        const float gain = (1.0f - md) * E + md * (D * inverse * 5.0f + 1.0f);
        const float m = (1.0f - m_block.edge_detail) + m_block.edge_detail * gain;
        const float F = MP_temp3_table[Centre(x, y)];
        // Both branches compute c * ((1 - F) + F * m) but multiply in a different order, so
        // merging them could change the last bits of one task's results.
        if (m_full) {
            const float k = 1.0f - F;
            store(x, y, {c.r * k + c.r * m * F, c.g * k + c.g * m * F, c.b * k + c.b * m * F});
        } else {
            const float f = (1.0f - F) + F * m;
            store(x, y, {c.r * f, c.g * f, c.b * f});
        }
    }
};

// Colour edge enhancer.
class CColorEnhance : public CMainTask, public CBilateralSinglePass<CColorEnhance, SColorEnhanceSums>
{
public:
    CColorEnhance(TaskFuncParams params, bool full) : CMainTask(params, full)
    {
        // The offset gives a black target a direction: (0, 0, 0) becomes three equal components,
        // that is grey, instead of a zero vector that cannot be normalised.
        m_target[0] = m_block.colr + 0.001f;
        m_target[1] = m_block.colg + 0.001f;
        m_target[2] = m_block.colb + 0.001f;
        MP_normalize(&m_target[0], &m_target[1], &m_target[2]);
    }

    // Not a pure query: a pixel of the region that is turned away gets its result here through
    // keep. Without that call it would be left with no result, as no window follows for it.
    bool Need(int x, int y) const
    {
        if (!inRegion(x, y))
            return false;
        float inverse = 0.0f;
        // This holds while (1 - a/3)^24 is above 0.1, that is for a below about 0.274; beyond that
        // selectivity turns negative, down to about -0.11.
        if (selectivity(MP_LoadPixel(source(x, y)), inverse) > 0.0f)
            return true;
        keep(x, y); // far from the target colour: no window is summed
        return false;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        if (s.count == 0) {
            keep(x, y);
            return;
        }
        float dn = 0.0f;
        const float E = selectivity(c, dn);
        const float J = (1.0f / MP_Lane(s.weights, lane)) * MP_Lane(s.pushes, lane);
        const float K = J + 1.0f;
        const float mc = m_block.microcontrast;
        // Blends from 1, the unchanged pixel, at E = 0 to the whole push at E = 1, so the effect
        // fades out towards the limit of the colour selection. With J = 0.1, microcontrast 0 and E
        // = 0.38, H is 0.62 + 1.1 * 0.38 = 1.038.
        const float H = (1.0f - E) + ((dn * 5.0f * J + 1.0f) * mc + K * (1.0f - mc)) * E;
        store(x, y, {c.r * H, c.g * H, c.b * H});
    }

private:
    // ((1 - a/3)^24 - 0.1) / 0.9 for the L1 distance a of the colour's
    // direction c / (|c| + 0.001) to the target's; dn = 1 / (|c| + 0.001).
    float selectivity(MP_RGBf c, float &dn) const
    {
        dn = 1.0f / (std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b) + 0.001f);
        const float a = std::fabs(m_target[0] - c.r * dn) + std::fabs(m_target[1] - c.g * dn)
            + std::fabs(m_target[2] - c.b * dn);
        // The 24th power is read from the table filled by the colour enhancer's Pre1 task. For a =
        // 0.1 the index is about 63350, the entry about 0.443 and the result about 0.38; a = 0
        // gives 1.
        return (MP_temp2_table[tableIndex((a * -0.333333f + 1.0f) * 65535.0f)] - 0.1f) / 0.9f;
    }

    float m_target[3];
};

// Artwork edge enhancer: the window is summed twice, first for the
// edge-preserving mean luminance mu, then for the pushes against mu.
template <typename T>
struct SArtworkSums
{
    int count = 0;
    T weights{};
    T pushes{};
};

// Brings its own Window and WindowLanes instead of using CBilateralSinglePass, because the second
// sum needs the finished result of the first.
class CArtworkEnhance : public CMainTask
{
public:
    CArtworkEnhance(TaskFuncParams params, bool full) : CMainTask(params, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    SArtworkSums<float> Window(const CBilateralWindow &window, int x, int y) const
    {
        SArtworkSums<float> result;
        const int centre = Centre(x, y);
        SOffsetSums<float, int> mean(m_block);
        // An empty first pass returns count 0, on which Finish keeps the pixel; going on would
        // make meanLevel divide by a zero weight.
        if (window.Visit(x, y, centre, mean) == 0)
            return result;
        SPowerSums<float, int> push(m_block);
        // The mean level takes the place the pixel's own level had in the first visit. The result
        // carries the weights of this pass, not those of the mean pass, because these are the ones
        // that belong to the pushes.
        result.count = window.Visit(x, y, meanLevel(centre, mean.offsets, mean.weights), push);
        result.weights = push.weights;
        result.pushes = push.pushes;
        return result;
    }

    SArtworkSums<MP_v8f> WindowLanes(const CBilateralWindow &window, const MP_WindowRows &rows, int x, int y) const
    {
        SArtworkSums<MP_v8f> result;
        const MP_v8i centres = Centres(x, y);
        SOffsetSums<MP_v8f, MP_v8i> mean(m_block);
        if (window.VisitLanes(rows, x, y, centres, mean) == 0)
            return result;
        MP_v8i mu{};
        for (int i = 0; i < MP_V8; ++i)
            mu[i] = meanLevel(centres[i], mean.offsets[i], mean.weights[i]);
        SPowerSums<MP_v8f, MP_v8i> push(m_block);
        result.count = window.VisitLanes(rows, x, y, mu, push);
        result.weights = push.weights;
        result.pushes = push.pushes;
        return result;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float weights = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(weights > 0.0f)) {
            keep(x, y);
            return;
        }
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        const float g = MP_Lane(s.pushes, lane) / weights + 1.0f;
        store(x, y, {c.r * g, c.g * g, c.b * g});
    }

private:
    // The edge-preserving mean luminance trunc(sum o Ln / sum o), taken as
    // the pixel's own level plus the floor of its neighbours' mean offset:
    // the same number, but a flat window gives its level back exactly. The
    // absolute sums lose their last bits and would truncate one level low
    // about half the time, and the steep start of the power table turns one
    // level into a push of several per cent.
    static int meanLevel(int centre, float offsets, float weights)
    {
        // Floored, not truncated, since the offset can be negative: centre 1000 with offsets -5
        // and weights 10 gives -0.5, floored to -1, hence 999 just as trunc(999.5); truncating
        // would give 1000. Clamping before the conversion keeps a huge quotient from overflowing
        // the int.
        const float shift = std::clamp(std::floor(offsets / weights), -65536.0f, 65536.0f);
        return std::clamp(centre + MP_TruncToInt(shift), 0, 65535);
    }
};

// The range table and epsilon named in an entry must match what its Pre1 task passes to
// MP_FillBilateralRangeTable. The stage tasks stand in the order Pre2, Pre3, Pre1; they share one
// signature, so a swapped pair would still compile.
const SEntry kEnhance{kEnhanceRows, false, false, false, MP_temp_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelEnhance, MP_TaskPre3_calcPixelEnhance, MP_TaskPre1_calcPixelEnhance,
    MP_Task_calcPixelEnhance, MP_Task_calcPixelEnhanceReduced_split};
const SEntry kColorEnhance{kColorEnhanceRows, false, false, false, MP_temp4_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelColorEnhance, MP_TaskPre3_calcPixelColorEnhance, MP_TaskPre1_calcPixelColorEnhance,
    MP_Task_calcPixelColorEnhance, MP_Task_calcPixelColorEnhanceReduced_split};
const SEntry kArtworkEnhance{kArtworkRows, false, false, true, MP_temp4_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelArtworkEnhance, MP_TaskPre3_calcPixelArtworkEnhance, MP_TaskPre1_calcPixelArtworkEnhance,
    MP_Task_calcPixelArtworkEnhance, MP_Task_calcPixelArtworkEnhanceReduced_split};

} // namespace

// ---- Stage tasks ------------------------------------------------------------------------

void MP_TaskPre1_calcPixelEnhance(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // One call fills only the slice r, so the tables are complete only after the calls for all
    // slices have ended.
    const STableRange r = tableRange(params);
    MP_FillBilateralRangeTable(MP_temp_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp4_table, r, [](float x) { return std::sqrt(x); });
    curveTable(MP_temp3_table, r, p->p[kEnhanceRows.curve]);
}

void MP_TaskPre1_calcPixelColorEnhance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float power = block->power;
    // Range weights and signed powers sit in the opposite tables to enhance, which keeps its range
    // weights in MP_temp_table. The operators share these tables, so what one leaves behind does
    // not serve another.
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp_table, r, [power](float x) { return std::pow(x, power); });
    // Entry j holds (j / 65535)^24, which falls steeply and so keeps the colour selection narrow:
    // entry 65535 is 1, entry 59540 only about 0.1.
    for (int j = r.first; j < r.end; ++j)
        MP_temp2_table[j] = std::pow(static_cast<float>(j) * kC, 24.0f);
}

void MP_TaskPre1_calcPixelArtworkEnhance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float power = block->power;
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp_table, r, [power](float x) { return std::pow(x, power); });
}

void MP_TaskPre2_calcPixelEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelColorEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelArtworkEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre3_calcPixelEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelColorEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelArtworkEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelEnhance(TaskFuncParams params) { runMainTask<CEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelEnhanceReduced_split(TaskFuncParams params) { runMainTask<CEnhance>(params, false); }
MP_HOT_TASK void MP_Task_calcPixelColorEnhance(TaskFuncParams params) { runMainTask<CColorEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelColorEnhanceReduced_split(TaskFuncParams params)
{
    runMainTask<CColorEnhance>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelArtworkEnhance(TaskFuncParams params) { runMainTask<CArtworkEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelArtworkEnhanceReduced_split(TaskFuncParams params)
{
    runMainTask<CArtworkEnhance>(params, false);
}

// ---- Entry functions ------------------------------------------------------------------------

int MP_calcPixelEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.microdetail = q->p[2][0];
        block.edge_detail = q->p[1][0];
    };
    return runEntry(kEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.colr = q->p[3][2];
        block.colg = q->p[3][3];
        block.colb = q->p[3][4];
        block.microcontrast = q->p[2][0];
        block.power = 1.0f - 0.5f * q->p[1][0];
    };
    return runEntry(kColorEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelArtworkEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        // The 0.001 keeps the power above zero at slider 1. pow(0, 0) is 1, so a zero power would
        // turn no difference into a full push, while 0.001 maps 0 to 0 and a single level,
        // 1/65535, to about 0.99.
        block.power = (0.5f - 0.5f * q->p[1][0]) + 0.001f;
    };
    return runEntry(kArtworkEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

// Also binds the three contrast operators, whose own source file has no registration function.
void MP_RegisterEdgeOperators()
{
    MP_RegisterKernel("MP_calcPixelEnhance", MP_calcPixelEnhance);
    MP_RegisterKernel("MP_calcPixelColorEnhance", MP_calcPixelColorEnhance);
    MP_RegisterKernel("MP_calcPixelArtworkEnhance", MP_calcPixelArtworkEnhance);
    MP_RegisterKernel("MP_calcPixelVeilingGlare", MP_calcPixelVeilingGlare);
    MP_RegisterKernel("MP_calcPixelLocalContour", MP_calcPixelLocalContour);
    MP_RegisterKernel("MP_calcPixelColorContrast", MP_calcPixelColorContrast);
}
