// The labelled slider: start value and automatic step per range, the
// grating, the change and finish reports of every way the value moves
// (setter, drag, key, value box), the silent setters, and the parts it
// passes its state on to.
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/GUI_SpinBox.h"

#include "tests/support/gui_input.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// Counts the two reports of one control.
struct SControlReports
{
    // The lambdas hold a pointer to this object, so it must stay where it was built for as long as
    // the slider can report.
    explicit SControlReports(GUI::CSlider &slider)
    {
        QObject::connect(&slider, &GUI::CSlider::SigValueChanged, [this] { ++iChanged; });
        QObject::connect(&slider, &GUI::CSlider::SigControlFinished, [this] { ++iFinished; });
    }
    // Starts a new count while the connections stay in place.
    void Clear() { iChanged = iFinished = 0; }

    int iChanged = 0;
    int iFinished = 0;
};

// A shown, active window holding one control, so that its parts have their
// real geometry and can hold the keyboard focus on the offscreen platform.
struct SShownControl
{
    // Takes the control over from the caller. release() gives up the ownership and the layout then
    // makes the control a child of the window, which deletes it. Keeping the unique_ptr as well
    // would delete it twice.
    explicit SShownControl(std::unique_ptr<GUI::CSlider> pControl)
        : window(std::make_unique<QWidget>())
    {
        pSlider = pControl.release();
        auto *pLayout = new QVBoxLayout(window.get());
        pLayout->addWidget(pSlider);
        // The width leaves the handle room for the 80 pixels it is dragged to the right.
        window->resize(400, 80);
        TestInput::ShowActive(window.get());
    }

    std::unique_ptr<QWidget> window;
    // Not owning: valid only as long as window exists.
    GUI::CSlider *pSlider = nullptr;
};

// Builds a control without a parent, so the caller owns it. The texts are the name, the two ends
// of the scale and the unit; 48 is the width of the value box.
std::unique_ptr<GUI::CSlider> MakeControlWithValueBox(int iMin = 0, int iMax = 100)
{
    return std::make_unique<GUI::CSlider>(nullptr, QStringLiteral("Radius"), QStringLiteral("fein"),
                                          QStringLiteral("grob"), QStringLiteral("px"), iMin, iMax, 48);
}

// ---------------------------------------------------------------------------
// Construction and steps

TEST(GuiSlider, StartsInTheMiddleWithTheStepThatSuitsTheRange)
{
    struct SCase
    {
        int iMin, iMax, iStart, iStep;
    };
    // The start is (min + max) / 2, cut towards zero: 1..100 gives 50 and -3..0 gives -1. The step
    // depends on the span, not on the maximum: -150..150 spans 300 and gets 25, while 0..299 gets
    // 10. The pairs of neighbouring ranges sit on both sides of each limit, such as 14999 and
    // 15000.
    const SCase cases[] = {
        {0, 100, 50, 5},       {1, 100, 50, 5},      {0, 20000, 10000, 1000}, {0, 15000, 7500, 1000},
        {0, 14999, 7499, 500}, {0, 7500, 3750, 500}, {0, 7499, 3749, 250},    {0, 3000, 1500, 250},
        {0, 2999, 1499, 100},  {0, 1500, 750, 100},  {0, 1499, 749, 50},      {0, 750, 375, 50},
        {0, 749, 374, 25},     {-150, 150, 0, 25},   {0, 299, 149, 10},       {0, 150, 75, 10},
        {0, 149, 74, 5},       {0, 60, 30, 5},       {0, 59, 29, 2},          {0, 30, 15, 2},
        {0, 29, 14, 1},        {-3, 0, -1, 1},
    };
    for (const SCase &c : cases) {
        auto pControl = MakeControlWithValueBox(c.iMin, c.iMax);
        EXPECT_EQ(pControl->GetValue(), c.iStart) << c.iMin << ".." << c.iMax;
        // The control, its slider and its value box each hold the value, and all three have to
        // agree.
        EXPECT_EQ(pControl->GetSlider()->GetValue(), c.iStart) << c.iMin << ".." << c.iMax;
        EXPECT_EQ(pControl->GetValueBox()->GetValue(), c.iStart) << c.iMin << ".." << c.iMax;
        EXPECT_EQ(pControl->CalcSingleStep(), c.iStep) << c.iMin << ".." << c.iMax;
        // CalcSingleStep() works the step out from the range, GetSingleStep() gives the one in
        // force. They are equal as long as neither a step nor a grating has been set.
        EXPECT_EQ(pControl->GetSingleStep(), c.iStep) << c.iMin << ".." << c.iMax;
    }
}

