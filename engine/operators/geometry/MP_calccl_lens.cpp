// Lens correction and chromatic shift: radial resampling about the picture's
// centre, into the scratch picture, so that source and destination may be
// one buffer.

#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_interpol.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

using namespace geometryframe;

namespace {

// Layer row of the lens correction. Begin takes the region shapes from the row after it, here 3,
// and the same layer row decides between the full and the reduced task.
constexpr int kLensLayerRow = 2;
// The chromatic shift has more parameter rows in front (0 to 4), so its layer settings sit in row
// 5 and its region shapes in row 6.
constexpr int kShiftLayerRow = 5;

// The squared distance space of both: offsets from the chosen centre in
// fractions of width and height, scaled by side / shorter side.
struct SRadius
{
    float sx; // W / m
    float sy; // H / m
};

// For 1500 x 1000 the scale is (1.5, 1.0). Multiplied by offsets in fractions of width and height,
// this gives pixel offsets over the shorter side, so equal distances form circles on a picture
// that isn't square. Both sides must be above 0, which runResampler checks first.
inline SRadius radiusScale(int W, int H)
{
    const float m = static_cast<float>(MP_imin(W, H));
    return SRadius{static_cast<float>(W) / m, static_cast<float>(H) / m};
}

// The end of a pixel of both: the full task finishes the sample over the
// source; the reduced task copies it as it is, without the output conversion.
template <bool Full>
inline void storeSample(const STaskParamsV *block, const uint16_t *s, const uint16_t *sample, float o, uint16_t *d)
{
    if constexpr (Full)
        StoreShapedPixel<true>(block, s, MP_LoadPixel(sample), o, d);
    else
        MP_CopyPixel(sample, d);
}

// --- Lens correction -----------------------------------------------------------

struct SLensShape
{
    float direction; // sign(p - 0.5)
    float zoom;      // g
    float plane;     // F = 10 - k
};

// The zoom works against the change of scale that the bend causes. At v = 1, a and t are 1, z is 1
// / 1.4 and the zoom 1.4; at v = 0 the zoom is 1 / 1.4, about 0.714; at v = 0.5 it is 1. The
// fourth power keeps it close to 1 around the middle: v = 0.75 gives t = 0.0625 and a zoom of
// 1.025.
inline SLensShape lensShape(const STaskParamsV *block)
{
    const float v = block->lens_slider;
    const float a = 2.0f * MP_fabs(v - 0.5f);
    const float t = a * a * a * a;
    const float z = 1.0f / (0.4f * t + 1.0f);
    return SLensShape{MP_sign(v - 0.5f), v > 0.5f ? 1.0f / z : z, 10.0f - block->lens_depth};
}

template <bool Full>
void lensRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const SRadius scale = radiusScale(W, H);
    const SLensShape lens = lensShape(block);
    const float F = lens.plane;
    const float halfW = static_cast<float>(W) / 2.0f;
    const float halfH = static_cast<float>(H) / 2.0f;
    const float lastX = static_cast<float>(W - 1);
    const float lastY = static_cast<float>(H - 1);
    // Carries the squared vertical part from the row step to the pixel step of the same row. It is
    // a local of this call, so tasks working on other rows have their own.
    float ry2 = 0.0f;
    ForEachShapedPixel<Full>(
        params,
        [&](int y) {
            const float ry = scale.sy * (static_cast<float>(y) / static_cast<float>(H) - block->centre_y);
            ry2 = ry * ry;
        },
        [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
            const float rx = scale.sx * (static_cast<float>(x) / static_cast<float>(W) - block->centre_x);
            const float rho2 = rx * rx + ry2;
            // L stays 1 in the middle position of the slider. Above it L is at most 1 and draws
            // the sample position inwards, below it L is at least 1 and pushes it outwards. With F
            // = 0.5 and rho2 = 0.25 the two cases give 0.707 and 1.414.
            float L = 1.0f;
            if (lens.direction > 0.0f)
                L = F / MP_sqrt(rho2 + F * F);
            else if (lens.direction < 0.0f)
                L = MP_sqrt(rho2 + F * F) / F;
            // The chosen centre only enters through L; the scaling itself is about the middle of
            // the picture.
            const float sx = (static_cast<float>(x) - halfW) * L * lens.zoom + halfW;
            const float sy = (static_cast<float>(y) - halfH) * L * lens.zoom + halfH;
            // Tested on the unrounded position; NaN (a damaged centre) fails
            // every comparison and counts as outside.
            const bool inside = sx >= 0.0f && sx <= lastX && sy >= 0.0f && sy <= lastY;
            // A position outside the picture keeps these zeros, so the pixel is black before any
            // blend.
            uint16_t sample[3] = {0, 0, 0};
            if (inside)
                MP_tex2D16intBilinearToUShort(W, H, block->source, &sample[0], &sample[1], &sample[2], sx, sy);
            storeSample<Full>(block, s, sample, o, d);
        });
}

// --- Chromatic shift -------------------------------------------------------------

