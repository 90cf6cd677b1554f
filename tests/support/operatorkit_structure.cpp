// The operator kit's entries of the structure and light texture operators:
// overlays and relief structures, double exposure, firework and glow, light,
// tone and spot structures, moon, dust, cubes and particles. They are part of
// ArtisticEntries().

#include "tests/support/operatorkit.h"

namespace testsupport {

// Own names: the kit's files are compiled as one unity source.
namespace structure_kit {

// --- Texture overlays -----------------------------------------------------------

// Relief structures (cloth, crack, linen, stone, paper): strength and
// displacement 0 give the source through the conversion.
void reliefNeutral(MP_Params *p, int layerRow)
{
    SetOperatorDefaults(p, layerRow);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.3f;
}
void reliefActive(MP_Params *p, int layerRow)
{
    reliefNeutral(p, layerRow);
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.6f;
}
void clothNeutral(MP_Params *p) { reliefNeutral(p, 4); }
void clothActive(MP_Params *p) { reliefActive(p, 4); }
void stoneNeutral(MP_Params *p)
{
    reliefNeutral(p, 6);
    p->p[4][0] = 0.7f;
    p->p[5][0] = 0.3f;
    p->p[5][1] = 0.6f;
}
void stoneActive(MP_Params *p)
{
    stoneNeutral(p);
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.6f;
}
void paperNeutral(MP_Params *p)
{
    reliefNeutral(p, 4);
    p->p[3][2] = 0.9f;
    p->p[3][3] = 0.8f;
    p->p[3][4] = 0.6f;
}
void paperActive(MP_Params *p)
{
    paperNeutral(p);
    p->p[2][0] = 0.7f;
}

// Metal and waves: strength 0 gives the unrefracted source.
void metalNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.5f;
    p->p[3][0] = 0.6f;
    p->p[4][0] = 0.3f;
    p->p[4][1] = 0.2f;
}
void metalActive(MP_Params *p)
{
    metalNeutral(p);
    p->p[2][0] = 0.8f;
}
void waveNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.4f;
    p->p[2][0] = 0.05f;
    p->p[3][0] = 0.3f;
    p->p[3][1] = 0.7f;
}
void waveActive(MP_Params *p)
{
    waveNeutral(p);
    p->p[1][0] = 0.8f;
}

// Puzzle has no neutral slider: at opacity 0 the full task gives the source.
void puzzleActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.2f;
    p->p[3][1] = 0.3f;
}
void puzzleNeutral(MP_Params *p)
{
    puzzleActive(p);
    p->p[4][1] = 0.0f;
}

void glassNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.4f;
    p->p[2][0] = 0.3f;
    p->p[2][1] = 0.6f;
}
void glassActive(MP_Params *p)
{
    glassNeutral(p);
    p->p[1][0] = 0.9f;
}

// Motifs, flags and film frames: strength 0 gives the source.
void pictureNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
}
void pictureActive(MP_Params *p)
{
    pictureNeutral(p);
    p->p[1][0] = 0.8f;
}

// Vignette: strength 0 at the slider's middle.
void vignetteNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.4f;
    p->p[3][0] = 0.45f;
    p->p[3][1] = 0.55f;
}
void vignetteActive(MP_Params *p)
{
    vignetteNeutral(p);
    p->p[1][0] = 0.9f;
}

void projectionActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.4f;
}
void projectionNeutral(MP_Params *p)
{
    projectionActive(p);
    p->p[4][1] = 0.0f;
}

// Tilt fog: density 0 gives the source.
void tiltFogNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.4f;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 0.1f;
    p->p[4][1] = 0.2f;
    p->p[4][2] = 0.9f;
    p->p[4][3] = 0.7f;
    p->p[5][2] = 0.8f;
    p->p[5][3] = 0.85f;
    p->p[5][4] = 0.9f;
}
void tiltFogActive(MP_Params *p)
{
    tiltFogNeutral(p);
    p->p[2][0] = 0.9f;
}

// Double exposure: strength 0 gives the source whatever the curve.
void doubleNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.3f;
    p->p[2][0] = 0.6f;
    p->p[3][0] = 0.7f;
    p->p[4][0] = 0.4f;
    p->p[4][1] = 0.6f;
    SetCurve(p, 5, 1.0f);
}
void doubleActive(MP_Params *p)
{
    doubleNeutral(p);
    p->p[1][0] = 0.9f;
}

// --- Firework, glow, light, tone, spot, moon and dust ------------------------------

