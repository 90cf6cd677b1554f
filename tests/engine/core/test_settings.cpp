// Tests of the engine's settings: clamping and replacement rules, the values
// the engine start sets, the derived colours and the picture-size rules.
//
// The settings are process-wide and shared with the other tests of this
// executable, so every test runs inside a fixture that restores all of them.

#include "engine/core/MP_calc_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the engine start does to a setting.
enum class InitKind {
    Value,        // MP_UI_SetSettingsDefaults() stores initValue
    Untouched,    // it keeps whatever it holds, the start value on a fresh start
    FromArgument, // MP_UI_Init sets it from its own argument, not the defaults
};

// One row per setting. `probe` differs from the start and init values and
// passes the setter unchanged, so it shows whether the defaults overwrote it.
template <typename T>
struct SettingRow
{
    const char *name;
    T (*get)();
    void (*set)(T);
    // Compared only for Untouched rows, by the KeepsStartValueThroughDefaults tests. For rows of
    // the other kinds no test here reads it.
    T start;
    InitKind init;
    // Read only when init is Value. Rows of the other kinds carry 0 here, which says nothing about
    // the setting.
    T initValue;
    // For a Value row the probe has to differ from initValue, or the test would pass even if the
    // defaults never touched the setting. That is why UseMultithreadingMode, with initValue 1,
    // probes with 0. It also has to lie inside the setter's range: CompressionLevel is limited to
    // 0..5 and probes with 4.
    T probe;
};

using IntSettingRow = SettingRow<int>;
using FloatSettingRow = SettingRow<float>;

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failing row would be shown as the raw bytes of the struct. The PrintTo overloads further
// down serve the other case structs in the same way.
template <typename T>
void PrintTo(const SettingRow<T> &row, std::ostream *os)
{
    *os << row.name;
}

constexpr InitKind V = InitKind::Value;
constexpr InitKind U = InitKind::Untouched;

// The calc mode setter falls back by device availability and ignores 0, so
// the table restores and probes the stored value directly.
void storeCalcMode(int mode) { MP_calcmode = mode; }
// The engine's setter returns the count it stored, so its address does not fit the table's `void
// (*)(T)` pointer. This wrapper drops the result; TM3dIterationsSetterReturnsStoredCount checks it
// separately.
void storeTM3dIterations(int iterations) { MP_UI_SetTM3dIterations(iterations); }
// The engine's getter takes a style and derives a colour from it. Style 1 gives the stored colour
// unchanged, so reading with it makes save and restore exact; style 0, for example, would save
// 0x474747 for a stored 0x8F8F8F.
int lineColorAsStored() { return MP_UI_GetLineColor(1); }

// This table drives both the default tests and SettingsSnapshot. A new row is therefore tested and
// restored without further code, while a setting that is in neither the table nor the snapshot's
// own fields leaks from one test into the next. Row order matters only in that save and restore
// walk the table alike.
const IntSettingRow kIntSettings[] = {
    {"IdealThreadCount", MP_UI_GetIdealThreadCount, MP_UI_SetIdealThreadCount, 32, InitKind::FromArgument, 0, 5},
    {"CalcMode", MP_UI_GetCalcMode, storeCalcMode, 0, U, 0, 1},
    {"CalcForceMode", MP_UI_GetCalcForceMode, MP_UI_SetCalcForceMode, 0, U, 0, 2},
    {"PixelPerKernelPack", MP_UI_GetPixelPerKernelPack, MP_UI_SetPixelPerKernelPack, 8192, U, 0, 4096},
    {"IsCalculatingCancelRequest", MP_UI_GetIsCalculatingCancelRequest, MP_UI_SetIsCalculatingCancelRequest, 0, V, 0, 1},
    {"IsCalculatingMode", MP_UI_GetIsCalculatingMode, MP_UI_SetIsCalculatingMode, 0, V, 0, 1},
    {"UseMultithreadingMode", MP_UI_GetUseMultithreadingMode, MP_UI_SetUseMultithreadingMode, 0, V, 1, 0},
    {"ShowExecuteKernelOutput", MP_UI_GetShowExecuteKernelOutput, MP_UI_SetShowExecuteKernelOutput, 1, V, 1, 0},
    {"Loopstep", MP_UI_GetLoopstep, MP_UI_SetLoopstep, 1, V, 1, 3},
    {"PanoramaMode", MP_UI_GetPanoramaMode, MP_UI_SetPanoramaMode, 0, V, 0, 1},
    {"AdaptiveLumPerPixelMode", MP_UI_GetAdaptiveLumPerPixelMode, MP_UI_SetAdaptiveLumPerPixelMode, 0, V, 0, 0x13},
    {"TM3dIterations", MP_UI_GetTM3dIterations, storeTM3dIterations, 0, V, 0, 4},
    {"POIAllowMode", MP_UI_GetPOIAllowMode, MP_UI_SetPOIAllowMode, 0, U, 0, 1},
    {"PreviewScaleMode", MP_UI_GetPreviewScaleMode, MP_UI_SetPreviewScaleMode, 0, V, 0, 2},
    {"DisplayQualityMode", MP_UI_GetDisplayQualityMode, MP_UI_SetDisplayQualityMode, 0, V, 0, 2},
    {"LimitPixelMode", MP_UI_GetLimitPixelMode, MP_UI_SetLimitPixelMode, 0, V, 0, 1},
    {"HeatmapMode", MP_UI_GetHeatmapMode, MP_UI_SetHeatmapMode, 0, V, 0, 1},
    {"DisplayGammaHDRMode", MP_UI_GetDisplayGammaHDRMode, MP_UI_SetDisplayGammaHDRMode, 0, V, 0, 2},
    {"ImageSizeMode", MP_UI_GetImageSizeMode, MP_UI_SetImageSizeMode, 1, V, 1, 8},
    {"BlockUserMode", MP_UI_GetBlockUserMode, MP_UI_SetBlockUserMode, 0, V, 0, 1},
    {"AnimMode", MP_UI_GetAnimMode, MP_UI_SetAnimMode, 0, V, 0, 1},
    {"KeyPressedMode", MP_UI_GetKeyPressedMode, MP_UI_SetKeyPressedMode, 0, U, 0, 1},
    {"ShowPreviewGenerationMode", MP_UI_GetShowPreviewGenerationMode, MP_UI_SetShowPreviewGenerationMode, 0, V, 0, 1},
    {"BackgroundColor", MP_UI_GetBackgroundColor, MP_UI_SetBackgroundColor, 0x2E2E2E, V, 0x2E2E2E, 0x101010},
    {"LineColor", lineColorAsStored, MP_UI_SetLineColor, 0x8F8F8F, U, 0, 0x123456},
    {"DeGhostLocalMode", MP_UI_GetDeGhostLocalMode, MP_UI_SetDeGhostLocalMode, 0, V, 1, 0},
    {"DeGhostLocalMethod", MP_UI_GetDeGhostLocalMethod, MP_UI_SetDeGhostLocalMethod, 0, U, 0, 2},
    {"AlignMeshSmooth", MP_UI_GetAlignMeshSmooth, MP_UI_SetAlignMeshSmooth, 1, V, 1, 0},
    {"AlignMultiPassMode", MP_UI_GetAlignMultiPassMode, MP_UI_SetAlignMultiPassMode, 0, U, 0, 1},
    {"IntegralHDRFusionMetric", MP_UI_GetIntegralHDRFusionMetric, MP_UI_SetIntegralHDRFusionMetric, 0, U, 0, 3},
    {"BrushTypeMode", MP_UI_GetBrushTypeMode, MP_UI_SetBrushTypeMode, 0, V, 0, 2},
    {"PainterPanoramaMode", MP_UI_GetPainterPanoramaMode, MP_UI_SetPainterPanoramaMode, 0, V, 0, 1},
    {"CompressionLevel", MP_UI_GetCompressionLevel, MP_UI_SetCompressionLevel, 0, V, 1, 4},
    {"BufferCompressionMode", MP_UI_GetBufferCompressionMode, MP_UI_SetBufferCompressionMode, 0, V, 1, 0},
    {"RawDevOnLoadMode", MP_UI_GetRawDevOnLoadMode, MP_UI_SetRawDevOnLoadMode, 0, V, 1, 0},
    {"AskForSaveProjectMode", MP_UI_GetAskForSaveProjectMode, MP_UI_SetAskForSaveProjectMode, 0, V, 1, 0},
    {"SuppressAutoSyntheticsMode", MP_UI_GetSuppressAutoSyntheticsMode, MP_UI_SetSuppressAutoSyntheticsMode, 0, V, 0, 1},
    {"FilmTypeAfterPPMode", MP_UI_GetFilmTypeAfterPPMode, MP_UI_SetFilmTypeAfterPPMode, 0, V, 1, 0},
    {"TonemappingMultipleMode", MP_UI_GetTonemappingMultipleMode, MP_UI_SetTonemappingMultipleMode, 0, V, 0, 1},
    {"IsBatchMode", MP_UI_GetIsBatchMode, MP_UI_SetIsBatchMode, 0, V, 0, 1},
    {"PPStencilCopyMode", MP_UI_GetPPStencilCopyMode, MP_UI_SetPPStencilCopyMode, 0, V, 1, 0},
    {"PPSelectiveCalcMode", MP_UI_GetPPSelectiveCalcMode, MP_UI_SetPPSelectiveCalcMode, 0, V, 0, 1},
    {"SaveTimeLineMode", MP_UI_GetSaveTimeLineMode, MP_UI_SetSaveTimeLineMode, 0, V, 1, 0},
    {"CreateHistoryMode", MP_UI_GetCreateHistoryMode, MP_UI_SetCreateHistoryMode, 1, V, 1, 0},
    {"RadiusDisplayMode", MP_UI_GetRadiusDisplayMode, MP_UI_SetRadiusDisplayMode, 0, V, 0, 1},
    {"LoadedIsHDRMode", MP_UI_GetLoadedIsHDRMode, MP_UI_SetLoadedIsHDRMode, 0, V, 0, 1},
    {"IsHDRLuminanceBalanceNeeded", MP_UI_GetIsHDRLuminanceBalanceNeeded, MP_UI_SetIsHDRLuminanceBalanceNeeded, 0, U, 0, 1},
    {"HighlightColor", MP_UI_GetHighlightColor, MP_UI_SetHighlightColor, 0, V, 0xFFFFFF, 0xABCDEF},
    {"FillColor", MP_UI_GetFillColor, MP_UI_SetFillColor, 0x9F9F9F, U, 0, 0x111111},
    {"BorderColor", MP_UI_GetBorderColor, MP_UI_SetBorderColor, 0x3F3F3F, U, 0, 0x222222},
};

