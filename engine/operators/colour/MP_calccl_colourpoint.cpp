// Colour light/shadow saturation, the colour-key operators (SinCity and its
// inverse), bleach bypass and daytime: point operators on the colour frame's
// main pass.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstdint>

namespace {

// Rows of the parameter record. Light/shadow, the colour keys and daytime share the layer and
// geometry rows; bleach bypass defines its own further down, because its row 2 holds the selection
// curve.
constexpr int kLayerRow = 2;
constexpr int kGeometryRow = 3;
constexpr int kGreyCurveRow = 0;
constexpr int kKeyRow = 1;

// Normalised log-power curve (ln(1 + i/65535))^p / (ln 2)^p: 0 at black, 1 at
// white; a steeper curve spreads the channels of a pixel apart.
inline float logPowerCurve(int i, float exponent, float norm)
{
    return MP_pow(MP_log(1.0f + static_cast<float>(i) * MP_INV65535), exponent) * norm;
}

// The reciprocal of (ln 2)^p, computed once ahead of a table loop because it does not depend on
// the index. With p = 3, index 32768 gives ln 1.5 / ln 2 = 0.585 and so a table value of about
// 0.2.
inline float curveNorm(float exponent) { return 1.0f / MP_pow(MP_log(2.0f), exponent); }

// The frame's names as this file uses them; its full tasks finish with the
// geometry row 3 unless they name another.
using SPointTasks = SColourPointTasks;

// setUp fills the block fields that belong to one operator, such as exponents or the key
// direction. The table and pixel tasks read them from the block, so it has to run before either.
template <typename SetUp>
int runPointOperator(const char *kernel, const SPointTasks &tasks, unsigned width, unsigned height,
                     const uint16_t *src, uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                     int layerRow, int geometryRow, SetUp setUp)
{
    return MP_RunColourPointOperator(kernel, tasks, width, height, src, dst, srcItemSize, dstItemSize, p, layerRow,
                                     geometryRow, setUp);
}

// Full is false for the reduced tasks and true for the full ones. The geometry row is a template
// argument, so a task that uses another row has to name it here as well as in its operator's call.
template <typename Colour, bool Full, int GeometryRow = kGeometryRow>
void pointRows(TaskFuncParams params)
{
    MP_ColourPointRows<Colour, Full, GeometryRow>(params);
}

// --- Colour light/shadow -------------------------------------------------------

// Fixed-point luminance weight of a channel; a NaN weight counts as 0.
inline int64_t fixedWeight(float lum) { return MP_TruncToInt(16384.0f * lum); }

// Pulls a pixel towards a curved version of itself with the same channel sum. Bright pixels use
// the light table and dark ones the shadow table. The pull is strongest at black and white and
// fades out at mid grey, so the change of tables falls where neither has a noticeable effect.
struct LightShadowColour
{
    // Scaled so that 16384 stands for 1: a weight of 0.5 becomes 8192, and the shift by 14 takes
    // the scale off again.
    int64_t wr, wg, wb;

    LightShadowColour(const MP_Params *p, const STaskParamsV *)
        : wr(fixedWeight(p->lumr)), wg(fixedWeight(p->lumg)), wb(fixedWeight(p->lumb))
    {
    }

