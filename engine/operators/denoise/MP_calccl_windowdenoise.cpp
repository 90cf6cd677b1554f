// Windowed denoise: colour clouds, banding, chroma noise and luminance
// flattening over the stepped window of the windowed kernel.
//
// Colour clouds, banding and chroma noise weigh every window sample by the
// kernel weight and by the closeness of its luminance to the centre's (a
// bilateral weight); flattening weighs all samples the same. Colour clouds,
// banding and chroma noise read source pixels all over the window, so they
// stage their result in the scratch buffer and copy it at the end (the source
// may be the destination). Flattening reads only the pixel itself from the
// source and its window from the luminance picture, so it writes straight
// into the destination.
//
// A window can hold no sample (one-row pictures, or the first row and column
// when a radius forced to 1 meets a step of 3 or more); such a pixel keeps its
// colour, and no quotient or table index is formed from its empty sums.
#include "engine/operators/denoise/MP_calccl_windowdenoise.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kC = 1.52590219e-05f;
constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// 0.001 x 10 in single precision: one unit in the last place above 0.01f.
constexpr float kCloudsEpsilon = 0.0100000007f;

const MP_KernelRule kStandardRule{500.0f, 1.0f, 0};
const MP_KernelRule kFlattenRule{50.0f, 1.0f, 0};
const MP_KernelRule kChromaRule{50.0f, 3.0f, 4};

// ---------------------------------------------------------------------------
// Table stages.

void fillCurve(const MP_Params *p, int first, int end)
{
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
}

struct STableRange
{
    const MP_Params *p;
    const STaskParamsV *block;
    int first;
    int end;
};

STableRange tableRange(TaskFuncParams params)
{
    STableRange r{static_cast<const MP_Params *>(params.aux), static_cast<const STaskParamsV *>(params.block),
                  std::max(params.First(), 0), std::min(params.End(), MP_TABLE_SIZE)};
    fillCurve(r.p, r.first, r.end);
    return r;
}

void fillRangeWeights(const STableRange &r)
{
    for (int i = r.first; i < r.end; ++i)
        MP_temp3_table[i] = 1.0f / (static_cast<float>(i) * kC + kCloudsEpsilon);
}

// The chroma filter's main pass: row blocks, each cut into column strips,
// with a progress message after blocks 0, 4, 8, ...
void runStripPass(MP_TaskFunction task, TaskFuncParams params, int width, int height)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const float fh = static_cast<float>(height);
    const float fw = static_cast<float>(width);
    const float fn = static_cast<float>(n);
    const int blocks = std::max(1, MP_TruncToInt(fh / (64.0f * fn)));
    const float fb = static_cast<float>(blocks);
    for (int b = 0; b < blocks; ++b) {
        const int first = std::max(0, MP_TruncToInt(static_cast<float>(b) / fb * fh));
        const int end = std::min(height, MP_TruncToInt(static_cast<float>(b + 1) / fb * fh));
        for (int m = 0; m < n && end > first; ++m) {
            const int c0 = std::max(0, MP_TruncToInt(fw * (static_cast<float>(m) / fn)));
            const int c1 = std::min(width, MP_TruncToInt(static_cast<float>(m + 1) / fn * fw));
            if (c1 <= c0)
                continue;
            params.extra = static_cast<uint64_t>(static_cast<uint32_t>(c0))
                | (static_cast<uint64_t>(static_cast<uint32_t>(c1)) << 32);
            params.SetRange(first, end);
            C_AddTask(task, params);
        }
        C_WaitTasks();
        if (b % 4 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(end) / fh * _progressdelta);
    }
}

// ---------------------------------------------------------------------------
// Entries.

struct SWindowOperator
{
    MP_KernelRule rule;
    MP_TaskFunction table;
    MP_TaskFunction full;
    MP_TaskFunction neutral;
    bool strips; // main pass in column strips (chroma filter)
};

