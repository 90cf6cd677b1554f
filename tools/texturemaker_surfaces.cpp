// Surface and overlay textures: reliefs, normal maps and pictures.
#include "tools/texturemaker_draw.h"

namespace texturemaker {

namespace {

constexpr double kPi = 3.14159265358979;

// Mixes a lattice cell and a seed into 32 repeatable bits. Callers that need tiling wrap x and y
// into the lattice first, since nothing here does.
uint32_t hash(int x, int y, uint32_t seed)
{
    // The products are taken in uint32_t, so negative cells and large multiplications wrap in a
    // defined way.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Folds the high half into the low one, because callers pick out low bits: 16 for noise,
    // single bytes for cell points, one bit for puzzle edges.
    return h ^ (h >> 16);
}

// Eases 0..1 with zero slope at both ends (0.25 becomes 0.156, 0.5 stays 0.5), so interpolated
// noise shows no creases along lattice lines.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Writes a height field as a relief (red and blue flat) or as a normal map
// (red and blue the slopes, scaled by slope) over the whole texture.
template <typename F>
void writeHeights(std::vector<uint16_t> &texels, int w, int h, F &&height, double slope)
{
    // All heights are stored before any texel is written, because a slope needs neighbours on both
    // sides, including those wrapped from the opposite edge. It also means height runs once per
    // texel.
    std::vector<double> field(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field[static_cast<size_t>(y) * w + x] = std::clamp(height(x, y), 0.0, 1.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double g = field[static_cast<size_t>(y) * w + x];
            // Passing 0.0 as slope selects the relief form; a positive slope selects the normal
            // map.
            if (slope <= 0.0) {
                put(texels, w, x, y, 0.5, g, 0.5);
                continue;
            }
            // Slopes wrap around, so a normal map tiles as its heights do.
            const double dx = field[static_cast<size_t>(y) * w + (x + 1) % w] -
                              field[static_cast<size_t>(y) * w + (x + w - 1) % w];
            // Adding h - 1 rather than subtracting 1 keeps the index non-negative: row 0 reads row
            // h - 1.
            const double dy = field[static_cast<size_t>((y + 1) % h) * w + x] -
                              field[static_cast<size_t>((y + h - 1) % h) * w + x];
            // The difference spans two texels and is not halved. With slope 6, a rise of 0.05
            // gives 0.5 + 0.3 = 0.8; from 1/12 upward the channel saturates, since put clamps it.
            put(texels, w, x, y, 0.5 + slope * dx, g, 0.5 + slope * dy);
        }
    }
}

} // namespace

// Coordinates are in lattice cells, not texels, and may be negative. The noise tiles across a
// texture only when the caller's range covers a whole multiple of cells, which must be at least 1.
double ValueNoise(double x, double y, int cells, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const auto at = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, hence the second step: with 4
        // cells, -1 % 4 is -1, plus 4 is 3, the last cell.
        const int ci = ((i % cells) + cells) % cells, cj = ((j % cells) + cells) % cells;
        return static_cast<double>(hash(ci, cj, seed) & 0xFFFF) / 65535.0;
    };
    // x - fx and y - fy are the position inside the cell, 0 to below 1; the eased values weigh the
    // four corner values, first along x, then along y.
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double top = at(ix, iy) * (1.0 - tx) + at(ix + 1, iy) * tx;
    const double bottom = at(ix, iy + 1) * (1.0 - tx) + at(ix + 1, iy + 1) * tx;
    return top * (1.0 - ty) + bottom * ty;
}

// Needs at least one octave, otherwise norm stays 0 and the division has no meaning.
double Fbm(double x, double y, int cells, int octaves, uint32_t seed)
{
    double sum = 0.0, amplitude = 0.5, norm = 0.0;
    for (int k = 0; k < octaves; ++k) {
        // Each octave gets its own seed, so the finer layers are not shrunken copies of the first.
        sum += amplitude * ValueNoise(x, y, cells, seed + 7919u * static_cast<uint32_t>(k));
        norm += amplitude;
        x *= 2.0;
        y *= 2.0;
        // The lattice doubles together with the coordinates, so each octave keeps the period of
        // the first: 0..4 on 4 cells becomes 0..8 on 8.
        cells *= 2;
        amplitude *= 0.5;
    }
    // Dividing by the amplitudes used brings the sum back to 0..1; for three octaves they are 0.5
    // + 0.25 + 0.125 = 0.875.
    return sum / norm;
}

