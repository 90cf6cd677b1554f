#pragma once
// Light effects of the geometry group: lens glow and lens flare, fault
// exposure and light border (effect textures laid over the picture), the
// rainbow, the lightning flash and the polar light.
//
// All of them run on the CPU only. Each entry returns 0, -1 when a buffer or
// texture it needs cannot be had (the destination is then left as it was),
// or MP_RESULT_CANCELLED when a cancel request stopped the run (entries that
// work in a scratch picture then skip their final copy). Sliders defined on
// 0..1 are held to 0..1; positions are read as they are, so a light source
// or a base line may lie outside the picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries below to the dispatch table.
void MP_RegisterLightEffectOperators();

// --- Lens glow and lens flare ---------------------------------------------------
// p[0][0] intensity, p[1][0] size, p[2][0] shape (0.5 round discs), p[3][0]
// ray count, p[4][0] ray depth, p[5][0..1] light source, p[6][2..4] light
// colour; layer row 7, region shapes in row 8. The glow draws two elements
// on the light source, the flare twenty along the line from the source
// through the picture's centre.
int MP_calcPixelLensGlow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelLensFlare(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_Task_calcPixelLensGlow(TaskFuncParams params);
void MP_Task_calcPixelLensFlare(TaskFuncParams params);
void MP_Task_blendPixelLensGlow(TaskFuncParams params);
void MP_Task_blendPixelLensFlare(TaskFuncParams params);

// One light element of the glow or flare table: place t along the axis from
// the light source (0) through the centre (1), size factor, colour factors,
// share of the rays and profile (1 to 5).
struct SLensElement
{
    float t;
    float f;
    float colour[3];
    float rays;
    int profile;
};
// The element tables (2 and 20 rows) and the profile weight g of a value v
// (0 for a profile that yields no weight).
const SLensElement *MP_LensGlowElements(int *count);
const SLensElement *MP_LensFlareElements(int *count);
float MP_LensProfileWeight(int profile, float v);

// --- Fault exposure and light border --------------------------------------------
// p[0][0] texture (slots 680..689 resp. 630..639, 8-bit RGB), p[1][0] scale,
// p[2][0] rotation, p[3][0] strength and exponent of the sharp pass, p[4][0]
// blur and strength of the blurred pass, p[5][0] hue shift, p[6][0]
// saturation shift, row 7 the luminance curve; layer row 8, region shapes in
// row 9. A slot that is empty or holds another format gives -1.
int MP_calcPixelFaultExposure(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelLightBorder(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

constexpr int MP_FAULT_EXPOSURE_SLOTS = 680;
constexpr int MP_LIGHT_BORDER_SLOTS = 630;

void MP_TaskPre1_calcPixelFaultExposure(TaskFuncParams params);
void MP_TaskPre1_calcPixelLightBorder(TaskFuncParams params);
void MP_TaskPre2_calcPixelFaultExposure(TaskFuncParams params);
void MP_Task_calcPixelFaultExposureReduced(TaskFuncParams params);
void MP_Task_calcPixelFaultExposure(TaskFuncParams params);
void MP_Task_calcPixelLightBorderReduced(TaskFuncParams params);
void MP_Task_calcPixelLightBorder(TaskFuncParams params);

// --- Rainbow ------------------------------------------------------------------------
// p[0][0] intensity, p[1][0] size, p[2][0] band width, p[3][0] start and
// p[4][0] end of the arc, p[5][0..1] centre (the row 0.3 h below the given
// fraction); layer row 6, region shapes in row 7. Allocates nothing.
int MP_calcPixelRegenbogen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelRegenbogen(TaskFuncParams params);
void MP_Task_calcPixelRegenbogenReduced(TaskFuncParams params);
void MP_Task_calcPixelRegenbogen(TaskFuncParams params);

// The rainbow's 23-entry spectrum (values / 256) at band position v = 0..22,
// linearly between the entries; positions beyond the ends read the end.
void MP_RainbowSpectrum(float v, float *r, float *g, float *b);

// --- Flash ----------------------------------------------------------------------------
// p[0][0] thickness, p[1][0] length, p[2][0] branching, p[3][0] aura, p[4][0]
// wiggle, p[5][0] variant (one of 1,001 bolts), p[6][0..3] start and end
// point, p[7][2..4] colour; layer row 8, region shapes in row 9. Needs the
// whole picture in one call. The bolt is generated serially on the calling
// thread from a fixed seed; while the kernel output is on, the entry prints
// the times of its stages.
int MP_calcPixelFlash(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Draws one streak and its branches into the light buffer (w x h x 3
// floats); positions and directions in units of pixel x sqrt(previewscale).
void MP_calcFlash(float *light, bool mainStreak, int width, int height, const MP_Params *p, float wiggle,
                  float discRadius, float life, float lifeStep, float branchChance, float branchGrowth, float x,
                  float y, float dx, float dy, float red, float green, float blue);

// Nesting depth of MP_calcFlash; 0 outside a run.
extern int flashes;

void MP_TaskAddGlow_calcPixelFlash(TaskFuncParams params);
void MP_TaskLayer_calcPixelFlash(TaskFuncParams params);

// --- Polar light ----------------------------------------------------------------------
// p[0][0] brightness, p[1][0] curtain height, p[2][0] waviness, p[3][0]
// variation, p[4][0..3] base line, p[5][2..4] colour; layer row 6, region
// shapes in row 7. The light is added onto the destination's picture: with
// separate buffers the entry first puts the source there.
int MP_calcPixelPolarLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_Task_calcPixelPolarLight(TaskFuncParams params);
void MP_TaskLayer_calcPixelPolarLight(TaskFuncParams params);
