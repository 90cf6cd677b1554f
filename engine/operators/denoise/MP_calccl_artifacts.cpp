#include "engine/operators/denoise/MP_calccl_artifacts.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/denoise/MP_calccl_median.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kC = 1.52590219e-05f;
// The channel mean on the 0..1 scale, deliberately with 0.3333 rather than 1/3.
constexpr float kMeanScale = 0.3333f / 65535.0f;

constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// Sliders 0..1 give 1..9 scales beyond the pixel; radii then stay below 512
// and every scale above radius 7 samples an 8 x 8 grid.
constexpr int kMaxScaleCount = 9;
constexpr int kMaxScales = kMaxScaleCount + 2;

struct SScale
{
    int radius; // B = 2^i - 1
    int step;   // sampling step S of the grid
    int side;   // K = trunc(2B / S) + 1 samples per grid row and column
    float weight;
};

int scaleStep(int radius)
{
    int step = 1;
    for (int bound = 3; radius > bound && step < 256; bound = bound * 2 + 1)
        step *= 2;
    return step;
}

// The scales a pixel averages over: scale 0 (the pixel itself) always, then
// radii 1, 3, 7, ... while they stay within 2^L and below the width.
int buildScales(int scaleCount, float falloff, int width, SScale *scales)
{
    const float exponent = 1.0f + 8.0f * falloff;
    const float span = static_cast<float>(2 * scaleCount + 1);
    int n = 0;
    for (int i = 0; i < kMaxScales; ++i) {
        const int radius = (1 << i) - 1;
        if (i > 0 && (radius > (1 << scaleCount) || radius >= width))
            break;
        const int step = scaleStep(radius);
        scales[n++] = SScale{radius, step, 2 * radius / step + 1,
                             std::pow(1.0f - static_cast<float>(i) / span, exponent)};
    }
    return n;
}

inline uint16_t storeLevel(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

} // namespace

MP_HOT_TASK void MP_TaskLayer_calcPixelRemoveArtifacts(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->SourceStep();
    SScale scales[kMaxScales];
    const int scaleCount = buildScales(block->scale_count, block->falloff, w, scales);

    for (int y = std::max(params.First(), 0); y < std::min(params.End(), h); ++y) {
        const uint16_t *row = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        uint16_t *mask = block->luminance + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint16_t *px = row + x * step;
            const float y0 = static_cast<float>(px[0] + px[1] + px[2]) * kMeanScale;
            float mean[3] = {0.0f, 0.0f, 0.0f};
            float weightSum = 0.0f;
            float squares = 0.0f;
            int count = 0;
            for (int k = 0; k < scaleCount; ++k) {
                const SScale &sc = scales[k];
                int sum[3] = {0, 0, 0};
                // Rows are repeated at the top and bottom as columns are at
                // the sides, so every scale holds its full K x K grid and
                // its divisor K^2 holds at the borders too.
                for (int dy = -sc.radius; dy <= sc.radius; dy += sc.step) {
                    const uint16_t *srow = block->SourceRow(std::clamp(y + dy, 0, h - 1));
                    for (int dx = -sc.radius; dx <= sc.radius; dx += sc.step) {
                        const uint16_t *q = srow + static_cast<size_t>(std::clamp(x + dx, 0, w - 1)) * step;
                        sum[0] += q[0];
                        sum[1] += q[1];
                        sum[2] += q[2];
                        const float diff = static_cast<float>(q[0] + q[1] + q[2]) * kMeanScale - y0;
                        squares += diff * diff;
                    }
                }
                const float area = static_cast<float>(sc.side * sc.side);
                for (int c = 0; c < 3; ++c)
                    mean[c] += static_cast<float>(sum[c]) * sc.weight / area;
                weightSum += sc.weight;
                count += sc.side * sc.side;
            }
            const float v = squares / static_cast<float>(count);
            mask[x] = storeLevel((1.0f - v) * 65535.0f);
            float keep = 1.5f * std::sqrt(v);
            float smooth;
            if (keep > 1.0f) {
                keep = 1.0f;
                smooth = 0.0f;
            } else {
                smooth = 1.0f - keep;
            }
            uint16_t *o = out + static_cast<size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                o[c] = storeLevel(static_cast<float>(px[c]) * keep + (mean[c] / weightSum) * smooth);
        }
    }
}

