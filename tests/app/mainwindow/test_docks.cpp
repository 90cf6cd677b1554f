// The post-processing and presets docks as the main window builds them: both
// exist after construction, the pipeline reads the post-processing dock's
// values through its seam, and (under Xvfb, on request) a picture of the
// window with both docks on an opened photo.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTranslator>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override { m_pWindow.reset(); }

    CTemporaryHome m_Home;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

TEST_F(DocksTest, TheWindowBuildsBothDocksWithTheInstalledPresets)
{
    OrvMainWindow &window = *m_pWindow;
    ASSERT_NE(window.m_pPostProcessingDockWidget, nullptr);
    ASSERT_NE(window.m_pPresetsDockWidget, nullptr);
    EXPECT_EQ(g_pOrvPostProcessingDockWidget, window.m_pPostProcessingDockWidget);
    EXPECT_EQ(g_pOrvPresetsDockWidget, window.m_pPresetsDockWidget);
    EXPECT_EQ(window.m_pPostProcessingDockWidget->m_strUserPath, window.m_strUserPath);

    // The installation's presets, each loaded, the neutral one first.
    const int tiles = window.m_pPresetsDockWidget->GetPresetGroupBoxCount();
    EXPECT_EQ(tiles, QDir(QStringLiteral(ACUTIX_TEST_INSTALLATION_DIR "/settings"))
                         .entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files)
                         .size());
    ASSERT_GT(tiles, 0);
    for (int i = 0; i < tiles; ++i)
        EXPECT_FALSE(window.m_pPresetsDockWidget->GetPresetGroupBox(i)->m_bLoadFailed) << i;
    EXPECT_TRUE(window.m_pPresetsDockWidget->GetPresetGroupBox(0)->m_pPostProcessing->m_strSettingsPath.contains(
        QStringLiteral("acutixpp_v3_000_")));

    // The pipeline reads the dock's values through its seam.
    EXPECT_EQ(PostProcessingSeams::Panel(), window.m_pPostProcessingDockWidget);
    const SPostProcessingPanelValues values = PostProcessingSeams::Panel()->PanelValues();
    EXPECT_EQ(values.sharpenCategory, 1); // deblur
    EXPECT_FLOAT_EQ(values.color, 0.5f);
    EXPECT_FLOAT_EQ(values.cat2Radius, 0.5f);
}

// Without a photo: an exposure of the fixture pattern, at the size of a
// camera preview.
CExposure *MakeScreenshotExposure()
{
    return seriesfixtures::MakeExposure(1224, 816, seriesfixtures::Shifted(0, 0), QStringLiteral("pattern"));
}

TEST_F(DocksTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("ACUTIX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ACUTIX_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The engine as the program starts it: every operator built.
    MP_RegisterEngineOperators();
    // The program's German display texts, as a user sees them: the window is
    // built again with the translation in place.
    m_pWindow.reset();
    QTranslator translator;
    if (translator.load(QStringLiteral("tonvarra_de"), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR)))
        QCoreApplication::installTranslator(&translator);
    m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    OrvMainWindow &window = *m_pWindow;

    window.resize(1500, 950);
    window.show();
    const QString photo = qEnvironmentVariable("ACUTIX_SCREENSHOT_PHOTO");
    if (!photo.isEmpty()) {
        // The user's road: the photo opens as the document and the first
        // preset is applied to it.
        window.loadImage(photo);
        ASSERT_NE(window.m_pExposureSeries, nullptr);
    } else {
        CExposure *exposure = MakeScreenshotExposure();
        ASSERT_NE(exposure, nullptr);
        window.m_pExposureSeries = new CExposureSeries(true);
        window.m_pExposureSeries->AddExposure(exposure);
        ASSERT_TRUE(window.m_pExposureSeries->HDR(true));
        window.updateDockWidgets(OrvMainWindow::ePOSTPROCESSING_DOCK);
    }
    // The presets dock is hidden in every mode (showing it asks the window
    // for its mode, which hides it again); shown here for the picture only.
    {
        const QSignalBlocker blocker(window.m_pPresetsDockWidget);
        window.m_pPresetsDockWidget->show();
    }
    QCoreApplication::processEvents();

    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;
    EXPECT_TRUE(dock.m_pFinishModeButton->isChecked());
    EXPECT_TRUE(dock.m_pSharpenPresetCat1Button->isChecked());
    EXPECT_EQ(dock.m_pSharpenPresetComboBox->currentIndex(), 1);

    window.m_pPresetsDockWidget->CreateAllPreviews(true);
    QElapsedTimer waited;
    waited.start();
    auto allReady = [&] {
        for (int i = 0; i < window.m_pPresetsDockWidget->GetPresetGroupBoxCount(); ++i)
            if (!window.m_pPresetsDockWidget->GetPresetGroupBox(i)->m_bPreviewReady)
                return false;
        return true;
    };
    while (!allReady() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(allReady());
    QCoreApplication::processEvents();

    const QString path = folder + QStringLiteral("/docks.png");
    EXPECT_TRUE(window.grab().save(path));
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_TRUE(window.m_pPresetsDockWidget->grab().save(folder + QStringLiteral("/presetsdock.png")));
    EXPECT_TRUE(dock.grab().save(folder + QStringLiteral("/postprocessingdock.png")));
    m_pWindow.reset();
}

} // namespace
