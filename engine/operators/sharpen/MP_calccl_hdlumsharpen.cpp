// Non-local-means luminance sharpening (HD and UHD search windows).
//
// Every pixel is compared, by the luminance patch around it, with the pixels
// of a diamond search window; their colours are averaged with weights that
// fall steeply with the patch difference, and the pixel is pushed away from
// that average. The main pass runs in column blocks: the n tasks of a block
// take interleaved columns over all rows.
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_math.h"
#include "engine/operators/MP_calccl_nlmpatch.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kStrengthRow = 0;
constexpr int kQualityRow = 1;
constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;

// Limits of the patch tasks: patch radius 0..5 (11 x 11 patch weights),
// search radius 0..40 (3,281 candidates in 81 rows).
constexpr int kMaxPatchRadius = MP_NLM_MAX_PATCH_RADIUS;
constexpr int kMaxSearchRadius = MP_NLM_MAX_SEARCH_RADIUS;

constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kUHDPatch[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kUHDSearch[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

inline int absInt(int v) { return v < 0 ? -v : v; }

// Candidate sums of the non-local average, as differences to the pixel's own
// colour c, for one pixel (float) or eight (MP_v8f).
template <typename T>
struct SNlmSums
{
    T w{}, r{}, g{}, b{};
};

// Per-pixel work shared by the full and the reduced patch tasks.
template <int K>
class CPatchPixel : public MP_NlmPatchWindow<K, kMaxSearchRadius>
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


    // True when the patch of pixel (x, y) lies inside the picture. Such
    // pixels use the normalised patch weights; their window holds the
    // candidates whose patch lies inside the picture as well (all of them
    // away from the border).
    bool WholePatch(int x, int y) const { return x >= K && x <= m_xLast && y >= K && y <= m_yLast; }
    bool WholePatchColumn(int x) const { return x >= K && x <= m_xLast; }
    int FirstWholePatchRow() const { return K; }
    int WholePatchRowEnd() const { return m_yLast + 1; }

    // The sharpened colour of pixel (x, y): r = c + 1.2 v (c - m) with m the
    // non-local average of its window. The average is accumulated as
    // differences to c, so that a window of equal colours gives m = c and
    // r = c exactly. Returns false when the window held no weight (the
    // pixel stays as it was).
    bool Sharpen(int x, int y, MP_RGBf c, MP_RGBf &result) const
    {
        SNlmSums<float> sums;
        if (WholePatch(x, y))
            wholePatch(x, y, sums);
        else
            border(x, y, c, sums);
        return finish(sums, 0, m_planes.y[m_planes.at(x, y)], c, result);
    }

    // Sums of the eight pixels (x, y) .. (x, y + 7), all with whole patches.
    void WholePatchLanes(int x, int y, SNlmSums<MP_v8f> &sums) const { wholePatch(x, y, sums); }

    // Result of lane `lane` of the sums, as Sharpen.
    template <typename T>
    static bool finish(const SNlmSums<T> &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
    {
        const float w = MP_Lane(sums.w, lane);
        if (!(w > 0.0f))
            return false;
        const float v = MP_NlmMixFactor(luminance);
        const float gain = (1.2f * v) / w;
        result = MP_RGBf{c.r - gain * MP_Lane(sums.r, lane), c.g - gain * MP_Lane(sums.g, lane),
                         c.b - gain * MP_Lane(sums.b, lane)};
        return true;
    }

private:
    // Pixels with whole patches, one (float) or eight rows of a column at once
    // (MP_v8f): the normalised patch weights, the candidates in window order,
    // top row first. A candidate whose patch leaves the picture adds nothing;
    // in lanes it is computed on the margin of the float copy and its weight
    // is set to 0 (adding 0 leaves a sum's bits as they are).
    template <typename T>
    void wholePatch(int x, int y, SNlmSums<T> &sums) const
    {
        constexpr int kLanes = MP_LaneCount<T>;
        const size_t centre = m_planes.at(x, y);
        const float *lum = m_planes.y + centre;
        const T cr = MP_Lanes<T>(m_planes.r + centre);
        const T cg = MP_Lanes<T>(m_planes.g + centre);
        const T cb = MP_Lanes<T>(m_planes.b + centre);
        T pv[kPatch];
        for (int i = 0; i < kPatch; ++i)
            pv[i] = MP_Lanes<T>(lum + m_offset[i]);
        const bool rowsInside = y - m_L >= K && y + kLanes - 1 + m_L <= m_yLast;
        for (int n = 0; n < m_candidates; ++n) {
            const int xc = x + m_cdx[n];
            if (xc < K || xc > m_xLast)
                continue;
            // Lanes first .. last of this candidate lie inside.
            int first = 0, last = kLanes - 1;
            if (!rowsInside) {
                const int yc = y + m_cdy[n];
                first = std::max(0, K - yc);
                last = std::min(kLanes - 1, m_yLast - yc);
                if (first > last)
                    continue;
            }
            const ptrdiff_t o = m_candidate[n];
            const float *cand = lum + o;
            T d{};
            for (int i = 0; i < kPatch; ++i) {
                const T diff = MP_Lanes<T>(cand + m_offset[i]) - pv[i];
                d += m_g[i] * (diff * diff);
            }
            T weight = MP_NlmLookupWeight(d);
            if constexpr (kLanes > 1) {
                if (first > 0 || last < kLanes - 1)
                    weight = keepLanes(weight, first, last);
            }
            sums.w += weight;
            sums.r += weight * (MP_Lanes<T>(m_planes.r + centre + o) - cr);
            sums.g += weight * (MP_Lanes<T>(m_planes.g + centre + o) - cg);
            sums.b += weight * (MP_Lanes<T>(m_planes.b + centre + o) - cb);
        }
    }

    static MP_v8f keepLanes(MP_v8f v, int first, int last)
    {
        for (int i = 0; i < MP_V8; ++i)
            if (i < first || i > last)
                v[i] = 0.0f;
        return v;
    }

    void border(int x, int y, MP_RGBf c, SNlmSums<float> &sums) const
    {
        // Patch clipped to the picture; the same offsets serve every candidate.
        const int w = m_planes.width;
        const int h = m_planes.height;
        const int ky0 = std::max(0, y - K) - y;
        const int ky1 = std::min(h - 1, y + K) - y;
        const int kx0 = std::max(0, x - K) - x;
        const int kx1 = std::min(w - 1, x + K) - x;
        ptrdiff_t offset[kPatch];
        float g[kPatch];
        float pv[kPatch];
        int count = 0;
        float sum = 0.0f;
        const float *lum = m_planes.y;
        const size_t centre = m_planes.at(x, y);
        for (int dy = ky0; dy <= ky1; ++dy) {
            const int half = K - absInt(dy);
            for (int dx = std::max(-half, kx0); dx <= std::min(half, kx1); ++dx) {
                offset[count] = static_cast<ptrdiff_t>(dx) * h + dy;
                g[count] = m_weights.at(dx, dy);
                pv[count] = lum[centre + offset[count]];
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
                const float *cand = lum + at;
                float d = 0.0f;
                for (int i = 0; i < count; ++i) {
                    const float diff = cand[offset[i]] - pv[i];
                    d += g[i] * (diff * diff);
                }
                const float weight = MP_NlmLookupWeight(d * scale);
                sums.w += weight;
                sums.r += weight * (m_planes.r[at] - c.r);
                sums.g += weight * (m_planes.g[at] - c.g);
                sums.b += weight * (m_planes.b[at] - c.b);
            }
        }
    }

};

// Writes pixel (x, y) of a patch task: o is the region-shape opacity (1
// without shapes), changed tells whether the window gave a result r.
template <bool Full>
inline void storeResult(const STaskParamsV *block, int x, int y, MP_RGBf c, MP_RGBf r, bool changed, float o)
{
    uint16_t *d = block->DestinationRow(y) + static_cast<size_t>(x) * block->DestinationStep();
    if (Full && changed) {
        r = MP_calcLayerMethodOpacity(block->layer_method, c, r, block->opacity);
        if (o < 1.0f)
            r = MP_calcGeometryMethodBlend(c, r, o);
    }
    MP_StorePixel(d, r);
}

template <int K, bool Full>
void runPatchTask(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_NlmPatchWeights weights(block->patch_weight_width);
    const CPatchPixel<K> pixel(block, weights);
    const MP_NlmPlanes &planes = pixel.Planes();
    const int first = static_cast<int32_t>(static_cast<uint32_t>(params.extra));
    const int end = std::min(static_cast<int>(static_cast<uint32_t>(params.extra >> 32)), block->width);
    const int stride = std::max(1, params.PartCount());
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    const bool geometry = Full && p->geometry_needed != 0;

    // One pixel through the general path (clipped or not).
    auto single = [&](int x, int y) {
        const size_t at = planes.at(x, y);
        const MP_RGBf c{planes.r[at], planes.g[at], planes.b[at]};
        float o = 1.0f;
        if (geometry) {
            o = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, block->geometry_row, p);
            if (!(o > 0.0f)) {
                storeResult<false>(block, x, y, c, c, false, o);
                return;
            }
        }
        MP_RGBf r = c;
        const bool changed = pixel.Sharpen(x, y, c, r);
        storeResult<Full>(block, x, y, c, r, changed, o);
    };

    for (int x = std::max(first, 0); x < end; x += stride) {
        // Rows with whole patches go eight at a time; the groups start at the
        // first such row, whatever the task's range.
        int y = yBegin;
        if (pixel.WholePatchColumn(x)) {
            const int firstRow = pixel.FirstWholePatchRow();
            const int rowEnd = pixel.WholePatchRowEnd();
            int group = std::max(firstRow, yBegin);
            group = firstRow + ((group - firstRow + MP_V8 - 1) / MP_V8) * MP_V8;
            for (; y < std::min(group, yEnd); ++y)
                single(x, y);
            for (; y + MP_V8 <= std::min(rowEnd, yEnd); y += MP_V8) {
                float o[MP_V8];
                bool any = true;
                if (geometry) {
                    any = false;
                    for (int j = 0; j < MP_V8; ++j) {
                        o[j] = MP_calcGeometryMethodOpacity(x, y + j, block->width, block->height,
                                                            block->geometry_row, p);
                        any = any || o[j] > 0.0f;
                    }
                } else {
                    std::fill(std::begin(o), std::end(o), 1.0f);
                }
                SNlmSums<MP_v8f> sums;
                if (any)
                    pixel.WholePatchLanes(x, y, sums);
                for (int j = 0; j < MP_V8; ++j) {
                    const size_t at = planes.at(x, y + j);
                    const MP_RGBf c{planes.r[at], planes.g[at], planes.b[at]};
                    MP_RGBf r = c;
                    if (!(o[j] > 0.0f)) {
                        storeResult<false>(block, x, y + j, c, c, false, o[j]);
                        continue;
                    }
                    const bool changed = CPatchPixel<K>::finish(sums, j, planes.y[at], c, r);
                    storeResult<Full>(block, x, y + j, c, r, changed, o[j]);
                }
            }
        }
        for (; y < yEnd; ++y)
            single(x, y);
    }
}

// Quality index trunc(9 q + 0.1), kept within the 10-entry tables.
MP_NlmQuality qualityOf(float q, const int (&patch)[10], const int (&search)[10])
{
    const int index = MP_TruncToIndex(9.0f * q + 0.1f, 10);
    return MP_NlmQuality{index, patch[index], search[index]};
}

int runLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                  unsigned dstItemSize, MP_Params *p, const int (&patch)[10], const int (&search)[10])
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

    const float s = p->p[kStrengthRow][0];
    const float f = p->previewscalingfactor;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.filter_width = MP_calcHDLumSharpenFilterWidth(s, f);
    block.patch_weight_width = 1.0f;
    block.float_copy = copy;
    block.geometry_row = kGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre2_calcPixelHDLumSharpen, params);
    MP_RunRowStage(MP_TaskPre1_calcPixelHDLumSharpen, params, h);

    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_SetLayerFields(block, p, kLayerRow);
    const MP_NlmQuality quality = qualityOf(p->p[kQualityRow][0], patch, search);
    block.patch_radius = quality.patch_radius;
    block.search_radius = quality.search_radius;
    MP_TaskFunction task;
    if (block.patch_radius == 1)
        task = full ? MP_Task_calcPixelHDLumSharpenk1 : MP_Task_calcPixelHDLumSharpenk1Reduced;
    else
        task = full ? MP_Task_calcPixelHDLumSharpenk2 : MP_Task_calcPixelHDLumSharpenk2Reduced;
    MP_RunNlmColumnBlocks(task, params, w, h);
    return 0;
}

} // namespace

