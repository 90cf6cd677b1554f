#include "engine/core/MP_calc_compress.h"

#include "engine/core/MP_calc_utils.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr int kKnownFlags = MP_COMPRESS_BYTEPLANES | MP_COMPRESS_DELTA | MP_COMPRESS_DCT | MP_COMPRESS_DCTGROUPED;

constexpr int kBlockSize = 8;
constexpr int kBlockValues = kBlockSize * kBlockSize;

// A stored coefficient s stands for s - kCoefficientZero.
constexpr int kCoefficientZero = 32767;

// Scale of the integer cosines: 11 bits keep a row sum of eight 16-bit values
// below 8 x 65,535 x 2,048 < 2^31, so the row pass stays in 32-bit integers.
constexpr float kIntegerCosineScale = 2048.0f;

constexpr float kLambda[kBlockSize] = {0.70710677f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// The JPEG zigzag scan: low frequencies first, so that in the grouped layout
// the mostly tiny high-frequency coefficients of all blocks end up together.
constexpr int kZigzagColumn[kBlockValues] = {
    0, 1, 0, 0, 1, 2, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4,
    3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 5, 6, 7, 7, 6, 7};
constexpr int kZigzagRow[kBlockValues] = {
    0, 0, 1, 2, 1, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3,
    4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 4, 5, 6, 7, 7, 6, 5, 6, 7, 7};

float blockCosine(int k)
{
    return std::cos(static_cast<float>(k) * std::numbers::pi_v<float> / 16.0f);
}

// Cosine factors of one transform, indexed by frequency and position in the
// block. Built per call on the stack: cheap next to a plane, and parallel
// jobs share nothing.
struct CDctTables
{
    CDctTables()
    {
        for (int k = 0; k < kBlockSize; ++k) {
            for (int x = 0; x < kBlockSize; ++x) {
                const float c = blockCosine((2 * x + 1) * k);
                rowCosine[k][x] = static_cast<int32_t>(kIntegerCosineScale * c);
                rowCosineByPosition[x][k] = rowCosine[k][x];
                // The factor 1/4 of the two-dimensional DCT, 1/64 for the
                // stored range and 1/2048 for the integer cosines of the rows.
                forwardColumn[k][x] = c * 0.25f * (1.0f / 64.0f) * (1.0f / 2048.0f);
                inverseColumn[k][x] = kLambda[k] * c * (1.0f / 2048.0f) * 0.25f * 64.0f;
            }
        }
    }

    int32_t rowCosine[kBlockSize][kBlockSize];           // [u][x]: int(2048 cos((2x + 1) u pi / 16))
    int32_t rowCosineByPosition[kBlockSize][kBlockSize]; // [x][u]: the same, transposed
    float forwardColumn[kBlockSize][kBlockSize]; // [v][y]
    float inverseColumn[kBlockSize][kBlockSize]; // [v][y], lambda(v) included
};

uint16_t codeCoefficient(float t)
{
    if (t < -32767.0f)
        return 0;
    if (t > 32767.0f)
        return 65534;
    // In single precision on purpose: a tie such as 12.5 (the DC term of a
    // constant block of 100) must round up as the stored format defines.
    return static_cast<uint16_t>(static_cast<int>(t + 32767.5f));
}

uint16_t pixelFromFloat(float f)
{
    if (f <= 0.0f)
        return 0;
    if (f >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(f);
}

// Coded coefficients of the block whose top-left value is at block, rows
// stride values apart; coefficient (u, v) goes to coefficients[v * 8 + u].
// The block is read completely before anything is written, so the caller may
// store the result over the block itself.
void forwardBlock(const CDctTables &t, const uint16_t *block, size_t stride,
                  uint16_t coefficients[kBlockValues])
{
    // The inner loops run over the frequency u, eight independent sums side
    // by side, which the compiler turns into vector code; each sum still adds
    // its terms in the order of x and y.
    int32_t rows[kBlockSize][kBlockSize] = {}; // [y][u]
    for (int y = 0; y < kBlockSize; ++y) {
        const uint16_t *row = block + y * stride;
        for (int x = 0; x < kBlockSize; ++x) {
            const int32_t f = row[x];
            for (int u = 0; u < kBlockSize; ++u)
                rows[y][u] += f * t.rowCosineByPosition[x][u];
        }
    }
    for (int v = 0; v < kBlockSize; ++v) {
        float sums[kBlockSize] = {};
        for (int y = 0; y < kBlockSize; ++y) {
            const float c = t.forwardColumn[v][y];
            for (int u = 0; u < kBlockSize; ++u)
                sums[u] += static_cast<float>(rows[y][u]) * c;
        }
        for (int u = 0; u < kBlockSize; ++u)
            coefficients[v * kBlockSize + u] = codeCoefficient(kLambda[u] * kLambda[v] * sums[u]);
    }
}

// Pixels of the block of coded coefficients (layout as forwardBlock's
// output) into the block at block, rows stride values apart.
void inverseBlock(const CDctTables &t, const uint16_t coefficients[kBlockValues], uint16_t *block,
                  size_t stride)
{
    // Inner loops over x, as in forwardBlock.
    float rows[kBlockSize][kBlockSize]; // [v][x]
    for (int v = 0; v < kBlockSize; ++v) {
        const uint16_t *c = coefficients + v * kBlockSize;
        // Stored values span -32,767..32,768 around zero; seven products with
        // integer cosines stay below 2^29.
        int32_t sums[kBlockSize] = {};
        for (int u = 1; u < kBlockSize; ++u) {
            const int32_t s = static_cast<int32_t>(c[u]) - kCoefficientZero;
            for (int x = 0; x < kBlockSize; ++x)
                sums[x] += s * t.rowCosine[u][x];
        }
        const int32_t dc = static_cast<int32_t>(c[0]) - kCoefficientZero;
        for (int x = 0; x < kBlockSize; ++x)
            rows[v][x] = kLambda[0] * static_cast<float>(dc * t.rowCosine[0][x]) + static_cast<float>(sums[x]);
    }
    for (int y = 0; y < kBlockSize; ++y) {
        float sums[kBlockSize] = {};
        for (int v = 0; v < kBlockSize; ++v) {
            const float c = t.inverseColumn[v][y];
            for (int x = 0; x < kBlockSize; ++x)
                sums[x] += rows[v][x] * c;
        }
        uint16_t *row = block + y * stride;
        for (int x = 0; x < kBlockSize; ++x)
            row[x] = pixelFromFloat(sums[x]);
    }
}

void loadBlock(const uint16_t *block, size_t stride, uint16_t values[kBlockValues])
{
    for (int y = 0; y < kBlockSize; ++y)
        std::memcpy(values + y * kBlockSize, block + y * stride, kBlockSize * sizeof(uint16_t));
}

void storeBlock(const uint16_t values[kBlockValues], uint16_t *block, size_t stride)
{
    for (int y = 0; y < kBlockSize; ++y)
        std::memcpy(block + y * stride, values + y * kBlockSize, kBlockSize * sizeof(uint16_t));
}

// Full blocks of a plane: the area they cover and their number.
struct CBlockGrid
{
    CBlockGrid(int width, int height)
        : w(static_cast<size_t>(width)), h(static_cast<size_t>(height)), blocksX(w / kBlockSize),
          blocksY(h / kBlockSize), blockW(blocksX * kBlockSize), blockH(blocksY * kBlockSize),
          blocks(blocksX * blocksY)
    {
    }

    size_t blockOffset(size_t bx, size_t by) const { return by * kBlockSize * w + bx * kBlockSize; }

    size_t w, h, blocksX, blocksY, blockW, blockH, blocks;
};

// Copies what lies outside the full blocks: the right columns of the block
// rows, then the bottom rows in full.
void copyOutsideBlocks(const uint16_t *source, uint16_t *target, const CBlockGrid &g)
{
    if (source == target)
        return;
    const size_t right = g.w - g.blockW;
    if (right > 0)
        for (size_t y = 0; y < g.blockH; ++y)
            std::memcpy(target + y * g.w + g.blockW, source + y * g.w + g.blockW, right * sizeof(uint16_t));
    std::memcpy(target + g.blockH * g.w, source + g.blockH * g.w, (g.h - g.blockH) * g.w * sizeof(uint16_t));
}

// Transforms a plane and writes it grouped: coefficient k of the zigzag for
// every block in row order, then the right columns of the block rows, then
// the bottom rows. Doing both in one pass spares a pass over the plane.
void transformGrouped(const CDctTables &t, const uint16_t *plane, uint16_t *grouped, const CBlockGrid &g)
{
    uint16_t coefficients[kBlockValues];
    size_t block = 0;
    for (size_t by = 0; by < g.blocksY; ++by) {
        for (size_t bx = 0; bx < g.blocksX; ++bx, ++block) {
            forwardBlock(t, plane + g.blockOffset(bx, by), g.w, coefficients);
            for (int k = 0; k < kBlockValues; ++k)
                grouped[k * g.blocks + block] = coefficients[kZigzagRow[k] * kBlockSize + kZigzagColumn[k]];
        }
    }
    uint16_t *out = grouped + kBlockValues * g.blocks;
    const size_t right = g.w - g.blockW;
    for (size_t y = 0; y < g.blockH; ++y, out += right)
        std::memcpy(out, plane + y * g.w + g.blockW, right * sizeof(uint16_t));
    std::memcpy(out, plane + g.blockH * g.w, (g.h - g.blockH) * g.w * sizeof(uint16_t));
}

// Inverse of transformGrouped.
void restoreGrouped(const CDctTables &t, const uint16_t *grouped, uint16_t *plane, const CBlockGrid &g)
{
    uint16_t coefficients[kBlockValues];
    size_t block = 0;
    for (size_t by = 0; by < g.blocksY; ++by) {
        for (size_t bx = 0; bx < g.blocksX; ++bx, ++block) {
            for (int k = 0; k < kBlockValues; ++k)
                coefficients[kZigzagRow[k] * kBlockSize + kZigzagColumn[k]] = grouped[k * g.blocks + block];
            inverseBlock(t, coefficients, plane + g.blockOffset(bx, by), g.w);
        }
    }
    const uint16_t *in = grouped + kBlockValues * g.blocks;
    const size_t right = g.w - g.blockW;
    for (size_t y = 0; y < g.blockH; ++y, in += right)
        std::memcpy(plane + y * g.w + g.blockW, in, right * sizeof(uint16_t));
    std::memcpy(plane + g.blockH * g.w, in, (g.h - g.blockH) * g.w * sizeof(uint16_t));
}

// ---------------------------------------------------------------------------
// Stages

using CWorkBuffer = MP_Buffer16;

// A working buffer as large as the picture; null when it cannot be had.
CWorkBuffer allocatePictureCopy(size_t pixels)
{
    if (pixels > std::numeric_limits<size_t>::max() / (3 * sizeof(uint16_t)))
        return nullptr;
    return CWorkBuffer(static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t))));
}

