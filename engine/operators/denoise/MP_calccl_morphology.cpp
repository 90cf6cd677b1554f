#include "engine/operators/denoise/MP_calccl_morphology.h"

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
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/denoise/MP_calccl_chroma.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// The entries work on the 3 x 3 neighbourhood of the grid.
constexpr int kNeighbourhood = 1;

// A slider held to 0..1, NaN giving 0: a damaged preset can neither ask for
// endless repetitions nor turn the weights into NaN.
float sliderValue(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

size_t planeSize(const STaskParamsV *block)
{
    return static_cast<size_t>(block->width) * static_cast<size_t>(block->height);
}

void curveTable(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kCurveRow);
}

MP_HOT_TASK void luminancePlane(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    // Non-negative weights up to 2.0 in all keep every sum within 32 bits,
    // which the vector units handle eight at a time.
    const bool narrow = wr >= 0 && wg >= 0 && wb >= 0 && wr + wg + wb <= 32768;
    const int32_t nr = narrow ? static_cast<int32_t>(wr) : 0;
    const int32_t ng = narrow ? static_cast<int32_t>(wg) : 0;
    const int32_t nb = narrow ? static_cast<int32_t>(wb) : 0;
    const size_t plane = planeSize(block);
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * w;
        const uint16_t *r = block->working + row;
        const uint16_t *g = r + plane;
        const uint16_t *b = g + plane;
        uint16_t *l = block->luminance + row;
        // Held to 16 bits rather than cut to them: weights that sum above 1
        // would otherwise wrap the brightest pixels around to dark values.
        if (narrow) {
            for (size_t x = 0; x < w; ++x)
                l[x] = static_cast<uint16_t>(std::min((nr * r[x] + ng * g[x] + nb * b[x]) >> 14, 65535));
        } else {
            for (size_t x = 0; x < w; ++x)
                l[x] = static_cast<uint16_t>(
                    std::clamp<int64_t>((wr * r[x] + wg * g[x] + wb * b[x]) >> 14, 0, 65535));
        }
    }
}

// The interleaved source into the planar working picture.
void MP_TaskCopyIn_calcPixelMorphology(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t plane = planeSize(block);
    const size_t w = static_cast<size_t>(block->width);
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *r = block->working + static_cast<size_t>(y) * w;
        uint16_t *g = r + plane;
        uint16_t *b = g + plane;
        for (size_t x = 0; x < w; ++x, s += step) {
            r[x] = s[0];
            g[x] = s[1];
            b[x] = s[2];
        }
    }
}

// The planar result into the interleaved destination, unchanged.
void MP_TaskCopyOut_calcPixelMorphology(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t plane = planeSize(block);
    const size_t w = static_cast<size_t>(block->width);
    const size_t step = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *r = block->second_picture + static_cast<size_t>(y) * w;
        const uint16_t *g = r + plane;
        const uint16_t *b = g + plane;
        uint16_t *d = block->DestinationRow(y);
        for (size_t x = 0; x < w; ++x, d += step) {
            d[0] = r[x];
            d[1] = g[x];
            d[2] = b[x];
        }
    }
}

template <bool Dilate>
void layerPass(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t plane = planeSize(block);
    const size_t w = static_cast<size_t>(block->width);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        const uint16_t *r = block->second_picture + static_cast<size_t>(y) * w;
        const uint16_t *g = r + plane;
        const uint16_t *b = g + plane;
        for (size_t x = 0; x < w; ++x, s += srcStep, d += dstStep) {
            const float o = MP_Shapes::ShapeWeight(p, block, static_cast<int>(x), y);
            const MP_RGBf effect{static_cast<float>(r[x]) * MP_INV65535, static_cast<float>(g[x]) * MP_INV65535,
                                 static_cast<float>(b[x]) * MP_INV65535};
            MP_FinishPixel(s, effect, block->layer_method, block->opacity, o, d);
        }
    }
}

// ---- The morphological step ---------------------------------------------
// Written once for one pixel (float, int) and for eight neighbouring pixels
// (MP_v8f, MP_v8i): every lane performs the single-precision operations of
// the one-pixel form in the same order, so both give the same bits.

