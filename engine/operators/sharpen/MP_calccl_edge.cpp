// Edge enhancers, veiling glare, local contour and colour contrast: six
// windowed operators on one bilateral window (MP_calccl_bilateral.h). Each
// main task is a small operator object (which pixels need their window,
// what it sums, how a pixel is finished) run by the window's row walker.
#include "engine/operators/sharpen/MP_calccl_edge.h"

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
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_bilateral.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kC = MP_INV65535;
// Range-weight epsilons: the edge enhancers' 1 / (|d| / 65535 + 0.001); the
// contrast operators use the float just above the nearest float to 0.01.
constexpr float kEdgeEpsilon = 0.001f;
constexpr float kContrastEpsilon = 0.0100000007f;

struct SRows
{
    int curve; // -1: none
    int layer;
    int geometry;
};
constexpr SRows kEnhanceRows{3, 4, 5};
constexpr SRows kColorEnhanceRows{-1, 4, 5};
constexpr SRows kArtworkRows{-1, 2, 3};
constexpr SRows kContrastRows{2, 3, 4};

inline int tableIndex(float v) { return MP_TruncToIndex(v, MP_TABLE_SIZE); }

// A 16-bit value from a result in 16-bit units: truncated, clamped, NaN as 0.
inline uint16_t store16(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

// ---- Tables -------------------------------------------------------------------

struct STableRange
{
    int first;
    int end;
};

STableRange tableRange(TaskFuncParams params)
{
    return {std::max(params.First(), 0), std::min(params.End(), MP_TABLE_SIZE)};
}

void curveTable(float *table, STableRange r, const float *c)
{
    MP_cubicSplineTableFromRow(r.first, r.end, table, c);
}

// Signed two-sided table: entry 65536 - j = f(j / 65535), entry 65536 + j =
// -f(j / 65535), so that read at 65536 + d it has the sign of -d (the centre
// holds -f(0)).
template <typename F>
void signedTable(float *table, STableRange r, F f)
{
    for (int j = r.first; j < r.end; ++j) {
        const float v = f(static_cast<float>(j) * kC);
        table[MP_TABLE_SIZE - j] = v;
        table[MP_TABLE_SIZE + j] = -v;
    }
}

// ---- Per-sample terms, one pixel and eight lanes -------------------------------

inline float toFloat(int v) { return static_cast<float>(v); }
inline MP_v8f toFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }

// Edge enhancer: -sign(d) sqrt(|d| / 65535) from MP_temp4_table. The lanes
// read the table too: a per-lane square root keeps its errno path and does
// not vectorise, which makes it slower than eight table reads.
inline float signedRoot(int d) { return MP_temp4_table[MP_TABLE_SIZE + d]; }
inline MP_v8f signedRoot(MP_v8i d) { return MP_GatherLanes(MP_temp4_table + MP_TABLE_SIZE, d); }

// Colour and artwork edge enhancers: -sign(d) (|d| / 65535)^power from
// MP_temp_table (powf has no lane form with the same bits, so lanes read it).
inline float signedPower(int d) { return MP_temp_table[MP_TABLE_SIZE + d]; }
inline MP_v8f signedPower(MP_v8i d) { return MP_GatherLanes(MP_temp_table + MP_TABLE_SIZE, d); }

// Colours of one sample pixel, or of eight.
inline void loadRGB(const uint16_t *pixel, size_t, float &r, float &g, float &b)
{
    r = static_cast<float>(pixel[0]);
    g = static_cast<float>(pixel[1]);
    b = static_cast<float>(pixel[2]);
}
inline void loadRGB(const uint16_t *pixel, size_t step, MP_v8f &r, MP_v8f &g, MP_v8f &b)
{
    MP_LoadRGBLanes(pixel, step, r, g, b);
}

// ---- Window sums ----------------------------------------------------------------
// Each is built from the task block and called for every sample with its
// weight o, luminance v, difference d to the centre and pixel index.

// Root selects the signed-root push (MP_temp4_table), otherwise the signed
// power (MP_temp_table).
template <typename T, typename I, bool Root>
struct SPushSums
{
    explicit SPushSums(const STaskParamsV &) {}
    void operator()(T o, I, I d, size_t)
    {
        weights += o;
        if constexpr (Root)
            pushes += o * signedRoot(d);
        else
            pushes += o * signedPower(d);
    }
    int count = 0;
    T weights{};
    T pushes{};
};
template <typename T, typename I>
using SRootSums = SPushSums<T, I, true>;
template <typename T, typename I>
using SPowerSums = SPushSums<T, I, false>;

