/*
 * Checks how the dispatcher picks and runs operators by name, using two fakes bound to real
 * registry names in place of whatever was bound before. Each fake logs its call in a shared list,
 * marks the first destination sample and returns its own result, so a test can tell which
 * operators ran, in what order and whose result came back. The fixture saves the two entries,
 * installs the fakes, empties the log and clears the record before each test, then restores the
 * entries afterwards. The remaining tests work on the registry itself: which names can be bound,
 * how indices and names correspond, and which operators the engine's own registration binds.
 */
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/openclmanager.h"

#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// Log of the fakes' calls in the order they ran. It outlives the single test, so the fixture's
// SetUp has to empty it; an empty log afterwards proves that neither fake was reached.
std::vector<std::string> s_calls;

// Its result 7 and sample 11 differ from the other fake's -1 and 22, and from the dispatcher's own
// 0 and -2, so a test can attribute what it sees. Only the first sample is written, whatever the
// picture size.
int fakeMse(unsigned, unsigned, const uint16_t *, uint16_t *dst, unsigned, unsigned, MP_Params *)
{
    s_calls.push_back("mse");
    dst[0] = 11;
    return 7;
}

// Returns a negative value so that a test can show an operator's own failure code coming back
// unchanged to the caller.
int fakeMce(unsigned, unsigned, const uint16_t *, uint16_t *dst, unsigned, unsigned, MP_Params *)
{
    s_calls.push_back("mce");
    dst[0] = 22;
    return -1;
}

// Binds test doubles to two real kernels and puts the previous entries back.
class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entries must be read before the fakes go in, otherwise TearDown would put the fakes
        // back. The order of this list fixes the meaning of m_saved: index 0 belongs to kMse,
        // index 1 to kMce.
        for (const char *name : {kMse, kMce})
            m_saved.push_back(MP_GetKernelEntry(MP_FindKernelIndex(name)));
        // If a binding fails, the test body is skipped but googletest still calls TearDown, which
        // can rely on both saved entries being present by now.
        ASSERT_TRUE(MP_RegisterKernel(kMse, fakeMse));
        ASSERT_TRUE(MP_RegisterKernel(kMce, fakeMce));
        s_calls.clear();
        MP_ClearParams(&m_params);
    }
    // Also undoes the tests that unbind a kernel. A saved entry may itself be null, in which case
    // registering it leaves the kernel unbound again, as it was found.
    void TearDown() override
    {
        MP_RegisterKernel(kMse, m_saved[0]);
        MP_RegisterKernel(kMce, m_saved[1]);
    }

    // Fixes everything but the name and the pictures. The size is 4 by 1, so pictures passed in
    // must be made with those dimensions. The last three arguments, 5, 0.25 and 0.5, are the
    // progress state that the null picture test expects to find in the globals.
    int run(const char *name, const uint16_t *src, uint16_t *dst)
    {
        return MP_UI_executeKernel(name, 4, 1, src, dst, 6, 6, &m_params, 5, 0.25f, 0.5f);
    }

    // Both names begin with MP_calcPixelHDRfocusstackpyramid, so that leading part selects exactly
    // the two fakes. Choosing other kernels here would break the tests that pass the shared part.
    static constexpr const char *kMse = "MP_calcPixelHDRfocusstackpyramidmse";
    static constexpr const char *kMce = "MP_calcPixelHDRfocusstackpyramidmce";
    MP_Params m_params;
    CEngineStateGuard m_state;
    std::vector<MP_KernelEntry> m_saved;
};

// Pins the order inside the dispatcher: progress state is stored first, then the pictures are
// checked, and only then does the name matter.
TEST_F(Dispatcher, NullPicturesGiveMinusTwoAfterStoringTheProgressState)
{
    CPicture picture(4, 1, 9);
    // Starts from a value other than the 5 that run passes, so finding 5 afterwards proves that
    // the refused call stored it.
    _category = -1;
    EXPECT_EQ(run(kMse, nullptr, picture.data()), -2);
    EXPECT_EQ(_category, 5);
    EXPECT_EQ(_progressstart, 0.25f);
    EXPECT_EQ(_progressdelta, 0.5f);
    EXPECT_EQ(run(kMse, picture.data(), nullptr), -2);
    // An unknown name alone would give 0. Getting -2 shows that the picture check comes before the
    // name lookup.
    EXPECT_EQ(run("MP_calcPixelNoSuchOperator", picture.data(), nullptr), -2);
    EXPECT_TRUE(s_calls.empty());
}

