// The exact output of the operators whose inner loops are tuned for speed
// (the warps and their sampler, the median's blend, local contrast, the overlays' rows, the
// snow's flakes) or whose fixed costs are kept between runs (the turned
// textures of the light structures, the tone curves and tone-mapping
// tables), on a table of settings, on pictures from a single pixel and one-pixel-wide
// strips up to a few hundred pixels, with 1, 3 and 8 threads. A faster loop
// must give the same bits on every size and thread count; the checksums were
// taken before the loops were tuned.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/operatorkit.h"
#include "tests/support/singlethreadrun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace pinnedsizes {

using namespace testsupport;

// One entry of kSizes, in pixels. The position of an entry in that table matters as much as its
// values, because every case lists its checksums in the same order.
struct SSize
{
    int width;
    int height;
};

// A single pixel, a row and a column of one pixel, strips of two and of
// eleven pixels (shorter and longer than a vector), a picture whose rows
// are not a multiple of any span, and one with a few row blocks per thread.
constexpr SSize kSizes[] = {{1, 1}, {9, 1}, {1, 9}, {2, 33}, {11, 3}, {67, 45}, {203, 130}};
// Seven at present. It sets the length of each case's checksum array, so a size dropped from
// kSizes makes the rows of kCases too long to compile, while a size added without new checksums
// leaves a trailing 0 in each row, which then fails as a wrong result.
constexpr int kSizeCount = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);
// The thread counts share one checksum per size, so a result that depends on how the rows are
// split shows up as a mismatch for some of the counts. The value 1 also decides the flag given to
// CUnrecordedSingleThreadRun in the test.
constexpr int kThreads[] = {1, 3, 8};

// One row of kCases: an operator, a way to set it up and the results it must give. With seven
// sizes, three thread counts and two runs each (into a second picture and in place), a single row
// stands for 42 runs.
struct SPinnedCase
{
    // Shown in the failure trace and turned into the test's name by caseName. Two names that
    // differ only in punctuation or spaces become the same there, and GoogleTest does not accept
    // duplicate test names in a suite.
    const char *name;
    // The name by which the kit finds the operator. It has to match the engine's spelling exactly,
    // odd spellings included.
    const char *kernel;
    // A plain function pointer, so presets with arguments are written as templates and not as
    // lambdas that capture. The test calls it before every single run on the same m_params, so it
    // must set all that its case depends on and must not count on being called once.
    void (*settings)(MP_Params *p);
    // One checksum per entry of kSizes, in that order: index 0 is the single pixel, index 3 is 2 x
    // 33, index 6 is 203 x 130. The same number is expected for all thread counts and for the run
    // in place.
    uint64_t checksum[kSizeCount];
};

// Writes a pair of positions into the first two values of a row. They are fractions of the picture
// and not pixels: 0.5, 0.5 is the middle, 0, 0 the upper left corner and 1, 1 the lower right one,
// so one preset fits all the sizes. The RAW geometry presets also use it for row 6, a second pair
// beside the centre in row 7.
void centre(MP_Params *p, int row, float x, float y)
{
    p->p[row][0] = x;
    p->p[row][1] = y;
}

// A curve through (0.2 i, y_i) that is not flat: it lifts the middle.
void bentCurve(MP_Params *p, int row)
{
    // The curve climbs to 1 at x = 0.6 and falls to 0.2 at the end, so unlike the flat curves of
    // SetCurve it gives an operator different strengths within one picture.
    const float y[6] = {0.0f, 0.5f, 0.9f, 1.0f, 0.7f, 0.2f};
    for (int i = 0; i < 6; ++i) {
        // Points lie in the row as x, y, x, y, so the six points fill values 0 to 11. For i = 2
        // this writes 0.4 to value 4, and the next line writes 0.9 to value 5.
        p->p[row][2 * i] = 0.2f * static_cast<float>(i);
        p->p[row][2 * i + 1] = y[i];
    }
}

// A tiny turn, 0.01 above the middle position 0.5, without twist and slightly zoomed in.
// rotateBlended builds on it, so a change here moves the checksums of both cases.
void rotatePreset(MP_Params *p)
{
    // The defaults come first in each preset and the case's own values after them, so that the
    // defaults cannot overwrite a chosen value. The 4 is the row in which rotateBlended later sets
    // its blend; the other presets with a blended partner pass that partner's layer row in the
    // same way.
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.51f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.1f;
    centre(p, 3, 0.5f, 0.5f);
}

// A large turn with a twist, at zoom 1 and off centre: black corners.
void rotateTwisted(MP_Params *p)
{
    // The same operator and rows as rotatePreset, but with turn and twist far from 0.5. Row 2 at 0
    // means zoom 1, so nothing pushes the empty corners out of view and the sampler has to deal
    // with positions outside the picture.
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.0f;
    centre(p, 3, 0.3f, 0.65f);
}

// The full task: a blend of the layer row.
void rotateBlended(MP_Params *p)
{
    // Taking over the preset keeps the geometry identical, so this case differs from "rotate
    // preset" by the blend alone. Mode 6 at 60 % leaves the single pixel's checksum as it was; the
    // sizes after it all change.
    rotatePreset(p);
    p->p[4][0] = 6.0f;
    p->p[4][1] = 60.0f;
}

// This operator has two sliders before its centre, so the centre moves up to row 2 and the layer
// row to 3. Row numbers cannot be copied from one operator's preset to another's.
void horizonPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.06f;
    centre(p, 2, 0.5f, 0.5f);
}

// Moderate keystones with a little zoom, the counterpart of perspectiveSteep. perspectiveBlended
// starts from it and shares its geometry.
void perspectivePreset(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.6f;
    p->p[2][0] = 0.1f;
    centre(p, 3, 0.5f, 0.5f);
}

