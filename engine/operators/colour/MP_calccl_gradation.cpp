// Luminance curves: a curve over the luminance becomes a table of 65,536
// gains, and every channel of a pixel is multiplied by the gain at the
// pixel's luminance, so the ratios between the channels stay as they are.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_nptspline.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCurveLayerRow = 1; // GradationLagrange, LogGradationLagrange, HistogramEqualize
constexpr int kLevelsLayerRow = 8; // AdjustLuminance
constexpr size_t kGainBytes = MP_TABLE_SIZE * sizeof(float);
// These fast point operators report progress after blocks 0, 8, 16 ...
constexpr int kReportEvery = 8;

constexpr int kHistogramBins = 16384;
constexpr int kFirstCountedBin = 10;   // darker bins are left out of the cumulative count
constexpr int kLastCountedBin = 16374; // and so are the brighter ones

// Turns curve values into gains over [first, end): S(i/65535) / (i/65535),
// 0 at index 0 so that black stays black. A curve built from damaged points
// can give a value that is not a number; its gain is 0 (the pixel goes black)
// rather than a NaN that every later channel product would carry.
void curveToGain(float *table, int first, int end)
{
    for (int i = first; i < end; ++i) {
        if (i == 0) {
            table[0] = 0.0f;
            continue;
        }
        const float g = table[i] / (static_cast<float>(i) * MP_INV65535);
        table[i] = (g >= 0.0f && g < HUGE_VALF) ? g : 0.0f;
    }
}

void curveGainRange(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    float *table = static_cast<STaskParamsV *>(params.block)->table;
    const float *c = p->p[0];
    MP_cubicSplineTableFromRow(params.First(), params.End(), table, c);
    curveToGain(table, params.First(), params.End());
}

// The luminance index of a pixel from its raw channels. Reduced and full
// tasks compute it by this one expression, so that both pick the same gain
// for a pixel: near black neighbouring gains differ a hundredfold, and two
// roundings of one luminance would let the two tasks disagree by far more
// than the output conversion. Weights from a colour map or from a record
// whose weights sum above 1 must not index past the table.
inline int luminanceIndex(const uint16_t *s, const uint16_t *map, const MP_Params *p)
{
    const float r = static_cast<float>(s[0]);
    const float g = static_cast<float>(s[1]);
    const float b = static_cast<float>(s[2]);
    float l;
    if (map) {
        constexpr float k = 1.0f / 32767.0f;
        l = static_cast<float>(map[0]) * k * r + static_cast<float>(map[1]) * k * g + static_cast<float>(map[2]) * k * b;
    } else {
        l = p->lumr * r + p->lumg * g + p->lumb * b;
    }
    return MP_TruncToIndex(l, MP_TABLE_SIZE);
}

inline uint16_t scaledChannel(uint16_t x, float gain)
{
    const float v = static_cast<float>(x) * gain;
    if (!(v > 0.0f))
        return 0;
    return v > 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(v);
}

