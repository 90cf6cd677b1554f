#include "engine/operators/sharpen/MP_calccl_kernelsharpen.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

constexpr int kLayerRow = 7;
constexpr int kGeometryRow = 8;
constexpr int kReach = MP_KERNELSHARPEN_REACH;
constexpr int kSide = MP_KERNELSHARPEN_SIDE;

// The kernel of the running pass. Like the engine's other working tables they
// belong to the one operation that holds the engine lock.
float s_psf[kSide * kSide];
int32_t s_weights[kSide * kSide];
int32_t s_spanFirst[kSide];
int32_t s_spanLast[kSide];

inline int kernelIndex(int dx, int dy) { return (dy + kReach) * kSide + dx + kReach; }

// The estimation source held to 0..1 (a damaged value counts as luminance).
float sourceMix(const MP_Params *p)
{
    const float m = p->p[1][0];
    return !(m > 0.0f) ? 0.0f : (m > 1.0f ? 1.0f : m);
}

float kernelExponent(float mix) { return 1.0f + 0.5f * (1.0f + 3.0f * (1.0f - mix)); }

// Sample step and grid size of the PSF estimate: about 53 samples across the
// shorter side, a margin of R + 1 pixels all round.
struct SPsfGrid
{
    int step;
    int nx;
    int ny;
};

SPsfGrid psfGrid(int width, int height, int radius)
{
    SPsfGrid g;
    g.step = std::max(1, std::min(width, height) / 53);
    const int hx = width / 2 - radius - 1;
    const int hy = height / 2 - radius - 1;
    g.nx = hx < 0 ? 0 : 2 * hx / g.step + 1;
    g.ny = hy < 0 ? 0 : 2 * hy / g.step + 1;
    return g;
}

// ---------------------------------------------------------------------------
// One pixel (float, int) or eight (MP_v8f, MP_v8i) through the same formulas,
// lane by lane in the scalar order, so both paths give the same bits.

typedef uint16_t U16x16 __attribute__((vector_size(32)));

inline float toFloat(int v) { return static_cast<float>(v); }
inline MP_v8f toFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }
inline float pick(bool m, float a, float b) { return m ? a : b; }
inline MP_v8f pick(MP_v8i m, MP_v8f a, MP_v8f b) { return m ? a : b; }
inline float absolute(float x) { return std::fabs(x); }
inline MP_v8f absolute(MP_v8f x) { return pick(x < 0.0f, -x, x); }

// Factor of the neutral-blend pass for a pixel of luminance l whose kernel
// sums are s (weighted luminances) and w (weights) and whose flat-area
// damping is d. A pixel without kernel weight keeps its value (the ratio
// would be 0 / 0); the factor is never below 0, and a factor that is not a
// number (damaged settings) counts as 0.
template <typename T, typename I>
inline T reducedFactor(T s, T w, I l, T d, float strength, float protection)
{
    const T one = T{} + 1.0f;
    if constexpr (std::is_same_v<T, float>) {
        if (!(w > 0.0f))
            return one;
    }
    const T ratio = s / (w * toFloat(l + 1));
    const T gain = 1.0f - (ratio - 1.0f) * strength;
    const T pf = (1.0f - d) + d * gain;
    const T a = 1.0f - absolute(toFloat(l) / 65535.0f * (pf - 1.0f));
    const T a2 = a * a;
    const T a4 = a2 * a2;
    const T a8 = a4 * a4;
    const T lambda = (1.0f - protection) + protection * (a8 * a8);
    T f = (1.0f - lambda) + lambda * pf;
    f = pick(f > 0.0f, f, T{});
    if constexpr (std::is_same_v<T, float>)
        return f;
    else
        return pick(w > 0.0f, f, one);
}

