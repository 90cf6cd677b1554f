/*
 * Builds a soft brush in a fixed square window around a picture position and mixes it into 16-bit
 * masks. MP_UI_CalcSPBrush copies the pixels around the position, blurs them, measures edge
 * strengths, and then forms the weights either by a flood fill or by rays that lose energy at
 * edges. The weights stay in one process-wide buffer that the mask functions read, so a brush has
 * to be calculated before it is applied. A parameter block carries the arguments to the row tasks,
 * and the engine lock is held across the stages because they share these buffers.
 */
#include "engine/core/MP_calc_spbrush.h"

#include "engine/core/MP_calc_atomic.h"
#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int N = kSPBrushWindow;
constexpr int C = kSPBrushCentre;
constexpr size_t kCells = static_cast<size_t>(N) * N;

// The brush's engine buffers, for the program's lifetime (zero pages until
// first used).
uint16_t MP_SP_Brush[kCells];
uint16_t MP_SP_BrushPic[kCells * 3];
// Holds edge strengths, not luminance: the largest channel difference of a pixel to its
// neighbours, or 65535 outside the measured disc.
uint16_t MP_SP_BrushLumBase[kCells];
// Energy a ray loses at a pixel, indexed by how far the edge strength exceeds the threshold.
uint16_t MP_SP_BrushEdgeTable[65536];
// The strength g that the edge table was last built for. Since g lies in 0..1, the start value -1
// makes the first calculation build the table.
float MP_SP_BrushEdgeDetect = -1.0f;
// Fill state of each window pixel: 0 open, 1 closed, 2 reached by the fill.
uint8_t MP_SP_BrushDone[kCells];

// Seeds of the fill brush's scanline fill: positions still to be scanned.
// A maze-like edge pattern can need many; the stack grows (and stays grown).
std::vector<uint32_t> &FillSeeds()
{
    static std::vector<uint32_t> seeds = [] {
        std::vector<uint32_t> v;
        v.reserve(8192);
        return v;
    }();
    return seeds;
}
int s_largestFront = 0;

// Arguments shared by all tasks of a stage. Tasks only read the block; the caller changes fields
// such as row0 between stages, so one block serves several stages in turn.
struct SBrushBlock
{
    int x = 0, y = 0, width = 0, height = 0;
    const uint16_t *image = nullptr;
    float g = 0.0f;
    // Radius of the disc in which edge strengths are measured; r below is the radius of the brush
    // itself.
    int q = 0;
    int r = 0;
    int t = 0;
    int rays = 0;
    // Opacity in 14-bit fixed point, 16384 standing for 1.
    int f = 0;
    // Mask operations.
    uint16_t *mask = nullptr;
    const uint16_t *copy = nullptr;
    // Covered window columns u0..u1 - 1 and the first covered window row.
    int u0 = 0, u1 = 0, v0 = 0;
    int target = 0;
    // 1 only raises mask values towards the target, -1 only lowers them.
    int direction = 0;
    int k = 0;
    int row0 = 0; // first window row of a stage over a band of rows
};

void MP_Task_SPBrushEdgeTable(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    // The exponent falls from 1 to 0.75 as g rises, which lifts small excesses. With g = 1 an
    // excess of 4096 costs about 65535 x 0.0625^0.75, or 8192, an eighth of a ray's energy.
    const float e = 1.0f - b.g / 4.0f;
    for (int i = std::max(0, p.First()); i < std::min(65536, p.End()); ++i) {
        const float v = b.g * 65535.0f * std::pow(static_cast<float>(i) / 65535.0f, e);
        MP_SP_BrushEdgeTable[i] = static_cast<uint16_t>(std::min(65535, static_cast<int>(v)));
    }
}

void MP_Task_SPBrushWindow(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    for (int v = b.row0 + p.First(); v < b.row0 + p.End(); ++v) {
        // Window positions beyond the picture repeat its nearest border pixel, so the picture's
        // border does not itself show up as an edge.
        const int iy = MP_iclamp(b.y - C + v, 0, b.height - 1);
        const uint16_t *row = b.image + static_cast<size_t>(iy) * b.width * 3;
        uint16_t *out = MP_SP_BrushPic + static_cast<size_t>(v) * N * 3;
        for (int u = 0; u < N; ++u) {
            const uint16_t *px = row + static_cast<size_t>(MP_iclamp(b.x - C + u, 0, b.width - 1)) * 3;
            out[3 * u] = px[0];
            out[3 * u + 1] = px[1];
            out[3 * u + 2] = px[2];
        }
    }
}

