// Ray warp, wave distortion, mirrors, reflection and kaleidoscope.
#include "engine/operators/geometry/MP_calccl_warp.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Computes six picture effects on 16-bit RGB pixels, each by reading the source at other positions
// than the pixel being written. The entry functions turn slider rows into an SWarpMapping, and the
// row or column tasks read that mapping through the parameter block. Stages that fill lookup
// tables must finish before the pixel tasks run, since the tasks index those shared tables without
// any check that they are filled. Warp, wave and the two mirrors hand their stages to
// MP_RunWarpFrame. Reflection and kaleidoscope drive their stages themselves under the engine
// lock, work in buffers apart from the destination and copy to it last, after the cancel checks.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

inline float slider(const MP_Params *p, int row) { return MP_SliderFraction(p->p[row][0]); }

using geometryframe::ForEachShapedPixel;
using geometryframe::InsideShapes;
using geometryframe::StoreShapedPixel;

// --- ray warp -----------------------------------------------------------------------

template <bool Full>
void warpRayRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float diag = std::sqrt(w * w + h * h);
    const float length = static_cast<float>(m.rayLength);
    const float g = m.strength;
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *in, uint16_t *out, float o) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float dx = fx - m.cx, dy = fy - m.cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The sample count grows with the distance from the centre but less than linearly. With
        // length 501 and d at half the diagonal, 0.5^0.6 is about 0.66, which gives 330 samples.
        // The floor of 1 keeps the divisions by n valid at the centre itself, where d is 0.
        const int n = std::max(1, MP_TruncToInt(length * std::pow(d / diag, 0.6f)));
        // The fraction of the remaining way to the centre covered per step. Because it is divided
        // by n, the total pull depends mainly on the length and hardly on the distance: for length
        // 501 a ray of many samples ends with roughly exp(-1.5), about 22 percent, of its starting
        // distance left. The first sample is the pixel itself, so with n = 1 nothing else is read.
        const float walk = 0.003f * length / static_cast<float>(n);
        float px = fx, py = fy;
        int64_t sum[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            // A step above 1 (a long ray near the centre) jumps past the
            // centre; held to the picture, such a read stays inside.
            const uint16_t *s = block->SourcePixel(MP_TruncToIndex(px, width), MP_TruncToIndex(py, height));
            sum[0] += s[0];
            sum[1] += s[1];
            sum[2] += s[2];
            px = px + (m.cx - px) * walk;
            py = py + (m.cy - py) * walk;
        }
        const MP_RGBf c = MP_LoadPixel(in);
        // The curve value at the source pixel's luminance decides how much of the effect this
        // pixel takes: 0 keeps the source colour, 1 takes the gathered colour in full.
        const float v = MP_temp_table[MP_TruncToIndex(MP_PixelLuminance(p, c) * 65535.0f, MP_TABLE_SIZE)];
        const float cs[3] = {c.r, c.g, c.b};
        float e[3];
        for (int k = 0; k < 3; ++k) {
            const float a = static_cast<float>(sum[k]) / static_cast<float>(n) / 65535.0f;
            // The glow squares both colours, so it darkens dim areas and lifts bright ones. With
            // pixel and mean both 0.5 it gives 0.35, with both 0.8 about 0.9, and with both 1 the
            // 1.41 is cut to 1.
            const float glow = std::min(1.0f, (cs[k] * cs[k] + a * a) * 0.707f);
            // The strength slides from the plain mean along the ray (0) to the glow (1). Both ends
            // are at most 1, so the mix needs no further limit.
            const float gathered = a * (1.0f - g) + glow * g;
            e[k] = cs[k] * (1.0f - v) + gathered * v;
        }
        StoreShapedPixel<Full>(block, in, MP_RGBf{e[0], e[1], e[2]}, o, out);
    });
}

// --- wave distortion ------------------------------------------------------------------

// Entry of a wave table at the phase index phi: int(phi) modulo 65,536.
inline float wave(const float *table, float phi) { return table[MP_TruncToInt(phi) & (MP_TABLE_SIZE - 1)]; }

