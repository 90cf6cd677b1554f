#include "engine/core/MP_calc_nptspline.h"

#include "engine/core/MP_calc_settings.h"

#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// --- N-point spline -----------------------------------------------------------

std::vector<float> splineTable(int count, const std::vector<float> &x, const std::vector<float> &y, float x0,
                               float x1, int *result = nullptr)
{
    std::vector<float> table(static_cast<size_t>(count) + 1, -7.0f);
    const int r = MP_CubicNPtSplineTable(count, table.data(), static_cast<int>(x.size()), x.data(), y.data(), x0, x1);
    if (result)
        *result = r;
    return table;
}

TEST(NPtSpline, TwoPointsGiveTheStraightLine)
{
    int result = -1;
    const std::vector<float> table = splineTable(4, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f, 1.0f, &result);
    EXPECT_EQ(result, 0);
    const float expected[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(table[static_cast<size_t>(k)], expected[k]) << "entry " << k;
}

// y = 2x through three points, sampled up to twice the last point: the last
// segment's cubic (here the line) carries on.
TEST(NPtSpline, PointsOnALineGiveThatLineAlsoBeyondTheLastPoint)
{
    const std::vector<float> table = splineTable(8, {0.0f, 0.25f, 0.5f}, {0.0f, 0.5f, 1.0f}, 0.0f, 1.0f);
    for (int k = 0; k <= 8; ++k)
        EXPECT_NEAR(table[static_cast<size_t>(k)], 2.0f * static_cast<float>(k) / 8.0f, 1e-5f) << "entry " << k;
}

// The natural spline through (0,1) (0.4,0) (0.6,0) (1,1) sags to -3/56 at 0.5
// and is negative all the way between the two zeros. Its second derivatives
// at the inner points are 75/7 each, so on the outer pieces it is
// 1 - 45x/14 + 125x^3/28 (x from 0 to 0.4) and its mirror image.
TEST(NPtSpline, ADipBelowZeroIsWrittenAsZero)
{
    const std::vector<float> table =
        splineTable(100, {0.0f, 0.4f, 0.6f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f);
    for (int k = 41; k <= 59; ++k)
        EXPECT_EQ(table[static_cast<size_t>(k)], 0.0f) << "entry " << k;
    struct Entry { int k; float value; };
    const Entry entries[] = {{0, 1.0f}, {10, 0.6830357f}, {20, 0.3928571f}, {30, 0.15625f},
                             {70, 0.15625f}, {80, 0.3928571f}, {100, 1.0f}};
    for (const Entry &e : entries)
        EXPECT_NEAR(table[static_cast<size_t>(e.k)], e.value, 2e-5f) << "entry " << e.k;
}

// Points from preset files may come in any order and may repeat an x: they are
// sorted, each y with its x, and a repeated x moves 0.001 to the right.
TEST(NPtSpline, UnorderedAndRepeatedPointsAreSortedAndKeptApart)
{
    const std::vector<float> sorted =
        splineTable(64, {0.0f, 0.3f, 0.7f, 1.0f}, {0.1f, 0.6f, 0.2f, 0.9f}, 0.0f, 1.0f);
    const std::vector<float> reversed =
        splineTable(64, {1.0f, 0.7f, 0.3f, 0.0f}, {0.9f, 0.2f, 0.6f, 0.1f}, 0.0f, 1.0f);
    EXPECT_EQ(sorted, reversed);

    int result = -1;
    const std::vector<float> repeated =
        splineTable(64, {0.0f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.2f, 0.8f, 1.0f}, 0.0f, 1.0f, &result);
    const std::vector<float> apart =
        splineTable(64, {0.0f, 0.5f, 0.501f, 1.0f}, {0.0f, 0.2f, 0.8f, 1.0f}, 0.0f, 1.0f);
    EXPECT_EQ(result, 0);
    for (size_t k = 0; k < repeated.size(); ++k) {
        ASSERT_TRUE(std::isfinite(repeated[k])) << "entry " << k;
        EXPECT_FLOAT_EQ(repeated[k], apart[k]) << "entry " << k;
    }
}

TEST(NPtSpline, RefusedCallsWriteNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char *what;
        int count;
        std::vector<float> x;
        std::vector<float> y;
        float x0;
        float x1;
    };
    std::vector<float> many(504);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i) / 503.0f;
    const std::vector<Case> cases = {
        {"504 points", 16, many, many, 0.0f, 1.0f},
        {"one point", 16, {0.5f}, {0.5f}, 0.0f, 1.0f},
        {"no point", 16, {}, {}, 0.0f, 1.0f},
        {"negative count", -1, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f, 1.0f},
        {"NaN x", 16, {0.0f, nan, 1.0f}, {0.0f, 0.5f, 1.0f}, 0.0f, 1.0f},
        {"infinite y", 16, {0.0f, 0.5f, 1.0f}, {0.0f, inf, 1.0f}, 0.0f, 1.0f},
        {"infinite end", 16, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f, inf},
    };
    for (const Case &c : cases) {
        std::vector<float> table(17, -7.0f);
        const int n = static_cast<int>(c.x.size());
        EXPECT_EQ(MP_CubicNPtSplineTable(c.count, table.data(), n, c.x.data(), c.y.data(), c.x0, c.x1), -1)
            << c.what;
        EXPECT_EQ(table, std::vector<float>(17, -7.0f)) << c.what;
    }
    const float x[2] = {0.0f, 1.0f};
    EXPECT_EQ(MP_CubicNPtSplineTable(4, nullptr, 2, x, x, 0.0f, 1.0f), -1);

    // The largest accepted set.
    many.pop_back();
    int result = -1;
    const std::vector<float> table = splineTable(503, many, many, 0.0f, 1.0f, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NEAR(table[251], 251.0f / 503.0f, 1e-4f);
}

// --- noise estimate ---------------------------------------------------------

CPicture checkerboard(int w, int h, uint16_t dark, uint16_t bright)
{
    CPicture picture(w, h);
    picture.fill([&](int x, int y, int) { return ((x + y) & 1) ? bright : dark; });
    return picture;
}

TEST(NoiseEstimate, PatternsWithoutNoiseAndTheNormaliser)
{
    CEngineStateGuard state;
    CPicture constant(20, 16, 31000);
    CPicture columns(20, 16);
    columns.fill([](int x, int, int) { return static_cast<uint16_t>((x & 1) ? 65535 : 0); });
    CPicture rows(20, 16);
    rows.fill([](int, int y, int) { return static_cast<uint16_t>((y & 1) ? 65535 : 0); });
    // R + G + B differ by 3 * 30,000 between the two colours of the board,
    // so |N| = 8 * 90,000 = 720,000 at every centre. The estimate is ten times
    // the mask sum, per channel (a third) and as a fraction of 65,535, times
    // sqrt(pi / 2) = 1.2533141, over D.
    const CPicture board4 = checkerboard(4, 4, 1000, 31000);
    const CPicture board10 = checkerboard(10, 10, 1000, 31000);

    struct Case
    {
        const char *what;
        const CPicture *picture;
        int step;
        double expected;
    };
    const std::vector<Case> cases = {
        {"constant", &constant, 1, 0.0},
        {"alternating columns", &columns, 1, 0.0},
        {"alternating rows", &rows, 2, 0.0},
        // One centre (1, 1); D = (6 * 1 - 12) * (1 - 2) = 6:
        // 10 * 720,000 / 3 / 65,535 * 1.2533141 / 6.
        {"4x4 board, step 2", &board4, 2, 7.649739},
        // 8 x 8 centres; D = (6 * 8 - 12) * (8 - 2) = 216:
        // 10 * 64 * 720,000 / 3 / 65,535 * 1.2533141 / 216.
        {"10x10 board, step 1", &board10, 1, 13.599536},
        {"10x10 board, step 0", &board10, 0, 13.599536},
        {"10x10 board, step -3", &board10, -3, 13.599536},
        // D = (6 * 2 - 12) * ... = 0 and (6 * 1 - 12) * (8 - 2) < 0: no estimate.
        {"4x4 board, step 1", &board4, 1, 0.0},
    };
    for (int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        for (const Case &c : cases) {
            const float value = MP_UI_CalcOptimizeDeNoiseValue(c.picture->width, c.picture->height,
                                                                c.picture->data(), c.step);
            EXPECT_NEAR(value, c.expected, 1e-4 * c.expected + 1e-9) << c.what << ", " << threads << " threads";
        }
    }
    const CPicture narrow = checkerboard(3, 10, 0, 60000);
    EXPECT_EQ(MP_UI_CalcOptimizeDeNoiseValue(narrow.width, narrow.height, narrow.data(), 1), 0.0f);
    EXPECT_EQ(MP_UI_CalcOptimizeDeNoiseValue(10, 10, nullptr, 1), 0.0f);
}

// The sampled rows lie on one grid over the picture, however the rows are cut
// into tasks: heights and steps chosen so that range starts fall between
// grid rows.
TEST(NoiseEstimate, SameValueForEveryThreadCount)
{
    CEngineStateGuard state;
    CPicture picture(53, 47);
    uint32_t seed = 12345;
    picture.fill([&](int, int, int) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint16_t>(seed >> 16);
    });
    for (int step : {1, 2, 3}) {
        MP_UI_SetIdealThreadCount(1);
        const float reference = MP_UI_CalcOptimizeDeNoiseValue(picture.width, picture.height, picture.data(), step);
        EXPECT_GT(reference, 0.0f);
        for (int threads : {2, 5, 8, 40}) {
            MP_UI_SetIdealThreadCount(threads);
            EXPECT_EQ(MP_UI_CalcOptimizeDeNoiseValue(picture.width, picture.height, picture.data(), step), reference)
                << "step " << step << ", " << threads << " threads";
        }
    }
}

