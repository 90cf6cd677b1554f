// The series merge's engine side: the manual-weight table, the fusion
// sigmoid, the 32-bit float merge, the luminance heat map, the single-exposure
// optimisation with its curve, and the stacking accumulator.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_calc_mergef32.h"
#include "engine/series/MP_calc_stack.h"
#include "engine/series/MP_hdrdata.h"
#include "tests/support/operatorkit.h"
#include "tests/support/testpicture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using testsupport::CPicture;
using testsupport::COperatorStateGuard;

// The fixture of the float merge tests sets this gamma in the engine and ExpectMerge raises its
// model to the same value, so the two sides must change together.
constexpr float kGamma = 2.2f;

// Refuses an allocation of whatever size. A test installs it around the one call that has to fail
// and then passes nullptr to lift it, so that later calls can allocate again.
bool RefuseEverything(size_t) { return true; }

// Progress messages of the running test.
struct SMessage
{
    int category;
    float progress;
};
// Global because the progress callback has no context argument through which a test could hand in
// its own list. Entries pile up across calls, so the list has to be cleared before a run whose
// messages are counted. RecordProgress takes no lock and relies on reports arriving one at a time.
std::vector<SMessage> g_messages;
void RecordProgress(int category, float progress) { g_messages.push_back({category, progress}); }

// Deterministic texture with the full 16-bit range.
CPicture TexturePicture(int w, int h, unsigned seed)
{
    CPicture picture(w, h);
    // Unsigned arithmetic wraps modulo 2^32, which is well defined, so a seed gives the same
    // sequence on each platform. The multiplier is odd, so different seeds start from different
    // states.
    uint32_t state = seed * 2654435761u + 12345u;
    // The lambda ignores its coordinates and advances the state once per call, so the texture
    // depends on the order in which fill visits the samples. The upper 16 bits are used because
    // the low bits of such a generator repeat after short periods.
    picture.fill([&](int, int, int) {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint16_t>(state >> 16);
    });
    return picture;
}

CPicture GreyPicture(int w, int h, uint16_t grey) { return CPicture(w, h, grey); }

double Luminance(const CPicture &picture)
{
    return MP_UI_GetAverageLuminanceFull(picture.data(), static_cast<float>(picture.width),
                                         static_cast<float>(picture.height));
}

// ---------------------------------------------------------------------------
// Manual-weight table

class ManualWeightTable : public ::testing::Test
{
protected:
    COperatorStateGuard m_state;
};

struct STableCase
{
    float strength;
    int index;
    int entry;
};

// The entries fit c * sign(e) * |e|^x * 32767, cut toward zero, with e = (index - 32768) / 32768
// and c twice the strength. For strength 0.25 and index 49152, e is 0.5 and c is 0.5, so 0.5 *
// 0.5^0.75 * 32767 = 9741.6 gives 9741. At strength 1 the product is clipped, so e = 0.25 gives
// 16383 while e = 0.5 already gives 32767.
TEST_F(ManualWeightTable, EntriesFollowTheStrengthsCurve)
{
    const STableCase cases[] = {
        {0.0f, 0, 0},           {0.0f, 65535, 0},          // no effect at all
        {0.25f, 0, -16383},     {0.25f, 32768, 0},         // c = 0.5: bent curve, exponent 0.75
        {0.25f, 49152, 9741},   {0.25f, 16384, -9741},     // odd around the middle
        {1.0f, 0, -32767},      {1.0f, 16384, -32767},     // c = 2 saturates from |e| = 0.5 on
        {1.0f, 49152, 32767},   {1.0f, 65535, 32767},
        {1.0f, 40960, 16383},   {1.0f, 32768, 0},          // straight line of slope 2 inside
        {0.5f, 49152, 16383},   {0.5f, 65535, 32766},      // c = 1: the straight line itself
    };
    for (const STableCase &c : cases) {
        // The table is one shared global that each call rebuilds, so an entry has to be read
        // before the next strength is set.
        MP_Pre_calcPixelMWtable(c.strength);
        EXPECT_EQ(MP_mwtemp_table[c.index], c.entry) << "strength " << c.strength << " index " << c.index;
    }
}

TEST_F(ManualWeightTable, StrengthZeroClearsTheWholeTable)
{
    // Strength 1 first fills the table with nonzero entries. Without this step a call that
    // returned early for strength 0 could pass on a table that was zero already.
    MP_Pre_calcPixelMWtable(1.0f);
    MP_Pre_calcPixelMWtable(0.0f);
    EXPECT_TRUE(std::all_of(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE, [](int16_t v) { return v == 0; }));
}

TEST_F(ManualWeightTable, SameTableForEveryThreadCount)
{
    // A bent curve (c = 0.6), checked against a double-precision model too.
    std::vector<int16_t> reference;
    for (int threads : {1, 3, 64}) {
        MP_UI_SetIdealThreadCount(threads);
        // Overwrites the result of the previous thread count. Otherwise entries skipped by a wrong
        // split of the table would still hold the right values from the run before and the
        // comparison would pass.
        std::fill(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE, int16_t(12345));
        MP_Pre_calcPixelMWtable(0.3f);
        std::vector<int16_t> table(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE);
        // The first pass, with one thread, becomes the reference and is compared with itself. The
        // passes with 3 and 64 threads carry the real check.
        if (reference.empty())
            reference = table;
        EXPECT_EQ(table, reference) << threads << " threads";
    }
    int worst = 0;
    for (int i = 0; i < MP_TABLE_SIZE; ++i) {
        const double e = (i - 32768) / 32768.0;
        // Strength 0.3 gives c = 0.6 and the exponent 0.8. At i = 0, e is -1 and the model is
        // -19660.2, which the cast cuts toward zero to -19660. The engine may land one step away
        // through rounding, hence the limit of 1 below.
        const double model = 0.6 * (e < 0 ? -1.0 : 1.0) * std::pow(std::fabs(e), 0.8) * 32767.0;
        worst = std::max(worst, std::abs(reference[i] - static_cast<int>(model)));
    }
    EXPECT_LE(worst, 1);
}

