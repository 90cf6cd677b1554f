#pragma once
// Effect textures drawn by the program itself: every family of the program's
// texture table (engine/core/texturetable.h), in its size, format and slot
// range, with pictures made from seeded procedures (no stored binaries). The test kit fills slots from them in memory, the
// benchmarks and the operator pictures use them, and acutix-maketextures
// writes them as the texture files the program loads.

#include "engine/core/texturetable.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ETextureKind
{
    Grain, // a soft, irregular grain on black, in the green channel (grey)
    Tiles, // 6 x 6 tiles, each a coloured motif on its own ground
    LightBorder, // a coloured glow along the edges, black inside
    LightLeak,   // a few soft coloured light blots, mostly near the edges, on black
    Aperture, // a bokeh aperture: a disc or a polygon of 5 to 9 blades, grey
    // Surfaces read as a height in green, with red and blue flat at 0.5.
    Weave,  // woven threads (cloth, linen)
    Cracks, // a net of dark cracks on a light ground
    Stone,  // rough stone cells
    // Surfaces read as slopes in red and blue and a height in green.
    Paper,   // paper fibres
    Metal,   // hammered metal dents
    Waves,   // water waves
    Puzzle,  // puzzle pieces with raised edges
    Glass,   // glass bumps (16-bit)
    // Pictures laid over the photograph.
    Motif,     // soft coloured shapes on a light ground
    Flag,      // stripes and a cross in seeded colours
    FilmFrame, // a black film frame with sprocket holes around a white window
    Vignette,  // a white middle darkening toward the edges, in green
    Obscura,   // light in red, depth in green
    Fog,       // cloudy fog density in green
    Exposure,  // a colour picture for the double exposure
    // Light and tone textures.
    Light,    // coloured light beams on black (16-bit)
    Tone,     // smooth gradients of two or three colours (16-bit)
    Glow,     // a soft coloured glow around the middle, black at the edges
    Firework, // a burst of coloured rays from the middle, on black
    Spot,     // a soft light spot with faint rays, on black
    Moon,     // a lit sphere with darker seas and craters, black outside
    Dust,     // 4 x 4 tiles of 128 x 128 texels: dark specks and hairs on white
    Cubes,    // eight bands of 64 rows, band o - 1 a shaded cube of size o
    Bubble,   // a bubble sprite: an iridescent ring, black outside
    Snow,     // the snow sheet: 8 x 10 flake shapes and 10 structure cells
};

struct STextureFamily
{
    const char *stem; // file k (1-based) is stem + two digits + ".dat"
    int firstSlot;
    int count;
    int width;
    int height;
    int type;       // the slot's type (how a thumbnail shows it)
    bool eightBit;  // the slot holds 8-bit RGB (the high bytes of the file)
    ETextureKind kind;
    int digits = 2; // digits of the file number; 0: a single file, no number
    // Per-file sizes (count of them) where the files of a family differ in
    // size; null: every file is width x height.
    const STextureSize *sizes = nullptr;
};

// The size of texture `index` (0-based) of the family.
STextureSize TextureSizeOf(const STextureFamily &family, int index);

// Every family of the texture table, in its order.
const std::vector<STextureFamily> &TextureFamilies();
// The family of a stem; null when the maker has none of that name.
const STextureFamily *FindTextureFamily(const std::string &stem);

// File `index` (0-based) of the family as 16-bit RGB texels, rows packed,
// the layout of a texture file. The same index always gives the same picture.
std::vector<uint16_t> MakeTexture(const STextureFamily &family, int index);

// File name of texture `index` (0-based): "an_grain01.dat", "2d_puzzle1.dat"
// for one digit, "2d_cubes.dat" for a single file.
std::string TextureFileName(const STextureFamily &family, int index);

// Writes the texels as a texture file (little-endian 16-bit RGB, no header),
// through a staged file that replaces an older one only when complete.
bool WriteTextureFile(const std::string &path, const std::vector<uint16_t> &texels);

// Writes every file of the families into folder (made when missing) on up to
// `threads` threads, leaving files that exist with the right size as they
// are. The number of files written, -1 when one could not be written.
int WriteTextureFiles(const std::string &folder, const std::vector<const STextureFamily *> &families, unsigned threads);

// Puts every texture of the family into its engine slot as the program's
// loader does (8-bit RGB where the family is stored so), except into slots
// that already hold a texture of the family's size and format. False when a
// slot's memory cannot be had; the slots filled before stay filled.
bool FillTextureSlots(const STextureFamily &family);
// The same by stem; false also for a stem the maker does not know.
bool FillTextureSlots(const std::string &stem);
