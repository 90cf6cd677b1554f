// The main window's construction, its initial member values, the default
// dock layout and the window modes, driven through the window's public
// interface on the offscreen platform with HOME in a temporary folder.

#include "app/mainwindow/orvmainwindow.h"
#include "model/imagefile/imagefile.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds real main windows against a private HOME and checks their public members, docks, actions
// and files from outside. Most tests call Window(), which constructs the window on first use.
// Tests that must vary the constructor's arguments or the files it finds at start construct their
// own windows on the stack instead. SetUp has to redirect HOME before the first window exists,
// because the window takes its user folder from it. HOME, the global window pointers and the
// recovery question belong to the whole process, so TearDown destroys the fixture's window first,
// then clears the question and restores HOME.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before HOME is changed, and gtest then skips the test
        // body.
        ASSERT_TRUE(m_Home.isValid());
        // qgetenv returns an empty array both for an unset variable and for one set to nothing.
        // This flag keeps the two apart, so TearDown knows whether to restore HOME or to remove
        // it.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
    }

    void TearDown() override
    {
        // Destroyed by hand while HOME still points to the temporary folder. Left to the fixture's
        // destructor, the window would go only after HOME had been put back.
        m_pWindow.reset();
        // The question is set through the class, not through a window, so it would outlive the
        // test. The recovery test installs a lambda that refers to its local variables, and a
        // later window must not call it.
        OrvMainWindow::SetRecoveryQuestion({});
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    OrvMainWindow &Window(const QString &startText = QString())
    {
        // Only the first call constructs. Later calls return the same window and ignore startText,
        // so a test that needs a certain text must pass it in its first call.
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvMainWindow>(0, startText, QStringLiteral("Linux (x64 Client)"));
        return *m_pWindow;
    }

    // Ends in a slash, so that callers append a file name directly, as in UserFolder() +
    // "stylecode.ini".
    QString UserFolder() const { return m_Home.path() + QStringLiteral("/Acutix Pro/"); }

    // Members are destroyed in reverse order, so this folder, declared first, is removed last,
    // after anything that may still use it.
    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

// ---------------------------------------------------------------------------
// Construction

TEST_F(MainWindowTest, ConstructionSetsTheGlobalPointerAndTheFolders)
{
    OrvMainWindow &window = Window();
    EXPECT_EQ(g_pOrvMainWindow, &window);
    EXPECT_EQ(window.m_strHomePath, m_Home.path());
    EXPECT_EQ(window.m_strUserPath, UserFolder());
    // Without a parent the fixture's unique_ptr is the window's one owner. A parent would delete
    // it a second time.
    EXPECT_EQ(window.parent(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("silk"));
    EXPECT_EQ(window.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(window.acceptDrops());
}

TEST_F(MainWindowTest, ConstructionMakesTheOptionsWindowItsChild)
{
    OrvMainWindow &window = Window();
    // ASSERT instead of EXPECT, because the next lines dereference the pointer. A null must end
    // this test, not crash the whole test program.
    ASSERT_NE(window.m_pOptionsWindow, nullptr);
    EXPECT_EQ(window.m_pOptionsWindow->objectName(), QStringLiteral("options_window"));
    // As a QObject child the options window is deleted by the main window. m_pOptionsWindow and
    // the global g_pOptionsWindow are two names for that one object.
    EXPECT_EQ(window.m_pOptionsWindow->parent(), &window);
    EXPECT_EQ(g_pOptionsWindow, window.m_pOptionsWindow);
}

// The construction's steps come in their fixed order, each writing its timing
// line, and each dock or tool window is a direct child of the window with its
// class and object name (the layout file and the docks' users find them by
// these names).
TEST_F(MainWindowTest, ConstructionMakesItsDocksAndWindowsInTheFixedOrder)
{
    // One row serves two separate checks: the order of the timing lines, and the presence of the
    // child. Either half can be null, in which case that check passes over the row.
    struct Step
    {
        const char *timingLine; // nullptr: the step writes no timing line
        const char *className;  // nullptr: the step makes no child
        const char *objectName;
    };
    // The row order is the expected order of the timing lines. The two crop windows share one line
    // and so stand next to each other, and the super-resolution window has no line of its own but
    // is still looked up as a child.
    const Step steps[] = {
        {"LoadAllVeltroSeriesIniInformation", nullptr, nullptr},
        {"LoadAllLinkIniInformation", nullptr, nullptr},
        {"AddonLoadAllInformation", nullptr, nullptr},
        {"Create m_pOrvStatistic", nullptr, nullptr},
        {"setStyleSheetFromCSS", nullptr, nullptr},
        {"createOptionsWindow", "OrvOptionsWindow", "options_window"},
        {"createToolBars", "QToolBar", "toolBar"},
        {"createExposureDock", "OrvExposureDockWidget", "m_pExposureSeriesDock"},
        {"createOrvOperatorDock", "OrvOperatorDockWidget", "m_pOrvOperatorDock"},
        {"createExifDock", "OrvExifDockwidget", "m_pExifDock"},
        {"createHistogramDock", "OrvHistogramDockWidget", "m_pHistogramDock"},
        {"createPostProcessingDock", "OrvPostProcessingDockWidget", "m_pPostProcessingDockWidget"},
        {"createPresetDock", "OrvPresetsDockWidget", "m_pPresetsDockWidget"},
        {"createStartScreen", "OrvWelcomeWindow", "m_pWelcomeWindow"},
        {"createInfoDock", "OrvInfoDockWidget", "m_pInfoDockWidget"},
        {"createInfoDockStart", "OrvInfoDockWidget", "m_pInfoDockWidgetStart"},
        {"createRAWDevelopmentWindow", "OrvRAWDevelopmentWindow", ""},
        {"createAboutWindow", "OrvAboutWindow", "about_window"},
        {"createShortcutWindow", "OrvShortcutWindow", "shortcut_window"},
        {"createRawformatWindow", "OrvRawformatWindow", "Rawformat window"},
        {"createGradientWindow", "OrvGradientWindow", "gradient_window"},
        {"createStyleSelectWindow", "OrvStyleSelectWindow", "styleseelect_window"},
        {"createPanoramaWindow", "OrvPanoramaView", "panorama_window"},
        {"createHistoryWindow", "OrvHistoryView", "history_window"},
        {"createAlgorithmBrowserWindow", "OrvAlgorithmBrowser", "Orvalgorithmbrowser"},
        {"createGeometyPainterWindow", "CGeometryPainter", "geometry_painter_window"},
        {"createStencilPainterWindow", "CStencilPainter", "stencil_painter_window"},
        {"createSequencePlayerWindow", "CSequencePlayer", "sequence_player_window"},
        {"createCompareDock", "CCompareDockWidget", "compare_window"},
        {"createTimelineDock", "OrvTimelineDockWidget", "timeline_window"},
        {"createRAWModule", "CRawModule", "raw_adjust_window"},
        {"createSelectivePainter", "CSelectivePainter", "selective_painter_window"},
        {nullptr, "CSRCompareWindow", "super_resolution_compare_window"},
        {"createTextureSelector", "CTextureSelector", "texture_selector_window"},
        {"createStatisticWindow", "OrvStatisticWindow", "statistic_window"},
        {"createBenchmarkWindow", "OrvBenchmarkWindow", "benchmark_window"},
        {"createCropWindow", "CCropWindow", "crop_window"},
        {"createCropWindow", "CCropWindow", "crop_window_es"},
        {"createBatchWindow", "OrvBatchWindow", "batch_window"},
        {"createPresetCombineWindow", "OrvPresetCombineWindow", "preset_combine_window"},
        {"createImagePreview", "OrvImagePreview", "m_pImagePreview"},
        {"createShortCuts", nullptr, nullptr},
        {"MainWindow Init", nullptr, nullptr},
    };

    ::testing::internal::CaptureStdout();
    // This has to be the first Window() call in the test. A window constructed before the capture
    // began would have written its timing lines already, and the captured text would hold none of
    // them.
    OrvMainWindow &window = Window();
    const QString output = QString::fromStdString(::testing::internal::GetCapturedStdout());

    // The docks' own constructions write timing lines of their inner steps
    // between the window's; only the window's steps are compared.
    QStringList expected;
    // Neighbouring rows with the same timing line count once: the two createCropWindow rows give
    // one expected entry. Only the last entry is compared, so rows that share a line must stay
    // adjacent.
    for (const Step &step : steps)
        if (step.timingLine && (expected.isEmpty() || expected.last() != QLatin1String(step.timingLine)))
            expected << QLatin1String(step.timingLine);
    QStringList written;
    // Captures the step's name behind the time: "12 ms - createExifDock" gives "createExifDock".
    // The time itself varies from run to run and is dropped.
    const QRegularExpression timingLine(QStringLiteral("^[0-9]+ ms - (.+)$"));
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = timingLine.match(line);
        // Lines with unknown names are skipped, but a known name is added every time it appears. A
        // step that runs twice or writes its line twice therefore fails the comparison.
        if (match.hasMatch() && expected.contains(match.captured(1)))
            written << match.captured(1);
    }
    // Compared as joined text, so a failure prints both lists line by line and shows where the
    // order departs.
    EXPECT_EQ(written.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    for (const Step &step : steps) {
        if (!step.className)
            continue;
        SCOPED_TRACE(step.objectName);
        int found = 0;
        // children() holds direct children only, so a dock nested deeper is not found. Class and
        // name are both needed: the two OrvInfoDockWidget rows differ only in their names. The
        // count must be exactly one, so a second child of the same class and name fails too.
        for (QObject *child : window.children())
            if (child->objectName() == QLatin1String(step.objectName) &&
                QLatin1String(child->metaObject()->className()) == QLatin1String(step.className))
                ++found;
        EXPECT_EQ(found, 1);
    }
}

TEST_F(MainWindowTest, TheFirstArgumentDoesNotChangeTheWindow)
{
    for (const int openCLStatus : {-1, 0, 1, 2, 3}) {
        SCOPED_TRACE(openCLStatus);
        OrvMainWindow window(openCLStatus, QString(), QStringLiteral("os"));
        EXPECT_EQ(window.m_strOSDescription, QStringLiteral("os"));
        EXPECT_EQ(window.m_strUserPath, UserFolder());
        // The fixture's window, constructed with 0, is the reference. It is created here in the
        // first pass and reused in the later ones, so all five sizes are compared with the same
        // window.
        EXPECT_EQ(window.size(), Window().size());
    }
}

TEST_F(MainWindowTest, MembersHoldTheirInitialValues)
{
    OrvMainWindow &window = Window();
    // The members have different types, so each row holds a predicate instead of an expected
    // value. The name is there because a failing predicate by itself says only that it was false.
    struct Row
    {
        const char *member;
        std::function<bool()> holds;
    };
    // isNull() alone would accept an empty rectangle at another position, so the geometry row also
    // checks the corner. A default QRect starts at 0 with width 0, and its right edge is 0 + 0 - 1
    // = -1; one at (5, 5) would give 4. The start text is expected to be the translated default,
    // although Window() passes an empty string.
    const std::vector<Row> rows = {
        {"m_pExposureSeries", [&] { return window.m_pExposureSeries == nullptr; }},
        {"m_pCurrentPostProcessing", [&] { return window.m_pCurrentPostProcessing == nullptr; }},
        {"m_pSelectedExposure", [&] { return window.m_pSelectedExposure == nullptr; }},
        {"m_bShowExposureColour", [&] { return !window.m_bShowExposureColour; }},
        {"m_strProjectPath", [&] { return window.m_strProjectPath.isEmpty(); }},
        {"m_strSourcePath", [&] { return window.m_strSourcePath.isEmpty(); }},
        {"m_strImportApplication", [&] { return window.m_strImportApplication.isEmpty(); }},
        {"m_strPluginType", [&] { return window.m_strPluginType.isEmpty(); }},
        {"m_strExportImage", [&] { return window.m_strExportImage.isEmpty(); }},
        {"m_strImportPath", [&] { return window.m_strImportPath.isEmpty(); }},
        {"m_strExportPath", [&] { return window.m_strExportPath.isEmpty(); }},
        {"full-screen geometry", [&] { return window.m_rectFullscreenGeometry.isNull() && window.m_rectFullscreenGeometry.bottomRight() == QPoint(-1, -1); }},
        {"m_iUndoLevel", [&] { return window.m_iUndoLevel == -1; }},
        {"m_iUndoLevelMax", [&] { return window.m_iUndoLevelMax == -1; }},
        {"m_bIsActualProjectUndo", [&] { return !window.m_bIsActualProjectUndo; }},
        {"m_iSaveMode", [&] { return window.m_iSaveMode == 8; }},
        {"m_iChangeCounter", [&] { return window.m_iChangeCounter == 0; }},
        {"m_bWelcomeShown", [&] { return window.m_bWelcomeShown == 0; }},
        {"m_bTexturesLoaded", [&] { return !window.m_bTexturesLoaded; }},
        {"m_bFirstCalculation", [&] { return window.m_bFirstCalculation; }},
        {"m_bExampleProject", [&] { return !window.m_bExampleProject; }},
        {"m_ImportedAddons", [&] { return window.m_ImportedAddons.isEmpty(); }},
        {"m_RemovedAddons", [&] { return window.m_RemovedAddons.isEmpty(); }},
        {"m_strOSDescription", [&] { return window.m_strOSDescription == QStringLiteral("Linux (x64 Client)"); }},
        {"m_strOpenCLDescription", [&] { return window.m_strOpenCLDescription.isEmpty(); }},
        {"m_pPixmapCreator", [&] { return window.m_pPixmapCreator == nullptr; }},
        {"m_bPixmapCreated", [&] { return !window.m_bPixmapCreated; }},
        {"m_pShortcutHelper", [&] { return window.m_pShortcutHelper == nullptr; }},
        {"m_strStartText", [&] { return window.m_strStartText == OrvMainWindow::tr("Acutix Start"); }},
        {"m_iStyleCode", [&] { return window.m_iStyleCode == 2; }},
        {"m_iStyleColor", [&] { return window.m_iStyleColor == 0x5f5f5f; }},
        {"m_bStyleBorder", [&] { return !window.m_bStyleBorder; }},
        {"m_iStyleFontSize", [&] { return window.m_iStyleFontSize == 1; }},
    };
    for (const Row &row : rows)
        EXPECT_TRUE(row.holds()) << row.member;
}

TEST_F(MainWindowTest, InitDoneTimeIsTakenDuringConstruction)
{
    OrvMainWindow before(0, QString(), QString());
    OrvMainWindow after(0, QString(), QString());
    // The second window is constructed after the first is complete, so a time taken during
    // construction must be larger. The comparison is strict: a member left at a constant would be
    // equal in both windows and fail.
    EXPECT_GT(after.m_dInitDoneTime, before.m_dInitDoneTime);
}

TEST_F(MainWindowTest, StyleIsReadFromTheStyleFile)
{
    struct Case
    {
        const char *name;
        bool writeFile;
        int code, colour;
        bool border;
        int fontSize;
    };
    // The free-style row differs from the defaults in all four values, so it shows that each key
    // is read. The fixed-style row differs only in the code and the font size.
    const Case cases[] = {
        {"no file: the defaults", false, 2, 0x5f5f5f, false, 1},
        {"free style", true, 99, 0x123456, true, 0},
        {"fixed style", true, 4, 0x5f5f5f, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the same HOME, so the file of the case before has to go. In the first
        // pass there is nothing to remove, and the failed removal is ignored.
        QFile::remove(UserFolder() + QStringLiteral("stylecode.ini"));
        if (c.writeFile) {
            ASSERT_TRUE(QDir().mkpath(UserFolder()));
            // QSettings writes its pending values to disk at the latest when it is destroyed. The
            // enclosing block ends its life before the window below is constructed and reads the
            // file.
            QSettings file(UserFolder() + QStringLiteral("stylecode.ini"), QSettings::IniFormat);
            file.setValue(QStringLiteral("stylecode"), c.code);
            file.setValue(QStringLiteral("stylecolor"), c.colour);
            file.setValue(QStringLiteral("styleborder"), c.border);
            file.setValue(QStringLiteral("stylefontsize"), c.fontSize);
        }
        OrvMainWindow window(0, QString(), QString());
        EXPECT_EQ(window.m_iStyleCode, c.code);
        EXPECT_EQ(window.m_iStyleColor, c.colour);
        EXPECT_EQ(window.m_bStyleBorder, c.border);
        EXPECT_EQ(window.m_iStyleFontSize, c.fontSize);
    }
}

TEST_F(MainWindowTest, FileDialogFilters)
{
    OrvMainWindow &window = Window();
    const QString all = OrvMainWindow::tr("Alle Dateien") + QStringLiteral(" (*.*)");
    EXPECT_TRUE(window.m_strImageLoadFilter.startsWith(all + QStringLiteral(";;JPEG (*.jpeg *.jpg *.jp2 *.jif)")));
    EXPECT_TRUE(window.m_strImageLoadFilter.endsWith(QStringLiteral(";;Portable Pixmap (*.ppm)")));
    // 25 separators mean 26 entries: the one for all files, and 25 formats, which the loop below
    // checks after mid(1) has dropped the first.
    EXPECT_EQ(window.m_strImageLoadFilter.count(QStringLiteral(";;")), 25);
    // Every type offered is one the loader reads (PCX, JPEG XR, Photo CD
    // and the like are refused, so they are not offered); ".tif32" is the
    // program's own 32-bit TIFF, known by its contents.
    const QStringList entries = window.m_strImageLoadFilter.split(QStringLiteral(";;")).mid(1);
    for (const QString &entry : entries) {
        // Takes the text after the first bracket and cuts off the closing one: "JPEG (*.jpeg *.jpg
        // *.jp2 *.jif)" becomes "*.jpeg *.jpg *.jp2 *.jif", which is then split at the spaces.
        const QString patterns = entry.section(u'(', 1).chopped(1);
        for (const QString &pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
            SCOPED_TRACE(pattern.toStdString());
            if (pattern == QLatin1String("*.tif32"))
                continue;
            // Turns the pattern into a file name: "*.jpeg" loses its star and becomes "x.jpeg".
            // FreeImage judges by the extension alone, so no such file has to exist. The named
            // variable keeps the bytes alive for constData().
            const QByteArray name = ("x" + pattern.mid(1)).toLatin1();
            EXPECT_TRUE(IsCheckedImageFormat(FreeImage_GetFIFFromFilename(name.constData())));
        }
    }

    const QString project = OrvMainWindow::tr("Acutix Projektdatei");
    struct Case
    {
        const char *member;
        QString actual;
        QString expected;
    };
    // Whole strings are compared, so the order of the entries counts as well as their text. In the
    // first filter the extension goes with the bit depth: .tif and .jpg stand for 8 bits, .tiff
    // and .jp2 for 16.
    const Case cases[] = {
        {"save", window.m_strImageSaveFilter,
         QStringLiteral("TIF 8-Bit (*.tif);;Jpeg 8-Bit (*.jpg);;TIFF 16-Bit (*.tiff);;PNG 16-Bit (*.png)"
                        ";;PPM 16-Bit (*.ppm);;Jpeg 16-Bit (*.jp2)")},
        {"save 32", window.m_strImageSaveFilter32,
         QStringLiteral("Radiance RGBE (*.hdr);;Open EXR (*.exr);;TIFF 32-Bit (*.tif32 *.tif)"
                        ";;Portable Floatmap 32-Bit (*.pfm)")},
        {"save project", window.m_strSaveProjectFilter, project + QStringLiteral("(*.acutixProject)")},
        {"load project", window.m_strLoadProjectFilter,
         project + QStringLiteral("(*.acutixProject);;") + project + QStringLiteral("(*UNUSED_STRING)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.member;
}

// ---------------------------------------------------------------------------
// The crash-recovery project at start

TEST_F(MainWindowTest, RecoveryProjectIsOfferedOnlyWithoutStartText)
{
    // recoveryKept applies to the project and its data folder together: both stay or both go. The
    // answer matters only in rows where a question is expected. projectIsFolder has a default, so
    // most rows leave it out.
    struct Case
    {
        const char *name;
        bool recoveryExists;
        QString startText;
        bool answer;
        int questionsAsked;
        bool recoveryKept;
        bool projectIsFolder = false;
    };
    const Case cases[] = {
        {"no recovery project", false, QString(), false, 0, false},
        // A folder of the project's name is no recovery project: no question,
        // and nothing of the user's is deleted.
        {"a folder of that name", false, QString(), true, 0, true, true},
        // A text to open (here one the window does not open) wins over the question.
        {"a text to open wins", true, QStringLiteral("/nonexistent/notes.txt"), false, 0, true},
        {"declined: deleted", true, QString(), false, 1, false},
        // Accepted but not opened (nothing loads it): kept for the next start.
        {"accepted, not loaded: kept", true, QString(), true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = OrvMainWindow::RecoveryProjectPath(UserFolder());
        const QString data = OrvMainWindow::RecoveryDataFolder(UserFolder());
        EXPECT_EQ(project, UserFolder() + QStringLiteral("Recover.acutixProject"));
        EXPECT_EQ(data, UserFolder() + QStringLiteral("Recover.acutixdata"));
        // Clears what the case before left behind, since a kept project would otherwise be offered
        // in the next case. QFile::remove does not delete a folder; the end of the loop does that.
        QFile::remove(project);
        QDir(data).removeRecursively();
        if (c.recoveryExists) {
            ASSERT_TRUE(QDir().mkpath(data));
            QFile file(project);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // One byte that is no real project is enough: the question is expected as soon as the
            // file exists, whatever it contains.
            file.write("x");
            file.close();
            // With a file inside, the data folder can only be deleted together with its contents.
            // The declined case would fail if the window merely tried to remove an empty folder.
            QFile inside(data + QStringLiteral("/buffer.bin"));
            ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        }
        if (c.projectIsFolder) {
            ASSERT_TRUE(QDir().mkpath(project));
            ASSERT_TRUE(QDir().mkpath(data));
        }
        int asked = 0;
        // Takes the place of asking the user: it counts the calls and returns the row's answer,
        // true meaning that the work is to be recovered. It must be in place before the window is
        // constructed, and it is replaced in each pass because it refers to that pass's counter
        // and row.
        OrvMainWindow::SetRecoveryQuestion([&] {
            ++asked;
            return c.answer;
        });
        OrvMainWindow window(0, c.startText, QString());
        // No event loop has run by now, so a question put off until after construction would not
        // be counted.
        EXPECT_EQ(asked, c.questionsAsked);
        // exists() is true for folders too, so the same check serves the case in which a folder
        // bears the project's name.
        EXPECT_EQ(QFileInfo::exists(project), c.recoveryKept);
        EXPECT_EQ(QFileInfo::exists(data), c.recoveryKept);
        if (c.projectIsFolder)
            QDir(project).removeRecursively();
    }
}

// ---------------------------------------------------------------------------
// Layout and window modes

TEST_F(MainWindowTest, DefaultWindowIsFourFifthsOfTheScreenAndCentred)
{
    OrvMainWindow &window = Window();
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The cast cuts off the fraction, and the window's own calculation must do the same: a screen
    // 1366 wide gives 1092.8 and thus 1092. The size comes from the whole screen, whereas the
    // centring below uses only the available area.
    EXPECT_EQ(window.width(), static_cast<int>(screen->geometry().width() * 0.8));
    EXPECT_EQ(window.height(), static_cast<int>(screen->geometry().height() * 0.8));
    const QRect available = screen->availableGeometry();
    // QRect's right edge is left + width - 1, so an area 800 wide starting at 0 runs to 799 and
    // its centre is 799 / 2 = 399. The halves lost in such divisions are the reason for the
    // tolerance of one pixel below.
    const QPoint centre((available.left() + available.right()) / 2, (available.top() + available.bottom()) / 2);
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - centre.x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - centre.y()), 1);
}

TEST_F(MainWindowTest, StartScreenShowsTheMainToolBarOnly)
{
    OrvMainWindow &window = Window();
    // A child widget reports isVisible() only when its parents are shown too. Without this call
    // the main tool bar would count as hidden whatever its own state.
    window.show();
    ASSERT_NE(window.m_pToolBar, nullptr);
    ASSERT_NE(window.m_pImageToolBar, nullptr);
    EXPECT_TRUE(window.m_pToolBar->isVisible());
    EXPECT_FALSE(window.m_pImageToolBar->isVisible());
    EXPECT_EQ(window.toolBarArea(window.m_pToolBar), Qt::TopToolBarArea);
    EXPECT_EQ(window.toolBarArea(window.m_pImageToolBar), Qt::TopToolBarArea);
}

// The post-processing modes show the post-processing dock and tick the
// action; the presets dock stays hidden in every mode.
TEST_F(MainWindowTest, DockModesShowThePostProcessingDockAndKeepThePresetsHidden)
{
    OrvMainWindow &window = Window();
    window.show();
    ASSERT_NE(window.m_pPostProcessingAct, nullptr);
    ASSERT_NE(window.m_pPostProcessingDockWidget, nullptr);
    ASSERT_NE(window.m_pPresetsDockWidget, nullptr);
    EXPECT_EQ(window.m_pPostProcessingDockWidget->objectName(), QStringLiteral("m_pPostProcessingDockWidget"));
    EXPECT_EQ(window.m_pPresetsDockWidget->objectName(), QStringLiteral("m_pPresetsDockWidget"));
    struct Row
    {
        int mode;
        bool postProcessing;
    };
    // Modes 3 and 4 are expected to show the dock. Mode 7 comes straight after 4, so the last row
    // also proves that a dock already open is hidden and its action unticked again.
    const Row rows[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {7, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        window.updateDockWidgets(static_cast<OrvMainWindow::EDockWidget>(row.mode));
        EXPECT_EQ(window.m_pPostProcessingAct->isChecked(), row.postProcessing);
        EXPECT_EQ(window.m_pPostProcessingDockWidget->isVisible(), row.postProcessing);
        EXPECT_FALSE(window.m_pPresetsDockWidget->isVisible());
    }
}

// What full screen hides and what it gives back, part by part.
TEST_F(MainWindowTest, FullScreenHidesTheInterfaceAndRestoresIt)
{
    OrvMainWindow &window = Window();
    window.show();
    ASSERT_NE(window.m_pFullscreenAct, nullptr);
    // The state is a function because it is read twice, once in full screen and once after leaving
    // it. A stored value would show only the moment at which the table was built.
    struct Row
    {
        const char *name;
        std::function<bool()> state;
        bool inFullScreen;
        bool afterwards;
    };
    // The image tool bar is hidden at the start screen, so leaving full screen must not bring it
    // up. Of the actions listed, only the reset action is expected to be enabled again.
    const std::vector<Row> rows = {
        {"toolBar visible", [&] { return window.m_pToolBar->isVisible(); }, false, true},
        {"toolBarImage visible", [&] { return window.m_pImageToolBar->isVisible(); }, false, false},
        {"window full screen", [&] { return window.isFullScreen(); }, true, false},
        {"IsFullscreen", [&] { return window.IsFullscreen(); }, true, false},
        // Without a document (and without the docks they show) these stay
        // disabled; leaving full screen does not enable them.
        {"post-processing action enabled", [&] { return window.m_pPostProcessingAct->isEnabled(); }, false, false},
        {"information action enabled", [&] { return window.m_pInfoAct->isEnabled(); }, false, false},
        {"Exif action enabled", [&] { return window.m_pExifAct->isEnabled(); }, false, false},
        {"histogram action enabled", [&] { return window.m_pHistogramAct->isEnabled(); }, false, false},
        {"histogram menu action enabled", [&] { return window.m_pHistogramMenuAct->isEnabled(); }, false, false},
        {"reset action enabled", [&] { return window.m_pRestoreDefaultWindowStateAct->isEnabled(); }, false, true},
    };
    window.SetFullscreenTo(true);
    for (const Row &row : rows)
        EXPECT_EQ(row.state(), row.inFullScreen) << "in full screen: " << row.name;
    window.SetFullscreenTo(false);
    for (const Row &row : rows)
        EXPECT_EQ(row.state(), row.afterwards) << "afterwards: " << row.name;
}

TEST_F(MainWindowTest, LeavingFullScreenRestoresGeometryOrMaximisedState)
{
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised);
        // A new window for each case, so that neither a geometry nor a maximised state remembered
        // in one pass can reach the other.
        OrvMainWindow window(0, QString(), QString());
        window.show();
        // Four different numbers, so that exchanged coordinates or sizes would show.
        const QRect before(30, 40, 500, 400);
        if (maximised)
            window.showMaximized();
        else
            window.setGeometry(before);
        window.SetFullscreenTo(true);
        EXPECT_TRUE(window.isFullScreen());
        window.SetFullscreenTo(false);
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_EQ(window.isMaximized(), maximised);
        // When maximised, the window was never given this rectangle and its size is up to the
        // platform, so only the state is compared.
        if (!maximised) {
            EXPECT_EQ(window.geometry(), before);
        }
    }
}

TEST_F(MainWindowTest, EventFilterTable)
{
    OrvMainWindow &window = Window();
    window.show();
    ASSERT_NE(window.m_pOptionsWindow, nullptr);
    ASSERT_NE(window.m_pOptionsWindow->m_pToolTipsCheckBox, nullptr);
    // These widgets are only passed to eventFilter() as targets. They are never shown, and no
    // event is really sent to them.
    QComboBox plainCombo;
    GUI::CComboBox ownCombo;
    QWidget plainWidget;

    struct Case
    {
        const char *name;
        bool toolTips;
        bool fullScreen;
        QObject *target;
        // A factory instead of a finished event, so the table can be copied from an initialiser
        // list and each case gets a fresh event of its own, freed at the end of its pass.
        std::function<std::unique_ptr<QEvent>()> event;
        bool consumed;
    };
    const auto toolTip = [] {
        return std::make_unique<QHelpEvent>(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    };
    const auto wheel = [] {
        // An angle delta of 120 is one notch of an ordinary wheel: 15 degrees, counted in eighths
        // of a degree. The pixel delta stays empty.
        return std::make_unique<QWheelEvent>(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                                             Qt::NoModifier, Qt::NoScrollPhase, false);
    };
    const auto escape = [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); };
    const auto letter = [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); };
    const Case cases[] = {
        {"tool tip, tool tips off", false, false, &plainWidget, toolTip, true},
        {"tool tip, tool tips on", true, false, &plainWidget, toolTip, false},
        {"wheel over a plain combo box", true, false, &plainCombo, wheel, true},
        {"wheel over the program's combo box", true, false, &ownCombo, wheel, false},
        {"wheel over another widget", true, false, &plainWidget, wheel, false},
        {"Escape outside full screen", true, false, &plainWidget, escape, false},
        {"Escape in full screen", true, true, &plainWidget, escape, true},
        {"another key in full screen", true, true, &plainWidget, letter, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check box is the setting that the filter obeys. It keeps its state between the
        // cases, so every pass sets it anew.
        window.m_pOptionsWindow->m_pToolTipsCheckBox->setChecked(c.toolTips);
        window.SetFullscreenTo(c.fullScreen);
        const std::unique_ptr<QEvent> event = c.event();
        // True means that the filter swallows the event and the target does not receive it.
        EXPECT_EQ(window.eventFilter(c.target, event.get()), c.consumed);
        // The one row that meets both conditions is Escape in full screen. The event must not only
        // be swallowed but must also have ended full screen.
        if (c.fullScreen && c.consumed) {
            EXPECT_FALSE(window.IsFullscreen());
        }
        // The letter key leaves the window in full screen, so the mode is reset here. In the other
        // rows the window has left it already or never entered it.
        window.SetFullscreenTo(false);
    }
}

TEST_F(MainWindowTest, HistogramActionsAreTwins)
{
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pHistogramAct, nullptr);
    ASSERT_NE(window.m_pHistogramMenuAct, nullptr);
    // trigger() does nothing on a disabled action, and without a document the window keeps both
    // histogram actions disabled.
    window.m_pHistogramAct->setEnabled(true);
    window.m_pHistogramMenuAct->setEnabled(true);
    struct Step
    {
        const char *name;
        std::function<void()> act;
        bool toolBarChecked;
        bool menuChecked;
    };
    // Each step starts from the state the previous one left, so the order matters. The second step
    // triggers the menu action after only the tool-bar action was used: it turns both off, which
    // works only if the first step had ticked the menu action as well.
    const std::vector<Step> steps = {
        {"tool-bar action on", [&] { window.m_pHistogramAct->trigger(); }, true, true},
        {"menu action off", [&] { window.m_pHistogramMenuAct->trigger(); }, false, false},
        {"menu action on", [&] { window.m_pHistogramMenuAct->trigger(); }, true, true},
        {"histogram dock closed", [&] { window.histogramDockClosed(); }, false, false},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(window.m_pHistogramAct->isChecked(), step.toolBarChecked) << step.name;
        EXPECT_EQ(window.m_pHistogramMenuAct->isChecked(), step.menuChecked) << step.name;
    }
}

TEST_F(MainWindowTest, ClosingAToolWindowUnchecksItsAction)
{
    OrvMainWindow &window = Window();
    struct Case
    {
        const char *name;
        QAction *action;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"information", window.m_pInfoAct, [&] { window.infoDockClosed(); }},
        {"Exif", window.m_pExifAct, [&] { window.exifDockClosed(); }},
        {"timeline", window.m_pTimelineWindowAct, [&] { window.OnTimelineWindowClosed(); }},
        {"compare", window.m_pCompareWindowAct, [&] { window.OnCompareWindowClosed(); }},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.action, nullptr) << c.name;
        // Ticked first, so that the handler has something to undo. An action that was never
        // checked would pass the test without it.
        c.action->setChecked(true);
        c.close();
        EXPECT_FALSE(c.action->isChecked()) << c.name;
    }
}

TEST_F(MainWindowTest, InformationActionCheckStateFromOutside)
{
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pInfoAct, nullptr);
    int toggles = 0;
    QObject::connect(window.m_pInfoAct, &QAction::toggled, [&] { ++toggles; });
    window.SetShowInfoActChecked(true);
    EXPECT_TRUE(window.m_pInfoAct->isChecked());
    EXPECT_EQ(toggles, 0);  // its signals blocked
    // The count of one proves two things: the signals blocked by the call before are free again,
    // and the change is reported once. QAction emits toggled only when the state really changes,
    // which is why the action had to be checked first.
    window.showInfoClickedExternal(false);
    EXPECT_FALSE(window.m_pInfoAct->isChecked());
    EXPECT_EQ(toggles, 1);
}

TEST_F(MainWindowTest, DefaultLayoutUnchecksTheFrameColour)
{
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pFrameColorAct, nullptr);
    window.m_pFrameColorAct->setChecked(true);
    window.restoreDefaultWindowState();
    EXPECT_FALSE(window.m_pFrameColorAct->isChecked());
    // Called again with the action already off: the default layout has to set the state, since
    // merely toggling it would tick the action here.
    window.restoreDefaultWindowState();
    EXPECT_FALSE(window.m_pFrameColorAct->isChecked());
}

} // namespace
