#include "tools/texturemaker.h"

#include "engine/core/MP_calc_textures.h"
#include "engine/core/stagedfile.h"
#include "engine/core/texturetable.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

// A small seeded generator of its own: the pictures must not change when the
// engine's generator does.
struct SRandom
{
    uint32_t state;
    float next() // 0 to below 1
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
};

uint16_t level(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

// One grain: a blob whose outline wobbles with a few angular waves, a
// falloff that gets harder with the index, and a fine seeded texture inside.
void drawGrain(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x9E3779B9u * static_cast<uint32_t>(index + 1)};
    const double hardness = 1.0 + 0.35 * index;
    const double waves[3] = {0.08 * random.next(), 0.06 * random.next(), 0.05 * random.next()};
    const double phases[3] = {6.2832 * random.next(), 6.2832 * random.next(), 6.2832 * random.next()};
    const double radius = 0.36 + 0.1 * random.next();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5;
            const double dy = (y + 0.5) / h - 0.5;
            const double angle = std::atan2(dy, dx);
            double edge = radius;
            for (int k = 0; k < 3; ++k)
                edge += waves[k] * std::sin((k + 2) * angle + phases[k]);
            const double r = std::sqrt(dx * dx + dy * dy) / edge;
            double v = r < 1.0 ? std::pow(1.0 - r * r, 1.0 / hardness) : 0.0;
            v *= 0.85 + 0.15 * random.next();
            const uint16_t g = level(v);
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            t[0] = t[1] = t[2] = g;
        }
    }
}

// 6 x 6 tiles: a ground colour and a disc of a second colour, both seeded.
void drawTiles(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x85EBCA6Bu * static_cast<uint32_t>(index + 1)};
    const int tw = std::max(1, w / 6);
    const int th = std::max(1, h / 6);
    for (int ty = 0; ty < 6; ++ty) {
        for (int tx = 0; tx < 6; ++tx) {
            double ground[3], motif[3];
            for (int c = 0; c < 3; ++c) {
                ground[c] = 0.15 + 0.7 * random.next();
                motif[c] = 0.15 + 0.7 * random.next();
            }
            const double r = 0.2 + 0.25 * random.next();
            for (int y = ty * th; y < std::min(h, (ty + 1) * th); ++y) {
                for (int x = tx * tw; x < std::min(w, (tx + 1) * tw); ++x) {
                    const double dx = (x - tx * tw + 0.5) / tw - 0.5;
                    const double dy = (y - ty * th + 0.5) / th - 0.5;
                    const double *colour = dx * dx + dy * dy < r * r ? motif : ground;
                    uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
                    for (int c = 0; c < 3; ++c)
                        t[c] = level(colour[c]);
                }
            }
        }
    }
}

// A glow that falls off from the edges inward; its colour drifts between two
// seeded colours along the frame and its width differs per side.
void drawLightBorder(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0xC2B2AE35u * static_cast<uint32_t>(index + 1)};
    double from[3], to[3], widths[4];
    for (int c = 0; c < 3; ++c) {
        from[c] = 0.3 + 0.7 * random.next();
        to[c] = 0.3 + 0.7 * random.next();
    }
    for (double &width : widths)
        width = 0.04 + 0.12 * random.next();
    const double waves = 2.0 + 4.0 * random.next();
    for (int y = 0; y < h; ++y) {
        const double fy = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w;
            const double glow = std::max({std::exp(-fx / widths[0]), std::exp(-(1.0 - fx) / widths[1]),
                                          std::exp(-fy / widths[2]), std::exp(-(1.0 - fy) / widths[3])});
            const double mix = 0.5 + 0.5 * std::sin(waves * 3.14159265 * (fx + fy));
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c)
                t[c] = level(glow * (from[c] * (1.0 - mix) + to[c] * mix));
        }
    }
}

