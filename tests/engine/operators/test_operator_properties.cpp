// Properties every registered operator keeps, run over the kit's table: what
// an operator must never do (write outside its pictures, depend on the thread
// count, touch the destination when it fails) and what the stage scheme
// promises of every one (identity at neutral settings, the same result from
// the full and the neutral-blend task, region shapes).
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_registry.h"
#include "tests/support/operatorkit.h"
#include "tests/support/operatorshards.h"
#include "tests/support/singlethreadrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

class OperatorProperties : public ::testing::TestWithParam<SOperatorEntry>
{
protected:
    // The engine as the program starts it: its lookup tables (the
    // exponential kernel weights among them) filled and its operators bound,
    // so windowed operators run with real weights.
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override { MP_ClearBuffer(); }

    void widest(const SOperatorEntry &e)
    {
        if (e.widest)
            e.widest(&m_params);
        else
            e.active(&m_params);
    }

    MP_Params m_params;
    COperatorStateGuard m_state;
};

TEST(OperatorKit, KnowsEveryRegisteredOperator)
{
    MP_RegisterEngineOperators();
    int registered = 0;
    for (int i = 0; i < MP_KERNEL_COUNT; ++i) {
        if (!MP_GetKernelEntry(i))
            continue;
        ++registered;
        const std::string name = MP_GetKernelTableName(i);
        bool known = false;
        for (const SOperatorEntry &e : OperatorEntries())
            known = known || name == e.kernel;
        EXPECT_TRUE(known) << name << " is registered but has no row in the operator kit";
    }
    EXPECT_EQ(registered, static_cast<int>(OperatorEntries().size()));
}

// The weights of a map: the first width x height values of the kit's picture.
std::vector<uint16_t> weightsOf(const CPicture &map)
{
    return std::vector<uint16_t>(map.pixels.begin(),
                                 map.pixels.begin() + static_cast<ptrdiff_t>(map.width) * map.height);
}

TEST_P(OperatorProperties, FlatPictureStaysFlat)
{
    const SOperatorEntry &e = GetParam();
    for (const auto &[w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {2, 2}, {33, 17}}) {
        // Grey for weight-map operators: the one that blurs a map reads the
        // picture's first values as that map, and only grey makes it flat.
        const CPicture src = e.weightMap ? FlatPicture(w, h, 20000, 20000, 20000) : FlatPicture(w, h, 30000, 20000, 10000);
        CPicture dst(w, h);
        e.active(&m_params);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        if (e.weightMap) {
            // A flat picture has one weight everywhere.
            const std::vector<uint16_t> weights = weightsOf(dst);
            for (const uint16_t v : weights)
                ASSERT_EQ(v, weights[0]) << w << "x" << h;
            ASSERT_GE(weights[0], 1) << w << "x" << h;
            continue;
        }
        if (e.positional)
            continue; // the run above still must not leave its pictures
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(dst.at(x, y, c), dst.at(0, e.rowGradient ? y : 0, c)) << w << "x" << h;
                    if (e.keepsFlat) {
                        ASSERT_LE(std::abs(dst.at(x, y, c) - src.at(x, y, c)), 1) << w << "x" << h;
                    }
                }
    }
}

TEST_P(OperatorProperties, NeutralSettingsGiveIdentity)
{
    const SOperatorEntry &e = GetParam();
    if (e.weightMap)
        GTEST_SKIP() << "a weight map is no picture";
    for (const CPicture &src : {PhotoLikePicture(33, 17), NoisePicture(7, 5, 3), CheckerPicture(2, 2)}) {
        CPicture dst(src.width, src.height);
        e.neutral(&m_params);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        EXPECT_LE(MaxDifference(src, dst), e.identityTolerance);
    }
}

TEST_P(OperatorProperties, ActiveSettingsChangeTexture)
{
    const SOperatorEntry &e = GetParam();
    const CPicture src = PhotoLikePicture(33, 17);
    CPicture dst(33, 17);
    e.active(&m_params);
    ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
    EXPECT_FALSE(dst == src);
}

