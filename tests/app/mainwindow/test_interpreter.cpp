// The window's door for texts from outside: what a text names, the refusals,
// the hand-over of a plug-in, drops, and the question before an unsaved
// document is replaced.
#include "app/frame/orvapplication.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

using Plan = OrvMainWindow::SReceivedMessage;

// One text from outside and the plan expected from it. All strings are UTF-8 bytes that the test
// decodes with fromUtf8, which is what lets the umlaut row work in a plain char table.
struct SPlanCase
{
    // Becomes the last part of the gtest name through the lambda of the instantiation, so it must
    // be unique in the table and hold only letters, digits and underscores.
    const char *name;
    const char *text;
    Plan::EKind kind;
    std::vector<const char *> paths;
    bool rawDevelopment;
    // True only in the two rows whose picture lies below /tmp/acutiximport/; the raw and hand-over
    // rows expect false.
    bool fromPlugin;
};

class InterpreterPlanTable : public ::testing::TestWithParam<SPlanCase>
{
};

// Planning is a static call that returns a plain value, so these rows need no window, no road and
// no file on disk. The path lists are compared whole, so order, number and spelling all count.
TEST_P(InterpreterPlanTable, TextsNameWhatTheyOpen)
{
    const SPlanCase &c = GetParam();
    const Plan plan = OrvMainWindow::PlanReceivedMessage(QString::fromUtf8(c.text));
    EXPECT_EQ(plan.kind, c.kind);
    QStringList expected;
    for (const char *path : c.paths)
        expected << QString::fromUtf8(path);
    EXPECT_EQ(plan.paths, expected);
    EXPECT_EQ(plan.rawDevelopment, c.rawDevelopment);
    EXPECT_EQ(plan.fromPlugin, c.fromPlugin);
}

