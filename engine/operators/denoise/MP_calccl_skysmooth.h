#pragma once
// Denoise: sky and colour smoothing, noise recovery.
//
// Sky and colour smoothing replace each pixel by a bilateral mean of its
// window mixed with itself, as far as the direction of the window's mean
// colour matches a target colour. Noise recovery (MP_calccl_recover.h) pulls
// the processed picture back toward the unprocessed one where the processed
// picture still shows local luminance activity.

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdint>
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// Binds the entries of the group to the dispatch table.
void MP_RegisterSkySmoothOperators();

int MP_calcPixelSkySmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Stage tasks. Pre3: kernel rows; Pre1: tables over 0..65536 (centre share
// (|d|/65535)^exponent and range weight 1 / (|d|/65535 + 0.05), both
// two-sided, and the colour-tone response (i/65535)^24); Pre2: luminance of
// the source. The main tasks read the block's source, luminance and target
// colour (colr, colg, colb) and write the block's destination.
void MP_TaskPre3_calcPixelSkySmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelSkySmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelSkySmooth(TaskFuncParams params);
void MP_Task_calcPixelSkySmooth(TaskFuncParams params);
void MP_Task_calcPixelSkySmoothReduced_split(TaskFuncParams params);
void MP_TaskPre3_calcPixelColorSmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorSmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorSmooth(TaskFuncParams params);
void MP_Task_calcPixelColorSmooth(TaskFuncParams params);
void MP_Task_calcPixelColorSmoothReduced_split(TaskFuncParams params);

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// Eight table entries by the AVX2 gather instruction; call it only where
// MP_CanGatherTable() holds. Indexes and results pass through memory: a
// 256-bit vector handed by value between code built with and without AVX
// is passed differently on each side.
__attribute__((target("avx2"))) inline void MP_GatherTableAvx2(const float *table, const int32_t *index,
                                                               float *out)
{
    const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(index));
    _mm256_storeu_ps(out, _mm256_i32gather_ps(table, i, 4));
}
#endif

// True when the processor can gather eight table entries in one
// instruction (MP_GatherTable); asked once per task, not per pixel.
inline bool MP_CanGatherTable()
{
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    static const bool can = __builtin_cpu_supports("avx2") != 0;
    return can;
#else
    return false;
#endif
}

// table[index[i]] for the eight lanes. With Hardware the lanes are read by
// the processor's gather instruction (only when MP_CanGatherTable() said so),
// otherwise one by one; both read the same entries.
template <bool Hardware>
inline MP_v8f MP_GatherTable(const float *table, MP_v8i index)
{
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    if constexpr (Hardware) {
        MP_v8f r;
        MP_GatherTableAvx2(table, reinterpret_cast<const int32_t *>(&index), reinterpret_cast<float *>(&r));
        return r;
    }
#endif
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = table[index[i]];
    return r;
}

// Columns of one strip of the interior segment: wide enough to keep the
// lanes busy, narrow enough that the window rows of a strip (bytesPerColumn
// per column and window row) stay in the core's own cache while the walk
// goes down the rows, so each window row is read from memory once per strip
// rather than once per picture row.
inline int MP_WindowStripWidth(int radius, int step, int reach, int bytesPerColumn)
{
    constexpr int kCacheBytes = 192 * 1024;
    const int windowRows = 2 * radius / (step > 0 ? step : 1) + 1;
    const int columns = kCacheBytes / (windowRows * (bytesPerColumn > 0 ? bytesPerColumn : 1)) - 2 * reach;
    return std::max(64, columns) & ~7;
}

// Walks rows first..end-1 of a windowed main task through the three column
// segments of the split scheme. Every pixel is first shown to need(x, y),
// which either finishes it on its own (returning false) or asks for its
// window. A pixel of the outer segments is handed to single(x, y); groups of
// eight interior pixels, whose windows never leave the picture, go to
// lanes(x, y, rows, needs) at once, so the window sums can be taken lane by
// lane in the order single() takes them. The interior is walked in strips of
// columns, each strip down all rows of the task (see MP_WindowStripWidth);
// every pixel is still visited exactly once.
template <typename Need, typename Single, typename Lanes>
void MP_WalkWindowRows(const MP_Params *p, const STaskParamsV *block, int first, int end, bool panorama, Need &&need,
                       Single &&single, Lanes &&lanes, int bytesPerColumn = 8)
{
    constexpr int kLanes = 8;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    const int laneEnd = seg.left + (seg.rightStart - seg.left) / kLanes * kLanes;
    for (int y = first; y < end; ++y) {
        for (int x = 0; x < seg.left; ++x)
            if (need(x, y))
                single(x, y);
        for (int x = laneEnd; x < block->width; ++x)
            if (need(x, y))
                single(x, y);
    }
    const int strip = MP_WindowStripWidth(block->radius, block->step, seg.left, bytesPerColumn);
    for (int x0 = seg.left; x0 < laneEnd; x0 += strip) {
        const int x1 = std::min(laneEnd, x0 + strip);
        for (int y = first; y < end; ++y) {
            const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, block->step, panorama);
            for (int x = x0; x < x1; x += kLanes) {
                bool needs[kLanes];
                bool any = false;
                for (int j = 0; j < kLanes; ++j) {
                    needs[j] = need(x + j, y);
                    any = any || needs[j];
                }
                if (any)
                    lanes(x, y, rows, needs);
            }
        }
    }
}
