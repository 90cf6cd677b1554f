/*
 * Fills the dispatch table for the geometry group: three subgroup registrars run first, then the
 * entries declared in this group's own header are bound by name.
 */
#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/operators/geometry/MP_calccl_lightfx.h"
#include "engine/operators/geometry/MP_calccl_blurs.h"
#include "engine/operators/geometry/MP_calccl_warp.h"

void MP_RegisterGeometryOperators()
{
    MP_RegisterWarpOperators();
    MP_RegisterLightEffectOperators();
    MP_RegisterBlurOperators();
    // Each string repeats its function's name. These entries share one signature, so the compiler
    // accepts a misspelt name or a swapped pair; keep both halves in step when renaming.
    MP_RegisterKernel("MP_calcPixelVignette", MP_calcPixelVignette);
    MP_RegisterKernel("MP_calcPixelBorder", MP_calcPixelBorder);
    MP_RegisterKernel("MP_calcPixelCenterLight", MP_calcPixelCenterLight);
    MP_RegisterKernel("MP_calcPixelLensCorrection", MP_calcPixelLensCorrection);
    MP_RegisterKernel("MP_calcPixelChromaticMove", MP_calcPixelChromaticMove);
    MP_RegisterKernel("MP_calcPixelChromaticAberration", MP_calcPixelChromaticAberration);
    MP_RegisterKernel("MP_calcPixelGaussAura", MP_calcPixelGaussAura);
    MP_RegisterKernel("MP_calcPixelLightPaint", MP_calcPixelLightPaint);
    MP_RegisterKernel("MP_calcPixelNeonLight", MP_calcPixelNeonLight);
}