// Every operator reads its record: a call without one is refused before any
// operator runs, whatever the name.
TEST_F(Dispatcher, NullRecordGivesMinusTwo)
{
    CPicture src(4, 1, 1), dst(4, 1, 77);
    const CPicture before = dst;
    // Calls the dispatcher directly because run always supplies a record. The three names stand
    // for a full match, a leading part and no match; all of them must give -2, so the missing
    // record outranks an unknown name.
    for (const char *name : {kMse, "MP_calcPixelHDRfocusstackpyramid", "MP_calcPixelNoSuchOperator"})
        EXPECT_EQ(MP_UI_executeKernel(name, 4, 1, src.data(), dst.data(), 6, 6, nullptr, -1, 0.0f, 1.0f), -2)
            << name;
    EXPECT_TRUE(s_calls.empty());
    EXPECT_TRUE(dst == before);
}

// A caller that must know whether a step ran asks first: the dispatcher
// itself answers 0 for a name it cannot run.
TEST_F(Dispatcher, AvailabilityFollowsTheBoundEntries)
{
    EXPECT_TRUE(MP_IsKernelAvailable(kMse));
    EXPECT_TRUE(MP_IsKernelAvailable("MP_calcPixelHDRfocusstackpyramid"));
    // The two kernels are unbound one after the other on purpose: a leading part stays available
    // while at least one matching kernel has an entry, and becomes unavailable only once the
    // second is gone too.
    MP_RegisterKernel(kMce, nullptr);
    EXPECT_FALSE(MP_IsKernelAvailable(kMce));
    EXPECT_TRUE(MP_IsKernelAvailable("MP_calcPixelHDRfocusstackpyramid")); // mse still runs
    MP_RegisterKernel(kMse, nullptr);
    EXPECT_FALSE(MP_IsKernelAvailable("MP_calcPixelHDRfocusstackpyramid"));
    // The bare MP_calcPixel is refused although the operators' names start with it, so it cannot
    // act as a wildcard for the whole table.
    for (const char *name : {"MP_calcPixelNoSuchOperator", "", "MP_calcPixel"})
        EXPECT_FALSE(MP_IsKernelAvailable(name)) << name;
    EXPECT_FALSE(MP_IsKernelAvailable(nullptr));
}

TEST_F(Dispatcher, FullNameRunsExactlyThatOperator)
{
    CPicture src(4, 1, 1), dst(4, 1, 0);
    EXPECT_EQ(run(kMse, src.data(), dst.data()), 7);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"mse"}));
    EXPECT_EQ(dst.at(0, 0, 0), 11);
}

// With both fakes matching, the first sets the sample to 11 and returns 7, then the second
// overwrites them with 22 and -1. The earlier result is lost, so a caller sees only the outcome of
// the last match.
TEST_F(Dispatcher, LeadingPartRunsEveryMatchInTableOrderAndReturnsTheLastResult)
{
    CPicture src(4, 1, 1), dst(4, 1, 0);
    // The expected call order, result and sample all rest on mse standing before mce in the table.
    // If the registry were reordered, this stops the test with the real cause instead of three
    // confusing mismatches.
    ASSERT_LT(MP_FindKernelIndex(kMse), MP_FindKernelIndex(kMce));
    EXPECT_EQ(run("MP_calcPixelHDRfocusstackpyramid", src.data(), dst.data()), -1);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"mse", "mce"}));
    EXPECT_EQ(dst.at(0, 0, 0), 22);
}

struct UnknownName
{
    // Becomes the suffix of the generated test name, so it must be unique among the cases and hold
    // only letters, digits or underscores, as googletest demands.
    const char *label;
    std::string name;
};

class DispatcherUnknown : public Dispatcher, public ::testing::WithParamInterface<UnknownName>
{
};

TEST_P(DispatcherUnknown, RunsNothingAndLeavesTheDestination)
{
    // The source is filled with 1 and the destination with 77, so even a plain copy from source to
    // destination would be noticed.
    CPicture src(4, 1, 1), dst(4, 1, 77);
    const CPicture before = dst;
    EXPECT_EQ(run(GetParam().name.c_str(), src.data(), dst.data()), 0);
    EXPECT_TRUE(s_calls.empty());
    EXPECT_TRUE(dst == before);
}

