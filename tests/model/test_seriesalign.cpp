// Alignment of a series by hand-built exposures with known shifts, its
// rules (passes, automatic crop, slider values) and the congruence of a
// candidate picture with a series.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/series/MP_calc_align.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "model/exposureseries.h"
#include "model/exposureseries_rules.h"
#include "tests/model/modeltestsupport.h"
#include "tests/model/seriesfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace seriesfixtures;

namespace
{
// Most alignment tests share this size. It has to stay large enough for the shift search to reach
// more than 15 pixels, which the first test asserts before it relies on shifts of up to 12.
constexpr int kAlignWidth = 640;
constexpr int kAlignHeight = 480;
// Goes both to MP_AlignScrollGrid and to Align, so the reach asserted in the first test is worked
// out with the radius the series is then aligned with.
constexpr float kRadius = 1.0f;
constexpr float kQuality = 1.0f;

// These texts are matched as the end of a message, because the file name of the exposure comes
// first, as in "black.jpg " followed by kTooLittle. They have to equal the wording of the model
// letter for letter.
const QString kAligned = QStringLiteral("wurde erfolgreich ausgerichtet");
const QString kTooLittle = QStringLiteral("enthält zu wenig Information");
const QString kReExposed = QStringLiteral("wird temporär umbelichtet");

// The tests do not delete an exposure once it has been added here, whereas candidates that stay
// outside a series are held in a unique_ptr.
std::unique_ptr<CExposureSeries> MakeSeries(const std::vector<CExposure *> &exposures, CExposure *master)
{
    auto series = std::make_unique<CExposureSeries>(false);
    for (CExposure *e : exposures)
        series->AddExposure(e);
    // Set after the loop, so the master already belongs to the series when it is chosen.
    series->SetMaster(master);
    return series;
}

// master and others point at exposures that were added to series, so they are to be used only
// while series lives. An exposure a test adds later does not appear in others.
struct SShiftedSeries
{
    std::unique_ptr<CExposureSeries> series;
    CExposure *master;
    // Keeps the order of the shifts and leaves the master out: others[0] has the first shift and
    // the name IMG_0002.jpg.
    std::vector<CExposure *> others;
};

// The master and one exposure per shift, all of one scene.
SShiftedSeries ShiftedSeries(const std::vector<std::pair<int, int>> &shifts, int width = kAlignWidth, int height = kAlignHeight)
{
    SShiftedSeries s;
    s.master = MakeExposure(width, height, Shifted(0, 0), QStringLiteral("IMG_0001.jpg"));
    std::vector<CExposure *> all{s.master};
    // The master is IMG_0001, so the numbering goes on at 2. The names keep four digits for up to
    // eight shifts, which end at IMG_0009.
    int n = 2;
    for (const auto &shift : shifts) {
        s.others.push_back(
            MakeExposure(width, height, Shifted(shift.first, shift.second), QStringLiteral("IMG_000%1.jpg").arg(n++)));
        all.push_back(s.others.back());
    }
    s.series = MakeSeries(all, s.master);
    return s;
}

// Adds up the three message types, so a count of 0 means the text was not reported as a normal
// message, a warning or an error.
int CountEndingWith(const CRecordingProgress &progress, const QString &suffix)
{
    return progress.CountMessagesEndingWith(suffix, ModelProgress::kNormal) +
           progress.CountMessagesEndingWith(suffix, ModelProgress::kWarning) +
           progress.CountMessagesEndingWith(suffix, ModelProgress::kError);
}
} // namespace

// ---------------------------------------------------------------------------
// Alignment of hand-built series

