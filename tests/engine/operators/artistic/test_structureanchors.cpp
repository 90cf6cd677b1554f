// The structure and light texture operators on the values their formulas
// pin: the slot rule, the shades and factors at the ends of their sliders,
// the double exposure's own picture in slot 280, the firework without
// scatter and blur, the tone window, the moon's smallest disc and phases,
// dust, cubes and particles repeatable; and two double-precision references
// on the kit's textures (the cloth relief, the double exposure).
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_structure.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace testsupport;

class StructureAnchors : public COperatorTest
{
protected:
    void TearDown() override
    {
        for (const int slot : m_touched)
            MP_UI_FreeTextureData(slot);
        COperatorTest::TearDown();
    }

    // A texture of one texel value per channel (item size 3 or 6), or an
    // empty slot for itemSize 0.
    void uniformSlot(int slot, int itemSize, int w, int h, int r, int g, int b)
    {
        m_touched.push_back(slot);
        MP_UI_FreeTextureData(slot);
        if (itemSize == 0)
            return;
        MP_UI_AllocTextureData(slot, w, h, itemSize, 0);
        void *data = MP_UI_GetTexturePointer(slot);
        ASSERT_NE(data, nullptr);
        for (int t = 0; t < w * h; ++t)
            for (int c = 0; c < 3; ++c) {
                const int v = c == 0 ? r : (c == 1 ? g : b);
                if (itemSize == 3)
                    static_cast<uint8_t *>(data)[t * 3 + c] = static_cast<uint8_t>(v);
                else
                    static_cast<uint16_t *>(data)[t * 3 + c] = static_cast<uint16_t>(v);
            }
    }
    CPicture execute(const char *kernel, const CPicture &src, int expected = 0)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                      src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
                  expected)
            << kernel;
        return dst;
    }

    std::vector<int> m_touched;
};

// Texture index k of N is chosen by int(N p + 0.05): for N = 6, p = 0.95
// gives base + 5 and p = 0.8 base + 4; only the chosen slot holds a texture.
TEST_F(StructureAnchors, SliderChoosesBasePlusIntOfNTimesPPlusAHundredth)
{
    struct Member
    {
        const char *kernel;
        int base;
    };
    const Member members[] = {{"MP_calcPixelStructureCloth", 4}, {"MP_calcPixelStructureCrack", 11},
                              {"MP_calcPixelStructureLinen", 46}, {"MP_calcPixelStructurePaper", 18},
                              {"MP_calcPixelStructureMetal", 25}, {"MP_calcPixelStructurePuzzle", 33}};
    struct Slider
    {
        float value;
        int index;
    };
    const Slider sliders[] = {{0.0f, 0}, {0.8f, 4}, {0.95f, 5}, {1.0f, 6}};
    const CPicture src = PhotoLikePicture(12, 8);
    for (const Member &m : members)
        for (const Slider &s : sliders)
            for (const int filled : {s.index, s.index == 0 ? 1 : s.index - 1}) {
                SCOPED_TRACE(std::string(m.kernel) + " p " + std::to_string(s.value) + " filled " +
                             std::to_string(filled));
                for (int k = 0; k <= 6; ++k)
                    uniformSlot(m.base + k, k == filled ? 3 : 0, 8, 8, 120, 140, 160);
                OperatorEntry(m.kernel).active(&m_params);
                m_params.p[0][0] = s.value;
                execute(m.kernel, src, filled == s.index ? 0 : -1);
            }
}