// into[i] = max(into[i], |a[i] - b[i]|) over n values: the channel
// differences of a row against a neighbour row, all channels at once.
inline void MaxDifference(uint16_t *into, const uint16_t *a, const uint16_t *b, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t d = a[i] > b[i] ? static_cast<uint16_t>(a[i] - b[i]) : static_cast<uint16_t>(b[i] - a[i]);
        into[i] = into[i] > d ? into[i] : d;
    }
}

void MP_Task_SPBrushEdges(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    uint16_t channels[3 * N];
    for (int v = b.row0 + p.First(); v < b.row0 + p.End(); ++v) {
        uint16_t *out = MP_SP_BrushLumBase + static_cast<size_t>(v) * N;
        const int m = std::abs(v - C);
        // Outside the disc the strength is set to the maximum, which closes those pixels to the
        // fill and stops rays whenever edge detection is on.
        if (m > b.q) {
            std::fill(out, out + N, uint16_t{65535});
            continue;
        }
        // Half the width of the disc in this row. With q = 5 and m = 3 it is 4, giving columns C -
        // 4 to C + 3.
        const int h = static_cast<int>(std::sqrt(static_cast<float>(b.q * b.q - m * m)));
        const int first = C - h, end = C + h; // columns first .. end - 1
        std::fill(out, out + first, uint16_t{65535});
        std::fill(out + end, out + N, uint16_t{65535});
        const uint16_t *rows[5];
        for (int d = -2; d <= 2; ++d)
            rows[d + 2] = MP_SP_BrushPic + static_cast<size_t>(MP_iclamp(v + d, 0, N - 1)) * N * 3;
        // The largest channel difference to the twelve neighbours: the 3 x 3
        // block and the four at distance two straight out.
        const int n = 3 * (end - first);
        // The rows are interleaved RGB, so a neighbour one column away is three values away and a
        // single pass compares all channels of the row.
        const uint16_t *centre = rows[2] + 3 * first;
        std::fill(channels, channels + n, uint16_t{0});
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    MaxDifference(channels, centre, rows[dy + 2] + 3 * (first + dx), n);
        MaxDifference(channels, centre, rows[0] + 3 * first, n);
        MaxDifference(channels, centre, rows[4] + 3 * first, n);
        // Columns are not clamped as the rows are: the disc has to end at least two columns inside
        // the window, or these reads would leave the row.
        MaxDifference(channels, centre, rows[2] + 3 * (first - 2), n);
        MaxDifference(channels, centre, rows[2] + 3 * (first + 2), n);
        for (int u = first; u < end; ++u) {
            const uint16_t *c = channels + 3 * (u - first);
            out[u] = std::max({c[0], c[1], c[2]});
        }
    }
}

// Rays run on several tasks and overlap, most of all near the centre. The atomic maximum keeps the
// strongest weight whatever the order of the writes; positions outside the window are dropped.
inline void Raise(int u, int v, uint16_t value)
{
    if (u >= 0 && u < N && v >= 0 && v < N)
        MP_AtomicMax16(&MP_SP_Brush[static_cast<size_t>(v) * N + u], value);
}

