// Sliders that set radii, counts, sizes and iterations of the generated
// pictures, ornaments and mosaics are held to 0..1 before they are used: a
// preset's 10 gives the picture of 1, and a negative value or NaN that of 0.
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

using namespace testsupport;

class HeldSliders : public COperatorTest
{
protected:
    void TearDown() override
    {
        COperatorTest::TearDown();
        // The kit fills the theme slots again when it next needs them.
        const STextureFamily *themes = FindTextureFamily("2d_theme");
        for (int slot = themes->firstSlot; slot < themes->firstSlot + themes->count; ++slot)
            MP_UI_FreeTextureData(slot);
    }

    // The kit's active settings of the kernel with one slider set, run by
    // kernel name (no pipeline in between that could hold the value first).
    CPicture runWith(const SOperatorEntry &entry, int row, float value, const CPicture &src)
    {
        entry.active(&m_params);
        m_params.p[row][0] = value;
        CPicture dst(src.width, src.height);
        EXPECT_EQ(MP_UI_executeKernel(entry.kernel, static_cast<unsigned>(src.width),
                                      static_cast<unsigned>(src.height), src.data(), dst.data(), 6, 6, &m_params, -1,
                                      0.0f, 1.0f),
                  0)
            << entry.kernel << " p[" << row << "][0] = " << value;
        return dst;
    }
};

TEST_F(HeldSliders, OutOfRangeValuesGiveThePictureOfTheHeldValue)
{
    struct Case
    {
        const char *kernel;
        int row;
        const char *what;
        int width = 40, height = 24;
    };
    const Case cases[] = {
        {"MP_calcPixelDoppler", 0, "window radius"},
        {"MP_calcPixelDoppler", 1, "softness (window sigma)"},
        {"MP_calcPixelOrnament", 0, "dot count"},
        {"MP_calcPixelOrnament", 1, "dot size"},
        {"MP_calcPixelOrnament", 2, "extent (dot count)"},
        {"MP_calcPixelOrnament", 3, "curve count"},
        {"MP_calcPixelOrnament", 6, "variation (reseeds)"},
        {"MP_calcPixelRain", 0, "streak count"},
        {"MP_calcPixelRain", 1, "streak length"},
        {"MP_calcPixelStars", 0, "star count"},
        {"MP_calcPixelStars", 1, "star size"},
        {"MP_calcPixelBubble", 0, "cell size"},
        // Tiles are 5 pixels or more: only a wider picture shows their size.
        {"MP_calcPixelFotoMosaik", 0, "tile size", 240, 160},
        {"MP_calcPixelFotoMosaik", 1, "pieces per tile"},
        {"MP_calcPixelThemeMosaik", 1, "tile size", 240, 160},
        {"MP_calcPixelMandelbrot", 1, "zoom"},
        {"MP_calcPixelPsycho", 2, "hue spread"},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " p[" + std::to_string(c.row) + "][0], " + c.what);
        const SOperatorEntry &entry = OperatorEntry(c.kernel);
        const CPicture src = PhotoLikePicture(c.width, c.height);
        if (entry.textures) {
            ASSERT_TRUE(FillKitTextures(entry.textures));
        }
        const CPicture atZero = runWith(entry, c.row, 0.0f, src);
        const CPicture atOne = runWith(entry, c.row, 1.0f, src);
        // The slider matters at these settings, so a value that is not held
        // would show.
        EXPECT_FALSE(atZero == atOne);
        for (const auto &[given, held] : {std::pair{10.0f, &atOne}, {1.5f, &atOne}, {-2.0f, &atZero}, {nan, &atZero}})
            EXPECT_TRUE(runWith(entry, c.row, given, src) == *held) << "given " << given;
    }
}

} // namespace