    MP_RGBf operator()(const uint16_t *s) const
    {
        // 64-bit sum: custom weights may sum above 1; the luminance is held
        // to 0..65535 so that the weight stays within 0..1.
        int64_t y = (wr * s[0] + wg * s[1] + wb * s[2]) >> 14;
        y = y < 0 ? 0 : (y > 65535 ? 65535 : y);
        const float *table;
        float w;
        // A luminance of 49151 is about 0.75 and gives w = (0.75 - 0.5) * 2 = 0.5, so half of the
        // result comes from the light curve.
        if (y > 32766) {
            table = MP_temp_table;
            w = (static_cast<float>(y) * MP_INV65535 - 0.5f) * 2.0f;
        } else {
            table = MP_temp2_table;
            w = (0.5f - static_cast<float>(y) * MP_INV65535) * 2.0f;
        }
        const MP_RGBf x = MP_LoadPixel(s);
        const float tr = table[s[0]];
        const float tg = table[s[1]];
        const float tb = table[s[2]];
        const float sum = tr + tg + tb;
        // Brings the curved channels back to the pixel's own sum. Channels 0.6, 0.3, 0.1 with
        // curve values 0.4, 0.1, 0 give a = 1 / 0.5 = 2 and thus 0.8, 0.2, 0: more saturated, with
        // the same sum. A black pixel has a sum of 0 and takes a = 1, which avoids the division.
        const float a = sum > 0.0f ? (x.r + x.g + x.b) / sum : 1.0f;
        const float k = 1.0f - w;
        const float aw = a * w;
        return MP_RGBf{x.r * k + tr * aw, x.g * k + tg * aw, x.b * k + tb * aw};
    }
};

// The exponent of a light/shadow slider: the slider is kept off 0 so that
// the curve never flattens completely.
inline float lightShadowExponent(float slider)
{
    // A slider fraction of 0 enters as 0.01, while 1 stays 1.
    return MP_calcSaturationExponent(0.99f * MP_SliderFraction(slider) + 0.01f);
}

// --- Colour key ------------------------------------------------------------------

// The grey value A of the pixel and its curved colour min(1, I T_c), with
// the distance d of its colour direction from the key direction.
struct SKeyed
{
    MP_RGBf curved;
    float grey;
    float distance;
};

// The part both key operators share. It relies on the tables of keyTables: the grey curve in
// MP_temp_table and the cubed log curve in MP_temp2_table.
inline SKeyed keyed(const uint16_t *s, const MP_Params *p, const float *key)
{
    const MP_RGBf x = MP_LoadPixel(s);
    SKeyed k;
    // Luminance weights may sum above 1, so the index is held to the table instead of running past
    // its end.
    k.grey = MP_temp_table[MP_TruncToIndex(65535.0f * (p->lumr * x.r + p->lumg * x.g + p->lumb * x.b),
                                           MP_TABLE_SIZE)];
    // A 16-bit channel c is exactly 65535 x (c / 65535): index by c itself.
    const float tr = MP_temp2_table[s[0]];
    const float tg = MP_temp2_table[s[1]];
    const float tb = MP_temp2_table[s[2]];
    const float sum = tr + tg + tb;
    // Restores the pixel's channel sum after the curve. Channels 1, 0.5, 0.5 become 1, 0.2, 0.2
    // with the sum 1.4, so i = 2 / 1.4 = 1.43; red would reach 1.43, which is why the next line
    // cuts at 1.
    const float i = sum > 0.0f ? (x.r + x.g + x.b) / sum : 1.0f;
    k.curved = MP_RGBf{MP_min(1.0f, i * tr), MP_min(1.0f, i * tg), MP_min(1.0f, i * tb)};
    // runKey adds the same 0.001 to the key, so a pixel equal to the key has distance 0. The
    // offset also gives black the direction of grey instead of a zero vector that cannot be
    // normalised.
    float er = x.r + 0.001f;
    float eg = x.g + 0.001f;
    float eb = x.b + 0.001f;
    MP_normalize(&er, &eg, &eb);
    // The mean absolute difference of two directions. A pure red key against a pure green pixel
    // gives about 2/3. For non-negative unit vectors the value stays below 0.82, so 1 - distance
    // is positive in both operators.
    k.distance = (MP_fabs(key[0] - er) + MP_fabs(key[1] - eg) + MP_fabs(key[2] - eb)) * 0.333333f;
    return k;
}

// The callers pass weights that add up to 1, which keeps the result between the colour and the
// grey.
inline MP_RGBf mix(MP_RGBf a, float wa, float grey, float wg)
{
    return MP_RGBf{a.r * wa + grey * wg, a.g * wa + grey * wg, a.b * wa + grey * wg};
}

// Keeps colours near the key and turns the others grey. The weight (1 - distance)^8 falls off
// quickly: a distance of 0.1 keeps 0.43 of the colour, 0.3 only about 0.06.
struct SinCityColour
{
    const MP_Params *p;
    // Points at the block's key direction, which has to stay valid and unchanged while rows are
    // being worked on.
    const float *key;