void MP_Task_SPBrushRays(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    for (int i = p.First(); i < p.End(); ++i) {
        const float a = 6.2831855f * static_cast<float>(i) / static_cast<float>(b.rays);
        // The ray's end point is cut to whole pixels, so it can fall on the centre. With radius 1
        // and six rays, ray 1 has sine 0.87 and cosine 0.5, both cut to 0; such a ray marks just
        // the centre below.
        float ex = -static_cast<float>(static_cast<int>(std::sin(a) * static_cast<float>(b.r)));
        float ey = -static_cast<float>(static_cast<int>(std::cos(a) * static_cast<float>(b.r)));
        const float L = std::sqrt(ex * ex + ey * ey);
        // Marks a plus of five pixels, so that neighbouring rays overlap instead of leaving gaps
        // between them.
        auto mark = [&](int cx, int cy, int value) {
            const uint16_t w = static_cast<uint16_t>(std::min(65535, value));
            Raise(cx, cy - 1, w);
            Raise(cx - 1, cy, w);
            Raise(cx, cy, w);
            Raise(cx + 1, cy, w);
            Raise(cx, cy + 1, w);
        };
        if (!(L > 0.0f)) {
            mark(C, C, (65535 * b.f) >> 14);
            continue;
        }
        ex /= L;
        ey /= L;
        // Loss per one-pixel step, which makes the weight fall linearly to about zero at the end
        // point. For L = 100 it is 655, so after 50 steps without edges D is 65535 - 32750 =
        // 32785.
        const int k = static_cast<int>(65536.0f / L);
        // Direction and position are in 16.16 fixed point; the shift by 16 below gives the pixel.
        const int dx = static_cast<int>(ex * 65536.0f), dy = static_cast<int>(ey * 65536.0f);
        int col = C << 16, row = C << 16;
        int D = 65535;
        while (D > 0) {
            const int cx = col >> 16, cy = row >> 16;
            // A ray leaves the window only past the brush disc.
            if (cx < 0 || cx >= N || cy < 0 || cy >= N)
                break;
            // The pixel is marked before its edge loss is taken, so the edge pixel itself still
            // gets the energy the ray arrived with.
            mark(cx, cy, (D * b.f) >> 14);
            // Edge strengths are kept for the rows the brush radius reaches.
            const int edge = std::abs(cy - C) <= b.r + 3 ? MP_SP_BrushLumBase[static_cast<size_t>(cy) * N + cx] : 65535;
            // With edge detection off the threshold is 65536 and d is at most -1, so even the
            // 65535 outside the disc costs nothing. Otherwise the threshold is positive, which
            // keeps d a valid table index.
            const int d = edge - b.t;
            if (d > 0)
                D -= MP_SP_BrushEdgeTable[d];
            D -= k;
            col += dx;
            row += dy;
        }
    }
}

// Row stage: the fill states of the window (0 a pixel the fill may enter:
// inside the disc and below the edge threshold; 1 closed), the brush cleared.
void MP_Task_SPBrushFillStates(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    const int R2 = std::max(1, b.r * b.r);
    for (int v = b.row0 + p.First(); v < b.row0 + p.End(); ++v) {
        uint8_t *done = MP_SP_BrushDone + static_cast<size_t>(v) * N;
        const uint16_t *edges = MP_SP_BrushLumBase + static_cast<size_t>(v) * N;
        std::memset(done, 1, N);
        const int dv = v - C;
        if (dv * dv > R2)
            continue;
        for (int u = 0; u < N; ++u) {
            const int du = u - C;
            if (du * du + dv * dv <= R2 && edges[u] < b.t)
                done[u] = 0;
        }
    }
}

// Row stage: the paraboloid's weight on every filled pixel.
void MP_Task_SPBrushFillWeights(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    const int R2 = std::max(1, b.r * b.r);
    const float opacity = p.ExtraFloat();
    // The weight is opacity x 65535 x (1 - distance² / r²). At full opacity and radius 100, a
    // pixel 50 columns from the centre gets 7500 x 6.5535, cut to 49151.
    const float scale = opacity * 65535.0f / static_cast<float>(R2);
    for (int v = b.row0 + p.First(); v < b.row0 + p.End(); ++v) {
        const uint8_t *done = MP_SP_BrushDone + static_cast<size_t>(v) * N;
        uint16_t *brush = MP_SP_Brush + static_cast<size_t>(v) * N;
        const int dv = v - C;
        for (int u = 0; u < N; ++u)
            if (done[u] == 2) {
                const int du = u - C;
                brush[u] = static_cast<uint16_t>(static_cast<float>(R2 - du * du - dv * dv) * scale);
            }
    }
    // The centre is written once more without the division by R2, so that rounding in the scale
    // cannot lower the peak. Only the task that owns row C does it.
    if (b.row0 + p.First() <= C && C < b.row0 + p.End())
        MP_SP_Brush[static_cast<size_t>(C) * N + C] = static_cast<uint16_t>(opacity * 65535.0f);
}

