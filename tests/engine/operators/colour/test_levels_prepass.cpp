// Black and white points by sliders and histogram shares, and the combined
// load pre-pass of RAW pictures.
#include "engine/core/MP_calc_settings.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

// The level table entry of lo..hi in double precision.
double levelEntry(int i, double lo, double hi)
{
    const double f = hi - lo > 0.0 ? 1.0 / (hi - lo) : 1.0;
    const double d = (i / 65535.0 - lo) * f;
    return d < 0.0 ? 0.0 : (d > 1.0 ? 65535.0 : std::floor(d * 65535.0));
}

// --- Manual points --------------------------------------------------------------------

class ManualPoints : public COperatorTest
{
};

// Sliders (1, 0) meet at a hard threshold at mid-grey; the levels stay in
// the caller's record.
TEST_F(ManualPoints, BlackOneWhiteZeroIsAThresholdAtMidGrey)
{
    SetOperatorDefaults(&m_params, 2);
    m_params.p[0][0] = 1.0f;
    m_params.p[1][0] = 0.0f;
    CPicture src(4, 1);
    const uint16_t values[4] = {0, 32440, 32900, 65535}; // 0.495 and 0.502 of full scale
    src.fill([&](int x, int, int) { return values[x]; });
    const CPicture dst = run("MP_calcPixelmanualbwpoint", src);
    EXPECT_FLOAT_EQ(m_params.lummin, 0.499f);
    EXPECT_FLOAT_EQ(m_params.lummax, 0.501f);
    const uint16_t expected[4] = {0, 0, 65535, 65535};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, 0, c), expected[x]) << x;
}

// One table for all channels, in both tasks, against the levels of the
// sliders in double precision; the record keeps the levels.
TEST_F(ManualPoints, TableMatchesTheDoubleReferenceInBothTasks)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const float black = 0.2f, white = 0.6f;
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = black;
        m_params.p[1][0] = white;
        if (full)
            m_params.p[3][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelmanualbwpoint", src);
        EXPECT_FLOAT_EQ(m_params.lummin, 0.499f * black);
        EXPECT_FLOAT_EQ(m_params.lummax, 0.501f + 0.499f * white);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double e = levelEntry(src.at(x, y, c), 0.499 * black, 0.501 + 0.499 * white);
                    ASSERT_NEAR(dst.at(x, y, c), e, 1.0) << x << "," << y << " c" << c << " full " << full;
                }
    }
}

// Each channel through its own table, in both tasks; the record keeps the
// blue channel's levels.
TEST_F(ManualPoints, PerChannelTablesMatchTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const float black[3] = {0.1f, 0.3f, 0.0f};
    const float white[3] = {0.7f, 0.5f, 1.0f};
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 6);
        for (int c = 0; c < 3; ++c) {
            m_params.p[2 * c][0] = black[c];
            m_params.p[2 * c + 1][0] = white[c];
        }
        if (full)
            m_params.p[7][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelManualRGBpoint", src);
        EXPECT_FLOAT_EQ(m_params.lummin, 0.0f);
        EXPECT_FLOAT_EQ(m_params.lummax, 1.0f);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double e = levelEntry(src.at(x, y, c), 0.499 * black[c], 0.501 + 0.499 * white[c]);
                    ASSERT_NEAR(dst.at(x, y, c), e, 1.0) << x << "," << y << " c" << c << " full " << full;
                }
    }
}

// --- Percent points ---------------------------------------------------------------

