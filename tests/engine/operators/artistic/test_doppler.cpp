// Doppler: the window mean against a double-precision reference, at the
// borders and in panorama mode, and a flat picture.
#include "engine/core/MP_calc_settings.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace testsupport;

class Doppler : public COperatorTest
{
protected:
    // The mask curve is held at 1 so that the result is the window mean alone, which is what
    // reference() computes without any curve term.
    void set(float radius, float softness)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = softness;
        SetCurve(&m_params, 2, 1.0f);
    }
};

// The window mean of pixel (x, y) with the curve at 1, in double precision.
void reference(const CPicture &src, const MP_Params &p, int x, int y, float radius, float softness, bool panorama,
               double out[3])
{
    // Radius sliders of 0, 0.3 and 1 give 1, 3 and 10 pixels, so the window never shrinks to the
    // centre alone.
    const int r = static_cast<int>(9.0f * radius + 1.01f);
    // Softness sets how much distance counts: at 0, a is 0 and position has no effect; at 1, a is
    // 1 and the weight follows the full Gaussian.
    const double sigma = r * (0.5 * softness + 0.5), a = std::pow(softness, 0.75);
    // Neighbours use truncated 14-bit integer weights while the centre below goes through floats,
    // so the two can differ slightly for the same colour.
    const auto lumOf = [&](int cx, int cy) {
        return (static_cast<int>(p.lumr * 16384.0f) * src.at(cx, cy, 0) + static_cast<int>(p.lumg * 16384.0f) * src.at(cx, cy, 1)
                + static_cast<int>(p.lumb * 16384.0f) * src.at(cx, cy, 2))
            >> 14;
    };
    const double s[3] = {src.at(x, y, 0) / 65535.0, src.at(x, y, 1) / 65535.0, src.at(x, y, 2) / 65535.0};
    const int own = static_cast<int>(65535.0f * (p.lumr * static_cast<float>(s[0]) + p.lumg * static_cast<float>(s[1])
                                                 + p.lumb * static_cast<float>(s[2])));
    double sum[3] = {0, 0, 0}, total = 0;
    for (int dy = -r; dy <= r; ++dy) {
        const int row = y + dy;
        if (row < 0 || row >= src.height)
            continue;
        for (int dx = -r; dx <= r; ++dx) {
            int column = x + dx;
            // The remainder of a negative column is negative in C++, hence the second step: column
            // -3 of 32 becomes 29. Rows are clipped in both modes.
            if (panorama)
                column = ((column % src.width) + src.width) % src.width;
            else if (column < 0 || column >= src.width)
                continue;
            const int k = lumOf(column, row);
            if (k == own)
                continue;
            // The weight grows with the luminance difference from the centre, so contrasting
            // neighbours dominate the mean.
            const double w = std::abs(k - own) * (a * std::exp(-(dx * dx + dy * dy) / (sigma * sigma)) + 1 - a) / 65535.0;
            for (int c = 0; c < 3; ++c)
                sum[c] += w * src.at(column, row, c);
            total += w;
        }
    }
    // With no neighbour of differing luminance the total is 0, and the pixel's own colour stands
    // in for the undefined mean.
    for (int c = 0; c < 3; ++c)
        out[c] = 65535.0 * (total > 0 ? sum[c] / 65535.0 / total : s[c]);
}

TEST_F(Doppler, WindowMeanMatchesTheReferenceAtBordersAndInPanorama)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        for (const auto &[radius, softness] : {std::pair{0.3f, 0.5f}, {1.0f, 0.0f}, {0.0f, 1.0f}}) {
            set(radius, softness);
            const CPicture dst = run("MP_calcPixelDoppler", src);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    double expected[3];
                    reference(src, m_params, x, y, radius, softness, panorama, expected);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(dst.at(x, y, c), expected[c], 2.0)
                            << x << "," << y << " radius " << radius << (panorama ? " panorama" : "");
                }
        }
    }
}

// All luminances equal: no neighbour counts, every pixel keeps its colour.
TEST_F(Doppler, FlatPictureKeepsItsColour)
{
    // At radius 10 the window spans 21 pixels, more than either side of this picture, so it is
    // clipped at every pixel.
    const CPicture src = FlatPicture(20, 9, 30000, 20000, 10000);
    set(1.0f, 0.5f);
    EXPECT_LE(MaxDifference(run("MP_calcPixelDoppler", src), src), 1);
}

} // namespace
