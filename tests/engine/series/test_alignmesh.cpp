/*
 * Checks the detail and micro-detail alignment searches on pictures whose misalignment is known in
 * advance. A synthetic scene is warped or shifted, the search runs in place against a bitmap of
 * the unmoved scene, and the result code, the two congruences and the pixels are compared with
 * what the displacement allows. The fixture rebuilds scene and bitmap before each test. The
 * minimum improvement, the mesh smoothing and the allocation refusal are engine-wide state, so
 * tests that change them must put them back. The derived limits are tested separately, without a
 * picture.
 */
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_alignmesh.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_alignstart.h"
#include "engine/series/MP_calc_mtb.h"
#include "tests/support/seriespictures.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using testsupport::CPicture;

namespace {

// Content moved by a smooth field of displacements, up to amplitude pixels:
// out(x, y) = in(x - u(x, y), y - v(x, y)), bilinear, edges repeated.
CPicture MeshWarpedPicture(const CPicture &in, float amplitude)
{
    const double pi = 3.14159265358979;
    CPicture out(in.width, in.height);
    // Clamping is what repeats the edges. With 240 x 180 and amplitude 3, the pixel (0, 45) has u
    // = 3 * sin(pi / 2) * cos(0) = 3 and reads at x = -3, which becomes column 0.
    auto sample = [&](int x, int y, int c) {
        return static_cast<double>(in.at(std::clamp(x, 0, in.width - 1), std::clamp(y, 0, in.height - 1), c));
    };
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const double u = amplitude * std::sin(2.0 * pi * y / in.height) * std::cos(pi * x / in.width);
            const double v = amplitude * std::sin(2.0 * pi * x / in.width) * std::cos(pi * y / in.height);
            const double sx = x - u, sy = y - v;
            // Floor, not a plain cast, keeps the fractions in 0..1 left of and above the picture:
            // -0.5 gives x0 = -1 and fx = 0.5, where truncation would give 0 and a weight of -0.5.
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 3; ++c) {
                const double top = sample(x0, y0, c) * (1 - fx) + sample(x0 + 1, y0, c) * fx;
                const double bottom = sample(x0, y0 + 1, c) * (1 - fx) + sample(x0 + 1, y0 + 1, c) * fx;
                // The four weights add up to 1, so the mean stays within 0..65535, and adding 0.5
                // before the cast rounds to nearest without overflowing.
                out.at(x, y, c) = static_cast<uint16_t>(top * (1 - fy) + bottom * fy + 0.5);
            }
        }
    return out;
}

// Keeps the engine settings the searches read and a test changes.
class CAlignSettingsGuard
{
public:
    // Running in the destructor restores the settings however the test body ends, so later tests
    // see the old values.
    ~CAlignSettingsGuard()
    {
        MP_align_minimum_improvement = m_improvement;
        MP_UI_SetAlignMeshSmooth(m_meshSmooth);
    }

private:
    // Both initializers read the engine when the guard is constructed, so it must be declared
    // before the test changes a setting.
    float m_improvement = MP_align_minimum_improvement;
    int m_meshSmooth = MP_UI_GetAlignMeshSmooth();
};

// --- derived numbers -------------------------------------------------------------

