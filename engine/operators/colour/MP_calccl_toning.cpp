// Sepia toning, the basic tone tools, white balance, channel exchange and
// colour temperature: point operators on the colour frame.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"

#include <algorithm>
#include <cstring>

namespace {

// Recolours an image pixel by pixel: sepia, basic tools and temperature blend a pixel with a
// changed version of itself by a weight looked up at its luminance, while white balance scales the
// channels and the exchange mixes them. Each entry function turns slider rows into block values
// and gives the common runner its table stages plus a reduced and a full pixel task. The second
// table stage may depend on the first, and the pixel pass on both. When the weight curve is flat,
// basic tools and temperature switch to finished level tables. The tables are shared globals, so
// runs that use them must not overlap.
constexpr int kSepiaCurveRow = 0;
constexpr int kSepiaColourRow = 1;
constexpr int kSepiaLayerRow = 2;
constexpr int kSepiaGeometryRow = 3;
constexpr int kToolsCurveRow = 3;
constexpr int kToolsLayerRow = 4;
constexpr int kToolsGeometryRow = 5;
// Row numbers belong to one operator's record layout and cannot be carried over to another: row 3
// is the sepia geometry, the tools curve, the exchange layer and the temperature geometry.
constexpr int kBalanceLayerRow = 1;
constexpr int kBalanceGeometryRow = 2;
constexpr int kExchangeLayerRow = 3;
constexpr int kExchangeGeometryRow = 4;
constexpr int kTemperatureCurveRow = 1;
constexpr int kTemperatureLayerRow = 2;
constexpr int kTemperatureGeometryRow = 3;

inline float luminance(const MP_Params *p, MP_RGBf x) { return p->lumr * x.r + p->lumg * x.g + p->lumb * x.b; }
inline int luminanceIndex(const MP_Params *p, MP_RGBf x)
{
    return MP_ColourTableIndex(luminance(p, x));
}

// --- Sepia ---

struct SepiaColour
{
    const MP_Params *p;
    const float *t;
    SepiaColour(const MP_Params *params, const STaskParamsV *block) : p(params), t(block->channel_factor) {}
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        // The toned version of a pixel is its luminance times a tint, mixed in by the amount a.
        // With l = 0.5, a = 0.5, a red of 0.6 and a red tint of 1.15 the result is 0.6 * 0.5 +
        // 1.15 * 0.25 = 0.5875. An amount of 0 leaves the pixel as it was.
        const float l = luminance(p, x);
        const float a = MP_temp_table[MP_ColourTableIndex(l)];
        const float k = 1.0f - a;
        const float la = l * a;
        return MP_RGBf{x.r * k + t[0] * la, x.g * k + t[1] * la, x.b * k + t[2] * la};
    }
};

