/*
 * Draws texture pictures by calculation and delivers them either as raw .dat files or straight
 * into the engine's texture slots. The families come from the engine's table, are given a kind of
 * picture once on first use, and are then shared read-only. Both outputs ask TextureSizeOf for the
 * size and MakeTexture for the texels, three 16-bit values each, so a file and a slot of the same
 * family and index get the same picture. Files are spread over several threads, while slots are
 * filled one after another by the caller and narrowed to 8 bits where the family asks for it. The
 * drawing routines here seed their own generator from the index, so their result does not depend
 * on which thread draws it or in what order.
 */
#include "tools/texturemaker.h"

#include "tools/texturemaker_draw.h"

#include "engine/core/MP_calc_textures.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

// The picture each family of the table gets.
const std::pair<const char *, ETextureKind> kKinds[] = {
    {"an_grain", ETextureKind::Grain},
    {"2d_theme", ETextureKind::Tiles},
    {"li_border", ETextureKind::LightBorder},
    {"li_lierr", ETextureKind::LightLeak},
    {"an_Bokeh", ETextureKind::Aperture},
    {"li_bokeh", ETextureKind::Aperture},
    {"2d_structure", ETextureKind::Glass},
    {"2d_cubes", ETextureKind::Cubes},
    {"2d_Fabric", ETextureKind::Weave},
    {"2d_crack", ETextureKind::Cracks},
    {"2d_paper", ETextureKind::Paper},
    {"2d_metal", ETextureKind::Metal},
    {"2d_puzzle", ETextureKind::Puzzle},
    {"2d_bubble", ETextureKind::Bubble},
    {"2d_linen", ETextureKind::Weave},
    {"2d_wave", ETextureKind::Waves},
    {"cd0_flag", ETextureKind::Flag},
    {"cd0_motiv_", ETextureKind::Motif},
    {"cd2_hwmotiv", ETextureKind::Motif},
    {"an_paper", ETextureKind::Paper},
    {"an_stone", ETextureKind::Stone},
    {"an_Staub", ETextureKind::Dust},
    {"an_light", ETextureKind::Light},
    {"an_tone", ETextureKind::Tone},
    {"an_vignette", ETextureKind::Vignette},
    {"an_double", ETextureKind::Exposure},
    {"an_frame", ETextureKind::FilmFrame},
    {"an_obscura", ETextureKind::Obscura},
    {"nat_snow", ETextureKind::Snow},
    {"nat_moon", ETextureKind::Moon},
    {"nat_fog", ETextureKind::Fog},
    {"li_glow", ETextureKind::Glow},
    {"li_firework", ETextureKind::Firework},
    {"li_spot", ETextureKind::Spot},
    {"2d_pbrush", ETextureKind::Grain},
    {"2d_chalk", ETextureKind::Tiles},
    {"an_lierr", ETextureKind::LightLeak},
};

// Compares the whole stem, case included, so "an_bokeh" would not match the entry "an_Bokeh". A
// stem without an entry falls back to tiles instead of failing, which means a new table family
// gets a picture before anyone lists it in kKinds.
ETextureKind KindOf(const std::string &stem)
{
    for (const auto &[name, kind] : kKinds)
        if (stem == name)
            return kind;
    return ETextureKind::Tiles;
}

std::vector<STextureFamily> MakeFamilies()
{
    std::vector<STextureFamily> families;
    for (const STextureTableFamily &row : TextureTableFamilies()) {
        // A family with a size list takes its first entry as the general width and height;
        // TextureSizeOf falls back to these for an index outside the family.
        const STextureSize first = row.sizes ? row.sizes[0] : STextureSize{row.width, row.height};
        families.push_back({row.stem, row.firstSlot, row.count, first.width, first.height, row.type, row.eightBit,
                            KindOf(row.stem), row.digits, row.sizes});
    }
    return families;
}

using texturemaker::level;
using texturemaker::SRandom;

