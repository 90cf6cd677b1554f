// Runs the image engine on a picture file the way the program will: the
// engine starts, the file is opened as the document opens it (image loader,
// rescale to the working size, exposure with its 16-bit working picture, its
// preview and its metadata), an operator runs on the full picture and on the
// preview through the OpenCL manager, and the preview is rendered as an
// 8-bit display picture and written next to the input. This is what the
// program can do until its main window stands.
//
//   acutix-enginecheck IMAGE [PREVIEW.png]

#include "tools/toolarguments.h"
#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"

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

// The model's reports on the terminal.
class CPrintedProgress : public IModelProgress
{
public:
    void OpenCategory(unsigned int, bool) override {}
    void AddMessage(unsigned int category, const QString &text, unsigned int type) override
    {
        static const char *const kinds[] = {"", "warning: ", "error: "};
        std::printf("  [%u] %s%s\n", category, kinds[type < 3 ? type : 0], text.toLocal8Bit().constData());
    }
    void AddProgress(unsigned int category, float progress) override { printProgress(static_cast<int>(category), progress); }
    void SetTitle(const QString &title) override { std::printf("%s\n", title.toLocal8Bit().constData()); }
};

// The weighed black-and-white at half strength, mixed in normally.
int runOperator(const char *name, int width, int height, const uint16_t *src, uint16_t *dst, float scale)
{
    MP_Params record;
    MP_InitOperatorRecord(&record, scale);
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
    static const char usage[] = "usage: acutix-enginecheck IMAGE [PREVIEW.png]\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage))
        return 2;
    if (argc < 2 || argc > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    FreeImage_Initialise();
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    // The OpenCL device the program would use, set up the same way.
    const int device = OpenCLManager::getInstance()->setupOpenCL();
    std::printf("OpenCL: %s\n", device == MP_CALCMODE_OPENCL_GPU   ? "GPU device"
                                : device == MP_CALCMODE_OPENCL_CPU ? "CPU device"
                                                                   : "not used, the CPU computes everything");
    MP_SetProgressSink(printProgress);

    CPrintedProgress progress;
    ModelProgress::Install(&progress);

    const QString path = QString::fromLocal8Bit(argv[1]);
    double start = MP_UI_GetActualTime();
    CImageLoader loader;
    loader.Enqueue(path, true);
    loader.Load();
    FIBITMAP *bitmap = CExposureSeries::RescaleFreeImage(loader.m_vecBitmaps.value(0), -1.0f, -1, -1);
    CExposure exposure;
    if (!exposure.Load(path, bitmap) || !exposure.Prepare(bitmap, loader.m_vecLuminances.value(0))) {
        std::fprintf(stderr, "Cannot open \"%s\" as an image.\n", argv[1]);
        return 1;
    }
    const int width = exposure.m_iWidth, height = exposure.m_iHeight;
    const int pw = exposure.m_iPreviewWidth, ph = exposure.m_iPreviewHeight;
    std::printf("%11.4f ms opened %s: %d x %d, preview %d x %d, luminance %.3f\n", MP_UI_CalcTimeDifference(start),
                argv[1], width, height, pw, ph, static_cast<double>(exposure.m_fAvgLuminance));
    exposure.GetExif();
    if (!exposure.m_sCameraModel.isEmpty())
        std::printf("camera %s %s, ISO %d\n", exposure.m_sCameraMaker.toLocal8Bit().constData(),
                    exposure.m_sCameraModel.toLocal8Bit().constData(), exposure.m_iISOSpeedRatings);
    const float scale = MP_UI_GetPreviewScalingFactorFromResolution(width, height, pw, ph);
    const size_t fullValues = static_cast<size_t>(width) * height * 3;
    const std::vector<uint16_t> picture(exposure.m_pusBuffer, exposure.m_pusBuffer + fullValues);
    std::vector<uint16_t> preview(exposure.m_pusPreviewBuffer,
                                  exposure.m_pusPreviewBuffer + static_cast<size_t>(pw) * ph * 3);

    std::vector<uint16_t> result(picture.size());
    if (runOperator("MP_calcPixelWeighedBW", width, height, picture.data(), result.data(), 1.0f) != 0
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

    ModelProgress::Install(nullptr);
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return 0;
}
