#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_settings.h"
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

void MP_RegisterSharpenOperators()
{
    MP_RegisterKernel("MP_calcPixelDeNoiseMinMax", MP_calcPixelDeNoiseMinMax);
    MP_RegisterKernel("MP_calcPixelHDLumSharpen", MP_calcPixelHDLumSharpen);
    MP_RegisterKernel("MP_calcPixelUHDLumSharpen", MP_calcPixelUHDLumSharpen);
    MP_RegisterKernel("MP_calcPixelLocalContrast", MP_calcPixelLocalContrast);
    MP_RegisterKernel("MP_calcPixelMaskLocalContrast", MP_calcPixelMaskLocalContrast);
}

namespace {

constexpr int kCurveRow = 1;
constexpr int kLayerRow = 2;
constexpr int kGeometryRow = 3;
constexpr float kC = 1.52590219e-05f;

MP_MinMaxShape shapeOf(const STaskParamsV *block)
{
    const float t = block->minmax_strength;
    return MP_MinMaxShape{t, 1.0f + (1.0f - t * t * t * t) * 10.0f, std::pow(t, 0.25f)};
}

// Factor U that scales the pixel at (x, y) toward its neighbourhood's mean
// luminance; 1 for a black centre or a flat neighbourhood.
inline float filterFactor(const STaskParamsV *block, const MP_MinMaxShape &shape, bool panorama, int x, int y)
{
    const int w = block->width;
    const uint16_t *lum = block->luminance;
    const int e = lum[static_cast<size_t>(y) * w + x];
    if (e == 0)
        return 1.0f;
    const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, block->height - 1)};
    int left, right;
    if (panorama) {
        left = MP_WrapColumn(x - 1, w);
        right = MP_WrapColumn(x + 1, w);
    } else {
        left = std::max(x - 1, 0);
        right = std::min(x + 1, w - 1);
    }
    const int cols[3] = {left, x, right};
    int mx = 0, mn = 65535, sum = 0;
    for (int row : rows) {
        const uint16_t *line = lum + static_cast<size_t>(row) * w;
        for (int col : cols) {
            const int v = line[col];
            mx = std::max(mx, v);
            mn = std::min(mn, v);
            sum += v;
        }
    }
    if (mx - mn <= 0)
        return 1.0f;
    float r = static_cast<float>(mx - mn) * kC * shape.gain;
    float s;
    if (r > 1.0f) {
        r = 1.0f;
        s = 0.0f;
    } else {
        s = 1.0f - r;
    }
    return (1.0f - shape.damping) + (static_cast<float>(sum) * MP_temp_table[e] * s + r) * shape.damping;
}

} // namespace

MP_MinMaxShape MP_calcMinMaxShape(float strength)
{
    STaskParamsV block;
    block.minmax_strength = std::pow(strength, 0.25f) * 0.99f;
    return shapeOf(&block);
}

void MP_TaskPre1_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = 0.111111f / (static_cast<float>(i) + 0.001f);
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTable(first, end, MP_temp2_table, c[0], c[2], c[4], c[6], c[8], c[10], c[1], c[3], c[5], c[7],
                        c[9], c[11]);
}

void MP_TaskPre2_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    MP_TaskPreLum_calcPixelStages(params);
}

void MP_Task_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_MinMaxShape shape = shapeOf(block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            float gamma = 1.0f;
            if (p->geometry_needed != 0) {
                gamma = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                if (!(gamma > 0.0f)) {
                    MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, gamma, d);
                    continue;
                }
            }
            const MP_RGBf c = MP_LoadPixel(s);
            const float u = filterFactor(block, shape, panorama, x, y);
            const float f = MP_temp2_table[block->luminance[static_cast<size_t>(y) * block->width + x]];
            const float k = 1.0f - f;
            const MP_RGBf t{c.r * k + (c.r * u) * f, c.g * k + (c.g * u) * f, c.b * k + (c.b * u) * f};
            MP_FinishPixel(s, t, block->layer_method, block->opacity, gamma, d);
        }
    }
}

void MP_Task_calcPixelDeNoiseMinMaxReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_MinMaxShape shape = shapeOf(block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            const float u = filterFactor(block, shape, panorama, x, y);
            const float f = MP_temp2_table[block->luminance[static_cast<size_t>(y) * block->width + x]];
            const float o = (1.0f - f) + f * u;
            for (int k = 0; k < 3; ++k) {
                const float v = static_cast<float>(s[k]) * o;
                d[k] = !(v > 0.0f) ? 0 : (v > 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v)));
            }
        }
    }
}

int MP_calcPixelDeNoiseMinMax(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *luminance = static_cast<uint16_t *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint16_t)));
    if (!luminance)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    const bool full = MP_IsFullBlend(p, kLayerRow);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunLuminanceStage(params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseMinMax, params);

    block.minmax_strength = std::pow(std::max(p->p[0][0], 0.0f), 0.25f) * 0.99f;
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelDeNoiseMinMax : MP_Task_calcPixelDeNoiseMinMaxReduced, params, h, 8);
    return 0;
}
