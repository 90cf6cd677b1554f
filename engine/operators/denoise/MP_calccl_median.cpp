#include "engine/operators/denoise/MP_calccl_median.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kC = 1.52590219e-05f;

constexpr int kMedianCurveRow = 1;
constexpr int kMedianLayerRow = 2;
constexpr int kMedianGeometryRow = 3;

constexpr int kGapCurveRow = 3;
constexpr int kGapLayerRow = 4;
constexpr int kGapGeometryRow = 5;
// The iteration slider gives 1..10 passes; a damaged value must not run for
// hours.
constexpr int kGapMaxIterations = 10;

// Pixels whose medians a task computes at once into a buffer on its stack.
constexpr int kChunk = 512;

// Sixteen 16-bit lanes: one AVX2 register, two SSE registers on the baseline.
typedef uint16_t v16u16 __attribute__((vector_size(32)));
constexpr int kLanes = 16;

inline v16u16 load16(const uint16_t *p)
{
    v16u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(uint16_t *p, v16u16 v) { std::memcpy(p, &v, sizeof v); }

// The columns left and right of x, repeated at the edges or wrapped.
inline int leftColumn(int x, int width, bool panorama)
{
    return x > 0 ? x - 1 : (panorama ? width - 1 : 0);
}
inline int rightColumn(int x, int width, bool panorama)
{
    return x + 1 < width ? x + 1 : (panorama ? 0 : width - 1);
}

// Index of a luminance in 16-bit units into a 65,536-entry table: weights
// whose sum exceeds 1 must not read past its end.
inline int lumIndex(float lum) { return MP_TruncToIndex(lum, MP_TABLE_SIZE); }

// The three picture rows of the window of row y, edge rows repeated.
inline void windowRows(const STaskParamsV *block, int y, const uint16_t *rows[3])
{
    rows[0] = block->SourceRow(std::max(y - 1, 0));
    rows[1] = block->SourceRow(y);
    rows[2] = block->SourceRow(std::min(y + 1, block->height - 1));
}

// Column range of a median task from word 0, held to the picture.
inline void columnRange(const TaskFuncParams &params, int width, int &first, int &end)
{
    first = std::clamp(static_cast<int>(static_cast<uint32_t>(params.extra)), 0, width);
    end = std::clamp(static_cast<int>(static_cast<uint32_t>(params.extra >> 32)), first, width);
}

// The row medians, inlined into each hot task so that the min/max of the
// vector lanes use the widest instructions the task was built for (the
// baseline has no unsigned 16-bit min/max and would emulate them).
__attribute__((always_inline)) inline void medianRow(const uint16_t *const rows[3], int width, int step, int first,
                                                     int end, bool panorama, uint16_t *out)
{
    auto scalarPixel = [&](int x) {
        const size_t l = static_cast<size_t>(leftColumn(x, width, panorama)) * step;
        const size_t m = static_cast<size_t>(x) * step;
        const size_t r = static_cast<size_t>(rightColumn(x, width, panorama)) * step;
        uint16_t *o = out + static_cast<size_t>(x - first) * 3;
        for (int c = 0; c < 3; ++c)
            o[c] = MP_Median9(rows[0][l + c], rows[0][m + c], rows[0][r + c], rows[1][l + c], rows[1][m + c],
                              rows[1][r + c], rows[2][l + c], rows[2][m + c], rows[2][r + c]);
    };
    // Only the first and the last column have a neighbour outside the row.
    // Interleaved RGB with three values per pixel: channel value i has its
    // left and right neighbours at i - 3 and i + 3, so sixteen consecutive
    // values of a row are sixteen independent medians. Rows with fewer
    // interior values than a vector take every pixel one at a time (the
    // same medians). One call of each path, so that a task carries each of
    // them once.
    const int inFirst = std::max(first, 1);
    const int inEnd = std::min(end, width - 1);
    const bool lanes = inFirst < inEnd && step == 3 && (inEnd - inFirst) * 3 >= kLanes;
    for (int x = first; x < end; ++x) {
        if (lanes && x == inFirst) {
            const int iBegin = inFirst * 3;
            const int iEnd = inEnd * 3;
            uint16_t *o = out - static_cast<ptrdiff_t>(first) * 3;
            // The last block overlaps the one before it where the values do
            // not fill it; it writes the same values again.
            for (int i = iBegin; i < iEnd; i += kLanes) {
                const int at = std::min(i, iEnd - kLanes);
                const uint16_t *a = rows[0] + at;
                const uint16_t *b = rows[1] + at;
                const uint16_t *c = rows[2] + at;
                store16(o + at, MP_Median9(load16(a - 3), load16(a), load16(a + 3), load16(b - 3), load16(b),
                                           load16(b + 3), load16(c - 3), load16(c), load16(c + 3)));
            }
            x = inEnd - 1;
            continue;
        }
        scalarPixel(x);
    }
}

// The medians of two rows at once: rows holds the four picture rows of
// their windows (the window of the upper row is rows 0..2, that of the lower
// one rows 1..3). The two middle rows are sorted pairwise once for both, and
// each row is loaded once for both: a fifth fewer operations and a third
// fewer loads than two single rows, and the same values.
__attribute__((always_inline)) inline void medianRowPair(const uint16_t *const rows[4], int width, int step,
                                                         int first, int end, bool panorama, uint16_t *out0,
                                                         uint16_t *out1)
{
    const uint16_t *const upper[3] = {rows[0], rows[1], rows[2]};
    const uint16_t *const lower[3] = {rows[1], rows[2], rows[3]};
    const int inFirst = std::max(first, 1);
    const int inEnd = std::min(end, width - 1);
    const bool whole = inFirst >= inEnd || step != 3 || (inEnd - inFirst) * 3 < kLanes;
    // Either both rows whole one at a time, or the edge columns of each
    // (left, then right), one row at a time: one call for all of them.
    for (int part = 0; part < (whole ? 2 : 4); ++part) {
        const bool second = (part & 1) != 0;
        const bool right = part >= 2;
        const int from = right ? inEnd : first;
        const int to = whole || right ? end : inFirst;
        uint16_t *out = (second ? out1 : out0) + static_cast<size_t>(from - first) * 3;
        medianRow(second ? lower : upper, width, step, from, to, panorama, out);
    }
    if (whole)
        return;

    const int iBegin = inFirst * 3;
    const int iEnd = inEnd * 3;
    uint16_t *o0 = out0 - static_cast<ptrdiff_t>(first) * 3;
    uint16_t *o1 = out1 - static_cast<ptrdiff_t>(first) * 3;
    auto block = [&](int i) {
        v16u16 lo[3], mid[3], hi[3];
        v16u16 a[3], d[3], p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            const int at = i + 3 * (k - 1);
            a[k] = load16(rows[0] + at);
            const v16u16 b = load16(rows[1] + at);
            const v16u16 c = load16(rows[2] + at);
            d[k] = load16(rows[3] + at);
            p[k] = MP_Min(b, c);
            q[k] = MP_Max(b, c);
        }
        // A column of three sorted from the sorted pair p <= q and a third value.
        auto sortColumns = [&](const v16u16 (&third)[3]) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = MP_Min(third[k], p[k]);
                hi[k] = MP_Max(third[k], q[k]);
                mid[k] = MP_Max(p[k], MP_Min(third[k], q[k]));
            }
            return MP_Median3(MP_Max(MP_Max(lo[0], lo[1]), lo[2]), MP_Median3(mid[0], mid[1], mid[2]),
                              MP_Min(MP_Min(hi[0], hi[1]), hi[2]));
        };
        store16(o0 + i, sortColumns(a));
        store16(o1 + i, sortColumns(d));
    };
    // The last block overlaps the one before it where the values do not
    // fill it; it writes the same values again.
    for (int i = iBegin; i < iEnd; i += kLanes)
        block(std::min(i, iEnd - kLanes));
}

} // namespace