// Both keystones far out, off centre and without zoom: part of the picture
// maps to the logarithm of a non-positive value and reads black.
void perspectiveSteep(MP_Params *p)
{
    // The two keystones sit at opposite ends of their range, 0 and 1, and the centre at 0.2, 0.7.
    // This drives the loops through their branch for positions that have no source, which the mild
    // preset may hardly touch.
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 0.0f;
    centre(p, 3, 0.2f, 0.7f);
}

// Layer mode 3 at 80 %, where rotateBlended uses mode 6. The mode matters even for one pixel: at 1
// x 1 this case has a checksum of its own, while "rotate blended" keeps that of "rotate preset".
void perspectiveBlended(MP_Params *p)
{
    perspectivePreset(p);
    p->p[4][0] = 3.0f;
    p->p[4][1] = 80.0f;
}

// Rows 0, 1 and 3 are chosen here. Row 2 is left as SetOperatorDefaults made it, so a change of
// that default would change this case's result too.
void twirlPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.4f;
    centre(p, 3, 0.5f, 0.5f);
}

// Four single values and no centre: row 3, which holds the centre in the neighbouring presets, is
// a slider here. Its 1 x 1 and 9 x 1 checksums equal those of the magnet preset, so the two warps
// are told apart from 1 x 9 on.
void trapezPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
}

// Like the twirl it leaves row 2 at its default and has its centre in row 3.
void magnetPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.8f;
    p->p[1][0] = 0.5f;
    centre(p, 3, 0.5f, 0.5f);
}

// Two sliders, then the centre in row 2, the same layout as the horizon preset.
void airbagPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    centre(p, 2, 0.5f, 0.5f);
}

// The shortest layout among the warps: one slider, the centre in row 1 and the layer row in 2.
void addFramePreset(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    centre(p, 1, 0.5f, 0.5f);
}

// A turn of a fraction of a degree at zoom 1 about the upper left corner:
// most positions lie within a pixel of where they started, many on the last
// column or row, where the sampler's second neighbour is the first.
void rotateAtTheEdges(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    // Only 0.0005 below the middle position 0.5. With the centre in a corner and no twist or zoom,
    // the positions drift so little that the handling of the last column and row decides the
    // result.
    p->p[0][0] = 0.4995f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.0f;
    centre(p, 3, 0.0f, 0.0f);
}

// The same about the lower right corner.
void rotateAtTheFarEdges(MP_Params *p)
{
    // Twist and zoom are taken over; turn and centre are set again afterwards because the call has
    // just filled them in. 0.5005 lies as far above 0.5 as 0.4995 lies below it, so the turn goes
    // the other way.
    rotateAtTheEdges(p);
    p->p[0][0] = 0.5005f;
    centre(p, 3, 1.0f, 1.0f);
}

// A slight barrel, a tilt and a turn, zoomed by the fit.
void rawGeometryFit(MP_Params *p)
{
    // Passes -1 where the other presets pass their layer row, and none of the RAW geometry cases
    // sets a blend. The sliders here rest at 0.5: row 0 is the lens, with the barrel above and the
    // pincushion below 0.5, row 3 is the turn, row 7 the centre and row 8 switches the fit on at
    // 1.
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.55f;
    p->p[3][0] = 0.6f;
    p->p[5][0] = 0.5f;
    centre(p, 6, 0.5f, 0.5f);
    centre(p, 7, 0.5f, 0.5f);
    p->p[8][0] = 1.0f;
    // The four keystones in row 9, all at the middle position, so they add nothing to this case.
    // rawGeometryEverything moves each of them by 0.05 or 0.1.
    for (int i = 0; i < 4; ++i)
        p->p[9][i] = 0.5f;
}

// A pincushion, both perspectives, aspect, shift and keystones, no fit:
// black borders.
void rawGeometryEverything(MP_Params *p)
{
    // Row 8 is not set here, so the fit stays as the defaults leave it. Three more presets are
    // built on this one, directly or through another, and changing any value here changes the
    // checksums of all four cases.
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.35f;
    p->p[2][0] = 0.7f;
    p->p[3][0] = 0.45f;
    p->p[4][0] = 0.05f;
    p->p[5][0] = 0.6f;
    centre(p, 6, 0.55f, 0.45f);
    centre(p, 7, 0.4f, 0.6f);
    p->p[9][0] = 0.6f;
    p->p[9][1] = 0.4f;
    p->p[9][2] = 0.55f;
    p->p[9][3] = 0.45f;
}

// The fit with every other control set as well: both perspectives, all four
// keystones, aspect, shift, the other side of the lens, off centre.
void rawGeometryFitEverything(MP_Params *p)
{
    // Two changes to the base: the lens goes from 0.3 to 0.7, from pincushion to barrel, and the
    // fit is switched on. The 1 x 1, 9 x 1 and 1 x 9 checksums are the same for all RAW geometry
    // cases, so differences between them show from 2 x 33 on.
    rawGeometryEverything(p);
    p->p[0][0] = 0.7f;
    p->p[8][0] = 1.0f;
}

// Without the lens: both perspectives, a turn, keystones and the zoom
// slider, fit off and on.
void rawGeometryNoLens(MP_Params *p)
{
    // Everything else stays as in rawGeometryEverything; only the lens returns to 0.5, its
    // position without effect.
    rawGeometryEverything(p);
    p->p[0][0] = 0.5f;
}

// Differs from rawGeometryNoLens in row 8 alone, so the two cases together show what the fit
// changes when there is no lens.
void rawGeometryNoLensFit(MP_Params *p)
{
    rawGeometryNoLens(p);
    p->p[8][0] = 1.0f;
}

