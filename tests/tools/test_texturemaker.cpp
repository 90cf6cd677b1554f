// The texture maker: its families in the layout of the program's texture
// table, repeatable pictures, texture files written safely, and the engine
// slots it fills.
#include "tools/texturemaker.h"

#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/stagedfile.h"
#include "engine/core/texturetable.h"
#include "tests/support/filebytes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Empties the slots of every family before and after each test.
class TextureMaker : public ::testing::Test
{
protected:
    void SetUp() override { freeFamilies(); }
    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        freeFamilies();
    }

    static void freeFamilies()
    {
        for (const STextureFamily &family : TextureFamilies())
            for (int slot = family.firstSlot - 1; slot <= family.firstSlot + family.count; ++slot)
                MP_UI_FreeTextureData(slot);
    }
};

// The families in the rows of the texture table (file stem, slots, size,
// type, 8-bit treatment); the analogue grain, which the table does not
// fill, as 64 x 64 16-bit shapes shown as grey.
TEST_F(TextureMaker, FamiliesFollowTheTextureTable)
{
    struct SRow
    {
        const char *stem;
        int firstSlot, count, width, height, type;
        bool eightBit;
    };
    const SRow rows[] = {
        {"an_grain", 900, 18, 64, 64, 0, false},       {"2d_theme", 540, 4, 384, 384, 1, false},
        {"li_border", 630, 10, 1000, 1000, 1, true},   {"li_lierr", 680, 10, 1024, 1024, 1, true},
        {"an_Bokeh", 68, 32, 64, 64, 0, false},        {"li_bokeh", 660, 18, 64, 64, 0, false},
        {"2d_structure", 2, 1, 993, 993, 0, false},    {"2d_cubes", 3, 1, 512, 512, 0, false},
        {"2d_Fabric", 4, 7, 512, 512, 0, true},        {"2d_crack", 11, 7, 512, 512, 0, true},
        {"2d_paper", 18, 7, 512, 512, 0, true},        {"2d_metal", 25, 7, 512, 512, 0, true},
        {"2d_puzzle", 33, 7, 1024, 768, 0, true},      {"2d_bubble", 40, 6, 128, 128, 0, false},
        {"2d_linen", 46, 7, 512, 512, 0, true},        {"2d_wave", 400, 4, 1024, 1024, 0, true},
        {"cd0_flag", 360, 32, 1024, 768, 1, true},     {"cd0_motiv_", 420, 10, 1024, 768, 1, true},
        {"cd2_hwmotiv", 480, 18, 1024, 1024, 1, true}, {"an_paper", 18, 7, 512, 512, 0, true},
        {"an_stone", 200, 28, 512, 512, 0, true},      {"an_Staub", 61, 7, 512, 512, 0, false},
        {"an_light", 110, 30, 512, 512, 1, false},     {"an_tone", 140, 32, 128, 128, 1, false},
        {"an_vignette", 240, 21, 320, 320, 1, true},   {"an_double", 280, 12, 768, 768, 2, true},
        {"an_frame", 300, 30, 1024, 1024, 1, true},    {"an_obscura", 340, 6, 1024, 1024, 3, true},
        {"nat_snow", 32, 1, 576, 640, 1, false},       {"nat_moon", 1, 1, 1000, 1000, 0, true},
        {"nat_fog", 520, 8, 512, 512, 1, true},        {"li_glow", 600, 12, 1400, 1400, 1, true},
        {"li_firework", 720, 18, 512, 512, 1, true},   {"li_spot", 760, 8, 600, 600, 1, true},
        {"2d_pbrush", 440, 32, 64, 64, 0, false},      {"2d_chalk", 510, 4, 512, 512, 1, true},
        {"an_lierr", 680, 10, 1024, 1024, 1, true},
    };
    // One family for every family of the program's texture table, in its order.
    ASSERT_EQ(TextureFamilies().size(), std::size(rows));
    ASSERT_EQ(TextureFamilies().size(), TextureTableFamilies().size());
    for (size_t i = 0; i < TextureFamilies().size(); ++i) {
        const STextureTableFamily &table = TextureTableFamilies()[i];
        SCOPED_TRACE(table.stem);
        EXPECT_EQ(std::string(TextureFamilies()[i].stem), table.stem);
        for (int k = 0; k < table.count; ++k) {
            const STextureTableRow file = TextureTableRow(table, k);
            EXPECT_EQ(TextureFileName(TextureFamilies()[i], k), file.file);
            EXPECT_EQ(TextureSizeOf(TextureFamilies()[i], k).width, file.width);
            EXPECT_EQ(TextureSizeOf(TextureFamilies()[i], k).height, file.height);
        }
    }
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.stem);
        const STextureFamily *family = FindTextureFamily(row.stem);
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->firstSlot, row.firstSlot);
        EXPECT_EQ(family->count, row.count);
        EXPECT_EQ(family->width, row.width);
        EXPECT_EQ(family->height, row.height);
        EXPECT_EQ(family->type, row.type);
        EXPECT_EQ(family->eightBit, row.eightBit);
        if (row.count == 1) {
            EXPECT_EQ(TextureFileName(*family, 0), std::string(row.stem) + ".dat");
            continue;
        }
        const bool oneDigit = std::string(row.stem) == "2d_puzzle" || std::string(row.stem) == "2d_bubble";
        EXPECT_EQ(TextureFileName(*family, 0), std::string(row.stem) + (oneDigit ? "1.dat" : "01.dat"));
        EXPECT_EQ(TextureFileName(*family, row.count - 1),
                  std::string(row.stem) + (row.count < 10 && !oneDigit ? "0" : "") + std::to_string(row.count) +
                      ".dat");
    }
    // The puzzle and glow files differ in size, in the table's file order.
    const STextureFamily &puzzle = *FindTextureFamily("2d_puzzle");
    EXPECT_EQ(TextureSizeOf(puzzle, 1).width, 768);
    EXPECT_EQ(TextureSizeOf(puzzle, 1).height, 1024);
    EXPECT_EQ(TextureSizeOf(puzzle, 6).width, 512);
    const STextureFamily &glow = *FindTextureFamily("li_glow");
    EXPECT_EQ(TextureSizeOf(glow, 5).width, 900);
    EXPECT_EQ(TextureSizeOf(glow, 11).height, 600);
    // Stems are matched exactly (the table writes "an_Bokeh" with a capital).
    EXPECT_EQ(FindTextureFamily("an_bokeh"), nullptr);
    EXPECT_EQ(FindTextureFamily("2d_theme01"), nullptr);
    EXPECT_EQ(FindTextureFamily(""), nullptr);
    EXPECT_FALSE(FillTextureSlots(std::string("no_family")));
}

