// Gradient sharpening: derived values, the adaptive sharpener's main task and
// the gradient mask against slow double-precision references, a hard edge,
// the fixed-point blend, and what the gradient blends leave behind when they
// succeed and when their local-contrast run fails.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/sharpen/MP_calccl_gradient.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace testsupport;

// The fixture's run() and MP_UI_executeKernel pick an operator by these strings, so they have to
// match the operators' names letter for letter.
constexpr const char *kGradientSharpen = "MP_calcPixelGradientSharpen";
constexpr const char *kSoften = "MP_calcPixelGradientSoften";
constexpr const char *kHDSharpen = "MP_calcPixelGradientHDSharpen";

// The double references weigh with these values, while the integer luminance in this file uses
// 4898, 9617 and 1867 over 16384. Those add up to 16382, so white comes out as 65527 there and as
// 65535 here.
constexpr double kLumR = 0.299, kLumG = 0.587, kLumB = 0.114;

// ---------------------------------------------------------------------------
// Derived values

TEST(GradientValues, SharpenWindowAndBlurRadius)
{
    struct Case
    {
        // The table pins the limits as well as the ordinary values. A radius of 10 at scale 0.5
        // gives 13 and 3.0e38 at scale 1 gives 25, the same as a radius of 1 would at full scale
        // for the latter, so large sliders are capped. NaN and negative radii fall to the smallest
        // window, 1.
        float radius;
        float scale;
        int window;
    };
    // 0.01 at full scale: f = 1, the smallest (3 x 3) window.
    const Case windows[] = {{0.01f, 1.0f, 1}, {0.5f, 0.204f, 3}, {0.5f, 1.0f, 13}, {1.0f, 1.0f, 25},
                            {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1}, {3.0e38f, 1.0f, 25},
                            {10.0f, 0.5f, 13}, {-2.0f, 1.0f, 1}, {1.0f, 3.0f, 49}};
    MP_Params p;
    for (const Case &c : windows) {
        // Clearing the record for each case keeps a result from depending on fields left by the
        // case before.
        MP_ClearParams(&p);
        p.p[0][0] = c.radius;
        p.previewscalingfactor = c.scale;
        EXPECT_EQ(MP_calcGradientSharpenWindow(&p), c.window) << c.radius << " at " << c.scale;
    }
    struct Blur
    {
        float smoothing;
        int width;
        int radius;
    };
    // In the middle of the range the radius is three quarters of slider times width: 0.5 at 1224
    // gives 459 and 1.0 at 100 gives 75. A slider of 0 or NaN gives 3, and a huge slider gives the
    // same 75 as 1.0.
    const Blur blurs[] = {{0.0f, 1000, 3}, {0.5f, 1224, 459}, {1.0f, 100, 75}, {0.001f, 6000, 3},
                          {3.0e38f, 100, 75}, {std::numeric_limits<float>::quiet_NaN(), 100, 3}};
    for (const Blur &b : blurs) {
        MP_ClearParams(&p);
        p.p[2][0] = b.smoothing;
        EXPECT_EQ(MP_calcGradientSharpenBlurRadius(&p, b.width), b.radius) << b.smoothing << " at " << b.width;
    }
}

