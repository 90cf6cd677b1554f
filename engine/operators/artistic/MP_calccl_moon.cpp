// The moon (a shaded disc from the moon texture with a glow around it, added
// to the picture) and dust (specks cut from a dust texture, scattered at
// seeded places).
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

inline float slider(const MP_Params *p, int row, int column = 0) { return MP_SliderFraction(p->p[row][column]); }

// The columns a disc row of reach E around cx touches: -E .. E - 1, cut to
// the picture, or every one in panorama mode (each wrapped into the picture
// by a true modulo, so a disc wider than the picture stays inside it).
struct SDiscColumns
{
    // The columns run from first up to, but not including, end. A disc wholly off one side gives
    // first >= end, and its loop does nothing.
    int first, end;
};
inline SDiscColumns discColumns(const SStructureValues &v, int E, int width)
{
    if (v.panorama)
        return {-E, E};
    // With width 100, centre 10 and E 30, k runs from -10 to 29, which is picture columns 0 to 39.
    return {std::max(-E, -v.centre_x), std::min(E, width - v.centre_x)};
}

// Walks the disc's pixels of the task's relative rows: f(layer pixel, i, k, r)
// for every pixel inside the picture with r = sqrt(i^2 + k^2) / radius < 1.
template <typename F>
void forDiscPixels(TaskFuncParams params, F &&f)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SStructureValues &v = *block->structure;
    const int w = block->width, h = block->height;
    // Must use the same formula as L in runRelativeRows, which starts the rows at -L.
    const int E = MP_TruncToInt(v.radius + 1.0f);
    const SDiscColumns columns = discColumns(v, E, w);
    for (int row = params.First(); row < params.End(); ++row) {
        const int i = row + v.row_offset;
        const int y = v.centre_y + i;
        // Rows are skipped rather than wrapped, even in panorama mode. Different i give different
        // y, so blocks running side by side do not write the same pixel.
        if (y < 0 || y >= h)
            continue;
        uint16_t *line = v.layer + static_cast<size_t>(y) * w * 3;
        for (int k = columns.first; k < columns.end; ++k) {
            const float r = std::sqrt(static_cast<float>(i) * i + static_cast<float>(k) * k) / v.radius;
            // The negated test turns a NaN away too. Past it 1 - r is above 0, which the square
            // roots in both passes rely on.
            if (!(r < 1.0f))
                continue;
            const int x = MP_WrapColumn(v.centre_x + k, w);
            f(line + static_cast<size_t>(x) * 3, i, k, r, E);
        }
    }
}

// The lit share of a surface normal (nx, ny, nz) under the light vector, or
// a negative value where the light does not reach it.
inline float shade(const SStructureValues &v, float nx, float ny, float nz)
{
    const float *l = v.light_vector;
    const float t = l[0] * nx + l[1] * ny + l[2] * nz;
    // A surface facing the light has a negative dot product. A zero light or normal gives t = 0
    // and leaves here, so the division below has no zero length.
    if (!(t < 0.0f))
        return -1.0f;
    const float ll = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
    // Cosine between the normal and the reversed light, dimmed by nz towards the rim. Light (0, 0,
    // -2) on normal (0, 0, 1) gives t = -2 and 2 / 2 * 1 * 0.99 + 0.01 = 1.
    return -t / std::sqrt((nx * nx + ny * ny + nz * nz) * ll) * nz * 0.99f + 0.01f;
}

// Relative rows -L .. L - 1 of the moon's centre on the engine's block
// splitter, as picture rows are.
void runRelativeRows(MP_TaskFunction task, SStructureValues &v, float radius, const MP_Params *p)
{
    // Radius 10.4 gives L = 11 and 22 rows, which the tasks see as i from -11 to 10. The caller
    // must have pointed block.structure at v beforehand, since the tasks reach these fields
    // through it.
    const int L = MP_TruncToInt(1.0f + radius);
    v.radius = radius;
    v.row_offset = -L;
    STaskParamsV &block = TaskParamsV;
    MP_RunBlockStage(task, MP_MakeTaskParams(&block, const_cast<MP_Params *>(p)), 2 * L, false);
}

} // namespace

