// The RAW adjustment: one fixed chain of the engine's own operators, run by
// kernel name, that turns the RAW development values into a developed
// picture. The same chain serves the RAW window's small preview and the
// series' full-size exposures.

#include "model/exposureseries.h"

#include "model/modelprogress.h"
#include "model/postprocessing_runsupport.h"
#include "model/rawmoduledata.h"
#include "model/serieshost.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spdata.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/kernelthreads.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSize>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace
{
using V = SRawModuleData::EValueFloat;
using PostProcessingRun::ClearRow;
using PostProcessingRun::SetCurve;
using PostProcessingRun::SetLayer;

// A slider counts as moved from this distance on: 0.5005 still reads as a neutral 0.5, 0.502 does
// not. The distortion test has limits of its own.
constexpr float kSetTolerance = 0.001f;
// The progress category of the series run. CalcRAWAdjustOnBuffer takes its category from the
// caller instead, so another user of the chain can report elsewhere.
constexpr unsigned kRawCategory = 22;

// The values lie in two arrays that together form one index range: 66 is the last of fValues0, 67
// becomes fValues67[0]. Nothing checks the range, so v must be a real value index.
float Raw(const MP_RAWADJUST_DATA &d, V v)
{
    const int i = static_cast<int>(v);
    return i < 67 ? d.fValues0[i] : d.fValues67[i - 67];
}

// A NaN compares false here and so looks neutral; callers that must notice it test for finite
// values first.
bool Differs(float v, float neutral) { return std::fabs(v - neutral) >= kSetTolerance; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The values of the geometric distortion, in the order their test reads them.
constexpr V kDistortionValues[] = {
    SRawModuleData::eDISTORTION_LENS,     SRawModuleData::eDISTORTION_ROTATE,
    SRawModuleData::eDISTORTION_VERTICAL, SRawModuleData::eDISTORTION_HORIZONTAL,
    SRawModuleData::eDISTORTION_ZOOM,     SRawModuleData::eDISTORTION_ASPECT,
    SRawModuleData::eDISTORTION_SCROLLH,  SRawModuleData::eDISTORTION_SCROLLV,
    SRawModuleData::eDISTORTION_TRAPEZH,  SRawModuleData::eDISTORTION_TRAPEZV,
    SRawModuleData::eDISTORTION_STRETCHH, SRawModuleData::eDISTORTION_STRETCHV,
};

// Looks at the listed values only, so a step is held back by its own bad values and not by those
// of another step.
bool AllFinite(const MP_RAWADJUST_DATA &d, std::initializer_list<V> values)
{
    for (V v : values)
        if (!std::isfinite(Raw(d, v)))
            return false;
    return true;
}

// Guards every path into the geometry operator: the plan, the activity test and the masks.
bool DistortionFinite(const MP_RAWADJUST_DATA &d)
{
    for (V v : kDistortionValues)
        if (!std::isfinite(Raw(d, v)))
            return false;
    return true;
}

// Restores a process-wide engine setting on every way out of a scope.
class CSettingScope
{
public:
    // The old value is read in the initialiser list, before the body sets the new one. Nested
    // scopes on different settings unwind in reverse order.
    CSettingScope(int (*get)(), void (*set)(int), int value)
        : m_set(set), m_saved(get())
    {
        m_set(value);
    }
    ~CSettingScope() { m_set(m_saved); }
    CSettingScope(const CSettingScope &) = delete;
    CSettingScope &operator=(const CSettingScope &) = delete;
    // The value from before the scope, for code that must know the user's choice while the scope
    // overrides it.
    int Saved() const { return m_saved; }

private:
    void (*m_set)(int);
    int m_saved;
};

// The engine's luminance weights from the options' published sliders (a
// snapshot: no window is read here).
void ApplyLuminanceWeights(const SSeriesSettings &settings)
{
    // When the sliders were never set, the engine keeps whatever weights it has at that moment.
    if (settings.luminanceSlidersSet)
        MP_UI_SetLuminanzConvRGB(settings.luminanceRed, settings.luminanceGreen, settings.luminanceBlue);
}

// The clarity strength as the local-contrast operator reads it: unchanged up
// to 0.25 (no change), above it a rising curve that starts by doubling the
// excess over 0.25 and reaches 1 at 1.
float ClarityStrength(float v)
{
    // At 0.25 both branches give 0.25, so the curve has no jump there. Smaller values pass through
    // untouched.
    if (v <= 0.25f)
        return v;
    // Worked example: v = 0.625 gives x = 0.5 and a result of 0.25 + 0.75 * 0.5 * 1.5 = 0.8125.
    // The cap holds x at 1, so a v above 1 still gives 1 instead of turning back down the
    // parabola.
    const float x = std::min((v - 0.25f) / 0.75f, 1.0f);
    return 0.25f + 0.75f * x * (2.0f - x);
}

// Spreads three tone values over the six curve points: the ends take s and l, the inner points add
// a quarter of a neighbour. For s = 0.4, m = 0.8, l = 0 the points are 0.4, 0.6, 0.9, 0.8, 0.2 and
// 0. Sums above 1 are cut off, so three ones give the same flat curve as SetFlatCurve.
void SetToneCurve(MP_Params &p, int row, float s, float m, float l)
{
    SetCurve(p, row, Clamp01(s), Clamp01(s + m / 4.0f), Clamp01(m + s / 4.0f), Clamp01(m + l / 4.0f),
             Clamp01(l + m / 4.0f), Clamp01(l));
}

// Six equal points of 1, for the steps that do not vary their effect by tone.
void SetFlatCurve(MP_Params &p, int row) { SetCurve(p, row, 1, 1, 1, 1, 1, 1); }

// Shared by the picture's distortion step and the painter masks, so that both are moved by the
// same rows. A change to the mapping must stay here, or the masks would drift away from the
// picture.
void SetDistortionRows(MP_Params &p, const MP_RAWADJUST_DATA &d)
{
    p.p[0][0] = Raw(d, SRawModuleData::eDISTORTION_LENS);
    p.p[1][0] = Raw(d, SRawModuleData::eDISTORTION_VERTICAL);
    p.p[2][0] = Raw(d, SRawModuleData::eDISTORTION_HORIZONTAL);
    p.p[3][0] = Raw(d, SRawModuleData::eDISTORTION_ROTATE);
    // The operator wants zoom centred on 0, while the slider rests at 0.5: 0.6 becomes 0.1.
    p.p[4][0] = Raw(d, SRawModuleData::eDISTORTION_ZOOM) - 0.5f;
    p.p[5][0] = Raw(d, SRawModuleData::eDISTORTION_ASPECT);
    p.p[6][0] = Raw(d, SRawModuleData::eDISTORTION_SCROLLH);
    p.p[6][1] = Raw(d, SRawModuleData::eDISTORTION_SCROLLV);
    p.p[7][0] = 0.5f;
    p.p[7][1] = 0.5f;
    // Any non-zero integer switches autofit on.
    p.p[8][0] = d.iDistortionAutofit != 0 ? 1.0f : 0.0f;
    // These four are mirrored around 0.5: 0.3 becomes 0.7, and the neutral 0.5 stays as it is.
    p.p[9][0] = 1.0f - Raw(d, SRawModuleData::eDISTORTION_TRAPEZH);
    p.p[9][1] = 1.0f - Raw(d, SRawModuleData::eDISTORTION_TRAPEZV);
    // The vertical stretch comes before the horizontal one here, the reverse of the trapeze pair
    // above.
    p.p[9][2] = 1.0f - Raw(d, SRawModuleData::eDISTORTION_STRETCHV);
    p.p[9][3] = 1.0f - Raw(d, SRawModuleData::eDISTORTION_STRETCHH);
}

// Compares the picture at hand with the series' full size. A series without a size yet lends the
// picture's own size, so the two are then equal and the picture counts as full size.
float PreviewScale(const CExposureSeries &series, unsigned width, unsigned height)
{
    const int fullWidth = series.m_iWidth > 0 ? series.m_iWidth : static_cast<int>(width);
    const int fullHeight = series.m_iHeight > 0 ? series.m_iHeight : static_cast<int>(height);
    return MP_UI_GetPreviewScalingFactorFromResolution(fullWidth, fullHeight, static_cast<int>(width),
                                                       static_cast<int>(height));
}

// The steps of the chain, in their order.
enum EStep {
    // The numbers index the name table, the plan's arrays and the function table in CChain::Run. A
    // new or moved step must be changed in all of them and needs its own Decide call in MakePlan.
    eNoise, eColorClouds, eBanding, eSmoothing, eHotPixels, eTemperature, eWhiteBalance, eFringes, eAberration,
    eColorBalance, eBlackWhiteBalance, eBrilliance, eGammaContrast, eDynamicBrightness, eLightsShadows,
    eBlackWhitePoint, eClarity, eMicroDetail, eColorDynamic, eColorIntensity, ePalette, eColorLightsShadows,
    eVignette, eDistortion, eSharpen, eStepCount
};

// Used in log lines only. The array has a fixed size, so a forgotten name would not fail to
// compile but leave a null pointer at the end.
const char *const kStepNames[eStepCount] = {
    "noise", "colour clouds", "banding", "smoothing", "hot pixels", "colour temperature", "white balance",
    "colour fringes", "aberration", "colour balance", "white and black balance", "brilliance",
    "gamma and contrast", "dynamic brightness", "lights and shadows", "black and white point", "clarity",
    "micro detail", "colour dynamic", "colour intensity", "palette", "colour lights and shadows", "vignette",
    "distortion", "sharpen",
};

// Which steps run and their weights, decided once per run.
struct SPlan
{
    // weight is filled for idle steps as well; total sums the steps that run, plus the looks that
    // MakePlan adds for their weight alone.
    bool run[eStepCount] = {};
    float weight[eStepCount] = {};
    float total = 0.0f;
};

// Sorts a step into one of three cases: neutral (silent, does not run), set with finite values
// (runs and counts), or set with a bad value (named in the log, does not run). One bad slider thus
// costs its own step, not the whole development.
void Decide(SPlan &plan, int step, bool set, bool finite, float weight)
{
    if (set && !finite) {
        std::printf("CalcRAWAdjustOnBuffer: value not finite, step left out: %s\n", kStepNames[step]);
        std::fflush(stdout);
    }
    plan.run[step] = set && finite;
    // The weight may itself be NaN when it was computed from a bad quality. It does no harm to
    // total, since finite is false in that case and the addition below is skipped.
    plan.weight[step] = weight;
    if (plan.run[step])
        plan.total += weight;
}

// A value that is not finite counts as differing (so that it is named) and
// then as neutral (its step does not run).
bool Set(const MP_RAWADJUST_DATA &d, V v, float neutral)
{
    const float x = Raw(d, v);
    // The finite test has to come first: Differs alone would take a NaN for neutral and the step
    // would vanish without a log line.
    return !std::isfinite(x) || Differs(x, neutral);
}

// Works from the values alone and touches no engine state, so the full weight is known before the
// first step starts and progress can be given as a share of it. The neutral position differs by
// slider: 0, 0.25, 0.5, 1 or a value of its own.
SPlan MakePlan(const MP_RAWADJUST_DATA &d)
{
    using S = SRawModuleData;
    SPlan plan;
    // Walks every float value, also those that no step of the chain reads, so that each bad one
    // appears in the log by name.
    for (int i = 0; i < S::iNUM_FLOAT_VALUES; ++i) {
        const V v = static_cast<V>(i);
        if (!std::isfinite(Raw(d, v))) {
            std::printf("CalcRAWAdjustOnBuffer: value not finite, counted as neutral: %s\n",
                        qPrintable(S().GetValueName(v)));
            std::fflush(stdout);
        }
    }
    // Noise and sharpening both depend on the quality, in strength of work and in weight; when it
    // is not finite, both are left out.
    const float quality = Raw(d, S::eDENOISE_QUALITY);
    const bool qualityFinite = std::isfinite(quality);
    // True as soon as one value is moved or not finite. Which of the two it was is settled by the
    // AllFinite argument next to it.
    auto any = [&](std::initializer_list<V> values, float neutral) {
        for (V v : values)
            if (Set(d, v, neutral))
                return true;
        return false;
    };
    // The weight grows with the quality: at 0 it is 0.1 * 995.8 = 99.58, at 0.5 it is 1.6 * 995.8
    // = 1593.28. Sharpening uses the same factor.
    Decide(plan, eNoise, Set(d, S::eDENOISE_NOISE, 0), AllFinite(d, {S::eDENOISE_NOISE}) && qualityFinite,
           (3.0f * quality + 0.1f) * 995.8f);
    Decide(plan, eColorClouds, Set(d, S::eDENOISE_COLORCLOUDS, 0), AllFinite(d, {S::eDENOISE_COLORCLOUDS}), 1285.4f);
    Decide(plan, eBanding, Set(d, S::eDENOISE_BANDING, 0), AllFinite(d, {S::eDENOISE_BANDING}), 1360.8f);
    Decide(plan, eSmoothing, Set(d, S::eDENOISE_SMOOTH, 0), AllFinite(d, {S::eDENOISE_SMOOTH}), 1050.1f);
    Decide(plan, eHotPixels, Set(d, S::eDENOISE_HOTPIXEL, 0), AllFinite(d, {S::eDENOISE_HOTPIXEL}), 208.7f);
    // The neutral temperature is not a round number: 0.348 is within the tolerance and leaves the
    // step out, 0.35 is 0.00185 away and runs it.
    Decide(plan, eTemperature, Set(d, S::eWHITEBALANCE_TEMPERATURE, 0.3481481f),
           AllFinite(d, {S::eWHITEBALANCE_TEMPERATURE}), 24.7f);
    {
        const float r = Raw(d, S::eWHITEBALANCE_RED), g = Raw(d, S::eWHITEBALANCE_GREEN),
                    b = Raw(d, S::eWHITEBALANCE_BLUE);
        const bool finite = std::isfinite(r) && std::isfinite(g) && std::isfinite(b);
        // Neutral means three equal channels, whatever their level: 0.7, 0.7, 0.7 does nothing.
        // All three pairs are tested because small gaps add up: with 0.5, 0.5006 and 0.5012 the
        // neighbours look equal and only red against blue shows the difference.
        Decide(plan, eWhiteBalance, !finite || Differs(r, g) || Differs(g, b) || Differs(r, b), finite, 14.5f);
    }
    const std::initializer_list<V> fringes = {S::eCOLOR_CA_GREEN, S::eCOLOR_CA_BLUE, S::eCOLOR_CA_RED};
    Decide(plan, eFringes, any(fringes, 0.5f), AllFinite(d, fringes), 130.0f);
    Decide(plan, eAberration, Set(d, S::eCOLOR_ABERRATION, 0), AllFinite(d, {S::eCOLOR_ABERRATION}), 660.1f);
    const std::initializer_list<V> balance = {S::eCOLORBALANCE_CR, S::eCOLORBALANCE_MG, S::eCOLORBALANCE_YB};
    Decide(plan, eColorBalance, any(balance, 0.5f), AllFinite(d, balance), 17.7f);
    const std::initializer_list<V> bw = {S::eCOLORBALANCE_WHITE,    S::eCOLORBALANCE_WHITE_CR,
                                         S::eCOLORBALANCE_WHITE_MG, S::eCOLORBALANCE_WHITE_YB,
                                         S::eCOLORBALANCE_BLACK,    S::eCOLORBALANCE_BLACK_CR,
                                         S::eCOLORBALANCE_BLACK_MG, S::eCOLORBALANCE_BLACK_YB};
    Decide(plan, eBlackWhiteBalance, any(bw, 0.5f), AllFinite(d, bw), 138.6f);
    Decide(plan, eBrilliance, Set(d, S::eEXPOSE_BRILLIANCE, 0), AllFinite(d, {S::eEXPOSE_BRILLIANCE}), 16.8f);
    Decide(plan, eGammaContrast, any({S::eEXPOSE_GAMMA, S::eEXPOSE_CONTRAST}, 0.5f),
           AllFinite(d, {S::eEXPOSE_GAMMA, S::eEXPOSE_CONTRAST}), 72.9f);
    Decide(plan, eDynamicBrightness, Set(d, S::eEXPOSE_DYN_BRIGHTNESS, 0.5f),
           AllFinite(d, {S::eEXPOSE_DYN_BRIGHTNESS}), 110.5f);
    Decide(plan, eLightsShadows, any({S::eEXPOSE_LIGHTS, S::eEXPOSE_SHADOWS}, 0.5f),
           AllFinite(d, {S::eEXPOSE_LIGHTS, S::eEXPOSE_SHADOWS}), 62.4f);
    // The two points rest at opposite ends, black at 0 and white at 1, so the helper with its
    // single neutral value does not fit.
    Decide(plan, eBlackWhitePoint, Set(d, S::eEXPOSE_BLACKPOINT, 0) || Set(d, S::eEXPOSE_WHITEPOINT, 1),
           AllFinite(d, {S::eEXPOSE_BLACKPOINT, S::eEXPOSE_WHITEPOINT}), 9.4f);
    // Only the strength starts the step. Its tone values do nothing by themselves, yet a bad one
    // among them still holds the step back, because the curve is built from them.
    Decide(plan, eClarity, Set(d, S::eDETAIL_CLARITY, 0.25f),
           AllFinite(d, {S::eDETAIL_CLARITY, S::eDETAIL_CLARITY_SHADOWS, S::eDETAIL_CLARITY_MIDTONES,
                         S::eDETAIL_CLARITY_LIGHTS}),
           845.1f);
    Decide(plan, eMicroDetail, Set(d, S::eDETAIL_MICRODETAIL, 0.25f),
           AllFinite(d, {S::eDETAIL_MICRODETAIL, S::eDETAIL_MICRODETAIL_SHADOWS, S::eDETAIL_MICRODETAIL_MIDTONES,
                         S::eDETAIL_MICRODETAIL_LIGHTS}),
           496.2f);
    Decide(plan, eColorDynamic, Set(d, S::eCOLOR_DYNAMIC, 0.5f), AllFinite(d, {S::eCOLOR_DYNAMIC}), 65.8f);
    Decide(plan, eColorIntensity, Set(d, S::eCOLOR_INTENSITY, 0.5f), AllFinite(d, {S::eCOLOR_INTENSITY}), 35.4f);
    const std::initializer_list<V> palette = {S::ePALETTE_RED,  S::ePALETTE_ORANGE, S::ePALETTE_YELLOW,
                                              S::ePALETTE_GREEN, S::ePALETTE_CYAN,  S::ePALETTE_BLUE,
                                              S::ePALETTE_PURPLE, S::ePALETTE_MAGENTA};
    Decide(plan, ePalette, any(palette, 0.5f), AllFinite(d, palette), 149.1f);
    Decide(plan, eColorLightsShadows, any({S::eCOLOR_LIGHTS, S::eCOLOR_SHADOWS}, 0.5f),
           AllFinite(d, {S::eCOLOR_LIGHTS, S::eCOLOR_SHADOWS}), 32.8f);
    Decide(plan, eVignette, Set(d, S::eDISTORTION_VIGNETTE, 0.5f), AllFinite(d, {S::eDISTORTION_VIGNETTE}), 68.4f);
    {
        // A bad value is passed on as "set" so that Decide names the step; the activity test by
        // itself would answer false and hide it.
        bool anyNonFinite = !DistortionFinite(d);
        Decide(plan, eDistortion, anyNonFinite || CExposureSeries::IsRAWAdjustDistortionActive(d), !anyNonFinite,
               361.2f);
    }
    Decide(plan, eSharpen, Set(d, S::eDENOISE_SHARPEN, 0), AllFinite(d, {S::eDENOISE_SHARPEN}) && qualityFinite,
           (3.0f * quality + 0.1f) * 678.6f);
    // Weight only: these looks belong to the post-processing, the progress
    // keeps their place.
    const std::pair<V, float> fx[] = {{S::eFX_FOG, 219.5f},   {S::eFX_HIGHLIGHTS, 131.0f}, {S::eFX_SEPIA, 10.2f},
                                      {S::eFX_GRAIN, 41.9f}};
    // No step of the chain uses up these weights, so progress stops short of the run's full share.
    // With colour balance (17.7) and sepia (10.2) set, the chain ends at 17.7 / 27.9, about 63
    // percent.
    for (const auto &[v, w] : fx)
        if (std::isfinite(Raw(d, v)) && Differs(Raw(d, v), 0))
            plan.total += w;
    // Each of the four sides that is moved away from 0.5 adds its own 37.3.
    for (V v : {S::eFX_ND_TOP, S::eFX_ND_BOTTOM, S::eFX_ND_LEFT, S::eFX_ND_RIGHT})
        if (std::isfinite(Raw(d, v)) && Differs(Raw(d, v), 0.5f))
            plan.total += 37.3f;
    return plan;
}

// One run of the chain on a picture in place.
class CChain
{
public:
    // Keeps a reference to the values and a bare pointer to the picture; both must outlive the
    // chain. The picture holds three values a pixel and is changed in place. A divisor of 0 or
    // less becomes 1, since Kernel divides by it.
    CChain(const MP_RAWADJUST_DATA &d, unsigned width, unsigned height, unsigned short *picture, int category,
           float start, float scale, float divisor)
        : m_d(d), m_width(width), m_height(height), m_picture(picture), m_category(category), m_start(start),
          m_scale(scale), m_divisor(divisor > 0.0f ? divisor : 1.0f)
    {
    }

    // False when a step was cancelled; the steps after it do not run.
    bool Run(const SPlan &plan, MP_Params &p, const SSeriesSettings &settings);

private:
    using S = SRawModuleData;
    // One step of the chain with its weight in the plan; false on a cancel.
    using FStep = bool (CChain::*)(MP_Params &p, float weight);

    float Value(V v) const { return Raw(m_d, v); }
    // Runs one kernel over part of a step's weight; false on a cancel.
    bool Kernel(const char *kernel, int geometryRow, float weight, float fraction, MP_Params &p);

    // The steps share one pattern: parameters from row 0 on, then a curve if the operator has one,
    // then the layer row, and the row after it goes to Kernel to be cleared. Distortion is the
    // exception. Each writes its rows anew because the record still holds those of the step
    // before.
    bool Noise(MP_Params &p, float weight);
    bool ColorClouds(MP_Params &p, float weight);
    bool Banding(MP_Params &p, float weight);
    bool Smoothing(MP_Params &p, float weight);
    bool HotPixels(MP_Params &p, float weight);
    bool Temperature(MP_Params &p, float weight);
    bool WhiteBalance(MP_Params &p, float weight);
    bool Fringes(MP_Params &p, float weight);
    bool Aberration(MP_Params &p, float weight);
    bool ColorBalance(MP_Params &p, float weight);
    bool BlackWhiteBalance(MP_Params &p, float weight);
    bool Brilliance(MP_Params &p, float weight);
    bool GammaContrast(MP_Params &p, float weight);
    bool DynamicBrightness(MP_Params &p, float weight);
    bool LightsShadows(MP_Params &p, float weight);
    bool BlackWhitePoint(MP_Params &p, float weight);
    bool Clarity(MP_Params &p, float weight);
    bool MicroDetail(MP_Params &p, float weight);
    bool ColorDynamic(MP_Params &p, float weight);
    bool ColorIntensity(MP_Params &p, float weight);
    bool Palette(MP_Params &p, float weight);
    bool ColorLightsShadows(MP_Params &p, float weight);
    bool Vignette(MP_Params &p, float weight);
    bool Distortion(MP_Params &p, float weight);
    bool Sharpen(MP_Params &p, float weight);

    const MP_RAWADJUST_DATA &m_d;
    unsigned m_width;
    unsigned m_height;
    unsigned short *m_picture;
    // Negative when nobody wants messages in the progress window; failures then go to the log
    // alone.
    int m_category;
    float m_start;
    float m_scale;
    // The same share as m_scale, given as its reciprocal: m_scale sizes a kernel's slice,
    // m_divisor places its beginning.
    float m_divisor;
    float m_total = 0.0f;
    // Weight of the kernels run so far, against m_total. Nothing resets it, so a chain object
    // serves one run.
    float m_done = 0.0f;
    // The square root of the preview's scaling factor: the noise and the
    // sharpening steps scale their strength by it.
    float m_sqrtScale = 1.0f;
    // The denoising quality as the noise and the sharpening operators read
    // it: a little above the value, at most 1.
    float m_quality = 1.0f;
};

// Places the kernel inside the caller's progress range and runs it with the picture as both input
// and output. The fractions a step passes over its calls should add up to 1, or the steps after it
// would report from the wrong place.
bool CChain::Kernel(const char *kernel, int geometryRow, float weight, float fraction, MP_Params &p)
{
    // A negative row means that the operator fills its rows itself and nothing may be cleared.
    if (geometryRow >= 0)
        ClearRow(p, geometryRow);
    const float share = weight * fraction / m_total;
    // Example from the series: the second of two exposures with distortion has start 0.35, scale
    // 0.35 and divisor 2 / 0.7. Half way through the plan a kernel begins at 0.35 + 0.5 * 0.35 =
    // 0.525.
    const float from = m_start + (m_done / m_total) / m_divisor;
    const int result = PostProcessingRun::RunKernel(kernel, QSize(static_cast<int>(m_width), static_cast<int>(m_height)),
                                                    m_picture, m_picture, &p, m_category, from, share * m_scale,
                                                    true, true);
    // Counted before the result is looked at, so that a failed step still moves the progress on
    // and the next one starts where it should.
    m_done += weight * fraction;
    // Must be told apart from a failure: a cancel ends the chain, whereas the branch below reports
    // and carries on.
    if (result == MP_RESULT_CANCELLED)
        return false;
    if (result != 0) {
        // A failed step leaves the picture as the operator left it; the chain
        // goes on with the next one.
        std::printf("CalcRAWAdjustOnBuffer: step failed: %s (%d)\n", kernel, result);
        std::fflush(stdout);
        if (m_category >= 0)
            ModelProgress::AddMessage(static_cast<unsigned>(m_category),
                                      QStringLiteral("%1: %2").arg(QString::fromLatin1(kernel)).arg(result),
                                      ModelProgress::kWarning);
    }
    return true;
}

// Runs the planned steps in the order of the table. The parameter record must be initialised
// beforehand, because its preview scaling factor is read here. True also covers runs in which
// single steps failed.
bool CChain::Run(const SPlan &plan, MP_Params &p, const SSeriesSettings &settings)
{
    // The steps' functions in the order of EStep.
    static constexpr FStep kSteps[] = {
        &CChain::Noise,         &CChain::ColorClouds,        &CChain::Banding,           &CChain::Smoothing,
        &CChain::HotPixels,     &CChain::Temperature,        &CChain::WhiteBalance,      &CChain::Fringes,
        &CChain::Aberration,    &CChain::ColorBalance,       &CChain::BlackWhiteBalance, &CChain::Brilliance,
        &CChain::GammaContrast, &CChain::DynamicBrightness,  &CChain::LightsShadows,     &CChain::BlackWhitePoint,
        &CChain::Clarity,       &CChain::MicroDetail,        &CChain::ColorDynamic,      &CChain::ColorIntensity,
        &CChain::Palette,       &CChain::ColorLightsShadows, &CChain::Vignette,          &CChain::Distortion,
        &CChain::Sharpen,
    };
    // Catches a missing entry but not two swapped ones; a swap would run a step under the flag and
    // weight of another.
    static_assert(std::size(kSteps) == eStepCount);
    m_total = plan.total;
    // For a factor of 0.25 the strengths are halved.
    m_sqrtScale = std::sqrt(p.previewscalingfactor);
    // 0.5 becomes 0.501, and 1 stays 1. A quality that is not finite reaches no operator, since
    // MakePlan then leaves out the two steps that read it.
    m_quality = std::min(Value(S::eDENOISE_QUALITY) + 0.001f, 1.0f);
    // The table is walked, not indexed: GCC's bounds check misreads an index
    // into an array of member function pointers.
    int s = 0;
    for (const FStep step : kSteps) {
        // Clarity and sharpening weigh the channels by the options'
        // luminance weights, whatever the steps before them left set.
        if (s == eClarity || s == eSharpen)
            ApplyLuminanceWeights(settings);
        if (plan.run[s] && !(this->*step)(p, plan.weight[s]))
            return false;
        ++s;
    }
    return true;
}

// Two passes of the same operator: a strong one for three quarters of the weight, then a gentle
// one on its result with a third of the strength and half the quality.
bool CChain::Noise(MP_Params &p, float weight)
{
    // The exponent keeps 0 and 1 in place and lowers what lies between, so the slider starts
    // softly: 0.5 gives about 0.435.
    const float n = std::pow(Value(S::eDENOISE_NOISE), 1.2f);
    p.p[0][0] = n * m_sqrtScale;
    p.p[1][0] = m_quality;
    SetFlatCurve(p, 2);
    SetLayer(p, 3, 0, 100);
    if (!Kernel("MP_calcPixelDeNoiseLumHD", 4, weight, 0.75f, p))
        return false;
    p.p[0][0] = n * 0.33333f * m_sqrtScale;
    p.p[1][0] = m_quality * 0.5f;
    SetFlatCurve(p, 2);
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelDeNoiseLumHD", 4, weight, 0.25f, p);
}

bool CChain::ColorClouds(MP_Params &p, float weight)
{
    p.p[0][0] = 0.5f;
    p.p[1][0] = Value(S::eDENOISE_COLORCLOUDS);
    SetFlatCurve(p, 2);
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelColorClouds", 4, weight, 1.0f, p);
}

bool CChain::Banding(MP_Params &p, float weight)
{
    p.p[0][0] = 1.0f;
    p.p[1][0] = Value(S::eDENOISE_BANDING);
    SetFlatCurve(p, 2);
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelDeNoiseBanding", 4, weight, 1.0f, p);
}

bool CChain::Smoothing(MP_Params &p, float weight)
{
    // Smoothing is the local-contrast operator run backwards: its strength lies below 0.25, the
    // value at which clarity changes nothing. Two passes share the weight equally, the second
    // working on the result of the first.
    for (int pass = 0; pass < 2; ++pass) {
        p.p[0][0] = 0.1f;
        // The strength falls from 0.25 at slider 0 to 0.0625 at slider 1; a slider of 0.5 gives
        // about 0.139.
        p.p[1][0] = 0.25f - 0.1875f * std::pow(Value(S::eDENOISE_SMOOTH), 0.75f);
        SetFlatCurve(p, 2);
        SetLayer(p, 3, 0, 100);
        if (!Kernel("MP_calcPixelLocalContrast", 4, weight, 0.5f, p))
            return false;
    }
    return true;
}

bool CChain::HotPixels(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eDENOISE_HOTPIXEL);
    // Unlike the other curves of the chain this one drops to 0 at both ends, so the median does
    // not act evenly over the tones.
    SetCurve(p, 1, 0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelDeNoiseMedian", 3, weight, 1.0f, p);
}

bool CChain::Temperature(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eWHITEBALANCE_TEMPERATURE);
    SetFlatCurve(p, 1);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelColorTemperature", 3, weight, 1.0f, p);
}

bool CChain::WhiteBalance(MP_Params &p, float weight)
{
    // The three channels share row 0 in columns 2 to 4 instead of taking a row each, which is why
    // the layer already follows in row 1.
    p.p[0][2] = Value(S::eWHITEBALANCE_RED);
    p.p[0][3] = Value(S::eWHITEBALANCE_GREEN);
    p.p[0][4] = Value(S::eWHITEBALANCE_BLUE);
    SetLayer(p, 1, 0, 100);
    return Kernel("MP_calcPixelWhitebalance", 2, weight, 1.0f, p);
}

bool CChain::Fringes(MP_Params &p, float weight)
{
    // The three zoom values are limited to 0..1 here, while most sliders go to their operators as
    // they are.
    p.p[0][0] = Clamp01(Value(S::eCOLOR_CA_GREEN));
    p.p[1][0] = Clamp01(Value(S::eCOLOR_CA_BLUE));
    p.p[2][0] = Clamp01(Value(S::eCOLOR_CA_RED));
    p.p[3][0] = 0.0f;
    p.p[4][0] = 0.5f;
    p.p[4][1] = 0.5f;
    SetLayer(p, 5, 0, 100);
    return Kernel("MP_calcPixelChromaticZoom", 6, weight, 1.0f, p);
}

bool CChain::Aberration(MP_Params &p, float weight)
{
    p.p[0][0] = 0.4f;
    p.p[1][0] = Value(S::eCOLOR_ABERRATION);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelChromaticAberration", 3, weight, 1.0f, p);
}

bool CChain::ColorBalance(MP_Params &p, float weight)
{
    // Halves the slider's travel around the neutral 0.5: 1 becomes 0.75 and 0.3 becomes 0.4.
    p.p[0][0] = 0.5f + (Value(S::eCOLORBALANCE_CR) - 0.5f) * 0.5f;
    p.p[1][0] = 0.5f + (Value(S::eCOLORBALANCE_MG) - 0.5f) * 0.5f;
    p.p[2][0] = 0.5f + (Value(S::eCOLORBALANCE_YB) - 0.5f) * 0.5f;
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelColorBalance", 4, weight, 1.0f, p);
}

bool CChain::BlackWhiteBalance(MP_Params &p, float weight)
{
    // The position in this list is the operator's parameter row, so the order must not be changed
    // for looks.
    const V values[8] = {S::eCOLORBALANCE_WHITE,    S::eCOLORBALANCE_WHITE_CR, S::eCOLORBALANCE_WHITE_MG,
                         S::eCOLORBALANCE_WHITE_YB, S::eCOLORBALANCE_BLACK,    S::eCOLORBALANCE_BLACK_CR,
                         S::eCOLORBALANCE_BLACK_MG, S::eCOLORBALANCE_BLACK_YB};
    for (int i = 0; i < 8; ++i)
        p.p[i][0] = Value(values[i]);
    SetLayer(p, 8, 0, 100);
    return Kernel("MP_calcPixelBWcorrection", 9, weight, 1.0f, p);
}

// The strength depends on the picture's brightness at this point of the chain, and the operator's
// result is then blended with the picture from before it.
bool CChain::Brilliance(MP_Params &p, float weight)
{
    const float brilliance = Value(S::eEXPOSE_BRILLIANCE);
    // Has to be measured before the kernel runs, since the kernel overwrites the picture.
    const float average =
        MP_UI_GetAverageLuminance(m_picture, static_cast<float>(m_width), static_cast<float>(m_height));
    // With an average of 0.25 and a slider of 0.8 the strength is 0.125 * 0.8 = 0.1, so dark
    // pictures are treated much more gently than bright ones.
    p.p[0][0] = std::pow(average, 1.5f) * brilliance;
    SetLayer(p, 1, 0, 100);
    const size_t values = static_cast<size_t>(m_width) * m_height * 3;
    // The kernel works in place, so the blend needs a copy of the old picture. If there is no
    // memory for it, the step still runs and its result is taken in full.
    MP_Buffer16 before = MP_Malloc16(values);
    if (before)
        std::memcpy(before.get(), m_picture, values * sizeof(unsigned short));
    else {
        std::printf("CalcRAWAdjustOnBuffer: no buffer for the brilliance mix, result left unmixed\n");
        std::fflush(stdout);
    }
    // A cancel skips the blend and leaves the picture half treated; the caller learns of it from
    // the result.
    if (!Kernel("MP_calcPixelWeighedBW", 2, weight, 1.0f, p))
        return false;
    if (before) {
        // The blend factor in fixed point, where 16384 stands for 1. A slider of 0.25 gives a root
        // of 0.5 and k = 8192, so an old value of 1000 and a new one of 3000 mix to 2000. At 1 the
        // old picture no longer contributes.
        const int k = static_cast<int>(16384.0f * std::sqrt(brilliance));
        const uint16_t *b = before.get();
        for (size_t i = 0; i < values; ++i)
            m_picture[i] = static_cast<unsigned short>(
                (static_cast<int64_t>(b[i]) * (16384 - k) + static_cast<int64_t>(m_picture[i]) * k) >> 14);
    }
    return true;
}

bool CChain::GammaContrast(MP_Params &p, float weight)
{
    p.p[0][0] = 0.5f;
    p.p[1][0] = Value(S::eEXPOSE_CONTRAST);
    // Only gamma has its travel halved, 0.9 becoming 0.7; contrast goes in unchanged. Both sit in
    // one operator, so moving either slider sends both values.
    p.p[2][0] = 0.5f + (Value(S::eEXPOSE_GAMMA) - 0.5f) * 0.5f;
    SetFlatCurve(p, 3);
    SetLayer(p, 4, 0, 100);
    return Kernel("MP_calcPixelBasicTools", 5, weight, 1.0f, p);
}

bool CChain::DynamicBrightness(MP_Params &p, float weight)
{
    const float v = Value(S::eEXPOSE_DYN_BRIGHTNESS);
    p.p[0][0] = v;
    p.p[1][0] = 0.0f;
    // The layer's share grows with the distance from neutral: 0.5 gives 0, 0.7 gives 40, and both
    // ends of the slider give 100. The effect thus fades in instead of jumping once the tolerance
    // is passed.
    SetLayer(p, 2, 0, 200.0f * std::fabs(v - 0.5f));
    return Kernel("MP_calcPixelDynamicLuminance", 3, weight, 1.0f, p);
}

bool CChain::LightsShadows(MP_Params &p, float weight)
{
    p.p[0][0] = 1.0f;
    p.p[1][0] = 0.0f;
    p.p[2][0] = Value(S::eEXPOSE_LIGHTS);
    p.p[3][0] = Value(S::eEXPOSE_SHADOWS);
    SetLayer(p, 4, 0, 100);
    return Kernel("MP_calcPixelLightShadow", 5, weight, 1.0f, p);
}

bool CChain::BlackWhitePoint(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eEXPOSE_BLACKPOINT);
    p.p[1][0] = Value(S::eEXPOSE_WHITEPOINT);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelmanualbwpoint", 3, weight, 1.0f, p);
}

