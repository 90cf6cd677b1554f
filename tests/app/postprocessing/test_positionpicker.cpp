// The position picker through its public behaviour: limits per mode, the
// mouse in the box, spin boxes, box size, shapes, picking from the preview,
// curve presets and curve files.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/globalstate.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvpreviewlabel.h"
#include "tests/support/engineheld.h"
#include "tests/support/fakedockhost.h"
#include "model/exposureseries.h"
#include "tests/support/messageboxes.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>

#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <memory>

namespace {

using Picker = OrvPositionPicker;

// QTest takes a null point for the centre, so presses at (0, 0) are sent here.
void Press(QWidget *pWidget, Qt::MouseButton button, QPoint at)
{
    // The same button is given as the pressed button and as the held state, as for a real first
    // press. sendEvent delivers at once and does not take ownership, so the event can live on the
    // stack and its effects can be checked as soon as Press returns.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), pWidget->mapToGlobal(QPointF(at)), button, button, {});
    QApplication::sendEvent(pWidget, &event);
}

// The picker gets no parent, so the returned pointer is its sole owner and a test can pick the
// moment of teardown with reset(). The family decides which combo a curve test works with:
// m_pGradationCombo for the default, m_pEffectCombo for eSplineEffect.
std::unique_ptr<Picker> Make(Picker::EMode mode, Picker::ESplineMode family = Picker::eSplineGradation)
{
    return std::make_unique<Picker>(mode, QStringLiteral("Punkt"), nullptr, family);
}

TEST(PositionPickerLabel, ReportsPositionRelativeToItsSizeClampedToOne)
{
    OrvPositionPickerLabel label;
    // The reported fractions are relative to the label's size, so the size must be fixed before
    // the first press. The expected values below all divide by 262.
    label.setFixedSize(262, 262);
    QSignalSpy press(&label, &OrvPositionPickerLabel::mousePress);
    QSignalSpy drag(&label, &OrvPositionPickerLabel::mouseDrag);
    QSignalSpy move(&label, &OrvPositionPickerLabel::mouseMove);
    Press(&label, Qt::LeftButton, QPoint(0, 0));
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(261, 261));
    ASSERT_EQ(press.size(), 2);
    EXPECT_EQ(press[0][0].toFloat(), 0.0f);
    // The divisor is the full width, not the width minus one: the last pixel, 261, gives 261 /
    // 262, about 0.996, and not 1.
    EXPECT_EQ(press[1][0].toFloat(), 261.0f / 262.0f);
    EXPECT_EQ(press[1][1].toFloat(), 261.0f / 262.0f);

    struct Case { Qt::MouseButtons buttons; QPoint at; bool isDrag; float fx, fy; };
    // The held buttons decide the signal: with the left one among them it is a drag, otherwise a
    // plain move, even with the right one down. Positions outside the box are clamped per axis: x
    // 131 gives 131 / 262 = 0.5, x -40 gives 0, and y 500, about 1.9 box heights, gives 1.
    const Case cases[] = {
        {Qt::NoButton, {131, 0}, false, 0.5f, 0.0f},
        {Qt::RightButton, {131, 0}, false, 0.5f, 0.0f},
        {Qt::LeftButton | Qt::RightButton, {-40, 500}, true, 0.0f, 1.0f},
        {Qt::LeftButton, {600, -3}, true, 1.0f, 0.0f},
    };
    for (const Case &c : cases) {
        // Both spies are emptied so that the counts below belong to this case alone.
        move.clear();
        drag.clear();
        // A move event has no button of its own, so that argument is NoButton. The state of the
        // mouse travels in the held buttons that follow it.
        QMouseEvent event(QEvent::MouseMove, QPointF(c.at), QPointF(c.at), Qt::NoButton, c.buttons, {});
        QApplication::sendEvent(&label, &event);
        QSignalSpy &spy = c.isDrag ? drag : move;
        ASSERT_EQ(spy.size(), 1);
        // The other signal has to stay silent, or a drag would also be handled as a hover.
        EXPECT_EQ((c.isDrag ? move : drag).size(), 0);
        EXPECT_FLOAT_EQ(spy[0][0].toFloat(), c.fx);
        EXPECT_FLOAT_EQ(spy[0][1].toFloat(), c.fy);
    }
    // The height the picker gives it later is the new reference.
    label.setFixedSize(262, 196);
    press.clear();
    // 98 / 196 is 0.5. A label that still divided by its first height would report 98 / 262, about
    // 0.374.
    Press(&label, Qt::LeftButton, QPoint(0, 98));
    EXPECT_FLOAT_EQ(press[0][1].toFloat(), 0.5f);
}

