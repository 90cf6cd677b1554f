// The opening road of the main window: pictures become one document, files
// that are no picture leave the window empty, and newProject empties the
// window again unless the user keeps the document.

#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvslider.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtCore/QFileInfo>
#include <QtCore/QDir>
#include <QtWidgets/QLineEdit>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <array>

#include <cstddef>
#include <functional>
#include <memory>

namespace {

// Far above what the test pictures need, below the memory a series reserves
// for its work.
constexpr size_t kLargeAllocation = 100u * 1000u * 1000u;

// Acts on the open dialog the window shows, as the user would, once it is
// shown; the action must close it.
class CFileDialogDriver : public TestModal::CShownWindows<QFileDialog>
{
public:
    // The given action runs inside a wrapper that checks the dialog afterwards. If the dialog is
    // still visible, the wrapper records a failure and rejects it, so a test whose action forgot
    // to close the dialog fails instead of waiting in it. Actions capture locals of the test by
    // reference, so those locals are declared before the driver and outlive it.
    explicit CFileDialogDriver(std::function<void(QFileDialog &)> action)
        : CShownWindows(
              [action = std::move(action)](QFileDialog &dialog) {
                  action(dialog);
                  if (dialog.isVisible()) {
                      // ADD_FAILURE does not return, unlike FAIL, so the reject on the next line
                      // still runs and the blocked call gets its answer.
                      ADD_FAILURE() << "the action left the dialog open";
                      dialog.reject();
                  }
              },
              TestModal::eFirst)
    {
    }
};

// A fresh fixture object per test holds one main window, built in SetUp and destroyed in TearDown.
// The question, the file dialog chooser, the interpreter roads, the save mode and the allocation
// refusal lie outside the window, so TearDown puts them back before the next test.
class OpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown. TearDown copes with that:
        // resetting an empty window pointer does nothing, and m_iAskForSave still holds its
        // initial 1.
        ASSERT_TRUE(m_Home.isValid());
        // Some tests set the mode to 1 so that the question appears; the value found here is
        // written back in TearDown.
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        // A changed photo that the next one replaces goes unsaved, as after
        // "Nein"; the tests that look at the question install their own.
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        // The window is built last, when the home is known to be valid and a question with a fixed
        // answer is installed, so that no real message box can wait for a click.
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        // The window goes first, while the hooks it worked with are still installed; after that no
        // window is left that could call them.
        m_pWindow.reset();
        OrvMainWindow::SetInterpreterRoads({});
        // Choosers installed by the tests hold references to locals of the test body, which has
        // ended by now. They must be dropped here and not be called again.
        OrvMainWindow::SetFileDialogChooser({});
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        // Takes back a refusal that is still set, because it would also starve the pictures of the
        // next test.
        MP_SetAllocationRefusal(nullptr);
    }

    // Writes a real JPEG into the fixture folder and returns its path. It uses EXPECT because an
    // ASSERT cannot stand in a function that returns a value; a failed write is reported, and the
    // test goes on with a path that may have no file.
    QString Jpeg(const QString &name, int width = 640, int height = 512)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, width, height, JPEG_QUALITYSUPERB));
        return path;
    }

    // The slider serves as a witness of the photo's settings: tests move it and check later that
    // the value survived. There is no null check, so the post-processing dock must exist.
    OrvSlider *BrightnessSlider() { return Window().m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider; }

    OrvMainWindow &Window() { return *m_pWindow; }
    // Answers -1 without a series, which keeps "no document" apart from a series that holds 0
    // exposures.
    int Exposures() { return Window().m_pExposureSeries ? Window().m_pExposureSeries->m_vecExposures.size() : -1; }

    // Members are destroyed in reverse order, so the temporary home, declared first, outlasts the
    // picture folder, the presser and the window.
    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    // The initial value matters when SetUp stops before it has read the real mode, because
    // TearDown writes this member back in any case.
    int m_iAskForSave = 1;
};