int MP_calcPixelRemoveArtifacts(unsigned width, unsigned height, const uint16_t * /*src*/, uint16_t *dst,
                                unsigned /*srcItemSize*/, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 smoothed(static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t))));
    MP_Buffer16 mask(smoothed ? static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t))) : nullptr);
    if (!smoothed || !mask)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The picture to clean is the destination; the smoothed picture keeps
    // three values per pixel whatever the destination's pixel size.
    block.SetPictures(width, height, dst, smoothed.get(), dstItemSize, 6);
    block.luminance = mask.get();
    block.falloff = 1.0f - p->p[0][0];
    block.scale_count = std::clamp(MP_TruncToInt(1.0f + 8.0f * p->p[1][0]), 0, kMaxScaleCount);
    {
        // The smoothing pass covers the first 70 % of the call's progress.
        const float delta = _progressdelta;
        _progressdelta = delta * 0.7f;
        MP_RunMainPass(MP_TaskLayer_calcPixelRemoveArtifacts, params, h, 1);
        _progressdelta = delta;
    }

    // A cancelled smoothing pass left the smoothed picture unwritten: the
    // picture stays as it was.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;

    // Serial error diffusion: each pixel reads the error its left and upper
    // neighbours passed on, so the order row by row, left to right, is part
    // of the result.
    float levelSlider = p->p[2][0];
    levelSlider = levelSlider > 0.0f ? std::min(levelSlider, 1.0f) : 0.0f; // NaN: all levels
    const float levels = (1.0f - std::pow(levelSlider, 0.001f)) * 65521.0f + 14.0f;
    const float invLevels = 1.0f / levels;
    MP_SetLayerFields(block, p, kLayerRow);
    const int method = block.layer_method;
    const float opacity = block.opacity;
    const size_t step = dstItemSize / sizeof(uint16_t);
    uint16_t *sm = smoothed.get();
    const uint16_t *flat = mask.get();
    auto diffuse = [&](int x, int y, const int *e, int weight) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const int m = flat[i];
        uint16_t *q = sm + i * 3;
        for (int c = 0; c < 3; ++c)
            q[c] = static_cast<uint16_t>(std::clamp(q[c] + ((e[c] * weight * m) >> 11), 0, 65535));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            uint16_t *px = dst + i * step;
            const MP_RGBf a = MP_LoadPixel(px);
            float g = 1.0f;
            if (p->geometry_needed != 0) {
                g = MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p);
                if (!(g > 0.0f)) {
                    MP_StorePixel(px, a);
                    continue;
                }
            }
            const uint16_t *s = sm + i * 3;
            float z[3];
            int e[3];
            bool any = false;
            for (int c = 0; c < 3; ++c) {
                const float sc = static_cast<float>(s[c]) * kC;
                z[c] = static_cast<float>(static_cast<int>(levels * sc)) * invLevels;
                e[c] = static_cast<int>((sc - z[c]) * 128.0f);
                any = any || e[c] != 0;
            }
            if (any) {
                const bool below = y < h - 1;
                if (x < w - 1)
                    diffuse(x + 1, y, e, 7);
                if (below && x >= 2)
                    diffuse(x - 1, y + 1, e, 3);
                if (below)
                    diffuse(x, y + 1, e, 5);
                if (below && x < w - 1)
                    diffuse(x + 1, y + 1, e, 1);
            }
            MP_RGBf c = MP_calcLayerMethodOpacity(method, a, MP_RGBf{z[0], z[1], z[2]}, opacity);
            c = MP_calcGeometryMethodBlend(a, c, g);
            MP_StorePixel(px, c);
        }
        if (y % 1024 == 0)
            C_AddMessage(_category,
                         _progressstart + (static_cast<float>(y) / static_cast<float>(h) * 0.3f + 0.7f) * _progressdelta);
    }
    return 0;
}

void MP_RegisterMedianOperators()
{
    MP_RegisterKernel("MP_calcPixelRemoveArtifacts", MP_calcPixelRemoveArtifacts);
    MP_RegisterKernel("MP_calcPixelDeNoiseMedian", MP_calcPixelDeNoiseMedian);
    MP_RegisterKernel("MP_calcPixelDeNoiseGapfill", MP_calcPixelDeNoiseGapfill);
}
