// The batch run: output names that never take a user's file, the remaining
// time, a run over the rows through the window's start button with the real
// writer, a failed save named, and a cancel between rows.

#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "app/batch/orvbatchoutput.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/options/orvoptionswindow.h"
#include "helper/options.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/postprocessing.h"
#include "tests/support/gui_input.h"
#include "model/exposure.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"

#include <QtWidgets/QCheckBox>

#include <FreeImage.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace batchfixtures;

namespace {

// One row of the ProgressText table. The remaining time is in milliseconds; the expected text is
// kept as UTF-8 bytes because it holds an umlaut.
struct SProgressCase
{
    int done;
    int total;
    double remainingMs;
    const char *expected;
};

// Pins the exact wording, since the log of a run is searched for the same text later, as in "4/4
// abgeschlossen".
TEST(BatchOutputTest, TheProgressTextNamesWhatRemainsInMinutesAndSeconds)
{
    // 135000 ms are 135 s, so 2 minutes and 15 seconds. 61500 ms give 1 minute 1 second: the
    // fraction is dropped, not rounded. Below a full second, as with 999 ms, the time is left out
    // altogether. A full minute without seconds keeps the blank after "Minute", which belongs to
    // the expected text.
    const SProgressCase cases[] = {
        {2, 6, 60000.0, "2/6 abgeschlossen - geschätze Restzeit: 1 Minute "},
        {3, 10, 135000.0, "3/10 abgeschlossen - geschätze Restzeit: 2 Minuten 15 Sekunden"},
        {1, 3, 61500.0, "1/3 abgeschlossen - geschätze Restzeit: 1 Minute 1 Sekunde"},
        {1, 3, 1000.0, "1/3 abgeschlossen - geschätze Restzeit: 1 Sekunde"},
        {1, 2, 999.0, "1/2 abgeschlossen"},
        {4, 4, 0.0, "4/4 abgeschlossen"},
    };
    for (const SProgressCase &c : cases)
        EXPECT_EQ(BatchOutput::ProgressText(c.done, c.total, c.remainingMs), QString::fromUtf8(c.expected))
            << c.done << "/" << c.total << " " << c.remainingMs;
}

// A folder's content before the commit and the path the result must get. An entry of present that
// ends in a slash is made as a folder, the others as files.
struct SNameCase
{
    QStringList present;
    QString title;
    QString extension;
    QString expected;
};

// A finished result's staged file, as the writer leaves it beside its name.
QString StagedResult(const QString &folder, const QString &name)
{
    // The leading dot hides the file, and the six characters before ".part" keep it apart from the
    // result's own name. A failed write gives a null string, so callers can check for empty.
    const QString staged = folder + QStringLiteral("/.") + name + QStringLiteral(".a1B2c3.part");
    return WriteBytesTo(staged, "result") ? staged : QString();
}

TEST(BatchOutputTest, ACommittedResultNeverTakesAFileOrALink)
{
    // The plain name is tried first, then counters from 0 upwards: with Name.tif and Name_0.tif
    // present the result becomes Name_1.tif. A folder blocks the name just as a file does.
    const SNameCase cases[] = {
        {{}, "IMG_0042_CR2", ".tif", "IMG_0042_CR2.tif"},
        {{"Name.tif"}, "Name", ".tif", "Name_0.tif"},
        {{"Name.tif", "Name_0.tif"}, "Name", ".tif", "Name_1.tif"},
        {{"Name.hdr"}, "Name", ".hdr", "Name_0.hdr"},
        {{"Name.jpg/"}, "Name", ".jpg", "Name_0.jpg"}, // a folder of that name
    };
    for (const SNameCase &c : cases) {
        // Each case gets a folder of its own, so no file of an earlier case can move the counter.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : c.present) {
            if (name.endsWith(QLatin1Char('/')))
                ASSERT_TRUE(QDir(dir.path()).mkdir(name.chopped(1)));
            else
                ASSERT_TRUE(WriteBytesTo(dir.filePath(name), "user's"));
        }
        // FreePath is asked before the commit and both must give the same path. A placeholder left
        // behind by FreePath would push the commit on to the next counter.
        EXPECT_EQ(BatchOutput::FreePath(dir.path(), c.title, c.extension), dir.filePath(c.expected));
        const QString staged = StagedResult(dir.path(), c.title + c.extension);
        ASSERT_FALSE(staged.isEmpty());
        QString error;
        const QString path = BatchOutput::CommitResult(staged, dir.path(), c.title, c.extension, &error);
        EXPECT_EQ(path, dir.filePath(c.expected)) << c.expected.toStdString() << " " << error.toStdString();
        QFile result(path);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), QByteArray("result")) << "the finished file under its name";
        // The commit moves the staged file; a copy would leave the hidden one lying in the user's
        // folder.
        EXPECT_FALSE(QFileInfo::exists(staged));
        // Folder entries are passed over here because they have no bytes to compare.
        for (const QString &name : c.present)
            if (!name.endsWith(QLatin1Char('/'))) {
                QFile file(dir.filePath(name));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("user's")) << name.toStdString();
            }
    }
}

