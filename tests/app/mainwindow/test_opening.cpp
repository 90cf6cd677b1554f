// The opening road of the main window: pictures become one document, files
// that are no picture leave the window empty, and newProject empties the
// window again unless the user keeps the document.

#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {

// Far above what the test pictures need, below the memory a series reserves
// for its work.
constexpr size_t kLargeAllocation = 100u * 1000u * 1000u;

class OpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetInterpreterRoads({});
        OrvMainWindow::SetFileDialogChooser({});
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        MP_SetAllocationRefusal(nullptr);
    }

    QString Jpeg(const QString &name)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
        return path;
    }

    OrvMainWindow &Window() { return *m_pWindow; }
    int Exposures() { return Window().m_pExposureSeries ? Window().m_pExposureSeries->m_vecExposures.size() : -1; }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    int m_iAskForSave = 1;
};

TEST_F(OpeningTest, OneImageBecomesADocumentShownInThePostProcessingView)
{
    Window().loadImage(Jpeg(QStringLiteral("one.jpg")));

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Exposures(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("one.jpg"));
    ASSERT_NE(Window().m_pPostProcessingDockWidget, nullptr);
    EXPECT_FALSE(Window().m_pPostProcessingDockWidget->isHidden());
    // Projects cannot be saved in this program.
    EXPECT_FALSE(Window().m_pSaveProjectAsAct->isEnabled());
    EXPECT_TRUE(Window().m_pFrameColorAct->isEnabled());
    // The view tool bar with the preview's controls shows with the picture.
    ASSERT_NE(Window().m_pImageToolBar, nullptr);
    EXPECT_FALSE(Window().m_pImageToolBar->isHidden());
    EXPECT_FALSE(Window().m_pImageToolBar->actions().isEmpty());
    // The first preset is applied to the new document.
    ASSERT_NE(Window().m_pPresetsDockWidget, nullptr);
    ASSERT_GT(Window().m_pPresetsDockWidget->GetPresetGroupBoxCount(), 0);
    EXPECT_EQ(Window().m_pCurrentPostProcessing, Window().m_pPresetsDockWidget->GetPresetGroupBox(0)->m_pPostProcessing);
}

TEST_F(OpeningTest, SeveralFilesBecomeOneSeriesThatKeepsOneImage)
{
    Window().loadExposureLatitude({Jpeg(QStringLiteral("a.jpg")), Jpeg(QStringLiteral("b.jpg"))});

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Exposures(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("a.jpg"));
}

TEST_F(OpeningTest, FilesThatCannotBeOpenedLeaveTheWindowEmpty)
{
    enum EFile
    {
        eTEXT,     // a few words of text
        eCUT,      // a picture cut short
        ePICTURE,  // a whole picture
    };
    struct Case
    {
        const char *name;
        const char *file;
        EFile content;
        bool refuseMemory;   // the series finds no memory for its work
        const char *logged;  // what the progress window said; null: passed the check
    };
    const Case cases[] = {
        {"text named as a JPEG", "text.jpg", eTEXT, false, "text.jpg: Datei ist kein Bild"},
        {"file of no known type", "notes.qqq", eTEXT, false, "notes.qqq: Datei ist kein Bild"},
        {"picture cut short", "cut.tif", eCUT, false, "cut.tif: Datei ist beschädigt oder unvollständig"},
        {"picture the series cannot load", "whole.jpg", ePICTURE, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_Files.Path(QString::fromLatin1(c.file));
        switch (c.content) {
        case eTEXT:
            ASSERT_TRUE(WriteBytes(path, QByteArrayLiteral("just some words, no picture at all\n")));
            break;
        case eCUT:
            ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 640, 512));
            ASSERT_TRUE(WriteBytes(path, ReadBytes(path).left(4096)));
            break;
        case ePICTURE:
            ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
            break;
        }
        const QString logBefore = m_Continue.Log();
        if (c.refuseMemory)
            MP_SetAllocationRefusal([](size_t bytes) { return bytes >= kLargeAllocation; });

        Window().loadExposureLatitude({path});
        MP_SetAllocationRefusal(nullptr);

        EXPECT_EQ(Window().m_pExposureSeries, nullptr);
        EXPECT_EQ(g_pExposureSeries, nullptr);
        EXPECT_FALSE(Window().m_pSaveProjectAsAct->isEnabled());
        const QString log = m_Continue.Log().mid(logBefore.size());
        if (c.logged)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("Datei ist"))) << log.toStdString();
    }
}