// Near misses that must not match. The "case" entry differs from a real name only in its
// lower-case hdr, so matching is case-sensitive. The "tooLong" entry is a complete kernel name
// followed by 256 more characters: a request may be shorter than a table name, but never longer,
// and must not match after being cut to some buffer length.
const UnknownName kDispatcherUnknownCases[] = {
    {"unknown", "MP_calcPixelNoSuchOperator"},
    {"empty", ""}, // a damaged preset must not run every operator
    {"prefix", "MP_calcPixel"},
    {"case", "MP_calcPixelhdrfocusstackpyramidmse"},
    {"tooLong", std::string("MP_calcPixelHDRfocusstackpyramidmse") + std::string(256, 'x')},
};

INSTANTIATE_TEST_SUITE_P(
    Names, DispatcherUnknown,
    ::testing::ValuesIn(kDispatcherUnknownCases),
    [](const ::testing::TestParamInfo<UnknownName> &info) { return std::string(info.param.label); });

// The application's road: an unknown, refused or unbuilt name through the
// OpenCL manager keeps the result 0 and the destination as it was (several
// operators read their destination, so nothing may be copied into it).
TEST_P(DispatcherUnknown, ManagerRunsNothingAndLeavesTheDestination)
{
    // Without this the second name in the loop would reach the fake, which would write 22 and
    // return -1.
    MP_RegisterKernel(kMce, nullptr);
    CPicture src(4, 1, 1), dst(4, 1, 77);
    const CPicture before = dst;
    for (const std::string &name : {GetParam().name, std::string(kMce)}) {
        // The manager receives the record through a non-const pointer, so it is cleared again to
        // give the second name the same starting point as the first.
        MP_ClearParams(&m_params);
        EXPECT_EQ(OpenCLManager::getInstance()->executeKernel(name.c_str(), 4, 1, src.data(), dst.data(), 6, 6,
                                                              &m_params, -1, 0.0f, 1.0f, true, true),
                  0);
        EXPECT_TRUE(dst == before) << name;
    }
    EXPECT_TRUE(s_calls.empty());
}

// Here the name is in the registry but has no entry. The caller gets the same 0 as for an unknown
// name, so the result alone cannot tell the two apart.
TEST_F(Dispatcher, KernelWithoutEntryBehavesAsUnknown)
{
    MP_RegisterKernel(kMce, nullptr);
    CPicture src(4, 1, 1), dst(4, 1, 77);
    EXPECT_EQ(run(kMce, src.data(), dst.data()), 0);
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(dst.at(0, 0, 0), 77);
}

// Binding is stricter than running: a leading part can run several operators but can never be
// bound. No fixture is needed, since each registration here is expected to be refused. The two
// index checks cover both ends of the range, just below 0 and one past the last kernel.
TEST(DispatchRegistration, OnlyNamesOfTheRegistryCanBeBound)
{
    EXPECT_FALSE(MP_RegisterKernel("MP_calcPixelNoSuchOperator", fakeMse));
    EXPECT_FALSE(MP_RegisterKernel("MP_calcPixelHDRfocusstackpyramid", fakeMse)); // only whole names
    EXPECT_FALSE(MP_RegisterKernel(nullptr, fakeMse));
    EXPECT_EQ(MP_GetKernelEntry(-1), nullptr);
    EXPECT_EQ(MP_GetKernelEntry(MP_KERNEL_COUNT), nullptr);
}

TEST(DispatchTable, FollowsTheRegistryNameForName)
{
    // The count is fixed on purpose, so adding or removing a registry entry fails here until the
    // number is updated.
    ASSERT_EQ(MP_KERNEL_COUNT, 271);
    for (int i = 0; i < MP_KERNEL_COUNT; ++i) {
        const char *name = MP_GetKernelTableName(i);
        ASSERT_NE(name, nullptr) << i;
        // Going from index to name and back also rules out duplicates: a name listed twice would
        // be found at one index only, and the check would fail at the other.
        EXPECT_EQ(MP_FindKernelIndex(name), i) << name;
    }
    EXPECT_EQ(MP_GetKernelTableName(MP_KERNEL_COUNT), nullptr);
}

