// The RAW geometry's automatic fit on its border directions: a border pixel's
// source position depends on the trial zoom only through the radius
// (1 / zoom) * kInward * distance, so the lens, perspective, arc tangent, sine
// and cosine of every border pixel are computed once and each of the 20
// trials redoes only the radius, the keystones, aspect and shift.
#include "engine/operators/geometry/MP_calccl_warp.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_log_lanes.h"
#include "engine/core/MP_trig_lanes.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kInward = MP_WARP_INWARD;

// The border directions of the run holding the engine lock.
struct SBorderDirections
{
    const SWarpMapping *mapping = nullptr;
    int width = 0;
    int height = 0;
    float *sine = nullptr;
    float *cosine = nullptr;
    float *distance = nullptr;
};

SBorderDirections s_border;

// Border pixel i: the first row, then the last, then the first and the last
// column of each row between them (one column when the picture is one pixel
// wide). The fit tests exactly these pixels.
void borderPixel(int width, int height, int i, int *x, int *y)
{
    if (i < width) {
        *x = i;
        *y = 0;
        return;
    }
    i -= width;
    if (i < width) {
        *x = i;
        *y = height - 1;
        return;
    }
    i -= width;
    const int sides = std::min(width, 2);
    *y = 1 + i / sides;
    *x = (i % sides == 0) ? 0 : width - 1;
}

// Border pixels per call of the lanes.
constexpr int kChunk = 64;