// The fill brush: a paraboloid over the pixels of the disc that the centre
// reaches, 4-connected, without crossing a pixel whose edge strength reaches
// the threshold (the centre itself is never tested). The reached set is
// found by a scanline fill, which visits each run once.
void FillBrush(SBrushBlock &b, float opacity)
{
    // The scans read the disc's rows and one row on either side.
    std::memset(MP_SP_Brush, 0, sizeof MP_SP_Brush);
    // Rows farther out keep the states of earlier fills. The two rows prepared beyond the disc on
    // either side are closed, so the scans never get to the stale ones.
    b.row0 = std::max(0, C - b.r - 2);
    MP_RunRowStage(MP_Task_SPBrushFillStates, MP_MakeTaskParams(&b, nullptr), std::min(N, C + b.r + 3) - b.row0);
    uint8_t *done = MP_SP_BrushDone;
    done[static_cast<size_t>(C) * N + C] = 0;
    std::vector<uint32_t> &seeds = FillSeeds();
    seeds.clear();
    // A seed packs the row into the upper 16 bits and the column into the lower 16.
    seeds.push_back(static_cast<uint32_t>(C) << 16 | C);
    size_t deepest = 1;
    // Closed frame: the disc lies inside the window with a margin of 2, so
    // the scans never leave it.
    while (!seeds.empty()) {
        const uint32_t seed = seeds.back();
        seeds.pop_back();
        const int v = static_cast<int>(seed >> 16), u = static_cast<int>(seed & 0xFFFF);
        uint8_t *row = done + static_cast<size_t>(v) * N;
        // A run can be seeded more than once, from above, from below or from separate spans; later
        // seeds find it already filled.
        if (row[u] != 0)
            continue;
        int left = u, right = u;
        while (row[left - 1] == 0)
            --left;
        while (row[right + 1] == 0)
            ++right;
        std::memset(row + left, 2, static_cast<size_t>(right - left + 1));
        // Only the first open pixel of each run next to the span is pushed. Under a span of four
        // with states 0 0 1 0 that gives two seeds, at the first and the fourth pixel. A run that
        // starts left of the span is seeded at its left end and widened when popped.
        for (const int nv : {v - 1, v + 1}) {
            const uint8_t *next = done + static_cast<size_t>(nv) * N;
            for (int x = left; x <= right; ++x)
                if (next[x] == 0 && (x == left || next[x - 1] != 0))
                    seeds.push_back(static_cast<uint32_t>(nv) << 16 | static_cast<uint32_t>(x));
        }
        deepest = std::max(deepest, seeds.size());
    }
    s_largestFront = static_cast<int>(deepest);
    TaskFuncParams params = MP_MakeTaskParams(&b, nullptr);
    params.SetExtraFloat(opacity);
    b.row0 = std::max(0, C - b.r);
    MP_RunRowStage(MP_Task_SPBrushFillWeights, params, std::min(N, C + b.r + 1) - b.row0);
}

// Clamps to 0..1; NaN fails the comparison and becomes 0.
float Unit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

} // namespace

// A stronger setting gives a lower threshold: 1 gives 20, 0.5 about 2,021. Settings below 0.001,
// and NaN, give 65536, which no 16-bit edge strength reaches, so edges are then ignored.
int MP_SPBrushEdgeThreshold(float edgeDetect)
{
    const float e = edgeDetect >= 0.001f ? std::min(edgeDetect, 1.0f) : 0.0f;
    const float g = std::pow(e, 0.166f);
    if (g < 0.001f)
        return 65536;
    return static_cast<int>((1.0f - g) * 16384.0f + (1.0f - 0.99f * g) * 2048.0f);
}

