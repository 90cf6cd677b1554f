// Variance and iterative denoise: a double-precision reference of the
// variance main tasks (borders and panorama included), the radius rules and
// tables, and a reference of the iterations built on the variance result.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/denoise/MP_calccl_variance.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kVariance = "MP_calcPixelDeNoiseVariance";
constexpr const char *kIterative = "MP_calcPixelDeNoiseIterative";

std::vector<int> luminanceOf(const CPicture &src, const MP_Params &p)
{
    const int64_t wr = static_cast<int64_t>(16384.0f * p.lumr);
    const int64_t wg = static_cast<int64_t>(16384.0f * p.lumg);
    const int64_t wb = static_cast<int64_t>(16384.0f * p.lumb);
    std::vector<int> lum(static_cast<size_t>(src.width) * src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            lum[static_cast<size_t>(y) * src.width + x] =
                static_cast<int>(((wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14) & 0xFFFF);
    return lum;
}

// The variance denoise in double precision for a curve that is m everywhere
// and a normal blend at the given opacity (1: the neutral task, which keeps
// 16-bit units). p is the record as the run completed it (its row widths).
CPicture varianceReference(const CPicture &src, const MP_Params &p, double m, double opacity, bool panorama)
{
    // The radius slider is a fraction, held to 0..1.
    const float slider = std::isnan(p.p[0][0]) ? 0.0f : std::clamp(p.p[0][0], 0.0f, 1.0f);
    const int r0 = static_cast<int>(50.0f * slider * p.previewscalingfactor
                                    * static_cast<float>(p.unit_kernel_multiplier));
    const int r = std::clamp(r0, 1, 500);
    const double e = 0.999f * p.p[1][0] + 0.001f;
    const std::vector<int> lum = luminanceOf(src, p);
    CPicture out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int lc = lum[static_cast<size_t>(y) * src.width + x];
            double W = 0.0, Q = 0.0, S[3] = {0.0, 0.0, 0.0};
            for (int dy = std::max(-r, -y); dy <= std::min(r, src.height - 1 - y); ++dy) {
                const int h = std::clamp(static_cast<int>(p.lx[dy + 500]), 0, 500);
                for (int dx = -h; dx <= h; ++dx) {
                    int xx = x + dx;
                    if (panorama)
                        xx = WrapIndex(xx, src.width);
                    else if (xx < 0 || xx >= src.width)
                        continue;
                    const int ls = lum[static_cast<size_t>(y + dy) * src.width + xx];
                    const double d = std::abs(ls - lc) / 65535.0;
                    // The weight table ends at e^-1: samples farther out
                    // than sqrt(2) r (the row widths reach past r) keep it.
                    const double distance = std::min((dx * dx + dy * dy) / (2.0 * r * r), 1.0);
                    const double w = std::exp(-distance) / (d + 0.05);
                    W += w;
                    Q += w * std::pow(d, e);
                    for (int c = 0; c < 3; ++c)
                        S[c] += w * src.at(xx, y + dy, c);
                }
            }
            const double H = Q / W;
            for (int c = 0; c < 3; ++c) {
                const double v = src.at(x, y, c);
                const double res = v * (1.0 - m) + (v * H + (1.0 - H) * S[c] / W) * m;
                const double blended = std::clamp((res * opacity + v * (1.0 - opacity)) / 65535.0, 0.0, 1.0);
                out.at(x, y, c) = static_cast<uint16_t>(blended * 65535.0);
            }
        }
    return out;
}

void varianceRecord(MP_Params *p, float radius, float smoothing, float curve, float opacity)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = radius;
    p->p[1][0] = smoothing;
    SetCurve(p, 2, curve);
    p->p[3][1] = opacity;
}

class VarianceDenoise : public COperatorTest
{
};

struct SVarianceCase
{
    const char *name;
    int width;
    int height;
    float radius;
    float smoothing;
    float curve;
    float opacity; // below 100: the full main task
    bool panorama;
};

