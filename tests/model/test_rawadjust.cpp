// The RAW adjustment chain: which steps run with which rows, weights and
// progress, the settings it changes and restores, bad values and failing
// operators, the series walk and the painter's masks; and the real chain
// against its operators run one by one.

#include "modeltestsupport.h"
#include "rawadjustfixtures.h"
#include "seriesfixtures.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spdata.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/rawmoduledata.h"
#include "model/serieshost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using S = SRawModuleData;

using rawadjustfixtures::EveryStep;
using rawadjustfixtures::Neutral;

// Kernel names in the order the chain calls them for EveryStep(), 27 in all. Other tests address
// calls by position in this list: 0 and 1 are the two noise passes, 8 white balance, 18 clarity,
// 19 micro detail, 22 the palette, 25 the geometry and 26 the sharpening. Inserting or moving an
// entry shifts those numbers, and kEveryStepGeometryRows has to change at the same place.
const std::vector<std::string> kEveryStepKernels = {
    "MP_calcPixelDeNoiseLumHD",      "MP_calcPixelDeNoiseLumHD",       "MP_calcPixelColorClouds",
    "MP_calcPixelDeNoiseBanding",    "MP_calcPixelLocalContrast",      "MP_calcPixelLocalContrast",
    "MP_calcPixelDeNoiseMedian",     "MP_calcPixelColorTemperature",   "MP_calcPixelWhitebalance",
    "MP_calcPixelChromaticZoom",     "MP_calcPixelChromaticAberration", "MP_calcPixelColorBalance",
    "MP_calcPixelBWcorrection",      "MP_calcPixelWeighedBW",          "MP_calcPixelBasicTools",
    "MP_calcPixelDynamicLuminance",  "MP_calcPixelLightShadow",        "MP_calcPixelmanualbwpoint",
    "MP_calcPixelLocalContrast",     "MP_calcPixelLocalContrast",      "MP_calcPixelColorVibrance",
    "MP_calcPixelColorIntensity",    "MP_calcPixelColorPalette",       "MP_calcPixelColorLightShadow",
    "MP_calcPixelVignette",          "MP_calcPixelRAWGeometry",        "MP_calcPixelHDLumSharpen",
};

// The geometry row of each call of kEveryStepKernels (-1: none).
const int kEveryStepGeometryRows[] = {4, 4, 4, 4, 4, 4, 3, 3, 2, 6, 3, 4, 9, 2,
                                      5, 3, 5, 3, 4, 4, 3, 3, 9, 3, 6, -1, 4};

// Snapshot of one operator call, taken on entry. It holds the arguments together with the engine's
// global state at that moment, because the chain changes that state for the run and puts it back
// before a test could look at it.
struct SCall
{
    std::string name;
    // True when source and destination were the same pointer.
    bool inPlace = false;
    int category = 0;
    float start = 0, delta = 0;
    bool upload = false, readBack = false;
    // The -1 here and in kernelOutput differs from the 0, 1 and 2 the tests work with, so a value
    // that was never filled in cannot pass for a real one.
    int panorama = -1;
    int kernelOutput = -1;
    float lum[3] = {};
    MP_Params record;
};

