// Colour blends (colour mix, colour filter, tint, blend with the unprocessed
// picture) and colour effects (solarisation, red-eye removal, under water):
// point operators on the colour frame's main pass.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include <cmath>
#include <cstdint>

namespace {

using namespace mp_colour_point;

// --- Colour mix ---------------------------------------------------------------------

struct MixColour
{
    // keep is the share of the pixel that stays, and qr, qg, qb are the mix colour already
    // multiplied by mix_gain. The constructor works them out once, so apply only multiplies and
    // adds.
    float lr, lg, lb, keep, qr, qg, qb;

    MixColour(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), keep(1.0f - block->colour_strength),
          qr(block->mix_colour[0] * block->mix_gain), qg(block->mix_colour[1] * block->mix_gain),
          qb(block->mix_colour[2] * block->mix_gain)
    {
    }

    // T is a single float or a vector of lanes. The formula has no constant term, so its result
    // scales with its input and it needs no separate version for 16-bit levels.
    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const T l = lr * x.r + lg * x.g + lb * x.b;
        // The luminance l is handed back in the mix colour, so brightness hardly changes. With
        // weights 0.3, 0.6, 0.1, pure red at strength 0.5 and a grey of 0.4, qr is 0.5 / 0.301 =
        // 1.661: red becomes 0.2 + 0.664 = 0.864, green and blue 0.2, and the luminance is 0.399.
        // Red can pass 1 on brighter pixels, and nothing here limits it.
        return SRGB<T>{x.r * keep + qr * l, x.g * keep + qg * l, x.b * keep + qb * l};
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Colour filter ------------------------------------------------------------------

// The filter wheel: red, yellow, green, cyan, blue, magenta.
constexpr float kFilterWheel[6][3] = {{1.0f, 0.1f, 0.1f}, {1.0f, 1.0f, 0.1f}, {0.1f, 1.0f, 0.1f},
                                      {0.1f, 1.0f, 1.0f}, {0.1f, 0.1f, 1.0f}, {1.0f, 0.1f, 1.0f}};

// One formula on both scales: Raw for the reduced task's 16-bit levels, else
// the full task's fractions (the floor of the mean is 0.001 in both).
template <bool Raw>
struct FilterColour
{
    // fr, fg, fb weigh the channels, norm makes those weights sum to 1, and k is the share of the
    // pixel's own colour that is kept against plain grey.
    float fr, fg, fb, norm, k;

