/*
 * Creates and edits 16-bit selection masks. Mask creation takes a blurred working copy of the
 * picture, averages a reference colour around the picked position and turns each pixel's distance
 * from it into a mask value through MP_itemp_table. The other operations change a finished mask: a
 * flood fill, an erosion or dilation by weighted neighbour averages, and a blur. Creation, fill
 * and morphology run their pixel work as row stages, with an SMaskBlock carrying the arguments,
 * and hold the engine lock because they share the engine's scratch buffer. The working copy is
 * kept between calls and recognised by size and mode alone, so a changed picture of the same size
 * needs MP_UI_ReleaseCreateMaskBuffer first.
 */
#include "engine/core/MP_calc_spmask.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The kept working copy and its key. The start values -1 for height and mode match no valid
// request, so an empty cache cannot be taken for a hit.
MP_Buffer16 MP_SP_CreateMaskBuffer;
int MP_SP_CreateMaskBufferSizeX = 0;
int MP_SP_CreateMaskBufferSizeY = -1;
int MP_SP_CreateMaskBufferMode = -1;

// Any setting other than 0 prints the timings here, while the messages about the working copy need
// exactly 1.
bool Diagnostics() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

// Arguments of all row stages in one block; a stage reads just the fields its caller has set, the
// rest keep these defaults.
struct SMaskBlock
{
    int width = 0, height = 0;
    const uint16_t *image = nullptr;
    uint16_t *buffer = nullptr;
    uint16_t *mask = nullptr;
    const uint16_t *in = nullptr;
    uint16_t *out = nullptr;
    int reference[3] = {0, 0, 0};
    // Distances below T are selected. It stays at least 1 because the tone table divides by it.
    int T = 1;
    bool solid = false;
    bool colour = false;
    bool dilate = false;
    // One byte per mask pixel plus a border one cell wide: 0 open, 1 blocked, 2 filled.
    uint8_t *cells = nullptr;
    int level = 0;
};

// Reduces a pixel to the direction of its squared channels, so a lit and a shaded part of the same
// colour come out nearly alike and the later distance compares hue and saturation more than
// brightness.
void MP_Task_NormaliseColour(TaskFuncParams p)
{
    const SMaskBlock &b = *static_cast<const SMaskBlock *>(p.block);
    for (int y = p.First(); y < p.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * b.width * 3;
        for (int x = 0; x < b.width; ++x) {
            const uint16_t *c = b.image + row + 3 * x;
            uint16_t *o = b.buffer + row + 3 * x;
            float q[3];
            for (int k = 0; k < 3; ++k) {
                const float f = static_cast<float>(c[k]) / 65535.0f;
                // The added 0.001 keeps the length L above 0 for black, which then becomes a
                // neutral grey: each channel is 65535 / sqrt(3), about 37836.
                q[k] = f * f + 0.001f;
            }
            const float L = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint16_t>(std::min(65535.0f, q[k] * 65535.0f / L));
        }
    }
}

// Writes the mask value for each pixel's distance from the reference. Solid mode replaces the
// whole mask, with 0 outside the tolerance; otherwise a pixel changes only when the new value is
// higher, so several picks add up in one mask.
void MP_Task_CreateMask(TaskFuncParams p)
{
    const SMaskBlock &b = *static_cast<const SMaskBlock *>(p.block);
    const int *table = MP_itemp_table;
    const int *r = b.reference;
    const int lumRef = (r[0] + r[2] + 2 * r[1]) >> 2;
    for (int y = p.First(); y < p.End(); ++y) {
        const uint16_t *px = b.buffer + static_cast<size_t>(y) * b.width * 3;
        uint16_t *m = b.mask + static_cast<size_t>(y) * b.width;
        for (int x = 0; x < b.width; ++x, px += 3) {
            // Both distances end in the range 0..16383, so one T serves both: colour gives at most
            // 4 x 65535 >> 4, luminance at most 65535 >> 2. Green counts twice in each.
            const int d = b.colour ? (2 * std::abs(r[1] - px[1]) + std::abs(r[0] - px[0]) + std::abs(r[2] - px[2])) >> 4
                                   : std::abs(lumRef - ((px[0] + px[2] + 2 * px[1]) >> 2)) >> 2;
            if (b.solid)
                m[x] = d < b.T ? static_cast<uint16_t>(table[d]) : 0;
            else if (d < b.T && table[d] > m[x])
                m[x] = static_cast<uint16_t>(table[d]);
        }
    }
}

