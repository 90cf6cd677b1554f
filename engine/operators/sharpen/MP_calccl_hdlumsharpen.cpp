// Non-local-means luminance sharpening (HD and UHD search windows).
//
// Every pixel is compared, by the luminance patch around it, with the pixels
// of a diamond search window; their colours are averaged with weights that
// fall steeply with the patch difference, and the pixel is pushed away from
// that average. The main pass runs in column blocks: the n tasks of a block
// take interleaved columns over all rows.
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStrengthRow = 0;
constexpr int kQualityRow = 1;
constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
constexpr float kC = 1.52590219e-05f;

// Limits of the patch tasks: patch radius 0..5 (11 x 11 patch weights),
// search radius 0..40 (3,281 candidates in 81 rows).
constexpr int kMaxPatchRadius = 5;
constexpr int kMaxSearchRadius = 40;
constexpr int kMaxCandidates = 2 * kMaxSearchRadius * kMaxSearchRadius + 2 * kMaxSearchRadius + 1;
constexpr int kPatchSide = 2 * kMaxPatchRadius + 1;

constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kUHDPatch[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kUHDSearch[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

inline int absInt(int v) { return v < 0 ? -v : v; }

// Weight-table index of a distance already scaled to 0..65535; anything
// beyond (luminance weights summing above 1) or not a number reads the last
// entry.
inline int weightIndex(float scaled)
{
    if (!(scaled < 65535.0f))
        return 65535;
    return scaled > 0.0f ? static_cast<int>(scaled) : 0;
}

// Mix factor of luminance y: the curve table at trunc(65535 y) modulo 65536.
inline float mixFactor(float y)
{
    const float v = 65535.0f * y;
    if (!(v > -2.0e9f && v < 2.0e9f))
        return 0.0f;
    return MP_temp2_table[static_cast<int>(v) & 0xFFFF];
}

// Patch weights g(dx, dy) = exp(-(dx^2 + dy^2) / a^2) at [dy + 5][dx + 5].
struct PatchWeights
{
    float g[kPatchSide][kPatchSide];
    explicit PatchWeights(float a)
    {
        const float inv = 1.0f / (a * a);
        for (int dy = -kMaxPatchRadius; dy <= kMaxPatchRadius; ++dy)
            for (int dx = -kMaxPatchRadius; dx <= kMaxPatchRadius; ++dx)
                g[dy + kMaxPatchRadius][dx + kMaxPatchRadius] =
                    std::exp(-static_cast<float>(dx * dx + dy * dy) * inv);
    }
    float at(int dx, int dy) const { return g[dy + kMaxPatchRadius][dx + kMaxPatchRadius]; }
};

// Per-pixel work shared by the full and the reduced patch tasks.
template <int K>
class CPatchPixel
{
public:
    static constexpr int kPatch = 2 * K * K + 2 * K + 1;

    CPatchPixel(const STaskParamsV *block, const PatchWeights &weights)
        : m_weights(weights), m_w(block->width), m_h(block->height),
          m_L(std::clamp(block->search_radius, 0, kMaxSearchRadius)), m_fc(block->float_copy)
    {
        // Unclipped diamond, weights normalised once: g' = 65535 g / G.
        float sum = 0.0f;
        int n = 0;
        for (int dy = -K; dy <= K; ++dy)
            for (int dx = -(K - absInt(dy)); dx <= K - absInt(dy); ++dx) {
                m_offset[n] = (static_cast<ptrdiff_t>(dy) * m_w + dx) * 4 + 3;
                m_g[n] = weights.at(dx, dy);
                sum += m_g[n];
                ++n;
            }
        const float scale = 65535.0f / sum;
        for (int i = 0; i < kPatch; ++i)
            m_g[i] *= scale;
        int c = 0;
        for (int dy = -m_L; dy <= m_L; ++dy) {
            const int l = m_L - absInt(dy);
            for (int dx = -l; dx <= l; ++dx)
                m_candidate[c++] = (static_cast<ptrdiff_t>(dy) * m_w + dx) * 4;
        }
        m_candidates = c;
    }

    // The sharpened colour of pixel (x, y): r = c + 1.2 v (c - m) with m the
    // non-local average of its window. The average is accumulated as
    // differences to c, so that a window of equal colours gives m = c and
    // r = c exactly. Returns false when the window held no weight (the
    // pixel stays as it was).
    bool Sharpen(int x, int y, MP_RGBf c, MP_RGBf &result)
    {
        Sums sums;
        const int reach = m_L + K;
        if (x - reach >= 0 && x + reach <= m_w - 1 && y - reach >= 0 && y + reach <= m_h - 1)
            interior(x, y, c, sums);
        else
            border(x, y, c, sums);
        if (!(sums.w > 0.0f))
            return false;
        const float v = mixFactor(m_fc[(static_cast<size_t>(y) * m_w + x) * 4 + 3]);
        const float gain = (1.2f * v) / sums.w;
        result = MP_RGBf{c.r - gain * sums.r, c.g - gain * sums.g, c.b - gain * sums.b};
        return true;
    }

private:
    // Sum of the weights and of the weighted differences candidate - c.
    struct Sums
    {
        float w = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
        void Add(float weight, const float *cand, MP_RGBf c)
        {
            w += weight;
            r += weight * (cand[0] - c.r);
            g += weight * (cand[1] - c.g);
            b += weight * (cand[2] - c.b);
        }
    };

    void interior(int x, int y, MP_RGBf c, Sums &sums)
    {
        const float *centre = m_fc + (static_cast<size_t>(y) * m_w + x) * 4;
        float pv[kPatch];
        for (int i = 0; i < kPatch; ++i)
            pv[i] = centre[m_offset[i]];
        for (int n = 0; n < m_candidates; ++n) {
            const float *cand = centre + m_candidate[n];
            float d = 0.0f;
            for (int i = 0; i < kPatch; ++i) {
                const float diff = cand[m_offset[i]] - pv[i];
                d += m_g[i] * (diff * diff);
            }
            m_index[n] = weightIndex(d);
        }
        for (int n = 0; n < m_candidates; ++n)
            sums.Add(MP_temp_table[m_index[n]], centre + m_candidate[n], c);
    }

    void border(int x, int y, MP_RGBf c, Sums &sums)
    {
        // Patch clipped to the picture; the same offsets serve every candidate.
        const int ky0 = std::max(0, y - K) - y;
        const int ky1 = std::min(m_h - 1, y + K) - y;
        const int kx0 = std::max(0, x - K) - x;
        const int kx1 = std::min(m_w - 1, x + K) - x;
        ptrdiff_t offset[kPatch];
        float g[kPatch];
        float pv[kPatch];
        int count = 0;
        float sum = 0.0f;
        const float *centre = m_fc + (static_cast<size_t>(y) * m_w + x) * 4;
        for (int dy = ky0; dy <= ky1; ++dy) {
            const int half = K - absInt(dy);
            for (int dx = std::max(-half, kx0); dx <= std::min(half, kx1); ++dx) {
                offset[count] = (static_cast<ptrdiff_t>(dy) * m_w + dx) * 4 + 3;
                g[count] = m_weights.at(dx, dy);
                pv[count] = centre[offset[count]];
                sum += g[count];
                ++count;
            }
        }
        const float scale = 65535.0f / sum;
        const int yFirst = std::max(0, y - m_L + ky0) - ky0;
        const int yLast = std::min(m_h - 1, y + m_L + ky1) - ky1;
        for (int yc = yFirst; yc <= yLast; ++yc) {
            const int l = m_L - absInt(yc - y);
            const int xFirst = std::max(0, x - l + kx0) - kx0;
            const int xLast = std::min(m_w - 1, x + l + kx1) - kx1;
            const float *row = m_fc + static_cast<size_t>(yc) * m_w * 4;
            for (int xc = xFirst; xc <= xLast; ++xc) {
                const float *cand = row + static_cast<size_t>(xc) * 4;
                float d = 0.0f;
                for (int i = 0; i < count; ++i) {
                    const float diff = cand[offset[i]] - pv[i];
                    d += g[i] * (diff * diff);
                }
                sums.Add(MP_temp_table[weightIndex(d * scale)], cand, c);
            }
        }
    }

    const PatchWeights &m_weights;
    int m_w;
    int m_h;
    int m_L;
    const float *m_fc;
    ptrdiff_t m_offset[kPatch];
    float m_g[kPatch];
    ptrdiff_t m_candidate[kMaxCandidates];
    int m_index[kMaxCandidates];
    int m_candidates = 0;
};

template <int K, bool Full>
void runPatchTask(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const PatchWeights weights(block->patch_weight_width);
    CPatchPixel<K> pixel(block, weights);
    const int first = static_cast<int32_t>(static_cast<uint32_t>(params.extra));
    const int end = std::min(static_cast<int>(static_cast<uint32_t>(params.extra >> 32)), block->width);
    const int stride = std::max(1, params.PartCount());
    const int yEnd = std::min(params.End(), block->height);
    const size_t dstStep = block->DestinationStep();
    const bool geometry = Full && p->geometry_needed != 0;
    for (int x = std::max(first, 0); x < end; x += stride) {
        for (int y = std::max(params.First(), 0); y < yEnd; ++y) {
            const float *f = block->float_copy + (static_cast<size_t>(y) * block->width + x) * 4;
            const MP_RGBf c{f[0], f[1], f[2]};
            uint16_t *d = block->DestinationRow(y) + static_cast<size_t>(x) * dstStep;
            float o = 1.0f;
            if (geometry) {
                o = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                if (!(o > 0.0f)) {
                    MP_StorePixel(d, c);
                    continue;
                }
            }
            MP_RGBf r = c;
            const bool changed = pixel.Sharpen(x, y, c, r);
            if (Full && changed) {
                r = MP_calcLayerMethodOpacity(block->layer_method, c, r, block->opacity);
                if (o < 1.0f)
                    r = MP_calcGeometryMethodBlend(c, r, o);
            }
            MP_StorePixel(d, r);
        }
    }
}

// Quality index trunc(9 q + 0.1), kept within the 10-entry tables.
MP_NlmQuality qualityOf(float q, const int (&patch)[10], const int (&search)[10])
{
    const float scaled = 9.0f * q;
    const float indexValue = scaled + 0.1f;
    int index = 0;
    if (indexValue >= 9.0f)
        index = 9;
    else if (indexValue > 0.0f)
        index = static_cast<int>(indexValue);
    return MP_NlmQuality{index, patch[index], search[index]};
}

// Column blocks of the main pass: B = max(1, trunc(width / (64 n))); the n
// tasks of block b take the columns x0 + r, x0 + r + n, ... below x1, all rows.
void runColumnBlocks(MP_TaskFunction task, TaskFuncParams params, int width, int height)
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

int runLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                  unsigned dstItemSize, MP_Params *p, const int (&patch)[10], const int (&search)[10])
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *floatCopy = static_cast<float *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 * sizeof(float)));
    if (!floatCopy)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    const float s = p->p[kStrengthRow][0];
    const float f = p->previewscalingfactor;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.filter_width = MP_calcHDLumSharpenFilterWidth(s, f);
    block.patch_weight_width = 1.0f;
    block.float_copy = floatCopy;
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
    runColumnBlocks(task, params, w, h);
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

