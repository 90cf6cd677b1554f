// The texture overlays and relief structures as one family: every member is
// a row of the member table (its slot range, texel size, rows, tasks and
// the mapping of its sliders), and one entry runs them all.
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Runs one picture operator from a row of a table: it picks a texture slot, maps the slider rows
// to the values the tasks read, prepares buffers where the member needs them, and runs a colour
// pass over the picture. The order is fixed: the texture size goes into the values first because
// the setups scale by it, preparation may then swap the texels, and a table pass precedes the main
// pass that looks its results up. The tasks reach the values through a pointer in the shared
// TaskParamsV, so runs are made under the engine lock. Most of the members compute into a scratch
// picture that is copied out at the end.
inline float slider(const MP_Params *p, int row, int column = 0) { return MP_SliderFraction(p->p[row][column]); }

// What one run of a member holds: the mapped values the tasks read and the
// buffers a member's preparation needs, freed when the run ends.
struct SOverlayRun
{
    // The tasks read this through a pointer in the shared task block, so the run must outlive its
    // passes.
    SStructureValues values;
    MP_Buffer16 texture;  // stone: the texture as 16-bit values, then turned
    MP_Buffer16 turned;
    MP_Buffer16 working;  // double exposure: the picture scaled to the texture
    int slot = 0;
    unsigned width = 0, height = 0;
    const uint16_t *source = nullptr;
    // Bytes per pixel: 6 is three 16-bit values, the only layout prepareDouble scales from.
    unsigned sourceItemSize = 6;
};

struct SOverlayMember
{
    const char *kernel;
    int slotBase;
    int count;    // textures base .. base + count, chosen by p[0][0]; 0: the fixed slot base
    // 3 for 8-bit and 6 for 16-bit colour. Stone asks for 3 although its tasks read 16-bit texels,
    // because prepareStone converts them.
    int itemSize; // texel bytes the sampler reads
    // Stone, for example, reads sliders from rows 0 to 5, so its layer is row 6 and its geometry
    // row 7.
    int layerRow; // the geometry row follows it
    int progressEvery;
    // The tilt fog reads just the source pixel it is about to replace, so it can write straight to
    // the destination.
    bool scratch; // computes into the scratch picture (all but the tilt fog)
    MP_TaskFunction reduced;
    MP_TaskFunction full;
    MP_TaskFunction table; // null: no table pass
    // Called once the texture size stands in v and with w and h above zero, since the mappings
    // divide by them.
    void (*setup)(SStructureValues &v, const MP_Params *p, int w, int h);
    // Returning false ends the run with -1 before any pass starts.
    bool (*prepare)(SOverlayRun &run, const MP_Params *p); // null: nothing to prepare
};

// The texture centred on the picture and repeated every min(w, h) / k
// picture pixels (k = scale / min(w, h)).
void centred(SStructureValues &v, float k, int w, int h)
{
    // su and sv are texels per picture pixel, u0 and v0 the texel distance of half the picture. A
    // 512 texel wide texture with k = 1/1000 on a 1000 pixel wide picture gives su = 0.512 and u0
    // = 256.
    v.su = v.texture_width * k;
    v.sv = v.texture_height * k;
    v.u0 = 0.5f * w * v.su;
    v.v0 = 0.5f * h * v.sv;
}

// Fits the given number of repeats along each side whatever the aspect, and leaves u0 and v0 as
// they are. 1024 texels repeated twice over 2048 pixels give a step of 1.
void stretched(SStructureValues &v, float times, int w, int h)
{
    v.su = v.texture_width * times / w;
    v.sv = v.texture_height * times / h;
}

void lightPair(SStructureValues &v, const MP_Params *p, int row)
{
    v.light[0] = slider(p, row, 0) - 0.5f;
    v.light[1] = slider(p, row, 1) - 0.5f;
    // Squared length of the light vector (x, y, 1). It is at least 1, so the root that lightCosine
    // divides by cannot become zero. Sliders at 1 and 0.5 give the pair (0.5, 0) and the norm
    // 1.25.
    v.light_norm = v.light[0] * v.light[0] + v.light[1] * v.light[1] + 1.0f;
}

