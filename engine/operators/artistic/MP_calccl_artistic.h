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
