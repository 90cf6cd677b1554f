// The region-geometry editor through the real main window, offscreen: the
// tone mapping's geometry edit button opens the editor on the photo's preview
// result with 3 or 32 shapes, the pointer is over the editor and every
// shape's mask shown. Counters, in milliseconds:
//   move_median_ms  one pointer move over the picture: the view handles it,
//                   renders the picture with the mask anew and repaints
//                   (median of 60)
//   move_worst_ms   the slowest of the 60
//   tick_median_ms  one colour tick: the centre marks' phase advanced and the
//                   overlay repainted, without rendering (median of 30)
//   view_px         the picture's pixels in the view
//
// The editor is given the size it has on a 1920 x 1080 screen (80 %), as the
// offscreen screen is smaller. Arguments: shapes, engine threads (0: all).
// The photo is ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF), else a generated
// 6000 x 4000 picture.

#include "bench/benchwindow.h"

#include "app/crop/geometrylabel.h"
#include "app/crop/orvgeometrypainter.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_GeometryPainterPointer(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    CGeometryPainter *painter = window.m_pGeometryPainter;
    if (!window.m_pExposureSeries || !dock || !painter || dock->m_pChosenFilterList->count() == 0) {
        state.SkipWithError("the photo did not open");
        return;
    }
    dock->m_pChosenFilterList->setCurrentRow(0);
    const int page = dock->PageOfRow(0);
    if (page < 0 || dock->m_ParameterSets[page].GeometryEditButtons.isEmpty()) {
        state.SkipWithError("the first operator has no region shapes");
        return;
    }
    const OrvPostProcessingDockWidget::SParameterSet &set = dock->m_ParameterSets[page];
    OrvPositionPicker *picker = set.GeometryPickers[0];
    const int shapes = int(state.range(0));
    for (int i = 0; i < 32; ++i) {
        const float cx = 0.1f + 0.8f * float(i % 8) / 7.0f;
        const float cy = 0.15f + 0.7f * float(i / 8) / 3.0f;
        picker->SetGeometry(i < shapes ? float(1 + i % 2) : 0.0f, 0.08f, 0.1f, 0.5f, 0.5f, 1.0f, cx, cy, unsigned(i));
    }
    const CThreads threads(state.range(1) == 0 ? QThread::idealThreadCount() : int(state.range(1)));
    painter->setFixedSize(1536, 864);

    std::vector<double> moves, ticks;
    int pixels = 0;
    for (auto _ : state) {
        moves.clear();
        ticks.clear();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!painter->isVisible())
                return;
            poll.stop();
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(painter->mapToGlobal(QPoint(10, 10))));
            QCoreApplication::sendEvent(painter, &enter);
            painter->findChild<QPushButton *>(QStringLiteral("geometry_display_2"))->click();
            CGeometryLabel *view = painter->View();
            const Helper::SRangedRect<int> &frame = view->GetImageFrame();
            pixels = frame.Width() * frame.Height();
            for (int i = 0; i < 60; ++i) {
                const QPointF at(frame.Left() + (i + 1) * frame.Width() / 62, frame.Top() + frame.Height() / 2);
                QMouseEvent move(QEvent::MouseMove, at, at, QPointF(view->mapToGlobal(at)), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                const Clock::time_point t = Clock::now();
                QCoreApplication::sendEvent(view, &move);
                moves.push_back(Ms(t, Clock::now()));
            }
            for (int i = 0; i < 30; ++i) {
                const Clock::time_point t = Clock::now();
                painter->OnTimer();
                ticks.push_back(Ms(t, Clock::now()));
            }
            painter->accept();
        });
        poll.start(1);
        const Clock::time_point start = Clock::now();
        set.GeometryEditButtons[0]->click();
        state.SetIterationTime(Ms(start, Clock::now()) / 1000.0);
    }
    state.counters["move_median_ms"] = Median(moves);
    state.counters["move_worst_ms"] = moves.empty() ? 0.0 : *std::max_element(moves.begin(), moves.end());
    state.counters["tick_median_ms"] = Median(ticks);
    state.counters["view_px"] = pixels;
    int w = 0, h = 0;
    window.GetActualResultBuffer(&w, &h);
    state.counters["result_w"] = w;
    state.counters["result_h"] = h;
}

} // namespace

BENCHMARK(BM_GeometryPainterPointer)
    ->Args({3, 1})
    ->Args({3, 0})
    ->Args({32, 1})
    ->Args({32, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