// The operators built so far. Each operator issue adds its kernels here, so
// this list shows how much of the registry can run.
TEST(DispatchTable, RegisteredOperators)
{
    MP_RegisterEngineOperators();
    MP_RegisterEngineOperators(); // a second start changes nothing
    std::set<std::string> registered;
    // A kernel counts as registered when its entry is not null. Which function is bound is not
    // checked, so a name tied to the wrong operator would still pass.
    for (int i = 0; i < MP_KERNEL_COUNT; ++i)
        if (MP_GetKernelEntry(i))
            registered.insert(MP_GetKernelTableName(i));
    // Being a set, the list may be grouped by topic instead of following table order, and a name
    // entered twice would go unnoticed.
    const std::set<std::string> expected = {
        "MP_calcPixelautomaticbwpoint",
        "MP_calcPixelWeighedBW",
        "MP_calcPixelbwpoint",
        "MP_calcPixelDeNoiseMinMax",
        "MP_calcPixelHDLumSharpen",
        "MP_calcPixelUHDLumSharpen",
        "MP_calcPixelLocalContrast",
        "MP_calcPixelMaskLocalContrast",
        "MP_calcPixelEnhance",
        "MP_calcPixelColorEnhance",
        "MP_calcPixelArtworkEnhance",
        "MP_calcPixelVeilingGlare",
        "MP_calcPixelLocalContour",
        "MP_calcPixelColorContrast",
        "MP_calcPixelGradientSharpen",
        "MP_calcPixelGradientSoften",
        "MP_calcPixelGradientHDSharpen",
        "MP_calcPixelSharpen",
        "MP_calcPixelSubSharpen",
        "MP_calcPixelKernelSharpen",
        "MP_calcPixelSoftDetail",
        "MP_calcPixelSoftContrast",
        "MP_calcPixelLuminanceContrast",
        "MP_calcPixelSoftContour",
        "MP_calcPixelSoftRGBContrast",
        "MP_calcPixelSoftBorderlight",
        "MP_calcPixelHDSharpen",
        "MP_calcPixelMaskHDLumSharpen",
        "MP_calcPixelColorIntensity",
        "MP_calcPixelColorVibrance",
        "MP_calcPixelColorLightShadow",
        "MP_calcPixelSinCity",
        "MP_calcPixelInvSinCity",
        "MP_calcPixelBleachBypass",
        "MP_calcPixelDaytime",
        "MP_calcPixelColorMix",
        "MP_calcPixelColorFilter",
        "MP_calcPixelColorTint",
        "MP_calcPixelOriginalBlend",
        "MP_calcPixelColorSolarize",
        "MP_calcPixelRedEyes",
        "MP_calcPixelUnderWater",
        "MP_calcPixelWeighedRGB",
        "MP_calcPixelRGBTransform",
        "MP_calcPixelAutoRGBTransform",
        "MP_calcPixelmanualbwpoint",
        "MP_calcPixelManualRGBpoint",
        "MP_calcPixelpercentbwpoint",
        "MP_calcPixelCombinedPrePass",
        "MP_calcPixelGammaColor",
        "MP_calcPixelColorBalance",
        "MP_calcPixelSigmoidColor",
        "MP_calcPixelNegative",
        "MP_calcPixelColorGradation",
        "MP_calcPixelLogColorGradation",
        "MP_calcPixelSepia",
        "MP_calcPixelBasicTools",
        "MP_calcPixelWhitebalance",
        "MP_calcPixelColorExchange",
        "MP_calcPixelColorTemperature",
        "MP_calcPixelColorSpaceConversion",
        "MP_calcPixelReExposePicture",
        "MP_calcPixelSyntheticExposePicture",
        "MP_calcPixelGradationLagrange",
        "MP_calcPixelLogGradationLagrange",
        "MP_calcPixelHistogramEqualize",
        "MP_calcPixelAdjustLuminance",
        "MP_calcPixelLightShadow",
        "MP_calcPixelHighlightProtect",
        "MP_calcPixelHighlightRecover",
        "MP_calcPixelDeNoiseLumHD",
        "MP_calcPixelDeNoiseLumUHD",
        "MP_calcPixelDeNoiseLumIterHD",
        "MP_calcPixelDeNoiseHD",
        "MP_calcPixelMaskDeNoiseLumHD",
        "MP_calcPixelDeNoiseAverage",
        "MP_calcPixelSubDeNoiseAverage",
        "MP_calcPixelDeNoiseVariance",
        "MP_calcPixelDeNoiseIterative",
        "MP_calcPixelErode",
        "MP_calcPixelDilate",
        "MP_calcPixelBalanceChroma",
        "MP_calcPixelRemoveArtifacts",
        "MP_calcPixelDeNoiseMedian",
        "MP_calcPixelDeNoiseGapfill",
        "MP_calcPixelChannelSmooth",
        "MP_calcPixelImageSmooth",
        "MP_calcPixelGaussSmooth",
        "MP_calcPixelColorClouds",
        "MP_calcPixelDeNoiseBanding",
        "MP_calcPixelDeNoiseColor",
        "MP_calcPixelDeNoiseFlatten",
        "MP_calcPixelSkySmooth",
        "MP_calcPixelColorSmooth",
        "MP_calcPixelDeNoiseRecover",
        "MP_calcPixelHDRaverage",
        "MP_calcPixelFastHDRentropy",
        "MP_calcPixelFastHDRmaxentropy",
        "MP_calcPixelFastHDRabsdist",
        "MP_calcPixelFastHDRrgbabsdist",
        "MP_calcPixelFastHDRdistance",
        "MP_calcPixelFastHDRrgrbgb",
        "MP_calcPixelHDRlinear",
        "MP_calcPixelHDRlumrgb",
        "MP_calcPixelHDRloglinear",
        "MP_calcPixelHDRquadriclinear",
        "MP_calcPixelHDRsatlig",
        "MP_calcPixelHDRlumentropy",
        "MP_calcPixelHDRdetail",
        "MP_calcPixelHDRrgbdetail",
        "MP_calcPixelHDRlinBlurHorVer",
        "MP_calcPixelHDRfocusstacklin",
        "MP_calcPixelHDRfocusstacklum",
        "MP_calcPixelHDRfocusstackrgb",
        "MP_calcPixelHDRfocusstackvar",
        "MP_calcPixelHDRfocusstackmse",
        "MP_calcPixelHDRfocusstackmce",
        "MP_calcPixelHDRfocusstackpyramidmse",
        "MP_calcPixelHDRfocusstackpyramidmce",
        "MP_calcPixelTMlummeangrad",
        "MP_calcPixelTMsigmoid",
        "MP_calcPixelTMconstgradlum",
        "MP_calcPixelTMgradlum",
        "MP_calcPixelTMintense",
        "MP_calcPixelTMfattal",
        "MP_calcPixelTMmeanexp",
        "MP_calcPixelTMmeanlin",
        "MP_calcPixelTMmeanlog",
        "MP_calcPixelTMmeandiff",
        "MP_calcPixelTMiterHDbrillance",
        "MP_calcPixelTMiterHDcontrast",
        "MP_calcPixelTMiterbrillance",
        "MP_calcPixelTMitercontrast",
        "MP_calcPixelRetinex",
        "MP_calcPixelLumRetinex",
        "MP_calcPixelVignette",
        "MP_calcPixelBorder",
        "MP_calcPixelCenterLight",
        "MP_calcPixelLensCorrection",
        "MP_calcPixelChromaticMove",
        "MP_calcPixelChromaticAberration",
        "MP_calcPixelGaussAura",
        "MP_calcPixelLightPaint",
        "MP_calcPixelNeonLight",
        "MP_calcPixelRotate",
        "MP_calcPixelHorizon",
        "MP_calcPixelTwirl",
        "MP_calcPixelMagnet",
        "MP_calcPixelAirbag",
        "MP_calcPixelPerspective",
        "MP_calcPixelTrapez",
        "MP_calcPixelWarp",
        "MP_calcPixelWaveDistort",
        "MP_calcPixelHorMirror",
        "MP_calcPixelVerMirror",
        "MP_calcPixelReflection",
        "MP_calcPixelKaleidoskop",
        "MP_calcPixelAddFrame",
        "MP_calcPixelRAWGeometry",
        "MP_calcPixelChromaticZoom",
        // Light effects.
        "MP_calcPixelLensGlow",
        "MP_calcPixelLensFlare",
        "MP_calcPixelFaultExposure",
        "MP_calcPixelLightBorder",
        "MP_calcPixelRegenbogen",
        "MP_calcPixelFlash",
        "MP_calcPixelPolarLight",
        // Blurs, focus, tilt-shift, bloom and bokeh.
        "MP_calcPixelRadialBlur",
        "MP_calcPixelDirBlur",
        "MP_calcPixelDirSharpen",
        "MP_calcPixelFocus",
        "MP_calcPixelTiltShift",
        "MP_calcPixelTiltColor",
        "MP_calcPixelTiltGamma",
        "MP_calcPixelImageBloom",
        "MP_calcPixelBokehBlur",
        "MP_calcPixelBokehLight",
        // Artistic operators.
        "MP_calcPixelAddGrain",
        "MP_calcPixelFractalGrain",
        "MP_calcPixelAnalogGrain",
        "MP_calcPixelColorPalette",
        "MP_calcPixelColorSpectrum",
        "MP_calcPixelPsycho",
        "MP_calcPixelMandelbrot",
        "MP_calcPixelDoppler",
        "MP_calcPixelOrnament",
        "MP_calcPixelRain",
        "MP_calcPixelStars",
        "MP_calcPixelBubble",
        "MP_calcPixelThemeMosaik",
        "MP_calcPixelFotoMosaik",
        // Drawings, reliefs and paintings.
        "MP_calcPixelPencilPaint",
        "MP_calcPixelColorPencilPaint",
        "MP_calcPixelComicPaint",
        "MP_calcPixelLightTuner",
        "MP_calcPixelWaxPaint",
        "MP_calcPixelPlastics",
        "MP_calcPixelAddReflector",
        "MP_calcPixelSoftRelief",
        "MP_calcPixelPainting",
        "MP_calcPixelOelbild",
        // Structure and light textures.
        "MP_calcPixelStructureCloth",
        "MP_calcPixelStructureCrack",
        "MP_calcPixelStructureLinen",
        "MP_calcPixelStructureStone",
        "MP_calcPixelStructurePaper",
        "MP_calcPixelStructureMetal",
        "MP_calcPixelStructureWave",
        "MP_calcPixelStructurePuzzle",
        "MP_calcPixelGlasStruct",
        "MP_calcPixelMotiv",
        "MP_calcPixelHWMotiv",
        "MP_calcPixelFlags",
        "MP_calcPixelStructureFilmframe",
        "MP_calcPixelStructureVignette",
        "MP_calcPixelStructureProjection",
        "MP_calcPixelTiltFog",
        "MP_calcPixelStructureDouble",
        "MP_calcPixelStructureFirework",
        "MP_calcPixelStructureGlow",
        "MP_calcPixelStructureLight",
        "MP_calcPixelStructureTone",
        "MP_calcPixelStructureSpot",
        "MP_calcPixelMoon",
        "MP_calcPixelStructureDust",
        "MP_calcPixelCubify",
        "MP_calcPixelSoapBubbles",
        "MP_calcPixelAirBubbles",
        "MP_calcPixelSnow",
        // Posterize, pop art, dithering, C64 look, oil paint and polygons.
        "MP_calcPixelPosterize",
        "MP_calcPixelPopart",
        "MP_calcPixelDitherFS",
        "MP_calcPixelC64",
        "MP_calcPixelOilpaint",
        "MP_calcPixelPolygonize",
        // Hue sectors and HSV adjustment.
        "MP_calcPixelHueExpose",
        "MP_calcPixelHueShift",
        "MP_calcPixelGreyscale",
        "MP_calcPixelHSL",
        "MP_calcPixelAdjustHSL",
        // Local black and white, local white balance and the composite tone operators.
        "MP_calcPixelBlackWhite",
        "MP_calcPixelLocalWhitebalance",
        "MP_calcPixelDynamicLuminance",
        "MP_calcPixelToneCalibrate",
        "MP_calcPixelBWcorrection",
        "MP_calcPixelYeartime",
        "MP_calcPixelFlattenLuminance",
        // Looks and atmosphere filters.
        "MP_calcPixelStyleCross",
        "MP_calcPixelStyleLomo",
        "MP_calcPixelStyleHolga",
        "MP_calcPixelStyleIndianSummer",
        "MP_calcPixelStyleInfrared",
        "MP_calcPixelStyleOrton",
        "MP_calcPixelStyleButtercream",
        "MP_calcPixelStyleLowKey",
        "MP_calcPixelStyleHighKey",
        "MP_calcPixelStyleLithPrint",
        "MP_calcPixelStyleDragan",
        "MP_calcPixelReduceFog",
        "MP_calcPixelPolfilter",
    };
    // Equality works in both directions: an operator listed but not bound fails, and so does one
    // that was bound without being added to the list.
    EXPECT_EQ(registered, expected);
}

} // namespace