TEST(BatchOutputTest, ADanglingLinkIsNotWrittenThroughAndAMissingFolderIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pointedTo = dir.filePath(QStringLiteral("elsewhere.jpg"));
    // The target of the link is never made, so the link dangles. QFileInfo::exists follows links
    // and reports false for it, which means that an exists check alone would take Name.jpg for
    // free.
    ASSERT_TRUE(QFile::link(pointedTo, dir.filePath(QStringLiteral("Name.jpg"))));
    const QString staged = StagedResult(dir.path(), QStringLiteral("Name.jpg"));
    // The error argument is left out here: a caller that needs no reason may omit it.
    EXPECT_EQ(BatchOutput::CommitResult(staged, dir.path(), QStringLiteral("Name"), QStringLiteral(".jpg")),
              dir.filePath(QStringLiteral("Name_0.jpg")));
    EXPECT_FALSE(QFileInfo::exists(pointedTo)) << "nothing created where the link points";
    // isSymLink looks at the link itself, so this holds only if the commit neither replaced nor
    // removed it.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Name.jpg"))).isSymLink());

    // A folder that is gone: no name, the reason, the staged file kept for
    // its writer to remove.
    const QString second = StagedResult(dir.path(), QStringLiteral("Other.jpg"));
    QString error;
    // An empty path is the sign of failure; the reason comes back through the error argument.
    EXPECT_TRUE(BatchOutput::CommitResult(second, dir.filePath(QStringLiteral("fehlt")), QStringLiteral("Name"),
                                          QStringLiteral(".jpg"), &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(second));
}

// A file as an earlier run of the program left it.
bool MakeOld(const QString &path)
{
    // ReadWrite leaves the bytes as they are, where WriteOnly alone would truncate the file.
    // Setting a file time needs an open file. One hour back is old enough for the sweep to count
    // the file as left by an earlier run.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
}

// A staged file must meet three conditions to be swept: its title and its ending stand in the
// journal, and it is older than the present start.
TEST(BatchOutputTest, TheSweepRemovesOnlyWhatTheInterruptedRunLeft)
{
    // The journal gets a folder apart from the swept one, so the listing compared below holds
    // nothing but the test's own files.
    QTemporaryDir dir;
    QTemporaryDir user;
    ASSERT_TRUE(dir.isValid() && user.isValid());
    const QString journal = BatchOutput::JournalPath(user.path() + QLatin1Char('/'));
    // The journal takes the target folder, the ending and the titles of the rows. The title with a
    // comma and a blank shows that such characters do not split it when the journal is read back.
    ASSERT_TRUE(BatchOutput::BeginRun(journal, dir.path(), QStringLiteral(".tif"),
                                      {QStringLiteral("a_jpg"), QStringLiteral("b, c_jpg")}));
    // The run's staged results, of its rows and their counted names.
    const QStringList left = {".a_jpg.tif.a1B2c3.part", ".a_jpg_3.tif.Zx9yW8.part", ".b, c_jpg.tif.Q1w2E3.part"};
    // What is not the run's: another title or ending, a result, the user's
    // files, a staged file of this start.
    const QStringList kept = {".x_jpg.tif.a1B2c3.part", ".a_jpg.jpg.a1B2c3.part", "a_jpg.tif",
                              "a_jpg.tif.part",          "notes.txt",               ".a_jpg_1.tif.fresh1.part"};
    // The fresh file .a_jpg_1.tif.fresh1.part matches title, counter and ending just like
    // .a_jpg_3.tif.Zx9yW8.part. Its time alone keeps it, so it must be the one file that is not
    // made old.
    for (const QString &name : left + kept) {
        ASSERT_TRUE(WriteBytesTo(dir.filePath(name), "bytes"));
        if (name != QLatin1String(".a_jpg_1.tif.fresh1.part")) {
            ASSERT_TRUE(MakeOld(dir.filePath(name)));
        }
    }
    BatchOutput::SweepInterruptedRun(journal);
    QStringList expected = kept;
    expected.sort();
    // Without QDir::Hidden the staged names, which start with a dot, would be missing from the
    // listing on Unix. Both lists are sorted by name, so the order of writing does not matter.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_FALSE(QFileInfo::exists(journal)) << "the journal goes with the sweep";

    // A journal whose folder is a link or relative names no folder to sweep.
    const QString link = user.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.path(), link));
    // The link leads to the very folder that holds a matching old file. That file would be swept
    // if the link were followed, so its survival shows that the folder was refused.
    for (const QString &folder : {link, QStringLiteral("relative/folder")}) {
        // The first sweep removed this file, so it is written again and made old for each of the
        // two folders.
        ASSERT_TRUE(WriteBytesTo(dir.filePath(left.first()), "bytes"));
        ASSERT_TRUE(MakeOld(dir.filePath(left.first())));
        ASSERT_TRUE(BatchOutput::BeginRun(journal, folder, QStringLiteral(".tif"), {QStringLiteral("a_jpg")}));
        BatchOutput::SweepInterruptedRun(journal);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(left.first()))) << folder.toStdString();
        // A refused journal is removed as well, so it does not come up again at the next start.
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

