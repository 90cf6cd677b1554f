// Lens glow and flare, fault exposure and light border, rainbow, flash and
// polar light, run by kernel name, against double-precision models of their
// formulas on pictures of at most 32 x 24 and the edge cases of their rows.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/geometry/MP_calccl_lightfx.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lightfxtest {

using namespace testsupport;

class GeometryLightEffects : public COperatorTest
{
};

constexpr double kPi = 3.14159265358979;

int store(double v) { return v <= 0.0 ? 0 : (v >= 1.0 ? 65535 : static_cast<int>(65535.0 * v)); }

// --- Lens glow and lens flare -------------------------------------------------------

void setLens(MP_Params *p, float intensity, float size, float shape, float x, float y)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = intensity;
    p->p[1][0] = size;
    p->p[2][0] = shape;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 0.6f;
    p->p[5][0] = x;
    p->p[5][1] = y;
    p->p[6][2] = 1.0f;
    p->p[6][3] = 0.8f;
    p->p[6][4] = 0.5f;
}

double profileWeight(int profile, double v)
{
    const double u = 1.0 - v;
    switch (profile) {
    case 1: return u < 0.9 ? u / 0.9 : 1.0 - 10.0 * (u - 0.9);
    case 2: return v * v;
    case 3: {
        const double z = 1.0 - std::sqrt(std::sqrt(v * v * v));
        return z < 0.9 ? z / 0.9 : 1.0 - 10.0 * (z - 0.9);
    }
    case 4: return u < 0.9 ? 0.0 : (u < 0.95 ? 20.0 * (u - 0.9) : 1.0 - 20.0 * (u - 0.95));
    case 5: return v * v * v * v;
    default: return 0.0;
    }
}

// The flare of a record in double precision, over the elements first..end-1.
CPicture flareReference(const CPicture &src, const MP_Params &p, int first, int end)
{
    int count = 0;
    const SLensElement *table = MP_LensFlareElements(&count);
    const int w = src.width, h = src.height;
    const double I = 2.0 * p.p[0][0];
    const double e = 4.0 * (0.5 + 0.8 * (p.p[2][0] - 0.5));
    const double q = 3.0 + std::trunc(47.0 * (p.p[3][0] + 0.01));
    const double a = p.p[4][0];
    const double cx = p.p[5][0] * w, cy = p.p[5][1] * h;
    double col[3];
    double len = 0.0;
    for (int c = 0; c < 3; ++c) {
        col[c] = p.p[6][2 + c] + 0.001;
        len += col[c] * col[c];
    }
    CPicture out(w, h);
    out.fill([&](int x, int y, int c) {
        double v = src.at(x, y, c) / 65535.0;
        for (int k = first; k < end; ++k) {
            const SLensElement &el = table[k];
            const double xc = cx + (w * 0.5 - cx) * el.t, yc = cy + (h * 0.5 - cy) * el.t;
            const double r = 2.0 * p.p[1][0] * std::min(w, h) * 0.5 * el.f;
            if (!(yc - r <= y && y <= yc + r) || x < std::trunc(xc - r) || x > std::trunc(xc + r))
                continue;
            const double dx = xc - x, dy = yc - y;
            const double d = std::pow(std::fabs(dx), e) + std::pow(std::fabs(dy), e);
            const double Re = std::pow(r, e);
            const double inner = el.profile == 4 ? std::pow(0.85 * r, e) : 0.0;
            if (!(d < Re) || !(d > inner))
                continue;
            const double g = ((a * std::sin(q * std::atan2(dy, dx)) * 0.5 + 0.5) * el.rays + (1.0 - el.rays))
                           * (1.0 - std::sqrt(d / Re));
            v += profileWeight(el.profile, g) * I * col[c] / std::sqrt(len) * el.colour[c];
        }
        return static_cast<uint16_t>(store(v));
    });
    return out;
}

TEST_F(GeometryLightEffects, LensTablesAndProfiles)
{
    int glow = 0, flare = 0;
    const SLensElement *g = MP_LensGlowElements(&glow);
    const SLensElement *f = MP_LensFlareElements(&flare);
    ASSERT_EQ(glow, 2);
    ASSERT_EQ(flare, 20);
    // The flare's elements 3 and 4 are the glow's at colour 0.8.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(f[3 + k].profile, g[k].profile);
        EXPECT_EQ(f[3 + k].rays, g[k].rays);
        EXPECT_FLOAT_EQ(f[3 + k].colour[0], 0.8f * g[k].colour[0]);
    }
    EXPECT_FLOAT_EQ(f[19].t, 3.3f);
    for (int profile = 0; profile <= 6; ++profile)
        for (const float v : {0.0f, 0.04f, 0.07f, 0.3f, 0.92f, 1.0f})
            EXPECT_NEAR(MP_LensProfileWeight(profile, v), profileWeight(profile, v), 1e-5) << profile << " " << v;
}

