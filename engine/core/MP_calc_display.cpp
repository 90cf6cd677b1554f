/*
 * Turns 16-bit pictures into 8-bit display pixels and resamples regions of pictures and weight
 * maps to a requested output size. An entry point checks its arguments, then either works through
 * the rows in the calling thread or puts its parameters in a block on its own stack and starts a
 * row stage. The task functions read that block back and process only the rows from First() to
 * End() - 1, so tasks write separate output rows. Zoom calls go through one region check and then
 * copy, interpolate or average. The grey conversion borrows the global MP_itemp_table under the
 * engine lock, and the last function fills the global MP_izoomtable with interpolation weights.
 */
#include "engine/core/MP_calc_display.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// With 14 bits, two 16-bit samples whose weights add up to 16,384 sum to at most 65,535 x 16,384,
// about 2^30, so the interpolation stays in 32-bit int.
constexpr int kWeightOne = 16384; // 1.0 of the bilinear weights
// Must remain the base-2 logarithm of kWeightOne, because the shift is what divides the weighted
// sums by it.
constexpr int kWeightShift = 14;

// Sizes and region coordinates beyond this are refused: every index and box
// bound derived from them then fits an int, and float-to-int stays defined.
constexpr float kMaxExtent = 536870912.0f; // 2^29

// The nine region values of a resampling call, checked once.
struct SZoomRegion
{
    // The requested size is kept beside the truncated one: the steps and SameSize use the
    // fraction, the loops use the integers. A width of 100.5 writes 100 columns, each stepping (x1
    // - x0) / 100.5.
    float outWidthF;
    float outHeightF;
    int outWidth;
    int outHeight;
    // Counted in pixels, not bytes or samples; TargetRow multiplies by the channel count.
    int outPitch;
    int srcWidth;
    int srcHeight;
    // Region corners in source pixels. They may lie outside the source, and x1 may be below x0,
    // which makes the step negative; each sampler holds its indices to the source itself.
    float x0;
    float y0;
    float x1;
    float y1;
    // Source pixels per output pixel: 2.0 shrinks to half, 0.5 enlarges to double.
    float sx;
    float sy;

    // Offset in samples, not bytes. The factors are widened before multiplying, since row times
    // width can exceed an int within the accepted sizes.
    size_t SourceRow(int y, int channels) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(srcWidth) * static_cast<size_t>(channels);
    }
    size_t TargetRow(int i, int channels) const
    {
        return static_cast<size_t>(i) * static_cast<size_t>(outPitch) * static_cast<size_t>(channels);
    }
    // Exact comparison of extents only; the origin does not matter. A region from 100.5 to 200.5
    // drawn 100 wide counts as the same size, and the copy then starts at the truncated column
    // 100.
    bool SameSize() const { return outWidthF == x1 - x0 && outHeightF == y1 - y0; }
};

// Limits the magnitude only, so negative values pass here; MakeZoomRegion rejects sizes that are
// not positive afterwards.
bool ValidExtent(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxExtent; }

// False when there is nothing to do: an output or source size that is not
// positive (or absurd), a pitch below the width, or a region that is not a
// finite one.
bool MakeZoomRegion(float outWidth, float outHeight, float outPitch, float srcWidth, float srcHeight, float x0,
                    float y0, float x1, float y1, SZoomRegion *region)
{
    // Has to come before the casts below, because converting NaN or an out-of-range float to int
    // is undefined.
    for (float v : {outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1}) {
        if (!ValidExtent(v))
            return false;
    }
    SZoomRegion &r = *region;
    r.outWidthF = outWidth;
    r.outHeightF = outHeight;
    r.outWidth = static_cast<int>(outWidth);
    r.outHeight = static_cast<int>(outHeight);
    r.outPitch = static_cast<int>(outPitch);
    r.srcWidth = static_cast<int>(srcWidth);
    r.srcHeight = static_cast<int>(srcHeight);
    // Tested after truncation, so a size of 0.9 counts as empty. It also guarantees a source of at
    // least one pixel, without which the clamps to limit - 1 would have no valid index.
    if (r.outWidth <= 0 || r.outHeight <= 0 || r.srcWidth <= 0 || r.srcHeight <= 0 || r.outPitch < r.outWidth)
        return false;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    // Cannot divide by zero: the truncated sizes were found to be at least 1, so the float sizes
    // are too.
    r.sx = (x1 - x0) / outWidth;
    r.sy = (y1 - y0) / outHeight;
    return true;
}

// Repeats the edge pixel for indices outside the source. The 64-bit argument lets callers add
// origin and offset without overflow; limit must be at least 1.
inline int HeldIndex(int64_t i, int limit)
{
    return static_cast<int>(std::clamp<int64_t>(i, 0, limit - 1));
}