// Only a turn about the middle: without lens and perspective the pixels of
// the centre row and column lie exactly on it (offset 0 across or down, and
// 0 both ways in the middle of even sizes).
void rawGeometryPlainTurn(MP_Params *p)
{
    // Starting from the fit preset brings the other controls at 0.5. What is left to undo is the
    // lens, the tilt in row 2 and the fit itself, so that the turn of 0.62 is the only control
    // away from its middle.
    rawGeometryFit(p);
    p->p[0][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.62f;
    p->p[8][0] = 0.0f;
}

// The turn's far ends with a strong barrel or pincushion, a strong tilt and
// the centre in a corner: directions on every side of the picture, fit on
// and off.
void rawGeometryTurnedFar(MP_Params *p)
{
    // The fit stays on, taken over from rawGeometryFit. The lens at 0.05 is a strong pincushion,
    // the turn stands at its upper end and the centre at x = 0, y = 1.
    rawGeometryFit(p);
    p->p[0][0] = 0.05f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.85f;
    p->p[3][0] = 1.0f;
    centre(p, 7, 0.0f, 1.0f);
}

// The mirror of rawGeometryTurnedFar: a strong barrel at 0.95, the turn at its lower end, the
// centre in the diagonally opposite corner and the fit off. Rows 1 and 2 keep the mild values of
// rawGeometryFit.
void rawGeometryTurnedBack(MP_Params *p)
{
    rawGeometryFit(p);
    p->p[0][0] = 0.95f;
    p->p[3][0] = 0.0f;
    centre(p, 7, 1.0f, 0.0f);
    p->p[8][0] = 0.0f;
}

// Row 0 is the strength and row 1 a curve, here flat at 1. All median cases without blend or
// panorama share the 9 x 1 checksum, so a single row does not tell these settings apart; the
// taller sizes do.
void medianHalf(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    SetCurve(p, 1, 1.0f);
}

// The same flat curve as medianHalf with the strength at its end, 1.0. The two cases differ in
// that one number.
void medianFull(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    SetCurve(p, 1, 1.0f);
}

// The curve gives weights between 0 and 1 that change along its x axis, so the blend cannot treat
// the picture with one constant weight as it could with a flat curve.
void medianCurved(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    bentCurve(p, 1);
}

// The bent curve once more, now at full strength, so that the strength of 1 is pinned with a
// varying curve as well as with the flat one of medianFull.
void medianCurvedFull(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    bentCurve(p, 1);
}

// Flat curves above 1 and just below it: the first never mixes, the second
// always does.
void medianFlatAbove(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.3f;
    // 1.5 lies above the range of the usual curve points. Together with the 1.0 of medianHalf and
    // the 0.96 of medianFlatBelow it pins the comparison with 1 from both sides and on the limit
    // itself.
    SetCurve(p, 1, 1.5f);
}

void medianFlatBelow(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.7f;
    // Close enough to 1 that an inexact comparison or rounding in a faster loop could take it for
    // 1, yet the blend has to run.
    SetCurve(p, 1, 0.96f);
}

// Built on medianHalf, with layer mode 6 at 70 % in row 2. Its panorama variant in kCases wraps
// this same function.
void medianBlended(MP_Params *p)
{
    medianHalf(p);
    p->p[2][0] = 6.0f;
    p->p[2][1] = 70.0f;
}

// Panorama mode: the columns at the sides wrap round (the fixture turns it
// off again after each case).
template <void (*Settings)(MP_Params *)>
void panorama(MP_Params *p)
{
    // The mode belongs to the engine and not to p, which is why it outlives the call and has to be
    // reset in TearDown. The median shows its reach: at 9 x 1 the checksum of "median half"
    // changes in panorama mode, at 1 x 9, with a single column to wrap, it stays the same. Since
    // Settings may itself be a template instance, kCases can write panorama<typical<kBanding>>.
    Settings(p);
    MP_UI_SetPanoramaMode(1);
}

// Two sliders, then a flat curve in row 2 and the layer row in 3. The blended and panorama cases
// of this operator build on these values.
void localContrastPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.6f;
    SetCurve(p, 2, 1.0f);
}

// Both sliders at 1 with the preset's flat curve. At 1 x 1 and 1 x 9 the checksums equal the
// preset's, so the maximum is pinned by the other five sizes.
void localContrastMaximum(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
    SetCurve(p, 2, 1.0f);
}

// The low end of the first slider, 0.02, and the only local contrast case here with a curve that
// varies.
void localContrastSmall(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.3f;
    bentCurve(p, 2);
}

// The preset's geometry with layer mode 6 at 50 % in row 3. Used twice in kCases, plain and in
// panorama mode.
void localContrastBlended(MP_Params *p)
{
    localContrastPreset(p);
    p->p[3][0] = 6.0f;
    p->p[3][1] = 50.0f;
}

// The kit's typical settings of an operator.
template <const char *Kernel>
void typical(MP_Params *p)
{
    // The values come from the kit's entry for this operator, found by name. If the kit's typical
    // settings change, the checksums of all cases built on them change as well, although the
    // operator itself did not.
    OperatorEntry(Kernel).active(p);
}

// A kit's typical settings with layer mode 6 at 50 % opacity on layer row R,
// the full tasks' finishing.
template <const char *Kernel, int R>
void typicalBlended(MP_Params *p)
{
    OperatorEntry(Kernel).active(p);
    // R has to be the layer row of that very operator, for instance 3 for the luminance denoiser,
    // 6 for Fattal and 8 for the masked local contrast. A wrong R would put the 6 and the 50 into
    // some other setting. The writes follow active(p) so that they hold whatever it put there.
    p->p[R][0] = 6.0f;
    p->p[R][1] = 50.0f;
}

