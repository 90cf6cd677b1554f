// The histogram, EXIF and exposure docks in the main window: built at
// construction, the histogram drawn with the dock's switches, the weight maps
// and the EXIF record of the exposure shown, the exposure dock following the
// document, and a new project that leaves the docks nothing of the closed
// document.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/clickablelabel.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposuregroupbox.h"
#include "app/views/orvexposurelabel.h"
#include "app/views/orvhistogramdockwidget.h"
#include "app/views/orvpreviewlabel.h"
#include "app/views/OrvSequencePlayer.h"
#include "app/tools/orvstatistic.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

using previewfixture::PreviewWindowTest;

class CMapRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList m_Opened;

public slots:
    void Open(const QUrl &url) { m_Opened.push_back(url.toString()); }
};

class ViewDocksTest : public PreviewWindowTest
{
protected:
    OrvHistogramDockWidget &HistogramDock() const { return *m_pWindow->m_pHistogramDock; }
    OrvExifDockwidget &ExifDock() const { return *m_pWindow->m_pExifDock; }

    QImage DockHistogram() const
    {
        return HistogramDock().m_pHistogramLabel->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    QImage PreviewPicture() const
    {
        return m_pWindow->m_pImagePreview->PreviewLabel()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    CExposure *FirstExposure() const { return m_pWindow->m_pExposureSeries->m_vecExposures.first(); }

    // Gives the master a record as its file would, without a file.
    void GiveMasterARecord()
    {
        CExposure *master = m_pWindow->m_pExposureSeries->m_pMaster;
        master->m_bExifLoaded = true;
        master->m_Exif.m_mapCategory[1] = QStringLiteral("Exif - main info");
        master->m_Exif.m_mapTable[1] = QStringLiteral("<table><TR><TD>Make</TD><TD>Acme</TD></TR></table>");
        master->SetGPSData(QStringLiteral("N"), QStringLiteral("W"), QStringLiteral("12:30:0.00"),
                           QStringLiteral("-3:-15:0.00"));
    }
};

TEST_F(ViewDocksTest, ConstructionBuildsBothDocksHidden)
{
    struct SCase
    {
        QDockWidget *dock;
        const char *objectName;
        const char *title;
    };
    const SCase cases[] = {
        {m_pWindow->m_pExifDock, "m_pExifDock", "Exif-Informationen"},
        {m_pWindow->m_pHistogramDock, "m_pHistogramDock", "HDR-Histogramm"},
        {m_pWindow->m_pExposureSeriesDock, "m_pExposureSeriesDock", "Belichtungsreihe"},
    };
    for (const SCase &c : cases) {
        ASSERT_NE(c.dock, nullptr) << c.objectName;
        EXPECT_EQ(c.dock->objectName().toStdString(), c.objectName);
        EXPECT_EQ(c.dock->windowTitle().toStdString(), c.title);
        EXPECT_FALSE(c.dock->isVisible()) << c.objectName;
    }
    // Without a document their actions wait.
    EXPECT_FALSE(m_pWindow->m_pExifAct->isEnabled());
    EXPECT_FALSE(m_pWindow->m_pHistogramAct->isEnabled());
}

TEST_F(ViewDocksTest, TheHistogramIsDrawnWithTheDocksSwitches)
{
    OpenDocument();
    SelectPreset(0);
    OrvHistogramDockWidget &dock = HistogramDock();
    struct SCase
    {
        const char *what;
        QCheckBox *box; // clicked before the comparison; null: none
        bool luminance, red, green, blue, cumulative;
    };
    const SCase cases[] = {
        {"as built", nullptr, true, true, true, true, false},
        {"without luminance", dock.m_pLuminanceCheckBox, false, true, true, true, false},
        {"without red", dock.m_pRedCheckBox, false, false, true, true, false},
        {"cumulative", dock.m_pCumulativeCheckBox, false, false, true, true, true},
        {"without green", dock.m_pGreenCheckBox, false, false, false, true, true},
        {"no curve", dock.m_pBlueCheckBox, false, false, false, false, true},
    };
    m_pWindow->updateHistogram();
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.box)
            c.box->click(); // the dock asks the window at once
        const QImage expected = CPostProcessing::CreateHistogramPicture(
            OrvHistogramDockWidget::kPictureWidth, OrvHistogramDockWidget::kPictureHeight, c.luminance, c.red,
            c.green, c.blue, c.cumulative);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(DockHistogram(), expected);
    }

