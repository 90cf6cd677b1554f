// The texture table and the loader: which slots the wanted groups fill, in
// which format, from which folder, and what a missing or short file leaves.

#include "model/addons/textureloader.h"

#include "engine/core/MP_calc_textures.h"
#include "engine/core/texturetable.h"
#include "tests/model/addonfixtures.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace addonfixtures;

namespace {

// Every slot empty and not needed again.
void ResetSlots()
{
    // The slot table is global to the process, so textures and needed marks would otherwise carry
    // over from one test or case to the next.
    MP_UI_FreeTexturesData();
    MP_UI_InitTexturesData();
}

// Gives each test its own temporary folder, an empty slot table and a collected log. The per-user
// folder is only named here, not created, so most tests run without one.
class TextureLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Root.isValid());
        ResetSlots();
        m_strUser = m_Root.path() + QStringLiteral("/Acutix Pro/");
        // The closing slash matters, because file names are simply appended to these folders.
        m_strInstalled = m_Root.path() + QStringLiteral("/textures/");
        QDir().mkpath(m_strInstalled);
    }
    void TearDown() override { ResetSlots(); }

    // An installed file of the row's size; its first texel's red value is tag.
    void Install(const STextureTableRow &row, quint16 tag, const QString &folder = QString())
    {
        // The tag is stored low byte first: 0x0200 becomes 00 02. A texture reduced to 8 bits
        // keeps the high byte, so its first byte then reads 2. The filler 0x10 differs from every
        // tag byte used.
        QByteArray bytes(static_cast<qsizetype>(row.width) * row.height * 6, '\x10');
        bytes[0] = static_cast<char>(tag & 0xFF);
        bytes[1] = static_cast<char>(tag >> 8);
        ASSERT_TRUE(WriteBytes((folder.isEmpty() ? m_strInstalled : folder) + QString::fromStdString(row.file), bytes));
    }
    void InstallGroup(const std::string &group, quint16 tag)
    {
        // Writes only files for slots marked as needed or in the fixed ranges named here, which
        // spares the large remainder. The byte totals in the group test depend on this list
        // covering the slots loaded there.
        for (const STextureTableRow &row : TextureTableRows(group))
            if (MP_UI_GetTextureNeeded(row.slot) || row.slot < 4 || row.slot == 32 || (row.slot >= 40 && row.slot <= 45))
                Install(row, tag);
    }
    std::array<sAddon, CAddonTable::kSlots> Wanting(std::initializer_list<bool sAddon::*> flags, bool valid = true)
    {
        std::array<sAddon, CAddonTable::kSlots> addons;
        // A single entry carries the flags; the others keep their defaults. Passing false models
        // an add-on that asks for textures but was rejected.
        addons[3].bValid = valid;
        for (bool sAddon::*flag : flags)
            addons[3].*flag = true;
        return addons;
    }
    CTextureLoader Loader()
    {
        // Each call builds a new loader, yet one can free what another loaded, because the
        // textures live in the global table. The callback captures the fixture, so a loader must
        // not outlive the test.
        return CTextureLoader(m_strUser, m_strInstalled, [this](const QString &line) { m_Log << line; });
    }

    QTemporaryDir m_Root;
    QString m_strUser, m_strInstalled;
    QStringList m_Log;
};