// Threads over and under each other: the warp is high where the weft is low
// in a checker of crossings; linen has finer, irregular threads.
void DrawWeave(std::vector<uint16_t> &texels, int w, int h, int index, bool fine)
{
    // The count stays a multiple of 4: threads / 4 is then exact for the jitter lattice, and the
    // even count lets the over-under checker continue across the texture's edges.
    const int threads = (fine ? 48 : 16) + 4 * index;
    const uint32_t seed = (fine ? 0x51ED270Bu : 0x2545F491u) + static_cast<uint32_t>(index);
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * threads, v = static_cast<double>(y) / h * threads;
            const double jitter = fine ? 0.25 * (ValueNoise(u * 0.25, v * 0.25, threads / 4, seed) - 0.5) : 0.0;
            // The sine is 0 at a thread's edges and 1 along its middle; the power below 1 broadens
            // the rounded top and leaves a narrow gap.
            const double warp = std::pow(std::fabs(std::sin(kPi * (u + jitter))), 0.7);
            const double weft = std::pow(std::fabs(std::sin(kPi * (v + jitter))), 0.7);
            const bool warpUp = ((static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(v))) & 1) == 0;
            // The upper thread sets the height, and the lower one dips it to no less than 0.6 of
            // itself, which shapes the crossing.
            const double top = warpUp ? warp * (0.6 + 0.4 * weft) : weft * (0.6 + 0.4 * warp);
            // The weights 0.15, 0.75 and 0.1 add up to 1, so writeHeights clips nothing.
            return 0.15 + 0.75 * top + 0.1 * ValueNoise(u * 2.0, v * 2.0, threads * 2, seed);
        },
        0.0);
}

// Distance to the nearest border of seeded cells, darkened sharply there.
void DrawCracks(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const int cells = 4 + index;
    const uint32_t seed = 0x68E31DA4u + static_cast<uint32_t>(index);
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            // Shifts the lookup by up to 0.15 of a cell each way, so the otherwise straight cell
            // borders become ragged.
            const double wu = u + 0.3 * (Fbm(u, v, cells, 3, seed) - 0.5);
            const double wv = v + 0.3 * (Fbm(u, v, cells, 3, seed + 1u) - 0.5);
            // The start value lies above any distance within the 3 x 3 cells searched, so the
            // first two points always replace it.
            double first = 9.0, second = 9.0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int ci = static_cast<int>(std::floor(wu)) + i, cj = static_cast<int>(std::floor(wv)) + j;
                    // Only the hash takes wrapped cells; the point below is placed with the
                    // unwrapped ci and cj. A cell beyond the edge thus has the same point as its
                    // twin on the other side, at the right distance.
                    const uint32_t k = hash(((ci % cells) + cells) % cells, ((cj % cells) + cells) % cells, seed);
                    const double px = ci + (k & 0xFF) / 255.0, py = cj + ((k >> 8) & 0xFF) / 255.0;
                    const double d = std::hypot(wu - px, wv - py);
                    if (d < first) {
                        // The former nearest point must move to second before first is
                        // overwritten.
                        second = first;
                        first = d;
                    } else if (d < second) {
                        second = d;
                    }
                }
            // On a border the two nearest points are equally far, so the difference is 0 and the
            // crack darkest. A difference of 0.05 gives 0.6, and from 1/12 on the ground is fully
            // light.
            const double edge = std::clamp((second - first) * 12.0, 0.0, 1.0);
            return 0.2 + 0.7 * edge + 0.1 * ValueNoise(u * 8.0, v * 8.0, cells * 8, seed + 2u);
        },
        0.0);
}

void DrawStone(std::vector<uint16_t> &texels, int w, int h, int index)
{
    // The cell count runs from 3 to 8 and repeats after six textures; the seed still tells them
    // apart.
    const int cells = 3 + index % 6;
    const uint32_t seed = 0xB5297A4Du + static_cast<uint32_t>(index);
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            const double rough = Fbm(u * 4.0, v * 4.0, cells * 4, 4, seed);
            // The power pushes middle values down (0.25 becomes 0.125), so the broad blocks stand
            // apart more than plain noise would.
            const double blocks = std::pow(Fbm(u, v, cells, 2, seed + 3u), 1.5);
            return 0.1 + 0.55 * rough + 0.35 * blocks;
        },
        0.0);
}

