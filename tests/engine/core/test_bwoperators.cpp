/*
 * Runs two black and white point operators by name through the kernel dispatcher and checks their
 * 16-bit results. One takes its two levels from lummin and lummax; the other measures them in the
 * picture and writes them back there, so the parameter record is output as well as input and is
 * copied before a repeated run. The fixture registers the operators once, clears the record before
 * each test and lifts the allocation refusal afterwards. Further tests compare thread counts,
 * progress values and the status and destination after a refused allocation.
 */
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"

#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

constexpr const char *kAutomatic = "MP_calcPixelautomaticbwpoint";
constexpr const char *kWeighed = "MP_calcPixelWeighedBW";

class BlackWhite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_RegisterEngineOperators(); }
    void SetUp() override { MP_ClearParams(&m_params); }
    // The refusal callback is engine-wide and would outlive the fixture, so it is lifted here even
    // when an assertion has ended the test early.
    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        MP_ClearBuffer();
    }

    // Hands over m_params by address, so what an operator writes there, such as measured levels or
    // a prepared geometry row, stays visible to the test and to the next run. Returns the
    // operator's status.
    int run(const char *name, const CPicture &src, CPicture &dst)
    {
        return MP_UI_executeKernel(name, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                   src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f);
    }

    // One additive ellipse of intensity 1 in the middle of the picture,
    // reaching a quarter of each side from the centre.
    void centredEllipse(int row)
    {
        float *set = m_params.p[row];
        set[0] = 1.0f;     // additive
        set[1] = 0.25f;    // radius x
        set[2] = 0.25f;    // radius y
        set[3] = 0.5f;     // sharpness
        set[4] = 0.4995f;  // exponent control: g = 0.5, an ellipse
        set[5] = 1.0f;     // intensity
        set[6] = 0.5f;     // centre
        set[7] = 0.5f;
    }

    MP_Params m_params;
    CEngineStateGuard m_state;
};

// Channel values with their stretched results for levels 0.2 .. 0.8.
TEST_F(BlackWhite, AutomaticPointStretchesBetweenTheMeasuredLevels)
{
    // Each result is (v / 65,535 - 0.2) / 0.6 * 65,535, truncated and held within the scale.
    // 13,108 lies one step above the lower level and gives 1 / 0.6 = 1.67, so 1; 32,767 gives
    // 19,660 / 0.6 = 32,766.67, so 32,766.
    const std::vector<std::pair<uint16_t, uint16_t>> cases = {
        {0, 0}, {13107, 0}, {13108, 1}, {32767, 32766}, {39321, 43690}, {52428, 65535}, {65535, 65535}};
    CPicture src(static_cast<int>(cases.size()), 1), dst(src.width, 1);
    src.fill([&](int x, int, int) { return cases[static_cast<size_t>(x)].first; });
    m_params.lummin = 0.2f;
    m_params.lummax = 0.8f;
    m_params.p[0][1] = 100.0f; // mode 0 at full opacity: the reduced task
    ASSERT_EQ(run(kAutomatic, src, dst), 0);
    for (size_t i = 0; i < cases.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(static_cast<int>(i), 0, c), cases[i].second) << "value " << cases[i].first;
}

TEST_F(BlackWhite, EqualLevelsOnlyShiftDown)
{
    CPicture src(3, 1), dst(3, 1);
    const uint16_t values[3] = {1000, 32768, 60000};
    src.fill([&](int x, int, int) { return values[x]; });
    // With no distance between the levels there is nothing to divide by; the expected gain is 1
    // and only the lower level, 0.5 * 65,535 = 32,767.5, is subtracted. 1,000 falls below it and
    // ends at 0.
    m_params.lummin = m_params.lummax = 0.5f;
    m_params.p[0][1] = 100.0f;
    ASSERT_EQ(run(kAutomatic, src, dst), 0);
    EXPECT_EQ(dst.at(0, 0, 0), 0);
    EXPECT_LE(std::abs(dst.at(1, 0, 0) - (32768 - 32767)), 1);
    EXPECT_LE(std::abs(dst.at(2, 0, 0) - (60000 - 32767)), 1);
}