void MP_TaskPre2_calcPixelHDLumSharpen(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float hh = block->filter_width;
    const float inv = 1.0f / (hh * hh);
    for (int j = first; j < end; ++j) {
        const float fj = static_cast<float>(j);
        MP_temp_table[j] = std::exp(-((fj * kC) * fj * kC) * inv);
    }
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTable(first, end, MP_temp2_table, c[0], c[2], c[4], c[6], c[8], c[10], c[1], c[3], c[5], c[7],
                        c[9], c[11]);
}

void MP_TaskPre1_calcPixelHDLumSharpen(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        float *f = block->float_copy + static_cast<size_t>(y) * block->width * 4;
        for (int x = 0; x < block->width; ++x, s += srcStep, f += 4) {
            const float r = static_cast<float>(s[0]) * kC;
            const float g = static_cast<float>(s[1]) * kC;
            const float b = static_cast<float>(s[2]) * kC;
            f[0] = r;
            f[1] = g;
            f[2] = b;
            f[3] = (p->lumr * r + p->lumg * g) + p->lumb * b;
        }
    }
}

void MP_Task_calcPixelHDLumSharpenk1(TaskFuncParams params) { runPatchTask<1, true>(params); }
void MP_Task_calcPixelHDLumSharpenk2(TaskFuncParams params) { runPatchTask<2, true>(params); }
void MP_Task_calcPixelHDLumSharpenk1Reduced(TaskFuncParams params) { runPatchTask<1, false>(params); }
void MP_Task_calcPixelHDLumSharpenk2Reduced(TaskFuncParams params) { runPatchTask<2, false>(params); }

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
