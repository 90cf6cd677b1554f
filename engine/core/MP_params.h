#pragma once
// The parameter record of one operator call and the kernel-name rules.
//
// MP_Params is copied byte for byte into a device buffer and read by the
// OpenCL kernels as `struct Params`, so its layout is a host/device format:
// the static_asserts below pin every offset the kernels depend on.

#include <cstddef>
#include <cstdint>

#define MP_MAX_PARAMETER 11        // parameter rows
#define MP_MAX_PARAMETERSETS 256   // values per row
#define MP_MAX_GEOMETRYSETS 32     // region-shape sets of the geometry row
#define MP_MAX_KERNEL_HEIGHT 500   // lx holds 2 * 500 + 1 row widths

struct MP_Params
{
    int loopstep;                  // base sampling step: 1 maximum quality .. 4 low
    float lumr;                    // luminance weights of the picture
    float lumg;
    float lumb;
    float lummin;                  // luminance range, where the operator needs it
    float lummax;
    float previewscalingfactor;    // 0..1, radii in pixels are multiplied by it
    float kernel_exponent;         // superquadric kernel shape, 0.01..999
    float anim_count;              // animation frame counter
    float gpu_loopstep_mulitplier; // radius divisor of the device sampling step
    float cpu_loopstep_mulitplier; // step = loopstep + radius / (int)this
    float unit_kernel_multiplier;  // multiplier of every kernel radius
    float tmedgeprotectexp;        // tone-mapping edge protection
    float tmedgeprotectmul;
    int panoramamode;              // 1: the picture wraps around horizontally
    int geometry_needed;           // 0: no region shapes; > 0: sets to consider
    int geometry_addidx[MP_MAX_GEOMETRYSETS];
    int geometry_addam;
    int geometry_subidx[MP_MAX_GEOMETRYSETS];
    int geometry_subam;
    int width;
    int height;
    int y_offset;                  // picture row of the first buffer row
    float a[7];                    // cubic spline coefficients of the curve
    float b[7];
    float c[7];
    float d[7];
    float xp[7];                   // x positions of the spline segments
    float p[MP_MAX_PARAMETER][MP_MAX_PARAMETERSETS];
    short lx[2 * MP_MAX_KERNEL_HEIGHT + 1]; // superquadric row widths, lx[500] = centre
    short lx_max;                  // largest lx; 501 when the radius exceeds 500
    int depthmapwidth;             // reserved, always zero
    int depthmapheight;            // reserved, always zero
    void *depthmap;                // reserved, always null
};

// Host/device layout of the 64-bit build.
static_assert(sizeof(void *) == 8, "only the 64-bit record layout is supported");
static_assert(sizeof(MP_Params) == 13768, "MP_Params must be 13,768 bytes");
static_assert(offsetof(MP_Params, lumr) == 4);
static_assert(offsetof(MP_Params, previewscalingfactor) == 24);
static_assert(offsetof(MP_Params, anim_count) == 32);
static_assert(offsetof(MP_Params, unit_kernel_multiplier) == 44);
static_assert(offsetof(MP_Params, panoramamode) == 56);
static_assert(offsetof(MP_Params, geometry_needed) == 60);
static_assert(offsetof(MP_Params, geometry_addidx) == 64);
static_assert(offsetof(MP_Params, geometry_addam) == 192);
static_assert(offsetof(MP_Params, geometry_subidx) == 196);
static_assert(offsetof(MP_Params, geometry_subam) == 324);
static_assert(offsetof(MP_Params, width) == 328);
static_assert(offsetof(MP_Params, height) == 332);
static_assert(offsetof(MP_Params, y_offset) == 336);
static_assert(offsetof(MP_Params, a) == 340);
static_assert(offsetof(MP_Params, b) == 368);
static_assert(offsetof(MP_Params, c) == 396);
static_assert(offsetof(MP_Params, d) == 424);
static_assert(offsetof(MP_Params, xp) == 452);
static_assert(offsetof(MP_Params, p) == 480);
static_assert(offsetof(MP_Params, lx) == 11744);
static_assert(offsetof(MP_Params, lx_max) == 13746);
static_assert(offsetof(MP_Params, depthmapwidth) == 13748);
static_assert(offsetof(MP_Params, depthmapheight) == 13752);
static_assert(offsetof(MP_Params, depthmap) == 13760);

// One RAW adjustment: 77 four-byte slots, copied whole wherever it goes
// (by value into the image model, the main window and the RAW module's
// preview thread). Slots 0..66 and 68..75 hold the 75 float values as
// relative positions 0..1 of their controls; slots 67 and 76 hold the two
// switches as 0 or 1. The value set (model/rawmoduledata.h) maps its
// enumerators onto the slots.
struct MP_RAWADJUST_DATA
{
    float fValues0[67];   // float values 0..66
    int iDistortionAutofit; // switch 0
    float fValues67[8];   // float values 67..74
    int iPanoramaMode;    // switch 1
};
static_assert(sizeof(MP_RAWADJUST_DATA) == 308, "MP_RAWADJUST_DATA must be 77 slots of four bytes");
static_assert(offsetof(MP_RAWADJUST_DATA, iDistortionAutofit) == 67 * 4);
static_assert(offsetof(MP_RAWADJUST_DATA, fValues67) == 68 * 4);
static_assert(offsetof(MP_RAWADJUST_DATA, iPanoramaMode) == 76 * 4);

// Clears the whole record; the first step of filling it for an operator call.
void MP_ClearParams(MP_Params *params);

// Kernel names: "MP_calcPixel" followed by the operator's name, case
// sensitive, at most 255 characters. Names arrive from preset, project and
// add-on files, so every copy into a fixed buffer is bounded.
#define MP_KERNELNAME_PREFIX "MP_calcPixel"
#define MP_KERNELNAME_PREFIX_LENGTH 12
#define MP_MAX_KERNELNAME_LENGTH 255
#define MP_KERNELNAME_BUFFER (MP_MAX_KERNELNAME_LENGTH + 1)

// Length of a kernel name, or -1 when it is null or not terminated within
// MP_MAX_KERNELNAME_LENGTH characters.
int MP_KernelNameLength(const char *name);

// True when name is a well-formed kernel name: terminated within the limit,
// longer than the prefix and beginning with it.
bool MP_IsKernelName(const char *name);

// Copies name into a buffer of MP_KERNELNAME_BUFFER bytes. Refuses (returns
// false and leaves an empty string) a null name or one of 256 characters or
// more.
bool MP_CopyKernelName(char (&buffer)[MP_KERNELNAME_BUFFER], const char *name);