// The reduced pass over eight pixels at a time, for rows without a colour
// map: each lane performs the scalar operations of luminanceIndex and
// scaledChannel in the same order. Returns the number of pixels done; the
// caller finishes the rest of the row one pixel at a time.
template <int SrcStep, int DstStep>
int reducedLanes(const uint16_t *s, uint16_t *d, int width, const float *gain, float lr, float lg, float lb)
{
    const MP_v8f zero{};
    const MP_v8f top = MP_Splat<MP_v8f>(65535.0f);
    const MP_v8f wr = MP_Splat<MP_v8f>(lr);
    const MP_v8f wg = MP_Splat<MP_v8f>(lg);
    const MP_v8f wb = MP_Splat<MP_v8f>(lb);
    int x = 0;
    for (; x + MP_V8 <= width; x += MP_V8, s += MP_V8 * SrcStep, d += MP_V8 * DstStep) {
        uint16_t in[MP_V8 * SrcStep];
        std::memcpy(in, s, sizeof in);
        MP_v8i ri, gi, bi;
        if constexpr (SrcStep == 3) {
            MP_v8u16 a0, a1, a2;
            std::memcpy(&a0, in, sizeof a0);
            std::memcpy(&a1, in + 8, sizeof a1);
            std::memcpy(&a2, in + 16, sizeof a2);
            using M = MP_v8u16;
            const M tr = __builtin_shuffle(a0, a1, M{0, 3, 6, 9, 12, 15, 0, 0});
            const M tg = __builtin_shuffle(a0, a1, M{1, 4, 7, 10, 13, 0, 0, 0});
            const M tb = __builtin_shuffle(a0, a1, M{2, 5, 8, 11, 14, 0, 0, 0});
            ri = __builtin_convertvector(__builtin_shuffle(tr, a2, M{0, 1, 2, 3, 4, 5, 10, 13}), MP_v8i);
            gi = __builtin_convertvector(__builtin_shuffle(tg, a2, M{0, 1, 2, 3, 4, 8, 11, 14}), MP_v8i);
            bi = __builtin_convertvector(__builtin_shuffle(tb, a2, M{0, 1, 2, 3, 4, 9, 12, 15}), MP_v8i);
        } else {
            for (int i = 0; i < MP_V8; ++i) {
                ri[i] = in[i * SrcStep];
                gi[i] = in[i * SrcStep + 1];
                bi[i] = in[i * SrcStep + 2];
            }
        }
        const MP_v8f r = __builtin_convertvector(ri, MP_v8f);
        const MP_v8f g = __builtin_convertvector(gi, MP_v8f);
        const MP_v8f b = __builtin_convertvector(bi, MP_v8f);
        MP_v8f l = wr * r + wg * g + wb * b;
        l = l > zero ? l : zero;
        l = l >= top ? top : l;
        const MP_v8i index = __builtin_convertvector(l, MP_v8i);
        MP_v8f k;
        for (int i = 0; i < MP_V8; ++i)
            k[i] = gain[index[i]];
        MP_v8f vr = r * k;
        MP_v8f vg = g * k;
        MP_v8f vb = b * k;
        vr = vr > zero ? vr : zero;
        vg = vg > zero ? vg : zero;
        vb = vb > zero ? vb : zero;
        vr = vr > top ? top : vr;
        vg = vg > top ? top : vg;
        vb = vb > top ? top : vb;
        const MP_v8i orr = __builtin_convertvector(vr, MP_v8i);
        const MP_v8i og = __builtin_convertvector(vg, MP_v8i);
        const MP_v8i ob = __builtin_convertvector(vb, MP_v8i);
        if constexpr (DstStep == 3) {
            using M = MP_v8u16;
            const M r16 = __builtin_convertvector(orr, M);
            const M g16 = __builtin_convertvector(og, M);
            const M b16 = __builtin_convertvector(ob, M);
            // r0 g0 b0 r1 g1 b1 r2 g2 | b2 r3 g3 b3 r4 g4 b4 r5 | g5 b5 r6 g6 b6 r7 g7 b7
            const M rg0 = __builtin_shuffle(r16, g16, M{0, 8, 0, 1, 9, 0, 2, 10});
            const M o0 = __builtin_shuffle(rg0, b16, M{0, 1, 8, 3, 4, 9, 6, 7});
            const M rg1 = __builtin_shuffle(r16, g16, M{0, 3, 11, 0, 4, 12, 0, 5});
            const M o1 = __builtin_shuffle(rg1, b16, M{10, 1, 2, 11, 4, 5, 12, 7});
            const M rg2 = __builtin_shuffle(r16, g16, M{13, 0, 6, 14, 0, 7, 15, 0});
            const M o2 = __builtin_shuffle(rg2, b16, M{0, 13, 2, 3, 14, 5, 6, 15});
            std::memcpy(d, &o0, sizeof o0);
            std::memcpy(d + 8, &o1, sizeof o1);
            std::memcpy(d + 16, &o2, sizeof o2);
        } else {
            for (int i = 0; i < MP_V8; ++i) {
                d[i * DstStep] = static_cast<uint16_t>(orr[i]);
                d[i * DstStep + 1] = static_cast<uint16_t>(og[i]);
                d[i * DstStep + 2] = static_cast<uint16_t>(ob[i]);
            }
        }
    }
    return x;
}