// Thresholds at a pixel count beyond 2^24 that float rounds up: the share 1
// of N = 4099 x 4097 must be N itself, which the last pixel's bin reaches.
TEST(PercentPoints, ThresholdAtLargeCountsIsHeldToTheCount)
{
    const int64_t n = int64_t{4099} * 4097;
    // Formed in float, the count rounds above itself and no bin reaches it.
    EXPECT_GT(static_cast<int64_t>(static_cast<float>(n)), n);
    const float whiteShare = 0.33f * std::pow(1.0f, 0.25f) + 0.67f;
    EXPECT_EQ(MP_PercentPointThreshold(whiteShare, n), n);
    EXPECT_EQ(MP_PercentPointThreshold(0.0, n), 0);
    EXPECT_EQ(MP_PercentPointThreshold(2.0, n), n);
    EXPECT_EQ(MP_PercentPointThreshold(std::nan(""), n), 0);

    std::vector<uint64_t> cumulative(65536, 0);
    for (int i = 40000; i < 65536; ++i)
        cumulative[i] = static_cast<uint64_t>(n);
    EXPECT_EQ(MP_PercentPointIndex(cumulative.data(), n), 40000);
    // A threshold no bin reaches gives the last level, never -1.
    EXPECT_EQ(MP_PercentPointIndex(cumulative.data(), n + 1), 65535);
}

class PercentPointsRun : public COperatorTest
{
protected:
    // Double-precision model of the whole operator (both tasks clamp the
    // scaled channels at a normal blend).
    void reference(const CPicture &src, double black, double middle, double white, CPicture &out)
    {
        const auto wr = static_cast<int64_t>(16383.0f * m_params.lumr);
        const auto wg = static_cast<int64_t>(16383.0f * m_params.lumg);
        const auto wb = static_cast<int64_t>(16383.0f * m_params.lumb);
        std::vector<int64_t> cumulative(65536, 0);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                ++cumulative[std::min<int64_t>(65535, (wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14)];
        for (int i = 1; i < 65536; ++i)
            cumulative[i] += cumulative[i - 1];
        const double n = static_cast<double>(src.width) * src.height;
        auto index = [&](double share) {
            const auto t = static_cast<int64_t>(std::floor(static_cast<float>(share) * n));
            for (int i = 0; i < 65536; ++i)
                if (cumulative[i] >= t)
                    return i;
            return 65535;
        };
        const double k = index(std::pow(black, 4.0) * 0.33) / 65536.0;
        const double m = index((1.0 - middle) * 0.33 + 0.335) / 65536.0;
        const double w = index(0.33 * std::pow(white, 0.25) + 0.67) / 65536.0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                double c[3];
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = src.at(x, y, ch) / 65535.0;
                const double l = m_params.lumr * c[0] + m_params.lumg * c[1] + m_params.lumb * c[2];
                double t = 0.0;
                bool black = false;
                if (l >= w) {
                    t = 0.5 + 0.5 * (1.0 - (w - l) * (w - l));
                } else if (l >= m) {
                    const double u = (l - m) / (w - m + 0.001);
                    t = 0.5 + 0.5 * (1.0 - (1.0 - u) * (1.0 - u));
                } else if (l >= k) {
                    const double u = (l - k) / (m - k + 0.001);
                    t = 0.5 * u * u;
                } else {
                    black = true;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const double v = black ? 0.0 : std::clamp(c[ch] * t / (l + 0.001), 0.0, 1.0);
                    out.at(x, y, ch) = static_cast<uint16_t>(std::floor(65535.0 * v));
                }
            }
    }
};

TEST_F(PercentPointsRun, BothTasksMatchTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const struct { float black, middle, white; } cases[] = {{0.5f, 0.5f, 0.5f}, {0.9f, 0.2f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const auto &c : cases)
        for (bool full : {false, true}) {
            SetOperatorDefaults(&m_params, 3);
            m_params.p[0][0] = c.black;
            m_params.p[1][0] = c.middle;
            m_params.p[2][0] = c.white;
            if (full)
                m_params.p[4][0] = kShapeFull;
            const CPicture dst = run("MP_calcPixelpercentbwpoint", src);
            CPicture expected(32, 24);
            reference(src, c.black, c.middle, c.white, expected);
            EXPECT_LE(MaxDifference(dst, expected), 2) << c.black << "/" << c.middle << "/" << c.white << " full " << full;
        }
}

// Custom weights summing above 1 put white beyond the histogram: the bin is
// held to the last one (an unheld bin writes past the histogram), so those
// pixels count at the last level and the points are the held histogram's.
// Counted in four row parts, a bin written past its part's histogram would
// land in another part's counts and move the points.
TEST_F(PercentPointsRun, WeightsAboveOneStayInsideTheHistogram)
{
    CPicture src = PhotoLikePicture(16, 8);
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = 65535;
    MP_UI_SetIdealThreadCount(4);
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = 0.5f;
        if (full)
            m_params.p[4][0] = kShapeFull;
        m_params.lumr = m_params.lumg = m_params.lumb = 0.9f;
        CPicture dst(16, 8);
        ASSERT_EQ(RunOperator("MP_calcPixelpercentbwpoint", src, dst, m_params), 0);
        CPicture expected(16, 8);
        reference(src, 0.5, 0.5, 0.5, expected);
        EXPECT_LE(MaxDifference(dst, expected), 2) << "full " << full;
    }
}

