// The stencil list on its own, without any widget: its 200 slots, the
// selection and the ordering by radius, deleting, collisions that search a
// stencil's source again, the best-match search of the right stencil on a
// picture with known twins, and the records it hands out and takes back.

#include "app/localedit/StencilList.h"
#include "tests/app/localedit/fakestencilview.h"
#include "tests/support/enginestart.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using testsupport::CPicture;

std::vector<SStencilData> Records(const CStencilList &list)
{
    std::vector<SStencilData> records;
    for (unsigned i = 0; i < unsigned(CStencilList::kSlots); ++i)
        records.push_back(list.GetStencilData(i));
    return records;
}

// A 256 x 256 picture of noise in which the neighbourhood of each given
// destination pixel is copied once to its twin pixel: the only place whose
// surroundings match the destination's exactly.
struct STwin
{
    int dstX, dstY, twinX, twinY;
};

CPicture TwinPicture(const std::vector<STwin> &twins)
{
    CPicture picture(256, 256);
    uint32_t state = 12345u;
    picture.fill([&](int, int, int) {
        state = state * 1664525u + 1013904223u;
        return uint16_t(state >> 16);
    });
    constexpr int kHalf = 14; // beyond the largest radius used here (12.8 pixels)
    for (const STwin &t : twins)
        for (int dy = -kHalf; dy <= kHalf; ++dy)
            for (int dx = -kHalf; dx <= kHalf; ++dx)
                for (int c = 0; c < 3; ++c)
                    picture.at(t.twinX + dx, t.twinY + dy, c) = picture.at(t.dstX + dx, t.dstY + dy, c);
    return picture;
}

Helper::SImageMetric MetricOf(CPicture &picture)
{
    return Helper::SImageMetric(picture.data(), Helper::CSize(picture.width, picture.height));
}

TEST(StencilListAlone, HoldsTwoHundredStencilsAndRefusesTheNext)
{
    CFakeStencilView view(4000, 3000);
    CStencilList list(&view);
    EXPECT_EQ(list.GetNumStencils(), 0u);
    list.SelectOther(CStencilList::kNone, true);
    list.SelectOther(5, false);
    EXPECT_FALSE(list.IsSelected()) << "without stencils nothing can be selected";

    for (unsigned i = 0; i < 200; ++i)
        ASSERT_LT(list.AddStencil(QPointF(0.001 + 0.004 * i, 0.5), StencilAt(0.5, 0.5, 0.02f)), 200u) << i;
    EXPECT_EQ(list.GetNumStencils(), 200u);
    EXPECT_TRUE(list.IsStencilValid(199));
    const std::vector<SStencilData> before = Records(list);

    EXPECT_EQ(list.AddStencil(QPointF(0.9, 0.9), StencilAt(0.5, 0.5, 0.05f)), 200u);
    EXPECT_EQ(list.GetNumStencils(), 200u);
    EXPECT_EQ(Records(list), before) << "a full list changes nothing";

    // Slot 200 does not exist: writes to it are ignored, reads give the defaults.
    list.SetStencilData(200, StencilAt(0.1, 0.1, 0.03f));
    EXPECT_FALSE(list.IsStencilValid(200));
    EXPECT_EQ(list.GetStencilData(200), SStencilData());
    EXPECT_EQ(list.Slot(200), nullptr);
    EXPECT_FALSE(list.Select(200));
    EXPECT_EQ(list.GetStencilRawData().uiCount, 200u);
    EXPECT_EQ(view.changes, 0) << "without a picture nothing is searched";
}

