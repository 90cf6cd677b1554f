#include "engine/core/MP_calc_freeimage.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int kLevels = 65536;

// What the row tasks of a conversion read. Kept apart from the operators'
// task block: a conversion may be asked for while an operator's values are
// set up, and it has fields of its own.
struct SFreeImageTaskBlock
{
    int width = 0;
    int height = 0;
    FIBITMAP *bitmap = nullptr;
    BYTE *bits = nullptr;            // first byte of scanline 0
    size_t pitch = 0;                // bytes from one scanline to the next
    size_t bytesPerPixel = 0;        // 8-bit bitmaps: 3 or 4
    uint16_t *picture = nullptr;     // target of the conversions into RGB48
    const uint16_t *source = nullptr; // source of the conversion into floats
    float minimum = 0.0f;            // float conversion: m
    float range = 0.0f;              // float conversion: r
    float exponent = 1.0f;           // float conversion: 1 / (g + a)
    float gamma = 1.0f;              // linearisation: g
    float *levels = nullptr;         // linearisation: (v / 65,535)^g for every 16-bit v

    size_t RowValues() const { return static_cast<size_t>(width) * 3; }
    // Engine row of FreeImage scanline i.
    uint16_t *PictureRowOf(int scanline) const
    {
        return picture + static_cast<size_t>(height - 1 - scanline) * RowValues();
    }
    const uint16_t *SourceRowOf(int scanline) const
    {
        return source + static_cast<size_t>(height - 1 - scanline) * RowValues();
    }
    BYTE *Scanline(int scanline) const { return bits + static_cast<size_t>(scanline) * pitch; }
};

SFreeImageTaskBlock s_block;

// No pixels to move: the conversions then touch neither picture nor bitmap,
// and the picture may be null.
bool IsEmpty(int width, int height)
{
    return width == 0 || height == 0;
}

// The checks every conversion shares; see the header for what is refused.
bool BitmapFits(int width, int height, FIBITMAP *bitmap, FREE_IMAGE_TYPE type, const void *picture)
{
    if (!bitmap || width < 0 || height < 0 || !FreeImage_HasPixels(bitmap) || !FreeImage_GetBits(bitmap))
        return false;
    if (FreeImage_GetImageType(bitmap) != type)
        return false;
    if (static_cast<unsigned>(width) > FreeImage_GetWidth(bitmap)
        || static_cast<unsigned>(height) > FreeImage_GetHeight(bitmap))
        return false;
    return picture || IsEmpty(width, height);
}

// Whether rows of `rowBytes` bytes that are `pitch` bytes apart, height of
// them, stay inside the bitmap's pixel storage. The pitch must keep every row
// aligned for channels of channelBytes (FreeImage's own pitch always does):
// the rows are read as arrays of such channels.
bool PitchFits(int height, int pitch, uint64_t rowBytes, size_t channelBytes, FIBITMAP *bitmap)
{
    if (pitch < 0 || static_cast<uint64_t>(pitch) < rowBytes || static_cast<size_t>(pitch) % channelBytes != 0)
        return false;
    if (height == 0)
        return true;
    const uint64_t storage = static_cast<uint64_t>(FreeImage_GetPitch(bitmap)) * FreeImage_GetHeight(bitmap);
    return static_cast<uint64_t>(height - 1) * static_cast<uint64_t>(pitch) + rowBytes <= storage;
}

void StartBlock(int width, int height, FIBITMAP *bitmap, size_t pitch)
{
    s_block = SFreeImageTaskBlock{};
    s_block.width = width;
    s_block.height = height;
    s_block.bitmap = bitmap;
    s_block.bits = FreeImage_GetBits(bitmap);
    s_block.pitch = pitch;
}

void RunRows(MP_TaskFunction task)
{
    MP_RunRowStage(task, MP_MakeTaskParams(&s_block, nullptr), s_block.height);
    s_block = SFreeImageTaskBlock{};
}

