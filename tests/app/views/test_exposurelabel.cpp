// The clickable picture label: its two frame looks, toggling on clicks and
// the signals it reports.

#include "app/frame/guistyle.h"
#include "app/views/orvexposurelabel.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Leaves the style codes in the text, so the tests read the label's own
// style texts; restores the default resolver afterwards.
class ExposureLabelTest : public ::testing::Test
{
protected:
    // The resolver is set for the whole program and not per label, so it has to be in place before
    // a test styles its first label.
    void SetUp() override
    {
        GUI::SetStyleSheetResolver([](const QString &sheet) { return sheet; });
    }
    // Runs after a failed fatal assertion too, so a test's resolver does not leak into the next
    // test.
    void TearDown() override { GUI::SetStyleSheetResolver(nullptr); }

    static void Click(QWidget *label) { QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center()); }
};

// Expects the width as drawn, which is 2 more than the label's m_iBorderWidth: a setting of 2
// gives 4px. The colour code can be found only while the resolver leaves codes in the text.
bool HasCheckedLook(const OrvExposureLabel &label, int frameWidth)
{
    const QString sheet = label.styleSheet();
    return sheet.contains(QStringLiteral("border-width: %1px;").arg(frameWidth)) &&
           sheet.contains(QLatin1String("#STYLE_SELECTCOLOR"));
}

// The gradient is the telling part, since the checked style text uses a plain colour for its
// border.
bool HasUncheckedLook(const OrvExposureLabel &label)
{
    const QString sheet = label.styleSheet();
    return sheet.contains(QLatin1String("border-width: 1px;")) && sheet.contains(QLatin1String("qlineargradient"));
}

// A new label carries no style sheet although it is unchecked. The unchecked look appears only
// with the first styling, and until then the plain box frame shows.
TEST_F(ExposureLabelTest, NewLabelHasDefaultsAndNoStyleSheet)
{
    OrvExposureLabel label;
    EXPECT_EQ(label.size(), QSize(104, 60));
    // Equal minimum and maximum sizes keep a layout from stretching or shrinking the label.
    EXPECT_EQ(label.minimumSize(), QSize(104, 60));
    EXPECT_EQ(label.maximumSize(), QSize(104, 60));
    EXPECT_EQ(label.frameShape(), QFrame::Box);
    EXPECT_EQ(label.lineWidth(), 1);
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(label.styleSheet().isEmpty());
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(label.m_bSelectable);
    EXPECT_FALSE(label.m_bKeepChecked);
    EXPECT_FALSE(label.m_bClickLocked);
    EXPECT_EQ(label.m_iBorderWidth, 2);
}

// Compares whole texts, so a change to any part of the look shows up here. The argument 2 appears
// as 4px.
TEST_F(ExposureLabelTest, StyleTextsAreExact)
{
    EXPECT_EQ(OrvExposureLabel::CheckedStyleText(2),
              QLatin1String("QLabel { border-radius: STYLE_BORDERRADIUS; border-style: solid; border-width: 4px; "
                            "border-color: #STYLE_SELECTCOLOR; background: #STYLE_BACKGROUND; }"));
    EXPECT_EQ(OrvExposureLabel::UncheckedStyleText(),
              QLatin1String("QLabel { border-radius: STYLE_BORDERRADIUS-2; border-style: solid; border-width: 1px; "
                            "border-color: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 "
                            "#STYLE_BORDERCOLOR+2, stop: 1 #STYLE_BORDERCOLOR+3); background: "
                            "#STYLE_BACKGROUND; }"));
}

