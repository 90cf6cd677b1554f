/*
 * Reduces a picture to few colours in two ways: error diffusion to evenly spaced levels per
 * channel, and blocks that take the nearest of sixteen fixed colours. The diffusion brings the
 * picture into the destination, then walks it serially in raster order, because a pixel's result
 * depends on what earlier pixels have added to a separate working copy. The block look averages a
 * cell of the source, searches the palette once and writes the whole cell. Both keep their state
 * in the shared TaskParamsV under the engine lock and test for cancelling between rows of pixels
 * or blocks.
 */
#include "engine/operators/artistic/MP_calccl_posterize.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLayerRow = 1;
constexpr int kGeometryRow = 2;

// The sixteen colours of the C64 palette, 8-bit, in search order.
constexpr int kPalette[16][3] = {{0, 0, 0},       {255, 255, 255}, {104, 55, 43},   {112, 164, 178},
                                 {111, 61, 134},  {88, 141, 67},   {53, 40, 121},   {184, 199, 111},
                                 {111, 79, 37},   {67, 57, 0},     {154, 103, 89},  {68, 68, 68},
                                 {108, 108, 108}, {154, 210, 132}, {108, 94, 181},  {149, 149, 149}};

// Brings the picture into the destination when the caller gave two buffers.
void copyIntoDestination(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, size_t srcStep,
                         size_t dstStep)
{
    if (src == dst)
        return;
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(dst + i * dstStep, src + i * srcStep, 3 * sizeof(uint16_t));
}

// Adds (N f e) >> 11 to a working value, held at 65535.
inline void spread(uint16_t &working, uint16_t N, int f, int e)
{
    // The share is scaled by the neighbour's picture value N, so a black neighbour takes nothing.
    // With N = 32768, f = 7 and e = 10 the working value grows by 2293760 >> 11 = 1120.
    const int64_t v = working + ((static_cast<int64_t>(N) * f * e) >> 11);
    working = static_cast<uint16_t>(std::min<int64_t>(v, 65535));
}

} // namespace

float MP_DitherLevels(const MP_Params *p)
{
    // The tiny exponent makes the fall very steep near 0: a fraction of 0 gives 65535 levels, 0.01
    // about 333, 0.5 about 77 and 1 gives 32. The result never drops below 32 for fractions up to
    // 1, so its reciprocal can be taken without a test.
    return (1.0f - std::pow(MP_SliderFraction(p->p[0][0]), 0.001f)) * 65503.0f + 32.0f;
}

int MP_calcPixelDitherFS(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The working values: three channels per pixel, whatever the layout of
    // the destination.
    auto *work = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 6));
    if (!work || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // A cancelled run writes nothing more; the dispatcher reports it.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    const size_t srcStep = srcItemSize / sizeof(uint16_t);
    const size_t dstStep = dstItemSize / sizeof(uint16_t);
    // The destination has to hold the picture before the working values are filled from it, as the
    // loop below reads only the destination and the working copy. A run cancelled midway therefore
    // leaves plain picture in the rows it has not reached.
    copyIntoDestination(width, height, src, dst, srcStep, dstStep);
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(work + i * 3, dst + i * dstStep, 3 * sizeof(uint16_t));

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, dst, dst, dstItemSize, dstItemSize);
    block.geometry_row = kGeometryRow;
    const int method = MP_TruncToInt(p->p[kLayerRow][0]);
    const float opacity = p->p[kLayerRow][1] * 0.01f;
    const float L = MP_DitherLevels(p);
    const float invL = 1.0f / L;
    for (int y = 0; y < h && !MP_UI_GetIsCalculatingCancelRequest(); ++y) {
        for (int x = 0; x < w; ++x) {
            uint16_t *d = block.DestinationPixel(x, y);
            const float o = MP_Shapes::ShapeWeight(p, &block, x, y);
            // A pixel of zero weight is not quantised and passes no error on, although its
            // neighbours may have added error to its working value. Written as a negation, the
            // test also catches a weight that is not a number.
            if (!(o > 0.0f)) {
                MP_WriteSourcePixel(d, d);
                continue;
            }
            uint16_t *t = work + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
            float q[3];
            for (int c = 0; c < 3; ++c) {
                const float v = static_cast<float>(t[c]) / 65535.0f;
                // Truncation rounds down, so the error v - q is below 1 / L and not negative apart
                // from float rounding, which the clamp removes. With L = 32 and v = 0.5156, q is
                // 16 / 32 = 0.5 and e is 7. Above 512 levels e truncates to 0 and nothing is
                // spread.
                q[c] = static_cast<float>(MP_TruncToInt(L * v)) * invL;
                const int e = std::clamp(MP_TruncToInt(512.0f * (v - q[c])), 0, 511);
                // Error goes only to pixels the walk has not reached: right 7, below left 3, below
                // 5, below right 1. Their destination values are still the unprocessed picture,
                // which is what spread expects as N.
                if (x < w - 1)
                    spread(t[3 + c], block.DestinationPixel(x + 1, y)[c], 7, e);
                if (y < h - 1) {
                    uint16_t *below = t + static_cast<size_t>(width) * 3;
                    if (x >= 1)
                        spread(below[c - 3], block.DestinationPixel(x - 1, y + 1)[c], 3, e);
                    spread(below[c], block.DestinationPixel(x, y + 1)[c], 5, e);
                    if (x < w - 1)
                        spread(below[c + 3], block.DestinationPixel(x + 1, y + 1)[c], 1, e);
                }
            }
            // The destination pixel still holds the picture here, so it serves as the source of
            // the blend and as its target. The spreading reads other pixels only and is not
            // affected by this write.
            MP_FinishPixel(d, MP_RGBf{q[0], q[1], q[2]}, method, opacity, o, d);
        }
        if (y % 1024 == 0)
            C_AddMessage(_category,
                         _progressstart + (0.7f + 0.3f * static_cast<float>(y) / static_cast<float>(h)) * _progressdelta);
    }
    return 0;
}

