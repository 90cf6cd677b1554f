// Re-exposure and synthetic exposure, run by kernel name as the exposure
// series runs them. Expected values are literal anchors or come from a
// double-precision model of the curves; the engine works in single precision
// and truncates, so the model allows one level where a power is involved.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace testsupport;

constexpr const char *kReExpose = "MP_calcPixelReExposePicture";
constexpr const char *kSynthetic = "MP_calcPixelSyntheticExposePicture";

// Model of the re-exposure: out = trunc(65535 (v / 65535)^e),
// e = ((1.5 - c1) / (1.5 - c0))^1.3.
int reExposeModel(int v, double c0, double c1)
{
    const double e = std::pow((1.5 - c1) / (1.5 - c0), 1.3);
    return static_cast<int>(std::floor(65535.0 * std::pow(v / 65535.0, e)));
}

// Model of the synthetic exposure of one pixel (Rec. 601 weights): the
// factor (lum + 0.001)^(x - 1) taken at the 65,536-step grid below it, a
// lift of v / 2 (brighten) or a drop of v / 8 (darken), clamped to 0..65535.
void syntheticModel(const uint16_t in[3], double s, int out[3])
{
    const bool brighten = s > 0.5;
    const double v = brighten ? 2.0 * (s - 0.5) : 2.0 * (0.5 - s);
    const double x = brighten ? 1.0 / (1.0 + 2.0 * v) : 1.0 + 2.0 * v;
    const double a = brighten ? 0.5 * v : -0.125 * v;
    const double c[3] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0};
    const double lum = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    const double index = std::min(65535.0, std::floor((lum + 0.001) * 65535.0));
    const double f = std::pow(index / 65535.0, x - 1.0);
    for (int k = 0; k < 3; ++k) {
        const double o = c[k] * f + a;
        out[k] = o >= 1.0 ? 65535 : (o <= 0.0 ? 0 : static_cast<int>(std::floor(65535.0 * o)));
    }
}

class ExposureOperators : public COperatorTest
{
protected:
    void reExposeRows(float current, float target)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = current;
        m_params.p[1][0] = target;
    }
    void syntheticRows(float value)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = value;
    }
    CPicture reExpose(const CPicture &src, float current, float target)
    {
        reExposeRows(current, target);
        return run(kReExpose, src);
    }
    CPicture synthetic(const CPicture &src, float value)
    {
        syntheticRows(value);
        return run(kSynthetic, src);
    }
};

// ---------------------------------------------------------------------------
// Re-exposure

TEST_F(ExposureOperators, ReExposeFollowsThePowerCurve)
{
    const CPicture src = EveryValuePicture();
    const struct
    {
        float current;
        float target;
    } cases[] = {{0.5f, 1.0f}, {0.5f, 0.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.3f, 0.7f}, {0.62f, 0.41f}};
    for (const auto &c : cases) {
        const CPicture dst = reExpose(src, c.current, c.target);
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            const int expected = reExposeModel(src.pixels[i], c.current, c.target);
            ASSERT_LE(std::abs(dst.pixels[i] - expected), 1)
                << "value " << src.pixels[i] << ", " << c.current << " -> " << c.target;
        }
    }
}

TEST_F(ExposureOperators, ReExposeToTheSameValueKeepsEveryLevelOrOneBelow)
{
    const CPicture src = EveryValuePicture();
    for (float value : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        const CPicture dst = reExpose(src, value, value);
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            const int drop = src.pixels[i] - dst.pixels[i];
            ASSERT_TRUE(drop == 0 || drop == 1) << "value " << src.pixels[i] << " at " << value;
        }
    }
}