TEST(GradientValues, MaskRadiusExponentAndWeights)
{
    MP_Params p;
    MP_ClearParams(&p);
    p.unit_kernel_multiplier = 1.0f;
    p.previewscalingfactor = 1.0f;
    // At both multipliers 1 the slider counts in fiftieths: 0.1 gives 5 and 1.0 gives 50. Zero
    // still gives a radius of 1, and 4.0 stays at 50.
    for (const auto &[slider, radius] : {std::pair{0.0f, 1}, {0.1f, 5}, {1.0f, 50}, {4.0f, 50}}) {
        p.p[0][0] = slider;
        EXPECT_EQ(MP_calcGradientRadius(&p), radius) << slider;
    }
    // These values fit 2.25 s^2 + 0.001, with s replaced by 1 - s in the inverted form. At 0.5
    // both forms agree, 0.5625 + 0.001; at 1.0 they part, 2.251 against 0.001. The exponent stays
    // above 0 even at the end of the slider.
    EXPECT_FLOAT_EQ(MP_calcGradientMaskExponent(0.5f, false), 0.5635f);
    EXPECT_FLOAT_EQ(MP_calcGradientMaskExponent(0.5f, true), 0.5635f);
    EXPECT_FLOAT_EQ(MP_calcGradientMaskExponent(1.0f, false), 2.251f);
    EXPECT_FLOAT_EQ(MP_calcGradientMaskExponent(1.0f, true), 0.001f);

    // The first argument is the numerator and the second the largest offset used below. At offset
    // 3 the weight is 6 / 4 = 1.5, at -3 it is -1.5, and the centre is 0. The absolute table holds
    // 1.5 on both sides.
    MP_FillGradientWeightTables(6, 8);
    EXPECT_EQ(MP_GradientWeights()[0], 0.0f);
    EXPECT_EQ(MP_GradientAbsWeights()[0], 0.0f);
    for (int k : {1, 3, 8}) {
        EXPECT_FLOAT_EQ(MP_GradientWeights()[k], 6.0f / static_cast<float>(k + 1));
        EXPECT_FLOAT_EQ(MP_GradientWeights()[-k], -6.0f / static_cast<float>(k + 1));
        EXPECT_EQ(MP_GradientAbsWeights()[-k], MP_GradientWeights()[k]);
    }
    // The mapping onto localexp that other operators rely on.
    EXPECT_EQ(&MP_GradientWeights()[-3], &localexp[0][497]);
    // Both accessors return a pointer to entry 500 of a localexp row, which is why negative
    // offsets are valid indices. The signed weights sit in row 0 and the absolute ones in row 1,
    // so filling these tables overwrites whatever another operator kept there.
    EXPECT_EQ(&MP_GradientAbsWeights()[2], &localexp[1][502]);
}

// ---------------------------------------------------------------------------
// Adaptive sharpening against a double-precision reference of the main task

struct SSharpenInput
{
    // source holds three interleaved channels per pixel, the two luminance planes one value per
    // pixel. All three are row by row without padding, so pixel x, y is at y * width + x, times 3
    // for source.
    int width;
    int height;
    std::vector<uint16_t> source;
    std::vector<uint16_t> luminance;
    std::vector<uint16_t> blurred;
};

double bilinear(const SSharpenInput &in, double x, double y, int c)
{
    // Clamping comes before the casts, so positions outside the picture read the border pixel and
    // the index can't go negative. At the last column x0 and x1 are the same and fx is 0. For x =
    // 2.25 the result is 0.75 of column 2 and 0.25 of column 3.
    x = std::clamp(x, 0.0, in.width - 1.0);
    y = std::clamp(y, 0.0, in.height - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, in.width - 1), y1 = std::min(y0 + 1, in.height - 1);
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) { return static_cast<double>(in.source[(yy * in.width + xx) * 3 + c]); };
    return (1 - fx) * ((1 - fy) * at(x0, y0) + fy * at(x0, y1)) + fx * ((1 - fy) * at(x1, y0) + fy * at(x1, y1));
}

struct SSharpenSettings
{
    // strength acts twice in the reference: it lengthens the sampling lines and it scales the step
    // away from their mean. window is the full width f, not a radius.
    double strength; // g
    double noise;
    double artifacts;
    double colour;
    int window; // f
};