TEST(RadarLabel, AnyPressIsOneClickReleaseNothing)
{
    _QRadarLabel label;
    label.resize(100, 100);
    QSignalSpy clicked(&label, &_QRadarLabel::clicked);
    // The middle button shows that the click is not tied to the left one. The release that follows
    // must not raise the count to two.
    QTest::mousePress(&label, Qt::MiddleButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(PositionPicker, ButtonsCarryTheirIcons)
{
    auto point = Make(Picker::ePoint);
    auto colour = Make(Picker::eColor);
    auto curve = Make(Picker::eSpline);
    // Three modes are needed to reach the six buttons: the position button in point mode, the
    // pipette in colour mode and the clipboard and file buttons in curve mode. The tooltip names
    // the button when a check fails.
    for (QPushButton *pButton : {point->m_pPositionButton, colour->m_pPipetteButton, curve->m_pToClipboardButton,
                                 curve->m_pFromClipboardButton, curve->m_pSaveButton, curve->m_pLoadButton}) {
        ASSERT_NE(pButton, nullptr);
        EXPECT_FALSE(pButton->icon().isNull()) << pButton->toolTip().toStdString();
    }
}

TEST(PositionPicker, ClampMinDistPerMode)
{
    struct Case { Picker::EMode mode; unsigned point; float x, y; float wantX, wantY; };
    // Others: line (0.5, 0.5)/(0.2, 0.2); triangle adds (0.8, 0.2); curve as linear.
    const Case cases[] = {
        {Picker::eTwoPoints, 1, 0.55f, 0.5f, 0.2f, 0.2f},   // 0.05 away: refused
        {Picker::eTwoPoints, 1, 0.551f, 0.5f, 0.551f, 0.5f}, // 0.051: taken
        {Picker::eThreePoints, 2, 0.5f, 0.55f, 0.8f, 0.2f},
        {Picker::eThreePoints, 2, 0.5f, 0.551f, 0.5f, 0.551f},
        {Picker::eSpline, 3, 0.45f, 0.3f, 0.45f, 0.3f},  // exactly x(2) + 0.05: taken
        {Picker::eSpline, 3, 0.44f, 0.3f, 0.6f, 0.3f},   // left of x(2) + 0.05: x kept, y follows
        {Picker::eSpline, 3, 0.451f, 0.3f, 0.451f, 0.3f},
        {Picker::eSpline, 0, 0.3f, 0.7f, 0.0f, 0.7f},    // the ends keep x 0 and 1
        {Picker::eSpline, 5, 0.97f, 0.2f, 1.0f, 0.2f},
        {Picker::eColor, 0, 1.5f, 0.5f, 1.0f, 0.5f},      // onto the rim on its ray
        {Picker::eColor, 0, 0.0f, 0.0f, 0.5f - 0.5f / std::sqrt(2.0f), 0.5f - 0.5f / std::sqrt(2.0f)},
        {Picker::ePoint, 0, 1.7f, -2.0f, 1.7f, -2.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " point " << c.point << " x " << c.x);
        auto picker = Make(c.mode);
        picker->SetPos(0.2f, 0.2f, 0);
        picker->SetPos(0.5f, 0.5f, 1);
        picker->SetPos(0.8f, 0.2f, 2);
        // The common positions are swapped for the line, which puts point 0 at (0.5, 0.5). The
        // proposals for point 1 are measured against it, while point 1 itself rests at (0.2, 0.2),
        // the place a refusal returns to.
        if (c.mode == Picker::eTwoPoints) {
            picker->SetPos(0.5f, 0.5f, 0);
            picker->SetPos(0.2f, 0.2f, 1);
        }
        // Point 0 moves onto point 1 at (0.5, 0.5), so a proposal for point 2 near that spot is
        // too close to both. Its own place stays (0.8, 0.2).
        if (c.mode == Picker::eThreePoints)
            picker->SetPos(0.5f, 0.5f, 0);
        // The curve becomes the diagonal with steps of 0.2. Point 3 then sits at x 0.6 between
        // neighbours at 0.4 and 0.8, so its lowest allowed x is 0.45; at 0.44 x goes back to 0.6
        // while the new y of 0.3 is still taken.
        if (c.mode == Picker::eSpline)
            for (unsigned i = 0; i < 6; ++i)
                picker->SetPos(0.2f * i, 0.2f * i, i);
        float x = c.x, y = c.y;
        picker->ClampMinDist(x, y, c.point);
        // A tolerance is needed because 0.2f * i and the projection onto the rim both round.
        EXPECT_NEAR(x, c.wantX, 1e-6f);
        EXPECT_NEAR(y, c.wantY, 1e-6f);
    }
}

TEST(PositionPicker, DragFollowsReleaseSignalsOnlyWithGrabbedPoint)
{
    auto picker = Make(Picker::eThreePoints);
    picker->SetPos(0.2f, 0.2f, 0);
    picker->SetPos(0.5f, 0.5f, 1);
    picker->SetPos(0.8f, 0.2f, 2);
    QSignalSpy updated(picker.get(), &Picker::valueUpdated);
    // A move without a held button selects the point under the mouse. (0.9, 0.9) is far from the
    // three points, so nothing is selected and the drag and release after it must neither move a
    // point nor signal.
    picker->mouseMove(0.9f, 0.9f);
    picker->mouseDrag(0.3f, 0.3f);
    picker->mouseRelease(0.3f, 0.3f);
    EXPECT_EQ(updated.size(), 0);
    picker->mouseMove(0.801f, 0.201f); // within 6 pixels of point 2
    // The refused step leaves point 2 at x 0.8 but does not let go of it: the next drag still
    // moves the same point without a new mouseMove.
    picker->mouseDrag(0.2f, 0.249f);   // 0.049 from point 0: refused
    float x = 0, y = 0;
    picker->GetPos(&x, &y, 2);
    EXPECT_EQ(x, 0.8f);
    // The distance to the mouse counts when the point is selected, not while it is dragged, so one
    // large jump from (0.8, 0.2) to (0.95, 0.9) is followed.
    picker->mouseDrag(0.95f, 0.9f); // far from the cursor's start: still follows
    picker->GetPos(&x, &y, 2);
    EXPECT_EQ(x, 0.95f);
    EXPECT_EQ(y, 0.9f);
    // The total of one covers two drags and the release, so a drag step by itself does not ask for
    // a recompute.
    picker->mouseRelease(0.95f, 0.9f);
    EXPECT_EQ(updated.size(), 1);
}

TEST(PositionPicker, SpinBoxesAndBoxFollowTheSeries)
{
    CExposureSeries series;
    series.m_iWidth = 4000;
    series.m_iHeight = 2667;
    CExposureSeries *previous = g_pExposureSeries;
    // The picker reads the image size through this global pointer. The series is a local of the
    // test, so the pointer has to be put back before the function ends.
    g_pExposureSeries = &series;
    auto picker = Make(Picker::ePoint);
    picker->UpdateExposureSeries();
    EXPECT_EQ(picker->m_pLabel->width(), 262);
    // 196.5 is three quarters of the 262 pixel width, the least height a wide image gets.
    EXPECT_EQ(picker->m_pLabel->height(), 196); // 174.66 raised to 196.5, whole pixels
    picker->SetPos(0.5f, 0.25f, 0);
    EXPECT_EQ(picker->m_pSpinBoxes[0]->value(), 2000);
    // The fraction is multiplied by the height plus one: 2668 x 0.25 = 667, where 2667 x 0.25 =
    // 666.75 would be cut to 666.
    EXPECT_EQ(picker->m_pSpinBoxes[1]->value(), 667); // trunc(2668 x 0.25)
    // The spy starts after SetPos, so the one signal counted below comes from the spin box.
    QSignalSpy updated(picker.get(), &Picker::valueUpdated);
    picker->m_pSpinBoxes[0]->setValue(4000);
    float x = 0;
    picker->GetPos(&x, nullptr, 0);
    // The largest spin box value must read back as exactly 1, although the way to the spin box
    // uses the size plus one. Dividing 4000 by 4001 would give 0.99975 and the right edge could
    // not be reached.
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(updated.size(), 1);

    series.m_iWidth = 2000;
    series.m_iHeight = 3000;
    // The new size takes effect with this call. A height in proportion would be 262 x 3000 / 2000
    // = 393, so the box is held at 262 and stays square.
    picker->UpdateExposureSeries();
    EXPECT_EQ(picker->m_pLabel->height(), 262);
    g_pExposureSeries = previous;
}

TEST(PositionPicker, GeometryShapesBoundAndOrder)
{
    auto picker = Make(Picker::eGeometry);
    // A shape takes eight values in a row. Shape 31 starts at 31 x 8 = 248 and ends at 255, the
    // last of the 256 values; shape 32 would start at 256, past the end, so the write after this
    // one must change nothing.
    picker->SetGeometry(2, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 31);
    picker->SetGeometry(1, 1, 1, 1, 1, 1, 1, 1, 32);
    float values[256];
    picker->GetValues(values);
    const float want[8] = {2, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(values[248 + i], want[i]);
    float got[8] = {};
    picker->GetGeometry(&got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], 31);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got[i], want[i]);
    float untouched = -9;
    // Shape 32 is refused on reading too and the caller's variable keeps its value. The null
    // pointers stand for outputs the caller does not want.
    picker->GetGeometry(&untouched, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 32);
    EXPECT_EQ(untouched, -9);
    // Point 128 and beyond lie outside the 256 values.
    picker->SetPos(5, 5, 128);
    picker->SetDefaultValue(5, 5, 128);
    picker->GetPos(&untouched, nullptr, 128);
    EXPECT_EQ(untouched, -9);
}

TEST(PositionPicker, ColourPipettePickEndsOnEscapeAndInTeardown)
{
    auto picker = Make(Picker::eColor);
    _QPreviewLabel preview(nullptr);
    _QPreviewLabel *previous = g_pPreviewImage;
    g_pPreviewImage = &preview;
    preview.resize(200, 100);
    // The pixmap is twice the size of the preview, but it has one colour throughout, so the
    // expected reading does not depend on how the press is scaled to a pixel.
    QPixmap pixmap(400, 200);
    pixmap.fill(QColor(10, 200, 30));
    preview.setPixmap(pixmap);
    QSignalSpy updated(picker.get(), &Picker::valueUpdated);

    // The click starts the pick. The mode is a static member shared by the pickers, so a pick left
    // running would reach into later tests.
    picker->m_pPipetteButton->click();
    EXPECT_EQ(Picker::s_ePickingMode, 4);
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(199, 99));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(199, 99));
    // Press and release together make one update, with the colour already in the spin boxes.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(picker->m_pSpinBoxes[0]->value(), 10);
    EXPECT_EQ(picker->m_pSpinBoxes[1]->value(), 200);
    EXPECT_EQ(Picker::s_ePickingMode, 4) << "the pick stays active";
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_EQ(Picker::s_ePickingMode, -1);
    EXPECT_FALSE(picker->m_pPipetteButton->isChecked());

    picker->m_bPipetteUnderMouse = false;
    // This second pick is left open on purpose, so that the destructor has to end it. After that
    // the mode must be -1, the override cursor gone and no CGlobalState instance left.
    picker->m_pPipetteButton->click();
    EXPECT_EQ(Picker::s_ePickingMode, 4);
    // The picker goes while the preview still exists and g_pPreviewImage still points to it,
    // because ending the pick may need both.
    picker.reset();
    EXPECT_EQ(Picker::s_ePickingMode, -1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(!CGlobalState::s_pInstance);
    g_pPreviewImage = previous;
}

