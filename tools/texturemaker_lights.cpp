// Light, tone and particle textures.
#include "tools/texturemaker_draw.h"

namespace texturemaker {

namespace {

constexpr double kPi = 3.14159265358979;

void seededColour(SRandom &random, double colour[3], double low)
{
    for (int c = 0; c < 3; ++c)
        colour[c] = low + (1.0 - low) * random.next();
}

} // namespace

// Soft beams of seeded colours crossing the texture, on black.
void DrawLight(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x2C1B3C6Du * static_cast<uint32_t>(index + 1)};
    struct SBeam
    {
        double x, y, angle, width, colour[3];
    } beams[3];
    for (SBeam &b : beams) {
        b.x = random.next();
        b.y = random.next();
        b.angle = kPi * random.next();
        b.width = 0.05 + 0.15 * random.next();
        seededColour(random, b.colour, 0.3);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
            double c[3] = {0.0, 0.0, 0.0};
            for (const SBeam &b : beams) {
                const double d = std::fabs((fx - b.x) * std::sin(b.angle) - (fy - b.y) * std::cos(b.angle));
                const double k = std::exp(-std::pow(d / b.width, 2.0));
                for (int i = 0; i < 3; ++i)
                    c[i] += k * b.colour[i];
            }
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

// Two or three seeded colours blended across the texture.
void DrawTone(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x4F1BBCDDu * static_cast<uint32_t>(index + 1)};
    double a[3], b[3], m[3];
    seededColour(random, a, 0.1);
    seededColour(random, b, 0.1);
    seededColour(random, m, 0.1);
    const bool three = index % 2 == 0;
    const double angle = kPi * random.next();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w - 0.5, fy = (y + 0.5) / h - 0.5;
            const double t = std::clamp(0.5 + fx * std::cos(angle) + fy * std::sin(angle), 0.0, 1.0);
            double c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = three ? (t < 0.5 ? a[i] + (m[i] - a[i]) * 2.0 * t : m[i] + (b[i] - m[i]) * (2.0 * t - 1.0))
                             : a[i] + (b[i] - a[i]) * t;
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

// A bright core and a wide coloured halo with faint rings, black at the edges.
void DrawGlow(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x165667B1u * static_cast<uint32_t>(index + 1)};
    double colour[3];
    seededColour(random, colour, 0.3);
    const double rings = 3.0 + 5.0 * random.next();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot((x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5) * 2.0;
            if (r >= 1.0)
                continue;
            const double halo = std::pow(1.0 - r, 2.0) * (0.85 + 0.15 * std::cos(r * rings * 2.0 * kPi));
            const double core = std::exp(-std::pow(r * 8.0, 2.0));
            put(texels, w, x, y, halo * colour[0] + core, halo * colour[1] + core, halo * colour[2] + core);
        }
}

// Rays of seeded lengths and colours from the middle, ending in sparks.
void DrawFirework(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0xD3A2646Cu * static_cast<uint32_t>(index + 1)};
    double colour[3], second[3];
    seededColour(random, colour, 0.3);
    seededColour(random, second, 0.3);
    const int rays = 24 + static_cast<int>(40.0f * random.next());
    std::vector<double> lengths(static_cast<size_t>(rays));
    for (double &l : lengths)
        l = 0.5 + 0.45 * random.next();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            const double r = std::hypot(dx, dy) * 2.0;
            if (r >= 1.0)
                continue;
            double a = std::atan2(dy, dx) / (2.0 * kPi) * rays;
            a -= std::floor(a);
            const int ray = std::min(rays - 1, static_cast<int>((std::atan2(dy, dx) / (2.0 * kPi) + 0.5) * rays));
            const double across = std::fabs(a - 0.5) * 2.0 * r * 40.0; // texels-ish from the ray's line
            const double line = std::exp(-across * across) * (r < lengths[static_cast<size_t>(ray)] ? r : 0.0);
            const double spark = std::exp(-std::pow((r - lengths[static_cast<size_t>(ray)]) * 40.0, 2.0) - across * across * 0.2);
            const double k = std::clamp(line + spark, 0.0, 1.0);
            const double t = r;
            put(texels, w, x, y, k * (colour[0] * (1.0 - t) + second[0] * t), k * (colour[1] * (1.0 - t) + second[1] * t),
                k * (colour[2] * (1.0 - t) + second[2] * t));
        }
}

