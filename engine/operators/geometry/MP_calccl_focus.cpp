// Focus and image bloom: two windowed operators over the luminance picture.
// The focus blurs bilaterally outside a round sharp zone; the bloom turns the
// weighted mean luminance around a pixel into a glow of its colour.

#include "engine/operators/geometry/MP_calccl_blurs.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cmath>

using namespace geometryframe;

namespace {

constexpr float kInv = 1.5259022e-5f;
constexpr int kFocusLayerRow = 3;
constexpr int kBloomLayerRow = 4;

const SGeometryBlur *Values(const TaskFuncParams &params) { return Block(params)->geometry_blur; }

inline size_t pixelIndex(const STaskParamsV *block, int x, int y)
{
    return static_cast<size_t>(y) * static_cast<size_t>(block->width) + static_cast<size_t>(x);
}

// Visits the samples of the window of (x, y): f(dx, dy, column). An interior
// pixel (its rows never leave the picture sideways) takes every row whole,
// without tests; the others go through the clipped (or wrapped) visit.
// Returns the number of samples.
template <typename F>
int visitWindow(const MP_Params *p, const STaskParamsV *block, int x, int y, bool interior, bool panorama, F &&f)
{
    const int r = block->radius;
    const int e = block->step;
    if (!interior)
        return MP_ForEachWindowSample(p, x, y, block->width, block->height, r, e, panorama, f);
    const MP_WindowRows rows = MP_calcWindowRows(y, block->height, r, e, panorama);
    int count = 0;
    for (int dy = rows.first; dy <= rows.last; dy += e) {
        const int h = MP_KernelHalfWidth(p, dy);
        for (int dx = -h; dx <= h; dx += e, ++count)
            f(dx, dy, x + dx);
    }
    return count;
}

// The column segments of a split task, held to the picture (a picture
// narrower than the window has no interior).
inline bool isInterior(const MP_SplitSegments &seg, int x) { return x >= seg.left && x < seg.rightStart; }

// --- Focus ------------------------------------------------------------------------

struct SFocusSums
{
    float r = 0.0f, g = 0.0f, b = 0.0f, weight = 0.0f;
    int count = 0;
};

// The sums are taken as differences from the centre pixel: the same mean,
// and a flat neighbourhood gives back its colour exactly.
SFocusSums focusWindow(const MP_Params *p, const STaskParamsV *block, int x, int y, bool interior)
{
    const int Lc = block->luminance[pixelIndex(block, x, y)];
    const uint16_t *c = block->SourcePixel(x, y);
    const int cr = c[0], cg = c[1], cb = c[2];
    SFocusSums sums;
    sums.count = visitWindow(p, block, x, y, interior, false, [&](int dx, int dy, int column) {
        const int ny = y + dy;
        const uint16_t *n = block->SourcePixel(column, ny);
        const int Ln = block->luminance[pixelIndex(block, column, ny)];
        const float w = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH] * MP_temp4_table[65536 + Ln - Lc];
        sums.r += w * static_cast<float>(n[0] - cr);
        sums.g += w * static_cast<float>(n[1] - cg);
        sums.b += w * static_cast<float>(n[2] - cb);
        sums.weight += w;
    });
    return sums;
}

// Weight of the sharp zone: 1 at the centre, falling off with the distance
// in units of the shorter side.
inline float zoneWeight(const STaskParamsV *block, const SGeometryBlur &v, int x, int y)
{
    const float W = static_cast<float>(block->width);
    const float H = static_cast<float>(block->height);
    const float m = std::min(W, H);
    const float u = (static_cast<float>(x) * (1.0f / W) - v.centre_x) * (W / m);
    const float w = (static_cast<float>(y) * (1.0f / H) - v.centre_y) * (H / m);
    const float s = v.zone;
    const float s2 = s * s;
    const float d = u * u + w * w + s2;
    return s2 * s2 / (d * d);
}

// --- Image bloom ------------------------------------------------------------------

