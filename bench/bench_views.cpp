// The view renderers on a 1224 x 816 preview, as they run on every slider
// move: the colour preview, the compare view, the geometry view, the crop
// view, the histogram, the position box, the panorama view and the sequence
// blend, each into a view of the size its window uses. The compare dock's
// Update (every mouse move over its picture) runs whole, offscreen.

#include "app/views/OrvCompareDockWidget.h"
#include "app/views/OrvSequencePlayer.h"
#include "helper/options.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_toolviews.h"
#include "bench/benchphoto.h"
#include "tools/imagefile.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 1224;
constexpr int kHeight = 816;

struct SViews
{
    SViews()
    {
        MP_UI_Init("", QThread::idealThreadCount());
        MP_UI_SetShowExecuteKernelOutput(0);
        picture = MakeToolTestPicture(kWidth, kHeight);
        darker.resize(picture.pixels.size());
        for (size_t i = 0; i < darker.size(); ++i)
            darker[i] = static_cast<uint16_t>(picture.pixels[i] / 2);
        weights.assign(static_cast<size_t>(kWidth) * kHeight, 30000);
        adjust.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        target.resize(static_cast<size_t>(kWidth) * kHeight);
    }
    SToolPicture picture;
    std::vector<uint16_t> darker;
    std::vector<uint16_t> weights;
    std::vector<int16_t> adjust;
    std::vector<uint32_t> target;
};

SViews &Views()
{
    static SViews views;
    return views;
}

