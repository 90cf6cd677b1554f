// Tilt-shift and the graduated colour and gamma filters: effects that grow
// with a pixel's distance from a line placed across the picture.

#include "engine/operators/geometry/MP_calccl_blurs.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cmath>

using namespace geometryframe;

namespace {

// Measures how far each pixel lies from a line and uses that distance as the strength of a blur, a
// tint or a gamma curve. Each entry point holds the engine lock, turns its slider rows into an
// SGeometryBlur on its own stack, calls Begin, and hangs the values on the shared TaskParamsV
// block. The row templates read them back through Values, get the distance from lineDistance, and
// come in a Full and a reduced form, both handed to RunMainPass. Blur and gamma also need a table
// stage finished first, because their rows only look the curves up.
constexpr float kInv = 1.5259022e-5f;
// Each layer row follows the last row its operator reads itself; Begin and RunMainPass must be
// given the same one.
constexpr int kShiftLayerRow = 4;
constexpr int kColourLayerRow = 4;
constexpr int kGammaLayerRow = 3;

// Returns a pointer to the entry point's local values, so geometry_blur must be set before a stage
// starts, and no task may outlive that call.
const SGeometryBlur *Values(const TaskFuncParams &params) { return Block(params)->geometry_blur; }

// Distance of pixel (x, y) from the line in fractions of width and height.
// Coinciding points give the distance to the first one; the tilt-shift
// takes 0.001 as |D|^2 then, the graduated filters 999.99994 as 1 / |D|^2
// (either way lambda is 0).
inline float lineDistance(const SGeometryBlur &v, const STaskParamsV *block, int x, int y, bool tiltShift)
{
    // Each axis is scaled by its own side, so in a 2:1 picture the same distance covers twice as
    // many pixels across as down.
    const float u = (1.0f / static_cast<float>(block->width)) * static_cast<float>(x);
    const float w = (1.0f / static_cast<float>(block->height)) * static_cast<float>(y);
    const float Dx = v.line[2] - v.line[0];
    const float Dy = v.line[3] - v.line[1];
    const float D2 = Dx * Dx + Dy * Dy;
    float inverse;
    if (D2 > 0.0f)
        inverse = 1.0f / D2;
    else
        inverse = tiltShift ? 1.0f / 0.001f : 999.99994f;
    // The projection is not clamped to 0..1, so the line runs on past both points. For a line from
    // (0, 0.5) to (1, 0.5) and a pixel at (0.25, 0.75), lambda is 0.25 and the distance 0.25.
    const float lambda = ((u - v.line[0]) * Dx + (w - v.line[1]) * Dy) * inverse;
    const float ex = u - (v.line[0] + lambda * Dx);
    const float ey = w - (v.line[1] + lambda * Dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The order is first x, first y, second x, second y, as lineDistance expects.
void readLine(SGeometryBlur &v, const float *row)
{
    for (int i = 0; i < 4; ++i)
        v.line[i] = row[i];
}

// --- Tilt-shift -------------------------------------------------------------------

template <bool Full>
void tiltShiftRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        MP_RGBf c = MP_LoadPixel(s);
        const float dist2 = 2.0f * lineDistance(v, block, x, y, true);
        // Half a picture side from the line already gives full weight. A distance of 0.25 gives
        // index 32767, and with a sharpness exponent of 2 a weight of about 0.25.
        const float w = MP_temp2_table[dist2 > 1.0f ? 65535 : MP_TruncToIndex(dist2 * 65535.0f, MP_TABLE_SIZE)];
        // Pixels near the line skip the costly window. Just above the limit the mean already
        // counts for 1 - 0.975^3, about 7%.
        if (w > 0.025f) {
            // The sums are 64-bit because a signed 32-bit one would overflow after 32768 white
            // samples.
            int64_t r = 0, g = 0, b = 0;
            const int count = MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius,
                                                     block->step, false, [&](int, int dy, int column) {
                                                         const uint16_t *n = block->SourcePixel(column, y + dy);
                                                         r += n[0];
                                                         g += n[1];
                                                         b += n[2];
                                                     });
            // A window without samples keeps the pixel's colour.
            if (count > 0) {
                // The integer mean first, then c + (m - c) w three times:
                // c = m + (source - m)(1 - w)^3, exact on a flat window.
                const double n = static_cast<double>(count);
                const MP_RGBf m{static_cast<float>(static_cast<double>(r) / n) * kInv,
                                static_cast<float>(static_cast<double>(g) / n) * kInv,
                                static_cast<float>(static_cast<double>(b) / n) * kInv};
                // With w = 0.5, an eighth of the source colour is left after the three rounds.
                for (int i = 0; i < 3; ++i) {
                    c.r += (m.r - c.r) * w;
                    c.g += (m.g - c.g) * w;
                    c.b += (m.b - c.b) * w;
                }
            }
        }
        const float fr = MP_temp_table[MP_TruncToIndex(65535.0f * c.r, MP_TABLE_SIZE)];
        const float fg = MP_temp_table[MP_TruncToIndex(65535.0f * c.g, MP_TABLE_SIZE)];
        const float fb = MP_temp_table[MP_TruncToIndex(65535.0f * c.b, MP_TABLE_SIZE)];
        const float sum = fr + fg + fb;
        // Scaling brings the channel sum back to its value before the curve, so contrast between
        // channels grows but not brightness. With exponent 2, (0.8, 0.4, 0.2) becomes about (0.98,
        // 0.32, 0.09), again summing to 1.4. The test avoids 0 / 0 on black, and the later limit
        // to 1 can lower the sum.
        const float scale = sum > 0.0f ? (c.r + c.g + c.b) / sum : 1.0f;
        const MP_RGBf result{std::min(1.0f, scale * fr), std::min(1.0f, scale * fg), std::min(1.0f, scale * fb)};
        StoreShapedPixel<Full>(block, s, result, o, d);
    });
}

