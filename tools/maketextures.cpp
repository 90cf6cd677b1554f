// Writes the effect textures of the program's texture table, drawn by the
// texture maker, as texture files.
//
//   acutix-maketextures OUTDIR [STEM]...
//
// Without stems every family of the table is written ("2d_structure.dat",
// "an_grain01.dat" ...), on up to eight threads. A file that exists with the
// right size is left as it is, so a second run over a complete folder writes
// nothing. A folder that holds other files is not written into.

#include "tools/texturemaker.h"
#include "tools/toolarguments.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    static const char usage[] = "usage: acutix-maketextures OUTDIR [STEM]...\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage))
        return 2;
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::vector<const STextureFamily *> families;
    for (int i = 2; i < argc; ++i) {
        const STextureFamily *family = FindTextureFamily(argv[i]);
        if (!family) {
            std::fprintf(stderr, "no texture family %s\n", argv[i]);
            return 2;
        }
        families.push_back(family);
    }
    if (families.empty())
        for (const STextureFamily &family : TextureFamilies())
            families.push_back(&family);
    // Any texture file of the table is the tool's own, also one of a family
    // not asked for this time, and the stamp tools/run leaves beside them.
    const auto ownFile = [](const std::string &name) {
        if (name == ".made")
            return true;
        for (const STextureFamily &family : TextureFamilies())
            for (int i = 0; i < family.count; ++i)
                if (name == TextureFileName(family, i))
                    return true;
        return false;
    };
    if (!toolargs::FolderHoldsOnlyOwnFiles(argv[1], ownFile))
        return 2;
    const int written =
        WriteTextureFiles(argv[1], families, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (written < 0)
        return 1;
    size_t files = 0;
    for (const STextureFamily *family : families) {
        files += static_cast<size_t>(family->count);
        std::printf("%s: %d files for slots %d-%d\n", family->stem, family->count, family->firstSlot,
                    family->firstSlot + family->count - 1);
    }
    std::printf("%d of %zu files written\n", written, files);
    return 0;
}
