// The automatic clean-up of undo points on disk: the oldest undo folder
// removed again and again from a long timeline, every later folder moving
// down one number each time, and the disk-use walk that runs before each
// removal. Arguments: undo points, removals, with the disk-use walk (1) or
// without (0).

#include "model/project/projectfile.h"
#include "model/project/undofolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// An undo folder with the files an undo point holds (small stand-ins).
void MakeUndoPoint(const QString &folder)
{
    QDir().mkpath(folder);
    for (const char *name : {"undo.acutixProject", "undo.png", "undo.dat", "datetime.ini"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(512, 'x'));
    }
}

void BM_RemoveOldest(benchmark::State &state)
{
    const int points = static_cast<int>(state.range(0));
    const int removals = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir user;
        for (int i = 0; i < points; ++i)
            MakeUndoPoint(ProjectFile::UndoFolder(user.path(), i));
        state.ResumeTiming();
        for (int k = 0; k < removals; ++k) {
            // As the clean-up loop: measure, then remove the oldest.
            if (state.range(2))
                benchmark::DoNotOptimize(UndoFolders::UsedGB(user.path(), points - k - 1));
            benchmark::DoNotOptimize(UndoFolders::Remove(user.path(), 0, points - k).removed);
        }
        state.PauseTiming();
        user.remove();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveOldest)->Args({50, 10, 1})->Args({500, 100, 1})->Args({500, 100, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
