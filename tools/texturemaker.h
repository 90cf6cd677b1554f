#pragma once
// Effect textures drawn by the program itself: every family of the program's
// texture table (engine/core/texturetable.h), in its size, format and slot
// range, with pictures made from seeded procedures (no stored binaries). The test kit fills slots from them in memory, the
// benchmarks and the operator pictures use them, and acutix-maketextures
// writes them as the texture files the program loads.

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
    Structure, // a seeded surface of a few octaves of smooth noise, grey
};

struct STextureTableFamily;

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
    const STextureTableFamily *row; // the family's row of the texture table
};

// Every family of the texture table, in its order.
const std::vector<STextureFamily> &TextureFamilies();
// The family of a stem; null when the maker has none of that name.
const STextureFamily *FindTextureFamily(const std::string &stem);

// Size of file `index` (0-based): most families have one size for all files.
int TextureWidth(const STextureFamily &family, int index);
int TextureHeight(const STextureFamily &family, int index);

// File `index` (0-based) of the family as 16-bit RGB texels, rows packed,
// the layout of a texture file. The same index always gives the same picture.
std::vector<uint16_t> MakeTexture(const STextureFamily &family, int index);

// File name of texture `index` (0-based) as the table names it: "an_grain01.dat",
// "2d_puzzle1.dat", "nat_moon.dat".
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
