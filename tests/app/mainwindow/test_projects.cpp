// Projects from the window's side: saved and opened through the real file
// dialogs, the question before an unsaved document goes, and a failed save
// that keeps both the old project and the document.

#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"

#include "app/localedit/OrvStencilPainter.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvstatistic.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/views/orvexposuredockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/project/projectfile.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
std::function<void(QFileDialog &)> Choose(const QString &path)
{
    return [path](QFileDialog &dialog) {
        TestModal::TypeFileNameAndAccept(dialog, path);
    };
}

// The keys of a project file with their values.
std::vector<std::pair<QString, QString>> Keys(const QString &path)
{
    CIniFile project;
    EXPECT_TRUE(project.Read(path));
    std::vector<std::pair<QString, QString>> keys;
    for (const QString &key : project.Keys())
        keys.emplace_back(key, project.Value(key).toStringList().join(QLatin1Char(',')));
    return keys;
}

class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        m_iCompression = MP_UI_GetBufferCompressionMode();
        // The buffers come back exactly without the lossy coding.
        MP_UI_SetBufferCompressionMode(0);
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
        OrvMainWindow::SetExampleFolder({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        MP_UI_SetBufferCompressionMode(m_iCompression);
    }

    QString Jpeg(const QString &name)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
        return path;
    }

    // A document with a change a save would keep.
    void OpenChangedDocument()
    {
        Window().loadImage(Jpeg(QStringLiteral("trip.jpg")));
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        OrvSlider *slider = Window().m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider;
        slider->SetValueInt(slider->GetValueInt() + 7);
        Window().SetProjectChanged(true);
    }

    // A change of the open document a save would keep.
    void ChangeDocument()
    {
        OrvSlider *slider = Window().m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider;
        slider->SetValueInt(slider->GetValueInt() + 7);
        Window().SetProjectChanged(true);
    }

    std::vector<uint16_t> Picture()
    {
        const CExposure *e = Window().m_pExposureSeries->m_vecExposures.first();
        return std::vector<uint16_t>(e->m_pusBuffer,
                                     e->m_pusBuffer + static_cast<size_t>(e->m_iWidth) * e->m_iHeight * 3);
    }

    OrvMainWindow &Window() { return *m_pWindow; }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    int m_iAskForSave = 1;
    int m_iCompression = 0;
};