void BM_PreviewColor(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_UI_previewColor(v.picture.pixels.data(), v.target.data(), 1, kWidth, kHeight, kWidth, kWidth, kHeight, 0, 0,
                           kWidth, kHeight);
}
BENCHMARK(BM_PreviewColor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareView(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_UI_previewCompareViewLumMode(kWidth, kHeight, v.target.data(), kWidth, kHeight, v.picture.pixels.data(),
                                        0.3f, 0.0f, 0.7f, 1.0f, 0.1f, 0.9f, v.darker.data(), 1, 1, 0, 3, 1);
}
BENCHMARK(BM_CompareView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeometryView(benchmark::State &state)
{
    SViews &v = Views();
    const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
    for (auto _ : state)
        MP_UI_previewGeometryViewGeometries(kWidth, kHeight, v.target.data(), kWidth, kHeight, v.picture.pixels.data(),
                                            0.5f, ellipse, 8);
}
BENCHMARK(BM_GeometryView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropView(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_UI_previewCropView(kWidth, kHeight, v.target.data(), kWidth, kHeight, v.picture.pixels.data(), 0.1f, 0.1f,
                              0.9f, 0.9f);
}
BENCHMARK(BM_CropView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Histogram(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_UI_calcHistogram(v.picture.pixels.data(), v.target.data(), 256, kWidth, kHeight, 256, 120, 1, 1, 1, 1, 0,
                            1);
}
BENCHMARK(BM_Histogram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PositionBox(benchmark::State &state)
{
    SViews &v = Views();
    const float spline[12] = {0.0f, 0.0f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.85f, 1.0f, 1.0f};
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state)
        MP_UI_positionBox(kWidth, kHeight, v.picture.pixels.data(), 200, 150, v.target.data(), spline, 0x2E00, 0x2E00,
                          0x2E00, false, true, mode == 0, mode == 1, mode == 2, mode == 3, mode == 4, 0, 0, true);
}
BENCHMARK(BM_PositionBox)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanoramaView(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_MT_CalcPanoramaView(kWidth, 800, kWidth, kWidth, kHeight, v.picture.pixels.data(), 0.6f, 0.2f, 1.0f,
                               v.target.data());
}
BENCHMARK(BM_PanoramaView)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the panorama viewer at the view size of a 1920 x 1080 screen
// (1728 x 864, as PanoramaViewSize gives), from a 24 MP result (the photo
// ACUTIX_BENCH_PHOTO names, else a 6000 x 4000 test picture) or from its
// 1224 x 816 preview; range(0) 0: 24 MP, 1: preview; range(1) 0: all
// threads, else that many. The viewer's frame interval is 1.5 x the frame
// + 1 ms; at most 33 ms keeps the motion smooth.
struct SPanoramaSources
{
    SPanoramaSources()
    {
        LoadBenchPhoto(full);
        preview = MakeToolPhoto(full, kWidth, kHeight);
        view.resize(size_t(kViewWidth) * kViewHeight);
    }
    static constexpr int kViewWidth = 1728;
    static constexpr int kViewHeight = 864;
    SToolPicture full;
    SToolPicture preview;
    std::vector<uint32_t> view;
};

void BM_PanoramaFrame(benchmark::State &state)
{
    Views();
    static SPanoramaSources sources;
    const SToolPicture &source = state.range(0) == 0 ? sources.full : sources.preview;
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(1) == 0 ? QThread::idealThreadCount() : int(state.range(1)));
    float yaw = -1.57f;
    for (auto _ : state) {
        // The view turns a little every frame, as while the user drags.
        yaw += 0.02f;
        MP_MT_CalcPanoramaView(SPanoramaSources::kViewWidth, SPanoramaSources::kViewHeight,
                               SPanoramaSources::kViewWidth, source.width, source.height, source.pixels.data(), yaw,
                               0.1f, 1.3f, sources.view.data());
    }
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.counters["megapixels"] = double(source.width) * source.height / 1e6;
    MP_UI_SetIdealThreadCount(saved);
}
BENCHMARK(BM_PanoramaFrame)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SequenceBlend(benchmark::State &state)
{
    SViews &v = Views();
    for (auto _ : state)
        MP_UI_previewSequenceBlend(kWidth, kHeight, v.picture.pixels.data(), v.weights.data(), v.adjust.data(),
                                   v.darker.data(), 0.4f, 0.5f, v.weights.data(), v.adjust.data(), kWidth, kHeight,
                                   v.target.data(), 0, 1);
}
BENCHMARK(BM_SequenceBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

// The compare dock on the preview pair (before: the picture, after: its
// darker copy), diagonal divider and luminance mode 2, docked at its fixed
// 312 x 312 (range 0 = 0) or floating at 1600 x 1000 (range 0 = 1); range 1
// is the thread count, 0 for all.
void BM_CompareDockUpdate(benchmark::State &state)
{
    SViews &v = Views();
    static int argc = 1;
    static char name[] = "bench_views";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(1) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(1)));

    auto dock = std::make_unique<CCompareDockWidget>();
    CCompareLabel *label = dock->GetCompareLabel();
    label->m_fnIsPostProcessingStage = [] { return true; };
    label->m_fnHDRBuffer = [&v](int *w, int *h) {
        *w = kWidth;
        *h = kHeight;
        return v.picture.pixels.data();
    };
    label->m_fnPPBuffer = [&v](int *w, int *h) {
        *w = kWidth;
        *h = kHeight;
        return v.darker.data();
    };
    dock->show();
    if (state.range(0) == 1)
        dock->resize(1600, 1000);
    QCoreApplication::processEvents();
    dock->GetOrientationButton(2)->click();
    dock->GetLuminanceButton()->click();
    dock->GetLuminanceModeButton()->click();
    if (!dock->GetCompareLabel()->IsCompareAvailable()) {
        state.SkipWithError("no compare picture");
        return;
    }
    for (auto _ : state)
        dock->Update();
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.counters["label_px"] = label->width() * label->height();
    MP_UI_SetIdealThreadCount(saved);
}
BENCHMARK(BM_CompareDockUpdate)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"floating", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sequence player's picture as it is recomputed on a due tick: three
// exposures of the preview size, blended with their weight maps into the
// player of a 1920 x 1080 screen (1536 x 864), half-way between the first
// two; range 0 is the thread count, 0 for all.
void BM_SequencePlayerBlend(benchmark::State &state)
{
    SViews &v = Views();
    static int argc = 1;
    static char name[] = "bench_views";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0)));
    COptions::getInstance()->m_bUsePreviewBuffers = true;

    CExposureSeries series(false);
    for (int i = 0; i < 3; ++i) {
        auto *exposure = new CExposure;
        exposure->m_iWidth = exposure->m_iPreviewWidth = kWidth;
        exposure->m_iHeight = exposure->m_iPreviewHeight = kHeight;
        if (!exposure->CreateBuffer()) {
            delete exposure;
            state.SkipWithError("no exposure buffers");
            return;
        }
        const std::vector<uint16_t> &picture = i == 1 ? v.darker : v.picture.pixels;
        std::copy(picture.begin(), picture.end(), exposure->m_pusPreviewBuffer);
        std::copy(v.weights.begin(), v.weights.end(), exposure->m_pusAWeightPreview);
        std::copy(v.adjust.begin(), v.adjust.end(), exposure->m_pusMWeightPreview);
        series.AddExposure(exposure);
    }

    auto player = std::make_unique<CSequencePlayer>();
    player->m_fnSeries = [&series] { return &series; };
    player->setFixedSize(1536, 864);
    player->show();
    player->Timer()->stop();
    emit player->TimelineLabel()->SigSequencePosRel(0.25f);
    player->Update(false, true);
    if (player->ImageLabel()->pixmap().isNull()) {
        state.SkipWithError("no player picture");
        return;
    }
    for (auto _ : state)
        player->Update(false, true);
    const QRectF drawn = player->ImageLabel()->DrawingRect();
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.counters["picture_px"] = std::round(drawn.width()) * std::round(drawn.height());
    player.reset();
    MP_UI_SetIdealThreadCount(saved);
}
BENCHMARK(BM_SequencePlayerBlend)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// --- The history browser's frame ------------------------------------------------
// One carousel frame (OrvHistoryView::calcView, every timer tick while the
// browser is open) of the 1728 x 864 carousel a 1920 x 1080 screen gives, over
// a generated history folder of 40 image entries with 273 x 182 thumbnails
// (a 6000 x 4000 result's), the pointer on the middle entry so that its text
// is drawn too. The thumbnails are decoded before timing (the 500-slot cache
// keeps them), so a frame reads no file. Argument: engine threads (0: all).