template <bool Full>
void gainRows(TaskFuncParams params, int layerRow)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float *gain = block->table;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const int geometryRow = layerRow + 1;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        const uint16_t *m = block->colour_map ? block->colour_map + static_cast<size_t>(y) * block->width * 3 : nullptr;
        int x = 0;
        if constexpr (!Full) {
            if (!m) {
                if (srcStep == 3 && dstStep == 3)
                    x = reducedLanes<3, 3>(s, d, block->width, gain, p->lumr, p->lumg, p->lumb);
                else if (srcStep == 4 && dstStep == 4)
                    x = reducedLanes<4, 4>(s, d, block->width, gain, p->lumr, p->lumg, p->lumb);
                else if (srcStep == 4 && dstStep == 3)
                    x = reducedLanes<4, 3>(s, d, block->width, gain, p->lumr, p->lumg, p->lumb);
                else if (srcStep == 3 && dstStep == 4)
                    x = reducedLanes<3, 4>(s, d, block->width, gain, p->lumr, p->lumg, p->lumb);
                s += static_cast<size_t>(x) * srcStep;
                d += static_cast<size_t>(x) * dstStep;
            }
        }
        for (; x < block->width; ++x, s += srcStep, d += dstStep, m = m ? m + 3 : nullptr) {
            if constexpr (!Full) {
                const float g = gain[luminanceIndex(s, m, p)];
                // Each channel is cut on its own: bright saturated colours may shift in hue.
                const uint16_t r = scaledChannel(s[0], g);
                const uint16_t gr = scaledChannel(s[1], g);
                const uint16_t b = scaledChannel(s[2], g);
                d[0] = r;
                d[1] = gr;
                d[2] = b;
            } else {
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, geometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                const float g = gain[luminanceIndex(s, m, p)];
                const MP_RGBf a = MP_LoadPixel(s);
                const MP_RGBf r{MP_min(1.0f, a.r * g), MP_min(1.0f, a.g * g), MP_min(1.0f, a.b * g)};
                MP_FinishPixel(s, r, block->layer_method, block->opacity, w, d);
            }
        }
    }
}

// The colour map is only read in an adaptive-luminance mode that makes one,
// so only then is it allocated. It is freed on every path.
class CColourMap
{
public:
    CColourMap(unsigned width, unsigned height)
    {
        m_wanted = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode());
        if (m_wanted)
            m_map = static_cast<uint16_t *>(MP_Malloc(static_cast<size_t>(width) * height * 3 * sizeof(uint16_t)));
    }
    ~CColourMap() { std::free(m_map); }
    CColourMap(const CColourMap &) = delete;
    CColourMap &operator=(const CColourMap &) = delete;

    bool Failed() const { return m_wanted && !m_map; }
    // Fills the map; a map whose smoothing failed is not used.
    const uint16_t *Fill(const uint16_t *src, int width, int height, unsigned srcItemSize, unsigned dstItemSize)
    {
        if (!m_map)
            return nullptr;
        if (MP_calcTMcalcColmap(src, m_map, width, height, static_cast<int>(srcItemSize),
                                static_cast<int>(dstItemSize), 0.25f) != 0)
            return nullptr;
        return m_map;
    }

private:
    uint16_t *m_map = nullptr;
    bool m_wanted = false;
};

using TableBuilder = void (*)(float *gain, const TaskFuncParams &params);

