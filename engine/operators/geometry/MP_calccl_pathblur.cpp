// Radial and directional blur and the directional sharpen: the mean of the
// source along an arc around the picture's centre or along a straight
// segment through each pixel, used as a blur or pushed away from.

#include "engine/operators/geometry/MP_calccl_blurs.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace geometryframe;

namespace {

constexpr int kRadialLayerRow = 2;
constexpr int kDirLayerRow = 3;
constexpr float kInv = 1.5259022e-5f;
// 65,535 angle steps per turn with 8 fraction bits: 256 x 65535 / (2 pi).
constexpr float kFixedPerRadian = 2670136.0f;

const SGeometryBlur *Values(const TaskFuncParams &params) { return Block(params)->geometry_blur; }

// Sine of a fixed-point angle from the one-turn table; its cosine lies a
// quarter turn further on.
inline int angleIndex(int64_t angle) { return static_cast<int>((angle >> 8) & 0xFFFF); }

// The common entry of the three: the scratch picture, the region shapes,
// the table pass, the main pass with progress after every block and the copy.
int runPathBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                unsigned dstItemSize, MP_Params *p, int layerRow, MP_TaskFunction table, MP_TaskFunction main,
                const SGeometryBlur &values)
{
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    if (!Begin(width, height, src, scratch, srcItemSize, dstItemSize, p, layerRow))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.geometry_blur = &values;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(table, params);
    MP_RunMainPass(main, params, static_cast<int>(height), 1);
    if (Cancelled())
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

// The luminance-curve weight of a source colour (index held to the table).
inline float curveWeight(const MP_Params *p, MP_RGBf s)
{
    return MP_temp_table[MP_TruncToIndex(MP_PixelLuminance(p, s) * 65535.0f, MP_TABLE_SIZE)];
}

// The directional walk: from the pixel offset by -D/8 to +D/8 in
// ceil(L / s) samples, the step s growing with the eighth root of the
// length beyond 1,000 pixels, the count capped at 500 x the preview scale.
// Every pixel reads the same pattern of neighbours, so the whole-pixel
// offsets of the samples are worked out once per task: sample n lies at
// -D/8 + n U s / L, snapped to 1/1024 pixel and floored. The snap keeps the
// offsets that are whole numbers in exact arithmetic (the pixel itself when L
// is even) from falling to the neighbour through a rounding below them, and
// flooring makes a walk that leaves the left edge of a panorama continue on
// the right edge exactly as it would one column further in (outside
// panorama mode a position left of or above the picture is held at its edge
// either way).
constexpr int kMostWalkSamples = 4000;

struct SWalk
{
    int count = 0;  // ceil(L / s) samples
    float add = 0;  // s / L, the weight of one sample
    int dx[kMostWalkSamples];
    int dy[kMostWalkSamples];
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Whole pixels of a walk offset; a damaged direction cannot carry the
// column or row past the int range.
inline int offsetOf(float o)
{
    const float snapped = std::floor(std::clamp(o, -1.0e8f, 1.0e8f) * 1024.0f + 0.5f);
    return MP_TruncToInt(std::floor(snapped * (1.0f / 1024.0f)));
}

void makeWalk(const SGeometryBlur &v, float previewScale, SWalk &w)
{
    const float Dx = v.x2 - v.x1;
    const float Dy = v.y2 - v.y1;
    const float Ux = 0.25f * Dx;
    const float Uy = 0.25f * Dy;
    const int len = MP_TruncToInt(std::sqrt(Ux * Ux + Uy * Uy));
    const int step = std::max(1, MP_TruncToInt(std::pow(static_cast<float>(std::max(len - 1000, 0)), 0.125f)));
    // A damaged preview scale cannot make the walk longer than eight
    // full-size walks.
    const int cap = std::min(MP_TruncToInt(previewScale * 500.0f), kMostWalkSamples);
    const int limit = std::max(1, std::min(len, cap));
    w.add = static_cast<float>(step) / static_cast<float>(limit);
    w.count = (limit + step - 1) / step;
    w.minX = w.minY = 0x7FFFFFFF;
    w.maxX = w.maxY = -0x7FFFFFFF;
    for (int n = 0; n < w.count; ++n) {
        const float t = static_cast<float>(n) * w.add;
        w.dx[n] = offsetOf(-0.125f * Dx + t * Ux);
        w.dy[n] = offsetOf(-0.125f * Dy + t * Uy);
        w.minX = std::min(w.minX, w.dx[n]);
        w.maxX = std::max(w.maxX, w.dx[n]);
        w.minY = std::min(w.minY, w.dy[n]);
        w.maxY = std::max(w.maxY, w.dy[n]);
    }
}

// The directional mean of pixel (x, y). Clamped: rows held to the picture,
// columns held or, in panorama mode, wrapped; unclamped for a pixel whose
// whole walk lies inside the picture.
template <bool Clamped>
MP_RGBf walkMean(const STaskParamsV *block, const SWalk &w, int x, int y, bool panorama)
{
    const int W = block->width;
    const int H = block->height;
    int64_t r = 0, g = 0, b = 0;
    for (int n = 0; n < w.count; ++n) {
        int cx = x + w.dx[n];
        int cy = y + w.dy[n];
        if constexpr (Clamped) {
            cy = MP_iclamp(cy, 0, H - 1);
            cx = panorama ? MP_WrapColumn(cx, W) : MP_iclamp(cx, 0, W - 1);
        }
        const uint16_t *s = block->SourcePixel(cx, cy);
        r += s[0];
        g += s[1];
        b += s[2];
    }
    const float f = kInv * w.add;
    return MP_RGBf{static_cast<float>(r) * f, static_cast<float>(g) * f, static_cast<float>(b) * f};
}

inline bool walkInside(const SWalk &w, int x, int y, int W, int H)
{
    return x + w.minX >= 0 && x + w.maxX < W && y + w.minY >= 0 && y + w.maxY < H;
}

// Runs effect(x, y, source colour) for every pixel of the task's rows,
// inside the region shapes, and finishes it through the layer blend.
template <typename Effect>
void pathRows(TaskFuncParams params, Effect effect)
{
    const STaskParamsV *block = Block(params);
    ForEachShapedPixel<true>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        MP_FinishPixel(s, effect(x, y, MP_LoadPixel(s)), block->layer_method, block->opacity, o, d);
    });
}

