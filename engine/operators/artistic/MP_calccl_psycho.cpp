/*
 * Turns the hue of a pixel by an amount that depends on its luminance, shifts its saturation and
 * mixes the result back through a curve mask. The entry point takes the engine lock, gets a
 * working buffer and the region shapes, fills the shared parameter block, and builds the curve
 * table before the row pass reads it. The rows go into the working buffer, and the destination is
 * written by one copy at the end.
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
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

namespace {

constexpr int kCurveRow = 3;
constexpr int kLayerRow = 4;
constexpr int kGeometryRow = 5;

// The turned colour of a pixel and its mask weight, mixed: s (1 - m) + c m.
inline MP_RGBf psychoColour(MP_RGBf s, const MP_Params *p, const STaskParamsV *block)
{
    const MP_HSV hsv = MP_AnalyseHSV(s);
    const float Y = MP_PixelLuminance(p, s);
    // Luminance 0.5 is the pivot, where only the fixed shift applies. With a spread of 2, Y = 0.75
    // adds 0.25 x 2 x 360 = 180 degrees. A spread of 10 reaches five turns either way, hence the
    // wrap before the division into sectors.
    const float hue =
        MP_WrapHue((Y - 0.5f) * block->hue_spread * 360.0f + 360.0f * block->hue_shift + hsv.h);
    // Greys get no exception as they do in pop art: a saturation of 0 with a shift of 0.5 becomes
    // 0.5.
    const float saturation = MP_clamp(hsv.s + block->saturation_shift, 0.001f, 1.0f);
    MP_RGBf c = s;
    MP_RebuildHSVSectors(hue / 60.0f, saturation, hsv.v, &c);
    // The mask follows the luminance of the pixel before the turn. The & 0xFFFF keeps any integer
    // inside the 65536 entries by wrapping, not by clamping.
    const float m = MP_temp2_table[MP_TruncToInt(65535.0f * Y) & 0xFFFF];
    return MP_RGBf{s.r * (1.0f - m) + c.r * m, s.g * (1.0f - m) + c.g * m, s.b * (1.0f - m) + c.b * m};
}

template <bool Full>
void psychoRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            // The reduced variant skips layer and shapes. Both pointers advance in the loop
            // header, so the continue statements cannot leave them behind.
            if (!Full) {
                MP_StorePixel(d, psychoColour(MP_LoadPixel(s), p, block));
                continue;
            }
            float o;
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            MP_FinishPixel(s, psychoColour(MP_LoadPixel(s), p, block), block->layer_method, block->opacity, o, d);
        }
    }
}

} // namespace

void MP_TaskPre1_calcPixelPsycho(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, kCurveRow); }
MP_HOT_TASK void MP_Task_calcPixelPsychoReduced(TaskFuncParams params) { psychoRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelPsycho(TaskFuncParams params) { psychoRows<true>(params); }

int MP_calcPixelPsycho(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // Without its working picture the operator refuses rather than report
    // success with the destination unwritten.
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!working || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    // This block is engine-wide and keeps values from earlier runs, so the fields are set afresh
    // here while the lock is held.
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, working, srcItemSize, dstItemSize);
    // Slider 0.5 is neutral for shift and saturation, giving ranges of -0.5..0.5 turns and -1..1;
    // the spread runs from 0 to 10.
    block.hue_shift = MP_SliderFraction(p->p[0][0]) - 0.5f;
    block.saturation_shift = 2.0f * MP_SliderFraction(p->p[1][0]) - 1.0f;
    block.hue_spread = 10.0f * MP_SliderFraction(p->p[2][0]);
    MP_SetLayerFields(block, p, kLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelPsycho, params);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    // A cancelled pass leaves the working picture incomplete: nothing is copied.
    if (MP_RunColourMainPass(full ? MP_Task_calcPixelPsycho : MP_Task_calcPixelPsychoReduced, params, h, 8))
        MP_RunCopyStage(dst, working, bytes);
    return 0;
}
