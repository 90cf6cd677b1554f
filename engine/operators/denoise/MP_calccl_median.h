#pragma once
// Denoise: artifact removal, median and gap fill.
//
// The 3 x 3 median and the gap fill. Both read a window of three rows and
// three columns around each pixel: rows beyond the top or bottom repeat the
// edge row, columns beyond the sides repeat the edge column, or in panorama
// mode come from the other side of the picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// The fifth smallest of nine values (duplicates counted), given in window
// order: three rows a, b, c of three columns each. Branch-free min/max only,
// so the same code runs on one value or on a vector of lanes: each column is
// sorted, then the median is the median of the largest column minimum, the
// median of the column medians and the smallest column maximum.
template <typename T>
inline T MP_Min(T a, T b)
{
    return a < b ? a : b;
}
template <typename T>
inline T MP_Max(T a, T b)
{
    return a < b ? b : a;
}
template <typename T>
inline T MP_Median3(T a, T b, T c)
{
    return MP_Max(MP_Min(a, b), MP_Min(MP_Max(a, b), c));
}
template <typename T>
inline T MP_Median9(T a0, T a1, T a2, T b0, T b1, T b2, T c0, T c1, T c2)
{
    // Sorts one column (top, middle, bottom) into lo <= mid <= hi.
    auto sortColumn = [](T top, T middle, T bottom, T &lo, T &mid, T &hi) {
        const T s0 = MP_Min(top, middle);
        const T s1 = MP_Max(top, middle);
        lo = MP_Min(s0, bottom);
        const T t = MP_Max(s0, bottom);
        mid = MP_Min(s1, t);
        hi = MP_Max(s1, t);
    };
    T lo0, mid0, hi0, lo1, mid1, hi1, lo2, mid2, hi2;
    sortColumn(a0, b0, c0, lo0, mid0, hi0);
    sortColumn(a1, b1, c1, lo1, mid1, hi1);
    sortColumn(a2, b2, c2, lo2, mid2, hi2);
    const T maxLo = MP_Max(MP_Max(lo0, lo1), lo2);
    const T minHi = MP_Min(MP_Min(hi0, hi1), hi2);
    return MP_Median3(maxLo, MP_Median3(mid0, mid1, mid2), minHi);
}

// Medians of the channels of the pixels first..end-1 of row y into out (three
// values per pixel, out[0] being the red median of pixel first). rows holds
// the row above, the row and the row below (edge rows repeated by the
// caller), each with `step` values per pixel; columns wrap when panorama is
// set, else the edge columns repeat.
void MP_calcMedianRow(const uint16_t *const rows[3], int width, int step, int first, int end, bool panorama,
                      uint16_t *out);

// The same for two rows at once: rows holds four picture rows, the window of
// the upper row being rows 0..2, that of the lower row rows 1..3; their
// medians go to out0 and out1.
void MP_calcMedianRowPair(const uint16_t *const rows[4], int width, int step, int first, int end, bool panorama,
                          uint16_t *out0, uint16_t *out1);

// Table pre-pass: curve row 1 into MP_temp2_table.
void MP_TaskPre2_calcPixelDeNoiseMedian(TaskFuncParams params);
// Main tasks of the median (full, neutral, and their wrap-around forms).
void MP_Task_calcPixelDeNoiseMedian(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseMedianReduced(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseMedianPanorama(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseMedianReducedPanorama(TaskFuncParams params);

int MP_calcPixelDeNoiseMedian(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table pre-pass: curve row 3 into MP_temp2_table.
void MP_TaskPre2_calcPixelDeNoiseGapfill(TaskFuncParams params);
// One iteration of the gap fill (with and without region shapes, and their
// wrap-around forms) and the final layer pass.
void MP_Task_calcPixelDeNoiseGapfill(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseGapfillReduced(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseGapfillPanorama(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseGapfillReducedPanorama(TaskFuncParams params);
void MP_TaskLayer_calcPixelDeNoiseGapfill(TaskFuncParams params);

int MP_calcPixelDeNoiseGapfill(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
