// The selective painter's brush: its shapes, edge stops, threads, and the
// ways it is applied to masks; the brush sizing rules.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spbrush.h"
#include "tests/support/enginestart.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// The tests read the engine's brush as an N x N window of 16-bit weights with the brush position
// at column C, row C. Picture column x therefore stands at window column C + x minus the brush's
// x, and rows go the same way.
constexpr int N = kSPBrushWindow;
constexpr int C = kSPBrushCentre;

// Returns a copy, because the pointer leads to the engine's own window and the next
// MP_UI_CalcSPBrush writes over it. Two brushes can be compared only if the first was copied out
// beforehand.
std::vector<uint16_t> Brush() { return {MP_UI_GetSPBrushPointer(), MP_UI_GetSPBrushPointer() + N * N}; }
uint16_t BrushAt(int u, int v) { return MP_UI_GetSPBrushPointer()[v * N + u]; }

// The threshold falls as the edge setting rises. At 0 and 0.0009 it is 65536, one above the
// largest 16-bit value; at 1.0 it is down to 20.
TEST(SPBrushThreshold, EdgeDetectionGivesTheThresholds)
{
    struct SCase
    {
        float edge;
        int threshold;
    };
    for (const SCase c : {SCase{0.0f, 65536}, SCase{0.0009f, 65536}, SCase{0.01f, 9859}, SCase{0.1f, 5869},
                          SCase{0.25f, 3805}, SCase{0.5f, 2021}, SCase{0.75f, 879}, SCase{1.0f, 20}})
        EXPECT_EQ(MP_SPBrushEdgeThreshold(c.edge), c.threshold) << c.edge;
}

TEST(SPBrushShape, FillWithoutEdgesIsAParaboloid)
{
    CPicture flat(800, 600, 20000);
    // After the picture come size, opacity, edge detection and softness. With the last two at 0
    // the weights can be checked against the bare formula.
    MP_UI_CalcSPBrush(kSPBrushFill, 400, 300, 800, 600, flat.data(), 0.1f, 0.5f, 0.0f, 0.0f);
    const int r = 51, R2 = r * r;
    // A weight is (R2 - d2) x scale, rounded down. At offset (-30, 20) d2 is 1300, which leaves
    // 1301 x 12.598 = 16390. Offset (0, 51) lies exactly on the rim with d2 = R2 = 2601 and gets
    // 0, while (36, -36) with 2592 still gets 113.
    const float scale = 0.5f * 65535.0f / static_cast<float>(R2);
    EXPECT_EQ(BrushAt(C, C), static_cast<uint16_t>(0.5f * 65535.0f));
    for (const auto &[du, dv] : {std::pair{1, 0}, std::pair{-30, 20}, std::pair{0, 51}, std::pair{36, -36}}) {
        const int d2 = du * du + dv * dv;
        const uint16_t expected = d2 <= R2 ? static_cast<uint16_t>(static_cast<float>(R2 - d2) * scale) : 0;
        EXPECT_EQ(BrushAt(C + du, C + dv), expected) << du << "," << dv;
    }
    EXPECT_EQ(BrushAt(C + 52, C), 0);
}

TEST(SPBrushShape, RaysWithoutEdgesFormACone)
{
    CPicture flat(800, 600, 20000);
    MP_UI_CalcSPBrush(kSPBrushRayCast, 400, 300, 800, 600, flat.data(), 0.1f, 1.0f, 0.0f, 0.0f);
    EXPECT_GE(BrushAt(C, C), 65000);
    EXPECT_GT(BrushAt(C + 25, C), BrushAt(C + 45, C));
    // A straight fall to radius 51 gives 65535 x 26 / 51, about 33410, at distance 25. The fill's
    // paraboloid would give about 49800 there, so the tolerance still tells the two shapes apart.
    EXPECT_NEAR(BrushAt(C + 25, C), 65535 / 2, 2500);
    EXPECT_EQ(BrushAt(C + 60, C), 0);
}