bool CChain::Clarity(MP_Params &p, float weight)
{
    // This first value is what separates clarity from micro detail: both run the same operator
    // with the same strength curve, clarity with 1 and micro detail with 0.1.
    p.p[0][0] = 1.0f;
    p.p[1][0] = ClarityStrength(Value(S::eDETAIL_CLARITY));
    SetToneCurve(p, 2, Value(S::eDETAIL_CLARITY_SHADOWS), Value(S::eDETAIL_CLARITY_MIDTONES),
                 Value(S::eDETAIL_CLARITY_LIGHTS));
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelLocalContrast", 4, weight, 1.0f, p);
}

bool CChain::MicroDetail(MP_Params &p, float weight)
{
    p.p[0][0] = 0.1f;
    p.p[1][0] = ClarityStrength(Value(S::eDETAIL_MICRODETAIL));
    SetToneCurve(p, 2, Value(S::eDETAIL_MICRODETAIL_SHADOWS), Value(S::eDETAIL_MICRODETAIL_MIDTONES),
                 Value(S::eDETAIL_MICRODETAIL_LIGHTS));
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelLocalContrast", 4, weight, 1.0f, p);
}

bool CChain::ColorDynamic(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eCOLOR_DYNAMIC);
    SetFlatCurve(p, 1);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelColorVibrance", 3, weight, 1.0f, p);
}