// The weighted mean luminance A of the window of (x, y), 0..1; false for a
// window without samples.
bool bloomMean(const MP_Params *p, const STaskParamsV *block, int x, int y, bool interior, bool panorama, float &A)
{
    // Differences from the pixel's own luminance: the same mean, exact on a
    // flat neighbourhood.
    const int L0 = block->luminance[pixelIndex(block, x, y)];
    float sum = 0.0f, total = 0.0f;
    const int count = visitWindow(p, block, x, y, interior, panorama, [&](int dx, int dy, int column) {
        const float w = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH];
        sum += static_cast<float>(block->luminance[pixelIndex(block, column, y + dy)] - L0) * w;
        total += w;
    });
    if (count == 0 || !(total > 0.0f))
        return false;
    A = (static_cast<float>(L0) + sum / total) / 65535.0f;
    return true;
}

inline MP_RGBf bloomColour(const SGeometryBlur &v, MP_RGBf c, int L0, float A)
{
    const float q = MP_sqrt_table[L0];
    const float l0 = static_cast<float>(L0) * kInv;
    const float u = MP_temp2_table[L0];
    const float k = v.amount;
    const auto channel = [&](float ci, float tint) {
        const float a = (ci * q / (l0 + 0.001f) + (1.0f - q)) * A * tint;
        const float e = ci * (1.0f - k) + 1.7f * a * a * k;
        return ci * (1.0f - u) + e * u;
    };
    return MP_RGBf{channel(c.r, v.tint[0]), channel(c.g, v.tint[1]), channel(c.b, v.tint[2])};
}

template <bool Full>
void bloomRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    const bool panorama = p->panoramamode == 1;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        float A = 0.0f;
        // A window without samples (radius 1 below a step of 2 or more,
        // at the first row or column) keeps the pixel's colour.
        if (!bloomMean(p, block, x, y, !Full && isInterior(seg, x), panorama, A)) {
            MP_WriteSourcePixel(s, d);
            return;
        }
        const MP_RGBf c = MP_LoadPixel(s);
        StoreShapedPixel<Full>(block, s, bloomColour(v, c, block->luminance[pixelIndex(block, x, y)], A), o, d);
    });
}

template <bool Full>
void focusRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    // The zones come from the shared rule, which keeps them inside the row
    // for a picture narrower than the window.
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const SFocusSums sums = focusWindow(p, block, x, y, !Full && isInterior(seg, x));
        // A window without samples keeps the pixel's colour.
        if (sums.count == 0 || !(sums.weight > 0.0f)) {
            MP_WriteSourcePixel(s, d);
            return;
        }
        const float q = zoneWeight(block, v, x, y);
        // source q + blur (1 - q), with blur = source + the mean difference.
        const float f = (1.0f - q) / sums.weight;
        if constexpr (Full) {
            const MP_RGBf c = MP_LoadPixel(s);
            const MP_RGBf effect{c.r + sums.r * f * kInv, c.g + sums.g * f * kInv, c.b + sums.b * f * kInv};
            MP_FinishPixel(s, effect, block->layer_method, block->opacity, o, d);
        } else {
            const float r = static_cast<float>(s[0]) + sums.r * f;
            const float g = static_cast<float>(s[1]) + sums.g * f;
            const float b = static_cast<float>(s[2]) + sums.b * f;
            d[0] = MP_StoreLevel(r);
            d[1] = MP_StoreLevel(g);
            d[2] = MP_StoreLevel(b);
        }
    });
}

} // namespace

// --- Focus ------------------------------------------------------------------------

void MP_TaskPre1_calcPixelFocus(TaskFuncParams params)
{
    // Entry 65536 + i for a difference i >= 0 and 65535 - i for -(i + 1): a
    // neighbour one unit darker weighs like an equal one.
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i) {
        const float v = 1.0f / (static_cast<float>(i) * kInv + 0.25f);
        MP_temp4_table[65536 + i] = v;
        MP_temp4_table[65535 - i] = v;
    }
}

void MP_Task_calcPixelFocus(TaskFuncParams params) { focusRows<true>(params); }
void MP_Task_calcPixelFocusReduced_split(TaskFuncParams params) { focusRows<false>(params); }