// These names are arrays at namespace scope because a string literal cannot be a template
// argument, while the address of such an array can. Each array serves twice in a case: as the
// kernel and as the argument of typical or typicalBlended, and both must name the same operator.
constexpr char kStructureSpot[] = "MP_calcPixelStructureSpot";
constexpr char kIterativeContrast[] = "MP_calcPixelTMiterHDcontrast";
constexpr char kFattal[] = "MP_calcPixelTMfattal";
constexpr char kMinMax[] = "MP_calcPixelDeNoiseMinMax";
constexpr char kMaskLocalContrast[] = "MP_calcPixelMaskLocalContrast";
constexpr char kMaskNlmDenoise[] = "MP_calcPixelMaskDeNoiseLumHD";
constexpr char kMaskNlmSharpen[] = "MP_calcPixelMaskHDLumSharpen";
constexpr char kMeanDiff[] = "MP_calcPixelTMmeandiff";
constexpr char kNlmDenoise[] = "MP_calcPixelDeNoiseLumHD";
constexpr char kColourNlmDenoise[] = "MP_calcPixelDeNoiseHD";
constexpr char kColourNlmSharpen[] = "MP_calcPixelHDSharpen";
constexpr char kSnow[] = "MP_calcPixelSnow";
constexpr char kColourClouds[] = "MP_calcPixelColorClouds";
constexpr char kBanding[] = "MP_calcPixelDeNoiseBanding";
constexpr char kChromaDenoise[] = "MP_calcPixelDeNoiseColor";
constexpr char kFlatten[] = "MP_calcPixelDeNoiseFlatten";
// Overlays: textures and pictures laid over the photo (one row walk for
// all of them; crack and linen share the cloth's tasks).
constexpr char kStructureCloth[] = "MP_calcPixelStructureCloth";
constexpr char kStructureCrack[] = "MP_calcPixelStructureCrack";
constexpr char kStructureLinen[] = "MP_calcPixelStructureLinen";
constexpr char kStructurePaper[] = "MP_calcPixelStructurePaper";
// The constant follows the engine's spelling, which the string must keep for the lookup to
// succeed.
constexpr char kGlasStruct[] = "MP_calcPixelGlasStruct";
constexpr char kStructureProjection[] = "MP_calcPixelStructureProjection";
constexpr char kTiltFog[] = "MP_calcPixelTiltFog";

// Snow with the fewest flakes, large and bright, blended as a layer: the
// flakes wrap round pictures smaller than a flake many times over.
void snowBrightBlended(MP_Params *p)
{
    // Starts from the kit's settings so that any row not set below still has a sensible value.
    // Rows 0 to 2 are flake count, size and brightness, row 3 is the layer row.
    OperatorEntry(kSnow).active(p);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 1.0f;
    p->p[3][0] = 6.0f;
    p->p[3][1] = 50.0f;
}

// Snow so faint that many of a flake's cell pairs have a weight of 0 and the
// others one of 1 or 2.
void snowFaint(MP_Params *p)
{
    OperatorEntry(kSnow).active(p);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 1.0f;
    // Count and size match snowBrightBlended; the brightness drops from 1 to 0.001 and there is no
    // blend. At 1 x 1 and 9 x 1 both snow cases still have equal checksums.
    p->p[2][0] = 0.001f;
}

