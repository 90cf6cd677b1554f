// Non-local-means colour sharpening and masked luminance sharpening.
//
// The colour operator weighs every channel by its own patch distance, so a
// candidate can count for red and not for blue; its main pass runs in row
// blocks, each task over all columns of its rows, eight rows of a column at
// once. The masked operator runs the luminance sharpening's patch tasks into
// a picture of its own and lets a detail mask of the source decide how much
// of it reaches each pixel.
#include "engine/operators/sharpen/MP_calccl_nlmsharpen.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/operators/MP_calccl_nlmpatch.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Rows of the colour operator.
constexpr int kStrengthRow = 0;
constexpr int kQualityRow = 1;
constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;

// Rows of the masked operator.
constexpr int kMaskSensitivityRow = 2;
constexpr int kMaskBlurRow = 3;
constexpr int kMaskBiasRow = 4;
constexpr int kMaskInvertRow = 5;
constexpr int kMaskShowRow = 6;
constexpr int kMaskCurveRow = 7;
constexpr int kMaskLayerRow = 8;
constexpr int kMaskGeometryRow = 9;

// The colour tasks keep patch and search radius within 0..5 and 0..20; the
// entry never gives more than 2 and 10.
constexpr int kMaxPatchRadius = MP_NLM_MAX_PATCH_RADIUS;
constexpr int kMaxSearchRadius = 20;

inline int absInt(int v) { return v < 0 ? -v : v; }

// Curve table (MP_temp2_table) from the six points of a curve row.
void fillCurve(int first, int end, const float *c)
{
    MP_cubicSplineTable(first, end, MP_temp2_table, c[0], c[2], c[4], c[6], c[8], c[10], c[1], c[3], c[5], c[7],
                        c[9], c[11]);
}

// The shared table pre-pass over the task's index range: weight table from
// the block's filter width, curve table from curveRow.
void fillTables(TaskFuncParams params, int curveRow)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    MP_FillNlmWeightTable(first, end, block->filter_width);
    fillCurve(first, end, p->p[curveRow]);
}


// Candidate sums of one pixel (float) or eight (MP_v8f): per channel the
// weight sum and the weighted differences to the pixel's own value.
template <typename T>
struct SColourSums
{
    T wr{}, wg{}, wb{};
    T r{}, g{}, b{};
};

inline MP_v8f keepLanes(MP_v8f v, int first, int last)
{
    for (int i = 0; i < MP_V8; ++i)
        if (i < first || i > last)
            v[i] = 0.0f;
    return v;
}

template <int K>
class CColourPatchPixel : public MP_NlmPatchWindow<K, kMaxSearchRadius>
{
    using Base = MP_NlmPatchWindow<K, kMaxSearchRadius>;
    using Base::AbsInt;
    using Base::m_weights;
    using Base::m_planes;
    using Base::m_L;
    using Base::m_offset;
    using Base::m_g;
    using Base::m_candidate;
    using Base::m_cdx;
    using Base::m_cdy;
    using Base::m_candidates;
    using Base::m_xLast;
    using Base::m_yLast;

public:
    using Base::kPatch;
    using Base::Base;


    // Pixels whose patch lies inside the picture use the normalised weights;
    // their candidates are those whose patch lies inside as well.
    bool WholePatchColumn(int x) const { return x >= K && x <= m_xLast; }
    bool WholePatchRow(int y) const { return y >= K && y <= m_yLast; }
    int FirstWholePatchRow() const { return K; }
    int WholePatchRowEnd() const { return m_yLast + 1; }

    // The sharpened colour of pixel (x, y) with value c.
    MP_RGBf Sharpen(int x, int y, MP_RGBf c) const
    {
        SColourSums<float> sums;
        if (WholePatchColumn(x) && WholePatchRow(y))
            wholePatch(x, y, sums);
        else
            border(x, y, c, sums);
        return finish(sums, 0, m_planes.y[m_planes.at(x, y)], c);
    }

