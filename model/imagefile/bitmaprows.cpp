#include "model/imagefile/bitmaprows.h"

#include "engine/core/MP_taskstages.h"

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

void SFreeImageUnload::operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }

namespace {
struct SFillJob
{
    FIBITMAP *bitmap;
    const std::function<void(int, unsigned char *)> *fillRow;
    int first; // the step's first scanline
};

void FillRowsTask(TaskFuncParams params)
{
    const auto *job = static_cast<const SFillJob *>(params.block);
    // The bytes that pad a row to 4 bytes are cleared as FreeImage's own
    // allocation clears them: some writers store whole rows, and a file must
    // not carry whatever the memory held before.
    const unsigned line = FreeImage_GetLine(job->bitmap);
    const unsigned padding = FreeImage_GetPitch(job->bitmap) - line;
    for (int k = job->first + params.First(); k < job->first + params.End(); ++k) {
        unsigned char *scanline = FreeImage_GetScanLine(job->bitmap, k);
        (*job->fillRow)(k, scanline);
        if (padding > 0)
            std::memset(scanline + line, 0, padding);
    }
}

struct SBandJob
{
    FIBITMAP *source;
    FIBITMAP *rows; // newWidth x the source's height
    int newWidth;
    std::atomic<bool> failed{false};
};

// FreeImage's row pass over the task's scanlines: a bitmap over those rows
// of the source, scaled to the new width at its own height (the filter then
// runs along the rows only), copied into the rows picture.
void ThumbnailRowsTask(TaskFuncParams params)
{
    auto *job = static_cast<SBandJob *>(params.block);
    const int first = params.First();
    const int rows = params.End() - first;
    if (rows <= 0 || job->failed.load())
        return;
    FIBITMAP *source = job->source;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
    const unsigned bpp = FreeImage_GetBPP(source);
    const bool rgb = type == FIT_BITMAP;
    CBitmapHandle band(FreeImage_ConvertFromRawBitsEx(
        FALSE, FreeImage_GetScanLine(source, first), type, int(FreeImage_GetWidth(source)), rows,
        int(FreeImage_GetPitch(source)), bpp, rgb ? FI_RGBA_RED_MASK : 0, rgb ? FI_RGBA_GREEN_MASK : 0,
        rgb ? FI_RGBA_BLUE_MASK : 0, FALSE));
    CBitmapHandle scaled(band ? FreeImage_Rescale(band.get(), job->newWidth, rows, FILTER_BILINEAR) : nullptr);
    if (!scaled || FreeImage_GetLine(scaled.get()) != FreeImage_GetLine(job->rows)) {
        job->failed = true;
        return;
    }
    const unsigned line = FreeImage_GetLine(scaled.get());
    for (int j = 0; j < rows; ++j)
        std::memcpy(FreeImage_GetScanLine(job->rows, first + j), FreeImage_GetScanLine(scaled.get(), j), line);
}

// A bitmap over unfilled pixels of bytesPerPixel bytes each, rows padded to
// 4 bytes as FreeImage pads them.
FIBITMAP *AllocateUnfilledBitmap(FREE_IMAGE_TYPE type, int width, int height, unsigned bytesPerPixel,
                                 MP_Buffer<unsigned char> &pixels)
{
    pixels.reset();
    if (width < 1 || height < 1)
        return nullptr;
    const size_t pitch = (size_t(width) * bytesPerPixel + 3) & ~size_t(3);
    if (pitch > size_t(0x7FFFFFFF) || size_t(height) > SIZE_MAX / pitch)
        return nullptr;
    pixels = MP_MallocArray<unsigned char>(pitch * size_t(height));
    if (!pixels)
        return nullptr;
    const bool standard = type == FIT_BITMAP;
    FIBITMAP *bitmap = FreeImage_ConvertFromRawBitsEx(
        FALSE, pixels.get(), type, width, height, int(pitch), 8 * bytesPerPixel, standard ? FI_RGBA_RED_MASK : 0,
        standard ? FI_RGBA_GREEN_MASK : 0, standard ? FI_RGBA_BLUE_MASK : 0, FALSE);
    if (!bitmap)
        pixels.reset();
    return bitmap;
}
} // namespace