// Displaces each pixel by a sine in x and a cosine in y, then shades the colour found there with a
// second, finer pair of waves. The table stage must have filled the curve in MP_temp_table, the
// sine in MP_temp2_table and the cosine in MP_temp3_table.
template <bool Full>
void waveRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float fx = m.wave[0], fy = m.wave[1], ax = m.wave[2], ay = m.wave[3], t = m.wave[4];
    const float z = m.zoom;
    // Converts a wave count into table steps per pixel, so that the inner loop needs no sin or
    // cos. At full slider fx is 6 pi, hence kx times W is 3 x 65535: three whole waves across a
    // distance of one picture width.
    const float kx = (fx / W) / kTwoPi * 65535.0f;
    const float ky = (fy / H) / kTwoPi * 65535.0f;
    const float *sine = MP_temp2_table;
    const float *cosine = MP_temp3_table;
    // Scales a position about the picture's centre. With size 1000 and z = 0.5, position 0 becomes
    // 250 and 1000 becomes 750, so the middle half fills the frame.
    auto zoomed = [z](float u, float size) { return ((u / size - 0.5f) * z + 0.5f) * size; };
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *in, uint16_t *out, float o) {
        // The phase runs along the diagonal x + y here and along y - x below, so the two
        // displacements cross. The time t enters as a pixel offset, with a different factor and
        // sign in each wave. Phases below zero are valid, because the mask in wave() wraps a
        // negative index into the table.
        const float x1 = static_cast<float>(x) + W * ax * wave(sine, kx * (static_cast<float>(x + y) + 5.0f * t));
        const float y1 = static_cast<float>(y) + H * ay * wave(cosine, ky * (static_cast<float>(y - x) - 6.7f * t));
        const float xw = zoomed(x1, W), yw = zoomed(y1, H);
        MP_RGBf e{0.0f, 0.0f, 0.0f};
        // A position pushed outside the picture keeps the black set above, and that black still
        // goes through StoreShapedPixel like any other result.
        if (MP_WarpInside(xw, yw, W, H)) {
            const MP_RGBf s = MP_tex2D16intBilinear(width, height, block->source, xw, yw);
            const float L = MP_PixelLuminance(p, s);
            // The brightness of the sampled colour shifts the second wave's origin by up to about
            // a tenth of the picture, right and up, so the shading bends around bright areas.
            // These positions only feed phases and never address a pixel, which is why they need
            // no bounds test.
            const float x2 = static_cast<float>(x) + W * L * 0.1f;
            const float y2 = static_cast<float>(y) - H * L * 0.1f;
            const float x3 = zoomed(x2 + W * ax * wave(sine, 3.0f * kx * (x2 + y2 + 2.1f * t)) * 1.5f, W);
            const float y3 = zoomed(y2 + H * ay * wave(cosine, 3.0f * ky * (y2 - x2 - 2.5f * t)) * 1.5f, H);
            // Sine plus cosine lies between -2 and 2, so q lies between 0 and 1 and peaks where
            // the two waves cancel each other.
            const float q = 1.0f
                            - 0.5f * std::fabs(wave(sine, 1.7f * kx * (x3 + y3 - 1.3f * t))
                                               + wave(cosine, 2.1f * ky * (y3 - x3 + 1.9f * t)));
            const float q2 = q * q;
            // The fourth power narrows the peaks into thin bright lines. The gain b runs from
            // 1.001 at q = 0 to 1.501 at q = 1, and at q = 0.5 it is only about 1.03. It never
            // darkens.
            const float b = q2 * q2 * 0.5f + 0.001f + 1.0f;
            // Weights that sum to a little more than 1 must not index past the table.
            const float k = MP_temp_table[MP_TruncToIndex(L * 65535.0f, MP_TABLE_SIZE)];
            e = MP_RGBf{s.r * (1.0f - k) + s.r * b * k, s.g * (1.0f - k) + s.g * b * k,
                        s.b * (1.0f - k) + s.b * b * k};
        }
        StoreShapedPixel<Full>(block, in, e, o, out);
    });
}

// --- mirrors ------------------------------------------------------------------------------