template <bool Full>
void shiftRows(TaskFuncParams params)
{
    const STaskParamsV *block = Block(params);
    const int W = block->width;
    const int H = block->height;
    const SRadius scale = radiusScale(W, H);
    // One plane distance per channel. Different distances give different factors below, and that
    // is what separates the colours.
    float D[3];
    for (int c = 0; c < 3; ++c)
        D[c] = block->channel_offsets[c] + 10.0f - block->shift_depth;
    const float halfW = static_cast<float>(W) / 2.0f;
    const float halfH = static_cast<float>(H) / 2.0f;
    const float fW = static_cast<float>(W);
    const float fH = static_cast<float>(H);
    float ry2 = 0.0f;
    ForEachShapedPixel<Full>(
        params,
        [&](int y) {
            const float ry = scale.sy * (static_cast<float>(y) / fH - block->centre_y);
            ry2 = ry * ry;
        },
        [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
            const float rx = scale.sx * (static_cast<float>(x) / fW - block->centre_x);
            const float rho2 = rx * rx + ry2;
            uint16_t sample[3];
            for (int c = 0; c < 3; ++c) {
                // At rho2 = 0 the factor is 1 for a positive D, and it falls with the distance
                // from the chosen centre. With rho2 = 0.25, D = 2 gives 0.970 and D = 6 gives
                // 0.997, so a smaller D moves its channel further.
                const float f = D[c] / MP_sqrt(D[c] * D[c] + rho2);
                const float sx = (static_cast<float>(x) - halfW) * f + halfW;
                const float sy = (static_cast<float>(y) - halfH) * f + halfH;
                // trunc(s) < side for s >= 0 is s < side; NaN is outside.
                if (sx >= 0.0f && sy >= 0.0f && sx < fW && sy < fH) {
                    // The sampler delivers all three channels, but only channel c belongs to this
                    // position; the other two come from their own positions.
                    uint16_t rgb[3];
                    MP_tex2D16intBilinearToUShort(W, H, block->source, &rgb[0], &rgb[1], &rgb[2], sx, sy);
                    sample[c] = rgb[c];
                } else {
                    sample[c] = 0;
                }
            }
            storeSample<Full>(block, s, sample, o, d);
        });
}

// The common road of both: scratch picture, region shapes, main pass into the
// scratch, then the copy into the destination unless the run was cancelled.
template <typename Fill>
int runResampler(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                 unsigned dstItemSize, MP_Params *p, int layerRow, MP_TaskFunction reduced, MP_TaskFunction full,
                 Fill fill)
{
    // Held for the whole run, because the scratch buffer and the block TaskParamsV are shared by
    // the operators.
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    // The samplers read three packed channels; every caller passes 6 bytes.
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    // The cast comes first so that the whole product is formed in size_t: 40000 x 30000 pixels of
    // 6 bytes are 7.2 billion bytes, more than 32 bits hold.
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    // The scratch is passed as the destination, so the tasks never overwrite source pixels that
    // other rows still sample.
    if (!Begin(width, height, src, scratch, srcItemSize, dstItemSize, p, layerRow))
        return -1;
    // Must follow Begin, which clears the block and would wipe the operator's own values.
    fill(TaskParamsV);
    if (!RunMainPass(reduced, full, p, layerRow, static_cast<int>(height), 8))
        return MP_RESULT_CANCELLED;
    // Only reached by a complete run; a cancelled one leaves the destination as it was.
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

} // namespace

void MP_Task_calcPixelLensCorrection(TaskFuncParams params) { lensRows<true>(params); }
void MP_Task_calcPixelLensCorrectionReduced(TaskFuncParams params) { lensRows<false>(params); }
void MP_Task_calcPixelChromaticMove(TaskFuncParams params) { shiftRows<true>(params); }
void MP_Task_calcPixelChromaticMoveReduced(TaskFuncParams params) { shiftRows<false>(params); }

int MP_calcPixelLensCorrection(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runResampler(width, height, src, dst, srcItemSize, dstItemSize, p, kLensLayerRow,
                        MP_Task_calcPixelLensCorrectionReduced, MP_Task_calcPixelLensCorrection,
                        [p](STaskParamsV &block) {
                            const float v = MP_SliderFraction(p->p[0][0]);
                            block.lens_slider = v;
                            // Equals 9.5 times the eighth root of 2 |v - 0.5|. It runs from 0 in
                            // the middle to 9.5 at both ends, so F = 10 - k stays between 10 and
                            // 0.5 and the divisions by F are defined.
                            block.lens_depth = 9.5f * MP_pow(MP_sqrt(2.0f * MP_fabs(v - 0.5f)), 0.25f);
                            block.centre_x = p->p[1][0];
                            block.centre_y = p->p[1][1];
                        });
}

int MP_calcPixelChromaticMove(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runResampler(width, height, src, dst, srcItemSize, dstItemSize, p, kShiftLayerRow,
                        MP_Task_calcPixelChromaticMoveReduced, MP_Task_calcPixelChromaticMove,
                        [p](STaskParamsV &block) {
                            // The added 0.001 keeps r above 0 for the division below: a slider
                            // fraction of 0 gives r = 0.42 and a depth of about 3.4, a fraction of
                            // 1 gives about 1 and 8. D is then about 2 or more for fractions from
                            // 0 to 1.
                            const float r = MP_pow(MP_SliderFraction(p->p[0][0]) + 0.001f, 0.125f);
                            block.shift_depth = 8.0f * r;
                            for (int c = 0; c < 3; ++c)
                                block.channel_offsets[c] = 0.25f * MP_SliderFraction(p->p[1 + c][0]) / r;
                            block.centre_x = p->p[4][0];
                            block.centre_y = p->p[4][1];
                        });
}