    // Sums of the eight pixels (x, y) .. (x, y + 7), all with whole patches.
    void WholePatchLanes(int x, int y, SColourSums<MP_v8f> &sums) const { wholePatch(x, y, sums); }

    // E = c + v (c - m) per channel, with m = c + sum / w the non-local
    // average: a window of equal values gives c exactly. A channel whose
    // window held no weight keeps its value.
    template <typename T>
    static MP_RGBf finish(const SColourSums<T> &sums, int lane, float luminance, MP_RGBf c)
    {
        const float v = MP_NlmMixFactor(luminance);
        const auto channel = [v](float value, float w, float sum) {
            return w > 0.0f ? value - (v / w) * sum : value;
        };
        return MP_RGBf{channel(c.r, MP_Lane(sums.wr, lane), MP_Lane(sums.r, lane)),
                       channel(c.g, MP_Lane(sums.wg, lane), MP_Lane(sums.g, lane)),
                       channel(c.b, MP_Lane(sums.wb, lane), MP_Lane(sums.b, lane))};
    }

private:
    // One pixel (float) or eight rows of a column (MP_v8f) with whole
    // patches; candidates in window order, top row first. A lane whose
    // candidate patch leaves the picture reads the zeroed margins of the copy
    // and gets weight 0 (adding 0 leaves the sums as they are).
    template <typename T>
    void wholePatch(int x, int y, SColourSums<T> &sums) const
    {
        constexpr int kLanes = MP_LaneCount<T>;
        const size_t centre = m_planes.at(x, y);
        const float *red = m_planes.r + centre;
        const float *green = m_planes.g + centre;
        const float *blue = m_planes.b + centre;
        T pr[kPatch], pg[kPatch], pb[kPatch];
        for (int i = 0; i < kPatch; ++i) {
            pr[i] = MP_Lanes<T>(red + m_offset[i]);
            pg[i] = MP_Lanes<T>(green + m_offset[i]);
            pb[i] = MP_Lanes<T>(blue + m_offset[i]);
        }
        const T cr = MP_Lanes<T>(red);
        const T cg = MP_Lanes<T>(green);
        const T cb = MP_Lanes<T>(blue);
        const bool rowsInside = y - m_L >= K && y + kLanes - 1 + m_L <= m_yLast;
        for (int n = 0; n < m_candidates; ++n) {
            const int xc = x + m_cdx[n];
            if (xc < K || xc > m_xLast)
                continue;
            int first = 0, last = kLanes - 1;
            if (!rowsInside) {
                const int yc = y + m_cdy[n];
                first = std::max(0, K - yc);
                last = std::min(kLanes - 1, m_yLast - yc);
                if (first > last)
                    continue;
            }
            const ptrdiff_t o = m_candidate[n];
            const float *cr0 = red + o;
            const float *cg0 = green + o;
            const float *cb0 = blue + o;
            T dr{}, dg{}, db{};
            for (int i = 0; i < kPatch; ++i) {
                const T er = MP_Lanes<T>(cr0 + m_offset[i]) - pr[i];
                const T eg = MP_Lanes<T>(cg0 + m_offset[i]) - pg[i];
                const T eb = MP_Lanes<T>(cb0 + m_offset[i]) - pb[i];
                dr += m_g[i] * (er * er);
                dg += m_g[i] * (eg * eg);
                db += m_g[i] * (eb * eb);
            }
            T wr = MP_NlmLookupWeight(dr);
            T wg = MP_NlmLookupWeight(dg);
            T wb = MP_NlmLookupWeight(db);
            if constexpr (kLanes > 1) {
                if (first > 0 || last < kLanes - 1) {
                    wr = keepLanes(wr, first, last);
                    wg = keepLanes(wg, first, last);
                    wb = keepLanes(wb, first, last);
                }
            }
            sums.wr += wr;
            sums.wg += wg;
            sums.wb += wb;
            sums.r += wr * (MP_Lanes<T>(cr0) - cr);
            sums.g += wg * (MP_Lanes<T>(cg0) - cg);
            sums.b += wb * (MP_Lanes<T>(cb0) - cb);
        }
    }

