#pragma once
// What every non-local-means patch task shares: the patch weights, the
// weight-table lookup, the luminance mix factor, the geometry of one patch
// diamond and its search window over the NLM float copy, the pixel over that
// window and the walk of a task over its columns. The colour and the
// luminance tasks differ only in what a candidate adds (their measures).

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_nlm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr int MP_NLM_PATCH_SIDE = 2 * MP_NLM_MAX_PATCH_RADIUS + 1;

// Patch weights g(dx, dy) = exp(-(dx^2 + dy^2) / a^2) at [dy + 5][dx + 5].
struct MP_NlmPatchWeights
{
    float g[MP_NLM_PATCH_SIDE][MP_NLM_PATCH_SIDE];
    explicit MP_NlmPatchWeights(float a)
    {
        const float inv = 1.0f / (a * a);
        for (int dy = -MP_NLM_MAX_PATCH_RADIUS; dy <= MP_NLM_MAX_PATCH_RADIUS; ++dy)
            for (int dx = -MP_NLM_MAX_PATCH_RADIUS; dx <= MP_NLM_MAX_PATCH_RADIUS; ++dx)
                g[dy + MP_NLM_MAX_PATCH_RADIUS][dx + MP_NLM_MAX_PATCH_RADIUS] =
                    std::exp(-static_cast<float>(dx * dx + dy * dy) * inv);
    }
    float at(int dx, int dy) const { return g[dy + MP_NLM_MAX_PATCH_RADIUS][dx + MP_NLM_MAX_PATCH_RADIUS]; }
};

// Mix factor of luminance y: the curve table at trunc(65535 y) modulo 65536.
inline float MP_NlmMixFactor(float y)
{
    const float v = 65535.0f * y;
    if (!(v > -2.0e9f && v < 2.0e9f))
        return 0.0f;
    return MP_temp2_table[static_cast<int>(v) & 0xFFFF];
}

// The weight table at a distance already scaled to 0..65535; anything beyond
// (luminance weights summing above 1) or not a number reads the last entry,
// anything not above 0 the first.
inline float MP_NlmLookupWeight(float d)
{
    if (!(d < 65535.0f))
        return MP_temp_table[65535];
    return MP_temp_table[d > 0.0f ? static_cast<int>(d) : 0];
}
inline MP_v8f MP_NlmLookupWeight(MP_v8f d)
{
    const MP_v8f big = MP_Splat<MP_v8f>(65535.0f);
    const MP_v8f zero{};
    const MP_v8f clamped = d < big ? (d > zero ? d : zero) : big;
    const MP_v8i index = __builtin_convertvector(clamped, MP_v8i);
    MP_v8f w;
    for (int i = 0; i < MP_V8; ++i)
        w[i] = MP_temp_table[index[i]];
    return w;
}

// v with the lanes outside first..last set to 0.
inline MP_v8f MP_NlmKeepLanes(MP_v8f v, int first, int last)
{
    for (int i = 0; i < MP_V8; ++i)
        if (i < first || i > last)
            v[i] = 0.0f;
    return v;
}

// One patch diamond of radius K (|dx| + |dy| <= K) and the search diamond of
// radius L <= MaxSearch around a pixel of the float copy, as offsets into its
// planes (column by column). The unclipped patch weights are normalised once,
// g' = 65535 g / sum g.
template <int K, int MaxSearch>
class MP_NlmPatchWindow
{
public:
    static constexpr int kPatch = 2 * K * K + 2 * K + 1;
    static constexpr int kMaxCandidates = 2 * MaxSearch * MaxSearch + 2 * MaxSearch + 1;

