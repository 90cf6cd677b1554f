/*
 * Two tone-cutting operators built on one shared table of brightness factors, indexed by
 * luminance. Both entry points take the engine lock, prepare the region shapes, fill the shared
 * run block and run the table stage; the row tasks then scale a pixel's channels by the entry of
 * its luminance. The table must be complete before the row tasks start, since they only look it
 * up. Posterize writes straight to the destination, while pop art tiles and recolours the picture
 * into a scratch buffer first. The full row tasks blend through the layer and the shapes, the
 * reduced ones store the colour directly.
 */
#include "engine/operators/artistic/MP_calccl_posterize.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPosterizeLayerRow = 1;
constexpr int kPopartLayerRow = 5;

// The run values of the two operators beside the common block.
struct SPosterBlock : STaskParamsV
{
    // Step width on the 0..1 luminance scale. It must stay above 0 because stepTable takes fmod by
    // it; both step formulas bottom out at 0.005.
    float step_q = 1.0f;
    int copies = 1;
    float hue_offset = 0.0f;
    // This field and hue_spread hide base fields of the same names. Code that needs these values
    // must hold an SPosterBlock pointer; through an STaskParamsV pointer it would read the base
    // ones, which are not set here.
    float saturation_shift = 0.0f;
    float hue_spread = 1.0f;
};
// One instance serves both operators and keeps its values between runs, so it is written only
// under the engine lock.
SPosterBlock posterBlock;

// The step table over the task's index range.
void stepTable(TaskFuncParams params)
{
    const auto *block = static_cast<const SPosterBlock *>(params.block);
    const float q = block->step_q;
    const int end = std::min(params.End(), 65536);
    for (int i = params.First(); i < end; ++i) {
        // x = 0 would give 0 / 0 below.
        if (i == 0) {
            MP_temp_table[0] = 0.0f;
            continue;
        }
        const float x = static_cast<float>(i) * 1.5259022e-05f;
        // The entry is a factor, not a level: x rounded down to a multiple of q, divided by x.
        // With q = 0.302, x = 0.5 gives 0.302 / 0.5 = 0.604, then 0.604 x 0.99 + 0.005 = 0.603.
        // Below the first step the factor is just 0.005, so the pixel goes nearly black.
        MP_temp_table[i] = (x - std::fmod(x, q)) / x * 0.99f + 0.005f;
    }
}

// (wR R + wG G + wB B) >> 14 with 64-bit products and 14-bit weights.
struct SLuminance
{
    // Three weights of 1.0 on a white pixel would sum to 3 x 65535 x 16384, about 3.2 billion,
    // more than a 32-bit int holds.
    int64_t r, g, b;
    explicit SLuminance(const MP_Params *p)
        : r(MP_TruncToInt(16384.0f * p->lumr)), g(MP_TruncToInt(16384.0f * p->lumg)),
          b(MP_TruncToInt(16384.0f * p->lumb))
    {
    }
    int operator()(const uint16_t *s) const
    {
        const int64_t l = (s[0] * r + s[1] * g + s[2] * b) >> 14;
        // Weights that sum to more than 1, or negative ones, could leave the table's index range
        // without this clamp.
        return static_cast<int>(std::clamp<int64_t>(l, 0, 65535));
    }
};

template <bool Full>
void posterizeRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SLuminance luminance(p);
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int, int, const uint16_t *s, uint16_t *d, float o) {
        // The factor is fixed before any channel is written, so s and d may be the same pixel. One
        // factor for all three channels keeps their ratios, and with them the hue.
        const float f = MP_temp_table[luminance(s)];
        if constexpr (Full) {
            const MP_RGBf effect{std::min(1.0f, s[0] * f / 65535.0f), std::min(1.0f, s[1] * f / 65535.0f),
                                 std::min(1.0f, s[2] * f / 65535.0f)};
            MP_FinishPixel(s, effect, block->layer_method, block->opacity, o, d);
        } else {
            for (int c = 0; c < 3; ++c) {
                const float v = s[c] * f;
                d[c] = v > 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(v);
            }
        }
    });
}

// A copy coordinate v = x N brought into 1..size by steps of size (0 stays 0),
// then size itself wrapped to 0, as the wrapping sampler reads it.
inline int wrappedCoordinate(int64_t v, int size)
{
    // With size 100, v = 250 loses (249 / 100) x 100 = 200 and gives 50; v = 200 loses 100 and the
    // remaining 100 becomes 0. The result is a valid index 0..size - 1 for any v from 0 up.
    if (v > size)
        v -= ((v - 1) / size) * size;
    return v == size ? 0 : static_cast<int>(v);
}

