// Colour blends and colour effects: colour mix, colour filter, tint, blend
// with the unprocessed picture, solarisation, red-eye removal, under water.
#include "engine/core/MP_calc_tables.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

using namespace testsupport;

using Pixel = std::array<int, 3>;

// The luminance weights the examples are given with.
void examplesWeights(MP_Params &p)
{
    // The three weights sum to 1, so white has luminance 1 and a grey pixel has its own level as
    // luminance. The expected values below depend on this.
    p.lumr = 0.2125f;
    p.lumg = 0.7154f;
    p.lumb = 0.0721f;
}

// Fixture with two ways to run an operator: runPixel for one colour with a hand-computed result,
// runTask for whole pictures through either the reduced or the full task.
class ColourBlend : public COperatorTest
{
protected:
    // Runs kernel on one pixel (a 1 x 1 picture; the under-water effect gets
    // the pixel's column of `rows` rows) and returns the pixel of row `row`.
    Pixel runPixel(const char *kernel, Pixel in, const std::function<void(MP_Params &)> &settings, int rows = 1,
                   int row = 0)
    {
        CPicture src(1, rows);
        src.fill([&](int, int, int c) { return static_cast<uint16_t>(in[c]); });
        CPicture dst(1, rows);
        // The record is not reset here, so the settings function has to start from
        // SetOperatorDefaults, as at() does. Otherwise values from an earlier run in the same test
        // would carry over.
        settings(m_params);
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0);
        return Pixel{dst.at(0, row, 0), dst.at(0, row, 1), dst.at(0, row, 2)};
    }

    // Runs kernel on src into dst with the settings, by the reduced task
    // (full = false) or the full task at a normal blend (a region shape that
    // covers every pixel).
    CPicture runTask(const char *kernel, const CPicture &src, const CPicture &dstIn, int layerRow, bool full,
                     const std::function<void(MP_Params &)> &settings)
    {
        // The order matters: the defaults come first because they would overwrite the rest, then
        // the weights, which the settings may still replace.
        SetOperatorDefaults(&m_params, layerRow);
        examplesWeights(m_params);
        settings(m_params);
        if (full)
            m_params.p[layerRow + 1][0] = 3.0f;
        // The operator works on a copy, so the caller's picture can serve again for the next run.
        // The copied content counts for the blend, which reads its processed picture from the
        // destination.
        CPicture dst = dstIn;
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0);
        return dst;
    }
};

// Settings in a record made as the application makes it, with the examples' weights.
std::function<void(MP_Params &)> at(int layerRow, std::function<void(MP_Params &)> rows)
{
    // Both arguments are captured by value, because the returned function is stored in tables and
    // called after at() has returned.
    return [layerRow, rows](MP_Params &p) {
        SetOperatorDefaults(&p, layerRow);
        examplesWeights(p);
        rows(p);
    };
}

void flatCurve(MP_Params &p, int row, float y) { SetCurve(&p, row, y); }

// One pixel, its settings and the expected result. The tolerance is in levels of 0..65535 and
// applies to each channel separately; 0 asks for the exact value.
struct SAnchor
{
    const char *name;
    const char *kernel;
    int layerRow;
    std::function<void(MP_Params &)> rows;
    Pixel in;
    Pixel expected;
    int tolerance;
};

