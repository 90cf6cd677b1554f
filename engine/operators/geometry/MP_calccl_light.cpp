// Gauss aura, light painting and neon light: glows built from a blurred
// picture (the aura), from the picture's edges (light painting) or from a
// mask of one hue (neon light), combined with the picture.

#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace geometryframe;

namespace {

void powerTable(TaskFuncParams params)
{
    const float e = Block(params)->exponent;
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp_table[i] = MP_pow(static_cast<float>(i) / 65535.0f, e);
}

// The index of pixel (x, y) in a picture-sized buffer with one entry (or one
// packed pixel) per pixel.
inline size_t packedIndex(const STaskParamsV *block, int x, int y)
{
    return static_cast<size_t>(y) * static_cast<size_t>(block->width) + static_cast<size_t>(x);
}

inline float powerOf(uint16_t v) { return MP_temp_table[v]; }
inline float powerOf(float v) { return MP_temp_table[MP_TruncToIndex(65535.0f * v, MP_TABLE_SIZE)]; }

// --- Gauss aura ----------------------------------------------------------------

constexpr int kAuraLayerRow = 3;

inline float aura(float g, float b, float s)
{
    const float screen = 1.0f - (1.0f - g) * (1.0f - b);
    return MP_clamp(g + s * (screen - g), 0.0f, 1.0f);
}

// A row of the reduced task on packed rows, with its row of the blurred
// picture: the channels of a row are independent, so they are taken as one
// run of values, without branches (the store is MP_StoreChannel's clamp and
// truncation).
void auraPackedRow(const STaskParamsV *block, int y, const uint16_t *blur)
{
    const size_t values = static_cast<size_t>(block->width) * 3;
    const float s = block->blend_strength;
    const uint16_t *src = block->SourceRow(y);
    uint16_t *d = block->DestinationRow(y);
    size_t i = 0;
    // Eight values at a time, the clamps as lane selects (a branch per
    // value mispredicts on a photograph); the same operations per lane.
    const MP_v8f zero = MP_Splat<MP_v8f>(0.0f), one = MP_Splat<MP_v8f>(1.0f);
    for (; i + MP_V8 <= values; i += MP_V8) {
        const MP_v8f g = MP_v8f{MP_temp_table[src[i]],     MP_temp_table[src[i + 1]], MP_temp_table[src[i + 2]],
                                MP_temp_table[src[i + 3]], MP_temp_table[src[i + 4]], MP_temp_table[src[i + 5]],
                                MP_temp_table[src[i + 6]], MP_temp_table[src[i + 7]]};
        const MP_v8f b = __builtin_convertvector(MP_LoadU16Lanes(blur + i), MP_v8f) * MP_INV65535;
        const MP_v8f screen = one - (one - g) * (one - b);
        MP_v8f r = g + s * (screen - g);
        r = r > zero ? r : zero;
        r = r < one ? r : one;
        const MP_v8u16 out = __builtin_convertvector(__builtin_convertvector(65535.0f * r, MP_v8i), MP_v8u16);
        std::memcpy(d + i, &out, sizeof out);
    }
    for (; i < values; ++i) {
        const float g = MP_temp_table[src[i]];
        const float b = static_cast<float>(blur[i]) * MP_INV65535;
        const float screen = 1.0f - (1.0f - g) * (1.0f - b);
        float r = g + s * (screen - g);
        r = r > 0.0f ? r : 0.0f;
        r = r < 1.0f ? r : 1.0f;
        d[i] = static_cast<uint16_t>(static_cast<int>(65535.0f * r));
    }
}

void auraPackedRows(const STaskParamsV *block, int first, int end)
{
    const size_t values = static_cast<size_t>(block->width) * 3;
    for (int y = first; y < end; ++y)
        auraPackedRow(block, y, block->effect_picture + static_cast<size_t>(y) * values);
}

// The luminance range of the result, taken by each task over its rows while
// they are in the cache (one entry per task: at its first row in the main
// pass, at its part index in the blur's last stage); null when the result's
// rows are not packed. Guarded by the engine lock.
std::vector<MP_LuminanceRange> s_auraRanges;
MP_LuminanceRange *s_auraRange = nullptr;

void auraRange(const STaskParamsV *block, int first, int end)
{
    if (s_auraRange && first < end)
        MP_AddLuminanceRange(block->DestinationRow(0), block->width, first, end, &s_auraRange[first]);
}

// The reduced main pass inside the blur's last stage: each blurred row is
// combined while it is in the cache, and its range goes into the slot of the
// blur's task.
MP_HOT_TASK void auraSinkRow(void *context, int part, int y, const uint16_t *blurred)
{
    const auto *block = static_cast<const STaskParamsV *>(context);
    auraPackedRow(block, y, blurred);
    MP_AddLuminanceRange(block->DestinationRow(0), block->width, y, y + 1, &s_auraRange[part]);
}

template <bool Full>
void auraRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const float s = block->blend_strength;
    if (!Full && block->SourceStep() == 3 && block->DestinationStep() == 3) {
        auraPackedRows(block, params.First(), params.End());
        auraRange(block, params.First(), params.End());
        return;
    }
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *src, uint16_t *d, float o) {
        // The blurred copy has packed rows.
        const MP_RGBf b = MP_LoadPixel(block->effect_picture + packedIndex(block, x, y) * 3);
        if constexpr (Full) {
            const MP_RGBf v = MP_LoadPixel(src);
            const MP_RGBf c{aura(powerOf(v.r), b.r, s), aura(powerOf(v.g), b.g, s), aura(powerOf(v.b), b.b, s)};
            StoreShapedPixel<true>(block, src, c, o, d);
        } else {
            const MP_RGBf c{aura(powerOf(src[0]), b.r, s), aura(powerOf(src[1]), b.g, s),
                            aura(powerOf(src[2]), b.b, s)};
            MP_StorePixel(d, c);
        }
    });
    auraRange(block, params.First(), params.End());
}

