#pragma once
// Blurs along paths and windows of the geometry group: the radial and
// directional blur and the directional sharpen, the focus, the tilt-shift
// and the graduated colour and gamma filters, the image bloom and the bokeh
// blur and lights. The entries follow the group's conventions
// (MP_calccl_geometry.h): 0, -1 when a buffer or texture cannot be had (the
// destination untouched), MP_RESULT_CANCELLED when a cancel request stopped
// the run before the result was copied.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries to the dispatch table (called by MP_RegisterGeometryOperators).
void MP_RegisterBlurOperators();

// Values the tasks of these operators read beside the task block's common
// fields (STaskParamsV::geometry_blur points at the running entry's copy).
struct SGeometryBlur
{
    // Radial blur: samples per arc and the fixed-point angle step (65,535
    // steps per turn, 8 fraction bits).
    int samples = 0;
    int angle_step = 0;
    // Directional blur and sharpen: glow or strength, and the direction
    // points in pixels (only their difference matters).
    float amount = 0.0f;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    // Focus: size s of the sharp zone and its centre in fractions.
    float zone = 0.0f;
    float centre_x = 0.0f, centre_y = 0.0f;
    // Tilt-shift and graduated filters: the line in fractions, the slope of
    // the graduated colour a, its luminance keeping e and its colour.
    float line[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float slope = 0.0f;
    float keep = 0.0f;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    // Image bloom: strength k and the temperature tint factors.
    float tint[3] = {0.0f, 0.0f, 0.0f};
    // Bokeh: the working picture, the shape and the blend.
    int work_width = 0, work_height = 0;
    float size_factor = 0.0f;
    int shape_width = 0, shape_height = 0;
    const uint8_t *shape = nullptr; // mask, then left and right extents of every mask row
    const float *weights = nullptr; // R, G, B and brightness weight per working pixel
    uint16_t *work_source = nullptr;
    uint16_t *work_result = nullptr;
    float saturation = 0.0f;
    float light = 0.0f;
};

// --- Radial and directional blur, directional sharpen ---------------------------
// Radial blur: p[0][0] length (200 samples at full size), p[1][0] angle (0.5
// none); layer row 2, shapes in row 3. Directional blur: p[0][0] glow;
// directional sharpen: p[0][0] strength; both p[1][0..3] the direction points
// (fractions), p[2] a luminance curve, layer row 3, shapes in row 4. In
// panorama mode the directional walks wrap around the left and right edges.
int MP_calcPixelRadialBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDirBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDirSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelRadialBlur(TaskFuncParams params);
void MP_TaskPre1_calcPixelDirBlur(TaskFuncParams params);
void MP_TaskPre1_calcPixelDirSharpen(TaskFuncParams params);
void MP_Task_calcPixelRadialBlur(TaskFuncParams params);
void MP_Task_calcPixelDirBlur(TaskFuncParams params);
void MP_Task_calcPixelDirSharpen(TaskFuncParams params);

// --- Focus and image bloom ------------------------------------------------------
// Focus: p[0][0] blur radius (500 x slider x preview scale x kernel unit),
// p[1][0] size of the sharp zone, p[2][0..1] its centre; layer row 3, shapes
// in row 4. A bilateral blur outside a round sharp zone; the window is
// clipped at all edges.
int MP_calcPixelFocus(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelFocus(TaskFuncParams params);
void MP_Task_calcPixelFocus(TaskFuncParams params);
void MP_Task_calcPixelFocusReduced_split(TaskFuncParams params);

// Image bloom: p[0][0] size, p[1][0] strength, p[2][0] colour temperature,
// p[3] an intensity curve over the luminance; layer row 4, shapes in row 5.
// Bright areas glow into their surroundings; in panorama mode the window
// wraps around the left and right edges.
int MP_calcPixelImageBloom(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelImageBloom(TaskFuncParams params);
void MP_TaskPre2_calcPixelBloom(TaskFuncParams params);
void MP_Task_calcPixelImageBloom(TaskFuncParams params);
void MP_Task_calcPixelImageBloomReduced_split(TaskFuncParams params);

// --- Tilt-shift and graduated filters -------------------------------------------
// Strength grows with a pixel's distance from a line (fractions of width and
// height). Tilt-shift: p[0][0] blur radius, p[1][0] sharpness, p[2][0] colour
// curve, p[3][0..3] the line; layer row 4, shapes in row 5. Graduated colour:
// p[0][0] steepness, p[1][0] luminance keeping, p[2][0..3] the line,
// p[3][2..4] the colour; layer row 4, shapes in row 5. Graduated gamma:
// p[0][0] gamma (0.5 none), p[1][0] fall-off, p[2][0..3] the line; layer row
// 3, shapes in row 4.
int MP_calcPixelTiltShift(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTiltColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelTiltGamma(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelTiltShift(TaskFuncParams params);
void MP_Task_calcPixelTiltShift(TaskFuncParams params);
void MP_Task_calcPixelTiltShiftReduced(TaskFuncParams params);
void MP_Task_calcPixelTiltColor(TaskFuncParams params);
void MP_Task_calcPixelTiltColorReduced(TaskFuncParams params);
void MP_TaskPre1_calcPixelTiltGamma(TaskFuncParams params);
void MP_TaskPre165535_calcPixelTiltGamma(TaskFuncParams params);
void MP_Task_calcPixelTiltGamma(TaskFuncParams params);
void MP_Task_calcPixelTiltGammaReduced(TaskFuncParams params);

// Registration of the files' entries (called by MP_RegisterBlurOperators);
// the kernel-weight rows and the focus's luminance come from the shared
// stages (MP_calccl_stages.h).
void MP_RegisterFocusOperators();
void MP_RegisterTiltOperators();

// --- Bokeh blur and bokeh lights ------------------------------------------------
// p[0][0] shape (bokeh blur: texture slots 68..99, bokeh lights: 660..677),
// p[1][0] size, p[2][0] rotation of the shape, p[3][0] highlights, p[4][0]
// saturation (0.5 unchanged), p[5][0] working scale (30 % to 50 %); layer
// row 6, shapes in row 7. The picture is gathered under the shape on a
// reduced working copy and blended back at full size. A shape is read only
// from a square slot of 16-bit texels at most 255 wide; another slot, an
// empty one or a shape rotation that finds no memory gives -1 with the
// destination untouched. The source must hold packed 16-bit RGB (6 bytes
// per pixel).
int MP_calcPixelBokehBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelBokehLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The shape buffer from the turned shape: the mask (the green channel's
// upper byte, turned by a half turn), then the first and the last column of
// every mask row whose value is 9 or more (texture width and 0 for none).
void MP_prepare_calcPixelBokehBlur(const uint16_t *turned, uint8_t *shape, int width, int height);
void MP_prepare_calcPixelBokehLight(const uint16_t *turned, uint8_t *shape, int width, int height);
void MP_TaskPre1_calcPixelBokehBlur(TaskFuncParams params);
void MP_TaskPre1_calcPixelBokehLight(TaskFuncParams params);
void MP_TaskPre2_calcPixelBokehBlur(TaskFuncParams params);
void MP_TaskPre2_calcPixelBokehLight(TaskFuncParams params);
void MP_Task_calcPixelBokehBlur(TaskFuncParams params);
void MP_Task_calcPixelBokehLight(TaskFuncParams params);
void MP_TaskBlend_calcPixelBokehBlur(TaskFuncParams params);
void MP_TaskBlend_calcPixelBokehLight(TaskFuncParams params);

void MP_RegisterBokehOperators();
