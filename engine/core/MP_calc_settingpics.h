#pragma once
// Small ARGB pictures that show settings of the docks and option windows:
// the radar magnifier (before and after processing around a point), the
// colour field of the interface style, the colour-temperature strip, the
// grey colour circle of the luminance weights, the superquadric kernel, the
// latitude curve and the fusion's sigmoid curve.
//
// Every picture is ARGB (alpha in the top byte) with a row pitch in pixels.
// A null target gives -2 (0x5F5F5F for the style field); an empty picture,
// or a pitch shorter than the width, draws nothing. GUI thread only.

#include "engine/core/MP_calc_temperature.h" // MP_UI_GetRGBFromTemperatur

#include <cstdint>

// The radar's empty state: the theme background with the centre column
// half-blended with the brighter line colour.
int MP_UI_argb_clearRadarCompare(uint32_t *target, int width, int height, int pitch);

// The radar view around (x, y), 0..1 of the picture, from the fused picture
// (before) and the post-processed one (after), both pictureWidth x
// pictureHeight RGB48. Mode 0 shows one window, its left half before and its
// right half after; mode 1 shows the same window of both side by side; other
// modes leave the picture as it is. The border is dimmed, the centre column
// marked, and the frame flag adds a dashed frame. A missing picture shows
// black.
int MP_UI_argb_paintRadarCompare(uint32_t *target, int width, int height, int pitch, int pictureWidth,
                                 int pictureHeight, float x, float y, const uint16_t *before, const uint16_t *after,
                                 int mode, bool frame);

// The style colour field (hue across, fading to grey downward; brighter with
// the bright flag) with a marker at (x, y). Returns the field's colour under
// the marker as 0xRRGGBB; 0x5F5F5F for a null target, a height that is not
// positive or a position outside the field.
int MP_UI_paintStyleColorSelect(uint32_t *target, int width, int height, int pitch, bool bright, float x, float y);

// The position (0..1) in a width x height style field whose colour is
// nearest to colour (0xRRGGBB); ties keep the first in row order, an empty
// field gives (0.5, 0.5). Nothing is written when an output is null.
void MP_UI_getStyleColorSelectPos(int width, int height, int colour, bool bright, float *x, float *y);

// The colours of first..last kelvin across the strip, with an inverted
// marker column at position 0..1 between a lightened and a darkened pair.
// Returns the temperature at the marker; -2 for a null target.
float MP_UI_paintColorTemperatur(uint32_t *target, int width, int height, int pitch, float first, float last,
                                 float position);

// The colour circle in grey: the weighted sum of each colour's channels.
int MP_UI_argb_paintColorCircleGreyscale(uint32_t *target, int width, int height, int pitch, float red, float green,
                                         float blue);

// The superquadric kernel of the given exponent in white on dark grey
// (1 an ellipse, 2 a diamond, toward 0 a rectangle), with its axes.
int MP_UI_argb_paintSuperquadricKernel(uint32_t *target, int width, int height, int pitch, float exponent);

// The latitude curve 1 - u^exponent as a grey ramp filled to the bottom.
int MP_UI_argb_paintOptimizeLatitudeExponent(uint32_t *target, int width, int height, int pitch, float exponent);

// The fusion's sigmoid for a contrast 0..1 over a dotted grid.
int MP_UI_argb_paintHDRsigmoidCurve(uint32_t *target, int width, int height, int pitch, float contrast);
