#pragma once
// Luminance and colour distribution of an RGB48 picture: the histogram
// picture of the histogram dock and the RAW module, and the luminance
// percentiles the post-processing pipeline asks for. GUI thread only.

#include <cstdint>

// Draws the histogram of a picture into an ARGB target of w x n pixels (w
// bins, row pitch `pitch` pixels): background 0xFF202020, a dotted grid of
// fifths in 0xFF606060 (only its border lines unless fullGrid is 1; a side
// under 5 pixels gets no inner lines), then, from about 150 x 150 samples,
// the red, green and blue areas mixed additively, the luminance area in
// grey running from black to white across the picture, the curves on top
// (red, green, blue, then luminance in white) and the grid again. Bins wider
// than 50 are smoothed (and scaled by 64); `cumulative` draws running sums.
// The scale comes from the inner bins, not the outer ones where clipped
// pixels pile up.
//
// Returns 0; -2 when the target is null, or when the picture is null after
// the background and grid are drawn (the empty frame); -1 when the bin
// arrays cannot be had. Nothing is drawn when w, n or the pitch do not
// describe a picture (w or n not positive, pitch below w).
int MP_UI_calcHistogram(const uint16_t *picture, uint32_t *target, int pitch, int width, int height, int w, int n,
                        int luminance, int red, int green, int blue, int cumulative, int fullGrid);

// Luminance levels (0..1, in steps of 1/16,384) below which the fractions
// f1, f2 and f3 of the pixels lie, written to the outputs given: a level is
// the first 14-bit luminance bin at which the running count reaches
// int(N * f), N = width * height, but never bin 0, so the smallest level is
// 1/16,384. A count never reached, and every level of an empty picture,
// gives 0. Returns 0, or -2 when the picture is null (the outputs are left).
int MP_UI_CalcHistogramPercentil(const uint16_t *picture, int width, int height, float *level1, float *level2,
                                 float *level3, float f1, float f2, float f3);
