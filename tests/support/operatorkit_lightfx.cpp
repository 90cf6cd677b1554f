// The operator kit's entries of the light effects: lens glow and flare,
// fault exposure and light border, rainbow, flash and polar light.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Light source left of the centre; no light at intensity 0.
void glowNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.2f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.25f;
    p->p[5][1] = 0.45f;
    p->p[6][2] = 1.0f;
    p->p[6][3] = 0.9f;
    p->p[6][4] = 0.7f;
}

void glowActive(MP_Params *p)
{
    glowNeutral(p);
    p->p[0][0] = 0.6f;
}

// Strengths 0: no lightening in either pass.
void textureNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.1f;
    p->p[3][0] = 0.0f;
    p->p[4][0] = 0.0f;
    p->p[5][0] = 0.5f;
    p->p[6][0] = 0.5f;
    SetCurve(p, 7, 1.0f);
}

void textureActive(MP_Params *p)
{
    textureNeutral(p);
    p->p[3][0] = 0.8f;
    p->p[4][0] = 0.3f;
    p->p[5][0] = 0.6f;
    p->p[6][0] = 0.7f;
}

// A wide band round a centre in the left half; no light at intensity 0.
void rainbowNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.45f;
    p->p[2][0] = 1.0f;
    p->p[3][0] = 0.0f;
    p->p[4][0] = 1.0f;
    p->p[5][0] = 0.25f;
    p->p[5][1] = 0.4f;
}

void rainbowActive(MP_Params *p)
{
    rainbowNeutral(p);
    p->p[0][0] = 0.8f;
}

// A thin bolt without aura in the left half.
void flashActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.9f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.0f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.1f;
    p->p[6][0] = 0.1f;
    p->p[6][1] = 0.1f;
    p->p[6][2] = 0.4f;
    p->p[6][3] = 0.9f;
    p->p[7][2] = 0.8f;
    p->p[7][3] = 0.8f;
    p->p[7][4] = 1.0f;
}

// A life below 0.001 draws nothing.
void flashNeutral(MP_Params *p)
{
    flashActive(p);
    p->p[1][0] = 0.0f;
    p->p[3][0] = 0.5f;
}

// A base line across the left half; no light at brightness 0.
void polarNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.6f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.2f;
    p->p[4][0] = 0.05f;
    p->p[4][1] = 0.6f;
    p->p[4][2] = 0.45f;
    p->p[4][3] = 0.5f;
    p->p[5][2] = 0.3f;
    p->p[5][3] = 1.0f;
    p->p[5][4] = 0.6f;
}

void polarActive(MP_Params *p)
{
    polarNeutral(p);
    p->p[0][0] = 0.5f;
}

} // namespace

std::vector<SOperatorEntry> LightEffectEntries()
{
    // All of them draw by the place in the frame. The blend passes read back
    // the rendered picture, one level below for 512 of the levels.
    return {
        {.kernel = "MP_calcPixelLensGlow", .neutral = glowNeutral, .active = glowActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 7, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelLensFlare", .neutral = glowNeutral, .active = glowActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 7, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelFaultExposure", .neutral = textureNeutral, .active = textureActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .textures = "li_lierr",
         .positional = true},
        {.kernel = "MP_calcPixelLightBorder", .neutral = textureNeutral, .active = textureActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .textures = "li_border",
         .positional = true},
        {.kernel = "MP_calcPixelRegenbogen", .neutral = rainbowNeutral, .active = rainbowActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true, .positional = true},
        {.kernel = "MP_calcPixelFlash", .neutral = flashNeutral, .active = flashActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // Reads the destination's picture; with separate buffers the entry
        // puts the source there first, so the kit runs it as any other.
        {.kernel = "MP_calcPixelPolarLight", .neutral = polarNeutral, .active = polarActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
    };
}

} // namespace testsupport
