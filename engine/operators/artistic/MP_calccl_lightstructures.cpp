// Light textures laid over the picture: firework and glow (a texture placed
// at a point and composited several times, the later times blurred), the
// light structure (a light texture over the whole picture, then automatic
// levels), the tone structure and the light spot.
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

inline float slider(const MP_Params *p, int row, int column = 0) { return MP_SliderFraction(p->p[row][column]); }

// Maps a fraction of this operator, 0 to 1, onto the stretch of the progress bar assigned to it.
inline void report(float at) { C_AddMessage(_category, _progressstart + at * _progressdelta); }

// The rectangle a texture of side tw x th scaled by s covers around (cx, cy),
// truncated toward zero, and the picture rows and columns inside it.
struct SPlacement
{
    // The unclipped rectangle maps picture positions to texels, the clipped one below bounds the
    // loops. Keeping both lets a texture hang over the border without being squeezed: only the
    // loops shrink, not the mapping.
    int left, right, top, bottom;
    int firstRow, endRow, firstColumn, endColumn;

    SPlacement(float cx, float cy, float halfWidth, float halfHeight, int w, int h)
    {
        left = MP_TruncToInt(cx - halfWidth);
        right = MP_TruncToInt(cx + halfWidth);
        top = MP_TruncToInt(cy - halfHeight);
        bottom = MP_TruncToInt(cy + halfHeight);
        firstRow = std::max(0, top);
        endRow = std::min(h, bottom);
        firstColumn = std::max(0, left);
        endColumn = std::min(w, right);
    }
    // Callers check this before dividing by right - left and bottom - top, which a tiny scale can
    // truncate to 0.
    bool Empty() const { return right <= left || bottom <= top || endRow <= firstRow || endColumn <= firstColumn; }
};

// An 8-bit texture as 16-bit values (each byte shifted left by 8).
MP_Buffer16 widened(const MP_TextureView &view)
{
    // Null when the allocation fails, which the caller has to check. A byte of 255 becomes 65280,
    // so white stays slightly below full scale.
    const size_t values = static_cast<size_t>(view.width) * view.height * 3;
    MP_Buffer16 copy = MP_Malloc16(values);
    if (copy)
        for (size_t i = 0; i < values; ++i)
            copy.get()[i] = static_cast<uint16_t>(view.Texels8()[i] << 8);
    return copy;
}

// --- Main passes of firework and glow ---------------------------------------------

// out = (1 - a L) s + a L T(s) + a L per channel, T the power table; the
// light recoloured first. values[0], values[1]: hue and saturation shifts.
inline MP_RGBf lightOver(const SStructureValues &v, MP_RGBf s, const uint16_t *layer)
{
    // Black light returns the source unchanged. That covers the part of the picture outside the
    // placed texture, since the layer is cleared before the texture is drawn into it.
    MP_RGBf L{layer[0] * MP_INV65535, layer[1] * MP_INV65535, layer[2] * MP_INV65535};
    if (layer[0] == 0 && layer[1] == 0 && layer[2] == 0)
        return s;
    L = MP_RecolourLight(L, v.values[0], v.values[1], true);
    const float a = v.strength;
    const auto channel = [a](float sc, float lc) {
        // T comes from a table that the Pre1 stage must have filled before the main pass; the mask
        // keeps the index within 65,536 entries. With a L = 0.5, s = 0.4 and T = 0.3 the result is
        // 0.2 + 0.15 + 0.5 = 0.85.
        const float T = MP_temp_table[MP_TruncToInt(sc * 65535.0f) & 0xFFFF];
        return std::min(1.0f, (1.0f - a * lc) * sc + a * lc * T + a * lc);
    };
    return MP_RGBf{channel(s.r, L.r), channel(s.g, L.g), channel(s.b, L.b)};
}