float MP_calcHDLumSharpenFilterWidth(float strength, float scale)
{
    return 0.000001f + (0.09f * strength * strength * scale) * (1.0f - std::pow(1.0f - scale, 0.5f));
}

MP_NlmQuality MP_calcHDLumSharpenQuality(float quality, bool uhd)
{
    return uhd ? qualityOf(quality, kUHDPatch, kUHDSearch) : qualityOf(quality, kHDPatch, kHDSearch);
}

// Column blocks of the main pass: B = max(1, trunc(width / (64 n))); the n
// tasks of block b take the columns x0 + r, x0 + r + n, ... below x1, all rows.
void MP_RunNlmColumnBlocks(MP_TaskFunction task, TaskFuncParams params, int width, int height)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    int blocks = static_cast<int>(static_cast<float>(width) / static_cast<float>(64 * n));
    blocks = std::max(1, blocks);
    const float fw = static_cast<float>(width);
    const float fb = static_cast<float>(blocks);
    params.SetRange(0, height);
    params.SetPart(0, n);
    for (int b = 0; b < blocks; ++b) {
        const int x0 = static_cast<int>(fw * (static_cast<float>(b) / fb));
        const int x1 = b + 1 == blocks ? width : static_cast<int>(fw * (static_cast<float>(b + 1) / fb));
        if (x0 < x1) {
            for (int r = 0; r < n && x0 + r < x1; ++r) {
                params.extra = static_cast<uint64_t>(static_cast<uint32_t>(x0 + r))
                             | (static_cast<uint64_t>(static_cast<uint32_t>(x1)) << 32);
                C_AddTask(task, params);
            }
            C_WaitTasks();
        }
        C_AddMessage(_category, _progressstart + (static_cast<float>(b + 1) / fb) * _progressdelta);
    }
}

void MP_TaskPre2_calcPixelHDLumSharpen(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    MP_FillNlmWeightTable(first, end, block->filter_width);
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTable(first, end, MP_temp2_table, c[0], c[2], c[4], c[6], c[8], c[10], c[1], c[3], c[5], c[7],
                        c[9], c[11]);
}

void MP_TaskPre1_calcPixelHDLumSharpen(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }

MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk1(TaskFuncParams params) { runPatchTask<1, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk2(TaskFuncParams params) { runPatchTask<2, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk1Reduced(TaskFuncParams params) { runPatchTask<1, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk2Reduced(TaskFuncParams params) { runPatchTask<2, false>(params); }

int MP_calcPixelHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runLumSharpen(width, height, src, dst, srcItemSize, dstItemSize, p, kHDPatch, kHDSearch);
}

int MP_calcPixelUHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runLumSharpen(width, height, src, dst, srcItemSize, dstItemSize, p, kUHDPatch, kUHDSearch);
}
