// The crop window through the real main window, on the benchmark photo
// (ACUTIX_BENCH_PHOTO, the peers' 24 MP TIFF, else a generated 6000 x 4000
// picture):
//   DragStep  one step of a selection drag in the crop window that
//             "Ergebnisbild speichern..." opens with the post-processing dock
//             shown: the mouse held on the top-left handle moves over 100
//             positions, and each move renders the view, makes its pixmap and
//             repaints it. Arguments: the picture (0 the preview of preview
//             mode, 1 the full-size result) and the threads (1, or 0 for all
//             of the machine's);
//   Save      "Ergebnisbild speichern..." as 16-bit TIFF until the file is in
//             place: argument 0 without the crop window (the dock hidden), 1
//             through it with Din A4 upright and the caption "Acutix" at the
//             top on its box (a smaller file), 2 through it with the
//             window's own preset (the picture's ratio, the whole picture)
//             and the same caption, a file of the plain save's size. What the
//             user does in the window is not timed; its opening (the first
//             rendering of the view) is. Second argument: the threads as
//             above.

#include "app/crop/croplabel.h"
#include "app/crop/cropselection.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/modalwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

namespace
{

int ThreadsFor(int64_t arg)
{
    return arg == 0 ? QThread::idealThreadCount() : static_cast<int>(arg);
}

// The offscreen screen as the screenshots' 1920 x 1080, so that the crop
// window (a share of the screen) shows its view at the size a user sees.
void UseFullHDScreen()
{
    const QString config = BenchFolder().filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + config));
}

OrvMainWindow &Window()
{
    static bool prepared = false;
    if (!prepared)
        UseFullHDScreen();
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!prepared) {
        prepared = true;
        OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
        static const QString target = BenchFolder().filePath(QStringLiteral("result.tiff"));
        OrvMainWindow::SetResultSaveDialog(
            [](QWidget *, const QString &, const QString &, const QString &, const QString &) { return target; });
    }
    return window;
}

QString Target()
{
    return BenchFolder().filePath(QStringLiteral("result.tiff"));
}

// Preview mode on or off with its button, as the user switches it.
void SetPreviewMode(OrvMainWindow &window, bool on)
{
    QAbstractButton *button = window.m_pImagePreview->m_pPreviewModeButton;
    if (button->isChecked() != on)
        button->click();
    QCoreApplication::processEvents();
}

void SetDockShown(OrvMainWindow &window, bool shown)
{
    window.m_pPostProcessingDockWidget->setVisible(shown);
    QCoreApplication::processEvents();
}

void SendMouse(QWidget *widget, QEvent::Type type, QPoint p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(p);
    QMouseEvent event(type, local, local, QPointF(widget->mapToGlobal(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void BM_DragStep(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries) {
        state.SkipWithError("the photo did not open");
        return;
    }
    SetPreviewMode(window, state.range(0) == 0);
    SetDockShown(window, true);
    MP_UI_SetIdealThreadCount(ThreadsFor(state.range(1)));
    int pictureWidth = 0, pictureHeight = 0;
    window.GetActualResultBuffer(&pictureWidth, &pictureHeight);
    QSize view;
    bool dragged = false;
    TestModal::CShownWindows<CCropWindow> driver([&](CCropWindow &crop) {
        QCoreApplication::processEvents();
        CCropLabel *label = crop.CropLabel();
        const CCropSelection *selection = label->Selection();
        int corner = -1;
        for (int i = 0; i < CCropSelection::iHANDLE_COUNT; ++i)
            if (selection->Handle(i).GetAlignment() == (CCropHandle::eLEFT | CCropHandle::eTOP))
                corner = i;
        if (corner < 0 || selection->Frame().IsEmpty()) {
            state.SkipWithError("the crop window shows no frame with a corner handle");
        } else {
            view = label->size();
            const QPoint start = selection->Handle(corner).GetPos();
            const int span = std::max(1, std::min(selection->Frame().Width(), selection->Frame().Height()) / 3);
            SendMouse(label, QEvent::MouseMove, start);
            SendMouse(label, QEvent::MouseButtonPress, start);
            int step = 0;
            for (auto _ : state) {
                // Inwards and back over 100 positions.
                const int k = step % 100;
                const int d = (k < 50 ? k : 100 - k) * span / 50;
                SendMouse(label, QEvent::MouseMove, start + QPoint(d, d));
                ++step;
            }
            SendMouse(label, QEvent::MouseButtonRelease, start);
            dragged = true;
        }
        crop.findChild<QPushButton *>(QStringLiteral("cancel"))->click();
    }, TestModal::eFirst);
    window.saveResultImage();
    if (!dragged && driver.Shown() == 0)
        state.SkipWithError("the crop window did not open");
    state.counters["view_w"] = view.width();
    state.counters["view_h"] = view.height();
    state.counters["picture_MP"] = double(pictureWidth) * pictureHeight / 1e6;
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.SetLabel(state.range(0) == 0 ? "preview mode" : "full size");
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_DragStep)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"full", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

void BM_Save(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const bool cropped = state.range(0) != 0;
    const bool framing = state.range(0) == 1;
    SetPreviewMode(window, false);
    SetDockShown(window, cropped);
    MP_UI_SetIdealThreadCount(ThreadsFor(state.range(1)));
    int framed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(Target());
        state.ResumeTiming();
        TestModal::CShownWindows<CCropWindow> driver([&state, &framed, framing](CCropWindow &crop) {
            state.PauseTiming();
            auto *combo = crop.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
            if (framing)
                combo->setCurrentIndex(
                    combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(39))));
            crop.findChild<QLineEdit *>(QStringLiteral("caption_text"))->setText(QStringLiteral("Acutix"));
            crop.findChild<QPushButton *>(QStringLiteral("caption_position_1"))->click();
            auto *box = crop.findChild<QPushButton *>(QStringLiteral("caption_background"));
            if (!box->isChecked())
                box->click();
            if (crop.CropLabel()->HasSelection())
                ++framed;
            state.ResumeTiming();
            crop.findChild<QPushButton *>(QStringLiteral("accept"))->click();
        }, TestModal::eFirst);
        window.m_pSaveResultImageAct->trigger();
        if (!QFile::exists(Target()) || (cropped && driver.Shown() != 1)) {
            state.SkipWithError(cropped ? "no framed result file" : "no result file");
            break;
        }
    }
    if (framing && framed != static_cast<int>(state.iterations()))
        state.SkipWithError("the crop window held no selection");
    state.counters["MB"] = static_cast<double>(QFile(Target()).size()) / 1e6;
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.SetLabel(!cropped ? "plain" : framing ? "Din A4 and caption" : "own ratio and caption");
    SetDockShown(window, false);
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_Save)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"crop", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
