// The three waits a photographer feels, through the real main window:
//   Open      opening the photo until the first processed preview is shown
//             (loading, the series, the selected preset's chain on the preview);
//   Slider    one post-processing slider change until the preview is updated
//             (real-time mode: the default preset's chain on the preview);
//   SliderMagnifierPOI the same with the point of interest on (moved off the
//             centre with its picker) and the magnifier placed on the
//             picture, both redrawn after every computation;
//   SliderSecondPhoto  the same after the user switched preview mode on and
//             opened the next photo (the mode the user chose carries over);
//   SaveTiff  "Ergebnisbild speichern..." as 16-bit TIFF with the full-size
//             recompute the save offers, until the file is in place.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture written once as a TIFF.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tools/imagefile.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

int g_iMainComputations = 0;
int g_iTileComputations = 0;

OrvMainWindow &Window()
{
    static OrvMainWindow *window = nullptr;
    if (!window) {
        window = MakeBenchWindow(BenchFolder().path(), [] {
            MP_RegisterEngineOperators();
            OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/"));
        });
        window->resize(1600, 1000);
        window->show();
        OrvMainWindow::SetComputationObserver([](OrvMainWindow::EComputation kind, CPostProcessing *) {
            if (kind == OrvMainWindow::EComputation::eMAIN)
                ++g_iMainComputations;
            else if (kind == OrvMainWindow::EComputation::eTILE)
                ++g_iTileComputations;
        });
        OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    }
    return *window;
}

// Opens the photo as the user does and waits until its first processed
// preview has been handed to the view.
bool OpenPhoto(OrvMainWindow &window)
{
    const int before = g_iMainComputations;
    window.loadImage(BenchPhotoPath());
    QCoreApplication::processEvents();
    return window.m_pExposureSeries && g_iMainComputations > before;
}

void BM_Open(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    for (auto _ : state) {
        state.PauseTiming();
        window.newProject();
        // The user works in preview mode, which the next photo keeps.
        window.previewModeToggled(true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!OpenPhoto(window)) {
            state.SkipWithError("the photo did not open to a processed preview");
            break;
        }
    }
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Lets the presets dock finish its tiles, which it renders on a timer after
// opening, so that they are not counted into the next measurement.
void SettleTiles()
{
    QElapsedTimer quiet;
    quiet.start();
    int tiles = g_iTileComputations;
    while (quiet.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        if (g_iTileComputations != tiles) {
            tiles = g_iTileComputations;
            quiet.restart();
        }
    }
}

// Moves the brightness slider back and forth, one preview computation a move.
void TimeSliderChanges(benchmark::State &state, OrvMainWindow &window)
{
    OrvSlider *slider = window.m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider;
    int value = 60;
    for (auto _ : state) {
        const int before = g_iMainComputations;
        value = value == 60 ? 70 : 60;
        slider->InnerSlider()->setValue(value);
        QCoreApplication::processEvents();
        if (g_iMainComputations != before + 1) {
            state.SkipWithError("a slider change did not compute the preview once");
            break;
        }
    }
}

void BM_Slider(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries && !OpenPhoto(window)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    SettleTiles();
    TimeSliderChanges(state, window);
}
BENCHMARK(BM_Slider)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SliderMagnifierPOI(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries && !OpenPhoto(window)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    // As the user does: the point on with its button, then placed in the
    // picker's box; the magnifier where the mouse last was over the preview.
    if (!dock->m_pPOIButton->isChecked())
        dock->m_pPOIButton->click();
    dock->m_pPOIPositionPicker->mousePress(0.3f, 0.6f);
    dock->m_pPOIPositionPicker->mouseRelease(0.3f, 0.6f);
    dock->UpdateRadarLabel(0.4f, 0.5f);
    SettleTiles();
    const QPixmap radarBefore = dock->m_pRadarLabel->pixmap();
    TimeSliderChanges(state, window);
    if (dock->m_pRadarLabel->pixmap().cacheKey() == radarBefore.cacheKey())
        state.SkipWithError("the magnifier was not redrawn");
    state.SetLabel(window.m_pImagePreview->m_pPreviewModeButton->isChecked() ? "preview mode" : "full size");
    dock->ResetPOIArea();
    dock->UpdatePostProcessing(true, true);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_SliderMagnifierPOI)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SliderSecondPhoto(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries && !OpenPhoto(window)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    // The user switches preview mode on with its button, then opens the next
    // photo from the menu's road.
    QAbstractButton *previewMode = window.m_pImagePreview->m_pPreviewModeButton;
    if (!previewMode->isChecked())
        previewMode->click();
    if (!OpenPhoto(window)) {
        state.SkipWithError("the second photo did not open");
        return;
    }
    SettleTiles();
    TimeSliderChanges(state, window);
    state.SetLabel(previewMode->isChecked() ? "preview mode" : "full size");
}
BENCHMARK(BM_SliderSecondPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SaveTiff(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries && !OpenPhoto(window)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    SettleTiles();
    // Argument 0: the options' default TIFF compression (LZW); 1: none.
    auto *compression = window.m_pOptionsWindow->m_pFFtifCompressionComboBox;
    const int defaultCompression = compression->currentIndex();
    if (state.range(0) == 1)
        compression->setCurrentIndex(0);
    const QString target = BenchFolder().filePath(QStringLiteral("result.tiff"));
    OrvMainWindow::SetResultSaveDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, const QString &) { return target; });
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        window.m_pSaveResultImageAct->trigger();
        if (!QFile::exists(target)) {
            state.SkipWithError("no result file");
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(QFile(target).size()) / 1e6;
    state.SetLabel(state.range(0) == 1 ? "uncompressed" : compression->currentText().toStdString());
    compression->setCurrentIndex(defaultCompression);
}
BENCHMARK(BM_SaveTiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
