#pragma once
// Settings of the geometry, lens, blur and light operators and of the warps,
// shared by the tool that writes one picture per operator
// (acutix-operatorpngs), by bench_geometry and by the timing table
// (bench/operator_table.sh --geometry, through acutix-operatorbench
// --preset), so that all of them show the same operators at the same
// settings. Each operator has its preset settings and, where its cost
// depends on a slider, its most expensive settings ("maximum"); a few have
// further timing rows at the settings another part of the program runs them
// with (the film stage, the looks).

#include "bench/colourpresets.h"
#include "engine/core/MP_params.h"
#include "engine/operators/colour/MP_calccl_steprows.h"

#include <cstring>
#include <functional>
#include <vector>

// A kernel and its settings, written into a cleared record whose layer row
// stands at the normal method and full opacity (PresetLayer; RAW geometry
// has no layer row: -1).
struct SGeometryPreset
{
    const char *name; // unique: the kernel's short name and the setting
    const char *kernel;
    int layerRow;
    // A timing row only (the most expensive settings, or those of another
    // caller), not the preset the picture of the operator is made with.
    bool maximum;
    std::function<void(MP_Params &)> settings;
    const char *textures = nullptr; // stem of the texture family the operator reads (tools/texturemaker.h), or null
};

// The position (x, y) of a row, as fractions of the width and height.
inline void GeometryPresetCentre(MP_Params &p, int row, float x = 0.5f, float y = 0.5f)
{
    p.p[row][0] = x;
    p.p[row][1] = y;
}

// Writes the preset into a record: its layer row, then its settings.
inline void ApplyGeometryPreset(MP_Params &p, const SGeometryPreset &preset)
{
    if (preset.layerRow >= 0)
        PresetLayer(p, preset.layerRow);
    preset.settings(p);
}

