// Local contrast and its masked variant: derived values, the detail mask,
// and a slow double-precision reference of the main pass.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_reciprocal.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kPlain = "MP_calcPixelLocalContrast";
constexpr const char *kMasked = "MP_calcPixelMaskLocalContrast";

class LocalContrast : public COperatorTest
{
protected:
    void plain(float radius, float strength, float curve)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        SetCurve(&m_params, 2, curve);
    }
    // The masked operator with the plain operator's mask: sensitivity 0.8,
    // no bias, blur 20 x previewscalingfactor, not inverted.
    void masked(float radius, float strength, float curve, float show)
    {
        SetOperatorDefaults(&m_params, 8);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        m_params.p[2][0] = 0.8f;
        m_params.p[3][0] = 0.4f;
        m_params.p[4][0] = 0.5f;
        m_params.p[5][0] = 0.0f;
        m_params.p[6][0] = show;
        SetCurve(&m_params, 7, curve);
    }
};

TEST(LocalContrastGain, StrengthMapping)
{
    EXPECT_EQ(MP_calcLocalContrastGain(0.25f), 0.0f);
    EXPECT_NEAR(MP_calcLocalContrastGain(1.0f), 7.5f, 1e-5f);
    EXPECT_NEAR(MP_calcLocalContrastGain(0.0f), -1.25f, 1e-6f);
    EXPECT_NEAR(MP_calcLocalContrastGain(0.625f), 5.0f * 1.5f * std::pow(0.5f, 0.75f), 1e-5f);
}

TEST(LocalContrastDetail, FlatNeighbourhoodAtSensitivity08)
{
    // q = 0.0853527, b = 2.08e-05: a flat neighbourhood gives about 26,113.
    const float q = 0.8f - 0.799f * std::pow(0.8f, 0.5f);
    const float b = ((1.0f - 0.8f) * 0.99f + 0.01f) * 0.0001f;
    EXPECT_NEAR(q, 0.0853527f, 1e-6f);
    EXPECT_NEAR(b, 2.08e-05f, 1e-10f);

    std::vector<uint16_t> luminance(5 * 4, 31000), mask(5 * 4, 0);
    STaskParamsV block;
    block.width = 5;
    block.height = 4;
    block.luminance = luminance.data();
    block.mask = mask.data();
    block.detail_value = 0.8f;
    block.tone_bias = 0.0f;
    for (float gain : {1.0f, -1.0f}) {
        block.mask_gain = gain;
        TaskFuncParams params = MP_MakeTaskParams(&block, nullptr);
        params.SetRange(0, 4);
        MP_TaskPreDetf323x3_calcPixelLocalContrast(params);
        for (uint16_t v : mask) {
            const int d = gain > 0.0f ? v : 65535 - v;
            EXPECT_NEAR(d, 26113, 2);
            EXPECT_EQ(d, static_cast<int>(65535.0f * std::pow(b, q)));
        }
    }
}

TEST_F(LocalContrast, TablesAfterARun)
{
    plain(0.02f, 1.0f, 1.0f);
    run(kPlain, PhotoLikePicture(12, 9));
    EXPECT_EQ(MP_temp3_table[0], 0.0f);
    EXPECT_NEAR(MP_temp3_table[65535], 1.0f, 1e-6f);
    EXPECT_NEAR(MP_temp3_table[32768], std::pow(32768.0 / 65535.0, 1.0 + 4.0 * 32768.0 / 65535.0), 1e-6);
    EXPECT_FLOAT_EQ(MP_temp4_table[65536], 1.0f / 0.0100000007f);
    for (int i : {1, 100, 65535}) {
        EXPECT_EQ(MP_temp4_table[65536 + i], MP_temp4_table[65536 - i]);
        EXPECT_NEAR(MP_temp4_table[65536 + i], 1.0 / (i / 65535.0 + 0.01), 1e-3);
    }
}

TEST_F(LocalContrast, NeutralStrengthIsSkippedByTheDispatcher)
{
    // Strength 0.25 with the normal layer method: the registry skips the run.
    plain(0.05f, 0.25f, 1.0f);
    const CPicture src = PhotoLikePicture(24, 16);
    EXPECT_TRUE(run(kPlain, src) == src);
}

