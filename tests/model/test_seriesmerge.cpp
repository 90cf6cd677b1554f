// The series merge into its working picture, the global weights, the deghost
// weights and the latitude optimisation, on series built by hand.

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_hdrdata.h"
#include "model/exposureseries.h"
#include "model/exposureseries_rules.h"
#include "tests/model/modeltestsupport.h"
#include "tests/model/seriesfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace seriesfixtures;

namespace
{
// The size of the exposures in the merge tests; the checks copy and compare full-size buffers with
// it.
constexpr int kMergeWidth = 600;
constexpr int kMergeHeight = 500;

// Compared with the whole message, so it has to follow any change of the wording in the model.
const QString kOutOfMemory = QStringLiteral("Es steht nicht genug Arbeitsspeicher zur Verfügung.");

// A series of the given exposures with the one at masterIndex as master.
std::unique_ptr<CExposureSeries> MakeSeries(const std::vector<CExposure *> &exposures, int masterIndex)
{
    auto series = std::make_unique<CExposureSeries>(false);
    for (CExposure *e : exposures)
        series->AddExposure(e);
    // With a negative index no master is set here. The exposures are in the series before the
    // master is chosen from them.
    if (masterIndex >= 0)
        series->SetMaster(exposures[static_cast<size_t>(masterIndex)]);
    return series;
}

// With the master as the only exposure the result of a merge is known beforehand: the picture
// itself at full size and its sharpened preview.
std::unique_ptr<CExposureSeries> OneImageSeries()
{
    return MakeSeries({MakeExposure(kMergeWidth, kMergeHeight, Shifted(0, 0), QStringLiteral("IMG_0001.jpg"))}, 0);
}

// The master's preview as the merge's light sharpening leaves it.
std::vector<uint16_t> SharpenedPreview(const CExposure &master)
{
    // Works on a copy, so the preview of the master stays as it is for the comparisons that
    // follow.
    std::vector<uint16_t> out = Copy(master.m_pusPreviewBuffer, master.m_iPreviewWidth, master.m_iPreviewHeight);
    MP_Params p;
    // The record is set up first; the values below are then written over what it contains.
    MP_InitOperatorRecord(&p, MP_UI_GetPreviewScalingFactor());
    // The settings from here on must agree with those of the merge, because the test asks for
    // exact equality. A change to the sharpening there has to be repeated here.
    p.p[0][0] = 0.4f;
    const float curve[12] = {0.0f, 0.0f, 0.2f, 0.8f, 0.4f, 1.0f, 0.6f, 1.0f, 0.8f, 0.8f, 1.0f, 0.0f};
    std::memcpy(p.p[1], curve, sizeof curve);
    p.p[2][1] = 100.0f;
    // The copy is both input and output, so the kernel sharpens it in place.
    OpenCLManager::getInstance()->executeKernel("MP_calcPixelSharpen", static_cast<unsigned>(master.m_iPreviewWidth),
                                                static_cast<unsigned>(master.m_iPreviewHeight), out.data(), out.data(),
                                                6, 6, &p, -1, 0.0f, 0.0f, true, true);
    return out;
}

// Counts whole texts among the normal messages only; a message with anything added to it does not
// count.
int CountMessages(const CRecordingProgress &progress, const QString &text)
{
    int n = 0;
    for (const QString &m : progress.Messages(ModelProgress::kNormal))
        n += m == text ? 1 : 0;
    return n;
}

// Switches the heat map mode for one scope. The old value is saved in the initialiser, before the
// constructor body sets the new one, and the destructor puts it back even when a failed ASSERT
// leaves the test early.
class CHeatMapMode
{
public:
    explicit CHeatMapMode(int on) : m_saved(MP_UI_GetHeatmapMode()) { MP_UI_SetHeatmapMode(on); }
    ~CHeatMapMode() { MP_UI_SetHeatmapMode(m_saved); }

private:
    int m_saved;
};
} // namespace

// ---------------------------------------------------------------------------
// Merge