    SinCityColour(const MP_Params *params, const STaskParamsV *block) : p(params), key(block->key_direction) {}

    MP_RGBf operator()(const uint16_t *s) const
    {
        const SKeyed k = keyed(s, p, key);
        const float o = 1.0f - k.distance;
        const float o2 = o * o;
        const float o4 = o2 * o2;
        const float keep = o4 * o4;
        return mix(k.curved, keep, k.grey, 1.0f - keep);
    }
};

// Turns colours near the key grey and keeps the others. Up to a distance of 1/6, where d reaches
// 0, the pixel is wholly grey. Beyond that the grey weight is (1 - d)^4: a distance of 0.5 gives d
// = 0.4 and a weight of 0.13. At d = 0 the weight is 1, so the two branches meet without a jump.
struct InvSinCityColour
{
    const MP_Params *p;
    const float *key;

    InvSinCityColour(const MP_Params *params, const STaskParamsV *block) : p(params), key(block->key_direction) {}

    MP_RGBf operator()(const uint16_t *s) const
    {
        const SKeyed k = keyed(s, p, key);
        const float d = 1.2f * k.distance - 0.2f;
        if (d < 0.0f)
            return MP_RGBf{k.grey, k.grey, k.grey};
        const float o = 1.0f - d;
        const float o2 = o * o;
        const float g = o2 * o2;
        return mix(k.curved, 1.0f - g, k.grey, g);
    }
};

// Writes just the entries of its own range. A pixel can index any entry, so the pixel tasks may
// start only when the whole of both tables is filled.
void keyTables(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float *c = p->p[kGreyCurveRow];
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp_table, c);
    const float norm = curveNorm(3.0f);
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp2_table[i] = logPowerCurve(i, 3.0f, norm);
}

// Only the direction of the key counts; values outside 0..1 (damaged
// records) are held to it so that the direction stays defined.
int runKey(const char *kernel, const SPointTasks &tasks, unsigned width, unsigned height, const uint16_t *src,
           uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runPointOperator(kernel, tasks, width, height, src, dst, srcItemSize, dstItemSize, p, kLayerRow,
                            kGeometryRow, [p](STaskParamsV &block) {
                                // The offset keeps a black key from becoming a zero vector; after
                                // normalising it points along grey.
                                float kr = MP_SliderFraction(p->p[kKeyRow][2]) + 0.001f;
                                float kg = MP_SliderFraction(p->p[kKeyRow][3]) + 0.001f;
                                float kb = MP_SliderFraction(p->p[kKeyRow][4]) + 0.001f;
                                MP_normalize(&kr, &kg, &kb);
                                block.key_direction[0] = kr;
                                block.key_direction[1] = kg;
                                block.key_direction[2] = kb;
                            });
}

// --- Bleach bypass ------------------------------------------------------------------

constexpr int kBleachSelectionRow = 2;
constexpr int kBleachLayerRow = 3;
constexpr int kBleachGeometryRow = 4;

// The full task on channels 0..1: contrasted channels cut at 1, their grey
// part by the bleaching, mixed into the pixel by the selection weight.
struct BleachColour
{
    const MP_Params *p;
    float share;

