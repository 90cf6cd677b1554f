// Gradient sharpening.
//
// The adaptive sharpener estimates, per pixel, the gradient of a strongly
// smoothed luminance picture, averages the source colour along a line with
// the gradient and one across it (longer where the gradient is steeper) and
// pushes the pixel away from that average: an unsharp mask whose blur follows
// the picture's structure, damped in flat noise, where the luminance would
// jump, and optionally held to the source hue.
//
// Gradient soften and gradient HD sharpen build a gradient mask and blend a
// local-contrast run of the picture in by it: soften where the gradient is
// weak, HD sharpen where it is strong. Their mask tasks are also run by other
// operators, so they take everything from the task block and the weight
// tables described in the header.
#include "engine/operators/sharpen/MP_calccl_gradient.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kC = 1.52590219e-05f;

constexpr int kSharpenLayerRow = 6;
constexpr int kSharpenGeometryRow = 7;

constexpr int kBlendLayerRow = 5;
constexpr int kBlendGeometryRow = 6;
constexpr int kBlendCurveRow = 4;
// Rows of the local-contrast record the blends fill.
constexpr int kContrastCurveRow = 2;
constexpr int kContrastLayerRow = 3;
constexpr int kContrastGeometryRow = 4;

// The column sums of the sharpener's window travel in a ring that must hold
// the 2h + 2 columns between the one leaving and the one entering.
constexpr int kRing = 64;
static_assert(kRing > 2 * (MP_GRADIENT_SHARPEN_MAX_WINDOW / 2) + 2, "ring too small for the widest window");

// More samples than this per line add nothing visible and would let the
// integer colour sums of a damaged record overflow: (2 n + 2) 65535 < 2^31.
constexpr int kMaxLineSteps = 8192;

// A slider of a damaged record: not a number counts as 0, anything else is
// held to 0..hi.
float slider(float v, float hi)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < hi ? v : hi;
}

// ---------------------------------------------------------------------------
// Adaptive sharpening

// Sums of the blurred luminance in one column of a window: the rows above
// the pixel's row, the rows below it, and all rows.
struct SColumnSums
{
    int32_t above;
    int32_t below;
    int32_t all;
};

// Sum of |Y(x, y) - Y(x', y')| over the 5 x 5 neighbourhood of each of the
// eight pixels x..x+7 of row y, none of whose neighbourhoods is clipped.
inline void noiseLanes(const uint16_t *Y, size_t w, int x, int y, int32_t out[MP_V8])
{
    const uint16_t *centre = Y + static_cast<size_t>(y) * w + static_cast<size_t>(x);
    const MP_v8i e = MP_LoadU16Lanes(centre);
    MP_v8i sum{};
    for (int dy = -2; dy <= 2; ++dy) {
        const uint16_t *row = centre + static_cast<ptrdiff_t>(dy) * static_cast<ptrdiff_t>(w);
        for (int dx = -2; dx <= 2; ++dx) {
            const MP_v8i d = e - MP_LoadU16Lanes(row + dx);
            sum += d < 0 ? -d : d;
        }
    }
    std::memcpy(out, &sum, sizeof sum);
}

// What the first, per-pixel phase of the sharpener leaves for the colour
// arithmetic of eight pixels: the line means and the noise sums.
struct SSharpenLanes
{
    MP_v8f meanR, meanG, meanB;
    MP_v8f noise;     // sum of absolute luminance differences
    MP_v8f count;     // pixels of the (clipped) 5 x 5 neighbourhood
    MP_v8f centre;    // the pixel's 16-bit luminance
    MP_v8f r, g, b;   // the source colour
    float opacity[MP_V8];
    bool skip[MP_V8]; // outside every region shape: written already
};

inline MP_v8f absLanes(MP_v8f v) { return v < 0.0f ? -v : v; }

inline MP_v8f sqrtLanes(MP_v8f v)
{
    MP_v8f r;
    for (int j = 0; j < MP_V8; ++j)
        r[j] = std::sqrt(v[j]);
    return r;
}