TEST(PositionPicker, PositionPickOnPreview)
{
    auto picker = Make(Picker::ePoint);
    _QPreviewLabel preview(nullptr);
    _QPreviewLabel *previous = g_pPreviewImage;
    g_pPreviewImage = &preview;
    preview.resize(200, 100);
    picker->m_pPositionButton->click();
    EXPECT_EQ(Picker::s_ePickingMode, 0);
    // The press alone sets the point; the release comes after the checks. In the 200 x 100 preview
    // (50, 75) gives 50 / 200 = 0.25 and 75 / 100 = 0.75.
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(50, 75));
    float x = 0, y = 0;
    picker->GetPos(&x, &y, 0);
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(50, 75));
    QTest::mousePress(&preview, Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_EQ(Picker::s_ePickingMode, -1) << "a press with another button ends the pick";
    // The instance is held in a static member and would outlive this test, so it is deleted here.
    CGlobalState::DeleteInstance();
    g_pPreviewImage = previous;
}

TEST(PositionPicker, PressOnAPreviewWithoutAreaPicksNothing)
{
    auto picker = Make(Picker::ePoint);
    _QPreviewLabel preview(nullptr);
    _QPreviewLabel *previous = g_pPreviewImage;
    g_pPreviewImage = &preview;
    // With a width of 0 the fraction would be 0 / 0, which is NaN. The press must therefore leave
    // the point at (0.3, 0.4) and send no update, though the pick goes on.
    preview.setFixedSize(0, 50);
    picker->SetPos(0.3f, 0.4f, 0);
    QSignalSpy updated(picker.get(), &Picker::valueUpdated);
    picker->m_pPositionButton->click();
    Press(&preview, Qt::LeftButton, QPoint(0, 10));
    float x = 0, y = 0;
    picker->GetPos(&x, &y, 0);
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, 0.4f);
    EXPECT_EQ(updated.size(), 0);
    EXPECT_EQ(Picker::s_ePickingMode, 0) << "the press is still taken";
    picker.reset();
    EXPECT_EQ(Picker::s_ePickingMode, -1);
    g_pPreviewImage = previous;
}

