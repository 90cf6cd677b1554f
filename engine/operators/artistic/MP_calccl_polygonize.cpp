/*
 * Turns a picture into flat triangles or quads whose corners seek strong edges. The entry point
 * computes a gradient picture, places one vertex per grid node on it, joins the vertices into
 * triangles, labels each pixel with its polygon and paints it in the mean colour of that label.
 * Merging, structure, border and wax paint are optional stages on that result, which finally is
 * blended over or copied to the destination. The stages share polygonBlock, so its pointers must
 * be set before the paint stage, and labels and colours must live until the border stage is done.
 */
#include "engine/operators/artistic/MP_calccl_posterize.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_gradient.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kLayerRow = 8;
constexpr int kGeometryRow = 9;

// The polygon stages' values beside the common block.
struct SPolygonBlock : STaskParamsV
{
    // One label per pixel, serving both as the index into colours and as the edge test of the
    // border stage.
    const int32_t *labels = nullptr;
    const uint16_t *colours = nullptr; // four values per label
    uint16_t *result = nullptr;        // the polygon picture, RGB triples
    const uint16_t *picture = nullptr; // the picture polygonised, RGB triples
    float structure = 0.0f;
    float border = 0.0f;
    int border_colour[3] = {0, 0, 0};
};
// One block serves every run and is refilled at its start; the entry point holds the engine lock
// while the tasks read it.
SPolygonBlock polygonBlock;

struct SVertex
{
    float x, y;
};

// True modulo of a random draw.
inline int drawModulo(int m) { return ((MP_rand() % m) + m) % m; }

void progress(float fraction) { C_AddMessage(_category, _progressstart + fraction * _progressdelta); }

// The vertex search of the grid, in grid order.
void placeVertices(const uint16_t *gradient, int w, int h, MP_PolygonGrid grid, std::vector<SVertex> &vertices)
{
    const int nx = grid.nx, ny = grid.ny;
    // Jitter reach, 0.4 of a grid cell: w = 1001 with nx = 10 gives 40, so shifts of 0 to 39. The
    // lower limit of 1 keeps drawModulo from dividing by 0.
    const int jx = std::max(1, MP_TruncToInt(static_cast<float>(w - 1) / static_cast<float>(nx) * 0.4f));
    const int jy = std::max(1, MP_TruncToInt(static_cast<float>(h - 1) / static_cast<float>(ny) * 0.4f));
    MP_UI_SetRandomSeed(0x12345678);
    auto window = [](int i, int n, int size, int &lo, int &hi) {
        // The outer nodes get a window one pixel wide at the picture's edge, so the mesh always
        // reaches the frame.
        if (i == 0) {
            lo = 0;
            hi = 1;
        } else if (i == n) {
            lo = size - 1;
            hi = size;
        } else {
            // With 0.49 to each side the windows of neighbours don't overlap: for n = 4 and size
            // 101, node 1 searches 12 to 36 and node 2 starts at 37.
            lo = MP_TruncToInt((static_cast<float>(i) - 0.49f) / static_cast<float>(n) * static_cast<float>(size - 1));
            hi = MP_TruncToInt((static_cast<float>(i) + 0.49f) / static_cast<float>(n) * static_cast<float>(size - 1));
        }
        lo = std::clamp(lo, 0, size);
        hi = std::clamp(hi, 0, size);
    };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            int gx = std::clamp(MP_TruncToInt(static_cast<float>(i) / static_cast<float>(nx) * static_cast<float>(w - 1)), 0, w - 1);
            int gy = std::clamp(MP_TruncToInt(static_cast<float>(j) / static_cast<float>(ny) * static_cast<float>(h - 1)), 0, h - 1);
            int x0, x1, y0, y1;
            window(i, nx, w, x0, x1);
            window(j, ny, h, y0, y1);
            // Read at the unmoved node before the jitter, this is the value a pixel in the window
            // has to beat.
            int best = gradient[static_cast<size_t>(gy) * w + gx];
            // Inner nodes are shifted at random, outer ones stay on their edge. The shifted place
            // holds only if no pixel in the window is stronger, so flat areas get an irregular
            // mesh instead of a plain grid.
            if (i > 0 && i < nx) {
                if (MP_rand() % 2 == 0)
                    gx -= drawModulo(jx);
                else
                    gx += drawModulo(jx);
            }
            if (j > 0 && j < ny) {
                if (MP_rand() % 2 == 0)
                    gy -= drawModulo(jy);
                else
                    gy += drawModulo(jy);
            }
            int cx = std::clamp(gx, 0, w - 1), cy = std::clamp(gy, 0, h - 1);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const int g = gradient[static_cast<size_t>(y) * w + x];
                    // The strict comparison keeps the first of several equally strong pixels in
                    // row order.
                    if (g > best) {
                        best = g;
                        cx = x;
                        cy = y;
                    }
                }
            // Stored as fractions of w - 1 and h - 1, which the entry point has made sure are at
            // least 1; the last column becomes exactly 1.0.
            if (vertices.size() < MP_POLYGONIZE_MAX_VERTICES)
                vertices.push_back(SVertex{static_cast<float>(cx) / static_cast<float>(w - 1),
                                           static_cast<float>(cy) / static_cast<float>(h - 1)});
        }
}

