// Denoise: artifact removal, median and gap fill.
#include "tests/support/operatorkit.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/denoise/MP_calccl_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using namespace testsupport;

// ---------------------------------------------------------------------------
// The selection itself

TEST(MedianOfNine, EqualsSortingForEveryOrderOfNineDistinctValues)
{
    std::array<uint16_t, 9> v{3, 17, 250, 1000, 4096, 30000, 40000, 65534, 65535};
    const uint16_t expected = v[4];
    long orders = 0;
    do {
        ASSERT_EQ(MP_Median9(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), expected)
            << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << " " << v[5] << " " << v[6] << " "
            << v[7] << " " << v[8];
        ++orders;
    } while (std::next_permutation(v.begin(), v.end()));
    EXPECT_EQ(orders, 362880);
}

TEST(MedianOfNine, CountsDuplicates)
{
    struct Case
    {
        std::array<uint16_t, 9> values;
        uint16_t median;
    };
    const Case cases[] = {
        {{5, 5, 5, 5, 5, 5, 5, 5, 5}, 5},
        {{0, 0, 0, 0, 9, 9, 9, 9, 9}, 9},
        {{9, 9, 9, 9, 0, 0, 0, 0, 0}, 0},
        {{1, 65535, 1, 65535, 1, 65535, 1, 65535, 2}, 2},
        {{7, 7, 0, 65535, 7, 3, 3, 9, 9}, 7},
    };
    for (const Case &c : cases) {
        const auto &v = c.values;
        EXPECT_EQ(MP_Median9(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), c.median);
    }
}

// Medians of a row (vector interior, scalar edges) against sorting, for
// widths around the vector width and for both edge rules.
TEST(MedianRow, EqualsSortingAtEveryColumn)
{
    for (int w : {1, 2, 3, 5, 6, 7, 12, 40, 97}) {
        for (bool panorama : {false, true}) {
            const CPicture pic = NoisePicture(w, 3, 11 + w);
            const uint16_t *rows[3] = {pic.data(), pic.data() + w * 3, pic.data() + w * 6};
            std::vector<uint16_t> out(static_cast<size_t>(w) * 3);
            MP_calcMedianRow(rows, w, 3, 0, w, panorama, out.data());
            for (int x = 0; x < w; ++x) {
                const int l = x > 0 ? x - 1 : (panorama ? w - 1 : 0);
                const int r = x + 1 < w ? x + 1 : (panorama ? 0 : w - 1);
                for (int c = 0; c < 3; ++c) {
                    std::array<uint16_t, 9> v{};
                    int k = 0;
                    for (int y = 0; y < 3; ++y)
                        for (int col : {l, x, r})
                            v[k++] = pic.at(col, y, c);
                    std::nth_element(v.begin(), v.begin() + 4, v.end());
                    ASSERT_EQ(out[x * 3 + c], v[4]) << w << " " << panorama << " " << x << " " << c;
                }
            }
        }
    }
}