// Full is handed to the shape walk and the pixel store. Masked, used by the glow, additionally
// mixes the result with its input by a table value looked up at the pixel's luminance: 0 keeps the
// input, 1 takes the lit pixel.
template <bool Full, bool Masked>
void lightLayerRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SStructureValues &v = *block->structure;
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const MP_RGBf source = MP_LoadPixel(s);
        const uint16_t *layer = v.layer + (static_cast<size_t>(y) * block->width + x) * 3;
        MP_RGBf out = lightOver(v, source, layer);
        if constexpr (Masked) {
            // The luminance is that of the current pass's input, so in the second pass of the glow
            // the mask follows the picture already lit by the first.
            const float m = MP_temp2_table[MP_TruncToInt(65535.0f * MP_PixelLuminance(p, source)) & 0xFFFF];
            out = MP_RGBf{source.r * (1.0f - m) + out.r * m, source.g * (1.0f - m) + out.g * m,
                          source.b * (1.0f - m) + out.b * m};
        }
        MP_Shapes::StoreShapedPixel<Full>(block, s, out, o, d);
    });
}

// --- Light structure ----------------------------------------------------------------

// values[0], values[1]: hue and saturation shifts; values[2], values[3]: the
// window offsets 0.5 (1 - p[4][0]) and 0.5 (1 - p[4][1]).
template <bool Full>
void lightStructureRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SStructureValues &v = *block->structure;
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const MP_RGBf source = MP_LoadPixel(s);
        // The picture sees a window half as wide and half as high as the texture, moved by the
        // offsets. For column 500 of 1000, an offset of 0.25 and a texture 2000 wide, u is (0.25 +
        // 0.25) * 2000 = 1000.
        const float u = (static_cast<float>(x) * 0.5f / block->width + v.values[2]) * v.texture_width;
        const float t = (static_cast<float>(y) / block->height * 0.5f + v.values[3]) * v.texture_height;
        const MP_RGBf L = MP_RecolourLight(
            MP_tex2D16intBilinear(v.texture_width, v.texture_height, v.texture16, u, t), v.values[0], v.values[1], true);
        const float m = MP_temp2_table[MP_TruncToInt(65535.0f * MP_PixelLuminance(p, source)) & 0xFFFF];
        const float a = v.strength;
        // Multiplied out this is source + m a L, clipped at 1: the light is added in proportion to
        // the luminance mask and never darkens a pixel when strength, mask and light are not
        // negative.
        const MP_RGBf out{std::min(1.0f, source.r * (1.0f - m) + (L.r * a + source.r) * m),
                          std::min(1.0f, source.g * (1.0f - m) + (L.g * a + source.g) * m),
                          std::min(1.0f, source.b * (1.0f - m) + (L.b * a + source.b) * m)};
        MP_Shapes::StoreShapedPixel<Full>(block, s, out, o, d);
    });
}

// --- Tone structure -------------------------------------------------------------------

// values[0], values[1]: hue and saturation shifts; values[2]: window size z;
// values[3], values[4]: the pulls e and w of shadows and highlights.
template <bool Full>
void toneRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SStructureValues &v = *block->structure;
    const float z = v.values[2], e = v.values[3], wpull = v.values[4], a = v.strength;
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const MP_RGBf source = MP_LoadPixel(s);
        const float Q = MP_PixelLuminance(p, source);
        // A centred window of the turned texture: z = 0.8 shows the part from 0.1 to 0.9 of its
        // width.
        const float u = (static_cast<float>(x) / block->width * z + (1.0f - z) * 0.5f) * v.texture_width;
        const float t = (static_cast<float>(y) / block->height * z + (1.0f - z) * 0.5f) * v.texture_height;
        MP_RGBf T = MP_RecolourLight(MP_tex2D16intBilinear(v.texture_width, v.texture_height, v.layer, u, t),
                                     v.values[0], v.values[1], false);
        T = MP_RGBf{T.r * Q, T.g * Q, T.b * Q};
        const float X = MP_PixelLuminance(p, T);
        // Multiplying by Q / X brings the texture colour back toward the pixel's luminance, so the
        // texture changes colour more than brightness. A black texture colour has no luminance to
        // divide by and takes the plain strength.
        const float F = X > 0.0f ? Q / X * a : a;
        const MP_RGBf c{source.r * (1.0f - a) + T.r * F, source.g * (1.0f - a) + T.g * F,
                        source.b * (1.0f - a) + T.b * F};
        // The 0.001 keeps the division below away from zero; mix adds the same amount to the
        // channels before scaling them.
        const float lambda = MP_PixelLuminance(p, c) + 0.001f;
        const float pull = lambda < 0.5f ? e : wpull;
        // Pulls the luminance toward 0.5, with one amount for shadows and another for highlights.
        // At lambda = 0.2 and a pull of 0.5 the target is 0.35 and k about 1.75; a pull of 0
        // leaves nearly the same brightness.
        const float k = ((1.0f - pull) * lambda + 0.5f * pull) * 0.999f / lambda;
        const float m = MP_temp2_table[MP_TruncToInt(65535.0f * Q) & 0xFFFF];
        const auto mix = [m, k](float sc, float cc) { return std::min(1.0f, sc * (1.0f - m) + (cc + 0.001f) * k * m); };
        MP_Shapes::StoreShapedPixel<Full>(block, s, MP_RGBf{mix(source.r, c.r), mix(source.g, c.g), mix(source.b, c.b)},
                                          o, d);
    });
}