void TaskGammaLevels(TaskFuncParams params)
{
    const auto &block = *static_cast<const SFreeImageTaskBlock *>(params.block);
    for (int v = params.First(); v < params.End(); ++v)
        block.levels[v] = std::pow(static_cast<float>(v) / 65535.0f, block.gamma);
}

// Float files may hold NaN and infinities. Cleans them and the negative
// values in place and measures the range of what is left, starting from the
// bounds the tone compression has always used.
void CleanAndMeasure(int width, int height, BYTE *bits, size_t pitch, float *minimum, float *maximum)
{
    float m = 100000000.0f;
    float M = 0.0f;
    bool infinite = false;
    const size_t values = static_cast<size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        auto *v = reinterpret_cast<float *>(bits + static_cast<size_t>(row) * pitch);
        for (size_t k = 0; k < values; ++k) {
            if (v[k] == std::numeric_limits<float>::infinity()) {
                infinite = true;
                continue;
            }
            if (!(v[k] >= 0.0f)) // negative values, -Inf and NaN
                v[k] = 0.0f;
            m = std::min(m, v[k]);
            M = std::max(M, v[k]);
        }
    }
    if (infinite) {
        // +Inf stands for "brighter than anything": the brightest real value.
        const float brightest = M;
        m = std::min(m, brightest);
        for (int row = 0; row < height; ++row) {
            auto *v = reinterpret_cast<float *>(bits + static_cast<size_t>(row) * pitch);
            for (size_t k = 0; k < values; ++k) {
                if (v[k] == std::numeric_limits<float>::infinity())
                    v[k] = brightest;
            }
        }
    }
    *minimum = m;
    *maximum = M;
}

} // namespace

// --- row tasks ----------------------------------------------------------------

void MP_taskown_FreeImage_frombitmap(TaskFuncParams params)
{
    const auto &block = *static_cast<const SFreeImageTaskBlock *>(params.block);
    const size_t step = block.bytesPerPixel;
    for (int i = params.First(); i < params.End(); ++i) {
        const BYTE *s = FreeImage_GetScanLine(block.bitmap, i);
        uint16_t *d = block.PictureRowOf(i);
        for (int x = 0; x < block.width; ++x, s += step, d += 3) {
            d[0] = static_cast<uint16_t>(s[FI_RGBA_RED] << 8);
            d[1] = static_cast<uint16_t>(s[FI_RGBA_GREEN] << 8);
            d[2] = static_cast<uint16_t>(s[FI_RGBA_BLUE] << 8);
        }
    }
}

void MP_taskown_FreeImage_fromrgb16(TaskFuncParams params)
{
    const auto &block = *static_cast<const SFreeImageTaskBlock *>(params.block);
    const size_t rowBytes = block.RowValues() * sizeof(uint16_t);
    for (int i = params.First(); i < params.End(); ++i)
        std::memcpy(block.PictureRowOf(i), block.Scanline(i), rowBytes);
}

void MP_taskown_FreeImage_fromrgbf(TaskFuncParams params)
{
    const auto &block = *static_cast<const SFreeImageTaskBlock *>(params.block);
    const size_t values = block.RowValues();
    for (int i = params.First(); i < params.End(); ++i) {
        const auto *s = reinterpret_cast<const float *>(block.Scanline(i));
        uint16_t *d = block.PictureRowOf(i);
        // A constant picture can leave r = 0 where m + 0.001 rounds to m;
        // 0 / 0 is NaN there, and the store turns it into 0.
        for (size_t k = 0; k < values; ++k)
            d[k] = MP_StoreChannel(std::pow((s[k] - block.minimum) / block.range, block.exponent));
    }
}

void MP_taskown_FreeImage_torgbf(TaskFuncParams params)
{
    const auto &block = *static_cast<const SFreeImageTaskBlock *>(params.block);
    const float *levels = block.levels;
    for (int i = params.First(); i < params.End(); ++i) {
        auto *d = reinterpret_cast<FIRGBF *>(FreeImage_GetScanLine(block.bitmap, i));
        const uint16_t *s = block.SourceRowOf(i);
        for (int x = 0; x < block.width; ++x, ++d, s += 3) {
            d->red = levels[s[0]];
            d->green = levels[s[1]];
            d->blue = levels[s[2]];
        }
    }
}