// Shades and factors at the ends of their sliders, on flat grey pictures:
// the cloth's 1.8 g s + 1 - s under a white texel (at most 1.8 x 0.99611),
// the puzzle's 1.2 at a light exponent of 0, the glass's H = 1.5 for a flat
// texel facing the light, the vignette's -1 and 3 on a black texel, the
// projection halving at depth 1.
TEST_F(StructureAnchors, ShadesAndFactorsAtTheEndsOfTheirSliders)
{
    const double white = 255.0 * 256.0 / 65535.0; // an 8-bit texel of 255
    struct Case
    {
        const char *what;
        const char *kernel;
        int slot, itemSize, r, g, b;
        void (*settings)(MP_Params *p);
        uint16_t grey;
        double expected; // on the 0..65535 scale, clipped
        int tolerance;
    };
    const Case cases[] = {
        {"cloth, strength 1", "MP_calcPixelStructureCloth", 4, 3, 128, 255, 128,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[2][0] = 1.0f;
         },
         20000, 1.8 * white * 20000.0, 1},
        {"cloth, clipped", "MP_calcPixelStructureCloth", 4, 3, 128, 255, 128,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[2][0] = 1.0f;
         },
         40000, 65535.0, 0},
        {"puzzle, exponent 0", "MP_calcPixelStructurePuzzle", 33, 3, 90, 10, 200,
         [](MP_Params *p) { SetOperatorDefaults(p, 4); }, 30000, 36000.0, 1},
        {"puzzle, clipped", "MP_calcPixelStructurePuzzle", 33, 3, 90, 10, 200,
         [](MP_Params *p) { SetOperatorDefaults(p, 4); }, 60000, 65535.0, 0},
        {"glass, strength 1 facing the light", "MP_calcPixelGlasStruct", 2, 6, 32768, 32768, 32768,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 3);
             p->p[1][0] = 1.0f;
             p->p[2][0] = p->p[2][1] = 0.5f;
         },
         20000, 30000.0, 2},
        {"vignette 2, black texel", "MP_calcPixelStructureVignette", 240, 3, 0, 0, 0,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[1][0] = 1.0f;
         },
         30000, 0.0, 0},
        {"vignette -2, black texel", "MP_calcPixelStructureVignette", 240, 3, 0, 0, 0,
         [](MP_Params *p) { SetOperatorDefaults(p, 4); }, 30000, 65535.0, 0},
        {"vignette 0", "MP_calcPixelStructureVignette", 240, 3, 0, 0, 0,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[1][0] = 0.5f;
         },
         30000, 30000.0, 1},
        {"projection, depth 0", "MP_calcPixelStructureProjection", 340, 3, 0, 0, 0,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[1][0] = 1.0f; // image weight 0.9
             p->p[2][0] = 1.0f; // depth offset 0
         },
         40000, 0.9 * 40000.0, 1},
        {"projection, depth 1", "MP_calcPixelStructureProjection", 340, 3, 0, 255, 0,
         [](MP_Params *p) {
             SetOperatorDefaults(p, 4);
             p->p[1][0] = 1.0f;
             p->p[2][0] = 1.0f;
         },
         40000, 0.9 * 40000.0 * ((1.0 - white) * 0.5 + 0.5), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uniformSlot(c.slot, c.itemSize, 16, 16, c.r, c.g, c.b);
        const CPicture src = FlatPicture(20, 14, c.grey, c.grey, c.grey);
        for (const bool full : {false, true}) {
            c.settings(&m_params);
            m_params.p[0][0] = 0.0f;
            if (c.slot == 2)
                m_params.p[0][0] = 0.4f; // the glass's scale; its slot is fixed
            if (full) {
                const int layerRow = OperatorEntry(c.kernel).layerRow;
                m_params.p[layerRow + 1][0] = kShapeFull;
            }
            const CPicture dst = execute(c.kernel, src);
            const double expected = std::min(65535.0, c.expected);
            for (const auto &[x, y] : {std::pair{10, 7}, {3, 2}})
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(dst.at(x, y, k), expected, c.tolerance)
                        << (full ? "full task" : "reduced task") << " at " << x << "," << y;
        }
    }
}

