#pragma once
// Marks on the picture: pointillism, dissolve and halftone dots, hatching
// strokes, chalk dabs and brush strokes. Each entry draws its look into a
// working picture of its own and finishes with the layer composite (or a copy
// when the blend is neutral), so the caller's source is never written and
// source and destination may be the same picture. Random patterns come from
// fixed seeds and fixed bands of rows: the same picture and values give the
// same result on every run and for every thread count.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

struct SStreakTiles;

// Binds the entries of this file group to the dispatch table (called by
// MP_RegisterArtisticOperators).
void MP_RegisterMarkOperators();

// The values the mark tasks read, reached through STaskParamsV::marks while
// an operator runs.
struct SMarkValues
{
    const uint16_t *input = nullptr; // the picture a pass reads
    size_t input_step = 3;           // values per input pixel
    uint16_t *output = nullptr;      // the picture a pass writes (3 values per pixel)
    uint16_t *key = nullptr;         // pointillism: the saturation key, one value per pixel
    int weight = 0;                  // g: share of the pixel's own colour, out of 256
    int bands = 16;                  // dissolve: fixed bands of rows
    // Chalk drawing.
    uint16_t *smoothed = nullptr;    // the smoothed picture, later the chalk picture (3 values per pixel)
    uint16_t *colour_map = nullptr;  // the pure hues at full brightness (3 values per pixel)
    uint16_t *detail_map = nullptr;  // one value per pixel
    uint16_t *chalk_map = nullptr;   // one value per pixel, the dabs' maximum
    const uint8_t *texture8 = nullptr;
    int texture_width = 0, texture_height = 0;
    // Paintbrush.
    const uint16_t *brush = nullptr;  // 16-bit RGB texels
    const int *offsets = nullptr;     // 65,536 dab displacements
    int *indices = nullptr;           // per task: 2 x 2B texel rows and columns
    int scatter = 1;                  // B
    // Streak glows.
    const uint16_t *gradient = nullptr; // gradient data, 3 values per pixel (32767 flat)
    float *luminance = nullptr;         // float luminance 0..1
    const float *acceleration = nullptr; // Kirlian: a curved streak's acceleration, 2 per pixel
    int64_t *glow = nullptr;            // fixed-point glow sums, 3 per pixel
    SStreakTiles *tiles = nullptr;      // the deposit pass's tiles and windows over glow
    const float *glow_float = nullptr;  // the normalised glow, 3 per pixel
    float *streaks = nullptr;           // the streaks' mean colours, 3 per pixel, 16-bit units
    uint16_t *rotated = nullptr;        // a transposition's output
    uint16_t *rewritten = nullptr;      // gradient data rewritten in place (FluidKirlian's fixed-point bends)
    const float *forces = nullptr;      // smoke: F0..F3 per pass pixel
    const uint32_t *bends = nullptr;    // fire: the gradient's first and third values (g0 | g2 << 16) per pass pixel
    const uint16_t *contrast = nullptr; // fire: the gradient's second value per pass pixel
    const uint16_t *base = nullptr;     // fire: the picture a merge lays the glow over
    float colour[3] = {0, 0, 0};          // the chalk ground colour or the glow target, 0..1
    float values[6] = {0, 0, 0, 0, 0, 0}; // further mapped values, named by each member
};

#define MP_MARK_ENTRY(name)                                                                                      \
    int name(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,         \
             unsigned dstItemSize, MP_Params *p)

// --- Pointillism --------------------------------------------------------------------
// P = int(1 + 49 p[0][0] psf^2) passes; each inner pixel mixes its own colour
// (weight g = int(256 0.98 p[1][0]^0.9)) with that of the pixel of strictly
// greatest key among itself and its eight neighbours (centre, up-left, up,
// up-right, left, right, down-left, down, down-right). The key, half the
// luminance plus half the colour spread, is blurred once (radius 2, two
// passes) and stays fixed. The outer frame is copied. Layer row 2, region
// shapes in row 3. -1 with dst untouched when a buffer is refused.
MP_MARK_ENTRY(MP_calcPixelPointilize);
void MP_TaskPreSat_calcPixelPointilize(TaskFuncParams params);
void MP_Task_calcPixelPointilize(TaskFuncParams params);
void MP_Taskblend_calcPixelPointilize(TaskFuncParams params);

