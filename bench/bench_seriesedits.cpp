// Edits of a whole series and image stacking through the real main window,
// on the benchmark photo (ACUTIX_BENCH_PHOTO, the peers' 24 MP TIFF, else a
// generated 6000 x 4000 picture):
//   RotateSeries  "90 Grad nach rechts drehen" on a three-exposure series:
//                 the opened photo and two exposures of it at -1 and +1 EV
//                 (a series holds one loaded picture; the others are its
//                 synthetic exposures). Every exposure's buffers and maps
//                 turned, the series merged again and the shown result
//                 recomputed;
//   CropSeries    the crop command accepted with 5 % cut from each side, on
//                 the same series made afresh;
//   StackLights   eight light frames made from the photo (shifted and turned
//                 copies, 16-bit TIFFs) stacked into a master: loading,
//                 brightness matching, the turn test, alignment and summing,
//                 as the window's timing summary itemises them, until the
//                 master is written.
// Argument: 1 thread, or 0 for all of the machine's. The "exposures" counter
// tells the series' size.

#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "tests/support/modalwindows.h"

#include <FreeImage.h>

#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

#include <benchmark/benchmark.h>

#include <deque>

namespace
{

int ThreadsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0));
}

// Opens the photo afresh and adds its synthetic exposures at -1 and +1 EV,
// merged; false unless the series holds all three.
bool OpenThreeExposureSeries(OrvMainWindow &window, benchmark::State &state)
{
    window.loadImage(BenchPhotoPath());
    QCoreApplication::processEvents();
    CExposureSeries *series = window.m_pExposureSeries;
    if (!series || !series->m_pMaster || series->m_vecExposures.size() != 1) {
        state.SkipWithError("the photo did not open as one exposure");
        return false;
    }
    for (float ev : {-1.0f, 1.0f}) {
        auto *synthetic = new CExposure;
        if (!synthetic->Synthetic(series->m_pMaster, ev)) {
            delete synthetic;
            state.SkipWithError("no synthetic exposure could be made");
            return false;
        }
        series->AddExposure(synthetic);
    }
    if (!series->HDR(true) || series->m_vecExposures.size() != 3) {
        state.SkipWithError("the three-exposure series did not merge");
        return false;
    }
    return true;
}

void SeriesCounters(benchmark::State &state, const OrvMainWindow &window)
{
    state.counters["exposures"] =
        window.m_pExposureSeries ? double(window.m_pExposureSeries->m_vecExposures.size()) : 0.0;
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

void BM_RotateSeries(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!OpenThreeExposureSeries(window, state))
        return;
    MP_UI_SetIdealThreadCount(ThreadsFor(state));
    for (auto _ : state)
        window.RotateRight();
    SeriesCounters(state, window);
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_RotateSeries)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_CropSeries(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    MP_UI_SetIdealThreadCount(ThreadsFor(state));
    OrvMainWindow::SetCropWindowQuestion([](SCropData &crop) {
        crop.m_rcCropRel.Set(0.05f, 0.05f, 0.95f, 0.95f);
        return true;
    });
    for (auto _ : state) {
        state.PauseTiming();
        const bool opened = OpenThreeExposureSeries(window, state);
        state.ResumeTiming();
        if (!opened)
            break;
        window.OnImageCrop();
    }
    OrvMainWindow::SetCropWindowQuestion({});
    SeriesCounters(state, window);
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_CropSeries)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The eight light frames: the photo shifted by a few pixels, every other one
// turned by 180 degrees, written once.
const QStringList &LightFrames()
{
    static QStringList frames;
    if (!frames.isEmpty())
        return frames;
    const QByteArray photo = QFile::encodeName(BenchPhotoPath());
    FIBITMAP *source = FreeImage_Load(FreeImage_GetFileType(photo.constData(), 0), photo.constData(), 0);
    FIBITMAP *rgb16 = source ? FreeImage_ConvertToRGB16(source) : nullptr;
    if (source)
        FreeImage_Unload(source);
    if (!rgb16)
        return frames;
    const int width = int(FreeImage_GetWidth(rgb16));
    const int height = int(FreeImage_GetHeight(rgb16));
    for (int i = 0; i < 8; ++i) {
        const int dx = (i * 3) % 7, dy = (i * 5) % 6;
        FIBITMAP *frame = FreeImage_Copy(rgb16, dx, dy, width - 7 + dx, height - 6 + dy);
        if (i % 2 == 1)
            FreeImage_FlipVertical(frame), FreeImage_FlipHorizontal(frame);
        const QString path = BenchFolder().filePath(QStringLiteral("light%1.tiff").arg(i));
        FreeImage_Save(FIF_TIFF, frame, QFile::encodeName(path).constData(), TIFF_NONE);
        FreeImage_Unload(frame);
        frames << path;
    }
    FreeImage_Unload(rgb16);
    return frames;
}

// Answers the stacking's boxes and its save dialog as the user does.
class CStackingAnswers
{
public:
    explicit CStackingAnswers(const QString &master)
        : m_Answers{QStringLiteral("Lightframes"), master, QStringLiteral("Nein")}
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_Answers.empty())
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == m_Answers.front())
                        button->click();
                m_Answers.pop_front();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                TestModal::TypeFileNameAndAccept(*dialog, m_Answers.front());
                m_Answers.pop_front();
            }
        });
        m_Timer.start(20);
    }

private:
    std::deque<QString> m_Answers;
    QTimer m_Timer;
};

void BM_StackLights(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    const QStringList &frames = LightFrames();
    if (frames.size() != 8) {
        state.SkipWithError("the light frames could not be made");
        return;
    }
    window.newProject();
    MP_UI_SetIdealThreadCount(ThreadsFor(state));
    OrvMainWindow::SetFileDialogChooser(
        [&frames](QWidget *, OrvMainWindow::EFileDialogMode, const QString &, const QString &, const QString &) {
            return frames.join(QLatin1Char('\n'));
        });
    const QString master = BenchFolder().filePath(QStringLiteral("master.tiff"));
    for (auto _ : state) {
        // A master of an earlier run would make the save dialog ask first.
        state.PauseTiming();
        QFile::remove(master);
        state.ResumeTiming();
        CStackingAnswers answers(master);
        QMetaObject::invokeMethod(&window, "loadAndStackImages", Qt::DirectConnection);
    }
    OrvMainWindow::SetFileDialogChooser({});
    if (!QFileInfo::exists(master))
        state.SkipWithError("no master was written");
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_StackLights)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
