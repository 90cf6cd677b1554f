// The export-to-host area of the post-processing dock: which buttons a
// hand-over shows, what they look like, that a press reaches the main
// window, and that a cancelled close keeps the question to save.

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

namespace {

using Dock = OrvPostProcessingDockWidget;

// The ask-for-save mode belongs to the engine, not to the dock, so a value set in one test would
// last into the next. The fixture reads it before each test and writes it back afterwards.
class ExportArea : public PPDockTest
{
protected:
    void SetUp() override
    {
        PPDockTest::SetUp();
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
    }
    void TearDown() override
    {
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        PPDockTest::TearDown();
    }

    // Lightroom, Photoshop, Photoshop Elements, cancel.
    std::array<QPushButton *, 4> Buttons()
    {
        return {dock().m_pExportLRButton, dock().m_pExportPSButton, dock().m_pExportPSEButton,
                dock().m_pExportCancelButton};
    }
    // Reads the explicit hidden flag instead of isVisible(), which would also be false for a shown
    // button whose window is not on screen. The order is that of Buttons(), so the result can be
    // compared with a row of expected flags.
    std::array<bool, 4> Shown()
    {
        std::array<bool, 4> shown{};
        const std::array<QPushButton *, 4> buttons = Buttons();
        for (size_t i = 0; i < buttons.size(); ++i)
            shown[i] = !buttons[i]->isHidden();
        return shown;
    }

    int m_iAskForSave = 0;
};

TEST_F(ExportArea, FourButtonsStandHiddenUnderTheEditingModeRow)
{
    struct SLook
    {
        const char *text;
        const char *tooltip;
        int height;
        const char *colour; // normal background of the green or red style
    };
    // The entries must stand in the order of Buttons(), because the loop below pairs the two
    // arrays by index.
    const std::array<SLook, 4> looks{{
        {"  Export -> Lightroom", "tooltip Abschließen and Export to LR", 46, "#6f8f6f"},
        {"  Export -> Photoshop", "tooltip Abschließen and Export to Photoshop", 46, "#6f8f6f"},
        {"  Export -> Photoshop Elements", "tooltip Abschließen and Export to Photoshop Elements", 46, "#6f8f6f"},
        {"  Abbrechen", "tooltip Export Abbrechen", 36, "#8f6f6f"},
    }};
    const std::array<QPushButton *, 4> buttons = Buttons();
    auto *titleLayout = qobject_cast<QVBoxLayout *>(dock().m_pTitleBarWidget->layout());
    ASSERT_NE(titleLayout, nullptr);
    EXPECT_EQ(titleLayout->spacing(), 6);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(looks[i].text);
        QPushButton *button = buttons[i];
        // Fatal, because the lines after it dereference the button.
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(button->text(), QString::fromUtf8(looks[i].text));
        EXPECT_EQ(button->toolTip(),
                  QStringLiteral("<H3><p>") + QString::fromUtf8(looks[i].tooltip) + QStringLiteral("</p></H3><p></p>"));
        EXPECT_EQ(button->minimumHeight(), looks[i].height);
        EXPECT_EQ(button->maximumHeight(), looks[i].height);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->isFlat());
        EXPECT_FALSE(button->isCheckable());
        EXPECT_TRUE(button->styleSheet().contains(QLatin1String(looks[i].colour)));
        EXPECT_FALSE(button->styleSheet().contains(QLatin1String("STYLE_")));
        // In the title bar, in this order, after the editing-mode row.
        EXPECT_EQ(titleLayout->indexOf(button), static_cast<int>(i) + 1);
    }
}

TEST_F(ExportArea, TheHandOverChoosesTheButtons)
{
    struct SCase
    {
        const char *application;
        const char *pluginType;
        std::array<bool, 4> shown; // Lightroom, Photoshop, Elements, cancel
    };
    // The host name has to match exactly: lower case or a trailing space shows no host button.
    // Cancel depends on the plugin type alone, so "GIMP" with "FILTER" shows cancel by itself,
    // while "filter" and "FILTER " do not show it.
    const SCase cases[] = {
        {"Lightroom", "", {true, false, false, false}},
        {"Photoshop", "", {false, true, false, false}},
        {"Photoshop Elements", "", {false, false, true, false}},
        {"Photoshop", "FILTER", {false, true, false, true}},
        {"Photoshop Elements", "FILTER", {false, false, true, true}},
        {"lightroom", "", {false, false, false, false}},
        {"Photoshop ", "", {false, false, false, false}},
        {"Elements", "", {false, false, false, false}},
        {"GIMP", "FILTER", {false, false, false, true}},
        {"Photoshop", "filter", {false, true, false, false}},
        {"Lightroom", "FILTER ", {true, false, false, false}},
        {"none", "", {false, false, false, false}}, // a new project after a hand-over
    };
    // One dock goes through all cases, so each call must also hide what the call before it showed.
    // After "Photoshop Elements" with "FILTER", for example, "lightroom" has to take two buttons
    // away again.
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::string(c.application) + " / " + c.pluginType);
        dock().SetExportAreaByImportApplication(QString::fromUtf8(c.application), QString::fromUtf8(c.pluginType));
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(ExportArea, EachHostButtonSendsTheResultAndNothingElse)
{
    CFakeDockHost host;
    MP_UI_SetAskForSaveProjectMode(1);
    const std::array<QPushButton *, 4> buttons = Buttons();
    // Stops before index 3, the cancel button. The host's count is never reset, so it must read 1,
    // 2 and 3 after the three presses; a press that sent twice would show at once.
    for (size_t i = 0; i < 3; ++i) {
        buttons[i]->click();
        EXPECT_EQ(host.sends, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(host.exits, 0);
    EXPECT_EQ(host.undoPoints, 0);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
    EXPECT_EQ(Recomputes(), 0);
}

TEST_F(ExportArea, CancelClosesWithoutAskingToSave)
{
    CFakeDockHost host;
    // Starts at 1, so that the 0 found afterwards can only come from the press.
    MP_UI_SetAskForSaveProjectMode(1);

    dock().m_pExportCancelButton->click();

    EXPECT_EQ(host.exits, 1);
    EXPECT_EQ(host.askForSaveAtExit, 0) << "closing must not ask to save";
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 0);
    EXPECT_EQ(host.sends, 0);
}

TEST_F(ExportArea, CancelWhoseCloseIsRefusedKeepsTheQuestionToSave)
{
    CFakeDockHost host;
    host.closes = false; // a calculation is running
    MP_UI_SetAskForSaveProjectMode(1);

    dock().m_pExportCancelButton->click();

    EXPECT_EQ(host.exits, 1);
    EXPECT_EQ(host.askForSaveAtExit, 0);
    // The mode reads 0 at the exit request and 1 afterwards: it is cleared before the close is
    // tried and put back once the close is refused.
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1) << "a later close or new project must still ask";
}

TEST_F(ExportArea, ButtonsWithoutAMainWindowDoNothing)
{
    // A host still registered from elsewhere would receive the presses, and the test would then
    // say nothing about a dock without one.
    ASSERT_EQ(PostProcessingDockHost::Host(), nullptr);
    MP_UI_SetAskForSaveProjectMode(1);
    // Cancel is among these buttons: with no host to close, it too must leave the mode at 1.
    for (QPushButton *button : Buttons())
        button->click();
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
}

} // namespace
