// The two animation exports in the real main window, with the real folder
// and save dialogs and the real crop window, answered as a user would: the
// frames and the page or the movie written, read back and decoded; every
// failure (a frame that cannot be written, a full disk under the movie or
// the page, no document) reported, with nothing opened and nothing left.

#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/tools/orvstatistic.h"
#include "engine/core/stagedfile.h"
#include "model/export/animframes.h"
#include "model/export/animstaging.h"
#include "model/fileentries.h"
#include "model/export/webanimpage.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/previewfixture.h"
#include "tests/support/filebytes.h"
#include "tests/support/gui_input.h"
#include "tests/support/movatoms.h"

#include <FreeImage.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace previewfixture;

namespace
{
constexpr uint16_t kBefore = 8000;
constexpr uint16_t kAfter = 56000;
const QDateTime kMoment(QDate(2026, 12, 19), QTime(20, 30, 29));

struct SUnload
{
    void operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }
};
using CBitmap = std::unique_ptr<FIBITMAP, SUnload>;

CBitmap DecodeJpeg(const QByteArray &bytes)
{
    FIMEMORY *memory = FreeImage_OpenMemory(reinterpret_cast<BYTE *>(const_cast<char *>(bytes.constData())),
                                            DWORD(bytes.size()));
    FIBITMAP *bitmap = FreeImage_GetFileTypeFromMemory(memory, 0) == FIF_JPEG
                           ? FreeImage_LoadFromMemory(FIF_JPEG, memory, 0)
                           : nullptr;
    FreeImage_CloseMemory(memory);
    return CBitmap(bitmap);
}

// The green value of the decoded 8-bit picture at x, y (y from the top).
int Green(FIBITMAP *bitmap, int x, int y)
{
    const int h = int(FreeImage_GetHeight(bitmap));
    const BYTE *line = FreeImage_GetScanLine(bitmap, h - 1 - y);
    return line[x * 3 + FI_RGBA_GREEN];
}

// Whether the decoded frame shows the result left of split and the picture
// before right of it (or the reverse), away from the edge's JPEG blur.
bool ShowsSplit(FIBITMAP *bitmap, int x0, int width, int split, bool resultLeft)
{
    const int y = int(FreeImage_GetHeight(bitmap)) / 2;
    for (int x = 0; x < width; x += 3) {
        if (std::abs(x - split) < 10)
            continue;
        const bool result = (x < split) == resultLeft;
        const int expected = (result ? kAfter : kBefore) >> 8;
        if (std::abs(Green(bitmap, x0 + x, y) - expected) > 12)
            return false;
    }
    return true;
}

bool PutFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

std::function<void(QFileDialog &)> Choose(const QString &path)
{
    return [path](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, path); };
}

// The wipe's column in the 320 pixels of the test picture, frame by frame.
constexpr int kSplits320[14] = {0, 64, 128, 192, 256, 0, 0, 0, 0, 0, 64, 128, 192, 256};

bool FailFrameFive(const QString &, const QString &finalPath) { return finalPath.endsWith(QLatin1String("0005.jpg")); }

// The export's progress (category 14) each time a frame file is moved into place.
std::vector<float> g_FrameProgress;
float AnimProgress()
{
    OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
    return progress ? progress->CategoryProgress(14) : -2.0f;
}
bool NoteProgress(const QString &, const QString &)
{
    g_FrameProgress.push_back(AnimProgress());
    return false;
}