// The common frame of the curve operators: gain table, colour map, region
// shapes, the table (built by buildTable), then the main pass. The
// destination is written by the main pass only.
int runGainCurve(TableBuilder buildTable, MP_TaskFunction reduced, MP_TaskFunction full, int layerRow,
                 unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                 unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *gain = static_cast<float *>(MP_UpdateBuffer(kGainBytes));
    if (!gain)
        return -1;
    CColourMap colourMap(width, height);
    if (colourMap.Failed())
        return -1;
    const uint16_t *map = colourMap.Fill(src, w, h, srcItemSize, dstItemSize);
    if (MP_calcPrepareGeometry(w, h, layerRow + 1, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.table = gain;
    block.colour_map = map;
    MP_SetLayerFields(block, p, layerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    buildTable(gain, params);
    if (MP_UI_GetIsCalculatingCancelRequest() != 0) {
        // A cancelled table stage dropped its tasks: its table must not reach the picture.
        block.colour_map = nullptr;
        return 0;
    }
    MP_RunColourMainPass(MP_IsFullBlend(p, layerRow) ? full : reduced, params, h, kReportEvery);
    // The map dies with this call; no later task may find it in the block.
    block.colour_map = nullptr;
    return 0;
}

void gradationTable(float *, const TaskFuncParams &params)
{
    MP_RunTableStage(MP_TaskPre1_calcPixelGradationLagrange, params);
}

void logGradationTable(float *, const TaskFuncParams &params)
{
    MP_RunTableStage(MP_TaskPre1_calcPixelLogGradationLagrange, params);
}

// Ten knots at 0, 1/9 ... 8/9, 1 through 0, the eight levels and 1, on the
// calling thread (the entry has refused levels that are not finite, which
// the spline would not take).
void levelsCurve(float *gain, const MP_Params *p)
{
    float x[10];
    float y[10];
    for (int k = 0; k < 10; ++k)
        x[k] = static_cast<float>(k) / 9.0f;
    y[0] = 0.0f;
    y[9] = 1.0f;
    for (int k = 0; k < 8; ++k)
        y[k + 1] = p->p[k][0];
    if (MP_CubicNPtSplineTable(65535, gain, 10, x, y, 0.0f, 1.0f) != 0) {
        std::fill(gain, gain + MP_TABLE_SIZE, 0.0f);
        return;
    }
    curveToGain(gain, 0, MP_TABLE_SIZE);
}

// The sampled pixels of the histogram: every third pixel of every third row.
constexpr int kHistogramParts = 16;
struct HistogramJob
{
    const uint16_t *src = nullptr;
    unsigned width = 0;
    size_t step = 0;
    int64_t wr = 0;
    int64_t wg = 0;
    int64_t wb = 0;
    uint32_t counts[kHistogramParts][kHistogramBins] = {};
};
HistogramJob histogramJob;

// Counts sampled rows [first, end) (row j is picture row 3 j) into histogram.
void countSampledRows(const HistogramJob &job, int first, int end, uint32_t *histogram)
{
    const int64_t wr = job.wr;
    const int64_t wg = job.wg;
    const int64_t wb = job.wb;
    const size_t step = job.step;
    for (int j = first; j < end; ++j) {
        const uint16_t *row = job.src + static_cast<size_t>(j) * 3 * job.width * step;
        for (unsigned x = 0; x < job.width; x += 3) {
            const uint16_t *s = row + static_cast<size_t>(x) * step;
            int64_t bin = (wr * s[0] + wg * s[1] + wb * s[2]) >> 16;
            // Weights of a damaged record would put the bin outside the histogram.
            bin = bin < 0 ? 0 : (bin >= kHistogramBins ? kHistogramBins - 1 : bin);
            ++histogram[bin];
        }
    }
}

void histogramPartTask(TaskFuncParams params)
{
    auto *job = static_cast<HistogramJob *>(params.block);
    countSampledRows(*job, params.First(), params.End(), job->counts[params.PartIndex()]);
}

} // namespace

void MP_CurveToGain(float *table, int first, int end) { curveToGain(table, first, end); }

void MP_TaskPre1_calcPixelGradationLagrange(TaskFuncParams params) { curveGainRange(params); }
void MP_TaskPre1_calcPixelLogGradationLagrange(TaskFuncParams params) { curveGainRange(params); }

MP_HOT_TASK void MP_Task_calcPixelGradationLagrangeReduced(TaskFuncParams params)
{
    gainRows<false>(params, kCurveLayerRow);
}
MP_HOT_TASK void MP_Task_calcPixelGradationLagrange(TaskFuncParams params) { gainRows<true>(params, kCurveLayerRow); }
MP_HOT_TASK void MP_Task_calcPixelLogGradationLagrangeReduced(TaskFuncParams params)
{
    gainRows<false>(params, kCurveLayerRow);
}
MP_HOT_TASK void MP_Task_calcPixelLogGradationLagrange(TaskFuncParams params)
{
    gainRows<true>(params, kCurveLayerRow);
}
MP_HOT_TASK void MP_Task_calcPixelAdjustLuminanceReduced(TaskFuncParams params)
{
    gainRows<false>(params, kLevelsLayerRow);
}
MP_HOT_TASK void MP_Task_calcPixelAdjustLuminance(TaskFuncParams params) { gainRows<true>(params, kLevelsLayerRow); }

int MP_calcPixelGradationLagrange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runGainCurve(gradationTable, MP_Task_calcPixelGradationLagrangeReduced,
                        MP_Task_calcPixelGradationLagrange, kCurveLayerRow, width, height, src, dst, srcItemSize,
                        dstItemSize, p);
}

int MP_calcPixelLogGradationLagrange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                     unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // The points arrive on a square-root scale; the squares stay in the
    // caller's record, whatever the run's outcome.
    for (int i = 0; i < 12; ++i)
        p->p[0][i] *= p->p[0][i];
    return runGainCurve(logGradationTable, MP_Task_calcPixelLogGradationLagrangeReduced,
                        MP_Task_calcPixelLogGradationLagrange, kCurveLayerRow, width, height, src, dst, srcItemSize,
                        dstItemSize, p);
}

