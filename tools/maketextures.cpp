// Writes the effect textures the program's operators read, drawn by the
// texture maker, as texture files.
//
//   acutix-maketextures OUTDIR [STEM]...
//
// Without stems every family the maker knows is written ("an_grain01.dat" ...).

#include "tools/texturemaker.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: acutix-maketextures OUTDIR [STEM]...\n");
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
    for (const STextureFamily *family : families) {
        for (int k = 0; k < family->count; ++k) {
            const std::string path = std::string(argv[1]) + "/" + TextureFileName(*family, k);
            if (!WriteTextureFile(path, MakeTexture(*family, k))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::printf("%s: %d files of %d x %d for slots %d-%d\n", family->stem, family->count, family->width,
                    family->height, family->firstSlot, family->firstSlot + family->count - 1);
    }
    return 0;
}