// Common path of both mask sources. Returns -2 for a missing mask or picture or an empty size, and
// -1 when memory cannot be had; the mask is untouched in these cases.
int CreateMaskAtPos(bool colour, int solid, int x, int y, int width, int height, uint16_t *mask, float tolerance,
                    const uint16_t *image)
{
    const double start = MP_UI_GetActualTime();
    if (!mask || !image)
        return -2;
    if (width <= 0 || height <= 0)
        return -2;
    CEngineLocker lock;
    if (!MP_UpdateBuffer(static_cast<size_t>(width) * 3 * height * 2))
        return -1;
    // Not-a-number has to be caught before the clamp, which would pass it on to the integer
    // conversion.
    const float tol = std::clamp(std::isnan(tolerance) ? 0.0f : tolerance, 0.0f, 1.0f);
    // Squaring gives finer steps at low tolerances: 0.5 gives T = 4095. The table then falls in a
    // line from 65535 at distance 0 towards 0 at T, with 32775 at distance 2047. Tolerance 0 still
    // selects exact matches, since T is 1.
    const int T = std::max(1, static_cast<int>(tol * tol * 16383.0f));
    // Only the entries below T are read; 64 bits keep k x 65535 from
    // overflowing.
    for (int k = 0; k < 65536; ++k)
        MP_itemp_table[k] = static_cast<int>((int64_t{T} * 65535 - int64_t{k} * 65535) / T);
    const uint16_t *buffer = MP_UI_AllocCreateMaskBuffer(width, height, image, colour ? 1 : 0);
    if (!buffer)
        return -1;
    SMaskBlock b;
    b.width = width;
    b.height = height;
    b.buffer = const_cast<uint16_t *>(buffer);
    b.mask = mask;
    b.T = T;
    b.solid = solid == 1;
    b.colour = colour;
    // The reference is the mean of 7 x 7 pixels of the working copy, not of the picture, so that
    // it went through the same normalisation and blur as the pixels compared with it.
    MP_CreateBlurredRGBFromPos(x, y, width, height, buffer, 3, &b.reference[0], &b.reference[1], &b.reference[2]);
    MP_RunRowStage(MP_Task_CreateMask, MP_MakeTaskParams(&b, nullptr), height);
    if (Diagnostics())
        std::printf(colour ? "MP_UI_CreateMaskAtPosFromColor %10.4f ms \r\n" : "MP_UI_CreateMaskAtPosFromLuminance %10.4f ms \r\n",
                    MP_UI_CalcTimeDifference(start));
    return 0;
}

// Fill fronts: positions as column, row; they grow when a maze-like mask
// needs more than their first size and stay grown.
struct SFillFront
{
    std::vector<int> xy;
    size_t Size() const { return xy.size() / 2; }
};
// Both fronts outlive the call so their memory is reused; the fill uses them under the engine
// lock.
SFillFront &FillFront(int i)
{
    static SFillFront fronts[2];
    return fronts[i];
}
// Largest front of the latest fill, counted in positions; each fill restarts it at 1.
int s_fillLargestFront = 0;

// Marks pixels already at or above the fill level as blocked. Pixel (x, y) lies at cell (x + 1, y
// + 1), and the first and last cell of each row are border.
void MP_Task_FillCells(TaskFuncParams p)
{
    const SMaskBlock &b = *static_cast<const SMaskBlock *>(p.block);
    const size_t pitch = static_cast<size_t>(b.width) + 2;
    for (int y = p.First(); y < p.End(); ++y) {
        const uint16_t *m = b.mask + static_cast<size_t>(y) * b.width;
        uint8_t *c = b.cells + (static_cast<size_t>(y) + 1) * pitch;
        c[0] = 1;
        c[b.width + 1] = 1;
        for (int x = 0; x < b.width; ++x)
            c[x + 1] = m[x] >= b.level ? 1 : 0;
    }
}

// Carries the filled cells back into the mask; blocked and unreached pixels keep their values.
void MP_Task_FillFinish(TaskFuncParams p)
{
    const SMaskBlock &b = *static_cast<const SMaskBlock *>(p.block);
    const size_t pitch = static_cast<size_t>(b.width) + 2;
    for (int y = p.First(); y < p.End(); ++y) {
        uint16_t *m = b.mask + static_cast<size_t>(y) * b.width;
        const uint8_t *c = b.cells + (static_cast<size_t>(y) + 1) * pitch + 1;
        for (int x = 0; x < b.width; ++x)
            if (c[x] == 2)
                m[x] = static_cast<uint16_t>(b.level);
    }
}

