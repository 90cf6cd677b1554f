// The structure and light texture operators against their textures: an empty
// slot, a slot of another format or size, the fixtures of the faults their
// first descriptions had (a refraction sampled left of the top-left corner,
// a glow and snow wider than the picture, an oversized spot, particles drawn
// into the caller's source, the tilt fog without a texture, the stone's
// failed turn) and the stone's region-shape row.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/operators/artistic/MP_calccl_structure.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace testsupport;

class StructureTextures : public COperatorTest
{
protected:
    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        MP_UI_SetPanoramaMode(0);
        // Slots a test emptied or filled in another layout are filled again
        // by the kit when it next needs them.
        for (const int slot : m_touched)
            MP_UI_FreeTextureData(slot);
        COperatorTest::TearDown();
    }

    // Every slot of the family: empty, or holding a texture of the given
    // layout with every texel value set.
    void setFamily(const STextureFamily &family, int itemSize, int w, int h, uint8_t value = 128)
    {
        for (int k = 0; k < family.count; ++k)
            setSlot(family.firstSlot + k, itemSize, w, h, value);
    }
    void setSlot(int slot, int itemSize, int w, int h, uint8_t value = 128)
    {
        m_touched.push_back(slot);
        MP_UI_FreeTextureData(slot);
        if (itemSize == 0)
            return;
        MP_UI_AllocTextureData(slot, w, h, itemSize, 0);
        ASSERT_NE(MP_UI_GetTexturePointer(slot), nullptr);
        std::memset(MP_UI_GetTexturePointer(slot), value, static_cast<size_t>(w) * h * itemSize);
    }
    int execute(const char *kernel, const CPicture &src, CPicture &dst)
    {
        return MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                   src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f);
    }

    std::vector<int> m_touched;
};

// What an operator does when it finds no texture it can read.
enum class EWithout
{
    Refuses,      // -1, the destination untouched
    GivesPicture, // 0 and the source: the tilt fog, and the particles, which draw nothing
};

EWithout withoutTexture(const std::string &kernel)
{
    for (const char *k : {"MP_calcPixelTiltFog", "MP_calcPixelSoapBubbles", "MP_calcPixelAirBubbles", "MP_calcPixelSnow"})
        if (kernel == k)
            return EWithout::GivesPicture;
    return EWithout::Refuses;
}

// For every texture entry: an empty slot, and a slot holding texels of the
// other size (8-bit where the operator reads 16-bit and the other way round,
// so a read at the expected size would run past the slot's end).
TEST_F(StructureTextures, EmptyOrForeignSlotIsRefusedWithTheDestinationUntouched)
{
    const CPicture src = PhotoLikePicture(24, 16);
    const CPicture before = FlatPicture(24, 16, 1, 2, 3);
    for (const SOperatorEntry &e : StructureTextureEntries()) {
        SCOPED_TRACE(e.kernel);
        const STextureFamily *family = FindTextureFamily(e.textures);
        ASSERT_NE(family, nullptr);
        const STextureSize size = TextureSizeOf(*family, 0);
        const int foreign = family->eightBit ? 6 : 3;
        for (const int itemSize : {0, foreign}) {
            setFamily(*family, itemSize, size.width, size.height);
            e.active(&m_params);
            CPicture dst = before;
            const int result = execute(e.kernel, src, dst);
            if (withoutTexture(e.kernel) == EWithout::Refuses) {
                EXPECT_EQ(result, -1) << "item size " << itemSize;
                EXPECT_TRUE(dst == before) << "item size " << itemSize;
            } else {
                EXPECT_EQ(result, 0) << "item size " << itemSize;
                EXPECT_TRUE(dst == src) << "item size " << itemSize;
            }
        }
    }
}

