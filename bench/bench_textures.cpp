// Loading the effect textures at the first document: the groups "2d" and all
// six, with every slot of the table marked as needed, from files in the page
// cache (warm) and from files dropped from it first (cold), beside the read
// floor: the same bytes of the same files read into one buffer. And the
// texture maker writing the whole table.
//
// The texture files are made once per run in a temporary folder.

#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/texturetable.h"
#include "model/addons/textureloader.h"
#include "tools/texturemaker.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kThreads = 8;

struct STextureFolder
{
    QTemporaryDir folder;
    QString path;
    STextureFolder()
    {
        MP_UI_Init("", kThreads);
        std::vector<const STextureFamily *> families;
        for (const STextureFamily &family : TextureFamilies())
            families.push_back(&family);
        path = folder.path() + QStringLiteral("/textures/");
        if (WriteTextureFiles(path.toStdString(), families, kThreads) < 0)
            path.clear();
    }
};

const STextureFolder &Folder()
{
    static STextureFolder folder;
    return folder;
}

std::vector<STextureTableRow> Rows(bool all) { return TextureTableRows(all ? std::string() : std::string("2d")); }

// Drops the files from the page cache (their pages are clean).
void DropFromCache(const std::vector<STextureTableRow> &rows)
{
    for (const STextureTableRow &row : rows) {
        const int fd = ::open((Folder().path.toStdString() + row.file).c_str(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

std::array<sAddon, CAddonTable::kSlots> Wanting(bool all)
{
    std::array<sAddon, CAddonTable::kSlots> addons;
    addons[0].bValid = true;
    addons[0].bTextures2d = true;
    if (all)
        addons[0].bTexturesCd0 = addons[0].bTexturesCd2 = addons[0].bTexturesAn = addons[0].bTexturesNat =
            addons[0].bTexturesLi = true;
    return addons;
}

// range(0): all groups; range(1): cold cache.
void BM_LoadAllTextures(benchmark::State &state)
{
    const bool all = state.range(0) != 0;
    const bool cold = state.range(1) != 0;
    if (Folder().path.isEmpty()) {
        state.SkipWithError("texture files could not be made");
        return;
    }
    const std::vector<STextureTableRow> rows = Rows(all);
    for (const STextureTableRow &row : rows)
        MP_UI_SetTextureNeeded(row.slot, 1);
    // The folder is given as the installation's; no per-user folder.
    CTextureLoader loader(QStringLiteral("/nonexistent/"), Folder().path, [](const QString &) {});
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MP_UI_FreeTexturesData();
        if (cold)
            DropFromCache(rows);
        state.ResumeTiming();
        bytes = loader.LoadAllTextures(Wanting(all));
    }
    MP_UI_FreeTexturesData();
    state.counters["slot_MB"] = bytes / 1048576.0;
}

// The same bytes of the same files read into one buffer.
void BM_ReadFloor(benchmark::State &state)
{
    const bool all = state.range(0) != 0;
    const bool cold = state.range(1) != 0;
    const std::vector<STextureTableRow> rows = Rows(all);
    std::vector<char> buffer(1400 * 1400 * 6);
    double bytes = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            DropFromCache(rows);
            state.ResumeTiming();
        }
        bytes = 0;
        for (const STextureTableRow &row : rows) {
            QFile file(Folder().path + QString::fromStdString(row.file));
            const qint64 n = qint64(row.width) * row.height * 6;
            if (file.open(QIODevice::ReadOnly) && file.read(buffer.data(), n) == n)
                bytes += double(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["read_MB"] = bytes / 1048576.0;
}

void BM_MakeAllTextures(benchmark::State &state)
{
    std::vector<const STextureFamily *> families;
    for (const STextureFamily &family : TextureFamilies())
        families.push_back(&family);
    for (auto _ : state) {
        QTemporaryDir folder;
        benchmark::DoNotOptimize(WriteTextureFiles(folder.path().toStdString(), families, kThreads));
    }
}

const std::vector<std::vector<int64_t>> kCases = {{0, 1}, {0, 1}};

} // namespace

BENCHMARK(BM_LoadAllTextures)->ArgsProduct(kCases)->ArgNames({"all", "cold"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFloor)->ArgsProduct(kCases)->ArgNames({"all", "cold"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeAllTextures)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
