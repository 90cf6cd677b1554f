// Runs the image engine on a picture file the way the program will: the
// engine starts, the picture is read into a 16-bit working picture, a
// preview of 1 megapixel is made, an operator runs on the full picture and on
// the preview through the OpenCL manager, and the preview is rendered as an
// 8-bit display picture and written next to the input. This is what the
// program can do until its main window stands.
//
//   acutix-enginecheck IMAGE [PREVIEW.png]

#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"

#include <FreeImage.h>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void printProgress(int category, float progress)
{
    std::printf("  progress %d: %5.1f %%\n", category, progress * 100.0f);
}

// The weighed black-and-white at half strength, mixed in normally.
int runOperator(const char *name, int width, int height, const uint16_t *src, uint16_t *dst, float scale)
{
    MP_Params record;
    MP_ClearParams(&record);
    record.loopstep = MP_UI_GetLoopstep();
    MP_UI_GetLuminanzConvRGB(&record.lumr, &record.lumg, &record.lumb);
    record.previewscalingfactor = scale;
    record.kernel_exponent = MP_UI_GetKernelExponent();
    record.p[0][0] = 0.5f;   // strength
    record.p[1][1] = 100.0f; // opacity
    return OpenCLManager::getInstance()->executeKernel(name, static_cast<unsigned>(width),
                                                        static_cast<unsigned>(height), src, dst, 6, 6, &record, 0,
                                                        0.0f, 1.0f, true, true);
}

bool writePreview(const char *path, int width, int height, const std::vector<uint16_t> &picture)
{
    std::vector<uint8_t> display(static_cast<size_t>(width) * height * 3);
    if (MP_UI_ConvertRGB48toRGB888(width, height, picture.data(), display.data()) != 0)
        return false;
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    if (!bitmap)
        return false;
    for (int y = 0; y < height; ++y) {
        BYTE *line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        const uint8_t *row = display.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            line[3 * x + FI_RGBA_RED] = row[3 * x];
            line[3 * x + FI_RGBA_GREEN] = row[3 * x + 1];
            line[3 * x + FI_RGBA_BLUE] = row[3 * x + 2];
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path, 0);
    FreeImage_Unload(bitmap);
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: acutix-enginecheck IMAGE [PREVIEW.png]\n");
        return 2;
    }
    FreeImage_Initialise();
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_SetProgressSink(printProgress);

    SToolPicture picture;
    double start = MP_UI_GetActualTime();
    if (!LoadToolPicture(argv[1], picture)) {
        std::fprintf(stderr, "Cannot read \"%s\" as an image.\n", argv[1]);
        return 1;
    }
    std::printf("%11.4f ms read %s: %d x %d\n", MP_UI_CalcTimeDifference(start), argv[1], picture.width,
                picture.height);

    float previewW = 0, previewH = 0, scale = 1;
    MP_UI_calcPreviewResolution(&previewW, &previewH, &scale, static_cast<float>(picture.width),
                                static_cast<float>(picture.height), MP_UI_GetPreviewSize());
    const int pw = static_cast<int>(previewW), ph = static_cast<int>(previewH);
    std::vector<uint16_t> preview(static_cast<size_t>(pw) * ph * 3);
    start = MP_UI_GetActualTime();
    MP_MT_zoomPreviewPicture(picture.pixels.data(), preview.data(), previewW, previewH, previewW,
                             static_cast<float>(picture.width), static_cast<float>(picture.height), 0.0f, 0.0f,
                             static_cast<float>(picture.width), static_cast<float>(picture.height));
    std::printf("%11.4f ms preview %d x %d (scale %.4f)\n", MP_UI_CalcTimeDifference(start), pw, ph, scale);

    std::vector<uint16_t> result(picture.pixels.size());
    if (runOperator("MP_calcPixelWeighedBW", picture.width, picture.height, picture.pixels.data(), result.data(),
                    1.0f) != 0
        || runOperator("MP_calcPixelWeighedBW", pw, ph, preview.data(), preview.data(), scale) != 0) {
        std::fprintf(stderr, "The operator failed.\n");
        return 1;
    }

    const std::string previewPath = argc == 3 ? argv[2] : std::string(argv[1]) + ".preview.png";
    if (!writePreview(previewPath.c_str(), pw, ph, preview)) {
        std::fprintf(stderr, "Cannot write \"%s\".\n", previewPath.c_str());
        return 1;
    }
    std::printf("preview written to %s\n", previewPath.c_str());

    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return 0;
}
