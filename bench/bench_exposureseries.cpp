// "Belichtungsreihe erzeugen..." on a 24 MP photo: the photo read from its
// TIFF, then five series files (16-bit TIFF) written beside it through the
// window's image writer, all staged before the first is renamed into place.
//   Arg 0: the options' default TIFF compression (LZW); 1: none.
// Counters: read and write seconds of the last iteration, MB of one file.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture written once as a TIFF.

#include "app/frame/GUI_ComboBox.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/options/orvoptionswindow.h"
#include "bench/benchwindow.h"
#include "model/export/exposureseries_export.h"
#include "tools/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

OrvMainWindow &Window()
{
    static OrvMainWindow *window = MakeBenchWindow(BenchFolder().path());
    return *window;
}

void BM_FiveSeriesFilesBesideThePhoto(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    auto *compression = window.m_pOptionsWindow->m_pFFtifCompressionComboBox;
    const int defaultCompression = compression->currentIndex();
    if (state.range(0) == 1)
        compression->setCurrentIndex(0);
    // Beside the photo when its folder takes files, else in the temporary folder.
    QString folder = QFileInfo(BenchPhotoPath()).absolutePath();
    if (!QFileInfo(folder).isWritable())
        folder = BenchFolder().path();
    const ExposureSeriesExport::SCountChoice &five = ExposureSeriesExport::kCountChoices[1];
    const QStringList names =
        ExposureSeriesExport::FileNames(folder + QStringLiteral("/acutix_series_bench.tiff"), {}, five.images);
    double readSeconds = 0.0, writeSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &name : names)
            QFile::remove(name);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        SToolPicture photo;
        if (!LoadToolPicture(QFile::encodeName(BenchPhotoPath()).constData(), photo)) {
            state.SkipWithError("the photo could not be read");
            break;
        }
        readSeconds = clock.nsecsElapsed() * 1e-9;
        clock.restart();
        const auto result = ExposureSeriesExport::Write(
            photo.pixels.data(), photo.width, photo.height, five, names,
            [&](const QString &path, const unsigned short *picture) {
                return window.SaveImageFile(path, const_cast<unsigned short *>(picture), 100, false, photo.width,
                                            photo.height, QString(), nullptr);
            },
            {});
        writeSeconds = clock.nsecsElapsed() * 1e-9;
        if (result != ExposureSeriesExport::EWriteResult::eWritten) {
            state.SkipWithError("the series was not written");
            break;
        }
    }
    state.counters["read_s"] = readSeconds;
    state.counters["write_s"] = writeSeconds;
    state.counters["MB_per_file"] = static_cast<double>(QFile(names.value(0)).size()) / 1e6;
    state.SetLabel(state.range(0) == 1 ? "uncompressed" : compression->currentText().toStdString());
    for (const QString &name : names)
        QFile::remove(name);
    compression->setCurrentIndex(defaultCompression);
}
BENCHMARK(BM_FiveSeriesFilesBesideThePhoto)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