// Three soft blots of warm, seeded colours, their centres near the edges.
void drawLightLeak(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x27D4EB2Fu * static_cast<uint32_t>(index + 1)};
    struct SBlot
    {
        double x, y, r, colour[3];
    } blots[3];
    for (SBlot &b : blots) {
        const bool vertical = random.next() < 0.5f;
        const double along = random.next();
        const double edge = random.next() < 0.5f ? 0.05 * random.next() : 1.0 - 0.05 * random.next();
        b.x = vertical ? edge : along;
        b.y = vertical ? along : edge;
        b.r = 0.15 + 0.3 * random.next();
        b.colour[0] = 0.7 + 0.3 * random.next();
        b.colour[1] = 0.2 + 0.6 * random.next();
        b.colour[2] = 0.1 + 0.4 * random.next();
    }
    for (int y = 0; y < h; ++y) {
        const double fy = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w;
            double sum[3] = {0.0, 0.0, 0.0};
            for (const SBlot &b : blots) {
                const double d2 = ((fx - b.x) * (fx - b.x) + (fy - b.y) * (fy - b.y)) / (b.r * b.r);
                const double k = std::exp(-2.0 * d2);
                for (int c = 0; c < 3; ++c)
                    sum[c] += k * b.colour[c];
            }
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c)
                t[c] = level(sum[c]);
        }
    }
}


// A lens aperture as the bokeh operators read it (the green channel's upper
// byte as the mask): every fourth index a disc, the others polygons of 5 to
// 9 blades with slightly curved sides, turned by a seeded angle; the edge
// softness and a brighter rim vary with the index.
void drawAperture(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0xC2B2AE35u * static_cast<uint32_t>(index + 1)};
    const int blades = index % 4 == 0 ? 0 : 5 + index % 5;
    const double turn = 6.2832 * random.next();
    const double radius = 0.42 + 0.05 * random.next();
    const double softness = 0.01 + 0.04 * random.next();
    const double rim = 0.25 * random.next();
    const double pi = 3.14159265358979;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5;
            const double dy = (y + 0.5) / h - 0.5;
            double edge = radius;
            if (blades > 0) {
                // Distance to a regular polygon's side, its sides bowed out a little.
                const double sector = 2.0 * pi / blades;
                const double a = std::fmod(std::atan2(dy, dx) - turn + 8.0 * pi, sector) - 0.5 * sector;
                edge = radius * std::cos(0.5 * sector) / std::cos(a) * (1.0 + 0.04 * std::cos(a / (0.5 * sector) * pi * 0.5));
            }
            const double r = std::sqrt(dx * dx + dy * dy);
            const double inside = std::clamp((edge - r) / softness, 0.0, 1.0);
            const double ring = 1.0 - rim + rim * std::clamp(r / edge, 0.0, 1.0);
            const uint16_t g = level(inside * ring);
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            t[0] = t[1] = t[2] = g;
        }
    }
}

// A few octaves of smooth value noise on seeded lattices, grey.
void drawStructure(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x165667B1u * static_cast<uint32_t>(index + 1)};
    constexpr int kOctaves = 4;
    constexpr int kLattice = 33; // the lattice of the coarsest octave has 32 cells a side
    std::vector<float> lattice(static_cast<size_t>(kOctaves) * kLattice * kLattice);
    for (float &v : lattice)
        v = random.next();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double v = 0.0, weight = 0.5, sum = 0.0;
            for (int o = 0; o < kOctaves; ++o) {
                const int cells = 4 << o;
                const double fx = (x + 0.5) / w * cells, fy = (y + 0.5) / h * cells;
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                const double tx = fx - ix, ty = fy - iy;
                const float *l = &lattice[static_cast<size_t>(o) * kLattice * kLattice];
                const auto at = [l](int i, int j) { return l[j * kLattice + i]; };
                const double top = at(ix, iy) * (1.0 - tx) + at(ix + 1, iy) * tx;
                const double bottom = at(ix, iy + 1) * (1.0 - tx) + at(ix + 1, iy + 1) * tx;
                v += weight * (top * (1.0 - ty) + bottom * ty);
                sum += weight;
                weight *= 0.5;
            }
            const uint16_t g = level(v / sum);
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            t[0] = t[1] = t[2] = g;
        }
    }
}

// The picture a family gets: the shapes the operators of the first families
// were made with, then by the kind of texture a type shows.
ETextureKind KindOf(const STextureTableFamily &row)
{
    const std::string stem = row.stem;
    if (stem == "an_grain")
        return ETextureKind::Grain;
    if (stem == "li_border")
        return ETextureKind::LightBorder;
    if (stem == "an_Bokeh" || stem == "li_bokeh")
        return ETextureKind::Aperture;
    if (stem == "li_lierr" || stem == "an_lierr" || stem == "an_light" || stem == "nat_fog" ||
        (stem.rfind("li_", 0) == 0 && row.type == 1))
        return ETextureKind::LightLeak;
    return row.type == 1 ? ETextureKind::Tiles : ETextureKind::Structure;
}