// Loads one picture by path, with no dialog, and then looks at the parts of the window that depend
// on a document: the series, the docks, the actions, the view tool bar and the chosen preset.
TEST_F(OpeningTest, OneImageBecomesADocumentShownInThePostProcessingView)
{
    Window().loadImage(Jpeg(QStringLiteral("one.jpg")));

    // Fatal on purpose, here and in the tests below: the following lines dereference the series,
    // so a null pointer must end the test rather than crash the whole run.
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Exposures(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("one.jpg"));
    ASSERT_NE(Window().m_pPostProcessingDockWidget, nullptr);
    // isHidden reports the widget's own hidden state. isVisible would be false here whatever the
    // dock's state, as long as the window itself has not been shown.
    EXPECT_FALSE(Window().m_pPostProcessingDockWidget->isHidden());
    // The new document can be saved as a project.
    EXPECT_TRUE(Window().m_pSaveProjectAsAct->isEnabled());
    EXPECT_TRUE(Window().m_pFrameColorAct->isEnabled());
    // The view tool bar with the preview's controls shows with the picture.
    ASSERT_NE(Window().m_pImageToolBar, nullptr);
    EXPECT_FALSE(Window().m_pImageToolBar->isHidden());
    EXPECT_FALSE(Window().m_pImageToolBar->actions().isEmpty());
    // The first preset is applied to the new document.
    ASSERT_NE(Window().m_pPresetsDockWidget, nullptr);
    // There must be at least one preset before group box 0 is asked for its settings.
    ASSERT_GT(Window().m_pPresetsDockWidget->GetPresetGroupBoxCount(), 0);
    // Compares addresses: the current settings must be the very object that belongs to the first
    // preset, not an equal copy.
    EXPECT_EQ(Window().m_pCurrentPostProcessing, Window().m_pPresetsDockWidget->GetPresetGroupBox(0)->m_pPostProcessing);
}

TEST_F(OpeningTest, SeveralFilesBecomeOneSeriesThatKeepsOneImage)
{
    // Two paths go in and one exposure comes out. The name checked below shows that the first path
    // in the list is the one kept, so the order of the list matters.
    Window().loadExposureLatitude({Jpeg(QStringLiteral("a.jpg")), Jpeg(QStringLiteral("b.jpg"))});

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Exposures(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("a.jpg"));
}

// Each case writes a file, tries to load it into the empty window and checks that the window
// stayed empty. The cases share one window, so each relies on the one before having left no
// document behind.
TEST_F(OpeningTest, FilesThatCannotBeOpenedLeaveTheWindowEmpty)
{
    enum EFile
    {
        eTEXT,     // a few words of text
        eCUT,      // a picture cut short
        ePICTURE,  // a whole picture
        eKODAKDNG, // a camera RAW file whose preview declares a compression that made the decoder crash
    };
    struct Case
    {
        const char *name;
        const char *file;
        EFile content;
        bool refuseMemory;   // the series finds no memory for its work
        const char *logged;  // what the progress window said; null: passed the check
    };
    // The first four cases must be turned down with a message naming the file. The last file is a
    // sound picture and gets past that check; it fails later for want of memory, so its expected
    // message is null.
    const Case cases[] = {
        {"text named as a JPEG", "text.jpg", eTEXT, false, "text.jpg: Datei ist kein Bild"},
        {"file of no known type", "notes.qqq", eTEXT, false, "notes.qqq: Datei ist kein Bild"},
        {"picture cut short", "cut.tif", eCUT, false, "cut.tif: Datei ist beschädigt oder unvollständig"},
        {"RAW file that crashed the decoder", "kodak.dng", eKODAKDNG, false,
         "kodak.dng: Datei ist beschädigt oder unvollständig"},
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
            // Keeps the first 4096 bytes of a TIFF whose pixels alone take 640 * 512 * 6 = 1966080
            // bytes before compression. left() returns the whole array when it is shorter than
            // that, so a smaller test picture would no longer be cut.
            ASSERT_TRUE(WriteBytes(path, ReadBytes(path).left(4096)));
            break;
        case ePICTURE:
            ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
            break;
        case eKODAKDNG: {
            SDngFile dng;
            // The rest of the DNG keeps the writer's defaults, so the declared preview compression
            // is what sets this file apart.
            dng.previewCompression = 65000;
            ASSERT_TRUE(WriteDng(path, dng));
            break;
        }
        }
        // The presser's log grows over all cases. Its length before loading marks where this case
        // begins; otherwise the last case, which expects no "Datei ist", would find the four
        // messages of the earlier ones.
        const QString logBefore = m_Continue.Log();
        // Requests of 100000000 bytes or more fail from here on. The picture has 640 * 512 =
        // 327680 pixels, about 5 MB even at 16 bytes each, so it can still be read, while the
        // larger work memory of the series is refused.
        if (c.refuseMemory)
            MP_SetAllocationRefusal([](size_t bytes) { return bytes >= kLargeAllocation; });

        Window().loadExposureLatitude({path});
        // Lifted straight after the call, before the checks, so that neither the log copy nor the
        // next case is affected by it.
        MP_SetAllocationRefusal(nullptr);

        EXPECT_EQ(Window().m_pExposureSeries, nullptr);
        // The global pointer is checked beside the window's own, because code that reads the
        // global must not find a series that failed to load.
        EXPECT_EQ(g_pExposureSeries, nullptr);
        EXPECT_FALSE(Window().m_pSaveProjectAsAct->isEnabled());
        const QString log = m_Continue.Log().mid(logBefore.size());
        // googletest's macros guard against a dangling else, so the else below belongs to this if
        // although there are no braces.
        if (c.logged)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("Datei ist"))) << log.toStdString();
    }
}

