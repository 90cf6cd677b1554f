#pragma once
// The 32-bit floating-point merge of the exposure series into a float RGB
// bitmap, for the 32-bit save and the batch window's 32-bit calculation.
//
// The weight of the exposure at a pixel is max(0, (W + 2 x MP_mwtemp_table[M
// + 32,768]) / 65,535) for its automatic weight W and manual weight M; the
// weights of a pixel are normalised to a sum of 1. A pixel whose combined
// weight is 0 - and every pixel of a slot without its automatic or manual
// map - takes the picture with weight 1: a single picture whose automatic map
// was never filled still gives the picture instead of black.
//
// The result is then stretched so that the darkest and brightest pixel means
// (R + G + B) / 3 of the rows of the call become 0 and 1, negative values
// become 0, and every channel is raised to the HDR gamma
// (MP_UI_GetHDRGammaValue). When all means are equal there is nothing to
// stretch: the values are only raised to the gamma. Callers pass all rows
// (0 to height), since the stretch uses the rows of the call only.
//
// The manual-weight table must not be refilled while this runs. The function
// uses no task engine; the caller allocates the bitmap and fills the record.

#include "engine/series/MP_hdrdata.h"

// Writes rows firstRow..endRow-1 (held to 0..height) of data->fibitmap, a
// FIT_RGBF bitmap of at least width x height whose scan lines run bottom-up:
// row y lands in scan line height - 1 - y. Progress goes to category through
// C_AddMessage: 0.4 y / height every 128 rows of the first pass, 0.25 after
// it, 0.4 + 0.4 y / height every 128 rows of the second pass and 0.8 at the
// end (an empty range reports 0.25 and 0.8 only).
//
// Returns 0 when done and -1, with the bitmap untouched and no progress
// reported, when the record or its bitmap is missing, the bitmap is not a
// float RGB bitmap of at least the record's size, or a working buffer cannot
// be had. Without a picture in slot 0 the rows come out black.
int MP_UI_calcHDRfusionIntegralf32toFiBitmap(MP_HDR_DATA *data, int firstRow, int endRow, int category);