inline float toFloat(int v) { return static_cast<float>(v); }
inline MP_v8f toFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }
inline int toInt(float v) { return static_cast<int>(v); }
inline MP_v8i toInt(MP_v8f v) { return __builtin_convertvector(v, MP_v8i); }

// The comparison luminance P = trunc(lumr R + lumg G + lumb B), held to
// 0..2^24 first (NaN giving 0) so that the conversion is always defined.
template <typename F>
inline F heldLuminance(F v)
{
    const F zero = F{} + 0.0f;
    const F top = F{} + 16777216.0f;
    v = v > zero ? v : zero;
    return v < top ? v : top;
}

// A result channel as it is stored: trunc(D), held to 0..65535 (NaN 0).
template <typename F>
inline F heldChannel(F v)
{
    const F zero = F{} + 0.0f;
    const F top = F{} + 65535.0f;
    v = v > zero ? v : zero;
    return v < top ? v : top;
}

inline int loadValue(const uint16_t *p, int) { return *p; }
inline MP_v8i loadValue(const uint16_t *p, MP_v8i) { return MP_LoadU16Lanes(p); }

inline void storeValue(uint16_t *p, int v) { *p = static_cast<uint16_t>(v); }
inline void storeValue(uint16_t *p, MP_v8i v)
{
    const MP_v8u16 u = __builtin_convertvector(v, MP_v8u16);
    std::memcpy(p, &u, sizeof u);
}

inline float lookupCurve(int index) { return MP_temp2_table[index]; }
inline MP_v8f lookupCurve(MP_v8i index)
{
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = MP_temp2_table[index[i]];
    return r;
}

// The pixel moves by the share Q toward the weighted mean of the neighbours
// that pass, C + Q (sum W (Cn - C)) / sum W, which is C (1 - Q) + Q mean
// written so that equal neighbours leave it exactly as it is: summing the
// colours themselves would let single precision put a flat area one level
// lower in every repetition, and its borders (fewer neighbours) differently
// from its inside.
struct SStepRows
{
    const uint16_t *planes[3]; // red, green, blue of the working picture, at row y
    uint16_t *out[3];          // the same of the result
    const uint16_t *lum[3];    // luminance rows of the window, top first
    const float *weights[3];   // grid rows of those window rows, centre column
    int count;                 // window rows inside the picture
    ptrdiff_t offsets[3];      // the window rows relative to row y, in values
};

// One pixel (or eight) of the step at column x, whose window columns are
// given as offsets from x (cols[k]) with their grid offsets (gx[k]).
template <bool Dilate, typename F, typename I>
inline void stepPixels(const SStepRows &rows, const MP_Params *p, size_t x, const int *cols, const int *gx,
                       int ncols)
{
    const F cr = toFloat(loadValue(rows.planes[0] + x, I{}));
    const F cg = toFloat(loadValue(rows.planes[1] + x, I{}));
    const F cb = toFloat(loadValue(rows.planes[2] + x, I{}));
    const I P = toInt(heldLuminance(p->lumr * cr + p->lumg * cg + p->lumb * cb));
    F sw = F{} + 0.0f, sr = sw, sg = sw, sb = sw;
    const F zero = F{} + 0.0f;
    for (int i = 0; i < rows.count; ++i) {
        const ptrdiff_t o = rows.offsets[i];
        for (int k = 0; k < ncols; ++k) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(x) + cols[k];
            const I l = loadValue(rows.lum[i] + at, I{});
            const auto pass = Dilate ? l > P : l < P;
            const F W = zero + rows.weights[i][gx[k]];
            sw += pass ? W : zero;
            sr += pass ? W * (toFloat(loadValue(rows.planes[0] + o + at, I{})) - cr) : zero;
            sg += pass ? W * (toFloat(loadValue(rows.planes[1] + o + at, I{})) - cg) : zero;
            sb += pass ? W * (toFloat(loadValue(rows.planes[2] + o + at, I{})) - cb) : zero;
        }
    }
    const I index = P < 65535 ? P : I{} + 65535;
    const F Q = lookupCurve(index);
    const auto moves = sw > zero;
    const F share = Q / (moves ? sw : zero + 1.0f);
    const F dr = moves ? cr + sr * share : cr;
    const F dg = moves ? cg + sg * share : cg;
    const F db = moves ? cb + sb * share : cb;
    storeValue(rows.out[0] + x, toInt(heldChannel(dr)));
    storeValue(rows.out[1] + x, toInt(heldChannel(dg)));
    storeValue(rows.out[2] + x, toInt(heldChannel(db)));
}

