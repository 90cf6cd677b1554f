/*
 * Splits a picture into connected regions of similar pixels and paints each region in its mean
 * colour. An entry takes the engine lock, sets all labels to -1 and fills in the rec_ variables,
 * which the recursive fills read as shared state. The ring scan then starts one fill at each pixel
 * still unlabelled, from the centre outward, numbering the regions from 0. After that paintRegions
 * sums the source by label and runs row tasks that look up each pixel's sum. The oil entry grows
 * its regions over a brightness plane and ends with a wax relief on its own output.
 */
#include "engine/operators/artistic/MP_calccl_drawing.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The fill state of the running entry: one fill at a time, on the entry's
// thread (the engine lock is held).
int rec_sizex = 0;
int rec_sizey = 0;
// One label per pixel, in memory owned by the entry's SRegionRun. -1 means not yet in a region,
// and the fills use it as their visited mark too.
int32_t *rec_buffer = nullptr;
const uint16_t *rec_ssource = nullptr;
size_t rec_sstep = 3; // values per pixel of rec_ssource
// Colour of the seed pixel, set again before each painting fill; every pixel of the region is
// compared with it.
int rec_ir0 = 0, rec_ig0 = 0, rec_ib0 = 0;
int rec_sharpness = 0;
int rec_maxiter = 0;
int rec_n = 0;
constexpr int rec_xa[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int rec_ya[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The deepest fill: a region slider and previewscalingfactor at 1.
constexpr int kDepthLimit = 1001;

constexpr int kPaintingLayerRow = 2;
constexpr int kPaintingGeometryRow = 3;
constexpr int kOilLayerRow = 4;
constexpr int kOilGeometryRow = 5;

// One region's sums: red, green, blue and the pixel count.
constexpr int kRegionValues = 4;

// Grows one region by depth-first steps to the four side neighbours. Pixels are measured against
// the seed colour, not against the neighbour they were reached from, so a slow gradient cannot
// carry the region away. A pixel goes to the first path that takes it, so changing the order up,
// left, right, down changes the shapes.
template <bool Panorama>
void paintingFill(int x, int y, int label, int depth, int limit, float tolerance)
{
    // The step down continues in this call; up, left and right recurse.
    for (;;) {
        if (depth >= limit || y < 0 || y >= rec_sizey)
            return;
        if constexpr (Panorama) {
            if (x < 0)
                x += rec_sizex;
            else if (x >= rec_sizex)
                x -= rec_sizex;
        }
        if (x < 0 || x >= rec_sizex)
            return;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(rec_sizex) + static_cast<size_t>(x);
        if (rec_buffer[at] != -1)
            return;
        const int k = static_cast<int>(tolerance);
        const uint16_t *s = rec_ssource + at * rec_sstep;
        if (std::abs(s[0] - rec_ir0) > k || std::abs(s[1] - rec_ig0) > k || std::abs(s[2] - rec_ib0) > k)
            return;
        rec_buffer[at] = label;
        ++depth;
        // Each step narrows the tolerance, to about half after 346 steps, so pixels far along a
        // path must match the seed more closely.
        tolerance *= 0.998f;
        paintingFill<Panorama>(x, y - 1, label, depth, limit, tolerance);
        paintingFill<Panorama>(x - 1, y, label, depth, limit, tolerance);
        paintingFill<Panorama>(x + 1, y, label, depth, limit, tolerance);
        ++y;
    }
}

// Grows one region over brightness in eight directions. Each pixel is compared with the one it was
// reached from, so a region can follow a smooth gradient until the depth limit or the shrinking
// threshold stops it. Label, limit and threshold come from rec_n, rec_maxiter and rec_sharpness,
// which must be set first.
template <bool Panorama>
void oilFill(int x, int y, int depth, int previous)
{
    if constexpr (Panorama) {
        if (x < 0)
            x += rec_sizex;
        else if (x >= rec_sizex)
            x -= rec_sizex;
    }
    if (x < 0 || x >= rec_sizex || y < 0 || y >= rec_sizey || depth >= rec_maxiter)
        return;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(rec_sizex) + static_cast<size_t>(x);
    if (rec_buffer[at] != -1)
        return;
    const int v = rec_ssource[at];
    // The allowed jump falls by one with each step: with rec_sharpness 100, a pixel at depth 30
    // may differ by 70. Once depth exceeds rec_sharpness even an equal pixel is refused, so a
    // sharpness of 0 gives single-pixel regions.
    if (std::abs(previous - v) > rec_sharpness - depth)
        return;
    rec_buffer[at] = rec_n;
    // The unlabelled neighbours, darkest first; equal ones in the order of
    // the offset table (a stable insertion).
    struct SNeighbour
    {
        int32_t x, y;
        int32_t value;
    };
    SNeighbour next[8];
    int count = 0;
    for (int k = 0; k < 8; ++k) {
        int nx = x + rec_xa[k];
        const int ny = y + rec_ya[k];
        if (ny < 0 || ny >= rec_sizey)
            continue;
        if (Panorama)
            nx = MP_WrapColumn(nx, rec_sizex);
        else if (nx < 0 || nx >= rec_sizex)
            continue;
        const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(rec_sizex) + static_cast<size_t>(nx);
        if (rec_buffer[n] != -1)
            continue;
        const SNeighbour entry{nx, ny, rec_ssource[n]};
        int i = count++;
        while (i > 0 && next[i - 1].value > entry.value) {
            next[i] = next[i - 1];
            --i;
        }
        next[i] = entry;
    }
    // The fill of an earlier neighbour may have labelled a later one meanwhile; the label test at
    // the top of the call drops it.
    for (int i = 0; i < count; ++i)
        oilFill<Panorama>(next[i].x, next[i].y, depth + 1, v);
}

// The ring scan: seed(x, y) for every pixel still unlabelled on its ring,
// the rings from the centre outward, with a progress message after the
// rings 0, 511, 1022, ... at start + i / (K + 1) x span.
template <typename Seed>
void ringScan(int w, int h, const int32_t *labels, float span, Seed &&seed)
{
    const int cx = w >> 1;
    const int cy = h >> 1;
    // Column 0 lies w >> 1 from the centre and the last column no farther, and likewise for rows,
    // so the rings up to K reach the whole picture.
    const int K = std::max(w, h) >> 1;
    for (int i = 0; i <= K; ++i) {
        const int top = std::max(0, cy - i);
        const int bottom = std::min(cy + i, h - 1);
        const int left = std::max(0, cx - i);
        const int right = std::min(cx + i, w - 1);
        for (int y = top; y <= bottom; ++y) {
            // Top and bottom rows are walked whole, the rows between only at their two ends, 2 * i
            // apart. Where the left end is cut off at column 0, the right end lies outside the
            // picture too, so no ring pixel is missed.
            const int step = y == top || y == bottom ? 1 : std::max(1, 2 * i);
            for (int x = left; x <= right; x += step) {
                // Rows cut at the picture's edge need the distance test: with w = 10, h = 4 and i
                // = 4, row 0 is walked from 1 to 9 but only 1 and 9 lie on the ring. The label is
                // read at each pixel because a seed call may label pixels ahead of the scan.
                if (labels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] == -1
                    && std::max(std::abs(x - cx), std::abs(y - cy)) == i)
                    seed(x, y);
            }
        }
        if (i % 511 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(i) / static_cast<float>(K + 1) * _progressdelta * span);
    }
}

// The region sums of the labels, in 64-bit integers: a flat region keeps its
// exact colour whatever its size.
void regionSums(int w, int h, const uint16_t *src, size_t srcStep, const int32_t *labels, int regions, int64_t *sums)
{
    std::memset(sums, 0, static_cast<size_t>(regions) * kRegionValues * sizeof(int64_t));
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < pixels; ++i) {
        // Relies on labelLeftovers having run: each label must lie between 0 and regions - 1.
        int64_t *r = sums + static_cast<size_t>(labels[i]) * kRegionValues;
        const uint16_t *s = src + i * srcStep;
        r[0] += s[0];
        r[1] += s[1];
        r[2] += s[2];
        r[3] += 1;
    }
}