// The colour edge enhancer's sum of weights starts at 0.0001.
template <typename T, typename I>
struct SColorEnhanceSums : SPowerSums<T, I>
{
    explicit SColorEnhanceSums(const STaskParamsV &block) : SPowerSums<T, I>(block)
    {
        this->weights = MP_Splat<T>(0.0001f);
    }
};

// Weights and weighted luminances (levels 0..65535).
template <typename T, typename I>
struct SLevelSums
{
    explicit SLevelSums(const STaskParamsV &) {}
    void operator()(T o, I v, I, size_t)
    {
        weights += o;
        levels += toFloat(v) * o;
    }
    int count = 0;
    T weights{};
    T levels{};
};

// Weights and weighted luminance offsets d to the centre.
template <typename T, typename I>
struct SOffsetSums
{
    explicit SOffsetSums(const STaskParamsV &) {}
    void operator()(T o, I, I d, size_t)
    {
        weights += o;
        offsets += toFloat(d) * o;
    }
    int count = 0;
    T weights{};
    T offsets{};
};

// Weights and weighted 16-bit channels of the source.
template <typename T, typename I>
struct SChannelSums
{
    explicit SChannelSums(const STaskParamsV &block) : source(block.source), step(block.SourceStep()) {}
    void operator()(T o, I, I, size_t at)
    {
        T r, g, b;
        loadRGB(source + at * step, step, r, g, b);
        weights += o;
        red += o * r;
        green += o * g;
        blue += o * b;
    }
    const uint16_t *source;
    size_t step;
    int count = 0;
    T weights{};
    T red{};
    T green{};
    T blue{};
};

// ---- Main tasks ---------------------------------------------------------------------

// What every main task shares: its pictures, whether it blends (full task)
// or writes the effect as it is (split task), and the region shapes.
class CMainTask
{
public:
    CMainTask(TaskFuncParams params, int geometryRow, bool full)
        : m_p(static_cast<MP_Params *>(params.aux)), m_block(*static_cast<const STaskParamsV *>(params.block)),
          m_srcStep(m_block.SourceStep()), m_dstStep(m_block.DestinationStep()), m_geometryRow(geometryRow),
          m_full(full)
    {
    }

    const STaskParamsV &Block() const { return m_block; }
    int Centre(int x, int y) const { return m_block.luminance[index(x, y)]; }
    MP_v8i Centres(int x, int y) const { return MP_LoadU16Lanes(m_block.luminance + index(x, y)); }

protected:
    size_t index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(m_block.width) + static_cast<size_t>(x);
    }
    const uint16_t *source(int x, int y) const { return m_block.source + index(x, y) * m_srcStep; }
    uint16_t *destination(int x, int y) const { return m_block.destination + index(x, y) * m_dstStep; }

    float regionWeight(int x, int y) const
    {
        return m_p->geometry_needed != 0
            ? MP_calcGeometryMethodOpacity(x, y, m_block.width, m_block.height, m_geometryRow, m_p)
            : 1.0f;
    }

    // False (the pixel written as its source) for a pixel of the full task
    // outside every region shape: its window is not needed.
    bool inRegion(int x, int y) const
    {
        if (!m_full || m_p->geometry_needed == 0 || regionWeight(x, y) > 0.0f)
            return true;
        MP_WriteSourcePixel(source(x, y), destination(x, y));
        return false;
    }

    // Writes the effect colour: blended (full task) or converted (split task).
    void store(int x, int y, MP_RGBf effect) const
    {
        if (m_full)
            MP_FinishPixel(source(x, y), effect, m_block.layer_method, m_block.opacity, regionWeight(x, y),
                           destination(x, y));
        else
            MP_StorePixel(destination(x, y), effect);
    }

    // Keeps the pixel: its own colour is the effect, written as the task
    // writes every effect, so that the full and the split task agree on it.
    void keep(int x, int y) const { store(x, y, MP_LoadPixel(source(x, y))); }

    MP_Params *m_p;
    const STaskParamsV &m_block;
    size_t m_srcStep;
    size_t m_dstStep;
    int m_geometryRow;
    bool m_full;
};