// The delta code keeps 15 bits of each value, so the difference of two
// neighbours fits 16 bits with an offset and needs no escape.
void encodeDelta(uint16_t *picture, int width, int height)
{
    const size_t rowValues = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        uint16_t *row = picture + static_cast<size_t>(y) * rowValues;
        unsigned previous[3] = {row[0] / 2u, row[1] / 2u, row[2] / 2u};
        for (size_t i = 3; i < rowValues; i += 3) {
            for (int c = 0; c < 3; ++c) {
                const unsigned current = row[i + c] / 2u;
                row[i + c] = static_cast<uint16_t>(current - previous[c] + 32768u);
                previous[c] = current;
            }
        }
    }
}

void decodeDelta(uint16_t *picture, int width, int height)
{
    const size_t rowValues = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        uint16_t *row = picture + static_cast<size_t>(y) * rowValues;
        unsigned value[3] = {row[0], row[1], row[2]};
        for (size_t i = 3; i < rowValues; i += 3) {
            for (int c = 0; c < 3; ++c) {
                value[c] = (value[c] + 2u * row[i + c]) & 0xFFFFu;
                row[i + c] = static_cast<uint16_t>(value[c]);
            }
        }
    }
}

bool toBytePlanes(uint16_t *picture, size_t pixels)
{
    CWorkBuffer copy = allocatePictureCopy(pixels);
    if (!copy)
        return false;
    const uint16_t *values = copy.get();
    std::memcpy(copy.get(), picture, pixels * 3 * sizeof(uint16_t));
    auto *bytes = reinterpret_cast<unsigned char *>(picture);
    for (size_t i = 0; i < pixels; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            const uint16_t v = values[i * 3 + c];
            bytes[c * pixels + i] = static_cast<unsigned char>(v & 0xFFu);
            bytes[(c + 3) * pixels + i] = static_cast<unsigned char>(v >> 8);
        }
    }
    return true;
}