FIBITMAP *AllocateUnfilledRgb16Bitmap(int width, int height, MP_Buffer<unsigned char> &pixels)
{
    return AllocateUnfilledBitmap(FIT_RGB16, width, height, 6, pixels);
}

FIBITMAP *AllocateUnfilledRgb8Bitmap(int width, int height, MP_Buffer<unsigned char> &pixels)
{
    return AllocateUnfilledBitmap(FIT_BITMAP, width, height, 3, pixels);
}

void FillBitmapRows(FIBITMAP *bitmap, const std::function<void(int, unsigned char *)> &fillRow,
                    const std::function<void(int)> &beforeStep)
{
    const int height = bitmap ? int(FreeImage_GetHeight(bitmap)) : 0;
    const int step = height / 20 + 1;
    for (int k = 0; k < height; k += step) {
        if (beforeStep)
            beforeStep(k);
        SFillJob job{bitmap, &fillRow, k};
        TaskFuncParams params{};
        params.block = &job;
        MP_RunRowStageBeside(FillRowsTask, params, std::min(step, height - k));
    }
}

FIBITMAP *MakeThumbnailInBands(FIBITMAP *bitmap, int maxPixelSize)
{
    const auto byFreeImage = [&] { return FreeImage_MakeThumbnail(bitmap, maxPixelSize, TRUE); };
    if (!bitmap || !FreeImage_HasPixels(bitmap) || maxPixelSize <= 0)
        return byFreeImage();
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    if (type != FIT_RGB16 && !(type == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 24))
        return byFreeImage();
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    if (width < maxPixelSize && height < maxPixelSize)
        return byFreeImage(); // a copy of the picture
    // The thumbnail's size as FreeImage reckons it.
    int newWidth = maxPixelSize, newHeight = maxPixelSize;
    if (width > height)
        newHeight = std::max(1, int(height * (double(newWidth) / double(width)) + 0.5));
    else
        newWidth = std::max(1, int(width * (double(newHeight) / double(height)) + 0.5));
    // Without both passes, FreeImage's filter is cheap or runs on other paths.
    if (newWidth >= width || newHeight == height)
        return byFreeImage();

    // FreeImage filters along the rows first, into a picture of the new
    // width and the old height, then along the columns of that picture.
    CBitmapHandle rows(FreeImage_AllocateT(type, newWidth, height, int(FreeImage_GetBPP(bitmap))));
    if (!rows)
        return byFreeImage();
    {
        SBandJob job{bitmap, rows.get(), newWidth};
        TaskFuncParams params{};
        params.block = &job;
        MP_RunRowStageBeside(ThumbnailRowsTask, params, height);
        if (job.failed)
            return byFreeImage();
    }
    // The column pass takes whatever it copies from its source from a
    // picture that carries the same as the photo.
    FreeImage_CloneMetadata(rows.get(), bitmap);
    FreeImage_SetDotsPerMeterX(rows.get(), FreeImage_GetDotsPerMeterX(bitmap));
    FreeImage_SetDotsPerMeterY(rows.get(), FreeImage_GetDotsPerMeterY(bitmap));
    if (const FIICCPROFILE *icc = FreeImage_GetICCProfile(bitmap); icc && icc->data && icc->size > 0) {
        if (FIICCPROFILE *copy = FreeImage_CreateICCProfile(rows.get(), icc->data, icc->size))
            copy->flags = icc->flags;
    }
    FIBITMAP *thumbnail = FreeImage_Rescale(rows.get(), newWidth, newHeight, FILTER_BILINEAR);
    if (!thumbnail)
        return byFreeImage();
    if (type == FIT_RGB16) {
        if (FIBITMAP *standard = FreeImage_ConvertTo24Bits(thumbnail)) {
            FreeImage_Unload(thumbnail);
            thumbnail = standard;
        }
    }
    FreeImage_CloneMetadata(thumbnail, bitmap);
    return thumbnail;
}
