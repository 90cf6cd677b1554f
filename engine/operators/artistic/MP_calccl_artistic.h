#pragma once
// Artistic and texture effect operators: film grain, palettes and generated
// pictures, ornaments, particles and mosaics. They run in the colour
// operators' frame (MP_calccl_colour.h) on the stage scheme
// (MP_calccl_stages.h), and read effect textures through MP_GetTextureView.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterArtisticOperators();

// --- Film grain -----------------------------------------------------------------
// A signed noise per pixel is added to every channel, weighted by the curve
// of the pixel's luminance (16384 = full weight): out = (w clamp(c + n) +
// (16384 - w) c) >> 14 in the reduced task; the full task mixes in floats and
// applies layer method, opacity and region shapes. Sliders are held to 0..1.
// src and dst may be the same picture. 0, or -1 with dst untouched when a
// buffer (or the grain texture) cannot be had.

// Added grain: white noise of a hash of the position and the engine's random
// seed (which it reads and leaves as it is), amplitude
// a = min(int(1 + p[0][0] x 32766 x max(w, h) / 4000), 32767), blurred to the
// grain size p[1][0] (wrapping around in panorama mode). Curve row 2, layer
// row 3, region shapes in row 4.
int MP_calcPixelAddGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p);
// Fractal grain: noise of streams 0..7 (seeded from 0x12345678, pattern
// p[1][0]) summed over int(50 p[2][0]) + 1 octaves, each zoomed up to the
// next; octaves with a side of 15 pixels or less are left out. Amount
// p[0][0], curve row 3, layer row 4, region shapes in row 5.
int MP_calcPixelFractalGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Analogue grain: seven maps of grains stamped from the grain texture of slot
// 900 + int(17 p[0][0] + 0.05) (16-bit RGB, its green channel) at jittered
// cells of half-size L = p[2][0]^1.5 x 10 x previewscalingfactor + 1 (held
// to 1..31), finer in each later map, wrapping at all four edges; amount
// p[1][0], pattern p[3][0], curve row 4, grain colour p[5][2..4] (each divided
// by the largest; all 0: white), layer row 6, region shapes in row 7. -1 also
// while the slot holds no 16-bit texture.
int MP_calcPixelAnalogGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stages: the curve row into MP_temp_table (0..1) and MP_itemp_table
// (int(16384 x value)) over the task's index range.
void MP_TaskPre1_calcPixelAddGrain(TaskFuncParams params);
void MP_TaskPre1_calcPixelFractalGrain(TaskFuncParams params);
void MP_TaskPre1_calcPixelAnalogGrain(TaskFuncParams params);
// Added grain's noise over the task's rows: -a .. a - 1 into block.noise.
void MP_TaskPre2_calcPixelAddGrain(TaskFuncParams params);
// Fractal grain's level noise over the task's rows of the level (row length
// block.level_width) from stream PartIndex(): -t .. t - 1 into block.noise.
void MP_TaskPre2_calcPixelFractalGrain(TaskFuncParams params);
// Adds the level noise to the level's map, clamped to 0..65535.
void MP_Task_calcPixelFractalGrainAddToMap(TaskFuncParams params);
// Stamps the grains of map PartIndex() (of PartCount() maps per pixel) over
// the whole picture from the stream of the same index.
void MP_Task_calcPixelAnalogGrainNoiseMap(TaskFuncParams params);
// Main tasks: reduced (integers) and full (layer, opacity, region shapes).
void MP_Task_calcPixelAddGrainReduced(TaskFuncParams params);
void MP_Task_calcPixelAddGrain(TaskFuncParams params);
void MP_Task_calcPixelFractalGrainReduced(TaskFuncParams params);
void MP_Task_calcPixelFractalGrain(TaskFuncParams params);
void MP_Task_calcPixelAnalogGrainReduced(TaskFuncParams params);
void MP_Task_calcPixelAnalogGrain(TaskFuncParams params);

// Added grain's amplitude a for a picture and the amount slider (held to 0..1).
int MP_AddGrainAmplitude(int width, int height, float amount);
// The bits the added grain's noise is shifted left while it is blurred, so
// that a small amplitude survives the blur's fixed-point means.
int MP_AddGrainNoiseShift(int amplitude);
// Fractal grain's amplitude t = int(min(int(amount^0.75 x 32766 + 1), 32767)
// / (sqrt(octaves) + 1)), octaves = int(50 p[2][0]).
int MP_FractalGrainAmplitude(float amount, int octaves);