// Exact quotients n / d for the morphology's weight sums (n below 2^23, d
// 1..97) as (n x m) >> 32 with m = floor(2^32 / d) + 1: the error stays
// below 2^-9, less than the distance 1 / d of any quotient's fraction from 1.
struct SReciprocals
{
    // Index is the weight sum: 1 for the pixel itself, 4 x 16 and 4 x 8 for its neighbours, 97 at
    // most. Entry 0 is a filler, as the sum starts at 1.
    uint64_t m[98];
    SReciprocals()
    {
        m[0] = 0;
        for (int d = 1; d < 98; ++d)
            m[d] = (uint64_t{1} << 32) / static_cast<uint64_t>(d) + 1;
    }
};
// Built once on first use; the language makes that initialisation safe when several task threads
// arrive together.
const SReciprocals &Reciprocals()
{
    static const SReciprocals r;
    return r;
}

// Weighted mean of the pixel, weight 1, and those neighbours that are higher (dilate) or lower
// (erode). With no such neighbour the pixel stays as it is. Eroding 1000 beside a single direct
// neighbour of 0 gives 1000 / 17 = 58; dilating 0 beside a single direct 1000 gives 16000 / 17 =
// 941.
template <bool Dilate>
inline uint16_t MorphPixel(int f, const int n[8], const uint64_t *reciprocal)
{
    // Direct neighbours weigh 16, diagonal ones 8 (n[0..3] direct, n[4..7] diagonal).
    int sum = f, weights = 1;
    for (int i = 0; i < 8; ++i) {
        const int take = Dilate ? (n[i] > f) : (n[i] < f);
        const int weight = (i < 4 ? 16 : 8) * take;
        sum += weight * n[i];
        weights += weight;
    }
    return static_cast<uint16_t>((static_cast<uint64_t>(sum) * reciprocal[weights]) >> 32);
}

// The columns 1 .. w - 2 of a row, where no neighbour is clamped, in
// single precision: the sums (below 2^23) and weights are exact there, and
// the quotient's truncation is the integer division's (its error stays below
// 2^-24 x 65535, far less than the 1 / 97 a fraction can lie below a whole
// number). Written without branches so that the compiler can vectorise it.
template <bool Dilate>
void InteriorMorph(const uint16_t *up, const uint16_t *mid, const uint16_t *down, uint16_t *out, int w)
{
    for (int x = 1; x < w - 1; ++x) {
        const float f = mid[x];
        // Same order as in MorphPixel, direct neighbours first, because the weight is chosen by
        // index.
        const float n[8] = {static_cast<float>(up[x]),       static_cast<float>(mid[x - 1]),
                            static_cast<float>(mid[x + 1]),  static_cast<float>(down[x]),
                            static_cast<float>(up[x - 1]),   static_cast<float>(up[x + 1]),
                            static_cast<float>(down[x - 1]), static_cast<float>(down[x + 1])};
        float sum = f, weights = 1.0f;
        for (int i = 0; i < 8; ++i) {
            const float weight = (Dilate ? n[i] > f : n[i] < f) ? (i < 4 ? 16.0f : 8.0f) : 0.0f;
            sum += weight * n[i];
            weights += weight;
        }
        out[x] = static_cast<uint16_t>(static_cast<int>(sum / weights));
    }
}

// Positions outside the mask repeat the nearest edge pixel. In row 0 the row above is therefore
// the row itself, and a side neighbour counts as direct and as diagonal, with weight 24 in all.
template <bool Dilate>
void MorphRows(const SMaskBlock &b, int first, int end)
{
    const int w = b.width, h = b.height;
    const uint64_t *reciprocal = Reciprocals().m;
    for (int y = first; y < end; ++y) {
        const uint16_t *up = b.in + static_cast<size_t>(std::max(0, y - 1)) * w;
        const uint16_t *mid = b.in + static_cast<size_t>(y) * w;
        const uint16_t *down = b.in + static_cast<size_t>(std::min(h - 1, y + 1)) * w;
        uint16_t *out = b.out + static_cast<size_t>(y) * w;
        auto pixel = [&](int x, int l, int r) {
            const int n[8] = {up[x], mid[l], mid[r], down[x], up[l], up[r], down[l], down[r]};
            out[x] = MorphPixel<Dilate>(mid[x], n, reciprocal);
        };
        // With a single column both sides clamp to column 0; the general path would read column 1,
        // which is outside the row.
        if (w == 1) {
            pixel(0, 0, 0);
            continue;
        }
        pixel(0, 0, 1);
        InteriorMorph<Dilate>(up, mid, down, out, w);
        pixel(w - 1, w - 2, w - 1);
    }
}

