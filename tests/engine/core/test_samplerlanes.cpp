// The eight-lane samplers against the one-pixel samplers of the same name:
// every lane must give, bit for bit, what the one-pixel sampler gives for its
// position, at the edges (left of, right of and far from the picture, the
// last column and row, a tiny negative that wraps onto the size itself, NaN
// and infinities) and inside, on pictures down to a single pixel (where the
// 8-bit texture is read lane by lane instead of gathered).
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_interpol_lanes.h"
#include "engine/core/MP_interpol_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Positions along an axis of the given size.
std::vector<float> positions(int size, std::mt19937 &random)
{
    const float s = static_cast<float>(size);
    std::vector<float> p = {-1.0e9f, -3.5f, -1.0f, -0.25f, -1.0e-7f, 0.0f, 0.5f, s - 1.0f, s - 1.0f + 1.0e-4f,
                            s - 0.25f, s, s + 0.3f, 2.5f * s, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    std::uniform_real_distribution<float> inside(-2.0f * s, 3.0f * s);
    for (int i = 0; i < 23; ++i)
        p.push_back(inside(random));
    return p;
}

template <typename T>
std::vector<T> randomTexels(int w, int h, std::mt19937 &random)
{
    std::uniform_int_distribution<int> value(0, sizeof(T) == 1 ? 255 : 65535);
    std::vector<T> texels(static_cast<size_t>(w) * h * 3);
    for (T &t : texels)
        t = static_cast<T>(value(random));
    return texels;
}

// Calls check(xLanes, yLanes, k, x, y) for eight lanes at a time over every
// pair of positions, lane k holding (x, y).
template <typename Check>
void everyPair(const std::vector<float> &xs, const std::vector<float> &ys, Check check)
{
    std::vector<float> px, py;
    for (float y : ys)
        for (float x : xs) {
            px.push_back(x);
            py.push_back(y);
        }
    while (px.size() % MP_V8 != 0) {
        px.push_back(0.0f);
        py.push_back(0.0f);
    }
    for (size_t i = 0; i < px.size(); i += MP_V8) {
        const MP_v8f x = MP_Lanes<MP_v8f>(px.data() + i), y = MP_Lanes<MP_v8f>(py.data() + i);
        for (int k = 0; k < MP_V8; ++k)
            check(x, y, k, px[i + k], py[i + k]);
    }
}

#define EXPECT_SAME_FLOAT(lane, one) EXPECT_EQ(bits(lane), bits(one)) << "x " << x << " y " << y << " size " << w << "x" << h

TEST(SamplerLanes, EveryLaneGivesTheOnePixelSamplersBits)
{
    std::mt19937 random(68);
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {7, 5}, {16, 9}};
    for (const auto &[w, h] : sizes) {
        const std::vector<uint8_t> t8 = randomTexels<uint8_t>(w, h, random);
        const std::vector<uint16_t> t16 = randomTexels<uint16_t>(w, h, random);
        const uint8_t *p8 = t8.data();
        const uint16_t *p16 = t16.data();
        everyPair(positions(w, random), positions(h, random), [&](MP_v8f xl, MP_v8f yl, int k, float x, float y) {
            {
                const MP_RGBv8f l = MP_tex2D16intBilinear(w, h, p16, xl, yl);
                const MP_RGBf o = MP_tex2D16intBilinear(w, h, p16, x, y);
                EXPECT_SAME_FLOAT(l.r[k], o.r);
                EXPECT_SAME_FLOAT(l.g[k], o.g);
                EXPECT_SAME_FLOAT(l.b[k], o.b);
            }
            {
                const MP_RGBv8f l = MP_tex2D8intBilinear(w, h, p8, xl, yl);
                const MP_RGBf o = MP_tex2D8intBilinear(w, h, p8, x, y);
                EXPECT_SAME_FLOAT(l.r[k], o.r);
                EXPECT_SAME_FLOAT(l.g[k], o.g);
                EXPECT_SAME_FLOAT(l.b[k], o.b);
            }
            {
                const MP_RGv8f l = MP_tex2D8intBilinearRG(w, h, p8, xl, yl);
                const MP_RGf o = MP_tex2D8intBilinearRG(w, h, p8, x, y);
                EXPECT_SAME_FLOAT(l.r[k], o.r);
                EXPECT_SAME_FLOAT(l.g[k], o.g);
            }
            EXPECT_EQ(MP_tex2D8intBilinearGreenToInt(w, h, p8, xl, yl)[k], MP_tex2D8intBilinearGreenToInt(w, h, p8, x, y))
                << "x " << x << " y " << y << " size " << w << "x" << h;
            {
                const MP_RGBv8f l = MP_tex2D8intBilinearSeemless(w, h, p8, xl, yl);
                const MP_RGBf o = MP_tex2D8intBilinearSeemless(w, h, p8, x, y);
                EXPECT_SAME_FLOAT(l.r[k], o.r);
                EXPECT_SAME_FLOAT(l.g[k], o.g);
                EXPECT_SAME_FLOAT(l.b[k], o.b);
            }
            EXPECT_SAME_FLOAT(MP_tex2D8intBilinearSeemlessG(w, h, p8, xl, yl)[k],
                              MP_tex2D8intBilinearSeemlessG(w, h, p8, x, y));
            {
                const MP_RGBv8f l = MP_tex2D16intBilinearSeemless(w, h, p16, xl, yl);
                const MP_RGBf o = MP_tex2D16intBilinearSeemless(w, h, p16, x, y);
                EXPECT_SAME_FLOAT(l.r[k], o.r);
                EXPECT_SAME_FLOAT(l.g[k], o.g);
                EXPECT_SAME_FLOAT(l.b[k], o.b);
            }
            EXPECT_SAME_FLOAT(MP_tex2D16intBilinearSeemlessG(w, h, p16, xl, yl)[k],
                              MP_tex2D16intBilinearSeemlessG(w, h, p16, x, y));
        });
    }
}