// --- Dissolve ---------------------------------------------------------------------
// P = int(1 + 49 p[0][0] psf) passes over 16 fixed bands of rows, band j
// drawing from stream j, seeded from the main generator (0x12345678) before
// every pass and stepped int(100 p[1][0]) times; every pixel takes the
// partner (x + dx, y + dy), dx, dy from -3, -2, -1, 0, 0, 1, 2, 3, clamped,
// mixed with its own colour by g = int(256 0.25 p[2][0]). Layer row 3,
// region shapes in row 4. -1 with dst untouched when a buffer is refused.
MP_MARK_ENTRY(MP_calcPixelDissolve);
void MP_Task_calcPixelDissolve(TaskFuncParams params);
void MP_Taskblend_calcPixelDissolve(TaskFuncParams params);

// --- Halftone ---------------------------------------------------------------------
// A staggered grid of cells of d = 48 p[0][0] psf + 2 pixels (u = int(d +
// 0.05)); every cell darkens a disc of radius I = 1.414 d ((65535 - M) /
// 65535)^((p[2][0] + 1)^2) around its centre, M the cell's mean luminance
// (R + 2G + B) / 4, by the factor int(q 16384 f / I^2 + 16384 (1 - f)) / 16384
// at squared distance q (f = p[1][0]); later dots overwrite earlier ones.
// Layer row 3, region shapes in row 4. -1 with dst untouched when the
// working picture or the region shapes cannot be had.
MP_MARK_ENTRY(MP_calcPixelHalftone);
void MP_TaskLayer_calcPixelHalftone(TaskFuncParams params);

// --- Chalk drawing ------------------------------------------------------------------
// The min/max noise filter smooths the picture; the colour map holds its hues
// lightened by p[3][0] and scaled to a largest channel of 65535; the detail
// map the table (max(0, x^q - 0.2) / 0.8, q = (1 - p[1][0]^0.5) 0.65 + 0.25)
// of the eight-neighbour difference of R + G + B. Every pixel stamps a dab of
// radius int(detail / 65535 s), s = ((1 - p[2][0]) 0.5 + 0.5) max(7, 0.02
// max(w, h)), falling off as 1 - d^2 / r^2; where dabs meet the largest
// value wins (an atomic maximum, so the map is the same for any thread
// count). The map is grained by the 8-bit chalk texture of slot 510 +
// int(3 p[0][0] + 0.05) (512 x 512 texels; z = 20 p[2][0] + 2 repetitions,
// 0.4 z for textures 1 and 2), normalised to a largest value of 65535 and
// mixes the colour map over the ground source k + P (1 - k), k = p[4][0],
// P = p[5][2..4]. Layer row 6, region shapes in row 7. -1 with dst untouched
// when the texture is not one of 512 x 512 8-bit texels, a buffer is refused
// or the min/max filter fails.
MP_MARK_ENTRY(MP_calcPixelChalkPaint);
void MP_TaskColMap_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskDetMapTab_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskDetMap_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskChaMap_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskTextChaMap_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskToImage_calcPixelChalkPaint(TaskFuncParams params);
void MP_TaskLayer_calcPixelChalkPaint(TaskFuncParams params);
// The largest dab radius of a picture side and the dab slider (held to 0..1).
float MP_ChalkDabRadius(int width, int height, float slider);
// The chalk texture's index 0..3 of the texture slider.
int MP_ChalkTextureIndex(float slider);