// Saved under a new name and opened again through the real dialogs: the
// picture and every participant's keys come back.
TEST_F(ProjectTest, SavedAndOpenedThroughTheDialogsKeysAndPixelsEqual)
{
    OpenChangedDocument();
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());
    EXPECT_TRUE(Window().m_pSaveProjectAsAct->isEnabled());
    const std::vector<uint16_t> picture = Picture();
    QComboBox *weightPresets = Window().m_pExposureSeriesDock->PresetComboBox();
    Window().m_pExposureSeriesDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_CONGRUENCE);

    const QString first = m_Files.Path(QStringLiteral("Trip"));
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(first), TestModal::eFirst);
        Window().m_pSaveProjectAsAct->trigger();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QStringLiteral("Projekt speichern"));
        EXPECT_EQ(driver.Proposed(), Window().m_pExposureSeries->GetMergedFilename(30, false));
    }
    const QString saved = first + QStringLiteral(".acutixProject");
    EXPECT_EQ(Window().m_strProjectPath, saved);
    const auto counted = [this](const char *key) { return Window().m_pOrvStatistic->Value(QLatin1String(key)); };
    EXPECT_EQ(counted("m_iProjectsSaved"), 1);
    ASSERT_TRUE(QFileInfo(saved).isFile());
    // The saved project is the history's newest entry.
    EXPECT_TRUE(Window().IsHistoryEntryProject(Window().GetHistoryIndex()));
    ASSERT_TRUE(QFileInfo(m_Files.Path(QStringLiteral("Trip.acutixdata"))).isDir());
    EXPECT_FALSE(Window().m_pSaveProjectAct->isEnabled());
    const auto keys = Keys(saved);
    const auto has = [&keys](const char *prefix) {
        return std::any_of(keys.begin(), keys.end(),
                           [prefix](const auto &key) { return key.first.startsWith(QLatin1String(prefix)); });
    };
    EXPECT_TRUE(has("Version"));
    EXPECT_TRUE(has("ExposureSeries/"));
    EXPECT_TRUE(has("PresetsDock/"));
    EXPECT_TRUE(has("ExposureDock/Preset"));
    EXPECT_TRUE(has("PostProcessingDock/StencilAmount"));

    Window().newProject();
    ASSERT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(weightPresets->currentIndex(), OrvExposureDockWidget::eWP_EQUAL);
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(saved), TestModal::eFirst);
        Window().m_pOpenProjectAct->trigger();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QStringLiteral("Projekt laden"));
    }
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_strProjectPath, saved);
    EXPECT_EQ(counted("m_iProjectsLoaded"), 1);
    EXPECT_EQ(Picture(), picture);
    EXPECT_EQ(weightPresets->currentIndex(), OrvExposureDockWidget::eWP_CONGRUENCE);
    EXPECT_FALSE(Window().m_pSaveProjectAct->isEnabled());

    // Saved again elsewhere, the opened document gives the same keys.
    const QString second = m_Files.Path(QStringLiteral("Again.acutixProject"));
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(second), TestModal::eFirst);
        EXPECT_TRUE(Window().saveProjectAs());
    }
    EXPECT_EQ(Keys(second), keys);
    EXPECT_EQ(counted("m_iProjectsSaved"), 2);

    // The open dialog counts also when it is cancelled; a cancelled save
    // does not.
    {
        TestModal::CShownWindows<QFileDialog> driver([](QFileDialog &dialog) { dialog.reject(); }, TestModal::eFirst);
        Window().m_pOpenProjectAct->trigger();
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(counted("m_iProjectsLoaded"), 2);
    EXPECT_EQ(Window().m_strProjectPath, second);
    {
        TestModal::CShownWindows<QFileDialog> driver([](QFileDialog &dialog) { dialog.reject(); }, TestModal::eFirst);
        EXPECT_FALSE(Window().saveProjectAs());
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(counted("m_iProjectsSaved"), 2);
}

// The stencils an opened project brought belong to its picture: the next
// document starts without them.
TEST_F(ProjectTest, ANewDocumentDropsTheOpenedProjectsStencils)
{
    MP_UI_SetAskForSaveProjectMode(0);
    OpenChangedDocument();
    OrvPostProcessingDockWidget *dock = Window().m_pPostProcessingDockWidget;
    CIniFile project;
    project.SetValue(QStringLiteral("PostProcessingDock/StencilAmount"), 2);
    project.SetValue(QStringLiteral("PostProcessingDock/Stencil1/srcx"), 0.25);
    dock->LoadProject(project, QString());
    // They live in the stencil window, held to their ranges.
    ASSERT_EQ(Window().m_pStencilPainter->GetNumStencils(), 2u);
    EXPECT_EQ(Window().m_pStencilPainter->GetStencilData(1).dSrcX, 0.25);

    ASSERT_TRUE(Window().newProject());
    EXPECT_EQ(Window().m_pStencilPainter->GetNumStencils(), 0u);
    CIniFile saved;
    ASSERT_TRUE(dock->SaveProject(saved, QString()));
    EXPECT_EQ(saved.Value(QStringLiteral("PostProcessingDock/StencilAmount")).toInt(), 0);
    EXPECT_FALSE(saved.Contains(QStringLiteral("PostProcessingDock/Stencil0/srcx")));
}

// The expert's editing mode is reached only through a project that stores
// it. Opened through the window's menu entry, such a project shows the operator
// stack of its preset: one row per operator with its switch as the project
// left it, and the parameter page of the first row.
TEST_F(ProjectTest, AProjectInExpertModeOpensWithThePresetsOperatorStack)
{
    MP_UI_SetAskForSaveProjectMode(0);
    OpenChangedDocument();
    OrvPostProcessingDockWidget &dock = *Window().m_pPostProcessingDockWidget;
    OrvPresetsDockWidget &presets = *Window().m_pPresetsDockWidget;
    // The neutral preset holds both built-in operators, both switched off.
    OrvPresetGroupBox *neutral = presets.GetPresetGroupBox(0);
    ASSERT_NE(neutral, nullptr);
    ASSERT_TRUE(neutral->m_pPostProcessing->m_strSettingsPath.endsWith(QStringLiteral("_000_neutral.ini")));
    presets.resetLabelHighlights();
    neutral->SetLabelHighlight(true);
    Window().updatePostProcessing(neutral->m_pPostProcessing, neutral, false);
    ASSERT_EQ(dock.m_pPostProcessing, neutral->m_pPostProcessing);
    _QListWidget *rows = dock.m_pChosenFilterList;
    ASSERT_EQ(rows->count(), 2);
    // The second operator switched on through its row: the project carries
    // the changed preset.
    rows->item(1)->setCheckState(Qt::Checked);
    const QList<bool> switches{false, true};

    const QString path = m_Files.Path(QStringLiteral("Expert.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProject());
    CIniFile project;
    ASSERT_TRUE(project.Read(path));
    // The dock never writes the mode; the project was written elsewhere.
    EXPECT_FALSE(project.Contains(QStringLiteral("PostProcessingDock/SplittedModeExpertChecked")));
    project.SetValue(QStringLiteral("PostProcessingDock/SplittedModeExpertChecked"), true);
    project.SetValue(QStringLiteral("PostProcessingDock/SplittedModeFinishChecked"), false);
    ASSERT_TRUE(project.Write(path));

    ASSERT_TRUE(Window().newProject());
    // The new document starts from the preset as installed.
    EXPECT_FALSE(neutral->m_pPostProcessing->m_Operators.value(1).bActive);
    EXPECT_FALSE(dock.m_pExpertModeButton->isChecked());
    EXPECT_TRUE(dock.m_pChosenGroupBox->isHidden());
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(path), TestModal::eFirst);
        Window().m_pOpenProjectAct->trigger();
        EXPECT_EQ(driver.Shown(), 1);
    }
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_strProjectPath, path);

    EXPECT_TRUE(dock.m_pExpertModeButton->isChecked());
    EXPECT_FALSE(dock.m_pFinishModeButton->isChecked());
    EXPECT_FALSE(dock.m_pChosenGroupBox->isHidden());
    const CPostProcessing *preset = dock.m_pPostProcessing;
    ASSERT_EQ(preset, neutral->m_pPostProcessing);
    EXPECT_EQ(Window().m_pCurrentPostProcessing, preset);
    ASSERT_EQ(preset->m_Operators.size(), 2);
    EXPECT_EQ(preset->m_Operators[0].strKernel, QStringLiteral("MP_calcPixelTMfattal"));
    EXPECT_EQ(preset->m_Operators[1].strKernel, QStringLiteral("MP_calcPixelGradientSharpen"));
    ASSERT_EQ(rows->count(), preset->m_Operators.size());
    for (int row = 0; row < rows->count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(preset->m_Operators[row].bActive, switches[row]);
        EXPECT_EQ(rows->item(row)->checkState() == Qt::Checked, switches[row]);
        EXPECT_EQ(rows->item(row)->data(Qt::UserRole).toUInt(), preset->m_Operators[row].uiID);
    }
    EXPECT_EQ(rows->currentRow(), 0);
    EXPECT_FALSE(dock.m_pParameterStack->isHidden());
    ASSERT_GE(dock.PageOfRow(0), 0);
    EXPECT_EQ(dock.m_pParameterStack->currentIndex(), dock.PageOfRow(0));
}