// Two rows at once give what each row gives alone, also over column ranges
// that start or end inside the row.
TEST(MedianRow, APairOfRowsEqualsTheRowsOneByOne)
{
    for (int w : {1, 2, 3, 6, 7, 8, 12, 40, 97}) {
        for (bool panorama : {false, true}) {
            const CPicture pic = NoisePicture(w, 4, 5 + w);
            const uint16_t *rows[4] = {pic.data(), pic.data() + w * 3, pic.data() + w * 6, pic.data() + w * 9};
            for (const auto &[first, end] : {std::pair{0, w}, {w / 3, w}, {0, w - w / 4}}) {
                const size_t n = static_cast<size_t>(end - first) * 3;
                std::vector<uint16_t> upper(n + 1), lower(n + 1), single0(n + 1), single1(n + 1);
                MP_calcMedianRowPair(rows, w, 3, first, end, panorama, upper.data(), lower.data());
                MP_calcMedianRow(rows, w, 3, first, end, panorama, single0.data());
                MP_calcMedianRow(rows + 1, w, 3, first, end, panorama, single1.data());
                EXPECT_EQ(upper, single0) << w << " " << panorama << " " << first << ".." << end;
                EXPECT_EQ(lower, single1) << w << " " << panorama << " " << first << ".." << end;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The operator against a reference

// Median of channel c over the window of (x, y): rows repeated at the top and
// bottom, columns repeated or wrapped by a true modulo.
int windowMedian(const CPicture &pic, int x, int y, int c, bool panorama)
{
    std::array<int, 9> v{};
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int yy = std::clamp(y + dy, 0, pic.height - 1);
            int xx = x + dx;
            xx = panorama ? ((xx % pic.width) + pic.width) % pic.width : std::clamp(xx, 0, pic.width - 1);
            v[k++] = pic.at(xx, yy, c);
        }
    std::sort(v.begin(), v.end());
    return v[4];
}

// The operator in double precision: share s of the median, mixed again by
// the curve value t, optionally laid over the source at an opacity.
CPicture referenceMedian(const CPicture &pic, double s, double t, double opacity, bool panorama)
{
    CPicture out(pic.width, pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = pic.at(x, y, c);
                const double m = windowMedian(pic, x, y, c, panorama) * s + v * (1.0 - s);
                const double r = t < 1.0 ? m * t + v * (1.0 - t) : m;
                const double b = r * opacity + v * (1.0 - opacity);
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(b, 0.0, 65535.0));
            }
    return out;
}

class MedianTest : public COperatorTest
{
protected:
    void setMedian(float strength, float curve, float opacityPercent)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = strength;
        SetCurve(&m_params, 1, curve);
        m_params.p[2][1] = opacityPercent;
    }
};

TEST_F(MedianTest, MatchesTheReferenceAtBordersAndInPanoramaMode)
{
    struct Case
    {
        float strength;
        float curve;
        float opacity; // per cent; below 100 runs the full task
        int tolerance;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 100.0f, 0}, // the exact median
        {0.5f, 1.0f, 100.0f, 1},
        {1.0f, 0.5f, 100.0f, 1},
        {0.7f, 0.3f, 100.0f, 1},
        {1.0f, 1.0f, 60.0f, 1},
        {0.6f, 0.8f, 75.0f, 1},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {1, 13}, {17, 1}, {7, 3}, {20, 9}, {32, 24}};
    for (const Case &k : cases)
        for (const auto &[w, h] : sizes)
            for (bool panorama : {false, true})
                for (int threads : {1, 8}) {
                    MP_UI_SetPanoramaMode(panorama ? 1 : 0);
                    MP_UI_SetIdealThreadCount(threads);
                    const CPicture src = NoisePicture(w, h, static_cast<unsigned>(w * 31 + h));
                    setMedian(k.strength, k.curve, k.opacity);
                    const CPicture dst = run("MP_calcPixelDeNoiseMedian", src);
                    const CPicture ref = referenceMedian(src, k.strength, k.curve, k.opacity * 0.01, panorama);
                    ASSERT_LE(MaxDifference(dst, ref), k.tolerance)
                        << w << "x" << h << " s " << k.strength << " t " << k.curve << " o " << k.opacity
                        << " panorama " << panorama << " threads " << threads;
                }
}

TEST_F(MedianTest, LeavesThePictureAsItIsWithoutStrengthOrCurve)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const auto &[strength, curve] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}}) {
        setMedian(strength, curve, 100.0f);
        EXPECT_TRUE(run("MP_calcPixelDeNoiseMedian", src) == src) << strength << " " << curve;
    }
}

TEST_F(MedianTest, AHotPixelTakesItsNeighboursValue)
{
    CPicture src = FlatPicture(9, 7, 1200, 2300, 3400);
    for (const auto &[x, y] : {std::pair{4, 3}, {0, 0}, {8, 6}, {0, 6}}) {
        CPicture hot = src;
        hot.at(x, y, 0) = hot.at(x, y, 1) = hot.at(x, y, 2) = 65535;
        setMedian(1.0f, 1.0f, 100.0f);
        EXPECT_TRUE(run("MP_calcPixelDeNoiseMedian", hot) == src) << x << "," << y;
    }
}

TEST_F(MedianTest, InPlaceGivesTheResultOfSeparatePictures)
{
    for (bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        const CPicture src = NoisePicture(37, 29, 4);
        setMedian(0.8f, 0.9f, 100.0f);
        const CPicture separate = run("MP_calcPixelDeNoiseMedian", src);
        CPicture inPlace = src;
        setMedian(0.8f, 0.9f, 100.0f);
        ASSERT_EQ(RunOperatorInPlace("MP_calcPixelDeNoiseMedian", inPlace, m_params), 0);
        EXPECT_TRUE(inPlace == separate) << panorama;
    }
}