// Firework and glow: strength 0 adds no light.
void fireworkNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.9f;
    p->p[2][0] = 0.6f;
    p->p[4][0] = 0.6f;
    p->p[5][0] = 0.7f;
    p->p[6][0] = 0.4f;
    p->p[7][0] = 0.45f;
    p->p[7][1] = 0.55f;
}
void fireworkActive(MP_Params *p)
{
    fireworkNeutral(p);
    p->p[3][0] = 0.8f;
}
void glowNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.4f;
    p->p[2][0] = 0.3f;
    p->p[4][0] = 0.4f;
    p->p[5][0] = 0.6f;
    p->p[6][0] = 0.5f;
    p->p[6][1] = 0.4f;
    SetCurve(p, 7, 1.0f);
}
void glowActive(MP_Params *p)
{
    glowNeutral(p);
    p->p[3][0] = 0.9f;
}

// The light structure's automatic levels stretch every picture: at opacity 0
// both the light and the levels give the source.
void lightActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.6f;
    p->p[3][0] = 0.7f;
    p->p[4][0] = 0.3f;
    p->p[4][1] = 0.6f;
    SetCurve(p, 5, 1.0f);
}
void lightNeutral(MP_Params *p)
{
    lightActive(p);
    p->p[6][1] = 0.0f;
}

// Tone: a curve at 0 mixes no toned colour in.
void toneNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.4f;
    p->p[3][0] = 0.6f;
    p->p[4][0] = 0.6f;
    p->p[5][0] = 0.3f;
    p->p[6][0] = 0.2f;
    SetCurve(p, 7, 0.0f);
}
void toneActive(MP_Params *p)
{
    toneNeutral(p);
    SetCurve(p, 7, 1.0f);
}

// Spot: a black spot colour adds nothing.
void spotNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.4f;
    p->p[3][0] = 0.9f;
    p->p[4][0] = 0.3f;
    p->p[5][0] = 0.4f;
    p->p[5][1] = 0.6f;
}
void spotActive(MP_Params *p)
{
    spotNeutral(p);
    p->p[6][2] = 1.0f;
    p->p[6][3] = 0.8f;
    p->p[6][4] = 0.5f;
}

// Moon: strength 0 adds nothing of the layer.
void moonNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.45f;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 0.4f;
    p->p[5][0] = 0.4f;
    p->p[5][1] = 0.45f;
}
void moonActive(MP_Params *p)
{
    moonNeutral(p);
    p->p[2][0] = 1.0f;
}
// The largest glow (seven moon radii of half the shorter side): wider than
// every narrow picture, so the panorama wrap meets itself.
void moonWidest(MP_Params *p)
{
    moonActive(p);
    p->p[0][0] = 1.0f;
    p->p[4][0] = 1.0f;
}

// Dust: strength 0.5 neither darkens nor lightens.
void dustNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.4f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.9f;
    p->p[3][0] = 0.5f;
    p->p[4][0] = 0.2f;
    p->p[5][0] = 0.1f;
    p->p[5][1] = 0.3f;
}
void dustActive(MP_Params *p)
{
    dustNeutral(p);
    p->p[3][0] = 0.95f;
}

// --- Cubes and particles --------------------------------------------------------------

// Cubify: a curve at 0 shows none of the cubes.
void cubifyNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.4f;
    SetCurve(p, 3, 0.0f);
}
void cubifyActive(MP_Params *p)
{
    cubifyNeutral(p);
    SetCurve(p, 3, 0.9f);
}

// Bubbles: strength 0 adds nothing.
void bubblesNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[3][0] = 0.8f;
    p->p[4][0] = 0.5f;
    p->p[4][1] = 0.5f;
}
void bubblesActive(MP_Params *p)
{
    bubblesNeutral(p);
    p->p[2][0] = 0.8f;
}
void bubblesWidest(MP_Params *p)
{
    bubblesActive(p);
    p->p[1][0] = 1.0f; // radii up to twice the texture's width
}

// Snow: brightness 0 adds nothing.
void snowNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.01f;
    p->p[1][0] = 0.6f;
}
void snowActive(MP_Params *p)
{
    snowNeutral(p);
    p->p[2][0] = 0.8f;
}

// The traits every overlay shares: computed into the scratch picture (so in
// place is safe), the texture's structure varies across a flat picture, and
// a roll of the columns does not roll a centred or stretched texture.
SOperatorEntry overlay(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *), int layerRow,
                       const char *textures)
{
    return SOperatorEntry{.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr,
                          .identityTolerance = 1, .layerRow = layerRow, .neutralBlendTolerance = 1,
                          .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true,
                          .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
                          .panoramaWraps = false, .textures = textures, .positional = true};
}

