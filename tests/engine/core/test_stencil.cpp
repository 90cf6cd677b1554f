// Stencil repair in the engine: the soft copy and its weights, skipped and
// damaged stencils, in-place order, the best-match search (exact matches,
// forbidden discs, borders, ties, failures, thread counts) and the
// variation picture.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_stencil.h"
#include "tests/support/enginestart.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;
using testsupport::CRefuseAllocations;
using testsupport::kNaN;

// Positions are fractions of the picture's width and height, the radius a fraction of its shorter
// side.
struct SStencil
{
    float dstX, dstY, radius, srcX, srcY;
};

// Splits the list into the parallel arrays the engine expects, keeping its order, which matters
// when stencils overlap. Passing the same picture as target and source makes the copy work in
// place.
void CopyAll(const std::vector<SStencil> &stencils, CPicture &target, const CPicture &source)
{
    std::vector<float> dx, dy, r, sx, sy;
    for (const SStencil &s : stencils) {
        dx.push_back(s.dstX);
        dy.push_back(s.dstY);
        r.push_back(s.radius);
        sx.push_back(s.srcX);
        sy.push_back(s.srcY);
    }
    MP_UI_StencilCopyAll(int(stencils.size()), dx.data(), dy.data(), r.data(), sx.data(), sy.data(), target.width,
                         target.height, target.data(), source.data());
}

// Straightforward reference of one copy: every pixel of the picture is
// tested against the circle, in row order, with the weight curve
// 1 - (d/R)^4 in 1/4096 computed as the engine's single-precision floats.
void ReferenceCopy(CPicture &target, const CPicture &source, const SStencil &s)
{
    const int W = target.width, H = target.height;
    // Centres are truncated to whole pixels, so target and source differ by a whole-pixel offset
    // and no interpolation is needed.
    const int cx = int(float(W) * s.dstX), cy = int(float(H) * s.dstY);
    const int sx = int(float(W) * s.srcX), sy = int(float(H) * s.srcY);
    const float R = float(std::min(W, H)) * s.radius;
    // For a radius of zero or less the tiny square admits only d2 = 0. There t is 0 and the weight
    // 4096, so exactly the centre pixel is copied.
    const float R2 = R > 0 ? R * R : 0.000001f;
    const float inverse = R > 0 ? (1.0f / R) * (1.0f / R) : 999999.875f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = x - cx, dy = y - cy;
            const int px = sx + dx, py = sy + dy;
            // A pixel whose source lies off the picture is left as it is; the circle is clipped on
            // the source side too.
            if (px < 0 || py < 0 || px >= W || py >= H)
                continue;
            const float d2 = float(dx * dx + dy * dy);
            // Strictly inside: a pixel at distance R exactly is not touched.
            if (!(d2 < R2))
                continue;
            const float t = d2 * inverse;
            // At half the radius t is 0.25, and (1 - 0.0625) x 4096 = 3840. At 0.9 R the product
            // is 1408.6 and truncates to 1408.
            const int w = int((1.0f - t * t) * 4096.0f);
            std::array<int, 3> v{};
            // The two weights add up to 4096, so the sum is at most 65,535 x 4096 = 268,431,360
            // and fits an int. In place, source reads pixels already rewritten earlier in row
            // order, and the engine has to match that too.
            for (int c = 0; c < 3; ++c)
                v[c] = (target.at(x, y, c) * (4096 - w) + source.at(px, py, c) * w) >> 12;
            for (int c = 0; c < 3; ++c)
                target.at(x, y, c) = uint16_t(v[c]);
        }
}

// The seed makes the picture repeatable within one build. The distribution's output differs
// between standard libraries, so no test may expect particular pixel values.
CPicture Noise(int w, int h, unsigned seed)
{
    CPicture p(w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 65535);
    for (uint16_t &v : p.pixels)
        v = uint16_t(value(rng));
    return p;
}