// The slider row uses the setter for the slider value, not
// MP_UI_SetTMEdgeProtectExponentBySliderValue, which rewrites the exponent as well. The two start
// values agree with each other: slider 0 belongs to exponent 1, as the "Off" case of the
// edge-protect tests shows. Probes stay inside the clamped ranges, such as 1.8 for a gamma limited
// to 0.01..9.99.
const FloatSettingRow kFloatSettings[] = {
    {"KernelExponent", MP_UI_GetKernelExponent, MP_UI_SetKernelExponent, 1.0f, V, 4.0f, 3.5f},
    {"CalculationQuality", MP_UI_GetCalculationQuality, MP_UI_SetCalculationQuality, 0.5f, V, 0.5f, 0.25f},
    {"KernelSampleRate", MP_UI_GetKernelSampleRate, MP_UI_SetKernelSampleRate, 0.5f, V, 0.65f, 0.45f},
    {"TMEdgeProtectExponent", MP_UI_GetTMEdgeProtectExponent, MP_UI_SetTMEdgeProtectExponent, 1.0f, U, 0.0f, 0.6f},
    {"TMEdgeProtectExponentSlider", MP_UI_GetTMEdgeProtectExponentSlider, MP_UI_SetTMEdgeProtectExponentSliderValue, 0.0f, U, 0.0f, 0.3f},
    {"AnimCount", MP_UI_GetAnimCount, MP_UI_SetAnimCount, 0.0f, U, 0.0f, 7.0f},
    {"PreviewSize", MP_UI_GetPreviewSize, MP_UI_SetPreviewSize, 1.0f, V, 1.0f, 4.0f},
    {"PreviewScalingFactor", MP_UI_GetPreviewScalingFactor, MP_UI_SetPreviewScalingFactor, 1.0f, U, 0.0f, 0.5f},
    {"HDRGammaValue", MP_UI_GetHDRGammaValue, MP_UI_SetHDRGammaValue, 1.0f, V, 2.2f, 1.8f},
    {"PreviewGenerationProgress", MP_UI_GetPreviewGenerationProgress, MP_UI_SetPreviewGenerationProgress, 0.0f, U, 0.0f, 0.5f},
    {"PreviewGenerationProgressTime", MP_UI_GetPreviewGenerationProgressTime, MP_UI_SetPreviewGenerationProgressTime, 0.0f, U, 0.0f, 12.5f},
    {"LatitudeOptimizeExponent", MP_UI_GetLatitudeOptimizeExponent, MP_UI_SetLatitudeOptimizeExponent, 1.7f, V, 1.7f, 2.5f},
    {"IntegralHDRMultiplier", MP_UI_GetIntegralHDRMultiplier, MP_UI_SetIntegralHDRMultiplier, 1.0f, U, 0.0f, 4.0f},
    {"AnimModeFrameTime", MP_UI_GetAnimModeFrameTime, MP_UI_SetAnimModeFrameTime, 0.0f, U, 0.0f, 40.0f},
    {"ActualRadiusSize", MP_UI_GetActualRadiusSize, MP_UI_SetActualRadiusSize, 0.0f, U, 0.0f, 15.0f},
    {"HighlightOpacity", MP_UI_GetHighlightOpacity, MP_UI_SetHighlightOpacity, 0.0f, V, 0.0f, 0.5f},
};