std::vector<STextureFamily> MakeFamilies()
{
    std::vector<STextureFamily> families;
    for (const STextureTableFamily &row : TextureTableFamilies())
        families.push_back({row.stem, row.firstSlot, row.count, row.sizes ? row.sizes[0] : row.width,
                            row.sizes ? row.sizes[1] : row.height, row.type, row.eightBit, KindOf(row), &row});
    return families;
}

} // namespace

const std::vector<STextureFamily> &TextureFamilies()
{
    static const std::vector<STextureFamily> families = MakeFamilies();
    return families;
}

int TextureWidth(const STextureFamily &family, int index)
{
    return family.row ? TextureTableRow(*family.row, index).width : family.width;
}

int TextureHeight(const STextureFamily &family, int index)
{
    return family.row ? TextureTableRow(*family.row, index).height : family.height;
}

const STextureFamily *FindTextureFamily(const std::string &stem)
{
    for (const STextureFamily &family : TextureFamilies())
        if (stem == family.stem)
            return &family;
    return nullptr;
}

std::vector<uint16_t> MakeTexture(const STextureFamily &family, int index)
{
    const int w = TextureWidth(family, index);
    const int h = TextureHeight(family, index);
    std::vector<uint16_t> texels(static_cast<size_t>(w) * h * 3, 0);
    switch (family.kind) {
    case ETextureKind::Grain:
        drawGrain(texels, w, h, index);
        break;
    case ETextureKind::Tiles:
        drawTiles(texels, w, h, index);
        break;
    case ETextureKind::LightBorder:
        drawLightBorder(texels, w, h, index);
        break;
    case ETextureKind::LightLeak:
        drawLightLeak(texels, w, h, index);
        break;
    case ETextureKind::Aperture:
        drawAperture(texels, w, h, index);
        break;
    case ETextureKind::Structure:
        drawStructure(texels, w, h, index);
        break;
    }
    return texels;
}

std::string TextureFileName(const STextureFamily &family, int index)
{
    if (family.row)
        return TextureTableRow(*family.row, index).file;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", (index + 1) % 1000);
    return std::string(family.stem) + number + ".dat";
}

bool WriteTextureFile(const std::string &path, const std::vector<uint16_t> &texels)
{
    QByteArray bytes(static_cast<qsizetype>(texels.size() * 2), '\0');
    for (size_t i = 0; i < texels.size(); ++i) {
        bytes[static_cast<qsizetype>(2 * i)] = static_cast<char>(texels[i] & 0xFF);
        bytes[static_cast<qsizetype>(2 * i + 1)] = static_cast<char>(texels[i] >> 8);
    }
    return StagedFile::Save(QString::fromStdString(path), bytes);
}

int WriteTextureFiles(const std::string &folder, const std::vector<const STextureFamily *> &families, unsigned threads)
{
    if (!QDir().mkpath(QString::fromStdString(folder)))
        return -1;
    struct SJob
    {
        const STextureFamily *family;
        int index;
    };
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
            const qint64 size =
                qint64(TextureWidth(*job.family, job.index)) * TextureHeight(*job.family, job.index) * 6;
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
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::max(threads, 1u); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();
    return failed ? -1 : written.load();
}

bool FillTextureSlots(const STextureFamily &family)
{
    const int itemSize = family.eightBit ? 3 : 6;
    for (int i = 0; i < family.count; ++i) {
        const int slot = family.firstSlot + i;
        const int w = TextureWidth(family, i);
        const int h = TextureHeight(family, i);
        if (MP_GetTextureView(slot, itemSize, w, h))
            continue;
        MP_UI_AllocTextureData(slot, w, h, itemSize, family.type);
        void *data = MP_UI_GetTexturePointer(slot);
        if (!data)
            return false;
        const std::vector<uint16_t> texels = MakeTexture(family, i);
        if (family.eightBit) {
            auto *bytes = static_cast<uint8_t *>(data);
            for (size_t k = 0; k < texels.size(); ++k)
                bytes[k] = static_cast<uint8_t>(texels[k] >> 8);
        } else {
            std::copy(texels.begin(), texels.end(), static_cast<uint16_t *>(data));
        }
    }
    return true;
}

bool FillTextureSlots(const std::string &stem)
{
    const STextureFamily *family = FindTextureFamily(stem);
    return family && FillTextureSlots(*family);
}