// The reduced sepia in fixed point: weights x 16384, tints x 16383, amounts
// x 16384 (taken per level in the table stage, MP_itemp_table), products in
// 64 bits.
struct SepiaFixed
{
    // Weights and tints are converted once per task, so the pixels need integer work only. Signed
    // 64-bit members let pixel() handle negative or large values that the lane version has to
    // refuse.
    int64_t wr, wg, wb, tr, tg, tb;
    // Filled by sepiaAmounts in the second table stage; it must be complete before the first
    // pixel, since the luminance can select any level.
    const int *amount = MP_itemp_table;
    SepiaFixed(const MP_Params *p, const STaskParamsV *block)
        : wr(MP_TruncToInt(p->lumr * 16384.0f)), wg(MP_TruncToInt(p->lumg * 16384.0f)),
          wb(MP_TruncToInt(p->lumb * 16384.0f)), tr(MP_TruncToInt(block->channel_factor[0] * 16383.0f)),
          tg(MP_TruncToInt(block->channel_factor[1] * 16383.0f)),
          tb(MP_TruncToInt(block->channel_factor[2] * 16383.0f))
    {
    }
    // Keeps a value within 0..65535. For the luminance this also protects the lookup, as the
    // result is used directly as an index into amount.
    static int64_t held(int64_t v) { return std::min<int64_t>(std::max<int64_t>(v, 0), 65535); }
    void pixel(const uint16_t *s, uint16_t *d) const
    {
        const int64_t r = s[0], g = s[1], b = s[2];
        // The weights carry a factor of 16384, which the shift by 14 removes, leaving a luminance
        // on the 16-bit scale.
        const int64_t l = held((wr * r + wg * g + wb * b) >> 14);
        const int64_t a = amount[l];
        const int64_t f = 16384 - a;
        // With r = 30000, l = 40000, tr = 18840 and a = 8192 the tinted luminance is (40000 *
        // 18840) >> 14 = 45996, and the even blend gives (30000 * 8192 + 45996 * 8192) >> 14 =
        // 37998. The inner shift brings the tint back to the 16-bit scale before the amount is
        // applied.
        d[0] = static_cast<uint16_t>(held((r * f + ((l * tr) >> 14) * a) >> 14));
        d[1] = static_cast<uint16_t>(held((g * f + ((l * tg) >> 14) * a) >> 14));
        d[2] = static_cast<uint16_t>(held((b * f + ((l * tb) >> 14) * a) >> 14));
    }
    // The same sums in unsigned 32-bit lanes, exact when every term is
    // non-negative and small enough: weights summing to at most 32767
    // (luminance sum below 2^31), tints up to 32767 and amounts 0..16384
    // (then r f + ((l t) >> 14) a stays below 2^32). The weights and tints
    // are checked once, the amounts of every eight pixels.
    bool lanesFit() const
    {
        return wr >= 0 && wg >= 0 && wb >= 0 && wr + wg + wb <= 32767 && tr >= 0 && tg >= 0 && tb >= 0 &&
               tr <= 32767 && tg <= 32767 && tb <= 32767;
    }
    // False (nothing written) when an amount lies outside 0..16384.
    bool lanes(const uint16_t *s, uint16_t *d) const
    {
        typedef uint32_t U8 __attribute__((vector_size(32)));
        MP_v8i ri;
        MP_v8i gi;
        MP_v8i bi;
        MP_LoadPackedRGBLanes(s, ri, gi, bi);
        const U8 r = reinterpret_cast<U8>(ri), g = reinterpret_cast<U8>(gi), b = reinterpret_cast<U8>(bi);
        U8 l = (static_cast<uint32_t>(wr) * r + static_cast<uint32_t>(wg) * g + static_cast<uint32_t>(wb) * b) >> 14;
        // The weights may sum to almost twice 16384, so the luminance can pass 65535 and has to be
        // cut before it indexes the table. Unsigned lanes need no lower bound.
        l = l < 65535u ? l : 65535u;
        // The lanes are copied to a plain array because the eight amounts are fetched one by one.
        uint32_t li[MP_V8];
        std::memcpy(li, &l, sizeof l);
        const U8 a = U8{static_cast<uint32_t>(amount[li[0]]), static_cast<uint32_t>(amount[li[1]]),
                        static_cast<uint32_t>(amount[li[2]]), static_cast<uint32_t>(amount[li[3]]),
                        static_cast<uint32_t>(amount[li[4]]), static_cast<uint32_t>(amount[li[5]]),
                        static_cast<uint32_t>(amount[li[6]]), static_cast<uint32_t>(amount[li[7]])};
        // Negative amounts appear as large unsigned values.
        const MP_v8i outside = reinterpret_cast<MP_v8i>(a > 16384u);
        for (int k = 0; k < MP_V8; ++k)
            if (outside[k] != 0)
                return false;
        // Cannot wrap below zero, because every amount has just been found to be at most 16384.
        const U8 f = 16384u - a;
        auto channel = [&](U8 c, int64_t t) {
            // The same order of products and shifts as in pixel(), including the inner shift.
            // Changing one without the other would make a pixel's value depend on its position in
            // the row.
            const U8 v = (c * f + ((l * static_cast<uint32_t>(t)) >> 14) * a) >> 14;
            return reinterpret_cast<MP_v8i>(v < 65535u ? v : 65535u);
        };
        MP_StorePackedRGBLanes(d, channel(r, tr), channel(g, tg), channel(b, tb));
        return true;
    }
};

void sepiaReducedRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SepiaFixed sepia(p, block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // Lanes need tightly packed three-channel pixels on both sides and suitable weights and tints;
    // otherwise the end is 0 and the scalar loop takes the whole row. The width is rounded down to
    // full groups of eight, so 1003 pixels give 1000 in lanes and 3 singly.
    const int lanesEnd = srcStep == 3 && dstStep == 3 && sepia.lanesFit() ? block->width - block->width % MP_V8 : 0;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        // A group with an amount outside the lane range is redone in 64-bit arithmetic, and the
        // next group tries the lanes again. Curve values below 0 or above 1 produce such amounts.
        for (; x < lanesEnd; x += MP_V8, s += 3 * MP_V8, d += 3 * MP_V8)
            if (!sepia.lanes(s, d))
                for (int k = 0; k < MP_V8; ++k)
                    sepia.pixel(s + 3 * k, d + 3 * k);
        // Continues at the x, s and d the lane loop reached, or at the start of the row if no
        // lanes were used.
        for (; x < block->width; ++x, s += srcStep, d += dstStep)
            sepia.pixel(s, d);
    }
}

// --- Basic tools ---

// Written once for one pixel and for eight lanes (the frame's lane rows):
// the lookups are gathered lane by lane, the arithmetic is the same.
struct BasicToolsColour
{
    float lr, lg, lb, b, k;
    BasicToolsColour(const MP_Params *params, const STaskParamsV *block)
        : lr(params->lumr), lg(params->lumg), lb(params->lumb), b(block->brightness), k(block->contrast)
    {
    }
    // Brightness shifts the channel, contrast scales it about 0.5, and the power table supplies
    // the gamma. The weight acts on the lookup position and again on the blend with the original.
    // For c = 0.4, b = 0.2, k = 1.5, w = 0.5 the position is 0.5 * 0.5 + 0.4 * 0.5 = 0.45; with
    // exponent 1 the result is 0.2 + 0.5 * 0.45 = 0.425. With w = 0 the channel comes back
    // unchanged.
    template <typename T>
    T channel(T c, T w) const
    {
        // The clamp to 0..1 before the lookup is the index's own.
        const T v = ((c + b * w - 0.5f) * k + 0.5f) * w + c * (1.0f - w);
        return c * (1.0f - w) + w * mp_colour_point::tableLookup(MP_temp_table, v);
    }
    // One weight per pixel, taken from the curve table at the luminance of the unchanged channels,
    // so all three channels are treated with the same strength.
    template <typename T>
    T weight(mp_colour_point::SRGB<T> x) const
    {
        return mp_colour_point::tableLookup(MP_temp2_table, lr * x.r + lg * x.g + lb * x.b);
    }
    // Takes the weight as an argument so that a caller that already has it need not look it up
    // twice; apply() is the two steps joined.
    template <typename T>
    mp_colour_point::SRGB<T> finish(mp_colour_point::SRGB<T> x, T w) const
    {
        return {channel(x.r, w), channel(x.g, w), channel(x.b, w)};
    }
    template <typename T>
    mp_colour_point::SRGB<T> apply(mp_colour_point::SRGB<T> x) const
    {
        return finish(x, weight(x));
    }
    MP_RGBf operator()(const uint16_t *s) const { return mp_colour_point::applyToPixel(*this, s); }
};

// --- White balance and channel exchange ---

