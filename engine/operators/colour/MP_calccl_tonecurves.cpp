// Per-channel tone curves (gamma, colour balance, sigmoid, negative) and the
// per-channel gradation curves over the luminance.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps each colour channel of an image through a curve: gamma, balance and sigmoid look the
// channel's own level up in a table, the negative subtracts it from white, and the gradations
// scale it by a gain found at the pixel's luminance. An entry function puts slider-derived values
// into the run block and hands the common runner its table tasks, a reduced pixel task and a full
// one. Where there are tables they must be complete before the pixel pass, since a pixel can index
// any entry. The tables are shared globals or a shared buffer that the next run overwrites, so two
// such runs must not overlap.
constexpr int kCurveLayerRow = 3; // gamma, balance and the colour gradations
constexpr int kCurveGeometryRow = 4;
constexpr int kSigmoidLayerRow = 6;
constexpr int kSigmoidGeometryRow = 7;
constexpr int kNegativeLayerRow = 0;
constexpr int kNegativeGeometryRow = 1;
// One float plane per channel in the order red, green, blue; with 65,536 levels and four-byte
// floats that is 786,432 bytes. The table task and both gradation functors find plane c at the
// same offset, c * MP_TABLE_SIZE.
constexpr size_t kGainTablesBytes = 3 * MP_TABLE_SIZE * sizeof(float);

// Holds a balance exponent to 0..4. Sliders in 0..1 can pass the lower bound only: a channel at
// 0.005 beside a neighbour that is 0.995 away from 1 gives 0.005 - 0.4975 = -0.4925, held to 0,
// while the largest possible sum is 2.4925.
inline float clampExponent(float e) { return e < 0.0f ? 0.0f : (e > 4.0f ? 4.0f : e); }

// The three power curves of the run block's exponents, indexed by the
// channel's own 16-bit value.
void powerTables(TaskFuncParams params)
{
    // Entry i depends on i and the block's exponents alone, so tasks may fill separate ranges in
    // any order. An exponent above 1 darkens the midtones and one below 1 lifts them: with
    // exponent 2, level 32768 (about 0.5) becomes about 0.25.
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float er = block->channel_exponent[0];
    const float eg = block->channel_exponent[1];
    const float eb = block->channel_exponent[2];
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = static_cast<float>(i) * MP_INV65535;
        MP_temp_table[i] = MP_pow(x, er);
        MP_temp2_table[i] = MP_pow(x, eg);
        MP_temp3_table[i] = MP_pow(x, eb);
    }
}

// The sigmoid after the centre power, normalised so that 0 and 1 stay. The
// channel takes only 65,536 values, so its curve is tabulated like the power
// curves: the same single-precision formula per value, once per run.
void sigmoidTables(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float *tables[3] = {MP_temp_table, MP_temp2_table, MP_temp3_table};
    for (int c = 0; c < 3; ++c) {
        const float a = block->channel_exponent[c];
        const float k = block->channel_slope[c];
        // A channel set like an earlier one takes that one's table: on a
        // preview the tables cost as much as the pass.
        int same = 0;
        // Exact float equality is enough, because channels with equal sliders went through the
        // same arithmetic. Only earlier channels are searched, so the table found is already
        // filled over this task's range.
        while (same < c && !(block->channel_exponent[same] == a && block->channel_slope[same] == k))
            ++same;
        if (same < c) {
            // Copies just the range this task has filled itself; a wider copy could read entries
            // that another task is still writing.
            std::copy(tables[same] + params.First(), tables[same] + params.End(), tables[c] + params.First());
            continue;
        }
        // s0 and s1 are the raw sigmoid at y = 0 and y = 1, and norm stretches the span between
        // them to 0..1. For k = 1 they are about 0.269 and 0.731, so norm is about 2.164. A slope
        // of 0 would make them equal and leave nothing to divide by; the entry function's 3 *
        // slider + 1 keeps k at 1 or more for sliders from 0 up.
        const float s0 = 1.0f / (1.0f + MP_exp(k));
        const float s1 = 1.0f / (1.0f + MP_exp(-k));
        const float norm = 1.0f / (s1 - s0);
        for (int i = params.First(); i < params.End(); ++i) {
            // The power decides which level lands on the centre of the curve, where y = 0.5 makes
            // the exponent 0 and the normalised result 0.5. With a = 1 that is the middle level,
            // with a = 0.5 it is x = 0.25.
            const float y = MP_pow(static_cast<float>(i) * MP_INV65535, a);
            const float s = 1.0f / (1.0f + MP_exp(-(2.0f * y - 1.0f) * k));
            tables[c][i] = (s - s0) * norm;
        }
    }
}