float smallerSide(int w, int h) { return static_cast<float>(std::min(w, h)); }

void setupRelief(SStructureValues &v, const MP_Params *p, int w, int h)
{
    centred(v, (1.0f + 5.0f * slider(p, 1)) / smallerSide(w, h), w, h);
    v.strength = slider(p, 2);
    // The shift is in pixels of the picture being computed, hence the preview factor: half the
    // slider at a factor of 0.5 gives at most 5 pixels.
    v.displacement = 20.0f * slider(p, 3) * p->previewscalingfactor;
}

void setupStone(SStructureValues &v, const MP_Params *p, int w, int h)
{
    // Dividing by twice the smaller side makes one repeat span from two smaller sides at slider 0
    // down to half of one at slider 1.
    centred(v, (1.0f + 3.0f * slider(p, 1)) / (2.0f * smallerSide(w, h)), w, h);
    // Moves the texture by up to half its size either way; a slider at 0.5 leaves it centred.
    v.u0 += v.texture_width * (slider(p, 5, 0) - 0.5f);
    v.v0 += v.texture_height * (slider(p, 5, 1) - 0.5f);
    v.strength = slider(p, 2);
    v.displacement = 20.0f * slider(p, 3) * p->previewscalingfactor;
}

void setupPaper(SStructureValues &v, const MP_Params *p, int w, int h)
{
    centred(v, (1.0f + 5.0f * slider(p, 1)) / smallerSide(w, h), w, h);
    v.strength = slider(p, 2);
    // Taken from the same slider as the strength, so at 0 both the shift and the shading vanish.
    v.displacement = 30.0f * slider(p, 2) * p->previewscalingfactor;
    float tint[3];
    // The tint sits in columns 2 to 4. The lower bound of 0.001 keeps the division by the largest
    // channel defined; a black tint then weighs all channels equally, as white does.
    for (int c = 0; c < 3; ++c)
        tint[c] = std::max(0.001f, slider(p, 3, 2 + c));
    const float m = MP_max(tint[0], MP_max(tint[1], tint[2]));
    // The strongest channel weighs 1.5 times the strength, the others less. Tint (1, 0.5, 0.25) at
    // strength 0.8 gives 1.2, 0.8 and 0.6.
    for (int c = 0; c < 3; ++c)
        v.weights[c] = (tint[c] / m + 0.5f) * v.strength;
}

void setupMetal(SStructureValues &v, const MP_Params *p, int w, int h)
{
    centred(v, (1.0f + 1.5f * slider(p, 1)) / smallerSide(w, h), w, h);
    // The 0.4 matches the divisor in CLitRefraction's light gain, which therefore reaches 1 at the
    // full slider; change both together.
    v.strength = 0.4f * slider(p, 2);
    v.displacement = 16.0f * slider(p, 3) * p->previewscalingfactor;
    lightPair(v, p, 4);
}

void setupWave(SStructureValues &v, const MP_Params *p, int w, int h)
{
    stretched(v, 1.0f, w, h);
    v.strength = 0.4f * slider(p, 1);
    // Multiplied in the task by the strength and a slope of up to 8, so both sliders full shift by
    // up to 0.4 x 256 x 8 = 819 pixels at a preview factor of 1.
    v.displacement = 256.0f * slider(p, 2) * p->previewscalingfactor;
    lightPair(v, p, 3);
}

void setupPuzzle(SStructureValues &v, const MP_Params *p, int w, int h)
{
    stretched(v, 1.0f + 3.0f * slider(p, 1), w, h);
    // The power of the light table, which the main task looks up by the cosine; the table pass
    // therefore has to run after this setup.
    v.exponent = 4.0f * slider(p, 2);
    lightPair(v, p, 3);
}

void setupGlass(SStructureValues &v, const MP_Params *p, int w, int h)
{
    // Row 0 is free for the scale because the glass slot is fixed. From 0.1 to 2.6 repeats fit
    // along each side, so at 0 a tenth of the texture spans the picture.
    const float S = 2.5f * slider(p, 0) + 0.1f;
    v.su = v.texture_width * S / w;
    v.sv = v.texture_height * S / h;
    v.u0 = 0.5f * w * v.su;
    v.v0 = 0.5f * h * v.sv;
    v.strength = slider(p, 1);
    lightPair(v, p, 2);
}

