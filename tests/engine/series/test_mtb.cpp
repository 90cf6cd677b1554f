/*
 * Exercises the path on which pictures are turned into brightness-code bitmaps, smoothed, compared
 * with a reference and fed to the start of an alignment search. The tests on the fixture build
 * pictures of known luminance, so percentile levels, codes and sample counts can be worked out by
 * hand. The smoothing paths are compared with a plain implementation written here, and the
 * threaded comparison with the unthreaded one. Luminance weights, thread count and the allocation
 * hook are process-wide state, so a test that changes one has to put it back. The tests on the
 * common start run without the fixture and clear the hook themselves.
 */
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_alignstart.h"
#include "engine/series/MP_calc_mtb.h"
#include "tests/support/seriespictures.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

namespace {

// One luminance step on the 0 to 1 scale in which the levels are returned, so luminance L is
// expected as L * kBin and 16,383 as 1.
constexpr float kBin = 1.0f / 16383.0f;

// Luminance weights (1, 0, 0): the luminance of a pixel is its red value / 4,
// so a test sets luminance L with red 4L. The weights of the process are
// restored as stored.
class MtbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The weights have to be copied out before the first write below, or TearDown would put
        // back 1, 0, 0 and later tests would run with those.
        std::copy(MP_LuminanzConv, MP_LuminanzConv + 3, m_saved);
        MP_LuminanzConv[0] = 1.0f;
        MP_LuminanzConv[1] = 0.0f;
        MP_LuminanzConv[2] = 0.0f;
    }
    void TearDown() override
    {
        std::copy(m_saved, m_saved + 3, MP_LuminanzConv);
        // Also covers tests that end with a refusal still installed, as the one without thread
        // counters does.
        MP_SetAllocationRefusal(nullptr);
    }

    // The cap matters from luminance 16,384 on, where 4L is 65,536 and would wrap to 0 in 16 bits.
    // Green and blue hold 1234 rather than 0, so a conversion that ignored the weights would show
    // up as a shifted level.
    static CPicture LuminancePicture(int width, int height, const std::function<int(int, int)> &luminance)
    {
        CPicture picture(width, height);
        picture.fill([&](int x, int y, int c) {
            return static_cast<uint16_t>(c == 0 ? std::min(65535, 4 * luminance(x, y)) : 1234);
        });
        return picture;
    }

    struct SResult
    {
        std::vector<uint8_t> bitmap;
        float levels[3];
    };
    // Codes run from 0 to 3, counting how many of the three levels a pixel reaches. The bitmap
    // starts at 99, which is not a code, so a pixel left unwritten fails the comparison.
    static SResult FourLevel(const CPicture &p)
    {
        SResult r{std::vector<uint8_t>(static_cast<size_t>(p.width) * p.height, 99), {}};
        MP_convertToMTB(p.data(), r.bitmap.data(), p.width, p.height, &r.levels[0], &r.levels[1], &r.levels[2]);
        return r;
    }
    // The levels are the 17, 50 and 95 % ones, but the bitmap has only codes 0 and 1, split at the
    // last level.
    static SResult TwoLevel(const CPicture &p)
    {
        SResult r{std::vector<uint8_t>(static_cast<size_t>(p.width) * p.height, 99), {}};
        MP_convertToMTB2(p.data(), r.bitmap.data(), p.width, p.height, &r.levels[0], &r.levels[1], &r.levels[2]);
        return r;
    }

private:
    float m_saved[3];
};

bool AllEqual(const std::vector<uint8_t> &bitmap, uint8_t code)
{
    return std::all_of(bitmap.begin(), bitmap.end(), [code](uint8_t b) { return b == code; });
}

// The same seed gives the same bitmap, so failures repeat. With the default, codes are 0 to 3;
// passing 2 gives a two-level bitmap.
std::vector<uint8_t> RandomBitmap(int width, int height, unsigned seed, int codes = 4)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bitmap(static_cast<size_t>(width) * height);
    for (auto &b : bitmap)
        b = static_cast<uint8_t>(rng() % codes);
    return bitmap;
}

