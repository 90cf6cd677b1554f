#pragma once
// Tone-mapping operators: the windowed one-pass operators (Fattal and the
// mean family), the iterative operators and the Retinex operators.

#include "engine/core/MP_params.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterToneMappingOperators();

// The windowed one-pass operators share one entry frame.
void MP_RegisterWindowToneMapping();
int MP_calcPixelTMlummeangrad(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMsigmoid(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMconstgradlum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMgradlum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMintense(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMfattal(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMmeanexp(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMmeanlin(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMmeanlog(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTMmeandiff(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                           unsigned dstItemSize, MP_Params *p);

// The Fattal step of the iterative operators: the frame above with the
// iterative Fattal rows, on the caller's luminance buffer and colour map
// (-1 when either is null). src may equal dst.
int MP_ITER_calcPixelTMfattal(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                              uint16_t *colourMap);

#include "engine/tonemapping/MP_calc_tm_iter.h"
#include "engine/tonemapping/MP_calc_tm_retinex.h"
