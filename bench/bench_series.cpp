// Opening a photo as the document and keeping it as a project: AddSeries of a
// 24 MP photo (JPEG and 16-bit TIFF: loading, working size, conversion, the
// preview and the merge of both passes), and the project save and load of
// the series with buffer compression on and off.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 16-bit TIFF,
// for example /dev/shm/peers-bench/in24.tif), else the generated 6000 x 4000
// test picture; the JPEG is written from it.
//
// Arguments: BM_AddSeries file (0 JPEG, 1 TIFF), threads (1 or 0 = all);
// BM_ProjectSave and BM_ProjectLoad compression (0 off, 1 on), threads.

#include "helper/options.h"
#include "engine/core/MP_calc.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"
#include "bench/benchphoto.h"
#include "tools/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
QTemporaryDir &WorkDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &PhotoFile(int kind)
{
    static QString files[2];
    if (files[kind].isEmpty()) {
        SToolPicture picture;
        LoadBenchPhoto(picture);
        files[kind] = WorkDir().filePath(kind == 0 ? QStringLiteral("photo.jpg") : QStringLiteral("photo.tif"));
        SaveToolPicture(files[kind].toLocal8Bit().constData(), picture);
    }
    return files[kind];
}

// The engine with threads threads (0: all); one thread also runs the series
// jobs one after another.
void StartEngine(int threads)
{
    MP_UI_Init("", threads == 0 ? QThread::idealThreadCount() : threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);
    COptions::getInstance()->m_bUsePreviewBuffers = false; // both merge passes, as the document runs them
}

std::unique_ptr<CExposureSeries> OpenSeries(const QString &path)
{
    auto series = std::make_unique<CExposureSeries>(false);
    series->m_strKernelName = QStringLiteral("MP_calcPixelHDRaverage");
    QVector<SExposure> list(1);
    list[0].m_strPath = path;
    series->AddSeries(list);
    return series;
}

void BM_AddSeries(benchmark::State &state)
{
    StartEngine(static_cast<int>(state.range(1)));
    const QString &path = PhotoFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<CExposureSeries> series = OpenSeries(path);
        if (series->m_vecExposures.size() != 1) {
            state.SkipWithError("the photo did not open");
            break;
        }
    }
    state.counters["MP"] = 24.0;
}
BENCHMARK(BM_AddSeries)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectSave(benchmark::State &state)
{
    StartEngine(static_cast<int>(state.range(1)));
    MP_UI_SetBufferCompressionMode(static_cast<int>(state.range(0)));
    std::unique_ptr<CExposureSeries> series = OpenSeries(PhotoFile(1));
    const QString folder = WorkDir().filePath(QStringLiteral("project"));
    QDir().mkpath(folder);
    for (auto _ : state) {
        CIniFile project;
        if (!series->SaveProject(project, folder) || !project.Write(WorkDir().filePath(QStringLiteral("project.ini")))) {
            state.SkipWithError("the project was not written");
            break;
        }
    }
    MP_UI_SetBufferCompressionMode(1);
}
BENCHMARK(BM_ProjectSave)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectLoad(benchmark::State &state)
{
    StartEngine(static_cast<int>(state.range(1)));
    MP_UI_SetBufferCompressionMode(static_cast<int>(state.range(0)));
    const QString folder = WorkDir().filePath(QStringLiteral("project"));
    QDir().mkpath(folder);
    const QString file = WorkDir().filePath(QStringLiteral("project.ini"));
    {
        std::unique_ptr<CExposureSeries> series = OpenSeries(PhotoFile(1));
        CIniFile project;
        if (!series->SaveProject(project, folder) || !project.Write(file)) {
            state.SkipWithError("the project was not written");
            return;
        }
    }
    for (auto _ : state) {
        CExposureSeries series(false);
        CIniFile project;
        project.Read(file);
        series.LoadProject(project, folder);
        if (series.m_vecExposures.size() != 1) {
            state.SkipWithError("the project did not load");
            break;
        }
    }
    MP_UI_SetBufferCompressionMode(1);
}
BENCHMARK(BM_ProjectLoad)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