// The sum over the twenty elements, each with its rows and columns, shape
// 0.4, 2 and 3.6.
TEST_F(GeometryLightEffects, FlareIsTheElementSum)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const float shape : {0.0f, 0.5f, 1.0f}) {
        setLens(&m_params, 0.5f, 0.35f, shape, 0.3f, 0.35f);
        const CPicture dst = run("MP_calcPixelLensFlare", src);
        const CPicture expected = flareReference(src, m_params, 0, 20);
        EXPECT_LE(MaxDifference(dst, expected), 2) << "shape " << shape;
        EXPECT_FALSE(dst == KeptPixels(src));
    }
}

// A pixel on an element's centre gets nothing from it in the flare: with the
// light source on pixel (8, 6) the flare leaves a hole there, the glow is
// brightest there.
TEST_F(GeometryLightEffects, FlarePixelOnAnElementCentreGetsNothingFromIt)
{
    const CPicture src = FlatPicture(32, 24, 2000, 2000, 2000);
    setLens(&m_params, 0.4f, 0.5f, 0.5f, 8.0f / 32.0f, 6.0f / 24.0f);
    const CPicture flare = run("MP_calcPixelLensFlare", src);
    setLens(&m_params, 0.4f, 0.5f, 0.5f, 8.0f / 32.0f, 6.0f / 24.0f);
    const CPicture glow = run("MP_calcPixelLensGlow", src);
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(flare.at(8, 6, c) + 1000, flare.at(9, 6, c)) << c;
        EXPECT_GE(glow.at(8, 6, c), glow.at(9, 6, c)) << c;
    }
    EXPECT_LE(MaxDifference(flare, flareReference(src, m_params, 0, 20)), 2);
}

// Elements 17 to 19 lie beyond the mirrored point: with the source in a
// corner they leave the picture and add nothing; near the centre they do.
TEST_F(GeometryLightEffects, FlareElementsBeyondTheMirrorPointAreCulled)
{
    const CPicture src = PhotoLikePicture(32, 24);
    setLens(&m_params, 0.5f, 0.2f, 0.5f, 0.0f, 0.0f);
    const CPicture corner = run("MP_calcPixelLensFlare", src);
    EXPECT_LE(MaxDifference(corner, flareReference(src, m_params, 0, 17)), 2);
    EXPECT_TRUE(flareReference(src, m_params, 0, 17) == flareReference(src, m_params, 0, 20));
    setLens(&m_params, 0.5f, 0.2f, 0.5f, 0.45f, 0.45f);
    EXPECT_FALSE(flareReference(src, m_params, 0, 17) == flareReference(src, m_params, 0, 20));
    EXPECT_LE(MaxDifference(run("MP_calcPixelLensFlare", src), flareReference(src, m_params, 0, 20)), 2);
}

// --- Fault exposure and light border --------------------------------------------------

// Puts an 8-bit (itemSize 3) or 16-bit (6) texture of one colour into a slot.
void putTexture(int slot, int w, int h, int itemSize, const uint8_t rgb[3])
{
    MP_UI_AllocTextureData(slot, w, h, itemSize, 1);
    auto *bytes = static_cast<uint8_t *>(MP_UI_GetTexturePointer(slot));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) {
            if (itemSize == 3)
                bytes[i * 3 + c] = rgb[c];
            else
                reinterpret_cast<uint16_t *>(bytes)[i * 3 + c] = static_cast<uint16_t>(rgb[c] * 257);
        }
}

// The slots of both families emptied before and after each test, so that
// the kit fills them again from the texture maker when it needs them.
class TextureLight : public GeometryLightEffects
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        GeometryLightEffects::TearDown();
    }
    static void clear()
    {
        for (int k = 0; k < 10; ++k) {
            MP_UI_FreeTextureData(MP_FAULT_EXPOSURE_SLOTS + k);
            MP_UI_FreeTextureData(MP_LIGHT_BORDER_SLOTS + k);
        }
    }
};

// Runs by kernel name on the slots as the test filled them (the kit's run
// would put the texture maker's pictures there).
CPicture runOnOwnTextures(const char *kernel, const CPicture &src, MP_Params &p)
{
    CPicture dst(src.width, src.height);
    EXPECT_EQ(MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                  src.data(), dst.data(), 6, 6, &p, -1, 0.0f, 1.0f),
              0);
    return dst;
}

void setTexture(MP_Params *p, float choice, float scale, float sharp, float blurred)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = choice;
    p->p[1][0] = scale;
    p->p[2][0] = 0.0f;
    p->p[3][0] = sharp;
    p->p[4][0] = blurred;
    p->p[5][0] = 0.5f;
    p->p[6][0] = 0.5f;
    SetCurve(p, 7, 1.0f);
}

