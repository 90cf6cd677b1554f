#pragma once
// Colour, tone and look operators.

#include "engine/core/kernelthreads.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"

#include <array>
#include <cstdint>
#include <optional>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterColourOperators();

// The black-and-white point and its level table, which several colour
// operators build on, are the engine core's (MP_calccl_bw.h).

// --- Run frame of the colour operators --------------------------------------
// The main pass and its progress lists, which the artistic operators share,
// are in engine/operators/MP_calccl_colourpass.h.

// Final blend task of the composite operators: from the source (block.source)
// and the composite's working copy (block.working) into block.destination,
// with the block's layer method and opacity and the region shapes of the
// geometry row in word 0 (TaskFuncParams::ExtraInt). A pixel outside every
// region is written as its source through the output conversion.
void MP_TaskFinalBlend_calcPixelColour(TaskFuncParams params);

// The frame of an operator made of other operators' runs. It holds a working
// copy of the picture and a private copy of the caller's record; each step
// runs an operator's entry into the working copy with the private record and
// takes an equal share of the progress span. Finish blends the working copy
// into the destination (or copies it) and gives the result of the run.
//
// The destination is written only by Finish, or by a last step run with
// RunLastStep when Finish would only copy: a step that fails (-1), an
// allocation that fails or a cancel request pending before the last step
// leaves it as it was. (A cancel request raised during a last step that
// writes the destination leaves some of its rows written; the dispatcher's
// cancel contract allows that, a cancelled run holds no result.)
class CColourComposite
{
public:
    // steps: the number of equal shares of the progress span the steps take;
    // 0: no shares, every step reports over the composite's whole span.
    CColourComposite(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize, const MP_Params *p, int steps);
    ~CColourComposite();
    CColourComposite(const CColourComposite &) = delete;
    CColourComposite &operator=(const CColourComposite &) = delete;

    // False when the working copy could not be allocated: the entry returns -1.
    bool Ready() const { return m_empty || m_working != nullptr; }
    // The private record whose step rows a composite fills before each step.
    MP_Params &StepRecord() { return m_record; }
    uint16_t *WorkingCopy() { return m_working; }
    const uint16_t *Source() const { return m_source; }

    // Runs entry(stepSource -> working copy) with the private record and
    // advances the progress start by one share (none when advance is false
    // or the composite takes no shares). Returns the step's result; after a
    // failed step or a cancel request the composite stops (every later step
    // and Finish then do nothing).
    // Every step reports inside the span it was given: the progress values a
    // step leaves behind (local contrast moves them) are put back before the
    // share advances.
    int RunStep(MP_KernelEntry entry, const uint16_t *stepSource, bool advance = true);
    // A step that does not run this time still takes its share.
    void SkipStep();
    // Where the composite's result is to be written: the destination itself
    // when Finish would only copy the working copy there (the layer row of
    // the caller's record p plain, no region shape in its geometry row),
    // otherwise the working copy. Once it gave the destination, Finish copies
    // nothing: on a preview the copy costs a fifth of a level pass.
    uint16_t *ResultTarget(const MP_Params *p, int layerRow, int geometryRow);
    // RunStep into ResultTarget(p, layerRow, geometryRow): the last step,
    // whose picture is the composite's result.
    int RunLastStep(MP_KernelEntry entry, const uint16_t *stepSource, const MP_Params *p, int layerRow,
                    int geometryRow);
    // True while no step failed and no cancel was requested.
    bool Running() const { return m_result == 0 && !m_cancelled; }

    // Prepares the region shapes of geometryRow on the caller's record p and
    // runs the final blend pass when its layer row asks for a blend or shapes
    // are active, otherwise copies the working copy into the destination.
    // Returns 0, -1 when a step or the preparation failed, and
    // MP_RESULT_CANCELLED without writing when the run was cancelled.
    int Finish(MP_Params *p, int layerRow, int geometryRow);

private:
    unsigned m_width;
    unsigned m_height;
    const uint16_t *m_source;
    uint16_t *m_destination;
    unsigned m_sourceItemSize;
    unsigned m_destinationItemSize;
    MP_Params m_record;
    // Kept between runs, one block per nesting depth (see CKeptWorkingMemory).
    std::optional<CKeptWorkingMemory> m_workingBlock;
    uint16_t *m_working = nullptr;
    bool m_empty;
    float m_progressStart;
    float m_progressDelta;
    int m_result = 0;
    bool m_cancelled = false;
    bool m_shares;
    bool m_resultWritten = false; // the destination holds the result (ResultTarget)

    int runStepInto(MP_KernelEntry entry, const uint16_t *stepSource, uint16_t *target, bool advance);
};

// --- Saturation curves --------------------------------------------------------

// Exponent of the saturation curve for a slider value v: 2.5 v below 0.5,
// 10 v - 3.75 from 0.5 on (1.25 at 0.5 from both sides, 6.25 at 1).
float MP_calcSaturationExponent(float v);

