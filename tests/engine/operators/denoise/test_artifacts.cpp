// Denoise: artifact removal, median and gap fill.
#include "tests/support/operatorkit.h"

#include "engine/core/MP_calc_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kKernel = "MP_calcPixelRemoveArtifacts";

// The smoothing in double precision: scales of radius 2^i - 1 while within
// 2^L and below the width, on grids that thin out with the radius, rows and
// columns repeated at the borders.
CPicture referenceSmoothing(const CPicture &pic, double falloff, int scaleCount)
{
    const double q = 0.3333 / 65535.0;
    CPicture out(pic.width, pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const double y0 = (pic.at(x, y, 0) + pic.at(x, y, 1) + pic.at(x, y, 2)) * q;
            double mean[3] = {0, 0, 0}, weights = 0, squares = 0;
            long count = 0;
            for (int i = 0;; ++i) {
                const int b = (1 << i) - 1;
                if (i > 0 && (b > (1 << scaleCount) || b >= pic.width))
                    break;
                const int s = b <= 3 ? 1 : b <= 7 ? 2 : b <= 15 ? 4 : b <= 31 ? 8 : b <= 63 ? 16 : b <= 127 ? 32 : 64;
                const int k = 2 * b / s + 1;
                double sum[3] = {0, 0, 0};
                for (int dy = -b; dy <= b; dy += s)
                    for (int dx = -b; dx <= b; dx += s) {
                        const int xx = std::clamp(x + dx, 0, pic.width - 1);
                        const int yy = std::clamp(y + dy, 0, pic.height - 1);
                        double lum = 0;
                        for (int c = 0; c < 3; ++c) {
                            sum[c] += pic.at(xx, yy, c);
                            lum += pic.at(xx, yy, c);
                        }
                        squares += (lum * q - y0) * (lum * q - y0);
                    }
                const double w = std::pow(1.0 - i / (2.0 * scaleCount + 1.0), 1.0 + 8.0 * falloff);
                for (int c = 0; c < 3; ++c)
                    mean[c] += sum[c] * w / (k * k);
                weights += w;
                count += k * k;
            }
            const double v = squares / count;
            const double keep = std::min(1.0, 1.5 * std::sqrt(v));
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) =
                    static_cast<uint16_t>(pic.at(x, y, c) * keep + mean[c] / weights * (1.0 - keep));
        }
    return out;
}

// The smoothing sample by sample in single precision, the way the operator
// once summed its grids: the channel sums are integers in both, so the means
// agree exactly and only the float sum of squares may round differently.
CPicture perSampleSmoothing(const CPicture &pic, float falloff, int scaleCount)
{
    const float q = 0.3333f / 65535.0f;
    const float exponent = 1.0f + 8.0f * falloff;
    const float span = static_cast<float>(2 * scaleCount + 1);
    struct Scale
    {
        int radius, step, side;
        float weight;
    };
    std::vector<Scale> scales;
    for (int i = 0; i < 11; ++i) {
        const int radius = (1 << i) - 1;
        if (i > 0 && (radius > (1 << scaleCount) || radius >= pic.width))
            break;
        int step = 1;
        for (int bound = 3; radius > bound && step < 256; bound = bound * 2 + 1)
            step *= 2;
        scales.push_back({radius, step, 2 * radius / step + 1,
                          std::pow(1.0f - static_cast<float>(i) / span, exponent)});
    }
    CPicture out(pic.width, pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const float y0 = static_cast<float>(pic.at(x, y, 0) + pic.at(x, y, 1) + pic.at(x, y, 2)) * q;
            float mean[3] = {0.0f, 0.0f, 0.0f}, weightSum = 0.0f, squares = 0.0f;
            int count = 0;
            for (const Scale &sc : scales) {
                int sum[3] = {0, 0, 0};
                for (int dy = -sc.radius; dy <= sc.radius; dy += sc.step)
                    for (int dx = -sc.radius; dx <= sc.radius; dx += sc.step) {
                        const int xx = std::clamp(x + dx, 0, pic.width - 1);
                        const int yy = std::clamp(y + dy, 0, pic.height - 1);
                        for (int c = 0; c < 3; ++c)
                            sum[c] += pic.at(xx, yy, c);
                        const float diff =
                            static_cast<float>(pic.at(xx, yy, 0) + pic.at(xx, yy, 1) + pic.at(xx, yy, 2)) * q - y0;
                        squares += diff * diff;
                    }
                const float area = static_cast<float>(sc.side * sc.side);
                for (int c = 0; c < 3; ++c)
                    mean[c] += static_cast<float>(sum[c]) * sc.weight / area;
                weightSum += sc.weight;
                count += sc.side * sc.side;
            }
            const float v = squares / static_cast<float>(count);
            const float keep = std::min(1.0f, 1.5f * std::sqrt(v));
            for (int c = 0; c < 3; ++c) {
                const float r = static_cast<float>(pic.at(x, y, c)) * keep + (mean[c] / weightSum) * (1.0f - keep);
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(r, 0.0f, 65535.0f));
            }
        }
    return out;
}

