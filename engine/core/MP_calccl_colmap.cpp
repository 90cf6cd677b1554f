/*
 * Builds a smoothed map of each pixel's colour proportions and derives a detail mask from a
 * picture's luminance for the mask operators. The map has a static task block of its own, while
 * the mask tasks share the operator's STaskParamsV, where one stage's output plane is the next
 * one's input. Luminance feeds the 3 x 3 spread, which fills the mask; the stretch, inversion and
 * smoothing then rework that mask in place, and the show stage blends it into the destination.
 * Because of this a stage has to be complete before the next one starts. Vector paths sit beside
 * scalar loops that finish the remaining pixels.
 */
#include "engine/core/MP_calccl_colmap.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_powlanes.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Has to cover exactly the bits ColourMapExponent tests. A mode that passed this mask without
// matching one of them would get exponent 0, which Power treats as a fourth power.
constexpr int kExponentBits = 0x0F00;

// Sum of the three channels of a colour-map pixel.
constexpr float kMapScale = 32767.0f;

// Operators call the colour map in the middle of their own stages, so it
// keeps a task block of its own.
struct SColourMapBlock
{
    // Pixels per row; the row task takes both buffers as packed, with width * 3 values from one
    // row to the next.
    int width = 0;
    int exponent = 1;
    const uint16_t *source = nullptr;
    uint16_t *map = nullptr;
};

// Filled by MP_calcTMcalcColmap under the engine lock and only read by the row tasks while the
// stage runs.
SColourMapBlock s_colourMapBlock;

// Exponent of the highest exponent bit; 0 for none.
int ColourMapExponent(int mode)
{
    // Tested from the highest bit down, so a mode with several bits gets the largest exponent:
    // 0x900 gives 4, not 1.
    if (mode & 0x800)
        return 4;
    if (mode & 0x400)
        return 3;
    if (mode & 0x200)
        return 2;
    if (mode & 0x100)
        return 1;
    return 0;
}

// Tested from the highest bit down like the exponent: 0xA0 gives 4 passes. The result is at least
// 1, which also keeps the radius derived from it above 0.
int ColourMapPasses(int mode)
{
    if (mode & 0x80)
        return 4;
    if (mode & 0x40)
        return 3;
    if (mode & 0x20)
        return 2;
    return 1;
}

// The factor applies to the shorter picture side. With both bits set (0x3000) 0x2000 is tested
// first and gives 0.1; a mode with neither bit gets the widest blur.
float ColourMapRadiusFactor(int mode)
{
    if (mode & 0x2000)
        return 0.1f;
    if (mode & 0x1000)
        return 0.05f;
    return 0.2f;
}

inline float Power(float x, int k)
{
    // Plain products instead of a general power. Anything but 1, 2 and 3 ends in the fourth power,
    // so callers must keep k within 1 to 4.
    switch (k) {
    case 1:
        return x;
    case 2:
        return x * x;
    case 3:
        return x * x * x;
    default: {
        const float x2 = x * x;
        return x2 * x2;
    }
    }
}

// Brightness term of the detail mask at centre luminance l for weight e.
inline int ToneBias(int l, float e)
{
    if (e == 0.0f)
        return 0;
    // Measures how far l lies beyond the middle, doubled to span nearly the full range. For e =
    // 0.5, l = 49,152 gives g = 32,768 and a bias of 16,384, while l up to 32,768 gives 0. For e =
    // -0.5, l = 16,384 gives g = -32,766 and a bias of 16,383, while l from 32,767 up gives 0.
    const int g = e > 0.0f ? 2 * std::max(0, l - 32768) : -(65534 - 2 * std::min(32767, l));
    const float bias = static_cast<float>(g) * e; // never negative: g and e share their sign
    // Written as a negated test so that a NaN weight also gives 0.
    if (!(bias > 0.0f))
        return 0;
    // The limit is applied before the int conversion, so a huge weight cannot exceed the int
    // range.
    return bias < 65535.0f ? static_cast<int>(bias) : 65535;
}

} // namespace

// The sign test matters: a negative mode such as -1 has the exponent bits set too, but must not
// count as a map mode.
bool MP_IsColourMapMode(int mode) { return mode > 0 && (mode & kExponentBits) != 0; }

