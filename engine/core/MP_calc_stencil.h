#pragma once
// Stencil repair in the engine: a stencil is a pair of circles of one radius
// over an RGB48 picture, the destination over a defect and the source over
// clean content. The copy blends the source circle onto the destination with
// a soft edge; the search finds the source whose ring of surroundings best
// matches the destination's; the variation picture shows remaining defects
// as bright spots on grey.
//
// Positions are relative to the picture (x to the width, y to the height,
// 0 to 1 from the top-left corner); radii are relative to the shorter side.
// Results: 0 success, -1 out of memory, -2 a missing pointer, -3 (search)
// an invalid stencil or no match.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// Capacity of the stencil arrays the callers hand in.
constexpr int MP_STENCIL_MAX = 200;
// A stencil whose relative radius is not finite or lies above this is
// skipped by the copy and the search: no picture holds a circle wider than
// itself, and such a value only comes from a damaged file.
constexpr float MP_STENCIL_RADIUS_LIMIT = 0.5f;

// Colour directions of 32 x 32 x 32 channel levels (index r * 1024 + g * 32
// + b, each the top five bits of a channel): the unit vector of the colour
// packed as three 8-bit values, red highest. Filled once at engine start.
extern int32_t MP_stencil_rgb[32 * 32 * 32];
void MP_StencilSetupTables();

// Applies stencils 0 to count-1 in index order from source into target
// (both width x height RGB48; they may be the same buffer, in which case
// every read sees the writes before it). A stencil with a position outside
// 0..1 (or not a number), or with a radius MP_StencilRadiusUsable refuses,
// is skipped. Nothing happens for a missing array or a count <= 0; counts
// above MP_STENCIL_MAX are held there. In the calling thread, no tasks.
void MP_UI_StencilCopyAll(int count, const float *dstX, const float *dstY, const float *radius, const float *srcX,
                          const float *srcY, int width, int height, uint16_t *target, const uint16_t *source);

// One stencil: each target pixel within the radius of the destination centre
// whose source partner also lies inside the picture becomes
// (target (4096 - w) + source w) >> 12, w = (int)((1 - (d/R)^4) 4096).
// A radius of 0 or below copies the centre pixel alone. 0, or -2 for a
// missing picture.
int MP_UI_StencilCopy(int width, int height, uint16_t *target, const uint16_t *source, float dstX, float dstY,
                      float radius, float srcX, float srcY);

// Sets the mask bytes strictly inside the circle to 1 (never clears). 0, or
// -2 for a missing mask.
int MP_StencilSetForbidden(int width, int height, uint8_t *mask, float x, float y, float radius);

// True for a finite radius of at most MP_STENCIL_RADIUS_LIMIT.
bool MP_StencilRadiusUsable(float radius);

// Searches the source of stencil `index` (below count) on the picture: the
// centre whose ring between 3/4 of the radius and the rim best matches the
// destination's ring, with its whole circle inside the picture and clear of
// every destination circle of the record. Writes the relative centre to
// resultX, resultY. 0 found; -1 no memory (results -1); -2 a missing array,
// result or picture (results untouched); -3 an invalid stencil (results -1)
// or no candidate (results negative). The result does not depend on the
// thread count. Prints its timing line.
int MP_MT_StencilFindBestMatch(int count, int index, const float *dstX, const float *dstY, const float *radius,
                               int width, int height, const uint16_t *picture, float *resultX, float *resultY);
// One part of the search: the columns part, part + parts, ... of every row.
void MP_task_StencilFindBestMatch(TaskFuncParams params);

// Replaces target by the local variation of the source's luminance (grey,
// stretched between its darkest and brightest value), keeping
// (256 - k) / 256 of target's previous content, k = (int)(256 (0.96 + 0.04
// intensity)); a higher intensity lifts weak variations. Both pictures are
// width x height RGB48 and may be the same buffer. Nothing happens for a
// missing picture or when the scratch cannot be had.
void MP_UI_StencilCalcVariationToBuffer(int width, int height, const uint16_t *source, uint16_t *target,
                                        float intensity);
void MP_TaskPre2_StencilCalcVariationToBuffer(TaskFuncParams params);
void MP_TaskPre1_StencilCalcVariationToBuffer(TaskFuncParams params);
void MP_MT_StencilCalcVariationToBuffer(TaskFuncParams params);

// Fills the engine start's slot of the colour-direction table (a slot
// already filled is kept).
void MP_RegisterStencilServices();