// A texture is width x height RGB texels; the same index always gives the
// same picture, and the files of a family differ.
TEST_F(TextureMaker, TexturesRepeatAndDifferBetweenTheFilesOfAFamily)
{
    for (const STextureFamily &family : TextureFamilies()) {
        SCOPED_TRACE(family.stem);
        const std::vector<uint16_t> first = MakeTexture(family, 0);
        ASSERT_EQ(first.size(), static_cast<size_t>(family.width) * family.height * 3);
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](uint16_t v) { return v != 0; }));
        EXPECT_EQ(MakeTexture(family, 0), first);
        if (family.count == 1)
            continue; // one file: nothing to differ from
        EXPECT_NE(MakeTexture(family, 1), first);
        EXPECT_NE(MakeTexture(family, family.count - 1), MakeTexture(family, family.count - 2));
    }
}

// A texture file is the texels as little-endian 16-bit values, without a
// header; a write that fails leaves the older file as it was.
TEST_F(TextureMaker, TextureFilesAreRawLittleEndianAndReplacedOnlyWhenComplete)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const STextureFamily &family = *FindTextureFamily("an_grain");
    const QString path = folder.filePath(QString::fromStdString(TextureFileName(family, 0)));
    const std::vector<uint16_t> texels = MakeTexture(family, 0);
    ASSERT_TRUE(WriteTextureFile(path.toStdString(), texels));
    const QByteArray bytes = ReadBytes(path);
    ASSERT_EQ(static_cast<size_t>(bytes.size()), texels.size() * 2);
    for (size_t i = 0; i < texels.size(); ++i) {
        const auto low = static_cast<uint8_t>(bytes[static_cast<qsizetype>(2 * i)]);
        const auto high = static_cast<uint8_t>(bytes[static_cast<qsizetype>(2 * i + 1)]);
        ASSERT_EQ(low | (high << 8), texels[i]) << "texel value " << i;
    }

    {
        const auto full = CStagedFileFault::DiskFull(1000);
        EXPECT_FALSE(WriteTextureFile(path.toStdString(), MakeTexture(family, 1)));
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()})
        << "a staged file was left behind";
}