// The row with false sets a state the label already has. It must be styled all the same, so
// SetChecked may not return early when the state is unchanged.
TEST_F(ExposureLabelTest, FirstSetCheckedGivesFrameOfBorderWidth)
{
    struct Case
    {
        int borderWidth;
        bool checked;
        QString expectedSheet;
    };
    // Even a border width of 0 leaves a visible frame of 2px for a checked label.
    const Case cases[] = {
        {2, false, OrvExposureLabel::UncheckedStyleText()},
        {2, true, OrvExposureLabel::CheckedStyleText(2)},
        {3, true, OrvExposureLabel::CheckedStyleText(3)},
        {0, true, OrvExposureLabel::CheckedStyleText(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.borderWidth);
        SCOPED_TRACE(c.checked);
        OrvExposureLabel label;
        label.m_iBorderWidth = c.borderWidth;
        label.SetChecked(c.checked);
        EXPECT_EQ(label.m_bChecked, c.checked);
        EXPECT_EQ(label.styleSheet(), c.expectedSheet);
        // The expected sheets come from the label's own functions. This second check counts the
        // width independently, for example 3 + 2 = 5.
        if (c.checked)
            EXPECT_TRUE(HasCheckedLook(label, c.borderWidth + 2));
        else
            EXPECT_TRUE(HasUncheckedLook(label));
    }
    EXPECT_TRUE(OrvExposureLabel::CheckedStyleText(2).contains(QLatin1String("border-width: 4px;")));
    EXPECT_TRUE(OrvExposureLabel::CheckedStyleText(3).contains(QLatin1String("border-width: 5px;")));
}

TEST_F(ExposureLabelTest, StyleGoesThroughTheThemeResolver)
{
    // Puts the default resolver back in place of the fixture's, so that the codes are really
    // replaced.
    GUI::SetStyleSheetResolver(nullptr);
    OrvExposureLabel label;
    label.SetChecked(true);
    EXPECT_FALSE(label.styleSheet().isEmpty());
    EXPECT_FALSE(label.styleSheet().contains(QLatin1String("STYLE_")));
    EXPECT_TRUE(label.styleSheet().contains(QLatin1String("border-width: 4px;")));

    // This resolver ignores its input, so the sheet below proves that the label takes whatever the
    // resolver returns.
    GUI::SetStyleSheetResolver([](const QString &) { return QStringLiteral("QLabel { color: red; }"); });
    // Asks for the unchecked look on a checked label: UpdateStyle changes the look alone, and
    // m_bChecked stays true.
    label.UpdateStyle(false);
    EXPECT_EQ(label.styleSheet(), QLatin1String("QLabel { color: red; }"));
    EXPECT_TRUE(label.m_bChecked); // restyling leaves the state alone
}

// The signal comes with both directions of the toggle, and the look follows the state each time.
TEST_F(ExposureLabelTest, ClicksToggleAndEmitClicked)
{
    OrvExposureLabel label;
    QSignalSpy clicked(&label, &OrvExposureLabel::clicked);
    Click(&label);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(label.m_bChecked);
    EXPECT_TRUE(HasCheckedLook(label, 4));
    Click(&label);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(HasUncheckedLook(label));
}

// The label emits clicked before it toggles. A receiver therefore reads the state from before the
// click, and what it sets in the slot does not last.
TEST_F(ExposureLabelTest, ReceiversSeeOldStateAndAreOverruledByTheToggle)
{
    OrvExposureLabel label;
    label.SetChecked(true);
    QList<bool> seen;
    QObject::connect(&label, &OrvExposureLabel::clicked, [&] {
        // Reads true, the state from before the click; the SetChecked(true) that follows is undone
        // when the label goes on to toggle.
        seen.append(label.m_bChecked);
        label.SetChecked(true);
    });
    Click(&label);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.first());
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(HasUncheckedLook(label));
}

// With m_bKeepChecked a click cannot uncheck the label, but it still emits and applies the style
// again.
TEST_F(ExposureLabelTest, KeepCheckedLabelStaysCheckedAndIsRestyled)
{
    OrvExposureLabel label;
    label.m_bKeepChecked = true;
    label.m_iBorderWidth = 3;
    label.SetChecked(true);
    label.setStyleSheet(QString()); // shows whether the click styles it again
    QSignalSpy clicked(&label, &OrvExposureLabel::clicked);
    Click(&label);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(label.m_bChecked);
    // The setting of 3 gives 5px, and the sheet emptied above is filled again, so the click
    // restyled the label.
    EXPECT_TRUE(HasCheckedLook(label, 5));

    // An unchecked keep-checked label still checks on a click.
    label.SetChecked(false);
    Click(&label);
    EXPECT_TRUE(label.m_bChecked);
}

