// Local contrast: an edge-preserving (bilateral) local mean of the luminance
// over a large windowed kernel, the pixel's luminance pushed away from it by a
// boosting curve of the difference, applied where a detail mask finds texture.
// The picture is pre-smoothed by the min/max noise filter first.
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_reciprocal.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr float kC = 1.52590219e-05f;

// Row layout of the two operators.
struct SLocalContrastRows
{
    int curve;
    int layer;
    int geometry;
};
constexpr SLocalContrastRows kPlainRows{2, 3, 4};
constexpr SLocalContrastRows kMaskRows{7, 8, 9};

// Range weight of a luminance difference of j levels: 1 / (j / 65535 + 0.01).
// The table holds it for the one-pixel path; eight lanes compute it with the
// same operations, which is cheaper than eight table reads.
template <typename T>
inline T rangeWeight(T j)
{
    return 1.0f / (j * kC + 0.0100000007f);
}

void fillTables(TaskFuncParams params, int curveRow)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float *c = p->p[curveRow];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
    // Neither table depends on a setting.
    static const float *const boost = MP_FixedTable([](int j) {
        const float x = static_cast<float>(j) * kC;
        return std::pow(x, (4.0f * static_cast<float>(j)) * kC + 1.0f);
    });
    static const float *const weights = MP_FixedTable([](int j) { return rangeWeight(static_cast<float>(j)); });
    MP_CopyTableRange(MP_temp3_table, boost, first, end);
    MP_CopyTableRange(MP_temp4_table + MP_TABLE_SIZE, weights, first, end);
    for (int j = first; j < end; ++j)
        MP_temp4_table[MP_TABLE_SIZE - j] = weights[j];
}

// Sum of the bilateral weights and of the weighted luminances of the window
// of (x, y), whose own luminance is e. False for a window without weight.
inline bool localMean(const STaskParamsV *block, const MP_Params *p, bool panorama, int x, int y, int e,
                      float &weights, float &weighted)
{
    const uint16_t *lum = block->luminance;
    const size_t w = static_cast<size_t>(block->width);
    float sw = 0.0f, sy = 0.0f;
    const float *range = MP_temp4_table + MP_TABLE_SIZE - e;
    const int count = MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius, block->step,
                                             panorama, [&](int dx, int dy, int column) {
                                                 const int v = lum[static_cast<size_t>(y + dy) * w + column];
                                                 const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH]
                                                     * range[v];
                                                 sw += o;
                                                 sy += o * static_cast<float>(v);
                                             });
    weights = sw;
    weighted = sy;
    return count > 0 && sw > 0.0f;
}

// The same sums for the eight pixels x..x+7 of row y, all in the interior
// segment (no column of their windows leaves the picture): sample by sample
// in the order of localMean, lane by lane with its arithmetic.
inline void localMeanLanes(const STaskParamsV *block, const MP_Params *p, const MP_WindowRows &rows, int x, int y,
                           MP_v8f &weights, MP_v8f &weighted)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    const MP_v8i e = MP_LoadU16Lanes(lum + static_cast<size_t>(y) * w + x);
    MP_v8f sw{}, sy{};
    const int step = block->step;
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        const uint16_t *row = lum + static_cast<size_t>(y + dy) * w + x;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            const MP_v8i v = MP_LoadU16Lanes(row + dx);
            const MP_v8i d = v - e;
            const MP_v8f range = rangeWeight(__builtin_convertvector(d < 0 ? -d : d, MP_v8f));
            const MP_v8f o = kernel[dx] * range;
            sw += o;
            sy += o * __builtin_convertvector(v, MP_v8f);
        }
    }
    weights = sw;
    weighted = sy;
}

#if defined(MP_HAVE_RECIPROCAL_LANES)
// Eight consecutive 16-bit values, widened.
__attribute__((target("avx2,fma"))) inline __m256i load(const uint16_t *at)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
}