// Sizes the reads assume: the spot's canvas takes at most 1,099 texels a
// side, the cube texture is 512 x 512, dust is cut into 4 x 4 tiles of 128,
// the snow sheet is 576 x 640. One texel more (or less) is refused.
TEST_F(StructureTextures, TextureSizesTheReadsAssume)
{
    struct Case
    {
        const char *kernel;
        int slot, itemSize, width, height;
        bool accepted;
    };
    const Case cases[] = {
        {"MP_calcPixelStructureSpot", 760, 3, 1099, 1099, true}, {"MP_calcPixelStructureSpot", 760, 3, 1100, 600, false},
        {"MP_calcPixelStructureSpot", 760, 3, 600, 1100, false}, {"MP_calcPixelCubify", 3, 6, 512, 512, true},
        {"MP_calcPixelCubify", 3, 6, 512, 511, false},            {"MP_calcPixelCubify", 3, 6, 49, 512, false},
        {"MP_calcPixelStructureDust", 61, 6, 512, 512, true},     {"MP_calcPixelStructureDust", 61, 6, 511, 512, false},
        {"MP_calcPixelSnow", 32, 6, 576, 640, true},              {"MP_calcPixelSnow", 32, 6, 576, 639, false},
    };
    const CPicture src = PhotoLikePicture(20, 14);
    const CPicture before = FlatPicture(20, 14, 1, 2, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        OperatorEntry(c.kernel).active(&m_params);
        m_params.p[0][0] = 0.0f; // the family's first slot
        setSlot(c.slot, c.itemSize, c.width, c.height, 40);
        CPicture dst = before;
        const int result = execute(c.kernel, src, dst);
        if (std::string(c.kernel) == "MP_calcPixelSnow") {
            // Without its sheet the snow draws nothing: the picture comes back.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(dst == src, !c.accepted);
        } else {
            EXPECT_EQ(result, c.accepted ? 0 : -1);
            EXPECT_EQ(dst == before, !c.accepted);
        }
    }
}

// Paper, waves, metal and glass sample the picture at displaced points; a
// texture that pushes every sample left of and above the picture reads its
// first column and row (no 32-bit sum overflows in the sampler, which the
// sanitizer run would report).
TEST_F(StructureTextures, RefractionLeftOfTheTopLeftCornerReadsTheFirstPixel)
{
    struct Case
    {
        const char *kernel;
        int slot, itemSize, layerRow;
        bool blueFull; // paper, waves and metal shift up by a full blue, glass by a blue of 0
        void (*settings)(MP_Params *p);
    };
    const Case cases[] = {
        {"MP_calcPixelStructurePaper", 18, 3, 4, true,
         [](MP_Params *p) {
             p->p[2][0] = 1.0f; // strength and displacement 30
             p->p[3][2] = p->p[3][3] = p->p[3][4] = 1.0f;
         }},
        {"MP_calcPixelStructureWave", 400, 3, 4, true,
         [](MP_Params *p) {
             p->p[1][0] = 1.0f;
             p->p[2][0] = 1.0f;
         }},
        {"MP_calcPixelStructureMetal", 25, 3, 5, true,
         [](MP_Params *p) {
             p->p[2][0] = 1.0f;
             p->p[3][0] = 1.0f;
         }},
        {"MP_calcPixelGlasStruct", 2, 6, 3, false,
         [](MP_Params *p) {
             p->p[0][0] = 0.5f;
             p->p[1][0] = 1.0f;
         }},
    };
    // Wide enough for the glass's shift of 2.5 % of the side to pass two pixels.
    const CPicture src = PhotoLikePicture(200, 150);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kernel);
        SetOperatorDefaults(&m_params, c.layerRow);
        c.settings(&m_params);
        setSlot(c.slot, c.itemSize, 8, 8, 0);
        auto *texels = static_cast<uint8_t *>(MP_UI_GetTexturePointer(c.slot));
        if (c.blueFull)
            for (int t = 0; t < 64; ++t)
                texels[t * 3 + 2] = 255;
        CPicture dst(200, 150);
        ASSERT_EQ(execute(c.kernel, src, dst), 0);
        // The texture is uniform, so is the shift: the three pixels of the
        // corner whose points lie left of and above the picture all read
        // the first pixel and are shaded alike.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dst.at(1, 0, k), dst.at(0, 0, k)) << "channel " << k;
            EXPECT_EQ(dst.at(0, 1, k), dst.at(0, 0, k)) << "channel " << k;
        }
    }
}

// A 40-pixel panorama with the largest moon glow (seven radii of half the
// shorter side, far wider than the picture) and with snow (64-pixel cells):
// every write lands inside the picture (the sanitizer run checks), the glow
// wraps over both side edges, and the results repeat.
TEST_F(StructureTextures, GlowAndSnowWiderThanAPanoramaStayInside)
{
    MP_UI_SetPanoramaMode(1);
    const CPicture src = FlatPicture(40, 30, 8000, 8000, 8000);
    const SOperatorEntry &moon = OperatorEntry("MP_calcPixelMoon");
    moon.widest(&m_params);
    m_params.p[1][0] = 0.5f; // full moon: the whole glow lit
    m_params.p[5][0] = 0.0f; // centred on the left edge
    CPicture first(40, 30);
    ASSERT_EQ(RunOperator(moon.kernel, src, first, m_params), 0);
    for (const int x : {0, 20, 39})
        EXPECT_GT(first.at(x, 12, 0), 8000) << "column " << x;
    CPicture again(40, 30);
    moon.widest(&m_params);
    m_params.p[1][0] = 0.5f;
    m_params.p[5][0] = 0.0f;
    ASSERT_EQ(RunOperator(moon.kernel, src, again, m_params), 0);
    EXPECT_TRUE(again == first);

    const SOperatorEntry &snow = OperatorEntry("MP_calcPixelSnow");
    for (const auto &[w, h] : {std::pair{40, 30}, {7, 5}, {1, 1}}) {
        const CPicture small = FlatPicture(w, h, 1000, 1000, 1000);
        snow.active(&m_params);
        m_params.p[0][0] = 0.2f;
        CPicture a(w, h), b(w, h);
        ASSERT_EQ(RunOperator(snow.kernel, small, a, m_params), 0);
        snow.active(&m_params);
        m_params.p[0][0] = 0.2f;
        ASSERT_EQ(RunOperator(snow.kernel, small, b, m_params), 0);
        EXPECT_TRUE(a == b) << w << "x" << h;
        EXPECT_FALSE(a == small) << w << "x" << h;
    }
}