// The same damaged RAW file as above, but arriving as a message while a document is open. The
// message must be reported and the open document must stay.
TEST_F(OpeningTest, ARawFileThatCrashedTheDecoderFromASecondStartLeavesTheOpenDocument)
{
    Window().loadExposureLatitude({Jpeg(QStringLiteral("a.jpg"))});
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    const QString path = m_Files.Path(QStringLiteral("kodak.dng"));
    SDngFile dng;
    dng.previewCompression = 65000;
    ASSERT_TRUE(WriteDng(path, dng));
    // Taken after a.jpg was opened, so that just the messages caused by the DNG are searched
    // below.
    const QString logBefore = m_Continue.Log();

    // What a second start of the program hands over: the file's path.
    Window().receiveMessage(path);

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    // The document is recognised by its file name. This shows that a.jpg is still the open
    // picture, not that the series object is the same one; the test with the damaged photos
    // further down compares the pointer too.
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("a.jpg"));
    const QString log = m_Continue.Log().mid(logBefore.size());
    EXPECT_TRUE(log.contains(QStringLiteral("kodak.dng: Datei ist beschädigt oder unvollständig"))) << log.toStdString();
}

TEST_F(OpeningTest, NewProjectWithoutDocumentOnlyReturnsTrue)
{
    // Both fields get values that closing a document would change: a close empties the path and
    // sets m_bFirstCalculation back to true. If either moved, newProject did more than return.
    Window().m_strProjectPath = QStringLiteral("/projects/kept.acutixProject");
    Window().m_bFirstCalculation = false;

    EXPECT_TRUE(Window().newProject());

    EXPECT_EQ(Window().m_strProjectPath, QStringLiteral("/projects/kept.acutixProject"));
    EXPECT_FALSE(Window().m_bFirstCalculation);
}

// The question's answer decides whether newProject goes through. Each case opens the photo again,
// marks it as changed, answers the question and checks the return value against the state of the
// window.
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
    // Together with the changed mark set below, this mode makes newProject ask; the count of 1
    // further down proves that it asked exactly once.
    MP_UI_SetAskForSaveProjectMode(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window().loadImage(path);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        Window().SetProjectChanged(true);
        // A path and a false flag are planted because a new document may already hold the values a
        // close would give; without them the checks at the end could pass by chance.
        Window().m_strProjectPath = QStringLiteral("/projects/doc.acutixProject");
        Window().m_bFirstCalculation = false;
        int asked = 0;
        // The lambda refers to asked and to the current case, so it must be replaced before this
        // round ends. The "Nein" question installed at the bottom of the loop does that.
        OrvMainWindow::SetSaveProjectQuestion([&asked, &c]() {
            ++asked;
            return c.answer;
        });

        EXPECT_EQ(Window().newProject(), c.closed);

        EXPECT_EQ(asked, 1);
        // The flag c.closed stands on the right of each check, so one set of lines serves both
        // outcomes: for "Nein" the pointer is null and true == true, for "Abbrechen" it is set and
        // false == false.
        EXPECT_EQ(Window().m_pExposureSeries == nullptr, c.closed);
        EXPECT_EQ(Window().HasUnsavedChanges(), !c.closed);
        EXPECT_EQ(Window().m_pFrameColorAct->isEnabled(), !c.closed);
        EXPECT_EQ(Window().m_pImageToolBar->isHidden(), c.closed);
        EXPECT_EQ(Window().m_strProjectPath.isEmpty(), c.closed);
        EXPECT_EQ(Window().m_bFirstCalculation, c.closed);
        // Back to an empty window: "Nein" to the question.
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        // After the "Nein" case the window is already empty and this just returns true. After
        // "Abbrechen" it drops the document that was kept.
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
        // The chooser takes the place of the file dialog and its return value is the user's
        // answer. An empty string means that the dialog was cancelled.
        OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode, const QString &caption,
                                                const QString &, const QString &) {
            // Records the caption, which also proves that the chooser was called: title starts
            // empty in each round, so a skipped dialog fails the comparison below.
            title = caption;
            return c.chooseFile ? path : QString();
        });

        Window().loadImageFromAction();

        EXPECT_EQ(title, QStringLiteral("acutix Einzelbild laden"));
        EXPECT_EQ(Window().m_pExposureSeries != nullptr, c.opened);
        // Empties the window between the cases; otherwise the photo from the first case would look
        // like something the cancelled dialog had opened.
        Window().newProject();
    }
}