TEST_F(BlackWhite, AutomaticPointWithLayerMethodOpacityAndRegion)
{
    CPicture src(16, 16), dst(16, 16);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(20000 + 1500 * x + 700 * y + 3000 * c); });
    m_params.lummin = 0.25f;
    m_params.lummax = 0.75f;
    m_params.p[0][0] = 3.0f;  // multiply
    m_params.p[0][1] = 50.0f; // half opacity
    // This operator reads its shapes from row 1, directly after its method and opacity in row 0;
    // the weighed operator uses row 2.
    centredEllipse(1);
    ASSERT_EQ(run(kAutomatic, src, dst), 0);

    // Outside the ellipse the source stays.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(0, 0, c), src.at(0, 0, c));
    // At the centre the weight is 1: half of a, half of a times the stretch.
    // Red: a = 37,600, stretched to trunc((37,600 / 65,535 - 0.25) * 2 * 65,535)
    // = 42,432, gives (37,600 * 42,432 / 65,535 + 37,600) / 2 = 30,972.45.
    const uint16_t source[3] = {37600, 40600, 43600};
    // Green in the same way: 40,600 is stretched to 48,432, the product is 30,004.4, and its mean
    // with 40,600 is 35,302.2.
    const int expected[3] = {30972, 35302, 39906};
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(src.at(8, 8, c), source[c]);
        EXPECT_NEAR(dst.at(8, 8, c), expected[c], 1) << "channel " << c;
    }
}

TEST_F(BlackWhite, AutomaticPointInPlaceAndOnAnyThreadCount)
{
    CPicture src(37, 23);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>((x * 2311 + y * 977 + c * 13001) % 65536); });
    m_params.lummin = 0.1f;
    m_params.lummax = 0.9f;
    m_params.p[0][0] = 13.0f;
    m_params.p[0][1] = 70.0f;
    centredEllipse(1);
    const MP_Params record = m_params;

    CPicture reference(src.width, src.height);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(run(kAutomatic, src, reference), 0);
    for (int threads : {2, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        m_params = record; // the preparation rewrites the geometry row
        // A fresh copy for each thread count, because the run overwrites its own source. Equality
        // with the reference shows that in-place work and the split into parts both leave the
        // values alone.
        CPicture inPlace = src;
        ASSERT_EQ(run(kAutomatic, inPlace, inPlace), 0);
        EXPECT_TRUE(inPlace == reference) << threads << " threads";
    }
}

TEST_F(BlackWhite, WeighedCutsJustBelowTheDarkestAndNearTheBrightestValues)
{
    CPicture src(60, 100), dst(60, 100);
    // The pixel index runs from 0 to 5,999, so the values climb from exactly 1,000 to exactly
    // 60,000.
    src.fill([&](int x, int y, int) { return static_cast<uint16_t>(1000 + (y * src.width + x) * 59000 / 5999); });
    m_params.p[0][0] = 0.0f;   // strength 0: cut 0.00005
    // Here the opacity sits in row 1, since row 0 holds the strength. The cut of 0.00005 is less
    // than one of the 6,000 pixels, so the darkest pixel already exceeds it and the black level
    // stops just below 1,000.
    m_params.p[1][1] = 100.0f;
    ASSERT_EQ(run(kWeighed, src, dst), 0);
    EXPECT_LT(m_params.lummin, 1000.0f / 65535.0f);
    EXPECT_GT(m_params.lummin, 990.0f / 65535.0f);
    EXPECT_GT(m_params.lummax, 59900.0f / 65535.0f);
    EXPECT_LE(m_params.lummax, 60000.0f / 65535.0f);
    EXPECT_LE(dst.at(0, 0, 0), 2);          // the darkest value lands at black
    EXPECT_GE(dst.at(59, 99, 0), 65534);    // the brightest at white
}

TEST_F(BlackWhite, WeighedLevelsCutAQuarterBlackAndASixteenthWhiteAtFullStrength)
{
    std::vector<int64_t> cumulative(65536);
    for (int j = 0; j < 65536; ++j)
        cumulative[static_cast<size_t>(j)] = j + 1; // one value per level
    float black = -1.0f, white = -1.0f;
    // The white side cuts a quarter of the black share: 1 - 0.25005 / 4 = 0.9374875. For black,
    // 0.25005 * 65,536 = 16,387.3, so j + 1 = 16,387 is the last count that fits.
    MP_WeighedBWLevels(cumulative.data(), 65536, 0.25f + 0.00005f, &black, &white);
    EXPECT_EQ(black, 16386.0f / 65535.0f); // largest j with (j + 1) / N <= 0.25005
    EXPECT_EQ(white, 61439.0f / 65535.0f); // smallest j with (j + 1) / N > 0.9374875
    // A total of zero must not be divided by; the full range 0 to 1 is returned, and both earlier
    // results have to be overwritten.
    MP_WeighedBWLevels(cumulative.data(), 0, 0.1f, &black, &white);
    EXPECT_EQ(black, 0.0f);
    EXPECT_EQ(white, 1.0f);
}