// One axis of a bilinear sample: the two neighbours (as offsets in samples)
// and the 14-bit weight of the second.
struct SBilinearTap
{
    // Both offsets already include the step passed to BilinearTap: 3 per pixel for RGB columns, 1
    // for rows and single-channel columns.
    int a;
    int b;
    // Ranges from 0 to 16,383; the first neighbour gets the remainder up to kWeightOne.
    int f;
};

// Splits a source position into neighbours and weight. With p = 2.25, limit 10 and step 3, the
// neighbours are pixels 2 and 3, so the result is offsets 6 and 9 with weight 0.25 x 16,384 =
// 4,096. A NaN position fails the first test and also yields the first pixel.
inline SBilinearTap BilinearTap(float p, int limit, int step)
{
    // Before the first pixel the weights would extrapolate (and could wrap the
    // 16-bit result), so the first pixel is taken as it is; past the last one
    // both neighbours are the last pixel anyway.
    if (!(p > 0.0f))
        return {0, 0, 0};
    // Compared in double because a float cannot hold every integer above 2^24, which a large limit
    // may exceed.
    if (static_cast<double>(p) >= static_cast<double>(limit - 1)) {
        const int last = (limit - 1) * step;
        return {last, last, 0};
    }
    // p is positive and below the last index here, so truncation equals rounding down and the next
    // pixel exists.
    const int ip = static_cast<int>(p);
    const int f = static_cast<int>((p - static_cast<float>(ip)) * static_cast<float>(kWeightOne));
    return {ip * step, std::min(ip + 1, limit - 1) * step, f};
}

// Column positions are the same for every output row, so they are worked out once and shared by
// all row tasks. The array needs room for outWidth entries, and channels must match the template
// argument of BilinearRows that reads it.
void FillColumnTaps(const SZoomRegion &r, int channels, SBilinearTap *taps)
{
    // Each position is computed from j rather than by repeated addition, so rounding errors do not
    // build up. There is no half-pixel shift: output column 0 samples exactly x0, and a step of
    // 0.5 gives x0, x0 + 0.5, x0 + 1.
    for (int j = 0; j < r.outWidth; ++j)
        taps[j] = BilinearTap(r.sx * static_cast<float>(j) + r.x0, r.srcWidth, channels);
}

// Interpolates output rows first to end - 1, blending vertically in both columns and then
// horizontally. It only reads the source and the column table, so separate row ranges can run at
// the same time.
template <int Channels>
void BilinearRows(const SZoomRegion &r, const uint16_t *source, uint16_t *target, const SBilinearTap *columns,
                  int first, int end)
{
    for (int i = first; i < end; ++i) {
        // A step of 1 keeps these offsets in rows; SourceRow applies width and channels
        // afterwards.
        const SBilinearTap row = BilinearTap(r.sy * static_cast<float>(i) + r.y0, r.srcHeight, 1);
        const uint16_t *ra = source + r.SourceRow(row.a, Channels);
        const uint16_t *rb = source + r.SourceRow(row.b, Channels);
        const int fy = row.f;
        const int gy = kWeightOne - fy;
        uint16_t *out = target + r.TargetRow(i, Channels);
        for (int j = 0; j < r.outWidth; ++j, out += Channels) {
            const SBilinearTap col = columns[j];
            const int gx = kWeightOne - col.f;
            for (int c = 0; c < Channels; ++c) {
                // Vertical blend of the left column. With 1,000 above, 2,000 below and fy = 4,096,
                // this is (2,000 x 4,096 + 1,000 x 12,288) >> 14 = 1,250. The shift drops the
                // fraction, so the result still fits 16 bits for the second multiplication.
                const int left = (rb[col.a + c] * fy + ra[col.a + c] * gy) >> kWeightShift;
                const int right = (rb[col.b + c] * fy + ra[col.b + c] * gy) >> kWeightShift;
                // The weights add up to kWeightOne, so the result cannot exceed the larger input
                // and needs no clamp.
                out[c] = static_cast<uint16_t>((left * gx + right * col.f) >> kWeightShift);
            }
        }
    }
}

// Source index range [first, end) of a box, never empty: a box that misses
// the source entirely (a region outside it, or a half-width of 0 for
// pictures) takes the centre pixel held to the source.
struct SBoxSpan
{
    int first;
    int end;
};

