// Particle overlays: soap bubbles, rising air bubbles and snow, sprites
// scattered by the engine's seeded generator and added to the picture.
//
// The sprites are drawn serially into a working copy of the source (the
// engine's scratch buffer), never into the caller's source; the layer pass
// then mixes the drawn copy over the source into the destination, or the copy
// is the result. Without the working copy the operator draws nothing and
// returns -1.
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <array>

namespace {

inline float slider(const MP_Params *p, int row, int column = 0) { return MP_SliderFraction(p->p[row][column]); }
// Takes the low 11 bits of a draw to the range -0.5 to 0.5: 0 gives -0.5 and 2047 gives 0.5.
inline float unitDraw(int r) { return static_cast<float>(r & 2047) / 2047.0f - 0.5f; }

constexpr int kBubbleSlot = 40;
constexpr int kBubbleCount = 6;

// The drawn picture: w x h pixels of 3 values. Adds v to a pixel's channels,
// limited to 65535; every write is checked against the picture.
struct SCanvas
{
    uint16_t *pixels;
    int w, h;
    // Distance between pixels in 16-bit values, not bytes; an item size of 6 bytes gives 3.
    size_t step;

    uint16_t *At(int x, int y) const { return pixels + (static_cast<size_t>(y) * w + x) * step; }
};

// A negative v counts as 0, so drawing can brighten a pixel but not darken it. The sum is formed
// as an int and limited before it is narrowed, so it can't wrap round.
inline void addTo(uint16_t *d, int c, int v) { d[c] = static_cast<uint16_t>(std::min(65535, d[c] + std::max(0, v))); }

// The six bubble textures, all of slot 40's size; empty when one is missing.
struct SBubbleTextures
{
    std::array<const uint16_t *, kBubbleCount> texels{};
    int width = 0, height = 0;
    bool ready = false;