    BleachColour(const MP_Params *params, const STaskParamsV *block)
        : p(params), share(block->bleach_colour_share)
    {
    }

    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        // Held to the table rather than wrapped: weights summing above 1
        // must not turn white into the gain of black.
        const int index =
            MP_TruncToIndex((p->lumr * x.r + p->lumg * x.g + p->lumb * x.b) * 65535.0f, MP_TABLE_SIZE);
        // This table holds a factor, not a curve value. One gain for the three channels keeps
        // their ratios, and with them the hue, until a channel is cut at 1.
        const float gain = MP_temp_table[index];
        const float m = MP_temp2_table[index];
        const float cr = MP_min(1.0f, x.r * gain);
        const float cg = MP_min(1.0f, x.g * gain);
        const float cb = MP_min(1.0f, x.b * gain);
        // With a share of 0.75 a channel becomes three quarters of its contrasted value plus a
        // quarter of the pixel's contrasted luminance. A share of 1 leaves the colour unbleached,
        // 0 leaves plain grey.
        const float grey = (p->lumr * cr + p->lumg * cg + p->lumb * cb) * (1.0f - share);
        const float k = 1.0f - m;
        return MP_RGBf{x.r * k + (cr * share + grey) * m, x.g * k + (cg * share + grey) * m,
                       x.b * k + (cb * share + grey) * m};
    }
};

// The reduced task works on the 16-bit values themselves, so that a pixel
// the selection leaves out (weight 0) is written back exactly.
void bleachReducedRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float share = block->bleach_colour_share;
    const float lr = p->lumr;
    const float lg = p->lumg;
    const float lb = p->lumb;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            const float r = s[0];
            const float g = s[1];
            const float b = s[2];
            // The channels are already on the 0..65535 scale, so the luminance needs no factor to
            // serve as the index. The gain is a ratio and the selection a weight, so the tables
            // fit both this task and the full one.
            const int index = MP_TruncToIndex(lr * r + lg * g + lb * b, MP_TABLE_SIZE);
            const float gain = MP_temp_table[index];
            const float m = MP_temp2_table[index];
            const float cr = MP_min(65535.0f, r * gain);
            const float cg = MP_min(65535.0f, g * gain);
            const float cb = MP_min(65535.0f, b * gain);
            const float grey = (lr * cr + lg * cg + lb * cb) * (1.0f - share);
            // For m = 0 the store receives r * 1 + 0, a whole number that a float holds exactly,
            // so truncating it gives the input back.
            const float k = 1.0f - m;
            // The store holds the value to 0..65535 and maps NaN to 0.
            d[0] = static_cast<uint16_t>(MP_TruncToIndex(r * k + (cr * share + grey) * m, 65536));
            d[1] = static_cast<uint16_t>(MP_TruncToIndex(g * k + (cg * share + grey) * m, 65536));
            d[2] = static_cast<uint16_t>(MP_TruncToIndex(b * k + (cb * share + grey) * m, 65536));
        }
    }
}

// --- Daytime ----------------------------------------------------------------------

constexpr int kDaytimeWeightRow = 1;

// Brightness and light temperature of the hours 0 ... 24.
constexpr float kDaytimeBrightness[25] = {0.0f,  0.08f, 0.15f, 0.3f,  0.55f, 0.7f,  0.8f, 0.86f, 0.92f,
                                          0.95f, 0.98f, 1.01f, 1.0f,  0.98f, 0.95f, 0.91f, 0.86f, 0.8f,
                                          0.7f,  0.55f, 0.3f,  0.15f, 0.08f, 0.0f,  0.0f};
// Fractions of the range that MP_DaytimeTemperature spans: 0.3538 at hour 12 becomes 1000 + 15500
// * 0.3538, about 6484.
constexpr float kDaytimeTemperature[25] = {0.25f, 0.25f, 0.26f,   0.28f,   0.32f, 0.38f, 0.43f, 0.42f, 0.41f,
                                           0.38f, 0.36f, 0.3538f, 0.3538f, 0.36f, 0.38f, 0.41f, 0.43f, 0.45f,
                                           0.35f, 0.31f, 0.28f,   0.26f,   0.25f, 0.25f, 0.25f};

// The hour table interpolated linearly; the slider is held to 0..1 and the
// factor 0.9999 keeps the hour below 24, so index + 1 stays in the table.
inline float hourValue(const float (&table)[25], float slider)
{
    const float hour = 24.0f * MP_SliderFraction(slider) * 0.9999f;
    // A slider fraction of 0.5 gives hour 11.9988, so i = 11 and f = 0.9988, which is almost the
    // entry of hour 12. The full slider gives 23.9976 and still reads entries 23 and 24.
    const int i = MP_TruncToIndex(hour, 24);
    const float f = hour - static_cast<float>(i);
    return table[i] + f * (table[i + 1] - table[i]);
}

