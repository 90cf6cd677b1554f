#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<size_t> s_textureRequests;
bool s_refuseAll = false;

bool recordAndRefuseAll(size_t bytes)
{
    s_textureRequests.push_back(bytes);
    return s_refuseAll;
}

void expectReleased(int slot)
{
    EXPECT_EQ(MP_UI_GetTexturePointer(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(MP_UI_GetTextureSizeX(slot), -1) << "slot " << slot;
    EXPECT_EQ(MP_UI_GetTextureSizeY(slot), -1) << "slot " << slot;
    EXPECT_EQ(MP_UI_GetTextureTyp(slot), -1) << "slot " << slot;
    EXPECT_EQ(MP_UI_GetTextureItemsize(slot), 0) << "slot " << slot;
}

// The table is process-wide: every test puts it back exactly as it found it
// and releases whatever it allocated into it.
class TextureTable : public ::testing::Test
{
protected:
    static constexpr int kSlotA = 1000;
    static constexpr int kSlotB = 1001;
    static constexpr int kSlotC = 1002;

    void SetUp() override
    {
        m_pointer = MP_texturePointer;
        m_sizeX = MP_textureSizeX;
        m_sizeY = MP_textureSizeY;
        m_typ = MP_textureTyp;
        m_itemsize = MP_textureItemsize;
        m_needed = MP_textureNeeded;
        for (int slot : {kSlotA, kSlotB, kSlotC})
            ASSERT_EQ(MP_texturePointer[slot], nullptr) << "slot " << slot << " is in use";
        s_textureRequests.clear();
        s_refuseAll = false;
        MP_SetAllocationRefusal(recordAndRefuseAll);
    }

    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot) {
            if (MP_texturePointer[slot] != m_pointer[slot])
                std::free(MP_texturePointer[slot]);
        }
        MP_texturePointer = m_pointer;
        MP_textureSizeX = m_sizeX;
        MP_textureSizeY = m_sizeY;
        MP_textureTyp = m_typ;
        MP_textureItemsize = m_itemsize;
        MP_textureNeeded = m_needed;
    }

    // For the tests that act on every slot.
    static bool tableHoldsNoData()
    {
        for (void *pointer : MP_texturePointer) {
            if (pointer)
                return false;
        }
        return true;
    }

    bool tableUnchanged() const
    {
        return MP_texturePointer == m_pointer && MP_textureSizeX == m_sizeX && MP_textureSizeY == m_sizeY
               && MP_textureTyp == m_typ && MP_textureItemsize == m_itemsize && MP_textureNeeded == m_needed;
    }

private:
    std::array<void *, MP_MAX_TEXTURES> m_pointer;
    std::array<int, MP_MAX_TEXTURES> m_sizeX, m_sizeY, m_typ, m_itemsize, m_needed;
};

TEST_F(TextureTable, GettersOutsideTheTableAnswerEmpty)
{
    const int slots[] = {-1, 1024, 2000, INT_MIN, INT_MAX};
    for (int slot : slots) {
        EXPECT_EQ(MP_UI_GetTexturePointer(slot), nullptr) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureSizeX(slot), -1) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureSizeY(slot), -1) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureTyp(slot), -1) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureItemsize(slot), -1) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureNeeded(slot), 0) << "slot " << slot;
    }
}

TEST_F(TextureTable, WritesOutsideTheTableChangeNothing)
{
    const int slots[] = {-1, 1024, INT_MIN, INT_MAX};
    for (int slot : slots) {
        MP_UI_SetTextureNeeded(slot, 1);
        MP_UI_AllocTextureData(slot, 4, 4, 3, 1);
        MP_UI_FreeTextureData(slot);
    }
    EXPECT_TRUE(tableUnchanged());
    EXPECT_TRUE(s_textureRequests.empty());

    // The data stays the caller's when the slot is invalid.
    void *data = std::malloc(12);
    MP_UI_SetTextureData(1024, 2, 2, data, 3);
    EXPECT_TRUE(tableUnchanged());
    std::free(data);
}

TEST_F(TextureTable, NeededFlagIsStoredPerSlot)
{
    MP_UI_SetTextureNeeded(0, 1);
    MP_UI_SetTextureNeeded(1023, 1);
    MP_UI_SetTextureNeeded(kSlotA, 0);
    EXPECT_EQ(MP_UI_GetTextureNeeded(0), 1);
    EXPECT_EQ(MP_UI_GetTextureNeeded(1023), 1);
    EXPECT_EQ(MP_UI_GetTextureNeeded(kSlotA), 0);

    // Loading and releasing data leaves the flag alone.
    MP_UI_SetTextureNeeded(kSlotA, 1);
    MP_UI_AllocTextureData(kSlotA, 2, 2, 6, 0);
    MP_UI_FreeTextureData(kSlotA);
    EXPECT_EQ(MP_UI_GetTextureNeeded(kSlotA), 1);
}