// One pixel as the formulas describe it, in 16-bit units; -1 when the line
// length lies so close to a square that float and double may choose
// different sample counts.
double referenceChannel(const SSharpenInput &in, const SSharpenSettings &s, int x, int y, int channel, double out[3])
{
    const int W = in.width, H = in.height;
    // Integer halving turns f = 7 into a reach of 3. f = 1 would give 0 and no neighbours at all,
    // so the reach is raised to 1, a 3 x 3 window.
    const int h = std::max(1, s.window / 2);
    auto T = [&](int xx, int yy) { return static_cast<double>(in.blurred[yy * W + xx]); };
    auto Y = [&](int xx, int yy) { return static_cast<double>(in.luminance[yy * W + xx]); };
    double sx = 0, sy = 0;
    int count = 0;
    for (int dy = std::max(-h, -y); dy <= std::min(h, H - 1 - y); ++dy)
        for (int dx = std::max(-h, -x); dx <= std::min(h, W - 1 - x); ++dx) {
            // Both sides are signed so that a rise to the right or downwards gives a positive sum.
            // On a ramp of 10 per column a 3 x 3 window adds 10 for each of its six side pixels,
            // so sx is 60.
            const double d = T(x, y) - T(x + dx, y + dy);
            sx += dx < 0 ? d : (dx > 0 ? -d : 0.0);
            sy += dy < 0 ? d : (dy > 0 ? -d : 0.0);
            // Only pixels inside the picture are counted, the centre included, so at a border the
            // sum is divided by the size of the clipped window.
            ++count;
        }
    // This turns the sum into half the length of a sampling line in pixels. A rise of 700 per
    // column at f = 3 and g = 2 gives sx = 4200, and 4200 / 9 * 3 * 2 * 200 / 65535 is about 8.5.
    const double scale = 200.0 / 65535.0 / count * s.window * s.strength;
    const double gx = sx * scale, gy = sy * scale;
    const double length = 2.0 * std::hypot(gx, gy);
    const double root = std::sqrt(length);
    // A root near 0 is also near a whole number, but n is then 1 whichever way it rounds. Without
    // the 0.5 limit the case with strength 0, where each root is 0, would have no pixel left to
    // compare.
    if (std::fabs(root - std::round(root)) < 1e-3 && root > 0.5)
        return -1.0;
    // n is the number of steps, so each line has n + 1 samples. With gx = 8.5 and gy = 0 the
    // length is 17, its root 4.1 and n is 4: five samples on each of two lines, which is the 2 * n
    // + 2 the mean is divided by.
    const int n = std::max(1, static_cast<int>(root));
    double m[3] = {0, 0, 0};
    for (int t = 0; t <= n; ++t) {
        const double f = static_cast<double>(t) / n;
        for (int c = 0; c < 3; ++c) {
            // The first line runs along the gradient from one side of the pixel to the other, the
            // second at right angles to it. Both pass through the pixel's centre and have the same
            // length.
            m[c] += bilinear(in, x - gx + 2 * gx * f, y - gy + 2 * gy * f, c);
            m[c] += bilinear(in, x - gy + 2 * gy * f, y + gx - 2 * gx * f, c);
        }
    }
    double M = 0;
    int near = 0;
    for (int yy = std::max(0, y - 2); yy <= std::min(H - 1, y + 2); ++yy)
        for (int xx = std::max(0, x - 2); xx <= std::min(W - 1, x + 2); ++xx, ++near)
            M += std::fabs(Y(x, y) - Y(xx, yy));
    // N lowers the sharpening where the 5 x 5 neighbourhood is even. A mean difference of 0.01 has
    // the root 0.1, so noise 1 gives N = 0.1 and noise 0.75 gives 0.325. Noise 0 gives N = 1
    // everywhere.
    const double N = (std::sqrt(M / near / 65535.0) - 1.0) * s.noise + 1.0;
    double c0[3], sh[3];
    for (int c = 0; c < 3; ++c) {
        c0[c] = in.source[(y * W + x) * 3 + c] / 65535.0;
        const double mean = m[c] / (2 * n + 2) / 65535.0;
        // The pixel is pushed away from the line mean by strength, and N mixes that with the
        // unchanged value. Nothing is clamped yet, so sh may lie well outside 0..1.
        sh[c] = c0[c] * (1 - N) + (c0[c] - (mean - c0[c]) * s.strength) * N;
    }
    // q falls as the sharpened luminance departs from the original. The lower limit of 0 matters
    // because of the cube: a departure of 3 would give q = -2 and, with artifacts 1, K = -8, which
    // flips the direction of the sharpening. With a departure of 0.5, K is 0.125.
    const double q = std::max(0.0, 1.0 - std::fabs(kLumR * sh[0] + kLumG * sh[1] + kLumB * sh[2] - Y(x, y) / 65535.0));
    const double K = 1.0 - s.artifacts + q * q * q * s.artifacts;
    double t[3];
    for (int c = 0; c < 3; ++c)
        t[c] = c0[c] * (1 - K) + sh[c] * K;
    const double length0 = std::sqrt(c0[0] * c0[0] + c0[1] * c0[1] + c0[2] * c0[2]);
    // A black pixel has no colour direction, so it gets that of grey, 1 / sqrt(3) in each channel,
    // and the division by a zero length is skipped.
    double u[3] = {0.57735, 0.57735, 0.57735};
    if (length0 > 0)
        for (int c = 0; c < 3; ++c)
            u[c] = c0[c] / length0;
    double lu = kLumR * u[0] + kLumG * u[1] + kLumB * u[2];
    if (lu <= 0)
        lu = 0.001;
    // Dividing by the luminance of u makes u * J carry the luminance of t, scaled by colour. With
    // colour 1 the result has the source's direction and the sharpened luminance; with colour 0 it
    // is t alone.
    const double J = (kLumR * t[0] + kLumG * t[1] + kLumB * t[2]) / lu * s.colour;
    for (int c = 0; c < 3; ++c)
        out[c] = std::clamp(u[c] * J + t[c] * (1 - s.colour), 0.0, 1.0) * 65535.0;
    // The value is never negative after the clamp, so a caller can tell it from the -1 of a
    // skipped pixel. All three channels are in out as well, which is what the test reads.
    return out[channel];
}

