#pragma once
// Iterative tone mapping: weak Fattal steps alternating with soft contrast or
// soft detail steps.
//
// Every iteration moves a work picture a fixed share of the way to its Fattal
// tone-mapped version and then runs a soft contrast step (the "brillance"
// operators) or a soft detail step (the "contrast" operators) on it, with a
// blur radius that grows from iteration to iteration. The masking curve of
// row 5 then mixes the work picture with the source, and the layer method,
// opacity and region shapes (rows 6 and 7) blend it over the source.
//
// Rows: p[0][0] radius and p[2][0] light compression of the Fattal step,
// p[1][0] strength (of the Fattal step and of the second step), row 5 masking
// curve, row 6 layer method and opacity, row 7 region shapes.
//
// The entries own three buffers for the whole call (luminance / detail
// plane, colour map, work picture) and hand them to the steps, which allocate
// nothing. They return -1, with the destination and the progress values
// untouched, when a buffer cannot be had or a step fails. The progress delta
// is shared out among the 2N steps and left reduced.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

void MP_RegisterIterativeToneMapping();

int MP_calcPixelTMiterHDbrillance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMiterHDcontrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMiterbrillance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMitercontrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The soft steps: the stages of the soft contrast and soft detail operators
// on dst in place (src is not read), with the caller's luminance buffer as
// their signed detail plane and the caller's colour map. -1 when either
// buffer is null (soft detail still reports its progress).
int MP_ITER_calcPixelSoftContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                                  uint16_t *colourMap);
int MP_ITER_calcPixelSoftDetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                                uint16_t *colourMap);

// Mixes the work picture with the source by the masking curve of row 5, in
// place, in 14-bit fixed point; nothing happens when the curve is above
// 0.999 at all six points. Both pictures are interleaved RGB48.
void MP_TMiterSplineBlend(unsigned width, unsigned height, const uint16_t *src, uint16_t *work, MP_Params *p);

// The settings of the second step of iteration i (1..N) of an operator: the
// radius value, the strength value and the six curve heights at x = 0, 0.2
// ... 1. Also the level of the Fattal step's flat masking curve.
struct MP_TMiterStepSettings
{
    float radius;
    float strength;
    float curve[6];
    float fattalLevel;
    float k; // the base of the strength value, before its cap at 0.5
};
enum class MP_TMiterKind
{
    HDbrillance, // 10 iterations, soft contrast
    HDcontrast,  // 10 iterations, soft detail
    brillance,   // 4 iterations, soft contrast
    contrast,    // 4 iterations, soft detail
};
int MP_TMiterIterations(MP_TMiterKind kind);
MP_TMiterStepSettings MP_calcTMiterStepSettings(MP_TMiterKind kind, int iteration, float strength);

// Row tasks (word 1: rows). The masking blend reads source, writes the work
// picture held in destination; the final blend reads source and working and
// writes destination, through layer method, opacity and region shapes.
void MP_Task_calcPixelTMiterSplineBlend(TaskFuncParams params);
void MP_Task_calcPixelTMiterblend(TaskFuncParams params);