TEST(StencilListAlone, OrdersByRadiusAndTheSelectionTravelsWithItsStencil)
{
    CFakeStencilView view(4000, 3000);
    CStencilList list(&view);
    // Radii 0.01 (a), 0.03 (b), 0.02 (c), 0.03 (d): largest first, and of
    // the two equal ones b, which stood first, stays first.
    list.SetStencilData(0, StencilAt(0.1, 0.5, 0.01f));
    list.SetStencilData(1, StencilAt(0.2, 0.5, 0.03f));
    list.SetStencilData(2, StencilAt(0.3, 0.5, 0.02f));
    list.SetStencilData(3, StencilAt(0.4, 0.5, 0.03f));
    ASSERT_TRUE(list.Select(0));
    list.SortStencils();
    const double order[] = {0.2, 0.4, 0.3, 0.1};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetStencilData(i).dDstX, order[i]) << i;
    EXPECT_EQ(list.SelectedIdx(), 3u) << "the smallest stencil, still selected";

    // A stencil larger than all others goes to slot 0, a smaller one last;
    // the selection keeps to its stencil.
    EXPECT_EQ(list.AddStencil(QPointF(0.6, 0.5), StencilAt(0.5, 0.5, 0.04f)), 0u);
    EXPECT_EQ(list.SelectedIdx(), 4u);
    EXPECT_EQ(list.AddStencil(QPointF(0.7, 0.5), StencilAt(0.5, 0.5, 0.009f)), 5u);
    EXPECT_EQ(list.GetStencilData(0).dDstX, 0.6);
    EXPECT_EQ(list.GetStencilData(5).dDstX, 0.7);

    // Forward from the last valid slot wraps to slot 0; backward from
    // nothing selected takes the last valid slot.
    ASSERT_TRUE(list.Select(5));
    list.SelectOther(5, true);
    EXPECT_EQ(list.SelectedIdx(), 0u);
    list.Deselect();
    list.SelectOther(CStencilList::kNone, false);
    EXPECT_EQ(list.SelectedIdx(), 5u);

    // A move by one pixel on a picture 4000 pixels wide.
    const double x = list.GetStencilData(5).dDstX;
    list.MoveSelected(QPoint(1, 0));
    EXPECT_NEAR(list.GetStencilData(5).dDstX, x + 0.00025, 1e-7);
    EXPECT_EQ(list.GetStencilData(5).dSrcX, 0.5) << "only the destination moves";
}

TEST(StencilListAlone, DeletingSlotZeroOfThreeSelectsTheLastOfTheRest)
{
    CFakeStencilView view(1000, 1000);
    CStencilList list(&view);
    const double x[] = {0.2, 0.4, 0.6};
    for (unsigned i = 0; i < 3; ++i)
        list.SetStencilData(i, StencilAt(x[i], 0.5, 0.02f));
    ASSERT_TRUE(list.Select(0));
    list.DeleteSelected();
    EXPECT_EQ(list.GetNumStencils(), 2u);
    EXPECT_EQ(list.GetStencilData(0).dDstX, 0.4);
    EXPECT_EQ(list.GetStencilData(1).dDstX, 0.6);
    EXPECT_EQ(list.SelectedIdx(), 1u);
    EXPECT_EQ(view.changes, 1) << "the repaired picture is out of date";
    const SStencilRawData &raw = list.GetStencilRawData();
    EXPECT_EQ(raw.uiCount, 2u);
    EXPECT_EQ(raw.afDstX[2], 0.0f) << "the moved-down slot leaves nothing behind";

    list.Deselect();
    list.DeleteSelected();
    EXPECT_EQ(list.GetNumStencils(), 2u) << "nothing selected, nothing deleted";
    EXPECT_EQ(view.changes, 1);
}

TEST(StencilListAlone, TheSearchFindsTheTwinOfTheStencilAsked)
{
    // Stencil a (radius 0.03, 7.68 pixels) repairs (64, 64) with its twin at
    // (192, 64); stencil b (radius 0.046875, 12 pixels) repairs (64, 192)
    // with its twin at (192, 192).
    CPicture picture = TwinPicture({{64, 64, 192, 64}, {64, 192, 192, 192}});
    CFakeStencilView view(256, 256);
    view.picture = MetricOf(picture);
    CStencilList list(&view);

    EXPECT_EQ(list.AddStencil(QPointF(0.25, 0.25), StencilAt(0.5, 0.5, 0.03f, true)), 0u);
    EXPECT_EQ(list.GetStencilData(0).dSrcX, 0.75);
    EXPECT_EQ(list.GetStencilData(0).dSrcY, 0.25);
    EXPECT_TRUE(list.GetStencilData(0).bFindBestMatch);
    // The larger one is searched in slot 1 and then ordered into slot 0.
    EXPECT_EQ(list.AddStencil(QPointF(0.25, 0.75), StencilAt(0.5, 0.5, 0.046875f, true)), 0u);
    EXPECT_EQ(list.GetStencilData(0).dSrcX, 0.75);
    EXPECT_EQ(list.GetStencilData(0).dSrcY, 0.75);

    // Stencil a, now in slot 1, is searched as entry 1 of the record.
    SStencilData a = list.GetStencilData(1);
    ASSERT_EQ(a.dDstY, 0.25);
    a.dSrcX = a.dSrcY = 0.5;
    list.SetStencilData(1, a);
    const int changes = view.changes;
    list.FindBestMatch(1);
    EXPECT_EQ(list.GetStencilData(1).dSrcX, 0.75);
    EXPECT_EQ(list.GetStencilData(1).dSrcY, 0.25);
    EXPECT_EQ(view.changes, changes + 1);

    // A source placed by hand is not searched.
    a.bFindBestMatch = false;
    list.SetStencilData(1, a);
    list.FindBestMatch(1);
    EXPECT_EQ(list.GetStencilData(1).dSrcX, 0.5);
    EXPECT_EQ(view.changes, changes + 1);
}