// Slider 0.05 still takes the first texture, slider 1 the tenth; a slider
// that picks an empty slot gives -1 and leaves the destination untouched.
TEST_F(TextureLight, SliderPicksBaseAndBasePlusNine)
{
    const uint8_t orange[3] = {200, 100, 50};
    const CPicture src = PhotoLikePicture(16, 12);
    const CPicture before = FlatPicture(16, 12, 1, 2, 3);
    struct Case { const char *kernel; int base; };
    for (const Case &k : {Case{"MP_calcPixelFaultExposure", 680}, Case{"MP_calcPixelLightBorder", 630}}) {
        for (const int filled : {0, 9}) {
            putTexture(k.base + filled, 8, 8, 3, orange);
            struct Slider { float value; int slot; };
            for (const Slider &s : {Slider{0.0f, 0}, Slider{0.05f, 0}, Slider{0.94f, 8}, Slider{1.0f, 9}}) {
                setTexture(&m_params, s.value, 0.2f, 0.8f, 0.0f);
                CPicture dst = before;
                const int result = MP_UI_executeKernel(k.kernel, 16, 12, src.data(), dst.data(), 6, 6, &m_params,
                                                       -1, 0.0f, 1.0f);
                if (s.slot == filled) {
                    EXPECT_EQ(result, 0) << k.kernel << " " << s.value;
                    EXPECT_FALSE(dst == before);
                } else {
                    EXPECT_EQ(result, -1) << k.kernel << " " << s.value;
                    EXPECT_TRUE(dst == before) << k.kernel << " " << s.value;
                }
            }
            MP_UI_FreeTextureData(k.base + filled);
        }
    }
}

// Only 8-bit texels are read: a slot holding 16-bit texels (an add-on's file
// in another format) would be read as twice its size; it gives -1 with the
// destination untouched.
TEST_F(TextureLight, SixteenBitSlotIsRefused)
{
    const uint8_t orange[3] = {200, 100, 50};
    const CPicture src = PhotoLikePicture(16, 12);
    const CPicture before = FlatPicture(16, 12, 1, 2, 3);
    for (const auto &[kernel, base] : {std::pair{"MP_calcPixelFaultExposure", 680}, {"MP_calcPixelLightBorder", 630}}) {
        putTexture(base, 8, 8, 6, orange);
        setTexture(&m_params, 0.0f, 0.2f, 0.8f, 0.5f);
        CPicture dst = before;
        EXPECT_EQ(MP_UI_executeKernel(kernel, 16, 12, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f), -1);
        EXPECT_TRUE(dst == before) << kernel;
    }
}

// A texture of one colour stays one colour through the turn: the sharp pass
// against its formula, hue and saturation sliders at 0.5 keeping the colour.
// With scale 0 the texture covers the picture exactly and its first row
// (texture row 0) carries no light.
TEST_F(TextureLight, SharpPassLightensByTheFormula)
{
    const uint8_t orange[3] = {200, 100, 50};
    const CPicture src = PhotoLikePicture(32, 24);
    for (const auto &[kernel, base] : {std::pair{"MP_calcPixelFaultExposure", 680}, {"MP_calcPixelLightBorder", 630}}) {
        putTexture(base, 40, 30, 3, orange);
        for (const float k : {0.3f, 1.0f}) {
            setTexture(&m_params, 0.0f, 0.0f, k, 0.0f);
            const CPicture dst = runOnOwnTextures(kernel, src, m_params);
            const double gamma = 1.0 + 1.2 * k;
            int worst = 0;
            for (int y = 1; y < 23; ++y)
                for (int x = 1; x < 31; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const double s = src.at(x, y, c) / 65535.0;
                        const double t = orange[c] * 256.0 / 65535.0;
                        const double e = (1.0 - k * t) * s + k * t * std::pow(s, gamma) + k * t;
                        worst = std::max(worst, std::abs(dst.at(x, y, c) - store(e)));
                    }
            EXPECT_LE(worst, 2) << kernel << " strength " << k;
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::abs(dst.at(x, 0, c) - src.at(x, 0, c)), 1) << kernel << " first row";
        }
        MP_UI_FreeTextureData(base);
    }
}

// Black texels never change the picture, whatever the shifts; strengths 0
// leave it as it is.
TEST_F(TextureLight, BlackTexelsAndZeroStrengthsKeepThePicture)
{
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t orange[3] = {200, 100, 50};
    const CPicture src = PhotoLikePicture(32, 24);
    putTexture(680, 16, 16, 3, black);
    setTexture(&m_params, 0.0f, 0.3f, 1.0f, 1.0f);
    m_params.p[5][0] = 0.9f;
    m_params.p[6][0] = 1.0f;
    EXPECT_LE(MaxDifference(runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params), src), 1);
    putTexture(680, 16, 16, 3, orange);
    setTexture(&m_params, 0.0f, 0.3f, 0.0f, 0.0f);
    EXPECT_TRUE(runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params) == KeptPixels(src));
}

