/*
 * Runs the OpenCL manager without a set-up device and checks what it leaves behind: the parameter
 * record it completes, the picture it delivers, the lines it prints and the kernel.ini it reads
 * and writes. A test fills the record, sets engine settings and calls executeKernel; the manager
 * completes the record in place and ends on a CPU entry, which some tests replace by a probe or an
 * idle function. Settings, registered entries and the manager itself are global, so guards and
 * fixtures save them before a test and write them back. The operators must be registered before an
 * entry can be looked up or replaced. The last part covers device limits, versions and set-up
 * reports with made-up device answers.
 */
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/inifile.h"
#include "engine/core/openclmanager.h"

#include "tests/support/settingsfile.h"
#include "tests/support/testpicture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

constexpr const char *kWeighed = "MP_calcPixelWeighedBW";       // geometry row 2, CPU only
constexpr const char *kEnhance = "MP_calcPixelEnhance";         // geometry row 5, curve row 3
constexpr const char *kClouds = "MP_calcPixelColorClouds";      // device capable, reach 500 x p[0][0]
constexpr const char *kSharpen = "MP_calcPixelSharpen";         // needs no run with a cleared record
constexpr const char *kToneMapping = "MP_calcPixelTMmeanlog";   // loop-step factor 0.9

// The first entry is a start counter and not a flag, but it is kept in the same file and has to be
// saved and reset with the others. The 15 entries match the 15 keys expected in a freshly written
// kernel.ini.
int *const kForceFlags[] = {
    &forceCPU_MP_loaded, &forceCPU_MP_calcPixelReExposePicture, &forceCPU_MP_calcPixelSyntheticExposePicture,
    &forceCPU_MP_calcPixelColorIntensity, &forceCPU_MP_calcPixelDeNoiseMedian, &forceCPU_MP_calcPixelSharpen,
    &forceCPU_MP_calcPixelColorSpaceConversion, &forceCPU_MP_calcPixelDeNoiseLumHD,
    &forceCPU_MP_calcPixelHDLumSharpen, &forceCPU_MP_calcPixelHDRlumentropy, &forceCPU_MP_calcPixelHDRlumrgb,
    &forceCPU_MP_calcPixelHDRlinear, &forceCPU_MP_calcPixelHDRloglinear, &forceCPU_MP_calcPixelHDRquadriclinear,
    &forceCPU_MP_calcPixelHDRsatlig,
};

// The engine settings the manager reads or changes, written back afterwards.
class ManagerStateGuard
{
public:
    // Reads the variables directly and takes the folder from the manager. It has to be constructed
    // before a test changes a setting, otherwise the changed value would be the one restored.
    ManagerStateGuard()
        : m_calcMode(MP_calcmode), m_forceMode(MP_calcforcemode), m_pack(MP_PixelPerKernelPack),
          m_cancel(MP_IsCalculatingCancelRequest), m_show(MP_ShowExecuteKernelOutput),
          m_quality(MP_CalculationQuality), m_sampleRate(MP_KernelSampleRate), m_panorama(MP_panoramamode),
          m_adaptive(MP_AdaptiveLumPerPixelMode), m_edgeExp(MP_TMEdgeProtectExponent),
          m_edgeSlider(MP_TMEdgeProtectExponentSliderValue), m_anim(MP_AnimCount), m_poiActive(MP_POIactive),
          m_poiX(MP_POIposx), m_poiY(MP_POIposy), m_poiSize(MP_POIsize), m_poiAllow(MP_POIAllowMode),
          m_progress(MP_GlobalCalculationProgress),
          m_folder(OpenCLManager::getInstance()->settingsFolder())
    {
        // Four limits, one for each calculation mode from 0 to 3. The byte count comes from the
        // member, so the member's length must not exceed that of the engine's array.
        std::memcpy(m_limits, MP_maxmemallocsize, sizeof(m_limits));
        for (size_t i = 0; i < std::size(kForceFlags); ++i)
            m_flags[i] = *kForceFlags[i];
    }
    ~ManagerStateGuard()
    {
        MP_calcmode = m_calcMode;
        MP_calcforcemode = m_forceMode;
        MP_PixelPerKernelPack = m_pack;
        MP_IsCalculatingCancelRequest = m_cancel;
        MP_ShowExecuteKernelOutput = m_show;
        MP_CalculationQuality = m_quality;
        MP_KernelSampleRate = m_sampleRate;
        MP_panoramamode = m_panorama;
        MP_AdaptiveLumPerPixelMode = m_adaptive;
        MP_TMEdgeProtectExponent = m_edgeExp;
        MP_TMEdgeProtectExponentSliderValue = m_edgeSlider;
        MP_AnimCount = m_anim;
        MP_POIactive = m_poiActive;
        MP_POIposx = m_poiX;
        MP_POIposy = m_poiY;
        MP_POIsize = m_poiSize;
        MP_POIAllowMode = m_poiAllow;
        MP_GlobalCalculationProgress = m_progress;
        std::memcpy(MP_maxmemallocsize, m_limits, sizeof(m_limits));
        for (size_t i = 0; i < std::size(kForceFlags); ++i)
            *kForceFlags[i] = m_flags[i];
        // Fetches the manager again instead of keeping a pointer: a test may have destroyed the
        // instance seen by the constructor, and the folder then goes to the new one.
        OpenCLManager::getInstance()->setSettingsFolder(m_folder);
    }
    // A copy would write the saved values back a second time, possibly over those of a later test.
    ManagerStateGuard(const ManagerStateGuard &) = delete;
    ManagerStateGuard &operator=(const ManagerStateGuard &) = delete;

private:
    int m_calcMode, m_forceMode, m_pack, m_cancel, m_show;
    float m_quality, m_sampleRate;
    int m_panorama, m_adaptive;
    float m_edgeExp, m_edgeSlider, m_anim;
    int m_poiActive;
    float m_poiX, m_poiY, m_poiSize;
    int m_poiAllow;
    float m_progress;
    QString m_folder;
    double m_limits[4];
    int m_flags[std::size(kForceFlags)];
};

// Stands in for an operator's CPU entry: records what the dispatcher handed
// it, writes src + 1 and returns a result of its own.
struct RecordedRun
{
    // The start values describe an entry that was not called. The offset begins at -1 because 0 is
    // the value expected from a real call.
    int calls = 0;
    unsigned width = 0;
    unsigned height = 0;
    int yOffset = -1;
};
// Global because a kernel entry is a plain function pointer and cannot carry an object. Tests
// reset it before the run they look at.
RecordedRun s_run;
// Not zero, so that a result passed through from the entry can be told from a plain success. It
// shows up again as "Err:7" in the timing line.
constexpr int kProbeResult = 7;

int probeEntry(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned, unsigned,
               MP_Params *p)
{
    ++s_run.calls;
    s_run.width = width;
    s_run.height = height;
    s_run.yOffset = p->y_offset;
    // The cast makes the product a size_t calculation, three values per pixel. Adding 1 makes the
    // output differ from a mere copy of the source; a value of 65535 would wrap to 0, but the test
    // that compares the output stays below 4,200.
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 3; ++i)
        dst[i] = static_cast<uint16_t>(src[i] + 1);
    return kProbeResult;
}

