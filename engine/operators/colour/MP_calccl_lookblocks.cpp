// Building blocks of two looks: the flattening blend of the luminance
// flattening and the autumn hue map of the Indian-summer look.

#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_hsv.h"

#include <cmath>

namespace {

constexpr float kUnit = 1.5259022e-05f;

} // namespace

void MP_Task2_calcPixelFlattenLuminance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(block->width);
    const float e = block->flatten_exponent;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *work = block->working + static_cast<size_t>(y) * w * dstStep;
        const size_t row = static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, s += srcStep, work += dstStep) {
            // Weight of the power curve near the target luminance, and of the
            // mix in smooth regions, both with 16384 as 1.
            const int64_t v = MP_itemp_table[block->grey_map[row + x]];
            const int64_t A = block->flatness_map[row + x] >> 2;
            for (int c = 0; c < 3; ++c) {
                const int64_t sc = s[c];
                const int64_t pc = MP_TruncToIndex(65535.0f * std::pow(static_cast<float>(work[c]) * kUnit, e),
                                                   MP_TABLE_SIZE);
                const int64_t mc = ((16384 - v) * sc + v * pc) >> 14;
                const int64_t oc = (mc * A + sc * (16384 - A)) >> 14;
                work[c] = static_cast<uint16_t>(oc < 65535 ? oc : 65535);
            }
        }
    }
}

void MP_TaskMap_calcPixelStyleIndianSummer(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                           float a, float ds, float dv)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i, src += 3, dst += 3) {
        const float r = static_cast<float>(src[0]) * kUnit;
        const float g = static_cast<float>(src[1]) * kUnit;
        const float b = static_cast<float>(src[2]) * kUnit;
        const float v = r > g ? (r > b ? r : b) : (g > b ? g : b);
        // Blue and neutral pixels, and black, are no autumn colours.
        if (b >= v || v < 0.001f
            || (std::fabs(r - g) < 0.05f && std::fabs(r - b) < 0.05f && std::fabs(g - b) < 0.05f)) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            continue;
        }
        MP_HSV hsv = MP_AnalyseHSV(MP_RGBf{r, g, b});
        if (hsv.s > 0.1f && hsv.h >= 50.0f && hsv.h < 130.0f) {
            // Yellow turns less than green: the turn grows from 0 at 50 degrees
            // to the full a x H at 75.
            const float k = hsv.h < 75.0f ? a * hsv.h * ((75.0f - hsv.h) / -25.0f + 1.0f) : a * hsv.h;
            // Dark greens turn furthest, bright ones stay.
            hsv.h = MP_WrapHue(hsv.h - k * std::sqrt(1.0f - hsv.v));
            const float value = hsv.v + dv;
            hsv.v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
            const float s = hsv.s + ds;
            hsv.s = s > 1.0f ? 1.0f : (s < 0.001f ? 0.001f : s);
        }
        MP_RGBf out{r, g, b};
        MP_RebuildHSVSectors(hsv.h * 0.016666666f, hsv.s, hsv.v, &out);
        dst[0] = MP_StoreChannel(out.r);
        dst[1] = MP_StoreChannel(out.g);
        dst[2] = MP_StoreChannel(out.b);
    }
}
