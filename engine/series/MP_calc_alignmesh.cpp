#include "engine/series/MP_calc_alignmesh.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_interpol.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_alignstart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct SNode
{
    float x, y;
};

// Nodes per side, row by row.
class CMesh
{
public:
    explicit CMesh(int n) : m_n(n), m_nodes(static_cast<size_t>(n) * n) {}
    SNode &at(int i, int j) { return m_nodes[static_cast<size_t>(i) * m_n + j]; }
    const SNode &at(int i, int j) const { return m_nodes[static_cast<size_t>(i) * m_n + j]; }

private:
    int m_n;
    std::vector<SNode> m_nodes;
};

CMesh RegularMesh(int n, int width, int height)
{
    CMesh mesh(n);
    const float columnStep = static_cast<float>(width) / static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        // The last column lies at width itself; the last row is pulled back
        // onto the picture.
        float y = std::max(0.0f, static_cast<float>(i) * static_cast<float>(height) / static_cast<float>(n - 1));
        if (y >= static_cast<float>(height))
            y = static_cast<float>(height - 1);
        for (int j = 0; j < n; ++j)
            mesh.at(i, j) = {static_cast<float>(j) * columnStep, y};
    }
    return mesh;
}

// One sample of the diamond window: its offset and, for windows that lie
// inside the bitmap, its offset in bytes.
struct SSample
{
    int dx, dy;
    ptrdiff_t offset;
};

std::vector<SSample> DiamondWindow(int k, int width)
{
    std::vector<SSample> window;
    for (int dy = -k; dy <= k; dy += 4) {
        const int half = k - std::abs(dy);
        for (int dx = -half; dx <= half; dx += 4)
            window.push_back({dx, dy, static_cast<ptrdiff_t>(dy) * width + dx});
    }
    return window;
}

inline uint8_t CodeAt(const uint8_t *bitmap, int width, int height, int x, int y)
{
    return bitmap[static_cast<size_t>(std::clamp(y, 0, height - 1)) * static_cast<size_t>(width)
                  + static_cast<size_t>(std::clamp(x, 0, width - 1))];
}

// The five quick-test positions around a centre.
constexpr int kQuickOffsets[5][2] = {{0, -2}, {-2, 0}, {0, 0}, {2, 0}, {0, 2}};

// Looks for every node's reference content in the picture's bitmap and
// moves the node there.
class CNodeSearch
{
public:
    CNodeSearch(const uint8_t *reference, const uint8_t *bitmap, int width, int height, const SDetailLimits &limits)
        : m_reference(reference), m_bitmap(bitmap), m_width(width), m_height(height), m_limits(limits),
          m_window(DiamondWindow(limits.halfWindow, width)), m_patch(m_window.size())
    {
    }

    void Run(const CMesh &regular, CMesh &moved)
    {
        const int n = m_limits.nodes;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int reachY = (i > 0 && i < n - 1) ? m_limits.reachY : 0;
                const int reachX = (j > 0 && j < n - 1) ? m_limits.reachX : 0;
                if (reachX == 0 && reachY == 0)
                    continue; // corners never move
                SearchNode(regular.at(i, j), reachX, reachY, moved.at(i, j));
            }
    }