// A weight map is written completely, with weights 1..65535, and nothing
// beyond it.
TEST_P(OperatorProperties, WeightMapIsWrittenCompletely)
{
    const SOperatorEntry &e = GetParam();
    if (!e.weightMap)
        GTEST_SKIP() << "writes a picture";
    for (const auto &[w, h] : {std::pair{1, 1}, {3, 400}, {33, 17}}) {
        const CPicture src = PhotoLikePicture(w, h);
        CPicture dst = FlatPicture(w, h, 0, 0, 0);
        e.active(&m_params);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0) << w << "x" << h;
        const size_t map = static_cast<size_t>(w) * static_cast<size_t>(h);
        for (size_t i = 0; i < dst.pixels.size(); ++i) {
            if (i < map)
                ASSERT_GE(dst.pixels[i], 1) << "weight " << i << " of " << w << "x" << h;
            else
                ASSERT_EQ(dst.pixels[i], 0) << "value " << i << " beyond the map of " << w << "x" << h;
        }
    }
}

TEST_P(OperatorProperties, ThreadCountDoesNotChangeTheResult)
{
    const SOperatorEntry &e = GetParam();
    const int height = 64 * 3 + 1; // more than one block at low thread counts
    const CPicture src = PhotoLikePicture(29, height);
    CPicture reference(29, height);
    bool first = true;
    for (int threads : {1, 2, 3, 8, 40}) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture dst(29, height);
        e.active(&m_params);
        {
            const CUnrecordedSingleThreadRun unrecorded(threads == 1);
            ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        }
        if (first)
            reference = dst;
        else
            EXPECT_TRUE(dst == reference) << threads << " threads";
        first = false;
    }
}

// Tiny and narrow pictures at the operator's widest reach: no window, lane
// group or wrap may leave the picture (the sanitizer run checks the memory),
// and the result must not depend on how the rows are split among threads.
TEST_P(OperatorProperties, NarrowPicturesAtTheWidestReach)
{
    const SOperatorEntry &e = GetParam();
    for (const bool panorama : {false, true}) {
        if (panorama && !e.panoramaWraps)
            continue;
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        for (const auto &[w, h] : {std::pair{1, 1}, {2, 2}, {7, 3}, {3, 400}, {100, 50}, {50, 100}}) {
            const CPicture src = PhotoLikePicture(w, h);
            CPicture reference(w, h);
            for (int threads : {1, 8}) {
                MP_UI_SetIdealThreadCount(threads);
                CPicture dst(w, h);
                widest(e);
                {
                    const CUnrecordedSingleThreadRun unrecorded(threads == 1);
                    ASSERT_EQ(RunEntry(e, src, dst, m_params), 0) << w << "x" << h;
                }
                if (threads == 1)
                    reference = dst;
                else
                    EXPECT_TRUE(dst == reference) << w << "x" << h << (panorama ? " panorama" : "");
            }
        }
    }
}

TEST_P(OperatorProperties, InPlaceEqualsOutOfPlace)
{
    const SOperatorEntry &e = GetParam();
    if (!e.inPlace || e.mustRunInPlace)
        GTEST_SKIP() << "source and destination must differ, or must be the same";
    for (int layer : {0, 5}) {
        const CPicture src = PhotoLikePicture(31, 19);
        CPicture dst(31, 19);
        e.active(&m_params);
        if (e.layerRow >= 0)
            m_params.p[e.layerRow][0] = static_cast<float>(layer); // full and neutral main task
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        CPicture picture = src;
        e.active(&m_params);
        if (e.layerRow >= 0)
            m_params.p[e.layerRow][0] = static_cast<float>(layer);
        ASSERT_EQ(RunOperatorInPlace(e.kernel, picture, m_params), 0);
        EXPECT_TRUE(picture == dst) << "layer method " << layer;
    }
}

