// Whole-mask operations: picks, fills (with a maze), erosion, dilation and
// smoothing, against references and at their edges.

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spmask.h"
#include "tests/support/enginestart.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// --- picks -------------------------------------------------------------------

CPicture TwoColours()
{
    // The halves are (10000, 11000, 12000) left of column 30 and (50000, 41000, 32000) from there
    // on. They differ in each channel, so a pick in one half can be told from a pick in the other.
    CPicture p(60, 40);
    p.fill([](int x, int, int c) { return static_cast<uint16_t>(x < 30 ? 10000 + 1000 * c : 50000 - 9000 * c); });
    return p;
}

TEST(SPMaskPick, ToleranceZeroSetsOnlyTheExactColour)
{
    MP_UI_ReleaseCreateMaskBuffer();
    const CPicture p = TwoColours();
    // The mask starts at 777, which is neither result, so the 0 at column 50 shows that a pick
    // with 0 as second argument also writes the pixels it does not select.
    std::vector<uint16_t> mask(60 * 40, 777);
    ASSERT_EQ(MP_UI_CreateMaskAtPos(1, 0, 10, 20, 60, 40, 0.0f, mask.data(), p.data()), 0);
    EXPECT_EQ(mask[20 * 60 + 5], 65535);
    EXPECT_EQ(mask[20 * 60 + 50], 0);
    ASSERT_EQ(MP_UI_CreateMaskAtPos(0, 0, 10, 20, 60, 40, 0.0f, mask.data(), p.data()), 0);
    EXPECT_EQ(mask[20 * 60 + 5], 65535);
    EXPECT_EQ(mask[20 * 60 + 50], 0);
}

TEST(SPMaskPick, ToleranceOneReachesAllButTheLargestDifference)
{
    CPicture p(4, 1);
    // The pick sits on black. Pixel 2 at 65535 is as far from it as a value can be, while pixel 3
    // at 30000 is a little under half that far and must still get some mask at tolerance 1.
    p.pixels = {0, 0, 0, 0, 0, 0, 65535, 65535, 65535, 30000, 30000, 30000};
    std::vector<uint16_t> mask(4, 0);
    ASSERT_EQ(MP_CreateMaskAtPosFromLuminance(1, 0, 0, 4, 1, mask.data(), 1.0f, p.data()), 0);
    EXPECT_GT(mask[3], 0);
}

TEST(SPMaskPick, AdditiveNeverLowersAndErrorsChangeNothing)
{
    const CPicture p = TwoColours();
    // The pick lies in the right half, so with 1 as second argument the left half must keep
    // exactly 60000, where a replacing pick would write 0.
    std::vector<uint16_t> mask(60 * 40, 60000);
    ASSERT_EQ(MP_UI_CreateMaskAtPos(1, 1, 50, 20, 60, 40, 0.2f, mask.data(), p.data()), 0);
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](uint16_t v) { return v >= 60000; }));
    EXPECT_EQ(mask[20 * 60 + 5], 60000);
    const std::vector<uint16_t> before = mask;
    EXPECT_EQ(MP_UI_CreateMaskAtPos(2, 1, 5, 5, 60, 40, 0.5f, mask.data(), p.data()), -99);
    EXPECT_EQ(MP_UI_CreateMaskAtPos(1, 1, 5, 5, 60, 40, 0.5f, nullptr, p.data()), -2);
    // Drops the buffer kept from earlier picks, so that the pick under refused allocations has to
    // ask for memory and fails with -1.
    MP_UI_ReleaseCreateMaskBuffer();
    {
        testsupport::CRefuseAllocations refuse;
        EXPECT_EQ(MP_UI_CreateMaskAtPos(1, 1, 5, 5, 60, 40, 0.5f, mask.data(), p.data()), -1);
    }
    EXPECT_EQ(mask, before);
}

TEST(SPMaskPick, PickAtTheCornerUsesTheClampedNeighbourhood)
{
    CPicture p(10, 10, 1000);
    p.at(0, 0, 0) = 50000;
    int r = 0, g = 0, b = 0;
    MP_CreateBlurredRGBFromPos(0, 0, 10, 10, p.data(), 3, &r, &g, &b);
    // A radius of 3 gives 7 by 7 samples. Offsets -3 to 0 on both axes clamp to the corner, so 16
    // samples read 50000 and 33 read 1000: 833000 / 49 = 17000.
    EXPECT_EQ(r, (1000 * 48 + 50000 + 15 * (50000 - 1000)) / 49); // 16 of 49 samples clamp to (0, 0)
    EXPECT_EQ(g, 1000);
}

// --- fill --------------------------------------------------------------------