// The turned texture is kept between runs; texels changed in place in the
// slot, or another turn, are turned afresh.
TEST_F(TextureLight, KeptTurnFollowsTheSlotsTexels)
{
    const uint8_t orange[3] = {200, 100, 50};
    const CPicture src = PhotoLikePicture(32, 24);
    putTexture(680, 16, 16, 3, orange);
    setTexture(&m_params, 0.0f, 0.3f, 1.0f, 0.2f);
    const CPicture lit = runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params);
    EXPECT_GT(MaxDifference(lit, src), 1000);
    setTexture(&m_params, 0.0f, 0.3f, 1.0f, 0.2f);
    EXPECT_TRUE(runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params) == lit);
    setTexture(&m_params, 0.0f, 0.3f, 1.0f, 0.2f);
    m_params.p[2][0] = 0.125f;
    EXPECT_FALSE(runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params) == lit);
    std::fill_n(static_cast<uint8_t *>(MP_UI_GetTexturePointer(680)), 16 * 16 * 3, uint8_t{0});
    setTexture(&m_params, 0.0f, 0.3f, 1.0f, 0.2f);
    EXPECT_LE(MaxDifference(runOnOwnTextures("MP_calcPixelFaultExposure", src, m_params), src), 1);
}

// --- Rainbow ---------------------------------------------------------------------------

const int kSpectrum[23][3] = {
    {0, 0, 0},     {135, 2, 127}, {125, 6, 182},  {69, 21, 228},  {18, 57, 244},  {8, 118, 249},
    {4, 183, 238}, {5, 229, 203}, {9, 248, 143},  {27, 253, 78},  {70, 254, 31},  {135, 254, 10},
    {196, 252, 5}, {235, 247, 4}, {250, 234, 4},  {253, 209, 4},  {254, 172, 5},  {254, 126, 11},
    {253, 83, 19}, {253, 49, 25}, {250, 26, 21},  {176, 12, 12},  {0, 0, 0},
};

void setRainbow(MP_Params *p, float intensity, float size, float width, float start, float end, float cx, float cy)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = intensity;
    p->p[1][0] = size;
    p->p[2][0] = width;
    p->p[3][0] = start;
    p->p[4][0] = end;
    p->p[5][0] = cx;
    p->p[5][1] = cy;
}

CPicture rainbowReference(const CPicture &src, const MP_Params &p)
{
    const int w = src.width, h = src.height;
    const double I = p.p[0][0];
    const double rho = 1.0 - (0.01 + 0.24 * p.p[2][0]);
    const double dmax = std::max(w, h);
    const double r1 = p.p[1][0] * dmax * rho, r2 = p.p[1][0] * dmax * (2.0 - rho);
    const double a0 = 0.4 * p.p[3][0];
    const double e0 = 0.5 - (0.4 * p.p[4][0] + 0.1);
    const double cx = p.p[5][0] * w, cy = (p.p[5][1] + 0.3) * h;
    CPicture out(w, h);
    out.fill([&](int x, int y, int c) {
        const double s = src.at(x, y, c) / 65535.0;
        const double dx = cx - x, dy = cy - y, m = dx * dx + dy * dy;
        if (!(r1 * r1 < m && m < r2 * r2))
            return static_cast<uint16_t>(store(s));
        const double alpha = std::atan2(dy, dx) / kPi;
        if (!(a0 <= alpha && alpha <= 1.0 - e0))
            return static_cast<uint16_t>(store(s));
        const double t = (std::sqrt(m) / r2 * (2.0 - rho) - rho) / (2.0 - 2.0 * rho);
        const double g = (std::sin(6.35 * kPi * alpha) + std::cos(5.39 * kPi * alpha)) * 0.03 + 1.0;
        const double u = t > 0.5 ? 0.5 + 0.5 * std::pow((t - 0.5) * 2.0, g) : 0.5 - 0.5 * std::pow((0.5 - t) * 2.0, g);
        const double v = 22.0 * u;
        double b = std::pow(std::max(0.0, 1.0 - std::fabs(v - 11.0) / 11.0), 0.85);
        const int k = std::min(static_cast<int>(v), 21);
        const double f = v - k;
        const double S = (kSpectrum[k][c] * (1.0 - f) + kSpectrum[k + 1][c] * f) / 256.0;
        if (alpha < a0 + 0.1)
            b *= std::pow((alpha - a0) * 10.0, 0.75);
        if (alpha > 0.9 - e0)
            b *= std::pow(std::max(0.0, 1.0 - 10.0 * (alpha - (0.9 - e0))), 0.75);
        const double A = ((std::cos(5.73 * kPi * alpha) + std::sin(7.31 * kPi * alpha)) * 0.5 * 0.29 + 0.3) * b;
        return static_cast<uint16_t>(store(s + (S * (1.0 - A) + 0.5 * A) * b * I));
    });
    return out;
}

