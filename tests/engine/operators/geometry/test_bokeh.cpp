// Bokeh blur and bokeh lights: the shape slots and their formats, and the
// gather on a small shape against a double-precision model that takes the
// engine's turned shape and its row extents.
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/operators/geometry/MP_calccl_blurs.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace bokehtest {

using namespace testsupport;

// Exercises the bokeh blur and bokeh light entries by putting small aperture pictures into global
// texture slots, setting the sliders and running the entry on a synthetic picture. The slots and
// the allocation hook outlive a single test, so a shape has to be in its slot before the entry
// runs and has to be gone again afterwards. Refusals are read from a result of -1 and a
// destination that keeps its marker colour. The blur's gather is compared with a model that works
// on the same half-size working picture and the same prepared shape bytes.
constexpr int kShape = 8;

class GeometryBokeh : public COperatorTest
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override
    {
        // Runs after a fatal assertion too, so a shape left by a test that stopped early cannot
        // satisfy a later test that expects an empty slot.
        for (int slot : {68, 95, 98, 99, 660, 676, 677})
            MP_UI_FreeTextureData(slot);
        MP_SetAllocationRefusal(nullptr);
        COperatorTest::TearDown();
    }
};

// The texture maker's families of the bokeh, light-border and light-leak
// operators follow the program's texture table: slots, size, type and
// format. One index always gives the same picture and another index another
// one, and filling the slots puts each texture into its slot in that format.
TEST_F(GeometryBokeh, TextureMakerFamiliesFollowTheTextureTable)
{
    const struct
    {
        const char *stem;
        int first, count, width, height, type;
        bool eightBit;
    } rows[] = {
        {"an_Bokeh", 68, 32, 64, 64, 0, false},
        {"li_bokeh", 660, 18, 64, 64, 0, false},
        {"li_border", 630, 10, 1000, 1000, 1, true},
        {"li_lierr", 680, 10, 1024, 1024, 1, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.stem);
        const STextureFamily *family = FindTextureFamily(r.stem);
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->firstSlot, r.first);
        EXPECT_EQ(family->count, r.count);
        EXPECT_EQ(family->width, r.width);
        EXPECT_EQ(family->height, r.height);
        EXPECT_EQ(family->type, r.type);
        EXPECT_EQ(family->eightBit, r.eightBit);
        EXPECT_EQ(TextureFileName(*family, 0), std::string(r.stem) + "01.dat");
        // Every count in the table has two digits, so the plain number matches the two-digit form
        // of the names; a family of fewer than ten would need a leading zero here.
        EXPECT_EQ(TextureFileName(*family, r.count - 1), std::string(r.stem) + std::to_string(r.count) + ".dat");
        const std::vector<uint16_t> first = MakeTexture(*family, 0);
        ASSERT_EQ(first.size(), static_cast<size_t>(r.width) * r.height * 3);
        EXPECT_TRUE(MakeTexture(*family, 0) == first);
        EXPECT_FALSE(MakeTexture(*family, 1) == first);
        ASSERT_TRUE(FillTextureSlots(*family));
        for (const int slot : {r.first, r.first + r.count - 1}) {
            EXPECT_EQ(MP_UI_GetTextureSizeX(slot), r.width) << slot;
            EXPECT_EQ(MP_UI_GetTextureSizeY(slot), r.height) << slot;
            EXPECT_EQ(MP_UI_GetTextureTyp(slot), r.type) << slot;
            // Bytes per texel: three channels of one byte or of two.
            EXPECT_EQ(MP_UI_GetTextureItemsize(slot), r.eightBit ? 3 : 6) << slot;
        }
        // Empties the whole family, because TearDown frees just a few single slots.
        for (int slot = r.first; slot < r.first + r.count; ++slot)
            MP_UI_FreeTextureData(slot);
    }
}

// A plus-shaped aperture of 16-bit texels (green carries the mask).
std::vector<uint16_t> plusShape()
{
    // Columns 2 to 5 are set in every row and rows 3 and 4 over the full width, 40 of 64 texels.
    // The bars differ in thickness, so a quarter turn gives another picture.
    std::vector<uint16_t> texels(kShape * kShape * 3, 0);
    for (int y = 0; y < kShape; ++y)
        for (int x = 0; x < kShape; ++x)
            if ((x >= 2 && x <= 5) || (y >= 3 && y <= 4))
                for (int c = 0; c < 3; ++c)
                    texels[(y * kShape + x) * 3 + c] = 65535;
    return texels;
}

