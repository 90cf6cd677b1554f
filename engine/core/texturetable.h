#pragma once
// The program's texture table: every effect texture file, the slot it fills,
// its size and how it is kept. The loader of the main window reads the files
// of the groups the accepted add-ons ask for; the texture maker draws a file
// for every row.
//
// A family is a run of files with one name stem and consecutive numbers; its
// k-th file fills the k-th slot of the family's range. Files are raw 16-bit
// RGB (6 bytes a pixel, little-endian, rows from the top, no header).

#include <string>
#include <vector>

// The width and height of one texture.
struct STextureSize
{
    int width;
    int height;
};

struct STextureTableFamily
{
    const char *group; // "2d", "cd0", "cd2", "an", "nat", "li"
    const char *stem;  // file k (1-based) is stem + k in `digits` digits + ".dat"
    int digits;        // 0: a single file named stem + ".dat"
    int firstSlot;
    int count;
    int width;         // of every file, unless sizes is set
    int height;
    const STextureSize *sizes; // the size of each file in file order; null: width x height
    int type;          // the slot's type (how a thumbnail shows it)
    bool halve;        // kept at half size where memory is short; this build keeps full size
    bool eightBit;     // converted to 8-bit RGB after reading
};

// One file of the table, the arguments of the loader.
struct STextureTableRow
{
    std::string file;
    int slot;
    int width;
    int height;
    int bytesPerPixel; // 6 in every row
    int type;
    int halve;
    int eightBit;
};

// The families in table order (within a group the order of loading).
const std::vector<STextureTableFamily> &TextureTableFamilies();
// The groups in the order they are loaded.
const std::vector<std::string> &TextureTableGroups();
// File index (0-based) of a family as a row.
STextureTableRow TextureTableRow(const STextureTableFamily &family, int index);
// Every row of one group, in table order; all rows when group is empty.
std::vector<STextureTableRow> TextureTableRows(const std::string &group = std::string());