private:
    void SearchNode(const SNode &node, int reachX, int reachY, SNode &moved)
    {
        const int x = static_cast<int>(node.x);
        const int y = static_cast<int>(node.y);
        for (size_t s = 0; s < m_window.size(); ++s)
            m_patch[s] = CodeAt(m_reference, m_width, m_height, x + m_window[s].dx, y + m_window[s].dy);
        uint8_t quick[5];
        for (int q = 0; q < 5; ++q)
            quick[q] = CodeAt(m_reference, m_width, m_height, x + kQuickOffsets[q][0], y + kQuickOffsets[q][1]);

        const int samples = m_limits.samples;
        const int allowed = samples - m_limits.threshold;
        int best = m_limits.threshold;
        int unchanged = 0;
        for (int ky = 0; ky <= 2 * reachY && best < samples; ++ky) {
            const int dy = MP_AlignOffset(ky);
            const int bestBefore = best;
            for (int kx = 0; kx <= 2 * reachX && best < samples; ++kx) {
                const int dx = MP_AlignOffset(kx);
                const int cx = x + dx;
                const int cy = y + dy;
                if (cx < 0 || cx >= m_width || cy < 0 || cy >= m_height || !QuickMatch(quick, cx, cy))
                    continue;
                const int matches = CountMatches(cx, cy, allowed);
                if (matches > best) {
                    best = matches;
                    moved = {node.x + static_cast<float>(dx), node.y + static_cast<float>(dy)};
                }
            }
            unchanged = best == bestBefore ? unchanged + 1 : 0;
            if (unchanged > MP_align_detail_equallines_stop)
                break;
        }
    }

    bool QuickMatch(const uint8_t quick[5], int cx, int cy) const
    {
        for (int q = 0; q < 5; ++q)
            if (CodeAt(m_bitmap, m_width, m_height, cx + kQuickOffsets[q][0], cy + kQuickOffsets[q][1]) != quick[q])
                return false;
        return true;
    }

    // Matches of the diamond around (cx, cy), stopping once the mismatches
    // reach the allowed number (the candidate cannot win any more).
    int CountMatches(int cx, int cy, int allowed) const
    {
        const int k = m_limits.halfWindow;
        int matches = 0;
        int mismatches = 0;
        const size_t count = m_window.size();
        if (cx - k >= 0 && cx + k < m_width && cy - k >= 0 && cy + k < m_height) {
            const uint8_t *centre = m_bitmap + static_cast<size_t>(cy) * static_cast<size_t>(m_width) + cx;
            for (size_t s = 0; s < count && mismatches < allowed; ++s) {
                if (centre[m_window[s].offset] == m_patch[s])
                    ++matches;
                else
                    ++mismatches;
            }
            return matches;
        }
        for (size_t s = 0; s < count && mismatches < allowed; ++s) {
            if (CodeAt(m_bitmap, m_width, m_height, cx + m_window[s].dx, cy + m_window[s].dy) == m_patch[s])
                ++matches;
            else
                ++mismatches;
        }
        return matches;
    }

    const uint8_t *m_reference;
    const uint8_t *m_bitmap;
    int m_width;
    int m_height;
    SDetailLimits m_limits;
    std::vector<SSample> m_window;
    std::vector<uint8_t> m_patch;
};

// Interior nodes take the weighted mean displacement of their 3 x 3
// neighbourhood (8 centre, 2 edge, 1 corner, / 20), read from the unsmoothed
// mesh; border nodes keep theirs.
void SmoothMesh(const CMesh &regular, CMesh &moved, int n)
{
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 8, 2}, {1, 2, 1}};
    const CMesh found = moved;
    for (int i = 1; i < n - 1; ++i)
        for (int j = 1; j < n - 1; ++j) {
            float sx = 0.0f, sy = 0.0f;
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj) {
                    const float w = static_cast<float>(kWeights[di + 1][dj + 1]);
                    sx += w * (found.at(i + di, j + dj).x - regular.at(i + di, j + dj).x);
                    sy += w * (found.at(i + di, j + dj).y - regular.at(i + di, j + dj).y);
                }
            moved.at(i, j) = {regular.at(i, j).x + sx * 0.05f, regular.at(i, j).y + sy * 0.05f};
        }
}