// Gains (m - w)^2 of the reference white, m its mean (reduced: sum x
// 0.33333) plus 1.
template <bool Full>
struct WhitebalanceColour
{
    float gr, gg, gb;
    WhitebalanceColour(const MP_Params *, const STaskParamsV *block)
    {
        const float *w = block->channel_factor;
        const float m = Full ? (w[0] + w[1] + w[2]) / 3.0f + 1.0f : (w[0] + w[1] + w[2]) * 0.33333f + 1.0f;
        // A channel stronger than the mean gets a gain below 1 and a weaker one a gain above 1.
        // For a white of (0.9, 0.6, 0.6) m is 1.7, so the gains are 0.64, 1.21 and 1.21. A grey
        // white of any height gives gains of 1 in the full version, up to rounding.
        gr = (m - w[0]) * (m - w[0]);
        gg = (m - w[1]) * (m - w[1]);
        gb = (m - w[2]) * (m - w[2]);
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        return MP_RGBf{x.r * gr, x.g * gg, x.b * gb};
    }
};

// The reduced white balance: each channel's result depends on that channel
// alone, so the three level tables of a run hold every pixel's result.
uint16_t balanceLevels[3 * MP_TABLE_SIZE];

void balanceLevelTables(TaskFuncParams params)
{
    // The null record is acceptable here because this constructor does not use its first argument;
    // the gains come from the block alone. The reduced form of the mean is chosen to go with the
    // reduced task.
    const WhitebalanceColour<false> colour(nullptr, static_cast<const STaskParamsV *>(params.block));
    const float gains[3] = {colour.gr, colour.gg, colour.gb};
    for (int c = 0; c < 3; ++c)
        for (int i = params.First(); i < params.End(); ++i)
            balanceLevels[c * MP_TABLE_SIZE + i] =
                MP_ColourStoreChannel(static_cast<float>(i) * MP_INV65535 * gains[c]);
}

// Mixes the channels in pairs, red with green, then red with blue, then green with blue, each step
// working on the results of the one before, so the order matters. An amount of 0 leaves a pair
// alone and 1 swaps it: amounts (1, 1, 0) turn (r, g, b) into (b, r, g). Each step keeps the sum
// of the three channels.
template <typename T>
inline mp_colour_point::SRGB<T> exchanged(T r, T g, T b, const float *e)
{
    const float a = e[0], bb = e[1], c = e[2];
    // r1 and g1 are both formed from the old r and g. Overwriting r first would feed the mixed
    // value into green; the later pairs use new names for the same reason.
    const T r1 = (1.0f - a) * r + a * g;
    const T g1 = (1.0f - a) * g + a * r;
    const T r2 = (1.0f - bb) * r1 + bb * b;
    const T b1 = (1.0f - bb) * b + bb * r1;
    const T g2 = (1.0f - c) * g1 + c * b1;
    const T b2 = (1.0f - c) * b1 + c * g1;
    return {r2, g2, b2};
}

struct ExchangeColour
{
    const float *e;
    ExchangeColour(const MP_Params *, const STaskParamsV *block) : e(block->channel_factor) {}
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        const mp_colour_point::SRGB<float> v = exchanged(x.r, x.g, x.b, e);
        return MP_RGBf{v.r, v.g, v.b};
    }
    // The reduced exchange works on the 16-bit values and writes integer
    // parts: the lane rows on the raw scale.
    template <typename T>
    mp_colour_point::SRGB<T> apply(mp_colour_point::SRGB<T> x) const
    {
        // The mixing is linear without a constant term, so the same function serves the 0..1 scale
        // and raw levels without conversion.
        return exchanged(x.r, x.g, x.b, e);
    }
};

// --- Colour temperature ---