// Takes the table by reference to an array so that N is deduced and the loop sees every row. The
// result holds copies in table order, so it does not depend on the table afterwards.
template <typename T, size_t N>
std::vector<SettingRow<T>> rowsWithInit(const SettingRow<T> (&rows)[N], InitKind kind)
{
    std::vector<SettingRow<T>> selected;
    for (const SettingRow<T> &row : rows) {
        if (row.init == kind)
            selected.push_back(row);
    }
    return selected;
}

// Supplies the last part of the test name, so a failure reads ".../Loopstep" rather than ".../8".
// It works for any parameter struct with a `name` member. GoogleTest accepts only letters, digits
// and underscores here, and the names within one instantiation must be unique.
template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

// Every setting of the engine, saved and written back.
class SettingsSnapshot
{
public:
    void save()
    {
        // Emptied first because the values are appended: a second save() would otherwise leave the
        // old values in front, and restore() would write those back.
        m_ints.clear();
        for (const IntSettingRow &row : kIntSettings)
            m_ints.push_back(row.get());
        m_floats.clear();
        for (const FloatSettingRow &row : kFloatSettings)
            m_floats.push_back(row.get());
        // Modes 0 to 3 are the whole valid range; the setter ignores an index such as 4 or -1.
        for (int mode = 0; mode < 4; ++mode)
            m_maxMemAllocSize[mode] = MP_maxmemallocsize[mode];
        for (int i = 0; i < 3; ++i)
            m_luminance[i] = MP_LuminanzConv[i];
        // The point of interest and the progress are read from the globals, past the clamping
        // getter of the progress, so the snapshot holds exactly what was stored.
        m_poiActive = MP_POIactive;
        m_poiX = MP_POIposx;
        m_poiY = MP_POIposy;
        m_poiSize = MP_POIsize;
        m_progress = MP_GlobalCalculationProgress;
    }

    void restore() const
    {
        // Written back only where changed, so setters with side effects
        // (the deghosting method prints) stay quiet.
        for (size_t i = 0; i < std::size(kIntSettings); ++i) {
            // The index links the two lists: m_ints[i] was read through kIntSettings[i].get.
            // Calling restore() without an earlier save() would read past the end of an empty
            // vector.
            if (kIntSettings[i].get() != m_ints[i])
                kIntSettings[i].set(m_ints[i]);
        }
        for (size_t i = 0; i < std::size(kFloatSettings); ++i) {
            // An exact comparison, not one with a tolerance, so even a difference in the last bit
            // is written back.
            if (kFloatSettings[i].get() != m_floats[i])
                kFloatSettings[i].set(m_floats[i]);
        }
        for (int mode = 0; mode < 4; ++mode)
            MP_maxmemallocsize[mode] = m_maxMemAllocSize[mode];
        // Written directly because MP_UI_SetLuminanzConvRGB divides by a positive sum. Weights
        // whose sum is not exactly 1 would come back slightly changed.
        for (int i = 0; i < 3; ++i)
            MP_LuminanzConv[i] = m_luminance[i];
        MP_POIactive = m_poiActive;
        MP_POIposx = m_poiX;
        MP_POIposy = m_poiY;
        MP_POIsize = m_poiSize;
        // The progress setter never lowers the value, so it could not undo a test that ended
        // higher. With 0.9 left behind and 0 saved, going through the setter would keep 0.9.
        MP_GlobalCalculationProgress = m_progress;
    }

private:
    // One value per row of kIntSettings, in the same order; m_floats does the same for
    // kFloatSettings.
    std::vector<int> m_ints;
    std::vector<float> m_floats;
    double m_maxMemAllocSize[4] = {};
    float m_luminance[3] = {};
    int m_poiActive = 0;
    float m_poiX = 0.0f;
    float m_poiY = 0.0f;
    float m_poiSize = 0.0f;
    float m_progress = 0.0f;
};

// GoogleTest builds a fresh fixture object for each test, so each test has a snapshot of its own.
// Tests may change any setting the snapshot covers without cleaning up after themselves.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved.save(); }
    // Runs after the test body even when an ASSERT has ended it early, so a failing test does not
    // disturb those that follow.
    void TearDown() override { m_saved.restore(); }

private:
    SettingsSnapshot m_saved;
};

// Adds a parameter to SettingsTest through WithParamInterface. TestWithParam would not do, as it
// brings in ::testing::Test a second time. Aliases with the same Param are one type but still
// separate suites, because the TEST_P macro takes the suite name from the written alias.
template <typename Param>
class SettingsParamTest : public SettingsTest, public ::testing::WithParamInterface<Param>
{
};

// ---------------------------------------------------------------------------
// Values of the engine start

using SettingsDefaultsIntTest = SettingsParamTest<IntSettingRow>;
using SettingsDefaultsFloatTest = SettingsParamTest<FloatSettingRow>;
using SettingsUntouchedIntTest = SettingsParamTest<IntSettingRow>;
using SettingsUntouchedFloatTest = SettingsParamTest<FloatSettingRow>;

// Stores the probe, applies the defaults and looks at what is left. Loopstep goes from probe 3 to
// its initial value 1, while CalcMode, which is Untouched, must still hold its probe 1.
TEST_P(SettingsDefaultsIntTest, DefaultsOverwriteOnlyTheirOwnSettings)
{
    const IntSettingRow &row = GetParam();
    row.set(row.probe);
    // An ASSERT because the rest means nothing if the setter altered the probe: a changed value
    // could no longer be put down to the defaults.
    ASSERT_EQ(row.get(), row.probe);
    MP_UI_SetSettingsDefaults();
    // FromArgument falls into the same branch as Untouched, so IdealThreadCount must still hold
    // its probe 5 after the defaults.
    EXPECT_EQ(row.get(), row.init == InitKind::Value ? row.initValue : row.probe);
}

// The float twin of the test above: KernelExponent goes from 3.5 to 4, IntegralHDRMultiplier keeps
// 4. ASSERT_FLOAT_EQ and EXPECT_FLOAT_EQ allow a few units in the last place.
TEST_P(SettingsDefaultsFloatTest, DefaultsOverwriteOnlyTheirOwnSettings)
{
    const FloatSettingRow &row = GetParam();
    row.set(row.probe);
    ASSERT_FLOAT_EQ(row.get(), row.probe);
    MP_UI_SetSettingsDefaults();
    EXPECT_FLOAT_EQ(row.get(), row.init == InitKind::Value ? row.initValue : row.probe);
}

// Sets nothing beforehand, so it sees the value the process started with. This holds only while
// every test that ran earlier in the executable put its changes back; one that leaves FillColor
// changed makes this test fail, not itself.
TEST_P(SettingsUntouchedIntTest, KeepsStartValueThroughDefaults)
{
    const IntSettingRow &row = GetParam();
    EXPECT_EQ(row.get(), row.start);
    MP_UI_SetSettingsDefaults();
    EXPECT_EQ(row.get(), row.start);
}

// Rests on the same condition as the int version: the first check fails if an earlier test left
// one of these floats changed.
TEST_P(SettingsUntouchedFloatTest, KeepsStartValueThroughDefaults)
{
    const FloatSettingRow &row = GetParam();
    EXPECT_FLOAT_EQ(row.get(), row.start);
    MP_UI_SetSettingsDefaults();
    EXPECT_FLOAT_EQ(row.get(), row.start);
}