TEST(StencilTables, ColourDirectionsAreUnitVectorsOfTheLevels)
{
    // Fills the table here, so the test does not depend on what ran before it.
    MP_StencilSetupTables();
    struct SCase
    {
        int i, j, k;
        int32_t cell;
    };
    // Level 31 stands for 31/32 = 0.96875. The 0.001 added to the length avoids a division by zero
    // for black and keeps a pure colour just below full: 0.96875 / 0.96975 x 255 = 254.7, stored
    // as 254.
    const float f31 = 1.0f / (0.96875f + 0.001f);
    // Three levels of 16/32 = 0.5 have the length sqrt(0.75); each component becomes 0.5 / 0.867 x
    // 255 = 147.05, stored as 147 in each of the three bytes.
    const float half = 1.0f / (std::sqrt(0.75f) + 0.001f) * 0.5f * 255.0f;
    for (const SCase c : {SCase{0, 0, 0, 0}, SCase{31, 0, 0, int(f31 * 0.96875f * 255.0f) << 16},
                          SCase{0, 0, 31, int(f31 * 0.96875f * 255.0f)},
                          SCase{16, 16, 16, (int(half) << 16) + (int(half) << 8) + int(half)}})
        EXPECT_EQ(MP_stencil_rgb[c.i * 1024 + c.j * 32 + c.k], c.cell) << c.i << " " << c.j << " " << c.k;
    EXPECT_EQ(MP_stencil_rgb[31 * 1024] >> 16, 254);
}

TEST(StencilCopy, WeightsFollowTheFourthPowerCurve)
{
    // R = 100 pixels; target 0 and source 4096 make every value its weight.
    CPicture target(400, 400, 0), source(400, 400, 4096);
    // 0.25 x 400 gives the 100 pixels, and (0 x (4096 - w) + 4096 x w) >> 12 is w itself.
    CopyAll({{0.5f, 0.5f, 0.25f, 0.5f, 0.5f}}, target, source);
    struct SCase
    {
        int distance;
        int weight;
    };
    for (const SCase c : {SCase{0, 4096}, SCase{25, 4080}, SCase{50, 3840}, SCase{75, 2800}, SCase{90, 1408},
                          SCase{100, 0}, SCase{130, 0}}) {
        // Looks to the right in the first channel and upwards in the third, so a circle stretched
        // on one axis or a channel left out would show.
        EXPECT_EQ(target.at(200 + c.distance, 200, 0), c.weight) << c.distance;
        EXPECT_EQ(target.at(200, 200 - c.distance, 2), c.weight) << c.distance;
    }
}

TEST(StencilCopy, CentrePixelIsAnExactCopyAndRadiusZeroCopiesItAlone)
{
    CPicture source = Noise(64, 48, 3);
    for (const float radius : {0.0f, -0.1f, 0.05f}) {
        CPicture target(64, 48, 1000);
        // The centres are 64 x 0.5 = 32 and 48 x 0.5 = 24 in the target, 16 and 12 in the source.
        // A radius of 0.05 is 2.4 pixels.
        CopyAll({{0.5f, 0.5f, radius, 0.25f, 0.25f}}, target, source);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(target.at(32, 24, c), source.at(16, 12, c)) << radius;
        int changed = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                changed += target.at(x, y, 0) != 1000 ? 1 : 0;
        if (radius <= 0.0f)
            EXPECT_EQ(changed, 1) << radius;
        else
            EXPECT_GT(changed, 1);
    }
}

TEST(StencilCopy, PositionsAndRadiiDecideWhichStencilsAreApplied)
{
    struct SCase
    {
        const char *name;
        SStencil stencil;
        bool applied;
    };
    const float huge = 1e9f;
    // The fractions are checked, not the pixels they lead to. On 40 columns 1.0 and 1.0001 both
    // truncate to column 40, yet only the first is accepted, and -0.01 would truncate to column 0.
    // Source column 40 is itself off the picture, but pixels left of the centre still find a
    // source. NaN and huge values must be refused before a conversion to int, which is undefined
    // for them.
    for (const SCase &c : {
             SCase{"inside", {0.5f, 0.5f, 0.1f, 0.2f, 0.2f}, true},
             SCase{"source x of 1.0", {0.5f, 0.5f, 0.1f, 1.0f, 0.2f}, true},
             SCase{"source x of 1.0001", {0.5f, 0.5f, 0.1f, 1.0001f, 0.2f}, false},
             SCase{"destination below 0", {-0.01f, 0.5f, 0.1f, 0.2f, 0.2f}, false},
             SCase{"radius above the window's range", {0.5f, 0.5f, 0.3f, 0.2f, 0.2f}, true},
             SCase{"NaN position", {kNaN, 0.5f, 0.1f, 0.2f, 0.2f}, false},
             SCase{"NaN radius", {0.5f, 0.5f, kNaN, 0.2f, 0.2f}, false},
             SCase{"radius 1e9", {0.5f, 0.5f, huge, 0.2f, 0.2f}, false},
             SCase{"infinite radius", {0.5f, 0.5f, INFINITY, 0.2f, 0.2f}, false},
             SCase{"radius just above 0.5", {0.5f, 0.5f, 0.5001f, 0.2f, 0.2f}, false},
         }) {
        const CPicture source = Noise(40, 30, 7);
        CPicture target(40, 30, 500);
        CopyAll({c.stencil}, target, source);
        // Compares with the untouched picture, so a refused stencil has to leave every pixel
        // alone.
        EXPECT_EQ(target != CPicture(40, 30, 500), c.applied) << c.name;
    }
}

