#pragma once
// Tone curves and kernel shapes shared by the operators.
//
// A tone curve is six control points (x0, y0) .. (x5, y5) with values 0..1.
// It is evaluated as a natural cubic spline through the knots
//   X = (-0.01, x1, x2, x3, x4, 1.01),  Y = (y0, y1, y2, y3, y4, y5):
// the outer x are replaced, so the curve always reaches a little beyond 0..1.
// All arithmetic is single precision; the OpenCL kernels evaluate the same
// coefficients (MP_cubicSplineCoefficients) and must get the same values.
//
// Curves come from preset and project files, so the inner knots are not
// trusted to increase: x1..x4 are sorted (each y travelling with its x) and
// moved at least 0.001 apart and away from the end knots, and a non-finite
// coordinate counts as 0 (a y) or the left end (an x). A curve whose knots
// already increase by at least 0.001 is used exactly as given. The three
// spline functions share this preparation, so table, single value and device
// coefficients always describe the same curve, and every result is finite.

struct MP_Params;

// Writes table[i] for first <= i < end: the curve at i * (1/65535), clamped
// to 0..1. x0 and x5 are not used. Tasks of a table stage call it on their own
// ranges of one 65,536-entry table; it keeps all intermediate values locally.
// A flat curve (all y equal) fills y0 clamped to 0..1.
void MP_cubicSplineTable(int first, int end, float *table, float x0, float x1, float x2, float x3, float x4,
                         float x5, float y0, float y1, float y2, float y3, float y4, float y5);

// The same for the six points of a parameter row: x at indices 0, 2, ..., 10,
// y at 1, 3, ..., 11.
inline void MP_cubicSplineTableFromRow(int first, int end, float *table, const float *row)
{
    MP_cubicSplineTable(first, end, table, row[0], row[2], row[4], row[6], row[8], row[10], row[1], row[3], row[5],
                        row[7], row[9], row[11]);
}

// True when the six points of a parameter row (y at indices 1, 3, ..., 11)
// share one y: its table (MP_cubicSplineTableFromRow) then holds that y
// clamped to 0..1 at every index, which is stored in value. A NaN y is never
// flat.
bool MP_IsFlatCurveRow(const float *row, float *value);

// The curve at x. A flat curve (all y equal) returns y0 as it is, never
// clamped; otherwise the value is clamped to 0..1 when clamp is non-zero.
float MP_cubicSpline(int clamp, float x, float x0, float x1, float x2, float x3, float x4, float x5, float y0,
                     float y1, float y2, float y3, float y4, float y5);

// Writes the spline into a, b, c, d and xp of p for the device: element k
// (1..6) belongs to knot k - 1 (so xp[1..6] = X and a[k] = Y[k-1]); element 0
// is a dummy segment at xp[0] = -0.02 with zero coefficients. A kernel picks
// the largest k in 2..6 with x >= xp[k] (else 1) and evaluates
//   a[k] + b[k] v + c[k] v^2 + d[k] v^3,  v = x - xp[k].
void MP_cubicSplineCoefficients(MP_Params *p, float x0, float x1, float x2, float x3, float x4, float x5, float y0,
                                float y1, float y2, float y3, float y4, float y5);

// Fills lx (row widths, lx[500 + dy] for row dy) and lx_max of p for a
// superquadric window of the given radius, shaped by p->kernel_exponent.
// Every width is odd; a radius above 500 leaves all widths 0 and sets lx_max
// to 501; a negative radius leaves all widths and lx_max at 0.
void MP_setKernelSuperquadricTable(int radius, MP_Params *p);

// Sampling step of a windowed operator: loopstep + kernelSize / divisor, the
// divisor being p->cpu_loopstep_mulitplier truncated to int. A multiplier
// below 1 (or NaN) divides by 1: a tiny kernel sample rate must not crash.
int MP_calcLoopstep(int loopstep, int kernelSize, const MP_Params *p);
