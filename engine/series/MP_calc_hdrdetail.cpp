#include "engine/series/MP_calc_hdrdetail.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/series/MP_calc_hdr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Energies are in units of 65535 (one full step of a channel); the weight
// follows the square root of the sum in units of 1.
constexpr float kInvFullStep = 1.0f / 65535.0f;
constexpr float kInvFullStepSquared = kInvFullStep * kInvFullStep;

// The day-night factor of the table stage, scaled by 0.2 and the gain.
inline float DetailDayNight(float x, const STaskParamsV &block)
{
    return (1.0f - std::fabs(block.day_night - x)) * 0.2f * block.weight_gain;
}

// Index of the day-night table for a pixel: the mean of its three channels
// in 14-bit fixed point (5461 / 16384 is about 1/3). At most 65531.
inline int ChannelMeanIndex(const uint16_t *px)
{
    return ((px[0] + px[1] + px[2]) * 5461) >> 14;
}

// The first value of row y of a weight map.
inline uint16_t *MapRow(const STaskParamsV &block, int y)
{
    return block.destination + static_cast<size_t>(y) * static_cast<size_t>(block.width);
}

inline float *PlaneRow(float *plane, const STaskParamsV &block, int y)
{
    return plane + static_cast<size_t>(y) * static_cast<size_t>(block.width);
}

// The clamped 4 neighbours of (x, y) with the source rows they lie in. At
// the border the pixel itself stands in for a missing neighbour, which also
// makes pictures one pixel wide or high safe.
struct SNeighbourRows
{
    const uint16_t *up;
    const uint16_t *centre;
    const uint16_t *down;
    int step;

    SNeighbourRows(const STaskParamsV &block, int y)
        : up(block.SourceRow(y > 0 ? y - 1 : 0)), centre(block.SourceRow(y)),
          down(block.SourceRow(y < block.height - 1 ? y + 1 : y)), step(static_cast<int>(block.SourceStep()))
    {
    }
};

// Writes the sums of four of one row when the window task will read them.
inline void FinishPlaneRow(const STaskParamsV &block, int y)
{
    if (block.radius > 1)
        MP_HDRFillSum4Row(PlaneRow(block.measure_plane, block, y), PlaneRow(block.sum4_plane, block, y),
                          block.width);
}

// The weight of one pixel from the sum of energies around it.
inline uint16_t DetailWeight(float energySum, const uint16_t *centrePixel)
{
    const float v = std::sqrt(energySum * kInvFullStepSquared) * MP_temp5_table[ChannelMeanIndex(centrePixel)];
    return MP_HDRWeight(v);
}

// The detail entries differ only in their table and plane passes.
struct SDetailTasks
{
    MP_TaskFunction table;
    MP_TaskFunction plane;
    MP_TaskFunction window;
    MP_TaskFunction neighbours;
};

int RunDetailOperator(const SDetailTasks &tasks, unsigned width, unsigned height, const uint16_t *src,
                      uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels == 0)
        return 0; // an empty map has nothing to write

    const MP_HDRWindow window = MP_calcHDRWindow(p);
    // measure_plane, then sum4_plane: w x h floats each.
    auto *planes = static_cast<float *>(MP_UpdateBuffer(pixels * 2 * sizeof(float)));
    if (!planes)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetHDRRows(block, p);
    block.radius = window.radius;
    block.step = window.step;
    block.measure_plane = planes;
    block.sum4_plane = planes + pixels;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(tasks.table, params);
    MP_RunRowStage(tasks.plane, params, static_cast<int>(height));
    MP_RunBlockStage(window.UsesWindow() ? tasks.window : tasks.neighbours, params, static_cast<int>(height),
                     /*reportProgress=*/false);
    return 0;
}

// ---------------------------------------------------------------------------
// Box blur

// Passes of an in-place blur beyond this count are not run. Each pass widens
// the blur by r' and loses a little to its fixed-point scaling; 64 passes
// already smooth far beyond any useful setting, and a damaged count (up to
// 2^31 from a preset) must not keep a series job busy for hours.
constexpr int kMaxInPlacePasses = 64;

