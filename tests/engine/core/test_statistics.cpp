/*
 * Checks what the engine measures in a picture: mean and range of luminance, white value, border
 * colour, and luminance weights derived from the pixels. The luminance functions read the global
 * MP_LuminanzConv, so a test that sets or derives weights first creates a guard that puts the old
 * ones back. Expected values come from solid pictures worked out by hand, from a double-precision
 * loop over the pixels, or from the single-threaded result. Threaded variants are compared with
 * EXPECT_EQ, so splitting the rows into tasks may not change even the last bit.
 */
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

namespace {

// Keeps the engine's luminance weights of the test process; the setter would
// renormalise them, so they are restored as stored.
class CLuminanceWeightsGuard
{
public:
    CLuminanceWeightsGuard()
    {
        for (int c = 0; c < 3; ++c)
            m_saved[c] = MP_LuminanzConv[c];
    }
    // Runs on an early return or an exception as well, so the weights of one test do not leak into
    // the next one in the same process.
    ~CLuminanceWeightsGuard()
    {
        for (int c = 0; c < 3; ++c)
            MP_LuminanzConv[c] = m_saved[c];
    }

private:
    float m_saved[3];
};

// Writes the array directly so that the values stand exactly as given; the worked numbers in this
// file depend on how they truncate. They add up to 1, which is why the full mean of a white
// picture is 1.
void UseRec709Weights()
{
    MP_LuminanzConv[0] = 0.2125f;
    MP_LuminanzConv[1] = 0.7154f;
    MP_LuminanzConv[2] = 0.0721f;
}

struct SWeights
{
    float r, g, b;
};

SWeights CurrentWeights()
{
    SWeights w;
    MP_UI_GetLuminanzConvRGB(&w.r, &w.g, &w.b);
    return w;
}

// Builds a repeatable picture whose columns, rows and channels all differ, so a skipped or swapped
// row or channel shifts the result. For example, pixel (0, 0) holds 0, 19367 and 38734, and red at
// (1, 0) is 7919. For the sizes used here the sum stays well within int.
CPicture VariedPicture(int width, int height)
{
    CPicture picture(width, height);
    picture.fill([](int x, int y, int c) {
        return static_cast<uint16_t>((x * 7919 + y * 104729 + c * 15485863 + x * y * 31) % 65536);
    });
    return picture;
}

// The sampled mean cuts the weights to 1/256: 54 + 183 + 18 = 255. A white sample is therefore 255
// x 65,535 / 256 = 65,279.004, truncated to 65,279, and the mean is taken over 65,536.
constexpr float kWhiteSampled = 65279.0f / 65536.0f;

// --- luminance -----------------------------------------------------------------

TEST(ImageStatistics, WhitePictureWithRec709Weights)
{
    CLuminanceWeightsGuard weights;
    UseRec709Weights();
    const CPicture white(13, 9, 65535);
    EXPECT_FLOAT_EQ(MP_UI_GetAverageLuminance(white.data(), 13, 9), kWhiteSampled);
    // The full mean works without that cut, so white reaches 1 here although the sampled mean
    // above stays just below it.
    EXPECT_FLOAT_EQ(MP_UI_GetAverageLuminanceFull(white.data(), 13, 9), 1.0f);
    EXPECT_FLOAT_EQ(MP_MT_GetAverageLuminanceFull(white.data(), 13, 9), 1.0f);
    float minimum = 0.0f, maximum = 0.0f;
    MP_UI_GetMinMaxLuminance(white.data(), &minimum, &maximum, 13, 9);
    // (3,481 + 11,721 + 1,181) x 65,535 / (65,535 x 16,384)
    EXPECT_FLOAT_EQ(maximum, 16383.0f / 16384.0f);
    EXPECT_FLOAT_EQ(minimum, 16383.0f / 16384.0f);
}

// The range taken in row ranges and merged is the range of the whole
// picture, for the 32-bit weights and for weights outside them (negative).
TEST(ImageStatistics, LuminanceRangeInRowRangesMergesToTheWhole)
{
    CLuminanceWeightsGuard weights;
    const CPicture picture = VariedPicture(11, 7);
    // With the second set the terms have mixed signs, so a pixel's luminance can fall below zero;
    // the merged range must still equal the whole one.
    for (const SWeights w : {SWeights{0.2125f, 0.7154f, 0.0721f}, SWeights{-0.25f, 1.0f, 0.25f}}) {
        MP_LuminanzConv[0] = w.r;
        MP_LuminanzConv[1] = w.g;
        MP_LuminanzConv[2] = w.b;
        float minimum = 0.0f, maximum = 0.0f;
        MP_UI_GetMinMaxLuminance(picture.data(), &minimum, &maximum, 11, 7);
        // Relies on a fresh range being neutral: its lo must be above and its hi below what the
        // pieces deliver, or the merge would keep the starting values.
        MP_LuminanceRange range;
        // The ranges are half-open and cover rows 0 to 6 once. The pair {3, 3} is empty and must
        // leave the merged range as it was; {3, 4} is a single row.
        for (const auto &[first, end] : {std::pair{0, 3}, std::pair{3, 3}, std::pair{3, 4}, std::pair{4, 7}}) {
            MP_LuminanceRange part;
            MP_AddLuminanceRange(picture.data(), 11, first, end, &part);
            range.lo = std::min(range.lo, part.lo);
            range.hi = std::max(range.hi, part.hi);
        }
        float pieceMinimum = 0.0f, pieceMaximum = 0.0f;
        MP_LuminanceRangeFractions(range, &pieceMinimum, &pieceMaximum);
        EXPECT_EQ(pieceMinimum, minimum) << w.r;
        EXPECT_EQ(pieceMaximum, maximum) << w.r;
        EXPECT_LT(minimum, maximum);
    }
}

TEST(ImageStatistics, SixBySixPictureIsSampledAtFourPixels)
{
    CLuminanceWeightsGuard weights;
    UseRec709Weights();
    CPicture picture(6, 6, 0);
    // Only the pixels at columns and rows 0 and 4 are white, the ones a step of four visits in a 6
    // x 6 picture. One sample taken elsewhere would read black and pull the mean down.
    for (const int y : {0, 4})
        for (const int x : {0, 4})
            for (int c = 0; c < 3; ++c)
                picture.at(x, y, c) = 65535;
    EXPECT_FLOAT_EQ(MP_UI_GetAverageLuminance(picture.data(), 6, 6), kWhiteSampled);
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // The white value uses the same four samples, so black pixels between them do not count here
    // either.
    MP_GetWhiteValueFromPicture(picture.data(), &r, &g, &b, 6, 6);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
}

TEST(ImageStatistics, ThreadedAndSingleThreadedFullMeansAgreeForAnyThreadCount)
{
    CEngineStateGuard guard;
    CLuminanceWeightsGuard weights;
    UseRec709Weights();
    // The sizes include pictures with fewer rows than the highest thread count: 3 rows and up to 8
    // threads leave some threads without a row.
    for (const auto &[w, h] : {std::pair{37, 19}, {5, 3}, {1, 8}}) {
        const CPicture picture = VariedPicture(w, h);
        double reference = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reference += 0.2125 * picture.at(x, y, 0) + 0.7154 * picture.at(x, y, 1)
                           + 0.0721 * picture.at(x, y, 2);
        reference /= 65535.0 * w * h;

        const float single = MP_UI_GetAverageLuminanceFull(picture.data(), static_cast<float>(w),
                                                           static_cast<float>(h));
        EXPECT_NEAR(single, reference, 1e-6);
        for (int threads = 1; threads <= 8; ++threads) {
            MP_UI_SetIdealThreadCount(threads);
            // Exact equality, not a tolerance: the row sums must combine to the same float however
            // the rows are divided.
            EXPECT_EQ(MP_MT_GetAverageLuminanceFull(picture.data(), static_cast<float>(w), static_cast<float>(h)),
                      single)
                << w << "x" << h << ", " << threads << " threads";
        }
    }
}

// The sampled mean in row tasks beside the engine's operations gives the
// single-threaded value at any thread count, under a cancel request too;
// the sampled pixels alone count.
TEST(ImageStatistics, SampledMeanBesideTheEngineAgreesForAnyThreadCount)
{
    CEngineStateGuard guard;
    CLuminanceWeightsGuard weights;
    UseRec709Weights();
    for (const auto &[w, h] : {std::pair{37, 19}, {5, 3}, {1, 8}, {131, 257}}) {
        const CPicture picture = VariedPicture(w, h);
        // Every fourth pixel of every fourth row, with the weights cut to 1/256.
        double reference = 0.0;
        double samples = 0.0;
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4) {
                // The floor is applied to each sample before summing, as the engine truncates per
                // pixel. Pixel (0, 0) gives (183 x 19,367 + 18 x 38,734) / 256 = 16,567.86, which
                // counts as 16,567.
                reference += std::floor(
                    (54.0 * picture.at(x, y, 0) + 183.0 * picture.at(x, y, 1) + 18.0 * picture.at(x, y, 2)) / 256.0);
                samples += 1.0;
            }
        // Divides by 65,536 and by the samples taken, not by all pixels: 37 x 19 has 10 x 5 = 50
        // samples.
        reference /= 65536.0 * samples;
        const float single = MP_UI_GetAverageLuminance(picture.data(), static_cast<float>(w), static_cast<float>(h));
        EXPECT_NEAR(single, reference, 1e-6) << w << "x" << h;
        for (int threads = 1; threads <= 15; ++threads) {
            MP_UI_SetIdealThreadCount(threads);
            EXPECT_EQ(MP_BS_GetAverageLuminance(picture.data(), static_cast<float>(w), static_cast<float>(h)), single)
                << w << "x" << h << ", " << threads << " threads";
        }
        MP_UI_SetIdealThreadCount(4);
        // The request is raised only around this one call and taken back before the comparison, so
        // the next picture size starts without it.
        MP_UI_SetIsCalculatingCancelRequest(1);
        const float cancelled = MP_BS_GetAverageLuminance(picture.data(), static_cast<float>(w), static_cast<float>(h));
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_EQ(cancelled, single) << w << "x" << h << " under a cancel request";
    }
    EXPECT_EQ(MP_BS_GetAverageLuminance(nullptr, 4, 4), 0.0f);
    // The temporary picture lives until the end of the full expression, so its pointer stays valid
    // during the call.
    EXPECT_EQ(MP_BS_GetAverageLuminance(VariedPicture(4, 4).data(), 0.0f, 4.0f), 0.0f);
}

