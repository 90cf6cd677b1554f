#pragma once
// Warps of the geometry group: the coordinate warps (Rotate, Horizon, Twirl,
// Magnet, Airbag, Perspective, Trapez), the ray warp and wave distortion,
// mirrors, reflection, kaleidoscope and frame, and the RAW geometry
// correction with the chromatic zoom.
//
// Every output pixel takes the colour found at a computed position of the
// input (an inverse mapping) through the 14-bit bilinear sampler; a position
// outside the picture, and one that is not finite (a logarithm of a
// non-positive value, a centre that is not a number), reads black. The
// entries write the engine's scratch picture and copy it into the
// destination at the end, so source and destination may be one picture; a
// cancelled run skips that copy and returns MP_RESULT_CANCELLED. A pass of
// one row block into a separate destination writes it directly: that block
// runs whole or, when a cancel request drops it, not at all.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Every angle operator reads a little nearer the centre, so that even at
// zoom 1 the border pixels come from just inside the picture.
constexpr float MP_WARP_INWARD = 0.9995f;

// The constants of one warp run, filled by its entry before the first stage
// and read by its tasks through STaskParamsV::warp. Each operator uses the
// members its mapping names.
struct SWarpMapping
{
    float cx = 0.0f;          // centre in pixels
    float cy = 0.0f;
    float angle = 0.0f;       // rot: turn added to every angle
    float twist = 0.0f;       // tw: radian per pixel of distance
    // The turned operators' sine table (MP_TABLE_SIZE entries): MP_temp_table
    // when null, else a fixed table of the entry's that the tasks read in
    // its place (a table no run writes stays shared in every core's cache).
    const float *sines = nullptr;
    float inverseZoom = 1.0f; // 1 / z (Perspective: zf)
    float radius = 0.0f;      // Twirl, Magnet: R in pixels
    float strength = 0.0f;    // Magnet s, Warp glow g, Reflection s, mirror amount a
    float exponent = 1.0f;    // Airbag e
    float zoom = 1.0f;        // Airbag z, RAW geometry z, chromatic zoom Z
    float u = 0.0f;           // Airbag centre as fractions; Perspective av, ah
    float v = 0.0f;
    float keystone[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // ka, kb, sy, sx
    int axis = 0;             // mirror axis column (row)
    int rayLength = 1;        // Warp: Lmax
    float wave[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // WaveDistort: fx, fy, ax, ay, anim_count
    float reflection[3] = {0.0f, 0.0f, 0.0f};       // Reflection: q, r, t
    float channelScale[3] = {0.0f, 0.0f, 0.0f};     // chromatic zoom: zr, zg, zb
    // RAW geometry: lens k, Ld, E, perspective pv, ph, aspect, shift hx, hy
    float lens[3] = {0.5f, 10.0f, 1.0f};
    float perspective[2] = {0.0f, 0.0f};
    float aspect = 0.0f;
    float shift[2] = {0.0f, 0.0f};
    const uint16_t *foldSource = nullptr; // Kaleidoskop: the picture a fold pass reads
    uint16_t *foldTarget = nullptr;       // Kaleidoskop: the picture it writes
    int *fitCounters = nullptr;           // RAW geometry: one counter per chunk of a block
};

// The keystone and stretch mapping shared by Trapez and the RAW geometry:
// (x, y) of a w x h picture moves by the first keystone ka (rows bent toward
// one edge, each row's reading span narrowed by up to a quarter of the width
// on both sides), the second keystone kb (the same with the axes exchanged),
// the vertical stretch sy and the horizontal stretch sx (each reading one
// part of the input only, anchored at an edge). All four run from -1 to 1; at
// 0 a step leaves its coordinates exactly as they are.
inline void MP_KeystoneStretch(const float k[4], float w, float h, float *x, float *y)
{
    const float ka = k[0], kb = k[1], sy = k[2], sx = k[3];
    float X = *x, Y = *y;
    if (ka < 0.0f) {
        const float Y1 = (2.0f / (2.0f - Y / h) - 1.0f) * (-ka) * h + (1.0f + ka) * Y;
        const float m = -ka * (w / 4.0f) * (1.0f - Y1 / h);
        X = m + (X / w) * (w - 2.0f * m);
        Y = Y1;
    } else if (ka > 0.0f) {
        const float Y1 = (1.0f - (2.0f / (Y / h + 1.0f) - 1.0f)) * ka * h + (1.0f - ka) * Y;
        const float m = (Y1 / h) * (w / 4.0f) * ka;
        X = m + (X / w) * (w - 2.0f * m);
        Y = Y1;
    }
    if (kb < 0.0f) {
        const float X2 = (2.0f / (2.0f - X / w) - 1.0f) * (-kb) * w + (1.0f + kb) * X;
        const float m = -kb * (h / 4.0f) * (1.0f - X2 / w);
        Y = m + (Y / h) * (h - 2.0f * m);
        X = X2;
    } else if (kb > 0.0f) {
        const float X2 = (1.0f - (2.0f / (X / w + 1.0f) - 1.0f)) * kb * w + (1.0f - kb) * X;
        const float m = (X2 / w) * (h / 4.0f) * kb;
        Y = m + (Y / h) * (h - 2.0f * m);
        X = X2;
    }
    if (sy < 0.0f)
        Y = h - (h - Y) * (1.0f + sy / 2.0f);
    else if (sy > 0.0f)
        Y = Y * (1.0f - sy / 2.0f);
    if (sx < 0.0f)
        X = w - (w - X) * (1.0f + sx / 2.0f);
    else if (sx > 0.0f)
        X = X * (1.0f - sx / 2.0f);
    *x = X;
    *y = Y;
}

// The RAW geometry's source position of output pixel (x, y) of a w x h
// picture for the mapping m (lens, perspective, rotation and zoom,
// keystones and stretches, aspect and shift). The position may be infinite
// or not a number; the caller's inside test rejects it.
void MP_RAWGeometryPosition(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys);

// Whether a RAW geometry position reads inside: one pixel stricter than the
// other warps, so the sampler's right and lower neighbours stay inside.
inline bool MP_RAWGeometryInside(float xs, float ys, float w, float h)
{
    return xs >= 0.0f && xs < w - 1.0f && ys >= 0.0f && ys < h - 1.0f;
}

// Fills m from a RAW geometry record (rows 0 to 9) for a w x h picture; the
// zoom is left at fittedZoom + p[4][0].
void MP_RAWGeometryMapping(const MP_Params *p, float w, float h, float fittedZoom, SWarpMapping *m);

void MP_RegisterWarpOperators();

#define MP_WARP_ENTRY(name)                                                                                   \
    int name(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,          \
             unsigned dstItemSize, MP_Params *p)

// Coordinate warps. Rotate: angle row 0, twist 1, zoom 2, centre 3, layer 4,
// shapes 5. Horizon: angle 0 (at most 10 degrees either way), zoom 1, centre
// 2, layer 3, shapes 4. Twirl: radius 0, twist 1, zoom 2, centre 3, layer 4,
// shapes 5. Magnet: strength 0, radius 1, zoom 2, centre 3, layer 4, shapes
// 5. Airbag: power 0, zoom 1, centre 2, layer 3, shapes 4. Perspective:
// vertical 0, horizontal 1, zoom 2, centre 3, layer 4, shapes 5. Trapez:
// keystones 0 and 1, stretches 2 (vertical) and 3, layer 4, shapes 5; with
// all four at 0.5 it reproduces the input exactly, and no setting reads
// outside the picture. 0, -1 when the scratch picture cannot be had.
MP_WARP_ENTRY(MP_calcPixelRotate);
MP_WARP_ENTRY(MP_calcPixelHorizon);
MP_WARP_ENTRY(MP_calcPixelTwirl);
MP_WARP_ENTRY(MP_calcPixelMagnet);
MP_WARP_ENTRY(MP_calcPixelAirbag);
MP_WARP_ENTRY(MP_calcPixelPerspective);
MP_WARP_ENTRY(MP_calcPixelTrapez);

// Ray warp: ray length 0, glow 1, centre 2 (held inside the picture), curve
// 3, layer 4, shapes 5. Wave distortion: frequencies 0 and 1, amplitudes 2
// and 3, zoom 4, curve 5, layer 6, shapes 7; its phases move with anim_count.
MP_WARP_ENTRY(MP_calcPixelWarp);
MP_WARP_ENTRY(MP_calcPixelWaveDistort);

// Mirrors: amount 0, axis 1, layer 2, shapes 3. Reflection: strength 0,
// scale 1, ripple 2, line 3 (p[3][1]), layer 4, shapes 5. Kaleidoskop: folds
// 0 (3 to 16 passes), twist 1, zoom 2, contrast 3, centre 4, layer 5, shapes
// 6; -1 when its two pictures cannot be had. AddFrame: size 0, centre 1,
// layer 2, shapes 3.
MP_WARP_ENTRY(MP_calcPixelHorMirror);
MP_WARP_ENTRY(MP_calcPixelVerMirror);
MP_WARP_ENTRY(MP_calcPixelReflection);
MP_WARP_ENTRY(MP_calcPixelKaleidoskop);
MP_WARP_ENTRY(MP_calcPixelAddFrame);

// RAW geometry: rows 0 to 9 as the RAW adjustment fills them, no layer row
// and no shapes; with row 8 on, a 20-trial fit finds the smallest zoom at
// which no border pixel maps outside. Chromatic zoom: channel scales 0
// (green), 1 (blue), 2 (red), centre 4, layer 5, shapes 6.
MP_WARP_ENTRY(MP_calcPixelRAWGeometry);
MP_WARP_ENTRY(MP_calcPixelChromaticZoom);

// The zoom the RAW geometry's automatic fit finds for a width x height
// picture and the record's rows (the zoom slider not yet added): the last of
// 20 trials, halving the step from 5 about 5.01, at which no border pixel
// maps outside; 5.01 when none did.
float MP_RAWGeometryFittedZoom(unsigned width, unsigned height, const MP_Params *p);

// The fit on the border directions (MP_calccl_rawfit.cpp): the same zoom as
// MP_RAWGeometryFittedZoom, with each border pixel's lens, perspective and
// direction computed once instead of once per trial (MP_RAWGeometryDirection's
// values, eight pixels at a time on the calling thread). room holds three
// floats per border pixel (MP_RAWGeometryBorderPixels): the sines, then the
// cosines, then the distances, each in the border's order (the first row,
// the last row, then the first and the last column of each row between);
// false, and zoom untouched, when it is too small.
size_t MP_RAWGeometryBorderPixels(unsigned width, unsigned height);
bool MP_RAWGeometryFitOnBorder(unsigned width, unsigned height, const MP_Params *p, void *room, size_t roomBytes,
                               float *zoom);

// MP_RAWGeometryPosition in two steps with the same single-precision
// operations: the part that does not depend on the zoom (the direction's
// sine and cosine and the distance from the centre), then the radius,
// keystones, aspect and shift.
void MP_RAWGeometryDirection(const SWarpMapping &m, float w, float h, float x, float y, float *sine,
                             float *cosine, float *distance);
void MP_RAWGeometryFinish(const SWarpMapping &m, float w, float h, float sine, float cosine, float distance,
                          float *xs, float *ys);
// The direction's steps after the lens and the vertical perspective, eight
// lanes at a time over `lanes` values (whole vectors): from the positions px,
// py after the lens and the vertical perspective's logarithms pX, the offsets
// from the centre into px and py, radius times the distance into pr, and the
// sine and cosine of the angle (plus the turn) into pX and pY. slopeY is the
// horizontal perspective's slope, perspective[1] / w.
void MP_RAWGeometryDirectionLanes(const SWarpMapping &m, float slopeY, float radius, int lanes, float *px, float *py,
                                  float *pX, float *pY, float *pr);

// The fit task of the RAW geometry: counts the border pixels of its rows that
// map outside into its chunk's counter (word 2).
void MP_Coord_calcPixelRAWGeometry(TaskFuncParams params);

// The run of a warp entry: scratch picture (MP_UpdateBuffer), region shapes
// of geometryRow (none when below 0), the table stage (when given) over
// 65,536 entries, the task block with the pictures, the layer row and
// mapping, the main pass in row blocks with the full task when the layer
// row asks for a blend or shapes are active (else the reduced one), progress
// after the blocks whose index is a multiple of reportEvery, and the copy of
// the scratch picture into dst. The main tasks take their rows in stripes
// (MP_RunStripedMainPass): every row of a warp is computed on its own. When
// the main pass is one block (MP_BlockStageBlocks) and src and dst do not
// overlap, the block writes dst directly and the scratch picture (had all
// the same, for the same allocations) is not copied: the block runs whole
// or not at all. -1 when the scratch
// picture or the shapes cannot be had, MP_RESULT_CANCELLED without writing
// dst when the run was cancelled before its rows reached dst, else 0.
struct SWarpStages
{
    MP_TaskFunction table = nullptr;
    MP_TaskFunction reduced = nullptr;
    MP_TaskFunction full = nullptr;
    int layerRow = -1;
    int geometryRow = -1;
    int reportEvery = 8;
    // In place of a table stage: a table of MP_TABLE_SIZE entries that
    // depends on nothing but the index, copied into MP_temp_table by the
    // calling thread (a stage's hand-out to the threads costs more than the
    // copy).
    const float *fixedTable = nullptr;
};
int MP_RunWarpFrame(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p, const SWarpMapping &mapping, const SWarpStages &stages);

// True when (x, y) lies in [0, w) x [0, h); false for a position that is
// not finite.
inline bool MP_WarpInside(float x, float y, float w, float h)
{
    return x >= 0.0f && x < w && y >= 0.0f && y < h;
}