// Particles draw into a working copy: a separate source stays as it was, the
// destination gets what a run in place gives, and without the working copy
// nothing is drawn anywhere and the run reports -1.
TEST_F(StructureTextures, ParticlesLeaveASeparateSourceAlone)
{
    for (const char *kernel : {"MP_calcPixelSoapBubbles", "MP_calcPixelAirBubbles", "MP_calcPixelSnow"}) {
        SCOPED_TRACE(kernel);
        const SOperatorEntry &e = OperatorEntry(kernel);
        const CPicture original = PhotoLikePicture(48, 32);
        CPicture src = original;
        CPicture dst(48, 32);
        e.active(&m_params);
        ASSERT_EQ(RunOperator(kernel, src, dst, m_params), 0);
        EXPECT_TRUE(src == original);
        EXPECT_FALSE(dst == original);
        CPicture inPlace = original;
        e.active(&m_params);
        ASSERT_EQ(RunOperatorInPlace(kernel, inPlace, m_params), 0);
        EXPECT_TRUE(inPlace == dst);

        const CPicture before = FlatPicture(48, 32, 1, 2, 3);
        CPicture untouched = before;
        e.active(&m_params);
        MP_ClearBuffer();
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(execute(kernel, src, untouched), -1);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(untouched == before);
        EXPECT_TRUE(src == original);
    }
}

// The tilt fog without its texture has nothing to lay over: 0, and the
// picture itself in a separate destination and in place.
TEST_F(StructureTextures, TiltFogWithAnEmptySlotGivesThePicture)
{
    const STextureFamily &fog = *FindTextureFamily("nat_fog");
    setFamily(fog, 0, 0, 0);
    const CPicture src = PhotoLikePicture(20, 10);
    OperatorEntry("MP_calcPixelTiltFog").active(&m_params);
    CPicture dst = FlatPicture(20, 10, 1, 2, 3);
    EXPECT_EQ(execute("MP_calcPixelTiltFog", src, dst), 0);
    EXPECT_TRUE(dst == src);
    CPicture picture = src;
    EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelTiltFog", 20, 10, picture.data(), picture.data(), 6, 6, &m_params, -1,
                                  0.0f, 1.0f),
              0);
    EXPECT_TRUE(picture == src);
}

// The stone turns its texture before the passes; when the turn cannot get
// its working copy the stone refuses instead of reading the unwritten copy.
// Its region shapes are read from row 7, as the registry says.
TEST_F(StructureTextures, StoneRefusesAFailedTurnAndReadsShapesFromRowSeven)
{
    setSlot(200, 3, 8, 8, 90);
    const SOperatorEntry &stone = OperatorEntry("MP_calcPixelStructureStone");
    stone.active(&m_params);
    m_params.p[0][0] = 0.0f;
    const CPicture src = PhotoLikePicture(16, 12);
    CPicture dst(16, 12);
    ASSERT_EQ(execute(stone.kernel, src, dst), 0);

    // The stone's two texture buffers and the turn's copy have the same size:
    // the third such request is refused.
    static int requests;
    requests = 0;
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == 8 * 8 * 6 && ++requests > 2; });
    const CPicture before = FlatPicture(16, 12, 1, 2, 3);
    CPicture refused = before;
    stone.active(&m_params);
    m_params.p[0][0] = 0.0f;
    EXPECT_EQ(execute(stone.kernel, src, refused), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(requests, 3);
    EXPECT_TRUE(refused == before);

    const int index = MP_FindKernelIndex(stone.kernel);
    ASSERT_GE(index, 0);
    EXPECT_EQ(MP_kernelRegistryTable[index].geometryRow, 7);
}

} // namespace
