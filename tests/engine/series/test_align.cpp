// The global alignment searches: quality presets, the derived search grids,
// shift, rotation and zoom recovered from known transforms of a textured
// picture, the result codes and searches on several threads.

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_align.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_alignstart.h"
#include "tests/support/seriespictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testsupport::CPicture;

namespace {

// Spelled out here so that the tests depend on no platform macro for it.
constexpr double kPi = 3.14159265358979323846;
// Both sides are even, so the middle (120, 90) is a whole pixel. The expected regions of the
// rotation and zoom tests are worked out from these two numbers, and a change here moves them.
constexpr int kWidth = 240;
constexpr int kHeight = 180;

double radians(double degrees) { return degrees * kPi / 180.0; }

// The order matters: the timing test indexes its table of line prefixes with these values, so a
// new search has to be added there in the same place.
enum class ESearch { Scroll, Rotate, Zoom };

// The result also becomes part of the parameterized test names, which gtest limits to letters,
// digits and underscores. The question mark is reached only by a value outside the enum.
const char *searchName(ESearch s)
{
    switch (s) {
    case ESearch::Scroll:
        return "Scroll";
    case ESearch::Rotate:
        return "Rotate";
    case ESearch::Zoom:
        return "Zoom";
    }
    return "?";
}

// What one search call reports. The start values are marks that show whether the search wrote to a
// field: -1 is no share of equal samples, and 777 lies outside the pictures used here, so a region
// still holding four times 777 was left alone.
struct SOutcome
{
    int result = 0;
    float before = -1.0f;
    float after = -1.0f;
    int region[4] = {777, 777, 777, 777};
};

// One call of a search with the arguments the series jobs pass.
SOutcome runSearch(ESearch search, uint16_t *picture, int width, int height, const uint8_t *reference,
                   int interpolate = 1, void *block = nullptr, const uint16_t *second = nullptr)
{
    // A null second buffer makes a search return MP_ALIGN_NO_PICTURE, as the result code test
    // checks, so a call that names none gets this placeholder. It is constant, so searches on
    // several threads can share it.
    static const uint16_t secondBuffer[3] = {0, 0, 0};
    if (!second)
        second = secondBuffer;
    SOutcome o;
    // The four addresses from r on are passed as left, top, right and bottom, the order regionOf
    // and the expected regions use.
    int *r = o.region;
    // The argument lists differ: the shift search takes the address of before ahead of its factors
    // and has no interpolate argument, so that parameter is ignored for Scroll. The other two take
    // before and after side by side behind interpolate.
    switch (search) {
    case ESearch::Scroll:
        o.result = MP_UI_buildAlignmentScroll(block, second, picture, width, height, &o.before, 1.0f, 1.0f, &o.after,
                                              r, r + 1, r + 2, r + 3, reference);
        break;
    case ESearch::Rotate:
        o.result = MP_UI_buildAlignmentRotate(1, block, second, picture, width, height, 1.0f, 0.1f, 0.5f, interpolate,
                                              &o.before, &o.after, r, r + 1, r + 2, r + 3, reference);
        break;
    case ESearch::Zoom:
        o.result = MP_UI_buildAlignmentZoom(1, block, second, picture, width, height, 1.0f, 0.1f, interpolate,
                                            &o.before, &o.after, r, r + 1, r + 2, r + 3, reference);
        break;
    }
    return o;
}

// Mean absolute channel difference over the picture less a margin.
double meanDifference(const CPicture &a, const CPicture &b, int margin)
{
    // The bounds come from a, so b must be at least as large. The margin keeps border pixels,
    // which a warp may have had to fill from outside the picture, out of the mean: 10 on 240 x 180
    // leaves 220 * 160 * 3 = 105600 values.
    double sum = 0.0;
    long count = 0;
    for (int y = margin; y < a.height - margin; ++y)
        for (int x = margin; x < a.width - margin; ++x)
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(static_cast<int>(a.at(x, y, c)) - static_cast<int>(b.at(x, y, c)));
                ++count;
            }
    // A margin that leaves no pixel gives 0 instead of a division by zero.
    return count ? sum / count : 0.0;
}

// The region a rotation by angle about the middle leaves valid, from the
// mapped corners (the same rule as the search, computed in double).
std::vector<int> rotationRegion(double angle, int w, int h)
{
    // Each side takes the stricter of its two mapped corners, is cut to an int and is then held
    // inside the picture. For 1.25 degrees on 240 x 180 the upper left corner maps to x = 1.99 and
    // the lower left to -1.93, so left is 1; top is 2.64 cut to 2, right 238.01 cut to 238 and
    // bottom 177.36 cut to 177.
    const double cx = w * 0.5, cy = h * 0.5, cs = std::cos(angle), sn = std::sin(angle);
    auto mx = [&](double x, double y) { return cx + (x - cx) * cs - (y - cy) * sn; };
    auto my = [&](double x, double y) { return cy + (x - cx) * sn + (y - cy) * cs; };
    const double l = std::max(mx(0, 0), mx(0, h)), r = std::min(mx(w, 0), mx(w, h));
    const double t = std::max(my(0, 0), my(w, 0)), b = std::min(my(0, h), my(w, h));
    return {l > 0 ? int(l) : 0, t > 0 ? int(t) : 0, r < w ? int(r) : w, b < h ? int(b) : h};
}