class AnimExportTest : public PreviewWindowTest
{
protected:
    static constexpr int kW = 320;
    static constexpr int kH = 240;

    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        COptions::getInstance()->m_bUsePreviewBuffers = false;
        ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH));
        ASSERT_NO_FATAL_FAILURE(SelectPreset(0));
        int rw = 0, rh = 0, sw = 0, sh = 0;
        unsigned short *result = m_pWindow->GetActualResultBuffer(&rw, &rh);
        unsigned short *source = m_pWindow->GetActualHDRBuffer(&sw, &sh);
        ASSERT_TRUE(result && source);
        ASSERT_EQ(QSize(rw, rh), QSize(kW, kH));
        ASSERT_EQ(QSize(sw, sh), QSize(kW, kH));
        ASSERT_NE(result, source);
        std::fill(source, source + size_t(kW) * kH * 3, kBefore);
        std::fill(result, result + size_t(kW) * kH * 3, kAfter);
        ASSERT_TRUE(m_Out.isValid());
        CAnimFrames::SetClock([] { return kMoment; });
        OrvMainWindow::SetAnimOpener([this](const QUrl &url) {
            m_Opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        OrvMainWindow::SetAnimOpener({});
        OrvMainWindow::SetImageWriteFault(nullptr);
        CAnimFrames::SetClock({});
        PreviewWindowTest::TearDown();
    }

    int Counter(const char *key) const
    {
        return m_pWindow->m_pOrvStatistic ? m_pWindow->m_pOrvStatistic->Value(QLatin1String(key)) : -1;
    }
    QString Product() const { return QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"); }
    QString WebFolder() const { return m_Out.filePath(Product() + QStringLiteral("_html_20261219_203029")); }
    void RunWebExport(const QString &title = QStringLiteral("Bergsee"), const QString &author = QStringLiteral("Jana"))
    {
        m_pWindow->CalcWebAnim(false, 80, 0, 0, 0, 0, 0, author, title);
    }
    void RunVideoExport(const QString &title = QStringLiteral("Bergsee"), const QString &author = QStringLiteral("Jana"))
    {
        m_pWindow->CalcVideoAnim(false, 80, 0, 0, 0, 0, 0, author, title);
    }

    QTemporaryDir m_Out;
    std::vector<QUrl> m_Opened;
};

// The folder dialog, then the crop window (accepted as it opens): 14 frames
// of the picture's size in "ImageSequence", the page beside them, the page
// opened, the counter counted once.
TEST_F(AnimExportTest, TheWebExportWritesTheFramesShownAndThePage)
{
    TestModal::CShownWindows<QFileDialog> folder(Choose(m_Out.path()), TestModal::eFirst);
    TestModal::CShownWindows<CCropWindow> crop([](CCropWindow &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("crop_window"));
        window.findChild<QPushButton *>(QStringLiteral("accept"))->click();
    }, TestModal::eFirst);
    const int before = Counter("m_iWebAnimCreated");
    RunWebExport(QStringLiteral("<Bergsee & See>"));
    ASSERT_EQ(folder.Shown(), 1);
    EXPECT_EQ(folder.Title(), QStringLiteral("Speicherpfad auswählen"));
    ASSERT_EQ(crop.Shown(), 1);
    EXPECT_EQ(Counter("m_iWebAnimCreated"), before + 1);

    QStringList expected;
    for (int i = 0; i < 14; ++i)
        expected << WebFolder() + QStringLiteral("/ImageSequence/") + CWebAnimPage::FrameName(i);
    expected << WebFolder() + QStringLiteral("/Web.html");
    expected.sort();
    EXPECT_EQ(FilesBelow(m_Out.path()), expected);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QUrl::fromLocalFile(WebFolder() + QStringLiteral("/Web.html")));

    // The frames as the table has them: before, the result wiping in from
    // the left in fifths, the result, the picture before wiping back.
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const CBitmap frame = DecodeJpeg(ReadBytes(expected[i]));
        ASSERT_TRUE(frame);
        ASSERT_EQ(FreeImage_GetWidth(frame.get()), unsigned(kW));
        ASSERT_EQ(FreeImage_GetHeight(frame.get()), unsigned(kH));
        const int s = kSplits320[i];
        if (i <= 4)
            EXPECT_TRUE(ShowsSplit(frame.get(), 0, kW, s, true));
        else
            EXPECT_TRUE(ShowsSplit(frame.get(), 0, kW, s, false));
    }

    const QByteArray page = ReadBytes(WebFolder() + QStringLiteral("/Web.html"));
    EXPECT_TRUE(page.contains(" <font size=\"6\" color=\"#cfcfcf\"> &lt;Bergsee &amp; See&gt; - Jana</br>\n"));
    EXPECT_TRUE(page.contains("<img src=\"ImageSequence/0013.jpg\" id=\"FP13\"/></div>\n"));
    EXPECT_TRUE(page.contains(" <font size=\"4\" color=\"#cfcfcf\">Sat Dec 19 2026, 20:30:29</font></br></br>\n"));
}