TEST(SeriesAlign, ShiftSearchBringsEveryExposureOntoTheMaster)
{
    // The largest shift below is 12 pixels. If the reach were smaller than that, the test would
    // fail because of its set-up and not because of the search.
    ASSERT_GT(MP_AlignScrollGrid(kAlignWidth, kAlignHeight, kRadius).reach, 15);
    // Starts with the timing output off, which is why 0 is the value expected after Align.
    CKernelOutput output(0);
    CRecordingProgress progress;
    auto s = ShiftedSeries({{12, -7}, {-9, 5}});
    // A copy and not the live buffer, so that a write to the master during the alignment would
    // show in the comparison.
    const auto master = Copy(s.master->m_pusBuffer, kAlignWidth, kAlignHeight);
    const auto masterPreviewBefore = Copy(s.master->m_pusPreviewBuffer, s.master->m_iPreviewWidth,
                                          s.master->m_iPreviewHeight);
    // The pictures must differ clearly beforehand, or the small difference measured afterwards
    // would prove nothing.
    for (const CExposure *e : s.others)
        ASSERT_GT(MeanDifference(e->m_pusBuffer, master.data(), kAlignWidth, kAlignHeight, 20), 500.0);

    // Only the shift search is switched on. The automatic crop is off, so the buffers keep their
    // size and can still be compared with the copy of the master.
    s.series->Align(2, true, false, false, false, false, kRadius, kQuality, false, 0, false, nullptr);

    // The master itself is never written, and the timing switch is back.
    EXPECT_TRUE(Equal(s.master->m_pusBuffer, master));
    EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 0);
    EXPECT_EQ(CountEndingWith(progress, kAligned), 2);
    const int pw = s.master->m_iPreviewWidth, ph = s.master->m_iPreviewHeight;
    // The shifts are whole pixels and can be undone without interpolation, so the full-size
    // pictures can be held to a mean difference below 1.0. The previews get a much wider limit of
    // 200.0.
    for (const CExposure *e : s.others) {
        SCOPED_TRACE(e->m_sFileName.toStdString());
        EXPECT_LT(MeanDifference(e->m_pusBuffer, master.data(), kAlignWidth, kAlignHeight, 20), 1.0);
        // The previews were made again from the aligned pictures.
        EXPECT_LT(MeanDifference(e->m_pusPreviewBuffer, s.master->m_pusPreviewBuffer, pw, ph, 12), 200.0);
    }
    EXPECT_FALSE(Equal(s.master->m_pusPreviewBuffer, masterPreviewBefore)); // rebuilt from the full size
    // The last entry has to be the finished progress of category 6. The check for an empty list
    // comes first because back() on an empty container is undefined.
    const auto entries = progress.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().category, 6u);
    EXPECT_FLOAT_EQ(entries.back().progress, 1.0f);
}