// Every slot of the family gets its texture as the loader stores it: 16-bit
// RGB (item size 6), or the high bytes as 8-bit RGB (item size 3), with the
// family's size and type; the slots beside the family stay empty.
TEST_F(TextureMaker, FillsExactlyTheFamilysSlotsInItsFormat)
{
    for (const char *stem : {"an_grain", "li_border"}) {
        SCOPED_TRACE(stem);
        const STextureFamily &family = *FindTextureFamily(stem);
        const int itemSize = family.eightBit ? 3 : 6;
        ASSERT_TRUE(FillTextureSlots(family));
        EXPECT_EQ(MP_UI_GetTexturePointer(family.firstSlot - 1), nullptr);
        EXPECT_EQ(MP_UI_GetTexturePointer(family.firstSlot + family.count), nullptr);
        for (int k = 0; k < family.count; ++k) {
            const int slot = family.firstSlot + k;
            ASSERT_NE(MP_UI_GetTexturePointer(slot), nullptr) << slot;
            EXPECT_EQ(MP_UI_GetTextureSizeX(slot), family.width);
            EXPECT_EQ(MP_UI_GetTextureSizeY(slot), family.height);
            EXPECT_EQ(MP_UI_GetTextureItemsize(slot), itemSize);
            EXPECT_EQ(MP_UI_GetTextureTyp(slot), family.type);
            const std::vector<uint16_t> texels = MakeTexture(family, k);
            if (family.eightBit) {
                const auto *bytes = static_cast<const uint8_t *>(MP_UI_GetTexturePointer(slot));
                for (size_t i = 0; i < texels.size(); ++i)
                    ASSERT_EQ(bytes[i], texels[i] >> 8) << "slot " << slot << " value " << i;
            } else {
                EXPECT_EQ(std::memcmp(MP_UI_GetTexturePointer(slot), texels.data(), texels.size() * 2), 0) << slot;
            }
        }
    }
}

// A slot that already holds a texture of the family's size and format is
// kept as it is; one in another layout is replaced.
TEST_F(TextureMaker, KeepsSlotsThatHoldATextureOfTheRightLayout)
{
    const STextureFamily &family = *FindTextureFamily("an_grain");
    const size_t values = static_cast<size_t>(family.width) * family.height * 3;
    const int kept = family.firstSlot + 2;
    MP_UI_AllocTextureData(kept, family.width, family.height, 6, family.type);
    ASSERT_NE(MP_UI_GetTexturePointer(kept), nullptr);
    std::fill_n(static_cast<uint16_t *>(MP_UI_GetTexturePointer(kept)), values, uint16_t{4711});
    const int replaced = family.firstSlot + 3;
    MP_UI_AllocTextureData(replaced, family.width, family.height, 3, family.type);
    ASSERT_NE(MP_UI_GetTexturePointer(replaced), nullptr);

    ASSERT_TRUE(FillTextureSlots(family));
    const auto *texels = static_cast<const uint16_t *>(MP_UI_GetTexturePointer(kept));
    EXPECT_TRUE(std::all_of(texels, texels + values, [](uint16_t v) { return v == 4711; }));
    EXPECT_EQ(MP_UI_GetTextureItemsize(replaced), 6);
    const std::vector<uint16_t> expected = MakeTexture(family, 3);
    EXPECT_EQ(std::memcmp(MP_UI_GetTexturePointer(replaced), expected.data(), values * 2), 0);
}