// Binds the probe to a kernel for one test, then puts the real entry back.
class ProbeBinding
{
public:
    // The name must belong to a registered kernel and must outlive the object, since just the
    // pointer is kept. The old entry is read in the initialiser list, before the body replaces it;
    // the other way round, the probe would be saved as the real entry.
    explicit ProbeBinding(const char *name) : m_name(name), m_saved(MP_GetKernelEntry(MP_FindKernelIndex(name)))
    {
        // Clears what an earlier probe recorded, so calls counts from zero for this binding.
        s_run = RecordedRun();
        MP_RegisterKernel(name, probeEntry);
    }
    // Runs also when an ASSERT leaves the test early, so no later test meets the probe in the
    // registry.
    ~ProbeBinding() { MP_RegisterKernel(m_name, m_saved); }
    ProbeBinding(const ProbeBinding &) = delete;
    ProbeBinding &operator=(const ProbeBinding &) = delete;

private:
    const char *m_name;
    MP_KernelEntry m_saved;
};

// Plain string checks of the captured output: <regex> alone made up about a
// third of this file's compile time.

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The lines of `output`, each ended by '\n' (without it); false when the
// output does not end with a line break.
bool splitLines(const std::string &output, std::vector<std::string_view> *lines)
{
    // The views point into output, which must stay alive and unchanged while they are used. When
    // the last line has no line break the result is false, but the complete lines before it are
    // already in the list. An empty output gives true and no lines.
    lines->clear();
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        if (end == std::string::npos)
            return false;
        lines->emplace_back(output.data() + start, end - start);
        start = end + 1;
    }
    return true;
}

// A timing line: any number of spaces, one or more digits, a point, four
// digits, " ms " and then exactly `rest`.
bool isTimingLine(std::string_view line, std::string_view rest)
{
    // Walks through the line with one index. For "  12.3456 ms X" it skips two spaces, takes the
    // digits 12, the point and 3456, and then expects " ms " and the rest "X". "12.345 ms X" fails
    // at the fourth decimal, which is a space.
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const size_t firstDigit = i;
    while (i < line.size() && isDigit(line[i]))
        ++i;
    // Refuses a line without a digit before the point, and checks the length before reading the
    // character.
    if (i == firstDigit || i >= line.size() || line[i] != '.')
        return false;
    ++i;
    for (int decimals = 0; decimals < 4; ++decimals, ++i) {
        if (i >= line.size() || !isDigit(line[i]))
            return false;
    }
    // The order of the two comparisons matters: the second substr throws when its start lies
    // behind the end of the line, and a match of " ms " guarantees that it does not.
    const std::string_view ms = " ms ";
    return line.substr(i, ms.size()) == ms && line.substr(i + ms.size()) == rest;
}

// True when some line of `output` ended by '\n' is a timing line for `rest`.
bool hasTimingLine(const std::string &output, std::string_view rest)
{
    // Searches line by line, so other output around the timing line does not matter. Text after
    // the last line break is not looked at.
    size_t start = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        if (isTimingLine(std::string_view(output.data() + start, end - start), rest))
            return true;
        start = end + 1;
    }
    return false;
}

// `line` is `prefix` followed by any characters but '\r'.
bool startsWithThenAnyText(std::string_view line, std::string_view prefix)
{
    // The search for '\r' begins behind the prefix. A line that ended in "\r\n" keeps its '\r'
    // after splitting at '\n' and is refused here.
    return line.substr(0, prefix.size()) == prefix && line.find('\r', prefix.size()) == std::string_view::npos;
}

// Base of all fixtures here. The two guards are members, so they save the engine's state before
// SetUp changes it and restore it after TearDown, also when a test stops early.
class OpenCLManagerTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once per suite, before its first test. MP_FindKernelIndex and the
    // probes need the operators to be registered by then.
    static void SetUpTestSuite() { MP_RegisterEngineOperators(); }
    void SetUp() override
    {
        // A cleared record has 0 in both fields set next. Tests that clear the record again for
        // each case set them again when their run depends on them.
        MP_ClearParams(&m_params);
        m_params.previewscalingfactor = 1.0f;
        m_params.kernel_exponent = 2.0f;
        // The engine's start values of the settings the record takes.
        MP_UI_SetCalculationQuality(0.5f);
        MP_UI_SetKernelSampleRate(0.65f);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetAnimCount(0.0f);
        MP_UI_SetPOIAllowMode(0);
        MP_UI_SetCalcForceMode(0);
        MP_UI_SetIsCalculatingCancelRequest(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // A limit of 0 marks a mode as unusable, so no test inherits an allocation limit that
        // would send a picture towards a device.
        for (int mode = 0; mode < 4; ++mode)
            MP_UI_SetMaxMemAllocSize(mode, 0.0);
    }

    // Passes the fixture's own record by pointer, so after the call a test can read in m_params
    // what the manager wrote into it.
    int run(const char *name, const CPicture &src, CPicture &dst)
    {
        return manager()->executeKernel(name, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                        src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f, true, true);
    }

    // Runs with the timing lines on and returns what went to standard output.
    std::string runCaptured(const char *name, const CPicture &src, CPicture &dst, int *result)
    {
        // The switch stays on after the return; the state guard turns it back at the end of the
        // test. The capture starts before the run and ends after it, so it holds the output of
        // this one call.
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        *result = run(name, src, dst);
        return testing::internal::GetCapturedStdout();
    }

    // Asks for the instance each time, because destroy() may have replaced it since the last call.
    static OpenCLManager *manager() { return OpenCLManager::getInstance(); }

    MP_Params m_params;
    CEngineStateGuard m_engineState;
    ManagerStateGuard m_managerState;
};

// ---------------------------------------------------------------------------
// The record

// What the manager writes into the record, seen before any operator reads
// it: the record kernel is bound to an entry that leaves everything as it is
// (the real operator would prepare the region shapes again).
class OpenCLManagerRecord : public OpenCLManagerTest
{
protected:
    // Writes neither the record nor the destination, so the fields seen after a run are those the
    // manager prepared. The destination pictures in these tests are therefore not compared.
    static int idleEntry(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *)
    {
        return 0;
    }
    void SetUp() override
    {
        OpenCLManagerTest::SetUp();
        // The real entry has to be read before the next line replaces it. TearDown puts it back
        // while the base class's guards are still alive.
        m_saved = MP_GetKernelEntry(MP_FindKernelIndex(kEnhance));
        MP_RegisterKernel(kEnhance, idleEntry);
    }
    void TearDown() override { MP_RegisterKernel(kEnhance, m_saved); }

    MP_KernelEntry m_saved = nullptr;
};