    // A click on the picture shows it large in the preview.
    QTest::mouseClick(dock.m_pHistogramLabel, Qt::LeftButton);
    EXPECT_TRUE(m_pWindow->m_pImagePreview->m_bIsHistogram);
}

TEST_F(ViewDocksTest, AnExposureShowsItsWeightMapsItsHistogramAndItsRecord)
{
    OpenDocument();
    GiveMasterARecord();
    CExposure *exposure = FirstExposure();
    HistogramDock().m_pCumulativeCheckBox->setChecked(true);

    m_pWindow->displayExposureWeightmap(exposure);
    ASSERT_EQ(m_pWindow->m_pSelectedExposure, exposure);
    const QImage weightMaps = exposure->CreatePictureFromWeightmap(-1, -1);
    ASSERT_FALSE(weightMaps.isNull());
    EXPECT_EQ(weightMaps.size(), QSize(exposure->m_iPreviewWidth, exposure->m_iPreviewHeight)); // preview option
    EXPECT_EQ(PreviewPicture(), weightMaps);
    EXPECT_EQ(m_pWindow->GetResultImage().toImage().convertToFormat(QImage::Format_ARGB32), weightMaps);
    EXPECT_EQ(DockHistogram(), exposure->CreateHistogramPicture(270, 160, true, true, true, true, true));
    EXPECT_EQ(ExifDock().m_pExifData, &exposure->m_Exif);
    EXPECT_EQ(ExifDock().windowTitle(), QStringLiteral("Exif-Informationen: ") + exposure->m_sFileName);

    // Redrawn with the selection kept, the weight maps stay.
    m_pWindow->m_pImagePreview->Clear();
    m_pWindow->updateExposureDisplay(true, true, false);
    EXPECT_EQ(PreviewPicture(), weightMaps);

    m_pWindow->displayExposureColour(exposure);
    EXPECT_EQ(ExifDock().m_pExifData, &exposure->m_Exif);
    EXPECT_FALSE(ExifDock().m_apCategory[0]->isHidden());
}

TEST_F(ViewDocksTest, TheExifActionShowsTheDockAndTheMapOpensTheMastersPosition)
{
    OpenDocument();
    GiveMasterARecord();
    m_pWindow->postLoad(false, true);
    EXPECT_EQ(ExifDock().m_pExifData, &m_pWindow->m_pExposureSeries->m_pMaster->m_Exif);

    QAction *exif = m_pWindow->m_pExifAct;
    ASSERT_TRUE(exif->isEnabled());
    exif->trigger();
    EXPECT_TRUE(exif->isChecked());
    EXPECT_TRUE(ExifDock().isVisible());
    EXPECT_TRUE(ExifDock().m_pGPSButton->isVisible());

    CMapRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    ExifDock().m_pGPSButton->click();
    EXPECT_EQ(recorder.m_Opened,
              QStringList{QStringLiteral("https://www.openstreetmap.org/#map=17/12.50000000/-3.25000000")});

    exif->trigger();
    EXPECT_FALSE(ExifDock().isVisible());
    exif->trigger();
    ExifDock().close();
    EXPECT_FALSE(exif->isChecked());

    // The document closes; the dock's button then leads nowhere.
    m_pWindow->SetProjectChanged(false);
    EXPECT_TRUE(m_pWindow->newProject());
    ExifDock().gpsButtonClicked();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(recorder.m_Opened.size(), 1);
}

// The master and its record are gone after a new project: the dock must not
// read the record when a category is opened afterwards.
TEST_F(ViewDocksTest, ANewProjectLeavesTheExifDockNoRecordOfTheClosedDocument)
{
    OpenDocument();
    GiveMasterARecord();
    m_pWindow->showResultImage();
    ASSERT_NE(ExifDock().m_pExifData, nullptr);
    QTest::mouseClick(ExifDock().m_apCategory[0]->Header(), Qt::LeftButton);
    EXPECT_FALSE(ExifDock().m_apCategory[0]->IsOpened());

    m_pWindow->SetProjectChanged(false);
    EXPECT_TRUE(m_pWindow->newProject());
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
    EXPECT_EQ(ExifDock().m_pExifData, nullptr);
    EXPECT_TRUE(ExifDock().m_apCategory[0]->IsOpened());
    EXPECT_FALSE(ExifDock().m_apCategory[2]->IsOpened());
    ExifDock().show();
    QTest::mouseClick(ExifDock().m_apCategory[1]->Header(), Qt::LeftButton);
    EXPECT_FALSE(ExifDock().m_pGPSButton->isVisible());
}