void DrawPaper(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const uint32_t seed = 0x1B873593u + static_cast<uint32_t>(index);
    const int cells = 16 + 8 * index;
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            // The lattice is eight times finer in u than in v, which stretches the noise into long
            // streaks running down the texture.
            const double fibres = ValueNoise(u * 4.0, v * 0.5, cells * 4, seed);
            return 0.45 + 0.35 * Fbm(u, v, cells, 4, seed + 5u) + 0.2 * fibres;
        },
        6.0);
}

// Round dents of seeded sizes, one per lattice cell.
void DrawMetal(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const int cells = 6 + 2 * index;
    const uint32_t seed = 0xCC9E2D51u + static_cast<uint32_t>(index);
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            double height = 0.6;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int ci = static_cast<int>(std::floor(u)) + i, cj = static_cast<int>(std::floor(v)) + j;
                    const uint32_t k = hash(((ci % cells) + cells) % cells, ((cj % cells) + cells) % cells, seed);
                    const double px = ci + (k & 0xFF) / 255.0, py = cj + ((k >> 8) & 0xFF) / 255.0;
                    // A dent's radius is 0.4 to 0.8 of a cell. It must stay below 1, or dents from
                    // cells outside the 3 x 3 search would be cut off.
                    const double r = 0.4 + 0.4 * ((k >> 16) & 0xFF) / 255.0;
                    const double d = std::hypot(u - px, v - py) / r;
                    // The dent is a bowl: 0.4 at its centre, 0.45 halfway out, level with the 0.6
                    // ground at its rim. Where dents overlap the deeper one wins; depths do not
                    // add.
                    if (d < 1.0)
                        height = std::min(height, 0.6 - 0.2 * (1.0 - d * d));
                }
            return height + 0.03 * ValueNoise(u * 6.0, v * 6.0, cells * 6, seed + 9u);
        },
        6.0);
}

// A few crossing wave trains whose wave numbers fit the texture, so it tiles.
void DrawWaves(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x85EBCA77u * static_cast<uint32_t>(index + 1)};
    struct SWave
    {
        int kx, ky;
        double phase, amplitude;
    } waves[4];
    for (SWave &wave : waves) {
        // kx is 1 to 8 and ky -3 to 2, whole numbers so that each wave closes at the edges. As kx
        // is never 0, no train degenerates into a constant.
        wave.kx = 1 + static_cast<int>(random.next() * 8.0f);
        wave.ky = static_cast<int>(random.next() * 6.0f) - 3;
        wave.phase = 2.0 * kPi * random.next();
        wave.amplitude = 0.3 + 0.7 * random.next();
    }
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            double sum = 0.0, norm = 0.0;
            for (const SWave &wave : waves) {
                sum += wave.amplitude *
                       std::sin(2.0 * kPi * (wave.kx * static_cast<double>(x) / w + wave.ky * static_cast<double>(y) / h) +
                                wave.phase);
                norm += wave.amplitude;
            }
            // The sum cannot exceed the total amplitude, so this stays in 0..1; each amplitude is
            // at least 0.3, which keeps norm above 0.
            return 0.5 + 0.5 * sum / norm;
        },
        8.0);
}

// Pieces of a grid, each edge with a round knob; the pieces bulge and their
// borders are grooves.
void DrawPuzzle(std::vector<uint16_t> &texels, int w, int h, int index)
{
    // Rows follow the aspect ratio to keep pieces near square, but at least 3: five columns on a
    // texture twice as wide as high would give 2, raised to 3.
    const int columns = 4 + index % 3, rows = std::max(3, columns * h / w);
    const uint32_t seed = 0x27220A95u + static_cast<uint32_t>(index);
    const double cw = static_cast<double>(w) / columns, ch = static_cast<double>(h) / rows;
    const auto piece = [&](double x, double y) {
        const int c = static_cast<int>(std::floor(x / cw)), r = static_cast<int>(std::floor(y / ch));
        const double fx = x / cw - c, fy = y / ch - r;
        // A knob on the right and bottom edge of each piece reaches into the
        // next one, or the next one's knob reaches into it.
        const bool rightOut = hash(c, r, seed) & 1, downOut = hash(c, r, seed + 1u) & 1;
        const double dr = std::hypot(fx - 1.12, fy - 0.5), dl = std::hypot(fx + 0.12, fy - 0.5);
        const double dd = std::hypot(fx - 0.5, fy - 1.12), du = std::hypot(fx - 0.5, fy + 0.12);
        // These are the very bits the left and upper neighbours compute as their rightOut and
        // downOut, so both sides of a shared edge take the same decision.
        const bool leftIn = hash(c - 1, r, seed) & 1, upIn = hash(c, r - 1, seed + 1u) & 1;
        double edge = std::min({fx, 1.0 - fx, fy, 1.0 - fy});
        if (rightOut)
            edge = std::max(edge, 0.16 - dr);
        else
            edge = std::min(edge, dr - 0.16);
        if (downOut)
            edge = std::max(edge, 0.16 - dd);
        else
            edge = std::min(edge, dd - 0.16);
        if (leftIn)
            edge = std::min(edge, dl - 0.16);
        if (upIn)
            edge = std::min(edge, du - 0.16);
        return edge;
    };
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            // The sign of the distance is dropped, so the groove lies where it crosses 0 and the
            // surface rises on both sides.
            const double e = std::fabs(piece(x + 0.5, y + 0.5));
            // The rise ends 1/16 of a piece from the border, leaving a flat top at 1.0; the
            // groove's floor is 0.2. A distance of 0.03 gives 0.48 * 0.8 + 0.2 = 0.584.
            return std::clamp(e * 16.0, 0.0, 1.0) * 0.8 + 0.2;
        },
        20.0);
}

