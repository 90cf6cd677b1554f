// Non-local-means luminance sharpening: derived values, fixtures and the
// whole operator against the double-precision reference on small pictures.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/nlmreference.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kHD = "MP_calcPixelHDLumSharpen";
constexpr const char *kUHD = "MP_calcPixelUHDLumSharpen";

// Smooth waves with a diagonal edge and a little noise: many similar patches.
CPicture TexturePicture(int w, int h)
{
    CPicture picture(w, h);
    uint32_t state = 777;
    picture.fill([&](int x, int y, int c) {
        state = state * 1664525u + 1013904223u;
        double v = 30000.0 + 12000.0 * std::sin(0.9 * x + 0.3 * c) * std::cos(0.7 * y);
        if (x + y > (w + h) / 2)
            v += 14000.0;
        v += static_cast<double>((state >> 16) % 601) - 300.0;
        return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
    });
    return picture;
}

struct Setting
{
    float strength;
    float quality;
    float curve;      // flat curve value; below 0: a rising curve
    float opacity;    // per cent
};

void setFlatOrRisingCurve(MP_Params *p, float y)
{
    for (int i = 0; i < 6; ++i) {
        p->p[2][2 * i] = 0.2f * static_cast<float>(i);
        p->p[2][2 * i + 1] = y < 0.0f ? 0.15f + 0.15f * static_cast<float>(i) : y;
    }
}

// The two operators for the shared double-precision reference.
const SNlmShape kHDShape{kNlmHDTables, 0.09, -1.2};
const SNlmShape kUHDShape{kNlmUHDTables, 0.09, -1.2};

class HDLumSharpen : public COperatorTest
{
protected:
    void setup(const Setting &s)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = s.strength;
        m_params.p[1][0] = s.quality;
        setFlatOrRisingCurve(&m_params, s.curve);
        m_params.p[3][1] = s.opacity;
    }
};