// --- Hatching ---------------------------------------------------------------------
// N = int((w + h) 250 (0.01 + 0.99 p[0][0])) strokes numbered 0..N - 2 in
// batches of 65,536 (the stroke records in MP_temp_table .. MP_temp4_table,
// the drawn marks in MP_itemp_table), from the generator seeded with
// 0x12345678: start column (r1 1.2 - 0.1) w, row (j / t 1.4 - 0.2) h,
// strength r2 0.4 p[3][0], half-length sqrt(psf) h^0.6 (0.01 + 0.99 p[1][0])
// (r3 0.5 + 0.5), at least 1, slant s = (p[2][0] - 0.5) 4. Always 4 bands of
// rows, each drawing the strokes wholly inside it, then one task for the
// strokes that cross a band edge, so the picture is the same for every
// thread count. The strokes go into a working copy of the source. Layer row
// 4, region shapes in row 5. -1 with dst untouched when the working picture
// or the region shapes cannot be had.
MP_MARK_ENTRY(MP_calcPixelHatching);
void MP_Task_calcPixelHatching(TaskFuncParams params);
void MP_TaskLayer_calcPixelHatching(TaskFuncParams params);
// The stroke count of a picture and the count slider (held to 0..1).
int MP_HatchingStrokeCount(int width, int height, float slider);
// The batches of N strokes: [first, end) of batch b, or false after the last.
bool MP_HatchingBatch(int strokes, int batch, int *first, int *end);

// --- Paintbrush -------------------------------------------------------------------
// P = int(95 p[1][0] + 5) passes of brush dabs of the 16-bit brush of slot
// 440 + int(31 p[0][0] + 0.05) (64 x 64 texels, the weight J the high byte
// of green); pass v scatters them by B = int((1 - 0.8 (v - 1) / P) S), S =
// p[2][0] psf tx 3 (at least 1), on a grid of step 2B from -B displaced by
// the offset table (65,536 draws in -B..B - 1 from the generator seeded with
// 0x12345678 and reseeded int(1000 p[4][0]) times). Every dab takes the mean
// source colour of its texels of weight above 3 and mixes it in by p[3][0]
// and J / 256; each task paints only its own rows, so the canvas does not
// depend on the split. The texel rows and columns of a dab go into index
// arrays the entry allocates once per pass for all tasks. A wax pass of
// opacity 100 p[5][0] follows above 0.01 (light p[6][0], p[6][1]). Layer row
// 7, region shapes in row 8. -1 with dst untouched when the brush is not a
// 64 x 64 texture of 16-bit texels or a buffer is refused.
MP_MARK_ENTRY(MP_calcPixelPaintbrush);
void MP_Task_calcPixelPaintbrush(TaskFuncParams params);
void MP_TaskLayer_calcPixelPaintbrush(TaskFuncParams params);

// The stage timing lines "%8.2f ms <step>\r\n" of the streak glows, printed
// while the kernel output is on; each line times the step since the last.
class MP_StageTimer
{
public:
    explicit MP_StageTimer(bool print = true); // false: timed, never printed
    void Line(const char *what);
    void Line(const char *what, float value); // "%8.2f ms <step> - %f\r\n"

private:
    bool m_on;
    double m_start;
};

// The luminance (scratch buffer) and gradient-data passes of the streak
// glows over a picture of 3 values per pixel, then the smoothing of radius
// int(25 p[0][0] sqrt(psf)); each step timed. False when the scratch buffer
// or the smoothing's buffers are refused.
bool MP_RunKirlianGradient(int w, int h, const uint16_t *image, MP_Params *p, uint16_t *gradient,
                           MP_StageTimer &timer);

// The local contrast (MP_calcPixelLocalContrast at 0.2, flat curve, no
// layer, no regions) of the source into copy, then MP_RunKirlianGradient of
// it. False when a step fails.
bool MP_RunContrastGradient(int w, int h, const uint16_t *src, MP_Params *p, uint16_t *copy, uint16_t *gradient,
                            MP_StageTimer &timer);

// The checks every streak glow opens with: 1 to go on, 0 for an empty
// picture (nothing to do), -1 for pictures not of 3 16-bit values per pixel.
int MP_GlowPictureCheck(unsigned width, unsigned height, unsigned srcItemSize, unsigned dstItemSize);

// Points the task block's marks at a run's values while the scope lasts,
// then back at what they pointed at before.
class CMarksScope
{
public:
    explicit CMarksScope(const SMarkValues *m);
    ~CMarksScope();
    CMarksScope(const CMarksScope &) = delete;
    CMarksScope &operator=(const CMarksScope &) = delete;

private:
    const SMarkValues *m_previous;
};