// The writer's fault hook, failing the n-th image written (1-based; 0 none).
std::atomic<int> g_iWrites{0};
// With 0 no write fails, because the counter is raised before it is compared and so starts at 1.
// Both numbers are atomic: the test's thread sets them while the hook runs on the thread of the
// run.
std::atomic<int> g_iFailingWrite{0};
// Returning true makes the write fail. Each call counts, the failing one included.
bool FailNthWrite(const QString &, const QString &)
{
    return ++g_iWrites == g_iFailingWrite.load();
}

// Adds to the window fixture a write hook under the test's control, a target folder and helpers
// that load a shoot and run it through the button.
class BatchRunTest : public BatchWindowTest
{
protected:
    void SetUp() override
    {
        BatchWindowTest::SetUp();
        // The counters are globals and outlive a test, so they go back to 0 before the hook is
        // installed.
        g_iWrites = 0;
        g_iFailingWrite = 0;
        // Setting a hook hands back the one before it, which TearDown puts in place again.
        m_pPreviousFault = OrvMainWindow::SetImageWriteFault(&FailNthWrite);
        m_strTarget = Folder(QStringLiteral("Ziel"));
    }
    void TearDown() override
    {
        // The hook goes first, while the window still exists. Some tests install hooks that hold
        // static pointers to the window and its rows, and these must not be called once it is torn
        // down.
        OrvMainWindow::SetImageWriteFault(m_pPreviousFault);
        BatchWindowTest::TearDown();
    }

    // Leaves the window with its rows loaded, the target set and JPEG chosen, ready for
    // StartAndWait. A failed ASSERT in here leaves only this helper, not the test that called it.
    void LoadShoot(const QStringList &names)
    {
        // A new number for each call, Shooting1 then Shooting2, so a second shoot may use the same
        // file names and still be a different source.
        const QString folder = Folder(QStringLiteral("Shooting%1").arg(++m_iFolders));
        for (const QString &name : names)
            ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + name, 600, 500));
        Open(0);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        // A changed target folder scans the source again.
        m_pTarget()->setText(m_strTarget);
        ASSERT_TRUE(WaitLoaded());
        // The entry is looked up by its data, not by the text shown. findData gives -1 when the
        // list lacks the format, as it does for .jpg in the 32-bit mode.
        const int jpeg = Batch()->FormatComboBox()->findData(QStringLiteral(".jpg"));
        ASSERT_GE(jpeg, 0);
        Batch()->FormatComboBox()->setCurrentIndex(jpeg);
    }
    GUI::QLineEditExt *m_pTarget() const { return Batch()->TargetLineEdit(); }

    // The user's click on "Starten", then the run to its end (the rows are
    // gone with the reset).
    bool StartAndWait()
    {
        QPushButton *start = Batch()->StartButton();
        // A disabled button would swallow the click, so this reports the failure at once.
        if (!start->isEnabled())
            return false;
        const QPoint centre = start->rect().center();
        TestInput::SendMouse(start, QEvent::MouseButtonPress, centre);
        TestInput::SendMouse(start, QEvent::MouseButtonRelease, centre);
        // Both threads are also null before a run begins. The wait therefore fits only a start
        // whose threads exist once the click has been handled, not one that still waits for
        // previews.
        return WaitFor([this] { return !Batch()->ProcessThread() && !Batch()->ProgressThread(); }, 60000);
    }
    // Hidden entries are listed too, so a staged file left behind makes the comparisons fail.
    QStringList TargetFiles() const
    {
        return QDir(m_strTarget).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    OrvMainWindow::ImageWriteFault m_pPreviousFault = nullptr;
    QString m_strTarget;
    int m_iFolders = 0;
};

