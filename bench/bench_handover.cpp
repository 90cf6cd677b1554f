// A second start's hand-over: from the text written into the block to the
// running instance's messageAvailable, through its 100 ms poll.

#include "app/frame/orvapplication.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

namespace
{
// Shared by the application built in main and the second segment below, so that both derive the
// same key and lock file.
const QString kId = QStringLiteral("ACUTIX_BENCH_HANDOVER");

void BM_HandOverToMessageAvailable(benchmark::State& state)
{
    // The downcast holds because main constructs an OrvApplication before it runs the benchmarks.
    auto* pApplication = static_cast<OrvApplication*>(QCoreApplication::instance());
    SingleInstanceSegment second;
    if (second.open(SingleInstanceSegment::UserKey(kId), SingleInstanceSegment::LockFilePath(kId))
        != SingleInstanceSegment::Role::HandOver) {
        state.SkipWithError("no running instance to hand over to");
        return;
    }
    const QString strText = QStringLiteral("/bilder/Seeufer am Abend.tif");
    for (auto _ : state) {
        QEventLoop loop;
        const QMetaObject::Connection connection =
            QObject::connect(pApplication, &OrvApplication::messageAvailable, &loop, &QEventLoop::quit);
        // Ends the wait if no message arrives; such an iteration counts as about 2000 ms. With the
        // loop as context, the timer can't fire into a later iteration.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        second.send(strText);
        loop.exec();
        QObject::disconnect(connection);
    }
}
// Wall time, since the loop mostly sleeps until the poll and CPU time would miss the wait.
BENCHMARK(BM_HandOverToMessageAvailable)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the temporary home is removed only after the application
    // is destroyed.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    OrvApplication application(argc, argv, kId);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