// Two exports within one second name the same folder: the second replaces
// the files of the first.
// The options' results folder is where both dialogs start.
TEST_F(AnimExportTest, TheDialogsStartInTheResultsFolder)
{
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Out.path());
    for (bool video : {false, true}) {
        QString start;
        TestModal::CShownWindows<QFileDialog> dialog([&start](QFileDialog &d) {
            start = d.directory().absolutePath();
            d.reject();
        }, TestModal::eFirst);
        if (video)
            RunVideoExport();
        else
            RunWebExport();
        EXPECT_EQ(dialog.Shown(), 1);
        EXPECT_EQ(start, QDir(m_Out.path()).absolutePath()) << video;
    }
    EXPECT_TRUE(FilesBelow(m_Out.path()).isEmpty());
}

// Two exports within one second each get a folder of their own, the second
// one's named with "_2"; a third that fails removes its own frames only.
TEST_F(AnimExportTest, WebExportsInOneSecondEachGetAFolderOfTheirOwn)
{
    for (const char *title : {"erste", "zweite", "dritte"}) {
        const bool fails = QLatin1String(title) == QLatin1String("dritte");
        OrvMainWindow::SetImageWriteFault(fails ? &FailFrameFive : nullptr);
        TestModal::CShownWindows<QFileDialog> folder(Choose(m_Out.path()), TestModal::eFirst);
        TestModal::CShownWindows<CCropWindow> crop(
            [](CCropWindow &window) { window.findChild<QPushButton *>(QStringLiteral("accept"))->click(); }, TestModal::eFirst);
        TestModal::CShownWindows<QMessageBox> box([](QMessageBox &b) { b.accept(); }, TestModal::eFirst);
        RunWebExport(QString::fromLatin1(title));
        ASSERT_EQ(crop.Shown(), 1);
        EXPECT_EQ(box.Shown(), fails ? 1 : 0);
    }
    OrvMainWindow::SetImageWriteFault(nullptr);
    EXPECT_EQ(QDir(m_Out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({QFileInfo(WebFolder()).fileName(), QFileInfo(WebFolder()).fileName() + QStringLiteral("_2")}));
    EXPECT_EQ(FilesBelow(m_Out.path()).size(), 2 * 15);
    EXPECT_TRUE(ReadBytes(WebFolder() + QStringLiteral("/Web.html")).contains("> erste - Jana</br>"));
    EXPECT_TRUE(ReadBytes(WebFolder() + QStringLiteral("_2/Web.html")).contains("> zweite - Jana</br>"));
    ASSERT_EQ(m_Opened.size(), 2u);
    EXPECT_EQ(m_Opened[1], QUrl::fromLocalFile(WebFolder() + QStringLiteral("_2/Web.html")));
}

// What a killed video export leaves, its frame folder in the per-user folder
// and the staged movie beside the target, goes at the next start; nothing
// else of that look does: a folder of another name, a link named like a frame
// folder, another file's staging, the finished movie.
TEST_F(AnimExportTest, TheNextStartRemovesWhatAKilledVideoExportLeft)
{
    const QString user = m_pWindow->m_strUserPath;
    const QString frames = user + QStringLiteral("video-Ab12Cd");
    const QString movie = m_Out.filePath(QStringLiteral("animation.mov"));
    ASSERT_TRUE(QDir().mkpath(frames));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(PutFile(frames + QLatin1Char('/') + CWebAnimPage::FrameName(i), "jpeg"));
    ASSERT_TRUE(AnimStaging::NoteMovie(frames, movie));
    const QStringList left = {movie + QStringLiteral(".Xy34Zw.part"), frames};
    // Others' files of a like look.
    const QString outside = m_Out.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(PutFile(outside + QStringLiteral("/0000.jpg"), "the user's"));
    const QStringList kept = {movie, m_Out.filePath(QStringLiteral("other.mov.Qr56St.part")),
                              user + QStringLiteral("video-notours"), user + QStringLiteral("video-Link99"),
                              outside + QStringLiteral("/0000.jpg")};
    ASSERT_TRUE(PutFile(movie, "the finished movie"));
    ASSERT_TRUE(PutFile(left[0], "half a movie"));
    ASSERT_TRUE(PutFile(kept[1], "another export's"));
    ASSERT_TRUE(QDir().mkpath(kept[2]));
    ASSERT_TRUE(QFile::link(outside, kept[3]));
    // Written by a run that is over.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &file : {left[0], kept[1]}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(earlier, QFileDevice::FileModificationTime));
    }

    m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    for (const QString &path : left)
        EXPECT_FALSE(FileEntries::Exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(FileEntries::Exists(path)) << path.toStdString();
    EXPECT_EQ(ReadBytes(movie), QByteArray("the finished movie"));
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/0000.jpg")), QByteArray("the user's"));
}

TEST_F(AnimExportTest, CancellingTheFolderDialogOrTheCropWindowCreatesNothing)
{
    const int before = Counter("m_iWebAnimCreated");
    {
        TestModal::CShownWindows<QFileDialog> folder([](QFileDialog &dialog) { dialog.reject(); }, TestModal::eFirst);
        TestModal::CShownWindows<CCropWindow> crop([](CCropWindow &window) { window.reject(); }, TestModal::eFirst);
        RunWebExport();
        EXPECT_EQ(folder.Shown(), 1);
        EXPECT_EQ(crop.Shown(), 0);
    }
    {
        TestModal::CShownWindows<QFileDialog> folder(Choose(m_Out.path()), TestModal::eFirst);
        TestModal::CShownWindows<CCropWindow> crop([](CCropWindow &window) {
            window.findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        }, TestModal::eFirst);
        RunWebExport();
        EXPECT_EQ(crop.Shown(), 1);
    }
    EXPECT_TRUE(FilesBelow(m_Out.path()).isEmpty());
    EXPECT_TRUE(QDir(m_Out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(Counter("m_iWebAnimCreated"), before);
    EXPECT_TRUE(m_Opened.empty());
}

// A frame that cannot be written or a page the disk has no room for: the
// message names it, the frames written so far and the folders are gone,
// nothing is opened.
TEST_F(AnimExportTest, AFailedWebExportLeavesNothingBehind)
{
    struct SRow
    {
        const char *name;
        bool frameFails;
        const char *named;
    };
    for (const SRow &row : {SRow{"frame 5", true, "0005.jpg"}, SRow{"page", false, "Web.html"}}) {
        SCOPED_TRACE(row.name);
        OrvMainWindow::SetImageWriteFault(row.frameFails ? &FailFrameFive : nullptr);
        TestModal::CShownWindows<QFileDialog> folder(Choose(m_Out.path()), TestModal::eFirst);
        TestModal::CShownWindows<CCropWindow> crop(
            [](CCropWindow &window) { window.findChild<QPushButton *>(QStringLiteral("accept"))->click(); }, TestModal::eFirst);
        QString message;
        TestModal::CShownWindows<QMessageBox> box([&message](QMessageBox &b) {
            message = b.text();
            b.accept();
        }, TestModal::eFirst);
        if (row.frameFails) {
            RunWebExport();
        } else {
            const auto full = CStagedFileFault::DiskFull(0, QStringLiteral("Web.html"));
            RunWebExport();
        }
        EXPECT_EQ(box.Shown(), 1);
        EXPECT_TRUE(message.contains(QLatin1String(row.named))) << message.toStdString();
        EXPECT_TRUE(FilesBelow(m_Out.path()).isEmpty()) << FilesBelow(m_Out.path()).join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(WebFolder()));
        EXPECT_TRUE(m_Opened.empty());
    }
}

// The save dialog proposes the date-stamped name with the QuickTime filter;
// the movie holds the 14 frames, each an 800 x 600 JPEG, and is opened.
TEST_F(AnimExportTest, TheVideoExportWritesAMovieOfTheFourteenFrames)
{
    QStringList filters;
    QString start;
    TestModal::CShownWindows<QFileDialog> save([this, &filters, &start](QFileDialog &dialog) {
        filters = dialog.nameFilters();
        start = dialog.directory().absolutePath();
        TestModal::TypeFileNameAndAccept(dialog, m_Out.filePath(QStringLiteral("clip")));
    }, TestModal::eFirst);
    const int before = Counter("m_iVideoCreated");
    RunVideoExport();
    ASSERT_EQ(save.Shown(), 1);
    EXPECT_EQ(save.Title(), QStringLiteral("Video speichern"));
    EXPECT_EQ(save.Proposed(), Product() + QStringLiteral("_20261219_203029"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Quicktime (*.mov)")});
    // Nothing remembered and no results folder: the home folder, not "/".
    EXPECT_EQ(start, QDir(QDir::homePath()).absolutePath());
    EXPECT_EQ(Counter("m_iVideoCreated"), before + 1);

    const QString moviePath = m_Out.filePath(QStringLiteral("clip.mov"));
    EXPECT_EQ(FilesBelow(m_Out.path()), QStringList{moviePath});
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QUrl::fromLocalFile(moviePath));

    const QByteArray movie = ReadBytes(moviePath);
    std::vector<MovAtoms::SAtom> top;
    ASSERT_TRUE(MovAtoms::Parse(movie, 0, movie.size(), top));
    ASSERT_EQ(top.size(), 4u);
    MovAtoms::SAtom root;
    root.children = top;
    const MovAtoms::SAtom *stsz = root.Find("moov/trak/mdia/minf/stbl/stsz");
    ASSERT_NE(stsz, nullptr);
    ASSERT_EQ(MovAtoms::U32(movie, stsz->offset + 16), 14u);
    qint64 at = 36;
    // 320 x 240 becomes 800 x 600 filling the canvas; the picture shows the
    // central 94 %.
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const quint32 size = MovAtoms::U32(movie, stsz->offset + 20 + 4 * i);
        const CBitmap frame = DecodeJpeg(movie.mid(at, size));
        at += size;
        ASSERT_TRUE(frame);
        ASSERT_EQ(FreeImage_GetWidth(frame.get()), 800u);
        ASSERT_EQ(FreeImage_GetHeight(frame.get()), 600u);
        // The caption sits at the bottom: the check looks at the middle row.
        const float s = float(kSplits320[i]);
        const int split = int((s - 0.03f * kW) / (0.94f * kW) * 800.0f);
        EXPECT_TRUE(ShowsSplit(frame.get(), 0, 800, std::clamp(split, 0, 800), i <= 4));
    }
    EXPECT_EQ(at, top[3].offset);

    // Where ffprobe is installed, it must see 14 frames of Motion-JPEG.
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (!ffprobe.isEmpty()) {
        QProcess probe;
        probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                              QStringLiteral("-show_entries"),
                              QStringLiteral("stream=codec_name,width,height,duration,nb_read_frames"),
                              QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), moviePath});
        ASSERT_TRUE(probe.waitForFinished(30000));
        const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
        EXPECT_TRUE(lines.contains("codec_name=mjpeg")) << lines.join(' ').toStdString();
        EXPECT_TRUE(lines.contains("width=800"));
        EXPECT_TRUE(lines.contains("height=600"));
        // One frame a second: the media lasts as long as the movie says.
        EXPECT_TRUE(lines.contains("duration=14.000000"));
        EXPECT_TRUE(lines.contains("nb_read_frames=14"));
    }

    // Nothing of the frames stays in the per-user folder.
    for (const QString &file : FilesBelow(m_pWindow->m_strUserPath))
        EXPECT_FALSE(file.endsWith(QLatin1String(".jpg")) || file.contains(QLatin1String("video-"))) << file.toStdString();
}

