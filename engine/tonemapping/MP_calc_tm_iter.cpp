/*
 * Runs four iterative tone-mapping operators by alternating a Fattal step with a soft contrast or
 * soft detail step on a private work picture. The entry functions pass their kind to runIterative,
 * which derives the settings of each iteration and writes them into a fresh copy of the caller's
 * record. The steps share the luminance buffer, the colour map and the global TaskParamsV, so they
 * run strictly one after another. After the last iteration the source is mixed back in by the
 * curve of row 5, and the result is then blended or copied into the destination, which is not
 * written before that point.
 */
#include "engine/tonemapping/MP_calc_tm_iter.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"
#include "engine/tonemapping/MP_calc_tm.h"
#include "engine/tonemapping/MP_calc_tm_tables.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows of the caller's record that the steps must not see: runIterative replaces them in its copy
// and applies the caller's own values once, after the last iteration.
constexpr int kMaskRow = 5;
constexpr int kLayerRow = 6;
constexpr int kGeometryRow = 7;

// Rows of the soft steps' records.
constexpr int kSoftCurveRow = 2;
// In the Fattal step rows 2 to 4 carry licomp, macro and micro detail, so one set of values cannot
// serve both steps.
constexpr int kSoftLayerRow = 3;
constexpr int kSoftGeometryRow = 4;

bool isHD(MP_TMiterKind kind) { return kind == MP_TMiterKind::HDbrillance || kind == MP_TMiterKind::HDcontrast; }
// Decides which soft step follows the Fattal step and whether the strength moves above or below
// 0.5.
bool isContrast(MP_TMiterKind kind) { return kind == MP_TMiterKind::HDcontrast || kind == MP_TMiterKind::contrast; }

// ---- Soft steps ---------------------------------------------------------------

struct SSoftStages
{
    // Selects the strength mapping, the guide blur and the way progress is reported, besides the
    // four tasks below.
    bool contrast;
    MP_TaskFunction table;
    // Fills the signed 16-bit guide plane, which is blurred before the layer task uses it.
    MP_TaskFunction guide;
    MP_TaskFunction reduced;
    MP_TaskFunction full;
};

const SSoftStages kSoftContrast{true, MP_TaskPre1_calcPixelSoftContrast, MP_TaskPre2_calcPixelSoftContrast,
                                MP_TaskLayer_calcPixelSoftContrastReduced, MP_TaskLayer_calcPixelSoftContrast};
const SSoftStages kSoftDetail{false, MP_TaskPre1_calcPixelSoftDetail, MP_TaskPre2_calcPixelSoftDetail,
                              MP_TaskLayer_calcPixelSoftDetailReduced, MP_TaskLayer_calcPixelSoftDetail};