// A channel scaled by the factor: truncated, 65535 above the range.
inline uint16_t scaledLevel(uint16_t u, float f)
{
    const float v = static_cast<float>(u) * f;
    if (!(v > 0.0f))
        return 0;
    if (v > 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

inline MP_v8i scaledLevelLanes(MP_v8i u, MP_v8f f)
{
    MP_v8f v = toFloat(u) * f;
    const MP_v8f top = MP_Splat<MP_v8f>(65535.0f);
    v = pick(v > 0.0f, v, MP_v8f{});
    v = pick(v > top, top, v);
    return __builtin_convertvector(v, MP_v8i);
}

// Eight interleaved RGB pixels are 24 values, three vectors of eight. All
// channels of a pixel are scaled by its one factor, so the factors are
// spread to the channel layout (p0 p0 p0 p1 p1 p1 p2 p2 | ...) instead of
// taking the channels apart and putting them back together.
struct SSpread
{
    MP_v8f v[3];
};

inline SSpread spread(MP_v8f p)
{
    return SSpread{{__builtin_shufflevector(p, p, 0, 0, 0, 1, 1, 1, 2, 2),
                    __builtin_shufflevector(p, p, 2, 3, 3, 3, 4, 4, 4, 5),
                    __builtin_shufflevector(p, p, 5, 5, 6, 6, 6, 7, 7, 7)}};
}

// Scales the 24 channel values of eight pixels from s into d.
inline void scalePixels(const uint16_t *s, uint16_t *d, MP_v8f factor)
{
    const SSpread f = spread(factor);
    MP_v8i v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = scaledLevelLanes(MP_LoadU16Lanes(s + MP_V8 * i), f.v[i]);
    for (int i = 0; i < 3; ++i) {
        const MP_v8u16 n = __builtin_convertvector(v[i], MP_v8u16);
        std::memcpy(d + MP_V8 * i, &n, sizeof n);
    }
}

// ---------------------------------------------------------------------------
// Kernel sums of the main tasks.

// The kernel rows a task walks: first and last non-empty row and each row's
// weight total (for the pixels whose columns are never cut).
struct SKernelRows
{
    int first = 1;
    int last = 0;
    int rowWeight[kSide] = {};
};

SKernelRows kernelRows(const STaskParamsV *block)
{
    SKernelRows k;
    bool found = false;
    const int r = block->radius;
    for (int dy = -r; dy <= r; ++dy) {
        const int a = block->span_first[dy + kReach];
        const int b = block->span_last[dy + kReach];
        if (a > b)
            continue;
        if (!found)
            k.first = dy;
        found = true;
        k.last = dy;
        int sum = 0;
        for (int dx = a; dx <= b; ++dx)
            sum += block->kernel_weights[kernelIndex(dx, dy)];
        k.rowWeight[dy + kReach] = sum;
    }
    return k;
}

// Weight w and weighted luminance s of the kernel around (x, y), positions
// outside the picture left out. A row's weighted luminances are an exact
// integer sum; the rows add up in float, top to bottom.
inline void kernelSums(const STaskParamsV *block, const SKernelRows &k, int x, int y, float &s, float &w)
{
    const int width = block->width;
    const int height = block->height;
    const size_t stride = static_cast<size_t>(width);
    s = 0.0f;
    int weight = 0;
    for (int dy = k.first; dy <= k.last; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= height)
            continue;
        const int a = std::max(block->span_first[dy + kReach], -x);
        const int b = std::min(block->span_last[dy + kReach], width - 1 - x);
        if (a > b)
            continue;
        const int32_t *kw = block->kernel_weights + kernelIndex(0, dy);
        const uint16_t *lum = block->luminance + static_cast<size_t>(yy) * stride + static_cast<size_t>(x);
        uint32_t rowSum = 0;
        for (int dx = a; dx <= b; ++dx) {
            rowSum += static_cast<uint32_t>(kw[dx]) * lum[dx];
            weight += kw[dx];
        }
        s += static_cast<float>(rowSum);
    }
    w = static_cast<float>(weight);
}

// Eight 16-bit values widened to 32 bits by interleaving them with zeros,
// which the compiler turns into one widening load.
inline MP_v8i widen(const uint16_t *p)
{
    MP_v8u16 v;
    std::memcpy(&v, p, sizeof v);
    const U16x16 z = __builtin_shufflevector(v, MP_v8u16{}, 0, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6, 8, 7, 8);
    MP_v8i r;
    std::memcpy(&r, &z, sizeof r);
    return r;
}

// The same for Runs runs of eight pixels from x on in row y, whose columns
// the kernel never cuts (radius <= x, x + 8 Runs - 1 + radius <= width - 1):
// the runs share the walk over the kernel. No row sum can pass 2^31 (101 x
// 255 x 65535), so signed lanes hold the unsigned sums exactly.
template <int Runs>
inline void kernelSumsLanes(const STaskParamsV *block, const SKernelRows &k, int x, int y, MP_v8f (&s)[Runs],
                            float &w)
{
    const int height = block->height;
    const size_t stride = static_cast<size_t>(block->width);
    for (int r = 0; r < Runs; ++r)
        s[r] = MP_v8f{};
    int weight = 0;
    for (int dy = k.first; dy <= k.last; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= height)
            continue;
        const int a = block->span_first[dy + kReach];
        const int b = block->span_last[dy + kReach];
        if (a > b)
            continue;
        const int32_t *kw = block->kernel_weights + kernelIndex(0, dy);
        const uint16_t *lum = block->luminance + static_cast<size_t>(yy) * stride + static_cast<size_t>(x);
        MP_v8i sum[Runs] = {};
        for (int dx = a; dx <= b; ++dx) {
            const int32_t kv = kw[dx];
            for (int r = 0; r < Runs; ++r)
                sum[r] += kv * widen(lum + dx + MP_V8 * r);
        }
        for (int r = 0; r < Runs; ++r)
            s[r] += toFloat(sum[r]);
        weight += k.rowWeight[dy + kReach];
    }
    w = static_cast<float>(weight);
}