    // Pixels near the edges: the patch clipped to the picture, the same
    // offsets for every candidate, the window limited so that each
    // candidate's patch lies inside, divided by the weights actually used.
    void border(int x, int y, MP_RGBf c, SColourSums<float> &sums) const
    {
        const int w = m_planes.width;
        const int h = m_planes.height;
        const int ky0 = std::max(0, y - K) - y;
        const int ky1 = std::min(h - 1, y + K) - y;
        const int kx0 = std::max(0, x - K) - x;
        const int kx1 = std::min(w - 1, x + K) - x;
        ptrdiff_t offset[kPatch];
        float g[kPatch];
        float pr[kPatch], pg[kPatch], pb[kPatch];
        int count = 0;
        float sum = 0.0f;
        const size_t centre = m_planes.at(x, y);
        for (int dy = ky0; dy <= ky1; ++dy) {
            const int half = K - absInt(dy);
            for (int dx = std::max(-half, kx0); dx <= std::min(half, kx1); ++dx) {
                offset[count] = static_cast<ptrdiff_t>(dx) * h + dy;
                g[count] = m_weights.at(dx, dy);
                pr[count] = m_planes.r[centre + offset[count]];
                pg[count] = m_planes.g[centre + offset[count]];
                pb[count] = m_planes.b[centre + offset[count]];
                sum += g[count];
                ++count;
            }
        }
        const float scale = 65535.0f / sum;
        const int yFirst = std::max(0, y - m_L + ky0) - ky0;
        const int yLast = std::min(h - 1, y + m_L + ky1) - ky1;
        for (int yc = yFirst; yc <= yLast; ++yc) {
            const int l = m_L - absInt(yc - y);
            const int xFirst = std::max(0, x - l + kx0) - kx0;
            const int xLast = std::min(w - 1, x + l + kx1) - kx1;
            for (int xc = xFirst; xc <= xLast; ++xc) {
                const size_t at = m_planes.at(xc, yc);
                float dr = 0.0f, dg = 0.0f, db = 0.0f;
                for (int i = 0; i < count; ++i) {
                    const float er = m_planes.r[at + offset[i]] - pr[i];
                    const float eg = m_planes.g[at + offset[i]] - pg[i];
                    const float eb = m_planes.b[at + offset[i]] - pb[i];
                    dr += g[i] * (er * er);
                    dg += g[i] * (eg * eg);
                    db += g[i] * (eb * eb);
                }
                const float wr = MP_NlmLookupWeight(dr * scale);
                const float wg = MP_NlmLookupWeight(dg * scale);
                const float wb = MP_NlmLookupWeight(db * scale);
                sums.wr += wr;
                sums.wg += wg;
                sums.wb += wb;
                sums.r += wr * (m_planes.r[at] - c.r);
                sums.g += wg * (m_planes.g[at] - c.g);
                sums.b += wb * (m_planes.b[at] - c.b);
            }
        }
    }

};

// Writes pixel (x, y): o is the region-shape opacity (1 without shapes). The
// full task blends the sharpened colour by layer method and opacity, then by
// o; the reduced task clamps it on the way out.
template <bool Full>
inline void storeColour(const STaskParamsV *block, int x, int y, MP_RGBf c, MP_RGBf r, float o)
{
    uint16_t *d = block->DestinationRow(y) + static_cast<size_t>(x) * block->DestinationStep();
    if (Full) {
        r = MP_calcLayerMethodOpacity(block->layer_method, c, r, block->opacity);
        if (o < 1.0f)
            r = MP_calcGeometryMethodBlend(c, r, o);
    }
    MP_StorePixel(d, r);
}