// Overwrites the layer where the disc is lit, so it has to run before the glow, which adds to what
// is there.
void MP_Task_calcPixelMoonBase(TaskFuncParams params)
{
    const SStructureValues &v = *static_cast<const STaskParamsV *>(params.block)->structure;
    forDiscPixels(params, [&](uint16_t *d, int i, int k, float r, int E) {
        // This normal is not of unit length: at r = 0.5 its squared length is 0.25 + 0.5 = 0.75.
        // shade divides the length out.
        const float sigma = shade(v, k / v.radius, i / v.radius, std::sqrt(1.0f - r));
        if (sigma < 0.0f)
            return;
        // Stretches -E .. E over the whole texture: with E = 10 and a width of 512, k = -5 reads
        // at u = 128.
        const float u = v.texture_width * (static_cast<float>(k) / E * 0.5f + 0.5f);
        const float t = v.texture_height * (0.5f + static_cast<float>(i) / E * 0.5f);
        const MP_RGBf c = MP_tex2D8intBilinear(v.texture_width, v.texture_height, v.texture8, u, t);
        d[0] = MP_StoreLevel(65535.0f * v.colour[0] * c.r * sigma);
        d[1] = MP_StoreLevel(65535.0f * v.colour[1] * c.g * sigma);
        d[2] = MP_StoreLevel(65535.0f * v.colour[2] * c.b * sigma);
    });
}

void MP_Task_calcPixelMoonGlow(TaskFuncParams params)
{
    const SStructureValues &v = *static_cast<const STaskParamsV *>(params.block)->structure;
    forDiscPixels(params, [&](uint16_t *d, int i, int k, float r, int) {
        // Falls from 1 at the centre to 0 at the rim, so the glow fades out without an edge.
        const float kappa = 1.0f - r;
        const float lit = shade(v, k / v.radius, i / v.radius, std::sqrt(kappa));
        if (lit < 0.0f)
            return;
        const float q = kappa * v.glow_factor * lit;
        for (int c = 0; c < 3; ++c) {
            const int add = MP_TruncToInt(65535.0f * v.colour[c] * v.glow_brightness * 0.25f * q);
            // Summed in int and cut at 65535, as a uint16_t would wrap: 60000 + 10000 stores
            // 65535, not 4464.
            d[c] = static_cast<uint16_t>(std::min(65535, d[c] + std::max(0, add)));
        }
    });
}

MP_STRUCTURE_ENTRY(MP_calcPixelMoon)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_TextureView view = MP_GetTextureView(1, 3);
    const size_t bytes = static_cast<size_t>(width) * height * 6;
    auto *layer = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!view || !layer)
        return -1;
    if (MP_calcPrepareGeometry(w, h, 7, p) != 0)
        return -1;
    // The disc passes write lit pixels and nothing else, so the rest must start black or old
    // buffer contents would stay in the layer.
    std::memset(layer, 0, bytes);

    SStructureValues v;
    v.texture8 = view.Texels8();
    v.texture_width = view.width;
    v.texture_height = view.height;
    v.layer = layer;
    v.panorama = MP_UI_GetPanoramaMode() != 0;
    // The added 1 keeps the radius off zero, since the passes divide by it.
    const float R = 1.0f + 0.5f * static_cast<float>(std::min(w, h)) * slider(p, 0);
    const float phase = slider(p, 1);
    const float phi = 2.0f * 3.14159265f * phase;
    // Phase 0.5 points the light into the disc (z about -2), a full moon; phases 0 and 1 light it
    // from behind. The glow factor below follows: 1.5 at 0.5, 0.75 at 0.25 and 0 at both ends.
    v.light_vector[0] = 2.0f * std::sin(phi);
    v.light_vector[1] = -0.4f * std::sin(phi);
    v.light_vector[2] = 2.0f * std::cos(phi);
    v.glow_factor = (1.0f - 2.0f * std::fabs(phase - 0.5f)) * 1.5f;
    v.strength = slider(p, 2);
    // The tint runs in two straight pieces that meet at f = 1: from white to (255, 240, 96), then
    // on to (255, 96, 32). A slider at 0.25 gives f = 0.5 and (255, 247.5, 175.5).
    const float f = 2.0f * slider(p, 3);
    if (f < 1.0f) {
        v.colour[0] = 1.0f;
        v.colour[1] = (255.0f - 15.0f * f) / 255.0f;
        v.colour[2] = (255.0f - 159.0f * f) / 255.0f;
    } else {
        const float e = f - 1.0f;
        v.colour[0] = 1.0f;
        v.colour[1] = (240.0f - 144.0f * e) / 255.0f;
        v.colour[2] = (96.0f - 64.0f * e) / 255.0f;
    }
    v.glow_brightness = 3.0f * slider(p, 4);
    v.centre_x = MP_TruncToInt(w * slider(p, 5, 0));
    v.centre_y = MP_TruncToInt(h * slider(p, 5, 1));

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.structure = &v;
    // Both runs change radius and row_offset in the same v, so the first must be finished before
    // the second starts.
    runRelativeRows(MP_Task_calcPixelMoonBase, v, R, p);
    // One slider sets reach and brightness together: at 0.5 the glow reaches 4 R, at 0 its
    // brightness is 0 and it adds nothing.
    runRelativeRows(MP_Task_calcPixelMoonGlow, v, (6.0f * slider(p, 4) + 1.0f) * R, p);
    MP_SetLayerFields(block, p, 6);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunColourMainPass(MP_IsFullBlend(p, 6) ? MP_Task_calcPixelMoon : MP_Task_calcPixelMoonReduced, params, h, 8);
    // The block is shared and outlives this call, while v is a local, so the pointer must not stay
    // behind.
    block.structure = nullptr;
    return 0;
}

