/*
 * Defines the operators' shared parameter globals and builds per-stage parameters.
 */
#include "engine/core/MP_taskparams.h"

TaskFuncParams TaskParams = {};
STaskParamsV TaskParamsV;

TaskFuncParams MP_MakeTaskParams(void *block, void *aux)
{
    // Fills a local copy; the global TaskParams stays untouched.
    TaskFuncParams params = {};
    params.block = block;
    params.aux = aux;
    return params;
}
