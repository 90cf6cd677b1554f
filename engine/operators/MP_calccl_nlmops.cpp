// The entries of the non-local-means operators: luminance (sharpening and
// denoising, HD, UHD and iterated), colour, and masked by the detail of the
// source. The operators differ only in their rows, tables and tasks.
#include "engine/operators/MP_calccl_nlm.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Only the colour operators pass this pair of tables; the luminance ones bring theirs in op. A
// radius r spans a diamond of 2r^2 + 2r + 1 pixels, so patch radius 2 compares 13 pixels and
// search radius 10 visits up to 221 candidates: the cost grows with the square of the radius.
constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Rows of the masked operators.
constexpr int kMaskSensitivityRow = 2;
constexpr int kMaskBlurRow = 3;
constexpr int kMaskBiasRow = 4;
constexpr int kMaskInvertRow = 5;
constexpr int kMaskShowRow = 6;

// Rows of the colour operators.
constexpr int kColourStrengthRow = 0;
constexpr int kColourQualityRow = 1;
constexpr int kColourCurveRow = 2;
constexpr int kColourLayerRow = 3;
constexpr int kColourGeometryRow = 4;

// Detail bias e = sign(b - 0.5) ((b - 0.5) 2)^2.
float detailBias(float b)
{
    // Squaring loses the sign, so it is put back separately. The curve is flat around the middle:
    // 0.5 gives 0, 0.75 gives 0.25, 0.25 gives -0.25, and the ends 0 and 1 give -1 and 1.
    const float d = b - 0.5f;
    const float sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
    return sign * ((d * 2.0f) * (d * 2.0f));
}

// The float copy of a width x height picture and the region shapes of the
// geometry row; null when either cannot be had.
float *prepareEntry(int w, int h, int geometryRow, MP_Params *p)
{
    // The copy is only borrowed; no caller here frees it. Without it the region shapes are not
    // prepared at all.
    float *copy = MP_NlmFloatCopyBuffer(w, h);
    if (!copy || MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
        return nullptr;
    return copy;
}

// Tables, float copy and patch tasks of a luminance operator; the block's
// pictures are set.
void runLumStages(const MP_NlmLumOperator &op, STaskParamsV &block, MP_Params *p, float *copy, int w, int h)
{
    block.filter_width = MP_NlmFilterWidth(0.09f, p->p[op.strengthRow][0], p->previewscalingfactor);
    // Must not be 0, as the patch weights divide by its square. At 1 the centre weighs 1, a direct
    // neighbour about 0.37 and a diagonal one about 0.14.
    block.patch_weight_width = 1.0f;
    block.float_copy = copy;
    block.curve_row = op.curveRow;
    block.geometry_row = op.geometryRow;
    // The params refer to the block by pointer, so the layer fields and radii set further down
    // still reach the patch tasks.
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The patch tasks look weights up in the tables and read neighbours on every side of a pixel,
    // so the tables and the whole float copy have to be finished before any of them starts.
    MP_RunTableStage(op.tables, params);
    MP_RunRowStage(op.floatCopy, params, h);

    const bool full = MP_IsFullBlend(p, op.layerRow);
    MP_SetLayerFields(block, p, op.layerRow);
    const MP_NlmQuality quality = MP_NlmQualityOf(p->p[op.qualityRow][0], op.patch, op.search);
    block.patch_radius = quality.patch_radius;
    block.search_radius = quality.search_radius;
    MP_TaskFunction task;
    // The patch radius is a template parameter of the patch window, hence a task for each radius.
    // Every radius other than 1 takes the k2 task.
    if (block.patch_radius == 1)
        task = full ? op.k1 : op.k1Reduced;
    else
        task = full ? op.k2 : op.k2Reduced;
    MP_RunNlmColumnBlocks(task, params, w, h, op.blockUnit);
    // The block outlives this call and must not keep a pointer to the copy.
    block.float_copy = nullptr;
}

} // namespace

