// Times one operator, run by its kernel name through the OpenCL manager, on
// an image file, the way the pipeline runs it.
//
//   acutix-operatorbench [options] IMAGE KERNEL
//     -p ROW,INDEX,VALUE  a value of the parameter record (repeatable)
//     -n RUNS             number of timed runs (default 5)
//     -t THREADS          row ranges per stage (default: all cores)
//     -o FILE             write the result of the last run (16-bit, by extension)
//     -s SCALE            preview scaling factor of the record (default 1: full size)
//     -d                  set up the OpenCL device as the program does (its
//                         kernel speed comparison included, with a kernel.ini
//                         of its own), allow every kernel on it, and time the
//                         runs on the device; then time a chain of device runs
//                         without uploads and read-backs. The device's own
//                         thread count applies (PoCL: POCL_MAX_PTHREAD_COUNT)
//     -v                  leaves the kernel output on: the dispatcher's and the
//                         OpenCL manager's lines and the stage timings some
//                         operators print (the flash's serial bolt generator
//                         apart from its passes, for example), every run
//     --preset NAME       settings of the artistic, geometry or colour preset table
//                         (bench/artisticpresets.h, bench/geometrypresets.h; a colour
//                         preset of bench/colourpresets.h by its kernel name) in place
//                         of KERNEL (the texture slots it reads are filled);
//                         -p values apply on top
//   acutix-operatorbench --list-presets [geometry]
//     prints the artistic (or geometry) presets, one "NAME KERNEL" a line
//   acutix-operatorbench --make-image FILE WIDTH HEIGHT
//     writes a 16-bit RGB test picture (smooth shading with fine detail)
//   acutix-operatorbench --make-photo PHOTO FILE WIDTH HEIGHT
//     writes the centre 3:2 crop of a photograph resampled to WIDTH x HEIGHT
//     with seeded noise (16-bit), the form the peers' measurements use

#include "bench/artisticpresets.h"
#include "bench/colourpresets.h"
#include "bench/geometrypresets.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"
#include "tools/texturemaker.h"

#include <FreeImage.h>
#include <QThread>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: acutix-operatorbench [-p ROW,INDEX,VALUE]... [-n RUNS] [-t THREADS] [-o FILE] [-s SCALE] [-d] [-v] "
                 "IMAGE KERNEL\n"
                 "       acutix-operatorbench [-p ROW,INDEX,VALUE]... [-n RUNS] [-t THREADS] [-o FILE] [-s SCALE] [-d] [-v] "
                 "--preset NAME IMAGE\n"
                 "       acutix-operatorbench --list-presets [geometry]\n"
                 "       acutix-operatorbench --make-image FILE WIDTH HEIGHT\n"
                 "       acutix-operatorbench --make-photo PHOTO FILE WIDTH HEIGHT\n");
    return 2;
}

int makeImage(const char *path, int width, int height)
{
    if (width < 1 || height < 1)
        return usage();
    if (!SaveToolPicture(path, MakeToolTestPicture(width, height))) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("wrote %s (%d x %d, 16-bit RGB)\n", path, width, height);
    return 0;
}

int makePhoto(const char *photo, const char *path, int width, int height)
{
    if (width < 1 || height < 1)
        return usage();
    SToolPicture source;
    if (!LoadToolPicture(photo, source)) {
        std::fprintf(stderr, "cannot read %s as an image\n", photo);
        return 1;
    }
    const SToolPicture picture = MakeToolPhoto(source, width, height);
    if (picture.pixels.empty() || !SaveToolPicture(path, picture)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("wrote %s (%d x %d, 16-bit RGB)\n", path, width, height);
    return 0;
}

} // namespace

// One value of the parameter record.
struct SValue
{
    int row, index;
    float value;
};