// Stands in for the real operators. It computes no picture; it stores what it was asked to do and
// can then fail, cancel, throw or disturb shared state as the test has set it up.
class CRecordingExecutor : public IKernelExecutor
{
public:
    // The order inside matters: the call is recorded first, then the throw and the cancel are
    // checked, then the side effects run and last the result code is chosen. So a call that throws
    // or cancels still appears in calls, but leaves the record and the engine weights as they
    // were.
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned,
                      unsigned, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        SCall call;
        call.name = name;
        call.inPlace = src == dst;
        call.category = category;
        call.start = start;
        call.delta = delta;
        call.upload = upload;
        call.readBack = readBack;
        call.panorama = MP_UI_GetPanoramaMode();
        call.kernelOutput = MP_UI_GetShowExecuteKernelOutput();
        MP_UI_GetLuminanzConvRGB(&call.lum[0], &call.lum[1], &call.lum[2]);
        // Copied before the scramble below overwrites the rows, so tests see what the chain passed
        // in and not what the operator left behind.
        call.record = *p;
        calls.push_back(call);
        // Zero-based position of this call since calls was last cleared. With throwAt or cancelAt
        // at 2, the third call is the one that stops, and calls then holds three entries.
        const int index = static_cast<int>(calls.size()) - 1;
        if (index == throwAt)
            throw std::runtime_error("operator failed");
        if (index == cancelAt)
            return MP_RESULT_CANCELLED;
        // Simulates an operator that dirties what it shares with the chain. A later step that
        // relies on a zero row or on the configured luminance weights must set them again itself,
        // otherwise the recorded call shows 7 or 1/3.
        if (scramble) {
            // What an operator leaves behind in the record and the engine.
            for (auto &row : p->p)
                for (float &v : row)
                    v = 7.0f;
            MP_UI_SetLuminanzConvRGB(1.0f, 1.0f, 1.0f);
        }
        if (touch)
            for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; ++i)
                dst[i] = static_cast<uint16_t>(dst[i] + 1);
        // The comparison is by text, since failName is a std::string. The -1 is an ordinary
        // failure, not a cancel: the chain logs it and continues with the next step.
        return name == failName ? -1 : 0;
    }
    // Reduces the recorded calls to their names, so that a whole run can be compared with an
    // expected list in one check.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SCall &c : calls)
            names.push_back(c.name);
        return names;
    }
    // Grows over all runs of one test; a test that runs the chain more than once clears it in
    // between, which also restarts the count for cancelAt and throwAt.
    std::vector<SCall> calls;
    std::string failName;
    // Index into calls, as is throwAt. Counting starts at 0, so -1 never matches.
    int cancelAt = -1;
    int throwAt = -1;
    bool scramble = false;
    bool touch = false;
};

// Puts the recording executor in place of the current one and remembers the global settings the
// tests change. Executor, luminance weights and series settings are process-wide, so whatever a
// test alters here would otherwise leak into the next one.
class RawAdjust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        // The registration returns the executor that was active before; TearDown needs it to undo
        // the swap.
        m_previous = PostProcessingSeams::RegisterExecutor(&executor);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // Read before any test runs the chain, which sets these weights itself.
        MP_UI_GetLuminanzConvRGB(&m_lum[0], &m_lum[1], &m_lum[2]);
        m_settings = SeriesSettings();
        // Three 16-bit values per pixel, the same w * h * 3 layout the executor assumes.
        picture.assign(static_cast<size_t>(kW) * kH * 3, 0);
        seriesfixtures::FillPicture(picture.data(), kW, kH, seriesfixtures::Shifted(0, 0));
    }
    void TearDown() override
    {
        // If the default executor was active before, nullptr is registered instead of its pointer;
        // any other executor is put back as it was. This has to happen before the fixture is
        // destroyed, because the registered pointer refers to its member.
        PostProcessingSeams::RegisterExecutor(m_previous == PostProcessingSeams::DefaultExecutor() ? nullptr
                                                                                                   : m_previous);
        // Removes the filter that the test for absent operators installs; its lambda would
        // otherwise keep hiding the palette kernel.
        CPostProcessing::SetKernelAvailability(nullptr);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        MP_UI_SetLuminanzConvRGB(m_lum[0], m_lum[1], m_lum[2]);
        SetSeriesSettings(m_settings);
        MP_SetAllocationRefusal(nullptr);
    }
    // Source and destination are the same buffer, so the chain works in place. With start 0 and
    // scale and divisor 1, a run covers the whole progress range from 0 to 1.
    bool Run(const SRawModuleData &d, int category = 22, float start = 0.0f, float scale = 1.0f,
             float divisor = 1.0f)
    {
        return series.CalcRAWAdjustOnBuffer(d.m_RawAdjust, kW, kH, picture.data(), picture.data(), category, start,
                                            scale, divisor);
    }

    static constexpr unsigned kW = 64;
    static constexpr unsigned kH = 48;
    CRecordingExecutor executor;
    CExposureSeries series{false};
    std::vector<uint16_t> picture;

private:
    IKernelExecutor *m_previous = nullptr;
    float m_lum[3] = {};
    SSeriesSettings m_settings;
};