// Glass: soft bumps of seeded sizes on a 16-bit normal map.
void DrawGlass(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const uint32_t seed = 0x9E3779B1u + static_cast<uint32_t>(index);
    writeHeights(
        texels, w, h,
        [&](int x, int y) {
            const double u = static_cast<double>(x) / w * 12.0, v = static_cast<double>(y) / h * 12.0;
            return Fbm(u, v, 12, 3, seed);
        },
        25.0);
}

// Soft discs and bands of seeded colours on a light ground.
void DrawMotif(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x3C6EF372u * static_cast<uint32_t>(index + 1)};
    struct SShape
    {
        double x, y, r, colour[3];
    } shapes[6];
    // The order of the draws is part of the picture: adding or swapping one changes every shape
    // after it.
    for (SShape &s : shapes) {
        s.x = random.next();
        s.y = random.next();
        s.r = 0.1 + 0.25 * random.next();
        for (double &c : s.colour)
            c = 0.2 + 0.8 * random.next();
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
            double c[3] = {0.95, 0.93, 0.88};
            for (const SShape &s : shapes) {
                // The h / w factor measures both axes in texture widths, so discs stay round on
                // textures that are not square.
                const double d = std::hypot(fx - s.x, (fy - s.y) * h / w) / s.r;
                // Full colour up to 5/6 of the radius, then a fade to nothing at the rim. Later
                // shapes cover earlier ones.
                const double k = std::clamp((1.0 - d) * 6.0, 0.0, 1.0);
                for (int i = 0; i < 3; ++i)
                    c[i] = c[i] * (1.0 - k) + s.colour[i] * k;
            }
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

// Three stripes (across or down) and, for every third flag, a cross.
void DrawFlag(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x7F4A7C15u * static_cast<uint32_t>(index + 1)};
    double colours[4][3];
    // Each channel is drawn either dark (0.1 to 0.3) or bright (0.7 to 1.0), never in between,
    // which keeps the colours strong. The fourth colour is for the cross.
    for (auto &colour : colours)
        for (double &c : colour)
            c = random.next() < 0.5f ? 0.1 + 0.2 * random.next() : 0.7 + 0.3 * random.next();
    const bool vertical = index % 2 == 1;
    const bool cross = index % 3 == 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double f = vertical ? (x + 0.5) / w : (y + 0.5) / h;
            const double *c = colours[std::min(2, static_cast<int>(f * 3.0))];
            if (cross && (std::fabs((x + 0.5) / w - 0.35) < 0.06 || std::fabs((y + 0.5) / h - 0.5) < 0.08))
                c = colours[3];
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

// A frame of a film strip: black edges with rounded sprocket holes and an
// imprinted frame number, around a white window.
void DrawFilmFrame(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const double border = 0.08 + 0.01 * (index % 5);
    const double corner = 0.01 + 0.01 * (index % 4);
    const int holes = 6 + index % 4;
    // Since 7 and 10 share no factor, ten successive frames get ten different tints from 0.9 to
    // 0.99. Green takes the tint once and blue twice, so the white turns slightly warm.
    const double tint = 0.9 + 0.1 * ((index * 7) % 10) / 10.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
            // Both distances are 0 within a core rectangle inset by border and corner; points no
            // farther than corner from that core form the window, which rounds its corners.
            const double dx = std::max(0.0, std::fabs(fx - 0.5) - (0.5 - border - corner));
            const double dy = std::max(0.0, std::fabs(fy - 0.5) - (0.5 - border - corner));
            // The window's edge is a ramp two texels wide instead of a hard step.
            const double inside = std::clamp((corner - std::hypot(dx, dy)) * w * 0.5, 0.0, 1.0);
            double v = inside;
            const double edge = std::min(fy, 1.0 - fy);
            if (inside < 1.0 && edge > 0.5 * border - 0.02 && edge < 0.5 * border + 0.02) {
                // Position within one hole pitch; the hole takes the middle 30 percent of it, in a
                // band centred in the top and bottom borders.
                const double cell = fx * holes - std::floor(fx * holes);
                if (cell > 0.35 && cell < 0.65)
                    v = 0.9;
            }
            put(texels, w, x, y, v, v * tint, v * tint * tint);
        }
}

