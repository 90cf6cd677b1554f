// Engine start and release.

#include "engine/core/MP_calc_start.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_brush.h"
#include "engine/core/MP_calc_stencil.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Brings the engine's shared state up in a fixed order and frees its buffers again. The start
// stores the texture path and the defaults, then lets the operator groups and core services
// register themselves. Registration fills the dispatch table and a shared record of callbacks,
// which both the start and the release consult. Lookup tables and two pictures are then computed,
// the last of them by a registered operator, so registration has to come first.
char MP_texturePath[MP_TEXTUREPATH_SIZE];

// The record is a function-local static, built on the first call, so a caller gets a constructed
// object however early it asks. Callers share one instance by reference: what registration stores
// here is what the start and release read.
SEngineStartServices &MP_EngineStartServices()
{
    static SEngineStartServices services;
    return services;
}

namespace {

void buildLookupTables()
{
    for (int i = 0; i < MP_TABLE_SIZE; ++i) {
        const float x = static_cast<float>(i) / 65535.0f;
        MP_exp_table[i] = std::exp(-x);
        MP_sqrt_table[i] = std::sqrt(x);
        MP_qurt_table[i] = std::sqrt(std::sqrt(x));
        // Rounded once from double, so each entry is the float nearest to
        // its value, whatever the float log2 of the platform does.
        const float log2 = static_cast<float>(std::log2(1.0 + static_cast<double>(i) / 65535.0));
        // Index 0 gives log2(1) = 0 and is stored as 0.001, so no entry is zero. Index 1 already
        // gives about 0.000022 and is kept.
        MP_log2_table[i] = log2 > 0.0f ? log2 : 0.001f;
    }
    // Entry i + 65536 holds i limited to ±32767: a difference of 40000 is read at 105536 and gives
    // 32767. The limits are symmetric, so -32768 never occurs.
    for (int i = -65536; i < 65536; ++i)
        MP_brtemp_table[i + 65536] = static_cast<int16_t>(std::clamp(i, -32767, 32767));
}

void buildColourCircle(void (*postoRGB)(float *, float *, float *, float, float))
{
    for (int i = 0; i < MP_COLORCIRCLE_SIZE; ++i) {
        for (int k = 0; k < MP_COLORCIRCLE_SIZE; ++k) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            // Both coordinates run from 0 to just below 1, since the largest index is one less
            // than the divisor.
            postoRGB(&r, &g, &b, static_cast<float>(k) / MP_COLORCIRCLE_SIZE,
                     static_cast<float>(i) / MP_COLORCIRCLE_SIZE);
            uint16_t *pixel = MP_pic_colorcicle + (i * MP_COLORCIRCLE_SIZE + k) * 3;
            pixel[0] = static_cast<uint16_t>(static_cast<int>(65535.0f * r));
            pixel[1] = static_cast<uint16_t>(static_cast<int>(65535.0f * g));
            pixel[2] = static_cast<uint16_t>(static_cast<int>(65535.0f * b));
        }
    }
}

// The Mandelbrot picture the position picker shows, rendered by the
// Mandelbrot operator when it is built into the engine.
void buildMandelbrot()
{
    const MP_KernelEntry mandelbrot = MP_GetKernelEntry(MP_FindKernelIndex("MP_calcPixelMandelbrot"));
    // Without the operator the picture keeps its present contents.
    if (!mandelbrot)
        return;
    MP_Params record;
    MP_ClearParams(&record);
    record.p[0][0] = 0.0241f;
    record.p[2][0] = 0.25f;
    record.p[3][0] = 0.5f;
    record.p[3][1] = 0.5f;
    record.p[4][2] = 0.5f;
    record.p[4][3] = 0.7f;
    record.p[4][4] = 0.7f;
    record.p[5][0] = 0.0f;   // layer method normal
    record.p[5][1] = 100.0f; // at full opacity
    mandelbrot(MP_MANDELBROT_SIZE, MP_MANDELBROT_SIZE, MP_pic_mandelbrot, MP_pic_mandelbrot, 6, 6, &record);
}

} // namespace

void MP_UI_Init(const char *texturePath, int idealThreadCount)
{
    std::memset(MP_texturePath, 0, sizeof MP_texturePath);
    // At most size - 1 characters are copied over the zeroed array, so even a path cut short stays
    // terminated. A null path leaves it empty.
    if (texturePath)
        std::strncpy(MP_texturePath, texturePath, sizeof MP_texturePath - 1);
    MP_UI_SetIdealThreadCount(idealThreadCount);
    MP_UI_SetTime();
    MP_UI_SetSettingsDefaults();
    MP_RegisterEngineOperators();
    MP_RegisterBrushServices();
    MP_RegisterStencilServices();
    MP_RegisterDrawServices();

    const SEngineStartServices &services = MP_EngineStartServices();
    // Callbacks that no group has registered stay null and their step is skipped.
    if (services.SetAlignQualityValues)
        services.SetAlignQualityValues(1);
    MP_geometryFreeBuffers();
    MP_UI_InitTexturesData();
    buildLookupTables();
    if (services.StencilSetupTables)
        services.StencilSetupTables();
    MP_UI_CalcZoomTable(1);
    if (services.PostoRGB)
        buildColourCircle(services.PostoRGB);
    buildMandelbrot();
}

void MP_UI_Release()
{
    // One engine operation: a computation still running on a worker keeps
    // its buffers until it has ended.
    CEngineLocker lock;
    MP_EndBufferReservation();
    MP_ClearBuffer();
    MP_UI_FreeTexturesData();
    MP_geometryFreeBuffers();
    // Single-threaded blurs run without the engine lock, so their kept block may still be leased
    // here; it is then only marked and freed when the blur returns it.
    MP_ReleaseBlurBuffers();
    MP_ReleaseKeptWorkingMemory();
    MP_ReleaseSPEffectsBuffers();
    const SEngineStartServices &services = MP_EngineStartServices();
    if (services.ReleaseBrushBuffer)
        services.ReleaseBrushBuffer();
    if (services.ReleaseCreateMaskBuffer)
        services.ReleaseCreateMaskBuffer();
}