// Horizontal: the mirror of column x about the axis column; vertical: of row y.
template <bool Full, bool Vertical>
void mirrorRows(TaskFuncParams params)
{
    // The sign of the strength picks the side that is overwritten and its size the share of the
    // mirrored colour: negative changes pixels before the axis, positive those after it. The axis
    // line itself, and every pixel at strength 0, keeps its source colour.
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int width = block->width;
    const int64_t size = Vertical ? block->height : width;
    const int64_t axis = m.axis;
    const float a = m.strength;
    ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *in, uint16_t *out, float o) {
        const int64_t pos = Vertical ? y : x;
        // With the axis at 40, position 30 takes its partner from 50. The 64-bit type keeps the
        // doubled axis from overflowing when the axis value is very large.
        const int64_t mirror = 2 * axis - pos;
        const MP_RGBf c = MP_LoadPixel(in);
        MP_RGBf e = c;
        float share = 0.0f;
        // One bound per side is enough. A pixel before the axis has its partner after it, which
        // can only pass the far edge; a pixel after the axis has its partner before it, which can
        // only fall below 0. Where the partner lies outside the picture, share stays 0 and the
        // pixel is unchanged.
        if (a < 0.0f && pos < axis && mirror < size)
            share = -a;
        else if (a > 0.0f && pos > axis && mirror >= 0)
            share = a;
        if (share > 0.0f) {
            const uint16_t *mp = Vertical ? block->SourcePixel(x, static_cast<int>(mirror))
                                          : block->SourcePixel(static_cast<int>(mirror), y);
            const MP_RGBf cm = MP_LoadPixel(mp);
            // keep and share add up to 1 for either sign. A strength of -0.5 gives 0.5 and 0.5, a
            // strength of 1 replaces the pixel entirely.
            const float keep = a < 0.0f ? 1.0f + a : 1.0f - a;
            e = MP_RGBf{c.r * keep + cm.r * share, c.g * keep + cm.g * share, c.b * keep + cm.b * share};
        }
        StoreShapedPixel<Full>(block, in, e, o, out);
    });
}

// --- reflection -------------------------------------------------------------------------

// Runs over the columns of its range (the task's range) and every row.
template <bool Full>
void reflectionColumns(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float H = static_cast<float>(height);
    const float s = m.strength, q = m.reflection[0], r = m.reflection[1], t = m.reflection[2];
    // The range counts columns, not rows, so it is held to the width. Several tasks therefore
    // write to the same row, each to its own columns.
    const int first = std::max(params.First(), 0), end = std::min(params.End(), width);
    const size_t step = block->DestinationStep();
    for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y);
        const bool below = t <= fy; // false also for a line that is not a number
        const float u = (fy - t) / H;
        // Above the line u is negative and the root is not a number. That does no harm, as v is
        // used only where below is true.
        const float v = std::sqrt(u);
        const float wv = fy / H * kPi;
        // Ripple height of this row, made of two waves of unrelated frequency. It grows with the
        // distance from the line, and the final factor r makes it exactly 0 when the ripple slider
        // is 0. It depends on the row alone, so it shifts whole rows and does not bend them.
        const float R = (std::sin(67.73521f * wv * r) + std::cos(r * (wv * 91.56325f))) * 0.05f * H
                        * (std::fabs(t - fy) / H) * r;
        // Without ripple this is t - (fy - t) * (q + 1). With the line at 600 and q = 0, row 700
        // reads row 500, a true mirror; q = 1 reads row 400 and so squeezes the reflection to half
        // its height.
        float ys = t - (3.0f * u * R / H + u) * (q + 1.0f) * H;
        if (!(ys >= 0.0f))
            ys = 0.0f; // also a position that is not a number
        if (ys > H - 1.0f)
            ys = H - 1.0f;
        uint16_t *out = block->DestinationRow(y) + static_cast<size_t>(first) * step;
        // The output pointer advances in the loop header, so a pixel skipped by continue still
        // moves it on. Moving the step into the body would shift the rest of the row.
        for (int x = first; x < end; ++x, out += step) {
            const uint16_t *in = block->SourcePixel(x, y);
            float o = 1.0f;
            if constexpr (Full) {
                if (!InsideShapes(p, block, x, y, in, out, o))
                    continue;
            }
            const MP_RGBf c = MP_LoadPixel(in);
            MP_RGBf e = c;
            if (below) {
                const MP_RGBf smp = MP_tex2D16intBilinear(width, height, block->source, static_cast<float>(x), ys);
                // The reflection fades with the square root of the distance below the line: full
                // strength at the line, half of it a quarter of the picture height further down.
                // The source keeps 1 - s, so the sum of the weights falls below 1 and the area
                // darkens as the reflection fades.
                const float k = (1.0f - v) * s;
                e = MP_RGBf{c.r * (1.0f - s) + k * smp.r, c.g * (1.0f - s) + k * smp.g, c.b * (1.0f - s) + k * smp.b};
            }
            StoreShapedPixel<Full>(block, in, e, o, out);
        }
    }
}

