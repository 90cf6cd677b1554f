#pragma once
// The bilateral window shared by the edge enhancers and by veiling glare,
// local contour and colour contrast.
//
// Every sample of a pixel's windowed kernel (MP_calccl_stages.h) weighs
// o = kernel weight x range weight, the range weight 1 / (|d| / 65535 + eps)
// falling with the sample's luminance difference d to a centre luminance, so
// that neighbours across an edge count little. An operator's main task gives
// the walker below a small object (the "operator") that says which pixels
// need their window, which sums it takes over a window and how a pixel is
// finished from them; the walker runs the rows through the three column
// segments of the split scheme.
//
// Interior pixels (whose windows never leave the picture) are summed eight at
// a time. Each lane adds the same samples in the same order with the same
// single-precision operations as the one-pixel path, so a pixel gets the same
// bits whichever path it takes: the result depends neither on the segments
// nor on a panorama roll nor on the thread count. The one-pixel path reads
// the range weight from its table; the lanes compute it with the expression
// the table was filled with, which is cheaper than eight table reads and
// gives the same value.
//
// A window without samples (one-row or one-column pictures, the first rows
// and columns when the step exceeds the radius) reaches Finish with count 0:
// the operators then keep the pixel's colour as their effect, before any
// division or table index could see the empty sums.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Range weight of a luminance difference of `level` 16-bit steps (level >= 0).
template <typename T>
inline T MP_BilateralRangeWeight(T level, float epsilon)
{
    return 1.0f / (level * MP_INV65535 + epsilon);
}

// Fills entries 65536 + j and 65536 - j of a two-sided range-weight table for
// j = first..end-1 (a table stage's range).
inline void MP_FillBilateralRangeTable(float *table, int first, int end, float epsilon)
{
    for (int j = first; j < end; ++j) {
        const float w = MP_BilateralRangeWeight(static_cast<float>(j), epsilon);
        table[MP_TABLE_SIZE + j] = w;
        table[MP_TABLE_SIZE - j] = w;
    }
}

// |d| of eight luminance differences as floats.
inline MP_v8f MP_AbsLanes(MP_v8i d) { return __builtin_convertvector(d < 0 ? -d : d, MP_v8f); }

// table[d] per lane, for a table addressed around its centre.
inline MP_v8f MP_GatherLanes(const float *table, MP_v8i d)
{
    MP_v8f r{};
    for (int i = 0; i < MP_V8; ++i)
        r[i] = table[d[i]];
    return r;
}

// Red, green and blue of the eight pixels from `pixel` on (`step` samples
// apart), widened to float.
inline void MP_LoadRGBLanes(const uint16_t *pixel, size_t step, MP_v8f &r, MP_v8f &g, MP_v8f &b)
{
    if (step == 3) {
        MP_v8u16 u, v, w;
        std::memcpy(&u, pixel, sizeof u);
        std::memcpy(&v, pixel + 8, sizeof v);
        std::memcpy(&w, pixel + 16, sizeof w);
        const MP_v8u16 rl = __builtin_shuffle(u, v, MP_v8u16{0, 3, 6, 9, 12, 15, 0, 0});
        const MP_v8u16 gl = __builtin_shuffle(u, v, MP_v8u16{1, 4, 7, 10, 13, 0, 0, 0});
        const MP_v8u16 bl = __builtin_shuffle(u, v, MP_v8u16{2, 5, 8, 11, 14, 0, 0, 0});
        r = __builtin_convertvector(__builtin_shuffle(rl, w, MP_v8u16{0, 1, 2, 3, 4, 5, 10, 13}), MP_v8f);
        g = __builtin_convertvector(__builtin_shuffle(gl, w, MP_v8u16{0, 1, 2, 3, 4, 8, 11, 14}), MP_v8f);
        b = __builtin_convertvector(__builtin_shuffle(bl, w, MP_v8u16{0, 1, 2, 3, 4, 9, 12, 15}), MP_v8f);
        return;
    }
    for (int i = 0; i < MP_V8; ++i) {
        const uint16_t *s = pixel + static_cast<size_t>(i) * step;
        r[i] = static_cast<float>(s[0]);
        g[i] = static_cast<float>(s[1]);
        b[i] = static_cast<float>(s[2]);
    }
}

// The window of one main task: picture, kernel and range weights from the
// task block (radius, step, luminance, range_table, range_epsilon) and the
// record (kernel row half widths), the panorama mode as the task starts.
class CBilateralWindow
{
public:
    explicit CBilateralWindow(TaskFuncParams params)
        : m_p(static_cast<const MP_Params *>(params.aux)), m_block(static_cast<const STaskParamsV *>(params.block)),
          m_width(m_block->width), m_height(m_block->height), m_radius(m_block->radius), m_step(m_block->step),
          m_panorama(MP_UI_GetPanoramaMode() != 0),
          m_segments(MP_calcSplitSegments(m_p, m_block->width, m_block->radius))
    {
    }

