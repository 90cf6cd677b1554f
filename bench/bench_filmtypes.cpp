// The film stage of one shipped film look, "Tungsten Cinema" (palette,
// vignette, gradation, brightness and contrast, temperature, grain and aura),
// chosen in the post-processing dock at intensity 100 % and its own graining:
// the stage alone, in place on the working picture, as every recomputation
// with that look runs it.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 16-bit TIFF),
// else the generated 6000 x 4000 test picture; the preview is the photo
// scaled to 1224 x 816. The stage runs over its own result again in every
// iteration; its operators cost the same whatever the picture holds.
//
// Arguments: size (0 the 1224 x 816 preview, 1 the photo), threads (1, 0 = all).
//
// bench_filmtypes --check [KERNEL] runs no benchmark: on the photo's preview
// it compares the look's film stage, and the whole run of a preset with the
// look after and before its operators, with the look's operators run by hand
// one after the other, and prints the log lines of steps skipped because
// their operator is not built. KERNEL is made absent for the check, to show
// such a line. Exit status 0 when everything is equal.

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"
#include "model/postprocessing.h"
#include "bench/benchphoto.h"
#include "tests/model/filmtypefixtures.h"
#include "tools/imagefile.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const QString kLook = QStringLiteral("Tungsten Cinema");
const QSize kPreviewSize(1224, 816);

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_filmtypes";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// What fn writes to standard output (the engine and the dock print with
// printf), through a temporary file.
std::string CapturedStdout(const std::function<void()> &fn)
{
    std::fflush(stdout);
    FILE *file = std::tmpfile();
    const int saved = file ? dup(1) : -1;
    if (saved < 0) {
        if (file)
            std::fclose(file);
        fn();
        return {};
    }
    dup2(fileno(file), 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(file);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);
    return text;
}

// The engine on `threads` threads and the dock over the shipped film-type
// file with kLook chosen and preset bound; null when the file has no such
// look.
std::unique_ptr<OrvPostProcessingDockWidget> StartWithLook(int threads, CPostProcessing &preset)
{
    EnsureApplication();
    // The dock reads the shipped film-type file and answers the pipeline's
    // film table. What the engine's start and the dock's construction print
    // is not ours.
    OrvPostProcessingDockWidget::SetFilmTypeFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/filmtypes_acutix.xml"));
    std::unique_ptr<OrvPostProcessingDockWidget> dock;
    CapturedStdout([&] {
        MP_UI_Init("", threads);
        MP_UI_SetCalcMode(MP_CALCMODE_CPU);
        MP_UI_SetShowExecuteKernelOutput(0);
        MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);
        dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Expertenmodus"), nullptr);
    });
    const int index = dock->m_pFilmTypComboBox->findText(kLook);
    if (index < 0)
        return nullptr;
    dock->m_pFilmTypComboBox->setCurrentIndex(index);
    dock->SetCurrentPostProcessing(&preset);
    return dock;
}

void Stop(std::unique_ptr<OrvPostProcessingDockWidget> &dock)
{
    dock.reset();
    CPostProcessing::DeleteBuffer();
    OpenCLManager::destroy();
    MP_UI_Release();
}

