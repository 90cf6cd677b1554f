#pragma once
// The frame shared by the edge enhancers (MP_calccl_edge.cpp) and by veiling
// glare, local contour and colour contrast (MP_calccl_edge_contrast.cpp): the
// rows, tables and window sums of the six operators, the main task's pixel
// handling, and the entry that runs their stages. Each main task is a small
// operator object (which pixels need their window, what it sums, how a pixel
// is finished) run by the bilateral window's row walker
// (MP_calccl_bilateral.h). For those two sources only.
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_bilateral.h"

#include <cstring>

namespace MP_EdgeFrame {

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

inline STableRange tableRange(TaskFuncParams params)
{
    return {std::max(params.First(), 0), std::min(params.End(), MP_TABLE_SIZE)};
}

inline void curveTable(float *table, STableRange r, const float *c)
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
    CMainTask(TaskFuncParams params, bool full)
        : m_p(static_cast<MP_Params *>(params.aux)), m_block(*static_cast<const STaskParamsV *>(params.block)),
          m_srcStep(m_block.SourceStep()), m_dstStep(m_block.DestinationStep()), m_full(full)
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
        return MP_Shapes::ShapeWeight(m_p, &m_block, x, y);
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
    bool m_full;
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

} // namespace MP_EdgeFrame
