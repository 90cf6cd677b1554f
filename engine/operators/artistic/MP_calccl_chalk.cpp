// Chalk drawing: chalk dabs sized by the local detail, grained by a chalk
// texture, in the picture's pure hues over a ground of picture and colour.
#include "engine/operators/artistic/MP_calccl_marks.h"

#include "engine/core/MP_calc_atomic.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLayerRow = 6;
constexpr int kGeometryRow = 7;
constexpr int kChalkSlot = 510;
constexpr int kChalkSide = 512;
constexpr float kInv65535 = 1.5259022e-05f;

// Named entries of SMarkValues::values for the chalk drawing.
enum EChalkValue
{
    kLighten = 0,  // int(16384 p[3][0]) as a float
    kExponent = 1, // the detail table's q
    kDabSlider = 2,
    kScale = 3,    // z, texture repetitions across the longer side
    kKeep = 4,     // k, the picture's share in the ground
};

// Usable only while the entry has its SMarkValues hooked into the block; the pointer is null again
// once the drawing stages have run.
const SMarkValues &marksOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->marks;
}

} // namespace

// Largest dab radius in pixels, shrinking to half as the slider fraction goes from 0 to 1. A
// longer side of 2000 gives 40 down to 20; sides up to 350 share the range 7 down to 3.5.
float MP_ChalkDabRadius(int width, int height, float slider)
{
    return ((1.0f - MP_SliderFraction(slider)) * 0.5f + 0.5f)
         * std::max(7.0f, 0.02f * static_cast<float>(std::max(width, height)));
}

int MP_ChalkTextureIndex(float slider) { return MP_ChooseTextureSlot(0, 3, slider); }

// Reduces each smoothed pixel to its hue at full brightness by scaling the largest channel to
// 65535. Without lightening, (20000, 10000, 0) becomes about (65535, 32769, 3). Lightening mixes
// in white first, which makes the hue paler.
void MP_TaskColMap_calcPixelChalkPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int k = static_cast<int>(m.values[kLighten]);
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * block->width * 3;
        const uint16_t *s = m.smoothed + row;
        uint16_t *d = m.colour_map + row;
        for (int x = 0; x < block->width; ++x, s += 3, d += 3) {
            float v[3];
            // The + 1 keeps the length above zero, so a black pixel comes out white instead of
            // dividing by zero. With k within 0 to 16384 the sum before the shift peaks at 65535 *
            // 16384, which fits an int.
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<float>(((k * 65535 + s[c] * (16384 - k)) >> 14) + 1) / 65535.0f;
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            float n[3];
            for (int c = 0; c < 3; ++c)
                n[c] = v[c] / length;
            const float top = std::max({n[0], n[1], n[2]});
            for (int c = 0; c < 3; ++c)
                d[c] = MP_StoreLevel(65535.0f * n[c] / top);
        }
    }
}

// Builds the curve from raw difference to dab strength: weak detail is cut to zero and the rest
// stretched back to the full range. With q = 0.5, levels up to about 2621 (4 percent) give 0 and
// level 16384 gives about 24576.
void MP_TaskDetMapTab_calcPixelChalkPaint(TaskFuncParams params)
{
    const float q = marksOf(params).values[kExponent];
    const int end = std::min(params.End(), 65536);
    for (int i = params.First(); i < end; ++i)
        MP_temp_table[i] = std::max(0.0f, std::pow(static_cast<float>(i) / 65535.0f, q) - 0.2f) / 0.8f * 65535.0f;
}

// Measures local contrast as the summed difference to the eight neighbours, then maps it through
// MP_temp_table, which must be filled beforehand. Neighbours outside the picture are replaced by
// the nearest edge pixel.
void MP_TaskDetMap_calcPixelChalkPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    const auto sum = [&](int x, int y) {
        const uint16_t *s = m.smoothed + (static_cast<size_t>(y) * w + x) * 3;
        return s[0] + s[1] + s[2];
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const int ys[3] = {std::max(0, y - 1), y, std::min(h - 1, y + 1)};
        for (int x = 0; x < w; ++x) {
            const int xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
            const int centre = sum(x, y);
            int D = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    if (i != 1 || j != 1)
                        D += std::abs(centre - sum(xs[i], ys[j]));
            // Shifting by 3 averages over the neighbours and dividing by 3 over the channels, so
            // the index stays within 0 to 65535; a white pixel alone on black reaches the top.
            m.detail_map[static_cast<size_t>(y) * w + x] = MP_StoreLevel(MP_temp_table[(D >> 3) / 3]);
        }
    }
}