// Edge enhancer.
class CEnhance : public CMainTask, public CBilateralSinglePass<CEnhance, SRootSums>
{
public:
    CEnhance(TaskFuncParams params, bool full) : CMainTask(params, kEnhanceRows.geometry, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        const float weights = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(weights > 0.0f)) {
            keep(x, y);
            return;
        }
        const float D = (1.0f / weights) * MP_Lane(s.pushes, lane);
        const float E = 1.3f * D + 1.0f;
        const float md = m_block.microdetail;
        const float inverse = 1.0f / (std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b) + 0.001f);
        const float gain = (1.0f - md) * E + md * (D * inverse * 5.0f + 1.0f);
        const float m = (1.0f - m_block.edge_detail) + m_block.edge_detail * gain;
        const float F = MP_temp3_table[Centre(x, y)];
        if (m_full) {
            const float k = 1.0f - F;
            store(x, y, {c.r * k + c.r * m * F, c.g * k + c.g * m * F, c.b * k + c.b * m * F});
        } else {
            const float f = (1.0f - F) + F * m;
            store(x, y, {c.r * f, c.g * f, c.b * f});
        }
    }
};

// Colour edge enhancer.
class CColorEnhance : public CMainTask, public CBilateralSinglePass<CColorEnhance, SColorEnhanceSums>
{
public:
    CColorEnhance(TaskFuncParams params, bool full) : CMainTask(params, kColorEnhanceRows.geometry, full)
    {
        m_target[0] = m_block.colr + 0.001f;
        m_target[1] = m_block.colg + 0.001f;
        m_target[2] = m_block.colb + 0.001f;
        MP_normalize(&m_target[0], &m_target[1], &m_target[2]);
    }

    bool Need(int x, int y) const
    {
        if (!inRegion(x, y))
            return false;
        float inverse = 0.0f;
        if (selectivity(MP_LoadPixel(source(x, y)), inverse) > 0.0f)
            return true;
        keep(x, y); // far from the target colour: no window is summed
        return false;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        if (s.count == 0) {
            keep(x, y);
            return;
        }
        float dn = 0.0f;
        const float E = selectivity(c, dn);
        const float J = (1.0f / MP_Lane(s.weights, lane)) * MP_Lane(s.pushes, lane);
        const float K = J + 1.0f;
        const float mc = m_block.microcontrast;
        const float H = (1.0f - E) + ((dn * 5.0f * J + 1.0f) * mc + K * (1.0f - mc)) * E;
        store(x, y, {c.r * H, c.g * H, c.b * H});
    }

private:
    // ((1 - a/3)^24 - 0.1) / 0.9 for the L1 distance a of the colour's
    // direction c / (|c| + 0.001) to the target's; dn = 1 / (|c| + 0.001).
    float selectivity(MP_RGBf c, float &dn) const
    {
        dn = 1.0f / (std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b) + 0.001f);
        const float a = std::fabs(m_target[0] - c.r * dn) + std::fabs(m_target[1] - c.g * dn)
            + std::fabs(m_target[2] - c.b * dn);
        return (MP_temp2_table[tableIndex((a * -0.333333f + 1.0f) * 65535.0f)] - 0.1f) / 0.9f;
    }

    float m_target[3];
};

// Artwork edge enhancer: the window is summed twice, first for the
// edge-preserving mean luminance mu, then for the pushes against mu.
template <typename T>
struct SArtworkSums
{
    int count = 0;
    T weights{};
    T pushes{};
};

