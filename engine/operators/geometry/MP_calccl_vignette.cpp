// Vignette, border and centre light: brightness by the place of a pixel in
// the frame. Point operators, written straight into the destination.

#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

using namespace geometryframe;

namespace {

// --- Vignette ---------------------------------------------------------------

constexpr int kVignetteLayerRow = 5;

// What the vignette's pixels share: k = sqrt(|2 s|) and whether it brightens.
struct SVignetteMix
{
    float k;
    float keep; // 1 - k
    bool brightens;
};

inline SVignetteMix vignetteMix(const STaskParamsV *block)
{
    const float s = block->vignette_strength;
    const float k = MP_sqrt(MP_fabs(2.0f * s));
    return SVignetteMix{k, 1.0f - k, s > 0.0f};
}

// The vignette of one colour (on any scale; the luminance of the tint is
// taken on the same scale).
inline MP_RGBf vignetteColour(MP_RGBf c, float F, const MP_Params *p, const STaskParamsV *block,
                              const SVignetteMix &mix)
{
    const float J = MP_clamp(2.0f * (F - 0.25f), 0.0f, 1.0f);
    const float *t = block->effect_colour;
    MP_RGBf tinted = c;
    if (t[0] != t[1] || t[1] != t[2]) {
        const float Lm = p->lumr * c.r + p->lumg * c.g + p->lumb * c.b;
        const float K = 1.0f - J;
        tinted = MP_RGBf{c.r * J + K * Lm * t[0], c.g * J + K * Lm * t[1], c.b * J + K * Lm * t[2]};
    }
    const float factor = mix.brightens ? 1.0f / F : F;
    const float keep = mix.keep;
    const float add = mix.k * factor;
    return MP_RGBf{c.r * keep + tinted.r * add, c.g * keep + tinted.g * add, c.b * keep + tinted.b * add};
}

// The fall-off F of the pixels of a run of one row. At a steep fall-off
// the table's power underflows to 0 towards the corners; 1 / F then
// brightens by infinity and a black channel becomes 0 x infinity, so F is
// held to at least one level. Two steps: the table
// indexes, E = sqrt(X^2 + Y^2 + D^2) and trunc(65535 D / E), without branches,
// so that the compiler computes several pixels at once (E is never 0, since
// D is at least 0.05; NaN gives index 0 as MP_TruncToIndex does), then the
// lookups.
constexpr int kVignetteRun = 256;

inline void vignetteFalloffRun(int x0, int count, int W, float cx, float ax, float Y, float D, float *F)
{
    int index[kVignetteRun];
    for (int i = 0; i < count; ++i) {
        const float X = (static_cast<float>(x0 + i) / static_cast<float>(W) - cx) * ax;
        const float E = MP_sqrt(X * X + Y * Y + D * D);
        float v = 65535.0f * D / E;
        v = v > 0.0f ? v : 0.0f;
        v = v < 65535.0f ? v : 65535.0f;
        index[i] = static_cast<int>(v);
    }
    for (int i = 0; i < count; ++i)
        F[i] = MP_max(MP_temp_table[index[i]], 1.0f / 65535.0f);
}

template <bool Full>
void vignetteRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const SRoundSpace space = RoundSpace(W, H, block->roundness);
    const float D = 2.0f - MP_fabs(block->vignette_strength);
    const SVignetteMix mix = vignetteMix(block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    float F[kVignetteRun];
    for (int y = params.First(); y < params.End(); ++y) {
        const float Y = (static_cast<float>(y) / static_cast<float>(H) - block->centre_y) * space.ay;
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x0 = 0; x0 < W; x0 += kVignetteRun) {
            const int count = MP_imin(kVignetteRun, W - x0);
            vignetteFalloffRun(x0, count, W, block->centre_x, space.ax, Y, D, F);
            for (int i = 0; i < count; ++i, s += srcStep, d += dstStep) {
                if constexpr (Full) {
                    float w;
                    if (!InsideShapes(p, block, x0 + i, y, s, d, w))
                        continue;
                    const MP_RGBf c = vignetteColour(MP_LoadPixel(s), F[i], p, block, mix);
                    MP_FinishPixel(s, c, block->layer_method, block->opacity, w, d);
                } else {
                    // 16-bit units, every channel at least 1, so that
                    // brightening lifts black too.
                    const MP_RGBf raised{static_cast<float>(MP_imax(s[0], 1)), static_cast<float>(MP_imax(s[1], 1)),
                                         static_cast<float>(MP_imax(s[2], 1))};
                    const MP_RGBf c = vignetteColour(raised, F[i], p, block, mix);
                    d[0] = MP_StoreLevel(c.r);
                    d[1] = MP_StoreLevel(c.g);
                    d[2] = MP_StoreLevel(c.b);
                }
            }
        }
    }
}