// Scan-converts every triangle into the label picture; returns the highest
// label.
int labelTriangles(const std::vector<SVertex> &vertices, const std::vector<int32_t> &triangles, bool quads, int w,
                   int h, int32_t *labels)
{
    // A pixel that no triangle covers keeps label 0 and so takes part in that polygon's mean.
    std::fill_n(labels, static_cast<size_t>(w) * h, 0);
    int highest = 0;
    const int count = static_cast<int>(triangles.size() / 3);
    for (int t = 0; t < count; ++t) {
        // The two triangles of a grid cell follow each other in the list, so halving t joins them:
        // 0 and 1 become 0, 2 and 3 become 1.
        const int label = quads ? t / 2 : t;
        float X[3], Y[3];
        for (int k = 0; k < 3; ++k) {
            const SVertex &v = vertices[static_cast<size_t>(triangles[static_cast<size_t>(t) * 3 + k])];
            // Scaling by w instead of w - 1 puts a vertex of the last column at w, so the fill,
            // which stops before its right end, still covers column w - 1.
            X[k] = static_cast<float>(MP_TruncToInt(static_cast<float>(w) * v.x));
            Y[k] = static_cast<float>(MP_TruncToInt(static_cast<float>(h) * v.y));
        }
        const int top = std::clamp(MP_TruncToInt(std::min({Y[0], Y[1], Y[2]})), 0, h);
        const int bottom = std::clamp(MP_TruncToInt(std::max({Y[0], Y[1], Y[2]})), 0, h);
        for (int y = top; y < bottom; ++y) {
            // Starting values that leave an empty span when no edge crosses the row.
            int lo = 100000000, hi = -100000000;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    // Level edges are skipped since they would divide by 0; the other two edges
                    // bound the row.
                    if (a == b || Y[a] == Y[b])
                        continue;
                    // Of the two directions of an edge only the one from smaller to larger y
                    // passes. Two triangles sharing an edge therefore compute the same x, and one
                    // span starts where the other ends.
                    if (!(MP_TruncToInt(Y[a]) <= y && y <= MP_TruncToInt(Y[b])))
                        continue;
                    // For an edge from (0, 10) to (50, 20), row 14 gives 4 * 50 / 10 + 0 = 20.
                    const int x = MP_TruncToInt((static_cast<float>(y) - Y[a]) * (X[b] - X[a]) / (Y[b] - Y[a]) + X[a]);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            int32_t *row = labels + static_cast<size_t>(y) * w;
            for (int x = std::max(0, lo); x < std::min(hi, w); ++x)
                row[x] = label;
        }
        highest = std::max(highest, label);
    }
    return highest;
}

// The exact mean colour of every label 0..highest (0 for an empty one), in
// 64-bit sums.
void meanColours(const uint16_t *picture, const int32_t *labels, size_t pixels, int highest, std::vector<int64_t> &sums,
                 uint16_t *colours)
{
    // Only the entries in use are cleared; no label in the picture may exceed highest.
    std::fill(sums.begin(), sums.begin() + static_cast<size_t>(highest + 1) * 4, 0);
    for (size_t i = 0; i < pixels; ++i) {
        // The fourth value counts pixels. In signed 32 bits, a channel sum would overflow from
        // 32769 full-white pixels on.
        int64_t *s = &sums[static_cast<size_t>(labels[i]) * 4];
        s[0] += picture[i * 3];
        s[1] += picture[i * 3 + 1];
        s[2] += picture[i * 3 + 2];
        s[3] += 1;
    }
    for (int t = 0; t <= highest; ++t) {
        const int64_t *s = &sums[static_cast<size_t>(t) * 4];
        for (int c = 0; c < 3; ++c)
            colours[static_cast<size_t>(t) * 4 + c] = s[3] > 0 ? static_cast<uint16_t>(s[c] / s[3]) : 0;
    }
}

