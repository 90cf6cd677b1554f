// The batch window as a user reaches it in the main window: the menu entry
// with the RAW development dialog before it, the real folder dialog, a folder dropped on the window, and the window's
// actions after leaving; a whole shoot run through the window's controls and
// a row opened as the document.

#include "app/crop/orvcropwindow.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/resultprobe.h"
#include "tests/support/gui_input.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"

#include <FreeImage.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace batchfixtures;

namespace {

// Drives the main window through a modal batch run from inside that run's own event loop. A test
// arms its timers first and then triggers the menu entry or sends a drop; the timers end the RAW
// development dialog where one is expected and run the test's body once the batch window is
// visible. The body waits for the shoot written by SetUp, works the controls and sets a flag as it
// finishes. The code after the trigger checks that flag, then the main window's document and any
// result files, whose sizes and levels two bitmap helpers measure.
QAction *MenuAction(QMainWindow *window, const QString &menuTitle, const QString &text)
{
    // Titles and texts are compared whole, dots included, and submenus are not searched. A caller
    // has to check for null before using the action.
    for (QAction *menu : window->menuBar()->actions()) {
        if (!menu->menu() || menu->text() != menuTitle)
            continue;
        for (QAction *action : menu->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

// Adds the shoot on disk and the two polling timers to the shared batch fixture. The timers are
// needed because the menu entry's trigger returns only after the batch window has closed, so
// whatever happens inside has to be arranged beforehand.
class BatchMainWindowTest : public BatchWindowTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the folder chooser reset below and Folder() build on what it has
        // set up.
        BatchWindowTest::SetUp();
        // The real folder dialog from here on.
        OrvBatchWindow::SetFolderChooser({});
        m_strShoot = Folder(QStringLiteral("Shooting"));
        // Three good JPEGs, one DNG and one cut-off JPEG: five files, of which four become rows.
        // The names are written in the order c, b, a, which is also the order ExpectTheShoot wants
        // to see them in.
        for (const char *name : {"c.jpg", "b.jpg", "a.jpg"})
            ASSERT_TRUE(WriteJpeg(m_strShoot + QLatin1Char('/') + QLatin1String(name), 640, 520));
        ASSERT_TRUE(WriteDng(m_strShoot + QStringLiteral("/roh.dng"), 560, 520));
        ASSERT_TRUE(WriteTruncatedJpeg(m_strShoot + QStringLiteral("/defekt.jpg"), 640, 520));
    }

    // What the window shows once the shoot has loaded.
    void ExpectTheShoot(OrvBatchWindow *batch)
    {
        // The order matters as well as the names: later steps pick rows by position, 0 for the DNG
        // and 1 for c.jpg. The damaged file must be missing here and named in the status text
        // instead.
        EXPECT_EQ(RowTitles(), (QStringList{"roh_dng", "c_jpg", "b_jpg", "a_jpg"}));
        for (const OrvBatchExposureWidget *row : Rows())
            EXPECT_FALSE(row->PreviewLabel()->pixmap().isNull()) << row->title().toStdString();
        EXPECT_TRUE(batch->StatusLabel()->text().contains(QStringLiteral("defekt.jpg")))
            << batch->StatusLabel()->text().toStdString();
    }

    // Runs body once the batch window is on the screen, from the event loop
    // of its modal run.
    void WhenShown(std::function<void()> body)
    {
        // Kept in a member because this function returns long before the body runs. The body may
        // capture the test's locals by reference, as the test is still inside its trigger or its
        // wait when the timer fires. Meant for one call per test: a second would connect another
        // handler to the same timer.
        m_Body = std::move(body);
        QObject::connect(&m_Poll, &QTimer::timeout, [this] {
            if (!Batch()->isVisible())
                return;
            // Stopped before the body starts, since the body runs event loops of its own while it
            // waits for loading or for a dialog. A timer still ticking there would enter the body
            // again.
            m_Poll.stop();
            m_Body();
        });
        m_Poll.start(10);
    }

    // The RAW development dialog the batch entry shows first, ended as a
    // user would, with Escape.
    void CloseRawDevelopmentWhenShown()
    {
        // The timer is left running after the first hit, so a second showing of the dialog would
        // be closed and counted too, and the tally of one in the menu test would fail.
        QObject::connect(&m_RawCloser, &QTimer::timeout, [this] {
            OrvRAWDevelopmentWindow *dialog = m_pWindow->m_pRAWDevelopmentWindow;
            // Being visible is not enough: the dialog must also be the active modal widget, so
            // that the reject reaches its own modal run. The null check covers the time before the
            // main window has made the dialog.
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
                ++m_iRawDialogRuns;
                EXPECT_FALSE(Batch()->isVisible()) << "the dialog comes before the batch window";
                dialog->reject();
            }
        });
        m_RawCloser.start(10);
    }

    // The source folder of every test here, filled by SetUp.
    QString m_strShoot;
    QTimer m_RawCloser;
    // Counts dialogs ended by the closer; it stays 0 when the closer was not armed.
    int m_iRawDialogRuns = 0;
    QTimer m_Poll;
    std::function<void()> m_Body;
};

// Checks the state on both sides of the modal run: batch mode is 1 inside and 0 afterwards, and a
// cancelled window leaves no document behind.
TEST_F(BatchMainWindowTest, TheMenuEntryOpensTheWindowAndTheRealDialogChoosesTheFolder)
{
    m_pWindow->show();
    QAction *entry = MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung..."));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    QAction *hdrEntry =
        MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung 32-Bit HDR..."));
    ASSERT_NE(hdrEntry, nullptr);
    EXPECT_TRUE(hdrEntry->isEnabled());

    // An ASSERT inside the body leaves just the lambda, not the test. This flag is set near the
    // body's end and tells the outer code that the steps were really reached.
    bool checked = false;
    int dialogs = 0;
    CloseRawDevelopmentWhenShown();
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        EXPECT_TRUE(batch->isModal());
        EXPECT_EQ(batch->windowTitle(), QStringLiteral("Stapelverarbeitung"));
        EXPECT_EQ(MP_UI_GetIsBatchMode(), 1);
        // The driver has to exist before the click, because the click returns only after the
        // folder dialog has been answered.
        TestModal::CShownWindows<QFileDialog> driver([this](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, m_strShoot); }, TestModal::eFirst);
        batch->SourceButton()->click();
        EXPECT_EQ(driver.Shown(), 1);
        // Copied out because the driver goes away with the body, while the count is checked again
        // after the trigger.
        dialogs = driver.Shown();
        EXPECT_EQ(driver.Title(), QStringLiteral("Quellpfad auswählen"));
        EXPECT_EQ(batch->SourceLineEdit()->text(), m_strShoot);
        EXPECT_TRUE(WaitLoaded());
        ExpectTheShoot(batch);
        checked = true;
        // Ends the modal run, which lets the trigger below return.
        batch->CancelButton()->click();
    });
    entry->trigger();
    EXPECT_EQ(m_iRawDialogRuns, 1) << "the RAW development dialog ran first";
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(Batch()->isVisible());
    EXPECT_EQ(MP_UI_GetIsBatchMode(), 0);
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
    // The window's own actions work again.
    for (QAction *action : {m_pWindow->m_pBatchProcessingAct, m_pWindow->m_pBatchProcessingHDR32Act,
                            m_pWindow->m_pExposureSeriesBrowseAct, m_pWindow->m_pLoadImageAct})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    // With no document open there is nothing to save, so this one action stays off while the
    // others come back.
    EXPECT_FALSE(m_pWindow->m_pSaveProjectAct->isEnabled());
}