TEST(AlignMeshLimitsTest, DerivedNumbers)
{
    struct SCase
    {
        int width, height;
        float f, p, q;
        int s;
        SDetailLimits expected;
    };
    // The expected threshold is the share of the samples, truncated: 18 * 0.9 = 16.2 gives 16, 190
    // * 0.95 = 180.5 gives 180. The rows with q 0.5 and 1.0 expect a share of 0.8 and 0.9999999,
    // which keeps the threshold at 544 of 545 rather than at all samples.
    const SCase cases[] = {
        // The micro-detail settings on 1,000 x 1,000: a diamond of 1, 3, 5,
        // 5, 3, 1 samples, and two mismatches end a candidate.
        {1000, 1000, 0.0f, 0.0f, 0.9f, 10, {4, 0.9f, 10, 100, 2, 2, 18, 16}},
        {100, 100, 0.0f, 0.0f, 0.9f, 10, {4, 0.9f, 10, 10, 2, 2, 18, 16}},
        {1000, 1000, 1.0f, 0.0f, 0.5f, 10, {4, 0.8f, 64, 100, 2, 2, 545, 436}},
        {1000, 1000, 2.0f, 0.0f, 1.0f, 10, {4, 0.9999999f, 64, 100, 2, 2, 545, 544}},
        // A search share of 2 % of 600 + 4 = 16; sqrt(129) nodes, cells of
        // 72.7 x 36.4 pixels; a quarter of the cell wins where it is smaller.
        {800, 400, 0.5f, 2.0f, 0.95f, 50, {16, 0.95f, 37, 11, 16, 9, 190, 180}},
        // Tiny and huge spacings: at least 2, at most 101 nodes.
        {10, 10, 0.0f, 0.0f, 0.9f, 1000, {4, 0.9f, 10, 2, 1, 1, 18, 16}},
        {6000, 4000, 0.0f, 0.0f, 0.9f, 10, {4, 0.9f, 10, 101, 4, 4, 18, 16}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " f " << c.f << " p " << c.p << " q "
                                        << c.q << " s " << c.s);
        const SDetailLimits l = MP_DetailLimits(c.width, c.height, c.f, c.p, c.q, c.s);
        EXPECT_EQ(l.searchLimit, c.expected.searchLimit);
        // Exact float comparison holds because a q inside the limits is expected back unchanged.
        EXPECT_EQ(l.matchShare, c.expected.matchShare);
        EXPECT_EQ(l.halfWindow, c.expected.halfWindow);
        EXPECT_EQ(l.nodes, c.expected.nodes);
        EXPECT_EQ(l.reachX, c.expected.reachX);
        EXPECT_EQ(l.reachY, c.expected.reachY);
        EXPECT_EQ(l.samples, c.expected.samples);
        EXPECT_EQ(l.threshold, c.expected.threshold);
    }
    EXPECT_EQ(MP_DetailDiamondSamples(10), 18);
    // A half window of 0 still compares the centre pixel, so the count does not drop to 0.
    EXPECT_EQ(MP_DetailDiamondSamples(0), 1);
}

// --- searches --------------------------------------------------------------------

class AlignMeshTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;

    void SetUp() override
    {
        scene = testsupport::SeriesScene(kWidth, kHeight, 21);
        reference = testsupport::ReferenceBitmap(scene);
    }
    void TearDown() override { MP_SetAllocationRefusal(nullptr); }

    // The detail search with a reach of a few pixels: R = 2 % of the mean
    // side + 4 = 8, spacing 30 gives 7 nodes per side and cells of 34 x 25.
    static int Detail(CPicture &picture, const std::vector<uint8_t> &bitmap, float *before, float *after,
                      void *block = nullptr)
    {
        // The same buffer is passed for both picture arguments, so the search overwrites its
        // input. A caller that wants to compare afterwards must copy the picture first.
        return MP_UI_buildAlignmentDetail(block, picture.data(), picture.data(), picture.width, picture.height, 1,
                                          0.5f, 2.0f, 0.9f, 30, before, after, bitmap.data());
    }

    CPicture scene{1, 1};
    std::vector<uint8_t> reference;
};

TEST_F(AlignMeshTest, MeshWarpedDarkerCopyImproves)
{
    struct SCase
    {
        const char *what;
        bool micro;
        int interpolate;
        float amplitude;
    };
    for (const SCase c : {SCase{"detail, bilinear", false, 1, 3.0f}, SCase{"detail, nearest", false, 0, 3.0f},
                          SCase{"micro", true, 1, 3.0f}}) {
        SCOPED_TRACE(c.what);
        // Darkening comes before the warp, so the search has to match content across a difference
        // in exposure as well as in position.
        CPicture picture = MeshWarpedPicture(testsupport::OneStopDarker(scene), c.amplitude);
        const CPicture warped = picture;
        float before = -1.0f, after = -1.0f;
        // Caller-supplied working memory of 8 bytes per pixel, 345,600 in all. The shift test
        // passes null instead and also expects an applied result.
        std::vector<uint8_t> block(static_cast<size_t>(kWidth) * kHeight * 8);
        const int result = c.micro
            ? MP_UI_buildAlignmentMicroDetail(block.data(), picture.data(), picture.data(), kWidth, kHeight,
                                              c.interpolate, &before, &after, reference.data())
            : MP_UI_buildAlignmentDetail(block.data(), picture.data(), picture.data(), kWidth, kHeight,
                                         c.interpolate, 0.5f, 2.0f, 0.9f, 30, &before, &after, reference.data());
        EXPECT_EQ(result, MP_ALIGN_APPLIED);
        EXPECT_GT(after, before + 0.01f);
        EXPECT_FALSE(picture == warped);
        // The reported congruences are the ones of the pictures.
        CAlignScratch measure(nullptr, kWidth, kHeight);
        // One scratch object serves both measurements, so nothing left from the first may
        // influence the second. Equality is exact: the search must report the same float that
        // measuring its output gives.
        EXPECT_EQ(MP_AlignMeasure(picture.data(), kWidth, kHeight, reference.data(), measure), after);
        EXPECT_EQ(MP_AlignMeasure(warped.data(), kWidth, kHeight, reference.data(), measure), before);
    }
}