TEST(ImageStatistics, FullMeanOfRowsWiderThanAThirtyTwoBitSum)
{
    // 70,000 white pixels add up to 4.6e9 per channel.
    CLuminanceWeightsGuard weights;
    UseRec709Weights();
    const CPicture white(70000, 2, 65535);
    // 70,000 x 65,535 = 4,587,450,000 exceeds the unsigned 32-bit limit of 4,294,967,295, so a row
    // sum of that width would wrap and the mean would fall short of 1.
    EXPECT_FLOAT_EQ(MP_UI_GetAverageLuminanceFull(white.data(), 70000, 2), 1.0f);
    EXPECT_FLOAT_EQ(MP_MT_GetAverageLuminanceFull(white.data(), 70000, 2), 1.0f);
    EXPECT_FLOAT_EQ(MP_UI_GetAverageLuminance(white.data(), 70000, 2), kWhiteSampled);
}

TEST(ImageStatistics, MissingOrEmptyPicturesMeasureNothing)
{
    const CPicture grey(4, 4, 30000);
    // The sizes are floats, so NaN can arrive too. Every ordered comparison with NaN is false,
    // which means a plain test for "w <= 0" would let it through.
    for (const auto &[w, h] : {std::pair{0.0f, 4.0f}, {4.0f, 0.0f}, {-3.0f, 4.0f}, {NAN, 4.0f}}) {
        EXPECT_EQ(MP_UI_GetAverageLuminance(grey.data(), w, h), 0.0f);
        EXPECT_EQ(MP_UI_GetAverageLuminanceFull(grey.data(), w, h), 0.0f);
        EXPECT_EQ(MP_MT_GetAverageLuminanceFull(grey.data(), w, h), 0.0f);
    }
    EXPECT_EQ(MP_UI_GetAverageLuminance(nullptr, 4, 4), 0.0f);
    EXPECT_EQ(MP_UI_GetAverageLuminanceFull(nullptr, 4, 4), 0.0f);
    EXPECT_EQ(MP_MT_GetAverageLuminanceFull(nullptr, 4, 4), 0.0f);

    float minimum = 0.0f, maximum = 1.0f;
    MP_UI_GetMinMaxLuminance(nullptr, &minimum, &maximum, 4, 4);
    // Without pixels the minimum keeps its starting value, the largest 32-bit integer, and is
    // still scaled by 65,535 x 16,384 = 1,073,725,440, which gives about 2. The maximum starts at
    // 0.
    EXPECT_FLOAT_EQ(minimum, 2147483647.0f / 1073725440.0f);
    EXPECT_EQ(maximum, 0.0f);
    MP_UI_GetMinMaxLuminance(grey.data(), nullptr, nullptr, 4, 4); // outputs are optional

    float r = 0.0f, g = 0.0f, b = 0.0f;
    MP_GetWhiteValueFromPicture(grey.data(), &r, &g, &b, 4, 0);
    // The white value answers NaN where the means answer 0, so a caller can tell "nothing
    // measured" from a black channel, which measures 0.
    EXPECT_TRUE(std::isnan(r) && std::isnan(g) && std::isnan(b));
    // Clears the NaNs of the previous call, which would otherwise satisfy the next check on their
    // own.
    r = g = b = 0.0f;
    MP_GetWhiteValueFromPicture(nullptr, &r, &g, &b, 4, 4);
    EXPECT_TRUE(std::isnan(r) && std::isnan(g) && std::isnan(b));
}