int MP_RunNlmLumOperator(const MP_NlmLumOperator &op, unsigned width, unsigned height, const uint16_t *src,
                         uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Held until return, because the parameter block and the lookup tables are shared between
    // operators.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // An empty picture counts as success and leaves dst untouched. The test also catches sizes
    // that turn negative in the conversion to int.
    if (w <= 0 || h <= 0)
        return 0;
    float *copy = prepareEntry(w, h, op.geometryRow, p);
    if (!copy)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    runLumStages(op, block, p, copy, w, h);
    return 0;
}

// Writes S + k (T - S) for each channel, with S the source, T the processed picture and k the mask
// times the gain, where 16384 stands for 1. Rows outside the picture are cut off, so a range
// beyond it does nothing.
void MP_TaskNlmMaskBlend(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const bool geometry = p->geometry_needed != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // 64-bit products: strengths above 4/3 would overflow k (T - S) in 32 bits.
    const int64_t gm = MP_TruncToInt(256.0f * block->mask_gain);
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), block->height);
    for (int y = yBegin; y < yEnd; ++y) {
        const uint16_t *s = block->SourceRow(y);
        // The processed picture and the mask are packed without padding, three values and one
        // value per pixel, whereas source and destination step by their own item sizes.
        const uint16_t *t = block->second_picture + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
        const uint16_t *m = block->mask + static_cast<size_t>(y) * static_cast<size_t>(w);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, s += srcStep, t += 3, d += dstStep) {
            // Outside every region shape the processed picture holds the
            // converted source, and a gain above 1 would still pull the
            // pixel a level or two towards it: such pixels are written as
            // every operator writes them.
            if (geometry && !(MP_calcGeometryMethodOpacity(x, y, w, block->height, block->geometry_row, p) > 0.0f)) {
                // The pointers advance in the loop header, so skipping the blend keeps all of them
                // on the same pixel.
                MP_WriteSourcePixel(s, d);
                continue;
            }
            // With gain 1 a mask of 65535 gives k = 16383, just under a full replacement. With
            // gain 1.75, gm is 448 and k = 28671.
            const int64_t k = (gm * m[x]) >> 10;
            for (int c = 0; c < 3; ++c) {
                const int64_t v = s[c] + ((k * (static_cast<int64_t>(t[c]) - s[c])) >> 14);
                // A gain above 1 overshoots T, so the result can leave the 16-bit range: S = 1000,
                // T = 2000 and k = 28671 give 2749.
                d[c] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
            }
        }
    }
}