// Solarise scales luminance L to w = L x (5 x slider + 0.999), subtracts 2 at most twice, and
// mirrors what lies above 1. Slider 0 gives white 0.999 x 65535 = 65469 and pure red 0.2125 x
// 0.999 x 65535 = 13912. Slider 1 gives white 5.999, folded to 1.999 and mirrored to 0.001, which
// is level 65.
TEST_F(ColourBlend, AnchorsOfTheEdgeCases)
{
    // A black mix colour has no hue to scale, so it acts as a grey of about 0.57735 in each
    // channel. The divisor is that grey's luminance plus 0.001, which leaves white slightly
    // darker, at 65421.
    const double grey = 0.57734996 / 0.57834996;
    const int whiteMixed = static_cast<int>(65535.0 * grey); // L = 1 (the weights sum to 1)
    // For red eyes the threshold is 5 x (1 - slider), compared with red divided by the mean of
    // green and blue. 60000 over 20000 is 3: above threshold 1 the excess 2 x 0.75 is held to 1
    // and red becomes the mean, 20000, while threshold 4.9 leaves the pixel alone. With a mean of
    // 0 the ratio counts as very large, so pure red turns black.
    const SAnchor anchors[] = {
        {"mix, black colour at strength 1: grey at the luminance", "MP_calcPixelColorMix", 2,
         [](MP_Params &p) { p.p[0][0] = 1.0f; }, {65535, 65535, 65535}, {whiteMixed, whiteMixed, whiteMixed}, 1},
        {"filter red, density 0.25, grey share 1: pure red to grey", "MP_calcPixelColorFilter", 3,
         [](MP_Params &p) {
             // Red at this density is the filter (1, 0.1, 0.1). Pure red passes 1 / 1.2 of its
             // level, 54612 after truncation, and grey share 1 writes that grey to all three
             // channels.
             p.p[0][0] = 0.0f;
             p.p[1][0] = 0.25f;
             p.p[2][0] = 1.0f;
         },
         {65535, 0, 0}, {54612, 54612, 54612}, 0},
        {"filter at hue 1 is red as at hue 0", "MP_calcPixelColorFilter", 3,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.25f;
             p.p[2][0] = 1.0f;
         },
         {65535, 0, 0}, {54612, 54612, 54612}, 0},
        {"filter on black", "MP_calcPixelColorFilter", 3,
         [](MP_Params &p) {
             // Black has a mean of 0, so this case needs the floor under the divisor; without it
             // the colour part would be 0 / 0.
             p.p[1][0] = 0.25f;
             p.p[2][0] = 0.5f;
         },
         {0, 0, 0}, {0, 0, 0}, 0},
        {"tint 0 keeps the pixel", "MP_calcPixelColorTint", 2, [](MP_Params &p) { flatCurve(p, 1, 1.0f); },
         {12345, 30000, 60000}, {12345, 30000, 60000}, 1},
        {"tint 1 with curve 1: white", "MP_calcPixelColorTint", 2,
         [](MP_Params &p) {
             // Each channel moves toward white by strength x curve. Both are 1 here, so the input
             // no longer matters, not even a channel at 0.
             p.p[0][0] = 1.0f;
             flatCurve(p, 1, 1.0f);
         },
         {12345, 30000, 0}, {65535, 65535, 65535}, 0},
        {"solarise 0: white at 0.999", "MP_calcPixelColorSolarize", 1, [](MP_Params &p) { p.p[0][0] = 0.0f; },
         {65535, 65535, 65535}, {65469, 65469, 65469}, 0},
        {"solarise 0: pure red", "MP_calcPixelColorSolarize", 1, [](MP_Params &p) { p.p[0][0] = 0.0f; },
         {65535, 0, 0}, {13912, 0, 0}, 0},
        {"solarise 1: white folded twice", "MP_calcPixelColorSolarize", 1, [](MP_Params &p) { p.p[0][0] = 1.0f; },
         {65535, 65535, 65535}, {65, 65, 65}, 0},
        {"solarise: black keeps its value", "MP_calcPixelColorSolarize", 1, [](MP_Params &p) { p.p[0][0] = 0.4f; },
         {0, 0, 0}, {0, 0, 0}, 0},
        {"red eyes, threshold 1", "MP_calcPixelRedEyes", 1, [](MP_Params &p) { p.p[0][0] = 0.8f; },
         {60000, 20000, 20000}, {20000, 20000, 20000}, 0},
        // The manager skips the red-eye removal below slider 0.01.
        {"red eyes, threshold 4.9: pure red turns black", "MP_calcPixelRedEyes", 1,
         [](MP_Params &p) { p.p[0][0] = 0.02f; }, {65535, 0, 0}, {0, 0, 0}, 0},
        {"red eyes, threshold 0: pure red turns black", "MP_calcPixelRedEyes", 1,
         [](MP_Params &p) { p.p[0][0] = 1.0f; }, {65535, 0, 0}, {0, 0, 0}, 0},
        {"red eyes, threshold 0: grey stays", "MP_calcPixelRedEyes", 1, [](MP_Params &p) { p.p[0][0] = 1.0f; },
         {30001, 30001, 30001}, {30001, 30001, 30001}, 1},
        {"red eyes, threshold 4.9: moderate red stays", "MP_calcPixelRedEyes", 1,
         [](MP_Params &p) { p.p[0][0] = 0.02f; }, {60000, 20000, 20000}, {60000, 20000, 20000}, 0},
    };
    for (const SAnchor &a : anchors) {
        const Pixel out = runPixel(a.kernel, a.in, at(a.layerRow, a.rows));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[c], a.expected[c], a.tolerance) << a.name << " channel " << c;
    }
}

