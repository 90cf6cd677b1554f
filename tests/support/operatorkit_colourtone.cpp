// The operator kit's entries of the group "Levels, tone curves, toning and
// the load pre-pass".

#include "tests/support/operatorkit.h"

#include <initializer_list>

namespace testsupport {

namespace {

// Manual points: sliders (0, 1) give lummin 0 and lummax 1.0, so every value
// maps to itself or one below (single-precision table).
void manualPointNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 1.0f;
}

void manualPointActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.6f;
}

void manualRGBNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    for (int c = 0; c < 3; ++c) {
        p->p[2 * c][0] = 0.0f;
        p->p[2 * c + 1][0] = 1.0f;
    }
}

void manualRGBActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    const float black[3] = {0.1f, 0.2f, 0.0f};
    const float white[3] = {0.7f, 0.5f, 0.9f};
    for (int c = 0; c < 3; ++c) {
        p->p[2 * c][0] = black[c];
        p->p[2 * c + 1][0] = white[c];
    }
}

// Percent points always bend the luminance; opacity 0 gives the source back
// through the conversion.
void percentPointActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
}

void percentPointNeutral(MP_Params *p)
{
    percentPointActive(p);
    p->p[3][1] = 0.0f;
}

// Pre-pass: neighbourhood off, no dark-area mix, white values 0 (gains
// exactly 1) and identity matrices leave every value exactly.
void prePassNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = -1.0f;
    p->p[1][0] = 0.0f;
    for (int i = 0; i < 9; ++i) {
        p->p[3][i] = (i % 4 == 0) ? 1.0f : 0.0f;
        p->p[4][i] = (i % 4 == 0) ? 1.0f : 0.0f;
    }
}

void prePassActive(MP_Params *p)
{
    prePassNeutral(p);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 0.9f;
    p->p[2][1] = 1.0f;
    p->p[2][2] = 1.1f;
}

// Power curves: sliders 0.5 give exponent 1.
void powerCurveNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    for (int c = 0; c < 3; ++c)
        p->p[c][0] = 0.5f;
}

void powerCurveActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.7f;
}

void sigmoidActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    const float v[6] = {0.5f, 0.6f, 0.4f, 0.2f, 0.6f, 0.9f};
    for (int k = 0; k < 6; ++k)
        p->p[k][0] = v[k];
}

void sigmoidNeutral(MP_Params *p)
{
    sigmoidActive(p);
    p->p[6][1] = 0.0f;
}

void negativeActive(MP_Params *p) { SetOperatorDefaults(p, 0); }

void negativeNeutral(MP_Params *p)
{
    negativeActive(p);
    p->p[0][1] = 0.0f;
}

// Colour gradations: the straight line through the outer knots in every
// channel (gains 1); the log variant squares its points, so its neutral
// setting is opacity 0.
void colourGradationPoints(MP_Params *p, const float (&y)[3][6])
{
    SetOperatorDefaults(p, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 6; ++i) {
            p->p[c][2 * i] = 0.2f * static_cast<float>(i);
            p->p[c][2 * i + 1] = y[c][i];
        }
}

void colourGradationNeutral(MP_Params *p)
{
    const float straight[6] = {-0.01f, 0.2f, 0.4f, 0.6f, 0.8f, 1.01f};
    colourGradationPoints(p, {{straight[0], straight[1], straight[2], straight[3], straight[4], straight[5]},
                              {straight[0], straight[1], straight[2], straight[3], straight[4], straight[5]},
                              {straight[0], straight[1], straight[2], straight[3], straight[4], straight[5]}});
}

void colourGradationActive(MP_Params *p)
{
    colourGradationPoints(p, {{-0.013f, 0.3f, 0.52f, 0.72f, 0.88f, 1.0f},
                              {-0.01f, 0.2f, 0.4f, 0.6f, 0.8f, 1.01f},
                              {-0.01f, 0.15f, 0.33f, 0.55f, 0.77f, 1.0f}});
}

void logColourGradationActive(MP_Params *p)
{
    colourGradationPoints(p, {{0.0f, 0.55f, 0.72f, 0.85f, 0.94f, 1.0f},
                              {0.0f, 0.4472136f, 0.6324555f, 0.7745967f, 0.8944272f, 1.0f},
                              {0.0f, 0.4f, 0.6f, 0.75f, 0.88f, 1.0f}});
}

void logColourGradationNeutral(MP_Params *p)
{
    logColourGradationActive(p);
    p->p[3][1] = 0.0f;
}