// Runs the series dialog several times with a chooser whose answer changes, and checks both the
// document that results and the counters kept about loaded series.
TEST_F(OpeningTest, TheSeriesDialogOffersSeveralFilesAndOpensAllChosen)
{
    const QString first = Jpeg(QStringLiteral("first.jpg"));
    const QString second = Jpeg(QStringLiteral("second.jpg"));
    const QString third = Jpeg(QStringLiteral("third.jpg"));
    // Starts with a mode the test does not expect, so the comparison below holds only if the
    // chooser ran and was asked for several files.
    OrvMainWindow::EFileDialogMode asked = OrvMainWindow::EFileDialogMode::Save;
    // The chooser captures this list by reference, so assigning to it later changes what the next
    // dialog returns without installing a new chooser.
    QStringList chosen{first, second};
    OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode mode, const QString &,
                                            const QString &, const QString &) {
        asked = mode;
        // Several chosen files travel as one string with a newline between the paths. An empty
        // list joins to an empty string and so counts as a cancelled dialog.
        return chosen.join(QLatin1Char('\n'));
    });

    Window().loadExposureLatitudeFromAction();

    EXPECT_EQ(asked, OrvMainWindow::EFileDialogMode::OpenSeveral);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    // The series keeps one image: the first of those chosen.
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("first.jpg"));

    // Each series chosen in the dialog counts with its number of files; the
    // largest number stays. Files handed over by path are not counted here.
    const auto counted = [this] {
        const OrvStatistic &counters = *Window().m_pOrvStatistic;
        // The three counters are returned as one array: series loaded, files in all of them, and
        // the largest series. One comparison then covers all three.
        return std::array<int, 3>{counters.Value(QStringLiteral("m_iExposureSeriesLoaded")),
                                  counters.Value(QStringLiteral("m_iExposureSeriesImagesLoaded")),
                                  counters.Value(QStringLiteral("m_iSeriesHighestImageAmount"))};
    };
    // One series of two files gives 1, 2, 2. The array stands in parentheses because the
    // preprocessor would otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(counted(), (std::array<int, 3>{1, 2, 2}));
    chosen = {first, second, third};
    Window().loadExposureLatitudeFromAction();
    // The second series has three files: 1 + 1 = 2 series, 2 + 3 = 5 files, and the maximum rises
    // from 2 to 3.
    EXPECT_EQ(counted(), (std::array<int, 3>{2, 5, 3}));
    chosen = {second, third};
    Window().loadExposureLatitudeFromAction();
    // Two more files make 3 series and 5 + 2 = 7 files. The maximum stays at 3 because this series
    // is smaller.
    EXPECT_EQ(counted(), (std::array<int, 3>{3, 7, 3}));
    // Neither a series handed over by path nor the cancelled dialog that follows may move a
    // counter, so the next comparison repeats 3, 7, 3.
    Window().loadExposureLatitudeFromAction({first, second});
    chosen.clear();
    Window().loadExposureLatitudeFromAction();
    EXPECT_EQ(counted(), (std::array<int, 3>{3, 7, 3}));
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iSingleImagesLoaded")), 0);
    // Clears the chooser while the locals it refers to still exist.
    OrvMainWindow::SetFileDialogChooser({});
}