// The tilt fog between two equal line points is a round spot: densest at the
// point (the fog colour times the texel), fading with 1 - q^2 within 1 / 8
// of the picture, the same at equal distances, nothing beyond.
TEST_F(StructureAnchors, TiltFogBetweenEqualLinePointsIsARoundSpot)
{
    uniformSlot(520, 3, 16, 16, 255, 255, 255);
    SetOperatorDefaults(&m_params, 6);
    m_params.p[1][0] = 0.0f; // band factor 4
    m_params.p[2][0] = 1.0f; // density 1
    for (int k = 0; k < 4; ++k)
        m_params.p[4][k] = 0.5f;
    m_params.p[5][2] = m_params.p[5][3] = m_params.p[5][4] = 1.0f;
    const CPicture src = FlatPicture(32, 32, 10000, 10000, 10000);
    const CPicture dst = execute("MP_calcPixelTiltFog", src);
    const double g = 255.0 * 256.0 / 65535.0;
    const auto expected = [&](double distance) {
        const double q = distance * 2.0 * 4.0;
        const double U = q > 1.0 ? 0.0 : (1.0 - q * q) * g;
        return 10000.0 * (1.0 - U) + 65535.0 * U;
    };
    EXPECT_NEAR(dst.at(16, 16, 1), expected(0.0), 2);
    for (const auto &[x, y] : {std::pair{19, 16}, {13, 16}, {16, 19}, {16, 13}})
        EXPECT_NEAR(dst.at(x, y, 1), expected(3.0 / 32.0), 2) << x << "," << y;
    EXPECT_EQ(dst.at(0, 0, 1), 10000);
    EXPECT_EQ(dst.at(16, 2, 1), 10000);
}

// With the first texture choice the double exposure puts the picture itself,
// scaled to the slot's size, into slot 280 as the high bytes of its channels.
TEST_F(StructureAnchors, DoubleExposureOfThePictureItselfWritesSlot280)
{
    uniformSlot(280, 3, 8, 6, 0, 0, 0);
    OperatorEntry("MP_calcPixelStructureDouble").active(&m_params);
    m_params.p[0][0] = 0.0f;
    const CPicture src = FlatPicture(16, 12, 40000, 20000, 10000);
    execute("MP_calcPixelStructureDouble", src);
    const auto *texels = static_cast<const uint8_t *>(MP_UI_GetTexturePointer(280));
    for (int t = 0; t < 8 * 6; ++t) {
        ASSERT_EQ(texels[t * 3], 40000 >> 8) << t;
        ASSERT_EQ(texels[t * 3 + 1], 20000 >> 8) << t;
        ASSERT_EQ(texels[t * 3 + 2], 10000 >> 8) << t;
    }
}

// Scatter 0 moves no texel (a jitter of 0.00015 texel), and a picture of
// less than 67 pixels on its shorter side gets neither blur: a uniform light
// texture gives exactly its formula three times over inside the placed
// square and the source outside it.
TEST_F(StructureAnchors, FireworkWithoutScatterOnASmallPictureIsItsFormulaThreeTimes)
{
    uniformSlot(720, 3, 64, 64, 200, 200, 200);
    SetOperatorDefaults(&m_params, 8);
    m_params.p[1][0] = 1.0f;        // a square of 0.3 x 64 pixels
    m_params.p[2][0] = 0.5f;        // unturned
    m_params.p[3][0] = 0.5f;        // a = 0.95
    m_params.p[4][0] = 0.5f;        // no hue shift
    m_params.p[5][0] = 0.5f;        // no saturation shift
    m_params.p[7][0] = m_params.p[7][1] = 0.5f;
    const CPicture src = FlatPicture(64, 48, 20000, 20000, 20000);
    const CPicture dst = execute("MP_calcPixelStructureFirework", src);
    const double a = 0.95, e = 1.0 + 1.2 * a, L = 200.0 * 256.0 / 65535.0;
    double s = 20000.0 / 65535.0;
    for (int pass = 0; pass < 3; ++pass)
        s = std::min(1.0, (1.0 - a * L) * s + a * L * std::pow(s, e) + a * L);
    EXPECT_NEAR(dst.at(32, 24, 0), s * 65535.0, 3);
    EXPECT_NEAR(dst.at(28, 20, 2), s * 65535.0, 3);
    EXPECT_NEAR(dst.at(5, 5, 0), 20000, 1);
    EXPECT_NEAR(dst.at(60, 40, 1), 20000, 1);
}

