// The named looks and the atmosphere filters: fixed chains of other
// operators, each chain a table of steps run on a CColourComposite.

#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/colour/MP_calccl_steprows.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "engine/operators/denoise/MP_calccl_average.h"
#include "engine/operators/denoise/MP_calccl_smooth.h"
#include "engine/operators/geometry/MP_calccl_blurs.h"
#include "engine/operators/geometry/MP_calccl_geometry.h"
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using namespace mp_steprows;

// Own slider `index` of row `row` of the caller's record, held to 0..1.
float own(const MP_Params &o, int row, int index = 0) { return MP_SliderFraction(o.p[row][index]); }

// Curve heights over x = 0, 0.2 ... 1.
constexpr float kFlat[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kMidTone[6] = {0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f};
// The shadow and highlight weights are not mirror images: the first drops from its peak of 1 at x
// = 0.2 to 0.35 at the next knot, the second still holds 0.65 one knot before its peak at x = 0.8.
// Both are 0 at the two ends.
constexpr float kShadowWeight[6] = {0.0f, 1.0f, 0.35f, 0.1f, 0.05f, 0.0f};
constexpr float kHighlightWeight[6] = {0.0f, 0.1f, 0.25f, 0.65f, 1.0f, 0.0f};
constexpr float kHaze[6] = {0.0f, 0.5f, 0.8f, 0.8f, 0.5f, 0.0f};
constexpr float kGlow[6] = {0.0f, 0.6f, 1.0f, 1.0f, 0.6f, 0.0f};

// The array reference fixes six heights per curve. A braced list with more of them does not
// compile, but a shorter one is filled up with zeros, so a forgotten knot pulls the curve down
// without an error.
void curve(MP_Params &r, int row, const float (&y)[6]) { setCurveHeights(r, row, y); }

// Layer method and opacity (%) of a step that does not blend plainly.
void layer(MP_Params &r, int row, float method, float opacity)
{
    // Works only from inside a step's rows function: MP_PrepareLookStep writes the plain layer
    // first and then calls that function, so the values set here win. The row must be the layer
    // row given in the step's table entry.
    r.p[row][0] = method;
    r.p[row][1] = opacity;
}

// The standard brightness and grain steps, with the look's own slider row.
template <int Row>
void brightnessRows(MP_Params &r, const MP_Params &o)
{
    // Row counts in the caller's record o, while the indices on the left count in the step's
    // record r. The same r rows therefore serve looks that keep their brightness slider in
    // different places.
    r.p[0][0] = own(o, Row);
    r.p[1][0] = 0.0f;
}

// The slider row is a template argument because a table entry holds a plain function that can
// carry no value of its own; each row number yields a separate function.
template <int Row>
void grainRows(MP_Params &r, const MP_Params &o)
{
    r.p[0][0] = own(o, Row);
    r.p[1][0] = 0.1f;
    curve(r, 2, kMidTone);
}

// The values after the rows function are the layer row, the window factor, and whether the step
// uses up a progress share. Layer row 2 follows the two rows that brightnessRows fills; factor 0
// leaves the window table alone.
template <int Row>
constexpr SLookStep brightnessStep()
{
    return {"MP_calcPixelDynamicLuminance", MP_calcPixelDynamicLuminance, brightnessRows<Row>, 2, 0.0f, true};
}

// The layer row is 3 here, one further than in the brightness step, because grainRows also fills
// row 2 with a curve.
template <int Row>
constexpr SLookStep grainStep()
{
    return {"MP_calcPixelAddGrain", MP_calcPixelAddGrain, grainRows<Row>, 3, 0.0f, true};
}

// Local contrast with radius fraction rf, amount a and weight curve.
void localContrast(MP_Params &r, float rf, float a, const float (&weights)[6])
{
    // The amounts the looks pass start at 0.25 for slider 0 and move up or down from there. Where
    // a step also sets a window, its factor in the table is 500 times rf, so a changed radius
    // needs a changed factor.
    r.p[0][0] = rf;
    r.p[1][0] = a;
    curve(r, 2, weights);
}

// Light and shadow with the given lights and shadows sliders; the luminance
// is not capped and there is no black point.
void lightShadow(MP_Params &r, float lights, float shadows)
{
    // Row 0 at 1 is the open luminance cap and row 1 at 0 the absent black point. Callers vary
    // just the two sliders below, around a middle of 0.5.
    r.p[0][0] = 1.0f;
    r.p[1][0] = 0.0f;
    r.p[2][0] = lights;
    r.p[3][0] = shadows;
}

// A round centre light around the look's centre (own row 3): lift
// 0.5 + l L and drop 0.5 - d L for the look's strength L.
void centreLight(MP_Params &r, const MP_Params &o, float l, float d)
{
    // With l = 0.15, d = 0.5 and L = 1 the two rows become 0.65 and 0. A d above 0.5 would make
    // row 1 negative at full strength. At L = 0 both rows are 0.5, whatever l and d are.
    const float L = own(o, 0);
    r.p[0][0] = 0.5f + l * L;
    r.p[1][0] = 0.5f - d * L;
    r.p[2][0] = 1.0f;
    r.p[3][0] = own(o, 3, 0);
    r.p[3][1] = own(o, 3, 1);
}

// The focus around the look's centre (own row 3) with blur radius rf and a
// sharp zone of 0.7, mixed in by layer method 6 at the look's strength.
void focusAround(MP_Params &r, const MP_Params &o, float rf)
{
    // Radius and sharp zone do not depend on the strength; it acts through the opacity alone. A
    // strength of 0.4 mixes the focus in at 40 %, and 0 gives it an opacity of 0. Row 3 is the
    // layer row that the table entries of this step name.
    r.p[0][0] = rf;
    r.p[1][0] = 0.7f;
    r.p[2][0] = own(o, 3, 0);
    r.p[2][1] = own(o, 3, 1);
    layer(r, 3, 6.0f, 100.0f * own(o, 0));
}

// A channel curve of the cross look for the amount a.
void crossCurve(MP_Params &r, int row, float a)
{
    // At a = 0 the heights equal x. A positive a pulls the inner knots together: a = 0.5 gives
    // 0.2975, 0.4475, 0.5525, 0.7025. A negative one spreads them: a = -0.5 gives 0.1025, 0.3525,
    // 0.6475, 0.8975. The look's amounts stay within -0.75 to 0.75, where the knots still rise
    // from left to right.
    curve(r, row, {0.0f, 0.2f + 0.195f * a, 0.4f + 0.095f * a, 0.6f - 0.095f * a, 0.8f - 0.195f * a, 1.0f});
}

// --- Step entries that are not operators of their own ---

// The autumn hue map with the look's own values (the record at the first
// step is the caller's).
int indianSummerMap(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p)
{
    // The map walks both pictures three 16-bit values at a time, which is 6 bytes a pixel. With
    // any other item size it would run out of step with the pixels, so the step fails instead.
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    // Slider 2 feeds the saturation shift and slider 1 the value shift, the reverse of their row
    // order. Each is centred at 0.5 and spans -0.2 to 0.2, so 0.75 gives +0.1. This reads the
    // look's own rows from the record, so the step has to stay first and has no rows function or
    // layer row that would overwrite them.
    MP_TaskMap_calcPixelStyleIndianSummer(width, height, src, dst, own(*p, 0), 0.4f * (own(*p, 2) - 0.5f),
                                          0.4f * (own(*p, 1) - 0.5f));
    return 0;
}

// The black and white point between the darkest and brightest luminance of
// the picture it gets.
int measuredBWPoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p)
{
    // The range is measured on the picture handed in and must be in the record before the operator
    // is called. As the last step of its chain it thus sees the tones the earlier steps have
    // produced, not those of the look's source.
    MP_UI_GetMinMaxLuminance(src, &p->lummin, &p->lummax, static_cast<float>(width), static_cast<float>(height));
    return MP_calcPixelautomaticbwpoint(width, height, src, dst, srcItemSize, dstItemSize, p);
}

