// The texture overlays compute eight pixels of a row at a time where source
// and destination hold three channels per pixel, and one at a time for the
// rest of a row and for wider destinations. Both paths must give the bits
// the overlays gave before the eight-pixel path existed: the checksums below
// were taken from the one-pixel code, over sizes below, at and around eight
// columns, at the settings' edges (every slider at 0, every slider at 1,
// mixed values) and through the full task; the 8-byte
// destination runs the one-pixel path throughout and must agree with them.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using namespace testsupport;

class OverlayLanes : public COperatorTest
{
protected:
    void TearDown() override
    {
        MP_UI_SetIdealThreadCount(m_threads);
        COperatorTest::TearDown();
    }
    int m_threads = MP_UI_GetIdealThreadCount();
};

struct SPinnedOverlay
{
    const char *kernel;
    uint64_t checksum[2]; // reduced task, full task
};

constexpr uint64_t kFnvStart = 14695981039346656037ull;

uint64_t hashRGB(uint64_t hash, const std::vector<uint16_t> &values, size_t step)
{
    for (size_t i = 0; i + 2 < values.size(); i += step)
        for (size_t c = 0; c < 3; ++c)
            hash = (hash ^ values[i + c]) * 1099511628211ull;
    return hash;
}

// Settings of an entry: 0 its active settings, 1 every slider of the
// operator's rows at 0, 2 every slider at 1, 3 mixed values.
void applySettings(const SOperatorEntry &e, MP_Params &p, int settings)
{
    e.active(&p);
    if (settings == 0)
        return;
    for (int row = 0; row < e.layerRow; ++row)
        for (int i = 0; i < 6; ++i) {
            float v = settings == 1 ? 0.0f : 1.0f;
            if (settings == 3)
                v = std::fmod(0.37f * static_cast<float>(row * 6 + i) + 0.11f, 1.0f);
            p.p[row][i] = v;
        }
}

// The layer method 3 through one soft ellipse in the left half, as the
// pinned results run the full task.
void fullTask(const SOperatorEntry &e, MP_Params &p)
{
    p.p[e.layerRow][0] = 3.0f;
    const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
    std::copy(std::begin(ellipse), std::end(ellipse), p.p[e.layerRow + 1]);
}

// The checksum of one variant over every size and setting, through the
// 6-byte destination (hash6) and the 8-byte one (hash8).
using SSizes = std::vector<std::pair<int, int>>;

const SSizes kSmallSizes = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {17, 4}, {31, 9}, {64, 3}};

void runVariant(const SOperatorEntry &e, MP_Params &p, int variant, uint64_t &hash6, uint64_t &hash8,
                const SSizes &sizes)
{
    hash6 = hash8 = kFnvStart;
    for (const auto &[w, h] : sizes)
        for (int settings = 0; settings < 4; ++settings) {
            const CPicture src = settings == 3 ? NoisePicture(w, h, static_cast<unsigned>(w * 31 + h))
                                               : PhotoLikePicture(w, h);
            applySettings(e, p, settings);
            if (variant == 1)
                fullTask(e, p);
            CPicture dst(w, h);
            ASSERT_EQ(RunEntry(e, src, dst, p), 0) << e.kernel << " " << w << "x" << h << " settings " << settings;
            hash6 = hashRGB(hash6, dst.pixels, 3);

            applySettings(e, p, settings);
            if (variant == 1)
                fullTask(e, p);
            std::vector<uint16_t> wide(static_cast<size_t>(w) * h * 4, 7);
            ASSERT_EQ(MP_UI_executeKernel(e.kernel, static_cast<unsigned>(w), static_cast<unsigned>(h), src.data(),
                                          wide.data(), 6, 8, &p, -1, 0.0f, 1.0f),
                      0)
                << e.kernel << " " << w << "x" << h << " settings " << settings << " (8-byte destination)";
            hash8 = hashRGB(hash8, wide, 4);
        }
}

// Both tasks of a member over the sizes give the pinned checksums through the
// 6-byte destination, and the 8-byte destination's one-pixel path the same.
void expectPinned(const SPinnedOverlay &k, MP_Params &p, const SSizes &sizes)
{
    const SOperatorEntry &e = OperatorEntry(k.kernel);
    ASSERT_GE(e.layerRow, 0) << k.kernel;
    for (int variant = 0; variant < 2; ++variant) {
        uint64_t hash6 = 0, hash8 = 0;
        runVariant(e, p, variant, hash6, hash8, sizes);
        EXPECT_EQ(hash6, k.checksum[variant]) << k.kernel << " variant " << variant;
        EXPECT_EQ(hash8, hash6) << k.kernel << " variant " << variant << ": the one-pixel path differs";
    }
}