// The tone texture's window: 0.95 of the texture at turns of a multiple of
// 90 degrees, 0.525 at 45 degrees; and a black source pixel toned with no
// contrast pull keeps only the 0.001 lift: (0 + 0.001) x 0.999.
TEST_F(StructureAnchors, ToneWindowAndABlackPixel)
{
    for (const auto &[turn, z] : {std::pair{0.5f, 0.95f}, {0.0f, 0.95f}, {0.25f, 0.95f}, {0.375f, 0.525f},
                                  {0.625f, 0.525f}})
        EXPECT_NEAR(MP_ToneWindowSize(turn), z, 1e-6f) << "turn " << turn;
    OperatorEntry("MP_calcPixelStructureTone").active(&m_params);
    m_params.p[5][0] = m_params.p[6][0] = 0.0f;
    ASSERT_TRUE(FillKitTextures("an_tone"));
    CPicture dst(10, 6);
    ASSERT_EQ(RunOperator("MP_calcPixelStructureTone", FlatPicture(10, 6, 0, 0, 0), dst, m_params), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dst.at(4, 3, k), static_cast<int>(0.001 * 0.999 * 65535.0));
}

// The moon of size 0 has radius 1: only its centre pixel lies inside the
// disc. At phase 0 and 1 no part of the disc is lit and the glow factor is
// 0: the picture comes back as it was.
TEST_F(StructureAnchors, MoonOfRadiusOneAndTheDarkPhases)
{
    uniformSlot(1, 3, 32, 32, 255, 255, 255);
    const CPicture src = FlatPicture(30, 20, 0, 0, 0);
    const auto settings = [this](float size, float phase) {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = size;
        m_params.p[1][0] = phase;
        m_params.p[2][0] = 1.0f;
        m_params.p[4][0] = 0.5f;
        m_params.p[5][0] = 0.5f;
        m_params.p[5][1] = 0.5f;
    };
    settings(0.0f, 0.5f);
    m_params.p[4][0] = 0.0f; // a glow of the moon's own radius, brightness 0
    const CPicture tiny = execute("MP_calcPixelMoon", src);
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            lit += tiny.at(x, y, 0) > 0 ? 1 : 0;
    EXPECT_EQ(lit, 1);
    EXPECT_GT(tiny.at(15, 10, 0), 0);
    for (const float phase : {0.0f, 1.0f}) {
        settings(0.4f, phase);
        EXPECT_TRUE(execute("MP_calcPixelMoon", src) == src) << "phase " << phase;
    }
    settings(0.4f, 0.25f);
    EXPECT_FALSE(execute("MP_calcPixelMoon", src) == src);
}

// Dust repeats; a texture that is dust everywhere (green 0) turns every
// speck black at strength 1, and strength 0.5 leaves the picture exactly.
TEST_F(StructureAnchors, DustRepeatsAndBlackensAtFullStrength)
{
    uniformSlot(61, 6, 512, 512, 0, 0, 0);
    const CPicture src = FlatPicture(64, 48, 30000, 30000, 30000);
    const auto settings = [this](float strength) {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[1][0] = 0.0f; // one speck
        m_params.p[2][0] = 1.0f; // 64 / 640 x 128 = 12 pixels a side
        m_params.p[3][0] = strength;
        m_params.p[4][0] = 0.3f;
    };
    settings(1.0f);
    const CPicture first = execute("MP_calcPixelStructureDust", src);
    settings(1.0f);
    EXPECT_TRUE(execute("MP_calcPixelStructureDust", src) == first);
    int black = 0, kept = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            black += first.at(x, y, 0) == 0 ? 1 : 0;
            kept += first.at(x, y, 0) == 30000 ? 1 : 0;
        }
    EXPECT_GT(black, 0);
    EXPECT_LE(black, 12 * 12);
    EXPECT_EQ(black + kept, 64 * 48);
    settings(0.5f);
    EXPECT_TRUE(execute("MP_calcPixelStructureDust", src) == src);
}

// Cubify: a curve at 0 gives the source; at 1 the cube picture, black in the
// gaps between the cubes; the same settings give the same cubes.
TEST_F(StructureAnchors, CubifyCurveZeroAndOne)
{
    ASSERT_TRUE(FillKitTextures("2d_cubes"));
    const CPicture src = PhotoLikePicture(60, 40);
    const SOperatorEntry &cubify = OperatorEntry("MP_calcPixelCubify");
    cubify.neutral(&m_params);
    EXPECT_LE(MaxDifference(execute(cubify.kernel, src), src), 1);
    // The tightest spacing: the cubes' corners leave the gaps.
    const auto tight = [&] {
        cubify.active(&m_params);
        m_params.p[2][0] = 0.0f;
        SetCurve(&m_params, 3, 1.0f);
    };
    tight();
    const CPicture cubes = execute(cubify.kernel, src);
    tight();
    EXPECT_TRUE(execute(cubify.kernel, src) == cubes);
    int gaps = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            gaps += cubes.at(x, y, 0) == 0 && cubes.at(x, y, 1) == 0 && cubes.at(x, y, 2) == 0 ? 1 : 0;
    EXPECT_GT(gaps, 0);
    EXPECT_LT(gaps, 60 * 40 / 2);
}

