// Denoise: erode, dilate and chroma balance.
// Erosion and dilation: derived values, the single-pixel anchors, a
// double-precision reference of the repetitions (borders and panorama), the
// layer pass and the refusal of each working buffer.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/denoise/MP_calccl_morphology.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kErode = "MP_calcPixelErode";
constexpr const char *kDilate = "MP_calcPixelDilate";

TEST(MorphologyValues, RepetitionsFollowTheSlider)
{
    const struct
    {
        float slider;
        int repetitions;
    } cases[] = {
        {0.0f, 1}, {1.0f, 10}, {0.5f, 5}, {1.0f / 9.0f, 2}, {0.99f, 9},
        {2.0f, 10}, {-1.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, // damaged presets
    };
    for (const auto &c : cases)
        EXPECT_EQ(MP_calcMorphologyRepetitions(c.slider), c.repetitions) << c.slider;
}

TEST(MorphologyValues, WeightGridFillsOnlyTheCentre)
{
    for (const float falloff : {0.0f, 0.5f, 1.0f}) {
        float grid[MP_MORPH_GRID_SIDE * MP_MORPH_GRID_SIDE];
        MP_calcMorphologyWeights(falloff, grid);
        const double a = 0.98 * falloff + 0.5;
        const auto at = [&grid](int dx, int dy) {
            return grid[(dy + MP_MORPH_GRID_REACH) * MP_MORPH_GRID_SIDE + dx + MP_MORPH_GRID_REACH];
        };
        for (int dy = -MP_MORPH_GRID_REACH; dy <= MP_MORPH_GRID_REACH; ++dy)
            for (int dx = -MP_MORPH_GRID_REACH; dx <= MP_MORPH_GRID_REACH; ++dx) {
                const double expected =
                    std::abs(dx) <= 1 && std::abs(dy) <= 1 ? std::exp(-(dx * dx + dy * dy) * a) / 65535.0 : 0.0;
                EXPECT_NEAR(at(dx, dy), expected, 1e-11) << falloff << " at " << dx << "," << dy;
            }
    }
}

// The repetitions as the text of the operator defines them, sums in double.
CPicture referenceMorphology(const CPicture &src, bool dilate, int repetitions, float falloff, float curve,
                             bool panorama, float lr = 0.299f, float lg = 0.587f, float lb = 0.114f)
{
    const int w = src.width, h = src.height;
    const int wr = static_cast<int>(16384.0f * lr), wg = static_cast<int>(16384.0f * lg),
              wb = static_cast<int>(16384.0f * lb);
    const double a = 0.98 * falloff + 0.5;
    CPicture cur = src;
    for (int n = 0; n < repetitions; ++n) {
        std::vector<int> plane(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[static_cast<size_t>(y) * w + x] =
                    std::min((wr * cur.at(x, y, 0) + wg * cur.at(x, y, 1) + wb * cur.at(x, y, 2)) >> 14, 65535);
        CPicture next(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int P = static_cast<int>(lr * static_cast<float>(cur.at(x, y, 0))
                                               + lg * static_cast<float>(cur.at(x, y, 1))
                                               + lb * static_cast<float>(cur.at(x, y, 2)));
                double sw = 0.0, sc[3] = {0.0, 0.0, 0.0};
                for (int dy = -1; dy <= 1; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= h)
                        continue;
                    for (int dx = -1; dx <= 1; ++dx) {
                        int xx = x + dx;
                        if (panorama)
                            xx = ((xx % w) + w) % w;
                        else if (xx < 0 || xx >= w)
                            continue;
                        const int l = plane[static_cast<size_t>(yy) * w + xx];
                        if (dilate ? !(l > P) : !(l < P))
                            continue;
                        const double W = std::exp(-(dx * dx + dy * dy) * a);
                        sw += W;
                        for (int c = 0; c < 3; ++c)
                            sc[c] += W * cur.at(xx, yy, c);
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    const double C = cur.at(x, y, c);
                    const double D = sw > 0.0 ? C * (1.0 - curve) + sc[c] / sw * curve : C;
                    next.at(x, y, c) = static_cast<uint16_t>(std::clamp(D, 0.0, 65535.0));
                }
            }
        cur = next;
    }
    return cur;
}

class Morphology : public COperatorTest
{
protected:
    void settings(float repetitionSlider, float falloff, float curve)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = repetitionSlider;
        m_params.p[1][0] = falloff;
        SetCurve(&m_params, 2, curve);
    }
};

TEST_F(Morphology, MatchesTheReferenceAtBordersAndInPanorama)
{
    const struct
    {
        const char *kernel;
        int w, h;
        bool panorama;
        float slider; // repetitions
        float falloff;
        float curve;
        int tolerance; // one level per repetition from the single-precision sums
    } cases[] = {
        {kErode, 32, 24, false, 0.0f, 0.5f, 1.0f, 1},   {kDilate, 32, 24, false, 0.0f, 0.5f, 1.0f, 1},
        {kErode, 32, 24, true, 0.0f, 0.0f, 0.6f, 1},    {kDilate, 32, 24, true, 0.0f, 1.0f, 0.6f, 1},
        {kErode, 17, 9, false, 1.0f / 9.0f, 0.3f, 1.0f, 2}, {kDilate, 17, 9, true, 1.0f / 9.0f, 0.3f, 1.0f, 2},
        {kErode, 1, 7, false, 0.0f, 0.5f, 1.0f, 1},     {kDilate, 7, 1, true, 0.0f, 0.5f, 1.0f, 1},
        {kDilate, 2, 2, true, 0.0f, 0.5f, 1.0f, 1},     {kErode, 9, 3, true, 0.0f, 0.5f, 0.8f, 1},
    };
    for (const auto &c : cases) {
        for (const CPicture &src : {NoisePicture(c.w, c.h, 11), PhotoLikePicture(c.w, c.h)}) {
            MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
            settings(c.slider, c.falloff, c.curve);
            const CPicture out = run(c.kernel, src);
            const bool dilate = c.kernel == kDilate;
            const CPicture expected = referenceMorphology(src, dilate, MP_calcMorphologyRepetitions(c.slider),
                                                          c.falloff, MP_temp2_table[1000], c.panorama);
            EXPECT_LE(MaxDifference(out, expected), c.tolerance)
                << c.kernel << " " << c.w << "x" << c.h << (c.panorama ? " panorama" : "");
            EXPECT_FALSE(out == src) << c.kernel << " " << c.w << "x" << c.h;
        }
    }
}

// One repetition of dilation on black with a single white pixel: the white
// pixel keeps its value, each of its eight neighbours takes 65535 Q(0) from
// it, every other pixel stays black. In panorama mode the neighbours wrap
// around the left and right edges; rows never wrap.
TEST_F(Morphology, SingleWhitePixelDilatesIntoItsNeighbours)
{
    const struct
    {
        int x, y;
        bool panorama;
        float curve;
    } cases[] = {
        {4, 3, false, 1.0f}, {4, 3, false, 0.5f}, {0, 3, true, 0.25f}, {8, 0, true, 1.0f}, {0, 0, false, 0.75f},
    };
    for (const auto &c : cases) {
        const int w = 9, h = 7;
        CPicture src(w, h, 0);
        for (int k = 0; k < 3; ++k)
            src.at(c.x, c.y, k) = 65535;
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        settings(0.0f, 0.5f, c.curve);
        const CPicture out = run(kDilate, src);
        const uint16_t spread = static_cast<uint16_t>(65535.0f * MP_temp2_table[0]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = c.panorama ? std::min((x - c.x + w) % w, (c.x - x + w) % w) : std::abs(x - c.x);
                const int dy = std::abs(y - c.y);
                int expected = 0;
                if (dx == 0 && dy == 0)
                    expected = 65535;
                else if (dx <= 1 && dy <= 1)
                    expected = spread;
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(out.at(x, y, k), expected, 1)
                        << x << "," << y << " white at " << c.x << "," << c.y << " curve " << c.curve;
            }
    }
}

// A pixel whose window has no position that passes the test keeps its value
// exactly: a lone dark pixel under dilation (nothing darker, so it is the one
// that moves; its bright neighbours find nothing brighter) and a lone bright
// pixel under erosion's mirror image.
TEST_F(Morphology, PixelWithoutPassingNeighboursKeepsItsValue)
{
    const struct
    {
        const char *kernel;
        uint16_t background;
        uint16_t spot;
    } cases[] = {
        {kDilate, 50000, 1000}, // the background finds nothing brighter
        {kErode, 1000, 50000},  // ... nothing darker, apart from its own centre
    };
    for (const auto &c : cases) {
        CPicture src = FlatPicture(5, 5, c.background, c.background, c.background);
        for (int k = 0; k < 3; ++k)
            src.at(2, 2, k) = c.spot;
        settings(0.0f, 0.5f, 1.0f);
        const CPicture out = run(c.kernel, src);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                if (std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1)
                    continue; // these see the spot
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(out.at(x, y, k), c.background) << c.kernel;
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(out.at(2, 2, k), c.spot) << c.kernel << ": the spot moves toward its neighbours";
    }
}

// The centre takes part when its own plane value passes: the plane's cut
// weights put a grey a few units below P, so erosion pulls a grey pixel
// toward itself (the result stays the grey) while dilation leaves it alone.
TEST_F(Morphology, GreyCentreTakesPartOnlyUnderErosion)
{
    for (const uint16_t grey : {uint16_t{1000}, uint16_t{65535}}) {
        for (const char *kernel : {kErode, kDilate}) {
            const CPicture src = FlatPicture(1, 1, grey, grey, grey);
            settings(0.0f, 0.5f, 1.0f);
            const CPicture out = run(kernel, src);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(out.at(0, 0, k), grey) << kernel << " " << grey;
        }
    }
}

// Equal neighbours leave a pixel exactly as it is, however many
// repetitions run and however few neighbours a border pixel has.
TEST_F(Morphology, FlatAreasStayExactlyFlat)
{
    const struct
    {
        int w, h;
        uint16_t r, g, b;
        bool panorama;
    } cases[] = {
        {13, 7, 30000, 20000, 10000, false}, {1, 5, 65535, 65535, 65535, false},
        {6, 1, 123, 4567, 60001, true},      {9, 9, 1, 2, 3, true},
    };
    for (const auto &c : cases)
        for (const char *kernel : {kErode, kDilate}) {
            MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
            settings(1.0f, 0.7f, 1.0f);
            const CPicture src = FlatPicture(c.w, c.h, c.r, c.g, c.b);
            EXPECT_TRUE(run(kernel, src) == src) << kernel << " " << c.w << "x" << c.h;
        }
}

// The layer pass blends the last repetition's result over the source; the
// neutral blend copies it unchanged.
TEST_F(Morphology, LayerPassBlendsTheResultOverTheSource)
{
    const CPicture src = PhotoLikePicture(23, 13);
    for (const char *kernel : {kErode, kDilate}) {
        for (const auto &[method, opacity] : {std::pair{0, 50.0f}, {5, 100.0f}, {12, 70.0f}}) {
            settings(1.0f / 9.0f, 0.4f, 1.0f);
            const CPicture effect = run(kernel, src);
            settings(1.0f / 9.0f, 0.4f, 1.0f);
            m_params.p[3][0] = static_cast<float>(method);
            m_params.p[3][1] = opacity;
            const CPicture out = run(kernel, src);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    const size_t at = (static_cast<size_t>(y) * src.width + x) * 3;
                    uint16_t expected[3];
                    MP_FinishPixel(&src.pixels[at], MP_LoadPixel(&effect.pixels[at]), method, opacity * 0.01f, 1.0f,
                                   expected);
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(out.at(x, y, k), expected[k]) << kernel << " method " << method;
                }
        }
    }
}

