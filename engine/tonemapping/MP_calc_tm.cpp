// The entry frame of the windowed tone-mapping operators: radius and step,
// buffers, colour map, luminance picture, weight and curve tables, the task
// block, then the chosen row task over the picture in blocks of rows.
#include "engine/tonemapping/MP_calc_tm.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/tonemapping/MP_calc_tm_tables.h"
#include "engine/tonemapping/MP_calc_tm_window.h"

#include <algorithm>
#include <cstring>

namespace {

// Which picture of a call lives in the engine's scratch buffer; the others are
// allocated for the call.
enum class EScratch
{
    Luminance,
    ColourMap,
    Work,
};

// Kernel weights: practically flat (1 / r^2) or a Gaussian of deviation r.
enum class ENorm
{
    Flat,
    Gaussian,
};

enum class EStrength
{
    Plain,    // p[1][0] + 0.001
    MeanDiff, // 0.99 p[1][0] + 0.01
    Iterative // 0.999 p[1][0] + 0.001
};

struct SWindowOperator
{
    EScratch scratch;
    ENorm norm;
    EStrength strength;
    MP_TaskFunction tables[2]; // table stages in run order; null: none
    MP_TaskFunction full;
    MP_TaskFunction reduced;
    MP_TaskFunction size1;
};

struct SKernel
{
    int radius;
    int step;
    float norm;
};

// The radius rule: r0 = trunc(500 s previewscalingfactor
// unit_kernel_multiplier) with the slider s = p[0][0] held to 0..1, r0 held
// to 0..500 so that a window never leaves the
// weight table and the step rule below cannot overflow; the step grows with r0
// (its divisor is at least 1), and r is cut to a multiple of the step, at
// least 1.
SKernel windowKernel(const MP_Params *p, ENorm norm)
{
    const float product = 500.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor * p->unit_kernel_multiplier;
    const int r0 = std::clamp(MP_TruncToInt(product), 0, MP_MAX_TM_KERNELSIZE);
    SKernel k;
    k.step = std::max(1, MP_calcLoopstep(std::clamp(p->loopstep, 0, 1 << 20), r0, p));
    int r = r0 - r0 % k.step;
    if (r < 1)
        r = 1;
    k.radius = r;
    if (norm == ENorm::Flat) {
        k.norm = 1.0f / static_cast<float>(r * r);
    } else {
        const float fr = static_cast<float>(r);
        k.norm = 65535.0f / (fr * (fr + fr));
    }
    return k;
}

float strengthOf(const MP_Params *p, EStrength rule)
{
    switch (rule) {
    case EStrength::MeanDiff:
        return 0.99f * p->p[1][0] + 0.01f;
    case EStrength::Iterative:
        return 0.999f * p->p[1][0] + 0.001f;
    case EStrength::Plain:
        break;
    }
    return p->p[1][0] + 0.001f;
}

// The task block as the row tasks read it. Luminance, colour map, radius and
// norm are already there from their builders.
void fillBlock(const MP_Params *p, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
               unsigned srcItemSize, unsigned dstItemSize, const SKernel &kernel)
{
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    block.licomp = p->p[2][0];
    block.macro_detail = p->p[3][0];
    block.micro_detail = p->p[4][0];
    MP_SetLayerFields(block, p, 6);
}

// The stages shared by the operators and the iterative Fattal step, from the
// colour map to the filled block. dst is where the row tasks write.
void prepareStages(const SWindowOperator &op, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                   unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                   uint16_t *colourMap, const SKernel &kernel, bool buildEdgeTable)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()))
        MP_calcTMcalcColmap(src, colourMap, w, h, static_cast<int>(srcItemSize), static_cast<int>(dstItemSize),
                            p->p[0][0]);
    TaskParamsV = STaskParamsV{};
    MP_calcPixelTMlumpic(w, h, src, luminance, colourMap, p, srcItemSize);
    MP_calcPixelTMkernelexptable(kernel.radius, kernel.norm, p);
    // Some table tasks read the strength, so it goes in before them.
    TaskParamsV.strength = strengthOf(p, op.strength);
    for (MP_TaskFunction table : op.tables)
        if (table)
            MP_RunTableStage(table, MP_MakeTaskParams(&TaskParamsV, p));
    MP_Pre_calcPixelLItable(p->p[2][0]);
    if (buildEdgeTable)
        MP_Pre_calcPixelEPtable(p->tmedgeprotectexp, p->tmedgeprotectmul);
    fillBlock(p, width, height, src, dst, srcItemSize, dstItemSize, kernel);
}