inline int64_t clamp16(int64_t v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }

// Fixed point, 16384 = 1: exposure, cast, brightness curve by the weight.
template <bool Full>
void daytimeRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float *light = block->daytime_light;
    // The gain of a channel is 1 + mean - light, so a channel stronger than the light's mean is
    // lowered and a weaker one raised. Light 1, 0.8, 0.6 has the mean 0.8 and gives the gains 0.8,
    // 1, 1.2; a neutral light gives 1 for each and no cast.
    const int64_t mean = MP_TruncToInt((light[0] + light[1] + light[2]) / 3.0f * 16384.0f);
    const int64_t k[3] = {16384 + mean - MP_TruncToInt(16384.0f * light[0]),
                          16384 + mean - MP_TruncToInt(16384.0f * light[1]),
                          16384 + mean - MP_TruncToInt(16384.0f * light[2])};
    const int64_t wr = fixedWeight(p->lumr);
    const int64_t wg = fixedWeight(p->lumg);
    const int64_t wb = fixedWeight(p->lumb);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            // The exposed channels are used three times: for the luminance that picks the weight,
            // as the input of the cast, and as the side of the blend that keeps the pixel's own
            // colour.
            int64_t e[3];
            for (int c = 0; c < 3; ++c)
                e[c] = MP_TruncToIndex(MP_temp_table[s[c]], 65536);
            // Custom weights may sum above 1: the index is held to the table.
            const int64_t w = MP_itemp_table[clamp16((wg * e[1] + wr * e[0] + wb * e[2]) >> 14)];
            uint16_t o[3];
            for (int c = 0; c < 3; ++c) {
                // A gain above 1 can push the channel past 65535 and a strong light can make the
                // gain negative, so the value is held to 0..65535 before it indexes the brightness
                // table.
                const int64_t cast = clamp16((k[c] * e[c]) >> 14);
                // w is a 15-bit weight: near 32767 the cast and brightened channel dominates, near
                // 0 the exposed one does.
                o[c] = static_cast<uint16_t>((w * MP_itemp2_table[cast] + (32767 - w) * e[c]) >> 15);
            }
            if constexpr (!Full) {
                d[0] = o[0];
                d[1] = o[1];
                d[2] = o[2];
            } else {
                // The weight stays 1 when the record needs no geometry, which saves the opacity
                // call per pixel.
                float gw = 1.0f;
                if (p->geometry_needed != 0) {
                    gw = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                    // Written as a negation so that a NaN opacity takes this path along with 0.
                    // The pixel still goes through MP_FinishPixel, with an empty colour in place
                    // of the computed one.
                    if (!(gw > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, gw, d);
                        continue;
                    }
                }
                const MP_RGBf result{o[0] * MP_INV65535, o[1] * MP_INV65535, o[2] * MP_INV65535};
                MP_FinishPixel(s, result, block->layer_method, block->opacity, gw, d);
            }
        }
    }
}

} // namespace

// Fills the light curve into MP_temp_table and the shadow curve into MP_temp2_table, the
// assignment LightShadowColour expects. Changing it on one side alone would swap the two sliders.
void MP_TaskPre1_calcPixelColorLightShadow(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float light = block->light_exponent;
    const float shadow = block->shadow_exponent;
    const float lightNorm = curveNorm(light);
    const float shadowNorm = curveNorm(shadow);
    for (int i = params.First(); i < params.End(); ++i) {
        MP_temp_table[i] = logPowerCurve(i, light, lightNorm);
        MP_temp2_table[i] = logPowerCurve(i, shadow, shadowNorm);
    }
}