class CArtworkEnhance : public CMainTask
{
public:
    CArtworkEnhance(TaskFuncParams params, bool full) : CMainTask(params, kArtworkRows.geometry, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    SArtworkSums<float> Window(const CBilateralWindow &window, int x, int y) const
    {
        SArtworkSums<float> result;
        const int centre = Centre(x, y);
        SOffsetSums<float, int> mean(m_block);
        if (window.Visit(x, y, centre, mean) == 0)
            return result;
        SPowerSums<float, int> push(m_block);
        result.count = window.Visit(x, y, meanLevel(centre, mean.offsets, mean.weights), push);
        result.weights = push.weights;
        result.pushes = push.pushes;
        return result;
    }

    SArtworkSums<MP_v8f> WindowLanes(const CBilateralWindow &window, const MP_WindowRows &rows, int x, int y) const
    {
        SArtworkSums<MP_v8f> result;
        const MP_v8i centres = Centres(x, y);
        SOffsetSums<MP_v8f, MP_v8i> mean(m_block);
        if (window.VisitLanes(rows, x, y, centres, mean) == 0)
            return result;
        MP_v8i mu{};
        for (int i = 0; i < MP_V8; ++i)
            mu[i] = meanLevel(centres[i], mean.offsets[i], mean.weights[i]);
        SPowerSums<MP_v8f, MP_v8i> push(m_block);
        result.count = window.VisitLanes(rows, x, y, mu, push);
        result.weights = push.weights;
        result.pushes = push.pushes;
        return result;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float weights = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(weights > 0.0f)) {
            keep(x, y);
            return;
        }
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        const float g = MP_Lane(s.pushes, lane) / weights + 1.0f;
        store(x, y, {c.r * g, c.g * g, c.b * g});
    }

private:
    // The edge-preserving mean luminance trunc(sum o Ln / sum o), taken as
    // the pixel's own level plus the floor of its neighbours' mean offset:
    // the same number, but a flat window gives its level back exactly. The
    // absolute sums lose their last bits and would truncate one level low
    // about half the time, and the steep start of the power table turns one
    // level into a push of several per cent.
    static int meanLevel(int centre, float offsets, float weights)
    {
        const float shift = std::clamp(std::floor(offsets / weights), -65536.0f, 65536.0f);
        return std::clamp(centre + MP_TruncToInt(shift), 0, 65535);
    }
};

// Veiling glare.
class CVeilingGlare : public CMainTask, public CBilateralSinglePass<CVeilingGlare, SChannelSums>
{
public:
    CVeilingGlare(TaskFuncParams params, bool full) : CMainTask(params, kContrastRows.geometry, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        const float means[3] = {MP_Lane(s.red, lane) / w, MP_Lane(s.green, lane) / w, MP_Lane(s.blue, lane) / w};
        const float strength = m_block.bilateral_strength;
        const float v = MP_temp2_table[Centre(x, y)];
        const float *P = MP_temp_table;
        const uint16_t *src = source(x, y);
        if (m_full) {
            const MP_RGBf c0 = MP_LoadPixel(src);
            const float c[3] = {c0.r, c0.g, c0.b};
            float ce[3];
            for (int k = 0; k < 3; ++k) {
                const float mu = means[k] * kC;
                const float e = mu > c[k] ? c[k] - P[tableIndex((mu - c[k]) * 65535.0f)]
                                          : c[k] + P[tableIndex((c[k] - mu) * 65535.0f)];
                const float m = MP_clamp(strength * e + (1.0f - strength) * c[k], 0.0f, 1.0f);
                ce[k] = c[k] * (1.0f - v) + m * v;
            }
            store(x, y, {ce[0], ce[1], ce[2]});
            return;
        }
        uint16_t *dst = destination(x, y);
        float out[3];
        for (int k = 0; k < 3; ++k) {
            const float c = static_cast<float>(src[k]);
            const float mu = means[k];
            const float e = mu > c ? c - 65535.0f * P[tableIndex(mu - c)] : c + 65535.0f * P[tableIndex(c - mu)];
            const float m = MP_clamp(strength * e + (1.0f - strength) * c, 0.0f, 65535.0f);
            out[k] = c * (1.0f - v) + m * v;
        }
        for (int k = 0; k < 3; ++k)
            dst[k] = store16(out[k]);
    }
};

// Local contour.
class CLocalContour : public CMainTask, public CBilateralSinglePass<CLocalContour, SLevelSums>
{
public:
    CLocalContour(TaskFuncParams params, bool full) : CMainTask(params, kContrastRows.geometry, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        const int L0 = Centre(x, y);
        const float mean = (MP_Lane(s.levels, lane) / w) * kC;
        const float a = 1.0f - (1.0f - std::fabs(static_cast<float>(L0) * kC - mean) * 20.0f * m_block.bilateral_strength);
        const float v = MP_temp2_table[L0];
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        auto channel = [&](float ck) { return ck * (1.0f - v) + MP_clamp(ck + a * (ck * ck), 0.0f, 1.0f) * v; };
        store(x, y, {channel(c.r), channel(c.g), channel(c.b)});
    }
};