// The force-CPU flags the speed comparison sets, with their kernels.
struct SSpeedFlag
{
    const char *kernel;
    int *flag;
};
const SSpeedFlag kSpeedFlags[] = {
    {"ReExposePicture", &forceCPU_MP_calcPixelReExposePicture},
    {"SyntheticExposePicture", &forceCPU_MP_calcPixelSyntheticExposePicture},
    {"ColorIntensity", &forceCPU_MP_calcPixelColorIntensity},
    {"DeNoiseMedian", &forceCPU_MP_calcPixelDeNoiseMedian},
    {"Sharpen", &forceCPU_MP_calcPixelSharpen},
    {"ColorSpaceConversion", &forceCPU_MP_calcPixelColorSpaceConversion},
    {"DeNoiseLumHD", &forceCPU_MP_calcPixelDeNoiseLumHD},
    {"HDLumSharpen", &forceCPU_MP_calcPixelHDLumSharpen},
};

bool setUpDevice(OpenCLManager *manager, const QString &settingsFolder)
{
    manager->setSettingsFolder(settingsFolder);
    const int mode = manager->setupOpenCL();
    if (mode == 0) {
        std::fprintf(stderr, "no OpenCL device could be set up\n");
        return false;
    }
    std::printf("OpenCL device set up as calc mode %d; the speed comparison chose:\n", mode);
    for (const SSpeedFlag &f : kSpeedFlags) {
        const std::string name = std::string("MP_calcPixel") + f.kernel;
        std::printf("  %-24s %s\n", f.kernel,
                    !manager->hasDeviceKernel(name.c_str()) ? "CPU (no device kernel)" : *f.flag ? "CPU" : "device");
        *f.flag = 0; // every kernel on the device for the timing
    }
    return true;
}

// The preset of --preset, applied before the -p values.
struct SSelectedPreset
{
    const char *kernel;
    const char *textures;
    std::function<void(MP_Params &)> settings;
};
const SSelectedPreset *g_preset = nullptr;

bool findPreset(const char *name, SSelectedPreset &found)
{
    if (const SArtisticPreset *artistic = FindArtisticPreset(name)) {
        found = {artistic->kernel, artistic->textures, artistic->settings};
        return true;
    }
    if (const SGeometryPreset *geometry = FindGeometryPreset(name)) {
        found = {geometry->kernel, geometry->textures,
                 [geometry](MP_Params &p) { ApplyGeometryPreset(p, *geometry); }};
        return true;
    }
    for (const SColourPreset &colour : ColourPresets())
        if (std::strcmp(colour.kernel, name) == 0) {
            found = {colour.kernel, nullptr, colour.settings};
            return true;
        }
    return false;
}

MP_Params benchRecord(const std::vector<SValue> &values, float scale)
{
    MP_Params record;
    MP_InitOperatorRecord(&record, scale);
    if (g_preset)
        g_preset->settings(record);
    for (const SValue &v : values)
        record.p[v.row][v.index] = v.value;
    return record;
}

// A chain on the device: one upload, runs that leave their picture on the
// device, one read-back. The difference to the single runs is the time the
// picture takes to and from the device.
void timeDeviceChain(OpenCLManager *manager, const char *kernel, const SToolPicture &source, SToolPicture &result,
                     const std::vector<SValue> &values, float scale, int runs, double singleMedian)
{
    const unsigned w = static_cast<unsigned>(source.width), h = static_cast<unsigned>(source.height);
    MP_Params record = benchRecord(values, scale);
    result.pixels = source.pixels;
    manager->executeKernel(kernel, w, h, result.pixels.data(), result.pixels.data(), 6, 6, &record, -1, 0.0f, 1.0f,
                           true, false);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        record = benchRecord(values, scale);
        const double start = MP_UI_GetActualTime();
        manager->executeKernel(kernel, w, h, result.pixels.data(), result.pixels.data(), 6, 6, &record, -1, 0.0f,
                               1.0f, false, false);
        times.push_back(MP_UI_CalcTimeDifference(start));
    }
    const bool onDevice = manager->hasDevicePicture();
    record = benchRecord(values, scale);
    manager->executeKernel(kernel, w, h, result.pixels.data(), result.pixels.data(), 6, 6, &record, -1, 0.0f, 1.0f,
                           false, true);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  chained on the device (no upload, no read-back): median %.2f ms%s; upload and read-back: %.2f ms\n",
                median, onDevice ? "" : " (the picture did not stay on the device)", singleMedian - median);
}

