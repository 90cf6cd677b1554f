// The panorama viewer: the view size for a screen, the motion of one frame
// (drag, wheel, damping, pitch limit, zoom, tour) as plain arithmetic, the
// inversion settings in "panorama.ini", closing twice, and the viewer run
// from its action (which is in no menu) on an open document.

#include "app/mainwindow/orvpanoramaview.h"

#include "app/tools/orvstatistic.h"
#include "engine/core/inifile.h"
#include "previewfixture.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace panorama_test {

TEST(PanoramaMotion, TheViewFitsTheScreen)
{
    // Each expected height is half its width, and 1728 and 3456 are 0.9 of their screens' widths.
    // At 1000x400 a factor of 0.9 would need a height of 450 and 0.85 still 425, so the third row
    // is reached at about 0.8. The width is not the bare product: 0.9 x 800 is 720, but 704 is
    // expected.
    const struct
    {
        int screenWidth, screenHeight, width, height;
    } rows[] = {
        {1920, 1080, 1728, 864},
        {800, 600, 704, 352},
        // Too low for half the width: the factor goes down twice, in single
        // precision (0.79999995 x 1000 = 799).
        {1000, 400, 768, 384},
        {3840, 2160, 3456, 1728},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.screenWidth);
        EXPECT_EQ(PanoramaViewSize(row.screenWidth, row.screenHeight), QSize(row.width, row.height));
    }
}

TEST(PanoramaMotion, TheWheelSetsTheTargetZoomWithinItsLimits)
{
    // The new target is the current zoom times (1 + 0.004 x delta): 1.3 x 1.48 = 1.924 and 1.0 x
    // 0.52 = 0.52. The last two rows would come to 13.78 and 0.052 and are held at the limits 5.0
    // and 0.5.
    const struct
    {
        qint32 delta;
        float zoom, target;
    } rows[] = {
        {120, 1.3f, 1.924f},
        {-120, 1.0f, 0.52f},
        {2400, 1.3f, 5.0f},
        {-240, 1.3f, 0.5f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.delta);
        SPanoramaMotion motion;
        // The zoom set here differs from the default target of 1.0, so the first row also shows
        // that a wheel step starts from the zoom on screen and not from the earlier target.
        motion.m_fZoom = row.zoom;
        motion.m_bAutomatic = true;
        motion.Wheel(row.delta);
        EXPECT_NEAR(motion.m_fTargetZoom, row.target, 1e-4f);
        // Turning the wheel takes control from the tour, which is why the tour was switched on
        // before the call.
        EXPECT_FALSE(motion.m_bAutomatic);
    }
}

TEST(PanoramaMotion, ADragSetsTurningSpeeds)
{
    // A vertical drag counts twice as much as a horizontal one: 75 pixels down give the same 0.02
    // as 150 pixels across, with the opposite sign. At zoom 4 the same drag turns half as fast, so
    // that a magnified picture stays controllable. An inversion flips the sign of its own axis and
    // leaves the other alone.
    const struct
    {
        qint32 dx, dy;
        float zoom;
        bool invertHorizontal, invertVertical;
        float speedX, speedY;
    } rows[] = {
        {150, 0, 1.0f, false, false, 0.02f, 0.0f},
        {150, 0, 1.0f, true, false, -0.02f, 0.0f},
        {0, 75, 1.0f, false, false, 0.0f, -0.02f},
        {0, 75, 1.0f, false, true, 0.0f, 0.02f},
        {150, 0, 4.0f, false, false, 0.01f, 0.0f},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << " " << row.dy << " " << row.zoom);
        SPanoramaMotion motion;
        motion.m_fZoom = row.zoom;
        motion.m_bMouseHorizontalInvert = row.invertHorizontal;
        motion.m_bMouseVertikalInvert = row.invertVertical;
        motion.m_bAutomatic = true;
        motion.Drag(row.dx, row.dy);
        EXPECT_NEAR(motion.m_fSpeedX, row.speedX, 1e-7f);
        EXPECT_NEAR(motion.m_fSpeedY, row.speedY, 1e-7f);
        EXPECT_FALSE(motion.m_bAutomatic);
    }
}

TEST(PanoramaMotion, ThePitchStaysWithinItsLimitsAndStopsThere)
{
    for (const float speed : {0.5f, -0.5f}) {
        SCOPED_TRACE(speed);
        SPanoramaMotion motion;
        for (int frame = 0; frame < 50; ++frame) {
            // The speed is set again before each frame, because damping lowers it and reaching the
            // limit clears it. Without this the pitch might come to rest before the limit.
            motion.m_fSpeedY = speed;
            motion.Advance(30.0f);
            EXPECT_LE(std::fabs(motion.m_fPitch), SPanoramaMotion::kPitchLimit);
        }
        // The comparison is exact because the pitch is set to the limit itself, with the sign of
        // the motion, and is not merely brought near it. The speed must be zero there too, or the
        // view would keep pushing against the limit and not become idle.
        EXPECT_EQ(motion.m_fPitch, std::copysign(SPanoramaMotion::kPitchLimit, speed));
        EXPECT_EQ(motion.m_fSpeedY, 0.0f);
    }
}

