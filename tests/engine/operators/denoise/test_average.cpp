// Average denoise and its subtle variant: double-precision references of the
// 3 x 3 formulas, borders and panorama included, and the variant's sample
// counts.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kAverage = "MP_calcPixelDeNoiseAverage";
constexpr const char *kSub = "MP_calcPixelSubDeNoiseAverage";

// Repeats the border sample: with n 5, index -1 becomes 0 and 5 becomes 4. n must be at least 1,
// since std::clamp needs its lower bound not to exceed the upper.
int clampIndex(int v, int n) { return std::clamp(v, 0, n - 1); }

// The average denoise of one picture in double precision, for a curve that is
// m everywhere and a normal blend at the given opacity. The pixel's luminance
// index is a single-precision product (the operator's definition of it), the
// neighbours' luminances are fixed point; everything else is exact.
CPicture averageReference(const CPicture &src, const MP_Params &p, double m, double opacity, bool panorama)
{
    CPicture out(src.width, src.height);
    // The added 0.005 keeps the exponent above 0 at strength 0. pow(0, 0) would be 1, whereas now
    // a neighbour of equal luminance weighs 0 at any strength from 0 up.
    const double e = static_cast<double>(p.p[0][0]) + 0.005;
    // Weights are scaled by 16383 but the sum is shifted down by 14 bits, that is divided by
    // 16384, so white comes out a few levels below 65535 even when the weights add up to 1. The
    // neighbours' luminances must keep this bias to match.
    const int64_t ir = static_cast<int64_t>(p.lumr * 16383.0f);
    const int64_t ig = static_cast<int64_t>(p.lumg * 16383.0f);
    const int64_t ib = static_cast<int64_t>(p.lumb * 16383.0f);
    const float kc = 1.52590219e-05f;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // Precision matters here because small differences weigh heavily at low strength: at
            // strength 0 a difference of one level weighs (1 / 65535)^0.005, about 0.95, while no
            // difference weighs 0.
            const float l0f = (p.lumr * (src.at(x, y, 0) * kc) + p.lumg * (src.at(x, y, 1) * kc)
                               + p.lumb * (src.at(x, y, 2) * kc)) * 65535.0f;
            // Weights that sum to more than 1 push the index past 65535, so it is held there. The
            // neighbours' ln is not held, which is why the difference below is taken as an
            // absolute value.
            const int l0 = std::min(static_cast<int>(l0f), 65535);
            double weights = 0.0;
            double sum[3] = {0.0, 0.0, 0.0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = clampIndex(y + dy, src.height);
                    // Panorama joins the left and right edges, so columns wrap, while rows are
                    // repeated in both modes. The mean therefore has nine samples even in a
                    // corner, where without panorama the pixel itself is read four times.
                    const int xx = panorama ? WrapIndex(x + dx, src.width) : clampIndex(x + dx, src.width);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += src.at(xx, yy, c);
                    // The centre counts in the mean but not in the weights. Its luminance would be
                    // compared with itself through two different roundings and could add a weight
                    // where there is no difference.
                    if (dx == 0 && dy == 0)
                        continue;
                    const int64_t ln = (ir * src.at(xx, yy, 0) + ig * src.at(xx, yy, 1) + ib * src.at(xx, yy, 2)) >> 14;
                    // The weight grows with the luminance difference. At strength 0.3 a difference
                    // of 655 levels gives 0.01^0.305, about 0.245; eight such neighbours make a
                    // about 0.22, so the result is 22 percent pixel and 78 percent mean.
                    weights += std::pow(static_cast<double>(std::llabs(l0 - ln)) / 65535.0, e);
                }
            // Eight weights are divided by nine, so a stays at or below 8/9 while no difference
            // exceeds 65535, and some of the mean is mixed in even across the hardest edge.
            const double a = weights / 9.0;
            for (int c = 0; c < 3; ++c) {
                const double v = src.at(x, y, c) / 65535.0;
                const double mean = sum[c] / 9.0 / 65535.0;
                const double denoised = a * v + (1.0 - a) * mean;
                // The curve mixes first, then the opacity blends that result with the source. With
                // m at 0 the first step gives v back, and the opacity has nothing left to change.
                double r = v * (1.0 - m) + denoised * m;
                r = std::clamp(r * opacity + v * (1.0 - opacity), 0.0, 1.0);
                // The cast drops the fraction, so a tiny rounding error just below a whole level
                // costs one full level. The tests allow for this with a tolerance.
                out.at(x, y, c) = static_cast<uint16_t>(r * 65535.0);
            }
        }
    return out;
}

