// The operator kit's entries of the group "Geometry: vignette, lens and light".

#include "tests/support/operatorkit.h"

#include <algorithm>
#include <iterator>

namespace testsupport {

namespace {

// The 0.5 in row 0 is what makes these settings neutral, so the values in rows 1, 3 and 4 must not
// affect the result. Opacity is not forced to 0 here: the picture would then come back through the
// blend, whatever the operator did.
void vignetteNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.5f; // k = 0 whatever the rest says
    p->p[1][0] = 0.7f;
    p->p[3][0] = 0.5f;
    p->p[3][1] = 0.5f;
    p->p[4][2] = 1.0f;
}

// Darkening with a warm tint towards the corners.
void vignetteActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    // 0.2 lies below the neutral 0.5 of vignetteNeutral, which is the darkening side.
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
    p->p[3][1] = 0.5f;
    // The tint sits in columns 2 to 4; its fall from 0.6 over 0.5 to 0.4 is what makes it warm.
    p->p[4][2] = 0.6f;
    p->p[4][3] = 0.5f;
    p->p[4][4] = 0.4f;
}

// The frame is drawn at every width: only opacity 0 leaves the picture.
void borderNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.1f;
    // Column 1 of the layer row is the opacity. Row 3 is also the index given to
    // SetOperatorDefaults and to .layerRow in the table below, so the three have to change
    // together.
    p->p[3][1] = 0.0f;
}

// Built from the defaults and not from borderNeutral, whose opacity 0 would carry over and hide
// the frame.
void borderActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.15f;
    p->p[2][2] = 0.9f;
    p->p[2][3] = 0.8f;
    p->p[2][4] = 0.2f;
}

// Neutral through the operator's own rows: layer row 4 stays as SetOperatorDefaults leaves it. The
// active settings start from here, so a change to row 3 reaches both.
void centreLightNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[3][0] = 0.5f;
    p->p[3][1] = 0.5f;
}

void centreLightActive(MP_Params *p)
{
    centreLightNeutral(p);
    p->p[0][0] = 0.8f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.4f;
}

// Only row 0 differs between the neutral and active settings, 0.5 against 0.3, so neutrality hangs
// on that one value. It has to hold with the uneven pair 0.3 and 0.6 in row 1, and exactly, as the
// entry's identity tolerance is 0.
void lensNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[1][1] = 0.6f;
}

void lensActive(MP_Params *p)
{
    lensNeutral(p);
    p->p[0][0] = 0.3f;
}

// Every channel is scaled towards the centre: only opacity 0 leaves the picture.
void shiftNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.4f;
    p->p[4][0] = 0.5f;
    p->p[4][1] = 0.5f;
    p->p[5][1] = 0.0f;
}

// Starts again from the defaults because shiftNeutral sets opacity 0. Rows 1 to 3 take three
// different values, 0.8, 0.5 and 0.2, so they are not interchangeable here.
void shiftActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.2f;
    p->p[4][0] = 0.5f;
    p->p[4][1] = 0.5f;
}

// The 0 in row 1 switches the effect off even though row 0 is at 0.3, above the 0.2 of the active
// settings. The entry allows no deviation, so the picture must come back exactly.
void aberrationNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.0f;
}

void aberrationActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.8f;
}

// The one set in this group used as .widest; both rows go to 1.0, against 0.2 and 0.8 in the
// active settings.
void aberrationWidest(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
}

void auraActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.3f;
}

// The black-and-white stretch spreads every picture's range; a region shape
// that covers no pixel keeps both the aura and the stretch out of the picture.
void auraNeutral(MP_Params *p)
{
    auraActive(p);
    // The shape goes into row 4, the row after layer row 3. std::copy checks no bounds and
    // overwrites columns 0 to 7, so the row must hold at least eight values and nothing of an
    // earlier shape remains in them.
    const float nowhere[8] = {1.0f, 0.05f, 0.05f, 0.5f, 0.4995f, 1.0f, 5.0f, 5.0f};
    std::copy(std::begin(nowhere), std::end(nowhere), p->p[4]);
}

// No light and the picture at full brightness.
void paintNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 1.0f;
}

// Moves both values that keep paintNeutral neutral: row 0 from 0 to 0.5 brings in the light, row 4
// from 1.0 to 0.6 lowers the brightness. Rows 1 to 3 are shared.
void paintActive(MP_Params *p)
{
    paintNeutral(p);
    p->p[0][0] = 0.5f;
    p->p[4][0] = 0.6f;
}

// No glow and no darkening: the power table is the identity.
void neonNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.0f;
    p->p[3][2] = 1.0f;
}

// Row 0 turns the glow on and row 2 the darkening; with both at 0, as in neonNeutral, the colour
// in row 3 has no effect.
void neonActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.3f;
    p->p[3][2] = 1.0f;
    p->p[3][3] = 0.2f;
    p->p[3][4] = 0.6f;
}

} // namespace

std::vector<SOperatorEntry> GeometryEntries()
{
    // Designated initialisers must follow the order in which SOperatorEntry declares its members;
    // those left out, such as .positional in the later entries, take their defaults. The three
    // entries marked .allocatesNothing pair it with failure result 0, the other six expect -1.
    return {
        // The reduced task lifts black channels to 1 (16-bit units), the full
        // task works from the unlifted source.
        {.kernel = "MP_calcPixelVignette", .neutral = vignetteNeutral, .active = vignetteActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true, .positional = true},
        {.kernel = "MP_calcPixelBorder", .neutral = borderNeutral, .active = borderActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true, .positional = true},
        {.kernel = "MP_calcPixelCenterLight", .neutral = centreLightNeutral, .active = centreLightActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true,
         .positional = true},
        {.kernel = "MP_calcPixelLensCorrection", .neutral = lensNeutral, .active = lensActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = 2, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelChromaticMove", .neutral = shiftNeutral, .active = shiftActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelChromaticAberration", .neutral = aberrationNeutral, .active = aberrationActive,
         .widest = aberrationWidest, .identityTolerance = 0, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelGaussAura", .neutral = auraNeutral, .active = auraActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelLightPaint", .neutral = paintNeutral, .active = paintActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        // The full task looks the darkening up at trunc(65535 v / 65535),
        // one entry below for 512 levels: up to q levels apart.
        {.kernel = "MP_calcPixelNeonLight", .neutral = neonNeutral, .active = neonActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 2, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