// The band against its formula: the whole upper half circle (arc 0 and 1),
// only its top (1 and 0), around the centre 0.8 h of slider 0.5.
TEST_F(GeometryLightEffects, RainbowBandArcEndsAndCentre)
{
    const CPicture src = PhotoLikePicture(32, 24);
    struct Case { float start, end; };
    for (const Case &k : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.3f, 0.6f}}) {
        setRainbow(&m_params, 0.9f, 0.45f, 0.8f, k.start, k.end, 0.5f, 0.5f);
        const CPicture dst = run("MP_calcPixelRegenbogen", src);
        const CPicture expected = rainbowReference(src, m_params);
        EXPECT_LE(MaxDifference(dst, expected), 2) << k.start << " " << k.end;
        EXPECT_FALSE(dst == KeptPixels(src));
        // Outside the arc's angles the picture is kept: α below 0.4 lies left
        // of the line from the centre (16, 19.2) at 72 degrees.
        if (k.start == 1.0f) {
            const CPicture kept = KeptPixels(src);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    const double alpha = std::atan2(19.2 - y, 16.0 - x) / kPi;
                    if (alpha >= 0.39 && alpha <= 0.61)
                        continue;
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(dst.at(x, y, c), kept.at(x, y, c)) << x << "," << y;
                    }
                }
        }
    }
    // Size 0 and intensity 0 keep the picture.
    setRainbow(&m_params, 0.9f, 0.0f, 0.8f, 0.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_TRUE(run("MP_calcPixelRegenbogen", src) == KeptPixels(src));
    setRainbow(&m_params, 0.0f, 0.45f, 0.8f, 0.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_TRUE(run("MP_calcPixelRegenbogen", src) == KeptPixels(src));
}

// Where the band position reaches 22 in floats, entry k + 1 of the index
// held to 21 is the last entry: no read past the table.
TEST_F(GeometryLightEffects, RainbowSpectrumIndexHeldToItsTable)
{
    struct Case { float v; float r, g, b; };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 0.0f},
                          {1.0f, 135.0f / 256, 2.0f / 256, 127.0f / 256},
                          {21.5f, 88.0f / 256, 6.0f / 256, 6.0f / 256},
                          {22.0f, 0.0f, 0.0f, 0.0f},
                          {std::nextafter(22.0f, 23.0f), 0.0f, 0.0f, 0.0f},
                          {-0.5f, 0.0f, 0.0f, 0.0f}};
    for (const Case &k : cases) {
        float r, g, b;
        MP_RainbowSpectrum(k.v, &r, &g, &b);
        EXPECT_FLOAT_EQ(r, k.r) << k.v;
        EXPECT_FLOAT_EQ(g, k.g) << k.v;
        EXPECT_FLOAT_EQ(b, k.b) << k.v;
    }
}

// --- Flash -------------------------------------------------------------------------------

void setFlash(MP_Params *p, float variant)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.6f;
    p->p[3][0] = 0.2f;
    p->p[4][0] = 0.6f;
    p->p[5][0] = variant;
    p->p[6][0] = 0.2f;
    p->p[6][1] = 0.05f;
    p->p[6][2] = 0.7f;
    p->p[6][3] = 0.95f;
    p->p[7][2] = 0.8f;
    p->p[7][3] = 0.85f;
    p->p[7][4] = 1.0f;
}

// The variant slider picks one of 1,001 bolts: the same value gives the same
// bolt whatever the engine's seed was, neighbouring values other bolts.
TEST_F(GeometryLightEffects, FlashVariantsAreRepeatableBolts)
{
    const CPicture src = FlatPicture(32, 24, 3000, 3000, 5000);
    std::vector<CPicture> bolts;
    for (const float variant : {0.0f, 0.001f, 0.5f, 1.0f}) {
        setFlash(&m_params, variant);
        MP_UI_SetRandomSeed(7);
        const CPicture first = run("MP_calcPixelFlash", src);
        setFlash(&m_params, variant);
        MP_UI_SetRandomSeed(12345);
        EXPECT_TRUE(run("MP_calcPixelFlash", src) == first) << variant;
        EXPECT_EQ(flashes, 0);
        for (const CPicture &other : bolts)
            EXPECT_FALSE(other == first) << variant;
        bolts.push_back(first);
    }
    // 0.0009 is one advance short of 0.001 in the trunc: the first bolt.
    setFlash(&m_params, 0.0009f);
    EXPECT_TRUE(run("MP_calcPixelFlash", src) == bolts[0]);
}

// Equal start and end points walk nowhere: nothing is drawn and nothing is
// divided by their distance.
TEST_F(GeometryLightEffects, FlashWithEqualPointsDrawsNothing)
{
    const CPicture src = PhotoLikePicture(32, 24);
    setFlash(&m_params, 0.3f);
    m_params.p[6][2] = m_params.p[6][0];
    m_params.p[6][3] = m_params.p[6][1];
    EXPECT_TRUE(run("MP_calcPixelFlash", src) == KeptPixels(src));
}