TEST(PositionPicker, ResetAndBoxPicture)
{
    struct Case { Picker::EMode mode; unsigned points; };
    for (const Case c : {Case{Picker::ePoint, 1}, Case{Picker::eTwoPoints, 2}, Case{Picker::eThreePoints, 3},
                         Case{Picker::eGeometry, 128}}) {
        SCOPED_TRACE(c.mode);
        auto picker = Make(c.mode);
        // Defaults and positions are filled for 128 points whatever the mode uses, so that the
        // first point beyond the mode's own can be checked too. The defaults end at 0.89 because
        // of the % 90, so none equals the 0.9 set as position.
        for (unsigned i = 0; i < 128; ++i) {
            picker->SetDefaultValue(0.01f * (i % 90), 0.5f, i);
            picker->SetPos(0.9f, 0.9f, i);
        }
        picker->ResetToDefaultValues(true);
        float x = 0;
        picker->GetPos(&x, nullptr, c.points - 1);
        // For the geometry mode the last point is 127, and 127 % 90 = 37 gives 0.37. The same
        // float expression as above is used, so an exact comparison holds.
        EXPECT_EQ(x, 0.01f * ((c.points - 1) % 90));
        if (c.points < 128) {
            picker->GetPos(&x, nullptr, c.points);
            EXPECT_EQ(x, 0.9f) << "points beyond the mode's keep their value";
        }
        if (picker->m_pLabel) {
            const QPixmap pixmap = picker->m_pLabel->pixmap();
            EXPECT_EQ(pixmap.size(), QSize(262, 262));
        }
    }
    // A curve resets to its default preset and takes the current curve as default.
    auto curve = Make(Picker::eSpline);
    // Another preset is chosen first, since a reset of a curve already on its default would prove
    // nothing. Entry 0 is "custom", so the default preset is entry 1.
    curve->m_pGradationCombo->setCurrentIndex(11);
    curve->ResetToDefaultValues(false);
    EXPECT_EQ(curve->m_pGradationCombo->currentIndex(), 1);
    float values[256], defaults[256];
    curve->GetValues(values);
    curve->GetDefaultValues(defaults);
    EXPECT_EQ(values[1], 0.0f);
    // The whole arrays are compared, so the values behind the six curve points have to match as
    // well.
    EXPECT_EQ(std::memcmp(values, defaults, sizeof values), 0);
    // A drag of a curve point shows "custom".
    curve->mouseMove(0.4f, 0.6f); // point 2 at (0.4, 0.4), y upwards
    // The box counts y downwards and the curve upwards: mouse y 0.6 finds the point at height 1 -
    // 0.6 = 0.4. Point 2 keeps its y in values[2 x 2 + 1], which is values[5].
    curve->mouseDrag(0.4f, 0.5f);
    EXPECT_EQ(curve->m_pGradationCombo->currentIndex(), 0);
    curve->GetValues(values);
    EXPECT_FLOAT_EQ(values[5], 0.5f);
}