void MP_Task_Morph(TaskFuncParams p)
{
    const SMaskBlock &b = *static_cast<const SMaskBlock *>(p.block);
    if (b.dilate)
        MorphRows<true>(b, p.First(), p.End());
    else
        MorphRows<false>(b, p.First(), p.End());
}

// Runs the passes back and forth between the mask and the scratch buffer, since a pass must read
// its neighbours' old values and cannot work in place. Returns -2 without a mask, -7 for an empty
// size, -1 without scratch memory; 0 or fewer passes leave the mask unchanged and succeed.
int Morph(bool dilate, int passes, int width, int height, uint16_t *mask)
{
    const double start = MP_UI_GetActualTime();
    if (!mask)
        return -2;
    if (width <= 0 || height <= 0)
        return -7;
    CEngineLocker lock;
    const size_t pixels = static_cast<size_t>(width) * height;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 2));
    if (!scratch)
        return -1;
    SMaskBlock b;
    b.width = width;
    b.height = height;
    b.dilate = dilate;
    for (int pass = 0; pass < passes; ++pass) {
        b.in = pass % 2 == 0 ? mask : scratch;
        b.out = pass % 2 == 0 ? scratch : mask;
        MP_RunRowStage(MP_Task_Morph, MP_MakeTaskParams(&b, nullptr), height);
    }
    // An odd number of passes ends in the scratch buffer: 3 passes go mask to scratch, back, and
    // to scratch again.
    if (passes > 0 && passes % 2 == 1)
        std::memcpy(mask, scratch, pixels * 2);
    if (Diagnostics())
        std::printf(dilate ? "MP_MT_CalcSPGrey16Dilate: %11.4f ms \r\n" : "MP_MT_CalcSPGrey16Erode: %11.4f ms \r\n",
                    MP_UI_CalcTimeDifference(start));
    return 0;
}

} // namespace

// Returns the blurred working copy, normalised in mode 1 and plain in other modes. The module owns
// it; the pointer holds until a release or a request with another size or mode. On a hit the image
// argument is not looked at.
const uint16_t *MP_UI_AllocCreateMaskBuffer(int width, int height, const uint16_t *image, int mode)
{
    // Taken again while CreateMaskAtPos holds it, and once more in the release below, so the lock
    // must stay re-entrant.
    CEngineLocker lock;
    if (MP_SP_CreateMaskBuffer && width == MP_SP_CreateMaskBufferSizeX && height == MP_SP_CreateMaskBufferSizeY &&
        mode == MP_SP_CreateMaskBufferMode)
        return MP_SP_CreateMaskBuffer.get();
    // Dropping the old copy first avoids holding two at once, and a failure further down leaves an
    // empty cache that matches nothing.
    MP_UI_ReleaseCreateMaskBuffer();
    if (!image || width <= 0 || height <= 0)
        return nullptr;
    const size_t values = static_cast<size_t>(width) * height * 3;
    MP_Buffer16 buffer = MP_Malloc16(values);
    if (!buffer)
        return nullptr;
    SMaskBlock b;
    b.width = width;
    b.height = height;
    b.image = image;
    b.buffer = buffer.get();
    if (mode == 1)
        MP_RunRowStage(MP_Task_NormaliseColour, MP_MakeTaskParams(&b, nullptr), height);
    else
        std::memcpy(buffer.get(), image, values * sizeof(uint16_t));
    const double megapixels = static_cast<double>(width) * height / 1000000.0;
    // The blur grows with the picture: 4000 x 3000 is 12 megapixels and gets radius 4; exactly 3
    // gives 4 and exactly 18 gives 6.
    const int radius = megapixels < 3.0 ? 2 : megapixels < 18.0 ? 4 : 6;
    MP_MT_BlurUnsignedShort3BufferKernelSize(radius, 2, width, height, buffer.get(), buffer.get(), 6, 6);
    if (MP_UI_GetShowExecuteKernelOutput() == 1)
        std::printf("MP ---> MP_UI_AllocCreateMaskBuffer - Blursize: %d \r\n", radius);
    // The key is set after the copy is complete, so it always describes the buffer held.
    MP_SP_CreateMaskBuffer = std::move(buffer);
    MP_SP_CreateMaskBufferSizeX = width;
    MP_SP_CreateMaskBufferSizeY = height;
    MP_SP_CreateMaskBufferMode = mode;
    return MP_SP_CreateMaskBuffer.get();
}

