/*
 * Builds, on first use, one list that pairs kernel names with functions filling a parameter
 * record, and hands the same list to every caller. A record is a table of rows: a single setting
 * sits in column 0, a curve fills columns 0 to 11 as x, y pairs, and a colour sits in columns 2 to
 * 4. The small helpers write these row shapes, and the lambdas in the list combine them with
 * values of their own. Settings take the rows from 0 up, and the layer row, where an entry has
 * one, comes directly after them. Running a kernel is left to the caller, which passes in a
 * cleared record first.
 */
#pragma once
// Typical preset settings of the colour and tone operators, shared by the
// tool that writes one picture per operator and by the benchmarks, so that
// both show the same operators at the same settings.

#include "engine/core/MP_params.h"
#include "engine/operators/colour/MP_calccl_colour.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A six-point curve through (0.2 i, y) for i = 0..5.
inline void PresetCurve(MP_Params &p, int row, float y)
{
    // Each point takes two neighbouring columns, x in the even one and y in the odd one, so the
    // row must have at least 12 columns. For i = 3 this writes x = 0.6 into column 6 and y into
    // column 7. With one y for all points the curve is flat.
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = y;
    }
}

// The layer row at the normal method and full opacity.
inline void PresetLayer(MP_Params &p, int row)
{
    // Column 0 is the method and column 1 the opacity, which runs to 100 while the sliders stay
    // between 0 and 1. The row must be the one the kernel reads as its layer: the row after the
    // last setting, or row 0 when there are no settings.
    p.p[row][0] = 0.0f;
    p.p[row][1] = 100.0f;
}

// The first slider of rows 0 to N - 1.
template <int N>
inline void PresetSliders(MP_Params &p, const float (&v)[N])
{
    // N comes from the length of the braced list at the call, so {0.6f, 0.3f, 0.4f} fills rows 0,
    // 1 and 2. Adding or removing a value moves the end of the sliders, and the row numbers
    // written after the call have to follow. Only column 0 is touched, so other columns of these
    // rows can be set before or after.
    for (int k = 0; k < N; ++k)
        p.p[k][0] = v[k];
}

// A kernel and its settings, written into a cleared record.
struct SColourPreset
{
    // Points to a string literal in the list below, so it stays valid for the whole run and is not
    // to be freed.
    const char *kernel;
    // Writes only the cells its preset uses, which is why the record must be cleared before. If a
    // record filled for MP_calcPixelColorIntensity were reused for MP_calcPixelHistogramEqualize,
    // row 1 would get its layer values in columns 0 and 1 but keep the old curve in columns 2 to
    // 11.
    std::function<void(MP_Params &)> settings;
};

