// Synthetic exposure and re-exposure: the two operators that derive the
// brighter and darker exposures of a series from one loaded picture.
//
// Both are point operators: each evaluates its power curve once per index
// into a 65,536-entry table and then does table lookups per pixel, reading
// every sample before writing the same position, so source and destination
// may be the same picture. Neither has a layer row, region shapes or
// progress messages.

#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <cstdlib>
#include <memory>

namespace {

// An exposure value as the operators use it: 0..1, 0.5 being the picture as
// loaded. A preset or project file can carry anything; beyond 1.5 the curve's
// base 1.5 - c turns negative and the power undefined, so the value is held
// to its range and a value that is not a number counts as the neutral 0.5.
float exposureValue(float v)
{
    if (!(v == v))
        return 0.5f;
    return MP_clamp(v, 0.0f, 1.0f);
}

// The pictures are read as rows of RGB triples with no gap; the rows of one
// task lie one after the other, so a task's range is one run of samples.
size_t samplesOfRows(const STaskParamsV &block, int first, int end)
{
    return static_cast<size_t>(end - first) * static_cast<size_t>(block.width) * 3;
}

// The luminance curve of the synthetic exposure: f = (lum + 0.001)^(x - 1),
// sampled on the table grid. Weights that do not sum to 1 (a damaged
// record) can push the index past the table; it is held to the last entry.
template <bool Brighten>
void syntheticExposeRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float *curve = block->table;
    const float lumr = p->lumr;
    const float lumg = p->lumg;
    const float lumb = p->lumb;
    const float offset = Brighten ? 0.5f * block->exposure_distance : -0.125f * block->exposure_distance;

    const int first = params.First();
    const uint16_t *s = block->SourceRow(first);
    uint16_t *d = block->DestinationRow(first);
    const size_t count = samplesOfRows(*block, first, params.End());
    for (size_t i = 0; i < count; i += 3) {
        const float r = static_cast<float>(s[i]) * MP_INV65535;
        const float g = static_cast<float>(s[i + 1]) * MP_INV65535;
        const float b = static_cast<float>(s[i + 2]) * MP_INV65535;
        const float lum = lumr * r + lumg * g + lumb * b;
        const float f = curve[MP_TruncToIndex((lum + 0.001f) * 65535.0f, MP_TABLE_SIZE)];
        // Brightening never goes below 0 and darkening never above 1; the
        // store clamps both ends and turns a NaN from a damaged record into 0.
        d[i] = MP_StoreChannel(r * f + offset);
        d[i + 1] = MP_StoreChannel(g * f + offset);
        d[i + 2] = MP_StoreChannel(b * f + offset);
    }
}

} // namespace

void MP_TaskPre_calcPixelReExposePicture(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    uint16_t *table = block->level_table;
    const float e = block->exposure_current * block->exposure_target;
    // e lies in 0.24..4.2 for exposure values 0..1, so every power lies in
    // 0..1 and the conversion cannot overflow.
    for (int i = params.First(); i < params.End(); ++i)
        table[i] = static_cast<uint16_t>(static_cast<int>(MP_pow(static_cast<float>(i) * MP_INV65535, e) * 65535.0f));
}

void MP_Task_calcPixelReExposePicture(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const uint16_t *table = block->level_table;
    const int first = params.First();
    const uint16_t *s = block->SourceRow(first);
    uint16_t *d = block->DestinationRow(first);
    const size_t count = samplesOfRows(*block, first, params.End());
    // One lookup per sample over the whole range. Eight samples are read
    // before any is written: in place (s == d) that keeps every read ahead of
    // the write to its position, and the loads and lookups of a group need
    // not wait for the stores of the group before.
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint16_t v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = s[i + k];
        for (int k = 0; k < 8; ++k)
            v[k] = table[v[k]];
        for (int k = 0; k < 8; ++k)
            d[i + k] = v[k];
    }
    for (; i < count; ++i)
        d[i] = table[s[i]];
}

int MP_calcPixelReExposePicture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    // The table is the call's own, not the shared scratch buffer: callers run
    // this operator on pictures that may live in that buffer.
    const std::unique_ptr<uint16_t, decltype(&std::free)> table(
        static_cast<uint16_t *>(MP_Malloc(MP_TABLE_SIZE * sizeof(uint16_t))), &std::free);
    if (!table)
        return -1;

    const float current = exposureValue(p->p[0][0]);
    const float target = exposureValue(p->p[1][0]);

    STaskParamsV &block = TaskParamsV;
    // Every caller passes RGB48 pictures; the item sizes would only size
    // copies, and these operators copy nothing.
    block.SetPictures(width, height, src, dst, 6, 6);
    block.level_table = table.get();
    block.exposure_current = 1.0f / MP_pow(1.5f - current, 1.3f);
    block.exposure_target = MP_pow(1.5f - target, 1.3f);

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre_calcPixelReExposePicture, params, MP_TABLE_SIZE);
    MP_RunRowStage(MP_Task_calcPixelReExposePicture, params, static_cast<int>(height));
    block.level_table = nullptr;
    return 0;
}

void MP_TaskPre1_calcPixelSyntheticExposePicture(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float *curve = block->table;
    const float exponent = block->exposure_exponent - 1.0f;
    for (int i = params.First(); i < params.End(); ++i)
        curve[i] = MP_pow(static_cast<float>(i) * MP_INV65535, exponent);
}

void MP_Task1_calcPixelSyntheticExposePicture(TaskFuncParams params) { syntheticExposeRows<true>(params); }

void MP_Task2_calcPixelSyntheticExposePicture(TaskFuncParams params) { syntheticExposeRows<false>(params); }

int MP_calcPixelSyntheticExposePicture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                       unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    const float s = exposureValue(p->p[0][0]);
    const bool brighten = s > 0.5f;
    const float v = brighten ? 2.0f * (s - 0.5f) : 2.0f * (0.5f - s);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 6);
    block.table = MP_temp_table;
    block.exposure_distance = v;
    block.exposure_exponent = brighten ? 1.0f / (1.0f + 2.0f * v) : 1.0f + 2.0f * v;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelSyntheticExposePicture, params, MP_TABLE_SIZE);
    MP_RunRowStage(brighten ? MP_Task1_calcPixelSyntheticExposePicture : MP_Task2_calcPixelSyntheticExposePicture,
                   params, static_cast<int>(height));
    return 0;
}