// Paints rows from the finished sums, which the tasks only read. The Full form tests the shapes at
// each pixel and blends the mean by layer method and opacity. The other writes the plain mean,
// truncated: a sum of 100000 over 3 pixels gives 33333.
template <bool Full>
void regionRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        const int32_t *labels = block->region_labels + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x, s += srcStep, d += dstStep) {
            const int64_t *r = block->region_sums + static_cast<size_t>(labels[x]) * kRegionValues;
            const int64_t n = std::max<int64_t>(r[3], 1);
            if constexpr (Full) {
                float o = 1.0f;
                if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                    continue;
                // Divided in double, as the sum of a large region can need more digits than a
                // float holds.
                const MP_RGBf mean{static_cast<float>(static_cast<double>(r[0]) / static_cast<double>(n) / 65535.0),
                                   static_cast<float>(static_cast<double>(r[1]) / static_cast<double>(n) / 65535.0),
                                   static_cast<float>(static_cast<double>(r[2]) / static_cast<double>(n) / 65535.0)};
                MP_FinishPixel(s, mean, block->layer_method, block->opacity, o, d);
            } else {
                d[0] = static_cast<uint16_t>(r[0] / n);
                d[1] = static_cast<uint16_t>(r[1] / n);
                d[2] = static_cast<uint16_t>(r[2] / n);
            }
        }
    }
}