// Stamps a dab around each pixel with enough detail, its radius and peak both growing with the
// detail level. Dabs spill into rows of other tasks, but overlaps keep the maximum, so the order
// of stamping doesn't change the result.
void MP_TaskChaMap_calcPixelChalkPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    const float s = MP_ChalkDabRadius(w, h, m.values[kDabSlider]);
    for (int y = params.First(); y < params.End(); ++y)
        for (int x = 0; x < w; ++x) {
            const int o = m.detail_map[static_cast<size_t>(y) * w + x];
            const int r = MP_TruncToInt(static_cast<float>(o) * kInv65535 * s);
            // Flat areas leave no dab, and the division by r * r below needs a radius of at least
            // 1.
            if (r <= 0)
                continue;
            const float inv = 1.0f / static_cast<float>(r * r);
            for (int dy = -r; dy <= r; ++dy) {
                if (y + dy < 0 || y + dy >= h)
                    continue;
                uint16_t *row = m.chalk_map + static_cast<size_t>(y + dy) * w;
                for (int dx = std::max(-r, -x); dx <= std::min(r, w - 1 - x); ++dx) {
                    const int d2 = dx * dx + dy * dy;
                    if (d2 >= r * r)
                        continue;
                    // Falls off with the squared distance: a level of 40000 with r = 12 gives
                    // about 30000 six pixels from the centre.
                    const int v = static_cast<int>((1.0f - static_cast<float>(d2) * inv) * static_cast<float>(o));
                    // Dabs of tasks running at the same time meet here.
                    MP_AtomicMax16(row + x + dx, static_cast<uint16_t>(v));
                }
            }
        }
}

// Multiplies the dabs by the chalk grain in place, so a second run would darken the map again.
// Both axes divide by the longer side to keep the grain unstretched: 1000 x 500 with z = 2 and a
// 512 texture spans -512 to 512 across and -512 to 0 down, which relies on the sampler wrapping.
void MP_TaskTextChaMap_calcPixelChalkPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    const float side = static_cast<float>(std::max(w, h));
    const float z = m.values[kScale];
    const int tw = m.texture_width, th = m.texture_height;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *row = m.chalk_map + static_cast<size_t>(y) * w;
        const float v = (static_cast<float>(y) / side - 0.5f) * static_cast<float>(th) * z;
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) / side - 0.5f) * static_cast<float>(tw) * z;
            const int t = MP_tex2D8intBilinearSeemlessGToInt(tw, th, m.texture8, u, v);
            // With t up to 65535, dropping two bits first keeps the product within a signed int.
            // Full grain takes 65535 to 65531.
            row[x] = static_cast<uint16_t>(((t >> 2) * row[x]) >> 14);
        }
    }
}

// Lays the hues over the ground with the chalk map as coverage. The result overwrites the smoothed
// picture, so the hue and detail stages, which read that buffer, must be finished before. The
// ground uses the unsmoothed source.
void MP_TaskToImage_calcPixelChalkPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const float k = m.values[kKeep];
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        const size_t row = static_cast<size_t>(y) * block->width;
        for (int x = 0; x < block->width; ++x, s += step) {
            const float c = static_cast<float>(m.chalk_map[row + x]) / 65535.0f;
            const uint16_t *colour = m.colour_map + (row + x) * 3;
            uint16_t *d = m.smoothed + (row + x) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const float ground = static_cast<float>(s[ch]) * k + m.colour[ch] * 65535.0f * (1.0f - k);
                d[ch] = MP_StoreLevel(static_cast<float>(colour[ch]) * c + ground * (1.0f - c));
            }
        }
    }
}

void MP_TaskLayer_calcPixelChalkPaint(TaskFuncParams params) { MP_TaskLayerComposite(params); }