// Cover fit: the texture keeps its aspect and covers the picture, cut evenly
// on the two sides that overhang.
void setupMotif(SStructureValues &v, const MP_Params *p, int w, int h)
{
    const float ai = static_cast<float>(w) / h;
    const float at = static_cast<float>(v.texture_width) / v.texture_height;
    // A 3000 x 2000 picture (1.5) with a 1000 x 1000 texture (1.0) gives fx = 1 and fy = 0.667.
    // Both steps become 0.333 texels per pixel, and v0 = -167 skips 167 texel rows at the top,
    // leaving as many below.
    const float fx = ai >= at ? 1.0f : ai / at;
    const float fy = ai >= at ? at / ai : 1.0f;
    v.su = fx * v.texture_width / w;
    v.sv = fy * v.texture_height / h;
    v.u0 = -(0.5f - 0.5f * fx) * v.texture_width;
    v.v0 = -(0.5f - 0.5f * fy) * v.texture_height;
    v.strength = slider(p, 1);
}

void setupStretchedPicture(SStructureValues &v, const MP_Params *p, int w, int h)
{
    stretched(v, 1.0f, w, h);
    v.strength = slider(p, 1);
}

void setupVignette(SStructureValues &v, const MP_Params *p, int, int)
{
    // Runs from -2 to 2 with no effect at the middle. Above it the factor is 1 - c (1 - g) and
    // darkens, below it 1 + |c| (1 - g) and brightens; a slider of 0.75 gives c = 1, so the factor
    // is g itself.
    v.strength = 4.0f * slider(p, 1) - 2.0f;
    v.exponent = 1.0f + slider(p, 2);
    // The task shows three quarters of the texture, and this pair places that window: 0.5 centres
    // it, from 0.125 to 0.875.
    v.values[0] = slider(p, 3, 0);
    v.values[1] = slider(p, 3, 1);
}

void setupProjection(SStructureValues &v, const MP_Params *p, int, int)
{
    // Kept within 0.1 to 0.9, so neither the picture nor the texture's light vanishes.
    v.values[0] = 0.8f * slider(p, 1) + 0.1f;
    // Falls from 0.684 at slider 0 to 0 at slider 1. At depth 0 the sampling scale 1 / (1 + z0) is
    // then 0.594, showing the middle 59 % enlarged, or 1, showing the whole picture.
    v.values[1] = 1.0f - std::sqrt(0.1f + 0.9f * slider(p, 2));
    v.values[2] = slider(p, 3);
}

void setupTiltFog(SStructureValues &v, const MP_Params *p, int, int)
{
    // The fog ends where 2 b times the distance to the line reaches 1: slider 0 gives b = 4 and a
    // reach of 0.125 of the picture, slider 1 gives b = 0 and no falloff at all.
    v.values[0] = 4.0f - 4.0f * slider(p, 1);
    v.values[1] = slider(p, 2);
    v.values[2] = slider(p, 3);
    // Both ends of the line are fractions of the picture's sides; coinciding ends are caught in
    // the CTiltFog constructor.
    for (int k = 0; k < 4; ++k)
        v.values[3 + k] = slider(p, 4, k);
    for (int c = 0; c < 3; ++c)
        v.colour[c] = slider(p, 5, 2 + c);
}

// The visible half of the texture: u = (x 0.5 / w + (1 - px) 0.5) tw.
void setupDouble(SStructureValues &v, const MP_Params *p, int w, int h)
{
    v.su = 0.5f / w * v.texture_width;
    v.sv = 0.5f / h * v.texture_height;
    // The pair chooses which half is seen. At 0.5 an 800 texel wide texture has u0 = -200 and
    // shows texels 200 to 600.
    v.u0 = -(1.0f - slider(p, 4, 0)) * 0.5f * v.texture_width;
    v.v0 = -(1.0f - slider(p, 4, 1)) * 0.5f * v.texture_height;
    v.strength = 0.75f * slider(p, 1);
    // Contrast from 0 to 2 about mid grey, where 1 changes nothing; the saturation shift below
    // runs from -1 to 1 and is neutral at slider 0.5.
    v.values[0] = 2.0f * slider(p, 2);
    v.values[1] = 2.0f * slider(p, 3) - 1.0f;
}