// --- Light painting ---------------------------------------------------------------

constexpr int kPaintLayerRow = 5;

inline float grey(const STaskParamsV *block, int x, int y)
{
    const uint16_t *s = block->SourcePixel(x, y);
    return static_cast<float>(s[0] + s[1] + s[2]) / 65535.0f / 3.0f;
}

// --- Neon light -----------------------------------------------------------------

constexpr int kNeonLayerRow = 4;

// Unit direction of a colour, each channel lifted by 0.001 so that black has
// the grey direction.
inline MP_RGBf direction(float r, float g, float b)
{
    r += 0.001f;
    g += 0.001f;
    b += 0.001f;
    const float l = MP_sqrt(r * r + g * g + b * b);
    return MP_RGBf{r / l, g / l, b / l};
}

template <bool Full>
void neonRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const float I = block->light_intensity;
    const float *neon = block->effect_colour;
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float w) {
        const float o = static_cast<float>(block->glow_mask[packedIndex(block, x, y)]) * (1.0f / 32767.0f) * I;
        if constexpr (Full) {
            const MP_RGBf v = MP_LoadPixel(s);
            const MP_RGBf c{MP_min(neon[0] * o + powerOf(v.r), 1.0f), MP_min(neon[1] * o + powerOf(v.g), 1.0f),
                            MP_min(neon[2] * o + powerOf(v.b), 1.0f)};
            StoreShapedPixel<true>(block, s, c, w, d);
        } else {
            MP_StorePixel(d, MP_RGBf{neon[0] * o + powerOf(s[0]), neon[1] * o + powerOf(s[1]),
                                     neon[2] * o + powerOf(s[2])});
        }
    });
}

} // namespace

// --- Gauss aura ----------------------------------------------------------------