// Power table (i / 65535)^e of the block's exponent.
void powerTableRange(TaskFuncParams params)
{
    const float e = Block(params)->exponent;
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp_table[i] = MP_pow(static_cast<float>(i) / 65535.0f, e);
}

// --- Border -----------------------------------------------------------------

constexpr int kBorderLayerRow = 3;

// The distance of a coordinate from the nearer edge, less the band: 0 at
// the band's inner edge, negative in the band. side is the picture's side
// along the coordinate. The distance 0.5 - |(side - 1 - v) / side - 0.5|
// alone is (v + 1) / side from the first edge but (side - 1 - v) / side from
// the last, which would make the bottom and right bands one pixel wider than
// the top and left ones; the second half therefore mirrors the first.
inline float borderInset(int v, int side, float band)
{
    const float fs = static_cast<float>(side);
    const int near = MP_imin(v, side - 1 - v);
    return 0.5f - MP_fabs(static_cast<float>(side - 1 - near) / fs - 0.5f) - band;
}

inline bool insideFrame(float v) { return v >= 0.0f && v <= 1.0f; }

// L: 1 keeps the picture, 0 is the frame colour.
inline float borderShare(float Ty, float bx)
{
    const float u = Ty + MP_temp_table[MP_TruncToIndex(65535.0f * bx, MP_TABLE_SIZE)];
    if (u > 1.0f)
        return 1.0f;
    if (u < 0.0f)
        return 0.0f;
    const float u2 = u * u;
    const float u4 = u2 * u2;
    return u4 * u4;
}

struct SBorderLayout
{
    float bandX; // b H / m, in fractions of the width
    float bandY; // b W / m, in fractions of the height
};

inline SBorderLayout borderLayout(const STaskParamsV *block)
{
    const float m = static_cast<float>(MP_imin(block->width, block->height));
    return SBorderLayout{block->border_width * static_cast<float>(block->height) / m,
                         block->border_width * static_cast<float>(block->width) / m};
}

template <bool Full>
void borderRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const SBorderLayout layout = borderLayout(block);
    const float e = block->exponent;
    const bool hard = e <= 0.1f;
    const float *colour = block->effect_colour;
    const MP_RGBf frame{colour[0], colour[1], colour[2]};
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const float by = borderInset(y, H, layout.bandY);
        const bool rowInside = insideFrame(by);
        const float Ty = rowInside ? MP_pow(by, e) : 0.0f;
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        if constexpr (!Full) {
            if (!rowInside) {
                // The whole row lies in the band: the source is not read.
                for (int x = 0; x < W; ++x, d += dstStep)
                    MP_StorePixel(d, frame);
                continue;
            }
        }
        for (int x = 0; x < W; ++x, s += srcStep, d += dstStep) {
            const float bx = borderInset(x, W, layout.bandX);
            const bool inside = rowInside && insideFrame(bx);
            if constexpr (Full) {
                float w;
                if (!InsideShapes(p, block, x, y, s, d, w))
                    continue;
                MP_RGBf c = frame;
                if (inside) {
                    c = MP_LoadPixel(s);
                    if (!hard) {
                        const float L = borderShare(Ty, bx);
                        const float K = 1.0f - L;
                        c = MP_RGBf{c.r * L + frame.r * K, c.g * L + frame.g * K, c.b * L + frame.b * K};
                    }
                }
                MP_FinishPixel(s, c, block->layer_method, block->opacity, w, d);
            } else {
                if (!inside) {
                    MP_StorePixel(d, frame);
                } else if (hard) {
                    MP_CopyPixel(s, d);
                } else {
                    const float L = borderShare(Ty, bx);
                    const float K = 65535.0f * (1.0f - L);
                    const uint16_t r = MP_StoreLevel(static_cast<float>(s[0]) * L + frame.r * K);
                    const uint16_t g = MP_StoreLevel(static_cast<float>(s[1]) * L + frame.g * K);
                    const uint16_t b = MP_StoreLevel(static_cast<float>(s[2]) * L + frame.b * K);
                    d[0] = r;
                    d[1] = g;
                    d[2] = b;
                }
            }
        }
    }
}

// --- Centre light -------------------------------------------------------------

constexpr int kCenterLightLayerRow = 4;

