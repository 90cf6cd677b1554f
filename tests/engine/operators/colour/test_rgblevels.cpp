// Per-channel levels: weighed RGB, RGB transform, automatic RGB transform.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

class RGBLevels : public COperatorTest
{
protected:
    void transform(float black, float gamma, float white)
    {
        SetOperatorDefaults(&m_params, 9);
        for (int c = 0; c < 3; ++c) {
            m_params.p[3 * c][0] = black;
            m_params.p[3 * c + 1][0] = gamma;
            m_params.p[3 * c + 2][0] = white;
        }
    }
};

// Double-precision model of one level through the transform's sliders.
double transformModel(int v, double pb, double g, double pw)
{
    const double x = 2.0 * (1.0 - g) - 1.0;
    const double e = 1.0 + (x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0)) * std::pow(std::fabs(x), 1.5) * 0.99;
    const double w = 0.999 * pw + 0.001;
    double b = 0.999 * pb;
    if (w < b)
        b = w - 0.001;
    const double t = std::clamp((v / 65535.0 - 0.975 * b) / (w - 0.975 * b), 0.0, 1.0);
    return 65535.0 * std::pow(t, e);
}

TEST_F(RGBLevels, TransformMatchesItsReferenceInBothTasks)
{
    const CPicture src = NoisePicture(32, 24, 9);
    struct
    {
        float black, gamma, white;
    } cases[] = {{0.1f, 0.3f, 0.9f}, {0.0f, 0.8f, 0.6f}, {0.7f, 0.5f, 0.4f} /* white below black */};
    for (const auto &k : cases)
        for (bool full : {false, true}) {
            transform(k.black, k.gamma, k.white);
            if (full)
                m_params.p[10][0] = 3.0f;
            CPicture dst(32, 24);
            ASSERT_EQ(RunOperator("MP_calcPixelRGBTransform", src, dst, m_params), 0);
            for (size_t i = 0; i < src.pixels.size(); ++i)
                ASSERT_NEAR(dst.pixels[i], transformModel(src.pixels[i], k.black, k.gamma, k.white), 2.0)
                    << i << " black " << k.black << (full ? " full" : "");
        }
}

TEST_F(RGBLevels, NeutralTransformReconverts)
{
    const CPicture src = RampPicture(32, 24);
    transform(0.0f, 0.5f, 1.0f);
    CPicture dst(32, 24);
    ASSERT_EQ(RunOperator("MP_calcPixelRGBTransform", src, dst, m_params), 0);
    for (size_t i = 0; i < src.pixels.size(); ++i)
        ASSERT_EQ(dst.pixels[i], MP_RGBTransformLevel(src.pixels[i], 0.0f, 1.0f, 1.0f));
    EXPECT_LE(MaxDifference(src, dst), 1);
    EXPECT_EQ(MP_RGBTransformLevel(257, 0.0f, 1.0f, 1.0f), 256); // the conversion's one level
}

TEST_F(RGBLevels, WeighedRGBBlackLevels)
{
    // Red: a quarter of the pixels at 0 is more than the share 0.0001 of
    // strength 0, so no level qualifies and red is only reconverted. Green
    // rises over the picture: strength 1 blackens about a quarter of it.
    CPicture src(32, 24);
    src.fill([](int x, int y, int c) {
        const int i = y * 32 + x;
        if (c == 0)
            return static_cast<uint16_t>(i % 4 == 0 ? 0 : 20000 + i * 10);
        if (c == 1)
            return static_cast<uint16_t>(1000 + i * 80);
        return static_cast<uint16_t>(30000);
    });
    SetOperatorDefaults(&m_params, 3);
    m_params.p[0][0] = 0.0f;
    m_params.p[1][0] = 1.0f;
    m_params.p[2][0] = 0.0f;
    CPicture dst(32, 24);
    ASSERT_EQ(RunOperator("MP_calcPixelWeighedRGB", src, dst, m_params), 0);
    int blackGreen = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_LE(std::abs(dst.at(x, y, 0) - src.at(x, y, 0)), 1);
            blackGreen += dst.at(x, y, 1) == 0;
        }
    // fc = 0.2501 of 768 pixels: the 192 darkest greens (H <= 192.08).
    EXPECT_EQ(blackGreen, 192);
    // Blue is one value: more than the share lies at it, nothing below: l = 29999 / 65535.
    EXPECT_NEAR(dst.at(5, 5, 2), 65535.0 / 35536.0, 1.0);
}