    MP_NlmPatchWindow(const STaskParamsV *block, const MP_NlmPatchWeights &weights)
        : m_weights(weights), m_planes(block->float_copy, block->width, block->height),
          m_L(block->search_radius < 0 ? 0 : (block->search_radius > MaxSearch ? MaxSearch : block->search_radius))
    {
        const ptrdiff_t h = m_planes.height;
        float sum = 0.0f;
        int n = 0;
        for (int dy = -K; dy <= K; ++dy)
            for (int dx = -(K - AbsInt(dy)); dx <= K - AbsInt(dy); ++dx) {
                m_offset[n] = dx * h + dy;
                m_g[n] = weights.at(dx, dy);
                sum += m_g[n];
                ++n;
            }
        const float scale = 65535.0f / sum;
        for (int i = 0; i < kPatch; ++i)
            m_g[i] *= scale;
        int c = 0;
        for (int dy = -m_L; dy <= m_L; ++dy) {
            const int l = m_L - AbsInt(dy);
            for (int dx = -l; dx <= l; ++dx) {
                m_candidate[c] = dx * h + dy;
                m_cdx[c] = static_cast<int16_t>(dx);
                m_cdy[c] = static_cast<int16_t>(dy);
                ++c;
            }
        }
        m_candidates = c;
        m_xLast = m_planes.width - 1 - K;
        m_yLast = m_planes.height - 1 - K;
    }

    const MP_NlmPlanes &Planes() const { return m_planes; }

    // True when the patch of pixel (x, y) lies inside the picture. Such
    // pixels use the normalised patch weights; their window holds the
    // candidates whose patch lies inside the picture as well (all of them
    // away from the border).
    bool WholePatch(int x, int y) const { return WholePatchColumn(x) && y >= K && y <= m_yLast; }
    bool WholePatchColumn(int x) const { return x >= K && x <= m_xLast; }
    int FirstWholePatchRow() const { return K; }
    int WholePatchRowEnd() const { return m_yLast + 1; }

    // The patch of a pixel near the picture's edges, clipped to the picture:
    // the offsets of its pixels into the planes, their weights and the scale
    // 65535 / (sum of those weights) of the distances measured with them.
    struct SClippedPatch
    {
        ptrdiff_t offset[kPatch];
        float g[kPatch];
        int count = 0;
        float scale = 0.0f;
        int ky0 = 0, ky1 = 0, kx0 = 0, kx1 = 0; // the clipped row and column offsets
    };

    // Clips the patch of pixel (x, y): rows ky0 = max(0, y - K) - y ..
    // ky1 = min(height - 1, y + K) - y, row dy holding the columns from
    // max(-(K - |dy|), kx0) to min(K - |dy|, kx1), kx0 and kx1 clipped alike.
    void ClipPatch(int x, int y, SClippedPatch &patch) const
    {
        const int w = m_planes.width;
        const int h = m_planes.height;
        patch.ky0 = std::max(0, y - K) - y;
        patch.ky1 = std::min(h - 1, y + K) - y;
        patch.kx0 = std::max(0, x - K) - x;
        patch.kx1 = std::min(w - 1, x + K) - x;
        int count = 0;
        float sum = 0.0f;
        for (int dy = patch.ky0; dy <= patch.ky1; ++dy) {
            const int half = K - AbsInt(dy);
            for (int dx = std::max(-half, patch.kx0); dx <= std::min(half, patch.kx1); ++dx) {
                patch.offset[count] = static_cast<ptrdiff_t>(dx) * h + dy;
                patch.g[count] = m_weights.at(dx, dy);
                sum += patch.g[count];
                ++count;
            }
        }
        patch.count = count;
        patch.scale = 65535.0f / sum;
    }

    // Calls visit(at) with the plane index of every candidate of the window
    // of pixel (x, y) whose patch, taken with the clipped offsets, lies
    // inside the picture: rows from max(0, y - L + ky0) - ky0 to
    // min(height - 1, y + L + ky1) - ky1, in row y' with l = L - |y' - y| the
    // columns from max(0, x - l + kx0) - kx0 to min(width - 1, x + l + kx1) -
    // kx1; row by row from the top, each row from the left.
    template <typename F>
    void ForEachClippedCandidate(int x, int y, const SClippedPatch &patch, F &&visit) const
    {
        const int w = m_planes.width;
        const int h = m_planes.height;
        const int yFirst = std::max(0, y - m_L + patch.ky0) - patch.ky0;
        const int yLast = std::min(h - 1, y + m_L + patch.ky1) - patch.ky1;
        for (int yc = yFirst; yc <= yLast; ++yc) {
            const int l = m_L - AbsInt(yc - y);
            const int xFirst = std::max(0, x - l + patch.kx0) - patch.kx0;
            const int xLast = std::min(w - 1, x + l + patch.kx1) - patch.kx1;
            for (int xc = xFirst; xc <= xLast; ++xc)
                visit(m_planes.at(xc, yc));
        }
    }