// ---------------------------------------------------------------------------
// Sigmoid

struct SSigmoidCase
{
    float compression;
    float steepness;
    float shift;
};

// The raw curve is 1 / (b * exp(t) + 1), with t running from 5a at input 0 to -5a at input 1. For
// compression 0.5, a = 0.1 and b = 0.871 give low = 0.4105 and high = 0.6543. The raw curve spans
// only about 0.24 there, and subtracting low and dividing by the span has to bring the ends back
// to 0 and 1.
TEST(HDRSigmoid, CoefficientsAndNormalisedEnds)
{
    const SSigmoidCase cases[] = {{0.5f, 0.1f, 0.871f}, {0.0f, 0.8f, 1.732f}, {1.0f, 0.8f, 0.01f}};
    for (const SSigmoidCase &c : cases) {
        float a = 0, b = 0, low = 0, high = 0;
        MP_calcHDRSigmoidCoefficients(&a, &b, &low, &high, c.compression);
        EXPECT_NEAR(a, c.steepness, 1e-6) << c.compression;
        EXPECT_NEAR(b, c.shift, 1e-6) << c.compression;
        EXPECT_NEAR(low, 1.0 / (c.shift * std::exp(5.0 * c.steepness) + 1.0), 1e-6);
        EXPECT_NEAR(high, 1.0 / (c.shift * std::exp(-5.0 * c.steepness) + 1.0), 1e-6);
        EXPECT_NEAR(MP_calcHDRSigmoid(0.0f, a, b, low, high), 0.0f, 1e-5) << c.compression;
        EXPECT_NEAR(MP_calcHDRSigmoid(1.0f, a, b, low, high), 1.0f, 1e-5) << c.compression;
        // Both ends would also fit a flat or falling middle, so two inner points check that the
        // curve rises.
        EXPECT_LT(MP_calcHDRSigmoid(0.25f, a, b, low, high), MP_calcHDRSigmoid(0.75f, a, b, low, high));
    }
}

// ---------------------------------------------------------------------------
// 32-bit float merge

struct CBitmapDeleter
{
    // unique_ptr calls its deleter only for a non-null pointer, so no null check is needed here.
    void operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }
};
using CBitmap = std::unique_ptr<FIBITMAP, CBitmapDeleter>;

// Prefilled into each channel of a float bitmap. The tests of failed calls and of the empty row
// range look for it afterwards to show that nothing was written.
constexpr float kUntouched = 7.0f;

CBitmap FloatBitmap(int w, int h)
{
    CBitmap bitmap(FreeImage_AllocateT(FIT_RGBF, w, h));
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<float *>(FreeImage_GetScanLine(bitmap.get(), y));
        std::fill(line, line + 3 * w, kUntouched);
    }
    return bitmap;
}

// Value of channel c of picture row y, pixel x: scan lines run bottom-up.
float BitmapValue(FIBITMAP *bitmap, int x, int y, int c)
{
    const int h = static_cast<int>(FreeImage_GetHeight(bitmap));
    return reinterpret_cast<const float *>(FreeImage_GetScanLine(bitmap, h - 1 - y))[x * 3 + c];
}

// Collects the values from the top row down, pixel by pixel and channel by channel. ExpectedMerge
// uses the same order, which is what lets ExpectMerge compare the two lists index by index.
std::vector<float> BitmapValues(FIBITMAP *bitmap)
{
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int h = static_cast<int>(FreeImage_GetHeight(bitmap));
    std::vector<float> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                values.push_back(BitmapValue(bitmap, x, y, c));
    return values;
}

// The merge of a single picture in double precision: the picture itself,
// stretched to the range of its pixel means and raised to the gamma; no
// stretch when all means are equal.
std::vector<double> ExpectedMerge(const CPicture &picture, double gamma)
{
    double lo = 1e9, hi = 0.0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const double mean = (picture.at(x, y, 0) + picture.at(x, y, 1) + picture.at(x, y, 2)) / 3.0 / 65535.0;
            lo = std::min(lo, mean);
            hi = std::max(hi, mean);
        }
    // Guards the division by hi - lo. Two different pixel means are at least 1 / (3 * 65535),
    // about 5.1e-6, apart, so the limit of 1e-9 catches equal means without swallowing a real
    // difference.
    const bool stretch = hi - lo > 1e-9;
    std::vector<double> values;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = picture.at(x, y, c) / 65535.0;
                const double s = stretch ? (v - lo) / (hi - lo) : v;
                // A single channel can lie below the lowest pixel mean and turn negative in the
                // stretch. pow of a negative base with the exponent 2.2 would be NaN, so it is
                // raised to 0 first. There is no upper limit: channels above the brightest mean
                // stay above 1.
                values.push_back(std::pow(std::max(0.0, s), gamma));
            }
    return values;
}

class FloatMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gamma is an engine-wide setting, so it has to be read before the next line replaces
        // it. TearDown puts this saved value back.
        m_gamma = MP_UI_GetHDRGammaValue();
        MP_UI_SetHDRGammaValue(kGamma);
        // Strength 0 makes the table all zeros, so manual maps have no influence unless a test
        // rebuilds the table itself.
        MP_Pre_calcPixelMWtable(0.0f);
        g_messages.clear();
        MP_SetProgressSink(RecordProgress);
    }
    void TearDown() override { MP_UI_SetHDRGammaValue(m_gamma); }

    // A record of one complete slot over picture with the given maps.
    MP_HDR_DATA Record(CPicture &picture, std::vector<uint16_t> &automatic, std::vector<int16_t> &manual,
                       FIBITMAP *bitmap)
    {
        // The braces zero the whole record, which leaves the remaining slots without a picture or
        // maps. The record only stores pointers: the picture, both maps and the bitmap must
        // outlive it, and the maps need one entry per pixel.
        MP_HDR_DATA data{};
        data.width = picture.width;
        data.height = picture.height;
        data.exposure[0] = picture.data();
        data.aweight[0] = automatic.data();
        data.mweight[0] = manual.data();
        data.master = picture.data();
        data.previewscalingfactor = 1.0f;
        data.fibitmap = bitmap;
        return data;
    }

    void ExpectMerge(FIBITMAP *bitmap, const CPicture &picture, const char *what)
    {
        const std::vector<float> got = BitmapValues(bitmap);
        const std::vector<double> want = ExpectedMerge(picture, kGamma);
        // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only
        // this helper, and the calling test carries on.
        ASSERT_EQ(got.size(), want.size());
        double worst = 0.0;
        for (size_t i = 0; i < got.size(); ++i) {
            // This check can't be folded into the maximum below: a comparison with NaN is false,
            // so std::max would keep the old worst value and a NaN pixel would go unnoticed.
            ASSERT_TRUE(std::isfinite(got[i])) << what << " value " << i;
            worst = std::max(worst, std::fabs(got[i] - want[i]));
        }
        EXPECT_LT(worst, 2e-5) << what;
    }

    COperatorStateGuard m_state;
    float m_gamma = 1.0f;
};

TEST_F(FloatMerge, StretchesToThePixelMeansAndRaisesToTheGamma)
{
    CPicture picture = TexturePicture(5, 4, 1);
    std::vector<uint16_t> automatic(20, 40000);
    std::vector<int16_t> manual(20, 0);
    CBitmap bitmap = FloatBitmap(5, 4);
    MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());

    // After the record come the first row, the row behind the last one and the category that the
    // progress messages carry.
    ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 4, 4), 0);
    ExpectMerge(bitmap.get(), picture, "full weights");

    // The darkest pixel mean becomes 0 and the brightest 1; single channels
    // may go beyond. The bitmap's first scan line is the picture's last row.
    CPicture ordered(2, 2);
    ordered.at(0, 0, 0) = 60000; // top left: red, the brightest mean
    ordered.at(1, 1, 1) = 30000; // bottom right: green, half that mean
    std::vector<uint16_t> a2(4, 65535);
    std::vector<int16_t> m2(4, 0);
    CBitmap small = FloatBitmap(2, 2);
    MP_HDR_DATA d2 = Record(ordered, a2, m2, small.get());
    ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&d2, 0, 2, 4), 0);
    const float *top = reinterpret_cast<float *>(FreeImage_GetScanLine(small.get(), 1));
    const float *bottom = reinterpret_cast<float *>(FreeImage_GetScanLine(small.get(), 0));
    EXPECT_NEAR(top[0], std::pow(3.0, kGamma), 1e-4);
    EXPECT_NEAR(bottom[4], std::pow(1.5, kGamma), 1e-5);
    EXPECT_EQ(bottom[0], 0.0f);
    EXPECT_EQ(top[3], 0.0f);
}

TEST_F(FloatMerge, PixelsWithoutWeightTakeThePicture)
{
    // Whatever the automatic and manual weights, one picture merges into
    // itself: zero weights and weights cancelled by the manual map included.
    CPicture picture = TexturePicture(6, 5, 2);
    const size_t n = 30;
    struct SCase
    {
        const char *what;
        uint16_t automatic;
        int16_t manual;
        bool zeroEveryOther;
    };
    const SCase cases[] = {
        {"automatic map never filled", 0, 0, false},
        {"zero weight at some pixels", 65535, 0, true},
        {"manual weight cancels the automatic one", 1000, -32768, false},
    };
    // The zero table from SetUp would make the manual maps ineffective, and the case that cancels
    // the automatic weight would test nothing. The table therefore has to be rebuilt after SetUp
    // and before the merges.
    MP_Pre_calcPixelMWtable(1.0f);
    for (const SCase &c : cases) {
        std::vector<uint16_t> automatic(n, c.automatic);
        std::vector<int16_t> manual(n, c.manual);
        if (c.zeroEveryOther)
            for (size_t i = 0; i < n; i += 2)
                automatic[i] = 0;
        CBitmap bitmap = FloatBitmap(6, 5);
        MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());
        ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 5, 4), 0) << c.what;
        ExpectMerge(bitmap.get(), picture, c.what);
    }
}

