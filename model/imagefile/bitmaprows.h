#pragma once
// The bitmap a save builds, filled and reduced on the engine's task pool.
//
// A large picture's bitmap is most of a save's work outside the encoder:
// FreeImage zero-fills a fresh bitmap on one thread (the first touch of
// every page), the rows are then copied in on the same thread, and its
// thumbnail filters every row of the picture on one thread too. Here the
// pixels come from the engine's allocator unfilled, the rows are copied by
// row-range tasks, and the thumbnail's row pass runs in row bands through
// FreeImage's own filter, so that it has the same pixels as FreeImage's.
// While another thread's operation holds the engine, both run on the calling
// thread instead of waiting for the pool.

#include "engine/core/MP_calc_utils.h"

#include <functional>
#include <memory>

struct FIBITMAP;

// A bitmap unloaded when its owner goes.
struct SFreeImageUnload
{
    void operator()(FIBITMAP *bitmap) const;
};
using CBitmapHandle = std::unique_ptr<FIBITMAP, SFreeImageUnload>;

// A width x height 16-bit RGB bitmap (FIT_RGB16, FreeImage's row pitch)
// whose pixels live in pixels, not filled; null when memory is short. The
// bitmap must be unloaded before pixels go.
FIBITMAP *AllocateUnfilledRgb16Bitmap(int width, int height, MP_Buffer<unsigned char> &pixels);
// The same for an 8-bit RGB bitmap (FIT_BITMAP of 24 bits, FreeImage's
// colour masks), as FreeImage_AllocateT(FIT_BITMAP, width, height, 24) makes
// it but without its zero fill.
FIBITMAP *AllocateUnfilledRgb8Bitmap(int width, int height, MP_Buffer<unsigned char> &pixels);

// Calls fillRow(k, scanline k) for every scanline k of the bitmap (bottom-up,
// as FreeImage counts them) on the engine's pool, in twenty steps with
// beforeStep(k) called on this thread before the step that starts at k.
// fillRow runs on several threads at once.
void FillBitmapRows(FIBITMAP *bitmap, const std::function<void(int, unsigned char *)> &fillRow,
                    const std::function<void(int)> &beforeStep);

// FreeImage_MakeThumbnail(bitmap, maxPixelSize, TRUE) with its row pass run
// in bands on the engine's pool: the same pixels, size and metadata.
FIBITMAP *MakeThumbnailInBands(FIBITMAP *bitmap, int maxPixelSize);