TEST_F(OpenCLManagerRecord, CountsGeometrySetsUpToTheLastShape)
{
    struct Case
    {
        std::vector<int> sets; // sets of the geometry row with a direction
        float direction;
        int expected;
    };
    // The expected count is the highest set with a direction plus one: sets 4 and 12 give 13, so
    // the gaps in between are counted too. A negative direction counts, and so does NaN, since it
    // is not equal to 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{}, 1.0f, 0}, {{0}, 1.0f, 1}, {{4, 12}, 2.0f, 13}, {{31}, -1.0f, 32}, {{9}, nan, 10},
    };
    CPicture src(8, 8, 1000), dst(8, 8);
    for (const Case &c : cases) {
        MP_ClearParams(&m_params);
        // A leftover count that the manager must replace, even by 0 when no set has a direction.
        m_params.geometry_needed = 99;
        for (int set : c.sets) {
            // A set takes eight values of the row and begins with its direction: set 12 starts at
            // value 96.
            m_params.p[5][8 * set] = c.direction;
            m_params.p[5][8 * set + 1] = 0.5f; // only the direction counts
        }
        // A value in set 20 without a direction there. If it counted, the cases with lower sets
        // would report 21 instead of 0, 1, 13 or 10.
        m_params.p[5][8 * 20 + 3] = 0.7f;
        ASSERT_EQ(run(kEnhance, src, dst), 0);
        EXPECT_EQ(m_params.geometry_needed, c.expected) << "first set " << (c.sets.empty() ? -1 : c.sets[0]);
    }
}

TEST_F(OpenCLManagerRecord, CompletesCurveRadiusAndSettingsFields)
{
    const float x[6] = {0.0f, 0.1f, 0.3f, 0.6f, 0.8f, 1.0f};
    const float y[6] = {0.05f, 0.2f, 0.25f, 0.7f, 0.9f, 0.95f};
    // The curve row holds x and y in turn: values 0 and 1 are the first point, values 10 and 11
    // the sixth.
    for (int i = 0; i < 6; ++i) {
        m_params.p[3][2 * i] = x[i];
        m_params.p[3][2 * i + 1] = y[i];
    }
    m_params.p[0][0] = 0.1f; // reach 500 x 0.1 = 50, scaled by the quality 0.5 to 25
    // A leftover offset. The run covers the whole picture, so the manager must set it back to 0,
    // which is checked below.
    m_params.y_offset = 77;
    MP_UI_SetPanoramaMode(1);
    MP_UI_SetAnimCount(3.0f);
    MP_UI_SetTMEdgeProtectExponent(0.4f);
    MP_UI_SetTMEdgeProtectExponentSliderValue(0.25f);

    CPicture src(12, 9, 1000), dst(12, 9);
    ASSERT_EQ(run(kEnhance, src, dst), 0);

    // The comparison record is built by calling the same two helper functions directly, with the
    // six points in order and the radius 25. It carries the same kernel_exponent as the fixture's
    // record, so the tables can be compared byte by byte.
    MP_Params expected;
    MP_ClearParams(&expected);
    expected.kernel_exponent = 2.0f;
    MP_cubicSplineCoefficients(&expected, x[0], x[1], x[2], x[3], x[4], x[5], y[0], y[1], y[2], y[3], y[4], y[5]);
    MP_setKernelSuperquadricTable(25, &expected);
    // Fixed numbers next to the byte comparison. Both arrays hold point n at index n + 1 here:
    // xp[2] is x[1] = 0.1 and a[3] is y[2] = 0.25.
    EXPECT_FLOAT_EQ(m_params.xp[2], 0.1f); // knots are the x values of the row,
    EXPECT_FLOAT_EQ(m_params.a[3], 0.25f); // values its y values
    EXPECT_EQ(std::memcmp(m_params.a, expected.a, sizeof(expected.a)), 0);
    EXPECT_EQ(std::memcmp(m_params.b, expected.b, sizeof(expected.b)), 0);
    EXPECT_EQ(std::memcmp(m_params.c, expected.c, sizeof(expected.c)), 0);
    EXPECT_EQ(std::memcmp(m_params.d, expected.d, sizeof(expected.d)), 0);
    EXPECT_EQ(std::memcmp(m_params.xp, expected.xp, sizeof(expected.xp)), 0);
    EXPECT_EQ(std::memcmp(m_params.lx, expected.lx, sizeof(expected.lx)), 0);
    // The middle entry holds the scaled radius: 500 x 0.1 x 0.5 = 25.
    EXPECT_EQ(m_params.lx[500], 25);
    EXPECT_EQ(m_params.lx_max, 25);

    EXPECT_FLOAT_EQ(m_params.unit_kernel_multiplier, 0.5f);
    EXPECT_FLOAT_EQ(m_params.cpu_loopstep_mulitplier, 11.375f); // 1.0 x 0.65 x 17.5
    EXPECT_FLOAT_EQ(m_params.gpu_loopstep_mulitplier, 11.375f);
    EXPECT_EQ(m_params.width, 12);
    EXPECT_EQ(m_params.height, 9);
    EXPECT_EQ(m_params.y_offset, 0);
    EXPECT_EQ(m_params.panoramamode, 1);
    EXPECT_FLOAT_EQ(m_params.anim_count, 3.0f);
    EXPECT_FLOAT_EQ(m_params.tmedgeprotectexp, 0.4f);
    EXPECT_FLOAT_EQ(m_params.tmedgeprotectmul, 0.25f);
}

TEST_F(OpenCLManagerRecord, KernelWithoutRowsKeepsCurveAndGetsTheSmallestWindow)
{
    CPicture src(8, 8, 1000), dst(8, 8);
    // Four leftovers from an imagined earlier call. This kernel has no curve row, so a and xp must
    // survive, while the geometry count and the radius table are written anew for any kernel and
    // must lose the old 5 and 9.
    m_params.a[3] = 7.0f;
    m_params.xp[2] = 0.3f;
    m_params.geometry_needed = 5;
    m_params.lx[900] = 9;
    ASSERT_EQ(run("MP_calcPixelbwpoint", src, dst), 0);
    EXPECT_EQ(m_params.geometry_needed, 0);
    EXPECT_EQ(m_params.a[3], 7.0f);
    EXPECT_EQ(m_params.xp[2], 0.3f);
    // Reach 0 counts as 1, and the scaled radius is at least 1.
    EXPECT_EQ(m_params.lx[500], 1);
    EXPECT_EQ(m_params.lx[501], 1);
    EXPECT_EQ(m_params.lx[502], 0);
    EXPECT_EQ(m_params.lx[900], 0);
    EXPECT_EQ(m_params.lx_max, 1);
}

TEST_F(OpenCLManagerRecord, LoopStepMultipliersAndRadiusTable)
{
    // lxMax is the largest entry reported for the table. It is 501 for a scaled radius of 500 and
    // stays there for 750, where the table itself has no rows.
    struct Case
    {
        const char *name;
        float slider;
        float quality;
        float multiplier;
        short lxMax;
    };
    const Case cases[] = {
        {kEnhance, 0.1f, 0.5f, 11.375f, 25},      // 1.0 x 0.65 x 17.5
        {kToneMapping, 0.1f, 0.5f, 10.2375f, 25}, // 0.9 x 0.65 x 17.5
        {kEnhance, 1.0f, 1.0f, 11.375f, 501},     // radius 500 still has rows
        {kEnhance, 1.0f, 1.5f, 11.375f, 501},     // radius 750 > 500: no rows
    };
    CPicture src(4, 4, 1000), dst(4, 4);
    for (const Case &c : cases) {
        // Each case starts from a cleared record, so that table rows of the case before cannot
        // pass for rows of this one.
        MP_ClearParams(&m_params);
        m_params.previewscalingfactor = 1.0f;
        m_params.kernel_exponent = 2.0f;
        m_params.p[0][0] = c.slider;
        MP_UI_SetCalculationQuality(c.quality);
        ASSERT_EQ(run(c.name, src, dst), 0);
        EXPECT_FLOAT_EQ(m_params.cpu_loopstep_mulitplier, c.multiplier) << c.name;
        EXPECT_FLOAT_EQ(m_params.unit_kernel_multiplier, c.quality) << c.name;
        EXPECT_EQ(m_params.lx_max, c.lxMax) << c.name << " quality " << c.quality;
        // The scaled radius is slider x 500 x quality: 0.1 gives 25 and 1.0 with quality 1.0 gives
        // exactly 500, both with rows. With quality 1.5 it is 750, and the middle entry must stay
        // 0.
        const bool rows = c.slider * 500.0f * c.quality <= 500.0f;
        EXPECT_EQ(m_params.lx[500] != 0, rows) << c.name << " quality " << c.quality;
    }
}