// --- Style looks ---

const SLookStep kCross[] = {
    {"MP_calcPixelColorGradation", MP_calcPixelColorGradation,
     [](MP_Params &r, const MP_Params &o) {
         // The three sliders are centred, giving offsets from -0.5 to 0.5. Each channel then loses
         // a quarter of the other two offsets: with the first slider at 1 and the others at 0.5
         // the amounts are 0.5, -0.125 and -0.125. With all three at 1 each channel gets 0.5 -
         // 0.25 = 0.25.
         const float e = own(o, 0) - 0.5f, f = own(o, 1) - 0.5f, g = own(o, 2) - 0.5f;
         crossCurve(r, 0, e - (f + g) / 4.0f);
         crossCurve(r, 1, f - (g + e) / 4.0f);
         crossCurve(r, 2, g - (e + f) / 4.0f);
     },
     3, 0.0f, true},
    brightnessStep<3>(),
    grainStep<4>(),
    {"MP_calcPixelSoftBorderlight", MP_calcPixelSoftBorderlight,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.75f;
         r.p[1][0] = 0.05f;
         // One slider of the look drives four rows of the operator alike, rows 2 to 5; the curve
         // follows in row 6 and the layer in row 7.
         for (int k = 2; k <= 5; ++k)
             r.p[k][0] = own(o, 5);
         curve(r, 6, kFlat);
     },
     7, 0.0f, true},
};

