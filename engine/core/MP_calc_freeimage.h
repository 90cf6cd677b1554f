#pragma once
// Pixels between FreeImage bitmaps and the engine's RGB48 pictures.
//
// FreeImage keeps its rows bottom-up (scanline 0 is the bottom row) while an
// engine picture is packed from the top row down, so every conversion here
// maps scanline i to engine row height - 1 - i and the picture keeps its
// orientation. The caller creates, loads, saves and frees the bitmaps and
// picks the conversion that fits the bitmap's type; a bitmap of another type
// is refused rather than misread.
//
// All four run their rows as one row stage on the task engine, under the
// engine lock. They return 0 on success and -1 without touching the picture
// or the bitmap when the bitmap is null, has no pixels (a header-only load),
// is of another type, is smaller than width x height, when the row pitch does
// not fit the bitmap or is not a multiple of the size of one channel value
// (2 bytes for 16-bit, 4 for float bitmaps), when width or height is negative
// or when the picture pointer is null although there are pixels to move. A
// width or height of 0 on an acceptable bitmap returns 0 at once: nothing is
// read, measured, printed or written, and the picture may be null.

#include "engine/core/kernelthreads.h"

#include <cstdint>

struct FIBITMAP;

// A 24- or 32-bit colour bitmap (FIT_BITMAP) into an RGB48 picture of
// width x height: each 8-bit channel v becomes v << 8 (255 gives 65,280). A
// 32-bit pixel's alpha byte is ignored. The byte order within a pixel is the
// one FreeImage's FI_RGBA_RED/GREEN/BLUE give for this build. rowPitch is
// not read: the rows come from FreeImage_GetScanLine.
int MP_own_FreeImage_frombitmap(int width, int height, FIBITMAP *bitmap, int rowPitch, uint16_t *picture);

// A 48-bit RGB bitmap (FIT_RGB16) into an RGB48 picture: each row, found at
// the bitmap's bits plus i x rowPitch bytes, is copied unchanged.
int MP_own_FreeImage_fromrgb16(int width, int height, FIBITMAP *bitmap, int rowPitch, uint16_t *picture);

// A 96-bit float RGB bitmap (FIT_RGBF) into an RGB48 picture, compressing
// its range: with m and M the smallest and largest channel values and
// r = M - m, each value v becomes 65,535 x ((v - m) / r)^(1 / (g + a)),
// truncated, where g is MP_UI_GetHDRGammaValue() and a = ln(ln(r) + 1) for
// r > 1, else 0. A constant picture gives 0 everywhere.
//
// The bitmap is cleaned in place before the range is measured: negative
// values, NaN and -Inf become 0, and +Inf becomes the largest finite value of
// the bitmap (0 when there is none), so values from float files can neither
// whiten the whole picture nor reach an undefined conversion. Prints the
// measured range as "Min: %f | Max: %f -> add: %f\r\n" on standard output.
int MP_own_FreeImage_fromrgbf(int width, int height, FIBITMAP *bitmap, int rowPitch, uint16_t *picture);

// An RGB48 picture into a float RGB bitmap (FIT_RGBF) of at least
// width x height: the 16-bit values are taken as gamma-encoded with the HDR
// gamma g and written as linear light, (v / 65,535)^g. Also -1 when its
// working table cannot be allocated.
int MP_own_FreeImage_torgbf(int width, int height, FIBITMAP *bitmap, const uint16_t *picture);

// The row tasks of the four conversions.
void MP_taskown_FreeImage_frombitmap(TaskFuncParams params);
void MP_taskown_FreeImage_fromrgb16(TaskFuncParams params);
void MP_taskown_FreeImage_fromrgbf(TaskFuncParams params);
void MP_taskown_FreeImage_torgbf(TaskFuncParams params);