// Sepia: a toning curve at 0 leaves every value. Its reduced task works in
// fixed point (weights x 16384 and tints x 16383, both truncated, amounts x
// 16384), its full task in floats: strongly toned bright pixels differ by up
// to 14 levels (each task matches its own reference exactly or to 1 level).
void sepiaActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    SetCurve(p, 0, 0.8f);
    p->p[1][2] = 0.9f;
    p->p[1][3] = 0.7f;
    p->p[1][4] = 0.4f;
}

void sepiaNeutral(MP_Params *p)
{
    sepiaActive(p);
    SetCurve(p, 0, 0.0f);
}

// Basic tools: a weight curve at 0 leaves every value.
void basicToolsActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.4f;
    SetCurve(p, 3, 1.0f);
}

void basicToolsNeutral(MP_Params *p)
{
    basicToolsActive(p);
    SetCurve(p, 3, 0.0f);
}

// White balance: a reference white of equal channels at 0 gives gains of 1.
// The reduced task takes the mean as sum x 0.33333, the full one as sum / 3:
// 2 levels apart at full scale.
void whitebalanceNeutral(MP_Params *p) { SetOperatorDefaults(p, 1); }

void whitebalanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][2] = 0.9f;
    p->p[0][3] = 1.0f;
    p->p[0][4] = 0.8f;
}

void exchangeNeutral(MP_Params *p) { SetOperatorDefaults(p, 3); }

void exchangeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.6f;
}

// Colour temperature at its neutral point: every exponent 1.
void temperatureNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.35385185f;
    SetCurve(p, 1, 1.0f);
}

void temperatureActive(MP_Params *p)
{
    temperatureNeutral(p);
    p->p[0][0] = 0.7f;
}

// Local threshold black and white: window 0.02 (radius 10, step 1 at loop
// step 1), threshold share 0.5; an effect curve at 0 leaves every value.
void blackWhiteActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

void blackWhiteNeutral(MP_Params *p)
{
    blackWhiteActive(p);
    SetCurve(p, 2, 0.0f);
}

void blackWhiteWidest(MP_Params *p)
{
    blackWhiteActive(p);
    p->p[0][0] = 1.0f;
}

// Local white balance: window 0.02, full strength; strength 0 gives every
// gain exactly 1.
void localWhitebalanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
}

void localWhitebalanceNeutral(MP_Params *p)
{
    localWhitebalanceActive(p);
    p->p[1][0] = 0.0f;
}

void localWhitebalanceWidest(MP_Params *p)
{
    localWhitebalanceActive(p);
    p->p[0][0] = 1.0f;
}

SOperatorEntry windowEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                           void (*widest)(MP_Params *), int layerRow)
{
    return SOperatorEntry{.kernel = kernel, .neutral = neutral, .active = active, .widest = widest,
                          .identityTolerance = 1, .layerRow = layerRow, .neutralBlendTolerance = 0,
                          .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true,
                          .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
                          .panoramaWraps = true};
}

// Composite tone operators. Dynamic luminance, tone calibration and the
// season look always move a picture (the black and white point, the curves'
// outer knots, the season's colours): their neutral setting is opacity 0.
void dynamicLuminanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.5f;
}

void dynamicLuminanceNeutral(MP_Params *p)
{
    dynamicLuminanceActive(p);
    p->p[2][1] = 0.0f;
}

void toneCalibrateActive(MP_Params *p)
{
    SetOperatorDefaults(p, 7);
    const float v[5] = {0.7f, 0.4f, 0.5f, 0.6f, 0.5f};
    for (int k = 0; k < 5; ++k)
        p->p[k][0] = v[k];
    p->p[5][0] = 0.0f;
    p->p[6][2] = 0.5f;
    p->p[6][3] = 0.4f;
    p->p[6][4] = 0.3f;
}

void toneCalibrateNeutral(MP_Params *p)
{
    toneCalibrateActive(p);
    p->p[7][1] = 0.0f;
}

// Black and white correction: all eight sliders at 0.5 run no step.
void bwCorrectionNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    for (int k = 0; k < 8; ++k)
        p->p[k][0] = 0.5f;
}

void bwCorrectionActive(MP_Params *p)
{
    bwCorrectionNeutral(p);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.3f;
    p->p[4][0] = 0.4f;
    p->p[6][0] = 0.6f;
}

void yeartimeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.3f;
}

void yeartimeNeutral(MP_Params *p)
{
    yeartimeActive(p);
    p->p[1][1] = 0.0f;
}

// Flattening at strength 0: the weight table is 0 and every pixel keeps its
// source value exactly.
void flattenLuminanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.8f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.3f;
    p->p[3][2] = 0.5f;
    p->p[3][3] = 0.5f;
    p->p[3][4] = 0.5f;
}

