#pragma once
// The CPU entry of every operator: runs operators by kernel name.
//
// The dispatch table has one slot per kernel of the registry, in the
// registry's order. Operator groups bind their entry functions to it by name
// when the engine starts; a kernel whose operator is not built has an empty
// slot and behaves as a name that matches nothing.

#include "engine/core/MP_params.h"

#include <cstdint>

// Common form of an operator's entry: picture size, source and destination
// (interleaved 16-bit RGB, possibly the same buffer), bytes per source and
// destination pixel (6 and 6), and the parameter record. 0 on success, -1
// when a working buffer cannot be had.
typedef int (*MP_KernelEntry)(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Result of a run that a cancel request stopped. The destination holds no
// result: a caller keeps its input (a run in place may have changed some rows
// of it, so a caller that must keep the picture works on a copy).
constexpr int MP_RESULT_CANCELLED = -3;

// Binds entry to the kernel of exactly this name; a null entry empties the
// slot. False when the registry has no kernel of that name.
bool MP_RegisterKernel(const char *name, MP_KernelEntry entry);

// The entry bound to the kernel at this registry index, null when none.
MP_KernelEntry MP_GetKernelEntry(int index);

// True when name matches at least one kernel whose operator is bound, that
// is when MP_UI_executeKernel would run something. A name that matches
// nothing, or only operators that are not built, gives false: such a call
// returns 0 and leaves the destination as it was, so a caller that must know
// whether a step ran (a chain of operators from a preset) asks this first.
bool MP_IsKernelAvailable(const char *name);

// Binds the entries of every operator group built into the engine and fills
// their slots of the engine start (MP_EngineStartServices). Called at engine
// start; calling it again changes nothing. Defined above the core, beside
// the groups (engine/MP_calccl_operators.cpp).
void MP_RegisterEngineOperators();

// Runs every operator whose kernel name begins with name (see
// MP_KernelNameMatches), in table order, on the same pictures, after storing
// the progress state for it. Returns the last operator's result, 0 when no
// operator matches (the destination is then left as it was), -2 when src,
// dst or the record is null, MP_RESULT_CANCELLED when a cancel request was
// pending when the operators returned. Holds the engine lock.
int MP_UI_executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category,
                        float progressStart, float progressDelta);