// One grain: a blob whose outline wobbles with a few angular waves, a
// falloff that gets harder with the index, and a fine seeded texture inside.
void drawGrain(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x9E3779B9u * static_cast<uint32_t>(index + 1)};
    // The falloff exponent is 1 / hardness. At r = 0.9 the base 1 - r * r is 0.19: index 0 keeps
    // 0.19, while index 10 (hardness 4.5) lifts it to about 0.69, so the blob stays bright almost
    // to its outline and then drops steeply.
    const double hardness = 1.0 + 0.35 * index;
    // The order of the draws is part of the picture: adding, removing or swapping a call to next()
    // changes every value after it and so the look of all grains.
    const double waves[3] = {0.08 * random.next(), 0.06 * random.next(), 0.05 * random.next()};
    const double phases[3] = {6.2832 * random.next(), 6.2832 * random.next(), 6.2832 * random.next()};
    const double radius = 0.36 + 0.1 * random.next();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5;
            const double dy = (y + 0.5) / h - 0.5;
            const double angle = std::atan2(dy, dx);
            double edge = radius;
            // The factors 2, 3 and 4 are whole numbers, so each wave fits a full turn and the
            // outline closes without a step where atan2 jumps from pi to -pi.
            for (int k = 0; k < 3; ++k)
                edge += waves[k] * std::sin((k + 2) * angle + phases[k]);
            const double r = std::sqrt(dx * dx + dy * dy) / edge;
            double v = r < 1.0 ? std::pow(1.0 - r * r, 1.0 / hardness) : 0.0;
            // Drawn for texels outside the blob too, where v is 0, so the noise of a texel depends
            // on its position in the scan and not on the outline.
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
    // At least one texel per tile, so the divisions by tw and th below stay valid for pictures
    // under 6 texels. With w = 4, tw is 1 and the tiles tx = 4 and 5 get empty loops because of
    // the min() bound.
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
            // Each side decays by its own width: with 0.1 the glow is about 0.37 a tenth of the
            // picture inward. Taking the strongest side instead of the sum keeps the glow at 1 or
            // below, so corners where two sides meet do not flare up.
            const double glow = std::max({std::exp(-fx / widths[0]), std::exp(-(1.0 - fx) / widths[1]),
                                          std::exp(-fy / widths[2]), std::exp(-(1.0 - fy) / widths[3])});
            // Depends on fx + fy alone, so the colour is constant along one diagonal direction and
            // drifts along all four sides without a break at the corners.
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
        // One draw picks the side and a second the offset from it; just one branch of the choice
        // runs, so both sides use up the same number of draws and the later values do not shift.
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
                // Squared distance in units of the blot's radius. At exactly b.r from the centre
                // d2 is 1 and the blot has fallen to exp(-2), about 0.14 of its colour.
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
    // Index 0, 4 and 8 give a disc, marked by 0 blades; index 1 gives 6 blades, 3 gives 8, 5 gives
    // 5 and 9 gives 9.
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
                // Folds the angle into one sector, measured from the middle of a side, so a runs
                // from minus to plus half a sector. The added 8 pi is there because fmod keeps the
                // sign of its first argument, and a negative one would fall outside that range.
                const double a = std::fmod(std::atan2(dy, dx) - turn + 8.0 * pi, sector) - 0.5 * sector;
                // At a corner cos(a) equals cos(0.5 * sector) and the bow term is zero, so the
                // edge is exactly radius. In the middle of a side with 6 blades it is 0.866 *
                // 1.04, about 0.90 of radius.
                edge = radius * std::cos(0.5 * sector) / std::cos(a) * (1.0 + 0.04 * std::cos(a / (0.5 * sector) * pi * 0.5));
            }
            const double r = std::sqrt(dx * dx + dy * dy);
            // The soft ramp lies wholly inside the outline: 0 at the edge and beyond, 1 from a
            // depth of softness inward.
            const double inside = std::clamp((edge - r) / softness, 0.0, 1.0);
            // The rim is made by dimming the middle: with rim = 0.2 the factor rises from 0.8 at
            // the centre to 1 at the edge.
            const double ring = 1.0 - rim + rim * std::clamp(r / edge, 0.0, 1.0);
            const uint16_t g = level(inside * ring);
            uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
            t[0] = t[1] = t[2] = g;
        }
    }
}

} // namespace

const std::vector<STextureFamily> &TextureFamilies()
{
    // Built on the first call; the language makes this initialisation run once even if several
    // threads arrive together. The vector is never changed afterwards, so the pointers
    // FindTextureFamily returns into it stay valid while the program runs.
    static const std::vector<STextureFamily> families = MakeFamilies();
    return families;
}

// Returns null for an unknown stem, so callers have to check before using the result.
const STextureFamily *FindTextureFamily(const std::string &stem)
{
    for (const STextureFamily &family : TextureFamilies())
        if (stem == family.stem)
            return &family;
    return nullptr;
}

// A size list must hold count entries, since that is the only bound checked before reading it.
// Without a list, or with an index outside the family, the general size is returned.
STextureSize TextureSizeOf(const STextureFamily &family, int index)
{
    if (family.sizes && index >= 0 && index < family.count)
        return family.sizes[index];
    return STextureSize{family.width, family.height};
}