// Stone reads its 8-bit texture as 16-bit values turned about its centre by
// (p[4][0] - 0.5) x 180 degrees, with wrap-around so no corner stays empty.
bool prepareStone(SOverlayRun &run, const MP_Params *p)
{
    SStructureValues &v = run.values;
    // Widened before multiplying, so a large texture does not overflow int.
    const size_t values = static_cast<size_t>(v.texture_width) * v.texture_height * 3;
    run.texture = MP_Malloc16(values);
    run.turned = MP_Malloc16(values);
    if (!run.texture || !run.turned)
        return false;
    // Puts the 8-bit value into the high byte: 128 becomes 32768 and 255 becomes 65280.
    for (size_t i = 0; i < values; ++i)
        run.texture.get()[i] = static_cast<uint16_t>(v.texture8[i] << 8);
    if (MP_UI_RotateBuffer(v.texture_width, v.texture_height, run.texture.get(), run.turned.get(), 1,
                           0.5f + 0.5f * slider(p, 4), 0.5f, 0.0f, 0.5f, 0.5f) != 0)
        return false;
    // The sampler must now read the turned copy, which belongs to the run and stays valid until
    // runOverlay returns. The size is unchanged, so the steps set up earlier still hold.
    v.texture16 = run.turned.get();
    v.texture8 = nullptr;
    return true;
}

// The double exposure's first texture is the picture itself: scaled to the
// texture's size and written into the slot's 8-bit texels (high bytes).
bool prepareDouble(SOverlayRun &run, const MP_Params *)
{
    SStructureValues &v = run.values;
    const int tw = v.texture_width, th = v.texture_height;
    run.working = MP_Malloc16(static_cast<size_t>(tw) * th * 3);
    if (!run.working)
        return false;
    // 280 is the slot base of the Double row; the other slots keep their own pictures. Both places
    // must change together.
    if (run.slot != 280)
        return true;
    if (run.sourceItemSize != 6 ||
        MP_MT_zoomPreviewPicture(run.source, run.working.get(), static_cast<float>(tw), static_cast<float>(th),
                                 static_cast<float>(tw), static_cast<float>(run.width),
                                 static_cast<float>(run.height), 0.0f, 0.0f, static_cast<float>(run.width),
                                 static_cast<float>(run.height)) != 0)
        return false;
    auto *texels = static_cast<uint8_t *>(MP_UI_GetTexturePointer(run.slot));
    const uint16_t *scaled = run.working.get();
    // Writes into the slot's own texels, so the scaled picture stays there after the run.
    for (size_t i = 0, n = static_cast<size_t>(tw) * th * 3; i < n; ++i)
        texels[i] = static_cast<uint8_t>(scaled[i] >> 8);
    return true;
}

// The members: kernel name, slot base and count, texel size, layer row,
// progress cadence, scratch picture, tasks, table pass, slider mapping and
// preparation. The entries below are rows of this table.
enum EOverlay
{
    // The enumerators index kMembers, so a new member needs its row at the same position, or the
    // entries after it run their neighbour's tasks.
    Cloth,
    Crack,
    Linen,
    Stone,
    Paper,
    Metal,
    Wave,
    Puzzle,
    Glass,
    Motif,
    HWMotif,
    Flags,
    FilmFrame,
    Vignette,
    Projection,
    TiltFog,
    Double
};