TEST_F(TextureTable, AllocationRecordsSizesTypeAndItemSize)
{
    MP_UI_AllocTextureData(kSlotA, 4, 3, 6, 2);
    auto *data = static_cast<unsigned char *>(MP_UI_GetTexturePointer(kSlotA));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(MP_UI_GetTextureSizeX(kSlotA), 4);
    EXPECT_EQ(MP_UI_GetTextureSizeY(kSlotA), 3);
    EXPECT_EQ(MP_UI_GetTextureTyp(kSlotA), 2);
    EXPECT_EQ(MP_UI_GetTextureItemsize(kSlotA), 6);
    EXPECT_EQ(s_textureRequests, (std::vector<size_t>{72}));
    std::memset(data, 0x7F, 72);

    MP_UI_FreeTextureData(kSlotA);
    expectReleased(kSlotA);
}

TEST_F(TextureTable, AllocationOnAFilledSlotReplacesTheData)
{
    const double before = MP_UI_GetTextureMemory();
    MP_UI_AllocTextureData(kSlotA, 4, 4, 6, 1);
    ASSERT_NE(MP_UI_GetTexturePointer(kSlotA), nullptr);
    MP_UI_AllocTextureData(kSlotA, 8, 2, 3, 3);
    ASSERT_NE(MP_UI_GetTexturePointer(kSlotA), nullptr);
    EXPECT_EQ(MP_UI_GetTextureSizeX(kSlotA), 8);
    EXPECT_EQ(MP_UI_GetTextureSizeY(kSlotA), 2);
    EXPECT_EQ(MP_UI_GetTextureTyp(kSlotA), 3);
    EXPECT_EQ(MP_UI_GetTextureItemsize(kSlotA), 3);
    EXPECT_EQ(MP_UI_GetTextureMemory(), before + 48.0); // only the new data is held
    EXPECT_EQ(s_textureRequests, (std::vector<size_t>{96, 48}));
}

struct RefusedRequest
{
    int w, h, itemSize;
};

TEST_F(TextureTable, ImpossibleRequestsLeaveTheSlotReleased)
{
    // Sizes as add-on files may state them: not positive, or with a byte
    // count that does not fit into 64 bits.
    const RefusedRequest requests[] = {
        {0, 10, 3}, {10, 0, 3}, {-1, 10, 3}, {10, -5, 3}, {10, 10, 0}, {10, 10, -6},
        {INT_MAX, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, 6},
    };
    for (const RefusedRequest &r : requests) {
        SCOPED_TRACE(::testing::Message() << r.w << " x " << r.h << " x " << r.itemSize);
        MP_UI_AllocTextureData(kSlotA, 2, 2, 3, 1);
        ASSERT_NE(MP_UI_GetTexturePointer(kSlotA), nullptr);
        MP_UI_AllocTextureData(kSlotA, r.w, r.h, r.itemSize, 2);
        expectReleased(kSlotA);
    }
    // Only the valid 2 x 2 requests reached the heap.
    EXPECT_EQ(s_textureRequests, std::vector<size_t>(std::size(requests), 12));
}

TEST_F(TextureTable, RefusedAllocationLeavesTheSlotReleased)
{
    MP_UI_AllocTextureData(kSlotA, 16, 16, 6, 1);
    ASSERT_NE(MP_UI_GetTexturePointer(kSlotA), nullptr);
    s_refuseAll = true;
    MP_UI_AllocTextureData(kSlotA, 4096, 4096, 6, 2);
    expectReleased(kSlotA);
    EXPECT_EQ(s_textureRequests, (std::vector<size_t>{1536, 4096u * 4096u * 6u}));

    // An empty slot with a type left over reads the same after a failure.
    MP_textureTyp[kSlotB] = 3;
    MP_textureItemsize[kSlotB] = 6;
    MP_UI_AllocTextureData(kSlotB, 4, 4, 3, 1);
    expectReleased(kSlotB);
}