void MP_UI_CalcSPBrush(int mode, int x, int y, int width, int height, const uint16_t *image, float size,
                       float opacity, float edgeDetect, float softness)
{
    CEngineLocker lock;
    // Without a picture the result is an empty brush rather than the previous one.
    if (!image || width <= 0 || height <= 0) {
        std::memset(MP_SP_Brush, 0, sizeof MP_SP_Brush);
        return;
    }
    size = Unit(size);
    opacity = Unit(opacity);
    softness = Unit(softness);
    SBrushBlock b;
    // The centre is held inside the picture here, while the mask functions take positions beyond
    // the border as they are.
    b.x = MP_iclamp(x, 0, width - 1);
    b.y = MP_iclamp(y, 0, height - 1);
    b.width = width;
    b.height = height;
    b.image = image;
    b.r = std::max(1, static_cast<int>(size * 510.0f));

    // The same strength that MP_SPBrushEdgeThreshold derives for itself. The two formulas must
    // stay equal, because the loss table built from g is indexed relative to that threshold.
    const float e = edgeDetect >= 0.001f ? std::min(edgeDetect, 1.0f) : 0.0f;
    b.g = std::pow(e, 0.166f);
    b.t = MP_SPBrushEdgeThreshold(edgeDetect);
    // The table depends on g alone, so moving or resizing the brush reuses it.
    if (b.g != MP_SP_BrushEdgeDetect) {
        MP_SP_BrushEdgeDetect = b.g;
        MP_RunTableStage(MP_Task_SPBrushEdgeTable, MP_MakeTaskParams(&b, nullptr));
    }

    // Only the rows that the pre-blur band and the edge strengths of the
    // disc read are copied; no other window row is read.
    const int s = std::min(C, 514 - b.r);
    b.q = std::max(1, static_cast<int>(509.0f * size));
    b.row0 = std::max(0, std::min(s, C - b.q - 2) - 2);
    MP_RunRowStage(MP_Task_SPBrushWindow, MP_MakeTaskParams(&b, nullptr),
                   std::min(N, std::max(N - s, C + b.q + 3) + 2) - b.row0);
    // The blur works in place on the window copy. It has to follow the copy and precede the edge
    // stage, which would otherwise measure the unblurred pixels.
    if (N - 2 * s > 0) {
        uint16_t *band = MP_SP_BrushPic + static_cast<size_t>(s) * N * 3;
        MP_MT_BlurUnsignedShort3BufferKernelSize(4, 1, N, N - 2 * s, band, band, 6, 6);
    }
    // The fill and the rays read edge strengths up to the brush radius and a
    // little beyond; rows farther out are never read.
    b.row0 = std::max(0, C - b.r - 3);
    // The margin of three rows is the one MP_Task_SPBrushRays tests before it reads a strength;
    // widening that test alone would let rays read rows left from an earlier brush.
    MP_RunRowStage(MP_Task_SPBrushEdges, MP_MakeTaskParams(&b, nullptr), std::min(N, C + b.r + 4) - b.row0);

    if (mode == kSPBrushFill) {
        FillBrush(b, opacity);
    } else {
        // Rays only raise weights, so the old brush must be cleared first. A mode that is neither
        // fill nor ray cast ends with an empty brush.
        std::memset(MP_SP_Brush, 0, sizeof MP_SP_Brush);
        if (mode == kSPBrushRayCast) {
            // One ray for about every pixel of the circumference: radius 100 gives 628.
            b.rays = static_cast<int>(static_cast<float>(b.r) * 6.2831855f);
            b.f = static_cast<int>(16384.0f * opacity);
            if (b.rays > 0)
                MP_RunTableStage(MP_Task_SPBrushRays, MP_MakeTaskParams(&b, nullptr), b.rays);
        }
    }

    // The softness blur over the band of rows the brush reaches, with zero
    // rows around it: the same as over the whole window, whose other rows
    // are zero and stay zero.
    const int blur = static_cast<int>(std::pow(softness, 1.5f) * static_cast<float>(b.r) * 0.1f);
    // Softness 0.25 at radius 200 gives 0.125 x 200 x 0.1 = 2.5, cut to 2. Below 1 the weights
    // stay as they are.
    if (blur >= 1) {
        const int first = std::max(0, C - b.r - blur - 4), end = std::min(N, C + b.r + blur + 5);
        uint16_t *band = MP_SP_Brush + static_cast<size_t>(first) * N;
        MP_MT_BlurUnsignedShortBufferKernelSize(blur, blur == 1 ? 1 : 2, N, end - first, band, band, 2, 2);
    }
}

// Gives the live buffer, not a copy: the next calculation or clear changes what the pointer shows.
const uint16_t *MP_UI_GetSPBrushPointer() { return MP_SP_Brush; }