// Rows that share tasks differ in slots only. A row needs a table pass exactly when its task looks
// up MP_temp_table or MP_temp2_table.
const SOverlayMember kMembers[] = {
    {"MP_calcPixelStructureCloth", 4, 6, 3, 4, 4, true, MP_Task_calcPixelStructureClothReduced, MP_Task_calcPixelStructureCloth, nullptr, setupRelief, nullptr},
    {"MP_calcPixelStructureCrack", 11, 6, 3, 4, 4, true, MP_Task_calcPixelStructureClothReduced, MP_Task_calcPixelStructureCloth, nullptr, setupRelief, nullptr},
    {"MP_calcPixelStructureLinen", 46, 6, 3, 4, 4, true, MP_Task_calcPixelStructureClothReduced, MP_Task_calcPixelStructureCloth, nullptr, setupRelief, nullptr},
    {"MP_calcPixelStructureStone", 200, 27, 3, 6, 4, true, MP_Task_calcPixelStructureStoneReduced, MP_Task_calcPixelStructureStone, nullptr, setupStone, prepareStone},
    {"MP_calcPixelStructurePaper", 18, 6, 3, 4, 4, true, MP_Task_calcPixelStructurePaperReduced, MP_Task_calcPixelStructurePaper, nullptr, setupPaper, nullptr},
    {"MP_calcPixelStructureMetal", 25, 6, 3, 5, 4, true, MP_Task_calcPixelStructureMetalReduced, MP_Task_calcPixelStructureMetal, nullptr, setupMetal, nullptr},
    {"MP_calcPixelStructureWave", 400, 3, 3, 4, 4, true, MP_Task_calcPixelStructureWaveReduced, MP_Task_calcPixelStructureWave, nullptr, setupWave, nullptr},
    {"MP_calcPixelStructurePuzzle", 33, 6, 3, 4, 4, true, MP_Task_calcPixelStructurePuzzleReduced, MP_Task_calcPixelStructurePuzzle, MP_TaskPre1_calcPixelStructurePuzzle, setupPuzzle, nullptr},
    {"MP_calcPixelGlasStruct", 2, 0, 6, 3, 4, true, MP_Task_calcPixelGlasStructReduced, MP_Task_calcPixelGlasStruct, nullptr, setupGlass, nullptr},
    {"MP_calcPixelMotiv", 420, 9, 3, 2, 4, true, MP_Task_calcPixelMotivReduced, MP_Task_calcPixelMotiv, nullptr, setupMotif, nullptr},
    {"MP_calcPixelHWMotiv", 480, 17, 3, 2, 4, true, MP_Task_calcPixelMotivReduced, MP_Task_calcPixelMotiv, nullptr, setupMotif, nullptr},
    {"MP_calcPixelFlags", 360, 31, 3, 2, 4, true, MP_Task_calcPixelFlagsReduced, MP_Task_calcPixelFlags, nullptr, setupStretchedPicture, nullptr},
    {"MP_calcPixelStructureFilmframe", 300, 29, 3, 2, 4, true, MP_Task_calcPixelStructureFilmframeReduced, MP_Task_calcPixelStructureFilmframe, nullptr, setupStretchedPicture, nullptr},
    {"MP_calcPixelStructureVignette", 240, 20, 3, 4, 4, true, MP_Task_calcPixelStructureVignetteReduced, MP_Task_calcPixelStructureVignette, MP_TaskPre1_calcPixelStructureVignette, setupVignette, nullptr},
    {"MP_calcPixelStructureProjection", 340, 5, 3, 4, 4, true, MP_Task_calcPixelStructureProjectionReduced, MP_Task_calcPixelStructureProjection, nullptr, setupProjection, nullptr},
    {"MP_calcPixelTiltFog", 520, 7, 3, 6, 8, false, MP_Task_calcPixelTiltFogReduced, MP_Task_calcPixelTiltFog, nullptr, setupTiltFog, nullptr},
    {"MP_calcPixelStructureDouble", 280, 11, 3, 6, 4, true, MP_Task_calcPixelStructureDoubleReduced, MP_Task_calcPixelStructureDouble, MP_TaskPre1_calcPixelStructureDouble, setupDouble, prepareDouble},
};