void MP_calcMedianRow(const uint16_t *const rows[3], int width, int step, int first, int end, bool panorama,
                      uint16_t *out)
{
    medianRow(rows, width, step, first, end, panorama, out);
}

void MP_calcMedianRowPair(const uint16_t *const rows[4], int width, int step, int first, int end, bool panorama,
                          uint16_t *out0, uint16_t *out1)
{
    medianRowPair(rows, width, step, first, end, panorama, out0, out1);
}

// ---------------------------------------------------------------------------
// Median

void MP_TaskPre2_calcPixelDeNoiseMedian(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kMedianCurveRow);
}

namespace {

template <bool Full, bool Panorama>
void medianTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const int srcStep = static_cast<int>(block->SourceStep());
    const size_t dstStep = block->DestinationStep();
    const float s = block->strength;
    const float keep = 1.0f - s;
    const float lumr = p->lumr, lumg = p->lumg, lumb = p->lumb;
    const bool flat = block->curve_flat != 0;
    const float flatValue = block->curve_value;
    // The curve at a luminance in 16-bit units.
    auto curveAt = [&](float lum) { return flat ? flatValue : MP_temp2_table[lumIndex(lum)]; };
    int colFirst, colEnd;
    columnRange(params, w, colFirst, colEnd);

    uint16_t med[2][kChunk * 3];
    const int yFirst = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), h);
    // In place (see the entry): the rows just outside the range were saved
    // before the pass, the originals of the rows are kept before they are
    // written, in three rows of the task's own (the row above and the two
    // rows of a step).
    const bool inPlace = block->saved_rows != nullptr;
    const size_t rowValues = static_cast<size_t>(w) * static_cast<size_t>(srcStep);
    const size_t rowBytes = rowValues * sizeof(uint16_t);
    const uint16_t *savedAbove = nullptr, *savedBelow = nullptr;
    uint16_t *own[3] = {nullptr, nullptr, nullptr};
    if (inPlace) {
        const size_t task = static_cast<size_t>(params.spare3);
        const size_t slot = static_cast<size_t>(block->saved_row_tasks) * 2 + static_cast<size_t>(params.spare4) * 3;
        savedAbove = block->saved_rows + 2 * task * rowValues;
        savedBelow = savedAbove + rowValues;
        for (int k = 0; k < 3; ++k)
            own[k] = block->saved_rows + (slot + static_cast<size_t>(k)) * rowValues;
    }
    // Strength 1 and a curve at 1: med * 1 + c * 0 is the median exactly,
    // so the medians go straight into the rows.
    const bool direct = !Full && block->median_only != 0 && dstStep == 3;

    // Mixes the medians of pixels x0..x1-1 of row y (med[0] for pixel x0)
    // with their own values src into dst.
    auto blend = [&](int y, const uint16_t *src, uint16_t *dst, const uint16_t *med, int x0, int x1) {
        int x = x0;
        if constexpr (!Full) {
            // Eight pixels at a time with the scalar path's operations,
            // lane by lane; only the curve is read per lane.
            const MP_v8f vs = MP_Splat<MP_v8f>(s), vkeep = MP_Splat<MP_v8f>(keep);
            const MP_v8f one = MP_Splat<MP_v8f>(1.0f), top = MP_Splat<MP_v8f>(65535.0f);
            // Packed pictures are read and written eight pixels in one run
            // each way (the medians always are packed).
            const bool packed = srcStep == 3 && dstStep == 3;
            auto storeLevels = [&](int x, const MP_v8i (&level)[3]) {
                if (packed) {
                    MP_StorePackedRGBLanes(dst + static_cast<size_t>(x) * 3, level[0], level[1], level[2]);
                } else {
                    for (int c = 0; c < 3; ++c)
                        for (int j = 0; j < MP_V8; ++j)
                            dst[static_cast<size_t>(x + j) * dstStep + c] = static_cast<uint16_t>(level[c][j]);
                }
            };
            // A flat curve at 1 or above (NaN too) never mixes: the lanes
            // take the blend of median and pixel as the mix would leave it.
            const bool plainMix = flat && !(flatValue < 1.0f);
            if (plainMix && packed) {
                // Each value then mixes on its own: the packed values in
                // runs of eight as they come, channels interleaved.
                auto mixRun = [&](size_t at, size_t from) {
                    const MP_v8f c = __builtin_convertvector(MP_LoadU16Lanes(src + at), MP_v8f);
                    const MP_v8f m = __builtin_convertvector(MP_LoadU16Lanes(med + from), MP_v8f);
                    MP_v8f v = m * vs + c * vkeep;
                    v = v > 0.0f ? v : MP_v8f{}; // NaN too
                    v = v < top ? v : top;
                    const MP_v8u16 level = __builtin_convertvector(__builtin_convertvector(v, MP_v8i), MP_v8u16);
                    std::memcpy(dst + at, &level, sizeof level);
                };
                for (; x + MP_V8 <= x1; x += MP_V8)
                    for (int run = 0; run < 3; ++run)
                        mixRun(static_cast<size_t>(x) * 3 + run * MP_V8, static_cast<size_t>(x - x0) * 3 + run * MP_V8);
            }
            for (; x + MP_V8 <= x1; x += MP_V8) {
                MP_v8f ch[3], md[3];
                if (packed) {
                    MP_v8i a[3], b[3];
                    MP_LoadPackedRGBLanes(src + static_cast<size_t>(x) * 3, a[0], a[1], a[2]);
                    MP_LoadPackedRGBLanes(med + (x - x0) * 3, b[0], b[1], b[2]);
                    for (int c = 0; c < 3; ++c) {
                        ch[c] = __builtin_convertvector(a[c], MP_v8f);
                        md[c] = __builtin_convertvector(b[c], MP_v8f);
                    }
                } else {
                    for (int j = 0; j < MP_V8; ++j) {
                        const uint16_t *sp = src + static_cast<size_t>(x + j) * srcStep;
                        const uint16_t *mp = med + (x + j - x0) * 3;
                        for (int c = 0; c < 3; ++c) {
                            ch[c][j] = sp[c];
                            md[c][j] = mp[c];
                        }
                    }
                }
                MP_v8i level[3];
                if (plainMix) {
                    for (int c = 0; c < 3; ++c) {
                        MP_v8f v = md[c] * vs + ch[c] * vkeep;
                        v = v > 0.0f ? v : MP_v8f{}; // NaN too
                        v = v < top ? v : top;
                        level[c] = __builtin_convertvector(v, MP_v8i);
                    }
                    storeLevels(x, level);
                    continue;
                }
                const MP_v8f lum = lumr * ch[0] + lumg * ch[1] + lumb * ch[2];
                MP_v8f t = MP_Splat<MP_v8f>(flatValue);
                if (!flat) {
                    for (int j = 0; j < MP_V8; ++j)
                        t[j] = MP_temp2_table[lumIndex(lum[j])];
                }
                const auto mix = t < one;
                for (int c = 0; c < 3; ++c) {
                    const MP_v8f m = md[c] * vs + ch[c] * vkeep;
                    MP_v8f v = mix ? m * t + ch[c] * (one - t) : m;
                    v = v > 0.0f ? v : MP_v8f{}; // NaN too
                    v = v < top ? v : top;
                    level[c] = __builtin_convertvector(v, MP_v8i);
                }
                storeLevels(x, level);
            }
        }
        for (; x < x1; ++x) {
            const uint16_t *sp = src + static_cast<size_t>(x) * srcStep;
            uint16_t *dp = dst + static_cast<size_t>(x) * dstStep;
            const uint16_t *mp = med + (x - x0) * 3;
            if constexpr (Full) {
                float o;
                if (!MP_Shapes::InsideShapes(p, block, x, y, sp, dp, o))
                    continue;
                const MP_RGBf a = MP_LoadPixel(sp);
                const float t = curveAt((lumr * a.r + lumg * a.g + lumb * a.b) * 65535.0f);
                const float ch[3] = {a.r, a.g, a.b};
                float res[3];
                for (int c = 0; c < 3; ++c) {
                    const float m = static_cast<float>(mp[c]) * kC * s + ch[c] * keep;
                    res[c] = t < 1.0f ? m * t + ch[c] * (1.0f - t) : m;
                }
                MP_FinishPixel(sp, MP_RGBf{res[0], res[1], res[2]}, block->layer_method, block->opacity, o, dp);
            } else {
                const float r = sp[0], g = sp[1], b = sp[2];
                const float t = curveAt(lumr * r + lumg * g + lumb * b);
                if (s == 1.0f && t >= 1.0f) {
                    // The full median: med * 1 + c * 0 is the median exactly.
                    dp[0] = mp[0];
                    dp[1] = mp[1];
                    dp[2] = mp[2];
                    continue;
                }
                const float ch[3] = {r, g, b};
                for (int c = 0; c < 3; ++c) {
                    const float m = static_cast<float>(mp[c]) * s + ch[c] * keep;
                    dp[c] = MP_StoreLevel(t < 1.0f ? m * t + ch[c] * (1.0f - t) : m);
                }
            }
        }
    };

    // Two rows at a time where the range has them.
    int previous = 2; // own row holding the original of the row above (after the first step)
    for (int y = yFirst; y < yEnd;) {
        const bool pair = y + 1 < yEnd;
        const int last = pair ? y + 1 : y;
        const uint16_t *rows[4] = {nullptr, nullptr, nullptr, nullptr};
        if (inPlace) {
            uint16_t *upper = own[(previous + 1) % 3];
            uint16_t *lower = own[(previous + 2) % 3];
            std::memcpy(upper, block->DestinationRow(y), rowBytes);
            if (pair)
                std::memcpy(lower, block->DestinationRow(y + 1), rowBytes);
            const uint16_t *lastOriginal = pair ? lower : upper;
            const uint16_t *below = last == h - 1 ? lastOriginal
                                                  : (last + 1 == yEnd ? savedBelow : block->DestinationRow(last + 1));
            rows[0] = y == 0 ? upper : (y == yFirst ? savedAbove : own[previous]);
            rows[1] = upper;
            rows[2] = pair ? lower : below;
            rows[3] = below;
            previous = (previous + (pair ? 2 : 1)) % 3;
        } else {
            windowRows(block, y, rows);
            rows[3] = block->SourceRow(std::min(y + 2, h - 1));
        }
        uint16_t *dst0 = block->DestinationRow(y);
        uint16_t *dst1 = block->DestinationRow(last);
        // Direct: the whole range in one piece into the rows; else in
        // pieces into med and mixed from there. One call of each row path
        // and of the blend, so that a task carries each of them once.
        const int chunk = direct ? colEnd - colFirst : kChunk;
        for (int x0 = colFirst; x0 < colEnd; x0 += chunk) {
            const int x1 = std::min(x0 + chunk, colEnd);
            const size_t at = static_cast<size_t>(x0) * 3;
            uint16_t *out0 = direct ? dst0 + at : med[0];
            uint16_t *out1 = direct ? dst1 + at : med[1];
            if (pair)
                medianRowPair(rows, w, srcStep, x0, x1, Panorama, out0, out1);
            else
                medianRow(rows, w, srcStep, x0, x1, Panorama, out0);
            if (direct)
                continue;
#pragma GCC unroll 1
            for (int r = 0; r <= last - y; ++r)
                blend(y + r, rows[1 + r], r != 0 ? dst1 : dst0, med[r], x0, x1);
        }
        y = last + 1;
    }
}

} // namespace