const SLookStep kLomo[] = {
    {"MP_calcPixelCenterLight", MP_calcPixelCenterLight,
     [](MP_Params &r, const MP_Params &o) { centreLight(r, o, 0.15f, 0.5f); }, 4, 0.0f, true},
    {"MP_calcPixelBasicTools", MP_calcPixelBasicTools,
     [](MP_Params &r, const MP_Params &o) {
         // At full strength the three rows are 0.45, 0.75 and 0.5. The third does not depend on L
         // but is still written, because the record keeps what the step before left there.
         const float L = own(o, 0);
         r.p[0][0] = 0.5f - 0.05f * L;
         r.p[1][0] = 0.5f + 0.25f * L;
         r.p[2][0] = 0.5f;
         curve(r, 3, kMidTone);
     },
     4, 0.0f, true},
    {"MP_calcPixelFocus", MP_calcPixelFocus, [](MP_Params &r, const MP_Params &o) { focusAround(r, o, 0.2f); }, 3,
     0.0f, true},
    {"MP_calcPixelGammaColor", MP_calcPixelGammaColor,
     [](MP_Params &r, const MP_Params &o) {
         const float L = own(o, 0);
         r.p[0][0] = 0.5f + 0.15f * L;
         r.p[1][0] = 0.5f + 0.1f * L;
         r.p[2][0] = 0.5f - 0.075f * L;
     },
     3, 0.0f, true},
    {"MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange,
     [](MP_Params &r, const MP_Params &o) {
         const float L = own(o, 0);
         // Only the knots at 0.2 and 0.4 move, to 0.24 and 0.43 at L = 1; from 0.6 upwards the
         // heights equal x.
         curve(r, 0, {0.0f, 0.2f + 0.04f * L, 0.4f + 0.03f * L, 0.6f, 0.8f, 1.0f});
     },
     1, 0.0f, true},
    brightnessStep<1>(),
    grainStep<2>(),
};

const SLookStep kHolga[] = {
    {"MP_calcPixelChromaticMove", MP_calcPixelChromaticMove,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 1.0f;
         r.p[1][0] = 1.0f;
         r.p[2][0] = 0.0f;
         r.p[3][0] = 0.0f;
         r.p[4][0] = own(o, 3, 0);
         r.p[4][1] = own(o, 3, 1);
         // The shift itself is fixed, and the look's strength enters only as the opacity of the
         // layer. Row 5 replaces the plain layer that was prepared for this step.
         layer(r, 5, 1.0f, 100.0f * own(o, 0));
     },
     5, 0.0f, true},
    {"MP_calcPixelFocus", MP_calcPixelFocus, [](MP_Params &r, const MP_Params &o) { focusAround(r, o, 0.16f); }, 3,
     0.0f, true},
    {"MP_calcPixelLightShadow", MP_calcPixelLightShadow,
     [](MP_Params &r, const MP_Params &o) {
         const float L = own(o, 0);
         lightShadow(r, 0.5f - 0.3f * L, 0.5f + 0.25f * L);
     },
     4, 0.0f, true},
    {"MP_calcPixelCenterLight", MP_calcPixelCenterLight,
     [](MP_Params &r, const MP_Params &o) { centreLight(r, o, 0.25f, 0.4f); }, 4, 0.0f, true},
    brightnessStep<1>(),
    grainStep<2>(),
};

// Glow and grain run from 0.001 on; their shares pass also when they do not.
const SLookStep kIndianSummer[] = {
    {"MP_TaskMap_calcPixelStyleIndianSummer", indianSummerMap, nullptr, -1, 0.0f, true},
    {"MP_calcPixelImageBloom", MP_calcPixelImageBloom,
     [](MP_Params &r, const MP_Params &o) {
         // The radius 0.05 belongs to the window factor 25 at the end of the entry (500 x 0.05).
         // The condition beside it reads the same slider as the amount, so the step is left out
         // when the amount would be next to nothing.
         r.p[0][0] = 0.05f;
         r.p[1][0] = 0.75f * own(o, 4);
         r.p[2][0] = 0.348148f;
         curve(r, 3, kGlow);
     },
     4, 25.0f, true, [](const MP_Params &o) { return own(o, 4) > 0.001f; }},
    {"MP_calcPixelAddGrain", MP_calcPixelAddGrain,
     [](MP_Params &r, const MP_Params &o) {
         // Not the shared grain step, for two reasons: the curve keeps a height of 0.3 at both
         // ends instead of falling to 0, and the entry carries a condition on its slider.
         r.p[0][0] = own(o, 3);
         r.p[1][0] = 0.1f;
         curve(r, 2, {0.3f, 0.8f, 1.0f, 1.0f, 0.8f, 0.3f});
     },
     3, 0.0f, true, [](const MP_Params &o) { return own(o, 3) > 0.001f; }},
};

