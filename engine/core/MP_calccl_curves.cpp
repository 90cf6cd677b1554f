#include "engine/core/MP_calccl_curves.h"

#include "engine/core/MP_calc_tablememo.h"
#include "engine/core/MP_params.h"

#include <climits>
#include <cmath>

namespace {

constexpr float kFirstKnot = -0.01f;
constexpr float kLastKnot = 1.01f;
constexpr float kMinKnotGap = 0.001f;
// Knots typed a thousandth apart (0.5 and 0.501) lie a hair less than 0.001
// apart in float; they must stay where they are, so only clearly closer knots
// are moved.
constexpr float kKnotGapTolerance = 0.000999f;

// Zero pivots and zero intervals are replaced by this, as the curves the
// operators were tuned with did.
constexpr float kZeroReplacement = 0.001f;

struct SSpline
{
    float X[6];
    float Y[6];
    float b[6];
    float c[6];
    float d[6];
};

bool IsFlat(float y0, float y1, float y2, float y3, float y4, float y5)
{
    return y0 == y1 && y0 == y2 && y0 == y3 && y0 == y4 && y0 == y5;
}

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Knots of the spline from a curve's points: the end knots are fixed, the
// inner ones sorted (stable, each y with its x) and kept apart, so that no
// interval is empty or reversed and every step of the solver stays finite.
void SetKnots(SSpline &s, float x1, float x2, float x3, float x4, float y0, float y1, float y2, float y3,
              float y4, float y5)
{
    const float xs[6] = {kFirstKnot, x1, x2, x3, x4, kLastKnot};
    const float ys[6] = {y0, y1, y2, y3, y4, y5};
    for (int i = 0; i < 6; ++i) {
        float x = xs[i];
        if (!(x > kFirstKnot)) // also NaN
            x = kFirstKnot;
        else if (x > kLastKnot)
            x = kLastKnot;
        s.X[i] = x;
        s.Y[i] = FiniteOrZero(ys[i]);
    }

    for (int i = 2; i <= 4; ++i) {
        const float x = s.X[i];
        const float y = s.Y[i];
        int j = i;
        for (; j > 1 && s.X[j - 1] > x; --j) {
            s.X[j] = s.X[j - 1];
            s.Y[j] = s.Y[j - 1];
        }
        s.X[j] = x;
        s.Y[j] = y;
    }

    // Push crowded knots to the right, then pull those that ran into the end
    // knot back to the left. The range of 1.02 leaves room for all five gaps.
    for (int i = 1; i <= 4; ++i) {
        if (s.X[i] - s.X[i - 1] < kKnotGapTolerance)
            s.X[i] = s.X[i - 1] + kMinKnotGap;
    }
    for (int i = 4; i >= 1; --i) {
        if (s.X[i + 1] - s.X[i] < kKnotGapTolerance)
            s.X[i] = s.X[i + 1] - kMinKnotGap;
    }
}

// Natural cubic spline (second derivative 0 at both ends) through the knots.
void Solve(SSpline &s)
{
    const float *X = s.X;
    const float *Y = s.Y;

    float h[5];
    for (int i = 0; i < 5; ++i)
        h[i] = X[i + 1] - X[i];

    float alpha[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 1; i <= 4; ++i)
        alpha[i] = 3.0f * (Y[i + 1] * h[i - 1] - Y[i] * (X[i + 1] - X[i - 1]) + Y[i - 1] * h[i])
                 / (h[i - 1] * h[i]);

    float mu[5];
    float z[5];
    mu[0] = 0.0f;
    z[0] = 0.0f;
    for (int i = 1; i <= 4; ++i) {
        float l = 2.0f * (X[i + 1] - X[i - 1]) - h[i - 1] * mu[i - 1];
        if (l == 0.0f)
            l = kZeroReplacement;
        mu[i] = h[i] / l;
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l;
    }

    s.b[5] = 0.0f;
    s.c[5] = 0.0f;
    s.d[5] = 0.0f;
    for (int j = 4; j >= 0; --j) {
        s.c[j] = z[j] - mu[j] * s.c[j + 1];
        float hj = h[j];
        if (hj == 0.0f)
            hj = kZeroReplacement;
        s.b[j] = (Y[j + 1] - Y[j]) / hj - hj * (s.c[j + 1] + 2.0f * s.c[j]) / 3.0f;
        s.d[j] = (s.c[j + 1] - s.c[j]) / (3.0f * hj);
    }
}

void BuildSpline(SSpline &s, float x1, float x2, float x3, float x4, float y0, float y1, float y2, float y3,
                 float y4, float y5)
{
    SetKnots(s, x1, x2, x3, x4, y0, y1, y2, y3, y4, y5);
    Solve(s);
}

// The segment of x is the last knot at or left of it (the first for x left
// of every knot), the same rule by which the kernels pick theirs.
float Evaluate(const SSpline &s, float x)
{
    int k = 0;
    for (int i = 5; i > 0; --i) {
        if (s.X[i] <= x) {
            k = i;
            break;
        }
    }
    const float v = x - s.X[k];
    const float v2 = v * v;
    const float v3 = v2 * v;
    return s.Y[k] + s.b[k] * v + s.c[k] * v2 + s.d[k] * v3;
}

float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}

} // namespace

