// The row tasks of the windowed tone-mapping operators: one window loop,
// instantiated per formula and per form (full, reduced, 3 x 3).
#include "engine/tonemapping/MP_calc_tm_window.h"
#include "engine/tonemapping/MP_calc_tm_tables.h"

using tmwindow::ETask;

// Each use defines the three functions that MP_TM_DECLARE_TASKS declares in the window header, so
// a new operator needs a line in both lists and a policy struct in tmwindow.
#define MP_TM_DEFINE_TASKS(name, policy)                                                                               \
    MP_HOT_TASK void MP_Task_calcPixelTM##name(TaskFuncParams params)                                                  \
    {                                                                                                                  \
        tmwindow::windowTask<tmwindow::policy, ETask::Full>(params);                                                   \
    }                                                                                                                  \
    MP_HOT_TASK void MP_Task_calcPixelTM##name##_reduced(TaskFuncParams params)                                        \
    {                                                                                                                  \
        tmwindow::windowTask<tmwindow::policy, ETask::Reduced>(params);                                                \
    }                                                                                                                  \
    void MP_Task_calcPixelTM##name##_reduced_size1(TaskFuncParams params)                                              \
    {                                                                                                                  \
        tmwindow::size1Task<tmwindow::policy>(params);                                                                 \
    }

// The tasks only read the shared tables, and policies give one table different meanings:
// lummeangrad and meanlog both use MP_temp4_table, so an operator's own table tasks must fill it
// before its rows run.
MP_TM_DEFINE_TASKS(lummeangrad, PLumMeanGrad)
MP_TM_DEFINE_TASKS(constgradlum, PConstGradLum)
MP_TM_DEFINE_TASKS(gradlum, PGradLum)
MP_TM_DEFINE_TASKS(intense, PIntense)
MP_TM_DEFINE_TASKS(sigmoid, PSigmoid)
MP_TM_DEFINE_TASKS(fattal, PFattal)
MP_TM_DEFINE_TASKS(meanexp, PMeanExp)
MP_TM_DEFINE_TASKS(meanlin, PMeanLin)
MP_TM_DEFINE_TASKS(meanlog, PMeanLog)
MP_TM_DEFINE_TASKS(meandiff, PMeanDiff)
#undef MP_TM_DEFINE_TASKS

MP_HOT_TASK void MP_TaskITER_calcPixelTMfattal(TaskFuncParams params)
{
    // The gain is read from MP_temp5_table at the window mean, so
    // MP_TaskPre1ITER_calcPixelTMfattal must have run for the current strength.
    tmwindow::windowTask<tmwindow::PIterFattal, ETask::Full>(params);
}
MP_HOT_TASK void MP_TaskITER_calcPixelTMfattal_reduced(TaskFuncParams params)
{
    tmwindow::windowTask<tmwindow::PIterFattal, ETask::Reduced>(params);
}
void MP_TaskITER_calcPixelTMfattal_reduced_size1(TaskFuncParams params)
{
    // PIterFattal replaces localexp here by fixed weights: the centre counts 999.99994, and a
    // neighbour of equal luminance 0.999985 or 0.999969 times MP_temp_table[0] = 1000, nearly the
    // same. The centre luminance comes from the luminance picture in this form, not from the
    // source pixel.
    tmwindow::size1Task<tmwindow::PIterFattal>(params);
}