    SBubbleTextures()
    {
        const MP_TextureView first = MP_GetTextureView(kBubbleSlot, 6);
        if (!first)
            return;
        width = first.width;
        height = first.height;
        for (int k = 0; k < kBubbleCount; ++k) {
            // Asking for the size of the first texture lets the drawing loops use one width and
            // height for all six. If one view fails, ready stays false and no bubble is drawn.
            const MP_TextureView view = MP_GetTextureView(kBubbleSlot + k, 6, width, height);
            if (!view)
                return;
            texels[static_cast<size_t>(k)] = view.Texels16();
        }
        ready = true;
    }
};

// A column of a bubble: wrapped around in panorama mode (by a true modulo,
// so a bubble wider than the picture stays inside it), otherwise -1 outside.
inline int bubbleColumn(int x, int w, bool panorama)
{
    if (panorama)
        return MP_WrapColumn(x, w);
    return x >= 0 && x < w ? x : -1;
}

void drawSoapBubbles(const SCanvas &canvas, const SBubbleTextures &tex, const MP_Params *p, bool panorama)
{
    // The count runs from about 10 to 1000 as the slider fraction goes from 0 to 1, so N isn't 0
    // in the progress division.
    const int N = MP_TruncToInt((0.01f + 0.99f * slider(p, 0)) * 1000.0f);
    const float z = 0.01f + 0.99f * slider(p, 1);
    const int S = MP_TruncToInt(16383.0f * slider(p, 2));
    const float a = slider(p, 3);
    const float cx = slider(p, 4, 0), cy = slider(p, 4, 1);
    const int tw = tex.width, th = tex.height;
    for (int i = 0; i < N; ++i) {
        // The four draws are taken in a fixed order, also for a bubble whose radius turns out 0. A
        // new size or strength therefore leaves the place and texture of each bubble as they were.
        const int r1 = MP_rand(), r2 = MP_rand(), r3 = MP_rand(), r4 = MP_rand();
        // The spread a scales the scatter round the centre: with a = 0 all bubbles sit at cx, cy,
        // with a = 1 they reach half a picture to each side.
        const int x = MP_TruncToInt((unitDraw(r1) * a + cx) * canvas.w);
        const int y = MP_TruncToInt((unitDraw(r2) * a + cy) * canvas.h);
        // The radius follows the texture's width: a draw of 128 with z = 1, scale 1 and a texture
        // 64 wide gives 2 * 0.5 * 64 = 64.
        const int R = MP_TruncToInt(2.0f * (static_cast<float>(r3 & 255) / 256.0f * z * p->previewscalingfactor * tw));
        const uint16_t *t = tex.texels[static_cast<size_t>(r4 % kBubbleCount)];
        if (R > 0) {
            for (int dy = -R; dy <= R; ++dy) {
                const int py = y + dy;
                // The rows are read upside down: for a texture 64 high, dy = -R lands near row 62
                // and dy = R near row 0.
                const int row = (th - 1 - th / 2) - MP_TruncToInt(dy * (1.0f / R) * (th / 2 - 1));
                if (py < 0 || py >= canvas.h || row < 0 || row >= th)
                    continue;
                for (int dx = -R; dx <= R; ++dx) {
                    const int px = bubbleColumn(x + dx, canvas.w, panorama);
                    const int column = MP_TruncToInt(dx * (tw / 2 - 1) * (1.0f / R)) + tw / 2;
                    if (px < 0 || column < 0 || column >= tw)
                        continue;
                    const uint16_t *texel = t + (static_cast<size_t>(row) * tw + column) * 3;
                    uint16_t *d = canvas.At(px, py);
                    // S is a 14-bit fraction: texel 32768 with S = 8191 adds 16382. Even 65535 *
                    // 16383 fits in an int before the shift.
                    for (int c = 0; c < 3; ++c)
                        addTo(d, c, (texel[c] * S) >> 14);
                }
            }
        }
        if (i % 128 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(i) / N * _progressdelta);
    }
}

void drawAirBubbles(const SCanvas &canvas, const SBubbleTextures &tex, const MP_Params *p, bool panorama)
{
    const int N = MP_TruncToInt((0.01f + 0.99f * slider(p, 0)) * 1000.0f);
    const float z = 0.01f + 0.99f * slider(p, 1);
    const int S = MP_TruncToInt(16383.0f * slider(p, 2));
    // Half the spread of the soap bubbles, since the path below scatters the bubbles further.
    const float a = 0.5f * slider(p, 3);
    const float cx = slider(p, 4, 0), cy = slider(p, 4, 1);
    const int tw = tex.width, th = tex.height;
    for (int i = 0; i < N; ++i) {
        int r[8];
        for (int k = 1; k <= 7; ++k)
            r[k] = MP_rand();
        float x0 = unitDraw(r[1]) * a + cx, y0 = unitDraw(r[2]) * a + cy;
        float c = unitDraw(r[3]) * 0.002f;
        float e = (static_cast<float>(r[4] & 2047) / 2047.0f + 0.1f) * 0.001f;
        // Follows the bubble for up to 255 steps and draws only its last place. The sideways drift
        // c fades by 1% a step while the climb e towards row 0 grows: 100 steps from e = 0.0001
        // climb about 0.505 of the height. Long paths can leave the picture, where the row test
        // skips them.
        for (int k = r[5] & 255; k > 0; --k) {
            x0 += c;
            y0 -= e;
            c *= 0.99f;
            e += 0.0001f;
        }
        const int R = MP_TruncToInt(static_cast<float>(r[6] & 255) / 256.0f * z * p->previewscalingfactor * tw);
        const uint16_t *t = tex.texels[static_cast<size_t>(r[7] % kBubbleCount)];
        const int x = MP_TruncToInt(canvas.w * x0), y = MP_TruncToInt(canvas.h * y0);
        if (R > 0) {
            for (int dy = -R; dy <= R; ++dy) {
                const int py = y + dy;
                // Unlike the soap bubbles, the rows keep their order: for a texture 64 high, dy =
                // -R reads row 1 and dy = R row 63.
                const int row = MP_TruncToInt(static_cast<float>(dy) * (th / 2 - 1) / R) + th / 2;
                if (py < 0 || py >= canvas.h || row < 0 || row >= th)
                    continue;
                for (int dx = -R; dx <= R; ++dx) {
                    const int px = bubbleColumn(x + dx, canvas.w, panorama);
                    const int column = MP_TruncToInt(static_cast<float>(dx) * (tw / 2 - 1) / R) + tw / 2;
                    if (px < 0 || column < 0 || column >= tw)
                        continue;
                    const uint16_t *texel = t + (static_cast<size_t>(row) * tw + column) * 3;
                    // The texel is reduced to a brightness with green counted twice and the same
                    // amount goes to all three channels, so these bubbles add no tint of their
                    // own.
                    const int L = (texel[0] + 2 * texel[1] + texel[2]) >> 2;
                    // Faint texels are dropped, so the dark ground of the texture doesn't lift the
                    // picture in a visible square.
                    if (L <= 128)
                        continue;
                    uint16_t *d = canvas.At(px, py);
                    for (int ch = 0; ch < 3; ++ch)
                        addTo(d, ch, (L * S) >> 14);
                }
            }
        }
        if (i % 128 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(i) / N * _progressdelta);
    }
}

// Snow: ten layers of flakes, each three shape and structure cell pairs of
// the snow sheet, placed with wrap-around at all four edges (a true modulo,
// also for pictures smaller than a cell).
void drawSnow(const SCanvas &canvas, const MP_TextureView &sheet, const MP_Params *p)
{
    const float psf = p->previewscalingfactor;
    // Flakes per layer, about 400 to 40000 at scale 1; a smaller preview gets proportionally
    // fewer, and the ten layers together draw ten times N.
    const int N = MP_TruncToInt((0.01f + 0.99f * slider(p, 0)) * 40000.0f * psf);
    const float z = 0.01f + 0.99f * slider(p, 1);
    const float b = slider(p, 2);
    // The sheet's green channel, read along rows.
    const uint16_t *green = sheet.Texels16() + 1;
    const size_t sheetRow = static_cast<size_t>(sheet.width) * 3;
    const auto greenRow = [&](int x, int y) {
        return green + static_cast<size_t>(y) * sheetRow + static_cast<size_t>(x) * 3;
    };
    for (int layer = 0; layer < 10; ++layer) {
        for (int j = 0; j < N; ++j) {
            int r[13];
            // All twelve draws come before any flake can be skipped, so a change of strength
            // doesn't move the others. Slot 1 sets the size, 2 to 4 the shapes, 5 to 7 the
            // structures, 8 to 10 the weights, 11 and 12 the place.
            for (int k = 1; k <= 12; ++k)
                r[k] = MP_rand();
            // Picks the size row of the sheet, 9 for the smallest flakes. Layer 0 gives 9
            // throughout; layer 9 with a draw of 16384, z = 1 and scale 1 gives 9 - 4 = 5.
            const int s = std::max(0, 9 - MP_TruncToInt(layer * psf * r[1] / 32768.0f * z));
            const int m = 3 * s;
            // The margin m is cut from both sides of the 64-pixel cell, so s = 5 leaves 34 pixels,
            // s = 9 leaves 10 and s = 0 the whole cell.
            const int side = 64 - 2 * m;
            // The cell pairs of a weight other than 0; the others add nothing.
            int shapeX[3], shapeY[3], structureY[3], weight[3];
            int pairs = 0;
            for (int k = 0; k < 3; ++k) {
                // A 14-bit weight: at b = 1 a draw of 32767 gives 2719, about a sixth of full
                // strength, while draws up to 12 truncate to 0.
                const int w = MP_TruncToInt(static_cast<float>(r[k + 8]) * b * 5.065918e-6f * 16384.0f);
                if (w == 0)
                    continue;
                shapeX[pairs] = 64 * (r[k + 2] & 7) + m;
                shapeY[pairs] = 64 * s + m;
                structureY[pairs] = 64 * (r[k + 5] % 10) + m;
                weight[pairs++] = w;
            }
            if (pairs == 0)
                continue;
            const int x = MP_TruncToInt(static_cast<float>(r[11]) * canvas.w / 32768.0f);
            const int y = MP_TruncToInt(static_cast<float>(r[12]) * canvas.h / 32768.0f);
            // Wrapped once here, the start lies within 0 to w - 1, which the single-step wrap in
            // the column loop relies on.
            const int firstColumn = MP_WrapColumn(x, canvas.w);
            for (int row = 0; row < side; ++row) {
                const int py = MP_WrapColumn(y + row, canvas.h);
                const uint16_t *shapes[3], *structures[3];
                for (int k = 0; k < pairs; ++k) {
                    shapes[k] = greenRow(shapeX[k], shapeY[k] + row);
                    structures[k] = greenRow(512 + m, structureY[k] + row);
                }
                uint16_t *line = canvas.At(0, py);
                // The column wraps round the picture's width, one step at a time.
                int px = firstColumn;
                for (int column = 0; column < side; ++column) {
                    int add = 0;
                    for (int k = 0; k < pairs; ++k) {
                        // Halving both values to 15 bits keeps their product within an int, as
                        // 32767 * 32767 is just under 2^30. With weight 2719 that largest product
                        // adds 10875.
                        const int shape = shapes[k][column * 3] >> 1;
                        const int structure = structures[k][column * 3] >> 1;
                        add += (((shape * structure) >> 14) * weight[k]) >> 14;
                    }
                    if (add > 0) {
                        uint16_t *d = line + static_cast<size_t>(px) * canvas.step;
                        for (int c = 0; c < 3; ++c)
                            addTo(d, c, add);
                    }
                    // A flake wider than the picture goes round more than once and adds to the
                    // same pixels again, but px stays inside the row.
                    if (++px == canvas.w)
                        px = 0;
                }
            }
        }
        C_AddMessage(_category, _progressstart + static_cast<float>(layer) / 9.0f * _progressdelta);
    }
}

enum class EParticles
{
    SoapBubbles,
    AirBubbles,
    Snow
};

int runParticles(EParticles kind, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // Snow has three slider rows and the bubbles five, so the layer row is the next one and the
    // region shapes follow it.
    const int layerRow = kind == EParticles::Snow ? 3 : 5;
    const int geometryRow = layerRow + 1;
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    // The item sizes must match because source, working copy and destination are copied as plain
    // blocks of one byte count.
    if (!working || srcItemSize != dstItemSize)
        return -1;
    // The sprites add to what is already there, so the copy has to be complete before the first
    // one is drawn.
    MP_RunCopyStage(working, src, bytes);
    const SCanvas canvas{working, w, h, dstItemSize / 2};
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    // A fixed seed set before each run makes the same settings give the same picture again.
    MP_UI_SetRandomSeed(kind == EParticles::SoapBubbles ? static_cast<int>(0x86315279u) : 0x12345678);
    if (kind == EParticles::Snow) {
        // The sheet: shapes in columns 0..511, structure cells in 512..575, 640 rows.
        const MP_TextureView sheet = MP_GetTextureView(32, 6, 576, 640);
        // Without the sheet no flake is drawn, yet the run goes on and delivers the plain copy of
        // the source.
        if (sheet)
            drawSnow(canvas, sheet, p);
    } else {
        const SBubbleTextures textures;
        if (textures.ready) {
            if (kind == EParticles::SoapBubbles)
                drawSoapBubbles(canvas, textures, p, panorama);
            else
                drawAirBubbles(canvas, textures, p, panorama);
        }
    }
    // The destination hasn't been written at this point, so a cancelled run leaves it as it was
    // and returns 0.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    if (MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
        return -1;
    // When the layer settings call for blending, the layer task mixes the working copy with the
    // source; otherwise the copy goes out whole.
    if (MP_IsFullBlend(p, layerRow)) {
        STaskParamsV &block = TaskParamsV;
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.working = working;
        MP_SetLayerFields(block, p, layerRow);
        TaskFuncParams params = MP_MakeTaskParams(&block, p);
        // Hands the layer task its geometry row, which differs between snow (4) and bubbles (6).
        params.SetExtraInt(geometryRow);
        const MP_TaskFunction layer = kind == EParticles::Snow         ? MP_TaskLayer_calcPixelSnow
                                      : kind == EParticles::AirBubbles ? MP_TaskLayer_calcPixelAirBubbles
                                                                        : MP_TaskLayer_calcPixelSoapBubbles;
        MP_RunColourMainPass(layer, params, h, 0);
    } else {
        MP_RunCopyStage(dst, working, bytes);
    }
    return 0;
}

} // namespace

// The macro supplies the parameter list, including the names width, height, src, dst and p that
// the body passes on.
MP_STRUCTURE_ENTRY(MP_calcPixelSoapBubbles)
{
    return runParticles(EParticles::SoapBubbles, width, height, src, dst, srcItemSize, dstItemSize, p);
}

MP_STRUCTURE_ENTRY(MP_calcPixelAirBubbles)
{
    return runParticles(EParticles::AirBubbles, width, height, src, dst, srcItemSize, dstItemSize, p);
}

MP_STRUCTURE_ENTRY(MP_calcPixelSnow)
{
    return runParticles(EParticles::Snow, width, height, src, dst, srcItemSize, dstItemSize, p);
}
