#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterColourOperators()
{
    MP_RegisterKernel("MP_calcPixelbwpoint", MP_calcPixelbwpoint);
    MP_RegisterKernel("MP_calcPixelColorIntensity", MP_calcPixelColorIntensity);
    MP_RegisterKernel("MP_calcPixelColorVibrance", MP_calcPixelColorVibrance);
    MP_RegisterKernel("MP_calcPixelColorSpaceConversion", MP_calcPixelColorSpaceConversion);
    MP_RegisterKernel("MP_calcPixelSyntheticExposePicture", MP_calcPixelSyntheticExposePicture);
    MP_RegisterKernel("MP_calcPixelReExposePicture", MP_calcPixelReExposePicture);
}