// ---------------------------------------------------------------------------
// Kernel estimate: PSF values to weights.

// Normalises the (2R + 1)^2 PSF values to 0..1, raises them to the exponent
// and keeps the largest ones, about the fill share of the window; the others
// become 0.
void normaliseAndThreshold(int radius, float exponent, float fill)
{
    float lo = 1.0f;
    float hi = 0.0f;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const float v = s_psf[kernelIndex(dx, dy)];
            if (v < lo && v > 0.0f)
                lo = v;
            if (v > hi)
                hi = v;
        }
    float range = hi - lo;
    if (!(range > 0.0f))
        range = 1.0f;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            float &v = s_psf[kernelIndex(dx, dy)];
            // A value of 0 lies below the smallest positive one: a negative
            // base has no real power.
            const float base = (v - lo) / range;
            v = std::pow(base > 0.0f ? base : 0.0f, exponent);
        }
    const int side = 2 * radius + 1;
    const float cells = static_cast<float>(side * side);
    float j = 1.0f;
    for (int i = 0; i < 200; ++i) {
        j = 0.95f * j;
        int count = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                count += s_psf[kernelIndex(dx, dy)] >= j;
        if (static_cast<float>(count) / cells >= fill)
            break;
    }
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            float &v = s_psf[kernelIndex(dx, dy)];
            if (!(v >= j))
                v = 0.0f;
        }
}

inline int kernelLevel(float v) { return std::clamp(MP_TruncToInt(255.0f * v), 0, 255); }

// Integer weights and the span of positive weights of every kernel row.
void makeWeights(int radius)
{
    std::fill(std::begin(s_weights), std::end(s_weights), 0);
    for (int dy = -kReach; dy <= kReach; ++dy) {
        s_spanFirst[dy + kReach] = radius;
        s_spanLast[dy + kReach] = -radius;
    }
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int k = kernelLevel(s_psf[kernelIndex(dx, dy)]);
            s_weights[kernelIndex(dx, dy)] = k;
            if (k > 0) {
                s_spanFirst[dy + kReach] = std::min(s_spanFirst[dy + kReach], dx);
                s_spanLast[dy + kReach] = std::max(s_spanLast[dy + kReach], dx);
            }
        }
}

// Luminance and detail of block.source, then the thresholded PSF at the
// block's radius in s_psf.
void estimateKernel(STaskParamsV &block, const TaskFuncParams &params, float exponent, float fill)
{
    const int radius = block.radius;
    block.step = psfGrid(block.width, block.height, radius).step;
    std::fill(std::begin(s_psf), std::end(s_psf), 0.0f);
    MP_RunRowStage(MP_TaskPre2_calcPixelKernelSharpen, params, block.height);
    MP_RunRowStage(MP_TaskPre3_calcPixelKernelSharpen, params, block.height);
    MP_RunRowStage(MP_Task_calcPixelCreatePSF, params, 2 * radius + 1);
    normaliseAndThreshold(radius, exponent, fill);
}

