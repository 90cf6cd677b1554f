#pragma once
// The operator test kit: one table of every registered operator with its
// neutral settings and traits, the pictures the property tests run on, and
// the road every operator test takes (the OpenCL manager, which completes the
// record as the application does).

#include "engine/core/MP_params.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct SOperatorEntry
{
    const char *kernel;                 // kernel name of the dispatcher
    void (*neutral)(MP_Params *p);      // settings that leave every picture as it is (tolerance below)
    void (*active)(MP_Params *p);       // typical settings that change a textured picture
    void (*widest)(MP_Params *p);       // settings whose window reaches furthest; null: the active ones
    int identityTolerance;              // largest channel difference the neutral settings may leave
    int layerRow;                       // the row with the layer method and opacity; -1: none (nor shapes)
    int neutralBlendTolerance;          // full task at a normal blend against the reduced or split task
    int allocationFailureResult;        // what the entry returns when its buffers cannot be had
    bool keepsFlat;                     // the active settings leave a flat picture as it is
    bool inPlace;                       // source and destination may be the same picture
    bool mustRunInPlace;                // source and destination must be the same picture
    bool readsDestination;              // the destination is also an input: it must hold the picture
    bool sourceIgnored;                 // only the destination is read; the source argument is not
    bool panoramaWraps;                 // in panorama mode a roll of the columns rolls the result
    bool allocatesNothing = false;      // needs no buffer, so a refused allocation changes nothing
    // The full task clamps a boosted channel before its final mix and the
    // neutral-blend task after it, as the operator's formulas say; the two
    // then differ wherever a channel leaves 0..1, and the operator's own
    // tests compare each task with its reference instead.
    bool fullTaskClampsFirst = false;
    // Writes a weight map, not a picture: one 16-bit weight 1..65535 per
    // pixel in the first width x height values of the destination (the rest
    // of the kit's picture stays as it was). Such an operator has no neutral
    // settings, no layer row and never runs in place.
    bool weightMap = false;
    // Stem of the texture family the operator reads (tools/texturemaker.h);
    // the kit fills its slots in memory before every run. Null: none.
    const char *textures = nullptr;
    // The result varies across the frame even on a flat picture: it depends on
    // where a pixel lies (vignette, lens, a fading reflection, a frame or
    // border) or the operator draws a structure of its own (grain, generated
    // pictures). A flat picture need not stay flat.
    bool positional = false;
    // Blends the destination's processed picture with an unprocessed one
    // given as the source: the kit's picture is put into the destination as
    // the processed picture, and the source argument is this function of it.
    void (*unprocessed)(CPicture &picture) = nullptr;
    // The effect grows from the top row to the bottom: a flat picture stays
    // flat along each row only.
    bool rowGradient = false;
};

// Names the entry in test output.
inline void PrintTo(const SOperatorEntry &entry, std::ostream *os) { *os << entry.kernel; }

// Every operator the kit knows; every operator the engine registers has an
// entry (a test checks it).
const std::vector<SOperatorEntry> &OperatorEntries();

// The entries of operator groups kept in files of their own (operatorkit_*.cpp).
std::vector<SOperatorEntry> EdgeEntries();
std::vector<SOperatorEntry> GradientEntries();
std::vector<SOperatorEntry> Sharpen3x3Entries();
std::vector<SOperatorEntry> KernelSharpenEntries();
std::vector<SOperatorEntry> SoftDetailEntries();
std::vector<SOperatorEntry> NLMSharpenEntries();
std::vector<SOperatorEntry> NLMDenoiseEntries();
std::vector<SOperatorEntry> AverageDenoiseEntries();
std::vector<SOperatorEntry> MorphologyEntries();
std::vector<SOperatorEntry> MedianEntries();
std::vector<SOperatorEntry> SmoothEntries();
std::vector<SOperatorEntry> WindowDenoiseEntries();
std::vector<SOperatorEntry> SkySmoothEntries();
std::vector<SOperatorEntry> HDRTableEntries();
std::vector<SOperatorEntry> HDRWindowEntries();
std::vector<SOperatorEntry> HDRDetailEntries();
std::vector<SOperatorEntry> FocusStackEntries();
std::vector<SOperatorEntry> ToneMappingEntries();
std::vector<SOperatorEntry> ToneMappingIterEntries();
std::vector<SOperatorEntry> GeometryEntries();
std::vector<SOperatorEntry> BlurEntries();
std::vector<SOperatorEntry> WarpEntries();
std::vector<SOperatorEntry> LightEffectEntries();
std::vector<SOperatorEntry> ColourToneEntries();
std::vector<SOperatorEntry> ColourBlendEntries();
std::vector<SOperatorEntry> ArtisticEntries();
// The drawings, reliefs and paintings, part of ArtisticEntries().
std::vector<SOperatorEntry> DrawingEntries();
std::vector<SOperatorEntry> StructureTextureEntries(); // part of ArtisticEntries()
// Posterize, pop art, dithering, the C64 look, oil paint and polygons, part of ArtisticEntries().
std::vector<SOperatorEntry> PosterizeEntries();
std::vector<SOperatorEntry> HueEntries();