TEST_F(ExposureOperators, ReExposeKeepsBlackAndWhite)
{
    CPicture src(2, 1);
    src.fill([](int x, int, int) { return static_cast<uint16_t>(x == 0 ? 0 : 65535); });
    for (const auto &[current, target] : {std::pair{0.5f, 1.0f}, {0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}}) {
        const CPicture dst = reExpose(src, current, target);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(dst.at(0, 0, c), 0) << current << " -> " << target;
            EXPECT_EQ(dst.at(1, 0, c), 65535) << current << " -> " << target;
        }
    }
}

// 0.5 -> 1: e = 0.5^1.3 = 0.40613; mid-grey 32768 lands at 65535 x 0.75465.
TEST_F(ExposureOperators, ReExposeBrightensMidGreyByTheExponent)
{
    const CPicture dst = reExpose(FlatPicture(1, 1, 32768, 16384, 4096), 0.5f, 1.0f);
    EXPECT_NEAR(dst.at(0, 0, 0), 49456, 1);
    EXPECT_NEAR(dst.at(0, 0, 1), 37321, 1);
    EXPECT_NEAR(dst.at(0, 0, 2), 21254, 1);
}

TEST_F(ExposureOperators, ReExposeIsMonotoneInTheTargetValue)
{
    const CPicture src = NoisePicture(41, 13, 17);
    CPicture previous = reExpose(src, 0.5f, 0.0f);
    for (int k = 1; k <= 20; ++k) {
        const CPicture dst = reExpose(src, 0.5f, 0.05f * static_cast<float>(k));
        for (size_t i = 0; i < src.pixels.size(); ++i)
            ASSERT_GE(dst.pixels[i], previous.pixels[i]) << "target " << 0.05f * k << ", sample " << i;
        previous = dst;
    }
}

// Values beyond 1.5 would make the curve's base negative and the power NaN.
// Settings from a file are held to 0..1; one that is not a number counts as
// the neutral 0.5.
TEST_F(ExposureOperators, ReExposeHoldsDamagedSettingsToTheirRange)
{
    const CPicture src = PhotoLikePicture(19, 7);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float damaged;
        float heldTo;
    } cases[] = {{1.5f, 1.0f}, {2.0f, 1.0f}, {inf, 1.0f}, {3.0e38f, 1.0f},
                 {-5.0f, 0.0f}, {-inf, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const auto &c : cases) {
        const CPicture held = reExpose(src, 0.5f, c.heldTo);
        EXPECT_TRUE(reExpose(src, 0.5f, c.damaged) == held) << "target " << c.damaged;
        const CPicture heldCurrent = reExpose(src, c.heldTo, 0.5f);
        EXPECT_TRUE(reExpose(src, c.damaged, 0.5f) == heldCurrent) << "current " << c.damaged;
    }
}

TEST_F(ExposureOperators, ReExposeWithoutItsTableFailsAndLeavesThePicture)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    CPicture dst = before;
    CPicture picture = src;
    reExposeRows(0.5f, 0.9f);
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(RunOperator(kReExpose, src, dst, m_params), -1);
    EXPECT_EQ(RunOperatorInPlace(kReExpose, picture, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);
    EXPECT_TRUE(picture == src);
}

// ---------------------------------------------------------------------------
// Synthetic exposure

// Value 0.5: factor 1 and no offset, so only the output conversion remains,
// which puts 512 of the 65,536 levels one below.
TEST_F(ExposureOperators, SyntheticNeutralValueOnlyReconverts)
{
    const CPicture src = EveryValuePicture();
    const CPicture dst = synthetic(src, 0.5f);
    int lowered = 0;
    for (size_t i = 0; i < src.pixels.size(); i += 3) {
        const int drop = src.pixels[i] - dst.pixels[i];
        ASSERT_TRUE(drop == 0 || drop == 1) << "value " << src.pixels[i];
        lowered += drop;
    }
    EXPECT_EQ(lowered, 512);
}

