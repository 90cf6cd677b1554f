// The looks and atmosphere filters: their step tables against the values
// typed from the look descriptions, each look against its steps run by hand
// in the table's order, progress shares, and a failing step that leaves the
// destination and the progress values as they were.
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

const char *const kLookNames[] = {
    "MP_calcPixelStyleCross",       "MP_calcPixelStyleLomo",     "MP_calcPixelStyleHolga",
    "MP_calcPixelStyleIndianSummer", "MP_calcPixelStyleInfrared", "MP_calcPixelStyleOrton",
    "MP_calcPixelStyleButtercream", "MP_calcPixelStyleLowKey",   "MP_calcPixelStyleHighKey",
    "MP_calcPixelStyleLithPrint",   "MP_calcPixelStyleDragan",   "MP_calcPixelReduceFog",
    "MP_calcPixelPolfilter",
};

class Looks : public COperatorTest
{
protected:
    // The look's steps run by hand on one private record, in the table's
    // order, the first from the source, every later one on the copy.
    static CPicture byHand(const SLook &look, const CPicture &src, const MP_Params &own, int skipFrom = 1000)
    {
        CPicture work(src.width, src.height, 0);
        MP_Params r = own;
        bool first = true;
        for (int i = 0; i < look.count && i < skipFrom; ++i) {
            const SLookStep &step = look.steps[i];
            if (step.runs && !step.runs(own))
                continue;
            MP_PrepareLookStep(step, r, own);
            EXPECT_EQ(step.entry(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                 first ? src.data() : work.data(), work.data(), 6, 6, &r),
                      0)
                << look.kernel << " step " << i + 1;
            first = false;
        }
        return work;
    }

    // The private record of step `step` (1-based) of the look, prepared from
    // the caller's record m_params alone.
    MP_Params preparedStep(const char *kernel, int step) const
    {
        const SLook *look = MP_FindLook(kernel);
        EXPECT_NE(look, nullptr) << kernel;
        MP_Params r = m_params;
        if (look)
            MP_PrepareLookStep(look->steps[step - 1], r, m_params);
        return r;
    }

    CPicture direct(const SLook &look, const CPicture &src, MP_Params &p)
    {
        CPicture dst(src.width, src.height, 7);
        const MP_KernelEntry entry = MP_GetKernelEntry(MP_FindKernelIndex(look.kernel));
        EXPECT_NE(entry, nullptr) << look.kernel;
        if (entry) {
            EXPECT_EQ(entry(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(),
                            dst.data(), 6, 6, &p),
                      0)
                << look.kernel;
        }
        return dst;
    }
};