// The analogue grain's colour factors from p[5][2..4] (held to 0..1): each
// divided by the largest of the three; all three 0 give white (1, 1, 1).
void MP_AnalogGrainColourFactors(const MP_Params *p, float factors[3]);

// --- Colour palette and colour spectrum ---------------------------------------------
// The saturation of eight colour families (red, orange, yellow, green, cyan,
// blue, magenta, rose) changed by the sliders p[0..7][0] (0.5 neutral, held
// to 0..1): every pixel's closeness to the eight weighs their amounts into S,
// and the saturation becomes s + sqrt(s) S (0.001..1); the spectrum also sets
// the value to v - 0.5 S (0.001..1). Layer row 8, region shapes in row 9. src
// and dst may be the same picture. Allocates nothing; 0, or -1 when the
// region shapes cannot be prepared (dst untouched).
int MP_calcPixelColorPalette(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorSpectrum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_Task_calcPixelColorPaletteReduced(TaskFuncParams params);
void MP_Task_calcPixelColorPalette(TaskFuncParams params);
void MP_Task_calcPixelColorSpectrumReduced(TaskFuncParams params);
void MP_Task_calcPixelColorSpectrum(TaskFuncParams params);

// --- Psychedelic colours ------------------------------------------------------------
// Turns each pixel's hue by 360 (p[0][0] - 0.5) + (Y - 0.5) 10 p[2][0] 360
// degrees, Y its luminance, shifts its saturation by 2 p[1][0] - 1 (held to
// 0.001..1) and mixes the new colour in by the curve of row 3 over the
// luminance. Layer row 4, region shapes in row 5. The main pass writes into
// the engine's scratch buffer, copied into dst at the end, so src and dst may
// be the same. -1 with dst untouched when the scratch buffer or the region
// shapes cannot be had, otherwise 0.
int MP_calcPixelPsycho(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p);
// Table stage: the curve of row 3 into MP_temp2_table.
void MP_TaskPre1_calcPixelPsycho(TaskFuncParams params);
void MP_Task_calcPixelPsychoReduced(TaskFuncParams params);
void MP_Task_calcPixelPsycho(TaskFuncParams params);

// --- Mandelbrot -------------------------------------------------------------------
// Renders the Mandelbrot set: the view 3.3 / Z by 2.6 / Z around the centre
// (3.3 p[3][0] - 2.3, 2.6 p[3][1] - 1.3), Z = 1 + 99 p[1][0], stretched to
// the picture; iteration limit int(16 + 9984 p[0][0]); an escape after k steps
// gets the brightness |1 - fmod(k / 256 + 2 p[2][0], 2)| of the colour
// p[4][2..4] (+ 0.001 each, divided by the largest), points inside are black.
// Sliders are held to 0..1. Layer row 5, region shapes in row 6. The reduced
// task does not read the source. Allocates nothing; 0, or -1 when the region
// shapes cannot be prepared.
int MP_calcPixelMandelbrot(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_Task_calcPixelMandelbrotReduced(TaskFuncParams params);
void MP_Task_calcPixelMandelbrot(TaskFuncParams params);
// The brightness of a point that escaped after k steps, ramp offset o.
float MP_MandelbrotRamp(int k, float offset);

// --- Doppler ----------------------------------------------------------------------
// Each pixel becomes the mean of its window (radius r = int(9 p[0][0] + 1.01),
// 1..10) in which a neighbour counts by how far its luminance lies from the
// pixel's own, times (a exp(-(dx^2 + dy^2) / sigma^2) + 1 - a) / 65535 with
// sigma = r (0.5 p[1][0] + 0.5), a = p[1][0]^0.75 (sliders held to 0..1);
// neighbours of equal luminance do not count, and a window without any keeps
// the pixel. The curve of row 2 over the luminance mixes the mean in. Rows
// are cut at the edges, columns too except in panorama mode, where they wrap.
// Layer row 3, region shapes in row 4. The main pass writes the engine's
// scratch buffer, copied into dst after a complete pass, so src and dst may
// be the same. -1 with dst untouched when the luminance picture, the scratch
// buffer or the region shapes cannot be had.
int MP_calcPixelDoppler(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
// Table stage: the curve of row 2 into MP_temp2_table.
void MP_TaskPre1_calcPixelDoppler(TaskFuncParams params);
// Luminance stage: (int(16384 lumr) R + ...) >> 14 into block.luminance.
void MP_TaskPre2_calcPixelDoppler(TaskFuncParams params);
void MP_Task_calcPixelDopplerReduced(TaskFuncParams params);
void MP_Task_calcPixelDoppler(TaskFuncParams params);

// --- Ornament ---------------------------------------------------------------------
// An eight-fold symmetric ornament of soft dots along int(39 p[3][0] + 1.1)
// sine curves (dot count p[0][0], dot size p[1][0], extent p[2][0],
// frequency p[4][0], taper p[5][0], variation p[6][0] reseeding the engine
// generator from 0x87654321), drawn as domes into a grey map that tints the
// picture with the colour p[7][2..4]. Sliders are held to 0..1. Dots of one
// stage meet at shared map pixels through MP_AtomicMax16, and the dot ranges
// of a stage are fixed parts, so the map is the same for every thread count
// and timing. Layer row 8, region shapes in row 9. src and dst may be the
// same. -1 with dst untouched when the map, the dot profiles or the region
// shapes cannot be had.
int MP_calcPixelOrnament(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Draws the dots of its range (offset by word 0) of every curve into block.dot_map.
void MP_TaskDots_calcPixelOrnament(TaskFuncParams params);
// Tint the columns of the task's range (all rows) with the map.
void MP_Task_calcPixelOrnament_reduced(TaskFuncParams params);
void MP_Task_calcPixelOrnament(TaskFuncParams params);

// --- Rain ---------------------------------------------------------------------------
// int((w + h) 50 (0.01 + 0.99 p[0][0])) slanted grey streaks (length
// p[1][0], wind p[2][0], transparency p[3][0]; sliders held to 0..1) from the
// engine generator seeded with 0x12345678, fading in over 80 % of their
// length and out over the rest; a streak leaving the picture continues at the
// opposite edge. The streaks are drawn into a working copy in the engine's
// scratch buffer, never into the caller's source, so src and dst may be the
// same. Layer row 4, region shapes in row 5. -1 with dst untouched (and
// nothing drawn) when the scratch buffer or the region shapes cannot be had.
int MP_calcPixelRain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize, MP_Params *p);
// Draws the streaks of the task's range (table indexes of the batch) into block.working, in order.
void MP_Task_calcPixelRain(TaskFuncParams params);
// The layer composite of the drawn picture (block.working) over the source.
void MP_TaskLayer_calcPixelRain(TaskFuncParams params);

// --- Stars --------------------------------------------------------------------------
// ceil(10000 p[0][0]^2) soft stars (size p[1][0], bluish to reddish) from the
// engine generator seeded with 0x12345678, drawn into a star map in the
// engine's scratch buffer; a star reaching over an edge continues at the
// opposite one, however far it reaches. The main pass mixes the map in above
// row height x p[3][1], fading toward it, by (1 - Y^2) and the closeness of
// the pixel's colour direction to the sky colour p[4][2..4] through the power
// (1 + 46 p[2][0]). Sliders are held to 0..1. Layer row 5, region shapes in
// row 6. src and dst may be the same. -1 with dst untouched when the star map
// or the region shapes cannot be had.
int MP_calcPixelStars(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p);
// Table stage: (i / 65535)^exponent into MP_temp2_table.
void MP_TaskPre1_calcPixelStars(TaskFuncParams params);
void MP_Task_calcPixelStarsReduced(TaskFuncParams params);
void MP_Task_calcPixelStars(TaskFuncParams params);

// --- Bubbles ------------------------------------------------------------------------
// Rebuilds the picture as lit spheres on black, one per square cell of
// c = int(0.05 + B) pixels, B = p[0][0] min(w, h) 0.05 + 3: radius
// (mR + mG + mB + 0.5) 0.3333 B from the cell's mean colour, colour the mean
// mixed with the pixel's own by the detail p[1][0], light (p[2][0] - 0.5,
// p[2][1] - 0.5, 1); where spheres overlap the nearer surface wins. Drawn
// serially in the calling thread, cell rows from the top, into the engine's
// scratch buffer, then copied into dst, so src and dst may be the same.
// Sliders are held to 0..1. Layer row 3, region shapes in row 4: at a neutral
// layer row the background is black, otherwise it is black blended over the
// source. -1 with dst untouched when a buffer or the region shapes cannot be had.
int MP_calcPixelBubble(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p);
// The drawing functions (6 bytes per pixel), called directly by the entry.
// depth holds width x height floats, 0 where no sphere was drawn.
void MP_Task_calcPixelBubbleReduced(int width, int height, const uint16_t *src, uint16_t *out, float *depth,
                                    int cellWidth, float detail, float lx, float ly, float lz, float B,
                                    int cellHeight);
void MP_Task_calcPixelBubble(int method, int width, int height, const uint16_t *src, uint16_t *out, float *depth,
                             float opacity, float detail, float lx, float ly, float lz, float B, int cellWidth,
                             int cellHeight, const MP_Params *p);

// --- Mosaics ------------------------------------------------------------------------
// Rebuild the picture from tiles: every cell of the tile size gets the tile of
// the store with the smallest sum of absolute channel differences (row sums
// >> 8; on equal sums the earlier tile), recoloured by the colour adaption
// p[2][0] toward the cell's mean colour shaded by the tile's brightness.
// Theme mosaic: tiles of the theme texture of slot 540 + int(2 p[0][0] + 0.05)
// (16-bit RGB, at least 6 x 6) cut into 6 x 6 pieces, five brightness
// variants each; tile size fraction (1 - p[1][0]) 0.026 + 0.004. Photo
// mosaic: the picture itself cut into m x m rectangles, m = int(9 (p[1][0] +
// 0.001) + 1) (1..10), twenty variants each (five brightnesses, four
// orientations); tile size fraction (1 - p[0][0]) 0.022 + 0.008. Tiles are at
// least 5 x 5. Sliders are held to 0..1. Layer row 3, region shapes in row 4.
// Pictures of 6 bytes per pixel; src and dst may be the same. -1 with dst
// untouched when a buffer, the texture or the region shapes cannot be had.
int MP_calcPixelThemeMosaik(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFotoMosaik(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The tile variants: every channel c becomes int((c / 65535)^p 65535) (powf),
// written at the same place (gamma), upside down (mirror), left and right
// exchanged (flip) or turned by half a turn (mirrorflip).
void mosaic_gamma(int w, int h, const uint16_t *src, uint16_t *dst, float p);
void mosaic_mirror(int w, int h, const uint16_t *src, uint16_t *dst, float p);
void mosaic_flip(int w, int h, const uint16_t *src, uint16_t *dst, float p);
void mosaic_mirrorflip(int w, int h, const uint16_t *src, uint16_t *dst, float p);
// Scales the rectangle (x0, y0)-(x1, y1) (fractions of the picture) to a
// w x h tile in scratch and stores its variants from tile index `first` on:
// for the exponents 0.25, 0.5, 1, 2, 4 the gamma variant and, with
// orientations, mirror, flip and mirrorflip after it. levels, when given,
// holds the five exponents' levels of every channel value (5 x 65,536, the
// values the variant functions compute), so that a run computes each power
// once. Returns the next free index (5 or 20 later), or -1 when the scaling
// fails.
int mosaic_createblock(int first, int w, int h, int pictureWidth, int pictureHeight, size_t stride, float x0,
                       float y0, float x1, float y1, const uint16_t *picture, uint16_t *scratch, uint16_t *store,
                       bool orientations, const uint16_t *levels = nullptr);
// One strip of cells, tile_height rows from the task's first row, from the
// block's source into block.working.
void MP_Task_calcPixelFotoMosaik(TaskFuncParams params);
// The layer composites of the mosaic (block.working) over the source.
void MP_TaskLayer_calcPixelThemeMosaik(TaskFuncParams params);
void MP_TaskLayer_calcPixelFotoMosaik(TaskFuncParams params);