TEST(SeriesAlign, NothingIsReExposedWhenNothingIsToBeAligned)
{
    // Two ways of having nothing to align: other exposures are there but no search is switched on,
    // or the shift search is on but the master is alone.
    struct SCase
    {
        const char *name;
        bool withOthers;
        bool shift;
    };
    for (const SCase &c : {SCase{"no search kind", true, false}, SCase{"only the master", false, true}}) {
        SCOPED_TRACE(c.name);
        CRecordingProgress progress;
        // A very dark exposure would be brightened for the searches.
        auto *master = MakeExposure(kAlignWidth, kAlignHeight, Shifted(0, 0), QStringLiteral("a.jpg"));
        std::vector<CExposure *> all{master};
        if (c.withOthers)
            all.push_back(MakeExposure(kAlignWidth, kAlignHeight, Flat(500), QStringLiteral("b.jpg")));
        auto series = MakeSeries(all, master);
        // Both lists run parallel to m_vecExposures, so entry i is the state of exposure i before
        // the call.
        std::vector<std::vector<uint16_t>> full, preview;
        for (const CExposure *e : series->m_vecExposures) {
            full.push_back(Copy(e->m_pusBuffer, e->m_iWidth, e->m_iHeight));
            preview.push_back(Copy(e->m_pusPreviewBuffer, e->m_iPreviewWidth, e->m_iPreviewHeight));
        }

        // The crop and several passes are asked for as well, so the unchanged width further down
        // shows that the crop does not run on its own either.
        series->Align(2, c.shift, false, false, false, false, kRadius, kQuality, true, 0, true, nullptr);

        for (int i = 0; i < series->m_vecExposures.size(); ++i) {
            EXPECT_TRUE(Equal(series->m_vecExposures[i]->m_pusBuffer, full[static_cast<size_t>(i)]));
            EXPECT_TRUE(Equal(series->m_vecExposures[i]->m_pusPreviewBuffer, preview[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(series->m_iWidth, kAlignWidth);
        // The messages are checked besides the pixels, because a re-exposure that was undone again
        // might hardly show in the buffers.
        EXPECT_EQ(CountEndingWith(progress, kReExposed), 0);
    }
}

TEST(SeriesAlign, AnExposureWithTooLittleInformationIsNotSearchedAgain)
{
    CKernelOutput output(0);
    CRecordingProgress progress;
    // The series also gets one ordinary shifted exposure, to show that leaving out the black one
    // does not stop the others from being aligned.
    auto s = ShiftedSeries({{12, -7}});
    auto *black = MakeExposure(kAlignWidth, kAlignHeight, Flat(0), QStringLiteral("black.jpg"));
    s.series->AddExposure(black);

    // Two search kinds and at least two passes: the black exposure is
    // queued once, then left out.
    s.series->Align(2, true, false, true, false, false, kRadius, kQuality, false, 0, true, nullptr);

    // The file name in front ties the warning to this exposure. If it were queued again for the
    // second search kind or the next pass, the count would go above 1.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("black.jpg ") + kTooLittle, ModelProgress::kWarning), 1);
    // Three values per pixel, and the whole picture must still be zero: the exposure that was left
    // out is not written.
    EXPECT_TRUE(std::all_of(black->m_pusBuffer, black->m_pusBuffer + static_cast<size_t>(kAlignWidth) * kAlignHeight * 3,
                            [](uint16_t v) { return v == 0; }));
    // At least one and not exactly one, since two search kinds and several passes may each report
    // success.
    EXPECT_GE(progress.CountMessagesEndingWith(QStringLiteral("IMG_0002.jpg ") + kAligned, ModelProgress::kNormal), 1);
}

TEST(SeriesAlign, ABrightExposureIsDarkenedForTheSearchAndBroughtBack)
{
    CKernelOutput output(0);
    CRecordingProgress progress;
    // Without shifts the series holds the master only; the bright exposure is added by hand below.
    auto s = ShiftedSeries({});
    // A nearly white picture with faint structure.
    auto *bright = MakeExposure(kAlignWidth, kAlignHeight,
                                [](int x, int y, int c) { return uint16_t(64800 + Pattern(x, y, c) / 100); },
                                QStringLiteral("bright.jpg"));
    s.series->AddExposure(bright);
    // The exposure is later compared with its own earlier state and not with the master, whose
    // brightness is quite different.
    const auto before = Copy(bright->m_pusBuffer, kAlignWidth, kAlignHeight);
    // The base value alone gives 64800 / 65535, about 0.989. The pattern divided by 100 adds at
    // most 655, so the sum stays at or below 65455 and does not wrap around in 16 bits.
    ASSERT_GE(MP_UI_GetAverageLuminance(bright->m_pusBuffer, kAlignWidth, kAlignHeight), 0.98f);

    s.series->Align(2, true, false, false, false, false, kRadius, kQuality, false, 0, false, nullptr);

    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("bright.jpg ") + kReExposed, ModelProgress::kNormal), 1);
    // There and back through two power curves: close to where it was.
    EXPECT_LT(MeanDifference(bright->m_pusBuffer, before.data(), kAlignWidth, kAlignHeight, 20), 64.0);
}

TEST(SeriesAlign, AutomaticCropCutsTheSeriesToTheCoveredArea)
{
    CKernelOutput output(0);
    CRecordingProgress progress;
    // The shifts span 12 + 9 = 21 columns and 7 + 5 = 12 rows, so about 779 x 588 pixels stay
    // covered. That is above the 499 pixels to which a crop is widened; a height of 480 would
    // leave no room for this check.
    auto s = ShiftedSeries({{12, -7}, {-9, 5}}, 800, 600);
    s.series->Align(2, true, false, false, false, false, kRadius, kQuality, true, 0, false, nullptr);

    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Unnötige Bereiche werden entfernt"), 0), 1);
    EXPECT_LT(s.series->m_iWidth, 800);
    EXPECT_LT(s.series->m_iHeight, 600);
    EXPECT_GT(s.series->m_iWidth, 499);
    EXPECT_GT(s.series->m_iHeight, 499);
    // The exposures must have been cut to the size of the series, previews included, or the
    // comparison below would read the rows with the wrong width.
    for (const CExposure *e : s.series->m_vecExposures) {
        EXPECT_EQ(e->m_iWidth, s.series->m_iWidth);
        EXPECT_EQ(e->m_iHeight, s.series->m_iHeight);
        EXPECT_EQ(e->m_iPreviewWidth, s.series->m_iPreviewWidth);
    }
    // Cropped together, the pictures still agree.
    for (const CExposure *e : s.others)
        EXPECT_LT(MeanDifference(e->m_pusBuffer, s.master->m_pusBuffer, s.series->m_iWidth, s.series->m_iHeight, 4),
                  1.0);
}

// ---------------------------------------------------------------------------
// Rules

TEST(SeriesAlignRules, CropRectangleIsWidenedToMoreThan499Pixels)
{
    // count is what WidenCropRect returns, and it matches steps that move each free side by one
    // pixel. From 100 to 300, the first 100 steps reach 0 to 400; then the top is at the edge and
    // only the bottom moves, for another 100 steps up to 500. A picture of 400 x 400 cannot get
    // past 499, and the count ends at 1000 with the whole picture as the result.
    struct SCase
    {
        const char *name;
        SeriesRules::SCropRect in;
        int width, height;
        SeriesRules::SCropRect out;
        int count;
    };
    const SCase cases[] = {
        {"300 wide, symmetric", {150, 0, 450, 500}, 800, 500, {50, 0, 550, 500}, 100},
        {"300 wide at the left edge", {0, 0, 300, 500}, 800, 500, {0, 0, 500, 500}, 200},
        {"200 high, clamped at the top", {100, 100, 700, 300}, 800, 500, {100, 0, 700, 500}, 200},
        {"both short", {300, 300, 400, 400}, 1000, 1000, {100, 100, 600, 600}, 200},
        {"already large", {10, 10, 600, 600}, 1000, 1000, {10, 10, 600, 600}, 0},
        {"picture too small", {10, 10, 100, 100}, 400, 400, {0, 0, 400, 400}, 1000},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // WidenCropRect changes its argument in place, so it works on a copy of the case.
        SeriesRules::SCropRect r = c.in;
        EXPECT_EQ(SeriesRules::WidenCropRect(r, c.width, c.height), c.count);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST(SeriesAlignRules, CropIsNarrowedOnlyByTheRegionInsideThePicture)
{
    // The result is the overlap of crop, region and picture. The second case starts from the
    // result of the first, as when one exposure after another narrows the same crop: 0 to 38 and 3
    // to 43 leave 3 to 38.
    struct SCase
    {
        const char *name;
        SeriesRules::SCropRect crop;
        SeriesRules::SCropRect region;
        SeriesRules::SCropRect out;
    };
    // A 40 x 200 picture.
    const SCase cases[] = {
        {"shift (2, -1): left -2, bottom 201", {0, 0, 40, 200}, {-2, 1, 38, 201}, {0, 1, 38, 200}},
        {"shift (-3, 2)", {0, 1, 38, 200}, {3, -2, 43, 198}, {3, 1, 38, 198}},
        {"shift wider than the picture", {0, 0, 40, 200}, {-45, 0, -5, 200}, {0, 0, 0, 200}},
        {"shift beyond the right edge", {0, 0, 40, 200}, {45, 0, 85, 200}, {40, 0, 40, 200}},
        {"shift beyond the bottom", {0, 0, 40, 200}, {0, 230, 40, 430}, {0, 200, 40, 200}},
        {"regions that do not meet", {10, 0, 20, 200}, {25, 0, 65, 200}, {25, 0, 25, 200}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SeriesRules::SCropRect r = c.crop;
        // Rectangles that do not overlap must give an empty one inside the picture and not a
        // negative size. With a crop from 10 to 20 and a region from 25 to 65, left becomes 25 and
        // right is raised to 25 as well.
        SeriesRules::NarrowCropRect(r, c.region, 40, 200);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST(SeriesAlign, NarrowPicturesAreAlignedAndCroppedInsideThePicture)
{
    // A shift search on a narrow picture can reach past its side; the
    // automatic crop must still cut a rectangle of the picture (the
    // sanitizer run checks every access).
    CKernelOutput output(0);
    CRecordingProgress progress;
    using SSize = std::pair<int, int>;
    // One picture is narrow in width, one in height, and the last is only 12 pixels wide.
    for (const SSize &size : {SSize{24, 300}, SSize{300, 24}, SSize{12, 400}}) {
        SCOPED_TRACE(size.first);
        // The shifts span 5 columns and 3 rows, so even the picture 12 pixels wide keeps an area
        // that the three exposures cover.
        auto s = ShiftedSeries({{2, -1}, {-3, 2}}, size.first, size.second);
        s.series->Align(2, true, false, false, false, false, kRadius, kQuality, true, 0, false, nullptr);
        // Only the sizes are checked here: the rectangle must not be empty and must not be larger
        // than the picture.
        EXPECT_GT(s.series->m_iWidth, 0);
        EXPECT_GT(s.series->m_iHeight, 0);
        EXPECT_LE(s.series->m_iWidth, size.first);
        EXPECT_LE(s.series->m_iHeight, size.second);
        for (const CExposure *e : s.series->m_vecExposures) {
            EXPECT_EQ(e->m_iWidth, s.series->m_iWidth);
            EXPECT_EQ(e->m_iHeight, s.series->m_iHeight);
        }
    }
}

TEST(SeriesAlignRules, PassesStopOnTheMaximumOrWithoutImprovement)
{
    // The improvement has to exceed this value: pass 3 does not run after exactly 0.002, but it
    // does after 0.01.
    const float least = 0.002f;
    // Without multi-pass the 5 passes asked for shrink to one. With it, a wish for a single pass
    // is raised to 2, because the second pass always runs.
    EXPECT_EQ(SeriesRules::AlignPassLimits(false, 5).maximum, 1);
    EXPECT_EQ(SeriesRules::AlignPassLimits(true, 1).maximum, 2);
    EXPECT_EQ(SeriesRules::AlignPassLimits(true, 1).minimum, 2);
    // pass counts from 1, and previous is the improvement that the pass before it brought.
    struct SCase
    {
        bool multiPass;
        int pass;
        float previous;
        bool runs;
    };
    const SCase cases[] = {
        {false, 1, 1.0f, true},  {false, 2, 5.0f, false}, // one pass without multi-pass
        {true, 2, 0.0f, true},                            // the second pass always runs
        {true, 3, 0.0f, false},  {true, 3, least, false}, {true, 3, 0.01f, true},
        {true, 4, 0.01f, true},  {true, 5, 0.01f, true},  {true, 6, 0.01f, false}, // at most 5 passes
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.multiPass << " pass " << c.pass << " previous " << c.previous);
        EXPECT_EQ(SeriesRules::AlignRunPass(c.pass, SeriesRules::AlignPassLimits(c.multiPass, 5), c.previous, least),
                  c.runs);
    }
}

TEST(SeriesAlignRules, SliderValuesAndStepShares)
{
    // The expected values below the middle fit 0.2 + 0.6 * in, so 0.25 gives 0.35. The values 0.5
    // and 1.0 come back unchanged. Both parts meet at 0.5, and the slider does not jump there.
    struct SCase
    {
        float in, out;
    };
    for (const SCase &c : {SCase{0.0f, 0.2f}, SCase{0.25f, 0.35f}, SCase{0.49f, 0.494f}, SCase{0.5f, 0.5f},
                           SCase{1.0f, 1.0f}})
        EXPECT_NEAR(SeriesRules::AlignSliderValue(c.in), c.out, 1e-6f) << c.in;
    // The results fit a total of 0.95, or 0.85 with the flag set, divided by the number of steps:
    // 0.85 / 2 = 0.425 and 0.95 / 5 = 0.19. Zero steps count as one, which avoids a division by
    // zero.
    EXPECT_FLOAT_EQ(SeriesRules::AlignStepShare(0, false), 0.95f);
    EXPECT_FLOAT_EQ(SeriesRules::AlignStepShare(2, true), 0.425f);
    EXPECT_FLOAT_EQ(SeriesRules::AlignStepShare(5, false), 0.19f);
}

TEST(SeriesAlignRules, DialogWithItsDefaultsChangesNothing)
{
    CRecordingProgress progress;
    // Puts default settings in place for this test, so the result does not depend on settings made
    // elsewhere.
    CRawLoadSettingsScope defaults{SRawLoadSettings()};
    // The exposure is shifted on purpose: on a picture that already fits, an alignment that ran by
    // mistake could go unnoticed.
    auto s = ShiftedSeries({{12, -7}});
    const auto other = Copy(s.others[0]->m_pusBuffer, kAlignWidth, kAlignHeight);
    const auto otherPreview = Copy(s.others[0]->m_pusPreviewBuffer, kAlignWidth / 2, kAlignHeight / 2);
    s.series->AlignAndOptimizeFromDialog(nullptr, false);
    EXPECT_TRUE(Equal(s.others[0]->m_pusBuffer, other));
    EXPECT_TRUE(Equal(s.others[0]->m_pusPreviewBuffer, otherPreview));
    EXPECT_EQ(CountEndingWith(progress, kAligned), 0);
}

// ---------------------------------------------------------------------------
// Congruence of a candidate

TEST(SeriesAlignCongruence, CandidatesThatDoNotFitGiveZero)
{
    auto s = ShiftedSeries({});
    // The candidates are not added to the series, so the test owns them and passes plain pointers.
    // Each of the others departs from this one in a single respect: the extension, the width, or a
    // missing extension.
    std::unique_ptr<CExposure> sameJpg(MakeExposure(kAlignWidth, kAlignHeight, Shifted(0, 0), QStringLiteral("IMG_0100.jpg")));
    std::unique_ptr<CExposure> tiff(MakeExposure(kAlignWidth, kAlignHeight, Shifted(0, 0), QStringLiteral("IMG_0100.tif")));
    std::unique_ptr<CExposure> larger(MakeExposure(kAlignWidth + 2, kAlignHeight, Shifted(0, 0), QStringLiteral("IMG_0101.jpg")));
    std::unique_ptr<CExposure> noExtension(MakeExposure(kAlignWidth, kAlignHeight, Shifted(0, 0), QStringLiteral("IMG_0102")));

    // Compared exactly and not within a tolerance: a candidate that does not fit is refused
    // outright, however similar its picture is.
    EXPECT_EQ(s.series->CalcCongruence(tiff.get()), 0.0f);
    EXPECT_EQ(s.series->CalcCongruence(larger.get()), 0.0f);
    EXPECT_EQ(s.series->CalcCongruence(noExtension.get()), 0.0f);
    EXPECT_EQ(s.series->CalcCongruence(nullptr), 0.0f);
    // The same picture, capture time unknown: factor 1.
    sameJpg->m_iDateTime = -1;
    EXPECT_NEAR(s.series->CalcCongruence(sameJpg.get()), 1.0f, 1e-6f);
    // Without an exposure to compare with, even the candidate that reached 1 above gets 0.
    CExposureSeries empty(false);
    EXPECT_EQ(empty.CalcCongruence(sameJpg.get()), 0.0f);
}

TEST(SeriesAlignCongruence, CaptureTimeWeighsTheCongruence)
{
    // Inside the span from 1000 to 2000 the factor is 1. At 600 s before or after it the factor is
    // 0.5, and at 1200 s after it 0; these points lie on a straight line.
    struct SCase
    {
        int64_t t;
        float factor;
    };
    for (const SCase &c : {SCase{1000, 1.0f}, SCase{1500, 1.0f}, SCase{2000, 1.0f}, SCase{2600, 0.5f},
                           SCase{400, 0.5f}, SCase{3200, 0.0f}, SCase{9000, 0.0f}})
        EXPECT_NEAR(SeriesRules::CaptureTimeFactor(c.t, 1000, 2000), c.factor, 1e-6f) << c.t;

    // Three exposures of one scene taken at 1000, 1500 and 2000 s.
    auto s = ShiftedSeries({{0, 0}, {0, 0}});
    // The three pictures are identical, so only the capture time can lower the congruence.
    int64_t t = 1000;
    for (CExposure *e : s.series->m_vecExposures) {
        e->m_iDateTime = t;
        t += 500;
    }
    std::unique_ptr<CExposure> candidate(MakeExposure(kAlignWidth, kAlignHeight, Shifted(0, 0), QStringLiteral("IMG_0100.jpg")));
    candidate->m_iDateTime = 2600;
    // 2600 lies 600 s after the latest exposure, which gives a factor of 0.5. The congruence
    // contains its root, about 0.707.
    EXPECT_NEAR(s.series->CalcCongruence(candidate.get()), std::sqrt(0.5f), 1e-5f);
    candidate->m_iDateTime = -1;
    EXPECT_NEAR(s.series->CalcCongruence(candidate.get()), 1.0f, 1e-5f);
    // 3000 s after the latest exposure the factor is 0, and it wipes out even a perfect match of
    // the pictures.
    candidate->m_iDateTime = 5000;
    EXPECT_EQ(s.series->CalcCongruence(candidate.get()), 0.0f);
}
