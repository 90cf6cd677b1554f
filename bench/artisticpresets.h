#pragma once
// Settings of the artistic operators, shared by the tool that writes one
// picture per operator (acutix-operatorpngs), the timing table
// (bench/operator_table.sh --artistic, through acutix-operatorbench --preset)
// and bench_artistic, so that all three show the same operators at the same
// settings. Each operator has its preset settings ("preset") and, where its
// cost depends on a slider, its most expensive settings ("maximum").

#include "bench/colourpresets.h"
#include "engine/core/MP_params.h"

#include <cstring>
#include <functional>
#include <vector>

struct SArtisticPreset
{
    const char *name;     // unique: the kernel's short name and the setting
    const char *kernel;
    const char *textures; // stem of the texture family the operator reads (tools/texturemaker.h), or null
    bool maximum;         // the most expensive settings rather than a preset's
    std::function<void(MP_Params &)> settings;
};

// The structure and light texture operators' rows.
#include "bench/structurepresets.h"

inline const std::vector<SArtisticPreset> &ArtisticPresets()
{
    static const std::vector<SArtisticPreset> presets = [] {
        std::vector<SArtisticPreset> rows = {
        // A film look's grain: fine, in the middle tones, as the film types use it.
        {"AddGrain-film", "MP_calcPixelAddGrain", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.25f;
             p.p[1][0] = 0.1f;
             const float y[6] = {0.3f, 0.8f, 1.0f, 1.0f, 0.8f, 0.3f};
             for (int i = 0; i < 6; ++i) {
                 p.p[2][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[2][2 * i + 1] = y[i];
             }
             PresetLayer(p, 3);
         }},
        // The grain size sets the blur: its cost does not depend on it.
        {"FractalGrain-preset", "MP_calcPixelFractalGrain", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.0f;
             p.p[2][0] = 0.2f; // 10 octaves
             PresetCurve(p, 3, 1.0f);
             PresetLayer(p, 4);
         }},
        {"FractalGrain-maximum", "MP_calcPixelFractalGrain", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f; // 1000 warm-up steps per stream
             p.p[2][0] = 1.0f; // 50 octaves
             PresetCurve(p, 3, 1.0f);
             PresetLayer(p, 4);
         }},
        {"AnalogGrain-preset", "MP_calcPixelAnalogGrain", "an_grain", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.3f;
             p.p[3][0] = 0.0f;
             PresetCurve(p, 4, 1.0f);
             PresetLayer(p, 6);
         }},
        {"AnalogGrain-maximum", "MP_calcPixelAnalogGrain", "an_grain", true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 1.0f; // the largest cells
             p.p[3][0] = 1.0f;
             PresetCurve(p, 4, 1.0f);
             p.p[5][2] = 1.0f;
             p.p[5][3] = 0.8f;
             p.p[5][4] = 0.6f;
             PresetLayer(p, 6);
             p.p[6][0] = 5.0f; // a layer method: the full task
         }},
        // A warm film palette: reds, oranges and roses up, greens and blues down.
        {"ColorPalette-film", "MP_calcPixelColorPalette", nullptr, false,
         [](MP_Params &p) {
             const float sliders[8] = {0.6f, 0.65f, 0.6f, 0.45f, 0.4f, 0.45f, 0.5f, 0.55f};
             for (int k = 0; k < 8; ++k)
                 p.p[k][0] = sliders[k];
             PresetLayer(p, 8);
         }},
        {"ColorSpectrum-preset", "MP_calcPixelColorSpectrum", nullptr, false,
         [](MP_Params &p) {
             const float sliders[8] = {0.6f, 0.55f, 0.5f, 0.4f, 0.6f, 0.65f, 0.5f, 0.5f};
             for (int k = 0; k < 8; ++k)
                 p.p[k][0] = sliders[k];
             PresetLayer(p, 8);
         }},
        {"Psycho-preset", "MP_calcPixelPsycho", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.3f;
             PresetCurve(p, 3, 1.0f);
             PresetLayer(p, 4);
         }},
        {"Mandelbrot-preset", "MP_calcPixelMandelbrot", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.0241f; // 256 steps, as the position picker's picture
             p.p[2][0] = 0.25f;
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
             p.p[4][2] = 0.5f;
             p.p[4][3] = 0.7f;
             p.p[4][4] = 0.7f;
             PresetLayer(p, 5);
         }},
        {"Mandelbrot-maximum", "MP_calcPixelMandelbrot", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 10,000 steps
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
             p.p[4][2] = 0.5f;
             p.p[4][3] = 0.7f;
             p.p[4][4] = 0.7f;
             PresetLayer(p, 5);
         }},
        {"Doppler-preset", "MP_calcPixelDoppler", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f; // radius 3
             p.p[1][0] = 0.5f;
             PresetCurve(p, 2, 1.0f);
             PresetLayer(p, 3);
         }},
        {"Doppler-maximum", "MP_calcPixelDoppler", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // radius 10: 21 x 21 windows
             p.p[1][0] = 1.0f;
             PresetCurve(p, 2, 1.0f);
             PresetLayer(p, 3);
         }},
        // --- Drawings, reliefs and paintings ---
        // The pencil pair's window follows the picture size alone
        // (25 previewscalingfactor x the calculation quality): no maximum.
        {"PencilPaint-preset", "MP_calcPixelPencilPaint", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.5f;
             PresetCurve(p, 2, 1.0f);
             PresetLayer(p, 3);
         }},
        {"ColorPencilPaint-preset", "MP_calcPixelColorPencilPaint", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.6f;
             PresetCurve(p, 2, 0.8f);
             PresetLayer(p, 3);
         }},
        {"ComicPaint-preset", "MP_calcPixelComicPaint", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.3f;
             p.p[3][0] = 0.95f; // fine steps: a dark picture keeps its shadows
             p.p[4][2] = 0.05f;
             p.p[4][3] = 0.05f;
             p.p[4][4] = 0.1f;
             PresetLayer(p, 5);
         }},
        {"ComicPaint-maximum", "MP_calcPixelComicPaint", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // the widest window
             p.p[1][0] = 0.5f;
             p.p[2][0] = 1.0f;
             p.p[3][0] = 1.0f;
             PresetLayer(p, 5);
             p.p[5][0] = 5.0f;
         }},
        {"LightTuner-preset", "MP_calcPixelLightTuner", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.4f;
             p.p[2][1] = 0.4f;
             PresetLayer(p, 3);
         }},
        {"WaxPaint-preset", "MP_calcPixelWaxPaint", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.4f;
             p.p[2][0] = 0.3f;
             p.p[2][1] = 0.35f;
             PresetLayer(p, 3);
         }},
        {"WaxPaint-maximum", "MP_calcPixelWaxPaint", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // the widest window
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.3f;
             p.p[2][1] = 0.35f;
             PresetLayer(p, 3);
             p.p[3][0] = 5.0f;
         }},
        {"Plastics-preset", "MP_calcPixelPlastics", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.4f;
             p.p[2][1] = 0.3f;
             PresetLayer(p, 3);
         }},
        {"AddReflector-preset", "MP_calcPixelAddReflector", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.35f;
             p.p[0][1] = 0.3f;
             p.p[1][2] = 1.0f;
             p.p[1][3] = 0.9f;
             p.p[1][4] = 0.7f;
             PresetLayer(p, 2);
         }},
        {"SoftRelief-preset", "MP_calcPixelSoftRelief", nullptr, false,
         [](MP_Params &p) {
             const float v[4] = {0.1f, 0.5f, 0.3f, 0.4f};
             PresetSliders(p, v);
             p.p[4][0] = 0.3f;
             p.p[4][1] = 0.3f;
             p.p[5][2] = 0.8f;
             p.p[5][3] = 0.7f;
             p.p[5][4] = 0.5f;
             PresetLayer(p, 6);
         }},
        {"SoftRelief-maximum", "MP_calcPixelSoftRelief", nullptr, true,
         [](MP_Params &p) {
             const float v[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // the widest window and smoothing
             PresetSliders(p, v);
             p.p[4][0] = 0.3f;
             p.p[4][1] = 0.3f;
             p.p[5][2] = 0.8f;
             PresetLayer(p, 6);
             p.p[6][0] = 5.0f;
         }},
        {"Painting-preset", "MP_calcPixelPainting", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.1f;
             PresetLayer(p, 2);
         }},
        {"Painting-maximum", "MP_calcPixelPainting", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // paths of 1,001 steps
             p.p[1][0] = 0.3f;
             PresetLayer(p, 2);
             p.p[2][0] = 5.0f;
         }},
        {"Oelbild-preset", "MP_calcPixelOelbild", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.25f;
             p.p[3][0] = 0.35f;
             p.p[3][1] = 0.3f;
             PresetLayer(p, 4);
         }},
        {"Oelbild-maximum", "MP_calcPixelOelbild", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 1.0f;
             p.p[3][0] = 0.35f;
             p.p[3][1] = 0.3f;
             PresetLayer(p, 4);
             p.p[4][0] = 5.0f;
         }},
        // --- end of drawings, reliefs and paintings ---
        {"Ornament-preset", "MP_calcPixelOrnament", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.1f; // 5 curves
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.3f;
             p.p[7][2] = 1.0f;
             p.p[7][3] = 0.85f;
             p.p[7][4] = 0.4f;
             PresetLayer(p, 8);
         }},
        {"Ornament-maximum", "MP_calcPixelOrnament", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 75,001 dots per curve
             p.p[1][0] = 1.0f; // the largest dots
             p.p[2][0] = 1.0f;
             p.p[3][0] = 1.0f; // 40 curves
             p.p[4][0] = 1.0f;
             p.p[6][0] = 1.0f; // 10,001 reseeds
             p.p[7][2] = 1.0f;
             p.p[7][3] = 0.85f;
             p.p[7][4] = 0.4f;
             PresetLayer(p, 8);
         }},
        {"Rain-preset", "MP_calcPixelRain", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.6f;
             p.p[3][0] = 0.3f;
             PresetLayer(p, 4);
         }},
        {"Rain-maximum", "MP_calcPixelRain", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // (w + h) 50 streaks
             p.p[1][0] = 1.0f; // the longest
             p.p[2][0] = 1.0f;
             PresetLayer(p, 4);
             p.p[4][0] = 5.0f; // a layer method: the layer pass
         }},
        // Stars show only where a pixel's colour is close to the sky colour,
        // so the sky colour is that of the dark upper part of the photographs
        // the tools run on: the green-grey of a forest's canopy (a night blue
        // the picture lacks only darkens it).
        {"Stars-preset", "MP_calcPixelStars", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f; // 1,600 stars
             p.p[1][0] = 0.3f; // radii up to 12 pixels
             p.p[2][0] = 0.1f;
             p.p[3][1] = 0.6f;
             p.p[4][2] = 0.3f;
             p.p[4][3] = 0.5f;
             p.p[4][4] = 0.3f;
             PresetLayer(p, 5);
         }},
        {"Stars-maximum", "MP_calcPixelStars", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 10,000 stars
             p.p[1][0] = 1.0f; // radii up to 40 pixels
             p.p[3][1] = 1.0f;
             p.p[4][2] = 0.15f;
             p.p[4][3] = 0.25f;
             p.p[4][4] = 0.6f;
             PresetLayer(p, 5);
             p.p[5][0] = 5.0f;
         }},
        {"Bubble-preset", "MP_calcPixelBubble", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.3f;
             p.p[2][1] = 0.7f;
             PresetLayer(p, 3);
         }},
        {"Bubble-maximum", "MP_calcPixelBubble", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // the largest spheres
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.3f;
             p.p[2][1] = 0.7f;
             PresetLayer(p, 3);
             p.p[3][0] = 5.0f; // a layer method: the full drawing and the background blend
         }},
        {"ThemeMosaik-preset", "MP_calcPixelThemeMosaik", "2d_theme", false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f; // the second theme
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.6f;
             PresetLayer(p, 3);
         }},
        {"ThemeMosaik-maximum", "MP_calcPixelThemeMosaik", "2d_theme", true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.0f; // the largest tiles: every cell compared over most pixels
             p.p[2][0] = 0.6f;
             PresetLayer(p, 3);
             p.p[3][0] = 5.0f;
         }},
        {"FotoMosaik-preset", "MP_calcPixelFotoMosaik", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f; // 3 x 3 rectangles: 180 tiles
             p.p[2][0] = 0.6f;
             PresetLayer(p, 3);
         }},
        {"FotoMosaik-maximum", "MP_calcPixelFotoMosaik", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.0f; // the largest tiles
             p.p[1][0] = 1.0f; // 10 x 10 rectangles: 2,000 tiles
             p.p[2][0] = 0.6f;
             PresetLayer(p, 3);
             p.p[3][0] = 5.0f;
         }},
        // Posterize, pop art, dithering, C64 look, oil paint and polygons.
        {"Posterize-preset", "MP_calcPixelPosterize", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             PresetLayer(p, 1);
         }},
        {"Popart-preset", "MP_calcPixelPopart", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.12f; // 2 x 2 copies
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.6f;
             PresetLayer(p, 5);
         }},
        {"DitherFS-preset", "MP_calcPixelDitherFS", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 32 levels
             PresetLayer(p, 1);
         }},
        {"C64-preset", "MP_calcPixelC64", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f; // blocks of 3 x 6 pixels
             PresetLayer(p, 1);
         }},
        {"Oilpaint-preset", "MP_calcPixelOilpaint", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.01f;
             PresetLayer(p, 1);
         }},
        {"Oilpaint-maximum", "MP_calcPixelOilpaint", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // radius 500
             PresetLayer(p, 1);
         }},
        {"Polygonize-preset", "MP_calcPixelPolygonize", nullptr, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.2f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.2f;
             p.p[6][0] = 0.05f;
             PresetLayer(p, 8);
         }},
        // The densest grid (200 cells along the longer side) without the
        // serial colour merge.
        {"Polygonize-maximum", "MP_calcPixelPolygonize", nullptr, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.2f;
             p.p[3][0] = 1.0f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.2f;
             PresetLayer(p, 8);
         }},
        };
        AddStructurePresets(rows);
        return rows;
    }();
    return presets;
}

// The preset of a name; null when there is none.
inline const SArtisticPreset *FindArtisticPreset(const char *name)
{
    for (const SArtisticPreset &preset : ArtisticPresets())
        if (std::strcmp(preset.name, name) == 0)
            return &preset;
    return nullptr;
}