// One pop-art pixel of copy E from the sample colour.
MP_RGBf popartColour(const SPosterBlock *block, const MP_Params *p, int E, MP_RGBf c)
{
    MP_HSVVariant variant;
    variant.greyIsUnsaturated = true;
    const MP_HSV hsv = MP_AnalyseHSV(c, variant);
    const int N = block->copies;
    // With N = 2, E = 1 and a spread of 1 the copy turns by (0.25 x 0.8 - 0.4) x 360 = -72
    // degrees. At the largest spread of 11 and E / N^2 = 0.99 the sum stays under ten turns,
    // within the 16 rounds of the loops below.
    float H = (static_cast<float>(E) / static_cast<float>(N * N) * block->hue_spread * 0.8f - 0.4f) * 360.0f
              + 360.0f * block->hue_offset + hsv.h;
    // The sliders are held to 0..1, so H lies within a few turns.
    for (int k = 0; k < 16 && H < 0.0f; ++k)
        H += 360.0f;
    for (int k = 0; k < 16 && H >= 360.0f; ++k)
        H -= 360.0f;
    // A grey has no hue: it keeps its value whatever the shift.
    const float S = hsv.s > 0.0f ? std::clamp(block->saturation_shift + hsv.s, 0.001f, 1.0f) : 0.0f;
    MP_RGBf out = MP_RebuildHSV(MP_HSV{H, S, hsv.v});
    // The step is chosen by the luminance of the sample before its hue and saturation change, so
    // the turn does not move a pixel to another brightness step.
    const float lum = (p->lumr * c.r + p->lumg * c.g + p->lumb * c.b) * 65535.0f;
    const float k = MP_temp_table[MP_TruncToIndex(lum, 65536)];
    return MP_RGBf{out.r * k, out.g * k, out.b * k};
}

template <bool Full>
void popartRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const SPosterBlock *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const int N = block->copies;
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const int64_t B = static_cast<int64_t>(y) * N;
        // The copy row: the k of 1..9 with k h <= B; the row inside it,
        // where B = h (the copy's end) wraps to the first row.
        const int cy = static_cast<int>(std::min<int64_t>(9, B / h));
        const int sy = wrappedCoordinate(B, h);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, d += dstStep) {
            // Every N-th source column is taken. With w = 100 and N = 3, x = 40 gives A = 120:
            // copy column 1, source column 20. The 64-bit product keeps x N from overflowing.
            const int64_t A = static_cast<int64_t>(x) * N;
            const int cx = static_cast<int>(std::min<int64_t>(9, A / w));
            // The wrapping bilinear sample at the whole coordinates (A, B) is
            // the pixel there.
            const MP_RGBf sample = MP_LoadPixel(block->SourcePixel(wrappedCoordinate(A, w), sy));
            const MP_RGBf c = popartColour(block, p, cx + N * cy, sample);
            if constexpr (Full) {
                // The layer blends over the source pixel at this place, not over the sample that
                // was fetched for the copy.
                const uint16_t *s = block->SourcePixel(x, y);
                float o;
                if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                    continue;
                MP_FinishPixel(s, MP_RGBf{std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f)},
                               block->layer_method, block->opacity, o, d);
            } else {
                MP_StorePixel(d, c);
            }
        }
    }
}

} // namespace

// Runs from 0.302 at slider 0 down to 0.005 at slider 1.
float MP_PosterizeStep(const MP_Params *p) { return (0.3f - 0.3f * MP_SliderFraction(p->p[0][0])) * 0.99f + 0.005f; }

// The extra 0.01 lets the slider's end reach 10 copies in spite of float rounding; 0.5 gives
// int(5.505) = 5. The result is never 0, which popartColour relies on when it divides by N^2.
int MP_PopartCopies(const MP_Params *p) { return MP_TruncToInt(9.01f * MP_SliderFraction(p->p[0][0]) + 1.0f); }

void MP_TaskPre1_calcPixelPosterize(TaskFuncParams params) { stepTable(params); }
void MP_TaskPre1_calcPixelPopart(TaskFuncParams params) { stepTable(params); }
MP_HOT_TASK void MP_Task_calcPixelPosterize(TaskFuncParams params) { posterizeRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelPosterizeReduced(TaskFuncParams params) { posterizeRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelPopart(TaskFuncParams params) { popartRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelPopartReduced(TaskFuncParams params) { popartRows<false>(params); }

int MP_calcPixelPosterize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Held to the end of the run: the block and the step table are shared between operators.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kPosterizeLayerRow + 1, p) != 0)
        return -1;
    SPosterBlock &block = posterBlock;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.step_q = MP_PosterizeStep(p);
    MP_SetLayerFields(block, p, kPosterizeLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelPosterize, params);
    MP_RunColourMainPass(MP_IsFullBlend(p, kPosterizeLayerRow) ? MP_Task_calcPixelPosterize
                                                                : MP_Task_calcPixelPosterizeReduced,
                         params, h, 4);
    return 0;
}

int MP_calcPixelPopart(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                       unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    // A pop-art pixel reads from another row and column, so writing over the source in place would
    // feed finished pixels into later samples.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch || MP_calcPrepareGeometry(w, h, kPopartLayerRow + 1, p) != 0)
        return -1;
    SPosterBlock &block = posterBlock;
    block.SetPictures(width, height, src, scratch, srcItemSize, dstItemSize);
    // A coarser range than posterize: 0.505 at slider 0 down to 0.005 at slider 1.
    block.step_q = (0.5f - 0.5f * MP_SliderFraction(p->p[4][0])) * 0.99f + 0.005f;
    block.copies = MP_PopartCopies(p);
    block.hue_offset = MP_SliderFraction(p->p[1][0]) - 0.5f;
    block.saturation_shift = 2.0f * MP_SliderFraction(p->p[2][0]) - 1.0f;
    block.hue_spread = 1.0f + 10.0f * MP_SliderFraction(p->p[3][0]);
    MP_SetLayerFields(block, p, kPopartLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelPopart, params);
    // The copy runs only when the pass reports success; otherwise dst stays as it was and the
    // return value is still 0.
    if (MP_RunColourMainPass(MP_IsFullBlend(p, kPopartLayerRow) ? MP_Task_calcPixelPopart
                                                                : MP_Task_calcPixelPopartReduced,
                             params, h, 8))
        MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}
