// Veiling glare, local contour and colour contrast: their tables, the
// strengths at which they leave a pixel alone, and their buffers.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace testsupport;

constexpr const char *kGlare = "MP_calcPixelVeilingGlare";
constexpr const char *kContour = "MP_calcPixelLocalContour";
constexpr const char *kColour = "MP_calcPixelColorContrast";

class Contour : public COperatorTest
{
protected:
    void setup(float radius, float strength, float curve, float opacity = 100.0f)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        for (int i = 0; i < 6; ++i) {
            m_params.p[2][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[2][2 * i + 1] = curve;
        }
        m_params.p[3][1] = opacity;
    }

    // Runs the entry itself at `strength`, on a record the dispatcher
    // completed first: the dispatcher skips the neutral strengths.
    CPicture runEntry(int (*entry)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned,
                                   MP_Params *),
                      const char *kernel, const CPicture &src, float strength, float opacity)
    {
        setup(0.03f, 0.8f, 1.0f, opacity);
        run(kernel, src);
        m_params.p[1][0] = strength;
        CPicture dst(src.width, src.height);
        EXPECT_EQ(entry(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(), dst.data(),
                        6, 6, &m_params),
                  0);
        return dst;
    }
};

TEST_F(Contour, TablesAfterARun)
{
    const float equal = 1.0f / 0.0100000007f; // about 100
    setup(0.02f, 1.0f, 1.0f);
    run(kGlare, PhotoLikePicture(12, 9));
    EXPECT_EQ(MP_temp4_table[65536], equal);
    for (int i : {1, 700, 65535}) {
        EXPECT_EQ(MP_temp4_table[65536 + i], MP_temp4_table[65536 - i]); // one level brighter or darker
        EXPECT_NEAR(MP_temp4_table[65536 + i], 1.0 / (i / 65535.0 + 0.01), 1e-3);
    }
    // strength 1: the square root of the deviation
    for (int i : {0, 1, 4096, 65535})
        EXPECT_NEAR(MP_temp_table[i], std::sqrt(i / 65535.0), 1e-6);

    setup(0.02f, 0.6f, 1.0f); // S = 2.8
    run(kColour, PhotoLikePicture(12, 9));
    EXPECT_EQ(MP_temp_table[65536], equal);
    EXPECT_EQ(MP_temp_table[65536 + 9], MP_temp_table[65536 - 9]);
    for (int i : {0, 100, 30000, 65535}) {
        const double x = i / 65535.0;
        EXPECT_NEAR(MP_temp4_table[i], 2.8 * std::pow(x, 1.0 + 4.0 * x), 1e-5);
    }
}

// Veiling glare at strength 0 and local contour at 0.5 leave every pixel
// alone (m = c); colour contrast at 0.25 (S = 0) scales each channel by
// lambda / (0.001 + lambda), slightly down, in the split and in the full task.
TEST_F(Contour, NeutralStrengths)
{
    const CPicture src = PhotoLikePicture(29, 17);
    for (float opacity : {100.0f, 99.0f}) {
        EXPECT_LE(MaxDifference(runEntry(MP_calcPixelVeilingGlare, kGlare, src, 0.0f, opacity), KeptPixels(src)), 1);
        EXPECT_LE(MaxDifference(runEntry(MP_calcPixelLocalContour, kContour, src, 0.5f, opacity), KeptPixels(src)),
                  1);
        const CPicture dst = runEntry(MP_calcPixelColorContrast, kColour, src, 0.25f, opacity);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                const double lambda =
                    (0.299 * src.at(x, y, 0) + 0.587 * src.at(x, y, 1) + 0.114 * src.at(x, y, 2)) / 65535.0;
                for (int c = 0; c < 3; ++c) {
                    const double expected = src.at(x, y, c) * lambda / (0.001 + lambda) * (opacity / 100.0)
                        + src.at(x, y, c) * (1.0 - opacity / 100.0);
                    EXPECT_LE(dst.at(x, y, c), src.at(x, y, c));
                    EXPECT_NEAR(dst.at(x, y, c), expected, 2.0) << x << "," << y;
                }
            }
    }
}

// Local contour above 0.5 brightens the pixels that differ from their
// surroundings, below 0.5 darkens them; a flat region stays as it is.
TEST_F(Contour, LocalContourDirection)
{
    CPicture src = FlatPicture(24, 16, 20000, 22000, 24000);
    for (int y = 6; y < 10; ++y)
        for (int x = 10; x < 14; ++x)
            for (int c = 0; c < 3; ++c)
                src.at(x, y, c) = static_cast<uint16_t>(40000 + 1000 * c);
    for (float strength : {0.9f, 0.1f}) {
        setup(0.03f, strength, 1.0f);
        const CPicture dst = run(kContour, src);
        int moved = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = dst.at(x, y, c) - src.at(x, y, c);
                    if (strength > 0.5f)
                        EXPECT_GE(d, -1);
                    else
                        EXPECT_LE(d, 0);
                    moved += std::abs(d) > 50;
                }
        EXPECT_GT(moved, 0) << strength;
        for (int c = 0; c < 3; ++c) // beyond the window's reach of the square
            EXPECT_LE(std::abs(dst.at(0, 0, c) - src.at(0, 0, c)), 1) << strength;
    }
}

// The exposure code runs colour contrast with one picture as source and
// destination: the staged result gives the same picture as two pictures.
TEST_F(Contour, StagedOperatorsInPlace)
{
    const CPicture src = PhotoLikePicture(31, 19);
    for (const char *kernel : {kColour, kGlare}) {
        for (float opacity : {100.0f, 70.0f}) {
            setup(0.04f, 0.7f, 1.0f, opacity);
            const CPicture out = run(kernel, src);
            CPicture picture = src;
            setup(0.04f, 0.7f, 1.0f, opacity);
            ASSERT_EQ(RunOperatorInPlace(kernel, picture, m_params), 0);
            EXPECT_TRUE(picture == out) << kernel << " opacity " << opacity;
            EXPECT_FALSE(out == KeptPixels(src));
        }
    }
}

// Each buffer refused on its own: the entry returns -1, the destination
// keeps what it held and nothing is left allocated (the sanitizer run checks
// for leaks).
size_t g_refusedBytes = 0;
bool refuseOne(size_t bytes) { return bytes == g_refusedBytes; }

TEST_F(Contour, EachRefusedBufferLeavesTheDestination)
{
    const int w = 16, h = 8;
    const size_t pixels = static_cast<size_t>(w) * h;
    const CPicture src = PhotoLikePicture(w, h);
    const CPicture before = FlatPicture(w, h, 1, 2, 3);
    struct Case { const char *kernel; size_t bytes; };
    const Case cases[] = {{kGlare, pixels * 2},  {kGlare, pixels * 6},   {kColour, pixels * 2},
                          {kColour, pixels * 6}, {kContour, pixels * 2}};
    for (const Case &c : cases) {
        setup(0.02f, 0.8f, 1.0f);
        CPicture dst = before;
        MP_ClearBuffer();
        g_refusedBytes = c.bytes;
        MP_SetAllocationRefusal(refuseOne);
        EXPECT_EQ(RunOperator(c.kernel, src, dst, m_params), -1) << c.kernel << " " << c.bytes;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == before) << c.kernel << " " << c.bytes;
    }
}

} // namespace