TEST(ImageStatistics, ThreadedMeanIsZeroWhenItsSumsCannotBeAllocated)
{
    const CPicture grey(4, 4, 30000);
    // The hook is global, so it is removed again before the expectation. The picture is not black,
    // hence a mean of 0 comes from the failure and not from the pixels.
    MP_SetAllocationRefusal([](size_t) { return true; });
    const float mean = MP_MT_GetAverageLuminanceFull(grey.data(), 4, 4);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(mean, 0.0f);
}

// --- temperature and white balance -----------------------------------------------

TEST(ColourTemperature, KelvinToRGB)
{
    const struct
    {
        float kelvin;
        float r, g, b;
    } cases[] = {
        {6500.0f, 1.0f, 0.99770f, 1.0f},
        {1000.0f, 1.0f, 0.06997f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f}, // no logarithm: no colour
        {NAN, 0.0f, 0.0f, 0.0f},
    };
    for (const auto &c : cases) {
        // Starts at -1, a value no case expects, so an output the function leaves unwritten fails
        // the check, also in the cases that expect 0.
        float r = -1.0f, g = -1.0f, b = -1.0f;
        MP_UI_GetRGBFromTemperatur(&r, &g, &b, c.kelvin);
        EXPECT_NEAR(r, c.r, 1e-5f) << c.kelvin;
        EXPECT_NEAR(g, c.g, 1e-5f) << c.kelvin;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.kelvin;
    }
    float g = -1.0f;
    MP_UI_GetRGBFromTemperatur(nullptr, &g, nullptr, 6500.0f);
    EXPECT_NEAR(g, 0.99770f, 1e-5f);
}