void MP_UI_ClearSPBrush()
{
    CEngineLocker lock;
    std::memset(MP_SP_Brush, 0, sizeof MP_SP_Brush);
}

// Largest number of seeds waiting at once during the last fill; ray-cast brushes leave it
// unchanged.
int MP_SPBrushLargestFront() { return s_largestFront; }

namespace {

// The window rows and columns a brush at (x, y) covers on a width x height
// mask: u0..u1, v0..v1 (ends excluded); false when it misses the mask.
bool Cover(int x, int y, int width, int height, SBrushBlock &b, int *v1)
{
    // Window column u lies on mask column x - C + u, and the range keeps that within 0..width - 1.
    // With x = 10 the first covered column is C - 10. The 64-bit arithmetic keeps extreme
    // positions from overflowing.
    const int64_t u0 = std::max<int64_t>(0, int64_t{C} - x), u1 = std::min<int64_t>(N, int64_t{width} - x + C);
    const int64_t v0 = std::max<int64_t>(0, int64_t{C} - y), vv = std::min<int64_t>(N, int64_t{height} - y + C);
    if (u1 <= u0 || vv <= v0)
        return false;
    b.u0 = static_cast<int>(u0);
    b.u1 = static_cast<int>(u1);
    b.v0 = static_cast<int>(v0);
    *v1 = static_cast<int>(vv);
    return true;
}

void MP_Task_SPBrushToMask(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    const int target = b.target;
    for (int v = b.v0 + p.First(); v < b.v0 + p.End(); ++v) {
        const uint16_t *brush = MP_SP_Brush + static_cast<size_t>(v) * N;
        // The pointer is shifted by the brush position, so the same window column u indexes both
        // the brush and the mask row.
        uint16_t *row = b.mask + static_cast<size_t>(b.y - C + v) * b.width + (b.x - C);
        for (int u = b.u0; u < b.u1; ++u) {
            // The weight becomes 0..8191 of 16384, so one pass covers at most about half the
            // distance to the target, and two passes about three quarters. A full weight takes 0
            // towards 65535 through 32763 to 49146. Each pass is a weighted mean and cannot
            // overshoot the target.
            const int o = brush[u] >> 3;
            int m = row[u];
            for (int pass = 0; pass < 2; ++pass)
                if ((b.direction > 0 && m < target) || (b.direction < 0 && m > target))
                    m = ((16384 - o) * m + o * target) >> 14;
            row[u] = static_cast<uint16_t>(m);
        }
    }
}

void MP_Task_SPBrushBlurToMask(TaskFuncParams p)
{
    const SBrushBlock &b = *static_cast<const SBrushBlock *>(p.block);
    const int k = b.k;
    for (int v = b.v0 + p.First(); v < b.v0 + p.End(); ++v) {
        const int py = b.y - C + v;
        const int r0 = MP_iclamp(py - k, 0, b.height - 1), r1 = MP_iclamp(py + k, 0, b.height - 1);
        const uint16_t *brush = MP_SP_Brush + static_cast<size_t>(v) * N;
        uint16_t *row = b.mask + static_cast<size_t>(py) * b.width;
        for (int u = b.u0; u < b.u1; ++u) {
            const int B = brush[u];
            // Such weights shift to 0 and would leave the pixel unchanged, so the costly box sum
            // is skipped.
            if (B < 8)
                continue;
            const int px = b.x - C + u;
            const int c0 = MP_iclamp(px - k, 0, b.width - 1), c1 = MP_iclamp(px + k, 0, b.width - 1);
            int64_t sum = 0;
            for (int ry = r0; ry <= r1; ++ry) {
                const uint16_t *src = b.copy + static_cast<size_t>(ry) * b.width;
                for (int cx = c0; cx <= c1; ++cx)
                    sum += src[cx];
            }
            // Divides by the number of pixels actually summed, so the mean stays right at the
            // mask's border: with k = 4 that is 81 pixels inside and 25 in a corner.
            const int M = static_cast<int>(sum / ((r1 - r0 + 1) * (c1 - c0 + 1)));
            const int o = B >> 3;
            row[px] = static_cast<uint16_t>((M * o + (16384 - o) * row[px]) >> 14);
        }
    }
}

} // namespace