// Colour contrast. The full task measures the pixel's luminance from its own
// colour (in float), the split task reads it from the luminance picture.
class CColorContrast : public CMainTask, public CBilateralSinglePass<CColorContrast, SChannelSums>
{
public:
    CColorContrast(TaskFuncParams params, bool full) : CMainTask(params, kContrastRows.geometry, full) {}

    bool Need(int x, int y) const { return inRegion(x, y); }

    int Centre(int x, int y) const
    {
        return m_full ? tableIndex(65535.0f * ownLuminance(x, y)) : CMainTask::Centre(x, y);
    }
    MP_v8i Centres(int x, int y) const
    {
        if (!m_full)
            return CMainTask::Centres(x, y);
        MP_v8i e{};
        for (int i = 0; i < MP_V8; ++i)
            e[i] = Centre(x + i, y);
        return e;
    }

    template <typename S>
    void Finish(int x, int y, const S &s, int lane) const
    {
        const float w = MP_Lane(s.weights, lane);
        if (s.count == 0 || !(w > 0.0f)) {
            keep(x, y);
            return;
        }
        const int L0 = Centre(x, y);
        const float lambda = m_full ? ownLuminance(x, y) : static_cast<float>(L0) * kC;
        const float sums[3] = {MP_Lane(s.red, lane), MP_Lane(s.green, lane), MP_Lane(s.blue, lane)};
        const float t = m_block.bilateral_strength / 7.0f;
        const float v = MP_temp2_table[L0];
        const float *T = MP_temp4_table;
        const uint16_t *src = source(x, y);
        float m[3], c[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = static_cast<float>(src[k]) * kC;
            const float mu = (sums[k] / w) * kC;
            const float base = mu * t + lambda * (1.0f - t);
            const float z = c[k] >= mu ? base + T[tableIndex((c[k] - mu) * 65535.0f)]
                                       : base - T[tableIndex((mu - c[k]) * 65535.0f)];
            m[k] = MP_clamp(z * c[k] / (0.001f + lambda), 0.0f, 1.0f);
        }
        if (m_full) {
            store(x, y, {c[0] * (1.0f - v) + m[0] * v, c[1] * (1.0f - v) + m[1] * v, c[2] * (1.0f - v) + m[2] * v});
            return;
        }
        uint16_t *dst = destination(x, y);
        for (int k = 0; k < 3; ++k)
            dst[k] = store16(c[k] * (65535.0f - 65535.0f * v) + m[k] * 65535.0f * v);
    }

private:
    float ownLuminance(int x, int y) const
    {
        const MP_RGBf c = MP_LoadPixel(source(x, y));
        return m_p->lumr * c.r + m_p->lumg * c.g + m_p->lumb * c.b;
    }
};

template <typename Op>
void runMainTask(TaskFuncParams params, bool full)
{
    Op op(params, full);
    const CBilateralWindow window(params);
    window.Walk(params, op);
}

// ---- Entries ------------------------------------------------------------------------


// How an entry runs its stages.
struct SEntry
{
    SRows rows;
    bool staged;        // luminance in an own buffer, result staged in the scratch buffer and copied
    bool luminanceLast; // luminance stage after the kernel rows and tables (else first)
    bool flatKernel;    // kernel norm 1 / r^2: a practically flat window
    float *rangeTable;
    float rangeEpsilon;
    MP_TaskFunction luminance;
    MP_TaskFunction kernel;
    MP_TaskFunction tables;
    MP_TaskFunction full;
    MP_TaskFunction split;
};