inline int WrapIndex(int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

inline int ClampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The scaled box mean of a sum of 2 r' values. The sum is shifted right by 8
// before the scaling, which costs the low bits (65535 becomes 65408 at r' =
// 1); the result stays within 0..65535 since k x 2 r' <= 65536.
inline uint16_t BoxMean(int64_t sum, int64_t k) { return static_cast<uint16_t>((k * (sum >> 8)) >> 8); }

// One row: out[x] = mean of in[x - r' + 1 .. x + r'], the positions outside
// the row clamped to its ends or wrapped around it. r' <= w - 1, so the run
// covers each position at most twice; the sum is 64-bit because 2 r' values
// of 65535 exceed 32 bits for r' beyond 16384.
void BlurRow(const uint16_t *in, uint16_t *out, int w, int rp, int64_t k, bool wrap)
{
    const auto at = [&](int i) -> int64_t { return in[wrap ? WrapIndex(i, w) : ClampIndex(i, w)]; };
    int64_t sum = 0;
    for (int i = -rp + 1; i <= rp; ++i)
        sum += at(i);
    for (int x = 0; x < w; ++x) {
        out[x] = BoxMean(sum, k);
        sum += at(x + rp + 1) - at(x - rp + 1);
    }
}

// The columns: out(x, y) = mean of in(x, y - r' + 1 .. y + r'), rows clamped
// to 0..h - 1, as running column sums over whole rows.
void BlurColumns(const uint16_t *in, uint16_t *out, int64_t *columnSums, int w, int h, int rp, int64_t k)
{
    const auto row = [&](int y) { return in + static_cast<size_t>(ClampIndex(y, h)) * static_cast<size_t>(w); };
    // Rows -r' + 1 .. 0 are all row 0, rows beyond h - 1 all row h - 1: count
    // them instead of visiting them, since r' may be far larger than h.
    const int64_t topCopies = rp;
    const int lastOwn = std::min(rp, h - 1);
    const int64_t bottomCopies = rp > h - 1 ? rp - (h - 1) : 0;
    const uint16_t *top = row(0);
    const uint16_t *bottom = row(h - 1);
    for (int x = 0; x < w; ++x)
        columnSums[x] = topCopies * top[x] + bottomCopies * bottom[x];
    for (int y = 1; y <= lastOwn; ++y) {
        const uint16_t *r = row(y);
        for (int x = 0; x < w; ++x)
            columnSums[x] += r[x];
    }
    for (int y = 0; y < h; ++y) {
        uint16_t *o = out + static_cast<size_t>(y) * static_cast<size_t>(w);
        const uint16_t *entering = row(y + rp + 1);
        const uint16_t *leaving = row(y - rp + 1);
        for (int x = 0; x < w; ++x) {
            o[x] = BoxMean(columnSums[x], k);
            columnSums[x] += static_cast<int64_t>(entering[x]) - leaving[x];
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// detail: exposure-adjusted luminance

void MP_TaskPre1_calcPixelHDRdetail(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const float exponent = std::sqrt(block.exposure_gamma);
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = static_cast<float>(i) / 65535.0f; // divided: exponent 1 gives i back exactly
        MP_temp_table[i] = MP_pow(x, exponent) * 65535.0f;
        MP_temp5_table[i] = DetailDayNight(x, block);
    }
}

void MP_TaskPre2_calcPixelHDRdetail(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const MP_HDRLumWeights lum = MP_HDRLuminanceWeights(static_cast<const MP_Params *>(params.aux), 16383.0f);
    // The exposure-adjusted luminance of a pixel; the luminance is kept to
    // 16 bits, so the index stays inside the table.
    const auto adjusted = [&lum](const uint16_t *px) { return MP_temp_table[static_cast<uint16_t>(lum.Of(px))]; };
    const int w = block.width;
    for (int y = params.First(); y < params.End(); ++y) {
        const SNeighbourRows rows(block, y);
        float *measure = PlaneRow(block.measure_plane, block, y);
        for (int x = 0; x < w; ++x) {
            const int left = (x > 0 ? x - 1 : 0) * rows.step;
            const int right = (x < w - 1 ? x + 1 : x) * rows.step;
            const int centre = x * rows.step;
            const float c = adjusted(rows.centre + centre);
            const float du = adjusted(rows.up + centre) - c;
            const float dl = adjusted(rows.centre + left) - c;
            const float dr = adjusted(rows.centre + right) - c;
            const float dd = adjusted(rows.down + centre) - c;
            measure[x] = du * du + dl * dl + dr * dr + dd * dd;
        }
        FinishPlaneRow(block, y);
    }
}

// ---------------------------------------------------------------------------
// rgbdetail: exposure-adjusted channels

void MP_TaskPre1_calcPixelHDRrgbdetail(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const float exponent = MP_pow(block.exposure_gamma, 1.5f);
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = static_cast<float>(i) / 65535.0f; // divided: exponent 1 gives i back exactly
        // x^e lies in 0..1 for every exponent that is a number; a damaged
        // exponent gives NaN, which the conversion turns into 0.
        MP_itemp_table[i] = MP_iclamp(MP_TruncToInt(MP_pow(x, exponent) * 65535.0f), 0, 65535);
        MP_temp5_table[i] = DetailDayNight(x, block);
    }
}

void MP_TaskPre2_calcPixelHDRrgbdetail(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const int *a = MP_itemp_table;
    // The largest of the three channel differences of two pixels.
    const auto difference = [a](const uint16_t *n, const uint16_t *c) {
        const int dr = std::abs(a[n[0]] - a[c[0]]);
        const int dg = std::abs(a[n[1]] - a[c[1]]);
        const int db = std::abs(a[n[2]] - a[c[2]]);
        return std::max(dr, std::max(dg, db));
    };
    const int w = block.width;
    for (int y = params.First(); y < params.End(); ++y) {
        const SNeighbourRows rows(block, y);
        float *measure = PlaneRow(block.measure_plane, block, y);
        for (int x = 0; x < w; ++x) {
            const int left = (x > 0 ? x - 1 : 0) * rows.step;
            const int right = (x < w - 1 ? x + 1 : x) * rows.step;
            const uint16_t *c = rows.centre + x * rows.step;
            const int e = difference(rows.up + x * rows.step, c) + difference(rows.centre + left, c)
                        + difference(rows.centre + right, c) + difference(rows.down + x * rows.step, c);
            measure[x] = static_cast<float>(e);
        }
        FinishPlaneRow(block, y);
    }
}

// ---------------------------------------------------------------------------
// Window and 4-neighbour tasks, shared by both operators: they read only the
// energy planes, the day-night table and the source's channel mean.

void MP_Task_calcPixelHDRdetail(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int w = block.width;
    const int h = block.height;
    const size_t srcStep = block.SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = MapRow(block, y);
        for (int x = 0; x < w; ++x, s += srcStep) {
            float sum = 0.0f;
            MP_HDRForEachWindowRow(p, x, y, w, h, block.radius, 1, [&](int dy, int dxFirst, int dxLast) {
                sum += MP_HDRRunSum(PlaneRow(block.measure_plane, block, y + dy),
                                    PlaneRow(block.sum4_plane, block, y + dy), x + dxFirst, x + dxLast);
            });
            d[x] = DetailWeight(sum, s);
        }
    }
}

void MP_Task_calcPixelHDRrgbdetail(TaskFuncParams params) { MP_Task_calcPixelHDRdetail(params); }

void MP_Task_calcPixelHDRdetail_size1(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const int w = block.width;
    const int h = block.height;
    const size_t srcStep = block.SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const float *up = PlaneRow(block.measure_plane, block, y > 0 ? y - 1 : 0);
        const float *row = PlaneRow(block.measure_plane, block, y);
        const float *down = PlaneRow(block.measure_plane, block, y < h - 1 ? y + 1 : y);
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = MapRow(block, y);
        for (int x = 0; x < w; ++x, s += srcStep) {
            const int left = x > 0 ? x - 1 : 0;
            const int right = x < w - 1 ? x + 1 : x;
            d[x] = DetailWeight(up[x] + row[left] + row[x] + row[right] + down[x], s);
        }
    }
}

