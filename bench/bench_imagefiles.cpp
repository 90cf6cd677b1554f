// Reading and writing the 24 MP photo as the program does: the image loader
// (decoding, EXIF turn) and the main window's SaveImageFile (conversion,
// thumbnail, temporary file and rename), as 16-bit TIFF, 8-bit JPEG and
// 16-bit PNG with the options' default compression.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 16-bit TIFF),
// else the generated 6000 x 4000 test picture.
//
// Argument: 0 16-bit TIFF (".tiff"), 1 8-bit JPEG (".jpg"), 2 16-bit PNG (".png"),
// 3 16-bit TIFF with the options' TIFF compression set to none, 4 a
// progressive 8-bit JPEG at quality 95 (read only: the program writes
// baseline JPEGs; cameras and web pages hand out progressive ones).

#include "app/frame/GUI_ComboBox.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/options/orvoptionswindow.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc.h"
#include "model/imagefile/imagefile.h"
#include "bench/benchphoto.h"
#include "tools/imagefile.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>


namespace
{
const char *const kEndings[5] = {".tiff", ".jpg", ".png", ".tiff", ".jpg"};
const char *const kLabels[5] = {".tiff", ".jpg", ".png", ".tiff uncompressed", ".jpg progressive"};
constexpr int kProgressiveJpeg = 4;

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

OrvMainWindow &Window()
{
    static OrvMainWindow *window = MakeBenchWindow(Folder().path());
    return *window;
}

QString FileOf(int kind)
{
    return Folder().filePath(QStringLiteral("photo%1").arg(kind) + QLatin1String(kEndings[kind]));
}

// The options' TIFF compression for kind: uncompressed for 3, else as the
// options window starts.
void SetTiffCompression(OrvMainWindow &window, int kind)
{
    static int initial = -2;
    if (!window.m_pOptionsWindow || !window.m_pOptionsWindow->m_pFFtifCompressionComboBox)
        return;
    auto *combo = window.m_pOptionsWindow->m_pFFtifCompressionComboBox;
    if (initial == -2)
        initial = combo->currentIndex();
    combo->setCurrentIndex(kind == 3 ? 0 : initial);
}

void BM_WriteImageFile(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const SToolPicture &photo = BenchPhoto();
    OrvMainWindow &window = Window();
    const QString path = FileOf(kind);
    SetTiffCompression(window, kind);
    for (auto _ : state) {
        const bool ok = window.SaveImageFile(path, const_cast<unsigned short *>(photo.pixels.data()), 100, false,
                                             photo.width, photo.height, QString(), nullptr);
        if (!ok)
            state.SkipWithError("SaveImageFile failed");
    }
    state.SetLabel(kLabels[kind]);
}

void BM_ReadImageFile(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const SToolPicture &photo = BenchPhoto();
    OrvMainWindow &window = Window();
    const QString path = FileOf(kind);
    SetTiffCompression(window, kind);
    if (!QFile::exists(path)) {
        if (kind == kProgressiveJpeg)
            SaveToolPicture(QFile::encodeName(path).constData(), photo, 95 | JPEG_PROGRESSIVE);
        else
            window.SaveImageFile(path, const_cast<unsigned short *>(photo.pixels.data()), 100, false, photo.width,
                                 photo.height, QString(), nullptr);
    }
    for (auto _ : state) {
        FIBITMAP *bitmap = LoadImageFile(path, nullptr);
        if (!bitmap) {
            state.SkipWithError("LoadImageFile failed");
            break;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        FreeImage_Unload(bitmap);
    }
    state.SetLabel(kLabels[kind]);
}

} // namespace

BENCHMARK(BM_WriteImageFile)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadImageFile)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