TEST_F(FloatMerge, SlotWithoutWeightMapsGivesThePicture)
{
    CPicture picture = TexturePicture(4, 3, 3);
    std::vector<uint16_t> automatic(12, 0);
    std::vector<int16_t> manual(12, 0);
    // The first round removes the automatic map and the second the manual one. The picture has
    // texture, so a slot dropped for its missing map would give black and miss the expected
    // values.
    for (int missing = 0; missing < 2; ++missing) {
        CBitmap bitmap = FloatBitmap(4, 3);
        MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());
        if (missing == 0)
            data.aweight[0] = nullptr;
        else
            data.mweight[0] = nullptr;
        ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 3, 4), 0);
        ExpectMerge(bitmap.get(), picture, missing == 0 ? "no automatic map" : "no manual map");
    }
}

TEST_F(FloatMerge, EqualMeansAreNotStretched)
{
    CPicture grey = GreyPicture(3, 3, 30000);
    CPicture coloured(3, 3); // every mean 20000, channels apart
    coloured.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 60000 : 0); });
    for (CPicture *picture : {&grey, &coloured}) {
        std::vector<uint16_t> automatic(9, 0);
        std::vector<int16_t> manual(9, 0);
        CBitmap bitmap = FloatBitmap(3, 3);
        MP_HDR_DATA data = Record(*picture, automatic, manual, bitmap.get());
        ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 3, 4), 0);
        // Grey 30000 has to come out as (30000 / 65535)^2.2, about 0.179. In the coloured picture
        // red becomes about 0.824 and the other channels stay 0. A stretch would divide by zero in
        // both.
        ExpectMerge(bitmap.get(), *picture, "equal means");
    }
    // Without a picture every mean is 0: black, finite.
    CPicture picture = GreyPicture(3, 3, 0);
    std::vector<uint16_t> automatic(9, 0);
    std::vector<int16_t> manual(9, 0);
    CBitmap bitmap = FloatBitmap(3, 3);
    MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());
    // The maps stay in place and only the slot's picture goes. The exact comparison with 0 below
    // rejects NaN as well as the prefilled 7.
    data.exposure[0] = nullptr;
    ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 3, 4), 0);
    for (float v : BitmapValues(bitmap.get()))
        EXPECT_EQ(v, 0.0f);
}

TEST_F(FloatMerge, FailuresLeaveTheBitmapUntouched)
{
    CPicture picture = TexturePicture(4, 4, 4);
    std::vector<uint16_t> automatic(16, 65535);
    std::vector<int16_t> manual(16, 0);
    CBitmap bitmap = FloatBitmap(4, 4);
    const std::vector<float> before = BitmapValues(bitmap.get());

    MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());
    MP_SetAllocationRefusal(RefuseEverything);
    EXPECT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, 4, 4), -1);
    // The refusal must be lifted before the next cases. Otherwise their -1 could come from a
    // refused allocation instead of from the bitmap or the record that each of them gets wrong.
    MP_SetAllocationRefusal(nullptr);

    CBitmap wrongType(FreeImage_AllocateT(FIT_RGB16, 4, 4));
    // Right pixel type but one row short of the picture's 4. The merge has to reject it as a
    // whole, not fill the 3 rows it has, which the check of its values further down confirms.
    CBitmap tooSmall = FloatBitmap(4, 3);
    MP_HDR_DATA noBitmap = Record(picture, automatic, manual, nullptr);
    MP_HDR_DATA wrong = Record(picture, automatic, manual, wrongType.get());
    MP_HDR_DATA small = Record(picture, automatic, manual, tooSmall.get());
    EXPECT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&noBitmap, 0, 4, 4), -1);
    EXPECT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&wrong, 0, 4, 4), -1);
    EXPECT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&small, 0, 4, 4), -1);
    EXPECT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(nullptr, 0, 4, 4), -1);

    EXPECT_EQ(BitmapValues(bitmap.get()), before);
    const std::vector<float> smallValues = BitmapValues(tooSmall.get());
    EXPECT_TRUE(std::all_of(smallValues.begin(), smallValues.end(), [](float v) { return v == kUntouched; }));
    // Not even the first message at 0 was sent, so all these failures are found before the merge
    // starts reporting.
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(FloatMerge, ReportsProgressAtTheStatedFractions)
{
    // 300 rows give three reports per pass, at rows 0, 128 and 256. The first pass sends 0, 0.171
    // and 0.341, then comes the fixed 0.25, and the second pass sends 0.4, 0.571 and 0.741 before
    // the final 0.8. The fractions are compared in the order sent, including the step back from
    // 0.341 to 0.25.
    const int h = 300;
    CPicture picture = TexturePicture(2, h, 5);
    std::vector<uint16_t> automatic(2 * h, 65535);
    std::vector<int16_t> manual(2 * h, 0);
    CBitmap bitmap = FloatBitmap(2, h);
    MP_HDR_DATA data = Record(picture, automatic, manual, bitmap.get());
    ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, h, 4), 0);

    const float want[] = {0.0f, 0.4f * 128 / h, 0.4f * 256 / h, 0.25f,
                          0.4f, 0.4f + 0.4f * 128 / h, 0.4f + 0.4f * 256 / h, 0.8f};
    ASSERT_EQ(g_messages.size(), std::size(want));
    for (size_t i = 0; i < g_messages.size(); ++i) {
        EXPECT_EQ(g_messages[i].category, 4);
        EXPECT_NEAR(g_messages[i].progress, want[i], 1e-6) << i;
    }

    // An empty range writes nothing and reports the two fixed fractions only.
    CBitmap untouched = FloatBitmap(2, h);
    data.fibitmap = untouched.get();
    g_messages.clear();
    ASSERT_EQ(MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 7, 7, 4), 0);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_FLOAT_EQ(g_messages[0].progress, 0.25f);
    EXPECT_FLOAT_EQ(g_messages[1].progress, 0.8f);
    const std::vector<float> values = BitmapValues(untouched.get());
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == kUntouched; }));
}