void MP_Task_calcPixelHDRrgbdetail_size1(TaskFuncParams params) { MP_Task_calcPixelHDRdetail_size1(params); }

// ---------------------------------------------------------------------------
// Entries

int MP_calcPixelHDRdetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    static constexpr SDetailTasks tasks = {MP_TaskPre1_calcPixelHDRdetail, MP_TaskPre2_calcPixelHDRdetail,
                                           MP_Task_calcPixelHDRdetail, MP_Task_calcPixelHDRdetail_size1};
    return RunDetailOperator(tasks, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelHDRrgbdetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    static constexpr SDetailTasks tasks = {MP_TaskPre1_calcPixelHDRrgbdetail, MP_TaskPre2_calcPixelHDRrgbdetail,
                                           MP_Task_calcPixelHDRrgbdetail, MP_Task_calcPixelHDRrgbdetail_size1};
    return RunDetailOperator(tasks, width, height, src, dst, srcItemSize, dstItemSize, p);
}

// The blur works on maps of one 16-bit value per pixel whatever item sizes
// the caller names: the source's first w x h values are the map, and the
// destination gets exactly w x h values. It takes no engine lock and uses no
// engine table, so series jobs may blur different maps at the same time.
int MP_calcPixelHDRlinBlurHorVer(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    // A pending cancel drops the work of every operator before it writes;
    // the blur has no tasks to drop, so it stops here in the same way and
    // leaves the map as it was.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    // The pass count is tested before it divides the radius, so a count of 0
    // is no division by zero.
    const int passes = MP_TruncToInt(p->p[1][0]);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels == 0)
        return 0;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);

    auto *columnSums = static_cast<int64_t *>(MP_Malloc(static_cast<size_t>(width) * sizeof(int64_t)));
    auto *intermediate = static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t)));
    const auto release = [&] {
        std::free(columnSums);
        std::free(intermediate);
    };
    if (!columnSums || !intermediate) {
        release();
        return -1;
    }
    if (passes <= 0) {
        release();
        return 0;
    }
    const int r = MP_TruncToInt(p->p[0][0] / p->p[1][0]);
    if (r <= 0) {
        release();
        return 0;
    }
    if (w < 2) {
        // Nothing to blur across (r' = w - 1 would be 0): the map is handed
        // on as it is, so the caller still gets a complete map.
        if (src != dst)
            std::memmove(dst, src, pixels * sizeof(uint16_t));
        release();
        return 0;
    }

    const int rp = std::min(r, w - 1);
    const int64_t k = 65536 / (2 * static_cast<int64_t>(rp));
    const bool wrap = MP_UI_GetPanoramaMode() != 0;
    // Out of place every pass reads the same source and writes the same
    // result, so one pass is enough; in place the passes compound.
    const int runs = src == dst ? std::min(passes, kMaxInPlacePasses) : 1;
    for (int pass = 0; pass < runs; ++pass) {
        for (int y = 0; y < h; ++y) {
            const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(w);
            BlurRow(src + offset, intermediate + offset, w, rp, k, wrap);
        }
        BlurColumns(intermediate, dst, columnSums, w, h, rp, k);
    }
    release();
    return 0;
}

void MP_RegisterHDRDetailOperators()
{
    MP_RegisterKernel("MP_calcPixelHDRdetail", MP_calcPixelHDRdetail);
    MP_RegisterKernel("MP_calcPixelHDRrgbdetail", MP_calcPixelHDRrgbdetail);
    MP_RegisterKernel("MP_calcPixelHDRlinBlurHorVer", MP_calcPixelHDRlinBlurHorVer);
}