// Reference: every pixel 4-connected to the start through pixels below the
// level takes the level.
std::vector<uint16_t> ReferenceFill(std::vector<uint16_t> mask, int w, int h, int x, int y, uint16_t value)
{
    // A value of 40000 gives level 39808. The lower bound of 0 matters for values under 192, whose
    // negative difference would wrap in the cast to uint16_t.
    const int level = std::max(0, value - 192);
    std::vector<uint8_t> seen(mask.size(), 0);
    std::deque<std::pair<int, int>> queue{{x, y}};
    seen[y * w + x] = 1;
    while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop_front();
        mask[py * w + px] = static_cast<uint16_t>(level);
        for (const auto &[dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || mask[ny * w + nx] >= level)
                continue;
            // Marked when queued, not when taken out: a waiting pixel still holds its old value
            // below the level, so without the mark several neighbours would queue it again.
            seen[ny * w + nx] = 1;
            queue.push_back({nx, ny});
        }
    }
    return mask;
}

// An H-tree of open corridors (0) in a closed mask (65535): all its leaves
// lie at the same distance from the centre, so one generation of the fill
// holds thousands of positions.
void HTree(std::vector<uint16_t> &mask, int w, int x, int y, int a)
{
    // Halving from 128 ends here after seven sizes, 128 down to 2.
    if (a < 2)
        return;
    for (int i = -a; i <= a; ++i) {
        mask[y * w + x + i] = 0;
        mask[(y + i) * w + x - a] = 0;
        mask[(y + i) * w + x + a] = 0;
    }
    // The four children are centred on the ends of the two vertical bars, so their corridors join
    // the parent's and the whole tree is one connected region.
    for (const int sx : {-a, a})
        for (const int sy : {-a, a})
            HTree(mask, w, x + sx, y + sy, a / 2);
}

TEST(SPMaskFill, MazeFrontsGrowBeyondTheirFirstSize)
{
    const int w = 512, h = 512;
    std::vector<uint16_t> mask(w * h, 65535);
    // The arms reach 128 + 64 + ... + 2 = 254 pixels from the centre, so the tree stays within 2
    // to 510. The 4096 smallest Hs have four tips each, which makes 16384 pixels, all 508 steps
    // from the start.
    HTree(mask, w, 256, 256, 128);
    const std::vector<uint16_t> expected = ReferenceFill(mask, w, h, 256, 256, 40000);
    MP_UI_FillMaskAtPos(256, 256, w, h, mask.data(), 40000);
    EXPECT_GT(MP_SPFillLargestFront(), 8192);
    EXPECT_GT(MP_SPFillLargestFront(), 4 * (w + h + 1));
    EXPECT_EQ(mask, expected);
}

TEST(SPMaskFill, LevelsAndStarts)
{
    const int w = 30, h = 20;
    std::vector<uint16_t> mask(w * h, 1000);
    for (int y = 0; y < h; ++y)
        mask[y * w + 15] = 60000; // a wall
    // The reference works on its own copy and has to run before the fill, which changes the mask
    // in place. The wall at 60000 lies above level 29808 and spans the full height, so column 20
    // cannot be reached.
    std::vector<uint16_t> expected = ReferenceFill(mask, w, h, 3, 3, 30000);
    MP_UI_FillMaskAtPos(3, 3, w, h, mask.data(), 30000);
    EXPECT_EQ(mask, expected);
    EXPECT_EQ(mask[3 * w + 20], 1000);
    EXPECT_EQ(mask[3 * w + 14], 30000 - 192);

    // A value of 192 or less: level 0, only the start pixel is set.
    std::vector<uint16_t> low(w * h, 500);
    MP_UI_FillMaskAtPos(7, 7, w, h, low.data(), 192);
    EXPECT_EQ(low[7 * w + 7], 0);
    EXPECT_EQ(std::count(low.begin(), low.end(), 0), 1);

    // A start at or above the level is lowered and fills its open neighbours.
    std::vector<uint16_t> high(w * h, 100);
    high[5 * w + 5] = 65535;
    MP_UI_FillMaskAtPos(5, 5, w, h, high.data(), 20000);
    EXPECT_EQ(high[5 * w + 5], 20000 - 192);
    EXPECT_EQ(high[0], 20000 - 192);

    std::vector<uint16_t> outside(w * h, 100);
    MP_UI_FillMaskAtPos(-1, 5, w, h, outside.data(), 20000);
    // Row h is the first one below the mask; its last row is h - 1.
    MP_UI_FillMaskAtPos(5, h, w, h, outside.data(), 20000);
    EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](uint16_t v) { return v == 100; }));
}

// --- erode, dilate, smooth ---------------------------------------------------