    const STaskParamsV &Block() const { return *m_block; }
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }
    int Luminance(int x, int y) const { return m_block->luminance[Index(x, y)]; }
    MP_v8i LuminanceLanes(int x, int y) const { return MP_LoadU16Lanes(m_block->luminance + Index(x, y)); }

    // Adds every sample of the window of pixel (x, y), weighed against the
    // luminance `centre`, to sums(o, v, d, at): o the sample's weight, v its
    // luminance, d = v - centre, at its pixel index. Returns the number of
    // samples (0 for an empty window).
    template <typename Sums>
    int Visit(int x, int y, int centre, Sums &sums) const
    {
        const uint16_t *lum = m_block->luminance;
        const float *range = m_block->range_table + MP_TABLE_SIZE - centre;
        return MP_ForEachWindowSample(m_p, x, y, m_width, m_height, m_radius, m_step, m_panorama,
                                      [&](int dx, int dy, int column) {
                                          const size_t at = Index(column, y + dy);
                                          const int v = lum[at];
                                          const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH]
                                              * range[v];
                                          sums(o, v, v - centre, at);
                                      });
    }

    // The same for the eight interior pixels x..x+7 of row y, whose window
    // rows are `rows`: sums gets the eight lanes at once, `at` being the
    // index of lane 0's sample. Returns the samples per lane.
    template <typename Sums>
    int VisitLanes(const MP_WindowRows &rows, int x, int y, MP_v8i centre, Sums &sums) const
    {
        const uint16_t *lum = m_block->luminance;
        const float epsilon = m_block->range_epsilon;
        int count = 0;
        for (int dy = rows.first; dy <= rows.last; dy += m_step) {
            const int h = MP_KernelHalfWidth(m_p, dy);
            const size_t base = Index(x, y + dy);
            const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
            for (int dx = -h; dx <= h; dx += m_step, ++count) {
                const size_t at = base + static_cast<size_t>(static_cast<ptrdiff_t>(dx));
                const MP_v8i v = MP_LoadU16Lanes(lum + at);
                const MP_v8i d = v - centre;
                const MP_v8f o = kernel[dx] * MP_BilateralRangeWeight(MP_AbsLanes(d), epsilon);
                sums(o, v, d, at);
            }
        }
        return count;
    }

    // Runs the rows of the task. The operator provides
    //   bool Need(x, y)                 false: the pixel was finished without its window
    //   S Window(window, x, y)          the sums of one pixel's window
    //   L WindowLanes(window, rows, x, y)   the sums of eight interior pixels
    //   void Finish(x, y, sums, lane)   writes the pixel from its sums (lane j of
    //                                   eight-lane sums, 0 for one pixel)
    template <typename Op>
    void Walk(TaskFuncParams params, Op &op) const
    {
        for (int y = params.First(); y < params.End(); ++y) {
            const MP_WindowRows rows = MP_calcWindowRows(y, m_height, m_radius, m_step, m_panorama);
            int x = 0;
            for (; x < m_segments.left; ++x)
                if (op.Need(x, y))
                    op.Finish(x, y, op.Window(*this, x, y), 0);
            for (; x + MP_V8 <= m_segments.rightStart; x += MP_V8) {
                unsigned needs = 0;
                for (int j = 0; j < MP_V8; ++j)
                    if (op.Need(x + j, y))
                        needs |= 1u << j;
                if (needs == 0)
                    continue;
                const auto sums = op.WindowLanes(*this, rows, x, y);
                for (int j = 0; j < MP_V8; ++j)
                    if ((needs >> j) & 1u)
                        op.Finish(x + j, y, sums, j);
            }
            for (; x < m_width; ++x)
                if (op.Need(x, y))
                    op.Finish(x, y, op.Window(*this, x, y), 0);
        }
    }

private:
    const MP_Params *m_p;
    const STaskParamsV *m_block;
    int m_width;
    int m_height;
    int m_radius;
    int m_step;
    bool m_panorama;
    MP_SplitSegments m_segments;
};

// Window and WindowLanes of an operator that sums one pass against its own
// centre luminance (Centre(x, y) and Centres(x, y) of the derived operator)
// with the accumulator Sums<T, I> (T float or MP_v8f, I int or MP_v8i): a
// callable built from the task block (Block() of the derived operator) that
// also holds `count`.
template <typename Derived, template <typename, typename> class Sums>
class CBilateralSinglePass
{
public:
    Sums<float, int> Window(const CBilateralWindow &window, int x, int y) const
    {
        Sums<float, int> sums(self().Block());
        sums.count = window.Visit(x, y, self().Centre(x, y), sums);
        return sums;
    }

    Sums<MP_v8f, MP_v8i> WindowLanes(const CBilateralWindow &window, const MP_WindowRows &rows, int x, int y) const
    {
        Sums<MP_v8f, MP_v8i> sums(self().Block());
        sums.count = window.VisitLanes(rows, x, y, self().Centres(x, y), sums);
        return sums;
    }

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};