int MP_RunNlmMaskedOperator(const MP_NlmLumOperator &op, MP_TaskFunction blend, unsigned width, unsigned height,
                            const uint16_t *src, uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize,
                            MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_Buffer16 processed = MP_Malloc16(pixels * 3);
    float *copy = processed ? prepareEntry(w, h, op.geometryRow, p) : nullptr;
    if (!copy)
        return -1;

    // The operator into a picture of its own: layer and region-shape blend
    // apply to that picture.
    const float strength = p->p[op.strengthRow][0];
    STaskParamsV &block = TaskParamsV;
    // Clears whatever an earlier operator left in the shared block before this one fills it.
    block = STaskParamsV{};
    block.SetPictures(width, height, src, processed.get(), srcItemSize, 6);
    runLumStages(op, block, p, copy, w, h);
    // One set of params serves all the stages below; each stage sees the block as it stands when
    // it runs, so the order of the assignments between them matters.
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    // The detail mask of the source.
    MP_Buffer16 luminance = MP_Malloc16(pixels);
    MP_Buffer16 detail = MP_Malloc16(pixels);
    if (!luminance || !detail)
        return -1;
    MP_Buffer16 colourMap;
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()))
        colourMap = MP_Malloc16(pixels * 3);
    // The colour map is optional: if its allocation or calculation fails, the mask is built with a
    // null map and the operator goes on.
    const uint16_t *map = nullptr;
    if (colourMap && MP_calcTMcalcColmap(src, colourMap.get(), w, h, static_cast<int>(srcItemSize),
                                         static_cast<int>(dstItemSize), strength) == 0)
        map = colourMap.get();

    // From here the caller's dst is the target and the processed picture becomes an input. This
    // has to wait until the patch tasks have written the processed picture.
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.second_picture = processed.get();
    block.luminance = luminance.get();
    block.mask = detail.get();
    block.colour_map = map;
    int minima[MP_MASK_MAX_PARTS];
    int maxima[MP_MASK_MAX_PARTS];
    block.min_list = minima;
    block.max_list = maxima;
    block.detail_value = p->p[kMaskSensitivityRow][0];
    block.tone_bias = detailBias(p->p[kMaskBiasRow][0]);
    block.mask_gain = 1.0f; // the detail stage stores the mask as it is
    MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, params, h);
    MP_RunRowStage(MP_TaskPreDetf323x3_calcPixelMask, params, h);
    MP_StretchMask(params, h);

    // Smoothing draws the extremes of the mask together, so it is stretched a second time. A row
    // value of 0.2 at preview scale 0.5 asks for a smoothing of 5.
    MP_SmoothMask(w, h, detail.get(), p->p[kMaskBlurRow][0] * 50.0f * p->previewscalingfactor);
    MP_StretchMask(params, h);
    // Acts as a switch that turns on at about 0.6: 0.5 gives 0.9, which truncates to 0, while 0.7
    // gives 1.1 and inverts.
    if (MP_TruncToInt(p->p[kMaskInvertRow][0] + 0.4f) != 0)
        MP_RunRowStage(MP_TaskPreDetInvert_calcPixelMask, params, h);

    // Set only now, since the detail stage needed a gain of 1. Strength 0 keeps the gain at 1 and
    // strength 1 raises it to 1.75.
    block.mask_gain = 0.75f * strength + 1.0f;
    block.geometry_row = op.geometryRow;
    MP_RunBlockStage(blend, params, h, false);

    // Limited before the conversion, so a large row value cannot overflow the int; 0.5 gives 8192.
    // Results of 2 or less, such as 1 from 0.0001, show nothing. The stage follows the blend,
    // which would otherwise overwrite what it draws.
    const float show = 16384.0f * p->p[kMaskShowRow][0];
    const int m = show > 0.0f ? MP_TruncToInt(std::min(show, 16384.0f)) : 0;
    if (m > 2) {
        block.show_value = m;
        block.geometry_row = op.geometryRow;
        MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, params, h);
    }
    return 0;
}

int MP_RunNlmColourOperator(const MP_NlmColourOperator &op, unsigned width, unsigned height, const uint16_t *src,
                            uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    float *copy = prepareEntry(w, h, kColourGeometryRow, p);
    if (!copy)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.filter_width = MP_NlmFilterWidth(0.27f, p->p[kColourStrengthRow][0], p->previewscalingfactor);
    block.patch_weight_width = 1.0f;
    block.float_copy = copy;
    block.curve_row = kColourCurveRow;
    block.geometry_row = kColourGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(op.tables, params);
    MP_RunRowStage(op.floatCopy, params, h);

    const bool full = MP_IsFullBlend(p, kColourLayerRow);
    MP_SetLayerFields(block, p, kColourLayerRow);
    const MP_NlmQuality quality = MP_NlmQualityOf(p->p[kColourQualityRow][0], kHDPatch, kHDSearch);
    // The operator has one full and one reduced task for both patch radii, so the radius is not
    // used to choose between them here but travels in the block.
    block.patch_radius = quality.patch_radius;
    block.search_radius = quality.search_radius;
    MP_RunNlmRowBlocks(full ? op.full : op.reduced, params, h, quality.index);
    block.float_copy = nullptr;
    return 0;
}