// ---------------------------------------------------------------------------
// Luminance heat map

struct SHeatCase
{
    uint16_t r, g, b;
    std::array<uint16_t, 3> colour;
};

// Runs the heat map over the given row bands of a record with one exposure slot, one after the
// other or with a thread per band. The result is prefilled with 0xABCD, so rows that no band wrote
// can be recognised. A null picture leaves the slot empty.
std::vector<uint16_t> HeatMap(CPicture *picture, int w, int h, std::vector<std::pair<int, int>> bands,
                              bool parallel)
{
    std::vector<uint16_t> result(static_cast<size_t>(w) * h * 3, 0xABCD);
    MP_HDR_DATA data{};
    data.width = w;
    data.height = h;
    data.exposure[0] = picture ? picture->data() : nullptr;
    data.result = result.data();
    if (parallel) {
        std::vector<std::thread> jobs;
        for (const auto &band : bands)
            jobs.emplace_back([&data, band] { MP_UI_calcHDRLuminanceMap(&data, band.first, band.second); });
        // The threads write into result through data, and both are locals of this function, so all
        // of them have to finish before the return.
        for (std::thread &job : jobs)
            job.join();
    } else {
        for (const auto &band : bands)
            MP_UI_calcHDRLuminanceMap(&data, band.first, band.second);
    }
    return result;
}

// The expected colours fit five equal legs from magenta to red over the 256 bands, 51.2 bands
// each, so one band moves the changing channel by 1280. Mean 21845 is band 85: 85 * 1280 = 108800
// lies 43264 into the second leg, where green rises, and the entry is one less, 43263.
TEST(HDRLuminanceMap, ColoursOfTheBrightnessBands)
{
    // Grey levels of band i are i * 256 .. i * 256 + 255.
    const SHeatCase cases[] = {
        {0, 0, 0, {65535, 0, 65535}},              // band 0: pure magenta
        {65535, 65535, 65535, {65535, 1279, 0}},   // band 255: just short of red
        {51 * 256, 51 * 256, 51 * 256 + 255, {255, 0, 65535}},    // just short of blue
        {52 * 256, 52 * 256, 52 * 256, {0, 1023, 65535}},         // just past blue, toward cyan
        {103 * 256 + 9, 103 * 256, 103 * 256, {0, 65535, 64767}}, // just past cyan, toward green
        {154 * 256, 154 * 256, 154 * 256, {511, 65535, 0}},       // just past green, toward yellow
        {205 * 256, 205 * 256, 205 * 256, {65535, 65279, 0}},     // just past yellow, toward red
        {65535, 0, 0, {0, 43263, 65535}},          // mean 21,845: band 85, the channels' mean counts
    };
    CPicture picture(static_cast<int>(std::size(cases)), 1);
    for (int i = 0; i < picture.width; ++i) {
        picture.at(i, 0, 0) = cases[i].r;
        picture.at(i, 0, 1) = cases[i].g;
        picture.at(i, 0, 2) = cases[i].b;
    }
    const std::vector<uint16_t> result = HeatMap(&picture, picture.width, 1, {{0, 1}}, false);
    for (int i = 0; i < picture.width; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(result[i * 3 + c], cases[i].colour[c]) << "case " << i << " channel " << c;

    // Without a picture in the slot everything is band 0.
    const std::vector<uint16_t> empty = HeatMap(nullptr, 3, 2, {{0, 2}}, false);
    for (size_t i = 0; i < empty.size(); i += 3)
        EXPECT_EQ((std::array<uint16_t, 3>{empty[i], empty[i + 1], empty[i + 2]}),
                  (std::array<uint16_t, 3>{65535, 0, 65535}));
}

TEST(HDRLuminanceMap, BandsOnSeveralThreadsEqualOnePass)
{
    const int w = 37, h = 64;
    CPicture picture = TexturePicture(w, h, 6);
    const std::vector<uint16_t> whole = HeatMap(&picture, w, h, {{0, h}}, false);
    // Uneven bands, one of them empty and one a single row, that cover rows 0 to 63 without
    // overlap. No two threads write the same row, so the threaded result can be compared exactly.
    const std::vector<std::pair<int, int>> bands = {{0, 5}, {5, 5}, {5, 32}, {32, 33}, {33, 50}, {50, 64}};
    EXPECT_EQ(HeatMap(&picture, w, h, bands, true), whole);
    EXPECT_EQ(HeatMap(&picture, w, h, {{0, h / 2}, {h / 2, h}}, true), whole);
    // Ranges reaching outside the picture are cut to it.
    EXPECT_EQ(HeatMap(&picture, w, h, {{-5, 20}, {20, h + 100}}, true), whole);

    // A band writes its own rows only.
    const std::vector<uint16_t> band = HeatMap(&picture, w, h, {{10, 20}}, false);
    const size_t rowValues = static_cast<size_t>(w) * 3;
    for (size_t i = 0; i < band.size(); ++i) {
        // The end row is exclusive: rows 10 to 19 are written, which at 111 values per row is the
        // index range 1110 to 2219.
        const bool inside = i >= 10 * rowValues && i < 20 * rowValues;
        ASSERT_EQ(band[i], inside ? whole[i] : uint16_t(0xABCD)) << i;
    }
}

// ---------------------------------------------------------------------------
// Exposure curve and single-exposure optimisation

TEST(ReExposeCurve, ExponentAndTable)
{
    struct SCase
    {
        float p0, p1;
        double gamma;
    };
    const SCase cases[] = {
        {0.5f, 1.0f, std::pow(0.5, 1.3)},   // ~0.406: brightens
        {0.5f, 0.0f, std::pow(1.5, 1.3)},   // ~1.694: darkens
        {0.5f, 0.5f, 1.0},
        {0.25f, 0.5f, std::pow(1.0 / 1.25, 1.3)},
    };
    std::vector<uint16_t> table(MP_TABLE_SIZE);
    for (const SCase &c : cases) {
        EXPECT_NEAR(MP_calcReExposeExponent(c.p0, c.p1), c.gamma, 1e-5);
        MP_calcReExposeCurve(table.data(), c.p0, c.p1);
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[65535], 65535);
        // A stride of 97 samples the curve cheaply but stops at entry 65475, so the last entry
        // needs its own exact check above.
        for (int i = 0; i < MP_TABLE_SIZE; i += 97) {
            const int model = static_cast<int>(std::pow(i / 65535.0, c.gamma) * 65535.0);
            ASSERT_LE(std::abs(table[i] - model), 1) << "p1 " << c.p1 << " entry " << i;
        }
    }
    EXPECT_NEAR(MP_calcReExposeExponent(0.5f, 1.0f), 0.406, 0.001);
    EXPECT_NEAR(MP_calcReExposeExponent(0.5f, 0.0f), 1.694, 0.001);
    // p1 at or beyond 1.5 has no real exponent; the table is still filled
    // without an undefined conversion (the sanitizer build checks that).
    std::fill(table.begin(), table.end(), uint16_t(1));
    MP_calcReExposeCurve(table.data(), 0.5f, 2.0f);
    EXPECT_EQ(table[1000], 0);
}