TEST(TextureTable, RowsGroupsAndSlotsAsThePackagesExpect)
{
    struct SGroup
    {
        const char *group;
        size_t rows;
    } groups[] = {{"2d", 94}, {"cd0", 42}, {"cd2", 18}, {"an", 215 + 18}, {"nat", 10}, {"li", 76}};
    size_t all = 0;
    std::map<int, double> bytesOfSlot; // the later group wins a shared slot
    std::set<int> usedSlots;
    for (const SGroup &g : groups) {
        const std::vector<STextureTableRow> rows = TextureTableRows(g.group);
        EXPECT_EQ(rows.size(), g.rows) << g.group;
        all += rows.size();
        for (const STextureTableRow &row : rows) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(row.file.rfind(std::string(g.group) + "_", 0), 0u) << row.file;
            EXPECT_EQ(row.bytesPerPixel, 6);
            usedSlots.insert(row.slot);
            // The grain shapes use slots from 900 up. They count as used slots but stay out of the
            // memory sum.
            if (row.slot < 900)
                bytesOfSlot[row.slot] = double(row.width) * row.height * (row.eightBit ? 3 : 6);
        }
    }
    EXPECT_EQ(all, TextureTableRows().size());
    // The groups hold 473 rows for 456 slots, so 17 rows reuse a slot that another row also fills.
    EXPECT_EQ(usedSlots.size(), 438u + 18u);
    // All groups with every slot needed, without the grain shapes.
    double bytes = 0;
    for (const auto &[slot, size] : bytesOfSlot)
        bytes += size;
    // An exact comparison is fine, since whole numbers of this size are represented exactly in a
    // double.
    EXPECT_EQ(bytes, 591235446.0);
    // The row is copied because the returned vector is gone at the end of the statement. The index
    // works out to 31.
    const STextureTableRow puzzle = TextureTableRows("2d")[2 + 4 * 7 + 1];
    EXPECT_EQ(puzzle.file, "2d_puzzle2.dat");
    EXPECT_EQ(puzzle.width, 768);
    EXPECT_EQ(puzzle.height, 1024);
    EXPECT_EQ(TextureTableRows("cd0")[32].file, "cd0_motiv_01.dat");
    EXPECT_EQ(TextureTableRows("li")[11].width, 600);
    EXPECT_EQ(TextureTableRows("an").back().file, "an_grain18.dat");
    EXPECT_EQ(TextureTableRows("an").back().slot, 917);
}