// --- Graduated colour -------------------------------------------------------------

template <bool Full>
void tiltColourRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        // At slope 1 the tint is complete half a side from the line; at slope 0 L stays 0 and no
        // tint is mixed in.
        const float L = std::min(v.slope * 2.0f * lineDistance(v, block, x, y, false), 1.0f);
        const float N = 1.0f - L;
        const MP_RGBf c = MP_LoadPixel(s);
        const float lum = MP_PixelLuminance(p, c);
        if constexpr (Full) {
            // The tint is multiplied by the pixel's own luminance, so dark areas stay dark under
            // it.
            const MP_RGBf t{c.r * N + v.colour[0] * lum * L, c.g * N + v.colour[1] * lum * L,
                            c.b * N + v.colour[2] * lum * L};
            // Pulls the luminance back towards the source by the share keep. For lum 0.5 and a
            // tinted luminance of 0.25, f is about 1.99 at keep 1 and 1.5 at keep 0.5. The 0.001
            // keeps the division finite on black.
            const float f = lum / (MP_PixelLuminance(p, t) + 0.001f) * v.keep + (1.0f - v.keep);
            const MP_RGBf result{std::min(1.0f, t.r * f), std::min(1.0f, t.g * f), std::min(1.0f, t.b * f)};
            MP_FinishPixel(s, result, block->layer_method, block->opacity, o, d);
        } else {
            // Works on the 16-bit scale to spare converting the channels; only the luminance tl is
            // brought back to 0..1, to be comparable with lum.
            const float k = 65535.0f * lum * L;
            const float tr = static_cast<float>(s[0]) * N + v.colour[0] * k;
            const float tg = static_cast<float>(s[1]) * N + v.colour[1] * k;
            const float tb = static_cast<float>(s[2]) * N + v.colour[2] * k;
            const float tl = (p->lumr * tr + p->lumg * tg + p->lumb * tb) * kInv;
            const float f = lum / (tl + 0.001f) * v.keep + (1.0f - v.keep);
            // All source channels are read before the first write, so the result also holds when s
            // and d are the same pixel.
            const uint16_t r = MP_StoreLevel(tr * f), g = MP_StoreLevel(tg * f), b = MP_StoreLevel(tb * f);
            d[0] = r;
            d[1] = g;
            d[2] = b;
        }
    });
}

