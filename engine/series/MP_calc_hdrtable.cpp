/*
 * Turns a picture into a map of one 16-bit weight per pixel, judging a pixel by its own values and
 * not by its neighbours. Apart from the constant-weight operator, the work goes in two stages: a
 * table stage evaluates the costly formula once per 16-bit index, then a main stage over the rows
 * only looks results up. Most operators go through one shared routine with a table of finished
 * weights; the colour-difference one multiplies two engine tables instead. Inputs and table
 * pointers travel in the engine-wide task block, so an entry holds the engine lock from before it
 * fills the block until its stages have been run.
 */
#include "engine/series/MP_calc_hdr.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

namespace {

// These casts rely on the pairing the entries pass to MP_MakeTaskParams: the task block first, the
// parameter record second.
const STaskParamsV &blockOf(const TaskFuncParams &params) { return *static_cast<const STaskParamsV *>(params.block); }
const MP_Params &recordOf(const TaskFuncParams &params) { return *static_cast<const MP_Params *>(params.aux); }

// The source row and the map row y of a weight-map stage.
const uint16_t *sourceRow(const STaskParamsV &b, int y)
{
    // The stride is fixed at three values per pixel with no row padding. Widening to size_t before
    // multiplying keeps the offset of a large picture from overflowing int.
    return b.source + static_cast<size_t>(y) * static_cast<size_t>(b.width) * 3;
}
uint16_t *mapRow(const STaskParamsV &b, int y)
{
    return b.destination + static_cast<size_t>(y) * static_cast<size_t>(b.width);
}

// Dividing makes index 65535 exactly 1, so terms such as 1 - x vanish there.
float indexValue(int i) { return static_cast<float>(i) / 65535.0f; }

// x^g with 0^0 = 1, as powf gives it.
float exposed(float x, float g) { return MP_pow(x, g); }

// Fills weight_table for the task's index range with weight(i).
template <typename F>
void fillWeightTable(const TaskFuncParams &params, F &&weight)
{
    // A task writes only the entries of its own index range, so ranges can be filled
    // independently. MP_HDRWeight also absorbs formula results that are negative or NaN (weight 1)
    // or above 1 (weight 65535).
    uint16_t *table = blockOf(params).weight_table;
    for (int i = params.First(); i < params.End(); ++i)
        table[i] = MP_HDRWeight(weight(i));
}

// Maps the task's rows through weight_table by the pixel's L16383.
void mapByLuminance(const TaskFuncParams &params)
{
    const STaskParamsV &b = blockOf(params);
    // Truncating the weights keeps white slightly below the table's end: luminance weights 0.25,
    // 0.5 and 0.25 become 4095, 8191 and 4095, and a white pixel looks up index 65523.
    const MP_HDRLumWeights lum = MP_HDRLuminanceWeights(&recordOf(params), 16383.0f);
    const uint16_t *table = b.weight_table;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = sourceRow(b, y);
        uint16_t *d = mapRow(b, y);
        for (int x = 0; x < b.width; ++x, s += 3)
            d[x] = table[lum.Of(s)];
    }
}

// Maps the task's rows through weight_table by the pixel's brightest channel.
void mapByBrightest(const TaskFuncParams &params)
{
    const STaskParamsV &b = blockOf(params);
    const uint16_t *table = b.weight_table;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = sourceRow(b, y);
        uint16_t *d = mapRow(b, y);
        for (int x = 0; x < b.width; ++x, s += 3) {
            // A pixel (1000, 60000, 2000) looks up index 60000, so one bright channel decides the
            // weight however little it adds to the luminance.
            const uint16_t m = s[0] > s[1] ? s[0] : s[1];
            d[x] = table[m > s[2] ? m : s[2]];
        }
    }
}

// The absdist weight of index i (also rgbabsdist).
float absdistValue(const STaskParamsV &b, int i)
{
    const float x = indexValue(i);
    // Here exposure_gamma is a plain factor, not an exponent. With day_night 0.5, gain 1 and gamma
    // 1, m is 1.25; x = 0.5 then gives 1 x 0.75 / 1.25 = 0.6, encoded as 39321.
    const float m = 1.0f + 0.5f * b.day_night;
    return (1.0f - MP_fabs(b.day_night - x)) * b.weight_gain * (MP_fabs(m - x) * b.exposure_gamma / m);
}

