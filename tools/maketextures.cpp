// Writes the effect textures of the program's texture table, drawn by the
// texture maker, as texture files.
//
//   acutix-maketextures OUTDIR [STEM]...
//
// Without stems every family of the table is written ("2d_structure.dat",
// "an_grain01.dat" ...). The files are drawn on up to eight threads; a file
// that exists with the right size is left as it is, so a second run over a
// complete folder writes nothing.

#include "tools/texturemaker.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SJob
{
    const STextureFamily *family;
    int index;
};

} // namespace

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
    const std::string folder = argv[1];
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return 1;
    }

    std::vector<SJob> jobs;
    for (const STextureFamily *family : families)
        for (int k = 0; k < family->count; ++k)
            jobs.push_back({family, k});
    std::atomic<size_t> next{0};
    std::atomic<int> written{0};
    std::atomic<bool> failed{false};
    const auto work = [&]() {
        for (size_t j = next++; j < jobs.size() && !failed; j = next++) {
            const SJob &job = jobs[j];
            const std::string path = folder + "/" + TextureFileName(*job.family, job.index);
            const qint64 size = qint64(TextureWidth(*job.family, job.index)) * TextureHeight(*job.family, job.index) * 6;
            const QFileInfo existing(QString::fromStdString(path));
            if (existing.isFile() && existing.size() == size)
                continue;
            if (!WriteTextureFile(path, MakeTexture(*job.family, job.index))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                failed = true;
                return;
            }
            ++written;
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();
    if (failed)
        return 1;
    for (const STextureFamily *family : families)
        std::printf("%s: %d files for slots %d-%d\n", family->stem, family->count, family->firstSlot,
                    family->firstSlot + family->count - 1);
    std::printf("%d of %zu files written\n", written.load(), jobs.size());
    return 0;
}