// The strength works against the local contrast, whose amount falls from 0.25 to 0, while it
// raises the amounts of both colour filters and of the bloom from 0. The second filter works on
// the result of the first, so their order matters.
const SLookStep kInfrared[] = {
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.1f, 0.25f - 0.25f * own(o, 0), kFlat); }, 3, 50.0f,
     true},
    brightnessStep<1>(),
    {"MP_calcPixelColorFilter", MP_calcPixelColorFilter,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.0f;
         r.p[1][0] = 0.5f * own(o, 0);
         r.p[2][0] = 0.0f;
     },
     3, 0.0f, true},
    {"MP_calcPixelColorFilter", MP_calcPixelColorFilter,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.291f;
         r.p[1][0] = 0.95f * own(o, 0);
         r.p[2][0] = 1.0f;
     },
     3, 0.0f, true},
    {"MP_calcPixelImageBloom", MP_calcPixelImageBloom,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.1f;
         r.p[1][0] = 0.3f * own(o, 0);
         r.p[2][0] = 0.348148f;
         curve(r, 3, kGlow);
     },
     4, 50.0f, false},
    grainStep<2>(),
};

const SLookStep kOrton[] = {
    {"MP_calcPixelBasicTools", MP_calcPixelBasicTools,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.5f;
         r.p[1][0] = 0.5f;
         r.p[2][0] = 0.5f + 0.1f * own(o, 0);
         curve(r, 3, kMidTone);
     },
     4, 0.0f, true},
    {"MP_calcPixelImageSmooth", MP_calcPixelImageSmooth,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.2f;
         r.p[1][0] = 0.5f;
         curve(r, 2, kMidTone);
         // The smoothing settings are fixed; the strength decides how much of the smoothed picture
         // is mixed in, 0.3 giving 30 %.
         layer(r, 3, 0.0f, 100.0f * own(o, 0));
     },
     3, 0.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.2f, 0.25f + 0.5f * own(o, 0), kMidTone); }, 3, 0.0f,
     true},
    {"MP_calcPixelSoftRGBContrast", MP_calcPixelSoftRGBContrast,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.5f;
         r.p[1][0] = own(o, 0);
         curve(r, 2, {0.0f, 0.8f, 1.0f, 0.9f, 0.5f, 0.0f});
     },
     3, 0.0f, true},
    brightnessStep<1>(),
    grainStep<2>(),
};

const SLookStep kButtercream[] = {
    {"MP_calcPixelLightShadow", MP_calcPixelLightShadow,
     [](MP_Params &r, const MP_Params &o) {
         const float B = own(o, 0);
         // At B = 1 the lights slider is 0.25 and the shadows slider 0.75; at B = 0 both rest at
         // 0.5.
         lightShadow(r, 0.5f - 0.25f * B, 0.5f + 0.25f * B);
     },
     4, 0.0f, true},
    {"MP_calcPixelColorMix", MP_calcPixelColorMix,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.8f * own(o, 0);
         // The colour sits in cells 2 to 4 of the look's row 3 and goes to the same cells of the
         // operator's row 1. Cells 0 and 1 are not written here.
         for (int c = 2; c <= 4; ++c)
             r.p[1][c] = own(o, 3, c);
     },
     2, 0.0f, true},
    {"MP_calcPixelSepia", MP_calcPixelSepia,
     [](MP_Params &r, const MP_Params &o) {
         // The heights fall steeply from 1 at x = 0 to 0.2 at 0.4. Unlike the mix before it, this
         // step takes a fixed colour rather than the one in the caller's row 3.
         curve(r, 0, {1.0f, 0.8f, 0.2f, 0.04f, 0.02f, 0.0f});
         r.p[1][2] = 0.1f;
         r.p[1][3] = 0.1f;
         r.p[1][4] = 0.8f;
         layer(r, 2, 0.0f, 100.0f * own(o, 0));
     },
     2, 0.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.1f, 0.25f - 0.25f * own(o, 0), kMidTone); }, 3, 0.0f,
     true},
    {"MP_calcPixelBasicTools", MP_calcPixelBasicTools,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.5f;
         r.p[1][0] = 0.5f;
         r.p[2][0] = 0.5f + 0.25f * own(o, 0);
         curve(r, 3, kFlat);
     },
     4, 0.0f, true},
    brightnessStep<1>(),
    grainStep<2>(),
};

