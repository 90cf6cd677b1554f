// Composite and texture masks of selective painting: another picture blended
// in under a mask, and a relief texture shading the masked area.

#include "engine/core/MP_calc_speffects.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects_detail.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <cmath>

using namespace SPEffects;

namespace {

// --- composite ---------------------------------------------------------------

void MP_TaskPre_CalcSPEffects_Composite(TaskFuncParams p)
{
    // The exponent arrives from MP_Pre_CalcSPEffects_Composite. With e = 4, entry 32768 becomes
    // about 0.5^4 x 65535 = 4096. The range is held to 0..65536 so that a task's share cannot
    // write beyond the 16-bit index range.
    const float e = p.ExtraFloat();
    const int end = std::min(p.End(), 65536);
    for (int v = std::max(0, p.First()); v < end; ++v)
        MP_itemp_table[v] = static_cast<int>(std::pow(static_cast<float>(v) * (1.0f / 65535.0f), e) * 65535.0f);
}

struct SCompositeGeometry
{
    // The scales are the span of the picture seen across the whole image, and the offsets are
    // fractions of the picture, subtracted from the sampling position.
    float sx, sy, ox, oy;
    int a[3], b[3]; // the two checkerboard colours, 16 bits per channel
};

SCompositeGeometry CompositeGeometry(const SSePa_Data &d, int slot)
{
    SCompositeGeometry g{};
    // A larger zoom shrinks the sampled span, which enlarges the picture: zoom 2 gives 1/32 of the
    // span.
    const float z = 1.0f / std::pow(d.afCompositeZoom[slot], 5.0f);
    float aspect = 0.0f;
    if (d.aiCompositeAutoAspect[slot] == 1) {
        const float mask = static_cast<float>(std::max(1, d.iMaskWidth)) / static_cast<float>(std::max(1, d.iMaskHeight));
        const float picture = static_cast<float>(std::max(1, d.aiCompositeOriginalWidth[slot])) /
                              static_cast<float>(std::max(1, d.aiCompositeOriginalHeight[slot]));
        // The root is needed because the factor multiplies sx and divides sy, so it counts twice
        // in their ratio. A 2:1 mask size over a 1:1 original gives 1.414, and sx / sy = 2.
        aspect = std::sqrt(mask / picture);
    } else {
        aspect = d.afCompositeAspect[slot];
        // Values above 1 are squared (1.5 becomes 2.25) and values below 1 are rooted (0.25
        // becomes 0.5). A squared value stays above 1, so the second test never alters it again.
        if (aspect > 1.0f)
            aspect *= aspect;
        if (aspect < 1.0f)
            aspect = std::sqrt(aspect);
    }
    g.sx = z * aspect;
    g.sy = z / aspect;
    // The offset is proportional to the visible span, so a scroll of 1 shifts the picture by half
    // the image width at any zoom.
    g.ox = 0.5f * g.sx * d.afCompositeScrollH[slot];
    g.oy = 0.5f * g.sy * d.afCompositeScrollV[slot];
    const int ca = MP_UI_GetCheckerBoardColor(50);
    const int cb = MP_UI_GetCheckerBoardColor(60);
    for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 unpack the channels from the highest byte down; x 256 brings a
        // byte to the 16-bit scale, 255 becoming 65280.
        const int shift = 16 - 8 * c;
        g.a[c] = ((ca >> shift) & 0xFF) * 256;
        g.b[c] = ((cb >> shift) & 0xFF) * 256;
    }
    return g;
}

struct SCompositeBlock
{
    SBlock base;
    SCompositeGeometry g;
};