void MP_ColourMapPixel(const uint16_t *rgb, int exponent, uint16_t *map)
{
    // The added 0.001 keeps the sum above 0 for a black pixel, so the division below stays finite.
    // Black then gets equal shares of 10,922 per channel.
    const float r = Power(static_cast<float>(rgb[0]) * MP_INV65535 + 0.001f, exponent);
    const float g = Power(static_cast<float>(rgb[1]) * MP_INV65535 + 0.001f, exponent);
    const float b = Power(static_cast<float>(rgb[2]) * MP_INV65535 + 0.001f, exponent);
    const float f = kMapScale / (r + g + b);
    // The shares are rounded down, so that luminance taken through the map stays in 16 bits. Full
    // red with exponent 1 gives 1.001 / 1.003 * 32,767 = 32,701 for red and 32 for each other
    // channel.
    map[0] = static_cast<uint16_t>(static_cast<int>(r * f));
    map[1] = static_cast<uint16_t>(static_cast<int>(g * f));
    map[2] = static_cast<uint16_t>(static_cast<int>(b * f));
}

void MP_task_calcTMcalcColmap(TaskFuncParams params)
{
    const auto &block = *static_cast<const SColourMapBlock *>(params.block);
    const size_t rowLength = static_cast<size_t>(block.width) * 3;
    // Touches only the map rows of the task's own range, so tasks with separate ranges need no
    // locking among themselves.
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.source + static_cast<size_t>(y) * rowLength;
        uint16_t *m = block.map + static_cast<size_t>(y) * rowLength;
        for (int x = 0; x < block.width; ++x, s += 3, m += 3)
            MP_ColourMapPixel(s, block.exponent, m);
    }
}

int MP_calcTMcalcColmap(const uint16_t *src, uint16_t *colourMap, int width, int height, int srcItemSize,
                        int dstItemSize, float scale)
{
    // The order of the checks decides the result: a bad size is reported even when the mode makes
    // no map, and a mode without a map returns 0 before the buffers are looked at.
    if (width <= 0 || height <= 0)
        return -99;
    const int mode = MP_UI_GetAdaptiveLumPerPixelMode();
    if (!MP_IsColourMapMode(mode))
        return 0;
    if (!src || !colourMap)
        return -1;

    // Taken before the static block is written and held until return, so that another caller of
    // this function cannot replace the settings while the row tasks read them.
    CEngineLocker lock;
    s_colourMapBlock.width = width;
    s_colourMapBlock.exponent = ColourMapExponent(mode);
    s_colourMapBlock.source = src;
    s_colourMapBlock.map = colourMap;
    MP_RunRowStage(MP_task_calcTMcalcColmap, MP_MakeTaskParams(&s_colourMapBlock, nullptr), height);

    const int passes = ColourMapPasses(mode);
    // A picture of 4,000 x 3,000 with factor 0.2 and scale 1 gives a radius of 3,000 * 0.2 = 600.
    const float scaled = static_cast<float>(std::min(width, height)) * ColourMapRadiusFactor(mode) * scale;
    // A NaN or huge scale must not reach the int conversion.
    const int wanted = scaled > 0.0f ? static_cast<int>(std::min(scaled, 1.0e9f)) : 0;
    // The radius is shared out among the passes, so it is raised to at least one pixel per pass. A
    // 10 x 10 picture with factor 0.05 would otherwise get 0.
    const int radius = std::max(passes, wanted);
    return MP_MT_BlurUnsignedShort3BufferKernelSize(radius, passes, width, height, colourMap, colourMap, srcItemSize,
                                                    dstItemSize);
}

// --- mask stages -------------------------------------------------------------

