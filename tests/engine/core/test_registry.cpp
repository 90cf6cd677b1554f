// Tests of the kernel registry: the table rows, the property lists, name
// matching, the force-CPU flags, the slow-pass bands, execution-needed and
// pixels per pass.
//
// Expected rows and lists are copied by hand from the operator descriptions,
// independently of the generator that produced the table. The force-CPU
// flags, the adaptive luminance mode and the pixel pack are process-wide, so
// every test runs in a fixture that restores them.

#include "engine/core/MP_calccl_registry.h"

#include "engine/core/MP_calc_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Lets the tables below hold kernel names without their common prefix. It returns a std::string by
// value, so a pointer taken with c_str() on the result is good only until the end of the full
// expression. Code that needs the name longer keeps the string in a variable first, as the
// golden-row test does.
std::string full(const char *kernel) { return std::string(MP_KERNELNAME_PREFIX) + kernel; }

// Gives each case a fresh record, so that a test sets just the fields its answer depends on and
// nothing carries over from the case before.
MP_Params cleared()
{
    MP_Params p;
    MP_ClearParams(&p);
    return p;
}

// The fixture saves, zeroes and restores the flags through this array. A flag missing here would
// keep its value from outside the test and could leak from one test into the next, so a new
// force-CPU flag has to be added here as well as to the flag test further down.
int *const kAllFlags[] = {
    &forceCPU_MP_loaded,
    &forceCPU_MP_calcPixelReExposePicture,
    &forceCPU_MP_calcPixelSyntheticExposePicture,
    &forceCPU_MP_calcPixelColorIntensity,
    &forceCPU_MP_calcPixelDeNoiseMedian,
    &forceCPU_MP_calcPixelSharpen,
    &forceCPU_MP_calcPixelColorSpaceConversion,
    &forceCPU_MP_calcPixelDeNoiseLumHD,
    &forceCPU_MP_calcPixelHDLumSharpen,
    &forceCPU_MP_calcPixelHDRlumentropy,
    &forceCPU_MP_calcPixelHDRlumrgb,
    &forceCPU_MP_calcPixelHDRlinear,
    &forceCPU_MP_calcPixelHDRloglinear,
    &forceCPU_MP_calcPixelHDRquadriclinear,
    &forceCPU_MP_calcPixelHDRsatlig,
};

// Clears the force-CPU flags and the adaptive mode and sets the pixel pack to
// its default for the test; puts back what was there afterwards.
class RegistryFixture : public ::testing::Test
{
protected:
    // Each value is read before it is overwritten. The tests rely on the state set here: all flags
    // 0, the adaptive mode off and 8192 pixels per pack, which the expected pixel counts are
    // multiplied by.
    void SetUp() override
    {
        for (size_t i = 0; i < std::size(kAllFlags); ++i) {
            m_flags[i] = *kAllFlags[i];
            *kAllFlags[i] = 0;
        }
        m_adaptiveMode = MP_UI_GetAdaptiveLumPerPixelMode();
        m_pack = MP_UI_GetPixelPerKernelPack();
        MP_UI_SetAdaptiveLumPerPixelMode(0);
        MP_UI_SetPixelPerKernelPack(8192);
    }
    // GoogleTest calls this even when an assertion has ended the test body early, so a flag left
    // at 1 by a failed test does not reach the next one.
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(kAllFlags); ++i)
            *kAllFlags[i] = m_flags[i];
        MP_UI_SetAdaptiveLumPerPixelMode(m_adaptiveMode);
        MP_UI_SetPixelPerKernelPack(m_pack);
    }

private:
    // Entry i belongs to kAllFlags[i]. The size is taken from that array, so the two grow
    // together.
    int m_flags[std::size(kAllFlags)] = {};
    int m_adaptiveMode = 0;
    int m_pack = 0;
};

// ---------------------------------------------------------------------------
// The table

TEST(RegistryTable, NamesAreDistinctPrefixedAndNoneBeginsAnother)
{
    // The two ends of the table are pinned because its order has a meaning: a shortened name
    // answers for the first entry it begins. The indexes just outside the range, -1 and
    // MP_KERNEL_COUNT, must give null rather than read past the table.
    EXPECT_STREQ(MP_GetKernelTableName(0), "MP_calcPixelCombinedPrePass");
    EXPECT_STREQ(MP_GetKernelTableName(MP_KERNEL_COUNT - 1), "MP_calcPixelHDRlinBlurHorVer");
    EXPECT_EQ(MP_GetKernelTableName(-1), nullptr);
    EXPECT_EQ(MP_GetKernelTableName(MP_KERNEL_COUNT), nullptr);

    // insert() reports false for a name already in the set, which is how a duplicate row is found.
    std::set<std::string> names;
    for (int i = 0; i < MP_KERNEL_COUNT; ++i) {
        const char *name = MP_GetKernelTableName(i);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_TRUE(MP_IsKernelName(name)) << name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        // The lookup returns the first entry that the given name begins, so a full name finds its
        // own row only if no earlier entry starts with it. The inner loop checks the same for
        // later entries.
        EXPECT_EQ(MP_FindKernelIndex(name), i) << name;
        // Goes over every ordered pair, since one name may begin another without the reverse being
        // true. Comparing over strlen(name) characters gives 0 exactly when name begins entry j,
        // and such a pair would make the shorter name ambiguous.
        for (int j = 0; j < MP_KERNEL_COUNT; ++j) {
            if (j != i) {
                EXPECT_NE(std::strncmp(MP_GetKernelTableName(j), name, std::strlen(name)), 0)
                    << name << " begins " << MP_GetKernelTableName(j);
            }
        }
    }
    // The number of kernels is fixed here by hand, so adding or removing a table row makes this
    // line fail until it is updated too.
    EXPECT_EQ(names.size(), 271u);
}

struct GoldenRow
{
    // Without the prefix; full() adds it. In the two row fields that follow, -1 means that the
    // kernel has no such row.
    const char *kernel;
    int geometryRow;
    int splineRow;
    int radius; // with p[0][0] = 0.55 and previewscalingfactor 0.5
};

