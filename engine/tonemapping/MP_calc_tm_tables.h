#pragma once
// Tables and per-pixel tone curves of the tone-mapping operators.
//
// Nothing transcendental runs per window sample: before its row stage an
// operator fills the engine's shared tables (MP_calc_tables.h) through the
// table tasks below, the kernel weights localexp for its radius, and the LI
// (light compression) and EP (edge protection) tables, which are kept while
// their inputs stay the same. The per-pixel functions at the end are what the
// row tasks call for every pixel.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Largest tone-mapping radius: the reach of localexp.
constexpr int MP_MAX_TM_KERNELSIZE = 500;

// The single-precision value nearest to 1/65535, by which every table index i
// becomes x = i / 65535.
constexpr float MP_TM_INV65535 = 1.0f / 65535.0f;

// Difference weight of an absolute luminance difference of a levels:
// 1 / (a / 65535 + 0.001). MP_temp_table holds it by index; the vector paths
// compute it with exactly these operations, so both give the same bits.
template <typename T>
inline T MP_TMRangeWeight(T a)
{
    return 1.0f / (a * MP_TM_INV65535 + 0.001f);
}

// Table tasks: each fills the index range [First, End) of its tables
// (TaskFuncParams word 5: the operator's MP_Params, word 6: the task block).
//   common: MP_temp_table = 1 / (x + 0.001), MP_temp2_table = sqrt(x),
//           MP_temp3_table = the masking curve of row 5
void MP_TaskPre1_calcPixelTMsigmoid(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMconstgradlum(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMgradlum(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMintense(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMfattal(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMmeanexp(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMmeanlin(TaskFuncParams params);
//   common, then MP_temp4_table = x^(1 - 0.5 strength)
void MP_TaskPre1_calcPixelTMlummeangrad(TaskFuncParams params);
//   common, then MP_temp4_table = (log2(1 + e) / log2(1 + x))^e, e = 0.999 strength
void MP_TaskPre1_calcPixelTMmeanlog(TaskFuncParams params);
//   MP_temp_table only / MP_temp3_table only
void MP_TaskPre2_calcPixelTMmeandiff(TaskFuncParams params);
void MP_TaskPre1_calcPixelTMmeandiff(TaskFuncParams params);
//   the iterative Fattal step: MP_temp_table (also mirrored into
//   MP_temp4_table around 65536), MP_temp2_table, MP_temp3_table and the
//   compression curve MP_temp5_table for the block's strength
void MP_TaskPre1ITER_calcPixelTMfattal(TaskFuncParams params);
//   the masking curve of row 5 into MP_temp2_table (iterative operators)
void MP_TaskPre_calcPixelTMiter(TaskFuncParams params);

// Runs the table stage of MP_TaskPre_calcPixelTMiter for the record p: the
// masking curve of the iterative operators' final blend.
void MP_RunTMiterMaskingStage(MP_Params *p);

// Fills localexp for the radius r (1..500) and norm: rows -r..r, and in each
// row every column a window can reach (up to the larger of r and lx_max of p,
// at most 500), so that no window reads a weight left by an earlier call.
// Each row belongs to exactly one task. Stores r and norm in TaskParamsV.
void MP_calcPixelTMkernelexptable(int r, float norm, const MP_Params *p);

// Fills the luminance picture of src (one value per pixel) in row tasks:
// through the colour map when the adaptive-luminance mode makes one, else with
// the weights trunc(16384 lumX) of p. Stores width, height, source, luminance
// and colour map in TaskParamsV.
void MP_calcPixelTMlumpic(int width, int height, const uint16_t *src, uint16_t *luminance,
                          const uint16_t *colourMap, MP_Params *p, unsigned srcItemSize = 6);

// Brings MP_litemp_table up to date for the light compression lc
// (x^(0.999 lc + 1.001)); nothing is done when lc is the last value built.
void MP_Pre_calcPixelLItable(float lc);
// Brings MP_eptemp_table up to date (1 - x^e m); the table is kept when e and
// m are those of the last call or m is below 0.001.
void MP_Pre_calcPixelEPtable(float e, float m);
// Forgets the remembered inputs, so that the next builds run (tests).
void MP_ResetTMCurveTables();

// ---------------------------------------------------------------------------
// Per-pixel functions (pure; colours are normalised RGB).

// Index of a float value 0..1 in a 65,536-entry table, held inside it.
inline int MP_TMIndex(float v) { return MP_TruncToIndex(v * 65535.0f, MP_TABLE_SIZE); }

// Light compression: pixels above 1 - v (v = 0.99 strength + 0.01) move
// towards the LI curve, the more the brighter they are.
inline MP_RGBf MP_calcTMtonecompressionfromtable(MP_RGBf c, float lum0, float strength)
{
    const float v = 0.99f * strength + 0.01f;
    float t = lum0 - (1.0f - v);
    if (!(t > 0.0f))
        return c;
    t = t / v;
    const float u = 1.0f - t;
    return MP_RGBf{t * MP_litemp_table[MP_TMIndex(c.r)] + u * c.r, t * MP_litemp_table[MP_TMIndex(c.g)] + u * c.g,
                   t * MP_litemp_table[MP_TMIndex(c.b)] + u * c.b};
}
inline void MP_calcTMtonecompressionfromtable_Pointer(const MP_RGBf *src, MP_RGBf *dst, float lum0, float strength)
{
    *dst = MP_calcTMtonecompressionfromtable(*src, lum0, strength);
}

// Brightness and dark damping: bright results are pulled back to the source,
// and black or white sources keep their colour entirely.
inline MP_RGBf MP_calcTMdampdark(MP_RGBf color0, MP_RGBf colore, const float lumkonv[3], float l, float lum0)
{
    float a = colore.r * lumkonv[0] + colore.g * lumkonv[1] + colore.b * lumkonv[2];
    a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    const float v = 1.0f - a * l;
    const float d = 2.0f * (0.5f - lum0);
    const float d3 = d * d * d;
    const float d6 = d3 * d3;
    const float w = 1.0f - d6;
    const float k0 = (1.0f - v) * w + d6;
    const float ke = v * w;
    return MP_RGBf{color0.r * k0 + colore.r * ke, color0.g * k0 + colore.g * ke, color0.b * k0 + colore.b * ke};
}
inline void MP_calcTMdampdark_Pointer(const MP_RGBf *color0, MP_RGBf *colore, const float lumkonv[3], float l,
                                      float lum0)
{
    *colore = MP_calcTMdampdark(*color0, *colore, lumkonv, l, lum0);
}

// Edge protection: the effect fades where the window straddles an edge.
inline MP_RGBf MP_calcTMedgeprotect_table(MP_RGBf color0, MP_RGBf colore, float lumdist, float strength)
{
    const float f = MP_eptemp_table[MP_TruncToIndex(lumdist * strength * 65535.0f, MP_TABLE_SIZE)];
    const float g = 1.0f - f;
    return MP_RGBf{g * color0.r + f * colore.r, g * color0.g + f * colore.g, g * color0.b + f * colore.b};
}