TEST_F(TextureTable, HandedOverDataKeepsTheType)
{
    // The loader's 8-bit conversion: allocate 16-bit, convert into a new
    // buffer, release the old data itself and hand the new buffer over.
    MP_UI_AllocTextureData(kSlotA, 5, 4, 6, 2);
    void *wide = MP_UI_GetTexturePointer(kSlotA);
    ASSERT_NE(wide, nullptr);
    void *narrow = std::malloc(5 * 4 * 3);
    ASSERT_NE(narrow, nullptr);
    std::free(wide);
    MP_UI_SetTextureData(kSlotA, 5, 4, narrow, 3);

    EXPECT_EQ(MP_UI_GetTexturePointer(kSlotA), narrow);
    EXPECT_EQ(MP_UI_GetTextureSizeX(kSlotA), 5);
    EXPECT_EQ(MP_UI_GetTextureSizeY(kSlotA), 4);
    EXPECT_EQ(MP_UI_GetTextureItemsize(kSlotA), 3);
    EXPECT_EQ(MP_UI_GetTextureTyp(kSlotA), 2);

    MP_UI_FreeTextureData(kSlotA); // the table now releases the handed-over buffer
    expectReleased(kSlotA);
}

TEST_F(TextureTable, FreeingAnEmptySlotLeavesItAsItIs)
{
    MP_textureSizeX[kSlotA] = -1;
    MP_textureSizeY[kSlotA] = -1;
    MP_textureTyp[kSlotA] = 3;
    MP_textureItemsize[kSlotA] = 6;
    MP_UI_FreeTextureData(kSlotA);
    EXPECT_EQ(MP_UI_GetTextureTyp(kSlotA), 3);
    EXPECT_EQ(MP_UI_GetTextureItemsize(kSlotA), 6);
    EXPECT_EQ(MP_UI_GetTexturePointer(kSlotA), nullptr);
}

TEST_F(TextureTable, MemoryCountsOnlySlotsWithData)
{
    const double before = MP_UI_GetTextureMemory();
    MP_UI_AllocTextureData(kSlotA, 4, 3, 6, 0);
    MP_UI_AllocTextureData(kSlotB, 10, 10, 3, 0);
    EXPECT_EQ(MP_UI_GetTextureMemory(), before + 72.0 + 300.0);

    // Sizes recorded on an empty slot count nothing.
    MP_textureSizeX[kSlotC] = 1000;
    MP_textureSizeY[kSlotC] = 1000;
    MP_textureItemsize[kSlotC] = 6;
    EXPECT_EQ(MP_UI_GetTextureMemory(), before + 372.0);

    MP_UI_FreeTextureData(kSlotA);
    EXPECT_EQ(MP_UI_GetTextureMemory(), before + 300.0);
}

TEST_F(TextureTable, MemoryBeyondFourGigabytesIsExact)
{
    // The sum is taken from the recorded sizes, so a small buffer with large
    // recorded sizes checks the arithmetic without using the memory.
    const double before = MP_UI_GetTextureMemory();
    MP_UI_SetTextureData(kSlotA, 100000, 100000, std::malloc(16), 6);
    MP_UI_SetTextureData(kSlotB, 65536, 65536, std::malloc(16), 1);
    ASSERT_NE(MP_UI_GetTexturePointer(kSlotA), nullptr);
    ASSERT_NE(MP_UI_GetTexturePointer(kSlotB), nullptr);
    EXPECT_EQ(MP_UI_GetTextureMemory(), before + 6e10 + 4294967296.0);
    MP_UI_FreeTextureData(kSlotA);
    MP_UI_FreeTextureData(kSlotB);
    EXPECT_EQ(MP_UI_GetTextureMemory(), before);
}

TEST_F(TextureTable, InitMarksEverySlotEmptyAndNotNeeded)
{
    ASSERT_TRUE(tableHoldsNoData()) << "another test left texture data behind";
    MP_textureNeeded[0] = 1;
    MP_textureNeeded[kSlotA] = 1;
    MP_textureSizeX[kSlotA] = 7;
    MP_textureSizeY[1023] = 9;
    MP_textureTyp[kSlotA] = 2;
    MP_textureItemsize[kSlotA] = 6;

    MP_UI_InitTexturesData();
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot) {
        ASSERT_EQ(MP_texturePointer[slot], nullptr) << "slot " << slot;
        ASSERT_EQ(MP_textureSizeX[slot], -1) << "slot " << slot;
        ASSERT_EQ(MP_textureSizeY[slot], -1) << "slot " << slot;
        ASSERT_EQ(MP_textureNeeded[slot], 0) << "slot " << slot;
    }
    EXPECT_EQ(MP_textureTyp[kSlotA], 2);
    EXPECT_EQ(MP_textureItemsize[kSlotA], 6);
}