bool CChain::ColorIntensity(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eCOLOR_INTENSITY);
    SetFlatCurve(p, 1);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelColorIntensity", 3, weight, 1.0f, p);
}

bool CChain::Palette(MP_Params &p, float weight)
{
    // As with the white and black balance, the list order is the row order of the operator.
    const V values[8] = {S::ePALETTE_RED,  S::ePALETTE_ORANGE, S::ePALETTE_YELLOW, S::ePALETTE_GREEN,
                         S::ePALETTE_CYAN, S::ePALETTE_BLUE,   S::ePALETTE_PURPLE, S::ePALETTE_MAGENTA};
    for (int i = 0; i < 8; ++i)
        p.p[i][0] = Value(values[i]);
    SetLayer(p, 8, 0, 100);
    return Kernel("MP_calcPixelColorPalette", 9, weight, 1.0f, p);
}

bool CChain::ColorLightsShadows(MP_Params &p, float weight)
{
    p.p[0][0] = Value(S::eCOLOR_LIGHTS);
    p.p[1][0] = Value(S::eCOLOR_SHADOWS);
    SetLayer(p, 2, 0, 100);
    return Kernel("MP_calcPixelColorLightShadow", 3, weight, 1.0f, p);
}

bool CChain::Vignette(MP_Params &p, float weight)
{
    // Moves the slider to -1..1 with 0 as neutral. The sign is split off below because a negative
    // base with the exponent 1.5 would give NaN.
    const float v = 2.0f * (Value(S::eDISTORTION_VIGNETTE) - 0.5f);
    const float sign = v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
    // The result stays within 0.15 and 0.85 for sliders from 0 to 1: 0.75 gives v = 0.5 and about
    // 0.624, 0.25 gives about 0.376.
    p.p[0][0] = 0.5f + 0.35f * sign * std::pow(std::fabs(v), 1.5f);
    p.p[1][0] = 0.0f;
    p.p[2][0] = 1.0f;
    p.p[3][0] = 0.5f;
    p.p[3][1] = 0.5f;
    p.p[4][2] = 1.0f;
    p.p[4][3] = 1.0f;
    p.p[4][4] = 1.0f;
    SetLayer(p, 5, 0, 100);
    return Kernel("MP_calcPixelVignette", 6, weight, 1.0f, p);
}