// "Ja" saves before the document goes; a save that cannot write keeps the
// document, the old project byte for byte, and "Projekt speichern" enabled.
TEST_F(ProjectTest, SaveQuestionSavesOrKeepsTheDocument)
{
    MP_UI_SetAskForSaveProjectMode(1);
    OpenChangedDocument();
    const QString path = m_Files.Path(QStringLiteral("Kept.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProject());
    const QByteArray oldProject = ReadBytes(path);
    Window().SetProjectChanged(true);
    OrvMainWindow::SetSaveProjectQuestion([] { return 1; });
    const int historyBefore = Window().GetHistoryIndex();
    {
        const auto full = CStagedFileFault::DiskFull(0);
        EXPECT_FALSE(Window().newProject());
    }
    // A save that failed writes no history entry.
    EXPECT_EQ(Window().GetHistoryIndex(), historyBefore);
    EXPECT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());
    EXPECT_EQ(ReadBytes(path), oldProject);
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::DataFolder(path) + QStringLiteral(".saving")));

    EXPECT_TRUE(Window().newProject());
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

// The real question box: its text and buttons, "Abbrechen" keeps the
// document, and an example project is discarded without a question.
TEST_F(ProjectTest, QuestionBoxOffersJaNeinAbbrechen)
{
    OpenChangedDocument();
    QStringList buttons;
    QString informative;
    {
        TestModal::CShownWindows<QMessageBox> driver([&](QMessageBox &box) {
            informative = box.informativeText();
            for (QAbstractButton *button : box.buttons())
                buttons << button->text();
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QStringLiteral("Abbrechen"))
                    button->click();
        }, TestModal::eFirst);
        EXPECT_EQ(Window().askToSaveProject(), -1);
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(informative, QStringLiteral("Projekt nicht gespeichert. Speichern?"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
    EXPECT_EQ(Window().askToSaveProject(false), 0);
    Window().m_bExampleProject = true;
    EXPECT_EQ(Window().askToSaveProject(), 0);
}

// Escape in the question keeps the document, as "Abbrechen" does, and
// asks nothing more: the work is neither saved nor thrown away.
TEST_F(ProjectTest, EscapeInTheQuestionBoxCancels)
{
    OpenChangedDocument();
    TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        // A box that ignored the key would wait for ever: "Nein" ends it.
        if (box.isVisible())
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QStringLiteral("Nein"))
                    button->click();
    }, TestModal::eFirst);
    EXPECT_EQ(Window().askToSaveProject(), -1);
    EXPECT_EQ(driver.Shown(), 1);
    EXPECT_NE(Window().m_pExposureSeries, nullptr);
}

