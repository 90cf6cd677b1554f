/*
 * Shifts the saturation of a pixel by how near its colour lies to eight reference colours, each
 * weighted by its own slider; the spectrum form moves the value by the same amount as well. An
 * entry point hands runPalette its two row tasks, and runPalette, holding the engine lock, fills
 * the shared TaskParamsV before it starts one of them. The task builds an SPalette from that
 * block, where amount gives the signed closeness sum and apply turns it into new HSV parts. The
 * weights must stand in the block before the pass starts, because the tasks read them from there.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_colourrun.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cmath>
#include <cstring>

namespace {

using mp_colour_point::SRGB;

// Parameter rows 0 to 7 hold the eight colour sliders, so the layer settings follow in row 8 and
// the region shapes in row 9.
constexpr int kLayerRow = 8;
constexpr int kGeometryRow = 9;

// The eight reference colours in slider order (red, orange, yellow, green,
// cyan, blue, magenta, rose) before normalising.
constexpr float kPalette[8][3] = {{1.0f, 0.01f, 0.01f}, {1.0f, 0.5f, 0.01f},  {1.0f, 1.0f, 0.01f},
                                  {0.01f, 1.0f, 0.01f}, {0.01f, 1.0f, 1.0f},  {0.01f, 0.01f, 1.0f},
                                  {1.0f, 0.01f, 1.0f},  {1.0f, 0.05f, 0.5f}};

// Each family's closeness is weighed by its own power (4, 12, 12, 3, 7, 2,
// 12, 12), as repeated products; for one pixel or eight lanes.
template <typename T>
inline T closenessPower(int k, T c)
{
    // A high power narrows the range of a family: a closeness of 0.665 gives 0.44 at power 2 but
    // about 0.0075 at power 12.
    const T c2 = c * c;
    switch (k) {
    case 0:
        return c2 * c2;
    case 3:
        return c * c * c;
    case 4:
        return c * c * c * c * c * c * c;
    case 5:
        return c2;
    default: {
        const T c6 = c2 * c2 * c2;
        return c6 * c6;
    }
    }
}

// The magnitude with the sign bit cleared, as fabs gives it.
inline float magnitude(float x) { return MP_fabs(x); }
inline MP_v8f magnitude(MP_v8f x)
{
    // The lanes are copied into integers and back because a bit mask needs an integer vector;
    // clearing the top bit turns -0.25 into 0.25 without a branch.
    MP_v8i bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline float squareRoot(float x) { return MP_sqrt(x); }
inline MP_v8f squareRoot(MP_v8f x) { return MP_SqrtLanes(x); }

// MP_clamp per lane: a NaN passes through.
template <typename T>
inline T clampLanes(T x, float lo, float hi)
{
    x = x < lo ? MP_Splat<T>(lo) : x;
    return x > hi ? MP_Splat<T>(hi) : x;
}
// For a single float this overload wins over the template, so scalar pixels go through MP_clamp
// itself.
inline float clampLanes(float x, float lo, float hi) { return MP_clamp(x, lo, hi); }

template <bool Spectrum>
struct SPalette
{
    float colour[8][3];
    // Points into the task block instead of copying, so the block must outlive the palette and
    // keep its weights during the pass.
    const float *weights;

    explicit SPalette(const STaskParamsV *block) : weights(block->palette_weights)
    {
        for (int k = 0; k < 8; ++k) {
            colour[k][0] = kPalette[k][0];
            colour[k][1] = kPalette[k][1];
            colour[k][2] = kPalette[k][2];
            // Brought to unit length, the references compare with a pixel by direction alone, so a
            // dark red and a bright red lie about equally close to red.
            MP_normalize(&colour[k][0], &colour[k][1], &colour[k][2]);
        }
    }
    // The constructor of the colour frame's lane rows.
    SPalette(const MP_Params *, const STaskParamsV *block) : SPalette(block) {}

    // The weighted closeness S of a colour to the eight families.
    template <typename T>
    T amount(const SRGB<T> &c) const
    {
        // The offset keeps the length above 0 for black, which then counts as a neutral grey with
        // about 0.577 in each channel.
        T dr = c.r + 0.001f, dg = c.g + 0.001f, db = c.b + 0.001f;
        const T n = 1.0f / squareRoot(dr * dr + dg * dg + db * db);
        dr *= n;
        dg *= n;
        db *= n;
        T sum = MP_Splat<T>(0.0f);
        for (int k = 0; k < 8; ++k) {
            // Two unit colours without negative channels differ by at most about 2.414 in sum, so
            // the closeness stays above 0.19 and the odd powers keep a positive base. Pure red
            // against the red reference gives about 0.994, against yellow about 0.665.
            const T closeness = 1.0f - 0.3333f * (magnitude(dr - colour[k][0]) + magnitude(dg - colour[k][1])
                                                  + magnitude(db - colour[k][2]));
            sum += weights[k] * closenessPower(k, closeness);
        }
        return sum;
    }

    // The palette (saturation) or spectrum (saturation and value) colour;
    // a hue position outside the six sectors keeps the colour as it is.
    template <typename T>
    SRGB<T> apply(SRGB<T> c) const
    {
        const T S = amount(c);
        MP_HSVVariant variant;
        variant.clampValue = false;
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(c.r, c.g, c.b, variant);
        // The root makes pale colours react strongly: saturation 0.25 with S = 0.5 becomes 0.5 *
        // 0.5 + 0.25 = 0.5. A negative S mutes, down to the floor of 0.001.
        const T s = clampLanes(squareRoot(hsv.s) * S + hsv.s, 0.001f, 1.0f);
        // A positive S darkens here: value 0.8 with S = 0.5 becomes 0.55, and with S = -0.5 it
        // rises to 1.05 and is cut to 1.
        const T v = Spectrum ? clampLanes(hsv.v - 0.5f * S, 0.001f, 1.0f) : hsv.v;
        MP_RebuildHSVSectorsOf(hsv.h / 60.0f, s, v, c.r, c.g, c.b);
        return c;
    }

    MP_RGBf apply(MP_RGBf c) const
    {
        const SRGB<float> out = apply(SRGB<float>{c.r, c.g, c.b});
        return MP_RGBf{out.r, out.g, out.b};
    }
};

template <bool Spectrum>
void fullRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SPalette<Spectrum> palette(block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            float o;
            // o is used only when the test succeeds. The loop header advances s and d, so a
            // skipped pixel keeps both in step with x.
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            MP_FinishPixel(s, palette.apply(MP_LoadPixel(s)), block->layer_method, block->opacity, o, d);
        }
    }
}

int runPalette(MP_TaskFunction reduced, MP_TaskFunction full, unsigned width, unsigned height, const uint16_t *src,
               uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Held to the end of the function, because the block filled below is shared by the engine's
    // operators.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // Done before the shared block is written, so a failure returns with neither the block nor the
    // destination changed here.
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    // Maps the slider fraction to a signed weight: 0 gives -1, 0.5 gives 0 and leaves the family
    // without effect, 1 gives +1.
    for (int k = 0; k < 8; ++k)
        block.palette_weights[k] = 2.0f * MP_SliderFraction(p->p[k][0]) - 1.0f;
    MP_SetLayerFields(block, p, kLayerRow);
    // Progress after every fourth block: the palette runs inside the film
    // looks, where messages of every block would flood the progress window.
    MP_RunColourMainPass(MP_IsFullBlend(p, kLayerRow) ? full : reduced, MP_MakeTaskParams(&block, p), h, 4);
    return 0;
}

} // namespace

MP_HOT_TASK void MP_Task_calcPixelColorPaletteReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<SPalette<false>, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorPalette(TaskFuncParams params) { fullRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorSpectrumReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<SPalette<true>, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorSpectrum(TaskFuncParams params) { fullRows<true>(params); }

int MP_calcPixelColorPalette(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runPalette(MP_Task_calcPixelColorPaletteReduced, MP_Task_calcPixelColorPalette, width, height, src, dst,
                      srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorSpectrum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runPalette(MP_Task_calcPixelColorSpectrumReduced, MP_Task_calcPixelColorSpectrum, width, height, src, dst,
                      srcItemSize, dstItemSize, p);
}