MP_TaskFunction chooseTask(const SWindowOperator &op, const MP_Params *p, const SKernel &kernel)
{
    if (MP_IsFullBlend(p, 6))
        return op.full;
    return kernel.radius == 1 ? op.size1 : op.reduced;
}

int runWindowOperator(const SWindowOperator &op, unsigned width, unsigned height, const uint16_t *src,
                      uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 7, p) != 0)
        return -1;
    const SKernel kernel = windowKernel(p, op.norm);
    const size_t pixels = static_cast<size_t>(width) * height;

    uint16_t *luminance = nullptr;
    uint16_t *colourMap = nullptr;
    uint16_t *work = nullptr;
    MP_Buffer16 ownLuminance;
    MP_Buffer16 ownColourMap;
    switch (op.scratch) {
    case EScratch::Luminance:
        luminance = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
        ownColourMap = MP_Malloc16(pixels * 3);
        colourMap = ownColourMap.get();
        break;
    case EScratch::ColourMap:
        colourMap = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 3 * sizeof(uint16_t)));
        ownLuminance = MP_Malloc16(pixels);
        luminance = ownLuminance.get();
        break;
    case EScratch::Work:
        work = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * dstItemSize));
        ownLuminance = MP_Malloc16(pixels);
        ownColourMap = MP_Malloc16(pixels * 3);
        luminance = ownLuminance.get();
        colourMap = ownColourMap.get();
        break;
    }
    if (!luminance || !colourMap || (op.scratch == EScratch::Work && !work))
        return -1;

    uint16_t *target = op.scratch == EScratch::Work ? work : dst;
    prepareStages(op, width, height, src, target, srcItemSize, dstItemSize, p, luminance, colourMap, kernel, true);
    MP_RunMainPass(chooseTask(op, p, kernel), MP_MakeTaskParams(&TaskParamsV, p), static_cast<int>(height), 1);
    // A cancelled call has dropped row tasks: its work picture is incomplete
    // and must not reach the destination.
    if (op.scratch == EScratch::Work && MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, work, pixels * dstItemSize);
    return 0;
}

#define MP_TM_TASKS(name) MP_Task_calcPixelTM##name, MP_Task_calcPixelTM##name##_reduced, \
                          MP_Task_calcPixelTM##name##_reduced_size1

const SWindowOperator kLumMeanGrad{EScratch::Luminance, ENorm::Flat, EStrength::Plain,
                                   {MP_TaskPre1_calcPixelTMlummeangrad, nullptr}, MP_TM_TASKS(lummeangrad)};
const SWindowOperator kSigmoid{EScratch::Luminance, ENorm::Flat, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMsigmoid, nullptr}, MP_TM_TASKS(sigmoid)};
const SWindowOperator kConstGradLum{EScratch::Luminance, ENorm::Flat, EStrength::Plain,
                                    {MP_TaskPre1_calcPixelTMconstgradlum, nullptr}, MP_TM_TASKS(constgradlum)};
const SWindowOperator kGradLum{EScratch::Luminance, ENorm::Flat, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMgradlum, nullptr}, MP_TM_TASKS(gradlum)};
const SWindowOperator kIntense{EScratch::Luminance, ENorm::Flat, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMintense, nullptr}, MP_TM_TASKS(intense)};
const SWindowOperator kFattal{EScratch::ColourMap, ENorm::Flat, EStrength::Plain,
                              {MP_TaskPre1_calcPixelTMfattal, nullptr}, MP_TM_TASKS(fattal)};