template <int K, bool Full>
void runColourTask(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_NlmPatchWeights weights(block->patch_weight_width);
    const CColourPatchPixel<K> pixel(block, weights);
    const MP_NlmPlanes &planes = pixel.Planes();
    const int w = block->width;
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    const bool geometry = Full && p->geometry_needed != 0;

    auto opacityAt = [&](int x, int y) {
        return geometry ? MP_calcGeometryMethodOpacity(x, y, w, block->height, kGeometryRow, p) : 1.0f;
    };
    auto colourAt = [&](int x, int y) {
        const size_t at = planes.at(x, y);
        return MP_RGBf{planes.r[at], planes.g[at], planes.b[at]};
    };
    auto single = [&](int x, int y) {
        const MP_RGBf c = colourAt(x, y);
        const float o = opacityAt(x, y);
        if (!(o > 0.0f)) {
            MP_StorePixel(block->DestinationRow(y) + static_cast<size_t>(x) * block->DestinationStep(), c);
            return;
        }
        storeColour<Full>(block, x, y, c, pixel.Sharpen(x, y, c), o);
    };

    // Eight rows of column x from row y0 at once, stored from row `from` on.
    auto lanes = [&](int x, int y0, int from) {
        float o[MP_V8];
        bool any = false;
        for (int j = 0; j < MP_V8; ++j) {
            o[j] = opacityAt(x, y0 + j);
            any = any || o[j] > 0.0f;
        }
        SColourSums<MP_v8f> sums;
        if (any)
            pixel.WholePatchLanes(x, y0, sums);
        for (int j = from - y0; j < MP_V8; ++j) {
            const int y = y0 + j;
            const MP_RGBf c = colourAt(x, y);
            if (!(o[j] > 0.0f)) {
                MP_StorePixel(block->DestinationRow(y) + static_cast<size_t>(x) * block->DestinationStep(), c);
                continue;
            }
            const MP_RGBf r = CColourPatchPixel<K>::finish(sums, j, planes.y[planes.at(x, y)], c);
            storeColour<Full>(block, x, y, c, r, o[j]);
        }
    };

    const int laneBegin = std::max(yBegin, pixel.FirstWholePatchRow());
    const int laneEnd = std::min(yEnd, pixel.WholePatchRowEnd());
    for (int x = 0; x < w; ++x) {
        int y = yBegin;
        if (pixel.WholePatchColumn(x)) {
            for (; y < std::min(laneBegin, yEnd); ++y)
                single(x, y);
            for (; y + MP_V8 <= laneEnd; y += MP_V8)
                lanes(x, y, y);
            // The last rows of the range as the tail of a group that starts
            // further up: a lane gives the bits a single pixel gives, at an
            // eighth of the cost, and the rows above are only read.
            if (y < laneEnd && laneEnd - MP_V8 >= pixel.FirstWholePatchRow()) {
                lanes(x, laneEnd - MP_V8, y);
                y = laneEnd;
            }
        }
        for (; y < yEnd; ++y)
            single(x, y);
    }
}

template <bool Full>
void colourTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->patch_radius <= 1)
        runColourTask<1, Full>(params);
    else
        runColourTask<2, Full>(params);
}

// Main pass of the colour operator in row blocks: B = max(1, trunc(height /
// (16 n))), each block split into n row ranges; progress after every block
// when Q > 4, otherwise after blocks 0, 4, 8, ...
void runColourBlocks(MP_TaskFunction task, TaskFuncParams params, int height, int quality)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const int blocks = std::max(1, static_cast<int>(static_cast<float>(height) / (16.0f * static_cast<float>(n))));
    int begin = 0;
    for (int k = 0; k < blocks; ++k) {
        for (int j = 1; j <= n; ++j) {
            const int end = MP_BlockStageTaskEnd(j, k, blocks, height, n);
            if (end <= begin)
                continue;
            params.SetRange(begin, end);
            C_AddTask(task, params);
            begin = end;
        }
        C_WaitTasks();
        if (quality > 4 || k % 4 == 0)
            C_AddMessage(_category, _progressstart
                                        + (static_cast<float>(begin) / static_cast<float>(height)) * _progressdelta);
    }
}

struct CFree
{
    void operator()(void *p) const { std::free(p); }
};
using CBuffer = std::unique_ptr<uint16_t, CFree>;

CBuffer allocate(size_t count) { return CBuffer(static_cast<uint16_t *>(MP_Malloc(count * sizeof(uint16_t)))); }