// --- kaleidoscope ---------------------------------------------------------------------

SWarpMapping s_mirrorMapping;

} // namespace

void MP_TaskPre1_calcPixelWarp(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp_table, 3); }
void MP_Task_calcPixelWarpReduced(TaskFuncParams params) { warpRayRows<false>(params); }
void MP_Task_calcPixelWarp(TaskFuncParams params) { warpRayRows<true>(params); }

// Adds one turn of sine and cosine to the curve table. Dividing by 65535 puts entries 0 and 65535
// at the same angle and matches the scale of kx and ky in waveRows; a change to one needs the same
// change in the other.
void MP_TaskPre1_calcPixelWaveDistort(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp_table, 5);
    for (int k = std::max(params.First(), 0); k < std::min(params.End(), MP_TABLE_SIZE); ++k) {
        const float phase = ((static_cast<float>(k) * (1.0f / 65535.0f)) * kPi) * 2.0f;
        MP_temp2_table[k] = std::sin(phase);
        MP_temp3_table[k] = std::cos(phase);
    }
}
void MP_Task_calcPixelWaveDistortReduced(TaskFuncParams params) { waveRows<false>(params); }
void MP_Task_calcPixelWaveDistort(TaskFuncParams params) { waveRows<true>(params); }

void MP_Task_calcPixelHorMirrorReduced(TaskFuncParams params) { mirrorRows<false, false>(params); }
void MP_Task_calcPixelHorMirror(TaskFuncParams params) { mirrorRows<true, false>(params); }
void MP_Task_calcPixelVerMirrorReduced(TaskFuncParams params) { mirrorRows<false, true>(params); }
void MP_Task_calcPixelVerMirror(TaskFuncParams params) { mirrorRows<true, true>(params); }
void MP_Task_calcPixelReflectionReduced(TaskFuncParams params) { reflectionColumns<false>(params); }
void MP_Task_calcPixelReflection(TaskFuncParams params) { reflectionColumns<true>(params); }

void MP_TaskPre1_calcPixelKaleidoskop(TaskFuncParams params)
{
    // One full turn over 65,535 steps, as 65535 x 9.5875264e-5 is about 2 pi. This replaces
    // whatever curve an earlier operator left in MP_temp_table.
    for (int k = std::max(params.First(), 0); k < std::min(params.End(), MP_TABLE_SIZE); ++k)
        MP_temp_table[k] = std::sin(static_cast<float>(k) * 9.5875264e-5f);
}