const SVarianceCase kVarianceCases[] = {
    {"radius 5", 32, 24, 0.1f, 0.5f, 1.0f, 100.0f, false},
    {"radius slider 0: radius 1", 32, 24, 0.0f, 0.5f, 1.0f, 100.0f, false},
    {"radius 5, full task", 32, 24, 0.1f, 0.5f, 1.0f, 70.0f, false},
    {"radius 5, panorama", 32, 24, 0.1f, 0.5f, 1.0f, 100.0f, true},
    {"radius 3, panorama, full task", 32, 24, 0.06f, 0.2f, 0.5f, 60.0f, true},
    {"smoothing 0, half curve", 21, 13, 0.08f, 0.0f, 0.5f, 100.0f, false},
    {"smoothing 1", 21, 13, 0.08f, 1.0f, 1.0f, 100.0f, false},
    {"radius 50 beyond a 20-wide panorama", 20, 12, 1.0f, 0.5f, 1.0f, 100.0f, true},
    {"radius 50 beyond a 20-wide panorama, full", 20, 12, 1.0f, 0.5f, 1.0f, 80.0f, true},
    {"radius 12 beyond a 7 x 5 picture", 7, 5, 0.25f, 0.5f, 1.0f, 100.0f, false},
    {"radius 10, wide interior, odd width", 77, 30, 0.2f, 0.5f, 1.0f, 100.0f, false},
    {"radius 10, wide interior, full task", 77, 30, 0.2f, 0.3f, 0.7f, 50.0f, false},
    {"radius 4, wide panorama", 61, 17, 0.08f, 0.9f, 1.0f, 100.0f, true},
};

TEST_F(VarianceDenoise, MatchesTheDoubleReference)
{
    for (const SVarianceCase &k : kVarianceCases) {
        for (const CPicture &src : {PhotoLikePicture(k.width, k.height), NoisePicture(k.width, k.height, 9)}) {
            MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
            varianceRecord(&m_params, k.radius, k.smoothing, k.curve, k.opacity);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunOperator(kVariance, src, dst, m_params), 0) << k.name;
            const CPicture expected = varianceReference(src, m_params, k.curve, k.opacity * 0.01, k.panorama);
            EXPECT_LE(MaxDifference(dst, expected), 2) << k.name;
        }
    }
}

// A radius slider beyond the range is held to 1: a preset with 12 costs and
// looks like the largest radius of the slider (a radius of 600 would take
// more than a hundred times as long and leave the weight table).
TEST_F(VarianceDenoise, RadiusSliderBeyondOneActsAsOne)
{
    const CPicture src = PhotoLikePicture(1100, 3);
    varianceRecord(&m_params, 1.0f, 0.5f, 1.0f, 100.0f);
    CPicture largest(1100, 3);
    ASSERT_EQ(RunOperator(kVariance, src, largest, m_params), 0);
    varianceRecord(&m_params, 12.0f, 0.5f, 1.0f, 100.0f);
    CPicture dst(1100, 3);
    ASSERT_EQ(RunOperator(kVariance, src, dst, m_params), 0);
    EXPECT_TRUE(dst == largest);
    const CPicture expected = varianceReference(src, m_params, 1.0, 1.0, false);
    EXPECT_LE(MaxDifference(dst, expected), 2);
}

// Medium quality (loopstep 3) with a tiny radius: the variance window keeps
// its step of 1, so no window is empty, nothing turns black and the result is
// the one of loopstep 1.
TEST_F(VarianceDenoise, LoopstepDoesNotEmptyTheWindow)
{
    const CPicture src = PhotoLikePicture(8, 6);
    varianceRecord(&m_params, 0.002f, 0.5f, 1.0f, 100.0f);
    CPicture fine(8, 6);
    ASSERT_EQ(RunOperator(kVariance, src, fine, m_params), 0);
    for (const float opacity : {100.0f, 99.0f}) {
        varianceRecord(&m_params, 0.002f, 0.5f, 1.0f, opacity);
        m_params.loopstep = 3;
        CPicture dst(8, 6);
        ASSERT_EQ(RunOperator(kVariance, src, dst, m_params), 0);
        EXPECT_LE(MaxDifference(dst, src), 20000) << "opacity " << opacity;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_FALSE(dst.at(x, y, 0) == 0 && dst.at(x, y, 1) == 0 && dst.at(x, y, 2) == 0) << x << "," << y;
        if (opacity == 100.0f) {
            EXPECT_TRUE(dst == fine);
        } else {
            EXPECT_LE(MaxDifference(dst, varianceReference(src, m_params, 1.0, 0.99, false)), 2);
        }
    }
}