inline SNode Lerp(const SNode &a, const SNode &b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A triangle by its corners in the regular mesh (r) and the moved mesh (m);
// edges (0, 1) and (2, 3) of the corner lists bound every scan line on the
// left and on the right.
struct STriangle
{
    SNode r[4];
    SNode m[4];
};

// Draws triangles of the moved picture into the output (which holds a copy
// of the picture): each output pixel takes the picture's value at the
// corresponding position of the moved mesh.
class CWarper
{
public:
    CWarper(const uint16_t *picture, uint16_t *output, int width, int height, int interpolate)
        : m_picture(picture), m_output(output), m_width(width), m_height(height), m_bilinear(interpolate >= 1)
    {
    }

    void Draw(const STriangle &t, float top, float bottom)
    {
        const int first = static_cast<int>(top);
        const int last = static_cast<int>(bottom);
        const float span = bottom - top;
        for (int y = std::max(first, 0); y <= last && y < m_height; ++y) {
            const float f = span > 0.0f ? (static_cast<float>(y) - top) / span : 0.0f;
            const SNode left = Lerp(t.r[0], t.r[1], f);
            const SNode right = Lerp(t.r[2], t.r[3], f);
            const SNode sourceLeft = Lerp(t.m[0], t.m[1], f);
            const SNode sourceRight = Lerp(t.m[2], t.m[3], f);
            DrawLine(y, left.x, right.x, sourceLeft, sourceRight);
        }
    }

private:
    void DrawLine(int y, float left, float right, SNode source, const SNode &sourceRight)
    {
        const float length = right - left;
        const float stepX = length > 0.0f ? (sourceRight.x - source.x) / length : 0.0f;
        const float stepY = length > 0.0f ? (sourceRight.y - source.y) / length : 0.0f;
        // The line starts at the integer column below its left end.
        const float back = left - std::floor(left);
        source.x -= back * stepX;
        source.y -= back * stepY;
        const int x0 = static_cast<int>(left);
        const int x1 = std::min(static_cast<int>(right), m_width - 1);
        if (x0 > x1)
            return;
        // The line is drawn only when its start's source row is a row of
        // the picture.
        const bool startInside = m_bilinear
            ? source.y >= 0.0f && source.y <= static_cast<float>(m_height - 1)
            : source.y > -1.0f && static_cast<int>(source.y) < m_height;
        if (!startInside)
            return;
        uint16_t *out = m_output + (static_cast<size_t>(y) * static_cast<size_t>(m_width) + x0) * 3;
        if (m_bilinear) {
            for (int x = x0; x <= x1; ++x, out += 3) {
                const float k = static_cast<float>(x - x0);
                MP_tex2D16intAlignToUShort(m_width, m_height, m_picture, out, source.x + k * stepX,
                                           source.y + k * stepY);
            }
            return;
        }
        // 14-bit fixed point; a source outside the picture keeps the copy.
        // Start and step are rounded to the nearest 1/16,384: a source that
        // lies on a pixel, or a step of one pixel, that came out of the float
        // interpolation a hair too small must not fall to the pixel before
        // (a truncated step of 16,383 would shift every pixel after the first).
        constexpr float kOne = 16384.0f;
        int64_t sx = std::llround(source.x * kOne);
        int64_t sy = std::llround(source.y * kOne);
        const int64_t dx = std::llround(stepX * kOne);
        const int64_t dy = std::llround(stepY * kOne);
        for (int x = x0; x <= x1; ++x, out += 3, sx += dx, sy += dy) {
            if (sx < 0 || sy < 0)
                continue;
            const int64_t px = sx >> 14;
            const int64_t py = sy >> 14;
            if (px >= m_width || py >= m_height)
                continue;
            const uint16_t *in = m_picture + (static_cast<size_t>(py) * static_cast<size_t>(m_width) + px) * 3;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }

    const uint16_t *m_picture;
    uint16_t *m_output;
    int m_width;
    int m_height;
    bool m_bilinear;
};

bool Unmoved(const SNode &r, const SNode &m) { return r.x == m.x && r.y == m.y; }

// Cells row by row, left to right; each split by its diagonal (i, j) -
// (i + 1, j + 1) into the upper-right triangle and then the lower-left one.
// Triangles whose corners did not move keep the copy.
void WarpMesh(CWarper &warper, const CMesh &regular, const CMesh &moved, int n)
{
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const SNode &r00 = regular.at(i, j), &r01 = regular.at(i, j + 1);
            const SNode &r10 = regular.at(i + 1, j), &r11 = regular.at(i + 1, j + 1);
            const SNode &m00 = moved.at(i, j), &m01 = moved.at(i, j + 1);
            const SNode &m10 = moved.at(i + 1, j), &m11 = moved.at(i + 1, j + 1);
            const bool still00 = Unmoved(r00, m00), still11 = Unmoved(r11, m11);
            // Upper right: left end on the diagonal, right end on the right edge.
            if (!(still00 && still11 && Unmoved(r01, m01)))
                warper.Draw({{r00, r11, r01, r11}, {m00, m11, m01, m11}}, r00.y, r11.y);
            // Lower left: left end on the left edge, right end on the diagonal.
            if (!(still00 && still11 && Unmoved(r10, m10)))
                warper.Draw({{r00, r10, r00, r11}, {m00, m10, m00, m11}}, r00.y, r11.y);
        }
}

// A float argument cut to lo..hi; NaN counts as lo.
float ClampArgument(float value, float lo, float hi) { return value >= lo ? std::min(value, hi) : lo; }

} // namespace

