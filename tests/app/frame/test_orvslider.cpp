// The application slider: the two fraction families and the quantum, the
// automatic step, silent setters, the centre value and the double press, the
// reports of drags, clicks, keys and the value box, the key interval, the
// wheel only with the focus, the radius mode and the exact style texts.
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/orvslider.h"

#include "engine/core/MP_calc_settings.h"

#include "tests/support/gui_input.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QPalette>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The style the value box carries whenever its number is readable: it removes the up and down
// buttons. The style of a disabled slider is this text with one more rule appended.
const QString kValueBoxBase =
    QStringLiteral("QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { width: 0px; height: 0px; }");

// The clock the slider reads for double presses and the key interval.
double s_dNow = 0.0;
// Time stands still unless a test changes s_dNow, so gaps such as 99.9 and 100 can be told apart
// exactly and without waiting.
double FakeNow()
{
    return s_dNow;
}

// Counts the slider's three reports: a changed value, a position during a drag, and the end of an
// operation. Counting begins with construction, so a test first sets its starting value and then
// creates this object.
struct SOrvSliderReports
{
    explicit SOrvSliderReports(OrvSlider &slider)
    {
        QObject::connect(&slider, &OrvSlider::valueUpdated, [this] { ++iUpdated; });
        QObject::connect(&slider, &OrvSlider::controlUpdated, [this] { ++iDragged; });
        QObject::connect(&slider, &OrvSlider::controlFinished, [this] { ++iFinished; });
    }
    void Clear() { iUpdated = iDragged = iFinished = 0; }

    int iUpdated = 0;
    int iDragged = 0;
    int iFinished = 0;
};

// The slider, its inner slider and its value box show one value.
void ExpectValue(const OrvSlider &slider, int iValue)
{
    // Checks the three places separately because the slider, the inner slider and the box each
    // hold a value of their own and could drift apart.
    EXPECT_EQ(slider.GetValueInt(), iValue);
    EXPECT_EQ(slider.InnerSlider()->value(), iValue);
    EXPECT_EQ(slider.ValueBox()->value(), iValue);
}

// Mind the order: the quantum comes before the step here, but the constructor takes the step
// first. MakeSlider(0, 100, 5) therefore rounds to fives with step 1, and MakeSlider(0, 100, 1,
// 10) steps by ten without rounding. The style text of one blank leaves the groove unstyled.
std::unique_ptr<OrvSlider> MakeSlider(int iMin = 0, int iMax = 100, unsigned int uiQuantum = 1, int iStep = 1,
                                      bool bUpdateWhileDragging = false)
{
    return std::make_unique<OrvSlider>(nullptr, QStringLiteral("Radius"), QStringLiteral("fein"),
                                       QStringLiteral("grob"), QStringLiteral("px"), iMin, iMax, iStep, uiQuantum,
                                       bUpdateWhileDragging, QStringLiteral(" "), false);
}

// A wheel turn by the given angle (120 per notch) over the widget's centre;
// true when the widget took the event.
bool SendWheelBy(QWidget *pWidget, QPoint angle)
{
    // The pixel delta passed below is empty, so the receiver has the angle alone to go by.
    const QPointF position(pWidget->width() / 2.0, pWidget->height() / 2.0);
    QWheelEvent event(position, pWidget->mapToGlobal(position), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pWidget, &event);
    // A widget that refuses the turn leaves the event ignored, which the callers read as false.
    return event.isAccepted();
}

// A shown, active window holding one slider, so that the inner slider has
// its real geometry and can hold the keyboard focus offscreen.
struct SShownSlider
{
    // Takes over the slider and passes it to the window: the layout makes it a child, and the
    // window deletes it. pSlider stays valid as long as this object lives.
    explicit SShownSlider(std::unique_ptr<OrvSlider> pOwned)
        : window(std::make_unique<QWidget>())
    {
        // The unique_ptr has to let go here, or the slider would have two owners once the layout
        // has taken it.
        pSlider = pOwned.release();
        auto *pLayout = new QVBoxLayout(window.get());
        pLayout->addWidget(pSlider);
        window->resize(320, 80);
        // Kept as a result instead of being asserted: the tests that need the keyboard focus check
        // it themselves.
        bActive = TestInput::ShowActive(window.get());
    }

    std::unique_ptr<QWidget> window;
    OrvSlider *pSlider = nullptr;
    bool bActive = false;
};

// Finds a label by its exact text, hidden labels included, and returns null if none matches. The
// text is the key, so after SetName a label is found under its new name.
QLabel *LabelWithText(const OrvSlider &slider, const QString &strText)
{
    for (QLabel *pLabel : slider.findChildren<QLabel *>()) {
        if (pLabel->text() == strText)
            return pLabel;
    }
    return nullptr;
}

// The widths of the fixed spacers of the slider's layouts (stretches are
// expanding and not counted).
void CollectFixedSpacerWidths(QLayout *pLayout, std::vector<int> &widths)
{
    // Inner layouts are entered where they stand, so the widths come out in layout order; a
    // centred value yields {4, 4}.
    for (int i = 0; i < pLayout->count(); ++i) {
        QLayoutItem *pItem = pLayout->itemAt(i);
        if (QLayout *pInner = pItem->layout())
            CollectFixedSpacerWidths(pInner, widths);
        else if (QSpacerItem *pSpacer = pItem->spacerItem();
                 pSpacer && pSpacer->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
            widths.push_back(pSpacer->sizeHint().width());
    }
}

// Puts the slider on the test clock. The time source is static and shared by all sliders, so it is
// taken out again after the test.
class OrvSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from the same time, however far an earlier one moved the clock.
        s_dNow = 10000.0;
        OrvSlider::SetTimeSource(&FakeNow);
    }
    void TearDown() override { OrvSlider::SetTimeSource(nullptr); }
};

