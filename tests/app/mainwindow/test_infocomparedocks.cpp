// The info docks and the compare dock as the main window builds and drives
// them: made at construction, the start page in both info docks, help texts
// of the highlighted dock, the info dock's fixed size with a document, the
// compare picture after each computation, and both back to their start
// state with a new project.

#include "app/mainwindow/orvmainwindow.h"

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/OrvCompareDockWidget.h"
#include "app/views/orvinfodockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class InfoCompareDocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        MP_UI_SetAskForSaveProjectMode(0);
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        m_pWindow.reset();
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
    }

    void OpenPhoto()
    {
        const QString path = m_Files.Path(QStringLiteral("photo.jpg"));
        ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 480, 320, JPEG_QUALITYSUPERB));
        Window().loadImage(path);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
    }

    OrvMainWindow &Window() { return *m_pWindow; }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    int m_iAskForSave = 1;
};

TEST_F(InfoCompareDocksTest, ConstructionBuildsBothInfoDocksAndTheCompareDock)
{
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pInfoDockWidget, nullptr);
    ASSERT_NE(window.m_pInfoDockWidgetStart, nullptr);
    ASSERT_NE(window.m_pCompareDock, nullptr);
    EXPECT_EQ(g_pInfoDockWidget, static_cast<IInfoDock *>(window.m_pInfoDockWidget));
    EXPECT_EQ(window.m_pInfoDockWidget->objectName(), QStringLiteral("m_pInfoDockWidget"));
    EXPECT_EQ(window.m_pInfoDockWidget->windowTitle(), OrvMainWindow::tr("Informationen"));
    EXPECT_EQ(window.m_pInfoDockWidgetStart->objectName(), QStringLiteral("m_pInfoDockWidgetStart"));
    EXPECT_EQ(window.m_pCompareDock->objectName(), QStringLiteral("compare_window"));

    // The start screen: a title screen without title bar and of free size,
    // the main info dock hidden; both show the start page.
    EXPECT_TRUE(window.m_pInfoDockWidgetStart->IsTitleScreen());
    EXPECT_NE(window.m_pInfoDockWidgetStart->titleBarWidget(), nullptr);
    EXPECT_EQ(window.m_pInfoDockWidgetStart->minimumSize(), QSize(1, 1));
    EXPECT_FALSE(window.m_pInfoDockWidgetStart->isHidden());
    EXPECT_TRUE(window.m_pInfoDockWidget->isHidden());
    EXPECT_TRUE(window.m_pCompareDock->isHidden());
    EXPECT_FALSE(window.m_strWelcomeText.isEmpty());
    EXPECT_EQ(window.m_pInfoDockWidget->GetText(), window.m_strWelcomeText);
    EXPECT_EQ(window.m_pInfoDockWidgetStart->GetText(), window.m_strWelcomeText);

    // Closing the info dock unchecks its action.
    window.m_pInfoAct->setChecked(true);
    emit window.m_pInfoDockWidget->closeClicked();
    EXPECT_FALSE(window.m_pInfoAct->isChecked());

    // The window goes, and with it the global pointer.
    m_pWindow.reset();
    EXPECT_EQ(g_pInfoDockWidget, nullptr);
}

TEST_F(InfoCompareDocksTest, DocumentFixesTheInfoDockAndShowsTheHighlightedDocksHelp)
{
    OrvMainWindow &window = Window();
    OpenPhoto();
    EXPECT_TRUE(window.m_pInfoDockWidget->IsFixedSize());
    EXPECT_TRUE(window.m_pInfoDockWidgetStart->isHidden());
    EXPECT_TRUE(window.m_pInfoAct->isEnabled());

    // The dock brought to the front shows its help text there.
    struct Case
    {
        OrvMainWindow::EDockWidget mode;
        OrvDockWidget *dock;
    };
    const Case cases[] = {
        {OrvMainWindow::ePOSTPROCESSING_DOCK, window.m_pPostProcessingDockWidget},
        {OrvMainWindow::ePRESETS_DOCK, window.m_pPresetsDockWidget},
    };
    for (const Case &c : cases) {
        QString help;
        c.dock->GetInfoText(help);
        ASSERT_FALSE(help.isEmpty());
        window.updateDockWidgets(c.mode);
        EXPECT_EQ(window.m_pInfoDockWidget->GetText(), help);
    }

    // Shown from its action, the fixed dock sits at the bottom, 193 high.
    window.show();
    window.m_pInfoAct->setChecked(true);
    window.showInfoClicked();
    ASSERT_TRUE(window.m_pInfoDockWidget->isVisible());
    EXPECT_EQ(window.dockWidgetArea(window.m_pInfoDockWidget), Qt::BottomDockWidgetArea);
    EXPECT_EQ(window.m_pInfoDockWidget->maximumHeight(), 193);

    ASSERT_TRUE(window.newProject());
    EXPECT_FALSE(window.m_pInfoDockWidget->IsFixedSize());
    EXPECT_EQ(window.m_pInfoDockWidget->minimumSize(), QSize(1, 1));
    EXPECT_TRUE(window.m_pInfoDockWidget->isHidden());
    EXPECT_EQ(window.m_pInfoDockWidget->GetText(), window.m_strWelcomeText);
    EXPECT_EQ(window.m_pInfoDockWidgetStart->GetText(), window.m_strWelcomeText);
    EXPECT_FALSE(window.m_pInfoDockWidgetStart->isHidden());
}

TEST_F(InfoCompareDocksTest, CompareDockShowsTheDocumentAndResetsWithANewProject)
{
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    CCompareDockWidget *dock = window.m_pCompareDock;
    ASSERT_TRUE(window.m_pCompareWindowAct->isEnabled());

    // A hidden dock is not recomposed.
    window.UpdateCompareWindow();
    EXPECT_TRUE(dock->GetCompareLabel()->pixmap().isNull());

    window.m_pCompareWindowAct->setChecked(true);
    window.OnCompareWindowAct();
    ASSERT_TRUE(dock->isVisible());
    // In the post-processing stage: the fused result against the
    // post-processed one, both of the document's size.
    int leftWidth = 0, leftHeight = 0, rightWidth = 0, rightHeight = 0;
    EXPECT_NE(dock->GetCompareLabel()->GetLeftBuffer(leftWidth, leftHeight), nullptr);
    EXPECT_NE(dock->GetCompareLabel()->GetRightBuffer(rightWidth, rightHeight), nullptr);
    EXPECT_EQ(QSize(leftWidth, leftHeight), QSize(rightWidth, rightHeight));

    window.UpdateCompareWindow();
    EXPECT_FALSE(dock->GetCompareLabel()->pixmap().isNull());
    EXPECT_TRUE(dock->GetCompareLabel()->IsCompareAvailable());
    EXPECT_TRUE(dock->GetFlipButton()->isEnabled());

    dock->GetLuminanceButton()->click();
    dock->GetFlipButton()->click();
    ASSERT_TRUE(dock->GetLuminance());

    ASSERT_TRUE(window.newProject());
    EXPECT_FALSE(dock->GetLuminance());
    EXPECT_FALSE(dock->GetFlip());
    EXPECT_FALSE(dock->GetLuminanceButton()->isChecked());
    EXPECT_TRUE(dock->GetOrientationButton(0)->isChecked());
    EXPECT_TRUE(dock->isHidden());
    EXPECT_FALSE(dock->GetCompareLabel()->IsCompareAvailable());
}

} // namespace