// The drop leads to the same window under another title. The closer for the RAW development dialog
// is not armed, as this way in is expected to do without it.
TEST_F(BatchMainWindowTest, ADroppedFolderOpensTheBrowserOnItAndAChosenRowBecomesTheDocument)
{
    m_pWindow->show();
    bool checked = false;
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        EXPECT_EQ(batch->windowTitle(), QStringLiteral("Bilddaten-Browser"));
        EXPECT_EQ(batch->SourceLineEdit()->text(), m_strShoot);
        EXPECT_TRUE(WaitLoaded());
        ExpectTheShoot(batch);
        // The status text has several lines, with the damaged file named in it as well, so the
        // first line is cut out and compared alone.
        EXPECT_EQ(batch->StatusLabel()->text().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Bildersuche abgeschlossen"));
        checked = true;
        // The row of c.jpg, opened as the document.
        OrvBatchExposureWidget *row = Rows().at(1);
        // Emits the row's signal directly; the way through the row's context menu is taken in the
        // shoot test below.
        emit row->openSeriesAsProject();
    });
    // Both events keep just a pointer to this object, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_strShoot)});
    // Every drop follows the drag's entry, as on the desktop.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pWindow.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pWindow.get(), &drop);
    // Waits for the flag instead of counting on the drop's handler to have run the whole window
    // before it returns. The second wait needs both halves: the window gone and a document
    // present.
    ASSERT_TRUE(WaitFor([&checked] { return checked; }));
    ASSERT_TRUE(WaitFor([this] { return !Batch()->isVisible() && m_pWindow->m_pExposureSeries; }));
    // One exposure: the chosen row alone becomes the document, not the whole shoot.
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("c.jpg")));
    EXPECT_EQ(MP_UI_GetIsBatchMode(), 0);
}