TEST_F(BlackWhite, WeighedHalfOpacityAveragesInFixedPoint)
{
    CPicture src(20, 10), stretched(20, 10), dst(20, 10);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(5000 + 2500 * x + 300 * y + 11 * c); });
    m_params.p[0][0] = 0.5f;
    MP_Params record = m_params;
    record.p[1][1] = 100.0f;
    ASSERT_EQ(MP_UI_executeKernel(kWeighed, 20, 10, src.data(), stretched.data(), 6, 6, &record, -1, 0, 1), 0);

    m_params.p[1][1] = 50.0f;
    ASSERT_EQ(run(kWeighed, src, dst), 0);
    // The sum is formed in int, so two 16-bit values cannot overflow, and the shift rounds down: 5
    // and 8 give 6.
    for (size_t i = 0; i < src.pixels.size(); ++i)
        ASSERT_EQ(dst.pixels[i], (src.pixels[i] + stretched.pixels[i]) >> 1) << i;
}

TEST_F(BlackWhite, WeighedWithRegionOnAnyThreadCount)
{
    CPicture src(41, 29);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(3000 + (x * 1733 + y * 911 + c * 7919) % 58000); });
    m_params.p[0][0] = 0.7f;
    m_params.p[1][0] = 3.0f; // multiply: the full task
    m_params.p[1][1] = 80.0f;
    centredEllipse(2);
    const MP_Params record = m_params;

    CPicture reference(src.width, src.height);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(run(kWeighed, src, reference), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(reference.at(0, 0, c), src.at(0, 0, c)); // outside the region
    // The centre has to change, otherwise an operator that merely copied the source would pass the
    // comparisons below.
    EXPECT_NE(reference.at(20, 14, 0), src.at(20, 14, 0));
    for (int threads : {2, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        m_params = record;
        CPicture dst(src.width, src.height);
        ASSERT_EQ(run(kWeighed, src, dst), 0);
        EXPECT_TRUE(dst == reference) << threads << " threads";
    }
}

std::vector<float> s_progress;
void recordProgress(int, float progress) { s_progress.push_back(progress); }

TEST_F(BlackWhite, WeighedReportsHalfwayAndAtTheEnd)
{
    CPicture src(8, 8, 30000), dst(8, 8);
    m_params.p[1][1] = 100.0f;
    MP_SetProgressSink(recordProgress);
    s_progress.clear();
    // The run starts at 0.2 and covers a span of 0.4, so halfway is 0.2 + 0.5 * 0.4 = 0.4 and the
    // end is 0.6.
    ASSERT_EQ(MP_UI_executeKernel(kWeighed, 8, 8, src.data(), dst.data(), 6, 6, &m_params, 2, 0.2f, 0.4f), 0);
    ASSERT_EQ(s_progress.size(), 2u);
    EXPECT_FLOAT_EQ(s_progress[0], 0.4f);
    EXPECT_FLOAT_EQ(s_progress[1], 0.6f);
}

size_t s_refusedBytes = 0;
// Refuses one exact size and lets other requests through, so a test can fail a single chosen
// buffer. The size has to be set before the callback is installed.
bool refuseThatSize(size_t bytes) { return bytes == s_refusedBytes; }

TEST_F(BlackWhite, WeighedWithoutHistogramsLeavesTheDestination)
{
    CPicture src(16, 8, 30000), dst(16, 8, 123);
    m_params.p[1][1] = 100.0f;
    // Eight histograms of 65,536 64-bit counters. Refusing them still yields status 0, unlike the
    // working picture in the next test, so a caller cannot tell from the status that nothing was
    // written.
    s_refusedBytes = 8 * 65536 * sizeof(int64_t);
    MP_SetAllocationRefusal(refuseThatSize);
    EXPECT_EQ(run(kWeighed, src, dst), 0);
    EXPECT_TRUE(dst == CPicture(16, 8, 123));
}

TEST_F(BlackWhite, WeighedWithoutWorkingPictureFailsAndLeavesTheDestination)
{
    CPicture src(16, 8, 30000), dst(16, 8, 123);
    m_params.p[1][1] = 50.0f;
    s_refusedBytes = 16 * 8 * 6;
    MP_SetAllocationRefusal(refuseThatSize);
    EXPECT_EQ(run(kWeighed, src, dst), -1);
    EXPECT_TRUE(dst == CPicture(16, 8, 123));
}

TEST_F(BlackWhite, AutomaticWithoutLevelTableLeavesTheDestination)
{
    // Drops kept buffers first, so that the level table has to be requested again and the refusal
    // can take effect.
    MP_ClearBuffer();
    CPicture src(16, 8, 30000), dst(16, 8, 123);
    m_params.lummax = 1.0f;
    m_params.p[0][1] = 100.0f;
    s_refusedBytes = 65536 * sizeof(uint16_t);
    MP_SetAllocationRefusal(refuseThatSize);
    EXPECT_EQ(run(kAutomatic, src, dst), 0);
    EXPECT_TRUE(dst == CPicture(16, 8, 123));
}

} // namespace