TEST(ColourTemperature, WhiteValueMeasuresThePictureOnlyForNegativeTemperatures)
{
    CPicture picture(8, 8);
    picture.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 32768 : c == 1 ? 65535 : 0); });

    float r, g, b;
    // Red is 32,768 / 65,535 = 0.50000763 on average and is squared; green squares to 1 and blue
    // to 0.
    MP_UI_GetWhiteValue(picture.data(), &r, &g, &b, -1.0f, 8, 8);
    EXPECT_FLOAT_EQ(r, 0.25000763f); // the square of the mean 0.50000763
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);

    // Zero is the boundary: it counts as a temperature and gives no colour, while measuring this
    // picture would give 0.25, 1 and 0.
    for (const float kelvin : {0.0f, 6500.0f}) {
        float er, eg, eb;
        MP_UI_GetRGBFromTemperatur(&er, &eg, &eb, kelvin);
        MP_UI_GetWhiteValue(picture.data(), &r, &g, &b, kelvin, 8, 8);
        EXPECT_EQ(r, er) << kelvin;
        EXPECT_EQ(g, eg) << kelvin;
        EXPECT_EQ(b, eb) << kelvin;
    }
}

// --- border colour -----------------------------------------------------------------

std::vector<uint32_t> ArgbPicture(int width, int height, uint32_t (*colour)(int x, int y, int w, int h))
{
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[static_cast<size_t>(y) * width + x] = colour(x, y, width, height);
    return picture;
}