// values(block, p) sets the operator's own fields before the table stage.
template <typename Values>
int runEntry(const SEntry &e, Values &&values, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    MP_WindowKernel kernel = MP_calcWindowKernel(p);
    if (e.flatKernel)
        kernel.norm = 1.0f / static_cast<float>(kernel.radius * kernel.radius);

    MP_Buffer16 ownLuminance;
    uint16_t *luminance = nullptr;
    uint16_t *staging = nullptr;
    if (e.staged) {
        ownLuminance.reset(static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t))));
        if (!ownLuminance)
            return -1;
        luminance = ownLuminance.get();
        staging = static_cast<uint16_t *>(MP_UpdateBuffer(static_cast<size_t>(dstItemSize) * pixels));
        if (!staging)
            return -1;
    } else {
        luminance = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
        if (!luminance)
            return -1;
    }
    if (MP_calcPrepareGeometry(w, h, e.rows.geometry, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, e.staged ? staging : dst, srcItemSize, dstItemSize);
    block.luminance = luminance;
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    block.range_table = e.rangeTable;
    block.range_epsilon = e.rangeEpsilon;
    block.geometry_row = e.rows.geometry;
    values(block, p);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    if (!e.luminanceLast)
        MP_RunRowStage(e.luminance, params, h);
    MP_RunRowStage(e.kernel, params, 2 * kernel.radius + 1);
    MP_RunTableStage(e.tables, params);
    if (e.luminanceLast)
        MP_RunRowStage(e.luminance, params, h);

    MP_SetLayerFields(block, p, e.rows.layer);
    MP_RunMainPass(MP_IsFullBlend(p, e.rows.layer) ? e.full : e.split, params, h, 1);

    // A cancelled pass left rows of the staging picture unwritten: the
    // destination must keep what it holds.
    if (e.staged && MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, staging, static_cast<size_t>(dstItemSize) * pixels);
    return 0;
}

const SEntry kEnhance{kEnhanceRows, false, false, false, MP_temp_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelEnhance, MP_TaskPre3_calcPixelEnhance, MP_TaskPre1_calcPixelEnhance,
    MP_Task_calcPixelEnhance, MP_Task_calcPixelEnhanceReduced_split};
const SEntry kColorEnhance{kColorEnhanceRows, false, false, false, MP_temp4_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelColorEnhance, MP_TaskPre3_calcPixelColorEnhance, MP_TaskPre1_calcPixelColorEnhance,
    MP_Task_calcPixelColorEnhance, MP_Task_calcPixelColorEnhanceReduced_split};
const SEntry kArtworkEnhance{kArtworkRows, false, false, true, MP_temp4_table, kEdgeEpsilon,
    MP_TaskPre2_calcPixelArtworkEnhance, MP_TaskPre3_calcPixelArtworkEnhance, MP_TaskPre1_calcPixelArtworkEnhance,
    MP_Task_calcPixelArtworkEnhance, MP_Task_calcPixelArtworkEnhanceReduced_split};
const SEntry kVeilingGlare{kContrastRows, true, false, false, MP_temp4_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelVeilingGlare, MP_TaskPre3_calcPixelVeilingGlare, MP_TaskPre1_calcPixelVeilingGlare,
    MP_Task_calcPixelVeilingGlare, MP_Task_calcPixelVeilingGlareReduced_split};
const SEntry kLocalContour{kContrastRows, false, false, false, MP_temp4_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelLocalContour, MP_TaskPre3_calcPixelLocalContour, MP_TaskPre1_calcPixelLocalContour,
    MP_Task_calcPixelLocalContour, MP_Task_calcPixelLocalContourReduced_split};
const SEntry kColorContrast{kContrastRows, true, true, false, MP_temp_table, kContrastEpsilon,
    MP_TaskPre2_calcPixelColorContrast, MP_TaskPre3_calcPixelColorContrast, MP_TaskPre1_calcPixelColorContrast,
    MP_Task_calcPixelColorContrast, MP_Task_calcPixelColorContrastReduced_split};

} // namespace

// ---- Stage tasks ------------------------------------------------------------------------

void MP_TaskPre1_calcPixelEnhance(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const STableRange r = tableRange(params);
    MP_FillBilateralRangeTable(MP_temp_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp4_table, r, [](float x) { return std::sqrt(x); });
    curveTable(MP_temp3_table, r, p->p[kEnhanceRows.curve]);
}

void MP_TaskPre1_calcPixelColorEnhance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float power = block->power;
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp_table, r, [power](float x) { return std::pow(x, power); });
    for (int j = r.first; j < r.end; ++j)
        MP_temp2_table[j] = std::pow(static_cast<float>(j) * kC, 24.0f);
}

void MP_TaskPre1_calcPixelArtworkEnhance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float power = block->power;
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kEdgeEpsilon);
    signedTable(MP_temp_table, r, [power](float x) { return std::pow(x, power); });
}