// The buffers of a region run: labels and, once the regions are known, their
// sums in the engine's scratch buffer.
struct SRegionRun
{
    MP_Buffer<int32_t> labels;
    int regions = 0;
};

// Gives every pixel the ring scan left unlabelled (none, by the scan's
// construction) a region of its own, so that no label indexes outside the sums.
void labelLeftovers(SRegionRun &run, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        if (run.labels.get()[i] < 0)
            run.labels.get()[i] = run.regions++;
}

// Sums the regions and runs the main pass; false when the scratch buffer
// for the sums cannot be had (nothing written).
bool paintRegions(SRegionRun &run, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int layerRow, MP_TaskFunction full,
                  MP_TaskFunction reduced)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Has to come first, as it may raise run.regions, which sizes the sums buffer.
    labelLeftovers(run, static_cast<size_t>(width) * height);
    auto *sums = static_cast<int64_t *>(
        MP_UpdateBuffer(static_cast<size_t>(std::max(run.regions, 1)) * kRegionValues * sizeof(int64_t)));
    if (!sums)
        return false;
    regionSums(w, h, src, srcItemSize / sizeof(uint16_t), run.labels.get(), run.regions, sums);
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.region_labels = run.labels.get();
    block.region_sums = sums;
    MP_SetLayerFields(block, p, layerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunColourMainPass(MP_IsFullBlend(p, layerRow) ? full : reduced, params, h, 0);
    return true;
}

} // namespace

// Turns a slider into a fill depth. A fraction of 0.5 at scale 1 gives about 435.3 + 1, so 436; a
// full slider at scale 0.5 gives 251, because the scale counts squared. The floor of 1 lets a seed
// at depth 0 label itself.
int MP_RegionDepthLimit(const MP_Params *p, float slider)
{
    const float scale = MP_SliderFraction(p->previewscalingfactor);
    const int m = MP_TruncToInt(MP_pow(MP_SliderFraction(slider), 1.2f) * 1000.0f * scale * scale + 1.0f);
    return std::clamp(m, 1, kDepthLimit);
}

void MP_calcPaintingRecursion(int x, int y, int label, int depth, int limit, float tolerance)
{
    // The cap applies whatever limit the caller passes, since the limit bounds how deep the calls
    // nest.
    paintingFill<false>(x, y, label, depth, std::min(limit, kDepthLimit), tolerance);
}

void MP_calcPaintingRecursionPanorama(int x, int y, int label, int depth, int limit, float tolerance)
{
    paintingFill<true>(x, y, label, depth, std::min(limit, kDepthLimit), tolerance);
}

void MP_calcOelbildRecursion(int x, int y, int depth, int previous) { oilFill<false>(x, y, depth, previous); }
void MP_calcOelbildRecursionPanorama(int x, int y, int depth, int previous) { oilFill<true>(x, y, depth, previous); }

// Fills the brightness plane that the oil fill runs on. Green counts double, and the weights add
// up to 4, so the shift by 2 keeps white at 65535. Values of 100, 200 and 300 give 800 >> 2 = 200.
void MP_TaskPre2_calcPixelOelbild(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *l = block->luminance + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, s += step)
            l[x] = static_cast<uint16_t>((s[0] + 2 * s[1] + s[2]) >> 2);
    }
}

void MP_Task_calcPixelPainting(TaskFuncParams params) { regionRows<true>(params); }
void MP_Task_calcPixelPaintingReduced(TaskFuncParams params) { regionRows<false>(params); }
void MP_Task_calcPixelOelbild(TaskFuncParams params) { regionRows<true>(params); }
void MP_Task_calcPixelOelbildReduced(TaskFuncParams params) { regionRows<false>(params); }