// A picture that lies in the engine's scratch buffer, where the rows an
// in-place pass saves would otherwise go, is filtered as any other.
TEST_F(MedianTest, InPlaceInTheScratchBufferGivesTheResultOfSeparatePictures)
{
    const CPicture src = NoisePicture(41, 23, 5);
    setMedian(1.0f, 1.0f, 100.0f);
    const CPicture separate = run("MP_calcPixelDeNoiseMedian", src);
    const size_t bytes = static_cast<size_t>(src.width) * src.height * 6;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    ASSERT_NE(scratch, nullptr);
    std::memcpy(scratch, src.data(), bytes);
    setMedian(1.0f, 1.0f, 100.0f);
    ASSERT_EQ(OpenCLManager::getInstance()->executeKernel("MP_calcPixelDeNoiseMedian", 41, 23, scratch, scratch, 6, 6,
                                                          &m_params, -1, 0.0f, 1.0f, true, true),
              0);
    EXPECT_EQ(std::memcmp(scratch, separate.data(), bytes), 0);
}

// Pictures that overlap without being one picture (the destination a few
// rows further on in the same memory) are staged whole and copied back.
TEST_F(MedianTest, OverlappingPicturesGiveTheResultOfSeparatePictures)
{
    const CPicture src = NoisePicture(300, 90, 8); // more than one 64 KiB piece of the copy back
    setMedian(0.9f, 1.0f, 100.0f);
    const CPicture separate = run("MP_calcPixelDeNoiseMedian", src);
    const size_t values = static_cast<size_t>(src.width) * src.height * 3;
    const size_t shift = static_cast<size_t>(src.width) * 3 * 5; // five rows
    std::vector<uint16_t> memory(values + shift);
    std::memcpy(memory.data(), src.data(), values * sizeof(uint16_t));
    setMedian(0.9f, 1.0f, 100.0f);
    ASSERT_EQ(OpenCLManager::getInstance()->executeKernel("MP_calcPixelDeNoiseMedian", 300, 90, memory.data(),
                                                          memory.data() + shift, 6, 6, &m_params, -1, 0.0f, 1.0f,
                                                          true, true),
              0);
    EXPECT_EQ(std::memcmp(memory.data() + shift, separate.data(), values * sizeof(uint16_t)), 0);
}

