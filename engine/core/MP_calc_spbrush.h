#pragma once
// The selective painter's edge-aware brush and its application to masks.
//
// A brush is a 1024 x 1024 map of 16-bit weights centred on its position:
// window pixel (u, v) stands for image pixel (x - 512 + u, y - 512 + v), the
// centre is (512, 512). It is shaped by a fill or by rays that both stop at
// edges of the picture (the largest channel difference of a pixel to its
// twelve nearest neighbours), then softened by a box blur. The brush stays
// valid until the next MP_UI_CalcSPBrush or MP_UI_ClearSPBrush; the mask
// operations read it unchanged. Its buffers are the engine's, allocated
// once; every call runs on the task engine under the engine lock.

#include <cstdint>

inline constexpr int kSPBrushWindow = 1024;
inline constexpr int kSPBrushCentre = 512;

// Brush modes of MP_UI_CalcSPBrush.
inline constexpr int kSPBrushRayCast = 1;
inline constexpr int kSPBrushFill = 2;

// Computes the brush at image position (x, y) of an RGB48 picture. size,
// opacity, edge detection and softness are fractions 0..1 (held to that
// range). The position is held inside the picture; a null picture or a
// picture without pixels clears the brush.
void MP_UI_CalcSPBrush(int mode, int x, int y, int width, int height, const uint16_t *image, float size,
                       float opacity, float edgeDetect, float softness);
const uint16_t *MP_UI_GetSPBrushPointer();
void MP_UI_ClearSPBrush();

// The edge threshold of an edge detection value: a pixel whose edge strength
// reaches it stops the brush (65,536 for none).
int MP_SPBrushEdgeThreshold(float edgeDetect);

// Moves the mask values under the brush at (x, y) towards target: direction
// +1 raises the values below it, -1 lowers those above it; any other
// direction changes nothing. Each covered value m under brush weight B moves
// by o = B >> 3 in units of 1/16384, twice. A null mask changes nothing.
void MP_UI_ClrSPBrushToMask(int x, int y, int width, int height, uint16_t *mask, uint16_t target, int direction);
void MP_UI_AddSPBrushToMask(int x, int y, int width, int height, uint16_t *mask);
void MP_UI_AddSPBrushToMaskClip(int x, int y, int width, int height, uint16_t *mask, int clip);
void MP_UI_SubSPBrushToMask(int x, int y, int width, int height, uint16_t *mask);
void MP_UI_SubSPBrushToMaskClip(int x, int y, int width, int height, uint16_t *mask, int clip);

// Pulls every mask value under a brush weight of 8 or more towards the mean
// of its (2k + 1)^2 neighbourhood (held inside the mask) of the mask as it
// was, k = MP_CalcBlurBrushSizeFromImageSize. Uses the engine's scratch
// buffer; without it nothing changes.
void MP_UI_BlurSPBrushToMask(int x, int y, int width, int height, uint16_t *mask);

// The smoothing radius 4 below 8 megapixels, 5 below 33, else 6.
int MP_CalcBlurBrushSizeFromImageSize(int width, int height);
// size x clamp(sqrt(width x height / 24,000,000), 0, 1).
float MP_UI_MatchSPBrushSizeToReferenceSize(int width, int height, float size);

// The most seeds the last fill brush's scanline fill held at once
// (diagnostics and tests).
int MP_SPBrushLargestFront();