    FilterColour(const MP_Params *, const STaskParamsV *block)
        : fr(block->mix_colour[0]), fg(block->mix_colour[1]), fb(block->mix_colour[2]), k(block->colour_share)
    {
        const float sum = fr + fg + fb;
        // The fallback of 1 keeps the division defined when the weights do not add up to more than
        // 0.
        norm = sum > 0.0f ? 1.0f / sum : 1.0f;
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> v) const
    {
        // g is the brightness seen through the filter. Strong filters have negative weights, so g
        // can drop below 0 on colours opposite to the filter; laneMin holds only the top, at white
        // for the scale in use.
        const T g = laneMin(MP_Splat<T>(Raw ? 65535.0f : 1.0f), (fr * v.r + fg * v.g + fb * v.b) * norm);
        const T m = (v.r + v.g + v.b) * 0.33333f;
        // Multiplying by g / m moves the pixel's mean to g and keeps its channel ratios. For (0.6,
        // 0.3, 0.3) under weights 1, 0.1, 0.1, g is 0.66 / 1.2 = 0.55 and m is 0.4, so with k = 1
        // the scale is 1.375 and the result (0.825, 0.4125, 0.4125). The floor under m keeps black
        // from dividing by 0.
        const T scale = g / laneMax(MP_Splat<T>(0.001f), m) * k;
        // The rest of the brightness comes back as an equal amount in the three channels, so k = 0
        // gives a pure grey of value g.
        const T grey = g * (1.0f - k);
        SRGB<T> e{v.r * scale + grey, v.g * scale + grey, v.b * scale + grey};
        if constexpr (!Raw) {
            // The full task limits each result before the layer blend.
            const T zero = MP_Splat<T>(0.0f);
            const T one = MP_Splat<T>(1.0f);
            e = SRGB<T>{laneSelect(e.r < zero, zero, laneSelect(e.r > one, one, e.r)),
                        laneSelect(e.g < zero, zero, laneSelect(e.g > one, one, e.g)),
                        laneSelect(e.b < zero, zero, laneSelect(e.b > one, one, e.b))};
        }
        return e;
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Colour tint ----------------------------------------------------------------------

struct TintColour
{
    // k is the tint strength. The curve amount is read from MP_temp_table, which
    // MP_TaskPre1_calcPixelColorTint must have filled before a pixel is processed.
    float lr, lg, lb, k;

    TintColour(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), k(block->colour_strength)
    {
    }

    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        // Weights that sum above 1 must not index past the table.
        const float a = MP_temp_table[MP_TruncToIndex(65535.0f * (lr * x.r + lg * x.g + lb * x.b), MP_TABLE_SIZE)];
        const float keep = 1.0f - a;
        // This reduces to x (1 - a k) + a k, a pull toward white by the curve amount times the
        // strength. With x = 0.4, k = 0.5 and a = 0.8 it gives 0.08 + 0.56 = 0.64.
        return MP_RGBf{x.r * keep + (x.r * (1.0f - k) + k) * a, x.g * keep + (x.g * (1.0f - k) + k) * a,
                       x.b * keep + (x.b * (1.0f - k) + k) * a};
    }
};

// The reduced task in fixed point: the luminance in 64 bits (custom weights
// may sum above 1) held to the table.
struct TintLevels
{
    // The weights are fixed-point numbers with 14 fraction bits, so 16384 stands for 1; the shift
    // by 14 in amount depends on that scale.
    int64_t wr, wg, wb;
    float k;

    // Non-negative weights summing to at most 32767 keep the weighted sum
    // of three levels below 2^31: then eight lanes take it in 32 bits.
    bool lanesFit;

    // lanesFit reads wr, wg and wb, so it has to stay declared after them: members are initialised
    // in declaration order. The limit holds because 32767 * 65535 = 2147385345, just under 2^31.
    TintLevels(const MP_Params *p, const STaskParamsV *block)
        : wr(fixedWeight(p->lumr)), wg(fixedWeight(p->lumg)), wb(fixedWeight(p->lumb)), k(block->colour_strength),
          lanesFit(wr >= 0 && wg >= 0 && wb >= 0 && wr + wg + wb <= 32767)
    {
    }