TEST_F(MedianTest, InPlaceWithoutItsStageRefusesAndLeavesThePicture)
{
    const CPicture before = NoisePicture(16, 8, 9);
    CPicture picture = before;
    setMedian(1.0f, 1.0f, 100.0f);
    // The stage is the engine's scratch buffer: none is held, and none can be had.
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(RunOperatorInPlace("MP_calcPixelDeNoiseMedian", picture, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(picture == before);
}

// A panorama 20 pixels wide: a roll of the columns by any amount, also more
// than the width or to the left, rolls the result by the same amount.
TEST_F(MedianTest, PanoramaColumnsWrapByATrueModulo)
{
    MP_UI_SetPanoramaMode(1);
    const CPicture src = NoisePicture(20, 6, 21);
    setMedian(1.0f, 1.0f, 100.0f);
    const CPicture base = run("MP_calcPixelDeNoiseMedian", src);
    for (int k : {1, 7, 19, 27, -3, -41}) {
        const int roll = ((k % 20) + 20) % 20;
        setMedian(1.0f, 1.0f, 100.0f);
        EXPECT_TRUE(run("MP_calcPixelDeNoiseMedian", RollColumns(src, roll)) == RollColumns(base, roll)) << k;
    }
    // Column 0 takes its left neighbours from column 19.
    CPicture edge = FlatPicture(20, 3, 100, 100, 100);
    for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c)
            edge.at(19, y, c) = edge.at(1, y, c) = 9000;
    setMedian(1.0f, 1.0f, 100.0f);
    EXPECT_EQ(run("MP_calcPixelDeNoiseMedian", edge).at(0, 1, 0), 9000);
}

// A curve read at a luminance whose weights sum above 1 stays in its table.
TEST_F(MedianTest, LuminanceAboveWhiteReadsTheLastCurveEntry)
{
    const CPicture src = NoisePicture(12, 5, 2);
    CPicture white = src;
    white.fill([](int, int, int) { return uint16_t{65535}; });
    white.at(5, 2, 0) = 0;
    for (bool full : {false, true}) {
        setMedian(1.0f, 1.0f, full ? 99.0f : 100.0f);
        m_params.lumr = m_params.lumg = m_params.lumb = 0.9f;
        const CPicture dst = run("MP_calcPixelDeNoiseMedian", white);
        EXPECT_NEAR(dst.at(5, 2, 0), full ? 64879 : 65535, 1) << full; // 99 % of the median over 1 % of 0
    }
}

// The operator's output does not depend on how it gets there: the fast
// paths (a flat curve without its table, the plain median written straight
// into the row, a picture filtered in place with a few saved rows, the 16-lane
// interior against the scalar edges and the scalar path of 8-byte pixels)
// and any thread count give, bit for bit, what the operator gave before
// these paths existed. The checksums were taken from that operator, over
// the sizes below (tiny, narrow, one and several row blocks, rows longer
// than a chunk) in both edge modes.
TEST_F(MedianTest, EveryPathGivesTheEarlierOperatorsResult)
{
    struct Case
    {
        const char *name;
        float strength;
        float curve[6]; // y of the six points; all equal is a flat curve
        float opacity;  // per cent; below 100 runs the full task
        uint64_t checksum[2]; // without and with panorama mode
    };
    const Case cases[] = {
        {"plain median", 1.0f, {1, 1, 1, 1, 1, 1}, 100.0f, {13533933746388213218ull, 17574753290605984950ull}},
        {"flat curve 0.8", 0.6f, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}, 100.0f, {7627176947002729708ull, 12386050918477284714ull}},
        {"curve", 0.7f, {0.1f, 0.5f, 0.9f, 1.0f, 1.0f, 0.3f}, 100.0f, {12003479911474506166ull, 17456180580021739438ull}},
        {"curve, opacity 75", 0.8f, {0.1f, 0.5f, 0.9f, 1.0f, 1.0f, 0.3f}, 75.0f, {17496030588199005458ull, 17184341366101566255ull}},
        {"plain median, opacity 60", 1.0f, {1, 1, 1, 1, 1, 1}, 60.0f, {8336160293641622281ull, 85056305551594913ull}},
    };
    const std::pair<int, int> sizes[] = {{1, 1},  {2, 2},   {1, 13},  {17, 1},   {5, 2},
                                         {7, 3},  {20, 9},  {33, 17}, {200, 130}, {530, 70}};
    auto checksum = [](uint64_t hash, const CPicture &pic) {
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    hash = (hash ^ pic.at(x, y, c)) * 1099511628211ull;
                }
        return hash;
    };
    for (const Case &k : cases)
        for (bool panorama : {false, true}) {
            uint64_t first = 0;
            // Ways: 0 separate pictures, 1 in place, 2 an 8-byte source (scalar path throughout).
            for (int way = 0; way < 3; ++way)
                for (int threads : {1, 3, 8}) {
                    MP_UI_SetPanoramaMode(panorama ? 1 : 0);
                    MP_UI_SetIdealThreadCount(threads);
                    uint64_t hash = 14695981039346656037ull;
                    for (const auto &[w, h] : sizes) {
                        const CPicture src = NoisePicture(w, h, static_cast<unsigned>(w * 7 + h * 131));
                        SetOperatorDefaults(&m_params, 2);
                        m_params.p[0][0] = k.strength;
                        for (int i = 0; i < 6; ++i) {
                            m_params.p[1][2 * i] = 0.2f * static_cast<float>(i);
                            m_params.p[1][2 * i + 1] = k.curve[i];
                        }
                        m_params.p[2][1] = k.opacity;
                        CPicture dst(w, h);
                        int result = -1;
                        if (way == 0) {
                            result = RunOperator("MP_calcPixelDeNoiseMedian", src, dst, m_params);
                        } else if (way == 1) {
                            dst = src;
                            result = RunOperatorInPlace("MP_calcPixelDeNoiseMedian", dst, m_params);
                        } else {
                            std::vector<uint16_t> wide(static_cast<size_t>(w) * h * 4, 7);
                            for (int y = 0; y < h; ++y)
                                for (int x = 0; x < w; ++x)
                                    for (int c = 0; c < 3; ++c)
                                        wide[(static_cast<size_t>(y) * w + x) * 4 + c] = src.at(x, y, c);
                            result = OpenCLManager::getInstance()->executeKernel(
                                "MP_calcPixelDeNoiseMedian", static_cast<unsigned>(w), static_cast<unsigned>(h),
                                wide.data(), dst.data(), 8, 6, &m_params, -1, 0.0f, 1.0f, true, true);
                        }
                        ASSERT_EQ(result, 0) << k.name << " " << w << "x" << h;
                        hash = checksum(hash, dst);
                    }
                    if (way == 0 && threads == 1)
                        first = hash;
                    EXPECT_EQ(hash, first) << k.name << " panorama " << panorama << " way " << way << " threads "
                                           << threads;
                }
            EXPECT_EQ(first, k.checksum[panorama ? 1 : 0]) << k.name << " panorama " << panorama;
        }
}