struct TemperatureColour
{
    const MP_Params *p;
    float lr, lg, lb;
    TemperatureColour(const MP_Params *params, const STaskParamsV *)
        : p(params), lr(params->lumr), lg(params->lumg), lb(params->lumb)
    {
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        // Table 4 holds the weight curve and tables 1 to 3 the powers of red, green and blue. The
        // weight is looked up by luminance, while the powers are looked up by each channel's raw
        // level.
        const float w = MP_temp4_table[luminanceIndex(p, x)];
        const float k = 1.0f - w;
        return MP_RGBf{x.r * k + w * MP_temp_table[s[0]], x.g * k + w * MP_temp2_table[s[1]],
                       x.b * k + w * MP_temp3_table[s[2]]};
    }
    // The same for the lane rows on the raw scale, whose levels index the
    // power tables; 65535 c stores as MP_ColourStoreChannel(c) does.
    template <typename T>
    T weight(mp_colour_point::SRGB<T> v) const
    {
        // The luminance has to return to 0..1 first, because tableLookup takes a position on that
        // scale whereas the lanes carry raw levels.
        const T r = v.r * MP_INV65535, g = v.g * MP_INV65535, b = v.b * MP_INV65535;
        return mp_colour_point::tableLookup(MP_temp4_table, lr * r + lg * g + lb * b);
    }
    template <typename T>
    mp_colour_point::SRGB<T> finish(mp_colour_point::SRGB<T> v, T w) const
    {
        using mp_colour_point::levelLookup;
        const T r = v.r * MP_INV65535, g = v.g * MP_INV65535, b = v.b * MP_INV65535;
        const T k = 1.0f - w;
        // The raw level indexes the power table, its 0..1 value enters the blend, and the factor
        // 65535 puts the sum back on the scale the lane rows write. The blend must match the one
        // in operator().
        return {65535.0f * (r * k + w * levelLookup(MP_temp_table, v.r)),
                65535.0f * (g * k + w * levelLookup(MP_temp2_table, v.g)),
                65535.0f * (b * k + w * levelLookup(MP_temp3_table, v.b))};
    }
    template <typename T>
    mp_colour_point::SRGB<T> apply(mp_colour_point::SRGB<T> v) const
    {
        return finish(v, weight(v));
    }
};

} // namespace

// --- Sepia ---

void MP_TaskPre1_calcPixelSepia(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp_table, kSepiaCurveRow); }
// The reduced task's fixed-point amount of every level, once per run rather
// than once per pixel.
void sepiaAmounts(TaskFuncParams params)
{
    // Reads the curve table written by the stage before, entry for entry; an amount of 0.5 becomes
    // 8192. Values outside 0..1 are not held here, which is why the lane version checks its
    // amounts.
    for (int i = params.First(); i < params.End(); ++i)
        MP_itemp_table[i] = MP_TruncToInt(MP_temp_table[i] * 16384.0f);
}
MP_HOT_TASK void MP_Task_calcPixelSepiaReduced(TaskFuncParams params) { sepiaReducedRows(params); }
MP_HOT_TASK void MP_Task_calcPixelSepia(TaskFuncParams params)
{
    MP_ColourPointRows<SepiaColour, true, kSepiaGeometryRow>(params);
}

int MP_calcPixelSepia(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    // The curve table comes first and its fixed-point copy second. The full task uses only the
    // float table.
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelSepia, MP_Task_calcPixelSepiaReduced, MP_Task_calcPixelSepia,
                                  sepiaAmounts};
    return MP_RunColourPointOperator("MP_calcPixelSepia", tasks, width, height, src, dst, srcItemSize, dstItemSize,
                                     p, kSepiaLayerRow, kSepiaGeometryRow, [p](STaskParamsV &block) {
                                         float c[3];
                                         for (int i = 0; i < 3; ++i)
                                             c[i] = MP_ColourSliderValue(p, kSepiaColourRow, 2 + i);
                                         // Subtracting the mean and adding 1 keeps the hue of the
                                         // chosen colour but not its brightness: the three tints
                                         // average 1. A colour of (0.6, 0.45, 0.3) becomes (1.15,
                                         // 1.0, 0.85). Colour values in 0..1 give tints between
                                         // 1/3 and 5/3, which fit the lane version.
                                         const float m = (c[0] + c[1] + c[2]) / 3.0f;
                                         for (int i = 0; i < 3; ++i)
                                             block.channel_factor[i] = c[i] - m + 1.0f;
                                     });
}

// --- Basic tools ---