void BM_FilmStage(benchmark::State &state)
{
    const bool photo = state.range(0) == 1;
    int threads = static_cast<int>(state.range(1));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    CPostProcessing preset;
    std::unique_ptr<OrvPostProcessingDockWidget> dock = StartWithLook(threads, preset);
    if (!dock) {
        state.SkipWithError("the shipped film-type file has no \"Tungsten Cinema\"");
        Stop(dock);
        return;
    }
    preset.SetProcessData();

    const SToolPicture &full = BenchPhoto();
    const uint16_t *source = full.pixels.data();
    QSize size(full.width, full.height);
    CPostProcessing::InitBuffer(const_cast<uint16_t *>(source), size, photo ? size : kPreviewSize, !photo);
    unsigned short *buffer = photo ? CPostProcessing::_s_pusBuffer : CPostProcessing::_s_pusPreviewBuffer;
    size = photo ? CPostProcessing::_s_Size : CPostProcessing::_s_PreviewSize;

    auto run = [&] {
        preset.ProcessFilmType(static_cast<unsigned>(full.width), static_cast<unsigned>(full.height), !photo,
                               buffer, size);
    };
    run(); // first touch of the operators' working memory
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    state.SetLabel(photo ? "photo" : "preview 1224x816");
    SetPictureCounters(state, threads, static_cast<double>(size.width()) * size.height());
    Stop(dock);
}
BENCHMARK(BM_FilmStage)
    ->ArgNames({"size", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the check -------------------------------------------------------------------

std::string &AbsentKernel()
{
    static std::string kernel;
    return kernel;
}

bool BuiltUnlessAbsent(const char *kernel)
{
    return AbsentKernel() != kernel && MP_IsKernelAvailable(kernel);
}

// "equal", or how many values differ and by how much at most.
std::string Comparison(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    if (a.size() != b.size())
        return "differs: the pictures differ in size";
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        differing += d != 0;
        largest = std::max(largest, d);
    }
    if (differing == 0)
        return "equal";
    std::ostringstream text;
    text << "differs: " << differing << " of " << a.size() << " values, by at most " << largest;
    return text.str();
}

// The check on the photo's preview; see the head of this file.
int CheckFilmLook(const char *absent)
{
    SToolPicture photo;
    const char *path = std::getenv("ACUTIX_BENCH_PHOTO");
    if (path && !LoadToolPicture(path, photo)) {
        std::fprintf(stderr, "bench_filmtypes: cannot read %s\n", path);
        return 2;
    }
    if (!path)
        photo = MakeToolTestPicture(6000, 4000);

    CPostProcessing preset;
    std::unique_ptr<OrvPostProcessingDockWidget> dock = StartWithLook(QThread::idealThreadCount(), preset);
    if (!dock) {
        std::fprintf(stderr, "bench_filmtypes: the shipped film-type file has no \"%s\"\n", qPrintable(kLook));
        Stop(dock);
        return 2;
    }
    const int index = dock->m_pFilmTypComboBox->currentIndex();
    const int film = dock->GetFilmType();
    const SFilmTypeRecord record = dock->FilmTypes().at(film);
    const float intensity = dock->GetFilmIntensityValue();
    const float graining = dock->GetFilmGrainingValue();
    if (absent) {
        AbsentKernel() = absent;
        CPostProcessing::SetKernelAvailability(&BuiltUnlessAbsent);
    }

    const QSize full(photo.width, photo.height);
    uint16_t *source = photo.pixels.data();
    CPostProcessing::InitBuffer(source, full, kPreviewSize, true);
    const QSize size = CPostProcessing::_s_PreviewSize;
    const size_t values = size_t(size.width()) * size_t(size.height()) * 3;
    const std::vector<uint16_t> preview(CPostProcessing::_s_pusPreviewBuffer,
                                        CPostProcessing::_s_pusPreviewBuffer + values);
    std::printf("photo: %s, %d x %d; preview %d x %d; %d threads\n", path ? path : "generated test picture",
                photo.width, photo.height, size.width(), size.height(), MP_UI_GetIdealThreadCount());
    std::printf("look: \"%s\", film type %d, intensity %.0f %%, graining %.0f %%\n", qPrintable(kLook), film,
                100.0 * intensity, 100.0 * graining);
    if (absent)
        std::printf("made absent for the check: %s\n", absent);

    std::string log;
    auto byHand = [&](std::vector<uint16_t> picture) {
        const std::vector<std::string> kernels = filmtypes::FilmStepsByHand(
            record, intensity, graining, picture.data(), size.width(), size.height(), absent, full);
        return std::make_pair(picture, kernels);
    };
    // The preset's whole run, in place on the preview buffer, over input
    // with the film look of combo entry `entry`.
    auto run = [&](int entry, const std::vector<uint16_t> &input) {
        dock->m_pFilmTypComboBox->setCurrentIndex(entry);
        std::copy(input.begin(), input.end(), CPostProcessing::_s_pusPreviewBuffer);
        log += CapturedStdout(
            [&] { preset.Process(static_cast<unsigned>(full.width()), static_cast<unsigned>(full.height()), true); });
        return std::vector<uint16_t>(CPostProcessing::_s_pusPreviewBuffer, CPostProcessing::_s_pusPreviewBuffer + values);
    };

    // The film stage alone.
    preset.SetProcessData();
    std::vector<uint16_t> stage = preview;
    log += CapturedStdout([&] {
        preset.ProcessFilmType(static_cast<unsigned>(full.width()), static_cast<unsigned>(full.height()), true,
                               stage.data(), size);
    });
    const auto [steps, kernels] = byHand(preview);
    std::string names;
    for (const std::string &kernel : kernels)
        names += (names.empty() ? "" : ", ") + kernel;
    std::printf("operators run by hand, in order: %s\n", names.empty() ? "none" : names.c_str());
    const std::string stageResult = Comparison(stage, steps);
    std::printf("film stage alone, by hand:                      %s\n", stageResult.c_str());

    // The whole run, the look after the preset's operators (the engine's
    // start) and before them.
    const int order = MP_UI_GetFilmTypeAfterPPMode();
    const std::vector<uint16_t> plain = run(0, preview);
    MP_UI_SetFilmTypeAfterPPMode(1);
    const std::vector<uint16_t> after = run(index, preview);
    const std::string afterResult = Comparison(after, byHand(plain).first);
    std::printf("whole run, look after the operators, by hand:   %s\n", afterResult.c_str());
    MP_UI_SetFilmTypeAfterPPMode(0);
    const std::vector<uint16_t> before = run(index, preview);
    const std::string beforeResult = Comparison(before, run(0, steps));
    std::printf("whole run, look before the operators, by hand:  %s\n", beforeResult.c_str());
    MP_UI_SetFilmTypeAfterPPMode(order);
    const bool lookShows = after != plain;
    std::printf("the look changes the picture:                   %s\n", lookShows ? "yes" : "no");

    std::set<std::string> skipped;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("step skipped") != std::string::npos)
            skipped.insert(line);
    std::printf("steps skipped (operator not built):%s\n", skipped.empty() ? " none" : "");
    for (const std::string &line : skipped)
        std::printf("  %s\n", line.c_str());

    CPostProcessing::SetKernelAvailability(nullptr);
    Stop(dock);
    return stageResult == "equal" && afterResult == "equal" && beforeResult == "equal" && lookShows ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) {
        if (argc > 3) {
            std::fprintf(stderr, "usage: bench_filmtypes --check [KERNEL]\n");
            return 2;
        }
        return CheckFilmLook(argc == 3 ? argv[2] : nullptr);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