// Double-precision reference of weighed RGB, both tasks: per channel the
// largest level at or below which at most 0.0001 + 0.25 s^1.5 of the pixels
// lie becomes black, and the channel is stretched from it.
TEST_F(RGBLevels, WeighedRGBMatchesItsReferenceInBothTasks)
{
    const CPicture src = NoisePicture(32, 24, 13);
    const double strengths[3] = {0.2, 0.6, 1.0};
    double black[3];
    for (int c = 0; c < 3; ++c) {
        // At most `allowed` pixels lie at or below every level under the
        // (allowed + 1)-th smallest value, and more at or below it.
        std::vector<int> values;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                values.push_back(src.at(x, y, c));
        std::sort(values.begin(), values.end());
        const auto allowed = static_cast<size_t>((0.0001 + 0.25 * std::pow(strengths[c], 1.5)) * 768.0);
        const int level = values[allowed] - 1;
        black[c] = level < 0 ? 0.0 : level / 65535.0;
    }
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 3);
        for (int c = 0; c < 3; ++c)
            m_params.p[c][0] = static_cast<float>(strengths[c]);
        if (full)
            m_params.p[4][0] = 3.0f;
        CPicture dst(32, 24);
        ASSERT_EQ(RunOperator("MP_calcPixelWeighedRGB", src, dst, m_params), 0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = (src.at(x, y, c) / 65535.0 - black[c]) / (1.0 - black[c]);
                    ASSERT_NEAR(dst.at(x, y, c), 65535.0 * std::clamp(v, 0.0, 1.0), 2.0)
                        << x << "," << y << " channel " << c << (full ? " full" : "");
                }
    }
}

// Each search step is one run of the RGB transform, which ends its share of
// the progress span with a message at the share's end: the distinct values
// of the messages count the steps.
std::set<int> s_progressEnds;
void recordProgressEnd(int, float progress) { s_progressEnds.insert(static_cast<int>(std::lround(progress * 1e4f))); }

TEST_F(RGBLevels, AutoTransformRunsFiveToElevenSearchSteps)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const MP_ProgressSink previous = MP_GetProgressSink();
    for (const auto &[depth, steps] : {std::pair{0.0f, 5}, {1.0f, 11}}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = depth;
        CPicture dst(32, 24);
        s_progressEnds.clear();
        MP_SetProgressSink(recordProgressEnd);
        EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelAutoRGBTransform", 32, 24, src.data(), dst.data(), 6, 6,
                                      &m_params, 5, 0.0f, 1.0f),
                  0);
        MP_SetProgressSink(previous);
        EXPECT_EQ(static_cast<int>(s_progressEnds.size()), steps) << "depth " << depth;
        EXPECT_EQ(*s_progressEnds.rbegin(), 10000) << "depth " << depth;
    }
}

TEST_F(RGBLevels, AutoTransformSearchSteps)
{
    EXPECT_EQ(MP_AutoRGBTransformSteps(0.0f), 5);
    EXPECT_EQ(MP_AutoRGBTransformSteps(1.0f), 11);
    EXPECT_EQ(MP_AutoRGBTransformSteps(0.5f), 8);
    EXPECT_EQ(MP_AutoRGBTransformSteps(10.0f), 11); // a slider is a fraction
}