// The smoothing written out plainly: floor of the horizontal mean over
// offsets -1..2 (clamped), then floor of the vertical mean of those.
std::vector<uint8_t> PlainSmoothing(const std::vector<uint8_t> &in, int width, int height)
{
    auto at = [&](const std::vector<uint8_t> &b, int x, int y) {
        // Clamping repeats the edge pixel, so a window that hangs over the border still has four
        // samples per direction.
        return b[static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    };
    // The vertical pass reads the finished horizontal means from their own buffer; working in
    // place would mix smoothed and raw values.
    std::vector<uint8_t> horizontal(in.size()), out(in.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            horizontal[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(
                (at(in, x - 1, y) + at(in, x, y) + at(in, x + 1, y) + at(in, x + 2, y)) / 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(
                (at(horizontal, x, y - 1) + at(horizontal, x, y) + at(horizontal, x, y + 1)
                 + at(horizontal, x, y + 2)) / 4);
    return out;
}

// --- bitmaps -----------------------------------------------------------------

// Pixels on even columns of even rows are dark, the others bright: a grid
// that samples every 2nd column and row sees only dark pixels.
TEST_F(MtbTest, SidesFrom800AreSampledOnEverySecondColumnAndRow)
{
    // On 799 x 799 pixels 400 x 400 are dark, about 25 %. That is above 17 % and below 50 %, so
    // the first level falls on 100 and the second on 1,000.
    auto grid = [](int x, int y) { return (x % 2 == 0 && y % 2 == 0) ? 100 : 1000; };
    const SResult full = FourLevel(LuminancePicture(799, 799, grid));
    EXPECT_EQ(full.levels[0], 100 * kBin);
    EXPECT_EQ(full.levels[1], 1000 * kBin);
    EXPECT_EQ(full.bitmap[0], 1);    // dark: from the 17 % level up
    EXPECT_EQ(full.bitmap[1], 3);    // bright

    // One pixel more per side switches sampling on. The samples are all dark, so the three levels
    // coincide at 100, and dark and bright pixels alike reach the top code.
    const SResult sampled = FourLevel(LuminancePicture(800, 800, grid));
    for (float level : sampled.levels)
        EXPECT_EQ(level, 100 * kBin);
    EXPECT_TRUE(AllEqual(sampled.bitmap, 3));
}

TEST_F(MtbTest, PictureOfOneBrightnessGetsTheTopCode)
{
    struct SCase
    {
        int luminance;
        float level; // all three levels
    };
    // Includes both ends of the range: luminance 0 must not fall below a level of 0, and 16,383
    // must give exactly 1.
    for (const SCase c : {SCase{0, 0.0f}, SCase{5000, 5000 * kBin}, SCase{16382, 16382 * kBin},
                          SCase{16383, 1.0f}}) {
        SCOPED_TRACE(c.luminance);
        const CPicture picture = LuminancePicture(31, 17, [&](int, int) { return c.luminance; });
        const SResult four = FourLevel(picture);
        EXPECT_TRUE(AllEqual(four.bitmap, 3));
        for (float level : four.levels)
            EXPECT_EQ(level, c.level);
        const SResult two = TwoLevel(picture);
        EXPECT_TRUE(AllEqual(two.bitmap, 1));
        EXPECT_EQ(two.levels[2], c.level);
    }
}

// Bin 1,025 gives the boundary 1,024 (single-precision round trip), so
// luminance 1,024 already gets code 1.
TEST_F(MtbTest, LevelBoundaryIsTheSinglePrecisionRoundTripOfTheBin)
{
    // 100 pixels: 8 at 1,023, 8 at 1,024, 14 at 1,025, the rest at 5,000;
    // the 17 % target 17 is passed at bin 1,025.
    const CPicture picture = LuminancePicture(100, 1, [](int x, int) {
        return x < 8 ? 1023 : x < 16 ? 1024 : x < 30 ? 1025 : 5000;
    });
    const SResult r = FourLevel(picture);
    EXPECT_EQ(r.levels[0], 1025 * kBin);
    // 1025 * kBin is rounded down when stored as a float, so multiplying by 16,383 gives slightly
    // less than 1,025 and the cast truncates it to 1,024.
    EXPECT_EQ(static_cast<int>(r.levels[0] * 16383.0f), 1024);
    EXPECT_EQ(r.levels[1], 5000 * kBin);
    EXPECT_EQ(r.levels[2], 5000 * kBin);
    EXPECT_EQ(r.bitmap[0], 0);
    EXPECT_EQ(r.bitmap[8], 1); // 1,024 is not below the boundary
    EXPECT_EQ(r.bitmap[16], 1);
    EXPECT_EQ(r.bitmap[30], 3);
}

TEST_F(MtbTest, MissingLevelPointersAndBuffersAreSkipped)
{
    // Luminance rises from 0 to 6,300 without repeats, so the first pixel lies below the lowest
    // level and the last one reaches the highest.
    const CPicture picture = LuminancePicture(8, 8, [](int x, int y) { return 100 * (x + 8 * y); });
    std::vector<uint8_t> bitmap(64, 99);
    MP_convertToMTB(picture.data(), bitmap.data(), 8, 8, nullptr, nullptr, nullptr);
    EXPECT_EQ(bitmap.front(), 0);
    EXPECT_EQ(bitmap.back(), 3);
    std::vector<uint8_t> untouched(64, 99);
    MP_convertToMTB(nullptr, untouched.data(), 8, 8, nullptr, nullptr, nullptr);
    // The second call has a valid picture but a width of 0; both calls must return before writing
    // to the bitmap.
    MP_convertToMTB2(picture.data(), untouched.data(), 0, 8, nullptr, nullptr, nullptr);
    EXPECT_TRUE(AllEqual(untouched, 99));
}

// 4,800 x 4,800 pixels: 95 x N exceeds 32 bits. Row y has luminance 3y, so
// the 95 % target 21,888,000 is passed at row 4,560.
TEST_F(MtbTest, TwoLevelTargetsOfLargePicturesDoNotOverflow)
{
    const int side = 4800;
    // 95 x 23,040,000 is 2,188,800,000, above the largest signed 32-bit value of 2,147,483,647.
    // The brightest row has 3 x 4,799 = 14,397, which stays inside the luminance range.
    const CPicture picture = LuminancePicture(side, side, [](int, int y) { return 3 * y; });
    const SResult r = TwoLevel(picture);
    // Rows 0 to 815 hold exactly 816 x 4,800 = 3,916,800 pixels. The level is therefore the first
    // bin whose running count exceeds the target, not the one that equals it.
    EXPECT_EQ(r.levels[0], 3 * 816 * kBin);  // 17 %: 3,916,800 pixels, passed at row 816
    EXPECT_EQ(r.levels[1], 3 * 2400 * kBin); // 50 %: passed at row 2,400
    EXPECT_EQ(r.levels[2], 3 * 4560 * kBin);
    // Rows are 3 luminance steps apart, so even a boundary truncated to one below the level keeps
    // row 4,559 at code 0. The ones fill the remaining 4,800 - 4,560 = 240 rows.
    const auto firstOne = std::find(r.bitmap.begin(), r.bitmap.end(), 1) - r.bitmap.begin();
    EXPECT_EQ(firstOne, static_cast<ptrdiff_t>(4560) * side);
    EXPECT_EQ(std::count(r.bitmap.begin(), r.bitmap.end(), 1), static_cast<ptrdiff_t>(240) * side);
}

// --- smoothing ---------------------------------------------------------------

TEST_F(MtbTest, SmoothingFloorsTheHorizontalMeanFirst)
{
    const int width = 8, height = 5;
    const uint8_t row[width] = {0, 0, 3, 3, 3, 3, 3, 3};
    // At x = 1 the window holds 0, 0, 3, 3, so 6 / 4 gives 1; at x = 2 it holds 0, 3, 3, 3, so 9 /
    // 4 gives 2. The rows are identical, so the vertical pass changes nothing.
    const uint8_t smoothed[width] = {0, 1, 2, 3, 3, 3, 3, 3};
    for (int path = 0; path < 2; ++path) {
        std::vector<uint8_t> bitmap(width * height), scratch(width * height);
        for (int i = 0; i < width * height; ++i)
            bitmap[i] = row[i % width];
        if (path == 0)
            MP_smoothMTB4x4(width, height, bitmap.data(), scratch.data());
        else
            MP_smoothMTBNxN(2, width, height, bitmap.data(), scratch.data());
        for (int y = 0; y < height; ++y)
            EXPECT_TRUE(std::equal(smoothed, smoothed + width, bitmap.begin() + y * width)) << "path " << path;
    }
    // Floored twice: at (1, 0) the window's rows 0, 0, 1, 2 have horizontal
    // sums 3, 3, 3, 7, means 0, 0, 0, 1, so the result is 0 where one
    // division of the 16 samples (16 / 16) would give 1.
    std::vector<uint8_t> bitmap(6 * 6, 0), scratch(6 * 6);
    bitmap[0 * 6 + 3] = 3;
    bitmap[1 * 6 + 3] = 3;
    bitmap[2 * 6 + 0] = 1;
    bitmap[2 * 6 + 2] = 3;
    bitmap[2 * 6 + 3] = 3;
    MP_smoothMTB4x4(6, 6, bitmap.data(), scratch.data());
    EXPECT_EQ(bitmap[0 * 6 + 1], 0);
}

TEST_F(MtbTest, BothSmoothingPathsMatchThePlainFormForSidesFromThree)
{
    const std::pair<int, int> sides[] = {{3, 3}, {3, 8}, {8, 3}, {4, 4}, {5, 5}, {17, 9}, {64, 33}};
    for (const auto &[width, height] : sides) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const std::vector<uint8_t> input = RandomBitmap(width, height, width * 100 + height);
        const std::vector<uint8_t> expected = PlainSmoothing(input, width, height);
        std::vector<uint8_t> scratch(input.size());
        // Smoothing overwrites its bitmap, so each path needs its own copy of the input. The
        // scratch buffer is shared and not cleared between calls, so no result may depend on what
        // it held before.
        std::vector<uint8_t> fast = input, general = input, dispatched = input;
        MP_smoothMTB4x4(width, height, fast.data(), scratch.data());
        MP_smoothMTBNxN(2, width, height, general.data(), scratch.data());
        MP_smoothMTB(2, width, height, dispatched.data(), scratch.data());
        EXPECT_EQ(fast, expected);
        EXPECT_EQ(general, expected);
        EXPECT_EQ(dispatched, expected);
    }
}

TEST_F(MtbTest, SmoothingLeavesTheBitmapWhenItCannotWork)
{
    struct SCase
    {
        const char *what;
        int n, width, height;
        bool refuse;
    };
    for (const SCase c : {SCase{"n = 0", 0, 9, 9, false}, SCase{"n < 0", -3, 9, 9, false},
                          SCase{"one column", 2, 1, 9, false}, SCase{"one row", 2, 9, 1, false},
                          SCase{"no column sums", 2, 9, 9, true}}) {
        SCOPED_TRACE(c.what);
        if (c.refuse)
            MP_SetAllocationRefusal([](size_t) { return true; });
        const std::vector<uint8_t> input = RandomBitmap(c.width, c.height, 7);
        std::vector<uint8_t> bitmap = input, scratch(input.size());
        MP_smoothMTB(c.n, c.width, c.height, bitmap.data(), scratch.data());
        // Cleared inside the loop so that a refusal cannot reach a case added after this one.
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(bitmap, input);
    }
}

TEST_F(MtbTest, WiderGeneralWindowAveragesItsSamples)
{
    // n = 3: six samples per direction; a constant bitmap stays constant,
    // and a window narrower than n on a 3-pixel-wide bitmap uses m = 2.
    std::vector<uint8_t> constant(10 * 6, 3), scratch(10 * 6);
    // The factor is 174,762. 18 x 174,762 = 3,145,716 is 12 short of 3 x 2^20, hence 2; 12 x
    // 174,762 = 2,097,144 is 8 short of 2 x 2^20, hence 1.
    MP_smoothMTBNxN(3, 10, 6, constant.data(), scratch.data());
    // The factor floor(2^20 / 6) lies a little below 1/6: 3 + 3 + ... = 18
    // gives 2 after the first pass and 12 gives 1 after the second.
    EXPECT_TRUE(AllEqual(constant, 1));
    const std::vector<uint8_t> input = RandomBitmap(3, 7, 3);
    std::vector<uint8_t> narrow = input, asTwo = input;
    MP_smoothMTBNxN(3, 3, 7, narrow.data(), scratch.data());
    MP_smoothMTBNxN(2, 3, 7, asTwo.data(), scratch.data());
    EXPECT_EQ(narrow, asTwo);
}

// --- congruence --------------------------------------------------------------

TEST_F(MtbTest, SparseCongruenceIsTheShareOfEqualSamples)
{
    // Samples lie on every fourth column and row from 0 on: 2 per direction for side 8, 3 for side
    // 10 and 4 for side 13, which is what (side + 3) / 4 yields.
    for (int side : {8, 10, 13}) {
        SCOPED_TRACE(side);
        const std::vector<uint8_t> a = RandomBitmap(side, side, side);
        std::vector<uint8_t> b = a;
        EXPECT_EQ(MP_calcMTBcongruence(a.data(), b.data(), side, side), 1.0f);
        b[1] ^= 1; // not a sample
        EXPECT_EQ(MP_calcMTBcongruence(a.data(), b.data(), side, side), 1.0f);
        // Column 4 of row 4 is on the sampling grid for each of these sides, and flipping the
        // lowest bit always changes the code. With side 8 the share drops to 3 / 4.
        b[4 * side + 4] ^= 1; // a sample
        const int samples = ((side + 3) / 4) * ((side + 3) / 4);
        EXPECT_FLOAT_EQ(MP_calcMTBcongruence(a.data(), b.data(), side, side),
                        static_cast<float>(samples - 1) / samples);
    }
}

TEST_F(MtbTest, MissingBitmapGivesNoCongruence)
{
    const std::vector<uint8_t> a = RandomBitmap(8, 8, 1);
    for (auto measure : {MP_calcMTBcongruence, MP_calcMTBcongruenceFull, MP_MT_calcMTBcongruenceFull}) {
        EXPECT_EQ(measure(a.data(), nullptr, 8, 8), 0.0f);
        EXPECT_EQ(measure(nullptr, a.data(), 8, 8), 0.0f);
    }
}

TEST_F(MtbTest, ThreadedCongruenceEqualsTheFullOneForAnyThreadCount)
{
    CEngineStateGuard guard;
    // 64 threads are more than the 5 rows of the first size and the single pixel of the last, so
    // some threads may have nothing to count. The results must still match exactly, not just
    // closely.
    const std::pair<int, int> sides[] = {{37, 5}, {200, 150}, {1, 1}};
    for (const auto &[width, height] : sides) {
        const std::vector<uint8_t> a = RandomBitmap(width, height, 11, 2);
        const std::vector<uint8_t> b = RandomBitmap(width, height, 12, 2);
        const float full = MP_calcMTBcongruenceFull(a.data(), b.data(), width, height);
        EXPECT_EQ(MP_calcMTBcongruenceFull(a.data(), a.data(), width, height), 1.0f);
        for (int threads : {1, 3, 64}) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << ", " << threads << " threads");
            MP_UI_SetIdealThreadCount(threads);
            EXPECT_EQ(MP_MT_calcMTBcongruenceFull(a.data(), b.data(), width, height), full);
        }
    }
}

TEST_F(MtbTest, ThreadedCongruenceWithoutCountersIsZero)
{
    CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(3);
    const std::vector<uint8_t> a = RandomBitmap(20, 20, 5);
    // Refuses only the 24 bytes for three 64-bit counters, one per thread. The bitmap is compared
    // with itself, which would otherwise give 1, so the 0 can only come from the failed
    // allocation.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == 3 * sizeof(uint64_t); });
    EXPECT_EQ(MP_MT_calcMTBcongruenceFull(a.data(), a.data(), 20, 20), 0.0f);
}

TEST_F(MtbTest, ImageCongruenceComparesTheSmoothedBitmap)
{
    const CPicture scene = testsupport::SeriesScene(120, 90, 3);
    const std::vector<uint8_t> reference = testsupport::ReferenceBitmap(scene);
    std::vector<uint8_t> bitmap(reference.size()), scratch(reference.size());
    // The call builds the smoothed bitmap of the picture in its third argument and leaves it
    // there. Smoothing must match that of the reference, or the same scene would not reach 1.
    EXPECT_EQ(MP_UI_CalcImageCongruenceConstantSrc(reference.data(), scratch.data(), bitmap.data(), scene.data(),
                                                   120, 90),
              1.0f);
    EXPECT_EQ(bitmap, reference);
    const CPicture other = testsupport::SeriesScene(120, 90, 4);
    const float unrelated = MP_UI_CalcImageCongruenceConstantSrc(reference.data(), scratch.data(), bitmap.data(),
                                                                 other.data(), 120, 90);
    // Unrelated scenes still share codes by chance, so the limit is well below 1 but not near 0.
    EXPECT_LT(unrelated, 0.8f);
    EXPECT_EQ(unrelated, MP_calcMTBcongruenceFull(reference.data(), bitmap.data(), 120, 90));
}

// --- common start of the searches ----------------------------------------------

TEST(AlignStartTest, ScratchLiesInTheCallersBlockOrOnTheHeap)
{
    // Eight bytes per pixel: one for the bitmap, one for smoothing and six for a copy with three
    // 16-bit channels. For 40 pixels that puts the parts at 0, 40 and 80, and uint64_t elements
    // keep the block aligned.
    std::vector<uint64_t> block(10 * 4 * 8 / 8);
    {
        CAlignScratch scratch(block.data(), 10, 4);
        auto *base = reinterpret_cast<uint8_t *>(block.data());
        EXPECT_EQ(scratch.bitmap, base);
        EXPECT_EQ(scratch.smoothing, base + 40);
        EXPECT_EQ(reinterpret_cast<uint8_t *>(scratch.copy), base + 80);
    }
    EXPECT_TRUE(CAlignScratch(nullptr, 10, 4).Valid());
    // Matches only the 240 bytes of the picture copy, so one failed buffer is enough to make the
    // scratch invalid.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == 10 * 4 * 6; });
    EXPECT_FALSE(CAlignScratch(nullptr, 10, 4).Valid());
    MP_SetAllocationRefusal(nullptr);
}

TEST(AlignStartTest, StartCodesAndAcceptance)
{
    const CPicture scene = testsupport::SeriesScene(96, 64, 8);
    const std::vector<uint8_t> reference = testsupport::ReferenceBitmap(scene);
    CAlignScratch scratch(nullptr, 96, 64);
    // -1 is not a possible congruence, so it shows that the refusals below return without storing
    // a measurement.
    float before = -1.0f;
    EXPECT_EQ(MP_AlignStart(nullptr, 96, 64, reference.data(), scratch, false, &before), MP_ALIGN_NO_PICTURE);
    EXPECT_EQ(MP_AlignStart(scene.data(), 96, 64, nullptr, scratch, false, &before), MP_ALIGN_NO_SCRATCH);
    const CPicture black(96, 64, 0);
    EXPECT_EQ(MP_AlignStart(black.data(), 96, 64, reference.data(), scratch, false, &before),
              MP_ALIGN_UNALIGNABLE);
    EXPECT_EQ(before, -1.0f);
    // Mid grey: the shift also refuses a picture whose levels coincide.
    const CPicture grey(96, 64, 30000);
    // The flag selects the stricter check of the shift: the same grey picture passes with false
    // and is refused with true, while black is refused even with false.
    EXPECT_EQ(MP_AlignStart(grey.data(), 96, 64, reference.data(), scratch, false, &before), MP_ALIGN_APPLIED);
    EXPECT_EQ(MP_AlignStart(grey.data(), 96, 64, reference.data(), scratch, true, &before), MP_ALIGN_UNALIGNABLE);
    EXPECT_EQ(MP_AlignStart(scene.data(), 96, 64, reference.data(), scratch, true, &before),
              MP_ALIGN_ALREADY_ALIGNED);
    EXPECT_EQ(before, 1.0f);
    EXPECT_EQ(MP_AlignMeasure(scene.data(), 96, 64, reference.data(), scratch), 1.0f);

    struct SCase
    {
        float before, after;
        bool accepted;
    };
    // Two conditions must both hold. A gain of 0.002 is enough and 0.0005 is not; a result of 0.49
    // is refused despite a gain of 0.09, while 0.5 is accepted.
    for (const SCase c : {SCase{0.7f, 0.702f, true}, SCase{0.7f, 0.7005f, false}, SCase{0.4f, 0.49f, false},
                          SCase{0.4f, 0.5f, true}}) {
        EXPECT_EQ(MP_AlignAccepts(c.before, c.after), c.accepted) << c.before << " -> " << c.after;
    }
    // Offsets go outwards from 0 with the negative side first: odd k gives -(k + 1) / 2 and even k
    // gives k / 2, so small shifts come before larger ones.
    const int sequence[] = {0, -1, 1, -2, 2, -3, 3};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(MP_AlignOffset(k), sequence[k]);
}

} // namespace