// The directional blur and sharpen: channel(source, mean, w) mixes each
// channel of a pixel with the mean along its walk by the curve weight w of
// its colour. A walk that lies wholly inside the picture is read without the
// clamps, which would not move any of its samples.
template <typename Channel>
void directionRows(TaskFuncParams params, Channel channel)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    SWalk walk;
    makeWalk(*Values(params), p->previewscalingfactor, walk);
    const bool panorama = p->panoramamode == 1;
    pathRows(params, [&](int x, int y, MP_RGBf s) {
        const MP_RGBf m = walkInside(walk, x, y, block->width, block->height)
                              ? walkMean<false>(block, walk, x, y, panorama)
                              : walkMean<true>(block, walk, x, y, panorama);
        const float w = curveWeight(p, s);
        return MP_RGBf{channel(s.r, m.r, w), channel(s.g, m.g, w), channel(s.b, m.b, w)};
    });
}

SGeometryBlur directionValues(unsigned width, unsigned height, const MP_Params *p)
{
    SGeometryBlur v;
    v.amount = MP_SliderFraction(p->p[0][0]);
    v.x1 = p->p[1][0] * static_cast<float>(width);
    v.y1 = p->p[1][1] * static_cast<float>(height);
    v.x2 = p->p[1][2] * static_cast<float>(width);
    v.y2 = p->p[1][3] * static_cast<float>(height);
    return v;
}

} // namespace

// --- Radial blur ----------------------------------------------------------------

void MP_TaskPre1_calcPixelRadialBlur(TaskFuncParams params)
{
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i)
        MP_temp_table[i] = std::sin((static_cast<float>(i) * kInv) * 2.0f * 3.1415927f);
}