// The scalar form at column x with the columns clipped to the picture, or
// wrapped around it in panorama mode.
template <bool Dilate>
inline void stepEdgePixel(const SStepRows &rows, const MP_Params *p, int x, int width, bool panorama)
{
    int cols[3], gx[3], n = 0;
    for (int dx = -kNeighbourhood; dx <= kNeighbourhood; ++dx) {
        const int c = x + dx;
        if (panorama) {
            cols[n] = MP_WrapColumn(c, width) - x;
        } else {
            if (c < 0 || c >= width)
                continue;
            cols[n] = dx;
        }
        gx[n] = dx;
        ++n;
    }
    stepPixels<Dilate, float, int>(rows, p, static_cast<size_t>(x), cols, gx, n);
}

template <bool Dilate>
inline void stepTask(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t plane = planeSize(block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const float *grid = block->morph_weights + MP_MORPH_GRID_REACH * MP_MORPH_GRID_SIDE + MP_MORPH_GRID_REACH;
    const int inner[3] = {-1, 0, 1};
    for (int y = params.First(); y < params.End(); ++y) {
        SStepRows rows;
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int c = 0; c < 3; ++c) {
            rows.planes[c] = block->working + c * plane + row;
            rows.out[c] = block->second_picture + c * plane + row;
        }
        rows.count = 0;
        for (int dy = -kNeighbourhood; dy <= kNeighbourhood; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= h)
                continue;
            rows.lum[rows.count] = block->luminance + static_cast<size_t>(yy) * static_cast<size_t>(w);
            rows.weights[rows.count] = grid + dy * MP_MORPH_GRID_SIDE;
            rows.offsets[rows.count] = static_cast<ptrdiff_t>(dy) * w;
            ++rows.count;
        }
        // Eight at a time where the whole neighbourhood lies inside the row.
        int x = 0;
        for (; x < std::min(1, w); ++x)
            stepEdgePixel<Dilate>(rows, p, x, w, panorama);
        for (; x + MP_V8 <= w - 1; x += MP_V8)
            stepPixels<Dilate, MP_v8f, MP_v8i>(rows, p, static_cast<size_t>(x), inner, inner, 3);
        for (; x < w - 1; ++x)
            stepPixels<Dilate, float, int>(rows, p, static_cast<size_t>(x), inner, inner, 3);
        for (; x < w; ++x)
            stepEdgePixel<Dilate>(rows, p, x, w, panorama);
    }
}

// Queues a stage over the rows in max(1, trunc(h / (16 n))) blocks, waiting
// after each: the repetitions use blocks four times as large as the main pass.
void runStepBlocks(MP_TaskFunction task, TaskFuncParams params, int height)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const int blocks =
        std::max(1, static_cast<int>(static_cast<float>(height) / (16.0f * static_cast<float>(n))));
    int first = 0;
    for (int k = 0; k < blocks; ++k) {
        for (int j = 1; j <= n; ++j) {
            const int end = MP_BlockStageTaskEnd(j, k, blocks, height, n);
            if (end <= first)
                continue;
            params.SetRange(first, end);
            C_AddTask(task, params);
            first = end;
        }
        C_WaitTasks();
    }
}