MP_HOT_TASK void MP_TaskPreLumPic_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const size_t srcStep = block.SourceStep();
    const size_t width = static_cast<size_t>(block.width);
    // The pointer alone is not enough: with a mode that makes no map, an operator's map buffer
    // would hold nothing written by the colour-map stage.
    const bool useMap = block.colour_map && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode());

    // 64-bit sums with a clamp: a damaged map or weights above 1 must not
    // wrap around; valid inputs never reach the clamp.
    if (useMap) {
        for (int y = params.First(); y < params.End(); ++y) {
            const uint16_t *s = block.SourceRow(y);
            const uint16_t *m = block.colour_map + static_cast<size_t>(y) * width * 3;
            uint16_t *l = block.luminance + static_cast<size_t>(y) * width;
            for (size_t x = 0; x < width; ++x, s += srcStep, m += 3) {
                // The shift by 15 undoes the map's scale of about 32,768. A full red pixel with
                // map values 32,701, 32 and 32 gives 65,401, so a strongly coloured pixel counts
                // almost at its own brightness.
                const int64_t v = (int64_t{m[0]} * s[0] + int64_t{m[1]} * s[1] + int64_t{m[2]} * s[2]) >> 15;
                l[x] = static_cast<uint16_t>(std::min<int64_t>(v, 65535));
            }
        }
        return;
    }

    // Weights in 14-bit fixed point, truncated. Weights of 0.3, 0.59 and 0.11 become 4,915, 9,666
    // and 1,802, together 16,383, so white comes out as 65,531 rather than 65,535.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    // Weights that keep every sum within 32 bits: no sum below 0, only the
    // upper clamp is left.
    const bool lanes = srcStep == 3 && MP_PackedLumLanesFit(wr, wg, wb);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *l = block.luminance + static_cast<size_t>(y) * width;
        size_t x = 0;
        if (lanes) {
            for (; x + MP_V8 <= width; x += MP_V8, s += 3 * MP_V8) {
                const MP_v8i v = MP_PackedLumLanes(s, static_cast<uint32_t>(wr), static_cast<uint32_t>(wg),
                                                   static_cast<uint32_t>(wb));
                for (int k = 0; k < MP_V8; ++k)
                    l[x + k] = static_cast<uint16_t>(std::min(v[k], 65535));
            }
        }
        // Takes up where the lanes stopped, or does the whole row when they cannot be used.
        // Negative weights can only arrive here, hence the clamp at 0 as well.
        for (; x < width; ++x, s += srcStep) {
            const int64_t v = (wr * s[0] + wg * s[1] + wb * s[2]) >> 14;
            l[x] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
        }
    }
}