MP_HOT_TASK void MP_Task_calcPixelColorLightShadowReduced(TaskFuncParams params)
{
    pointRows<LightShadowColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorLightShadow(TaskFuncParams params)
{
    pointRows<LightShadowColour, true>(params);
}

int MP_calcPixelColorLightShadow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SPointTasks tasks{MP_TaskPre1_calcPixelColorLightShadow, MP_Task_calcPixelColorLightShadowReduced,
                            MP_Task_calcPixelColorLightShadow};
    return runPointOperator("MP_calcPixelColorLightShadow", tasks, width, height, src, dst, srcItemSize,
                            dstItemSize, p, kLayerRow, kGeometryRow, [p](STaskParamsV &block) {
                                // The exponents are worked out once per run and stored in the
                                // block, where the table task picks them up; it does not read the
                                // sliders itself.
                                block.light_exponent = lightShadowExponent(p->p[0][0]);
                                block.shadow_exponent = lightShadowExponent(p->p[1][0]);
                            });
}

// Both key operators build the same tables; they differ in how the pixel task turns the distance
// into a weight.
void MP_TaskPre1_calcPixelSinCity(TaskFuncParams params) { keyTables(params); }
void MP_TaskPre1_calcPixelInvSinCity(TaskFuncParams params) { keyTables(params); }