bool CChain::Distortion(MP_Params &p, float weight)
{
    SetDistortionRows(p, m_d);
    // The distortion rows include the geometry themselves, so no row is handed over for clearing.
    return Kernel("MP_calcPixelRAWGeometry", -1, weight, 1.0f, p);
}

bool CChain::Sharpen(MP_Params &p, float weight)
{
    // Scaled like the noise strength, so that a reduced preview is not sharpened harder than the
    // full picture would look.
    p.p[0][0] = m_sqrtScale * Value(S::eDENOISE_SHARPEN);
    p.p[1][0] = m_quality;
    SetFlatCurve(p, 2);
    SetLayer(p, 3, 0, 100);
    return Kernel("MP_calcPixelHDLumSharpen", 4, weight, 1.0f, p);
}
} // namespace

// Decides for the plan, for the progress split and for the masks alike, so the three agree on
// whether the geometry runs. Values that are not finite count as inactive, and the autofit flag
// alone does not make it active.
bool CExposureSeries::IsRAWAdjustDistortionActive(MP_RAWADJUST_DATA values)
{
    using S = SRawModuleData;
    if (!DistortionFinite(values))
        return false;
    // Lens and rotation have a limit ten times finer than the others: a rotation of 0.5005 is
    // active, a zoom of 0.5005 is not.
    if (std::fabs(Raw(values, S::eDISTORTION_LENS) - 0.5f) >= 0.0001f ||
        std::fabs(Raw(values, S::eDISTORTION_ROTATE) - 0.5f) >= 0.0001f)
        return true;
    for (V v : kDistortionValues) {
        if (v == S::eDISTORTION_LENS || v == S::eDISTORTION_ROTATE)
            continue;
        if (std::fabs(Raw(values, v) - 0.5f) >= 0.001f)
            return true;
    }
    return false;
}

