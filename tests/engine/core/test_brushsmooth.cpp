// The deghost smoothing dab and the brush-cursor picture.

#include "engine/core/MP_calc_brush.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

class CPanoramaGuard
{
public:
    CPanoramaGuard() : m_mode(MP_UI_GetPainterPanoramaMode()) {}
    ~CPanoramaGuard() { MP_UI_SetPainterPanoramaMode(m_mode); }

private:
    int m_mode;
};

std::vector<int16_t> Noise(int w, int h)
{
    std::vector<int16_t> map(static_cast<size_t>(w) * h);
    std::mt19937 rng(4);
    for (auto &v : map)
        v = static_cast<int16_t>(static_cast<int>(rng() % 60001) - 30000);
    return map;
}

TEST(BrushSmooth, PullsTheCentreTowardsTheLocalMeanAndLeavesTheRim)
{
    const int w = 200, h = 150;
    std::vector<int16_t> map = Noise(w, h);
    const std::vector<int16_t> before = map;
    MP_UI_BrushSmooth(w, h, map.data(), 100.0f, 75.0f, 20.0f);
    // At the centre H = 1: the value is the 71 x 71 mean, near 0 for noise.
    EXPECT_LT(std::abs(map[75 * w + 100]), 2500);
    EXPECT_EQ(map[75 * w + 121], before[75 * w + 121]); // outside the disc
    EXPECT_EQ(map[95 * w + 100], before[95 * w + 100]); // the range ends before row iy + r
}

TEST(BrushSmooth, RadiusBelowOneAndNullMapChangeNothing)
{
    std::vector<int16_t> map = Noise(50, 50);
    const std::vector<int16_t> before = map;
    MP_UI_BrushSmooth(50, 50, map.data(), 25.0f, 25.0f, 0.9f);
    MP_UI_BrushSmooth(50, 50, nullptr, 25.0f, 25.0f, 10.0f);
    EXPECT_EQ(map, before);
}

TEST(BrushSmooth, BorderRowsAndColumnsAreNeverChangedAndPanoramaWraps)
{
    CPanoramaGuard guard;
    const int w = 120, h = 80;
    std::vector<int16_t> map(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 100; x < w; ++x)
            map[y * w + x] = 30000; // bright right edge
    std::vector<int16_t> plain = map, wrapped = map;
    MP_UI_SetPainterPanoramaMode(0);
    MP_UI_BrushSmooth(w, h, plain.data(), 2.0f, 79.0f, 10.0f);
    MP_UI_SetPainterPanoramaMode(1);
    MP_UI_BrushSmooth(w, h, wrapped.data(), 2.0f, 79.0f, 10.0f);
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(plain[(h - 1) * w + x], map[(h - 1) * w + x]);
    // Only the wrapped window sees the bright columns on the other side.
    EXPECT_EQ(plain[75 * w + 2], 0);
    EXPECT_GT(wrapped[75 * w + 2], 0);
}

TEST(BrushCursor, DiscKeptUntilAValueChanges)
{
    MP_UI_BrushGenerateToBuffer(129, 129, 255, 128, 0, 1.0f);
    const uint32_t *first = MP_UI_GetBrushBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[64 * 129 + 64] >> 24, 31u);
    EXPECT_EQ(first[64 * 129 + 64] & 0xFFFFFFu, 0xFF8000u);
    EXPECT_EQ(first[0], 0u); // corner outside the disc
    MP_UI_BrushGenerateToBuffer(129, 129, 255, 128, 0, 1.0f);
    EXPECT_EQ(MP_UI_GetBrushBuffer(), first);
    MP_UI_BrushGenerateToBuffer(129, 129, 255, 128, 0, 4.0f);
    EXPECT_EQ(MP_UI_GetBrushBuffer()[64 * 129 + 64] >> 24, 124u);
    // Wider than high: the disc has half the width as radius, cut at top and bottom.
    MP_UI_BrushGenerateToBuffer(100, 20, 10, 20, 30, 2.0f);
    EXPECT_NE(MP_UI_GetBrushBuffer()[0 * 100 + 50] >> 24, 0u);
    EXPECT_EQ(MP_UI_GetBrushBuffer()[10 * 100 + 0] >> 24, 0u);
    MP_UI_ReleaseBrushBuffer();
    EXPECT_EQ(MP_UI_GetBrushBuffer(), nullptr);
}

} // namespace