// In filter mode the three entries must refuse before they touch the window: a picture, a series
// and a new project each bring one message and no document.
TEST_F(OpeningTest, FilterPluginModeRefusesEveryOpenEntry)
{
    QStringList messages;
    OrvMainWindow::SInterpreterRoads roads;
    // Collects the message texts in a list in place of showing them, so the test runs through
    // without a box to close and can count them afterwards.
    roads.showMessage = [&messages](const QString &, const QString &text) { messages.append(text); };
    OrvMainWindow::SetInterpreterRoads(std::move(roads));
    Window().m_strPluginType = QStringLiteral("FILTER");
    // A real, loadable picture, so that the empty window at the end can be put down to the refusal
    // and not to an unreadable file.
    const QString path = Jpeg(QStringLiteral("refused.jpg"));

    Window().loadImageFromAction(path);
    Window().loadExposureLatitudeFromAction({path});
    EXPECT_FALSE(Window().newProjectFromAction());

    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
    ASSERT_EQ(messages.size(), 3);
    for (const QString &message : messages)
        EXPECT_EQ(message, OrvMainWindow::FilterPluginModeText(1));
}

// A path that reaches the window as start text has to end in a document, just like one loaded
// directly. The roads are registered before the text is interpreted.
TEST_F(OpeningTest, PathsFromOutsideOpenThroughTheDocumentRoad)
{
    Window().RegisterDocumentRoads();

    // The blank in the name is the point: if the text were split there, no document named "with
    // blank.jpg" could come out.
    Window().InterpretStartText(Jpeg(QStringLiteral("with blank.jpg")));

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("with blank.jpg"));
}

// For each of three dialogs the test opens a photo, changes a setting, cancels the dialog and
// checks that photo, preset, setting and actions are untouched. CFileDialogDriver answers the real
// dialog here, not a chooser.
TEST_F(OpeningTest, ACancelledOpenDialogLeavesThePhotoAndItsSettings)
{
    const QString photo = Jpeg(QStringLiteral("kept.jpg"));
    MP_UI_SetAskForSaveProjectMode(1);
    const std::function<void()> opens[] = {
        // The menu's action; the series dialog has no action of its own.
        [this] { Window().m_pLoadImageAct->trigger(); },
        [this] { Window().loadExposureLatitudeFromAction(); },
        [this] { Window().m_pOpenProjectAct->trigger(); },
    };
    // Runs parallel to opens: entry i is the title of the dialog that opens[i] shows. A new entry
    // is needed in both arrays, and the loop's bound of 3 must grow with them.
    const char *const titles[] = {"acutix Einzelbild laden", "Bildsequenz laden", "Projekt laden"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        Window().loadImage(photo);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        // The pointers are kept to compare identity afterwards. A photo that was closed and loaded
        // again would carry the same name and would not be noticed by that alone.
        CExposureSeries *const series = Window().m_pExposureSeries;
        CPostProcessing *const preset = Window().m_pCurrentPostProcessing;
        BrightnessSlider()->SetValueInt(BrightnessSlider()->GetValueInt() + 7);
        // The value is read back from the slider instead of computed, so the later check holds
        // whatever the slider made of the added 7.
        const int brightness = BrightnessSlider()->GetValueInt();
        // Enabled by hand so that a cancel which resets the document's state would show up as a
        // disabled action.
        Window().m_pSaveProjectAct->setEnabled(true);
        int asked = 0;
        OrvMainWindow::SetSaveProjectQuestion([&asked]() {
            ++asked;
            return 0;
        });

        // The driver must exist before the dialog opens, because the call below does not return
        // until the dialog has been closed.
        CFileDialogDriver driver([](QFileDialog &dialog) { dialog.reject(); });
        opens[i]();

        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QString::fromUtf8(titles[i]));
        // The save question belongs after a file has been chosen. Asking before would bother the
        // user about a photo that then stays open.
        EXPECT_EQ(asked, 0);
        ASSERT_EQ(Window().m_pExposureSeries, series);
        EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("kept.jpg"));
        EXPECT_EQ(Window().m_pCurrentPostProcessing, preset);
        EXPECT_EQ(BrightnessSlider()->GetValueInt(), brightness);
        EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());
        EXPECT_FALSE(Window().m_pImageToolBar->isHidden());
        // Back to an empty window: "Nein" to the question.
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        Window().newProject();
    }
}

