// Local editing through the real main window, offscreen: the dock's painter
// button opens the painter on the photo's full-size result, a 60-dab stroke
// is painted with mouse events on the "darker" mask, the button released and
// the window closed. One iteration is the whole road; its counters are the
// milliseconds of each step:
//   open_ms        the button's click until the painter shows
//   dab_median_ms  one mouse move of the stroke, dab and repaint (median)
//   dab_worst_ms   the slowest of the 60
//   release_ms     the release, which recomputes the effects
//   close_ms       the close button until the dock has the new main preview
// BM_SelectivePainterReopen times the opening on the unchanged photo.
//
// Arguments: engine threads (0: all); the picture (0: the benchmark photo,
// ACUTIX_BENCH_PHOTO, the peers' 24 MP TIFF, else a generated 6000 x 4000
// picture; 1: a 1224 x 816 picture, the size of the photo's preview, opened
// as the document); the brush (0: the default size, 1: the largest); the
// masks switched on (1: only "darker"; 7: all seven, the other six inverted
// to cover the whole picture, so the release recomputes seven effects
// everywhere).

#include "bench/benchwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_PaintControls.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SelectivePainter.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &position)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(position);
    QMouseEvent event(type, local, local, QPointF(widget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The document of the case: the benchmark photo or the preview-sized
// picture; a switch opens the other one (its masks start empty).
bool OpenPicture(OrvMainWindow &window, int picture)
{
    static int open = 0;
    if (picture == open)
        return true;
    QString path = BenchPhotoPath();
    if (picture == 1) {
        path = BenchFolder().filePath(QStringLiteral("preview.tif"));
        if (!QFile::exists(path))
            SaveToolPicture(path.toLocal8Bit().constData(), MakeToolTestPicture(1224, 816));
    }
    window.loadImage(path);
    QCoreApplication::processEvents();
    open = picture;
    return window.m_pExposureSeries != nullptr;
}

// Clicks the dock's painter button and runs the steps, which close the
// painter, once it shows; the milliseconds from the click until it showed.
double OpenPainter(OrvMainWindow &window, const std::function<void()> &steps)
{
    CSelectivePainter *painter = window.m_pSelectivePainter;
    double openMs = 0;
    const Clock::time_point openStart = Clock::now();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!painter->isVisible())
            return;
        poll.stop();
        openMs = Ms(openStart, Clock::now());
        steps();
    });
    poll.start(1);
    window.m_pPostProcessingDockWidget->m_pSelectivePainterOpenButton->click();
    return openMs;
}

void BM_SelectivePainterStroke(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!window.m_pSelectivePainter || !OpenPicture(window, int(state.range(1))) || !window.m_pExposureSeries) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const CThreads threads(state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0)));
    const bool largest = state.range(2) == 1;
    const int masks = int(state.range(3));
    CSelectivePainter *painter = window.m_pSelectivePainter;
    double openMs = 0, releaseMs = 0, closeMs = 0;
    std::vector<double> dabs;
    for (auto _ : state) {
        dabs.clear();
        Clock::time_point closeStart;
        const Clock::time_point openStart = Clock::now();
        openMs = OpenPainter(window, [&] {
            CSePa_MaskControls *controls = painter->MaskControls();
            for (int place = 0; place < 7; ++place) {
                if (masks < 7 && place != 1)
                    continue;
                controls->SubTypeSelector()->setCurrentIndex(place);
                if (!controls->ActivateButton()->isChecked())
                    controls->ActivateButton()->click();
                // The other six cover the whole picture once, and stay so.
                if (place != 1 && !controls->ClearButton()->isEnabled())
                    controls->InvertButton()->click();
            }
            controls->SubTypeSelector()->setCurrentIndex(1); // "darker"
            painter->PaintControls()->EditButton(0)->click();
            GUI::CSlider *size = painter->PaintControls()->Slider(0, 0);
            size->SetValueFloat(largest ? 1.0f : 0.495f);
            CSePa_Image *view = painter->ImageView();
            const QRect r = view->PaintingRect();
            const int y = r.top() + r.height() / 2;
            auto x = [&](int i) { return r.left() + r.width() / 5 + i * (r.width() * 3 / 5) / 60; };
            SendMouse(view, QEvent::MouseMove, QPoint(x(0), y));
            SendMouse(view, QEvent::MouseButtonPress, QPoint(x(0), y));
            for (int i = 1; i <= 60; ++i) {
                const Clock::time_point t = Clock::now();
                SendMouse(view, QEvent::MouseMove, QPoint(x(i), y));
                dabs.push_back(Ms(t, Clock::now()));
            }
            const Clock::time_point t = Clock::now();
            SendMouse(view, QEvent::MouseButtonRelease, QPoint(x(60), y));
            releaseMs = Ms(t, Clock::now());
            closeStart = Clock::now();
            painter->PageControls()->CloseButton()->click();
        });
        closeMs = Ms(closeStart, Clock::now());
        state.SetIterationTime(Ms(openStart, Clock::now()) / 1000.0);
    }
    std::sort(dabs.begin(), dabs.end());
    state.counters["open_ms"] = openMs;
    state.counters["dab_median_ms"] = dabs.empty() ? 0 : dabs[dabs.size() / 2];
    state.counters["dab_worst_ms"] = dabs.empty() ? 0 : dabs.back();
    state.counters["release_ms"] = releaseMs;
    state.counters["close_ms"] = closeMs;
}

// The painter opened and closed without a change, again and again on the
// unchanged photo: the first opening computes the full-size result, every
// later one takes the result kept from it. An iteration is one later opening,
// the button's click until the painter shows; first_open_ms is the first.
void BM_SelectivePainterReopen(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!window.m_pSelectivePainter || !OpenPicture(window, 0) || !window.m_pExposureSeries) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const CThreads threads(state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0)));
    CSelectivePainter *painter = window.m_pSelectivePainter;
    auto openAndClose = [&] { return OpenPainter(window, [&] { painter->PageControls()->CloseButton()->click(); }); };
    // An earlier case's opening may have left its result kept.
    CPostProcessing::ReleaseKeptResult();
    const double first = openAndClose();
    for (auto _ : state)
        state.SetIterationTime(openAndClose() / 1000.0);
    state.counters["first_open_ms"] = first;
}

} // namespace

// {threads, picture, brush, masks}; the preview-sized cases come last, so
// the photo is opened once.
BENCHMARK(BM_SelectivePainterStroke)
    ->ArgNames({"threads", "picture", "brush", "masks"})
    ->Args({1, 0, 0, 1})
    ->Args({8, 0, 0, 1})
    ->Args({0, 0, 0, 1})
    ->Args({8, 0, 1, 1})
    ->Args({1, 0, 0, 7})
    ->Args({8, 0, 0, 7})
    ->Args({0, 0, 0, 7})
    ->Args({1, 1, 0, 1})
    ->Args({8, 1, 0, 1})
    ->Args({8, 1, 1, 1})
    ->Args({8, 1, 0, 7})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SelectivePainterReopen)
    ->ArgNames({"threads"})
    ->Arg(8)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