// Only 6-byte texels are copied, and then the vector must hold exactly w * h * 3 values; for other
// sizes it is ignored and each byte becomes 200. A failed assertion leaves this helper only, not
// the calling test.
void putShape(int slot, const std::vector<uint16_t> &texels, int w, int h, int itemSize)
{
    MP_UI_AllocTextureData(slot, w, h, itemSize, 0);
    ASSERT_NE(MP_UI_GetTexturePointer(slot), nullptr);
    if (itemSize == 6)
        std::memcpy(MP_UI_GetTexturePointer(slot), texels.data(), texels.size() * 2);
    else
        std::memset(MP_UI_GetTexturePointer(slot), 200, static_cast<size_t>(w) * h * 3);
}

// Shape slider, size 0.8 (D = 16 on the 8-texel shape at working scale 0.5),
// saturation 0.5 (colours kept), upright shape.
void setBokeh(MP_Params *p, float shape, float size, float highlights)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = shape;
    p->p[1][0] = size;
    p->p[2][0] = 0.4834f; // turn value 1 - 0.4834 - 0.0166 = 0.5: upright
    p->p[3][0] = highlights;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 1.0f;
}

int runEntry(bool light, const CPicture &src, CPicture &dst, MP_Params &p)
{
    return (light ? MP_calcPixelBokehLight : MP_calcPixelBokehBlur)(static_cast<unsigned>(src.width),
                                                                     static_cast<unsigned>(src.height), src.data(),
                                                                     dst.data(), 6, 6, &p);
}

TEST_F(GeometryBokeh, ShapeSliderOneTakesTheLastSlotOfEachSet)
{
    const CPicture src = NoisePicture(12, 8, 2);
    for (const bool light : {false, true}) {
        // The sets start at 68 with 32 shapes and at 660 with 18, so they end at 68 + 31 = 99 and
        // 660 + 17 = 677.
        const int last = light ? 677 : 99;
        const int before = light ? 676 : 98;
        MP_UI_FreeTextureData(last);
        MP_UI_FreeTextureData(before);
        putShape(last, plusShape(), kShape, kShape, 6);
        setBokeh(&m_params, 1.0f, 0.8f, 0.5f);
        CPicture dst(12, 8);
        // The picture is not looked at: with the neighbouring slot empty, a result of 0 already
        // shows that the filled slot was the one read.
        EXPECT_EQ(runEntry(light, src, dst, m_params), 0) << last;
        // Slider 0.97 is the slot before, which is empty.
        setBokeh(&m_params, light ? 0.94f : 0.97f, 0.8f, 0.5f);
        EXPECT_EQ(runEntry(light, src, dst, m_params), -1) << before;
    }
}

TEST_F(GeometryBokeh, ShapesOfAnotherFormatAreRefused)
{
    const CPicture src = NoisePicture(12, 8, 4);
    struct Case { int w, h, itemSize; const char *what; };
    // Each case breaks one condition and meets the others, so the refusal can be tied to that
    // condition.
    const Case cases[] = {
        {kShape, kShape, 3, "8-bit texels"},
        {16, 8, 6, "not square"},
        {256, 256, 6, "wider than 255"},
    };
    for (const Case &k : cases) {
        std::vector<uint16_t> texels(static_cast<size_t>(k.w) * k.h * 3, 65535);
        putShape(99, texels, k.w, k.h, k.itemSize);
        setBokeh(&m_params, 1.0f, 0.8f, 0.5f);
        // A flat colour unlike the noisy source, so that a partial write before the refusal would
        // show.
        CPicture dst = FlatPicture(12, 8, 1, 2, 3);
        EXPECT_EQ(runEntry(false, src, dst, m_params), -1) << k.what;
        EXPECT_TRUE(dst == FlatPicture(12, 8, 1, 2, 3)) << k.what;
    }
    MP_UI_FreeTextureData(99);
    CPicture dst = FlatPicture(12, 8, 1, 2, 3);
    EXPECT_EQ(runEntry(false, src, dst, m_params), -1) << "empty slot";
    EXPECT_TRUE(dst == FlatPicture(12, 8, 1, 2, 3));
}

// The shape rotation's working copy is refused (the second request of the
// shape's size; the first is the turned shape itself).
int g_shapeRequests = 0;
// Counts only requests of 8 * 8 * 6 = 384 bytes, since the size test comes first and
// short-circuits. The full 12 x 8 picture takes 576 bytes, so buffers of that size neither count
// nor get refused.
bool refuseRotation(size_t bytes)
{
    return bytes == kShape * kShape * 6 && ++g_shapeRequests == 2;
}