// ---------------------------------------------------------------------------
// Values

TEST_F(OrvSliderTest, FractionFamiliesScaleAndRoundAsTheirNamesSay)
{
    using Setter = void (OrvSlider::*)(float);
    // The two families differ in rounding. Float goes to the nearest step: 0.09 over 0..10 is 0.9
    // steps and gives 1, and 0.5 over -10..9 is 9.5 steps above -10 and gives 0. F turns the same
    // 0.09 into 0, yet 0.95 into 10 and not 9, so it is not a plain cut of 9.5 either. Both hold
    // fractions outside 0..1 at the ends of the range.
    struct SCase
    {
        const char *pcName;
        Setter setter;
        int iMin, iMax;
        float fFraction;
        int iExpected;
    };
    // NaN fails every ordered comparison, so simple limit checks can let it through; both families
    // must answer with the minimum.
    const float fNaN = std::nanf("");
    const SCase cases[] = {
        {"F", &OrvSlider::SetValueF, 0, 100, 0.5f, 50},        {"F", &OrvSlider::SetValueF, 0, 100, 1.0f, 100},
        {"F", &OrvSlider::SetValueF, 0, 100, 1.7f, 100},       {"F", &OrvSlider::SetValueF, 0, 100, -0.2f, 0},
        {"F", &OrvSlider::SetValueF, 0, 10, 0.09f, 0},         {"F", &OrvSlider::SetValueF, 0, 10, 0.95f, 10},
        {"F", &OrvSlider::SetValueF, -100, 100, 0.5f, 0},      {"F", &OrvSlider::SetValueF, 0, 100, fNaN, 0},
        {"F", &OrvSlider::SetResetToValueF, 0, 100, 0.5f, 50}, {"Float", &OrvSlider::SetValueFloat, 0, 100, 0.5f, 50},
        {"Float", &OrvSlider::SetValueFloat, 0, 100, 0.333f, 33},
        {"Float", &OrvSlider::SetValueFloat, 0, 10, 0.09f, 1},
        {"Float", &OrvSlider::SetValueFloat, 0, 100, 1.7f, 100},
        {"Float", &OrvSlider::SetValueFloat, 0, 100, -0.2f, 0},
        {"Float", &OrvSlider::SetValueFloat, -10, 9, 0.5f, 0},
        {"Float", &OrvSlider::SetValueFloat, 0, 100, fNaN, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pcName << " " << c.iMin << ".." << c.iMax << " x=" << c.fFraction);
        auto pSlider = MakeSlider(c.iMin, c.iMax);
        (pSlider.get()->*c.setter)(c.fFraction);
        ExpectValue(*pSlider, c.iExpected);
    }

    // Centres follow the same two families over 1..500.
    auto pSlider = MakeSlider(1, 500);
    // Half of 1..500 lies 249.5 steps above 1, at 250.5: F gives 250 where Float gives 251.
    pSlider->SetCenterValueF(0.5f);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 250);
    pSlider->SetCenterValueFloat(0.5f);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 251);
    // At the maximum the two readers agree on exactly 1.
    pSlider->SetValueInt(500);
    EXPECT_FLOAT_EQ(pSlider->GetValueFloat(), 1.0f);
    EXPECT_FLOAT_EQ(pSlider->GetValueF(), 1.0f);
}

TEST_F(OrvSliderTest, EveryValueComesBackThroughItsFraction)
{
    // Projects store GetValueF and restore it with SetValueF.
    const std::pair<int, int> ranges[] = {{0, 100}, {1, 500}, {-100, 100}, {5, 1000}, {0, 1}};
    // The ranges cover a minimum of 0, of 1, below zero and above one, and the smallest range with
    // two values.
    for (const auto &[iMin, iMax] : ranges) {
        auto pSlider = MakeSlider(iMin, iMax);
        for (int iValue = iMin; iValue <= iMax; ++iValue) {
            pSlider->SetValueInt(iValue);
            const float fFraction = pSlider->GetValueF();
            // Moves the slider away before restoring, to 100 for 0..100 and to 1 for 1..500. A
            // SetValueF that did nothing would otherwise pass unnoticed.
            pSlider->SetValueInt(iMin == 0 ? iMax : iMin);
            pSlider->SetValueF(fFraction);
            // Stops at the first value that does not return; 5..1000 alone holds 996 of them.
            ASSERT_EQ(pSlider->GetValueInt(), iValue) << iMin << ".." << iMax;
        }
    }
}

// Minimum and maximum are both 7, so the span that a fraction is divided by is 0. The readers must
// give 0 instead of NaN or infinity.
TEST_F(OrvSliderTest, EmptyRangeGivesFractionZero)
{
    auto pSlider = MakeSlider(7, 7);
    pSlider->SetValueF(0.5f);
    ExpectValue(*pSlider, 7);
    EXPECT_EQ(pSlider->GetValueF(), 0.0f);
    EXPECT_EQ(pSlider->GetValueFloat(), 0.0f);
    EXPECT_EQ(pSlider->GetCenterValueF(), 0.0f);
    EXPECT_EQ(pSlider->GetCenterValueFloat(), 0.0f);
}