SSharpenInput sharpenInput(int W, int H)
{
    SSharpenInput in{W, H, std::vector<uint16_t>(static_cast<size_t>(W) * H * 3),
                     std::vector<uint16_t>(static_cast<size_t>(W) * H), std::vector<uint16_t>(static_cast<size_t>(W) * H)};
    const CPicture photo = PhotoLikePicture(W, H);
    std::copy(photo.pixels.begin(), photo.pixels.end(), in.source.begin());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint16_t *s = &in.source[(y * W + x) * 3];
            // The shift rounds down, and the weights add up to less than 16384, so the sum always
            // fits 16 bits.
            in.luminance[y * W + x] = static_cast<uint16_t>((4898 * s[0] + 9617 * s[1] + 1867 * s[2]) >> 14);
            // A smooth field with gradients in both directions and a bend,
            // steep enough for lines of several samples.
            in.blurred[y * W + x] = static_cast<uint16_t>(9000 + 700 * x + 40 * x * y + 350 * y + (x * x) % 97);
        }
    return in;
}

TEST(GradientSharpenTask, MatchesTheDoubleReference)
{
    const SSharpenSettings cases[] = {
        // g, noise, artifacts, colour, f
        {2.0, 0.0, 0.0, 0.0, 3},
        {2.0, 1.0, 0.0, 0.0, 1},
        {1.4, 0.75, 0.75, 0.5, 7},
        {2.83, 0.0, 1.0, 1.0, 13},
        {0.0, 0.5, 0.5, 0.5, 5},
    };
    // The blurred field peaks below 58100 at this size, so its cast to 16 bits doesn't wrap. A
    // larger picture would need smaller slopes, since a wrap would put a false cliff into the
    // gradient.
    const SSharpenInput in = sharpenInput(29, 21);
    MP_Params p;
    MP_ClearParams(&p);
    p.lumr = static_cast<float>(kLumR);
    p.lumg = static_cast<float>(kLumG);
    p.lumb = static_cast<float>(kLumB);
    for (const SSharpenSettings &s : cases) {
        std::vector<uint16_t> out(in.source.size(), 0);
        STaskParamsV block;
        block.SetPictures(in.width, in.height, in.source.data(), out.data(), 6, 6);
        block.luminance = const_cast<uint16_t *>(in.luminance.data());
        block.blurred_luminance = const_cast<uint16_t *>(in.blurred.data());
        // The task takes the whole window f in radius and halves it itself, as the reference does.
        block.radius = s.window;
        block.strength = static_cast<float>(s.strength);
        block.noise_reduction = static_cast<float>(s.noise);
        block.artifacts = static_cast<float>(s.artifacts);
        block.colour_correction = static_cast<float>(s.colour);
        TaskFuncParams params = MP_MakeTaskParams(&block, &p);
        // One range over all rows runs the task in a single call, so row splitting plays no part
        // in this comparison.
        params.SetRange(0, in.height);
        MP_Task_calcPixelGradientSharpenReduced(params);

        int worst = 0, compared = 0;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                double expected[3];
                if (referenceChannel(in, s, x, y, 0, expected) < 0)
                    continue;
                ++compared;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(out[(y * in.width + x) * 3 + c]
                                                                                 - expected[c]))));
            }
        // The bilinear samples are mixed in 14-bit fixed point and the
        // strength multiplies their error.
        EXPECT_LE(worst, 4) << "g " << s.strength << " f " << s.window;
        // Pixels skipped by the reference must stay few: of 609 pixels at least 549 have to be
        // compared, or a good value of worst would mean little.
        EXPECT_GT(compared, in.width * in.height * 9 / 10);
    }
}