int MP_calcPixelAdjustLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // The spline refuses levels that are not finite: refuse before anything
    // is allocated or written.
    for (int k = 0; k < 8; ++k)
        if (!std::isfinite(p->p[k][0]))
            return -1;
    return runGainCurve([](float *gain, const TaskFuncParams &params) {
                            levelsCurve(gain, static_cast<const MP_Params *>(params.aux));
                        },
                        MP_Task_calcPixelAdjustLuminanceReduced, MP_Task_calcPixelAdjustLuminance, kLevelsLayerRow,
                        width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_calcHistogramEqualizePoints(unsigned width, unsigned height, const uint16_t *src, unsigned srcItemSize,
                                    MP_Params *p)
{
    // One engine call runs at a time, so one histogram serves every call.
    CEngineLocker lock;
    static uint32_t histogram[kHistogramBins];
    std::fill(std::begin(histogram), std::end(histogram), 0u);
    HistogramJob &job = histogramJob;
    job.src = src;
    job.width = width;
    job.step = srcItemSize / sizeof(uint16_t);
    job.wr = MP_TruncToInt(p->lumr * 16383.0f);
    job.wg = MP_TruncToInt(p->lumg * 16383.0f);
    job.wb = MP_TruncToInt(p->lumb * 16383.0f);
    // Every third row is sampled; the parts count disjoint sampled rows into
    // histograms of their own, and the counts are summed.
    const int sampledRows = static_cast<int>((static_cast<uint64_t>(height) + 2) / 3);
    const int parts = std::clamp(MP_UI_GetIdealThreadCount(), 1, kHistogramParts);
    for (int i = 0; i < parts; ++i)
        std::fill(std::begin(job.counts[i]), std::end(job.counts[i]), 0u);
    bool inParts = false;
    if (parts > 1 && sampledRows >= 2 * parts) {
        TaskFuncParams params{};
        params.block = &job;
        MP_RunPartStage(histogramPartTask, params, sampledRows, parts);
        // A cancelled stage may have dropped parts: count on this thread then.
        inParts = MP_UI_GetIsCalculatingCancelRequest() == 0;
    }
    if (inParts) {
        for (int i = 0; i < parts; ++i)
            for (int b = 0; b < kHistogramBins; ++b)
                histogram[b] += job.counts[i][b];
    } else {
        countSampledRows(job, 0, sampledRows, histogram);
    }
    const int probes[4] = {3276, 6553, 9830, 13107}; // trunc(x * 16384) of the inner points
    uint64_t counted[4] = {};
    uint64_t total = 0;
    int next = 0;
    for (int b = kFirstCountedBin; b <= kLastCountedBin; ++b) {
        total += histogram[b];
        if (next < 4 && b == probes[next])
            counted[next++] = total;
    }
    float s = p->p[0][0];
    // Every sampled pixel darker or brighter than the counted bins (a black
    // or white picture) leaves the cumulative share undefined: the strength-0
    // diagonal is used then, as it is for a strength that is not finite.
    if (total == 0 || !std::isfinite(s))
        s = 0.0f;
    float cdf[4];
    for (int i = 0; i < 4; ++i)
        cdf[i] = total == 0 ? 0.0f : static_cast<float>(counted[i]) / static_cast<float>(total);
    float *c = p->p[0];
    c[0] = 0.0f;
    c[1] = 0.0f;
    c[2] = 0.2f;
    c[3] = 0.2f + 0.35f * s * (cdf[0] - 0.2f);
    c[4] = 0.4f;
    c[5] = 0.4f + 0.7f * s * (cdf[1] - 0.4f);
    c[6] = 0.6f;
    c[7] = 0.6f + 0.7f * s * (cdf[2] - 0.6f);
    c[8] = 0.8f;
    c[9] = 0.8f + 0.35f * s * (cdf[3] - 0.8f);
    c[10] = 1.0f;
    c[11] = 1.0f;
}

int MP_calcPixelHistogramEqualize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    MP_calcHistogramEqualizePoints(width, height, src, srcItemSize, p);
    // A curve run that could not get its table has written nothing: the
    // caller must not take the untouched picture for the equalised one.
    return MP_calcPixelGradationLagrange(width, height, src, dst, srcItemSize, dstItemSize, p);
}