// One fold pass: the larger of the pass's source pixel and the source turned
// by one fold, sampled with wrap-around.
void MP_Task_calcPixelKaleidoskop(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    for (int y = params.First(); y < params.End(); ++y) {
        // Rows are packed without gaps at three 16-bit values per pixel, in the fold's source and
        // target alike. The product is formed in size_t so that large pictures do not overflow an
        // int.
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        const uint16_t *in = m.foldSource + row;
        uint16_t *out = m.foldTarget + row;
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            const float dx = static_cast<float>(x) - m.cx, dy = static_cast<float>(y) - m.cy;
            // The radius shrinks slightly in every pass even at zoom 1, and further with the zoom
            // slider. Since each pass reads the result of the one before, the shrinking builds up
            // from copy to copy.
            const float dp = std::sqrt(dx * dx + dy * dy) * m.inverseZoom * 0.9995f;
            float s, c;
            // The zeros matter: if the lookup fails, the maximum below simply returns the pass's
            // own source pixel.
            int r = 0, g = 0, b = 0;
            if (MP_SineTableLookup(MP_temp_table, std::atan2(dy, dx) + m.angle + m.twist * dp, &s, &c)) {
                // Using -sine for x and cosine for y adds a quarter turn to the looked-up angle.
                // The mapping's angle holds a quarter turn less to make up for it.
                const float xs = m.cx - s * dp, ys = m.cy + c * dp;
                MP_tex2D16intBilinearSeemlessToInt(width, height, m.foldSource, &r, &g, &b, xs, ys);
            }
            // The maximum is taken per channel, so a pixel can combine channels of different
            // copies. Repeating the pass spreads the picture: after j passes, leaving zoom and
            // twist aside, each pixel holds the maximum over turns of 0 to j folds.
            out[0] = static_cast<uint16_t>(std::max<int>(in[0], r));
            out[1] = static_cast<uint16_t>(std::max<int>(in[1], g));
            out[2] = static_cast<uint16_t>(std::max<int>(in[2], b));
        }
    }
}

// Blends the folded picture (block.working) over the source into the
// block's destination.
void MP_Taskblend_calcPixelKaleidoskop(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t width = static_cast<size_t>(block->width);
    ForEachShapedPixel<true>(params, [&](int x, int y, const uint16_t *in, uint16_t *out, float o) {
        // The folded picture has the packed three-value layout of the fold buffers, so it is
        // indexed directly and not through the block's source access.
        const MP_RGBf e = MP_LoadPixel(block->working + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3);
        StoreShapedPixel<true>(block, in, e, o, out);
    });
}

MP_WARP_ENTRY(MP_calcPixelWarp)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    // Gives 1 to 501 for a slider fraction from 0 to 1. It is also the largest sample count of a
    // ray, because no pixel lies further from the centre than the diagonal.
    m.rayLength = std::max(1, MP_TruncToInt(1.0f + 500.0f * slider(p, 0)));
    m.strength = slider(p, 1);
    // Held inside the picture on both sides: the walk reads the pixels
    // between each pixel and the centre.
    m.cx = w * p->p[2][0];
    m.cy = h * p->p[2][1];
    // The comparisons are ordered so that a centre that is not a number fails both and becomes 0.
    m.cx = m.cx >= w ? w - 1.0f : (m.cx > 0.0f ? m.cx : 0.0f);
    m.cy = m.cy >= h ? h - 1.0f : (m.cy > 0.0f ? m.cy : 0.0f);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {MP_TaskPre1_calcPixelWarp, MP_Task_calcPixelWarpReduced, MP_Task_calcPixelWarp, 4, 5, 1});
}

MP_WARP_ENTRY(MP_calcPixelWaveDistort)
{
    SWarpMapping m;
    // The sliders give up to three waves per picture side, and the two amplitudes below up to a
    // tenth of it.
    m.wave[0] = ((slider(p, 0) * 3.0f) * 2.0f) * kPi;
    m.wave[1] = ((slider(p, 1) * 3.0f) * 2.0f) * kPi;
    m.wave[2] = slider(p, 2) * 0.1f;
    m.wave[3] = slider(p, 3) * 0.1f;
    m.wave[4] = p->anim_count;
    // Runs from 1 down to 0.5, that is from no enlargement to double size. At 1 the waves can push
    // edge pixels outside, where they turn black; at 0.5 even the largest displacement stays
    // within 20 to 80 percent of the picture.
    m.zoom = 1.0f / (1.0f + slider(p, 4));
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {MP_TaskPre1_calcPixelWaveDistort, MP_Task_calcPixelWaveDistortReduced,
                            MP_Task_calcPixelWaveDistort, 6, 7, 4});
}