std::vector<SOperatorEntry> entries()
{
    std::vector<SOperatorEntry> entries = {
        overlay("MP_calcPixelStructureCloth", clothNeutral, clothActive, 4, "2d_Fabric"),
        overlay("MP_calcPixelStructureCrack", clothNeutral, clothActive, 4, "2d_crack"),
        overlay("MP_calcPixelStructureLinen", clothNeutral, clothActive, 4, "2d_linen"),
        overlay("MP_calcPixelStructureStone", stoneNeutral, stoneActive, 6, "an_stone"),
        overlay("MP_calcPixelStructurePaper", paperNeutral, paperActive, 4, "2d_paper"),
        overlay("MP_calcPixelStructureMetal", metalNeutral, metalActive, 5, "2d_metal"),
        overlay("MP_calcPixelStructureWave", waveNeutral, waveActive, 4, "2d_wave"),
        overlay("MP_calcPixelStructurePuzzle", puzzleNeutral, puzzleActive, 4, "2d_puzzle"),
        overlay("MP_calcPixelGlasStruct", glassNeutral, glassActive, 3, "2d_structure"),
        overlay("MP_calcPixelMotiv", pictureNeutral, pictureActive, 2, "cd0_motiv_"),
        overlay("MP_calcPixelHWMotiv", pictureNeutral, pictureActive, 2, "cd2_hwmotiv"),
        overlay("MP_calcPixelFlags", pictureNeutral, pictureActive, 2, "cd0_flag"),
        overlay("MP_calcPixelStructureFilmframe", pictureNeutral, pictureActive, 2, "an_frame"),
        overlay("MP_calcPixelStructureVignette", vignetteNeutral, vignetteActive, 4, "an_vignette"),
        overlay("MP_calcPixelStructureProjection", projectionNeutral, projectionActive, 4, "an_obscura"),
        overlay("MP_calcPixelTiltFog", tiltFogNeutral, tiltFogActive, 6, "nat_fog"),
        overlay("MP_calcPixelStructureDouble", doubleNeutral, doubleActive, 6, "an_double"),
    };
    // The tilt fog needs no buffer of its own; the double exposure clamps its
    // mix before the curve weight in the reduced task and after it in the full one.
    entries[15].allocatesNothing = true;
    entries[16].fullTaskClampsFirst = true;

    // Light textures, moon, dust, cubes and particles draw where their
    // settings place them, not where the picture's columns are.
    const auto drawn = [](const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                          void (*widest)(MP_Params *), int layerRow, const char *textures, int tolerance) {
        SOperatorEntry e = overlay(kernel, neutral, active, layerRow, textures);
        e.widest = widest;
        e.neutralBlendTolerance = tolerance;
        return e;
    };
    // Firework and glow composite three and two times, each a level apart at most.
    entries.push_back(drawn("MP_calcPixelStructureFirework", fireworkNeutral, fireworkActive, nullptr, 8,
                            "li_firework", 3));
    entries.push_back(drawn("MP_calcPixelStructureGlow", glowNeutral, glowActive, nullptr, 8, "li_glow", 2));
    entries.push_back(drawn("MP_calcPixelStructureLight", lightNeutral, lightActive, nullptr, 6, "an_light", 2));
    entries.push_back(drawn("MP_calcPixelStructureTone", toneNeutral, toneActive, nullptr, 8, "an_tone", 1));
    entries.push_back(drawn("MP_calcPixelStructureSpot", spotNeutral, spotActive, nullptr, 7, "li_spot", 1));
    // The moon's place is a fraction of the width: a roll of the columns does
    // not move it (its panorama wrap has a fixture of its own).
    SOperatorEntry moon = drawn("MP_calcPixelMoon", moonNeutral, moonActive, moonWidest, 6, "nat_moon", 1);
    moon.identityTolerance = 0;
    entries.push_back(moon);
    SOperatorEntry dust = drawn("MP_calcPixelStructureDust", dustNeutral, dustActive, nullptr, 6, "an_Staub", 1);
    dust.identityTolerance = 0;
    entries.push_back(dust);
    entries.push_back(drawn("MP_calcPixelCubify", cubifyNeutral, cubifyActive, nullptr, 4, "2d_cubes", 1));
    for (const char *kernel : {"MP_calcPixelSoapBubbles", "MP_calcPixelAirBubbles"}) {
        SOperatorEntry bubbles = drawn(kernel, bubblesNeutral, bubblesActive, bubblesWidest, 5, "2d_bubble", 1);
        bubbles.identityTolerance = 0;
        entries.push_back(bubbles);
    }
    SOperatorEntry snow = drawn("MP_calcPixelSnow", snowNeutral, snowActive, nullptr, 3, "nat_snow", 1);
    snow.identityTolerance = 0;
    entries.push_back(snow);
    return entries;
}

} // namespace structure_kit

std::vector<SOperatorEntry> StructureTextureEntries() { return structure_kit::entries(); }

} // namespace testsupport