// A sample of every kind of row and radius rule, read off the table:
// R(500) 137, R(50) 13, R(30) 8, R(200) 55, R(50/3) 4, S(5) 2, S(25) 12,
// S(50) 25, S(80) 40, S(100) 50, S(500) 250, P 0.
const GoldenRow kGoldenRows[] = {
    {"CombinedPrePass", -1, -1, 2},
    {"RAWGeometry", -1, -1, 0},
    {"Enhance", 5, 3, 137},
    {"ArtworkEnhance", 3, -1, 137},
    {"TMfattal", 7, 5, 137},
    {"TMiterHDbrillance", 7, 5, 137},
    {"SubDeNoiseAverage", -1, -1, 2},
    {"DeNoiseMedian", 3, 1, 1},
    {"DeNoiseVariance", 4, 2, 13},
    {"MaskDeNoiseLumHD", 9, 7, 80},
    {"OriginalBlend", 3, 1, 0},
    {"ColorMix", 3, -1, 0},
    {"bwpoint", -1, -1, 0},
    {"automaticbwpoint", 1, -1, 0},
    {"ManualRGBpoint", 7, -1, 0},
    {"ChromaticAberration", 3, -1, 8},
    {"PencilPaint", 4, 2, 12},
    {"MaskLocalContrast", 9, 2, 137},
    {"DeNoiseColor", 4, 2, 4},
    {"Sharpen", 3, 1, 1},
    {"SubSharpen", -1, -1, 1},
    {"BokehLight", 7, -1, 256}, // six slider rows, the layer row 6, the shapes in row 7
    {"StructureStone", 7, -1, 0}, // rotation in row 4, texture offset in row 5, the layer row 6
    {"RGBTransform", 10, -1, 0},
    {"GradationLagrange", 2, 0, 0},
    {"Paintbrush", 8, -1, 2},
    {"Sepia", 3, 0, 0},
    {"Warp", 5, 3, 137},
    {"DirSharpen", 4, 2, 250},
    {"KernelSharpen", 8, -1, 25},
    {"RadialBlur", 3, -1, 55},
    {"ColorSpaceConversion", -1, -1, 0},
    {"LightBorder", 9, 7, 0},
    {"SoftBorderlight", 8, 2, 0},
    {"Polygonize", 9, -1, 13},
    {"Doppler", 4, 2, 10},
    {"StyleButtercream", 5, -1, 25},
    {"StyleHolga", 5, -1, 40},
    {"StyleLomo", 5, -1, 50},
    {"StyleCross", 7, -1, 250},
    {"HDRaverage", -1, -1, 0},
    {"HDRfocusstackpyramidmce", -1, -1, 13},
    {"HDRlinBlurHorVer", -1, -1, 0},
};

// One record serves all rows. With slider 0.55 and scale 0.5, a radius of R(500) is 500 * 0.55 *
// 0.5 = 137.5, truncated to 137, and R(50/3) is 50 * 0.55 * 0.5 / 3 = 4.58, so 4. An S radius
// leaves the slider out: S(25) is 25 * 0.5 = 12.5, so 12.
TEST(RegistryTable, GoldenRowsGiveTheirRowsAndRadius)
{
    MP_Params p = cleared();
    p.p[0][0] = 0.55f;
    p.previewscalingfactor = 0.5f;
    for (const GoldenRow &row : kGoldenRows) {
        const std::string name = full(row.kernel);
        SCOPED_TRACE(name);
        // A name missing from the table would still get answers, namely -1 for both rows, which
        // many golden rows expect. This check stops the test at a mistyped name before those
        // defaults can pass for real ones.
        ASSERT_GE(MP_FindKernelIndex(name.c_str()), 0);
        EXPECT_EQ(MP_UI_getKernelGeometryIndex(name.c_str()), row.geometryRow);
        EXPECT_EQ(MP_UI_getKernelSplineIndex(name.c_str()), row.splineRow);
        EXPECT_EQ(MP_UI_getKernelSize(name.c_str(), &p), row.radius);
    }
}

// The radius is truncated to an int, so a rounding difference just below a whole number costs a
// full pixel. Changing the order of the factors, or computing in double, can therefore change the
// result.
TEST(RegistryTable, RadiusIsMultipliedInSinglePrecisionInTheWrittenOrder)
{
    struct Case
    {
        const char *kernel;
        float slider;
        float scale;
        int radius;
    };
    // The products run from left to right: 500 * 0.02 * 0.7 is 10 * 0.7 = 7, and 50 * 0.12 * 0.5 /
    // 3 is 3 / 3 = 1. The last two rows show what stays out of the product: HDRlinBlurHorVer takes
    // its slider in pixels and ignores the scale of 0.1, while StyleHolga ignores its slider of
    // 123 and gives 80 * 0.25 = 20.
    const Case cases[] = {
        {"TMfattal", 0.5f, 0.25f, 62},    // 62.5 truncated
        {"Enhance", 0.02f, 0.7f, 7},      // 500 * (0.02 * 0.7) would give 6
        {"DeNoiseColor", 0.12f, 0.5f, 1}, // 50 / 3 first would give 0
        {"Enhance", 0.999f, 0.5f, 249},   // 249.75 truncated toward zero
        {"HDRlinBlurHorVer", 7.9f, 0.1f, 7},
        {"StyleHolga", 123.0f, 0.25f, 20},
    };
    for (const Case &c : cases) {
        MP_Params p = cleared();
        p.p[0][0] = c.slider;
        p.previewscalingfactor = c.scale;
        EXPECT_EQ(MP_UI_getKernelSize(full(c.kernel).c_str(), &p), c.radius) << c.kernel;
    }
}

// A radius slider is a fraction: beyond 1 it reaches as far as 1, below 0
// (and when it is not a number) as 0. A slider in pixels is taken as it is.
TEST(RegistryTable, RadiusSlidersAreHeldToZeroToOne)
{
    struct Case
    {
        const char *kernel;
        float slider;
        int radius;
    };
    // The scale is 0.5 in every case, so a slider held at 1 gives half the full reach: 500 becomes
    // 250, 50 becomes 25, and 50 / 3 becomes 8.33, truncated to 8. In the last case the slider is
    // a pixel count, so 7.9 is neither held at 1 nor scaled.
    const Case cases[] = {
        {"Enhance", 10.0f, 250},       {"Enhance", 1.0f, 250},        {"Enhance", -0.5f, 0},
        {"DeNoiseVariance", 10.0f, 25}, {"DeNoiseColor", 3.0f, 8},    {"GradientSoften", 1e30f, 25},
        {"HDRlinBlurHorVer", 7.9f, 7},
    };
    for (const Case &c : cases) {
        MP_Params p = cleared();
        p.p[0][0] = c.slider;
        p.previewscalingfactor = 0.5f;
        EXPECT_EQ(MP_UI_getKernelSize(full(c.kernel).c_str(), &p), c.radius) << c.kernel << " " << c.slider;
    }
}