TEST_F(OpenCLManagerRecord, PointOfInterestWritesTheLastFourSets)
{
    struct Case
    {
        const char *label;
        int allow;
        int panorama;
        float x;
        float y;
        bool left;  // set 31 written
        bool right; // set 30 written
    };
    // The two edge cases follow from the margin of 0.02: 0.01 - 0.02 lies left of the picture and
    // 0.99 + 0.02 right of it, so in panorama mode nothing remains to be covered on that side.
    const Case cases[] = {
        {"plain", 1, 0, 0.5f, 0.4f, true, true},
        {"panorama", 1, 1, 0.5f, 0.4f, true, true},
        {"panorama at the left edge", 1, 1, 0.01f, 0.4f, false, true},
        {"panorama at the right edge", 1, 1, 0.99f, 0.4f, true, false},
        {"not allowed", 0, 0, 0.5f, 0.4f, false, false},
    };
    // Written to value 6 of a set and not to its direction, so the marker itself does not raise
    // the geometry count. Where it is still found after the run, the set was not written.
    constexpr float kMarker = 0.123f;
    CPicture src(8, 8, 1000), dst(8, 8);
    for (const Case &c : cases) {
        MP_ClearParams(&m_params);
        for (int set = 28; set < 32; ++set)
            m_params.p[5][8 * set + 6] = kMarker;
        MP_UI_SetPOIAllowMode(c.allow);
        MP_UI_SetPanoramaMode(c.panorama);
        // Switches the point on at (x, y) with size 0. Whether it has an effect is then up to the
        // allow mode set two lines earlier.
        MP_UI_SetPOIData(1, c.x, c.y, 0.0f);
        ASSERT_EQ(run(kEnhance, src, dst), 0);

        // The distance used for size 0. In the plain case the sets lie at x - 1.02, x + 1.02, y -
        // 1.02 and y + 1.02; the upper and lower ones are the same in panorama mode.
        const float r = 1.02f; // size 0
        const float *row = m_params.p[5];
        const auto expectSet = [&](int set, const std::vector<float> &values) {
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(row[8 * set + i], values[static_cast<size_t>(i)], 1e-6f)
                    << c.label << ": set " << set << " value " << i;
        };
        if (c.allow) {
            // An unwritten set 31 keeps its empty direction.
            EXPECT_EQ(m_params.geometry_needed, c.left ? 32 : 31) << c.label;
            expectSet(29, {2, 1, 1, 1, 1, 1, c.x, c.y - r});
            expectSet(28, {2, 1, 1, 1, 1, 1, c.x, c.y + r});
        } else {
            EXPECT_EQ(m_params.geometry_needed, 0) << c.label;
        }
        // The left and right limits of the strip around the point. For x = 0.5 they are 0.48 and
        // 0.52: set 31 then has 0.48 x 1.001 x 0.5 = 0.24024 as value 1 and 0.24 as value 6, and
        // set 30 mirrors this with 0.24024 and 0.76.
        const float t = c.x - (r - 1.0f), u = c.x + (r - 1.0f);
        if (!c.left)
            EXPECT_EQ(row[8 * 31 + 6], kMarker) << c.label;
        else if (c.panorama)
            expectSet(31, {2, t * 1.001f * 0.5f, 1, 1, 1, 1, t * 0.5f, c.y});
        else
            expectSet(31, {2, 1, 1, 1, 1, 1, c.x - r, c.y});
        // The right side is tested on its own, because at either panorama edge one of the two sets
        // is written and the other is not.
        if (!c.right)
            EXPECT_EQ(row[8 * 30 + 6], kMarker) << c.label;
        else if (c.panorama)
            expectSet(30, {2, (1 - u) * 1.001f * 0.5f, 1, 1, 1, 1, 1 - (1 - u) * 0.5f, c.y});
        else
            expectSet(30, {2, 1, 1, 1, 1, 1, c.x + r, c.y});
    }
}

// ---------------------------------------------------------------------------
// Execution

using OpenCLManagerExecute = OpenCLManagerTest;

TEST_F(OpenCLManagerExecute, RunsTheOperatorOnTheCpuWithTheTimingLine)
{
    CPicture src(20, 10), dst(20, 10);
    // The levels run from 12,000 at the first value to 12,000 + 28,500 + 2,700 + 22 = 43,222 at
    // the last. The checks below demand results outside this range at both ends.
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(12000 + 1500 * x + 300 * y + 11 * c); });
    m_params.p[0][0] = 0.5f;
    m_params.p[1][1] = 100.0f;

    int result = -1;
    const std::string output = runCaptured(kWeighed, src, dst, &result);
    // The picture checks below make sense only after a successful run, so a failure ends the test
    // here.
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(hasTimingLine(output, "MP_calcPixelWeighedBW/CPU/komplett(1,500),Err:0")) << output;

    // The stretch widens the picture's levels...
    uint16_t lowest = 65535, highest = 0;
    for (uint16_t v : dst.pixels) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 12000);
    EXPECT_GT(highest, 12000 + 1500 * 19 + 300 * 9 + 22);
    // ...exactly as the CPU dispatcher computes it with the completed record.
    CPicture reference(20, 10);
    // A copy, because the dispatcher gets a pointer and may write to the record. It is taken after
    // the manager's run, so it already holds the completed fields that a direct call to the
    // dispatcher would otherwise lack.
    MP_Params record = m_params;
    ASSERT_EQ(MP_UI_executeKernel(kWeighed, 20, 10, src.data(), reference.data(), 6, 6, &record, -1, 0.0f, 1.0f), 0);
    EXPECT_TRUE(dst == reference);
}