// Colour clouds, banding and chroma noise: luminance in an own buffer, result
// staged in the scratch buffer and copied into the destination.
int runStaged(const SWindowOperator &op, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, kGeometryRow,
                     MP_WindowedFrame::EBuffers::ScratchAndLuminance, op.rule))
        return -1;
    const MP_WindowKernel &kernel = frame.kernel;
    uint16_t *staged = frame.scratch;
    STaskParamsV &block = *frame.block;
    block.strength = p->p[1][0];
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    MP_RunLuminanceStage(params, h);
    MP_RunKernelRowStage(params, kernel.radius);
    MP_RunTableStage(op.table, params);

    MP_SetLayerFields(block, p, kLayerRow);
    // Planes of the source's channels for the eight-pixel sums, where the
    // source holds 3 values per pixel and the memory can be had (else the
    // sums take the pixels apart as they go; the results are the same).
    MP_Buffer16 planes;
    if (block.SourceStep() == 3)
        planes = MP_Malloc16(pixels * 3);
    if (planes) {
        block.colour_planes = planes.get();
        MP_RunRowStage(MP_TaskPrePlanes_calcPixelWindowDenoise, params, h);
    }
    const MP_TaskFunction task = MP_IsFullBlend(p, kLayerRow) ? op.full : op.neutral;
    if (op.strips)
        runStripPass(task, params, w, h);
    else
        MP_RunMainPass(task, params, h, 1);
    block.colour_planes = nullptr;

    // A cancelled pass leaves rows of the staged picture unwritten: the
    // destination then keeps what it held.
    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, staged, pixels * dstItemSize);
    return 0;
}

} // namespace

void MP_TaskPre1_calcPixelColorClouds(TaskFuncParams params)
{
    const STableRange r = tableRange(params);
    fillRangeWeights(r);
    const float e = r.block->strength * 1.95f + 0.05f;
    for (int i = r.first; i < r.end; ++i) {
        const float v = std::pow(static_cast<float>(i) * kC, e);
        MP_temp_table[i] = v * v;
    }
}

void MP_TaskPre1_calcPixelDeNoiseBanding(TaskFuncParams params)
{
    const STableRange r = tableRange(params);
    fillRangeWeights(r);
    const float e = r.block->strength * 1.45f + 0.05f;
    for (int i = r.first; i < r.end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) * kC, e);
}

void MP_TaskPre1_calcPixelDeNoiseColor(TaskFuncParams params)
{
    const STableRange r = tableRange(params);
    MP_FillTwoSidedTable(MP_temp4_table, r.first, r.end,
                         [](int i) { return 1.0f / (static_cast<float>(i) * kC + 0.001f); });
}

void MP_TaskPre1_calcPixelDeNoiseFlatten(TaskFuncParams params)
{
    const STableRange r = tableRange(params);
    const float e = r.block->strength * 1.49f + 0.01f;
    for (int i = r.first; i < r.end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) * kC, e);
}

void MP_TaskPre2_calcPixelColorClouds(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelDeNoiseBanding(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelDeNoiseColor(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelDeNoiseFlatten(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre3_calcPixelColorClouds(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelDeNoiseBanding(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelDeNoiseColor(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

int MP_calcPixelColorClouds(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SWindowOperator op{kStandardRule, MP_TaskPre1_calcPixelColorClouds, MP_Task_calcPixelColorClouds,
                             MP_Task_calcPixelColorCloudsReduced_split, false};
    return runStaged(op, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelDeNoiseBanding(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SWindowOperator op{kStandardRule, MP_TaskPre1_calcPixelDeNoiseBanding, MP_Task_calcPixelDeNoiseBanding,
                             MP_Task_calcPixelDeNoiseBandingReduced_split, false};
    return runStaged(op, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelDeNoiseColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SWindowOperator op{kChromaRule, MP_TaskPre1_calcPixelDeNoiseColor, MP_Task_calcPixelDeNoiseColor,
                             MP_Task_calcPixelDeNoiseColorReduced, true};
    return runStaged(op, width, height, src, dst, srcItemSize, dstItemSize, p);
}

// The luminance picture lives in the scratch buffer and the main tasks write
// the destination directly: each reads its own pixel's colour before writing
// it, and its window only from the luminance picture, so it works in place.
int MP_calcPixelDeNoiseFlatten(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const MP_WindowKernel kernel = MP_calcWindowKernel(p, kFlattenRule);
    auto *luminance = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
    if (!luminance)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, 6, 6);
    block.luminance = luminance;
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    block.strength = p->p[1][0];
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    MP_RunLuminanceStage(params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseFlatten, params);
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunMainPass(MP_IsFullBlend(p, kLayerRow) ? MP_Task_calcPixelDeNoiseFlatten
                                                : MP_Task_calcPixelDeNoiseFlattenReduced_split,
                   params, h, 1);
    return 0;
}

void MP_RegisterWindowDenoiseOperators()
{
    MP_RegisterKernel("MP_calcPixelColorClouds", MP_calcPixelColorClouds);
    MP_RegisterKernel("MP_calcPixelDeNoiseBanding", MP_calcPixelDeNoiseBanding);
    MP_RegisterKernel("MP_calcPixelDeNoiseColor", MP_calcPixelDeNoiseColor);
    MP_RegisterKernel("MP_calcPixelDeNoiseFlatten", MP_calcPixelDeNoiseFlatten);
}