bool fromBytePlanes(uint16_t *buffer, size_t pixels)
{
    CWorkBuffer copy = allocatePictureCopy(pixels);
    if (!copy)
        return false;
    std::memcpy(copy.get(), buffer, pixels * 3 * sizeof(uint16_t));
    const auto *bytes = reinterpret_cast<const unsigned char *>(copy.get());
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            buffer[i * 3 + c] =
                static_cast<uint16_t>(bytes[c * pixels + i] | (static_cast<unsigned>(bytes[(c + 3) * pixels + i]) << 8));
    return true;
}

void splitChannels(const uint16_t *interleaved, uint16_t *planes, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            planes[c * pixels + i] = interleaved[i * 3 + c];
}

void joinChannels(const uint16_t *planes, uint16_t *interleaved, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            interleaved[i * 3 + c] = planes[c * pixels + i];
}

bool toDctPlanes(uint16_t *picture, int width, int height, size_t pixels, bool grouped)
{
    CWorkBuffer planes = allocatePictureCopy(pixels);
    if (!planes)
        return false;
    splitChannels(picture, planes.get(), pixels);
    const CDctTables tables;
    const CBlockGrid grid(width, height);
    for (size_t c = 0; c < 3; ++c) {
        const uint16_t *plane = planes.get() + c * pixels;
        uint16_t *target = picture + c * pixels;
        if (grouped)
            transformGrouped(tables, plane, target, grid);
        else
            Dct(plane, target, width, height);
    }
    return true;
}

