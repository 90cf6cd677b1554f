/*
 * Draws the Mandelbrot set over a picture. The entry turns the slider rows into fields of the
 * shared task block, then starts one of two row tasks. These map a pixel to a point c, count its
 * steps to escape and turn the count into a brightness of the chosen colour, black for points
 * inside. The block must be filled before the tasks start, since they read the view, limit and
 * colour from it.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cmath>

namespace {

constexpr int kLayerRow = 5;
constexpr int kGeometryRow = 6;

// Steps until the orbit of c escapes (|z|^2 >= 4), or -1 for a point inside:
// the limit reached, or the orbit back within 1e-8 of a point saved at
// growing intervals (1, 2, 3, ... steps). The orbit is followed in double
// precision: in single precision a difference of 1e-8 could not be told
// from 0 near |z| = 1.
int escapeSteps(double cre, double cim, int limit)
{
    if (limit < 1)
        return -1;
    // The saved point starts at (1, 1), not at the orbit's start of 0, and is replaced after steps
    // 1, 3, 6, 10 and so on. The widening gap lets a cycle of any length fit between two saves
    // eventually.
    double re = 0.0, im = 0.0;
    double savedRe = 1.0, savedIm = 1.0;
    int steps = 0, period = 1;
    for (int k = 0;;) {
        const double nre = re * re - im * im + cre;
        const double nim = 2.0 * re * im + cim;
        re = nre;
        im = nim;
        if (std::fabs(re - savedRe) < 1e-8 && std::fabs(im - savedIm) < 1e-8)
            return -1;
        if (++steps == period) {
            ++period;
            savedRe = re;
            savedIm = im;
            steps = 0;
        }
        // Tested before the escape, so an orbit leaving exactly at the limit counts as inside: a
        // limit of 16 returns 1 to 15 or -1.
        if (++k >= limit)
            return -1;
        if (re * re + im * im >= 4.0)
            return k;
    }
}

inline MP_RGBf fractalColour(const STaskParamsV *block, int x, int y)
{
    // The view spans 3.3 / zoom by 2.6 / zoom around the centre, stretched to the picture whatever
    // its proportions.
    const double zoom = block->fractal_zoom;
    const double cre = block->fractal_centre[0] - 1.65 / zoom + x * (3.3 / zoom) / block->width;
    const double step = (2.6 / zoom) / block->height;
    double cim = block->fractal_centre[1] - 1.3 / zoom + y * step;
    // Rounding can leave a tiny remainder on the row that should meet the axis; an exact 0 keeps
    // the imaginary part 0 throughout the orbit.
    if (std::fabs(cim) < step / 2.0)
        cim = 0.0; // the real axis exactly
    const int k = escapeSteps(cre, cim, block->fractal_limit);
    if (k < 0)
        return MP_RGBf{0.0f, 0.0f, 0.0f};
    const float ramp = MP_MandelbrotRamp(k, block->ramp_offset);
    return MP_RGBf{block->fractal_colour[0] * ramp, block->fractal_colour[1] * ramp, block->fractal_colour[2] * ramp};
}

template <bool Full>
void fractalRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        // The reduced form writes the fractal colour directly and never reads the source, hence
        // the null pointer.
        const uint16_t *s = Full ? block->SourceRow(y) : nullptr;
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, d += dstStep) {
            if (!Full) {
                MP_StorePixel(d, fractalColour(block, x, y));
                continue;
            }
            float o;
            if (MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                MP_FinishPixel(s, fractalColour(block, x, y), block->layer_method, block->opacity, o, d);
            // Advances for pixels outside the shapes too, keeping s in step with d.
            s += srcStep;
        }
    }
}

} // namespace

float MP_MandelbrotRamp(int k, float offset)
{
    // A triangle wave that repeats after 512 steps: with offset 0, k = 128 gives 0.5, 256 gives 0,
    // 384 gives 0.5 again.
    const float t = std::fmod(static_cast<float>(k) * 0.00390625f + offset, 2.0f);
    return t <= 1.0f ? 1.0f - t : t - 1.0f;
}

MP_HOT_TASK void MP_Task_calcPixelMandelbrotReduced(TaskFuncParams params) { fractalRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelMandelbrot(TaskFuncParams params) { fractalRows<true>(params); }

int MP_calcPixelMandelbrot(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Held until return, because the run fills the shared TaskParamsV.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    // The depth slider sets the cost: held to 0..1, at most 10,000 steps.
    block.fractal_limit = static_cast<int>(16.0f + 9984.0f * MP_SliderFraction(p->p[0][0]));
    block.fractal_zoom = (100.0 + 9900.0 * MP_SliderFraction(p->p[1][0])) / 100.0;
    block.ramp_offset = 2.0f * MP_SliderFraction(p->p[2][0]);
    // At zoom 1, sliders at 0.5 centre the view on (-0.65, 0), showing -2.3 to 1.0 across.
    block.fractal_centre[0] = 3.3 * MP_SliderFraction(p->p[3][0]) - 2.3;
    block.fractal_centre[1] = 2.6 * MP_SliderFraction(p->p[3][1]) - 1.3;
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
        // The 0.001 keeps the division below from dividing by zero. Black becomes white, and (0.5,
        // 0.25, 0) becomes about (1, 0.501, 0.002), so the colour sets the hue, not the
        // brightness.
        block.fractal_colour[c] = MP_SliderFraction(p->p[4][2 + c]) + 0.001f;
        largest = MP_max(largest, block.fractal_colour[c]);
    }
    for (float &c : block.fractal_colour)
        c /= largest;
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunColourMainPass(MP_IsFullBlend(p, kLayerRow) ? MP_Task_calcPixelMandelbrot : MP_Task_calcPixelMandelbrotReduced,
                         MP_MakeTaskParams(&block, p), h, 1);
    return 0;
}
