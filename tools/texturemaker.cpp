#include "tools/texturemaker.h"

#include "tools/texturemaker_draw.h"

#include "engine/core/MP_calc_textures.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The analogue grain reads slots 900..917, which the program's texture table
// does not fill; its family follows the table's other small 16-bit shapes
// (64 x 64, shown as grey).
// The puzzle and glow files differ in size, in file order.
constexpr STextureSize kPuzzleSizes[7] = {{1024, 768}, {768, 1024}, {512, 512}, {1024, 1024},
                                          {1024, 768}, {768, 1024}, {512, 512}};
constexpr STextureSize kGlowSizes[12] = {{1400, 1400}, {1200, 1200}, {1000, 1000}, {1200, 1200},
                                         {1200, 1200}, {900, 900},   {1100, 1100}, {900, 900},
                                         {1200, 1200}, {1100, 1100}, {1300, 1300}, {600, 600}};

const std::vector<STextureFamily> kFamilies = {
    {"an_grain", 900, 18, 64, 64, 0, false, ETextureKind::Grain},
    {"2d_theme", 540, 4, 384, 384, 1, false, ETextureKind::Tiles},
    {"li_border", 630, 10, 1000, 1000, 1, true, ETextureKind::LightBorder},
    {"li_lierr", 680, 10, 1024, 1024, 1, true, ETextureKind::LightLeak},
    {"an_Bokeh", 68, 32, 64, 64, 0, false, ETextureKind::Aperture},
    {"li_bokeh", 660, 18, 64, 64, 0, false, ETextureKind::Aperture},
    // Structures, overlays, light and particle textures.
    {"2d_structure", 2, 1, 993, 993, 0, false, ETextureKind::Glass, 0},
    {"2d_cubes", 3, 1, 512, 512, 0, false, ETextureKind::Cubes, 0},
    {"2d_Fabric", 4, 7, 512, 512, 0, true, ETextureKind::Weave},
    {"2d_crack", 11, 7, 512, 512, 0, true, ETextureKind::Cracks},
    {"2d_paper", 18, 7, 512, 512, 0, true, ETextureKind::Paper},
    {"2d_metal", 25, 7, 512, 512, 0, true, ETextureKind::Metal},
    {"2d_puzzle", 33, 7, 1024, 768, 0, true, ETextureKind::Puzzle, 1, kPuzzleSizes},
    {"2d_bubble", 40, 6, 128, 128, 0, false, ETextureKind::Bubble, 1},
    {"2d_linen", 46, 7, 512, 512, 0, true, ETextureKind::Weave},
    {"2d_wave", 400, 4, 1024, 1024, 0, true, ETextureKind::Waves},
    {"cd0_flag", 360, 32, 1024, 768, 1, true, ETextureKind::Flag},
    {"cd0_motiv_", 420, 10, 1024, 768, 1, true, ETextureKind::Motif},
    {"cd2_hwmotiv", 480, 18, 1024, 1024, 1, true, ETextureKind::Motif},
    {"an_paper", 18, 7, 512, 512, 0, true, ETextureKind::Paper},
    {"an_stone", 200, 28, 512, 512, 0, true, ETextureKind::Stone},
    {"an_Staub", 61, 7, 512, 512, 0, false, ETextureKind::Dust},
    {"an_light", 110, 30, 512, 512, 1, false, ETextureKind::Light},
    {"an_tone", 140, 32, 128, 128, 1, false, ETextureKind::Tone},
    {"an_vignette", 240, 21, 320, 320, 1, true, ETextureKind::Vignette},
    {"an_double", 280, 12, 768, 768, 2, true, ETextureKind::Exposure},
    {"an_frame", 300, 30, 1024, 1024, 1, true, ETextureKind::FilmFrame},
    {"an_obscura", 340, 6, 1024, 1024, 3, true, ETextureKind::Obscura},
    {"nat_snow", 32, 1, 576, 640, 1, false, ETextureKind::Snow, 0},
    {"nat_moon", 1, 1, 1000, 1000, 0, true, ETextureKind::Moon, 0},
    {"nat_fog", 520, 8, 512, 512, 1, true, ETextureKind::Fog},
    {"li_glow", 600, 12, 1400, 1400, 1, true, ETextureKind::Glow, 2, kGlowSizes},
    {"li_firework", 720, 18, 512, 512, 1, true, ETextureKind::Firework},
    {"li_spot", 760, 8, 600, 600, 1, true, ETextureKind::Spot},
    // Mark textures: chalk grain (8-bit) and brush tips.
    {"2d_chalk", 510, 4, 512, 512, 0, true, ETextureKind::Chalk},
    {"2d_pbrush", 440, 32, 64, 64, 0, false, ETextureKind::Brush},
};