// Converting a float to int is undefined in C++ when the value is not a number or does not fit, so
// the registry has to settle these inputs before the conversion. The scale of 1 leaves the full
// radius visible.
TEST(RegistryTable, NonFiniteSlidersGiveADefinedRadius)
{
    MP_Params p = cleared();
    p.previewscalingfactor = 1.0f;
    p.p[0][0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelEnhance", &p), 0);
    p.p[0][0] = std::numeric_limits<float>::infinity();
    // Infinity is held at 1 like any other slider beyond it, which leaves the full 500.
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelEnhance", &p), 500);
    p.p[0][0] = -1e30f;
    // A slider in pixels is not held to 0..1, so -1e30 stays far below the range of int; the
    // expected answer is the smallest int.
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelHDRlinBlurHorVer", &p), std::numeric_limits<int>::min());
    // Without a record the sliders read as 0.
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelEnhance", nullptr), 0);
    // This radius is a constant that uses neither slider nor scale, so it stays 80 even without a
    // record, while the slider radius above drops to 0.
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelDeNoiseHD", nullptr), 80);
}

// ---------------------------------------------------------------------------
// The property lists, as the operator descriptions give them

const std::vector<std::string> kLoopStepReduced = {
    "TMfattal", "TMgradlum", "TMconstgradlum", "TMmeanlog", "TMmeanexp", "TMlummeangrad",
    "TMmeanlin", "TMmeandiff", "TMitercontrast", "TMiterbrillance", "TMiterHDcontrast",
    "TMiterHDbrillance"};
// These run on the device whatever the flags say: no case of the flag test below names one of
// them.
const std::vector<std::string> kNeverForced = {
    "ChromaticAberration", "PencilPaint", "ColorClouds", "DeNoiseBanding", "Warp",
    "HDRfocusstacklin", "HDRfocusstacklum", "HDRfocusstackrgb", "HDRfocusstackvar",
    "HDRfocusstackmse", "HDRfocusstackmce"};
// Each of these has a flag of its own and answers 0 while that flag is 0. The flags named after
// ColorIntensity and Sharpen have no entry here, because those two kernels are CPU only with or
// without them.
const std::vector<std::string> kFlagged = {
    "DeNoiseMedian", "ReExposePicture", "SyntheticExposePicture", "ColorSpaceConversion",
    "DeNoiseLumHD", "HDLumSharpen", "HDRlumentropy", "HDRlumrgb", "HDRlinear", "HDRloglinear",
    "HDRquadriclinear", "HDRsatlig"};
// Membership does not follow from the radius, so it can't be computed from the rows above:
// Paintbrush reaches 2 pixels and is listed, Enhance reaches up to 500 and is not.
const std::vector<std::string> kWholePicture = {
    "RAWGeometry", "LightPaint", "GaussSmooth", "GaussAura", "Vignette", "CenterLight",
    "LensCorrection", "ChromaticMove", "Focus", "TiltShift", "TiltFog", "Flash", "TiltColor",
    "TiltGamma", "Kirlian", "Fire", "Smoke", "SoftKirlian", "FluidKirlian", "Oelbild",
    "Paintbrush", "ChalkPaint", "UnderWater", "Mandelbrot", "Airbag", "Rotate",
    "ChromaticZoom", "Kaleidoskop", "AddFrame", "Trapez", "Perspective", "Horizon",
    "Pointilize", "Dissolve", "HorMirror", "VerMirror", "Twirl", "Magnet", "Warp", "DirBlur",
    "DirSharpen", "GradientSharpen", "KernelSharpen", "RadialBlur", "WaveDistort", "Border",
    "Popart", "FotoMosaik", "ThemeMosaik"};
// Holds all twelve kernels of kLoopStepReduced and four more that keep the loop-step factor 1:
// TMsigmoid, TMintense, Retinex and LumRetinex.
const std::vector<std::string> kTonemapping = {
    "TMmeandiff", "TMmeanlog", "TMmeanlin", "TMmeanexp", "TMfattal", "TMgradlum",
    "TMconstgradlum", "TMsigmoid", "TMlummeangrad", "TMintense", "TMitercontrast",
    "TMiterbrillance", "TMiterHDcontrast", "TMiterHDbrillance", "Retinex", "LumRetinex"};
const std::vector<std::string> kOriginalBlend = {"OriginalBlend", "DeNoiseRecover"};
// Kept apart from the UHD kernels because the quality bands run differently: here the answer falls
// from 64 to 4 as the quality rises, while for UHD it is 2 from q = 0 upwards and grows to 8 below
// that.
const std::vector<std::string> kSlowHD = {"DeNoiseHD", "DeNoiseLumHD", "DeNoiseLumIterHD", "HDSharpen",
                                          "HDLumSharpen"};
const std::vector<std::string> kSlowUHD = {"DeNoiseLumUHD", "UHDLumSharpen"};

// Compares whole names, unlike the registry's own matching. MaskDeNoiseLumHD therefore does not
// count as DeNoiseLumHD, nor does a shortened name count as the full one.
bool contains(const std::vector<std::string> &list, const std::string &kernel)
{
    for (const std::string &entry : list)
        if (entry == kernel)
            return true;
    return false;
}

using RegistryLists = RegistryFixture;

// Asks every query about every table row, so a kernel with a property it should not have is found
// as surely as one that lacks a property. A new kernel that belongs in a list must be added there
// before this passes.
TEST_F(RegistryLists, EveryKernelOfTheTableAnswersAsTheListsSay)
{
    // Checks the lists before they are used. The lookup accepts shortened names, so finding an
    // index is not enough: the name found is compared with the whole entry, which catches a list
    // entry that was cut short as well as one that does not exist.
    for (const auto *list : {&kLoopStepReduced, &kNeverForced, &kFlagged, &kWholePicture, &kTonemapping,
                             &kOriginalBlend, &kSlowHD, &kSlowUHD})
        for (const std::string &kernel : *list)
            ASSERT_STREQ(MP_GetKernelTableName(MP_FindKernelIndex(full(kernel.c_str()).c_str())),
                         full(kernel.c_str()).c_str());

    MP_Params p = cleared();
    // 9 * 0.5 + 0.1 = 4.6 truncates to 4. At that quality the HD kernels answer 16 and the UHD
    // kernels 2, so the two groups can be told apart from each other and from the 0 of all other
    // kernels.
    p.p[1][0] = 0.5f; // q = 4
    for (int i = 0; i < MP_KERNEL_COUNT; ++i) {
        const char *name = MP_GetKernelTableName(i);
        const std::string kernel = name + std::strlen(MP_KERNELNAME_PREFIX);
        SCOPED_TRACE(kernel);
        // Compared exactly, not within a tolerance: the factor has to be the float 0.9f itself.
        EXPECT_EQ(MP_UI_getSpecificKernelMultiplier(name), contains(kLoopStepReduced, kernel) ? 0.9f : 1.0f);
        // All flags 0 and the adaptive mode off.
        const bool device = contains(kNeverForced, kernel) || contains(kFlagged, kernel) || kernel == "TMintense";
        // TMintense is named on its own because the adaptive mode decides its answer, not one of
        // the flags. Here that mode is off, so it runs on the device.
        EXPECT_EQ(MP_UI_checkKernelForcesCPU(name), device ? 0 : 1);
        EXPECT_EQ(MP_UI_checkKernelNeedFullSize(name), contains(kWholePicture, kernel) ? 1 : 0);
        EXPECT_EQ(MP_UI_checkKernelIsTonemapping(name), contains(kTonemapping, kernel) ? 1 : 0);
        EXPECT_EQ(MP_UI_checkKernelIsOriginalBlend(name), contains(kOriginalBlend, kernel) ? 1 : 0);
        const int slow = contains(kSlowHD, kernel) ? 16 : (contains(kSlowUHD, kernel) ? 2 : 0);
        EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution(name, &p), slow);
    }
}