// The pair reads of the clamped 16-bit sampler: groups of eight positions
// left of the last column (read in pairs) and groups with a lane on, beyond
// or before the picture (read through the sampler), at every height.
TEST(SamplerLanes, PairReadsGiveTheOnePixelSamplersBits)
{
    std::mt19937 random(6820);
    const std::pair<int, int> sizes[] = {{2, 1}, {3, 2}, {7, 5}, {16, 9}, {64, 3}};
    for (const auto &[w, h] : sizes) {
        const std::vector<uint16_t> t16 = randomTexels<uint16_t>(w, h, random);
        const float last = static_cast<float>(w - 1);
        std::uniform_real_distribution<float> interior(-0.9f, std::nextafter(last, 0.0f));
        std::vector<float> xs;
        for (int i = 0; i < 8 * MP_V8; ++i)
            xs.push_back(interior(random));
        // One lane at an edge per group: the last column, beyond it, NaN.
        for (float edge : {last, last + 0.5f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(), -3.0f}) {
            for (int k = 0; k < MP_V8 - 1; ++k)
                xs.push_back(interior(random));
            xs.push_back(edge);
        }
        std::vector<float> ys = positions(h, random);
        for (float y : ys) {
            for (size_t i = 0; i < xs.size(); i += MP_V8) {
                const MP_v8f xl = MP_Lanes<MP_v8f>(xs.data() + i);
                const MP_RGBv8f l = MP_tex2D16intBilinearPairs(w, h, t16.data(), xl, MP_Splat<MP_v8f>(y));
                for (int k = 0; k < MP_V8; ++k) {
                    const float x = xs[i + k];
                    const MP_RGBf o = MP_tex2D16intBilinear(w, h, t16.data(), x, y);
                    EXPECT_SAME_FLOAT(l.r[k], o.r);
                    EXPECT_SAME_FLOAT(l.g[k], o.g);
                    EXPECT_SAME_FLOAT(l.b[k], o.b);
                }
            }
            // Eight different heights in one group.
            for (size_t i = 0; i + MP_V8 <= ys.size(); i += MP_V8) {
                const MP_v8f xl = MP_Lanes<MP_v8f>(xs.data() + i);
                const MP_v8f yl = MP_Lanes<MP_v8f>(ys.data() + i);
                const MP_RGBv8f l = MP_tex2D16intBilinearPairs(w, h, t16.data(), xl, yl);
                for (int k = 0; k < MP_V8; ++k) {
                    const float x = xs[i + k], y = ys[i + k];
                    const MP_RGBf o = MP_tex2D16intBilinear(w, h, t16.data(), x, y);
                    EXPECT_SAME_FLOAT(l.r[k], o.r);
                    EXPECT_SAME_FLOAT(l.g[k], o.g);
                    EXPECT_SAME_FLOAT(l.b[k], o.b);
                }
            }
        }
    }
}

// The lane helpers the overlays' pixel code relies on, against the library
// functions they stand for.
TEST(SamplerLanes, FloorTruncationAndStoresMatchTheirOnePixelForms)
{
    const float values[] = {-1.0e10f, -2147483648.0f, -8388609.0f, -8388608.5f, -3.5f, -1.0f, -0.5f, -1.0e-30f,
                            -0.0f, 0.0f, 1.0e-30f, 0.49999997f, 0.5f, 0.99999994f, 1.0f, 1.5f, 2.5f, 8388607.5f,
                            8388608.0f, 65534.9f, 65535.0f, 65536.0f, 2147483520.0f, 2147483648.0f, 1.0e10f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    constexpr size_t n = sizeof values / sizeof values[0];
    for (size_t i = 0; i < n; i += MP_V8) {
        float lane[MP_V8] = {};
        for (size_t k = 0; k < MP_V8 && i + k < n; ++k)
            lane[k] = values[i + k];
        const MP_v8f v = MP_Lanes<MP_v8f>(lane);
        const MP_v8f floor = MP_FloorLanes(v);
        const MP_v8i trunc = MP_TruncToIntLanes(v);
        const MP_v8i level = MP_StoreLanes<true>(v);
        const MP_v8i channel = MP_StoreLanes<false>(v);
        for (int k = 0; k < MP_V8; ++k) {
            const float x = lane[k];
            if (std::isnan(x))
                EXPECT_TRUE(std::isnan(floor[k]));
            else
                EXPECT_EQ(bits(floor[k]) & 0x7fffffffu, bits(std::floor(x)) & 0x7fffffffu) << x;
            EXPECT_EQ(trunc[k], MP_TruncToInt(x)) << x;
            EXPECT_EQ(level[k], MP_StoreLevel(x)) << x;
            EXPECT_EQ(channel[k], MP_StoreChannel(x)) << x;
        }
    }
}

} // namespace