using texturemaker::level;
using texturemaker::SRandom;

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

} // namespace

const std::vector<STextureFamily> &TextureFamilies() { return kFamilies; }

const STextureFamily *FindTextureFamily(const std::string &stem)
{
    for (const STextureFamily &family : kFamilies)
        if (stem == family.stem)
            return &family;
    return nullptr;
}

STextureSize TextureSizeOf(const STextureFamily &family, int index)
{
    if (family.sizes && index >= 0 && index < family.count)
        return family.sizes[index];
    return STextureSize{family.width, family.height};
}

std::vector<uint16_t> MakeTexture(const STextureFamily &family, int index)
{
    using namespace texturemaker;
    const auto [w, h] = TextureSizeOf(family, index);
    std::vector<uint16_t> texels(static_cast<size_t>(w) * h * 3, 0);
    switch (family.kind) {
    case ETextureKind::Grain: drawGrain(texels, w, h, index); break;
    case ETextureKind::Tiles: drawTiles(texels, w, h, index); break;
    case ETextureKind::LightBorder: drawLightBorder(texels, w, h, index); break;
    case ETextureKind::LightLeak: drawLightLeak(texels, w, h, index); break;
    case ETextureKind::Aperture: drawAperture(texels, w, h, index); break;
    case ETextureKind::Weave: DrawWeave(texels, w, h, index, std::string(family.stem) == "2d_linen"); break;
    case ETextureKind::Cracks: DrawCracks(texels, w, h, index); break;
    case ETextureKind::Stone: DrawStone(texels, w, h, index); break;
    // The two paper families of the table share their slots; their files differ.
    case ETextureKind::Paper: DrawPaper(texels, w, h, index + (family.stem[0] == 'a' ? 7 : 0)); break;
    case ETextureKind::Metal: DrawMetal(texels, w, h, index); break;
    case ETextureKind::Waves: DrawWaves(texels, w, h, index); break;
    case ETextureKind::Puzzle: DrawPuzzle(texels, w, h, index); break;
    case ETextureKind::Glass: DrawGlass(texels, w, h, index); break;
    case ETextureKind::Motif: DrawMotif(texels, w, h, index + (family.stem[2] == '2' ? 10 : 0)); break;
    case ETextureKind::Flag: DrawFlag(texels, w, h, index); break;
    case ETextureKind::FilmFrame: DrawFilmFrame(texels, w, h, index); break;
    case ETextureKind::Vignette: DrawVignette(texels, w, h, index); break;
    case ETextureKind::Obscura: DrawObscura(texels, w, h, index); break;
    case ETextureKind::Fog: DrawFog(texels, w, h, index); break;
    case ETextureKind::Exposure: DrawExposure(texels, w, h, index); break;
    case ETextureKind::Light: DrawLight(texels, w, h, index); break;
    case ETextureKind::Tone: DrawTone(texels, w, h, index); break;
    case ETextureKind::Glow: DrawGlow(texels, w, h, index); break;
    case ETextureKind::Firework: DrawFirework(texels, w, h, index); break;
    case ETextureKind::Spot: DrawSpot(texels, w, h, index); break;
    case ETextureKind::Moon: DrawMoon(texels, w, h, index); break;
    case ETextureKind::Dust: DrawDust(texels, w, h, index); break;
    case ETextureKind::Cubes: DrawCubes(texels, w, h, index); break;
    case ETextureKind::Bubble: DrawBubble(texels, w, h, index); break;
    case ETextureKind::Snow: DrawSnow(texels, w, h, index); break;
    case ETextureKind::Chalk: DrawChalk(texels, w, h, index); break;
    case ETextureKind::Brush: DrawBrush(texels, w, h, index); break;
    }
    return texels;
}

std::string TextureFileName(const STextureFamily &family, int index)
{
    if (family.digits <= 0)
        return std::string(family.stem) + ".dat";
    std::string number = std::to_string(index + 1);
    if (static_cast<int>(number.size()) < family.digits)
        number.insert(0, static_cast<size_t>(family.digits) - number.size(), '0');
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

bool FillTextureSlots(const STextureFamily &family)
{
    const int itemSize = family.eightBit ? 3 : 6;
    for (int i = 0; i < family.count; ++i) {
        const int slot = family.firstSlot + i;
        const STextureSize size = TextureSizeOf(family, i);
        if (MP_GetTextureView(slot, itemSize, size.width, size.height))
            continue;
        MP_UI_AllocTextureData(slot, size.width, size.height, itemSize, family.type);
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