// --- conversions --------------------------------------------------------------

int MP_own_FreeImage_frombitmap(int width, int height, FIBITMAP *bitmap, int /*rowPitch*/, uint16_t *picture)
{
    if (!BitmapFits(width, height, bitmap, FIT_BITMAP, picture))
        return -1;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (bpp != 24 && bpp != 32)
        return -1;
    if (IsEmpty(width, height))
        return 0;

    CEngineLocker lock;
    StartBlock(width, height, bitmap, FreeImage_GetPitch(bitmap));
    s_block.bytesPerPixel = FreeImage_GetLine(bitmap) / FreeImage_GetWidth(bitmap);
    s_block.picture = picture;
    RunRows(MP_taskown_FreeImage_frombitmap);
    return 0;
}

int MP_own_FreeImage_fromrgb16(int width, int height, FIBITMAP *bitmap, int rowPitch, uint16_t *picture)
{
    if (!BitmapFits(width, height, bitmap, FIT_RGB16, picture)
        || !PitchFits(height, rowPitch, static_cast<uint64_t>(width) * sizeof(FIRGB16), sizeof(WORD), bitmap))
        return -1;
    if (IsEmpty(width, height))
        return 0;

    CEngineLocker lock;
    StartBlock(width, height, bitmap, static_cast<size_t>(rowPitch));
    s_block.picture = picture;
    RunRows(MP_taskown_FreeImage_fromrgb16);
    return 0;
}

int MP_own_FreeImage_fromrgbf(int width, int height, FIBITMAP *bitmap, int rowPitch, uint16_t *picture)
{
    if (!BitmapFits(width, height, bitmap, FIT_RGBF, picture)
        || !PitchFits(height, rowPitch, static_cast<uint64_t>(width) * sizeof(FIRGBF), sizeof(float), bitmap))
        return -1;
    if (IsEmpty(width, height))
        return 0;

    CEngineLocker lock;
    StartBlock(width, height, bitmap, static_cast<size_t>(rowPitch));
    float m = 0.0f;
    float M = 0.0f;
    CleanAndMeasure(width, height, s_block.bits, s_block.pitch, &m, &M);
    if (M <= m)
        M = m + 0.001f;
    const float r = M - m;
    // Wide ranges get a flatter curve, so that highlights many times brighter
    // than the rest do not leave everything else black.
    const float a = r > 1.0f ? std::log(std::log(r) + 1.0f) : 0.0f;
    std::printf("Min: %f | Max: %f -> add: %f\r\n", static_cast<double>(m), static_cast<double>(M),
                static_cast<double>(a));

    s_block.picture = picture;
    s_block.minimum = m;
    s_block.range = r;
    s_block.exponent = 1.0f / (MP_UI_GetHDRGammaValue() + a);
    RunRows(MP_taskown_FreeImage_fromrgbf);
    return 0;
}

int MP_own_FreeImage_torgbf(int width, int height, FIBITMAP *bitmap, const uint16_t *picture)
{
    if (!BitmapFits(width, height, bitmap, FIT_RGBF, picture))
        return -1;
    if (IsEmpty(width, height))
        return 0;
    // One power per 16-bit level instead of three per pixel.
    auto *levels = static_cast<float *>(MP_Malloc(kLevels * sizeof(float)));
    if (!levels)
        return -1;

    CEngineLocker lock;
    StartBlock(width, height, bitmap, FreeImage_GetPitch(bitmap));
    s_block.source = picture;
    s_block.gamma = MP_UI_GetHDRGammaValue();
    s_block.levels = levels;
    MP_RunTableStage(TaskGammaLevels, MP_MakeTaskParams(&s_block, nullptr), kLevels);
    RunRows(MP_taskown_FreeImage_torgbf);
    std::free(levels);
    return 0;
}