TEST_F(LocalContrast, NeutralStrengthOnlyDarkensDetail)
{
    // G = 0 keeps each pixel's luminance; the masked operator (not skipped)
    // scales detailed pixels by about L / (L + 0.001).
    masked(0.05f, 0.25f, 1.0f, 0.0f);
    const CPicture src = PhotoLikePicture(24, 16);
    const CPicture dst = run(kMasked, src);
    bool changed = false;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int s = src.at(x, y, c);
                const int d = dst.at(x, y, c);
                EXPECT_LE(d, s);
                // L >= 1000/65535 here would give at most 6.6 %; be generous
                EXPECT_GE(d, s - s / 10 - 1);
                changed = changed || d != s;
            }
    EXPECT_TRUE(changed);
}

TEST_F(LocalContrast, EqualDetailValuesLeaveTheSource)
{
    // A flat picture: every detail value is equal, the stretch maps all to 0.
    for (const char *kernel : {kPlain, kMasked}) {
        if (kernel == kPlain)
            plain(0.05f, 1.0f, 1.0f);
        else
            masked(0.05f, 1.0f, 1.0f, 0.0f);
        const CPicture src = FlatPicture(13, 7, 40000, 30000, 20000);
        EXPECT_TRUE(run(kernel, src) == src) << kernel;
    }
}

TEST_F(LocalContrast, StretchedMaskEndsAt65532)
{
    // Mask show at full strength with a curve at 1 paints the grey picture
    // (16383 * mask) >> 14; the stretched maximum 65532 gives 65527.
    masked(0.05f, 1.0f, 1.0f, 1.0f);
    const CPicture dst = run(kMasked, PhotoLikePicture(32, 24));
    int largest = 0, smallest = 65535;
    for (int y = 0; y < dst.height; ++y)
        for (int x = 0; x < dst.width; ++x) {
            EXPECT_EQ(dst.at(x, y, 0), dst.at(x, y, 1));
            EXPECT_EQ(dst.at(x, y, 0), dst.at(x, y, 2));
            largest = std::max<int>(largest, dst.at(x, y, 0));
            smallest = std::min<int>(smallest, dst.at(x, y, 0));
        }
    EXPECT_EQ(largest, (16383 * 65532) >> 14);
    EXPECT_EQ(smallest, 0);
}

TEST_F(LocalContrast, ShowThresholdAndInvertSwitch)
{
    const CPicture src = PhotoLikePicture(20, 14);
    masked(0.05f, 1.0f, 1.0f, 0.0f);
    const CPicture none = run(kMasked, src);
    masked(0.05f, 1.0f, 1.0f, 2.0f / 16384.0f);
    EXPECT_TRUE(run(kMasked, src) == none); // m = 2 shows nothing
    masked(0.05f, 1.0f, 1.0f, 0.0f);
    m_params.p[5][0] = 0.59f;
    EXPECT_TRUE(run(kMasked, src) == none);
    masked(0.05f, 1.0f, 1.0f, 0.0f);
    m_params.p[5][0] = 0.6f;
    EXPECT_FALSE(run(kMasked, src) == none);
}

TEST_F(LocalContrast, InPlaceEqualsOutOfPlaceForBothMainTasks)
{
    const CPicture src = PhotoLikePicture(31, 19);
    struct Case { const char *kernel; int layerRow; float opacity; };
    for (const Case &c : {Case{kPlain, 3, 100.0f}, Case{kPlain, 3, 70.0f}, Case{kMasked, 8, 100.0f},
                          Case{kMasked, 8, 70.0f}}) {
        const auto setup = [&] {
            if (c.kernel == kPlain)
                plain(0.03f, 0.9f, 1.0f);
            else
                masked(0.03f, 0.9f, 1.0f, 0.0f);
            m_params.p[c.layerRow][1] = c.opacity;
        };
        setup();
        const CPicture out = run(c.kernel, src);
        EXPECT_FALSE(out == src);
        CPicture picture = src;
        setup();
        ASSERT_EQ(RunOperatorInPlace(c.kernel, picture, m_params), 0);
        EXPECT_TRUE(picture == out) << c.kernel << " opacity " << c.opacity;
    }
}

