/*
 * Draws an ornament of dotted curves into a 16-bit map and then blends one flat colour over the
 * picture with the map as its opacity. The kernel seeds the random generator, derives the curve
 * frequencies, fills the per-dot and dome tables, and runs the dot tasks in four rounds before a
 * single column stage composites the result. Dot tasks share the map and only raise its values
 * through an atomic maximum, so overlapping dots give the same map in whatever order they are
 * drawn. The map must be cleared and the tables filled before the first round, and the last round
 * must finish before compositing.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kColourRow = 7;
constexpr int kLayerRow = 8;
constexpr int kGeometryRow = 9;

// The dot count stays below this for sliders held to 0..1: 1 + 50000 x 1.5.
constexpr int kMaxDots = 100000;
// Every drawing stage is cut into this many dot ranges whatever the thread
// count: a range starts each curve afresh (its first dot is always drawn), so
// ranges that followed the thread count would draw other dots.
constexpr int kDotParts = 16;
// Advance along a curve per dot index, used both for the sine phases and for the steady drift in
// x: index 50000 stands at 1.0, and 75000 at 1.5.
constexpr float kPathStep = 0.00002f;
constexpr float kPi = 3.14159265f;

// A dot is mirrored to four places. The map keeps each deposit at its own
// place only and the composite reads the largest of the four mirrored
// places: the same map as deposits written to all four, at a quarter of the
// scattered writes.
inline uint16_t mirroredValue(const uint16_t *map, int w, int h, int x, int y)
{
    const uint16_t *top = map + static_cast<size_t>(y) * static_cast<size_t>(w);
    const uint16_t *bottom = map + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w);
    return std::max(std::max(top[x], top[w - 1 - x]), std::max(bottom[x], bottom[w - 1 - x]));
}

// A dome of radius Y centred at (W, X), in its direct and its transposed
// places (pixel coordinates swapped); the mirrored places are read later.
void drawDot(uint16_t *map, int w, int h, float W, float X, float Y)
{
    // Also rejects a radius that is not a number and keeps Y2 from being zero in the division
    // below. The first dot of a curve has radius 0 and ends here.
    if (!(Y > 0.0f))
        return;
    // One loop serves both the direct and the transposed write, so it covers a square with the
    // longer side, and each write checks its own bounds. In a 300 x 200 picture, x = 250, y = 100
    // is written directly, but its transposed place would be row 250 and is dropped.
    const int reach = std::max(w, h);
    const int Z = std::min(MP_TruncToInt(Y + 0.5f), reach);
    const int cx = MP_TruncToInt(W);
    const int cy = MP_TruncToInt(X);
    const float Y2 = Y * Y;
    // Scales the squared distance to a table index, which avoids a square root per pixel. With Y =
    // 10 and d2 = 25 the index is 16383, where the dome stands at about 46340.
    const float toIndex = 65535.0f / Y2;
    const int yEnd = std::min(cy + Z, reach - 1);
    const int xEnd = std::min(cx + Z, reach - 1);
    for (int y = std::max(0, cy - Z); y <= yEnd; ++y) {
        const float dy = static_cast<float>(y) - X;
        for (int x = std::max(0, cx - Z); x <= xEnd; ++x) {
            const float dx = static_cast<float>(x) - W;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < Y2))
                continue;
            // The minimum guards the table's end against float rounding when d2 is just below Y2.
            const uint16_t v = static_cast<uint16_t>(MP_itemp_table[std::min(static_cast<int>(toIndex * d2), 65535)]);
            if (x < w && y < h)
                MP_AtomicMax16(map + static_cast<size_t>(y) * static_cast<size_t>(w) + x, v);
            if (y < w && x < h)
                MP_AtomicMax16(map + static_cast<size_t>(x) * static_cast<size_t>(w) + y, v);
        }
    }
}

// Composites a range of columns over all rows. The reduced form mixes in integers and ignores
// shapes and layer settings; the full form mixes in floats and leaves the blend to MP_FinishPixel.
template <bool Full>
void ornamentColumns(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), block->width);
    int colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = static_cast<int>(block->effect_colour[c] * 65535.0f);
    for (int y = 0; y < block->height; ++y) {
        for (int x = first; x < end; ++x) {
            const uint16_t M = mirroredValue(block->dot_map, block->width, block->height, x, y);
            const uint16_t *s = block->SourcePixel(x, y);
            uint16_t *d = block->DestinationPixel(x, y);
            if (!Full) {
                // The weights add up to 16384, so the products stay below 2^31 and the result fits
                // 16 bits. a ends at 16383, so the source never vanishes entirely: M = 65535 over
                // a white pixel with a black colour stores 3.
                const int a = M >> 2;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint16_t>((s[c] * (16384 - a) + colour[c] * a) >> 14);
                continue;
            }
            float o;
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            const float b = static_cast<float>(M) * 1.5259022e-05f;
            const MP_RGBf f = MP_LoadPixel(s);
            const MP_RGBf e{f.r * (1.0f - b) + block->effect_colour[0] * b, f.g * (1.0f - b) + block->effect_colour[1] * b,
                            f.b * (1.0f - b) + block->effect_colour[2] * b};
            MP_FinishPixel(s, e, block->layer_method, block->opacity, o, d);
        }
    }
}

} // namespace

// Draws one range of dot indices for every curve. The stage counts from 0 within the current
// round, and the extra integer shifts that to the index in the whole dot sequence, which the
// radius and amplitude tables and the sine phases need.
void MP_TaskDots_calcPixelOrnament(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int offset = params.ExtraInt();
    const int first = offset + params.First();
    const int end = offset + params.End();
    const int w = block->width;
    const int h = block->height;
    const float t = block->curve_count;
    const float *f = block->curve_frequency;
    // Only the loop count is truncated; t keeps its fraction, so fi / t stays below 1.
    const int curves = MP_TruncToInt(t);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    for (int i = 0; i < curves; ++i) {
        const float fi = static_cast<float>(i);
        // Later curves swing faster and wider: with t = 40.1, E rises from 1 for the first curve
        // to about 21.8 for the last, and V from 0.5 to about 1.47 times the extent.
        const float E = (0.5f * fi + 1.9f) * (fi / t) + 1.0f;
        const float V = (0.5f + fi / t) * block->curve_extent;
        const float k = E * kPathStep * kPi;
        float lastW = -1e8f;
        float lastX = -1e8f;
        for (int j = first; j < end; ++j) {
            const float fj = static_cast<float>(j);
            // Frequencies 0, 2 and 4 drive x, and 1, 3 and 5 drive y. Only x has the steady drift,
            // so a curve travels across the picture while it swings. Centres may fall outside the
            // picture; drawDot clips them.
            const float W = 0.5f * V
                          * (0.4f * std::sin(fj * f[0] * k) + fj * kPathStep + 0.2f * std::sin(fj * f[2] * k)
                             + 0.1f * std::sin(fj * f[4] * k))
                          * fw;
            const float X = 0.25f * V
                          * (0.2f * std::sin(fj * f[3] * k) + 0.4f * std::sin(fj * f[1] * k)
                             + 0.1f * std::sin(fj * f[5] * k))
                          * block->dot_amplitude[j] * fh;
            // Dots that moved less than half a pixel would only repaint the last one.
            if (!(std::fabs(W - lastW) > 0.5f || std::fabs(X - lastX) > 0.5f))
                continue;
            drawDot(block->dot_map, w, h, W, X, block->dot_radius[j]);
            // Updated only for drawn dots, so small moves add up: at 0.2 pixels per dot, every
            // third dot is drawn.
            lastW = W;
            lastX = X;
        }
    }
}

MP_HOT_TASK void MP_Task_calcPixelOrnament_reduced(TaskFuncParams params) { ornamentColumns<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelOrnament(TaskFuncParams params) { ornamentColumns<true>(params); }

int MP_calcPixelOrnament(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    auto *map = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
    MP_Buffer<float> radius = MP_MallocArray<float>(kMaxDots);
    MP_Buffer<float> amplitude = MP_MallocArray<float>(kMaxDots);
    if (!map || !radius || !amplitude)
        return -1;

    // The variation slider picks another ornament by reseeding; 0 still reseeds once.
    MP_UI_SetRandomSeed(static_cast<int>(0x87654321u));
    const int reseeds = MP_TruncToInt(10000.0f * MP_SliderFraction(p->p[6][0])) + 1;
    for (int i = 0; i < reseeds; ++i) {
        // Two separate statements fix the order of the draws, which a single expression would
        // leave open. Starting from a constant seed, the same slider value therefore repeats the
        // same ornament.
        const int a = MP_rand();
        const int b = MP_rand();
        MP_UI_SetRandomSeed(((a & 0x7FFF) << 16) | (b & 0x7FFF));
    }
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // Dots can only raise map values, so anything left in the buffer would show up as part of the
    // ornament.
    std::memset(map, 0, pixels * sizeof(uint16_t));

    STaskParamsV &block = TaskParamsV;
    // Compositing reads just the pixel it writes, so it can go straight to dst without a scratch
    // picture.
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    const float frequency = (2.0f * MP_SliderFraction(p->p[4][0]) + 0.05f) * 2.0f;
    // Each entry is a base and a random span, paired by sine weight: the first two feed the 0.4
    // terms, the next two the 0.2 terms and the last two the 0.1 terms. The strongest swings thus
    // get the lowest frequency range.
    const float spans[6][2] = {{0.25f, 0.75f}, {0.25f, 0.75f}, {0.5f, 1.5f}, {0.5f, 1.5f}, {1.0f, 2.0f}, {1.0f, 2.0f}};
    for (int k = 0; k < 6; ++k)
        block.curve_frequency[k] =
            (spans[k][0] + spans[k][1] * static_cast<float>(MP_rand()) / 32767.0f) * frequency;

    const float extent = 1.5f * MP_SliderFraction(p->p[2][0]);
    // Kept as a float of at least 1 so that i / c below stays under 1. A density of 0.5 with
    // extent 1.5 gives 37501 dots.
    const float c = 1.0f + MP_SliderFraction(p->p[0][0]) * 50000.0f * extent;
    const int n = std::min(static_cast<int>(c), kMaxDots);
    const float size = (1.0f + 49.0f * MP_SliderFraction(p->p[1][0])) * p->previewscalingfactor;
    const float taper = MP_SliderFraction(p->p[5][0]);
    for (int i = 0; i < n; ++i) {
        const float b = static_cast<float>(i) / c;
        // The radius swells from 0 at the start to the full size at mid-curve and thins out again;
        // at b = 1/6 it is about 0.71 of the size.
        radius.get()[i] = size * MP_sqrt(std::sin(kPi * b));
        // Equals 1 - taper * b^0.25, so the swing in y shrinks quickly at first: with taper 1 it
        // is already halved at b = 1/16.
        amplitude.get()[i] = 1.0f - taper + (1.0f - MP_pow(b, 0.25f)) * taper;
    }
    // The dome: 65535 at the centre, 0 at the rim, by the squared distance.
    MP_itemp_table[0] = 65535;
    for (int i = 1; i < 65536; ++i)
        MP_itemp_table[i] =
            static_cast<int>(MP_sqrt(1.0f - MP_sqrt(static_cast<float>(i) * 1.5259022e-05f)) * 65535.0f);

    block.dot_map = map;
    // The block only borrows these arrays; they belong to this call, so no task may use the
    // pointers after it returns.
    block.dot_radius = radius.get();
    block.dot_amplitude = amplitude.get();
    // Runs from 1.1 to 40.1; the extra 0.1 keeps the truncated count at 1 or more and t away from
    // zero.
    block.curve_count = 39.0f * MP_SliderFraction(p->p[3][0]) + 1.1f;
    block.curve_extent = extent;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    for (int r = 0; r < 4; ++r) {
        // Neighbouring rounds share their boundary, so no dot is lost or drawn twice: n = 10
        // splits at 0, 2, 5, 7 and 10.
        const int first = static_cast<int>(static_cast<int64_t>(r) * n / 4);
        const int end = static_cast<int>(static_cast<int64_t>(r + 1) * n / 4);
        params.SetExtraInt(first);
        MP_RunPartStage(MP_TaskDots_calcPixelOrnament, params, end - first, kDotParts);
        C_AddMessage(_category, _progressstart + static_cast<float>(r + 1) * 0.25f * _progressdelta);
    }

    for (int k = 0; k < 3; ++k)
        block.effect_colour[k] = MP_SliderFraction(p->p[kColourRow][2 + k]);
    MP_SetLayerFields(block, p, kLayerRow);
    // Clears the dot offset left by the last round before the parameters go to the column stage.
    params.SetExtraInt(0);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_RunColumnBlockStage(full ? MP_Task_calcPixelOrnament : MP_Task_calcPixelOrnament_reduced, params, w, h,
                           false);
    return 0;
}