class GradientOperators : public COperatorTest
{
protected:
    void sharpen(float strength, float noise, float artifacts, float colour)
    {
        // The defaults go in first so that they can't replace the values set below. The argument
        // order differs from the slots: artifacts is slot 3 and noise is slot 4.
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = 0.2f;
        m_params.p[1][0] = strength;
        m_params.p[2][0] = 0.0f;
        m_params.p[3][0] = artifacts;
        m_params.p[4][0] = noise;
        m_params.p[5][0] = colour;
    }
    void blend(float radius, float exponent, float strength)
    {
        SetOperatorDefaults(&m_params, 5);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = exponent;
        m_params.p[2][0] = strength;
        SetCurve(&m_params, 4, 1.0f);
    }
};

// Black beside white at the strongest setting: the sharpened values lie far
// outside 0..1, and the artifact damping must not turn them around.
TEST_F(GradientOperators, HardEdgeKeepsBlackAndWhite)
{
    CPicture src(16, 8);
    // The expected picture is the source itself, since overshoot beyond black or white is cut off
    // at 0 and 65535.
    src.fill([](int x, int, int) { return static_cast<uint16_t>(x < 8 ? 0 : 65535); });
    for (float artifacts : {0.0f, 0.75f, 1.0f}) {
        sharpen(2.0f, 0.0f, artifacts, 0.0f);
        const CPicture dst = run(kGradientSharpen, src);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst.at(x, y, c), src.at(x, y, c)) << x << "," << y << " artifacts " << artifacts;
    }
}

