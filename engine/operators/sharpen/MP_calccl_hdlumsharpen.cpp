// Non-local-means luminance sharpening (HD and UHD search windows): each
// pixel is pushed away from the non-local-means average of its window,
// c + 1.2 v (c - m). The patch task and the entry are those of every
// non-local-means luminance operator.
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_nlmlumtask.h"

namespace {

// Entry i pairs with entry i of kHDSearch, so the two tables must keep the same length and order:
// index 1 gives patch 1 with search 2, index 2 gives patch 2 with search 3. The patch values stay
// at 1 or 2 because the tasks below are instantiated for these two only.
constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kUHDPatch[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// Continues where kHDSearch ends at 10, with the patch held at 2 throughout.
constexpr int kUHDSearch[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The push of the sharpening: r = c - 1.2 v (m - c).
constexpr float kPush = -1.2f;

MP_NlmLumOperator lumOperator(const int (&patch)[10], const int (&search)[10])
{
    // The fields are filled by position, and all six tasks have the same signature, so two swapped
    // tasks would still compile. Within each pair k1 comes before k2, the full pair before the
    // reduced one.
    return MP_NlmLumOperator{0, 1, 2, 3, 4, patch, search, 1,
                             MP_TaskPre2_calcPixelHDLumSharpen, MP_TaskPre1_calcPixelHDLumSharpen,
                             MP_Task_calcPixelHDLumSharpenk1, MP_Task_calcPixelHDLumSharpenk2,
                             MP_Task_calcPixelHDLumSharpenk1Reduced, MP_Task_calcPixelHDLumSharpenk2Reduced};
}

} // namespace

float MP_calcHDLumSharpenFilterWidth(float strength, float scale)
{
    return MP_NlmFilterWidth(0.09f, strength, scale);
}

// Reads the same table pairs as the two entries below, so the quality reported here stays in step
// with what they run.
MP_NlmQuality MP_calcHDLumSharpenQuality(float quality, bool uhd)
{
    return uhd ? MP_NlmQualityOf(quality, kUHDPatch, kUHDSearch) : MP_NlmQualityOf(quality, kHDPatch, kHDSearch);
}

void MP_TaskPre2_calcPixelHDLumSharpen(TaskFuncParams params) { MP_TaskPreNlmTables(params); }
void MP_TaskPre1_calcPixelHDLumSharpen(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }

MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk1(TaskFuncParams params)
{
    // With c = 0.5, m = 0.4 and v = 1 the push gives 0.5 - 1.2 (0.4 - 0.5) = 0.62.
    MP_RunNlmLumPatchTask<1, true, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk2(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<2, true, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk1Reduced(TaskFuncParams params)
{
    // Takes the same kPush as the full task, so both variants sharpen in the same direction.
    MP_RunNlmLumPatchTask<1, false, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelHDLumSharpenk2Reduced(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<2, false, kPush>(params);
}

int MP_calcPixelHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return MP_RunNlmLumOperator(lumOperator(kHDPatch, kHDSearch), width, height, src, dst, srcItemSize,
                                dstItemSize, p);
}

// Differs from the HD entry only in its tables; a change to the shared tasks or to kPush alters
// both.
int MP_calcPixelUHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return MP_RunNlmLumOperator(lumOperator(kUHDPatch, kUHDSearch), width, height, src, dst, srcItemSize,
                                dstItemSize, p);
}