// Runs over the whole table, not just the Value rows. The other rows are what prove that the
// defaults leave foreign settings alone.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsDefaultsIntTest, ::testing::ValuesIn(kIntSettings),
                         rowName<IntSettingRow>);
INSTANTIATE_TEST_SUITE_P(Settings, SettingsDefaultsFloatTest, ::testing::ValuesIn(kFloatSettings),
                         rowName<FloatSettingRow>);
// Limited to Untouched rows, since a Value row may change when the defaults are applied:
// DeGhostLocalMode starts at 0 and becomes 1.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsUntouchedIntTest,
                         ::testing::ValuesIn(rowsWithInit(kIntSettings, InitKind::Untouched)),
                         rowName<IntSettingRow>);
INSTANTIATE_TEST_SUITE_P(Settings, SettingsUntouchedFloatTest,
                         ::testing::ValuesIn(rowsWithInit(kFloatSettings, InitKind::Untouched)),
                         rowName<FloatSettingRow>);

TEST_F(SettingsTest, DefaultsSetEqualLuminanceWeights)
{
    // Type 3 stores 0.299, 0.587 and 0.114 first, so equal weights found afterwards can only come
    // from the defaults. Green is 0.3334 so that the three add up to 1.
    MP_UI_SetLuminanzConv(3);
    MP_UI_SetSettingsDefaults();
    float r = 0, g = 0, b = 0;
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.3333f);
    EXPECT_FLOAT_EQ(g, 0.3334f);
    EXPECT_FLOAT_EQ(b, 0.3333f);
}

// Covers state that has no row in the tables, because its setters take several arguments or, for
// the progress, depend on the value already stored.
TEST_F(SettingsTest, DefaultsLeaveDeviceLimitsPointOfInterestAndProgress)
{
    MP_UI_SetMaxMemAllocSize(2, 5.0e8);
    MP_UI_SetPOIData(1, 0.25f, 0.75f, 0.3f);
    // Needed before storing 0.4: with a higher progress left over, the setter would ignore the
    // lower value.
    MP_UI_ResetGlobalCalculationProgress();
    MP_UI_SetGlobalCalculationProgress(0.4f);
    MP_UI_SetSettingsDefaults();

    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(2), 5.0e8);
    int active = 0;
    float x = 0, y = 0, size = 0;
    MP_UI_GetPOIData(&active, &x, &y, &size);
    EXPECT_EQ(active, 1);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    EXPECT_FLOAT_EQ(size, 0.3f);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.4f);
}

// Like the KeepsStartValue tests, this reads values nobody has set and depends on earlier tests
// having restored them. The point of interest starts inactive at the centre of the picture.
TEST_F(SettingsTest, StartValuesOfStateWithoutDefaults)
{
    // Starts at -1 so that the expected 0 shows the getter really wrote to it.
    int active = -1;
    float x = 0, y = 0, size = 0;
    MP_UI_GetPOIData(&active, &x, &y, &size);
    EXPECT_EQ(active, 0);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(size, 0.1f);
    // A limit of 0 is what the calc mode tests use for a mode without a device.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(MP_UI_GetMaxMemAllocSize(mode), 0.0) << "mode " << mode;
}

// ---------------------------------------------------------------------------
// Clamping and replacement rules

struct IntClampCase
{
    const char *name;
    void (*set)(int);
    int (*get)();
    int input;
    // Equals input in the rows that check a value inside the range or exactly on its edge, such as
    // compression level 5.
    int expected;
};

struct FloatClampCase
{
    const char *name;
    void (*set)(float);
    float (*get)();
    float input;
    float expected;
};

void PrintTo(const IntClampCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const FloatClampCase &c, std::ostream *os) { *os << c.name; }

using SettingsIntClampTest = SettingsParamTest<IntClampCase>;
using SettingsFloatClampTest = SettingsParamTest<FloatClampCase>;

// Stores the input and reads it back, so it sees the combined effect of setter and getter. It does
// not tell which of the two did the clamping.
TEST_P(SettingsIntClampTest, StoresReplacedValue)
{
    const IntClampCase &c = GetParam();
    c.set(c.input);
    EXPECT_EQ(c.get(), c.expected);
}

TEST_P(SettingsFloatClampTest, StoresReplacedValue)
{
    const FloatClampCase &c = GetParam();
    c.set(c.input);
    EXPECT_FLOAT_EQ(c.get(), c.expected);
}

// The rows pin the limits: a thread count is at least 1, so 0 and -6 both become 1; a compression
// level lies in 0..5, so 9 becomes 5 and -1 becomes 0; negative iterations become 0.
const IntClampCase kSettingsIntClampCases[] = {
    {"ThreadCountZero", MP_UI_SetIdealThreadCount, MP_UI_GetIdealThreadCount, 0, 1},
    {"ThreadCountNegative", MP_UI_SetIdealThreadCount, MP_UI_GetIdealThreadCount, -6, 1},
    {"ThreadCountOne", MP_UI_SetIdealThreadCount, MP_UI_GetIdealThreadCount, 1, 1},
    {"CompressionAboveRange", MP_UI_SetCompressionLevel, MP_UI_GetCompressionLevel, 9, 5},
    {"CompressionBelowRange", MP_UI_SetCompressionLevel, MP_UI_GetCompressionLevel, -1, 0},
    {"CompressionTop", MP_UI_SetCompressionLevel, MP_UI_GetCompressionLevel, 5, 5},
    {"TM3dIterationsNegative", storeTM3dIterations, MP_UI_GetTM3dIterations, -4, 0},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsIntClampTest,
    ::testing::ValuesIn(kSettingsIntClampCases),
    rowName<IntClampCase>);