// A dark picture brightened toward the median target: the searched gamma
// brings each channel's median near the target.
TEST_F(RGBLevels, AutoTransformBringsTheMedianTowardTheTarget)
{
    CPicture src(32, 24);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>((y * 32 + x) * (20 + 10 * c)); });
    for (float depth : {0.0f, 1.0f}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = depth;
        CPicture dst(32, 24);
        ASSERT_EQ(RunOperator("MP_calcPixelAutoRGBTransform", src, dst, m_params), 0);
        for (int c = 0; c < 3; ++c) {
            std::vector<int> values;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x)
                    values.push_back(dst.at(x, y, c));
            std::nth_element(values.begin(), values.begin() + 384, values.end());
            EXPECT_NEAR(values[384], 32768, depth > 0.5f ? 3000 : 9000) << "channel " << c << " depth " << depth;
        }
    }
}

// The first level whose cumulative count reaches target (65535 if none).
int firstLevel(const std::vector<int64_t> &counts, int64_t target)
{
    int64_t sum = 0;
    for (int i = 0; i < 65536; ++i)
        if ((sum += counts[static_cast<size_t>(i)]) >= target)
            return i;
    return 65535;
}

// The automatic transform as a sequence of transform runs on whole pictures,
// each step's median counted on every second pixel of every second row of
// its picture (counts in 64 bits).
CPicture autoTransformByHand(const CPicture &src, float target, float depth, MP_Params &params)
{
    auto channelCounts = [](const CPicture &picture, int step, int c) {
        std::vector<int64_t> counts(65536, 0);
        for (int y = 0; y < picture.height; y += step)
            for (int x = 0; x < picture.width; x += step)
                ++counts[picture.at(x, y, c)];
        return counts;
    };
    const int64_t n = static_cast<int64_t>(src.width) * src.height;
    const int64_t samples = static_cast<int64_t>((src.width + 1) / 2) * ((src.height + 1) / 2);
    float black[3];
    float white[3];
    for (int c = 0; c < 3; ++c) {
        const std::vector<int64_t> counts = channelCounts(src, 1, c);
        black[c] = static_cast<float>(firstLevel(counts, static_cast<int64_t>(0.0025 * n))) * 1.5259022e-05f;
        white[c] = static_cast<float>(firstLevel(counts, static_cast<int64_t>(0.99999 * n))) * 1.5259022e-05f;
    }
    const int wanted = static_cast<int>(65536.0f * target);
    float gamma[3] = {0.5f, 0.5f, 0.5f};
    float delta[3] = {0.25f, 0.25f, 0.25f};
    CPicture step(src.width, src.height);
    for (int k = 0; k < MP_AutoRGBTransformSteps(depth); ++k) {
        SetOperatorDefaults(&params, 9);
        for (int c = 0; c < 3; ++c) {
            params.p[3 * c][0] = black[c];
            params.p[3 * c + 1][0] = gamma[c];
            params.p[3 * c + 2][0] = white[c];
        }
        EXPECT_EQ(RunOperator("MP_calcPixelRGBTransform", src, step, params), 0);
        for (int c = 0; c < 3; ++c) {
            const int median = firstLevel(channelCounts(step, 2, c), static_cast<int64_t>(0.5 * samples));
            gamma[c] += wanted < median ? -delta[c] : delta[c];
            delta[c] *= 0.5f;
        }
    }
    return step;
}

// The search as a sequence of transform runs on whole pictures: the
// automatic transform, which carries its steps through the level tables
// instead, gives the same picture, also on odd sides and at either depth.
TEST_F(RGBLevels, AutoTransformEqualsItsStepsRunOnPictures)
{
    const CPicture src = PhotoLikePicture(33, 25);
    for (const auto &[target, depth] : {std::pair{0.5f, 0.0f}, {0.3f, 1.0f}, {0.8f, 0.5f}, {0.62f, 0.9f}}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = target;
        m_params.p[1][0] = depth;
        CPicture dst(33, 25);
        ASSERT_EQ(RunOperator("MP_calcPixelAutoRGBTransform", src, dst, m_params), 0);
        EXPECT_TRUE(dst == autoTransformByHand(src, target, depth, m_params))
            << "target " << target << " depth " << depth;
    }
}