// The subtle variant in double precision (integer luminances as defined).
CPicture subReference(const CPicture &src, const MP_Params &p, bool panorama)
{
    CPicture out(src.width, src.height);
    const double g = p.p[0][0];
    const double f = p.p[1][0];
    // The mean weight is also needed in 14-bit fixed point for the luminance blend: 0.8 becomes
    // 13107, with the fraction dropped. The double f is kept for the colour blend.
    const int64_t F = static_cast<int64_t>(p.p[1][0] * 16384.0f);
    const int64_t ir = static_cast<int64_t>(p.lumr * 16383.0f);
    const int64_t ig = static_cast<int64_t>(p.lumg * 16383.0f);
    const int64_t ib = static_cast<int64_t>(p.lumb * 16383.0f);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // A list with repeats, not a set: a sample that a border repeats counts as often as it
            // occurs, both in the sums and in J.
            std::vector<std::pair<int, int>> samples;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (panorama) {
                        // In panorama mode rows beyond the picture are left out and columns wrap.
                        // Without panorama it is the other way round: columns are left out and
                        // rows repeated. The centre is kept in both branches, so J is never 0 as a
                        // divisor.
                        if (y + dy < 0 || y + dy >= src.height)
                            continue;
                        samples.emplace_back(WrapIndex(x + dx, src.width), y + dy);
                    } else {
                        if (x + dx < 0 || x + dx >= src.width)
                            continue;
                        samples.emplace_back(x + dx, clampIndex(y + dy, src.height));
                    }
                }
            const int64_t J = static_cast<int64_t>(samples.size());
            // 64 bits are needed: nine white samples times weights that sum to about 16383 come to
            // roughly 9.7 billion, beyond a 32-bit integer.
            int64_t S[3] = {0, 0, 0};
            for (const auto &[sx, sy] : samples)
                for (int c = 0; c < 3; ++c)
                    S[c] += src.at(sx, sy, c);
            const int64_t Ep = (ir * src.at(x, y, 0) + ig * src.at(x, y, 1) + ib * src.at(x, y, 2)) >> 14;
            // The division by J comes before the shift, and both drop their remainder. Swapping
            // them could move the luminance by a level.
            const int64_t Lm = ((ir * S[0] + ig * S[1] + ib * S[2]) / J) >> 14;
            // F at 16384 gives the mean's luminance Lm alone, F at 0 the pixel's own Ep.
            const int64_t t = (F * Lm + (16384 - F) * Ep) >> 14;
            const double Lw = static_cast<double>(std::llabs(Ep - t / J)) / static_cast<double>(J) / 65535.0;
            for (int c = 0; c < 3; ++c) {
                const double v = src.at(x, y, c);
                const double mean = static_cast<double>(S[c]) / static_cast<double>(J);
                // Lw hands part of the pixel's own value back, and g then blends with the source.
                // When the samples are all equal, mean equals v and the result is v whatever Lw
                // is.
                const double r = (1.0 - g) * v + g * ((1.0 - Lw) * ((1.0 - f) * v + f * mean) + Lw * v);
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(r, 0.0, 65535.0));
            }
        }
    return out;
}

// Both setters fill the inherited m_params, which the references and the operator then read, so a
// setter has to run before either. Values a test wants to override go in after the setter.
class AverageDenoise : public COperatorTest
{
protected:
    void average(float strength, float curve, float opacity)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = strength;
        SetCurve(&m_params, 1, curve);
        // Opacity is in percent here; the reference takes it as a fraction, hence the factor 0.01
        // at its call.
        m_params.p[2][1] = opacity;
    }
    void sub(float strength, float meanWeight)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = strength;
        m_params.p[1][0] = meanWeight;
    }
};

// One run of the average denoise. The curve value holds for the whole curve, which is the m of the
// reference, and name appears in failure messages.
struct SAverageCase
{
    const char *name;
    int width;
    int height;
    float strength;
    float curve;
    float opacity; // below 100: the full main task
    bool panorama;
};

