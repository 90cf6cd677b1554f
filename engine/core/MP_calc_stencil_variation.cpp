// The variation picture of the stencil window: the root mean square of each
// pixel's luminance differences to its eight neighbours (after a light
// blur), through a curve that lifts weak variations, stretched between its
// darkest and brightest value. Spots and dust stand out as bright rings on
// an even grey.

#include "engine/core/MP_calc_stencil.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The three stages get their inputs through this block. The single static instance is filled and
// read only under the engine lock, so two calls cannot mix their pictures.
struct SVariationBlock
{
    int width = 0;
    int height = 0;
    const uint16_t *source = nullptr;
    uint16_t *target = nullptr;
    int16_t *scratch = nullptr;
    float exponent = 0.0f; // 2 e of the curve
    int mix = 0;           // k
};

SVariationBlock s_variation;

} // namespace

// Reduces each source row to one luminance value per pixel. Since the stage completes before
// anything is written to target, source and target may be the same buffer.
void MP_TaskPre2_StencilCalcVariationToBuffer(TaskFuncParams params)
{
    const SVariationBlock &b = *static_cast<const SVariationBlock *>(params.block);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *pixel = b.source + static_cast<size_t>(y) * b.width * 3;
        int16_t *out = b.scratch + static_cast<size_t>(y) * b.width;
        // The weights add up to 4 and the shift divides by 8, so white gives 262140 >> 3 = 32767,
        // the largest int16_t.
        for (int x = 0; x < b.width; ++x, pixel += 3)
            out[x] = static_cast<int16_t>((pixel[0] + 2 * pixel[1] + pixel[2]) >> 3);
    }
}

// Tabulates the curve for the 65536 values that the last stage can look up, which saves a power
// per pixel.
void MP_TaskPre1_StencilCalcVariationToBuffer(TaskFuncParams params)
{
    const SVariationBlock &b = *static_cast<const SVariationBlock *>(params.block);
    const int end = std::min(params.End(), 65536);
    for (int i = std::max(params.First(), 0); i < end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) / 65535.0f, b.exponent) * 65535.0f;
}

// Reads neighbouring rows from the finished scratch and writes only its own target rows, so the
// parts need no order among themselves.
void MP_MT_StencilCalcVariationToBuffer(TaskFuncParams params)
{
    const SVariationBlock &b = *static_cast<const SVariationBlock *>(params.block);
    const int W = b.width;
    const int H = b.height;
    const int keep = 256 - b.mix;
    for (int y = params.First(); y < params.End(); ++y) {
        // Beyond the border the nearest row or column stands in. A corner pixel thus meets itself
        // three times with difference 0, while the divisor stays 8.
        const int16_t *rows[3] = {b.scratch + static_cast<size_t>(std::max(y - 1, 0)) * W,
                                  b.scratch + static_cast<size_t>(y) * W,
                                  b.scratch + static_cast<size_t>(std::min(y + 1, H - 1)) * W};
        uint16_t *out = b.target + static_cast<size_t>(y) * W * 3;
        for (int x = 0; x < W; ++x, out += 3) {
            const int columns[3] = {std::max(x - 1, 0), x, std::min(x + 1, W - 1)};
            const float c = static_cast<float>(rows[1][x]);
            float S = 0.0f;
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) {
                    if (r == 1 && k == 1)
                        continue;
                    const float d = c - static_cast<float>(rows[r][columns[k]]);
                    S += d * d;
                }
            // The factor is 1 / (8 * 32767^2), which turns the sum into a mean square relative to
            // full scale. Eight differences of 32767 give 65535; the limit keeps the index within
            // the filled part of the table.
            const int v = std::min(static_cast<int>(std::sqrt(S * 1.1642243e-10f) * 65535.0f), 65535);
            const int g = static_cast<int>(MP_temp_table[v]) * b.mix;
            // The weights mix and keep add up to 256, so the result stays within 16 bits.
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = static_cast<uint16_t>((g + out[ch] * keep) >> 8);
        }
    }
}

void MP_UI_StencilCalcVariationToBuffer(int width, int height, const uint16_t *source, uint16_t *target,
                                        float intensity)
{
    if (!source || !target || width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_Buffer<int16_t> scratch = MP_MallocArray<int16_t>(pixels);
    if (!scratch)
        return;
    // std::clamp would let a NaN through, and the conversion of mix to int would then be
    // undefined.
    const float x = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, 1.0f);

    // Held to the end of the function, because the stages share s_variation and MP_temp_table.
    CEngineLocker lock;
    SVariationBlock &b = s_variation;
    b.width = width;
    b.height = height;
    b.source = source;
    b.target = target;
    b.scratch = scratch.get();
    // The exponent runs from 1.6 at intensity 0 to 0.6 at 1. A variation of 655 becomes about 41
    // with the first and about 4130 with the second.
    b.exponent = 2.0f * (0.8f - 0.5f * x);
    b.mix = static_cast<int>(256.0f * (0.96f + 0.04f * x));
    const TaskFuncParams params = MP_MakeTaskParams(&b, nullptr);

    // The order matters: luminance, blur in place, curve table, then the differences that need
    // both the blurred scratch and the table.
    MP_RunRowStage(MP_TaskPre2_StencilCalcVariationToBuffer, params, height);
    auto blur = std::make_unique<MP_Params>();
    MP_ClearParams(blur.get());
    blur->p[0][0] = 6.0f;
    blur->p[1][0] = 2.0f;
    MP_BlurSignedShortBuffer(width, height, scratch.get(), scratch.get(), 2, 2, blur.get());
    MP_RunTableStage(MP_TaskPre1_StencilCalcVariationToBuffer, params, 65536);
    MP_RunRowStage(MP_MT_StencilCalcVariationToBuffer, params, height);
    // The static block outlives this call, so its pointers are cleared before the scratch is
    // freed.
    b.scratch = nullptr;
    b.source = nullptr;
    b.target = nullptr;
    scratch.reset();

    // The darkest variation becomes black and the brightest white.
    auto stretch = std::make_unique<MP_Params>();
    MP_ClearParams(stretch.get());
    stretch->loopstep = MP_UI_GetLoopstep();
    MP_UI_GetLuminanzConvRGB(&stretch->lumr, &stretch->lumg, &stretch->lumb);
    // Measures the finished variation in target, so it has to follow the last stage; the stretch
    // then works on target in place.
    MP_UI_GetMinMaxLuminance(target, &stretch->lummin, &stretch->lummax, static_cast<float>(width),
                             static_cast<float>(height));
    stretch->previewscalingfactor = 1.0f;
    stretch->kernel_exponent = MP_UI_GetKernelExponent();
    stretch->p[0][0] = 0.0f;
    stretch->p[0][1] = 100.0f;
    MP_calcPixelautomaticbwpoint(static_cast<unsigned>(width), static_cast<unsigned>(height), target, target, 6, 6,
                                 stretch.get());
}