void MP_UI_ReleaseCreateMaskBuffer()
{
    CEngineLocker lock;
    MP_SP_CreateMaskBuffer.reset();
    MP_SP_CreateMaskBufferSizeX = 0;
    MP_SP_CreateMaskBufferSizeY = -1;
    MP_SP_CreateMaskBufferMode = -1;
    if (MP_UI_GetShowExecuteKernelOutput() == 1)
        std::printf("MP ---> MP_UI_ReleaseCreateMaskBuffer \r\n");
}

// Source 0 selects by luminance, 1 by colour, anything else returns -99. Mode 1 adds to the
// existing mask; every other mode replaces it.
int MP_UI_CreateMaskAtPos(int source, int mode, int x, int y, int width, int height, float tolerance, uint16_t *mask,
                          const uint16_t *image)
{
    const int solid = mode == 1 ? 0 : 1;
    if (source == 0)
        return MP_CreateMaskAtPosFromLuminance(solid, x, y, width, height, mask, tolerance, image);
    if (source == 1)
        return MP_CreateMaskAtPosFromColor(solid, x, y, width, height, mask, tolerance, image);
    return -99;
}

int MP_CreateMaskAtPosFromLuminance(int solid, int x, int y, int width, int height, uint16_t *mask, float tolerance,
                                    const uint16_t *image)
{
    return CreateMaskAtPos(false, solid, x, y, width, height, mask, tolerance, image);
}

int MP_CreateMaskAtPosFromColor(int solid, int x, int y, int width, int height, uint16_t *mask, float tolerance,
                                const uint16_t *image)
{
    return CreateMaskAtPos(true, solid, x, y, width, height, mask, tolerance, image);
}

// Mean of the square window of 2 x radius + 1 pixels a side. Positions beyond the picture are
// clamped, so edge pixels count several times. Unusable input gives 0 for all channels, and each
// result pointer may be null.
void MP_CreateBlurredRGBFromPos(int x, int y, int width, int height, const uint16_t *buffer, int radius, int *r0,
                                int *r1, int *r2)
{
    int64_t sum[3] = {0, 0, 0};
    if (buffer && width > 0 && height > 0 && radius >= 0) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const size_t row = static_cast<size_t>(MP_iclamp(y + dy, 0, height - 1)) * width;
            for (int dx = -radius; dx <= radius; ++dx) {
                const uint16_t *px = buffer + (row + MP_iclamp(x + dx, 0, width - 1)) * 3;
                for (int c = 0; c < 3; ++c)
                    sum[c] += px[c];
            }
        }
        const int64_t n = int64_t{2 * radius + 1} * (2 * radius + 1);
        for (int64_t &s : sum)
            s /= n;
    }
    if (r0)
        *r0 = static_cast<int>(sum[0]);
    if (r1)
        *r1 = static_cast<int>(sum[1]);
    if (r2)
        *r2 = static_cast<int>(sum[2]);
}