inline MP_v8f clampLanes(MP_v8f v)
{
    // Not a number passes, as MP_clamp lets it; the store writes it as 0.
    v = v < 0.0f ? MP_v8f{} : v;
    return v > 1.0f ? MP_v8f{} + 1.0f : v;
}

template <bool Full>
void sharpenRows(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int W = block->width;
    const int H = block->height;
    const size_t w = static_cast<size_t>(W);
    const int f = block->radius;
    const int h = std::clamp(f / 2, 1, MP_GRADIENT_SHARPEN_MAX_WINDOW / 2);
    const float g = block->strength;
    const float noiseWeight = block->noise_reduction;
    const float a = block->artifacts;
    const float cc = block->colour_correction;
    const float lumr = p->lumr, lumg = p->lumg, lumb = p->lumb;
    const float reach = static_cast<float>(f) * g;
    const uint16_t *Y = block->luminance;
    const uint16_t *T = block->blurred_luminance;
    const uint16_t *src = block->source;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();

    SColumnSums ring[kRing];
    // kC / (2 n + 2) for the usual single step, and the window scale of the
    // last window size: both are the same quotients computed once.
    const float toMeanOfOne = kC / 4.0f;
    int64_t lastWindowCount = -1;
    float lastX = 0.0f;
    int32_t noiseGroup[MP_V8];
    SSharpenLanes lanes;
    for (int y = params.First(); y < params.End(); ++y) {
        const bool noiseRows = y >= 2 && y + 2 < H;
        const int dyFirst = std::max(-h, -y);
        const int dyLast = std::min(h, H - 1 - y);
        const int64_t rowsAbove = -dyFirst;
        const int64_t rowsBelow = dyLast;
        const int64_t nr = dyLast - dyFirst + 1;
        const uint16_t *centre = T + static_cast<size_t>(y) * w;
        auto column = [&](int c) {
            int32_t above = 0, below = 0;
            for (int dy = dyFirst; dy < 0; ++dy)
                above += centre[static_cast<ptrdiff_t>(dy) * W + c];
            for (int dy = 1; dy <= dyLast; ++dy)
                below += centre[static_cast<ptrdiff_t>(dy) * W + c];
            return SColumnSums{above, below, above + centre[c] + below};
        };

        // Running window sums of the blurred luminance at column x: all rows
        // of the columns left of x, all rows right of it, and the rows above
        // and below the pixel's row over all columns. The sharpener's
        // differences I - T summed over a part of the window are count x I
        // minus such a sum, exact in integers; the float totals that a
        // row-by-row summation would build are exact too while they stay
        // below 2^24, far beyond what a blurred picture can reach.
        int64_t left = 0, right = 0, up = 0, down = 0;
        for (int c = 0; c <= std::min(h, W - 1); ++c) {
            const SColumnSums s = column(c);
            ring[c & (kRing - 1)] = s;
            if (c > 0)
                right += s.all;
            up += s.above;
            down += s.below;
        }

        const uint16_t *srcRow = block->SourceRow(y);
        uint16_t *dstRow = block->DestinationRow(y);
        for (int x0 = 0; x0 < W; x0 += MP_V8) {
            const int lanesUsed = std::min(MP_V8, W - x0);
            // The noise sums of eight pixels at once where no neighbourhood
            // is clipped.
            const bool noiseGroupValid = noiseRows && x0 >= 2 && x0 + MP_V8 + 2 <= W;
            if (noiseGroupValid)
                noiseLanes(Y, w, x0, y, noiseGroup);

            // First phase, pixel by pixel: the window walk and the lines.
            for (int j = 0; j < MP_V8; ++j) {
                lanes.skip[j] = true;
                lanes.meanR[j] = lanes.meanG[j] = lanes.meanB[j] = 0.0f;
                lanes.noise[j] = 0.0f;
                lanes.count[j] = 1.0f;
                lanes.centre[j] = 0.0f;
                lanes.r[j] = lanes.g[j] = lanes.b[j] = 0.0f;
                lanes.opacity[j] = 1.0f;
            }
            for (int j = 0; j < lanesUsed; ++j) {
                const int x = x0 + j;
                if (x > 0) {
                    const int in = x + h;
                    if (in < W) {
                        const SColumnSums s = column(in);
                        ring[in & (kRing - 1)] = s;
                        right += s.all;
                        up += s.above;
                        down += s.below;
                    }
                    right -= ring[x & (kRing - 1)].all;
                    left += ring[(x - 1) & (kRing - 1)].all;
                    const int out = x - 1 - h;
                    if (out >= 0) {
                        const SColumnSums &s = ring[out & (kRing - 1)];
                        left -= s.all;
                        up -= s.above;
                        down -= s.below;
                    }
                }

                const uint16_t *s = srcRow + static_cast<size_t>(x) * srcStep;
                if constexpr (Full) {
                    float o;
                    if (!MP_Shapes::InsideShapes(p, block, x, y, s, dstRow + static_cast<size_t>(x) * dstStep, o))
                        continue;
                    lanes.opacity[j] = o;
                }
                lanes.skip[j] = false;

                // Gradient of the blurred luminance, in pixels.
                const int lo = std::max(0, x - h);
                const int hi = std::min(W - 1, x + h);
                const int64_t nl = x - lo;
                const int64_t nrt = hi - x;
                const int64_t nc = hi - lo + 1;
                const int64_t I = centre[x];
                const int64_t sx = I * nr * nl - left - (I * nr * nrt - right);
                const int64_t sy = (I * rowsAbove * nc - up) - (I * rowsBelow * nc - down);
                if (nc * nr != lastWindowCount) {
                    lastWindowCount = nc * nr;
                    lastX = (0.0030518044f / static_cast<float>(lastWindowCount)) * reach;
                }
                const float gx = static_cast<float>(sx) * lastX;
                const float gy = static_cast<float>(sy) * lastX;

                // Mean colour of the line along the gradient and the line across it.
                const float xf = static_cast<float>(x);
                const float yf = static_cast<float>(y);
                const float p1x = xf - gx, p1y = yf - gy, p2x = xf + gx, p2y = yf + gy;
                const float q1x = xf - gy, q1y = yf + gx, q2x = xf + gy, q2y = yf - gx;
                const float lx = p2x - p1x, ly = p2y - p1y;
                const float mx = q2x - q1x, my = q2y - q1y;
                const int n = std::clamp(MP_TruncToInt(std::sqrt(std::sqrt(lx * lx + ly * ly))), 1, kMaxLineSteps);
                const float fn = static_cast<float>(n);
                // Division by 1 is exact: most lines of a smooth picture have one step.
                const float spx = n == 1 ? lx : lx / fn, spy = n == 1 ? ly : ly / fn;
                const float sqx = n == 1 ? mx : mx / fn, sqy = n == 1 ? my : my / fn;
                int sr = 0, sg = 0, sb = 0;
                float px = p1x, py = p1y;
                for (int t = 0; t <= n; ++t, px += spx, py += spy)
                    MP_tex2D16intBilinearAddToInt(W, H, src, &sr, &sg, &sb, px, py);
                px = q1x;
                py = q1y;
                for (int t = 0; t <= n; ++t, px += sqx, py += sqy)
                    MP_tex2D16intBilinearAddToInt(W, H, src, &sr, &sg, &sb, px, py);
                const float toMean = n == 1 ? toMeanOfOne : kC / static_cast<float>(2 * n + 2);
                lanes.meanR[j] = static_cast<float>(sr) * toMean;
                lanes.meanG[j] = static_cast<float>(sg) * toMean;
                lanes.meanB[j] = static_cast<float>(sb) * toMean;

                // Noise: the absolute luminance differences of the clipped
                // 5 x 5 neighbourhood.
                const int e = Y[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
                const int y0 = std::max(0, y - 2), y1 = std::min(H - 1, y + 2);
                const int xa = std::max(0, x - 2), xb = std::min(W - 1, x + 2);
                int M = 0;
                if (noiseGroupValid) {
                    M = noiseGroup[j];
                } else {
                    for (int yy = y0; yy <= y1; ++yy) {
                        const uint16_t *row = Y + static_cast<size_t>(yy) * w;
                        for (int xx = xa; xx <= xb; ++xx)
                            M += std::abs(e - static_cast<int>(row[xx]));
                    }
                }
                lanes.noise[j] = static_cast<float>(M);
                lanes.count[j] = static_cast<float>((y1 - y0 + 1) * (xb - xa + 1));
                lanes.centre[j] = static_cast<float>(e);
                const MP_RGBf c = MP_LoadPixel(s);
                lanes.r[j] = c.r;
                lanes.g[j] = c.g;
                lanes.b[j] = c.b;
            }

            // Second phase, eight pixels at once: the colour arithmetic, lane
            // by lane the single-precision operations of one pixel.
            const MP_v8f N = (sqrtLanes(lanes.noise / lanes.count * kC) - 1.0f) * noiseWeight + 1.0f;
            const MP_v8f keep = 1.0f - N;
            const MP_v8f cr = lanes.r, cg = lanes.g, cb = lanes.b;
            const MP_v8f shr = cr * keep + (cr - (lanes.meanR - cr) * g) * N;
            const MP_v8f shg = cg * keep + (cg - (lanes.meanG - cg) * g) * N;
            const MP_v8f shb = cb * keep + (cb - (lanes.meanB - cb) * g) * N;

            // Artifact damping. Beside a hard edge the sharpened luminance can
            // lie several units away from the pixel's; q is held at 0 there,
            // as a negative q cubed would turn the damping into a mirror that
            // throws black pixels to white and white ones to black.
            MP_v8f q = 1.0f - absLanes(lumr * shr + lumg * shg + lumb * shb - lanes.centre * kC);
            q = q > 0.0f ? q : MP_v8f{};
            const MP_v8f K = 1.0f - a + q * q * q * a;
            const MP_v8f K1 = 1.0f - K;
            const MP_v8f tr = cr * K1 + shr * K, tg = cg * K1 + shg * K, tb = cb * K1 + shb * K;

            // Colour correction: the source pixel's colour direction carrying
            // the sharpened luminance; black takes the grey direction.
            const MP_v8f length2 = cr * cr + cg * cg + cb * cb;
            const MP_v8f length = sqrtLanes(length2);
            const MP_v8f coloured = length2 > 0.0f ? MP_v8f{} + 1.0f : MP_v8f{};
            const MP_v8f safeLength = length2 > 0.0f ? length : MP_v8f{} + 1.0f;
            const MP_v8f grey = MP_v8f{} + 0.577349961f;
            const MP_v8f ur = coloured > 0.0f ? cr / safeLength : grey;
            const MP_v8f ug = coloured > 0.0f ? cg / safeLength : grey;
            const MP_v8f ub = coloured > 0.0f ? cb / safeLength : grey;
            MP_v8f lu = lumr * ur + lumg * ug + lumb * ub;
            lu = lu > 0.0f ? lu : MP_v8f{} + 0.001f;
            const MP_v8f J = (lumr * tr + lumg * tg + lumb * tb) / lu * cc;
            const float rest = 1.0f - cc;
            const MP_v8f vr = clampLanes(ur * J + tr * rest);
            const MP_v8f vg = clampLanes(ug * J + tg * rest);
            const MP_v8f vb = clampLanes(ub * J + tb * rest);

            for (int j = 0; j < lanesUsed; ++j) {
                if (lanes.skip[j])
                    continue;
                const int x = x0 + j;
                const MP_RGBf v{vr[j], vg[j], vb[j]};
                uint16_t *d = dstRow + static_cast<size_t>(x) * dstStep;
                if constexpr (Full)
                    MP_FinishPixel(srcRow + static_cast<size_t>(x) * srcStep, v, block->layer_method,
                                   block->opacity, lanes.opacity[j], d);
                else
                    MP_StorePixel(d, v);
            }
        }
    }
}

// True when the two pictures share memory: the result must then be staged.
bool overlaps(const void *a, const void *b, size_t bytesA, size_t bytesB)
{
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bytesB && pb < pa + bytesA;
}

// ---------------------------------------------------------------------------
// Gradient mask

// The mask value of a gradient magnitude D, through MP_temp_table.
template <bool Inverted>
inline uint16_t maskValue(float D)
{
    int index;
    if constexpr (Inverted)
        index = D > 1.0f ? 0 : MP_TruncToIndex((1.0f - D) * 65535.0f, MP_TABLE_SIZE);
    else
        index = D > 1.0f ? 65535 : MP_TruncToIndex(D * 65535.0f, MP_TABLE_SIZE);
    return static_cast<uint16_t>(MP_TruncToIndex(MP_temp_table[index] * 65535.0f, MP_TABLE_SIZE));
}

// Gradient of one pixel whose window may be clipped at the picture's edges.
template <bool Inverted>
uint16_t maskPixel(const STaskParamsV *block, const MP_Params *p, int x, int y, int dyFirst, int dyLast, float L)
{
    const int W = block->width;
    const float *wt = MP_GradientWeights();
    const float *aw = MP_GradientAbsWeights();
    float gx = 0.0f, gy = 0.0f, ax = 0.0f, ay = 0.0f;
    for (int dy = dyFirst; dy <= dyLast; ++dy) {
        const int hw = MP_KernelHalfWidth(p, dy);
        const int c0 = std::max(-hw, -x);
        const int c1 = std::min(hw, W - 1 - x);
        const float *row = block->float_luminance + static_cast<size_t>(y + dy) * static_cast<size_t>(W) + x;
        const float wy = wt[dy];
        for (int dx = c0; dx <= c1; ++dx) {
            const float d = L - row[dx];
            gx += d * wt[dx];
            gy += d * wy;
            ax += aw[dx];
        }
        ay += static_cast<float>(c1 - c0 + 1) * aw[dy];
    }
    if (ax > 0.0f)
        gx = gx * 5.0f / ax;
    if (ay > 0.0f)
        gy = gy * 5.0f / ay;
    return maskValue<Inverted>(std::fabs(gx) + std::fabs(gy));
}

// Eight neighbouring pixels of the interior, whose windows are never
// clipped: lane by lane the operations of maskPixel, in its order, so that
// both give the same bits. ax and ay do not depend on the column there.
template <bool Inverted>
void maskLanes(const STaskParamsV *block, const MP_Params *p, int x, int y, int dyFirst, int dyLast, float ax,
               float ay, const float *L, uint16_t *out)
{
    const int W = block->width;
    const float *wt = MP_GradientWeights();
    MP_v8f gx{}, gy{};
    const MP_v8f l = MP_Lanes<MP_v8f>(L);
    for (int dy = dyFirst; dy <= dyLast; ++dy) {
        const int hw = MP_KernelHalfWidth(p, dy);
        const float *row = block->float_luminance + static_cast<size_t>(y + dy) * static_cast<size_t>(W) + x;
        const float wy = wt[dy];
        for (int dx = -hw; dx <= hw; ++dx) {
            const MP_v8f d = l - MP_Lanes<MP_v8f>(row + dx);
            gx += d * wt[dx];
            gy += d * wy;
        }
    }
    if (ax > 0.0f)
        gx = gx * 5.0f / ax;
    if (ay > 0.0f)
        gy = gy * 5.0f / ay;
    for (int j = 0; j < MP_V8; ++j)
        out[j] = maskValue<Inverted>(std::fabs(gx[j]) + std::fabs(gy[j]));
}

template <bool Inverted>
void maskRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int W = block->width;
    const int H = block->height;
    const int R = std::clamp(block->radius, 0, MP_KERNEL_REACH);
    const float lumr = p->lumr, lumg = p->lumg, lumb = p->lumb;
    const size_t srcStep = block->SourceStep();
    const float *aw = MP_GradientAbsWeights();
    const MP_SplitSegments seg = MP_calcSplitSegments(p, W, R);

    for (int y = params.First(); y < params.End(); ++y) {
        const int dyFirst = std::max(-R, -y);
        const int dyLast = std::min(R, H - 1 - y);
        const uint16_t *srcRow = block->SourceRow(y);
        uint16_t *out = block->destination + static_cast<size_t>(y) * static_cast<size_t>(W);
        // The pixel's own luminance comes from its colour, unquantised.
        auto luminance = [&](int x) {
            const uint16_t *s = srcRow + static_cast<size_t>(x) * srcStep;
            return static_cast<float>(s[0]) * kC * lumr + static_cast<float>(s[1]) * kC * lumg
                 + static_cast<float>(s[2]) * kC * lumb;
        };

        // Weight sums of an unclipped window, in the order maskPixel adds them.
        float ax = 0.0f, ay = 0.0f;
        for (int dy = dyFirst; dy <= dyLast; ++dy) {
            const int hw = MP_KernelHalfWidth(p, dy);
            for (int dx = -hw; dx <= hw; ++dx)
                ax += aw[dx];
            ay += static_cast<float>(2 * hw + 1) * aw[dy];
        }

        int x = 0;
        for (; x < seg.left; ++x)
            out[x] = maskPixel<Inverted>(block, p, x, y, dyFirst, dyLast, luminance(x));
        for (; x + MP_V8 <= seg.rightStart; x += MP_V8) {
            float L[MP_V8];
            for (int j = 0; j < MP_V8; ++j)
                L[j] = luminance(x + j);
            maskLanes<Inverted>(block, p, x, y, dyFirst, dyLast, ax, ay, L, out + x);
        }
        for (; x < W; ++x)
            out[x] = maskPixel<Inverted>(block, p, x, y, dyFirst, dyLast, luminance(x));
    }
}