// Pictures leave out the upper bound and cover 2 x half pixels; weight maps include it and cover 2
// x half + 1. With origin 100, centre 40 and half 2, well inside the source, the picture box is
// 138 to 141 and the weight-map box 138 to 142.
inline SBoxSpan BoxSpan(int origin, int half, int centre, int limit, bool inclusive)
{
    const int64_t mid = static_cast<int64_t>(origin) + centre;
    const int64_t first = std::max<int64_t>(0, mid - half);
    const int64_t end = inclusive ? std::min<int64_t>(limit - 1, mid + half) + 1 : std::min<int64_t>(limit, mid + half);
    // Keeping the span non-empty matters to the averaging loops, which divide by the number of
    // pixels.
    if (end <= first) {
        const int held = MP_TruncToIndex(mid, limit);
        return {held, held + 1};
    }
    return {static_cast<int>(first), static_cast<int>(end)};
}

// The box geometry shared by the picture and weight-map averages.
struct SBoxGeometry
{
    // Half the step, truncated: a step of 5 gives 2, hence a box 4 wide for pictures and 5 wide
    // for weight maps.
    int hx;
    int hy;
    int X0;
    int Y0;
};

// Steps below 2 truncate to a half-width of 0. A negative step gives zero or a negative
// half-width, and BoxSpan then falls back to the centre pixel.
SBoxGeometry MakeBoxGeometry(const SZoomRegion &r)
{
    return {static_cast<int>(r.sx * 0.5f), static_cast<int>(r.sy * 0.5f), static_cast<int>(r.x0),
            static_cast<int>(r.y0)};
}

// The product i x sy stays within the region's height, at most 2^30, so the cast is defined.
// Origin and product are truncated separately: y0 = 0.5 with a product of 2.5 gives row 0 + 2 = 2,
// not 3.
inline SBoxSpan BoxRows(const SZoomRegion &r, const SBoxGeometry &g, int i, bool inclusive)
{
    return BoxSpan(g.Y0, g.hy, static_cast<int>(static_cast<float>(i) * r.sy), r.srcHeight, inclusive);
}

inline SBoxSpan BoxColumns(const SZoomRegion &r, const SBoxGeometry &g, int j, bool inclusive)
{
    return BoxSpan(g.X0, g.hx, static_cast<int>(static_cast<float>(j) * r.sx), r.srcWidth, inclusive);
}

// 1 / count in single precision, recomputed only when the count changes
// (it changes only at the borders).
class CReciprocal
{
public:
    // Keeps state between calls, so each run over rows needs an instance of its own; sharing one
    // between tasks would be a data race.
    float operator()(int64_t count)
    {
        if (count != m_count) {
            m_count = count;
            m_value = 1.0f / static_cast<float>(count);
        }
        return m_value;
    }

private:
    // Starts at 0, a count that the never-empty boxes cannot produce, so the first real call
    // computes the value.
    int64_t m_count = 0;
    float m_value = 0.0f;
};

