/*
 * Appends rows to the caller's preset table, each pairing a kernel name and a texture name with a
 * function that writes the operator's settings into a parameter record. Nothing runs while the
 * table is built: a benchmark later picks a row, fills the texture slots by the row's texture
 * name, initialises a record, calls the function on it and hands the record to the kernel. The
 * functions write only some entries, so they need a record that MP_InitOperatorRecord has already
 * filled. They keep no state between calls, which lets operatorbench build a new record from the
 * same row for every run.
 */
#pragma once
// Settings of the structure and light texture operators (overlays and relief
// structures, double exposure, firework and glow, light, tone and spot
// structures, moon, dust, cubes and particles), part of ArtisticPresets():
// the same rows drive acutix-operatorpngs, the timing table and
// bench_artistic. Included by bench/artisticpresets.h after SArtisticPreset.

#include "bench/colourpresets.h"
#include "engine/core/MP_params.h"

#include <vector>

// Adds to the end of presets and leaves the rows already there alone. It does not look for
// duplicates, so a second call on the same vector would enter every row twice.
inline void AddStructurePresets(std::vector<SArtisticPreset> &presets)
{
    // A relief of the first slider's texture: scale, strength, displacement.
    const auto relief = [](float texture, int layerRow) {
        // The captures are by value because the returned function outlives this call of relief;
        // references to texture and layerRow would dangle by the time a benchmark applies the
        // preset. relief(0.5f, 4), for example, yields a function that puts 0.5 into p[0][0] and
        // passes 4 to PresetLayer.
        return [texture, layerRow](MP_Params &p) {
            p.p[0][0] = texture;
            p.p[1][0] = 0.3f;
            p.p[2][0] = 0.6f;
            p.p[3][0] = 0.3f;
            // The layer row depends on the operator and has to match its kernel. In this table it
            // is the highest row a preset touches, from 2 for Motiv to 8 for StructureFirework.
            PresetLayer(p, layerRow);
        };
    };
    // A row gives the name for --preset, the kernel, the texture name, the maximum flag and the
    // settings. operatorpngs names each PNG after the kernel and skips rows whose flag is true, so
    // a second row for the same kernel needs the flag set, or its picture would overwrite the
    // first one.
    const std::vector<SArtisticPreset> rows = {
        {"StructureCloth-preset", "MP_calcPixelStructureCloth", "2d_Fabric", false, relief(0.5f, 4)},
        {"StructureCrack-preset", "MP_calcPixelStructureCrack", "2d_crack", false, relief(0.3f, 4)},
        {"StructureLinen-preset", "MP_calcPixelStructureLinen", "2d_linen", false, relief(0.2f, 4)},
        // Stone turned by 36 degrees and shifted: the rotation runs every time.
        {"StructureStone-preset", "MP_calcPixelStructureStone", "an_stone", false,
         [](MP_Params &p) {
             // The first four rows repeat the relief values with 0.4 as the texture. relief itself
             // does not fit here, as this operator also takes rows 4 and 5, which moves the layer
             // row to 6.
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.6f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.7f;
             p.p[5][0] = 0.4f;
             p.p[5][1] = 0.6f;
             PresetLayer(p, 6);
         }},
        {"StructurePaper-preset", "MP_calcPixelStructurePaper", "2d_paper", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.5f;
             // Three values at indices 2 to 4. Indices 0 and 1 of this row are not written and
             // keep what the record was initialised with; TiltFog and StructureSpot fill a row in
             // the same way.
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.95f;
             p.p[3][4] = 0.8f;
             PresetLayer(p, 4);
         }},
        {"StructureMetal-preset", "MP_calcPixelStructureMetal", "2d_metal", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.4f;
             p.p[2][0] = 0.6f;
             p.p[3][0] = 0.4f;
             p.p[4][0] = 0.3f;
             p.p[4][1] = 0.25f;
             PresetLayer(p, 5);
         }},
        {"StructureWave-preset", "MP_calcPixelStructureWave", "2d_wave", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.25f;
             p.p[2][0] = 0.05f;
             p.p[3][0] = 0.3f;
             p.p[3][1] = 0.3f;
             PresetLayer(p, 4);
         }},
        {"StructurePuzzle-preset", "MP_calcPixelStructurePuzzle", "2d_puzzle", false,
         [](MP_Params &p) {
             // The zeros are written out, so the preset does not depend on the defaults of the
             // record.
             p.p[0][0] = 0.0f;
             p.p[1][0] = 0.0f;
             p.p[2][0] = 0.4f;
             p.p[3][0] = 0.2f;
             p.p[3][1] = 0.2f;
             PresetLayer(p, 4);
         }},
        {"GlasStruct-preset", "MP_calcPixelGlasStruct", "2d_structure", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.7f;
             p.p[2][0] = 0.3f;
             p.p[2][1] = 0.3f;
             PresetLayer(p, 3);
         }},
        {"Motiv-preset", "MP_calcPixelMotiv", "cd0_motiv_", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.6f;
             PresetLayer(p, 2);
         }},
        {"HWMotiv-preset", "MP_calcPixelHWMotiv", "cd2_hwmotiv", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.6f;
             PresetLayer(p, 2);
         }},
        {"Flags-preset", "MP_calcPixelFlags", "cd0_flag", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.35f;
             PresetLayer(p, 2);
         }},
        {"StructureFilmframe-preset", "MP_calcPixelStructureFilmframe", "an_frame", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 1.0f;
             PresetLayer(p, 2);
         }},
        {"StructureVignette-preset", "MP_calcPixelStructureVignette", "an_vignette", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.25f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
             PresetLayer(p, 4);
         }},
        {"StructureProjection-preset", "MP_calcPixelStructureProjection", "an_obscura", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.0f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.6f;
             // Row 3 is not written and stays as initialised, yet the layer row is 4. The layer
             // row therefore cannot be found by counting the rows a preset sets.
             PresetLayer(p, 4);
         }},
        {"TiltFog-preset", "MP_calcPixelTiltFog", "nat_fog", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.8f;
             p.p[3][0] = 0.4f;
             p.p[4][0] = 0.0f;
             p.p[4][1] = 0.55f;
             p.p[4][2] = 1.0f;
             p.p[4][3] = 0.45f;
             p.p[5][2] = 0.9f;
             p.p[5][3] = 0.92f;
             p.p[5][4] = 0.95f;
             PresetLayer(p, 6);
         }},
        // A landscape exposed into the dark parts of the picture.
        {"StructureDouble-preset", "MP_calcPixelStructureDouble", "an_double", false,
         [](MP_Params &p) {
             // The float literals matter: this gives about 0.273, while 3 / 11 in integers would
             // give 0.
             p.p[0][0] = 3.0f / 11.0f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.6f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.5f;
             // A falling curve, 1 at input 0 down to 0 at input 1, which gives the dark parts the
             // most weight. It is written by hand because its six points differ in height, while
             // PresetCurve is given a single value.
             const float y[6] = {1.0f, 0.9f, 0.6f, 0.3f, 0.1f, 0.0f};
             for (int i = 0; i < 6; ++i) {
                 // Points are stored as pairs, x at the even index and y at the odd one. For i = 2
                 // this sets p[5][4] to 0.4 and p[5][5] to 0.6; the last point ends at index 11,
                 // so the curve takes twelve entries of the row.
                 p.p[5][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[5][2 * i + 1] = y[i];
             }
             PresetLayer(p, 6);
         }},
        {"StructureFirework-preset", "MP_calcPixelStructureFirework", "li_firework", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.7f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.6f;
             p.p[6][0] = 0.3f;
             p.p[7][0] = 0.6f;
             p.p[7][1] = 0.3f;
             PresetLayer(p, 8);
         }},
        {"StructureGlow-preset", "MP_calcPixelStructureGlow", "li_glow", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.25f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.8f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.5f;
             p.p[6][0] = 0.3f;
             p.p[6][1] = 0.3f;
             // The curve has a row of its own, directly before the layer row, and both numbers
             // have to move together if the operator gains or loses a row.
             PresetCurve(p, 7, 1.0f);
             PresetLayer(p, 8);
         }},
        {"StructureLight-preset", "MP_calcPixelStructureLight", "an_light", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.5f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.5f;
             PresetCurve(p, 5, 1.0f);
             PresetLayer(p, 6);
         }},
        {"StructureTone-preset", "MP_calcPixelStructureTone", "an_tone", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.6f;
             p.p[3][0] = 0.5f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.2f;
             p.p[6][0] = 0.2f;
             PresetCurve(p, 7, 1.0f);
             PresetLayer(p, 8);
         }},
        {"StructureSpot-preset", "MP_calcPixelStructureSpot", "li_spot", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.375f;
             p.p[3][0] = 0.9f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.3f;
             p.p[5][1] = 0.35f;
             p.p[6][2] = 1.0f;
             p.p[6][3] = 0.85f;
             p.p[6][4] = 0.6f;
             PresetLayer(p, 7);
         }},
        {"Moon-preset", "MP_calcPixelMoon", "nat_moon", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.15f;
             p.p[1][0] = 0.4f;
             p.p[2][0] = 1.0f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.75f;
             p.p[5][1] = 0.25f;
             PresetLayer(p, 6);
         }},
        // The largest moon with the largest glow: seven radii of half the shorter side.
        {"Moon-maximum", "MP_calcPixelMoon", "nat_moon", true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.5f;
             // Row 3, which Moon-preset sets to 0.2, is not written here and keeps its initial
             // value.
             p.p[2][0] = 1.0f;
             p.p[4][0] = 1.0f;
             p.p[5][0] = 0.5f;
             p.p[5][1] = 0.5f;
             PresetLayer(p, 6);
         }},
        {"StructureDust-preset", "MP_calcPixelStructureDust", "an_Staub", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.9f; // specks of a fifth of the longer side
             p.p[3][0] = 0.9f;
             // Row 5 is left as initialised; the layer row is 6.
             p.p[4][0] = 0.0f;
             PresetLayer(p, 6);
         }},
        {"Cubify-preset", "MP_calcPixelCubify", "2d_cubes", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.1f;
             PresetCurve(p, 3, 0.9f);
             PresetLayer(p, 4);
         }},
        {"SoapBubbles-preset", "MP_calcPixelSoapBubbles", "2d_bubble", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.8f;
             p.p[3][0] = 0.8f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.5f;
             PresetLayer(p, 5);
         }},
        {"AirBubbles-preset", "MP_calcPixelAirBubbles", "2d_bubble", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.8f;
             p.p[3][0] = 0.8f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.7f;
             PresetLayer(p, 5);
         }},
        {"Snow-preset", "MP_calcPixelSnow", "nat_snow", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.8f;
             PresetLayer(p, 3);
         }},
        // Every flake at full brightness: 40,000 flakes per layer at 24 MP.
        {"Snow-maximum", "MP_calcPixelSnow", "nat_snow", true,
         [](MP_Params &p) {
             // All three settings are at 1, against 0.05, 0.5 and 0.8 in Snow-preset. This row
             // serves timing under the heaviest load and is left out of the PNGs by its maximum
             // flag.
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 1.0f;
             PresetLayer(p, 3);
         }},
    };
    // The rows are copied, settings functions included, so they outlive the local vector; the
    // names are string literals and stay valid as plain pointers. Growing the vector can move its
    // elements, so pointers to rows may only be taken once the table is complete.
    presets.insert(presets.end(), rows.begin(), rows.end());
}