class ReExposePicture : public ::testing::Test
{
protected:
    COperatorStateGuard m_state;
    MP_Params m_params{};
};

TEST_F(ReExposePicture, InPlaceEqualsOutOfPlaceAndFollowsTheCurve)
{
    m_params.p[0][0] = 0.5f;
    m_params.p[1][0] = 0.8f;
    const CPicture source = TexturePicture(9, 7, 7);
    CPicture out(9, 7);
    ASSERT_EQ(MP_calcOptimizeReExposePicture(9, 7, source.data(), out.data(), 6, 6, &m_params), 0);
    CPicture inPlace = source;
    ASSERT_EQ(MP_calcOptimizeReExposePicture(9, 7, inPlace.data(), inPlace.data(), 6, 6, &m_params), 0);
    EXPECT_EQ(inPlace, out);

    std::vector<uint16_t> table(MP_TABLE_SIZE);
    MP_calcReExposeCurve(table.data(), 0.5f, 0.8f);
    for (size_t i = 0; i < source.pixels.size(); ++i)
        ASSERT_EQ(out.pixels[i], table[source.pixels[i]]);
    // p1 = 0.8 gives the exponent 0.7^1.3, about 0.63. An exponent below 1 lifts the levels
    // between black and white, so the mean has to rise.
    EXPECT_GT(Luminance(out), Luminance(source));
}

