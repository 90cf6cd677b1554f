/*
 * Enters the sharpening group's kernels into the dispatch table by name, five directly and the
 * others through the register functions of their own operator files.
 */
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterSharpenOperators()
{
    MP_RegisterKernel("MP_calcPixelDeNoiseMinMax", MP_calcPixelDeNoiseMinMax);
    MP_RegisterKernel("MP_calcPixelHDLumSharpen", MP_calcPixelHDLumSharpen);
    MP_RegisterKernel("MP_calcPixelUHDLumSharpen", MP_calcPixelUHDLumSharpen);
    MP_RegisterKernel("MP_calcPixelLocalContrast", MP_calcPixelLocalContrast);
    MP_RegisterKernel("MP_calcPixelMaskLocalContrast", MP_calcPixelMaskLocalContrast);
    // From here on each call binds its own file's entries: MP_RegisterSharpen3x3Operators, for
    // one, adds MP_calcPixelSharpen and MP_calcPixelSubSharpen.
    MP_RegisterEdgeOperators();
    MP_RegisterGradientOperators();
    MP_RegisterSharpen3x3Operators();
    MP_RegisterKernelSharpenOperators();
    MP_RegisterSoftDetailOperators();
    MP_RegisterNLMSharpenOperators();
}