// As a vector the region compares in one step, and gtest prints all four numbers when it differs.
std::vector<int> regionOf(const SOutcome &o) { return {o.region[0], o.region[1], o.region[2], o.region[3]}; }

// These two go to MP_SetAllocationRefusal, where true means that the request for that many bytes
// fails.
bool refuseEverything(size_t) { return true; }
// Picks out the zoom search's column table by its exact size, so larger or smaller requests still
// succeed. If the table's size or element type changes, this has to follow, or the test using it
// no longer refuses anything.
bool refuseColumnTable(size_t bytes) { return bytes == MP_ALIGN_ZOOM_COLUMNS * sizeof(int); }

// Returns what run prints to standard output. Captures cannot be nested, so run must not start one
// itself.
std::string captured(const std::function<void()> &run)
{
    // Text still buffered from before would otherwise be written during the capture and appear in
    // the result.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    run();
    // The capture works on the file descriptor, so output still waiting in the stdio buffer has to
    // be pushed out before it is read back.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Gives each test the same start: quality 1, no timing output and linear zoom weights. The
// settings are global to the engine, so a test may change them freely only because SetUp sets them
// and TearDown puts them back.
class AlignTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is saved before it is cleared, and cleared before the quality is set, because
        // setting the quality prints its values while the flag is on.
        m_timing = MP_UI_GetShowExecuteKernelOutput();
        MP_UI_SetShowExecuteKernelOutput(0);
        MP_UI_SetAlignQualityValues(1);
        MP_UI_CalcZoomTable(1); // linear weights for the bilinear samplers
    }
    void TearDown() override
    {
        // Comes first so that a test that ended early in a failed ASSERT cannot leave later
        // allocations refused.
        MP_SetAllocationRefusal(nullptr);
        // A test may have switched the output on. It is off while the quality is reset, to keep
        // that silent, and only the last line restores the state SetUp found.
        MP_UI_SetShowExecuteKernelOutput(0);
        MP_UI_SetAlignQualityValues(1);
        MP_UI_SetShowExecuteKernelOutput(m_timing);
    }

    // Runs a rotation or zoom on a copy of moved (the darker copy moved) and
    // checks what every recovery shares: applied, a real gain, and pixels
    // brought much closer to the unmoved darker copy.
    SOutcome recover(ESearch search, const CPicture &moved, int interpolate)
    {
        // The search rewrites its picture in place, so it works on a copy and moved stays
        // available for the comparison below. The checks are EXPECT because gtest's ASSERT cannot
        // be used in a function that returns a value.
        CPicture picture = moved;
        const SOutcome o = runSearch(search, picture.data(), kWidth, kHeight, reference.data(), interpolate);
        EXPECT_EQ(o.result, MP_ALIGN_APPLIED);
        // 0.001 is the same number the presets test expects for MP_align_minimum_improvement.
        EXPECT_GT(o.after, o.before + 0.001f);
        // Measured against the darker copy, since the moved pictures were made from it and the
        // scene itself differs in brightness. Half the earlier difference is asked for, not
        // equality, because the picture has been resampled twice.
        EXPECT_LT(meanDifference(picture, darker, 10), 0.5 * meanDifference(moved, darker, 10));
        return o;
    }

    // The scene, a copy one stop darker and the scene's reference bitmap.
    const CPicture scene = testsupport::SeriesScene(kWidth, kHeight, 7);
    // Made from scene, as is the bitmap below, so scene has to stay declared first: members are
    // initialised in the order of declaration. The pair of a darker picture and the brighter
    // scene's bitmap makes the searches match across an exposure step.
    const CPicture darker = testsupport::OneStopDarker(scene);
    const std::vector<uint8_t> reference = testsupport::ReferenceBitmap(scene);

private:
    int m_timing = 0;
};

// ---------------------------------------------------------------------------
// Settings and derived numbers

struct SPreset
{
    // The rows of the presets table fill these fields by position, so a field added or moved here
    // needs the same change in each row.
    unsigned quality;
    float scrollRadius;
    int scrollStopY;
    int maxPasses;
    float zoomPercent;
    int zoomSteps;
    int zoomCentres;
    int zoomSamples;
    float rotateMaxAngle;
    int rotateSteps;
    int rotateCentres;
    int rotateSamples;
};