// The sweep over the table takes its expectations from the lists, so this test names a few kernels
// directly. Most pairs are close in name or kind, such as HDRfocusstackpyramidmse, which is CPU
// only, and HDRfocusstackmse, which is not.
TEST_F(RegistryLists, EachListHasMembersAndNonMembers)
{
    struct Case
    {
        const char *what;
        // Fits the queries that take just a name and answer an int. The loop-step factor is a
        // float and the slow-pass query also needs a record, so both are checked after the loop.
        int (*query)(const char *);
        const char *member;
        const char *nonMember;
    };
    const Case cases[] = {
        {"CPU only", MP_UI_checkKernelForcesCPU, "MP_calcPixelColorIntensity", "MP_calcPixelColorClouds"},
        {"CPU only", MP_UI_checkKernelForcesCPU, "MP_calcPixelHDRfocusstackpyramidmse", "MP_calcPixelHDRfocusstackmse"},
        {"whole picture", MP_UI_checkKernelNeedFullSize, "MP_calcPixelAddFrame", "MP_calcPixelBokehBlur"},
        {"whole picture", MP_UI_checkKernelNeedFullSize, "MP_calcPixelThemeMosaik", "MP_calcPixelStyleCross"},
        {"tone mapping", MP_UI_checkKernelIsTonemapping, "MP_calcPixelLumRetinex", "MP_calcPixelLocalContrast"},
        {"tone mapping", MP_UI_checkKernelIsTonemapping, "MP_calcPixelTMintense", "MP_calcPixelHDRaverage"},
        {"original blend", MP_UI_checkKernelIsOriginalBlend, "MP_calcPixelDeNoiseRecover", "MP_calcPixelDeNoiseFlatten"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.query(c.member), 1) << c.what << ": " << c.member;
        EXPECT_EQ(c.query(c.nonMember), 0) << c.what << ": " << c.nonMember;
    }
    EXPECT_EQ(MP_UI_getSpecificKernelMultiplier("MP_calcPixelTMiterHDbrillance"), 0.9f);
    EXPECT_EQ(MP_UI_getSpecificKernelMultiplier("MP_calcPixelTMsigmoid"), 1.0f);
    MP_Params p = cleared();
    EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution("MP_calcPixelUHDLumSharpen", &p), 2);
    // The name contains HDLumSharpen but does not begin with the same characters after the prefix,
    // so it must not pick up that kernel's slow pass.
    EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution("MP_calcPixelMaskHDLumSharpen", &p), 0);
}

TEST_F(RegistryLists, EdgeCaseKernelsAnswerAsDescribed)
{
    EXPECT_EQ(MP_UI_getKernelGeometryIndex("MP_calcPixelSharpen"), 3);
    EXPECT_EQ(MP_UI_getKernelSplineIndex("MP_calcPixelSharpen"), 1);
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelSharpen", nullptr), 1);
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelSharpen"), 1);

    MP_Params p = cleared();
    p.p[0][0] = 0.5f;
    p.previewscalingfactor = 0.25f;
    // 500 * 0.5 * 0.25 = 62.5, truncated to 62.
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelTMfattal", &p), 62);
    EXPECT_EQ(MP_UI_getSpecificKernelMultiplier("MP_calcPixelTMfattal"), 0.9f);
    EXPECT_EQ(MP_UI_checkKernelIsTonemapping("MP_calcPixelTMfattal"), 1);

    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelManualRGBpoint", &p), 0);
    EXPECT_EQ(MP_UI_checkKernelNeedFullSize("MP_calcPixelAddFrame"), 1);
}

// ---------------------------------------------------------------------------
// Name matching

using RegistryNames = RegistryFixture;

// Checks the answers for a name that matches no entry. The record is filled with values that would
// show if some kernel's rule were applied by mistake: a quality of 0.5, for instance, would give
// 16 packs for an HD kernel. Callers must run in the fixture, since the pixel count at the end
// depends on the pack size.
void expectDefaults(const char *name)
{
    MP_Params p = cleared();
    p.unit_kernel_multiplier = 0.5f;
    p.kernel_exponent = 3.0f;
    p.p[0][0] = 1.0f;
    p.p[1][0] = 0.5f;
    p.previewscalingfactor = 1.0f;
    EXPECT_EQ(MP_FindKernelIndex(name), -1);
    EXPECT_EQ(MP_UI_getKernelGeometryIndex(name), -1);
    EXPECT_EQ(MP_UI_getKernelSplineIndex(name), -1);
    // The radius of an unknown kernel is a fixed 500, the largest reach that the slider kernels
    // here get to. It does not come from the slider: the pixel counts further down assume the same
    // 500 with all sliders at 0.
    EXPECT_EQ(MP_UI_getKernelSize(name, &p), 500);
    EXPECT_EQ(MP_UI_getSpecificKernelMultiplier(name), 1.0f);
    EXPECT_EQ(MP_UI_checkKernelForcesCPU(name), 0);
    EXPECT_EQ(MP_UI_checkKernelNeedFullSize(name), 0);
    EXPECT_EQ(MP_UI_checkKernelIsTonemapping(name), 0);
    EXPECT_EQ(MP_UI_checkKernelIsOriginalBlend(name), 0);
    EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution(name, &p), 0);
    // An unknown kernel counts as needed. Answering 0 would skip an operator about which nothing
    // is known.
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded(name, &p), 1);
    // 96 packs of 8192 pixels. The reach of 500 times the unit multiplier 0.5 is 250, which allows
    // 48 packs, and the exponent 3 doubles them.
    EXPECT_EQ(MP_UI_getMaxPixelPerKernel(name, &p), 786432);
}

TEST_F(RegistryNames, NamesThatMatchNothingGetTheDefaults)
{
    // The prefix has 12 characters and Sharpen 7, so 19 are taken and the padding brings the name
    // to 256, one more than the longest name that is matched.
    const std::string longName = "MP_calcPixelSharpen" + std::string(256 - 19, 'x');
    // Each name fails in its own way: null, empty, shorter than the prefix, the bare prefix, a
    // different case, longer than its entry, unknown, or too long. The bare prefix begins every
    // entry in the table and must still match none.
    const char *names[] = {
        nullptr, "", "M", "MP_calcPixel", "MP_calcPixelsharpen", "MP_calcPixelSharpenX", "MP_calcPixelNoSuchKernel",
        "mp_calcPixelSharpen", longName.c_str(),
    };
    for (const char *name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        expectDefaults(name);
    }
}