// A 24 MP picture: a smooth shading with independent Gaussian noise of 3 % of
// full scale in each channel. R + G + B then carries sqrt(3) times that
// deviation, and the estimate reports it per channel (divided by 3) as a
// fraction of full scale, times 10.
TEST(NoiseEstimate, FindsKnownGaussianNoiseOnALargePicture)
{
    CEngineStateGuard state;
    constexpr int w = 6000;
    constexpr int h = 4000;

    uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto next = [&]() { // splitmix64
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const auto uniform = [&]() { return (static_cast<double>(next() >> 11) + 0.5) * (1.0 / 9007199254740992.0); };

    // 65,536 Box-Muller draws at 3 % of full scale, rounded to levels; pixels
    // pick from them with 16 random bits, which is much faster than drawing
    // 72 million values, and the true deviation is that of the table.
    std::vector<int> noise(65536);
    for (size_t i = 0; i < noise.size(); i += 2) {
        const double r = 0.03 * 65535.0 * std::sqrt(-2.0 * std::log(uniform()));
        const double a = 6.283185307179586 * uniform();
        noise[i] = static_cast<int>(std::lround(r * std::cos(a)));
        noise[i + 1] = static_cast<int>(std::lround(r * std::sin(a)));
    }
    double mean = 0.0;
    for (int v : noise)
        mean += v;
    mean /= static_cast<double>(noise.size());
    double variance = 0.0;
    for (int v : noise)
        variance += (v - mean) * (v - mean);
    const double sigma = std::sqrt(variance / static_cast<double>(noise.size()));

    std::vector<double> across(w);
    for (int x = 0; x < w; ++x)
        across[static_cast<size_t>(x)] = std::sin(x * 0.0011);

    CPicture picture(w, h);
    uint16_t *p = picture.data();
    for (int y = 0; y < h; ++y) {
        const double down = 12000.0 * std::cos(y * 0.0013);
        for (int x = 0; x < w; ++x) {
            const int base = 32768 + static_cast<int>(down * across[static_cast<size_t>(x)]);
            const uint64_t bits = next();
            for (int c = 0; c < 3; ++c) {
                const int v = base + 2000 * c + noise[(bits >> (16 * c)) & 0xFFFF];
                *p++ = static_cast<uint16_t>(std::clamp(v, 0, 65535));
            }
        }
    }

    const double expected = 10.0 * std::sqrt(3.0) * sigma / 3.0 / 65535.0;
    MP_UI_SetIdealThreadCount(1);
    const float single = MP_UI_CalcOptimizeDeNoiseValue(w, h, picture.data(), 2);
    EXPECT_NEAR(single, expected, 0.1 * expected);
    MP_UI_SetIdealThreadCount(8);
    EXPECT_EQ(MP_UI_CalcOptimizeDeNoiseValue(w, h, picture.data(), 2), single);
}

class NoiseEstimateOutput : public ::testing::Test
{
protected:
    void TearDown() override
    {
        MP_UI_SetShowExecuteKernelOutput(m_output);
        MP_UI_SetAnimMode(m_anim);
    }

    std::string run(const CPicture &picture, float *value)
    {
        ::testing::internal::CaptureStdout();
        *value = MP_UI_CalcOptimizeDeNoiseValue(picture.width, picture.height, picture.data(), 1);
        return ::testing::internal::GetCapturedStdout();
    }

    int m_output = MP_UI_GetShowExecuteKernelOutput();
    int m_anim = MP_UI_GetAnimMode();
};

TEST_F(NoiseEstimateOutput, PrintsTimeAndDeviationUnlessSilencedOrAnimating)
{
    const CPicture board = checkerboard(10, 10, 1000, 31000);
    float value = 0.0f;

    MP_UI_SetShowExecuteKernelOutput(1);
    MP_UI_SetAnimMode(0);
    const std::string line = run(board, &value);
    double ms = -1.0;
    double printed = -1.0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf ms Estimate DeNoise - %lf", &ms, &printed), 2) << line;
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_GE(ms, 0.0);
    EXPECT_NEAR(printed, value / 10.0, 2e-6); // the deviation itself, not 10 times it
    EXPECT_EQ(line.find("ms Estimate"), 12u) << "time printed as %11.4f";

    MP_UI_SetAnimMode(1);
    EXPECT_EQ(run(board, &value), "");
    MP_UI_SetAnimMode(0);
    MP_UI_SetShowExecuteKernelOutput(0);
    EXPECT_EQ(run(board, &value), "");
}

} // namespace