    // The curve at the fixed-point luminance of levels that floats hold exactly.
    float amount(float r, float g, float b) const
    {
        int64_t y = (wr * static_cast<int64_t>(r) + wg * static_cast<int64_t>(g) + wb * static_cast<int64_t>(b)) >> 14;
        // Both ends need holding here, since this path also takes negative weights and sums above
        // 1. The table is indexed directly by y, with no further check.
        y = y < 0 ? 0 : (y > 65535 ? 65535 : y);
        return MP_temp_table[y];
    }
    // The lane version must pick the same table entries as the float version, or neighbouring
    // pixels of equal value could differ according to which version handled them.
    MP_v8f amount(MP_v8f r, MP_v8f g, MP_v8f b) const
    {
        if (lanesFit) {
            const MP_v8i sum = static_cast<int32_t>(wr) * __builtin_convertvector(r, MP_v8i) +
                               static_cast<int32_t>(wg) * __builtin_convertvector(g, MP_v8i) +
                               static_cast<int32_t>(wb) * __builtin_convertvector(b, MP_v8i);
            const MP_v8i y = sum >> 14;
            // Only the top is held: with lanesFit neither the weights nor the levels are negative,
            // so y cannot be below 0. Weights at the limit can still bring y to 131065, well past
            // the last entry.
            return gatherLanes(MP_temp_table, y < 65535 ? y : 65535);
        }
        MP_v8f a;
        // Weights that could overflow 32 bits go lane by lane through the 64-bit version.
        for (int i = 0; i < MP_V8; ++i)
            a[i] = amount(r[i], g[i], b[i]);
        return a;
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const T a = amount(x.r, x.g, x.b);
        // f is 1 - a k, the same blend toward white as in TintColour but with white at 65535. A
        // level of 20000 with k = 0.5 and a = 0.8 becomes 20000 * 0.6 + 26214 = 38214.
        const T f = 1.0f - a + a * (1.0f - k);
        const T lift = k * 65535.0f * a;
        return SRGB<T>{x.r * f + lift, x.g * f + lift, x.b * f + lift};
    }
};

// --- Blend with the unprocessed picture ------------------------------------------------

// The processed pixel u (destination) and the unprocessed o (source):
// u (1 - m) + (o a + u (1 - a)) m, m the curve at u's luminance.
template <bool Raw>
inline MP_RGBf originalBlend(const uint16_t *u16, const uint16_t *o16, const MP_Params *p, float a)
{
    const MP_RGBf u = Raw ? MP_RGBf{static_cast<float>(u16[0]), static_cast<float>(u16[1]), static_cast<float>(u16[2])}
                          : MP_LoadPixel(u16);
    const MP_RGBf o = Raw ? MP_RGBf{static_cast<float>(o16[0]), static_cast<float>(o16[1]), static_cast<float>(o16[2])}
                          : MP_LoadPixel(o16);
    const float l = p->lumr * u.r + p->lumg * u.g + p->lumb * u.b;
    // The table has one entry per 16-bit level, so raw luminance is the index as it stands and a
    // fraction is scaled up first. MP_TaskPre2_calcPixelOriginalBlend must have filled the table
    // by then.
    const float m = MP_temp2_table[MP_TruncToIndex(Raw ? l : 65535.0f * l, MP_TABLE_SIZE)];
    const float keep = 1.0f - m;
    const float b = 1.0f - a;
    // This equals u + (o - u) a m, and a may be negative, which pushes the result away from the
    // unprocessed picture. With u = 0.6, o = 0.4 and m = 1, a = 0.5 gives 0.5 and a = -0.5 gives
    // 0.7.
    return MP_RGBf{u.r * keep + (o.r * a + u.r * b) * m, u.g * keep + (o.g * a + u.g * b) * m,
                   u.b * keep + (o.b * a + u.b * b) * m};
}

// Reads the destination pixel before writing it: in place by design.
template <bool Full>
void originalBlendRows(TaskFuncParams params)
{
    // This must stay the same as the last row number that MP_calcPixelOriginalBlend passes to
    // MP_RunColourPointOperator.
    constexpr int kGeometryRow = 3;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float a = block->colour_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            // The reduced task writes the blend straight out, without geometry, layer method or
            // opacity.
            if constexpr (!Full) {
                const MP_RGBf v = originalBlend<true>(d, s, p, a);
                d[0] = MP_StoreLevel(v.r);
                d[1] = MP_StoreLevel(v.g);
                d[2] = MP_StoreLevel(v.b);
            } else {
                // The processed pixel takes the place of the source pixel:
                // a pixel the shapes leave out keeps its processed value.
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                    // Written as a negated test so that a NaN opacity also counts as outside the
                    // shapes. The continue still runs the loop's increments, so s and d stay on
                    // the same pixel.
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(d, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                MP_FinishPixel(d, originalBlend<false>(d, s, p, a), block->layer_method, block->opacity, w, d);
            }
        }
    }
}

// --- Colour solarisation ---------------------------------------------------------------

struct SolarizeColour
{
    // e is how many times the luminance range is stretched before folding. It takes l as a
    // fraction, because the folds below compare with 1 and 2.
    float lr, lg, lb, e;