// The reference stays valid until the static list is destroyed at program end, and the list is
// const, so callers can keep pointers to its entries. A new entry needs the kernel's name and its
// rows in the order that kernel expects, as nothing here checks either.
inline const std::vector<SColourPreset> &ColourPresets()
{
    // A local static is built at the first call, and the language makes that happen once even when
    // several threads arrive together. The lambdas capture nothing, so an entry gives the same
    // settings each time it is called.
    static const std::vector<SColourPreset> runs = {
        {"MP_calcPixelColorIntensity",
         [](MP_Params &p) {
             // A common layout: the slider in row 0, a curve held at 1.0 over its whole width in
             // row 1, then the layer in row 2.
             p.p[0][0] = 0.7f;
             PresetCurve(p, 1, 1.0f);
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelColorVibrance",
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             PresetCurve(p, 1, 1.0f);
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelColorSpaceConversion",
         [](MP_Params &p) {
             // sRGB into XYZ and out as Adobe RGB: the colours of a picture
             // taken as sRGB shown in a wider space.
             std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
             // The first index picks the colour space: 0 on the way into XYZ, 1 on the way out.
             // Each copy takes as many values as the table entry has, so rows 3 and 4 must be wide
             // enough for them. Rows 0 to 2 stay cleared, and this entry sets no layer row.
             std::copy(ColorSpacesXYZRGB[1].begin(), ColorSpacesXYZRGB[1].end(), p.p[4]);
         }},
        {"MP_calcPixelReExposePicture",
         [](MP_Params &p) {
             // Two sliders and no layer row; the synthetic exposure below does without one as
             // well.
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.7f;
         }},
        {"MP_calcPixelSyntheticExposePicture", [](MP_Params &p) { p.p[0][0] = 0.65f; }},
        {"MP_calcPixelGradationLagrange",
         [](MP_Params &p) {
             const float y[6] = {-0.013f, 0.3f, 0.52f, 0.72f, 0.88f, 1.0f}; // lifts the middle tones
             // Written out because PresetCurve can only give all points the same y. The lift is
             // 0.1 at x = 0.2, 0.12 at 0.4 and 0.6, and 0.08 at 0.8, while the first point starts
             // slightly below zero.
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = y[i];
             }
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelLogGradationLagrange",
         [](MP_Params &p) {
             // Far steeper at the dark end than the curve of the entry above: x = 0.2 already maps
             // to 0.55, and x = 0.4 to 0.72. The x values are still evenly spaced.
             const float y[6] = {0.0f, 0.55f, 0.72f, 0.85f, 0.94f, 1.0f};
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = y[i];
             }
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelHistogramEqualize",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelAdjustLuminance",
         [](MP_Params &p) {
             const float levels[8] = {0.2147f, 0.3487f, 0.4634f, 0.5664f, 0.6621f, 0.7524f, 0.8386f, 0.9209f};
             // One level per row, rising from row 0 to row 7 in steps that shrink from about 0.134
             // to 0.082. The layer therefore lands in row 8.
             for (int k = 0; k < 8; ++k)
                 p.p[k][0] = levels[k];
             PresetLayer(p, 8);
         }},
        {"MP_calcPixelLightShadow",
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.8f;
             p.p[3][0] = 0.2f;
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelHighlightProtect",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.6f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelHighlightRecover",
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.5f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelColorLightShadow",
         [](MP_Params &p) {
             p.p[0][0] = 0.9f;
             p.p[1][0] = 0.2f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelSinCity",
         [](MP_Params &p) {
             // Here y equals x, so the curve is the straight diagonal and leaves the tones as they
             // are.
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = 0.2f * static_cast<float>(i);
             }
             // A colour takes columns 2, 3 and 4 as red, green and blue. Columns 0 and 1 of the
             // row keep their cleared values.
             p.p[1][2] = 0.3f; // key: the green of the forest
             p.p[1][3] = 0.6f;
             p.p[1][4] = 0.2f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelInvSinCity",
         [](MP_Params &p) {
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = 0.2f * static_cast<float>(i);
             }
             p.p[1][2] = 0.3f;
             p.p[1][3] = 0.6f;
             p.p[1][4] = 0.2f;
             PresetLayer(p, 2);
         }},
        // The operator's own defaults: its S-curve pivots at mid-grey, so a
        // steeper one (0.8) crushes most of a dark photograph into black.
        {"MP_calcPixelBleachBypass",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.5f;
             PresetCurve(p, 2, 1.0f);
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelDaytime",
         [](MP_Params &p) {
             p.p[0][0] = 0.75f; // early evening
             PresetCurve(p, 1, 1.0f);
             PresetLayer(p, 2);
         }},
        // --- Levels, tone curves and toning ---
        {"MP_calcPixelmanualbwpoint",
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.9f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelManualRGBpoint",
         [](MP_Params &p) {
             // Low and high values alternate: rows 0, 2 and 4 get 0.04, 0.02 and 0.06, rows 1, 3
             // and 5 get 0.95, 0.9 and 0.85.
             const float points[6] = {0.04f, 0.95f, 0.02f, 0.9f, 0.06f, 0.85f};
             for (int k = 0; k < 6; ++k)
                 p.p[k][0] = points[k];
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelpercentbwpoint",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.7f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelGammaColor",
         [](MP_Params &p) {
             p.p[0][0] = 0.45f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.58f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelColorBalance",
         [](MP_Params &p) {
             p.p[0][0] = 0.58f; // warm
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.45f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelSigmoidColor",
         [](MP_Params &p) {
             const float v[6] = {0.5f, 0.3f, 0.5f, 0.3f, 0.45f, 0.3f};
             for (int k = 0; k < 6; ++k)
                 p.p[k][0] = v[k];
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelNegative", [](MP_Params &p) { PresetLayer(p, 0); }},
        {"MP_calcPixelColorGradation",
         [](MP_Params &p) {
             // One curve per row. At x = 0.6 they give 0.63, 0.6 and 0.57, so the first lies above
             // the diagonal, the second almost on it and the third below. The end points may leave
             // the range 0 to 1, as -0.01 and 1.01 do here.
             const float y[3][6] = {{-0.01f, 0.23f, 0.44f, 0.63f, 0.82f, 1.0f},
                                    {-0.01f, 0.2f, 0.4f, 0.6f, 0.8f, 1.01f},
                                    {-0.01f, 0.17f, 0.36f, 0.57f, 0.78f, 1.0f}};
             for (int c = 0; c < 3; ++c)
                 for (int i = 0; i < 6; ++i) {
                     p.p[c][2 * i] = 0.2f * static_cast<float>(i);
                     p.p[c][2 * i + 1] = y[c][i];
                 }
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelLogColorGradation",
         [](MP_Params &p) {
             const float y[6] = {0.0f, 0.5f, 0.68f, 0.8f, 0.9f, 1.0f};
             for (int c = 0; c < 3; ++c)
                 for (int i = 0; i < 6; ++i) {
                     // The square root moves the points toward the bright end: x becomes 0, 0.447,
                     // 0.632, 0.775, 0.894 and 1. Against these the y values are only a mild lift,
                     // for example 0.5 at 0.447. With even steps the same y values would brighten
                     // far more. All three rows get the same curve.
                     p.p[c][2 * i] = std::sqrt(0.2f * static_cast<float>(i));
                     p.p[c][2 * i + 1] = y[i];
                 }
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelSepia",
         [](MP_Params &p) {
             // The curve comes first in this record, so the colour moves to row 1.
             PresetCurve(p, 0, 0.8f);
             p.p[1][2] = 0.8f;
             p.p[1][3] = 0.6f;
             p.p[1][4] = 0.4f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelBasicTools",
         [](MP_Params &p) {
             p.p[0][0] = 0.55f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.45f;
             PresetCurve(p, 3, 1.0f);
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelWhitebalance",
         [](MP_Params &p) {
             // The colour shares row 0 with no slider, so columns 0 and 1 stay cleared and the
             // layer follows in row 1.
             p.p[0][2] = 0.9f;
             p.p[0][3] = 0.95f;
             p.p[0][4] = 1.0f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelColorExchange",
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.0f;
             p.p[2][0] = 0.1f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelColorTemperature",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f; // warmer
             PresetCurve(p, 1, 1.0f);
             PresetLayer(p, 2);
         }},
        // --- Colour blends, colour effects and per-channel levels ---
        {"MP_calcPixelColorMix",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f; // half way to a warm brown monochrome
             p.p[1][2] = 0.8f;
             p.p[1][3] = 0.55f;
             p.p[1][4] = 0.3f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelColorFilter",
         [](MP_Params &p) {
             // The division is done in float and gives about 0.083; whole numbers would give 0. On
             // the hue circle a twelfth of a turn is 30 degrees, where orange lies.
             p.p[0][0] = 1.0f / 12.0f; // orange: darker skies in black and white
             p.p[1][0] = 0.25f;
             p.p[2][0] = 1.0f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelColorTint",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             const float y[6] = {0.2f, 0.4f, 0.6f, 0.8f, 0.9f, 1.0f}; // lifts the lights most
             for (int i = 0; i < 6; ++i) {
                 // The curve is in row 1 because the slider holds row 0. It climbs by 0.2 a step
                 // up to 0.8 at x = 0.6, then by 0.1 a step to 1.0.
                 p.p[1][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[1][2 * i + 1] = y[i];
             }
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelOriginalBlend",
         [](MP_Params &p) {
             p.p[0][0] = 0.75f; // half way back to the unprocessed picture
             PresetCurve(p, 1, 1.0f);
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelColorSolarize",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelRedEyes",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelUnderWater",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelWeighedRGB",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.3f;
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelRGBTransform",
         [](MP_Params &p) {
             // Red lifted, blue held down: warmer. A gamma slider above 0.5 brightens.
             const float rows[9] = {0.0f, 0.56f, 0.95f, 0.02f, 0.5f, 1.0f, 0.05f, 0.45f, 1.0f};
             // Three rows per channel, red first, with the gamma slider in the middle: rows 1, 4
             // and 7 get 0.56 for red, 0.5 for green and 0.45 for blue.
             for (int r = 0; r < 9; ++r)
                 p.p[r][0] = rows[r];
             PresetLayer(p, 9);
         }},
        {"MP_calcPixelAutoRGBTransform",
         [](MP_Params &p) {
             p.p[0][0] = 0.45f;
             p.p[1][0] = 0.5f;
             PresetLayer(p, 2);
         }},
        // --- Hue sectors and HSV adjustment ---
        {"MP_calcPixelHueExpose",
         [](MP_Params &p) {
             // The film type "infrared": green foliage bright, the rest a little darker.
             PresetSliders(p, {0.45f, 0.49f, 0.55f, 0.46f, 0.45f, 0.45f});
             // Six hue sliders fill rows 0 to 5. Green is the third, and its 0.55 is the only
             // value above 0.5.
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelHueShift",
         [](MP_Params &p) {
             // Greens toward yellow, blues toward cyan: an autumn-like turn.
             PresetSliders(p, {0.5f, 0.48f, 0.42f, 0.5f, 0.45f, 0.5f});
             // The third slider, green, at 0.42 and the fifth, blue, at 0.45 lie below 0.5, which
             // turns these hues back toward yellow and cyan.
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelGreyscale",
         [](MP_Params &p) {
             // A red filter's black and white: reds and yellows light, blues dark.
             PresetSliders(p, {0.8f, 0.7f, 0.5f, 0.3f, 0.2f, 0.5f});
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelHSL",
         [](MP_Params &p) {
             p.p[0][0] = 0.52f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.5f;
             PresetCurve(p, 3, 1.0f);
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelAdjustHSL",
         [](MP_Params &p) {
             // The forest's green turned toward yellow and lightened.
             p.p[0][0] = 0.45f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.5f;
             // The colour to be changed, the same green as the key of MP_calcPixelSinCity, in row
             // 4 after the four sliders.
             p.p[4][2] = 0.3f;
             p.p[4][3] = 0.6f;
             p.p[4][4] = 0.2f;
             PresetLayer(p, 5);
         }},
        {"MP_calcPixelLocalWhitebalance",
         [](MP_Params &p) {
             // The document step's window 0.5.
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.6f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelBlackWhite",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.5f;
             PresetCurve(p, 2, 0.8f);
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelDynamicLuminance",
         [](MP_Params &p) {
             p.p[0][0] = 0.62f;
             p.p[1][0] = 0.4f;
             PresetLayer(p, 2);
         }},
        {"MP_calcPixelToneCalibrate",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.5f, 0.42f, 0.55f, 0.5f, 0.0f});
             // The six sliders end at row 5, so the colour goes into row 6 and the layer into row
             // 7.
             p.p[6][2] = 0.6f;
             p.p[6][3] = 0.5f;
             p.p[6][4] = 0.4f;
             PresetLayer(p, 7);
         }},
        {"MP_calcPixelBWcorrection",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.45f, 0.5f, 0.55f, 0.42f, 0.5f, 0.52f, 0.48f});
             PresetLayer(p, 8);
         }},
        {"MP_calcPixelYeartime",
         [](MP_Params &p) {
             p.p[0][0] = 0.6f; // late summer toward autumn
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelFlattenLuminance",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.3f, 0.4f});
             p.p[3][2] = 0.6f;
             p.p[3][3] = 0.5f;
             p.p[3][4] = 0.4f;
             PresetLayer(p, 4);
         }},
        // The looks and atmosphere filters at the add-on's preset settings.
        {"MP_calcPixelStyleCross",
         [](MP_Params &p) {
             PresetSliders(p, {0.65f, 0.45f, 0.4f, 0.55f, 0.2f, 0.4f});
             PresetLayer(p, 6);
         }},
        {"MP_calcPixelStyleLomo",
         [](MP_Params &p) {
             PresetSliders(p, {0.7f, 0.55f, 0.25f, 0.5f});
             // A second value in the row of the last slider: PresetSliders has put 0.5 into column
             // 0, and this adds column 1 without using another row, so the layer stays at row 4.
             p.p[3][1] = 0.48f;
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelStyleHolga",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.5f, 0.3f, 0.5f});
             p.p[3][1] = 0.5f;
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelStyleIndianSummer",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.5f, 0.55f, 0.0f, 0.3f});
             PresetLayer(p, 5);
         }},
        {"MP_calcPixelStyleInfrared",
         [](MP_Params &p) {
             PresetSliders(p, {0.7f, 0.5f, 0.2f});
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelStyleOrton",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.52f, 0.0f});
             PresetLayer(p, 3);
         }},
        {"MP_calcPixelStyleButtercream",
         [](MP_Params &p) {
             PresetSliders(p, {0.5f, 0.5f, 0.1f});
             // Three sliders take rows 0 to 2, which leaves row 3 for a colour, here a light warm
             // tone.
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.9f;
             p.p[3][4] = 0.7f;
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelStyleLowKey",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.4f, 0.5f, 0.3f});
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelStyleHighKey",
         [](MP_Params &p) {
             PresetSliders(p, {0.6f, 0.4f, 0.5f, 0.3f, 0.5f});
             PresetLayer(p, 5);
         }},
        {"MP_calcPixelStyleLithPrint",
         [](MP_Params &p) {
             PresetSliders(p, {0.5f, 0.5f, 0.2f});
             p.p[3][2] = 0.8f;
             p.p[3][3] = 0.6f;
             p.p[3][4] = 0.4f;
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelStyleDragan",
         [](MP_Params &p) {
             PresetSliders(p, {0.5f, 0.5f, 0.5f, 0.3f});
             PresetLayer(p, 4);
         }},
        {"MP_calcPixelReduceFog",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             PresetLayer(p, 1);
         }},
        {"MP_calcPixelPolfilter",
         [](MP_Params &p) {
             PresetSliders(p, {0.5f, 0.5f, 0.5f});
             PresetLayer(p, 3);
         }},
    };
    return runs;
}