std::vector<uint16_t> ReferenceMorph(std::vector<uint16_t> m, int w, int h, int passes, bool dilate)
{
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass writes to a separate mask, so that a pixel reads only values of the previous
        // pass, whatever the scan order.
        std::vector<uint16_t> out(m.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double f = m[y * w + x];
                double sum = f, weights = 1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy)
                            continue;
                        // Past the border the nearest pixel is read again. At the left edge the
                        // sample to the left is then the pixel itself, which the strict comparison
                        // drops, and a diagonal one counts again for the pixel above or below.
                        const double n = m[std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1)];
                        if (dilate ? n > f : n < f) {
                            const double weight = (dx && dy) ? 8 : 16;
                            // The pixel itself weighs 1, so the neighbours dominate. When dilating
                            // a pixel of 100 with a single brighter neighbour, 200 beside it, the
                            // result is (100 + 16 * 200) / 17 = 194.
                            sum += weight * n;
                            weights += weight;
                        }
                    }
                out[y * w + x] = static_cast<uint16_t>(std::floor(sum / weights));
            }
        m = out;
    }
    return m;
}

TEST(SPMaskMorph, ErodeAndDilateMatchTheDoubleReference)
{
    const int w = 16, h = 12;
    std::mt19937 rng(21);
    std::vector<uint16_t> mask(w * h);
    for (auto &v : mask)
        v = static_cast<uint16_t>(rng() & 0xFFFF);
    for (const bool dilate : {false, true})
        for (const int passes : {0, 1, 2, 5}) {
            // Each run starts from the same random mask. With 0 passes the reference returns it as
            // it was, so the engine must report success and change nothing.
            std::vector<uint16_t> m = mask;
            const int result = dilate ? MP_MT_CalcSPGrey16Dilate(passes, w, h, m.data())
                                      : MP_MT_CalcSPGrey16Erode(passes, w, h, m.data());
            ASSERT_EQ(result, 0);
            EXPECT_EQ(m, ReferenceMorph(mask, w, h, passes, dilate)) << dilate << " " << passes;
        }
}

TEST(SPMaskMorph, ConstantMasksStayAndThreadsAgree)
{
    CEngineStateGuard guard;
    // In a flat mask no neighbour is strictly lower, so each pixel is averaged with nothing but
    // itself and must not drift by rounding.
    std::vector<uint16_t> flat(50 * 40, 12345);
    ASSERT_EQ(MP_MT_CalcSPGrey16Erode(3, 50, 40, flat.data()), 0);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint16_t v) { return v == 12345; }));
    std::mt19937 rng(2);
    // Neither 301 nor 177 divides by 8, so eight threads cannot get equal shares of rows or
    // columns. A neighbourhood that read rows already changed by another thread would show as a
    // difference.
    std::vector<uint16_t> a(301 * 177);
    for (auto &v : a)
        v = static_cast<uint16_t>(rng() & 0xFFFF);
    std::vector<uint16_t> b = a;
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(MP_MT_CalcSPGrey16Dilate(5, 301, 177, a.data()), 0);
    MP_UI_SetIdealThreadCount(8);
    ASSERT_EQ(MP_MT_CalcSPGrey16Dilate(5, 301, 177, b.data()), 0);
    EXPECT_EQ(a, b);
}

TEST(SPMaskMorph, Refusals)
{
    std::vector<uint16_t> m(100, 7);
    EXPECT_EQ(MP_MT_CalcSPGrey16Erode(1, 0, 10, m.data()), -7);
    EXPECT_EQ(MP_MT_CalcSPGrey16Dilate(1, 10, 10, nullptr), -2);
    EXPECT_EQ(MP_MT_CalcSPGrey16Erode(1, 0, 0, nullptr), -2); // the null check wins
    EXPECT_EQ(MP_MT_CalcSPGrey16Smooth(1, 10, -1, m.data()), -7);
    // The null check holds for a first argument of 0 too, which for smoothing is a working setting
    // and not an empty run.
    EXPECT_EQ(MP_MT_CalcSPGrey16Smooth(0, 10, 10, nullptr), -2);
}

TEST(SPMaskMorph, SmoothingWithoutMemoryReportsIt)
{
    std::vector<uint16_t> m(64 * 64);
    // A hard vertical edge between columns 31 and 32 gives the smoothing something to change.
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint16_t>((i % 64) < 32 ? 0 : 65535);
    const std::vector<uint16_t> before = m;
    // With the blur buffers gone the smoothing must allocate, so the refusal below takes effect.
    MP_ReleaseBlurBuffers();
    {
        testsupport::CRefuseAllocations refuse;
        EXPECT_EQ(MP_MT_CalcSPGrey16Smooth(1, 64, 64, m.data()), -1);
    }
    EXPECT_EQ(m, before);
    // Unlike 0 passes of erosion or dilation, 0 here still alters the mask.
    EXPECT_EQ(MP_MT_CalcSPGrey16Smooth(0, 64, 64, m.data()), 0);
    EXPECT_NE(m, before);
}

} // namespace
