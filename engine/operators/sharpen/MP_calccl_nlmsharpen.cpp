// Non-local-means colour sharpening and masked luminance sharpening.
//
// The colour operator weighs every channel by its own patch distance and
// pushes each channel away from its non-local average, c + v (c - m). The
// masked operator runs the luminance sharpening's patch tasks into a picture
// of its own and lets a detail mask of the source decide how much of it
// reaches each pixel.
#include "engine/operators/sharpen/MP_calccl_nlmsharpen.h"

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_nlmcolourtask.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

namespace {

constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The push of the colour sharpening: r = c - v (m - c).
constexpr float kPush = -1.0f;

} // namespace

float MP_calcHDSharpenFilterWidth(float strength, float scale) { return MP_NlmFilterWidth(0.27f, strength, scale); }

void MP_TaskPre2_calcPixelHDSharpen(TaskFuncParams params) { MP_TaskPreNlmTables(params); }
void MP_TaskPre1_calcPixelHDSharpen(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }
MP_HOT_TASK void MP_Task_calcPixelHDSharpen(TaskFuncParams params) { MP_RunNlmColourTask<true, kPush>(params); }
MP_HOT_TASK void MP_Task_calcPixelHDSharpenReduced(TaskFuncParams params)
{
    MP_RunNlmColourTask<false, kPush>(params);
}

int MP_calcPixelHDSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const MP_NlmColourOperator op{MP_TaskPre2_calcPixelHDSharpen, MP_TaskPre1_calcPixelHDSharpen,
                                  MP_Task_calcPixelHDSharpen, MP_Task_calcPixelHDSharpenReduced};
    return MP_RunNlmColourOperator(op, width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_TaskPre2_calcPixelMaskHDLumSharpen(TaskFuncParams params) { MP_TaskPreNlmTables(params); }
void MP_TaskBlend_calcPixelMaskHDLumSharpen(TaskFuncParams params) { MP_TaskNlmMaskBlend(params); }

int MP_calcPixelMaskHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const MP_NlmLumOperator op{0, 1, 7, 8, 9, kHDPatch, kHDSearch, 1,
                               MP_TaskPre2_calcPixelMaskHDLumSharpen, MP_TaskPre1_calcPixelHDLumSharpen,
                               MP_Task_calcPixelHDLumSharpenk1, MP_Task_calcPixelHDLumSharpenk2,
                               MP_Task_calcPixelHDLumSharpenk1Reduced, MP_Task_calcPixelHDLumSharpenk2Reduced};
    return MP_RunNlmMaskedOperator(op, MP_TaskBlend_calcPixelMaskHDLumSharpen, width, height, src, dst, srcItemSize,
                                   dstItemSize, p);
}

void MP_RegisterNLMSharpenOperators()
{
    MP_RegisterKernel("MP_calcPixelHDSharpen", MP_calcPixelHDSharpen);
    MP_RegisterKernel("MP_calcPixelMaskHDLumSharpen", MP_calcPixelMaskHDLumSharpen);
}
