// The stencil window and its view, offscreen: the list operations, the zoom
// and view geometry, stencils placed with mouse events landing exactly on
// the picture pixel under the mouse at any zoom, pan and picture shape, the
// window's controls and switches, its opening and closing, damaged records,
// and the published record read from another thread while the list changes.

#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/ShortcutHelper.h"
#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/StencilCopyStage.h"
#include "app/localedit/StencilLabel.h"
#include "engine/core/MP_calc_stencil.h"
#include "tests/app/localedit/fakestencilview.h"
#include "tests/support/enginestart.h"
#include "tests/support/gui_input.h"
#include "tests/support/testpicture.h"

#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using testsupport::CPicture;

// Runs body while the window shows the picture; then the finish button.
bool RunOpen(CStencilPainter &window, CPicture &picture, const std::function<void()> &body)
{
    // Show runs its own event loop until the window closes, so the body is queued before the call
    // and runs inside it. A failed ASSERT in a body leaves only that body, and the click below
    // still ends Show. A body may also close the window itself; then there is no click.
    QTimer::singleShot(0, &window, [&] {
        body();
        if (window.isVisible())
            window.FinishButton()->click();
    });
    return window.Show(picture.data(), unsigned(picture.width), unsigned(picture.height));
}

// The view at a safe contents area of w x h view pixels.
void SizeView(CStencilLabel *view, int w, int h)
{
    // The contents area is 6 pixels smaller than the widget in both directions, so 700 x 700 of
    // contents needs a widget of 706 x 706. The fixed size keeps the window's layout from
    // stretching it.
    view->setFixedSize(w + 6, h + 6);
    view->resize(w + 6, h + 6);
}

TEST(StencilList, RawRecordDeleteAndSelection)
{
    CStencilPainter window;
    CStencilLabel *view = window.StencilLabel();
    // The destinations 0.1, 0.2 and 0.3 tell the three stencils apart after the list has changed.
    for (unsigned i = 0; i < 3; ++i)
        window.SetStencilData(i, StencilAt(0.1 * (i + 1), 0.5));
    const SStencilRawData &raw = view->GetStencilRawData();
    EXPECT_EQ(raw.uiCount, 3u);
    EXPECT_FLOAT_EQ(raw.afDstX[2], 0.3f);
    // Entries behind the count must be zero, not remains of earlier stencils.
    for (int i = 3; i < 200; ++i)
        EXPECT_EQ(raw.afDstX[i] + raw.afDstY[i] + raw.afSrcX[i] + raw.afSrcY[i] + raw.afRadiusRel[i], 0.0f);

    view->SelectOther(CStencilLabel::kNone, false);
    EXPECT_EQ(view->SelectedIdx(), 2u) << "backward from nothing: the last";
    view->SelectOther(2, true);
    EXPECT_EQ(view->SelectedIdx(), 0u) << "forward from the last wraps";
    view->DeleteSelected();
    EXPECT_EQ(view->GetNumStencils(), 2u);
    EXPECT_EQ(view->SelectedIdx(), 1u) << "deleting slot 0 selects the last of the rest";
    // The others move down by one when slot 0 goes, so the stencil at 0.2 is now in slot 0 and the
    // one at 0.3 in slot 1.
    EXPECT_FLOAT_EQ(float(view->GetStencilData(0).dDstX), 0.2f);
    EXPECT_EQ(view->GetStencilData(5).dDstX, 0.5) << "an empty slot gives the default record";
}

TEST(StencilList, SortingOrdersByRadiusAndTheSelectionTravels)
{
    CStencilPainter window;
    CStencilLabel *view = window.StencilLabel();
    window.SetStencilData(0, StencilAt(0.1, 0.1, 0.01f));
    window.SetStencilData(1, StencilAt(0.2, 0.2, 0.04f));
    window.SetStencilData(2, StencilAt(0.3, 0.3, 0.02f));
    // The smallest stencil is selected on purpose: the order becomes 0.04, 0.02, 0.01, so it
    // travels from slot 0 to slot 2 and the selected index has to go with it.
    view->Select(0);
    view->SortStencils();
    EXPECT_FLOAT_EQ(view->GetStencilData(0).fRadiusRel, 0.04f);
    EXPECT_FLOAT_EQ(view->GetStencilData(1).fRadiusRel, 0.02f);
    EXPECT_FLOAT_EQ(view->GetStencilData(2).fRadiusRel, 0.01f);
    EXPECT_EQ(view->SelectedIdx(), 2u);
}