// --- Key and contrast looks ---

float fineAmount(const MP_Params &o) { return 0.25f - 0.2f * own(o, 3); }
// The two amounts run in opposite directions: the fine one falls from 0.25 to 0.05 with slider 3,
// the coarse one rises from 0.25 to 0.75 with slider 1.
float coarseAmount(const MP_Params &o) { return 0.25f + 0.5f * own(o, 1); }

// At K = 1 the inner heights are 0.07, 0.18, 0.36 and 0.72, still rising, with the ends held at 0
// and 1. The low-key chain applies this curve three times, each time to the result so far, so a
// small change of a factor here shows up far more strongly in the picture.
void darkening(MP_Params &r, const MP_Params &o)
{
    const float K = own(o, 0);
    curve(r, 0, {0.0f, 0.2f - 0.13f * K, 0.4f - 0.22f * K, 0.6f - 0.24f * K, 0.8f - 0.08f * K, 1.0f});
}

// The counterpart for the high-key chain, likewise applied three times; K = 1 gives 0.28, 0.64,
// 0.82 and 0.93. The factors are not those of the darkening mirrored, so the two have to be tuned
// separately.
void brightening(MP_Params &r, const MP_Params &o)
{
    const float K = own(o, 0);
    curve(r, 0, {0.0f, 0.2f + 0.08f * K, 0.4f + 0.24f * K, 0.6f + 0.22f * K, 0.8f + 0.13f * K, 1.0f});
}

constexpr SLookStep kIntensityStep = {"MP_calcPixelColorIntensity", MP_calcPixelColorIntensity,
                                      [](MP_Params &r, const MP_Params &o) {
                                          r.p[0][0] = 0.5f * own(o, 2);
                                          curve(r, 1, kFlat);
                                      },
                                      2, 0.0f, true};
// The fine passes; the window factor matches the radius: F = 500 r.
constexpr SLookStep kFineStep05 = {
    "MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
    [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.05f, fineAmount(o), kFlat); }, 3, 25.0f, true};
constexpr SLookStep kFineStep10 = {
    "MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
    [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.1f, fineAmount(o), kFlat); }, 3, 50.0f, true};
constexpr SLookStep kWeighedBWStep = {"MP_calcPixelWeighedBW", MP_calcPixelWeighedBW,
                                      [](MP_Params &r, const MP_Params &) { r.p[0][0] = 0.0f; }, 1, 0.0f, true};

// The radius is a whole percentage since it serves as a template argument. 20 gives the radius
// fraction 0.2 here and the window factor 5 x 20 = 100 in coarseStep, the same 500 r as in the
// fine passes.
template <int RadiusPercent, bool Shadows>
void coarseRows(MP_Params &r, const MP_Params &o)
{
    localContrast(r, static_cast<float>(RadiusPercent) / 100.0f, coarseAmount(o),
                  Shadows ? kShadowWeight : kHighlightWeight);
}

template <int RadiusPercent, bool Shadows>
constexpr SLookStep coarseStep()
{
    return {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast, coarseRows<RadiusPercent, Shadows>, 3,
            5.0f * RadiusPercent, true};
}

constexpr SLookStep kDarkeningStep = {"MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange, darkening, 1,
                                      0.0f, true};
constexpr SLookStep kBrighteningStep = {"MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange,
                                        brightening, 1, 0.0f, true};

// Three coarse passes with radii of 10, 20 and 30 % alternate with the darkening curve, so each
// wider pass works on tones already darkened. The fine passes frame this sequence, the narrower
// one before it and the wider one after it.
const SLookStep kLowKey[] = {
    kIntensityStep,        kFineStep05,       coarseStep<10, true>(), kDarkeningStep, coarseStep<20, true>(),
    kDarkeningStep,        coarseStep<30, true>(), kDarkeningStep,         kFineStep10, kWeighedBWStep,
};

