// Runs the colour and tone operators at typical preset settings on one
// picture and writes one PNG per operator, for looking at them side by side.
//
//   acutix-operatorpngs PICTURE OUTDIR
//
// The picture is typically the 1-megapixel photograph made by
// `acutix-operatorbench --make-photo`. Each output is named after its kernel.

#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tools/imagefile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

void curve(MP_Params &p, int row, float y)
{
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = y;
    }
}

void layer(MP_Params &p, int row)
{
    p.p[row][0] = 0.0f;
    p.p[row][1] = 100.0f;
}

struct SOperatorRun
{
    const char *kernel;
    std::function<void(MP_Params &)> settings;
};

const std::vector<SOperatorRun> &Runs()
{
    static const std::vector<SOperatorRun> runs = {
        {"MP_calcPixelColorIntensity",
         [](MP_Params &p) {
             p.p[0][0] = 0.7f;
             curve(p, 1, 1.0f);
             layer(p, 2);
         }},
        {"MP_calcPixelColorVibrance",
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             curve(p, 1, 1.0f);
             layer(p, 2);
         }},
        {"MP_calcPixelColorSpaceConversion",
         [](MP_Params &p) {
             // sRGB into XYZ and out as Adobe RGB: the colours of a picture
             // taken as sRGB shown in a wider space.
             std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
             std::copy(ColorSpacesXYZRGB[1].begin(), ColorSpacesXYZRGB[1].end(), p.p[4]);
         }},
        {"MP_calcPixelReExposePicture",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.7f;
         }},
        {"MP_calcPixelSyntheticExposePicture", [](MP_Params &p) { p.p[0][0] = 0.65f; }},
        {"MP_calcPixelGradationLagrange",
         [](MP_Params &p) {
             const float y[6] = {-0.013f, 0.3f, 0.52f, 0.72f, 0.88f, 1.0f}; // lifts the middle tones
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = y[i];
             }
             layer(p, 1);
         }},
        {"MP_calcPixelLogGradationLagrange",
         [](MP_Params &p) {
             const float y[6] = {0.0f, 0.55f, 0.72f, 0.85f, 0.94f, 1.0f};
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = y[i];
             }
             layer(p, 1);
         }},
        {"MP_calcPixelHistogramEqualize",
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             layer(p, 1);
         }},
        {"MP_calcPixelAdjustLuminance",
         [](MP_Params &p) {
             const float levels[8] = {0.2147f, 0.3487f, 0.4634f, 0.5664f, 0.6621f, 0.7524f, 0.8386f, 0.9209f};
             for (int k = 0; k < 8; ++k)
                 p.p[k][0] = levels[k];
             layer(p, 8);
         }},
        {"MP_calcPixelLightShadow",
         [](MP_Params &p) {
             p.p[0][0] = 0.6f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.8f;
             p.p[3][0] = 0.2f;
             layer(p, 4);
         }},
        {"MP_calcPixelHighlightProtect",
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.6f;
             layer(p, 3);
         }},
        {"MP_calcPixelHighlightRecover",
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.5f;
             layer(p, 3);
         }},
        {"MP_calcPixelColorLightShadow",
         [](MP_Params &p) {
             p.p[0][0] = 0.9f;
             p.p[1][0] = 0.2f;
             layer(p, 2);
         }},
        {"MP_calcPixelSinCity",
         [](MP_Params &p) {
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = 0.2f * static_cast<float>(i);
             }
             p.p[1][2] = 0.3f; // key: the green of the forest
             p.p[1][3] = 0.6f;
             p.p[1][4] = 0.2f;
             layer(p, 2);
         }},
        {"MP_calcPixelInvSinCity",
         [](MP_Params &p) {
             for (int i = 0; i < 6; ++i) {
                 p.p[0][2 * i] = 0.2f * static_cast<float>(i);
                 p.p[0][2 * i + 1] = 0.2f * static_cast<float>(i);
             }
             p.p[1][2] = 0.3f;
             p.p[1][3] = 0.6f;
             p.p[1][4] = 0.2f;
             layer(p, 2);
         }},
        {"MP_calcPixelBleachBypass",
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             p.p[1][0] = 0.5f;
             curve(p, 2, 1.0f);
             layer(p, 3);
         }},
        {"MP_calcPixelDaytime",
         [](MP_Params &p) {
             p.p[0][0] = 0.75f; // early evening
             curve(p, 1, 1.0f);
             layer(p, 2);
         }},
    };
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: acutix-operatorpngs PICTURE OUTDIR\n");
        return 2;
    }
    FreeImage_Initialise();
    MP_UI_Init("", 0);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    SToolPicture source;
    if (!LoadToolPicture(argv[1], source)) {
        std::fprintf(stderr, "cannot read %s as an image\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (const SOperatorRun &run : Runs()) {
        MP_Params record;
        MP_ClearParams(&record);
        record.loopstep = MP_UI_GetLoopstep();
        MP_UI_GetLuminanzConvRGB(&record.lumr, &record.lumg, &record.lumb);
        record.previewscalingfactor = 1.0f;
        record.kernel_exponent = MP_UI_GetKernelExponent();
        run.settings(record);
        SToolPicture result = source;
        const int code = OpenCLManager::getInstance()->executeKernel(
            run.kernel, static_cast<unsigned>(source.width), static_cast<unsigned>(source.height),
            source.pixels.data(), result.pixels.data(), 6, 6, &record, -1, 0.0f, 1.0f, true, true);
        const std::string path = std::string(argv[2]) + "/" + run.kernel + ".png";
        const bool saved = code == 0 && SaveToolPicture(path.c_str(), result);
        std::printf("%-40s %s\n", run.kernel, saved ? path.c_str() : "FAILED");
        if (!saved)
            status = 1;
    }
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return status;
}
