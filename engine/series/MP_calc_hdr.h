#pragma once
// The weight-map operators of exposure series (fusion weights and focus
// stacking), run by kernel name through the dispatcher on the CPU.
//
// A weight-map operator turns one picture (interleaved 16-bit RGB) into a
// weight map: one unsigned 16-bit weight per pixel, rows top to bottom, from
// 1 (the pixel counts least) to 65535 (it counts most). The source is only
// read; the destination is the map, never the picture. None of them blends
// layers, uses region shapes, reports progress or looks at a cancel request.
//
// This header holds what the families share: the weight encoding, the
// derived values of the parameter rows, the window radius and step, the
// clipped window and the four-at-a-time window sums.

#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterSeriesOperators();

// The weight of a value v: 1 below 0 (and for NaN), 65535 above 1, else
// trunc(v x 65534 + 1); v = 0.5 gives 32768.
inline uint16_t MP_HDRWeight(float v)
{
    if (!(v >= 0.0f))
        return 1;
    if (v > 1.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v * 65534.0f + 1.0f));
}

// The fixed-point luminance (R wr + G wg + B wb) >> 14 with w = trunc(lum x
// scale), scale 16383 or 16384 as the operator defines; the luminance
// weights sum to 1, so the result is 0..65535 (held there for a damaged
// record whose weights sum to more, so that it can always index a table).
struct MP_HDRLumWeights
{
    int r;
    int g;
    int b;
    int Of(const uint16_t *px) const
    {
        // Unsigned: three products of up to 65535 x 16384 fit 32 bits only so.
        const uint32_t l = (px[0] * static_cast<uint32_t>(r) + px[1] * static_cast<uint32_t>(g)
                            + px[2] * static_cast<uint32_t>(b)) >> 14;
        return l < 65535u ? static_cast<int>(l) : 65535;
    }
};
MP_HDRLumWeights MP_HDRLuminanceWeights(const MP_Params *p, float scale);

// The derived values of the parameter rows, written into the block:
//   weight_gain     = (2 p[2][0])^3
//   day_night       = p[3][0]
//   exposure_gamma  = p[5][0]
//   bilateral_power = (1 - p[1][0]) x powerScale + 0.001 (1.99, loglinear 1.999)
void MP_SetHDRRows(STaskParamsV &block, const MP_Params *p, float powerScale = 1.99f);

// Radius and step of a windowed weight operator:
//   r      = trunc(50 p[0][0] previewscalingfactor unit_kernel_multiplier), at least 0
//   step   = MP_calcLoopstep(loopstep, r), at least 1
//   r      = r - r mod step, at most 500 (the reach of localexp and lx)
//   radius = r, and 1 when r is below 1
// The window task runs when r > 1, the 4-neighbour task otherwise.
struct MP_HDRWindow
{
    int r = 0;
    int step = 1;
    int radius = 1;
    bool UsesWindow() const { return r > 1; }
};
MP_HDRWindow MP_calcHDRWindow(const MP_Params *p);

// Visits the rows of the clipped window of pixel (x, y): dy from
// max(-radius, -y) to min(radius, height - 1 - y) in steps of s, and in each
// row the columns dx from max(-lx[500 + dy], -x) to min(lx[500 + dy],
// width - 1 - x); f(dy, dxFirst, dxLast) is called for every visited row,
// also when its column run is empty (dxFirst > dxLast). The window never
// wraps.
template <typename F>
inline void MP_HDRForEachWindowRow(const MP_Params *p, int x, int y, int width, int height, int radius, int s,
                                   F &&f)
{
    const int dyLast = radius < height - 1 - y ? radius : height - 1 - y;
    for (int dy = -radius > -y ? -radius : -y; dy <= dyLast; dy += s) {
        int half = p->lx[dy + 500];
        half = half < 0 ? 0 : (half > 500 ? 500 : half);
        const int dxFirst = -half > -x ? -half : -x;
        const int dxLast = half < width - 1 - x ? half : width - 1 - x;
        f(dy, dxFirst, dxLast);
    }
}

// sum4[x] = m[x] + m[x + 1] + m[x + 2] + m[x + 3] for x = 0..width - 4 of one
// row (nothing for rows narrower than 4).
void MP_HDRFillSum4Row(const float *m, float *sum4, int width);

// The sum of m[x0..x1] of one row: four at a time from sum4 (starting at x0),
// the remaining zero to three values singly. Zero for an empty run.
inline float MP_HDRRunSum(const float *m, const float *sum4, int x0, int x1)
{
    float s = 0.0f;
    int x = x0;
    for (; x + 3 <= x1; x += 4)
        s += sum4[x];
    for (; x <= x1; ++x)
        s += m[x];
    return s;
}

// The threshold of a focus-stacking operator scaled by the picture's size
// and the window slider:
//   mp = (w h as a 32-bit product) / 1,000,000; above 1 the threshold is
//   divided by mp^exponent; then it is multiplied by 1 + (0.75 - value) 1.8
//   when value > 0.75, else by 1 + (0.75 - value) 3.5.
float CalcThresholdByResolution(int w, int h, float threshold, float exponent, float value);

// The operators of the group, one header per concern.
#include "engine/series/MP_calc_hdrtable.h"
#include "engine/series/MP_calc_hdrwindow.h"
#include "engine/series/MP_calc_hdrdetail.h"
#include "engine/series/MP_calc_focusstack.h"
