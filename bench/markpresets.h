/*
 * Appends the settings rows of the mark and streak-glow kernels to a list the caller owns. Each
 * row pairs a kernel with a function that fills in a parameter record: single values in slot 0 of
 * the leading rows, a colour in slots 2 to 4 where one is set, and the layer row last. No kernel
 * runs here; the functions are stored and take effect when a user of the list calls them on a
 * record. Parameter rows a function doesn't write keep what that record already held.
 */
#pragma once
// Settings of the mark operators (pointillism, dissolve, halftone, hatching,
// chalk drawing, paintbrush and the streak glows), part of ArtisticPresets(): the same rows
// drive acutix-operatorpngs, the timing table and bench_artistic. Included by
// bench/artisticpresets.h after SArtisticPreset.

#include "bench/colourpresets.h"
#include "engine/core/MP_params.h"

#include <vector>

// Adds at the end, so rows already in the list keep their order, and a second call on the same
// list would duplicate every name. The list may reallocate, so take pointers to its elements only
// afterwards.
inline void AddMarkPresets(std::vector<SArtisticPreset> &presets)
{
    // Unlike SGeometryPreset, the texture stem (or null) comes before the flag that marks the
    // maximum rows, and there is no layer row field: each function must call PresetLayer itself.
    const std::vector<SArtisticPreset> rows = {
        {"Pointilize-preset", "MP_calcPixelPointilize", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.4f;
             // The layer row follows the kernel's last parameter row: values in 0 and 1, layer in
             // 2.
             PresetLayer(p, 2);
         }},
        {"Pointilize-maximum", "MP_calcPixelPointilize", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 50 passes
             // Still row 2 although row 1 isn't written, because the kernel fixes the layout.
             PresetLayer(p, 2);
         }},
        {"Dissolve-preset", "MP_calcPixelDissolve", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.3f;
             PresetLayer(p, 3);
         }},
        {"Dissolve-maximum", "MP_calcPixelDissolve", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 50 passes
             // With the 50 passes above, that makes 50 x 100 = 5000 steps per stream.
             p.p[1][0] = 1.0f; // 100 reseeding steps per stream and pass
             PresetLayer(p, 3);
         }},
        {"Halftone-preset", "MP_calcPixelHalftone", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.15f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.2f;
             PresetLayer(p, 3);
         }},
        {"Hatching-preset", "MP_calcPixelHatching", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.4f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.7f;
             PresetLayer(p, 4);
         }},
        {"Hatching-maximum", "MP_calcPixelHatching", nullptr, true,
         [](MP_Params &p) {
             // A 1500 x 1000 picture gets 2500 x 250 = 625000 strokes.
             p.p[0][0] = 1.0f; // (w + h) x 250 strokes
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.7f;
             PresetLayer(p, 4);
         }},
        {"ChalkPaint-preset", "MP_calcPixelChalkPaint", "2d_chalk", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.0f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.4f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.5f;
             // Red, green and blue: a warm off-white.
             p.p[5][2] = 0.95f;
             p.p[5][3] = 0.92f;
             p.p[5][4] = 0.85f;
             PresetLayer(p, 6);
         }},
        {"Paintbrush-preset", "MP_calcPixelPaintbrush", "2d_pbrush", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.1f;
             p.p[2][0] = 0.15f;
             p.p[3][0] = 0.8f;
             p.p[5][0] = 0.3f;
             p.p[6][0] = 0.3f;
             p.p[6][1] = 0.7f;
             PresetLayer(p, 7);
         }},
        {"Paintbrush-maximum", "MP_calcPixelPaintbrush", "2d_pbrush", true,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 1.0f; // 100 passes
             p.p[2][0] = 0.15f;
             p.p[3][0] = 0.8f;
             PresetLayer(p, 7);
         }},
        // The streak glows at preset settings.
        {"Kirlian-preset", "MP_calcPixelKirlian", nullptr, false,
         [](MP_Params &p) {
             const float v[7] = {0.2f, 0.4f, 0.4f, 0.8f, 0.3f, 0.6f, 0.2f};
             PresetSliders(p, v);
             p.p[7][2] = 0.3f;
             p.p[7][3] = 0.6f;
             p.p[7][4] = 1.0f;
             PresetLayer(p, 8);
         }},
        {"SoftKirlian-preset", "MP_calcPixelSoftKirlian", nullptr, false,
         [](MP_Params &p) {
             const float v[3] = {0.2f, 0.4f, 0.7f};
             PresetSliders(p, v);
             PresetLayer(p, 3);
         }},
        {"FluidKirlian-preset", "MP_calcPixelFluidKirlian", nullptr, false,
         [](MP_Params &p) {
             const float v[3] = {0.2f, 0.4f, 0.6f};
             PresetSliders(p, v);
             PresetLayer(p, 3);
         }},
        {"Smoke-preset", "MP_calcPixelSmoke", nullptr, false,
         [](MP_Params &p) {
             const float v[7] = {0.2f, 0.5f, 0.4f, 0.5f, 0.5f, 0.3f, 0.1f};
             PresetSliders(p, v);
             p.p[7][2] = 0.6f;
             p.p[7][3] = 0.6f;
             p.p[7][4] = 0.65f;
             PresetLayer(p, 8);
         }},
        {"Fire-preset", "MP_calcPixelFire", nullptr, false,
         [](MP_Params &p) {
             // Six values where Smoke has seven, yet the colour stays in row 7 and the layer in
             // row 8.
             const float v[6] = {0.2f, 0.5f, 0.4f, 0.6f, 0.5f, 0.3f};
             PresetSliders(p, v);
             p.p[7][2] = 1.0f;
             p.p[7][3] = 0.5f;
             p.p[7][4] = 0.1f;
             PresetLayer(p, 8);
         }},
    };
    // Copies the rows, which end with this call; the functions capture nothing, so the copies stay
    // valid.
    presets.insert(presets.end(), rows.begin(), rows.end());
}