// Preview size has a floor of 0.1, and 24 passes unchanged. The scaling factor is held in 0..1,
// the gamma in 0.01..9.99 so that it never reaches zero, and the integral multiplier in 0..31.
const FloatClampCase kSettingsFloatClampCases[] = {
    {"PreviewSizeBelowMinimum", MP_UI_SetPreviewSize, MP_UI_GetPreviewSize, 0.05f, 0.1f},
    {"PreviewSizeNegative", MP_UI_SetPreviewSize, MP_UI_GetPreviewSize, -3.0f, 0.1f},
    {"PreviewSizeLarge", MP_UI_SetPreviewSize, MP_UI_GetPreviewSize, 24.0f, 24.0f},
    {"ScalingFactorAboveOne", MP_UI_SetPreviewScalingFactor, MP_UI_GetPreviewScalingFactor, 1.5f, 1.0f},
    {"ScalingFactorNegative", MP_UI_SetPreviewScalingFactor, MP_UI_GetPreviewScalingFactor, -0.2f, 0.0f},
    {"HDRGammaZero", MP_UI_SetHDRGammaValue, MP_UI_GetHDRGammaValue, 0.0f, 0.01f},
    {"HDRGammaAboveRange", MP_UI_SetHDRGammaValue, MP_UI_GetHDRGammaValue, 12.0f, 9.99f},
    {"HDRGammaInRange", MP_UI_SetHDRGammaValue, MP_UI_GetHDRGammaValue, 2.2f, 2.2f},
    {"IntegralMultiplierAboveRange", MP_UI_SetIntegralHDRMultiplier, MP_UI_GetIntegralHDRMultiplier, 40.0f, 31.0f},
    {"IntegralMultiplierNegative", MP_UI_SetIntegralHDRMultiplier, MP_UI_GetIntegralHDRMultiplier, -2.0f, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFloatClampTest,
    ::testing::ValuesIn(kSettingsFloatClampCases),
    rowName<FloatClampCase>);

// The return value is the count after clamping, not the argument: -4 returns 0, while 6 is
// returned as given.
TEST_F(SettingsTest, TM3dIterationsSetterReturnsStoredCount)
{
    EXPECT_EQ(MP_UI_SetTM3dIterations(-4), 0);
    EXPECT_EQ(MP_UI_GetTM3dIterations(), 0);
    EXPECT_EQ(MP_UI_SetTM3dIterations(6), 6);
}

// ---------------------------------------------------------------------------
// Calc mode and device limits

struct CalcModeCase
{
    const char *name;
    // The allocation limits of modes 2 and 3 decide whether those modes can be used; 0 marks a
    // mode as unavailable.
    double limitMode2;
    double limitMode3;
    // In rows where the request takes effect this differs from expected, so a setter that does
    // nothing would fail. In the ignored rows the two are equal.
    int before;
    int requested;
    int expected;
};

void PrintTo(const CalcModeCase &c, std::ostream *os) { *os << c.name; }

using SettingsCalcModeTest = SettingsParamTest<CalcModeCase>;

// The limits are stored before the mode is requested, because the setter looks at them at that
// moment.
TEST_P(SettingsCalcModeTest, FallsBackToAUsableMode)
{
    const CalcModeCase &c = GetParam();
    MP_UI_SetMaxMemAllocSize(2, c.limitMode2);
    MP_UI_SetMaxMemAllocSize(3, c.limitMode3);
    // Written directly because the setter might refuse the starting mode. In "NegativeIgnored"
    // both limits are 0, so asking for mode 2 would have stored 1.
    MP_calcmode = c.before;
    MP_UI_SetCalcMode(c.requested);
    EXPECT_EQ(MP_UI_GetCalcMode(), c.expected);
}

// A request for 3 falls back to 2 and then to 1, depending on which limits are above 0. A request
// for 2 falls straight to 1, even when mode 3 is available. Mode 1 needs no limit, and 0, -1 and 7
// leave the current mode alone.
const CalcModeCase kSettingsCalcModeCases[] = {
    {"GpuAvailable", 1.0e9, 1.0e9, 1, 3, 3},
    {"GpuMissingCpuDevice", 1.0e9, 0.0, 1, 3, 2},
    {"GpuAndCpuDeviceMissing", 0.0, 0.0, 2, 3, 1},
    {"CpuDeviceAvailable", 1.0e9, 0.0, 1, 2, 2},
    {"CpuDeviceMissingGpuPresent", 0.0, 1.0e9, 3, 2, 1},
    {"TasksWithoutDevices", 0.0, 0.0, 3, 1, 1},
    {"UnknownModeIgnored", 1.0e9, 1.0e9, 2, 7, 2},
    {"ZeroIgnored", 1.0e9, 1.0e9, 3, 0, 3},
    {"NegativeIgnored", 0.0, 0.0, 2, -1, 2},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsCalcModeTest,
    ::testing::ValuesIn(kSettingsCalcModeCases),
    rowName<CalcModeCase>);

// Indexes 4 and -1 lie just outside the modes. Writing to them must leave the neighbouring limit
// of mode 3 intact, and reading them gives 0.
TEST_F(SettingsTest, AllocationLimitOutsideModesIsIgnored)
{
    MP_UI_SetMaxMemAllocSize(3, 2.0e9);
    MP_UI_SetMaxMemAllocSize(4, 7.0e9);
    MP_UI_SetMaxMemAllocSize(-1, 7.0e9);
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(3), 2.0e9);
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(4), 0.0);
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(-1), 0.0);
    EXPECT_EQ(MP_UI_GetMegapixelMaxMemAllocSize(4), 0.0);
}

// 1.2e9 bytes divided by 12 bytes per pixel are 1e8 pixels, which is 100 megapixels. A limit of 0
// gives 0.
TEST_F(SettingsTest, MegapixelLimitCountsTwelveBytesPerPixel)
{
    MP_UI_SetMaxMemAllocSize(2, 1.2e9);
    EXPECT_DOUBLE_EQ(MP_UI_GetMegapixelMaxMemAllocSize(2), 100.0);
    MP_UI_SetMaxMemAllocSize(3, 0.0);
    EXPECT_EQ(MP_UI_GetMegapixelMaxMemAllocSize(3), 0.0);
}

// ---------------------------------------------------------------------------
// Global calculation progress

TEST_F(SettingsTest, ProgressNeverFallsBeforeReset)
{
    // Without the reset a value above 0.6 left by earlier code would survive the first call. Then
    // 0.4 must be ignored and 0.8 accepted.
    MP_UI_ResetGlobalCalculationProgress();
    MP_UI_SetGlobalCalculationProgress(0.6f);
    MP_UI_SetGlobalCalculationProgress(0.4f);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.6f);
    MP_UI_SetGlobalCalculationProgress(0.8f);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.8f);
}

TEST_F(SettingsTest, ProgressIsClampedAfterReset)
{
    // Raises the value first, so that the 0 read after the reset shows the reset can lower it
    // where the setter cannot.
    MP_UI_SetGlobalCalculationProgress(0.9f);
    MP_UI_ResetGlobalCalculationProgress();
    EXPECT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.0f);
    MP_UI_SetGlobalCalculationProgress(-0.5f);
    EXPECT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.0f);
    MP_UI_SetGlobalCalculationProgress(1.7f);
    // Looks at the global itself, because the getter clamps too and would hide an unclamped 1.7.
    EXPECT_EQ(MP_GlobalCalculationProgress, 1.0f);
    EXPECT_EQ(MP_UI_GetGlobalCalculationProgress(), 1.0f);
}

// Writes the global directly to get past the setter, which would have clamped the value already.
// This leaves the getter's own limit as the only one under test.
TEST_F(SettingsTest, ProgressGetterClampsStoredValue)
{
    MP_GlobalCalculationProgress = 1.5f;
    EXPECT_EQ(MP_UI_GetGlobalCalculationProgress(), 1.0f);
    MP_GlobalCalculationProgress = -0.25f;
    EXPECT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.0f);
}

// ---------------------------------------------------------------------------
// Luminance weights

struct Weights
{
    float r, g, b;
};

struct LuminanceRGBCase
{
    const char *name;
    Weights input;
    Weights expected;
};

void PrintTo(const LuminanceRGBCase &c, std::ostream *os) { *os << c.name; }

using SettingsLuminanceRGBTest = SettingsParamTest<LuminanceRGBCase>;

