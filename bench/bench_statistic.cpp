// One usage-counter report: the counter updated and statistic.ini rewritten
// (read, staged, synced to disk, read back, renamed), as after every
// post-processing run. Each iteration makes 1,000 reports of the longest
// calculation, as the pipeline does, and gives their median and worst time;
// the per-user folder lies in a temporary folder (the disk of /tmp).

#include "app/tools/orvstatistic.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void BM_HandleValue(benchmark::State &state)
{
    QTemporaryDir folder;
    OrvStatistic statistic(folder.path() + QStringLiteral("/"));
    constexpr int kReports = 1000;
    std::vector<double> times(kReports);
    double median = 0.0, worst = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kReports; ++i) {
            QElapsedTimer timer;
            timer.start();
            statistic.HandleValue(QStringLiteral("m_iHighestPPCalcTime"), i);
            times[size_t(i)] = double(timer.nsecsElapsed()) / 1.0e6;
        }
        std::sort(times.begin(), times.end());
        median = times[kReports / 2];
        worst = times.back();
    }
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_HandleValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