    // For the lanes rows y .. y + lanes - 1 of column x, all with whole
    // patches: whether candidate n of the window has a whole patch for any
    // lane, and the lanes first .. last for which it has. rowsInside tells
    // that the windows of all lanes stay clear of the top and bottom rows
    // (WindowRowsInside).
    bool CandidateLanes(int x, int y, int n, int lanes, bool rowsInside, int &first, int &last) const
    {
        const int xc = x + m_cdx[n];
        if (xc < K || xc > m_xLast)
            return false;
        first = 0;
        last = lanes - 1;
        if (!rowsInside) {
            const int yc = y + m_cdy[n];
            first = std::max(0, K - yc);
            last = std::min(lanes - 1, m_yLast - yc);
        }
        return first <= last;
    }
    bool WindowRowsInside(int y, int lanes) const { return y - m_L >= K && y + lanes - 1 + m_L <= m_yLast; }

    // The whole patch around centre in one plane, for one pixel (float) or
    // eight rows of a column (MP_v8f).
    template <typename T>
    void LoadPatch(const float *centre, T (&patch)[kPatch]) const
    {
        for (int i = 0; i < kPatch; ++i)
            patch[i] = MP_Lanes<T>(centre + m_offset[i]);
    }

    // The distance sums g'_i (p_i - patch_i)^2 of the whole patches around
    // the candidates in the same planes, already scaled to 0..65535: one
    // plane or several at once (one pass over the patch, each sum in its own
    // order).
    template <typename T, int N>
    void PatchDistances(const float *const (&candidate)[N], const T (&patch)[N][kPatch], T (&d)[N]) const
    {
        for (int c = 0; c < N; ++c)
            d[c] = T{};
        for (int i = 0; i < kPatch; ++i)
            for (int c = 0; c < N; ++c) {
                const T e = MP_Lanes<T>(candidate[c] + m_offset[i]) - patch[c][i];
                d[c] += m_g[i] * (e * e);
            }
    }

    // Calls visit(o, first, last) for the candidates of the window of pixel
    // (x, y) (float) or of the eight rows from it (MP_v8f), all with whole
    // patches, in window order, top row first: o the candidate's offset in
    // the planes, first .. last the lanes whose candidate patch lies inside.
    // A lane outside reads the zeroed margins of the copy; its weight is to
    // be set to 0 (KeepLanes), as adding 0 leaves a sum's bits as they are.
    template <typename T, typename F>
    void ForEachWholeCandidate(int x, int y, F &&visit) const
    {
        constexpr int kLanes = MP_LaneCount<T>;
        const bool rowsInside = WindowRowsInside(y, kLanes);
        for (int n = 0; n < m_candidates; ++n) {
            int first = 0, last = kLanes - 1;
            if (CandidateLanes(x, y, n, kLanes, rowsInside, first, last))
                visit(m_candidate[n], first, last);
        }
    }
    template <typename T>
    static T KeepLanes(T w, int first, int last)
    {
        if constexpr (MP_LaneCount<T> > 1) {
            if (first > 0 || last < MP_LaneCount<T> - 1)
                return MP_NlmKeepLanes(w, first, last);
        }
        return w;
    }