bool fromDctPlanes(uint16_t *buffer, int width, int height, size_t pixels, bool grouped)
{
    CWorkBuffer planes = allocatePictureCopy(pixels);
    if (!planes)
        return false;
    const CDctTables tables;
    const CBlockGrid grid(width, height);
    for (size_t c = 0; c < 3; ++c) {
        const uint16_t *source = buffer + c * pixels;
        uint16_t *plane = planes.get() + c * pixels;
        if (grouped)
            restoreGrouped(tables, source, plane, grid);
        else
            IDct(source, plane, width, height);
    }
    joinChannels(planes.get(), buffer, pixels);
    return true;
}

} // namespace

void Dct(const uint16_t *source, uint16_t *target, int width, int height)
{
    if (!source || !target || width <= 0 || height <= 0)
        return;
    const CDctTables tables;
    const CBlockGrid grid(width, height);
    uint16_t coefficients[kBlockValues];
    for (size_t by = 0; by < grid.blocksY; ++by) {
        for (size_t bx = 0; bx < grid.blocksX; ++bx) {
            const size_t offset = grid.blockOffset(bx, by);
            forwardBlock(tables, source + offset, grid.w, coefficients);
            storeBlock(coefficients, target + offset, grid.w);
        }
    }
    copyOutsideBlocks(source, target, grid);
}

void IDct(const uint16_t *source, uint16_t *target, int width, int height)
{
    if (!source || !target || width <= 0 || height <= 0)
        return;
    const CDctTables tables;
    const CBlockGrid grid(width, height);
    uint16_t coefficients[kBlockValues];
    for (size_t by = 0; by < grid.blocksY; ++by) {
        for (size_t bx = 0; bx < grid.blocksX; ++bx) {
            const size_t offset = grid.blockOffset(bx, by);
            loadBlock(source + offset, grid.w, coefficients);
            inverseBlock(tables, coefficients, target + offset, grid.w);
        }
    }
    copyOutsideBlocks(source, target, grid);
}

int MP_UI_ConvertToCompress(uint16_t *picture, int width, int height, int flags)
{
    if (!picture || width <= 0 || height <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    int applied = 0;
    if (flags & MP_COMPRESS_DELTA) {
        encodeDelta(picture, width, height);
        applied |= MP_COMPRESS_DELTA;
    }
    if ((flags & MP_COMPRESS_BYTEPLANES) && toBytePlanes(picture, pixels))
        applied |= MP_COMPRESS_BYTEPLANES;
    if ((flags & MP_COMPRESS_DCT) && toDctPlanes(picture, width, height, pixels, false))
        applied |= MP_COMPRESS_DCT;
    if ((flags & MP_COMPRESS_DCTGROUPED) && toDctPlanes(picture, width, height, pixels, true))
        applied |= MP_COMPRESS_DCTGROUPED;
    return applied;
}

int MP_UI_ConvertFromCompress(uint16_t *buffer, int width, int height, int flags)
{
    // The flags come with the saved data. A bit that names no stage means
    // the data was written by something else or is damaged: undoing only the
    // known stages would hand on a scrambled picture as a restored one.
    if (flags & ~kKnownFlags)
        return flags;
    if (!buffer || width <= 0 || height <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    int remaining = flags;
    // A stage that cannot be undone stops the restoration: the stages before
    // it expect the layout it left behind.
    if (remaining & MP_COMPRESS_DCTGROUPED) {
        if (!fromDctPlanes(buffer, width, height, pixels, true))
            return remaining;
        remaining &= ~MP_COMPRESS_DCTGROUPED;
    }
    if (remaining & MP_COMPRESS_DCT) {
        if (!fromDctPlanes(buffer, width, height, pixels, false))
            return remaining;
        remaining &= ~MP_COMPRESS_DCT;
    }
    if (remaining & MP_COMPRESS_BYTEPLANES) {
        if (!fromBytePlanes(buffer, pixels))
            return remaining;
        remaining &= ~MP_COMPRESS_BYTEPLANES;
    }
    if (remaining & MP_COMPRESS_DELTA) {
        decodeDelta(buffer, width, height);
        remaining &= ~MP_COMPRESS_DELTA;
    }
    return remaining;
}