TEST_F(OpeningTest, NewProjectWithoutDocumentOnlyReturnsTrue)
{
    Window().m_strProjectPath = QStringLiteral("/projects/kept.acutixProject");
    Window().m_bFirstCalculation = false;

    EXPECT_TRUE(Window().newProject());

    EXPECT_EQ(Window().m_strProjectPath, QStringLiteral("/projects/kept.acutixProject"));
    EXPECT_FALSE(Window().m_bFirstCalculation);
}

TEST_F(OpeningTest, NewProjectClosesTheDocumentUnlessTheSaveQuestionIsCancelled)
{
    struct Case
    {
        const char *name;
        int answer;  // 1 "Ja", 0 "Nein", -1 "Abbrechen"
        bool closed;
    };
    const Case cases[] = {
        {"Nein", 0, true},
        {"Abbrechen", -1, false},
    };
    const QString path = Jpeg(QStringLiteral("doc.jpg"));
    MP_UI_SetAskForSaveProjectMode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window().loadImage(path);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        Window().SetProjectChanged(true);
        Window().m_strProjectPath = QStringLiteral("/projects/doc.acutixProject");
        Window().m_bFirstCalculation = false;
        int asked = 0;
        OrvMainWindow::SetSaveProjectQuestion([&asked, &c]() {
            ++asked;
            return c.answer;
        });

        EXPECT_EQ(Window().newProject(), c.closed);

        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Window().m_pExposureSeries == nullptr, c.closed);
        EXPECT_EQ(Window().HasUnsavedChanges(), !c.closed);
        EXPECT_EQ(Window().m_pFrameColorAct->isEnabled(), !c.closed);
        EXPECT_EQ(Window().m_pImageToolBar->isHidden(), c.closed);
        EXPECT_EQ(Window().m_strProjectPath.isEmpty(), c.closed);
        EXPECT_EQ(Window().m_bFirstCalculation, c.closed);
        OrvMainWindow::SetSaveProjectQuestion({});
        Window().newProject();
    }
}

TEST_F(OpeningTest, OpenDialogAnswersDecideWhatOpens)
{
    struct Case
    {
        const char *name;
        bool chooseFile;
        bool opened;
    };
    const Case cases[] = {
        {"file chosen", true, true},
        {"dialog cancelled", false, false},
    };
    const QString path = Jpeg(QStringLiteral("chosen.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode, const QString &caption,
                                                const QString &, const QString &) {
            title = caption;
            return c.chooseFile ? path : QString();
        });

        Window().loadImageFromAction();

        EXPECT_EQ(title, QStringLiteral("acutix Einzelbild laden"));
        EXPECT_EQ(Window().m_pExposureSeries != nullptr, c.opened);
        Window().newProject();
    }
}

TEST_F(OpeningTest, TheSeriesDialogOffersSeveralFilesAndOpensAllChosen)
{
    const QString first = Jpeg(QStringLiteral("first.jpg"));
    const QString second = Jpeg(QStringLiteral("second.jpg"));
    OrvMainWindow::EFileDialogMode asked = OrvMainWindow::EFileDialogMode::Save;
    OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode mode, const QString &,
                                            const QString &, const QString &) {
        asked = mode;
        return first + QLatin1Char('\n') + second;
    });

    Window().loadExposureLatitudeFromAction();

    EXPECT_EQ(asked, OrvMainWindow::EFileDialogMode::OpenSeveral);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    // The series keeps one image: the first of those chosen.
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("first.jpg"));
    OrvMainWindow::SetFileDialogChooser({});
}

TEST_F(OpeningTest, FilterPluginModeRefusesEveryOpenEntry)
{
    QStringList messages;
    OrvMainWindow::SInterpreterRoads roads;
    roads.showMessage = [&messages](const QString &, const QString &text) { messages.append(text); };
    OrvMainWindow::SetInterpreterRoads(std::move(roads));
    Window().m_strPluginType = QStringLiteral("FILTER");
    const QString path = Jpeg(QStringLiteral("refused.jpg"));

    Window().loadImageFromAction(path);
    Window().loadExposureLatitudeFromAction({path});
    EXPECT_FALSE(Window().newProjectFromAction());

    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    ASSERT_EQ(messages.size(), 3);
    for (const QString &message : messages)
        EXPECT_EQ(message, OrvMainWindow::FilterPluginModeText(1));
}

TEST_F(OpeningTest, PathsFromOutsideOpenThroughTheDocumentRoad)
{
    Window().RegisterDocumentRoads();

    Window().InterpretStartText(Jpeg(QStringLiteral("with blank.jpg")));

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("with blank.jpg"));
}

} // namespace