// loopstep 3 with a radius below the step: r = 1, and the windows of row 0
// and column 0 hold no sample. Their luminance difference counts as 0, so no
// boost reaches them whatever the strength: they come out as at any other
// strength (only the detail mix remains), never black from a 0 / 0.
TEST_F(LocalContrast, EmptyWindowsCountNoDifference)
{
    const CPicture src = NoisePicture(8, 6, 11);
    CPicture strong(8, 6), weak(8, 6);
    plain(0.002f, 1.0f, 1.0f);
    m_params.loopstep = 3;
    ASSERT_EQ(RunOperator(kPlain, src, strong, m_params), 0);
    const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
    ASSERT_GT(k.step, 1);
    ASSERT_EQ(k.radius, 1);
    plain(0.002f, 0.3f, 1.0f);
    m_params.loopstep = 3;
    ASSERT_EQ(RunOperator(kPlain, src, weak, m_params), 0);

    int differentElsewhere = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) {
                if (x == 0 || y == 0) {
                    EXPECT_EQ(strong.at(x, y, c), weak.at(x, y, c)) << x << "," << y;
                    EXPECT_GT(strong.at(x, y, c), 0) << x << "," << y;
                } else {
                    differentElsewhere += strong.at(x, y, c) != weak.at(x, y, c);
                }
            }
    EXPECT_GT(differentElsewhere, 0); // where windows hold samples the strength counts
}