TEST_F(ReExposePicture, RefusedTableLeavesTheDestination)
{
    m_params.p[0][0] = 0.5f;
    m_params.p[1][0] = 0.2f;
    const CPicture source = TexturePicture(4, 4, 8);
    CPicture out(4, 4, 777);
    const CPicture before = out;
    MP_SetAllocationRefusal(RefuseEverything);
    EXPECT_EQ(MP_calcOptimizeReExposePicture(4, 4, source.data(), out.data(), 6, 6, &m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(out, before);
}

// A picture of mean luminance `base` under the curve: base^gamma.
struct SPowerModel
{
    float base;
    std::vector<float> asked;
};

float PowerModel(float p1, void *context)
{
    // The search passes the context through untyped, so it must point to an SPowerModel. Each
    // requested p1 is recorded, which lets the test count how often the search measured.
    auto &model = *static_cast<SPowerModel *>(context);
    model.asked.push_back(p1);
    return std::pow(model.base, MP_calcReExposeExponent(0.5f, p1));
}

TEST(ExposeSearch, TrialsHalveTheStepTowardTheTarget)
{
    // e = 0.2, f = 0.5: brightening, first trial p1 = 1.0. The model reaches
    // 0.5 near position 61, so the search goes back, then on, and ends there.
    SPowerModel up{0.2f, {}};
    const SExposeSearch s = MP_SearchSingleExpose(0.2f, 0.5f, PowerModel, &up);
    ASSERT_EQ(s.trials, 7);
    EXPECT_FLOAT_EQ(s.p1[0], 1.0f);
    // 0.2^gamma reaches 0.5 at gamma 0.431, which is p1 = 0.977 or position 61.04. Position 64 is
    // too bright, 32 to 60 are too dark, 62 is too bright again, and 61 is left as the closest.
    const int positions[] = {64, 32, 48, 56, 60, 62, 61};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(s.position[i], positions[i]) << i;
        EXPECT_FLOAT_EQ(s.p1[i], 0.5f + positions[i] / 128.0f) << i;
        if (i > 0) {
            EXPECT_EQ(std::abs(s.position[i] - s.position[i - 1]), 64 >> i) << i;
        }
    }
    EXPECT_EQ(up.asked.size(), 7u);
    EXPECT_FLOAT_EQ(s.bestP1, 0.5f + 61 / 128.0f);

    // e = 0.8, f = 0.5: darkening, first trial p1 = 0.0. No curve of the
    // search darkens this model enough, so every trial moves on, to the
    // darkest position.
    SPowerModel down{0.8f, {}};
    const SExposeSearch d = MP_SearchSingleExpose(0.8f, 0.5f, PowerModel, &down);
    ASSERT_EQ(d.trials, 7);
    EXPECT_FLOAT_EQ(d.p1[0], 0.0f);
    // The steps 64, 32, 16, 8, 4, 2 and 1 add up to 127, the farthest position the search can
    // reach. There p1 is -0.492 and the exponent 2.45, so the model still gives 0.579, above the
    // target 0.5.
    const int darker[] = {64, 96, 112, 120, 124, 126, 127};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d.position[i], darker[i]) << i;
    EXPECT_FLOAT_EQ(d.bestP1, 0.5f - 127 / 128.0f);
}

float HitsTheTarget(float, void *) { return 0.5f; }
float NeverCloser(float, void *) { return 0.0f; }

TEST(ExposeSearch, StopsAndKeepsTheNeutralCurve)
{
    // An exact hit on the first trial ends the search. The next case starts only 0.0005 from the
    // target and runs no trial at all. In the last one each trial is 0.5 away while the start was
    // 0.05 away, so all seven run and the neutral 0.5 is kept.
    EXPECT_EQ(MP_SearchSingleExpose(0.2f, 0.5f, HitsTheTarget, nullptr).trials, 1);
    const SExposeSearch close = MP_SearchSingleExpose(0.5005f, 0.5f, NeverCloser, nullptr);
    EXPECT_EQ(close.trials, 0);
    EXPECT_EQ(close.bestP1, 0.5f);
    const SExposeSearch worse = MP_SearchSingleExpose(0.45f, 0.5f, NeverCloser, nullptr);
    EXPECT_EQ(worse.trials, 7);
    EXPECT_EQ(worse.bestP1, 0.5f);
}

TEST(ExposeSearch, WorkSizeIsAQuarterOfThePreview)
{
    // The side is divided by 4 without a remainder and never falls below 2: 1001 gives 250, while
    // 6 / 4 = 1 is raised to 2.
    const std::pair<int, int> cases[] = {{6, 2}, {1, 2}, {8, 2}, {12, 3}, {400, 100}, {1001, 250}};
    for (const auto &[preview, work] : cases)
        EXPECT_EQ(MP_OptimizeWorkSide(preview), work) << preview;
}

class OptimizeSingleExpose : public ::testing::Test
{
protected:
    // A dark picture with structure, mean luminance about 0.2.
    static CPicture DarkPicture(int w, int h, unsigned seed)
    {
        CPicture picture = TexturePicture(w, h, seed);
        // Squeezes the texture into 2000 to 23845, so the sum fits 16 bits and no sample is black
        // or white. The curve leaves those two ends where they are, so such samples would not
        // respond to it.
        for (uint16_t &v : picture.pixels)
            v = static_cast<uint16_t>(v / 3 + 2000);
        return picture;
    }

    COperatorStateGuard m_state;
};

TEST_F(OptimizeSingleExpose, BringsTheLuminanceTowardTheTarget)
{
    for (const float target : {0.5f, 0.05f}) {
        CPicture picture = DarkPicture(40, 32, 9);
        CPicture preview = picture; // the preview of this picture is the picture itself
        const double before = Luminance(picture);
        ASSERT_EQ(MP_UI_OptimizeSingleExpose(40, 32, 40, 32, picture.data(), nullptr, static_cast<float>(before),
                                             target, preview.data(), nullptr),
                  0);
        const double after = Luminance(picture);
        // An exact hit can't be expected, since the search ends with steps of 1/128 in p1. Closing
        // three quarters of the distance is enough, once for a brightening and once for a
        // darkening target.
        EXPECT_LT(std::fabs(after - target), std::fabs(before - target) / 4) << target;
        EXPECT_EQ(preview, picture);
    }

    // A 6 x 6 preview works on a 2 x 2 copy.
    CPicture small = DarkPicture(6, 6, 10);
    CPicture smallPreview = small;
    const double before = Luminance(small);
    ASSERT_EQ(MP_UI_OptimizeSingleExpose(6, 6, 6, 6, small.data(), nullptr, static_cast<float>(before), 0.5f,
                                         smallPreview.data(), nullptr),
              0);
    EXPECT_LT(std::fabs(Luminance(small) - 0.5), std::fabs(before - 0.5));
}