// --- Combined pre-pass --------------------------------------------------------------

class PrePass : public COperatorTest
{
protected:
    void setup(float strength, float shadow, float wr, float wg, float wb)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = strength;
        m_params.p[1][0] = shadow;
        m_params.p[2][0] = wr;
        m_params.p[2][1] = wg;
        m_params.p[2][2] = wb;
        for (int i = 0; i < 9; ++i)
            m_params.p[3][i] = m_params.p[4][i] = (i % 4 == 0) ? 1.0f : 0.0f;
    }

    // Double-precision model of one pixel.
    void model(const CPicture &src, int x, int y, bool panorama, double out[3]) const
    {
        const double lr = m_params.lumr, lg = m_params.lumg, lb = m_params.lumb;
        double c[3] = {double(src.at(x, y, 0)), double(src.at(x, y, 1)), double(src.at(x, y, 2))};
        double m = (lr * c[0] + lg * c[1] + lb * c[2]) / 65535.0;
        const double s = std::min(1.0, double(m_params.p[0][0]));
        if (s >= 0.0) {
            const auto fr = static_cast<int64_t>(16383.0f * m_params.lumr);
            const auto fg = static_cast<int64_t>(16383.0f * m_params.lumg);
            const auto fb = static_cast<int64_t>(16383.0f * m_params.lumb);
            int64_t lmax = -1, lmin = INT64_MAX, sum = 0, count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy;
                    int xx = x + dx;
                    if (yy < 0 || yy >= src.height)
                        continue;
                    if (panorama)
                        xx = (xx % src.width + src.width) % src.width;
                    else if (xx < 0 || xx >= src.width)
                        continue;
                    const int64_t l = (fr * src.at(xx, yy, 0) + fg * src.at(xx, yy, 1) + fb * src.at(xx, yy, 2)) >> 14;
                    lmax = std::max(lmax, l);
                    lmin = std::min(lmin, l);
                    sum += l;
                    ++count;
                }
            if (lmax > lmin) {
                const double q = 1.0 - std::min(1.0, (lmax - lmin) / 65535.0 * (1.0 + 10.0 * (1.0 - std::pow(s, 4.0))));
                const double k = (double(sum) / count / 65535.0) / (std::floor(65535.0 * m) / 65535.0 + 0.001);
                const double a = std::pow(s, 0.25);
                for (double &v : c)
                    v = ((1.0 - q) * v + q * k * v) * a + (1.0 - a) * v;
                m = (lr * c[0] + lg * c[1] + lb * c[2]) / 65535.0;
            }
        }
        const double v[3] = {m_params.p[2][0], m_params.p[2][1], m_params.p[2][2]};
        const double n = (v[0] + v[1] + v[2]) * 0.33333 + 1.0;
        const double f = m_params.p[1][0];
        for (int i = 0; i < 3; ++i) {
            if (m >= 0.5) {
                c[i] *= n - v[i];
            } else {
                const double o2 = 4.0 * (0.5 - m) * (0.5 - m);
                const double shadow = c[i] * (1.0 - o2) + o2 * 65535.0 * m;
                c[i] = (shadow * f + (1.0 - f) * c[i]) * (n - v[i]);
            }
        }
        for (const float *mat : {m_params.p[3], m_params.p[4]}) {
            const double r[3] = {mat[0] * c[0] + mat[1] * c[1] + mat[2] * c[2],
                                 mat[3] * c[0] + mat[4] * c[1] + mat[5] * c[2],
                                 mat[6] * c[0] + mat[7] * c[1] + mat[8] * c[2]};
            std::copy(r, r + 3, c);
        }
        for (int i = 0; i < 3; ++i)
            out[i] = std::floor(std::clamp(c[i], 0.0, 65535.0));
    }

    void expectModel(const CPicture &src, const CPicture &dst, bool panorama, double tolerance)
    {
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                double e[3];
                model(src, x, y, panorama, e);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(dst.at(x, y, c), e[c], tolerance) << x << "," << y << " c" << c;
            }
    }
};