// The region shapes stop the streaks where their opacity is 0, and the
// blend keeps every pixel outside all shapes as its source: the aura, which
// spreads from the streaks across a shape's border, stays inside the shapes
// too. (Applied to the streaks alone, the shapes would let it leak out.)
TEST_F(GeometryLightEffects, FlashAuraStaysInsideItsRegionShapes)
{
    const CPicture src = PhotoLikePicture(40, 24);
    auto bolt = [&](bool shaped) {
        setFlash(&m_params, 0.3f);
        m_params.p[3][0] = 1.0f; // an aura some 10 pixels wide
        m_params.p[6][0] = 0.35f;
        m_params.p[6][1] = 0.0f;
        m_params.p[6][2] = 0.35f;
        m_params.p[6][3] = 1.0f;
        if (shaped) {
            // One additive ellipse in the left half.
            const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
            std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[9]);
        }
        return run("MP_calcPixelFlash", src);
    };
    const CPicture kept = KeptPixels(src);
    auto rightHalfChanged = [&](const CPicture &dst) {
        for (int y = 0; y < 24; ++y)
            for (int x = 20; x < 40; ++x)
                for (int c = 0; c < 3; ++c)
                    if (dst.at(x, y, c) != kept.at(x, y, c))
                        return true;
        return false;
    };
    ASSERT_TRUE(rightHalfChanged(bolt(false))) << "without shapes the aura reaches the right half";
    const CPicture shaped = bolt(true);
    EXPECT_FALSE(rightHalfChanged(shaped));
    EXPECT_FALSE(shaped == kept) << "the bolt is drawn inside the shape";
}

std::vector<float> s_progress;
void recordProgress(int, float progress) { s_progress.push_back(progress); }
size_t s_refusedBytes = 0;
bool refuseThatSize(size_t bytes) { return bytes == s_refusedBytes; }

// Without its light buffer or its work image the flash draws nothing,
// returns -1 with the destination untouched and still ends its progress.
TEST_F(GeometryLightEffects, FlashWithoutABufferEndsItsProgress)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const CPicture before = FlatPicture(32, 24, 1, 2, 3);
    const size_t pixels = 32 * 24;
    for (const size_t refused : {pixels * 12, pixels * 6}) {
        setFlash(&m_params, 0.3f);
        CPicture dst = before;
        MP_ClearBuffer();
        s_refusedBytes = refused;
        s_progress.clear();
        MP_SetProgressSink(recordProgress);
        MP_SetAllocationRefusal(refuseThatSize);
        const int result = MP_UI_executeKernel("MP_calcPixelFlash", 32, 24, src.data(), dst.data(), 6, 6, &m_params,
                                               0, 0.25f, 0.5f);
        MP_SetAllocationRefusal(nullptr);
        MP_SetProgressSink(nullptr);
        EXPECT_EQ(result, -1) << refused;
        EXPECT_TRUE(dst == before) << refused;
        ASSERT_FALSE(s_progress.empty()) << refused;
        EXPECT_FLOAT_EQ(s_progress.back(), 0.75f) << refused;
    }
}

// The five stage times are printed while the kernel output is on, and only then.
TEST_F(GeometryLightEffects, FlashPrintsItsStageTimesWithTheKernelOutput)
{
    const CPicture src = PhotoLikePicture(16, 12);
    for (const int on : {1, 0}) {
        MP_UI_SetShowExecuteKernelOutput(on);
        setFlash(&m_params, 0.3f);
        CPicture dst(16, 12);
        ::testing::internal::CaptureStdout();
        MP_UI_executeKernel("MP_calcPixelFlash", 16, 12, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f);
        const std::string out = ::testing::internal::GetCapturedStdout();
        for (const char *stage : {" ms Clear Buffer\r\n", " ms Calc Streaks\r\n", " ms Add Streaks to Image\r\n",
                                  " ms gauss-soften Aura\r\n", " ms Add Aura to Image\r\n"})
            EXPECT_EQ(out.find(stage) != std::string::npos, on == 1) << stage;
    }
    MP_UI_SetShowExecuteKernelOutput(0);
}

void cancelAtFirstMessage(int, float progress)
{
    s_progress.push_back(progress);
    MP_UI_SetIsCalculatingCancelRequest(1);
}