// The width and height of an image file; (0, 0) when it cannot be read.
QSize FileSize(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The format is read from the file's content, not its suffix, so a result with the wrong
    // content under a right name is not taken at its word.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData());
    // Loads the header without pixels where the format's plugin can, as the size is all that is
    // wanted. The bitmap is still owned here and has to be unloaded.
    FIBITMAP *bitmap = format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, name.constData(), FIF_LOAD_NOPIXELS);
    if (!bitmap)
        return {};
    const QSize size(int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)));
    FreeImage_Unload(bitmap);
    return size;
}

// The largest difference between two 16-bit RGB bitmaps of one size, in
// levels; -1 when their sizes or types differ.
int LargestDifference(FIBITMAP *a, FIBITMAP *b)
{
    // A null bitmap counts as a mismatch too. Because -1 is also below any upper limit, a caller
    // must check for a result of at least 0 before it trusts a small difference.
    if (!a || !b || FreeImage_GetImageType(a) != FIT_RGB16 || FreeImage_GetImageType(b) != FIT_RGB16 ||
        FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
        return -1;
    int largest = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        // Both bitmaps store their rows in the same order, so equal y means the same picture row
        // in each. The 16-bit channels widen to int before the subtraction: 100 against 103 gives
        // -3 and counts as 3.
        const auto *ra = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(a, int(y)));
        const auto *rb = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(b, int(y)));
        for (unsigned x = 0; x < FreeImage_GetWidth(a); ++x)
            largest = std::max({largest, std::abs(ra[x].red - rb[x].red), std::abs(ra[x].green - rb[x].green),
                                std::abs(ra[x].blue - rb[x].blue)});
    }
    return largest;
}