template <bool Dilate>
int runMorphology(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                  unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    float grid[MP_MORPH_GRID_SIDE * MP_MORPH_GRID_SIDE];
    MP_calcMorphologyWeights(sliderValue(p->p[1][0]), grid);

    // The result, the working copy and the luminance plane share the
    // engine's scratch buffer: it outlives the call, so repeated runs (the
    // dock's previews, a batch) do not pay for fresh pages every time.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto *result = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 7 * sizeof(uint16_t)));
    if (!result)
        return -1;
    uint16_t *const working = result + pixels * 3;
    uint16_t *const luminance = working + pixels * 3;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(Dilate ? MP_TaskPre1_calcPixelDilate : MP_TaskPre1_calcPixelErode, params);

    const int repetitions = MP_calcMorphologyRepetitions(p->p[0][0]);
    block.working = working;
    MP_RunRowStage(MP_TaskCopyIn_calcPixelMorphology, params, h);

    // Each repetition reads the picture the one before wrote: the two planar
    // buffers take turns instead of copying the result back.
    uint16_t *read = working;
    uint16_t *write = result;
    for (int i = 0; i < repetitions; ++i) {
        block.working = read;
        block.luminance = luminance;
        MP_RunRowStage(Dilate ? MP_TaskPre2_calcPixelDilate : MP_TaskPre2_calcPixelErode, params, h);
        block.second_picture = write;
        block.radius = kNeighbourhood;
        block.morph_weights = grid;
        runStepBlocks(Dilate ? MP_Task_calcPixelDilateReduced : MP_Task_calcPixelErodeReduced, params, h);
        std::swap(read, write);
        C_AddMessage(_category, _progressstart + static_cast<float>(i + 1) / static_cast<float>(repetitions)
                                                     * _progressdelta);
    }

    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.second_picture = read; // the last repetition's result
    MP_SetLayerFields(block, p, kLayerRow);
    if (MP_IsFullBlend(p, kLayerRow))
        MP_RunBlockStage(Dilate ? MP_TaskLayer_calcPixelDilate : MP_TaskLayer_calcPixelErode, params, h, false);
    else
        MP_RunRowStage(MP_TaskCopyOut_calcPixelMorphology, params, h);
    block.working = nullptr;
    block.luminance = nullptr;
    block.second_picture = nullptr;
    block.morph_weights = nullptr;
    return 0;
}

} // namespace

void MP_calcMorphologyWeights(float falloff, float grid[MP_MORPH_GRID_SIDE * MP_MORPH_GRID_SIDE])
{
    std::fill(grid, grid + MP_MORPH_GRID_SIDE * MP_MORPH_GRID_SIDE, 0.0f);
    const float a = (2.0f * (0.98f * falloff) + 1.0f) * 0.5f;
    for (int dy = -kNeighbourhood; dy <= kNeighbourhood; ++dy)
        for (int dx = -kNeighbourhood; dx <= kNeighbourhood; ++dx) {
            const float d2 = static_cast<float>(dx * dx + dy * dy);
            grid[(dy + MP_MORPH_GRID_REACH) * MP_MORPH_GRID_SIDE + dx + MP_MORPH_GRID_REACH] =
                std::exp(-(d2 * a)) / 65535.0f;
        }
}

int MP_calcMorphologyRepetitions(float slider)
{
    return MP_TruncToInt(sliderValue(slider) * 9.0f + 1.01f);
}

void MP_TaskPre1_calcPixelErode(TaskFuncParams params) { curveTable(params); }
void MP_TaskPre1_calcPixelDilate(TaskFuncParams params) { curveTable(params); }
void MP_TaskPre2_calcPixelErode(TaskFuncParams params) { luminancePlane(params); }
void MP_TaskPre2_calcPixelDilate(TaskFuncParams params) { luminancePlane(params); }
MP_HOT_TASK void MP_Task_calcPixelErodeReduced(TaskFuncParams params) { stepTask<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDilateReduced(TaskFuncParams params) { stepTask<true>(params); }
void MP_TaskLayer_calcPixelErode(TaskFuncParams params) { layerPass<false>(params); }
void MP_TaskLayer_calcPixelDilate(TaskFuncParams params) { layerPass<true>(params); }

int MP_calcPixelErode(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    return runMorphology<false>(width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelDilate(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p)
{
    return runMorphology<true>(width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_RegisterMorphologyOperators()
{
    MP_RegisterKernel("MP_calcPixelErode", MP_calcPixelErode);
    MP_RegisterKernel("MP_calcPixelDilate", MP_calcPixelDilate);
    MP_RegisterKernel("MP_calcPixelBalanceChroma", MP_calcPixelBalanceChroma);
}