int MP_calcPixelFocus(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    SGeometryBlur v;
    const float z = 1.99f * std::pow(1.0f - MP_SliderFraction(p->p[1][0]), 0.33f);
    v.zone = 2.0f - std::fabs(z);
    v.centre_x = p->p[2][0];
    v.centre_y = p->p[2][1];
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, kFocusLayerRow + 1,
                     MP_WindowedFrame::EBuffers::LuminanceFirst))
        return -1;
    STaskParamsV &block = *frame.block;
    block.geometry_row = kFocusLayerRow + 1;
    MP_SetLayerFields(block, p, kFocusLayerRow);
    block.geometry_blur = &v;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunLuminanceStage(params, static_cast<int>(height));
    MP_RunKernelRowStage(params, block.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelFocus, params);
    if (!RunMainPass(MP_Task_calcPixelFocusReduced_split, MP_Task_calcPixelFocus, p, kFocusLayerRow,
                     static_cast<int>(height), 1))
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, frame.scratch, static_cast<size_t>(dstItemSize) * width * height);
    return 0;
}

// --- Image bloom ------------------------------------------------------------------

void MP_TaskPre1_calcPixelImageBloom(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, 3); }
void MP_TaskPre2_calcPixelBloom(TaskFuncParams params) { MP_TaskPreLumPic_calcPixelMask(params); }
void MP_Task_calcPixelImageBloom(TaskFuncParams params) { bloomRows<true>(params); }
void MP_Task_calcPixelImageBloomReduced_split(TaskFuncParams params) { bloomRows<false>(params); }

int MP_calcPixelImageBloom(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    // Norm 65535 / R^2: the weight falls to exp(-1) at the radius.
    MP_KernelRule rule;
    rule.radiusSquaredNorm = true;
    const MP_WindowKernel kernel = MP_calcWindowKernel(p, rule);
    const size_t pixels = static_cast<size_t>(width) * height;
    // The result picture, then the luminance picture, in the engine's
    // scratch buffer; the colour map is asked for on every run.
    auto *work = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * (dstItemSize + 2)));
    MP_Buffer16 colourMap = MP_Malloc16(pixels * 3);
    if (!work || !colourMap)
        return -1;
    uint16_t *luminance = work + pixels * (dstItemSize / 2);
    // A colour map whose smoothing found no memory is left out: the fixed
    // luminance weights take its place.
    const bool mapped = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
                     && MP_calcTMcalcColmap(src, colourMap.get(), static_cast<int>(width), static_cast<int>(height),
                                            static_cast<int>(srcItemSize), static_cast<int>(dstItemSize),
                                            p->p[0][0]) == 0;
    if (!Begin(width, height, src, work, srcItemSize, dstItemSize, p, kBloomLayerRow))
        return -1;
    SGeometryBlur v;
    v.amount = 0.5f * MP_SliderFraction(p->p[1][0]);
    float T[3];
    MP_UI_GetRGBFromTemperatur(&T[0], &T[1], &T[2], 1000.0f + 15500.0f * MP_SliderFraction(p->p[2][0]));
    const float lift = 1.0f + (T[0] + T[1] + T[2]) * 0.33333f;
    for (int c = 0; c < 3; ++c)
        v.tint[c] = lift - T[c];
    STaskParamsV &block = TaskParamsV;
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    block.luminance = luminance;
    block.colour_map = mapped ? colourMap.get() : nullptr;
    block.geometry_blur = &v;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunKernelRowStage(params, block.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelImageBloom, params);
    MP_RunRowStage(MP_TaskPre2_calcPixelBloom, params, static_cast<int>(height));
    if (!RunMainPass(MP_Task_calcPixelImageBloomReduced_split, MP_Task_calcPixelImageBloom, p, kBloomLayerRow,
                     static_cast<int>(height), 1))
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, work, static_cast<size_t>(dstItemSize) * pixels);
    return 0;
}

void MP_RegisterFocusOperators()
{
    MP_RegisterKernel("MP_calcPixelFocus", MP_calcPixelFocus);
    MP_RegisterKernel("MP_calcPixelImageBloom", MP_calcPixelImageBloom);
}