MP_WARP_ENTRY(MP_calcPixelHorMirror)
{
    SWarpMapping m;
    // Maps the slider to -1 to 1, with the middle position meaning no mirroring. A fraction of
    // 0.25 gives -0.5: the left side shows half itself and half the right side.
    m.strength = 2.0f * slider(p, 0) - 1.0f;
    m.axis = MP_TruncToInt(static_cast<float>(width) * p->p[1][0]);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelHorMirrorReduced, MP_Task_calcPixelHorMirror, 2, 3});
}

MP_WARP_ENTRY(MP_calcPixelVerMirror)
{
    SWarpMapping m;
    m.strength = 2.0f * slider(p, 0) - 1.0f;
    // The axis is a row here, taken from the second coordinate of the same record row that gives
    // the horizontal mirror its column.
    m.axis = MP_TruncToInt(static_cast<float>(height) * p->p[1][1]);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelVerMirrorReduced, MP_Task_calcPixelVerMirror, 2, 3});
}

MP_WARP_ENTRY(MP_calcPixelReflection)
{
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 5, p) != 0)
        return -1;
    CEngineLocker lock;
    // Starts the scratch picture as a copy of the source, so that whatever the column stage leaves
    // unwritten already holds source values.
    std::memcpy(scratch, src, bytes);
    s_mirrorMapping = SWarpMapping{};
    s_mirrorMapping.strength = slider(p, 0);
    // Ranges from -0.5 to 1.5, which makes the stretch factor q + 1 in reflectionColumns run from
    // 0.5 to 2.5. A slider fraction of 0.25 gives the undistorted mirror.
    s_mirrorMapping.reflection[0] = 2.0f * slider(p, 1) - 0.5f;
    s_mirrorMapping.reflection[1] = slider(p, 2);
    s_mirrorMapping.reflection[2] = static_cast<float>(height) * p->p[3][1];
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, scratch, srcItemSize, dstItemSize);
    block.warp = &s_mirrorMapping;
    block.geometry_row = 5;
    MP_SetLayerFields(block, p, 4);
    MP_RunColumnBlockStage(MP_IsFullBlend(p, 4) ? MP_Task_calcPixelReflection : MP_Task_calcPixelReflectionReduced,
                           MP_MakeTaskParams(&block, p), static_cast<int>(width), static_cast<int>(height));
    // Checked before the copy, so a cancelled run leaves the destination as it was.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