TEST_F(BatchRunTest, EveryRowIsSavedUnderAFreeNameAndAFailedSaveIsNamed)
{
    LoadShoot({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_EQ(Rows().size(), 4);
    // The row of c.jpg has the title c_jpg, so its result would get exactly this name and has to
    // move on to a counter.
    ASSERT_TRUE(WriteBytesTo(m_strTarget + QStringLiteral("/c_jpg.jpg"), "user's"));
    // The second image written fails, whichever row it belongs to. Of four rows three are saved;
    // the checks below take the names from the window's lists and do not assume an order.
    g_iFailingWrite = 2;
    // No continue press: the progress window closes with the run, and the
    // batch window's status line says what happened.
    CProgressLogKeeper progress;
    ASSERT_TRUE(StartAndWait());

    EXPECT_EQ(Batch()->SavedFiles().size(), 3);
    ASSERT_EQ(Batch()->FailedFiles().size(), 1);
    EXPECT_NE(progress.Log().indexOf(QStringLiteral("Speichern fehlgeschlagen")), -1) << progress.Log().toStdString();
    EXPECT_NE(progress.Log().indexOf(Batch()->FailedFiles().first()), -1);
    // A failed row counts as done as well, so the progress still reaches 4 of 4.
    EXPECT_NE(progress.Log().indexOf(QStringLiteral("4/4 abgeschlossen")), -1);
    // An entry of FailedFiles holds the file name and the reason in one string. Passing both
    // values to one arg call replaces them in a single pass, so a percent sign in the path is not
    // taken for a place marker.
    EXPECT_EQ(Batch()->StatusLabel()->text(),
              QStringLiteral("3 gespeichert in %1; 1 nicht gespeichert\nNicht gespeichert: %2")
                  .arg(m_strTarget, Batch()->FailedFiles().first()));
    EXPECT_NE(Batch()->StatusLabel()->toolTip().indexOf(Batch()->FailedFiles().first()), -1);
    EXPECT_EQ(Batch()->TargetLineEdit()->text(), m_strTarget) << "the folders stay";
    EXPECT_FALSE(Batch()->SourceLineEdit()->text().isEmpty());

    // Three results, the user's file as it was, no empty or partial file.
    QStringList expected = {"c_jpg.jpg"};
    // With the user's file these names must make up the whole folder, so a leftover of the failed
    // save would show up here.
    for (const QString &saved : Batch()->SavedFiles())
        expected << QFileInfo(saved).fileName();
    expected.sort();
    EXPECT_EQ(TargetFiles(), expected);
    QFile user(m_strTarget + QStringLiteral("/c_jpg.jpg"));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), QByteArray("user's"));
    for (const QString &saved : Batch()->SavedFiles()) {
        FIBITMAP *bitmap = FreeImage_Load(FIF_JPEG, QFile::encodeName(saved).constData());
        ASSERT_NE(bitmap, nullptr) << saved.toStdString();
        EXPECT_EQ(FreeImage_GetHeight(bitmap), 500u);
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 600u) << "its source's size";
        FreeImage_Unload(bitmap);
    }
    EXPECT_TRUE(Rows().isEmpty()) << "the rows go with the run";
    EXPECT_TRUE(Batch()->StartButton()->isEnabled());
}

TEST_F(BatchRunTest, ASecondRunAddsCountersAndACancelEndsAfterTheRowInWork)
{
    LoadShoot({"a.jpg"});
    ASSERT_TRUE(StartAndWait());
    LoadShoot({"a.jpg"});
    ASSERT_TRUE(StartAndWait());
    // Both shoots hold an a.jpg and so give the title a_jpg. The second run finds a_jpg.jpg taken
    // and writes a_jpg_0.jpg.
    EXPECT_EQ(TargetFiles(), (QStringList{"a_jpg.jpg", "a_jpg_0.jpg"}));

    // The user cancels while the third of five rows is written.
    ASSERT_TRUE(QDir(m_strTarget).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(m_strTarget));
    LoadShoot({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    // The two runs before have already counted one write each. Without the reset the first row
    // would be number 3 and the cancel would come two rows early.
    g_iWrites = 0;
    // The hook captures nothing, so it reaches the window through a static. The value is assigned
    // apart from the declaration because a static's initializer runs only once.
    static OrvBatchWindow *s_pBatch = nullptr;
    s_pBatch = Batch();
    OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) {
        // The hook runs on the writing thread, while the button belongs to the window's thread.
        // The blocking call holds the writer until the click is handled, so the cancel is known
        // before the third image is finished. On the window's own thread the same call would
        // deadlock.
        if (++g_iWrites == 3)
            QMetaObject::invokeMethod(
                s_pBatch,
                [] {
                    OrvProgressWindow *window = s_pBatch->ProgressThread()->Window();
                    ASSERT_NE(window, nullptr);
                    ASSERT_NE(window->CancelButton(), nullptr);
                    window->CancelButton()->click();
                },
                Qt::BlockingQueuedConnection);
        // False lets the write go on, so the row in work is a normal save and not a failed one.
        return false;
    });
    ASSERT_TRUE(StartAndWait());
    // The row in work is finished and saved, no further row starts.
    EXPECT_EQ(TargetFiles().size(), 3) << TargetFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Batch()->SavedFiles().size(), 3);
    EXPECT_TRUE(Batch()->FailedFiles().isEmpty());
    EXPECT_TRUE(Rows().isEmpty());
    // The text counts the finished rows against those of the start: three of five, and all three
    // saved.
    EXPECT_EQ(Batch()->StatusLabel()->text(),
              QStringLiteral("Abgebrochen nach 3 von 5: 3 gespeichert in %1").arg(m_strTarget));
    EXPECT_EQ(Batch()->TargetLineEdit()->text(), m_strTarget);
    EXPECT_TRUE(Batch()->StartButton()->isEnabled());
}

// The format list's key and the ending on the disk are kept apart because they differ for .tif32,
// which is written as .tif.
struct SFormatCase
{
    int hdrMode;
    const char *extension; // the format list's data
    const char *written;   // the ending of the file on the disk
    FREE_IMAGE_FORMAT format;
};