// Neighbourhood off, no dark-area mix, white values 1 and identity matrices:
// every channel times 0.99999, truncated.
TEST_F(PrePass, NeutralWhiteValuesScaleBy099999)
{
    setup(-1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    CPicture src(5, 1);
    const uint16_t values[5] = {0, 1, 32768, 50000, 65535};
    src.fill([&](int x, int, int) { return values[x]; });
    const CPicture dst = run("MP_calcPixelCombinedPrePass", src);
    const uint16_t expected[5] = {0, 0, 32767, 49999, 65534};
    for (int x = 0; x < 5; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, 0, c), expected[x]) << x;
}

// The dark-area step takes the luminance on the channels' scale: a dark grey
// stays grey at full mix, and a dark saturated red moves toward its grey
// (green and blue rise from 0). On the 0..1 scale the step would only darken
// the red and leave green and blue at 0.
TEST_F(PrePass, ShadowsMoveTowardTheirGreyAndGreysStay)
{
    setup(-1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    CPicture src(2, 1);
    src.at(0, 0, 0) = src.at(0, 0, 1) = src.at(0, 0, 2) = 10000;
    src.at(1, 0, 0) = 20000;
    const CPicture dst = run("MP_calcPixelCombinedPrePass", src);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(dst.at(0, 0, c), 10000, 1) << c;
    const double l = m_params.lumr * 20000.0;
    EXPECT_GT(dst.at(1, 0, 1), 3000);
    EXPECT_EQ(dst.at(1, 0, 1), dst.at(1, 0, 2));
    EXPECT_LT(dst.at(1, 0, 0), 20000);
    EXPECT_GT(dst.at(1, 0, 0), l);
}

// Every step at once on a photo-like picture and on one row and one column,
// with and without wrapping, against the double model.
TEST_F(PrePass, MatchesTheDoubleReference)
{
    const CPicture pictures[] = {PhotoLikePicture(32, 24), PhotoLikePicture(17, 1), PhotoLikePicture(1, 9)};
    for (const CPicture &src : pictures)
        for (int panorama : {0, 1}) {
            setup(0.6f, 1.0f, 0.9f, 1.0f, 1.1f);
            std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), m_params.p[3]);
            std::copy(ColorSpacesXYZRGB[1].begin(), ColorSpacesXYZRGB[1].end(), m_params.p[4]);
            MP_UI_SetPanoramaMode(panorama);
            const CPicture dst = run("MP_calcPixelCombinedPrePass", src);
            MP_UI_SetPanoramaMode(0);
            expectModel(src, dst, panorama != 0, 3.0);
        }
}

TEST_F(PrePass, MatrixProductsAreClamped)
{
    setup(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_params.p[3][0] = 2.0f;  // red doubled
    m_params.p[3][4] = -1.0f; // green negated
    const CPicture src = FlatPicture(3, 2, 50000, 50000, 50000);
    const CPicture dst = run("MP_calcPixelCombinedPrePass", src);
    EXPECT_EQ(dst.at(2, 1, 0), 65535);
    EXPECT_EQ(dst.at(2, 1, 1), 0);
    EXPECT_EQ(dst.at(2, 1, 2), 50000);
}

} // namespace