// The document reset asks with the real box while the document holds
// changes: "Abbrechen" keeps it, "Ja" saves it under its project path before
// it goes, "Nein" lets it go unsaved; an unchanged document goes unasked.
TEST_F(ProjectTest, TheResetAsksWithTheBoxAndFollowsTheAnswer)
{
    MP_UI_SetAskForSaveProjectMode(1);
    const auto press = [](const char *text) {
        return [text](QMessageBox &box) {
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QLatin1String(text))
                    button->click();
        };
    };
    OpenChangedDocument();
    const QString kept = m_Files.Path(QStringLiteral("Asked.acutixProject"));
    Window().m_strProjectPath = kept;
    {
        TestModal::CShownWindows<QMessageBox> driver(press("Abbrechen"), TestModal::eFirst);
        EXPECT_FALSE(Window().newProject());
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(kept));
    {
        TestModal::CShownWindows<QMessageBox> driver(press("Ja"), TestModal::eFirst);
        EXPECT_TRUE(Window().newProject());
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_TRUE(QFileInfo(ProjectFile::DataFolder(kept)).isDir());
    EXPECT_TRUE(Window().IsHistoryEntryProject(Window().GetHistoryIndex()));

    OpenChangedDocument();
    const QString dropped = m_Files.Path(QStringLiteral("Dropped.acutixProject"));
    Window().m_strProjectPath = dropped;
    {
        TestModal::CShownWindows<QMessageBox> driver(press("Nein"), TestModal::eFirst);
        EXPECT_TRUE(Window().newProject());
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_FALSE(QFileInfo::exists(dropped));

    OpenChangedDocument();
    Window().SetProjectChanged(false);
    {
        TestModal::CShownWindows<QMessageBox> driver(press("Ja"), TestModal::eFirst);
        EXPECT_TRUE(Window().newProject());
        EXPECT_EQ(driver.Shown(), 0);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
}

// A project whose files are incomplete or too new leaves an empty document.
TEST_F(ProjectTest, IncompleteOrIncompatibleProjectLeavesAnEmptyDocument)
{
    const QString path = m_Files.Path(QStringLiteral("New.acutixProject"));
    CIniFile project;
    project.SetValue(QStringLiteral("Version"), 301);
    ASSERT_TRUE(project.Write(path));
    {
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
        Window().openProject(path);
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(Window().m_strProjectPath.isEmpty());

    ASSERT_TRUE(QDir().mkpath(ProjectFile::DataFolder(path)));
    QString text;
    {
        TestModal::CShownWindows<QMessageBox> driver([&text](QMessageBox &box) {
            text = box.text();
            box.reject();
        }, TestModal::eFirst);
        Window().openProject(path);
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(text, QStringLiteral("Projektdateien sind nicht kompatibel."));
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(Window().m_strProjectPath.isEmpty());
}

// A project handed to the window by its road (the command line, a message)
// opens also in filter-plug-in mode; only the open command refuses there.
TEST_F(ProjectTest, ProjectRoadOpensAlsoInFilterMode)
{
    OpenChangedDocument();
    const QString path = m_Files.Path(QStringLiteral("Filter.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProject());
    Window().newProject();
    ASSERT_EQ(Window().m_pExposureSeries, nullptr);

    Window().m_strPluginType = QStringLiteral("FILTER");
    const auto road = OrvMainWindow::InterpreterRoads().openProject;
    ASSERT_TRUE(road);
    EXPECT_TRUE(road(path));
    EXPECT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_strProjectPath, path);
}

// The examples the build made open from their three commands, each as an
// example, one after another without a save question.
TEST_F(ProjectTest, TheThreeExamplesOpenFromTheirCommands)
{
    // The examples are saved in the program's default buffer coding.
    MP_UI_SetBufferCompressionMode(1);
    MP_UI_SetAskForSaveProjectMode(1);
    OrvMainWindow::SetExampleFolder(QStringLiteral(ACUTIX_TEST_EXAMPLES_DIR));
    Window().UpdateActionStates();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        QAction *action = Window().m_apExampleAct[size_t(i)];
        ASSERT_TRUE(action->isEnabled());
        for (const QMenu *menu : Window().findChildren<QMenu *>())
            EXPECT_FALSE(menu->actions().contains(action)) << menu->title().toStdString();
        {
            TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
            action->trigger();
            EXPECT_EQ(driver.Shown(), 0);
        }
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        EXPECT_TRUE(Window().m_bExampleProject);
        EXPECT_EQ(Window().m_strProjectPath,
                  QStringLiteral(ACUTIX_TEST_EXAMPLES_DIR "/%1.acutixProject").arg(i + 1));
        const CExposure *picture = Window().m_pExposureSeries->m_vecExposures.first();
        EXPECT_EQ(picture->m_iWidth, 1200);
        EXPECT_EQ(picture->m_iHeight, 800);
        EXPECT_FALSE(Window().m_pSaveProjectAct->isEnabled());
        ChangeDocument();
    }
}

// An example is never saved over: a plain save shows why and writes
// nothing, also after it was saved under a new name, which works.
TEST_F(ProjectTest, AnExampleIsSavedOnlyUnderANewName)
{
    MP_UI_SetBufferCompressionMode(1);
    OrvMainWindow::SetExampleFolder(QStringLiteral(ACUTIX_TEST_EXAMPLES_DIR));
    const QString example = OrvMainWindow::ExampleProjectPath(2);
    const QByteArray exampleBytes = ReadBytes(example);
    Window().exampleProject(2);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    ChangeDocument();

    const auto refused = [this] {
        QString text;
        TestModal::CShownWindows<QMessageBox> driver([&text](QMessageBox &box) {
            text = box.text();
            box.buttons().first()->click();
        }, TestModal::eFirst);
        EXPECT_FALSE(Window().saveProject());
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(text, QStringLiteral("Beispielprojekte können nicht überschrieben werden."));
    };
    refused();
    EXPECT_EQ(ReadBytes(example), exampleBytes);
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());

    const QString copy = m_Files.Path(QStringLiteral("Mein Tal.acutixProject"));
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(copy), TestModal::eFirst);
        EXPECT_TRUE(Window().saveProjectAs());
    }
    EXPECT_EQ(Window().m_strProjectPath, copy);
    ASSERT_TRUE(QFileInfo(copy).isFile());
    EXPECT_TRUE(Window().m_bExampleProject);
    const QByteArray copyBytes = ReadBytes(copy);
    ChangeDocument();
    refused();
    EXPECT_EQ(ReadBytes(copy), copyBytes);
    EXPECT_EQ(ReadBytes(example), exampleBytes);
}

// An example that cannot be opened, or is asked for in filter-plug-in mode,
// leaves no example mark behind: the next photo saves as any other.
TEST_F(ProjectTest, AnExampleThatDoesNotOpenMarksNothing)
{
    OrvMainWindow::SetExampleFolder(m_Files.Path(QStringLiteral("no examples here")));
    {
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
        Window().exampleProject(1);
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_FALSE(Window().m_bExampleProject);

    OrvMainWindow::SetExampleFolder(QStringLiteral(ACUTIX_TEST_EXAMPLES_DIR));
    Window().m_strPluginType = QStringLiteral("FILTER");
    {
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.buttons().first()->click(); }, TestModal::eFirst);
        Window().exampleProject(1);
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    EXPECT_FALSE(Window().m_bExampleProject);
    Window().m_strPluginType.clear();

    OpenChangedDocument();
    Window().m_strProjectPath = m_Files.Path(QStringLiteral("Own.acutixProject"));
    EXPECT_TRUE(Window().saveProject());
    EXPECT_TRUE(QFileInfo(Window().m_strProjectPath).isFile());
}

// A project whose preset copy was cut short: opening it names the preset in
// a warning box (once), the tile keeps its own settings unmarked, and the
// next save leaves the user's copy as it was.
TEST_F(ProjectTest, ACutPresetCopyIsNamedOnOpeningAndSurvivesTheNextSave)
{
    OpenChangedDocument();
    const QString path = m_Files.Path(QStringLiteral("Cut.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());
    OrvPresetsDockWidget *dock = Window().m_pPresetsDockWidget;
    ASSERT_GT(dock->GetPresetGroupBoxCount(), 1);
    OrvPresetGroupBox *tile = dock->GetPresetGroupBox(1);
    const QString name = QFileInfo(tile->m_pPostProcessing->m_strSettingsPath).fileName();
    const QString displayName = tile->m_pPostProcessing->GetDisplayName();
    const QString copy = ProjectFile::DataFolder(path) + QLatin1Char('/') + name;
    const QByteArray cut = "[General]\nCategory=natural\nDisplayName=Mein Look\nTimeStamp=2\nVersio";
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(cut), cut.size());
    }

    Window().newProject();
    QString text;
    {
        TestModal::CShownWindows<QMessageBox> driver([&text](QMessageBox &box) {
            text = box.text();
            box.accept();
        }, TestModal::eFirst);
        Window().openProject(path);
        EXPECT_EQ(driver.Shown(), 1);
    }
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(text.contains(displayName)) << text.toStdString();
    tile = dock->GetPresetGroupBox(1);
    EXPECT_FALSE(tile->m_pReloadButton->isEnabledTo(tile));
    EXPECT_NE(tile->m_pPostProcessing->m_strDisplayName, QStringLiteral("Mein Look"));

    ChangeDocument();
    ASSERT_TRUE(Window().saveProjectFile());
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut);
}