// ---------------------------------------------------------------------------
// Gap fill

// One iteration in double precision, the luminances as the operator takes
// them (the centre in floating point, the window in 14-bit fixed point).
CPicture referenceGapfillStep(const CPicture &in, double threshold, double meanShare, double curve, bool panorama,
                              float lumr, float lumg, float lumb)
{
    const int wr = static_cast<int>(lumr * 16384.0f), wg = static_cast<int>(lumg * 16384.0f),
              wb = static_cast<int>(lumb * 16384.0f);
    CPicture out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const float cr = in.at(x, y, 0) * 1.52590219e-05f, cg = in.at(x, y, 1) * 1.52590219e-05f,
                        cb = in.at(x, y, 2) * 1.52590219e-05f;
            const int lc = static_cast<int>((lumr * cr + lumg * cg + lumb * cb) * 65535.0f);
            int spread = 0;
            double sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = std::clamp(y + dy, 0, in.height - 1);
                    int xx = x + dx;
                    xx = panorama ? ((xx % in.width) + in.width) % in.width : std::clamp(xx, 0, in.width - 1);
                    const int ln = (wr * in.at(xx, yy, 0) + wg * in.at(xx, yy, 1) + wb * in.at(xx, yy, 2)) >> 14;
                    spread = std::max(spread, std::abs(ln - lc));
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in.at(xx, yy, c);
                }
            const double d = spread / 65535.0;
            const bool fill = threshold > d && d >= std::min(0.02, threshold * 0.25);
            for (int c = 0; c < 3; ++c) {
                const double v = in.at(x, y, c);
                double r = v;
                if (fill) {
                    const double f = windowMedian(in, x, y, c, panorama) * (1.0 - meanShare) + sum[c] / 9.0 * meanShare;
                    r = v * (1.0 - curve) + f * curve;
                }
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(r, 0.0, 65535.0));
            }
        }
    return out;
}

class GapfillTest : public COperatorTest
{
protected:
    void setGapfill(float threshold, float iterations, float meanShare, float curve)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = threshold;
        m_params.p[1][0] = iterations;
        m_params.p[2][0] = meanShare;
        SetCurve(&m_params, 3, curve);
    }
};

// A picture whose gaps lie well inside or outside every band, so the float
// and double tests agree on which pixels are filled in every iteration.
CPicture gapPicture(int w, int h)
{
    CPicture pic(w, h);
    pic.fill([](int x, int y, int c) {
        const int base = 20000 + 400 * ((x * 7 + y * 3) % 5);
        const int spike = ((x * 13 + y * 5) % 11 == 0) ? 6000 : 0;
        return static_cast<uint16_t>(base + spike + 100 * c);
    });
    return pic;
}

TEST_F(GapfillTest, IterationsFollowTheSliderAndMatchTheReference)
{
    struct Case
    {
        float slider;
        int iterations;
    };
    const Case cases[] = {{0.0f, 1}, {0.5f, 5}, {1.0f, 10}, {0.15f, 2}, {0.3f, 3}};
    for (const Case &k : cases)
        for (bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const CPicture src = gapPicture(20, 9);
            setGapfill(0.3f, k.slider, 0.4f, 1.0f);
            const CPicture dst = run("MP_calcPixelDeNoiseGapfill", src);
            CPicture ref = src;
            for (int j = 0; j < k.iterations; ++j) {
                const double share = static_cast<double>(k.iterations - j) / k.iterations;
                ref = referenceGapfillStep(ref, 0.3 * share, 0.4 * share, 1.0, panorama, m_params.lumr,
                                           m_params.lumg, m_params.lumb);
            }
            // Each iteration may lose one level to the float conversion.
            EXPECT_LE(MaxDifference(dst, ref), k.iterations) << k.slider << " panorama " << panorama;
        }
}