// localMeanLanes with the range weights' divisions done by the reciprocal
// lanes: only where reciprocalWeightsExact() holds, so every weight and sum
// has the bits of the division. Clipped: eight pixels of a picture at least
// eight wide whose windows may leave it at the sides; a sample outside the
// picture adds +0 to its lane's sums (which start at +0 and only grow), so
// each lane sums exactly the samples localMean visits, in its order.
template <bool Clipped>
__attribute__((target("avx2,fma"))) void localMeanReciprocalLanes(const STaskParamsV *block, const MP_Params *p,
                                                                   const MP_WindowRows &rows, int x, int y,
                                                                   float *weights, float *weighted)
{
    const int width = block->width;
    const size_t w = static_cast<size_t>(width);
    const uint16_t *lum = block->luminance;
    const __m256 e = _mm256_cvtepi32_ps(load(lum + static_cast<size_t>(y) * w + x));
    // |v - e| of whole numbers below 2^16 is exact in single precision.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 c = _mm256_set1_ps(kC);
    const __m256 floor = _mm256_set1_ps(0.0100000007f);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i columns = _mm256_add_epi32(lane, _mm256_set1_epi32(x));
    __m256 sw = _mm256_setzero_ps(), sy = _mm256_setzero_ps();
    const int step = block->step;
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        const uint16_t *row = lum + static_cast<size_t>(y + dy) * w;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            __m256i v;
            __m256 inside;
            if constexpr (Clipped) {
                // Read eight values inside the row and move them to the
                // lanes whose columns they are.
                const int start = x + dx;
                const int base = start < 0 ? 0 : (start > width - MP_V8 ? width - MP_V8 : start);
                const __m256i from = _mm256_min_epi32(
                    _mm256_max_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(start - base)), _mm256_setzero_si256()),
                    _mm256_set1_epi32(MP_V8 - 1));
                v = _mm256_permutevar8x32_epi32(load(row + base), from);
                const __m256i column = _mm256_add_epi32(columns, _mm256_set1_epi32(dx));
                inside = _mm256_castsi256_ps(_mm256_andnot_si256(
                    _mm256_cmpgt_epi32(_mm256_setzero_si256(), column),
                    _mm256_cmpgt_epi32(_mm256_set1_epi32(width), column)));
            } else {
                v = load(row + x + dx);
            }
            const __m256 value = _mm256_cvtepi32_ps(v);
            const __m256 j = _mm256_and_ps(_mm256_sub_ps(value, e), magnitude);
            const __m256 range = MP_ReciprocalLanes(_mm256_add_ps(_mm256_mul_ps(j, c), floor));
            __m256 o = _mm256_mul_ps(_mm256_set1_ps(kernel[dx]), range);
            if constexpr (Clipped)
                o = _mm256_and_ps(o, inside);
            sw = _mm256_add_ps(sw, o);
            sy = _mm256_add_ps(sy, _mm256_mul_ps(o, value));
        }
    }
    _mm256_storeu_ps(weights, sw);
    _mm256_storeu_ps(weighted, sy);
}
#endif

// True when the reciprocal lanes are allowed and give every range weight's
// division exactly on this processor (all 65,536 luminance differences,
// compared once).
bool reciprocalWeightsExact()
{
    if (!MP_CanUseReciprocalLanes())
        return false;
    static const bool exact = [] {
        std::unique_ptr<float[]> divisors(new float[MP_TABLE_SIZE]);
        for (int j = 0; j < MP_TABLE_SIZE; ++j)
            divisors[j] = static_cast<float>(j) * kC + 0.0100000007f;
        return MP_ReciprocalLanesExact(divisors.get(), MP_TABLE_SIZE);
    }();
    return exact;
}

