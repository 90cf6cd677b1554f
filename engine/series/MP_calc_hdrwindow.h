#pragma once
// The range-weighted windowed weight-map operators: linear, lumrgb,
// loglinear, quadriclinear, satlig and lumentropy.
//
// Each gives a pixel a weight from the local contrast around it: it compares
// the pixel with the neighbours of a window, takes a weighted mean of one
// per-neighbour term, multiplies it by the day-night factor and the weight
// gain and encodes it as a weight 1..65535. Except in linear, a neighbour
// counts by a spatial factor (localexp) and by a range factor that falls with
// its luminance difference to the centre (up to a thousand times more for an
// equal luminance than for the most different one). A radius of at most 1
// replaces the window by the pixel's four neighbours (clamped at the border,
// so the pixel itself stands in for a missing one).
//
// An entry runs, in its operator's order, a table stage (every power,
// logarithm and reciprocal of a per-neighbour term, once per call), a plane
// stage (per-pixel luminances and pairs), the fill of localexp and the
// window stage. The window loops index tables only.
//
//   operator       term of a neighbour                                 planes
//   linear         powered difference of the exposure-adjusted luma    lum_plane (L16383)
//   lumrgb         powered ratio of its channel spread to the centre   pair_plane (luma, spread)
//   loglinear      powered squared difference of the base-2 logs       pair_plane (a, log2 a), power_table
//   quadriclinear  powered fourth power of the adjusted-luma difference lum_plane (adjusted L16384)
//   satlig         powered brightest-channel and saturation differences lum_plane, pair_plane (V, S)
//   lumentropy     powered entropy term plus tenth root of the diff.    lum_plane (adjusted L16384)

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cmath>
#include <cstdint>

// Binds the six entries to their kernel names.
void MP_RegisterHDRWindowOperators();

// Entries: arguments of every dispatcher entry; 0, or -1 when a working buffer
// cannot be had (the map is untouched then).
int MP_calcPixelHDRlinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRlumrgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRloglinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRquadriclinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRsatlig(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRlumentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table passes over index ranges of 0..65535 (MP_TaskPre3 over 0..524287).
void MP_TaskPre1_calcPixelHDRlinear(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRlumrgb(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRloglinear(TaskFuncParams params);
void MP_TaskPre3_calcPixelHDRloglinear(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRquadriclinear(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRsatlig(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRlumentropy(TaskFuncParams params);

// Plane passes over row ranges.
void MP_TaskPre2_calcPixelHDRlinear(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRlumrgb(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRloglinear(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRquadriclinear(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRsatlig(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRlumentropy(TaskFuncParams params);

// Window tasks (radius above 1) over row ranges; they write their rows of the map.
void MP_Task_calcPixelHDRlinear(TaskFuncParams params);
void MP_Task_calcPixelHDRlumrgb(TaskFuncParams params);
void MP_Task_calcPixelHDRloglinear(TaskFuncParams params);
void MP_Task_calcPixelHDRquadriclinear(TaskFuncParams params);
void MP_Task_calcPixelHDRsatlig(TaskFuncParams params);
void MP_Task_calcPixelHDRlumentropy(TaskFuncParams params);

// 4-neighbour tasks (radius at most 1) over row ranges.
void MP_Task_calcPixelHDRlinear_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRlumrgb_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRloglinear_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRquadriclinear_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRsatlig_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRlumentropy_size1(TaskFuncParams params);

// Small definitions the family's table, plane and window passes share.
namespace hdrwindow {

// Entries of loglinear's power table: differences of logarithms 0..1 in
// steps of 1 / 524287.
constexpr int kPowerTableSize = 524288;

// The smallest exposure-adjusted luminance loglinear takes the logarithm of:
// one 16-bit level. A black pixel then has the logarithm -15.99997 instead
// of -infinity.
constexpr float kLogFloor = 1.0f / 65535.0f;

// Loglinear's range weight of a neighbour: it follows the difference of the
// logarithms of the centre and the neighbour, in the window and in the
// 4-neighbour task alike.
inline float LogRangeWeight(float logDifference) { return 1.0f / (std::fabs(logDifference) + 0.001f); }

// v held to 0..1, NaN counting as 0: the argument of the root output curves.
inline float UnitValue(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// trunc(root x 65534 + 1) for a root 0..1.
inline uint16_t RootWeight(float root) { return static_cast<uint16_t>(static_cast<int>(root * 65534.0f + 1.0f)); }

} // namespace hdrwindow