// A region shape of a type that belongs to neither list is active but covers
// every pixel with weight 1: the full main task then runs at a normal blend
// and full opacity, and must give what the neutral-blend task gives.
TEST_P(OperatorProperties, FullTaskAtANormalBlendEqualsTheNeutralTask)
{
    const SOperatorEntry &e = GetParam();
    if (e.layerRow < 0)
        GTEST_SKIP() << "no layer row";
    if (e.fullTaskClampsFirst)
        GTEST_SKIP() << "the two tasks clamp at different steps";
    for (const CPicture &src : {PhotoLikePicture(37, 21), NoisePicture(19, 9, 7)}) {
        CPicture neutral(src.width, src.height);
        e.active(&m_params);
        ASSERT_EQ(RunEntry(e, src, neutral, m_params), 0);
        CPicture full(src.width, src.height);
        e.active(&m_params);
        m_params.p[e.layerRow + 1][0] = 3.0f;
        ASSERT_EQ(RunEntry(e, src, full, m_params), 0);
        EXPECT_LE(MaxDifference(neutral, full), e.neutralBlendTolerance);
    }
}

// One additive ellipse in the left half: every pixel of the right half lies
// outside it and is written as its source through the output conversion.
TEST_P(OperatorProperties, PixelsOutsideEveryRegionKeepTheirSource)
{
    const SOperatorEntry &e = GetParam();
    if (e.layerRow < 0)
        GTEST_SKIP() << "no region shapes";
    const CPicture src = PhotoLikePicture(40, 24);
    for (int layer : {0, 3}) {
        CPicture dst(40, 24);
        e.active(&m_params);
        m_params.p[e.layerRow][0] = static_cast<float>(layer);
        float *set = m_params.p[e.layerRow + 1];
        const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
        std::copy(std::begin(ellipse), std::end(ellipse), set);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        bool changedInside = false;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                uint16_t expected[3];
                MP_WriteSourcePixel(&src.pixels[(static_cast<size_t>(y) * 40 + x) * 3], expected);
                for (int c = 0; c < 3; ++c) {
                    if (x >= 20)
                        ASSERT_EQ(dst.at(x, y, c), expected[c]) << x << "," << y << " layer " << layer;
                    else
                        changedInside = changedInside || dst.at(x, y, c) != expected[c];
                }
            }
        EXPECT_TRUE(changedInside) << "layer " << layer;
    }
}

TEST_P(OperatorProperties, PanoramaRollEquivariance)
{
    const SOperatorEntry &e = GetParam();
    if (!e.panoramaWraps)
        GTEST_SKIP() << "no panorama wrap";
    MP_UI_SetPanoramaMode(1);
    for (const auto &[w, h] : {std::pair{20, 9}, {53, 31}}) {
        const CPicture src = PhotoLikePicture(w, h);
        CPicture dst(w, h);
        widest(e);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        // A weight-map operator that wraps reads a map (the map blur): its
        // source and result are maps of w values per row in the first w x h
        // values of the kit's pictures, and they roll as such.
        const auto roll = [&e](const CPicture &picture, int k) {
            return e.weightMap ? RollMapColumns(picture, k) : RollColumns(picture, k);
        };
        for (int k : {1, 7, w - 1}) {
            const CPicture rolled = roll(src, k);
            CPicture out(w, h);
            widest(e);
            ASSERT_EQ(RunEntry(e, rolled, out, m_params), 0);
            EXPECT_TRUE(out == roll(dst, k)) << w << "x" << h << " roll " << k;
        }
    }
}

// An operator that reads only its destination gives the same result whatever
// the source argument holds.
TEST_P(OperatorProperties, IgnoredSourceChangesNothing)
{
    const SOperatorEntry &e = GetParam();
    if (!e.sourceIgnored)
        GTEST_SKIP() << "the source is read";
    const CPicture picture = PhotoLikePicture(23, 11);
    CPicture expected = picture;
    e.active(&m_params);
    ASSERT_EQ(RunOperatorInPlace(e.kernel, expected, m_params), 0);
    CPicture dst = picture;
    e.active(&m_params);
    ASSERT_EQ(RunOperator(e.kernel, NoisePicture(23, 11, 5), dst, m_params), 0);
    EXPECT_TRUE(dst == expected);
}