class ArtifactsTest : public COperatorTest
{
protected:
    void setArtifacts(float falloffSlider, float scales, float levels)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = falloffSlider;
        m_params.p[1][0] = scales;
        m_params.p[2][0] = levels;
    }
    CPicture runOn(const CPicture &picture)
    {
        CPicture dst = picture; // the operator reads its destination
        EXPECT_EQ(RunOperator(kKernel, NoisePicture(picture.width, picture.height, 77), dst, m_params), 0);
        return dst;
    }
};

// With all 65,535 levels nothing is dithered, so the result is the smoothed
// picture (one level may go to the conversion back to 16 bits).
TEST_F(ArtifactsTest, SmoothingMatchesTheReference)
{
    struct Case
    {
        float falloffSlider;
        float scales; // L = trunc(1 + 8 x slider)
        int scaleCount;
    };
    const Case cases[] = {{0.5f, 0.0f, 1}, {0.0f, 0.5f, 5}, {1.0f, 1.0f, 9}, {0.3f, 0.25f, 3}};
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {20, 9}, {32, 24}, {3, 20}};
    for (const Case &k : cases)
        for (const auto &[w, h] : sizes) {
            CPicture src(w, h);
            src.fill([](int x, int y, int c) {
                return static_cast<uint16_t>(30000 + 40 * x - 30 * y + 500 * c + ((x * 7 + y * 13) % 5) * 60);
            });
            setArtifacts(k.falloffSlider, k.scales, 0.0f);
            const CPicture ref = referenceSmoothing(src, 1.0 - k.falloffSlider, k.scaleCount);
            EXPECT_LE(MaxDifference(runOn(src), ref), 2) << w << "x" << h << " L " << k.scaleCount;
        }
}

// Pictures wide enough for the largest scales, and widths that leave odd
// columns at the row ends: the result follows the per-sample smoothing to
// within the one level of the conversion back to 16 bits.
TEST_F(ArtifactsTest, SmoothingMatchesThePerSampleSums)
{
    struct Case
    {
        int width, height;
        float falloffSlider;
        float scales;
        int scaleCount;
        bool photo; // photo-like picture, else noise
    };
    const Case cases[] = {
        {1100, 40, 1.0f, 1.0f, 9, false}, {1030, 7, 0.2f, 1.0f, 9, true}, {300, 40, 0.7f, 0.5f, 5, true},
        {37, 29, 0.5f, 0.25f, 3, false}, {61, 5, 0.0f, 0.75f, 7, true},   {9, 70, 1.0f, 1.0f, 9, false},
    };
    for (const Case &k : cases) {
        const CPicture src = k.photo ? PhotoLikePicture(k.width, k.height) : NoisePicture(k.width, k.height, 5);
        setArtifacts(k.falloffSlider, k.scales, 0.0f);
        const CPicture ref = perSampleSmoothing(src, 1.0f - k.falloffSlider, k.scaleCount);
        EXPECT_LE(MaxDifference(runOn(src), ref), 1) << k.width << "x" << k.height << " L " << k.scaleCount;
    }
}