TEST_F(OrvSliderTest, ValuesRoundToTheNearestMultipleOfTheQuantum)
{
    struct SCase
    {
        unsigned int uiQuantum;
        int iMin, iMax;
        int iValue, iExpected;
    };
    // A value goes to the nearer multiple: with quantum 5, 7 is nearer to 5 and 8 nearer to 10. A
    // tie goes up, as 2 with quantum 4 gives 4. Negative values mirror this, -7 to -5 and -8 to
    // -10, although the quantum is unsigned. 101 ends at the maximum, and a quantum of 0 acts as
    // 1.
    const SCase cases[] = {
        {5, 0, 100, 7, 5},        {5, 0, 100, 8, 10},       {5, 0, 100, 12, 10},     {5, 0, 100, 13, 15},
        {5, 0, 100, 98, 100},     {5, 0, 100, 101, 100},    {1, 0, 100, 37, 37},     {0, 0, 100, 37, 37},
        {5, -100, 100, -7, -5},   {5, -100, 100, -8, -10},  {5, -100, 100, -12, -10}, {5, -100, 100, -13, -15},
        {5, -100, 100, -2, 0},    {5, -100, 100, -3, -5},   {4, 0, 100, 2, 4},       {4, 0, 100, 1, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "q=" << c.uiQuantum << " v=" << c.iValue);
        auto pSlider = MakeSlider(c.iMin, c.iMax, c.uiQuantum);
        EXPECT_EQ(pSlider->GetQuantum(), c.uiQuantum == 0 ? 1u : c.uiQuantum);
        pSlider->SetValueInt(c.iValue);
        ExpectValue(*pSlider, c.iExpected);
    }
}

TEST_F(OrvSliderTest, StepArgumentFiveSelectsTheStepThatSuitsTheRange)
{
    struct SCase
    {
        int iMin, iMax, iStepArgument, iExpected;
    };
    // The argument 5 asks for an automatic step; 4 is taken as it is. The step follows the span,
    // not the maximum: -100..100 spans 200 and gets 10, while 0..100 gets 5. The rows from 0..29
    // to 0..14999 climb from 1 to 1000, and an empty range still gets 1.
    const SCase cases[] = {
        {0, 1000, 5, 50},    {0, 1000, 4, 4},     {0, 100, 5, 5},       {-100, 100, 5, 10},  {0, 360, 5, 25},
        {0, 29, 5, 1},       {0, 39, 5, 2},       {0, 59, 5, 5},        {0, 299, 5, 10},     {0, 737, 5, 25},
        {0, 1479, 5, 50},    {0, 3479, 5, 100},   {0, 7479, 5, 250},    {0, 14979, 5, 500},  {0, 14999, 5, 1000},
        {3, 3, 5, 1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.iMin << ".." << c.iMax << " step " << c.iStepArgument);
        auto pSlider = MakeSlider(c.iMin, c.iMax, 1, c.iStepArgument);
        EXPECT_EQ(pSlider->singleStep(), c.iExpected);
        EXPECT_EQ(pSlider->InnerSlider()->singleStep(), c.iExpected);
        // A page step of 0 keeps the inner slider from jumping by pages.
        EXPECT_EQ(pSlider->InnerSlider()->pageStep(), 0);
    }
}

// Calls the program's setters one after the other and expects no report, not even the valueChanged
// signal inherited from QAbstractSlider. Code that sets a slider from stored settings can thus not
// trigger its own change handling.
TEST_F(OrvSliderTest, ProgramSettersAreSilent)
{
    auto pSlider = MakeSlider(0, 100);
    SOrvSliderReports reports(*pSlider);
    int iAbstractChanges = 0;
    QObject::connect(pSlider.get(), &QAbstractSlider::valueChanged, [&] { ++iAbstractChanges; });

    pSlider->SetValueInt(30);
    pSlider->SetValueF(0.7f);
    pSlider->SetResetToValueF(0.2f);
    pSlider->SetValueFloat(0.9f);
    pSlider->SetCenterValueInt(40);
    pSlider->SetCenterValueF(0.1f);
    pSlider->SetCenterValueFloat(0.6f);
    // Moves the value to the centre set last, 0.6 of 0..100, which is why 60 is expected below.
    pSlider->SetToCenterValue();
    pSlider->SetEnabled(false);
    pSlider->SetEnabled(true);

    ExpectValue(*pSlider, 60);
    EXPECT_EQ(reports.iUpdated, 0);
    EXPECT_EQ(reports.iDragged, 0);
    EXPECT_EQ(reports.iFinished, 0);
    EXPECT_EQ(iAbstractChanges, 0);
}

// The centre starts in the middle of the range and is held inside it: 500 becomes 100, -5 becomes
// 0 and the fraction 1.5 becomes 100.
TEST_F(OrvSliderTest, CentreValueIsHeldInTheRange)
{
    auto pSlider = MakeSlider(0, 100);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 50);
    pSlider->SetCenterValueInt(500);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 100);
    pSlider->SetCenterValueInt(-5);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 0);
    pSlider->SetCenterValueF(1.5f);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 100);
    EXPECT_FLOAT_EQ(pSlider->GetCenterValueF(), 1.0f);
}

// The abstract slider's own setters reach the inner slider and the value box
// too, so no path leaves them showing another value.
TEST_F(OrvSliderTest, AbstractSliderSettersKeepThePartsInStep)
{
    auto pSlider = MakeSlider(0, 100);
    SOrvSliderReports reports(*pSlider);
    // setValue, setRange and setSingleStep are not virtual, so these calls run Qt's own code and
    // OrvSlider has to pick up the change afterwards.
    QAbstractSlider *pBase = pSlider.get();
    pBase->setValue(30);
    ExpectValue(*pSlider, 30);
    // The new range excludes 30, so the value is pulled up to 40 and the inner parts must follow.
    pBase->setRange(40, 60);
    ExpectValue(*pSlider, 40);
    EXPECT_EQ(pSlider->InnerSlider()->maximum(), 60);
    EXPECT_EQ(pSlider->ValueBox()->maximum(), 60);
    pBase->setSingleStep(7);
    EXPECT_EQ(pSlider->InnerSlider()->singleStep(), 7);
    // A press on the groove never pages: the inner page step stays 0.
    pBase->setPageStep(10);
    EXPECT_EQ(pSlider->InnerSlider()->pageStep(), 0);
    EXPECT_EQ(reports.iUpdated, 0);
}

