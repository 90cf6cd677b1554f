#pragma once
// The drawing primitives of the engine's small control pictures: pixels,
// square points, lines and the dotted grid, drawn into 16-bit RGB scratch
// pictures (RGB48) or, for the line of the histogram, into ARGB pictures.
// Colours are three unsigned 16-bit channel values (65,535 is full white).
// Everything runs on the calling (GUI) thread.

#include <cstdint>

// Sets pixel (x, y) when it lies inside width x height.
void MP_paintPixel(int x, int y, int width, int height, int pitch, uint16_t *picture, uint16_t r, uint16_t g,
                   uint16_t b);
// A square marker of the given radius around (x, y), its centre kept off
// the border (x in 1..width - 2, y in 1..height - 2): ring 0x3FFF, inside
// white, clipped to the picture.
void MP_paintPoint(int x, int y, int width, int height, int pitch, int radius, uint16_t *picture);
// The same square blended with opacity 0..1 (o = int(opacity x 256)).
void MP_paintPointOpacity(int x, int y, int width, int height, int pitch, int radius, float opacity,
                          uint16_t *picture);

// Thin lines from (x0, y0) to (x1, y1): int(length) points at the centres
// of the unit steps, truncated; a zero-length line is one point. -2 when the
// picture is null, else 0.
int MP_lineToBuffer(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0, float y0,
                    float x1, float y1);
int MP_lineToBufferOpacity(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0,
                           float y0, float x1, float y1, float opacity);
// The 3 x 3 pixels around each point of the line.
int MP_lineToBuffer3x3(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0,
                       float y0, float x1, float y1);
// An opaque line into an ARGB picture with a row pitch (in pixels); at most
// height points are drawn.
int MP_lineToArgbPitchBuffer(uint32_t *picture, int pitch, int width, int height, int r, int g, float x0, float y0,
                             float x1, float y1, int b);

// The dotted grid of d divisions (rows counted from the bottom); border lines
// 0xBFFF, inner lines half way to 49,151.25. With 0 divisions nothing is drawn.
void MP_UI_paintGrid(uint16_t *picture, int width, int height, int pitch, int divisions);