TEST_F(ExposureOperators, SyntheticEndsOfTheRange)
{
    const struct
    {
        float value;
        uint16_t in;
        uint16_t out;
    } cases[] = {
        {0.0f, 65535, 57343}, // darkest: white uses the last table entry, 65535 x 0.875
        {0.0f, 0, 0},         // black stays black
        {1.0f, 32768, 65535}, // brightest: mid-grey is lifted past white
        {1.0f, 0, 32767},     // black gets the lift alone: 0 x f + 0.5
    };
    for (const auto &c : cases) {
        const CPicture dst = synthetic(FlatPicture(1, 1, c.in, c.in, c.in), c.value);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(dst.at(0, 0, k), c.out) << "value " << c.value << ", grey " << c.in;
    }
}

TEST_F(ExposureOperators, SyntheticFollowsTheLuminanceCurve)
{
    const CPicture pictures[] = {NoisePicture(37, 11, 5), RampPicture(64, 3), EveryValuePicture()};
    for (float s : {0.0f, 0.1f, 0.3f, 0.45f, 0.55f, 0.7f, 0.9f, 1.0f}) {
        for (const CPicture &src : pictures) {
            const CPicture dst = synthetic(src, s);
            for (size_t i = 0; i < src.pixels.size(); i += 3) {
                int expected[3];
                syntheticModel(&src.pixels[i], s, expected);
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(dst.pixels[i + k] - expected[k]), 1)
                        << "value " << s << ", pixel " << i / 3 << " channel " << k;
            }
        }
    }
}

TEST_F(ExposureOperators, SyntheticIsMonotoneInTheExposureValue)
{
    const CPicture src = NoisePicture(43, 9, 23);
    CPicture previous = synthetic(src, 0.0f);
    for (int k = 1; k <= 20; ++k) {
        const float s = 0.05f * static_cast<float>(k);
        const CPicture dst = synthetic(src, s);
        for (size_t i = 0; i < src.pixels.size(); ++i)
            ASSERT_GE(dst.pixels[i], previous.pixels[i]) << "value " << s << ", sample " << i;
        previous = dst;
    }
}

// Weights that sum above 1 push bright pixels past the table; they must use
// its last entry and never what lies beyond (the engine table is longer than
// the curve, so stale values there would go unnoticed by a memory check).
TEST_F(ExposureOperators, SyntheticHoldsTheLuminanceIndexToTheTable)
{
    std::fill(MP_temp_table + MP_TABLE_SIZE, MP_temp_table + MP_DOUBLE_TABLE_SIZE, 1000.0f);
    syntheticRows(0.0f);
    m_params.lumr = 1.0f;
    m_params.lumg = 1.0f;
    m_params.lumb = 1.0f;
    const CPicture dst = run(kSynthetic, FlatPicture(2, 1, 40000, 40000, 40000));
    // lum = 1.83: factor 1, so 40000 / 65535 - 0.125 remains.
    const int expected = static_cast<int>(std::floor(65535.0 * (40000.0 / 65535.0 - 0.125)));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(dst.at(1, 0, k), expected, 1);
}

TEST_F(ExposureOperators, SyntheticHoldsDamagedValuesToTheRange)
{
    const CPicture src = PhotoLikePicture(17, 6);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float damaged;
        float heldTo;
    } cases[] = {{7.0f, 1.0f}, {inf, 1.0f}, {-3.0f, 0.0f}, {-inf, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (const auto &c : cases) {
        const CPicture held = synthetic(src, c.heldTo);
        EXPECT_TRUE(synthetic(src, c.damaged) == held) << c.damaged;
    }
}

TEST_F(ExposureOperators, SyntheticAllocatesNothingAndCannotFail)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture expected = synthetic(src, 0.3f);
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    CPicture dst(16, 8);
    syntheticRows(0.3f);
    EXPECT_EQ(RunOperator(kSynthetic, src, dst, m_params), 0);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == expected);
}

// ---------------------------------------------------------------------------
// Both operators