// SetUp has switched the timing lines off, so the capture is made by hand here; runCaptured would
// switch them on.
TEST_F(OpenCLManagerExecute, NoTimingLineWhenSwitchedOff)
{
    CPicture src(4, 4, 1000), dst(4, 4);
    testing::internal::CaptureStdout();
    ASSERT_EQ(run(kWeighed, src, dst), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Whatever the allocation limits and the force mode ask for, without a set-up
// device every call ends in one CPU run over the whole picture.
TEST_F(OpenCLManagerExecute, WithoutDeviceEveryRoadEndsOnTheCpu)
{
    // limit2 and limit3 are the allocation limits of modes 2 and 3, the CPU and the GPU device.
    // The limit of 26,000 lies between the two sizes given below: one stripe would fit, the whole
    // picture would not.
    struct Case
    {
        const char *label;
        double limit2;
        double limit3;
        int force;
    };
    // 4 x 600 pictures, reach 10: a stripe needs 12 x 4 x 520 = 24,960 bytes,
    // the whole picture 28,800.
    const Case cases[] = {
        {"no device limits", 0.0, 0.0, 0},
        {"whole picture on the CPU device", 1e9, 0.0, 0},
        {"whole picture on the GPU device", 0.0, 1e9, 0},
        {"stripes on the CPU device", 26000.0, 0.0, 0},
        {"forced GPU without limits", 0.0, 0.0, 3},
        {"forced CPU", 1e9, 1e9, 1},
    };
    ProbeBinding probe(kClouds);
    CPicture src(4, 600), dst(4, 600);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(x + 7 * y + c); });
    // The probe adds 1 to each value, so the expected picture is the source raised by one. A road
    // that merely copied the source or ran the probe on part of the rows would not match.
    CPicture expected = src;
    for (uint16_t &v : expected.pixels)
        ++v;
    for (const Case &c : cases) {
        // Calls are counted per case; without the reset the second case would report two.
        s_run = RecordedRun();
        MP_ClearParams(&m_params);
        m_params.previewscalingfactor = 1.0f;
        m_params.kernel_exponent = 2.0f;
        m_params.p[0][0] = 0.02f;
        MP_UI_SetMaxMemAllocSize(2, c.limit2);
        MP_UI_SetMaxMemAllocSize(3, c.limit3);
        MP_UI_SetCalcForceMode(c.force);
        // Otherwise the correct picture of the case before would still be there and hide a run
        // that wrote nothing.
        std::fill(dst.pixels.begin(), dst.pixels.end(), 0);

        int result = 0;
        const std::string output = runCaptured(kClouds, src, dst, &result);
        // The entry's own result must reach the caller as it is.
        EXPECT_EQ(result, kProbeResult) << c.label;
        EXPECT_EQ(s_run.calls, 1) << c.label;
        EXPECT_EQ(s_run.width, 4u) << c.label;
        EXPECT_EQ(s_run.height, 600u) << c.label;
        EXPECT_EQ(s_run.yOffset, 0) << c.label;
        EXPECT_TRUE(dst == expected) << c.label;
        // Also after a device was asked for, the mode must end on the CPU, since that is where the
        // calculation took place.
        EXPECT_EQ(MP_UI_GetCalcMode(), MP_CALCMODE_CPU) << c.label;
        // The 5 is the scaled radius: 500 x 0.02 = 10, times the quality 0.5. Err:7 is the probe's
        // result.
        EXPECT_NE(output.find(" ms MP_calcPixelColorClouds/CPU/komplett(5,500),Err:7\n"), std::string::npos)
            << c.label << ": " << output;
    }
}

// A call with nothing to do still owes the caller the picture; a cancelled
// call owes it nothing but the news, and must not touch the destination.
TEST_F(OpenCLManagerExecute, SkippedCallsLeaveTheSourceInTheDestination)
{
    // Combines the two reasons for a skip with separate and shared buffers. The probes on both
    // kernels show whether an operator was started after all.
    struct Case
    {
        const char *label;
        const char *name;
        bool cancel;
        bool inPlace;
        int result;
    };
    const Case cases[] = {
        {"cancel pending", kClouds, true, false, MP_RESULT_CANCELLED},
        {"cancel pending, in place", kClouds, true, true, MP_RESULT_CANCELLED},
        {"nothing to do", kSharpen, false, false, 0},
        {"nothing to do, in place", kSharpen, false, true, 0},
    };
    ProbeBinding cloudsProbe(kClouds);
    ProbeBinding sharpenProbe(kSharpen);
    for (const Case &c : cases) {
        s_run = RecordedRun();
        // The destination is filled with 4321, a level the source does not contain: its highest is
        // 500 + 40 + 2 = 542. Copied and untouched pictures can therefore not be confused.
        CPicture src(6, 5), dst(6, 5, 4321);
        src.fill([](int x, int y, int c) { return static_cast<uint16_t>(100 * x + 10 * y + c); });
        const CPicture original = src;
        const CPicture untouched = dst;
        MP_ClearParams(&m_params);
        // Comparing the pointers is enough, as the cases hold this very constant. The clouds
        // kernel gets a slider value, while the sharpen kernel must keep its cleared record, since
        // that is what gives it nothing to do.
        if (c.name == kClouds)
            m_params.p[0][0] = 0.02f;
        m_params.width = 3; // an execution field the skip must leave alone
        const MP_Params before = m_params;
        MP_UI_SetIsCalculatingCancelRequest(c.cancel ? 1 : 0);
        // With the timing lines on, the empty output expected below shows that a skipped call
        // prints none.
        MP_UI_SetShowExecuteKernelOutput(1);

        testing::internal::CaptureStdout();
        CPicture &target = c.inPlace ? src : dst;
        const int result = manager()->executeKernel(c.name, 6, 5, src.data(), target.data(), 6, 6, &m_params, -1,
                                                    0.0f, 1.0f, true, true);
        const std::string output = testing::internal::GetCapturedStdout();
        // Cleared right after the call, before the checks, so that the request does not stay
        // pending for what follows.
        MP_UI_SetIsCalculatingCancelRequest(0);

        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(s_run.calls, 0) << c.label;
        // Only a cancelled call with a separate destination leaves the 4321 in place. With nothing
        // to do the source is copied, and with a shared buffer the picture is its own source and
        // must be unchanged in both cases.
        if (c.cancel && !c.inPlace)
            EXPECT_TRUE(target == untouched) << c.label;
        else
            EXPECT_TRUE(target == original) << c.label;
        EXPECT_EQ(std::memcmp(&m_params, &before, sizeof(MP_Params)), 0) << c.label;
        EXPECT_EQ(output, "") << c.label;
    }
}