// A long bolt reports progress while it is generated and stops at a cancel
// request, leaving the destination as it was.
TEST_F(GeometryLightEffects, LongFlashShowsProgressAndStopsOnCancel)
{
    constexpr int kW = 200, kH = 150;
    const CPicture src = PhotoLikePicture(kW, kH);
    setFlash(&m_params, 0.3f);
    m_params.p[1][0] = 1.0f;
    m_params.p[2][0] = 1.0f;
    m_params.p[6][0] = 0.0f;
    m_params.p[6][1] = 0.0f;
    m_params.p[6][2] = 1.0f;
    m_params.p[6][3] = 1.0f;
    s_progress.clear();
    MP_SetProgressSink(recordProgress);
    CPicture full(kW, kH);
    ASSERT_EQ(MP_UI_executeKernel("MP_calcPixelFlash", kW, kH, src.data(), full.data(), 6, 6, &m_params, 0, 0.0f,
                                  1.0f),
              0);
    MP_SetProgressSink(nullptr);
    ASSERT_GE(s_progress.size(), 4u);
    EXPECT_GT(s_progress.front(), 0.0f);
    EXPECT_LT(s_progress.front(), 0.1f) << "a message while the bolt is generated";
    EXPECT_TRUE(std::is_sorted(s_progress.begin(), s_progress.end()));

    const CPicture before = FlatPicture(kW, kH, 1, 2, 3);
    CPicture dst = before;
    s_progress.clear();
    MP_SetProgressSink(cancelAtFirstMessage);
    const int result =
        MP_UI_executeKernel("MP_calcPixelFlash", kW, kH, src.data(), dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f);
    MP_SetProgressSink(nullptr);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(result, MP_RESULT_CANCELLED);
    EXPECT_TRUE(dst == before);
    EXPECT_EQ(flashes, 0);
}

// --- Polar light --------------------------------------------------------------------------

void setPolar(MP_Params *p, float x1, float y1, float x2, float y2, float waviness)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = waviness;
    p->p[3][0] = 0.1f;
    p->p[4][0] = x1;
    p->p[4][1] = y1;
    p->p[4][2] = x2;
    p->p[4][3] = y2;
    p->p[5][2] = 0.3f;
    p->p[5][3] = 1.0f;
    p->p[5][4] = 0.5f;
}

// A still curtain (waviness 0: every sine is 0) in double precision: at step
// i the column dx t + x1, brightness W K with K = 0.4 fade, a curtain of
// 0.7 d h (1 - 0.8 Y / h) rows hung from the line.
CPicture polarReference(const CPicture &src, const MP_Params &p)
{
    const int w = src.width, h = src.height;
    const double W = 25.0 * p.p[0][0];
    const double d = p.p[1][0];
    const double x1 = w * p.p[4][0], y1 = h * p.p[4][1];
    const double dx = w * p.p[4][2] - x1, dy = h * p.p[4][3] - y1;
    const double Ns = std::max(1.0, 10.0 * std::sqrt(dx * dx + dy * dy));
    const int curtain[13] = {1, 7, 18, 35, 56, 81, 102, 119, 134, 145, 152, 112, 1};
    std::vector<int> sum(src.pixels.begin(), src.pixels.end());
    double last = dx > 0 ? -1e9 : (dx < 0 ? 1e9 : 0.0);
    for (int i = 0; i < Ns; ++i) {
        const double t = i / Ns;
        const double F = dx * t + x1;
        if ((dx > 0 && F <= last) || (dx < 0 && F >= last))
            continue;
        const int Hx = static_cast<int>(F);
        if (Hx <= 0 || Hx >= w - 1)
            continue;
        last = F;
        const double q = std::fabs(0.5 * Ns - i) / (0.5 * Ns);
        const double K = (1.0 - q * q) * 0.4;
        if (!(K * W > 0.05))
            continue;
        const int Y = static_cast<int>(dy * t + y1);
        int Hc = static_cast<int>(0.7 * d * h * (1.0 - 0.8 * Y / h));
        const double step = Hc < 1 ? 12.0 : 12.0 / Hc;
        const int half = Hc < 1 ? 0 : Hc >> 1;
        Hc = std::max(Hc, 1);
        const int T = Y - half;
        const double phi = F - Hx;
        for (int j = std::max(0, -T); j < Hc && T + j < h; ++j) {
            const double a = j * step;
            const int k = static_cast<int>(a);
            const int fr = static_cast<int>((a - k) * 256.0);
            const int v = (256 - fr) * curtain[k] + fr * curtain[k + 1];
            for (int c = 0; c < 3; ++c) {
                const double A = p.p[5][2 + c] * W * K * 256.0;
                int &l = sum[(static_cast<size_t>(T + j) * w + Hx) * 3 + c];
                int &r = sum[(static_cast<size_t>(T + j) * w + Hx + 1) * 3 + c];
                l = std::min(65535, l + ((static_cast<int>(A * (1.0 - phi)) * v) >> 16));
                r = std::min(65535, r + ((static_cast<int>(A * phi) * v) >> 16));
            }
        }
    }
    CPicture out(w, h);
    for (size_t i = 0; i < sum.size(); ++i)
        out.pixels[i] = static_cast<uint16_t>(sum[i]);
    return out;
}