TEST(SeriesMerge, PassesFollowThePreviewFlagAndRestoreIt)
{
    // The preview flag decides whether the full-size pass runs: with the flag set, only the
    // preview result is written.
    struct SCase
    {
        bool previewBuffers;
        bool fullResultWritten;
    };
    for (const SCase &c : {SCase{false, true}, SCase{true, false}}) {
        SCOPED_TRACE(c.previewBuffers);
        CPreviewFlag flag(c.previewBuffers);
        CRecordingProgress progress;
        CRecordingHost host;
        auto series = OneImageSeries();
        const CExposure &master = *series->m_pMaster;

        // Forced, so the result does not hang on whether a state was remembered.
        ASSERT_TRUE(series->HDR(true));
        // The merge changes this option for its passes, so it must be back at the value the caller
        // had set.
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.previewBuffers);
        ASSERT_NE(series->m_pusPreviewBuffer, nullptr);
        // The full-size buffer has to exist in both cases; whether it was written is checked
        // separately below.
        ASSERT_NE(series->m_pusBuffer, nullptr);

        // The preview result is the master's preview, lightly sharpened.
        const std::vector<uint16_t> sharpened = SharpenedPreview(master);
        EXPECT_TRUE(Equal(series->m_pusPreviewBuffer, sharpened));
        EXPECT_FALSE(Equal(series->m_pusPreviewBuffer,
                           Copy(master.m_pusPreviewBuffer, master.m_iPreviewWidth, master.m_iPreviewHeight)));
        // The full-size result is the master's picture itself, written only
        // by the full-size pass.
        EXPECT_EQ(Equal(series->m_pusBuffer, Copy(master.m_pusBuffer, kMergeWidth, kMergeHeight)), c.fullResultWritten);

        // Messages of the last pass only: one set whatever the passes.
        EXPECT_EQ(CountMessages(progress, QStringLiteral("Berechne HDR-Bild")), 1);
        EXPECT_EQ(CountMessages(progress, QStringLiteral("Fusioniere Belichtungsreihe")), 1);
        EXPECT_EQ(progress.CountMessagesEndingWith(QString(), ModelProgress::kError), 0);
        const auto entries = progress.Entries();
        ASSERT_FALSE(entries.empty());
        // The last thing reported has to be the finished progress, not a message.
        EXPECT_EQ(entries.back().kind, CRecordingProgress::eProgress);
        EXPECT_EQ(entries.back().category, 3u);
        EXPECT_FLOAT_EQ(entries.back().progress, 1.0f);
        // The host is told once per merge and not once per pass, although a preview pass and a
        // full-size pass both run when the flag is off.
        EXPECT_EQ(host.m_iStarted, 1);
        EXPECT_EQ(host.m_iFitted, 1);
        EXPECT_EQ(host.m_iFinished, 1);
        EXPECT_EQ(MP_UI_GetIsCalculatingMode(), 0);
    }
}

TEST(SeriesMerge, SyntheticExposuresFollowEachPass)
{
    // With the flag off, the synthetic copy is derived at full size here, and the merge ends with
    // the full-size pass.
    CPreviewFlag flag(false);
    auto series = OneImageSeries();
    auto *synthetic = MakeExposure(kMergeWidth, kMergeHeight, Flat(0), QStringLiteral("IMG_0001.jpg"));
    ASSERT_TRUE(synthetic->Synthetic(series->m_pMaster, 0.7f));
    series->AddExposure(synthetic);
    // Confirms the starting state; without it the flag set on the next line could go unnoticed as
    // a change.
    ASSERT_FALSE(synthetic->m_bSyntheticFromPreview);
    synthetic->m_bSyntheticFromPreview = true; // as if last derived on the previews

    ASSERT_TRUE(series->HDR(true));
    // The last pass was the full-size one: the synthetic copy was derived
    // again at full size.
    EXPECT_FALSE(synthetic->m_bSyntheticFromPreview);
}

TEST(SeriesMerge, MergesAgainUnlessTheStateWasRemembered)
{
    CPreviewFlag flag(false);
    CRecordingProgress progress;
    auto series = OneImageSeries();
    EXPECT_TRUE(series->HDR(false));
    // The first merge cleared the snapshot: the next one merges again.
    EXPECT_TRUE(series->HDR(false));

    // From here on the series counts as unchanged, which is what lets the next call without force
    // skip the merge.
    series->RememberState();
    // A marker in the result: a merge would overwrite it. The changed pixel itself does not make
    // the series count as changed.
    series->m_pusBuffer[0] = 12345;
    EXPECT_FALSE(series->HDR(false));
    EXPECT_EQ(series->m_pusBuffer[0], 12345);
    // The calculating mode must be off again on the short way out too.
    EXPECT_EQ(MP_UI_GetIsCalculatingMode(), 0);
    // Forced, it merges whatever the snapshot says.
    EXPECT_TRUE(series->HDR(true));
    // Relies on the first value of the master not being 12345 itself.
    EXPECT_NE(series->m_pusBuffer[0], 12345);
}