// Each row reads name, kernel, settings, then the checksums in the order of kSizes: in "rotate
// preset" the fourth number belongs to 2 x 33. Equal numbers in related rows are no slip. "fattal
// blended" repeats the first five of "fattal" and differs at 67 x 45 and 203 x 130, and "structure
// paper blended" differs at 203 x 130 alone, so the large sizes carry the proof for those blends.
// A changed number means a changed picture and not just a table to refresh.
const SPinnedCase kCases[] = {
    {"rotate preset", "MP_calcPixelRotate", rotatePreset,
     {14841631806670552793ull, 13446239997300174684ull, 1525075454384145407ull, 5257240527696053779ull,
      9360922621538449627ull, 8550397904286120467ull, 13096911986877879124ull}},
    {"rotate twisted", "MP_calcPixelRotate", rotateTwisted,
     {14841631806670552793ull, 7963189836320076595ull, 9474235837507884549ull, 16703357640288264441ull,
      2841452289951241122ull, 10729349665059372186ull, 13335858088197836001ull}},
    {"rotate blended", "MP_calcPixelRotate", rotateBlended,
     {14841631806670552793ull, 13983452656880908607ull, 6550022274253559430ull, 1028394241799286267ull,
      15284534374305246163ull, 4170577291883033310ull, 13669223804783127206ull}},
    {"horizon preset", "MP_calcPixelHorizon", horizonPreset,
     {14841631806670552793ull, 10170564454651496048ull, 2342859088199378746ull, 9499887117264898508ull,
      15270053197083837467ull, 8762668915056636129ull, 38156465652979921ull}},
    {"perspective preset", "MP_calcPixelPerspective", perspectivePreset,
     {14841631806670552793ull, 5338937459362612225ull, 11116614900605209859ull, 8578034370628499778ull,
      10049915989588816878ull, 15872252974751830769ull, 10223947583990333103ull}},
    {"perspective steep", "MP_calcPixelPerspective", perspectiveSteep,
     {15658191375538532279ull, 8424691912193956439ull, 14741619246271630929ull, 12600760498013506552ull,
      3749881086778554114ull, 8385856272902830550ull, 286976117830747134ull}},
    {"perspective blended", "MP_calcPixelPerspective", perspectiveBlended,
     {13791877205429059676ull, 13802752786419802172ull, 2306414041531041739ull, 13868661254362462450ull,
      6036914442727754148ull, 1030344582721109412ull, 3116988510712680166ull}},
    {"twirl preset", "MP_calcPixelTwirl", twirlPreset,
     {14841631806670552793ull, 9598220944507219674ull, 7879356335412443192ull, 16015453912780990983ull,
      17009597224651514231ull, 17805143362442684240ull, 6162119909193309159ull}},
    {"trapez preset", "MP_calcPixelTrapez", trapezPreset,
     {14841631806670552793ull, 9465520468852624723ull, 18313977950008545793ull, 47641407473236366ull,
      11300092259752420056ull, 15464744055313969250ull, 12704078125702942704ull}},
    {"magnet preset", "MP_calcPixelMagnet", magnetPreset,
     {14841631806670552793ull, 9465520468852624723ull, 11653916083061773187ull, 7823264470159240585ull,
      8434573550230647069ull, 15450177490398973318ull, 13068461313188124849ull}},
    {"airbag preset", "MP_calcPixelAirbag", airbagPreset,
     {14841631806670552793ull, 15247148920453052521ull, 17123894992991317616ull, 6296042826971566078ull,
      7653694658450711398ull, 18207895067793626667ull, 17919608685172870867ull}},
    {"frame preset", "MP_calcPixelAddFrame", addFramePreset,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 10339477235603921288ull,
      1649457181224171206ull, 4106524660694431157ull, 13167388203806776120ull}},
    {"rotate at the edges", "MP_calcPixelRotate", rotateAtTheEdges,
     {14841631806670552793ull, 14622424370628842125ull, 8173177580786526777ull, 33524418837677397ull,
      13415032780808705588ull, 10662218083806999653ull, 8068522049376361163ull}},
    {"rotate at the far edges", "MP_calcPixelRotate", rotateAtTheFarEdges,
     {15658191375538532279ull, 2349252001189340261ull, 8424691912193956439ull, 4187722694095659395ull,
      6331955637515679197ull, 8365942616890298727ull, 17039251229721788667ull}},
    {"RAW geometry fit", "MP_calcPixelRAWGeometry", rawGeometryFit,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 15430758513167017008ull,
      5112744155085372779ull, 6440255751650374051ull, 9660177030344469973ull}},
    {"RAW geometry everything", "MP_calcPixelRAWGeometry", rawGeometryEverything,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 9083068713132304918ull,
      4817583873245960310ull, 5494449759599386632ull, 15662590609826605670ull}},
    {"RAW geometry fit everything", "MP_calcPixelRAWGeometry", rawGeometryFitEverything,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 15752343246100164136ull,
      8416702318175416110ull, 16531392809993126816ull, 4890588128287876100ull}},
    {"RAW geometry no lens", "MP_calcPixelRAWGeometry", rawGeometryNoLens,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 5909786217269449776ull,
      792387023782088405ull, 1900315534659710634ull, 13532649671245127910ull}},
    {"RAW geometry no lens, fit", "MP_calcPixelRAWGeometry", rawGeometryNoLensFit,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 14112580954321580715ull,
      10996082536034993154ull, 13685313674027324419ull, 2145371421739100059ull}},
    {"RAW geometry plain turn", "MP_calcPixelRAWGeometry", rawGeometryPlainTurn,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 13681261043316749193ull,
      15315082476495206371ull, 14655165169819671840ull, 17972430328211404680ull}},
    {"RAW geometry turned far", "MP_calcPixelRAWGeometry", rawGeometryTurnedFar,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 8763052917698947133ull,
      9203575710908105271ull, 8563991655459324404ull, 13142082904503689335ull}},
    {"RAW geometry turned back", "MP_calcPixelRAWGeometry", rawGeometryTurnedBack,
     {15658191375538532279ull, 8424691912193956439ull, 8424691912193956439ull, 10340829637593941493ull,
      18026434085854970143ull, 9716759468218206654ull, 1450066856328037520ull}},
    {"median half", "MP_calcPixelDeNoiseMedian", medianHalf,
     {14841631806670552793ull, 9465520468852624723ull, 17571608110290403059ull, 4996774751932701092ull,
      3526508244612805300ull, 8072095219923534913ull, 14674589973850637246ull}},
    {"median full", "MP_calcPixelDeNoiseMedian", medianFull,
     {14841631806670552793ull, 9465520468852624723ull, 8613160114658873979ull, 9420453032136592331ull,
      2154283847271947765ull, 3709168271551044170ull, 10555454249304920770ull}},
    {"median curved", "MP_calcPixelDeNoiseMedian", medianCurved,
     {14841631806670552793ull, 9465520468852624723ull, 8025647872526882649ull, 11362289432770239859ull,
      16806515602530940032ull, 8718361624218631315ull, 12373051460942615246ull}},
    {"median curved full", "MP_calcPixelDeNoiseMedian", medianCurvedFull,
     {14841631806670552793ull, 9465520468852624723ull, 13887474928942057119ull, 5569484809668497873ull,
      5014676458091995486ull, 14807577510821595868ull, 17856096154824647784ull}},
    {"median flat above one", "MP_calcPixelDeNoiseMedian", medianFlatAbove,
     {14841631806670552793ull, 9465520468852624723ull, 4675416405235873308ull, 6837637884805496437ull,
      7120731175999297158ull, 15904885986278363045ull, 9188357631608597472ull}},
    {"median flat below one", "MP_calcPixelDeNoiseMedian", medianFlatBelow,
     {14841631806670552793ull, 9465520468852624723ull, 18171417488939500174ull, 3308548800693041493ull,
      4431693833865878406ull, 17505417353673585851ull, 10281502783290185242ull}},
    {"median blended", "MP_calcPixelDeNoiseMedian", medianBlended,
     {14841631806670552793ull, 5393992890765370056ull, 16706322316315929509ull, 12847581502012935056ull,
      3622160802290407629ull, 4690802066741088664ull, 7070472697152414482ull}},
    {"local contrast preset", "MP_calcPixelLocalContrast", localContrastPreset,
     {14841631806670552793ull, 8840767811750045945ull, 11123840382733283454ull, 1722593674213127578ull,
      366138406010677276ull, 6286388689595941215ull, 2409208907103100173ull}},
    {"local contrast maximum", "MP_calcPixelLocalContrast", localContrastMaximum,
     {14841631806670552793ull, 6714322030527850011ull, 11123840382733283454ull, 15283718752345655501ull,
      1190577581288127213ull, 10684377011345997300ull, 13714341497980470816ull}},
    {"local contrast small", "MP_calcPixelLocalContrast", localContrastSmall,
     {14841631806670552793ull, 7660218563069232796ull, 15458134526215398423ull, 11589293715016892325ull,
      6475080782470795320ull, 13833895676692395571ull, 16701338716273719754ull}},
    {"local contrast blended", "MP_calcPixelLocalContrast", localContrastBlended,
     {14841631806670552793ull, 14822257911401125922ull, 11123840382733283454ull, 5374679152568067311ull,
      4818952239161134765ull, 12459883845362014888ull, 1972032003778330421ull}},
    {"structure spot", kStructureSpot, typical<kStructureSpot>,
     {14841631806670552793ull, 9465520468852624723ull, 17708140386604419443ull, 9406118359516101776ull,
      16272844969190376948ull, 1837733526565372082ull, 12050302512810539514ull}},
    {"iterative contrast", kIterativeContrast, typical<kIterativeContrast>,
     {13121599791802352113ull, 8487377839676150494ull, 11267270600767639945ull, 8824623058698629064ull,
      4602031449943398666ull, 4349705991577819566ull, 14216758816787580916ull}},
    {"fattal", kFattal, typical<kFattal>,
     {708958317923312106ull, 17076236553251882439ull, 7645705002346415157ull, 15901194952897454677ull,
      13317804509623391334ull, 12205401449399812107ull, 843746240370587946ull}},
    {"min/max filter", kMinMax, typical<kMinMax>,
     {14841631806670552793ull, 17377475120305027199ull, 3223920537006801010ull, 3440189983373543316ull,
      6516154478739781118ull, 7077717645096403290ull, 17713739422627967984ull}},
    {"masked local contrast", kMaskLocalContrast, typical<kMaskLocalContrast>,
     {14841631806670552793ull, 5500721040378275282ull, 1348342800216878239ull, 2693039022591820283ull,
      5788382590493489017ull, 16276877591274434225ull, 12162642386457100515ull}},
    {"masked luminance denoise", kMaskNlmDenoise, typical<kMaskNlmDenoise>,
     {14841631806670552793ull, 12888523984341529046ull, 11336898300219201218ull, 8035888649446074379ull,
      10187977146005228466ull, 17624240578447437852ull, 16426524377237494770ull}},
    {"masked luminance sharpen", kMaskNlmSharpen, typical<kMaskNlmSharpen>,
     {14841631806670552793ull, 1449455323226840748ull, 4375079579032048362ull, 7234334530391426732ull,
      13476602999557868763ull, 1594380657562798013ull, 12936176163874089430ull}},
    {"fattal blended", kFattal, typicalBlended<kFattal, 6>,
     {708958317923312106ull, 17076236553251882439ull, 7645705002346415157ull, 15901194952897454677ull,
      13317804509623391334ull, 13926354063373288325ull, 12124919629162974322ull}},
    {"mean difference blended", kMeanDiff, typicalBlended<kMeanDiff, 6>,
     {15505502099220429734ull, 14550207350053553108ull, 14268266628605325044ull, 1999198566364477566ull,
      17991509680924852616ull, 1551508958854952052ull, 5207718912876512543ull}},
    {"luminance denoise blended", kNlmDenoise, typicalBlended<kNlmDenoise, 3>,
     {14841631806670552793ull, 1219730427751263998ull, 1715814290514198074ull, 68598302642444117ull,
      9178518251890742749ull, 12755487026126951424ull, 7561099230098696888ull}},
    {"colour denoise", kColourNlmDenoise, typical<kColourNlmDenoise>,
     {14841631806670552793ull, 15011644508294336871ull, 4009997062998500319ull, 7579321153359573383ull,
      15394520524147974097ull, 9891637597916615807ull, 7288702432387227258ull}},
    {"colour denoise blended", kColourNlmDenoise, typicalBlended<kColourNlmDenoise, 3>,
     {14841631806670552793ull, 15011644508294336871ull, 4009997062998500319ull, 7579321153359573383ull,
      15394520524147974097ull, 9891637597916615807ull, 4925642520555916281ull}},
    {"colour sharpen blended", kColourNlmSharpen, typicalBlended<kColourNlmSharpen, 3>,
     {14841631806670552793ull, 1707334106695935308ull, 12855849176555201488ull, 4517455492846808475ull,
      14453837292966932811ull, 7386990034205363268ull, 15288123162597890083ull}},
    {"snow bright blended", kSnow, snowBrightBlended,
     {18062310453843768084ull, 6437748762875287292ull, 17301194190494515549ull, 12572828217357834207ull,
      8531940877928816999ull, 11731669505965676425ull, 765133196043898118ull}},
    {"snow faint", kSnow, snowFaint,
     {18062310453843768084ull, 6437748762875287292ull, 6437748762875287292ull, 2014800876377591286ull,
      18050337256641967077ull, 2869381983734298625ull, 13935188932661496390ull}},
    {"median half, panorama", "MP_calcPixelDeNoiseMedian", panorama<medianHalf>,
     {14841631806670552793ull, 2991879571330542781ull, 17571608110290403059ull, 17523821068699034119ull,
      7053575935033445279ull, 10061104525870474216ull, 8612198792222261603ull}},
    {"median full, panorama", "MP_calcPixelDeNoiseMedian", panorama<medianFull>,
     {14841631806670552793ull, 10157789926003309063ull, 8613160114658873979ull, 16084392877258085703ull,
      1934347252844480084ull, 6530976711155816905ull, 15866283526308449135ull}},
    {"median blended, panorama", "MP_calcPixelDeNoiseMedian", panorama<medianBlended>,
     {14841631806670552793ull, 5095061298644799839ull, 16706322316315929509ull, 6995365540247036223ull,
      8664278246038265267ull, 3874555903033425997ull, 7343030823517748821ull}},
    {"local contrast preset, panorama", "MP_calcPixelLocalContrast", panorama<localContrastPreset>,
     {14841631806670552793ull, 10918344904633761884ull, 11654619386642257880ull, 5393110303876516423ull,
      7100063779660227600ull, 9231369172463846539ull, 12271308153772266906ull}},
    {"local contrast blended, panorama", "MP_calcPixelLocalContrast", panorama<localContrastBlended>,
     {14841631806670552793ull, 10918343805122322898ull, 17799096435522359618ull, 10330053132130769107ull,
      5482141138406463174ull, 8167404521507030189ull, 17182401952433548389ull}},
    {"masked local contrast blended", kMaskLocalContrast, typicalBlended<kMaskLocalContrast, 8>,
     {14841631806670552793ull, 5500721040378275282ull, 1348342800216878239ull, 2693039022591820283ull,
      11555257954837636384ull, 5460900128708991313ull, 735646253420968176ull}},
    {"structure cloth", kStructureCloth, typical<kStructureCloth>,
     {6284124871453242845ull, 15140252950469304934ull, 11310885071542787781ull, 9412896452205011713ull,
      10213402872251868916ull, 7983477265416289046ull, 12600462525427285466ull}},
    {"structure cloth blended", kStructureCloth, typicalBlended<kStructureCloth, 4>,
     {6284124871453242845ull, 15140252950469304934ull, 11310885071542787781ull, 9412896452205011713ull,
      10213402872251868916ull, 8401678784471964828ull, 11138265510160094349ull}},
    {"structure crack", kStructureCrack, typical<kStructureCrack>,
     {5655525855370046753ull, 13717532836359128241ull, 14708283707451545807ull, 11877952254820465099ull,
      15469651738295090989ull, 17496676768238739011ull, 13208064406660429780ull}},
    {"structure linen", kStructureLinen, typical<kStructureLinen>,
     {4529770664190189609ull, 11359261915303170313ull, 10246562908821888454ull, 13018061270634383788ull,
      11259895036478665226ull, 13581749560012749847ull, 1691250013655566046ull}},
    {"structure paper", kStructurePaper, typical<kStructurePaper>,
     {10155534124844073142ull, 1236236725612348644ull, 17219648172741535221ull, 12753046106822603949ull,
      1283142623722771512ull, 1277014060127649324ull, 4238119941160245125ull}},
    {"structure paper blended", kStructurePaper, typicalBlended<kStructurePaper, 4>,
     {10155534124844073142ull, 1236236725612348644ull, 17219648172741535221ull, 12753046106822603949ull,
      1283142623722771512ull, 1277014060127649324ull, 775317777699922864ull}},
    {"glass structure", kGlasStruct, typical<kGlasStruct>,
     {16685462342221262707ull, 17288287984099019505ull, 12297789029239415605ull, 18288523692161252346ull,
      7953788866824853268ull, 15144281005595792306ull, 14009570390714298854ull}},
    {"glas struct blended", kGlasStruct, typicalBlended<kGlasStruct, 3>,
     {16685462342221262707ull, 17288287984099019505ull, 12297789029239415605ull, 18288523692161252346ull,
      7953788866824853268ull, 9474079093296363027ull, 7823165471109731288ull}},
    {"structure projection", kStructureProjection, typical<kStructureProjection>,
     {14306990159550071274ull, 17240862565856697481ull, 4650350856979269676ull, 17726665204015699798ull,
      7237758941509634799ull, 14470940606311927914ull, 15734250112174230771ull}},
    {"structure projection blended", kStructureProjection, typicalBlended<kStructureProjection, 4>,
     {14306990159550071274ull, 17240862565856697481ull, 4650350856979269676ull, 17726665204015699798ull,
      7237758941509634799ull, 3713721593059150693ull, 14633125475798105631ull}},
    {"tilt fog", kTiltFog, typical<kTiltFog>,
     {2709695476980175784ull, 1275976600845610715ull, 17687540369476937740ull, 5810463938235988286ull,
      8729834380940069978ull, 9568981974105475933ull, 10435992200570968038ull}},
    {"tilt fog blended", kTiltFog, typicalBlended<kTiltFog, 6>,
     {2709695476980175784ull, 1275976600845610715ull, 17687540369476937740ull, 5810463938235988286ull,
      8729834380940069978ull, 13419582906169870422ull, 11960395809595467791ull}},
    {"colour clouds", kColourClouds, typical<kColourClouds>,
     {11859805746336191903ull, 487968655125947856ull, 9051276591463319629ull, 11065094362911241949ull,
      1190790538718170203ull, 16386702667844590821ull, 10676025262164515177ull}},
    {"colour clouds blended", kColourClouds, typicalBlended<kColourClouds, 3>,
     {565793825688056534ull, 10353504848689158947ull, 10570255582195795613ull, 7735547246109386170ull,
      14482470233694352591ull, 5849762612841957116ull, 11536747204913073744ull}},
    {"colour clouds, panorama", kColourClouds, panorama<typical<kColourClouds>>,
     {11859805746336191903ull, 5803082033601590147ull, 14598471978680694896ull, 12497579407011002915ull,
      10483431718771101429ull, 1411565807889783663ull, 5362403382990132743ull}},
    {"banding", kBanding, typical<kBanding>,
     {14841631806670552793ull, 10493653804956751301ull, 13247614363606003154ull, 10570730365532815790ull,
      2605012218479922791ull, 4116394812129981742ull, 15605858860133354146ull}},
    {"banding blended", kBanding, typicalBlended<kBanding, 3>,
     {14841631806670552793ull, 2128488165505914081ull, 321459326542934616ull, 12301411549019513048ull,
      11459678075768757541ull, 6341811404608159327ull, 11756312936825945968ull}},
    {"banding, panorama", kBanding, panorama<typical<kBanding>>,
     {14841631806670552793ull, 9465520468852624723ull, 16605557829493374099ull, 6753708533838801114ull,
      6802449147532696921ull, 8030593800031068483ull, 3723309153219685299ull}},
    {"chroma denoise", kChromaDenoise, typical<kChromaDenoise>,
     {11857006389731334372ull, 9684141426842994908ull, 11841753810892966961ull, 11036856444635866547ull,
      11407117290993035509ull, 17898285397790769693ull, 1795187964002716182ull}},
    {"chroma denoise blended", kChromaDenoise, typicalBlended<kChromaDenoise, 3>,
     {18136939614072997018ull, 15315968577373655895ull, 935929120368047980ull, 9969038269483091605ull,
      3551639276793539740ull, 5829279113049692838ull, 13948362452040528569ull}},
    {"chroma denoise, panorama", kChromaDenoise, panorama<typical<kChromaDenoise>>,
     {11857006389731334372ull, 6468637165392507941ull, 11841753810892966961ull, 6602390815904120355ull,
      11060305693832362902ull, 15358995551753812712ull, 17244894291272882373ull}},
    {"flatten", kFlatten, typical<kFlatten>,
     {565793825688056534ull, 9465520468852624723ull, 2166556387011146520ull, 3440189983373543316ull,
      6603918547717480137ull, 4697408244692065382ull, 3585418986944728265ull}},
    {"flatten blended", kFlatten, typicalBlended<kFlatten, 3>,
     {3211561850347045616ull, 9465520468852624723ull, 1992770143644814453ull, 4993802219367275436ull,
      11202992232523614661ull, 13455335663811883448ull, 10538307221585678014ull}},
    {"flatten, panorama", kFlatten, panorama<typical<kFlatten>>,
     {565793825688056534ull, 9465520468852624723ull, 12467195738614087147ull, 3440189983373543316ull,
      6802449147532696921ull, 13132363825009481746ull, 8353820263910241399ull}},
};