// The entry of one kernel; fails the test when the kit does not know it.
const SOperatorEntry &OperatorEntry(const std::string &kernel);

// A record as the application fills it before its own rows: everything 0,
// loopstep 1, Rec. 601 weights, full preview scale, layer row at normal 100 %.
void SetOperatorDefaults(MP_Params *p, int layerRow);

// A six-point curve through (0.2 i, y), i = 0..5, in the given row: flat at y.
void SetCurve(MP_Params *p, int row, float y);

// Fills the slots of the texture family with the texture maker's pictures,
// unless they already hold them. False when a slot's memory was refused.
bool FillKitTextures(const char *stem);
// The progress values the engine reported since the list was last cleared,
// for the tests of an operator's reporting cadence; RecordProgress is the
// sink (MP_SetProgressSink) that appends to it.
std::vector<float> &RecordedProgress();
void RecordProgress(int, float progress);
// Runs the kernel by name with progress from 0 to 1 into RecordedProgress,
// cleared first; returns the kernel's result.
int RunRecordingProgress(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p);

// The shape value (first value of the row after the layer row) of an active
// shape of no listed type: the operator runs its full task at weight 1.
constexpr float kShapeFull = 3.0f;

// Runs the kernel through OpenCLManager::executeKernel (progress off); a
// weight-map kernel is given 2 destination bytes per pixel, and the texture
// slots of a kernel that reads textures are filled first.
int RunOperator(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p);
int RunOperatorInPlace(const char *kernel, CPicture &picture, MP_Params &p);
// Runs an entry on src into dst the way its traits ask: an operator that
// reads its destination (or only its destination) gets dst filled with src
// first, one that must run in place runs on dst alone.
int RunEntry(const SOperatorEntry &entry, const CPicture &src, CPicture &dst, MP_Params &p);

// Fixtures. All are seeded and deterministic.
CPicture FlatPicture(int w, int h, uint16_t r, uint16_t g, uint16_t b);
CPicture RampPicture(int w, int h);
CPicture CheckerPicture(int w, int h);
CPicture NoisePicture(int w, int h, unsigned seed);
CPicture PhotoLikePicture(int w, int h); // smooth shading, an edge and noise
CPicture EveryValuePicture();             // 256 x 256: all 65,536 values, grey

// The column v of a panorama n columns wide, wrapped into 0 .. n-1 (also
// for negative v), as the operators' panorama mode reads its neighbours.
inline int WrapIndex(int v, int n) { return ((v % n) + n) % n; }

// The picture as the operators write a pixel they keep (MP_WriteSourcePixel).
CPicture KeptPixels(const CPicture &src);

// The picture rolled right by k columns (wrapping).
CPicture RollColumns(const CPicture &picture, int k);
// The same for a weight map held in the first width x height values.
CPicture RollMapColumns(const CPicture &picture, int k);
// Largest channel difference of two pictures of one size.
int MaxDifference(const CPicture &a, const CPicture &b);

// Restores everything process-wide an operator test may change: thread
// count, progress state, panorama mode, cancel request, allocation refusal.
class COperatorStateGuard
{
public:
    COperatorStateGuard();
    ~COperatorStateGuard();
    COperatorStateGuard(const COperatorStateGuard &) = delete;
    COperatorStateGuard &operator=(const COperatorStateGuard &) = delete;

private:
    CEngineStateGuard m_engine;
    int m_panorama;
    int m_cancel;
};

// The frame of an operator test: the engine's operators registered once, the
// engine state restored and its scratch buffer freed after each test, and the
// parameter record the test fills.
class COperatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void TearDown() override;
    // Runs the kernel on src into a new picture and expects success.
    CPicture run(const char *kernel, const CPicture &src);

    MP_Params m_params;
    COperatorStateGuard m_state;
};

} // namespace testsupport
