// Chromatic aberration correction: a bilateral window that measures how far
// a pixel's colour stands out from neighbours of alike luminance, and pulls
// such fringe pixels towards their own grey.

#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <cstdlib>

using namespace geometryframe;

namespace {

constexpr int kLayerRow = 2;

// Radius 30 p[0][0] without a sampling step; the weight falls to exp(-1) at
// the radius.
MP_KernelRule aberrationRule()
{
    MP_KernelRule rule{30.0f, 1.0f, 1};
    rule.radiusSquaredNorm = true;
    return rule;
}

inline int luminanceAt(const STaskParamsV *block, int x, int y)
{
    return block->luminance[static_cast<size_t>(y) * static_cast<size_t>(block->width) + static_cast<size_t>(x)];
}

// The bilateral factor of a luminance difference d = neighbour - centre.
inline float rangeWeight(int d) { return MP_temp_table[65536 + d]; }

// Sums of one window: the weighted colour distance and the weights.
struct SWindowSums
{
    float distance = 0.0f;
    float total = 0.0f;

    void Add(float weight, int dr, int dg, int db)
    {
        distance += static_cast<float>(std::abs(dr) + std::abs(dg) + std::abs(db)) * weight;
        total += weight;
    }
};

// The pull a towards grey from the sums.
inline float pull(const SWindowSums &sums, float k)
{
    const float a = (5.085832e-6f * sums.distance / sums.total - 0.02f) * k;
    return MP_clamp(a, 0.0f, 1.0f);
}

// A 16-bit value as the full task sees it: through the 0..1 scaling and back.
inline int roundTrip(uint16_t v) { return static_cast<int>(65535.0f * (static_cast<float>(v) * MP_INV65535)); }

// The window of pixel (x, y), clipped (or wrapped in panorama mode) at the
// edges. Values are read through conv, the full task's round trip or the
// plain value.
template <typename Conv>
SWindowSums edgeWindow(const MP_Params *p, const STaskParamsV *block, int x, int y, bool panorama, Conv conv)
{
    const uint16_t *c = block->SourcePixel(x, y);
    const int R = conv(c[0]), G = conv(c[1]), B = conv(c[2]);
    const int W = block->width;
    const int Lc = luminanceAt(block, x, y);
    SWindowSums sums;
    MP_ForEachWindowSample(p, x, y, W, block->height, block->radius, 1, panorama, [&](int dx, int dy, int column) {
        const int ny = y + dy;
        const uint16_t *n = block->SourcePixel(column, ny);
        const int Ln = block->luminance[static_cast<size_t>(ny) * static_cast<size_t>(W) + static_cast<size_t>(column)];
        const float w = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH] * rangeWeight(Ln - Lc);
        sums.Add(w, R - conv(n[0]), G - conv(n[1]), B - conv(n[2]));
    });
    return sums;
}

// The same window for a pixel whose rows never leave the picture sideways:
// no edge tests.
SWindowSums interiorWindow(const MP_Params *p, const STaskParamsV *block, int x, int y)
{
    const uint16_t *c = block->SourcePixel(x, y);
    const int R = c[0], G = c[1], B = c[2];
    const int W = block->width;
    const size_t step = block->SourceStep();
    const int Lc = luminanceAt(block, x, y);
    const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, 1, false);
    SWindowSums sums;
    for (int dy = rows.first; dy <= rows.last; ++dy) {
        const int h = MP_KernelHalfWidth(p, dy);
        const float *weights = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        const uint16_t *n = block->SourcePixel(x - h, y + dy);
        const uint16_t *lum = block->luminance + static_cast<size_t>(y + dy) * static_cast<size_t>(W) + (x - h);
        for (int dx = -h; dx <= h; ++dx, n += step, ++lum)
            sums.Add(weights[dx] * rangeWeight(*lum - Lc), R - n[0], G - n[1], B - n[2]);
    }
    return sums;
}

// The reduced result in 16-bit units: source (1 - a) + Lc a.
inline void storeReduced(const uint16_t *s, int Lc, float a, uint16_t *d)
{
    const float keep = 1.0f - a;
    const float grey = static_cast<float>(Lc) * a;
    const uint16_t r = MP_StoreLevel(static_cast<float>(s[0]) * keep + grey);
    const uint16_t g = MP_StoreLevel(static_cast<float>(s[1]) * keep + grey);
    const uint16_t b = MP_StoreLevel(static_cast<float>(s[2]) * keep + grey);
    d[0] = r;
    d[1] = g;
    d[2] = b;
}

const auto plain = [](uint16_t v) { return static_cast<int>(v); };

} // namespace

void MP_TaskPre1_calcPixelChromaticAberration(TaskFuncParams params)
{
    // Entry 65536 + i for a difference i >= 0 and 65535 - i for -(i + 1):
    // the negative side is one step apart, as the presets were tuned with.
    const int first = params.First();
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = first; i < end; ++i) {
        const float v = 1.0f / (static_cast<float>(i) / 65535.0f + 0.05f);
        MP_temp_table[65536 + i] = v;
        MP_temp_table[65535 - i] = v;
    }
}

void MP_Task_calcPixelChromaticAberrationReduced_split(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const bool panorama = p->panoramamode == 1;
    const MP_SplitSegments segments = MP_calcSplitSegments(p, block->width, block->radius);
    const float k = block->aberration_strength;
    ForEachShapedPixel<false>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float) {
        const bool edge = x < segments.left || x >= segments.rightStart;
        const SWindowSums sums = edge ? edgeWindow(p, block, x, y, panorama, plain) : interiorWindow(p, block, x, y);
        storeReduced(s, luminanceAt(block, x, y), pull(sums, k), d);
    });
}

void MP_Task_calcPixelChromaticAberration(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const bool panorama = p->panoramamode == 1;
    const float k = block->aberration_strength;
    ForEachShapedPixel<true>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const float a = pull(edgeWindow(p, block, x, y, panorama, roundTrip), k);
        const MP_RGBf v = MP_LoadPixel(s);
        const float keep = 1.0f - a;
        const float grey = static_cast<float>(luminanceAt(block, x, y)) * a / 65535.0f;
        StoreShapedPixel<true>(block, s, MP_RGBf{v.r * keep + grey, v.g * keep + grey, v.b * keep + grey}, o, d);
    });
}

int MP_calcPixelChromaticAberration(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                    unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, kLayerRow + 1,
                     MP_WindowedFrame::EBuffers::ScratchAndLuminance, aberrationRule()))
        return -1;
    STaskParamsV &block = *frame.block;
    block.geometry_row = kLayerRow + 1;
    MP_SetLayerFields(block, p, kLayerRow);
    block.aberration_strength = 20.0f * MP_SliderFraction(p->p[1][0]);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunLuminanceStage(params, static_cast<int>(height));
    MP_RunKernelRowStage(params, block.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelChromaticAberration, params);
    if (!RunMainPass(MP_Task_calcPixelChromaticAberrationReduced_split, MP_Task_calcPixelChromaticAberration, p,
                     kLayerRow, static_cast<int>(height), 1))
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, frame.scratch, static_cast<size_t>(dstItemSize) * width * height);
    return 0;
}