TEST(PositionPickerSpline, PresetChoiceAndRecognition)
{
    auto picker = Make(Picker::eSpline);
    QSignalSpy updated(picker.get(), &Picker::valueUpdated);
    picker->m_pGradationCombo->setCurrentIndex(11);
    EXPECT_EQ(updated.size(), 1);
    float values[256];
    picker->GetValues(values);
    // Points 0 and 5 hold the ends of the curve: (0, 1) and (1, 0), so this preset falls from left
    // to right.
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(values[10], 1.0f);
    EXPECT_EQ(values[11], 0.0f);
    picker->m_pGradationCombo->setCurrentIndex(0);
    EXPECT_EQ(updated.size(), 1) << "custom loads nothing";

    struct Case { Picker::ESplineMode family; int preset; float point2y; int want; };
    const Case cases[] = {
        {Picker::eSplineEffect, 4, 0.24f, 4},  // "shadows" within 0.05
        {Picker::eSplineEffect, 4, 0.26f, 0},
        {Picker::eSplineEffect, 6, 0.35f, 6},  // "constant low" in its own family
        {Picker::eSplineGradation, 5, 0.35f, 5},
    };
    for (const Case &c : cases) {
        auto p = Make(Picker::eSpline, c.family);
        GUI::CComboBox *combo = c.family == Picker::eSplineEffect ? p->m_pEffectCombo : p->m_pGradationCombo;
        // The combo has "custom" at 0, so preset n is row n - 1 of the table. The six points are
        // set to the preset first and then point 2 alone is moved, so the result hangs on that one
        // y.
        for (unsigned i = 0; i < 6; ++i)
            p->SetPos(Picker::s_ppppfSplineDefaults[c.family][c.preset - 1][i][0],
                      Picker::s_ppppfSplineDefaults[c.family][c.preset - 1][i][1], i);
        p->SetPos(0.4f, c.point2y, 2);
        QSignalSpy spy(p.get(), &Picker::valueUpdated);
        p->RefreshComboBox();
        EXPECT_EQ(combo->currentIndex(), c.want) << c.point2y;
        // Showing the recognised name must not count as a choice by the user: a signal here would
        // ask for a recompute although the curve has not changed.
        EXPECT_EQ(spy.size(), 0);
    }
}