// --- Graduated gamma --------------------------------------------------------------

template <bool Full>
void tiltGammaRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    // Halved because it is applied to the squared distance: F is the distance to the power slope +
    // 1. Slope 1 and distance 0.5 give F = 0.25.
    const float exponent = (v.slope + 1.0f) * 0.5f;
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const float dist = lineDistance(v, block, x, y, false);
        // A distance can exceed 1, for instance with a line outside the frame; without the limit 1
        // - F would turn negative.
        const float F = std::min(std::pow(dist * dist, exponent), 1.0f);
        if constexpr (Full) {
            const MP_RGBf c = MP_LoadPixel(s);
            const auto channel = [&](float ch) {
                return F * MP_temp_table[MP_TruncToIndex(65535.0f * ch, MP_TABLE_SIZE)] + (1.0f - F) * ch;
            };
            MP_FinishPixel(s, MP_RGBf{channel(c.r), channel(c.g), channel(c.b)}, block->layer_method, block->opacity,
                           o, d);
        } else {
            // 14-bit fixed point; F is held to 1 above. A NaN distance
            // (a damaged line) mixes nothing in.
            const int64_t q = F == F ? MP_TruncToInt(F * 16384.0f) : 0;
            for (int c = 0; c < 3; ++c) {
                const int64_t value = s[c];
                // With F = 0.25, q is 4096; a value of 20000 whose table entry is 10000 becomes
                // 17500.
                d[c] = static_cast<uint16_t>(((16384 - q) * value + q * MP_itemp_table[value]) >> 14);
            }
        }
    });
}

} // namespace

// --- Tilt-shift -------------------------------------------------------------------

void MP_TaskPre1_calcPixelTiltShift(TaskFuncParams params)
{
    const SGeometryBlur &v = *Values(params);
    const float c = v.amount;     // the colour curve's exponent
    const float k = v.keep;       // the sharpness exponent
    // Makes the curve end at 1 for an input of 1, since log(1 + 1)^c is divided by itself.
    const float norm = 1.0f / std::pow(std::log(2.0f), c);
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i) {
        const float x = static_cast<float>(i) * kInv;
        MP_temp_table[i] = std::pow(std::log(x + 1.0f), c) * norm;
        MP_temp2_table[i] = std::pow(x, k);
    }
}

void MP_Task_calcPixelTiltShift(TaskFuncParams params) { tiltShiftRows<true>(params); }
void MP_Task_calcPixelTiltShiftReduced(TaskFuncParams params) { tiltShiftRows<false>(params); }

int MP_calcPixelTiltShift(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const MP_WindowKernel kernel = MP_calcWindowKernel(p);
    SGeometryBlur v;
    // The 0.001 keeps the exponent above 0, so the weight on the line itself is 0 even at the
    // lowest setting, where the next table entry is already about 0.99.
    v.keep = MP_SliderFraction(p->p[1][0]) * 3.99f + 0.001f;
    float t = MP_SliderFraction(p->p[2][0]);
    // The two pieces meet at 0.125. Slider fractions of 0, 0.5 and 1 give exponents 0, 1.25 and
    // 6.25; at exponent 0 every table entry is 1 and the picture turns grey.
    t = t < 0.5f ? t * 0.25f : t - 0.375f;
    v.amount = 10.0f * t;
    readLine(v, p->p[3]);
    // The window reads neighbouring source pixels, so results go to a scratch buffer; writing in
    // place could feed finished pixels into later windows. The cast comes first so that the
    // product is formed in size_t.
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    if (!Begin(width, height, src, scratch, srcItemSize, dstItemSize, p, kShiftLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.geometry_blur = &v;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelTiltShift, params);
    if (!RunMainPass(MP_Task_calcPixelTiltShiftReduced, MP_Task_calcPixelTiltShift, p, kShiftLayerRow,
                     static_cast<int>(height), 1))
        return MP_RESULT_CANCELLED;
    // Reached only after a completed pass, so a cancelled run leaves dst untouched.
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

// --- Graduated colour -------------------------------------------------------------

void MP_Task_calcPixelTiltColor(TaskFuncParams params) { tiltColourRows<true>(params); }
void MP_Task_calcPixelTiltColorReduced(TaskFuncParams params) { tiltColourRows<false>(params); }

int MP_calcPixelTiltColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    SGeometryBlur v;
    v.slope = 2.0f * MP_SliderFraction(p->p[0][0]);
    v.keep = MP_SliderFraction(p->p[1][0]);
    readLine(v, p->p[2]);
    // The tint's three channels sit in columns 2 to 4 of row 3.
    for (int c = 0; c < 3; ++c)
        v.colour[c] = MP_SliderFraction(p->p[3][2 + c]);
    // Each pixel depends on itself alone, so dst is written directly; a cancelled pass may leave
    // it partly done.
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kColourLayerRow))
        return -1;
    TaskParamsV.geometry_blur = &v;
    if (!RunMainPass(MP_Task_calcPixelTiltColorReduced, MP_Task_calcPixelTiltColor, p, kColourLayerRow,
                     static_cast<int>(height), 8))
        return MP_RESULT_CANCELLED;
    return 0;
}