void MP_TaskPre1_calcPixelGaussAura(TaskFuncParams params) { powerTable(params); }
void MP_Task_calcPixelGaussAura(TaskFuncParams params) { auraRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelGaussAuraReduced(TaskFuncParams params) { auraRows<false>(params); }

int MP_calcPixelGaussAura(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    const size_t pixels = static_cast<size_t>(width) * height;
    // The region shapes as the caller gave them, before the preparation
    // below rewrites the row: the black-and-white point prepares them again.
    float shapes[MP_MAX_PARAMETERSETS];
    std::memcpy(shapes, p->p[kAuraLayerRow + 1], sizeof shapes);
    // The blurred copy lives in the engine's scratch buffer, which stays
    // between runs: a fresh picture-sized allocation per run would cost more
    // in first-touch page faults than the whole aura on a preview.
    auto *blurred = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 3 * sizeof(uint16_t)));
    if (!blurred)
        return -1;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kAuraLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.exponent = 1.0f + 3.0f * MP_SliderFraction(p->p[2][0]);
    block.blend_strength = MP_SliderFraction(p->p[1][0]);
    const int R = MP_TruncToInt(MP_pow(MP_SliderFraction(p->p[0][0]), 1.3f) * static_cast<float>(std::min(W, H)) * 0.48f);
    MP_RunTableStage(MP_TaskPre1_calcPixelGaussAura, MP_MakeTaskParams(&block, p));

    // The range is taken in the main pass where the result's rows are packed
    // (MP_UI_GetMinMaxLuminance reads them so), saving a serial sweep.
    const size_t step = block.SourceStep();
    const bool rangeInPass = block.DestinationStep() == 3;

    // The reduced task on packed rows runs inside the blur's last stage, on
    // rows the blur hands over while they are in the cache: one stage and
    // one picture's round trip through memory less. The blurred picture is
    // then only the blur's working memory.
    bool passDone = false;
    if (step == 3 && rangeInPass && !MP_IsFullBlend(p, kAuraLayerRow)) {
        s_auraRanges.assign(static_cast<size_t>(std::max(1, MP_UI_GetIdealThreadCount())), MP_LuminanceRange{});
        s_auraRange = s_auraRanges.data();
        const MP_BlurRowSink sink{auraSinkRow, &block};
        passDone = MP_MT_BlurUnsignedShort3BufferKernelSizeRows(R, 4, W, H, src, blurred, sink) == 0;
        s_auraRange = nullptr;
        if (passDone) {
            MP_ReportMainPassProgress(H, 4);
            if (Cancelled())
                return MP_RESULT_CANCELLED;
        }
    }
    if (!passDone) {
        // The blurred copy; packed rows are blurred straight from the source,
        // so the first pass stands in for a copy stage. When the blur's own
        // memory is refused the copy stays sharp and the aura goes on with it.
        if (step == 3) {
            if (MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(R, 4, W, H, src, blurred) != 0)
                MP_RunCopyStage(blurred, src, pixels * 3 * sizeof(uint16_t));
        } else {
            for (size_t i = 0; i < pixels; ++i)
                std::memcpy(blurred + 3 * i, src + i * step, 3 * sizeof(uint16_t));
            MP_MT_BlurUnsignedShort3BufferKernelSize(R, 4, W, H, blurred, blurred, 6, 6);
        }
        block.effect_picture = blurred;

        s_auraRange = nullptr;
        if (rangeInPass) {
            s_auraRanges.assign(static_cast<size_t>(H), MP_LuminanceRange{});
            s_auraRange = s_auraRanges.data();
        }
        const bool done =
            RunMainPass(MP_Task_calcPixelGaussAuraReduced, MP_Task_calcPixelGaussAura, p, kAuraLayerRow, H, 4);
        s_auraRange = nullptr;
        if (!done)
            return MP_RESULT_CANCELLED;
    }

    // The automatic black-and-white point in the caller's record, in place on
    // the result, within the same region shapes.
    for (int row = 0; row < MP_MAX_PARAMETER; ++row)
        std::fill(std::begin(p->p[row]), std::end(p->p[row]), 0.0f);
    p->p[0][0] = 0.0f;
    p->p[0][1] = 100.0f;
    std::memcpy(p->p[1], shapes, sizeof shapes);
    if (rangeInPass) {
        MP_LuminanceRange range;
        for (const MP_LuminanceRange &part : s_auraRanges) {
            range.lo = std::min(range.lo, part.lo);
            range.hi = std::max(range.hi, part.hi);
        }
        MP_LuminanceRangeFractions(range, &p->lummin, &p->lummax);
    } else {
        MP_UI_GetMinMaxLuminance(dst, &p->lummin, &p->lummax, static_cast<float>(W), static_cast<float>(H));
    }
    MP_calcPixelautomaticbwpoint(width, height, dst, dst, srcItemSize, dstItemSize, p);
    return Cancelled() ? MP_RESULT_CANCELLED : 0;
}

// --- Light painting ---------------------------------------------------------------