void MP_cubicSplineTable(int first, int end, float *table, float /*x0*/, float x1, float x2, float x3, float x4,
                         float /*x5*/, float y0, float y1, float y2, float y3, float y4, float y5)
{
    if (IsFlat(y0, y1, y2, y3, y4, y5)) {
        const float value = Clamp01(y0);
        for (int i = first; i < end; ++i)
            table[i] = value;
        return;
    }

    // The curves of the last few settings are kept: operators ask for the
    // same ones on every run.
    static CTableMemo kept(8);
    const float key[] = {x1, x2, x3, x4, y0, y1, y2, y3, y4, y5};
    kept.Copy(key, 10, table, first, end, [&](float *values, int from, int to) {
        SSpline s;
        BuildSpline(s, x1, x2, x3, x4, y0, y1, y2, y3, y4, y5);
        constexpr float step = 1.0f / 65535.0f;
        for (int i = from; i < to; ++i)
            values[i] = Clamp01(Evaluate(s, static_cast<float>(i) * step));
    });
}

bool MP_IsFlatCurveRow(const float *row, float *value)
{
    if (!IsFlat(row[1], row[3], row[5], row[7], row[9], row[11]))
        return false;
    *value = Clamp01(row[1]);
    return true;
}

float MP_cubicSpline(int clamp, float x, float /*x0*/, float x1, float x2, float x3, float x4, float /*x5*/,
                     float y0, float y1, float y2, float y3, float y4, float y5)
{
    if (IsFlat(y0, y1, y2, y3, y4, y5))
        return y0;

    SSpline s;
    BuildSpline(s, x1, x2, x3, x4, y0, y1, y2, y3, y4, y5);
    const float value = Evaluate(s, x);
    return clamp != 0 ? Clamp01(value) : value;
}

void MP_cubicSplineCoefficients(MP_Params *p, float /*x0*/, float x1, float x2, float x3, float x4,
                                float /*x5*/, float y0, float y1, float y2, float y3, float y4, float y5)
{
    SSpline s;
    BuildSpline(s, x1, x2, x3, x4, y0, y1, y2, y3, y4, y5);

    p->a[0] = 0.0f;
    p->b[0] = 0.0f;
    p->c[0] = 0.0f;
    p->d[0] = 0.0f;
    p->xp[0] = -0.02f;
    for (int k = 1; k <= 6; ++k) {
        p->a[k] = s.Y[k - 1];
        p->b[k] = s.b[k - 1];
        p->c[k] = s.c[k - 1];
        p->d[k] = s.d[k - 1];
        p->xp[k] = s.X[k - 1];
    }
}

void MP_setKernelSuperquadricTable(int radius, MP_Params *p)
{
    for (short &width : p->lx)
        width = 0;
    if (radius > MP_MAX_KERNEL_HEIGHT) {
        p->lx_max = MP_MAX_KERNEL_HEIGHT + 1;
        return;
    }

    // Computed in double: the widths are truncated, and exact fractions such
    // as g = 2/3 at radius 3 must not fall just below a whole number (in float
    // 3 * (1 - 1/3) is 1.99999988, which would narrow that row from 3 to 1).
    const double e = p->kernel_exponent;
    const double divisor = radius > 1 ? radius : 1;
    int widest = 0;
    for (int i = 0; i <= radius; ++i) {
        double g = std::pow(1.0 - std::pow(i / divisor, 2.0 / e), e / 2.0);
        if (!(g > 0.0)) // also NaN, from a damaged exponent
            g = 0.0;
        else if (g > 1.0)
            g = 1.0;
        int w = static_cast<int>(g * radius);
        if ((w & 1) == 0)
            ++w;
        p->lx[MP_MAX_KERNEL_HEIGHT + i] = static_cast<short>(w);
        p->lx[MP_MAX_KERNEL_HEIGHT - i] = static_cast<short>(w);
        if (w > widest)
            widest = w;
    }
    p->lx_max = static_cast<short>(widest);
}

int MP_calcLoopstep(int loopstep, int kernelSize, const MP_Params *p)
{
    const float multiplier = p->cpu_loopstep_mulitplier;
    int divisor = 1;
    if (multiplier >= 2147483648.0f)
        divisor = INT_MAX;
    else if (multiplier >= 1.0f)
        divisor = static_cast<int>(multiplier);
    return loopstep + kernelSize / divisor;
}