// The channel counts are kept in narrow counters per part, a count that
// wraps carrying on: a level held by more than 65,535 pixels of one part (of
// the whole picture, of the sample) is counted in full. One part with one
// thread, two parts with two.
TEST_F(RGBLevels, LargeCountsAreCountedInFull)
{
    // Weighed RGB: 100,000 greens at 1000 are more than the share 0.2501 of
    // 160,000 pixels, so green's black level is 999, the last one below them
    // (its count at 1000 taken modulo 65,536 would give about 7551).
    CPicture flat(400, 400);
    flat.fill([](int x, int y, int c) {
        const int i = y * 400 + x;
        if (c == 1)
            return static_cast<uint16_t>(i < 100000 ? 1000 : 2000 + (i - 100000));
        return static_cast<uint16_t>(20000 + (i % 7) * 3000);
    });
    // The automatic transform: every sampled pixel has red 30000 (67,600
    // sampled pixels), four in five pixels blue 40000.
    CPicture sampled(520, 520);
    sampled.fill([](int x, int y, int c) {
        if (c == 0 && x % 2 == 0 && y % 2 == 0)
            return static_cast<uint16_t>(30000);
        if (c == 2 && (x + y) % 5 != 0)
            return static_cast<uint16_t>(40000);
        return static_cast<uint16_t>(((x * 7 + y * 13) * (c + 3)) % 50000 + 5000);
    });
    for (int threads : {1, 2}) {
        MP_UI_SetIdealThreadCount(threads);
        SetOperatorDefaults(&m_params, 3);
        m_params.p[1][0] = 1.0f;
        CPicture dst(400, 400);
        ASSERT_EQ(RunOperator("MP_calcPixelWeighedRGB", flat, dst, m_params), 0);
        const double stretched = 65535.0 * (flat.at(399, 399, 1) - 999) / (65535.0 - 999.0);
        EXPECT_EQ(dst.at(0, 0, 1), 1) << threads << " threads";
        EXPECT_NEAR(dst.at(399, 399, 1), stretched, 1.0) << threads << " threads";

        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.4f;
        CPicture result(520, 520);
        ASSERT_EQ(RunOperator("MP_calcPixelAutoRGBTransform", sampled, result, m_params), 0);
        EXPECT_TRUE(result == autoTransformByHand(sampled, 0.4f, 0.0f, m_params)) << threads << " threads";
    }
}

// A level that one part counts exactly 256 times wraps its narrow count to
// 0: it is present only through its carry, and the last step's table must be
// formed there too. A table entry left from an earlier run would show: the
// run before forms the whole table with other points.
TEST_F(RGBLevels, AutoTransformFormsLevelsPresentOnlyThroughACarry)
{
    // 256 pixels of the odd rows (none sampled) at 30000, the others below 21000.
    CPicture src(32, 24);
    src.fill([](int x, int y, int c) {
        if (y % 2 == 1 && (y / 2) * 32 + x < 256)
            return static_cast<uint16_t>(30000);
        return static_cast<uint16_t>((x * 97 + y * 1013 + c * 50) % 20000 + 1000);
    });
    MP_UI_SetIdealThreadCount(1);
    SetOperatorDefaults(&m_params, 9);
    CPicture before(32, 24);
    ASSERT_EQ(RunOperator("MP_calcPixelRGBTransform", src, before, m_params), 0);
    SetOperatorDefaults(&m_params, 2);
    m_params.p[0][0] = 0.5f;
    CPicture dst(32, 24);
    ASSERT_EQ(RunOperator("MP_calcPixelAutoRGBTransform", src, dst, m_params), 0);
    const CPicture expected = autoTransformByHand(src, 0.5f, 0.0f, m_params);
    EXPECT_NE(before.at(0, 1, 0), expected.at(0, 1, 0));
    EXPECT_TRUE(dst == expected);
}