TEST_P(OperatorProperties, CancelLeavesDestinationUntouched)
{
    const SOperatorEntry &e = GetParam();
    const CPicture src = PhotoLikePicture(16, 8);
    CPicture dst(16, 8);
    e.active(&m_params);
    ASSERT_EQ(RunEntry(e, src, dst, m_params), 0); // completes the record
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    dst = before;
    MP_UI_SetIsCalculatingCancelRequest(1);
    EXPECT_EQ(MP_UI_executeKernel(e.kernel, 16, 8, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
              MP_RESULT_CANCELLED);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_TRUE(dst == before);
}

TEST_P(OperatorProperties, AllocationFailureLeavesDestinationUntouched)
{
    const SOperatorEntry &e = GetParam();
    if (e.allocatesNothing)
        GTEST_SKIP() << "the operator needs no buffer";
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    CPicture dst = before;
    e.active(&m_params);
    MP_ClearBuffer(); // the next run must allocate
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(RunOperator(e.kernel, src, dst, m_params), e.allocationFailureResult);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);
}

// A radius slider is a fraction: a preset that carries 10 must cost and look
// like 1 (a window ten times as wide would take a hundred times as long), and
// a value that is not a number or below 0 like 0.
TEST_P(OperatorProperties, RadiusSliderIsHeldToZeroToOne)
{
    const SOperatorEntry &e = GetParam();
    const int index = MP_FindKernelIndex(e.kernel);
    ASSERT_GE(index, 0);
    const MP_KernelRadiusRule rule = MP_kernelRegistryTable[index].radiusRule;
    if (rule != MP_KernelRadiusRule::SliderScaled && rule != MP_KernelRadiusRule::SliderThirdScaled)
        GTEST_SKIP() << "p[0][0] is not a radius slider";
    const CPicture src = PhotoLikePicture(23, 17);
    struct Case
    {
        float held;
        float given;
    };
    const Case cases[] = {{1.0f, 10.0f}, {1.0f, std::numeric_limits<float>::infinity()}, {0.0f, -3.0f},
                          {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (const Case &c : cases) {
        e.active(&m_params);
        m_params.p[0][0] = c.held;
        CPicture expected(23, 17);
        ASSERT_EQ(RunEntry(e, src, expected, m_params), 0);
        e.active(&m_params);
        m_params.p[0][0] = c.given;
        EXPECT_EQ(MP_UI_getKernelSize(e.kernel, &m_params), [&] {
            MP_Params held = m_params;
            held.p[0][0] = c.held;
            return MP_UI_getKernelSize(e.kernel, &held);
        }()) << c.given;
        CPicture dst(23, 17);
        ASSERT_EQ(RunEntry(e, src, dst, m_params), 0);
        EXPECT_TRUE(dst == expected) << "radius slider " << c.given;
    }
}

// Values of a damaged preset: not a number, infinite or huge in every slider,
// curve, layer and region value the operator reads. The operator must run
// (or refuse) without undefined behaviour, which the sanitizer run turns
// into a failure, and must write only values it can store.
TEST_P(OperatorProperties, DamagedRecordValuesAreSafe)
{
    const SOperatorEntry &e = GetParam();
    const float damaged[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f};
    const int rows = e.layerRow >= 0 ? e.layerRow + 2 : (e.weightMap ? 6 : 4);
    const CPicture src = PhotoLikePicture(16, 9);
    for (const float v : damaged) {
        for (int row = 0; row < rows; ++row) {
            for (int column : {0, 1, 2, 5, 11}) {
                e.active(&m_params);
                m_params.p[row][column] = v;
                CPicture dst(16, 9);
                const int result = RunEntry(e, src, dst, m_params);
                EXPECT_TRUE(result == 0 || result == -1) << "p[" << row << "][" << column << "] = " << v;
            }
        }
        e.active(&m_params);
        m_params.lummin = v;
        m_params.lummax = v;
        CPicture dst(16, 9);
        EXPECT_EQ(RunEntry(e, src, dst, m_params), 0) << "levels " << v;
    }
}

std::string entryName(const ::testing::TestParamInfo<SOperatorEntry> &info) { return EntryName(info.param.kernel); }

INSTANTIATE_TEST_SUITE_P(Registered, OperatorProperties, ::testing::ValuesIn(OperatorEntries()), entryName);

} // namespace