// Colour correction 1 keeps each pixel's colour direction and gives it the
// sharpened luminance; a black pixel stays black.
TEST_F(GradientOperators, FullColourCorrectionKeepsTheHue)
{
    CPicture src = PhotoLikePicture(24, 16);
    // In the formulas a black pixel among brighter ones gets a negative luminance from the
    // sharpening, and grey times a negative number is clamped to 0 in each channel.
    for (int c = 0; c < 3; ++c)
        src.at(5, 5, c) = 0;
    sharpen(1.0f, 0.0f, 0.0f, 1.0f);
    const CPicture dst = run(kGradientSharpen, src);
    // An operator that copied its input would pass the ratio checks below, so the picture has to
    // change.
    EXPECT_FALSE(dst == src);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(5, 5, c), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const double r = src.at(x, y, 0), g = src.at(x, y, 1), b = src.at(x, y, 2);
            const double R = dst.at(x, y, 0), G = dst.at(x, y, 1), B = dst.at(x, y, 2);
            // A channel cut off at 65535 has lost its ratio to the others, and a source channel of
            // 0 gives no useful ratio, so such pixels are left out.
            if (std::max({R, G, B}) >= 65535.0 || std::min({r, g, b}) <= 0.0)
                continue;
            // Equal ratios up to the truncation of each channel.
            EXPECT_NEAR(R * g, G * r, 2.0 * (r + g)) << x << "," << y;
            // If each output is k times its source less a truncation below 1, the cross products
            // differ by less than b + g. The factor 2 leaves room for float rounding.
            EXPECT_NEAR(B * g, G * b, 2.0 * (b + g)) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------
// Gradient mask against a double-precision reference

struct SMaskCase
{
    bool inverted;
    float slider; // exponent slider, soften form
    int radius;
    int width;
};

TEST(GradientMaskTask, MatchesTheDoubleReference)
{
    // Exponents of 1 and more: below 1 the table's steps near 0 are larger
    // than any tolerance. A width of 40 also takes the eight-lane interior.
    const SMaskCase cases[] = {{false, 0.6667f, 4, 40}, {true, 0.6667f, 3, 17}, {false, 1.0f, 6, 40},
                               {true, 1.0f, 1, 9}};
    for (const SMaskCase &mc : cases) {
        const int W = mc.width, H = 15;
        const CPicture src = PhotoLikePicture(W, H);
        std::vector<float> lum(static_cast<size_t>(W) * H);
        std::vector<uint16_t> mask(static_cast<size_t>(W) * H, 0);
        auto params = std::make_unique<MP_Params>();
        MP_ClearParams(params.get());
        params->lumr = static_cast<float>(kLumR);
        params->lumg = static_cast<float>(kLumG);
        params->lumb = static_cast<float>(kLumB);
        params->kernel_exponent = 4.0f;
        // This call follows the setting of kernel_exponent, which shapes the table. The reference
        // below reads the row half-widths from the same record, so the test checks how the task
        // uses the kernel and not the kernel's shape.
        MP_setKernelSuperquadricTable(mc.radius, params.get());

        STaskParamsV block;
        block.SetPictures(W, H, src.data(), mask.data(), 6, 6);
        block.radius = mc.radius;
        // The plain form is used for inverted cases too, to keep the exponent at 1 or more: slider
        // 0.6667 gives about 1.001 here, while the inverted form would give about 0.25.
        block.exponent = MP_calcGradientMaskExponent(mc.slider, false);
        block.float_luminance = lum.data();
        TaskFuncParams p = MP_MakeTaskParams(&block, params.get());
        MP_RunTableStage(MP_TaskPre1_calcPixelGradient, p);
        p.SetRange(0, H);
        MP_TaskPre2_calcPixelGradient(p);
        // The tables are indexed by column offsets up to lx_max and by row offsets up to the
        // radius, so they have to reach the larger of the two.
        MP_FillGradientWeightTables(mc.radius, std::max<int>(mc.radius, params->lx_max));
        (mc.inverted ? MP_Task_calcPixelCalcInvertedGradient : MP_Task_calcPixelCalcGradient)(p);

        const double e = block.exponent;
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint16_t *s = &src.pixels[(static_cast<size_t>(y) * W + x) * 3];
                const double L = (s[0] * kLumR + s[1] * kLumG + s[2] * kLumB) / 65535.0;
                double gx = 0, gy = 0, ax = 0, ay = 0;
                for (int dy = std::max(-mc.radius, -y); dy <= std::min(mc.radius, H - 1 - y); ++dy) {
                    const int hw = params->lx[dy + 500];
                    // Weights shrink with distance and carry the side as their sign: at radius 4
                    // an offset of -1 weighs -2 and an offset of 3 weighs 1.
                    const double wy = dy == 0 ? 0.0 : (dy > 0 ? 1.0 : -1.0) * mc.radius / (std::abs(dy) + 1.0);
                    for (int dx = std::max(-hw, -x); dx <= std::min(hw, W - 1 - x); ++dx) {
                        const uint16_t *n = &src.pixels[(static_cast<size_t>(y + dy) * W + x + dx) * 3];
                        // Neighbours use the integer luminance and the centre the exact one, so
                        // white is 1 as L but 65527 / 65535 as F. In a row that isn't clipped,
                        // left and right weights cancel this offset in gx.
                        const double F = ((4898 * n[0] + 9617 * n[1] + 1867 * n[2]) >> 14) / 65535.0;
                        const double wx = dx == 0 ? 0.0 : (dx > 0 ? 1.0 : -1.0) * mc.radius / (std::abs(dx) + 1.0);
                        gx += (L - F) * wx;
                        gy += (L - F) * wy;
                        ax += std::fabs(wx);
                        ay += std::fabs(wy);
                    }
                }
                // The sum is divided by the weights really used, so clipping at a border doesn't
                // weaken the gradient. If one side is 0.1 brighter and the other equal, the result
                // is 5 * 0.1 / 2 = 0.25. A kernel with no side pixels leaves 0 and must not
                // divide.
                if (ax > 0)
                    gx = gx * 5 / ax;
                if (ay > 0)
                    gy = gy * 5 / ay;
                // The two directions are added, not combined as a root of squares, and the limit
                // of 1 keeps 1 - D from going negative under the power.
                const double D = std::min(1.0, std::fabs(gx) + std::fabs(gy));
                const double expected = 65535.0 * std::pow(mc.inverted ? 1.0 - D : D, e);
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(mask[y * W + x] - expected))));
            }
        EXPECT_LE(worst, 3) << (mc.inverted ? "inverted" : "gradient") << " R " << mc.radius << " width " << W;
    }
}

