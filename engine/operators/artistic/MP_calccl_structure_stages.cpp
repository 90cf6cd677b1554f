// The stages the structure operators share: the curve and power table
// passes, the main tasks that add a drawn effect picture (cubes, moon, spot)
// to the picture, the layer composites of the drawn pictures, and the
// recolouring of light textures.
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

// The block must be an STaskParamsV whose structure pointer the running operator has already set,
// because it is dereferenced here without a test.
inline const SStructureValues &valuesOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->structure;
}

// The power curve x^e of a table stage over its index range.
template <typename Store>
inline void powerTable(const TaskFuncParams &params, Store &&store)
{
    const float e = valuesOf(params).exponent;
    // The task's index range is cut to the table, so a range that reaches past either end writes
    // nothing outside it, and one that lies wholly outside leaves the loop empty.
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    // With e = 2, i = 32768 gives about 0.25 and i = 65535 gives 1. With e = 0 every entry is 1,
    // including i = 0, since pow(0, 0) is 1.
    for (int i = first; i < end; ++i)
        store(i, std::pow(static_cast<float>(i) * MP_INV65535, e));
}

// The effect pixel of the drawn picture at (x, y), 16-bit RGB of the picture's size.
inline const uint16_t *effectPixel(const STaskParamsV *block, int x, int y)
{
    // The layer has no row padding: with a width of 100, pixel (5, 2) starts at value (200 + 5) *
    // 3 = 615. The factors are widened to size_t first so that the product of row and width cannot
    // overflow int on large pictures.
    return block->structure->layer + (static_cast<size_t>(y) * static_cast<size_t>(block->width) + x) * 3;
}

// Moves each pixel from the picture toward the drawn cubes by a weight looked up from the pixel's
// own brightness. MP_TaskPre1_calcPixelCubify must have filled MP_temp_table before these rows
// run.
template <bool Full>
void cubifyRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const uint16_t *q = effectPixel(block, x, y);
        // The index is the truncated channel mean. As 0.33333 is slightly below a third, white
        // gives 65534 and not 65535, and the mask keeps the index within 16 bits.
        const int index = MP_TruncToInt((static_cast<float>(s[0]) + s[1] + s[2]) * 0.33333f) & 0xFFFF;
        // D = 0 keeps the picture and D = 1 takes the cube colour. For s = 20000, q = 60000 and D
        // = 0.25 the blend is 15000 + 15000 = 30000, which is then scaled to 0..1.
        const float D = MP_temp_table[index];
        MP_RGBf m;
        m.r = std::min(1.0f, (s[0] * (1.0f - D) + q[0] * D) * MP_INV65535);
        m.g = std::min(1.0f, (s[1] * (1.0f - D) + q[1] * D) * MP_INV65535);
        m.b = std::min(1.0f, (s[2] * (1.0f - D) + q[2] * D) * MP_INV65535);
        MP_Shapes::StoreShapedPixel<Full>(block, s, m, o, d);
    });
}

// Adds the drawn moon in integers with 14 fractional bits, where 16384 stands for 1. The shape
// weight is ignored, and a black effect pixel leaves the picture value exactly as it was.
void moonReducedRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // For strength 0.5, c is 8192, so s = 30000 and q = 20000 give 40000. The sum needs 64 bits:
    // at strength 1 with both channels full it is 2147450880, just under the signed 32-bit limit,
    // and any larger c would pass it.
    const int64_t c = MP_TruncToInt(16384.0f * valuesOf(params).strength);
    MP_Shapes::ForEachShapedPixel<false>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float) {
        const uint16_t *q = effectPixel(block, x, y);
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint16_t>(std::min<int64_t>(65535, (16384 * int64_t{s[k]} + c * q[k]) >> 14));
    });
}

// The float counterpart of moonReducedRows, which also applies the layer method, the opacity and
// the shape weight.
void moonFullRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float k = valuesOf(params).strength;
    MP_Shapes::ForEachShapedPixel<true>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const uint16_t *q = effectPixel(block, x, y);
        // The expression reduces to s + k q, the same sum as the integer path, capped at 1. The
        // picture keeps its full weight whatever k is.
        const auto add = [k](uint16_t sv, uint16_t qv) {
            return std::min(1.0f, (static_cast<float>(qv) + sv) * MP_INV65535 * k + sv * MP_INV65535 * (1.0f - k));
        };
        MP_FinishPixel(s, MP_RGBf{add(s[0], q[0]), add(s[1], q[1]), add(s[2], q[2])}, block->layer_method,
                       block->opacity, o, d);
    });
}