// Sums every pixel of each box directly, so the work for one output pixel grows with sx times sy.
// Geometry and reciprocal are local, which leaves tasks on different rows nothing to share but the
// source.
void BoxAverageRows(const SZoomRegion &r, const uint16_t *source, uint16_t *target, int first, int end)
{
    const SBoxGeometry g = MakeBoxGeometry(r);
    CReciprocal reciprocal;
    for (int i = first; i < end; ++i) {
        const SBoxSpan rows = BoxRows(r, g, i, false);
        uint16_t *out = target + r.TargetRow(i, 3);
        for (int j = 0; j < r.outWidth; ++j, out += 3) {
            const SBoxSpan cols = BoxColumns(r, g, j, false);
            // 64-bit sums: a 2^15-pixel box of white already fills 31 bits.
            uint64_t sum[3] = {0, 0, 0};
            for (int y = rows.first; y < rows.end; ++y) {
                const uint16_t *s = source + r.SourceRow(y, 3) + static_cast<size_t>(cols.first) * 3;
                for (int x = cols.first; x < cols.end; ++x, s += 3) {
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                }
            }
            // Widened before the multiplication, because the area of a large box can exceed an int
            // even though each side fits.
            const float inv = reciprocal(static_cast<int64_t>(cols.end - cols.first) * (rows.end - rows.first));
            for (int c = 0; c < 3; ++c) {
                // Truncates instead of rounding: a sum of 1,003 over 4 pixels is 250.75 and stores
                // 250.
                const int v = static_cast<int>(static_cast<float>(sum[c]) * inv);
                out[c] = static_cast<uint16_t>(std::min(v, 65535));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Task blocks. Each call keeps its parameters in a block of its own on its
// stack and hands it to its tasks in word 6, so the operators' block is never
// touched and two calls cannot overwrite each other's parameters.

struct SConvertBlock
{
    // Serves as the row pitch of source and target alike, so both must be packed without padding.
    int width = 0;
    const uint16_t *source = nullptr;
    // Untyped because the two conversion tasks write different pixel types; the task started must
    // match the buffer stored here.
    void *target = nullptr;
};

struct SGrey16Block
{
    int sourceWidth = 0;
    int x0 = 0;
    int y0 = 0;
    int columns = 0;
    int targetPitch = 0;
    const uint16_t *source = nullptr;
    uint32_t *target = nullptr;
    // Points into MP_itemp_table, so it is valid only while the caller holds the engine lock.
    const int *palette = nullptr; // 256 ARGB values
};

struct SZoomBlock
{
    // Held by value, so the tasks do not depend on the caller's region object.
    SZoomRegion region{};
    const uint16_t *source = nullptr;
    uint16_t *target = nullptr;
    // Set only for bilinear stages; the copy and box tasks leave it null and do not read it.
    // RunBilinear owns the table.
    const SBilinearTap *columns = nullptr;
};

// Index of the first pixel of row y in a picture of row pitch width.
size_t PixelOffset(int y, int width) { return static_cast<size_t>(y) * static_cast<size_t>(width); }

// Where a resampling's rows run: on the calling thread, as a row stage of
// the pool, or as a row stage beside the engine's operations (the pool when
// its lock is free at once, else the calling thread).
enum class EZoomThreads { Calling, Pool, Beside };

// Callers deal with Calling before coming here; any value other than Beside goes to the pool. The
// block lives on the caller's stack, so the stage must be finished with it before this returns.
void RunZoomRows(MP_TaskFunction task, SZoomBlock &block, int rows, EZoomThreads threads)
{
    if (threads == EZoomThreads::Beside)
        MP_RunRowStageBeside(task, MP_MakeTaskParams(&block, nullptr), rows);
    else
        MP_RunRowStage(task, MP_MakeTaskParams(&block, nullptr), rows);
}

// Shared by the picture and weight-buffer bilinear entries.
template <int Channels>
int RunBilinear(const uint16_t *source, uint16_t *target, const SZoomRegion &r, EZoomThreads threads)
{
    // The one allocation of the resampling code. If it fails, the call returns -1 with the target
    // untouched.
    auto *columns = static_cast<SBilinearTap *>(MP_Malloc(static_cast<size_t>(r.outWidth) * sizeof(SBilinearTap)));
    if (!columns)
        return -1;
    FillColumnTaps(r, Channels, columns);
    if (threads != EZoomThreads::Calling) {
        SZoomBlock block;
        block.region = r;
        block.source = source;
        block.target = target;
        block.columns = columns;
        // The task must read the same channel count the column table was built with. Channels may
        // therefore be only 1 or 3, since any other value would select the single-channel task.
        RunZoomRows(Channels == 3 ? MP_task_zoomPreviewPictureInterpolate : MP_task_zoomWeightBufferInterpolate,
                    block, r.outHeight, threads);
    } else {
        BilinearRows<Channels>(r, source, target, columns, 0, r.outHeight);
    }
    // Released only after the rows are done, because the tasks read the table through the block.
    std::free(columns);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// 16-bit to 8-bit

void MP_task_ConvertRGB48toRGB888(TaskFuncParams params)
{
    const auto &block = *static_cast<const SConvertBlock *>(params.block);
    const size_t first = PixelOffset(params.First(), block.width);
    const size_t end = PixelOffset(params.End(), block.width);
    const uint16_t *s = block.source + first * 3;
    uint8_t *d = static_cast<uint8_t *>(block.target) + first * 3;
    for (size_t k = first; k < end; ++k, s += 3, d += 3) {
        // Keeps the high byte without rounding: 0x12FF becomes 0x12, and 65,535 becomes 255.
        d[0] = static_cast<uint8_t>(s[0] >> 8);
        d[1] = static_cast<uint8_t>(s[1] >> 8);
        d[2] = static_cast<uint8_t>(s[2] >> 8);
    }
}

void MP_task_ConvertRGB48toARGB8888(TaskFuncParams params)
{
    const auto &block = *static_cast<const SConvertBlock *>(params.block);
    const size_t first = PixelOffset(params.First(), block.width);
    const size_t end = PixelOffset(params.End(), block.width);
    const uint16_t *s = block.source + first * 3;
    // The target advances one 32-bit value per pixel, so only the source offset is multiplied by
    // 3.
    uint32_t *d = static_cast<uint32_t *>(block.target) + first;
    // Packs an opaque pixel with red above green above blue: 0x1234, 0x5678 and 0x9ABC give
    // 0xFF12569A.
    for (size_t k = first; k < end; ++k, s += 3, ++d)
        *d = 0xFF000000u | (static_cast<uint32_t>(s[0] >> 8) << 16) | (static_cast<uint32_t>(s[1] >> 8) << 8)
           | static_cast<uint32_t>(s[2] >> 8);
}

namespace {

// Null pointers are tested before the size, so a missing buffer gives -2 even for an empty
// picture. The void pointer drops the target's type, so each entry below must pass the task that
// casts back to its own type.
int RunConversion(MP_TaskFunction task, int width, int height, const uint16_t *source, void *target)
{
    if (!source || !target)
        return -2;
    if (width <= 0 || height <= 0)
        return 0;
    SConvertBlock block;
    block.width = width;
    block.source = source;
    block.target = target;
    MP_RunRowStage(task, MP_MakeTaskParams(&block, nullptr), height);
    return 0;
}

} // namespace

// The target needs width x height x 3 bytes.
int MP_UI_ConvertRGB48toRGB888(int width, int height, const uint16_t *source, uint8_t *target)
{
    return RunConversion(MP_task_ConvertRGB48toRGB888, width, height, source, target);
}

// The target needs width x height 32-bit values.
int MP_UI_ConvertRGB48toARGB8888(int width, int height, const uint16_t *source, uint32_t *target)
{
    return RunConversion(MP_task_ConvertRGB48toARGB8888, width, height, source, target);
}

void MP_task_ConvertGrey16toARGB8888(TaskFuncParams params)
{
    const auto &block = *static_cast<const SGrey16Block *>(params.block);
    for (int r = params.First(); r < params.End(); ++r) {
        // Rows are numbered from the top of the clamped rectangle: the source adds y0 and x0,
        // while the target starts at its own row 0 and column 0.
        const uint16_t *s = block.source + PixelOffset(block.y0 + r, block.sourceWidth) + block.x0;
        uint32_t *d = block.target + PixelOffset(r, block.targetPitch);
        // Only the rectangle's columns are written; the rest of each target row up to its pitch
        // keeps its contents.
        for (int c = 0; c < block.columns; ++c)
            d[c] = static_cast<uint32_t>(block.palette[s[c] >> 8]);
    }
}

int MP_MT_ConvertGrey16toARGB8888(int sourceWidth, int sourceHeight, int x0, int y0, int x1, int y1,
                                  float exponent, int targetPitch, int targetHeight, const uint16_t *source,
                                  uint32_t *target, bool alphaFromGrey, int redTint, int greenTint,
                                  int blueTint)
{
    if (!source || !target)
        return -2;
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetPitch <= 0 || targetHeight <= 0)
        return 0;
    // Clamping moves the origin as well as the size: with x0 = -20 and x1 = 50, source column 0
    // lands in target column 0 and 50 columns remain. Reversed corners give a count of zero or
    // less and end in the return below.
    x0 = std::clamp(x0, 0, sourceWidth);
    x1 = std::clamp(x1, 0, sourceWidth);
    y0 = std::clamp(y0, 0, sourceHeight);
    y1 = std::clamp(y1, 0, sourceHeight);
    // The target holds targetPitch x targetHeight pixels; a larger rectangle
    // would write past it.
    const int columns = std::min(x1 - x0, targetPitch);
    const int rows = std::min(y1 - y0, targetHeight);
    if (columns <= 0 || rows <= 0)
        return 0;

    // NaN fails both comparisons of a clamp, so it is caught first.
    const float e = std::isnan(exponent) ? 1.0f : std::clamp(exponent, 0.001f, 1.0e9f);
    // A tint of 256 leaves a channel unchanged, because v x 256 >> 8 = v; 128 turns 255 into 127.
    const uint32_t tint[3] = {static_cast<uint32_t>(std::clamp(redTint, 0, 256)),
                              static_cast<uint32_t>(std::clamp(greenTint, 0, 256)),
                              static_cast<uint32_t>(std::clamp(blueTint, 0, 256))};

    // Taken after the argument checks, so calls with nothing to do never wait for it. It is held
    // to the end of the function, since the row tasks still read the table.
    CEngineLocker lock; // MP_itemp_table belongs to the engine operation that holds the lock
    int *palette = MP_itemp_table;
    for (int i = 0; i < 256; ++i) {
        // Tone curve over the 256 high-byte values: with exponent 2, entry 128 becomes (128 /
        // 255)^2 x 255 = 64.25, stored as 64. Exponents below 1 brighten the middle tones.
        const uint32_t v = i == 0 ? 0u : static_cast<uint32_t>(std::pow(static_cast<float>(i) / 255.0f, e) * 255.0f);
        // Taken from the curve value before tinting, so a tint changes the colour but not the
        // opacity.
        const uint32_t alpha = alphaFromGrey ? v : 0xFFu;
        const uint32_t argb = (alpha << 24) | (((v * tint[0]) >> 8) << 16) | (((v * tint[1]) >> 8) << 8)
                            | ((v * tint[2]) >> 8);
        // The table holds ints, so the colour's bit pattern is stored as a signed value and the
        // task casts it back to unsigned.
        palette[i] = static_cast<int>(argb);
    }

    SGrey16Block block;
    block.sourceWidth = sourceWidth;
    block.x0 = x0;
    block.y0 = y0;
    block.columns = columns;
    block.targetPitch = targetPitch;
    block.source = source;
    block.target = target;
    block.palette = palette;
    MP_RunRowStage(MP_task_ConvertGrey16toARGB8888, MP_MakeTaskParams(&block, nullptr), rows);
    return 0;
}

// ---------------------------------------------------------------------------
// Resampling of pictures

namespace {

// Runs draw(r) on the region r a zoom entry's arguments describe: -2 for a
// missing picture, 0 when the region holds no pixel, else what draw gives.
template <typename Source, typename Target, typename Draw>
int WithZoomRegion(const Source *source, Target *target, float outWidth, float outHeight, float outPitch,
                   float srcWidth, float srcHeight, float x0, float y0, float x1, float y1, Draw &&draw)
{
    // Checked before the region, so a null picture gives -2 even when the region is empty.
    if (!source || !target)
        return -2;
    SZoomRegion r;
    if (!MakeZoomRegion(outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1, &r))
        return 0;
    // The region lives on this stack frame, so draw must be done with it on return; the threaded
    // paths copy it into their block.
    return draw(r);
}

} // namespace

namespace {

// Nearest-neighbour resampling of the region's output rows first .. end - 1,
// rows copied whole where the sizes agree.
void ZoomNearestRows(const uint16_t *source, uint16_t *target, const SZoomRegion &r, int first, int end)
{
    // At equal size the step is 1, so whole-number indices replace the float positions and
    // complete rows can be copied at once.
    if (r.SameSize()) {
        const int X = static_cast<int>(r.x0);
        const int Y = static_cast<int>(r.y0);
        // Tested once for all rows, as the column range does not depend on the row. The sum is
        // 64-bit so that origin plus width cannot overflow.
        const bool rowsInside = X >= 0 && static_cast<int64_t>(X) + r.outWidth <= r.srcWidth;
        for (int i = first; i < end; ++i) {
            const uint16_t *s = source + r.SourceRow(HeldIndex(static_cast<int64_t>(Y) + i, r.srcHeight), 3);
            uint16_t *d = target + r.TargetRow(i, 3);
            if (rowsInside) {
                // Source and target must not overlap, as memcpy requires.
                std::memcpy(d, s + static_cast<size_t>(X) * 3, static_cast<size_t>(r.outWidth) * 3 * sizeof(uint16_t));
                continue;
            }
            for (int j = 0; j < r.outWidth; ++j, d += 3) {
                // Columns outside the source repeat its edge: X = -2 and width 5 read source
                // columns 0, 0, 0, 1, 2.
                const uint16_t *p = s + static_cast<size_t>(HeldIndex(static_cast<int64_t>(X) + j, r.srcWidth)) * 3;
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
        return;
    }

    for (int i = first; i < end; ++i) {
        // Origin and offset are added before truncating: y0 = 10 and sy = 2.5 read rows 10, 12, 15
        // and 17.
        const uint16_t *s = source + r.SourceRow(MP_TruncToIndex(r.y0 + static_cast<float>(i) * r.sy, r.srcHeight), 3);
        uint16_t *d = target + r.TargetRow(i, 3);
        for (int j = 0; j < r.outWidth; ++j, d += 3) {
            const uint16_t *p = s + static_cast<size_t>(MP_TruncToIndex(r.x0 + static_cast<float>(j) * r.sx, r.srcWidth)) * 3;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
}

void ZoomNearest(const uint16_t *source, uint16_t *target, const SZoomRegion &r)
{
    ZoomNearestRows(source, target, r, 0, r.outHeight);
}

} // namespace

// Picks the nearest pixel at any scale, entirely in the calling thread and without allocating, so
// its only results are 0 and -2.
int MP_UI_zoomPreviewPictureSimple(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                                   float outPitch, float srcWidth, float srcHeight, float x0, float y0,
                                   float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) {
                              ZoomNearest(source, target, r);
                              return 0;
                          });
}

void MP_task_zoomPreviewPictureNearest(TaskFuncParams params)
{
    const auto &block = *static_cast<const SZoomBlock *>(params.block);
    ZoomNearestRows(block.source, block.target, block.region, params.First(), params.End());
}

void MP_task_zoomPreviewPictureInterpolate(TaskFuncParams params)
{
    const auto &block = *static_cast<const SZoomBlock *>(params.block);
    // The 3 must agree with the channel count RunBilinear used for block.columns, whose offsets
    // are already multiplied by it.
    BilinearRows<3>(block.region, block.source, block.target, block.columns, params.First(), params.End());
}

void MP_task_zoomWeightBufferInterpolate(TaskFuncParams params)
{
    const auto &block = *static_cast<const SZoomBlock *>(params.block);
    BilinearRows<1>(block.region, block.source, block.target, block.columns, params.First(), params.End());
}

void MP_task_zoomPreviewPictureInterpolateLowQuantize(TaskFuncParams params)
{
    const auto &block = *static_cast<const SZoomBlock *>(params.block);
    BoxAverageRows(block.region, block.source, block.target, params.First(), params.End());
}

namespace {

// Box averages of the region, in row tasks of the engine's pool or in the
// calling thread.
int ZoomBoxAverage(const uint16_t *source, uint16_t *target, const SZoomRegion &r, EZoomThreads threads)
{
    // Needs no working memory, so unlike the bilinear path it has no failure result.
    if (threads == EZoomThreads::Calling) {
        BoxAverageRows(r, source, target, 0, r.outHeight);
        return 0;
    }
    SZoomBlock block;
    block.region = r;
    block.source = source;
    block.target = target;
    RunZoomRows(MP_task_zoomPreviewPictureInterpolateLowQuantize, block, block.region.outHeight, threads);
    return 0;
}

enum class EZoomPath { Copy, Bilinear, BoxAverage };

EZoomPath ChooseZoomPath(const SZoomRegion &r)
{
    // Tested first because an equal size also has steps below 2 and would otherwise be
    // interpolated.
    if (r.SameSize())
        return EZoomPath::Copy;
    // One axis below 2 is enough to choose interpolation: steps of 1.5 and 6 are bilinear, though
    // only two source rows then feed each output row. Box averaging is left with both half-widths
    // at least 1.
    if (r.sx < 2.0f || r.sy < 2.0f)
        return EZoomPath::Bilinear;
    return EZoomPath::BoxAverage;
}

// The display's resampling: a copy at the same size, bilinear up to half
// size, box averages below.
int ZoomPreview(const uint16_t *source, uint16_t *target, const SZoomRegion &r, EZoomThreads threads)
{
    switch (ChooseZoomPath(r)) {
    case EZoomPath::Copy:
        // A full-size picture copied is a memory-bound pass like the others:
        // on one thread it would hold the whole pool up. The copy is whole
        // also when a cancel request dropped some of its rows.
        if (threads != EZoomThreads::Calling) {
            SZoomBlock block;
            block.region = r;
            block.source = source;
            block.target = target;
            RunZoomRows(MP_task_zoomPreviewPictureNearest, block, r.outHeight, threads);
            // Read after the stage, when rows may already have been dropped. On a request the code
            // goes on to copy the whole picture again in the calling thread, including rows
            // already written.
            if (MP_UI_GetIsCalculatingCancelRequest() == 0)
                return 0;
        }
        ZoomNearest(source, target, r);
        return 0;
    case EZoomPath::Bilinear:
        // The only path of this function that can return -1, when the column table cannot be
        // allocated.
        return RunBilinear<3>(source, target, r, threads);
    case EZoomPath::BoxAverage:
        break;
    }
    return ZoomBoxAverage(source, target, r, threads);
}

} // namespace

// Interpolates at any scale, even for an equal size or a strong reduction, where
// MP_UI_zoomPreviewPicture would choose another method.
int MP_UI_zoomPreviewPictureInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                        float outHeight, float outPitch, float srcWidth, float srcHeight,
                                        float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return RunBilinear<3>(source, target, r, EZoomThreads::Calling); });
}

int MP_MT_zoomPreviewPictureInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                        float outHeight, float outPitch, float srcWidth, float srcHeight,
                                        float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return RunBilinear<3>(source, target, r, EZoomThreads::Pool); });
}