// The two-sided tables hold the value of |d| at 65536 + d for both signs:
// a sample one level darker weighs as much as one a level brighter.
TEST_F(VarianceDenoise, TwoSidedTablesAreSymmetric)
{
    const CPicture src = NoisePicture(9, 7, 1);
    varianceRecord(&m_params, 0.1f, 0.3f, 1.0f, 100.0f);
    CPicture dst(9, 7);
    ASSERT_EQ(RunOperator(kVariance, src, dst, m_params), 0);
    const double e = 0.999f * 0.3f + 0.001f;
    for (const int i : {0, 1, 2, 100, 32768, 65535}) {
        const double level = i / 65535.0;
        EXPECT_EQ(MP_temp4_table[65536 + i], MP_temp4_table[65536 - i]) << i;
        EXPECT_EQ(MP_temp_table[65536 + i], MP_temp_table[65536 - i]) << i;
        EXPECT_NEAR(MP_temp4_table[65536 + i], 1.0 / (level + 0.05), 2e-5 * 20.0) << i;
        EXPECT_NEAR(MP_temp_table[65536 + i], std::pow(level, e), 1e-5) << i;
    }
    EXPECT_NEAR(MP_temp4_table[65536], 20.0, 1e-4);
    EXPECT_EQ(MP_temp_table[65536], 0.0f);
}

// ---------------------------------------------------------------------------
// Iterative denoise.

void iterativeRecord(MP_Params *p, float radius, float iterations, float strength, float curve, float opacity)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = radius;
    p->p[1][0] = iterations;
    p->p[2][0] = strength;
    SetCurve(p, 3, curve);
    p->p[4][1] = opacity;
}

// The iterations and the final blend in double precision over the engine's
// own variance result (the first step of the operator), each iteration's
// result truncated to 16 bits as the operator stores it.
CPicture iterativeReference(const CPicture &src, const CPicture &varianceResult, const MP_Params &p, double m,
                            bool panorama)
{
    const int n = std::clamp(static_cast<int>(9.0f * p.p[1][0] + 1.0f), 1, 10);
    const double v = 0.99 * p.p[2][0];
    CPicture a = varianceResult;
    for (int k = 0; k < n; ++k) {
        const double b = v - k * v / n;
        const std::vector<int> lum = luminanceOf(a, p);
        CPicture next(a.width, a.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const int lc = lum[static_cast<size_t>(y) * a.width + x];
                int mx = 0, mn = 65535, sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int yy = std::clamp(y + dy, 0, a.height - 1);
                        const int xx = panorama ? WrapIndex(x + dx, a.width) : std::clamp(x + dx, 0, a.width - 1);
                        const int l = lum[static_cast<size_t>(yy) * a.width + xx];
                        mx = std::max(mx, l);
                        mn = std::min(mn, l);
                        sum += l;
                    }
                double f = 1.0;
                if (lc != 0 && mx != mn) {
                    const double Y = std::min(1.0, (mx - mn) / 65535.0 * ((1.0 - std::pow(b, 4.0)) * 10.0 + 1.0));
                    const double q = std::pow(b, 0.25);
                    f = (1.0 - q) + q * (sum * 0.111111 / (lc + 0.001) * (1.0 - Y) + Y);
                }
                for (int c = 0; c < 3; ++c) {
                    const double val = a.at(x, y, c);
                    next.at(x, y, c) = static_cast<uint16_t>(std::clamp(val * (1.0 - m) + val * f * m, 0.0, 65535.0));
                }
            }
        a = next;
    }
    const double opacity = p.p[4][1] * 0.01;
    CPicture out(src.width, src.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const double r = std::clamp((a.pixels[i] * opacity + src.pixels[i] * (1.0 - opacity)) / 65535.0, 0.0, 1.0);
        out.pixels[i] = static_cast<uint16_t>(r * 65535.0);
    }
    return out;
}