// The names say photo, but the test runs each size on a noise picture too. The narrow sizes make
// borders dominate: in two by two, each pixel is a corner.
const SAverageCase kAverageCases[] = {
    {"photo, reduced", 32, 24, 0.3f, 1.0f, 100.0f, false},
    {"photo, half curve", 32, 24, 1.0f, 0.5f, 100.0f, false},
    {"photo, full task", 32, 24, 0.3f, 1.0f, 70.0f, false},
    {"photo, panorama", 32, 24, 0.3f, 1.0f, 100.0f, true},
    {"photo, panorama, full task", 32, 24, 0.05f, 1.0f, 60.0f, true},
    {"one column", 1, 9, 0.3f, 1.0f, 100.0f, false},
    {"one row, panorama", 9, 1, 0.3f, 1.0f, 100.0f, true},
    {"two by two", 2, 2, 0.6f, 1.0f, 100.0f, false},
};

TEST_F(AverageDenoise, MatchesTheDoubleReference)
{
    for (const SAverageCase &k : kAverageCases) {
        for (const CPicture &src : {PhotoLikePicture(k.width, k.height), NoisePicture(k.width, k.height, 11)}) {
            // The mode is set outside m_params, so it is written for each case, on or off;
            // otherwise a panorama case would carry over into the next.
            MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
            average(k.strength, k.curve, k.opacity);
            const CPicture expected = averageReference(src, m_params, k.curve, k.opacity * 0.01, k.panorama);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunOperator(kAverage, src, dst, m_params), 0) << k.name;
            EXPECT_LE(MaxDifference(dst, expected), 2) << k.name;
        }
    }
}

// A curve at 0 mixes nothing in; a pixel whose nine samples are equal keeps
// its value whatever the weights; both up to the conversion back to 16 bits.
TEST_F(AverageDenoise, CurveZeroAndFlatNeighbourhoodsKeepThePixel)
{
    const struct
    {
        const char *name;
        float strength;
        float curve;
        bool flat;
    } cases[] = {{"curve 0", 0.5f, 0.0f, false}, {"curve 0, strength 1", 1.0f, 0.0f, false},
                 {"flat, strength 0", 0.0f, 1.0f, true}, {"flat, strength 1", 1.0f, 1.0f, true}};
    for (const auto &k : cases) {
        const CPicture src = k.flat ? FlatPicture(11, 7, 40000, 1234, 65535) : PhotoLikePicture(21, 13);
        average(k.strength, k.curve, 100.0f);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(kAverage, src, dst, m_params), 0) << k.name;
        EXPECT_LE(MaxDifference(dst, src), 1) << k.name;
    }
}

// Luminance weights whose sum passes 1 put white beyond the last table
// entry: the index is held to it and white stays white.
TEST_F(AverageDenoise, LuminanceIndexBeyondTheTablesIsHeld)
{
    const CPicture src = FlatPicture(9, 6, 65535, 65535, 65535);
    for (const float opacity : {100.0f, 50.0f}) {
        average(0.4f, 1.0f, opacity);
        // The weights are overridden after average(), which fills in the defaults. White then has
        // luminance 65535 x 1.001, about 65600, and the two opacities take it through both the
        // reduced and the full task.
        m_params.lumr = 0.3f;
        m_params.lumg = 0.59f;
        m_params.lumb = 0.111f; // sum 1.001
        CPicture dst(9, 6);
        ASSERT_EQ(RunOperator(kAverage, src, dst, m_params), 0);
        EXPECT_LE(MaxDifference(dst, src), 1) << "opacity " << opacity;
    }
}

// One run of the subtle variant: strength is the blend with the source, meanWeight the share of
// the neighbourhood mean before damping.
struct SSubCase
{
    const char *name;
    int width;
    int height;
    float strength;
    float meanWeight;
    bool panorama;
};

// The small sizes reduce J to 3. For one pixel the three samples are the same pixel, its row being
// repeated, so the mean is the pixel itself.
const SSubCase kSubCases[] = {
    {"photo", 32, 24, 0.6f, 0.8f, false},
    {"photo, full mean", 32, 24, 1.0f, 1.0f, false},
    {"photo, panorama", 32, 24, 0.6f, 0.8f, true},
    {"one column", 1, 12, 0.7f, 0.5f, false},
    {"one row, panorama", 12, 1, 0.7f, 0.5f, true},
    {"one pixel", 1, 1, 1.0f, 1.0f, false},
};

TEST_F(AverageDenoise, SubtleVariantMatchesTheDoubleReference)
{
    for (const SSubCase &k : kSubCases) {
        for (const CPicture &src : {PhotoLikePicture(k.width, k.height), NoisePicture(k.width, k.height, 5)}) {
            MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
            sub(k.strength, k.meanWeight);
            const CPicture expected = subReference(src, m_params, k.panorama);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunOperator(kSub, src, dst, m_params), 0) << k.name;
            EXPECT_LE(MaxDifference(dst, expected), 1) << k.name;
        }
    }
}