// Fire's bend of a gradient value g by the flicker f, for flames in fixed
// point (pictures of at most 32766 pixels each way): 32767 plus the
// acceleration a step in 2^-15 pixels, 32767 + int((g - 32767) f
// 1.5259022e-05 32767).
uint16_t MP_FireFlickerBend(uint16_t g, float flicker);

// The glow's 64-bit fixed-point sums become floats in place (a float never
// lies beyond the sum it comes from); their largest value.
float MP_GlowSumsToFloat(int64_t *sums, size_t count);
// values[0..count) times scale, in tasks.
void MP_ScaleGlow(float *values, size_t count, float scale);

// The soft and fluid Kirlian pass (each streak writes only its own pixel)
// over `rows` pass rows in blocks of max(1, rows / (blockRows n)) rows, each
// block run by n tasks of interleaved columns (part index i stride of n
// stride), waited for, and followed by a progress message.
void MP_RunStreakPass(MP_TaskFunction task, TaskFuncParams params, int rows, int blockRows, int stride);

// --- Kirlian glow streaks -------------------------------------------------------------
// The local contrast of the source (MP_calcPixelLocalContrast at 0.2) gives
// the colour image; its float luminance and gradient data (window radius R0
// = max(1, int(25 psf ukm)), held to 50; the row widths lx) are smoothed by
// int(25 p[0][0] sqrt(psf)) and drive one streak from every pixel, whose
// colour runs toward the glow colour p[7][2..4]. The deposits are summed in
// 64-bit fixed point (2^-24 units) through the tiled pass of
// MP_calccl_streakpass.h, so the glow is the same for every thread count and
// timing; curved streaks run on the streak lanes where the processor has them
// (the same bits). The glow is normalised to (12
// p[2][0]^2 (1 + psf) + 0.25) and added to the colour image times p[3][0].
// Every step prints "%8.2f ms <step>\r\n" while the kernel output is on.
// Layer row 8, region shapes in row 9. -1 with dst untouched when a buffer
// is refused or the local contrast fails.
MP_MARK_ENTRY(MP_calcPixelKirlian);
void MP_TaskPre2_calcPixelKirlian(TaskFuncParams params);
void MP_Task_calcPixelKirlianData(TaskFuncParams params);
void MP_Task_calcPixelKirlianStreaks(TaskFuncParams params);
void MP_Task_calcPixelKirlianMergeAdditiveReduced(TaskFuncParams params);
void MP_Task_calcPixelKirlianMergeAdditive(TaskFuncParams params);
// The gradient-data window radius of a record: max(1, int(25 psf ukm)), at most 50.
int MP_KirlianRadius(const MP_Params *p);
// The streak budget: steps until a0 delta^k falls below 0.0001, at most cap;
// 0 when a0 is below 0.0001.
int MP_StreakBudget(float a0, float delta, int cap);
// Streaks of a pass frame of at most 32766 pixels each way run in fixed
// point (positions and velocities in 2^-15 pixels), larger ones in floats.
inline bool MP_StreakFixedPoint(int width, int height) { return width <= 32766 && height <= 32766; }
// An acceleration a pixels a step as the fixed-point form's bend: 32767 plus
// int(a 32767), which a tracer adds to the velocity less 32767.
inline uint16_t MP_StreakFixedBend(float a) { return static_cast<uint16_t>(32767 + static_cast<int>(a * 32767.0f)); }

// The transposing stages of the streak glows, over the rows [first, end) of
// a picture w wide: pixel(x, y) moves one pixel, 64 columns at a time, so
// that the transposed rows each take a run of values while their lines stay
// in the cache.
template <typename Pixel>
void MP_TransposeRows(int first, int end, int w, Pixel pixel)
{
    constexpr int kColumns = 64;
    for (int x0 = 0; x0 < w; x0 += kColumns) {
        const int x1 = x0 + kColumns < w ? x0 + kColumns : w;
        for (int y = first; y < end; ++y)
            for (int x = x0; x < x1; ++x)
                pixel(x, y);
    }
}