TEST(SPBrushShape, SizeZeroAndOpacityZero)
{
    CPicture flat(64, 64, 1000);
    MP_UI_CalcSPBrush(kSPBrushFill, 32, 32, 64, 64, flat.data(), 0.0f, 0.8f, 0.5f, 0.0f);
    EXPECT_EQ(BrushAt(C, C), static_cast<uint16_t>(0.8f * 65535.0f));
    EXPECT_EQ(BrushAt(C + 1, C), 0); // R2 = 1: weight (1 - 1) x ... = 0
    MP_UI_CalcSPBrush(kSPBrushRayCast, 32, 32, 64, 64, flat.data(), 0.0f, 0.8f, 0.5f, 0.0f);
    EXPECT_GT(BrushAt(C + 1, C), 50000);
    // Opacity 0 has to leave the complete window at 0 in both modes, including where the call
    // before had written weights.
    for (const int mode : {kSPBrushFill, kSPBrushRayCast}) {
        MP_UI_CalcSPBrush(mode, 32, 32, 64, 64, flat.data(), 0.3f, 0.0f, 0.5f, 0.5f);
        const std::vector<uint16_t> b = Brush();
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint16_t v) { return v == 0; })) << mode;
    }
}

TEST(SPBrushShape, FillStopsAtAnEdge)
{
    CPicture halves(600, 400);
    // The step lies between columns 299 and 300, which are offsets 19 and 20 from a brush at 280.
    // The radius is 51, so a weight of 0 at offset 25 or 40 comes from the edge and not from the
    // rim.
    halves.fill([](int x, int, int) { return static_cast<uint16_t>(x < 300 ? 5000 : 60000); });
    MP_UI_CalcSPBrush(kSPBrushFill, 280, 200, 600, 400, halves.data(), 0.1f, 1.0f, 0.5f, 0.0f);
    EXPECT_GT(BrushAt(C + 10, C), 0);  // column 290, dark side
    EXPECT_EQ(BrushAt(C + 25, C), 0);  // column 305, beyond the edge
    MP_UI_CalcSPBrush(kSPBrushRayCast, 280, 200, 600, 400, halves.data(), 0.1f, 1.0f, 1.0f, 0.0f);
    EXPECT_GT(BrushAt(C + 10, C), 0);
    EXPECT_EQ(BrushAt(C + 40, C), 0);
}