// Progress climbs by 0.995 / 14 a frame and stands at 0.995 while the movie
// is written; the window's title is the export's.
TEST_F(AnimExportTest, ProgressClimbsWithTheFramesAndEndsAfterTheMovie)
{
    g_FrameProgress.clear();
    OrvMainWindow::SetImageWriteFault(&NoteProgress);
    float atMovie = -1.0f;
    QString title;
    TestModal::CShownWindows<QFileDialog> save(Choose(m_Out.filePath(QStringLiteral("clip.mov"))), TestModal::eFirst);
    {
        const auto staged = CStagedFileFault::ChangeStaged(
            [&atMovie, &title](const QString &) {
                atMovie = AnimProgress();
                OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
                title = progress && progress->Window() ? progress->Window()->windowTitle() : QString();
            },
            QStringLiteral(".mov"));
        RunVideoExport();
    }
    // Frames 6 to 9 repeat frame 5 and are not written again.
    const std::vector<int> written = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13};
    ASSERT_EQ(g_FrameProgress.size(), written.size());
    for (size_t k = 0; k < written.size(); ++k)
        EXPECT_NEAR(g_FrameProgress[k], written[k] / 14.0f * 0.995f, 1e-5f) << "frame " << written[k];
    EXPECT_NEAR(atMovie, 0.995f, 1e-5f);
    EXPECT_TRUE(title.contains(QLatin1String("Video"))) << title.toStdString();
    EXPECT_TRUE(QFileInfo(m_Out.filePath(QStringLiteral("clip.mov"))).isFile());
    EXPECT_EQ(OrvProgressThread::s_pInstance.load(), nullptr) << "the progress window went with the export";
}