// ---------------------------------------------------------------------------
// Gradient blend

void blendFull(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int W = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float k = block->blend_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(W);
        const uint16_t *mask = block->second_picture + row;
        const uint16_t *processed = block->processed + 3 * row;
        for (int x = 0; x < W; ++x, s += srcStep, d += dstStep, processed += 3) {
            float o;
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            const MP_RGBf c = MP_LoadPixel(s);
            const MP_RGBf e = MP_LoadPixel(processed);
            const float beta = static_cast<float>(mask[x]) * kC * k;
            const float rest = 1.0f - beta;
            const MP_RGBf b{e.r * beta + c.r * rest, e.g * beta + c.g * rest, e.b * beta + c.b * rest};
            MP_FinishPixel(s, b, block->layer_method, block->opacity, o, d);
        }
    }
}

void blendReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int W = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // The entry holds the strength to 0..1, so e stays within 0..16383 and
    // every channel is a convex mix that fits 16 bits.
    const int32_t q = MP_TruncToInt(16384.0f * block->blend_strength);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(W);
        const uint16_t *mask = block->second_picture + row;
        const uint16_t *processed = block->processed + 3 * row;
        for (int x = 0; x < W; ++x, s += srcStep, d += dstStep, processed += 3) {
            const int32_t e = ((static_cast<int32_t>(mask[x]) >> 2) * q) >> 14;
            const int32_t keep = 16384 - e;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint16_t>((static_cast<int32_t>(s[c]) * keep + static_cast<int32_t>(processed[c]) * e)
                                             >> 14);
        }
    }
}