// The exponent of a pixel at distance sqrt(X^2 + Y^2) from the centre.
inline float centreExponent(float X, float Y, const STaskParamsV *block)
{
    const float A = 1.5f - 2.0f * MP_sqrt(X * X + Y * Y);
    if (A > 0.5f)
        return 1.0f - MP_clamp(A - 0.5f, 0.0f, 1.0f) * block->centre_lift;
    const float a = 0.5f - A;
    const float base = 1.0f + MP_clamp(a, 0.0f, 1.0f) * block->edge_drop;
    return base * base * base;
}

template <bool Full>
void centreLightRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const SRoundSpace space = RoundSpace(W, H, block->roundness);
    float Y = 0.0f;
    ForEachShapedPixel<Full>(
        params, [&](int y) { Y = (static_cast<float>(y) / static_cast<float>(H) - block->centre_y) * space.ay; },
        [&](int x, int, const uint16_t *s, uint16_t *d, float o) {
            const float X = (static_cast<float>(x) / static_cast<float>(W) - block->centre_x) * space.ax;
            const float e = centreExponent(X, Y, block);
            const MP_RGBf v = MP_LoadPixel(s);
            StoreShapedPixel<Full>(block, s, MP_RGBf{MP_pow(v.r, e), MP_pow(v.g, e), MP_pow(v.b, e)}, o, d);
        });
}

// The centre and roundness of rows `centreRow` and `roundRow`.
void setRoundCentre(STaskParamsV &block, const MP_Params *p, int roundRow, int centreRow)
{
    block.roundness = MP_SliderFraction(p->p[roundRow][0]);
    block.centre_x = p->p[centreRow][0];
    block.centre_y = p->p[centreRow][1];
}

void setColour(STaskParamsV &block, const float *values)
{
    for (int c = 0; c < 3; ++c)
        block.effect_colour[c] = MP_SliderFraction(values[c]);
}

int finish() { return Cancelled() ? MP_RESULT_CANCELLED : 0; }

} // namespace

void MP_TaskPre1_calcPixelVignette(TaskFuncParams params) { powerTableRange(params); }
void MP_Task_calcPixelVignette(TaskFuncParams params) { vignetteRows<true>(params); }
void MP_Task_calcPixelVignetteReduced(TaskFuncParams params) { vignetteRows<false>(params); }
void MP_TaskPre1_calcPixelBorder(TaskFuncParams params) { powerTableRange(params); }
void MP_Task_calcPixelBorder(TaskFuncParams params) { borderRows<true>(params); }
void MP_Task_calcPixelBorderReduced(TaskFuncParams params) { borderRows<false>(params); }
void MP_Task_calcPixelCenterLight(TaskFuncParams params) { centreLightRows<true>(params); }
void MP_Task_calcPixelCenterLightReduced(TaskFuncParams params) { centreLightRows<false>(params); }

int MP_calcPixelVignette(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kVignetteLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.vignette_strength = 3.9f * (MP_SliderFraction(p->p[0][0]) - 0.5f);
    const float falloff = 1.0f + 5.0f * MP_SliderFraction(p->p[1][0]);
    block.exponent = 3.0f * falloff * falloff;
    setRoundCentre(block, p, 2, 3);
    setColour(block, &p->p[4][2]);
    MP_RunTableStage(MP_TaskPre1_calcPixelVignette, MP_MakeTaskParams(&block, p));
    RunMainPass(MP_Task_calcPixelVignetteReduced, MP_Task_calcPixelVignette, p, kVignetteLayerRow,
                static_cast<int>(height), 4);
    return finish();
}

int MP_calcPixelBorder(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kBorderLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.exponent = 0.25f * MP_SliderFraction(p->p[0][0]) + 0.1f;
    block.border_width = 0.32f * MP_SliderFraction(p->p[1][0]) + 0.001f;
    setColour(block, &p->p[2][2]);
    MP_RunTableStage(MP_TaskPre1_calcPixelBorder, MP_MakeTaskParams(&block, p));
    RunMainPass(MP_Task_calcPixelBorderReduced, MP_Task_calcPixelBorder, p, kBorderLayerRow,
                static_cast<int>(height), 8);
    return finish();
}

int MP_calcPixelCenterLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    if (!Begin(width, height, src, dst, srcItemSize, dstItemSize, p, kCenterLightLayerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.centre_lift = 2.0f * MP_SliderFraction(p->p[0][0]) - 1.0f;
    block.edge_drop = 1.0f - 2.0f * MP_SliderFraction(p->p[1][0]);
    setRoundCentre(block, p, 2, 3);
    RunMainPass(MP_Task_calcPixelCenterLightReduced, MP_Task_calcPixelCenterLight, p, kCenterLightLayerRow,
                static_cast<int>(height), 4);
    return finish();
}