// Develops source into destination; the two may be the same buffer, otherwise source stays
// untouched. Both hold width * height * 3 values. False means cancelled and nothing else: null
// buffers, neutral values and failed steps return true, the last with a log line. After a cancel
// the destination holds a partly developed picture.
bool CExposureSeries::CalcRAWAdjustOnBuffer(MP_RAWADJUST_DATA values, unsigned int width, unsigned int height,
                                            unsigned short *source, unsigned short *destination, int category,
                                            float progressStart, float progressScale, float progressDivisor)
{
    MP_UI_ResetGlobalCalculationProgress();
    if (!source || !destination)
        return true;
    // One engine operation from the first step to the last: the RAW window's
    // thread and the series never interleave their settings or buffers.
    CEngineLocker lock;
    const double started = MP_UI_GetActualTime();
    bool completed = true;
    {
        // Silences the engine's own output for the whole run; the closing brace gives the setting
        // back before the final flush.
        CSettingScope output(MP_UI_GetShowExecuteKernelOutput, MP_UI_SetShowExecuteKernelOutput, 0);
        // The chain works in place, so the picture is copied first. Equal pointers must skip this,
        // as memcpy does not allow overlapping ranges.
        if (source != destination)
            std::memcpy(destination, source, static_cast<size_t>(width) * height * 3 * sizeof(unsigned short));
        {
            CSettingScope panorama(MP_UI_GetPanoramaMode, MP_UI_SetPanoramaMode, values.iPanoramaMode);
            const SPlan plan = MakePlan(values);
            // With nothing set, the destination is just the copy and no operator record is built.
            // A total of 0 would also be divided by in Kernel.
            if (plan.total > 0.0f && width > 0 && height > 0) {
                MP_Params p;
                // Comes before the chain because Run takes the preview scaling factor from this
                // record.
                MP_InitOperatorRecord(&p, PreviewScale(*this, width, height));
                // One copy for the whole run: options changed meanwhile cannot give clarity and
                // sharpening different weights.
                const SSeriesSettings settings = SeriesSettings();
                ApplyLuminanceWeights(settings);
                CChain chain(values, width, height, destination, category, progressStart, progressScale,
                             progressDivisor);
                completed = chain.Run(plan, p, settings);
            }
            // Reached after a cancel and after an empty plan too, so a waiting progress display
            // does not hang below the end.
            MP_UI_SetGlobalCalculationProgress(1.0f);
        }
        // The setting itself is 0 at this point, so the saved value tells whether the user wanted
        // output.
        if (output.Saved() != 0)
            std::printf("CalcRAWAdjustOnBuffer: %.4f ms\n", MP_UI_GetActualTime() - started);
    }
    std::fflush(stdout);
    return completed;
}