TEST(StencilList, RecordsFromProjectsAreHeldToTheirRanges)
{
    CStencilPainter window;
    struct SCase
    {
        float radius;
        double x;
        float expectedRadius;
        double expectedX;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN ends at the lower limit of both ranges. Positions are held to 0..1 with 1.0 included;
    // the stricter limit of the last picture column belongs to the slot's Update, which needs a
    // picture size.
    for (const SCase c : {SCase{nan, std::nan(""), 0.009f, 0.0}, SCase{1e9f, 7.0, 0.05f, 1.0},
                          SCase{-3.0f, -1.0, 0.009f, 0.0}, SCase{0.03f, 0.25, 0.03f, 0.25}}) {
        SStencilData d;
        d.fRadiusRel = c.radius;
        d.dDstX = c.x;
        window.SetStencilData(0, d);
        EXPECT_FLOAT_EQ(window.GetStencilData(0).fRadiusRel, c.expectedRadius);
        EXPECT_EQ(window.GetStencilData(0).dDstX, c.expectedX);
    }
    // There are 200 slots, so 199 is the highest index. The count is 1 because each round above
    // wrote slot 0 again.
    window.SetStencilData(200, StencilAt(0.5, 0.5));
    EXPECT_EQ(window.GetNumStencils(), 1u) << "index 200 is ignored";
}

TEST(StencilList, AFullListAddsNothing)
{
    CStencilPainter window;
    for (unsigned i = 0; i < 200; ++i)
        window.SetStencilData(i, StencilAt(0.5, 0.5));
    // The returned 200 is one past the last slot and no index of a stencil.
    EXPECT_EQ(window.StencilLabel()->AddStencil(QPointF(0.2, 0.2)), 200u);
    EXPECT_EQ(window.GetNumStencils(), 200u);
    CPicture picture(300, 200, 20000);
    RunOpen(window, picture, [&] {
        // The button and the title are brought into line with the list by Update, so it comes
        // before the checks.
        window.Update();
        EXPECT_FALSE(window.NewStencilButton()->isEnabled());
        EXPECT_TRUE(window.StencilGroupBox()->title().endsWith(QStringLiteral("( 200/200 )")))
            << window.StencilGroupBox()->title().toStdString();
    });
}

TEST(StencilWindow, ClearAndOpeningWithoutAPicture)
{
    CStencilPainter window;
    window.SetStencilData(0, StencilAt(0.4, 0.4));
    // Both calls are turned down before the window opens, so no timer is needed to close it.
    EXPECT_FALSE(window.Show(nullptr, 100, 100));
    CPicture picture(10, 10);
    EXPECT_FALSE(window.Show(picture.data(), 0, 10));
    EXPECT_EQ(window.GetNumStencils(), 1u) << "the stencils stay";
    // Each switch is moved away from its default first, so that Clear has something to put back.
    window.ShowVariationButton()->setChecked(true);
    window.ShowSourcesButton()->setChecked(true);
    window.StencilsActiveButton()->setChecked(false);
    window.Clear();
    EXPECT_EQ(window.GetNumStencils(), 0u);
    EXPECT_TRUE(window.IsStencilsEnabled());
    EXPECT_FALSE(window.IsShowSources());
    EXPECT_FALSE(window.IsVariationEnabled());
    EXPECT_FLOAT_EQ(window.VariationIntensity(), 0.5f);
    SStencilRawData raw;
    // Clear also has to publish the empty list; a reader of the record would otherwise still get
    // the old stencil.
    window.GetStencilRawData(raw);
    EXPECT_EQ(raw.uiCount, 0u);
}

TEST(StencilWindow, ClosingByTheUserOrByTheProgram)
{
    CStencilPainter window;
    CPicture picture(200, 150, 30000);
    // A dialog's close button and the escape key end in reject, which here gives the same result
    // as the finish button.
    QTimer::singleShot(0, &window, [&] { window.reject(); });
    EXPECT_TRUE(window.Show(picture.data(), 200, 150)) << "the close button counts as finished";
    // CloseControlled leaves the same event loop, but Show then returns false, so the caller can
    // tell the two endings apart.
    QTimer::singleShot(0, &window, [&] { window.CloseControlled(); });
    EXPECT_FALSE(window.Show(picture.data(), 200, 150));
    // The buffer belongs to the caller and may be gone once Show has returned, so neither the
    // picture's description nor a pixmap may remain.
    EXPECT_FALSE(window.ImageMetric().IsValid()) << "the caller's picture is dropped";
    EXPECT_EQ(window.GetPixmap(0), nullptr);
}

TEST(StencilView, ZoomGeometryAnchors)
{
    struct SCase
    {
        int w, h;
        float maxFactor, enable, initial;
    };
    // Factor 1 shows the whole picture: 1200 / 6000 = 0.2 view pixels per picture pixel, and 1200
    // / 20000 = 0.06 for the wide one. The largest factor brings both to 10, as 50 * 0.2 and
    // 166.6667 * 0.06. The wide picture needs factor 5.5556 before stencils can be edited, and it
    // opens 1.1 times above that, at 6.1111.
    for (const SCase c : {SCase{6000, 4000, 50.0f, 1.0f, 1.0f}, SCase{20000, 2000, 166.6667f, 5.5555553f, 6.111111f}}) {
        CStencilPainter window;
        CPicture picture(c.w, c.h, 1000);
        RunOpen(window, picture, [&] {
            CStencilLabel *view = window.StencilLabel();
            SizeView(view, 1200, 800);
            view->CalcParam();
            EXPECT_NEAR(view->GetZoomFactorMax(), c.maxFactor, 1e-3f) << c.w;
            EXPECT_NEAR(view->CalcEnableZoomFactor(), c.enable, 1e-4f) << c.w;
            view->SetInitialZoom();
            EXPECT_NEAR(view->GetZoomFactor(), c.initial, 1e-4f) << c.w;
            EXPECT_TRUE(view->IsStencilEditEnabled());
            // The whole wide picture is below its editing threshold of 5.5556, while the threshold
            // of the other is 1.0 and is just met.
            view->SetZoomFactor(1.0f);
            view->CalcParam();
            EXPECT_EQ(view->IsStencilEditEnabled(), c.w == 6000) << c.w;
        });
    }
}

TEST(StencilView, CentreLimitsAndTheVisibleRectangle)
{
    CStencilPainter window;
    CPicture picture(600, 400, 1000);
    RunOpen(window, picture, [&] {
        CStencilLabel *view = window.StencilLabel();
        SizeView(view, 600, 400);
        view->SetZoomFactor(2.0f);
        // At factor 2 half of the picture is visible in each direction, so the centre can only lie
        // between 0.25 and 0.75 without showing space beyond the edge. The request 0.0, 1.0 is
        // held to 0.25, 0.75, and the visible part then starts at 0.0 from the left and 0.5 from
        // the top.
        view->OnSetZoomCenter(QPointF(0.0, 1.0));
        view->CalcParam();
        EXPECT_FLOAT_EQ(float(view->CenterLimits().left()), 0.25f);
        EXPECT_FLOAT_EQ(float(view->CenterLimits().right()), 0.75f);
        EXPECT_FLOAT_EQ(float(view->ZoomCenter().x()), 0.25f);
        EXPECT_FLOAT_EQ(float(view->ZoomCenter().y()), 0.75f);
        const QRectF visible = view->GetZoomRect();
        EXPECT_NEAR(visible.left(), 0.0, 1e-6);
        EXPECT_NEAR(visible.width(), 0.5, 1e-6);
        EXPECT_NEAR(visible.top(), 0.5, 1e-6);
        view->SetZoomFactor(1.0f);
        view->CalcParam();
        EXPECT_NEAR(view->GetZoomRect().width(), 1.0, 1e-6);
        // The zoom slider's scale: 0 the whole picture, 1 the largest factor.
        EXPECT_EQ(view->GetZoomStrengthRel(), 0.0f);
        view->SetZoomStrengthRel(1.0f);
        EXPECT_NEAR(view->GetZoomFactor(), view->GetZoomFactorMax(), 1e-3f);
        // A double click on the picture without a stencil shows it whole.
        TestInput::SendMouse(view, QEvent::MouseButtonDblClick, QPoint(300, 200));
        EXPECT_EQ(view->GetZoomFactor(), 1.0f);
    });
}

// Clicks a new stencil at a view point; returns the picture pixel it lands
// on, as the copy computes it.
QPoint ClickNewStencil(CStencilPainter &window, const QPoint &at)
{
    CStencilLabel *view = window.StencilLabel();
    // The button starts the new-stencil mode, the move brings the waiting stencil under the mouse,
    // the press puts it into the list and the release ends the click. The order is that of a real
    // user.
    window.NewStencilButton()->click();
    TestInput::SendMouse(view, QEvent::MouseMove, at);
    TestInput::SendMouse(view, QEvent::MouseButtonPress, at);
    TestInput::SendMouse(view, QEvent::MouseButtonRelease, at);
    // The list is ordered by size, so the new stencil may land in any slot; the selection is what
    // finds it.
    const SStencilData &d = view->GetStencilData(view->SelectedIdx());
    // The product is formed in float and cut off, not rounded, the way the copy does it. Computed
    // in double, a position close to a pixel border could give the neighbouring pixel.
    return QPoint(int(float(window.ImageMetric().m_Size.width) * float(d.dDstX)),
                  int(float(window.ImageMetric().m_Size.height) * float(d.dDstY)));
}

TEST(StencilView, AClickLandsOnThePixelUnderTheMouseAtAnyZoomPanAndShape)
{
    struct SCase
    {
        int w, h;      // a landscape, an upright (turned) and a cropped picture
        float zoom;    // of the view's zoom slider
        QPointF centre;
    };
    for (const SCase c : {SCase{900, 600, 0.0f, {0.5, 0.5}}, SCase{900, 600, 0.45f, {0.3, 0.7}},
                          SCase{600, 900, 0.6f, {0.8, 0.2}}, SCase{613, 247, 1.0f, {0.5, 0.5}},
                          SCase{613, 247, 0.3f, {0.1, 0.9}}}) {
        CStencilPainter window;
        CPicture picture(c.w, c.h);
        // The value changes by 37 per column and 91 per row, so a repair that is off by one pixel
        // shows up in the comparison.
        picture.fill([](int x, int y, int) { return uint16_t((x * 37 + y * 91) % 60000); });
        RunOpen(window, picture, [&] {
            CStencilLabel *view = window.StencilLabel();
            SizeView(view, 700, 700);
            view->SetZoomStrengthRel(c.zoom);
            view->OnSetZoomCenter(c.centre);
            window.Update();
            // At a low zoom factor editing can be off. The factor is then raised to a tenth above
            // the threshold, and Update runs again; both belong to this condition.
            if (!view->IsStencilEditEnabled())
                view->SetZoomFactor(view->CalcEnableZoomFactor() * 1.1f), window.Update();
            ASSERT_TRUE(view->IsStencilEditEnabled());
            // The area is where the whole picture would lie in view coordinates, including the
            // part outside the view. With an area 700 wide that starts at 3, the view column 350
            // in a picture of 900 columns is 347 / 700 * 900 = 446.1, so pixel 446.
            const QRectF area = view->ImageArea();
            for (const QPoint at : {QPoint(350, 350), QPoint(120, 560), QPoint(601, 77)}) {
                const double px = (at.x() - area.x()) / area.width() * c.w;
                const double py = (at.y() - area.y()) / area.height() * c.h;
                // A point beside the picture has no pixel to compare with.
                if (px < 0 || py < 0 || px >= c.w || py >= c.h)
                    continue;
                const QPoint pixel = ClickNewStencil(window, at);
                EXPECT_EQ(pixel.x(), int(px)) << c.w << " x " << c.h << " zoom " << c.zoom;
                EXPECT_EQ(pixel.y(), int(py)) << c.w << " x " << c.h << " zoom " << c.zoom;
            }
            // The published record repairs exactly there: each destination
            // centre becomes its source's centre pixel.
            SStencilRawData raw;
            window.GetStencilRawData(raw);
            ASSERT_GT(raw.uiCount, 0u);
            // The repair works in place, so it gets a copy and the original stays for the
            // comparison.
            CPicture repaired = picture;
            StencilCopyStage::Apply(&raw, QSize(c.w, c.h), repaired.data(), repaired.data());
            const unsigned last = raw.uiCount - 1; // applied last: nothing copies over its centre
            const int dx = int(float(c.w) * raw.afDstX[last]), dy = int(float(c.h) * raw.afDstY[last]);
            const int sx = int(float(c.w) * raw.afSrcX[last]), sy = int(float(c.h) * raw.afSrcY[last]);
            // Only circles that are clearly apart are compared: two radii plus 2 pixels for
            // rounding. At radius 0.025 on 900 x 600 that is 2 * 15 + 2 = 32 pixels. Closer
            // together, the copy could change its own source.
            if (std::hypot(dx - sx, dy - sy) > 2.0 * raw.afRadiusRel[last] * std::min(c.w, c.h) + 2) {
                EXPECT_EQ(repaired.at(dx, dy, 0), picture.at(sx, sy, 0));
            }
        });
    }
}

TEST(StencilView, ALargerNewStencilMovesToSlotZeroAndFollowsTheMouse)
{
    CStencilPainter window;
    window.SetStencilData(0, StencilAt(0.2, 0.2, 0.01f));
    window.SetStencilData(1, StencilAt(0.8, 0.8, 0.012f));
    CPicture picture(800, 800, 25000);
    RunOpen(window, picture, [&] {
        CStencilLabel *view = window.StencilLabel();
        SizeView(view, 700, 700);
        view->SetZoomFactor(1.0f);
        window.Update();
        ASSERT_TRUE(view->IsStencilEditEnabled());
        window.NewStencilButton()->click();
        TestInput::SendMouse(view, QEvent::MouseMove, QPoint(350, 350));
        TestInput::SendMouse(view, QEvent::MouseButtonPress, QPoint(350, 350));
        // The new stencil has the template's radius 0.025, larger than 0.012 and 0.01, so it is
        // sorted to the front while the button is still down. The selection must already point to
        // slot 0, or the drag that follows would move another stencil.
        EXPECT_EQ(view->SelectedIdx(), 0u);
        EXPECT_FLOAT_EQ(view->GetStencilData(0).fRadiusRel, 0.025f);
        TestInput::SendMouse(view, QEvent::MouseMove, QPoint(420, 350));
        TestInput::SendMouse(view, QEvent::MouseButtonRelease, QPoint(420, 350));
        // The stored position is a fraction of the picture; GetImagePos turns it into view pixels,
        // to be compared with the mouse.
        const QPointF moved = view->GetImagePos(QPointF(view->GetStencilData(0).dDstX, view->GetStencilData(0).dDstY));
        EXPECT_NEAR(moved.x(), 420.0, 1.5);
        EXPECT_FALSE(window.IsNewStencil()) << "the click ends the new-stencil mode";
        EXPECT_TRUE(window.DeleteButton()->isEnabled());
    });
}

TEST(StencilView, TheSourceIsSearchedForWhereTheDestinationEndsUp)
{
    // A click searches at the click; a drag after the click searches again
    // at the release, where the destination then lies.
    CStencilPainter window;
    CPicture picture(500, 400);
    // The product term keeps the pattern from repeating. Without it, a place 71 columns to the
    // right and 131 rows up would be exactly equal, since 71 * 131 - 131 * 71 = 0, and the best
    // match would not be unique.
    picture.fill([](int x, int y, int c) { return uint16_t((x * 131 + y * 71 + c * 977 + (x * y) % 97) % 65536); });
    RunOpen(window, picture, [&] {
        CStencilLabel *view = window.StencilLabel();
        SizeView(view, 700, 700);
        view->SetZoomFactor(1.5f);
        window.Update();
        ASSERT_TRUE(view->IsStencilEditEnabled());
        // Repeats the search on the published record with the engine's own function, so the result
        // can be compared exactly instead of with a tolerance.
        const auto expected = [&](const SStencilData &d) {
            const SStencilRawData &raw = view->GetStencilRawData();
            float x = -1, y = -1;
            unsigned entry = 0;
            // The record stores floats, so the slot's double has to be narrowed before the two can
            // be equal.
            while (entry < raw.uiCount && raw.afDstX[entry] != float(d.dDstX))
                ++entry;
            EXPECT_EQ(MP_MT_StencilFindBestMatch(int(raw.uiCount), int(entry), raw.afDstX, raw.afDstY, raw.afRadiusRel,
                                                 500, 400, picture.data(), &x, &y),
                      0);
            return QPointF(x, y);
        };
        const QRectF area = view->ImageArea();
        const QPoint a(int(area.x() + area.width() * 0.3), int(area.y() + area.height() * 0.4));
        ClickNewStencil(window, a);
        // A copy, because the list changes when the next stencil is added.
        const SStencilData clicked = view->GetStencilData(0);
        EXPECT_TRUE(clicked.bFindBestMatch);
        EXPECT_EQ(QPointF(float(clicked.dSrcX), float(clicked.dSrcY)), expected(clicked));

        window.NewStencilButton()->click();
        const QPoint b(int(area.x() + area.width() * 0.7), int(area.y() + area.height() * 0.6));
        TestInput::SendMouse(view, QEvent::MouseMove, b);
        TestInput::SendMouse(view, QEvent::MouseButtonPress, b);
        // The button is still down, so this move drags the stencil just placed. A source left over
        // from the search at the press would belong to b and not to the final place.
        TestInput::SendMouse(view, QEvent::MouseMove, b + QPoint(40, 25));
        TestInput::SendMouse(view, QEvent::MouseButtonRelease, b + QPoint(40, 25));
        const SStencilData &dragged = view->GetStencilData(view->SelectedIdx());
        EXPECT_NEAR(view->GetImagePos(QPointF(dragged.dDstX, dragged.dDstY)).x(), b.x() + 40, 1.5);
        EXPECT_EQ(QPointF(float(dragged.dSrcX), float(dragged.dSrcY)), expected(dragged));
    });
}

TEST(StencilWindow, CommandsOnTheSelectedStencil)
{
    CStencilPainter window;
    // The answer false switches the safety question off; without it a message box would wait for a
    // user.
    window.SetAskBeforeDeleting([] { return false; });
    window.SetStencilData(0, StencilAt(0.3, 0.3, 0.02f));
    window.SetStencilData(1, StencilAt(0.7, 0.7, 0.02f));
    CPicture picture(600, 600);
    picture.fill([](int x, int y, int c) { return uint16_t((x * 97 + y * 31 + c * 7) % 65536); });
    RunOpen(window, picture, [&] {
        CStencilLabel *view = window.StencilLabel();
        SizeView(view, 700, 700);
        window.Update();
        view->Select(1);
        // The buttons follow the selection only after an Update.
        window.Update();
        EXPECT_TRUE(window.BestMatchButton()->isEnabled()) << "its search is off";
        // A size step changes the template and the selected stencil, which
        // searches its source again.
        const float before = window.NewStencilData().fRadiusRel;
        // The larger radius can change the order of the list, so from here on the stencil is
        // looked up through the selected index each time and not as slot 1.
        window.OnSizePlus();
        EXPECT_GT(window.NewStencilData().fRadiusRel, before);
        EXPECT_GT(view->GetStencilData(view->SelectedIdx()).fRadiusRel, 0.02f);
        EXPECT_TRUE(view->GetStencilData(view->SelectedIdx()).bFindBestMatch);
        // A keyboard move by 10 picture pixels to the right.
        const double x = view->GetStencilData(view->SelectedIdx()).dDstX;
        window.OnMoveStencil(9);
        // Step 9 is 10 columns of 600, which is 0.016667 of the width.
        EXPECT_NEAR(view->GetStencilData(view->SelectedIdx()).dDstX, x + 10.0 / 600.0, 1e-6);
        // Deleting without the safety question.
        window.DeleteButton()->click();
        EXPECT_EQ(window.GetNumStencils(), 1u);
        window.DeleteAllButton()->click();
        EXPECT_EQ(window.GetNumStencils(), 0u);
        EXPECT_FALSE(window.DeleteAllButton()->isEnabled());
    });
}

TEST(StencilWindow, TheVariationViewReplacesOnlyTheRepairedPicture)
{
    CStencilPainter window;
    CPicture picture(300, 200, 30000);
    for (int c = 0; c < 3; ++c)
        picture.at(150, 100, c) = 0;
    RunOpen(window, picture, [&] {
        // The images are taken before the click and keep the old pixels, whatever the window does
        // with its pixmaps afterwards.
        const QImage repaired = window.GetPixmap(0)->toImage();
        const QImage untouched = window.GetPixmap(1)->toImage();
        window.ShowVariationButton()->click();
        EXPECT_TRUE(window.IsVariationEnabled());
        EXPECT_NE(window.GetPixmap(0)->toImage(), repaired);
        EXPECT_EQ(window.GetPixmap(1)->toImage(), untouched);
        // Index 0 is the repaired picture and 1 the untouched one; there is no third.
        EXPECT_EQ(window.GetPixmap(2), nullptr);
    });
}

TEST(StencilWindow, ThePublishedRecordIsReadWhileTheListChanges)
{
    // A batch run reads the record on its own thread while the user edits.
    CStencilPainter window;
    std::atomic<bool> stop{false};
    // Failures are counted on the reader's thread and checked on the main one after the join.
    std::atomic<int> inconsistent{0};
    std::thread reader([&] {
        SStencilRawData raw;
        CPicture picture(64, 48, 1000);
        while (!stop.load()) {
            // The reader works on its own copy, so the list may change as soon as this call has
            // returned.
            window.GetStencilRawData(raw);
            // The batch run's stencil stage on its copy.
            StencilCopyStage::Apply(&raw, QSize(64, 48), picture.data(), picture.data());
            if (raw.uiCount > 200u)
                ++inconsistent;
            // The writer gives each stencil the same x and y, so an entry in which they differ was
            // copied halfway through a change. The second bound keeps the index inside the arrays
            // even if the count is wrong.
            for (unsigned i = 0; i < raw.uiCount && i < 200u; ++i)
                if (raw.afDstX[i] != raw.afDstY[i])
                    ++inconsistent;
        }
    });
    for (int round = 0; round < 200; ++round) {
        const double v = 0.001 * round;
        window.SetStencilData(unsigned(round % 200), StencilAt(v, v));
        // Clears after rounds 49, 99, 149 and 199, so that the reader also meets a list that
        // shrinks.
        if (round % 50 == 49)
            window.Clear();
    }
    stop = true;
    // The reader uses the window, so it has to end before the window is destroyed.
    reader.join();
    EXPECT_EQ(inconsistent.load(), 0);
}

TEST(StencilWindow, OutsideTheWindowOnlyTheZoomShortcutsAct)
{
    CStencilPainter window;
    CShortcutHelper shortcuts(QStringLiteral(ACUTIX_TEST_SOURCE_DIR "/resources/settings/shortcuts.ini"));
    window.CreateShortcuts(&shortcuts);
    ASSERT_NE(window.ZoomInShortcut(), nullptr);
    ASSERT_NE(window.NewStencilShortcut(), nullptr);
    ASSERT_NE(window.MoveShortcut(11), nullptr);
    EXPECT_EQ(window.MoveShortcut(8)->key(), QKeySequence(Qt::CTRL | Qt::Key_Left));
    // Holding the key down gives one step and not a series of them.
    EXPECT_FALSE(window.MoveShortcut(0)->autoRepeat());
    // The window has not been shown, so this puts the shortcuts into their state for a closed
    // window. A shortcut whose signals are blocked reports no key press.
    window.UpdateControls();
    EXPECT_FALSE(window.ZoomInShortcut()->signalsBlocked());
    for (QShortcut *s : {window.NewStencilShortcut(), window.EnableStencilsShortcut(), window.SizePlusShortcut(),
                         window.MoveShortcut(4)})
        EXPECT_TRUE(s->signalsBlocked()) << s->key().toString().toStdString();
    // The helper was declared after the window and is therefore destroyed before it; the window is
    // given null while the helper still exists.
    window.CreateShortcuts(nullptr);
}

} // namespace