// Changes the picture in place: colour map, tables, guide plane, blur of the guide, then the layer
// task. Null buffers give -1, whereas an empty size or a null picture or record counts as nothing
// to do and gives 0.
int runSoftStep(const SSoftStages &s, unsigned width, unsigned height, uint16_t *picture, unsigned srcItemSize,
                unsigned dstItemSize, MP_Params *p, uint16_t *luminance, uint16_t *colourMap)
{
    // runIterative already holds this lock when it calls here, so the lock has to allow a second
    // entry by the same thread.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!luminance || !colourMap) {
        if (!s.contrast)
            C_AddMessage(_category, _progressstart + _progressdelta);
        return -1;
    }
    if (w <= 0 || h <= 0 || !picture || !p)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kSoftGeometryRow, p) != 0)
        return -1;
    // A map whose blur failed holds unsmoothed proportions: the step then
    // weighs by the record's luminance weights, as the one-pass operators do.
    const uint16_t *map = nullptr;
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
        && MP_calcTMcalcColmap(picture, colourMap, w, h, static_cast<int>(srcItemSize), static_cast<int>(dstItemSize),
                               p->p[0][0])
               == 0)
        map = colourMap;

    // The luminance buffer doubles as the guide plane, which destroys the luminance of the
    // preceding Fattal step; the next Fattal step builds it anew. Access through the signed
    // counterpart of the same integer type is allowed by the aliasing rules.
    auto *guide = reinterpret_cast<int16_t *>(luminance);
    STaskParamsV &block = TaskParamsV;
    // Clears what the Fattal step left in the shared block.
    block = STaskParamsV{};
    block.SetPictures(width, height, picture, picture, dstItemSize, dstItemSize);
    // Both mappings put the neutral strength at 0.5. A contrast step with 0.4 gets 8 * 0.4 - 4 =
    // -0.8, a detail step with 0.7 gets 2 * 0.7 - 1 = 0.4.
    block.soft_strength = s.contrast ? 8.0f * p->p[1][0] - 4.0f : 2.0f * p->p[1][0] - 1.0f;
    block.colour_map = map;
    block.guide_plane = guide;
    // The parameters carry the address of the block, so the layer fields set further down still
    // reach the layer task.
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(s.table, params);
    MP_RunBlockStage(s.guide, params, h, false);
    // A cancelled guide stage may have left rows unwritten, so the guide is neither blurred nor
    // applied. The result is still 0; runIterative queries the cancel request itself.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;

    const MP_SoftGuideBlur blur = s.contrast ? MP_calcSoftContrastGuideBlur(p, w, h) : MP_calcSoftDetailGuideBlur(p, w, h);
    MP_BlurSoftGuidePlane(guide, w, h, blur, true);

    MP_SetLayerFields(block, p, kSoftLayerRow);
    const MP_TaskFunction task = MP_IsFullBlend(p, kSoftLayerRow) ? s.full : s.reduced;
    if (s.contrast) {
        MP_RunMainPass(task, params, h, 8);
    } else {
        MP_RunBlockStage(task, params, h, false);
        // The block stage is followed by an explicit message for the end of this step's share; the
        // contrast branch sends none of its own.
        C_AddMessage(_category, _progressstart + _progressdelta);
    }
    return 0;
}

// ---- The iterations -----------------------------------------------------------

// Six points (0.2 j, y_j) in row `row`.
void setPoints(MP_Params &q, int row, const float (&y)[6])
{
    for (int j = 0; j < 6; ++j) {
        q.p[row][2 * j] = 0.2f * static_cast<float>(j);
        q.p[row][2 * j + 1] = y[j];
    }
    // Pins the last x to exactly 1, whatever the product above rounds to.
    q.p[row][10] = 1.0f;
}

void clearRow(MP_Params &q, int row) { std::fill(std::begin(q.p[row]), std::end(q.p[row]), 0.0f); }