// Every interior node finds a global shift of (2, 1); without mesh smoothing
// the cells between interior nodes (x 40..200, y 30..150 of 7 x 7 nodes)
// then show the reference exactly, whichever way the warp samples.
TEST_F(AlignMeshTest, ShiftIsUndoneExactlyBetweenInteriorNodes)
{
    CAlignSettingsGuard settings;
    // Smoothing would blend the nodes' shifts with those of their neighbours, and the outer nodes
    // need not find (2, 1), so exact equality would be lost.
    MP_UI_SetAlignMeshSmooth(0);
    for (int interpolate : {0, 1}) {
        SCOPED_TRACE(interpolate);
        CPicture picture = testsupport::ShiftedPicture(scene, 2, 1);
        float before = -1.0f, after = -1.0f;
        EXPECT_EQ(MP_UI_buildAlignmentDetail(nullptr, picture.data(), picture.data(), kWidth, kHeight, interpolate,
                                             0.5f, 2.0f, 0.9f, 30, &before, &after, reference.data()),
                  MP_ALIGN_APPLIED);
        int differing = 0;
        // Seven nodes leave six gaps, 240 / 6 = 40 and 180 / 6 = 30 pixels wide. The loops stay
        // strictly inside the outermost interior nodes and compare 159 x 119 pixels in three
        // channels.
        for (int y = 31; y < 150; ++y)
            for (int x = 41; x < 200; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += picture.at(x, y, c) != scene.at(x, y, c);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(AlignMeshTest, SearchWithoutGainLeavesThePicture)
{
    CAlignSettingsGuard settings;
    // Identical pictures report a congruence of 1, so a required gain of 1 is out of reach for a
    // warped picture that starts above 0.
    MP_align_minimum_improvement = 1.0f;
    CPicture picture = MeshWarpedPicture(scene, 3.0f);
    const CPicture warped = picture;
    float before = -1.0f, after = -1.0f;
    EXPECT_EQ(Detail(picture, reference, &before, &after), MP_ALIGN_NO_CHANGE);
    EXPECT_TRUE(picture == warped);
    EXPECT_GT(after, before); // the warp was found, but not accepted
}

TEST_F(AlignMeshTest, IdenticalPictureIsAlreadyAligned)
{
    CPicture picture = scene;
    // Starting at -1, which is no congruence, shows which outputs the call wrote: before is set,
    // while after stays untouched because no search follows.
    float before = -1.0f, after = -1.0f;
    EXPECT_EQ(Detail(picture, reference, &before, &after), MP_ALIGN_ALREADY_ALIGNED);
    EXPECT_EQ(before, 1.0f);
    EXPECT_EQ(after, -1.0f);
    EXPECT_TRUE(picture == scene);
}

TEST_F(AlignMeshTest, FailureCodes)
{
    CPicture picture = MeshWarpedPicture(scene, 3.0f);
    const CPicture warped = picture;
    CPicture black(kWidth, kHeight, 0);
    // These two values are shared by all the calls below and checked once at the end, so a write
    // by any failing call shows up there.
    float before = -1.0f, after = -1.0f;
    EXPECT_EQ(MP_UI_buildAlignmentDetail(nullptr, picture.data(), nullptr, kWidth, kHeight, 1, 0.5f, 2.0f, 0.9f, 30,
                                         &before, &after, reference.data()),
              MP_ALIGN_NO_PICTURE);
    EXPECT_EQ(MP_UI_buildAlignmentDetail(nullptr, nullptr, picture.data(), kWidth, kHeight, 1, 0.5f, 2.0f, 0.9f, 30,
                                         &before, &after, reference.data()),
              MP_ALIGN_NO_PICTURE);
    EXPECT_EQ(MP_UI_buildAlignmentMicroDetail(nullptr, picture.data(), picture.data(), kWidth, kHeight, 1, &before,
                                              &after, nullptr),
              MP_ALIGN_NO_SCRATCH);
    EXPECT_EQ(Detail(black, reference, &before, &after), MP_ALIGN_UNALIGNABLE);
    // Scratch that cannot be had.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == static_cast<size_t>(kWidth) * kHeight * 6; });
    // The refusal hits requests of exactly 240 * 180 * 6 = 259,200 bytes, the size of a picture
    // with three 16-bit channels, and lets other sizes through. If the search asked for a
    // different size, this case would no longer fail as expected.
    EXPECT_EQ(Detail(picture, reference, &before, &after), MP_ALIGN_NO_SCRATCH);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(before, -1.0f);
    EXPECT_EQ(after, -1.0f);
    // As the search works in place, a failure must also leave the pixels as they were.
    EXPECT_TRUE(picture == warped);
    EXPECT_TRUE(black == CPicture(kWidth, kHeight, 0));
}

TEST_F(AlignMeshTest, ConcurrentSearchesMatchSequentialOnes)
{
    constexpr int kJobs = 4;
    std::vector<CPicture> originals;
    std::vector<std::vector<uint8_t>> references;
    // Each job gets its own scene and an amplitude of 2.0, 2.5, 3.0 or 3.5, so data leaking from
    // one job into another would change a result.
    for (int k = 0; k < kJobs; ++k) {
        const CPicture s = testsupport::SeriesScene(kWidth, kHeight, 40 + k);
        references.push_back(testsupport::ReferenceBitmap(s));
        originals.push_back(MeshWarpedPicture(testsupport::OneStopDarker(s), 2.0f + k * 0.5f));
    }
    struct SOutcome
    {
        int result = 0;
        float before = 0.0f, after = 0.0f;
    };
    // Odd jobs run the micro-detail search and even ones the detail search, so both kinds overlap
    // in time.
    auto run = [&](int k, CPicture &picture, SOutcome &o) {
        o.result = k % 2 ? MP_UI_buildAlignmentMicroDetail(nullptr, picture.data(), picture.data(), kWidth, kHeight,
                                                           1, &o.before, &o.after, references[k].data())
                         : Detail(picture, references[k], &o.before, &o.after);
    };
    // Two sets of copies, since each run overwrites its picture and both passes must start from
    // the same pixels.
    std::vector<CPicture> alone = originals, together = originals;
    std::vector<SOutcome> aloneOutcome(kJobs), togetherOutcome(kJobs);
    for (int k = 0; k < kJobs; ++k)
        run(k, alone[k], aloneOutcome[k]);
    std::vector<std::thread> threads;
    // k is captured by value because the loop advances while the threads run. Each thread writes
    // just its own elements of vectors that are already full size, so no lock is needed.
    for (int k = 0; k < kJobs; ++k)
        threads.emplace_back([&, k] { run(k, together[k], togetherOutcome[k]); });
    // All threads must be joined before their outcomes are read.
    for (auto &t : threads)
        t.join();
    for (int k = 0; k < kJobs; ++k) {
        SCOPED_TRACE(k);
        // Without this check, two passes that both failed in the same way would count as a match.
        EXPECT_EQ(aloneOutcome[k].result, MP_ALIGN_APPLIED);
        EXPECT_EQ(togetherOutcome[k].result, aloneOutcome[k].result);
        EXPECT_EQ(togetherOutcome[k].before, aloneOutcome[k].before);
        EXPECT_EQ(togetherOutcome[k].after, aloneOutcome[k].after);
        EXPECT_TRUE(together[k] == alone[k]);
    }
}

} // namespace