TEST_F(BatchRunTest, EveryFormatIsWrittenUnderTheNameItChecksAndNeverOverAFileOfThatName)
{
    const SFormatCase cases[] = {
        {0, ".tif", ".tif", FIF_TIFF},   {0, ".jpg", ".jpg", FIF_JPEG}, {0, ".tiff", ".tiff", FIF_TIFF},
        {0, ".png", ".png", FIF_PNG},    {0, ".jp2", ".jp2", FIF_JP2},  {1, ".hdr", ".hdr", FIF_HDR},
        {1, ".exr", ".exr", FIF_EXR},    {1, ".tif32", ".tif", FIF_TIFF}, {1, ".pfm", ".pfm", FIF_PFM},
    };
    const QString folder = Folder(QStringLiteral("Quelle"));
    ASSERT_TRUE(WriteJpeg(folder + QStringLiteral("/a.jpg"), 600, 500));
    for (const SFormatCase &c : cases) {
        SCOPED_TRACE(c.extension);
        // The target is emptied for each format. The .tif32 case writes .tif like the first one;
        // with that case's files still there its result would be a_jpg_1.tif instead of
        // a_jpg_0.tif.
        ASSERT_TRUE(QDir(m_strTarget).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(m_strTarget));
        // The user's file under the result's own name.
        const QString written = QLatin1String(c.written);
        // This is the name with the ending that reaches the disk. For .tif32 a check against
        // a_jpg.tif32 would find the name free and then write over a_jpg.tif.
        const QString users = m_strTarget + QStringLiteral("/a_jpg") + written;
        ASSERT_TRUE(WriteBytesTo(users, "user's"));
        if (Batch()->isVisible())
            Batch()->reject();
        Open(0, c.hdrMode);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        m_pTarget()->setText(m_strTarget);
        const int index = Batch()->FormatComboBox()->findData(QLatin1String(c.extension));
        ASSERT_GE(index, 0);
        Batch()->FormatComboBox()->setCurrentIndex(index);
        ASSERT_TRUE(StartAndWait());

        const QString result = m_strTarget + QStringLiteral("/a_jpg_0") + written;
        // The list must name the file as it stands on the disk, so for .tif32 it ends in .tif.
        EXPECT_EQ(Batch()->SavedFiles(), QStringList{result}) << Batch()->FailedFiles().join(' ').toStdString();
        // Nothing else: no empty reservation, no staged file.
        EXPECT_EQ(TargetFiles(), (QStringList{QStringLiteral("a_jpg") + written, QStringLiteral("a_jpg_0") + written}));
        QFile user(users);
        ASSERT_TRUE(user.open(QIODevice::ReadOnly));
        EXPECT_EQ(user.readAll(), QByteArray("user's"));
        const QByteArray name = QFile::encodeName(result);
        // FreeImage_GetFileType goes by the signature in the file, so this shows that the content
        // fits the format and not just the ending.
        EXPECT_EQ(FreeImage_GetFileType(name.constData()), c.format);
        FIBITMAP *bitmap = FreeImage_Load(c.format, name.constData());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 600u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap), 500u);
        if (c.hdrMode != 0) {
            // FIT_RGBF means three 32-bit floats per pixel: the values were not reduced to
            // integers on their way into the file.
            EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGBF);
        }
        FreeImage_Unload(bitmap);
    }
}

// The engine's executor, but one kernel fails as a texture operator without
// its textures does.
class CFailingKernel : public IKernelExecutor
{
public:
    int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float progressStart,
                      float progressDelta, bool upload, bool readBack) override
    {
        // Compares the text of the names. The negative result stands for a failed kernel; the
        // default executor is not called for it, so dst stays untouched.
        if (m_strFailing == name)
            return -1;
        // Every other kernel goes to the default executor with its arguments unchanged, so the
        // rest of the picture is computed as usual.
        return PostProcessingSeams::DefaultExecutor()->executeKernel(name, width, height, src, dst, srcItemSize,
                                                                     dstItemSize, p, category, progressStart,
                                                                     progressDelta, upload, readBack);
    }
    std::string m_strFailing;
};