// A picture handed on unchanged: copied when the destination is another one.
void copyThrough(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                 unsigned dstItemSize)
{
    if (src == dst)
        return;
    if (srcItemSize == dstItemSize) {
        MP_RunCopyStage(dst, src, static_cast<size_t>(width) * height * dstItemSize);
        return;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    // Steps are in 16-bit values, so item sizes are halved: 8 byte pixels advance by 4, 6 byte
    // ones by 3. Just the three colour values are copied; anything further in a destination pixel
    // keeps its content.
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(dst + i * (dstItemSize / 2), src + i * (srcItemSize / 2), 6);
}

// Returns -1 when a texture, buffer, preparation or geometry fails, and 0 otherwise, also for an
// empty picture and a cancelled pass.
int runOverlay(const SOverlayMember &m, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Taken first, because the task block, the lookup tables and the scratch picture are shared
    // between runs.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    SOverlayRun run;
    run.slot = m.count > 0 ? MP_ChooseTextureSlot(m.slotBase, m.count, p->p[0][0]) : m.slotBase;
    run.width = width;
    run.height = height;
    run.source = src;
    run.sourceItemSize = srcItemSize;
    const MP_TextureView view = MP_GetTextureView(run.slot, m.itemSize);
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    uint16_t *target = dst;
    if (!m.scratch) {
        // Nothing to lay over: the picture as it is.
        if (!view) {
            copyThrough(width, height, src, dst, srcItemSize, dstItemSize);
            return 0;
        }
    } else {
        // Refracting members read pixels away from the one they write, so with src equal to dst
        // they would pick up results already written.
        target = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
        if (!view || !target)
            return -1;
    }
    SStructureValues &v = run.values;
    v.texture8 = view.Texels8();
    v.texture16 = view.Texels16();
    v.texture_width = view.width;
    v.texture_height = view.height;
    // Needs the texture size set just above, and must precede prepare, which may replace the texel
    // pointers.
    m.setup(v, p, w, h);
    if (m.prepare && !m.prepare(run, p))
        return -1;
    if (MP_calcPrepareGeometry(w, h, m.layerRow + 1, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, target, srcItemSize, dstItemSize);
    block.structure = &run.values;
    MP_SetLayerFields(block, p, m.layerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // Has to finish before the main pass, whose tasks read the table for each pixel.
    if (m.table)
        MP_RunTableStage(m.table, params);
    const bool full = MP_IsFullBlend(p, m.layerRow);
    // A cancelled pass leaves the scratch picture incomplete: nothing is copied.
    if (MP_RunColourMainPass(full ? m.full : m.reduced, params, h, m.progressEvery) && m.scratch)
        MP_RunCopyStage(dst, target, bytes);
    // run.values dies with this call, so the shared block must not keep pointing at it. Every
    // earlier return lies above the point where the pointer is set.
    block.structure = nullptr;
    return 0;
}

} // namespace

// The entry's parameters come from MP_STRUCTURE_ENTRY; the second argument alone decides which row
// runs.
#define MP_OVERLAY_ENTRY(name, member)                                                                           \
    MP_STRUCTURE_ENTRY(name)                                                                                     \
    {                                                                                                            \
        return runOverlay(kMembers[member], width, height, src, dst, srcItemSize, dstItemSize, p);               \
    }
MP_OVERLAY_ENTRY(MP_calcPixelStructureCloth, Cloth)
MP_OVERLAY_ENTRY(MP_calcPixelStructureCrack, Crack)
MP_OVERLAY_ENTRY(MP_calcPixelStructureLinen, Linen)
MP_OVERLAY_ENTRY(MP_calcPixelStructureStone, Stone)
MP_OVERLAY_ENTRY(MP_calcPixelStructurePaper, Paper)
MP_OVERLAY_ENTRY(MP_calcPixelStructureMetal, Metal)
MP_OVERLAY_ENTRY(MP_calcPixelStructureWave, Wave)
MP_OVERLAY_ENTRY(MP_calcPixelStructurePuzzle, Puzzle)
MP_OVERLAY_ENTRY(MP_calcPixelGlasStruct, Glass)
MP_OVERLAY_ENTRY(MP_calcPixelMotiv, Motif)
MP_OVERLAY_ENTRY(MP_calcPixelHWMotiv, HWMotif)
MP_OVERLAY_ENTRY(MP_calcPixelFlags, Flags)
MP_OVERLAY_ENTRY(MP_calcPixelStructureFilmframe, FilmFrame)
MP_OVERLAY_ENTRY(MP_calcPixelStructureVignette, Vignette)
MP_OVERLAY_ENTRY(MP_calcPixelStructureProjection, Projection)
MP_OVERLAY_ENTRY(MP_calcPixelTiltFog, TiltFog)
MP_OVERLAY_ENTRY(MP_calcPixelStructureDouble, Double)