// A soft white spot with faint rays, fading to black before the edges.
void DrawSpot(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const int rays = 4 + 2 * index;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            const double r = std::hypot(dx, dy) * 2.0;
            if (r >= 1.0)
                continue;
            const double rayK = 0.5 + 0.5 * std::cos(std::atan2(dy, dx) * rays);
            const double v = std::pow(1.0 - r, 1.5 + 0.2 * index) * (0.8 + 0.2 * rayK);
            put(texels, w, x, y, v, v, v);
        }
}

// A grey sphere lit from the front: darker seas and craters, black outside.
void DrawMoon(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x61C88647u * static_cast<uint32_t>(index + 1)};
    struct SCrater
    {
        double x, y, r;
    } craters[40];
    for (SCrater &c : craters) {
        c.x = random.next() * 1.6 - 0.8;
        c.y = random.next() * 1.6 - 0.8;
        c.r = 0.02 + 0.08 * random.next() * random.next();
    }
    const uint32_t seed = 0x0BADC0DEu + static_cast<uint32_t>(index);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w * 2.0 - 1.0, v = (y + 0.5) / h * 2.0 - 1.0;
            const double r2 = u * u + v * v;
            if (r2 >= 1.0)
                continue;
            double g = 0.75 - 0.3 * std::clamp((Fbm(u * 2.0 + 2.0, v * 2.0 + 2.0, 4, 4, seed) - 0.45) * 3.0, 0.0, 1.0);
            for (const SCrater &c : craters) {
                const double d = std::hypot(u - c.x, v - c.y) / c.r;
                if (d < 1.0)
                    g *= 0.8 + 0.2 * d;
                else if (d < 1.2)
                    g *= 1.1;
            }
            g *= 0.6 + 0.4 * std::sqrt(1.0 - r2);
            put(texels, w, x, y, g, g, g * 0.97);
        }
}

// Dust tiles: white ground (green above 64,999) with dark specks, fibres and
// hairs; the operators cut the texture into a 4 x 4 grid of 128 x 128 tiles.
void DrawDust(std::vector<uint16_t> &texels, int w, int h, int index)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(texels, w, x, y, 1.0, 1.0, 1.0);
    SRandom random{0x7A646E4Du * static_cast<uint32_t>(index + 1)};
    const auto dab = [&](double cx, double cy, double radius, double darkness) {
        const int x0 = std::max(0, static_cast<int>(cx - radius - 1.0)), x1 = std::min(w - 1, static_cast<int>(cx + radius + 1.0));
        const int y0 = std::max(0, static_cast<int>(cy - radius - 1.0)), y1 = std::min(h - 1, static_cast<int>(cy + radius + 1.0));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
                if (d >= 1.0)
                    continue;
                uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
                const uint16_t v = level(std::min(t[1] / 65535.0, 1.0 - darkness * (1.0 - d * d)));
                t[0] = t[1] = t[2] = v;
            }
    };
    for (int tile = 0; tile < 16; ++tile) {
        const double ox = (tile % 4) * 128.0 * w / 512.0, oy = (tile / 4) * 128.0 * h / 512.0;
        const double side = 128.0 * w / 512.0;
        const int kind = (tile + index) % 3;
        const double cx = ox + side * (0.3 + 0.4 * random.next()), cy = oy + side * (0.3 + 0.4 * random.next());
        if (kind == 0) { // a speck
            dab(cx, cy, side * (0.05 + 0.12 * random.next()), 0.6 + 0.4 * random.next());
        } else { // a fibre or hair: a bent line of small dabs
            double angle = 2.0 * kPi * random.next();
            double px = cx, py = cy;
            const int steps = kind == 1 ? 60 : 120;
            const double thickness = kind == 1 ? 2.5 : 1.2;
            for (int s = 0; s < steps; ++s) {
                if (px > ox + 2 && px < ox + side - 2 && py > oy + 2 && py < oy + side - 2)
                    dab(px, py, thickness, 0.8);
                angle += (random.next() - 0.5) * 0.3;
                px += std::cos(angle) * 0.8;
                py += std::sin(angle) * 0.8;
            }
        }
    }
}