// Walks the rows of a main task through the three column segments: finish(x,
// y, hasWindow, sw, sy) gets each pixel that needs its window (need(x, y)),
// with the window's sums; groups of eight interior pixels are summed at once
// when any of them needs it, and handed to finishGroup together. With the
// reciprocal lanes (and outside panorama mode) the groups also cover the
// clipped columns at the sides; only a row's last pixels beyond a multiple
// of eight are summed one by one.
template <typename Need, typename Finish, typename FinishGroup>
void walkRows(TaskFuncParams params, Need &&need, Finish &&finish, FinishGroup &&finishGroup)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    const size_t w = static_cast<size_t>(block->width);
    const bool reciprocal = reciprocalWeightsExact();
    auto single = [&](int x, int y) {
        float sw = 0.0f, sy = 0.0f;
        const int e = block->luminance[static_cast<size_t>(y) * w + x];
        const bool has = localMean(block, p, panorama, x, y, e, sw, sy);
        finish(x, y, has, sw, sy);
    };
    // Eight pixels at x..x+7 of row y: those that need their window get it.
    auto group = [&](int x, int y, const MP_WindowRows &rows, bool rowsHold, bool clipped) {
        bool needs[MP_V8];
        bool any = false;
        for (int j = 0; j < MP_V8; ++j) {
            needs[j] = need(x + j, y);
            any = any || needs[j];
        }
        if (!any)
            return;
        MP_v8f sw{}, sy{};
        if (rowsHold) {
#if defined(MP_HAVE_RECIPROCAL_LANES)
            if (reciprocal) {
                float weights[MP_V8], weighted[MP_V8];
                if (clipped)
                    localMeanReciprocalLanes<true>(block, p, rows, x, y, weights, weighted);
                else
                    localMeanReciprocalLanes<false>(block, p, rows, x, y, weights, weighted);
                for (int j = 0; j < MP_V8; ++j) {
                    sw[j] = weights[j];
                    sy[j] = weighted[j];
                }
            } else
#endif
                localMeanLanes(block, p, rows, x, y, sw, sy);
        }
        finishGroup(x, y, needs, rowsHold, sw, sy);
    };
    // The reciprocal lanes also take the clipped windows at the sides.
    const bool clippedLanes = reciprocal && !panorama && block->width >= MP_V8;
    // Per row: the pixels left of the interior one at a time, groups up to
    // the end of the interior (or of the whole row), the rest one at a time.
    // One loop with one call of each, so that a task carries each of them
    // (and the finishing by layer mode they hold) once.
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, block->step, panorama);
        const bool rowsHold = rows.first <= rows.last;
        const bool wholeRow = clippedLanes && rowsHold;
        const int groupsFrom = wholeRow ? 0 : seg.left;
        const int groupsEnd = wholeRow ? block->width : seg.rightStart;
        for (int x = 0; x < block->width;) {
            if (x >= groupsFrom && x + MP_V8 <= groupsEnd) {
                group(x, y, rows, rowsHold, wholeRow && (x < seg.left || x + MP_V8 > seg.rightStart));
                x += MP_V8;
                continue;
            }
            if (need(x, y))
                single(x, y);
            ++x;
        }
    }
}

void fullTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    const float gain = block->mask_gain;
    auto gammaAt = [&](int x, int y) { return MP_Shapes::ShapeWeight(p, block, x, y); };
    auto source = [&](int x, int y) { return block->SourcePixel(x, y); };
    auto dest = [&](int x, int y) { return block->DestinationPixel(x, y); };
    auto need = [&](int x, int y) {
        const float gamma = gammaAt(x, y);
        const uint16_t *s = source(x, y);
        if (!(gamma > 0.0f)) {
            MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, gamma, dest(x, y));
            return false;
        }
        if (block->mask[static_cast<size_t>(y) * w + x] < 256) {
            const MP_RGBf X = MP_LoadPixel(s);
            MP_FinishPixel(s, X, block->layer_method, block->opacity, gamma, dest(x, y));
            return false;
        }
        return true;
    };
    auto finish = [&](int x, int y, bool has, float sw, float sy) {
        const uint16_t *s = source(x, y);
        const MP_RGBf X = MP_LoadPixel(s);
        const size_t at = static_cast<size_t>(y) * w + x;
        const int D = block->mask[at];
        const int e = block->luminance[at];
        const float L = static_cast<float>(e) * kC;
        // A window without weight has no local mean: its luminance
        // difference counts as 0 (no boost, the mix below still applies).
        const float delta = has ? L - (1.0f / sw) * (sy * kC) : 0.0f;
        const int index = MP_TruncToIndex(std::fabs(delta) * 65535.0f, MP_TABLE_SIZE);
        const float t = gain * MP_temp3_table[index];
        const float L2 = delta < 0.0f ? L - t : L + t;
        const float ratio = L2 / (L + 0.001f);
        const float J = static_cast<float>(D) * MP_temp2_table[e] * kC;
        const float K = 1.0f - J;
        MP_RGBf T;
        T.r = X.r * K + J * std::clamp(X.r * ratio, 0.0f, 1.0f);
        T.g = X.g * K + J * std::clamp(X.g * ratio, 0.0f, 1.0f);
        T.b = X.b * K + J * std::clamp(X.b * ratio, 0.0f, 1.0f);
        MP_FinishPixel(s, T, block->layer_method, block->opacity, gammaAt(x, y), dest(x, y));
    };
    auto finishGroup = [&](int x, int y, const bool *needs, bool rowsHold, MP_v8f sw, MP_v8f sy) {
        for (int j = 0; j < MP_V8; ++j)
            if (needs[j])
                finish(x + j, y, rowsHold && sw[j] > 0.0f, sw[j], sy[j]);
    };
    walkRows(params, need, finish, finishGroup);
}

void splitTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    const float gain = block->mask_gain * 65535.0f;
    auto copy = [&](const uint16_t *s, uint16_t *d) {
        const uint16_t r = s[0], g = s[1], b = s[2];
        d[0] = r;
        d[1] = g;
        d[2] = b;
    };
    auto need = [&](int x, int y) {
        if (block->mask[static_cast<size_t>(y) * w + x] >= 256)
            return true;
        copy(block->SourcePixel(x, y),
             block->DestinationPixel(x, y));
        return false;
    };
    auto finish = [&](int x, int y, bool has, float sw, float sy) {
        const uint16_t *s = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        const size_t at = static_cast<size_t>(y) * w + x;
        const int D = block->mask[at];
        const int e = block->luminance[at];
        const float E = static_cast<float>(e);
        // As in the full task, a window without weight counts a difference of 0.
        const float M = has ? sy / sw : E;
        const int h = static_cast<int>(E - M);
        const float t = gain * MP_temp3_table[std::min(std::abs(h), 65535)];
        const float L2 = M > E ? E - t : E + t;
        const float J = static_cast<float>(D) * MP_temp2_table[e] * kC;
        float f = (1.0f - J) + J * L2 / (E + 65.536f);
        if (!(f > 0.0f))
            f = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float v = static_cast<float>(s[k]) * f;
            d[k] = v > 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v));
        }
    };
    // finish() for eight pixels, lane by lane in its operations; packed
    // three-channel pictures store eight whole pixels at once.
    const bool packed = block->SourceStep() == 3 && block->DestinationStep() == 3;
    auto finishGroup = [&](int x, int y, const bool *needs, bool rowsHold, MP_v8f sw, MP_v8f sy) {
        const size_t at = static_cast<size_t>(y) * w + x;
        const MP_v8i e = MP_LoadU16Lanes(block->luminance + at);
        const MP_v8i D = MP_LoadU16Lanes(block->mask + at);
        const MP_v8f E = __builtin_convertvector(e, MP_v8f);
        const MP_v8i has = rowsHold ? (sw > 0.0f) : MP_v8i{};
        const MP_v8f M = has ? sy / sw : E;
        const MP_v8i h = MP_TruncToIntLanes(E - M);
        const MP_v8i index = h < 0 ? -h : h;
        const MP_v8f boost = MP_v8f{MP_temp3_table[std::min(index[0], 65535)], MP_temp3_table[std::min(index[1], 65535)],
                                    MP_temp3_table[std::min(index[2], 65535)], MP_temp3_table[std::min(index[3], 65535)],
                                    MP_temp3_table[std::min(index[4], 65535)], MP_temp3_table[std::min(index[5], 65535)],
                                    MP_temp3_table[std::min(index[6], 65535)], MP_temp3_table[std::min(index[7], 65535)]};
        const MP_v8f t = gain * boost;
        const MP_v8f L2 = M > E ? E - t : E + t;
        const MP_v8f curve = MP_v8f{MP_temp2_table[e[0]], MP_temp2_table[e[1]], MP_temp2_table[e[2]],
                                    MP_temp2_table[e[3]], MP_temp2_table[e[4]], MP_temp2_table[e[5]],
                                    MP_temp2_table[e[6]], MP_temp2_table[e[7]]};
        const MP_v8f J = __builtin_convertvector(D, MP_v8f) * curve * kC;
        MP_v8f f = (1.0f - J) + J * L2 / (E + 65.536f);
        f = f > 0.0f ? f : 0.0f;
        bool all = true;
        for (int j = 0; j < MP_V8; ++j)
            all = all && needs[j];
        if (all && packed) {
            MP_v8i r, g, b;
            MP_LoadPackedRGBLanes(block->SourcePixel(x, y), r, g, b);
            MP_StorePackedRGBLanes(block->DestinationPixel(x, y),
                                   MP_StoreLanes<true>(__builtin_convertvector(r, MP_v8f) * f),
                                   MP_StoreLanes<true>(__builtin_convertvector(g, MP_v8f) * f),
                                   MP_StoreLanes<true>(__builtin_convertvector(b, MP_v8f) * f));
            return;
        }
        for (int j = 0; j < MP_V8; ++j) {
            if (!needs[j])
                continue;
            const uint16_t *s = block->SourcePixel(x + j, y);
            uint16_t *d = block->DestinationPixel(x + j, y);
            for (int k = 0; k < 3; ++k) {
                const float v = static_cast<float>(s[k]) * f[j];
                d[k] = v > 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v));
            }
        }
    };
    walkRows(params, need, finish, finishGroup);
}