// Luminance weights that sum above 1 lift P beyond the curve table and the
// plane beyond 16 bits: the index is held to the table's last entry (the
// sanitizer run catches a read past it) and the plane to white instead of
// wrapping to a dark value, so bright neighbours still count as bright.
TEST_F(Morphology, LuminanceWeightsAboveOneStayInsideTheCurveTable)
{
    const CPicture src = PhotoLikePicture(16, 9);
    for (const char *kernel : {kErode, kDilate}) {
        settings(0.0f, 0.5f, 1.0f);
        m_params.lumr = m_params.lumg = m_params.lumb = 0.6f;
        const CPicture out = run(kernel, src);
        const CPicture expected =
            referenceMorphology(src, kernel == kDilate, 1, 0.5f, MP_temp2_table[65535], false, 0.6f, 0.6f, 0.6f);
        EXPECT_LE(MaxDifference(out, expected), 1) << kernel;
        EXPECT_FALSE(out == src) << kernel;
    }
}

// The working pictures cannot be had: the entry returns -1 and the
// destination keeps what it held, also when the call runs in place.
TEST_F(Morphology, RefusedBufferLeavesTheDestinationUntouched)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 7, 8, 9);
    for (const char *kernel : {kErode, kDilate}) {
        for (const bool inPlace : {false, true}) {
            CPicture dst = inPlace ? src : before;
            settings(0.5f, 0.5f, 1.0f);
            m_params.p[3][0] = 4.0f; // the layer pass as well
            MP_ClearBuffer();        // the scratch buffer must be asked for
            MP_SetAllocationRefusal([](size_t) { return true; });
            const int result = inPlace ? RunOperatorInPlace(kernel, dst, m_params) : RunOperator(kernel, src, dst, m_params);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_EQ(result, -1) << kernel;
            EXPECT_TRUE(dst == (inPlace ? src : before)) << kernel << (inPlace ? " in place" : "");
        }
    }
}

} // namespace