// Draws into its own buffers and touches dst only in the last step, so a cancel before that
// returns 0 with dst unwritten. The texture is looked up first: without a fitting one even an
// empty picture returns -1.
MP_MARK_ENTRY(MP_calcPixelChalkPaint)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int index = MP_ChalkTextureIndex(p->p[0][0]);
    // The sampler reads 8-bit texels and wraps on a 512 x 512 texture: a
    // slot of another size or texel size is no chalk texture.
    const MP_TextureView texture = MP_GetTextureView(kChalkSlot + index, 3, kChalkSide, kChalkSide);
    if (!texture)
        return -1;
    if (w <= 0 || h <= 0)
        return 0;
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 smoothed = MP_Malloc16(pixels * 3);
    MP_Buffer16 colourMap = MP_Malloc16(pixels * 3);
    MP_Buffer16 detailMap = MP_Malloc16(pixels);
    MP_Buffer16 chalkMap = MP_Malloc16(pixels);
    if (!smoothed || !colourMap || !detailMap || !chalkMap)
        return -1;

    // The smoothing: the min/max filter at full strength, flat curve, no
    // layer method and no region shapes. Without it the chalk would be drawn
    // from undefined values: its failure fails the run, nothing written.
    MP_Params smooth = *p;
    smooth.p[0][0] = 1.0f;
    for (int i = 0; i < 6; ++i) {
        smooth.p[1][2 * i] = 0.2f * static_cast<float>(i);
        smooth.p[1][2 * i + 1] = 1.0f;
    }
    smooth.p[2][0] = 0.0f;
    smooth.p[2][1] = 100.0f;
    std::fill(std::begin(smooth.p[3]), std::end(smooth.p[3]), 0.0f);
    smooth.geometry_needed = 0;
    if (MP_calcPixelDeNoiseMinMax(width, height, src, smoothed.get(), srcItemSize, 6, &smooth) != 0)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    SMarkValues m;
    m.smoothed = smoothed.get();
    m.colour_map = colourMap.get();
    m.detail_map = detailMap.get();
    m.chalk_map = chalkMap.get();
    m.texture8 = texture.Texels8();
    m.texture_width = texture.width;
    m.texture_height = texture.height;
    m.values[kLighten] = static_cast<float>(MP_TruncToInt(16384.0f * MP_SliderFraction(p->p[3][0])));
    // The exponent drops from 0.9 at slider fraction 0 to 0.25 at 1; a lower one lifts faint
    // detail, so more of the picture gets dabs.
    m.values[kExponent] = (1.0f - std::sqrt(MP_SliderFraction(p->p[1][0]))) * 0.65f + 0.25f;
    m.values[kDabSlider] = MP_SliderFraction(p->p[2][0]);
    // A fraction of 0.5 gives 12 repetitions, or 4.8 for textures 1 and 2.
    m.values[kScale] = (20.0f * MP_SliderFraction(p->p[2][0]) + 2.0f) * (index == 1 || index == 2 ? 0.4f : 1.0f);
    m.values[kKeep] = MP_SliderFraction(p->p[4][0]);
    for (int c = 0; c < 3; ++c)
        m.colour[c] = MP_SliderFraction(p->p[5][2 + c]);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.marks = &m;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunBlockStage(MP_TaskColMap_calcPixelChalkPaint, params, h, false);
    MP_RunTableStage(MP_TaskDetMapTab_calcPixelChalkPaint, params);
    MP_RunBlockStage(MP_TaskDetMap_calcPixelChalkPaint, params, h, false);
    // The dab stage keeps the larger of old and new value, so leftover contents would show up as
    // chalk.
    std::memset(chalkMap.get(), 0, pixels * sizeof(uint16_t));
    MP_RunBlockStage(MP_TaskChaMap_calcPixelChalkPaint, params, h, true);
    MP_RunBlockStage(MP_TaskTextChaMap_calcPixelChalkPaint, params, h, false);

    uint16_t *map = chalkMap.get();
    const uint16_t G = pixels > 0 ? *std::max_element(map, map + pixels) : 0;
    // Scales the strongest mark to full level: a maximum of 13107 gives a factor of 5. With a
    // maximum of 0 the map holds only zeros, which any finite factor preserves, and the division
    // by zero is avoided.
    const float F = G == 0 ? 999.99994f : 1.0f / (static_cast<float>(G) * kInv65535);
    for (size_t i = 0; i < pixels; ++i)
        map[i] = MP_StoreLevel(static_cast<float>(map[i]) * F);

    MP_RunBlockStage(MP_TaskToImage_calcPixelChalkPaint, params, h, false);
    // m is a local of this call, while the block refers to TaskParamsV, so the pointer must not
    // stay behind.
    block.marks = nullptr;
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    if (MP_IsFullBlend(p, kLayerRow)) {
        // Hands the finished drawing to the layer stage; it is unhooked afterwards because
        // smoothed belongs to this call.
        block.working = smoothed.get();
        MP_SetLayerFields(block, p, kLayerRow);
        TaskFuncParams blend = params;
        blend.SetExtraInt(kGeometryRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelChalkPaint, blend, h, false);
        block.working = nullptr;
    } else {
        MP_RunCopyStage(dst, smoothed.get(), pixels * 6);
    }
    return 0;
}