// ---------------------------------------------------------------------------
// Which steps run

TEST_F(RawAdjust, StepsRunOnlyForValuesOffTheirNeutral)
{
    // One row of the table: the values to change on a neutral record and the exact kernel calls
    // that must follow, in order. An empty list means that no operator may run.
    struct SCase
    {
        const char *what;
        std::vector<std::pair<S::EValueFloat, float>> values;
        std::vector<std::string> kernels;
    };
    // The pairs sit on either side of a tolerance. Colour intensity 0.5009 is 0.0009 off 0.5 and
    // is ignored. Lens and rotation react to 0.0005, while vertical needs more: 0.5005 does
    // nothing and 0.502 runs. White balance looks at the difference between its channels, so 0.7
    // for all three runs nothing although each is away from 0.5.
    const SCase cases[] = {
        {"neutral", {}, {}},
        {"only an FX value", {{S::eFX_FOG, 0.7f}}, {}},
        {"below the tolerance", {{S::eCOLOR_INTENSITY, 0.5009f}}, {}},
        {"white balance all equal", {{S::eWHITEBALANCE_RED, 0.7f}, {S::eWHITEBALANCE_GREEN, 0.7f},
                                     {S::eWHITEBALANCE_BLUE, 0.7f}}, {}},
        {"white balance one off", {{S::eWHITEBALANCE_BLUE, 0.6f}}, {"MP_calcPixelWhitebalance"}},
        {"white point 0.9985", {{S::eEXPOSE_WHITEPOINT, 0.9985f}}, {"MP_calcPixelmanualbwpoint"}},
        {"lens 0.5005", {{S::eDISTORTION_LENS, 0.5005f}}, {"MP_calcPixelRAWGeometry"}},
        {"rotation 0.5005", {{S::eDISTORTION_ROTATE, 0.5005f}}, {"MP_calcPixelRAWGeometry"}},
        {"vertical 0.5005", {{S::eDISTORTION_VERTICAL, 0.5005f}}, {}},
        {"vertical 0.502", {{S::eDISTORTION_VERTICAL, 0.502f}}, {"MP_calcPixelRAWGeometry"}},
        {"noise", {{S::eDENOISE_NOISE, 0.3f}}, {"MP_calcPixelDeNoiseLumHD", "MP_calcPixelDeNoiseLumHD"}},
        {"smoothing", {{S::eDENOISE_SMOOTH, 0.3f}}, {"MP_calcPixelLocalContrast", "MP_calcPixelLocalContrast"}},
        {"clarity", {{S::eDETAIL_CLARITY, 0.4f}}, {"MP_calcPixelLocalContrast"}},
        {"vignette", {{S::eDISTORTION_VIGNETTE, 0.7f}}, {"MP_calcPixelVignette"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        SRawModuleData d = Neutral();
        for (const auto &[v, x] : c.values)
            d.SetValue(v, x);
        // The executor lives as long as the test, so without this the names of earlier cases would
        // add up.
        executor.calls.clear();
        const std::vector<uint16_t> before = picture;
        EXPECT_TRUE(Run(d));
        EXPECT_EQ(executor.Names(), c.kernels);
        // Progress must end at 1 even when no step had anything to do.
        EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 1.0f);
        if (c.kernels.empty()) {
            EXPECT_EQ(picture, before);
        }
    }
}

TEST_F(RawAdjust, NeutralRecordCopiesTheSourceAndNothingElse)
{
    // Filled with zeros, so that equality with the picture at the end can only come from the copy.
    std::vector<uint16_t> destination(picture.size(), 0);
    EXPECT_TRUE(series.CalcRAWAdjustOnBuffer(Neutral().m_RawAdjust, kW, kH, picture.data(), destination.data(), 22,
                                             0, 1, 1));
    EXPECT_TRUE(executor.calls.empty());
    EXPECT_EQ(destination, picture);
    // A null buffer stops at once, after the progress reset.
    MP_UI_SetGlobalCalculationProgress(0.5f);
    // The record would run every step, yet no operator is called and the result is still true.
    // Progress was set to 0.5 beforehand, so the 0 checked next shows that the reset took place
    // and that the run did not go on to report 1.
    EXPECT_TRUE(series.CalcRAWAdjustOnBuffer(EveryStep().m_RawAdjust, kW, kH, nullptr, destination.data(), 22, 0, 1,
                                             1));
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.0f);
    EXPECT_TRUE(executor.calls.empty());
}