TEST_F(AnimExportTest, MoviePathsEndInMov)
{
    EXPECT_EQ(OrvMainWindow::MoviePath(QStringLiteral("/a/b.MOV")), QStringLiteral("/a/b.MOV"));
    EXPECT_EQ(OrvMainWindow::MoviePath(QStringLiteral("/a/b")), QStringLiteral("/a/b.mov"));
    EXPECT_EQ(OrvMainWindow::MoviePath(QStringLiteral("/a/b.mp4")), QStringLiteral("/a/b.mp4.mov"));
}

// A frame that cannot be written, or a disk with no room for the movie: a
// message naming it, no movie (no staged part of it either), nothing opened,
// no frame left in the per-user folder.
TEST_F(AnimExportTest, AFailedVideoExportLeavesNoMovie)
{
    struct SRow
    {
        const char *name;
        bool frameFails;
        const char *named;
    };
    for (const SRow &row : {SRow{"frame 5", true, "0005.jpg"}, SRow{"disk full", false, "clip.mov"}}) {
        SCOPED_TRACE(row.name);
        OrvMainWindow::SetImageWriteFault(row.frameFails ? &FailFrameFive : nullptr);
        TestModal::CShownWindows<QFileDialog> save(Choose(m_Out.filePath(QStringLiteral("clip.mov"))), TestModal::eFirst);
        QString message;
        TestModal::CShownWindows<QMessageBox> box([&message](QMessageBox &b) {
            message = b.text();
            b.accept();
        }, TestModal::eFirst);
        if (row.frameFails) {
            RunVideoExport();
        } else {
            const auto full = CStagedFileFault::DiskFull(0, QStringLiteral(".mov"));
            RunVideoExport();
        }
        EXPECT_EQ(box.Shown(), 1);
        EXPECT_TRUE(message.contains(QLatin1String(row.named))) << message.toStdString();
        EXPECT_TRUE(FilesBelow(m_Out.path()).isEmpty()) << FilesBelow(m_Out.path()).join(' ').toStdString();
        EXPECT_TRUE(m_Opened.empty());
        for (const QString &file : FilesBelow(m_pWindow->m_strUserPath))
            EXPECT_FALSE(file.endsWith(QLatin1String(".jpg"))) << file.toStdString();
    }
}