// Step order, window factors K and progress: typed from the look tables.
TEST_F(Looks, StepTables)
{
    struct SCase
    {
        const char *look;
        int shares, layerRow, geometryRow;
        std::vector<std::string> steps; // without the MP_calcPixel prefix
        std::vector<float> window;      // K per step, 0 without
        int withoutAdvance;             // the step (1-based) after which the start stays; 0: none
    };
    const std::string LC = "LocalContrast", DL = "DynamicLuminance", GR = "AddGrain", GL = "GradationLagrange";
    const SCase cases[] = {
        {"StyleCross", 4, 6, 7, {"ColorGradation", DL, GR, "SoftBorderlight"}, {0, 0, 0, 0}, 0},
        {"StyleLomo", 7, 4, 5, {"CenterLight", "BasicTools", "Focus", "GammaColor", GL, DL, GR}, {0, 0, 0, 0, 0, 0, 0},
         0},
        {"StyleHolga", 6, 4, 5, {"ChromaticMove", "Focus", "LightShadow", "CenterLight", DL, GR}, {0, 0, 0, 0, 0, 0},
         0},
        {"StyleIndianSummer", 3, 5, 6, {"MP_TaskMap_calcPixelStyleIndianSummer", "ImageBloom", GR}, {0, 25, 0}, 0},
        {"StyleInfrared", 6, 3, 4, {LC, DL, "ColorFilter", "ColorFilter", "ImageBloom", GR}, {50, 0, 0, 0, 50, 0},
         5},
        {"StyleOrton", 6, 3, 4, {"BasicTools", "ImageSmooth", LC, "SoftRGBContrast", DL, GR}, {0, 0, 0, 0, 0, 0}, 0},
        {"StyleButtercream", 7, 4, 5, {"LightShadow", "ColorMix", "Sepia", LC, "BasicTools", DL, GR},
         {0, 0, 0, 0, 0, 0, 0}, 0},
        {"StyleLowKey", 10, 4, 5, {"ColorIntensity", LC, LC, GL, LC, GL, LC, GL, LC, "WeighedBW"},
         {0, 25, 50, 0, 100, 0, 150, 0, 50, 0}, 0},
        {"StyleHighKey", 11, 5, 6, {"ColorIntensity", LC, LC, GL, LC, GL, LC, GL, LC, "WeighedBW", "ColorTint"},
         {0, 25, 50, 0, 100, 0, 150, 0, 50, 0, 0}, 0},
        {"StyleLithPrint", 7, 4, 5, {GL, LC, LC, "Sepia", "ImageBloom", DL, GR}, {0, 50, 500, 0, 75, 0, 0}, 5},
        {"StyleDragan", 9, 4, 5, {"BleachBypass", LC, "Enhance", LC, LC, "Sharpen", "DeNoiseAverage", "Sharpen", DL},
         {0, 50, 50, 150, 500, 0, 0, 0, 0}, 7},
        {"ReduceFog", 3, 1, 2, {"WeighedBW", "LightShadow", LC}, {0, 0, 250}, 0},
        // No shares: every step reports over the whole span; the first step's
        // window is the one of its radius fraction 1.
        {"Polfilter", 0, 3, 4, {LC, "SoftContrast", "LightShadow", "ColorLightShadow", GL, "automaticbwpoint"},
         {500, 0, 0, 0, 0, 0}, 0},
    };
    for (const SCase &c : cases) {
        const SLook *look = MP_FindLook(("MP_calcPixel" + std::string(c.look)).c_str());
        ASSERT_NE(look, nullptr) << c.look;
        EXPECT_EQ(look->shares, c.shares) << c.look;
        EXPECT_EQ(look->layerRow, c.layerRow) << c.look;
        EXPECT_EQ(look->geometryRow, c.geometryRow) << c.look;
        ASSERT_EQ(look->count, static_cast<int>(c.steps.size())) << c.look;
        int advances = 0;
        for (int i = 0; i < look->count; ++i) {
            const std::string name = c.steps[i].rfind("MP_", 0) == 0 ? c.steps[i] : "MP_calcPixel" + c.steps[i];
            EXPECT_EQ(look->steps[i].kernel, name) << c.look << " step " << i + 1;
            EXPECT_EQ(look->steps[i].windowFactor, c.window[i]) << c.look << " step " << i + 1;
            EXPECT_EQ(look->steps[i].advance, c.shares > 0 && i + 1 != c.withoutAdvance) << c.look << " " << i + 1;
            advances += look->steps[i].advance ? 1 : 0;
        }
        // Every share is taken once, also by the optional steps that do not
        // run, so the progress reaches the end of the look's span; a step
        // without advance leaves the last share untaken.
        EXPECT_EQ(advances, c.shares - (c.withoutAdvance > 0 ? 1 : 0)) << c.look;
    }
    EXPECT_EQ(MP_FindLook("MP_calcPixelYeartime"), nullptr);
}