TEST(GuiSlider, BuildsTheLabelsAndTheValueBoxOnlyWhenAsked)
{
    // Collects the labels by their text, so the comparison does not depend on the order of the
    // children. Two labels with the same text would fall together, so the texts used here are all
    // different.
    const auto labelTexts = [](const GUI::CSlider &control) {
        QMap<QString, QString> texts; // text -> style text
        for (const GUI::COpacityLabel *pLabel : control.findChildren<GUI::COpacityLabel *>())
            texts.insert(pLabel->text(), pLabel->GetStoredStyleSheet());
        return texts;
    };

    const GUI::CSlider plain;
    EXPECT_EQ(plain.GetValueBox(), nullptr);
    EXPECT_EQ(plain.GetMinimum(), 0);
    EXPECT_EQ(plain.GetMaximum(), 100);
    const QMap<QString, QString> plainTexts{{QStringLiteral("Weak"), QStringLiteral("font: 9px;")},
                                            {QStringLiteral("Strong"), QStringLiteral("font: 9px;")},
                                            {QStringLiteral("Name"), QStringLiteral("font: 10px;")}};
    EXPECT_EQ(labelTexts(plain), plainTexts);

    const auto pBoxed = MakeControlWithValueBox(-20, 20);
    // The checks below go through this pointer, so the test must stop if the box is missing.
    ASSERT_NE(pBoxed->GetValueBox(), nullptr);
    EXPECT_EQ(pBoxed->GetValueBox()->width(), 48);
    EXPECT_EQ(pBoxed->GetValueBox()->minimum(), -20);
    EXPECT_EQ(pBoxed->GetValueBox()->maximum(), 20);
    EXPECT_FALSE(pBoxed->GetValueBox()->HasNeutralValue());
    const QMap<QString, QString> boxedTexts{{QStringLiteral("fein"), QStringLiteral("font: 9px;")},
                                            {QStringLiteral("grob"), QStringLiteral("font: 9px;")},
                                            {QStringLiteral("Radius"), QStringLiteral("font: 10px;")},
                                            {QStringLiteral("px"), QStringLiteral("font: 10px;")}};
    EXPECT_EQ(labelTexts(*pBoxed), boxedTexts);
}

TEST(GuiSlider, GratingSnapsValuesOntoTheGridInsideTheRange)
{
    struct SCase
    {
        int iMin, iMax, iGrating, iAsked, iGot;
    };
    // The grid starts at the minimum, not at zero: 5..95 with grating 10 has 5, 15, 25 and so on.
    // 23 is 1.8 gratings above 5, rounded to 2, which gives 25. 10 lies exactly halfway and goes
    // up to 15. Values outside the range end on the first or last grid point.
    const SCase cases[] = {
        {5, 95, 10, 23, 25}, {5, 95, 10, 96, 95}, {5, 95, 10, 10, 15}, {5, 95, 10, -40, 5},
        {5, 95, 10, 94, 95}, {-7, 100, 5, -3, -2}, {0, 100, 1, 23, 23},
        // A maximum off the grid is never taken: the grid point below it is.
        {0, 100, 40, 100, 80}, {0, 100, 40, 1000, 80}, {0, 100, 40, 59, 40}, {0, 100, 40, 61, 80},
        {0, 3, 10, 3, 0},
    };
    for (const SCase &c : cases) {
        auto pControl = MakeControlWithValueBox(c.iMin, c.iMax);
        pControl->SetGrating(c.iGrating);
        pControl->SetValue(c.iAsked);
        EXPECT_EQ(pControl->GetValue(), c.iGot)
            << c.iMin << ".." << c.iMax << " grating " << c.iGrating << " value " << c.iAsked;
        // The snapped value, not the one asked for, must reach both parts.
        EXPECT_EQ(pControl->GetSlider()->GetValue(), c.iGot);
        EXPECT_EQ(pControl->GetValueBox()->GetValue(), c.iGot);
    }
}

