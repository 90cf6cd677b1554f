#pragma once
// Rearranging an RGB48 working picture in place so that zlib packs it well
// before it is saved, and restoring it after it is read back.
//
// The picture (width x height pixels, three unsigned 16-bit values each,
// rows packed) is rewritten in place and keeps its size of
// width x height x 6 bytes. A flag word chooses the stages:
//
//   MP_COMPRESS_DELTA (2)       delta code along each row, per channel; loses
//                               the lowest bit of every pixel but the first
//                               of each row (it takes that pixel's lowest bit)
//   MP_COMPRESS_BYTEPLANES (1)  six byte planes: low bytes of red, green and
//                               blue, then high bytes of red, green and blue;
//                               lossless
//   MP_COMPRESS_DCT (4)         three channel planes, each full 8 x 8 block
//                               replaced by its quantised DCT coefficients
//   MP_COMPRESS_DCTGROUPED (8)  as 4, then the coefficients of all blocks
//                               grouped by zigzag position
//
// Compression applies them in the order 2, 1, 4, 8 and restoration in the
// order 8, 4, 1, 2. Each of 1, 4 and 8 expects the interleaved pixels, so
// only 2 combines meaningfully with another stage; the flag words in use are
// 3 and 8.
//
// Everything here runs in the calling thread on local tables and its own
// working buffers, so save and load jobs may process different pictures in
// parallel.

#include <cstdint>

constexpr int MP_COMPRESS_BYTEPLANES = 1;
constexpr int MP_COMPRESS_DELTA = 2;
constexpr int MP_COMPRESS_DCT = 4;
constexpr int MP_COMPRESS_DCTGROUPED = 8;

// Applies the stages of flags to picture and returns the flag word of the
// stages it actually applied. Stages 1, 4 and 8 each need a working buffer
// of the picture's size (taken with MP_Malloc and released before the next
// stage); a stage whose buffer cannot be had is skipped, leaves the picture
// as the previous stage left it and is missing from the result. Restore with
// exactly the returned flags, and record those flags with the saved data:
// the requested ones would undo a stage that never ran and scramble the
// picture. Bits other than those four are ignored. An empty picture (no
// pixels, or a null pointer) is left alone and gives 0.
int MP_UI_ConvertToCompress(uint16_t *picture, int width, int height, int flags);

// Undoes the stages of flags on a buffer that MP_UI_ConvertToCompress left
// with these flags, width and height, and returns the flag word of the
// stages still applied: 0 when the picture is fully restored. When the
// working buffer of a stage cannot be had, that stage and all that must be
// undone after it stay in place untouched, so a later call with the returned
// flags can finish the work. A flag word with a bit other than the four
// stages is refused: the buffer is left untouched and the result is flags
// itself, never 0. Restoring with other flags than those applied gives a
// wrong picture, never an access outside the buffer. An empty picture gives
// 0 for a flag word of known stages.
int MP_UI_ConvertFromCompress(uint16_t *buffer, int width, int height, int flags);

// Forward transform of one plane of width x height unsigned 16-bit values
// (rows packed). Every full 8 x 8 block (blocks start at multiples of 8 from
// the top-left corner) is replaced in target by its coded coefficients,
// coefficient (u, v) at column u and row v of the block: T(u, v) is the
// orthonormal two-dimensional DCT-II of the block divided by 64, computed
// with 11-bit integer cosines along the rows and single precision along the
// columns, and stored as int(T + 32,767.5) clamped to 0..65,534 (so 32,767
// stands for 0). The last width mod 8 columns and height mod 8 rows are
// copied unchanged; a plane narrower or lower than 8 is copied whole.
// source may equal target; otherwise the two must not overlap.
void Dct(const uint16_t *source, uint16_t *target, int width, int height);

// Inverse of Dct: every full block of coded coefficients in source becomes
// pixels in target, truncated toward zero and clamped to 0..65,535; values
// outside full blocks are copied unchanged. source may equal target;
// otherwise the two must not overlap.
void IDct(const uint16_t *source, uint16_t *target, int width, int height);