// One test per case: the operator tests' shards deal out tests, and the
// cases together take as long as a few operators' tests.
class PinnedSizes : public COperatorTest, public ::testing::WithParamInterface<int>
{
protected:
    // The engine start forgets filled texture slots without freeing them, and
    // the operator properties, which run before these cases, fill them.
    static void SetUpTestSuite()
    {
        // Has to stand before the engine start, which would otherwise lose the slots. GoogleTest
        // calls this function once before the suite's first case and not before each one, so
        // whatever a case changes in the engine must be undone in TearDown.
        MP_UI_FreeTexturesData();
        MP_UI_Init("", MP_UI_GetIdealThreadCount());
    }
    // The spot structure fills texture slots, which a later engine start
    // would drop without freeing.
    void TearDown() override
    {
        // The resets live here and not at the end of the test because a failing ASSERT leaves the
        // test body at once, while TearDown still runs. Without them the next test in the process
        // would inherit 8 threads, or fewer after an early exit, and perhaps panorama mode.
        MP_UI_SetIdealThreadCount(m_threads);
        MP_UI_SetPanoramaMode(0);
        MP_UI_FreeTexturesData();
        COperatorTest::TearDown();
    }
    // Read while the fixture is constructed, before the test body sets a count of its own.
    // GoogleTest builds a new fixture for each case, so this holds the count that the case found
    // and TearDown can put back.
    const int m_threads = MP_UI_GetIdealThreadCount();
};

