#pragma once
// Deghosting: where an exposure disagrees with the reference exposure, its
// manual weight is lowered so that the fusion takes that area from the
// reference.
//
// The comparison works on three-level bitmaps, one byte per pixel (width x
// height, rows top to bottom), that say whether a pixel lies clearly below or
// clearly above its picture's (or neighbourhood's) median brightness or in an
// uncertain band around it. Only a pixel coded below in one bitmap and above
// in the other counts as a disagreement.
//
// Nothing here uses the task engine or keeps state: the series runs one
// MP_CalcDeGhost per exposure side by side, each on its own picture and
// maps, all reading one shared reference bitmap.

#include <cstdint>

// Codes of a deghost bitmap.
constexpr uint8_t MP_DEGHOST_BELOW = 0;
constexpr uint8_t MP_DEGHOST_ABOVE = 1;
constexpr uint8_t MP_DEGHOST_UNCERTAIN = 2; // between the levels, or excluded

// Global bitmap of an RGB48 picture. The 14-bit luminance
// L = (R wr + G wg + B wb) >> 16 (engine luminance weights x 16,384,
// truncated) is sampled on a grid of about 400 x 400 points for a histogram
// whose 45 % and 55 % points are the lower and upper level (0..1, written
// through the pointers that are not null; 0 and 1 when no crossing occurs).
// A pixel is ABOVE when L lies over the upper level, UNCERTAIN from the lower
// level up, BELOW under it. A null picture or bitmap or an empty size writes
// no bitmap and reports the levels 0 and 1.
void MP_convertToDeGhostMTB(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *lower,
                            float *upper);

// Local bitmap: the levels are the 45 % and 55 % points of the histogram of a
// diamond neighbourhood of each pixel, in the brightness measure of the local
// method (MP_UI_GetDeGhostLocalMethod, 0..3; other values act as 0):
//   0  8-bit luminance (R wr + G wg + B wb) >> 22, radius 4; very dark pixels
//      (<= 8) are UNCERTAIN, very bright ones (> 247) never ABOVE
//   1  (R + 2G + B) >> 10, radius 6
//   2  max(R, G, B) >> 8, radius 5
//   3  (max - min) >> 8, radius 4
// The reported levels are always 0.45 and 0.55. The measure is taken once
// into a scratch picture; when that cannot be had it is recomputed for each
// neighbourhood sample, with the same bitmap.
void MP_convertToDeGhostMTBlocal(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *lower,
                                 float *upper);

// Finds the blocks where the picture disagrees with the reference bitmap
// (built by the same converter from the reference picture) and paints
// negative dabs there into the preview map (width x height) and the full-size
// map (fullWidth x fullHeight, centre and radius divided by the engine's
// preview scaling factor), both repeated at x +- their width in the painter's
// panorama mode. Every dab uses brush type 0.
//
// Blocks of 16, 14, .. 4 pixels (down to 1 with local method 3) tile the
// picture from the top-left; larger blocks go first and mark what they claim
// as UNCERTAIN, so smaller blocks only refine the rest.
//
// Returns 1 when at least one block was painted, 0 when none was or the
// picture is too dark or too bright to judge (a level outside 0.02..0.98, only
// possible with the global bitmap), or the input is missing; -1 when the
// scratch bitmap cannot be had (nothing painted then).
int MP_CalcDeGhost(int width, int height, int fullWidth, int fullHeight, const uint16_t *picture,
                   const uint8_t *reference, float strength, int16_t *previewMap, int16_t *fullMap);

// ---------------------------------------------------------------------------
// The rules of the motion search, exposed for testing.

// The share of conflicting pixels a block must exceed: 0.18 (local bitmap) or
// 0.14 (global) less 0.06 x strength.
float MP_DeGhostErrorThreshold(bool localBitmap, float strength);

// Brush radius of a block size: (size / 16)^0.8 x 66 pixels.
float MP_DeGhostBrushRadius(int blockSize);

// Whether a block of `total` pixels with this many conflicting and uncertain
// pixels is a ghost: conflicts / total > error and uncertain / total < 0.65.
bool MP_DeGhostIsGhostBlock(int conflicts, int uncertain, int total, float error);

// Neighbourhood radius of a local method (4, 6, 5, 4; other methods as 0).
int MP_DeGhostLocalRadius(int method);