// A few rows of the private record as the look descriptions give them.
TEST_F(Looks, StepRows)
{
    SetOperatorDefaults(&m_params, 6);
    m_params.previewscalingfactor = 0.2f;
    m_params.unit_kernel_multiplier = 1.0f;
    MP_Params r;

    // Lomo at strength 0.4: centre light, and the focus at layer 6, 40 %.
    m_params.p[0][0] = 0.4f;
    m_params.p[3][0] = 0.3f;
    m_params.p[3][1] = 0.6f;
    r = preparedStep("MP_calcPixelStyleLomo", 1);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.56f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.3f);
    EXPECT_EQ(r.p[2][0], 1.0f);
    EXPECT_EQ(r.p[4][0], 0.0f);
    EXPECT_EQ(r.p[4][1], 100.0f);
    r = preparedStep("MP_calcPixelStyleLomo", 3);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.2f);
    EXPECT_FLOAT_EQ(r.p[2][0], 0.3f);
    EXPECT_FLOAT_EQ(r.p[2][1], 0.6f);
    EXPECT_EQ(r.p[3][0], 6.0f);
    EXPECT_FLOAT_EQ(r.p[3][1], 40.0f);
    for (const float v : r.p[4])
        ASSERT_EQ(v, 0.0f);

    // Cross with the three sliders at 0.7: alike curves, a = 0.1.
    m_params.p[0][0] = m_params.p[1][0] = m_params.p[2][0] = 0.7f;
    r = preparedStep("MP_calcPixelStyleCross", 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(r.p[c][3], 0.2f + 0.0195f, 1e-6f) << c;
        EXPECT_NEAR(r.p[c][7], 0.6f - 0.0095f, 1e-6f) << c;
        EXPECT_EQ(r.p[c][10], 1.0f);
    }

    // Infrared at strength 0: the local-contrast amount 0.25, window radius
    // trunc(50 x 0.2) = 10.
    m_params.p[0][0] = 0.0f;
    r = preparedStep("MP_calcPixelStyleInfrared", 1);
    EXPECT_EQ(r.p[1][0], 0.25f);
    MP_Params table = m_params;
    MP_setKernelSuperquadricTable(10, &table);
    EXPECT_EQ(r.lx_max, table.lx_max);
    EXPECT_EQ(r.lx[500 + 10], table.lx[500 + 10]);
    EXPECT_EQ(r.lx[500 + 11], 0);

    // Polfilter at P = 0.02: its first window is the one of radius 500 x 0.2,
    // not the dispatcher's 500 P x 0.2 = 2.
    m_params.p[0][0] = 0.02f;
    r = preparedStep("MP_calcPixelPolfilter", 1);
    MP_setKernelSuperquadricTable(100, &table);
    EXPECT_EQ(r.lx_max, table.lx_max);
    EXPECT_EQ(r.p[0][0], 1.0f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.25f + 0.75f * 0.02f);

    // ReduceFog at F = 0.25: the black and white point at 50 % opacity.
    m_params.p[0][0] = 0.25f;
    r = preparedStep("MP_calcPixelReduceFog", 1);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.0625f);
    EXPECT_EQ(r.p[1][0], 0.0f);
    EXPECT_FLOAT_EQ(r.p[1][1], 50.0f);

    // Dragan: the edge enhancement mixes strength and detail.
    m_params.p[0][0] = 0.6f;
    m_params.p[2][0] = 0.4f;
    r = preparedStep("MP_calcPixelStyleDragan", 3);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.06f + 0.2f);
    EXPECT_FLOAT_EQ(r.p[2][0], 0.6f);

    // LowKey at K = 1: the darkening curve.
    m_params.p[0][0] = 1.0f;
    r = preparedStep("MP_calcPixelStyleLowKey", 4);
    const float dark[6] = {0.0f, 0.07f, 0.18f, 0.36f, 0.72f, 1.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(r.p[0][2 * k + 1], dark[k], 1e-6f) << k;

    // Buttercream at 0: sepia at opacity 0.
    m_params.p[0][0] = 0.0f;
    r = preparedStep("MP_calcPixelStyleButtercream", 3);
    EXPECT_EQ(r.p[2][0], 0.0f);
    EXPECT_EQ(r.p[2][1], 0.0f);
}

// A six-point curve over x = 0, 0.2 ... 1 with the given heights.
void expectCurve(const MP_Params &r, int row, const std::array<float, 6> &y, const char *what)
{
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(r.p[row][2 * k], 0.2f * static_cast<float>(k), 1e-6f) << what << " x" << k;
        EXPECT_NEAR(r.p[row][2 * k + 1], y[k], 1e-6f) << what << " y" << k;
    }
}