void MP_Task_calcPixelRadialBlur(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    const int W = block->width;
    const int H = block->height;
    const float cx = 0.5f * static_cast<float>(W);
    const float cy = 0.5f * static_cast<float>(H);
    const float inner = 0.5f * static_cast<float>(std::min(W - 10, H - 10));
    const int N = v.samples;
    const int64_t S = v.angle_step;
    pathRows(params, [&](int x, int y, MP_RGBf source) {
        if (N < 1)
            return source;
        const float dx = static_cast<float>(x) - cx;
        const float dy = static_cast<float>(y) - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        const int64_t A = MP_TruncToInt((std::atan2(dy, dx) - 1.5707964f) * kFixedPerRadian);
        int64_t sr = 0, sg = 0, sb = 0;
        int counted = 0;
        const bool tested = !(r < inner);
        for (int k = 0; k < N; ++k) {
            const int i = angleIndex(A + k * S);
            const float sine = MP_temp_table[i];
            const float cosine = MP_temp_table[(i + 16384) & 0xFFFF];
            const int col = MP_TruncToInt(cx - sine * r);
            const int row = MP_TruncToInt(r * cosine + cy);
            if (tested && (col < 0 || col >= W || row < 0 || row >= H))
                continue;
            const uint16_t *s = block->SourcePixel(col, row);
            sr += s[0];
            sg += s[1];
            sb += s[2];
            ++counted;
        }
        if (counted == 0)
            return source;
        const float f = kInv / static_cast<float>(tested ? counted : N);
        return MP_RGBf{static_cast<float>(sr) * f, static_cast<float>(sg) * f, static_cast<float>(sb) * f};
    });
}

int MP_calcPixelRadialBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    SGeometryBlur v;
    const float psf = p->previewscalingfactor;
    v.samples = MP_TruncToInt(MP_SliderFraction(p->p[0][0]) * 200.0f * psf);
    const float a = ((1.0f - MP_SliderFraction(p->p[1][0])) - 0.5f) * 2.0f * 3.1415927f;
    v.angle_step = MP_TruncToInt((1.0f / psf) * 0.002f * a * kFixedPerRadian);
    // A step that would run the arc's angle out of range turns no sample
    // anyway (a preview scale near 0 leaves no sample at all).
    if (v.samples < 1)
        v.angle_step = 0;
    return runPathBlur(width, height, src, dst, srcItemSize, dstItemSize, p, kRadialLayerRow,
                       MP_TaskPre1_calcPixelRadialBlur, MP_Task_calcPixelRadialBlur, v);
}

// --- Directional blur -----------------------------------------------------------

void MP_TaskPre1_calcPixelDirBlur(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp_table, 2); }

void MP_Task_calcPixelDirBlur(TaskFuncParams params)
{
    const float g = Values(params)->amount;
    directionRows(params, [g](float sc, float mc, float w) {
        const float glow = std::min(1.0f, (sc * sc + mc * mc) * 0.707f);
        const float blurred = mc * (1.0f - g) + glow * g;
        return sc * (1.0f - w) + blurred * w;
    });
}

int MP_calcPixelDirBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const SGeometryBlur v = directionValues(width, height, p);
    return runPathBlur(width, height, src, dst, srcItemSize, dstItemSize, p, kDirLayerRow,
                       MP_TaskPre1_calcPixelDirBlur, MP_Task_calcPixelDirBlur, v);
}

// --- Directional sharpen --------------------------------------------------------

void MP_TaskPre1_calcPixelDirSharpen(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp_table, 2);
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i)
        MP_temp2_table[i] = std::pow(static_cast<float>(i) * kInv, 0.65f);
}

void MP_Task_calcPixelDirSharpen(TaskFuncParams params)
{
    const float k = Values(params)->amount;
    directionRows(params, [k](float sc, float mc, float w) {
        // A long walk (step above 1) can carry the mean past 1: the
        // difference's index is held to the table.
        const float t = MP_temp2_table[MP_TruncToIndex(std::fabs(mc - sc) * 65535.0f, MP_TABLE_SIZE)];
        const float sharpened = mc >= sc ? sc - t : sc + t;
        const float mixed = sharpened * k + sc * (1.0f - k);
        return sc * (1.0f - w) + mixed * w;
    });
}

int MP_calcPixelDirSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    const SGeometryBlur v = directionValues(width, height, p);
    return runPathBlur(width, height, src, dst, srcItemSize, dstItemSize, p, kDirLayerRow,
                       MP_TaskPre1_calcPixelDirSharpen, MP_Task_calcPixelDirSharpen, v);
}

void MP_RegisterBlurOperators()
{
    MP_RegisterKernel("MP_calcPixelRadialBlur", MP_calcPixelRadialBlur);
    MP_RegisterKernel("MP_calcPixelDirBlur", MP_calcPixelDirBlur);
    MP_RegisterKernel("MP_calcPixelDirSharpen", MP_calcPixelDirSharpen);
    MP_RegisterFocusOperators();
    MP_RegisterTiltOperators();
    MP_RegisterBokehOperators();
}