// Counts the pixels between (x, y) and the nearest edge: 0 on the edge itself, so "Depth < 10" is
// a frame ten pixels wide.
int Depth(int x, int y, int w, int h) { return std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)); }

TEST(BorderColour, LargePictureHasBandsOfTenOnEverySide)
{
    uint8_t r = 0, g = 0, b = 0;
    // Only the outer ten pixels are red; the alpha byte is ignored.
    const auto ring = ArgbPicture(1000, 600, [](int x, int y, int w, int h) -> uint32_t {
        // The inside is cyan, the opposite of the frame: a single sample taken too deep lowers red
        // and raises green and blue. 0xC8 is the 200 expected below.
        return Depth(x, y, w, h) < 10 ? 0x40C80000u : 0xFF00FFFFu;
    });
    MP_UI_GetBorderColorFromBuffer(1000, 600, ring.data(), &r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);

    // Only the innermost band lines (row 9, row 590, column 9, column 990)
    // are white: 250 + 250 + 150 + 150 of the 8,000 samples.
    const auto innermost = ArgbPicture(1000, 600, [](int x, int y, int w, int h) -> uint32_t {
        // Those counts mean one sample in four along a line: 1,000 / 4 = 250 and 600 / 4 = 150.
        // Ten lines on each of four sides make 10 x 800 = 8,000.
        return (y == 9 || y == h - 10 || x == 9 || x == w - 10) ? 0xFFFFFFFFu : 0xFF000000u;
    });
    MP_UI_GetBorderColorFromBuffer(1000, 600, innermost.data(), &r, &g, &b);
    EXPECT_EQ(r, 25); // 255 x 800 / 8,000 = 25.5, truncated
    EXPECT_EQ(g, 25);
    EXPECT_EQ(b, 25);
}

TEST(BorderColour, NarrowPictureHasOnlyTopAndBottomBands)
{
    // 20 columns: no side bands; 100 rows: top and bottom bands of 4 rows.
    const auto picture = ArgbPicture(20, 100, [](int, int y, int, int h) -> uint32_t {
        // The rest is white, so a fifth row or a side band in the average would lift all three
        // channels above the expected colour.
        return (y < 4 || y >= h - 4) ? 0xFF102030u : 0xFFFFFFFFu;
    });
    uint8_t r = 0, g = 0, b = 0;
    MP_UI_GetBorderColorFromBuffer(20, 100, picture.data(), &r, &g, &b);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);
}

TEST(BorderColour, WithoutSamplesTheColourIsDefaultGrey)
{
    const std::vector<uint32_t> small(24 * 24, 0xFFFFFFFFu);
    const struct
    {
        int width, height;
        const uint32_t *picture;
    } cases[] = {{24, 24, small.data()}, {1000, 600, nullptr}, {0, 0, small.data()}, {-50, -50, small.data()}};
    // At 24 x 24 neither direction has a band. The size -50 x -50 has the positive product 2,500,
    // so a check of the area alone would not catch it.
    for (const auto &c : cases) {
        uint8_t r = 0, g = 0, b = 0;
        MP_UI_GetBorderColorFromBuffer(c.width, c.height, c.picture, &r, &g, &b);
        EXPECT_EQ(r, 46) << c.width;
        EXPECT_EQ(g, 46) << c.width;
        EXPECT_EQ(b, 46) << c.width;
    }
    MP_UI_GetBorderColorFromBuffer(24, 24, small.data(), nullptr, nullptr, nullptr); // outputs are optional
}