// Strength slider sigma to the contrast gain G = 5 s.
float contrastGain(float sigma)
{
    float s = sigma - 0.25f;
    if (s > 0.0f)
        s = 2.0f * (0.75f * std::pow(s / 0.75f, 0.75f));
    return 5.0f * s;
}

struct SMaskSettings
{
    float sensitivity; // beta
    float bias;        // e
    float blur;        // rho
    bool invert;
    int show;          // m
};

// The stages shared by both entries. Returns 0, or -1 when a buffer, the
// min/max pre-filter or the region shapes fail (destination untouched).
// A working picture of the operator. Up to kKeptPixels pixels (preview
// sizes) it is kept from run to run: a fresh block has all its pages cleared
// on every run, one page at a time where the tasks first write them, a fixed
// cost that counts at those sizes. Larger pictures take a block of their own
// that goes with the run, so no large block outlives it (the streak glows
// run local contrast first and need the memory next). Either way one heap
// request for the test hook.
class CWorkingPicture
{
public:
    static constexpr size_t kKeptPixels = size_t{1} << 22;

    CWorkingPicture(size_t pixels, size_t values)
    {
        if (pixels <= kKeptPixels) {
            m_kept.emplace(values * sizeof(uint16_t));
            m_data = static_cast<uint16_t *>(m_kept->Data());
        } else {
            m_own = MP_Malloc16(values);
            m_data = m_own.get();
        }
    }
    uint16_t *Data() const { return m_data; }
    // Frees a block of its own now; a kept block stays for the next run.
    void Release()
    {
        if (m_own) {
            m_own.reset();
            m_data = nullptr;
        }
    }

private:
    std::optional<CKeptWorkingMemory> m_kept;
    MP_Buffer16 m_own;
    uint16_t *m_data = nullptr;
};

int runLocalContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize, MP_Params *p, const SLocalContrastRows &rows, const SMaskSettings &mask,
                     bool masked)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    const float G = contrastGain(p->p[1][0]);
    const MP_WindowKernel kernel = MP_calcWindowKernel(p);

    CWorkingPicture detailMemory(pixels, pixels);
    CWorkingPicture smoothedMemory(pixels, pixels * 3);
    uint16_t *detail = detailMemory.Data();
    uint16_t *smoothed = smoothedMemory.Data();
    if (!detail || !smoothed)
        return -1;
    MP_Buffer16 colourMap;
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()))
        colourMap = MP_Malloc16(pixels * 3);

    // Pre-smoothing by the min/max noise filter on a record of its own,
    // reporting within the first tenth of this operator's share.
    {
        auto filter = std::make_unique<MP_Params>(*p);
        filter->p[0][0] = 0.5f;
        const float curve[12] = {0.0f, 1.0f, 0.2f, 1.0f, 0.4f, 1.0f, 0.6f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f};
        std::copy(std::begin(curve), std::end(curve), filter->p[1]);
        filter->p[2][0] = 0.0f;
        filter->p[2][1] = 100.0f;
        std::fill(std::begin(filter->p[3]), std::end(filter->p[3]), 0.0f);
        const float delta = _progressdelta;
        _progressdelta = delta / 10.0f;
        const int filtered = MP_calcPixelDeNoiseMinMax(width, height, src, smoothed, srcItemSize, 6,
                                                       filter.get());
        _progressdelta = delta;
        // Without its scratch picture the filter wrote nothing: the detail
        // of an unwritten picture must not reach the destination.
        if (filtered != 0)
            return -1;
    }
    MP_ClearBuffer();
    const CWorkingPicture luminanceMemory(pixels, pixels);
    uint16_t *luminance = luminanceMemory.Data();
    if (!luminance)
        return -1;

    const uint16_t *map = nullptr;
    if (colourMap && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
        && MP_calcTMcalcColmap(smoothed, colourMap.get(), w, h, 6, 6, p->p[0][0]) == 0)
        map = colourMap.get();

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, smoothed, dst, 6, dstItemSize);
    block.luminance = luminance;
    block.mask = detail;
    block.colour_map = map;
    int minima[MP_MASK_MAX_PARTS];
    int maxima[MP_MASK_MAX_PARTS];
    block.min_list = minima;
    block.max_list = maxima;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    // The tables, luminance, detail and main stages compute each entry and
    // row on its own: they are handed out in stripes.
    MP_RunStripedRowStage(masked ? MP_TaskPre1_calcPixelMaskLocalContrast : MP_TaskPre1_calcPixelLocalContrast,
                          params, MP_TABLE_SIZE, MP_TABLE_STRIPE_ENTRIES);
    MP_RunStripedRowStage(masked ? MP_TaskPreLumPic_calcPixelMask : MP_TaskPre2_calcPixelLocalContrast, params, h);
    // Nothing reads the smoothed copy after the luminance stages.
    smoothedMemory.Release();
    C_AddMessage(_category, _progressstart + 0.2f * _progressdelta);

    block.detail_value = mask.sensitivity;
    block.tone_bias = mask.bias;
    block.mask_gain = G;
    MP_RunStripedRowStage(masked ? MP_TaskPreDetf323x3_calcPixelMask : MP_TaskPreDetf323x3_calcPixelLocalContrast,
                          params, h);
    MP_StretchMask(params, h);
    C_AddMessage(_category, _progressstart + 0.4f * _progressdelta);

    MP_SmoothMask(w, h, detail, mask.blur);
    C_AddMessage(_category, _progressstart + 0.45f * _progressdelta);
    MP_StretchMask(params, h);
    if (mask.invert)
        MP_RunRowStage(MP_TaskPreDetInvert_calcPixelMask, params, h);

    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    MP_RunKernelRowStage(params, kernel.radius);
    C_AddMessage(_category, _progressstart + 0.5f * _progressdelta);

    if (MP_calcPrepareGeometry(w, h, rows.geometry, p) != 0)
        return -1;
    _progressstart += 0.5f * _progressdelta;
    _progressdelta *= 0.5f;

    const bool full = MP_IsFullBlend(p, rows.layer);
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.mask_gain = G;
    MP_SetLayerFields(block, p, rows.layer);
    MP_TaskFunction task;
    if (masked)
        task = full ? MP_Task_calcPixelMaskLocalContrast : MP_Task_calcPixelMaskLocalContrastReduced_split;
    else
        task = full ? MP_Task_calcPixelLocalContrast : MP_Task_calcPixelLocalContrastReduced_split;
    MP_RunStripedMainPass(task, params, h, 1);

    if (masked && mask.show > 2) {
        block.show_value = mask.show;
        block.geometry_row = rows.geometry;
        MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, params, h);
    }
    return 0;
}

} // namespace