MP_WARP_ENTRY(MP_calcPixelKaleidoskop)
{
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    MP_Buffer16 a = MP_Malloc16(bytes / sizeof(uint16_t));
    MP_Buffer16 b = MP_Malloc16(bytes / sizeof(uint16_t));
    if (!a || !b)
        return -1;
    // Taken before the first write to s_mirrorMapping, TaskParamsV and the shared table, and held
    // until return, because the block keeps a pointer to the static mapping while the tasks run.
    CEngineLocker lock;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float start = _progressstart, delta = _progressdelta;
    MP_Params record = *p;
    // Gives 3 folds at slider fraction 0, 9 at 0.5 and 16 at 1. The lower end also keeps the
    // division by folds in the angle valid.
    const int folds = MP_TruncToInt(13.0f * slider(p, 0) + 3.05f + 0.001f);
    s_mirrorMapping = SWarpMapping{};
    SWarpMapping &m = s_mirrorMapping;
    // Reduces to minus a quarter turn minus one fold. For 4 folds it is -0.5 turns; with the
    // quarter turn added by the sampling, the net rotation is -90 degrees, one fold of four.
    m.angle = (1.0f - (0.5f / static_cast<float>(folds) * 2.0f + 0.5f) - 0.75f) * 2.0f * kPi;
    // The middle slider position gives no twist. The value is an angle per pixel of radius, so it
    // is divided by the preview scale to make a small preview twist as much as the full picture.
    m.twist = (1.0f - slider(p, 1) - 0.5f) * 0.0007f / p->previewscalingfactor;
    m.inverseZoom = 1.0f / (std::pow(slider(p, 2), 1.8f) + 1.0f);
    m.cx = w * p->p[4][0];
    m.cy = h * p->p[4][1];

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.warp = &m;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelKaleidoskop, params);
    for (int j = 0; j < folds; ++j) {
        // The passes alternate between the buffers: source to B, B to A, A to B. The source is
        // never written, and the tasks see the new pointers through the block, so a pass must be
        // complete before they change.
        m.foldSource = j == 0 ? src : (j % 2 == 1 ? b.get() : a.get());
        m.foldTarget = j % 2 == 0 ? b.get() : a.get();
        MP_RunBlockStage(MP_Task_calcPixelKaleidoskop, params, static_cast<int>(height), false);
        C_AddMessage(_category, start + static_cast<float>(j + 1) * 0.8f / static_cast<float>(folds) * delta);
    }
    // The buffer written by the final pass: 3 folds end in B, 4 folds in A. This must follow the
    // alternation in the loop above.
    uint16_t *last = folds % 2 == 1 ? b.get() : a.get();
    // The changes go into a copy of the record, since the caller's rows 0 to 2 hold the
    // kaleidoscope's own sliders. The output always lands in A, which for an even number of folds
    // is also the input.
    record.p[0][0] = 0.01f + 0.99f * slider(p, 3);
    record.p[1][0] = 0.0f;
    record.p[1][1] = 100.0f;
    std::fill(std::begin(record.p[2]), std::end(record.p[2]), 0.0f);
    MP_calcPixelWeighedBW(width, height, last, a.get(), srcItemSize, dstItemSize, &record);
    C_AddMessage(_category, start + 0.9f * delta);
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;

    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 6, p) != 0)
        return -1;
    uint16_t *result = a.get();
    if (MP_IsFullBlend(p, 5)) {
        // The blend goes into B, free once the black and white point has
        // run, so that a cancel in its middle leaves the destination alone.
        block = STaskParamsV{};
        block.SetPictures(width, height, src, b.get(), srcItemSize, dstItemSize);
        block.working = a.get();
        block.geometry_row = 6;
        MP_SetLayerFields(block, p, 5);
        MP_RunBlockStage(MP_Taskblend_calcPixelKaleidoskop, MP_MakeTaskParams(&block, p), static_cast<int>(height),
                         false);
        if (MP_UI_GetIsCalculatingCancelRequest() != 0)
            return MP_RESULT_CANCELLED;
        result = b.get();
    }
    MP_RunCopyStage(dst, result, bytes);
    C_AddMessage(_category, start + delta);
    return 0;
}

void MP_RegisterWarpOperators()
{
    // Each kernel is registered under a string equal to its function name, so renaming a function
    // does not change the registered string.
    MP_RegisterKernel("MP_calcPixelRotate", MP_calcPixelRotate);
    MP_RegisterKernel("MP_calcPixelHorizon", MP_calcPixelHorizon);
    MP_RegisterKernel("MP_calcPixelTwirl", MP_calcPixelTwirl);
    MP_RegisterKernel("MP_calcPixelMagnet", MP_calcPixelMagnet);
    MP_RegisterKernel("MP_calcPixelAirbag", MP_calcPixelAirbag);
    MP_RegisterKernel("MP_calcPixelPerspective", MP_calcPixelPerspective);
    MP_RegisterKernel("MP_calcPixelTrapez", MP_calcPixelTrapez);
    MP_RegisterKernel("MP_calcPixelWarp", MP_calcPixelWarp);
    MP_RegisterKernel("MP_calcPixelWaveDistort", MP_calcPixelWaveDistort);
    MP_RegisterKernel("MP_calcPixelHorMirror", MP_calcPixelHorMirror);
    MP_RegisterKernel("MP_calcPixelVerMirror", MP_calcPixelVerMirror);
    MP_RegisterKernel("MP_calcPixelReflection", MP_calcPixelReflection);
    MP_RegisterKernel("MP_calcPixelKaleidoskop", MP_calcPixelKaleidoskop);
    MP_RegisterKernel("MP_calcPixelAddFrame", MP_calcPixelAddFrame);
    MP_RegisterKernel("MP_calcPixelRAWGeometry", MP_calcPixelRAWGeometry);
    MP_RegisterKernel("MP_calcPixelChromaticZoom", MP_calcPixelChromaticZoom);
}