// --- Soft and fluid Kirlian -----------------------------------------------------------
// Every pixel becomes the mean source colour along one streak of at most
// len = max(1, int(o T)) samples, T = max(1, int(sqrt(psf) p[1][0] 100)) and
// o its region opacity, that starts at the pixel centre at rest and
// accelerates along the smoothed gradient field by f = (p[2][0] - 0.5) 2:
// SoftKirlian by (g0 - 32767) f / 65535 across and (g2 - 32767) f / 65535
// down; FluidKirlian by 2 (g0 - 32767) f / 65535 across and (g2 - 32767) f /
// 65535 - 0.15 down, so it always rises. Each streak writes only its own
// pixel. FluidKirlian traces on transposed copies of the source and the
// gradient data it owns: the caller's source is never written. On pictures
// of at most 32766 pixels each way the streaks run in fixed point (2^-15
// pixels from the pixel centre, the accelerations rewritten into the
// gradient data as int(a 32767) + 32767: SoftKirlian in the entry,
// FluidKirlian by MP_TaskGradPrep_calcPixelFluidKirlian before its
// transposition), on larger ones in floats. Layer row 3, region shapes in
// row 4. -1 with dst untouched when a buffer is refused.
MP_MARK_ENTRY(MP_calcPixelSoftKirlian);
MP_MARK_ENTRY(MP_calcPixelFluidKirlian);
void MP_Task_calcPixelSoftKirlian(TaskFuncParams params);
void MP_Task_calcPixelSoftKirlianMergeReduced(TaskFuncParams params);
void MP_TaskGradPrep_calcPixelFluidKirlian(TaskFuncParams params);
void MP_TaskRotate1_calcPixelFluidKirlian(TaskFuncParams params);
void MP_Task_calcPixelFluidKirlian(TaskFuncParams params);
void MP_Task_calcPixelFluidKirlianMergeReduced(TaskFuncParams params);

// --- Smoke and fire -----------------------------------------------------------------
// Both trace on transposed copies their run owns (the pass is h wide and w
// tall; image pixel (x, y) at pass position (y, x)), so the caller's source is
// never written; every buffer is had before the first transposition, and a
// refusal gives -1 with the destination untouched. Deposits are summed in
// 64-bit fixed point through the tiled pass of MP_calccl_streakpass.h, on
// the streak lanes where the processor has them. Smoke's trails are traced
// in floats; fire's flames in fixed point (2^-15 pixels, the gradient's
// first and third values rewritten into the flicker's bends,
// MP_FireFlickerBend) on pictures of at most 32766 pixels each way, in
// floats on larger ones.
// Smoke: trails from every second row and column rising at 0.8 pixel per
// step, pushed by the gradient forces f = 0.2 (p[4][0] + 0.1) and swirled by
// seeded turbulence g = p[5][0] + 0.1, depositing their age; the density is
// softened and darkens the picture toward the smoke colour p[7][2..4].
// Fire: flames from every pixel in the source's colours running toward the
// flame colour, bent by the flicker 0.1 (p[5][0] + 0.1); the glow is
// normalised to (10 p[2][0]^2 (1 + psf) + 0.25), merged by alpha with 1 -
// 0.5 p[3][0], softened by J = (w + h) 0.2 sqrt(psf) and merged once more
// with 2 p[3][0] over the base merge's result. Layer row 8, region shapes in
// row 9 (smoke: on the trail lengths only).
MP_MARK_ENTRY(MP_calcPixelSmoke);
MP_MARK_ENTRY(MP_calcPixelFire);
void MP_Task_calcPixelSmokeStreaks(TaskFuncParams params);
void MP_Task_calcPixelFireStreaks(TaskFuncParams params);
void MP_Task_calcPixelKirlianMergeAlphaReduced(TaskFuncParams params);
void MP_Task_calcPixelKirlianMergeAlpha(TaskFuncParams params);
void MP_Task_calcPixelKirlianMergeDarkenReduced(TaskFuncParams params);