// The reduced tasks of the per-channel curves store each channel's table
// entry as a level: a pixel's result is its three levels through these, the
// store taken once per level rather than once per pixel.
uint16_t curveLevels[3 * MP_TABLE_SIZE];

void curveLevelTables(TaskFuncParams params)
{
    // Runs as the stage after the float tables. Entry i of each plane needs only entry i of the
    // matching float table, and MP_ColourStoreChannel does the same conversion to a level that a
    // pixel would otherwise need.
    const float *tables[3] = {MP_temp_table, MP_temp2_table, MP_temp3_table};
    for (int c = 0; c < 3; ++c)
        for (int i = params.First(); i < params.End(); ++i)
            curveLevels[c * MP_TABLE_SIZE + i] = MP_ColourStoreChannel(tables[c][i]);
}

// Full-task pixel function shared by gamma, balance and sigmoid, which differ only in how the
// three tables were filled. A 16-bit channel value is a valid index as it stands, so no clamp is
// needed. The constructor ignores its arguments and takes them to match the other functors.
struct ChannelTableColour
{
    ChannelTableColour(const MP_Params *, const STaskParamsV *) {}
    MP_RGBf operator()(const uint16_t *s) const
    {
        return MP_RGBf{MP_temp_table[s[0]], MP_temp2_table[s[1]], MP_temp3_table[s[2]]};
    }
};

struct NegativeColour
{
    NegativeColour(const MP_Params *, const STaskParamsV *) {}
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        return MP_RGBf{1.0f - x.r, 1.0f - x.g, 1.0f - x.b};
    }
};

// Per-channel gains at the pixel's luminance (full task). The index is
// formed from the raw channels as in the reduced task, so that both pick the
// same gain; weights that sum above 1 are held to the table.
struct GradationColour
{
    const MP_Params *p;
    const float *gr, *gg, *gb;
    GradationColour(const MP_Params *params, const STaskParamsV *block)
        : p(params), gr(block->table), gg(block->table + MP_TABLE_SIZE), gb(block->table + 2 * MP_TABLE_SIZE)
    {
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        const float r = s[0], g = s[1], b = s[2];
        const int i = MP_TruncToIndex(p->lumr * r + p->lumg * g + p->lumb * b, MP_TABLE_SIZE);
        const MP_RGBf x = MP_LoadPixel(s);
        // A gain above 1 can carry a channel past white, for example 0.8 * 1.5 = 1.2, so each
        // product is cut at 1. All three gains come from the one luminance index, but from
        // different planes.
        return MP_RGBf{MP_min(1.0f, x.r * gr[i]), MP_min(1.0f, x.g * gg[i]), MP_min(1.0f, x.b * gb[i])};
    }
};

// The reduced gradation writes the product on the 16-bit scale directly,
// for one pixel or eight lanes (the frame's lane rows on the raw scale).
struct GradationLevels
{
    float lr, lg, lb;
    const float *gr, *gg, *gb;
    GradationLevels(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), gr(block->table), gg(block->table + MP_TABLE_SIZE),
          gb(block->table + 2 * MP_TABLE_SIZE)
    {
    }
    // On raw levels the weighted sum is already a table index: weights 0.25, 0.5, 0.25 over
    // (40000, 20000, 8000) give entry 22000.
    mp_colour_point::SRGB<float> apply(mp_colour_point::SRGB<float> x) const
    {
        const int i = MP_TruncToIndex(lr * x.r + lg * x.g + lb * x.b, MP_TABLE_SIZE);
        return {x.r * gr[i], x.g * gg[i], x.b * gb[i]};
    }
    // Each lane has its own luminance index, so the gains are gathered lane by lane. Keep this
    // formula equal to the scalar overload, or a pixel's result would depend on whether it was
    // handled in a group of eight.
    mp_colour_point::SRGB<MP_v8f> apply(mp_colour_point::SRGB<MP_v8f> x) const
    {
        using mp_colour_point::gatherLanes;
        const MP_v8i i = mp_colour_point::levelIndex(lr * x.r + lg * x.g + lb * x.b);
        return {x.r * gatherLanes(gr, i), x.g * gatherLanes(gg, i), x.b * gatherLanes(gb, i)};
    }
};