struct SRun
{
    const char *kernel;
    float first;  // p[0][0]
    float second; // p[1][0]
};
const SRun kRuns[] = {
    {kReExpose, 0.5f, 0.8f}, {kReExpose, 0.7f, 0.2f}, {kSynthetic, 0.4f, 0.0f}, {kSynthetic, 0.85f, 0.0f}};

TEST_F(ExposureOperators, InPlaceEqualsSeparatePictures)
{
    for (const SRun &r : kRuns) {
        const CPicture src = PhotoLikePicture(31, 19);
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = r.first;
        m_params.p[1][0] = r.second;
        const CPicture separate = run(r.kernel, src);
        CPicture picture = src;
        ASSERT_EQ(RunOperatorInPlace(r.kernel, picture, m_params), 0);
        EXPECT_TRUE(picture == separate) << r.kernel << " " << r.first;
        EXPECT_FALSE(picture == src) << r.kernel << " " << r.first;
    }
}

// Heights whose single-precision row split would end one row short
// (385 rows on one thread, 3080 on eight), and fewer rows than threads.
TEST_F(ExposureOperators, EveryRowIsProcessedForAnyThreadCount)
{
    for (const SRun &r : kRuns) {
        for (int height : {1, 3, 385, 3080}) {
            const CPicture src = PhotoLikePicture(2, height);
            CPicture reference(2, height);
            for (int threads : {1, 3, 8, 40}) {
                MP_UI_SetIdealThreadCount(threads);
                SetOperatorDefaults(&m_params, -1);
                m_params.p[0][0] = r.first;
                m_params.p[1][0] = r.second;
                const CPicture dst = run(r.kernel, src);
                if (threads == 1) {
                    reference = dst;
                    // The last row is an exposed copy of its source, not left as it was.
                    bool lastRowChanged = false;
                    for (int x = 0; x < 2; ++x)
                        for (int c = 0; c < 3; ++c)
                            lastRowChanged = lastRowChanged || dst.at(x, height - 1, c) != src.at(x, height - 1, c);
                    EXPECT_TRUE(lastRowChanged) << r.kernel << " height " << height;
                } else {
                    EXPECT_TRUE(dst == reference) << r.kernel << " height " << height << ", " << threads << " threads";
                }
            }
        }
    }
}

// A cancel raised before the run drops every task: the run reports success
// and the picture, also the one exposed in place, stays as it was.
TEST_F(ExposureOperators, CancelLeavesThePictureUntouched)
{
    for (const SRun &r : kRuns) {
        const CPicture src = PhotoLikePicture(16, 8);
        const CPicture before = FlatPicture(16, 8, 1, 2, 3);
        CPicture dst = before;
        CPicture picture = src;
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = r.first;
        m_params.p[1][0] = r.second;
        MP_UI_SetIsCalculatingCancelRequest(1);
        EXPECT_EQ(MP_UI_executeKernel(r.kernel, 16, 8, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
                  MP_RESULT_CANCELLED);
        EXPECT_EQ(MP_UI_executeKernel(r.kernel, 16, 8, picture.data(), picture.data(), 6, 6, &m_params, -1, 0.0f,
                                      1.0f),
                  MP_RESULT_CANCELLED);
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_TRUE(dst == before) << r.kernel;
        EXPECT_TRUE(picture == src) << r.kernel;
    }
}

TEST_F(ExposureOperators, NoProgressMessages)
{
    static int messages = 0;
    messages = 0;
    MP_SetProgressSink([](int, float) { ++messages; });
    for (const SRun &r : kRuns) {
        const CPicture src = PhotoLikePicture(8, 300);
        CPicture dst(8, 300);
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = r.first;
        m_params.p[1][0] = r.second;
        ASSERT_EQ(MP_UI_executeKernel(r.kernel, 8, 300, src.data(), dst.data(), 6, 6, &m_params, 1, 0.0f, 1.0f), 0);
    }
    EXPECT_EQ(messages, 0);
}

} // namespace