// Fills the connected area of pixels below the level, stepping up, down, left and right but not
// diagonally. Cells carry the state during the fill, and the mask is updated from them at the end.
// A start outside the mask or missing memory returns without a change.
void MP_UI_FillMaskAtPos(int x, int y, int width, int height, uint16_t *mask, uint16_t value)
{
    const bool diagnostics = Diagnostics();
    if (diagnostics)
        std::printf("MP_UI_FillMaskAtPos(ipx=%d, ipy=%d, isizex=%d, isizey=%d, *mask=%d, opacity=%d) \r\n", x, y, width,
                    height, mask ? 1 : 0, value);
    if (!mask || width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    CEngineLocker lock;
    double t = MP_UI_GetActualTime();
    const size_t pitch = static_cast<size_t>(width) + 2;
    auto *cells = static_cast<uint8_t *>(MP_UpdateBuffer(pitch * (static_cast<size_t>(height) + 2)));
    if (!cells)
        return;
    SFillFront *front = &FillFront(0), *next = &FillFront(1);
    const size_t reserve = 8 * (static_cast<size_t>(width) + height + 1);
    front->xy.reserve(reserve);
    next->xy.reserve(reserve);

    SMaskBlock b;
    b.width = width;
    b.height = height;
    b.mask = mask;
    b.cells = cells;
    // The written value is also the barrier: value 65535 fills with 65343 and stops at pixels of
    // 65343 or more. Values up to 192 give level 0, which blocks every cell, so the fill stays at
    // the start pixel.
    b.level = std::max(0, static_cast<int>(value) - 192);
    // Top and bottom border rows; the row stage adds the side columns. Together they let the fill
    // step past an edge without bounds checks.
    std::memset(cells, 1, pitch);
    std::memset(cells + (static_cast<size_t>(height) + 1) * pitch, 1, pitch);
    MP_RunRowStage(MP_Task_FillCells, MP_MakeTaskParams(&b, nullptr), height);
    if (diagnostics)
        std::printf("Prepare Buffer.. %10.4f ms \r\n", MP_UI_CalcTimeDifference(t));
    t = MP_UI_GetActualTime();

    mask[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(b.level);
    cells[(static_cast<size_t>(y) + 1) * pitch + x + 1] = 2;
    front->xy.assign({x, y});
    s_fillLargestFront = 1;
    // Claims an open cell for the next front. It is marked before it is queued, so no position
    // enters a front twice.
    auto take = [&](int px, int py) {
        uint8_t &cell = cells[(static_cast<size_t>(py) + 1) * pitch + px + 1];
        if (cell != 0)
            return false;
        cell = 2;
        next->xy.push_back(px);
        next->xy.push_back(py);
        return true;
    };
    // Each generation works on at least one newly claimed cell, so the pixel count bounds the
    // number of generations.
    const int64_t maxGenerations = int64_t{width} * height;
    int64_t generations = 0;
    while (front->Size() > 0 && generations < maxGenerations) {
        next->xy.clear();
        for (size_t i = 0; i < front->Size(); ++i) {
            const int px = front->xy[2 * i], py = front->xy[2 * i + 1];
            take(px, py - 1);
            take(px, py + 1);
            // Claims the whole open run to the left, then to the right, in one generation: from
            // one end of a 100-pixel corridor the other 99 are taken at once. The claimed cells
            // look up and down in the next generation.
            for (int lx = px - 1; take(lx, py); --lx) {
            }
            for (int rx = px + 1; take(rx, py); ++rx) {
            }
        }
        ++generations;
        s_fillLargestFront = std::max(s_fillLargestFront, static_cast<int>(next->Size()));
        std::swap(front, next);
    }
    if (diagnostics)
        std::printf("Flood fill...... %10.4f ms - Iterations: %d  MaxAm: %d\r\n", MP_UI_CalcTimeDifference(t),
                    static_cast<int>(generations), s_fillLargestFront);
    t = MP_UI_GetActualTime();
    MP_RunRowStage(MP_Task_FillFinish, MP_MakeTaskParams(&b, nullptr), height);
    if (diagnostics) {
        std::printf("Finalize Buffer. %10.4f ms \r\n", MP_UI_CalcTimeDifference(t));
        std::printf("Free Memory..... %10.4f ms \r\n", 0.0);
    }
}

int MP_SPFillLargestFront() { return s_fillLargestFront; }

int MP_MT_CalcSPGrey16Erode(int passes, int width, int height, uint16_t *mask)
{
    return Morph(false, passes, width, height, mask);
}

int MP_MT_CalcSPGrey16Dilate(int passes, int width, int height, uint16_t *mask)
{
    return Morph(true, passes, width, height, mask);
}

// Blurs the mask in place, with radius 21 in 3 passes when strong, else radius 6 in 2 passes.
// Returns -2 without a mask, -7 for an empty size, and turns any failure of the blur into -1.
int MP_MT_CalcSPGrey16Smooth(int strong, int width, int height, uint16_t *mask)
{
    if (!mask)
        return -2;
    if (width <= 0 || height <= 0)
        return -7;
    const int radius = strong ? 21 : 6;
    const int passes = strong ? 3 : 2;
    return MP_MT_BlurUnsignedShortBufferKernelSize(radius, passes, width, height, mask, mask, 2, 2) == 0 ? 0 : -1;
}