// --- Graduated gamma --------------------------------------------------------------

void MP_TaskPre1_calcPixelTiltGamma(TaskFuncParams params)
{
    // This table holds fractions for the Full rows; the reduced rows read the integer table
    // instead.
    const float g = Values(params)->amount;
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) * kInv, g);
}

void MP_TaskPre165535_calcPixelTiltGamma(TaskFuncParams params)
{
    // Entry 0 holds the value for 1, as the presets were tuned with: a
    // black pixel away from the line lifts for a gamma below 1.
    const float g = Values(params)->amount;
    // For gamma 0.5, entry 0 becomes 255 rather than 0.
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i)
        MP_itemp_table[i] = MP_TruncToInt(std::pow(static_cast<float>(std::max(1, i)) * kInv, g) * 65535.0f);
}

void MP_Task_calcPixelTiltGamma(TaskFuncParams params) { tiltGammaRows<true>(params); }
void MP_Task_calcPixelTiltGammaReduced(TaskFuncParams params) { tiltGammaRows<false>(params); }

int MP_calcPixelTiltGamma(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    SGeometryBlur v;
    // A slider fraction of 0.5 gives gamma 1, which changes nothing, and 1 gives 0.1. Cubing
    // stretches the darkening side, so 0 gives 1.9^3, about 6.86, without a jump at 1.
    float g = (1.0f - MP_SliderFraction(p->p[0][0])) * 1.8f + 0.1f;
    if (g > 1.0f)
        g = g * g * g;
    v.amount = g;
    v.slope = 2.0f * MP_SliderFraction(p->p[1][0]);
    readLine(v, p->p[2]);
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kGammaLayerRow))
        return -1;
    TaskParamsV.geometry_blur = &v;
    const TaskFuncParams params = MP_MakeTaskParams(&TaskParamsV, p);
    // The table filled here must suit the row code RunMainPass picks for the same layer row, as
    // the two forms read different tables.
    const bool full = MP_IsFullBlend(p, kGammaLayerRow);
    MP_RunTableStage(full ? MP_TaskPre1_calcPixelTiltGamma : MP_TaskPre165535_calcPixelTiltGamma, params);
    if (!RunMainPass(MP_Task_calcPixelTiltGammaReduced, MP_Task_calcPixelTiltGamma, p, kGammaLayerRow,
                     static_cast<int>(height), 8))
        return MP_RESULT_CANCELLED;
    return 0;
}

// Only the entry points are registered; each starts its own tasks.
void MP_RegisterTiltOperators()
{
    MP_RegisterKernel("MP_calcPixelTiltShift", MP_calcPixelTiltShift);
    MP_RegisterKernel("MP_calcPixelTiltColor", MP_calcPixelTiltColor);
    MP_RegisterKernel("MP_calcPixelTiltGamma", MP_calcPixelTiltGamma);
}
