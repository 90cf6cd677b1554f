#pragma once
// Colour, tone and look operators.

#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <array>
#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterColourOperators();

// Stretches each channel between lummin and lummax of the record to the full
// range through a 65,536-entry level table. src and dst may be the same.
// -1 when the table buffer cannot be had (dst untouched), otherwise 0.
int MP_calcPixelbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stage of the stretch: fills TaskParamsV.level_table over the task's
// index range from lummin and lummax of the record in word 5.
void MP_TaskPre1_calcPixelbwpoint(TaskFuncParams params);

// Level-table entry i for the black level lo and white level hi (0..1).
uint16_t MP_LevelTableEntry(int i, float lo, float hi);

// --- Run frame of the colour operators --------------------------------------
// The colour operators run on the engine's stage splitters (MP_taskstages.h)
// and main pass (MP_calccl_stages.h); this adds what they share beyond those.

// Blocks of the main pass after which a colour operator reports progress:
// 1 every block, 4 every fourth, 8 every eighth (blocks 0, 4, 8 ... or
// 0, 8, 16 ...), 0 never. Kernels the lists do not name report after every
// block.
int MP_ColourProgressEvery(const char *kernel);

// Runs the main pass of a colour operator in row blocks on the engine's block
// splitter, reporting progress as MP_ColourProgressEvery says (reportEvery
// 0: no messages). False when the engine's cancel request was raised: the
// task engine then drops the tasks, and the operator must write nothing more.
bool MP_RunColourMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery);

// A slider value from the record held to 0..1 (NaN gives 0): presets and
// project files can carry any number, and the curves are built for 0..1.
inline float MP_ColourSliderValue(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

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
// The destination is written only by Finish: a step that fails (-1), an
// allocation that fails or a cancel request leaves it as it was.
class CColourComposite
{
public:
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
    // advances the progress start by one share. Returns the step's result;
    // after a failed step or a cancel request the composite stops (every
    // later step and Finish then do nothing).
    int RunStep(MP_KernelEntry entry, const uint16_t *stepSource);
    // True while no step failed and no cancel was requested.
    bool Running() const { return m_result == 0 && !m_cancelled; }

    // Prepares the region shapes of geometryRow on the caller's record p and
    // runs the final blend pass when its layer row asks for a blend or shapes
    // are active, otherwise copies the working copy into the destination.
    // Returns 0, -1 when a step or the preparation failed, and 0 without
    // writing when the run was cancelled.
    int Finish(MP_Params *p, int layerRow, int geometryRow);

private:
    unsigned m_width;
    unsigned m_height;
    const uint16_t *m_source;
    uint16_t *m_destination;
    unsigned m_sourceItemSize;
    unsigned m_destinationItemSize;
    MP_Params m_record;
    uint16_t *m_working = nullptr;
    bool m_empty;
    float m_progressStart;
    float m_progressDelta;
    int m_result = 0;
    bool m_cancelled = false;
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