// The row-range copy of the staged result into the destination.
void copyRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t rowValues = static_cast<size_t>(block->width) * 3;
    for (int y = params.First(); y < params.End(); ++y)
        std::memcpy(block->DestinationRow(y), block->second_picture + static_cast<size_t>(y) * rowValues,
                    rowValues * sizeof(uint16_t));
}

// Main pass of pass k of n: max(1, 2 trunc(h / (64 threads))) row blocks, a
// progress message after each. A block is split into row ranges, not into
// interleaved columns, which would have every thread write the cache lines
// of its neighbours; each pixel's result depends on nothing but the pixel.
void runMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int pass, int passes)
{
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const int blocks = std::max(1, 2 * (height / (64 * n)));
    for (int b = 1; b <= blocks; ++b) {
        const int first = std::min(
            height, static_cast<int>(static_cast<float>(b - 1) / static_cast<float>(blocks) * static_cast<float>(height)));
        const int end = std::min(
            height, static_cast<int>(static_cast<float>(b) / static_cast<float>(blocks) * static_cast<float>(height)));
        int start = first;
        for (int i = 1; i <= n; ++i) {
            const int stop = first + MP_StageTaskEnd(i, end - first, n);
            if (stop <= start)
                continue;
            params.SetRange(start, stop);
            C_AddTask(task, params);
            start = stop;
        }
        C_WaitTasks();
        C_AddMessage(_category, _progressstart
                                    + _progressdelta
                                          * (static_cast<float>(pass - 1)
                                             + static_cast<float>(end) / static_cast<float>(height))
                                          / static_cast<float>(passes));
    }
}

} // namespace

MP_KernelSharpenPasses MP_calcKernelSharpenPasses(const MP_Params *p)
{
    MP_KernelSharpenPasses passes;
    // Sliders within 0..1 at a preview scale up to 1 give t0 in 1..50; a
    // damaged value is held there, so that the steps stay few and finite.
    float t = 1.0f + 49.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor;
    t = !(t > 1.0f) ? 1.0f : std::min(t, static_cast<float>(kReach));
    const float q = 0.2f + 0.6f * p->p[3][0];
    int previous = 0;
    for (int step = 0; passes.count < MP_KERNELSHARPEN_MAX_PASSES; ++step) {
        if (step > 0) {
            // A ratio of 1 or more would never end the series.
            if (!(q < 1.0f))
                break;
            t = t * q;
            if (!(t >= 1.4f))
                break;
        }
        const int r = MP_TruncToInt(t);
        if (step == 0 || r != previous)
            passes.radius[passes.count++] = r;
        previous = r;
    }
    passes.strength = 15.0f * p->p[2][0] / static_cast<float>(passes.count);
    return passes;
}

void MP_TaskPre4_calcPixelKernelSharpen(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float g = block->flat_damping;
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = (1.0f - g) + g * std::sqrt(static_cast<float>(i) * (1.0f / 65535.0f));
}

void MP_TaskPre2_calcPixelKernelSharpen(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // Without a colour map the luminance is Sharpen's, eight pixels at a time.
    if (block->colour_map && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()))
        MP_TaskPreLumPic_calcPixelMask(params);
    else
        MP_TaskPre2_calcPixelSharpen(params);
}

MP_HOT_TASK void MP_TaskPre3_calcPixelKernelSharpen(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t stride = static_cast<size_t>(w);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *up = block->luminance + static_cast<size_t>(std::max(y - 1, 0)) * stride;
        const uint16_t *mid = block->luminance + static_cast<size_t>(y) * stride;
        const uint16_t *down = block->luminance + static_cast<size_t>(std::min(y + 1, h - 1)) * stride;
        uint16_t *out = block->detail + static_cast<size_t>(y) * stride;
        // Neighbours beyond the picture are the nearest pixel inside it.
        auto pixel = [&](int x) {
            const int l = std::max(x - 1, 0);
            const int r = std::min(x + 1, w - 1);
            const int c = mid[x];
            const int sum = std::abs(up[l] - c) + std::abs(up[x] - c) + std::abs(up[r] - c) + std::abs(mid[l] - c)
                          + std::abs(mid[r] - c) + std::abs(down[l] - c) + std::abs(down[x] - c)
                          + std::abs(down[r] - c);
            out[x] = static_cast<uint16_t>(sum >> 3);
        };
        int x = 0;
        for (; x < std::min(1, w); ++x)
            pixel(x);
        for (; x < w - 1; ++x) {
            const int c = mid[x];
            const int sum = std::abs(up[x - 1] - c) + std::abs(up[x] - c) + std::abs(up[x + 1] - c)
                          + std::abs(mid[x - 1] - c) + std::abs(mid[x + 1] - c) + std::abs(down[x - 1] - c)
                          + std::abs(down[x] - c) + std::abs(down[x + 1] - c);
            out[x] = static_cast<uint16_t>(sum >> 3);
        }
        for (; x < w; ++x)
            pixel(x);
    }
}