// Particles repeat (fixed seeds, serial draws), soap and air bubbles of one
// run lie in different places, and strength 0 adds nothing. Few small
// sprites, so that the two kinds of bubbles do not both fill the picture.
TEST_F(StructureAnchors, ParticlesRepeatAndStrengthZeroAddsNothing)
{
    const CPicture src = PhotoLikePicture(48, 36);
    CPicture soap(48, 36);
    for (const char *kernel : {"MP_calcPixelSoapBubbles", "MP_calcPixelAirBubbles", "MP_calcPixelSnow"}) {
        SCOPED_TRACE(kernel);
        const SOperatorEntry &e = OperatorEntry(kernel);
        CPicture a(48, 36), b(48, 36), zero(48, 36);
        const auto settings = [&] {
            e.active(&m_params);
            m_params.p[0][0] = 0.05f;
            m_params.p[1][0] = 0.05f;
        };
        settings();
        ASSERT_EQ(RunOperator(kernel, src, a, m_params), 0);
        settings();
        ASSERT_EQ(RunOperator(kernel, src, b, m_params), 0);
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a == src);
        settings();
        m_params.p[2][0] = 0.0f;
        ASSERT_EQ(RunOperator(kernel, src, zero, m_params), 0);
        EXPECT_TRUE(zero == src);
        if (std::string(kernel) == "MP_calcPixelSoapBubbles") {
            soap = a;
        } else if (std::string(kernel) == "MP_calcPixelAirBubbles") {
            EXPECT_FALSE(a == soap);
        }
    }
}

// --- Double-precision references on the kit's textures ----------------------------

// Bilinear texel mix in double of one channel: wrapped or clamped.
double texel(const uint8_t *t, int tw, int th, double x, double y, int c, bool wrap)
{
    if (!wrap) {
        x = std::clamp(x, 0.0, tw - 1.0);
        y = std::clamp(y, 0.0, th - 1.0);
    }
    const double fx = std::floor(x), fy = std::floor(y);
    const auto index = [wrap](int i, int n) { return wrap ? ((i % n) + n) % n : std::min(i, n - 1); };
    const int x0 = index(static_cast<int>(fx), tw), x1 = index(static_cast<int>(fx) + 1, tw);
    const int y0 = index(static_cast<int>(fy), th), y1 = index(static_cast<int>(fy) + 1, th);
    const double ax = x - fx, ay = y - fy;
    const auto at = [&](int i, int j) { return t[(static_cast<size_t>(j) * tw + i) * 3 + c] * 256.0 / 65535.0; };
    return (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
}

double pictureSample(const CPicture &p, double x, double y, int c)
{
    x = std::clamp(x, 0.0, p.width - 1.0);
    y = std::clamp(y, 0.0, p.height - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
    const double ax = x - x0, ay = y - y0;
    return ((p.at(x0, y0, c) * (1 - ax) + p.at(x1, y0, c) * ax) * (1 - ay) +
            (p.at(x0, y1, c) * (1 - ax) + p.at(x1, y1, c) * ax) * ay) /
           65535.0;
}

// The cloth relief: the height g of the centred, repeated texture shifts the
// sample by (2 g - 1) D along the anti-diagonal and shades it by
// 1.8 g s + 1 - s.
TEST_F(StructureAnchors, ClothReliefAgainstADoublePrecisionReference)
{
    ASSERT_TRUE(FillKitTextures("2d_Fabric"));
    const MP_TextureView view = MP_GetTextureView(4, 3);
    ASSERT_TRUE(view);
    const CPicture src = RampPicture(32, 24);
    SetOperatorDefaults(&m_params, 4);
    m_params.p[1][0] = 0.2f; // scale 2
    m_params.p[2][0] = 0.7f;
    m_params.p[3][0] = 0.15f; // displacement 3 pixels
    const CPicture dst = execute("MP_calcPixelStructureCloth", src);
    const double S = 2.0, s = 0.7, D = 20.0 * 0.15;
    const double k = S / 24.0, su = view.width * k, sv = view.height * k;
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const double u = x * su - 0.5 * 32 * su, v = y * sv - 0.5 * 24 * sv;
            const double g = texel(view.Texels8(), view.width, view.height, u, v, 1, true);
            const double d = (2.0 * g - 1.0) * D;
            const double f = 1.8 * g * s + (1.0 - s);
            for (int c = 0; c < 3; ++c) {
                const double e = std::clamp(f * pictureSample(src, x - d, y + d, c), 0.0, 1.0) * 65535.0;
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(dst.at(x, y, c) - e))));
            }
        }
    EXPECT_LE(worst, 3);
}