// Returns -1 when a buffer, a step or the geometry fails, and 0 on success, on cancellation and on
// empty or null input. A failure or a cancellation noticed in the loop leaves dst untouched,
// because the steps write only to the work picture.
int runIterative(MP_TMiterKind kind, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0 || !src || !dst || !p)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_Buffer16 luminance = MP_Malloc16(pixels);
    MP_Buffer16 colourMap = MP_Malloc16(pixels * 3);
    MP_Buffer16 work = MP_Malloc16(pixels * (dstItemSize / sizeof(uint16_t)));
    if (!luminance || !colourMap || !work)
        return -1;

    // Restored on failure only: a finished call leaves the reduced share, as
    // the steps' progress is measured in it.
    const float start = _progressstart;
    const float delta = _progressdelta;
    const int iterations = MP_TMiterIterations(kind);
    // One share per step: 10 iterations of two steps make 20 shares, 4 iterations make 8.
    _progressdelta = isHD(kind) ? _progressdelta / 20.0f : _progressdelta * 0.125f;
    auto fail = [&] {
        _progressstart = start;
        _progressdelta = delta;
        return -1;
    };

    // Contrast kinds pair with the detail step and brillance kinds with the contrast step. Both
    // functions need the same signature for this choice.
    const auto second = isContrast(kind) ? MP_ITER_calcPixelSoftDetail : MP_ITER_calcPixelSoftContrast;
    MP_Params step;
    for (int i = 1; i <= iterations; ++i) {
        const MP_TMiterStepSettings settings = MP_calcTMiterStepSettings(kind, i, p->p[1][0]);
        // The copy is renewed in every iteration because the soft step overwrites rows 0 to 4,
        // from which the next Fattal step must again read the caller's radius, strength and detail
        // values.
        step = *p;
        const float level[6] = {settings.fattalLevel, settings.fattalLevel, settings.fattalLevel,
                                settings.fattalLevel, settings.fattalLevel, settings.fattalLevel};
        // A flat curve, for instance 0.1 at all six points for HDbrillance. The caller's curve in
        // this row is applied once by MP_TMiterSplineBlend.
        setPoints(step, kMaskRow, level);
        step.p[kLayerRow][0] = 0.0f;
        step.p[kLayerRow][1] = 100.0f;
        clearRow(step, kGeometryRow);
        // The work picture holds nothing before the first step has written
        // it: a step that fails must not let it through to the destination.
        const uint16_t *in = i == 1 ? src : work.get();
        // Only the first iteration reads the source and its pixel size; later ones read and write
        // the work picture, which has the destination's pixel size.
        if (MP_ITER_calcPixelTMfattal(width, height, in, work.get(), i == 1 ? srcItemSize : dstItemSize, dstItemSize,
                                      &step, luminance.get(), colourMap.get())
            != 0)
            return fail();
        _progressstart += _progressdelta;

        // From here the record is laid out for the soft step, so this must stay after the Fattal
        // call.
        step.p[0][0] = settings.radius;
        step.p[1][0] = settings.strength;
        setPoints(step, kSoftCurveRow, settings.curve);
        step.p[kSoftLayerRow][0] = 0.0f;
        step.p[kSoftLayerRow][1] = 100.0f;
        clearRow(step, kSoftGeometryRow);
        if (second(width, height, work.get(), work.get(), dstItemSize, dstItemSize, &step, luminance.get(),
                   colourMap.get())
            != 0)
            return fail();
        _progressstart += _progressdelta;
        // A cancelled step dropped its tasks: the work picture is unfinished.
        if (MP_UI_GetIsCalculatingCancelRequest() != 0)
            return 0;
    }

    // Must follow the loop, since it compares the finished work picture with the untouched source.
    MP_TMiterSplineBlend(width, height, src, work.get(), p);
    // The steps prepared only cleared geometry rows; the final blend weighs by the caller's shapes
    // and needs this row prepared first.
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return fail();
    if (MP_IsFullBlend(p, kLayerRow)) {
        STaskParamsV &block = TaskParamsV;
        block = STaskParamsV{};
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.working = work.get();
        MP_SetLayerFields(block, p, kLayerRow);
        MP_RunBlockStage(MP_Task_calcPixelTMiterblend, MP_MakeTaskParams(&block, p), h, false);
    } else {
        // With no layer blending to do, the work picture is the result; both have the same pixel
        // size.
        std::memcpy(dst, work.get(), pixels * dstItemSize);
    }
    return 0;
}

} // namespace

int MP_TMiterIterations(MP_TMiterKind kind) { return isHD(kind) ? 10 : 4; }

// Derives k from the strength s and turns it into an offset from 0.5. For s = 1, brillance gets k
// = 0.1 and strength 0.4, while contrast gets k = 0.5 and strength 1.0. The HD kinds divide k by
// 2.5, so their 10 iterations add up to the same total as 4 undivided ones.
MP_TMiterStepSettings MP_calcTMiterStepSettings(MP_TMiterKind kind, int iteration, float s)
{
    MP_TMiterStepSettings out{};
    const float base = 0.01f + 0.99f * s;
    const float fi = static_cast<float>(iteration);
    switch (kind) {
    case MP_TMiterKind::HDbrillance:
        out.k = base * 0.1f / 2.5f;
        out.fattalLevel = 0.1f;
        break;
    case MP_TMiterKind::HDcontrast:
        out.k = 0.5f * base / 2.5f;
        out.fattalLevel = 0.16f;
        break;
    case MP_TMiterKind::brillance:
        out.k = base * 0.1f;
        out.fattalLevel = 0.25f;
        break;
    case MP_TMiterKind::contrast:
        out.k = 0.5f * base;
        out.fattalLevel = 0.4f;
        break;
    }
    // Grows linearly and ends at 3.0 for both counts: 0.3, 0.6 and so on for HD, 0.75, 1.5, 2.25,
    // 3.0 otherwise.
    out.radius = isHD(kind) ? fi / 10.0f * 3.0f : fi * 0.25f * 3.0f;
    // std::min keeps the cap for a NaN strength too.
    const float capped = std::min(0.5f, out.k);
    if (isContrast(kind)) {
        out.strength = 0.5f + capped;
        const float curve[6] = {1.0f, 0.9f, 0.65f, 0.35f, 0.1f, 0.0f};
        std::copy(std::begin(curve), std::end(curve), out.curve);
    } else {
        out.strength = 0.5f - capped;
        const float curve[6] = {0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f};
        std::copy(std::begin(curve), std::end(curve), out.curve);
    }
    return out;
}