// Rows 0 to 2 of the record hold the red, green and blue curves. Each is first written as spline
// heights and then turned in place into the multipliers the pixel functors expect, so the two
// calls cannot be swapped. Both stay within this task's range.
void gradationTables(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    float *tables = static_cast<STaskParamsV *>(params.block)->table;
    for (int c = 0; c < 3; ++c) {
        float *t = tables + static_cast<size_t>(c) * MP_TABLE_SIZE;
        MP_cubicSplineTableFromRow(params.First(), params.End(), t, p->p[c]);
        MP_CurveToGain(t, params.First(), params.End());
    }
}

// Slider of a power curve to its exponent: 0 -> 1.995, 0.5 -> 1, 1 -> 0.005.
inline float curveExponent(const MP_Params *p, int row) { return (1.0f - MP_ColourSliderValue(p, row)) * 1.99f + 0.005f; }

int runColourGradation(const char *kernel, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                       unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, MP_TaskFunction table,
                       MP_TaskFunction reduced, MP_TaskFunction full)
{
    // The lock is held until the function returns, so it covers both the request for the shared
    // buffer and the whole run that fills and reads it.
    CEngineLocker lock;
    auto *gains = static_cast<float *>(MP_UpdateBuffer(kGainTablesBytes));
    // Without the buffer nothing has been started and the destination is untouched; the caller
    // gets -1.
    if (!gains)
        return -1;
    const SColourPointTasks tasks{table, reduced, full};
    return MP_RunColourPointOperator(kernel, tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                                     kCurveLayerRow, kCurveGeometryRow,
                                     [&](STaskParamsV &block) { block.table = gains; });
}

} // namespace

// Couples the three exponents: each is corrected by half the difference between the other two
// channels' distances from 1. With c = 1.4975 and d = e = 1 the result is 1.4975, 0.75125,
// 0.75125, so moving red pushes the other two the opposite way. If all three are 1 they stay 1.
// The signs are not cyclic: moving only e raises out[0] and out[1].
void MP_CalcColourBalanceExponents(float c, float d, float e, float out[3])
{
    out[0] = clampExponent(c - 0.5f * (MP_fabs(1.0f - d) - MP_fabs(1.0f - e)));
    out[1] = clampExponent(d - 0.5f * (MP_fabs(1.0f - c) - MP_fabs(1.0f - e)));
    out[2] = clampExponent(e - 0.5f * (MP_fabs(1.0f - c) - MP_fabs(1.0f - d)));
}

void MP_TaskPre1_calcPixelGammaColor(TaskFuncParams params) { powerTables(params); }
// Gamma and balance share this table stage; what separates them is how their entry functions
// derive the exponents.
void MP_TaskPre1_calcPixelColorBalance(TaskFuncParams params) { powerTables(params); }
void MP_TaskPre1_calcPixelSigmoidColor(TaskFuncParams params) { sigmoidTables(params); }
void MP_TaskPre1_calcPixelColorGradation(TaskFuncParams params) { gradationTables(params); }
// Identical to the plain gradation, because the rows have already been squared by the time the
// tables are built.
void MP_TaskPre1_calcPixelLogColorGradation(TaskFuncParams params) { gradationTables(params); }

MP_HOT_TASK void MP_Task_calcPixelGammaColorReduced(TaskFuncParams params)
{
    // The true argument selects one level plane per channel, the layout curveLevelTables writes.
    mp_colour_point::levelRows<true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelGammaColor(TaskFuncParams params)
{
    MP_ColourPointRows<ChannelTableColour, true, kCurveGeometryRow>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorBalanceReduced(TaskFuncParams params)
{
    mp_colour_point::levelRows<true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorBalance(TaskFuncParams params)
{
    MP_ColourPointRows<ChannelTableColour, true, kCurveGeometryRow>(params);
}
MP_HOT_TASK void MP_Task_calcPixelSigmoidColorReduced(TaskFuncParams params)
{
    mp_colour_point::levelRows<true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelSigmoidColor(TaskFuncParams params)
{
    MP_ColourPointRows<ChannelTableColour, true, kSigmoidGeometryRow>(params);
}

MP_HOT_TASK void MP_Task_calcPixelNegativeReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // The steps are counted in 16-bit values and may differ between source and destination. Only
    // the first three values of a destination pixel are written.
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            // The three channels are read before any is written, so a pixel can be converted in
            // place. 65535 - r stays within 0..65535, which makes the cast exact: 0 becomes 65535
            // and 1000 becomes 64535.
            const uint16_t r = s[0], g = s[1], b = s[2];
            d[0] = static_cast<uint16_t>(65535 - r);
            d[1] = static_cast<uint16_t>(65535 - g);
            d[2] = static_cast<uint16_t>(65535 - b);
        }
    }
}
MP_HOT_TASK void MP_Task_calcPixelNegative(TaskFuncParams params)
{
    MP_ColourPointRows<NegativeColour, true, kNegativeGeometryRow>(params);
}

MP_HOT_TASK void MP_Task_calcPixelColorGradationReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<GradationLevels, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorGradation(TaskFuncParams params)
{
    MP_ColourPointRows<GradationColour, true, kCurveGeometryRow>(params);
}
MP_HOT_TASK void MP_Task_calcPixelLogColorGradationReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<GradationLevels, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelLogColorGradation(TaskFuncParams params)
{
    MP_ColourPointRows<GradationColour, true, kCurveGeometryRow>(params);
}

int MP_calcPixelGammaColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // The order matters: the power tables come first, and curveLevelTables, in the last slot,
    // converts them to levels for the reduced task. The full task reads the float tables directly.
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelGammaColor, MP_Task_calcPixelGammaColorReduced,
                                  MP_Task_calcPixelGammaColor, curveLevelTables};
    return MP_RunColourPointOperator("MP_calcPixelGammaColor", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kCurveLayerRow, kCurveGeometryRow, [p](STaskParamsV &block) {
                                         // Slider rows 0, 1 and 2 belong to red, green and blue.
                                         // The exponents must be in the block before the table
                                         // stage, which reads nothing else.
                                         for (int c = 0; c < 3; ++c)
                                             block.channel_exponent[c] = curveExponent(p, c);
                                         block.level_table = curveLevels;
                                     });
}