void MP_TaskPre1_calcPixelLocalContrast(TaskFuncParams params) { fillTables(params, kPlainRows.curve); }
void MP_TaskPre1_calcPixelMaskLocalContrast(TaskFuncParams params) { fillTables(params, kMaskRows.curve); }

void MP_TaskPre2_calcPixelLocalContrast(TaskFuncParams params) { MP_TaskPreLumPic_calcPixelMask(params); }

void MP_TaskPreDetf323x3_calcPixelLocalContrast(TaskFuncParams params) { MP_TaskPreDetf323x3_calcPixelMask(params); }

void MP_TaskPre3_calcPixelLocalContrast(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelMaskLocalContrast(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelLocalContrast(TaskFuncParams params) { fullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelMaskLocalContrast(TaskFuncParams params) { fullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelLocalContrastReduced_split(TaskFuncParams params) { splitTask(params); }
MP_HOT_TASK void MP_Task_calcPixelMaskLocalContrastReduced_split(TaskFuncParams params) { splitTask(params); }

float MP_calcLocalContrastGain(float strength) { return contrastGain(strength); }

int MP_calcPixelLocalContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SMaskSettings mask{0.8f, 0.0f, 20.0f * p->previewscalingfactor, false, 0};
    return runLocalContrast(width, height, src, dst, srcItemSize, dstItemSize, p, kPlainRows, mask, false);
}

int MP_calcPixelMaskLocalContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const float b = p->p[4][0] - 0.5f;
    const float sign = b > 0.0f ? 1.0f : (b < 0.0f ? -1.0f : 0.0f);
    const float e = sign * ((b * 2.0f) * (b * 2.0f));
    const float show = 16384.0f * p->p[6][0];
    const SMaskSettings mask{p->p[2][0], e, 50.0f * p->p[3][0] * p->previewscalingfactor,
                             MP_TruncToInt(p->p[5][0] + 0.4f) != 0,
                             show > 0.0f ? MP_TruncToInt(std::min(show, 16384.0f)) : 0};
    return runLocalContrast(width, height, src, dst, srcItemSize, dstItemSize, p, kMaskRows, mask, true);
}