// With luminance weights 0 there is no damping, and strength 1 with mean
// weight 1 replaces a pixel by the mean of its J samples. One bright pixel
// in black shows J, and how often the pixel itself is counted.
TEST_F(AverageDenoise, SubtleVariantSampleCounts)
{
    // 54000 divides evenly by 3, 6 and 9, so the expected values are whole. In the corner two
    // columns and three rows give J 6 with the pixel counted twice: 54000 x 2 / 6 = 18000.
    const struct
    {
        const char *name;
        int width;
        int height;
        int x;
        int y;
        bool panorama;
        int expected; // 54000 x (times counted) / J
    } cases[] = {
        {"interior: 9", 5, 5, 2, 2, false, 6000},
        {"first column: 6", 5, 5, 0, 2, false, 9000},
        {"last column: 6", 5, 5, 4, 2, false, 9000},
        {"top row: 9, own row twice", 5, 5, 2, 0, false, 12000},
        {"corner: 6, own row twice", 5, 5, 0, 0, false, 18000},
        {"one column: 3", 1, 5, 0, 2, false, 18000},
        {"panorama, first column: 9", 5, 5, 0, 2, true, 6000},
        {"panorama, top row: 6", 5, 5, 2, 0, true, 9000},
        {"panorama, bottom row: 6", 5, 5, 2, 4, true, 9000},
        {"panorama, one row: 3", 5, 1, 2, 0, true, 18000},
    };
    for (const auto &k : cases) {
        CPicture src(k.width, k.height, 0);
        for (int c = 0; c < 3; ++c)
            src.at(k.x, k.y, c) = 54000;
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        sub(1.0f, 1.0f);
        // Must follow sub(), which fills in the defaults. With these at 0 the luminances Ep, Lm
        // and t are 0, and so is the damping Lw.
        m_params.lumr = m_params.lumg = m_params.lumb = 0.0f;
        CPicture dst(k.width, k.height);
        ASSERT_EQ(RunOperator(kSub, src, dst, m_params), 0) << k.name;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(k.x, k.y, c), k.expected, 1) << k.name;
    }
}

// Region shapes (geometry row 2) restrict the subtle variant: pixels outside
// every shape keep their 16-bit values exactly, inside the result is the
// neutral task's.
TEST_F(AverageDenoise, SubtleVariantKeepsPixelsOutsideItsRegions)
{
    const CPicture src = PhotoLikePicture(40, 24);
    sub(0.8f, 0.9f);
    CPicture plain(40, 24);
    ASSERT_EQ(RunOperator(kSub, src, plain, m_params), 0);
    // Parameters are set afresh so that the two runs differ in the region row alone.
    sub(0.8f, 0.9f);
    const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
    std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[2]);
    CPicture dst(40, 24);
    ASSERT_EQ(RunOperator(kSub, src, dst, m_params), 0);
    // Needed because an operator that merely copied its source would pass all the other checks:
    // the source lies within the bounds tested below.
    bool changedInside = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                if (x >= 20)
                    ASSERT_EQ(dst.at(x, y, c), src.at(x, y, c)) << x << "," << y;
                else
                    changedInside = changedInside || dst.at(x, y, c) != src.at(x, y, c);
                // Between the source and the unrestricted result.
                const int lo = std::min(src.at(x, y, c), plain.at(x, y, c));
                const int hi = std::max(src.at(x, y, c), plain.at(x, y, c));
                ASSERT_GE(dst.at(x, y, c), lo - 1) << x << "," << y;
                ASSERT_LE(dst.at(x, y, c), hi + 1) << x << "," << y;
            }
    EXPECT_TRUE(changedInside);
}

// Strength 0 is the identity, exactly, in every mode and at any mean weight.
TEST_F(AverageDenoise, SubtleVariantAtStrengthZeroIsExact)
{
    for (const bool panorama : {false, true})
        for (const float f : {0.0f, 0.5f, 1.0f}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            // Noise makes neighbours differ strongly, so even a small share of the mean would show
            // in the exact comparison.
            const CPicture src = NoisePicture(17, 9, 2);
            sub(0.0f, f);
            CPicture dst(17, 9);
            ASSERT_EQ(RunOperator(kSub, src, dst, m_params), 0);
            EXPECT_TRUE(dst == src) << "f " << f << (panorama ? " panorama" : "");
        }
}

} // namespace