TEST(StencilCopy, MissingArraysPicturesOrCountChangeNothing)
{
    const CPicture source = Noise(20, 10, 1);
    CPicture target(20, 10, 9);
    const float v[1] = {0.5f};
    const float r[1] = {0.2f};
    MP_UI_StencilCopyAll(1, nullptr, v, r, v, v, 20, 10, target.data(), source.data());
    MP_UI_StencilCopyAll(0, v, v, r, v, v, 20, 10, target.data(), source.data());
    MP_UI_StencilCopyAll(-3, v, v, r, v, v, 20, 10, target.data(), source.data());
    MP_UI_StencilCopyAll(1, v, v, r, v, v, 20, 10, target.data(), nullptr);
    EXPECT_EQ(target, CPicture(20, 10, 9));
    // The single copy reports a missing picture as -2, whereas the calls above are judged by the
    // target alone.
    EXPECT_EQ(MP_UI_StencilCopy(20, 10, nullptr, source.data(), 0.5f, 0.5f, 0.2f, 0.1f, 0.1f), -2);
    EXPECT_EQ(MP_UI_StencilCopy(20, 10, target.data(), nullptr, 0.5f, 0.5f, 0.2f, 0.1f, 0.1f), -2);
}

TEST(StencilCopy, EqualsTheReferenceOnSmallPicturesAlsoAcrossBorders)
{
    // Pictures up to 16 x 12, stencils anywhere, also reaching past every
    // side, applied in place and from an untouched source.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    std::uniform_real_distribution<float> radius(0.0f, 0.45f);
    // Six widths, six heights and six trials make 216 pairs of runs. The sides start at 1, where
    // nearly every circle reaches over a border.
    for (int w = 1; w <= 16; w += 3)
        for (int h = 1; h <= 12; h += 2)
            for (int trial = 0; trial < 6; ++trial) {
                std::vector<SStencil> stencils;
                for (int k = 0; k < 3; ++k)
                    stencils.push_back({position(rng), position(rng), radius(rng), position(rng), position(rng)});
                const CPicture source = Noise(w, h, unsigned(w * 100 + h * 10 + trial));
                CPicture target = Noise(w, h, unsigned(w * 7 + h + trial + 1));
                CPicture expected = target;
                CopyAll(stencils, target, source);
                // The reference applies the stencils one after another in list order, since a
                // later one may overlap what an earlier one wrote.
                for (const SStencil &s : stencils)
                    ReferenceCopy(expected, source, s);
                EXPECT_EQ(target, expected) << w << " x " << h << " trial " << trial;

                CPicture inPlace = source;
                CPicture inPlaceExpected = source;
                CopyAll(stencils, inPlace, inPlace);
                // Target and source are the same object, so each stencil reads what earlier
                // stencils and earlier pixels left behind.
                for (const SStencil &s : stencils)
                    ReferenceCopy(inPlaceExpected, inPlaceExpected, s);
                EXPECT_EQ(inPlace, inPlaceExpected) << "in place " << w << " x " << h << " trial " << trial;
            }
}

TEST(StencilCopy, InPlaceCopiesWhatEarlierStencilsRepaired)
{
    // The second stencil's source is the first one's destination.
    CPicture source(100, 100, 0);
    source.fill([](int x, int, int) { return uint16_t(x < 50 ? 60000 : 0); });
    const std::vector<SStencil> stencils = {{0.25f, 0.5f, 0.05f, 0.75f, 0.5f}, {0.5f, 0.2f, 0.05f, 0.25f, 0.5f}};

    CPicture fromUntouched = source;
    // The second stencil reads (25, 50) from the separate source, still 60000, and writes it to
    // (50, 20).
    CopyAll(stencils, fromUntouched, source);
    EXPECT_EQ(fromUntouched.at(50, 20, 0), 60000) << "the window copies the unrepaired pixels";

    CPicture inPlace = source;
    // Here the first stencil has already copied 0 from (75, 50) to (25, 50), so the second one
    // passes that 0 on.
    CopyAll(stencils, inPlace, inPlace);
    EXPECT_EQ(inPlace.at(25, 50, 0), 0) << "the first repair";
    EXPECT_EQ(inPlace.at(50, 20, 0), 0) << "the pipeline copies the repaired pixels";
}