int MP_calcPixelColorBalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelColorBalance, MP_Task_calcPixelColorBalanceReduced,
                                  MP_Task_calcPixelColorBalance, curveLevelTables};
    return MP_RunColourPointOperator("MP_calcPixelColorBalance", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kCurveLayerRow, kCurveGeometryRow, [p](STaskParamsV &block) {
                                         // The sliders become exponents as for gamma and are then
                                         // coupled, so one slider changes all three channels.
                                         MP_CalcColourBalanceExponents(curveExponent(p, 0), curveExponent(p, 1),
                                                                       curveExponent(p, 2), block.channel_exponent);
                                         block.level_table = curveLevels;
                                     });
}

int MP_calcPixelSigmoidColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelSigmoidColor, MP_Task_calcPixelSigmoidColorReduced,
                                  MP_Task_calcPixelSigmoidColor, curveLevelTables};
    return MP_RunColourPointOperator("MP_calcPixelSigmoidColor", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kSigmoidLayerRow, kSigmoidGeometryRow, [p](STaskParamsV &block) {
                                         for (int c = 0; c < 3; ++c) {
                                             // The rows alternate between centre and slope, two
                                             // per channel, which is why the layer row is 6. A
                                             // centre slider of 0, 0.5 or 1 gives exponent 1.5, 1
                                             // or 0.5; a slope slider from 0 to 1 gives k from 1
                                             // to 4.
                                             block.channel_exponent[c] = 1.5f - MP_ColourSliderValue(p, 2 * c);
                                             block.channel_slope[c] = 3.0f * MP_ColourSliderValue(p, 2 * c + 1) + 1.0f;
                                         }
                                         block.level_table = curveLevels;
                                     });
}

int MP_calcPixelNegative(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p)
{
    // No table stage: both pixel tasks compute the complement directly, so the block needs no
    // further values either.
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelNegativeReduced, MP_Task_calcPixelNegative};
    return MP_RunColourPointOperator("MP_calcPixelNegative", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kNegativeLayerRow, kNegativeGeometryRow,
                                     [](STaskParamsV &) {});
}

int MP_calcPixelColorGradation(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runColourGradation("MP_calcPixelColorGradation", width, height, src, dst, srcItemSize, dstItemSize, p,
                              MP_TaskPre1_calcPixelColorGradation, MP_Task_calcPixelColorGradationReduced,
                              MP_Task_calcPixelColorGradation);
}

int MP_calcPixelLogColorGradation(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Squares x and y of all six points in each curve row, so (0.6, 0.5) becomes (0.36, 0.25). It
    // has to happen before the run, whose table stage builds the splines from these rows. The
    // caller's record itself is changed: running it again with the same record would square the
    // points once more.
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 12; ++i)
            p->p[row][i] *= p->p[row][i];
    return runColourGradation("MP_calcPixelLogColorGradation", width, height, src, dst, srcItemSize, dstItemSize,
                              p, MP_TaskPre1_calcPixelLogColorGradation, MP_Task_calcPixelLogColorGradationReduced,
                              MP_Task_calcPixelLogColorGradation);
}