TEST_F(BatchRunTest, TheTexturesComeWithTheWindowAndAFailedOperatorFailsItsRow)
{
    // The presets' operators run.
    MP_RegisterEngineOperators();
    // No document was opened: the window itself loads the textures.
    EXPECT_FALSE(m_pWindow->TexturesLoaded());
    LoadShoot({"a.jpg", "b.jpg"});
    EXPECT_TRUE(m_pWindow->TexturesLoaded());

    // A preset with an operator that runs.
    const OrvPresetsDockWidget *presets = m_pWindow->m_pPresetsDockWidget;
    // Stays -1 until a preset is found; the check after the loop stops the test if there is none.
    int item = -1;
    QString kernel;
    QString name;
    // Finds the first preset with an active operator whose kernel is built, since failing a kernel
    // that never runs would prove nothing. The break leaves the inner loop, and the condition on
    // item then ends the outer one.
    for (int i = 0; i < Batch()->PresetComboBox()->count() && item < 0; ++i) {
        const OrvPresetGroupBox *tile = presets->GetPresetGroupBox(Batch()->PresetComboBox()->itemData(i).toUInt());
        // A missing tile or a tile without a preset gives an empty list, so the loop passes over
        // it.
        for (const SOperator &op : tile && tile->m_pPostProcessing ? tile->m_pPostProcessing->m_Operators
                                                                   : QVector<SOperator>{})
            if (op.bActive && CPostProcessing::IsKernelBuilt(op.strKernel.toLatin1().constData())) {
                item = i;
                kernel = op.strKernel;
                // The message for the user carries the display name, or the kernel's name if there
                // is none. The expected reason below is built from the same choice.
                name = op.strDisplayName.isEmpty() ? op.strKernel : op.strDisplayName;
                break;
            }
    }
    ASSERT_GE(item, 0);
    Batch()->PresetComboBox()->setCurrentIndex(item);
    ASSERT_TRUE(WaitLoaded());

    // Goes in only after the previews have loaded with the chosen preset, so that the failure
    // meets the run and not the loading.
    CFailingKernel failing;
    failing.m_strFailing = kernel.toStdString();
    IKernelExecutor *before = PostProcessingSeams::RegisterExecutor(&failing);
    CProgressLogKeeper progress;
    // The result is kept and asserted later: an ASSERT at this point could leave the test with the
    // executor still registered, and that object lives on this function's stack.
    const bool ended = StartAndWait();
    // The default executor is put back by passing null; another one is registered again by its
    // pointer.
    PostProcessingSeams::RegisterExecutor(before == PostProcessingSeams::DefaultExecutor() ? nullptr : before);
    ASSERT_TRUE(ended);

    // Nothing reported as saved, nothing written, each row named with the
    // operator.
    EXPECT_TRUE(Batch()->SavedFiles().isEmpty());
    EXPECT_TRUE(TargetFiles().isEmpty()) << TargetFiles().join(QLatin1Char(' ')).toStdString();
    const QString reason = QStringLiteral("Operator fehlgeschlagen: ") + name;
    // The run goes through the rows from the last to the first. For this pair the rows stand as
    // b_jpg, a_jpg, so a_jpg is named first.
    EXPECT_EQ(Batch()->FailedFiles(),
              (QStringList{QStringLiteral("a_jpg.jpg: ") + reason, QStringLiteral("b_jpg.jpg: ") + reason}));
    EXPECT_NE(progress.Log().indexOf(reason), -1) << progress.Log().toStdString();
    EXPECT_TRUE(Batch()->StatusLabel()->text().startsWith(QStringLiteral("0 gespeichert in ")));
}

TEST_F(BatchRunTest, AnUncheckedRowIsSkippedAndAStartDuringLoadingWaitsForThePreviews)
{
    LoadShoot({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_EQ(Rows().size(), 3);
    Rows().at(1)->setChecked(false);
    // The title is read before the run, because the rows are gone once it has ended.
    const QString skipped = Rows().at(1)->title();
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(TargetFiles().size(), 2);
    EXPECT_FALSE(TargetFiles().contains(skipped + QStringLiteral(".jpg")));

    // Started while the pictures still load: the run begins by itself.
    const QString folder = Folder(QStringLiteral("Spaet"));
    for (const char *name : {"x.jpg", "y.jpg"})
        ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + QLatin1String(name), 600, 500));
    // There is no wait for the loading here, so the click below comes while the previews are still
    // outstanding.
    ChooseSource(folder);
    m_pTarget()->setText(m_strTarget);
    Batch()->StartButton()->click();
    EXPECT_EQ(Batch()->StartButton()->text(), QStringLiteral("starte..."));
    EXPECT_FALSE(Batch()->StartButton()->isEnabled());
    // Two files of the first run and two of this one make four. StartAndWait would not do: its
    // condition is already true while the start is only pending.
    ASSERT_TRUE(WaitFor([this] { return TargetFiles().size() == 4 && !Batch()->ProgressThread(); }, 60000));
    EXPECT_TRUE(TargetFiles().contains(QStringLiteral("x_jpg.jpg")));
    EXPECT_TRUE(TargetFiles().contains(QStringLiteral("y_jpg.jpg")));
}

// A JPEG file written progressively: its frame marker is SOF2 (the entropy
// coded data never holds 0xFF 0xC2, a stuffed 0xFF is followed by 0).
bool IsProgressiveJpeg(const QString &path)
{
    QFile file(path);
    // Looks for the two marker bytes anywhere in the file. The length is given so that exactly
    // these two are compared. A file that cannot be opened gives false.
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray("\xFF\xC2", 2));
}