TEST(GuiSlider, GratingAndSingleStepSetEachOther)
{
    struct SGrating
    {
        int iAsked, iGrating, iStep;
    };
    // Range 0..100: automatic step 5; 5 / 2 rounds to 3 gratings of 2.
    for (const SGrating &c : {SGrating{2, 2, 6}, SGrating{20, 20, 20}, SGrating{3, 3, 6}, SGrating{0, 1, 5},
                              SGrating{5000, 1000, 1000}}) {
        GUI::CSlider control;
        control.SetGrating(c.iAsked);
        EXPECT_EQ(control.GetGrating(), c.iGrating) << c.iAsked;
        EXPECT_EQ(control.GetSingleStep(), c.iStep) << c.iAsked;
    }

    struct SStep
    {
        int iAsked, iStep;
    };
    // 0 and -1 bring back the automatic step of 5, and 2000 is cut to 1000.
    for (const SStep &c : {SStep{7, 7}, SStep{0, 5}, SStep{-1, 5}, SStep{2000, 1000}}) {
        GUI::CSlider control;
        // A grating other than 1 has to be there first, or its clearing could not be seen.
        control.SetGrating(10);
        control.SetSingleStep(c.iAsked);
        EXPECT_EQ(control.GetSingleStep(), c.iStep) << c.iAsked;
        // A fixed step clears the grating.
        EXPECT_EQ(control.GetGrating(), 1) << c.iAsked;
        // With the grating of 10 still in force this would become 20.
        control.SetValue(23);
        EXPECT_EQ(control.GetValue(), 23) << c.iAsked;
    }
}

// ---------------------------------------------------------------------------
// Reports

TEST(GuiSlider, SetterReportsOnlyNewValuesAndSilentOnesLeaveNothingPending)
{
    auto pControl = MakeControlWithValueBox();
    SControlReports reports(*pControl);

    // 50 is the start value of 0..100, so nothing new is set.
    pControl->SetValue(50);
    EXPECT_EQ(reports.iChanged, 0);
    EXPECT_EQ(reports.iFinished, 0);

    // The second argument makes the change silent: slider and value box follow, but neither report
    // is sent.
    pControl->SetValue(70, true);
    EXPECT_EQ(pControl->GetValue(), 70);
    EXPECT_EQ(pControl->GetValueBox()->GetValue(), 70);
    EXPECT_EQ(reports.iChanged, 0);
    EXPECT_EQ(reports.iFinished, 0);
    // The silent value is the one later values are compared with.
    pControl->SetValue(70);
    EXPECT_EQ(reports.iChanged, 0);
    EXPECT_EQ(reports.iFinished, 0);

    // 120 is cut to 100. That differs from 70, so the call counts as a complete adjustment with
    // one change and one finish.
    pControl->SetValue(120);
    EXPECT_EQ(pControl->GetValue(), 100);
    EXPECT_EQ(reports.iChanged, 1);
    EXPECT_EQ(reports.iFinished, 1);

    // A finish without a change since the last one stays quiet.
    pControl->EmitSigControlFinished(false);
    EXPECT_EQ(reports.iFinished, 1);
}