// --- luminance weights from the picture -------------------------------------------

void ExpectWeights(SWeights expected, const char *what)
{
    const SWeights w = CurrentWeights();
    EXPECT_NEAR(w.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(w.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(w.b, expected.b, 1e-6f) << what;
}

TEST(LuminanceWeightsFromPicture, GreyBlackOrMissingPicturesGiveEqualWeights)
{
    CLuminanceWeightsGuard weights;
    const SWeights third{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const CPicture grey(16, 16, 20000);
    const CPicture black(16, 16, 0);
    for (const int threaded : {0, 1}) {
        // The weights are set back before each call, because the thirds left by the previous one
        // would satisfy the check without any work done.
        UseRec709Weights();
        MP_UI_SetLuminanceRGBFromBuffer(grey.data(), 16, 16, threaded);
        ExpectWeights(third, "grey");
        UseRec709Weights();
        MP_UI_SetLuminanceRGBFromBuffer(black.data(), 16, 16, threaded);
        ExpectWeights(third, "black");
        UseRec709Weights();
        MP_UI_SetLuminanceRGBFromBuffer(grey.data(), 16, 0, threaded);
        ExpectWeights(third, "no rows");
    }
    UseRec709Weights();
    MP_UI_SetLuminanceRGBFromBuffer(nullptr, 16, 16, 1);
    ExpectWeights(third, "no picture");
}

TEST(LuminanceWeightsFromPicture, ChannelShareOfAtMostTwoTenthsSkipsTheFlattening)
{
    CLuminanceWeightsGuard weights;
    CPicture picture(12, 12);
    picture.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 40000 : c == 1 ? 20000 : 5000); });
    for (const int threaded : {0, 1}) {
        // Blue has 5,000 / 65,000 = 0.077 of the total, below the limit of 0.2, so the weights are
        // the plain channel shares: 0.615, 0.308 and 0.077.
        MP_UI_SetLuminanceRGBFromBuffer(picture.data(), 12, 12, threaded);
        ExpectWeights({40000.0f / 65000.0f, 20000.0f / 65000.0f, 5000.0f / 65000.0f}, "shares");
    }
}

TEST(LuminanceWeightsFromPicture, FlatteningFavoursTheDominantChannel)
{
    CLuminanceWeightsGuard weights;
    CPicture picture(12, 12);
    picture.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 24000 : c == 1 ? 20000 : 16000); });
    // The shares are 0.4, 0.333 and 0.267, all above 0.2, so the flattening runs. The test fixes
    // only its direction: red gains, blue loses but stays positive, and the sum remains 1.
    MP_UI_SetLuminanceRGBFromBuffer(picture.data(), 12, 12, 1);
    const SWeights w = CurrentWeights();
    EXPECT_GT(w.r, 0.4f);
    EXPECT_LT(w.b, 16000.0f / 60000.0f);
    EXPECT_GT(w.b, 0.0f);
    EXPECT_NEAR(w.r + w.g + w.b, 1.0f, 1e-6f);
}

TEST(LuminanceWeightsFromPicture, ThreadedWeightsDoNotDependOnTheThreadCount)
{
    CEngineStateGuard guard;
    CLuminanceWeightsGuard weights;
    const CPicture picture = VariedPicture(29, 23);
    // The reference also takes the threaded path, with one thread, so the comparison isolates the
    // thread count from any difference to the unthreaded path.
    MP_UI_SetIdealThreadCount(1);
    MP_UI_SetLuminanceRGBFromBuffer(picture.data(), 29, 23, 1);
    const SWeights reference = CurrentWeights();
    for (int threads = 2; threads <= 8; ++threads) {
        MP_UI_SetIdealThreadCount(threads);
        MP_UI_SetLuminanceRGBFromBuffer(picture.data(), 29, 23, 1);
        const SWeights w = CurrentWeights();
        EXPECT_EQ(w.r, reference.r) << threads;
        EXPECT_EQ(w.g, reference.g) << threads;
        EXPECT_EQ(w.b, reference.b) << threads;
    }
}

} // namespace
