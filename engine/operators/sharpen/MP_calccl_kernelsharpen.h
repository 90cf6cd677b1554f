#pragma once
// Kernel (point spread) sharpening and its PSF picture.
//
// The picture's own blur kernel is estimated from the picture: how fast it
// stops resembling a shifted copy of itself (root mean square difference of
// the luminance, or of the detail picture, on a sparse grid) tells how far
// its detail is smeared. Every pixel is then sharpened against the
// kernel-weighted mean of its surroundings, in passes of decreasing radius,
// damped in flat areas and held back where the luminance would change much.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterKernelSharpenOperators();

// Largest kernel radius: kernel tables hold offsets -50..50.
constexpr int MP_KERNELSHARPEN_REACH = 50;
constexpr int MP_KERNELSHARPEN_SIDE = 2 * MP_KERNELSHARPEN_REACH + 1;
// Side of the PSF picture of MP_calcPixelKernelSharpenPSFtobuffer.
constexpr int MP_KERNELSHARPEN_PSF_PICTURE_SIDE = 101;

// Rows: p[0][0] radius (t0 = 1 + 49 p[0][0] previewscalingfactor pixels),
// p[1][0] estimation source (0: luminance differences, 1: detail
// differences, between: a mix; also the kernel exponent 3 - 1.5 p[1][0]),
// p[2][0] strength (15 p[2][0] over all passes), p[3][0] fineness (radius
// ratio 0.2 + 0.6 p[3][0] between passes), p[4][0] kernel fill (0.05 + 0.2
// p[4][0]^2 of the kernel window), p[5][0] artefact protection, p[6][0]
// flat-area damping, p[7] layer row, p[8] geometry row.
//
// Works in the engine's scratch buffer and never writes the source: source
// and destination may be the same picture or different ones. A kernel without
// weight (a picture whose luminance, or detail, is uniform where it is
// sampled, or one narrower or lower than 4 pixels) leaves every pixel as it
// is, and so does a pixel of luminance 0 where the region shapes make the
// operator compute the colour ratio. Returns 0, or -1 when a buffer or the
// region shapes cannot be had (destination untouched); a cancelled run leaves
// the destination untouched too. The byte counts are not read: pictures are
// interleaved 16-bit RGB.
int MP_calcPixelKernelSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Estimates the PSF of src once, at the radius of the first pass (cut to a
// quarter of each side and to 50) with the fill target 0.2 + 0.2 p[4][0]^2,
// and draws it into kernelPicture (101 x 101 pixels 0xAARRGGBB, rows of 101):
// opaque black, with the (2R + 1)^2 block around (50, 50) in opaque grey
// levels trunc(255 v). Returns the kernel's fill, the sum of the levels over
// 255 (2R + 1)^2, in 0..1; with a null kernelPicture nothing is drawn and the
// fill is still returned. Reads p[0][0], p[1][0], p[4][0], the preview scale
// and the luminance weights; src is only read, the scratch buffer is not
// used. Returns -1 (the picture left opaque black) when its buffers cannot be
// had. Prints the time it took and the fill.
float MP_calcPixelKernelSharpenPSFtobuffer(unsigned width, unsigned height, const uint16_t *src,
                                           uint32_t *kernelPicture, MP_Params *p);

// The passes of one run: radius r of each pass (before the cut to the
// picture) and the strength Y of each pass. Steps t0, t0 q, t0 q^2, ... go on
// while they reach 1.4; steps with the same integer radius are one pass.
constexpr int MP_KERNELSHARPEN_MAX_PASSES = 64;
struct MP_KernelSharpenPasses
{
    int count = 0;
    int radius[MP_KERNELSHARPEN_MAX_PASSES] = {};
    float strength = 0.0f;
};
MP_KernelSharpenPasses MP_calcKernelSharpenPasses(const MP_Params *p);

void MP_TaskPre4_calcPixelKernelSharpen(TaskFuncParams params);  // flat-damping table (MP_temp_table)
void MP_TaskPre2_calcPixelKernelSharpen(TaskFuncParams params);  // luminance rows
void MP_TaskPre3_calcPixelKernelSharpen(TaskFuncParams params);  // detail rows
void MP_Task_calcPixelCreatePSF(TaskFuncParams params);          // PSF rows: kernel rows 0..2R of the range
void MP_Task_calcPixelKernelSharpen_reduced(TaskFuncParams params); // main pass without region shapes
void MP_Task_calcPixelKernelSharpen(TaskFuncParams params);      // main pass with region shapes
void MP_TaskLayer_calcPixelKernelSharpen(TaskFuncParams params); // final layer pass