    // The clipped patch around entry centre of one plane, and the distances
    // of the ones around entry at to such patches, one plane or several at
    // once, scaled to 0..65535.
    static void LoadClippedPatch(const float *plane, size_t centre, const SClippedPatch &patch, float (&p)[kPatch])
    {
        for (int i = 0; i < patch.count; ++i)
            p[i] = plane[centre + patch.offset[i]];
    }
    template <int N>
    static void ClippedDistances(const float *const (&plane)[N], size_t at, const SClippedPatch &patch,
                                 const float (&p)[N][kPatch], float (&d)[N])
    {
        for (int c = 0; c < N; ++c)
            d[c] = 0.0f;
        for (int i = 0; i < patch.count; ++i)
            for (int c = 0; c < N; ++c) {
                const float e = plane[c][at + patch.offset[i]] - p[c][i];
                d[c] += patch.g[i] * (e * e);
            }
        for (int c = 0; c < N; ++c)
            d[c] *= patch.scale;
    }

protected:
    static int AbsInt(int v) { return v < 0 ? -v : v; }

    const MP_NlmPatchWeights &m_weights;
    MP_NlmPlanes m_planes;
    int m_L;
    ptrdiff_t m_offset[kPatch];
    float m_g[kPatch];
    ptrdiff_t m_candidate[kMaxCandidates];
    int16_t m_cdx[kMaxCandidates];
    int16_t m_cdy[kMaxCandidates];
    int m_candidates = 0;
    int m_xLast = 0;
    int m_yLast = 0;
};

// The per-pixel work of a patch task over the window of radius up to
// MaxSearch: Measure says what a candidate adds (its Sums<T> for one pixel
// or eight, WholePatch and Border filling them, finish turning them into the
// result), the window where the candidates lie.
template <int K, int MaxSearch, typename Measure>
class MP_NlmPatchPixel : public MP_NlmPatchWindow<K, MaxSearch>
{
    using Window = MP_NlmPatchWindow<K, MaxSearch>;

public:
    using Window::Window;
    using LaneSums = typename Measure::template Sums<MP_v8f>;

    // The result of pixel (x, y) with value c; false when its window held no
    // weight (the pixel stays as it was).
    bool Filter(int x, int y, MP_RGBf c, MP_RGBf &result) const
    {
        typename Measure::template Sums<float> sums;
        if (Window::WholePatch(x, y))
            Measure::WholePatch(*this, x, y, sums);
        else
            Measure::Border(*this, x, y, c, sums);
        const MP_NlmPlanes &planes = Window::Planes();
        return Measure::finish(sums, 0, planes.y[planes.at(x, y)], c, result);
    }

    // Sums of the eight pixels (x, y) .. (x, y + 7), all with whole patches.
    void WholePatchLanes(int x, int y, LaneSums &sums) const { Measure::WholePatch(*this, x, y, sums); }

    // The result of lane `lane` of the sums, as Filter.
    static bool finish(const LaneSums &sums, int lane, float luminance, MP_RGBf c, MP_RGBf &result)
    {
        return Measure::finish(sums, lane, luminance, c, result);
    }
};

// Writes pixel (x, y) of a patch task with value c and result r: o is the
// region-shape opacity (1 without shapes), changed tells whether the window
// gave a result. The full task blends r over c by layer method and opacity,
// then by o.
template <bool Full>
inline void MP_StoreNlmPixel(const STaskParamsV *block, int x, int y, MP_RGBf c, MP_RGBf r, bool changed, float o)
{
    uint16_t *d = block->DestinationPixel(x, y);
    if (Full && changed) {
        r = MP_calcLayerMethodOpacity(block->layer_method, c, r, block->opacity);
        if (o < 1.0f)
            r = MP_calcGeometryMethodBlend(c, r, o);
    }
    MP_StorePixel(d, r);
}

// The walk of a patch task over the rows yBegin .. yEnd - 1 of one column:
// pixels whose patch leaves the picture one at a time, the others eight rows
// at a time, each with the region-shape opacity of the full task (a pixel
// outside every shape keeps its value). Pixel gives Filter(x, y, c, r) and
// finish(sums, lane, luminance, c, r) over its LaneSums (both false when the
// window held no weight) and WholePatchLanes(x, y, sums).
template <typename Pixel, bool Full>
class MP_NlmColumnWalk
{
public:
    MP_NlmColumnWalk(const STaskParamsV *block, const MP_Params *p, const Pixel &pixel)
        : m_block(block), m_p(p), m_pixel(pixel), m_planes(pixel.Planes()),
          m_geometry(Full && p->geometry_needed != 0)
    {
    }