// ---------------------------------------------------------------------------
// User input and its reports

TEST_F(OrvSliderTest, TwoQuickPressesOnTheHandleRestoreTheCentre)
{
    struct SCase
    {
        double dGap;
        bool bDoublePressToCenter;
        bool bCentred;
    };
    // A gap of 200 still counts as a double press and 250 no longer does. With the feature
    // switched off, even 150 leaves the value alone.
    const SCase cases[] = {{150.0, true, true}, {200.0, true, true}, {250.0, true, false}, {150.0, false, false}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.dGap << " enabled " << c.bDoublePressToCenter);
        SShownSlider shown(MakeSlider(0, 100));
        OrvSlider &slider = *shown.pSlider;
        slider.SetDoublePressToCenter(c.bDoublePressToCenter);
        // Sets the value to 20 and leaves the centre at its default of 50, so the two outcomes
        // differ.
        slider.SetResetToValueF(0.2f);
        SOrvSliderReports reports(slider);
        _QSlider *pInner = slider.InnerSlider();

        // Can be used for both presses, because the handle does not move between them.
        const QPoint handle = TestInput::HandleCentre(*pInner);
        TestInput::SendMouse(pInner, QEvent::MouseButtonPress, handle);
        TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, handle);
        // A press and release without movement counts as a finished operation but not as a changed
        // value.
        ASSERT_EQ(reports.iFinished, 1) << "the press did not grab the handle";
        EXPECT_EQ(reports.iUpdated, 0);
        reports.Clear();

        // The clock does not move between a press and its release, so the gap between the two
        // presses is exactly dGap.
        s_dNow += c.dGap;
        TestInput::SendMouse(pInner, QEvent::MouseButtonPress, handle);
        TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, handle);
        ExpectValue(slider, c.bCentred ? 50 : 20);
        // The centre is reported at the release.
        EXPECT_EQ(reports.iUpdated, c.bCentred ? 1 : 0);
        EXPECT_EQ(reports.iFinished, 1);
    }
}

TEST_F(OrvSliderTest, DragReportsAtTheReleaseOrAtEveryPosition)
{
    struct SCase
    {
        bool bUpdateWhileDragging;
        int iMoves;
        int iUpdatedBeforeRelease, iDraggedBeforeRelease;
        int iUpdatedTotal;
    };
    // Columns: mode, moves, updates and drag reports before the release, updates in total. Without
    // live updates, two moves give a single update at the release. With them, each move reports at
    // once and the release adds none. A press without a move reports no change in either mode.
    const SCase cases[] = {
        {false, 2, 0, 0, 1},
        {true, 2, 2, 2, 2},
        {false, 0, 0, 0, 0},
        {true, 0, 0, 0, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "update while dragging " << c.bUpdateWhileDragging << ", moves "
                                        << c.iMoves);
        SShownSlider shown(MakeSlider(0, 100, 1, 1, c.bUpdateWhileDragging));
        OrvSlider &slider = *shown.pSlider;
        slider.SetResetToValueF(0.2f);
        SOrvSliderReports reports(slider);
        _QSlider *pInner = slider.InnerSlider();

        QPoint position = TestInput::HandleCentre(*pInner);
        TestInput::SendMouse(pInner, QEvent::MouseButtonPress, position);
        for (int i = 0; i < c.iMoves; ++i) {
            // A fifth of the width per move changes the value clearly each time; two moves carry
            // the handle from 20 to roughly 60, well short of the end.
            position.rx() += pInner->width() / 5;
            TestInput::SendMouse(pInner, QEvent::MouseMove, position);
            // The value box follows the handle, also before any report.
            EXPECT_EQ(slider.ValueBox()->value(), pInner->value());
        }
        EXPECT_EQ(reports.iUpdated, c.iUpdatedBeforeRelease);
        EXPECT_EQ(reports.iDragged, c.iDraggedBeforeRelease);
        EXPECT_EQ(reports.iFinished, 0);

        TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, position);
        EXPECT_EQ(reports.iUpdated, c.iUpdatedTotal);
        EXPECT_EQ(reports.iDragged, c.iDraggedBeforeRelease);
        // The end of the operation is reported once, whether or not anything moved.
        EXPECT_EQ(reports.iFinished, 1);
        if (c.iMoves > 0) {
            EXPECT_GT(slider.GetValueInt(), 20);
        }
        ExpectValue(slider, pInner->value());
    }
}

TEST_F(OrvSliderTest, ClickOnTheGrooveMovesTheHandleThere)
{
    auto pOwned = MakeSlider(0, 100);
    // The fixed width makes the expected value computable: 204 * 3 / 4 = 153 is exactly three
    // quarters of the slider.
    pOwned->setFixedWidth(204);
    SShownSlider shown(std::move(pOwned));
    OrvSlider &slider = *shown.pSlider;
    slider.SetResetToValueF(0.0f);
    SOrvSliderReports reports(slider);
    _QSlider *pInner = slider.InnerSlider();

    // sliderPressed is emitted when the handle is grabbed, so a count of 0 shows that the press on
    // the groove did not take hold of it.
    int iGrabs = 0;
    QObject::connect(pInner, &QSlider::sliderPressed, [&] { ++iGrabs; });

    // At three quarters of the width: trunc(-1 + 102 x 0.75) = 75.
    ASSERT_EQ(pInner->width(), 204);
    const QPoint position(pInner->width() * 3 / 4, pInner->height() / 2);
    TestInput::SendMouse(pInner, QEvent::MouseButtonPress, position);
    EXPECT_EQ(iGrabs, 0);
    // The press alone changes nothing; the handle moves at the release, with one update and one
    // finish.
    ExpectValue(slider, 0);
    TestInput::SendMouse(pInner, QEvent::MouseButtonRelease, position);
    ExpectValue(slider, 75);
    EXPECT_EQ(reports.iUpdated, 1);
    EXPECT_EQ(reports.iFinished, 1);
}