// --- The frame of firework and glow ---------------------------------------------------

struct SLightTexture
{
    // The range of texture slots from which the first slider chooses.
    int slotBase, count;
    // Row of the layer settings; runLightTexture takes the row after it as the geometry.
    int layerRow;
    float sizeBase, sizeSpan; // size = max(W, H) (base + span p[1][0]) / texture width
    float strengthScale;      // a = scale p[3][0]
    int centreRow;            // the centre pair's row
    bool firework;            // the scatter field and three passes
};

const SLightTexture kFirework{720, 17, 8, 0.01f, 0.29f, 1.9f, 7, true};
const SLightTexture kGlow{600, 11, 8, 0.01f, 1.99f, 1.0f, 6, false};

// The firework's scatter: n pairs of draws reseed the generator, then four
// draws per texel give the horizontal and vertical displacements around 16384.
void scatterField(uint16_t *field, int tw, int th, int n)
{
    // A fixed seed makes the scatter repeatable: the same n and texture size give the same field,
    // while another n ends on a different seed and so on another pattern.
    MP_UI_SetRandomSeed(0x12345678);
    for (int i = 0; i < n; ++i) {
        const int r1 = MP_rand();
        const int r2 = MP_rand();
        MP_UI_SetRandomSeed(r2 * 32768 + r1);
    }
    const size_t texels = static_cast<size_t>(tw) * th;
    for (size_t t = 0; t < texels; ++t) {
        for (int c = 0; c < 2; ++c) {
            // For n = 500 a draw of 16383 gives 8191, so the stored value is 8193 or 24575. With n
            // up to 1000 the values stay within 1 to 32767. The sign takes its own draw, so the
            // order of the calls decides the pattern.
            int v = (MP_rand() & 0x3FFF) * n / 1000;
            if (MP_rand() & 1)
                v = -v;
            field[t * 3 + c] = static_cast<uint16_t>(16384 + v);
        }
        field[t * 3 + 2] = 0;
    }
}