// Same sequence as the low-key table, with the highlight weights and the brightening curve in
// place of the others. The tint comes last, after the weighed black-and-white step, so that step
// does not act on it.
const SLookStep kHighKey[] = {
    kIntensityStep,
    kFineStep05,
    coarseStep<10, false>(),
    kBrighteningStep,
    coarseStep<20, false>(),
    kBrighteningStep,
    coarseStep<30, false>(),
    kBrighteningStep,
    kFineStep10,
    kWeighedBWStep,
    {"MP_calcPixelColorTint", MP_calcPixelColorTint,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.5f * own(o, 4);
         curve(r, 1, kFlat);
     },
     2, 0.0f, true},
};

const SLookStep kLithPrint[] = {
    {"MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange,
     [](MP_Params &r, const MP_Params &o) {
         const float S = own(o, 0);
         // The curve steepens around the middle: at S = 1 the heights are 0.02, 0.28, 0.65 and
         // 0.9. The two contrast passes after it diverge with S, the one of radius 0.1 falling to
         // an amount of 0 and the one of radius 1 rising to 0.75.
         curve(r, 0, {0.0f, 0.2f - 0.18f * S, 0.4f - 0.12f * S, 0.6f + 0.05f * S, 0.8f + 0.1f * S, 1.0f});
     },
     1, 0.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.1f, 0.25f - 0.25f * own(o, 0), kMidTone); }, 3,
     50.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 1.0f, 0.25f + 0.5f * own(o, 0), kMidTone); }, 3,
     500.0f, true},
    {"MP_calcPixelSepia", MP_calcPixelSepia,
     [](MP_Params &r, const MP_Params &o) {
         curve(r, 0, kFlat);
         for (int c = 2; c <= 4; ++c)
             r.p[1][c] = own(o, 3, c);
     },
     2, 0.0f, true},
    {"MP_calcPixelImageBloom", MP_calcPixelImageBloom,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.15f;
         r.p[1][0] = own(o, 0);
         r.p[2][0] = 0.35385185f;
         curve(r, 3, {0.0f, 0.04f, 0.1f, 0.6f, 0.8f, 1.0f});
     },
     4, 75.0f, false},
    brightnessStep<1>(),
    grainStep<2>(),
};

// Serves the sharpening and the averaging steps of the Dragan chain alike, as both take a strength
// in row 0, a curve in row 1 and the layer in row 2. One slider thus drives sharpen, average and
// sharpen again together.
void sharpenRows(MP_Params &r, const MP_Params &o)
{
    r.p[0][0] = own(o, 0);
    curve(r, 1, kFlat);
}

const SLookStep kDragan[] = {
    {"MP_calcPixelBleachBypass", MP_calcPixelBleachBypass,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 0.3f * own(o, 0);
         r.p[1][0] = 1.0f - own(o, 3);
         curve(r, 2, kMidTone);
     },
     3, 0.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.1f, 0.25f - 0.125f * own(o, 0), kFlat); }, 3, 50.0f,
     true},
    {"MP_calcPixelEnhance", MP_calcPixelEnhance,
     [](MP_Params &r, const MP_Params &o) {
         const float D = own(o, 0);
         r.p[0][0] = 0.1f;
         // Two sliders add up here: the look's strength gives at most 0.1 and slider 2 at most
         // 0.5, so the sum ends at 0.6.
         r.p[1][0] = 0.1f * D + 0.5f * own(o, 2);
         r.p[2][0] = D;
         curve(r, 3, kFlat);
     },
     4, 50.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.3f, 0.25f + 0.5f * own(o, 0), kMidTone); }, 3,
     150.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 1.0f, 0.25f + 0.5f * own(o, 0), kMidTone); }, 3,
     500.0f, true},
    {"MP_calcPixelSharpen", MP_calcPixelSharpen, sharpenRows, 2, 0.0f, true},
    {"MP_calcPixelDeNoiseAverage", MP_calcPixelDeNoiseAverage, sharpenRows, 2, 0.0f, false},
    {"MP_calcPixelSharpen", MP_calcPixelSharpen, sharpenRows, 2, 0.0f, true},
    brightnessStep<1>(),
};

// --- Atmosphere filters ---