TEST(GuiSlider, FractionsMapOntoTheRange)
{
    struct SCase
    {
        float fAsked;
        int iValue;
        float fBack;
    };
    // The fraction is measured from the minimum: 0.25 of the 200 wide range gives -100 + 50 = -50.
    // Fractions outside 0..1 are cut to the nearer end, so 1.7 is read back as 1.0.
    for (const SCase &c : {SCase{0.25f, -50, 0.25f}, SCase{1.7f, 100, 1.0f}, SCase{-0.2f, -100, 0.0f},
                           SCase{0.5f, 0, 0.5f}}) {
        auto pControl = MakeControlWithValueBox(-100, 100);
        pControl->SetValueFloat(c.fAsked);
        EXPECT_EQ(pControl->GetValue(), c.iValue) << c.fAsked;
        EXPECT_FLOAT_EQ(pControl->GetValueFloat(), c.fBack) << c.fAsked;
    }

    // The reset and neutral values given as fractions reach the slider.
    GUI::CSlider control;
    // On the default range 0..100 the fraction 0.3 stands for 30.
    control.SetResetValueFloat(0.3f);
    control.SetNeutralValueFloat(0.3f);
    control.SetNeutralValueEnabled(true);
    EXPECT_EQ(control.GetSlider()->GetResetValue(), 30);
    // HasNeutralValue() asks whether the current value is the neutral one, not whether one has
    // been set. The control still stands at 50 here and reaches 30 only with the next call.
    EXPECT_FALSE(control.HasNeutralValue());
    control.SetValue(30);
    EXPECT_TRUE(control.HasNeutralValue());
}

TEST(GuiSlider, DragReportsTheFinishOnlyOnRelease)
{
    struct SCase
    {
        bool bSmooth;
        int iChangedWhileHeld;
    };
    // With smooth update each of the two moves is reported at once. Without it the changes are
    // held back until the release.
    for (const SCase &c : {SCase{false, 0}, SCase{true, 2}}) {
        SShownControl shown(std::make_unique<GUI::CSlider>());
        GUI::CSlider &control = *shown.pSlider;
        control.SetSmoothUpdate(c.bSmooth);
        GUI::COpacitySlider *pInner = control.GetSlider();
        SControlReports reports(control);

        const QPoint handle = TestInput::HandleCentre(*pInner);
        // A press beside the handle would not start a drag, and the counts below would then say
        // nothing about dragging.
        ASSERT_TRUE(pInner->IsOnHandle(handle));
        TestInput::SendMouse(pInner, QEvent::MouseButtonPress, handle);
        ASSERT_TRUE(pInner->isSliderDown());
        TestInput::SendMouse(pInner, QEvent::MouseMove, handle + QPoint(40, 0));
        // The value follows the mouse even when no change is reported; the smooth update setting
        // affects the reports, not the value.
        const int iFirstDragValue = control.GetValue();
        TestInput::SendMouse(pInner, QEvent::MouseMove, handle + QPoint(80, 0));
        EXPECT_GT(control.GetValue(), iFirstDragValue);
        EXPECT_GT(iFirstDragValue, 50);
        EXPECT_EQ(reports.iChanged, c.iChangedWhileHeld) << "smooth " << c.bSmooth;
        EXPECT_EQ(reports.iFinished, 0) << "smooth " << c.bSmooth;

        TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, handle + QPoint(80, 0));
        // Without smooth update the release makes up for both moves with a single change report.
        // With it both have been reported already and the release adds none.
        EXPECT_EQ(reports.iChanged, c.bSmooth ? c.iChangedWhileHeld : 1) << "smooth " << c.bSmooth;
        EXPECT_EQ(reports.iFinished, 1) << "smooth " << c.bSmooth;
        EXPECT_EQ(pInner->GetValue(), control.GetValue());

        // Pressed and released where it lies: nothing changed, nothing reported.
        reports.Clear();
        // The handle has moved with the drag, so its centre must be asked for again.
        const QPoint moved = TestInput::HandleCentre(*pInner);
        TestInput::SendMouse(pInner, QEvent::MouseButtonPress, moved);
        TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, moved);
        EXPECT_EQ(reports.iChanged, 0) << "smooth " << c.bSmooth;
        EXPECT_EQ(reports.iFinished, 0) << "smooth " << c.bSmooth;
    }
}