// Detail bias e = sign(b - 0.5) ((b - 0.5) 2)^2.
float detailBias(float b)
{
    const float d = b - 0.5f;
    const float sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
    return sign * ((d * 2.0f) * (d * 2.0f));
}

} // namespace

float MP_calcHDSharpenFilterWidth(float strength, float scale)
{
    return 0.000001f + (0.27f * strength * strength * scale) * (1.0f - std::pow(1.0f - scale, 0.5f));
}

void MP_TaskPre2_calcPixelHDSharpen(TaskFuncParams params) { fillTables(params, kCurveRow); }
void MP_TaskPre1_calcPixelHDSharpen(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }
MP_HOT_TASK void MP_Task_calcPixelHDSharpen(TaskFuncParams params) { colourTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelHDSharpenReduced(TaskFuncParams params) { colourTask<false>(params); }

int MP_calcPixelHDSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    float *copy = MP_NlmFloatCopyBuffer(w, h);
    if (!copy)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.filter_width = MP_calcHDSharpenFilterWidth(p->p[kStrengthRow][0], p->previewscalingfactor);
    block.patch_weight_width = 1.0f;
    block.float_copy = copy;
    block.geometry_row = kGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre2_calcPixelHDSharpen, params);
    MP_RunRowStage(MP_TaskPre1_calcPixelHDSharpen, params, h);

    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_SetLayerFields(block, p, kLayerRow);
    const MP_NlmQuality quality = MP_calcHDLumSharpenQuality(p->p[kQualityRow][0], false);
    block.patch_radius = quality.patch_radius;
    block.search_radius = quality.search_radius;
    runColourBlocks(full ? MP_Task_calcPixelHDSharpen : MP_Task_calcPixelHDSharpenReduced, params, h,
                    quality.index);
    return 0;
}

void MP_TaskPre2_calcPixelMaskHDLumSharpen(TaskFuncParams params) { fillTables(params, kMaskCurveRow); }

void MP_TaskBlend_calcPixelMaskHDLumSharpen(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const bool geometry = p->geometry_needed != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // 64-bit products: strengths above 4/3 would overflow k (T - S) in 32 bits.
    const int64_t gm = MP_TruncToInt(256.0f * block->mask_gain);
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    for (int y = yBegin; y < yEnd; ++y) {
        const uint16_t *s = block->SourceRow(y);
        const uint16_t *t = block->second_picture + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        const uint16_t *m = block->mask + static_cast<size_t>(y) * static_cast<size_t>(w);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, s += srcStep, t += 3, d += dstStep) {
            // Outside every region shape the sharpened picture holds the
            // converted source, and a gain above 1 would still pull the
            // pixel a level or two towards it: such pixels are written as
            // every operator writes them.
            if (geometry && !(MP_calcGeometryMethodOpacity(x, y, w, block->height, block->geometry_row, p) > 0.0f)) {
                MP_WriteSourcePixel(s, d);
                continue;
            }
            const int64_t k = (gm * m[x]) >> 10;
            for (int c = 0; c < 3; ++c) {
                const int64_t v = s[c] + ((k * (static_cast<int64_t>(t[c]) - s[c])) >> 14);
                d[c] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
            }
        }
    }
}