TEST(SPBrushShape, SoftnessBlursTheBrush)
{
    CPicture flat(800, 600, 20000);
    MP_UI_CalcSPBrush(kSPBrushFill, 400, 300, 800, 600, flat.data(), 0.2f, 1.0f, 0.0f, 0.0f);
    // Offset 103 is one pixel past the radius of 102. It has to be read now, before the softened
    // brush replaces this one.
    const uint16_t hard = BrushAt(C + 103, C);
    MP_UI_CalcSPBrush(kSPBrushFill, 400, 300, 800, 600, flat.data(), 0.2f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(hard, 0);
    EXPECT_GT(BrushAt(C + 103, C), 0); // b = trunc(1 x 102 x 0.1) = 10 spreads past the rim
}

TEST(SPBrushThreads, RaysMeetByTheirMaximumOnAnyThreadCount)
{
    CEngineStateGuard guard;
    CPicture noisy(900, 700);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(0, 65535);
    noisy.fill([&](int x, int y, int) { return static_cast<uint16_t>((x / 40 + y / 40) % 2 ? 50000 : 9000 + any(rng) % 500); });
    // At size 1.0 the brush reaches past all four borders of the picture, at 0.05 it lies well
    // inside, so the thread comparison covers both.
    for (const float size : {0.05f, 0.5f, 1.0f}) {
        MP_UI_SetIdealThreadCount(1);
        MP_UI_CalcSPBrush(kSPBrushRayCast, 450, 350, 900, 700, noisy.data(), size, 0.9f, 0.3f, 0.2f);
        const std::vector<uint16_t> one = Brush();
        MP_UI_SetIdealThreadCount(16);
        MP_UI_CalcSPBrush(kSPBrushRayCast, 450, 350, 900, 700, noisy.data(), size, 0.9f, 0.3f, 0.2f);
        EXPECT_EQ(one, Brush()) << size;
        MP_UI_SetIdealThreadCount(8);
        MP_UI_CalcSPBrush(kSPBrushFill, 450, 350, 900, 700, noisy.data(), size, 0.9f, 0.3f, 0.2f);
        const std::vector<uint16_t> fill8 = Brush();
        MP_UI_SetIdealThreadCount(1);
        MP_UI_CalcSPBrush(kSPBrushFill, 450, 350, 900, 700, noisy.data(), size, 0.9f, 0.3f, 0.2f);
        EXPECT_EQ(fill8, Brush()) << size;
    }
}

// --- applying the brush ------------------------------------------------------

struct SApplyCase
{
    const char *name;
    int mode; // 1 add, 2 add clip, 3 sub, 4 sub clip
    uint16_t before;
    // Read for modes 2 and 4; the calls for 1 and 3 take no clip level.
    int clip;
    uint16_t after;
};

// Works out what one brush call must leave in a pixel: two blends towards target, with o as a
// share of 16384 and each result rounded down by the shift. From m = 0 with o = 8191 and target
// 65535 the first pass gives 32763, the second 49146. For 16-bit values and o up to 16384 the sum
// fits an int.
uint16_t Twice(int m, int o, int target)
{
    for (int pass = 0; pass < 2; ++pass)
        m = ((16384 - o) * m + o * target) >> 14;
    return static_cast<uint16_t>(m);
}

TEST(SPBrushApply, ModesMoveTheMaskTowardsTheirTarget)
{
    CPicture flat(200, 100, 30000);
    MP_UI_CalcSPBrush(kSPBrushFill, 100, 50, 200, 100, flat.data(), 0.0f, 1.0f, 0.0f, 0.0f); // centre only, 65535
    // Dropping three bits turns the weight into a share of 16384: 65535 becomes 8191, just under
    // one half.
    const int o = 65535 >> 3;
    // In the beyond cases the mask already lies past the clip level and must stay put: adding may
    // not pull 40000 down to 32768, and subtracting may not lift 20000 up to it.
    const SApplyCase cases[] = {
        {"add from 0", 1, 0, 0, Twice(0, o, 65535)},
        {"add at full", 1, 65535, 0, 65535},
        {"sub from full", 3, 65535, 0, Twice(65535, o, 0)},
        {"sub at 0", 3, 0, 0, 0},
        {"add clip below", 2, 1000, 32768, Twice(1000, o, 32768)},
        {"add clip beyond", 2, 40000, 32768, 40000},
        {"add clip 0", 2, 500, 0, 500},
        {"sub clip above", 4, 60000, 32768, Twice(60000, o, 32768)},
        {"sub clip beyond", 4, 20000, 32768, 20000},
    };
    for (const SApplyCase &c : cases) {
        std::vector<uint16_t> mask(200 * 100, c.before);
        switch (c.mode) {
        case 1: MP_UI_AddSPBrushToMask(100, 50, 200, 100, mask.data()); break;
        case 2: MP_UI_AddSPBrushToMaskClip(100, 50, 200, 100, mask.data(), c.clip); break;
        case 3: MP_UI_SubSPBrushToMask(100, 50, 200, 100, mask.data()); break;
        case 4: MP_UI_SubSPBrushToMaskClip(100, 50, 200, 100, mask.data(), c.clip); break;
        }
        EXPECT_EQ(mask[50 * 200 + 100], c.after) << c.name;
        EXPECT_EQ(mask[50 * 200 + 101], c.before) << c.name; // weight 0 beside the centre
    }
    // A full-weight dab moves about 75 % of the way.
    EXPECT_NEAR(Twice(0, o, 65535) / 65535.0, 1.0 - (8193.0 / 16384.0) * (8193.0 / 16384.0), 1e-4);
}

TEST(SPBrushApply, ClipModesSaturateAtTheClipLevel)
{
    CPicture flat(300, 300, 30000);
    MP_UI_CalcSPBrush(kSPBrushFill, 150, 150, 300, 300, flat.data(), 0.05f, 1.0f, 0.0f, 0.0f);
    std::vector<uint16_t> up(300 * 300, 0), down(300 * 300, 65535);
    for (int dab = 0; dab < 40; ++dab) {
        MP_UI_AddSPBrushToMaskClip(150, 150, 300, 300, up.data(), 32768);
        MP_UI_SubSPBrushToMaskClip(150, 150, 300, 300, down.data(), 32768);
    }
    EXPECT_LE(*std::max_element(up.begin(), up.end()), 32768);
    // The mask stops just short of the clip level: at o = 8191 a pixel 2 below it gains 2 x 8191,
    // which is less than 16384 and is lost in the shift. Hence a lower bound and no exact value.
    EXPECT_GE(up[150 * 300 + 150], 32700);
    EXPECT_GE(*std::min_element(down.begin(), down.end()), 32768);
}

TEST(SPBrushApply, BrushAtTheCornerChangesOnlyTheMask)
{
    CPicture flat(120, 90, 30000);
    MP_UI_CalcSPBrush(kSPBrushFill, 0, 0, 120, 90, flat.data(), 1.0f, 1.0f, 0.0f, 0.0f);
    std::vector<uint16_t> mask(120 * 90, 0);
    MP_UI_AddSPBrushToMask(0, 0, 120, 90, mask.data());
    EXPECT_GT(mask[0], 40000);
    // The far corner is about 149 pixels from the brush, well within its radius at size 1.0, so it
    // must receive weight too.
    EXPECT_GT(mask[89 * 120 + 119], 0);
    MP_UI_AddSPBrushToMask(5000, 5000, 120, 90, mask.data()); // misses the mask
    MP_UI_AddSPBrushToMask(0, 0, 120, 90, nullptr);
}

TEST(SPBrushApply, SmoothingPullsTowardsTheNeighbourhoodMean)
{
    const int w = 40, h = 30;
    CPicture flat(w, h, 30000);
    MP_UI_CalcSPBrush(kSPBrushFill, 20, 15, w, h, flat.data(), 0.1f, 1.0f, 0.0f, 0.0f);
    std::vector<uint16_t> mask(w * h);
    std::mt19937 rng(9);
    for (auto &v : mask)
        v = static_cast<uint16_t>(rng() & 0xFFFF);
    // The smoothing writes into the mask it reads, so the reference means must come from the
    // values before the call.
    const std::vector<uint16_t> before = mask;
    MP_UI_BlurSPBrushToMask(20, 15, w, h, mask.data());
    const int k = 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int B = BrushAt(C + x - 20, C + y - 15);
            int expected = before[y * w + x];
            // Below 8 the weight is 0 after the shift by 3 and the blend would return the pixel
            // unchanged.
            if (B >= 8) {
                int64_t sum = 0;
                int count = 0;
                // The square is cut at the mask's borders and the sum divided by the pixels really
                // in it: 25 in a corner, 81 in the middle.
                for (int yy = std::max(0, y - k); yy <= std::min(h - 1, y + k); ++yy)
                    for (int xx = std::max(0, x - k); xx <= std::min(w - 1, x + k); ++xx, ++count)
                        sum += before[yy * w + xx];
                const int M = static_cast<int>(sum / count);
                expected = (M * (B >> 3) + (16384 - (B >> 3)) * expected) >> 14;
            }
            ASSERT_EQ(mask[y * w + x], expected) << x << "," << y;
        }
}