void flattenLuminanceNeutral(MP_Params *p)
{
    flattenLuminanceActive(p);
    p->p[0][0] = 0.0f;
}

SOperatorEntry compositeEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                              int identityTolerance, int layerRow, bool panoramaWraps = true)
{
    return SOperatorEntry{.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr,
                          .identityTolerance = identityTolerance, .layerRow = layerRow, .neutralBlendTolerance = 1,
                          .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true,
                          .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
                          .panoramaWraps = panoramaWraps};
}

// Looks and atmosphere filters: typical settings, and opacity 0 as their
// neutral setting (every look moves a picture at any slider position).
// Looks with a grain, focus, centre-light or border-light step depend on
// where a pixel lies.
void setLookSliders(MP_Params *p, int rows, std::initializer_list<float> sliders)
{
    SetOperatorDefaults(p, rows);
    int k = 0;
    for (const float v : sliders)
        p->p[k++][0] = v;
}

void lookColour(MP_Params *p, int row, float r, float g, float b)
{
    p->p[row][2] = r;
    p->p[row][3] = g;
    p->p[row][4] = b;
}

void crossActive(MP_Params *p) { setLookSliders(p, 6, {0.7f, 0.4f, 0.5f, 0.6f, 0.0f, 0.6f}); }
void crossNeutral(MP_Params *p) { crossActive(p), p->p[6][1] = 0.0f; }
void lomoActive(MP_Params *p)
{
    setLookSliders(p, 4, {0.7f, 0.55f, 0.0f, 0.5f});
    p->p[3][1] = 0.4f;
}
void lomoNeutral(MP_Params *p) { lomoActive(p), p->p[4][1] = 0.0f; }
void indianSummerActive(MP_Params *p) { setLookSliders(p, 5, {0.8f, 0.55f, 0.6f, 0.0f, 0.3f}); }
void indianSummerNeutral(MP_Params *p) { indianSummerActive(p), p->p[5][1] = 0.0f; }
void infraredActive(MP_Params *p) { setLookSliders(p, 3, {0.7f, 0.5f, 0.0f}); }
void infraredNeutral(MP_Params *p) { infraredActive(p), p->p[3][1] = 0.0f; }
void buttercreamActive(MP_Params *p)
{
    setLookSliders(p, 4, {0.6f, 0.5f, 0.0f, 0.0f});
    lookColour(p, 3, 0.9f, 0.7f, 0.4f);
}
void buttercreamNeutral(MP_Params *p) { buttercreamActive(p), p->p[4][1] = 0.0f; }
void lowKeyActive(MP_Params *p) { setLookSliders(p, 4, {0.5f, 0.4f, 0.6f, 0.3f}); }
void lowKeyNeutral(MP_Params *p) { lowKeyActive(p), p->p[4][1] = 0.0f; }
void highKeyActive(MP_Params *p) { setLookSliders(p, 5, {0.5f, 0.4f, 0.6f, 0.3f, 0.6f}); }
void highKeyNeutral(MP_Params *p) { highKeyActive(p), p->p[5][1] = 0.0f; }
void lithPrintNeutral(MP_Params *p) { buttercreamActive(p), p->p[4][1] = 0.0f; }
void draganActive(MP_Params *p) { setLookSliders(p, 4, {0.6f, 0.5f, 0.4f, 0.5f}); }
void draganNeutral(MP_Params *p) { draganActive(p), p->p[4][1] = 0.0f; }
void reduceFogActive(MP_Params *p) { setLookSliders(p, 1, {0.6f}); }
void reduceFogNeutral(MP_Params *p) { reduceFogActive(p), p->p[1][1] = 0.0f; }
void polfilterActive(MP_Params *p) { setLookSliders(p, 3, {0.6f, 0.4f, 0.6f}); }
void polfilterNeutral(MP_Params *p) { polfilterActive(p), p->p[3][1] = 0.0f; }

SOperatorEntry lookEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                         int layerRow, bool positional)
{
    return SOperatorEntry{.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr,
                          .identityTolerance = 1, .layerRow = layerRow, .neutralBlendTolerance = 1,
                          .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true,
                          .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
                          .panoramaWraps = !positional, .positional = positional};
}

SOperatorEntry pointEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                          int identityTolerance, int layerRow, int neutralBlendTolerance, bool allocatesNothing)
{
    return SOperatorEntry{.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr,
                          .identityTolerance = identityTolerance, .layerRow = layerRow,
                          .neutralBlendTolerance = neutralBlendTolerance,
                          .allocationFailureResult = allocatesNothing ? 0 : -1, .keepsFlat = false, .inPlace = true,
                          .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
                          .panoramaWraps = true, .allocatesNothing = allocatesNothing};
}

} // namespace