// Runs the same shoot twice into one target to see how taken names are handled, then opens the
// DNG's row as a document and saves it through the main window, so that two separate ways to a
// result can be compared pixel by pixel.
TEST_F(BatchMainWindowTest, AShootRunThroughTheWindowGivesEveryRowItsFileAndTheRawRowOpensAsTheDocument)
{
    // The preset's operators run, so that the comparison below sees them.
    MP_RegisterEngineOperators();
    m_pWindow->show();
    QAction *entry = MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung..."));
    ASSERT_NE(entry, nullptr);
    const QString target = Folder(QStringLiteral("Ergebnisse"));
    // Hidden files are listed too, so anything extra left in the target, visible or not, breaks
    // the comparison of names.
    const auto targetFiles = [&target] { return QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    QStringList firstRun;
    QStringList secondRun;
    // Starts true and is combined with the flag's state after each run, so one run that fails to
    // restore it is enough to turn it false for good.
    bool previewFlagBack = true;
    bool opened = false;
    CContinuePresser presser;
    CloseRawDevelopmentWhenShown();
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        // Takes the click as a function so that the driver is in place before the dialog opens.
        const auto chooseShoot = [this](const std::function<void()> &click) {
            TestModal::CShownWindows<QFileDialog> driver([this](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, m_strShoot); }, TestModal::eFirst);
            click();
            EXPECT_EQ(driver.Shown(), 1);
        };
        // Sends a press and a release at the button's centre, so the start goes through the
        // button's mouse handling and not through click().
        const auto clickStart = [batch] {
            QPushButton *start = batch->StartButton();
            const QPoint centre = start->rect().center();
            TestInput::SendMouse(start, QEvent::MouseButtonPress, centre);
            TestInput::SendMouse(start, QEvent::MouseButtonRelease, centre);
        };
        // A run is over when both threads are gone; either one alone may still be at work. The
        // limit is two minutes.
        const auto runOver = [batch] {
            return WaitFor([batch] { return !batch->ProcessThread() && !batch->ProgressThread(); }, 120000);
        };
        // The user's steps: the source through the folder dialog, the
        // target typed, 16-bit TIFF chosen, "Start".
        const auto runShoot = [&] {
            chooseShoot([batch] { batch->SourceButton()->click(); });
            ASSERT_TRUE(WaitLoaded());
            ExpectTheShoot(batch);
            batch->TargetLineEdit()->setText(target);
            ASSERT_TRUE(WaitLoaded());
            // Looked up by the suffix stored with the entry, not by its visible text. findData
            // gives -1 when there is none, and setting that index would clear the choice.
            const int tiff = batch->FormatComboBox()->findData(QStringLiteral(".tiff"));
            ASSERT_GE(tiff, 0);
            batch->FormatComboBox()->setCurrentIndex(tiff);
            clickStart();
            ASSERT_TRUE(runOver());
            previewFlagBack = previewFlagBack && COptions::getInstance()->m_bUsePreviewBuffers;
        };
        runShoot();
        firstRun = targetFiles();
        // The rows went with the run; the same shoot once more.
        runShoot();
        // Read after the second run, so this list holds the files of both runs.
        secondRun = targetFiles();

        // The DNG's row through its menu.
        chooseShoot([batch] { batch->SourceButton()->click(); });
        ASSERT_TRUE(WaitLoaded());
        OrvBatchExposureWidget *raw = Rows().first();
        ASSERT_EQ(raw->title(), QStringLiteral("roh_dng"));
        // Stands in for showing the menu: it gets the actions and returns the one a user would
        // pick, or null when the entry is absent, which chooses nothing. It is set on the class,
        // so it holds for its rows in general.
        OrvBatchExposureWidget::SetMenuRunner([](const QList<QAction *> &actions) -> QAction * {
            for (QAction *action : actions)
                if (action->text() == QStringLiteral("Als Projekt öffnen"))
                    return action;
            return nullptr;
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), raw->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(raw, &menu);
        // Says just that the menu event was delivered. Whether the document opened is checked
        // after the window has closed.
        opened = true;
    });
    entry->trigger();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(previewFlagBack) << "the preview flag comes back after each run";

    // Four results named after the rows, each its source's size; the
    // damaged file has none.
    const QStringList names = {"a_jpg.tiff", "b_jpg.tiff", "c_jpg.tiff", "roh_dng.tiff"};
    EXPECT_EQ(firstRun, names);
    // Four names and four more with "_0" before the suffix, such as a_jpg.tiff and a_jpg_0.tiff.
    // They are appended as a second block, so the list is sorted before it is compared with the
    // folder's sorted listing.
    QStringList both = names;
    for (const QString &name : names)
        both << QString(name).replace(QStringLiteral(".tiff"), QStringLiteral("_0.tiff"));
    both.sort();
    EXPECT_EQ(secondRun, both) << "a second run never takes the first run's files";
    for (const char *name : {"a", "b", "c"})
        EXPECT_EQ(FileSize(target + QStringLiteral("/%1_jpg.tiff").arg(QLatin1String(name))), QSize(640, 520)) << name;
    const QSize rawSize = FileSize(target + QStringLiteral("/roh_dng.tiff"));
    // WriteDng was given 560 and 520, so a result of that size fails here.
    EXPECT_EQ(rawSize, QSize(600, 550)) << "the DNG's developed sensor picture, not its preview";

    // "Als Projekt öffnen": the DNG becomes the document, and the document's
    // result of it with the same preset is the batch's within a level.
    ASSERT_TRUE(WaitFor([this] { return !Batch()->isVisible() && m_pWindow->m_pExposureSeries; }, 60000));
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("roh.dng")));
    CFixtureFolder folder;
    resultprobe::CResultSaver saver(*m_pWindow, folder);
    // The crop window the save shows first, accepted without a frame.
    QTimer cropAccepter;
    // The save shows the crop window from within its own call, so a timer has to press the button.
    // The window may not exist yet or may be hidden, hence both checks; the button is found by its
    // object name.
    QObject::connect(&cropAccepter, &QTimer::timeout, [this] {
        CCropWindow *crop = m_pWindow->m_pCropWindow;
        if (crop && crop->isVisible())
            if (auto *accept = crop->findChild<QPushButton *>(QStringLiteral("accept")))
                accept->click();
    });
    cropAccepter.start(10);
    const BitmapPtr document = saver.Save(QStringLiteral("dokument.tiff"));
    ASSERT_NE(document, nullptr);
    // The name without "_0" is the file of the first run.
    const BitmapPtr batch = LoadBitmap(target + QStringLiteral("/roh_dng.tiff"));
    ASSERT_NE(batch, nullptr);
    const int difference = LargestDifference(document.get(), batch.get());
    // Checked on its own, since a mismatch in size or type gives -1 and would pass the limit of
    // one level below.
    EXPECT_GE(difference, 0) << "sizes " << FreeImage_GetWidth(document.get()) << "x"
                             << FreeImage_GetHeight(document.get());
    EXPECT_LE(difference, 1);
}