// Rows are repeated at the top and bottom as columns are at the sides, so a
// flat picture keeps its first and last rows at every scale.
TEST_F(ArtifactsTest, FlatPictureKeepsItsTopAndBottomRows)
{
    for (float scales : {0.0f, 0.5f, 1.0f}) {
        const CPicture src = FlatPicture(32, 24, 30000, 12000, 50000);
        setArtifacts(0.5f, scales, 0.0f);
        const CPicture dst = runOn(src);
        for (int y : {0, 1, 22, 23})
            for (int x : {0, 15, 31})
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::abs(dst.at(x, y, c) - src.at(x, y, c)), 1) << scales << " " << x << "," << y;
        EXPECT_LE(MaxDifference(dst, src), 1) << scales;
    }
}

// At the strongest level slider 14 levels remain; a flat area between two
// levels is dithered so that its mean stays where it was.
TEST_F(ArtifactsTest, FourteenLevelsDitherFlatAreas)
{
    const float levels = 14.0f;
    std::set<int> grid;
    for (int k = 0; k <= 14; ++k)
        grid.insert(static_cast<int>(static_cast<float>(k) * (1.0f / levels) * 65535.0f));
    for (uint16_t value : {uint16_t{10000}, uint16_t{33333}, uint16_t{51000}}) {
        const CPicture src = FlatPicture(32, 24, value, value, value);
        setArtifacts(0.5f, 0.5f, 1.0f);
        const CPicture dst = runOn(src);
        std::set<int> seen;
        double mean = 0;
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                const int v = dst.at(x, y, 0);
                ASSERT_TRUE(grid.count(v) == 1) << v;
                seen.insert(v);
                mean += v;
            }
        mean /= dst.width * dst.height;
        EXPECT_EQ(seen.size(), 2u) << value; // the levels just below and just above
        EXPECT_NEAR(mean, value, 65535.0 / 14.0 * 0.1) << value;
    }
}

// Without error passed on (all levels), a uniform picture comes back as it
// was: the smoothing reproduces it and nothing is requantised.
TEST_F(ArtifactsTest, UniformPictureIsOnlyRequantised)
{
    for (uint16_t value : {uint16_t{0}, uint16_t{1}, uint16_t{32768}, uint16_t{65535}}) {
        const CPicture src = FlatPicture(9, 7, value, value, value);
        setArtifacts(0.2f, 1.0f, 0.0f);
        EXPECT_LE(MaxDifference(runOn(src), src), 1) << value;
    }
}

// Only the destination is read: the source argument changes nothing.
TEST_F(ArtifactsTest, ReadsItsDestinationOnly)
{
    const CPicture picture = PhotoLikePicture(20, 9);
    setArtifacts(0.5f, 0.5f, 0.5f);
    CPicture a = picture, b = picture;
    ASSERT_EQ(RunOperator(kKernel, FlatPicture(20, 9, 0, 0, 0), a, m_params), 0);
    setArtifacts(0.5f, 0.5f, 0.5f);
    ASSERT_EQ(RunOperator(kKernel, NoisePicture(20, 9, 3), b, m_params), 0);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == picture);
}

// Each of the two buffers refused on its own: -1, the picture unchanged.
TEST_F(ArtifactsTest, AMissingBufferLeavesThePicture)
{
    static size_t refused;
    for (size_t bytes : {size_t{16 * 8 * 6}, size_t{16 * 8 * 2}}) {
        refused = bytes;
        const CPicture before = PhotoLikePicture(16, 8);
        CPicture dst = before;
        setArtifacts(0.5f, 0.5f, 0.5f);
        MP_SetAllocationRefusal([](size_t n) { return n == refused; });
        EXPECT_EQ(RunOperator(kKernel, before, dst, m_params), -1) << bytes;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == before) << bytes;
    }
}

} // namespace
