// The exposure series as a list: the document pointer, the master choice,
// the state snapshot, the memory reserve, the clamped queries and the camera
// profile name.

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"
#include "model/project/project.h"
#include "model/serieshost.h"
#include "tests/model/modeltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{

// An exposure built by hand, with buffers of its size, so that a merge the
// series runs on it has pictures to work with.
CExposure *MakeLuminanceExposure(float luminance, bool synthetic = false, const QString &name = QString())
{
    // The tests delete an exposure themselves only where the series did not keep it: one it
    // refused, one that was not added, or one taken out undeleted.
    auto *exposure = new CExposure;
    exposure->m_iWidth = 600;
    exposure->m_iHeight = 500;
    exposure->m_iPreviewWidth = 300;
    exposure->m_iPreviewHeight = 250;
    // The sizes have to be set before this call, because the buffers are made to them. The check
    // is an EXPECT because a fatal gtest assertion can only stand in a function that returns void.
    EXPECT_TRUE(exposure->CreateBuffer());
    exposure->m_fAvgLuminance = luminance;
    exposure->m_bSynthetic = synthetic;
    exposure->m_sFileName = name;
    return exposure;
}

int CountMasters(const CExposureSeries &series)
{
    // Every entry is dereferenced, so this must not be called on a list that holds a null entry,
    // as some tests below build on purpose.
    return static_cast<int>(std::count_if(series.m_vecExposures.begin(), series.m_vecExposures.end(),
                                           [](const CExposure *e) { return e->m_bMaster; }));
}

bool IsParticipant(const IProject *participant)
{
    // This looks for the address in the static table shared by all participants and reads nothing
    // behind the pointer.
    return std::find(std::begin(IProject::s_ppPtr), std::end(IProject::s_ppPtr), participant) !=
           std::end(IProject::s_ppPtr);
}

// --- The document pointer ---

TEST(ExposureSeriesGlobal, OnlyTheDocumentSeriesNamesItselfAndTakesPart)
{
    // The rest of the test counts on starting with no document series, so a series left over from
    // elsewhere ends it here.
    ASSERT_EQ(g_pExposureSeries, nullptr);
    auto *first = new CExposureSeries;
    EXPECT_EQ(g_pExposureSeries, first);
    EXPECT_TRUE(IsParticipant(first));

    // The newest document series takes the pointer over even while the first one still exists.
    auto *second = new CExposureSeries;
    EXPECT_EQ(g_pExposureSeries, second);

    // A series for other work neither takes the pointer over nor takes part.
    auto *batch = new CExposureSeries(false);
    EXPECT_EQ(g_pExposureSeries, second);
    EXPECT_FALSE(IsParticipant(batch));
    delete batch;
    EXPECT_EQ(g_pExposureSeries, second);

    // Destroying a series the pointer does not name leaves it alone.
    delete first;
    EXPECT_EQ(g_pExposureSeries, second);
    EXPECT_FALSE(IsParticipant(first));
    // Deleting the series that the pointer names sets it back to null, which also restores the
    // state the first assertion of this test asks for.
    delete second;
    EXPECT_EQ(g_pExposureSeries, nullptr);
}

// --- Master choice and order ---