TEST_F(OrvSliderTest, ValueBoxEntryIsRoundedReportedAndFinished)
{
    auto pSlider = MakeSlider(0, 100, 5);
    pSlider->SetResetToValueF(0.5f);
    SOrvSliderReports reports(*pSlider);
    // Setting the box directly counts as user input, unlike the slider's own setters. 42 is
    // rounded to 40 by the quantum of 5 and written back to the box, and that correction must not
    // cause a second report.
    pSlider->ValueBox()->setValue(42);
    ExpectValue(*pSlider, 40);
    EXPECT_EQ(reports.iUpdated, 1);
    EXPECT_EQ(reports.iFinished, 1);
}

// A value the program set silently is unknown to the owner: the user's move
// back to the value reported before is a change and must be reported.
TEST_F(OrvSliderTest, ReturnToTheReportedValueAfterASilentSetIsReported)
{
    auto pSlider = MakeSlider(0, 100);
    // Makes 30 the value known to the owner; the SetValueInt after it moves to 50 without a
    // report.
    pSlider->SetResetToValueF(0.3f);
    pSlider->SetValueInt(50);
    SOrvSliderReports reports(*pSlider);
    // Comparing with the last reported value would find no difference and stay silent; the
    // comparison has to be with the current 50.
    pSlider->ValueBox()->setValue(30);
    ExpectValue(*pSlider, 30);
    EXPECT_EQ(reports.iUpdated, 1);
}

TEST_F(OrvSliderTest, KeysAreTakenOncePerKeyInterval)
{
    struct SCase
    {
        std::optional<double> interval; // none: the default
        std::vector<double> keyTimes;
        int iTaken;
    };
    // The default interval is 100, measured from the last key taken. Keys at 0, 100 and 250 count,
    // while 50 and 99.9 come too early after 0 and 150 too early after 100. With 400, the key at
    // exactly 400 is taken. An interval of 0 or below takes every key, even several at the same
    // time.
    const SCase cases[] = {
        {std::nullopt, {0.0, 50.0, 99.9, 100.0, 150.0, 250.0}, 3},
        {400.0, {0.0, 300.0, 399.0, 400.0}, 2},
        {0.0, {0.0, 0.0, 0.0}, 3},
        {-5.0, {0.0, 0.0}, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval.value_or(-1.0));
        auto pSlider = MakeSlider(0, 100);
        if (c.interval)
            pSlider->SetKeyInterval(*c.interval);
        pSlider->SetResetToValueF(0.0f);
        SOrvSliderReports reports(*pSlider);
        // The clock runs on from case to case. Each case has a new slider, so its first key is
        // taken although no time has passed since the case before.
        const double dStart = s_dNow;
        for (double dTime : c.keyTimes) {
            s_dNow = dStart + dTime;
            TestInput::SendKey(pSlider->InnerSlider(), Qt::Key_Right);
        }
        // The step is 1 and the start 0, so the value equals the number of keys taken.
        ExpectValue(*pSlider, c.iTaken);
        EXPECT_EQ(reports.iUpdated, c.iTaken);
        EXPECT_EQ(reports.iFinished, c.iTaken);
    }
    EXPECT_EQ(MakeSlider()->InnerSlider()->GetKeyInterval(), 100.0);
}

TEST_F(OrvSliderTest, WheelActsOnlyWhileTheInnerSliderHasTheFocus)
{
    SShownSlider shown(MakeSlider(0, 100));
    OrvSlider &slider = *shown.pSlider;
    slider.SetResetToValueF(0.5f);
    SOrvSliderReports reports(slider);
    _QSlider *pInner = slider.InnerSlider();
    // Keyboard focus needs an active window; without one, the checks below would fail for a reason
    // unrelated to the wheel.
    ASSERT_TRUE(shown.bActive);
    // Puts the focus on the value box, which belongs to the same slider: even that does not
    // entitle the inner slider to the wheel.
    ASSERT_TRUE(TestInput::GiveFocus(slider.ValueBox()));
    ASSERT_FALSE(pInner->hasFocus());

    // Refusing the event matters as much as keeping the value: Qt offers an ignored wheel event to
    // the parent, so a scroll area around the slider can still scroll.
    EXPECT_FALSE(TestInput::SendWheel(pInner));
    EXPECT_FALSE(TestInput::SendWheel(&slider));
    ExpectValue(slider, 50);
    EXPECT_EQ(reports.iUpdated + reports.iFinished, 0);

    // The outer slider hands the focus to the inner one.
    TestInput::GiveFocus(&slider);
    ASSERT_TRUE(pInner->hasFocus());
    // The outer slider is no focus stop of its own; the focus it was given ended up on the inner
    // slider.
    EXPECT_EQ(slider.focusPolicy(), Qt::NoFocus);

    EXPECT_TRUE(TestInput::SendWheel(pInner));
    // Read instead of predicted, because the distance depends on the system's wheel setting.
    const int iAfterFirst = slider.GetValueInt();
    EXPECT_GT(iAfterFirst, 50);
    ExpectValue(slider, iAfterFirst);
    // Over the texts the wheel moves the inner slider as well.
    EXPECT_TRUE(TestInput::SendWheel(&slider));
    EXPECT_GT(slider.GetValueInt(), iAfterFirst);
    ExpectValue(slider, pInner->value());
    EXPECT_EQ(reports.iUpdated, 2);
    EXPECT_EQ(reports.iFinished, 2);

    // A notch moves by the system's wheel lines of single steps, whatever the
    // page step (0 here); fine-grained turns gather until a step is whole.
    const int iLines = QApplication::wheelScrollLines();
    ASSERT_GT(iLines, 0);
    slider.SetValueInt(50);
    EXPECT_TRUE(SendWheelBy(pInner, QPoint(0, -120)));
    // Turning down lowers the value: with 3 wheel lines, one notch of 120 goes from 50 to 47.
    ExpectValue(slider, 50 - iLines);
    slider.SetValueInt(50);
    // One step takes 120 / iLines of angle, so 30 / iLines is a quarter of it. With 3 lines a step
    // takes 40 and each small turn brings 10.
    const QPoint quarterStep(0, 30 / iLines);
    // The division is in integers: with 4 lines, 30 / 4 gives 7, and four such turns would miss a
    // whole step.
    ASSERT_EQ(quarterStep.y() * iLines, 30) << "the wheel lines do not divide a quarter notch";
    // Three quarters are gathered but refused, as the value has not moved yet; the fourth
    // completes the step and is accepted.
    EXPECT_FALSE(SendWheelBy(pInner, quarterStep));
    EXPECT_FALSE(SendWheelBy(pInner, quarterStep));
    EXPECT_FALSE(SendWheelBy(pInner, quarterStep));
    ExpectValue(slider, 50);
    EXPECT_TRUE(SendWheelBy(pInner, quarterStep));
    ExpectValue(slider, 51);
    // To the right raises the value too.
    EXPECT_TRUE(SendWheelBy(pInner, QPoint(-120, 0)));
    // Starting from 51, a sideways notch adds the same number of steps as a vertical one.
    ExpectValue(slider, 51 + iLines);
}