// The player plays from two exposures on; a new project closes it under
// program control and gives it fresh play parameters.
TEST_F(ViewDocksTest, TheSequencePlayerRunsFromTwoExposuresUntilANewProjectClosesIt)
{
    auto *player = m_pWindow->findChild<CSequencePlayer *>(QStringLiteral("sequence_player_window"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player, m_pWindow->m_pSequencePlayer);
    EXPECT_FALSE(player->isVisible());

    OpenDocument();
    m_pWindow->UpdateActionStates();
    EXPECT_FALSE(m_pWindow->m_pSequencePlayerAct->isEnabled());
    CExposure *second =
        seriesfixtures::MakeExposure(kWidth, kHeight, seriesfixtures::Shifted(3, 3), QStringLiteral("b"));
    ASSERT_NE(second, nullptr);
    m_pWindow->m_pExposureSeries->AddExposure(second);
    m_pWindow->UpdateActionStates();
    ASSERT_TRUE(m_pWindow->m_pSequencePlayerAct->isEnabled());

    bool shown = false;
    bool played = false;
    QTimer::singleShot(0, player, [&] {
        shown = player->isVisible();
        player->ModeButton(2)->click();
        player->PlayButton()->click();
        QTimer::singleShot(120, player, [&] {
            played = !player->ImageLabel()->pixmap().isNull() && player->PlayParam().m_fPosition < 1.0f;
            m_pWindow->SetProjectChanged(false);
            m_pWindow->newProject();
        });
    });
    // The player's report names no counter and only writes the counter file.
    const QString counters = m_pWindow->m_pOrvStatistic->FilePath();
    ASSERT_TRUE(QFile::remove(counters));
    m_pWindow->m_pSequencePlayerAct->trigger();
    EXPECT_TRUE(QFileInfo(counters).isFile());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(played);
    EXPECT_FALSE(player->isVisible());
    EXPECT_FALSE(player->Timer()->isActive());
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
    EXPECT_EQ(player->PlayParam().m_eMode, SPlayParam::ePM_PINGPONG);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->IsEnabled());
    EXPECT_FALSE(m_pWindow->m_pSequencePlayerAct->isEnabled());
}

#include "test_viewdocks.moc"

// The exposure dock shows the document's first exposure, is the HDR view
// while shown, loses its thumbnail marks when the window shows the result,
// and a new project empties it and returns it to equal weights.
TEST_F(ViewDocksTest, TheExposureDockFollowsTheDocument)
{
    OrvExposureDockWidget &dock = *m_pWindow->m_pExposureSeriesDock;
    OpenDocument();
    m_pWindow->updateExposureDisplay(false, true, false);
    OrvExposureGroupBox &box = *dock.GroupBox();
    EXPECT_EQ(box.GetExposure(), FirstExposure());
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Belichtungsreihe mit 1 Bild(ern)"));

    m_pWindow->updateDockWidgets(OrvMainWindow::eEXPOSURE_DOCK);
    EXPECT_TRUE(dock.isVisibleTo(m_pWindow.get()));
    int width = 0;
    int height = 0;
    // The HDR view's result is the merged series.
    EXPECT_EQ(m_pWindow->GetActualResultBuffer(&width, &height), m_pWindow->GetActualHDRBuffer(&width, &height));

    // A thumbnail click marks the box selected after the window cleared the
    // marks; the window's clearing and its result display undo both.
    QTest::mouseClick(box.m_pPictureLabel, Qt::LeftButton);
    EXPECT_TRUE(box.IsSelected());
    EXPECT_TRUE(box.m_pPictureLabel->m_bChecked);
    m_pWindow->ClearAllSelectedExposureDockStates();
    EXPECT_FALSE(box.IsSelected());
    m_pWindow->showResultImage();
    EXPECT_FALSE(box.m_pPictureLabel->m_bChecked);

    dock.ResetPresetToIndex(OrvExposureDockWidget::eWP_CUSTOM);
    m_pWindow->newProject();
    EXPECT_EQ(box.GetExposure(), nullptr);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Belichtungsreihe"));
    EXPECT_EQ(dock.PresetComboBox()->currentIndex(), OrvExposureDockWidget::eWP_EQUAL);
    EXPECT_FALSE(dock.isVisibleTo(m_pWindow.get()));
}

} // namespace