// Adds the drawn light to the picture, tinted per channel by the spot colour and scaled by the
// strength. Black effect pixels add nothing.
template <bool Full>
void spotRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SStructureValues &v = valuesOf(params);
    const float a = v.strength;
    MP_Shapes::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *s, uint16_t *d, float o) {
        const uint16_t *q = effectPixel(block, x, y);
        // With s at 0.4, q at 0.5, colour 0.8 and a = 0.5 the channel becomes 0.4 + 0.2 = 0.6. The
        // cap is needed because a bright picture plus light can exceed 1.
        const MP_RGBf out{std::min(1.0f, s[0] * MP_INV65535 + q[0] * MP_INV65535 * v.colour[0] * a),
                          std::min(1.0f, s[1] * MP_INV65535 + q[1] * MP_INV65535 * v.colour[1] * a),
                          std::min(1.0f, s[2] * MP_INV65535 + q[2] * MP_INV65535 * v.colour[2] * a)};
        MP_Shapes::StoreShapedPixel<Full>(block, s, out, o, d);
    });
}

} // namespace

// Tone, light, double exposure and glow all write MP_temp2_table, so each curve stage has to
// finish before its own operator reads the table, with no other of these stages in between.
void MP_TaskPre1_calcPixelStructureTone(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, 7); }
void MP_TaskPre1_calcPixelCubify(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp_table, 3); }
void MP_TaskPre1_calcPixelStructureLight(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, 5); }
void MP_TaskPre1_calcPixelStructureDouble(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, 5); }

// Fills two tables in one pass over the same index range, so both the curve and the power table
// are complete once the stage ends.
void MP_TaskPre1_calcPixelStructureGlow(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, 7);
    powerTable(params, [](int i, float v) { MP_temp_table[i] = v; });
}

void MP_TaskPre1_calcPixelStructurePuzzle(TaskFuncParams params)
{
    // The factor lifts the upper entries above 1, up to 1.2 at i = 65535, so code that reads this
    // table must allow for values beyond the usual range.
    powerTable(params, [](int i, float v) { MP_temp_table[i] = 1.2f * v; });
}

void MP_TaskPre1_calcPixelStructureVignette(TaskFuncParams params)
{
    powerTable(params, [](int i, float v) { MP_temp_table[i] = v; });
}

void MP_TaskPre1_calcPixelStructureFirework(TaskFuncParams params)
{
    powerTable(params, [](int i, float v) { MP_temp_table[i] = v; });
}

// Stores integers on the 16-bit scale, unlike the other power stages: with e = 2, i = 32768
// becomes 16384.
void MP_TaskPre1_calcPixelStructureSpot(TaskFuncParams params)
{
    powerTable(params, [](int i, float v) { MP_itemp_table[i] = MP_TruncToInt(65535.0f * v); });
}