// The source argument is ignored: the picture must already be in dst and is changed there.
int MP_ITER_calcPixelSoftContrast(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                                  uint16_t *colourMap)
{
    return runSoftStep(kSoftContrast, width, height, dst, srcItemSize, dstItemSize, p, luminance, colourMap);
}

int MP_ITER_calcPixelSoftDetail(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                                uint16_t *colourMap)
{
    return runSoftStep(kSoftDetail, width, height, dst, srcItemSize, dstItemSize, p, luminance, colourMap);
}

// Mixes the source back into work by a curve over the source's luminance. When all six curve
// values exceed 0.999 the work picture counts fully everywhere and stays as it is.
void MP_TMiterSplineBlend(unsigned width, unsigned height, const uint16_t *src, uint16_t *work, MP_Params *p)
{
    CEngineLocker lock;
    bool all = true;
    for (int j = 0; j < 6; ++j)
        all = all && p->p[kMaskRow][2 * j + 1] > 0.999f;
    if (all || width == 0 || height == 0)
        return;
    // Goes before the row task, which takes its weights from MP_temp2_table.
    MP_RunTMiterMaskingStage(p);
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, work, 6, 6);
    MP_RunBlockStage(MP_Task_calcPixelTMiterSplineBlend, MP_MakeTaskParams(&block, p), static_cast<int>(height),
                     false);
}

MP_HOT_TASK void MP_Task_calcPixelTMiterSplineBlend(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // Scaling by 16383 and shifting by 14 keeps the index in 16 bits for weights that sum to at
    // most 1: a channel of 65535 with weight 1 gives 65531.
    const int64_t wr = MP_TruncToInt(16383.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16383.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16383.0f * p->lumb);
    const size_t ss = block->SourceStep();
    const size_t ds = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += ss, d += ds) {
            const int L = static_cast<int>(((wr * s[0] + wg * s[1] + wb * s[2]) >> 14) & 0xFFFF);
            const int64_t m = MP_TruncToInt(16384.0f * MP_temp2_table[L]);
            for (int c = 0; c < 3; ++c) {
                // A weight m of 16384 keeps the work value and 0 restores the source. With source
                // 10000, work 20000 and a table value of 0.25, m is 4096 and the result 12500.
                const int64_t v = (int64_t{s[c]} * (16384 - m) + int64_t{d[c]} * m) >> 14;
                d[c] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
            }
        }
    }
}

// Blends the work picture over the source by layer method, opacity and shape weight, and writes
// only the destination rows of its range.
MP_HOT_TASK void MP_Task_calcPixelTMiterblend(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // The work picture was allocated with the destination's pixel size, so it is walked with the
    // destination step.
    const size_t ws = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *work = block->working + static_cast<size_t>(y) * static_cast<size_t>(block->width) * ws;
        for (int x = 0; x < block->width; ++x, work += ws) {
            const float o = MP_Shapes::ShapeWeight(p, block, x, y);
            MP_FinishPixel(block->SourcePixel(x, y), MP_LoadPixel(work), block->layer_method, block->opacity, o,
                           block->DestinationPixel(x, y));
        }
    }
}

int MP_calcPixelTMiterHDbrillance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runIterative(MP_TMiterKind::HDbrillance, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelTMiterHDcontrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runIterative(MP_TMiterKind::HDcontrast, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelTMiterbrillance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runIterative(MP_TMiterKind::brillance, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelTMitercontrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runIterative(MP_TMiterKind::contrast, width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_RegisterIterativeToneMapping()
{
    MP_RegisterKernel("MP_calcPixelTMiterHDbrillance", MP_calcPixelTMiterHDbrillance);
    MP_RegisterKernel("MP_calcPixelTMiterHDcontrast", MP_calcPixelTMiterHDcontrast);
    MP_RegisterKernel("MP_calcPixelTMiterbrillance", MP_calcPixelTMiterbrillance);
    MP_RegisterKernel("MP_calcPixelTMitercontrast", MP_calcPixelTMitercontrast);
}
