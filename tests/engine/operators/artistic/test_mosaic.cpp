// Mosaics: the tile variants, the cell pass against a double-precision
// reference (narrow last cells, short last strips, ties), the theme texture
// slots the operator refuses.
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace testsupport;

// A tile of w x h with distinct values everywhere.
std::vector<uint16_t> distinctTile(int w, int h)
{
    std::vector<uint16_t> tile(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<uint16_t>((i * 7919 + 13) % 65536);
    return tile;
}

// Where each variant puts pixel (x, y): the four orientations, each with
// exponent 1 giving every value back or one below it.
TEST(MosaicVariants, OrientationsAndExponentOne)
{
    const int w = 5, h = 3;
    const std::vector<uint16_t> tile = distinctTile(w, h);
    struct Case
    {
        void (*variant)(int, int, const uint16_t *, uint16_t *, float);
        bool upsideDown, leftRight;
    };
    const Case cases[] = {{mosaic_gamma, false, false},
                          {mosaic_mirror, true, false},
                          {mosaic_flip, false, true},
                          {mosaic_mirrorflip, true, true}};
    for (const Case &c : cases) {
        std::vector<uint16_t> out(tile.size());
        c.variant(w, h, tile.data(), out.data(), 1.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int tx = c.leftRight ? w - 1 - x : x, ty = c.upsideDown ? h - 1 - y : y;
                    const int in = tile[(static_cast<size_t>(y) * w + x) * 3 + k];
                    const int moved = out[(static_cast<size_t>(ty) * w + tx) * 3 + k];
                    ASSERT_TRUE(moved == in || moved == in - 1) << x << "," << y << ": " << in << " -> " << moved;
                }
    }
    // Turned twice by half a turn the tile comes back, up to that truncation.
    std::vector<uint16_t> once(tile.size()), twice(tile.size());
    mosaic_mirrorflip(w, h, tile.data(), once.data(), 1.0f);
    mosaic_mirrorflip(w, h, once.data(), twice.data(), 1.0f);
    for (size_t i = 0; i < tile.size(); ++i)
        ASSERT_LE(tile[i] - twice[i], 2) << i;
    // Exponents below 1 lighten, above 1 darken: (c / 65535)^p.
    std::vector<uint16_t> light(tile.size()), dark(tile.size());
    mosaic_gamma(w, h, tile.data(), light.data(), 0.25f);
    mosaic_gamma(w, h, tile.data(), dark.data(), 4.0f);
    for (size_t i = 0; i < tile.size(); ++i) {
        EXPECT_NEAR(light[i], std::floor(std::pow(tile[i] / 65535.0, 0.25) * 65535.0), 1.0) << i;
        EXPECT_NEAR(dark[i], std::floor(std::pow(tile[i] / 65535.0, 4.0) * 65535.0), 1.0) << i;
    }
}

// The cell pass in double precision over a tile store: the first tile of
// the smallest sum (row sums >> 8), the cell's mean colour shaded by the
// tile's brightness, mixed by f.
std::vector<double> cellReference(const CPicture &src, const std::vector<uint16_t> &store, int count, int tw, int th,
                                  double f)
{
    const int w = src.width, h = src.height;
    const size_t stride = static_cast<size_t>(tw) * th * 3;
    std::vector<double> out(src.pixels.size(), 0.0);
    for (int y0 = 0; y0 < h; y0 += th)
        for (int x0 = 0; x0 < w; x0 += tw) {
            const int rows = std::min(th, h - y0), columns = std::min(tw, w - x0);
            int64_t best = INT64_MAX;
            int choice = 0;
            for (int t = 0; t < count; ++t) {
                int64_t score = 0;
                for (int j = 0; j < rows; ++j) {
                    int64_t row = 0;
                    for (int c = 0; c < columns; ++c)
                        for (int k = 0; k < 3; ++k)
                            row += std::abs(src.at(x0 + c, y0 + j, k)
                                            - store[t * stride + (static_cast<size_t>(j) * tw + c) * 3 + k]);
                    score += row >> 8;
                }
                if (score < best) {
                    best = score;
                    choice = t;
                }
            }
            double mean[3] = {0, 0, 0};
            for (int j = 0; j < rows; ++j)
                for (int c = 0; c < columns; ++c)
                    for (int k = 0; k < 3; ++k)
                        mean[k] += src.at(x0 + c, y0 + j, k);
            for (double &m : mean)
                m = std::floor(m / (rows * columns));
            const double E = std::max(0.001, (mean[0] + mean[1] + mean[2]) / 3.0 / 65535.0);
            for (int j = 0; j < rows; ++j)
                for (int c = 0; c < columns; ++c) {
                    const uint16_t *q = &store[choice * stride + (static_cast<size_t>(j) * tw + c) * 3];
                    const double M = (q[0] + q[1] + q[2]) / 3.0 / 65535.0;
                    for (int k = 0; k < 3; ++k)
                        out[(static_cast<size_t>(y0 + j) * w + x0 + c) * 3 + k] =
                            std::floor(std::min(65535.0, mean[k] * M / E) * f + q[k] * (1.0 - f));
                }
        }
    return out;
}

class Mosaic : public COperatorTest
{
protected:
    void TearDown() override
    {
        COperatorTest::TearDown();
        // The kit fills the theme slots again when it next needs them.
        for (int slot = 540; slot <= 543; ++slot)
            MP_UI_FreeTextureData(slot);
    }

    void photo(float size, float rectangles, float adaption)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = size;
        m_params.p[1][0] = rectangles;
        m_params.p[2][0] = adaption;
    }
};