#include "app/views/Orvhistoryview.h"
#include "engine/core/MP_calc_settings.h"
#include "model/project/history.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <memory>

namespace
{
struct SHistoryFrameBench
{
    SHistoryFrameBench()
    {
        // The compare dock's benchmarks may have made the application first.
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "bench_views";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        Views(); // the engine
        MP_UI_SetShowExecuteKernelOutput(0);
        const QString history = folder.filePath(QStringLiteral("History/"));
        QDir().mkpath(history);
        QImage thumbnail(273, 182, QImage::Format_RGB32);
        for (int y = 0; y < thumbnail.height(); ++y)
            for (int x = 0; x < thumbnail.width(); ++x)
                thumbnail.setPixel(x, y, qRgb(x * 255 / 272, y * 255 / 181, 96));
        const CHistory files(history);
        const qint64 today = QDate::currentDate().toJulianDay();
        for (int n = 1; n <= 40; ++n) {
            const QString photo = folder.filePath(QStringLiteral("photo%1.jpg").arg(n));
            QFile(photo).open(QIODevice::WriteOnly);
            QFile entry(files.EntryPath(n));
            entry.open(QIODevice::WriteOnly);
            entry.write("[General]\nIsProject=false\nDate=Freitag, 18. Dezember 2026\nTime=04:00:00\nNumberOfDay="
                        + QByteArray::number(today - n) + "\nProductFamily=11\nImagePath_00000=" + photo.toUtf8()
                        + "\nImages=1\nCameraData=Canon EOS 5D Mark IV\nWidth=6000\nHeight=4000\n");
            entry.close();
            thumbnail.save(files.ThumbnailPath(n), "PNG");
        }
        view = std::make_unique<OrvHistoryView>(nullptr, QSize(1920, 1080));
        view->m_fnCreateHistoryLists = [history](QStringList *projects, QStringList *images) {
            CHistory(history).CreateLists(projects, images, true, true);
        };
        view->show();
        view->toPrev(); // a fraction of an entry from the middle, as while gliding
        for (int k = 0; k < 200; ++k)
            view->calcView();
        const QPointF middle(view->CarouselWidth() / 2, 0.65 * view->CarouselHeight() - 5);
        QWidget *viewport = view->ScrollArea()->viewport();
        QMouseEvent move(QEvent::MouseMove, middle, viewport->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTemporaryDir folder;
    std::unique_ptr<OrvHistoryView> view;
};

void BM_HistoryFrame(benchmark::State &state)
{
    static SHistoryFrameBench bench;
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0)));
    for (auto _ : state)
        bench.view->calcView();
    MP_UI_SetIdealThreadCount(saved);
    if (bench.view->HoveredEntry().isEmpty())
        state.SkipWithError("no entry under the pointer");
}
BENCHMARK(BM_HistoryFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