// The common course of a table-driven entry: derived rows, weight table,
// table stage, main stage.
int runTableOperator(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p,
                     MP_TaskFunction table, MP_TaskFunction main)
{
    CEngineLocker lock;
    auto *weights = static_cast<uint16_t *>(MP_UpdateBuffer(MP_TABLE_SIZE * sizeof(uint16_t)));
    // Failing here leaves the map untouched, since no stage has run yet.
    if (!weights)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 2);
    MP_SetHDRRows(block, p);
    // Must be set before the table stage, which writes through this pointer; the main stage reads
    // through it.
    block.weight_table = weights;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The index count equals the allocated entry count, and the table has to be complete before
    // the main stage looks anything up.
    MP_RunTableStage(table, params, MP_TABLE_SIZE);
    MP_RunBlockStage(main, params, static_cast<int>(height), false);
    return 0;
}

} // namespace

void MP_Task_calcPixelHDRaverage(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *d = mapRow(b, y);
        for (int x = 0; x < b.width; ++x)
            d[x] = b.weight_value;
    }
}

void MP_TaskPre1_calcPixelFastHDRentropy(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    const float g = b.exposure_gamma;
    fillWeightTable(params, [&](int i) {
        const float y = exposed(indexValue(i), g);
        // The second factor falls to 0 at white, so darker values are favoured. With day_night
        // 0.5, gamma 1 and gain 1, y = 0.5 gives 0.5 (weight 32768) and y = 1 gives weight 1.
        return (1.0f - MP_fabs(b.day_night - y)) * (MP_fabs(1.0f - y) * g * b.weight_gain);
    });
}

void MP_TaskPre1_calcPixelFastHDRmaxentropy(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    fillWeightTable(params, [&](int i) {
        // The small offset keeps index 0 above zero, where the logarithm would be infinite and the
        // product NaN; the 0.999 keeps the top index just below 1.
        const float y = MP_pow((0.999f * static_cast<float>(i) + 0.001f) / 65535.0f, b.exposure_gamma);
        const float h = -y * MP_log2(y);
        // day_night is compared with h, not with the brightness. Both y = 0.5 and y = 0.25 give h
        // = 0.5, and hence the same weight.
        return (1.0f - MP_fabs(b.day_night - h)) * h * b.weight_gain;
    });
}

void MP_TaskPre1_calcPixelFastHDRabsdist(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    fillWeightTable(params, [&](int i) { return absdistValue(b, i); });
}

void MP_TaskPre1_calcPixelFastHDRrgbabsdist(TaskFuncParams params) { MP_TaskPre1_calcPixelFastHDRabsdist(params); }

void MP_TaskPre1_calcPixelFastHDRdistance(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    fillWeightTable(params, [&](int i) {
        const float y = exposed(indexValue(i), b.exposure_gamma);
        // The logarithm runs from 0 at y = 0 or 1 to 1 at y = 0.5, so mid-tones score highest and
        // both ends get weight 1.
        const float d = MP_pow(MP_log2(2.0f - 2.0f * MP_fabs(0.5f - y)), b.bilateral_power);
        return (1.0f - MP_fabs(b.day_night - d)) * d * b.weight_gain;
    });
}

void MP_TaskPre1_calcPixelFastHDRrgrbgb(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = indexValue(i);
        // The two tables have different indexes, colour difference here and luminance below, so
        // their product can only be formed per pixel in the main stage.
        MP_temp_table[i] = MP_pow(x, b.bilateral_power);
        MP_temp2_table[i] = (1.0f - MP_fabs(b.day_night - exposed(x, b.exposure_gamma))) * b.weight_gain;
    }
}

void MP_Task_calcPixelFastHDRentropy(TaskFuncParams params) { mapByLuminance(params); }
void MP_Task_calcPixelFastHDRmaxentropy(TaskFuncParams params) { mapByBrightest(params); }
void MP_Task_calcPixelFastHDRabsdist(TaskFuncParams params) { mapByLuminance(params); }
void MP_Task_calcPixelFastHDRrgbabsdist(TaskFuncParams params) { mapByBrightest(params); }
void MP_Task_calcPixelFastHDRdistance(TaskFuncParams params) { mapByLuminance(params); }