MP_HOT_TASK void MP_Task_calcPixelCreatePSF(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int radius = block->radius;
    const int side = 2 * radius + 1;
    const SPsfGrid grid = psfGrid(block->width, block->height, radius);
    const size_t stride = static_cast<size_t>(block->width);
    const float mix = block->psf_source_mix;
    const bool lumOnly = mix < 0.001f;
    const bool detailOnly = mix > 0.999f;
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), side);
    for (int j = 0; j < grid.ny; ++j) {
        const int y = radius + 1 + j * grid.step;
        for (int i = 0; i < grid.nx; ++i) {
            const int x = radius + 1 + i * grid.step;
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
            const int lc = block->luminance[at];
            const int dc = block->detail[at];
            for (int row = first; row < end; ++row) {
                const int dy = row - radius;
                const ptrdiff_t shift = static_cast<ptrdiff_t>(dy) * static_cast<ptrdiff_t>(stride);
                const uint16_t *lum = block->luminance + at + shift;
                const uint16_t *det = block->detail + at + shift;
                float *acc = block->psf_table + kernelIndex(0, dy);
                if (lumOnly) {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const float d = static_cast<float>(lum[dx] - lc) / 65535.0f;
                        acc[dx] += d * d;
                    }
                } else if (detailOnly) {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const float d = static_cast<float>(det[dx] - dc) / 65535.0f;
                        acc[dx] += d * d;
                    }
                } else {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const float d = (1.0f - mix) * (static_cast<float>(lum[dx] - lc) / 65535.0f)
                                      + mix * (static_cast<float>(det[dx] - dc) / 65535.0f);
                        acc[dx] += d * d;
                    }
                }
            }
        }
    }
    // Without a sample (a picture too small for the margin) nothing differs:
    // every value is 1, and the normalisation leaves no weight.
    const float samples = static_cast<float>(grid.nx) * static_cast<float>(grid.ny);
    for (int row = first; row < end; ++row) {
        float *acc = block->psf_table + kernelIndex(0, row - radius);
        for (int dx = -radius; dx <= radius; ++dx)
            acc[dx] = samples > 0.0f ? 1.0f - std::sqrt(acc[dx] / samples) : 1.0f;
    }
}

MP_HOT_TASK void MP_Task_calcPixelKernelSharpen_reduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SKernelRows k = kernelRows(block);
    const int w = block->width;
    const int radius = block->radius;
    const float strength = block->pass_strength;
    const float protection = block->artefact_protection;
    const size_t stride = static_cast<size_t>(w);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        const uint16_t *lum = block->luminance + static_cast<size_t>(y) * stride;
        const uint16_t *det = block->detail + static_cast<size_t>(y) * stride;
        auto one = [&](int x) {
            float s, wt;
            kernelSums(block, k, x, y, s, wt);
            const float f = reducedFactor<float>(s, wt, static_cast<int>(lum[x]), MP_temp_table[det[x]], strength,
                                                 protection);
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = scaledLevel(src[3 * x + c], f);
        };
        // Runs of sixteen, then of eight, whose kernel stays inside the picture.
        auto finish = [&](int xh, MP_v8f s, float wt) {
            MP_v8f d;
            for (int i = 0; i < MP_V8; ++i)
                d[i] = MP_temp_table[det[xh + i]];
            const MP_v8f f =
                reducedFactor<MP_v8f>(s, MP_Splat<MP_v8f>(wt), widen(lum + xh), d, strength, protection);
            scalePixels(src + 3 * static_cast<size_t>(xh), out + 3 * static_cast<size_t>(xh), f);
        };
        int x = 0;
        for (; x < std::min(radius, w); ++x)
            one(x);
        for (; x <= w - radius - 2 * MP_V8; x += 2 * MP_V8) {
            MP_v8f s[2];
            float wt;
            kernelSumsLanes<2>(block, k, x, y, s, wt);
            finish(x, s[0], wt);
            finish(x + MP_V8, s[1], wt);
        }
        for (; x <= w - radius - MP_V8; x += MP_V8) {
            MP_v8f s[1];
            float wt;
            kernelSumsLanes<1>(block, k, x, y, s, wt);
            finish(x, s[0], wt);
        }
        for (; x < w; ++x)
            one(x);
    }
}