// Averages at any scale. Where a step is below 2 the half-width is 0 and that axis takes a single
// source pixel, so enlarging with it repeats pixels.
int MP_UI_zoomPreviewPictureInterpolateLowQuantize(const uint16_t *source, uint16_t *target, float outWidth,
                                                   float outHeight, float outPitch, float srcWidth,
                                                   float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomBoxAverage(source, target, r, EZoomThreads::Calling); });
}

int MP_MT_zoomPreviewPictureInterpolateLowQuantize(const uint16_t *source, uint16_t *target, float outWidth,
                                                   float outHeight, float outPitch, float srcWidth,
                                                   float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomBoxAverage(source, target, r, EZoomThreads::Pool); });
}

int MP_UI_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomPreview(source, target, r, EZoomThreads::Calling); });
}

int MP_MT_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomPreview(source, target, r, EZoomThreads::Pool); });
}

// Chooses the method as the UI and MT variants do and differs only in where the rows run.
int MP_BS_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomPreview(source, target, r, EZoomThreads::Beside); });
}

// ---------------------------------------------------------------------------
// Resampling of weight maps and weight buffers

int MP_MT_zoomWeightBufferInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                      float outHeight, float outPitch, float srcWidth, float srcHeight, float x0,
                                      float y0, float x1, float y1)
{
    // Weight buffers hold one unsigned 16-bit value per pixel, so widths and pitch count single
    // values. There is no switch to averaging when the region is reduced.
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return RunBilinear<1>(source, target, r, EZoomThreads::Pool); });
}