int MP_DetailDiamondSamples(int halfWindow)
{
    int samples = 0;
    for (int dy = -halfWindow; dy <= halfWindow; dy += 4)
        samples += ((halfWindow - std::abs(dy)) * 2 + 1) / 4 + 1;
    return samples;
}

SDetailLimits MP_DetailLimits(int width, int height, float windowFactor, float searchPercent, float matchShare,
                              int spacing)
{
    SDetailLimits limits{};
    // Shares beyond the whole picture, and windows beyond the largest, change
    // nothing; clamping first keeps the conversions to int defined.
    const float share = ClampArgument(searchPercent, 0.0f, 100.0f);
    limits.searchLimit = static_cast<int>(static_cast<float>(width + height) * 0.5f * 0.01f * share) + 4;
    limits.matchShare = ClampArgument(matchShare, 0.8f, 0.9999999f);
    const float window = ClampArgument(windowFactor * 54.0f, -10.0f, 54.0f);
    limits.halfWindow = std::min(static_cast<int>(window) + 10, MP_DETAIL_MAX_WINDOW);

    const int64_t s = std::max(1, spacing);
    const int64_t area = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    const double nodes = std::sqrt(static_cast<double>(area / (s * s) + 1));
    limits.nodes = std::clamp(static_cast<int>(nodes), 2, MP_DETAIL_MAX_NODES);

    const float cellWidth = static_cast<float>(width) / static_cast<float>(limits.nodes);
    const float cellHeight = static_cast<float>(height) / static_cast<float>(limits.nodes);
    limits.reachX = std::min(static_cast<int>(0.25f * cellWidth), limits.searchLimit);
    limits.reachY = std::min(static_cast<int>(0.25f * cellHeight), limits.searchLimit);

    limits.samples = MP_DetailDiamondSamples(limits.halfWindow);
    limits.threshold = static_cast<int>(static_cast<float>(limits.samples) * limits.matchShare);
    return limits;
}

int MP_UI_buildAlignmentDetail(void *scratch, const uint16_t *second, uint16_t *picture, int width, int height,
                               int interpolate, float windowFactor, float searchPercent, float matchShare,
                               int spacing, float *before, float *after, const uint8_t *reference)
{
    if (!picture || !second)
        return MP_ALIGN_NO_PICTURE;
    if (!reference)
        return MP_ALIGN_NO_SCRATCH;
    if (width < 1 || height < 1)
        return MP_ALIGN_NO_PICTURE;

    CAlignScratch work(scratch, width, height);
    float congruenceBefore = 0.0f;
    const int start = MP_AlignStart(picture, width, height, reference, work, false, &congruenceBefore);
    if (before && (start == MP_ALIGN_APPLIED || start == MP_ALIGN_ALREADY_ALIGNED))
        *before = congruenceBefore;
    if (start != MP_ALIGN_APPLIED)
        return start;

    const SDetailLimits limits = MP_DetailLimits(width, height, windowFactor, searchPercent, matchShare, spacing);
    const int n = limits.nodes;
    const CMesh regular = RegularMesh(n, width, height);
    CMesh moved = regular;
    CNodeSearch(reference, work.bitmap, width, height, limits).Run(regular, moved);
    if (MP_UI_GetAlignMeshSmooth())
        SmoothMesh(regular, moved, n);

    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    std::memcpy(work.copy, picture, values * sizeof(uint16_t));
    CWarper warper(picture, work.copy, width, height, interpolate);
    WarpMesh(warper, regular, moved, n);

    const float congruenceAfter = MP_AlignMeasure(work.copy, width, height, reference, work);
    if (after)
        *after = congruenceAfter;
    if (!MP_AlignAccepts(congruenceBefore, congruenceAfter))
        return MP_ALIGN_NO_CHANGE;
    std::memcpy(picture, work.copy, values * sizeof(uint16_t));
    return MP_ALIGN_APPLIED;
}

int MP_UI_buildAlignmentMicroDetail(void *scratch, const uint16_t *second, uint16_t *picture, int width,
                                    int height, int interpolate, float *before, float *after,
                                    const uint8_t *reference)
{
    return MP_UI_buildAlignmentDetail(scratch, second, picture, width, height, interpolate, 0.0f, 0.0f, 0.9f, 10,
                                      before, after, reference);
}