TEST(ExposureSeriesMaster, UpdateMasterChoosesNearTheBase)
{
    struct SCase
    {
        const char *name;
        // Both vectors are read with one index that runs up to the length of this one, so a case
        // must give as many synthetic flags as luminances.
        std::vector<float> luminances;
        std::vector<bool> synthetic;
        float expectedMaster; // NaN: no master
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    // The expected values fit a base near 0.3. With 0.95 and 0.02 the distances are about 0.65 and
    // 0.28, so 0.02 wins although it is very dark. 0.2 and 0.4 both lie about 0.1 away, and the
    // darker one is expected.
    const SCase cases[] = {
        {"one in the band", {0.95f, 0.05f, 0.30f}, {false, false, false}, 0.30f},
        {"none in the band", {0.95f, 0.02f}, {false, false}, 0.02f},
        {"none in the band, brightest side", {0.99f, 0.95f, 0.97f}, {false, false, false}, 0.95f},
        {"synthetic left out", {0.05f, 0.30f, 0.95f}, {false, true, false}, 0.05f},
        {"equal distances keep the darker", {0.2f, 0.4f}, {false, false}, 0.2f},
        {"only synthetic", {0.3f, 0.5f}, {true, true}, none},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CExposureSeries series(false);
        for (size_t i = 0; i < c.luminances.size(); ++i)
            series.AddExposure(MakeLuminanceExposure(c.luminances[i], c.synthetic[i]));
        series.UpdateMaster();
        // NaN is unequal to everything, itself included, so the marker for "no master" has to be
        // found with isnan and not with a comparison.
        if (std::isnan(c.expectedMaster)) {
            EXPECT_EQ(series.m_pMaster, nullptr);
            EXPECT_EQ(CountMasters(series), 0);
            continue;
        }
        ASSERT_NE(series.m_pMaster, nullptr);
        // The master is recognised by its luminance alone, so the luminances within a case have to
        // differ.
        EXPECT_FLOAT_EQ(series.m_pMaster->m_fAvgLuminance, c.expectedMaster);
        EXPECT_TRUE(series.m_pMaster->m_bMaster);
        // The master is kept twice, as the series' pointer and as a flag on the exposure. Both
        // must name the same one, and no second flag may remain set.
        EXPECT_EQ(CountMasters(series), 1);
    }
}

TEST(ExposureSeriesMaster, OnlySyntheticLeavesThePreviousMaster)
{
    CExposureSeries series(false);
    CExposure *a = MakeLuminanceExposure(0.3f);
    CExposure *b = MakeLuminanceExposure(0.6f);
    series.AddExposure(a);
    series.AddExposure(b);
    // The exposure at 0.6 is made master by hand because a free choice would take 0.3. If
    // UpdateMaster chose anew, the checks below would see it.
    series.SetMaster(b);
    // The flags are set only after the master is chosen, so UpdateMaster finds no candidate while
    // a master already exists. It then keeps the pointer and the flag instead of clearing them.
    a->m_bSynthetic = true;
    b->m_bSynthetic = true;
    series.UpdateMaster();
    EXPECT_EQ(series.m_pMaster, b);
    EXPECT_TRUE(b->m_bMaster);
    EXPECT_FALSE(a->m_bMaster);
}

TEST(ExposureSeriesList, AddExposureSortsAndStopsAtThree)
{
    CExposureSeries series(false);
    series.AddExposure(MakeLuminanceExposure(0.9f, false, QStringLiteral("bright")));
    // The test never sets a size on the series, so these values come from the first exposure
    // added.
    EXPECT_EQ(series.m_iWidth, 600);
    EXPECT_EQ(series.m_iPreviewHeight, 250);
    series.AddExposure(MakeLuminanceExposure(0.1f, false, QStringLiteral("dark")));
    series.AddExposure(MakeLuminanceExposure(0.5f, false, QStringLiteral("middle")));
    // At 0.0 this would be the darkest exposure. Had the series accepted it, it would stand at
    // index 0 in place of "dark".
    CExposure *fourth = MakeLuminanceExposure(0.0f, false, QStringLiteral("fourth"));
    series.AddExposure(fourth);

    ASSERT_EQ(series.m_vecExposures.size(), 3);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("dark"));
    EXPECT_EQ(series.GetFileName(1), QStringLiteral("middle"));
    EXPECT_EQ(series.GetFileName(2), QStringLiteral("bright"));
    EXPECT_FALSE(series.Exists(fourth));
    // A refused exposure still belongs to the caller, so it has to be deleted here.
    delete fourth;

    // An exchange is not followed by a sort, so the list stays as bright, middle, dark until Sort
    // is called.
    series.ExchangeExposures(0, 2);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("bright"));
    // Indexes are not clamped here as they are in the queries. If 3 became 2, this call would swap
    // the ends back and "dark" would stand at index 0.
    series.ExchangeExposures(0, 3); // out of range: nothing
    series.ExchangeExposures(-1, 1);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("bright"));
    EXPECT_EQ(series.GetFileName(2), QStringLiteral("dark"));
    series.Sort();
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("dark"));
}

