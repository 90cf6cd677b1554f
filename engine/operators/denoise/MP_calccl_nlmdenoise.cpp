// Non-local-means noise reduction: the luminance and colour tasks of the
// non-local-means operators with the push 1, r = c + v (m - c), so that a mix
// factor of 1 replaces the pixel by its non-local average.
#include "engine/operators/denoise/MP_calccl_nlmdenoise.h"

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "engine/operators/MP_calccl_nlmcolourtask.h"
#include "engine/operators/MP_calccl_nlmlumtask.h"

namespace {

// Gives each noise-reduction entry its own settings and passes the pixel work to shared
// non-local-means runners. A luminance entry has lumOperator gather parameter rows, two tables, a
// block unit and the task functions, then hands that description to a runner together with the
// caller's pictures. The colour entry describes itself by tasks alone, and the masked entry adds a
// blend task. The task functions are thin wrappers that fix the template arguments of the shared
// code.
constexpr int kHDPatch[10] = {1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
// Read in step with the patch table passed beside it: in the HD pair, index 0 gives patch 1 with
// search 1, and index 2 gives patch 2 with search 3.
constexpr int kHDSearch[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Patch values stay at 1 or 2 because the luminance tasks are instantiated for those two sizes
// only; a 3 would also need new k3 tasks.
constexpr int kUHDPatch[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kUHDSearch[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kIterPatch[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Worked example: with c = 0.40, m = 0.30 and v = 0.5 the result is 0.35; v = 1 gives 0.30. It has
// to stay constexpr because it is used as a template argument.
constexpr float kPush = 1.0f;

// Rows: strength, quality, curve, layer, geometry; tables; column blocks per
// 64 n columns.
MP_NlmLumOperator lumOperator(int curveRow, int layerRow, int geometryRow, const int (&patch)[10],
                              const int (&search)[10], int blockUnit)
{
    // Initialised by position: the table task precedes the float copy, and the full k1 and k2
    // tasks precede the reduced ones. The tasks share one signature, so swapped entries would
    // still compile. Strength and quality are rows 0 and 1 for every caller.
    return MP_NlmLumOperator{0, 1, curveRow, layerRow, geometryRow, patch, search, blockUnit,
                             MP_TaskPre2_calcPixelDeNoiseLumHD, MP_TaskPre1_calcPixelDeNoiseLumHD,
                             MP_Task_calcPixelDeNoiseLumHDk1, MP_Task_calcPixelDeNoiseLumHDk2,
                             MP_Task_calcPixelDeNoiseLumHDk1Reduced, MP_Task_calcPixelDeNoiseLumHDk2Reduced};
}

} // namespace

void MP_TaskPre2_calcPixelDeNoiseLumHD(TaskFuncParams params) { MP_TaskPreNlmTables(params); }
void MP_TaskPre1_calcPixelDeNoiseLumHD(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }

// The first template argument must match the k number, and true marks the full form against false
// for the reduced one.
MP_HOT_TASK void MP_Task_calcPixelDeNoiseLumHDk1(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<1, true, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelDeNoiseLumHDk2(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<2, true, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelDeNoiseLumHDk1Reduced(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<1, false, kPush>(params);
}
MP_HOT_TASK void MP_Task_calcPixelDeNoiseLumHDk2Reduced(TaskFuncParams params)
{
    MP_RunNlmLumPatchTask<2, false, kPush>(params);
}

int MP_calcPixelDeNoiseLumHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return MP_RunNlmLumOperator(lumOperator(2, 3, 4, kHDPatch, kHDSearch, 1), width, height, src, dst,
                                srcItemSize, dstItemSize, p);
}

int MP_calcPixelDeNoiseLumUHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Runs the same HD-named tasks as the entry above; only the tables and the block unit, 5
    // instead of 1, differ.
    return MP_RunNlmLumOperator(lumOperator(2, 3, 4, kUHDPatch, kUHDSearch, 5), width, height, src, dst,
                                srcItemSize, dstItemSize, p);
}

int MP_calcPixelDeNoiseLumIterHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Curve, layer and geometry sit one row later here than in the other unmasked luminance
    // entries. Patch 1 at every index leaves the search table as the only one that varies.
    return MP_RunNlmLumOperator(lumOperator(3, 4, 5, kIterPatch, kHDSearch, 5), width, height, src, dst,
                                srcItemSize, dstItemSize, p);
}

void MP_TaskPre2_calcPixelDeNoiseHD(TaskFuncParams params) { MP_TaskPreNlmTables(params); }
void MP_TaskPre1_calcPixelDeNoiseHD(TaskFuncParams params) { MP_TaskPreFloatCopy_calcPixelNlm(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseHD(TaskFuncParams params) { MP_RunNlmColourTask<true, kPush>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseHDReduced(TaskFuncParams params)
{
    MP_RunNlmColourTask<false, kPush>(params);
}

int MP_calcPixelDeNoiseHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // No rows or tables are passed for colour, so they cannot be changed from here.
    const MP_NlmColourOperator op{MP_TaskPre2_calcPixelDeNoiseHD, MP_TaskPre1_calcPixelDeNoiseHD,
                                  MP_Task_calcPixelDeNoiseHD, MP_Task_calcPixelDeNoiseHDReduced};
    return MP_RunNlmColourOperator(op, width, height, src, dst, srcItemSize, dstItemSize, p);
}

void MP_TaskBlend_calcPixelMaskDeNoiseLumHD(TaskFuncParams params) { MP_TaskNlmMaskBlend(params); }

int MP_calcPixelMaskDeNoiseLumHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Strength and quality still come from rows 0 and 1, while curve, layer and geometry move to
    // rows 7 to 9.
    return MP_RunNlmMaskedOperator(lumOperator(7, 8, 9, kHDPatch, kHDSearch, 1),
                                   MP_TaskBlend_calcPixelMaskDeNoiseLumHD, width, height, src, dst, srcItemSize,
                                   dstItemSize, p);
}

void MP_RegisterNLMDenoiseOperators()
{
    // The string is the key in the dispatch table, so renaming a function does not rename its
    // kernel.
    MP_RegisterKernel("MP_calcPixelDeNoiseLumHD", MP_calcPixelDeNoiseLumHD);
    MP_RegisterKernel("MP_calcPixelDeNoiseLumUHD", MP_calcPixelDeNoiseLumUHD);
    MP_RegisterKernel("MP_calcPixelDeNoiseLumIterHD", MP_calcPixelDeNoiseLumIterHD);
    MP_RegisterKernel("MP_calcPixelDeNoiseHD", MP_calcPixelDeNoiseHD);
    MP_RegisterKernel("MP_calcPixelMaskDeNoiseLumHD", MP_calcPixelMaskDeNoiseLumHD);
}