// Develops the pictures that are not synthetic, one after the other, then moves the painter masks
// and rebuilds the synthetic pictures from the result. The lock is held throughout, and the
// functions called here take it again, so it must allow nesting on one thread.
void CExposureSeries::CalcRAWAdjust(MP_RAWADJUST_DATA values)
{
    CEngineLocker lock;
    // With distortion active the last 30 percent are kept free for the masks, whose progress
    // starts at 0.7.
    const float share = IsRAWAdjustDistortionActive(values) ? 0.7f : 1.0f;
    CSettingScope output(MP_UI_GetShowExecuteKernelOutput, MP_UI_SetShowExecuteKernelOutput, 0);
    int count = 0;
    for (const CExposure *exposure : m_vecExposures)
        if (exposure && !exposure->m_bSynthetic)
            ++count;
    const int n = std::max(count, 1);
    const QString title = QCoreApplication::translate("ProgressWindowTitle", "RAW-Entwicklung");

    // Each exposure is developed into a working picture and takes it over
    // only when its whole chain ran: a cancel or a missing buffer leaves it
    // as it was. The picture it gives up is the next one's working picture.
    MP_Buffer16 working;
    // The size the working buffer really has; 0 after a failed allocation, so the next exposure
    // tries again.
    size_t workingValues = 0;
    bool cancelled = false;
    int k = 0;
    for (CExposure *exposure : m_vecExposures) {
        if (!exposure || exposure->m_bSynthetic)
            continue;
        const double started = MP_UI_GetActualTime();
        const QString counted = title + QString::asprintf(" %d/%d", k + 1, n);
        ModelProgress::SetTitle(counted);
        // After a cancel the remaining exposures are passed over but still counted, so title and
        // progress run to their end.
        if (exposure->m_pusBuffer && !cancelled) {
            const size_t values3 = PixelCount(m_iWidth, m_iHeight) * 3;
            if (workingValues != values3) {
                working = MP_Malloc16(values3);
                workingValues = working ? values3 : 0;
            }
            if (!working) {
                // The exposure stays as it was; the progress window says why.
                ModelProgress::AddMessage(
                    kRawCategory,
                    QCoreApplication::translate("IExposure", "Es steht nicht genug Arbeitsspeicher zur Verfügung."),
                    ModelProgress::kError);
            } else {
                // The exposure's own buffer is only read here. Start, scale and divisor describe
                // the same slice: the k-th of n equal parts of the share.
                const bool completed = CalcRAWAdjustOnBuffer(
                    values, static_cast<unsigned>(m_iWidth), static_cast<unsigned>(m_iHeight), exposure->m_pusBuffer,
                    working.get(), static_cast<int>(kRawCategory), static_cast<float>(k) * share / n, share / n,
                    static_cast<float>(n) / share);
                if (!completed) {
                    cancelled = true;
                } else {
                    // The two buffers trade owners. The new picture must be released before reset,
                    // which would otherwise free it. The exposure's old buffer is freed by
                    // MP_Buffer16 in the end, so it has to come from a matching allocation.
                    uint16_t *developed = working.release();
                    working.reset(exposure->m_pusBuffer);
                    exposure->m_pusBuffer = developed;
                    // The preview is scaled from the new full picture, not developed on its own,
                    // so the two cannot differ.
                    if (exposure->m_pusPreviewBuffer)
                        MP_MT_zoomPreviewPicture(exposure->m_pusBuffer, exposure->m_pusPreviewBuffer,
                                                 static_cast<float>(m_iPreviewWidth),
                                                 static_cast<float>(m_iPreviewHeight),
                                                 static_cast<float>(m_iPreviewWidth), static_cast<float>(m_iWidth),
                                                 static_cast<float>(m_iHeight), 0.0f, 0.0f,
                                                 static_cast<float>(m_iWidth), static_cast<float>(m_iHeight));
                }
            }
        }
        ModelProgress::SetTitle(counted);
        ModelProgress::AddProgress(kRawCategory, static_cast<float>(k + 1) * share / n);
        std::printf("RAW-Adjust %d/%d: %.0f ms\n", k + 1, n, MP_UI_GetActualTime() - started);
        ++k;
    }
    // Frees the last given-up picture before the masks ask for a buffer of their own.
    working.reset();
    // After a cancel some pictures keep their old geometry, so the masks keep theirs as well.
    if (!cancelled) {
        const double started = MP_UI_GetActualTime();
        CalcRAWAdjustSelectivePainterMasks(values);
        std::printf("%11.4f ms - CalcRAWAdjustSelectivePainterMasks \r\n", MP_UI_GetActualTime() - started);
    }
    std::fflush(stdout);
    // Runs after a cancel too, because exposures finished before it have already changed.
    UpdateSynthetics();
}