TEST_F(OpenCLManagerExecute, OverlongNamesAreRefused)
{
    ProbeBinding probe(kClouds);
    // Both names begin with a real kernel name and are filled up with x to 255 and 256 characters.
    // A lookup that compared just the beginning would start the probe, and the call count below
    // would show it.
    const std::string longest = std::string(kClouds) + std::string(255 - std::strlen(kClouds), 'x');
    const std::string overlong = std::string(kClouds) + std::string(256 - std::strlen(kClouds), 'x');
    CPicture src(4, 4, 1000), dst(4, 4, 5);
    m_params.p[0][0] = 0.02f;
    int result = -1;

    // 255 characters are a name that matches no operator.
    std::string output = runCaptured(longest.c_str(), src, dst, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(output.find(longest + "/CPU/komplett"), std::string::npos) << output;

    // 256 characters run nothing and say so.
    MP_ClearParams(&m_params);
    const MP_Params before = m_params;
    output = runCaptured(overlong.c_str(), src, dst, &result);
    EXPECT_EQ(result, 0);
    // Covers both calls so far, because the count was last reset when the probe was bound. The
    // picture check below likewise shows that neither of them wrote to the destination.
    EXPECT_EQ(s_run.calls, 0);
    EXPECT_TRUE(dst == CPicture(4, 4, 5));
    EXPECT_EQ(std::memcmp(&m_params, &before, sizeof(MP_Params)), 0);
    EXPECT_NE(output.find("kernel name refused"), std::string::npos) << output;
    EXPECT_EQ(output.find(" ms "), std::string::npos) << output;

    // A null name is refused in the same way, with result 0 and the same message.
    output = runCaptured(nullptr, src, dst, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(output.find("kernel name refused"), std::string::npos) << output;
}

TEST_F(OpenCLManagerExecute, StripesCoverThePictureAndProgressStopsAtItsEnd)
{
    // Height 1,100 with radius 10: rows 0-499, 500-999 and 1000-1099.
    struct Expected
    {
        // uploaded counts the rows sent, including the margin of one radius above and below;
        // computed counts the rows calculated from them. bufferRow is where the first computed row
        // lies within the uploaded ones.
        unsigned first, uploadedFirst, uploaded, bufferRow, computed;
        float progress;
    };
    // The middle stripe needs rows 490 to 1009: 10 + 500 + 10 = 520 rows, with row 500 at buffer
    // row 10. The first has no margin above and the last none below. Progress starts at 0.2 and
    // spans 0.4, so it is about 0.382 after 500 of 1,100 rows and 0.6 at the end, where the last
    // stripe counts 100 rows and not 500.
    const Expected stripes[] = {
        {0, 0, 510, 0, 500, 0.2f + 0.4f * 500.0f / 1100.0f},
        {500, 490, 520, 10, 500, 0.2f + 0.4f * 1000.0f / 1100.0f},
        {1000, 990, 110, 10, 100, 0.2f + 0.4f},
    };
    for (const Expected &e : stripes) {
        const OpenCLStripe s = OpenCLManager::stripeAt(e.first, 1100, 10, 0.2f, 0.4f);
        EXPECT_EQ(s.firstUploadedRow, e.uploadedFirst) << e.first;
        EXPECT_EQ(s.uploadedRows, e.uploaded) << e.first;
        EXPECT_EQ(s.firstComputedBufferRow, e.bufferRow) << e.first;
        EXPECT_EQ(s.computedRows, e.computed) << e.first;
        EXPECT_FLOAT_EQ(s.progress, e.progress) << e.first;
    }
    // A reach beyond the stripe height is cut at the top of the picture.
    const OpenCLStripe wide = OpenCLManager::stripeAt(500, 2000, 600, 0.0f, 1.0f);
    // 500 - 600 would be negative, so the upload starts at row 0 and the margin above is just 500
    // rows. Together that makes 500 + 500 + 600 = 1,600 rows, and row 500 of the picture is also
    // row 500 of the buffer.
    EXPECT_EQ(wide.firstUploadedRow, 0u);
    EXPECT_EQ(wide.firstComputedBufferRow, 500u);
    EXPECT_EQ(wide.uploadedRows, 1600u);
    EXPECT_EQ(wide.computedRows, 500u);
}

// ---------------------------------------------------------------------------
// kernel.ini

class OpenCLManagerSettings : public OpenCLManagerTest
{
protected:
    // Points the manager to a subfolder of a fresh temporary directory. The subfolder is not
    // created here, which the test for a missing file depends on; the write helpers create it. The
    // base SetUp comes first.
    void SetUp() override
    {
        OpenCLManagerTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        manager()->setSettingsFolder(m_folder.path() + QStringLiteral("/Acutix Pro"));
        for (int *flag : kForceFlags)
            *flag = 0;
    }

    // Written as the framework writes it. The old file goes first: the
    // framework caches files by name and may trust its copy of one that the
    // manager rewrote within the same millisecond.
    void writeIni(const std::vector<std::pair<const char *, QVariant>> &values)
    {
        // QFile does not create missing folders, so the path has to exist before a file can be
        // opened in it. The same line in writeIniBytes serves this purpose.
        QDir().mkpath(manager()->settingsFolder());
        QFile::remove(manager()->kernelSettingsPath());
        QSettings settings(manager()->kernelSettingsPath(), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            settings.setValue(QLatin1String(key), value);
        // Writes the values to disk now, so the manager finds a complete file when it reads next.
        settings.sync();
    }

    // For contents that QSettings would not write, such as damaged lines or encoded values. A
    // failed ASSERT in here leaves just this helper; the test itself carries on.
    void writeIniBytes(const QByteArray &bytes)
    {
        QDir().mkpath(manager()->settingsFolder());
        QFile file(manager()->kernelSettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QVariant readIni(const char *key)
    {
        // A new object reads the file from disk for each question, so a test sees what the manager
        // has written and no cached values.
        CIniFile ini;
        ini.Read(manager()->kernelSettingsPath());
        return ini.Value(QLatin1String(key));
    }

    QTemporaryDir m_folder;
};

// A stored count of 18 is raised to 19 and the file's flags are used. A stored 19 means that a
// measurement is due: the result is false and the counter begins again at 0.
TEST_F(OpenCLManagerSettings, StartCounterDecidesBetweenFileAndMeasurement)
{
    struct Case
    {
        QVariant stored;
        bool used;
        int counter;
    };
    // Counts the program never writes read as no count at all.
    const Case cases[] = {
        {18, true, 19},
        {19, false, 0},
        {0, true, 1},
        {-5, true, 1},
        {QStringLiteral("many"), true, 1},
        {20, true, 1},
        {std::numeric_limits<int>::max(), true, 1},
        {QStringLiteral("99999999999"), true, 1},
    };
    for (const Case &c : cases) {
        writeIni({{"forceCPU_MP_loaded", c.stored}});
        // A value that no case expects, so the counter must have been set by the call, both when
        // the file is used and when a measurement is due.
        forceCPU_MP_loaded = 42;
        EXPECT_EQ(manager()->kernelSpeedFromSettings(), c.used) << c.stored.toString().toStdString();
        EXPECT_EQ(forceCPU_MP_loaded, c.counter) << c.stored.toString().toStdString();
        // The file is read back just for the cases that use it. When a measurement is due, the new
        // counter reaches the file later, through kernelSpeedToSettings.
        if (c.used) {
            EXPECT_EQ(readIni("forceCPU_MP_loaded").toInt(), c.counter) << c.stored.toString().toStdString();
        }
    }
}

// The flag for HDRsatlig is 1 in the file and must still come out as 0. The two keys with HD in
// their names, DeNoiseLumHD and HDLumSharpen, are not among the exceptions and are read as stored.
TEST_F(OpenCLManagerSettings, FileFlagsAreReadExceptTheHdrOnes)
{
    writeIni({{"forceCPU_MP_loaded", 3},
              {"forceCPU_MP_calcPixelSharpen", 1},
              {"forceCPU_MP_calcPixelDeNoiseLumHD", 1},
              {"forceCPU_MP_calcPixelHDLumSharpen", 1},
              {"forceCPU_MP_calcPixelHDRsatlig", 1}});
    forceCPU_MP_calcPixelReExposePicture = 1; // missing in the file: read as 0
    ASSERT_TRUE(manager()->kernelSpeedFromSettings());
    EXPECT_EQ(forceCPU_MP_loaded, 4);
    EXPECT_EQ(forceCPU_MP_calcPixelSharpen, 1);
    EXPECT_EQ(forceCPU_MP_calcPixelDeNoiseLumHD, 1);
    EXPECT_EQ(forceCPU_MP_calcPixelHDLumSharpen, 1);
    EXPECT_EQ(forceCPU_MP_calcPixelReExposePicture, 0);
    EXPECT_EQ(forceCPU_MP_calcPixelHDRsatlig, 0);
}

TEST_F(OpenCLManagerSettings, DueMeasurementRewritesTheFileWithCounterZero)
{
    // The file has sharpen at 1, while SetUp has set the variable to 0. The rewritten file must
    // show 0, so the flags of a file that is due for measurement are not taken over; the median
    // flag, set in memory alone, must arrive as 1.
    writeIni({{"forceCPU_MP_loaded", 19}, {"forceCPU_MP_calcPixelSharpen", 1}});
    forceCPU_MP_calcPixelDeNoiseMedian = 1;

    // The start-up's order: read, measure when due, write.
    ASSERT_FALSE(manager()->kernelSpeedFromSettings());
    testing::internal::CaptureStdout();
    // The capture around this call keeps its report out of the test's own output. Its text is not
    // checked.
    manager()->compareKernelSpeeds(); // no device: the flags stay as they are
    testing::internal::GetCapturedStdout();
    manager()->kernelSpeedToSettings();

    EXPECT_EQ(readIni("forceCPU_MP_loaded").toInt(), 0);
    EXPECT_EQ(readIni("forceCPU_MP_calcPixelDeNoiseMedian").toInt(), 1);
    EXPECT_EQ(readIni("forceCPU_MP_calcPixelSharpen").toInt(), 0);
    CIniFile ini;
    // Reading must succeed before the keys are counted. All 15 variables are written, also those
    // that were not in the old file and those that are 0.
    ASSERT_TRUE(ini.Read(manager()->kernelSettingsPath()));
    EXPECT_EQ(ini.Keys().size(), 15);
    EXPECT_EQ(ini.Value(QStringLiteral("forceCPU_MP_calcPixelHDRquadriclinear")).toInt(), 0);
}

TEST_F(OpenCLManagerSettings, EncodedValuesAreNotDecodedAndReadAsMissing)
{
    writeIniBytes("[General]\nforceCPU_MP_loaded=3\nforceCPU_MP_calcPixelDeNoiseMedian=1\n"
                  "forceCPU_MP_calcPixelSharpen=" + testsupport::NestedVariantLists() + "\n");
    // Set to 1 beforehand, so that the 0 expected below proves the ignored value was treated like
    // a missing one and not just passed over.
    forceCPU_MP_calcPixelSharpen = 1;

    testing::internal::CaptureStdout();
    // One ignored value does not spoil the file: the counter and the median flag beside it are
    // still used.
    EXPECT_TRUE(manager()->kernelSpeedFromSettings());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("value of \"forceCPU_MP_calcPixelSharpen\" ignored"), std::string::npos) << output;
    EXPECT_EQ(forceCPU_MP_loaded, 4);
    EXPECT_EQ(forceCPU_MP_calcPixelDeNoiseMedian, 1);
    EXPECT_EQ(forceCPU_MP_calcPixelSharpen, 0);

    // The counter's rewrite leaves the encoded value out.
    EXPECT_LT(QFileInfo(manager()->kernelSettingsPath()).size(), 200);
    EXPECT_EQ(readIni("forceCPU_MP_loaded").toInt(), 4);
    EXPECT_EQ(readIni("forceCPU_MP_calcPixelDeNoiseMedian").toInt(), 1);
}

TEST_F(OpenCLManagerSettings, OversizedOrDamagedFileIsMeasuredAgain)
{
    // Taken alone this text would be accepted, with the counter going from 3 to 4. What each case
    // adds to it is therefore the sole reason for the refusal.
    const QByteArray good = "[General]\nforceCPU_MP_loaded=3\nforceCPU_MP_calcPixelSharpen=1\n";
    const std::pair<const char *, QByteArray> cases[] = {
        {"larger than a megabyte", good + "; " + QByteArray(1024 * 1024, 'x') + "\n"},
        {"line without a value", good + "forceCPU_MP_calcPixelColorIntensity\n"},
        {"section without its bracket", good + "[Group\n"},
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeIniBytes(bytes);
        // 7 and 0 differ from the 3 and 1 in the file. They must both survive, so a damaged file
        // is dropped as a whole, including the valid lines before the damage.
        forceCPU_MP_loaded = 7;
        forceCPU_MP_calcPixelSharpen = 0;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(manager()->kernelSpeedFromSettings());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(forceCPU_MP_loaded, 7);
        EXPECT_EQ(forceCPU_MP_calcPixelSharpen, 0);

        // Writing must work on top of the refused file and replace it: the result is under 1,024
        // bytes, even where the old one was over a megabyte.
        testing::internal::CaptureStdout();
        manager()->kernelSpeedToSettings();
        testing::internal::GetCapturedStdout();
        EXPECT_LT(QFileInfo(manager()->kernelSettingsPath()).size(), 1024);
        EXPECT_EQ(readIni("forceCPU_MP_loaded").toInt(), 7);
    }
}

TEST_F(OpenCLManagerSettings, MissingFileIsMeasuredAndCreated)
{
    forceCPU_MP_loaded = 7;
    EXPECT_FALSE(manager()->kernelSpeedFromSettings());
    EXPECT_EQ(forceCPU_MP_loaded, 7);
    // A failed read must not create the file. It appears with the write below, which also has to
    // create the folder, since no helper has done so in this test.
    EXPECT_FALSE(QFile::exists(manager()->kernelSettingsPath()));
    manager()->kernelSpeedToSettings();
    EXPECT_EQ(readIni("forceCPU_MP_loaded").toInt(), 7);
}

// ---------------------------------------------------------------------------
// Set-up

using OpenCLManagerSetup = OpenCLManagerTest;

TEST_F(OpenCLManagerSetup, AllocationLimitFromTheDeviceAnswers)
{
    // result is what the function returns, limit what it stores for the mode. A version that is
    // too old is an error; a device that is unavailable, has no compiler or is too small returns 0
    // but gets the limit 0 and so stays unused.
    struct Case
    {
        const char *label;
        bool available;
        bool compiler;
        uint64_t maxAlloc;
        const char *version;
        unsigned result;
        double limit;
    };
    const unsigned failed = static_cast<unsigned>(-1);
    // The stored limit is the device's answer less a reserve: 536,870,912 - 536,739,840 = 131,072
    // bytes. The last device offers 100,000, less than the reserve, and gets 0 instead of a
    // negative limit.
    const Case cases[] = {
        {"usable device", true, true, 536870912, "OpenCL 1.2 pocl 3.1", 0, 536739840.0},
        {"OpenCL 1.0", true, true, 536870912, "OpenCL 1.0 CUDA", failed, 0.0},
        {"not available", false, true, 536870912, "OpenCL 1.2", 0, 0.0},
        {"no compiler", true, false, 536870912, "OpenCL 1.2", 0, 0.0},
        {"smaller than the reserve", true, true, 100000, "OpenCL 3.0", 0, 0.0},
    };
    for (const Case &c : cases) {
        for (unsigned mode : {2u, 3u}) {
            // An old limit that has to be replaced in each case, also when the device is refused.
            MP_UI_SetMaxMemAllocSize(static_cast<int>(mode), 123.0);
            OpenCLDeviceFacts facts;
            facts.available = c.available;
            facts.compilerAvailable = c.compiler;
            facts.maxMemAllocSize = c.maxAlloc;
            std::strncpy(facts.version, c.version, sizeof(facts.version) - 1);
            EXPECT_EQ(OpenCLManager::applyDeviceAllocationLimit(mode, facts), c.result) << c.label;
            EXPECT_EQ(MP_UI_GetMaxMemAllocSize(static_cast<int>(mode)), c.limit) << c.label;
        }
    }
}

// The version is judged by its number, with or without a vendor's text behind it. Version 1.1 is
// the lowest one accepted here, and a null pointer counts as not supported.
TEST_F(OpenCLManagerSetup, DeviceVersionParse)
{
    EXPECT_FALSE(OpenCLManager::isSupportedDeviceVersion("OpenCL 1.0"));
    EXPECT_FALSE(OpenCLManager::isSupportedDeviceVersion("OpenCL 1.0 CUDA 3.2.1"));
    EXPECT_FALSE(OpenCLManager::isSupportedDeviceVersion(nullptr));
    EXPECT_TRUE(OpenCLManager::isSupportedDeviceVersion("OpenCL 1.1 ATI-Stream"));
    EXPECT_TRUE(OpenCLManager::isSupportedDeviceVersion("OpenCL 1.2 pocl 3.1+debian"));
    EXPECT_TRUE(OpenCLManager::isSupportedDeviceVersion("OpenCL 3.0"));
}

TEST_F(OpenCLManagerSetup, WithoutEntryPointsNothingIsSetUp)
{
    // A machine without an OpenCL library.
    OpenCLManager::setOpenCLLibraryName(QStringLiteral("libAcutixMissingOpenCL.so.1"));
    testing::internal::CaptureStdout();
    // EXPECT and not ASSERT, so that the next line is reached and the default name comes back.
    // ManagerStateGuard does not save the library name.
    EXPECT_FALSE(manager()->LoadOpenCL_DLL());
    OpenCLManager::setOpenCLLibraryName(QString());
    // Starts with a usable limit, to show that a query that cannot reach a device sets it to 0 and
    // does not leave the mode enabled.
    MP_UI_SetMaxMemAllocSize(2, 5e8);
    EXPECT_EQ(manager()->setMaxMemAllocSize(2), static_cast<unsigned>(-1));
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(2), 0.0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("OpenCLManager::setMaxMemAllocSize\nDevice Type: 2\n"), std::string::npos) << output;
}

TEST_F(OpenCLManagerSetup, InitRefusesModesWithoutAllocationLimit)
{
    struct Case
    {
        unsigned mode;
        double limit;
        const char *header;
    };
    // The first two modes fail for want of a limit, the third has one and fails at the device. All
    // three return -1, yet they print both the header and the closing time line, so the report of
    // a failed start is complete.
    const Case cases[] = {
        {2, 0.0, "Initializing OpenCL: CPU\n"},
        {3, 0.0, "Initializing OpenCL: GPU\n"},
        {2, 5e8, "Initializing OpenCL: CPU\n"}, // a limit, but no device to set up
    };
    for (const Case &c : cases) {
        MP_UI_SetMaxMemAllocSize(static_cast<int>(c.mode), c.limit);
        testing::internal::CaptureStdout();
        EXPECT_EQ(manager()->init(c.mode), -1) << c.mode;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(manager()->isDeviceReady(c.mode)) << c.mode;
        EXPECT_NE(output.find(std::string("OpenCLManager::init\n") + c.header), std::string::npos) << output;
        EXPECT_NE(output.find(" ms - OpenCL Init\n"), std::string::npos) << output;
    }
}

// The CPU wins when its time plus the copy time, divided by the device's time, is below 0.98. With
// 0.5 + 0.48 the ratio is 0.98 and the device stays; with 0.5 - 0.1 it is 0.4 and the CPU wins.
// NaN, also from 0 / 0, is not below anything, so the device stays there too.
TEST_F(OpenCLManagerSetup, SpeedDecisionKeepsTheDeviceFromRatio098)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(OpenCLManager::cpuIsFaster(0.98, 1.0, 0.0));  // exactly 0.98: device
    EXPECT_TRUE(OpenCLManager::cpuIsFaster(0.97, 1.0, 0.0));
    EXPECT_FALSE(OpenCLManager::cpuIsFaster(0.5, 1.0, 0.48));  // the copy time counts for the CPU
    EXPECT_TRUE(OpenCLManager::cpuIsFaster(0.5, 1.0, -0.1));
    EXPECT_FALSE(OpenCLManager::cpuIsFaster(nan, 1.0, 0.0));
    EXPECT_FALSE(OpenCLManager::cpuIsFaster(0.0, 0.0, 0.0));   // 0 / 0
}

TEST_F(OpenCLManagerSetup, PixelPerKernelPackReport)
{
    // A value other than the expected one, so that the 8192 below must come from the calculation.
    MP_UI_SetPixelPerKernelPack(100);
    testing::internal::CaptureStdout();
    manager()->calcPixelPerKernelPack();
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string rule(61, '_');
    EXPECT_EQ(MP_UI_GetPixelPerKernelPack(), 8192);
    EXPECT_EQ(output, rule + "\nCalculating PixelPerKernelPack\nMaxPixelPerKernelPack: 8192\n" + rule + "\n");
}

TEST_F(OpenCLManagerSetup, InstanceLivesUntilDestroyed)
{
    OpenCLManager *first = OpenCLManager::getInstance();
    EXPECT_EQ(OpenCLManager::getInstance(), first);
    first->setSettingsFolder(QStringLiteral("/nonexistent"));
    OpenCLManager::destroy();
    // The folder tells the new instance from the old one. Comparing pointers would not do, since a
    // new object may be given the same address. The fixture's guard later writes the saved folder
    // into this new instance.
    EXPECT_EQ(OpenCLManager::getInstance()->settingsFolder(), QDir::homePath() + QStringLiteral("/Acutix Pro"));
}

TEST_F(OpenCLManagerSetup, ReportLines)
{
    testing::internal::CaptureStdout();
    // Error code 0 returns true and prints nothing, which is why four calls are expected to give
    // three lines.
    EXPECT_TRUE(manager()->checkErr(0, "clFinish"));
    EXPECT_FALSE(manager()->checkErr(-5, "clEnqueueNDRangeKernel"));
    EXPECT_FALSE(manager()->checkFuncPtr(nullptr, "clFinish"));
    // Any address that is not null will do here; the function is not called through it.
    EXPECT_TRUE(manager()->checkFuncPtr(reinterpret_cast<const void *>(&probeEntry), "clFlush"));
    const std::string output = testing::internal::GetCapturedStdout();
    std::vector<std::string_view> lines;
    // One chained condition, so that the lines are indexed only after their number has been
    // checked. The address at the end of the last two lines varies, so just the text before it is
    // compared.
    EXPECT_TRUE(splitLines(output, &lines) && lines.size() == 3 &&
                lines[0] == "ERROR checkErr: clEnqueueNDRangeKernel (-5)" &&
                startsWithThenAnyText(lines[1], "ERROR checkFuncPtr: clFinish ") &&
                startsWithThenAnyText(lines[2], "SUCCESS checkFuncPtr: clFlush "))
        << output;
}

} // namespace