// The cubify and spot pairs each share one body and differ only in the template flag. The moon
// pair has two separate bodies, so a change to its sum must be made in both.
MP_HOT_TASK void MP_Task_calcPixelCubifyReduced(TaskFuncParams params) { cubifyRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelCubify(TaskFuncParams params) { cubifyRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelMoonReduced(TaskFuncParams params) { moonReducedRows(params); }
MP_HOT_TASK void MP_Task_calcPixelMoon(TaskFuncParams params) { moonFullRows(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureSpotReduced(TaskFuncParams params) { spotRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStructureSpot(TaskFuncParams params) { spotRows<true>(params); }

// These four names run the same composite, so a change to MP_TaskLayerComposite reaches the dust
// and all the particle overlays.
void MP_TaskLayer_calcPixelDust(TaskFuncParams params) { MP_TaskLayerComposite(params); }
void MP_TaskLayer_calcPixelSoapBubbles(TaskFuncParams params) { MP_TaskLayerComposite(params); }
void MP_TaskLayer_calcPixelAirBubbles(TaskFuncParams params) { MP_TaskLayerComposite(params); }
void MP_TaskLayer_calcPixelSnow(TaskFuncParams params) { MP_TaskLayerComposite(params); }

// Works in HSV and hands the value component on unchanged, so only hue and saturation move before
// the optional mix.
MP_RGBf MP_RecolourLight(MP_RGBf c, float h, float d, bool mixBack)
{
    MP_HSV hsv = MP_AnalyseHSV(c);
    // The lower limit keeps saturation just above zero: s = 0.3 with d = -0.5 gives 0.001, not
    // -0.2.
    const float saturation = MP_clamp(hsv.s + d, 0.001f, 1.0f);
    // h = 0.25 turns the hue by 90 degrees, so 350 becomes 440 and wraps to 80. Dividing by 60
    // below turns degrees into a sector position, here about 1.33.
    const float hue = MP_WrapHue(hsv.h + 360.0f * h);
    MP_RGBf out = c;
    MP_RebuildHSVSectors(hue / 60.0f, saturation, hsv.v, &out);
    // Bright input keeps more of its own colour when saturation is raised. For c = (0.9, 0.6,
    // 0.6), w is about 0.7, so the result is 30 percent recoloured and 70 percent input.
    if (mixBack && d > 0.0f) {
        const float w = (c.r + c.g + c.b) * 0.33333f;
        out = MP_RGBf{out.r * (1.0f - w) + c.r * w, out.g * (1.0f - w) + c.g * w, out.b * (1.0f - w) + c.b * w};
    }
    return out;
}

// Each string repeats the name of the function it is bound to. A new operator of this group needs
// a line here as well as its declaration.
void MP_RegisterStructureOperators()
{
    MP_RegisterKernel("MP_calcPixelStructureCloth", MP_calcPixelStructureCloth);
    MP_RegisterKernel("MP_calcPixelStructureCrack", MP_calcPixelStructureCrack);
    MP_RegisterKernel("MP_calcPixelStructureLinen", MP_calcPixelStructureLinen);
    MP_RegisterKernel("MP_calcPixelStructureStone", MP_calcPixelStructureStone);
    MP_RegisterKernel("MP_calcPixelStructurePaper", MP_calcPixelStructurePaper);
    MP_RegisterKernel("MP_calcPixelStructureMetal", MP_calcPixelStructureMetal);
    MP_RegisterKernel("MP_calcPixelStructureWave", MP_calcPixelStructureWave);
    MP_RegisterKernel("MP_calcPixelStructurePuzzle", MP_calcPixelStructurePuzzle);
    MP_RegisterKernel("MP_calcPixelGlasStruct", MP_calcPixelGlasStruct);
    MP_RegisterKernel("MP_calcPixelMotiv", MP_calcPixelMotiv);
    MP_RegisterKernel("MP_calcPixelHWMotiv", MP_calcPixelHWMotiv);
    MP_RegisterKernel("MP_calcPixelFlags", MP_calcPixelFlags);
    MP_RegisterKernel("MP_calcPixelStructureFilmframe", MP_calcPixelStructureFilmframe);
    MP_RegisterKernel("MP_calcPixelStructureVignette", MP_calcPixelStructureVignette);
    MP_RegisterKernel("MP_calcPixelStructureProjection", MP_calcPixelStructureProjection);
    MP_RegisterKernel("MP_calcPixelTiltFog", MP_calcPixelTiltFog);
    MP_RegisterKernel("MP_calcPixelStructureDouble", MP_calcPixelStructureDouble);
    MP_RegisterKernel("MP_calcPixelStructureFirework", MP_calcPixelStructureFirework);
    MP_RegisterKernel("MP_calcPixelStructureGlow", MP_calcPixelStructureGlow);
    MP_RegisterKernel("MP_calcPixelStructureLight", MP_calcPixelStructureLight);
    MP_RegisterKernel("MP_calcPixelStructureTone", MP_calcPixelStructureTone);
    MP_RegisterKernel("MP_calcPixelStructureSpot", MP_calcPixelStructureSpot);
    MP_RegisterKernel("MP_calcPixelMoon", MP_calcPixelMoon);
    MP_RegisterKernel("MP_calcPixelStructureDust", MP_calcPixelStructureDust);
    MP_RegisterKernel("MP_calcPixelCubify", MP_calcPixelCubify);
    MP_RegisterKernel("MP_calcPixelSoapBubbles", MP_calcPixelSoapBubbles);
    MP_RegisterKernel("MP_calcPixelAirBubbles", MP_calcPixelAirBubbles);
    MP_RegisterKernel("MP_calcPixelSnow", MP_calcPixelSnow);
}