TEST(StencilListAlone, ADestinationTouchingASourceSearchesThatSourceAgain)
{
    // Stencil j repairs (64, 64), its twin lies at (192, 64); its source
    // starts at (64, 192). A new stencil i of the same radius (12 pixels)
    // is added with its destination 24 or 25 pixels right of j's source.
    struct SCase
    {
        int gap; // pixels between j's source centre and i's destination centre
        bool findBestMatch;
        bool searched;
    };
    CPicture picture = TwinPicture({{64, 64, 192, 64}});
    for (const SCase c : {SCase{24, true, true}, SCase{25, true, false}, SCase{24, false, false}}) {
        CFakeStencilView view(256, 256);
        view.picture = MetricOf(picture);
        CStencilList list(&view);
        SStencilData j = StencilAt(0.25, 0.25, 0.046875f, c.findBestMatch);
        j.dSrcX = 0.25;
        j.dSrcY = 0.75;
        list.SetStencilData(0, j);
        list.AddStencil(QPointF((64.0 + c.gap) / 256.0, 0.75), StencilAt(0.5, 0.5, 0.046875f));
        ASSERT_EQ(list.GetNumStencils(), 2u);
        const SStencilData &after = list.GetStencilData(0);
        ASSERT_EQ(after.dDstX, 0.25) << "equal radii keep their order";
        EXPECT_EQ(after.dSrcX, c.searched ? 0.75 : 0.25) << c.gap << " " << c.findBestMatch;
        EXPECT_EQ(after.dSrcY, c.searched ? 0.25 : 0.75) << c.gap << " " << c.findBestMatch;
        EXPECT_EQ(view.changes, c.searched ? 1 : 0) << c.gap << " " << c.findBestMatch;
    }
}

TEST(StencilListAlone, TheRecordsGoOutAndComeBackUnchanged)
{
    CFakeStencilView view(1000, 800);
    CStencilList list(&view);
    SStencilData stored[3];
    stored[0] = StencilAt(0.123456789, 0.987654321, 0.0123f, true);
    stored[0].dSrcX = 0.3333333333;
    stored[0].dSrcY = 0.6666666667;
    stored[0].fOpacity = 0.25f;
    stored[1] = StencilAt(0.0, 1.0, 0.05f);
    stored[2] = StencilAt(0.5, 0.5, 0.009f);
    stored[2].dSrcX = 0.1;
    stored[2].dSrcY = 0.9;
    for (unsigned i = 0; i < 3; ++i)
        list.SetStencilData(i, stored[i]);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetStencilData(i), stored[i]) << i;

    // The engine's record: the four positions in single precision and the
    // radius, neither the flag nor the opacity; the rest all 0.
    const SStencilRawData &raw = list.GetStencilRawData();
    ASSERT_EQ(raw.uiCount, 3u);
    const float expected[3][5] = {{0.123456789f, 0.987654321f, 0.3333333333f, 0.6666666667f, 0.0123f},
                                  {0.0f, 1.0f, 0.5f, 0.5f, 0.05f},
                                  {0.5f, 0.5f, 0.1f, 0.9f, 0.009f}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(raw.afDstX[i], expected[i][0]) << i;
        EXPECT_EQ(raw.afDstY[i], expected[i][1]) << i;
        EXPECT_EQ(raw.afSrcX[i], expected[i][2]) << i;
        EXPECT_EQ(raw.afSrcY[i], expected[i][3]) << i;
        EXPECT_EQ(raw.afRadiusRel[i], expected[i][4]) << i;
    }
    for (unsigned i = 3; i < 200; ++i) {
        const float rest[] = {raw.afDstX[i], raw.afDstY[i], raw.afSrcX[i], raw.afSrcY[i], raw.afRadiusRel[i]};
        for (const float v : rest)
            ASSERT_EQ(v, 0.0f) << i;
    }

    // Held to the 1000 x 800 picture, a destination on the bottom edge
    // moves onto the last row.
    list.UpdateSlots();
    EXPECT_NEAR(list.GetStencilData(1).dDstY, 0.99875, 1e-7);
    EXPECT_EQ(list.GetStencilData(1).dDstX, 0.0);

    list.Clear();
    EXPECT_EQ(list.GetNumStencils(), 0u);
    EXPECT_EQ(list.GetStencilData(0), SStencilData());
    EXPECT_EQ(list.GetStencilRawData().uiCount, 0u);
    EXPECT_EQ(list.GetStencilRawData().afDstY[0], 0.0f);
}

} // namespace