TEST_F(OrvSliderTest, TriggerActionOnlyWhileEnabled)
{
    // Quantum 1 and step 10, so one single step leads from 50 to 60.
    auto pSlider = MakeSlider(0, 100, 1, 10);
    pSlider->SetResetToValueF(0.5f);
    SOrvSliderReports reports(*pSlider);
    // Counts as user input and is reported as such; on a disabled slider it does nothing.
    pSlider->TriggerAction(QAbstractSlider::SliderSingleStepAdd);
    ExpectValue(*pSlider, 60);
    EXPECT_EQ(reports.iUpdated, 1);
    EXPECT_EQ(reports.iFinished, 1);

    pSlider->SetEnabled(false);
    pSlider->TriggerAction(QAbstractSlider::SliderSingleStepAdd);
    ExpectValue(*pSlider, 60);
    EXPECT_EQ(reports.iUpdated, 1);
}

// ---------------------------------------------------------------------------
// Radius mode

class OrvSliderRadiusTest : public OrvSliderTest
{
protected:
    // Quality and radius size are engine settings shared beyond the slider, so they are saved
    // before a test changes them. The base SetUp has to be called explicitly, or the test clock
    // would not be installed.
    void SetUp() override
    {
        OrvSliderTest::SetUp();
        m_fQuality = MP_UI_GetCalculationQuality();
        m_fRadius = MP_UI_GetActualRadiusSize();
    }
    void TearDown() override
    {
        // Puts the engine settings back before the base class removes the clock.
        MP_UI_SetCalculationQuality(m_fQuality);
        MP_UI_SetActualRadiusSize(m_fRadius);
        OrvSliderTest::TearDown();
    }

private:
    float m_fQuality = 0.5f;
    float m_fRadius = 0.0f;
};

// In radius mode the slider adapts its range when it is painted, not when the quality changes.
// grab() renders the widget and so triggers the paint without a window. The maximum given to the
// constructor holds for quality 0.5, and 1.0 doubles it. Value and centre keep their relative
// position, and nothing is reported.
TEST_F(OrvSliderRadiusTest, RangeFollowsTheCalculationQualityAtThePaint)
{
    auto pSlider = MakeSlider(1, 100);
    pSlider->m_bIsRadius = true;
    pSlider->SetValueInt(50);
    SOrvSliderReports reports(*pSlider);

    MP_UI_SetCalculationQuality(0.5f);
    (void)pSlider->grab();
    EXPECT_EQ(pSlider->maximum(), 100);
    // The paint also passes the current value on to the engine as the actual radius size.
    EXPECT_FLOAT_EQ(MP_UI_GetActualRadiusSize(), 50.0f);

    // Value 50 of 1..100 lies at 49/99; over 1..200 that is 1 + trunc(200 x 49/99) = 99.
    MP_UI_SetCalculationQuality(1.0f);
    (void)pSlider->grab();
    EXPECT_EQ(pSlider->minimum(), 1);
    EXPECT_EQ(pSlider->maximum(), 200);
    EXPECT_EQ(pSlider->InnerSlider()->maximum(), 200);
    EXPECT_EQ(pSlider->ValueBox()->maximum(), 200);
    ExpectValue(*pSlider, 99);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 99);
    EXPECT_FLOAT_EQ(MP_UI_GetActualRadiusSize(), 99.0f);

    MP_UI_SetCalculationQuality(0.5f);
    (void)pSlider->grab();
    EXPECT_EQ(pSlider->maximum(), 100);
    // The way back by the same rule: 99 lies at 98/199 of 1..200, and 1 + trunc(100 x 98/199) =
    // 50, so nothing is lost on this round trip.
    ExpectValue(*pSlider, 50);
    EXPECT_EQ(pSlider->GetCenterValueInt(), 50);
    EXPECT_EQ(reports.iUpdated + reports.iFinished, 0);
}

