// Chalk drawing: the whole picture against a reference written here from the
// rules (colour map, detail table and map, dabs, texture, normalisation, and
// the to-image mix in double precision), the ground of a flat picture, the
// texture and dab steps, and the runs that must fail with the destination
// untouched: a chalk slot of 16-bit texels or of another size, a refused
// min/max filter. The dab maximum is the same for every thread count.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_interpol.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace testsupport;

// The operators are registered by the binary's environment (test_marks.cpp).

void chalkSettings(MP_Params *p, float texture, float detail, float dab, float lighten, float keep)
{
    OperatorEntry("MP_calcPixelChalkPaint").active(p);
    p->p[0][0] = texture;
    p->p[1][0] = detail;
    p->p[2][0] = dab;
    p->p[3][0] = lighten;
    p->p[4][0] = keep;
}

// The smoothing as the chalk drawing asks for it.
CPicture smoothed(const CPicture &src, const MP_Params &p)
{
    MP_Params s = p;
    s.p[0][0] = 1.0f;
    for (int i = 0; i < 6; ++i)
        s.p[1][2 * i] = 0.2f * i, s.p[1][2 * i + 1] = 1.0f;
    s.p[2][0] = 0.0f;
    s.p[2][1] = 100.0f;
    std::fill(std::begin(s.p[3]), std::end(s.p[3]), 0.0f);
    s.geometry_needed = 0;
    CPicture out(src.width, src.height);
    EXPECT_EQ(MP_calcPixelDeNoiseMinMax(src.width, src.height, src.data(), out.data(), 6, 6, &s), 0);
    return out;
}

int s_chalked = 0; // pixels of the last reference with chalk on them

CPicture referenceChalk(const CPicture &src, const MP_Params &p)
{
    const int w = src.width, h = src.height;
    const CPicture sm = smoothed(src, p);
    const int index = std::min(3, static_cast<int>(3.0f * p.p[0][0] + 0.05f));
    const MP_TextureView tex = MP_GetTextureView(510 + index, 3, 512, 512);
    // Colour map.
    const int k = static_cast<int>(16384.0f * p.p[3][0]);
    CPicture colour(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = (((k * 65535 + sm.at(x, y, c) * (16384 - k)) >> 14) + 1) / 65535.0;
            const double top = std::max({v[0], v[1], v[2]});
            for (int c = 0; c < 3; ++c)
                colour.at(x, y, c) = static_cast<uint16_t>(65535.0 * v[c] / top);
        }
    // Detail table and map.
    const double q = (1.0 - std::sqrt(p.p[1][0])) * 0.65 + 0.25;
    std::vector<int> detail(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto s = [&](int xx, int yy) {
                xx = std::clamp(xx, 0, w - 1), yy = std::clamp(yy, 0, h - 1);
                return sm.at(xx, yy, 0) + sm.at(xx, yy, 1) + sm.at(xx, yy, 2);
            };
            int D = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    D += (i || j) ? std::abs(s(x, y) - s(x + i, y + j)) : 0;
            const int i = (D >> 3) / 3;
            detail[size_t(y) * w + x] = static_cast<int>(std::max(0.0, std::pow(i / 65535.0, q) - 0.2) / 0.8 * 65535.0);
        }
    // Dabs: the largest value wins.
    const float smax = ((1.0f - p.p[2][0]) * 0.5f + 0.5f) * std::max(7.0f, 0.02f * std::max(w, h));
    std::vector<int> chalk(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int o = detail[size_t(y) * w + x];
            const int r = static_cast<int>(o * 1.5259022e-05f * smax);
            for (int dy = -r; dy <= r && r > 0; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int d2 = dx * dx + dy * dy;
                    if (d2 >= r * r || x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h)
                        continue;
                    int &cell = chalk[size_t(y + dy) * w + x + dx];
                    cell = std::max(cell, static_cast<int>((1.0f - d2 * (1.0f / (r * r))) * o));
                }
        }
    // Texture, normalisation.
    const float z = (20.0f * p.p[2][0] + 2.0f) * (index == 1 || index == 2 ? 0.4f : 1.0f);
    const float m = static_cast<float>(std::max(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int t = MP_tex2D8intBilinearSeemlessGToInt(512, 512, tex.Texels8(), (x / m - 0.5f) * 512 * z,
                                                             (y / m - 0.5f) * 512 * z);
            int &cell = chalk[size_t(y) * w + x];
            cell = ((t >> 2) * cell) >> 14;
        }
    const int G = *std::max_element(chalk.begin(), chalk.end());
    s_chalked = static_cast<int>(std::count_if(chalk.begin(), chalk.end(), [](int v) { return v > 0; }));
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double c = G == 0 ? 0.0 : std::min(65535.0, std::floor(chalk[size_t(y) * w + x] * 65535.0 / G)) / 65535.0;
            for (int ch = 0; ch < 3; ++ch) {
                const double ground = src.at(x, y, ch) * double(p.p[4][0]) + p.p[5][2 + ch] * 65535.0 * (1.0 - p.p[4][0]);
                out.at(x, y, ch) = static_cast<uint16_t>(std::clamp(colour.at(x, y, ch) * c + ground * (1.0 - c), 0.0, 65535.0));
            }
        }
    return out;
}