TEST(GuiSlider, KeyStepsAndActionsAreCompleteAdjustments)
{
    SShownControl shown(std::make_unique<GUI::CSlider>());
    GUI::CSlider &control = *shown.pSlider;
    SControlReports reports(control);

    // The automatic step for 0..100 is 5, so one key press leads from 50 to 55.
    TestInput::SendKey(control.GetSlider(), Qt::Key_Right);
    EXPECT_EQ(control.GetValue(), 55);
    EXPECT_EQ(reports.iChanged, 1);
    EXPECT_EQ(reports.iFinished, 1);

    control.SingleStepMinus();
    // The action goes the same way as the direct step call: 55, 50, 45. Each of the three steps so
    // far brings one change and one finish.
    control.TriggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(control.GetValue(), 45);
    EXPECT_EQ(reports.iChanged, 3);
    EXPECT_EQ(reports.iFinished, 3);

    // A step lands on the grating too.
    control.SetGrating(20);
    control.SetValue(40, true);
    // The grating of 20 has also made the single step 20, so the step from 40 leads to 60, which
    // is again a grid point.
    control.SingleStepPlus();
    EXPECT_EQ(control.GetValue(), 60);
    EXPECT_EQ(control.GetSlider()->GetValue(), 60);
}

TEST(GuiSlider, ReturnInTheValueBoxCommitsAndHandsTheFocusToTheSlider)
{
    SShownControl shown(MakeControlWithValueBox());
    GUI::CSlider &control = *shown.pSlider;
    GUI::CSpinBoxExt *pBox = control.GetValueBox();
    SControlReports reports(control);

    pBox->setFocus(Qt::OtherFocusReason);
    // The focus change has to be worked off before the box can be relied on to take the keys.
    QCoreApplication::processEvents();
    ASSERT_TRUE(pBox->hasFocus());
    // With everything selected the first digit replaces the old 50; otherwise the digits would be
    // added to it.
    pBox->selectAll();
    TestInput::SendKey(pBox, Qt::Key_7, QStringLiteral("7"));
    TestInput::SendKey(pBox, Qt::Key_3, QStringLiteral("3"));
    // Nothing is taken while typing.
    EXPECT_EQ(control.GetValue(), 50);
    EXPECT_EQ(reports.iChanged, 0);

    ::testing::internal::CaptureStdout();
    TestInput::SendKey(pBox, Qt::Key_Return);
    const std::string strOutput = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(control.GetValue(), 73);
    EXPECT_EQ(control.GetSlider()->GetValue(), 73);
    EXPECT_EQ(reports.iChanged, 1);
    EXPECT_EQ(reports.iFinished, 1);
    // The focus goes to the inner slider, so that the arrow keys move the handle straight after
    // the entry.
    EXPECT_TRUE(control.GetSlider()->hasFocus());
    // Searched for and not compared as a whole, so that other output during the key press does not
    // matter.
    EXPECT_NE(strOutput.find("GUI::CSlider::event() -> Focus of spinbox removed.\n"), std::string::npos);
}

TEST(GuiSlider, ValueBoxEntryIsSnappedAndMirroredInTheSlider)
{
    auto pControl = MakeControlWithValueBox(5, 95);
    pControl->SetGrating(10);
    // Connected after the grating is set, so that only the entries below are counted.
    SControlReports reports(*pControl);

    // 23 snaps to 25 as it does through the control's setter, and the box must then show 25 and
    // not the number entered.
    pControl->GetValueBox()->SetValue(23);
    EXPECT_EQ(pControl->GetValue(), 25);
    EXPECT_EQ(pControl->GetValueBox()->GetValue(), 25);
    EXPECT_EQ(pControl->GetSlider()->GetValue(), 25);
    EXPECT_EQ(reports.iChanged, 1);
    EXPECT_EQ(reports.iFinished, 1);

    // An entry that snaps back onto the value held reports nothing.
    pControl->GetValueBox()->SetValue(27);
    // Although nothing is reported, the box has to be put back from 27 to 25, or it would disagree
    // with the slider.
    EXPECT_EQ(pControl->GetValueBox()->GetValue(), 25);
    EXPECT_EQ(reports.iChanged, 1);
    EXPECT_EQ(reports.iFinished, 1);
}