void MP_TaskPre1_calcPixelBasicTools(TaskFuncParams params)
{
    const float e = static_cast<const STaskParamsV *>(params.block)->channel_exponent[0];
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp_table[i] = MP_pow(static_cast<float>(i) * MP_INV65535, e);
}
void MP_TaskPre2_calcPixelBasicTools(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kToolsCurveRow);
}
MP_HOT_TASK void MP_Task_calcPixelBasicToolsReduced(TaskFuncParams params)
{
    mp_colour_point::weightedLaneRows<BasicToolsColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelBasicTools(TaskFuncParams params)
{
    MP_ColourPointRows<BasicToolsColour, true, kToolsGeometryRow>(params);
}

namespace {

// With a flat curve every pixel has the same weight w, so a channel's result
// depends on the channel alone: the reduced pass goes through one level
// table, each entry the stored result of the pixel formula for that level.
uint16_t basicToolsLevels[MP_TABLE_SIZE];

// The flat case needs its last stage for the level table, so both float tables are filled in one
// task here. Neither reads the other, so their order is free.
void basicToolsPowerAndCurveTables(TaskFuncParams params)
{
    MP_TaskPre1_calcPixelBasicTools(params);
    MP_TaskPre2_calcPixelBasicTools(params);
}

// After both tables are complete: the flat curve holds w at every index.
void basicToolsLevelTable(TaskFuncParams params)
{
    const BasicToolsColour colour(static_cast<const MP_Params *>(params.aux),
                                  static_cast<const STaskParamsV *>(params.block));
    // Each task reads entry 0, which only one task of the earlier stage has written, and the pixel
    // formula can look up any entry of the power table. That is why this cannot be merged into the
    // stage before.
    const float w = MP_temp2_table[0];
    for (int i = params.First(); i < params.End(); ++i)
        basicToolsLevels[i] = MP_ColourStoreChannel(colour.channel(static_cast<float>(i) * MP_INV65535, w));
}

} // namespace

// Slider fractions of 0, 0.5 and 1 give about 3.98, 1 and 0.005. Only exponents from 1 up are
// squared, which widens the darkening side: a fraction of 0.25 gives 1.4975 and then about 2.24,
// while 0.75 stays at 0.5025. Both forms meet at 1, so the slider has no jump.
float MP_BasicToolsGammaExponent(float slider)
{
    const float q = (1.0f - MP_SliderFraction(slider)) * 1.99f + 0.005f;
    return q >= 1.0f ? q * q : q;
}

int MP_calcPixelBasicTools(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    float flat = 0.0f;
    const bool flatCurve = MP_IsFlatCurveRow(p->p[kToolsCurveRow], &flat);
    // A flat curve makes the weight independent of the luminance, so one table serves all three
    // channels and levelRows takes false. Otherwise the power and curve tables fill the two stages
    // and the reduced task evaluates every pixel. The full task is the same in both cases.
    const SColourPointTasks tasks =
        flatCurve ? SColourPointTasks{basicToolsPowerAndCurveTables, mp_colour_point::levelRows<false>,
                                      MP_Task_calcPixelBasicTools, basicToolsLevelTable}
                  : SColourPointTasks{MP_TaskPre1_calcPixelBasicTools, MP_Task_calcPixelBasicToolsReduced,
                                      MP_Task_calcPixelBasicTools, MP_TaskPre2_calcPixelBasicTools};
    return MP_RunColourPointOperator("MP_calcPixelBasicTools", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kToolsLayerRow, kToolsGeometryRow, [p](STaskParamsV &block) {
                                         // Sliders at 0.5 are neutral, giving a brightness of 0
                                         // and a contrast of 1. Over 0..1 the brightness runs from
                                         // -1 to 1 and the contrast from 0, where every channel
                                         // collapses to mid-grey before the gamma at full weight,
                                         // up to 2.
                                         block.brightness = (MP_ColourSliderValue(p, 0) - 0.5f) * 2.0f;
                                         block.contrast = 2.0f * MP_ColourSliderValue(p, 1);
                                         block.channel_exponent[0] = MP_BasicToolsGammaExponent(p->p[2][0]);
                                         block.level_table = basicToolsLevels;
                                     });
}

// --- White balance and channel exchange ---

MP_HOT_TASK void MP_Task_calcPixelWhitebalanceReduced(TaskFuncParams params)
{
    mp_colour_point::levelRows<true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelWhitebalance(TaskFuncParams params)
{
    MP_ColourPointRows<WhitebalanceColour<true>, true, kBalanceGeometryRow>(params);
}

int MP_calcPixelWhitebalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // The level tables need no earlier stage, so they go in the first slot. The full task ignores
    // them and computes its gains from the block.
    const SColourPointTasks tasks{balanceLevelTables, MP_Task_calcPixelWhitebalanceReduced,
                                  MP_Task_calcPixelWhitebalance};
    return MP_RunColourPointOperator("MP_calcPixelWhitebalance", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kBalanceLayerRow, kBalanceGeometryRow, [p](STaskParamsV &block) {
                                         // The reference white sits in columns 2 to 4 of row 0;
                                         // the gains are derived from it later, by the functor.
                                         for (int i = 0; i < 3; ++i)
                                             block.channel_factor[i] = MP_ColourSliderValue(p, 0, 2 + i);
                                         block.level_table = balanceLevels;
                                     });
}

MP_HOT_TASK void MP_Task_calcPixelColorExchangeReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<ExchangeColour, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorExchange(TaskFuncParams params)
{
    MP_ColourPointRows<ExchangeColour, true, kExchangeGeometryRow>(params);
}

int MP_calcPixelColorExchange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Without tables there is nothing to prepare: the three amounts in the block are all that
    // either task needs.
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelColorExchangeReduced, MP_Task_calcPixelColorExchange};
    return MP_RunColourPointOperator("MP_calcPixelColorExchange", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kExchangeLayerRow, kExchangeGeometryRow,
                                     [p](STaskParamsV &block) {
                                         for (int i = 0; i < 3; ++i)
                                             block.channel_factor[i] = MP_ColourSliderValue(p, i);
                                     });
}