// The window sums with the reciprocal lanes (where the processor has them)
// give the division's pictures bit for bit: interior and clipped groups of
// eight (the preset's window on a picture wider and one narrower than it),
// interiors whose length leaves single pixels, pictures narrower than eight,
// a sampling step with empty windows, the full task and the masked operator,
// on 1, 3 and 8 threads.
TEST_F(LocalContrast, ReciprocalLanesGiveTheDivisionsBits)
{
    std::vector<float> divisors(65536);
    for (int j = 0; j < 65536; ++j)
        divisors[j] = static_cast<float>(j) * 1.52590219e-05f + 0.0100000007f;
    if (MP_CanUseReciprocalLanes()) {
        EXPECT_TRUE(MP_ReciprocalLanesExact(divisors.data(), divisors.size()));
    }

    struct Case
    {
        const char *name;
        CPicture src;
        float radius;
        float strength;
        int loopstep;
        bool region;
        bool maskedOperator;
    };
    const Case cases[] = {
        {"photo 300x23, preset window", PhotoLikePicture(300, 23), 0.5f, 0.6f, 0, false, false},
        {"photo 203x30, window wider than the picture", PhotoLikePicture(203, 30), 0.5f, 0.6f, 0, false, false},
        {"noise 61x17, small window", NoisePicture(61, 17, 5), 0.02f, 1.0f, 0, false, false},
        {"noise 8x5, one group", NoisePicture(8, 5, 9), 0.5f, 1.0f, 0, false, false},
        {"photo 7x9, narrower than eight", PhotoLikePicture(7, 9), 0.05f, 1.0f, 0, false, false},
        {"noise 45x12, step 3 with empty windows", NoisePicture(45, 12, 3), 0.002f, 1.0f, 3, false, false},
        {"photo 97x31, full task", PhotoLikePicture(97, 31), 0.1f, 0.8f, 0, true, false},
        {"photo 70x20, masked operator", PhotoLikePicture(70, 20), 0.1f, 0.8f, 0, false, true},
    };
    const auto settings = [&](const Case &c) {
        if (c.maskedOperator) {
            masked(c.radius, c.strength, 1.0f, 0.0f);
        } else {
            plain(c.radius, c.strength, 1.0f);
            if (c.region)
                m_params.p[4][0] = 3.0f; // a region set that weighs every pixel 1
        }
        if (c.loopstep > 0)
            m_params.loopstep = c.loopstep;
    };
    const char *kernel[] = {kPlain, kMasked};
    const int before = MP_UI_GetIdealThreadCount();
    for (const Case &c : cases) {
        for (const int threads : {1, 3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture lanes(c.src.width, c.src.height), division(c.src.width, c.src.height);
            settings(c);
            ASSERT_EQ(RunOperator(kernel[c.maskedOperator], c.src, lanes, m_params), 0) << c.name;
            MP_SetReciprocalLanes(false);
            settings(c);
            const int result = RunOperator(kernel[c.maskedOperator], c.src, division, m_params);
            MP_SetReciprocalLanes(true);
            ASSERT_EQ(result, 0) << c.name;
            EXPECT_TRUE(lanes == division) << c.name << ", " << threads << " threads";
            EXPECT_FALSE(lanes == c.src) << c.name;
        }
    }
    MP_UI_SetIdealThreadCount(before);
}

TEST_F(LocalContrast, ProgressEndsHalfAShareOnAndCallerRestores)
{
    plain(0.03f, 0.9f, 1.0f);
    const CPicture src = PhotoLikePicture(16, 12);
    CPicture dst(16, 12);
    ASSERT_EQ(RunOperator(kPlain, src, dst, m_params), 0); // completes the record
    _progressstart = 0.2f;
    _progressdelta = 0.4f;
    // a composite caller saves and restores the progress state
    const float start = _progressstart, delta = _progressdelta;
    ASSERT_EQ(MP_UI_executeKernel(kPlain, 16, 12, src.data(), dst.data(), 6, 6, &m_params, -1, start, delta), 0);
    _progressstart = start;
    _progressdelta = delta;
    ASSERT_EQ(MP_calcPixelLocalContrast(16, 12, src.data(), dst.data(), 6, 6, &m_params), 0);
    EXPECT_FLOAT_EQ(_progressstart, 0.4f);
    EXPECT_FLOAT_EQ(_progressdelta, 0.2f);
}

TEST_F(LocalContrast, PanoramaRollEquivariance)
{
    // Columns wrap, rows do not: the 3 x 3 detail of the first and last
    // column leaves rows beyond the picture out, where inner columns repeat
    // the edge row, so rolling is exact only when the rows next to the top
    // and bottom edge stay flat after the min/max pre-smoothing (three rows
    // each). The mask blur (preview scale below 0.05) is off here.
    // On the wider picture most columns lie in the interior segment, where
    // eight pixels are summed at once: rolling moves pixels between that
    // path and the wrapped one, which must agree to the bit.
    MP_UI_SetPanoramaMode(1);
    struct Case { int width; float radius; std::vector<int> rolls; };
    const Case cases[] = {{20, 0.75f, {1, 7, 19}}, {64, 0.3f, {1, 3, 9, 33}}}; // radius 15 and 6
    for (const Case &c : cases) {
        CPicture src = PhotoLikePicture(c.width, 11);
        for (int y : {0, 1, 2, 8, 9, 10})
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    src.at(x, y, k) = static_cast<uint16_t>(20000 + 5000 * k);
        const auto setup = [&] {
            plain(0.03f, 0.9f, 1.0f);
            m_params.previewscalingfactor = 0.04f;
            m_params.p[0][0] = c.radius;
        };
        setup();
        const CPicture dst = run(kPlain, src);
        EXPECT_FALSE(dst == src);
        for (int k : c.rolls) {
            setup();
            EXPECT_TRUE(run(kPlain, RollColumns(src, k)) == RollColumns(dst, k)) << c.width << " roll " << k;
        }
    }
}

// ---- Slow reference of the main pass ----------------------------------------
// Straight from the formulas, in double precision: the pre-smoothed picture
// comes from the min/max filter run on its own, the mask from the masked
// operator's mask show; the window is the stepped, clipped kernel window.
//
// The boost is read from a table of whole differences. Where the exact
// difference lies within a fraction of a level of a whole number, single
// precision sums may land on either side, so the reference gives the range
// of results of the neighbouring table entries.
struct SExpected
{
    int low = 65535;
    int high = 0;
    bool leavesRange = false; // a boosted channel X * ratio leaves 0..1

    bool holds(int value, int tolerance) const { return value >= low - tolerance && value <= high + tolerance; }
};

struct SReference
{
    const CPicture &src;
    const std::vector<int> &lum;
    const std::vector<int> &mask;
    const MP_Params &p;
    int radius;
    int step;
    double gain;

    static double boost(int j)
    {
        const double d = j / 65535.0;
        return std::pow(d, 1.0 + 4.0 * d);
    }

    // clampBefore: the full task clamps the boosted channel before the mix,
    // the neutral (split) task clamps the mixed result.
    SExpected pixel(int x, int y, int c, bool clampBefore, double opacity = 1.0) const
    {
        const int w = src.width, h = src.height;
        const double X = src.at(x, y, c) / 65535.0;
        const int D = mask[y * w + x];
        const int e = lum[y * w + x];
        SExpected out;
        const auto add = [&](double T) {
            const double blended = opacity * T + (1.0 - opacity) * X;
            const int v = static_cast<int>(std::clamp(blended, 0.0, 1.0) * 65535.0);
            out.low = std::min(out.low, v);
            out.high = std::max(out.high, v);
        };
        if (D < 256) {
            add(X);
            return out;
        }
        double sw = 0.0, sy = 0.0;
        int u = -radius;
        while (y + u < 0)
            u += step;
        for (int dy = u; dy <= radius && y + dy < h; dy += step) {
            const int half = std::clamp<int>(p.lx[dy + 500], 0, 500);
            int first = -half;
            while (x + first < 0)
                first += step;
            for (int dx = first; dx <= half && x + dx < w; dx += step) {
                const int v = lum[(y + dy) * w + x + dx];
                const double o = std::exp(-(dx * dx + dy * dy) / (2.0 * radius * radius))
                    / (std::abs(v - e) / 65535.0 + 0.01);
                sw += o;
                sy += o * v;
            }
        }
        // A window without samples counts a difference of 0.
        const double difference = sw > 0.0 ? e - sy / sw : 0.0;
        const double L = e / 65535.0;
        const double J = D / 65535.0;
        const double amount = std::abs(difference);
        const int lowIndex = static_cast<int>(std::max(amount - 0.5, 0.0));
        const int highIndex = std::min(static_cast<int>(amount + 0.5), 65535);
        for (int j = lowIndex; j <= highIndex; ++j) {
            const double t = gain * boost(j);
            const double ratio = (difference < 0.0 ? L - t : L + t) / (L + 0.001);
            out.leavesRange = out.leavesRange || X * ratio < 0.0 || X * ratio > 1.0;
            if (clampBefore)
                add(X * (1.0 - J) + J * std::clamp(X * ratio, 0.0, 1.0));
            else
                add(X * std::max((1.0 - J) + J * ratio, 0.0));
        }
        return out;
    }
};

class LocalContrastReference : public LocalContrast
{
protected:
    // Luminance of the pre-smoothed picture and detail mask of src for the
    // plain operator at the given radius and strength.
    void inputs(const CPicture &src, float radius, float strength, std::vector<int> &lum, std::vector<int> &mask)
    {
        const int w = src.width, h = src.height;
        MP_Params filter;
        SetOperatorDefaults(&filter, 2);
        filter.p[0][0] = 0.5f;
        const float curve[12] = {0.0f, 1.0f, 0.2f, 1.0f, 0.4f, 1.0f, 0.6f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f};
        std::copy(std::begin(curve), std::end(curve), filter.p[1]);
        CPicture smoothed(w, h);
        ASSERT_EQ(RunOperator("MP_calcPixelDeNoiseMinMax", src, smoothed, filter), 0);
        // The mask, read back from the masked operator's mask show.
        masked(radius, strength, 1.0f, 1.0f);
        const CPicture shown = run(kMasked, src);
        lum.assign(static_cast<size_t>(w) * h, 0);
        mask.assign(static_cast<size_t>(w) * h, 0);
        const int wr = static_cast<int>(16384.0f * m_params.lumr);
        const int wg = static_cast<int>(16384.0f * m_params.lumg);
        const int wb = static_cast<int>(16384.0f * m_params.lumb);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                lum[y * w + x] = (wr * smoothed.at(x, y, 0) + wg * smoothed.at(x, y, 1)
                                  + wb * smoothed.at(x, y, 2)) >> 14;
                mask[y * w + x] = (shown.at(x, y, 0) * 16384 + 16382) / 16383;
            }
    }
};