// Masks follow the picture's geometry only; tone and colour steps do not concern them. Without
// distortion, a host or painter data, nothing is touched.
void CExposureSeries::CalcRAWAdjustSelectivePainterMasks(MP_RAWADJUST_DATA values)
{
    CSettingScope output(MP_UI_GetShowExecuteKernelOutput, MP_UI_SetShowExecuteKernelOutput, 0);
    if (!IsRAWAdjustDistortionActive(values))
        return;
    ISeriesHost *host = SeriesHost::Installed();
    SSePa_Data data{};
    if (!host || !host->GetSelectivePainterData(data))
        return;
    const int width = data.iMaskWidth;
    const int height = data.iMaskHeight;
    // One RGB picture of mask size, reused for every slot because each call fills it completely.
    MP_Buffer16 scratch = MP_Malloc16(PixelCount(width, height) * 3);
    if (!scratch)
        return;
    CEngineLocker lock;
    for (int i = 0; i < kSePaStandardSlots; ++i) {
        CalcRAWAdjustDistortionOnMask(values, width, height, data.apStandardMask[i], scratch.get(), 1);
        // Climbs from 0.7 in twelfths of 0.2: about 0.717 after the first slot and 0.9 after a
        // twelfth. The call after the loop sets 0.9 whatever the number of slots.
        ModelProgress::AddProgress(kRawCategory, 0.7f + static_cast<float>(i + 1) * 0.2f / 12.0f);
    }
    ModelProgress::AddProgress(kRawCategory, 0.9f);
}

