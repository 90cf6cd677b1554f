// Properties every operator of the group keeps, run over the kit's table.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Runs every entry of the kit's "sharpen" operator table through the same checks, comparing whole
// pictures instead of computed references. A test lets the entry's active or neutral function fill
// m_params, runs the kernel by name, then compares pictures. The entry's flags and tolerance
// decide whether a check applies and how strict it is. Thread count, panorama mode, cancel request
// and allocation refusal are engine-wide switches, so a test sets them before the run they should
// affect.
class OperatorProperties : public ::testing::TestWithParam<SOperatorEntry>
{
protected:
    // Kernels are looked up by name, so they must be registered before the first test runs.
    static void SetUpTestSuite() { MP_RegisterEngineOperators(); }
    void TearDown() override { MP_ClearBuffer(); }
    MP_Params m_params;
    COperatorStateGuard m_state;
};

TEST_P(OperatorProperties, FlatPictureStaysFlat)
{
    const SOperatorEntry &e = GetParam();
    // Single rows and columns have only repeated or missing neighbours; 33 columns leave one pixel
    // over after groups of eight.
    for (const auto &[w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {2, 2}, {33, 17}}) {
        const CPicture src = FlatPicture(w, h, 30000, 20000, 10000);
        CPicture dst(w, h);
        e.active(&m_params);
        ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The level may move by one in the float conversion, but it must move equally
                    // for every pixel, edges included.
                    ASSERT_EQ(dst.at(x, y, c), dst.at(0, 0, c)) << w << "x" << h;
                    ASSERT_LE(std::abs(dst.at(x, y, c) - src.at(x, y, c)), 1) << w << "x" << h;
                }
    }
}

TEST_P(OperatorProperties, NeutralSettingsGiveIdentity)
{
    const SOperatorEntry &e = GetParam();
    for (const CPicture &src : {PhotoLikePicture(33, 17), NoisePicture(7, 5, 3), CheckerPicture(2, 2)}) {
        CPicture dst(src.width, src.height);
        e.neutral(&m_params);
        ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
        // The tolerance is per entry because storing through single precision can lose a level:
        // 257 may come back as 256.
        EXPECT_LE(MaxDifference(src, dst), e.identityTolerance);
    }
}

TEST_P(OperatorProperties, ActiveSettingsChangeTexture)
{
    const SOperatorEntry &e = GetParam();
    const CPicture src = PhotoLikePicture(33, 17);
    CPicture dst(33, 17);
    e.active(&m_params);
    ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
    EXPECT_FALSE(dst == src);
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
        // The record is refilled for each run because a run also writes to it.
        e.active(&m_params);
        ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
        if (first)
            reference = dst;
        else
            EXPECT_TRUE(dst == reference) << threads << " threads";
        first = false;
    }
}

TEST_P(OperatorProperties, InPlaceEqualsOutOfPlace)
{
    const SOperatorEntry &e = GetParam();
    if (!e.inPlace)
        GTEST_SKIP() << "source and destination must differ";
    for (int layer : {0, 5}) {
        const CPicture src = PhotoLikePicture(31, 19);
        CPicture dst(31, 19);
        e.active(&m_params);
        // Set after active so that this value is the one that stands.
        m_params.p[e.layerRow][0] = static_cast<float>(layer); // full and neutral main task
        ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
        CPicture picture = src;
        e.active(&m_params);
        m_params.p[e.layerRow][0] = static_cast<float>(layer);
        ASSERT_EQ(RunOperatorInPlace(e.kernel, picture, m_params), 0);
        EXPECT_TRUE(picture == dst) << "layer method " << layer;
    }
}

TEST_P(OperatorProperties, PanoramaRollEquivariance)
{
    const SOperatorEntry &e = GetParam();
    if (!e.panoramaWraps)
        GTEST_SKIP() << "no panorama wrap";
    MP_UI_SetPanoramaMode(1);
    const CPicture src = PhotoLikePicture(20, 9);
    CPicture dst(20, 9);
    e.active(&m_params);
    ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0);
    // On 20 columns, a roll of 19 equals one step the other way. Rolling also moves pixels between
    // groups of eight and the remainder, so exact equality covers both paths.
    for (int k : {1, 7, 19}) {
        const CPicture rolled = RollColumns(src, k);
        CPicture out(20, 9);
        e.active(&m_params);
        ASSERT_EQ(RunOperator(e.kernel, rolled, out, m_params), 0);
        EXPECT_TRUE(out == RollColumns(dst, k)) << "roll " << k;
    }
}

TEST_P(OperatorProperties, CancelLeavesDestinationUntouched)
{
    const SOperatorEntry &e = GetParam();
    const CPicture src = PhotoLikePicture(16, 8);
    CPicture dst(16, 8);
    e.active(&m_params);
    ASSERT_EQ(RunOperator(e.kernel, src, dst, m_params), 0); // completes the record
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    // Replaces the finished result with a marker picture, so that any write by the cancelled run
    // shows.
    dst = before;
    MP_UI_SetIsCalculatingCancelRequest(1);
    // Cancelling still returns 0, so only the untouched picture reveals it. EXPECT, unlike ASSERT,
    // carries on after a failure and so reaches the reset of the request.
    EXPECT_EQ(MP_UI_executeKernel(e.kernel, 16, 8, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f), 0);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_TRUE(dst == before);
}

TEST_P(OperatorProperties, AllocationFailureLeavesDestinationUntouched)
{
    const SOperatorEntry &e = GetParam();
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    CPicture dst = before;
    e.active(&m_params);
    MP_ClearBuffer(); // the next run must allocate
    MP_SetAllocationRefusal([](size_t) { return true; });
    // A refused allocation returns -1, unlike a cancel. EXPECT again makes sure the refusal is
    // lifted.
    EXPECT_EQ(RunOperator(e.kernel, src, dst, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);
}

std::string entryName(const ::testing::TestParamInfo<SOperatorEntry> &info)
{
    std::string name = info.param.kernel;
    const std::string prefix = "MP_calcPixel";
    // Turns MP_calcPixelSharpen into Sharpen. The prefix is cut by length without a comparison,
    // and substr throws for a kernel name shorter than its 12 characters.
    return name.substr(prefix.size());
}

INSTANTIATE_TEST_SUITE_P(Sharpen, OperatorProperties, ::testing::ValuesIn(OperatorEntries("sharpen")), entryName);

} // namespace