inline const std::vector<SGeometryPreset> &GeometryPresets()
{
    static const std::vector<SGeometryPreset> runs = {
        // A film look's vignette: darker corners, a slight warm tint.
        {"Vignette-film", "MP_calcPixelVignette", 5, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.42f; // s = -0.31: k = 0.79
             p.p[1][0] = 0.15f; // fall-off exponent 9.2
             p.p[2][0] = 0.3f;
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
             p.p[4][2] = 0.6f;
             p.p[4][3] = 0.5f;
             p.p[4][4] = 0.4f;
         }},
        // The film stage's vignette of "Tungsten Cinema" at full intensity:
        // strength 0.5 + 0.5 x -0.1, fall-off 0.1, round, centred, grey tint.
        {"Vignette-tungsten", "MP_calcPixelVignette", 5, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.45f;
             p.p[1][0] = 0.1f;
             p.p[2][0] = 1.0f;
             GeometryPresetCentre(p, 3);
             p.p[4][2] = p.p[4][3] = p.p[4][4] = 1.0f;
         }},
        {"Border-preset", "MP_calcPixelBorder", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.15f;
             p.p[2][2] = 0.95f;
             p.p[2][3] = 0.93f;
             p.p[2][4] = 0.88f;
         }},
        {"CenterLight-preset", "MP_calcPixelCenterLight", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.7f;
             p.p[1][0] = 0.35f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
         }},
        {"LensCorrection-preset", "MP_calcPixelLensCorrection", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f; // mild barrel correction
             p.p[1][0] = 0.5f;
             p.p[1][1] = 0.5f;
         }},
        {"ChromaticMove-preset", "MP_calcPixelChromaticMove", 5, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.5f;
         }},
        {"ChromaticAberration-preset", "MP_calcPixelChromaticAberration", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f; // radius 0.5
             p.p[1][0] = 0.5f;
         }},
        // Its widest window.
        {"ChromaticAberration-maximum", "MP_calcPixelChromaticAberration", 2, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // radius 1
             p.p[1][0] = 0.5f;
         }},
        // A film look's aura: a wide soft glow at moderate strength.
        {"GaussAura-film", "MP_calcPixelGaussAura", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.1f;
         }},
        // The film stage's aura of "Tungsten Cinema" at full intensity: size
        // 0.2, strength 0.12, contrast a quarter of it.
        {"GaussAura-tungsten", "MP_calcPixelGaussAura", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.12f;
             p.p[2][0] = 0.03f;
         }},
        {"LightPaint-preset", "MP_calcPixelLightPaint", 5, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.6f;
         }},
        // The glow follows one hue of the picture, so the neon colour is one
        // the picture has: the warm orange of a path or a lamp on the
        // photographs the tools run on (a hue the picture lacks leaves only
        // the darkening).
        {"NeonLight-preset", "MP_calcPixelNeonLight", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.4f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.55f;
             p.p[3][4] = 0.2f;
         }},

        // The warps. Their cost hardly depends on the sliders, except for the
        // ray warp's length and the kaleidoscope's folds.
        {"Rotate-preset", "MP_calcPixelRotate", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.51f; // a turn of 3.6 degrees
             p.p[1][0] = 0.5f;  // no twist
             p.p[2][0] = 0.1f;  // zoom 1.1: no black corner
             GeometryPresetCentre(p, 3);
         }},
        {"Horizon-preset", "MP_calcPixelHorizon", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;  // 2 degrees
             p.p[1][0] = 0.06f; // zoom 1.06
             GeometryPresetCentre(p, 2);
         }},
        {"Twirl-preset", "MP_calcPixelTwirl", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.4f;
             GeometryPresetCentre(p, 3);
         }},
        {"Magnet-preset", "MP_calcPixelMagnet", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 3);
         }},
        {"Airbag-preset", "MP_calcPixelAirbag", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f;
             GeometryPresetCentre(p, 2);
         }},
        // Falling lines of a building taken from below, zoomed to hide the border.
        {"Perspective-preset", "MP_calcPixelPerspective", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.1f;
             GeometryPresetCentre(p, 3);
         }},
        {"Trapez-preset", "MP_calcPixelTrapez", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.5f;
         }},
        {"Warp-preset", "MP_calcPixelWarp", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f; // 51 steps a ray
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 2);
             PresetCurve(p, 3, 1.0f);
         }},
        {"Warp-maximum", "MP_calcPixelWarp", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // ray length 1: 501 steps a ray
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 2);
             PresetCurve(p, 3, 1.0f);
         }},
        {"WaveDistort-preset", "MP_calcPixelWaveDistort", 6, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.1f;
             p.p[3][0] = 0.1f;
             p.p[4][0] = 0.05f;
             PresetCurve(p, 5, 0.3f);
         }},
        {"HorMirror-preset", "MP_calcPixelHorMirror", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             GeometryPresetCentre(p, 1);
         }},
        {"VerMirror-preset", "MP_calcPixelVerMirror", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             GeometryPresetCentre(p, 1);
         }},
        {"Reflection-preset", "MP_calcPixelReflection", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.7f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.5f;
             GeometryPresetCentre(p, 3, 0.5f, 0.6f);
         }},
        {"Kaleidoskop-preset", "MP_calcPixelKaleidoskop", 5, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f; // 6 folds
             p.p[1][0] = 0.5f;
             p.p[3][0] = 0.5f;
             GeometryPresetCentre(p, 4);
         }},
        {"Kaleidoskop-maximum", "MP_calcPixelKaleidoskop", 5, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 16 folds
             p.p[1][0] = 0.5f;
             p.p[3][0] = 0.5f;
             GeometryPresetCentre(p, 4);
         }},
        {"AddFrame-preset", "MP_calcPixelAddFrame", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             GeometryPresetCentre(p, 1);
         }},
        // A slight barrel, a tilt and a turn, zoomed by the fit until no
        // corner is black.
        {"RAWGeometry-fit", "MP_calcPixelRAWGeometry", -1, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.55f;
             p.p[3][0] = 0.6f;
             p.p[5][0] = 0.5f;
             GeometryPresetCentre(p, 6);
             GeometryPresetCentre(p, 7);
             p.p[8][0] = 1.0f; // fit on
             for (int i = 0; i < 4; ++i)
                 p.p[9][i] = 0.5f;
         }},
        {"ChromaticZoom-preset", "MP_calcPixelChromaticZoom", 5, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.45f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.55f;
             GeometryPresetCentre(p, 4);
         }},

        // Light effects. The flare draws up to twenty elements per pixel; the
        // flash's bolt is generated serially, its longest and most branched
        // bolt with the widest aura is its maximum.
        {"LensGlow-preset", "MP_calcPixelLensGlow", 7, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.5f;
             GeometryPresetCentre(p, 5, 0.3f, 0.3f);
             p.p[6][2] = 1.0f;
             p.p[6][3] = 0.9f;
             p.p[6][4] = 0.7f;
         }},
        {"LensFlare-preset", "MP_calcPixelLensFlare", 7, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.5f;
             GeometryPresetCentre(p, 5, 0.25f, 0.25f);
             p.p[6][2] = 1.0f;
             p.p[6][3] = 0.9f;
             p.p[6][4] = 0.7f;
         }},
        {"FaultExposure-preset", "MP_calcPixelFaultExposure", 8, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.2f;
             p.p[3][0] = 0.6f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.5f;
             p.p[6][0] = 0.6f;
             for (int i = 0; i < 6; ++i) {
                 p.p[7][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[7][2 * i + 1] = 1.0f;
             }
         },
         "li_lierr"},
        {"LightBorder-preset", "MP_calcPixelLightBorder", 8, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.1f;
             p.p[2][0] = 0.0f;
             p.p[3][0] = 0.5f;
             p.p[4][0] = 0.3f;
             p.p[5][0] = 0.6f;
             p.p[6][0] = 0.5f;
             for (int i = 0; i < 6; ++i) {
                 p.p[7][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[7][2 * i + 1] = 1.0f;
             }
         },
         "li_border"},
        {"Regenbogen-preset", "MP_calcPixelRegenbogen", 6, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.4f;
             p.p[3][0] = 0.0f;
             p.p[4][0] = 1.0f;
             GeometryPresetCentre(p, 5);
         }},
        {"Flash-preset", "MP_calcPixelFlash", 8, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.5f;
             p.p[6][0] = 0.3f;
             p.p[6][1] = 0.0f;
             p.p[6][2] = 0.6f;
             p.p[6][3] = 0.9f;
             p.p[7][2] = 0.8f;
             p.p[7][3] = 0.85f;
             p.p[7][4] = 1.0f;
         }},
        {"Flash-maximum", "MP_calcPixelFlash", 8, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 1.0f;
             p.p[3][0] = 1.0f;
             p.p[4][0] = 1.0f;
             p.p[6][0] = 0.0f;
             p.p[6][1] = 0.0f;
             p.p[6][2] = 1.0f;
             p.p[6][3] = 1.0f;
             p.p[7][2] = 0.8f;
             p.p[7][3] = 0.85f;
             p.p[7][4] = 1.0f;
         }},
        {"PolarLight-preset", "MP_calcPixelPolarLight", 6, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.6f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.05f;
             p.p[4][1] = 0.55f;
             p.p[4][2] = 0.95f;
             p.p[4][3] = 0.35f;
             p.p[5][2] = 0.3f;
             p.p[5][3] = 1.0f;
             p.p[5][4] = 0.6f;
         }},
        // Blurs, focus, tilt-shift, bloom and bokeh.
        {"RadialBlur-preset", "MP_calcPixelRadialBlur", 2, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f; // 40 samples at full size
             p.p[1][0] = 0.45f;
         }},
        {"RadialBlur-maximum", "MP_calcPixelRadialBlur", 2, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f; // 200 samples at full size
             p.p[1][0] = 0.4f;
         }},
        {"DirBlur-preset", "MP_calcPixelDirBlur", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.45f;
             p.p[1][1] = 0.5f;
             p.p[1][2] = 0.55f;
             p.p[1][3] = 0.52f;
             PresetCurve(p, 2, 1.0f);
         }},
        {"DirBlur-maximum", "MP_calcPixelDirBlur", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.0f; // a quarter of the width: the cap of 500 samples at full size
             p.p[1][1] = 0.5f;
             p.p[1][2] = 1.0f;
             p.p[1][3] = 0.5f;
             PresetCurve(p, 2, 1.0f);
         }},
        {"DirSharpen-preset", "MP_calcPixelDirSharpen", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.49f;
             p.p[1][1] = 0.5f;
             p.p[1][2] = 0.51f;
             p.p[1][3] = 0.5f;
             PresetCurve(p, 2, 1.0f);
         }},
        {"Focus-preset", "MP_calcPixelFocus", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 2, 0.45f, 0.55f);
         }},
        {"Focus-radius0.5", "MP_calcPixelFocus", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 2, 0.45f, 0.55f);
         }},
        {"Focus-maximum", "MP_calcPixelFocus", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.5f;
             GeometryPresetCentre(p, 2, 0.45f, 0.55f);
         }},
        // The looks' focus at full look strength: Lomo's radius 0.2 and
        // Holga's 0.16, a sharp zone of 0.7, mixed by layer method 6.
        {"Focus-lomo", "MP_calcPixelFocus", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.7f;
             GeometryPresetCentre(p, 2);
             p.p[3][0] = 6.0f;
         }},
        {"Focus-holga", "MP_calcPixelFocus", 3, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.16f;
             p.p[1][0] = 0.7f;
             GeometryPresetCentre(p, 2);
             p.p[3][0] = 6.0f;
         }},
        {"TiltShift-preset", "MP_calcPixelTiltShift", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.03f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.45f;
             p.p[3][0] = 0.0f;
             p.p[3][1] = 0.6f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.6f;
         }},
        {"TiltShift-maximum", "MP_calcPixelTiltShift", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.0f;
             p.p[2][0] = 0.45f;
             p.p[3][0] = 0.0f;
             p.p[3][1] = 0.6f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.6f;
         }},
        {"TiltColor-preset", "MP_calcPixelTiltColor", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.0f;
             p.p[2][1] = 0.5f;
             p.p[2][2] = 1.0f;
             p.p[2][3] = 0.4f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.6f;
             p.p[3][4] = 0.3f;
         }},
        {"TiltGamma-preset", "MP_calcPixelTiltGamma", 3, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.35f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.0f;
             p.p[2][1] = 0.5f;
             p.p[2][2] = 1.0f;
             p.p[2][3] = 0.5f;
         }},
        // A glow on the highlights: the bloom replaces a share of each pixel by
        // its squared glow, which is darker than the pixel below about 0.6, so
        // its curve rises from 0 in the shadows to 1 in the lights, as the
        // Orton look's does (a flat curve would darken a dark picture).
        {"ImageBloom-preset", "MP_calcPixelImageBloom", 4, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.35f;
             mp_steprows::setCurveHeights(p, 3, {0.0f, 0.04f, 0.1f, 0.6f, 0.8f, 1.0f});
         }},
        {"ImageBloom-radius0.5", "MP_calcPixelImageBloom", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.35f;
             PresetCurve(p, 3, 1.0f);
         }},
        {"ImageBloom-maximum", "MP_calcPixelImageBloom", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.35f;
             PresetCurve(p, 3, 1.0f);
         }},
        // The looks' glow at full look strength: Indian Summer's (size 0.05),
        // Infrared's (0.1) and Orton's (0.15, its own curve).
        {"ImageBloom-indiansummer", "MP_calcPixelImageBloom", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.75f;
             p.p[2][0] = 0.348148f;
             mp_steprows::setCurveHeights(p, 3, {0.0f, 0.6f, 1.0f, 1.0f, 0.6f, 0.0f});
         }},
        {"ImageBloom-infrared", "MP_calcPixelImageBloom", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.348148f;
             mp_steprows::setCurveHeights(p, 3, {0.0f, 0.6f, 1.0f, 1.0f, 0.6f, 0.0f});
         }},
        {"ImageBloom-orton", "MP_calcPixelImageBloom", 4, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.15f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.35385185f;
             mp_steprows::setCurveHeights(p, 3, {0.0f, 0.04f, 0.1f, 0.6f, 0.8f, 1.0f});
         }},
        {"BokehBlur-size0.5", "MP_calcPixelBokehBlur", 6, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 0.5f;
             p.p[3][0] = 0.6f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.5f;
         },
         "an_Bokeh"},
        {"BokehBlur-maximum", "MP_calcPixelBokehBlur", 6, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.1f;
             p.p[1][0] = 1.0f;
             p.p[3][0] = 0.6f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 1.0f;
         },
         "an_Bokeh"},
        {"BokehLight-size0.5", "MP_calcPixelBokehLight", 6, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.5f;
             p.p[3][0] = 0.5f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 0.5f;
         },
         "li_bokeh"},
        {"BokehLight-maximum", "MP_calcPixelBokehLight", 6, true,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 1.0f;
             p.p[3][0] = 0.5f;
             p.p[4][0] = 0.5f;
             p.p[5][0] = 1.0f;
         },
         "li_bokeh"},
    };
    return runs;
}

inline const SGeometryPreset *FindGeometryPreset(const char *name)
{
    for (const SGeometryPreset &preset : GeometryPresets())
        if (std::strcmp(preset.name, name) == 0)
            return &preset;
    return nullptr;
}