// Checks the whole set of globals after each call, including those expected to be the same for
// each quality, so a value left over from the previous preset shows up.
TEST_F(AlignTest, QualityPresetsSetTheirTables)
{
    const SPreset presets[] = {
        {0, 0.06f, 20, 4, 0.08f, 10, 2, 80, 4.0f, 8, 1, 80},
        {1, 0.1f, 30, 5, 0.1f, 20, 3, 100, 5.0f, 10, 2, 100},
        {2, 0.16f, 40, 6, 0.12f, 30, 4, 100, 6.0f, 12, 3, 100},
        {3, 0.24f, 50, 7, 0.15f, 40, 5, 100, 7.0f, 14, 4, 100},
    };
    for (const SPreset &p : presets) {
        SCOPED_TRACE(p.quality);
        MP_UI_SetAlignQualityValues(p.quality);
        EXPECT_FLOAT_EQ(MP_align_scroll_radius, p.scrollRadius);
        EXPECT_EQ(MP_align_scroll_equallinesy_stop, p.scrollStopY);
        EXPECT_EQ(MP_align_scroll_equallinesx_stop, 2147483647);
        EXPECT_EQ(MP_align_scroll_abtastrate, 37);
        EXPECT_EQ(MP_align_mulitpass_maxpasses, p.maxPasses);
        EXPECT_FLOAT_EQ(MP_align_zoom_percent, p.zoomPercent);
        EXPECT_EQ(MP_align_zoom_steps, p.zoomSteps);
        EXPECT_EQ(MP_align_zoom_centersteps, p.zoomCentres);
        // One expected number serves both sample counts of the zoom search, and likewise both of
        // the rotation below.
        EXPECT_EQ(MP_align_zoom_abtastrate, p.zoomSamples);
        EXPECT_EQ(MP_align_zoom_abtastrateC, p.zoomSamples);
        EXPECT_FLOAT_EQ(MP_align_rotate_maxangle, p.rotateMaxAngle);
        EXPECT_EQ(MP_align_rotate_anglesteps, p.rotateSteps);
        EXPECT_EQ(MP_align_rotate_centersteps, p.rotateCentres);
        EXPECT_EQ(MP_align_rotate_abtastrate, p.rotateSamples);
        EXPECT_EQ(MP_align_rotate_abtastrateC, p.rotateSamples);
        EXPECT_FLOAT_EQ(MP_def_pic_min_equality, 0.5f);
        EXPECT_FLOAT_EQ(MP_align_minimum_improvement, 0.001f);
        EXPECT_FLOAT_EQ(MP_def_pic_percentil_for_equal, 0.99f);
    }
}

// Compares the printed text of both calls, then the values. The call with 7 comes last, so the
// globals checked at the end are the ones it set, and its text has to name quality 1, not 7.
TEST_F(AlignTest, QualityAboveThreeIsQualityOne)
{
    MP_UI_SetShowExecuteKernelOutput(1);
    const std::string one = captured([] { MP_UI_SetAlignQualityValues(1); });
    const std::string seven = captured([] { MP_UI_SetAlignQualityValues(7); });
    EXPECT_EQ(seven, one);
    EXPECT_NE(seven.find("Align Quality: 1\r\n"), std::string::npos);
    EXPECT_EQ(MP_align_scroll_radius, 0.1f);
    EXPECT_EQ(MP_align_rotate_anglesteps, 10);
    EXPECT_EQ(MP_align_zoom_steps, 20);
}

// The engine start sets quality 1, whatever was set before.
TEST_F(AlignTest, EngineStartSetsQualityOne)
{
    // Quality 3 gives 14 angle steps and quality 1 gives 10. The ASSERT makes sure there is
    // something to reset before the engine starts.
    MP_UI_SetAlignQualityValues(3);
    ASSERT_EQ(MP_align_rotate_anglesteps, 14);
    MP_UI_Init("", 2);
    EXPECT_EQ(MP_align_scroll_radius, 0.1f);
    EXPECT_EQ(MP_align_rotate_anglesteps, 10);
    EXPECT_EQ(MP_align_mulitpass_maxpasses, 5);
}