// Saturation everywhere (ColorIntensity) or sparing saturated colours and
// skin tones (ColorVibrance), weighted by the curve of row 1 over the
// luminance. Slider p[0][0], layer row 2, region shapes in row 3. src and dst
// may be the same picture. 0, or -1 when the region shapes cannot be
// prepared (dst untouched).
int MP_calcPixelColorIntensity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorVibrance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stages: the saturation curve into MP_temp_table (Pre1), the
// luminance weight curve of row 1 into MP_temp2_table (Pre2).
void MP_TaskPre1_calcPixelColorIntensity(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorIntensity(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorVibrance(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorVibrance(TaskFuncParams params);
// Main tasks: reduced (written directly) and full (layer, opacity, shapes).
void MP_Task_calcPixelColorIntensityReduced(TaskFuncParams params);
void MP_Task_calcPixelColorIntensity(TaskFuncParams params);
void MP_Task_calcPixelColorVibranceReduced(TaskFuncParams params);
void MP_Task_calcPixelColorVibrance(TaskFuncParams params);

// --- Colour-space conversion ----------------------------------------------------

// 3 x 3 colour matrix, row-major: element (i, j) at index 3 i + j.
using MP_ColourMatrix = std::array<float, 9>;
// Colour spaces by index: 0 sRGB, 1 Adobe RGB (1998), 2 ProPhoto RGB, 3 Apple
// RGB, 4 Best RGB, 5 Beta RGB, 6 Bruce RGB, 7 CIE RGB, 8 ColorMatch RGB, 9 Don
// RGB 4, 10 ECI RGB, 11 Ekta Space PS5, 12 NTSC RGB, 13 PAL/SECAM RGB, 14
// SMPTE-C RGB, 15 Wide Gamut RGB.
constexpr int MP_COLOUR_SPACE_COUNT = 16;
using MP_ColourSpaceTable = std::array<MP_ColourMatrix, MP_COLOUR_SPACE_COUNT>;
// Entry k converts linear RGB of colour space k into CIE XYZ (D50 white).
extern const MP_ColourSpaceTable ColorSpacesRGBXYZ;
// Entry k converts XYZ (D50) into linear RGB of colour space k: the inverse
// of entry k above, to seven significant digits.
extern const MP_ColourSpaceTable ColorSpacesXYZRGB;

// Converts every pixel by matrix A = p[3][0..8] (into XYZ) and then matrix
// B = p[4][0..8] (out of XYZ), both taken in fixed point as the integer part
// of 1024 x value; channels are clamped to 0..65535. Identity matrices give
// the picture back exactly. src and dst may be the same. Allocates nothing,
// posts no progress and returns 0.
int MP_calcPixelColorSpaceConversion(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                     unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Main task: converts the rows of its range, integer arithmetic only.
void MP_Task_calcPixelColorSpaceConversion(TaskFuncParams params);

// --- Synthetic exposure and re-exposure -----------------------------------------

// Re-exposure: maps every channel through out = in^e with
// e = ((1.5 - c1) / (1.5 - c0))^1.3, moving the picture from its exposure
// value c0 = p[0][0] to c1 = p[1][0] (0..1, 0.5 as loaded; both held to
// 0..1). src and dst may be the same. -1 when the curve table cannot be had
// (dst untouched), otherwise 0.
int MP_calcPixelReExposePicture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: level_table[i] = trunc(65535 * (i / 65535)^e) over the task's
// index range, e the product of the block's two exposure factors.
void MP_TaskPre_calcPixelReExposePicture(TaskFuncParams params);
// Row stage: every channel of the task's rows through level_table.
void MP_Task_calcPixelReExposePicture(TaskFuncParams params);

// Synthetic exposure: brightens (p[0][0] above 0.5) or darkens (0.5 and
// below) by a power curve of the pixel's luminance plus a constant lift or
// drop. src and dst may be the same. Allocates nothing; always 0.
int MP_calcPixelSyntheticExposePicture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                       unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: MP_temp_table[i] = (i / 65535)^(x - 1) over the task's index range.
void MP_TaskPre1_calcPixelSyntheticExposePicture(TaskFuncParams params);
// Row stages: brighten (o = c f + 0.5 v, at most 1) and darken (o = c f - 0.125 v, at least 0).
void MP_Task1_calcPixelSyntheticExposePicture(TaskFuncParams params);
void MP_Task2_calcPixelSyntheticExposePicture(TaskFuncParams params);

// --- Gradation and luminance curves ---------------------------------------------
// A luminance curve S becomes a table of 65,536 gains S(i/65535) / (i/65535)
// (gain 0 at 0, so black stays black) in the engine's scratch buffer; every
// channel of a pixel is multiplied by the gain at the pixel's luminance, each
// cut at full scale on its own. Layer row 1 and region shapes in row 2
// (AdjustLuminance: 8 and 9). With an adaptive-luminance mode that makes a
// colour map, the pixel's colour-map weights replace lumr, lumg and lumb.
// src and dst may be the same. 0, or -1 when the gain table, the colour map
// or the region shapes cannot be had (dst untouched).

// Curve through six points (x, y) interleaved in p[0][0..11]; the outer
// knots always lie at -0.01 and 1.01, so p[0][0] and p[0][10] are not read.
int MP_calcPixelGradationLagrange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The same curve with its points on a square-root scale. WRITES INTO THE
// CALLER'S RECORD: p[0][0..11] are replaced by their squares before anything
// else and stay squared after the run, also when it fails (a second run with
// the same record squares them again).
int MP_calcPixelLogGradationLagrange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                     unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Natural spline through ten knots x = 0, 1/9 ... 8/9, 1 with y = 0,
// p[0][0] ... p[7][0], 1 (below 0 held at 0, no upper bound). -1 also for a
// level that is not finite.
int MP_calcPixelAdjustLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Equalises the luminance by strength p[0][0] (0: the diagonal points):
// WRITES six control points derived from the picture's cumulative luminance
// histogram into p[0][0..11] of the caller's record and runs
// MP_calcPixelGradationLagrange with them. A picture whose sampled pixels all
// lie in the left-out darkest or brightest bins gets the diagonal points.
// 0, or -1 with dst untouched when the curve run cannot get its buffers.
int MP_calcPixelHistogramEqualize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The point step of the equaliser alone: samples every third pixel of every
// third row into 16,384 luminance bins and writes the six points into
// p[0][0..11].
void MP_calcHistogramEqualizePoints(unsigned width, unsigned height, const uint16_t *src, unsigned srcItemSize,
                                    MP_Params *p);

// Table stages: the curve of row 0 as gains into TaskParamsV.table over the
// task's index range.
void MP_TaskPre1_calcPixelGradationLagrange(TaskFuncParams params);
void MP_TaskPre1_calcPixelLogGradationLagrange(TaskFuncParams params);
// Main tasks: reduced (written directly) and full (layer, opacity, shapes).
void MP_Task_calcPixelGradationLagrangeReduced(TaskFuncParams params);
void MP_Task_calcPixelGradationLagrange(TaskFuncParams params);
void MP_Task_calcPixelLogGradationLagrangeReduced(TaskFuncParams params);
void MP_Task_calcPixelLogGradationLagrange(TaskFuncParams params);
void MP_Task_calcPixelAdjustLuminanceReduced(TaskFuncParams params);
void MP_Task_calcPixelAdjustLuminance(TaskFuncParams params);
// --- Light, shadow, highlight and exposure ---

// Light/shadow: caps the luminance at 0.5 + 0.5 p[0][0] (hue kept), treats
// pixels below the black point 0.5 p[1][0] as black, then bends every channel
// toward the light curve x^(e_l^2) by L^2 and toward the shadow curve
// (0.001 + 0.999 u)^e_s by (1 - L) / 2, L the pixel's luminance, with
// e = (1 - slider) 1.9 + 0.05 for the lights p[2][0] and the shadows p[3][0].
// Sliders are held to 0..1. Layer row 4, region shapes in row 5. Even the
// neutral settings (1, 0, 0.5, 0.5) lift black by 0.0005 (32 levels). src
// and dst may be the same. 0, or -1 with dst untouched when the colour map
// cannot be allocated or the region shapes cannot be prepared.
int MP_calcPixelLightShadow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stages over the task's index range: MP_temp_table[i] =
// (i / 65535)^(e_l^2), MP_temp2_table[i] = (0.001 + 0.999 i / 65535)^e_s,
// both within 0..1 (Pre1), or the same times 65535 (Pre165535) for the
// reduced task, which works on raw levels.
void MP_TaskPre1_calcPixelLightShadow(TaskFuncParams params);
void MP_TaskPre165535_calcPixelLightShadow(TaskFuncParams params);
// Main tasks: reduced (raw levels, written directly) and full (layer,
// opacity, region shapes).
void MP_Task_calcPixelLightShadowReduced(TaskFuncParams params);
void MP_Task_calcPixelLightShadow(TaskFuncParams params);

// Highlight protection: N = trunc(9 p[0][0] + 1) passes (1..10) that pull
// bright pixels toward a normalised log-power curve of exponent
// MP_calcSaturationExponent(sqrt((20 - N) / 20) 0.45 p[2][0] + 0.25), by
// L^3, with strength p[1][0] (sliders held to 0..1). Layer row 3, region
// shapes in row 4; every pass is a full pass. The first pass reads src,
// every later one the previous pass's result in dst, so the passes compound
// whether or not src and dst are the same. Black, white and pixels with every
// channel at full scale stay as they are. Allocates nothing; 0, or -1 when
// the region shapes cannot be prepared (dst untouched).
int MP_calcPixelHighlightProtect(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: the saturation curve of the block's exponent into MP_temp_table.
void MP_TaskPre1_calcPixelHighlightProtect(TaskFuncParams params);

// Highlight recovery: four rounds of darkening the bright regions of a working
// copy toward their squared values, guided by a blurred luminance mask (curve
// exponent 1 + p[2][0], blur radius from p[1][0]) with strength p[0][0]
// (sliders held to 0..1), each round posting a quarter of the progress span;
// then a blend into dst (layer row 3, region shapes in row 4) or a copy. The
// picture is read from dst, never from src: callers run it in place. The
// working copy lives in the shared scratch buffer. -1 when the mask, the
// colour map or the scratch buffer cannot be had; dst is written only at the
// end, so that a failure or a cancel request leaves it as it was.
int MP_calcPixelHighlightRecover(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: MP_itemp_table[i] = trunc(65535 (i / 65535)^mask_exponent),
// MP_itemp2_table[i] = trunc(65535 (i / 65535)^2).
void MP_TaskPre1_calcPixelHighlightRecover(TaskFuncParams params);
// Mask rows: block.mask from the working copy through MP_itemp_table.
void MP_TaskPre2_calcPixelHighlightRecover(TaskFuncParams params);
// One darkening round on the working copy, in place, integers only.
void MP_TaskLayer_calcPixelHighlightRecoverReduced(TaskFuncParams params);
// Final blend of the working copy over the picture (block.source) into
// block.destination, geometry row in word 0.
void MP_TaskMerge_calcPixelHighlightRecover(TaskFuncParams params);
// Main task: one protection pass over the task's rows (layer, opacity, shapes).
void MP_Task_calcPixelHighlightProtect(TaskFuncParams params);
// --- Saturation of lights and shadows, colour keys ------------------------------

// Saturation changed separately in the lights (slider p[0][0]) and the shadows
// (p[1][0]), weighted by the distance of the luminance from mid-grey; the
// curved channels are rescaled to keep the channel sum. Layer row 2, region
// shapes in row 3. src and dst may be the same picture. 0, or -1 when the
// region shapes cannot be prepared (dst untouched).
int MP_calcPixelColorLightShadow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: the lights' curve into MP_temp_table, the shadows' curve into
// MP_temp2_table.
void MP_TaskPre1_calcPixelColorLightShadow(TaskFuncParams params);
void MP_Task_calcPixelColorLightShadowReduced(TaskFuncParams params);
void MP_Task_calcPixelColorLightShadow(TaskFuncParams params);

// Colour key: SinCity keeps the colour of pixels whose colour direction is
// close to the key colour p[1][2..4] and turns the others into grey through
// the curve of row 0 over the luminance; InvSinCity greys the pixels close to
// the key instead. Layer row 2, region shapes in row 3. src and dst may be the
// same picture. 0, or -1 when the region shapes cannot be prepared.
int MP_calcPixelSinCity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
int MP_calcPixelInvSinCity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stages: the grey curve of row 0 into MP_temp_table, the cubic log
// curve into MP_temp2_table.
void MP_TaskPre1_calcPixelSinCity(TaskFuncParams params);
void MP_TaskPre1_calcPixelInvSinCity(TaskFuncParams params);
void MP_Task_calcPixelSinCityReduced(TaskFuncParams params);
void MP_Task_calcPixelSinCity(TaskFuncParams params);
void MP_Task_calcPixelInvSinCityReduced(TaskFuncParams params);
void MP_Task_calcPixelInvSinCity(TaskFuncParams params);

// Bleach bypass: an S-curve of contrast p[0][0] on the luminance and a pull
// toward the luminance by the bleaching p[1][0], in the tones the curve of
// row 2 selects. Layer row 3, region shapes in row 4. src and dst may be the
// same picture. 0, or -1 when the region shapes cannot be prepared.
int MP_calcPixelBleachBypass(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: the S-curve's gain S(x)/x into MP_temp_table, the selection
// curve of row 2 into MP_temp2_table.
void MP_TaskPre1_calcPixelBleachBypass(TaskFuncParams params);
void MP_Task_calcPixelBleachBypassReduced(TaskFuncParams params);
void MP_Task_calcPixelBleachBypass(TaskFuncParams params);

// Daytime: the light of the hour p[0][0] (0..1 over 24 hours, held to it):
// an exposure curve from the picture's mean luminance, a cast complementary
// to the hour's light colour and the hour's brightness curve, mixed in by the
// curve of row 1 over the luminance. Layer row 2, region shapes in row 3. The
// mean luminance reads the source as packed RGB. src and dst may be the same
// picture. 0, or -1 when the region shapes cannot be prepared.
int MP_calcPixelDaytime(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
// Brightness exponent and colour temperature (kelvin) of an hour value 0..1.
float MP_DaytimeBrightnessExponent(float slider);
float MP_DaytimeTemperature(float slider);
// Table stage: the weight curve of row 1 as 0..32767 into MP_itemp_table
// (MP_temp2_table holds it as floats), the brightness curve into
// MP_itemp2_table, the exposure curve (0..65535) into MP_temp_table.
void MP_TaskPre1_calcPixelDaytime(TaskFuncParams params);
// Main tasks in fixed point (16384 = 1).
void MP_Task_calcPixelDaytimeReduced(TaskFuncParams params);
void MP_Task_calcPixelDaytime(TaskFuncParams params);

// --- Black and white points by sliders and by histogram shares ---
// Entries of the colour frame; src and dst may be the same picture. The rows
// are split once into as many chunks as threads; no progress is posted.

// One level table for all channels from the black-point slider p[0][0] and
// the white-point slider p[1][0]. WRITES INTO THE CALLER'S RECORD: lummin =
// 0.499 x black, lummax = 0.501 + 0.499 x white (sliders (1, 0) give a hard
// threshold at mid-grey). Layer row 2, region shapes in row 3. -1 when the
// table buffer or the region shapes cannot be had (dst and the record
// untouched), otherwise 0.
int MP_calcPixelmanualbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The same per channel: black and white sliders p[0..1] red, p[2..3] green,
// p[4..5] blue; the record keeps blue's lummin and lummax. Layer row 6,
// region shapes in row 7.
int MP_calcPixelManualRGBpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Black, middle and white points as shares p[0..2][0] of the cumulative
// luminance histogram and a soft two-part curve through them that scales
// all three channels by one factor; pixels below the black point become
// black. Layer row 3, region shapes in row 4. 0, or -1 when the region
// shapes cannot be prepared.
int MP_calcPixelpercentbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Count threshold of a histogram share for n pixels: floor(share x n) in
// double, held to 0..n.
int64_t MP_PercentPointThreshold(double share, int64_t n);
// First bin whose cumulative count reaches threshold; 65535 when none does.
int MP_PercentPointIndex(const uint64_t *cumulative, int64_t threshold);
void MP_TaskPre1_calcPixelManualRGBpoint(TaskFuncParams params);
void MP_Task_calcPixelmanualbwpointReduced(TaskFuncParams params);
void MP_Task_calcPixelmanualbwpoint(TaskFuncParams params);
void MP_Task_calcPixelManualRGBpointReduced(TaskFuncParams params);
void MP_Task_calcPixelManualRGBpoint(TaskFuncParams params);
void MP_Task_calcPixelpercentbwpointReduced(TaskFuncParams params);
void MP_Task_calcPixelpercentbwpoint(TaskFuncParams params);

// --- Combined load pre-pass ---
// Run once on a decoded RAW picture: p[0][0] strength of the 3 x 3
// neighbourhood step (below 0: off; it wraps at the sides in panorama mode),
// p[1][0] mix of the dark-area step, p[2][0..2] white values (1, 1, 1 gives
// gains of 0.99999), then the matrices p[3][0..8] and p[4][0..8]; channels
// clamped to 0..65535. The dark-area step pulls a shadow pixel toward its
// own luminance grey, so greys stay grey. Works through the scratch buffer:
// src and dst may be the same. -1 when the scratch buffer cannot be had (dst
// untouched), otherwise 0. Posts no progress.
int MP_calcPixelCombinedPrePass(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_Task_calcPixelCombinedPrePass(TaskFuncParams params);

// --- Per-channel tone curves and colour gradations ---
// Point operators of the colour frame; src and dst may be the same picture;
// 0, or -1 when the region shapes (or the gradations' gain tables) cannot be
// had (dst untouched).

// Power curve per channel, exponent (1 - slider) 1.99 + 0.005 of p[0..2][0].
// Layer row 3, region shapes in row 4.
int MP_calcPixelGammaColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The same exponents balanced against each other (each held to 0..4).
int MP_calcPixelColorBalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Balanced exponents (red, green, blue) of the three curve exponents c, d, e.
void MP_CalcColourBalanceExponents(float c, float d, float e, float out[3]);
// Normalised sigmoid of steepness 3 q + 1 after the power 1.5 - p, per
// channel: p, q in p[0][0], p[1][0] (red), p[2..3] (green), p[4..5] (blue).
// 0 and full scale stay. Layer row 6, region shapes in row 7.
int MP_calcPixelSigmoidColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// 65535 - c per channel. Layer row 0, region shapes in row 1.
int MP_calcPixelNegative(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p);
// One gain curve per channel over the luminance: curves in rows 0 (red), 1
// (green), 2 (blue); each channel times its curve's gain S(l) / l, cut at
// full scale on its own. Layer row 3, region shapes in row 4.
int MP_calcPixelColorGradation(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The same with the points on a square-root scale. WRITES INTO THE CALLER'S
// RECORD: the twelve values of rows 0, 1 and 2 are squared before anything
// else and stay squared, also when the run fails.
int MP_calcPixelLogColorGradation(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Curve values into gains over [first, end): S(i/65535) / (i/65535), 0 at 0.
void MP_CurveToGain(float *table, int first, int end);
void MP_TaskPre1_calcPixelGammaColor(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorBalance(TaskFuncParams params);
void MP_TaskPre1_calcPixelSigmoidColor(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorGradation(TaskFuncParams params);
void MP_TaskPre1_calcPixelLogColorGradation(TaskFuncParams params);
void MP_Task_calcPixelGammaColorReduced(TaskFuncParams params);
void MP_Task_calcPixelGammaColor(TaskFuncParams params);
void MP_Task_calcPixelColorBalanceReduced(TaskFuncParams params);
void MP_Task_calcPixelColorBalance(TaskFuncParams params);
void MP_Task_calcPixelSigmoidColorReduced(TaskFuncParams params);
void MP_Task_calcPixelSigmoidColor(TaskFuncParams params);
void MP_Task_calcPixelNegativeReduced(TaskFuncParams params);
void MP_Task_calcPixelNegative(TaskFuncParams params);
void MP_Task_calcPixelColorGradationReduced(TaskFuncParams params);
void MP_Task_calcPixelColorGradation(TaskFuncParams params);
void MP_Task_calcPixelLogColorGradationReduced(TaskFuncParams params);
void MP_Task_calcPixelLogColorGradation(TaskFuncParams params);

// --- Sepia, basic tools, white balance, channel exchange, temperature ---
// Point operators of the colour frame; src and dst may be the same picture;
// 0, or -1 when the region shapes cannot be prepared (dst untouched).

// Mixes each pixel toward its luminance tinted by the colour p[1][2..4], by
// the curve of row 0 over the luminance. Layer row 2, region shapes in row 3.
int MP_calcPixelSepia(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p);
// Brightness p[0][0], contrast p[1][0] and gamma p[2][0] in the tones the
// curve of row 3 selects. Layer row 4, region shapes in row 5.
int MP_calcPixelBasicTools(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Gamma exponent of the basic tools' slider: q = (1 - s) 1.99 + 0.005, q^2
// from 1 on.
float MP_BasicToolsGammaExponent(float slider);
// Gains (m - w)^2 from the reference white p[0][2..4]. Layer row 1, region
// shapes in row 2.
int MP_calcPixelWhitebalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Mixes red with green by p[0][0], red with blue by p[1][0], green with blue
// by p[2][0], in that order. Layer row 3, region shapes in row 4.
int MP_calcPixelColorExchange(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Warms (p[0][0] above 0.35385185) or cools the picture by a power curve per
// channel, mixed in by the curve of row 1 over the luminance. Layer row 2,
// region shapes in row 3.
int MP_calcPixelColorTemperature(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The three channel exponents of a temperature slider m (each held to 0..4).
void MP_ColourTemperatureExponents(float m, float e[3]);
void MP_TaskPre1_calcPixelSepia(TaskFuncParams params);
void MP_Task_calcPixelSepiaReduced(TaskFuncParams params);
void MP_Task_calcPixelSepia(TaskFuncParams params);
void MP_TaskPre1_calcPixelBasicTools(TaskFuncParams params);
void MP_TaskPre2_calcPixelBasicTools(TaskFuncParams params);
void MP_Task_calcPixelBasicToolsReduced(TaskFuncParams params);
void MP_Task_calcPixelBasicTools(TaskFuncParams params);
void MP_Task_calcPixelWhitebalanceReduced(TaskFuncParams params);
void MP_Task_calcPixelWhitebalance(TaskFuncParams params);
void MP_Task_calcPixelColorExchangeReduced(TaskFuncParams params);
void MP_Task_calcPixelColorExchange(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorTemperature(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorTemperature(TaskFuncParams params);
void MP_Task_calcPixelColorTemperatureReduced(TaskFuncParams params);
void MP_Task_calcPixelColorTemperature(TaskFuncParams params);

// --- Colour blends and colour effects -----------------------------------------
// Point operators on the colour frame's main pass: reduced task at a plain
// layer without shapes, full task (layer method, opacity, region shapes)
// otherwise. Sliders are held to 0..1. Allocate nothing; 0, or -1 when the
// region shapes cannot be prepared (dst untouched).

// Mixes the pixel with the colour p[1][2..4] carried at its luminance, by
// strength p[0][0] (a black colour counts as grey). Layer row 2, shapes row 3.
// src and dst may be the same.
int MP_calcPixelColorMix(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// A coloured filter: hue position p[0][0] on the six-colour wheel, density
// p[1][0] (0.25: the wheel colour), grey share p[2][0]. Layer row 3, shapes
// row 4. src and dst may be the same.
int MP_calcPixelColorFilter(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Lightens toward white by amount p[0][0] times the curve of row 1 over the
// luminance. Layer row 2, shapes row 3. src and dst may be the same.
int MP_calcPixelColorTint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// READS ITS DESTINATION: dst holds the processed picture on entry, src the
// unprocessed one. The result u + a m (o - u), a = 2 p[0][0] - 1 (0.5
// neutral), m the curve of row 1 over the processed luminance, is written
// back into dst; pixels the shapes leave out keep their processed value.
// Layer row 2 (blended over the processed picture), shapes row 3.
int MP_calcPixelOriginalBlend(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Folds the luminance through a triangle wave of frequency 5 p[0][0] + 0.999
// and recolours the pixel at the folded brightness. Layer row 1, shapes row 2.
int MP_calcPixelColorSolarize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Pulls red toward the mean of green and blue where red exceeds (1 - p[0][0])
// x 5 times that mean. Layer row 1, shapes row 2.
int MP_calcPixelRedEyes(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Absorbs red, then green, then blue with the water depth p[0][0] growing by
// 0.2 from the top row to the bottom. Layer row 1, shapes row 2.
int MP_calcPixelUnderWater(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stages: the curve of row 1 into MP_temp_table (tint) and
// MP_temp2_table (original blend).
void MP_TaskPre1_calcPixelColorTint(TaskFuncParams params);
void MP_TaskPre2_calcPixelOriginalBlend(TaskFuncParams params);
void MP_Task_calcPixelColorMixReduced(TaskFuncParams params);
void MP_Task_calcPixelColorMix(TaskFuncParams params);
void MP_Task_calcPixelColorFilterReduced(TaskFuncParams params);
void MP_Task_calcPixelColorFilter(TaskFuncParams params);
void MP_Task_calcPixelColorTintReduced(TaskFuncParams params);
void MP_Task_calcPixelColorTint(TaskFuncParams params);
void MP_Task_calcPixelOriginalBlendReduced(TaskFuncParams params);
void MP_Task_calcPixelOriginalBlend(TaskFuncParams params);
void MP_Task_calcPixelColorSolarizeReduced(TaskFuncParams params);
void MP_Task_calcPixelColorSolarize(TaskFuncParams params);
void MP_Task_calcPixelRedEyesReduced(TaskFuncParams params);
void MP_Task_calcPixelRedEyes(TaskFuncParams params);
void MP_Task_calcPixelUnderWaterReduced(TaskFuncParams params);
void MP_Task_calcPixelUnderWater(TaskFuncParams params);

// The filter colour of the colour filter for hue position h and density
// slider dens (both held to 0..1), red, green, blue.
void MP_ColorFilterColour(float h, float dens, float colour[3]);

// --- Per-channel levels ---------------------------------------------------------

// Stretches each channel so that the level below which 0.0001 + 0.25 s^1.5 of
// its pixels lie becomes black (strengths s of red, green, blue in
// p[0..2][0]). Layer row 3, shapes row 4. src and dst may be the same. -1
// when the working copy cannot be had (dst untouched), otherwise 0. At a
// plain layer without shapes the stretch writes dst itself: a cancel request
// raised meanwhile may leave rows of it written, and the dispatcher reports
// the run cancelled.
int MP_calcPixelWeighedRGB(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Black point, gamma (0.5 neutral) and white point per channel: red p[0..2][0],
// green p[3..5][0], blue p[6..8][0]. Layer row 9, shapes row 10. src and dst
// may be the same. -1 when the scratch picture cannot be had (dst
// untouched), otherwise 0.
int MP_calcPixelRGBTransform(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Black and white points measured per channel (0.25 % and 99.999 % of the
// pixels) and a gamma searched in int(6 p[1][0]) + 5 steps of the RGB
// transform so that the channel's median approaches p[0][0]. Layer row 2,
// shapes row 3. src and dst may be the same. -1 with dst untouched when a
// buffer cannot be had or a transform step fails, otherwise 0. At a plain
// layer without shapes the last step writes dst itself: a cancel request
// raised meanwhile may leave rows of it written, and the dispatcher reports
// the run cancelled.
int MP_calcPixelAutoRGBTransform(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Search steps of the automatic RGB transform for a depth slider (5..11).
int MP_AutoRGBTransformSteps(float depth);

// Stretch pass of weighed RGB: the three channels of the task's rows from the
// source into block.working through the level tables of block.level_table
// (each channel's black level and stretch, stored per level).
void MP_TaskPre_calcPixelWeighedRGB(TaskFuncParams params);
// Main task of the RGB transform: every channel through its level table into
// block.destination.
void MP_Task_calcPixelRGBTransform_reduced(TaskFuncParams params);
// Level of value v (0..65535) through the RGB transform of black point b,
// white point w and exponent e.
uint16_t MP_RGBTransformLevel(int v, float b, float w, float e);

// --- Hue sectors and HSV adjustment ---------------------------------------------
// Point operators on the colour frame's main pass; src and dst may be the same
// picture. Sliders are held to 0..1. Allocate nothing; 0, or -1 when the
// region shapes cannot be prepared (dst untouched).

// Six sliders p[0..5][0], one per hue sector of 60 degrees centred on red,
// yellow, green, cyan, blue and magenta; layer row 6, region shapes in row 7.
// A grey pixel has no hue: no slider changes it.
// Brightens or darkens by the gain 2v - 1 of the pixel's sector, in
// proportion to its saturation (every pixel also times L / (L + 0.001)).
int MP_calcPixelHueExpose(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Turns the hue by the angle 360v - 180 of its sector and mixes the turned
// colour in by saturation and nearness to the sector's centre.
int MP_calcPixelHueShift(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Grey from the channel mean, each hue weighted by 2v of the neighbouring
// sector centres.
int MP_calcPixelGreyscale(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Turns every hue by p[0][0] - 0.5 of a turn and moves saturation and value
// by 2 p[1][0] - 1 and 2 p[2][0] - 1, mixed in by the curve of row 3 over the
// luminance. Layer row 4, region shapes in row 5.
int MP_calcPixelHSL(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p);
// The same moves for the pixels resembling the reference colour p[4][2..4],
// in proportion to the resemblance; selectivity p[3][0] (0: hues up to 162
// degrees away count, 1: up to 18). Layer row 5, region shapes in row 6.
int MP_calcPixelAdjustHSL(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stages: the hue shift's tables u^0.1, u^0.6, u^0.8 and sqrt(u) into
// MP_temp_table, MP_temp2_table, MP_temp3_table and MP_temp4_table; the HSV
// adjustment's curve of row 3 into MP_temp2_table.
void MP_TaskPre2_calcPixelHueShift(TaskFuncParams params);
void MP_TaskPre1_calcPixelHSL(TaskFuncParams params);
void MP_Task_calcPixelHueExposeReduced(TaskFuncParams params);
void MP_Task_calcPixelHueExpose(TaskFuncParams params);
void MP_Task_calcPixelHueShiftReduced(TaskFuncParams params);
void MP_Task_calcPixelHueShift(TaskFuncParams params);
void MP_Task_calcPixelGreyscaleReduced(TaskFuncParams params);
void MP_Task_calcPixelGreyscale(TaskFuncParams params);
void MP_Task_calcPixelHSLReduced(TaskFuncParams params);
void MP_Task_calcPixelHSL(TaskFuncParams params);
void MP_Task_calcPixelAdjustHSLReduced(TaskFuncParams params);
void MP_Task_calcPixelAdjustHSL(TaskFuncParams params);

// --- Local threshold black and white and local white balance ---------------

// Black and white by a local threshold: a pixel whose luminance reaches the
// level below which the share p[1][0] of its window's 8-bit luminances lies
// is pulled to white, any other to black, by the curve of row 2 at its
// luminance. Window radius 500 x p[0][0] (MP_calcWindowKernel), layer row 3,
// region shapes in row 4. src and dst may be the same. -1 when the luminance
// picture cannot be had (dst untouched), otherwise 0.
int MP_calcPixelBlackWhite(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Table stage: the curve of row 2 into MP_temp2_table. Row stage: the 16-bit
// luminance picture (binned by its upper 8 bits in the window).
void MP_TaskPre1_calcPixelBlackWhite(TaskFuncParams params);
void MP_TaskPre2_calcPixelBlackWhite(TaskFuncParams params);
void MP_Task_calcPixelBlackWhiteReduced(TaskFuncParams params);
void MP_Task_calcPixelBlackWhite(TaskFuncParams params);

// Local white balance: every pixel is pushed toward neutral against the
// edge-preserving weighted mean colour of its window (spatial weight
// e^-(d^2 / 2r^2) times 1 / (|luminance difference| + 0.001)), with the
// strength 0.45 x p[1][0]. Window radius 500 x p[0][0], layer row 2, region shapes in
// row 3. src and dst may be the same. -1 when the scratch or the luminance
// picture cannot be had (dst untouched), otherwise 0.
int MP_calcPixelLocalWhitebalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Row stage: the 16-bit luminance picture. Table stage: MP_temp_table[i] =
// (i / 65535)^2 and the two-sided range weights in MP_temp4_table.
void MP_TaskPre2_calcPixelLocalWhitebalance(TaskFuncParams params);
void MP_TaskPre1_calcPixelLocalWhitebalance(TaskFuncParams params);
// Main tasks: the reduced one skips the column clipping of the windows that
// lie inside the picture (MP_calcSplitSegments) and gives the same bits as
// clipping everywhere; the full one finishes by layer row and region shapes.
void MP_Task_calcPixelLocalWhitebalanceReduced_split(TaskFuncParams params);
void MP_Task_calcPixelLocalWhitebalance(TaskFuncParams params);

// --- Look building blocks ------------------------------------------------------

// Flattening blend of the luminance flattening, over the rows of its task:
// each channel of the working copy W (block.working) becomes the source X
// mixed with the power curve 65535 (W / 65535)^e (block.flatten_exponent) by
// MP_itemp_table at the pixel's grey level (block.grey_map), and that mix
// laid over X by the flatness (block.flatness_map / 4), with 16384 as 1.
void MP_Task2_calcPixelFlattenLuminance(TaskFuncParams params);

// Autumn hue map, the first step of the Indian-summer look: yellow and green
// pixels (hue 50..130 degrees, saturation above 0.1) turn toward orange and
// red by a x H x sqrt(1 - V) (from 50 to 75 degrees growing from 0), their
// value changes by dv and their saturation by ds; blue, neutral and black
// pixels are copied unchanged. Packed RGB, every pixel of the picture, on the
// calling thread.
void MP_TaskMap_calcPixelStyleIndianSummer(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                           float a, float ds, float dv);

// --- Composite tone operators ------------------------------------------------
// Each runs other operators as steps on the working copy of a
// CColourComposite and blends it over the source by its layer row and region
// shapes. 0; -1 when a buffer of its own cannot be had or a step failed, and
// MP_RESULT_CANCELLED on a cancel request (dst untouched in both cases). src
// and dst may be the same.

// Brightness p[0][0] (0.5 neutral) as a curve whose compression p[1][0] the
// automatic black and white point then stretches back. Layer row 2, shapes 3.
int MP_calcPixelDynamicLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The heights of the curve's points at x = 0.2, 0.4, 0.6, 0.8.
void MP_calcDynamicLuminanceCurve(float brightness, float compression, float (&y)[4]);

// Per-channel and luminance curves centred on the reference colour p[6][2..4]
// (shifts p[0..3][0], outer width p[4][0]); p[5][0] >= 0.5 draws the four
// curves into the picture. Layer row 7, shapes 8.
int MP_calcPixelToneCalibrate(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// The six points of the curve for slider v (0.5: the diagonal) around the
// reference value q, with the outer points' width factor k. The amount is
// weighted by q when raising and 1 - q when lowering, by 1 at q = 0.5 exactly.
void MP_calcToneCalibrateCurve(float v, float q, float k, float (&x)[6], float (&y)[6]);

// Highlight (p[0..3][0]) and shadow (p[4..7][0]) corrections of luminance and
// the three channels around the picture's median luminance. Layer row 8,
// shapes 9.
int MP_calcPixelBWcorrection(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The season look: colour palette, temperature and light/shadow with values
// interpolated from the season table by p[0][0] (0 and 1 give nearly the
// same look). Layer row 1, shapes 2 (also given to every step).
int MP_calcPixelYeartime(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p);
// Palette sliders P0..P7, temperature T and lights S, each over four seasons
// and the first again.
constexpr int MP_YEARTIME_VALUES = 10;
extern const float MP_YeartimeSeasons[MP_YEARTIME_VALUES][5];
void MP_calcYeartimeValues(float position, float (&values)[MP_YEARTIME_VALUES]);

// Replaces smooth pixels near the luminance of the colour p[3][2..4] by a
// power curve (gamma p[2][0]) of a colour-reduced, detail-softened copy;
// strength p[0][0], detail and tolerance width p[1][0]. Layer row 4, shapes 5.
int MP_calcPixelFlattenLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Row task: flatness (1 - the 7 x 7 window's roughness) and grey maps of the
// source into block.flatness_map and block.grey_map.
void MP_TaskGrad_calcPixelFlattenLuminance(TaskFuncParams params);
// MP_itemp_table[i] = 16383 strength sqrt(1 - d / width), d = |target - i /
// 65535| held to width: the weight around the target luminance.
void MP_table_calcPixelFlattenLuminance(float target, float strength, float width);

// --- Looks and atmosphere filters ---------------------------------------------
// Named looks made of other operators' runs on a CColourComposite, each
// described by a table of steps: the entry, the rows it gets in the private
// record (from the look's own values), its layer row, its window table and
// its progress share. The private record is never cleared between steps:
// every step sees what the steps before it wrote. Each entry returns 0; -1
// when the working copy cannot be had or a step failed, MP_RESULT_CANCELLED
// on a cancel request (dst untouched in both cases).

struct SLookStep
{
    const char *kernel;   // the step's operator, for messages and tests
    MP_KernelEntry entry; // run from the source (first step) or the working copy into the working copy
    // Writes the step's values into the private record r from the caller's
    // record own; null: none. Runs after the plain layer row is set, so it
    // may give the step another layer method or opacity.
    void (*rows)(MP_Params &r, const MP_Params &own);
    int layerRow;       // set to [0, 100], the geometry row after it cleared; -1: the step has none
    float windowFactor; // K > 0: the window table for trunc(K x preview scale x kernel multiplier) first
    bool advance;       // takes a progress share (also when it does not run)
    bool (*runs)(const MP_Params &own) = nullptr; // null: always
};

struct SLook
{
    const char *kernel;
    const SLookStep *steps;
    int count;
    int shares; // equal shares of the progress span; 0: every step reports over the whole span
    int layerRow;
    int geometryRow;
};

// The look or filter of that kernel name; null when there is none.
const SLook *MP_FindLook(const char *kernel);
// Writes step's window table, layer row and values into the private record.
void MP_PrepareLookStep(const SLookStep &step, MP_Params &r, const MP_Params &own);

int MP_calcPixelStyleCross(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleLomo(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleHolga(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleIndianSummer(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleInfrared(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleOrton(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleButtercream(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleLowKey(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleHighKey(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleLithPrint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelStyleDragan(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Haze: weighted black and white point, lights, a wide local contrast from
// strength 0.001 on. Layer row 1, shapes 2.
int MP_calcPixelReduceFog(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Polarising filter: strong local contrast, soft contrast, light and shadow,
// colour light and shadow, a darkening curve, the black and white point of
// the result. Layer row 3, shapes 4.
int MP_calcPixelPolfilter(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
