#pragma once
// Structure and light textures of the artistic operators: the texture
// overlays and relief structures, double exposure, firework and glow, light
// and tone structures, light spots, the moon, dust, cubes and the particle
// overlays (soap bubbles, air bubbles, snow).
//
// Every operator reads its effect texture only through MP_GetTextureView with
// the texel size its sampler reads and the sizes its reads assume, and
// returns -1 with the destination untouched when the slot holds no such
// texture (the tilt fog gives 0 and the picture, the particles draw nothing).
// Sliders are held to 0..1. All of them run in the colour operators' frame on
// the stage scheme, and source and destination may be the same picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file's operators to the dispatch table; part of
// MP_RegisterArtisticOperators.
void MP_RegisterStructureOperators();

// The values the structure tasks read, reached through
// STaskParamsV::structure while an operator runs.
struct SStructureValues
{
    // The texture of the run (8-bit or 16-bit texels, as the operator reads).
    const uint8_t *texture8 = nullptr;
    const uint16_t *texture16 = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    // Texture coordinates of pixel (x, y): u = x su - u0, v = y sv - v0.
    float su = 0.0f, sv = 0.0f, u0 = 0.0f, v0 = 0.0f;
    float strength = 0.0f;     // s, c, a: the member's strength
    float displacement = 0.0f; // D: the refraction or relief shift in pixels
    float light[2] = {0.0f, 0.0f}; // the light pair, -0.5..0.5 each
    float light_norm = 0.0f;   // lx^2 + ly^2 + 1
    float colour[3] = {0.0f, 0.0f, 0.0f}; // tint, fog, spot or moon colour
    float weights[3] = {0.0f, 0.0f, 0.0f}; // paper tint weights
    float exponent = 0.0f;     // exponent of a power table, or the vignette's gamma
    float values[8] = {0, 0, 0, 0, 0, 0, 0, 0}; // further mapped values, named by each member
    uint16_t *layer = nullptr;  // light layer or effect picture, 16-bit RGB of the picture's size
    // Moon: centre, radius, light vector, glow factor and brightness.
    int centre_x = 0, centre_y = 0;
    float radius = 0.0f;
    float light_vector[3] = {0.0f, 0.0f, 0.0f};
    float glow_factor = 0.0f;
    float glow_brightness = 0.0f;
    int row_offset = 0; // rows of a relative-row stage start at this offset
    bool panorama = false;
    // Dust: speck count, side, tile scale, strength and positions.
    int count = 0;
    int side = 0;
    const int *positions_x = nullptr;
    const int *positions_y = nullptr;
    const uint8_t *row_flags = nullptr; // 16 x 128 flags: the tile row holds dust
};

// --- Texture overlays and relief structures ------------------------------------
// One member table drives the seventeen overlays: slot base and count, texel
// size, layer and geometry rows, sampler and tasks. Each computes into the
// scratch picture and copies it into the destination, except the tilt fog,
// which writes the destination directly and, with an empty slot, gives 0 and
// the picture (copied when the destination is another picture).
#define MP_STRUCTURE_ENTRY(name)                                                                                 \
    int name(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,         \
             unsigned dstItemSize, MP_Params *p)
MP_STRUCTURE_ENTRY(MP_calcPixelStructureCloth);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureCrack);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureLinen);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureStone);
MP_STRUCTURE_ENTRY(MP_calcPixelStructurePaper);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureMetal);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureWave);
MP_STRUCTURE_ENTRY(MP_calcPixelStructurePuzzle);
MP_STRUCTURE_ENTRY(MP_calcPixelGlasStruct);
MP_STRUCTURE_ENTRY(MP_calcPixelMotiv);
MP_STRUCTURE_ENTRY(MP_calcPixelHWMotiv);
MP_STRUCTURE_ENTRY(MP_calcPixelFlags);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureFilmframe);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureVignette);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureProjection);
MP_STRUCTURE_ENTRY(MP_calcPixelTiltFog);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureDouble);

#define MP_STRUCTURE_TASKS(name)                                                                                 \
    void MP_Task_calcPixel##name##Reduced(TaskFuncParams params);                                             \
    void MP_Task_calcPixel##name(TaskFuncParams params)