TEST(HDLumSharpenValues, QualityIndexAndRadii)
{
    struct Case { float q; bool uhd; int index, K, L; };
    const Case cases[] = {
        {0.0f, false, 0, 1, 1}, {1.0f, false, 9, 2, 10}, {0.0f, true, 0, 2, 11}, {1.0f, true, 9, 2, 20},
        {1.0f / 9.0f, false, 1, 1, 2}, {2.0f / 9.0f, false, 2, 2, 3}, {0.5f, false, 4, 2, 5},
        // outside 0..1 the index is clamped into the tables
        {1.5f, false, 9, 2, 10}, {-0.5f, true, 0, 2, 11}, {std::numeric_limits<float>::quiet_NaN(), false, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const MP_NlmQuality q = MP_calcHDLumSharpenQuality(c.q, c.uhd);
        EXPECT_EQ(q.index, c.index) << c.q << " " << c.uhd;
        EXPECT_EQ(q.patch_radius, c.K) << c.q << " " << c.uhd;
        EXPECT_EQ(q.search_radius, c.L) << c.q << " " << c.uhd;
    }
}

TEST(HDLumSharpenValues, FilterWidth)
{
    EXPECT_FLOAT_EQ(MP_calcHDLumSharpenFilterWidth(0.0f, 1.0f), 0.000001f);
    EXPECT_FLOAT_EQ(MP_calcHDLumSharpenFilterWidth(0.0f, 0.25f), 0.000001f);
    EXPECT_FLOAT_EQ(MP_calcHDLumSharpenFilterWidth(1.0f, 1.0f), 0.090001f);
    EXPECT_FLOAT_EQ(MP_calcHDLumSharpenFilterWidth(0.5f, 1.0f), 0.022501f);
    // a smaller preview scale gives a smaller width: 0.09 * 0.25 * (1 - sqrt(0.75))
    EXPECT_NEAR(MP_calcHDLumSharpenFilterWidth(1.0f, 0.25f), 0.000001 + 0.0225 * (1.0 - std::sqrt(0.75)), 1e-8);
}

TEST_F(HDLumSharpen, WeightTableHoldsNoSubnormals)
{
    // A preview-sized filter width: the weights fall below the smallest
    // normal float within a few hundred levels and are stored as 0 from there.
    setup({0.5f, 0.3f, 1.0f, 100.0f});
    m_params.previewscalingfactor = 0.2f;
    run(kHD, TexturePicture(12, 9));
    const double h = MP_calcHDLumSharpenFilterWidth(0.5f, 0.2f);
    EXPECT_EQ(MP_temp_table[0], 1.0f);
    int zeros = 0;
    for (int j = 0; j < MP_TABLE_SIZE; ++j) {
        const float w = MP_temp_table[j];
        ASSERT_TRUE(w == 0.0f || w >= std::numeric_limits<float>::min()) << j;
        const double x = j / 65535.0;
        const double expected = std::exp(-x * x / (h * h));
        if (expected > 1e-30) {
            ASSERT_NEAR(w, expected, 1e-5 * expected + 1e-37) << j;
        }
        zeros += w == 0.0f;
    }
    EXPECT_GT(zeros, 60000);
}

TEST_F(HDLumSharpen, OneColourAndOnePixelPicturesComeBackConverted)
{
    for (const char *kernel : {kHD, kUHD})
        for (float q : {0.0f, 0.5f, 1.0f}) {
            setup({1.0f, q, 1.0f, 100.0f});
            for (const CPicture &src : {FlatPicture(23, 9, 40001, 257, 65535), FlatPicture(1, 1, 12345, 513, 0)}) {
                const CPicture dst = run(kernel, src);
                EXPECT_TRUE(dst == NlmConvertedPicture(src)) << kernel << " q " << q << " " << src.width;
            }
        }
}

TEST_F(HDLumSharpen, StrengthZeroAveragesOnlyExactMatches)
{
    // Noise has no two equal patches: the only candidate with weight is the
    // pixel itself, so m = c and the pixel stays.
    setup({0.0f, 0.4f, 1.0f, 100.0f});
    const CPicture noise = NoisePicture(21, 13, 5);
    EXPECT_TRUE(run(kHD, noise) == NlmConvertedPicture(noise));
    // Stripes of period 2 along x: the exact matches two columns away keep the
    // pixel too, while a weak strength averages across the stripes and sharpens.
    CPicture stripes(12, 12);
    stripes.fill([](int x, int, int c) { return static_cast<uint16_t>(x % 2 ? 30000 + c : 31000 + c); });
    EXPECT_TRUE(run(kHD, stripes) == NlmConvertedPicture(stripes));
    setup({0.2f, 0.4f, 1.0f, 100.0f});
    EXPECT_FALSE(run(kHD, stripes) == NlmConvertedPicture(stripes));
}

TEST_F(HDLumSharpen, MixFactorZeroKeepsThePixel)
{
    for (const char *kernel : {kHD, kUHD}) {
        setup({0.7f, 0.6f, 0.0f, 100.0f});
        const CPicture src = TexturePicture(30, 20);
        EXPECT_TRUE(run(kernel, src) == NlmConvertedPicture(src)) << kernel;
    }
}

TEST_F(HDLumSharpen, NoWeightInTheWindowKeepsThePixel)
{
    // A strength that is not a number makes every weight NaN: the weight sum
    // is never positive and each pixel is left as it was.
    setup({std::numeric_limits<float>::quiet_NaN(), 0.3f, 1.0f, 100.0f});
    const CPicture src = TexturePicture(19, 11);
    EXPECT_TRUE(run(kHD, src) == NlmConvertedPicture(src));
    m_params.p[3][1] = 50.0f; // the full main task as well
    EXPECT_TRUE(run(kHD, src) == NlmConvertedPicture(src));
}

TEST_F(HDLumSharpen, LuminanceWeightsAboveOneStayInsideTheTables)
{
    setup({0.5f, 1.0f, -1.0f, 100.0f});
    m_params.lumr = 3.0f;
    m_params.lumg = 2.0f;
    const CPicture flat = FlatPicture(17, 15, 60000, 50000, 10);
    EXPECT_TRUE(run(kHD, flat) == NlmConvertedPicture(flat));
    const CPicture src = NoisePicture(17, 15, 9);
    const CPicture dst = run(kHD, src);
    EXPECT_TRUE(MatchesNlmLumReference(dst, src, m_params, kHDShape));
}

TEST_F(HDLumSharpen, MatchesTheDoublePrecisionReference)
{
    const Setting settings[] = {
        {0.05f, 0.0f, 1.0f, 100.0f}, {0.2f, 1.0f / 9.0f, 1.0f, 100.0f}, {0.6f, 0.3f, -1.0f, 100.0f},
        {1.0f, 0.5f, 0.6f, 100.0f},  {0.3f, 5.0f / 9.0f, 1.0f, 100.0f}, {0.4f, 1.0f, -1.0f, 100.0f},
        // below 100 %: the full main task
        {0.3f, 0.4f, 1.0f, 99.99f},  {0.1f, 5.0f / 9.0f, -1.0f, 99.99f},
    };
    for (const CPicture &src : {TexturePicture(32, 24), PhotoLikePicture(32, 24), TexturePicture(9, 7),
                                TexturePicture(1, 6), TexturePicture(6, 2)})
        for (const Setting &s : settings) {
            setup(s);
            const CPicture dst = run(kHD, src);
            EXPECT_TRUE(MatchesNlmLumReference(dst, src, m_params, kHDShape))
                << src.width << "x" << src.height << " s " << s.strength << " q " << s.quality;
            EXPECT_FALSE(dst == NlmConvertedPicture(src) && src.width > 8 && src.height > 6) << "nothing sharpened";
        }
}

TEST_F(HDLumSharpen, UHDMatchesTheDoublePrecisionReference)
{
    const Setting settings[] = {{0.3f, 0.0f, 1.0f, 100.0f}, {0.8f, 1.0f, -1.0f, 100.0f}, {0.2f, 0.5f, 1.0f, 99.99f}};
    for (const CPicture &src : {TexturePicture(32, 24), PhotoLikePicture(25, 23)})
        for (const Setting &s : settings) {
            setup(s);
            EXPECT_TRUE(MatchesNlmLumReference(run(kUHD, src), src, m_params, kUHDShape))
                << src.width << "x" << src.height << " q " << s.quality;
        }
}

TEST_F(HDLumSharpen, InteriorPixelsMatchTheReferenceOnALargerPicture)
{
    // 60 x 40 at L = 6, K = 2: most pixels take the unclipped path.
    setup({0.3f, 5.0f / 9.0f, 1.0f, 100.0f});
    const CPicture src = TexturePicture(60, 40);
    EXPECT_TRUE(MatchesNlmLumReference(run(kHD, src), src, m_params, kHDShape));
}

TEST_F(HDLumSharpen, InteriorDoesNotDependOnThePictureHeight)
{
    // Interior pixels go through the picture eight rows at a time from the
    // first interior row; the rows left over below take the one-pixel path.
    // Cutting rows off the bottom moves rows from one path to the other, and
    // a pixel farther than the reach from the cut must keep its exact bits.
    for (const char *kernel : {kHD, kUHD}) {
        for (float opacity : {100.0f, 60.0f}) {
            setup({0.5f, 0.7f, -1.0f, opacity});
            const int reach = std::string(kernel) == kHD ? 2 + 7 : 2 + 17;
            const CPicture tall = TexturePicture(2 * reach + 9, 2 * reach + 16);
            const CPicture tallDst = run(kernel, tall);
            for (int cut = 1; cut <= 8; ++cut) {
                CPicture shortSrc(tall.width, tall.height - cut);
                shortSrc.fill([&](int x, int y, int c) { return tall.at(x, y, c); });
                const CPicture shortDst = run(kernel, shortSrc);
                for (int y = 0; y < shortSrc.height - reach; ++y)
                    for (int x = 0; x < tall.width; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(shortDst.at(x, y, c), tallDst.at(x, y, c))
                                << kernel << " cut " << cut << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(HDLumSharpen, SharpensAnEdge)
{
    setup({1.0f, 0.4f, 1.0f, 100.0f});
    CPicture src(16, 9);
    src.fill([](int x, int, int) { return static_cast<uint16_t>(x < 8 ? 20000 : 40000); });
    const CPicture dst = run(kHD, src);
    EXPECT_LT(dst.at(7, 2, 1), 20000); // the dark side darkens at the edge
    EXPECT_GT(dst.at(8, 2, 1), 40000); // the bright side brightens
    EXPECT_EQ(dst.at(0, 2, 1), NlmConverted(20000)); // far from the edge: flat
}

TEST_F(HDLumSharpen, ColumnBlocksDoNotDependOnTheThreadCount)
{
    setup({0.4f, 0.3f, -1.0f, 100.0f});
    const CPicture src = TexturePicture(300, 12); // several column blocks at low thread counts
    MP_UI_SetIdealThreadCount(1);
    const CPicture one = run(kHD, src);
    for (int threads : {2, 3, 5, 16}) {
        MP_UI_SetIdealThreadCount(threads);
        EXPECT_TRUE(run(kHD, src) == one) << threads;
    }
    m_params.p[3][1] = 80.0f;
    MP_UI_SetIdealThreadCount(1);
    const CPicture fullOne = run(kHD, src);
    MP_UI_SetIdealThreadCount(3);
    EXPECT_TRUE(run(kHD, src) == fullOne);
}

TEST_F(HDLumSharpen, FullTaskInPlaceEqualsOutOfPlace)
{
    setup({0.4f, 0.3f, 1.0f, 70.0f});
    m_params.p[3][0] = 5.0f;
    const CPicture src = TexturePicture(31, 19);
    const CPicture dst = run(kHD, src);
    CPicture picture = src;
    setup({0.4f, 0.3f, 1.0f, 70.0f});
    m_params.p[3][0] = 5.0f;
    ASSERT_EQ(RunOperatorInPlace(kHD, picture, m_params), 0);
    EXPECT_TRUE(picture == dst);
    EXPECT_FALSE(dst == NlmConvertedPicture(src));
}

TEST_F(HDLumSharpen, PixelsOutsideTheRegionKeepTheirValue)
{
    setup({0.5f, 0.3f, 1.0f, 100.0f});
    const CPicture src = TexturePicture(40, 10);
    OpenCLManager::getInstance()->SetGeometryToParams(&m_params, 4, 0, 1.0f, 0.1f, 0.3f, 1.0f, 0.5f, 1.0f, 0.15f,
                                                      0.5f);
    const CPicture dst = run(kHD, src);
    ASSERT_NE(m_params.geometry_needed, 0);
    int changedInside = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 20; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dst.at(x, y, c), NlmConverted(src.at(x, y, c))) << x << "," << y;
        changedInside += dst.at(6, y, 0) != NlmConverted(src.at(6, y, 0));
    }
    EXPECT_GT(changedInside, 0);
}

TEST_F(HDLumSharpen, ReportsProgressAfterEveryColumnBlock)
{
    setup({0.5f, 0.0f, 1.0f, 100.0f});
    MP_UI_SetIdealThreadCount(2);
    const CPicture src = PhotoLikePicture(64 * 2 * 3 + 10, 4); // three column blocks with two threads
    const std::vector<float> progress = NlmProgressOf(kHD, src, m_params);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_FLOAT_EQ(progress[0], 0.5f + 0.25f / 3.0f);
    EXPECT_FLOAT_EQ(progress[1], 0.5f + 0.25f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(progress[2], 0.75f);
}

} // namespace