TEST(StencilForbidden, MarksStrictlyInsideAndNeverClears)
{
    std::vector<uint8_t> mask(20 * 20, 0);
    // A mark set beforehand, outside the disc, must survive; that lets calls for several stencils
    // build up one mask.
    mask[0] = 1;
    EXPECT_EQ(MP_StencilSetForbidden(20, 20, mask.data(), 0.5f, 0.5f, 0.1f), 0); // R = 2 about (10, 10)
    int marked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            if (x || y) {
                EXPECT_EQ(mask[y * 20 + x], d2 < 4 ? 1 : 0) << x << ", " << y;
            }
            marked += mask[y * 20 + x];
        }
    // Squared distances 0, 1 and 2 are below 4 and give 1 + 4 + 4 = 9 pixels; those at exactly 2
    // pixels stay clear. The extra one is the corner marked beforehand.
    EXPECT_EQ(marked, 1 + 9);
    EXPECT_EQ(MP_StencilSetForbidden(20, 20, nullptr, 0.5f, 0.5f, 0.1f), -2);
    // Far off the picture, or huge: nothing outside the mask is touched.
    EXPECT_EQ(MP_StencilSetForbidden(20, 20, mask.data(), 1e9f, 0.5f, 0.1f), 0);
    // A radius the copy refuses is accepted here and covers the whole picture, so all 400 entries
    // end up as 1.
    EXPECT_EQ(MP_StencilSetForbidden(20, 20, mask.data(), 0.5f, 0.5f, 1e9f), 0);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 400);
}

// A picture of noise with the destination's surroundings planted elsewhere.
struct SPlanted
{
    CPicture picture = CPicture(1, 1);
    int px = 0, py = 0; // the planted centre
};

// Copies a square of 2 x reach + 1 pixels from around (tx, ty) to around (px, py). Both squares
// must lie inside the picture and must not overlap, or the twin would differ from its original.
// The reach has to cover the stencil's radius for an exact match.
SPlanted Planted(int w, int h, int tx, int ty, int px, int py, int reach, unsigned seed)
{
    SPlanted s;
    s.picture = Noise(w, h, seed);
    s.px = px;
    s.py = py;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            for (int c = 0; c < 3; ++c)
                s.picture.at(px + dx, py + dy, c) = s.picture.at(tx + dx, ty + dy, c);
    return s;
}

// Passes on destinations and radii only; srcX and srcY are what the search is to find, so callers
// leave them 0. The centre found comes back in x and y as fractions of the picture.
int Search(const std::vector<SStencil> &stencils, int index, const CPicture &picture, float *x, float *y)
{
    std::vector<float> dx, dy, r;
    for (const SStencil &s : stencils) {
        dx.push_back(s.dstX);
        dy.push_back(s.dstY);
        r.push_back(s.radius);
    }
    return MP_MT_StencilFindBestMatch(int(stencils.size()), index, dx.data(), dy.data(), r.data(), picture.width,
                                      picture.height, picture.data(), x, y);
}

TEST(StencilSearch, FindsThePlantedSurroundingsExactlyWithAnyThreadCount)
{
    CEngineStateGuard guard;
    // 200 x 100, R = 0.1 x 100 = 10 px; destination at (50, 50).
    const SPlanted s = Planted(200, 100, 50, 50, 150, 40, 10, 5);
    // The reach of 10 covers the whole circle, so the twin differs by nothing, and the noise
    // leaves no other place that good. The thread count must not change the choice.
    for (const int threads : {1, 3, 8, 32}) {
        MP_UI_SetIdealThreadCount(threads);
        float x = 0, y = 0;
        ASSERT_EQ(Search({{0.25f, 0.5f, 0.1f, 0, 0}}, 0, s.picture, &x, &y), 0) << threads;
        EXPECT_FLOAT_EQ(x, 150.0f / 200.0f) << threads;
        EXPECT_FLOAT_EQ(y, 40.0f / 100.0f) << threads;
    }
}