// A float as Qt 4's QSettings wrote it: "@Variant(" + type 135 + the four
// bytes, big-endian, every byte escaped.
QByteArray Qt4Float(float value)
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour.
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray text = "@Variant(\\0\\0\\0\\x87";
    // The high byte comes first. 0.5f has the bits 0x3F000000 and becomes \x3f\x0\x0\x0; the hex
    // digits have no leading zero.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += "\\x" + QByteArray::number((bits >> shift) & 0xFF, 16);
    return text + ")";
}

class PositionPickerFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The counter gives each call a new name, so no case reads a path used before. The file is
    // closed when the function returns, so its content is written out before the caller loads it.
    QString Write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("curve%1.ini").arg(++m_iFile));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir m_dir;
    int m_iFile = 0;
};

TEST_F(PositionPickerFiles, RoundTripAndClipboardBetweenPickers)
{
    CTemporaryHome home;
    const QString saved = Picker::s_strUserFolder;
    // The folder is static and shared, so both pickers see the same one, and it is put back at the
    // end. path() has no trailing slash, so one is added.
    Picker::s_strUserFolder = m_dir.path() + QLatin1Char('/');
    auto first = Make(Picker::eSpline);
    first->m_pGradationCombo->setCurrentIndex(10); // "Artwork": x 0.27 and 0.73
    auto second = Make(Picker::eSpline, Picker::eSplineEffect);
    second->m_pEffectCombo->setCurrentIndex(3);
    first->m_pToClipboardButton->click();
    QSignalSpy updated(second.get(), &Picker::valueUpdated);
    second->m_pFromClipboardButton->click();
    // Six points arrive with a single signal, not one for each point.
    EXPECT_EQ(updated.size(), 1);
    float a[256], b[256];
    first->GetValues(a);
    second->GetValues(b);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(second->m_pEffectCombo->currentIndex(), 3) << "the combo keeps its text";
    Picker::s_strUserFolder = saved;
}

