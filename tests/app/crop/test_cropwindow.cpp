// The crop window run as the user runs it, on a generated picture: the
// outcomes of Show, the preset list by picture size, the typed ratio's clamp,
// the series mode's controls, Reset, and a view squeezed to nothing.

#include "app/crop/croplabel.h"
#include "app/crop/cropselection.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "tests/support/enginestart.h"
#include "tests/support/gui_input.h"
#include "tests/support/modalwindows.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>
#include <vector>

namespace {

// Shared set-up for tests that run a whole crop window. Picture fills the buffer, Source hands it
// to a window, Run shows the window with an action to perform, and Choose and Child let that
// action work the controls by their object names.
class CropWindowTest : public ::testing::Test
{
protected:
    void Picture(int w, int h)
    {
        m_iWidth = w;
        m_iHeight = h;
        // Three 16-bit values per pixel, stored row by row. All three get the same value, so the
        // picture is a grey ramp from 0 in the left column to 65535 in the right one. The max
        // keeps the divisor at 1 for a picture one pixel wide.
        m_Picture.assign(size_t(w) * h * 3, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    m_Picture[(size_t(y) * w + x) * 3 + c] = uint16_t((x * 65535) / std::max(w - 1, 1));
    }

    // The returned function reads the fixture's members at each call, so a picture changed later
    // is seen by windows already built. The buffer stays owned by the fixture and must outlive the
    // window using it.
    CCropWindow::PictureSource Source()
    {
        // An empty buffer reports 0 x 0 and null. Clearing m_Picture is therefore enough to mean
        // "no picture", even while m_iWidth and m_iHeight still hold the last size.
        return [this](int *w, int *h) -> unsigned short * {
            *w = m_Picture.empty() ? 0 : m_iWidth;
            *h = m_Picture.empty() ? 0 : m_iHeight;
            return m_Picture.empty() ? nullptr : m_Picture.data();
        };
    }

    // Runs Show and acts on the window once it is shown.
    static SCropResult Run(CCropWindow &window, const std::function<void(CCropWindow &)> &action)
    {
        // The watcher has to exist before Show and live until it returns. Show hands back its
        // result once the window is closed, so an action must end by closing it, through a button,
        // a key or CloseControlled.
        const TestModal::CShownWindows<CCropWindow> shown(action, TestModal::eFirst);
        return window.Show();
    }

    template <typename T>
    static T *Child(CCropWindow &window, const char *name)
    {
        T *child = window.findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A wrong name
        // is reported here together with that name.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static void Choose(CCropWindow &window, int preset)
    {
        auto *combo = Child<GUI::CComboBox>(window, "aspect_presets");
        // Looks the row up by its stored preset number, since separators take up rows too: preset
        // 39 has five separators before it and stands in row 44. The cast matters, as the rows
        // store the enum type and not a plain int.
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(preset))));
    }

    // Its length gives only width x height x 3, so the two sides are kept beside it.
    std::vector<uint16_t> m_Picture;
    int m_iWidth = 0;
    int m_iHeight = 0;
};