TEST_F(LocalContrastReference, MatchesSlowReference)
{
    for (const auto &[w, h] : {std::pair{32, 24}, {17, 11}}) {
        const CPicture src = PhotoLikePicture(w, h);
        for (float strength : {0.3f, 0.15f}) {
            std::vector<int> lum, mask;
            inputs(src, 0.02f, strength, lum, mask);
            for (float opacity : {100.0f, 80.0f}) {
                plain(0.02f, strength, 1.0f);
                m_params.p[3][1] = opacity;
                const CPicture dst = run(kPlain, src);
                const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
                const SReference ref{src, lum, mask, m_params, k.radius, k.step,
                                     static_cast<double>(MP_calcLocalContrastGain(strength))};
                int misses = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < 3; ++c)
                            misses += !ref.pixel(x, y, c, opacity < 100.0f, opacity / 100.0).holds(dst.at(x, y, c), 1);
                EXPECT_EQ(misses, 0) << w << "x" << h << " strength " << strength << " opacity " << opacity;
                EXPECT_FALSE(dst == src);
            }
        }
    }
}

// The two main tasks at a normal blend and full opacity: the split task runs
// without region shapes, the full task with a region set that covers every
// pixel at weight 1. Each matches its formula on every pixel, also at the
// picture borders, on pictures narrower than the window (no interior
// segment), with a sampling step above 1 and at a strong gain; where no
// boosted channel leaves 0..1 the two agree with each other. Where one does,
// they part by design: the full task clamps the boosted channel before the
// mix, the split task the mixed result.
TEST_F(LocalContrastReference, FullAndSplitTasksMatchTheReferenceAtTheBorders)
{
    struct Case
    {
        const char *name;
        CPicture src;
        float radius;
        float strength;
    };
    std::vector<Case> cases = {
        {"photo 37x21", PhotoLikePicture(37, 21), 0.02f, 1.0f}, // the pictures of the operator kit
        {"noise 19x9", NoisePicture(19, 9, 7), 0.02f, 1.0f},
        {"noise 9x13 narrow", NoisePicture(9, 13, 3), 0.02f, 0.6f},
        {"photo 64x40 step 3", PhotoLikePicture(64, 40), 0.1f, 0.6f},
        {"photo 150x40 window wider than the picture", PhotoLikePicture(150, 40), 0.5f, 0.6f},
        {"noise 41x3 step 2", NoisePicture(41, 3, 5), 0.05f, 0.45f},
    };
    // A reach of 5 on every width from no interior (below 11 columns) to
    // interiors of every length modulo the eight pixels summed at once.
    for (int w = 6; w <= 34; ++w)
        cases.push_back({"photo width sweep", PhotoLikePicture(w, 8), 0.02f, 0.8f});
    for (const Case &c : cases) {
        const int w = c.src.width, h = c.src.height;
        std::vector<int> lum, mask;
        inputs(c.src, c.radius, c.strength, lum, mask);
        plain(c.radius, c.strength, 1.0f);
        const CPicture split = run(kPlain, c.src);
        const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
        const SReference ref{c.src, lum, mask, m_params, k.radius, k.step,
                             static_cast<double>(MP_calcLocalContrastGain(c.strength))};
        plain(c.radius, c.strength, 1.0f);
        m_params.p[4][0] = 3.0f; // a region set of a type outside both lists: weight 1 everywhere
        const CPicture full = run(kPlain, c.src);
        ASSERT_NE(m_params.geometry_needed, 0) << c.name;

        int splitMisses = 0, fullMisses = 0, apart = 0, inRange = 0, detailed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const SExpected after = ref.pixel(x, y, ch, false);
                    const SExpected before = ref.pixel(x, y, ch, true);
                    const bool s = after.holds(split.at(x, y, ch), 1);
                    const bool f = before.holds(full.at(x, y, ch), 1);
                    splitMisses += !s;
                    fullMisses += !f;
                    if ((!s && splitMisses <= 3) || (!f && fullMisses <= 3))
                        ADD_FAILURE() << c.name << " " << w << "x" << h << " at " << x << "," << y << "," << ch
                                      << ": split " << split.at(x, y, ch) << " (" << after.low << ".."
                                      << after.high << "), full " << full.at(x, y, ch) << " (" << before.low
                                      << ".." << before.high << ")";
                    detailed += mask[y * w + x] >= 256;
                    if (!after.leavesRange) {
                        ++inRange;
                        // Both tasks may take either neighbouring table entry.
                        const int spread = after.high - after.low;
                        if (std::abs(split.at(x, y, ch) - full.at(x, y, ch)) > spread + 2)
                            ++apart;
                    }
                }
        const std::string name = std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h);
        EXPECT_EQ(splitMisses, 0) << name;
        EXPECT_EQ(fullMisses, 0) << name;
        EXPECT_EQ(apart, 0) << name;
        EXPECT_GT(detailed, 0) << name;
        EXPECT_GT(inRange, 0) << name;
        EXPECT_FALSE(split == c.src) << name;

        // The rows of a task do not depend on how the picture was split.
        for (int threads : {1, 3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            plain(c.radius, c.strength, 1.0f);
            EXPECT_TRUE(run(kPlain, c.src) == split) << name << " split, " << threads << " threads";
            plain(c.radius, c.strength, 1.0f);
            m_params.p[4][0] = 3.0f;
            EXPECT_TRUE(run(kPlain, c.src) == full) << name << " full, " << threads << " threads";
        }
    }
}

} // namespace