// For each size and thread count the operator runs twice: into a second picture, whose checksum is
// compared with the table, and then in place, which must match the first run. Sizes lie in the
// outer loop so that one source picture serves all thread counts.
TEST_P(PinnedSizes, EverySizeAndThreadCountGivesTheEarlierResult)
{
    const SPinnedCase &c = kCases[GetParam()];
    for (int s = 0; s < kSizeCount; ++s) {
        // Never written to: the first run only reads it and the second works on a copy, so all
        // thread counts start from identical pixels.
        const CPicture src = PhotoLikePicture(kSizes[s].width, kSizes[s].height);
        for (const int threads : kThreads) {
            // Adds case, size and thread count to any failure below, since the checksums alone
            // would not tell which of the 21 combinations went wrong.
            SCOPED_TRACE(testing::Message() << c.name << ", " << kSizes[s].width << " x " << kSizes[s].height
                                            << ", " << threads << " threads");
            MP_UI_SetIdealThreadCount(threads);
            // Filled in anew for each run, because m_params is shared by all runs of the case and
            // nothing should depend on what an earlier one left in it. For the panorama cases this
            // call also sets the mode.
            c.settings(&m_params);
            CPicture dst(src.width, src.height);
            {
                // The flag is true for the passes with one thread. The braces end this object's
                // life right after the run, before the checksum is taken.
                const CUnrecordedSingleThreadRun unrecorded(threads == 1);
                // ASSERT, because the picture of a run that reports an error is not worth a
                // checksum; it ends the whole case, with its remaining sizes.
                ASSERT_EQ(RunOperator(c.kernel, src, dst, m_params), 0);
            }
            const uint64_t sum = PictureChecksum(dst);
            // EXPECT, so a mismatch does not stop the loops. The pattern of failures helps to find
            // the cause: all thread counts wrong at one size points to the loop, only 3 and 8 to
            // the split among threads.
            EXPECT_EQ(sum, c.checksum[s]);
            // In place, the road the document pipeline takes.
            CPicture same = src;
            // Set up again, so that the run in place has the same settings as the one before it
            // even if that run altered them.
            c.settings(&m_params);
            {
                const CUnrecordedSingleThreadRun unrecorded(threads == 1);
                ASSERT_EQ(RunOperatorInPlace(c.kernel, same, m_params), 0);
            }
            // Compared with the run above and not with the table. If both runs change alike, only
            // the check against the table fails; if this one fails by itself, the operator reads
            // pixels it has already overwritten or treats the two calls differently.
            EXPECT_EQ(PictureChecksum(same), sum) << "in place";
        }
    }
}

// Taken from the table itself, so a new row in kCases becomes a test without any other change.
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

// The case's name in letters, digits and underscores, as GoogleTest wants it.
std::string caseName(const ::testing::TestParamInfo<int> &info)
{
    // The parameter is an index into kCases, so the readable name has to be looked up. "RAW
    // geometry no lens, fit" becomes RAW_geometry_no_lens__fit, with two underscores for the comma
    // and the space.
    std::string name;
    for (const char *c = kCases[info.param].name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Range leaves out its end, so the indices run from 0 to kCaseCount - 1 and GetParam never points
// past the table. The names come from caseName and not from the index, so inserting a row does not
// rename the other tests.
INSTANTIATE_TEST_SUITE_P(Cases, PinnedSizes, ::testing::Range(0, kCaseCount), caseName);

} // namespace pinnedsizes