// Restores the caller's record and progress share when a blend entry returns.
class CKeptRecord
{
public:
    explicit CKeptRecord(MP_Params *p)
        : m_record(p), m_copy(std::make_unique<MP_Params>(*p)), m_start(_progressstart), m_delta(_progressdelta)
    {
    }
    ~CKeptRecord()
    {
        Restore();
        _progressstart = m_start;
        _progressdelta = m_delta;
    }
    CKeptRecord(const CKeptRecord &) = delete;
    CKeptRecord &operator=(const CKeptRecord &) = delete;

    void Restore() { *m_record = *m_copy; }
    const MP_Params &Copy() const { return *m_copy; }

private:
    MP_Params *m_record;
    std::unique_ptr<MP_Params> m_copy;
    float m_start;
    float m_delta;
};

int runGradientBlend(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize, MP_Params *p, bool hd)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    MP_Buffer<float> floatLuminance = MP_MallocArray<float>(pixels);
    MP_Buffer<uint16_t> mask = MP_MallocArray<uint16_t>(pixels);
    MP_Buffer<uint16_t> processed = MP_MallocArray<uint16_t>(pixels * 3);
    if (!floatLuminance || !mask || !processed)
        return -1;
    CKeptRecord kept(p);

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, mask.get(), srcItemSize, dstItemSize);
    block.exponent = MP_calcGradientMaskExponent(p->p[1][0], hd);
    block.radius = MP_calcGradientRadius(p);
    block.float_luminance = floatLuminance.get();
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelGradient, params);
    MP_RunRowStage(MP_TaskPre2_calcPixelGradient, params, h);
    // Every offset a row of lx can name, whatever lx_max says.
    MP_FillGradientWeightTables(block.radius, MP_KERNEL_REACH);

    _progressdelta *= 0.5f;
    MP_RunMainPass(hd ? MP_Task_calcPixelCalcGradient : MP_Task_calcPixelCalcInvertedGradient, params, h, 1);
    _progressstart += _progressdelta;
    floatLuminance.reset();

    // Local contrast at fixed settings, lowered for soften and strongly
    // raised for HD sharpen, with the operator's curve.
    const float reachScale = p->previewscalingfactor * kept.Copy().unit_kernel_multiplier;
    p->p[0][0] = 0.1f;
    MP_setKernelSuperquadricTable(MP_TruncToInt(50.0f * reachScale), p);
    p->p[1][0] = hd ? 1.0f : 0.0f;
    std::copy(std::begin(kept.Copy().p[kBlendCurveRow]), std::begin(kept.Copy().p[kBlendCurveRow]) + 12,
              p->p[kContrastCurveRow]);
    p->p[kContrastLayerRow][0] = 0.0f;
    p->p[kContrastLayerRow][1] = 100.0f;
    std::fill(std::begin(p->p[kContrastGeometryRow]), std::end(p->p[kContrastGeometryRow]), 0.0f);
    const int contrast = MP_calcPixelLocalContrast(width, height, src, processed.get(), srcItemSize, 6, p);
    kept.Restore();
    // Without its result there is nothing to blend.
    if (contrast != 0)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kBlendGeometryRow, p) != 0)
        return -1;

    const bool full = MP_IsFullBlend(p, kBlendLayerRow);
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.blend_strength = slider(p->p[2][0], 1.0f);
    block.second_picture = mask.get();
    block.processed = processed.get();
    block.geometry_row = kBlendGeometryRow;
    MP_SetLayerFields(block, p, kBlendLayerRow);
    MP_RunBlockStage(full ? MP_Taskblend_calcPixelGradient : MP_Taskblend_calcPixelGradientReduced, params, h,
                     false);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