// The flag blocks code as well as the mouse: SetChecked has no effect either, not even on the
// style sheet. Clicks are still emitted, so such a label can serve as a button.
TEST_F(ExposureLabelTest, NotSelectableLabelReportsClicksButNeverChanges)
{
    OrvExposureLabel label;
    label.m_bSelectable = false;
    QSignalSpy clicked(&label, &OrvExposureLabel::clicked);
    Click(&label);
    Click(&label);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(label.styleSheet().isEmpty());
    label.SetChecked(true);
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(label.styleSheet().isEmpty());
}

// The lock covers single presses only. A double click gets through, but emits no clicked signal
// and does not toggle.
TEST_F(ExposureLabelTest, ClickLockedPressDoesNothingButDoubleClickIsReported)
{
    OrvExposureLabel label;
    label.m_bClickLocked = true;
    QSignalSpy clicked(&label, &OrvExposureLabel::clicked);
    QSignalSpy doubleClicked(&label, &OrvExposureLabel::doubleClicked);
    Click(&label);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(label.m_bChecked);
    EXPECT_TRUE(label.styleSheet().isEmpty());
    QTest::mouseDClick(&label, Qt::LeftButton, {}, label.rect().center());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(doubleClicked.count(), 1);
    EXPECT_FALSE(label.m_bChecked);
}

// The double-click event first acts like another press and then reports itself. Starting
// unchecked, the receivers see click-off, click-on and double-off, and the label ends as it began.
TEST_F(ExposureLabelTest, DoubleClickTogglesTwiceThenReportsDoubleClick)
{
    for (const bool initial : {false, true}) {
        SCOPED_TRACE(initial);
        OrvExposureLabel label;
        label.SetChecked(initial);
        QStringList order;
        // Both receivers note the state at the moment of their signal, which shows where the
        // toggles fall between the signals.
        QObject::connect(&label, &OrvExposureLabel::clicked,
                         [&] { order << (label.m_bChecked ? QStringLiteral("click-on") : QStringLiteral("click-off")); });
        QObject::connect(&label, &OrvExposureLabel::doubleClicked, [&] {
            order << (label.m_bChecked ? QStringLiteral("double-on") : QStringLiteral("double-off"));
        });
        // What the window system delivers for a double click: a whole click,
        // then the double-click event in place of the second press.
        Click(&label);
        QTest::mouseDClick(&label, Qt::LeftButton, {}, label.rect().center());
        // The first click and the double click see the starting state, while the second clicked
        // signal sees its opposite.
        const QString before = initial ? QStringLiteral("on") : QStringLiteral("off");
        const QString between = initial ? QStringLiteral("off") : QStringLiteral("on");
        // Joined into plain strings, so that a failed comparison prints a readable sequence.
        EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
                  QStringList({"click-" + before, "click-" + between, "double-" + before}).join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(label.m_bChecked, initial);
    }
}

TEST_F(ExposureLabelTest, EnterAndLeaveAreReported)
{
    OrvExposureLabel label;
    QSignalSpy entered(&label, &OrvExposureLabel::entered);
    QSignalSpy left(&label, &OrvExposureLabel::left);
    // The events are sent straight to the label, so the test depends neither on the real cursor
    // nor on the label being shown. The three points are the local, scene and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
}

TEST_F(ExposureLabelTest, SetFixedSizeFixesBothSides)
{
    OrvExposureLabel label;
    label.SetFixedSize(160, 120);
    EXPECT_EQ(label.minimumSize(), QSize(160, 120));
    EXPECT_EQ(label.maximumSize(), QSize(160, 120));
}

// This variant differs from the plain label in two ways: the click lock does not silence it, and
// clicks never toggle or style it.
TEST_F(ExposureLabelTest, WeightColorVariantReportsEveryPressAndKeepsItsState)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        OrvExposureLabelWeightColor label;
        label.m_bClickLocked = locked;
        EXPECT_EQ(label.minimumSize(), QSize(24, 60));
        EXPECT_EQ(label.maximumSize(), QSize(24, 60));
        QSignalSpy clicked(&label, &OrvExposureLabel::clicked);
        Click(&label);
        Click(&label);
        EXPECT_EQ(clicked.count(), 2);
        EXPECT_FALSE(label.m_bChecked);
        EXPECT_TRUE(label.styleSheet().isEmpty());
    }
}

} // namespace