    void Run(int x, int yBegin, int yEnd) const
    {
        const int laneBegin = std::max(yBegin, m_pixel.FirstWholePatchRow());
        const int laneEnd = std::min(yEnd, m_pixel.WholePatchRowEnd());
        // The rows above laneBegin one at a time, then eight at a time up to
        // laneEnd, the rest one at a time. One loop with one call of each
        // path, so that a task carries each of them (and the finishing by
        // layer mode they hold) once.
        const bool whole = m_pixel.WholePatchColumn(x);
        for (int y = yBegin; y < yEnd; ++y) {
            if (whole && y >= laneBegin) {
                while (y < laneEnd) {
                    int y0 = y;
                    if (y + MP_V8 > laneEnd) {
                        // The last rows of the range as the tail of a group
                        // that starts further up: a lane gives the bits a
                        // single pixel gives, at an eighth of the cost, and
                        // the rows above are only read.
                        if (laneEnd - MP_V8 < m_pixel.FirstWholePatchRow())
                            break;
                        y0 = laneEnd - MP_V8;
                    }
                    lanes(x, y0, y);
                    y = y0 + MP_V8;
                }
                if (y >= yEnd)
                    break;
            }
            single(x, y);
        }
    }

private:
    float opacityAt(int x, int y) const
    {
        return m_geometry ? MP_calcGeometryMethodOpacity(x, y, m_block->width, m_block->height,
                                                         m_block->geometry_row, m_p)
                          : 1.0f;
    }
    MP_RGBf colourAt(int x, int y) const
    {
        const size_t at = m_planes.at(x, y);
        return MP_RGBf{m_planes.r[at], m_planes.g[at], m_planes.b[at]};
    }

    // One pixel through the general path (clipped or not).
    void single(int x, int y) const
    {
        const MP_RGBf c = colourAt(x, y);
        const float o = opacityAt(x, y);
        if (!(o > 0.0f)) {
            MP_StorePixel(m_block->DestinationPixel(x, y), c);
            return;
        }
        MP_RGBf r = c;
        const bool changed = m_pixel.Filter(x, y, c, r);
        MP_StoreNlmPixel<Full>(m_block, x, y, c, r, changed, o);
    }

    // Eight rows of column x from row y0 at once, stored from row `from` on.
    void lanes(int x, int y0, int from) const
    {
        float o[MP_V8];
        bool any = false;
        for (int j = 0; j < MP_V8; ++j) {
            o[j] = opacityAt(x, y0 + j);
            any = any || o[j] > 0.0f;
        }
        typename Pixel::LaneSums sums;
        if (any)
            m_pixel.WholePatchLanes(x, y0, sums);
        for (int j = from - y0; j < MP_V8; ++j) {
            const int y = y0 + j;
            const MP_RGBf c = colourAt(x, y);
            if (!(o[j] > 0.0f)) {
                MP_StorePixel(m_block->DestinationPixel(x, y), c);
                continue;
            }
            MP_RGBf r = c;
            const bool changed = Pixel::finish(sums, j, m_planes.y[m_planes.at(x, y)], c, r);
            MP_StoreNlmPixel<Full>(m_block, x, y, c, r, changed, o[j]);
        }
    }

    const STaskParamsV *m_block;
    const MP_Params *m_p;
    const Pixel &m_pixel;
    const MP_NlmPlanes &m_planes;
    bool m_geometry;
};

// A patch task over the columns xFirst, xFirst + xStride, ... below xEnd and
// the rows of its range (word 1), each column from the top.
template <typename Pixel, bool Full>
void MP_RunNlmPatchColumns(TaskFuncParams params, int xFirst, int xEnd, int xStride)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_NlmPatchWeights weights(block->patch_weight_width);
    const Pixel pixel(block, weights);
    const MP_NlmColumnWalk<Pixel, Full> walk(block, static_cast<const MP_Params *>(params.aux), pixel);
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    const int xStop = std::min(xEnd, block->width);
    for (int x = std::max(xFirst, 0); x < xStop; x += xStride)
        walk.Run(x, yBegin, yEnd);
}