std::vector<SOperatorEntry> ColourToneEntries()
{
    return {
        pointEntry("MP_calcPixelmanualbwpoint", manualPointNeutral, manualPointActive, 1, 2, 1, false),
        pointEntry("MP_calcPixelManualRGBpoint", manualRGBNeutral, manualRGBActive, 1, 6, 1, false),
        pointEntry("MP_calcPixelpercentbwpoint", percentPointNeutral, percentPointActive, 1, 3, 0, true),
        pointEntry("MP_calcPixelCombinedPrePass", prePassNeutral, prePassActive, 0, -1, 0, false),
        pointEntry("MP_calcPixelGammaColor", powerCurveNeutral, powerCurveActive, 1, 3, 0, true),
        pointEntry("MP_calcPixelColorBalance", powerCurveNeutral, powerCurveActive, 1, 3, 0, true),
        pointEntry("MP_calcPixelSigmoidColor", sigmoidNeutral, sigmoidActive, 1, 6, 0, true),
        pointEntry("MP_calcPixelNegative", negativeNeutral, negativeActive, 1, 0, 1, true),
        pointEntry("MP_calcPixelColorGradation", colourGradationNeutral, colourGradationActive, 1, 3, 1, false),
        pointEntry("MP_calcPixelLogColorGradation", logColourGradationNeutral, logColourGradationActive, 1, 3, 1,
                   false),
        pointEntry("MP_calcPixelSepia", sepiaNeutral, sepiaActive, 0, 2, 14, true),
        pointEntry("MP_calcPixelBasicTools", basicToolsNeutral, basicToolsActive, 1, 4, 0, true),
        pointEntry("MP_calcPixelWhitebalance", whitebalanceNeutral, whitebalanceActive, 1, 1, 2, true),
        pointEntry("MP_calcPixelColorExchange", exchangeNeutral, exchangeActive, 0, 3, 1, true),
        pointEntry("MP_calcPixelColorTemperature", temperatureNeutral, temperatureActive, 1, 2, 0, true),
        compositeEntry("MP_calcPixelDynamicLuminance", dynamicLuminanceNeutral, dynamicLuminanceActive, 1, 2),
        compositeEntry("MP_calcPixelToneCalibrate", toneCalibrateNeutral, toneCalibrateActive, 1, 7),
        // The median samples every third column: a roll moves the samples.
        compositeEntry("MP_calcPixelBWcorrection", bwCorrectionNeutral, bwCorrectionActive, 0, 8, false),
        compositeEntry("MP_calcPixelYeartime", yeartimeNeutral, yeartimeActive, 1, 1),
        // The flatness window stops at the picture's sides, also in panorama mode.
        compositeEntry("MP_calcPixelFlattenLuminance", flattenLuminanceNeutral, flattenLuminanceActive, 0, 4,
                       false),
        windowEntry("MP_calcPixelBlackWhite", blackWhiteNeutral, blackWhiteActive, blackWhiteWidest, 3),
        windowEntry("MP_calcPixelLocalWhitebalance", localWhitebalanceNeutral, localWhitebalanceActive,
                    localWhitebalanceWidest, 2),
        lookEntry("MP_calcPixelStyleCross", crossNeutral, crossActive, 6, true),
        lookEntry("MP_calcPixelStyleLomo", lomoNeutral, lomoActive, 4, true),
        lookEntry("MP_calcPixelStyleHolga", lomoNeutral, lomoActive, 4, true),
        lookEntry("MP_calcPixelStyleIndianSummer", indianSummerNeutral, indianSummerActive, 5, false),
        lookEntry("MP_calcPixelStyleInfrared", infraredNeutral, infraredActive, 3, true),
        lookEntry("MP_calcPixelStyleOrton", infraredNeutral, infraredActive, 3, true),
        lookEntry("MP_calcPixelStyleButtercream", buttercreamNeutral, buttercreamActive, 4, true),
        lookEntry("MP_calcPixelStyleLowKey", lowKeyNeutral, lowKeyActive, 4, false),
        lookEntry("MP_calcPixelStyleHighKey", highKeyNeutral, highKeyActive, 5, false),
        lookEntry("MP_calcPixelStyleLithPrint", lithPrintNeutral, buttercreamActive, 4, true),
        lookEntry("MP_calcPixelStyleDragan", draganNeutral, draganActive, 4, false),
        lookEntry("MP_calcPixelReduceFog", reduceFogNeutral, reduceFogActive, 1, false),
        lookEntry("MP_calcPixelPolfilter", polfilterNeutral, polfilterActive, 3, false),
    };
}

} // namespace testsupport
