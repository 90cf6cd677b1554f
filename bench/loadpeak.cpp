// Peak memory of opening one picture, for pictures near the size limits.
//
//   acutix-loadpeak make <file.jpg> <width> <height>   writes a textured JPEG
//   acutix-loadpeak load <file>                        the image loader only
//   acutix-loadpeak open <file> [percent]              the loader and the series (AddSeries),
//                                                      at the RAW window's scaling (default 100)
//
// Prints the result's size, the wall time and the process's peak resident
// memory (getrusage ru_maxrss), so each measurement needs a process of its own.

#include "engine/core/MP_calc.h"
#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"
#include "model/rawloadsettings.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Counts the progress reports of the load, to show whether the bar moves.
class CProgressCounter : public IModelProgress
{
public:
    void OpenCategory(unsigned int, bool) override {}
    void AddMessage(unsigned int, const QString &, unsigned int) override {}
    void AddProgress(unsigned int category, float progress) override
    {
        if (category == 1 && progress > 0.0f && progress < 1.0f)
            ++m_iBetween;
    }
    void SetTitle(const QString &) override {}
    std::atomic<int> m_iBetween{0};
};

bool MakeJpeg(const char *path, int width, int height)
{
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    if (!bitmap)
        return false;
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        BYTE *row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28);
            row[3 * x + 0] = static_cast<BYTE>((x * 255 / width + noise) & 0xff);
            row[3 * x + 1] = static_cast<BYTE>((y * 255 / height + noise) & 0xff);
            row[3 * x + 2] = static_cast<BYTE>(((x + y) & 0xff) ^ noise);
        }
    }
    const bool saved = FreeImage_Save(FIF_JPEG, bitmap, path, 90);
    FreeImage_Unload(bitmap);
    return saved;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "make") == 0)
        return MakeJpeg(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    if (argc < 3) {
        std::fprintf(stderr, "usage: acutix-loadpeak make|load|open <file> [width height]\n");
        return 2;
    }
    const bool open = std::strcmp(argv[1], "open") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    if (open && argc >= 4) {
        SRawLoadSettings settings = RawLoadSettings();
        settings.scalePercent = std::atof(argv[3]);
        SetRawLoadSettings(settings);
    }
    CProgressCounter progress;
    ModelProgress::Install(&progress);
    const long before = PeakKiB();
    QElapsedTimer timer;
    timer.start();
    unsigned width = 0, height = 0;
    if (open) {
        auto series = std::make_unique<CExposureSeries>(false);
        series->m_strKernelName = QStringLiteral("MP_calcPixelHDRaverage");
        QVector<SExposure> list(1);
        list[0].m_strPath = path;
        series->AddSeries(list);
        width = static_cast<unsigned>(series->m_iWidth);
        height = static_cast<unsigned>(series->m_iHeight);
    } else {
        CImageLoader loader;
        loader.Enqueue(path, true);
        loader.Load();
        if (!loader.m_vecBitmaps.isEmpty() && loader.m_vecBitmaps[0]) {
            width = FreeImage_GetWidth(loader.m_vecBitmaps[0]);
            height = FreeImage_GetHeight(loader.m_vecBitmaps[0]);
            FreeImage_Unload(loader.m_vecBitmaps[0]);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1.0e9;
    ModelProgress::Install(nullptr);
    std::printf("%s %s: %ux%u in %.2f s, peak %.0f MiB (%.0f MiB before), %d progress reports between 0 and 1\n",
                argv[1], argv[2], width, height, seconds, PeakKiB() / 1024.0, before / 1024.0,
                progress.m_iBetween.load());
    MP_UI_Release();
    return 0;
}