namespace {

// Refuses exactly one heap request: the n-th one of a given size.
struct SRefuseOne
{
    static inline size_t bytes = 0;
    static inline int nth = 0;
    static inline int seen = 0;
    static bool refuse(size_t size)
    {
        if (size != bytes)
            return false;
        return ++seen == nth;
    }
};

// The min/max pre-filter is the first stage of local contrast and, through
// it, of gradient soften and HD sharpen. When it cannot get its scratch
// picture it writes nothing, and an operator that went on would take the
// detail of an unwritten picture: each of them must refuse instead.
TEST(LocalContrastPreFilter, FailureLeavesTheDestinationAndReportsIt)
{
    COperatorStateGuard state;
    const unsigned w = 21;
    const unsigned h = 13;
    const size_t plane = static_cast<size_t>(w) * h * sizeof(uint16_t);
    // The filter's scratch request of one luminance plane, counted among the
    // requests of that size: after the operator's own detail mask (local
    // contrast) or its gradient mask and detail mask (gradient operators).
    struct Case
    {
        const char *kernel;
        int nth;
    };
    const Case cases[] = {{kPlain, 2},
                          {kMasked, 2},
                          {"MP_calcPixelGradientSoften", 3},
                          {"MP_calcPixelGradientHDSharpen", 3}};
    const CPicture src = PhotoLikePicture(w, h);
    const CPicture before = FlatPicture(w, h, 1, 2, 3);
    for (const Case &c : cases) {
        MP_Params p;
        OperatorEntry(c.kernel).active(&p);
        CPicture dst = before;
        ASSERT_EQ(RunOperator(c.kernel, src, dst, p), 0) << c.kernel; // completes the record
        ASSERT_FALSE(dst == before) << c.kernel;
        dst = before;
        MP_ClearBuffer(); // the filter must ask for its scratch picture
        SRefuseOne::bytes = plane;
        SRefuseOne::nth = c.nth;
        SRefuseOne::seen = 0;
        MP_SetAllocationRefusal(SRefuseOne::refuse);
        const int result = MP_UI_executeKernel(c.kernel, w, h, src.data(), dst.data(), 6, 6, &p, -1, 0.0f, 1.0f);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_GE(SRefuseOne::seen, c.nth) << c.kernel;
        EXPECT_EQ(result, -1) << c.kernel;
        EXPECT_TRUE(dst == before) << c.kernel;
    }
    MP_ClearBuffer();
}

// Working pictures beyond preview sizes go with the run: the streak glows run
// local contrast first and need that memory next, and a 24 MP photo's mask,
// smoothed copy and luminance (240 MB) must not stay behind.
TEST(LocalContrastMemory, LargePicturesKeepNoWorkingPictureAfterTheRun)
{
    COperatorStateGuard state;
    const CPicture src = PhotoLikePicture(2100, 2000); // just over 2^22 pixels
    MP_Params p;
    OperatorEntry(kPlain).active(&p);
    const CPicture small = PhotoLikePicture(64, 48);
    CPicture smallDst = small;
    ASSERT_EQ(RunOperator(kPlain, small, smallDst, p), 0); // tables and pool started
    MP_ClearBuffer();
    CPicture dst = src;
    const auto inUse = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const size_t before = inUse();
    ASSERT_EQ(RunOperator(kPlain, src, dst, p), 0);
    MP_ClearBuffer();
    const size_t after = inUse();
    // The three working pictures are 42 MB at this size; the run's other
    // state bound to the picture size (about 10 MB, the same after every
    // further run) may stay.
    EXPECT_LT(after, before + (size_t{24} << 20)) << "bytes held after the run: " << after - before;
}

} // namespace