// Returns width * height * 3 values row by row, with no padding; 256 x 256 gives 196608 values.
// The buffer starts at zero, so whatever a drawing routine does not touch is black.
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
    // Two families share the weave, and the last argument tells them apart: true for "2d_linen",
    // false for "2d_Fabric".
    case ETextureKind::Weave: DrawWeave(texels, w, h, index, std::string(family.stem) == "2d_linen"); break;
    case ETextureKind::Cracks: DrawCracks(texels, w, h, index); break;
    case ETextureKind::Stone: DrawStone(texels, w, h, index); break;
    // The two paper families of the table share their slots; their files differ.
    case ETextureKind::Paper: DrawPaper(texels, w, h, index + (family.stem[0] == 'a' ? 7 : 0)); break;
    case ETextureKind::Metal: DrawMetal(texels, w, h, index); break;
    case ETextureKind::Waves: DrawWaves(texels, w, h, index); break;
    case ETextureKind::Puzzle: DrawPuzzle(texels, w, h, index); break;
    case ETextureKind::Glass: DrawGlass(texels, w, h, index); break;
    // The third character separates the two motif families: index 0 of "cd0_motiv_" draws motif 0,
    // index 0 of "cd2_hwmotiv" draws motif 10.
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
    }
    return texels;
}

// Numbers in names start at 1 while the index starts at 0: with 3 digits, index 4 becomes "005". A
// number longer than digits is kept whole, so index 99 with 2 digits gives "100". Without digits
// the index is not part of the name.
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
    // Written low byte first whatever the machine's own order: 0x1234 becomes 34 12. There is no
    // header, so the file length is exactly 6 bytes per texel, which WriteTextureFiles relies on
    // to recognise finished files.
    QByteArray bytes(static_cast<qsizetype>(texels.size() * 2), '\0');
    for (size_t i = 0; i < texels.size(); ++i) {
        bytes[static_cast<qsizetype>(2 * i)] = static_cast<char>(texels[i] & 0xFF);
        bytes[static_cast<qsizetype>(2 * i + 1)] = static_cast<char>(texels[i] >> 8);
    }
    return StagedFile::Save(QString::fromStdString(path), bytes);
}

// Returns the number of files written by this call, or -1 if the folder or a file could not be
// made, even when other files were written before the failure. Files already present in the right
// size are not counted, so 0 is a normal result. The family pointers must be non-null and stay
// valid until the call returns.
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
        // The atomic increment hands each job to exactly one thread, and the job list is no longer
        // changed by then, so no lock is needed. After a failure the other threads finish the file
        // they are on and take no further one.
        for (size_t j = next++; j < jobs.size() && !failed; j = next++) {
            const SJob &job = jobs[j];
            const std::string path = folder + "/" + TextureFileName(*job.family, job.index);
            const STextureSize size = TextureSizeOf(*job.family, job.index);
            const QFileInfo existing(QString::fromStdString(path));
            // Only the length is compared, not the content. After a change to a drawing routine
            // the old files have to be deleted, or they are kept as they are.
            if (existing.isFile() && existing.size() == qint64(size.width) * size.height * 6)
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
    // Starts at 1 because the calling thread works too: 4 threads means 3 in the pool plus the
    // caller, and 0 or 1 means the caller alone.
    for (unsigned t = 1; t < std::max(threads, 1u); ++t)
        pool.emplace_back(work);
    work();
    // Joining has to come before the return: the workers use this function's locals by reference,
    // the count is final only once they are done, and destroying a thread that is still joinable
    // ends the program.
    for (std::thread &thread : pool)
        thread.join();
    return failed ? -1 : written.load();
}

// Fills the family's consecutive slots from firstSlot on. Returns false at the first slot without
// memory, leaving the slots before it filled; a family with count 0 gives true.
bool FillTextureSlots(const STextureFamily &family)
{
    const int itemSize = family.eightBit ? 3 : 6;
    for (int i = 0; i < family.count; ++i) {
        const int slot = family.firstSlot + i;
        const STextureSize size = TextureSizeOf(family, i);
        // A slot that already has a view of this item size and these dimensions is left alone,
        // which saves drawing the picture again.
        if (MP_GetTextureView(slot, itemSize, size.width, size.height))
            continue;
        MP_UI_AllocTextureData(slot, size.width, size.height, itemSize, family.type);
        void *data = MP_UI_GetTexturePointer(slot);
        if (!data)
            return false;
        const std::vector<uint16_t> texels = MakeTexture(family, i);
        if (family.eightBit) {
            auto *bytes = static_cast<uint8_t *>(data);
            // Keeps the upper byte of each value, so 0xABCD becomes 0xAB. This cuts off rather
            // than rounds.
            for (size_t k = 0; k < texels.size(); ++k)
                bytes[k] = static_cast<uint8_t>(texels[k] >> 8);
        } else {
            // Copied in the machine's own byte order, unlike the file, whose order is fixed.
            std::copy(texels.begin(), texels.end(), static_cast<uint16_t *>(data));
        }
    }
    return true;
}

bool FillTextureSlots(const std::string &stem)
{
    const STextureFamily *family = FindTextureFamily(stem);
    // The && stops at a null family, so an unknown stem returns false without being dereferenced.
    return family && FillTextureSlots(*family);
}
