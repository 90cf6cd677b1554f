// Opening a photo: a 6000 x 4000 JPEG and a 16-bit TIFF of the generated test
// picture, read by the image loader (decoding and turning upright), and the
// whole way to the working picture (loader, conversion to 16-bit RGB and the
// preview).
//
// Argument: 0 JPEG, 1 16-bit TIFF.

#include "engine/core/MP_calc.h"
#include "model/exposure.h"
#include "model/imagefile/imageloader.h"
#include "tools/imagefile.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

namespace
{
// The two files, written once per run of the benchmark program.
const QString &PhotoFile(int kind)
{
    static QTemporaryDir dir;
    static QString files[2];
    if (files[kind].isEmpty()) {
        const SToolPicture picture = MakeToolTestPicture(6000, 4000);
        files[kind] = dir.filePath(kind == 0 ? QStringLiteral("photo.jpg") : QStringLiteral("photo.tif"));
        SaveToolPicture(files[kind].toLocal8Bit().constData(), picture);
    }
    return files[kind];
}

void StartEngine()
{
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
}

FIBITMAP *LoadOne(const QString &path, float &luminance)
{
    CImageLoader loader;
    loader.Enqueue(path, true);
    loader.Load();
    luminance = loader.m_vecLuminances.value(0, -1.0f);
    return loader.m_vecBitmaps.value(0, nullptr);
}

void BM_LoadFile(benchmark::State &state)
{
    StartEngine();
    const QString &path = PhotoFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float luminance = -1.0f;
        FIBITMAP *bitmap = LoadOne(path, luminance);
        if (!bitmap) {
            state.SkipWithError("the file did not load");
            break;
        }
        FreeImage_Unload(bitmap);
    }
}

void BM_OpenAsExposure(benchmark::State &state)
{
    StartEngine();
    const QString &path = PhotoFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float luminance = -1.0f;
        FIBITMAP *bitmap = LoadOne(path, luminance);
        CExposure exposure;
        if (!exposure.Load(path, bitmap) || !exposure.Prepare(bitmap, luminance)) {
            state.SkipWithError("the file did not become an exposure");
            break;
        }
        benchmark::DoNotOptimize(exposure.m_fAvgLuminance);
    }
}

BENCHMARK(BM_LoadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAsExposure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