// The filter a user picks is remembered even when the dialog is cancelled. Starting from TIFF, the
// first dialog switches to PNG and the second back to TIFF, which shows that the image and the
// series dialog share one remembered type.
TEST_F(OpeningTest, TheOpenDialogsStartOnTheRememberedFileTypeAndRememberTheChosenOne)
{
    const QString tiff = QStringLiteral("TIFF (*.tif *.tiff *.tif32)");
    const QString png = QStringLiteral("PNG (*.png)");
    Window().fileFilterToSettings(tiff);
    const std::function<void()> opens[] = {
        // The menu's action; the series dialog has no action of its own.
        [this] { Window().m_pLoadImageAct->trigger(); },
        [this] { Window().loadExposureLatitudeFromAction(); },
    };
    for (const auto &open : opens) {
        QString offered;
        CFileDialogDriver driver([&](QFileDialog &dialog) {
            offered = dialog.selectedNameFilter();
            // The user picks another type and then cancels.
            dialog.selectNameFilter(dialog.selectedNameFilter() == tiff ? png : tiff);
            dialog.reject();
        });
        // Has to be read before the dialog opens, since closing the dialog replaces the stored
        // filter.
        const QString remembered = Window().fileFilterFromSettings();

        open();

        ASSERT_EQ(driver.Shown(), 1);
        EXPECT_EQ(offered, remembered);
        EXPECT_EQ(Window().fileFilterFromSettings(), remembered == tiff ? png : tiff);
    }
    // Two switches lead back to the start: TIFF to PNG in the first round, PNG to TIFF in the
    // second.
    EXPECT_EQ(Window().fileFilterFromSettings(), tiff);

    // A remembered type the list does not offer leaves the first one.
    Window().fileFilterToSettings(QStringLiteral("Gone (*.gone)"));
    QString offered;
    CFileDialogDriver driver([&](QFileDialog &dialog) {
        offered = dialog.selectedNameFilter();
        dialog.reject();
    });
    Window().loadImageFromAction();
    // The filter list is one string with its entries separated by ";;", so section 0 is the first
    // entry offered.
    EXPECT_EQ(offered, Window().m_strImageLoadFilter.section(QStringLiteral(";;"), 0, 0));
}

TEST_F(OpeningTest, WithoutAPicturesFolderTheOpenDialogStartsAtHomeWithNoNameProposed)
{
    // The temporary home has no pictures folder, nothing is remembered and
    // the options name no folder.
    ASSERT_FALSE(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).isDir());
    QString folder;
    // The marker text tells a missing name field apart from an empty one: if the field is not
    // found, the comparison with an empty string fails.
    QString name = QStringLiteral("(no name field)");
    CFileDialogDriver driver([&](QFileDialog &dialog) {
        // Both sides are compared as canonical paths, so a temporary folder reached through a
        // symbolic link still counts as the same folder.
        folder = dialog.directory().canonicalPath();
        // "fileNameEdit" is the object name of the line edit inside Qt's own file dialog; a native
        // dialog has no such child.
        if (const auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name = edit->text();
        dialog.reject();
    });

    Window().m_pLoadImageAct->trigger();

    ASSERT_EQ(driver.Shown(), 1);
    EXPECT_EQ(folder, QDir(m_Home.path()).canonicalPath());
    EXPECT_EQ(name, QString());
}

// The same entry as in the chooser tests, but the path passes through the real dialog: it is typed
// into the name field and accepted.
TEST_F(OpeningTest, AFileChosenInTheRealDialogOpens)
{
    const QString photo = Jpeg(QStringLiteral("picked.jpg"));
    CFileDialogDriver driver([&](QFileDialog &dialog) {
        TestModal::TypeFileNameAndAccept(dialog, photo);
    });

    Window().loadImageFromAction();

    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("picked.jpg"));
}