TEST_F(OptimizeSingleExpose, UnchangedWhenCloseOrRefused)
{
    const CPicture original = DarkPicture(16, 12, 11);
    const float luminance = static_cast<float>(Luminance(original));
    CPicture picture = original;
    CPicture preview = original;
    // A target 0.0009 away counts as reached. The call reports success and leaves both pictures as
    // they were.
    EXPECT_EQ(MP_UI_OptimizeSingleExpose(16, 12, 16, 12, picture.data(), nullptr, luminance, luminance + 0.0009f,
                                         preview.data(), nullptr),
              0);
    EXPECT_EQ(picture, original);
    EXPECT_EQ(preview, original);

    MP_SetAllocationRefusal(RefuseEverything);
    EXPECT_EQ(MP_UI_OptimizeSingleExpose(16, 12, 16, 12, picture.data(), nullptr, luminance, 0.6f, preview.data(),
                                         nullptr),
              -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(picture, original);
    EXPECT_EQ(preview, original);

    EXPECT_EQ(MP_UI_OptimizeSingleExpose(16, 12, 16, 12, picture.data(), nullptr, luminance, 0.6f, nullptr, nullptr),
              -1);
    EXPECT_EQ(picture, original);
}

TEST_F(OptimizeSingleExpose, SideBySideEqualsOneAtATime)
{
    constexpr int kJobs = 6;
    std::vector<CPicture> originals;
    for (int i = 0; i < kJobs; ++i)
        originals.push_back(DarkPicture(48, 36, 20 + i));
    const float targets[kJobs] = {0.5f, 0.3f, 0.7f, 0.1f, 0.45f, 0.6f};

    // The luminance is taken from the untouched original, because the picture passed in is
    // overwritten by the call. The serial and the threaded runs thus start from identical input.
    auto optimise = [&](int i, CPicture &picture, CPicture &preview) {
        return MP_UI_OptimizeSingleExpose(48, 36, 48, 36, picture.data(), nullptr,
                                          static_cast<float>(Luminance(originals[i])), targets[i], preview.data(),
                                          nullptr);
    };
    std::vector<CPicture> serial = originals, serialPreview = originals;
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(optimise(i, serial[i], serialPreview[i]), 0);

    std::vector<CPicture> parallel = originals, parallelPreview = originals;
    // 99 is neither the 0 of success nor the -1 of failure, so a job that never stored its result
    // shows. Each thread writes its own int element, which needs no lock.
    std::vector<int> results(kJobs, 99);
    std::vector<std::thread> jobs;
    // i is captured by value because the loop goes on counting while the threads run. The rest is
    // shared by reference and stays alive until the joins below.
    for (int i = 0; i < kJobs; ++i)
        jobs.emplace_back([&, i] { results[i] = optimise(i, parallel[i], parallelPreview[i]); });
    for (std::thread &job : jobs)
        job.join();
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(parallel[i], serial[i]) << i;
        EXPECT_EQ(parallelPreview[i], serialPreview[i]) << i;
        // Makes the comparison above meaningful: serial and threaded pictures would also be equal
        // if the optimisation changed nothing.
        EXPECT_NE(serial[i], originals[i]) << i;
    }
}

// ---------------------------------------------------------------------------
// Stacking accumulator

class AddToStack : public ::testing::Test
{
protected:
    COperatorStateGuard m_state;
};

TEST_F(AddToStack, TwiceIsExactlyDoubleForEveryThreadCount)
{
    const int w = 13, h = 5;
    const CPicture picture = TexturePicture(w, h, 12);
    // 64 threads are far more than the 5 rows, so the split also has to cope with threads that get
    // no row.
    for (int threads : {1, 3, 64}) {
        MP_UI_SetIdealThreadCount(threads);
        std::vector<uint32_t> sums(picture.pixels.size(), 0);
        ASSERT_EQ(MP_UI_calcAddToStack(w, h, sums.data(), picture.data()), 0);
        // The second call shows that the picture is added to the sums and does not replace them.
        // Doubled samples reach 131070, beyond 16 bits.
        ASSERT_EQ(MP_UI_calcAddToStack(w, h, sums.data(), picture.data()), 0);
        for (size_t i = 0; i < sums.size(); ++i)
            ASSERT_EQ(sums[i], 2u * picture.pixels[i]) << threads << " threads, value " << i;
    }
}

TEST_F(AddToStack, SumsAreNotClipped)
{
    const CPicture white = GreyPicture(3, 2, 65535);
    // Starts one white picture below the largest 32-bit value, so the sum lands exactly on
    // 4294967295 without wrapping. Counted from zero, that is room for 65537 white pictures.
    std::vector<uint32_t> sums(white.pixels.size(), 4294967295u - 65535u);
    ASSERT_EQ(MP_UI_calcAddToStack(3, 2, sums.data(), white.data()), 0);
    EXPECT_TRUE(std::all_of(sums.begin(), sums.end(), [](uint32_t v) { return v == 4294967295u; }));
    EXPECT_EQ(MP_UI_calcAddToStack(3, 2, nullptr, white.data()), -1);
    // An empty picture succeeds even with null buffers, whereas a null sum buffer for a real size
    // gives -1. The size therefore has to be looked at before the pointers.
    EXPECT_EQ(MP_UI_calcAddToStack(0, 2, nullptr, nullptr), 0);
}

} // namespace
