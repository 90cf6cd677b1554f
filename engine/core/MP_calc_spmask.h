#pragma once
// Whole-mask operations of the selective painter: masks picked by colour or
// luminance, fills of a region up to a level, erosion, dilation and
// smoothing. Masks are one 16-bit value per pixel (0 no effect, 65535 full),
// pictures RGB48, both of the same width and height, rows packed. Every
// function runs its rows on the task engine under the engine lock.

#include <cstdint>

// The blurred (mode 1: normalised colour direction) working copy of the
// picture that the picks compare with; kept while width, height and mode
// stay. Null when it cannot be allocated (nothing is kept then).
const uint16_t *MP_UI_AllocCreateMaskBuffer(int width, int height, const uint16_t *image, int mode);
void MP_UI_ReleaseCreateMaskBuffer();

// A mask from the colour (source 1) or luminance (source 0) around (x, y)
// with a tolerance 0..1: mode 1 raises the mask where the pick is stronger
// (additive), any other mode replaces it (solid). 0 done, -1 out of memory,
// -2 a null mask or picture, -99 another source; the mask is unchanged
// unless 0 is returned.
int MP_UI_CreateMaskAtPos(int source, int mode, int x, int y, int width, int height, float tolerance,
                          uint16_t *mask, const uint16_t *image);
int MP_CreateMaskAtPosFromLuminance(int solid, int x, int y, int width, int height, uint16_t *mask, float tolerance,
                                    const uint16_t *image);
int MP_CreateMaskAtPosFromColor(int solid, int x, int y, int width, int height, uint16_t *mask, float tolerance,
                                const uint16_t *image);
// The mean of each channel over the (2 radius + 1)^2 pixels around (x, y),
// coordinates held inside the buffer; 0 for a null buffer.
void MP_CreateBlurredRGBFromPos(int x, int y, int width, int height, const uint16_t *buffer, int radius, int *r0,
                                int *r1, int *r2);

// Every mask pixel 4-connected to (x, y) through pixels below the level
// max(0, value - 192) takes the level, (x, y) included. Nothing changes for
// a null mask, a start outside the mask or no working memory.
void MP_UI_FillMaskAtPos(int x, int y, int width, int height, uint16_t *mask, uint16_t value);
// The largest front the last fill met (diagnostics and tests).
int MP_SPFillLargestFront();

// passes of erosion (dilation): every value pulled towards the weighted mean
// of its darker (brighter) neighbours. 0 done, -7 a size not positive, -2 a
// null mask, -1 no working memory.
int MP_MT_CalcSPGrey16Erode(int passes, int width, int height, uint16_t *mask);
int MP_MT_CalcSPGrey16Dilate(int passes, int width, int height, uint16_t *mask);
// Box blur in place: radius 21 in three passes when strong, 6 in two when
// light. 0 done, -7, -2 as above, -1 when the blur found no working memory
// (the mask is then unchanged).
int MP_MT_CalcSPGrey16Smooth(int strong, int width, int height, uint16_t *mask);