// The step's layer row [method, opacity] and the cleared geometry row after it.
void expectLayer(const MP_Params &r, int row, float method, float opacity, const char *what)
{
    EXPECT_EQ(r.p[row][0], method) << what;
    EXPECT_FLOAT_EQ(r.p[row][1], opacity) << what;
    for (const float v : r.p[row + 1])
        ASSERT_EQ(v, 0.0f) << what << ": geometry row " << row + 1 << " not cleared";
}

// The window table of trunc(K x preview scale 0.2).
void expectWindow(const MP_Params &r, int radius, const char *what)
{
    MP_Params table = r;
    MP_setKernelSuperquadricTable(radius, &table);
    EXPECT_EQ(r.lx_max, table.lx_max) << what;
    for (int i = 0; i <= 2 * MP_MAX_KERNEL_HEIGHT; ++i)
        ASSERT_EQ(r.lx[i], table.lx[i]) << what << " " << i;
}

// More rows of the private record, for the looks of the other half of the
// descriptions; every step starts from the caller's record, whose layer and
// geometry rows are set so that a step's cleared rows show.
TEST_F(Looks, StepRowsOfTheGlowAndKeyLooks)
{
    auto caller = [&](int rows) {
        SetOperatorDefaults(&m_params, rows);
        m_params.previewscalingfactor = 0.2f;
        m_params.unit_kernel_multiplier = 1.0f;
        for (int row = rows; row < MP_MAX_PARAMETER; ++row)
            std::fill(std::begin(m_params.p[row]), std::end(m_params.p[row]), 0.7f);
    };
    MP_Params r;

    // Holga at L = 0.4 around (0.3, 0.6): the channel shift is mixed in by
    // layer method 1 at 40 %, light and shadow lift and lower by L.
    caller(4);
    m_params.p[0][0] = 0.4f;
    m_params.p[3][0] = 0.3f;
    m_params.p[3][1] = 0.6f;
    r = preparedStep("MP_calcPixelStyleHolga", 1);
    EXPECT_EQ(r.p[0][0], 1.0f);
    EXPECT_EQ(r.p[1][0], 1.0f);
    EXPECT_EQ(r.p[2][0], 0.0f);
    EXPECT_EQ(r.p[3][0], 0.0f);
    EXPECT_FLOAT_EQ(r.p[4][0], 0.3f);
    EXPECT_FLOAT_EQ(r.p[4][1], 0.6f);
    expectLayer(r, 5, 1.0f, 40.0f, "Holga 1");
    r = preparedStep("MP_calcPixelStyleHolga", 2);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.16f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.7f);
    expectLayer(r, 3, 6.0f, 40.0f, "Holga 2");
    r = preparedStep("MP_calcPixelStyleHolga", 3);
    EXPECT_EQ(r.p[0][0], 1.0f);
    EXPECT_EQ(r.p[1][0], 0.0f);
    EXPECT_NEAR(r.p[2][0], 0.5f - 0.3f * 0.4f, 1e-6f);
    EXPECT_NEAR(r.p[3][0], 0.5f + 0.25f * 0.4f, 1e-6f);
    expectLayer(r, 4, 0.0f, 100.0f, "Holga 3");
    r = preparedStep("MP_calcPixelStyleHolga", 4);
    EXPECT_NEAR(r.p[0][0], 0.5f + 0.25f * 0.4f, 1e-6f);
    EXPECT_NEAR(r.p[1][0], 0.5f - 0.4f * 0.4f, 1e-6f);
    EXPECT_EQ(r.p[2][0], 1.0f);

    // IndianSummer with glow 0.8 and grain 0.3: the glow at table 25
    // (radius 5 at scale 0.2) with the glow curve, the grain with its own.
    caller(5);
    m_params.p[3][0] = 0.3f;
    m_params.p[4][0] = 0.8f;
    r = preparedStep("MP_calcPixelStyleIndianSummer", 2);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.05f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.75f * 0.8f);
    EXPECT_FLOAT_EQ(r.p[2][0], 0.348148f);
    expectCurve(r, 3, {0.0f, 0.6f, 1.0f, 1.0f, 0.6f, 0.0f}, "IndianSummer glow");
    expectLayer(r, 4, 0.0f, 100.0f, "IndianSummer 2");
    expectWindow(r, 5, "IndianSummer 2");
    r = preparedStep("MP_calcPixelStyleIndianSummer", 3);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.3f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.1f);
    expectCurve(r, 2, {0.3f, 0.8f, 1.0f, 1.0f, 0.8f, 0.3f}, "IndianSummer grain");
    expectLayer(r, 3, 0.0f, 100.0f, "IndianSummer 3");

    // Orton at O = 0.6: the smoothing mixed in at 60 %, the soft RGB
    // contrast with its falling curve.
    caller(3);
    m_params.p[0][0] = 0.6f;
    r = preparedStep("MP_calcPixelStyleOrton", 2);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.2f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.5f);
    expectCurve(r, 2, {0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f}, "Orton smoothing");
    expectLayer(r, 3, 0.0f, 60.0f, "Orton 2");
    r = preparedStep("MP_calcPixelStyleOrton", 4);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.5f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.6f);
    expectCurve(r, 2, {0.0f, 0.8f, 1.0f, 0.9f, 0.5f, 0.0f}, "Orton soft contrast");
    expectLayer(r, 3, 0.0f, 100.0f, "Orton 4");

    // HighKey at K = 1, coarse contrast 0.4 and tint 0.6: the brightening
    // curve after every coarse pass, the coarse passes weighted toward the
    // highlights, the tint at half the slider.
    caller(5);
    m_params.p[0][0] = 1.0f;
    m_params.p[1][0] = 0.4f;
    m_params.p[4][0] = 0.6f;
    for (const int step : {4, 6, 8}) {
        r = preparedStep("MP_calcPixelStyleHighKey", step);
        expectCurve(r, 0, {0.0f, 0.28f, 0.64f, 0.82f, 0.93f, 1.0f}, "HighKey brightening");
        expectLayer(r, 1, 0.0f, 100.0f, "HighKey curve");
    }
    r = preparedStep("MP_calcPixelStyleHighKey", 3);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.1f);
    EXPECT_FLOAT_EQ(r.p[1][0], 0.25f + 0.5f * 0.4f);
    expectCurve(r, 2, {0.0f, 0.1f, 0.25f, 0.65f, 1.0f, 0.0f}, "HighKey highlight weights");
    expectWindow(r, 10, "HighKey 3");
    r = preparedStep("MP_calcPixelStyleHighKey", 11);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.3f);
    expectCurve(r, 1, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, "HighKey tint");
    expectLayer(r, 2, 0.0f, 100.0f, "HighKey 11");

    // LithPrint at S = 1 toned (0.9, 0.6, 0.2): the contrast curve, the
    // toning colour, the glow at table 75 (radius 15) with its rising curve.
    caller(4);
    m_params.p[0][0] = 1.0f;
    m_params.p[3][2] = 0.9f;
    m_params.p[3][3] = 0.6f;
    m_params.p[3][4] = 0.2f;
    r = preparedStep("MP_calcPixelStyleLithPrint", 1);
    expectCurve(r, 0, {0.0f, 0.02f, 0.28f, 0.65f, 0.9f, 1.0f}, "LithPrint contrast");
    expectLayer(r, 1, 0.0f, 100.0f, "LithPrint 1");
    r = preparedStep("MP_calcPixelStyleLithPrint", 4);
    expectCurve(r, 0, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, "LithPrint toning");
    EXPECT_FLOAT_EQ(r.p[1][2], 0.9f);
    EXPECT_FLOAT_EQ(r.p[1][3], 0.6f);
    EXPECT_FLOAT_EQ(r.p[1][4], 0.2f);
    expectLayer(r, 2, 0.0f, 100.0f, "LithPrint 4");
    r = preparedStep("MP_calcPixelStyleLithPrint", 5);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.15f);
    EXPECT_FLOAT_EQ(r.p[1][0], 1.0f);
    EXPECT_FLOAT_EQ(r.p[2][0], 0.35385185f);
    expectCurve(r, 3, {0.0f, 0.04f, 0.1f, 0.6f, 0.8f, 1.0f}, "LithPrint glow");
    expectLayer(r, 4, 0.0f, 100.0f, "LithPrint 5");
    expectWindow(r, 15, "LithPrint 5");
}