// Eight bands of 64 rows: band o - 1 holds in its top-left corner a cube of
// size o seen from above a corner, 4 o + 4 texels across: a hexagon of three
// faces shaded 1.2, 1 and 0.6 of the neutral 43,690 (65535 / 1.5) in every
// channel; every texel outside the cube is 0.
void DrawCubes(std::vector<uint16_t> &texels, int w, int h, int /*index*/)
{
    for (int o = 1; o <= 8 && 64 * o <= h; ++o) {
        const int side = std::min(4 * o + 4, w);
        const double half = side * 0.5;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double fx = (x + 0.5 - half) / half, fy = (y + 0.5 - half) / half;
                if (std::fabs(fx) > 0.866 || std::fabs(fy) + 0.577 * std::fabs(fx) > 1.0)
                    continue;
                const bool top = fy + 0.577 * std::fabs(fx) <= 0.0;
                const double shade = top ? 1.2 : (fx < 0.0 ? 1.0 : 0.6);
                const double v = shade / 1.5;
                put(texels, w, x, y + 64 * (o - 1), v, v, v);
            }
    }
}

// A bubble: a thin iridescent ring with a bright highlight, a faint inside,
// black outside the ring.
void DrawBubble(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const double phase = 0.7 * index;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w * 2.0 - 1.0, dy = (y + 0.5) / h * 2.0 - 1.0;
            const double r = std::hypot(dx, dy);
            if (r >= 0.98)
                continue;
            const double rim = std::pow(r, 6.0) * 0.9 + 0.05;
            const double angle = std::atan2(dy, dx);
            const double highlight = std::exp(-std::pow(std::hypot(dx + 0.4, dy + 0.4) * 6.0, 2.0));
            double c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = rim * (0.6 + 0.4 * std::sin(angle * 2.0 + phase + i * 2.094)) + highlight;
            put(texels, w, x, y, c[0], c[1], c[2]);
        }
}

// The snow sheet (576 x 640): in columns 0..511 eight variants (columns of
// 64) of flakes for the ten sizes (rows of 64), size s filling the window
// [3 s, 64 - 3 s) of its cell; in columns 512..575 ten cells of structure
// noise one below the other. Only green is read; all channels carry it.
void DrawSnow(std::vector<uint16_t> &texels, int w, int h, int /*index*/)
{
    for (int s = 0; s < 10; ++s)
        for (int variant = 0; variant < 8; ++variant) {
            const double radius = 32.0 - 3.0 * s - 1.0;
            const int arms = variant % 2 == 0 ? 6 : 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const int px = 64 * variant + x, py = 64 * s + y;
                    if (px >= w || py >= h)
                        continue;
                    const double dx = x + 0.5 - 32.0, dy = y + 0.5 - 32.0;
                    const double r = std::hypot(dx, dy) / radius;
                    if (r >= 1.0)
                        continue;
                    double v = std::pow(1.0 - r, 1.5 + 0.2 * variant);
                    if (arms > 0)
                        v *= 0.5 + 0.5 * std::pow(std::fabs(std::cos(std::atan2(dy, dx) * arms * 0.5)), 4.0);
                    put(texels, w, px, py, v, v, v);
                }
        }
    for (int cell = 0; cell < 10; ++cell)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int px = 512 + x, py = 64 * cell + y;
                if (px >= w || py >= h)
                    continue;
                const double v = 0.5 + 0.5 * Fbm(x / 16.0, y / 16.0, 4, 3, 0x5A0Fu + static_cast<uint32_t>(cell));
                put(texels, w, px, py, v, v, v);
            }
}

} // namespace texturemaker