// The manager skips the colour mix at strength 0; the entry itself writes
// every channel through the conversion (257 becomes 256).
TEST_F(ColourBlend, MixAtStrengthZeroReconverts)
{
    SetOperatorDefaults(&m_params, 2);
    // A red mix colour. At strength 0 its share is multiplied by zero, so none of it may show in
    // the result.
    m_params.p[1][2] = 1.0f;
    const uint16_t src[3] = {1000, 257, 65535};
    // Starting from zeros shows that the entry writes each channel even though the strength is 0.
    uint16_t dst[3] = {0, 0, 0};
    ASSERT_EQ(MP_calcPixelColorMix(1, 1, src, dst, 6, 6, &m_params), 0);
    EXPECT_EQ(dst[0], 1000);
    EXPECT_EQ(dst[1], 256);
    EXPECT_EQ(dst[2], 65535);
}

TEST_F(ColourBlend, FilterColourOfTheWheel)
{
    // The hue runs around the wheel in sixths, with channels between 0.1 and 1. The density blends
    // from neutral 0.5 to the full wheel colour, which is reached at 0.25.
    float f[3];
    MP_ColorFilterColour(0.0f, 0.0f, f); // density 0: the neutral filter
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[2], 0.5f);
    MP_ColorFilterColour(1.0f / 6.0f, 0.25f, f); // yellow
    EXPECT_NEAR(f[0], 1.0f, 1e-6f);
    EXPECT_NEAR(f[1], 1.0f, 1e-6f);
    EXPECT_NEAR(f[2], 0.1f, 1e-6f);
    // 0.75 is 4.5 sixths. Blue lies at 4 and magenta at 5, so red is halfway between 0.1 and 1, at
    // 0.55.
    MP_ColorFilterColour(0.75f, 0.25f, f); // halfway from blue to magenta
    EXPECT_NEAR(f[0], 0.55f, 1e-6f);
    EXPECT_NEAR(f[1], 0.1f, 1e-6f);
    EXPECT_NEAR(f[2], 1.0f, 1e-6f);
}

TEST_F(ColourBlend, UnderWaterDepthZeroAbsorbsRedTowardTheBottom)
{
    const int h = 24;
    auto depth0 = at(1, [](MP_Params &p) { p.p[0][0] = 0.0f; });
    // The depth is 0 in the top row, so nothing is absorbed there.
    const Pixel top = runPixel("MP_calcPixelUnderWater", {40000, 30000, 20000}, depth0, h, 0);
    EXPECT_EQ(top, (Pixel{40000, 30000, 20000}));
    const Pixel bottom = runPixel("MP_calcPixelUnderWater", {40000, 30000, 20000}, depth0, h, h - 1);
    // The depth grows by 0.2 x row / height. The bottom row reaches 0.2 x 23 / 24 = 0.192, so red
    // keeps 0.7125 and 40000 becomes about 28500. Green starts to fade at 0.25 and blue at 0.5, so
    // both must stay exact. The tolerance of 3 covers one step of the 14-bit factor, worth 40000 /
    // 16384 = 2.4 levels.
    const double keep = 1.0 - 1.5 * 0.2 * (h - 1) / h; // nearly 30 % absorbed
    EXPECT_NEAR(bottom[0], 40000 * keep, 3.0);
    EXPECT_EQ(bottom[1], 30000);
    EXPECT_EQ(bottom[2], 20000);
}