MP_HOT_TASK void MP_TaskPreDetf323x3_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const int w = block.width;
    const int h = block.height;
    const bool panorama = MP_UI_GetPanoramaMode() != 0;

    // Softness outside 0..1 would take the power below out of range.
    const float s = block.detail_value > 0.0f ? std::min(block.detail_value, 1.0f) : 0.0f;
    // b is the floor of the power's base, from 0.0001 at s = 0 down to 0.000001 at s = 1, so a
    // flat area never raises 0 to a power. Together with m it maps V from 0..1 to b..1.
    const float b = ((1.0f - s) * 0.99f + 0.01f) * 0.0001f;
    const float m = 1.0f - b;
    // The exponent falls from 0.8 at s = 0 to 0.001 at s = 1; s = 0.25 gives 0.4005. Smaller
    // exponents lift weak detail: a flat area stores 41 at s = 0 but more than 64,000 at s = 1,
    // before any tone bias.
    const float q = 0.8f - 0.799f * std::sqrt(s);
    const float e = block.tone_bias;
    const bool invert = block.mask_gain < 0.0f;
    constexpr float c = 1.52590219e-05f; // 1 / 65,535
    constexpr int weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};

    // Turns a finished power into the stored value. The bias is added and the sum capped before
    // the inversion, so a negative mask_gain mirrors the complete mask value.
    const auto finish = [&](uint16_t *out, float power, int centre) {
        const int detail = static_cast<int>(65535.0f * power);
        const int value = std::min(detail + ToneBias(centre, e), 65535);
        *out = static_cast<uint16_t>(invert ? 65535 - value : value);
    };
    // Pixels wait in groups of eight for their powers, which the power lanes
    // take at once where they can.
    const bool lanes = MP_CanUsePowLanes();
    // The group outlives a row: edge and leftover pixels of several rows may wait in it together,
    // which is why each entry carries its own output address and centre luminance.
    float bases[8];
    float powers[8];
    uint16_t *outs[8];
    int centres[8];
    int pending = 0;
    const auto flush = [&] {
        // The power lanes read eight bases, so a partly filled group has to go through std::pow.
        if (lanes && pending == 8) {
            MP_PowLanes(bases, q, powers);
        } else {
            for (int k = 0; k < pending; ++k)
                powers[k] = std::pow(bases[k], q);
        }
        for (int k = 0; k < pending; ++k)
            finish(outs[k], powers[k], centres[k]);
        pending = 0;
    };
    const auto store = [&](uint16_t *out, float V, int centre) {
        bases[pending] = b + V * m;
        outs[pending] = out;
        centres[pending] = centre;
        if (++pending == 8)
            flush();
    };

    // First and last column outside panorama mode: only the neighbours that
    // exist count.
    const auto edgePixel = [&](int x, int y, uint16_t *out) {
        // A corner of a larger picture collects 4 values with weights 4, 2, 2 and 1, together 9;
        // elsewhere in the edge column there are 6 values with a weight sum of 12. Mean and spread
        // are divided by what was really collected, so missing neighbours do not pass for dark
        // ones.
        int values[9];
        int taken[9];
        int count = 0;
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            const int ny = y + dy;
            if (ny < 0 || ny >= h)
                continue;
            const uint16_t *row = block.luminance + static_cast<size_t>(ny) * static_cast<size_t>(w);
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                if (nx < 0 || nx >= w)
                    continue;
                values[count] = row[nx];
                taken[count] = weights[dy + 1][dx + 1];
                sum += row[nx];
                ++count;
            }
        }
        const float mean = static_cast<float>(sum) / static_cast<float>(count);
        float spread = 0.0f;
        int weightSum = 0;
        for (int k = 0; k < count; ++k) {
            const float d = mean - static_cast<float>(values[k]);
            spread += static_cast<float>(taken[k]) * d * d;
            weightSum += taken[k];
        }
        // c is applied twice because the differences were squared; this brings the spread to the
        // scale of 0..1.
        const float V = ((spread * c) * c) / static_cast<float>(weightSum);
        store(out, V, block.luminance[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    };

    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *rows[3] = {
            block.luminance + static_cast<size_t>(std::max(y - 1, 0)) * static_cast<size_t>(w),
            block.luminance + static_cast<size_t>(y) * static_cast<size_t>(w),
            block.luminance + static_cast<size_t>(std::min(y + 1, h - 1)) * static_cast<size_t>(w)};
        uint16_t *out = block.mask + static_cast<size_t>(y) * static_cast<size_t>(w);

        // Nine neighbours in columns left, x and right of the three rows.
        const auto inner = [&](int x, int left, int right) {
            // The mean is the plain average, only the spread is weighted, and 0.0625 divides by
            // the weight sum of 16. With the left column at 0 and the other two at 65,535 the mean
            // is two thirds of full scale and V is (4 * 4/9 + 12 * 1/9) / 16, about 0.194.
            const int columns[3] = {left, x, right};
            int sum = 0;
            for (int dy = 0; dy < 3; ++dy)
                sum += rows[dy][left] + rows[dy][x] + rows[dy][right];
            const float mean = static_cast<float>(sum) * 0.111111112f;
            float spread = 0.0f;
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = 0; dx < 3; ++dx) {
                    const float d = mean - static_cast<float>(rows[dy][columns[dx]]);
                    spread += static_cast<float>(weights[dy][dx]) * d * d;
                }
            }
            const float V = ((spread * c) * c) * 0.0625f;
            store(out + x, V, rows[1][x]);
        };
        // In a panorama the first and last column are neighbours: they are
        // computed exactly like every other column, so that the joint of a
        // 360-degree picture shows no seam in the mask (and a turn of the
        // picture turns the mask).
        if (panorama) {
            // In a picture one pixel wide, left and right both become column 0, so no index leaves
            // the row.
            inner(0, w - 1, w > 1 ? 1 : 0);
        } else {
            edgePixel(0, y, out);
        }
        // Eight neighbourhoods at once, lane by lane in the operations of
        // inner().
        int x = 1;
        // The rightmost load ends at column x + 8, so this limit keeps it inside the row. With w =
        // 20 the lanes cover columns 1 to 16, the loop after them 17 and 18, and column 19 is left
        // to the edge handling.
        for (; x + MP_V8 <= w - 1; x += MP_V8) {
            MP_v8i v[3][3];
            MP_v8i sum{};
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = 0; dx < 3; ++dx)
                    v[dy][dx] = MP_LoadU16Lanes(rows[dy] + x - 1 + dx);
                sum += v[dy][0] + v[dy][1] + v[dy][2];
            }
            const MP_v8f mean = __builtin_convertvector(sum, MP_v8f) * 0.111111112f;
            MP_v8f spread{};
            for (int dy = 0; dy < 3; ++dy) {
                for (int dx = 0; dx < 3; ++dx) {
                    const MP_v8f d = mean - __builtin_convertvector(v[dy][dx], MP_v8f);
                    spread += static_cast<float>(weights[dy][dx]) * d * d;
                }
            }
            const MP_v8f V = ((spread * c) * c) * 0.0625f;
            const MP_v8f base = b + V * m;
            float group[MP_V8], power[MP_V8];
            for (int k = 0; k < MP_V8; ++k)
                group[k] = base[k];
            // These groups are always full, so they bypass the waiting group and are stored at
            // once. The order of the stores does not matter, as each pixel is written once and
            // only the luminance is read.
            if (lanes) {
                MP_PowLanes(group, q, power);
            } else {
                for (int k = 0; k < MP_V8; ++k)
                    power[k] = std::pow(group[k], q);
            }
            for (int k = 0; k < MP_V8; ++k)
                finish(out + x + k, power[k], rows[1][x + k]);
        }
        for (; x < w - 1; ++x)
            inner(x, x - 1, x + 1);
        // In a picture of width 1, column 0 is also the last column and has already been handled.
        if (w > 1) {
            if (panorama)
                inner(w - 1, w - 2, 0);
            else
                edgePixel(w - 1, y, out + (w - 1));
        }
    }
    // Without this last call, up to seven waiting pixels would never reach the mask.
    flush();
}

