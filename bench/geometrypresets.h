#pragma once
// Typical preset settings of the geometry, lens, blur and light operators,
// shared by the tool that writes one picture per operator, by the
// benchmarks and by bench/operator_table.sh, so that all of them show the
// same operators at the same settings.

#include "engine/core/MP_params.h"

#include <functional>
#include <vector>

// A kernel and its settings, written into a cleared record whose layer row
// stands at the normal method and full opacity (GeometryPresetLayer).
struct SGeometryPreset
{
    const char *kernel;
    int layerRow;
    std::function<void(MP_Params &)> settings;
};

inline void GeometryPresetLayer(MP_Params &p, int row)
{
    p.p[row][0] = 0.0f;
    p.p[row][1] = 100.0f;
}

// Writes the preset into a record: its layer row, then its settings.
inline void ApplyGeometryPreset(MP_Params &p, const SGeometryPreset &preset)
{
    GeometryPresetLayer(p, preset.layerRow);
    preset.settings(p);
}

inline const std::vector<SGeometryPreset> &GeometryPresets()
{
    static const std::vector<SGeometryPreset> runs = {
        // A film look's vignette: darker corners, a slight warm tint.
        {"MP_calcPixelVignette", 5,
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
        {"MP_calcPixelBorder", 3,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.15f;
             p.p[2][2] = 0.95f;
             p.p[2][3] = 0.93f;
             p.p[2][4] = 0.88f;
         }},
        {"MP_calcPixelCenterLight", 4,
         [](MP_Params &p) {
             p.p[0][0] = 0.7f;
             p.p[1][0] = 0.35f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.5f;
             p.p[3][1] = 0.5f;
         }},
        {"MP_calcPixelLensCorrection", 2,
         [](MP_Params &p) {
             p.p[0][0] = 0.6f; // mild barrel correction
             p.p[1][0] = 0.5f;
             p.p[1][1] = 0.5f;
         }},
        {"MP_calcPixelChromaticMove", 5,
         [](MP_Params &p) {
             p.p[0][0] = 0.4f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.2f;
             p.p[4][0] = 0.5f;
             p.p[4][1] = 0.5f;
         }},
        {"MP_calcPixelChromaticAberration", 2,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.5f;
         }},
        // A film look's aura: a wide soft glow at moderate strength.
        {"MP_calcPixelGaussAura", 3,
         [](MP_Params &p) {
             p.p[0][0] = 0.2f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.1f;
         }},
        {"MP_calcPixelLightPaint", 5,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.5f;
             p.p[3][0] = 0.3f;
             p.p[4][0] = 0.6f;
         }},
        {"MP_calcPixelNeonLight", 4,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.4f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.2f;
             p.p[3][4] = 0.6f;
         }},
    };
    return runs;
}