TEST(ExposureSeriesList, RemoveCases)
{
    enum EWhich
    {
        eMaster,
        eOther,
        eStranger,
    };
    struct SCase
    {
        const char *name;
        int count;
        EWhich which;
        // With true the series deletes the exposure it removes. With false it only takes it out of
        // the list, and the caller has to delete it.
        bool remove;
        // Without this the master is refused and the list stays as it was. With it the master may
        // go, and the series has to name another one as long as an exposure is left.
        bool allowMaster;
        int expectedCount;
    };
    const SCase cases[] = {
        {"master refused", 2, eMaster, true, false, 2},
        {"not in the list", 2, eStranger, true, false, 2},
        {"other exposure", 3, eOther, true, false, 2},
        {"master allowed and deleted", 3, eMaster, true, true, 2},
        {"master taken out, not deleted", 2, eMaster, false, true, 1},
        {"last exposure deleted", 1, eMaster, true, true, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Locals are destroyed in reverse order, so this object, declared before the series, still
        // exists while the series is destroyed.
        CRecordingProgress progress;
        CExposureSeries series(false);
        const float luminances[] = {0.2f, 0.4f, 0.6f};
        for (int i = 0; i < c.count; ++i)
            series.AddExposure(MakeLuminanceExposure(luminances[i]));
        series.UpdateMaster();
        CExposure *master = series.m_pMaster;
        ASSERT_NE(master, nullptr);
        CExposure *stranger = MakeLuminanceExposure(0.5f);
        CExposure *other = nullptr;
        // This keeps the last exposure that is not the master. With a single exposure it stays
        // null, so a case with a count of 1 must not ask for eOther.
        for (CExposure *e : series.m_vecExposures)
            if (e != master)
                other = e;
        CExposure *target = c.which == eMaster ? master : c.which == eOther ? other : stranger;
        // The copy holds the same pointers in the same order and is not touched by a later change
        // to the series' list. Comparing against it therefore shows a change of order as well as
        // of length.
        const QVector<CExposure *> before = series.m_vecExposures;

        series.Remove(target, c.remove, c.allowMaster);

        EXPECT_EQ(series.m_vecExposures.size(), c.expectedCount);
        if (c.expectedCount == c.count) {
            EXPECT_EQ(series.m_vecExposures, before);
            EXPECT_EQ(series.m_pMaster, master);
        } else {
            // The exposure may already be deleted, so only its pointer value is compared here.
            EXPECT_FALSE(series.m_vecExposures.contains(target));
        }
        if (c.expectedCount == 0)
            EXPECT_EQ(series.m_pMaster, nullptr);
        else
            EXPECT_TRUE(series.m_vecExposures.contains(series.m_pMaster));
        // After each removal the flags must agree with the pointer again: one flagged exposure
        // while the list has entries, and none once it is empty.
        EXPECT_EQ(CountMasters(series), c.expectedCount == 0 ? 0 : 1);
        // An exposure taken out undeleted must also have lost its master flag, and it now belongs
        // to the test.
        if (c.which == eMaster && c.allowMaster && !c.remove) {
            EXPECT_FALSE(target->m_bMaster);
            delete target;
        }
        // The stranger is made for every case but never enters a list, so it is deleted here
        // whichever exposure the case removed.
        delete stranger;
    }
}

// --- Snapshot ---

TEST(ExposureSeriesState, EveryRememberedValueCounts)
{
    struct SCase
    {
        const char *name;
        // Each change is paired with its exact reversal. The state must count as unchanged
        // afterwards, which shows that values are compared and not merely that something was once
        // written.
        std::function<void(CExposureSeries &)> change;
        std::function<void(CExposureSeries &)> restore;
    };
    // The list is sorted by luminance, so the last exposure is the one at 0.6. Changing the third
    // entry also catches a compare that stops after the first or second.
    auto last = [](CExposureSeries &s) { return s.m_vecExposures.last(); };
    // The restored values must equal those held when the snapshot was taken. Weight 0.5, exposure
    // value 0.5, active, not synthetic and parameter [10][255] at 0 are not set by the test, so
    // they rest on what a new object starts with. The last case appends a null entry, so the
    // compare has to notice the new count without reading through that pointer.
    const SCase cases[] = {
        {"parameter", [](CExposureSeries &s) { s.m_fParameters[3][17] += 0.5f; },
         [](CExposureSeries &s) { s.m_fParameters[3][17] -= 0.5f; }},
        {"last parameter", [](CExposureSeries &s) { s.m_fParameters[10][255] = 1.0f; },
         [](CExposureSeries &s) { s.m_fParameters[10][255] = 0.0f; }},
        {"kernel name", [](CExposureSeries &s) { s.m_strKernelName = QStringLiteral("MP_calcPixelHDRentropy"); },
         [](CExposureSeries &s) { s.m_strKernelName = QStringLiteral("MP_calcPixelHDRaverage"); }},
        {"luminance of the third exposure", [&](CExposureSeries &s) { last(s)->m_fAvgLuminance = 0.65f; },
         [&](CExposureSeries &s) { last(s)->m_fAvgLuminance = 0.6f; }},
        {"global weight", [&](CExposureSeries &s) { last(s)->m_fGlobalWeight = 0.9f; },
         [&](CExposureSeries &s) { last(s)->m_fGlobalWeight = 0.5f; }},
        {"active flag", [&](CExposureSeries &s) { last(s)->m_bActive = false; },
         [&](CExposureSeries &s) { last(s)->m_bActive = true; }},
        {"master flag", [&](CExposureSeries &s) { last(s)->m_bMaster = !last(s)->m_bMaster; },
         [&](CExposureSeries &s) { last(s)->m_bMaster = !last(s)->m_bMaster; }},
        {"synthetic flag", [&](CExposureSeries &s) { last(s)->m_bSynthetic = true; },
         [&](CExposureSeries &s) { last(s)->m_bSynthetic = false; }},
        {"exposure value", [&](CExposureSeries &s) { last(s)->m_fExposureValue = 0.7f; },
         [&](CExposureSeries &s) { last(s)->m_fExposureValue = 0.5f; }},
        {"order", [](CExposureSeries &s) { s.ExchangeExposures(0, 2); },
         [](CExposureSeries &s) { s.ExchangeExposures(0, 2); }},
        {"number of exposures", [](CExposureSeries &s) { s.m_vecExposures.append(nullptr); },
         [](CExposureSeries &s) { s.m_vecExposures.removeLast(); }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CExposureSeries series(false);
        series.m_strKernelName = QStringLiteral("MP_calcPixelHDRaverage");
        series.m_fParameters[0][0] = 0.25f;
        series.AddExposure(MakeLuminanceExposure(0.2f));
        series.AddExposure(MakeLuminanceExposure(0.4f));
        series.AddExposure(MakeLuminanceExposure(0.6f));
        series.RememberState();
        // The argument false leaves the snapshot in place. With true it would be cleared here, and
        // the next check would report a change whatever the case did.
        EXPECT_FALSE(series.HasStateChanged(false));
        c.change(series);
        EXPECT_TRUE(series.HasStateChanged(false));
        c.restore(series);
        EXPECT_FALSE(series.HasStateChanged(false));
    }
}

TEST(ExposureSeriesState, ClearingCompareAndNaN)
{
    CExposureSeries empty(false);
    // An empty series matches the cleared snapshot.
    EXPECT_FALSE(empty.HasStateChanged(true));
    // The clearing call before this one does not matter to an empty series, because a cleared
    // snapshot is just what it matches.
    EXPECT_FALSE(empty.HasStateChanged(false));

    CExposureSeries series(false);
    series.AddExposure(MakeLuminanceExposure(0.3f));
    series.RememberState();
    // The result still speaks of the snapshot as it was before the clearing, hence false. The
    // effect shows only in the following call.
    EXPECT_FALSE(series.HasStateChanged(true));
    // The clearing call leaves a snapshot a loaded series never matches.
    EXPECT_TRUE(series.HasStateChanged(false));
    series.RememberState();
    EXPECT_FALSE(series.HasStateChanged(false));

    // The snapshot holds the same NaN as the series, yet NaN never equals NaN. A series with such
    // a parameter therefore counts as changed even directly after RememberState.
    series.m_fParameters[2][5] = std::numeric_limits<float>::quiet_NaN();
    series.RememberState();
    EXPECT_TRUE(series.HasStateChanged(false));
}

// --- Memory reserve ---

TEST(ExposureSeriesMemory, ReserveIsCounted)
{
    CExposureSeries series(false);
    series.ClearDummyBuffer(); // at 0: nothing
    EXPECT_EQ(series.m_iDummyBufferUses, 0);
    EXPECT_EQ(series.m_pDummyBuffer, nullptr);

    EXPECT_TRUE(series.CreateDummyBuffer());
    // The address is kept to show that the second request shares the block already held and only
    // raises the count.
    void *reserve = series.m_pDummyBuffer;
    ASSERT_NE(reserve, nullptr);
    EXPECT_TRUE(series.CreateDummyBuffer());
    EXPECT_EQ(series.m_pDummyBuffer, reserve);
    EXPECT_EQ(series.m_iDummyBufferUses, 2);
    // Two requests need two releases. The first only lowers the count from 2 to 1, and the block
    // goes when the count reaches 0.
    series.ClearDummyBuffer();
    EXPECT_EQ(series.m_pDummyBuffer, reserve);
    EXPECT_EQ(series.m_iDummyBufferUses, 1);
    series.ClearDummyBuffer();
    EXPECT_EQ(series.m_pDummyBuffer, nullptr);
    EXPECT_EQ(series.m_iDummyBufferUses, 0);

    {
        CRefuseReserve refusal;
        // A failed request is counted too, so the caller has to release it just like a successful
        // one or the count never returns to 0.
        EXPECT_FALSE(series.CreateDummyBuffer());
    }
    EXPECT_EQ(series.m_iDummyBufferUses, 1); // counted although it failed
    series.ClearDummyBuffer();
    EXPECT_EQ(series.m_iDummyBufferUses, 0);
}

TEST(ExposureSeriesMemory, SyntheticWithoutReserveOrRoom)
{
    CRecordingProgress progress;
    CExposureSeries series(false);
    {
        CRefuseReserve refusal;
        // This failure path has to release its own request for the reserve. Otherwise the count
        // checked below would stay at 1.
        EXPECT_FALSE(series.AddSynthetic(nullptr, 0.3f, true, false));
    }
    EXPECT_TRUE(series.m_vecExposures.isEmpty());
    EXPECT_EQ(series.m_iDummyBufferUses, 0);
    // Only the end of the message is compared, so text in front of it does not matter. The count
    // of 1 also rules out a second report of the same failure.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es steht nicht genug Arbeitsspeicher zur Verfügung."),
                                               ModelProgress::kError),
              1);

    // A full series adds nothing; the master is never switched.
    CExposure *master = MakeLuminanceExposure(0.4f);
    series.AddExposure(master);
    series.UpdateMaster();
    // Both calls return true although the list keeps its one exposure, so true means that nothing
    // failed and not that an exposure was added.
    EXPECT_TRUE(series.AddSynthetic(nullptr, 0.3f, true, false));
    EXPECT_TRUE(series.AddSynthetic(master, 0.3f, true, false));
    ASSERT_EQ(series.m_vecExposures.size(), 1);
    EXPECT_FALSE(master->m_bSynthetic);
}