MP_HOT_TASK void MP_Task_calcPixelSinCityReduced(TaskFuncParams params) { pointRows<SinCityColour, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelSinCity(TaskFuncParams params) { pointRows<SinCityColour, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelInvSinCityReduced(TaskFuncParams params)
{
    pointRows<InvSinCityColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelInvSinCity(TaskFuncParams params) { pointRows<InvSinCityColour, true>(params); }

int MP_calcPixelSinCity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    return runKey("MP_calcPixelSinCity",
                  {MP_TaskPre1_calcPixelSinCity, MP_Task_calcPixelSinCityReduced, MP_Task_calcPixelSinCity}, width,
                  height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelInvSinCity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runKey("MP_calcPixelInvSinCity",
                  {MP_TaskPre1_calcPixelInvSinCity, MP_Task_calcPixelInvSinCityReduced, MP_Task_calcPixelInvSinCity},
                  width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_TaskPre1_calcPixelBleachBypass(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float *y = block->bleach_heights;
    // Writes the contrast curve S(x) through six knots spaced 0.2 apart, which the loop below
    // turns into a gain in place. At full contrast S(0.2) = 0.04 gives the gain 0.2, and S(0.8) =
    // 0.96 gives 1.2.
    MP_cubicSplineTable(params.First(), params.End(), MP_temp_table, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, y[0], y[1],
                        y[2], y[3], y[4], y[5]);
    // Gain S(x)/x; at 0 the curve's value over one level, so black stays black
    // whatever it is (0 x gain).
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp_table[i] /= i == 0 ? MP_INV65535 : static_cast<float>(i) * MP_INV65535;
    // The selection curve goes to the second table, since the first now holds the gain. Both are
    // indexed by the luminance of the unchanged pixel.
    const float *c = p->p[kBleachSelectionRow];
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, c);
}

MP_HOT_TASK void MP_Task_calcPixelBleachBypassReduced(TaskFuncParams params) { bleachReducedRows(params); }
MP_HOT_TASK void MP_Task_calcPixelBleachBypass(TaskFuncParams params)
{
    // Names the row that MP_calcPixelBleachBypass also passes on. The default, row 3, is the layer
    // row of this operator.
    pointRows<BleachColour, true, kBleachGeometryRow>(params);
}

int MP_calcPixelBleachBypass(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SPointTasks tasks{MP_TaskPre1_calcPixelBleachBypass, MP_Task_calcPixelBleachBypassReduced,
                            MP_Task_calcPixelBleachBypass};
    return runPointOperator("MP_calcPixelBleachBypass", tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                            kBleachLayerRow, kBleachGeometryRow, [p](STaskParamsV &block) {
                                // Contrast and bleaching held to 0..1: the S-curve
                                // stays monotone and the colour share within 0..1.
                                const float u = 1.0f + MP_SliderFraction(p->p[0][0]);
                                // The upper heights mirror the lower ones, which makes the curve
                                // symmetric about the middle. Contrast 0 gives u = 1 and the knots
                                // 0.2, 0.4, 0.6, 0.8 on the diagonal; contrast 1 gives u = 2 and
                                // 0.04, 0.16, 0.84, 0.96, darker shadows and brighter lights.
                                const float q2 = MP_pow(0.2f, u);
                                const float q4 = MP_pow(0.4f, u);
                                const float heights[6] = {0.0f, q2, q4, 1.0f - q4, 1.0f - q2, 1.0f};
                                for (int i = 0; i < 6; ++i)
                                    block.bleach_heights[i] = heights[i];
                                // The slider sets the bleaching, the block stores the colour that
                                // remains: a fraction of 0.3 leaves a share of 0.7.
                                block.bleach_colour_share = 1.0f - MP_SliderFraction(p->p[1][0]);
                            });
}

// Turns the hour's brightness into the exponent of the brightness table. Brightness 1 gives 0.5 *
// 1.99 + 0.005 = 1, which changes nothing; 1.01 gives 0.99 and lightens slightly; 0 gives 1.995,
// squared to 3.98, and darkens strongly. Squaring from 1 upwards adds no jump, as 1 squared is 1.
float MP_DaytimeBrightnessExponent(float slider)
{
    const float b = (1.0f - 0.5f * hourValue(kDaytimeBrightness, slider)) * 1.99f + 0.005f;
    return b >= 1.0f ? b * b : b;
}

// The table's values from 0.25 to 0.45 come out as 4875 to 7975.
float MP_DaytimeTemperature(float slider)
{
    return hourValue(kDaytimeTemperature, slider) * 15500.0f + 1000.0f;
}

void MP_TaskPre1_calcPixelDaytime(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float *c = p->p[kDaytimeWeightRow];
    // The weight curve once per index through the table form of the spline
    // (clamped to 0..1), then as 15-bit integers.
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, c);
    const float brightness = block->daytime_brightness;
    const float exposure = block->daytime_exposure;
    for (int i = params.First(); i < params.End(); ++i) {
        const float v = static_cast<float>(i) * MP_INV65535;
        // MP_temp2_table is just an intermediate here: daytimeRows reads the integer copy, so the
        // spline has to be in place for this range first.
        MP_itemp_table[i] = MP_TruncToInt(32767.0f * MP_temp2_table[i]);
        MP_itemp2_table[i] = MP_TruncToInt(65535.0f * MP_pow(v, brightness));
        // Stays in float but on the 0..65535 scale; daytimeRows truncates an entry when it reads
        // it.
        MP_temp_table[i] = 65535.0f * MP_pow(v, exposure);
    }
}

MP_HOT_TASK void MP_Task_calcPixelDaytimeReduced(TaskFuncParams params) { daytimeRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDaytime(TaskFuncParams params) { daytimeRows<true>(params); }

int MP_calcPixelDaytime(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    const SPointTasks tasks{MP_TaskPre1_calcPixelDaytime, MP_Task_calcPixelDaytimeReduced, MP_Task_calcPixelDaytime};
    return runPointOperator(
        "MP_calcPixelDaytime", tasks, width, height, src, dst, srcItemSize, dstItemSize, p, kLayerRow, kGeometryRow,
        [=](STaskParamsV &block) {
            block.daytime_brightness = MP_DaytimeBrightnessExponent(p->p[0][0]);
            MP_UI_GetRGBFromTemperatur(&block.daytime_light[0], &block.daytime_light[1], &block.daytime_light[2],
                                       MP_DaytimeTemperature(p->p[0][0]));
            // The exposure exponent adapts to the source picture. A mean of 0.5 gives 1 and no
            // change, 0.2 gives 0.49 and lightens a dark picture, 0.8 gives 1.51 and darkens a
            // bright one. For means within 0..1 it stays within 0.15..1.85, so black remains
            // black.
            const float mean = MP_UI_GetAverageLuminance(src, static_cast<float>(width), static_cast<float>(height));
            block.daytime_exposure = (mean - 0.5f) * 1.7f + 1.0f;
        });
}