// The slider maps to a = 2 x amount - 1, and the result is u + a x curve x (o - u), with u the
// processed and o the unprocessed level. The curve is held at 1 so that the slider acts alone.
TEST_F(ColourBlend, OriginalBlendMovesTowardOrAwayFromTheUnprocessedPicture)
{
    const CPicture original = NoisePicture(32, 24, 11);
    const CPicture processed = PhotoLikePicture(32, 24);
    for (bool full : {false, true}) {
        auto settings = [](float amount) {
            return [amount](MP_Params &p) {
                p.p[0][0] = amount;
                SetCurve(&p, 1, 1.0f);
            };
        };
        // Neutral: the processed picture stays.
        EXPECT_LE(MaxDifference(runTask("MP_calcPixelOriginalBlend", original, processed, 2, full, settings(0.5f)),
                                processed),
                  1);
        // 1: the unprocessed picture comes back.
        EXPECT_LE(MaxDifference(runTask("MP_calcPixelOriginalBlend", original, processed, 2, full, settings(1.0f)),
                                original),
                  1);
        // 0: the difference from the unprocessed picture doubled, held to the range.
        const CPicture away = runTask("MP_calcPixelOriginalBlend", original, processed, 2, full, settings(0.0f));
        for (size_t i = 0; i < away.pixels.size(); ++i) {
            const double u = processed.pixels[i];
            // With a = -1 the formula becomes 2u - o. For u = 40000 and o = 30000 that is 50000;
            // for u = 10000 it would be -10000 and is held to 0.
            const double expected = std::clamp(2.0 * u - original.pixels[i], 0.0, 65535.0);
            ASSERT_NEAR(away.pixels[i], expected, 2.0) << i << (full ? " full" : " reduced");
        }
    }
}

// Double-precision references of the per-pixel formulas, both tasks, on
// 32 x 24 pictures.
struct SReference
{
    const char *kernel;
    int layerRow;
    std::function<void(MP_Params &)> rows;
    // The result in 0..65535 of a pixel (o: the unprocessed pixel, blend only);
    // raw: the reduced task's scale of the filter's floor.
    std::function<void(const double x[3], const double o[3], bool raw, double out[3])> model;
};