// A magnitude above 1 gives the full mask value, or none in the inverted form.
TEST(GradientMaskTask, SteepEdgeSaturates)
{
    const int W = 12, H = 5;
    CPicture src(W, H);
    src.fill([](int x, int, int) { return static_cast<uint16_t>(x < 6 ? 0 : 65535); });
    std::vector<float> lum(static_cast<size_t>(W) * H);
    auto params = std::make_unique<MP_Params>();
    MP_ClearParams(params.get());
    params->lumr = 0.299f;
    params->lumg = 0.587f;
    params->lumb = 0.114f;
    params->kernel_exponent = 4.0f;
    MP_setKernelSuperquadricTable(2, params.get());
    for (bool inverted : {false, true}) {
        // The fill value is neither of the two expected results, so a pixel the task fails to
        // write shows up.
        std::vector<uint16_t> mask(static_cast<size_t>(W) * H, 1234);
        STaskParamsV block;
        block.SetPictures(W, H, src.data(), mask.data(), 6, 6);
        block.radius = 2;
        block.exponent = MP_calcGradientMaskExponent(0.5f, inverted);
        block.float_luminance = lum.data();
        TaskFuncParams p = MP_MakeTaskParams(&block, params.get());
        MP_RunTableStage(MP_TaskPre1_calcPixelGradient, p);
        p.SetRange(0, H);
        MP_TaskPre2_calcPixelGradient(p);
        MP_FillGradientWeightTables(2, params->lx_max);
        (inverted ? MP_Task_calcPixelCalcInvertedGradient : MP_Task_calcPixelCalcGradient)(p);
        // Columns 5 and 6 touch the edge. There one whole side differs by about 1, which gives a
        // magnitude near 2.5 before the limit, so the exponent no longer matters.
        for (int y = 0; y < H; ++y)
            for (int x : {5, 6}) {
                EXPECT_EQ(mask[y * W + x], inverted ? 0 : 65535) << x << "," << y;
            }
        // Far from the edge the picture is flat: no gradient at all.
        EXPECT_EQ(mask[2 * W + 0], inverted ? 65535 : 0);
    }
}

// ---------------------------------------------------------------------------
// Blends

TEST(GradientBlendTask, FixedPointMix)
{
    struct Case
    {
        float strength;
        uint16_t mask;
        uint16_t expected;
    };
    // e = ((mask >> 2) q) >> 14, channel = (s (16384 - e) + p e) >> 14.
    const Case cases[] = {{1.0f, 65535, 49997}, {0.5f, 65535, 29997}, {1.0f, 0, 10000}, {0.0f, 65535, 10000},
                          {1.0f, 3, 10000}};
    // Strength 1 with a full mask gives e = 16383, not 16384, so one part of the source remains:
    // (10000 + 50000 * 16383) >> 14 = 49997. Strength 0.5 gives e = 8191 and 29997. A mask of 3 is
    // shifted to 0 and leaves the source.
    for (const Case &c : cases) {
        const uint16_t src[3] = {10000, 10000, 10000};
        const uint16_t processed[3] = {50000, 50000, 50000};
        uint16_t dst[3] = {0, 0, 0};
        uint16_t mask = c.mask;
        STaskParamsV block;
        block.SetPictures(1, 1, src, dst, 6, 6);
        block.second_picture = &mask;
        block.processed = processed;
        block.blend_strength = c.strength;
        // The record is null, so this task has to find all it needs in the block.
        TaskFuncParams p = MP_MakeTaskParams(&block, nullptr);
        p.SetRange(0, 1);
        MP_Taskblend_calcPixelGradientReduced(p);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(dst[k], c.expected) << c.strength << " mask " << c.mask;
    }
}