TEST_F(TextureLoaderTest, GroupsFillTheirSlotsWithTheTableFormats)
{
    struct SCase
    {
        const char *what;
        std::initializer_list<bool sAddon::*> flags;
        bool valid;
        double bytes;
        // The printed value is the byte count divided by 1048576, to six significant digits:
        // 8078982 gives 7.70472.
        const char *printed;
    } cases[] = {
        {"no group", {}, true, 0, "0"},
        {"2d of a rejected add-on", {&sAddon::bTextures2d}, false, 0, "0"},
        {"2d", {&sAddon::bTextures2d}, true, 8078982, "7.70472"},
        {"nat", {&sAddon::bTexturesNat}, true, 5211840, "4.9704"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        ResetSlots();
        // Both groups are on disk in every case, so a total of 0 comes from the flags or the
        // rejection, not from absent files.
        InstallGroup("2d", 7);
        InstallGroup("nat", 7);
        m_Log.clear();
        EXPECT_EQ(Loader().LoadAllTextures(Wanting(c.flags, c.valid)), c.bytes);
        ASSERT_EQ(m_Log.size(), 1);
        // Only the end is compared, as the line starts with the measured time.
        EXPECT_TRUE(m_Log[0].endsWith(QStringLiteral(" ms - LoadAllTextures - Texture Memory: ") +
                                      QLatin1String(c.printed) + QStringLiteral(" MB")))
            << m_Log[0].toStdString();
    }
    // The last case: the snow stays 16-bit, the moon becomes 8-bit.
    EXPECT_EQ(MP_UI_GetTextureItemsize(32), 6);
    EXPECT_EQ(MP_UI_GetTextureItemsize(1), 3);
    EXPECT_EQ(MP_UI_GetTextureSizeX(1), 1000);
    EXPECT_EQ(static_cast<const uint8_t *>(MP_UI_GetTexturePointer(1))[0], 0); // high byte of 7
}

TEST_F(TextureLoaderTest, SliderMarksSharedSlotsAndThePerUserFolderFirst)
{
    // Marked by hand, since a reset leaves these slots not needed and the loader would pass them
    // over.
    for (int slot = 4; slot <= 24; ++slot)
        MP_UI_SetTextureNeeded(slot, 1);
    for (const STextureTableRow &row : TextureTableRows("2d"))
        Install(row, 0x0200);
    // Slots 18 to 24 have a file in both groups under different names. The tags tell which one was
    // loaded last: 3 means the second group replaced the first.
    for (const STextureTableRow &row : TextureTableRows("an"))
        if (row.slot >= 18 && row.slot <= 24)
            Install(row, 0x0300);
    // A per-user copy of the first fabric.
    Install(TextureTableRows("2d")[2], 0x0400, m_strUser + QStringLiteral("Addons/textures/"));
    Loader().LoadAllTextures(Wanting({&sAddon::bTextures2d, &sAddon::bTexturesAn}));
    EXPECT_EQ(MP_UI_GetTextureItemsize(4), 3);
    EXPECT_EQ(MP_UI_GetTextureSizeX(10), 512);
    // The installed copy of this file has tag byte 2, so a 4 proves that the per-user folder was
    // searched first. Slot 5 has no such copy and falls back to the installed file.
    EXPECT_EQ(static_cast<const uint8_t *>(MP_UI_GetTexturePointer(4))[0], 0x04);
    EXPECT_EQ(static_cast<const uint8_t *>(MP_UI_GetTexturePointer(5))[0], 0x02);
    for (int slot = 18; slot <= 24; ++slot)
        EXPECT_EQ(static_cast<const uint8_t *>(MP_UI_GetTexturePointer(slot))[0], 0x03) << slot;

    // Freed: every slot empty, the marks kept, the next load fills them again.
    m_Log.clear();
    Loader().FreeAllTextures();
    EXPECT_EQ(m_Log, QStringList{QStringLiteral("FreeAllTextures - Texture Memory: 0 MB")});
    EXPECT_EQ(MP_UI_GetTexturePointer(4), nullptr);
    EXPECT_EQ(MP_UI_GetTextureNeeded(4), 1);
}

TEST_F(TextureLoaderTest, MissingShortUnreadableOrLongFiles)
{
    const STextureTableRow row = TextureTableRows("2d")[1]; // 2d_cubes.dat, 512 x 512, 16-bit
    const qsizetype size = static_cast<qsizetype>(row.width) * row.height * 6;
    struct SCase
    {
        const char *what;
        std::function<void(const QString &path)> make;
        bool loaded;
        // Null means that nothing may be logged.
        const char *logged;
    } cases[] = {
        {"missing", [](const QString &) {}, false, " -> missing"},
        {"one byte short", [size](const QString &p) { WriteBytes(p, QByteArray(size - 1, 'a')); }, false,
         " -> too short or unreadable: "},
        {"a folder of that name", [](const QString &p) { QDir().mkpath(p); }, false, " -> too short or unreadable: "},
        {"longer than the texture", [size](const QString &p) { WriteBytes(p, QByteArray(size + 4096, 'b')); }, true,
         nullptr},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        ResetSlots();
        const QString path = m_strInstalled + QString::fromStdString(row.file);
        // The previous case may have left a file or a folder at this path. QFile::remove does not
        // delete a folder, so both calls are needed.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make(path);
        // Has to follow the reset, which clears the mark.
        MP_UI_SetTextureNeeded(row.slot, 1);
        m_Log.clear();
        Loader().LoadTexture(QString::fromStdString(row.file), row.slot, row.width, row.height, 6, row.type, 0, 0);
        EXPECT_EQ(MP_UI_GetTexturePointer(row.slot) != nullptr, c.loaded);
        if (c.logged) {
            // Asserted so that the index below is never applied to an empty list.
            ASSERT_EQ(m_Log.size(), 1);
            EXPECT_TRUE(m_Log[0].startsWith(QStringLiteral(" Texture ") + path + QLatin1String(c.logged)))
                << m_Log[0].toStdString();
        } else {
            EXPECT_TRUE(m_Log.isEmpty());
        }
    }
    // A slot not marked as needed is not even looked for.
    ResetSlots();
    m_Log.clear();
    // The long file from the last case is still on disk and would load, so the empty slot and
    // silent log are due to the missing mark alone.
    Loader().LoadTexture(QStringLiteral("2d_cubes.dat"), row.slot, row.width, row.height, 6, 0, 0, 0);
    EXPECT_EQ(MP_UI_GetTexturePointer(row.slot), nullptr);
    EXPECT_TRUE(m_Log.isEmpty());
}

} // namespace
