#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kTableSize = 65536;
using testsupport::kNaN;

// Six control points as the position picker stores them.
struct SCurve
{
    float x[6];
    float y[6];
};

const SCurve kDiagonal{{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}};
// Rises steeply and stays high: the spline overshoots 1 around x = 0.32.
const SCurve kOvershoot{{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, {0.0f, 0.9f, 1.0f, 1.0f, 0.9f, 0.0f}};
const SCurve kSCurve{{0.0f, 0.15f, 0.45f, 0.55f, 0.85f, 1.0f}, {0.05f, 0.1f, 0.4f, 0.65f, 0.9f, 0.95f}};

float Spline(const SCurve &c, float x, int clamp = 0)
{
    return MP_cubicSpline(clamp, x, c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.y[0], c.y[1], c.y[2], c.y[3],
                          c.y[4], c.y[5]);
}

std::vector<float> Table(const SCurve &c)
{
    std::vector<float> table(kTableSize, -1.0f);
    MP_cubicSplineTable(0, kTableSize, table.data(), c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.y[0], c.y[1],
                        c.y[2], c.y[3], c.y[4], c.y[5]);
    return table;
}

std::unique_ptr<MP_Params> Coefficients(const SCurve &c)
{
    auto p = std::make_unique<MP_Params>();
    MP_cubicSplineCoefficients(p.get(), c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.y[0], c.y[1], c.y[2],
                               c.y[3], c.y[4], c.y[5]);
    return p;
}

// The device kernels' evaluation: the largest k in 2..6 with x >= xp[k], else 1.
float EvaluateLikeTheKernels(const MP_Params &p, float x)
{
    int k = 1;
    for (int i = 6; i >= 2; --i) {
        if (x >= p.xp[i]) {
            k = i;
            break;
        }
    }
    const float v = x - p.xp[k];
    return p.a[k] + p.b[k] * v + p.c[k] * v * v + p.d[k] * v * v * v;
}

// A natural cubic spline in double precision: the textbook tridiagonal system
// for the second derivatives M at the knots (M = 0 at both ends), solved by
// elimination and evaluated in the symmetric form of each interval. It shares
// nothing with the engine's single-precision coefficient recurrence, so the
// two agree only if both are the natural spline.
class CNaturalSpline
{
public:
    // The curve's knots as the engine holds them: the end knots at -0.01 and
    // 1.01 in single precision, every value as the float it was given.
    explicit CNaturalSpline(const SCurve &c)
    {
        m_x = {static_cast<double>(-0.01f), c.x[1], c.x[2], c.x[3], c.x[4], static_cast<double>(1.01f)};
        for (int i = 0; i < 6; ++i)
            m_y[i] = c.y[i];

        // Rows i = 1..4: h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = r[i].
        double h[5];
        for (int i = 0; i < 5; ++i)
            h[i] = m_x[i + 1] - m_x[i];
        double diag[5] = {}, upper[5] = {}, rhs[5] = {};
        for (int i = 1; i <= 4; ++i) {
            diag[i] = 2.0 * (h[i - 1] + h[i]);
            upper[i] = h[i];
            rhs[i] = 6.0 * ((m_y[i + 1] - m_y[i]) / h[i] - (m_y[i] - m_y[i - 1]) / h[i - 1]);
        }
        for (int i = 2; i <= 4; ++i) {
            const double factor = h[i - 1] / diag[i - 1];
            diag[i] -= factor * upper[i - 1];
            rhs[i] -= factor * rhs[i - 1];
        }
        m_m = {};
        for (int i = 4; i >= 1; --i)
            m_m[i] = (rhs[i] - upper[i] * m_m[i + 1]) / diag[i];
    }

    // Inside the knots' span only, which covers every table entry.
    double operator()(double t) const
    {
        int k = 0;
        while (k < 4 && t >= m_x[k + 1])
            ++k;
        const double h = m_x[k + 1] - m_x[k];
        const double left = m_x[k + 1] - t;
        const double right = t - m_x[k];
        return (m_m[k] * left * left * left + m_m[k + 1] * right * right * right) / (6.0 * h)
             + (m_y[k] / h - m_m[k] * h / 6.0) * left + (m_y[k + 1] / h - m_m[k + 1] * h / 6.0) * right;
    }

private:
    std::array<double, 6> m_x{};
    std::array<double, 6> m_y{};
    std::array<double, 6> m_m{};
};

double Clamped01(double v) { return std::clamp(v, 0.0, 1.0); }

// The engine works in single precision: coefficients, abscissa i * (1/65535)
// and evaluation each round at about 1e-7, and the table stays within about
// 2.5e-7 of the double-precision spline. Any other curve (other end knots,
// clamped instead of natural ends, a wrong interval) misses by 1e-3 or more.
constexpr double kSplineTolerance = 5e-7;

// The S-curve's natural spline at three points, worked out in double
// precision apart from this code.
TEST(CurveSpline, SCurveGivesTheNaturalSplinesValues)
{
    struct SAnchor
    {
        float x;
        double y;
    };
    const SAnchor anchors[] = {{0.3f, 0.1755500}, {0.5f, 0.5260332}, {0.7f, 0.8496023}};
    const CNaturalSpline oracle(kSCurve);
    for (const SAnchor &a : anchors) {
        EXPECT_NEAR(oracle(a.x), a.y, 2e-7) << a.x;
        EXPECT_NEAR(Spline(kSCurve, a.x), a.y, kSplineTolerance) << a.x;
    }
    // The oracle passes through the inner knots.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(oracle(kSCurve.x[k]), kSCurve.y[k], 1e-12) << "knot " << k;
}

TEST(CurveSpline, WholeTableFollowsTheDoublePrecisionNaturalSpline)
{
    struct SCase
    {
        const char *name;
        SCurve curve;
    };
    const SCase cases[] = {{"S-curve", kSCurve}, {"diagonal", kDiagonal}, {"overshoot", kOvershoot}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CNaturalSpline oracle(c.curve);
        const std::vector<float> table = Table(c.curve);
        for (int i = 0; i < kTableSize; ++i) {
            const double expected = Clamped01(oracle(static_cast<double>(i) / 65535.0));
            ASSERT_NEAR(table[i], expected, kSplineTolerance) << "entry " << i;
        }
        // Unclamped single values over the whole span, end knots included.
        for (int i = -10; i <= 1010; ++i) {
            const double x = static_cast<double>(static_cast<float>(i) * 0.001f);
            ASSERT_NEAR(Spline(c.curve, static_cast<float>(x)), oracle(x), kSplineTolerance) << "x " << x;
        }
    }
}

TEST(CurveSpline, FlatCurveIsExactAndNeverClamped)
{
    const SCurve flat{{0.0f, 0.1f, 0.5f, 0.55f, 0.9f, 1.0f}, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}};
    for (float x : {-1.0f, 0.0f, 0.123f, 0.5f, 1.0f, 2.0f}) {
        EXPECT_EQ(Spline(flat, x), 0.3f) << x;
        EXPECT_EQ(Spline(flat, x, 1), 0.3f) << x;
    }
    for (float v : Table(flat))
        ASSERT_EQ(v, 0.3f);

    const SCurve high{{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}};
    EXPECT_EQ(Spline(high, 0.5f, 1), 1.5f);
    EXPECT_EQ(Table(high)[100], 1.0f);
}