// Without a document, or with a result of another size than the source,
// both exports say so before any dialog.
TEST_F(AnimExportTest, WithoutMatchingPicturesAMessageComesBeforeAnyDialog)
{
    struct SRow
    {
        const char *name;
        bool video;
        bool closeDocument;
    };
    for (const SRow &row : {SRow{"web, no document", false, true}, SRow{"video, no document", true, true},
                            SRow{"web, other size", false, false}, SRow{"video, other size", true, false}}) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH));
        if (row.closeDocument) {
            delete std::exchange(m_pWindow->m_pExposureSeries, nullptr);
        } else {
            // The series merged again at another size than the shown result.
            ASSERT_NO_FATAL_FAILURE(OpenDocument(kW / 2, kH));
        }
        int rw = 0, rh = 0, sw = 0, sh = 0;
        const bool result = m_pWindow->GetActualResultBuffer(&rw, &rh) != nullptr;
        m_pWindow->GetActualHDRBuffer(&sw, &sh);
        ASSERT_TRUE(row.closeDocument || (result && QSize(rw, rh) != QSize(sw, sh)));
        TestModal::CShownWindows<QFileDialog> dialog([](QFileDialog &d) { d.reject(); }, TestModal::eFirst);
        TestModal::CShownWindows<QMessageBox> box([](QMessageBox &b) { b.accept(); }, TestModal::eFirst);
        if (row.video)
            RunVideoExport();
        else
            RunWebExport();
        EXPECT_EQ(box.Shown(), 1);
        EXPECT_EQ(dialog.Shown(), 0);
        EXPECT_TRUE(m_Opened.empty());
    }
}