int runLightTexture(const SLightTexture &kind, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                    unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const int geometryRow = kind.layerRow + 1;
    const MP_TextureView view = MP_GetTextureView(MP_ChooseTextureSlot(kind.slotBase, kind.count, p->p[0][0]), 3);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    // The passes work in the scratch buffer and the result is copied to the destination at the
    // end, so a cancelled run leaves the destination as it was.
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!view || !working)
        return -1;
    const int tw = view.width, th = view.height;
    MP_Buffer16 layer = MP_Malloc16(static_cast<size_t>(width) * height * 3);
    // A private 16-bit copy, because the turn below is done in place and must not alter the stored
    // texture.
    MP_Buffer16 copy = widened(view);
    MP_Buffer16 field = kind.firework ? MP_Malloc16(static_cast<size_t>(tw) * th * 3) : nullptr;
    if (!layer || !copy || (kind.firework && !field))
        return -1;
    // The geometry row is put back from here before each pass, so that each MP_calcPrepareGeometry
    // call starts from the caller's values and not from a row prepared earlier.
    float keptGeometry[256];
    std::memcpy(keptGeometry, p->p[geometryRow], sizeof keptGeometry);

    MP_UI_RotateBuffer(tw, th, copy.get(), copy.get(), 0, 1.0f - slider(p, 2), 0.5f, 0.0f, 0.5f, 0.5f);
    SStructureValues v;
    v.strength = kind.strengthScale * slider(p, 3);
    // The exponent grows with the strength, reaching 3.28 for the firework's largest strength of
    // 1.9. It must be set before the Pre1 stage runs.
    v.exponent = 1.0f + 1.2f * v.strength;
    v.values[0] = slider(p, 4) - 0.5f;
    v.values[1] = 2.0f * slider(p, 5) - 1.0f;
    v.layer = layer.get();
    STaskParamsV &block = TaskParamsV;
    block.structure = &v;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(kind.firework ? MP_TaskPre1_calcPixelStructureFirework : MP_TaskPre1_calcPixelStructureGlow,
                     params);
    // Texels skipped below leave their pixels at 0, which lightOver passes through untouched.
    std::memset(layer.get(), 0, static_cast<size_t>(width) * height * 6);

    // Only the firework uses n. In the glow, row 6 is the centre pair, so the value computed here
    // has no effect.
    const int n = MP_TruncToInt(1000.0f * slider(p, 6));
    if (kind.firework)
        scatterField(field.get(), tw, th, n);
    // The texture's width follows the longer side of the picture: 4000 pixels with the firework's
    // size slider at 0.5 give 0.155 * 4000 = 620 pixels.
    const float scale = static_cast<float>(std::max(w, h)) * (kind.sizeBase + kind.sizeSpan * slider(p, 1)) / tw;
    const SPlacement at(w * slider(p, kind.centreRow, 0), h * slider(p, kind.centreRow, 1), 0.5f * tw * scale,
                        0.5f * th * scale, w, h);
    if (!at.Empty()) {
        for (int y = at.firstRow; y < at.endRow; ++y) {
            // The two kinds compute the same position with multiplication and division in a
            // different order, which can differ in the last float digit. Merging them may shift
            // results slightly.
            const float tv = kind.firework ? static_cast<float>(y - at.top) * th / (at.bottom - at.top)
                                           : static_cast<float>(y - at.top) / (at.bottom - at.top) * th;
            // Positions on the outer edge are left out because the bilinear read also needs the
            // neighbouring texel.
            if (!(tv > 0.0f && tv < th - 1))
                continue;
            uint16_t *row = layer.get() + static_cast<size_t>(y) * width * 3;
            for (int x = at.firstColumn; x < at.endColumn; ++x) {
                float u = static_cast<float>(x - at.left) * tw / (at.right - at.left);
                float t = tv;
                if (!(u > 0.0f && u < tw - 1))
                    continue;
                if (kind.firework) {
                    uint16_t jitter[3];
                    MP_tex2D16intBilinearToUShort(tw, th, field.get(), &jitter[0], &jitter[1], &jitter[2], u, t);
                    // Stored 16384 means no shift, and the range covers about 5 texels each way:
                    // 24575 moves the position by 2.5 texels.
                    u += jitter[0] / 32767.0f * 10.0f - 5.0f;
                    t += jitter[1] / 32767.0f * 10.0f - 5.0f;
                    // The shift can push a position out of the texture, so the bounds are tested a
                    // second time.
                    if (!(u > 0.0f && u < tw - 1 && t > 0.0f && t < th - 1))
                        continue;
                }
                uint16_t *d = row + static_cast<size_t>(x) * 3;
                MP_tex2D16intBilinearToUShort(tw, th, copy.get(), &d[0], &d[1], &d[2], u, t);
            }
        }
    }
    report(0.25f);

    const bool full = MP_IsFullBlend(p, kind.layerRow);
    const int passes = kind.firework ? 3 : 2;
    // The kind and the blend choice are settled once here, so the passes below run the same task
    // throughout.
    const MP_TaskFunction task =
        kind.firework ? (full ? MP_Task_calcPixelStructureFirework : MP_Task_calcPixelStructureFireworkReduced)
                      : (full ? MP_Task_calcPixelStructureGlow : MP_Task_calcPixelStructureGlowReduced);
    const int shorter = std::min(w, h);
    for (int k = 0; k < passes; ++k) {
        std::memcpy(p->p[geometryRow], keptGeometry, sizeof keptGeometry);
        if (MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
            return -1;
        // The first pass reads the source; later ones read and write the working picture in place,
        // so the light accumulates.
        block.SetPictures(width, height, k == 0 ? src : working, working, k == 0 ? srcItemSize : dstItemSize,
                          dstItemSize);
        block.structure = &v;
        MP_SetLayerFields(block, p, kind.layerRow);
        // The chosen layer method applies to the first pass alone; the later passes continue with
        // method 0.
        if (k > 0)
            block.layer_method = 0;
        params = MP_MakeTaskParams(&block, p);
        if (!MP_RunColourMainPass(task, params, h, 0))
            return 0;
        if (kind.firework && k < 2) {
            // The layer is blurred in place, so the blurs build on each other: for a shorter side
            // of 3000 the firework uses sizes 60 and then 180, giving a sharp pass followed by two
            // increasingly soft ones.
            MP_MT_BlurUnsignedShort3BufferKernelSize(MP_TruncToInt((k == 0 ? 0.02f : 0.06f) * shorter), 4, w, h,
                                                     layer.get(), layer.get(), 6, 6);
            report(k == 0 ? 0.5f : 0.75f);
        } else if (!kind.firework && k == 0) {
            report(0.5f);
            // The glow has a single blur between its two passes, far wider: 1440 for a shorter
            // side of 3000.
            MP_MT_BlurUnsignedShort3BufferKernelSize(MP_TruncToInt(0.48f * shorter), 4, w, h, layer.get(),
                                                     layer.get(), 6, 6);
            report(0.75f);
        }
    }
    report(1.0f);
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    MP_RunCopyStage(dst, working, bytes);
    block.structure = nullptr;
    return 0;
}

} // namespace