TEST(SPBrushSizes, SmoothingRadiusAndReferenceSize)
{
    struct SCase
    {
        int w, h, radius;
    };
    // The radius follows the pixel count and not the longer side: 7000 x 4700 (32.9 million) gives
    // 5, while the narrower 6600 x 5000 (33 million) gives 6.
    for (const SCase c : {SCase{3950, 2000, 4}, SCase{4000, 2000, 5}, SCase{7000, 4700, 5}, SCase{6600, 5000, 6}})
        EXPECT_EQ(MP_CalcBlurBrushSizeFromImageSize(c.w, c.h), c.radius) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(MP_UI_MatchSPBrushSizeToReferenceSize(3000, 2000, 0.8f), 0.4f);
    EXPECT_FLOAT_EQ(MP_UI_MatchSPBrushSizeToReferenceSize(6000, 5000, 0.8f), 0.8f);
}

// Black and white noise at the edge threshold where the open pixels just
// percolate: the fill brush's scanline fill holds more than 8,192 seeds at
// once. A fill that lost seeds or misjudged a run's end would not reach the
// same pixels in the mirrored picture (the fill's order is not symmetric;
// the edges and the reached set are).
TEST(SPBrushShape, FillThroughAMazeOfNoiseIsWholeAndMirrorSymmetric)
{
    CEngineStateGuard guard;
    const int W = 1200, H = 1200;
    CPicture noise(W, H), mirrored(W, H);
    std::mt19937 rng(5);
    std::vector<uint16_t> cells(static_cast<size_t>(W) * H);
    // The cells are drawn once and kept, so that both pictures come from the same noise and the
    // second is an exact mirror of the first.
    for (uint16_t &c : cells)
        c = (rng() & 1) ? 65535 : 0;
    noise.fill([&](int x, int y, int) { return cells[static_cast<size_t>(y) * W + x]; });
    mirrored.fill([&](int x, int y, int) { return cells[static_cast<size_t>(y) * W + (W - 1 - x)]; });
    const float size = 0.8f, edge = 0.1f;

    MP_UI_SetIdealThreadCount(8);
    MP_UI_CalcSPBrush(kSPBrushFill, 600, 600, W, H, noise.data(), size, 1.0f, edge, 0.0f);
    // Checks the test's own premise: with a smaller front the comparisons below would say nothing
    // about a fill that holds this many seeds.
    EXPECT_GT(MP_SPBrushLargestFront(), 8192);
    const std::vector<uint16_t> brush = Brush();
    const long filled = std::count_if(brush.begin(), brush.end(), [](uint16_t v) { return v > 0; });
    EXPECT_GT(filled, 100000); // the fill went far into the maze ...
    EXPECT_LT(filled, 500000); // ... without flooding the disc (about 523,000)

    // Window column u of the brush at 600 stands for picture column 88 + u;
    // in the mirror, with the brush at 599, for the same column column 1024 - u.
    // The edge strengths of a row cover columns C - h to C + h - 1, so the
    // brush's rim is one column wider on the left: the comparison leaves
    // the outermost two pixels of the disc out.
    MP_UI_CalcSPBrush(kSPBrushFill, W - 1 - 600, 600, W, H, mirrored.data(), size, 1.0f, edge, 0.0f);
    const std::vector<uint16_t> back = Brush();
    // 509 x 0.8 is cut to 407, less 2 gives 405. A disc of that radius has about 515,000 pixels,
    // which the lower limit for compared relies on.
    const int inner = static_cast<int>(509.0f * size) - 2;
    long differ = 0, compared = 0;
    // Column u = 0 is left out because its partner N - u would lie one past the end of the row.
    for (int v = 0; v < N; ++v)
        for (int u = 1; u < N; ++u) {
            if ((u - C) * (u - C) + (v - C) * (v - C) > inner * inner)
                continue;
            ++compared;
            differ += brush[static_cast<size_t>(v) * N + u] != back[static_cast<size_t>(v) * N + (N - u)];
        }
    EXPECT_GT(compared, 500000);
    EXPECT_EQ(differ, 0);

    MP_UI_SetIdealThreadCount(1);
    MP_UI_CalcSPBrush(kSPBrushFill, 600, 600, W, H, noise.data(), size, 1.0f, edge, 0.0f);
    EXPECT_EQ(Brush(), brush);
}

} // namespace
