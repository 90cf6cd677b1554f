#pragma once
// The drawing primitives of the engine's small control pictures: pixels,
// square points, lines and the dotted grid, drawn into 16-bit RGB scratch
// pictures (RGB48) or, for the line of the histogram, into ARGB pictures.
// Colours are three unsigned 16-bit channel values (65,535 is full white).
// Pitches count pixels; a null picture, an empty one or a pitch shorter than
// the width draws nothing. Coordinates that are not numbers or endless draw
// nothing either. Everything runs on the calling (GUI) thread.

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

// ---------------------------------------------------------------------------
// The colour circle: an HSV wheel with white at the centre and black at the
// rim, red at the top and the hue growing clockwise on the screen.

// The colour (0..1 per channel) of position (x, y), 0..1 of the picture;
// black outside the circle (and for a position that is not a number).
void MP_UI_PostoRGB(float *r, float *g, float *b, float x, float y);
// The position whose colour is nearest to (r, g, b): a search on a grid of
// 1/64, refined in steps of 1/256 around its best; ties keep the earlier
// position, and a colour no position comes near gives the centre.
void MP_UI_RGBtoPos(float *x, float *y, float r, float g, float b);
// The whole circle into an ARGB picture: pixel (j, i) has the colour of
// (j / width, i / height), alpha 0xFF. -2 when the picture is null.
int MP_UI_argb_paintColorCircle(uint32_t *picture, int width, int height, int pitch);

// Fills the engine start's colour-circle slot with MP_UI_PostoRGB, so that
// the start builds MP_pic_colorcicle; a slot already filled is kept.
void MP_RegisterDrawServices();

// ---------------------------------------------------------------------------
// Picker graphics: the gradation-curve picture and the position picker's
// picture. GUI thread only: they use the shared scratch buffer
// (MP_UpdateBuffer) and the first 256 floats of MP_temp_table.

// The dotted grid of 5 divisions, the tone curve through six control points
// (points[0..11] = x0, y0 .. x5, y5) and the control points. The curve is
// light grey, blue where it falls below 0, orange where it rises above 1;
// kinds 1/5, 2/6 and 3/7 tint it red, green and blue. -2 when the picture is
// null, else 0.
int MP_UI_paintGradationsSpline(uint16_t *picture, int width, int height, int pitch, const float points[12],
                                int kind);

// The position picker's ARGB picture (boxWidth x boxHeight, pitch boxWidth)
// in one of five modes: a point with its marker, a line through two points,
// a triangle, a tone curve over the picture seen through it, or a colour on
// the colour circle. picture (pictureWidth x pictureHeight RGB48) may be
// null; values are the picker's floats (12 of them in spline mode, 6
// otherwise); background is three 16-bit channels. pointStyle 0..3 chooses
// cross-hair, sun, Mandelbrot or horizon line; curveKind 0..7 the tint of
// the curve and the ramp bar. 0; -2 when the target, the values or the
// scratch picture is missing.
int MP_UI_positionBox(int pictureWidth, int pictureHeight, const uint16_t *picture, int boxWidth, int boxHeight,
                      uint32_t *target, const float *values, int backgroundRed, int backgroundGreen,
                      int backgroundBlue, bool fill, bool showPicture, bool pointMode, bool twoPointMode,
                      bool threePointMode, bool splineMode, bool colourMode, int pointStyle, int curveKind,
                      bool diagonal);