const SLookStep kReduceFog[] = {
    {"MP_calcPixelWeighedBW", MP_calcPixelWeighedBW,
     [](MP_Params &r, const MP_Params &o) {
         const float F = own(o, 0);
         r.p[0][0] = 0.25f * F;
         // The square root lets the opacity rise faster than the weight: F = 0.25 gives a weight
         // of 0.0625 but an opacity of 50 %. F is already held to 0..1, so the root gets no
         // negative value.
         layer(r, 1, 0.0f, 100.0f * std::sqrt(F));
     },
     1, 0.0f, true},
    {"MP_calcPixelLightShadow", MP_calcPixelLightShadow,
     [](MP_Params &r, const MP_Params &o) { lightShadow(r, 0.5f - 0.5f * own(o, 0), 0.5f); }, 4, 0.0f, true},
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 0.5f, 0.25f + 0.5f * own(o, 0), kHaze); }, 3, 250.0f,
     true, [](const MP_Params &o) { return own(o, 0) >= 0.001f; }},
};

// The first step sets the window for its radius fraction 1, as every other
// local-contrast step does: the dispatcher's table for 500 P would give a
// window of a single column at a small strength P.
const SLookStep kPolfilter[] = {
    {"MP_calcPixelLocalContrast", MP_calcPixelLocalContrast,
     [](MP_Params &r, const MP_Params &o) { localContrast(r, 1.0f, 0.25f + 0.75f * own(o, 0), kMidTone); }, 3,
     500.0f, false},
    {"MP_calcPixelSoftContrast", MP_calcPixelSoftContrast,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = 1.0f;
         r.p[1][0] = 0.5f - 0.15f * own(o, 0);
         curve(r, 2, kMidTone);
     },
     3, 0.0f, false},
    {"MP_calcPixelLightShadow", MP_calcPixelLightShadow,
     [](MP_Params &r, const MP_Params &o) { lightShadow(r, own(o, 1), 0.5f); }, 4, 0.0f, false},
    {"MP_calcPixelColorLightShadow", MP_calcPixelColorLightShadow,
     [](MP_Params &r, const MP_Params &o) {
         r.p[0][0] = own(o, 2);
         r.p[1][0] = 0.5f;
     },
     2, 0.0f, false},
    {"MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange,
     [](MP_Params &r, const MP_Params &o) {
         // Slider 1 also sets the lights in the light-and-shadow step above. At 1 the factor c is
         // 0.6 and the inner heights become 0.12, 0.24, 0.36 and 0.48, while the end stays at 1,
         // which leaves a steep last section for the brightest tones.
         const float c = 1.0f - 0.4f * own(o, 1);
         curve(r, 0, {0.0f, 0.2f * c, 0.4f * c, 0.6f * c, 0.8f * c, 1.0f});
     },
     1, 0.0f, false},
    {"MP_calcPixelautomaticbwpoint", measuredBWPoint, nullptr, 0, 0.0f, false},
};

// The step count comes from the table itself, but the number of progress shares is typed by hand
// and has to be looked after when a table changes. Both row numbers refer to the caller's record:
// the layer row follows the look's last slider row, and the geometry row comes right after it.
#define MP_LOOK(name, table, shares, layerRow, geometryRow)                                                       \
    SLook { name, table, static_cast<int>(std::size(table)), shares, layerRow, geometryRow }

// The strings must match the names of the public entry functions exactly, since MP_LOOK_ENTRY
// finds its look by its own function name and uses the result directly. The shares equal the step
// count, also where a step does not advance, except in the last look: none of its steps advances
// and it has 0.
const SLook kLooks[] = {
    MP_LOOK("MP_calcPixelStyleCross", kCross, 4, 6, 7),
    MP_LOOK("MP_calcPixelStyleLomo", kLomo, 7, 4, 5),
    MP_LOOK("MP_calcPixelStyleHolga", kHolga, 6, 4, 5),
    MP_LOOK("MP_calcPixelStyleIndianSummer", kIndianSummer, 3, 5, 6),
    MP_LOOK("MP_calcPixelStyleInfrared", kInfrared, 6, 3, 4),
    MP_LOOK("MP_calcPixelStyleOrton", kOrton, 6, 3, 4),
    MP_LOOK("MP_calcPixelStyleButtercream", kButtercream, 7, 4, 5),
    MP_LOOK("MP_calcPixelStyleLowKey", kLowKey, 10, 4, 5),
    MP_LOOK("MP_calcPixelStyleHighKey", kHighKey, 11, 5, 6),
    MP_LOOK("MP_calcPixelStyleLithPrint", kLithPrint, 7, 4, 5),
    MP_LOOK("MP_calcPixelStyleDragan", kDragan, 9, 4, 5),
    MP_LOOK("MP_calcPixelReduceFog", kReduceFog, 3, 1, 2),
    MP_LOOK("MP_calcPixelPolfilter", kPolfilter, 0, 3, 4),
};

