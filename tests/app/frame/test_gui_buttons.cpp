// Buttons, groups and panels: the modified mark and the silent check of the
// push button, the context-menu request, the button group that keeps one or
// no button pressed, the section frame's themed border, and the hide capsules
// that show and switch on one control at a time.
#include "app/frame/GUI_ButtonGroup.h"
#include "app/frame/GUI_HideCapsule.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_SectionFrame.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/guistyle.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSignalBlocker>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QVBoxLayout>

#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Push button

TEST(GuiButtons, ModifiedMarkOwnsTheWholeStyleSheet)
{
    GUI::CPushButton button;
    // A style of the owner's, there to show that the mark replaces it instead of adding to it.
    button.setStyleSheet(QStringLiteral("QPushButton { color: blue; }"));
    button.SetModified(true);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("QPushButton { border: 2px solid #ff0000; }"));

    button.SetModifiedColor(QColor(0x12, 0x34, 0x56));
    // The mark is set again after the colour change; the test makes no statement about the style
    // between the two calls.
    button.SetModified(true);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("QPushButton { border: 2px solid #123456; }"));

    button.setStyleSheet(QStringLiteral("QPushButton { color: blue; }"));
    button.SetModified(false);
    // Clearing the mark empties the style sheet, including one set by somebody else. Callers
    // cannot combine their own style sheet with this mark.
    EXPECT_TRUE(button.styleSheet().isEmpty());
}

TEST(GuiButtons, SilentCheckEmitsNothingAndKeepsTheOwnersBlocking)
{
    GUI::CPushButton button;
    button.setCheckable(true);
    int iToggled = 0;
    QObject::connect(&button, &QAbstractButton::toggled, [&iToggled] { ++iToggled; });

    // The second argument asks for silence: the state changes, but toggled is not emitted.
    button.SetChecked(true, true);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(iToggled, 0);
    // The silence must end with the call, or the owner would miss later signals.
    EXPECT_FALSE(button.signalsBlocked());

    // Without the second argument the change is reported as usual.
    button.SetChecked(false);
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(iToggled, 1);

    // A button its owner keeps quiet stays quiet afterwards.
    const QSignalBlocker blocker(button);
    button.SetChecked(true, true);
    button.SetChecked(false);
    // SetChecked has to restore the blocking it found. Simply unblocking afterwards would break
    // the owner's blocker, and the second, non-silent call would raise the count to 2.
    EXPECT_TRUE(button.signalsBlocked());
    EXPECT_EQ(iToggled, 1);
}

// ---------------------------------------------------------------------------
// Context-menu button

// A window that counts the context-menu requests passed on to it.
class CMenuCatcher : public QWidget
{
public:
    int m_iRequests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *pEvent) override
    {
        ++m_iRequests;
        // Accepting ends the event's way up the parents here.
        pEvent->accept();
    }
};

TEST(GuiButtons, RightClickAsksForTheMenuWithItsIdAndPosition)
{
    struct SCase
    {
        const char *pcName;
        int iId;
        bool bEnabled, bCheckedOnly, bChecked, bAsks;
    };
    // A request needs an id that is not negative and an enabled button, and, if the button answers
    // only when checked, the checked state as well. Each row that does not ask fails exactly one
    // of these.
    const SCase cases[] = {
        {"with id", 7, true, false, false, true},
        {"without id", -1, true, false, false, false},
        {"disabled", 7, false, false, false, false},
        {"unchecked, checked only", 7, true, true, false, false},
        {"checked, checked only", 7, true, true, true, true},
    };
    for (const SCase &c : cases) {
        CMenuCatcher window;
        auto *pButton = new GUI::CContextMenuPushButton(&window);
        auto *pLayout = new QVBoxLayout(&window);
        pLayout->addWidget(pButton);
        pButton->setCheckable(true);
        pButton->setChecked(c.bChecked);
        pButton->setEnabled(c.bEnabled);
        pButton->SetContextMenuId(c.iId);
        pButton->SetCheckedOnly(c.bCheckedOnly);
        window.resize(200, 60);
        // The native window behind windowHandle() exists only once the widget is shown, and
        // showing also lets the layout place the button, which the position below depends on.
        window.show();

        std::vector<std::pair<int, QPoint>> requests;
        QObject::connect(pButton, &GUI::CContextMenuPushButton::SigContextMenu,
                         [&requests](int iId, QPoint position) { requests.emplace_back(iId, position); });

        // A real right click on the window, which makes the context-menu
        // event out of it the way the platform does.
        const QPoint local = pButton->mapTo(&window, pButton->rect().center());
        const QPointF global(window.mapToGlobal(local));
        // Platforms differ in whether the press or the release brings up the menu, so both are
        // sent; one request must come out of the pair.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(local), global, Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }

        // An assertion that stops the test, because front() below needs an entry.
        ASSERT_EQ(requests.size(), c.bAsks ? 1u : 0u) << c.pcName;
        if (c.bAsks) {
            EXPECT_EQ(requests.front().first, 7) << c.pcName;
            // The signal carries the position on the screen, not one relative to the button.
            EXPECT_EQ(requests.front().second, global.toPoint()) << c.pcName;
        }
        // Asked or not, the request passes on to the window behind the button
        // (a disabled button takes no input at all, so nothing passes it on).
        EXPECT_EQ(window.m_iRequests, c.bEnabled ? 1 : 0) << c.pcName;
    }
}