TEST(SeriesMerge, WithoutAMasterPictureTheResultStays)
{
    // Both settings of the flag are run, because each leads to a different set of passes.
    for (bool previewBuffers : {false, true}) {
        SCOPED_TRACE(previewBuffers);
        CPreviewFlag flag(previewBuffers);
        CRecordingProgress progress;

        // Without exposures the merge has to refuse before it creates a result buffer.
        CExposureSeries empty(false);
        EXPECT_FALSE(empty.HDR(true));
        EXPECT_EQ(empty.m_pusBuffer, nullptr);
        EXPECT_EQ(empty.m_pusPreviewBuffer, nullptr);

        auto series = OneImageSeries();
        ASSERT_TRUE(series->HDR(true));
        // Taken after a successful merge, so the check covers a result that existed before and not
        // just an empty one.
        const auto full = Copy(series->m_pusBuffer, kMergeWidth, kMergeHeight);
        const auto preview = Copy(series->m_pusPreviewBuffer, series->m_iPreviewWidth, series->m_iPreviewHeight);
        // m_pMaster still points at the exposure, but an inactive one must not be merged.
        series->m_pMaster->m_bActive = false; // no active exposure left
        EXPECT_FALSE(series->HDR(true));
        EXPECT_TRUE(Equal(series->m_pusBuffer, full));
        EXPECT_TRUE(Equal(series->m_pusPreviewBuffer, preview));
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, previewBuffers);
        EXPECT_EQ(MP_UI_GetIsCalculatingMode(), 0);
    }
}

TEST(SeriesMerge, RefusedResultBuffersReportAndRestoreTheFlag)
{
    for (bool previewBuffers : {false, true}) {
        SCOPED_TRACE(previewBuffers);
        CPreviewFlag flag(previewBuffers);
        CRecordingProgress progress;
        // Built before allocations are refused, so that only the merge runs out of memory and not
        // the set-up.
        auto series = OneImageSeries();
        {
            // The inner block ends the refusal, so the merge further down gets its memory again.
            CRefuseAllocations refuse;
            EXPECT_FALSE(series->HDR(true));
        }
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, previewBuffers);
        EXPECT_EQ(MP_UI_GetIsCalculatingMode(), 0);
        // The entries are searched as a whole, since other progress may be reported after the
        // error.
        bool reported = false;
        for (const auto &e : progress.Entries())
            reported = reported || (e.kind == CRecordingProgress::eMessage && e.category == 3 &&
                                    e.type == ModelProgress::kError && e.text == kOutOfMemory);
        EXPECT_TRUE(reported);
        // Once memory is there again, the merge works.
        EXPECT_TRUE(series->HDR(true));
        EXPECT_NE(series->m_pusPreviewBuffer, nullptr);
    }
}

TEST(SeriesMerge, AMissingFullSizeResultIsCreatedWhenAPassNeedsIt)
{
    CRecordingProgress progress;
    auto series = OneImageSeries();
    {
        // The block ends this setting of the flag before the second one is made below, so the two
        // do not overlap.
        CPreviewFlag flag(true);
        ASSERT_TRUE(series->HDR(true));
        // Removes the buffer that the merge before it created, so the following merges start
        // without a full-size result.
        series->RemoveFullSizeBuffer();
        ASSERT_EQ(series->m_pusBuffer, nullptr);
        // A preview-only merge leaves it missing.
        ASSERT_TRUE(series->HDR(true));
        EXPECT_EQ(series->m_pusBuffer, nullptr);
    }
    CPreviewFlag flag(false);
    ASSERT_TRUE(series->HDR(true));
    // The buffer must not only exist again but hold the merged picture.
    EXPECT_TRUE(Equal(series->m_pusBuffer, Copy(series->m_pMaster->m_pusBuffer, kMergeWidth, kMergeHeight)));
}