TEST(StencilSearch, NeverOverlapsADestinationOrThePictureBorder)
{
    CEngineStateGuard guard;
    // The planted twin lies inside another stencil's destination, so it is
    // forbidden; every choice keeps its circle clear of all destinations.
    const SPlanted s = Planted(160, 120, 40, 60, 120, 60, 12, 9);
    // The second stencil's destination is (0.75 x 160, 0.5 x 120) = (120, 60), exactly the planted
    // centre, so the first stencil has to settle for another place.
    const std::vector<SStencil> stencils = {
        {0.25f, 0.5f, 0.08f, 0, 0}, {0.75f, 0.5f, 0.05f, 0, 0}, {0.5f, 0.2f, 0.06f, 0, 0}};
    std::vector<std::pair<float, float>> results;
    for (const int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        for (int index = 0; index < 3; ++index) {
            float x = 0, y = 0;
            ASSERT_EQ(Search(stencils, index, s.picture, &x, &y), 0);
            results.push_back({x, y});
            const float R = 120.0f * stencils[index].radius;
            const float cx = x * 160.0f, cy = y * 120.0f;
            EXPECT_GE(cx - int(R), 0.0f);
            EXPECT_LT(cx + int(R), 160.0f);
            EXPECT_GE(cy - int(R), 0.0f);
            EXPECT_LT(cy + int(R), 120.0f);
            // The loop includes the stencil's own destination. Without that ban the search would
            // return the destination itself, which matches perfectly.
            for (const SStencil &other : stencils) {
                const float ox = int(other.dstX * 160.0f), oy = int(other.dstY * 120.0f);
                const float distance = std::hypot(cx - ox, cy - oy);
                // The circles must be a pixel further apart than the sum of their radii; half a
                // pixel is allowed for rounding. For the first stencil against itself this is 120
                // x 0.16 + 0.5 = 19.7 pixels.
                EXPECT_GE(distance, 120.0f * (other.radius + stencils[index].radius) + 1.0f - 0.5f)
                    << "stencil " << index;
            }
        }
    }
    // Entries 0 to 2 come from one thread and 3 to 5 from eight, in the same stencil order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(results[i], results[3 + i]) << "1 and 8 threads choose alike";
}

TEST(StencilSearch, TiesGoToTheUpperRowThenTheLeftPixel)
{
    CEngineStateGuard guard;
    const CPicture flat(120, 80, 30000); // every candidate matches exactly
    for (const int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        float x = 0, y = 0;
        // R = 0.1 x 80 = 8 px; destination in the middle, far from the corner.
        ASSERT_EQ(Search({{0.5f, 0.5f, 0.1f, 0, 0}}, 0, flat, &x, &y), 0);
        // (8, 8) is the first centre in row order whose circle of 8 pixels fits the picture. With
        // several threads, equal matches must be settled by position and not by which thread
        // finishes first.
        EXPECT_FLOAT_EQ(x, 8.0f / 120.0f) << threads;
        EXPECT_FLOAT_EQ(y, 8.0f / 80.0f) << threads;
    }
}

TEST(StencilSearch, FailuresReportTheirCodes)
{
    CEngineStateGuard guard;
    const CPicture picture = Noise(60, 40, 2);
    float x = 7, y = 7;
    // Code -3 means that no place can be given for this stencil; the outputs are then set to -1,
    // which is no valid fraction.
    EXPECT_EQ(Search({{1.2f, 0.5f, 0.05f, 0, 0}}, 0, picture, &x, &y), -3);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    for (const float bad : {kNaN, 1e9f, 0.6f}) {
        x = y = 7;
        EXPECT_EQ(Search({{0.5f, 0.5f, bad, 0, 0}}, 0, picture, &x, &y), -3) << bad;
        EXPECT_EQ(x, -1.0f);
    }
    x = y = 7;
    const float v[1] = {0.5f};
    // Missing arguments give -2 and, unlike the other failures, leave the outputs alone; the 7 set
    // before shows it.
    EXPECT_EQ(MP_MT_StencilFindBestMatch(1, 0, v, nullptr, v, 60, 40, picture.data(), &x, &y), -2);
    EXPECT_EQ(MP_MT_StencilFindBestMatch(1, 0, v, v, v, 60, 40, picture.data(), nullptr, &y), -2);
    EXPECT_EQ(x, 7.0f) << "results untouched";
    EXPECT_EQ(Search({{0.5f, 0.5f, 0.05f, 0, 0}}, 3, picture, &x, &y), -3) << "index beyond the count";
    // A circle as large as the picture has no place inside it.
    EXPECT_EQ(Search({{0.5f, 0.5f, 0.5f, 0, 0}}, 0, picture, &x, &y), -3);
    EXPECT_LT(x, 0.0f);
    {
        // The refusal ends with this block. It concerns the engine's own buffers, whose failure
        // gives -1; the vectors in Search still fill normally.
        CRefuseAllocations refuse;
        x = y = 7;
        EXPECT_EQ(Search({{0.5f, 0.5f, 0.05f, 0, 0}}, 0, picture, &x, &y), -1);
        EXPECT_EQ(x, -1.0f);
        EXPECT_EQ(y, -1.0f);
    }
}

