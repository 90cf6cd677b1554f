// Draws a synthetic high-contrast chart, tone-maps it with the Fattal
// operator at its typical settings and writes both as one 8-bit PNG: the
// chart on top, the result below. Halos at the step and the handling of deep
// shadows and bright highlights can be judged at a glance.
//
//   acutix-tmchart OUTPUT.png [RADIUS STRENGTH LIGHTCOMPRESSION]

#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/openclmanager.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 320;

// A horizontal luminance ramp over about twelve stops, a band of coloured
// patches that follow it, and a bright window with a hard edge inside a dark
// wall, where a tone mapper would show halos.
std::vector<uint16_t> makeChart()
{
    std::vector<uint16_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    const double patches[6][3] = {{1.0, 0.15, 0.1}, {0.2, 0.8, 0.2}, {0.15, 0.3, 1.0},
                                  {0.95, 0.7, 0.5}, {1.0, 0.9, 0.1}, {0.6, 0.2, 0.8}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double t = static_cast<double>(x) / (kWidth - 1);
            double level = std::pow(2.0, -12.0 + 12.0 * t); // deep shadow .. highlight
            double colour[3] = {1.0, 1.0, 1.0};
            if (y >= 120 && y < 200) {
                const int patch = x / (kWidth / 6);
                const bool inside = (x % (kWidth / 6)) > 12 && (x % (kWidth / 6)) < kWidth / 6 - 12;
                if (inside)
                    for (int c = 0; c < 3; ++c)
                        colour[c] = patches[patch][c];
            }
            if (y >= 220) {
                // Dark wall with a bright window: the step.
                const bool window = x > kWidth / 3 && x < 2 * kWidth / 3 && y > 245 && y < 300;
                level = window ? 0.95 : 0.01;
            }
            for (int c = 0; c < 3; ++c) {
                // Display encoding: the 16-bit values a photo would hold.
                const double v = std::pow(std::clamp(level * colour[c], 0.0, 1.0), 1.0 / 2.2);
                pixels[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<uint16_t>(v * 65535.0);
            }
        }
    return pixels;
}

bool savePair(const char *path, const std::vector<uint16_t> &top, const std::vector<uint16_t> &bottom)
{
    FIBITMAP *bitmap = FreeImage_Allocate(kWidth, 2 * kHeight + 8, 24);
    if (!bitmap)
        return false;
    for (int row = 0; row < 2 * kHeight + 8; ++row) {
        // FreeImage stores the bottom row first.
        BYTE *line = FreeImage_GetScanLine(bitmap, 2 * kHeight + 8 - 1 - row);
        for (int x = 0; x < kWidth; ++x) {
            BYTE rgb[3] = {40, 40, 40}; // separator
            const std::vector<uint16_t> *source = row < kHeight ? &top : (row >= kHeight + 8 ? &bottom : nullptr);
            if (source) {
                const int y = row < kHeight ? row : row - kHeight - 8;
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<BYTE>((*source)[(static_cast<size_t>(y) * kWidth + x) * 3 + c] >> 8);
            }
            line[x * 3 + FI_RGBA_RED] = rgb[0];
            line[x * 3 + FI_RGBA_GREEN] = rgb[1];
            line[x * 3 + FI_RGBA_BLUE] = rgb[2];
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path, PNG_DEFAULT) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: acutix-tmchart OUTPUT.png [RADIUS STRENGTH LIGHTCOMPRESSION]\n");
        return 2;
    }
    const float radius = argc == 5 ? std::strtof(argv[2], nullptr) : 0.5f;
    const float strength = argc == 5 ? std::strtof(argv[3], nullptr) : 0.5f;
    const float compression = argc == 5 ? std::strtof(argv[4], nullptr) : 0.5f;

    FreeImage_Initialise();
    MP_UI_Init("", 0);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);

    const std::vector<uint16_t> chart = makeChart();
    std::vector<uint16_t> result(chart.size());
    MP_Params record;
    MP_InitOperatorRecord(&record, 1.0f);
    record.p[0][0] = radius;
    record.p[1][0] = strength;
    record.p[2][0] = compression;
    for (int i = 0; i < 6; ++i) {
        record.p[5][2 * i] = 0.2f * static_cast<float>(i);
        record.p[5][2 * i + 1] = 1.0f;
    }
    record.p[6][1] = 100.0f;
    const int code = OpenCLManager::getInstance()->executeKernel("MP_calcPixelTMfattal", kWidth, kHeight, chart.data(),
                                                                 result.data(), 6, 6, &record, -1, 0.0f, 1.0f, true,
                                                                 true);
    const bool saved = code == 0 && savePair(argv[1], chart, result);
    std::printf("%s\n", saved ? argv[1] : "FAILED");
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return saved ? 0 : 1;
}