    SolarizeColour(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), e(block->effect_value)
    {
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const T l = lr * x.r + lg * x.g + lb * x.b;
        T w = l * e;
        // Folded at most twice: a value below 2 after the first fold is
        // left by the second.
        w = laneSelect(w >= 2.0f, w - 2.0f, w);
        // With e at most 5.999 and l at most 1, w starts below 6, so two folds bring it below 2.
        // For l = 0.9 and e = 5.999, w goes 5.3991, 3.3991, 1.3991, and b becomes 0.6009.
        w = laneSelect(w >= 2.0f, w - 2.0f, w);
        // The colour direction x / |x| scaled so that its largest channel
        // becomes b: the length cancels, so x b / max(x) without the root.
        // The largest channel of a pixel with luminance above 0 is above 0;
        // other pixels keep their value (their quotient is not used).
        const T b = laneSelect(w <= 1.0f, w, 2.0f - w);
        const T top = laneMax(laneMax(x.r, x.g), x.b);
        // laneSelect takes finished values, so the quotient is computed for black pixels too; the
        // substitute 1 keeps it finite. For (0.8, 0.4, 0.2) and b = 0.6, f is 0.75 and the pixel
        // becomes (0.6, 0.3, 0.15).
        const T f = b / laneSelect(top > 0.0f, top, MP_Splat<T>(1.0f));
        // The single & works on lane masks as well as on plain bools.
        const auto folds = (w > 0.0f) & (l > 0.0f);
        return SRGB<T>{laneSelect(folds, x.r * f, x.r), laneSelect(folds, x.g * f, x.g),
                       laneSelect(folds, x.b * f, x.b)};
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Red-eye removal ----------------------------------------------------------------------

// Red pulled toward the mean m of green and blue by k = min(1, 0.75 (ratio -
// r_t)) where red / m exceeds r_t; a mean of 0 divides as 0.001 (pure red
// turns black at every threshold). Raw: 16-bit levels, else fractions.
template <bool Raw>
struct RedEyeColour
{
    float threshold;
    RedEyeColour(const MP_Params *, const STaskParamsV *block) : threshold(block->effect_value) {}

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const T m = (x.g + x.b) * 0.5f;
        const T ratio = x.r / laneSelect(m > 0.0f, m, MP_Splat<T>(0.001f));
        // k is 0 at the threshold, so the correction sets in without a jump, and reaches 1 at 4/3
        // above it. Below the threshold k is negative, but the select at the end drops that
        // result.
        const T k = laneMin(MP_Splat<T>(1.0f), (ratio - threshold) * 0.75f);
        // With threshold 2 and pixel (0.9, 0.3, 0.3), the ratio is 3 and k is 0.75, so red falls
        // to 0.225 + 0.225 = 0.45. A grey pixel keeps its value at any threshold, since m equals
        // its red.
        const T pulled = x.r * (1.0f - k) + k * m;
        return SRGB<T>{laneSelect(ratio > threshold, pulled, x.r), x.g, x.b};
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Under water ------------------------------------------------------------------------

// Absorption of a channel at depth g, from the depth where it starts.
inline int64_t underWaterFactor(float g, float start)
{
    // Absorption rises from 0 at start to complete at 2/3 beyond it. The clamp keeps the factor
    // within 0 to 16384, so a multiplied level never grows and still fits 16 bits.
    const float a = MP_clamp(1.5f * (g - start), 0.0f, 1.0f);
    return 16384 - MP_TruncToInt(16384.0f * a);
}

template <bool Full>
void underWaterRows(TaskFuncParams params)
{
    constexpr int kGeometryRow = 2;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        // Depth depends on the row alone, so the factors are worked out once per row. y counts
        // from the top of the picture, not from First(), so the result does not depend on how the
        // rows are divided among tasks.
        const float g = static_cast<float>(y) / static_cast<float>(block->height) * 0.2f + block->effect_value;
        // Red fades first, then green, then blue. At effect value 0.5 halfway down, g is 0.6 and
        // the factors are 1639, 7783 and 13927, or about 0.10, 0.48 and 0.85 of the light.
        const int64_t f[3] = {underWaterFactor(g, 0.0f), underWaterFactor(g, 0.25f), underWaterFactor(g, 0.5f)};
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            uint16_t o[3];
            // The result goes into o rather than d because the full task still needs the source
            // pixel at s for the layer blend, and s and d may be the same memory.
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint16_t>((s[c] * f[c]) >> 14);
            if constexpr (!Full) {
                d[0] = o[0];
                d[1] = o[1];
                d[2] = o[2];
            } else {
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                MP_FinishPixel(s, MP_LoadPixel(o), block->layer_method, block->opacity, w, d);
            }
        }
    }
}

// The row of p->p that holds the curve for both the tint and the blend with the unprocessed
// picture.
constexpr int kCurveRow = 1;

} // namespace

// --- Colour mix ---

MP_HOT_TASK void MP_Task_calcPixelColorMixReduced(TaskFuncParams params) { laneRows<MixColour, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorMix(TaskFuncParams params) { MP_ColourPointRows<MixColour, true, 3>(params); }

int MP_calcPixelColorMix(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // The slots are the table pass, the reduced task and the full task. nullptr means that this
    // operator reads no curve table.
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelColorMixReduced, MP_Task_calcPixelColorMix};
    return MP_RunColourPointOperator("MP_calcPixelColorMix", tasks, width, height, src, dst, srcItemSize, dstItemSize, p, 2,
                            3, [p](STaskParamsV &block) {
                                const float s = MP_SliderFraction(p->p[0][0]);
                                float q[3] = {MP_SliderFraction(p->p[1][2]), MP_SliderFraction(p->p[1][3]),
                                              MP_SliderFraction(p->p[1][4])};
                                // A black colour has no hue: the pixel is mixed with grey.
                                if (!(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] > 0.0f))
                                    q[0] = q[1] = q[2] = 0.57734996f;
                                for (int c = 0; c < 3; ++c)
                                    block.mix_colour[c] = q[c];
                                block.colour_strength = s;
                                // Dividing by the colour's own luminance is what lets the mix
                                // preserve brightness. The 0.001 keeps the divisor above 0 when
                                // the colour lies only in channels of weight 0. Without the grey
                                // replacement above, a black colour would add nothing and merely
                                // darken the pixel by 1 - s.
                                block.mix_gain = s / (q[0] * p->lumr + q[1] * p->lumg + q[2] * p->lumb + 0.001f);
                            });
}

// --- Colour filter ---

void MP_ColorFilterColour(float h, float dens, float colour[3])
{
    const float h6 = 6.0f * MP_SliderFraction(h);
    const int whole = MP_TruncToInt(h6);
    // Both indices wrap, so h = 1 lands on red again like h = 0. h6 must not be negative, because
    // % would then give a negative index.
    const int i = whole % 6;
    const int j = (whole + 1) % 6;
    const float f = h6 - std::floor(h6);
    const float d = 4.0f * MP_SliderFraction(dens);
    // Neighbouring wheel colours are mixed first, then moved away from mid grey by d. A hue of
    // 0.25 gives (0.55, 1, 0.1) at d = 1. At d = 0 the three channels are 0.5, a plain mean of the
    // pixel; at d = 2 the same hue gives (0.6, 1.5, -0.3), which is where negative weights come
    // from.
    for (int c = 0; c < 3; ++c)
        colour[c] = (kFilterWheel[i][c] * (1.0f - f) + kFilterWheel[j][c] * f) * d + (1.0f - d) * 0.5f;
}

MP_HOT_TASK void MP_Task_calcPixelColorFilterReduced(TaskFuncParams params)
{
    laneRows<FilterColour<true>, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorFilter(TaskFuncParams params)
{
    MP_ColourPointRows<FilterColour<false>, true, 4>(params);
}

int MP_calcPixelColorFilter(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelColorFilterReduced, MP_Task_calcPixelColorFilter};
    return MP_RunColourPointOperator("MP_calcPixelColorFilter", tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                            3, 4, [p](STaskParamsV &block) {
                                MP_ColorFilterColour(p->p[0][0], p->p[1][0], block.mix_colour);
                                // The slider runs the other way from the stored share: at full
                                // setting no colour is left.
                                block.colour_share = 1.0f - MP_SliderFraction(p->p[2][0]);
                            });
}

// --- Colour tint ---

void MP_TaskPre1_calcPixelColorTint(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // First() and End() bound a range of table entries here, not picture rows, so tasks can fill
    // separate parts of the same table.
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp_table, p->p[kCurveRow]);
}