TEST(ChalkPaint, FollowsTheReferenceOnSmallPictures)
{
    CEngineStateGuard guard;
    ASSERT_TRUE(FillKitTextures("2d_chalk"));
    struct Case
    {
        int w, h;
        float texture, detail, dab, lighten, keep;
    };
    const Case cases[] = {
        {32, 24, 0.0f, 0.5f, 0.3f, 0.4f, 0.6f},  {32, 24, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f},
        {24, 32, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  {7, 5, 0.34f, 0.2f, 0.0f, 0.7f, 0.3f},
    };
    for (const Case &c : cases) {
        const CPicture src = c.w % 2 == 0 ? NoisePicture(c.w, c.h, 11) : CheckerPicture(c.w, c.h);
        MP_Params p;
        chalkSettings(&p, c.texture, c.detail, c.dab, c.lighten, c.keep);
        const CPicture expected = referenceChalk(src, p);
        EXPECT_GT(s_chalked, c.w * c.h / 20) << "the case draws chalk";
        for (const int threads : {1, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture dst(c.w, c.h);
            ASSERT_EQ(RunOperator("MP_calcPixelChalkPaint", src, dst, p), 0);
            int worst = 0;
            for (size_t i = 0; i < dst.pixels.size(); ++i)
                worst = std::max(worst, std::abs(dst.pixels[i] - expected.pixels[i]));
            // The engine's float colour map, normalisation and mix may each
            // truncate one level off the double-precision values.
            EXPECT_LE(worst, 3) << c.w << "x" << c.h << " texture " << c.texture << ", " << threads << " threads";
        }
    }
}

// The dab map is a maximum taken atomically: one thread and eight agree to the
// bit on a picture whose dabs cross many task boundaries.
TEST(ChalkPaint, SameForEveryThreadCount)
{
    CEngineStateGuard guard;
    const CPicture src = NoisePicture(160, 900, 3);
    MP_Params p;
    chalkSettings(&p, 0.0f, 0.0f, 0.0f, 0.3f, 0.5f);
    CPicture one(src.width, src.height), many(src.width, src.height);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(RunOperator("MP_calcPixelChalkPaint", src, one, p), 0);
    for (const int threads : {3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        ASSERT_EQ(RunOperator("MP_calcPixelChalkPaint", src, many, p), 0);
        EXPECT_TRUE(one == many) << threads;
    }
}

// A flat colour has no detail: no dab, and the result is the ground.
TEST(ChalkPaint, FlatColourGivesTheGround)
{
    struct Case
    {
        uint16_t r, g, b;
        float keep;
    };
    for (const Case c : {Case{0, 0, 0, 0.5f}, Case{40000, 20000, 1000, 0.25f}, Case{65535, 65535, 65535, 1.0f}}) {
        const CPicture src = FlatPicture(20, 14, c.r, c.g, c.b);
        MP_Params p;
        chalkSettings(&p, 0.0f, 0.5f, 0.3f, 0.4f, c.keep);
        CPicture dst(20, 14);
        ASSERT_EQ(RunOperator("MP_calcPixelChalkPaint", src, dst, p), 0);
        const uint16_t in[3] = {c.r, c.g, c.b};
        for (int ch = 0; ch < 3; ++ch) {
            const float ground = in[ch] * c.keep + p.p[5][2 + ch] * 65535.0f * (1.0f - c.keep);
            EXPECT_NEAR(dst.at(7, 5, ch), ground, 1.0) << ch;
        }
    }
}

TEST(ChalkPaint, TextureAndDabSteps)
{
    struct Index
    {
        float slider;
        int index;
    };
    for (const Index c : {Index{0.0f, 0}, Index{0.95f / 3 - 0.001f, 0}, Index{0.95f / 3 + 0.001f, 1},
                          Index{1.95f / 3 - 0.001f, 1}, Index{1.95f / 3 + 0.001f, 2}, Index{2.95f / 3 - 0.001f, 2},
                          Index{2.95f / 3 + 0.001f, 3}, Index{1.0f, 3}, Index{kNaN, 0}})
        EXPECT_EQ(MP_ChalkTextureIndex(c.slider), c.index) << c.slider;
    struct Dab
    {
        int w, h;
        float slider, radius;
    };
    for (const Dab c : {Dab{100, 60, 0.0f, 7.0f}, Dab{350, 200, 0.0f, 7.0f}, Dab{200, 700, 0.0f, 14.0f},
                        Dab{1000, 10, 1.0f, 10.0f}, Dab{300, 300, 1.0f, 3.5f}})
        EXPECT_FLOAT_EQ(MP_ChalkDabRadius(c.w, c.h, c.slider), c.radius) << c.w << "x" << c.h;
}

// Runs that must fail leave the destination as it was.
void expectRefused(const CPicture &src, MP_Params &p, const char *what)
{
    CPicture dst(src.width, src.height, 4321);
    EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelChalkPaint", src.width, src.height, src.data(), dst.data(), 6, 6, &p,
                                  0, 0.0f, 1.0f),
              -1)
        << what;
    EXPECT_TRUE(dst == CPicture(src.width, src.height, 4321)) << what;
}

TEST(ChalkPaint, ForeignTextureSlotsAreRefused)
{
    const CPicture src = PhotoLikePicture(16, 12);
    MP_Params p;
    chalkSettings(&p, 0.0f, 0.5f, 0.3f, 0.4f, 0.6f);
    // 16-bit texels of the right size, then 8-bit texels of another size.
    MP_UI_AllocTextureData(510, 512, 512, 6, 0);
    ASSERT_NE(MP_UI_GetTexturePointer(510), nullptr);
    std::memset(MP_UI_GetTexturePointer(510), 0x7F, size_t(512) * 512 * 6);
    expectRefused(src, p, "16-bit texels");
    MP_UI_AllocTextureData(510, 256, 256, 3, 0);
    expectRefused(src, p, "256 x 256");
    MP_UI_FreeTextureData(510);
    expectRefused(src, p, "empty slot");
    ASSERT_TRUE(FillKitTextures("2d_chalk"));
}

// The chalk's own four buffers are granted, the min/max filter's scratch
// picture is not.
int s_granted = 0;
bool refuseAfterFour(size_t) { return ++s_granted > 4; }

TEST(ChalkPaint, RefusedMinMaxFilterWritesNothing)
{
    ASSERT_TRUE(FillKitTextures("2d_chalk"));
    const CPicture src = PhotoLikePicture(16, 12);
    MP_Params p;
    chalkSettings(&p, 0.0f, 0.5f, 0.3f, 0.4f, 0.6f);
    MP_ClearBuffer();
    s_granted = 0;
    MP_SetAllocationRefusal(refuseAfterFour);
    expectRefused(src, p, "min/max filter");
    MP_SetAllocationRefusal(nullptr);
    EXPECT_GE(s_granted, 5);
}

} // namespace