// --- Dust -------------------------------------------------------------------------

namespace {

constexpr int kTile = 128;     // texels a side of a dust tile
constexpr int kEmpty = 64999;  // green above this is empty ground
// Size of the position arrays. The count 1 + 127 * slider tops out here, so the two must change
// together.
constexpr int kMostSpecks = 128;

} // namespace

// Each block walks the specks in the same order and cuts them to its own rows, so overlapping
// specks come out alike however the picture is split.
void MP_Task_calcPixelDust(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SStructureValues &v = *block->structure;
    const int w = block->width;
    const int n = v.side;
    // A low size slider can give side 0, and n is a divisor below.
    if (n <= 0)
        return;
    const float f = v.strength;
    const int K = MP_TruncToInt(1024.0f * std::fabs(f));
    for (int i = 0; i < v.count; ++i) {
        // Speck 22 takes tile 6, which is column 2 of row 1, with its corner at texel (256, 128).
        // The numbering must agree with the loop that fills row_flags.
        const int tile = i % 16;
        const int c0 = (i % 4) * kTile, r0 = ((i / 4) % 4) * kTile;
        const int top = v.positions_y[i] - n / 2, left = v.positions_x[i] - n / 2;
        const int kFirst = std::max(0, params.First() - top), kEnd = std::min(n, params.End() - top);
        for (int k = kFirst; k < kEnd; ++k) {
            if (!v.row_flags[tile * kTile + static_cast<int>(static_cast<int64_t>(k) * kTile / n)])
                continue;
            uint16_t *row = block->DestinationRow(top + k);
            const int mFirst = std::max(0, -left), mEnd = std::min(n, w - left);
            for (int m = mFirst; m < mEnd; ++m) {
                const int G = MP_tex2D16intBilinearGreenToInt(
                    v.texture_width, v.texture_height, v.texture16,
                    static_cast<float>(m) * kTile / n + c0, static_cast<float>(k) / n * kTile + r0);
                if (G > kEmpty)
                    continue;
                uint16_t *d = row + static_cast<size_t>(left + m) * block->DestinationStep();
                if (f >= 0.0f) {
                    // Darkens by a factor in 1024ths. With K = 512 and G = 32768, M = 256 - 512 +
                    // 1024 = 768, so 40000 becomes 30000. At K = 0, M is 1024 and nothing changes.
                    const int M = ((K * G) >> 16) - K + 1024;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint16_t>((d[c] * M) >> 10);
                } else {
                    // Brightens: G is at most 64999 here, so the first bracket stays above d[c].
                    // With K = 512, G = 60000 and a level of 10000 the result is 7500 + 5000 =
                    // 12500.
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint16_t>(
                            std::min(65535, (((d[c] - G + 65000) * K) >> 10) + ((d[c] * (1024 - K)) >> 10)));
                }
            }
        }
    }
}