struct SIterativeCase
{
    const char *name;
    float iterations;
    float strength;
    float curve;
    float opacity;
    bool panorama;
    int tolerance;
};

const SIterativeCase kIterativeCases[] = {
    {"slider 0: one iteration", 0.0f, 0.8f, 1.0f, 100.0f, false, 2},
    {"slider 0.5: five iterations", 0.5f, 0.8f, 1.0f, 100.0f, false, 3},
    {"slider 1: ten iterations", 1.0f, 0.8f, 1.0f, 100.0f, false, 4},
    {"ten iterations, panorama", 1.0f, 0.6f, 1.0f, 100.0f, true, 4},
    {"half curve, opacity 60", 0.3f, 1.0f, 0.5f, 60.0f, false, 3},
    {"strength 0 changes nothing", 1.0f, 0.0f, 1.0f, 100.0f, false, 1},
};

class IterativeDenoise : public COperatorTest
{
};

TEST_F(IterativeDenoise, MatchesTheReferenceOverTheVarianceRun)
{
    for (const SIterativeCase &k : kIterativeCases) {
        const CPicture src = PhotoLikePicture(32, 24);
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        // The variance run of the operator: its strength as the smoothing,
        // its curve, a neutral blend.
        varianceRecord(&m_params, 0.1f, k.strength, k.curve, 100.0f);
        CPicture variance(32, 24);
        ASSERT_EQ(RunOperator(kVariance, src, variance, m_params), 0) << k.name;
        iterativeRecord(&m_params, 0.1f, k.iterations, k.strength, k.curve, k.opacity);
        CPicture dst(32, 24);
        ASSERT_EQ(RunOperator(kIterative, src, dst, m_params), 0) << k.name;
        const CPicture expected = iterativeReference(src, variance, m_params, k.curve, k.panorama);
        EXPECT_LE(MaxDifference(dst, expected), k.tolerance) << k.name;
        if (k.strength == 0.0f) {
            EXPECT_LE(MaxDifference(dst, variance), 1) << k.name;
        }
    }
}

// A damaged iteration slider runs at most ten iterations.
TEST_F(IterativeDenoise, IterationCountIsHeldToTen)
{
    const CPicture src = PhotoLikePicture(16, 9);
    iterativeRecord(&m_params, 0.1f, 1.0f, 0.8f, 1.0f, 100.0f);
    CPicture ten(16, 9);
    ASSERT_EQ(RunOperator(kIterative, src, ten, m_params), 0);
    iterativeRecord(&m_params, 0.1f, 3.0e38f, 0.8f, 1.0f, 100.0f);
    CPicture damaged(16, 9);
    ASSERT_EQ(RunOperator(kIterative, src, damaged, m_params), 0);
    // With the same count the schedule of strengths differs only in N.
    EXPECT_TRUE(damaged == ten);
}

// The variance run reports in the first half of the caller's range; the
// progress globals stay moved on afterwards.
TEST_F(IterativeDenoise, LeavesTheProgressRangeHalvedAndMoved)
{
    const CPicture src = PhotoLikePicture(12, 8);
    iterativeRecord(&m_params, 0.1f, 0.2f, 0.5f, 1.0f, 100.0f);
    CPicture dst(12, 8);
    ASSERT_EQ(RunOperator(kIterative, src, dst, m_params), 0); // completes the record
    _progressstart = 0.2f;
    _progressdelta = 0.6f;
    ASSERT_EQ(MP_calcPixelDeNoiseIterative(12, 8, src.data(), dst.data(), 6, 6, &m_params), 0);
    EXPECT_FLOAT_EQ(_progressdelta, 0.3f);
    EXPECT_FLOAT_EQ(_progressstart, 0.5f);
}

} // namespace