TEST_F(BatchRunTest, TheRunKeepsTheChoicesOfItsStartWhateverTheControlsSayLater)
{
    LoadShoot({"a.jpg", "b.jpg"});
    // The rows stand in reverse order of the names. Since the last row is worked first, a_jpg is
    // written first and b_jpg, the first row, is still to come when the hook changes things.
    ASSERT_EQ(RowTitles(), (QStringList{"b_jpg", "a_jpg"}));
    QCheckBox *progressive = g_pOptionsWindow ? g_pOptionsWindow->m_pFFjpgProgressiveCheckBox : nullptr;
    ASSERT_NE(progressive, nullptr);
    // The box belongs to the global options window, so its state is set here and not taken from
    // whatever ran before.
    progressive->setChecked(false);
    const OrvPresetGroupBox *tile = m_pWindow->m_pPresetsDockWidget->GetPresetGroupBox(OrvBatchWindow::s_uiCurrentPPPresetIdx);
    ASSERT_NE(tile, nullptr);
    CPostProcessing *shared = tile->m_pPostProcessing;
    ASSERT_NE(shared, nullptr);

    // The row's choices are copies: its title, the operator, a preset of its
    // own that no tile computes with.
    const SBatchRowChoices choices = Rows().first()->TakeChoices();
    EXPECT_EQ(choices.title, QStringLiteral("b_jpg"));
    EXPECT_EQ(choices.fusion.strKernelName, m_pWindow->m_pOrvOperatorDock->GetKernelName());
    ASSERT_NE(choices.preset, nullptr);
    // The pointers must differ: with a shared preset, clearing the tile's operators during the run
    // would also empty the list that the run works with.
    EXPECT_NE(choices.preset.get(), shared);
    EXPECT_EQ(choices.preset->m_Operators.size(), shared->m_Operators.size());
    // The copy takes the operators but not the tile's link to an exposure series.
    EXPECT_EQ(choices.preset->m_pAccordingExposureSeries, nullptr);

    // While the first picture (the last row) is written, the user's controls
    // change: the options' progressive box, the row's title and the tile's
    // preset. The run goes on with what it took at "Start".
    static OrvBatchWindow *s_pBatch = nullptr;
    // The hook's inner call reaches all that it changes through these statics, for it captures
    // nothing either.
    static OrvBatchExposureWidget *s_pFirstRow = nullptr;
    static QCheckBox *s_pProgressive = nullptr;
    static CPostProcessing *s_pShared = nullptr;
    static QVector<SOperator> s_SharedOperators;
    s_pBatch = Batch();
    s_pFirstRow = Rows().first();
    s_pProgressive = progressive;
    s_pShared = shared;
    // Clearing the tile's list later does not touch this copy, as a QVector detaches before it
    // changes. The tile gets its operators back from it after the run.
    s_SharedOperators = shared->m_Operators;
    g_iWrites = 0;
    OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) {
        // Only the first write triggers the changes. At that time a_jpg is being written and b_jpg
        // has not been, so a run that read the controls late would save the second picture as
        // umbenannt.jpg and progressively.
        if (++g_iWrites == 1)
            QMetaObject::invokeMethod(
                s_pBatch,
                [] {
                    s_pProgressive->setChecked(true);
                    s_pFirstRow->setTitle(QStringLiteral("umbenannt"));
                    s_pShared->m_Operators.clear();
                },
                Qt::BlockingQueuedConnection);
        return false;
    });
    ASSERT_TRUE(StartAndWait());
    shared->m_Operators = s_SharedOperators;
    EXPECT_EQ(TargetFiles(), (QStringList{"a_jpg.jpg", "b_jpg.jpg"}));
    for (const QString &name : TargetFiles())
        EXPECT_FALSE(IsProgressiveJpeg(m_strTarget + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers) << "the preview flag comes back";

    // The check is real: a run started with the box checked writes
    // progressively.
    ASSERT_TRUE(QDir(m_strTarget).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(m_strTarget));
    OrvMainWindow::SetImageWriteFault(nullptr);
    LoadShoot({"c.jpg"});
    // Checked after the loading and before the start, which is the moment when the run takes its
    // choices.
    progressive->setChecked(true);
    ASSERT_TRUE(StartAndWait());
    ASSERT_EQ(TargetFiles(), QStringList{"c_jpg.jpg"});
    EXPECT_TRUE(IsProgressiveJpeg(m_strTarget + QStringLiteral("/c_jpg.jpg")));
    // Set back because the options window is shared with whatever test comes next.
    progressive->setChecked(false);
}