MP_STRUCTURE_ENTRY(MP_calcPixelStructureDust)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The texture is read as a 4 x 4 grid of 128-texel tiles.
    const MP_TextureView view = MP_GetTextureView(MP_ChooseTextureSlot(61, 6, p->p[0][0]), 6);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    // The flag scan reads texels up to 511 both ways, hence the size test. Item sizes must match
    // because the picture is copied byte for byte.
    if (!view || view.width < 4 * kTile || view.height < 4 * kTile || !working || srcItemSize != dstItemSize)
        return -1;
    if (MP_calcPrepareGeometry(w, h, 7, p) != 0)
        return -1;
    MP_RunCopyStage(working, src, bytes);

    // A fixed seed makes the same settings give the same specks; the slider then steps to another
    // pattern by reseeding up to 1000 times.
    MP_UI_SetRandomSeed(0x12345678);
    for (int i = MP_TruncToInt(1000.0f * slider(p, 4)); i > 0; --i) {
        const int r1 = MP_rand(), r2 = MP_rand();
        // Two 15-bit draws make at most 2147450879, which still fits an int.
        MP_UI_SetRandomSeed((r1 & 0x7FFF) * 65536 + (r2 & 0x7FFF));
    }
    // Tile rows that hold dust, including the texel right of and below one.
    std::array<uint8_t, 16 * kTile> flags{};
    const uint16_t *texels = view.Texels16();
    const auto green = [&](int x, int y) { return texels[(static_cast<size_t>(y) * view.width + x) * 3 + 1]; };
    for (int t = 0; t < 16; ++t) {
        const int x0 = (t % 4) * kTile, y0 = (t / 4) * kTile;
        for (int j = 0; j < kTile; ++j) {
            // Looking one row down flags the row above a speck too, as interpolated reads between
            // the two can hold dust: dust in row 40 alone flags rows 39 and 40. The limits at 127
            // keep the look inside the tile.
            bool dust = false;
            for (int k = 0; k < kTile && !dust; ++k)
                dust = green(x0 + k, y0 + j) <= kEmpty || (k < kTile - 1 && green(x0 + k + 1, y0 + j) <= kEmpty) ||
                       (j < kTile - 1 && green(x0 + k, y0 + j + 1) <= kEmpty);
            flags[static_cast<size_t>(t * kTile + j)] = dust ? 1 : 0;
        }
    }
    const int N = MP_TruncToInt(1.0f + 127.0f * slider(p, 1));
    std::array<int, kMostSpecks> xs{}, ys{};
    for (int i = 0; i < N; ++i) {
        // The slider shifts the draw, and one subtraction wraps it: width 1000, draw 0.7 and
        // slider 0.5 give 1200, then 200. Two draws a speck, x first, mean that a higher count
        // leaves the earlier specks in place.
        int x = MP_TruncToInt((MP_rand() & 0x7FFF) / 32767.0f * w + w * slider(p, 5, 0));
        xs[static_cast<size_t>(i)] = x >= w ? x - w : x;
        int y = MP_TruncToInt((MP_rand() & 0x7FFF) / 32767.0f * h + h * slider(p, 5, 1));
        ys[static_cast<size_t>(i)] = y >= h ? y - h : y;
    }
    SStructureValues v;
    v.texture16 = texels;
    v.texture_width = view.width;
    v.texture_height = view.height;
    v.count = N;
    // The side grows with the picture: a longer side of 640 gives 128 pixels at full slider, 6400
    // gives 1280.
    v.side = MP_TruncToInt(static_cast<float>(std::max(w, h)) * slider(p, 2) / 640.0f * kTile);
    v.strength = 2.0f * slider(p, 3) - 1.0f;
    v.positions_x = xs.data();
    v.positions_y = ys.data();
    v.row_flags = flags.data();

    // The specks go into the working copy; the caller's pictures are written
    // only once the run is complete.
    STaskParamsV &block = TaskParamsV;
    // Source and destination are both the working copy, so later specks act on pixels already
    // changed by earlier ones.
    block.SetPictures(width, height, working, working, dstItemSize, dstItemSize);
    block.structure = &v;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunBlockStage(MP_Task_calcPixelDust, params, h, false);
    block.structure = nullptr;
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    if (MP_IsFullBlend(p, 6)) {
        // The block still points at the working copy, so the caller's pictures go back in before
        // the layer step.
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.working = working;
        MP_SetLayerFields(block, p, 6);
        params = MP_MakeTaskParams(&block, p);
        params.SetExtraInt(7);
        MP_RunColourMainPass(MP_TaskLayer_calcPixelDust, params, h, 0);
    } else {
        MP_RunCopyStage(dst, working, bytes);
    }
    return 0;
}