// Names typed in quotes give the dialog several files. A document holds one
// picture: the first opens, the others are named as not opened, and no
// error stops the progress window for a click.
TEST_F(OpeningTest, SeveralNamesTypedInTheRealOpenDialogOpenTheFirst)
{
    // The name with a blank comes first, so it has to survive the splitting of the quoted names
    // and also be the one that opens.
    const QString first = Jpeg(QStringLiteral("mit Blank.jpg"));
    const QString second = Jpeg(QStringLiteral("zweites.jpg"));
    CFileDialogDriver driver([&](QFileDialog &dialog) {
        // The names typed below have no folder, so the dialog must stand in the folder of the
        // pictures to find them.
        dialog.setDirectory(QFileInfo(first).path());
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("\"mit Blank.jpg\" \"zweites.jpg\""));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // reference is allowed and still reaches the dialog's override, because the function is
        // virtual.
        static_cast<QDialog &>(dialog).accept();
    });
    // A presser of its own starts with an empty log, so the check at the end can ask for no entry
    // at all.
    CContinuePresser presser;
    testing::internal::CaptureStdout();

    Window().loadImageFromAction();

    // The capture ends before the first check, since a fatal check would otherwise leave stdout
    // captured.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(driver.Shown(), 1);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("mit Blank.jpg"));
    EXPECT_NE(output.find("Ein Bild je Dokument: mit Blank.jpg wird geöffnet, zweites.jpg nicht.\n"), std::string::npos)
        << output;
    EXPECT_EQ(presser.Log(), QString());
}

// Three kinds of damage are tried over an open, changed photo: no picture at all, a picture cut
// short, and one whose damage shows when it is decoded. In each case the photo, its series object
// and its settings must outlast the attempt.
TEST_F(OpeningTest, AFileThatCannotBeOpenedLeavesTheOpenPhoto)
{
    const QString photo = Jpeg(QStringLiteral("open.jpg"));
    const QString text = m_Files.Path(QStringLiteral("text.jpg"));
    ASSERT_TRUE(WriteBytes(text, QByteArrayLiteral("just some words, no picture at all\n")));
    const QString cut = m_Files.Path(QStringLiteral("cut.tif"));
    ASSERT_TRUE(WritePicture(cut, FIF_TIFF, FIT_RGB16, 640, 512));
    ASSERT_TRUE(WriteBytes(cut, ReadBytes(cut).left(4096)));
    // Whole and with a sound header, but its picture data is garbage: only
    // decoding it finds out.
    const QString garbled = m_Files.Path(QStringLiteral("garbled.png"));
    ASSERT_TRUE(WritePicture(garbled, FIF_PNG, FIT_BITMAP, 640, 512));
    QByteArray bytes = ReadBytes(garbled);
    // Overwrites the bytes from one third of the file up to 64 before its end; in a file of 3000
    // bytes that is 1000 to 2935. The header in front and the closing chunk behind stay whole. The
    // cast keeps the low byte of i * 7. A file of 96 bytes or less would not be changed.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() - 64; ++i)
        bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(WriteBytes(garbled, bytes));
    MP_UI_SetAskForSaveProjectMode(1);

    for (const QString &damaged : {text, cut, garbled}) {
        SCOPED_TRACE(damaged.toStdString());
        Window().loadImage(photo);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        CExposureSeries *const series = Window().m_pExposureSeries;
        BrightnessSlider()->SetValueInt(BrightnessSlider()->GetValueInt() + 5);
        const int brightness = BrightnessSlider()->GetValueInt();
        Window().m_pSaveProjectAct->setEnabled(true);
        int asked = 0;
        OrvMainWindow::SetSaveProjectQuestion([&asked]() {
            ++asked;
            return 0;
        });
        const QString logBefore = m_Continue.Log();

        Window().loadImage(damaged);

        // The message came, and nothing was emptied or asked before it.
        EXPECT_TRUE(m_Continue.Log().mid(logBefore.size()).contains(QStringLiteral("Datei ist")));
        EXPECT_EQ(asked, 0);
        ASSERT_EQ(Window().m_pExposureSeries, series);
        // The global must still point to the same series as the window, because a failed load
        // could have replaced one of them and not the other.
        EXPECT_EQ(g_pExposureSeries, series);
        EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("open.jpg"));
        EXPECT_EQ(BrightnessSlider()->GetValueInt(), brightness);
        EXPECT_FALSE(Window().m_pImageToolBar->isHidden());
        // Back to an empty window: "Nein" to the question.
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        Window().newProject();
    }
}