TEST_F(BatchRunTest, TheThirtyTwoBitRunWritesEveryRowAsAFloatFileOfItsSize)
{
    const QString folder = Folder(QStringLiteral("HDR"));
    for (const char *name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + QLatin1String(name), 600, 500));
    // LoadShoot cannot be used here: it picks .jpg, and the list has no such entry in the 32-bit
    // mode chosen by the second argument.
    Open(0, 1);
    ChooseSource(folder);
    ASSERT_TRUE(WaitLoaded());
    m_pTarget()->setText(m_strTarget);
    ASSERT_TRUE(WaitLoaded());
    const int exr = Batch()->FormatComboBox()->findData(QStringLiteral(".exr"));
    ASSERT_GE(exr, 0);
    EXPECT_EQ(Batch()->FormatComboBox()->findData(QStringLiteral(".jpg")), -1) << "only float formats";
    Batch()->FormatComboBox()->setCurrentIndex(exr);
    ASSERT_TRUE(StartAndWait());
    // Neither name was taken, so both results come without a counter.
    ASSERT_EQ(TargetFiles(), (QStringList{"a_jpg.exr", "b_jpg.exr"}));
    for (const QString &name : TargetFiles()) {
        FIBITMAP *bitmap = FreeImage_Load(FIF_EXR, QFile::encodeName(m_strTarget + QLatin1Char('/') + name).constData());
        ASSERT_NE(bitmap, nullptr) << name.toStdString();
        EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGBF);
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 600u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap), 500u);
        FreeImage_Unload(bitmap);
    }
    EXPECT_TRUE(Batch()->FailedFiles().isEmpty());
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers) << "the preview flag comes back";
}

namespace batchcamera {

// The camera of every row goes into its output, whatever the source and the
// output format: a JPEG with EXIF, a DNG whose camera stands in its own
// directories (its preview carries none).
TEST_F(BatchRunTest, EveryOutputCarriesItsPhotosCamera)
{
    const QString folder = Folder(QStringLiteral("Kamera"));
    {
        FIBITMAP *bitmap = MakeMarkedBitmap(600, 500);
        ASSERT_NE(bitmap, nullptr);
        // The third number of an entry is the EXIF type: 2 is text, 3 a short integer, 5 a
        // rational. The exposure time is the fraction 2/5, which has to be read back as 0.4 s.
        ASSERT_TRUE(AttachExifBlock(bitmap, MakeExifBlock({{0, 0x010F, 2, {}, "Leica Camera AG"},
                                                           {0, 0x0110, 2, {}, "LEICA M11"},
                                                           {1, 0x829A, 5, {2, 5}, {}},
                                                           {1, 0x8827, 3, {400}, {}},
                                                           {1, 0x9003, 2, {}, "2024:05:06 07:08:09"}})));
        ASSERT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, QFile::encodeName(folder + QStringLiteral("/a.jpg")).constData(),
                                   0));
        FreeImage_Unload(bitmap);
        // The DNG gets the same camera, time and speed as the JPEG, so one set of expectations
        // fits both outputs. Its preview differs in size from its raw picture.
        SDngFile dng;
        dng.data = SDngFile::EData::eLinearRaw;
        dng.width = 640;
        dng.height = 540;
        dng.previewWidth = 600;
        dng.previewHeight = 500;
        dng.make = "Leica Camera AG";
        dng.model = "LEICA M11";
        dng.iso = 400;
        dng.exposureTime = {2, 5};
        dng.dateTimeOriginal = "2024:05:06 07:08:09";
        ASSERT_TRUE(::WriteDng(folder + QStringLiteral("/b.dng"), dng));
    }
    // Two formats of the normal mode and a float one, as each needs its own way to carry the
    // camera's data.
    for (const auto &[format, hdrMode] : {std::pair{".jpg", 0}, std::pair{".png", 0}, std::pair{".tif32", 1}}) {
        SCOPED_TRACE(format);
        if (Batch()->isVisible())
            Batch()->reject(); // shown again in the mode of this run
        Open(0, hdrMode);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
        m_pTarget()->setText(m_strTarget);
        ASSERT_TRUE(WaitLoaded());
        const int index = Batch()->FormatComboBox()->findData(QString::fromLatin1(format));
        ASSERT_GE(index, 0);
        Batch()->FormatComboBox()->setCurrentIndex(index);
        CContinuePresser presser;
        ASSERT_TRUE(StartAndWait());
        // Both sources must be saved, or the loop below would pass having checked too few files.
        ASSERT_EQ(Batch()->SavedFiles().size(), 2) << presser.Log().toStdString();
        for (const QString &saved : Batch()->SavedFiles()) {
            SCOPED_TRACE(saved.toStdString());
            // A float TIFF is written under ".tif".
            const QString written = saved.endsWith(QLatin1String(".tif32")) ? saved.chopped(2) : saved;
            // A fresh exposure that knows only the path, so the values must come from the file and
            // not from the run's own objects. For the path, chopping two characters turns
            // a_jpg.tif32 into a_jpg.tif.
            CExposure read;
            read.SetFilePath(written);
            read.GetExif();
            EXPECT_EQ(read.m_sCameraMaker, QStringLiteral("Leica Camera AG"));
            EXPECT_EQ(read.m_sCameraModel, QStringLiteral("LEICA M11"));
            EXPECT_EQ(read.m_sDateTimeOriginal, QStringLiteral("2024:05:06 07:08:09"));
            EXPECT_EQ(read.m_iISOSpeedRatings, 400);
            EXPECT_FLOAT_EQ(read.m_fExposureTime, 0.4f);
            QFile::remove(saved);
            // If both names are the same, the file is already gone and this call just returns
            // false, which is ignored.
            QFile::remove(written);
        }
    }
}

} // namespace batchcamera

} // namespace