int MP_calcPixelMaskHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    float *copy = MP_NlmFloatCopyBuffer(w, h);
    CBuffer sharpened = allocate(pixels * 3);
    if (!copy || !sharpened)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kMaskGeometryRow, p) != 0)
        return -1;

    // Sharpening into a picture of its own, with the luminance sharpening's
    // patch tasks: layer and region-shape blend apply to that picture.
    const float strength = p->p[kStrengthRow][0];
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, sharpened.get(), srcItemSize, 6);
    block.filter_width = MP_calcHDLumSharpenFilterWidth(strength, p->previewscalingfactor);
    block.patch_weight_width = 1.0f;
    block.float_copy = copy;
    block.geometry_row = kMaskGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre2_calcPixelMaskHDLumSharpen, params);
    MP_RunRowStage(MP_TaskPre1_calcPixelHDLumSharpen, params, h);
    const bool full = MP_IsFullBlend(p, kMaskLayerRow);
    MP_SetLayerFields(block, p, kMaskLayerRow);
    const MP_NlmQuality quality = MP_calcHDLumSharpenQuality(p->p[kQualityRow][0], false);
    block.patch_radius = quality.patch_radius;
    block.search_radius = quality.search_radius;
    MP_TaskFunction task;
    if (block.patch_radius == 1)
        task = full ? MP_Task_calcPixelHDLumSharpenk1 : MP_Task_calcPixelHDLumSharpenk1Reduced;
    else
        task = full ? MP_Task_calcPixelHDLumSharpenk2 : MP_Task_calcPixelHDLumSharpenk2Reduced;
    MP_RunNlmColumnBlocks(task, params, w, h);
    block.float_copy = nullptr;

    // The detail mask of the source.
    CBuffer luminance = allocate(pixels);
    CBuffer detail = allocate(pixels);
    if (!luminance || !detail)
        return -1;
    CBuffer colourMap;
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()))
        colourMap = allocate(pixels * 3);
    const uint16_t *map = nullptr;
    if (colourMap && MP_calcTMcalcColmap(src, colourMap.get(), w, h, static_cast<int>(srcItemSize),
                                         static_cast<int>(dstItemSize), strength) == 0)
        map = colourMap.get();

    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.second_picture = sharpened.get();
    block.luminance = luminance.get();
    block.mask = detail.get();
    block.colour_map = map;
    int minima[MP_MASK_MAX_PARTS];
    int maxima[MP_MASK_MAX_PARTS];
    block.min_list = minima;
    block.max_list = maxima;
    block.detail_value = p->p[kMaskSensitivityRow][0];
    block.tone_bias = detailBias(p->p[kMaskBiasRow][0]);
    block.mask_gain = 1.0f; // the detail stage stores the mask as it is
    MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, params, h);
    MP_RunRowStage(MP_TaskPreDetf323x3_calcPixelMask, params, h);
    MP_StretchMask(params, h);

    const float rho = p->p[kMaskBlurRow][0] * 50.0f * p->previewscalingfactor;
    const float passes = rho > 1.0f ? 2.0f : 1.0f;
    if (rho >= 1.0f) {
        if (MP_UI_GetPanoramaMode() != 0) {
            auto blur = std::make_unique<MP_Params>();
            blur->p[0][0] = rho;
            blur->p[1][0] = passes;
            MP_BlurUnsignedShortBufferNoClip(w, h, detail.get(), detail.get(), 2, 2, blur.get());
        } else {
            MP_MT_BlurUnsignedShortBufferKernelSize(MP_TruncToInt(rho), static_cast<int>(passes), w, h,
                                                   detail.get(), detail.get(), 2, 2);
        }
    }
    MP_StretchMask(params, h);
    if (MP_TruncToInt(p->p[kMaskInvertRow][0] + 0.4f) != 0)
        MP_RunRowStage(MP_TaskPreDetInvert_calcPixelMask, params, h);

    block.mask_gain = 0.75f * strength + 1.0f;
    block.geometry_row = kMaskGeometryRow;
    MP_RunBlockStage(MP_TaskBlend_calcPixelMaskHDLumSharpen, params, h, false);

    const float show = 16384.0f * p->p[kMaskShowRow][0];
    const int m = show > 0.0f ? MP_TruncToInt(std::min(show, 16384.0f)) : 0;
    if (m > 2) {
        block.show_value = m;
        block.geometry_row = kMaskGeometryRow;
        MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, params, h);
    }
    return 0;
}

void MP_RegisterNLMSharpenOperators()
{
    MP_RegisterKernel("MP_calcPixelHDSharpen", MP_calcPixelHDSharpen);
    MP_RegisterKernel("MP_calcPixelMaskHDLumSharpen", MP_calcPixelMaskHDLumSharpen);
}