TEST(PanoramaMotion, DampingAndZoomFollowTheIntervalWithoutOvershooting)
{
    SPanoramaMotion motion;
    motion.m_fSpeedX = 0.02f;
    motion.Advance(30.0f);
    // The yaw moves by the speed as it was before damping: -1.57 + 0.02. After that the speed
    // loses a twentieth (0.02 to 0.019), and the zoom covers a tenth of its way from 1.3 to the
    // target 1.0, which is 0.03.
    EXPECT_NEAR(motion.m_fYaw, -1.57f + 0.02f, 1e-6f);
    EXPECT_NEAR(motion.m_fSpeedX, 0.019f, 1e-7f);
    EXPECT_NEAR(motion.m_fZoom, 1.3f - 0.03f, 1e-6f);

    // One frame of 60 ms moves as two of 30 ms would start to.
    SPanoramaMotion twice;
    twice.m_fSpeedX = 0.02f;
    twice.Advance(60.0f);
    // The speed is scaled by the interval, 60 / 30 x 0.02 = 0.04. Two separate frames of 30 ms
    // would give 0.02 + 0.019 = 0.039, since the second one starts from the damped speed.
    EXPECT_NEAR(twice.m_fYaw, -1.57f + 0.04f, 1e-6f);

    // A very slow first frame: the turn stops and the zoom arrives, neither
    // swings past.
    SPanoramaMotion slow;
    slow.m_fSpeedX = 0.02f;
    // 1500 ms are 50 frames of 30 ms. Scaled without a bound, the damping would take 50 x 0.05 =
    // 2.5 times the speed and reverse the turn, and the zoom would go 50 x 0.1 = 5 times the
    // distance to its target. Both must be cut off at exactly the end value.
    slow.Advance(1500.0f);
    EXPECT_EQ(slow.m_fSpeedX, 0.0f);
    EXPECT_EQ(slow.m_fZoom, 1.0f);
    EXPECT_FALSE(slow.IsIdle()); // a redraw is still asked for
    // Being idle needs the redraw flag cleared as well as the motion at rest, so the last position
    // still gets drawn before the frames can stop.
    slow.m_bRedraw = false;
    EXPECT_TRUE(slow.IsIdle());
}

TEST(PanoramaMotion, TheTourStepsByFourAndKeepsThePitchLow)
{
    SPanoramaMotion motion;
    motion.m_bAutomatic = true;
    for (int frame = 1; frame <= 100; ++frame) {
        motion.Advance(30.0f);
        EXPECT_EQ(motion.m_iAutoStep, 4 * frame);
        // The small allowance covers single precision rounding at the peak of the tour's up and
        // down movement.
        EXPECT_LE(std::fabs(motion.m_fPitch), 0.24f + 1e-6f);
    }
    motion.Reset();
    EXPECT_FALSE(motion.m_bAutomatic);
    // A reset ends the tour and restores yaw and zoom but keeps the step counter: 100 frames x 4 =
    // 400 is still there, so the tour is not rewound.
    EXPECT_EQ(motion.m_iAutoStep, 400);
    EXPECT_EQ(motion.m_fYaw, -1.57f);
    EXPECT_EQ(motion.m_fZoom, 1.3f);
}

class PanoramaViewTest : public ::testing::Test
{
protected:
    // As a fixture member it exists before a test body builds its views and outlives them, so
    // settings read on showing or written on closing meet the same temporary home.
    CTemporaryHome m_Home;
};