TEST_F(RawAdjust, EveryStepRunsInOrderInPlaceWithItsGeometryRowCleared)
{
    // Each operator now fills all rows with 7. A row that is zero at a later call was therefore
    // cleared for that very step and is not merely left over from the start.
    executor.scramble = true;
    EXPECT_TRUE(Run(EveryStep()));
    ASSERT_EQ(executor.Names(), kEveryStepKernels);
    for (size_t i = 0; i < executor.calls.size(); ++i) {
        const SCall &c = executor.calls[i];
        SCOPED_TRACE(c.name + " #" + std::to_string(i));
        EXPECT_TRUE(c.inPlace);
        EXPECT_TRUE(c.upload);
        EXPECT_TRUE(c.readBack);
        EXPECT_EQ(c.category, 22);
        EXPECT_EQ(c.kernelOutput, 0);
        // The row an operator reads its geometry from differs by kernel, for example row 4 for the
        // noise passes and row 9 for the palette. The value -1 marks the geometry step itself,
        // whose rows carry the distortion and must not be checked for zero.
        const int row = kEveryStepGeometryRows[i];
        if (row < 0)
            continue;
        for (float v : c.record.p[row]) {
            ASSERT_EQ(v, 0.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Rows

TEST_F(RawAdjust, RowsOfTheSteps)
{
    // Starts from EveryStep() so that all 27 calls happen and the fixed indices below hold, then
    // overrides the values whose conversion is checked. The 0.3 and 0.55 that appear without being
    // set here come from that fixture.
    SRawModuleData d = EveryStep();
    d.SetValue(S::eDENOISE_QUALITY, 1.0f);
    d.SetValue(S::eCOLOR_CA_GREEN, 0.8f);
    d.SetValue(S::eDETAIL_CLARITY, 1.0f);
    d.SetValue(S::eDETAIL_CLARITY_SHADOWS, 0.2f);
    d.SetValue(S::eDETAIL_CLARITY_MIDTONES, 0.6f);
    d.SetValue(S::eDETAIL_CLARITY_LIGHTS, 0.9f);
    d.SetValue(S::eDETAIL_MICRODETAIL, 0.2f);
    d.SetValue(S::eDISTORTION_ZOOM, 0.6f);
    d.SetValue(S::eDISTORTION_TRAPEZH, 0.3f);
    d.SetValue(S::eDISTORTION_AUTOFIT, true);
    ASSERT_TRUE(Run(d));
    // An assertion and not an expectation, because the code below indexes calls up to 26 and would
    // read past the end if a step were missing.
    ASSERT_EQ(executor.calls.size(), kEveryStepKernels.size());
    const auto &calls = executor.calls;
    // Noise and sharpening strengths scale with the square root of the preview factor. It is taken
    // from the recorded call, so the test does not depend on which factor the chain computed.
    const float sq = std::sqrt(calls[0].record.previewscalingfactor);
    // Noise with quality 1: min(1.001, 1) and half of it.
    EXPECT_FLOAT_EQ(calls[0].record.p[0][0], std::pow(0.3f, 1.2f) * sq);
    EXPECT_FLOAT_EQ(calls[0].record.p[1][0], 1.0f);
    // The second noise pass has about a third of the first one's strength. For 0.3 the factor
    // 0.3^1.2 is about 0.236, so the passes get about 0.236 and 0.079, each times sq.
    EXPECT_FLOAT_EQ(calls[1].record.p[0][0], std::pow(0.3f, 1.2f) * 0.33333f * sq);
    EXPECT_FLOAT_EQ(calls[1].record.p[1][0], 0.5f);
    EXPECT_FLOAT_EQ(calls[0].record.p[3][1], 100.0f);
    EXPECT_FLOAT_EQ(calls[0].record.p[2][11], 1.0f);
    // Smoothing.
    EXPECT_FLOAT_EQ(calls[4].record.p[1][0], 0.25f - 0.1875f * std::pow(0.3f, 0.75f));
    // Hot pixels' curve.
    const float hot[12] = {0, 0, 0.2f, 0.8f, 0.4f, 1, 0.6f, 1, 0.8f, 0.8f, 1, 0};
    // The twelve numbers are six x, y pairs of a curve: it rises from (0, 0) through (0.2, 0.8) to
    // 1 between 0.4 and 0.6, and falls back in mirror image to (1, 0).
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(calls[6].record.p[1][i], hot[i]);
    // White balance, fringes, colour balance.
    EXPECT_FLOAT_EQ(calls[8].record.p[0][2], 0.55f);
    EXPECT_FLOAT_EQ(calls[8].record.p[0][3], 0.5f);
    EXPECT_FLOAT_EQ(calls[9].record.p[0][0], 0.8f);
    EXPECT_FLOAT_EQ(calls[9].record.p[2][0], 0.55f);
    EXPECT_FLOAT_EQ(calls[9].record.p[4][1], 0.5f);
    EXPECT_FLOAT_EQ(calls[11].record.p[0][0], 0.55f);
    // Brilliance from the picture's average luminance.
    EXPECT_GT(calls[13].record.p[0][0], 0.0f);
    // Gamma and contrast, dynamic brightness.
    EXPECT_FLOAT_EQ(calls[14].record.p[1][0], 0.6f);
    EXPECT_FLOAT_EQ(calls[14].record.p[2][0], 0.5f);
    EXPECT_FLOAT_EQ(calls[15].record.p[2][1], 200.0f * 0.1f);
    // Clarity 1 → 1 and its tone curve; micro detail below 0.25 unchanged.
    EXPECT_FLOAT_EQ(calls[18].record.p[1][0], 1.0f);
    // The y values of six curve points. The ends are the shadows 0.2 and the lights 0.9 as set
    // above; the points between come to 0.35, 0.65, 0.825 and 1.0.
    const float tone[6] = {0.2f, 0.2f + 0.15f, 0.6f + 0.05f, 0.6f + 0.225f, 1.0f, 0.9f};
    // The y values sit in the odd entries 1, 3 up to 11 of the row, each after its x value.
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(calls[18].record.p[2][2 * i + 1], tone[i]);
    EXPECT_FLOAT_EQ(calls[19].record.p[0][0], 0.1f);
    EXPECT_FLOAT_EQ(calls[19].record.p[1][0], 0.2f);
    // Vignette 0.3: v = -0.4.
    EXPECT_FLOAT_EQ(calls[24].record.p[0][0], 0.5f - 0.35f * std::pow(0.4f, 1.5f));
    EXPECT_FLOAT_EQ(calls[24].record.p[4][4], 1.0f);
    // Distortion rows.
    const MP_Params &g = calls[25].record;
    EXPECT_FLOAT_EQ(g.p[0][0], 0.55f);
    EXPECT_NEAR(g.p[4][0], 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(g.p[7][1], 0.5f);
    EXPECT_FLOAT_EQ(g.p[8][0], 1.0f);
    EXPECT_FLOAT_EQ(g.p[9][0], 0.7f);
    EXPECT_FLOAT_EQ(g.p[9][3], 0.5f);
    // Sharpen.
    EXPECT_FLOAT_EQ(calls[26].record.p[0][0], sq * 0.3f);
    EXPECT_FLOAT_EQ(calls[26].record.p[1][0], 1.0f);
}

TEST_F(RawAdjust, ClarityStrengthRisesFromNoChangeToFull)
{
    // Strength of the previous value in the loop; the values must stay in rising order for the
    // comparison to mean anything.
    float last = 0.0f;
    for (float v : {0.0f, 0.1f, 0.25f, 0.26f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        SRawModuleData d = Neutral();
        d.SetValue(S::eDETAIL_CLARITY, v);
        executor.calls.clear();
        Run(d);
        // When clarity is at its neutral no operator runs and there is no record to read, so 0.25
        // stands for "no change".
        const float strength = executor.calls.empty() ? 0.25f : executor.calls[0].record.p[1][0];
        if (v <= 0.25f) {
            // Up to 0.25 the setting is passed on as it is. Above it a different mapping applies,
            // and the check at 0.26 makes sure that it joins on without dropping below 0.25.
            EXPECT_FLOAT_EQ(strength, v);
        } else {
            EXPECT_GT(strength, last);
        }
        last = strength;
    }
    // The remapped part must still end at exactly full strength for the setting 1.
    EXPECT_FLOAT_EQ(last, 1.0f);
}

// ---------------------------------------------------------------------------
// Weights, progress and luminance weights

TEST_F(RawAdjust, ProgressSpansFollowTheStepWeights)
{
    // Two FX values are set that call no operator in this chain but still count in the total, so
    // the spans of the steps that do run must leave room for them.
    SRawModuleData d = Neutral();
    d.SetValue(S::eDENOISE_QUALITY, 1.0f);
    d.SetValue(S::eDENOISE_NOISE, 0.3f);
    d.SetValue(S::eFX_FOG, 0.4f);        // weight only
    d.SetValue(S::eFX_ND_TOP, 0.8f);     // weight only
    d.SetValue(S::eCOLOR_INTENSITY, 0.7f);
    // Starts at 0.1 with scale 0.5 and divisor 2, so spans and offsets are both half of their
    // share of the total.
    ASSERT_TRUE(Run(d, 22, 0.1f, 0.5f, 2.0f));
    ASSERT_EQ(executor.calls.size(), 3u);
    // Noise weighs 3086.98 of a total of 3379.18, a share of 0.9135. The first pass gets three
    // quarters of it: start 0.1, span 0.3426. The second starts at 0.4426 and spans 0.1142. Colour
    // intensity starts at 0.5568 and spans 0.0052. The remaining 0.038 up to 0.6 belongs to the
    // two FX weights.
    const float noise = 3.1f * 995.8f;
    const float total = noise + 219.5f + 37.3f + 35.4f;
    EXPECT_NEAR(executor.calls[0].start, 0.1f, 1e-6);
    EXPECT_NEAR(executor.calls[0].delta, 0.75f * noise / total * 0.5f, 1e-5);
    EXPECT_NEAR(executor.calls[1].start, 0.1f + 0.75f * noise / total / 2.0f, 1e-5);
    EXPECT_NEAR(executor.calls[1].delta, 0.25f * noise / total * 0.5f, 1e-5);
    EXPECT_NEAR(executor.calls[2].start, 0.1f + noise / total / 2.0f, 1e-5);
    EXPECT_NEAR(executor.calls[2].delta, 35.4f / total * 0.5f, 1e-5);
}

TEST_F(RawAdjust, LuminanceWeightsAreSetAtStartBeforeClarityAndBeforeSharpen)
{
    // The sum of the three weights is 1, so green is expected back as 0.7 unchanged.
    SSeriesSettings settings = SeriesSettings();
    settings.luminanceSlidersSet = true;
    settings.luminanceRed = 0.2f;
    settings.luminanceGreen = 0.7f;
    settings.luminanceBlue = 0.1f;
    SetSeriesSettings(settings);
    executor.scramble = true; // each operator leaves the weights at 1/3 each
    ASSERT_TRUE(Run(EveryStep()));
    ASSERT_EQ(executor.calls.size(), kEveryStepKernels.size());
    for (size_t i = 0; i < executor.calls.size(); ++i) {
        SCOPED_TRACE(executor.calls[i].name + " #" + std::to_string(i));
        // Calls 0, 18 and 26 see the configured weights again. All others see what the operator
        // before them left, including call 19, which uses the same kernel as call 18.
        const bool fresh = i == 0 || i == 18 || i == 26;
        EXPECT_NEAR(executor.calls[i].lum[1], fresh ? 0.7f : 1.0f / 3.0f, 1e-5);
    }
}

// ---------------------------------------------------------------------------
// Engine settings, failures, bad values

TEST_F(RawAdjust, PanoramaAndKernelOutputAreSetAndRestoredOnEveryPath)
{
    // The three ways out of the chain: it runs to its end, an operator cancels, or an operator
    // throws. Restoring the settings must not depend on which one is taken.
    enum EPath { eNormal, eCancel, eThrow };
    for (EPath path : {eNormal, eCancel, eThrow}) {
        SCOPED_TRACE(path);
        executor.calls.clear();
        executor.cancelAt = path == eCancel ? 2 : -1;
        executor.throwAt = path == eThrow ? 2 : -1;
        MP_UI_SetPanoramaMode(0);
        // The chain sets this to 0 for its run, so a start value other than 0 is needed to tell
        // restored from merely left alone. Panorama works the other way round: 0 outside and 1
        // during the run.
        MP_UI_SetShowExecuteKernelOutput(2);
        SRawModuleData d = EveryStep();
        d.SetValue(S::ePANORAMA_MODE, true);
        if (path == eThrow) {
            EXPECT_THROW(Run(d), std::runtime_error);
        } else {
            // A cancel is reported as false; the exception in the third path passes through to the
            // caller instead.
            EXPECT_EQ(Run(d), path == eNormal);
        }
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 2);
        ASSERT_FALSE(executor.calls.empty());
        EXPECT_EQ(executor.calls[0].panorama, 1);
        EXPECT_EQ(executor.calls[0].kernelOutput, 0);
        // A cancel ends the chain: no step after it runs.
        if (path != eNormal) {
            // Calls 0, 1 and the stopping call 2, which was recorded before it threw or cancelled.
            EXPECT_EQ(executor.calls.size(), 3u);
        }
    }
    // The engine lock is free again after the throw.
    EXPECT_TRUE(MP_TryLockEngine());
    // The successful try above has taken the lock, so it must be given back here.
    MP_UnlockEngine();
}

TEST_F(RawAdjust, AFailingOrAbsentOperatorIsLoggedAndTheChainGoesOn)
{
    executor.failName = "MP_calcPixelColorClouds";
    // Availability is decided per kernel name. An operator reported as absent is never handed to
    // the executor, while the failing one is called and so stays in the expected list.
    CPostProcessing::SetKernelAvailability(
        [](const char *kernel) { return std::string(kernel) != "MP_calcPixelColorPalette"; });
    CRecordingProgress progress;
    // The log goes to standard output; the capture has to begin before the run and end before the
    // text can be searched.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run(EveryStep()));
    const std::string log = testing::internal::GetCapturedStdout();
    std::vector<std::string> expected = kEveryStepKernels;
    expected.erase(expected.begin() + 22); // the palette is not built
    EXPECT_EQ(executor.Names(), expected);
    EXPECT_NE(log.find("step failed: MP_calcPixelColorClouds (-1)"), std::string::npos) << log;
    EXPECT_NE(log.find("MP_calcPixelColorPalette"), std::string::npos) << log;
    // Two steps went wrong, yet the user gets a single warning for the run.
    EXPECT_EQ(progress.Messages(ModelProgress::kWarning).size(), 1u);
}

TEST_F(RawAdjust, ValuesThatAreNotFiniteCountAsNeutralAndAreNamed)
{
    // Starts with all steps active, so every kernel missing afterwards is due to one of the five
    // bad values. One value can stop several steps: the quality feeds both noise and sharpening.
    SRawModuleData d = EveryStep();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    *d.GetValuePtr(S::eDENOISE_QUALITY) = nan;                               // noise and sharpen
    *d.GetValuePtr(S::eWHITEBALANCE_GREEN) = std::numeric_limits<float>::infinity();
    *d.GetValuePtr(S::eDETAIL_CLARITY_MIDTONES) = nan;                       // clarity
    *d.GetValuePtr(S::eDISTORTION_SCROLLV) = nan;                            // distortion
    *d.GetValuePtr(S::eCOLOR_INTENSITY) = nan;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run(d));
    const std::string log = testing::internal::GetCapturedStdout();
    std::vector<std::string> expected = kEveryStepKernels;
    // Erased from the highest index down, so that the lower indices still point at the right
    // entries. Entries 0 and 1 are the two passes of one noise step. Micro detail at 19 stays,
    // because the bad midtones value affects the clarity step alone.
    for (int i : {26, 25, 21, 18, 8, 1, 0})
        expected.erase(expected.begin() + i);
    EXPECT_EQ(executor.Names(), expected);
    for (const char *name : {"noise", "white balance", "clarity", "distortion", "colour intensity", "sharpen"})
        EXPECT_NE(log.find(std::string("step left out: ") + name), std::string::npos) << name;
    for (const char *value : {"eDENOISE_QUALITY", "eWHITEBALANCE_GREEN", "eDETAIL_CLARITY_MIDTONES",
                              "eDISTORTION_SCROLLV", "eCOLOR_INTENSITY"})
        EXPECT_NE(log.find(std::string("counted as neutral: ") + value), std::string::npos) << value;
    // Also checks the steps that did run: no NaN or infinity may reach any row of their records.
    for (const SCall &c : executor.calls)
        for (const auto &row : c.record.p)
            for (float v : row)
                ASSERT_TRUE(std::isfinite(v)) << c.name;
    // One value that is not finite makes the whole distortion count as inactive, even though
    // EveryStep() also sets valid distortion values.
    EXPECT_FALSE(CExposureSeries::IsRAWAdjustDistortionActive(d.m_RawAdjust));
}

// ---------------------------------------------------------------------------
// Static helpers

TEST(RawAdjustStatic, DistortionTestTolerances)
{
    struct SCase
    {
        S::EValueFloat value;
        float x;
        bool active;
    };
    // Lens and rotation have the finer tolerance: 0.0005 off neutral counts and 0.00005 does not.
    // For the others 0.0005 is still neutral and 0.002 is not. The vignette is a step of its own
    // and never makes the distortion active.
    const SCase cases[] = {
        {S::eDISTORTION_LENS, 0.5005f, true},      {S::eDISTORTION_ROTATE, 0.5005f, true},
        {S::eDISTORTION_LENS, 0.50005f, false},    {S::eDISTORTION_VERTICAL, 0.5005f, false},
        {S::eDISTORTION_STRETCHH, 0.502f, true},   {S::eDISTORTION_SCROLLV, 0.49f, true},
        {S::eDISTORTION_VIGNETTE, 0.9f, false},
    };
    for (const SCase &c : cases) {
        SRawModuleData d = Neutral();
        d.SetValue(c.value, c.x);
        EXPECT_EQ(CExposureSeries::IsRAWAdjustDistortionActive(d.m_RawAdjust), c.active) << c.value << " " << c.x;
    }
    SRawModuleData d = Neutral();
    // Autofit modifies a distortion but is none itself, so switching it on alone must not start
    // the geometry step.
    d.SetValue(S::eDISTORTION_AUTOFIT, true);
    EXPECT_FALSE(CExposureSeries::IsRAWAdjustDistortionActive(d.m_RawAdjust));
}

TEST(RawAdjustStatic, MinimumSize)
{
    struct SCase
    {
        unsigned w, h, ew, eh;
    };
    // The size shrinks in proportion until the width reaches 160 or the height 120, whichever
    // comes first. 6000x4000 stops at height 120 with width 180; 500x500 stops at width 160.
    // Fractions are cut: 1920x1080 gives 213.3, so 213. A side already at its limit, as in
    // 160x1000 or 1000x120, leaves the size unchanged.
    const SCase cases[] = {{6000, 4000, 180, 120}, {1920, 1080, 213, 120}, {500, 500, 160, 160},
                           {161, 121, 160, 120},   {160, 1000, 160, 1000}, {1000, 120, 1000, 120}};
    for (const SCase &c : cases) {
        unsigned w = 0, h = 0;
        CExposureSeries::CalcRAWAdjustMinimumSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    // Either output pointer may be null: the height is still delivered without a width, and with
    // both null the call just has to return.
    unsigned h = 0;
    CExposureSeries::CalcRAWAdjustMinimumSize(6000, 4000, nullptr, &h);
    EXPECT_EQ(h, 120u);
    CExposureSeries::CalcRAWAdjustMinimumSize(6000, 4000, nullptr, nullptr);
}
} // namespace