void MP_Task_calcPixelFastHDRrgrbgb(TaskFuncParams params)
{
    const STaskParamsV &b = blockOf(params);
    const MP_Params &p = recordOf(params);
    const MP_HDRLumWeights lum = MP_HDRLuminanceWeights(&p, 16384.0f);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = sourceRow(b, y);
        uint16_t *d = mapRow(b, y);
        for (int x = 0; x < b.width; ++x, s += 3) {
            const int r = s[0];
            const int g = s[1];
            const int bl = s[2];
            const int rb = r > bl ? r - bl : bl - r;
            const int rg = r > g ? r - g : g - r;
            const int gb = g > bl ? g - bl : bl - g;
            // Each channel difference is weighted by the luminance weight of
            // the third channel: |R - B| by green, |R - G| by blue, |G - B| by red.
            int c = (rb * lum.g + rg * lum.b + gb * lum.r) >> 14;
            // The largest difference is the sum of the other two, so the three total at most
            // 131070; times 16384 that is 2147450880, which still fits int. The cap matters when
            // damaged weights sum to more than 1.
            c = c < 65535 ? c : 65535;
            // A grey pixel has c = 0 and, with a positive power, gets weight 1 whatever its
            // luminance.
            d[x] = MP_HDRWeight(MP_temp_table[c] * MP_temp2_table[lum.Of(s)]);
        }
    }
}

int MP_calcPixelHDRaverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 2);
    // p[2][0] held to 0..1 gives 1..65535; a value that is not a number 1.
    block.weight_value = MP_HDRWeight(p->p[2][0]);
    // The task reads only weight_value and the map's geometry, so neither the derived rows nor a
    // table stage is needed.
    MP_RunBlockStage(MP_Task_calcPixelHDRaverage, MP_MakeTaskParams(&block, p), static_cast<int>(height), false);
    return 0;
}

int MP_calcPixelFastHDRentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    return runTableOperator(width, height, src, dst, p, MP_TaskPre1_calcPixelFastHDRentropy,
                            MP_Task_calcPixelFastHDRentropy);
}

int MP_calcPixelFastHDRmaxentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    return runTableOperator(width, height, src, dst, p, MP_TaskPre1_calcPixelFastHDRmaxentropy,
                            MP_Task_calcPixelFastHDRmaxentropy);
}

int MP_calcPixelFastHDRabsdist(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    return runTableOperator(width, height, src, dst, p, MP_TaskPre1_calcPixelFastHDRabsdist,
                            MP_Task_calcPixelFastHDRabsdist);
}

int MP_calcPixelFastHDRrgbabsdist(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    return runTableOperator(width, height, src, dst, p, MP_TaskPre1_calcPixelFastHDRrgbabsdist,
                            MP_Task_calcPixelFastHDRrgbabsdist);
}

int MP_calcPixelFastHDRdistance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    return runTableOperator(width, height, src, dst, p, MP_TaskPre1_calcPixelFastHDRdistance,
                            MP_Task_calcPixelFastHDRdistance);
}

int MP_calcPixelFastHDRrgrbgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 2);
    MP_SetHDRRows(block, p);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // Both tables belong to the engine, so no buffer is requested and this entry has no failure
    // return; the lock keeps other operators off them until the main stage is done.
    MP_RunTableStage(MP_TaskPre1_calcPixelFastHDRrgrbgb, params, MP_TABLE_SIZE);
    MP_RunBlockStage(MP_Task_calcPixelFastHDRrgrbgb, params, static_cast<int>(height), false);
    return 0;
}

void MP_RegisterHDRTableOperators()
{
    // Only entries are bound by name; their tasks are reached through the function pointers the
    // entries pass on.
    MP_RegisterKernel("MP_calcPixelHDRaverage", MP_calcPixelHDRaverage);
    MP_RegisterKernel("MP_calcPixelFastHDRentropy", MP_calcPixelFastHDRentropy);
    MP_RegisterKernel("MP_calcPixelFastHDRmaxentropy", MP_calcPixelFastHDRmaxentropy);
    MP_RegisterKernel("MP_calcPixelFastHDRabsdist", MP_calcPixelFastHDRabsdist);
    MP_RegisterKernel("MP_calcPixelFastHDRrgbabsdist", MP_calcPixelFastHDRrgbabsdist);
    MP_RegisterKernel("MP_calcPixelFastHDRdistance", MP_calcPixelFastHDRdistance);
    MP_RegisterKernel("MP_calcPixelFastHDRrgrbgb", MP_calcPixelFastHDRrgrbgb);
}