// The expected reach equals the mean side times radius times factor, cut to an int: 100 x 80 at
// 0.1 gives 90 * 0.1 = 9, and 20 x 30 gives 2.5, so 2. The offsets are 2 * reach + 1, from -reach
// to reach with zero. The sample steps equal side / 37 in whole numbers but at least 1: 1000 / 37
// = 27, 80 / 37 = 2.
TEST_F(AlignTest, ShiftGridFollowsSizeRadiusAndQuality)
{
    struct SCase
    {
        unsigned quality;
        int width, height;
        float factor;
        SAlignScrollGrid grid;
    };
    const SCase cases[] = {
        {1, 1000, 1000, 1.0f, {100, 201, 27, 27}},
        {1, 100, 80, 1.0f, {9, 19, 2, 2}},
        {1, 1000, 1000, 0.5f, {50, 101, 27, 27}},
        {3, 1000, 1000, 1.0f, {240, 481, 27, 27}},
        {1, 20, 30, 1.0f, {2, 5, 1, 1}},   // sides below the sample count: every pixel
        {1, 4, 4, 1.0f, {0, 1, 1, 1}},     // too small to move
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality << " f" << c.factor);
        MP_UI_SetAlignQualityValues(c.quality);
        const SAlignScrollGrid g = MP_AlignScrollGrid(c.width, c.height, c.factor);
        EXPECT_EQ(g.reach, c.grid.reach);
        EXPECT_EQ(g.offsets, c.grid.offsets);
        EXPECT_EQ(g.columnStep, c.grid.columnStep);
        EXPECT_EQ(g.rowStep, c.grid.rowStep);
    }
}

TEST_F(AlignTest, RotationStepsGrowQuadratically)
{
    // The pairs sit on both sides of each change: the step becomes 2 at 4, 3 at 16, 4 at 49 and 5
    // at 121.
    const std::pair<int, int> coarse[] = {{1, 1}, {3, 1}, {4, 2}, {15, 2}, {16, 3},
                                          {48, 3}, {49, 4}, {120, 4}, {121, 5}};
    for (const auto &[steps, step] : coarse)
        EXPECT_EQ(MP_AlignRotateCoarseStep(steps), step) << steps;
    // The presets use 8, 10, 12 and 14 angle steps, which lie between 4 and 15.
    for (unsigned q = 0; q <= 3; ++q) {
        MP_UI_SetAlignQualityValues(q);
        EXPECT_EQ(MP_AlignRotateCoarseStep(MP_align_rotate_anglesteps), 2) << q;
    }

    MP_UI_SetAlignQualityValues(1);
    // The angle grows with the square of the step: maximum * (step / steps)^2, so step 6 of 10 at
    // 5 degrees is 5 * 0.36 = 1.8. Small angles are thereby sampled more finely than large ones.
    // The function returns radians in a float, hence the conversion and the tolerance.
    const std::pair<int, double> degrees[] = {{1, 0.05}, {2, 0.2}, {4, 0.8}, {6, 1.8}, {8, 3.2}, {10, 5.0}};
    for (const auto &[step, expected] : degrees)
        EXPECT_NEAR(MP_AlignRotateStepAngle(step, MP_align_rotate_anglesteps, MP_align_rotate_maxangle) * 180.0 / kPi,
                    expected, 1e-5)
            << step;
    // Step 0 has to be exactly zero, so that it stands for the picture as it is.
    EXPECT_EQ(MP_AlignRotateStepAngle(0, 10, 5.0f), 0.0f);
}

// ---------------------------------------------------------------------------
// Single evaluations

