// The dock base, the collapsible panels and the icons they show.
#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvdockwidget.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One picture for each combination of opened and modified: Up stands for the open panel, Down for
// the closed one, and the _Changed pair for the same two states of a modified panel. ShownArrow
// answers with the first name whose picture matches, so its answer is only clear while the four
// pictures differ, which EachArrowStateHasItsOwnPicture checks.
const QStringList kArrowIcons = {
    QStringLiteral("CollapsableArrowUp"),
    QStringLiteral("CollapsableArrowDown"),
    QStringLiteral("CollapsableArrowUp_Changed"),
    QStringLiteral("CollapsableArrowDown_Changed"),
};

// Renders the icon at a fixed 16 x 16 so that two icons can be compared by their pixels; comparing
// QIcon objects would say nothing about what they look like.
QImage IconImage(const QString &name)
{
    return GUI::ThemeIcon(name).pixmap(16, 16).toImage();
}

// The theme icon the panel's arrow shows, or an empty text.
QString ShownArrow(const OrvCollapsible &panel)
{
    const QImage shown = panel.ArrowLabel()->pixmap().toImage();
    for (const QString &name : kArrowIcons) {
        // Two null images compare equal, so without the null check an arrow without a picture
        // would match the first icon that renders to nothing.
        if (!shown.isNull() && shown == IconImage(name))
            return name;
    }
    return QString();
}