// The preset tile chosen when the project was saved is the one marked, and
// its preset the current one, after opening it again.
TEST_F(ProjectTest, AnOpenedProjectMarksTheTileItWasSavedWith)
{
    OpenChangedDocument();
    OrvPresetsDockWidget *dock = Window().m_pPresetsDockWidget;
    ASSERT_GT(dock->GetPresetGroupBoxCount(), 2);
    dock->LabelClicked(dock->GetPresetGroupBox(2));
    QApplication::processEvents();
    ASSERT_EQ(dock->GetSelectedPresetGroupBox(), dock->GetPresetGroupBox(2));
    const QString path = m_Files.Path(QStringLiteral("Chosen.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());

    Window().newProject();
    dock->LabelClicked(dock->GetPresetGroupBox(0));
    Window().openProject(path);
    QApplication::processEvents();
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(dock->GetSelectedPresetGroupBox(), dock->GetPresetGroupBox(2));
    for (int i = 0; i < dock->GetPresetGroupBoxCount(); ++i)
        EXPECT_EQ(dock->GetPresetGroupBox(i)->IsLabelHighlighted(), i == 2) << i;
    EXPECT_EQ(Window().m_pCurrentPostProcessing, dock->GetPresetGroupBox(2)->m_pPostProcessing);
}

// The crash guard's recovery save on a full disk: it reports that it did not
// write, and its progress window closes without waiting for a continue press
// (the crash box tells the user).
TEST_F(ProjectTest, AFailedRecoverySaveEndsWithoutWaitingForTheUser)
{
    OpenChangedDocument();
    const QString recovery = m_Files.Path(QStringLiteral("Recover.acutixProject"));
    {
        const auto full = CStagedFileFault::DiskFull(0);
        EXPECT_FALSE(Window().SaveProjectFromFilePath(recovery));
    }
    EXPECT_TRUE(m_Continue.Log().isEmpty()) << m_Continue.Log().toStdString();
    EXPECT_EQ(OrvProgressThread::s_pInstance.load(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(recovery));
    // A save the user started still stops at its error for them to read.
    Window().m_strProjectPath = recovery;
    {
        const auto full = CStagedFileFault::DiskFull(0);
        EXPECT_FALSE(Window().saveProjectFile());
    }
    EXPECT_FALSE(m_Continue.Log().isEmpty());
}

} // namespace