MP_HOT_TASK void MP_TaskPreDetMinMax_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const int part = params.PartIndex();
    // The part number indexes the slot lists, so a part beyond them must not write.
    if (part < 0 || part >= MP_MASK_MAX_PARTS)
        return;
    int lo = 65535;
    int hi = 0;
    const size_t width = static_cast<size_t>(block.width);
    const uint16_t *v = block.mask + static_cast<size_t>(params.First()) * width;
    // A range whose end lies before its start is treated as empty, not run backwards.
    const uint16_t *end = block.mask + static_cast<size_t>(std::max(params.First(), params.End())) * width;
    // A zero counts as the largest value for the minimum (and never raises
    // the maximum), without a branch.
    for (; v < end; ++v) {
        const int value = *v;
        lo = std::min(lo, value == 0 ? 65535 : value);
        hi = std::max(hi, value);
    }
    // Each part writes only its own slot; MP_StretchMask merges the slots once the stage is over.
    block.min_list[part] = lo;
    block.max_list[part] = hi;
}

MP_HOT_TASK void MP_TaskPreDetNorm_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const int64_t lo = block.mask_min;
    // Keeps the divisor at 1 or more. A mask of one value becomes 0 throughout, and so does an
    // all-zero mask, for which the search reports a minimum of 65,535 and a maximum of 0.
    const int64_t hi = block.mask_max > block.mask_min ? block.mask_max : lo + 1;
    const int64_t range = hi - lo;
    const size_t width = static_cast<size_t>(block.width);
    uint16_t *v = block.mask + static_cast<size_t>(params.First()) * width;
    uint16_t *end = block.mask + static_cast<size_t>(std::max(params.First(), params.End())) * width;
    // Eight values at once where the range is the mask's own: (v - lo) x
    // 16,383 and the range are whole numbers below 2^31, so their double
    // quotient truncated is the integer quotient; a quotient at or below 0
    // gives 0 either way.
    if (lo >= 0 && hi <= 65536) {
        typedef double v8d __attribute__((vector_size(64)));
        const double r = static_cast<double>(range);
        const int base = static_cast<int>(lo);
        for (; end - v >= MP_V8; v += MP_V8) {
            // The largest product, 65,535 * 16,383 = 1,073,659,905, still fits a 32-bit lane.
            MP_v8i n = (MP_LoadU16Lanes(v) - base) * 16383;
            n = n > 0 ? n : 0;
            MP_v8i g = __builtin_convertvector(__builtin_convertvector(n, v8d) / r, MP_v8i);
            // Limited before the multiplication by 4: with a narrow range, a value far above hi
            // would otherwise overflow the lane. For lo = 1,000 and hi = 5,000, the value 2,000
            // gives 4,095 here and 16,380 in the mask.
            g = g < 16384 ? g : 16384;
            g *= 4;
            g = g < 65535 ? g : 65535;
            for (int k = 0; k < MP_V8; ++k)
                v[k] = static_cast<uint16_t>(g[k]);
        }
    }
    // Finishes the last values in integer arithmetic, or the whole range when the limits lie
    // outside those of the lanes.
    for (; v < end; ++v) {
        const int64_t g = (*v - lo) * 16383 / range;
        *v = static_cast<uint16_t>(g < 0 ? 0 : std::min<int64_t>(4 * g, 65535));
    }
}