void MP_TaskSobel_calcPixelLightPaint(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const float c = block->threshold;
    const size_t srcStep = block->SourceStep();
    uint16_t *edges = const_cast<uint16_t *>(block->effect_picture);
    for (int y = params.First(); y < params.End(); ++y) {
        const int up = MP_imax(y - 1, 0);
        const int down = MP_imin(y + 1, H - 1);
        const uint16_t *s = block->SourceRow(y);
        uint16_t *e = edges + static_cast<size_t>(y) * static_cast<size_t>(W) * 3;
        for (int x = 0; x < W; ++x, s += srcStep, e += 3) {
            const int left = MP_imax(x - 1, 0);
            const int right = MP_imin(x + 1, W - 1);
            const float gx = grey(block, left, up) - grey(block, right, up) + 3.0f * grey(block, left, y)
                           - 3.0f * grey(block, right, y) + grey(block, left, down) - grey(block, right, down);
            const float gy = grey(block, left, up) + 3.0f * grey(block, x, up) + grey(block, right, up)
                           - grey(block, left, down) - 3.0f * grey(block, x, down) - grey(block, right, down);
            const float u = MP_clamp((MP_sqrt(gx * gx + gy * gy) - c) / (1.0f - c), 0.0f, 1.0f);
            for (int ch = 0; ch < 3; ++ch)
                e[ch] = MP_StoreLevel(static_cast<float>(s[ch]) * u);
        }
    }
}

void MP_TaskAdd_calcPixelLightPaint(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const size_t rowValues = static_cast<size_t>(block->width) * 3;
    const float a = block->stroke_gain;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *e = block->effect_picture + static_cast<size_t>(y) * rowValues;
        uint16_t *acc = block->accumulator + static_cast<size_t>(y) * rowValues;
        for (size_t i = 0; i < rowValues; ++i)
            acc[i] = MP_StoreLevel(static_cast<float>(acc[i]) + static_cast<float>(e[i]) * a);
    }
}

void MP_TaskBlend_calcPixelLightPaint(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int first = params.PartIndex();
    const int stride = MP_imax(params.PartCount(), 1);
    const bool geometry = p->geometry_needed != 0;
    const float f = block->light_saturation;
    const float e = block->light_intensity;
    const float k = block->picture_brightness;
    for (int y = params.First(); y < params.End(); ++y) {
        for (int x = first; x < W; x += stride) {
            const uint16_t *s = block->SourcePixel(x, y);
            uint16_t *acc = block->accumulator + (static_cast<size_t>(y) * static_cast<size_t>(W) + x) * 3;
            const float L = ShapeWeight(p, block, x, y);
            if (!(L > 0.0f)) {
                MP_WriteSourcePixel(s, acc);
                continue;
            }
            const float M = geometry ? 1.0f - L : 0.0f;
            const MP_RGBf v = MP_LoadPixel(s);
            const MP_RGBf a = MP_LoadPixel(acc);
            const float D = (a.r + a.g + a.b) * 0.3333f * f;
            const float g = 1.0f - f;
            const auto channel = [&](float sv, float av) {
                return MP_min(sv * M + (sv * k + (av * g + D) * e) * L, 1.0f);
            };
            MP_FinishPixel(s, MP_RGBf{channel(v.r, a.r), channel(v.g, a.g), channel(v.b, a.b)}, block->layer_method,
                           block->opacity, L, acc);
        }
    }
}

int MP_calcPixelLightPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    // The edge picture and the accumulator side by side in the engine's
    // scratch buffer, which stays between runs (no first-touch cost per run).
    const size_t values = static_cast<size_t>(width) * height * 3;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(2 * values * sizeof(uint16_t)));
    if (!scratch)
        return -1;
    uint16_t *const edges = scratch;
    uint16_t *const accumulator = scratch + values;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kPaintLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    const float S = p->previewscalingfactor;
    block.effect_picture = edges;
    block.accumulator = accumulator;
    block.threshold = 0.95f * MP_SliderFraction(p->p[1][0]);
    block.light_saturation = 1.0f - 2.0f * MP_SliderFraction(p->p[2][0]);
    block.light_intensity = 6.0f * MP_SliderFraction(p->p[0][0]) * (1.0f - 0.3f * S);
    block.picture_brightness = MP_SliderFraction(p->p[4][0]);
    const int strokes = MP_TruncToInt(1.0f + 9.0f * MP_SliderFraction(p->p[3][0]));
    const int blurRadius = MP_imax(MP_TruncToInt(30.0f * S), 0);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    const float start = _progressstart;
    const float delta = _progressdelta;

    MP_RunBlockStage(MP_TaskSobel_calcPixelLightPaint, params, H, false);
    C_AddMessage(_category, start + 0.25f * delta);
    std::fill(accumulator, accumulator + values, uint16_t{0});
    for (int i = 0; i < strokes; ++i) {
        block.stroke_gain = (0.3f - 0.01f * static_cast<float>(i)) * MP_pow(S, 0.85f);
        MP_RunBlockStage(MP_TaskAdd_calcPixelLightPaint, params, H, false);
        if (i + 1 < strokes)
            MP_MT_BlurUnsignedShort3BufferKernelSize(blurRadius, 2, W, H, edges, edges, 6, 6);
        C_AddMessage(_category,
                     start + (0.25f + 0.5f * static_cast<float>(i + 1) / static_cast<float>(strokes)) * delta);
    }
    MP_RunColumnSetBlockStage(MP_TaskBlend_calcPixelLightPaint, params, H, 0);
    if (Cancelled())
        return MP_RESULT_CANCELLED;
    C_AddMessage(_category, start + delta);
    // The accumulator holds packed pixels; the destination has its own step.
    const size_t dstStep = block.DestinationStep();
    if (dstStep == 3) {
        MP_RunCopyStage(dst, accumulator, values * sizeof(uint16_t));
    } else {
        for (size_t i = 0; i < values / 3; ++i)
            MP_CopyPixel(accumulator + 3 * i, dst + i * dstStep);
    }
    return 0;
}