namespace {

// Box averages of a signed 16-bit weight map's region.
int ZoomWeightmapBoxAverage(const int16_t *source, int16_t *target, const SZoomRegion &r)
{
    const SBoxGeometry g = MakeBoxGeometry(r);
    CReciprocal reciprocal;
    for (int i = 0; i < r.outHeight; ++i) {
        // The inclusive bounds make the box odd-sized and centred: a half-width of 1 covers three
        // rows, where a picture box covers two.
        const SBoxSpan rows = BoxRows(r, g, i, true);
        int16_t *out = target + r.TargetRow(i, 1);
        for (int j = 0; j < r.outWidth; ++j) {
            const SBoxSpan cols = BoxColumns(r, g, j, true);
            int64_t sum = 0;
            for (int y = rows.first; y < rows.end; ++y) {
                const int16_t *s = source + r.SourceRow(y, 1);
                for (int x = cols.first; x < cols.end; ++x)
                    sum += s[x];
            }
            const float inv = reciprocal(static_cast<int64_t>(cols.end - cols.first) * (rows.end - rows.first));
            // Truncates toward zero for both signs: a sum of -15 over 9 values is about -1.67 and
            // stores -1.
            const int v = static_cast<int>(static_cast<float>(sum) * inv);
            out[j] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
        }
    }
    return 0;
}

} // namespace

int MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(const int16_t *source, int16_t *target, float outWidth,
                                                     float outHeight, float outPitch, float srcWidth,
                                                     float srcHeight, float x0, float y0, float x1, float y1)
{
    return WithZoomRegion(source, target, outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1,
                          [&](const SZoomRegion &r) { return ZoomWeightmapBoxAverage(source, target, r); });
}

// ---------------------------------------------------------------------------
// Shaped interpolation weights

int MP_UI_CalcZoomTable(int type)
{
    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf("MP_UI_CalcZoomTable: %d\r\n", type);
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < MP_TABLE_SIZE; ++i) {
        // Position between two samples, from 0 at the first entry to 1 at index 65,535.
        const double t = static_cast<double>(i) / 65535.0;
        // Distance from the middle, split below into a magnitude a scaled to 0..1 and a sign s,
        // which makes every curve symmetric about the value 0.5.
        const double d = t - 0.5;
        const double a = 2.0 * std::fabs(d);
        const double s = d > 0.0 ? 1.0 : (d < 0.0 ? -1.0 : 0.0);
        double w = 0.0;
        switch (type) {
        case 1:
            w = t;
            break;
        case 2:
            // Steep in the middle, flatter towards the ends: t = 0.625 gives a = 0.25, root 0.5
            // and weight 0.75.
            w = (s * std::sqrt(a) + 1.0) * 0.5;
            break;
        case 3:
            // Steeper still around the middle: a = 0.125 already gives a weight of about 0.75.
            w = (s * std::pow(a, 0.333) + 1.0) * 0.5;
            break;
        case 4:
            // Half a sine wave, which levels out at both ends: t = 0.75 gives about 0.854.
            w = (1.0 + std::sin(d * kPi)) * 0.5;
            break;
        case 5:
            // The square-root curve passed through the sine, steep in the middle and level at the
            // ends: t = 0.625 gives about 0.854.
            w = (1.0 + std::sin(s * std::sqrt(a) * 0.5 * kPi)) * 0.5;
            break;
        case 6:
            w = (1.0 + std::sin(s * std::pow(a, 0.333) * 0.5 * kPi)) * 0.5;
            break;
        default:
            // An unknown type leaves w at 0, so the whole table becomes zero and the call still
            // returns 0.
            break;
        }
        // Stored on the same scale as the bilinear weights, 0 to 16,384. The table is global and
        // rewritten entry by entry without a lock taken here, so nothing should read it during the
        // call.
        MP_izoomtable[i] = static_cast<int>(std::clamp(w, 0.0, 1.0) * kWeightOne);
    }
    return 0;
}