TEST(ExposureSeriesMemory, FullSizeResultGoesOnlyInPreviewMode)
{
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview);
        CPreviewFlag flag(preview);
        CExposureSeries series(false);
        // No exposure is added that could give the series its size, so the sizes are set by hand
        // before CreateBuffer.
        series.m_iWidth = 600;
        series.m_iHeight = 500;
        series.m_iPreviewWidth = 300;
        series.m_iPreviewHeight = 250;
        ASSERT_TRUE(series.CreateBuffer());
        series.RemoveFullSizeBuffer();
        // The left side is a bool that is compared with the mode, so one line covers both passes:
        // the full-size buffer is gone in preview mode and still there otherwise.
        EXPECT_EQ(series.m_pusBuffer == nullptr, preview);
        EXPECT_NE(series.m_pusPreviewBuffer, nullptr);
    }
}

// --- Queries ---

TEST(ExposureSeriesQueries, IndexesAreClampedAndFollowTheBufferMode)
{
    // With no entries there is no index to clamp to, so the name comes back empty and the buffers
    // null, whatever index is asked for.
    CExposureSeries empty(false);
    EXPECT_TRUE(empty.GetFileName(0).isEmpty());
    EXPECT_EQ(empty.GetExposureBuffer(0), nullptr);
    EXPECT_EQ(empty.GetAWeightBuffer(-1), nullptr);
    EXPECT_EQ(empty.GetMWeightBuffer(5), nullptr);
    EXPECT_EQ(empty.GetNumActive(), 0);
    EXPECT_FALSE(empty.Exists(nullptr));

    CExposureSeries series(false);
    series.AddExposure(MakeLuminanceExposure(0.1f, false, QStringLiteral("a.jpg")));
    series.AddExposure(MakeLuminanceExposure(0.5f, false, QStringLiteral("b.jpg")));
    series.AddExposure(MakeLuminanceExposure(0.9f, false, QStringLiteral("c.jpg")));
    // A switched-off exposure drops out of the count of active ones but keeps its place, so index
    // 1 still leads to it below.
    series.m_vecExposures[1]->m_bActive = false;
    EXPECT_EQ(series.GetNumActive(), 2);

    struct SCase
    {
        int index;
        int expected;
    };
    // An index below the list ends at the first entry and one above it at the last: with three
    // exposures -5 becomes 0, and 3 and 99 both become 2.
    const SCase cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}};
    for (const bool preview : {true, false}) {
        // The same series is asked in both modes, so the buffer has to be picked at the time of
        // the call and not when the exposure was added.
        CPreviewFlag flag(preview);
        for (const SCase &c : cases) {
            SCOPED_TRACE(testing::Message() << "index " << c.index << " preview " << preview);
            const CExposure *e = series.m_vecExposures[c.expected];
            EXPECT_EQ(series.GetFileName(c.index), e->m_sFileName);
            EXPECT_EQ(series.GetExposureBuffer(c.index), preview ? e->m_pusPreviewBuffer : e->m_pusBuffer);
            EXPECT_EQ(series.GetAWeightBuffer(c.index), preview ? e->m_pusAWeightPreview : e->m_pusAWeight);
            EXPECT_EQ(series.GetMWeightBuffer(c.index), preview ? e->m_pusMWeightPreview : e->m_pusMWeight);
            // Two null pointers would also pass the comparison above, so this makes sure that a
            // real buffer was returned.
            EXPECT_NE(series.GetExposureBuffer(c.index), nullptr);
        }
    }
}