TEST_F(GeometryBokeh, AFailedShapeRotationLeavesTheDestination)
{
    putShape(99, plusShape(), kShape, kShape, 6);
    const CPicture src = NoisePicture(12, 8, 6);
    setBokeh(&m_params, 1.0f, 0.8f, 0.5f);
    CPicture dst = FlatPicture(12, 8, 1, 2, 3);
    g_shapeRequests = 0;
    // Installed after the shape is in its slot, because the slot's own storage has the same 384
    // bytes and must not be mistaken for one of the operator's requests.
    MP_SetAllocationRefusal(refuseRotation);
    EXPECT_EQ(runEntry(false, src, dst, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    // Fewer than two would mean that the refusal never happened, more that the operator went on
    // asking after it.
    EXPECT_EQ(g_shapeRequests, 2);
    EXPECT_TRUE(dst == FlatPicture(12, 8, 1, 2, 3));
}

// The gather of working pixel (x, y) in double precision: the window of
// D x D working pixels, each row's texture row, its columns between the
// extents by the fixed-point rule, weights mask x lum^e.
std::vector<double> gatherModel(const std::vector<uint16_t> &work, int W, int H, const uint8_t *shape, int D,
                                double exponent)
{
    const int tw = kShape, th = kShape;
    // The prepared shape holds tw * th mask bytes, then one left extent per row, then one right
    // extent per row: 64 + 8 + 8 = 80 bytes.
    const uint8_t *left = shape + tw * th;
    const uint8_t *right = left + th;
    std::vector<double> out(static_cast<size_t>(W) * H * 3);
    const float O = static_cast<float>(tw) * (1.0f / static_cast<float>(D));
    const float V = static_cast<float>(th) * (1.0f / static_cast<float>(D));
    const int J = D / 2;
    // R is the texture step per working pixel in 16.16 fixed point, and Wi >> 15 is its inverse,
    // pixels per texel. For D = 16, O is 0.5, R is 32768 and Wi is 65536, so one texel spans two
    // pixels.
    const long long R = static_cast<long long>(65536.0f * O);
    const long long Wi = 2147483648LL / R;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // P and K clip the window to the picture, K being one past the end. With W = 16 and J
            // = 8, x = 3 gives P = 5, which is column 0, and x = 12 gives K = 12, whose last
            // sample is column 15.
            const int P = std::max(0, J - x);
            const int K = x + J > W ? W + J - x : D;
            const int S = static_cast<int>(P * O), U = static_cast<int>(K * O);
            double sum[3] = {0, 0, 0}, total = 0;
            for (int j = std::max(0, J - y); j < (y + J > H ? H + J - y : D); ++j) {
                const int tr = static_cast<int>(j * V);
                const int a = left[tr], b = right[tr];
                // A left extent at or beyond the texture width marks a row that contributes
                // nothing.
                if (a >= tw)
                    continue;
                int k0 = P, t0 = S, k1 = K;
                if (S < a) {
                    // Skips the pixels left of the mask. With D = 16, P = S = 0 and a = 2, k0
                    // becomes (2 * 65536) >> 15 = 4 and t0 becomes 2; t0 has to follow k0, or the
                    // mask would be read shifted.
                    k0 = P + static_cast<int>(((a - S) * Wi) >> 15);
                    t0 = static_cast<int>(k0 * O);
                }
                // The same at the right end: K = 16, U = 8 and b = 6 give k1 = 16 - 4 = 12.
                if (b < U)
                    k1 = K - static_cast<int>((Wi * (U - b)) >> 15);
                for (int k = k0; k < k1; ++k) {
                    // Steps from t0 in fixed point: k0 = 4, t0 = 2 and k = 7 give (131072 + 3 *
                    // 32768) >> 16 = 3. The minimum keeps the read inside the row.
                    const int tc = std::min(static_cast<int>((t0 * 65536LL + (k - k0) * R) >> 16), tw - 1);
                    const uint16_t *n = &work[(static_cast<size_t>(y - J + j) * W + (x - J + k)) * 3];
                    // The weights truncate to 4898, 9617 and 1867, which add up to 16382, so white
                    // comes out as 65527 and not 65535. The sum still fits a signed 32-bit int.
                    const int lum = (static_cast<int>(16384.0f * 0.299f) * n[0] + static_cast<int>(16384.0f * 0.587f) * n[1]
                                     + static_cast<int>(16384.0f * 0.114f) * n[2]) >> 14;
                    // With exponent 0 the power is 1 even for black, so every pixel counts by its
                    // mask alone.
                    const double w = shape[tr * tw + tc] * std::pow(lum / 65535.0, exponent);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * n[c];
                    total += w;
                }
            }
            // The total is zero when, for example, the whole window is black under a positive
            // exponent; the working pixel then stands in for the undefined mean.
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * W + x) * 3 + c] =
                    total > 0 ? sum[c] / total : work[(static_cast<size_t>(y) * W + x) * 3 + c];
        }
    return out;
}