// ---------------------------------------------------------------------------
// Button group

struct SGroup
{
    // Three checkable buttons with the ids 10 to 12. The ids differ from the positions 0 to 2, so
    // a mix-up of the two shows in the results.
    SGroup()
    {
        for (int i = 0; i < 3; ++i) {
            auto *pButton = new GUI::CPushButton(&window);
            pButton->setCheckable(true);
            buttons.push_back(pButton);
            group.AddButton(pButton, 10 + i);
        }
        QObject::connect(&group, &GUI::CButtonGroup::SigButtonPressed, [this](int iId) { ids.push_back(iId); });
    }

    // The checked states in the order in which the buttons were added.
    std::vector<bool> Checked() const
    {
        std::vector<bool> checked;
        for (const GUI::CPushButton *pButton : buttons)
            checked.push_back(pButton->isChecked());
        return checked;
    }

    // The window is declared before the group, which is built with its address. Members are
    // destroyed in reverse, so the group goes before the window.
    QWidget window;
    GUI::CButtonGroup group{&window};
    // These pointers own nothing: the buttons are children of the window, which deletes them.
    std::vector<GUI::CPushButton *> buttons;
    std::vector<int> ids;
};

TEST(GuiButtonGroup, KeepsOneOrNoButtonPressed)
{
    struct SStep
    {
        int iClicked;
        std::vector<bool> checked;
        int iReported;
    };
    // All steps run on one group, so each row starts from the state the row before it left. In the
    // second row, button 2 goes down and button 0 comes up.
    const SStep steps[] = {
        {0, {true, false, false}, 10},
        {2, {false, false, true}, 12},
        {1, {false, true, false}, 11},
        // Clicking the pressed button releases the whole group.
        {1, {false, false, false}, -1},
        {1, {false, true, false}, 11},
    };
    SGroup g;
    for (const SStep &step : steps) {
        g.ids.clear();
        g.buttons[step.iClicked]->click();
        EXPECT_EQ(g.Checked(), step.checked) << "click on " << step.iClicked;
        // One report for each click: moving from one button to another names only the new id, and
        // a release reports -1.
        EXPECT_EQ(g.ids, std::vector<int>{step.iReported}) << "click on " << step.iClicked;
        EXPECT_EQ(g.group.GetPressedId(), step.iReported);
    }
}

TEST(GuiButtonGroup, RefusesNullButtonsNegativeIdsAndRepeats)
{
    SGroup g;
    auto *pStranger = new GUI::CPushButton(&g.window);
    pStranger->setCheckable(true);
    // Four refusals in turn: no button, a negative id, the id 11 that the second button already
    // has, and a button that is already in the group under another id.
    g.group.AddButton(nullptr, 20);
    g.group.AddButton(pStranger, -1);
    g.group.AddButton(pStranger, 11);
    g.group.AddButton(g.buttons[0], 20);
    EXPECT_EQ(g.group.GetButtonCount(), 3);
    EXPECT_EQ(g.group.GetButton(0), g.buttons[0]);
    // Index 3 is one past the last button and gives null.
    EXPECT_EQ(g.group.GetButton(3), nullptr);

    // None of the refused adds connected the stranger or a second click path.
    pStranger->click();
    EXPECT_TRUE(g.ids.empty());
    g.buttons[0]->click();
    // A second connection to the same button would have added a second entry here.
    EXPECT_EQ(g.ids, std::vector<int>{10});
}