// Each look at 64 x 48 equals its steps run by hand in its table's order.
TEST_F(Looks, EqualsStepsRunByHand)
{
    const CPicture src = PhotoLikePicture(64, 48);
    for (const char *kernel : kLookNames) {
        const SLook *look = MP_FindLook(kernel);
        ASSERT_NE(look, nullptr) << kernel;
        OperatorEntry(kernel).active(&m_params);
        m_params.previewscalingfactor = 0.05f;
        MP_setKernelSuperquadricTable(10, &m_params);
        const MP_Params own = m_params;
        const CPicture expected = byHand(*look, src, own);
        const CPicture result = direct(*look, src, m_params);
        EXPECT_TRUE(result == expected) << kernel << " " << MaxDifference(result, expected);
        EXPECT_TRUE(direct(*look, src, m_params) == result) << kernel;
        EXPECT_FALSE(expected == src) << kernel;
    }
}

// ReduceFog below a strength of 0.001 leaves out its local contrast;
// Polfilter at P = 0 still stretches between the copy's darkest and
// brightest luminance.
TEST_F(Looks, AtmosphereEdges)
{
    const CPicture src = PhotoLikePicture(64, 48);
    const SLook &fog = *MP_FindLook("MP_calcPixelReduceFog");
    for (const float F : {0.0f, 0.0009f}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = F;
        const CPicture twoSteps = byHand(fog, src, m_params, 2);
        EXPECT_TRUE(direct(fog, src, m_params) == twoSteps) << F;
    }
    SetOperatorDefaults(&m_params, 3);
    m_params.p[1][0] = 0.5f;
    m_params.p[2][0] = 0.5f;
    CPicture flat = FlatPicture(64, 48, 20000, 20000, 20000);
    for (int x = 0; x < 64; ++x)
        flat.at(x, 10, 0) = flat.at(x, 10, 1) = flat.at(x, 10, 2) = static_cast<uint16_t>(30000 + 50 * x);
    const CPicture pol = direct(*MP_FindLook("MP_calcPixelPolfilter"), flat, m_params);
    float lo = 0.0f, hi = 0.0f;
    MP_UI_GetMinMaxLuminance(pol.data(), &lo, &hi, 64.0f, 48.0f);
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

// The steps without advance: the last step of Infrared and LithPrint and the
// last two of Dragan report inside the share before the span's end.
TEST_F(Looks, SkippedAdvanceKeepsTheLastShare)
{
    const CPicture src = PhotoLikePicture(64, 48);
    for (const char *kernel : {"MP_calcPixelStyleInfrared", "MP_calcPixelStyleLithPrint", "MP_calcPixelStyleDragan"}) {
        const SLook *look = MP_FindLook(kernel);
        OperatorEntry(kernel).active(&m_params);
        m_params.previewscalingfactor = 0.05f;
        RecordedProgress().clear();
        const int category = _category;
        _category = 3;
        _progressstart = 0.0f;
        _progressdelta = 1.0f;
        const MP_ProgressSink previous = MP_GetProgressSink();
        MP_SetProgressSink(RecordProgress);
        direct(*look, src, m_params);
        MP_SetProgressSink(previous);
        _category = category;
        ASSERT_FALSE(RecordedProgress().empty()) << kernel;
        const float share = 1.0f / static_cast<float>(look->shares);
        float highest = 0.0f;
        for (const float v : RecordedProgress())
            highest = std::max(highest, v);
        EXPECT_LE(highest, 1.0f - share + 1e-5f) << kernel;
        EXPECT_GT(highest, 1.0f - 2.0f * share) << kernel;
        EXPECT_EQ(_progressstart, 0.0f) << kernel;
        EXPECT_EQ(_progressdelta, 1.0f) << kernel;
    }
    // Optional steps that do not run still take their share.
    _progressstart = 0.1f;
    _progressdelta = 0.6f;
    CPicture dst(4, 4);
    {
        CColourComposite frame(4, 4, src.data(), dst.data(), 6, 6, &m_params, 3);
        frame.SkipStep();
        frame.SkipStep();
        frame.SkipStep();
        EXPECT_FLOAT_EQ(_progressstart, 0.7f);
    }
    EXPECT_EQ(_progressstart, 0.1f);
}

// IndianSummer's glow and grain are optional: a step that does not run
// still takes its share, so with the glow off the grain reports in the last
// third of the span; with both off nothing reports, the span is handed back
// and the result is the hue map alone.
TEST_F(Looks, IndianSummerReachesItsEndWithOptionalStepsOff)
{
    const CPicture src = PhotoLikePicture(64, 48);
    const SLook *look = MP_FindLook("MP_calcPixelStyleIndianSummer");
    ASSERT_NE(look, nullptr);
    const MP_ProgressSink previous = MP_GetProgressSink();
    const int category = _category;
    for (const float grain : {0.5f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "grain " << grain);
        OperatorEntry(look->kernel).active(&m_params);
        m_params.previewscalingfactor = 0.05f;
        m_params.p[3][0] = grain;
        m_params.p[4][0] = 0.0f; // glow off
        RecordedProgress().clear();
        _category = 3;
        _progressstart = 0.0f;
        _progressdelta = 1.0f;
        MP_SetProgressSink(RecordProgress);
        const CPicture dst = direct(*look, src, m_params);
        MP_SetProgressSink(previous);
        _category = category;
        EXPECT_EQ(_progressstart, 0.0f);
        EXPECT_EQ(_progressdelta, 1.0f);
        if (grain > 0.0f) {
            ASSERT_FALSE(RecordedProgress().empty());
            for (const float v : RecordedProgress()) {
                EXPECT_GE(v, 2.0f / 3.0f - 1e-5f);
                EXPECT_LE(v, 1.0f + 1e-5f);
            }
        } else {
            EXPECT_TRUE(RecordedProgress().empty());
            EXPECT_TRUE(dst == byHand(*look, src, m_params)) << "not the hue map alone";
        }
    }
}

// The caller's record after a look or composite is the record it gave, with
// only the look's region shapes prepared (MP_calcPrepareGeometry on its
// geometry row): the steps' values all went into the private record. Also
// with a blend and a shape, where the final blend reads the prepared row.
TEST_F(Looks, CallersRecordChangesOnlyByTheShapePreparation)
{
    struct SCase
    {
        const char *kernel;
        int layerRow, geometryRow;
    };
    std::vector<SCase> cases = {
        {"MP_calcPixelDynamicLuminance", 2, 3}, {"MP_calcPixelToneCalibrate", 7, 8},
        {"MP_calcPixelBWcorrection", 8, 9},     {"MP_calcPixelYeartime", 1, 2},
        {"MP_calcPixelFlattenLuminance", 4, 5},
    };
    for (const char *kernel : kLookNames) {
        const SLook *look = MP_FindLook(kernel);
        cases.push_back({kernel, look->layerRow, look->geometryRow});
    }
    const CPicture src = PhotoLikePicture(32, 24);
    for (const SCase &c : cases) {
        for (const bool shaped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.kernel << (shaped ? " with a shape" : ""));
            OperatorEntry(c.kernel).active(&m_params);
            m_params.previewscalingfactor = 0.05f;
            MP_setKernelSuperquadricTable(10, &m_params);
            m_params.lummin = 0.1f;
            m_params.lummax = 0.9f;
            if (shaped) {
                m_params.p[c.layerRow][0] = 0.0f;
                m_params.p[c.layerRow][1] = 60.0f;
                const float ellipse[8] = {1.0f, 0.4f, 0.3f, 0.5f, 0.5f, 1.0f, 0.4f, 0.6f};
                std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[c.geometryRow]);
            }
            MP_Params expected = m_params;
            ASSERT_EQ(MP_calcPrepareGeometry(32, 24, c.geometryRow, &expected), 0);
            CPicture dst(32, 24, 7);
            ASSERT_EQ(MP_GetKernelEntry(MP_FindKernelIndex(c.kernel))(32, 24, src.data(), dst.data(), 6, 6,
                                                                       &m_params),
                      0);
            for (int row = 0; row < MP_MAX_PARAMETER; ++row)
                for (int i = 0; i < MP_MAX_PARAMETERSETS; ++i)
                    ASSERT_EQ(m_params.p[row][i], expected.p[row][i]) << "p[" << row << "][" << i << "]";
            EXPECT_EQ(m_params.lummin, expected.lummin);
            EXPECT_EQ(m_params.lummax, expected.lummax);
            EXPECT_EQ(m_params.lx_max, expected.lx_max);
            EXPECT_EQ(m_params.geometry_needed, expected.geometry_needed);
            EXPECT_EQ(shaped, expected.geometry_needed != 0);
            // Everything else, byte for byte (the record has no padding before
            // the reserved pointer).
            EXPECT_EQ(std::memcmp(&m_params, &expected, offsetof(MP_Params, depthmapheight) + sizeof(int)), 0);
            EXPECT_EQ(m_params.depthmap, expected.depthmap);
        }
    }
}

