// Times one operator, run by its kernel name through the OpenCL manager, on
// an image file, the way the pipeline runs it.
//
//   acutix-operatorbench [options] IMAGE KERNEL
//     -p ROW,INDEX,VALUE  a value of the parameter record (repeatable)
//     -n RUNS             number of timed runs (default 5)
//     -t THREADS          row ranges per stage (default: all cores)
//     -o FILE             write the result of the last run (16-bit, by extension)
//     -s SCALE            preview scaling factor of the record (default 1: full size)
//   acutix-operatorbench --make-image FILE WIDTH HEIGHT
//     writes a 16-bit RGB test picture (smooth shading with fine detail)
//   acutix-operatorbench --make-photo PHOTO FILE WIDTH HEIGHT
//     writes the centre 3:2 crop of a photograph resampled to WIDTH x HEIGHT
//     with seeded noise (16-bit), the form the peers' measurements use

#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"

#include <FreeImage.h>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: acutix-operatorbench [-p ROW,INDEX,VALUE]... [-n RUNS] [-t THREADS] [-o FILE] [-s SCALE] IMAGE "
                 "KERNEL\n"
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

int main(int argc, char **argv)
{
    FreeImage_Initialise();
    if (argc == 5 && std::strcmp(argv[1], "--make-image") == 0)
        return makeImage(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 6 && std::strcmp(argv[1], "--make-photo") == 0)
        return makePhoto(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));

    struct SValue { int row, index; float value; };
    std::vector<SValue> values;
    int runs = 5;
    int threads = QThread::idealThreadCount();
    const char *output = nullptr;
    float scale = 1.0f;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-p" || arg == "-n" || arg == "-t" || arg == "-o" || arg == "-s") && i + 1 >= argc)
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
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2)
        return usage();

    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    SToolPicture source;
    if (!LoadToolPicture(positional[0], source)) {
        std::fprintf(stderr, "cannot read %s as an image\n", positional[0]);
        return 1;
    }
    SToolPicture result = source;
    OpenCLManager *manager = OpenCLManager::getInstance();
    MP_UI_SetShowExecuteKernelOutput(0);

    std::vector<double> times;
    int status = 0;
    for (int run = 0; run < runs; ++run) {
        MP_Params record;
        MP_ClearParams(&record);
        for (const SValue &v : values)
            record.p[v.row][v.index] = v.value;
        record.loopstep = MP_UI_GetLoopstep();
        MP_UI_GetLuminanzConvRGB(&record.lumr, &record.lumg, &record.lumb);
        record.previewscalingfactor = scale;
        record.kernel_exponent = MP_UI_GetKernelExponent();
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

    if (output && !SaveToolPicture(output, result)) {
        std::fprintf(stderr, "cannot write %s\n", output);
        status = 1;
    }
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return status == 0 ? 0 : 1;
}