#undef MP_LOOK

// Runs one table from top to bottom. Each step gets its settings written into a shared step record
// and works on the result of the step before; Finish then takes the caller's layer and geometry
// rows to complete the destination.
int runLook(const SLook &look, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Declared before the frame, so that the frame is destroyed while the lock is still held.
    CEngineLocker lock;
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, look.shares);
    if (!frame.Ready())
        return -1;
    // One record serves the whole chain. Apart from the layer row and the row after it nothing is
    // reset between steps, so a rows function has to write each value its operator reads, even one
    // that is constant.
    MP_Params &r = frame.StepRecord();
    // Marks the first step that really runs, not the first of the table: if leading steps were
    // skipped, the next one would still have to read the caller's source, as the working copy
    // holds no result yet.
    bool first = true;
    // A stop ends the loop early but not the function: Finish is still called, and its result is
    // what the caller gets.
    for (int i = 0; i < look.count && frame.Running(); ++i) {
        const SLookStep &step = look.steps[i];
        // Conditions look at the caller's record, because the step record holds the settings of an
        // earlier step by now. A skipped step still passes its share, so the progress ends at the
        // same place whether or not it ran.
        if (step.runs && !step.runs(*p)) {
            if (step.advance)
                frame.SkipStep();
            continue;
        }
        MP_PrepareLookStep(step, r, *p);
        frame.RunStep(step.entry, first ? src : frame.WorkingCopy(), step.advance);
        first = false;
    }
    return frame.Finish(p, look.layerRow, look.geometryRow);
}

} // namespace

// Compares the names one by one and returns a pointer into the constant table, valid for the whole
// run of the program and not to be freed. An unknown name and a null pointer both give null.
const SLook *MP_FindLook(const char *kernel)
{
    for (const SLook &l : kLooks)
        if (kernel && std::strcmp(l.kernel, kernel) == 0)
            return &l;
    return nullptr;
}

// The order matters: the window table and the plain layer come first, the step's own rows last, so
// that a step can replace the plain layer by its own method and opacity.
void MP_PrepareLookStep(const SLookStep &step, MP_Params &r, const MP_Params &own)
{
    // The factor is scaled to the current preview size and then truncated: 50 at a preview scale
    // of 0.5 and a multiplier of 1 gives 25. With factor 0 the call is left out and the record
    // keeps the table it has, possibly that of an earlier step.
    if (step.windowFactor > 0.0f)
        MP_setKernelSuperquadricTable(
            MP_TruncToInt(step.windowFactor * r.previewscalingfactor * r.unit_kernel_multiplier), &r);
    // A negative layer row marks a step that wants the record untouched. Otherwise the row behind
    // the layer is cleared too, since an earlier step with more rows may have left its settings
    // there.
    if (step.layerRow >= 0) {
        plainLayer(r, step.layerRow);
        clearRow(r, step.layerRow + 1);
    }
    if (step.rows)
        step.rows(r, own);
}

// The function name doubles as the search key through #name, so renaming an entry means renaming
// its string in kLooks as well.
#define MP_LOOK_ENTRY(name)                                                                                \
    int name(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,          \
             unsigned dstItemSize, MP_Params *p)                                                                 \
    {                                                                                                             \
        return runLook(*MP_FindLook(#name), width, height, src, dst, srcItemSize, dstItemSize, p);               \
    }

// A new look needs a line here and one in kLooks; the lookup result is dereferenced without a
// test, so the table entry must exist before the function is called.
MP_LOOK_ENTRY(MP_calcPixelStyleCross)
MP_LOOK_ENTRY(MP_calcPixelStyleLomo)
MP_LOOK_ENTRY(MP_calcPixelStyleHolga)
MP_LOOK_ENTRY(MP_calcPixelStyleIndianSummer)
MP_LOOK_ENTRY(MP_calcPixelStyleInfrared)
MP_LOOK_ENTRY(MP_calcPixelStyleOrton)
MP_LOOK_ENTRY(MP_calcPixelStyleButtercream)
MP_LOOK_ENTRY(MP_calcPixelStyleLowKey)
MP_LOOK_ENTRY(MP_calcPixelStyleHighKey)
MP_LOOK_ENTRY(MP_calcPixelStyleLithPrint)
MP_LOOK_ENTRY(MP_calcPixelStyleDragan)
MP_LOOK_ENTRY(MP_calcPixelReduceFog)
MP_LOOK_ENTRY(MP_calcPixelPolfilter)

#undef MP_LOOK_ENTRY
