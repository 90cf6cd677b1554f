// Runs the image engine over a synthetic working picture and reports what it
// did: the settings it runs with, each stage's time and its progress messages.
// This is what the program can do until the main window stands.

#include "engine/core/MP_calc.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct SPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // interleaved 16-bit RGB
};

void fillGradient(TaskFuncParams params)
{
    auto *picture = static_cast<SPicture *>(params.block);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *row = picture->pixels.data() + static_cast<size_t>(y) * picture->width * 3;
        for (int x = 0; x < picture->width; ++x) {
            row[3 * x + 0] = static_cast<uint16_t>(x * 65535 / (picture->width - 1));
            row[3 * x + 1] = static_cast<uint16_t>(y * 65535 / (picture->height - 1));
            row[3 * x + 2] = static_cast<uint16_t>((x + y) * 65535 / (picture->width + picture->height - 2));
        }
    }
}

void invertRows(TaskFuncParams params)
{
    auto *picture = static_cast<SPicture *>(params.block);
    const size_t rowLength = static_cast<size_t>(picture->width) * 3;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *row = picture->pixels.data() + static_cast<size_t>(y) * rowLength;
        for (size_t i = 0; i < rowLength; ++i)
            row[i] = static_cast<uint16_t>(65535 - row[i]);
    }
}

void printProgress(int category, float progress)
{
    std::printf("  progress %d: %5.1f %%\n", category, progress * 100.0f);
}

} // namespace

int main(int argc, char **argv)
{
    SPicture picture;
    picture.width = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6000;
    picture.height = argc > 2 ? std::max(2, std::atoi(argv[2])) : 4000;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);

    MP_UI_SetSettingsDefaults();
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
    MP_SetProgressSink(printProgress);

    std::printf("Acutix engine: %d x %d RGB48, %d row ranges per stage, luminance weights %.4f %.4f %.4f\n",
                picture.width, picture.height, MP_UI_GetIdealThreadCount(),
                MP_LuminanzConv[0], MP_LuminanzConv[1], MP_LuminanzConv[2]);

    const TaskFuncParams params = MP_MakeTaskParams(&picture, nullptr);
    double start = MP_UI_GetActualTime();
    MP_RunRowStage(fillGradient, params, picture.height);
    std::printf("%11.4f ms row stage: gradient\n", MP_UI_CalcTimeDifference(start));

    _category = 0;
    _progressstart = 0.0f;
    _progressdelta = 1.0f;
    start = MP_UI_GetActualTime();
    MP_RunBlockStage(invertRows, params, picture.height);
    std::printf("%11.4f ms block stage: invert\n", MP_UI_CalcTimeDifference(start));

    const size_t last = picture.pixels.size() - 3;
    std::printf("first pixel %u %u %u, last pixel %u %u %u\n", picture.pixels[0], picture.pixels[1],
                picture.pixels[2], picture.pixels[last], picture.pixels[last + 1], picture.pixels[last + 2]);
    return 0;
}