TEST_F(GeometryBokeh, GatherOnASmallShapeFollowsTheModel)
{
    const std::vector<uint16_t> texels = plusShape();
    putShape(99, texels, kShape, kShape, 6);
    // The shape as the operator turns and prepares it.
    std::vector<uint16_t> turned(texels.size());
    // The 0.5 is the turn value that setBokeh produces; the two must agree, or model and operator
    // would gather through different shapes.
    ASSERT_EQ(MP_UI_RotateBuffer(kShape, kShape, texels.data(), turned.data(), 0, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f), 0);
    std::vector<uint8_t> shape(kShape * (kShape + 2));
    MP_prepare_calcPixelBokehBlur(turned.data(), shape.data(), kShape, kShape);

    CPicture src = PhotoLikePicture(32, 24);
    src.at(9, 7, 0) = src.at(9, 7, 1) = src.at(9, 7, 2) = 65535; // a highlight
    std::vector<uint16_t> work(16 * 12 * 3);
    ASSERT_EQ(MP_MT_zoomPreviewPicture(src.data(), work.data(), 16, 12, 16, 32, 24, 0, 0, 32, 24), 0);
    for (const float highlights : {0.5f, 0.0f}) { // exponent 1, and 0: the plain shape mean
        setBokeh(&m_params, 1.0f, 0.8f, highlights);
        CPicture dst(32, 24);
        ASSERT_EQ(runEntry(false, src, dst, m_params), 0);
        // D = 16 belongs to the size of 0.8 set above, and the two have to change together.
        const std::vector<double> model = gatherModel(work, 16, 12, shape.data(), 16, 2.0 * highlights);
        // Full-size pixel (2i, 2j) reads working pixel (i, j) exactly.
        int worst = 0;
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 16; ++i)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(dst.at(2 * i, 2 * j, c)
                                                     - static_cast<int>(model[(static_cast<size_t>(j) * 16 + i) * 3 + c])));
        EXPECT_LE(worst, 2) << highlights;
    }
}

TEST_F(GeometryBokeh, SizeZeroKeepsTheWorkingPicture)
{
    putShape(99, plusShape(), kShape, kShape, 6);
    const CPicture src = PhotoLikePicture(32, 24);
    std::vector<uint16_t> work(16 * 12 * 3);
    // The expected picture is the half-size copy rather than the source, because a blur of size
    // zero still passes through that copy.
    ASSERT_EQ(MP_MT_zoomPreviewPicture(src.data(), work.data(), 16, 12, 16, 32, 24, 0, 0, 32, 24), 0);
    setBokeh(&m_params, 1.0f, 0.0f, 0.5f);
    CPicture dst(32, 24);
    ASSERT_EQ(runEntry(false, src, dst, m_params), 0);
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(dst.at(2 * i, 2 * j, c), work[(static_cast<size_t>(j) * 16 + i) * 3 + c], 1);
}

TEST_F(GeometryBokeh, LightsWithoutHighlightsReturnTheSource)
{
    putShape(677, plusShape(), kShape, kShape, 6);
    const CPicture src = PhotoLikePicture(20, 14);
    setBokeh(&m_params, 1.0f, 0.8f, 0.0f);
    CPicture dst(20, 14);
    ASSERT_EQ(runEntry(true, src, dst, m_params), 0);
    EXPECT_LE(MaxDifference(dst, src), 1);
    // The second run uses the same shape and source, so it shows that the match above comes from
    // the highlight slider and not from an entry that merely copies its input.
    setBokeh(&m_params, 1.0f, 0.8f, 0.7f);
    ASSERT_EQ(runEntry(true, src, dst, m_params), 0);
    EXPECT_GT(MaxDifference(dst, src), 1000);
}

} // namespace bokehtest