// One still curtain, left to right and right to left (the curtain then runs
// from right to left without stepping back).
TEST_F(GeometryLightEffects, PolarCurtainAgainstItsFormula)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const bool rightToLeft : {false, true}) {
        if (rightToLeft)
            setPolar(&m_params, 0.9f, 0.5f, 0.1f, 0.7f, 0.0f);
        else
            setPolar(&m_params, 0.1f, 0.7f, 0.9f, 0.5f, 0.0f);
        const CPicture dst = run("MP_calcPixelPolarLight", src);
        const CPicture expected = polarReference(src, m_params);
        EXPECT_FALSE(expected == src);
        EXPECT_LE(MaxDifference(dst, expected), 1) << (rightToLeft ? "right to left" : "left to right");
    }
    // A waving curtain stays within its rows and repeats.
    setPolar(&m_params, 0.9f, 0.5f, 0.1f, 0.7f, 0.8f);
    const CPicture waving = run("MP_calcPixelPolarLight", src);
    EXPECT_FALSE(waving == src);
    setPolar(&m_params, 0.9f, 0.5f, 0.1f, 0.7f, 0.8f);
    MP_UI_SetRandomSeed(99);
    EXPECT_TRUE(run("MP_calcPixelPolarLight", src) == waving);
}

// A base line of length 0 is one step at the start point, faded to nothing.
TEST_F(GeometryLightEffects, PolarLineOfLengthZeroDrawsNothing)
{
    const CPicture src = PhotoLikePicture(32, 24);
    setPolar(&m_params, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f);
    EXPECT_TRUE(run("MP_calcPixelPolarLight", src) == src);
}

// With separate buffers the light lands on the source, whatever the
// destination held before.
TEST_F(GeometryLightEffects, PolarLightWithSeparateBuffersStartsFromTheSource)
{
    const CPicture src = PhotoLikePicture(32, 24);
    setPolar(&m_params, 0.1f, 0.7f, 0.9f, 0.5f, 0.5f);
    CPicture inPlace = src;
    ASSERT_EQ(RunOperatorInPlace("MP_calcPixelPolarLight", inPlace, m_params), 0);
    setPolar(&m_params, 0.1f, 0.7f, 0.9f, 0.5f, 0.5f);
    CPicture dst = NoisePicture(32, 24, 11);
    ASSERT_EQ(RunOperator("MP_calcPixelPolarLight", src, dst, m_params), 0);
    EXPECT_TRUE(dst == inPlace);
}

// --- Progress -----------------------------------------------------------------------------

// One thread and 1280 rows: 20 blocks of 64 rows. Lens glow and flare report
// after every block of their render pass (none from the blend), the rainbow
// after blocks 0, 8 and 16, fault exposure and light border after each of
// their four passes, the flash while its bolt is generated (below 0.1) and
// then after its passes, the polar light not at all.
TEST_F(GeometryLightEffects, ProgressFollowsEachOperatorsCadence)
{
    std::vector<float> blocks;
    for (int k = 1; k <= 20; ++k)
        blocks.push_back(k * 64 / 1280.0f);
    const std::vector<float> eighth = {64 / 1280.0f, 576 / 1280.0f, 1088 / 1280.0f};
    const std::vector<float> quarters = {0.25f, 0.5f, 0.75f, 1.0f};
    const std::vector<float> flash = {0.1f, 0.2f, 0.9f, 1.0f};
    const std::vector<float> none;
    const struct
    {
        const char *kernel;
        const std::vector<float> &messages;
        bool generator; // messages of the bolt's generator come first
    } cases[] = {
        {"MP_calcPixelLensGlow", blocks, false},      {"MP_calcPixelLensFlare", blocks, false},
        {"MP_calcPixelRegenbogen", eighth, false},    {"MP_calcPixelFaultExposure", quarters, false},
        {"MP_calcPixelLightBorder", quarters, false}, {"MP_calcPixelFlash", flash, true},
        {"MP_calcPixelPolarLight", none, false},
    };
    ASSERT_TRUE(FillKitTextures("li_lierr"));
    ASSERT_TRUE(FillKitTextures("li_border"));
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    for (const auto &k : cases) {
        OperatorEntry(k.kernel).active(&m_params);
        // A layer method, so that the lens operators run their blend pass too.
        m_params.p[OperatorEntry(k.kernel).layerRow][0] = 3.0f;
        CPicture dst(4, 1280);
        EXPECT_EQ(RunRecordingProgress(k.kernel, src, dst, m_params), 0);
        const std::vector<float> &progress = RecordedProgress();
        ASSERT_GE(progress.size(), k.messages.size()) << k.kernel;
        const size_t first = progress.size() - k.messages.size();
        if (!k.generator) {
            ASSERT_EQ(first, 0u) << k.kernel;
        }
        for (size_t i = 0; i < first; ++i)
            EXPECT_LT(progress[i], 0.1f) << k.kernel << " generator message " << i;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << k.kernel;
        for (size_t i = 0; i < k.messages.size(); ++i)
            EXPECT_FLOAT_EQ(progress[first + i], k.messages[i]) << k.kernel << " message " << i;
    }
    for (int k = 0; k < 10; ++k) {
        MP_UI_FreeTextureData(MP_FAULT_EXPOSURE_SLOTS + k);
        MP_UI_FreeTextureData(MP_LIGHT_BORDER_SLOTS + k);
    }
}

} // namespace lightfxtest