// The double exposure: the visible half of the texture, its saturation
// shifted by e, its contrast set to d, mixed by c and weighed by the curve.
TEST_F(StructureAnchors, DoubleExposureAgainstADoublePrecisionReference)
{
    ASSERT_TRUE(FillKitTextures("an_double"));
    const MP_TextureView view = MP_GetTextureView(281, 3);
    ASSERT_TRUE(view);
    const CPicture src = PhotoLikePicture(32, 24);
    const double c = 0.6, d = 1.4, shift = 0.6, K = 0.7, px = 0.3, py = 0.6;
    for (const bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = 1.0f / 11.0f; // slot 281
        m_params.p[1][0] = 0.8f;
        m_params.p[2][0] = 0.7f;
        m_params.p[3][0] = 0.8f;
        m_params.p[4][0] = static_cast<float>(px);
        m_params.p[4][1] = static_cast<float>(py);
        SetCurve(&m_params, 5, static_cast<float>(K));
        if (full)
            m_params.p[7][0] = kShapeFull;
        const CPicture dst = execute("MP_calcPixelStructureDouble", src);
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const double u = (x * (0.5 / 32) + (1 - px) * 0.5) * view.width;
                const double v = (y / 24.0 * 0.5 + (1 - py) * 0.5) * view.height;
                double T[3];
                for (int k = 0; k < 3; ++k)
                    T[k] = texel(view.Texels8(), view.width, view.height, u, v, k, false);
                const double V = std::max({T[0], T[1], T[2]});
                const double delta = std::max(V - std::min({T[0], T[1], T[2]}), 0.001);
                double shifted[3] = {T[0], T[1], T[2]};
                if (V > 0.0) {
                    double hue = T[0] == V ? (T[1] - T[2]) / delta
                                           : (T[1] == V ? (T[2] - T[0]) / delta + 2.0 : (T[0] - T[1]) / delta + 4.0);
                    hue *= 60.0;
                    if (hue < 0.0)
                        hue += 360.0;
                    const double sat = std::clamp(delta / V + shift, 0.001, 1.0);
                    const double h6 = hue / 60.0;
                    const int sector = static_cast<int>(std::floor(h6));
                    const double f = h6 - sector;
                    const double lo = V * (1 - sat), fall = V * (1 - sat * f), rise = V * (1 - (1 - f) * sat);
                    const double rgb[6][3] = {{V, rise, lo}, {fall, V, lo}, {lo, V, rise},
                                              {lo, fall, V}, {rise, lo, V}, {V, lo, fall}};
                    if (sector >= 0 && sector < 6)
                        std::copy(rgb[sector], rgb[sector] + 3, shifted);
                }
                for (int k = 0; k < 3; ++k) {
                    const double s = src.at(x, y, k) / 65535.0;
                    double m = s * (1 - c) + ((shifted[k] - 0.5) * d + 0.5) * c;
                    if (!full)
                        m = std::clamp(m, 0.0, 1.0);
                    const double e = std::clamp(s * (1 - K) + m * K, 0.0, 1.0) * 65535.0;
                    worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(dst.at(x, y, k) - e))));
                }
            }
        EXPECT_LE(worst, 3) << (full ? "full task" : "reduced task");
    }
}

} // namespace