// Each image pixel is mapped back to a position in the picture, sampled there, passed through
// MP_itemp_table and blended in place. The table must already have been filled for this slot by
// MP_Pre_CalcSPEffects_Composite.
void MP_Task_CalcSPEffects_Composite(TaskFuncParams p)
{
    const SCompositeBlock &cb = *static_cast<const SCompositeBlock *>(p.block);
    const SBlock &b = cb.base;
    const SSePa_Data &d = *b.d;
    const SCompositeGeometry &g = cb.g;
    const uint16_t *picture = d.apCompositeImage[b.slot];
    const int mW = d.iMaskWidth, mH = d.iMaskHeight;
    const bool tiling = d.aiCompositeTiling[b.slot] != 0;
    const float invW = 1.0f / static_cast<float>(d.iImageWidth);
    int first = 0, end = 0;
    TaskRows(p, b, &first, &end);
    for (int y = first; y < end; ++y) {
        // Zoom acts about the middle: the image position is centred by -0.5, scaled, then moved
        // back by 0.5 before the scroll is taken off. Image row H / 2 therefore samples the middle
        // of the picture when the scroll is 0.
        const float ty =
            ((static_cast<float>(y) / static_cast<float>(d.iImageHeight) - 0.5f) * g.sy + 0.5f - g.oy) * static_cast<float>(mH);
        uint16_t *v = ResultPixel(d, b.x0, y);
        for (int x = b.x0; x < b.x1; ++x, v += 3) {
            const int m = MaskAt(b, x, y);
            if (m == 0)
                continue;
            // The weight is in units of 1/16384. An intensity word of 16384 with m = 65535 gives
            // 16383, at which the old value's factor 16383 - s reaches 0.
            const int s = (m * b.intensity) >> 16;
            const float tx = ((static_cast<float>(x) * invW - 0.5f) * g.sx + 0.5f - g.ox) * static_cast<float>(mW);
            int t[3];
            // Only the untiled case needs a range test, as the seamless sampler takes positions
            // beyond the picture. The negated comparisons also send a NaN position to the
            // checkerboard instead of the sampler.
            if (tiling) {
                MP_tex2D16intBilinearSeemlessToInt(mW, mH, picture, &t[0], &t[1], &t[2], tx, ty);
            } else if (!(tx >= 0.0f) || tx > static_cast<float>(mW - 1) || !(ty >= 0.0f) ||
                       ty > static_cast<float>(mH - 1)) {
                // Cells are 16 x 16 pixels in image coordinates, so the pattern lines up between
                // separately drawn areas. Pixel (0, 0) takes colour a, (16, 0) takes b and (16,
                // 16) takes a again. These colours bypass the table.
                const int *k = ((x >> 4) & 1) == ((y >> 4) & 1) ? g.a : g.b;
                for (int c = 0; c < 3; ++c)
                    v[c] = static_cast<uint16_t>((v[c] * (16383 - s) + k[c] * s) >> 14);
                continue;
            } else {
                MP_tex2D16intBilinearToInt(mW, mH, picture, &t[0], &t[1], &t[2], tx, ty);
            }
            // The clamp keeps the sampled value a valid table index.
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<uint16_t>((v[c] * (16383 - s) + MP_itemp_table[std::clamp(t[c], 0, 65535)] * s) >> 14);
        }
    }
}

// --- texture -----------------------------------------------------------------

void MP_Task_CalcGradientFromLuminanceMap(TaskFuncParams p)
{
    // The work buffer holds W x H luminance words followed by W x H interleaved pairs of
    // horizontal and vertical gradient, 3 x W x H words in all. Luminance must be complete first,
    // since each row also reads its neighbours above and below.
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const int W = b.d->iImageWidth, H = b.d->iImageHeight;
    const uint16_t *L = b.workOut;
    uint16_t *gradient = b.workOut + static_cast<size_t>(W) * H;
    int first = 0, end = 0;
    TaskRows(p, b, &first, &end);
    for (int y = first; y < end; ++y) {
        // Neighbours are held inside the image, so a border pixel stands in for its own missing
        // neighbour.
        const size_t up = static_cast<size_t>(std::max(0, y - 1)) * W;
        const size_t mid = static_cast<size_t>(y) * W;
        const size_t down = static_cast<size_t>(std::min(H - 1, y + 1)) * W;
        for (int x = b.x0; x < b.x1; ++x) {
            const int l = std::max(0, x - 1), r = std::min(W - 1, x + 1);
            const int gx = (L[up + r] + L[mid + r] + L[down + r]) - (L[up + l] + L[mid + l] + L[down + l]);
            const int gy = (L[down + l] + L[down + x] + L[down + r]) - (L[up + l] + L[up + x] + L[up + r]);
            // The sum of three differences lies within ±196605; after the shift and the bias it is
            // stored as 20480..45055, with 32768 meaning flat. MP_Task_CalcSPEffects_Texture
            // subtracts the same bias.
            gradient[2 * (mid + x)] = static_cast<uint16_t>((gx >> 4) + 32768);
            gradient[2 * (mid + x) + 1] = static_cast<uint16_t>((gy >> 4) + 32768);
        }
    }
}