void MP_Task_calcPixelKernelSharpen(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SKernelRows k = kernelRows(block);
    const int w = block->width;
    const float strength = block->pass_strength;
    const float protection = block->artefact_protection;
    const float g = block->flat_damping;
    const size_t stride = static_cast<size_t>(w);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        for (int x = 0; x < w; ++x) {
            const uint16_t *s = src + 3 * static_cast<size_t>(x);
            uint16_t *o = out + 3 * static_cast<size_t>(x);
            const float opacity = MP_calcGeometryMethodOpacity(x, y, w, block->height, kGeometryRow, p);
            if (!(opacity > 0.0f)) {
                std::memmove(o, s, 3 * sizeof(uint16_t));
                continue;
            }
            const MP_RGBf c = MP_LoadPixel(s);
            const int l = block->luminance[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
            float sum, wt;
            kernelSums(block, k, x, y, sum, wt);
            MP_RGBf result = c;
            // Without kernel weight, or for a pixel of luminance 0, there is
            // no ratio to sharpen by: the pixel is kept.
            if (wt > 0.0f && l > 0) {
                const float ratio = sum / (wt * static_cast<float>(l));
                const int detail = block->detail[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
                const float d = (1.0f - g) + g * std::sqrt(static_cast<float>(detail) / 65535.0f);
                auto sharpened = [&](float v) { return v * (1.0f - d) + (v - (v * ratio - v) * strength) * d; };
                const MP_RGBf t{sharpened(c.r), sharpened(c.g), sharpened(c.b)};
                const float a = 1.0f
                              - std::fabs(p->lumr * t.r + p->lumg * t.g + p->lumb * t.b
                                          - static_cast<float>(l) / 65535.0f);
                const float a2 = a * a;
                const float a4 = a2 * a2;
                const float a8 = a4 * a4;
                const float lambda = (1.0f - protection) + protection * (a8 * a8);
                auto limited = [&](float v, float sv) {
                    const float m = v * (1.0f - lambda) + sv * lambda;
                    return !(m > 0.0f) ? 0.0f : (m > 1.0f ? 1.0f : m);
                };
                result = MP_RGBf{limited(c.r, t.r), limited(c.g, t.g), limited(c.b, t.b)};
            }
            if (opacity < 1.0f)
                result = MP_calcGeometryMethodBlend(c, result, opacity);
            MP_StorePixel(o, result);
        }
    }
}

void MP_TaskLayer_calcPixelKernelSharpen(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *base = block->SourceRow(y);
        const uint16_t *layer = block->second_picture + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        uint16_t *out = block->DestinationRow(y);
        for (int x = 0; x < w; ++x) {
            const size_t at = 3 * static_cast<size_t>(x);
            const float o = MP_Shapes::ShapeWeight(p, block, x, y);
            MP_FinishPixel(base + at, MP_LoadPixel(layer + at), block->layer_method, block->opacity, o, out + at);
        }
    }
}