// The adding and subtracting functions below all come through here. A direction other than 1 or
// -1, or a brush that misses the mask, changes nothing.
void MP_UI_ClrSPBrushToMask(int x, int y, int width, int height, uint16_t *mask, uint16_t target, int direction)
{
    if (!mask || width <= 0 || height <= 0 || (direction != 1 && direction != -1))
        return;
    SBrushBlock b;
    int v1 = 0;
    if (!Cover(x, y, width, height, b, &v1))
        return;
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.mask = mask;
    b.target = target;
    b.direction = direction;
    CEngineLocker lock;
    MP_RunRowStage(MP_Task_SPBrushToMask, MP_MakeTaskParams(&b, nullptr), v1 - b.v0);
}

void MP_UI_AddSPBrushToMask(int x, int y, int width, int height, uint16_t *mask)
{
    MP_UI_ClrSPBrushToMask(x, y, width, height, mask, 65535, 1);
}
void MP_UI_AddSPBrushToMaskClip(int x, int y, int width, int height, uint16_t *mask, int clip)
{
    // The clip is clamped before it is narrowed; otherwise 65536 would wrap to 0.
    MP_UI_ClrSPBrushToMask(x, y, width, height, mask, static_cast<uint16_t>(MP_iclamp(clip, 0, 65535)), 1);
}
void MP_UI_SubSPBrushToMask(int x, int y, int width, int height, uint16_t *mask)
{
    MP_UI_ClrSPBrushToMask(x, y, width, height, mask, 0, -1);
}
void MP_UI_SubSPBrushToMaskClip(int x, int y, int width, int height, uint16_t *mask, int clip)
{
    MP_UI_ClrSPBrushToMask(x, y, width, height, mask, static_cast<uint16_t>(MP_iclamp(clip, 0, 65535)), -1);
}

void MP_UI_BlurSPBrushToMask(int x, int y, int width, int height, uint16_t *mask)
{
    if (!mask || width <= 0 || height <= 0)
        return;
    SBrushBlock b;
    int v1 = 0;
    if (!Cover(x, y, width, height, b, &v1))
        return;
    b.k = MP_CalcBlurBrushSizeFromImageSize(width, height);
    CEngineLocker lock;
    // The box means read from this copy while the tasks write the mask, so no pixel sees
    // neighbours already blurred and the result does not depend on task order. If the buffer
    // cannot be had, the mask stays untouched.
    auto *copy = static_cast<uint16_t *>(MP_UpdateBuffer(static_cast<size_t>(width) * height * 2));
    if (!copy)
        return;
    // Only the brush area widened by the box half-width is copied, at the same offsets as in the
    // mask. The rest of the buffer holds no valid data, so a wider box needs a wider copy.
    const int c0 = std::max(0, x - C - b.k), c1 = std::min(width, x + C + b.k);
    const int r0 = std::max(0, y - C - b.k), r1 = std::min(height, y + C + b.k);
    for (int ry = r0; ry < r1; ++ry)
        std::memcpy(copy + static_cast<size_t>(ry) * width + c0, mask + static_cast<size_t>(ry) * width + c0,
                    static_cast<size_t>(c1 - c0) * sizeof(uint16_t));
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.mask = mask;
    b.copy = copy;
    MP_RunRowStage(MP_Task_SPBrushBlurToMask, MP_MakeTaskParams(&b, nullptr), v1 - b.v0);
}

int MP_CalcBlurBrushSizeFromImageSize(int width, int height)
{
    // The product is formed in double because width x height could overflow an int. A 6000 x 4000
    // mask has 24 megapixels and gets half-width 5.
    const float p = static_cast<float>(static_cast<double>(width) * height / 1000000.0);
    if (p < 8.0f)
        return 4;
    if (p < 33.0f)
        return 5;
    return 6;
}

// Scales the size by the square root of the pixel count against 24 million, so the brush keeps its
// proportion on smaller pictures: 3000 x 2000 halves it. Larger pictures leave it unchanged, and
// an empty or negative side gives 0.
float MP_UI_MatchSPBrushSizeToReferenceSize(int width, int height, float size)
{
    const double pixels = static_cast<double>(std::max(0, width)) * std::max(0, height);
    return size * std::clamp(static_cast<float>(std::sqrt(pixels / 24000000.0)), 0.0f, 1.0f);
}