TEST(SeriesMerge, HeatMapBandsCoverEveryRowOnce)
{
    // The edges fit job * height / 32, rounded down. For 100 rows job 16 runs from 1500 / 32 = 46
    // to 1600 / 32 = 50. The end is exclusive and is also the first row of the next band.
    const auto bands = SeriesRules::HeatMapBands(100);
    ASSERT_EQ(bands.size(), 32u);
    // job counts from 1, so the band is found at job - 1.
    struct SCase
    {
        int job;
        int first;
        int end;
    };
    for (const SCase &c : {SCase{1, 0, 3}, SCase{2, 3, 6}, SCase{16, 46, 50}, SCase{32, 96, 100}}) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(bands[static_cast<size_t>(c.job - 1)].first, c.first);
        EXPECT_EQ(bands[static_cast<size_t>(c.job - 1)].end, c.end);
    }
    // Heights below 32 leave some bands empty, and a height of 0 leaves them all empty.
    for (int height : {0, 1, 31, 32, 33, 100, 250, 481}) {
        SCOPED_TRACE(height);
        // Holds the end of the band before. Each band must start exactly there, which rules out
        // gaps as well as rows drawn twice, and the last one must end at the height.
        int row = 0;
        for (const auto &band : SeriesRules::HeatMapBands(height)) {
            EXPECT_EQ(band.first, row);
            EXPECT_GE(band.end, band.first);
            row = band.end;
        }
        EXPECT_EQ(row, height);
    }
}