int MP_calcGradientSharpenWindow(const MP_Params *p)
{
    const int f = MP_TruncToInt(24.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor);
    return std::clamp(f, 0, MP_GRADIENT_SHARPEN_MAX_WINDOW - 1) + 1;
}

int MP_calcGradientSharpenBlurRadius(const MP_Params *p, int width)
{
    const int percent = MP_TruncToInt(100.0f * slider(p->p[2][0], 1.0f));
    const int b = MP_TruncToInt(static_cast<float>(width) * 0.75f * static_cast<float>(percent) / 100.0f);
    return std::max(3, b);
}

void MP_TaskPre2_calcPixelGradientSharpen(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelGradientSharpen(TaskFuncParams params) { sharpenRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelGradientSharpenReduced(TaskFuncParams params) { sharpenRows<false>(params); }

int MP_calcPixelGradientSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t resultBytes = static_cast<size_t>(dstItemSize) * pixels;

    // The lines read the source far from the pixel they write: a run in
    // place writes into the scratch buffer first.
    const bool staged = overlaps(src, dst, static_cast<size_t>(srcItemSize) * pixels, resultBytes);
    const size_t resultValues = staged ? resultBytes / sizeof(uint16_t) : 0;
    auto *buffer = static_cast<uint16_t *>(MP_UpdateBuffer((resultValues + 2 * pixels) * sizeof(uint16_t)));
    if (!buffer)
        return -1;
    uint16_t *result = staged ? buffer : dst;
    uint16_t *luminance = buffer + resultValues;
    uint16_t *blurred = luminance + pixels;

    if (MP_calcPrepareGeometry(w, h, kSharpenGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, result, srcItemSize, dstItemSize);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelGradientSharpen, params, h);

    std::memcpy(blurred, luminance, pixels * sizeof(uint16_t));
    if (MP_MT_BlurUnsignedShortBufferKernelSize(MP_calcGradientSharpenBlurRadius(p, w), 3, w, h, blurred, blurred, 2,
                                                2)
        != 0)
        return -1;

    const bool full = MP_IsFullBlend(p, kSharpenLayerRow);
    block.blurred_luminance = blurred;
    block.radius = MP_calcGradientSharpenWindow(p);
    block.strength = 4.0f * std::sqrt(slider(p->p[1][0], 2.0f));
    block.artifacts = slider(p->p[3][0], 1.0f);
    block.noise_reduction = slider(p->p[4][0], 1.0f);
    block.colour_correction = slider(p->p[5][0], 1.0f);
    block.geometry_row = kSharpenGeometryRow;
    MP_SetLayerFields(block, p, kSharpenLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelGradientSharpen : MP_Task_calcPixelGradientSharpenReduced, params, h, 1);

    // A cancelled run left rows of the staged result unwritten.
    if (staged && !MP_UI_GetIsCalculatingCancelRequest())
        std::memcpy(dst, result, resultBytes);
    return 0;
}

// ---------------------------------------------------------------------------

int MP_calcGradientRadius(const MP_Params *p)
{
    const int R = MP_TruncToInt(50.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor
                                * p->unit_kernel_multiplier);
    return std::clamp(R, 1, MP_GRADIENT_MAX_RADIUS);
}

float MP_calcGradientMaskExponent(float slider, bool hd)
{
    const float s = hd ? 1.0f - slider : slider;
    const float t = 0.75f * s;
    return t * t * 4.0f + 0.001f;
}

void MP_FillGradientWeightTables(int radius, int reach)
{
    reach = std::clamp(reach, 0, MP_KERNEL_REACH);
    const float R = static_cast<float>(radius);
    float *weights = localexp[MP_GRADIENT_WEIGHT_ROW] + MP_KERNEL_REACH;
    float *absolute = localexp[MP_GRADIENT_ABS_WEIGHT_ROW] + MP_KERNEL_REACH;
    for (int k = -reach; k <= reach; ++k) {
        const float v = R / static_cast<float>(std::abs(k) + 1);
        weights[k] = k > 0 ? v : (k < 0 ? -v : 0.0f);
        absolute[k] = k == 0 ? 0.0f : v;
    }
}

void MP_TaskPre1_calcPixelGradient(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->exponent;
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) * kC, e);
}

void MP_TaskPre2_calcPixelGradient(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t srcStep = block->SourceStep();
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        float *f = block->float_luminance + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, s += srcStep)
            f[x] = static_cast<float>((wr * s[0] + wg * s[1] + wb * s[2]) >> 14) * kC;
    }
}

MP_HOT_TASK void MP_Task_calcPixelCalcGradient(TaskFuncParams params) { maskRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelCalcInvertedGradient(TaskFuncParams params) { maskRows<true>(params); }

MP_HOT_TASK void MP_Taskblend_calcPixelGradient(TaskFuncParams params) { blendFull(params); }
MP_HOT_TASK void MP_Taskblend_calcPixelGradientReduced(TaskFuncParams params) { blendReduced(params); }

int MP_calcPixelGradientSoften(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runGradientBlend(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}

int MP_calcPixelGradientHDSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runGradientBlend(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

void MP_RegisterGradientOperators()
{
    MP_RegisterKernel("MP_calcPixelGradientSharpen", MP_calcPixelGradientSharpen);
    MP_RegisterKernel("MP_calcPixelGradientSoften", MP_calcPixelGradientSoften);
    MP_RegisterKernel("MP_calcPixelGradientHDSharpen", MP_calcPixelGradientHDSharpen);
}
