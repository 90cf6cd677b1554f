// Textures of the mark looks: chalk grain and brush tips.
#include "tools/texturemaker_draw.h"

namespace texturemaker {

// Chalk grain: a rough tooth in grey, light where the chalk catches the
// paper, with dark pits; coarser and more streaked with the index.
void DrawChalk(std::vector<uint16_t> &texels, int w, int h, int index)
{
    const uint32_t seed = 0x85EBCA6Bu + static_cast<uint32_t>(index) * 977u;
    const int cells = 32 + 16 * index;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w * cells, v = static_cast<double>(y) / h * cells;
            const double tooth = Fbm(u, v, cells, 3, seed);
            const double streak = ValueNoise(u * 0.25, v * 2.0, cells / 4 > 0 ? cells / 4 : 1, seed + 3u);
            const double g = std::clamp((tooth - 0.3) * 1.8 + 0.25 * index * (streak - 0.5), 0.0, 1.0);
            put(texels, w, x, y, g, g, g);
        }
}

// Brush tip: a soft blob whose outline and bristle streaks follow the index,
// the weight in green (its high byte is what a stroke reads).
void DrawBrush(std::vector<uint16_t> &texels, int w, int h, int index)
{
    SRandom random{0x27D4EB2Fu + 31u * static_cast<uint32_t>(index)};
    const double angle = 3.14159265 * random.next();
    const double stretch = 1.0 + 1.5 * random.next();
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            const double a = (dx * ca + dy * sa) / 0.45, b = (-dx * sa + dy * ca) * stretch / 0.45;
            const double r = std::sqrt(a * a + b * b);
            const double bristles = ValueNoise(b * 16.0 + 8.0, a * 2.0 + 2.0, 16, 0x165667B1u + index);
            const double g = std::clamp((1.0 - r) * 1.6, 0.0, 1.0) * (0.55 + 0.45 * bristles);
            put(texels, w, x, y, g, g, g);
        }
}

} // namespace texturemaker
