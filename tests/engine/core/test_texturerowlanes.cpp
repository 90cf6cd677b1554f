// The column sums of a texture at one height against the one-pixel
// samplers: eight samples mixed from the sums must give, lane for lane, the
// integers the one-pixel mix gives, wrapped and clamped, 8-bit and 16-bit,
// for every channel set the overlays read; at heights at, between and beyond
// the edges (NaN too), for runs of columns that cross the texture's last
// column (the padding) and its seam, on textures from one texel to the
// widest the sums take. Columns further apart than eight sums, and wider
// textures, are refused, so that the caller reads them through the sampler.
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_interpol_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

template <typename Texel>
std::vector<Texel> rowTestTexels(int w, int h, std::mt19937 &random)
{
    std::uniform_int_distribution<int> value(0, sizeof(Texel) == 1 ? 255 : 65535);
    std::vector<Texel> texels(static_cast<size_t>(w) * h * 3);
    for (Texel &t : texels)
        t = static_cast<Texel>(value(random));
    return texels;
}

template <typename Texel, bool Wrapped>
int rowOnePixel(const std::vector<Texel> &texels, int w, int h, float x, float y, int c)
{
    using namespace MP_InterpolDetail;
    const SAxis ax = Wrapped ? WrapAxis(x, w) : ClampAxis(x, w);
    const SAxis ay = Wrapped ? WrapAxis(y, h) : ClampAxis(y, h);
    constexpr int shift = sizeof(Texel) == 1 ? kShift8 : kShift16;
    return Mix<shift>(Taps(texels.data(), w, ax, ay), c);
}

struct SRowRunCount
{
    int mixed = 0;
    int refused = 0;
};

// Every start and step of a run of eight columns at every height: a mixed
// run must match the one-pixel mix in every lane and channel.
template <typename Texel, bool Wrapped, int First, int Last>
SRowRunCount checkRowTexture(int w, int h, std::mt19937 &random)
{
    const std::vector<Texel> texels = rowTestTexels<Texel>(w, h, random);
    MP_TextureRowLanes<Texel, Wrapped, First, Last> row(w, h, texels.data());
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float heights[] = {0.0f, 0.37f, fh - 1.0f, fh - 0.6f, fh + 2.5f, -0.75f, 3.0f * fh + 0.2f,
                             std::numeric_limits<float>::quiet_NaN()};
    const float starts[] = {0.0f, 0.25f, fw - 9.5f, fw - 4.3f, fw - 1.0f, fw - 0.2f, -3.7f, -1.0e-7f,
                            2.0f * fw - 2.6f, 0.5f * fw};
    const float steps[] = {0.0f, 0.11f, 0.5f, 0.93f, 1.0f, 1.2f, 3.0f, -0.8f};
    SRowRunCount count;
    for (float y : heights) {
        row.SetHeight(y);
        for (float start : starts)
            for (float step : steps) {
                MP_v8f x;
                for (int k = 0; k < MP_V8; ++k)
                    x[k] = start + step * static_cast<float>(k);
                MP_v8i out[Last - First + 1];
                if (!row.Mix(x, out)) {
                    ++count.refused;
                    continue;
                }
                ++count.mixed;
                for (int c = First; c <= Last; ++c)
                    for (int k = 0; k < MP_V8; ++k)
                        EXPECT_EQ(out[c - First][k], (rowOnePixel<Texel, Wrapped>(texels, w, h, x[k], y, c)))
                            << w << "x" << h << (Wrapped ? " wrapped" : " clamped") << " channel " << c << " y "
                            << y << " x " << x[k] << " lane " << k;
            }
    }
    return count;
}

template <typename Texel, bool Wrapped, int First, int Last>
void checkRowSizes()
{
    std::mt19937 random(20261220u + sizeof(Texel) * 10u + (Wrapped ? 1u : 0u) + First * 3u + Last);
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 2}, {9, 3}, {64, 5}, {65, 2}, {320, 4}, {2048, 2}};
    for (const auto &[w, h] : sizes) {
        const SRowRunCount count = checkRowTexture<Texel, Wrapped, First, Last>(w, h, random);
        // Steps of at most one column keep eight columns within eight sums
        // away from a seam, so the sums serve most runs.
        EXPECT_GT(count.mixed, 0) << w << "x" << h;
        if (w >= 64) {
            EXPECT_GT(count.refused, 0) << w << "x" << h << ": steps of three columns are wider than the sums";
        }
    }
}

TEST(TextureRowLanes, EveryMixedRunGivesTheOnePixelMixOnEveryTextureAndEdge)
{
    checkRowSizes<uint8_t, true, 0, 2>();
    checkRowSizes<uint8_t, true, 1, 1>();
    checkRowSizes<uint8_t, false, 0, 2>();
    checkRowSizes<uint8_t, false, 0, 1>();
    checkRowSizes<uint8_t, false, 1, 1>();
    checkRowSizes<uint16_t, true, 0, 2>();
    checkRowSizes<uint16_t, true, 1, 1>();
    checkRowSizes<uint16_t, false, 0, 2>();
}

// A texture wider than the sums hold, and one that is missing, are refused
// for every run; a new height makes new sums.
TEST(TextureRowLanes, WideOrMissingTexturesAreRefusedAndANewHeightMakesNewSums)
{
    std::mt19937 random(7u);
    const int wide = MP_TextureRowLanes<uint8_t, true, 0, 2>::kMaxColumns + 1;
    const std::vector<uint8_t> texels = rowTestTexels<uint8_t>(wide, 2, random);
    MP_TextureRowLanes<uint8_t, true, 0, 2> tooWide(wide, 2, texels.data());
    MP_TextureRowLanes<uint8_t, true, 0, 2> missing(16, 2, nullptr);
    tooWide.SetHeight(0.5f);
    missing.SetHeight(0.5f);
    const MP_v8f x{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    MP_v8i out[3];
    EXPECT_FALSE(tooWide.Mix(x, out));
    EXPECT_FALSE(missing.Mix(x, out));

    const std::vector<uint8_t> small = rowTestTexels<uint8_t>(16, 4, random);
    MP_TextureRowLanes<uint8_t, false, 1, 1> row(16, 4, small.data());
    for (float y : {0.0f, 2.5f, 1.25f, 0.0f}) {
        row.SetHeight(y);
        MP_v8i green[1];
        ASSERT_TRUE(row.Mix(x + 0.5f, green));
        for (int k = 0; k < MP_V8; ++k)
            EXPECT_EQ(green[0][k], (rowOnePixel<uint8_t, false>(small, 16, 4, x[k] + 0.5f, y, 1))) << y << " " << k;
    }
}

} // namespace