TEST_F(AlignTest, SingleEvaluationsOfTheIdentityAreOne)
{
    // Sides that are no multiple of the sample steps: a perfect match still
    // counts exactly 1.
    const int w = 251, h = 157;
    const CPicture picture = testsupport::SeriesScene(w, h, 3);
    const std::vector<uint8_t> bitmap = testsupport::ReferenceBitmap(picture);
    std::vector<int> columns(MP_ALIGN_ZOOM_COLUMNS);
    // The bitmap is compared with itself at angle 0. The last argument is the best value so far; 0
    // leaves nothing to fall behind, so the evaluation is not cut short.
    EXPECT_EQ(MP_buildAlignmentRotateSingle(nullptr, bitmap.data(), bitmap.data(), w, h, 0.0f, w * 0.5f, h * 0.5f, 0.0f),
              1.0f);
    EXPECT_EQ(MP_buildAlignmentZoomSingle(columns.data(), bitmap.data(), bitmap.data(), w, h, 1.0f, w * 0.5f,
                                          h * 0.5f, 0.0f),
              1.0f);
    // A missing bitmap on either side counts as no match at all, which cannot beat a real
    // candidate.
    EXPECT_EQ(MP_buildAlignmentRotateSingle(nullptr, nullptr, bitmap.data(), w, h, 0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(MP_buildAlignmentZoomSingle(columns.data(), bitmap.data(), nullptr, w, h, 1.0f, 0.0f, 0.0f, 0.0f), 0.0f);
}

// The column table is an optional aid: without it the zoom evaluation works out each sample's
// column itself. Both ways have to round alike, so the results are compared for exact equality
// over zooms in and out and centres on and off the middle.
TEST_F(AlignTest, ZoomEvaluationWithAndWithoutColumnTableAgree)
{
    const CPicture other = testsupport::ZoomedPicture(scene, 1.04, 100.0, 70.0);
    const std::vector<uint8_t> bitmap = testsupport::ReferenceBitmap(other);
    std::vector<int> columns(MP_ALIGN_ZOOM_COLUMNS);
    const float zooms[] = {0.9f, 0.97f, 1.0f, 1.04f, 1.15f};
    const float centres[][2] = {{120.0f, 90.0f}, {60.0f, 45.0f}, {200.5f, 170.0f}};
    for (float z : zooms)
        for (const auto &c : centres) {
            SCOPED_TRACE(testing::Message() << z << " @ " << c[0] << "," << c[1]);
            const float withTable = MP_buildAlignmentZoomSingle(columns.data(), reference.data(), bitmap.data(),
                                                                kWidth, kHeight, z, c[0], c[1], 0.0f);
            const float perSample = MP_buildAlignmentZoomSingle(nullptr, reference.data(), bitmap.data(), kWidth,
                                                                kHeight, z, c[0], c[1], 0.0f);
            EXPECT_EQ(withTable, perSample);
            // Rules out that the two agree only because both returned 0.
            EXPECT_GT(withTable, 0.0f);
            // An early stop only ever reports less than the best it was given.
            EXPECT_LE(MP_buildAlignmentZoomSingle(columns.data(), reference.data(), bitmap.data(), kWidth, kHeight, z,
                                                  c[0], c[1], 0.999f),
                      std::max(withTable, 0.999f));
        }
}

// ---------------------------------------------------------------------------
// Shift

TEST_F(AlignTest, ShiftOfThreeAndMinusTwoNarrowsTheRegion)
{
    // With dx = 3 and dy = -2 the region is {-dx, -dy, w - dx, h - dy} = {-3, 2, 97, 82}. It is
    // not cut to the picture, so left may be negative and bottom may exceed the height; a user of
    // the region has to clip it.
    const int w = 100, h = 80;
    const CPicture original = testsupport::SeriesScene(w, h, 11);
    const std::vector<uint8_t> ref = testsupport::ReferenceBitmap(original);
    CPicture picture = testsupport::ShiftedPicture(original, 3, -2);

    const SOutcome o = runSearch(ESearch::Scroll, picture.data(), w, h, ref.data());
    ASSERT_EQ(o.result, MP_ALIGN_APPLIED);
    EXPECT_EQ(regionOf(o), (std::vector<int>{-3, 2, 97, 82}));
    EXPECT_GT(o.after, o.before);
    // The part where the region and the picture overlap: columns 0 to 96 and rows 2 to 79. Outside
    // it the shifted picture had lost the original's pixels.
    for (int y = 2; y < h; ++y)
        for (int x = 0; x < 97; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(picture.at(x, y, c), original.at(x, y, c)) << x << "," << y;
}

// A shift by whole pixels needs no interpolation, so the overlap has to match bit for bit. The
// shifts cover both signs and zero on either axis, and stay well inside the reach of quality 1,
// which is 21 for 240 x 180.
TEST_F(AlignTest, ShiftOfADarkerCopyIsUndoneExactly)
{
    const std::pair<int, int> shifts[] = {{5, -3}, {-7, 4}, {0, 6}, {-2, 0}};
    for (const auto &[dx, dy] : shifts) {
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        CPicture picture = testsupport::ShiftedPicture(darker, dx, dy);
        const SOutcome o = runSearch(ESearch::Scroll, picture.data(), kWidth, kHeight, reference.data());
        ASSERT_EQ(o.result, MP_ALIGN_APPLIED);
        EXPECT_EQ(regionOf(o), (std::vector<int>{-dx, -dy, kWidth - dx, kHeight - dy}));
        EXPECT_GT(o.after, o.before + 0.001f);
        // The overlap for either sign: for (5, -3) rows 3 to 179 and columns 0 to 234, for (-7, 4)
        // rows 0 to 175 and columns 7 to 239.
        for (int y = std::max(0, -dy); y < std::min(kHeight, kHeight - dy); ++y)
            for (int x = std::max(0, -dx); x < std::min(kWidth, kWidth - dx); ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(picture.at(x, y, c), darker.at(x, y, c)) << x << "," << y;
    }
}

TEST_F(AlignTest, CallersScratchBlockGivesTheSameResult)
{
    const CPicture moved = testsupport::ShiftedPicture(darker, 4, 3);
    // Eight bytes per pixel, 345600 in all. The fill is deliberately not zero, so a search that
    // read scratch memory before writing it would be likely to differ. The block is also passed
    // from one search to the next without being cleared.
    std::vector<uint8_t> block(static_cast<size_t>(kWidth) * kHeight * 8, 0xAB);
    for (ESearch s : {ESearch::Scroll, ESearch::Rotate, ESearch::Zoom}) {
        SCOPED_TRACE(searchName(s));
        CPicture own = moved, given = moved;
        const SOutcome a = runSearch(s, own.data(), kWidth, kHeight, reference.data());
        const SOutcome b = runSearch(s, given.data(), kWidth, kHeight, reference.data(), 1, block.data());
        EXPECT_EQ(a.result, b.result);
        EXPECT_EQ(a.before, b.before);
        EXPECT_EQ(a.after, b.after);
        EXPECT_EQ(regionOf(a), regionOf(b));
        EXPECT_TRUE(own == given);
    }
}

// ---------------------------------------------------------------------------
// Rotation and zoom

TEST_F(AlignTest, RotationIsRecoveredOnTheAngleGrid)
{
    // 1.5 degrees lies between the steps of 1.25 and 1.8 degrees.
    const CPicture moved = testsupport::RotatedPicture(darker, radians(1.5), kWidth * 0.5, kHeight * 0.5);
    // The chosen angle is not returned, so the region has to reveal it: {1, 2, 238, 177} for 1.25
    // degrees and {2, 3, 237, 176} for 1.8, steps 5 and 6 of quality 1. Either neighbour of the
    // true angle is accepted.
    const std::vector<std::vector<int>> grid = {rotationRegion(radians(1.25), kWidth, kHeight),
                                                rotationRegion(radians(1.8), kWidth, kHeight)};
    for (int interpolate : {0, 1}) {
        SCOPED_TRACE(interpolate);
        const SOutcome o = recover(ESearch::Rotate, moved, interpolate);
        EXPECT_TRUE(regionOf(o) == grid[0] || regionOf(o) == grid[1])
            << o.region[0] << " " << o.region[1] << " " << o.region[2] << " " << o.region[3];
    }
}

// Tests the measure without the search around it. 1.8 degrees is exactly step 6, so it has to beat
// no turn, the opposite turn, which catches a swapped sign, and the next smaller step, 1.25.
TEST_F(AlignTest, RotationMeasurePrefersTheTrueDirection)
{
    const CPicture moved = testsupport::RotatedPicture(darker, radians(1.8), kWidth * 0.5, kHeight * 0.5);
    const std::vector<uint8_t> bitmap = testsupport::ReferenceBitmap(moved);
    auto at = [&](double degrees) {
        return MP_buildAlignmentRotateSingle(nullptr, reference.data(), bitmap.data(), kWidth, kHeight,
                                             static_cast<float>(radians(degrees)), kWidth * 0.5f, kHeight * 0.5f,
                                             0.0f);
    };
    EXPECT_GT(at(1.8), at(0.0));
    EXPECT_GT(at(1.8), at(-1.8));
    EXPECT_GT(at(1.8), at(1.25));
}

TEST_F(AlignTest, ZoomIsRecoveredOnTheZoomGrid)
{
    // 3 % lies on the coarse grid of quality 1 (steps of 0.5 %); the fine
    // pass may settle a quarter step either side.
    const CPicture moved = testsupport::ZoomedPicture(darker, 1.03, kWidth * 0.5, kHeight * 0.5);
    for (int interpolate : {0, 1}) {
        SCOPED_TRACE(interpolate);
        // Zoom 1.0275 .. 1.0325 about the middle: left 3, top 2.
        EXPECT_EQ(regionOf(recover(ESearch::Zoom, moved, interpolate)),
                  (std::vector<int>{3, 2, kWidth - 3, kHeight - 2}));
    }
}

// When the picture has to be shrunk the zoom search applies the result but does not write the
// region. A caller therefore has to fill the four numbers before the call.
TEST_F(AlignTest, ZoomOutLeavesTheRegion)
{
    const CPicture moved = testsupport::ZoomedPicture(darker, 0.96, kWidth * 0.5, kHeight * 0.5);
    EXPECT_EQ(regionOf(recover(ESearch::Zoom, moved, 1)), (std::vector<int>{777, 777, 777, 777}));
}

TEST_F(AlignTest, ZoomWithoutItsColumnTableFindsTheSame)
{
    const CPicture moved = testsupport::ZoomedPicture(darker, 1.03, kWidth * 0.5, kHeight * 0.5);
    // With the main scratch supplied by the caller, the refusal below is aimed at the column table
    // alone. Losing that table must cost no more than time: same result code, same measure, same
    // pixels.
    std::vector<uint8_t> block(static_cast<size_t>(kWidth) * kHeight * 8);
    CPicture normal = moved, refused = moved;
    const SOutcome a = runSearch(ESearch::Zoom, normal.data(), kWidth, kHeight, reference.data(), 1, block.data());
    MP_SetAllocationRefusal(refuseColumnTable);
    const SOutcome b = runSearch(ESearch::Zoom, refused.data(), kWidth, kHeight, reference.data(), 1, block.data());
    // Lifted before the checks, so that nothing after the search runs with refused allocations.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(a.result, MP_ALIGN_APPLIED);
    EXPECT_EQ(b.result, a.result);
    EXPECT_EQ(b.after, a.after);
    EXPECT_TRUE(normal == refused);
}

// ---------------------------------------------------------------------------
// Result codes

class AlignCodeTest : public AlignTest, public ::testing::WithParamInterface<ESearch>
{
};

// Runs once for each search. In each case the pixels have to stay as they were, whatever the code
// returned.
TEST_P(AlignCodeTest, FailuresLeaveThePictureAndReportTheirCode)
{
    const ESearch search = GetParam();
    // The shift search sets the region to the whole picture even when it fails, also for a null
    // picture, while rotation and zoom leave it as it was.
    const bool resetsRegion = search == ESearch::Scroll;
    const std::vector<int> untouched{777, 777, 777, 777};
    const std::vector<int> whole{0, 0, kWidth, kHeight};

    struct SCase
    {
        const char *name;
        CPicture picture;
        bool nullPicture;
        bool nullSecond;
        bool nullReference;
        bool refuse;
        int expected;
    };
    // Uniform pictures hold no detail to align by, at either end of the range.
    const CPicture black(kWidth, kHeight, 0);
    const CPicture white(kWidth, kHeight, 65535);
    // A missing reference reports the same code as refused scratch memory, not the one for a
    // missing picture. The identical scene stops early, and the unrelated one is searched without
    // a candidate good enough to apply.
    SCase cases[] = {
        {"black", black, false, false, false, false, MP_ALIGN_UNALIGNABLE},
        {"white", white, false, false, false, false, MP_ALIGN_UNALIGNABLE},
        {"identical", scene, false, false, false, false, MP_ALIGN_ALREADY_ALIGNED},
        {"no picture", scene, true, false, false, false, MP_ALIGN_NO_PICTURE},
        {"no second buffer", scene, false, true, false, false, MP_ALIGN_NO_PICTURE},
        {"no reference", scene, false, false, true, false, MP_ALIGN_NO_SCRATCH},
        {"scratch refused", scene, false, false, false, true, MP_ALIGN_NO_SCRATCH},
        {"unrelated scene", testsupport::SeriesScene(kWidth, kHeight, 99), false, false, false, false,
         MP_ALIGN_NO_CHANGE},
    };
    const uint16_t second[3] = {1, 2, 3};
    for (SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The search gets its own copy, so c.picture stays as the untouched original for the
        // comparison.
        CPicture picture = c.picture;
        if (c.refuse)
            MP_SetAllocationRefusal(refuseEverything);
        SOutcome o;
        int *r = o.region;
        uint16_t *pic = c.nullPicture ? nullptr : picture.data();
        const uint16_t *sec = c.nullSecond ? nullptr : second;
        const uint8_t *ref = c.nullReference ? nullptr : reference.data();
        // Direct calls, so that the null second buffer reaches the search.
        switch (search) {
        case ESearch::Scroll:
            o.result = MP_UI_buildAlignmentScroll(nullptr, sec, pic, kWidth, kHeight, &o.before, 1.0f, 1.0f,
                                                  &o.after, r, r + 1, r + 2, r + 3, ref);
            break;
        case ESearch::Rotate:
            o.result = MP_UI_buildAlignmentRotate(1, nullptr, sec, pic, kWidth, kHeight, 1.0f, 0.1f, 0.5f, 1,
                                                  &o.before, &o.after, r, r + 1, r + 2, r + 3, ref);
            break;
        case ESearch::Zoom:
            o.result = MP_UI_buildAlignmentZoom(1, nullptr, sec, pic, kWidth, kHeight, 1.0f, 0.1f, 1, &o.before,
                                                &o.after, r, r + 1, r + 2, r + 3, ref);
            break;
        }
        // Harmless for cases that refused nothing, and done before the checks so that the next
        // case starts normally.
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(o.result, c.expected);
        EXPECT_TRUE(picture == c.picture);
        EXPECT_EQ(regionOf(o), resetsRegion ? whole : untouched);
        if (c.expected == MP_ALIGN_ALREADY_ALIGNED) {
            EXPECT_EQ(o.before, 1.0f);
        }
        // Below the limit of 0.99 the picture did not count as aligned already, so the code comes
        // from the search and not from the early exit.
        if (c.expected == MP_ALIGN_NO_CHANGE) {
            EXPECT_LT(o.before, 0.99f);
        }
    }
}

TEST_P(AlignCodeTest, NoBetterCandidateThanTheIdentityChangesNothing)
{
    // The darker copy with strong grain: unaligned enough to search, but
    // nothing beats leaving it where it is.
    CPicture grainy = darker;
    // A fixed start value makes the grain the same on each run. The unsigned product wraps by
    // definition, and the top 12 bits give 0 to 4095, so each channel moves by -2048 to 2047. The
    // clamp matters in dark areas: 1000 - 2048 becomes 0 instead of wrapping to a bright value.
    uint32_t state = 5;
    for (uint16_t &v : grainy.pixels) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(std::clamp(static_cast<int>(v) + static_cast<int>(state >> 20) - 2048, 0, 65535));
    }
    CPicture picture = grainy;
    const SOutcome o = runSearch(GetParam(), picture.data(), kWidth, kHeight, reference.data());
    EXPECT_EQ(o.result, MP_ALIGN_NO_CHANGE);
    // The start measure has to lie between the two limits the presets test checks, 0.5 and 0.99,
    // so that the picture is neither hopeless nor already aligned.
    EXPECT_LT(o.before, 0.99f);
    EXPECT_GT(o.before, 0.5f);
    EXPECT_TRUE(picture == grainy);
}

TEST_P(AlignCodeTest, TimingLineIsPrintedExceptForAMissingPicture)
{
    // In the order of ESearch, and padded to equal width as the engine prints them.
    const char *words[] = {"AlignScroll ", "AlignRotate ", "AlignZoom   "};
    MP_UI_SetShowExecuteKernelOutput(1);
    CPicture black(kWidth, kHeight, 0);
    // A black picture cannot be aligned, yet its call still prints a line; only the null picture
    // further down prints nothing.
    const std::string line = captured([&] { runSearch(GetParam(), black.data(), kWidth, kHeight, reference.data()); });
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(line.rfind(words[static_cast<int>(GetParam())], 0), 0u) << line;
    EXPECT_NE(line.find(" -> "), std::string::npos);
    EXPECT_NE(line.find(" ms \r\n"), std::string::npos);
    const std::string none = captured([&] { runSearch(GetParam(), nullptr, kWidth, kHeight, reference.data()); });
    EXPECT_EQ(none, "");
}

INSTANTIATE_TEST_SUITE_P(Searches, AlignCodeTest, ::testing::Values(ESearch::Scroll, ESearch::Rotate, ESearch::Zoom),
                         [](const auto &info) { return std::string(searchName(info.param)); });

// ---------------------------------------------------------------------------
// Threads

TEST_F(AlignTest, SearchesOnSeveralThreadsMatchSearchesOneAtATime)
{
    // Each job owns its picture and outcome, so the threads write to no common object of the test.
    struct SJob
    {
        ESearch search;
        CPicture picture;
        SOutcome outcome;
    };
    std::vector<SJob> jobs = {
        {ESearch::Scroll, testsupport::ShiftedPicture(darker, 6, -4), {}},
        {ESearch::Scroll, testsupport::ShiftedPicture(scene, -3, 5), {}},
        {ESearch::Rotate, testsupport::RotatedPicture(darker, radians(-1.2), kWidth * 0.5, kHeight * 0.5), {}},
        {ESearch::Zoom, testsupport::ZoomedPicture(darker, 1.025, kWidth * 0.5, kHeight * 0.5), {}},
        {ESearch::Zoom, testsupport::ZoomedPicture(scene, 0.97, kWidth * 0.5, kHeight * 0.5), {}},
    };
    // Copied before anything runs, because a search changes its picture and both rounds need the
    // same input.
    std::vector<SJob> alone = jobs;
    for (SJob &j : alone)
        j.outcome = runSearch(j.search, j.picture.data(), kWidth, kHeight, reference.data());

    std::vector<std::thread> threads;
    // The lambdas hold references into jobs, which stays valid because the vector does not grow
    // after this and the threads are joined before it is read. They share the reference bitmap and
    // the global settings, which nothing here changes meanwhile.
    for (SJob &j : jobs)
        threads.emplace_back([&j, this] {
            j.outcome = runSearch(j.search, j.picture.data(), kWidth, kHeight, reference.data());
        });
    for (std::thread &t : threads)
        t.join();

    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        // Without this, two rounds that failed alike would pass. The measures are compared
        // exactly, since the same search on the same input must not depend on what runs beside it.
        EXPECT_EQ(alone[i].outcome.result, MP_ALIGN_APPLIED);
        EXPECT_EQ(jobs[i].outcome.result, alone[i].outcome.result);
        EXPECT_EQ(jobs[i].outcome.before, alone[i].outcome.before);
        EXPECT_EQ(jobs[i].outcome.after, alone[i].outcome.after);
        EXPECT_EQ(regionOf(jobs[i].outcome), regionOf(alone[i].outcome));
        EXPECT_TRUE(jobs[i].picture == alone[i].picture);
    }
}

} // namespace