// Paints regions grown by colour. An empty picture returns 0 with nothing done; a buffer or
// geometry that cannot be had returns -1.
int MP_calcPixelPainting(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    SRegionRun run;
    run.labels = MP_MallocArray<int32_t>(pixels);
    if (!run.labels || MP_calcPrepareGeometry(w, h, kPaintingGeometryRow, p) != 0)
        return -1;
    std::fill_n(run.labels.get(), pixels, -1);

    const int limit = MP_RegionDepthLimit(p, p->p[0][0]);
    // The largest difference allowed in each channel at the seed: a fraction of 0.1 gives 3932
    // once truncated.
    const float tolerance = 0.6f * MP_SliderFraction(p->p[1][0]) * 65535.0f;
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    rec_sizex = w;
    rec_sizey = h;
    rec_buffer = run.labels.get();
    rec_ssource = src;
    rec_sstep = srcItemSize / sizeof(uint16_t);
    ringScan(w, h, run.labels.get(), 1.0f, [&](int x, int y) {
        const uint16_t *s = src + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * rec_sstep;
        rec_ir0 = s[0];
        rec_ig0 = s[1];
        rec_ib0 = s[2];
        if (panorama)
            MP_calcPaintingRecursionPanorama(x, y, run.regions, 0, limit, tolerance);
        else
            MP_calcPaintingRecursion(x, y, run.regions, 0, limit, tolerance);
        ++run.regions;
    });
    return paintRegions(run, width, height, src, dst, srcItemSize, dstItemSize, p, kPaintingLayerRow,
                        MP_Task_calcPixelPainting, MP_Task_calcPixelPaintingReduced)
        ? 0
        : -1;
}

// Paints regions grown by brightness, then runs the wax paint over the result. The brightness
// plane only decides the shapes; the region colours are still summed from src.
int MP_calcPixelOelbild(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    SRegionRun run;
    run.labels = MP_MallocArray<int32_t>(pixels);
    MP_Buffer16 luminance = run.labels ? MP_Malloc16(pixels) : nullptr;
    if (!luminance)
        return -1;
    // The wax paint's record: the caller's, window rows included, taken
    // before the region shapes of this run are prepared into it.
    MP_Params wax = *p;
    if (MP_calcPrepareGeometry(w, h, kOilGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.luminance = luminance.get();
    // A fill can wander into any row, so the plane is computed for the whole picture before the
    // first seed.
    MP_RunRowStage(MP_TaskPre2_calcPixelOelbild, MP_MakeTaskParams(&block, p), h);
    std::fill_n(run.labels.get(), pixels, -1);

    rec_sizex = w;
    rec_sizey = h;
    rec_buffer = run.labels.get();
    rec_ssource = luminance.get();
    rec_sstep = 1;
    rec_maxiter = MP_RegionDepthLimit(p, p->p[1][0]);
    // A fraction of 1 gives 7864, so the loss of one per step in oilFill is felt mostly at low
    // settings.
    rec_sharpness = MP_TruncToInt(0.04f * MP_SliderFraction(p->p[2][0]) * 3.0f * 65535.0f);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    ringScan(w, h, run.labels.get(), 0.5f, [&](int x, int y) {
        rec_n = run.regions;
        const int own = luminance.get()[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
        if (panorama)
            MP_calcOelbildRecursionPanorama(x, y, 0, own);
        else
            MP_calcOelbildRecursion(x, y, 0, own);
        ++run.regions;
    });
    if (!paintRegions(run, width, height, src, dst, srcItemSize, dstItemSize, p, kOilLayerRow,
                      MP_Task_calcPixelOelbild, MP_Task_calcPixelOelbildReduced))
        return -1;
    C_AddMessage(_category, _progressstart + 0.75f * _progressdelta);

    // The relief over the painted picture, in place.
    wax.p[1][0] = 0.5f;
    // Fractions from 0 to 1 land between 0.35 and 0.65.
    wax.p[2][0] = 0.3f * MP_SliderFraction(p->p[3][0]) + 0.35f;
    wax.p[2][1] = 0.3f * MP_SliderFraction(p->p[3][1]) + 0.35f;
    wax.p[3][0] = static_cast<float>(MP_TruncToInt(p->p[kOilLayerRow][0]));
    wax.p[3][1] = p->p[kOilLayerRow][1];
    // Copied from wax, which still has the caller's geometry row, and not from p, whose row was
    // prepared for this run's regions.
    std::memcpy(wax.p[4], wax.p[kOilGeometryRow], sizeof wax.p[4]);
    MP_calcPixelWaxPaint(width, height, dst, dst, dstItemSize, dstItemSize, &wax);
    return 0;
}