// The rows fix how one text is cut into paths. Backslashes turn into slashes, and a blank
// separates paths only where a picture ending repeats: "/p/a.jpg /p/b.jpg /p/c.tif" gives the two
// jpg paths and loses the tif, while "/p/a.jpg /p/b.tif" stays one path with the blank inside.
// Picture endings match in either case (A.JPG, Doc.PFM), but the project and hand-over endings
// must be spelled exactly, so Data.LIF names nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, InterpreterPlanTable,
    ::testing::Values(
        SPlanCase{"empty", "", Plan::eNOTHING, {}, false, false},
        SPlanCase{"one_jpeg", "/p/a.jpg", Plan::eIMAGES, {"/p/a.jpg"}, false, false},
        SPlanCase{"upper_case_jpg", "/p/A.JPG", Plan::eIMAGES, {"/p/A.JPG"}, false, false},
        SPlanCase{"tif32_not_tif", "/p/a.TIF32", Plan::eIMAGES, {"/p/a.TIF32"}, false, false},
        SPlanCase{"tiff_only", "/p/a.tiff", Plan::eIMAGES, {"/p/a.tiff"}, false, false},
        SPlanCase{"two_windows_jpegs", "C:\\p\\a.jpg C:\\p\\b.jpg", Plan::eIMAGES, {"C:/p/a.jpg", "C:/p/b.jpg"},
                  false, false},
        SPlanCase{"two_long_jpegs", "/p/a.jpeg /p/b.jpeg", Plan::eIMAGES, {"/p/a.jpeg", "/p/b.jpeg"}, false, false},
        SPlanCase{"two_tif32", "/p/a.tif32 /p/b.tif32", Plan::eIMAGES, {"/p/a.tif32", "/p/b.tif32"}, false, false},
        SPlanCase{"two_jpegs_then_tif", "/p/a.jpg /p/b.jpg /p/c.tif", Plan::eIMAGES, {"/p/a.jpg", "/p/b.jpg"},
                  false, false},
        SPlanCase{"folder_named_like_a_picture", "/p/x.jpg/b.jpg", Plan::eIMAGES, {"/p/x.jpg/b.jpg"}, false,
                  false},
        SPlanCase{"blank_in_a_name", "/p/my photo.jpg", Plan::eIMAGES, {"/p/my photo.jpg"}, false, false},
        SPlanCase{"plugin_ppm", "/tmp/acutiximport/Doc.ppm", Plan::eIMAGES, {"/tmp/acutiximport/Doc.ppm"}, false,
                  true},
        SPlanCase{"plugin_pfm", "/tmp/acutiximport/Doc.PFM", Plan::eIMAGES, {"/tmp/acutiximport/Doc.PFM"}, false,
                  true},
        SPlanCase{"raw_marker", "-rawdevelopment /p/a.CR2", Plan::eIMAGES, {"/p/a.CR2"}, true, false},
        SPlanCase{"project", "C:\\w\\Holiday.acutixProject", Plan::ePROJECT, {"C:/w/Holiday.acutixProject"},
                  false, false},
        SPlanCase{"project_wrong_case", "/w/Holiday.acutixproject", Plan::eNOTHING, {}, false, false},
        SPlanCase{"hand_over", "/tmp/acutixfilter/Data.lif", Plan::eHANDOVER, {"/tmp/acutixfilter/Data.lif"}, false,
                  false},
        SPlanCase{"hand_over_upper_case", "/tmp/acutixfilter/Data.LIF", Plan::eNOTHING, {}, false, false},
        SPlanCase{"unknown_ending", "/p/notes.txt", Plan::eNOTHING, {}, false, false},
        SPlanCase{"mixed_last_once", "/p/a.jpg /p/b.tif", Plan::eIMAGES, {"/p/a.jpg /p/b.tif"}, false, false},
        SPlanCase{"non_ascii", "/Bilder/Grüße/ß.jpg", Plan::eIMAGES, {"/Bilder/Grüße/ß.jpg"}, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The same kind of row for arguments that arrive already separated. It has no field for the
// plug-in flag, and the test does not look at it.
struct SListCase
{
    const char *name;
    std::vector<const char *> arguments;
    Plan::EKind kind;
    std::vector<const char *> paths;
    bool rawDevelopment;
};

class InterpreterListTable : public ::testing::TestWithParam<SListCase>
{
};

// Goes through PlanReceivedPaths instead of PlanReceivedMessage. Each argument is one path, so
// nothing has to be guessed from blanks or endings.
TEST_P(InterpreterListTable, PathsOfTheCommandLineStayWhole)
{
    const SListCase &c = GetParam();
    QStringList arguments;
    for (const char *argument : c.arguments)
        arguments << QString::fromUtf8(argument);
    const Plan plan = OrvMainWindow::PlanReceivedPaths(arguments);
    EXPECT_EQ(plan.kind, c.kind);
    QStringList expected;
    for (const char *path : c.paths)
        expected << QString::fromUtf8(path);
    EXPECT_EQ(plan.paths, expected);
    EXPECT_EQ(plan.rawDevelopment, c.rawDevelopment);
}

// These rows mark the differences from the single text: a backslash stays in the name, blanks
// never split, and jpg and TIF open together. Entries that are no pictures are left out without
// spoiling the rest, and a project next to a picture loses to the picture. The marker is an
// argument of its own and does not show up among the paths.
INSTANTIATE_TEST_SUITE_P(
    Lists, InterpreterListTable,
    ::testing::Values(
        SListCase{"none", {}, Plan::eNOTHING, {}, false},
        SListCase{"blanks_in_names", {"/p/my photo.jpg", "/p/other photo.jpg"}, Plan::eIMAGES,
                  {"/p/my photo.jpg", "/p/other photo.jpg"}, false},
        SListCase{"backslash_kept", {"/p/odd\\name.tif"}, Plan::eIMAGES, {"/p/odd\\name.tif"}, false},
        SListCase{"mixed_types", {"/p/a.jpg", "/p/b.TIF"}, Plan::eIMAGES, {"/p/a.jpg", "/p/b.TIF"}, false},
        SListCase{"non_pictures_left_out", {"/p/a.jpg", "/p/readme.txt"}, Plan::eIMAGES, {"/p/a.jpg"}, false},
        SListCase{"marker", {"-rawdevelopment", "/p/a.nef"}, Plan::eIMAGES, {"/p/a.nef"}, true},
        SListCase{"project", {"/w/a b.acutixProject"}, Plan::ePROJECT, {"/w/a b.acutixProject"}, false},
        SListCase{"hand_over", {"/t/Data.lif"}, Plan::eHANDOVER, {"/t/Data.lif"}, false},
        SListCase{"project_among_pictures", {"/w/a.acutixProject", "/p/a.jpg"}, Plan::eIMAGES, {"/p/a.jpg"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The kinds run from 0 to 4 and select the text by number, so a new kind must not shift the old
// ones. A number on either side of the range gives an empty text. The window tests below build
// their expected messages from kinds 1 and 4, which makes this the place where the wording itself
// is pinned.
TEST(InterpreterTexts, FilterModeRefusalsHaveTheirTexts)
{
    EXPECT_EQ(OrvMainWindow::FilterPluginModeText(0),
              QStringLiteral("Veränderungen an der Bildgröße können im Filter-Plugin-Modus nicht ausgeführt werden."));
    EXPECT_EQ(OrvMainWindow::FilterPluginModeText(1),
              QStringLiteral("Neue Bilddaten können im Filter-Plugin-Modus nicht eingeladen werden."));
    EXPECT_EQ(OrvMainWindow::FilterPluginModeText(2),
              QStringLiteral("Die Stapelverarbeitung kann im Filter-Plugin-Modus nicht gestartet werden."));
    EXPECT_EQ(OrvMainWindow::FilterPluginModeText(3),
              QStringLiteral("Bildbrowser können im Filter-Plugin-Modus nicht verwendet werden."));
    EXPECT_EQ(OrvMainWindow::FilterPluginModeText(4),
              QStringLiteral("Bilddaten aus dem Filter-Plugin können nicht im Stand-Alone-Modus geladen werden. "
                             "Bitte schließen Sie den Stand-Alone-Modus."));
    EXPECT_TRUE(OrvMainWindow::FilterPluginModeText(5).isEmpty());
    EXPECT_TRUE(OrvMainWindow::FilterPluginModeText(-1).isEmpty());
    // A plain count as a tripwire: adding or removing an accepted ending has to change this number
    // too.
    EXPECT_EQ(OrvMainWindow::ReceivedImageExtensions().size(), 44);
}

// --- The window -------------------------------------------------------------

class InterpreterWindowTest : public ::testing::Test
{
protected:
    // Puts the surroundings in place before any window exists: a temporary HOME, recording roads
    // instead of real loads and dialogs, and known values for the two global modes. The window is
    // made later by Window(), so its constructor already meets all of this.
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // Remembered apart from the value, because qgetenv returns an empty array both for an
        // unset and for an empty variable, and TearDown has to tell the two apart.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));

        OrvMainWindow::SInterpreterRoads roads;
        // Records the call and reports success without reading a file, so the tests can use paths
        // that do not exist. The modes are noted here, inside the call, because the window puts
        // them back afterwards and a later look would miss the change.
        roads.openImages = [this](const QStringList &paths) {
            m_Opened.push_back(paths);
            m_RawModeAtOpen.push_back(MP_UI_GetRawDevOnLoadMode());
            m_AskModeAtOpen.push_back(MP_UI_GetAskForSaveProjectMode());
            return true;
        };
        roads.openProject = [this](const QString &path) {
            m_Projects << path;
            m_AskModeAtOpen.push_back(MP_UI_GetAskForSaveProjectMode());
            return true;
        };
        roads.browseFolder = [this](const QString &folder) { m_Browsed << folder; };
        // Stands in for the question box: counts the question and gives the answer the test has
        // chosen, so no modal dialog blocks the run.
        roads.askReplaceUnsaved = [this](const QString &) {
            ++m_Questions;
            return m_bAnswerReplace;
        };
        roads.showMessage = [this](const QString &title, const QString &text) { m_Messages << title + ": " + text; };
        roads.countUsage = [this](const QString &key, int amount) { m_Counts << key + "=" + QString::number(amount); };
        // The lambdas hold this fixture's address and the roads are static, so they must be taken
        // out again before the fixture is gone; TearDown does that.
        OrvMainWindow::SetInterpreterRoads(std::move(roads));

        // Both modes are global and outlive the fixture. They are saved first and then set to raw
        // 0 and ask 1, the values the tests expect to find again after a load.
        m_SavedRaw = MP_UI_GetRawDevOnLoadMode();
        m_SavedAsk = MP_UI_GetAskForSaveProjectMode();
        MP_UI_SetRawDevOnLoadMode(0);
        MP_UI_SetAskForSaveProjectMode(1);

        // The blank and the ampersand are there on purpose: the blank checks that the hand-over's
        // path is not split as text, the ampersand that the folder survives escaping and parsing
        // in the XML.
        m_Exchange = m_Home.filePath(QStringLiteral("acutix & filter"));
        ASSERT_TRUE(QDir().mkpath(m_Exchange));
    }

    // The window goes first, while the roads it may call and the temporary HOME are still in
    // place. Only then are the roads emptied and the modes and HOME put back. Restoring the ask
    // mode matters beyond this fixture, since the cancel test ends with it at 0.
    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetInterpreterRoads({});
        MP_UI_SetRawDevOnLoadMode(m_SavedRaw);
        MP_UI_SetAskForSaveProjectMode(m_SavedAsk);
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Makes the window on first use with an empty start text, so construction opens nothing and
    // whatever the recorders hold comes from the test's own calls. After a reset of m_pWindow, a
    // further call would build a new window.
    OrvMainWindow &Window()
    {
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        return *m_pWindow;
    }

    // Writes the picture and the file that names it, and returns the path of the latter. A second
    // call overwrites both, so one test can hand over first one type and then another. The default
    // type leads to filter-plug-in mode; "EXPORT" gives an ordinary load. The local QFile closes
    // on return, so the caller finds the data complete on disk.
    QString WriteFilterHandOver(const char *pluginType = "FILTER")
    {
        QFile picture(m_Exchange + QStringLiteral("/Unknown.ppm"));
        EXPECT_TRUE(picture.open(QIODevice::WriteOnly));
        // One pixel of a 16-bit PPM: three channels of two bytes each make the 6 bytes. The size
        // does not matter, as the road only records the path.
        picture.write(QByteArray("P6\n1 1\n65535\n") + QByteArray(6, '\x7f'));
        picture.close();
        // A bare ampersand would make the XML ill-formed. Only this character needs replacing in
        // the folder name chosen in SetUp.
        const QByteArray folder = m_Exchange.toUtf8().replace("&", "&amp;");
        const QByteArray data = "<?xml version=\"1.0\"?>\r\n<General>\r\n"
                                "<SourceApplication>Photoshop</SourceApplication>\r\n<PluginType>" +
                                QByteArray(pluginType) +
                                "</PluginType>\r\n<ImageCount>1</ImageCount>\r\n<ImportPath>" + folder +
                                "</ImportPath>\r\n<SourcePath>NA</SourcePath>\r\n<ImageList>\r\n"
                                "<Image0000>Unknown.ppm</Image0000>\r\n</ImageList>\r\n<ExportPath>" +
                                folder + "</ExportPath>\r\n<ExportImage>Unknown_Processed.ppm</ExportImage>\r\n"
                                         "</General>\r\n";
        const QString path = m_Exchange + QStringLiteral("/Data.lif");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    QString m_Exchange;
    int m_SavedRaw = 0;
    int m_SavedAsk = 0;

    // One entry for each load, holding all its paths, so the size counts documents and not
    // pictures: two raw files opened together give size 1.
    std::vector<QStringList> m_Opened;
    std::vector<int> m_RawModeAtOpen;
    // Filled by picture loads and project loads alike, so its index matches m_Opened only in tests
    // that open no project.
    std::vector<int> m_AskModeAtOpen;
    QStringList m_Projects;
    QStringList m_Browsed;
    QStringList m_Messages;
    // Entries have the form key=amount, such as "m_iLIFImports=1", so one comparison covers both
    // the counter and the step.
    QStringList m_Counts;
    int m_Questions = 0;
    bool m_bAnswerReplace = true;
};

// The hooks come with the window and go with it. Resetting the pointer destroys the window at
// once, so the second check sees the state without one.
TEST_F(InterpreterWindowTest, TheWindowTakesFileOpenEventsWhileItLives)
{
    Window();
    EXPECT_TRUE(OrvApplication::HasMainWindowHooks());
    m_pWindow.reset();
    EXPECT_FALSE(OrvApplication::HasMainWindowHooks());
}

// While the road runs, raw mode is 1 because of the marker and the ask mode is 0, so the load does
// not put a save question of its own. Afterwards both are back at 0 and 1 from SetUp. The document
// is unchanged, so the window's own question does not come up either.
TEST_F(InterpreterWindowTest, PicturesOpenAsOneDocumentAndTheModesComeBack)
{
    OrvMainWindow &window = Window();
    window.InterpretReceivedMessage(QStringLiteral("-rawdevelopment /p/a.CR2 /p/b.CR2"), true);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QStringList({QStringLiteral("/p/a.CR2"), QStringLiteral("/p/b.CR2")}));
    EXPECT_EQ(m_RawModeAtOpen[0], 1);
    EXPECT_EQ(m_AskModeAtOpen[0], 0);
    EXPECT_EQ(MP_UI_GetRawDevOnLoadMode(), 0);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
    EXPECT_EQ(window.m_bWelcomeShown, 1);
    EXPECT_EQ(m_Questions, 0);
}

// Both names contain a blank; as a list they need no splitting and reach the road in the same
// order as one document.
TEST_F(InterpreterWindowTest, AListOfPathsOpensAsItCame)
{
    OrvMainWindow &window = Window();
    const QStringList paths = {QStringLiteral("/p/my photo.jpg"), QStringLiteral("/p/zweites Bild.jpeg")};
    window.InterpretReceivedPaths(paths, true);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], paths);
}

TEST_F(InterpreterWindowTest, APluginPictureIsCounted)
{
    Window().InterpretReceivedMessage(QStringLiteral("/tmp/acutiximport/Doc.ppm"), false);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_TRUE(m_Counts.contains(QStringLiteral("m_iImagesFromPlugin=1")));
}

// Unlike for pictures, the ask mode is still 1 inside the road, which leaves the question about
// unsaved work to the project load.
TEST_F(InterpreterWindowTest, AProjectAsksItsOwnQuestion)
{
    Window().InterpretReceivedMessage(QStringLiteral("C:\\w\\Holiday.acutixProject"), false);
    EXPECT_EQ(m_Projects, QStringList{QStringLiteral("C:/w/Holiday.acutixProject")});
    ASSERT_EQ(m_AskModeAtOpen.size(), 1u);
    EXPECT_EQ(m_AskModeAtOpen[0], 1);
    EXPECT_TRUE(m_Opened.empty());
}

// Such texts are passed over silently: no message appears, the welcome flag stays 0 and the ask
// mode keeps its value.
TEST_F(InterpreterWindowTest, TextsThatNameNothingOpenNothing)
{
    OrvMainWindow &window = Window();
    for (const char *text : {"", "/p/notes.txt", "/w/a.acutixproject", "/t/Data.LIF"})
        window.InterpretReceivedMessage(QString::fromUtf8(text), false);
    EXPECT_TRUE(m_Opened.empty());
    EXPECT_TRUE(m_Projects.isEmpty());
    EXPECT_TRUE(m_Messages.isEmpty());
    EXPECT_EQ(window.m_bWelcomeShown, 0);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
}

// The two numbers are totals over the three loads the test makes, not values for a single load.
struct SUnsavedCase
{
    const char *name;
    bool unsaved;
    bool answer;
    int questions;
    size_t opened;
};

// The window fixture is already a gtest Test, so only the parameter interface is added; deriving
// from TestWithParam as well would bring in Test a second time.
class InterpreterUnsavedTable : public InterpreterWindowTest, public ::testing::WithParamInterface<SUnsavedCase>
{
};

// Tries a text, a drop and a hand-over in turn, as each way in has to ask. The hand-over is of
// type EXPORT, because a filter hand-over after the start is refused before it could open. The
// recording road loads nothing, and the changed mark stays for the next load: with "replace" that
// makes three questions and three loads, with "keep" three questions and none.
TEST_P(InterpreterUnsavedTable, AnUnsavedDocumentIsNotReplacedWithoutAsking)
{
    const SUnsavedCase &c = GetParam();
    OrvMainWindow &window = Window();
    window.SetProjectChanged(c.unsaved);
    m_bAnswerReplace = c.answer;

    window.InterpretReceivedMessage(QStringLiteral("/p/a.jpg"), false);
    window.HandleDroppedFiles({QStringLiteral("/p/b.tif")});
    window.InterpretReceivedMessage(WriteFilterHandOver("EXPORT"), false);

    EXPECT_EQ(m_Questions, c.questions);
    EXPECT_EQ(m_Opened.size(), c.opened);
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Unsaved, InterpreterUnsavedTable,
                         ::testing::Values(SUnsavedCase{"saved", false, false, 0, 3},
                                           SUnsavedCase{"unsaved_replace", true, true, 3, 3},
                                           SUnsavedCase{"unsaved_keep", true, false, 3, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Follows a hand-over from the file to the window's fields and the dock. The opened path is the
// import folder joined with the image name, and the "NA" written as source path arrives as an
// empty string.
TEST_F(InterpreterWindowTest, AFilterHandOverAtStartEntersFilterModeAfterTheLoad)
{
    OrvMainWindow &window = Window();
    window.InterpretReceivedMessage(WriteFilterHandOver(), true);

    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QStringList{m_Exchange + QStringLiteral("/Unknown.ppm")});
    EXPECT_TRUE(window.IsFilterPluginMode());
    EXPECT_EQ(window.m_strImportApplication, QStringLiteral("Photoshop"));
    // The folder comes back with a plain ampersand, so the escaping was undone in reading.
    EXPECT_EQ(window.m_strImportPath, m_Exchange);
    EXPECT_EQ(window.m_strExportPath, m_Exchange);
    EXPECT_EQ(window.m_strExportImage, QStringLiteral("Unknown_Processed.ppm"));
    EXPECT_TRUE(window.m_strSourcePath.isEmpty());
    EXPECT_TRUE(m_Counts.contains(QStringLiteral("m_iLIFImports=1")));
    EXPECT_TRUE(m_Counts.contains(QStringLiteral("m_iLIFImagesLoaded=1")));

    // The post-processing dock offers to send the result back to Photoshop
    // or to cancel.
    const OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->m_pExportPSButton->isHidden());
    EXPECT_FALSE(dock->m_pExportCancelButton->isHidden());
    EXPECT_TRUE(dock->m_pExportLRButton->isHidden());
    EXPECT_TRUE(dock->m_pExportPSEButton->isHidden());

    // In filter-plug-in mode every new load is refused with kind 1.
    window.InterpretReceivedMessage(QStringLiteral("/p/a.jpg"), false);
    window.HandleDroppedFiles({QStringLiteral("/p/a.jpg")});
    EXPECT_EQ(m_Opened.size(), 1u);
    const QString refusal = QStringLiteral("Info: ") + OrvMainWindow::FilterPluginModeText(1);
    EXPECT_EQ(m_Messages, QStringList({refusal, refusal}));
}

// The window is shown first because one never shown is invisible anyway and the check would prove
// nothing. Here the ask mode stays at 0 after the click, unlike after a load, where it is put
// back.
TEST_F(InterpreterWindowTest, TheDocksCancelClosesTheWindowWithoutAskingToSave)
{
    OrvMainWindow &window = Window();
    window.InterpretReceivedMessage(WriteFilterHandOver(), true);
    window.show();
    ASSERT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);

    window.m_pPostProcessingDockWidget->m_pExportCancelButton->click();

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 0);
}

// Once the window is running, the same file is refused by message and by drop, each time with text
// 4. The empty export path shows that none of the file's values were taken over.
TEST_F(InterpreterWindowTest, AFilterHandOverLaterIsRefusedAndChangesNothing)
{
    OrvMainWindow &window = Window();
    const QString handOver = WriteFilterHandOver();
    window.receiveMessage(handOver);
    window.HandleDroppedFiles({handOver});

    EXPECT_TRUE(m_Opened.empty());
    EXPECT_FALSE(window.IsFilterPluginMode());
    EXPECT_TRUE(window.m_strExportPath.isEmpty());
    const QString refusal = QStringLiteral("Info: ") + OrvMainWindow::FilterPluginModeText(4);
    EXPECT_EQ(m_Messages, QStringList({refusal, refusal}));
}

// Swaps the export name for one that climbs out of the export folder. The whole hand-over is
// refused, so even its harmless picture is not opened. The replaced element must match what
// WriteFilterHandOver writes byte for byte, otherwise the file stays as it was and opens. Only the
// start of the message is compared, the reason after it is left open.
TEST_F(InterpreterWindowTest, AHostileHandOverIsRefusedWithItsReason)
{
    OrvMainWindow &window = Window();
    QString path = WriteFilterHandOver();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    file.close();
    data.replace("<ExportImage>Unknown_Processed.ppm</ExportImage>", "<ExportImage>../../.profile</ExportImage>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();

    window.InterpretReceivedMessage(path, true);
    EXPECT_TRUE(m_Opened.empty());
    EXPECT_FALSE(window.IsFilterPluginMode());
    EXPECT_TRUE(window.m_strExportImage.isEmpty());
    ASSERT_EQ(m_Messages.size(), 1);
    EXPECT_TRUE(m_Messages[0].startsWith(QStringLiteral("Ladevorgang abgelehnt: ")));
}

// A good EXPORT hand-over first gives the window values that could be lost. The damaged file then
// differs from it only in its type, so m_strPluginType is the field that would betray a partial
// takeover; the paths and names are equal in both.
TEST_F(InterpreterWindowTest, ADamagedHandOverChangesNothing)
{
    OrvMainWindow &window = Window();
    window.InterpretReceivedMessage(WriteFilterHandOver("EXPORT"), false);
    ASSERT_EQ(m_Opened.size(), 1u);
    ASSERT_EQ(window.m_strPluginType, QStringLiteral("EXPORT"));
    const QStringList counted = m_Counts;

    // The filter's file, cut short before its last line: everything it names
    // was read before the cut, but the file is not whole.
    const QString path = WriteFilterHandOver();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    file.close();
    // Keeps the first five characters of the closing tag, so the file ends in "</Gen" and every
    // element before it is complete.
    data.truncate(data.indexOf("</General>") + 5);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    file.close();

    // Set back by hand so that a refused load which still touched the flag would be noticed.
    window.m_bWelcomeShown = 0;
    window.InterpretReceivedMessage(path, true);
    EXPECT_EQ(m_Opened.size(), 1u);
    EXPECT_FALSE(window.IsFilterPluginMode());
    EXPECT_EQ(window.m_strPluginType, QStringLiteral("EXPORT"));
    EXPECT_EQ(window.m_strImportApplication, QStringLiteral("Photoshop"));
    EXPECT_EQ(window.m_strExportPath, m_Exchange);
    EXPECT_EQ(window.m_strExportImage, QStringLiteral("Unknown_Processed.ppm"));
    EXPECT_EQ(window.m_bWelcomeShown, 0);
    EXPECT_EQ(m_Counts, counted);
    EXPECT_EQ(m_Messages,
              QStringList{QStringLiteral("Ladevorgang abgelehnt: Datei ist beschädigt oder unvollständig")});
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
}

// An OrvProgressThread object on the stack is enough to count as a running calculation; the
// assertion makes sure its instance pointer is set before the load is tried. The block limits its
// life to that one attempt.
TEST_F(InterpreterWindowTest, NothingIsLoadedWhileACalculationRuns)
{
    OrvMainWindow &window = Window();
    {
        OrvProgressThread progress(1, 0);
        ASSERT_NE(OrvProgressThread::s_pInstance.load(), nullptr);
        window.InterpretReceivedMessage(QStringLiteral("/p/a.jpg"), false);
    }
    EXPECT_TRUE(m_Opened.empty());
    EXPECT_EQ(m_Messages, QStringList{QStringLiteral(
                              "Ladevorgang abgelehnt: Während einer Berechnung können keine neue Bilddaten geladen werden.")});
    EXPECT_EQ(MP_UI_GetAskForSaveProjectMode(), 1);
}

// sendEvent delivers directly and returns after the handler, so the accepted flag and the
// recorders can be read on the next line. The events keep only a pointer to the mime data, which
// therefore has to outlive them.
TEST_F(InterpreterWindowTest, DropEventsCarryTheirLocalFiles)
{
    OrvMainWindow &window = Window();
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/Grüße.jpg"))});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QStringList{QStringLiteral("/p/Grüße.jpg")});

    // In filter-plug-in mode the drop is refused and not accepted.
    // (Every drop follows the drag's entry, as on the desktop.)
    window.m_strPluginType = QStringLiteral("FILTER");
    QDragEnterEvent enterAgain(QPoint(1, 1), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enterAgain);
    QDropEvent refused(QPointF(1, 1), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(m_Opened.size(), 1u);
    // Leaves filter-plug-in mode again, so that the text drop below is turned down for its lack of
    // URLs and not because of the mode.
    window.m_strPluginType.clear();

    // Data without URLs is neither taken nor dropped.
    QMimeData text;
    text.setText(QStringLiteral("/p/a.jpg"));
    QDragEnterEvent enterText(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enterText);
    EXPECT_FALSE(enterText.isAccepted());
    QDropEvent dropText(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dropText);
    EXPECT_EQ(m_Opened.size(), 1u);

    // Exactly one refusal in total: entering with the drag reports nothing, and neither does the
    // drop of plain text.
    EXPECT_EQ(m_Messages, QStringList{QStringLiteral("Info: ") + OrvMainWindow::FilterPluginModeText(1)});
}

// One drop and what each road should have received. The message is written as title, colon, blank
// and text, the form in which the fixture records it.
struct SDropCase
{
    const char *name;
    std::vector<const char *> files;  // "%H" stands for the home folder
    size_t opened;
    int projects;
    int browsed;
    const char *message;  // empty: none
    const char *count;    // empty: none
};

class InterpreterDropTable : public InterpreterWindowTest, public ::testing::WithParamInterface<SDropCase>
{
};

// Runs a drop to its end, including the part the window puts off, and then checks every road, so a
// drop that reached a second one fails as well.
TEST_P(InterpreterDropTable, DropsGoToTheirRoads)
{
    const SDropCase &c = GetParam();
    OrvMainWindow &window = Window();
    QStringList files;
    // The temporary folder's name is known only at run time, while the table is built earlier, so
    // the placeholder is filled in here.
    for (const char *f : c.files)
        files << QString::fromUtf8(f).replace(QStringLiteral("%H"), m_Home.path());
    window.HandleDroppedFiles(files);
    // The browser opens once the drop has returned: run the event loop until
    // a later timer than the window's has fired.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_EQ(m_Opened.size(), c.opened);
    EXPECT_EQ(m_Projects.size(), c.projects);
    EXPECT_EQ(m_Browsed.size(), c.browsed);
    // Guards front(), which must not be called on an empty list; the size check above does not
    // stop the test when it fails.
    if (c.browsed) {
        EXPECT_EQ(m_Browsed.front(), m_Home.path());
    }
    if (*c.message) {
        EXPECT_EQ(m_Messages, QStringList{QString::fromUtf8(c.message)});
    } else {
        EXPECT_TRUE(m_Messages.isEmpty());
    }
    // The whole list is compared, so a drop that is counted twice or under another key fails too.
    EXPECT_EQ(m_Counts, *c.count ? QStringList{QString::fromUtf8(c.count)} : QStringList());
}

// A drop takes one file only: two pictures are answered with the warning, and neither opens nor is
// counted. Each accepted kind has its own counter, and the last two rows expect complete silence.
INSTANTIATE_TEST_SUITE_P(
    Drops, InterpreterDropTable,
    ::testing::Values(
        SDropCase{"one_picture", {"/p/a.jpg"}, 1, 0, 0, "", "m_iDragDropLoadImage=1"},
        SDropCase{"two_files", {"/p/a.jpg", "/p/b.jpg"}, 0, 0, 0, "Warnung: Bitte nur eine Datei einladen.", ""},
        SDropCase{"project", {"/w/Holiday.acutixProject"}, 0, 1, 0, "", "m_iDragDropLoadProject=1"},
        SDropCase{"folder", {"%H"}, 0, 0, 1, "", "m_iDragDropLoadFolder=1"},
        SDropCase{"no_local_file", {""}, 0, 0, 0, "", ""},
        SDropCase{"nothing", {}, 0, 0, 0, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