// Joins every later root of a colour closer than T in each channel into the
// earlier root, by the colours before the merge; the pixels take their roots.
void mergeColours(int highest, int T, const uint16_t *colours, int32_t *labels, size_t pixels, std::vector<int32_t> &root)
{
    for (int i = 0; i <= highest; ++i)
        root[static_cast<size_t>(i)] = i;
    for (int i = 0; i <= highest; ++i) {
        if (root[static_cast<size_t>(i)] != i)
            continue;
        const uint16_t *a = colours + static_cast<size_t>(i) * 4;
        // Only colours of roots are compared: with T = 1000 and greys 10000, 10600 and 11400, the
        // second joins the first, but the third stays apart although it is just 800 from the
        // second.
        for (int j = i + 1; j <= highest; ++j) {
            if (root[static_cast<size_t>(j)] != j)
                continue;
            const uint16_t *b = colours + static_cast<size_t>(j) * 4;
            if (std::abs(a[0] - b[0]) < T && std::abs(a[1] - b[1]) < T && std::abs(a[2] - b[2]) < T)
                root[static_cast<size_t>(j)] = i;
        }
    }
    // One lookup is enough, since a label is joined only to a label that remains a root.
    for (size_t i = 0; i < pixels; ++i)
        labels[i] = root[static_cast<size_t>(labels[i])];
}

} // namespace

MP_PolygonGrid MP_calcPolygonGrid(const MP_Params *p, int width, int height)
{
    // The square gives finer control at low settings: fractions 0, 0.5 and 1 give N = 5, 53 and
    // 200 cells along the longer side. At N = 53 a picture of 1000 x 500 gets 53 x 26 cells.
    const float d = MP_SliderFraction(p->p[1][0]);
    const int N = MP_TruncToInt(195.0f * d * d + 5.0f);
    const float longer = static_cast<float>(std::max(width, height));
    const int nx = MP_TruncToInt(static_cast<float>(width) / longer * static_cast<float>(N));
    const int ny = MP_TruncToInt(static_cast<float>(N) * static_cast<float>(height) / longer);
    return MP_PolygonGrid{std::max(1, nx), std::max(1, ny)};
}

void MP_Task_calcPixelPolygonizeAvgPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const SPolygonBlock *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y)
        for (size_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            // Each colour entry holds four values, of which the first three are used, while the
            // result is packed in threes.
            const uint16_t *c = block->colours + static_cast<size_t>(block->labels[i]) * 4;
            uint16_t *r = block->result + i * 3;
            r[0] = c[0];
            r[1] = c[1];
            r[2] = c[2];
        }
}

void MP_TaskStructure_calcPixelPolygonize(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const SPolygonBlock *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    const float c = block->structure;
    for (int y = params.First(); y < params.End(); ++y)
        for (size_t x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            uint16_t *r = block->result + i;
            const uint16_t *s = block->picture + i;
            float o = p->lumr * r[0] + p->lumg * r[1] + p->lumb * r[2];
            const float l = p->lumr * s[0] + p->lumg * s[1] + p->lumb * s[2];
            // Keeps the division defined for black polygons; they stay black, since 0 times any
            // finite factor is 0.
            if (!(o > 0.0f))
                o = 0.001f;
            // Moves the polygon's luminance towards the picture's by the share c and keeps the
            // ratio of its channels: o = 20000, l = 30000 and c = 0.5 give a factor of 1.25.
            const float f = (l * c + o * (1.0f - c)) / o;
            for (int k = 0; k < 3; ++k) {
                const float v = r[k] * f;
                r[k] = v > 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(std::max(0, MP_TruncToInt(v)));
            }
        }
}