// White in the middle, falling off toward the edges and corners in green,
// with a seeded roundness and a slight texture.
void DrawVignette(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const double power = 1.5 + 0.25 * (index % 7);
    const double reach = 0.55 + 0.02 * (index % 10);
    const uint32_t seed = 0xA0761D65u + static_cast<uint32_t>(index);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            // The power shapes the outline: 2 gives a circle, less leans to a diamond, more to a
            // square. The middle of an edge is always 0.5 / reach, so 0.91 for reach 0.55, leaving
            // 0.17 of the white there.
            const double r = std::pow(std::pow(std::fabs(dx), power) + std::pow(std::fabs(dy), power), 1.0 / power) / reach;
            const double g = std::clamp(1.0 - r * r, 0.0, 1.0) * (0.92 + 0.08 * Fbm(dx * 8.0, dy * 8.0, 8, 3, seed));
            put(texels, w, x, y, g, g, g);
        }
}

// Projection relief: depth in green (a bowl, ripples or a slope), light in
// red (a soft beam from one side).
void DrawObscura(std::vector<uint16_t> &texels, int w, int h, int index)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
            const double r = std::hypot(fx - 0.5, fy - 0.5);
            double depth;
            // The depth shape cycles with the index: bowl, ripples that tighten as the index
            // grows, slope. The slope can fall slightly below 0, which put clamps.
            switch (index % 3) {
            case 0: depth = std::clamp(r * 1.6, 0.0, 1.0); break;
            case 1: depth = 0.5 + 0.5 * std::sin(r * (20.0 + 4.0 * index)); break;
            default: depth = fx * 0.8 + 0.1 * std::sin(fy * 12.0); break;
            }
            // The beam's centre moves right by a tenth of the width per index, from 0.2 for the
            // first texture.
            const double light = std::clamp(0.8 * std::exp(-std::pow((fx - 0.2 - 0.1 * index) * 3.0, 2.0)), 0.0, 1.0);
            put(texels, w, x, y, light, depth, 0.0);
        }
}

void DrawFog(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const uint32_t seed = 0xE7037ED1u + static_cast<uint32_t>(index);
    const int cells = 3 + index;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            // The floor of 0.3 keeps some fog everywhere, however low the noise falls.
            const double g = 0.3 + 0.7 * Fbm(u, v, cells, 5, seed);
            put(texels, w, x, y, g, g, g);
        }
}

// A landscape of the second exposure: a sky gradient, seeded hills, a sun.
void DrawExposure(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x8EBC6AF1u * static_cast<uint32_t>(index + 1)};
    double sky[3], ground[3];
    for (int c = 0; c < 3; ++c) {
        sky[c] = 0.4 + 0.6 * random.next();
        ground[c] = 0.1 + 0.5 * random.next();
    }
    const double sunX = random.next(), sunY = 0.15 + 0.3 * random.next();
    const uint32_t seed = 0x3AD7C2E1u + static_cast<uint32_t>(index);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
            // The fixed second coordinate makes the noise depend on x alone, which gives one ridge
            // height per column, between 0.45 and 0.65 of the way down.
            const double hill = 0.55 + 0.2 * (Fbm(fx * 4.0, 0.5, 4, 4, seed) - 0.5);
            const double sun = std::exp(-std::pow(std::hypot(fx - sunX, fy - sunY) * 12.0, 2.0));
            double c[3];
            // The sun is added to the sky only, so the hills hide whatever part falls below the
            // ridge. The sky brightens from 0.6 of its colour at the top to full at the ridge,
            // while the ground darkens downward.
            for (int i = 0; i < 3; ++i)
                c[i] = fy < hill ? sky[i] * (0.6 + 0.4 * fy / hill) + sun : ground[i] * (1.2 - fy);
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

} // namespace texturemaker
