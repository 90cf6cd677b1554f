// acutix-batchkilltrial: the main window with its batch window, run over a
// trial folder the way a photographer runs a batch, to be killed while it
// writes; then started once more to look at what the target folder holds.
// test_batchkilltrial.cpp (and its long form, batchkilltrials.sh) drives it.
//
//   acutix-batchkilltrial FOLDER run EXTENSION [pause:N]
//   acutix-batchkilltrial FOLDER check EXTENSION
//
// FOLDER holds "home" (HOME, with the per-user folder), "source" (the
// pictures, written by the test) and "target", which holds the user's own
// files before the first run. run opens the batch window (in the 32-bit mode
// for a float EXTENSION), loads the source, starts the batch into the target
// with the format of EXTENSION, says "KILLTRIAL ready" and, once the run has
// ended, "KILLTRIAL done saved S failed F ms T" (T the run's length). With
// pause:N it is killed when the N-th result is written completely and not
// yet under its name: it says "KILLTRIAL paused" and ends itself with
// SIGKILL.
//
// check is the next start: the main window is built (which settles what a
// killed run left), and the target folder must hold the user's files as
// they were, complete results under the rows' names and nothing else: no
// staged file, no empty file, no journal of the run. It says "KILLTRIAL
// check ok results R" or "KILLTRIAL check failed: ..." and exits with 0 or 1.

#include "app/batch/orvbatchoutput.h"
#include "app/batch/orvbatchwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "helper/helper_utils.h"
#include "tests/app/batch/batchwait.h"
#include "tests/app/mainwindow/programdriver.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

#ifndef ACUTIX_BATCHKILLTRIAL_INSTALLATION_DIR
#error "ACUTIX_BATCHKILLTRIAL_INSTALLATION_DIR must name the build tree's installation folder"
#endif

namespace
{
using batchfixtures::WaitFor;

// What the user's files in the target hold; the test writes them.
const QByteArray kUsersContent = "user's own file";

void Say(const QString &line)
{
    const QByteArray text = "KILLTRIAL " + line.toUtf8() + '\n';
    if (::write(STDERR_FILENO, text.constData(), static_cast<size_t>(text.size())) != text.size())
        std::_Exit(2);
}

int Usage()
{
    std::fprintf(stderr, "usage: acutix-batchkilltrial FOLDER run EXTENSION [pause:N] | FOLDER check EXTENSION\n");
    return 2;
}

bool Float(const QString &extension)
{
    return extension == QLatin1String(".hdr") || extension == QLatin1String(".exr") ||
           extension == QLatin1String(".tif32") || extension == QLatin1String(".pfm");
}

// The ending files of the format are written under.
QString WrittenEnding(const QString &extension)
{
    return extension == QLatin1String(".tif32") ? QStringLiteral(".tif") : extension;
}

std::atomic<int> g_writes{0};
int g_pauseAt = 0;

// The image writer's fault hook: asked when a result is written completely,
// before it takes its name.
bool PauseAtWrite(const QString &, const QString &)
{
    if (++g_writes == g_pauseAt) {
        // The kill at this very step: the driver ends itself as SIGKILL
        // from outside would end it.
        Say(QStringLiteral("paused"));
        ::raise(SIGKILL);
    }
    return false;
}

int Run(const QString &root, const QString &extension)
{
    OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
    OrvBatchWindow *batch = window.m_pBatchWindow;
    if (!batch)
        return 2;
    if (g_pauseAt > 0)
        OrvMainWindow::SetImageWriteFault(&PauseAtWrite);
    batch->setWindowMode(0);
    batch->setHDRMode(Float(extension) ? 1 : 0);
    batch->show();
    batch->SourceLineEdit()->setText(root + QStringLiteral("/source"));
    const auto loaded = [batch] { return !batch->IsLoading() && batch->PreviewsReady(); };
    if (!WaitFor(loaded, 120000))
        return 2;
    batch->TargetLineEdit()->setText(root + QStringLiteral("/target"));
    const int format = batch->FormatComboBox()->findData(extension);
    if (format < 0)
        return 2;
    batch->FormatComboBox()->setCurrentIndex(format);
    Say(QStringLiteral("ready"));
    QElapsedTimer run;
    run.start();
    batch->StartButton()->click();
    if (!WaitFor([batch] { return !batch->ProcessThread() && !batch->ProgressThread(); }, 300000))
        return 2;
    Say(QStringLiteral("done saved %1 failed %2 ms %3")
            .arg(batch->SavedFiles().size())
            .arg(batch->FailedFiles().size())
            .arg(run.elapsed()));
    batch->reject();
    return 0;
}

// A result file that holds its whole picture.
bool Complete(const QString &path, const QSize &size)
{
    const QByteArray name = QFile::encodeName(path);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData());
    FIBITMAP *bitmap = format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, name.constData());
    if (!bitmap)
        return false;
    const bool whole = int(FreeImage_GetWidth(bitmap)) == size.width() && int(FreeImage_GetHeight(bitmap)) == size.height();
    FreeImage_Unload(bitmap);
    return whole;
}

