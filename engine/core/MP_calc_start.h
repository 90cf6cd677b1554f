#pragma once
// Engine start and release.

#define MP_TEXTUREPATH_SIZE 2048

// The texture folder handed to the engine start (kept, never read back).
extern char MP_texturePath[MP_TEXTUREPATH_SIZE];

// Starts the engine: stores the texture folder and the thread count, starts
// the stopwatch, sets the settings' defaults, binds the operators to the
// dispatch table, empties the texture slots and region-shape buffers and
// builds the lookup tables and built-in pictures. Call once before any
// engine operation; calling it again rebuilds the same state.
void MP_UI_Init(const char *texturePath, int idealThreadCount);

// Releases what the engine holds: scratch buffer, textures, region-shape and
// blur buffers, the kept working memory, the brush picture and the
// mask-creation buffer. Settings and tables stay.
void MP_UI_Release();

// Services of later parts of the program that the start and release call at
// fixed points. Each part fills its slot when it is built; an empty slot is
// skipped (its table or picture then keeps its zero content).
struct SEngineStartServices
{
    void (*SetAlignQualityValues)(int quality) = nullptr;   // alignment parameters
    void (*StencilSetupTables)() = nullptr;                 // stencil colour table
    void (*PostoRGB)(float *r, float *g, float *b, float x, float y) = nullptr; // colour circle
    void (*ReleaseBrushBuffer)() = nullptr;                 // frees the brush-cursor picture
    void (*ReleaseCreateMaskBuffer)() = nullptr;            // frees the mask-creation buffer
};

SEngineStartServices &MP_EngineStartServices();
