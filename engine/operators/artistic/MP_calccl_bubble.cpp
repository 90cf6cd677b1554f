/*
 * Turns a picture into a mosaic of lit spheres: the picture is split into cells, and each cell
 * becomes one sphere whose size and base colour come from the cell's mean. Spheres overlap, so a
 * depth buffer shared by the whole drawing decides which one owns a pixel, and zero there marks a
 * pixel without an owner. The entry point clears both buffers, draws through the plain or the
 * layer-blending variant, and in the blended case fills unowned pixels afterwards. The destination
 * is written by one final copy.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;

struct SSpheres
{
    int width;
    int height;
    const uint16_t *src;
    uint16_t *out;
    float *depth;
    int cellWidth;
    int cellHeight;
    float detail;
    float light[3];
    float B;
    int method = 0;
    float opacity = 1.0f;
    const MP_Params *p = nullptr;
};

// Four squarings give the sixteenth power, which keeps the highlight small: 0.9 falls to about
// 0.19 while 1 stays 1.
inline float power16(float c)
{
    const float c2 = c * c;
    const float c4 = c2 * c2;
    const float c8 = c4 * c4;
    return c8 * c8;
}

// Draws the spheres cell row by cell row from the top, cells from the left:
// the depth test makes the result depend on that order, so it runs serially.
// Stops between cell rows when a cancel is requested.
template <bool Full>
void drawSpheres(const SSpheres &a)
{
    const int w = a.width;
    const int h = a.height;
    const float lx = a.light[0], ly = a.light[1], lz = a.light[2];
    const float lightSquared = lx * lx + ly * ly + lz * lz;
    // The reduced variant leaves p null; Full is tested first so that the pointer is not read
    // there.
    const bool geometry = Full && a.p->geometry_needed != 0;
    const float cw = static_cast<float>(a.cellWidth);
    const float ch = static_cast<float>(a.cellHeight);
    for (int y0 = 0; y0 < h; y0 += a.cellHeight) {
        if (MP_UI_GetIsCalculatingCancelRequest())
            return;
        const int y1 = std::min(h, y0 + a.cellHeight);
        for (int x0 = 0; x0 < w; x0 += a.cellWidth) {
            const int x1 = std::min(w, x0 + a.cellWidth);
            // 64 bits, because a 257 x 257 cell of full levels already sums past the unsigned
            // 32-bit range.
            uint64_t sums[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const uint16_t *s = a.src + (static_cast<size_t>(y) * w + x0) * 3;
                for (int x = x0; x < x1; ++x, s += 3)
                    for (int c = 0; c < 3; ++c)
                        sums[c] += s[c];
            }
            const float count = static_cast<float>((x1 - x0) * (y1 - y0));
            float mean[3];
            for (int c = 0; c < 3; ++c)
                mean[c] = static_cast<float>(static_cast<double>(sums[c]) / 65535.0) / count;
            // The 0.5 gives a black cell a sphere too: the radius runs from about 0.17 B for black
            // to about 1.17 B for white.
            const float rho = (mean[0] + mean[1] + mean[2] + 0.5f) * 0.3333f * a.B;
            // The search window is the cell widened by the share q on either side. With B and the
            // cell width at 10 and a mean of 0.5, rho is about 6.7, q about 0.33, and columns x0 -
            // 3 to x0 + 12 are visited.
            const float q = rho / a.B * 0.5f;
            const int cx = (x0 + x1) >> 1;
            const int cy = (y0 + y1) >> 1;
            const int xa = std::max(0, x0 - static_cast<int>(cw * q));
            const int xb = std::min(w, x0 + static_cast<int>(cw * (q + 1.0f)));
            const int ya = std::max(0, y0 - static_cast<int>(q * ch));
            const int yb = std::min(h, y0 + static_cast<int>((q + 1.0f) * ch));
            const float rho2 = rho * rho;
            // The added 0.001 keeps the height above zero right up to the rim, so a covered pixel
            // can't be mistaken for a cleared one in the depth buffer.
            const float inverse = 1.0f / (rho + 0.001f);
            for (int y = ya; y < yb; ++y) {
                const float dy = static_cast<float>(y - cy);
                const float reach = rho2 - dy * dy;
                if (!(reach > 0.0f))
                    continue;
                for (int x = xa; x < xb; ++x) {
                    const float dx = static_cast<float>(x - cx);
                    if (!(dx * dx < reach))
                        continue;
                    const float height = 1.0f - MP_sqrt(dx * dx + dy * dy) * inverse;
                    float &depth = a.depth[static_cast<size_t>(y) * w + x];
                    // Strictly higher wins, so on equal heights the sphere drawn first keeps the
                    // pixel.
                    if (!(height > depth))
                        continue;
                    const size_t at = (static_cast<size_t>(y) * w + x) * 3;
                    const uint16_t *s = a.src + at;
                    uint16_t *o = a.out + at;
                    float g = 1.0f;
                    if (geometry) {
                        g = MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, a.p);
                        if (!(g > 0.0f)) {
                            MP_WriteSourcePixel(s, o);
                            continue; // the depth stays: the pixel counts as uncovered
                        }
                    }
                    depth = height;
                    // Height falls linearly from 1 at the centre to about 0 at the rim; its root
                    // rounds the profile, for example to 0.71 halfway out.
                    const float nz = MP_sqrt(height);
                    const float nx = dx / cw;
                    const float ny = dy / ch;
                    const float cosine =
                        (lx * nx + ly * ny + lz * nz) / (MP_sqrt(nx * nx + ny * ny + nz * nz) * lightSquared);
                    const float shade = power16(cosine) + nz;
                    const MP_RGBf f = MP_LoadPixel(s);
                    const float k = a.detail;
                    // A detail of 1 keeps the pixel's own colour under the shading, 0 paints the
                    // sphere in the cell's flat mean.
                    const MP_RGBf colour{(f.r * k + mean[0] * (1.0f - k)) * shade,
                                         (f.g * k + mean[1] * (1.0f - k)) * shade,
                                         (f.b * k + mean[2] * (1.0f - k)) * shade};
                    if (Full)
                        MP_FinishPixel(s, colour, a.method, a.opacity, g, o);
                    else
                        MP_StorePixel(o, colour);
                }
            }
        }
        if (y0 % (8 * a.cellHeight) == 0)
            C_AddMessage(_category,
                         _progressstart + static_cast<float>(y0) / static_cast<float>(h) * _progressdelta);
    }
}

} // namespace

// Draws without layer or geometry. Expects depth cleared to zero and out separate from src, since
// later cells average source pixels that earlier spheres may already have covered. Uncovered
// pixels of out are not touched.
void MP_Task_calcPixelBubbleReduced(int width, int height, const uint16_t *src, uint16_t *out, float *depth,
                                    int cellWidth, float detail, float lx, float ly, float lz, float B,
                                    int cellHeight)
{
    if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return;
    drawSpheres<false>(SSpheres{width, height, src, out, depth, cellWidth, cellHeight, detail, {lx, ly, lz}, B});
}

// Passes the layer method, opacity and geometry on to the sphere pixels. Here p must be valid,
// because drawSpheres reads it before the first cell. Both cell sizes follow B in this signature,
// unlike the reduced one.
void MP_Task_calcPixelBubble(int method, int width, int height, const uint16_t *src, uint16_t *out, float *depth,
                             float opacity, float detail, float lx, float ly, float lz, float B, int cellWidth,
                             int cellHeight, const MP_Params *p)
{
    if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return;
    drawSpheres<true>(SSpheres{width, height, src, out, depth, cellWidth, cellHeight, detail, {lx, ly, lz}, B,
                               method, opacity, p});
}

// Returns 0 on success, but also for an empty picture and after a cancel, so 0 alone doesn't prove
// that dst was written. Item sizes other than 6 bytes (three 16-bit channels), a failed allocation
// or failed geometry preparation give -1.
int MP_calcPixelBubble(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    auto *out = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 6));
    MP_Buffer<float> depth = MP_MallocArray<float>(pixels);
    if (!out || !depth || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    std::memset(out, 0, pixels * 6);
    std::memset(depth.get(), 0, pixels * sizeof(float));

    // The sphere scale follows the shorter side: 800 pixels at a slider fraction of 0.5 give 0.5 *
    // 800 * 0.05 + 3 = 23. The + 3 leaves a cell of 3 pixels at fraction zero.
    const float B = MP_SliderFraction(p->p[0][0]) * static_cast<float>(std::min(w, h)) * 0.05f + 3.0f;
    const int cell = static_cast<int>(0.05f + B);
    const float detail = MP_SliderFraction(p->p[1][0]);
    const float lx = MP_SliderFraction(p->p[2][0]) - 0.5f;
    const float ly = MP_SliderFraction(p->p[2][1]) - 0.5f;
    if (!MP_IsFullBlend(p, kLayerRow)) {
        // Pixels no sphere covers stay black.
        MP_Task_calcPixelBubbleReduced(w, h, src, out, depth.get(), cell, detail, lx, ly, 1.0f, B, cell);
    } else {
        STaskParamsV layer;
        MP_SetLayerFields(layer, p, kLayerRow);
        MP_Task_calcPixelBubble(layer.layer_method, w, h, src, out, depth.get(), layer.opacity, detail, lx, ly, 1.0f,
                                B, cell, cell, p);
        // The background: black blended over the source.
        const bool geometry = p->geometry_needed != 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                // The exact comparison works because depth holds either the cleared zero or a
                // positive height.
                if (depth.get()[i] != 0.0f)
                    continue;
                const float g = geometry ? MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p) : 1.0f;
                MP_FinishPixel(src + 3 * i, MP_RGBf{0.0f, 0.0f, 0.0f}, layer.layer_method, layer.opacity, g,
                               out + 3 * i);
            }
    }
    // A cancelled drawing is incomplete: the destination keeps what it held.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    MP_RunCopyStage(dst, out, pixels * 6);
    return 0;
}