// The transform step of the automatic transform fails (its scratch picture
// refused): the run ends with -1 and the destination keeps what it held,
// rather than a blend of a working copy that no step wrote.
int s_pictureRequests = 0;
TEST_F(RGBLevels, AutoTransformFailedStepLeavesTheDestination)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const CPicture before = FlatPicture(32, 24, 1, 2, 3);
    for (int layer : {0, 5}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.5f;
        m_params.p[2][0] = static_cast<float>(layer);
        CPicture dst = before;
        MP_ClearBuffer();
        s_pictureRequests = 0;
        // The working copy is granted, the step's scratch picture refused.
        MP_SetAllocationRefusal([](size_t bytes) { return bytes == 32 * 24 * 6 && ++s_pictureRequests > 1; });
        EXPECT_EQ(RunOperator("MP_calcPixelAutoRGBTransform", src, dst, m_params), -1);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(s_pictureRequests, 2);
        EXPECT_TRUE(dst == before) << "layer " << layer;
    }
}

// Raises the cancel request at the first progress message inside
// (s_cancelFrom, 1): within the last pass of a run over the span 0..1.
float s_cancelFrom = 0.0f;
void cancelInsideTheLastPass(int, float progress)
{
    if (progress > s_cancelFrom && progress < 0.9999f)
        MP_UI_SetIsCalculatingCancelRequest(1);
}

// A cancel request raised while the last pass runs. At a plain layer with no
// region shape that pass writes the destination itself: the automatic
// transform's last step stops after the block it reported, so some rows are
// written and the rest not; behind a blend the destination stays as it was.
// Either way the run is reported cancelled, never as a result (the
// dispatcher's contract: a cancelled run's destination holds no result).
TEST_F(RGBLevels, CancelDuringTheLastPassIsReportedCancelled)
{
    struct SCase
    {
        const char *kernel;
        int layerRow; // the sliders stand in the rows before it
        float sliders[3];
        float cancelFrom; // the last pass's progress start
    };
    // The automatic transform at depth 0 runs 5 steps: the last one reports
    // over 0.8..1, after every eighth of its blocks. Weighed RGB reports at
    // 0.5 once its pass has written every row.
    const SCase cases[] = {{"MP_calcPixelAutoRGBTransform", 2, {0.3f, 0.0f, 0.0f}, 0.8001f},
                           {"MP_calcPixelWeighedRGB", 3, {0.3f, 0.3f, 0.3f}, 0.4999f}};
    MP_UI_SetIdealThreadCount(1); // 31 blocks of 64 rows
    const CPicture src = PhotoLikePicture(4, 2000);
    const CPicture before = FlatPicture(4, 2000, 1, 2, 3);
    for (const SCase &c : cases)
        for (int layer : {0, 5}) {
            SCOPED_TRACE(testing::Message() << c.kernel << " layer " << layer);
            SetOperatorDefaults(&m_params, c.layerRow);
            for (int r = 0; r < c.layerRow; ++r)
                m_params.p[r][0] = c.sliders[r];
            m_params.p[c.layerRow][0] = static_cast<float>(layer);
            MP_Params record = m_params;
            CPicture whole = before;
            ASSERT_EQ(MP_UI_executeKernel(c.kernel, 4, 2000, src.data(), whole.data(), 6, 6, &record, 0, 0.0f, 1.0f),
                      0);
            s_cancelFrom = c.cancelFrom;
            MP_SetProgressSink(cancelInsideTheLastPass);
            record = m_params;
            CPicture dst = before;
            const int result = MP_UI_executeKernel(c.kernel, 4, 2000, src.data(), dst.data(), 6, 6, &record, 0, 0.0f,
                                                   1.0f);
            const bool cancelled = MP_UI_GetIsCalculatingCancelRequest() != 0;
            MP_UI_SetIsCalculatingCancelRequest(0);
            MP_SetProgressSink(nullptr);
            ASSERT_TRUE(cancelled) << "no message inside the last pass";
            EXPECT_EQ(result, MP_RESULT_CANCELLED);
            if (layer != 0) {
                EXPECT_TRUE(dst == before);
            } else if (c.layerRow == 2) {
                EXPECT_FALSE(dst == before) << "the last step wrote no row";
                EXPECT_FALSE(dst == whole) << "the last step ran to its end";
            }
        }
}

} // namespace