void MP_TaskPre_CalcSPEffects_Texture(TaskFuncParams p)
{
    const float e = p.ExtraFloat();
    const int end = std::min(p.End(), 65536);
    // For a positive exponent the entries run from 0.5 to 1.5, so the shading factor darkens at
    // low indices and brightens at high ones.
    for (int v = std::max(0, p.First()); v < end; ++v)
        MP_temp_table[v] = (std::pow(static_cast<float>(v) * (1.0f / 65535.0f), e) - 0.5f) + 1.0f;
}

inline int Wrap(int v, int n)
{
    // The remainder keeps the sign of v in C++: -1 % 256 is -1, which the correction turns into
    // 255.
    const int r = v % n;
    return r < 0 ? r + n : r;
}

// Stores the mean of the three texture channels in the middle byte of each relief texel. The outer
// two bytes are left for MP_TaskPreUV_CalcSPEffects_Texture.
void MP_TaskPreUVLum_CalcSPEffects_Texture(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const int tw = b.textureWidth;
    uint8_t *relief = const_cast<uint8_t *>(b.relief);
    for (int y = p.First(); y < p.End(); ++y) {
        const uint8_t *t = b.texture + static_cast<size_t>(y) * tw * 3;
        uint8_t *r = relief + static_cast<size_t>(y) * tw * 3;
        for (int x = 0; x < tw; ++x, t += 3, r += 3)
            r[1] = static_cast<uint8_t>((t[0] + t[1] + t[2]) / 3);
    }
}

void MP_TaskPreUV_CalcSPEffects_Texture(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const int tw = b.textureWidth, th = b.textureHeight;
    // Wider textures use a 9 x 9 window instead of 7 x 7. The larger sum, 36 differences against
    // 21, is offset by one more bit of shift: a steady difference of 10 gives 360 >> 5 = 11 or 210
    // >> 4 = 13.
    const int k = tw >= 500 ? 4 : 3;
    const int sh = k == 4 ? 5 : 4;
    uint8_t *relief = const_cast<uint8_t *>(b.relief);
    // Only the middle byte is read while the loop writes bytes 0 and 2, so rows can run in
    // parallel within one buffer. Wrapping both coordinates keeps the slopes continuous across the
    // tile's borders.
    auto B = [&](int x, int y) { return static_cast<int>(relief[(static_cast<size_t>(Wrap(y, th)) * tw + Wrap(x, tw)) * 3 + 1]); };
    for (int y = p.First(); y < p.End(); ++y) {
        for (int x = 0; x < tw; ++x) {
            int hs = 0, vs = 0;
            for (int dy = -k; dy <= k; ++dy)
                for (int dd = 1; dd <= k; ++dd)
                    hs += B(x + dd, y + dy) - B(x - dd, y + dy);
            for (int dy = 1; dy <= k; ++dy)
                for (int dx = -k; dx <= k; ++dx)
                    vs += B(x + dx, y + dy) - B(x + dx, y - dy);
            uint8_t *r = relief + (static_cast<size_t>(y) * tw + x) * 3;
            // Slopes are stored as 1..255 around 128 for flat; steeper ones are cut off at ±127
            // before the bias.
            r[0] = static_cast<uint8_t>(std::clamp(hs >> sh, -127, 127) + 128);
            r[2] = static_cast<uint8_t>(std::clamp(vs >> sh, -127, 127) + 128);
        }
    }
}

