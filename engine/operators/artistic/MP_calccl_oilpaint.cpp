/*
 * Replaces a pixel by the mean of its surrounding window when it ranks clearly among the brighter
 * or the darker samples there, and otherwise keeps its colour. The kernel works out the window,
 * puts it in the shared parameter block and runs one of two row tasks, a full one that goes
 * through the layer blend or a reduced one that stores integers directly. The tasks write to a
 * scratch picture, which is copied to the destination after the pass. The last function registers
 * this kernel by name together with five related ones.
 */
#include "engine/operators/artistic/MP_calccl_posterize.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>

namespace {

constexpr int kLayerRow = 1;
constexpr int kGeometryRow = 2;

template <bool Full>
void oilRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const int r = block->radius;
    const int step = block->step;
    const bool panorama = MP_UI_GetPanoramaMode() == 1;
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        // The centre's brightness as the integer channel sum in both tasks,
        // so that they take the same decision for every pixel.
        const int64_t S0 = s[0] + s[1] + s[2];
        // 64 bits wide because 32769 samples of 65535 would already overflow a signed 32-bit sum.
        int64_t sum[3] = {0, 0, 0};
        int64_t darker = 0;
        const int n = MP_ForEachWindowSample(p, x, y, w, h, r, step, panorama, [&](int, int dy, int column) {
            const uint16_t *q = block->SourcePixel(column, y + dy);
            sum[0] += q[0];
            sum[1] += q[1];
            sum[2] += q[2];
            // The comparison is strict, so samples equal to the centre do not count and a flat
            // window gives darker = 0, which selects the mean. With n = 25 the mean is taken for
            // darker >= 18 or darker <= 6; in between the pixel stays.
            darker += q[0] + q[1] + q[2] < S0 ? 1 : 0;
        });
        // A window without samples (a one-row picture below a coarse step)
        // keeps its pixel.
        const bool mean = n > 0 && (darker >= ((3 * n) >> 2) || darker <= (n >> 2));
        if constexpr (Full) {
            MP_RGBf c = MP_LoadPixel(s);
            if (mean) {
                const double k = 1.0 / (65535.0 * n);
                c = MP_RGBf{static_cast<float>(sum[0] * k), static_cast<float>(sum[1] * k),
                            static_cast<float>(sum[2] * k)};
            }
            MP_FinishPixel(s, c, block->layer_method, block->opacity, o, d);
        } else {
            // The integer mean rounds down and fits 16 bits, as sum[c] is at most 65535 * n. With
            // n = 0 mean is false, so the division is not reached.
            for (int c = 0; c < 3; ++c)
                d[c] = mean ? static_cast<uint16_t>(sum[c] / n) : s[c];
        }
    });
}

} // namespace

MP_OilpaintWindow MP_calcOilpaintWindow(const MP_Params *p)
{
    const float r0 = 500.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor * p->unit_kernel_multiplier;
    const int uncut = std::clamp(MP_TruncToInt(r0), 0, MP_OILPAINT_REACH);
    // Chosen from the radius before it is cut, and held at 1 or more because the next line divides
    // by it.
    const int step = std::max(1, MP_calcLoopstep(p->loopstep, uncut, p));
    // Cuts the radius to a whole number of steps: 23 with step 4 gives 20. A radius below the step
    // gives 0 and is then raised to 1.
    int r = uncut - uncut % step;
    if (r <= 0)
        r = 1;
    return MP_OilpaintWindow{r, step};
}

MP_HOT_TASK void MP_Task_calcPixelOilpaint(TaskFuncParams params) { oilRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelOilpaintReduced(TaskFuncParams params) { oilRows<false>(params); }

int MP_calcPixelOilpaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_OilpaintWindow window = MP_calcOilpaintWindow(p);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    // Windows read neighbouring source pixels, so results are kept apart until the pass ends;
    // painting in place would feed finished pixels into later windows.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, scratch, srcItemSize, dstItemSize);
    block.radius = window.radius;
    block.step = window.step;
    MP_SetLayerFields(block, p, kLayerRow);
    // If the pass returns false nothing is copied and dst keeps its contents, though the result is
    // still 0.
    if (MP_RunColourMainPass(MP_IsFullBlend(p, kLayerRow) ? MP_Task_calcPixelOilpaint : MP_Task_calcPixelOilpaintReduced,
                             MP_MakeTaskParams(&block, p), h, 1))
        MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

void MP_RegisterPosterizeOperators()
{
    MP_RegisterKernel("MP_calcPixelPosterize", MP_calcPixelPosterize);
    MP_RegisterKernel("MP_calcPixelPopart", MP_calcPixelPopart);
    MP_RegisterKernel("MP_calcPixelDitherFS", MP_calcPixelDitherFS);
    MP_RegisterKernel("MP_calcPixelC64", MP_calcPixelC64);
    MP_RegisterKernel("MP_calcPixelOilpaint", MP_calcPixelOilpaint);
    MP_RegisterKernel("MP_calcPixelPolygonize", MP_calcPixelPolygonize);
}