void MP_Task_calcPixelPolygonizeBorder(TaskFuncParams params)
{
    const auto *block = static_cast<const SPolygonBlock *>(params.block);
    const int w = block->width;
    const int h = block->height;
    // The share of the polygon colour in 14-bit steps: a border of 0.25 gives 12288, so 40000
    // against a black border becomes 30000.
    const int64_t k = MP_TruncToInt((1.0f - block->border) * 16384.0f);
    for (int y = params.First(); y < params.End(); ++y) {
        const int32_t *row = block->labels + static_cast<size_t>(y) * w;
        const int32_t *up = block->labels + static_cast<size_t>(std::max(y - 1, 0)) * w;
        const int32_t *down = block->labels + static_cast<size_t>(std::min(y + 1, h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            const int32_t l = row[x];
            // A pixel belongs to a border if one of its four neighbours has another label, so
            // lines cover both sides of an edge. At the frame a missing neighbour is replaced by
            // the pixel itself, and no line appears there. Only labels are compared, so the order
            // of rows doesn't matter.
            if (l == up[x] && l == down[x] && l == row[std::max(x - 1, 0)] && l == row[std::min(x + 1, w - 1)])
                continue;
            uint16_t *r = block->result + (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                r[c] = static_cast<uint16_t>((r[c] * k + block->border_colour[c] * (16384 - k)) >> 14);
        }
    }
}

void MP_Taskblend_calcPixelPolygonize(TaskFuncParams params) { MP_TaskLayerComposite(params); }

int MP_calcPixelPolygonize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The picture: what the caller hands in, the source when the buffers differ.
    const uint16_t *picture = src;
    // A single row or column has no span to divide into cells, so the picture is passed on
    // unchanged; the copy is skipped when both pointers are the same.
    if (w < 2 || h < 2) {
        if (src != dst)
            std::memcpy(dst, src, pixels * 6);
        return 0;
    }
    MP_Buffer16 result = MP_Malloc16(pixels * 3);
    MP_Buffer<float> luminance = MP_MallocArray<float>(pixels);
    MP_Buffer16 gradient = MP_Malloc16(pixels);
    MP_Buffer<int32_t> labels = MP_MallocArray<int32_t>(pixels);
    MP_Buffer16 colours = MP_Malloc16(static_cast<size_t>(MP_POLYGONIZE_MAX_TRIANGLES) * 4);
    // Buffers and region shapes are all obtained before anything is written to the destination, so
    // this failure leaves it unchanged.
    if (!result || !luminance || !gradient || !labels || !colours || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    std::vector<SVertex> vertices;
    std::vector<int32_t> triangles;
    std::vector<int64_t> sums;
    std::vector<int32_t> roots;
    vertices.reserve(MP_POLYGONIZE_MAX_VERTICES);
    triangles.reserve(static_cast<size_t>(MP_POLYGONIZE_MAX_TRIANGLES) * 3);
    sums.resize(static_cast<size_t>(MP_POLYGONIZE_MAX_TRIANGLES) * 4);
    roots.resize(MP_POLYGONIZE_MAX_TRIANGLES);
    // A private copy, because the wax paint needs its own slider values and the caller's are still
    // read for the blend.
    MP_Params wax = *p;
    std::fill_n(result.get(), pixels * 3, uint16_t(0));

    SPolygonBlock &block = polygonBlock;
    block = SPolygonBlock{};
    // The first pass writes its gradient into a separate buffer, not to the caller's destination.
    block.SetPictures(width, height, picture, gradient.get(), srcItemSize, dstItemSize);
    block.float_luminance = luminance.get();
    block.exponent = 0.5f;
    // The gradient radius grows with the preview scale: fraction 0.2 at scale 1 gives 10. It is at
    // least 1 even at slider 0.
    block.radius = std::clamp(
        MP_TruncToInt(50.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor * p->unit_kernel_multiplier), 1,
        MP_POLYGONIZE_REACH);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelGradient, params);
    MP_RunRowStage(MP_TaskPre2_calcPixelGradient, params, h);
    MP_FillGradientWeightTables(block.radius, MP_KERNEL_REACH);
    // The tables and the luminance rows have to be complete before this pass. If it doesn't
    // finish, the run ends with 0 and the destination untouched.
    if (!MP_RunColourMainPass(MP_Task_calcPixelCalcGradient, params, h, 0))
        return 0;
    progress(0.25f);

    const MP_PolygonGrid grid = MP_calcPolygonGrid(p, w, h);
    placeVertices(gradient.get(), w, h, grid, vertices);
    progress(0.3f);
    for (int j = 0; j < grid.ny; ++j)
        for (int i = 0; i < grid.nx; ++i) {
            // The finest grid, 200 x 200 cells, makes 80000 triangles and stays below this limit.
            if (triangles.size() / 3 >= 87998)
                break;
            // Relies on placeVertices storing nx + 1 vertices per grid row. With nx = 4, the cell
            // at i = 2, j = 1 has v = 7 and gives the triangles 7, 8, 12 and 8, 13, 12.
            const int v = j * (grid.nx + 1) + i;
            for (int t : {v, v + 1, v + grid.nx + 1, v + 1, v + grid.nx + 2, v + grid.nx + 1})
                triangles.push_back(t);
        }
    // Fractions below about 0.99 truncate to 3 and give triangles; a full slider reaches 4 and
    // gives quads.
    const bool quads = MP_TruncToInt(MP_SliderFraction(p->p[3][0]) + 3.01f) != 3;
    const int highest = labelTriangles(vertices, triangles, quads, w, h, labels.get());
    progress(0.35f);
    meanColours(picture, labels.get(), pixels, highest, sums, colours.get());
    progress(0.4f);
    // The tolerance in 16-bit colour steps, up to 4096; at 0 no labels are merged.
    const int T = MP_TruncToInt(MP_SliderFraction(p->p[6][0]) * 16.0f * 256.0f);
    if (T > 0) {
        mergeColours(highest, T, colours.get(), labels.get(), pixels, roots);
        // Joined labels need a mean over all their pixels, so the colours are computed afresh.
        // Labels merged away come out as 0, but no pixel refers to them.
        meanColours(picture, labels.get(), pixels, highest, sums, colours.get());
    }

    block.labels = labels.get();
    block.colours = colours.get();
    block.result = result.get();
    block.picture = picture;
    params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_Task_calcPixelPolygonizeAvgPaint, params, h);
    progress(0.43f);
    block.structure = MP_SliderFraction(p->p[5][0]);
    if (block.structure > 0.0f && !MP_RunColourMainPass(MP_TaskStructure_calcPixelPolygonize, params, h, 0))
        return 0;
    progress(0.47f);
    // The preview scale weakens the line in small previews, where two pixels cover more of the
    // picture.
    block.border = MP_SliderFraction(p->previewscalingfactor * p->p[4][0]);
    for (int c = 0; c < 3; ++c)
        block.border_colour[c] = MP_TruncToInt(65535.0f * MP_SliderFraction(p->p[7][2 + c]));
    if (block.border > 0.0f)
        MP_RunRowStage(MP_Task_calcPixelPolygonizeBorder, params, h);
    progress(0.5f);
    // The polygon stages are done, so their buffers are freed before the wax paint. The block
    // keeps the old addresses until the next run resets it, so no stage that reads them may be
    // added below.
    luminance.reset();
    gradient.reset();
    labels.reset();
    colours.reset();

    if (p->p[2][0] > 0.0f) {
        MP_setKernelSuperquadricTable(MP_TruncToInt(12.5f * wax.previewscalingfactor * wax.unit_kernel_multiplier),
                                      &wax);
        wax.p[0][0] = 0.25f;
        wax.p[1][0] = MP_SliderFraction(p->p[2][0]);
        wax.p[2][0] = wax.p[2][1] = 0.42f;
        wax.p[3][0] = 0.0f;
        wax.p[3][1] = 100.0f;
        std::fill(std::begin(wax.p[4]), std::end(wax.p[4]), 0.0f);
        // Paints in place on the polygon picture, with the fixed settings above and only the
        // strength taken from the caller's row 2.
        MP_calcPixelWaxPaint(width, height, result.get(), result.get(), 6, 6, &wax);
    }
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    // The region shapes were prepared before the first write; the wax
    // paint's record has none, so they still hold for the blend.
    progress(0.85f);
    if (MP_IsFullBlend(p, kLayerRow)) {
        STaskParamsV &blend = TaskParamsV;
        // Cleared first, so that no field left over from another operator reaches the blend.
        blend = STaskParamsV{};
        blend.SetPictures(width, height, picture, dst, srcItemSize, dstItemSize);
        blend.working = result.get();
        MP_SetLayerFields(blend, p, kLayerRow);
        TaskFuncParams blendParams = MP_MakeTaskParams(&blend, p);
        blendParams.SetExtraInt(kGeometryRow);
        if (!MP_RunColourMainPass(MP_Taskblend_calcPixelPolygonize, blendParams, h, 0))
            return 0;
    } else {
        // Here or in the blend above the destination is written for the first time; an earlier
        // return after the size check leaves it unchanged.
        MP_RunCopyStage(dst, result.get(), pixels * 6);
    }
    progress(1.0f);
    return 0;
}