void MP_TaskPreDetInvert_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const size_t width = static_cast<size_t>(block.width);
    uint16_t *v = block.mask + static_cast<size_t>(params.First()) * width;
    uint16_t *end = block.mask + static_cast<size_t>(std::max(params.First(), params.End())) * width;
    // Works in place and undoes itself when repeated, so a row must be covered once per inversion.
    for (; v < end; ++v)
        *v = static_cast<uint16_t>(65535 - *v);
}

void MP_TaskPreDetShow_calcPixelMask(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // Without a record there is no region shape, and every pixel gets full weight.
    const bool geometry = p && p->geometry_needed > 0;
    // Within 0..16,384 the two blend weights below are never negative and sum to 16,384, so the
    // blend stays in 16 bits and its products fit an int.
    const int amount = std::clamp(block.show_value, 0, 16384);
    const size_t width = static_cast<size_t>(block.width);
    const size_t dstStep = block.DestinationStep();

    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *l = block.luminance + static_cast<size_t>(y) * width;
        const uint16_t *mask = block.mask + static_cast<size_t>(y) * width;
        uint16_t *d = block.DestinationRow(y);
        for (int x = 0; x < block.width; ++x, d += dstStep) {
            const float w = geometry
                ? MP_calcGeometryMethodOpacity(x, y, block.width, block.height, block.geometry_row, p)
                : 1.0f;
            // Also skips a NaN weight. The loop header advances d, so skipping a pixel keeps the
            // pointers in step.
            if (!(w > 0.0f))
                continue;
            // The operator's curve table is clamped to 0..1; a NaN counts as 0.
            const float curve = MP_temp2_table[l[x]];
            const int t = curve > 0.0f ? static_cast<int>(16383.0f * std::min(curve, 1.0f)) : 0;
            // A curve value of 1 under a full mask gives 65,531; shown at an amount of 8,192 over
            // black, that becomes 32,765.
            const int grey = (t * mask[x]) >> 14;
            const uint16_t shown[3] = {
                static_cast<uint16_t>((amount * grey + d[0] * (16384 - amount)) >> 14),
                static_cast<uint16_t>((amount * grey + d[1] * (16384 - amount)) >> 14),
                static_cast<uint16_t>((amount * grey + d[2] * (16384 - amount)) >> 14)};
            MP_StorePixel(d, MP_calcGeometryMethodBlend(MP_LoadPixel(d), MP_LoadPixel(shown), w));
        }
    }
}

void MP_StretchMask(TaskFuncParams params, int height)
{
    CEngineLocker lock;
    auto &block = *static_cast<STaskParamsV *>(params.block);
    // The upper limit matches the slots of min_list and max_list, the lower one guarantees that at
    // least one part searches.
    const int parts = std::clamp(MP_UI_GetIdealThreadCount(), 1, MP_MASK_MAX_PARTS);
    MP_RunPartStage(MP_TaskPreDetMinMax_calcPixelMask, params, height, parts);

    int lo = 65535;
    int hi = 0;
    // A part that found only zeros reports 65,535 and 0, which cannot displace another part's
    // result.
    for (int part = 0; part < parts; ++part) {
        lo = std::min(lo, block.min_list[part]);
        hi = std::max(hi, block.max_list[part]);
    }
    // Has to be set before the next stage starts, since its tasks read both limits from the block.
    block.mask_min = lo;
    block.mask_max = hi;
    MP_RunStripedRowStage(MP_TaskPreDetNorm_calcPixelMask, params, height);
}

void MP_SmoothMask(int width, int height, uint16_t *mask, float rho)
{
    // The negated test also leaves the mask alone for a NaN radius.
    if (!(rho >= 1.0f))
        return;
    const float passes = rho > 1.0f ? 2.0f : 1.0f;
    if (MP_UI_GetPanoramaMode() != 0) {
        // This blur takes its settings from a parameter record, radius in row 0 and passes in row
        // 1. A temporary record leaves the operator's own sliders untouched.
        auto blur = std::make_unique<MP_Params>();
        blur->p[0][0] = rho;
        blur->p[1][0] = passes;
        MP_BlurUnsignedShortBufferNoClip(width, height, mask, mask, 2, 2, blur.get());
    } else {
        // Here the radius is cut to whole pixels after the passes were chosen: 1.5 runs two passes
        // with radius 1. The panorama branch hands over rho as it is.
        MP_MT_BlurUnsignedShortBufferKernelSize(MP_TruncToInt(rho), static_cast<int>(passes), width, height, mask,
                                               mask, 2, 2);
    }
}