TEST(GuiSlider, KeysOtherThanReturnPassOnToTheParent)
{
    // Stands in for the surrounding window and counts the keys its child lets through.
    class CKeyCatcher : public QWidget
    {
    public:
        int m_iKeys = 0;

    protected:
        void keyPressEvent(QKeyEvent *pEvent) override
        {
            ++m_iKeys;
            // Accepting the event stops it here, so it does not travel on to a further parent.
            pEvent->accept();
        }
    };

    CKeyCatcher parent;
    auto *pControl = new GUI::CSlider(&parent);
    TestInput::SendKey(pControl, Qt::Key_Escape);
    TestInput::SendKey(pControl, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(parent.m_iKeys, 2);
    // The control keeps both the Return key and the Enter key of the number pad to itself, so the
    // parent's count stays at 2.
    TestInput::SendKey(pControl, Qt::Key_Return);
    TestInput::SendKey(pControl, Qt::Key_Enter);
    EXPECT_EQ(parent.m_iKeys, 2);
}

// ---------------------------------------------------------------------------
// Appearance and state

TEST(GuiSlider, OpacityFadesTheLabelsAndTheSliderUnlessThereIsAValueBox)
{
    struct SCase
    {
        bool bValueBox;
        float fExpected;
    };
    // With a value box SetOpacity() is expected to leave slider and labels fully opaque; without
    // one they take the given 0.25.
    for (const SCase &c : {SCase{false, 0.25f}, SCase{true, 1.0f}}) {
        auto pControl = c.bValueBox ? MakeControlWithValueBox() : std::make_unique<GUI::CSlider>();
        pControl->SetOpacity(0.25f);
        EXPECT_FLOAT_EQ(pControl->GetSlider()->GetOpacity(), c.fExpected);
        const QList<GUI::COpacityLabel *> labels = pControl->findChildren<GUI::COpacityLabel *>();
        // The fourth label is the unit beside the value box. Checking the number also keeps the
        // loop below from passing with no labels.
        EXPECT_EQ(labels.size(), c.bValueBox ? 4 : 3);
        for (const GUI::COpacityLabel *pLabel : labels)
            EXPECT_FLOAT_EQ(pLabel->GetOpacity(), c.fExpected) << pLabel->text().toStdString();
    }
}

TEST(GuiSlider, EnabledWhileEitherPartIsUsable)
{
    QWidget window;
    auto *pControl = new GUI::CSlider(&window, QStringLiteral("Menge"), QStringLiteral("wenig"),
                                      QStringLiteral("viel"), QStringLiteral("%"), 0, 100, -1);
    EXPECT_TRUE(pControl->IsEnabled());
    pControl->SetEnabled(false);
    EXPECT_FALSE(pControl->IsEnabled());
    EXPECT_FALSE(pControl->GetSlider()->isEnabled());
    EXPECT_FALSE(pControl->GetValueBox()->isEnabled());

    // One usable part is enough: first the box alone is switched on, then the slider alone, and
    // the control counts as enabled both times.
    pControl->GetValueBox()->setEnabled(true);
    EXPECT_TRUE(pControl->IsEnabled());
    pControl->GetValueBox()->setEnabled(false);
    pControl->GetSlider()->setEnabled(true);
    EXPECT_TRUE(pControl->IsEnabled());

    // The control's own switches, not the state its window lends it.
    window.setEnabled(false);
    EXPECT_TRUE(pControl->IsEnabled());
    // Under a disabled window QWidget::isEnabled() is false for both parts in any case, so the
    // answer cannot rest on it. Switching the control itself off must still make a difference
    // here.
    pControl->SetEnabled(false);
    EXPECT_FALSE(pControl->IsEnabled());
}

} // namespace