// Soften changes flat areas and leaves edges, HD sharpen the other way round.
TEST_F(GradientOperators, SoftenWorksOnFlatAreasAndHDSharpenOnEdges)
{
    CPicture src = NoisePicture(40, 20, 9);
    // Left half: gentle noise on grey; right half: hard stripes.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                src.at(x, y, c) = x < 20 ? static_cast<uint16_t>(30000 + src.at(x, y, c) % 2000)
                                         : static_cast<uint16_t>(((x / 2) & 1) ? 60000 : 4000);
    // The sum covers rows 4 to 15 and the given columns. Both column ranges below are 12 wide and
    // stay 4 pixels away from the borders and the seam at 20, so the totals can be compared
    // directly.
    auto change = [&](const CPicture &dst, int x0, int x1) {
        long sum = 0;
        for (int y = 4; y < 16; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(dst.at(x, y, c) - src.at(x, y, c));
        return sum;
    };
    blend(0.1f, 0.5f, 1.0f);
    const CPicture soft = run(kSoften, src);
    // The settings are written again because a run completes the record it is given, and both
    // operators should start from the same one.
    blend(0.1f, 0.5f, 1.0f);
    const CPicture hd = run(kHDSharpen, src);
    EXPECT_GT(change(soft, 4, 16), change(soft, 24, 36));
    EXPECT_GT(change(hd, 24, 36), change(hd, 4, 16));
}

// The counter is raised before the comparison, so requests 1 to 3 pass and the fourth is the first
// refused. It must go back to 0 before each run that installs the hook.
std::atomic<int> s_allocations{0};

// The blends' own three buffers are granted, everything after them (the
// local-contrast run's) refused.
bool refuseAfterThree(size_t) { return ++s_allocations > 3; }

TEST_F(GradientOperators, BlendsRestoreRecordAndProgress)
{
    const CPicture src = PhotoLikePicture(30, 20);
    for (const char *kernel : {kSoften, kHDSharpen}) {
        for (bool failing : {false, true}) {
            blend(0.1f, 0.5f, 1.0f);
            CPicture dst = FlatPicture(30, 20, 1, 2, 3);
            ASSERT_EQ(RunOperator(kernel, src, dst, m_params), 0); // completes the record
            // The copy is taken after a complete run, so fields filled in by the first run don't
            // count as changes in the second.
            const MP_Params before = m_params;
            const CPicture unwritten = FlatPicture(30, 20, 1, 2, 3);
            dst = unwritten;
            RecordedProgress().clear();
            const MP_ProgressSink previous = MP_GetProgressSink();
            MP_SetProgressSink(RecordProgress);
            s_allocations = 0;
            MP_ClearBuffer();
            if (failing)
                MP_SetAllocationRefusal(refuseAfterThree);
            const int result =
                MP_UI_executeKernel(kernel, 30, 20, src.data(), dst.data(), 6, 6, &m_params, 0, 0.2f, 0.6f);
            // The hook and the sink are put back before the checks, because a failing ASSERT
            // leaves the test at once and would pass them on to later tests.
            MP_SetAllocationRefusal(nullptr);
            MP_SetProgressSink(previous);

            EXPECT_EQ(result, failing ? -1 : 0) << kernel;
            EXPECT_EQ(std::memcmp(&before, &m_params, sizeof(MP_Params)), 0) << kernel << " changed the record";
            EXPECT_FLOAT_EQ(_progressstart, 0.2f) << kernel;
            EXPECT_FLOAT_EQ(_progressdelta, 0.6f) << kernel;
            // A failed run must leave the destination exactly as it was, and a successful one must
            // have written to it.
            EXPECT_EQ(dst == unwritten, failing) << kernel;
            ASSERT_FALSE(RecordedProgress().empty());
            EXPECT_TRUE(std::is_sorted(RecordedProgress().begin(), RecordedProgress().end())) << kernel;
            EXPECT_GE(RecordedProgress().front(), 0.2f);
            EXPECT_LE(RecordedProgress().back(), 0.8f + 1e-6f);
            // The mask pass reports the first half of the share.
            EXPECT_FLOAT_EQ(RecordedProgress().front(), 0.5f) << kernel;
            // The call gets start 0.2 and share 0.6, so only a run that finishes reaches 0.8. A
            // failed one may stop earlier, though its reports still have to rise and stay in
            // range.
            if (!failing) {
                EXPECT_FLOAT_EQ(RecordedProgress().back(), 0.8f) << kernel;
            }
        }
    }
}

} // namespace
