// Runs the colour and tone operators, the geometry, lens and light operators
// and the artistic operators at typical preset settings on one picture and
// writes one PNG per operator, for looking at them side by side (the artistic
// ones with the texture maker's textures).
//
//   acutix-operatorpngs PICTURE OUTDIR
//
// The picture is typically the 1-megapixel photograph made by
// `acutix-operatorbench --make-photo`. Each output is named after its kernel.

#include "bench/artisticpresets.h"
#include "bench/colourpresets.h"
#include "bench/geometrypresets.h"
#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"
#include "tools/texturemaker.h"

#include <FreeImage.h>

#include <cstdio>
#include <functional>
#include <string>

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
    std::vector<SColourPreset> runs = ColourPresets();
    for (const SGeometryPreset &preset : GeometryPresets())
        if (!preset.maximum) {
            if (preset.textures && !FillTextureSlots(preset.textures))
                status = 1;
            runs.push_back({preset.kernel, [&preset](MP_Params &p) { ApplyGeometryPreset(p, preset); }});
        }
    const auto write = [&](const char *kernel, const std::function<void(MP_Params &)> &settings) {
        MP_Params record;
        MP_InitOperatorRecord(&record, 1.0f);
        settings(record);
        SToolPicture result = source;
        const int code = OpenCLManager::getInstance()->executeKernel(
            kernel, static_cast<unsigned>(source.width), static_cast<unsigned>(source.height),
            source.pixels.data(), result.pixels.data(), 6, 6, &record, -1, 0.0f, 1.0f, true, true);
        const std::string path = std::string(argv[2]) + "/" + kernel + ".png";
        const bool saved = code == 0 && SaveToolPicture(path.c_str(), result);
        std::printf("%-40s %s\n", kernel, saved ? path.c_str() : "FAILED");
        if (!saved)
            status = 1;
    };
    for (const SColourPreset &run : runs)
        write(run.kernel, run.settings);
    for (const SArtisticPreset &preset : ArtisticPresets()) {
        if (preset.maximum)
            continue;
        if (preset.textures && !FillTextureSlots(preset.textures))
            status = 1;
        write(preset.kernel, preset.settings);
    }
    OpenCLManager::destroy();
    MP_UI_Release();
    FreeImage_DeInitialise();
    return status;
}
