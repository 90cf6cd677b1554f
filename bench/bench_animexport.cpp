// The two animation exports of the main window on the opened 24 MP photo at
// full size: 14 before/after frames scaled and written as JPEG files, then the
// QuickTime movie (800 x 600) or the web page with its frames (1280 x 853).
// Each export runs as the user starts it, with its dialogs answered at once
// by a timer (about 10 ms of each iteration) and the desktop's opening
// replaced by nothing.
//   Arg: threads (1, 8, or 0 for all).
// Counters: threads, frames written, MB written.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture.

#include "app/crop/orvcropwindow.h"
#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "bench/benchwindow.h"
#include "tools/dialoganswers.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "model/export/animframes.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

namespace
{

OrvMainWindow &Window()
{
    static OrvMainWindow *window = nullptr;
    if (!window) {
        window = MakeBenchWindow(BenchFolder().path(), [] {
            MP_RegisterEngineOperators();
            OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/"));
        });
        OrvMainWindow::SetAnimOpener([](const QUrl &) { return true; });
    }
    return *window;
}

// The photo opened at full size, its result computed.
bool OpenPhoto(OrvMainWindow &window)
{
    if (window.m_pExposureSeries)
        return true;
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    window.loadImage(BenchPhotoPath());
    QCoreApplication::processEvents();
    int rw = 0, rh = 0, sw = 0, sh = 0;
    return window.GetActualResultBuffer(&rw, &rh) && window.GetActualHDRBuffer(&sw, &sh) && rw == sw && rh == sh &&
           sw >= 6000;
}

double MegabytesBelow(const QString &folder, int *files)
{
    qint64 bytes = 0;
    *files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        bytes += QFileInfo(it.next()).size();
        ++*files;
    }
    return double(bytes) / 1e6;
}

void RunExport(benchmark::State &state, bool video)
{
    OrvMainWindow &window = Window();
    if (!OpenPhoto(window)) {
        state.SkipWithError("the photo did not open at full size");
        return;
    }
    const int threads = state.range(0) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
    MP_UI_SetIdealThreadCount(threads);
    QTemporaryDir out(BenchFolder().filePath(QStringLiteral("anim-XXXXXX")));
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration its own moment, so the web export makes a new folder.
        const QDateTime moment = QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)).addSecs(++iteration);
        CAnimFrames::SetClock([moment] { return moment; });
        const QString target = video ? out.filePath(QStringLiteral("clip%1.mov").arg(iteration)) : out.path();
        const CDialogAnswers answerer(target);
        state.ResumeTiming();
        if (video)
            window.CalcVideoAnim(false, 80, 0, 0, 0, 0, 0, QStringLiteral("Jana"), QStringLiteral("Bergsee"));
        else
            window.CalcWebAnim(false, 80, 0, 0, 0, 0, 0, QStringLiteral("Jana"), QStringLiteral("Bergsee"));
    }
    CAnimFrames::SetClock({});
    int files = 0;
    const double megabytes = MegabytesBelow(out.path(), &files);
    if (files == 0)
        state.SkipWithError("nothing was written");
    state.counters["threads"] = threads;
    state.counters["files"] = double(files) / iteration;
    state.counters["MB"] = megabytes / iteration;
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}

void BM_VideoExport(benchmark::State &state) { RunExport(state, true); }
void BM_WebExport(benchmark::State &state) { RunExport(state, false); }

BENCHMARK(BM_VideoExport)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WebExport)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