// Starting the engine again without releasing it in between: the data the
// first start loaded is freed, not dropped (the AddressSanitizer run's leak
// check fails this program otherwise).
TEST_F(TextureTable, InitFreesTheDataItFinds)
{
    ASSERT_TRUE(tableHoldsNoData()) << "another test left texture data behind";
    MP_UI_AllocTextureData(0, 64, 64, 6, 1);
    MP_UI_AllocTextureData(kSlotA, 3, 3, 3, 2);
    void *handed = std::malloc(12);
    ASSERT_NE(handed, nullptr);
    MP_UI_SetTextureData(1023, 2, 2, handed, 3);
    ASSERT_GT(MP_UI_GetTextureMemory(), 0.0);

    MP_UI_InitTexturesData();
    EXPECT_TRUE(tableHoldsNoData());
    EXPECT_EQ(MP_UI_GetTextureMemory(), 0.0);
    EXPECT_EQ(MP_UI_GetTexturePointer(kSlotA), nullptr);
}

TEST_F(TextureTable, FreeingAllReleasesDataButKeepsTypesAndFlags)
{
    ASSERT_TRUE(tableHoldsNoData()) << "another test left texture data behind";
    MP_UI_AllocTextureData(0, 2, 2, 6, 1);
    MP_UI_AllocTextureData(kSlotA, 3, 3, 3, 2);
    MP_UI_AllocTextureData(1023, 1, 1, 3, 3);
    MP_UI_SetTextureNeeded(kSlotA, 1);

    MP_UI_FreeTexturesData();
    EXPECT_TRUE(tableHoldsNoData());
    for (int slot : {0, kSlotA, 1023}) {
        EXPECT_EQ(MP_UI_GetTextureSizeX(slot), -1) << "slot " << slot;
        EXPECT_EQ(MP_UI_GetTextureSizeY(slot), -1) << "slot " << slot;
    }
    EXPECT_EQ(MP_UI_GetTextureTyp(0), 1);
    EXPECT_EQ(MP_UI_GetTextureItemsize(0), 6);
    EXPECT_EQ(MP_UI_GetTextureTyp(kSlotA), 2);
    EXPECT_EQ(MP_UI_GetTextureItemsize(1023), 3);
    EXPECT_EQ(MP_UI_GetTextureNeeded(kSlotA), 1);
    EXPECT_EQ(MP_UI_GetTextureMemory(), 0.0);
}

TEST_F(TextureTable, SlotsStartReleasedAtProgramStart)
{
    // Slots no test writes to still hold their start state.
    for (int slot : {500, 777}) {
        expectReleased(slot);
        EXPECT_EQ(MP_UI_GetTextureNeeded(slot), 0);
    }
}

// A family slot: base + int(count x slider + 0.05), the slider held to 0..1.
TEST(TextureFamily, SlotChoiceHoldsTheSlider)
{
    struct Case
    {
        float slider;
        int slot;
    };
    const Case cases[] = {{0.0f, 900},  {1.0f, 917},  {0.5f, 908},   {0.95f, 916}, {0.05f, 900},
                          {10.0f, 917}, {-3.0f, 900}, {std::numeric_limits<float>::quiet_NaN(), 900}};
    for (const Case &c : cases)
        EXPECT_EQ(MP_ChooseTextureSlot(900, 17, c.slider), c.slot) << c.slider;
    EXPECT_EQ(MP_ChooseTextureSlot(540, 2, 1.0f), 542);
}

// An operator reads a slot only in the layout it expects: another item size
// or size, an empty slot or one outside the table gives no texture.
TEST_F(TextureTable, ViewOnlyForTheExpectedLayout)
{
    MP_SetAllocationRefusal(nullptr);
    MP_UI_AllocTextureData(kSlotA, 4, 3, 6, 0);
    MP_UI_AllocTextureData(kSlotB, 4, 3, 3, 0);
    const MP_TextureView any = MP_GetTextureView(kSlotA, 6);
    ASSERT_TRUE(any);
    EXPECT_EQ(any.data, MP_UI_GetTexturePointer(kSlotA));
    EXPECT_EQ(any.width, 4);
    EXPECT_EQ(any.height, 3);
    EXPECT_EQ(any.itemSize, 6);
    EXPECT_TRUE(MP_GetTextureView(kSlotA, 6, 4, 3));
    EXPECT_FALSE(MP_GetTextureView(kSlotA, 3));       // 16-bit slot read as 8-bit
    EXPECT_FALSE(MP_GetTextureView(kSlotB, 6));       // 8-bit slot read as 16-bit
    EXPECT_FALSE(MP_GetTextureView(kSlotA, 6, 5, 3)); // another width
    EXPECT_FALSE(MP_GetTextureView(kSlotA, 6, 4, 4)); // another height
    EXPECT_FALSE(MP_GetTextureView(kSlotC, 6));       // empty
    EXPECT_FALSE(MP_GetTextureView(-1, 6));
    EXPECT_FALSE(MP_GetTextureView(MP_MAX_TEXTURES, 6));
}

} // namespace