MP_HOT_TASK void MP_Task_calcPixelDeNoiseMedian(TaskFuncParams params) { medianTask<true, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseMedianReduced(TaskFuncParams params) { medianTask<false, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseMedianPanorama(TaskFuncParams params) { medianTask<true, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseMedianReducedPanorama(TaskFuncParams params)
{
    medianTask<false, true>(params);
}

namespace {

bool overlaps(const void *a, size_t aBytes, const void *b, size_t bBytes)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

// Number of the tasks of a block stage.
class CRangeCounter : public IStageVisitor
{
public:
    void Range(int, int) override { ++count; }
    int count = 0;
};

// Main pass of a picture filtered in place: first saves the rows just above
// and below every task's range (the picture's own edge row where there is
// none), then queues the tasks block by block with their number (word 3) and
// their place in the block (word 4), waits after each block and reports
// progress after the blocks whose index is a multiple of reportEvery. The
// tasks are queued also when a cancel request is raised (see the entry).
class CInPlaceQueuer : public IStageVisitor
{
public:
    CInPlaceQueuer(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery, uint16_t *savedRows,
                   size_t rowValues)
        : m_task(task), m_params(params), m_height(height), m_every(std::max(1, reportEvery)),
          m_saved(savedRows), m_rowValues(rowValues)
    {
        // The rows around each range, saved before any task writes.
        class CSaver : public IStageVisitor
        {
        public:
            CSaver(const STaskParamsV *block, uint16_t *saved, size_t rowValues)
                : m_block(block), m_saved(saved), m_rowValues(rowValues)
            {
            }
            void Range(int first, int end) override
            {
                const int h = m_block->height;
                const int above = std::clamp(first - 1, 0, h - 1);
                const int below = std::clamp(end, 0, h - 1);
                std::memcpy(m_saved, m_block->SourceRow(above), m_rowValues * sizeof(uint16_t));
                std::memcpy(m_saved + m_rowValues, m_block->SourceRow(below), m_rowValues * sizeof(uint16_t));
                m_saved += 2 * m_rowValues;
            }

        private:
            const STaskParamsV *m_block;
            uint16_t *m_saved;
            size_t m_rowValues;
        } saver(static_cast<const STaskParamsV *>(params.block), m_saved, m_rowValues);
        MP_SplitBlockStage(height, std::max(1, MP_UI_GetIdealThreadCount()), saver);
    }

    void Range(int first, int end) override
    {
        m_params.SetRange(first, end);
        m_params.spare3 = static_cast<uint64_t>(m_taskIndex++);
        m_params.spare4 = static_cast<uint64_t>(m_slot++);
        // With one thread the calling thread runs the task (see C_AddTaskOrRun).
        if (MP_UI_GetIdealThreadCount() <= 1 && CKernelThreads::QueuedTasks() == 0)
            m_task(m_params);
        else
            CKernelThreads::AddTask(m_task, m_params);
    }

    void BlockDone(int block, int end) override
    {
        C_WaitTasks();
        m_slot = 0;
        if (block % m_every == 0 && m_height > 0)
            C_AddMessage(_category,
                         _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

private:
    MP_TaskFunction m_task;
    TaskFuncParams m_params;
    int m_height;
    int m_every;
    uint16_t *m_saved;
    size_t m_rowValues;
    int m_taskIndex = 0;
    int m_slot = 0;
};

} // namespace

int MP_calcPixelDeNoiseMedian(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    const size_t srcSize = static_cast<size_t>(width) * height * srcItemSize;
    // The window reads the rows above and below a task's range, which another
    // task may already have written. A picture filtered in place keeps, in
    // the engine's scratch buffer, the two rows around each task's range
    // (saved before the pass) and three rows per task, the originals of the
    // rows it writes and of the one above: a few rows instead of a second picture,
    // whose first touch and copy back would cost more than the median. Such a
    // pass always runs to its end (a cancel request waits for it, tens of
    // milliseconds at most), so that the picture is never left half
    // filtered. Pictures that overlap otherwise are staged whole.
    const bool inPlace = src == dst && srcItemSize == dstItemSize;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    uint16_t *stage = nullptr;
    uint16_t *savedRows = nullptr;
    int tasks = 0;
    MP_Buffer16 ownStage;
    if (inPlace) {
        CRangeCounter counter;
        MP_SplitBlockStage(h, n, counter);
        tasks = counter.count;
        const size_t rowBytes = static_cast<size_t>(width) * srcItemSize;
        const size_t savedBytes = (2 * static_cast<size_t>(tasks) + 3 * static_cast<size_t>(n)) * rowBytes;
        // A picture that lies in the scratch buffer itself (which growing
        // would free) keeps its rows elsewhere.
        if (MP_buffer && overlaps(MP_buffer, MP_buffer_size, dst, bytes)) {
            ownStage.reset(static_cast<uint16_t *>(MP_Malloc(savedBytes)));
            savedRows = ownStage.get();
        } else {
            savedRows = static_cast<uint16_t *>(MP_UpdateBuffer(savedBytes));
        }
        if (!savedRows)
            return -1;
    } else if (overlaps(src, srcSize, dst, bytes)) {
        ownStage.reset(static_cast<uint16_t *>(MP_Malloc(bytes)));
        stage = ownStage.get();
        if (!stage)
            return -1;
    }
    if (MP_calcPrepareGeometry(w, h, kMedianGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // A flat curve (the hot-pixel removal's, the RAW adjustment's at its
    // ends) is one value everywhere: no table needs filling or reading.
    float curveValue = 0.0f;
    const bool flat = MP_IsFlatCurveRow(p->p[kMedianCurveRow], &curveValue);
    if (!flat)
        MP_RunTableStage(MP_TaskPre2_calcPixelDeNoiseMedian, params);

    const bool full = MP_IsFullBlend(p, kMedianLayerRow);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    MP_TaskFunction task = full ? (panorama ? MP_Task_calcPixelDeNoiseMedianPanorama : MP_Task_calcPixelDeNoiseMedian)
                                : (panorama ? MP_Task_calcPixelDeNoiseMedianReducedPanorama
                                            : MP_Task_calcPixelDeNoiseMedianReduced);
    block.SetPictures(width, height, src, stage ? stage : dst, srcItemSize, dstItemSize);
    block.radius = 1;
    block.strength = p->p[0][0];
    block.curve_flat = flat ? 1 : 0;
    block.curve_value = curveValue;
    block.median_only = block.strength == 1.0f
                     && (flat ? curveValue >= 1.0f
                              : std::all_of(MP_temp2_table, MP_temp2_table + MP_TABLE_SIZE,
                                            [](float t) { return t >= 1.0f; }));
    MP_SetLayerFields(block, p, kMedianLayerRow);
    block.saved_rows = savedRows;
    block.saved_row_tasks = tasks;
    params.extra = static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32; // columns 0..width
    if (inPlace) {
        CInPlaceQueuer queuer(task, params, h, 8, savedRows, static_cast<size_t>(width) * (srcItemSize / 2));
        MP_SplitBlockStage(h, n, queuer);
        block.saved_rows = nullptr;
        return 0;
    }
    // Into a separate picture every row is filtered on its own from the
    // source: the rows are handed out in stripes.
    MP_RunStripedMainPass(task, params, h, 8);
    // Rows of a cancelled pass were never written to the stage.
    if (stage && MP_UI_GetIsCalculatingCancelRequest() == 0)
        MP_RunCopyStage(dst, stage, bytes);
    return 0;
}

// ---------------------------------------------------------------------------
// Gap fill

void MP_TaskPre2_calcPixelDeNoiseGapfill(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kGapCurveRow);
}

namespace {

template <bool Full, bool Panorama>
void gapfillTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const int srcStep = static_cast<int>(block->SourceStep());
    const size_t dstStep = block->DestinationStep();
    const float threshold = block->gap_threshold;
    const float band = std::min(0.02f, threshold * 0.25f);
    const float meanShare = block->mean_share;
    const float medianPart = 1.0f - meanShare;
    const float meanPart = meanShare / 65535.0f * (1.0f / 9.0f);
    const float lumr = p->lumr, lumg = p->lumg, lumb = p->lumb;
    // 64-bit weights: a damaged record must not overflow the fixed-point sums.
    const int64_t wr = MP_TruncToInt(lumr * 16384.0f);
    const int64_t wg = MP_TruncToInt(lumg * 16384.0f);
    const int64_t wb = MP_TruncToInt(lumb * 16384.0f);

    // With weights of a sane record every luminance fits 32 bits, and eight
    // pixels at a time take the scalar path's operations lane by lane.
    const bool narrow = wr >= 0 && wg >= 0 && wb >= 0 && wr <= 65536 && wg <= 65536 && wb <= 65536;

    uint16_t med[kChunk * 3];
    // Per window column (chunk plus one column each side): the fixed-point
    // luminance of the three rows and the channel sums over them, shared by
    // the three windows that hold the column, and the largest and smallest
    // of the three luminances.
    int64_t lum[3][kChunk + 2];
    int colSum[3][kChunk + 2];
    int32_t colHi[kChunk + 2];
    int32_t colLo[kChunk + 2];
    const uint16_t *rows[3];
    for (int y = std::max(params.First(), 0); y < std::min(params.End(), h); ++y) {
        windowRows(block, y, rows);
        const uint16_t *src = rows[1];
        uint16_t *dst = block->DestinationRow(y);
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int x1 = std::min(x0 + kChunk, w);
            medianRow(rows, w, srcStep, x0, x1, Panorama, med);
            for (int c = x0 - 1; c <= x1; ++c) {
                const int col = c < 0 ? leftColumn(0, w, Panorama) : (c >= w ? rightColumn(w - 1, w, Panorama) : c);
                const int k = c - x0 + 1;
                colSum[0][k] = colSum[1][k] = colSum[2][k] = 0;
                for (int r = 0; r < 3; ++r) {
                    const uint16_t *q = rows[r] + static_cast<size_t>(col) * srcStep;
                    lum[r][k] = (wr * q[0] + wg * q[1] + wb * q[2]) >> 14;
                    colSum[0][k] += q[0];
                    colSum[1][k] += q[1];
                    colSum[2][k] += q[2];
                }
                colHi[k] = static_cast<int32_t>(std::max(std::max(lum[0][k], lum[1][k]), lum[2][k]));
                colLo[k] = static_cast<int32_t>(std::min(std::min(lum[0][k], lum[1][k]), lum[2][k]));
            }
            int x = x0;
            if constexpr (!Full) {
                if (narrow) {
                    const MP_v8f inv = MP_Splat<MP_v8f>(MP_INV65535), one = MP_Splat<MP_v8f>(1.0f);
                    const MP_v8f top = MP_Splat<MP_v8f>(65535.0f), zero{};
                    const MP_v8f vThreshold = MP_Splat<MP_v8f>(threshold), vBand = MP_Splat<MP_v8f>(band);
                    const MP_v8f vMedian = MP_Splat<MP_v8f>(medianPart), vMean = MP_Splat<MP_v8f>(meanPart);
                    for (; x + MP_V8 <= x1; x += MP_V8) {
                        const int k = x - x0 + 1;
                        MP_v8f a[3], md[3];
                        for (int j = 0; j < MP_V8; ++j) {
                            const uint16_t *sp = src + static_cast<size_t>(x + j) * srcStep;
                            const uint16_t *mp = med + (x + j - x0) * 3;
                            for (int c = 0; c < 3; ++c) {
                                a[c][j] = sp[c];
                                md[c][j] = mp[c];
                            }
                        }
                        for (int c = 0; c < 3; ++c)
                            a[c] = a[c] * inv;
                        MP_v8f lf = (lumr * a[0] + lumg * a[1] + lumb * a[2]) * 65535.0f;
                        lf = lf > zero ? lf : zero; // NaN too
                        lf = lf < top ? lf : top;
                        const MP_v8i lc = __builtin_convertvector(lf, MP_v8i);
                        auto load32 = [](const int32_t *q) {
                            MP_v8i v;
                            std::memcpy(&v, q, sizeof v);
                            return v;
                        };
                        MP_v8i hi = load32(colHi + k - 1), lo = load32(colLo + k - 1);
                        const MP_v8i hi1 = load32(colHi + k), lo1 = load32(colLo + k);
                        const MP_v8i hi2 = load32(colHi + k + 1), lo2 = load32(colLo + k + 1);
                        hi = hi > hi1 ? hi : hi1;
                        hi = hi > hi2 ? hi : hi2;
                        lo = lo < lo1 ? lo : lo1;
                        lo = lo < lo2 ? lo : lo2;
                        const MP_v8i up = hi - lc, down = lc - lo;
                        const MP_v8i spread = up > down ? up : down;
                        const MP_v8f d = __builtin_convertvector(spread, MP_v8f) * kC;
                        const auto fill = (vThreshold > d) & (d >= vBand);
                        MP_v8f t;
                        for (int j = 0; j < MP_V8; ++j)
                            t[j] = MP_temp2_table[lc[j]];
                        for (int c = 0; c < 3; ++c) {
                            const MP_v8i sum = load32(colSum[c] + k - 1) + load32(colSum[c] + k)
                                             + load32(colSum[c] + k + 1);
                            const MP_v8f f = md[c] * vMedian / 65535.0f + __builtin_convertvector(sum, MP_v8f) * vMean;
                            MP_v8f v = fill ? a[c] * (one - t) + f * t : a[c];
                            const auto positive = v > zero; // NaN is not
                            const auto full = v >= one;
                            v = positive ? v : zero;
                            v = full ? one : v;
                            const MP_v8i level = __builtin_convertvector(65535.0f * v, MP_v8i);
                            for (int j = 0; j < MP_V8; ++j)
                                dst[static_cast<size_t>(x + j) * dstStep + c] = static_cast<uint16_t>(level[j]);
                        }
                    }
                }
            }
            for (; x < x1; ++x) {
                const uint16_t *sp = src + static_cast<size_t>(x) * srcStep;
                uint16_t *dp = dst + static_cast<size_t>(x) * dstStep;
                if constexpr (Full) {
                    float o; // the layer pass weighs the result
                    if (!MP_Shapes::InsideShapes(p, block, x, y, sp, dp, o))
                        continue;
                }
                const MP_RGBf a = MP_LoadPixel(sp);
                const int lc = lumIndex((lumr * a.r + lumg * a.g + lumb * a.b) * 65535.0f);
                const int k = x - x0 + 1;
                int64_t spread = 0;
                for (int r = 0; r < 3; ++r)
                    for (int j = k - 1; j <= k + 1; ++j) {
                        const int64_t ln = lum[r][j];
                        spread = std::max(spread, ln > lc ? ln - lc : lc - ln);
                    }
                const int sum[3] = {colSum[0][k - 1] + colSum[0][k] + colSum[0][k + 1],
                                    colSum[1][k - 1] + colSum[1][k] + colSum[1][k + 1],
                                    colSum[2][k - 1] + colSum[2][k] + colSum[2][k + 1]};
                const float d = static_cast<float>(spread) * kC;
                if (!(threshold > d && d >= band)) {
                    MP_StorePixel(dp, a);
                    continue;
                }
                const float t = MP_temp2_table[lc];
                const uint16_t *mp = med + (x - x0) * 3;
                const float ch[3] = {a.r, a.g, a.b};
                float res[3];
                for (int c = 0; c < 3; ++c) {
                    const float f = static_cast<float>(mp[c]) * medianPart / 65535.0f
                                  + static_cast<float>(sum[c]) * meanPart;
                    res[c] = ch[c] * (1.0f - t) + f * t;
                }
                MP_StorePixel(dp, MP_RGBf{res[0], res[1], res[2]});
            }
        }
    }
}

} // namespace

MP_HOT_TASK void MP_Task_calcPixelDeNoiseGapfill(TaskFuncParams params) { gapfillTask<true, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseGapfillReduced(TaskFuncParams params) { gapfillTask<false, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseGapfillPanorama(TaskFuncParams params) { gapfillTask<true, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseGapfillReducedPanorama(TaskFuncParams params)
{
    gapfillTask<false, true>(params);
}

MP_HOT_TASK void MP_TaskLayer_calcPixelDeNoiseGapfill(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = std::max(params.First(), 0); y < std::min(params.End(), h); ++y) {
        const uint16_t *src = block->SourceRow(y);
        const uint16_t *res = block->second_picture + static_cast<size_t>(y) * w * dstStep;
        uint16_t *dst = block->DestinationRow(y);
        for (int x = 0; x < w; ++x) {
            const float o = MP_Shapes::ShapeWeight(p, block, x, y);
            const uint16_t *sp = src + x * srcStep;
            MP_FinishPixel(sp, MP_LoadPixel(res + x * dstStep), block->layer_method, block->opacity, o,
                           dst + x * dstStep);
        }
    }
}

int MP_calcPixelDeNoiseGapfill(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    // The two pictures the iterations alternate between live in the engine's
    // scratch buffer, which stays between calls: fresh memory would cost
    // more to touch than an iteration.
    const size_t halfBytes = (bytes + 63) & ~size_t{63};
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(2 * halfBytes));
    if (!scratch)
        return -1;
    uint16_t *work = scratch + halfBytes / sizeof(uint16_t);
    if (MP_calcPrepareGeometry(w, h, kGapGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre2_calcPixelDeNoiseGapfill, params);

    const int n = std::min(MP_TruncToInt(9.0f * p->p[1][0] + 0.1f), kGapMaxIterations - 1) + 1;
    const bool geometry = p->geometry_needed != 0;
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    MP_TaskFunction task = geometry ? (panorama ? MP_Task_calcPixelDeNoiseGapfillPanorama
                                                : MP_Task_calcPixelDeNoiseGapfill)
                                    : (panorama ? MP_Task_calcPixelDeNoiseGapfillReducedPanorama
                                                : MP_Task_calcPixelDeNoiseGapfillReduced);
    const uint16_t *result = src;
    unsigned resultItemSize = srcItemSize;
    for (int j = 0; j < n; ++j) {
        uint16_t *out = (j % 2 == 0) ? scratch : work;
        block.SetPictures(width, height, result, out, resultItemSize, dstItemSize);
        block.radius = 1;
        block.gap_threshold = static_cast<float>(n - j) * p->p[0][0] / static_cast<float>(n);
        block.mean_share = static_cast<float>(n - j) * p->p[2][0] / static_cast<float>(n);
        MP_RunBlockStage(task, params, h, false);
        C_AddMessage(_category, _progressstart + static_cast<float>(j + 1) / static_cast<float>(n) * _progressdelta);
        result = out;
        resultItemSize = dstItemSize;
    }

    // Iterations of a cancelled call left their pictures unwritten.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;
    if (MP_IsFullBlend(p, kGapLayerRow)) {
        // A negative iteration slider runs no iteration; the result is then
        // the source, staged so the layer pass reads one kind of picture.
        if (result == src) {
            const size_t step = srcItemSize / sizeof(uint16_t);
            const size_t outStep = dstItemSize / sizeof(uint16_t);
            for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
                std::memcpy(scratch + i * outStep, src + i * step, 3 * sizeof(uint16_t));
            result = scratch;
        }
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.second_picture = const_cast<uint16_t *>(result);
        MP_SetLayerFields(block, p, kGapLayerRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelDeNoiseGapfill, params, h, false);
    } else if (result != src) {
        std::memcpy(dst, result, bytes);
    } else if (src != dst) {
        const size_t step = srcItemSize / sizeof(uint16_t);
        const size_t outStep = dstItemSize / sizeof(uint16_t);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            std::memmove(dst + i * outStep, src + i * step, 3 * sizeof(uint16_t));
    }
    return 0;
}