// Several entries may begin with a shortened name, and the table order decides between them.
// Moving rows in the table therefore changes what such a name answers, even if every row stays the
// same.
TEST_F(RegistryNames, AShortenedNameAnswersForItsFirstMatchInTableOrder)
{
    struct Case
    {
        const char *given;
        const char *firstMatch;
    };
    const Case cases[] = {
        {"MP_calcPixelTM", "MP_calcPixelTMmeandiff"},
        {"MP_calcPixelDeNoiseLum", "MP_calcPixelDeNoiseLumHD"},
        {"MP_calcPixelHDRfocusstackpyramid", "MP_calcPixelHDRfocusstackpyramidmse"},
        {"MP_calcPixelS", "MP_calcPixelSubDeNoiseAverage"},
        {"MP_calcPixelb", "MP_calcPixelbwpoint"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(MP_GetKernelTableName(MP_FindKernelIndex(c.given)), c.firstMatch) << c.given;

    // TMmeandiff: a tone-mapping kernel with loop-step factor 0.9, geometry
    // row 7 and curve row 5.
    EXPECT_EQ(MP_UI_checkKernelIsTonemapping("MP_calcPixelTM"), 1);
    // All answers for the short name come from the one entry it resolves to. TMsigmoid and
    // TMintense also begin with it but have the factor 1, so the 0.9 shows which row was used.
    EXPECT_EQ(MP_UI_getSpecificKernelMultiplier("MP_calcPixelTM"), 0.9f);
    EXPECT_EQ(MP_UI_getKernelGeometryIndex("MP_calcPixelTM"), 7);
    EXPECT_EQ(MP_UI_checkKernelIsOriginalBlend("MP_calcPixelTM"), 0);
    EXPECT_EQ(MP_UI_checkKernelNeedFullSize("MP_calcPixelTM"), 0);
    // SubDeNoiseAverage has neither geometry nor curve, radius 2.
    EXPECT_EQ(MP_UI_getKernelGeometryIndex("MP_calcPixelS"), -1);
    EXPECT_EQ(MP_UI_getKernelSize("MP_calcPixelS", nullptr), 2);
    // DeNoiseLumHD's flag decides for the shortened name too.
    forceCPU_MP_calcPixelDeNoiseLumHD = 1;
    // The answer is read once with the flag at 1 and once at 0. A single reading could also come
    // from a kernel that always gives that answer.
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLum"), 1);
    forceCPU_MP_calcPixelDeNoiseLumHD = 0;
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLum"), 0);
}

// Calls the matching rule directly with entries of its own, without the table or any process-wide
// state, so it needs no fixture.
TEST(RegistryNameMatching, PrefixRuleWithLengthLimits)
{
    // 12 characters of prefix and 243 more make 255, the longest name that is accepted.
    const std::string name255 = "MP_calcPixel" + std::string(255 - 12, 'a');
    const std::string name256 = name255 + "a";
    struct Case
    {
        const char *name;
        const char *entry;
        bool matches;
    };
    // The given name may be shorter than the entry, but never longer, and it needs at least one
    // character after the prefix. The last three cases show that the limit applies to the given
    // name and not to the entry: 255 characters match an entry of 256, but 256 characters do not
    // match even an identical entry.
    const Case cases[] = {
        {"MP_calcPixelSharpen", "MP_calcPixelSharpen", true},
        {"MP_calcPixelSharp", "MP_calcPixelSharpen", true},
        {"MP_calcPixelSharpen", "MP_calcPixelSharp", false},
        {"MP_calcPixelsharpen", "MP_calcPixelSharpen", false},
        {"MP_calcPixelS", "MP_calcPixelSharpen", true},
        {"MP_calcPixel", "MP_calcPixelSharpen", false},
        {"", "MP_calcPixelSharpen", false},
        {nullptr, "MP_calcPixelSharpen", false},
        {"MP_calcPixelSharpen", nullptr, false},
        {name255.c_str(), name255.c_str(), true},
        {name255.c_str(), name256.c_str(), true},
        {name256.c_str(), name256.c_str(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MP_KernelNameMatches(c.name, c.entry), c.matches)
            << (c.name ? std::strlen(c.name) : 0) << " " << (c.name ? c.name : "(null)");
}

// ---------------------------------------------------------------------------
// Force-CPU flags

using RegistryForceCPU = RegistryFixture;

TEST_F(RegistryForceCPU, DeNoiseLumHDFlagAffectsOnlyDeNoiseLumHD)
{
    forceCPU_MP_calcPixelDeNoiseLumHD = 1;
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLumHD"), 1);
    // DeNoiseLumIterHD has a similar name but no flag, so it stays CPU only in both states.
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLumIterHD"), 1);
    forceCPU_MP_calcPixelDeNoiseLumHD = 0;
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLumHD"), 0);
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelDeNoiseLumIterHD"), 1);
}

// Sets one flag at a time and collects every kernel whose answer differs from the baseline. This
// finds a flag wired to the wrong kernel, to several kernels or to none.
TEST_F(RegistryForceCPU, EachFlagChangesExactlyItsOwnKernel)
{
    struct Case
    {
        int *flag;
        const char *kernel; // nullptr: the flag is not consulted
    };
    const Case cases[] = {
        {&forceCPU_MP_loaded, nullptr},
        {&forceCPU_MP_calcPixelColorIntensity, nullptr},
        {&forceCPU_MP_calcPixelSharpen, nullptr},
        {&forceCPU_MP_calcPixelReExposePicture, "ReExposePicture"},
        {&forceCPU_MP_calcPixelSyntheticExposePicture, "SyntheticExposePicture"},
        {&forceCPU_MP_calcPixelDeNoiseMedian, "DeNoiseMedian"},
        {&forceCPU_MP_calcPixelColorSpaceConversion, "ColorSpaceConversion"},
        {&forceCPU_MP_calcPixelDeNoiseLumHD, "DeNoiseLumHD"},
        {&forceCPU_MP_calcPixelHDLumSharpen, "HDLumSharpen"},
        {&forceCPU_MP_calcPixelHDRlumentropy, "HDRlumentropy"},
        {&forceCPU_MP_calcPixelHDRlumrgb, "HDRlumrgb"},
        {&forceCPU_MP_calcPixelHDRlinear, "HDRlinear"},
        {&forceCPU_MP_calcPixelHDRloglinear, "HDRloglinear"},
        {&forceCPU_MP_calcPixelHDRquadriclinear, "HDRquadriclinear"},
        {&forceCPU_MP_calcPixelHDRsatlig, "HDRsatlig"},
    };
    // The baseline is taken with all flags at 0, as SetUp left them. Each case puts its flag back
    // to 0 before the next starts, so the baseline holds for all of them.
    std::vector<int> before(MP_KERNEL_COUNT);
    for (int i = 0; i < MP_KERNEL_COUNT; ++i)
        before[i] = MP_UI_checkKernelForcesCPU(MP_GetKernelTableName(i));

    for (const Case &c : cases) {
        *c.flag = 1;
        std::vector<std::string> changed;
        for (int i = 0; i < MP_KERNEL_COUNT; ++i)
            if (MP_UI_checkKernelForcesCPU(MP_GetKernelTableName(i)) != before[i])
                changed.push_back(MP_GetKernelTableName(i));
        *c.flag = 0;
        // An empty list is the expected result for a flag that no kernel consults. Comparing whole
        // lists makes an additional changed kernel fail just like a missing one.
        const std::vector<std::string> expected = c.kernel ? std::vector<std::string>{full(c.kernel)}
                                                           : std::vector<std::string>{};
        EXPECT_EQ(changed, expected) << (c.kernel ? c.kernel : "unconsulted flag");
    }
}

TEST_F(RegistryForceCPU, TMintenseIsCPUOnlyWhileTheAdaptiveModeIsOn)
{
    // Pairs of mode and expected answer. Just positive values switch the mode on, so -1 counts as
    // off. 0x100 has a low byte of 0 and would read as off if the mode were ever cut down to one
    // byte.
    const int cases[][2] = {{0, 0}, {1, 1}, {0x100, 1}, {-1, 0}};
    for (const auto &c : cases) {
        MP_UI_SetAdaptiveLumPerPixelMode(c[0]);
        EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelTMintense"), c[1]) << c[0];
        // A kernel that is CPU only in any mode serves as the control.
        EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelTMsigmoid"), 1) << c[0];
    }
}

// ---------------------------------------------------------------------------
// Slow device passes: q = trunc(9 * p[1][0] + 0.1)

TEST(RegistrySlowPasses, QualityBandsOfTheHDAndUHDKernels)
{
    struct Case
    {
        const char *kernel;
        float quality;
        int packs;
    };
    // The quality is truncated toward zero after 0.1 is added, and both matter at the band edges.
    // 9 * 0.4389 = 3.95 would give 3 without the 0.1, but 4.05 gives 4 and halves the packs from
    // 32 to 16. For UHD, -0.1 gives -0.8, which truncates to 0 and stays at 2; rounding down would
    // give -1 and 4.
    const Case cases[] = {
        {"DeNoiseHD", -1.0f, 64},      // q = -8
        {"DeNoiseHD", 0.0f, 64},       // q = 0
        {"DeNoiseLumHD", 0.2f, 64},    // q = 1
        {"DeNoiseLumIterHD", 0.25f, 32}, // q = 2
        {"HDSharpen", 0.4f, 32},       // q = 3
        {"HDSharpen", 0.4389f, 16},    // 3.95 + 0.1: q = 4
        {"HDLumSharpen", 0.6f, 16},    // q = 5
        {"HDLumSharpen", 0.7f, 8},     // q = 6
        {"DeNoiseHD", 0.8f, 8},        // q = 7
        {"DeNoiseHD", 0.9f, 4},        // q = 8
        {"DeNoiseHD", 5.0f, 4},
        {"DeNoiseLumUHD", 0.0f, 2},    // q = 0
        {"DeNoiseLumUHD", -0.1f, 2},   // -0.8 truncates to 0
        {"UHDLumSharpen", -0.2f, 4},   // q = -1
        {"UHDLumSharpen", -0.5f, 4},   // q = -4
        {"UHDLumSharpen", -0.6f, 6},   // q = -5
        {"DeNoiseLumUHD", -0.9f, 6},   // -7.9999995: q = -7
        {"DeNoiseLumUHD", -1.0f, 8},   // q = -8
        {"DeNoiseLumUHD", 1.0f, 2},
        {"MaskDeNoiseLumHD", 0.0f, 0},
        {"Sharpen", 0.0f, 0},
    };
    for (const Case &c : cases) {
        MP_Params p = cleared();
        p.p[1][0] = c.quality;
        EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution(full(c.kernel).c_str(), &p), c.packs)
            << c.kernel << " " << c.quality;
    }
    // Without a record the quality reads as 0, so the answer is that of the lowest HD band.
    EXPECT_EQ(MP_UI_checkKernelForcesSlowGPUExecution("MP_calcPixelDeNoiseHD", nullptr), 64);
}

// ---------------------------------------------------------------------------
// Execution needed

struct NeededCase
{
    // Without the prefix, as in the golden rows.
    const char *kernel;
    int layerRow; // the row before the geometry row
    // Applied to a cleared record; it sets the values with which the kernel is expected to be
    // skipped.
    void (*neutral)(MP_Params &);
    // Applied to a copy of the neutral record, so one small change alone has to make the kernel
    // needed. Both fields are plain function pointers, which a lambda converts to just as long as
    // it captures nothing.
    void (*disturb)(MP_Params &);
};

// For kernels whose cleared record is neutral already.
void none(MP_Params &) {}
// Fills column 0 of the rows first to last, with last included: 0 to 7 sets eight sliders.
void setSliders(MP_Params &p, int first, int last, float v)
{
    for (int k = first; k <= last; ++k)
        p.p[k][0] = v;
}

// Many neutral entries also move a slider that must not matter by itself: DeNoiseMedian is skipped
// with its second slider at 0.9 as long as the first is 0. Disturbed values often lie just past
// the tolerance, such as 0.0011 for Sharpen where 0.001 is the limit, so a loosened threshold
// fails here.
const NeededCase kNeededCases[] = {
    {"Sharpen", 2, none, [](MP_Params &p) { p.p[0][0] = 0.0011f; }},
    {"DeNoiseAverage", 2, [](MP_Params &p) { p.p[0][0] = 0.001f; }, [](MP_Params &p) { p.p[0][0] = 0.002f; }},
    {"DeNoiseMedian", 2, [](MP_Params &p) { p.p[1][0] = 0.9f; }, [](MP_Params &p) { p.p[0][0] = 0.5f; }},
    {"DeNoiseMinMax", 2, none, [](MP_Params &p) { p.p[0][0] = 1.0f; }},
    {"AddGrain", 3, [](MP_Params &p) { p.p[1][0] = 0.7f; }, [](MP_Params &p) { p.p[0][0] = 0.01f; }},
    {"LightShadow", 4,
     [](MP_Params &p) {
         // These sit just inside the tolerance, 0.001 away from 1 and from 0.5 on either side.
         // Moving the last one from 0.501 to 0.502 is enough to make the kernel run.
         p.p[0][0] = 0.999f;
         p.p[2][0] = 0.499f;
         p.p[3][0] = 0.501f;
     },
     [](MP_Params &p) { p.p[3][0] = 0.502f; }},
    {"manualbwpoint", 2, [](MP_Params &p) { p.p[1][0] = 1.0f; }, [](MP_Params &p) { p.p[1][0] = 0.998f; }},
    {"ColorTint", 2, none, [](MP_Params &p) { p.p[0][0] = 0.01f; }},
    {"LocalWhitebalance", 2, [](MP_Params &p) { p.p[0][0] = 0.7f; }, [](MP_Params &p) { p.p[1][0] = 0.01f; }},
    {"ColorBalance", 3, [](MP_Params &p) { setSliders(p, 0, 2, 0.5f); }, [](MP_Params &p) { p.p[1][0] = 0.498f; }},
    {"ColorMix", 2, none, [](MP_Params &p) { p.p[0][0] = 0.0005f; }},
    {"ColorPalette", 8, [](MP_Params &p) { setSliders(p, 0, 7, 0.5f); }, [](MP_Params &p) { p.p[7][0] = 0.51f; }},
    {"ColorSpectrum", 8, [](MP_Params &p) { setSliders(p, 0, 7, 0.5f); }, [](MP_Params &p) { p.p[0][0] = 0.4f; }},
    {"HSL", 4,
     [](MP_Params &p) {
         setSliders(p, 0, 2, 0.5f);
         // This slider may stand at 0.9 and the kernel is still skipped; the disturbance moves one
         // of the three sliders held at 0.5 instead.
         p.p[3][0] = 0.9f;
     },
     [](MP_Params &p) { p.p[2][0] = 0.6f; }},
    {"HueShift", 6, [](MP_Params &p) { setSliders(p, 0, 5, 0.5f); }, [](MP_Params &p) { p.p[5][0] = 0.4f; }},
    {"HueExpose", 6, [](MP_Params &p) { setSliders(p, 0, 5, 0.5f); }, [](MP_Params &p) { p.p[4][0] = 0.6f; }},
    {"ColorLightShadow", 2, [](MP_Params &p) { setSliders(p, 0, 1, 0.5f); }, [](MP_Params &p) { p.p[0][0] = 0.3f; }},
    {"Whitebalance", 1,
     [](MP_Params &p) {
         // The slider at 0.8 must not matter here. Columns 2 to 4 decide: they differ by 0.0005 in
         // the neutral record, which is still skipped, and by about 0.002 once the last is set to
         // 0.302, which is not.
         p.p[0][0] = 0.8f;
         p.p[0][2] = 0.3f;
         p.p[0][3] = 0.3005f;
         p.p[0][4] = 0.3f;
     },
     [](MP_Params &p) { p.p[0][4] = 0.302f; }},
    {"ImageBloom", 4, [](MP_Params &p) { p.p[0][0] = 0.8f; }, [](MP_Params &p) { p.p[1][0] = 0.2f; }},
    {"RadialBlur", 2, [](MP_Params &p) { p.p[1][0] = 0.5f; }, [](MP_Params &p) { p.p[1][0] = 0.0f; }},
    {"BasicTools", 4, [](MP_Params &p) { setSliders(p, 0, 2, 0.5f); }, [](MP_Params &p) { p.p[0][0] = 0.502f; }},
    {"ColorTemperature", 2, [](MP_Params &p) { p.p[0][0] = 0.35385185f; }, [](MP_Params &p) { p.p[0][0] = 0.3555f; }},
    {"ImageSmooth", 3, none, [](MP_Params &p) { p.p[1][0] = 0.2f; }},
    {"GradationLagrange", 1,
     [](MP_Params &p) {
         // Writes six pairs with equal halves, (0, 0), (0.2, 0.2) and so on up to (1, 1), into
         // entries 0 to 11. The disturbance raises just the second half of the last pair, from 1
         // to 1.002.
         for (int i = 0; i < 6; ++i)
             p.p[0][2 * i] = p.p[0][2 * i + 1] = 0.2f * i;
     },
     [](MP_Params &p) { p.p[0][11] = 1.002f; }},
    {"LogGradationLagrange", 1,
     [](MP_Params &p) {
         // The same six equal pairs as for GradationLagrange, but here the first pair is
         // disturbed, from (0, 0) to (0, 0.01), so both ends of the curve are covered between the
         // two kernels.
         for (int i = 0; i < 6; ++i)
             p.p[0][2 * i] = p.p[0][2 * i + 1] = 0.2f * i;
     },
     [](MP_Params &p) { p.p[0][1] = 0.01f; }},
    {"BWcorrection", 8, [](MP_Params &p) { setSliders(p, 0, 7, 0.5f); },
     [](MP_Params &p) { setSliders(p, 0, 7, 0.5002f); }},
    {"SoftContrast", 3, [](MP_Params &p) { p.p[1][0] = 0.5f; }, [](MP_Params &p) { p.p[1][0] = 0.502f; }},
    {"SoftDetail", 3, [](MP_Params &p) { p.p[1][0] = 0.5f; }, [](MP_Params &p) { p.p[1][0] = 0.25f; }},
    {"SoftRGBContrast", 3, none, [](MP_Params &p) { p.p[1][0] = -0.002f; }},
    {"LocalContrast", 3, [](MP_Params &p) { p.p[1][0] = 0.25f; }, [](MP_Params &p) { p.p[1][0] = 0.5f; }},
    {"LocalContour", 3, [](MP_Params &p) { p.p[1][0] = 0.5f; }, [](MP_Params &p) { p.p[1][0] = 0.25f; }},
    {"ColorContrast", 3, [](MP_Params &p) { p.p[1][0] = 0.25f; }, [](MP_Params &p) { p.p[1][0] = 0.252f; }},
};

TEST(RegistryExecutionNeeded, NeutralRecordsWithANormalLayerValueAreSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const NeededCase &c : kNeededCases) {
        const std::string name = full(c.kernel);
        SCOPED_TRACE(name);
        // The layer row is expected directly before the geometry row. If layerRow were wrong, the
        // layer values below would land in some other row and the checks on them would mean
        // nothing, so the test stops here.
        ASSERT_EQ(MP_UI_getKernelGeometryIndex(name.c_str()), c.layerRow + 1);
        MP_Params neutral = cleared();
        c.neutral(neutral);
        EXPECT_EQ(MP_UI_isKernelExecutionNeeded(name.c_str(), &neutral), 0);

        MP_Params p = neutral;
        c.disturb(p);
        EXPECT_EQ(MP_UI_isKernelExecutionNeeded(name.c_str(), &p), 1) << "disturbed";

        // Opacity and region shapes are not looked at.
        p = neutral;
        p.p[c.layerRow][1] = 50.0f;
        p.p[c.layerRow + 1][0] = 1.0f;
        p.p[c.layerRow + 1][3] = 0.4f;
        EXPECT_EQ(MP_UI_isKernelExecutionNeeded(name.c_str(), &p), 0) << "opacity and geometry";

        // A layer value up to 0.001 is the normal method (it truncates to 0,
        // or below, which blends normally too); anything above, and a value
        // that is not a number, runs the operator.
        const std::pair<float, int> methods[] = {{0.0005f, 0}, {0.001f, 0}, {-1.0f, 0}, {0.0011f, 1},
                                                 {1.0f, 1},     {nan, 1}};
        // Starts from the neutral record for each value, so the layer method is the sole
        // difference.
        for (const auto &[method, needed] : methods) {
            p = neutral;
            p.p[c.layerRow][0] = method;
            EXPECT_EQ(MP_UI_isKernelExecutionNeeded(name.c_str(), &p), needed) << "layer method " << method;
        }
    }
}

TEST(RegistryExecutionNeeded, ThresholdsAndNaN)
{
    MP_Params p = cleared();
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpen", &p), 0);
    p.p[0][0] = 0.0005f; // within the Sharpen threshold 0.001 ...
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpen", &p), 0);
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelColorMix", &p), 1); // ... but ColorMix's is 0

    p = cleared();
    // All eight sliders are moved together. At 0.5002 each is well within the 0.499 to 0.501 that
    // ColorPalette accepts, yet BWcorrection has to run, so its tolerance is the tighter one. The
    // same record is then given to ColorPalette to show the difference.
    setSliders(p, 0, 7, 0.5001f);
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelBWcorrection", &p), 0);
    setSliders(p, 0, 7, 0.5002f);
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelBWcorrection", &p), 1);
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelColorPalette", &p), 0); // band 0.499..0.501

    p = cleared();
    // Every ordered comparison with a value that is not a number is false. A rule that asks
    // whether the slider is above the threshold would skip the kernel; the kernel may be skipped
    // just when the slider is shown to lie within it.
    p.p[0][0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpen", &p), 1);
    p = cleared();
    p.p[0][2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelWhitebalance", &p), 1);

    p = cleared();
    // When the registry can't tell, the answer is to run: without a record, for a kernel that has
    // no rule, and for a name that matches nothing.
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpen", nullptr), 1);
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelEnhance", &p), 1); // no rule of its own
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpenX", &p), 1);
    // Red-eye removal at slider 0 still acts on strong reds.
    EXPECT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelRedEyes", &p), 1);
}

// ---------------------------------------------------------------------------
// Pixels per pass

using RegistryPixelsPerPass = RegistryFixture;

TEST_F(RegistryPixelsPerPass, AnchorsAndClamps)
{
    struct Case
    {
        const char *name;
        float slider0;
        float slider1;
        float unit;
        float exponent;
        int pixels;
    };
    // The reach s is the radius times the unit multiplier, truncated, and selects a number of
    // packs. Above a reach of 2 the exponent scales it: 3 doubles the packs and 999 turns 32 into
    // 16,000. The result is then held to 2..256 packs, and a slow kernel's own limit lowers it
    // further. Enhance at 0.5 has radius 250, s = 125 and 56 * 2 = 112 packs, which is 917504
    // pixels.
    const Case cases[] = {
        {"MP_calcPixelSharpen", 0.0f, 0.0f, 0.5f, 3.0f, 1048576},   // s = 0, n = 128
        {"MP_calcPixelEnhance", 0.5f, 0.0f, 0.5f, 3.0f, 917504},    // s = 125, n = 56 * 2
        {"MP_calcPixelHDSharpen", 0.0f, 0.5f, 0.5f, 3.0f, 131072},  // own limit 16
        {"MP_calcPixelNoSuchKernel", 0.0f, 0.0f, 0.5f, 3.0f, 786432}, // s = 250, n = 48 * 2
        {"MP_calcPixelNoSuchKernel", 0.0f, 0.0f, 1.0f, 999.0f, 256 * 8192}, // n = 16,000
        {"MP_calcPixelNoSuchKernel", 0.0f, 0.0f, 1.0f, -3.0f, 2 * 8192},   // n < 0
        {"MP_calcPixelCombinedPrePass", 0.0f, 0.0f, 1.0f, 999.0f, 128 * 8192}, // s <= 2: no exponent
        {"MP_calcPixelHDRlinBlurHorVer", 3.0f, 0.0f, 1.0f, 3.0f, 224 * 8192},  // s = 3: n = 112 * 2
        {"MP_calcPixelDeNoiseLumUHD", 0.0f, 0.0f, 1.0f, 999.0f, 2 * 8192},    // own limit wins
    };
    for (const Case &c : cases) {
        MP_Params p = cleared();
        p.p[0][0] = c.slider0;
        p.p[1][0] = c.slider1;
        p.previewscalingfactor = 1.0f;
        p.unit_kernel_multiplier = c.unit;
        p.kernel_exponent = c.exponent;
        EXPECT_EQ(MP_UI_getMaxPixelPerKernel(c.name, &p), c.pixels) << c.name << " exponent " << c.exponent;
    }
}

TEST_F(RegistryPixelsPerPass, PacksByReach)
{
    // HDRlinBlurHorVer reaches trunc(p[0][0]) pixels; exponent 1 keeps n.
    const int bands[][2] = {
        {0, 128},   {2, 128},   {3, 112},   {10, 112},  {11, 96},   {20, 96},  {21, 88},  {30, 88},
        {31, 80},   {50, 80},   {51, 72},   {70, 72},   {71, 64},   {110, 64}, {111, 56}, {150, 56},
        {151, 48},  {250, 48},  {251, 40},  {350, 40},  {351, 36},  {450, 36}, {451, 32}, {100000, 32},
    };
    // Each pair is a reach and its packs, taken at both ends of every band, so a limit moved by
    // one pixel shows. The 100000 at the end checks that the last band has no upper end. The
    // preview scale stays cleared because this kernel's slider is not scaled.
    for (const auto &band : bands) {
        MP_Params p = cleared();
        p.p[0][0] = static_cast<float>(band[0]);
        p.unit_kernel_multiplier = 1.0f;
        p.kernel_exponent = 1.0f;
        EXPECT_EQ(MP_UI_getMaxPixelPerKernel("MP_calcPixelHDRlinBlurHorVer", &p), band[1] * 8192) << band[0];
    }
}

TEST_F(RegistryPixelsPerPass, ThePackSizeAndBrokenRecordsStayInRange)
{
    // The pack size changes the pixels and not the number of packs: Sharpen stays at 128 packs,
    // now of 4096 pixels each.
    MP_UI_SetPixelPerKernelPack(4096);
    MP_Params p = cleared();
    p.unit_kernel_multiplier = 0.5f;
    EXPECT_EQ(MP_UI_getMaxPixelPerKernel("MP_calcPixelSharpen", &p), 128 * 4096);

    // Set back because the bounds below are given in packs of 8192.
    MP_UI_SetPixelPerKernelPack(8192);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The same broken value goes into the sliders, the multiplier and the exponent at once. The
    // exact count is left open; it just has to stay between 2 and 256 packs, so that a caller
    // never gets zero, a negative number or an overflowed product.
    for (float bad : {nan, inf, -inf, 1e30f}) {
        p = cleared();
        p.p[0][0] = bad;
        p.p[1][0] = bad;
        p.previewscalingfactor = 1.0f;
        p.unit_kernel_multiplier = bad;
        p.kernel_exponent = bad;
        // The three names take different paths: a radius from a slider, and the separate pack
        // limits of the HD and the UHD kernels, which depend on the broken quality value.
        for (const char *name : {"MP_calcPixelEnhance", "MP_calcPixelHDSharpen", "MP_calcPixelDeNoiseLumUHD"}) {
            const int pixels = MP_UI_getMaxPixelPerKernel(name, &p);
            EXPECT_GE(pixels, 2 * 8192) << name << " " << bad;
            EXPECT_LE(pixels, 256 * 8192) << name << " " << bad;
        }
    }
    // Without a record Sharpen still gets the packs of the smallest reach, since its radius of 1
    // does not depend on the sliders.
    EXPECT_EQ(MP_UI_getMaxPixelPerKernel("MP_calcPixelSharpen", nullptr), 128 * 8192);
}

} // namespace