TEST(CurveSpline, DiagonalIsNearIdentity)
{
    const std::vector<float> table = Table(kDiagonal);
    for (int i = 0; i < kTableSize; ++i) {
        ASSERT_NEAR(table[i], static_cast<float>(i) / 65535.0f, 0.01f) << i;
        if (i > 0) {
            ASSERT_GT(table[i], table[i - 1]) << i;
        }
    }
    // The knots themselves lie on the curve.
    for (float x : {0.2f, 0.4f, 0.6f, 0.8f})
        EXPECT_NEAR(Spline(kDiagonal, x), x, 1e-6f);
}

TEST(CurveSpline, OvershootIsClampedOnlyWhenAsked)
{
    const float x = 0.322f;
    EXPECT_GT(Spline(kOvershoot, x), 1.01f);
    EXPECT_EQ(Spline(kOvershoot, x, 1), 1.0f);
    const std::vector<float> table = Table(kOvershoot);
    EXPECT_EQ(table[static_cast<int>(x * 65535.0f)], 1.0f);
    for (float v : table)
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST(CurveSpline, TableIsTheClampedSpline)
{
    const std::vector<float> table = Table(kSCurve);
    for (int i : {0, 1, 9830, 32768, 40000, 65534, 65535})
        EXPECT_EQ(table[i], Spline(kSCurve, static_cast<float>(i) * (1.0f / 65535.0f), 1)) << i;
}

TEST(CurveCoefficients, LayoutAndKernelEvaluationMatchTheSpline)
{
    const std::unique_ptr<MP_Params> p = Coefficients(kSCurve);
    EXPECT_EQ(p->xp[0], -0.02f);
    EXPECT_EQ(p->a[0], 0.0f);
    EXPECT_EQ(p->b[0], 0.0f);
    EXPECT_EQ(p->c[0], 0.0f);
    EXPECT_EQ(p->d[0], 0.0f);
    EXPECT_EQ(p->xp[1], -0.01f);
    EXPECT_EQ(p->xp[6], 1.01f);
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(p->xp[k], kSCurve.x[k - 1]);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(p->a[k], kSCurve.y[k - 1]);
    // The last knot carries no polynomial: the curve is flat beyond 1.01.
    EXPECT_EQ(p->b[6], 0.0f);
    EXPECT_EQ(p->c[6], 0.0f);
    EXPECT_EQ(p->d[6], 0.0f);

    for (int i = -60; i <= 1060; ++i) {
        const float x = static_cast<float>(i) * 0.001f;
        ASSERT_FLOAT_EQ(EvaluateLikeTheKernels(*p, x), Spline(kSCurve, x)) << x;
    }
}

// Curves come from preset files; damaged knots must still give a usable,
// finite curve in all three forms.
TEST(CurveSpline, BadKnotsGiveFiniteCurves)
{
    const SCurve bad[] = {
        {{0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},   // all equal
        {{0.0f, 0.8f, 0.6f, 0.4f, 0.2f, 1.0f}, {0.0f, 0.8f, 0.6f, 0.4f, 0.2f, 1.0f}},   // decreasing
        {{0.0f, -0.01f, 0.3f, 0.3f, 1.01f, 1.0f}, {0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 0.9f}}, // on the end knots
        {{0.0f, -0.5f, 1.5f, 1.2f, 1.1f, 1.0f}, {0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 0.9f}},  // outside
        {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},   // crowded at the end
        {{0.0f, kNaN, 0.4f, 0.6f, 0.8f, 1.0f}, {0.0f, 0.2f, kNaN, 0.6f, 0.8f, 1.0f}},   // not a number
    };
    for (const SCurve &c : bad) {
        SCOPED_TRACE(testing::Message() << "x1..x4 = " << c.x[1] << " " << c.x[2] << " " << c.x[3] << " " << c.x[4]);
        const std::vector<float> table = Table(c);
        for (float v : table)
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        for (float x : {-0.05f, 0.0f, 0.3f, 0.5f, 0.999f, 1.02f})
            EXPECT_TRUE(std::isfinite(Spline(c, x))) << x;
        const std::unique_ptr<MP_Params> p = Coefficients(c);
        for (int k = 0; k <= 6; ++k) {
            EXPECT_TRUE(std::isfinite(p->a[k]) && std::isfinite(p->b[k]) && std::isfinite(p->c[k])
                        && std::isfinite(p->d[k]))
                << k;
            if (k > 0) {
                EXPECT_GE(p->xp[k] - p->xp[k - 1], 0.000999f) << k;
            }
        }
    }
}

TEST(CurveSpline, UnsortedKnotsCarryTheirValues)
{
    const SCurve shuffled{{0.0f, kSCurve.x[3], kSCurve.x[1], kSCurve.x[4], kSCurve.x[2], 1.0f},
                          {kSCurve.y[0], kSCurve.y[3], kSCurve.y[1], kSCurve.y[4], kSCurve.y[2], kSCurve.y[5]}};
    EXPECT_EQ(Table(shuffled), Table(kSCurve));
}

TEST(CurveSpline, KnotsAThousandthApartStayWhereTheyAre)
{
    // In float 0.501 - 0.5 is a little less than 0.001; such curves are valid.
    const SCurve close{{0.0f, 0.5f, 0.501f, 0.502f, 0.503f, 1.0f}, {0.0f, 0.4f, 0.5f, 0.6f, 0.7f, 1.0f}};
    const std::unique_ptr<MP_Params> p = Coefficients(close);
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(p->xp[k], close.x[k - 1]);
    EXPECT_NEAR(Spline(close, 0.501f), 0.5f, 1e-5f);
}

struct STableStageBlock
{
    SCurve curve;
    float *table;
};

void TaskFillCurveTable(TaskFuncParams params)
{
    const auto *block = static_cast<const STableStageBlock *>(params.block);
    const SCurve &c = block->curve;
    MP_cubicSplineTable(params.First(), params.End(), block->table, c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5],
                        c.y[0], c.y[1], c.y[2], c.y[3], c.y[4], c.y[5]);
}

std::vector<float> TableByStage(const SCurve &c, int threads)
{
    std::vector<float> table(kTableSize, -1.0f);
    STableStageBlock block{c, table.data()};
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(threads);
    MP_RunTableStage(TaskFillCurveTable, MP_MakeTaskParams(&block, nullptr), kTableSize);
    MP_UI_SetIdealThreadCount(saved);
    return table;
}

TEST(CurveSpline, TableStageGivesTheSameTableForAnyThreadCount)
{
    const std::vector<float> one = TableByStage(kOvershoot, 1);
    const std::vector<float> eight = TableByStage(kOvershoot, 8);
    EXPECT_EQ(one, eight);
    EXPECT_EQ(one, Table(kOvershoot));
}

std::unique_ptr<MP_Params> SuperquadricParams(float exponent)
{
    auto p = std::make_unique<MP_Params>();
    p->kernel_exponent = exponent;
    for (short &w : p->lx)
        w = 77; // stale widths of an earlier kernel must be cleared
    p->lx_max = 77;
    return p;
}

struct SSuperquadricCase
{
    int radius;
    float exponent;
    std::vector<short> widths; // rows 0..radius
    short lxMax;
};

TEST(SuperquadricTable, RowWidths)
{
    const SSuperquadricCase cases[] = {
        {0, 4.0f, {1}, 1},
        // g = 1, 2/3, 1/3, 0: widths 3, 2 -> 3, 1, 0 -> 1.
        {3, 2.0f, {3, 3, 1, 1}, 3},
        {500, 4.0f, {501}, 501}, // only the centre row checked; 500 is raised to odd
        {600, 4.0f, {}, 501},
        {-1, 4.0f, {}, 0},
        {2, kNaN, {1, 1, 1}, 1}, // a damaged exponent still gives defined widths
    };
    for (const SSuperquadricCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "r = " << c.radius << ", E = " << c.exponent);
        const std::unique_ptr<MP_Params> p = SuperquadricParams(c.exponent);
        MP_setKernelSuperquadricTable(c.radius, p.get());
        EXPECT_EQ(p->lx_max, c.lxMax);
        for (int i = 0; i < static_cast<int>(c.widths.size()); ++i) {
            EXPECT_EQ(p->lx[500 + i], c.widths[i]) << "row " << i;
            EXPECT_EQ(p->lx[500 - i], c.widths[i]) << "row " << -i;
        }
        const int rows = c.radius >= 0 && c.radius <= 500 ? c.radius : -1;
        for (int dy = -500; dy <= 500; ++dy) {
            if (std::abs(dy) > rows) {
                ASSERT_EQ(p->lx[500 + dy], 0) << "row " << dy;
            } else {
                ASSERT_EQ(p->lx[500 + dy] % 2, 1) << "row " << dy;
            }
        }
    }
}

TEST(LoopstepRule, DivisorIsTheTruncatedMultiplierAndAtLeastOne)
{
    struct SCase
    {
        float multiplier;
        int expected;
    };
    const SCase cases[] = {
        {11.375f, 1 + 40 / 11},
        {1.0f, 41},
        {0.5f, 41},
        {0.0f, 41},
        {-3.0f, 41},
        {kNaN, 41},
        {1e30f, 1},
    };
    auto p = std::make_unique<MP_Params>();
    for (const SCase &c : cases) {
        p->cpu_loopstep_mulitplier = c.multiplier;
        EXPECT_EQ(MP_calcLoopstep(1, 40, p.get()), c.expected) << c.multiplier;
    }
}

} // namespace