int MP_C64PaletteIndex(int r, int g, int b)
{
    // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the first
    // entry is accepted for 8-bit input. The strict comparison below lets the earlier entry win a
    // tie. Grey (60, 60, 60) is 192 away from (68, 68, 68) and 3658 from (67, 57, 0), so it gives
    // index 11.
    int best = 134217727;
    int index = 0;
    for (int k = 0; k < 16; ++k) {
        const int dr = r - kPalette[k][0], dg = g - kPalette[k][1], db = b - kPalette[k][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = k;
        }
    }
    return index;
}

// Gives 1 to 10 rows for fractions 0 to 1; the 0.05 keeps a sum meant to be whole from truncating
// to the number below. The block loop steps by this value and needs it to be at least 1.
int MP_C64BlockRows(const MP_Params *p) { return MP_TruncToInt(9.0f * MP_SliderFraction(p->p[0][0]) + 1.0f + 0.05f); }

int MP_calcPixelC64(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, kLayerRow);
    const bool blend = MP_IsFullBlend(p, kLayerRow);
    const int m = MP_C64BlockRows(p);
    for (int y0 = 0; y0 < h && !MP_UI_GetIsCalculatingCancelRequest(); y0 += m) {
        const int y1 = std::min(y0 + m, h);
        // Blocks are twice as wide as high and do not overlap. The mean of a block is complete
        // before its first pixel is written, so the source and destination may be the same
        // picture.
        for (int x0 = 0; x0 < w; x0 += 2 * m) {
            const int x1 = std::min(x0 + 2 * m, w);
            int64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint16_t *s = block.SourcePixel(x, y);
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                }
            // Blocks cut by the right or bottom edge divide by the pixels they really contain, so
            // their mean is not darkened.
            const int64_t n = static_cast<int64_t>(y1 - y0) * (x1 - x0);
            const int k = MP_C64PaletteIndex(static_cast<int>((sum[0] / n) >> 8), static_cast<int>((sum[1] / n) >> 8),
                                             static_cast<int>((sum[2] / n) >> 8));
            // Multiplying by 256 reverses the >> 8 used for the search, so white becomes 65280 and
            // not 65535. The float colour is derived from these levels, which keeps the blended
            // and the direct path on the same colours.
            const uint16_t level[3] = {static_cast<uint16_t>(kPalette[k][0] * 256),
                                       static_cast<uint16_t>(kPalette[k][1] * 256),
                                       static_cast<uint16_t>(kPalette[k][2] * 256)};
            const MP_RGBf colour{level[0] / 65535.0f, level[1] / 65535.0f, level[2] / 65535.0f};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint16_t *s = block.SourcePixel(x, y);
                    uint16_t *d = block.DestinationPixel(x, y);
                    if (!blend) {
                        d[0] = level[0];
                        d[1] = level[1];
                        d[2] = level[2];
                        continue;
                    }
                    float o;
                    if (MP_Shapes::InsideShapes(p, &block, x, y, s, d, o))
                        MP_FinishPixel(s, colour, block.layer_method, block.opacity, o, d);
                }
        }
        if (y1 % 1024 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(y1) / static_cast<float>(h) * _progressdelta);
    }
    return 0;
}