// Shows two things about a batch run: the rows' work does not mark the main window as changed, and
// a photo arriving meanwhile is held back until the batch window has closed.
TEST_F(BatchMainWindowTest, APhotoHandedOverDuringTheBatchWaitsForItsEndAndTheRunChangesNoDocument)
{
    m_pWindow->show();
    QAction *entry = MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung..."));
    ASSERT_NE(entry, nullptr);
    const QString target = Folder(QStringLiteral("Ergebnisse"));
    const QString photo = m_strShoot + QStringLiteral("/a.jpg");
    // Every question about replacing an unsaved document, counted.
    const OrvMainWindow::SInterpreterRoads roads = OrvMainWindow::InterpreterRoads();
    OrvMainWindow::SInterpreterRoads counting = roads;
    int asked = 0;
    // Answers yes at once, so a question that should not come shows up as a count and not as a
    // test waiting for an answer.
    counting.askReplaceUnsaved = [&asked](const QString &) {
        ++asked;
        return true;
    };
    OrvMainWindow::SetInterpreterRoads(counting);
    bool handedOver = false;
    CloseRawDevelopmentWhenShown();
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        batch->SourceLineEdit()->setText(m_strShoot);
        ASSERT_TRUE(WaitLoaded());
        batch->TargetLineEdit()->setText(target);
        const int jpeg = batch->FormatComboBox()->findData(QStringLiteral(".jpg"));
        ASSERT_GE(jpeg, 0);
        batch->FormatComboBox()->setCurrentIndex(jpeg);
        batch->StartButton()->click();
        ASSERT_TRUE(WaitFor([batch] { return !batch->ProcessThread() && !batch->ProgressThread(); }, 120000));
        // Four of the five files are saved; the damaged one gives no result.
        EXPECT_EQ(batch->SavedFiles().size(), 4);
        EXPECT_FALSE(m_pWindow->HasUnsavedChanges()) << "the rows' work is no change of a document";
        EXPECT_FALSE(m_pWindow->m_pSaveProjectAct->isEnabled());
        // A later start hands a photo over while the window is open.
        m_pWindow->receiveMessage(photo);
        // Gives any queued work the chance to open the photo too early; without it the null check
        // below would prove little.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr) << "the photo waits for the window's end";
        EXPECT_TRUE(batch->isVisible());
        handedOver = true;
        batch->CancelButton()->click();
    });
    entry->trigger();
    ASSERT_TRUE(handedOver);
    // Kept in a variable so that the functions are put back before the ASSERT on it can leave the
    // test. The counting function refers to a local of this test and must not be used after it.
    const bool opened = WaitFor([this] { return m_pWindow->m_pExposureSeries != nullptr; }, 60000);
    OrvMainWindow::SetInterpreterRoads(roads);
    ASSERT_TRUE(opened) << "the photo is opened once the window has gone, and stays";
    // One more round of events, so that something queued behind the opening could still close or
    // replace the document before it is checked.
    QCoreApplication::processEvents();
    ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("a.jpg")));
    EXPECT_EQ(asked, 0) << "no question about changes that do not exist";
    EXPECT_FALSE(Batch()->isVisible());
}

} // namespace