int Check(const QString &root, const QString &extension)
{
    {
        // The start as the program makes it; the window closes again.
        OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
    }
    const QString ending = WrittenEnding(extension);
    const QDir source(root + QStringLiteral("/source"));
    QStringList titles;
    for (const QString &name : source.entryList(QDir::Files))
        titles << QString(name).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QDir target(root + QStringLiteral("/target"));
    int results = 0;
    QStringList wrong;
    for (const QFileInfo &entry : target.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".part"))) {
            wrong << name + QStringLiteral(" (staged)");
            continue;
        }
        if (!entry.isFile() || entry.isSymLink()) {
            wrong << name + QStringLiteral(" (no plain file)");
            continue;
        }
        if (entry.size() == 0) {
            wrong << name + QStringLiteral(" (empty)");
            continue;
        }
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == kUsersContent)
            continue; // the user's, as it was
        static const QRegularExpression counted(QStringLiteral("^(.+?)(?:_[0-9]+)?$"));
        const QString stem = name.endsWith(ending) ? name.chopped(ending.size()) : QString();
        const QRegularExpressionMatch match = counted.match(stem);
        if (stem.isEmpty() || !match.hasMatch() || (!titles.contains(stem) && !titles.contains(match.captured(1)))) {
            wrong << name + QStringLiteral(" (no result name)");
            continue;
        }
        if (!Complete(entry.filePath(), QSize(600, 500))) {
            wrong << name + QStringLiteral(" (not complete)");
            continue;
        }
        ++results;
    }
    if (QFileInfo::exists(BatchOutput::JournalPath(Helper::UserFolder())))
        wrong << QStringLiteral("the run's journal");
    if (!wrong.isEmpty()) {
        Say(QStringLiteral("check failed: ") + wrong.join(QStringLiteral(", ")));
        return 1;
    }
    Say(QStringLiteral("check ok results %1").arg(results));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return Usage();
    const QString root = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString extension = QString::fromLocal8Bit(argv[3]);
    if (mode != QLatin1String("run") && mode != QLatin1String("check"))
        return Usage();
    for (int i = 4; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        bool ok = false;
        if (option.startsWith(QLatin1String("pause:")))
            g_pauseAt = option.mid(6).toInt(&ok);
        if (!ok || g_pauseAt < 1)
            return Usage();
    }
    if (!QDir().mkpath(root + QStringLiteral("/home")))
        return 2;
    UseOwnHome(root + QStringLiteral("/home"));
    QApplication application(argc, argv);
    OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_BATCHKILLTRIAL_INSTALLATION_DIR "/settings/"));
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    return mode == QLatin1String("run") ? Run(root, extension) : Check(root, extension);
}