// The photo mosaic on pictures whose sides are not multiples of the 5-pixel
// tiles (narrow last cells, short last strips), its m x m rectangles made
// into twenty tiles each by mosaic_createblock, f from the tiles' own pixels
// to the cell's mean colour.
TEST_F(Mosaic, PhotoMosaicMatchesTheDoublePrecisionCellPass)
{
    struct Case
    {
        CPicture picture;
        float rectangles, adaption;
    };
    const Case cases[] = {
        {PhotoLikePicture(32, 24), 0.0f, 0.0f}, // m = 1: twenty tiles of the whole picture
        {NoisePicture(32, 24, 3), 0.3f, 1.0f},
        {CheckerPicture(23, 17), 0.15f, 0.5f},
    };
    for (const Case &c : cases) {
        const int w = c.picture.width, h = c.picture.height, tw = 5, th = 5;
        const int m = std::clamp(static_cast<int>(9.0f * (c.rectangles + 0.001f) + 1.0f), 1, 10);
        const size_t stride = static_cast<size_t>(tw) * th * 3;
        std::vector<uint16_t> store(stride * 20 * m * m), scratch(stride);
        int count = 0;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                count = mosaic_createblock(count, tw, th, w, h, stride, static_cast<float>(j) / m,
                                           static_cast<float>(i) / m, static_cast<float>(j + 1) / m,
                                           static_cast<float>(i + 1) / m, c.picture.data(), scratch.data(),
                                           store.data(), true);
        ASSERT_EQ(count, 20 * m * m);
        const std::vector<double> expected = cellReference(c.picture, store, count, tw, th, c.adaption);
        photo(0.5f, c.rectangles, c.adaption);
        const CPicture dst = run("MP_calcPixelFotoMosaik", c.picture);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(dst.pixels[i], expected[i], 1.0) << "value " << i << " of " << w << "x" << h;
    }
}

// Two tiles at the same distance from a flat cell: the earlier one is used.
TEST_F(Mosaic, EqualScoresKeepTheEarlierTile)
{
    const int tw = 5, th = 5;
    const size_t stride = static_cast<size_t>(tw) * th * 3;
    const CPicture src = FlatPicture(5, 5, 32768, 32768, 32768);
    for (const bool darkFirst : {true, false}) {
        std::vector<uint16_t> store(2 * stride);
        std::fill(store.begin(), store.begin() + static_cast<ptrdiff_t>(stride), darkFirst ? 30000 : 35536);
        std::fill(store.begin() + static_cast<ptrdiff_t>(stride), store.end(), darkFirst ? 35536 : 30000);
        CPicture result(5, 5);
        STaskParamsV &block = TaskParamsV;
        block.SetPictures(5, 5, src.data(), result.data(), 6, 6);
        block.working = result.data();
        block.tiles = store.data();
        block.tile_count = 2;
        block.tile_width = tw;
        block.tile_height = th;
        block.colour_adaption = 0.0f; // the tile's own pixels
        TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
        params.SetRange(0, 5);
        MP_Task_calcPixelFotoMosaik(params);
        EXPECT_EQ(result.at(2, 2, 0), darkFirst ? 30000 : 35536);
    }
}

// The theme texture: a slot that holds no 16-bit texture, or one under 6 x 6
// pixels (its pieces would be empty), gives -1 and leaves the destination.
TEST_F(Mosaic, ThemeSlotsOfAnotherFormatOrTooSmallAreRefused)
{
    struct Case
    {
        int width, height, itemSize;
    };
    const Case cases[] = {{5, 5, 6}, {384, 384, 3}, {6, 400, 3}, {5, 384, 6}};
    const CPicture src = PhotoLikePicture(16, 12);
    for (const Case &c : cases) {
        MP_UI_AllocTextureData(540, c.width, c.height, c.itemSize, 1);
        ASSERT_NE(MP_UI_GetTexturePointer(540), nullptr);
        std::memset(MP_UI_GetTexturePointer(540), 0x40, static_cast<size_t>(c.width) * c.height * c.itemSize);
        SetOperatorDefaults(&m_params, 3);
        const CPicture before = FlatPicture(16, 12, 1, 2, 3);
        CPicture dst = before;
        EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelThemeMosaik", 16, 12, src.data(), dst.data(), 6, 6, &m_params, -1,
                                      0.0f, 1.0f),
                  -1)
            << c.width << "x" << c.height << " item size " << c.itemSize;
        EXPECT_TRUE(dst == before);
    }
    // The smallest texture it takes: 6 x 6 pieces of one pixel.
    MP_UI_AllocTextureData(540, 6, 6, 6, 1);
    std::memset(MP_UI_GetTexturePointer(540), 0x40, 6 * 6 * 6);
    CPicture dst(16, 12);
    EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelThemeMosaik", 16, 12, src.data(), dst.data(), 6, 6, &m_params, -1,
                                  0.0f, 1.0f),
              0);
}

// At a neutral layer row the destination is the mosaic itself; a region
// shape covering every pixel runs the layer task at a normal blend, which
// gives the same picture through the conversion.
TEST_F(Mosaic, NeutralLayerCopiesTheMosaic)
{
    const CPicture src = PhotoLikePicture(30, 20);
    photo(0.5f, 0.2f, 0.7f);
    const CPicture copied = run("MP_calcPixelFotoMosaik", src);
    photo(0.5f, 0.2f, 0.7f);
    m_params.p[4][0] = 3.0f; // a shape of no list: active, weight 1 everywhere
    const CPicture blended = run("MP_calcPixelFotoMosaik", src);
    EXPECT_LE(MaxDifference(copied, blended), 1);
    EXPECT_FALSE(copied == src);
}

} // namespace