// A cancel raised at the first progress message of a look's first step: the
// later steps do not run, the look reports the cancel and the destination
// and the progress values stay as they were.
void cancelAtTheFirstMessage(int, float progress)
{
    RecordedProgress().push_back(progress);
    MP_UI_SetIsCalculatingCancelRequest(1);
}

TEST_F(Looks, CancelDuringAStepLeavesDestination)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const MP_ProgressSink previous = MP_GetProgressSink();
    const int category = _category;
    for (const char *kernel : kLookNames) {
        OperatorEntry(kernel).active(&m_params);
        m_params.previewscalingfactor = 0.05f;
        _category = 3;
        _progressstart = 0.25f;
        _progressdelta = 0.5f;
        RecordedProgress().clear();
        MP_SetProgressSink(cancelAtTheFirstMessage);
        CPicture dst(32, 24, 7);
        const int result =
            MP_GetKernelEntry(MP_FindKernelIndex(kernel))(32, 24, src.data(), dst.data(), 6, 6, &m_params);
        MP_SetProgressSink(previous);
        MP_UI_SetIsCalculatingCancelRequest(0);
        _category = category;
        ASSERT_FALSE(RecordedProgress().empty()) << kernel << ": no message to cancel at";
        EXPECT_EQ(result, MP_RESULT_CANCELLED) << kernel;
        EXPECT_TRUE(dst == CPicture(32, 24, 7)) << kernel;
        EXPECT_EQ(_progressstart, 0.25f) << kernel;
        EXPECT_EQ(_progressdelta, 0.5f) << kernel;
    }
}

// The working copy is granted, every later request refused: some step
// fails, the look returns -1, the destination and the progress values stay.
std::atomic<int> g_lookGrants{0};
bool refuseAfterWorkingCopy(size_t) { return g_lookGrants.fetch_add(1) >= 1; }

TEST_F(Looks, FailingStepLeavesDestination)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const char *kernel : kLookNames) {
        OperatorEntry(kernel).active(&m_params);
        m_params.previewscalingfactor = 0.05f;
        _progressstart = 0.25f;
        _progressdelta = 0.5f;
        MP_ClearBuffer();
        g_lookGrants = 0;
        MP_SetAllocationRefusal(refuseAfterWorkingCopy);
        CPicture dst(32, 24, 7);
        const int result =
            MP_GetKernelEntry(MP_FindKernelIndex(kernel))(32, 24, src.data(), dst.data(), 6, 6, &m_params);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(result, -1) << kernel;
        EXPECT_TRUE(dst == CPicture(32, 24, 7)) << kernel;
        EXPECT_EQ(_progressstart, 0.25f) << kernel;
        EXPECT_EQ(_progressdelta, 0.5f) << kernel;
    }
}

} // namespace