// Copies the mask into three equal channels, moves that picture with the geometry operator and
// takes one channel back. The scratch buffer must hold three values a pixel. A null mask is simply
// skipped, so empty slots need no test at the caller.
void CExposureSeries::CalcRAWAdjustDistortionOnMask(MP_RAWADJUST_DATA values, int width, int height,
                                                    unsigned short *mask, unsigned short *scratch, int mode)
{
    // Masks are one channel; only the spreading mode can carry them through
    // the RGB operator.
    if (mode != 1 || !mask || !scratch || width <= 0 || height <= 0 || !DistortionFinite(values))
        return;
    const size_t pixels = PixelCount(width, height);
    unsigned short *picture = scratch;
    for (size_t i = 0; i < pixels; ++i)
        scratch[3 * i] = scratch[3 * i + 1] = scratch[3 * i + 2] = mask[i];
    MP_Params p;
    // The scale is taken from the mask's own size against the series, since a mask may be smaller
    // than the picture.
    MP_InitOperatorRecord(&p, PreviewScale(*this, static_cast<unsigned>(width), static_cast<unsigned>(height)));
    SetDistortionRows(p, values);
    // Category -1 and a share of 0 keep the masks out of the step progress; the caller reports per
    // slot.
    const int result = PostProcessingRun::RunKernel("MP_calcPixelRAWGeometry", QSize(width, height), picture,
                                                    picture, &p, -1, 0.0f, 0.0f, true, true);
    if (result != 0) {
        // The mask keeps its old shape rather than a half-moved one.
        std::printf("CalcRAWAdjustDistortionOnMask: step failed: MP_calcPixelRAWGeometry (%d)\n", result);
        std::fflush(stdout);
        return;
    }
    // The channels went in equal, so the first one is enough. The mask is written only here, after
    // success.
    for (size_t i = 0; i < pixels; ++i)
        mask[i] = scratch[3 * i];
}

// Finds a small size with the picture's proportions that still has at least 160 by 120 pixels. A
// picture with a side already at or below its limit keeps its size: 160 by 500 comes back
// unchanged.
void CExposureSeries::CalcRAWAdjustMinimumSize(unsigned int width, unsigned int height, unsigned int *outWidth,
                                               unsigned int *outHeight)
{
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    if (width > 160 && height > 120) {
        // Shrinks by a thousandth at a time until one side reaches its limit. The count is a mere
        // stop: even the largest unsigned side needs only about 17000 rounds.
        for (int i = 0; i < 1000000 && w > 160.0f && h > 120.0f; ++i) {
            w *= 0.999f;
            h *= 0.999f;
        }
        // The last round went to the limit or below it, so one step is taken back. 6000 by 4000
        // ends just above a height of 120 and, with the fraction cut off, gives 180 by 120.
        w /= 0.999f;
        h /= 0.999f;
    }
    // Either result may be left out by passing null.
    if (outWidth)
        *outWidth = static_cast<unsigned int>(w);
    if (outHeight)
        *outHeight = static_cast<unsigned int>(h);
}