MP_HOT_TASK void MP_Task_calcPixelColorTintReduced(TaskFuncParams params) { laneRows<TintLevels, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorTint(TaskFuncParams params) { MP_ColourPointRows<TintColour, true, 3>(params); }

int MP_calcPixelColorTint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelColorTint, MP_Task_calcPixelColorTintReduced,
                            MP_Task_calcPixelColorTint};
    return MP_RunColourPointOperator("MP_calcPixelColorTint", tasks, width, height, src, dst, srcItemSize, dstItemSize, p, 2,
                            3, [p](STaskParamsV &block) { block.colour_strength = MP_SliderFraction(p->p[0][0]); });
}

// --- Blend with the unprocessed picture ---

void MP_TaskPre2_calcPixelOriginalBlend(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, p->p[kCurveRow]);
}

MP_HOT_TASK void MP_Task_calcPixelOriginalBlendReduced(TaskFuncParams params) { originalBlendRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelOriginalBlend(TaskFuncParams params) { originalBlendRows<true>(params); }

int MP_calcPixelOriginalBlend(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre2_calcPixelOriginalBlend, MP_Task_calcPixelOriginalBlendReduced,
                            MP_Task_calcPixelOriginalBlend};
    return MP_RunColourPointOperator("MP_calcPixelOriginalBlend", tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                            2, 3, [p](STaskParamsV &block) {
                                // The middle of the slider gives 0 and leaves the processed
                                // picture as it is; the upper half mixes the unprocessed one in
                                // and the lower half exaggerates the difference.
                                block.colour_strength = 2.0f * MP_SliderFraction(p->p[0][0]) - 1.0f;
                            });
}

