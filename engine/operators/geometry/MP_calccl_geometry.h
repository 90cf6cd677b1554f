#pragma once
// Geometry, lens, blur and light operators.
//
// Every entry takes the picture size, source and destination (interleaved
// 16-bit RGB; the two may be the same buffer), the bytes per pixel of both
// and the parameter record, and returns 0, -1 when a buffer it needs cannot
// be had (the destination is then left as it was), or MP_RESULT_CANCELLED
// when a cancel request stopped the run (an entry that works in a scratch
// picture then skips its final copy, so the destination keeps its content).
//
// Sliders defined on 0..1 are held to 0..1 (MP_SliderFraction); centres are
// read as they are, and a centre that is not a number puts every pixel
// outside the picture (black for the resamplers).

#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterGeometryOperators();

// --- Vignette, border and centre light ---------------------------------------
// Point operators that change a pixel by its place in the frame. Vignette:
// p[0][0] strength (0.5 none), p[1][0] fall-off, p[2][0] roundness, p[3][0..1]
// centre, p[4][2..4] tint; layer row 5, region shapes in row 6. Border:
// p[0][0] softness, p[1][0] width, p[2][2..4] frame colour; layer row 3,
// shapes in row 4. Centre light: p[0][0] centre lift, p[1][0] edge drop (0.5
// both: none), p[2][0] roundness, p[3][0..1] centre; layer row 4, shapes in
// row 5.
int MP_calcPixelVignette(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelBorder(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p);
int MP_calcPixelCenterLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelVignette(TaskFuncParams params);
void MP_Task_calcPixelVignette(TaskFuncParams params);
void MP_Task_calcPixelVignetteReduced(TaskFuncParams params);
void MP_TaskPre1_calcPixelBorder(TaskFuncParams params);
void MP_Task_calcPixelBorder(TaskFuncParams params);
void MP_Task_calcPixelBorderReduced(TaskFuncParams params);
void MP_Task_calcPixelCenterLight(TaskFuncParams params);
void MP_Task_calcPixelCenterLightReduced(TaskFuncParams params);

// --- Lens correction and chromatic shift --------------------------------------
// Radial resamplers through a scratch picture. Lens correction: p[0][0]
// distortion (0.5 none), p[1][0..1] centre; layer row 2, shapes in row 3. A
// pixel whose sample position leaves the picture is black. Chromatic shift:
// p[0][0] strength, p[1..3][0] red, green and blue shift, p[4][0..1] centre;
// layer row 5, shapes in row 6.
int MP_calcPixelLensCorrection(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelChromaticMove(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_Task_calcPixelLensCorrection(TaskFuncParams params);
void MP_Task_calcPixelLensCorrectionReduced(TaskFuncParams params);
void MP_Task_calcPixelChromaticMove(TaskFuncParams params);
void MP_Task_calcPixelChromaticMoveReduced(TaskFuncParams params);

// --- Chromatic aberration correction -------------------------------------------
// Pulls pixels whose colour differs from an equally bright neighbourhood
// towards their grey value. p[0][0] radius (r = 30 p[0][0], at least 1,
// weight exp(-1) at the radius), p[1][0] strength; layer row 2, shapes in
// row 3. In panorama mode the windows wrap around the left and right edges by
// a true modulo, whatever the radius against the width. The device kernel of
// the same name is a twin with the differences its source states.
int MP_calcPixelChromaticAberration(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                    unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelChromaticAberration(TaskFuncParams params);
void MP_Task_calcPixelChromaticAberration(TaskFuncParams params);
void MP_Task_calcPixelChromaticAberrationReduced_split(TaskFuncParams params);

// --- Gauss aura, light painting, neon light -------------------------------------
// Gauss aura: p[0][0] size, p[1][0] strength, p[2][0] contrast; layer row 3,
// shapes in row 4. The screen blend of the contrast-raised picture with a
// blurred copy, then the automatic black and white point in place on the
// destination.
//
// The caller's record is changed: after the run its eleven parameter rows
// hold the black-and-white point's rows (row 0 the layer row at the normal
// method and 100 %, row 1 the caller's region shapes of row 4 as the stretch
// prepared them, the rest cleared), and lummin / lummax hold the luminance
// range of the aura's result. A caller that runs more operators with the
// record fills it again.
int MP_calcPixelGaussAura(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelGaussAura(TaskFuncParams params);
void MP_Task_calcPixelGaussAura(TaskFuncParams params);
void MP_Task_calcPixelGaussAuraReduced(TaskFuncParams params);

// Light painting: p[0][0] intensity, p[1][0] edge threshold, p[2][0] colour
// saturation, p[3][0] strokes (1..10), p[4][0] picture brightness; layer row
// 5, shapes in row 6. Edges of the picture accumulated over blurred strokes
// and added to it; the blend runs in column sets.
int MP_calcPixelLightPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskSobel_calcPixelLightPaint(TaskFuncParams params);
void MP_TaskAdd_calcPixelLightPaint(TaskFuncParams params);
void MP_TaskBlend_calcPixelLightPaint(TaskFuncParams params);

// Neon light: p[0][0] glow intensity, p[1][0] glow size, p[2][0] darkening,
// p[3][2..4] neon colour; layer row 4, shapes in row 5. The glow of the
// pixels near the neon colour's direction over the darkened picture; in
// panorama mode the glow wraps around the edges.
int MP_calcPixelNeonLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_pre1Task_calcPixelNeonLight(TaskFuncParams params);
void MP_pre2Task_calcPixelNeonLight(TaskFuncParams params);
void MP_Task_calcPixelNeonLight(TaskFuncParams params);
void MP_Task_calcPixelNeonLightReduced(TaskFuncParams params);