// --- Neon light -----------------------------------------------------------------

void MP_pre2Task_calcPixelNeonLight(TaskFuncParams params) { powerTable(params); }

void MP_pre1Task_calcPixelNeonLight(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const float *neon = block->effect_colour;
    const MP_RGBf n = direction(neon[0], neon[1], neon[2]);
    const size_t srcStep = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        int16_t *mask = block->glow_mask + static_cast<size_t>(y) * static_cast<size_t>(W);
        for (int x = 0; x < W; ++x, s += srcStep) {
            const MP_RGBf v = MP_LoadPixel(s);
            const MP_RGBf c = direction(v.r, v.g, v.b);
            const float d = MP_max(MP_max(MP_fabs(n.r - c.r), MP_fabs(n.g - c.g)), MP_fabs(n.b - c.b));
            const float t = 1.0f - d - 0.4f;
            int16_t m = 0;
            if (t >= 0.0f) {
                const float q = t / 0.6f;
                const float w = q * q * q * q;
                m = w > 1.0f ? int16_t{32767} : static_cast<int16_t>(static_cast<int>(w * 32767.0f));
            }
            mask[x] = m;
        }
    }
}

void MP_Task_calcPixelNeonLight(TaskFuncParams params) { neonRows<true>(params); }
void MP_Task_calcPixelNeonLightReduced(TaskFuncParams params) { neonRows<false>(params); }

int MP_calcPixelNeonLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    auto *mask = static_cast<int16_t *>(MP_UpdateBuffer(static_cast<size_t>(width) * height * 6));
    if (!mask)
        return -1;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kNeonLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    const float darkening = MP_SliderFraction(p->p[2][0]);
    block.exponent = 1.0f + 10.0f * darkening * darkening;
    block.light_intensity = 5.0f * MP_SliderFraction(p->p[0][0]);
    for (int c = 0; c < 3; ++c)
        block.effect_colour[c] = MP_SliderFraction(p->p[3][2 + c]);
    block.glow_mask = mask;
    const float u = MP_max(static_cast<float>(std::max(W, H)) * (0.1f * MP_SliderFraction(p->p[1][0]) + 0.025f) * 0.48f
                               - 1.0f,
                           2.0f);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_pre2Task_calcPixelNeonLight, params);
    MP_RunBlockStage(MP_pre1Task_calcPixelNeonLight, params, H, false);
    // A refused blur memory leaves the mask sharp; the glow goes on with it.
    if (p->panoramamode == 1) {
        MP_Params local{};
        local.p[0][0] = u;
        local.p[1][0] = 2.0f;
        MP_BlurSignedShortBufferNoClip(W, H, mask, mask, 2, 2, &local);
    } else {
        MP_MT_BlurSignedShortBufferKernelSize(MP_TruncToInt(u), 2, W, H, mask, mask, 2, 2);
    }
    // The blurs fill a block of their own: the main pass needs the neon's.
    if (!RunMainPass(MP_Task_calcPixelNeonLightReduced, MP_Task_calcPixelNeonLight, p, kNeonLayerRow, H, 8))
        return MP_RESULT_CANCELLED;
    return 0;
}