// A positive sum is divided out: 2, 1, 1 add up to 4 and become 0.5, 0.25, 0.25. A sum of zero or
// below is stored as given, which also avoids dividing by zero.
TEST_P(SettingsLuminanceRGBTest, NormalisesPositiveSums)
{
    const LuminanceRGBCase &c = GetParam();
    MP_UI_SetLuminanzConvRGB(c.input.r, c.input.g, c.input.b);
    Weights stored{-1, -1, -1};
    MP_UI_GetLuminanzConvRGB(&stored.r, &stored.g, &stored.b);
    EXPECT_FLOAT_EQ(stored.r, c.expected.r);
    EXPECT_FLOAT_EQ(stored.g, c.expected.g);
    EXPECT_FLOAT_EQ(stored.b, c.expected.b);
}

// The third row adds up to -0.25; dividing by that would turn the red weight -1 into 4. The last
// row already adds up to 1, so normalising must not shift it.
const LuminanceRGBCase kSettingsLuminanceRGBCases[] = {
    {"Unnormalised", {2.0f, 1.0f, 1.0f}, {0.5f, 0.25f, 0.25f}},
    {"Zeros", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {"NegativeSumKeptAsGiven", {-1.0f, 0.5f, 0.25f}, {-1.0f, 0.5f, 0.25f}},
    {"AlreadyNormalised", {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsLuminanceRGBTest,
    ::testing::ValuesIn(kSettingsLuminanceRGBCases),
    rowName<LuminanceRGBCase>);

struct LuminanceTypeCase
{
    const char *name;
    int type;
    Weights current; // after MP_UI_SetLuminanzConv
    Weights preset;  // from MP_UI_GetLuminanzConvFromType
};

void PrintTo(const LuminanceTypeCase &c, std::ostream *os) { *os << c.name; }

using SettingsLuminanceTypeTest = SettingsParamTest<LuminanceTypeCase>;

// Checks the two ways to use a type: reading its weights into variables, and making them the
// current weights. The read comes first, so that its effect on the current weights can be checked
// before they are replaced.
TEST_P(SettingsLuminanceTypeTest, SetsAndReportsWeightsOfType)
{
    const LuminanceTypeCase &c = GetParam();
    // These weights add up to 1 and so are stored as given. They match none of the presets, and
    // the rows for unknown types expect to find them unchanged.
    MP_UI_SetLuminanzConvRGB(0.1f, 0.2f, 0.7f);

    // For an unknown type the getter must not write, so these -1 values are what such a row
    // expects to read back.
    Weights preset{-1, -1, -1};
    MP_UI_GetLuminanzConvFromType(c.type, &preset.r, &preset.g, &preset.b);
    EXPECT_FLOAT_EQ(preset.r, c.preset.r);
    EXPECT_FLOAT_EQ(preset.g, c.preset.g);
    EXPECT_FLOAT_EQ(preset.b, c.preset.b);
    // Reading a preset must not change the current weights.
    EXPECT_FLOAT_EQ(MP_LuminanzConv[2], 0.7f);

    MP_UI_SetLuminanzConv(c.type);
    EXPECT_FLOAT_EQ(MP_LuminanzConv[0], c.current.r);
    EXPECT_FLOAT_EQ(MP_LuminanzConv[1], c.current.g);
    EXPECT_FLOAT_EQ(MP_LuminanzConv[2], c.current.b);
}

// Green differs for type 1: the setter stores 0.3334, the preset getter reports 0.3333. The two
// expectations are kept apart for this reason.
const LuminanceTypeCase kSettingsLuminanceTypeCases[] = {
    {"Equal", 1, {0.3333f, 0.3334f, 0.3333f}, {0.3333f, 0.3333f, 0.3333f}},
    {"Rec709", 2, {0.2125f, 0.7154f, 0.0721f}, {0.2125f, 0.7154f, 0.0721f}},
    {"Rec601", 3, {0.299f, 0.587f, 0.114f}, {0.299f, 0.587f, 0.114f}},
    // Unknown types change nothing and write nothing.
    {"TypeZero", 0, {0.1f, 0.2f, 0.7f}, {-1.0f, -1.0f, -1.0f}},
    {"TypeFour", 4, {0.1f, 0.2f, 0.7f}, {-1.0f, -1.0f, -1.0f}},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsLuminanceTypeTest,
    ::testing::ValuesIn(kSettingsLuminanceTypeCases),
    rowName<LuminanceTypeCase>);

// Callers may ask for single channels. Each call passes null for some of them, and the remaining
// ones must still be filled.
TEST_F(SettingsTest, LuminanceGettersSkipNullPointers)
{
    MP_UI_SetLuminanzConv(3);
    float g = -1;
    MP_UI_GetLuminanzConvRGB(nullptr, &g, nullptr);
    EXPECT_FLOAT_EQ(g, 0.587f);

    float r = -1, b = -1;
    MP_UI_GetLuminanzConvFromType(2, &r, nullptr, &b);
    EXPECT_FLOAT_EQ(r, 0.2125f);
    EXPECT_FLOAT_EQ(b, 0.0721f);
}

// ---------------------------------------------------------------------------
// Point of interest

TEST_F(SettingsTest, PointOfInterestIsClampedToThePicture)
{
    // Each value lies outside 0..1 on a known side: x rises from -0.5 to 0, y drops from 1.5 to 1,
    // and the size drops from 2 to 1.
    MP_UI_SetPOIData(1, -0.5f, 1.5f, 2.0f);
    int active = 0;
    float x = -1, y = -1, size = -1;
    MP_UI_GetPOIData(&active, &x, &y, &size);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(size, 1.0f);
}

TEST_F(SettingsTest, PointOfInterestGetterSkipsNullPointers)
{
    MP_UI_SetPOIData(1, 0.2f, 0.3f, 0.05f);
    float y = -1;
    MP_UI_GetPOIData(nullptr, nullptr, &y, nullptr);
    EXPECT_FLOAT_EQ(y, 0.3f);
}

// ---------------------------------------------------------------------------
// Edge-protect exponent from the slider

struct EdgeProtectCase
{
    const char *name;
    float slider;
    float exponent;
};

void PrintTo(const EdgeProtectCase &c, std::ostream *os) { *os << c.name; }

using SettingsEdgeProtectTest = SettingsParamTest<EdgeProtectCase>;

// One call stores the slider position and the exponent derived from it, so both are read back.
TEST_P(SettingsEdgeProtectTest, DerivesExponentFromSlider)
{
    const EdgeProtectCase &c = GetParam();
    MP_UI_SetTMEdgeProtectExponentBySliderValue(c.slider);
    EXPECT_FLOAT_EQ(MP_UI_GetTMEdgeProtectExponentSlider(), c.slider);
    EXPECT_NEAR(MP_UI_GetTMEdgeProtectExponent(), c.exponent, 1e-6f);
}

// The expected exponents follow 1 - 0.7 * slider^0.4. For 0.5 the power is about 0.75786, which
// gives 1 - 0.5305 = 0.4695. The exponent thus falls from 1 to 0.3 as the slider goes from 0 to 1.
const EdgeProtectCase kSettingsEdgeProtectCases[] = {
    {"Off", 0.0f, 1.0f},
    {"Quarter", 0.25f, 0.597955585f},
    {"Half", 0.5f, 0.46949923f},
    {"Full", 1.0f, 0.3f},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsEdgeProtectTest,
                         ::testing::ValuesIn(kSettingsEdgeProtectCases),
                         rowName<EdgeProtectCase>);

// ---------------------------------------------------------------------------
// Deghosting trace line

TEST_F(SettingsTest, DeGhostLocalMethodIsTraced)
{
    ::testing::internal::CaptureStdout();
    MP_UI_SetDeGhostLocalMethod(3);
    // Pushes text still held in the stdio buffer into the capture before it is read back.
    std::fflush(stdout);
    // Ends the capture, so it comes before the checks; their failure messages would otherwise land
    // in the captured text. The line printed when TearDown puts the old method back comes later
    // and is not part of `output`.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "DeGhostLocalMethod: 3\n");
    EXPECT_EQ(MP_UI_GetDeGhostLocalMethod(), 3);
}

// ---------------------------------------------------------------------------
// Preview and display sizes

TEST_F(SettingsTest, PreviewOfLargePictureFitsTheLimit)
{
    MP_UI_SetPreviewScalingFactor(1.0f);
    float w = 0, h = 0, scale = 0;
    // 24 megapixels have to fit into 1. The exact factor would be sqrt(1/24) = 0.204124; the
    // expected 0.204049 is the last step below it. 6000 * 0.204049 = 1224.29 and 4000 * 0.204049 =
    // 816.2 are then cut to whole pixels.
    MP_UI_calcPreviewResolution(&w, &h, &scale, 6000.0f, 4000.0f, 1.0f);
    EXPECT_EQ(w, 1224.0f);
    EXPECT_EQ(h, 816.0f);
    EXPECT_NEAR(scale, 0.204049f, 1e-6f);
    // The calculation also stores its scale as the current scaling factor, replacing the 1 set
    // above.
    EXPECT_EQ(MP_UI_GetPreviewScalingFactor(), scale);
}

TEST_F(SettingsTest, PreviewOfSmallPictureKeepsItsSize)
{
    // Differs from the expected result, so the final check shows that a picture which needs no
    // scaling also resets the stored factor to 1.
    MP_UI_SetPreviewScalingFactor(0.5f);
    float w = 0, h = 0, scale = 0;
    MP_UI_calcPreviewResolution(&w, &h, &scale, 800.0f, 600.0f, 1.0f);
    EXPECT_EQ(w, 800.0f);
    EXPECT_EQ(h, 600.0f);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(MP_UI_GetPreviewScalingFactor(), 1.0f);
}

TEST_F(SettingsTest, PreviewSizesAreTruncated)
{
    float w = 0, h = 0;
    // A null scale pointer is accepted. The picture is below the limit, so only the fractions are
    // cut off: 800.75 becomes 800, not 801.
    MP_UI_calcPreviewResolution(&w, &h, nullptr, 800.75f, 600.5f, 1.0f);
    EXPECT_EQ(w, 800.0f);
    EXPECT_EQ(h, 600.0f);
}

struct PreviewLimitCase
{
    const char *name;
    float w, h, megapixels;
};

void PrintTo(const PreviewLimitCase &c, std::ostream *os) { *os << c.name; }

using SettingsPreviewLimitTest = SettingsParamTest<PreviewLimitCase>;

// Checks the rule instead of fixed sizes: the result fits, and the next larger step would not. New
// pictures can be added without working out their preview size by hand.
TEST_P(SettingsPreviewLimitTest, LargestStepThatFits)
{
    const PreviewLimitCase &c = GetParam();
    float w = 0, h = 0, scale = 0;
    MP_UI_calcPreviewResolution(&w, &h, &scale, c.w, c.h, c.megapixels);
    const float limit = c.megapixels * 1000000.0f;
    EXPECT_LE(w * h, limit);
    // One step of 0.0001 larger would no longer fit.
    const float larger = scale + 0.0001f;
    // Uses the sizes before truncation, since cutting them to whole pixels could bring the product
    // back under the limit. For the 24 megapixel photo the larger step gives about 1000243 pixels
    // against a limit of 1000000.
    EXPECT_GT((c.w * larger) * (c.h * larger), limit);
    EXPECT_EQ(MP_UI_GetPreviewScalingFactor(), scale);
}

// The last row is only 0.1 percent over its limit, so the scale ends just below 1, near 0.9995.
// The panorama needs a strong reduction, to about 0.0447.
const PreviewLimitCase kSettingsPreviewLimitCases[] = {
    {"Photo24MpAt1Mp", 6000.0f, 4000.0f, 1.0f},
    {"Photo12MpAt2Mp", 4000.0f, 3000.0f, 2.0f},
    {"PanoramaAtMinimum", 20000.0f, 2500.0f, 0.1f},
    {"JustOverLimit", 1001.0f, 1000.0f, 1.0f},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsPreviewLimitTest,
                         ::testing::ValuesIn(kSettingsPreviewLimitCases),
                         rowName<PreviewLimitCase>);

struct ScalingFromResolutionCase
{
    const char *name;
    int w1, h1, w2, h2;
    float expected;
};

void PrintTo(const ScalingFromResolutionCase &c, std::ostream *os) { *os << c.name; }

using SettingsScalingFromResolutionTest = ::testing::TestWithParam<ScalingFromResolutionCase>;

// The body calls no setter, and this suite uses plain TestWithParam, so nothing is saved or
// restored around it.
TEST_P(SettingsScalingFromResolutionTest, ComparesLongerSides)
{
    const ScalingFromResolutionCase &c = GetParam();
    EXPECT_FLOAT_EQ(MP_UI_GetPreviewScalingFactorFromResolution(c.w1, c.h1, c.w2, c.h2), c.expected);
}

// The result is the longer side of the second size divided by the longer side of the first.
// "TurnedPicture" shows that orientation does not matter: 400 / 4000 = 0.1, whereas comparing
// widths would give 0.075.
const ScalingFromResolutionCase kSettingsScalingFromResolutionCases[] = {
    {"Landscape", 6000, 4000, 1224, 816, 0.204f},
    {"Portrait", 3000, 4000, 600, 800, 0.2f},
    {"SameSize", 640, 480, 640, 480, 1.0f},
    {"TurnedPicture", 4000, 3000, 300, 400, 0.1f},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsScalingFromResolutionTest,
                         ::testing::ValuesIn(kSettingsScalingFromResolutionCases),
                         rowName<ScalingFromResolutionCase>);

struct ImageSizeCase
{
    const char *name;
    int w, h;
    // The size calculation can change the mode, so each row states the mode it starts from.
    int modeBefore;
    int expectedW, expectedH;
    int expectedMode;
};

void PrintTo(const ImageSizeCase &c, std::ostream *os) { *os << c.name; }

using SettingsImageSizeTest = SettingsParamTest<ImageSizeCase>;

TEST_P(SettingsImageSizeTest, HalvesUntilTheDisplayPictureFits)
{
    const ImageSizeCase &c = GetParam();

    MP_UI_SetImageSizeMode(c.modeBefore);
    unsigned uw = 0, uh = 0;
    MP_UI_CalcImageSize(c.w, c.h, &uw, &uh);
    EXPECT_EQ(uw, static_cast<unsigned>(c.expectedW));
    EXPECT_EQ(uh, static_cast<unsigned>(c.expectedH));
    EXPECT_EQ(MP_UI_GetImageSizeMode(), c.expectedMode);

    // The unsigned call above may have changed the mode. It is set again so that the signed
    // version starts from the same state and must give the same results.
    MP_UI_SetImageSizeMode(c.modeBefore);
    int sw = 0, sh = 0;
    MP_UI_CalcImageSizeSigned(c.w, c.h, &sw, &sh);
    EXPECT_EQ(sw, c.expectedW);
    EXPECT_EQ(sh, c.expectedH);
    EXPECT_EQ(MP_UI_GetImageSizeMode(), c.expectedMode);
}

// Both sides are halved until neither exceeds 16383, and the mode ends as the divisor: 33001 goes
// to 16500 and then 8250, with mode 4. Each halving drops the fraction, so 999 becomes 499 and
// then 249. A picture that fits resets the mode to 1, except a small one, which keeps it. Pixel
// count does not decide this: 500 by 10 resets mode 8, while 400 by 300 keeps it.
const ImageSizeCase kSettingsImageSizeCases[] = {
    {"WideOneHalving", 20000, 10000, 1, 10000, 5000, 2},
    {"TwoHalvings", 40000, 30000, 1, 10000, 7500, 4},
    {"TallTwoHalvings", 100, 40000, 1, 25, 10000, 4},
    {"JustOverSideLimit", 16384, 100, 1, 8192, 50, 2},
    {"LargestSideKept", 16383, 16383, 4, 16383, 16383, 1},
    {"OddSideTruncated", 33001, 999, 1, 8250, 249, 4},
    {"LargePictureResetsMode", 500, 10, 8, 500, 10, 1},
    {"SmallPictureKeepsMode", 400, 300, 8, 400, 300, 8},
};

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsImageSizeTest,
    ::testing::ValuesIn(kSettingsImageSizeCases),
    rowName<ImageSizeCase>);

// ---------------------------------------------------------------------------
// Colours derived from the theme

struct ColourCase
{
    const char *name;
    int themeColour;
    // Its meaning depends on the suite: a percentage for the checkerboard, a style for the line
    // colour. The slider colour test does not read it.
    int argument;
    int expected;
};

void PrintTo(const ColourCase &c, std::ostream *os) { *os << c.name; }

using SettingsCheckerBoardTest = SettingsParamTest<ColourCase>;
using SettingsLineColourTest = SettingsParamTest<ColourCase>;
using SettingsSliderChangedColourTest = SettingsParamTest<ColourCase>;

TEST_P(SettingsCheckerBoardTest, ScalesTheBackgroundTone)
{
    const ColourCase &c = GetParam();
    MP_UI_SetBackgroundColor(c.themeColour);
    EXPECT_EQ(MP_UI_GetCheckerBoardColor(c.argument), c.expected);
}

// The values follow (30 + channel / 2) * percent / 100, cut to a whole number and capped at 255.
// For 0x2E, which is 46, this gives 53 = 0x35 at 100 percent and 26 = 0x1A at 50. Each channel is
// capped on its own: at 200 percent 0xFF reaches 315 and stops at 0xFF, while 0x80 becomes 188 =
// 0xBC.
const ColourCase kSettingsCheckerBoardCases[] = {
    {"DefaultFull", 0x2E2E2E, 100, 0x353535},
    {"DefaultHalf", 0x2E2E2E, 50, 0x1A1A1A},
    {"DefaultSaturates", 0x2E2E2E, 1000, 0xFFFFFF},
    {"PercentClampedHigh", 0x2E2E2E, 5000, 0xFFFFFF},
    {"PercentClampedLow", 0x2E2E2E, -50, 0x000000},
    {"ChannelsSeparate", 0x00FF80, 100, 0x1E9D5E},
    {"OneChannelSaturates", 0x00FF80, 200, 0x3CFFBC},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsCheckerBoardTest,
                         ::testing::ValuesIn(kSettingsCheckerBoardCases),
                         rowName<ColourCase>);

// The stored colour is the base for each style; asking for one style must give the result for the
// colour just set.
TEST_P(SettingsLineColourTest, DerivesStyleFromLineColour)
{
    const ColourCase &c = GetParam();
    MP_UI_SetLineColor(c.themeColour);
    EXPECT_EQ(MP_UI_GetLineColor(c.argument), c.expected);
}

// Style 0 halves each channel, style 2 multiplies it by 1.5 and style 3 by 3; other styles return
// the colour itself. The threshold rows sit where a channel first passes 255: 0xAA * 1.5 is
// exactly 255, 0xAB gives 256.5 and is capped. For style 3 the same step lies between 0x55 and
// 0x56. A missing cap would carry into the neighbouring channel.
const ColourCase kSettingsLineColourCases[] = {
    {"DefaultDarker", 0x8F8F8F, 0, 0x474747},
    {"DefaultBrighter", 0x8F8F8F, 2, 0xD6D6D6},
    {"DefaultMuchBrighter", 0x8F8F8F, 3, 0xFFFFFF},
    {"DefaultStyleOne", 0x8F8F8F, 1, 0x8F8F8F},
    {"DefaultUnknownStyle", 0x8F8F8F, -1, 0x8F8F8F},
    {"DarkerPerChannel", 0x6480A1, 0, 0x324050},
    {"BrighterPerChannel", 0x6480A0, 2, 0x96C0F0},
    {"BrighterAtThreshold", 0x10AAAB, 2, 0x18FFFF},
    {"MuchBrighterPerChannel", 0x102055, 3, 0x3060FF},
    {"MuchBrighterAtThreshold", 0x105556, 3, 0x30FFFF},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsLineColourTest,
                         ::testing::ValuesIn(kSettingsLineColourCases),
                         rowName<ColourCase>);

// Only the background colour feeds into the result, so it is set first and the getter is called
// without arguments.
TEST_P(SettingsSliderChangedColourTest, MixesOrangeWithBackground)
{
    const ColourCase &c = GetParam();
    MP_UI_SetBackgroundColor(c.themeColour);
    EXPECT_EQ(MP_UI_GetSliderIsChangedColor(), c.expected);
}

// Black shows the orange share alone, and the background adds 30 percent of each of its channels.
// For 0x2E, which is 46, that is 13.8, so blue rises from 28 (0x1C) to 41 (0x29). On white the red
// channel reaches exactly 0xFF.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsSliderChangedColourTest,
                         ::testing::Values(ColourCase{"DefaultBackground", 0x2E2E2E, 0, 0xC06A29},
                                           ColourCase{"BlackBackground", 0x000000, 0, 0xB25D1C},
                                           ColourCase{"WhiteBackground", 0xFFFFFF, 0, 0xFFA968}),
                         rowName<ColourCase>);

} // namespace