TEST_F(OrvSliderRadiusTest, NoQualityCollapsesTheRange)
{
    struct SCase
    {
        int iMin, iMax;
        float fQuality;
        int iExpectedMax;
    };
    // The maximum stays at least one above the minimum, which keeps the span from becoming 0:
    // quality 0.001 would leave 0.2 of 1..100 and gives 2 instead, and 5..5 becomes 5..6. Zero and
    // negative qualities end the same way.
    const SCase cases[] = {
        {1, 100, 0.001f, 2}, {1, 100, 0.0f, 2}, {5, 5, 0.5f, 6}, {0, 0, 1.0f, 1}, {1, 100, -1.0f, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.iMin << ".." << c.iMax << " quality " << c.fQuality);
        auto pSlider = MakeSlider(c.iMin, c.iMax);
        pSlider->m_bIsRadius = true;
        MP_UI_SetCalculationQuality(c.fQuality);
        (void)pSlider->grab();
        EXPECT_EQ(pSlider->maximum(), c.iExpectedMax);
        // A span of 0 would show here as a fraction that is not finite.
        EXPECT_TRUE(std::isfinite(pSlider->GetValueF()));
        EXPECT_TRUE(std::isfinite(MP_UI_GetActualRadiusSize()));
        EXPECT_GE(pSlider->GetValueInt(), c.iMin);
        EXPECT_LE(pSlider->GetValueInt(), c.iExpectedMax);
    }
}

TEST_F(OrvSliderRadiusTest, OtherSlidersKeepTheirRange)
{
    auto pSlider = MakeSlider(1, 100);
    // This quality would double the range of a radius slider, so an unchanged maximum of 100 shows
    // that the mode is off.
    MP_UI_SetCalculationQuality(1.0f);
    // -3 serves as a marker: a radius slider would overwrite it with its value at the paint.
    MP_UI_SetActualRadiusSize(-3.0f);
    (void)pSlider->grab();
    EXPECT_EQ(pSlider->maximum(), 100);
    EXPECT_EQ(MP_UI_GetActualRadiusSize(), -3.0f);
}

// ---------------------------------------------------------------------------
// Layout and style texts