MP_STRUCTURE_TASKS(StructureCloth);
MP_STRUCTURE_TASKS(StructureStone);
MP_STRUCTURE_TASKS(StructurePaper);
MP_STRUCTURE_TASKS(StructureMetal);
MP_STRUCTURE_TASKS(StructureWave);
MP_STRUCTURE_TASKS(StructurePuzzle);
MP_STRUCTURE_TASKS(GlasStruct);
MP_STRUCTURE_TASKS(Motiv);
MP_STRUCTURE_TASKS(Flags);
MP_STRUCTURE_TASKS(StructureFilmframe);
MP_STRUCTURE_TASKS(StructureVignette);
MP_STRUCTURE_TASKS(StructureProjection);
MP_STRUCTURE_TASKS(TiltFog);
MP_STRUCTURE_TASKS(StructureDouble);

// --- Firework, glow, light, tone and spot structures, moon and dust -----------
MP_STRUCTURE_ENTRY(MP_calcPixelStructureFirework);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureGlow);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureLight);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureTone);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureSpot);
MP_STRUCTURE_ENTRY(MP_calcPixelMoon);
MP_STRUCTURE_ENTRY(MP_calcPixelStructureDust);
MP_STRUCTURE_TASKS(StructureFirework);
MP_STRUCTURE_TASKS(StructureGlow);
MP_STRUCTURE_TASKS(StructureLight);
MP_STRUCTURE_TASKS(StructureTone);
MP_STRUCTURE_TASKS(StructureSpot);
MP_STRUCTURE_TASKS(Moon);
// The moon disc and its glow over relative rows -L .. L - 1 of the moon's
// centre (the stage's rows start at SStructureValues::row_offset).
void MP_Task_calcPixelMoonBase(TaskFuncParams params);
void MP_Task_calcPixelMoonGlow(TaskFuncParams params);
// Draws every speck's part that falls into the task's rows of the target.
void MP_Task_calcPixelDust(TaskFuncParams params);

// --- Cubes and particles ------------------------------------------------------
MP_STRUCTURE_ENTRY(MP_calcPixelCubify);
MP_STRUCTURE_ENTRY(MP_calcPixelSoapBubbles);
MP_STRUCTURE_ENTRY(MP_calcPixelAirBubbles);
MP_STRUCTURE_ENTRY(MP_calcPixelSnow);
MP_STRUCTURE_TASKS(Cubify);

// Layer composites of a drawn effect picture (STaskParamsV::working) over the
// base picture (STaskParamsV::source) into the destination: instances of
// MP_TaskLayerComposite.
void MP_TaskLayer_calcPixelDust(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoapBubbles(TaskFuncParams params);
void MP_TaskLayer_calcPixelAirBubbles(TaskFuncParams params);
void MP_TaskLayer_calcPixelSnow(TaskFuncParams params);

// --- Table stages -------------------------------------------------------------
// Six-point curves of a parameter row into a table over the task's index
// range: tone (row 7), light (row 5), double exposure (row 5) and glow (row 7)
// into MP_temp2_table, cubify (row 3) into MP_temp_table; the glow also puts
// the power curve x^e (e = SStructureValues::exponent) into MP_temp_table.
void MP_TaskPre1_calcPixelStructureTone(TaskFuncParams params);
void MP_TaskPre1_calcPixelCubify(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureLight(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureDouble(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureGlow(TaskFuncParams params);
// Power curves of x = i / 65535 with e = SStructureValues::exponent:
// vignette and firework x^e, puzzle 1.2 x^e into MP_temp_table; spot
// trunc(65535 x^e) into MP_itemp_table.
void MP_TaskPre1_calcPixelStructurePuzzle(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureVignette(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureFirework(TaskFuncParams params);
void MP_TaskPre1_calcPixelStructureSpot(TaskFuncParams params);

// --- Shared pieces --------------------------------------------------------------
// The tone structure's texture window: z = 0.95 - 0.85 (0.5 - |0.5 - 4
// fmod(|0.5 - turn|, 0.25)|), 0.95 at turns of a multiple of 90 degrees and
// 0.525 at 45 degrees.
float MP_ToneWindowSize(float turn);

// The recolouring of a light texture: hue turned by h (a fraction of a turn),
// saturation moved by d (held to 0.001..1), and, for d above 0, mixed back
// toward the input by its grey level (mixBack).
struct MP_RGBf;
MP_RGBf MP_RecolourLight(MP_RGBf c, float h, float d, bool mixBack);