// Threshold 0 fills nothing; a low threshold fills the band [s/4, s); a high
// one leaves differences below 0.02 and edges alone.
TEST_F(GapfillTest, FillsOnlyInsideTheBand)
{
    struct Case
    {
        float threshold;
        double difference; // of the centre pixel from its flat surround, 0..1
        bool filled;
    };
    const Case cases[] = {
        {0.0f, 0.01, false}, {0.04f, 0.005, false}, {0.04f, 0.02, true}, {0.04f, 0.06, false},
        {0.2f, 0.01, false}, {0.2f, 0.05, true},    {0.2f, 0.3, false},
    };
    for (const Case &k : cases) {
        CPicture src = FlatPicture(3, 3, 20000, 20000, 20000);
        const uint16_t centre = static_cast<uint16_t>(20000 + k.difference * 65535.0);
        src.at(1, 1, 0) = src.at(1, 1, 1) = src.at(1, 1, 2) = centre;
        setGapfill(k.threshold, 0.0f, 0.0f, 1.0f);
        const CPicture dst = run("MP_calcPixelDeNoiseGapfill", src);
        const int expected = k.filled ? 20000 : centre;
        EXPECT_LE(std::abs(dst.at(1, 1, 1) - expected), 1) << k.threshold << " " << k.difference;
    }
}

TEST_F(GapfillTest, OnePixelIsItsOwnMedianAndMean)
{
    for (bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        const CPicture src = FlatPicture(1, 1, 1234, 40000, 65535);
        setGapfill(0.5f, 1.0f, 0.5f, 1.0f);
        EXPECT_LE(MaxDifference(run("MP_calcPixelDeNoiseGapfill", src), src), 10) << panorama;
    }
}

TEST_F(GapfillTest, InPlaceGivesTheResultOfSeparatePictures)
{
    for (bool full : {false, true}) {
        const CPicture src = gapPicture(23, 17);
        setGapfill(0.3f, 0.3f, 0.4f, 0.8f);
        m_params.p[4][1] = full ? 70.0f : 100.0f;
        const CPicture separate = run("MP_calcPixelDeNoiseGapfill", src);
        CPicture inPlace = src;
        ASSERT_EQ(RunOperatorInPlace("MP_calcPixelDeNoiseGapfill", inPlace, m_params), 0);
        EXPECT_TRUE(inPlace == separate) << full;
    }
}

// The picture mirrored left to right gives the mirrored result, bit for
// bit: columns handled eight at a time at one side of the row are handled
// one by one at the other.
TEST_F(GapfillTest, MirroredPictureGivesTheMirroredResult)
{
    struct Case
    {
        int width, height;
        float threshold, iterations, meanShare, curve;
        bool panorama;
    };
    const Case cases[] = {
        {13, 9, 0.3f, 0.0f, 0.4f, 1.0f, false},  {37, 11, 0.3f, 0.3f, 0.4f, 0.8f, false},
        {37, 11, 0.3f, 0.3f, 0.4f, 0.8f, true},  {530, 6, 0.2f, 0.15f, 0.0f, 1.0f, false},
        {23, 17, 0.05f, 1.0f, 1.0f, 0.5f, false}, {1100, 4, 0.5f, 0.0f, 0.5f, 1.0f, true},
    };
    auto mirror = [](const CPicture &pic) {
        CPicture out(pic.width, pic.height);
        out.fill([&pic](int x, int y, int c) { return pic.at(pic.width - 1 - x, y, c); });
        return out;
    };
    for (const Case &k : cases) {
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        CPicture src = gapPicture(k.width, k.height);
        const CPicture noise = NoisePicture(k.width, k.height, 11);
        src.fill([&](int x, int y, int c) {
            return static_cast<uint16_t>(src.at(x, y, c) + (noise.at(x, y, c) >> 6));
        });
        setGapfill(k.threshold, k.iterations, k.meanShare, k.curve);
        const CPicture direct = run("MP_calcPixelDeNoiseGapfill", src);
        setGapfill(k.threshold, k.iterations, k.meanShare, k.curve);
        const CPicture mirrored = mirror(run("MP_calcPixelDeNoiseGapfill", mirror(src)));
        EXPECT_TRUE(direct == mirrored) << k.width << "x" << k.height << " panorama " << k.panorama;
        EXPECT_FALSE(direct == src) << k.width << "x" << k.height;
    }
    MP_UI_SetPanoramaMode(0);
}

// The scratch picture is had, its partner is not: nothing changes and the
// call reports the failure.
TEST_F(GapfillTest, AMissingWorkPictureLeavesTheDestination)
{
    const CPicture src = gapPicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    CPicture dst = before;
    setGapfill(0.3f, 0.3f, 0.4f, 1.0f);
    ASSERT_NE(MP_UpdateBuffer(16 * 8 * 6), nullptr);
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(RunOperator("MP_calcPixelDeNoiseGapfill", src, dst, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);
}

} // namespace