int MP_calcPixelKernelSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    // The scratch buffer holds the staged picture, then the luminance and the
    // detail picture: one allocation that lives on for the next operator.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 5 * sizeof(uint16_t)));
    if (!scratch)
        return -1;
    MP_Buffer16 colourMap;
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())) {
        colourMap = MP_Malloc16(pixels * 3);
        if (!colourMap)
            return -1;
    }
    // The region shapes do not change from pass to pass: one preparation
    // serves them all.
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    const MP_KernelSharpenPasses passes = MP_calcKernelSharpenPasses(p);
    const float mix = sourceMix(p);
    const float exponent = kernelExponent(mix);
    const float fill = 0.05f + 0.2f * (p->p[4][0] * p->p[4][0]);

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, scratch, 6, 6);
    block.luminance = scratch + pixels * 3;
    block.detail = block.luminance + pixels;
    block.psf_table = s_psf;
    block.kernel_weights = s_weights;
    block.span_first = s_spanFirst;
    block.span_last = s_spanLast;
    block.psf_source_mix = mix;
    block.pass_strength = passes.strength;
    block.artefact_protection = p->p[5][0];
    block.flat_damping = p->p[6][0];
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre4_calcPixelKernelSharpen, params);

    const MP_TaskFunction mainTask =
        p->geometry_needed != 0 ? MP_Task_calcPixelKernelSharpen : MP_Task_calcPixelKernelSharpen_reduced;
    for (int k = 1; k <= passes.count; ++k) {
        if (MP_UI_GetIsCalculatingCancelRequest())
            break;
        // Each pass works on the one before: the main task reads of its
        // source only the pixel it writes, so the staged picture serves as
        // both from the second pass on, and the caller's source is only read.
        block.source = k == 1 ? src : scratch;
        block.colour_map = nullptr;
        if (colourMap && MP_calcTMcalcColmap(block.source, colourMap.get(), w, h, 6, 6, p->p[0][0]) == 0)
            block.colour_map = colourMap.get();
        block.radius = std::min({std::max(1, passes.radius[k - 1]), w / 4, h / 4, kReach});
        estimateKernel(block, params, exponent, fill);
        makeWeights(block.radius);
        runMainPass(mainTask, params, h, k, passes.count);
    }
    // A cancelled run has no result to give.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;

    block.source = src;
    block.second_picture = scratch;
    block.destination = dst;
    if (MP_IsFullBlend(p, kLayerRow)) {
        MP_SetLayerFields(block, p, kLayerRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelKernelSharpen, params, h, false);
    } else {
        MP_RunRowStage(copyRows, params, h);
    }
    return 0;
}

float MP_calcPixelKernelSharpenPSFtobuffer(unsigned width, unsigned height, const uint16_t *src,
                                           uint32_t *kernelPicture, MP_Params *p)
{
    CEngineLocker lock;
    const double start = MP_UI_GetActualTime();
    constexpr int side = MP_KERNELSHARPEN_PSF_PICTURE_SIDE;
    if (kernelPicture)
        std::fill(kernelPicture, kernelPicture + side * side, 0xFF000000u);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0 || !src)
        return 0.0f;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    MP_Buffer16 luminance = MP_Malloc16(pixels);
    MP_Buffer16 detail = MP_Malloc16(pixels);
    MP_Buffer16 colourMap;
    const bool mapped = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode());
    if (mapped)
        colourMap = MP_Malloc16(pixels * 3);
    if (!luminance || !detail || (mapped && !colourMap))
        return -1.0f;

    const int t0 = MP_TruncToInt(1.0f + 49.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor);
    const float mix = sourceMix(p);

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, nullptr, 6, 6);
    block.luminance = luminance.get();
    block.detail = detail.get();
    block.psf_table = s_psf;
    block.psf_source_mix = mix;
    block.radius = std::min({std::max(1, t0), w / 4, h / 4, kReach});
    if (colourMap && MP_calcTMcalcColmap(src, colourMap.get(), w, h, 6, 6, p->p[0][0]) == 0)
        block.colour_map = colourMap.get();
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    estimateKernel(block, params, kernelExponent(mix), 0.2f + 0.2f * (p->p[4][0] * p->p[4][0]));

    const int radius = block.radius;
    int levels = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int level = kernelLevel(s_psf[kernelIndex(dx, dy)]);
            levels += level;
            if (kernelPicture) {
                const uint32_t grey = static_cast<uint32_t>(level);
                kernelPicture[(50 + dy) * side + 50 + dx] = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
        }
    const int cells = (2 * radius + 1) * (2 * radius + 1);
    const float fill = static_cast<float>(levels) / (255.0f * static_cast<float>(cells));
    std::printf("%11.4f ms Create PSF Kernel - %f \r\n", MP_UI_CalcTimeDifference(start), fill);
    return fill;
}

void MP_RegisterKernelSharpenOperators()
{
    MP_RegisterKernel("MP_calcPixelKernelSharpen", MP_calcPixelKernelSharpen);
}