// --- Colour temperature ---

void MP_ColourTemperatureExponents(float m, float e[3])
{
    // T is the neutral position and U the rest of the range up to 1, so d / T and d / U each reach
    // 1 at an end of the slider.
    constexpr float T = 0.35385185f;
    constexpr float U = 0.64614815f;
    float gr, gg, gb;
    // Both branches give 1 for all three channels at T, so the change of branch causes no jump.
    // Below T red darkens and blue brightens, above it the reverse.
    if (static_cast<double>(m) < 0.353851852) {
        const float d = T - m;
        gr = 1.0f + 0.4f * d / T;
        gg = 1.0f + 0.05f * d / T;
        gb = 1.0f - 0.3f * d / T;
    } else {
        const float d = m - T;
        gr = 1.0f - 0.7f * d / U;
        gg = 1.0f - 0.12f * d / U;
        gb = 1.0f + 0.6f * d / U;
    }
    auto held = [](float v) { return v < 0.0f ? 0.0f : (v > 4.0f ? 4.0f : v); };
    // Each exponent is corrected by half the difference of the other two channels' distances from
    // 1. For m = 0 the values 1.4, 1.05, 0.7 become 1.525, 1.0, 0.525; for m = 1 the values 0.3,
    // 0.88, 1.6 become 0.54, 0.83, 1.31. The bounds 0 and 4 therefore matter only for m outside
    // 0..1.
    e[0] = held(gr - 0.5f * (MP_fabs(1.0f - gg) - MP_fabs(1.0f - gb)));
    e[1] = held(gg - 0.5f * (MP_fabs(1.0f - gr) - MP_fabs(1.0f - gb)));
    e[2] = held(gb - 0.5f * (MP_fabs(1.0f - gr) - MP_fabs(1.0f - gg)));
}