TEST_F(PanoramaViewTest, ClosingTwiceDeletesTheTimerOnceAndTheFrameTimeIsMeasured)
{
    OrvPanoramaView view;
    // The size comes from the full geometry of the primary screen, not from the area left free by
    // panels.
    EXPECT_EQ(view.ViewSize(), PanoramaViewSize(QGuiApplication::primaryScreen()->geometry().width(),
                                                QGuiApplication::primaryScreen()->geometry().height()));
    EXPECT_EQ(view.FrameTimer(), nullptr);
    view.show();
    ASSERT_NE(view.FrameTimer(), nullptr);
    EXPECT_TRUE(view.FrameTimer()->isActive());
    // Without a picture nothing is drawn, but the frame is timed.
    EXPECT_LT(view.m_pLabel->m_fFrameTime, 1000.0f);
    // The pause to the next frame grows with the measured cost of the last one, so slow drawing
    // leaves time for input: a frame of 10 ms gives 1.5 x 10 + 1 = 16 ms.
    EXPECT_FLOAT_EQ(view.FrameInterval(), 1.5f * view.m_pLabel->m_fFrameTime + 1.0f);
    EXPECT_TRUE(view.m_pLabel->pixmap().isNull());
    view.done(0);
    EXPECT_EQ(view.FrameTimer(), nullptr);
    // The first close has already removed the timer, so a second one must cope with a null
    // pointer.
    view.CloseControlled();
    EXPECT_EQ(view.FrameTimer(), nullptr);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(PanoramaViewTest, TheInversionsAreKeptInPanoramaIni)
{
    {
        // The inner scope destroys the first view before the file is read and the second view is
        // built, so the setting can reach the second view through the file alone.
        OrvPanoramaView view;
        view.show();
        view.m_pMouseVertikalInvertButton->click();
        EXPECT_TRUE(view.m_Motion.m_bMouseVertikalInvert);
        view.done(0);
    }
    CIniFile ini;
    ASSERT_TRUE(ini.Read(OrvPanoramaView::SettingsFile()));
    EXPECT_EQ(ini.Value(QStringLiteral("mousevertikalinvert")).toString(), QStringLiteral("true"));
    // The setting that was not touched is written too, as the text "false".
    EXPECT_EQ(ini.Value(QStringLiteral("mousehorizontalinvert")).toString(), QStringLiteral("false"));

    OrvPanoramaView next;
    // The file is read on showing, not in the constructor: the button of a view that was built but
    // not yet shown is still unchecked.
    EXPECT_FALSE(next.m_pMouseVertikalInvertButton->isChecked());
    next.show();
    EXPECT_TRUE(next.m_pMouseVertikalInvertButton->isChecked());
    EXPECT_TRUE(next.m_Motion.m_bMouseVertikalInvert);
    EXPECT_FALSE(next.m_Motion.m_bMouseHorizontalInvert);
    next.done(0);
}

class PanoramaWindowTest : public previewfixture::PreviewWindowTest
{
};

TEST_F(PanoramaWindowTest, TheActionRunsTheViewerOnTheOpenDocument)
{
    OrvMainWindow &window = *m_pWindow;
    ASSERT_NE(window.m_pPanoramaView, nullptr);
    EXPECT_EQ(window.m_pPanoramaView->objectName(), QStringLiteral("panorama_window"));
    EXPECT_EQ(window.m_pPanoramaView->parent(), &window);
    // In no menu and without a key.
    for (QAction *menu : window.menuBar()->actions()) {
        // This has to be a fatal check, since the next line follows the pointer.
        ASSERT_NE(menu->menu(), nullptr);
        EXPECT_FALSE(menu->menu()->actions().contains(window.m_pPanoramaViewAct));
    }
    EXPECT_TRUE(window.m_pPanoramaViewAct->shortcut().isEmpty());
    EXPECT_FALSE(window.m_pPanoramaViewAct->isEnabled());

    OpenDocument();
    SelectPreset(0);
    int width = 0;
    int height = 0;
    // The viewer needs a rendered result. The action states are then brought up to date by hand,
    // so the check does not depend on when the window would do it.
    ASSERT_NE(window.GetActualResultBuffer(&width, &height), nullptr);
    window.UpdateActionStates();
    ASSERT_TRUE(window.m_pPanoramaViewAct->isEnabled());
    OrvPanoramaView *view = window.m_pPanoramaView;
    ASSERT_NE(window.m_pOrvStatistic, nullptr);
    // The counter is read before the run, so the later check compares a difference of one and not
    // a fixed total.
    const int opened = window.m_pOrvStatistic->Value(QStringLiteral("m_iPanoramaViewerOpened"));
    // This moves the target zoom away from 1.0. Without it the check after the new project would
    // pass even if nothing were reset.
    view->wheelZoom(240);
    bool shown = false;
    bool drawn = false;
    // Triggering the action blocks in the modal viewer until it is closed. The timer is therefore
    // set beforehand and fires inside the viewer's own event loop, where the exit button ends it.
    // The locals captured by reference are still alive, as the call has not returned.
    QTimer::singleShot(0, view, [&] {
        shown = view->isVisible() && view->isModal();
        drawn = !view->m_pLabel->pixmap().isNull();
        view->m_pExitButton->click();
    });
    window.m_pPanoramaViewAct->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iPanoramaViewerOpened")), opened + 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->FrameTimer(), nullptr);

    // A new project brings the default view back.
    EXPECT_NE(view->m_Motion.m_fTargetZoom, 1.0f);
    // Closing the viewer has kept the changed zoom, as the check above shows, so it is the new
    // project that restores target zoom and yaw.
    window.newProject();
    EXPECT_EQ(view->m_Motion.m_fTargetZoom, 1.0f);
    EXPECT_EQ(view->m_Motion.m_fYaw, -1.57f);
}

} // namespace panorama_test