TEST(StencilSearch, DestinationsOnTheLastRowAndColumnStayOnThePicture)
{
    // Under AddressSanitizer a sample beside the picture would be reported.
    const CPicture picture = Noise(50, 30, 4);
    // A position of 1.0 is accepted and truncates to column 50 or row 30, one past the last. The
    // search must still succeed although part of the circle has no pixels.
    for (const SStencil s : {SStencil{1.0f, 1.0f, 0.05f, 0, 0}, SStencil{1.0f, 0.0f, 0.05f, 0, 0},
                             SStencil{0.0f, 1.0f, 0.05f, 0, 0}}) {
        float x = 0, y = 0;
        EXPECT_EQ(Search({s}, 0, picture, &x, &y), 0);
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
}

TEST(StencilVariation, IsIndependentOfTheThreadCountAndShowsASpot)
{
    CEngineStateGuard guard;
    CPicture source(90, 70, 20000);
    // A dark square of 5 x 5 pixels, columns 58 to 62 and rows 18 to 22, on an even ground.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            for (int c = 0; c < 3; ++c)
                source.at(60 + dx, 20 + dy, c) = 2000;
    std::vector<CPicture> results;
    for (const int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture target(90, 70, 0); // nothing of the old content mixes in
        MP_UI_StencilCalcVariationToBuffer(90, 70, source.data(), target.data(), 0.5f);
        results.push_back(target);
    }
    EXPECT_EQ(results[0], results[1]);
    // Row 17 lies just above the square, so its surroundings contain both levels. Around (10, 60)
    // there is only one level, hence no variation.
    EXPECT_GT(results[0].at(60, 17, 1), 30000) << "the spot's rim stands out";
    EXPECT_EQ(results[0].at(10, 60, 1), 0) << "the flat area is black";
}

TEST(StencilVariation, IntensityOneForgetsTheTargetsContent)
{
    CPicture source = Noise(40, 30, 8);
    CPicture a(40, 30, 0), b(40, 30, 65535);
    MP_UI_StencilCalcVariationToBuffer(40, 30, source.data(), a.data(), 1.0f);
    MP_UI_StencilCalcVariationToBuffer(40, 30, source.data(), b.data(), 1.0f);
    // The targets start as black and white, the widest difference possible, so a share of the old
    // content kept at intensity 1 would separate the results.
    EXPECT_EQ(a, b);
    // A lower intensity keeps a share of it.
    CPicture c(40, 30, 0), d(40, 30, 65535);
    MP_UI_StencilCalcVariationToBuffer(40, 30, source.data(), c.data(), 0.0f);
    MP_UI_StencilCalcVariationToBuffer(40, 30, source.data(), d.data(), 0.0f);
    EXPECT_NE(c, d);
}

TEST(StencilVariation, MissingPicturesOrMemoryLeaveTheTarget)
{
    CPicture source = Noise(30, 20, 6);
    CPicture target(30, 20, 1234);
    MP_UI_StencilCalcVariationToBuffer(30, 20, nullptr, target.data(), 0.5f);
    MP_UI_StencilCalcVariationToBuffer(30, 20, source.data(), nullptr, 0.5f);
    {
        // The buffers must be obtained before the first write to the target, since a refused
        // allocation has to leave it unchanged.
        CRefuseAllocations refuse;
        MP_UI_StencilCalcVariationToBuffer(30, 20, source.data(), target.data(), 0.5f);
    }
    EXPECT_EQ(target, CPicture(30, 20, 1234));
}

TEST(StencilStart, EngineStartFillsTheColourTable)
{
    // Clears the cell of a medium grey, whose proper value is not 0. The black cell would prove
    // nothing, because it holds 0 when filled as well.
    MP_stencil_rgb[16 * 1024 + 16 * 32 + 16] = 0;
    MP_UI_Init("", MP_UI_GetIdealThreadCount());
    EXPECT_NE(MP_stencil_rgb[16 * 1024 + 16 * 32 + 16], 0);
}

} // namespace
