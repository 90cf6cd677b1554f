#pragma once
// The main window of the window benchmarks: offscreen, with the engine
// started on all cores (CPU road, kernel output off) and HOME in the
// benchmark's temporary folder. Made once per process; the application and
// the window live until the process ends, since their teardown after main
// would race the engine's threads.

#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"

#include "tools/imagefile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <functional>

// prepare runs once after the engine has started, before the window exists.
inline OrvMainWindow *MakeBenchWindow(const QString &home, const std::function<void()> &prepare = {})
{
    static int argc = 1;
    static char name[] = "acutix-bench";
    static char *argv[] = {name, nullptr};
    // An offscreen platform with options (a screen of a given size) is kept.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home));
    new QApplication(argc, argv);
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    if (prepare)
        prepare();
    // A benchmark that opens the photo again discards the changed one
    // unsaved, as after "Nein".
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    return new OrvMainWindow(-1, QString(), QStringLiteral("Linux (x64 Client)"));
}

// The engine's thread count for as long as it lives; the previous one comes
// back afterwards.
class CThreads
{
public:
    explicit CThreads(int threads) : m_iSaved(MP_UI_GetIdealThreadCount()) { MP_UI_SetIdealThreadCount(threads); }
    ~CThreads() { MP_UI_SetIdealThreadCount(m_iSaved); }

private:
    int m_iSaved;
};

// The benchmark's temporary folder, removed when the process ends.
inline QTemporaryDir &BenchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// The photo of the benchmarks: ACUTIX_BENCH_PHOTO when set (the peers' 24 MP
// TIFF), else a 6000 x 4000 test picture written once into BenchFolder.
inline QString BenchPhotoPath()
{
    static QString path;
    if (path.isEmpty()) {
        if (const char *photo = std::getenv("ACUTIX_BENCH_PHOTO"))
            path = QString::fromLocal8Bit(photo);
        else {
            path = BenchFolder().filePath(QStringLiteral("photo.tif"));
            SaveToolPicture(path.toLocal8Bit().constData(), MakeToolTestPicture(6000, 4000));
        }
    }
    return path;
}

// The bench window, made once with the engine's operators registered, shown
// at 1600 x 1000 with the benchmark photo opened.
inline OrvMainWindow &BenchWindowWithPhoto()
{
    static OrvMainWindow *window = nullptr;
    if (!window) {
        window = MakeBenchWindow(BenchFolder().path(), [] { MP_RegisterEngineOperators(); });
        window->resize(1600, 1000);
        window->show();
        window->loadImage(BenchPhotoPath());
        QCoreApplication::processEvents();
    }
    return *window;
}