int main(int argc, char **argv)
{
    FreeImage_Initialise();
    if (argc == 5 && std::strcmp(argv[1], "--make-image") == 0)
        return makeImage(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 6 && std::strcmp(argv[1], "--make-photo") == 0)
        return makePhoto(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));

    if (argc == 2 && std::strcmp(argv[1], "--list-presets") == 0) {
        for (const SArtisticPreset &preset : ArtisticPresets())
            std::printf("%s %s\n", preset.name, preset.kernel);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--list-presets") == 0 && std::strcmp(argv[2], "geometry") == 0) {
        for (const SGeometryPreset &preset : GeometryPresets())
            std::printf("%s %s\n", preset.name, preset.kernel);
        return 0;
    }

    std::vector<SValue> values;
    int runs = 5;
    int threads = QThread::idealThreadCount();
    const char *output = nullptr;
    bool device = false;
    bool verbose = false;
    float scale = 1.0f;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-p" || arg == "-n" || arg == "-t" || arg == "-o" || arg == "-s" || arg == "--preset")
            && i + 1 >= argc)
            return usage();
        if (arg == "-p") {
            SValue v{};
            if (std::sscanf(argv[++i], "%d,%d,%f", &v.row, &v.index, &v.value) != 3 || v.row < 0
                || v.row >= MP_MAX_PARAMETER || v.index < 0 || v.index >= MP_MAX_PARAMETERSETS)
                return usage();
            values.push_back(v);
        } else if (arg == "-n") {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "-t") {
            threads = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "-s") {
            scale = static_cast<float>(std::atof(argv[++i]));
            if (!(scale > 0.0f && scale <= 1.0f))
                return usage();
        } else if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "--preset") {
            static SSelectedPreset selected;
            if (!findPreset(argv[++i], selected)) {
                std::fprintf(stderr, "no preset %s\n", argv[i]);
                return usage();
            }
            g_preset = &selected;
        } else if (arg == "-d") {
            device = true;
        } else if (arg == "-v") {
            verbose = true;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (g_preset && positional.size() == 1)
        positional.push_back(g_preset->kernel);
    if (positional.size() != 2)
        return usage();

    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    if (g_preset && g_preset->textures && !FillTextureSlots(g_preset->textures)) {
        std::fprintf(stderr, "cannot fill the texture slots of %s\n", g_preset->textures);
        return 1;
    }
    SToolPicture source;
    if (!LoadToolPicture(positional[0], source)) {
        std::fprintf(stderr, "cannot read %s as an image\n", positional[0]);
        return 1;
    }
    SToolPicture result = source;
    OpenCLManager *manager = OpenCLManager::getInstance();
    QTemporaryDir settings;
    if (device && !setUpDevice(manager, settings.path()))
        return 1;
    MP_UI_SetShowExecuteKernelOutput(verbose ? 1 : 0);

    std::vector<double> times;
    int status = 0;
    for (int run = 0; run < runs; ++run) {
        MP_Params record = benchRecord(values, scale);
        const double start = MP_UI_GetActualTime();
        status = manager->executeKernel(positional[1], static_cast<unsigned>(source.width),
                                        static_cast<unsigned>(source.height), source.pixels.data(),
                                        result.pixels.data(), 6, 6, &record, -1, 0.0f, 1.0f, true, true);
        times.push_back(MP_UI_CalcTimeDifference(start));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double megapixels = static_cast<double>(source.width) * source.height / 1e6;
    std::printf("%s on %d x %d (%.1f MP), %d threads, %d runs: median %.2f ms, min %.2f ms, %.1f MP/s, result %d\n",
                positional[1], source.width, source.height, megapixels, MP_UI_GetIdealThreadCount(), runs, median,
                times.front(), megapixels / (median / 1000.0), status);

    if (device)
        timeDeviceChain(manager, positional[1], source, result, values, scale, runs, median);

    if (output && !SaveToolPicture(output, result)) {
        std::fprintf(stderr, "cannot write %s\n", output);
        status = 1;
    }
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return status == 0 ? 0 : 1;
}
