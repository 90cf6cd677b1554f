/*
 * Holds the texture table as a fixed list of families and expands it on request into one row per
 * file. The families and the group names are built once on first use and then shared read-only,
 * while rows are computed afresh on each call and belong to the caller. A row takes its file name,
 * slot and size from the family and the file's position in it, so a texture is added by changing a
 * family's line and, where its files differ in size, the size array it points to.
 */
#include "engine/core/texturetable.h"

#include <cstdio>

namespace {

// The puzzle and glow files differ in size, in file order.
constexpr STextureSize kPuzzleSizes[7] = {{1024, 768}, {768, 1024}, {512, 512}, {1024, 1024},
                                          {1024, 768}, {768, 1024}, {512, 512}};
// One entry per file of the glow family, so its length must match that family's count of 12: the
// lookup by index is unchecked. The last file, index 11, is 600 x 600.
constexpr STextureSize kGlowSizes[12] = {{1400, 1400}, {1200, 1200}, {1000, 1000}, {1200, 1200},
                                         {1200, 1200}, {900, 900},   {1100, 1100}, {900, 900},
                                         {1200, 1200}, {1100, 1100}, {1300, 1300}, {600, 600}};

// Built at first use: other files' statics read it during their own start.
std::vector<STextureTableFamily> MakeFamilies()
{
    // Slot ranges may be shared between groups: 2d_paper and an_paper both fill 18..24, an_lierr
    // and li_lierr both fill 680..689. A slot number alone therefore does not identify a file.
    // Families with a size array carry 0 x 0 as their own size.
    return {
    // group, stem, digits, first slot, count, width, height, sizes, type, halve, 8-bit
    {"2d", "2d_structure", 0, 2, 1, 993, 993, nullptr, 0, true, false},
    {"2d", "2d_cubes", 0, 3, 1, 512, 512, nullptr, 0, false, false},
    {"2d", "2d_Fabric", 2, 4, 7, 512, 512, nullptr, 0, true, true},
    {"2d", "2d_crack", 2, 11, 7, 512, 512, nullptr, 0, true, true},
    {"2d", "2d_paper", 2, 18, 7, 512, 512, nullptr, 0, true, true},
    {"2d", "2d_metal", 2, 25, 7, 512, 512, nullptr, 0, true, true},
    {"2d", "2d_puzzle", 1, 33, 7, 0, 0, kPuzzleSizes, 0, true, true},
    {"2d", "2d_bubble", 1, 40, 6, 128, 128, nullptr, 0, false, false},
    {"2d", "2d_linen", 2, 46, 7, 512, 512, nullptr, 0, true, true},
    {"2d", "2d_wave", 2, 400, 4, 1024, 1024, nullptr, 0, true, true},
    {"2d", "2d_pbrush", 2, 440, 32, 64, 64, nullptr, 0, false, false},
    {"2d", "2d_chalk", 2, 510, 4, 512, 512, nullptr, 1, true, true},
    {"2d", "2d_theme", 2, 540, 4, 384, 384, nullptr, 1, true, false},
    {"cd0", "cd0_flag", 2, 360, 32, 1024, 768, nullptr, 1, true, true},
    {"cd0", "cd0_motiv_", 2, 420, 10, 1024, 768, nullptr, 1, true, true},
    {"cd2", "cd2_hwmotiv", 2, 480, 18, 1024, 1024, nullptr, 1, true, true},
    {"an", "an_paper", 2, 18, 7, 512, 512, nullptr, 0, true, true},
    {"an", "an_lierr", 2, 680, 10, 1024, 1024, nullptr, 1, true, true},
    {"an", "an_stone", 2, 200, 28, 512, 512, nullptr, 0, true, true},
    {"an", "an_Staub", 2, 61, 7, 512, 512, nullptr, 0, false, false},
    {"an", "an_Bokeh", 2, 68, 32, 64, 64, nullptr, 0, false, false},
    {"an", "an_light", 2, 110, 30, 512, 512, nullptr, 1, true, false},
    {"an", "an_tone", 2, 140, 32, 128, 128, nullptr, 1, false, false},
    {"an", "an_vignette", 2, 240, 21, 320, 320, nullptr, 1, true, true},
    {"an", "an_double", 2, 280, 12, 768, 768, nullptr, 2, true, true},
    {"an", "an_frame", 2, 300, 30, 1024, 1024, nullptr, 1, true, true},
    {"an", "an_obscura", 2, 340, 6, 1024, 1024, nullptr, 3, false, true},
    // The analogue grain's shapes (slots 900..917), small 16-bit grey.
    {"an", "an_grain", 2, 900, 18, 64, 64, nullptr, 0, false, false},
    {"nat", "nat_snow", 0, 32, 1, 576, 640, nullptr, 1, false, false},
    {"nat", "nat_moon", 0, 1, 1, 1000, 1000, nullptr, 0, true, true},
    {"nat", "nat_fog", 2, 520, 8, 512, 512, nullptr, 1, true, true},
    {"li", "li_glow", 2, 600, 12, 0, 0, kGlowSizes, 1, true, true},
    {"li", "li_border", 2, 630, 10, 1000, 1000, nullptr, 1, true, true},
    {"li", "li_bokeh", 2, 660, 18, 64, 64, nullptr, 0, false, false},
    {"li", "li_lierr", 2, 680, 10, 1024, 1024, nullptr, 1, true, true},
    {"li", "li_firework", 2, 720, 18, 512, 512, nullptr, 1, true, true},
    {"li", "li_spot", 2, 760, 8, 600, 600, nullptr, 1, false, true},
    };
}

} // namespace

const std::vector<STextureTableFamily> &TextureTableFamilies()
{
    static const std::vector<STextureTableFamily> families = MakeFamilies();
    return families;
}

const std::vector<std::string> &TextureTableGroups()
{
    static const std::vector<std::string> groups = {"2d", "cd0", "cd2", "an", "nat", "li"};
    return groups;
}

// The index must lie in 0..count-1; nothing checks it here, and a larger one would read past a
// size array. For 2d_metal, index 2 gives 2d_metal03.dat in slot 27.
STextureTableRow TextureTableRow(const STextureTableFamily &family, int index)
{
    STextureTableRow row;
    row.file = family.stem;
    if (family.digits > 0) {
        char number[16];
        // File numbers start at 1, the index at 0. The digits are a minimum width padded with
        // zeros, so index 0 gives "01" with two digits and "1" with one. The mask and the
        // remainder bound the text so that it fits the buffer.
        std::snprintf(number, sizeof number, "%0*d", family.digits & 7, (index + 1) % 100000);
        row.file += number;
    }
    row.file += ".dat";
    row.slot = family.firstSlot + index;
    row.width = family.sizes ? family.sizes[index].width : family.width;
    row.height = family.sizes ? family.sizes[index].height : family.height;
    row.bytesPerPixel = 6;
    row.type = family.type;
    row.halve = family.halve ? 1 : 0;
    row.eightBit = family.eightBit ? 1 : 0;
    return row;
}

// A group name that no family carries gives an empty list. With an empty name the shared slots
// appear twice, once for each group that fills them.
std::vector<STextureTableRow> TextureTableRows(const std::string &group)
{
    std::vector<STextureTableRow> rows;
    for (const STextureTableFamily &family : TextureTableFamilies()) {
        if (!group.empty() && group != family.group)
            continue;
        for (int k = 0; k < family.count; ++k)
            rows.push_back(TextureTableRow(family, k));
    }
    return rows;
}
