#pragma once
// The drawing procedures of the texture maker, one per kind of texture, and
// what they share: a seeded generator of their own, seeded value noise and the
// texel writer. Each draws texture `index` of its family into texels (16-bit
// RGB, rows packed, all 0 on entry); the same index always gives the same
// picture.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace texturemaker {

// A small seeded generator: the pictures must not change when the engine's
// generator does.
struct SRandom
{
    uint32_t state;
    float next() // 0 to below 1
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
};

inline uint16_t level(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

inline void put(std::vector<uint16_t> &texels, int w, int x, int y, double r, double g, double b)
{
    uint16_t *t = &texels[(static_cast<size_t>(y) * w + x) * 3];
    t[0] = level(r);
    t[1] = level(g);
    t[2] = level(b);
}

// Seeded value noise 0..1 on a lattice of `cells` cells across a period of
// `cells` (it tiles), smoothly interpolated; fbm sums octaves of it.
double ValueNoise(double x, double y, int cells, uint32_t seed);
double Fbm(double x, double y, int cells, int octaves, uint32_t seed);

// The surface kinds. heights(x, y) in 0..1 becomes a relief: green the
// height, red and blue flat at 0.5 (relief) or the slopes 0.5 + k dh/dx and
// 0.5 + k dh/dy (normal map).
void DrawWeave(std::vector<uint16_t> &texels, int w, int h, int index, bool fine);
void DrawCracks(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawStone(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawPaper(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawMetal(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawWaves(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawPuzzle(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawGlass(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawMotif(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawFlag(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawFilmFrame(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawVignette(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawObscura(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawFog(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawExposure(std::vector<uint16_t> &texels, int w, int h, int index);
// The mark kinds: chalk grain and brush tips, grey.
void DrawChalk(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawBrush(std::vector<uint16_t> &texels, int w, int h, int index);

// The light and particle kinds.
void DrawLight(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawTone(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawGlow(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawFirework(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawSpot(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawMoon(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawDust(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawCubes(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawBubble(std::vector<uint16_t> &texels, int w, int h, int index);
void DrawSnow(std::vector<uint16_t> &texels, int w, int h, int index);

} // namespace texturemaker
