// The presets dock's gallery after opening the photo: every shown preset
// selected, computed by the main window and written as a JPEG of quality
// 100, the master picture first, then the page. The folder dialog is
// answered by a timer, which adds a few milliseconds per run.
//
// BM_Gallery/0: in preview mode (the 1224 x 816 preview), BM_Gallery/1: at
// full size (the 24 MP photo). The counter "per_preset" is the run's time
// divided by the number of presets (the master picture and the page
// included); "threads" the engine's thread count (the machine's cores).

#include "helper/options.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

// Takes the page the desktop would open, so that no browser starts.
class CGalleryPageSink : public QObject
{
    Q_OBJECT

public slots:
    void Open(const QUrl &) {}
};

namespace
{
// Shows the presets dock past the window's modes, which keep it hidden:
// the gallery renders the tiles the dock shows.
OrvPresetsDockWidget &ShownPresetsDock(OrvMainWindow &window)
{
    OrvPresetsDockWidget &dock = *window.m_pPresetsDockWidget;
    QObject::disconnect(&dock, &QDockWidget::visibilityChanged, &window, nullptr);
    dock.show();
    dock.ReLayout();
    QCoreApplication::processEvents();
    return dock;
}

void BM_Gallery(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    OrvPresetsDockWidget &dock = ShownPresetsDock(window);
    const bool fullSize = state.range(0) != 0;
    COptions::getInstance()->m_bUsePreviewBuffers = !fullSize;
    // The question whether to work at preview size is answered "Nein".
    OrvPresetsDockWidget::SetMessageHook([](QMessageBox::Icon, const QString &, const QString &) { return false; });
    // The page is not opened.
    CGalleryPageSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Open");

    int presets = 0;
    for (int k = 0; k < dock.GetPresetGroupBoxCount(); ++k)
        presets += dock.GetPresetGroupBox(k)->isVisible() ? 1 : 0;
    if (presets == 0) {
        state.SkipWithError("no preset shown");
        return;
    }

    const QString out = BenchFolder().filePath(QStringLiteral("gallery"));
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [out] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                name->setText(out);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        }
    });
    answer.start(1);

    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        dock.galleryButtonClicked();
    }
    answer.stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    OrvPresetsDockWidget::SetMessageHook({});
    COptions::getInstance()->m_bUsePreviewBuffers = true;
    state.counters["presets"] = presets;
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.counters["per_preset"] =
        benchmark::Counter(static_cast<double>(presets), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_Gallery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

#include "bench_presetgallery.moc"