// The directions of border pixels first .. first + n - 1 (n <= kChunk):
// MP_RAWGeometryDirection's single-precision steps in its order eight lanes
// at a time, its logarithms, arc tangents, sines and cosines through the
// lanes (the library's values).
void borderDirections(const SBorderDirections &b, int first, int n)
{
    using V = MP_v8f;
    const SWarpMapping &m = *b.mapping;
    const float w = static_cast<float>(b.width), h = static_cast<float>(b.height);
    const float cx = m.cx, cy = m.cy;
    const bool lens = m.lens[0] != 0.5f;
    const float r0 = std::min(w, h), ld = m.lens[1];
    const int lanes = (n + MP_V8 - 1) / MP_V8 * MP_V8;
    // Lanes past n repeat the first pixel and are not stored.
    alignas(32) float px[kChunk], py[kChunk], pX[kChunk], pY[kChunk], pr[kChunk];
    for (int i = 0; i < lanes; ++i) {
        int x, y;
        borderPixel(b.width, b.height, first + (i < n ? i : 0), &x, &y);
        px[i] = static_cast<float>(x);
        py[i] = static_cast<float>(y);
    }
    const auto load = [](const float *a, int i) { return MP_LoadLanes(a + i, V{}); };
    const auto store = [](float *a, int i, V v) { std::memcpy(a + i, &v, sizeof v); };
    for (int i = 0; i < lanes; i += MP_V8) {
        const V x = load(px, i), y = load(py, i);
        V x1 = x, y1 = y;
        if (lens) {
            const V ux = (x - cx) / r0, uy = (y - cy) / r0;
            const V rn = MP_SqrtLanes(ux * ux + uy * uy + ld * ld);
            const V f = (m.lens[0] > 0.5f ? ld / rn : rn / ld) * m.lens[2];
            x1 = (x - w / 2.0f) * f + w / 2.0f;
            y1 = (y - h / 2.0f) * f + h / 2.0f;
        }
        store(px, i, x1);
        store(py, i, y1);
        store(pX, i, m.perspective[0] / h * (y1 - cy) + 1.0f);
    }
    MP_LogLanes(pX, pX, lanes);
    // The distance itself: times 1, every value stays as it is.
    MP_RAWGeometryDirectionLanes(m, m.perspective[1] / w, 1.0f, lanes, px, py, pX, pY, pr);
    std::memcpy(b.sine + first, pX, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(b.cosine + first, pY, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(b.distance + first, pr, sizeof(float) * static_cast<size_t>(n));
}

// One trial at m's zoom over the n border directions: true when every one
// lands inside. Eight at a time with MP_RAWGeometryFinish's steps in its
// order; the keystones lane by lane when one is set.
bool trialFits(const SWarpMapping &m, float w, float h, const SBorderDirections &b, int n)
{
    using V = MP_v8f;
    const float cx = m.cx, cy = m.cy;
    const float radius = m.inverseZoom * kInward;
    const bool keystones = m.keystone[0] != 0.0f || m.keystone[1] != 0.0f || m.keystone[2] != 0.0f
                        || m.keystone[3] != 0.0f;
    const float aspect = 1.0f + m.aspect, shiftX = m.shift[0] * w, shiftY = m.shift[1] * h;
    int i = 0;
    for (; i + MP_V8 <= n; i += MP_V8) {
        const V r = radius * MP_LoadLanes(b.distance + i, V{});
        V X0 = cx - MP_LoadLanes(b.sine + i, V{}) * r;
        V Y0 = cy + MP_LoadLanes(b.cosine + i, V{}) * r;
        if (keystones) {
            for (int k = 0; k < MP_V8; ++k)
                MP_KeystoneStretch(m.keystone, w, h, &X0[k], &Y0[k]);
        }
        const V xs = (X0 - cx) / aspect + cx - shiftX;
        const V ys = (Y0 - cy) * aspect + cy - shiftY;
        for (int k = 0; k < MP_V8; ++k) {
            if (!MP_RAWGeometryInside(xs[k], ys[k], w, h))
                return false;
        }
    }
    for (; i < n; ++i) {
        float xs, ys;
        MP_RAWGeometryFinish(m, w, h, b.sine[i], b.cosine[i], b.distance[i], &xs, &ys);
        if (!MP_RAWGeometryInside(xs, ys, w, h))
            return false;
    }
    return true;
}

} // namespace

size_t MP_RAWGeometryBorderPixels(unsigned width, unsigned height)
{
    if (width == 0 || height == 0)
        return 0;
    if (height == 1)
        return width;
    return 2 * size_t{width} + size_t{height - 2} * std::min(width, 2u);
}

void MP_RAWGeometryDirection(const SWarpMapping &m, float w, float h, float x, float y, float *sine,
                             float *cosine, float *distance)
{
    const float cx = m.cx, cy = m.cy;
    float x1 = x, y1 = y;
    if (m.lens[0] != 0.5f) {
        const float r0 = std::min(w, h);
        const float ld = m.lens[1];
        const float ux = (x - cx) / r0, uy = (y - cy) / r0;
        const float rn = std::sqrt(ux * ux + uy * uy + ld * ld);
        const float f = (m.lens[0] > 0.5f ? ld / rn : rn / ld) * m.lens[2];
        x1 = (x - w / 2.0f) * f + w / 2.0f;
        y1 = (y - h / 2.0f) * f + h / 2.0f;
    }
    const float X = std::log(m.perspective[0] / h * (y1 - cy) + 1.0f);
    x1 = x1 - (x1 - cx) * X;
    const float Y = std::log(m.perspective[1] / w * (x1 - cx) + 1.0f);
    y1 = y1 - (y1 - cy) * X;
    const float dy = y1 - (y1 - cy) * Y - cy;
    const float dx = x1 - (x1 - cx) * Y - cx;
    const float a = std::atan2(dy, dx) + m.angle;
    *distance = std::sqrt(dx * dx + dy * dy);
    *sine = std::sin(a);
    *cosine = std::cos(a);
}

void MP_RAWGeometryFinish(const SWarpMapping &m, float w, float h, float sine, float cosine, float distance,
                          float *xs, float *ys)
{
    const float cx = m.cx, cy = m.cy;
    const float r = m.inverseZoom * kInward * distance;
    float X0 = cx - sine * r;
    float Y0 = cy + cosine * r;
    MP_KeystoneStretch(m.keystone, w, h, &X0, &Y0);
    *xs = (X0 - cx) / (1.0f + m.aspect) + cx - m.shift[0] * w;
    *ys = (Y0 - cy) * (1.0f + m.aspect) + cy - m.shift[1] * h;
}

bool MP_RAWGeometryFitOnBorder(unsigned width, unsigned height, const MP_Params *p, void *room, size_t roomBytes,
                               float *zoom)
{
    const size_t n = MP_RAWGeometryBorderPixels(width, height);
    if (n == 0 || room == nullptr || roomBytes / (3 * sizeof(float)) < n || n > size_t{1} << 30)
        return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    CEngineLocker lock;
    SWarpMapping m;
    // The directions do not depend on the zoom.
    MP_RAWGeometryMapping(p, w, h, 0.0f, &m);
    auto *floats = static_cast<float *>(room);
    s_border = SBorderDirections{&m, static_cast<int>(width), static_cast<int>(height), floats, floats + n,
                                 floats + 2 * n};
    // On the calling thread: the lanes take about 10 ns a border pixel, less
    // than a stage of tasks costs to start and wait for.
    const int count = static_cast<int>(n);
    for (int first = 0; first < count; first += kChunk)
        borderDirections(s_border, first, std::min(kChunk, count - first));
    // The run that follows a cancel is dropped as well, so the zoom is of no
    // account.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0) {
        s_border = SBorderDirections{};
        *zoom = 5.01f;
        return true;
    }
    float trial = 5.01f, step = 5.0f, fitted = 5.01f;
    for (int t = 0; t < 20; ++t) {
        // The trial is the whole zoom: the zoom slider is added only after the fit.
        m.zoom = trial;
        m.inverseZoom = 1.0f / trial;
        if (trialFits(m, w, h, s_border, static_cast<int>(n))) {
            fitted = trial;
            trial -= std::fabs(step);
        } else {
            trial += std::fabs(step);
        }
        step *= 0.5f;
    }
    s_border = SBorderDirections{};
    *zoom = fitted;
    return true;
}