TEST(ExposureSeriesQueries, ManualMapsAreZeroed)
{
    CExposureSeries series(false);
    series.AddExposure(MakeLuminanceExposure(0.2f));
    series.AddExposure(MakeLuminanceExposure(0.6f));
    for (CExposure *e : series.m_vecExposures) {
        ASSERT_NE(e->m_pusMWeight, nullptr);
        ASSERT_NE(e->m_pusMWeightPreview, nullptr);
        // The counts must match the sizes set in MakeLuminanceExposure, 600 * 500 = 300000 values
        // here and 300 * 250 = 75000 in the preview. Both maps start away from 0, so a map left
        // out shows up.
        std::fill(e->m_pusMWeight, e->m_pusMWeight + 600 * 500, static_cast<int16_t>(-77));
        std::fill(e->m_pusMWeightPreview, e->m_pusMWeightPreview + 300 * 250, static_cast<int16_t>(55));
    }
    series.ClearManualWeightmaps();
    for (const CExposure *e : series.m_vecExposures) {
        EXPECT_TRUE(std::all_of(e->m_pusMWeight, e->m_pusMWeight + 600 * 500, [](int16_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(e->m_pusMWeightPreview, e->m_pusMWeightPreview + 300 * 250,
                                [](int16_t v) { return v == 0; }));
    }
}

TEST(ExposureSeriesQueries, LuminanceWeightsComeFromThePublishedSliders)
{
    float r0, g0, b0;
    // These weights live outside the series, so they are read first and put back at the end.
    // Otherwise later tests would work with the values set here.
    MP_UI_GetLuminanzConvRGB(&r0, &g0, &b0);
    const SSeriesSettings saved = SeriesSettings();
    CExposureSeries series(false);

    SSeriesSettings unset = saved;
    unset.luminanceSlidersSet = false;
    // A red value is given although the flag is off. If the flag were ignored, the weights would
    // change and the exact comparisons below would fail.
    unset.luminanceRed = 0.5f;
    SetSeriesSettings(unset);
    // The series is empty, so the weights cannot come from an exposure here.
    series.CreateLuminanceRGBFromMaster();
    float r, g, b;
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(g, g0);
    EXPECT_EQ(b, b0);

    SSeriesSettings set = saved;
    set.luminanceSlidersSet = true;
    // The three weights add up to 1, so scaling them to that sum would not alter them either.
    set.luminanceRed = 0.25f;
    set.luminanceGreen = 0.5f;
    set.luminanceBlue = 0.25f;
    SetSeriesSettings(set);
    series.CreateLuminanceRGBFromMaster();
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_NEAR(r, 0.25f, 1e-6f);
    EXPECT_NEAR(g, 0.5f, 1e-6f);
    EXPECT_NEAR(b, 0.25f, 1e-6f);

    SetSeriesSettings(saved);
    MP_UI_SetLuminanzConvRGB(r0, g0, b0);
}

// --- Camera profile name ---

TEST(ProfileName, NamesTheMastersCamera)
{
    struct SCase
    {
        // A maker known to the code is cut to its short name, so "SONY ERICSSON" gives "Sony".
        // Another one is kept but ends after 20 characters, as in "Zeiss Optical Instru".
        const char *maker;
        // A maker's name already in the model is not repeated, and it is found there even when the
        // maker is empty. The model ends after 25 characters, and one of a single character counts
        // as missing.
        const char *model;
        // The speed is added only when it is above 0 and there is a usable model. "Canon" with an
        // empty model stays "Canon " even at 100.
        int iso;
        const char *plain;
        // Here dots and umlauts become underscores while spaces inside the name and hyphens stay,
        // so "M.1.2" gives "M_1_2". The space left at the end by a missing model is dropped.
        const char *safe;
    };
    const SCase cases[] = {
        {"NIKON CORPORATION", "NIKON D800", 200, "Nikon D800 - ISO 200", "Nikon D800 - ISO 200"},
        {"Canon", "Canon EOS 5D Mark II", 0, "Canon EOS 5D Mark II", "Canon EOS 5D Mark II"},
        {"SONY", "DSC-RX100", 125, "Sony DSC-RX100 - ISO 125", "Sony DSC-RX100 - ISO 125"},
        {"Konica Minolta Photo Imaging, Inc.", "DiMAGE A2", 100, "Konica DiMAGE A2 - ISO 100",
         "Konica DiMAGE A2 - ISO 100"},
        {"SONY ERICSSON", "K800i", 0, "Sony K800i", "Sony K800i"},
        {"CANON", "EOS 5D", 100, "Canon EOS 5D - ISO 100", "Canon EOS 5D - ISO 100"},
        {"", "CANON EOS 5D", 0, "Canon EOS 5D", "Canon EOS 5D"},
        {"  Canon  ", "  EOS R5 ", 100, "Canon EOS R5 - ISO 100", "Canon EOS R5 - ISO 100"},
        {"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 0, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"Zeiss Optical Instrument", "X100", 0, "Zeiss Optical Instru X100", "Zeiss Optical Instru X100"},
        {"Canon", "", 100, "Canon ", "Canon"},
        {"Canon", "A", 100, "Canon ", "Canon"},
        {"X", "Y", 100, "Unknown", "Unknown"},
        {"", "", 100, "Unknown", "Unknown"},
        {"PENTAX", "PENTAX K-5 II s", 80, "Pentax K-5 II s - ISO 80", "Pentax K-5 II s - ISO 80"},
        {"Leica", "M Typ 240.1", 0, "Leica M Typ 240.1", "Leica M Typ 240_1"},
        {"Leica", "M.1.2", -1, "Leica M.1.2", "Leica M_1_2"},
        {"Canon", "Kamera Bär Ü", 50, "Canon Kamera Bär Ü - ISO 50", "Canon Kamera B_r _ - ISO 50"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.maker << " / " << c.model);
        CExposureSeries series(false);
        auto *exposure = new CExposure;
        exposure->m_sCameraMaker = QString::fromUtf8(c.maker);
        exposure->m_sCameraModel = QString::fromUtf8(c.model);
        exposure->m_iISOSpeedRatings = c.iso;
        // Only the flag is set and the series' master pointer is left alone, so the name has to be
        // found by searching the list for the flag.
        exposure->m_bMaster = true;
        series.m_vecExposures.append(exposure);
        EXPECT_EQ(series.GetProfileName(false), QString::fromUtf8(c.plain));
        EXPECT_EQ(series.GetProfileName(true), QString::fromUtf8(c.safe));
    }
}

TEST(ProfileName, WithoutMasterIsUnknown)
{
    CExposureSeries empty(false);
    EXPECT_EQ(empty.GetProfileName(false), QStringLiteral("Unknown"));

    CExposureSeries series(false);
    auto *exposure = new CExposure;
    exposure->m_sCameraMaker = QStringLiteral("Canon");
    exposure->m_sCameraModel = QStringLiteral("EOS 5D");
    // The null entry stands in front, so the search has to step over it to reach the exposure.
    series.m_vecExposures.append(nullptr);
    series.m_vecExposures.append(exposure);
    // The exposure already carries a camera name, but without the master flag it must not be used.
    EXPECT_EQ(series.GetProfileName(true), QStringLiteral("Unknown"));
    exposure->m_bMaster = true;
    EXPECT_EQ(series.GetProfileName(true), QStringLiteral("Canon EOS 5D"));
    // The null entry is taken out again, so the list holds only a real exposure when the series is
    // destroyed.
    series.m_vecExposures.removeFirst();
}

} // namespace