// Plain functions around the templates, giving each variant a name that can be passed as
// MP_TaskFunction. The Reduced ones are chosen when MP_IsFullBlend reports that no full layer
// blend is needed.
MP_HOT_TASK void MP_Task_calcPixelStructureFireworkReduced(TaskFuncParams params) { lightLayerRows<false, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureFirework(TaskFuncParams params) { lightLayerRows<true, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureGlowReduced(TaskFuncParams params) { lightLayerRows<false, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureGlow(TaskFuncParams params) { lightLayerRows<true, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureLightReduced(TaskFuncParams params) { lightStructureRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureLight(TaskFuncParams params) { lightStructureRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureToneReduced(TaskFuncParams params) { toneRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureTone(TaskFuncParams params) { toneRows<true>(params); }

MP_STRUCTURE_ENTRY(MP_calcPixelStructureFirework)
{
    return runLightTexture(kFirework, width, height, src, dst, srcItemSize, dstItemSize, p);
}

MP_STRUCTURE_ENTRY(MP_calcPixelStructureGlow)
{
    return runLightTexture(kGlow, width, height, src, dst, srcItemSize, dstItemSize, p);
}

MP_STRUCTURE_ENTRY(MP_calcPixelStructureLight)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_TextureView view = MP_GetTextureView(MP_ChooseTextureSlot(110, 29, p->p[0][0]), 6);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!view || !working)
        return -1;
    float keptGeometry[256];
    // Saved before the geometry is prepared, because the automatic levels at the end need this row
    // again, in another place of the record.
    std::memcpy(keptGeometry, p->p[7], sizeof keptGeometry);
    if (MP_calcPrepareGeometry(w, h, 7, p) != 0)
        return -1;
    SStructureValues v;
    v.texture16 = view.Texels16();
    v.texture_width = view.width;
    v.texture_height = view.height;
    v.strength = slider(p, 1);
    v.values[0] = slider(p, 2) - 0.5f;
    v.values[1] = 2.0f * slider(p, 3) - 1.0f;
    // Turns the position pair into window offsets from 0.5 down to 0, so the half-size window
    // stays within the texture.
    v.values[2] = 0.5f * (1.0f - slider(p, 4, 0));
    v.values[3] = 0.5f * (1.0f - slider(p, 4, 1));
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, working, srcItemSize, dstItemSize);
    block.structure = &v;
    MP_SetLayerFields(block, p, 6);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelStructureLight, params);
    const bool full = MP_IsFullBlend(p, 6);
    const bool done =
        MP_RunColourMainPass(full ? MP_Task_calcPixelStructureLight : MP_Task_calcPixelStructureLightReduced, params,
                             h, 4);
    // Cleared before the cancel test, so that neither way out leaves the block pointing at the
    // local v.
    block.structure = nullptr;
    if (!done)
        return 0;
    // The copy has to come first: the luminance range and the levels below are taken from the
    // destination picture.
    MP_RunCopyStage(dst, working, bytes);
    // The automatic levels run on the caller's record, rebuilt for them: the
    // light structure's rows are gone after the run.
    const int method = block.layer_method;
    // Method and opacity are read before the record is emptied and handed to the next operator.
    const float opacity = block.opacity;
    // Overwrites the caller's sliders in rows 0 to 10, so p cannot be used for another light
    // structure afterwards.
    for (int row = 0; row < 11; ++row)
        std::fill(std::begin(p->p[row]), std::end(p->p[row]), 0.0f);
    // The levels get the layer method and the opacity in percent in row 0 and the saved geometry
    // in row 1, so they follow the same shape as the light.
    p->p[0][0] = static_cast<float>(method);
    p->p[0][1] = opacity * 100.0f;
    std::memcpy(p->p[1], keptGeometry, sizeof keptGeometry);
    MP_UI_GetMinMaxLuminance(dst, &p->lummin, &p->lummax, static_cast<float>(w), static_cast<float>(h));
    MP_calcPixelautomaticbwpoint(width, height, dst, dst, srcItemSize, dstItemSize, p);
    return 0;
}

float MP_ToneWindowSize(float turn)
{
    // A triangle wave with a period of 0.25: 0.95 at turns of 0, 0.25 and 0.5, down to 0.525
    // midway, for example at 0.625. The smaller window keeps the sampled area further from the
    // edges of a texture turned by such an in-between angle.
    return 0.95f - 0.85f * (0.5f - std::fabs(0.5f - 4.0f * std::fmod(std::fabs(0.5f - turn), 0.25f)));
}

MP_STRUCTURE_ENTRY(MP_calcPixelStructureTone)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_TextureView view = MP_GetTextureView(MP_ChooseTextureSlot(140, 31, p->p[0][0]), 6);
    if (!view)
        return -1;
    const int tw = view.width, th = view.height;
    // The turned texture goes to a separate buffer, as the view's texels are only read. The main
    // pass samples it through v.layer.
    MP_Buffer16 turned = MP_Malloc16(static_cast<size_t>(tw) * th * 3);
    if (!turned)
        return -1;
    const float turn = slider(p, 2);
    MP_UI_RotateBuffer(tw, th, view.Texels16(), turned.get(), 0, 1.0f - turn, 0.5f, 0.0f, 0.5f, 0.5f);
    if (MP_calcPrepareGeometry(w, h, 9, p) != 0)
        return -1;
    SStructureValues v;
    v.layer = turned.get();
    v.texture_width = tw;
    v.texture_height = th;
    v.strength = slider(p, 1);
    v.values[0] = slider(p, 3) - 0.5f;
    v.values[1] = 2.0f * slider(p, 4) - 1.0f;
    // The window depends on the same turn as the rotation above; the two have to be changed
    // together.
    v.values[2] = MP_ToneWindowSize(turn);
    v.values[3] = slider(p, 5);
    v.values[4] = slider(p, 6);
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.structure = &v;
    MP_SetLayerFields(block, p, 8);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelStructureTone, params);
    const bool full = MP_IsFullBlend(p, 8);
    // This pass writes straight to the destination and no copy follows, so its return value is not
    // consulted.
    MP_RunColourMainPass(full ? MP_Task_calcPixelStructureTone : MP_Task_calcPixelStructureToneReduced, params, h, 4);
    block.structure = nullptr;
    return 0;
}

// The light spot: the texture through a power curve on a 1,174-pixel square
// canvas, turned, scaled and placed at the spot centre into a light layer
// that the main pass adds to the picture in the spot colour.
MP_STRUCTURE_ENTRY(MP_calcPixelStructureSpot)
{
    constexpr int kCanvas = 1174;
    constexpr int kLargest = 1099; // texels a side that fit the canvas
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_TextureView view = MP_GetTextureView(MP_ChooseTextureSlot(760, 7, p->p[0][0]), 3);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    // Larger textures are refused because the canvas offsets kLargest - th and kLargest - tw would
    // become negative.
    if (!view || view.width > kLargest || view.height > kLargest || !working)
        return -1;
    MP_Buffer16 layer = MP_Malloc16(static_cast<size_t>(width) * height * 3);
    MP_Buffer16 canvas = MP_Malloc16(static_cast<size_t>(kCanvas) * kCanvas * 3);
    if (!layer || !canvas)
        return -1;
    SStructureValues v;
    v.exponent = 1.0f + 2.0f * slider(p, 4);
    v.strength = slider(p, 3);
    for (int c = 0; c < 3; ++c)
        v.colour[c] = slider(p, 6, 2 + c);
    v.layer = layer.get();
    STaskParamsV &block = TaskParamsV;
    block.structure = &v;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // Has to run before the canvas is filled, because the fill already reads texels through the
    // table.
    MP_RunTableStage(MP_TaskPre1_calcPixelStructureSpot, params);

    std::memset(canvas.get(), 0, static_cast<size_t>(kCanvas) * kCanvas * 6);
    const int tw = view.width, th = view.height;
    for (int y = 0; y < th; ++y) {
        const uint8_t *t = view.Texels8() + static_cast<size_t>(y) * tw * 3;
        // Textures are aligned to end at row and column 1098. One of 1024 texels starts at 75,
        // which puts its middle at 587, the centre of the canvas about which it is turned.
        uint16_t *c = canvas.get() + (static_cast<size_t>(kLargest - th + y) * kCanvas + (kLargest - tw)) * 3;
        // A byte times 256 gives the 16-bit table index, 65280 for white.
        for (int i = 0; i < tw * 3; ++i)
            c[i] = static_cast<uint16_t>(MP_itemp_table[t[i] * 256]);
    }
    // The turn has a constant eighth added to the slider, so slider 0 does not show the texture
    // upright as stored.
    MP_UI_RotateBuffer(kCanvas, kCanvas, canvas.get(), canvas.get(), 0, 1.0f - (slider(p, 2) + 0.125f), 0.5f, 0.0f,
                       0.5f, 0.5f);
    std::memset(layer.get(), 0, static_cast<size_t>(width) * height * 6);
    const float scale = static_cast<float>(std::max(w, h)) * (0.01f + 2.99f * slider(p, 1)) / kCanvas;
    // 587 is half the canvas, so the rectangle covers the whole canvas. With a longer side of 4000
    // and the size slider at 0 it is about 40 pixels wide, at full size three times the longer
    // side.
    const SPlacement at(w * slider(p, 5, 0), h * slider(p, 5, 1), 587.0f * scale, 587.0f * scale, w, h);
    if (!at.Empty()) {
        for (int y = at.firstRow; y < at.endRow; ++y) {
            const float t = static_cast<float>(y - at.top) / (at.bottom - at.top) * kCanvas;
            // As with the firework, the last row and column are left out for the bilinear read;
            // pixels skipped here stay black in the layer.
            if (!(t > 0.0f && t < kCanvas - 1))
                continue;
            uint16_t *row = layer.get() + static_cast<size_t>(y) * width * 3;
            for (int x = at.firstColumn; x < at.endColumn; ++x) {
                const float u = static_cast<float>(x - at.left) * kCanvas / (at.right - at.left);
                if (!(u > 0.0f && u < kCanvas - 1))
                    continue;
                uint16_t *d = row + static_cast<size_t>(x) * 3;
                MP_tex2D16intBilinearToUShort(kCanvas, kCanvas, canvas.get(), &d[0], &d[1], &d[2], u, t);
            }
        }
    }
    report(0.4f);
    if (MP_calcPrepareGeometry(w, h, 8, p) != 0)
        return -1;
    block.SetPictures(width, height, src, working, srcItemSize, dstItemSize);
    block.structure = &v;
    MP_SetLayerFields(block, p, 7);
    params = MP_MakeTaskParams(&block, p);
    const bool full = MP_IsFullBlend(p, 7);
    const bool done = MP_RunColourMainPass(
        full ? MP_Task_calcPixelStructureSpot : MP_Task_calcPixelStructureSpotReduced, params, h, 0);
    block.structure = nullptr;
    // On cancel the destination keeps its contents, since the result has gone to the working
    // buffer so far.
    if (!done)
        return 0;
    report(0.9f);
    MP_RunCopyStage(dst, working, bytes);
    report(1.0f);
    return 0;
}