void MP_TaskPre1_calcPixelColorTemperature(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp4_table, kTemperatureCurveRow);
}
void MP_TaskPre2_calcPixelColorTemperature(TaskFuncParams params)
{
    const float *e = static_cast<const STaskParamsV *>(params.block)->channel_exponent;
    for (int i = params.First(); i < params.End(); ++i) {
        // The factor is the reciprocal of 65535 in single precision, so the top level comes out as
        // about 1 and stays there under any exponent.
        const float v = static_cast<float>(i) * 1.5259022e-05f;
        MP_temp_table[i] = MP_pow(v, e[0]);
        MP_temp2_table[i] = MP_pow(v, e[1]);
        MP_temp3_table[i] = MP_pow(v, e[2]);
    }
}
MP_HOT_TASK void MP_Task_calcPixelColorTemperatureReduced(TaskFuncParams params)
{
    mp_colour_point::weightedLaneRows<TemperatureColour, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorTemperature(TaskFuncParams params)
{
    MP_ColourPointRows<TemperatureColour, true, kTemperatureGeometryRow>(params);
}

namespace {

// With a flat curve every pixel has the same weight w, so each channel's
// result depends on that channel alone: the reduced pass goes through three
// level tables, each entry the stored result of the pixel formula.
uint16_t temperatureLevels[3 * MP_TABLE_SIZE];

// Joins the two independent table fills into one stage, leaving the next for the level tables that
// read both.
void temperatureCurveAndPowerTables(TaskFuncParams params)
{
    MP_TaskPre1_calcPixelColorTemperature(params);
    MP_TaskPre2_calcPixelColorTemperature(params);
}

// After both tables are complete: the flat curve holds w at every index.
void temperatureLevelTables(TaskFuncParams params)
{
    const float *powers[3] = {MP_temp_table, MP_temp2_table, MP_temp3_table};
    // Entry 0 stands for the whole flat curve and may have been written by another task, so the
    // stage before must have finished over its full range, not just over this task's part.
    const float w = MP_temp4_table[0];
    const float k = 1.0f - w;
    for (int c = 0; c < 3; ++c)
        for (int i = params.First(); i < params.End(); ++i) {
            const float x = static_cast<float>(i) * MP_INV65535;
            // The same blend as in TemperatureColour, with the weight fixed. A change to the
            // formula there has to be made here too, or flat and nearly flat curves would give
            // visibly different pictures.
            temperatureLevels[c * MP_TABLE_SIZE + i] = MP_ColourStoreChannel(x * k + w * powers[c][i]);
        }
}

} // namespace

int MP_calcPixelColorTemperature(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    float flat = 0.0f;
    const bool flatCurve = MP_IsFlatCurveRow(p->p[kTemperatureCurveRow], &flat);
    // The flat case uses three level planes, since each channel has its own power, hence levelRows
    // with true. In the other case the curve and power tables are filled in separate stages and
    // the weight is looked up for every pixel.
    const SColourPointTasks tasks =
        flatCurve ? SColourPointTasks{temperatureCurveAndPowerTables, mp_colour_point::levelRows<true>,
                                      MP_Task_calcPixelColorTemperature, temperatureLevelTables}
                  : SColourPointTasks{MP_TaskPre1_calcPixelColorTemperature,
                                      MP_Task_calcPixelColorTemperatureReduced, MP_Task_calcPixelColorTemperature,
                                      MP_TaskPre2_calcPixelColorTemperature};
    return MP_RunColourPointOperator("MP_calcPixelColorTemperature", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kTemperatureLayerRow, kTemperatureGeometryRow,
                                     [p](STaskParamsV &block) {
                                         // The exponents depend on the slider in row 0 alone; the
                                         // curve in row 1 decides only how strongly the powers are
                                         // blended in.
                                         MP_ColourTemperatureExponents(MP_ColourSliderValue(p, 0),
                                                                       block.channel_exponent);
                                         block.level_table = temperatureLevels;
                                     });
}