// Sends a left press and no release, so the receiver has to act on the press. sendEvent delivers
// before it returns, and the caller can check the result on its next line. The event goes straight
// to the widget, which works on a panel that was not shown.
void Click(QWidget *widget)
{
    // Integer halves are enough to land inside: the 22 x 22 arrow is hit at 11, 11.
    const QPointF inside(widget->width() / 2, widget->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Of these margins the bottom one depends on the opened state: the tests expect 11 while the panel
// is open and 2 while it is closed.
QMargins BodyMargins(const OrvCollapsible &panel)
{
    return panel.BodyLayout()->contentsMargins();
}

// ---------------------------------------------------------------------------
// Icon theme

class SilkIconTheme : public ::testing::Test
{
protected:
    // The resources come first because the search path set next points into them.
    void SetUp() override
    {
        GUI::InitFrameResources();
        // Replaces the whole list instead of adding to it, so a "help" icon of a theme installed
        // on the machine cannot be found through these paths and hide a missing one here.
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setThemeName(QStringLiteral("silk"));
    }
    // Theme name and search paths are process-wide in QIcon, so the earlier values are put back
    // for the tests that follow.
    void TearDown() override
    {
        QIcon::setThemeName(m_strName);
        QIcon::setThemeSearchPaths(m_Paths);
    }

private:
    // These initialisers run when the fixture is constructed, which is before SetUp changes the
    // theme; that is why they hold the values to restore.
    const QStringList m_Paths = QIcon::themeSearchPaths();
    const QString m_strName = QIcon::themeName();
};

TEST_F(SilkIconTheme, FindsThePanelArrowsAndTheHelpIcon)
{
    for (const QString &name : kArrowIcons + QStringList{QStringLiteral("help")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QIcon::hasThemeIcon(name));
        const QPixmap pixmap = QIcon::fromTheme(name).pixmap(16, 16);
        // A null pixmap ends the test here, before its size of 0 x 0 is compared.
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(16, 16));
    }
}

// Compares each pair once: four pictures give six pairs. Two icons that both failed to render
// would be equal null images, so that is reported as well.
TEST_F(SilkIconTheme, EachArrowStateHasItsOwnPicture)
{
    for (int i = 0; i < kArrowIcons.size(); ++i) {
        for (int j = i + 1; j < kArrowIcons.size(); ++j) {
            SCOPED_TRACE((kArrowIcons[i] + QLatin1String(" / ") + kArrowIcons[j]).toStdString());
            EXPECT_NE(IconImage(kArrowIcons[i]), IconImage(kArrowIcons[j]));
        }
    }
}

// ---------------------------------------------------------------------------
// Dock base

class CTestDock : public OrvDockWidget
{
public:
    using OrvDockWidget::OrvDockWidget;
    using OrvDockWidget::m_pContentLayout;
    using OrvDockWidget::m_pExtraLayout;
    using OrvDockWidget::m_pInnerWidget;
    using OrvDockWidget::m_pScrollArea;
    using OrvDockWidget::m_strTitle;

    // Stands in for a real dock's help text and counts the request, which lets a test tell whether
    // the dock asked at all.
    void GetInfoText(QString &text) override
    {
        ++m_iInfoRequests;
        text = QStringLiteral("<p>Hilfe zum Dock</p>");
    }

    // Expected to be 0 after construction, to grow by one with SetHighlighted(true) and to stay as
    // it is with SetHighlighted(false).
    int m_iInfoRequests = 0;
};

// Equal minimum and maximum widths are what fix the dock at 312 and its inner widget at 302. The
// nesting checked below is dock, scroll area, inner widget, content layout.
TEST(OrvDockWidget, IsAFixedWidthSideDockThatScrollsItsContents)
{
    CTestDock dock(QStringLiteral("Belichtungen"));

    EXPECT_EQ(dock.minimumWidth(), 312);
    EXPECT_EQ(dock.maximumWidth(), 312);
    EXPECT_EQ(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Compared for equality, not bit by bit: DockWidgetClosable must be absent too, so the user
    // can move and float the dock but gets no close button.
    EXPECT_EQ(dock.features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Belichtungen"));
    EXPECT_EQ(dock.m_strTitle, QStringLiteral("Belichtungen"));
    EXPECT_EQ(dock.m_iInfoRequests, 0);

    ASSERT_EQ(dock.widget(), dock.m_pScrollArea);
    EXPECT_EQ(dock.m_pScrollArea->widget(), dock.m_pInnerWidget);
    EXPECT_EQ(dock.m_pInnerWidget->minimumWidth(), 302);
    EXPECT_EQ(dock.m_pInnerWidget->maximumWidth(), 302);
    EXPECT_EQ(dock.m_pInnerWidget->layout(), dock.m_pContentLayout);
    EXPECT_EQ(dock.m_pScrollArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With NoContextMenu a scroll bar leaves a context-menu request to its parent instead of
    // opening its own menu.
    EXPECT_EQ(dock.m_pScrollArea->horizontalScrollBar()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dock.m_pScrollArea->verticalScrollBar()->contextMenuPolicy(), Qt::NoContextMenu);

    ASSERT_FALSE(dock.m_pExtraLayout.isNull());
    EXPECT_EQ(dock.m_pExtraLayout->spacing(), 6);
    // Without a parent, no object of the Qt tree deletes this layout. That changes once a widget
    // takes it, as AnExtraLayoutTakenByAWidgetGoesWithThatWidget shows.
    EXPECT_EQ(dock.m_pExtraLayout->parent(), nullptr);
}

TEST(OrvDockWidget, WideContentsAreNeverScrolledSidewaysTallOnesScrollDown)
{
    struct SCase
    {
        QSize contents;
        bool verticalBar;
    };
    // The dock is 400 high: 50 fits without a vertical bar, while 2000 and 3000 do not. The widths
    // 500 and 800 exceed the inner 302 and must still bring no horizontal bar.
    for (const SCase &c : {SCase{{500, 50}, false}, SCase{{100, 2000}, true}, SCase{{800, 3000}, true}}) {
        SCOPED_TRACE(testing::Message() << c.contents.width() << "x" << c.contents.height());
        CTestDock dock(QStringLiteral("Dock"));
        auto *contents = new QWidget;
        contents->setMinimumSize(c.contents);
        // The layout makes the contents a child of the inner widget, which then deletes them with
        // the dock.
        dock.m_pContentLayout->addWidget(contents);
        dock.resize(312, 400);
        dock.show();
        // Lets the pending show and layout events run; sizes and scroll bars read before that
        // could still be the old ones.
        QApplication::processEvents();

        EXPECT_EQ(dock.m_pInnerWidget->width(), 302);
        EXPECT_FALSE(dock.m_pScrollArea->horizontalScrollBar()->isVisible());
        EXPECT_EQ(dock.m_pScrollArea->verticalScrollBar()->isVisible(), c.verticalBar);
        if (c.verticalBar) {
            // The inner widget keeps the full height of its contents instead of being squeezed
            // into the view, which is what gives the bar something to scroll.
            EXPECT_GE(dock.m_pInnerWidget->height(), c.contents.height());
        }
    }
}

// The window title and the kept title m_strTitle are separate. Raising the highlight requests the
// help text and leaves the title alone; lowering it writes the kept title back.
TEST(OrvDockWidget, HighlightingAsksForTheHelpTextAndLoweringRestoresTheKeptTitle)
{
    CTestDock dock(QStringLiteral("Histogramm"));
    // Changes the shown title alone. The kept one is still "Histogramm" from the constructor, so
    // the suffix is lost at SetHighlighted(false).
    dock.setWindowTitle(QStringLiteral("Histogramm - Vorgabe 3"));

    dock.SetHighlighted(true);
    EXPECT_EQ(dock.m_iInfoRequests, 1);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Histogramm - Vorgabe 3"));

    dock.SetHighlighted(false);
    EXPECT_EQ(dock.m_iInfoRequests, 1);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Histogramm"));

    // A dock that empties its kept title leaves its title bar without text.
    dock.m_strTitle.clear();
    // The dock is already lowered at this point, and the call still writes the kept title, now an
    // empty one.
    dock.SetHighlighted(false);
    EXPECT_TRUE(dock.windowTitle().isEmpty());
}

TEST(OrvDockWidget, AnExtraLayoutTakenByAWidgetGoesWithThatWidget)
{
    // Held by pointer so that the dock's destructor can be run at a chosen moment, after the
    // layout is gone.
    auto dock = std::make_unique<CTestDock>(QStringLiteral("Dock"));
    auto *holder = new QWidget(dock->m_pInnerWidget);
    // setLayout gives the layout a parent and with it a new owner, the holder.
    holder->setLayout(dock->m_pExtraLayout);
    EXPECT_EQ(dock->m_pExtraLayout->parent(), holder);

    // Deletes the layout as a child of the holder. The dock's guarded pointer turns null by
    // itself, which is how the dock can know that nothing is left to delete.
    delete holder;
    EXPECT_TRUE(dock->m_pExtraLayout.isNull());
    dock.reset(); // must not delete the layout a second time
}

// ---------------------------------------------------------------------------
// Collapsible panels

// A panel as the docks build them: two controls in the body and the hide
// list, a caption only in the body, a registered and an unregistered layout.
class OrvCollapsibleTest : public ::testing::Test
{
protected:
    // AddWidget's first flag puts a widget into the body and its second into the hide list, so the
    // caption stays visible when the panel closes. InsertLayout's flag registers a layout, whose
    // margins are then zeroed while the panel is closed. The signal is connected last, so nothing
    // emitted during this setup is recorded.
    OrvCollapsibleTest()
    {
        m_Panel.SetHeader(QStringLiteral("Schärfe"));
        m_pSlider = new QWidget;
        m_pCheckBox = new QWidget;
        m_pCaption = new QLabel(QStringLiteral("Hinweis"));
        m_Panel.AddWidget(m_pSlider, true, true);
        m_Panel.AddWidget(m_pCheckBox, true, true);
        m_Panel.AddWidget(m_pCaption, true, false);
        m_pRegistered = new QHBoxLayout;
        // Four different margins, so that a side lost or swapped when they are restored shows up.
        m_pRegistered->setContentsMargins(4, 5, 6, 7);
        m_Panel.InsertLayout(m_pRegistered, true);
        m_pUnregistered = new QHBoxLayout;
        m_pUnregistered->setContentsMargins(1, 2, 3, 4);
        m_Panel.InsertLayout(m_pUnregistered, false);
        // The state is read inside the handler, so the tests also establish that the panel has
        // changed its state before it emits collapse.
        QObject::connect(&m_Panel, &OrvCollapsible::collapse,
                         [this] { m_vEmittedStates.push_back(m_Panel.IsOpened()); });
    }

    OrvCollapsible m_Panel;
    QWidget *m_pSlider = nullptr;
    QWidget *m_pCheckBox = nullptr;
    QLabel *m_pCaption = nullptr;
    QHBoxLayout *m_pRegistered = nullptr;
    QHBoxLayout *m_pUnregistered = nullptr;
    // The opened state at each emission of collapse.
    std::vector<bool> m_vEmittedStates;
};

// The title's style while collapsing is disabled: without a hover rule, nothing suggests that it
// can be clicked.
const QString kTitleStyle = QStringLiteral("QLabel { font-size: 11px; font-weight: bold; }");
// The style of a clickable title. #STYLE_TEXTCOLOR-4 is a code that GUI::ReplaceStyleSheetCodes
// turns into a real value, so the tests pass this text through the same function before comparing.
const QString kCollapsibleTitleStyle =
    QStringLiteral("QLabel { font-size: 11px; font-weight: bold; } QLabel:hover { color: #STYLE_TEXTCOLOR-4; }");

TEST_F(OrvCollapsibleTest, StartsOpenWithTheUpArrowAndAHoverTitle)
{
    EXPECT_TRUE(m_Panel.IsOpened());
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowUp"));
    EXPECT_EQ(m_Panel.ArrowLabel()->size(), QSize(22, 22));
    EXPECT_EQ(m_Panel.ArrowLabel()->minimumSize(), QSize(22, 22));
    EXPECT_EQ(m_Panel.ArrowLabel()->alignment(), Qt::AlignCenter);

    const QLabel *title = m_Panel.TitleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("Schärfe"));
    EXPECT_EQ(title->minimumWidth(), 200);
    EXPECT_EQ(title->maximumWidth(), 200);
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(title->styleSheet(), GUI::ReplaceStyleSheetCodes(kCollapsibleTitleStyle));
    // Needed beside the comparison above: if the replacement did nothing, both sides would carry
    // the raw code and still be equal.
    EXPECT_FALSE(title->styleSheet().contains(QLatin1String("STYLE_")));

    const QVBoxLayout *body = m_Panel.BodyLayout();
    EXPECT_EQ(m_Panel.layout(), body);
    // The header is the first item of the body layout itself, so the margins of the body surround
    // it too.
    EXPECT_EQ(body->itemAt(0)->widget(), m_Panel.Header());
    EXPECT_EQ(body->spacing(), 3);
    EXPECT_EQ(body->alignment(), Qt::AlignTop);
    EXPECT_EQ(BodyMargins(m_Panel), QMargins(11, 2, 11, 11));

    const QLayout *header = m_Panel.Header()->layout();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->itemAt(0)->widget(), m_Panel.ArrowLabel());
    EXPECT_EQ(header->itemAt(1)->widget(), title);
    EXPECT_EQ(header->contentsMargins(), QMargins());
    EXPECT_EQ(header->spacing(), 0);
}

// A full round trip, once through the title and once through the header, where everything that
// closing changed has to come back.
TEST_F(OrvCollapsibleTest, HeaderClicksCloseAndReopenThePanel)
{
    // The user clicks the title, which passes the click on to the header.
    Click(m_Panel.TitleLabel());
    EXPECT_FALSE(m_Panel.IsOpened());
    // isHidden reads the widget's own hidden state. The panel is not shown in this test, so
    // isVisible would be false for each widget and prove nothing.
    EXPECT_TRUE(m_pSlider->isHidden());
    EXPECT_TRUE(m_pCheckBox->isHidden());
    EXPECT_FALSE(m_pCaption->isHidden());
    // The registered layout gives up its margins while closed, so no empty strip remains; the
    // unregistered one keeps 1, 2, 3, 4.
    EXPECT_EQ(m_pRegistered->contentsMargins(), QMargins());
    EXPECT_EQ(m_pUnregistered->contentsMargins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowDown"));
    EXPECT_EQ(BodyMargins(m_Panel), QMargins(11, 2, 11, 2));
    EXPECT_EQ(m_vEmittedStates, std::vector<bool>{false});

    Click(m_Panel.Header());
    EXPECT_TRUE(m_Panel.IsOpened());
    EXPECT_FALSE(m_pSlider->isHidden());
    EXPECT_FALSE(m_pCheckBox->isHidden());
    // The panel has to remember the margins before zeroing them, or 4, 5, 6, 7 could not return.
    EXPECT_EQ(m_pRegistered->contentsMargins(), QMargins(4, 5, 6, 7));
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowUp"));
    EXPECT_EQ(BodyMargins(m_Panel), QMargins(11, 2, 11, 11));
    EXPECT_EQ(m_vEmittedStates, (std::vector<bool>{false, true}));
}

TEST_F(OrvCollapsibleTest, CollapseToTheSameStateStillReports)
{
    // The argument is the opened state to reach: true opens and false closes, despite the method's
    // name. The panel is open already, yet one emission is expected.
    m_Panel.Collapse(true);
    EXPECT_TRUE(m_Panel.IsOpened());
    EXPECT_FALSE(m_pSlider->isHidden());
    EXPECT_EQ(m_vEmittedStates, std::vector<bool>{true});
}

// Opened and modified are independent, and the arrow follows both: closed and modified shows
// Down_Changed, the click makes it Up_Changed, and clearing the mark gives plain Up without
// closing the panel.
TEST_F(OrvCollapsibleTest, ModifiedPanelsShowTheChangedArrowOfTheirState)
{
    m_Panel.Collapse(false);
    m_Panel.SetModified(true);
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowDown_Changed"));
    // Setting the same mark again must change nothing; an implementation that toggled would show
    // the plain arrow here.
    m_Panel.SetModified(true);
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowDown_Changed"));

    Click(m_Panel.Header());
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowUp_Changed"));

    m_Panel.SetModified(false);
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowUp"));
    EXPECT_TRUE(m_Panel.IsOpened());
}

TEST_F(OrvCollapsibleTest, ADisabledPanelStaysOpenAndReturnsToItsStateWhenEnabled)
{
    m_Panel.Collapse(false);
    // Collapse(false) has emitted once already; clearing makes the lists below start with the
    // disabling.
    m_vEmittedStates.clear();

    // Forces the closed panel open and emits once for it, while the closed state is remembered for
    // later.
    m_Panel.EnableCollapse(false);
    EXPECT_TRUE(m_Panel.IsOpened());
    EXPECT_FALSE(m_pSlider->isHidden());
    EXPECT_TRUE(m_Panel.ArrowLabel()->isHidden());
    EXPECT_EQ(m_Panel.TitleLabel()->styleSheet(), GUI::ReplaceStyleSheetCodes(kTitleStyle));
    EXPECT_EQ(m_vEmittedStates, std::vector<bool>{true});

    // Neither clicks nor callers change it now, and nothing is reported.
    Click(m_Panel.Header());
    m_Panel.Collapse(false);
    // A second disabling must not store the forced open state over the remembered closed one, or
    // enabling would leave the panel open.
    m_Panel.EnableCollapse(false);
    EXPECT_TRUE(m_Panel.IsOpened());
    EXPECT_FALSE(m_pSlider->isHidden());
    EXPECT_EQ(m_vEmittedStates, std::vector<bool>{true});

    m_Panel.EnableCollapse(true);
    EXPECT_FALSE(m_Panel.IsOpened());
    EXPECT_TRUE(m_pSlider->isHidden());
    EXPECT_FALSE(m_Panel.ArrowLabel()->isHidden());
    EXPECT_EQ(ShownArrow(m_Panel), QStringLiteral("CollapsableArrowDown"));
    EXPECT_EQ(m_Panel.TitleLabel()->styleSheet(), GUI::ReplaceStyleSheetCodes(kCollapsibleTitleStyle));
    // The true belongs to the forced opening, the false to the return to the closed state.
    EXPECT_EQ(m_vEmittedStates, (std::vector<bool>{true, false}));
}

TEST_F(OrvCollapsibleTest, AControlDeletedBeforeItsPanelIsSkipped)
{
    // The control is still on the hide list when it is destroyed. Closing and reopening are both
    // tried because each changes the hidden state of the listed controls and would touch a stale
    // pointer.
    delete m_pCheckBox;
    Click(m_Panel.Header());
    EXPECT_TRUE(m_pSlider->isHidden());
    Click(m_Panel.Header());
    EXPECT_FALSE(m_pSlider->isHidden());
}

TEST(OrvCollapsible, LongHideListsAreHiddenCompletely)
{
    OrvCollapsible panel;
    std::vector<QWidget *> controls;
    for (int i = 0; i < 300; ++i) {
        // The controls become children of the panel, which deletes them, and are put on the hide
        // list without being added to the body.
        controls.push_back(new QWidget(&panel));
        panel.AddWidgetToHideList(controls.back());
    }
    panel.Collapse(false);
    // Nothing hid the controls before, so the full count of 300 can come only from
    // Collapse(false).
    EXPECT_EQ(std::count_if(controls.begin(), controls.end(), [](QWidget *w) { return w->isHidden(); }), 300);
}

} // namespace
