#pragma once
// The kernel registry: what the engine must know about an operator before it
// runs it, looked up by kernel name.
//
// For each of the dispatcher's operators it tells which parameter rows hold
// the region shapes and the curve, how far the operator reaches around a
// pixel, whether it may run on an OpenCL device, whether it needs the whole
// picture, how large a device pass may be, which pipeline group it belongs
// to and whether the values of its record would change the picture at all.
// The registry keeps no state of its own: it reads the constant table, the
// record it is given and the force-CPU flags below.
//
// Name matching (every function here and the dispatcher): a name matches a
// table entry that begins with it, compared over the name's length, case
// sensitive. Names come from presets, projects and add-on files, so a name
// that is null, not longer than the "MP_calcPixel" prefix, or 256 characters
// or longer matches nothing; otherwise a full kernel name matches exactly its
// own entry, since no entry begins with another entry's full name. A shorter
// name may match several entries; every query then answers for the first of
// them in table order. A name that matches nothing gets the defaults:
// geometry row -1, curve row -1, radius 500, loop-step factor 1.0, not
// CPU-only, not whole picture, not tone mapping, not original blend, no pass
// size of its own, execution needed.
//
// Thread safety: the functions may be called from any thread while nobody
// changes the record or the force-CPU flags.

#include "engine/core/MP_params.h"

#define MP_KERNEL_COUNT 271

// ---------------------------------------------------------------------------
// Force-CPU flags, all 0 at program start. The OpenCL set-up fills them from
// kernel.ini and from its speed comparison; 1 asks that the kernel run on the
// CPU. forceCPU_MP_loaded is that set-up's count of starts since its last
// speed measurement. The flags of ColorIntensity and Sharpen exist but are not
// consulted: those two kernels are always CPU-only.

extern int forceCPU_MP_loaded;
extern int forceCPU_MP_calcPixelReExposePicture;
extern int forceCPU_MP_calcPixelSyntheticExposePicture;
extern int forceCPU_MP_calcPixelColorIntensity;
extern int forceCPU_MP_calcPixelDeNoiseMedian;
extern int forceCPU_MP_calcPixelSharpen;
extern int forceCPU_MP_calcPixelColorSpaceConversion;
extern int forceCPU_MP_calcPixelDeNoiseLumHD;
extern int forceCPU_MP_calcPixelHDLumSharpen;
extern int forceCPU_MP_calcPixelHDRlumentropy;
extern int forceCPU_MP_calcPixelHDRlumrgb;
extern int forceCPU_MP_calcPixelHDRlinear;
extern int forceCPU_MP_calcPixelHDRloglinear;
extern int forceCPU_MP_calcPixelHDRquadriclinear;
extern int forceCPU_MP_calcPixelHDRsatlig;

// ---------------------------------------------------------------------------
// The table, in the dispatcher's order

// Full name ("MP_calcPixel...") of entry index; nullptr outside 0..270.
const char *MP_GetKernelTableName(int index);

// The matching rule above: true when name is usable and entry begins with it.
// False when either is null.
bool MP_KernelNameMatches(const char *name, const char *entry);

// First entry in table order that name matches, -1 when none.
int MP_FindKernelIndex(const char *name);

// ---------------------------------------------------------------------------
// Registry queries. Those with a record only read it; a null record is read
// as a cleared one, except by MP_UI_isKernelExecutionNeeded, which then
// answers 1.

// Row of p holding the operator's 32 geometry sets, -1 for none.
int MP_UI_getKernelGeometryIndex(const char *name);

// Row of p holding the operator's curve, -1 for none.
int MP_UI_getKernelSplineIndex(const char *name);

// The operator's reach in pixels, from p[0][0] and previewscalingfactor for
// the operators whose reach follows a slider or the preview scale. A radius
// slider (a fraction) is held to 0..1 (MP_SliderFraction).
int MP_UI_getKernelSize(const char *name, const MP_Params *p);

// 0.9 for the iterative and mean-based tone-mapping kernels, else 1.0; the
// OpenCL manager multiplies it into both loop-step multipliers.
float MP_UI_getSpecificKernelMultiplier(const char *name);

// 1 when the kernel must run on the CPU: it has no device kernel, the device
// version is switched off (TMintense while the adaptive luminance mode is on),
// or its force-CPU flag is set. 0 for a name that matches nothing.
int MP_UI_checkKernelForcesCPU(const char *name);

// Lets a kernel whose device version the host switches off onto the device
// (MP_UI_checkKernelForcesCPU then gives 0 for it), or takes that back. Only
// the comparison of those device kernels with the CPU road uses it, with a
// program built with their guards lifted; the program never calls it.
void MP_UI_SetKernelAllowedOnDevice(const char *name, bool allowed);

// 1 when the kernel needs the whole picture at once (never cut into stripes).
int MP_UI_checkKernelNeedFullSize(const char *name);

// 1 for the operators the pipeline runs by its tone-mapping path.
int MP_UI_checkKernelIsTonemapping(const char *name);

// 1 for the operators that mix the pipeline's input picture back in.
int MP_UI_checkKernelIsOriginalBlend(const char *name);

// Largest device pass in pixel packs for the slow HD kernels, from the
// quality slider p[1][0]; 0 = no limit of its own.
int MP_UI_checkKernelForcesSlowGPUExecution(const char *name, const MP_Params *p);

// 0 when the record's values make the operator leave the picture unchanged
// (neutral sliders and layer method 0); 1 otherwise.
int MP_UI_isKernelExecutionNeeded(const char *name, const MP_Params *p);

// Pixels per device pass: 2..256 pixel packs chosen by the kernel's reach,
// its shape exponent and its own pass limit.
int MP_UI_getMaxPixelPerKernel(const char *name, const MP_Params *p);

// ---------------------------------------------------------------------------
// Table rows, generated into MP_calccl_registry_table.cpp by
// tools/gen_kernel_registry.py. Only the registry reads them.

// How an operator's reach follows from its record. trunc is truncation toward
// zero; the products are single precision, in the order written.
enum class MP_KernelRadiusRule : unsigned char {
    Pixels,            // value pixels
    SliderScaled,      // trunc(value * p[0][0] * previewscalingfactor)
    SliderThirdScaled, // trunc(value * p[0][0] / 3 * previewscalingfactor)
    Scaled,            // trunc(value * previewscalingfactor)
    Slider,            // trunc(p[0][0])
};

struct MP_KernelRegistryEntry
{
    const char *name;  // full kernel name
    signed char geometryRow; // -1: none
    signed char splineRow;   // -1: none
    MP_KernelRadiusRule radiusRule;
    short radiusValue;
};

extern const MP_KernelRegistryEntry MP_kernelRegistryTable[];
