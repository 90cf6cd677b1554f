// The value widgets: ranges and clamping, silent setters, the modified
// marking, the wheel only while focused, the key-rate limit of the slider,
// the double click on the handle, the line edit's end of editing and the
// painting with an opacity.
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_SpinBox.h"
#include "tests/support/gui_input.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

namespace {

using TestInput::GiveFocus;
using TestInput::HandleCentre;
using TestInput::SendKey;
using TestInput::SendMouse;
using TestInput::SendWheel;
using TestInput::ShowActive;

// The colour the widgets' modified marking has until SetModifiedColor changes it. The style texts
// expected below spell it out again.
const QString kRed = QStringLiteral("#ff0000");
// What QColor::lighter(130) makes of pure red. Red is already at full brightness, so the extra 30
// percent comes off the saturation instead, and green and blue rise to about 0.3 * 255 = 76, which
// is 4c.
const QString kRedLighter130 = QStringLiteral("#ff4c4c");

// ---------------------------------------------------------------------------
// Slider: ranges, clamping and the silent setter

TEST(GuiValuesSlider, StartsAtTheMiddleOfItsRangeAndClampsEverySetter)
{
    struct SCase
    {
        int iMin, iMax, iMiddle;
    };
    // The middle is the integer mean of the two ends, and odd sums lose their half: (0 + 5) / 2
    // gives 2 and (-7 + 100) / 2 gives 46. The reset and the neutral value start there as well.
    for (const SCase &c : {SCase{-100, 100, 0}, SCase{0, 5, 2}, SCase{-7, 100, 46}}) {
        GUI::COpacitySlider slider(c.iMin, c.iMax);
        EXPECT_EQ(slider.GetValue(), c.iMiddle) << c.iMin << ".." << c.iMax;
        EXPECT_EQ(slider.GetResetValue(), c.iMiddle);
        EXPECT_EQ(slider.GetNeutralValue(), c.iMiddle);
        EXPECT_EQ(slider.orientation(), Qt::Horizontal);
        EXPECT_EQ(slider.singleStep(), 1);
        // QAbstractSlider itself starts with a page step of 10, so the 0 has to come from the
        // slider's own set-up.
        EXPECT_EQ(slider.pageStep(), 0);
    }

    GUI::COpacitySlider slider(0, 100);
    // Values outside 0..100 are moved to the nearer end, not refused: 500 becomes 100 and -3
    // becomes 0.
    slider.SetNeutralValue(500);
    EXPECT_EQ(slider.GetNeutralValue(), 100);
    slider.SetResetValue(-3);
    EXPECT_EQ(slider.GetResetValue(), 0);
    slider.SetValue(1000, true);
    EXPECT_EQ(slider.GetValue(), 100);

    struct SDelay
    {
        int iAsked, iGot;
    };
    // The delay has its own limits, 0 to 1000, whatever the slider's range is. -5 ends at 0 and
    // 5000 at 1000, while 250 and the limit 1000 itself pass unchanged.
    EXPECT_EQ(slider.GetInputDelay(), 100);
    for (const SDelay &d : {SDelay{-5, 0}, SDelay{5000, 1000}, SDelay{250, 250}, SDelay{1000, 1000}}) {
        slider.SetInputDelay(d.iAsked);
        EXPECT_EQ(slider.GetInputDelay(), d.iGot) << d.iAsked;
    }
}

TEST(GuiValuesSlider, ReportsOnlyNewValuesAndRemembersSilentOnes)
{
    // This range puts the start value at 0, which the first two calls below rely on.
    GUI::COpacitySlider slider(-100, 100);
    int iChanges = 0;
    QObject::connect(&slider, &GUI::COpacitySlider::SigValueChanged, [&] { ++iChanges; });

    // The value it already has: nothing, silent or not.
    slider.SetValue(0, false);
    slider.SetValue(0, true);
    EXPECT_EQ(iChanges, 0);

    // A silent call changes the value but sends no signal. It must still update the value that
    // later changes are compared with.
    slider.SetValue(7, true);
    EXPECT_EQ(slider.GetValue(), 7);
    EXPECT_EQ(iChanges, 0);

    // The user moves the slider back: 7 was remembered, so 0 is new.
    slider.setValue(0);
    EXPECT_EQ(iChanges, 1);

    // Clamping comes before the comparison: 300 becomes 100, which differs from 0 and is reported
    // once. Asking for 100 afterwards is then no change.
    slider.SetValue(300, false);
    EXPECT_EQ(slider.GetValue(), 100);
    EXPECT_EQ(iChanges, 2);
    slider.SetValue(100, false);
    EXPECT_EQ(iChanges, 2);
}

TEST(GuiValuesSlider, ModifiedMarkingIsAppendedToTheGrooveGradient)
{
    // SetStyleSheet takes only the gradient stops, and the slider wraps them in this groove rule.
    // The comparison is exact, so spaces and semicolons count too.
    const QString groove = QStringLiteral(
        "QSlider::groove:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #3f3f3f, stop:1 #bfbfbf); }");
    // The hover rule uses the modified colour lightened by 130, so the handle still reacts to the
    // mouse while it is marked.
    const QString modified = QStringLiteral("QSlider::handle:horizontal { background: #ff0000; }"
                                            "QSlider::handle:horizontal:hover { background: #ff4c4c; }");

    QWidget window;
    auto *pSlider = new GUI::COpacitySlider(0, 100, &window);
    // The window has to be visible before the styles are checked, because a hidden slider puts off
    // its restyling until it is shown.
    window.show();
    EXPECT_EQ(pSlider->styleSheet(), QString());

    // Unlike the neutral switch below, a new stop list reaches a visible slider at once.
    pSlider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    EXPECT_EQ(pSlider->styleSheet(), groove);

    // Switch off: never marked, whatever the value.
    pSlider->SetNeutralValue(50);
    pSlider->SetValue(90, true);
    EXPECT_EQ(pSlider->styleSheet(), groove);
    // HasNeutralValue compares values whether or not the switch is on: 90 is not 50, so it is
    // false although nothing is marked.
    EXPECT_FALSE(pSlider->HasNeutralValue());

    // The switch takes effect at the next value change.
    pSlider->SetNeutralValueEnabled(true);
    EXPECT_EQ(pSlider->styleSheet(), groove);
    pSlider->SetValue(80, true);
    // GetModifiedStyle returns only the marking. The sheet in use is the groove rule followed by
    // it, so marking a value does not cost the slider its gradient.
    EXPECT_EQ(pSlider->GetModifiedStyle(), modified);
    EXPECT_EQ(pSlider->styleSheet(), groove + modified);

    // Back at the neutral value the marking is taken off again and the groove rule alone remains.
    // The silent flag holds back the signal, not the restyling.
    pSlider->SetValue(50, true);
    EXPECT_TRUE(pSlider->HasNeutralValue());
    EXPECT_EQ(pSlider->styleSheet(), groove);

    // A user's move restyles too; an empty stop list drops the gradient.
    pSlider->SetModifiedColor(QColor(0x20, 0x40, 0x80));
    pSlider->SetStyleSheet(QString());
    pSlider->setValue(51);
    // 51 differs from the neutral 50, so the marking is due, now in the new colour. With no stops
    // there is no groove rule in front of it, not even an empty one.
    EXPECT_EQ(pSlider->styleSheet(),
              QStringLiteral("QSlider::handle:horizontal { background: #204080; }"
                             "QSlider::handle:horizontal:hover { background: ") +
                  QColor(0x20, 0x40, 0x80).lighter(130).name() + QStringLiteral("; }"));
}

TEST(GuiValuesSlider, HiddenSliderIsRestyledWhenShown)
{
    QWidget window;
    auto *pSlider = new GUI::COpacitySlider(0, 10, &window);
    // No neutral value is set here: it is still the middle of 0..10, so 5, and the 9 below counts
    // as modified.
    pSlider->SetNeutralValueEnabled(true);
    pSlider->SetValue(9, true);
    // The marking is already due, but the sheet stays empty until the show event applies it.
    EXPECT_EQ(pSlider->styleSheet(), QString());
    window.show();
    EXPECT_EQ(pSlider->styleSheet(), pSlider->GetModifiedStyle());
    EXPECT_TRUE(pSlider->styleSheet().contains(kRed));
    EXPECT_TRUE(pSlider->styleSheet().contains(kRedLighter130));
}

// ---------------------------------------------------------------------------
// Slider: keys

TEST(GuiValuesSlider, ArrowStepsQuantiseOnlyTheFirstStepUpFromTheMinimum)
{
    struct SCase
    {
        bool bQuantise;
        int iStart;
        int iKey;
        int iExpected;
    };
    // With quantising on and a step of 5, Right from the minimum -7 lands on 0, a multiple of the
    // step, where plain adding gives -2. Other starts just add or subtract: 1 goes to 6, not to 5
    // or 10, and -2 goes left to -7. At the maximum of 100 the value stays.
    const SCase cases[] = {
        {true, -7, Qt::Key_Right, 0}, {true, 0, Qt::Key_Right, 5},   {true, 1, Qt::Key_Right, 6},
        {true, 0, Qt::Key_Left, -5},  {true, -2, Qt::Key_Left, -7}, {false, -7, Qt::Key_Right, -2},
        {true, 100, Qt::Key_Right, 100},
    };
    for (const SCase &c : cases) {
        // A new slider for each case, so that no remembered value or running delay carries over
        // from the case before.
        GUI::COpacitySlider slider(-7, 100);
        slider.setSingleStep(5);
        slider.SetQuantisationEnabled(c.bQuantise);
        // Set silently and before the signal is connected, so iChanges counts the key press alone.
        slider.SetValue(c.iStart, true);
        int iChanges = 0;
        QObject::connect(&slider, &GUI::COpacitySlider::SigValueChanged, [&] { ++iChanges; });
        SendKey(&slider, c.iKey);
        EXPECT_EQ(slider.GetValue(), c.iExpected) << c.iStart << (c.iKey == Qt::Key_Left ? " Left" : " Right");
        // A step stopped by the end of the range changes nothing and so must not be reported.
        EXPECT_EQ(iChanges, c.iExpected == c.iStart ? 0 : 1);
    }

    GUI::COpacitySlider disabled(0, 10);
    disabled.setEnabled(false);
    // The step methods are called directly, past the event handling that would keep keys from a
    // disabled widget. They have to check the enabled state themselves, and the value stays at the
    // middle, 5.
    disabled.SingleStepPlus();
    disabled.SingleStepMinus();
    EXPECT_EQ(disabled.GetValue(), 5);
}

TEST(GuiValuesSlider, OtherKeysCountOncePerInputDelay)
{
    GUI::COpacitySlider slider(0, 100);
    // The slider's delay timer is reached as its child object. Waiting for it to stop follows the
    // real end of the delay, where a fixed sleep could be too short on a slow machine.
    auto *pTimer = slider.findChild<QTimer *>();
    ASSERT_NE(pTimer, nullptr);

    // A held Up: the repeats that arrive while the delay runs are dropped.
    SendKey(&slider, Qt::Key_Up);
    SendKey(&slider, Qt::Key_Up);
    SendKey(&slider, Qt::Key_Up);
    // The start value is 50 and only the first of the three presses counts.
    EXPECT_EQ(slider.GetValue(), 51);

    // Left and Right are not delayed.
    SendKey(&slider, Qt::Key_Right);
    SendKey(&slider, Qt::Key_Right);
    // Both presses count, 51 + 2, even if the delay started by Up is still running.
    EXPECT_EQ(slider.GetValue(), 53);

    // Once the delay has run out the next key counts again.
    while (pTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    SendKey(&slider, Qt::Key_Up);
    EXPECT_EQ(slider.GetValue(), 54);

    // No delay, no limit.
    while (pTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The Up before this started the delay once more. It has to run out first, so that the two
    // presses below depend on the new delay of 0 alone: 54 + 2 = 56.
    slider.SetInputDelay(0);
    SendKey(&slider, Qt::Key_Up);
    SendKey(&slider, Qt::Key_Up);
    EXPECT_EQ(slider.GetValue(), 56);
}

// ---------------------------------------------------------------------------
// Slider: mouse

TEST(GuiValuesSlider, DoubleClickOnTheHandleResetsAndSwallowsTheFollowingPress)
{
    QWidget window;
    auto *pSlider = new GUI::COpacitySlider(0, 100, &window);
    // The slider is in no layout, so it gets a fixed size here. With the value at 80 of 100 the
    // handle is far from the groove point at x = 5.
    pSlider->setGeometry(0, 0, 300, 24);
    window.resize(300, 24);
    window.show();
    pSlider->SetResetValue(20);
    pSlider->SetValue(80, true);
    int iChanges = 0;
    QObject::connect(pSlider, &GUI::COpacitySlider::SigValueChanged, [&] { ++iChanges; });

    // On the groove, far from the handle: nothing.
    const QPoint groove(5, pSlider->height() / 2);
    // Makes sure that the point really misses the handle. Otherwise the unchanged value below
    // would prove nothing about the groove.
    ASSERT_FALSE(pSlider->IsOnHandle(groove));
    SendMouse(pSlider, QEvent::MouseButtonDblClick, groove);
    SendMouse(pSlider, QEvent::MouseButtonRelease, groove);
    EXPECT_EQ(pSlider->GetValue(), 80);

    // On the handle: the reset value, reported.
    const QPoint handle = HandleCentre(*pSlider);
    ASSERT_TRUE(pSlider->IsOnHandle(handle));
    // No release is sent after this double click on purpose: the slider ignores presses on the
    // handle until one arrives, and the next step checks just that.
    SendMouse(pSlider, QEvent::MouseButtonDblClick, handle);
    EXPECT_EQ(pSlider->GetValue(), 20);
    EXPECT_EQ(iChanges, 1);

    // Until the release, a press on the handle does not start a drag.
    const QPoint resetHandle = HandleCentre(*pSlider);
    // The position was measured anew because the reset moved the handle from 80 to 20. A press at
    // the old place would miss it and test something else.
    SendMouse(pSlider, QEvent::MouseButtonPress, resetHandle);
    // x = 280 lies near the right end, so a drag that did start would show as a clearly larger
    // value.
    SendMouse(pSlider, QEvent::MouseMove, QPoint(280, resetHandle.y()));
    EXPECT_EQ(pSlider->GetValue(), 20);
    // This release ends the ignoring of presses. It must not move the value either.
    SendMouse(pSlider, QEvent::MouseButtonRelease, QPoint(280, resetHandle.y()));
    EXPECT_EQ(pSlider->GetValue(), 20);

    // After it, the handle drags again.
    int iReleases = 0;
    // Connected only now, so the releases sent earlier are not counted and the one below belongs
    // to a real drag.
    QObject::connect(pSlider, &GUI::COpacitySlider::SigSliderReleased, [&] { ++iReleases; });
    SendMouse(pSlider, QEvent::MouseButtonPress, resetHandle);
    SendMouse(pSlider, QEvent::MouseMove, QPoint(280, resetHandle.y()));
    SendMouse(pSlider, QEvent::MouseButtonRelease, QPoint(280, resetHandle.y()));
    // Only the direction is checked, since the exact value for x = 280 depends on the handle width
    // of the style in use.
    EXPECT_GT(pSlider->GetValue(), 20);
    EXPECT_EQ(iReleases, 1);
}

TEST(GuiValuesSlider, HoverMarksTheHandleOnlyWhileTheMouseIsOverIt)
{
    GUI::COpacitySlider slider(0, 100);
    slider.resize(300, 24);
    const QPoint handle = HandleCentre(slider);
    // Called directly to put the slider into the hovered state without a real mouse pointer.
    slider.UpdateActiveSubconstrols(handle);
    EXPECT_EQ(slider.GetActiveSubControl(), GUI::COpacitySlider::eSUBCONTROL_HANDLE);

    // The new position (2, 2) is in a corner, away from the handle in the middle of the range, and
    // the handle centre is passed as the old position. The slider has to go by the new one.
    QHoverEvent leave(QEvent::HoverMove, QPointF(2, 2), QPointF(2, 2), QPointF(handle));
    QCoreApplication::sendEvent(&slider, &leave);
    EXPECT_EQ(slider.GetActiveSubControl(), GUI::COpacitySlider::eSUBCONTROL_NONE);
}

// ---------------------------------------------------------------------------
// The wheel only while focused (slider, spin boxes, combo box)

TEST(GuiValuesWheel, OnlyFocusedWidgetsTakeTheWheel)
{
    // The widgets share no interface for their value, so each entry brings its own way to make one
    // and to read it as a double. The loop below then runs the same steps on all of them.
    struct SKind
    {
        const char *pcName;
        std::function<QWidget *(QWidget *)> make;
        std::function<double(QWidget *)> value;
    };
    // Every widget starts away from both ends, at 50 of 0..100 or at the middle one of three
    // entries. A wheel step can then change the value in either direction.
    const SKind kinds[] = {
        {"COpacitySlider", [](QWidget *p) -> QWidget * { return new GUI::COpacitySlider(0, 100, p); },
         [](QWidget *w) { return double(static_cast<GUI::COpacitySlider *>(w)->GetValue()); }},
        {"CSpinBoxExt", [](QWidget *p) -> QWidget * { return new GUI::CSpinBoxExt(p, 0, 100); },
         [](QWidget *w) { return double(static_cast<GUI::CSpinBoxExt *>(w)->GetValue()); }},
        {"CSpinBox",
         [](QWidget *p) -> QWidget * {
             auto *pBox = new GUI::CSpinBox(p);
             pBox->setRange(0, 100);
             pBox->setValue(50);
             return pBox;
         },
         [](QWidget *w) { return double(static_cast<GUI::CSpinBox *>(w)->value()); }},
        {"CDoubleSpinBox",
         [](QWidget *p) -> QWidget * {
             auto *pBox = new GUI::CDoubleSpinBox(p);
             pBox->setRange(0.0, 100.0);
             pBox->setValue(50.0);
             return pBox;
         },
         [](QWidget *w) { return static_cast<GUI::CDoubleSpinBox *>(w)->value(); }},
        {"CComboBox",
         [](QWidget *p) -> QWidget * {
             auto *pBox = new GUI::CComboBox(p);
             pBox->addItems({"a", "b", "c"});
             pBox->setCurrentIndex(1);
             return pBox;
         },
         [](QWidget *w) { return double(static_cast<GUI::CComboBox *>(w)->currentIndex()); }},
    };

    for (const SKind &kind : kinds) {
        SCOPED_TRACE(kind.pcName);
        QWidget window;
        auto *pLayout = new QVBoxLayout(&window);
        auto *pOther = new QWidget(&window);
        // A plain QWidget takes no focus by default, and this one is needed as the place where the
        // focus rests while the other widget has none.
        pOther->setFocusPolicy(Qt::StrongFocus);
        QWidget *pWidget = kind.make(&window);
        pLayout->addWidget(pOther);
        pLayout->addWidget(pWidget);
        // A widget only has the focus while its window is active, so the test stops here if the
        // window cannot be activated.
        ASSERT_TRUE(ShowActive(&window));
        ASSERT_TRUE(GiveFocus(pOther));

        // The wheel never gives the focus: no wheel focus while unfocused.
        EXPECT_EQ(pWidget->focusPolicy(), Qt::StrongFocus);
        const double before = kind.value(pWidget);
        // The unfocused widget has to leave the event unhandled, besides keeping its value. A
        // scroll area around it could then use the wheel itself.
        EXPECT_FALSE(SendWheel(pWidget));
        EXPECT_EQ(kind.value(pWidget), before);
        EXPECT_FALSE(pWidget->hasFocus());

        // The focus has to be given explicitly, as the wheel alone did not bring it.
        ASSERT_TRUE(GiveFocus(pWidget));
        EXPECT_TRUE(SendWheel(pWidget));
        EXPECT_NE(kind.value(pWidget), before);

        // Focused sliders and spin boxes take wheel focus, and give it back.
        const bool bComboBox = qobject_cast<QComboBox *>(pWidget) != nullptr;
        // The policy changes with the focus for sliders and spin boxes. The combo box keeps
        // Qt::StrongFocus throughout, so it is the exception here.
        EXPECT_EQ(pWidget->focusPolicy(), bComboBox ? Qt::StrongFocus : Qt::WheelFocus);
        ASSERT_TRUE(GiveFocus(pOther));
        EXPECT_EQ(pWidget->focusPolicy(), Qt::StrongFocus);
    }
}

// ---------------------------------------------------------------------------
// Check box

TEST(GuiValuesCheckBox, SilentSetterNeutralStateAndIndicatorStyle)
{
    // Both states of the indicator get the same colour, since an unticked box can be the modified
    // one too.
    const QString modified = QStringLiteral("QCheckBox::indicator:checked { background: #ff0000; }"
                                            "QCheckBox::indicator:unchecked { background: #ff0000; }");
    GUI::CCheckBox box;
    int iChanges = 0;
    QObject::connect(&box, &GUI::CCheckBox::SigValueChanged, [&] { ++iChanges; });
    EXPECT_FALSE(box.GetValue());
    EXPECT_EQ(box.styleSheet(), QString());

    box.SetValue(true, true);
    EXPECT_TRUE(box.GetValue());
    EXPECT_EQ(iChanges, 0);
    // The user unticks it: the silent true was remembered.
    box.click();
    EXPECT_FALSE(box.GetValue());
    EXPECT_EQ(iChanges, 1);
    box.SetValue(false, false);
    EXPECT_EQ(iChanges, 1);

    // Marked whenever it differs from the enabled neutral state, checked or
    // not; the check box has no base style, so it carries this style or none.
    box.SetNeutralValueEnabled(true);
    box.SetNeutralValue(true);
    // No value change follows the two setters above, so the restyling is asked for explicitly. The
    // box is never shown in this test, and its style is applied all the same, unlike that of a
    // hidden slider.
    box.Update();
    EXPECT_FALSE(box.HasNeutralValue());
    EXPECT_EQ(box.styleSheet(), modified);
    box.SetValue(true, false);
    EXPECT_EQ(iChanges, 2);
    EXPECT_TRUE(box.HasNeutralValue());
    EXPECT_EQ(box.styleSheet(), QString());

    box.SetModifiedColor(QColor(0x12, 0x34, 0x56));
    // The click takes the box from true to false, away from the neutral true. The restyling this
    // causes picks up the colour set just before.
    box.click();
    EXPECT_EQ(box.styleSheet(), QStringLiteral("QCheckBox::indicator:checked { background: #123456; }"
                                               "QCheckBox::indicator:unchecked { background: #123456; }"));
}

// ---------------------------------------------------------------------------
// Spin boxes

TEST(GuiValuesSpinBox, ValueBoxIsSetUpWithoutButtonsMenuOrKeyboardTracking)
{
    GUI::CSpinBoxExt box(nullptr, 0, 5);
    EXPECT_EQ(box.GetValue(), 2);
    EXPECT_EQ(box.GetResetValue(), 2);
    EXPECT_EQ(box.GetNeutralValue(), 2);
    EXPECT_EQ(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(box.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(box.correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
    // Without keyboard tracking the framework reports a typed value only when the editing ends.
    // Typing 75 therefore does not report a 7 on the way.
    EXPECT_FALSE(box.keyboardTracking());
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);

    GUI::CDoubleSpinBox plain;
    EXPECT_EQ(plain.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(plain.correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
    EXPECT_FALSE(plain.keyboardTracking());
    EXPECT_EQ(plain.focusPolicy(), Qt::StrongFocus);
}

// Types the text into the focused box as a user would, key by key over what
// it shows, and ends the editing with Return.
void TypeAndReturn(QAbstractSpinBox *pBox, const QString &strText)
{
    // With everything selected the first key replaces the shown number instead of adding to it.
    pBox->selectAll();
    for (const QChar c : strText) {
        // Every character that is neither a digit nor a minus is sent as the period key, so
        // callers should pass only digits, minus signs and periods.
        const int iKey = c.isDigit()                ? Qt::Key_0 + c.digitValue()
                         : c == QLatin1Char('-') ? Qt::Key_Minus
                                                 : Qt::Key_Period;
        SendKey(pBox, iKey, QString(c));
    }
    SendKey(pBox, Qt::Key_Return);
}

TEST(GuiValuesSpinBox, TypedNumbersAreHeldToTheRangeWhenEditingEnds)
{
    struct SCase
    {
        const char *pcKind;
        int iMin;
        int iMax;
        const char *pcTyped;
        double expected;
    };
    // Numbers outside the range go to the nearer end instead of back to the old value: 250 gives
    // 100 and -80 gives -50. That holds for -5 in 0..100 too, where the range has no negative
    // numbers. 100 and 12.5 are inside and are kept.
    const SCase cases[] = {
        {"CSpinBoxExt", 0, 100, "250", 100},  {"CSpinBoxExt", 0, 100, "75", 75},
        {"CSpinBoxExt", 0, 100, "-5", 0},     {"CSpinBoxExt", -50, 50, "-80", -50},
        {"CSpinBoxExt", -50, 50, "999", 50},  {"CSpinBox", 0, 100, "250", 100},
        {"CSpinBox", 0, 100, "100", 100},     {"CDoubleSpinBox", 0, 100, "250.5", 100},
        {"CDoubleSpinBox", 0, 100, "12.5", 12.5},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::string(c.pcKind) + " " + c.pcTyped);
        QWidget window;
        auto *pLayout = new QVBoxLayout(&window);
        QAbstractSpinBox *pBox = nullptr;
        std::function<double()> value;
        int iReports = 0;
        if (std::string(c.pcKind) == "CSpinBoxExt") {
            auto *pExt = new GUI::CSpinBoxExt(&window, c.iMin, c.iMax);
            QObject::connect(pExt, &GUI::CSpinBoxExt::SigValueChanged, [&] { ++iReports; });
            value = [pExt] { return double(pExt->GetValue()); };
            pBox = pExt;
        } else if (std::string(c.pcKind) == "CSpinBox") {
            auto *pInt = new GUI::CSpinBox(&window);
            pInt->setRange(c.iMin, c.iMax);
            // 10 is none of the expected results, so a box that ignored the typing would fail.
            pInt->setValue(10);
            value = [pInt] { return double(pInt->value()); };
            pBox = pInt;
        } else {
            auto *pDouble = new GUI::CDoubleSpinBox(&window);
            pDouble->setRange(c.iMin, c.iMax);
            // One decimal place leaves room to type 250.5 in full, and makes the box show the
            // clamped value with one decimal as well.
            pDouble->setDecimals(1);
            pDouble->setValue(10.0);
            value = [pDouble] { return pDouble->value(); };
            pBox = pDouble;
        }
        pLayout->addWidget(pBox);
        ASSERT_TRUE(ShowActive(&window));
        ASSERT_TRUE(GiveFocus(pBox));
        TypeAndReturn(pBox, QString::fromLatin1(c.pcTyped));
        EXPECT_DOUBLE_EQ(value(), c.expected);
        // The box shows the value it holds.
        const bool bDecimal = std::string(c.pcKind) == "CDoubleSpinBox";
        EXPECT_EQ(pBox->text(),
                  bDecimal ? QLocale().toString(c.expected, 'f', 1) : QLocale().toString(int(c.expected)));
        if (std::string(c.pcKind) == "CSpinBoxExt") {
            // The boxes start at the middle of their range, 50 or 0, which no case expects as its
            // result, so each must report. Exactly one report means that clamping adds no second
            // one for the raw number.
            EXPECT_EQ(iReports, 1);
        }
    }
}

// Text that is no number still returns to the value the box held.
TEST(GuiValuesSpinBox, TypedTextThatIsNoNumberKeepsThePreviousValue)
{
    QWidget window;
    auto *pLayout = new QVBoxLayout(&window);
    auto *pBox = new GUI::CSpinBoxExt(&window, 0, 100);
    pLayout->addWidget(pBox);
    ASSERT_TRUE(ShowActive(&window));
    ASSERT_TRUE(GiveFocus(pBox));
    // A lone minus has no value that could be clamped, so the box returns to its start value 50
    // and not to the minimum 0.
    TypeAndReturn(pBox, QStringLiteral("-"));
    EXPECT_EQ(pBox->GetValue(), 50);
}

TEST(GuiValuesSpinBox, ResetSilentSetterAndModifiedText)
{
    // This base text takes all size from the two buttons. It is there without any SetStyleSheet
    // call, and the marking is appended to it.
    const QString base = QStringLiteral(
        "QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { width: 0px; height: 0px; }");
    QWidget window;
    auto *pBox = new GUI::CSpinBoxExt(&window, -100, 100);
    int iChanges = 0;
    QObject::connect(pBox, &GUI::CSpinBoxExt::SigValueChanged, [&] { ++iChanges; });
    window.show();
    EXPECT_EQ(pBox->styleSheet(), base);

    pBox->SetResetValue(250);
    EXPECT_EQ(pBox->GetResetValue(), 100);
    pBox->SetResetValue(10);
    pBox->SetNeutralValue(-500);
    EXPECT_EQ(pBox->GetNeutralValue(), -100);
    pBox->SetNeutralValue(0);
    pBox->SetNeutralValueEnabled(true);

    // The silent call sends no signal but still restyles: -30 is not the neutral 0, so the text
    // colour rule is added.
    pBox->SetValue(-30, true);
    EXPECT_EQ(iChanges, 0);
    EXPECT_EQ(pBox->styleSheet(), base + QStringLiteral("QSpinBox { color: #ff0000; }"));
    EXPECT_FALSE(pBox->HasNeutralValue());

    // Resetting goes through the same check for new values: -30 to 10 is reported, and the second
    // reset finds 10 already there.
    pBox->Reset(false);
    EXPECT_EQ(pBox->GetValue(), 10);
    EXPECT_TRUE(pBox->HasResetValue());
    EXPECT_EQ(iChanges, 1);
    pBox->Reset(false);
    EXPECT_EQ(iChanges, 1);

    // The user's edit back to the silently set value is new.
    pBox->SetValue(-30, true);
    // The last reported value was 10 as well. Only because the silent -30 was remembered does this
    // 10 count as a change.
    pBox->setValue(10);
    EXPECT_EQ(iChanges, 2);

    // A new base text waits for the next restyle.
    pBox->SetStyleSheet(QStringLiteral("QSpinBox { border: none; }"));
    EXPECT_EQ(pBox->styleSheet(), base + QStringLiteral("QSpinBox { color: #ff0000; }"));
    pBox->SetValue(0, true);
    EXPECT_TRUE(pBox->HasNeutralValue());
    // The new text replaces the whole base, button rules included, and at the neutral value
    // nothing is appended to it.
    EXPECT_EQ(pBox->styleSheet(), QStringLiteral("QSpinBox { border: none; }"));
    pBox->SetValue(1000, false);
    EXPECT_EQ(pBox->GetValue(), 100);
    // The three reports are the first reset to 10, the edit back to 10, and 1000 clamped to 100.
    // The silent changes are not among them.
    EXPECT_EQ(iChanges, 3);
}

// ---------------------------------------------------------------------------
// Combo box

TEST(GuiValuesComboBox, SilentIndexChangeEmitsNoneOfTheFrameworkSignals)
{
    GUI::CComboBox box;
    box.addItems({"eins", "zwei", "drei"});
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    // The signals are connected after the items are added, because filling an empty combo box
    // selects its first entry and would be counted.
    int iSignals = 0;
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++iSignals; });
    QObject::connect(&box, &QComboBox::currentTextChanged, [&] { ++iSignals; });

    box.SetCurrentIndex(2, true);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(iSignals, 0);

    box.SetCurrentIndex(1, false);
    EXPECT_EQ(box.currentIndex(), 1);
    // One index change sends both signals, one for the index and one for the text. The silent call
    // above has to hold back the two of them.
    EXPECT_EQ(iSignals, 2);
}

// ---------------------------------------------------------------------------
// Line edit

TEST(GuiValuesLineEdit, ReportsTabAndReturnOnceAndAFocusLossNever)
{
    QWidget window;
    auto *pLayout = new QVBoxLayout(&window);
    auto *pEdit = new GUI::QLineEditExt(QStringLiteral("Name"), &window);
    auto *pOther = new QLineEdit(&window);
    pLayout->addWidget(pEdit);
    pLayout->addWidget(pOther);
    int iFinished = 0;
    QObject::connect(pEdit, &GUI::QLineEditExt::SigEditingFinished, [&] { ++iFinished; });
    ASSERT_TRUE(ShowActive(&window));

    // Edited text, so that the framework itself reports the focus loss.
    ASSERT_TRUE(GiveFocus(pEdit));
    SendKey(pEdit, Qt::Key_A, QStringLiteral("a"));
    SendKey(pEdit, Qt::Key_Tab);
    EXPECT_TRUE(pOther->hasFocus());
    // Tab also takes the focus away, which the framework reports as an end of editing of its own.
    // The count of 1 shows that the two are not added up.
    EXPECT_EQ(iFinished, 1);

    // A click into another widget.
    ASSERT_TRUE(GiveFocus(pEdit, Qt::MouseFocusReason));
    // The focus came with the mouse reason, which does not select the text as tabbing into a line
    // edit does. The b is therefore appended to "Namea" and does not replace it.
    SendKey(pEdit, Qt::Key_B, QStringLiteral("b"));
    ASSERT_TRUE(GiveFocus(pOther, Qt::MouseFocusReason));
    EXPECT_EQ(iFinished, 1);

    ASSERT_TRUE(GiveFocus(pEdit, Qt::MouseFocusReason));
    // Nothing was edited since the focus came back, and Return still reports. So does Enter right
    // after it.
    SendKey(pEdit, Qt::Key_Return);
    EXPECT_EQ(iFinished, 2);
    SendKey(pEdit, Qt::Key_Enter);
    EXPECT_EQ(iFinished, 3);
    EXPECT_EQ(pEdit->text(), QStringLiteral("Nameab"));
}

// ---------------------------------------------------------------------------
// Painting with an opacity

// The most opaque pixel the widget paints on a transparent picture, without
// the window background.
int MaxAlpha(QWidget *pWidget)
{
    // The picture starts fully transparent and the render flags are empty, which leaves out the
    // window background and child widgets. Any alpha above 0 then comes from the widget's own
    // painting, and 0 means that it painted nothing.
    QImage picture(pWidget->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    pWidget->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    int iMax = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            iMax = std::max(iMax, qAlpha(picture.pixel(x, y)));
    return iMax;
}

TEST(GuiValuesOpacity, WidgetsPaintWithTheirOpacity)
{
    struct SKind
    {
        const char *pcName;
        std::function<QWidget *()> make;
        std::function<void(QWidget *, float)> setOpacity;
    };
    const SKind kinds[] = {
        {"COpacitySlider", [] { return new GUI::COpacitySlider(0, 100); },
         [](QWidget *w, float f) { static_cast<GUI::COpacitySlider *>(w)->SetOpacity(f); }},
        {"COpacityLabel", [] { return new GUI::COpacityLabel(QStringLiteral("Stärke")); },
         [](QWidget *w, float f) { static_cast<GUI::COpacityLabel *>(w)->SetOpacity(f); }},
        {"COpacityPushButton",
         [] {
             auto *pButton = new GUI::COpacityPushButton();
             // The button is made without a text, so it gets one to have something to paint
             // besides its frame.
             pButton->setText(QStringLiteral("OK"));
             return pButton;
         },
         [](QWidget *w, float f) { static_cast<GUI::COpacityPushButton *>(w)->SetOpacity(f); }},
        {"COpacityGroupBox",
         [] {
             auto *pBox = new GUI::COpacityGroupBox();
             pBox->setTitle(QStringLiteral("Gruppe"));
             return pBox;
         },
         [](QWidget *w, float f) { static_cast<GUI::COpacityGroupBox *>(w)->SetOpacity(f); }},
    };
    for (const SKind &kind : kinds) {
        SCOPED_TRACE(kind.pcName);
        // These widgets have no parent that would delete them, so the pointer owns them.
        std::unique_ptr<QWidget> pWidget(kind.make());
        pWidget->resize(160, 40);
        const int iOpaque = MaxAlpha(pWidget.get());
        // The comparisons below only mean something if the widget paints nearly solid pixels at
        // its initial opacity.
        ASSERT_GT(iOpaque, 200);
        kind.setOpacity(pWidget.get(), 0.5f);
        // Overlapping strokes add up, so half the opacity is not half the
        // alpha; but every stroke is fainter.
        const int iHalf = MaxAlpha(pWidget.get());
        EXPECT_LT(iHalf, iOpaque);
        EXPECT_GT(iHalf, 0);
        kind.setOpacity(pWidget.get(), 0.0f);
        EXPECT_EQ(MaxAlpha(pWidget.get()), 0);
    }
}

TEST(GuiValuesOpacity, LabelPaintsItsTextLeftAlignedAndAppliesItsStyleWhenShown)
{
    QWidget window;
    auto *pLabel = new GUI::COpacityLabel(QStringLiteral("iii"), &window);
    // The label is far wider than its short text. Aligned left, the text ends well before the
    // middle at 150, while aligned right it would end near 300.
    pLabel->setGeometry(0, 0, 300, 30);
    // Asks for the opposite alignment on purpose: the label's own painting is expected to ignore
    // it.
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QImage picture(pLabel->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    pLabel->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    int iRightmost = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0)
                iRightmost = std::max(iRightmost, x);
    // -1 would mean that no pixel was painted, and the check for the left half would then pass for
    // nothing.
    ASSERT_GE(iRightmost, 0);
    EXPECT_LT(iRightmost, pLabel->width() / 2);

    // An empty style text never touches the style sheet.
    pLabel->setStyleSheet(QStringLiteral("color: blue;"));
    window.show();
    EXPECT_EQ(pLabel->styleSheet(), QStringLiteral("color: blue;"));
    // The window has to be hidden first, as showing a visible one again would bring no new show
    // event to apply the stored text.
    window.hide();

    // A stored one waits for the next show.
    pLabel->SetStyleSheet(QStringLiteral("font: 9px;"));
    EXPECT_EQ(pLabel->styleSheet(), QStringLiteral("color: blue;"));
    window.show();
    // The stored text replaces the sheet completely, so the blue set directly before is gone.
    EXPECT_EQ(pLabel->styleSheet(), QStringLiteral("font: 9px;"));
}

} // namespace