TEST_F(ColourBlend, DoublePrecisionReferences)
{
    const double lr = 0.2125, lg = 0.7154, lb = 0.0721;
    auto lum = [=](const double x[3]) { return lr * x[0] + lg * x[1] + lb * x[2]; };
    auto clamp1 = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const SReference references[] = {
        {"MP_calcPixelColorMix", 2,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][2] = 0.9f;
             p.p[1][3] = 0.5f;
             p.p[1][4] = 0.2f;
         },
         [=](const double x[3], const double *, bool, double out[3]) {
             const double q[3] = {0.9, 0.5, 0.2};
             // Dividing by the mix colour's own luminance gives the coloured share nearly the
             // luminance of the pixel. Here the divisor is 0.56337 + 0.001, so k is about 1.063;
             // the 0.001 also keeps a very dark colour from dividing by zero.
             const double k = 0.6 / (q[0] * lr + q[1] * lg + q[2] * lb + 0.001);
             for (int c = 0; c < 3; ++c)
                 out[c] = 65535.0 * clamp1(x[c] * 0.4 + q[c] * lum(x) * k);
         }},
        {"MP_calcPixelColorFilter", 3,
         [](MP_Params &p) {
             p.p[0][0] = 0.25f; // halfway from yellow to green
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.3f;
         },
         [=](const double x[3], const double *, bool raw, double out[3]) {
             // Four times the density 0.2. The filter then comes to (0.54, 0.9, 0.18).
             const double d = 0.8;
             const double wheel[3] = {0.55, 1.0, 0.1};
             double f[3];
             for (int c = 0; c < 3; ++c)
                 f[c] = wheel[c] * d + (1.0 - d) * 0.5;
             // The grey level g is the pixel's mean weighted by the filter. For (0.6, 0.3, 0.3) it
             // is 0.648 / 1.62 = 0.4 and the plain mean m is also 0.4, so red becomes 0.6 x 0.7 +
             // 0.4 x 0.3 = 0.54.
             const double g = std::min(1.0, (f[0] * x[0] + f[1] * x[1] + f[2] * x[2]) / (f[0] + f[1] + f[2]));
             // The reduced task applies its floor of 0.001 to levels in 0..65535, the full task to
             // values in 0..1. In the model's units the reduced floor is therefore smaller by
             // 65535.
             const double m = std::max(raw ? 0.001 / 65535.0 : 0.001, (x[0] + x[1] + x[2]) * 0.33333);
             const double k = 0.7;
             for (int c = 0; c < 3; ++c)
                 out[c] = 65535.0 * clamp1(x[c] * g / m * k + g * (1.0 - k));
         }},
        {"MP_calcPixelColorTint", 2,
         [](MP_Params &p) {
             p.p[0][0] = 0.7f;
             SetCurve(&p, 1, 0.6f);
         },
         [=](const double x[3], const double *, bool, double out[3]) {
             for (int c = 0; c < 3; ++c)
                 out[c] = 65535.0 * clamp1(x[c] + 0.6 * 0.7 * (1.0 - x[c]));
         }},
        {"MP_calcPixelOriginalBlend", 2,
         [](MP_Params &p) {
             p.p[0][0] = 0.85f;
             SetCurve(&p, 1, 0.8f);
         },
         [=](const double u[3], const double o[3], bool, double out[3]) {
             // a is 0.7 and the curve 0.8, so each channel moves 0.56 of the way to the
             // unprocessed one: from 0.2 toward 0.7 it reaches 0.48.
             const double a = 2.0 * 0.85 - 1.0;
             for (int c = 0; c < 3; ++c)
                 out[c] = 65535.0 * clamp1(u[c] + a * 0.8 * (o[c] - u[c]));
         }},
        {"MP_calcPixelColorSolarize", 1, [](MP_Params &p) { p.p[0][0] = 0.45f; },
         [=](const double x[3], const double *, bool, double out[3]) {
             const double l = lum(x);
             double w = l * (5.0 * 0.45 + 0.999);
             // At this slider white starts at 3.249 and one subtraction is enough. The second is
             // needed for higher sliders, where w can reach 5.999.
             if (w >= 2.0)
                 w -= 2.0;
             if (w >= 2.0)
                 w -= 2.0;
             // Black, or a w folded exactly to 0, keeps the pixel. This also ensures that top is
             // above 0 in the division below.
             if (!(w > 0.0 && l > 0.0)) {
                 for (int c = 0; c < 3; ++c)
                     out[c] = 65535.0 * x[c];
                 return;
             }
             const double top = std::max({x[0], x[1], x[2]});
             // Above 1 the scale runs back down: white at w = 1.249 gets 0.751. Dividing by the
             // largest channel then sets that channel to b and keeps the proportions of the
             // others.
             const double b = w <= 1.0 ? w : 2.0 - w;
             for (int c = 0; c < 3; ++c)
                 out[c] = 65535.0 * clamp1(x[c] / top * b);
         }},
        {"MP_calcPixelRedEyes", 1, [](MP_Params &p) { p.p[0][0] = 0.7f; },
         [=](const double x[3], const double *, bool, double out[3]) {
             const double t = 0.3 * 5.0;
             const double m = (x[1] + x[2]) * 0.5;
             const double ratio = x[0] / (m > 0.0 ? m : 1e-300);
             double r = x[0];
             if (ratio > t) {
                 // The correction grows with the excess over the threshold and is complete 4/3
                 // above it. For (0.6, 0.3, 0.3) the ratio is 2, k is 0.375 and red falls to
                 // 0.4875.
                 const double k = std::min(1.0, (ratio - t) * 0.75);
                 r = x[0] * (1.0 - k) + k * m;
             }
             out[0] = 65535.0 * r;
             out[1] = 65535.0 * x[1];
             out[2] = 65535.0 * x[2];
         }},
    };
    const CPicture pictures[] = {PhotoLikePicture(32, 24), NoisePicture(32, 24, 5)};
    for (const SReference &ref : references) {
        for (const CPicture &src : pictures) {
            // The blend's processed picture: the source inverted.
            CPicture processed = src;
            // Inverting makes the two inputs of the blend differ clearly, so a mix-up of source
            // and destination would show.
            for (uint16_t &v : processed.pixels)
                v = static_cast<uint16_t>(65535 - v);
            const bool blend = std::string(ref.kernel) == "MP_calcPixelOriginalBlend";
            for (bool full : {false, true}) {
                const CPicture out = runTask(ref.kernel, src, blend ? processed : CPicture(32, 24), ref.layerRow,
                                             full, ref.rows);
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 32; ++x) {
                        double in[3], o[3], expected[3];
                        for (int c = 0; c < 3; ++c) {
                            // For the blend x is the processed pixel held in the destination and o
                            // the source; for the other kernels x is the source and o goes unused.
                            in[c] = (blend ? processed : src).at(x, y, c) / 65535.0;
                            o[c] = src.at(x, y, c) / 65535.0;
                        }
                        ref.model(in, o, !full, expected);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_NEAR(out.at(x, y, c), expected[c], 2.0)
                                << ref.kernel << (full ? " full" : " reduced") << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST_F(ColourBlend, UnderWaterReferenceBothTasks)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (bool full : {false, true}) {
        const CPicture out =
            runTask("MP_calcPixelUnderWater", src, CPicture(32, 24), 1, full, [](MP_Params &p) { p.p[0][0] = 0.3f; });
        for (int y = 0; y < 24; ++y) {
            // The depth in single precision, as the operator forms it: a
            // double depth may cross a step of the 14-bit factor.
            const float g = static_cast<float>(y) / 24.0f * 0.2f + 0.3f;
            const float start[3] = {0.0f, 0.25f, 0.5f};
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double a = std::clamp(1.5f * (g - start[c]), 0.0f, 1.0f);
                    // The absorbed part is rounded down before it is subtracted. In row 12 the
                    // depth is 0.4, so red absorbs 0.6: 16384 - 9830 = 6554, and level 40000
                    // becomes 16000. Blue stays unchanged in this picture, since the depth does
                    // not reach 0.5.
                    const double f = 16384.0 - std::floor(16384.0 * a);
                    const double expected = std::floor(src.at(x, y, c) * f / 16384.0);
                    // The full task converts the level to 0..1 and back.
                    ASSERT_NEAR(out.at(x, y, c), expected, 1.0) << x << "," << y << (full ? " full" : "");
                }
        }
    }
}

// The reduced tasks take eight packed pixels at a time and the rest of a row
// one by one: a row of 16 and a column of 16 (one pixel per row) give the
// same bits.
TEST_F(ColourBlend, EightPixelPathEqualsThePixelPath)
{
    const CPicture noise = NoisePicture(16, 1, 21);
    CPicture column(1, 16);
    column.fill([&](int, int y, int c) { return noise.at(y, 0, c); });
    // A kernel whose result depends on the row, such as the under-water effect, cannot join this
    // list: the column would give its 16 pixels different depths.
    const std::pair<const char *, std::function<void(MP_Params &)>> runs[] = {
        {"MP_calcPixelColorMix", at(2, [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][2] = 0.9f;
         })},
        {"MP_calcPixelColorFilter", at(3, [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.2f;
         })},
        {"MP_calcPixelColorTint", at(2, [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             // The curve is six x, y pairs on the diagonal from (0, 0) to (1, 1), so the tint
             // varies with luminance and the table lookup is compared as well.
             for (int i = 0; i < 6; ++i) {
                 p.p[1][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[1][2 * i + 1] = 0.2f * static_cast<float>(i);
             }
         })},
        {"MP_calcPixelColorSolarize", at(1, [](MP_Params &p) { p.p[0][0] = 0.7f; })},
        {"MP_calcPixelRedEyes", at(1, [](MP_Params &p) { p.p[0][0] = 0.9f; })},
    };
    for (const auto &[kernel, settings] : runs) {
        CPicture row(16, 1);
        settings(m_params);
        ASSERT_EQ(RunOperator(kernel, noise, row, m_params), 0);
        CPicture one(1, 16);
        settings(m_params);
        ASSERT_EQ(RunOperator(kernel, column, one, m_params), 0);
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(row.at(x, 0, c), one.at(0, x, c)) << kernel << " pixel " << x;
        // If a kernel passed the picture through unchanged, the comparison above would hold
        // without testing its arithmetic.
        EXPECT_FALSE(row == noise) << kernel;
    }
}

// Custom weights that sum above 1 (presets may carry any): the luminance
// index is held to the table, and the fixed-point luminance is formed in 64
// bits (0.8 in every weight: 3 x 13107 x 65535 is beyond 32 bits).
TEST_F(ColourBlend, LuminanceAboveOneIsHeldToTheTable)
{
    for (bool full : {false, true}) {
        auto heavy = [full](float amount) {
            return [amount, full](MP_Params &p) {
                SetOperatorDefaults(&p, 2);
                // The weights sum to 2.4, so white would ask for index 2.4 x 65535 = 157284, far
                // past the last entry, 65535.
                p.lumr = p.lumg = p.lumb = 0.8f;
                p.p[0][0] = amount;
                // Rising curve: its last entry is 1.
                for (int i = 0; i < 6; ++i) {
                    p.p[1][2 * i] = 0.2f * static_cast<float>(i);
                    p.p[1][2 * i + 1] = 0.2f * static_cast<float>(i);
                }
                // The same switch as in runTask, with the row written out: layer row 2 plus 1.
                if (full)
                    p.p[3][0] = 3.0f;
            };
        };
        // Tint 1: each channel moves toward white by the curve's last entry A.
        const Pixel tinted = runPixel("MP_calcPixelColorTint", {65535, 65535, 60000}, heavy(1.0f));
        // The table is shared engine state filled by the run above, so it has to be read after
        // that run. The check against 0.9 keeps an empty table from passing, as a = 0 would
        // predict an unchanged pixel.
        const double a = MP_temp_table[65535];
        EXPECT_GT(a, 0.9);
        EXPECT_EQ(tinted[0], 65535);
        EXPECT_NEAR(tinted[2], 60000 + a * 5535, 1.0) << (full ? "full" : "reduced");
        // Blend 1: the processed white moves toward the unprocessed picture by m.
        CPicture original(1, 1, 1000);
        // This picture is both input and output of the blend. Its luminance, 2.4 x 65000, also
        // passes the end of the table, so the last entry applies.
        CPicture processed(1, 1, 65000);
        heavy(1.0f)(m_params);
        ASSERT_EQ(RunOperator("MP_calcPixelOriginalBlend", original, processed, m_params), 0);
        const double m = MP_temp2_table[65535];
        EXPECT_NEAR(processed.at(0, 0, 0), 65000 + m * (1000 - 65000), 1.0) << (full ? "full" : "reduced");
    }
}

// Sliders are fractions: 10 works as 1, a value that is not a number as 0.
TEST_F(ColourBlend, SlidersAreHeldToZeroToOne)
{
    const Pixel white{65535, 65535, 65535};
    // Unheld, slider 10 would scale white to 50.999, and two subtractions of 2 would leave it far
    // outside the fold. Held to 1 it gives 65, as in the anchors.
    EXPECT_EQ(runPixel("MP_calcPixelColorSolarize", white, at(1, [](MP_Params &p) { p.p[0][0] = 10.0f; })),
              (Pixel{65, 65, 65}));
    EXPECT_EQ(runPixel("MP_calcPixelColorSolarize", white,
                       at(1, [](MP_Params &p) { p.p[0][0] = std::numeric_limits<float>::quiet_NaN(); })),
              (Pixel{65469, 65469, 65469}));
    // A grey share of 7 would weight the colour part by 1 - 7 = -6. Held to 1 it removes that part
    // and leaves the grey 54612.
    EXPECT_EQ(runPixel("MP_calcPixelColorFilter", {65535, 0, 0}, at(3, [](MP_Params &p) {
                           p.p[1][0] = 0.25f;
                           p.p[2][0] = 7.0f;
                       })),
              (Pixel{54612, 54612, 54612}));
}

} // namespace