// An export asked for while a computation runs says so, before any dialog,
// and writes nothing; once the computation has ended it runs.
TEST_F(AnimExportTest, AnExportWhileTheEngineIsBusySaysSo)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH));
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video" : "web");
        TestModal::CShownWindows<QFileDialog> dialog([](QFileDialog &d) { d.reject(); }, TestModal::eFirst);
        QString text;
        TestModal::CShownWindows<QMessageBox> box(
            [&text](QMessageBox &b) {
                text = b.text();
                b.accept();
            },
            TestModal::eFirst);
        {
            CEngineGuard::CScope busy(*m_pWindow->EngineGuard());
            if (video)
                RunVideoExport();
            else
                RunWebExport();
        }
        EXPECT_EQ(box.Shown(), 1);
        EXPECT_TRUE(text.contains(QStringLiteral("laufende Berechnung"))) << text.toStdString();
        EXPECT_EQ(dialog.Shown(), 0);
        EXPECT_TRUE(FilesBelow(m_Out.path()).isEmpty());
    }
    // Not busy: the folder dialog comes.
    TestModal::CShownWindows<QFileDialog> dialog([](QFileDialog &d) { d.reject(); }, TestModal::eFirst);
    RunWebExport();
    EXPECT_EQ(dialog.Shown(), 1);
}

// The post-processing dock's panel, shown by the test (the program keeps it
// hidden): its save button runs the folder dialog and the crop window,
// answered through their own buttons, and the page and frames are written;
// the video slot writes the movie. Each counter counts once.
TEST_F(AnimExportTest, ThePanelsButtonAndTheVideoSlotRunTheExports)
{
    OrvPostProcessingDockWidget *dock = m_pWindow->m_pPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    m_pWindow->show();
    dock->show();
    dock->m_pWebAnimGroupBox->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dock->m_pWebAnimSaveButton->isVisible());
    ASSERT_TRUE(dock->m_pWebAnimSaveButton->isEnabled());
    dock->m_pWebAnimTitleEdit->setText(QStringLiteral("Bergsee"));
    dock->m_pWebAnimAuthorEdit->setText(QStringLiteral("Jana"));
    const int web = Counter("m_iWebAnimCreated");
    const int video = Counter("m_iVideoCreated");

    {
        TestModal::CShownWindows<QFileDialog> folder(Choose(m_Out.path()), TestModal::eFirst);
        TestModal::CShownWindows<CCropWindow> crop(
            [](CCropWindow &window) { window.findChild<QPushButton *>(QStringLiteral("accept"))->click(); }, TestModal::eFirst);
        TestInput::SendMouse(dock->m_pWebAnimSaveButton, QEvent::MouseButtonPress, QPoint(10, 10));
        TestInput::SendMouse(dock->m_pWebAnimSaveButton, QEvent::MouseButtonRelease, QPoint(10, 10));
        EXPECT_EQ(folder.Shown(), 1);
        EXPECT_EQ(crop.Shown(), 1);
    }
    EXPECT_EQ(FilesBelow(WebFolder()).size(), 15);
    EXPECT_TRUE(ReadBytes(WebFolder() + QStringLiteral("/Web.html")).contains("> Bergsee - Jana</br>"));
    {
        TestModal::CShownWindows<QFileDialog> save(Choose(m_Out.filePath(QStringLiteral("panel.mov"))), TestModal::eFirst);
        dock->webAnimVideoSaveButtonClicked();
        EXPECT_EQ(save.Shown(), 1);
    }
    EXPECT_TRUE(QFileInfo(m_Out.filePath(QStringLiteral("panel.mov"))).isFile());
    EXPECT_EQ(m_Opened.size(), 2u);
    EXPECT_EQ(Counter("m_iWebAnimCreated"), web + 1);
    EXPECT_EQ(Counter("m_iVideoCreated"), video + 1);
}

} // namespace