TEST_F(OverlayLanes, EveryPathGivesTheOnePixelCodesResultOnOddSizesAndEdges)
{
    const SPinnedOverlay pinned[] = {
        {"MP_calcPixelStructureCloth", {12412757466072213105ull, 12392524306735259256ull}},
        {"MP_calcPixelStructureCrack", {9463696904757719296ull, 4459733716397833576ull}},
        {"MP_calcPixelStructureLinen", {16711384522081103910ull, 10773675366657520768ull}},
        {"MP_calcPixelStructureStone", {2016069598907018761ull, 13293754292061766846ull}},
        {"MP_calcPixelStructurePaper", {9955101283616900851ull, 16448284805732098944ull}},
        {"MP_calcPixelStructureMetal", {14896317005434151010ull, 378404469045515199ull}},
        {"MP_calcPixelStructureWave", {12781768909737575591ull, 12180665429790197675ull}},
        {"MP_calcPixelStructurePuzzle", {16812920853798440185ull, 4687985219573198411ull}},
        {"MP_calcPixelGlasStruct", {9148634442346725743ull, 179176292087631506ull}},
        {"MP_calcPixelMotiv", {17417377905440596215ull, 2606408232328088696ull}},
        {"MP_calcPixelHWMotiv", {8707910970810188412ull, 12954824196414373781ull}},
        {"MP_calcPixelFlags", {8747619378224468421ull, 2911906216298025143ull}},
        {"MP_calcPixelStructureFilmframe", {934635153200798478ull, 4488592152030306071ull}},
        {"MP_calcPixelStructureVignette", {12177512246979192317ull, 10141823164174699833ull}},
        {"MP_calcPixelStructureProjection", {7350702459561728737ull, 17756124958143697571ull}},
        {"MP_calcPixelTiltFog", {15229169672298089831ull, 13925679107822893784ull}},
        {"MP_calcPixelStructureDouble", {1647073471251477402ull, 7478349423386572634ull}},
    };
    for (const SPinnedOverlay &k : pinned)
        expectPinned(k, m_params, kSmallSizes);
}

// Pictures as wide as the textures, where eight pixels read a texture's
// row through its column sums at that height: a picture wider than the
// stretched and fitted textures (at most one texel per pixel), a square one
// at least as large as the repeated textures at the smallest scale. The
// checksums were taken from the samplers' code before the sums existed.
TEST_F(OverlayLanes, TextureRowSumsGiveTheSamplersBitsOnPicturesAsWideAsTheTextures)
{
    const SPinnedOverlay pinned[] = {
        {"MP_calcPixelStructureCloth", {17866334637128021789ull, 1596195016972234853ull}},
        {"MP_calcPixelStructureCrack", {13644274879053836325ull, 10783134658068409927ull}},
        {"MP_calcPixelStructureLinen", {17365211755590872566ull, 6146775843094710619ull}},
        {"MP_calcPixelStructureStone", {10238794477011698461ull, 6151009099508699772ull}},
        {"MP_calcPixelStructurePaper", {13585690206823476919ull, 9474596743946592590ull}},
        {"MP_calcPixelStructureMetal", {10012104116914599754ull, 15342057014581666625ull}},
        {"MP_calcPixelStructureWave", {10124405730976991096ull, 18138242719830383123ull}},
        {"MP_calcPixelStructurePuzzle", {6601603334051188292ull, 638631897915529296ull}},
        {"MP_calcPixelGlasStruct", {3211477266225579001ull, 4034704690279373285ull}},
        {"MP_calcPixelMotiv", {4611370013854283966ull, 17797488234364905722ull}},
        {"MP_calcPixelHWMotiv", {11889736327934239562ull, 11193761503251492760ull}},
        {"MP_calcPixelFlags", {2663809082776591141ull, 6009300437257254691ull}},
        {"MP_calcPixelStructureFilmframe", {5909070834500199619ull, 11643542837234083793ull}},
        {"MP_calcPixelStructureVignette", {9568217175943173851ull, 5350742694945795185ull}},
        {"MP_calcPixelStructureProjection", {10075210802943433128ull, 8350606813851567462ull}},
        {"MP_calcPixelTiltFog", {11668322045557740042ull, 1431905113302412843ull}},
        {"MP_calcPixelStructureDouble", {5371623597869378302ull, 10714653462043516631ull}},
    };
    for (const SPinnedOverlay &k : pinned)
        expectPinned(k, m_params, {{1100, 3}, {523, 517}});
}

// Rows split among any number of tasks give the same bits.
TEST_F(OverlayLanes, ThreadCountsGiveTheSameBits)
{
    for (const char *kernel : {"MP_calcPixelStructureCloth", "MP_calcPixelStructureMetal", "MP_calcPixelStructureDouble"}) {
        const SOperatorEntry &e = OperatorEntry(kernel);
        const CPicture src = PhotoLikePicture(61, 37);
        uint64_t first = 0;
        for (int threads : {1, 3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            e.active(&m_params);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunEntry(e, src, dst, m_params), 0) << kernel;
            const uint64_t hash = PictureChecksum(dst);
            if (threads == 1)
                first = hash;
            EXPECT_EQ(hash, first) << kernel << " threads " << threads;
        }
    }
}

} // namespace