const SWindowOperator kMeanExp{EScratch::Luminance, ENorm::Gaussian, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMmeanexp, nullptr}, MP_TM_TASKS(meanexp)};
const SWindowOperator kMeanLin{EScratch::Luminance, ENorm::Gaussian, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMmeanlin, nullptr}, MP_TM_TASKS(meanlin)};
const SWindowOperator kMeanLog{EScratch::Luminance, ENorm::Gaussian, EStrength::Plain,
                               {MP_TaskPre1_calcPixelTMmeanlog, nullptr}, MP_TM_TASKS(meanlog)};
const SWindowOperator kMeanDiff{EScratch::Work, ENorm::Flat, EStrength::MeanDiff,
                                {MP_TaskPre2_calcPixelTMmeandiff, MP_TaskPre1_calcPixelTMmeandiff},
                                MP_TM_TASKS(meandiff)};
const SWindowOperator kIterFattal{EScratch::Luminance, ENorm::Flat, EStrength::Iterative,
                                  {MP_TaskPre1ITER_calcPixelTMfattal, nullptr}, MP_TaskITER_calcPixelTMfattal,
                                  MP_TaskITER_calcPixelTMfattal_reduced, MP_TaskITER_calcPixelTMfattal_reduced_size1};
#undef MP_TM_TASKS

} // namespace

#define MP_TM_ENTRY(name, op)                                                                                          \
    int MP_calcPixelTM##name(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,                      \
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)                                 \
    {                                                                                                                  \
        return runWindowOperator(op, width, height, src, dst, srcItemSize, dstItemSize, p);                            \
    }

MP_TM_ENTRY(lummeangrad, kLumMeanGrad)
MP_TM_ENTRY(sigmoid, kSigmoid)
MP_TM_ENTRY(constgradlum, kConstGradLum)
MP_TM_ENTRY(gradlum, kGradLum)
MP_TM_ENTRY(intense, kIntense)
MP_TM_ENTRY(fattal, kFattal)
MP_TM_ENTRY(meanexp, kMeanExp)
MP_TM_ENTRY(meanlin, kMeanLin)
MP_TM_ENTRY(meanlog, kMeanLog)
MP_TM_ENTRY(meandiff, kMeanDiff)
#undef MP_TM_ENTRY

void MP_RegisterToneMappingOperators()
{
    MP_RegisterWindowToneMapping();
    MP_RegisterIterativeToneMapping();
    MP_RegisterRetinexOperators();
}

void MP_RegisterWindowToneMapping()
{
    MP_RegisterKernel("MP_calcPixelTMlummeangrad", MP_calcPixelTMlummeangrad);
    MP_RegisterKernel("MP_calcPixelTMsigmoid", MP_calcPixelTMsigmoid);
    MP_RegisterKernel("MP_calcPixelTMconstgradlum", MP_calcPixelTMconstgradlum);
    MP_RegisterKernel("MP_calcPixelTMgradlum", MP_calcPixelTMgradlum);
    MP_RegisterKernel("MP_calcPixelTMintense", MP_calcPixelTMintense);
    MP_RegisterKernel("MP_calcPixelTMfattal", MP_calcPixelTMfattal);
    MP_RegisterKernel("MP_calcPixelTMmeanexp", MP_calcPixelTMmeanexp);
    MP_RegisterKernel("MP_calcPixelTMmeanlin", MP_calcPixelTMmeanlin);
    MP_RegisterKernel("MP_calcPixelTMmeanlog", MP_calcPixelTMmeanlog);
    MP_RegisterKernel("MP_calcPixelTMmeandiff", MP_calcPixelTMmeandiff);
}

int MP_ITER_calcPixelTMfattal(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, uint16_t *luminance,
                              uint16_t *colourMap)
{
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 7, p) != 0)
        return -1;
    if (!luminance || !colourMap)
        return -1;
    const SKernel kernel = windowKernel(p, ENorm::Flat);
    prepareStages(kIterFattal, width, height, src, dst, srcItemSize, dstItemSize, p, luminance, colourMap, kernel,
                  p->tmedgeprotectmul >= 0.001f);
    // A step of an iterative operator: the caller reports the progress.
    MP_RunBlockStage(chooseTask(kIterFattal, p, kernel), MP_MakeTaskParams(&TaskParamsV, p),
                     static_cast<int>(height), false);
    return 0;
}