TEST(SeriesMerge, HeatMapModeDrawsTheLuminanceMapOverTheResult)
{
    CPreviewFlag flag(false);
    CHeatMapMode heat(1);
    // The timing output is switched on here so that the checks at the end can show it stays out of
    // the closing message.
    CKernelOutput output(1);
    CRecordingProgress progress;
    auto series = OneImageSeries();
    ASSERT_TRUE(series->HDR(true));

    // The same map drawn over all rows at once.
    std::vector<uint16_t> expected(static_cast<size_t>(kMergeWidth) * kMergeHeight * 3, 0);
    MP_HDR_DATA data;
    // Clears the fields the test does not set, so no random pointer or number reaches the drawing
    // function.
    std::memset(&data, 0, sizeof data);
    data.width = kMergeWidth;
    data.height = kMergeHeight;
    // Only borrows the buffer of the master; the series has to outlive this record.
    data.exposure[0] = series->m_pMaster->m_pusBuffer;
    data.result = expected.data();
    // One call for the rows 0 to 500, whereas the merge draws them band by band. Equal results
    // show that the bands leave no seams.
    MP_UI_calcHDRLuminanceMap(&data, 0, kMergeHeight);
    EXPECT_TRUE(Equal(series->m_pusBuffer, expected));
    EXPECT_EQ(CountMessages(progress, QStringLiteral("Erzeuge Luminanz-Karte")), 1);
    // The closing message is the photographer's: no timing, no buffer size,
    // also with the timing output on.
    EXPECT_EQ(CountMessages(progress, QStringLiteral("HDR-Berechnung abgeschlossen")), 1);
    for (const QString &m : progress.Messages(ModelProgress::kNormal)) {
        EXPECT_FALSE(m.contains(QStringLiteral("MP_buffer_size"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral(" ms "))) << m.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Global weights

TEST(SeriesMergeWeights, LuminanceRule)
{
    // The weights follow 1 minus the root of the distance to 0.4: 0.41 gives 1 - 0.1 = 0.9. A
    // luminance of 1.5 would give 1 - 1.049, which is below zero and is cut off at 0.
    struct SCase
    {
        float luminance;
        float weight;
    };
    for (const SCase &c : {SCase{0.4f, 1.0f}, SCase{0.8f, 1.0f - std::sqrt(0.4f)}, SCase{0.0f, 1.0f - std::sqrt(0.4f)},
                           SCase{0.41f, 0.9f}, SCase{1.5f, 0.0f}}) {
        SCOPED_TRACE(c.luminance);
        EXPECT_NEAR(SeriesRules::LuminanceWeight(c.luminance), c.weight, 1e-5f);
    }
    EXPECT_NEAR(SeriesRules::LuminanceWeight(0.8f), 0.368f, 0.001f);
    float raw = 0.0f;
    // The optional second argument receives the value before the cut-off, about -0.049.
    SeriesRules::LuminanceWeight(1.5f, &raw);
    EXPECT_LT(raw, 0.0f);
    EXPECT_NEAR(SeriesRules::LuminanceCongruenceWeight(1.0f, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(SeriesRules::LuminanceCongruenceWeight(0.5f, 0.0f), 0.125f, 1e-6f);
    // This is not the distance used by the weight above: from 0.4 it would be 0.1, but the result
    // is 0.4.
    EXPECT_NEAR(SeriesRules::LuminanceDistance(0.3f), 0.4f, 1e-6f);
}

TEST(SeriesMergeWeights, ModesSetTheWeightsOfEveryExposure)
{
    CRecordingProgress progress;
    auto *master = MakeExposure(kMergeWidth, kMergeHeight, Shifted(0, 0), QStringLiteral("a.jpg"));
    auto *same = MakeExposure(kMergeWidth, kMergeHeight, Shifted(0, 0), QStringLiteral("b.jpg"));
    // Another part of the pattern, so its picture does not agree with the master.
    auto *dark = MakeExposure(kMergeWidth, kMergeHeight, Shifted(250, 170), QStringLiteral("c.jpg"));
    auto series = MakeSeries({master, same, dark}, 0);
    // The preview size of the series is used for its three exposures, which were made in one size.
    const int pw = series->m_iPreviewWidth, ph = series->m_iPreviewHeight;
    auto luminance = [&](const CExposure *e) {
        return MP_UI_GetAverageLuminance(e->m_pusPreviewBuffer, static_cast<float>(pw), static_cast<float>(ph));
    };
    // Puts a known value into the weights, so that it shows whether a mode has written them.
    auto setAll = [&](float w) {
        for (CExposure *e : series->m_vecExposures)
            e->m_fGlobalWeight = w;
    };

    // Modes outside 1 to 4 must leave the weights alone.
    for (int mode : {0, -1, 5, 8}) {
        SCOPED_TRACE(mode);
        setAll(0.25f);
        series->CalcGlobalHDRWeights(mode);
        for (const CExposure *e : series->m_vecExposures)
            EXPECT_EQ(e->m_fGlobalWeight, 0.25f);
    }

    setAll(0.25f);
    // Mode 1 gives each exposure the same weight of 0.5, whatever its picture.
    series->CalcGlobalHDRWeights(1);
    for (const CExposure *e : series->m_vecExposures)
        EXPECT_EQ(e->m_fGlobalWeight, 0.5f);

    // Mode 2 looks at the luminance of the preview alone.
    series->CalcGlobalHDRWeights(2);
    for (const CExposure *e : series->m_vecExposures)
        EXPECT_FLOAT_EQ(e->m_fGlobalWeight, SeriesRules::LuminanceWeight(luminance(e)));

    series->CalcGlobalHDRWeights(3);
    EXPECT_FLOAT_EQ(master->m_fGlobalWeight, 1.0f);
    EXPECT_FLOAT_EQ(same->m_fGlobalWeight, 1.0f); // the same picture agrees everywhere
    EXPECT_LT(dark->m_fGlobalWeight, 0.9f);
    // Mode 3 stores the square of the congruence, so the root gives it back. It has to be read
    // here, before mode 4 overwrites the weight.
    const float darkCongruence = std::sqrt(dark->m_fGlobalWeight);

    series->CalcGlobalHDRWeights(4);
    EXPECT_FLOAT_EQ(master->m_fGlobalWeight, 1.0f);
    EXPECT_NEAR(dark->m_fGlobalWeight,
                SeriesRules::LuminanceCongruenceWeight(darkCongruence, SeriesRules::LuminanceDistance(luminance(dark))),
                1e-5f);

    // Without memory for the bitmaps no weight changes.
    for (int mode : {3, 4}) {
        SCOPED_TRACE(mode);
        setAll(0.25f);
        // Made after the weights are set and kept until the end of the round, so the whole
        // calculation runs without memory for its bitmaps.
        CRefuseAllocations refuse;
        series->CalcGlobalHDRWeights(mode);
        for (const CExposure *e : series->m_vecExposures)
            EXPECT_EQ(e->m_fGlobalWeight, 0.25f);
    }
}

// ---------------------------------------------------------------------------
// Latitude optimisation

TEST(SeriesMergeLatitude, RangeIsWidenedWhenTheExposuresLieClose)
{
    // Gaps of 0.05 and 0.099 are widened, one of 0.3 is not. Luminances lie below 1, so a power
    // above 1 lowers lo and a power below 1 raises hi: 0.3 becomes about 0.134 and 0.35 about
    // 0.533.
    struct SCase
    {
        float lo, hi;
        bool widened;
        float wantLo, wantHi;
    };
    for (const SCase &c : {SCase{0.3f, 0.35f, true, std::pow(0.3f, 1.6666666f), std::pow(0.35f, 0.6f)},
                           SCase{0.2f, 0.299f, true, std::pow(0.2f, 1.6666666f), std::pow(0.299f, 0.6f)},
                           SCase{0.2f, 0.5f, false, 0.2f, 0.5f}}) {
        SCOPED_TRACE(c.lo);
        const auto range = SeriesRules::LatitudeRange(c.lo, c.hi);
        EXPECT_EQ(range.widened, c.widened);
        EXPECT_FLOAT_EQ(range.lo, c.wantLo);
        EXPECT_FLOAT_EQ(range.hi, c.wantHi);
    }
    const SeriesRules::SLatitudeRange range{0.1f, 0.7f, false};
    // The targets start at lo and end at hi. In between, the share j / (n - 1) is raised to the
    // exponent: the middle one of three gets 0.1 + 0.6 * 0.308, about 0.285.
    EXPECT_FLOAT_EQ(SeriesRules::LatitudeTarget(range, 0, 3, 1.7f), 0.1f);
    EXPECT_FLOAT_EQ(SeriesRules::LatitudeTarget(range, 1, 3, 1.7f), 0.1f + 0.6f * std::pow(0.5f, 1.7f));
    EXPECT_FLOAT_EQ(SeriesRules::LatitudeTarget(range, 2, 3, 1.7f), 0.7f);
}

TEST(SeriesMergeLatitude, ThreeCloseExposuresAreSpreadOverTheWidenedRange)
{
    // Runs with the timing output off and on, because the optimisation must leave this switch as
    // it found it.
    for (int timing : {0, 1}) {
        SCOPED_TRACE(timing);
        CKernelOutput output(timing);
        CRecordingProgress progress;
        // Grey exposures of luminance about 0.3, 0.32 and 0.35.
        std::vector<CExposure *> list;
        // Adding 0.5 before the cast rounds to the nearest value, as the cast alone would cut off
        // the fraction. The list goes from dark to bright, so index j is also the place in the
        // range.
        for (double l : {0.3, 0.32, 0.35})
            list.push_back(MakeExposure(kMergeWidth, kMergeHeight, Flat(static_cast<uint16_t>(l * 65535.0 + 0.5)),
                                        QStringLiteral("e%1.jpg").arg(l)));
        // The middle exposure is the master.
        auto series = MakeSeries(list, 1);
        auto measure = [&](const CExposure *e) {
            return MP_UI_GetAverageLuminanceFull(e->m_pusPreviewBuffer, static_cast<float>(e->m_iPreviewWidth),
                                                 static_cast<float>(e->m_iPreviewHeight));
        };
        // Measured before the call, because the optimisation changes the exposures and the targets
        // depend on their first luminance.
        std::vector<float> before;
        for (const CExposure *e : series->m_vecExposures)
            before.push_back(measure(e));
        const auto range = SeriesRules::LatitudeRange(*std::min_element(before.begin(), before.end()),
                                                      *std::max_element(before.begin(), before.end()));
        ASSERT_TRUE(range.widened);

        series->OptimizeLatitudeExpose();

        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), timing);
        for (int j = 0; j < 3; ++j) {
            const float target = SeriesRules::LatitudeTarget(range, j, 3, MP_UI_GetLatitudeOptimizeExponent());
            EXPECT_NEAR(measure(series->m_vecExposures[j]), target, 0.03f) << j;
        }
        // The darkest should fall from 0.3 to about 0.134 and the brightest rise from 0.35 to
        // about 0.533, so a change of more than 0.1 is clearly past the tolerance of 0.03.
        EXPECT_LT(measure(series->m_vecExposures[0]), before[0] - 0.1f);
        EXPECT_GT(measure(series->m_vecExposures[2]), before[2] + 0.1f);
        EXPECT_EQ(CountMessages(progress, QStringLiteral("Belichtungsreihen Optimierung abgeschlossen")), 1);
    }
}

TEST(SeriesMergeLatitude, FewerThanThreeExposuresStayAsTheyAre)
{
    CRecordingProgress progress;
    // The two luminances lie closer together than those of the test above, so it is their number
    // and not their distance that keeps them unchanged.
    auto series = MakeSeries({MakeExposure(kMergeWidth, kMergeHeight, Flat(20000), QStringLiteral("a.jpg")),
                              MakeExposure(kMergeWidth, kMergeHeight, Flat(21000), QStringLiteral("b.jpg"))},
                             0);
    std::vector<std::vector<uint16_t>> before;
    for (const CExposure *e : series->m_vecExposures)
        before.push_back(Copy(e->m_pusBuffer, kMergeWidth, kMergeHeight));
    series->OptimizeLatitudeExpose();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Equal(series->m_vecExposures[i]->m_pusBuffer, before[static_cast<size_t>(i)]));
    // The closing message still comes when there was nothing to optimise.
    EXPECT_EQ(CountMessages(progress, QStringLiteral("Belichtungsreihen Optimierung abgeschlossen")), 1);
}

// ---------------------------------------------------------------------------
// Deghost weights

TEST(SeriesMergeDeGhost, MovedObjectsLowerTheManualWeightsOfTheOtherExposure)
{
    CRecordingProgress progress;
    auto *master = MakeExposure(kMergeWidth, kMergeHeight, Shifted(0, 0), QStringLiteral("a.jpg"));
    // The same scene with a dark object where the master is bright.
    auto *moved = MakeExposure(kMergeWidth, kMergeHeight,
                               [](int x, int y, int c) -> uint16_t {
                                   // A square of 120 x 120 pixels; the upper bounds are exclusive.
                                   const bool object = x >= 200 && x < 320 && y >= 160 && y < 280;
                                   return object ? uint16_t(1500) : Pattern(x, y, c);
                               },
                               QStringLiteral("b.jpg"));
    auto series = MakeSeries({master, moved}, 0);
    // A negative value in a weight map is taken as the sign that the deghosting has lowered it.
    auto anyNegative = [](const int16_t *map, size_t n) {
        return std::any_of(map, map + n, [](int16_t v) { return v < 0; });
    };
    // The maps hold one weight per pixel and not three as the pictures do, so the size is not
    // multiplied by 3.
    const size_t full = static_cast<size_t>(kMergeWidth) * kMergeHeight;
    const size_t preview = static_cast<size_t>(series->m_iPreviewWidth) * series->m_iPreviewHeight;

    {
        // Without the reference bitmap nothing changes.
        CRefuseAllocations refuse;
        series->CalcDeGhostWeights(0.5f);
    }
    EXPECT_FALSE(anyNegative(moved->m_pusMWeight, full));
    // Even the run that could not do its work must finish its progress.
    const auto entries = progress.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, CRecordingProgress::eProgress);
    EXPECT_FLOAT_EQ(entries.back().progress, 1.0f);

    // The same call again, now with memory, so the difference to the first run comes from the
    // allocation alone.
    series->CalcDeGhostWeights(0.5f);
    // The full-size map and the preview map must both be lowered, since a merge can run on either
    // size.
    EXPECT_TRUE(anyNegative(moved->m_pusMWeight, full));
    EXPECT_TRUE(anyNegative(moved->m_pusMWeightPreview, preview));
    // The reference keeps its weights.
    EXPECT_FALSE(anyNegative(master->m_pusMWeight, full));
    EXPECT_FALSE(anyNegative(master->m_pusMWeightPreview, preview));
    // Counted over both calls: the run without memory stopped before the smoothing.
    EXPECT_EQ(CountMessages(progress, QStringLiteral("Glätte Geisterbildbereiche")), 1);
}