void MP_Task_CalcSPEffects_Texture(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const SSePa_Data &d = *b.d;
    const int i = b.slot;
    const int W = d.iImageWidth, H = d.iImageHeight;
    const float M = static_cast<float>(std::max(W, H));
    const float tw = static_cast<float>(b.textureWidth), th = static_cast<float>(b.textureHeight);
    const float scale = d.afTextureScale[i];
    // Both axes divide by the longer image side, so one texture repeat covers M / (2 x scale)
    // pixels each way: 2000 pixels for a 4000-pixel side at scale 1.
    const float stepX = (tw / M) * scale * 2.0f, stepY = (th / M) * scale * 2.0f;
    const float q = scale * 0.25f + 1.0f;
    // Brightness displaces the lookup: luminance 65535 at distortion 1 moves it by one texture
    // width times q, and luminance 0 leaves it in place.
    const float dX = tw * (1.0f / 65535.0f) * d.afTextureDistortH[i] * q;
    const float dY = th * (1.0f / 65535.0f) * d.afTextureDistortV[i] * q;
    const float st = 0.015259022f * d.afTextureImageStructure[i];
    const float sp = d.afTextureSpecularity[i] * (1.0f / 2048.0f);
    const float luminance = d.afTextureLuminance[i];
    const float cs = d.afTextureColorSource[i];
    const uint16_t *L = b.work;
    const uint16_t *G = b.work + static_cast<size_t>(W) * H;
    int first = 0, end = 0;
    TaskRows(p, b, &first, &end);
    for (int y = first; y < end; ++y) {
        uint16_t *v = ResultPixel(d, b.x0, y);
        for (int x = b.x0; x < b.x1; ++x, v += 3) {
            const int m = MaskAt(b, x, y);
            if (m == 0)
                continue;
            const float a = static_cast<float>((m * b.intensity) >> 14) * (1.0f / 65535.0f);
            const float c[3] = {static_cast<float>(v[0]) * (1.0f / 65535.0f), static_cast<float>(v[1]) * (1.0f / 65535.0f),
                                static_cast<float>(v[2]) * (1.0f / 65535.0f)};
            const size_t at = static_cast<size_t>(y) * W + x;
            const float l = static_cast<float>(L[at]);
            MP_RGBf rgb{}, uv{};
            MP_tex2D8intBilinearSeemlessRGBUV(b.textureWidth, b.textureHeight, b.texture, b.relief, &rgb, &uv,
                                              static_cast<float>(x) * stepX + l * dX, static_cast<float>(y) * stepY + l * dY);
            const float br = (l * (1.0f / 65535.0f) * 1.5f + sp + std::max({c[0], c[1], c[2]})) * luminance;
            const float t[3] = {rgb.r * br, rgb.g * br, rgb.b * br};
            // A black pixel would divide by zero below, so its sum is replaced by a small positive
            // value.
            float sum = c[0] + c[1] + c[2];
            if (!(sum > 0.0f))
                sum = 0.001f;
            // X rescales the pixel's own colour to the texture's total brightness, so at cs = 0
            // the hue of the image is kept. At cs = 1 this term vanishes and the texture's colours
            // are used.
            const float X = (t[0] + t[1] + t[2]) / sum * (1.0f - cs);
            // The difference between the image's slope and the relief's slope. Where both agree it
            // is 0, which gives the strongest highlight.
            const float nx = (static_cast<float>(G[2 * at]) - 32768.0f) * st - (2.0f * uv.r - 1.0f);
            const float ny = (static_cast<float>(G[2 * at + 1]) - 32768.0f) * st - (2.0f * uv.b - 1.0f);
            // The divisor is at least 1, so the index peaks at 65535 for matching slopes; a
            // squared difference of 1 halves it to 32767.
            const int index = static_cast<int>(65535.0f / (nx * nx + ny * ny + 1.0f)) & 0xFFFF;
            const float shade = MP_temp_table[index] * a;
            for (int ch = 0; ch < 3; ++ch)
                v[ch] = ClampWord(c[ch] * (1.0f - a) + (t[ch] * cs + c[ch] * X) * shade);
        }
    }
}

} // namespace

// Fills the shared MP_itemp_table for one slot. Another slot's call overwrites it, so it has to
// run right before that slot's MP_CalcSPEffects_Composite.
void MP_Pre_CalcSPEffects_Composite(const SSePa_Data *d, int slot)
{
    if (!d || slot < 0 || slot >= kSePaCompositeSlots)
        return;
    const float pw = 2.0f - d->afCompositeLuminance[slot];
    // The two branches meet at luminance 1, where e = 1 leaves values unchanged. Luminance 0 gives
    // e = 4 and darkens; luminance 2 gives e = 0.25 and brightens.
    const float e = pw > 1.0f ? pw * pw : (pw - 1.0f) * 0.75f + 1.0f;
    CEngineLocker lock;
    TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    params.SetExtraFloat(e);
    MP_RunTableStage(MP_TaskPre_CalcSPEffects_Composite, params);
}

void MP_CalcSPEffects_Composite(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                                const int *rowmap)
{
    if (!d || slot < 0 || slot >= kSePaCompositeSlots || !d->apCompositeMask[slot] || !d->apCompositeImage[slot] ||
        d->iMaskWidth < 1 || d->iMaskHeight < 1 || x1 <= x0)
        return;
    SCompositeBlock cb;
    cb.base.d = d;
    cb.base.slot = slot;
    cb.base.x0 = x0;
    cb.base.y0 = y0;
    cb.base.x1 = x1;
    cb.base.y1 = y1;
    cb.base.colmap = colmap;
    cb.base.rowmap = rowmap;
    cb.base.mask = d->apCompositeMask[slot];
    cb.base.intensity = IntensityWord(d->afCompositeIntensity[slot]);
    cb.g = CompositeGeometry(*d, slot);
    if (y1 <= y0)
        return;
    // The base block leads the composite block, so the tasks read both.
    MP_RunRowStage(MP_Task_CalcSPEffects_Composite, MP_MakeTaskParams(&cb, nullptr), y1 - y0);
}