TEST_F(PositionPickerFiles, CurveFileOfQt4IsRead)
{
    // The y values differ from the x values and from each other, so a swapped pair or a shifted
    // index would show. The keys count from 1 and the points from 0: x3 and y3 end up in values[4]
    // and values[5].
    const float curve[6][2] = {{0, 0.1f}, {0.2f, 0.3f}, {0.4f, 0.45f}, {0.6f, 0.7f}, {0.8f, 0.85f}, {1, 0.95f}};
    QByteArray text = "[General]\n";
    for (int k = 1; k <= 6; ++k)
        text += "x" + QByteArray::number(k) + "=" + Qt4Float(curve[k - 1][0]) + "\ny" + QByteArray::number(k) + "=" +
                Qt4Float(curve[k - 1][1]) + "\n";
    auto picker = Make(Picker::eSpline);
    ASSERT_TRUE(picker->SplineFromSettings(Write(text)));
    float values[256];
    picker->GetValues(values);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(values[2 * i], curve[i][0]) << i;
        EXPECT_EQ(values[2 * i + 1], curve[i][1]) << i;
    }
}

TEST_F(PositionPickerFiles, HostileAndPartialFiles)
{
    // Each case below alters one thing in a copy of this text, since replace() works in place. A
    // refused case is thus refused for that one value: x3=0.24, for example, is 0.04 from x2=0.2,
    // below the least distance of 0.05.
    const QByteArray good = "x1=0\ny1=0.1\nx2=0.2\ny2=0.3\nx3=0.4\ny3=0.5\nx4=0.6\ny4=0.6\nx5=0.8\ny5=0.9\nx6=1\ny6=1\n";
    struct Case { const char *name; QByteArray text; bool taken; };
    const Case cases[] = {
        {"good", good, true},
        {"NaN", QByteArray(good).replace("y3=0.5", "y3=nan"), false},
        {"seven", QByteArray(good).replace("y4=0.6", "y4=7"), false},
        {"infinite", QByteArray(good).replace("y2=0.3", "y2=inf"), false},
        {"falling x", QByteArray(good).replace("x3=0.4", "x3=0.1"), false},
        {"gap below 0.05", QByteArray(good).replace("x3=0.4", "x3=0.24"), false},
        {"x0 not 0", QByteArray(good).replace("x1=0\n", "x1=0.1\n"), false},
        {"x5 not 1", QByteArray(good).replace("x6=1", "x6=0.9"), false},
        {"text", QByteArray(good).replace("x2=0.2", "x2=abc"), false},
        {"half pair keeps point 2", QByteArray(good).replace("y3=0.5\n", ""), true},
        // A file without one complete pair is no curve file.
        {"no keys", "a=1\n", false},
        {"only halves", "x1=0\ny2=0.5\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = Make(Picker::eSpline);
        picker->m_pGradationCombo->setCurrentIndex(1);
        float before[256], after[256];
        picker->GetValues(before);
        EXPECT_EQ(picker->SplineFromSettings(Write(c.text)), c.taken);
        picker->GetValues(after);
        // Comparing the full arrays shows that a file is taken or refused as a whole: with a bad
        // y3, the valid y1 and y2 before it must not have been applied either.
        const bool changed = std::memcmp(before, after, sizeof before) != 0;
        EXPECT_EQ(changed, c.taken && std::string(c.name) != "no keys");
        // Without y3 the pair x3/y3 is incomplete, so point 2 keeps (0.4, 0.4) from the preset.
        // The complete pairs are still applied, as the 0.3 of y2 in after[3] shows.
        if (std::string(c.name) == "half pair keeps point 2") {
            EXPECT_EQ(after[4], 0.4f);
            EXPECT_EQ(after[5], 0.4f);
            EXPECT_EQ(after[3], 0.3f);
        }
    }
}

// The save and load buttons through the dock host's dialogs: a cancelled
// dialog does nothing, a saved curve loads into another picker, and a chosen
// file with a refused curve leaves the curve and says so.
TEST_F(PositionPickerFiles, SaveAndLoadButtonsThroughTheHost)
{
    CFakeDockHost host;
    auto first = Make(Picker::eSpline);
    first->m_pGradationCombo->setCurrentIndex(10);
    auto second = Make(Picker::eSpline, Picker::eSplineEffect);
    second->m_pEffectCombo->setCurrentIndex(3);
    QSignalSpy updated(second.get(), &Picker::valueUpdated);
    float before[256], after[256];
    second->GetValues(before);

    // Both dialogs are opened and counted, but no file is written to the folder and the second
    // picker sends nothing.
    first->m_pSaveButton->click();
    second->m_pLoadButton->click();
    EXPECT_EQ(host.saveDialogs, 1);
    EXPECT_EQ(host.loadDialogs, 1);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(updated.size(), 0);

    host.saveFile = m_dir.filePath(QStringLiteral("artwork.ini"));
    host.loadFile = host.saveFile;
    first->m_pSaveButton->click();
    second->m_pLoadButton->click();
    EXPECT_EQ(updated.size(), 1);
    float a[256];
    first->GetValues(a);
    second->GetValues(after);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(after[i], a[i]) << i;

    // The curve has changed since the first copy was made, so a new one is needed to show that the
    // refused file leaves the loaded curve alone.
    second->GetValues(before);
    host.loadFile = Write("x1=0\ny1=0\nx2=0.2\ny2=nan\nx3=0.4\ny3=0.4\nx4=0.6\ny4=0.6\nx5=0.8\ny5=0.8\nx6=1\ny6=1\n");
    // Every message box is answered with its only button.
    const TestMessageBoxes::CMessageBoxAnswerer answers(
        [](QMessageBox *box) { box->buttons().first()->click(); });
    second->m_pLoadButton->click();
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_EQ(answers.Texts()[0], QWidget::tr("Die Datei \"%1\" enthält keine gültige Kurve. Die Kurve bleibt unverändert.")
                                      .arg(QFileInfo(host.loadFile).fileName()));
    second->GetValues(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(updated.size(), 1) << "nothing to recompute";
}

} // namespace

namespace {

// The box is drawn in the engine's scratch buffer. While another thread's
// operation holds the engine (a batch run computing), the picker neither
// waits for it nor draws into a buffer that operation may free: it draws
// once the engine is free again.
TEST(PositionPicker, RedrawsOnlyWhileTheEngineIsFreeAndNeverWaitsForIt)
{
    auto picker = Make(Picker::ePoint);
    picker->m_pLabel->setFixedSize(120, 90);
    picker->UpdateDisplay();
    ASSERT_FALSE(picker->m_pLabel->pixmap().isNull());
    // A pixmap's cache key changes when its content is replaced, so a redraw can be told without
    // comparing pixels.
    const qint64 before = picker->m_pLabel->pixmap().cacheKey();

    CEngineHeldElsewhere engine;
    // The new position is set while the engine is held elsewhere. The call has to return at once
    // and leave the drawing for later.
    picker->setPos(0.25f, 0.75f, 0);
    EXPECT_EQ(picker->m_pLabel->pixmap().cacheKey(), before) << "nothing drawn while the engine is busy";
    EXPECT_TRUE(engine.Release()) << "the picker waited for the other thread's operation";
    // qWaitFor runs the event loop, which gives the postponed drawing its chance. A plain loop on
    // the key would block it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->m_pLabel->pixmap().cacheKey() != before; }));
}

} // namespace