// --- Colour solarisation ---

MP_HOT_TASK void MP_Task_calcPixelColorSolarizeReduced(TaskFuncParams params)
{
    laneRows<SolarizeColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorSolarize(TaskFuncParams params)
{
    MP_ColourPointRows<SolarizeColour, true, 2>(params);
}

int MP_calcPixelColorSolarize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelColorSolarizeReduced, MP_Task_calcPixelColorSolarize};
    return MP_RunColourPointOperator("MP_calcPixelColorSolarize", tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                            1, 2, [p](STaskParamsV &block) {
                                // The range 0.999 to 5.999 matches the two folds in
                                // SolarizeColour::apply; a larger factor would need another fold.
                                // At 0.999 nothing folds and greys stay almost unchanged.
                                block.effect_value = 5.0f * MP_SliderFraction(p->p[0][0]) + 0.999f;
                            });
}

// --- Red-eye removal ---

MP_HOT_TASK void MP_Task_calcPixelRedEyesReduced(TaskFuncParams params)
{
    laneRows<RedEyeColour<true>, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelRedEyes(TaskFuncParams params)
{
    MP_ColourPointRows<RedEyeColour<false>, true, 2>(params);
}

int MP_calcPixelRedEyes(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelRedEyesReduced, MP_Task_calcPixelRedEyes};
    return MP_RunColourPointOperator("MP_calcPixelRedEyes", tasks, width, height, src, dst, srcItemSize, dstItemSize, p, 1, 2,
                            [p](STaskParamsV &block) {
                                // A higher slider lowers the threshold, so weaker reds are
                                // corrected: 0 gives 5, 0.6 gives 2 and 1 gives 0.
                                block.effect_value = (1.0f - MP_SliderFraction(p->p[0][0])) * 5.0f;
                            });
}

// --- Under water ---

MP_HOT_TASK void MP_Task_calcPixelUnderWaterReduced(TaskFuncParams params) { underWaterRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelUnderWater(TaskFuncParams params) { underWaterRows<true>(params); }

int MP_calcPixelUnderWater(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelUnderWaterReduced, MP_Task_calcPixelUnderWater};
    // The slider sets the depth at the top row; underWaterRows adds up to 0.2 more toward the
    // bottom.
    return MP_RunColourPointOperator("MP_calcPixelUnderWater", tasks, width, height, src, dst, srcItemSize, dstItemSize, p, 1,
                            2, [p](STaskParamsV &block) { block.effect_value = MP_SliderFraction(p->p[0][0]); });
}