TEST_F(OpeningTest, TheNextPhotoKeepsThePreviewModeTheUserChose)
{
    // Large enough that the preview is smaller than the photo, so that the
    // preview-mode button is offered.
    const QString first = Jpeg(QStringLiteral("first.jpg"), 2400, 1600);
    const QString second = Jpeg(QStringLiteral("second.jpg"), 2400, 1600);
    QAbstractButton *button = Window().m_pImagePreview->m_pPreviewModeButton;
    // Both modes are tried, so a load that simply set the option to a fixed default would fail one
    // of the two rounds.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "preview mode" : "full size");
        Window().loadImage(first);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        ASSERT_FALSE(button->isHidden());
        // Toggles only when needed. Toggling is used because it sends the button's signal, and the
        // ASSERT on the option confirms that the change arrived there.
        if (button->isChecked() != preview)
            button->toggle();
        ASSERT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, preview);

        Window().loadImage(second);

        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        EXPECT_EQ(Window().m_pExposureSeries->GetFileName(0), QStringLiteral("second.jpg"));
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, preview);
        EXPECT_EQ(button->isChecked(), preview);
    }
}

TEST_F(OpeningTest, ANewPhotoOpensFittedToTheView)
{
    // The fitted zoom depends on the size of the view, so the window gets a fixed size and is
    // shown before a photo is loaded.
    Window().resize(1200, 900);
    Window().show();
    struct Case
    {
        const char *name;
        int width;
        int height;
    };
    // Sizes and shapes far apart, so that one photo's zoom never fits another.
    const Case cases[] = {
        {"wide", 2400, 700},
        {"small", 640, 512},
        {"tall", 600, 1800},
    };
    OrvImagePreview *preview = Window().m_pImagePreview;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The user zoomed the last photo to full size.
        preview->actualSizeClicked();

        Window().loadImage(Jpeg(QString::fromLatin1(c.name) + QStringLiteral(".jpg"), c.width, c.height));

        ASSERT_NE(Window().m_pExposureSeries, nullptr);
        EXPECT_FALSE(Window().m_bFirstCalculation);
        EXPECT_TRUE(preview->IsFitChecked());
        // The zoom is kept before the picture is fitted again by hand. If loading had fitted it to
        // an older picture or view size, the second fit would give another number.
        const int opened = preview->GetZoomValue();
        // Fitting the picture now on the screen gives the same zoom.
        preview->fitToScreenClicked();
        EXPECT_EQ(preview->GetZoomValue(), opened);
        // Rules out that the photo merely kept the full-size zoom set at the top of the loop.
        EXPECT_NE(opened, 100);
    }
}

// Turning a fitted photo gives the preview a picture of another shape: it is
// fitted again, whole, and fitting stays on.
TEST_F(OpeningTest, ATurnedPhotoIsFittedAgain)
{
    Window().resize(1200, 900);
    Window().show();
    OrvImagePreview *preview = Window().m_pImagePreview;
    Window().loadImage(Jpeg(QStringLiteral("wide.jpg"), 1600, 600));
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    ASSERT_TRUE(preview->IsFitChecked());
    const int wide = preview->GetZoomValue();

    // Emits the preview's signal directly, which takes the same way through the window as the
    // user's turn without a click on a button.
    emit preview->SigRotateRight();

    // The photo was 1600 wide and 600 high, so a quarter turn makes it 600 wide. This must hold
    // before the zoom values below mean anything.
    ASSERT_EQ(Window().m_pExposureSeries->m_iWidth, 600);
    EXPECT_TRUE(preview->IsFitChecked());
    // In a view of, say, 1000 by 800 the wide photo is limited by its width, 1000 / 1600 = 62 %,
    // and the turned one by its height, 800 / 1600 = 50 %. In a view wider than it is high the
    // zoom has to drop.
    EXPECT_LT(preview->GetZoomValue(), wide);
    const QSize view = preview->ScrollArea()->size();
    const QSize shown = preview->PreviewLabel()->size();
    EXPECT_GT(shown.height(), shown.width());
    // Both sides of the shown picture must lie within the scroll area, otherwise part of it would
    // be out of sight and it would not be fitted whole.
    EXPECT_LE(shown.width(), view.width());
    EXPECT_LE(shown.height(), view.height());
}

} // namespace