// Refused memory: false, and the slots filled before stay filled.
TEST_F(TextureMaker, RefusedMemoryStopsTheFillAndKeepsWhatWasFilled)
{
    const STextureFamily &family = *FindTextureFamily("2d_theme");
    static int s_granted;
    s_granted = 2;
    MP_SetAllocationRefusal([](size_t) { return s_granted-- <= 0; });
    EXPECT_FALSE(FillTextureSlots(family));
    MP_SetAllocationRefusal(nullptr);
    EXPECT_NE(MP_UI_GetTexturePointer(family.firstSlot), nullptr);
    EXPECT_NE(MP_UI_GetTexturePointer(family.firstSlot + 1), nullptr);
    EXPECT_EQ(MP_UI_GetTexturePointer(family.firstSlot + 2), nullptr);
    // A second fill completes the family.
    EXPECT_TRUE(FillTextureSlots(family));
    EXPECT_NE(MP_UI_GetTexturePointer(family.firstSlot + 3), nullptr);
}

} // namespace

namespace {

// The texel (x, y) of texture `index` of a family, channel c.
struct SFile
{
    STextureSize size;
    std::vector<uint16_t> texels;
    uint16_t at(int x, int y, int c) const { return texels[(static_cast<size_t>(y) * size.width + x) * 3 + c]; }
};

SFile fileOf(const char *stem, int index)
{
    const STextureFamily &family = *FindTextureFamily(stem);
    return SFile{TextureSizeOf(family, index), MakeTexture(family, index)};
}

} // namespace

// What the operators read of a texture is in it: a relief's height in green
// with red and blue flat at 0.5; the moon a lit disc on black; dust as 4 x 4
// tiles each holding dust (green 64,999 or below) on empty ground; a cube
// of size o in the top-left corner of band o - 1 and nothing beside it; a
// bubble black outside its ring; the snow shapes inside the window of their
// size and structure in every cell.
TEST(TextureContent, HoldsWhatTheOperatorsRead)
{
    for (const char *stem : {"2d_Fabric", "2d_crack", "2d_linen", "an_stone"}) {
        const SFile f = fileOf(stem, 2);
        uint16_t low = 65535, high = 0;
        for (int y = 0; y < f.size.height; y += 7)
            for (int x = 0; x < f.size.width; x += 7) {
                ASSERT_EQ(f.at(x, y, 0), 32768) << stem;
                ASSERT_EQ(f.at(x, y, 2), 32768) << stem;
                low = std::min(low, f.at(x, y, 1));
                high = std::max(high, f.at(x, y, 1));
            }
        EXPECT_GT(high - low, 20000) << stem << ": the height must vary";
    }
    const SFile moon = fileOf("nat_moon", 0);
    EXPECT_EQ(moon.at(5, 5, 1), 0);
    EXPECT_GT(moon.at(500, 500, 1), 20000);

    const SFile dust = fileOf("an_Staub", 3);
    for (int tile = 0; tile < 16; ++tile) {
        int specks = 0, ground = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                (dust.at((tile % 4) * 128 + x, (tile / 4) * 128 + y, 1) <= 64999 ? specks : ground)++;
        EXPECT_GT(specks, 0) << "tile " << tile;
        EXPECT_GT(ground, 128 * 128 / 2) << "tile " << tile;
    }

    const SFile cubes = fileOf("2d_cubes", 0);
    for (int o = 1; o <= 8; ++o) {
        const int side = 4 * o + 4;
        EXPECT_GT(cubes.at(side / 2, 64 * (o - 1) + side / 2, 0), 0) << "size " << o;
        EXPECT_EQ(cubes.at(side + 1, 64 * (o - 1) + side / 2, 0), 0) << "size " << o;
        EXPECT_EQ(cubes.at(side / 2, 64 * (o - 1) + side + 1, 0), 0) << "size " << o;
    }
    const SFile bubble = fileOf("2d_bubble", 0);
    EXPECT_EQ(bubble.at(0, 0, 1), 0);
    EXPECT_GT(bubble.at(64, 2, 1) + bubble.at(2, 64, 1), 0);

    const SFile snow = fileOf("nat_snow", 0);
    for (int s = 0; s < 10; ++s) {
        EXPECT_GT(snow.at(32, 64 * s + 32, 1), 0) << "size " << s;
        if (s > 0) {
            EXPECT_EQ(snow.at(3 * s - 1, 64 * s + 32, 1), 0) << "size " << s;
        }
        EXPECT_GT(snow.at(512 + 10, 64 * s + 10, 1), 0) << "structure cell " << s;
    }
}