void MP_CalcGradientFromLuminanceMap(const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1, int y1, int margin)
{
    RunOnWidenedArea(MP_Task_CalcGradientFromLuminanceMap, d, work, x0, y0, x1, y1, margin);
}

void MP_Pre_CalcSPEffects_Texture(const SSePa_Data *d, int slot)
{
    if (!d || slot < 0 || slot >= kSePaTextureSlots)
        return;
    const float pixels = static_cast<float>(static_cast<int64_t>(d->iImageWidth) * d->iImageHeight);
    // The added 1 keeps the division below defined for an empty mask size, and the 64-bit product
    // avoids overflow on large sizes.
    const float maskPixels = static_cast<float>(static_cast<int64_t>(d->iMaskWidth) * d->iMaskHeight + 1);
    // Higher specularity steepens the curve, confining the highlight to closely matching slopes.
    // With image and mask of equal size, specularity 1 gives about 1.2 and 256 about 52.2.
    const float e = pixels / maskPixels *
                        (255.0f * std::pow((d->afTextureSpecularity[slot] - 1.0f) / 255.0f, 1.5f) + 1.0f) * 0.2f +
                    1.0f;
    CEngineLocker lock;
    TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    params.SetExtraFloat(e);
    MP_RunTableStage(MP_TaskPre_CalcSPEffects_Texture, params);
}

// Builds the relief map that MP_CalcSPEffects_Texture takes as its relief argument, three bytes
// per texel, in the buffer from MP_UpdateBuffer. A null result makes that later call do nothing.
uint8_t *MPPreUV_CalcSPEffects_Texture(const SSePa_Data *d, int slot)
{
    if (!d || slot < 0 || slot >= kSePaTextureSlots)
        return nullptr;
    const MP_TextureView view = MP_GetTextureView(d->aiTextureIdx[slot], 3);
    if (!view)
        return nullptr;
    CEngineLocker lock;
    auto *relief = static_cast<uint8_t *>(MP_UpdateBuffer(static_cast<size_t>(view.width) * view.height * 3));
    if (!relief)
        return nullptr;
    SBlock b;
    b.d = d;
    b.texture = view.Texels8();
    b.textureWidth = view.width;
    b.textureHeight = view.height;
    b.relief = relief;
    MP_RunRowStage(MP_TaskPreUVLum_CalcSPEffects_Texture, MP_MakeTaskParams(&b, nullptr), view.height);
    // This stage reads the brightness of neighbouring rows, so the first one has to finish over
    // the whole texture before it starts.
    MP_RunRowStage(MP_TaskPreUV_CalcSPEffects_Texture, MP_MakeTaskParams(&b, nullptr), view.height);
    return relief;
}

// Needs three earlier results: the luminance and gradients in work, the relief of this slot's
// texture, and MP_temp_table filled by MP_Pre_CalcSPEffects_Texture for the same slot.
void MP_CalcSPEffects_Texture(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, int /*width*/,
                              int /*height*/, const int *colmap, const int *rowmap, const uint16_t *work,
                              const uint8_t *relief)
{
    if (!d || slot < 0 || slot >= kSePaTextureSlots || !d->apTextureMask[slot] || !work || !relief || x1 <= x0 ||
        y1 <= y0)
        return;
    // The view is fetched again by the slot's index, which must still name the texture the relief
    // was built from, because both are sampled with one size.
    const MP_TextureView view = MP_GetTextureView(d->aiTextureIdx[slot], 3);
    if (!view)
        return;
    SBlock b;
    b.d = d;
    b.slot = slot;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.colmap = colmap;
    b.rowmap = rowmap;
    b.mask = d->apTextureMask[slot];
    b.work = work;
    b.relief = relief;
    b.texture = view.Texels8();
    b.textureWidth = view.width;
    b.textureHeight = view.height;
    b.intensity = IntensityWord(d->afTextureIntensity[slot]);
    RunRows(MP_Task_CalcSPEffects_Texture, b);
}