TEST_F(CropWindowTest, ShowHandsBackWhatThePathGives)
{
    Picture(600, 400);
    struct SCase
    {
        const char *name;
        CCropWindow::EMode mode;
        // Preset 39 is A4 upright, which leaves part of a 3 : 2 picture out and so makes a
        // selection. With -1 the list stays on the picture's own ratio, whose default covers the
        // whole picture and counts as none.
        int preset;        // -1: leave the list as it opens
        const char *button; // null: closed by the program
        bool cancelled, cropUsed;
    };
    const SCase cases[] = {
        {"saved with a selection", CCropWindow::eSAVE_RESULT, 39, "accept", false, true},
        {"saved without a selection", CCropWindow::eSAVE_RESULT, -1, "accept", false, false},
        {"series taken with a selection", CCropWindow::eEXPOSURE_SERIES, 39, "accept", false, true},
        {"cancelled with a selection", CCropWindow::eSAVE_RESULT, 39, "cancel", true, false},
        {"closed by the program", CCropWindow::eSAVE_RESULT, 39, nullptr, true, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CCropWindow window(nullptr, c.mode, Source());
        const SCropResult result = Run(window, [&](CCropWindow &w) {
            if (c.preset >= 0)
                Choose(w, c.preset);
            // Help lines and the centre mark are switched on in every case, so that finding their
            // defaults in the result shows they were dropped and not just unused.
            Child<QPushButton>(w, "helper_3")->click();
            Child<QPushButton>(w, "center_mark")->click();
            // The series mode hides the caption controls, so they are worked only when saving.
            if (c.mode == CCropWindow::eSAVE_RESULT) {
                Child<QLineEdit>(w, "caption_text")->setText(QStringLiteral("Acutix"));
                Child<QPushButton>(w, "caption_position_1")->click();
                Child<QPushButton>(w, "caption_background")->click();
            }
            if (c.button)
                Child<QPushButton>(w, c.button)->click();
            else
                w.CloseControlled();
        });
        EXPECT_EQ(result.m_bCancelled, c.cancelled);
        EXPECT_EQ(result.m_CropData.m_bCropUsed, c.cropUsed);
        const SCropData &d = result.m_CropData;
        // Help lines never travel with the result.
        EXPECT_EQ(d.m_iHelperType, 0);
        // -1 is the value of freshly reset data, as is help type 0.
        EXPECT_EQ(d.m_fHelperRatio, -1.0f);
        EXPECT_FALSE(d.m_bShowCenter);
        if (c.cropUsed) {
            // Din A4 upright in a 3 : 2 picture: the full height, centred.
            const float w = (d.m_rcCropRel.Right() - d.m_rcCropRel.Left()) * 600.0f;
            // Turns the relative rectangle back into picture pixels. At the full height of 400 an
            // upright A4 is 400 x 21 / 29.7, about 283 wide, or 0.47 of the width. The tolerance
            // allows for a selection held in whole view pixels.
            const float h = (d.m_rcCropRel.Bottom() - d.m_rcCropRel.Top()) * 400.0f;
            EXPECT_NEAR(w / h, 21.0f / 29.7f, 0.02f);
            // Left and right add up to 1 when both margins are equal: about 0.264 + 0.736 here.
            EXPECT_NEAR(d.m_rcCropRel.Left() + d.m_rcCropRel.Right(), 1.0f, 0.02f);
            // Compared closely, unlike the measured ratio above, because this value comes from the
            // preset's pair and not from rounded edges.
            EXPECT_FLOAT_EQ(d.m_fAspectRatio, 21.0f / 29.7f);
        } else {
            // This covers cancelled runs as well: their A4 selection was made but must not reach
            // the result.
            EXPECT_EQ(d.m_rcCropRel.Left(), 0.0f);
            EXPECT_EQ(d.m_rcCropRel.Right(), 1.0f);
        }
        if (!c.cancelled && c.mode == CCropWindow::eSAVE_RESULT) {
            EXPECT_EQ(d.m_strSubTitle, QStringLiteral("Acutix"));
            // Position button 1 is the top; button 0, the default, is the bottom.
            EXPECT_FALSE(d.m_bTextBottom);
            EXPECT_TRUE(d.m_bTextBackground);
            EXPECT_EQ(d.m_strFontName, QStringLiteral("Arial"));
        }
        // The caption was typed before cancelling, so an empty text shows that the input was
        // discarded.
        if (c.cancelled) {
            EXPECT_TRUE(d.m_strSubTitle.isEmpty());
        }
    }
}

// Enter and Escape as the user presses them, wherever the focus stands:
// Enter is the window's accept button ("Speichern", or "Übernehmen" once a
// selection allows it), also after another button was pressed or while the
// caption is typed; Escape cancels.
TEST_F(CropWindowTest, EnterAcceptsAndEscapeCancels)
{
    Picture(600, 400);
    // What the user did before the key, which decides where the focus stands when it arrives.
    enum EBefore { eNothing, eHelperButton, eResetButton, eCaptionTyped, eSelection };
    struct SCase
    {
        const char *name;
        CCropWindow::EMode mode;
        EBefore before;
        int key;
        bool cancelled;
    };
    const SCase cases[] = {
        {"Enter right away", CCropWindow::eSAVE_RESULT, eNothing, Qt::Key_Return, false},
        {"keypad Enter right away", CCropWindow::eSAVE_RESULT, eNothing, Qt::Key_Enter, false},
        {"Enter after a help-line button", CCropWindow::eSAVE_RESULT, eHelperButton, Qt::Key_Return, false},
        {"Enter after Reset", CCropWindow::eSAVE_RESULT, eResetButton, Qt::Key_Return, false},
        {"Enter in the caption", CCropWindow::eSAVE_RESULT, eCaptionTyped, Qt::Key_Return, false},
        {"Escape", CCropWindow::eSAVE_RESULT, eHelperButton, Qt::Key_Escape, true},
        {"Escape in the caption", CCropWindow::eSAVE_RESULT, eCaptionTyped, Qt::Key_Escape, true},
        {"series: Enter with a selection", CCropWindow::eEXPOSURE_SERIES, eSelection, Qt::Key_Return, false},
        {"series: Escape with a selection", CCropWindow::eEXPOSURE_SERIES, eSelection, Qt::Key_Escape, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CCropWindow window(nullptr, c.mode, Source());
        bool stillOpen = false;
        const SCropResult result = Run(window, [&](CCropWindow &w) {
            // The application has a focus widget only while one of its windows is active, so the
            // window is made active before the focus is set or read.
            w.activateWindow();
            QApplication::setActiveWindow(&w);
            switch (c.before) {
            case eNothing: break;
            case eHelperButton:
            case eResetButton: {
                // Pressed with the mouse, which leaves the focus on it.
                auto *button = Child<QPushButton>(w, c.before == eHelperButton ? "helper_2" : "reset");
                button->setFocus(Qt::MouseFocusReason);
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case eCaptionTyped: {
                auto *caption = Child<QLineEdit>(w, "caption_text");
                caption->setFocus(Qt::MouseFocusReason);
                QTest::keyClicks(caption, QStringLiteral("Acutix"));
                break;
            }
            // The series needs a selection before its accept button is enabled; preset 64 provides
            // one.
            case eSelection: Choose(w, 64); break;
            }
            // The key goes to the focused widget, as real input does, and travels up to the window
            // if that widget ignores it. Without a focus in this window it goes to the window
            // itself.
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused && focused->window() == &w ? focused : &w, Qt::Key(c.key));
            // Noted before the window is closed by hand. If the key did nothing, CloseControlled
            // lets Show return, so the case fails on stillOpen instead of waiting forever.
            stillOpen = w.isVisible();
            if (stillOpen)
                w.CloseControlled();
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(result.m_bCancelled, c.cancelled);
        if (!c.cancelled && c.before == eCaptionTyped) {
            EXPECT_EQ(result.m_CropData.m_strSubTitle, QStringLiteral("Acutix"));
        }
        if (!c.cancelled && c.before == eSelection) {
            EXPECT_TRUE(result.m_CropData.m_bCropUsed);
        }
    }

    // The series without a selection cannot be taken: Enter leaves the
    // window open, and Escape then cancels it.
    CCropWindow series(nullptr, CCropWindow::eEXPOSURE_SERIES, Source());
    bool openAfterEnter = false;
    const SCropResult result = Run(series, [&](CCropWindow &w) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_FALSE(Child<QPushButton>(w, "accept")->isEnabled());
        QTest::keyClick(&w, Qt::Key_Return);
        // Read between the two keys, since Escape closes the window. It starts as false, so an
        // action that did not run fails the test too.
        openAfterEnter = w.isVisible();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(result.m_bCancelled);
}

TEST_F(CropWindowTest, ThePresetListAndThePictureOwnRatioFollowThePicture)
{
    struct SCase
    {
        int w, h;
        // 80 rows are the 72 presets and the 8 separators between their groups. Row 1 is the
        // picture's own ratio; a picture too small for a crop leaves the single free row.
        int items, current;
        // The longer side is divided by the shorter, which becomes 1: 3000 x 2000 gives 1.5 : 1,
        // and 79 x 400 gives 1 : 5.06.
        float fixedA, fixedB;
        bool comboEnabled;
    };
    // Handle size 3 on the test screen: 80 pixels are the least for a crop.
    const SCase cases[] = {
        {3000, 2000, 80, 1, 1.5f, 1.0f, true},
        {2000, 3000, 80, 1, 1.0f, 1.5f, true},
        {79, 400, 1, 0, 1.0f, 400.0f / 79.0f, false},
        {0, 0, 1, 0, 1.0f, 1.0f, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        if (c.w > 0)
            Picture(c.w, c.h);
        else
            m_Picture.clear();
        CCropWindow window(nullptr, CCropWindow::eSAVE_RESULT, Source());
        // The limit of 80 pixels depends on the handle size, which follows the screen width (4 at
        // 1920), so the cases hold for size 3 alone.
        ASSERT_EQ(window.m_iHandleSize, 3);
        // The start values match no expected row or count, so they cannot pass for a real reading.
        int items = 0, current = -1;
        bool enabled = false;
        QString entry;
        const SCropResult result = Run(window, [&](CCropWindow &w) {
            auto *combo = Child<GUI::CComboBox>(w, "aspect_presets");
            items = combo->count();
            current = combo->currentIndex();
            enabled = combo->isEnabled();
            entry = combo->itemText(0);
            Child<QPushButton>(w, "accept")->click();
        });
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(enabled, c.comboEnabled);
        EXPECT_EQ(entry, QStringLiteral("ItemDesc_Aspect_Free"));
        EXPECT_FLOAT_EQ(window.m_AspectRatio.m_fFixedA, c.fixedA);
        EXPECT_FLOAT_EQ(window.m_AspectRatio.m_fFixedB, c.fixedB);
        // Accepted without a picture: no crop.
        EXPECT_FALSE(result.m_bCancelled);
        EXPECT_FALSE(result.m_CropData.m_bCropUsed);
    }
}

TEST_F(CropWindowTest, TypedRatiosAreHeldToWhatTheFrameAllows)
{
    Picture(600, 400);
    CCropWindow window(nullptr, CCropWindow::eSAVE_RESULT, Source());
    Run(window, [&](CCropWindow &w) {
        auto *a = Child<QDoubleSpinBox>(w, "aspect_a");
        auto *b = Child<QDoubleSpinBox>(w, "aspect_b");
        auto *combo = Child<GUI::CComboBox>(w, "aspect_presets");
        // The picture's own ratio offers no input.
        EXPECT_FALSE(a->isEnabled());
        // Text shown in place of a number while the chosen preset takes no input.
        EXPECT_EQ(a->text(), QStringLiteral("----"));
        Choose(w, 36); // 4 : 3
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(a->value(), 4.0);
        EXPECT_EQ(b->value(), 3.0);

        const CCropSelection *sel = w.CropLabel()->Selection();
        // The limits come from the frame: the least side of 40 over its height, and its width over
        // 40. A 1000 x 500 frame would give 0.08 and 25. They are read here because the frame
        // depends on the view's size.
        const float rmin = sel->m_fRatioMin, rmax = sel->m_fRatioMax;
        ASSERT_GT(rmin, 0.0f);
        // A far beyond what the frame allows: B follows into A / rmax.
        a->setValue(999.0);
        // With a largest ratio of 25, A = 999 would lift B from 3 to 39.96. The value just typed
        // stays and the other one gives way. The tolerance is a little over half a hundredth.
        EXPECT_NEAR(b->value(), Helper::MathRound(999.0f / rmax, 2), 0.006);
        // Typing leaves the 4 : 3 preset for the free pair. Its number can serve as the row index
        // because the first separator comes after it.
        EXPECT_EQ(combo->currentIndex(), CAspectRatio::eFREE_AB);
        EXPECT_NEAR(w.GetCropData()->m_fAspectRatio, 999.0f / float(b->value()), 0.01f);
        // B small: A comes down to B x rmax.
        b->setValue(1.0);
        // A still holds 999, far too much for B = 1, so this time A is the one corrected: to 25 in
        // the example above.
        EXPECT_NEAR(a->value(), Helper::MathRound(1.0f * rmax, 2), 0.006);

        // Reset brings every control back.
        Child<QLineEdit>(w, "caption_text")->setText(QStringLiteral("x"));
        Child<QPushButton>(w, "helper_3")->click();
        Child<QPushButton>(w, "flip_x")->click();
        EXPECT_TRUE(Child<QPushButton>(w, "flip_x")->isChecked());
        Child<QPushButton>(w, "helper_1")->click();
        // Help type 1 has no use for the flip, so the button is disabled but keeps its state; the
        // reset below must clear it even then.
        EXPECT_FALSE(Child<QPushButton>(w, "flip_x")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(w, "flip_x")->isChecked()); // kept
        Child<QPushButton>(w, "reset")->click();
        EXPECT_TRUE(Child<QLineEdit>(w, "caption_text")->text().isEmpty());
        EXPECT_FALSE(Child<QPushButton>(w, "flip_x")->isChecked());
        EXPECT_TRUE(Child<QPushButton>(w, "helper_0")->isChecked());
        EXPECT_TRUE(Child<QPushButton>(w, "caption_position_0")->isChecked());
        EXPECT_TRUE(Child<QPushButton>(w, "caption_size_1")->isChecked());
        // Back on the picture's own ratio, the row the window opens on, and not on the free row 0.
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_TRUE(w.CropLabel()->HasDefaultSelection());
        Child<QPushButton>(w, "cancel")->click();
    });
}

TEST_F(CropWindowTest, TheSeriesModeHidesTheCaptionAndTakesOnlyASelection)
{
    Picture(600, 400);
    CCropWindow window(nullptr, CCropWindow::eEXPOSURE_SERIES, Source());
    // Checked before Show, so the title must already be set by the constructor.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Crop Window Exposure Series Title"));
    Run(window, [&](CCropWindow &w) {
        auto *accept = Child<QPushButton>(w, "accept");
        EXPECT_EQ(accept->text(), QStringLiteral("Übernehmen"));
        // Asked while the window is shown; before that every child would count as not visible.
        EXPECT_FALSE(Child<QLineEdit>(w, "caption_text")->isVisible());
        EXPECT_FALSE(accept->isEnabled());
        Choose(w, 64);
        EXPECT_TRUE(accept->isEnabled());
        // Keys move a selection: Shift with "moveRight" is 5 pixels.
        const QRect before = w.CropLabel()->Selection()->Selection();
        // Called by name, so the method must stay known to Qt's meta-object system with an int
        // parameter. View and test share a thread, so the call has finished when the next line
        // reads the selection.
        QMetaObject::invokeMethod(w.CropLabel(), "OnMoveSelection", Q_ARG(int, 5));
        const QRect after = w.CropLabel()->Selection()->Selection();
        EXPECT_EQ(after.size(), before.size());
        // An upper bound and not an exact step, because a selection near the frame's edge stops
        // there.
        EXPECT_LE(after.left() - before.left(), 5);
        EXPECT_EQ(after.top(), before.top());
        accept->click();
    });
    CCropWindow saving(nullptr, CCropWindow::eSAVE_RESULT, Source());
    EXPECT_EQ(saving.windowTitle(), QStringLiteral("Crop Window Title"));
}

// A view without room renders nothing rather than a picture of no size.
TEST_F(CropWindowTest, AViewWithoutRoomRendersNothing)
{
    Picture(600, 400);
    CCropWindow window(nullptr, CCropWindow::eSAVE_RESULT, Source());
    Run(window, [&](CCropWindow &w) {
        CCropLabel *view = w.CropLabel();
        // Shows that the view had rendered before, so the missing pixmap further down is due to
        // the lack of room.
        EXPECT_FALSE(view->pixmap().isNull());
        // The old pixmap is removed first; otherwise it would still be there after an update that
        // renders nothing.
        view->setPixmap(QPixmap());
        // A frame once set is kept until a reset, so without this call the old frame would survive
        // the new size.
        view->Reset();
        // The border is taken off on both sides: at handle size 3 it is 6, so a view of 12 x 17
        // leaves 0 x 5. One side of zero is enough to leave no room.
        view->setFixedSize(2 * view->BorderSize(), 2 * view->BorderSize() + 5);
        w.Update(CCropWindow::eUPDATE_ALL);
        EXPECT_TRUE(view->pixmap().isNull());
        EXPECT_TRUE(view->Selection()->Frame().IsEmpty());
        Child<QPushButton>(w, "cancel")->click();
    });
}

TEST_F(CropWindowTest, TheSavedCaptionIsPaintedWithoutItsBox)
{
    // No picture source is given: painting the caption needs just the data and a device.
    CCropWindow window(nullptr, CCropWindow::eSAVE_RESULT);
    SCropData data;
    data.m_strSubTitle = QStringLiteral("Acutix");
    data.m_bTextBackground = true;
    data.m_bTextBottom = false;
    // A format without transparency, so pixels read back as opaque and can be compared directly
    // with qRgb values.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        window.DrawText(painter, data);
    }
    int white = 0, grey = 0, topHalf = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255)) {
                ++white;
                topHalf += y < image.height() / 2 ? 1 : 0;
            } else if (p != qRgb(0, 0, 0)) {
                // Counts whatever is neither pure white nor pure black, such as a box behind the
                // text or smoothed letter edges.
                ++grey;
            }
        }
    // Without this check an image left black would pass the next one, with 0 equal to 0.
    EXPECT_GT(white, 0);
    EXPECT_EQ(topHalf, white); // at the top
    EXPECT_EQ(grey, 0);        // no box, no antialiasing
    QImage none;
    QPainter nothing(&none);
    window.DrawText(nothing, data); // a device of no size draws nothing
}

} // namespace