TEST_F(OrvSliderTest, ConstructorsShowTheirTexts)
{
    // The shortest constructor gives 0..100 with step 5 and keeps name and value hidden. The name
    // still exists as a hidden label with the text UNDEFINED.
    OrvSlider plain(nullptr, QStringLiteral("weich"), QStringLiteral("hart"));
    EXPECT_EQ(plain.minimum(), 0);
    EXPECT_EQ(plain.maximum(), 100);
    EXPECT_EQ(plain.singleStep(), 5);
    EXPECT_FALSE(plain.GetUpdateWhileDragging());
    EXPECT_TRUE(plain.GetDoublePressToCenter());
    EXPECT_TRUE(plain.ValueBox()->isHidden());
    ASSERT_NE(LabelWithText(plain, QStringLiteral("UNDEFINED")), nullptr);
    EXPECT_TRUE(LabelWithText(plain, QStringLiteral("UNDEFINED"))->isHidden());
    EXPECT_NE(LabelWithText(plain, QStringLiteral("weich")), nullptr);
    EXPECT_NE(LabelWithText(plain, QStringLiteral("hart")), nullptr);

    OrvSlider ranged(nullptr, QStringLiteral("-"), QStringLiteral("+"), -20, 20);
    EXPECT_EQ(ranged.minimum(), -20);
    EXPECT_EQ(ranged.maximum(), 20);
    // The centre is the middle of the range given, so -20..20 starts with 0.
    EXPECT_EQ(ranged.GetCenterValueInt(), 0);

    OrvSlider percent(nullptr, QStringLiteral("Stärke"), QStringLiteral("-"), QStringLiteral("+"), false);
    EXPECT_FALSE(percent.ValueBox()->isHidden());
    ASSERT_NE(LabelWithText(percent, QStringLiteral("%")), nullptr);
    EXPECT_FALSE(LabelWithText(percent, QStringLiteral("Stärke"))->isHidden());
    EXPECT_EQ(percent.GetName(), QStringLiteral("Stärke"));
    percent.SetName(QStringLiteral("Radius"));
    EXPECT_NE(LabelWithText(percent, QStringLiteral("Radius")), nullptr);

    // Passes step 5 and quantum 0 to reach both special cases: the span of 995 selects an
    // automatic step of 50, and the quantum becomes 1.
    OrvSlider full(nullptr, QStringLiteral("Zoom"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("%"), 5,
                   1000, 5, 0, true, QStringLiteral(" "), false);
    EXPECT_TRUE(full.GetUpdateWhileDragging());
    EXPECT_EQ(full.GetQuantum(), 1u);
    EXPECT_EQ(full.singleStep(), 50);
    EXPECT_EQ(full.ValueBox()->width(), 40);
    EXPECT_EQ(full.InnerSlider()->height(), 14);
    EXPECT_EQ(full.InnerSlider()->styleSheet(), QString());
}

TEST_F(OrvSliderTest, CentredValueSpacersCloseWhenTheValueIsHidden)
{
    // The last argument true puts the value in the middle with a fixed spacer of 4 on either side;
    // the percent slider above passes false.
    OrvSlider slider(nullptr, QStringLiteral("Gewichtung"), QStringLiteral("-"), QStringLiteral("+"), true);
    std::vector<int> widths;
    CollectFixedSpacerWidths(slider.layout(), widths);
    EXPECT_EQ(widths, (std::vector<int>{4, 4}));

    // The spacers have to shrink to 0 together with the value, or a gap of 8 would remain where it
    // stood.
    slider.SetValueVisible(false);
    EXPECT_TRUE(slider.ValueBox()->isHidden());
    EXPECT_TRUE(LabelWithText(slider, QStringLiteral("%"))->isHidden());
    widths.clear();
    CollectFixedSpacerWidths(slider.layout(), widths);
    EXPECT_EQ(widths, (std::vector<int>{0, 0}));

    slider.SetMidAreaVisible(true);
    EXPECT_FALSE(slider.ValueBox()->isHidden());
    EXPECT_FALSE(LabelWithText(slider, QStringLiteral("Gewichtung"))->isHidden());
}

TEST_F(OrvSliderTest, GrooveGradientTexts)
{
    // The caller supplies just the gradient stops; the slider wraps them in the complete groove
    // rule.
    const QString stops = QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf");
    const QString groove =
        QStringLiteral("QSlider::groove:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 #3f3f3f, stop:1 #bfbfbf); }");
    OrvSlider slider(nullptr, QStringLiteral("Radius"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("px"),
                     0, 100, 5, 1, false, stops, false);
    EXPECT_EQ(slider.InnerSlider()->styleSheet(), groove);

    // An empty text, a blank and a single letter are not taken as gradients, and the stops set
    // before remain.
    for (const QString &ignored : {QString(), QStringLiteral(" "), QStringLiteral("x")}) {
        slider.SetStyleSheet(ignored);
        EXPECT_EQ(slider.InnerSlider()->styleSheet(), groove) << ignored.toStdString();
    }
    // A real text replaces the earlier rule as a whole; nothing is appended to it.
    slider.SetStyleSheet(QStringLiteral("stop:0 #000000, stop:1 #ffffff"));
    EXPECT_EQ(slider.InnerSlider()->styleSheet(),
              QStringLiteral("QSlider::groove:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                             "stop:0 #000000, stop:1 #ffffff); }"));
}

TEST_F(OrvSliderTest, FixedStyleTextsAreSetAtTheFirstShow)
{
    // Building the window already shows the slider for the first time, so the style texts can be
    // read at once.
    SShownSlider shown(MakeSlider(0, 100));
    OrvSlider &slider = *shown.pSlider;
    EXPECT_EQ(LabelWithText(slider, QStringLiteral("Radius"))->styleSheet(), QStringLiteral("font: 10px;"));
    EXPECT_EQ(LabelWithText(slider, QStringLiteral("px"))->styleSheet(), QStringLiteral("font: 11px;"));
    EXPECT_EQ(LabelWithText(slider, QStringLiteral("fein"))->styleSheet(), QStringLiteral("font: 9px;"));
    EXPECT_EQ(LabelWithText(slider, QStringLiteral("grob"))->styleSheet(), QStringLiteral("font: 9px;"));
    EXPECT_EQ(slider.ValueBox()->styleSheet(), kValueBoxBase);

    // Only the first show sets them.
    LabelWithText(slider, QStringLiteral("fein"))->setStyleSheet(QString());
    shown.window->hide();
    shown.window->show();
    EXPECT_EQ(LabelWithText(slider, QStringLiteral("fein"))->styleSheet(), QString());
}

TEST_F(OrvSliderTest, DisabledSliderWritesItsValueInTheBoxBackground)
{
    auto pSlider = MakeSlider(0, 100);
    GUI::CSpinBox *pBox = pSlider->ValueBox();
    QPalette palette = pBox->palette();
    // Base and Window get the same colour, so the expected text does not depend on which of them
    // is read as the background.
    palette.setColor(QPalette::Base, QColor(12, 34, 56));
    palette.setColor(QPalette::Window, QColor(12, 34, 56));
    pBox->setPalette(palette);
    // The number is made invisible by writing it in its own background colour. The colour comes
    // from the palette above: 12, 34, 56 and full opacity.
    const QString hidden = kValueBoxBase + QStringLiteral(" QSpinBox { color : rgba( 12, 34, 56, 255 ); }");

    // The slider's own SetEnabled, with a capital S, switches the widget and the box's style
    // together; QWidget's setEnabled, used at the end, switches the widget alone.
    pSlider->SetEnabled(false);
    EXPECT_FALSE(pSlider->isEnabled());
    EXPECT_FALSE(pBox->isEnabled());
    EXPECT_EQ(pBox->styleSheet(), hidden);

    // The first show keeps the number of a slider disabled before it hidden.
    SShownSlider shown(std::move(pSlider));
    // The first show sets the box's base style and would wipe out the hiding rule, so it has to
    // take the disabled state into account. pBox is still valid, because the slider was handed
    // over and not recreated.
    EXPECT_EQ(pBox->styleSheet(), hidden);

    shown.pSlider->SetEnabled(true);
    EXPECT_EQ(pBox->styleSheet(), kValueBoxBase);

    // The widget's own setter leaves the style alone.
    shown.pSlider->setEnabled(false);
    EXPECT_EQ(pBox->styleSheet(), kValueBoxBase);
}

// A slider that is only inside a switched-off group (an unchecked check-box
// group) keeps its number like the group's other texts, and still shows it
// once the group is switched on.
TEST_F(OrvSliderTest, ASliderInASwitchedOffGroupKeepsItsNumber)
{
    QGroupBox group(QStringLiteral("Geisterbildkorrektur"));
    group.setCheckable(true);
    group.setChecked(false);
    auto *pLayout = new QVBoxLayout(&group);
    // Released from its unique_ptr because the group's layout makes it a child, which the group
    // deletes.
    OrvSlider *pSlider = MakeSlider(0, 200).release();
    pLayout->addWidget(pSlider);
    pSlider->SetValueInt(100);
    // The slider reports itself disabled through its parent alone, although SetEnabled(false) was
    // not called on it.
    ASSERT_FALSE(pSlider->isEnabled());

    group.show();
    // The choice of style must therefore not rest on isEnabled, which is false here too; the
    // number 100 stays readable.
    EXPECT_EQ(pSlider->ValueBox()->styleSheet(), kValueBoxBase);
    EXPECT_EQ(pSlider->ValueBox()->text(), QStringLiteral("100"));

    // Checking the group enables its children again through Qt, without a call to SetEnabled. A
    // number hidden at the first show would have stayed hidden.
    group.setChecked(true);
    EXPECT_TRUE(pSlider->isEnabled());
    EXPECT_EQ(pSlider->ValueBox()->styleSheet(), kValueBoxBase);
}

} // namespace