void MP_TaskPre1_calcPixelVeilingGlare(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float exponent = 1.0f - block->bilateral_strength / 2.0f;
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kContrastEpsilon);
    for (int j = r.first; j < r.end; ++j)
        MP_temp_table[j] = std::pow(static_cast<float>(j) * kC, exponent);
}

void MP_TaskPre1_calcPixelLocalContour(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const STableRange r = tableRange(params);
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp4_table, r.first, r.end, kContrastEpsilon);
}

void MP_TaskPre1_calcPixelColorContrast(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const STableRange r = tableRange(params);
    const float S = block->bilateral_strength;
    curveTable(MP_temp2_table, r, p->p[kContrastRows.curve]);
    MP_FillBilateralRangeTable(MP_temp_table, r.first, r.end, kContrastEpsilon);
    for (int j = r.first; j < r.end; ++j) {
        const float x = static_cast<float>(j) * kC;
        MP_temp4_table[j] = S * std::pow(x, 1.0f + 4.0f * x);
    }
}

void MP_TaskPre2_calcPixelEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelColorEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelArtworkEnhance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelVeilingGlare(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelLocalContour(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre2_calcPixelColorContrast(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre3_calcPixelEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelColorEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelArtworkEnhance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelVeilingGlare(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelLocalContour(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelColorContrast(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelEnhance(TaskFuncParams params) { runMainTask<CEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelEnhanceReduced_split(TaskFuncParams params) { runMainTask<CEnhance>(params, false); }
MP_HOT_TASK void MP_Task_calcPixelColorEnhance(TaskFuncParams params) { runMainTask<CColorEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelColorEnhanceReduced_split(TaskFuncParams params)
{
    runMainTask<CColorEnhance>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelArtworkEnhance(TaskFuncParams params) { runMainTask<CArtworkEnhance>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelArtworkEnhanceReduced_split(TaskFuncParams params)
{
    runMainTask<CArtworkEnhance>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelVeilingGlare(TaskFuncParams params) { runMainTask<CVeilingGlare>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelVeilingGlareReduced_split(TaskFuncParams params)
{
    runMainTask<CVeilingGlare>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelLocalContour(TaskFuncParams params) { runMainTask<CLocalContour>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelLocalContourReduced_split(TaskFuncParams params)
{
    runMainTask<CLocalContour>(params, false);
}
MP_HOT_TASK void MP_Task_calcPixelColorContrast(TaskFuncParams params) { runMainTask<CColorContrast>(params, true); }
MP_HOT_TASK void MP_Task_calcPixelColorContrastReduced_split(TaskFuncParams params)
{
    runMainTask<CColorContrast>(params, false);
}

// ---- Entry functions ------------------------------------------------------------------------

int MP_calcPixelEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.microdetail = q->p[2][0];
        block.edge_detail = q->p[1][0];
    };
    return runEntry(kEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.colr = q->p[3][2];
        block.colg = q->p[3][3];
        block.colb = q->p[3][4];
        block.microcontrast = q->p[2][0];
        block.power = 1.0f - 0.5f * q->p[1][0];
    };
    return runEntry(kColorEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelArtworkEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.power = (0.5f - 0.5f * q->p[1][0]) + 0.001f;
    };
    return runEntry(kArtworkEnhance, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelVeilingGlare(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) { block.bilateral_strength = q->p[1][0]; };
    return runEntry(kVeilingGlare, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelLocalContour(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.bilateral_strength = (q->p[1][0] - 0.5f) * 3.0f;
    };
    return runEntry(kLocalContour, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const auto values = [](STaskParamsV &block, const MP_Params *q) {
        block.bilateral_strength = (q->p[1][0] - 0.25f) * 8.0f;
    };
    return runEntry(kColorContrast, values, width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_RegisterEdgeOperators()
{
    MP_RegisterKernel("MP_calcPixelEnhance", MP_calcPixelEnhance);
    MP_RegisterKernel("MP_calcPixelColorEnhance", MP_calcPixelColorEnhance);
    MP_RegisterKernel("MP_calcPixelArtworkEnhance", MP_calcPixelArtworkEnhance);
    MP_RegisterKernel("MP_calcPixelVeilingGlare", MP_calcPixelVeilingGlare);
    MP_RegisterKernel("MP_calcPixelLocalContour", MP_calcPixelLocalContour);
    MP_RegisterKernel("MP_calcPixelColorContrast", MP_calcPixelColorContrast);
}
