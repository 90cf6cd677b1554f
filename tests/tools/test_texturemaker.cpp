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
    };
    // One family for every family of the program's texture table, as its row says.
    ASSERT_EQ(TextureFamilies().size(), TextureTableFamilies().size());
    for (size_t i = 0; i < TextureFamilies().size(); ++i) {
        const STextureFamily &family = TextureFamilies()[i];
        const STextureTableFamily &row = TextureTableFamilies()[i];
        SCOPED_TRACE(row.stem);
        EXPECT_EQ(std::string(family.stem), row.stem);
        EXPECT_EQ(family.firstSlot, row.firstSlot);
        EXPECT_EQ(family.count, row.count);
        EXPECT_EQ(family.type, row.type);
        EXPECT_EQ(family.eightBit, row.eightBit);
        for (int k = 0; k < row.count; ++k) {
            const STextureTableRow file = TextureTableRow(row, k);
            EXPECT_EQ(TextureFileName(family, k), file.file);
            EXPECT_EQ(TextureWidth(family, k), file.width);
            EXPECT_EQ(TextureHeight(family, k), file.height);
        }
    }
    EXPECT_EQ(TextureFileName(*FindTextureFamily("2d_puzzle"), 1), "2d_puzzle2.dat");
    EXPECT_EQ(TextureWidth(*FindTextureFamily("2d_puzzle"), 1), 768);
    EXPECT_EQ(TextureFileName(*FindTextureFamily("nat_moon"), 0), "nat_moon.dat");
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
        EXPECT_EQ(TextureFileName(*family, 0), std::string(row.stem) + "01.dat");
        EXPECT_EQ(TextureFileName(*family, row.count - 1),
                  std::string(row.stem) + (row.count < 10 ? "0" : "") + std::to_string(row.count) + ".dat");
    }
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
        ASSERT_EQ(first.size(), static_cast<size_t>(TextureWidth(family, 0)) * TextureHeight(family, 0) * 3);
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](uint16_t v) { return v != 0; }));
        EXPECT_EQ(MakeTexture(family, 0), first);
        if (family.count < 2)
            continue;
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