TEST(GuiButtonGroup, StatesAndReleaseAreSetSilently)
{
    SGroup g;
    int iToggled = 0;
    for (GUI::CPushButton *pButton : g.buttons)
        QObject::connect(pButton, &QAbstractButton::toggled, [&iToggled] { ++iToggled; });

    // The argument is a position, not an id: 1 presses the second button, whose id is 11.
    g.group.UpdateButtonStates(1);
    EXPECT_EQ(g.Checked(), (std::vector<bool>{false, true, false}));
    // A position outside the group leaves no button pressed.
    g.group.UpdateButtonStates(3);
    EXPECT_EQ(g.Checked(), (std::vector<bool>{false, false, false}));
    // Presses a button again, so that the silent release has something to release.
    g.group.UpdateButtonStates(2);

    g.group.ReleaseButtons(true);
    EXPECT_EQ(g.Checked(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(g.ids.empty());
    EXPECT_EQ(iToggled, 0);

    g.group.UpdateButtonStates(0);
    // Without the argument the release is reported, as the id -1.
    g.group.ReleaseButtons();
    EXPECT_EQ(g.Checked(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(g.ids, std::vector<int>{-1});

    g.group.SetEnabled(false);
    for (const GUI::CPushButton *pButton : g.buttons)
        EXPECT_FALSE(pButton->isEnabled());
}

// ---------------------------------------------------------------------------
// Section frame

TEST(GuiSectionFrame, TakesTheThemesBorderColourWhenShown)
{
    QString strBorder = QStringLiteral("123456");
    // The resolver reads strBorder through a reference, so a later assignment to it acts like a
    // change of theme.
    GUI::SetStyleSheetResolver([&strBorder](const QString &strStyle) {
        return QString(strStyle).replace(QLatin1String("STYLE_BORDERCOLOR"), strBorder);
    });

    GUI::CSectionFrame frame;
    EXPECT_EQ(frame.objectName(), QStringLiteral("Frame"));
    EXPECT_EQ(frame.frameStyle(), 54);
    // The style is not built in the constructor but on showing, when the theme's colour is looked
    // up.
    EXPECT_TRUE(frame.styleSheet().isEmpty());

    frame.show();
    EXPECT_EQ(frame.styleSheet(), QStringLiteral("#Frame { border: 1px solid; border-color: #123456; }"));

    strBorder = QStringLiteral("abcdef");
    // A visible frame would get no new show event, so it is hidden first; showing it again picks
    // up the new colour.
    frame.hide();
    frame.show();
    EXPECT_EQ(frame.styleSheet(), QStringLiteral("#Frame { border: 1px solid; border-color: #abcdef; }"));

    // The resolver refers to a local variable and must not stay installed once that is gone.
    GUI::SetStyleSheetResolver(nullptr);
}

// ---------------------------------------------------------------------------
// Hide capsules

TEST(GuiHideCapsule, SliderCapsuleShowsAndSwitchesOnOneSliderAtATime)
{
    QWidget window;
    auto *pCapsule = new GUI::CSliderHideCapsule(&window);
    std::vector<GUI::CSlider *> sliders;
    for (int i = 0; i < 3; ++i) {
        auto *pSlider = new GUI::CSlider(&window);
        // Only the first slider gets a fixed size, so the size checks below can tell that the
        // capsule follows this one.
        if (i == 0) {
            pSlider->setFixedSize(200, 40);
            pSlider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        sliders.push_back(pSlider);
        EXPECT_EQ(pCapsule->AddObject(pSlider), i);
    }
    // Adding a slider again gives back its old index and makes no new page; a null pointer gives
    // -1.
    EXPECT_EQ(pCapsule->AddObject(sliders[1]), 1);
    EXPECT_EQ(pCapsule->AddObject(nullptr), -1);
    // One page more than there are objects: the additional one is the empty page at index 0, so
    // page numbers and object indexes differ.
    EXPECT_EQ(pCapsule->count(), 4);
    EXPECT_EQ(pCapsule->GetObjectCount(), 3);
    window.show();

    // Besides collecting the states, each call checks that the capsule's own answer agrees with
    // the slider's.
    const auto activeStates = [&] {
        std::vector<bool> states;
        for (int i = 0; i < 3; ++i) {
            states.push_back(sliders[i]->IsEnabled());
            EXPECT_EQ(pCapsule->IsObjectActive(i), sliders[i]->IsEnabled());
        }
        return states;
    };

    pCapsule->SelectObject(1);
    EXPECT_EQ(activeStates(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(pCapsule->currentWidget(), sliders[1]);
    EXPECT_TRUE(sliders[1]->isVisible());
    EXPECT_FALSE(sliders[0]->isVisible());

    // An index of -1 selects nothing: all sliders go off and the empty page comes up.
    pCapsule->SelectObject(-1);
    EXPECT_EQ(activeStates(), (std::vector<bool>{false, false, false}));
    // The empty page keeps the first slider's size, and so the capsule's place.
    QWidget *pPlaceholder = pCapsule->currentWidget();
    EXPECT_EQ(pCapsule->currentIndex(), 0);
    EXPECT_EQ(pCapsule->indexOf(pPlaceholder), 0);
    EXPECT_EQ(pPlaceholder->minimumSize(), QSize(200, 40));
    EXPECT_EQ(pPlaceholder->maximumSize(), QSize(200, 40));
    EXPECT_EQ(pPlaceholder->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    EXPECT_EQ(pCapsule->minimumSize(), QSize(200, 40));
    EXPECT_EQ(pCapsule->maximumSize(), QSize(200, 40));
    for (const GUI::CSlider *pSlider : sliders)
        EXPECT_FALSE(pSlider->isVisible());

    // Index 3 is one past the last slider, and the empty page stays in front. The capsule can
    // still switch to a real slider afterwards.
    pCapsule->SelectObject(3);
    EXPECT_EQ(pCapsule->currentIndex(), 0);
    pCapsule->SelectObject(2);
    EXPECT_EQ(activeStates(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(pCapsule->currentWidget(), sliders[2]);
}

TEST(GuiHideCapsule, GetObjectOutOfRangeGivesNullAndSaysSo)
{
    GUI::CPushButtonHideCapsule capsule;
    auto *pButton = new QPushButton(QStringLiteral("Laden"));
    ASSERT_EQ(capsule.AddObject(pButton), 0);
    // AddObject made the capsule the button's parent, so the capsule deletes the button.
    EXPECT_EQ(pButton->parentWidget(), &capsule);
    EXPECT_EQ(capsule.GetObject(0), pButton);

    // One index just past the end and one before the start.
    for (int iIndex : {1, -1}) {
        ::testing::internal::CaptureStdout();
        // The lookup has to run between the start and the end of the capture; the message is then
        // compared as a whole, line break included.
        EXPECT_EQ(capsule.GetObject(iIndex), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string("GUI::CHideCapsuleBase::GetObject() -> Index out of range!\n"));
    }
}

TEST(GuiHideCapsule, ButtonCapsuleKeepsItsStatesWhileItsWindowIsDisabled)
{
    QWidget window;
    auto *pCapsule = new GUI::CPushButtonHideCapsule(&window);
    std::vector<QPushButton *> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(new QPushButton(&window));
        pCapsule->AddObject(buttons.back());
    }
    pCapsule->SelectObject(0);

    // While the window is off, every button reads disabled; the capsule
    // still switches exactly the ones it means to.
    window.setEnabled(false);
    // Button 0 must be switched off now although it already reads as disabled. If the capsule
    // skipped it for that reason, it would come back enabled together with the window.
    pCapsule->SelectObject(2);
    // Enabling a parent brings back the children that were not disabled explicitly, which makes
    // the capsule's own settings visible again.
    window.setEnabled(true);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_TRUE(buttons[2]->isEnabled());
    EXPECT_EQ(pCapsule->currentWidget(), buttons[2]);
}

} // namespace
