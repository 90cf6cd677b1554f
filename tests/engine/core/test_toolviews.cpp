#include "engine/core/MP_calc_toolviews.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_interpol.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

constexpr uint32_t kUntouched = 0x12345678u;

uint32_t Argb(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
uint32_t Grey(int v) { return Argb(v, v, v); }
int RedOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int GreenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int BlueOf(uint32_t p) { return static_cast<int>(p & 0xFF); }

CPicture RandomPicture(int w, int h, unsigned seed)
{
    CPicture p(w, h);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 65535);
    for (uint16_t &v : p.pixels)
        v = static_cast<uint16_t>(value(random));
    return p;
}

// The view background as the renderers paint it.
uint32_t Background() { return 0xFF000000u | (static_cast<uint32_t>(MP_UI_GetBackgroundColor()) & 0xFFFFFFu); }

// Runs render once with one thread and once with eight and expects the same
// pixels.
template <typename Render>
void ExpectThreadCountIndependent(Render render)
{
    CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(1);
    const std::vector<uint32_t> one = render();
    MP_UI_SetIdealThreadCount(8);
    const std::vector<uint32_t> eight = render();
    EXPECT_EQ(one, eight);
}

// ---------------------------------------------------------------------------
// Crop view

// An 8 x 6 picture in an 8 x 6 view: the fit is the whole view and view
// pixel (x, y) shows picture pixel (x, y).
CPicture CropPicture()
{
    CPicture p(8, 6);
    p.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(c == 0 ? (x * 20 + 10) << 8 : c == 1 ? (y * 30 + 5) << 8 : 0x40FF);
    });
    return p;
}

struct SCropCase
{
    float left, top, right, bottom;
    int edgeLeft, edgeTop, edgeRight, edgeBottom; // worked out by hand from the edge rules
};

TEST(CropView, EdgesDimEverythingOutsideTheCrop)
{
    const SCropCase cases[] = {
        // the whole picture: the outermost column and row on every side are dimmed
        {0.0f, 0.0f, 1.0f, 1.0f, 0, 0, 7, 5},
        // 0.5 on the left: r(7 x 0.5) = 4, one column before it
        {0.5f, 0.0f, 1.0f, 1.0f, 3, 0, 7, 5},
        // right and bottom at or below 0.5 move one further out
        {0.25f, 0.4f, 0.5f, 0.8f, 2, 2, 5, 4},
        {0.0f, 0.0f, 0.2f, 0.2f, 0, 0, 2, 2},
    };
    const CPicture picture = CropPicture();
    for (const SCropCase &k : cases) {
        std::vector<uint32_t> view(8 * 6, kUntouched);
        ASSERT_EQ(MP_UI_previewCropView(8, 6, view.data(), 8, 6, picture.data(), k.left, k.top, k.right, k.bottom),
                  1);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int r = picture.at(x, y, 0) >> 8;
                const int g = picture.at(x, y, 1) >> 8;
                const int b = picture.at(x, y, 2) >> 8;
                const bool outside = x <= k.edgeLeft || x >= k.edgeRight || y <= k.edgeTop || y >= k.edgeBottom;
                const uint32_t expected = outside ? Grey((((r + 2 * g + b) >> 2) + 32) >> 1) : Argb(r, g, b);
                ASSERT_EQ(view[y * 8 + x], expected) << "crop " << k.left << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(CropView, LetterboxedPictureReportsItsRectangle)
{
    // A 4 x 2 picture in a 10 x 8 view fills the width: 5 rows from row 1.
    CPicture picture(4, 2);
    picture.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x << 12 : c == 1 ? y << 14 : 0); });
    std::vector<uint32_t> view(10 * 8, kUntouched);
    float l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(MP_UI_previewCropView(10, 8, view.data(), 4, 2, picture.data(), 0.0f, 0.0f, 1.0f, 1.0f, nullptr,
                                    nullptr, nullptr, &b),
              1);
    EXPECT_FLOAT_EQ(b, 6.0f / 8.0f);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(view[x], Background());
        EXPECT_EQ(view[6 * 10 + x], Background());
        EXPECT_EQ(view[7 * 10 + x], Background());
    }
    // An inside pixel (3, 3) shows picture pixel (int(3 / 10 x 4), int(2 / 5 x 2)) = (1, 0).
    EXPECT_EQ(view[3 * 10 + 3], Argb(0x10, 0, 0));
    // Row 5 is the last row of the picture and lies on the bottom crop edge: dimmed.
    EXPECT_EQ(view[5 * 10 + 3], Grey((((0x10 + 2 * 0x40) >> 2) + 32) >> 1));

    // With left, top and right asked for, the view is only measured.
    std::vector<uint32_t> untouched(10 * 8, kUntouched);
    ASSERT_EQ(MP_UI_previewCropView(10, 8, untouched.data(), 4, 2, picture.data(), 0.0f, 0.0f, 1.0f, 1.0f, &l, &t,
                                    &r, nullptr),
              1);
    EXPECT_FLOAT_EQ(l, 0.0f);
    EXPECT_FLOAT_EQ(t, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_EQ(untouched, std::vector<uint32_t>(10 * 8, kUntouched));
}

TEST(CropView, MissingPictureOrEmptyViewReportsMinusOne)
{
    const CPicture picture = CropPicture();
    std::vector<uint32_t> view(8 * 6, kUntouched);
    struct SCall
    {
        int viewWidth;
        uint32_t *target;
        int width;
        const uint16_t *picture;
    };
    const SCall calls[] = {{8, nullptr, 8, picture.data()},
                           {8, view.data(), 8, nullptr},
                           {0, view.data(), 8, picture.data()},
                           {8, view.data(), -3, picture.data()}};
    for (const SCall &c : calls) {
        float out[4] = {5, 5, 5, 5};
        EXPECT_EQ(MP_UI_previewCropView(c.viewWidth, 6, c.target, c.width, 6, c.picture, 0, 0, 1, 1, &out[0], &out[1],
                                        &out[2], &out[3]),
                  0);
        for (float v : out)
            EXPECT_EQ(v, -1.0f);
    }
    EXPECT_EQ(view, std::vector<uint32_t>(8 * 6, kUntouched));
    // A NaN crop counts as 0 instead of reaching an integer conversion.
    ASSERT_EQ(MP_UI_previewCropView(8, 6, view.data(), 8, 6, picture.data(), NAN, NAN, 1, 1), 1);
    EXPECT_EQ(view[0], Grey((((10 + 2 * 5 + 0x40) >> 2) + 32) >> 1));
}

TEST(CropView, ThreadCountDoesNotChangeThePicture)
{
    const CPicture picture = RandomPicture(61, 37, 5);
    ExpectThreadCountIndependent([&] {
        std::vector<uint32_t> view(97 * 71, kUntouched);
        MP_UI_previewCropView(97, 71, view.data(), 61, 37, picture.data(), 0.1f, 0.2f, 0.7f, 0.9f);
        return view;
    });
}

// ---------------------------------------------------------------------------
// Caption shadow

struct SCaption
{
    int pitch = 30;
    int rows = 24;
    int maskWidth = 20;
    int maskHeight = 16;
    int maskLeft = 2;
    int maskTop = 3;
    CPicture picture{30, 24, 40000};
    CPicture mask{20, 16, 0};

    SCaption()
    {
        // Text: mask columns 8..10, rows 7..8, i.e. picture columns 10..12, rows 10..11.
        for (int y = 7; y <= 8; ++y)
            for (int x = 8; x <= 10; ++x)
                mask.at(x, y, 0) = 65535;
    }
    int Run(int textLeft, int textRight, int textTop, int textBottom)
    {
        return MP_UI_calcCropViewShadowedText(picture.data(), mask.data(), pitch, maskWidth, maskHeight, textLeft,
                                              textRight, textTop, textBottom, maskLeft, maskLeft + maskWidth, maskTop,
                                              maskTop + maskHeight);
    }
};

TEST(CaptionShadow, DarkensAroundTheTextOnly)
{
    SCaption caption;
    ASSERT_EQ(caption.Run(10, 13, 10, 12), 0);
    const CPicture &p = caption.picture;
    // Right of the text at (13, 10): the full 11 x 11 window holds all 6 text
    // pixels; int(115 / 121 x 256) = 243, 40000 x 243 >> 8 = 37968.
    EXPECT_EQ(p.at(13, 10, 0), 37968);
    EXPECT_EQ(p.at(13, 10, 2), 37968);
    // Five columns off the text, at the mask's right edge: the window keeps
    // 10 x 11 = 110 pixels and sees one text column, 2 pixels: factor 251.
    EXPECT_EQ(p.at(17, 10, 1), 40000 * 251 >> 8);
    // Under the text nothing changes; beyond the grown rectangle neither.
    EXPECT_EQ(p.at(11, 10, 0), 40000);
    EXPECT_EQ(p.at(18, 10, 0), 40000);
    EXPECT_EQ(p.at(4, 10, 0), 40000);
    EXPECT_EQ(p.at(11, 4, 0), 40000);
    // Near the mask's top edge the window is clipped: pixel (11, 5) is mask
    // row 2, window rows 0..7 (8 rows x 11 columns = 88), 3 text pixels:
    // int(85 / 88 x 256) = 247.
    EXPECT_EQ(p.at(11, 5, 0), 40000 * 247 >> 8);
}

TEST(CaptionShadow, SurroundingsOutsideTheMaskChangeNothing)
{
    const int texts[][4] = {
        {60, 70, 10, 12},  // right of the mask
        {-40, -20, 10, 12}, // left of it
        {10, 13, 50, 60},  // below it
    };
    for (const auto &t : texts) {
        SCaption caption;
        const CPicture before = caption.picture;
        ASSERT_EQ(caption.Run(t[0], t[1], t[2], t[3]), 0);
        EXPECT_TRUE(caption.picture == before) << "text at " << t[0] << "," << t[2];
    }
}

TEST(CaptionShadow, NullPicturesAndMaskRectanglesWiderThanTheMask)
{
    SCaption caption;
    EXPECT_EQ(MP_UI_calcCropViewShadowedText(nullptr, caption.mask.data(), 30, 20, 16, 10, 13, 10, 12, 2, 22, 3, 19),
              -2);
    EXPECT_EQ(MP_UI_calcCropViewShadowedText(caption.picture.data(), nullptr, 30, 20, 16, 10, 13, 10, 12, 2, 22, 3,
                                             19),
              -2);
    // A mask rectangle claimed larger than the mask (and the picture's pitch)
    // is held to what exists, with a caption that runs past both.
    SCaption wide;
    SCaption exact;
    ASSERT_EQ(MP_UI_calcCropViewShadowedText(wide.picture.data(), wide.mask.data(), 30, 20, 16, 10, 40, 10, 12, 2, 90,
                                             3, 40),
              0);
    ASSERT_EQ(exact.Run(10, 40, 10, 12), 0);
    EXPECT_EQ(wide.picture.at(13, 10, 0), 37968);
    EXPECT_TRUE(wide.picture == exact.picture);
}

TEST(CaptionShadow, ThreadCountDoesNotChangeThePicture)
{
    ExpectThreadCountIndependent([] {
        SCaption caption;
        caption.Run(9, 14, 9, 13);
        return std::vector<uint32_t>(caption.picture.pixels.begin(), caption.picture.pixels.end());
    });
}

// ---------------------------------------------------------------------------
// Texture view

// Fills a texture slot for one test and empties it afterwards.
class CTextureSlot
{
public:
    static constexpr int kSlot = 1017;
    CTextureSlot(int w, int h, int itemSize, int type) : m_w(w), m_h(h), m_itemSize(itemSize)
    {
        MP_UI_AllocTextureData(kSlot, w, h, itemSize, type);
    }
    ~CTextureSlot() { MP_UI_FreeTextureData(kSlot); }
    CTextureSlot(const CTextureSlot &) = delete;
    CTextureSlot &operator=(const CTextureSlot &) = delete;

    // Sets texel (x, y) from 16-bit values; an 8-bit texture keeps the high bytes.
    void Set(int x, int y, int r, int g, int b)
    {
        const size_t i = (static_cast<size_t>(y) * m_w + x) * 3;
        if (m_itemSize == 3) {
            auto *p = static_cast<uint8_t *>(MP_UI_GetTexturePointer(kSlot));
            p[i] = static_cast<uint8_t>(r >> 8);
            p[i + 1] = static_cast<uint8_t>(g >> 8);
            p[i + 2] = static_cast<uint8_t>(b >> 8);
        } else {
            auto *p = static_cast<uint16_t *>(MP_UI_GetTexturePointer(kSlot));
            p[i] = static_cast<uint16_t>(r);
            p[i + 1] = static_cast<uint16_t>(g);
            p[i + 2] = static_cast<uint16_t>(b);
        }
    }
    void Fill(int r, int g, int b)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                Set(x, y, r, g, b);
    }

private:
    int m_w;
    int m_h;
    int m_itemSize;
};

TEST(TextureView, MagentaKeyShowsOnlyTheCheckerboard)
{
    for (const int itemSize : {3, 6}) {
        CTextureSlot slot(5, 3, itemSize, 1);
        slot.Fill(65535, 0, 65535);
        // A 5 x 3 texture in a 40 x 30 view fills the width: rows 3..26.
        std::vector<uint32_t> view(40 * 30, kUntouched);
        ASSERT_EQ(MP_UI_previewTextureView(40, 30, view.data(), CTextureSlot::kSlot), 1);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool picture = y >= 3 && y < 27;
                const bool same = ((x & 15) <= 7) == ((y & 15) <= 7);
                const uint32_t expected = picture ? Grey(same ? 0x2F : 0x4F) : Background();
                ASSERT_EQ(view[y * 40 + x], expected) << "item size " << itemSize << " at " << x << "," << y;
            }
        }
    }
}

struct STextureCase
{
    int type;
    int itemSize;
    int r, g, b;       // texel, 16-bit
    uint32_t expected; // every fitted view pixel
};

TEST(TextureView, TypesShowTheirChannels)
{
    const STextureCase cases[] = {
        {0, 6, 0x1234, 0x8000, 0xF000, Grey(0x80)},
        {0, 3, 0x1200, 0x8000, 0xF000, Grey(0x80)},
        {1, 6, 0x1234, 0x8000, 0xF000, Argb(0x12, 0x80, 0xF0)},
        // one step off the key colour is an ordinary colour
        {1, 6, 0xFFFF, 0x0001, 0xFFFF, Argb(0xFF, 0x00, 0xFF)},
        {1, 6, 0xFEFF, 0x0000, 0xFFFF, Argb(0xFE, 0x00, 0xFF)},
        {2, 6, 0x1234, 0x8000, 0xF000, Argb((0x1234 + 32767) >> 9, (0x8000 + 32767) >> 9, (0xF000 + 32767) >> 9)},
        {2, 3, 0x1200, 0x8000, 0xF000, Argb((0x1200 + 32767) >> 9, (0x8000 + 32767) >> 9, (0xF000 + 32767) >> 9)},
        {3, 6, 0x1234, 0x8000, 0xF000, Grey((0x1234 + 0x8000) >> 9)},
        {3, 3, 0xFF00, 0xFF00, 0x0000, Grey((0xFF00 + 0xFF00) >> 9)},
    };
    for (const STextureCase &k : cases) {
        CTextureSlot slot(4, 4, k.itemSize, k.type);
        slot.Fill(k.r, k.g, k.b);
        std::vector<uint32_t> view(6 * 6, kUntouched);
        ASSERT_EQ(MP_UI_previewTextureView(6, 6, view.data(), CTextureSlot::kSlot), 1);
        for (uint32_t p : view)
            ASSERT_EQ(p, k.expected) << "type " << k.type << " item size " << k.itemSize;
    }
}

TEST(TextureView, NearestTexelPositions)
{
    CTextureSlot slot(4, 4, 6, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            slot.Set(x, y, x << 14, y << 14, 0x0100);
    std::vector<uint32_t> view(10 * 10, kUntouched);
    ASSERT_EQ(MP_UI_previewTextureView(10, 10, view.data(), CTextureSlot::kSlot), 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // (x - 0) x 4 / (10 + 1)
            const int tx = x * 4 / 11;
            const int ty = y * 4 / 11;
            ASSERT_EQ(view[y * 10 + x], Argb(tx << 6, ty << 6, 1)) << x << "," << y;
        }
    }
}

TEST(TextureView, EmptySlotOrTargetLeavesTheView)
{
    std::vector<uint32_t> view(6 * 6, kUntouched);
    MP_UI_FreeTextureData(CTextureSlot::kSlot);
    EXPECT_EQ(MP_UI_previewTextureView(6, 6, view.data(), CTextureSlot::kSlot), 0);
    EXPECT_EQ(MP_UI_previewTextureView(6, 6, view.data(), -1), 0);
    EXPECT_EQ(MP_UI_previewTextureView(6, 6, view.data(), 5000), 0);
    CTextureSlot slot(2, 2, 6, 1);
    slot.Fill(1, 2, 3);
    EXPECT_EQ(MP_UI_previewTextureView(6, 6, nullptr, CTextureSlot::kSlot), 0);
    EXPECT_EQ(MP_UI_previewTextureView(0, 6, view.data(), CTextureSlot::kSlot), 1);
    EXPECT_EQ(view, std::vector<uint32_t>(6 * 6, kUntouched));
}

TEST(TextureView, ThreadCountDoesNotChangeThePicture)
{
    CTextureSlot slot(13, 9, 6, 0);
    std::mt19937 random(3);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            slot.Set(x, y, static_cast<int>(random() & 0xFFFF), static_cast<int>(random() & 0xFFFF), 0);
    ExpectThreadCountIndependent([] {
        std::vector<uint32_t> view(83 * 47, kUntouched);
        MP_UI_previewTextureView(83, 47, view.data(), CTextureSlot::kSlot);
        return view;
    });
}

// ---------------------------------------------------------------------------
// Panorama view

// A 256 x 128 panorama whose pixel (x, y) shows x in red and y in green
// (high bytes), with low bytes of 128 so that the exact path's float round
// trip cannot change a high byte.
CPicture PanoramaPicture()
{
    CPicture p(256, 128);
    p.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(c == 0 ? (x << 8) | 128 : c == 1 ? (y << 8) | 128 : 0x3080);
    });
    return p;
}

// The view worked out pixel by pixel the way the viewer defines it.
class CPanoramaReference
{
public:
    CPanoramaReference(const CPicture &panorama, int viewWidth, int viewHeight, float yaw, float pitch, float zoom)
        : m_pano(panorama), m_vw(viewWidth), m_vh(viewHeight), m_block(viewWidth >= 1600 ? 32 : 16)
    {
        const float ca = std::cos(yaw), sa = std::sin(yaw), cb = std::cos(pitch), sb = std::sin(pitch);
        const float iz = 1.0f / zoom;
        const float camera[4][3] = {{-iz, -0.5f * iz, 0.7f}, {iz, -0.5f * iz, 0.7f}, {-iz, 0.5f * iz, 0.7f},
                                    {iz, 0.5f * iz, 0.7f}};
        for (int k = 0; k < 4; ++k) {
            const float x = camera[k][0], y = camera[k][1], z = camera[k][2];
            m_corner[k][0] = ca * x + sb * sa * y - cb * sa * z;
            m_corner[k][1] = -cb * y - sb * z;
            m_corner[k][2] = sa * x - sb * ca * y + cb * ca * z;
        }
    }

    int Block() const { return m_block; }

    std::array<float, 2> Position(int column, int row) const
    {
        const float u = static_cast<float>(column) / static_cast<float>(m_vw);
        const float v = static_cast<float>(row) / static_cast<float>(m_vh);
        float d[3];
        for (int c = 0; c < 3; ++c) {
            const float top = (1.0f - u) * m_corner[0][c] + u * m_corner[1][c];
            const float bottom = (1.0f - u) * m_corner[2][c] + u * m_corner[3][c];
            d[c] = (1.0f - v) * top + v * bottom;
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float sine = std::clamp(d[1] / length, -1.0f, 1.0f);
        return {static_cast<float>(m_pano.width) * (0.5f - std::atan2(d[2], d[0]) / 6.28318530717959f),
                static_cast<float>(m_pano.height) * (0.5f - std::asin(sine) / 3.14159265358979f)};
    }

    // The exact mapping: the wrapping nearest-pixel sampler, scaled back by 65,535.
    uint32_t Exact(int column, int row) const
    {
        const auto p = Position(column, row);
        const MP_RGBf s = MP_tex2D16intSeemless(m_pano.width, m_pano.height, m_pano.data(), p[0], p[1]);
        return Argb(static_cast<int>(s.r * 65535.0f) >> 8, static_cast<int>(s.g * 65535.0f) >> 8,
                    static_cast<int>(s.b * 65535.0f) >> 8);
    }

    // Whether the block at (bx, by) is filled by stepping.
    bool Stepped(int bx, int by) const
    {
        const std::array<float, 2> c[4] = {Position(bx, by), Position(bx + m_block, by), Position(bx, by + m_block),
                                           Position(bx + m_block, by + m_block)};
        float lo = c[0][0], hi = c[0][0];
        bool awayFromPoles = true;
        for (const auto &q : c) {
            lo = std::min(lo, q[0]);
            hi = std::max(hi, q[0]);
            awayFromPoles = awayFromPoles && q[1] > m_pano.height * 0.05f && q[1] < m_pano.height * 0.95f;
        }
        return hi - lo < m_pano.width * 0.5f && awayFromPoles;
    }

    // The stepped pixel (i, j) of the block at (bx, by).
    uint32_t Stepping(int bx, int by, int i, int j) const
    {
        const auto tl = Position(bx, by), tr = Position(bx + m_block, by), bl = Position(bx, by + m_block);
        const float b = static_cast<float>(m_block);
        const float ac = (tr[0] - tl[0]) / b, ar = (tr[1] - tl[1]) / b;
        const float dc = (bl[0] - tl[0]) / b, dr = (bl[1] - tl[1]) / b;
        float sc = tl[0], sr = tl[1];
        for (int k = 0; k < j; ++k) {
            sc += dc;
            sr += dr;
        }
        for (int k = 0; k < i; ++k) {
            sc += ac;
            sr += ar;
        }
        int x = static_cast<int>(sc) % m_pano.width;
        x = x < 0 ? x + m_pano.width : x;
        const int y = std::clamp(static_cast<int>(sr), 0, m_pano.height - 1);
        return Argb(m_pano.at(x, y, 0) >> 8, m_pano.at(x, y, 1) >> 8, m_pano.at(x, y, 2) >> 8);
    }

    uint32_t Pixel(int x, int y) const
    {
        const int bx = x / m_block * m_block, by = y / m_block * m_block;
        return Stepped(bx, by) ? Stepping(bx, by, x - bx, y - by) : Exact(x, y);
    }

private:
    const CPicture &m_pano;
    int m_vw;
    int m_vh;
    int m_block;
    float m_corner[4][3];
};

std::vector<uint32_t> RenderPanorama(const CPicture &pano, int vw, int vh, int pitch, float yaw, float tilt,
                                     float zoom)
{
    std::vector<uint32_t> view(static_cast<size_t>(pitch) * vh, kUntouched);
    EXPECT_EQ(MP_MT_CalcPanoramaView(vw, vh, pitch, pano.width, pano.height, pano.data(), yaw, tilt, zoom,
                                     view.data()),
              0);
    return view;
}

struct SPanoramaCase
{
    const char *name;
    int viewWidth;
    int viewHeight;
    float yaw;
    float pitch;
    float zoom;
    bool exactBlocksExpected; // the view crosses the seam or reaches a pole
};

TEST(PanoramaView, BlocksAtTheSeamOrNearAPoleAreMappedPixelByPixel)
{
    const SPanoramaCase cases[] = {
        {"ahead", 64, 64, 0.0f, 0.0f, 1.0f, false},
        {"seam", 64, 64, 1.5707964f, 0.0f, 1.0f, true},
        {"seam zoomed", 48, 32, 1.6f, 0.2f, 2.5f, true},
        {"north pole", 64, 64, 0.3f, 1.35f, 1.0f, true},
        {"south pole", 64, 64, -2.0f, -1.4f, 0.8f, true},
        {"wide view", 1600, 32, 0.5f, 0.1f, 1.0f, false},
    };
    const CPicture pano = PanoramaPicture();
    for (const SPanoramaCase &k : cases) {
        const CPanoramaReference ref(pano, k.viewWidth, k.viewHeight, k.yaw, k.pitch, k.zoom);
        const std::vector<uint32_t> view =
            RenderPanorama(pano, k.viewWidth, k.viewHeight, k.viewWidth, k.yaw, k.pitch, k.zoom);
        int exactBlocks = 0;
        for (int by = 0; by < k.viewHeight; by += ref.Block()) {
            for (int bx = 0; bx < k.viewWidth; bx += ref.Block()) {
                const bool stepped = ref.Stepped(bx, by);
                exactBlocks += stepped ? 0 : 1;
                for (int j = 0; j < ref.Block(); ++j)
                    for (int i = 0; i < ref.Block() && bx + i < k.viewWidth; ++i)
                        ASSERT_EQ(view[(by + j) * k.viewWidth + bx + i],
                                  stepped ? ref.Stepping(bx, by, i, j) : ref.Exact(bx + i, by + j))
                            << k.name << " at " << bx + i << "," << by + j;
            }
        }
        EXPECT_EQ(exactBlocks > 0, k.exactBlocksExpected) << k.name;
    }
}

TEST(PanoramaView, KnownDirectionsAndAnUnsmearedSeam)
{
    const CPicture pano = PanoramaPicture();
    // Straight ahead, the view centre looks along (0, 0, 0.7): longitude a
    // quarter of the way across, latitude half way down.
    const std::vector<uint32_t> ahead = RenderPanorama(pano, 64, 64, 64, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(RedOf(ahead[32 * 64 + 32]), 64, 1);
    EXPECT_NEAR(GreenOf(ahead[32 * 64 + 32]), 64, 1);
    // Turned by a quarter, the seam runs down the middle of the view. Pixel
    // by pixel mapping shows the panorama's first and last columns side by
    // side; stepping across the seam would show columns from its middle.
    const std::vector<uint32_t> seam = RenderPanorama(pano, 64, 64, 64, 1.5707964f, 0.0f, 1.0f);
    for (int x = 24; x < 40; ++x) {
        const int red = RedOf(seam[32 * 64 + x]);
        EXPECT_TRUE(red < 40 || red > 215) << "column " << x << " shows panorama column " << red;
    }
    EXPECT_GT(std::abs(RedOf(seam[32 * 64 + 31]) - RedOf(seam[32 * 64 + 33])), 200)
        << "jumps between the last column and the first";
}

TEST(PanoramaView, WidthsOffTheBlockSizeAreClippedAndLastRowsKept)
{
    const CPicture pano = PanoramaPicture();
    // 40 columns: the last block of each row is 8 wide. The exact-size
    // target lets the address checker catch a write past the width; the
    // padded one shows that the padding is never written.
    const std::vector<uint32_t> exact = RenderPanorama(pano, 40, 64, 40, 1.0f, 0.3f, 1.2f);
    const std::vector<uint32_t> padded = RenderPanorama(pano, 40, 64, 48, 1.0f, 0.3f, 1.2f);
    const CPanoramaReference ref(pano, 40, 64, 1.0f, 0.3f, 1.2f);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 48; ++x) {
            if (x < 40) {
                ASSERT_EQ(exact[y * 40 + x], ref.Pixel(x, y)) << x << "," << y;
                ASSERT_EQ(padded[y * 48 + x], exact[y * 40 + x]);
            } else {
                ASSERT_EQ(padded[y * 48 + x], kUntouched) << x << "," << y;
            }
        }
    }
    // 70 rows: only whole bands of 32 are drawn, rows 64..69 keep their content.
    const std::vector<uint32_t> tall = RenderPanorama(pano, 40, 70, 40, 1.0f, 0.3f, 1.2f);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(tall[y * 40 + x] == kUntouched, y >= 64) << x << "," << y;
}

TEST(PanoramaView, NullPointersAndDegenerateCamerasDrawNothing)
{
    const CPicture pano = PanoramaPicture();
    std::vector<uint32_t> view(32 * 32, kUntouched);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 32, 256, 128, nullptr, 0, 0, 1, view.data()), -2);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 32, 256, 128, pano.data(), 0, 0, 1, nullptr), -2);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 32, 256, 128, pano.data(), 0, 0, 0.0f, view.data()), 0);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 32, 256, 128, pano.data(), NAN, 0, 1, view.data()), 0);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 16, 256, 128, pano.data(), 0, 0, 1, view.data()), 0);
    EXPECT_EQ(MP_MT_CalcPanoramaView(32, 32, 32, 0, 128, pano.data(), 0, 0, 1, view.data()), 0);
    EXPECT_EQ(view, std::vector<uint32_t>(32 * 32, kUntouched));
}

TEST(PanoramaView, ThreadCountDoesNotChangeThePicture)
{
    const CPicture pano = RandomPicture(300, 150, 9);
    ExpectThreadCountIndependent([&] { return RenderPanorama(pano, 100, 96, 100, 1.5f, -0.7f, 1.3f); });
}

// ---------------------------------------------------------------------------
// Super-resolution compare view

// Two 8 x 4 pictures whose red high byte tells the column (x x 16 + 8), green
// the row, and blue which picture it is.
struct SCompare
{
    CPicture original{8, 4};
    CPicture zoomed{8, 4};
    std::vector<uint32_t> target = std::vector<uint32_t>(8 * 4, kUntouched);
    MP_SRCOMPARE_DATA data;

    static constexpr int kOriginalMark = 0x11;
    static constexpr int kZoomedMark = 0xEE;

    SCompare()
    {
        original.fill([](int x, int y, int c) {
            return static_cast<uint16_t>((c == 0 ? x * 16 + 8 : c == 1 ? y * 16 + 8 : kOriginalMark) << 8);
        });
        zoomed.fill([](int x, int y, int c) {
            return static_cast<uint16_t>((c == 0 ? x * 16 + 8 : c == 1 ? y * 16 + 8 : kZoomedMark) << 8);
        });
        data.original = original.data();
        data.originalWidth = 8;
        data.originalHeight = 4;
        data.zoomed = zoomed.data();
        data.zoomedWidth = 8;
        data.zoomedHeight = 4;
        data.target = target.data();
        data.targetWidth = 8;
        data.targetHeight = 4;
        data.split = 3;
    }
};

TEST(SRCompare, ModesPutEachPictureOnItsSide)
{
    struct SModeCase
    {
        int mode;
        bool zoomedLeft;
        bool rightRestarts;
    };
    const SModeCase cases[] = {{0, true, false}, {1, false, false}, {2, true, true}, {3, false, true}};
    for (const SModeCase &k : cases) {
        SCompare compare;
        compare.data.displayMode = k.mode;
        ASSERT_EQ(MP_UI_CalcSRCompareViewBitmap(&compare.data), 0);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 8; ++j) {
                const bool left = j < 3;
                const int column = k.rightRestarts && !left ? j - 3 : j;
                const int mark = left == k.zoomedLeft ? SCompare::kZoomedMark : SCompare::kOriginalMark;
                ASSERT_EQ(compare.target[i * 8 + j], Argb(column * 16 + 8, i * 16 + 8, mark))
                    << "mode " << k.mode << " at " << j << "," << i;
            }
        }
    }
}

TEST(SRCompare, RegionAndInterpolationOfTheOriginal)
{
    std::vector<int> savedTable(MP_izoomtable, MP_izoomtable + MP_TABLE_SIZE);
    MP_UI_CalcZoomTable(1);
    SCompare compare;
    compare.data.viewLeft = 0.25f;
    compare.data.viewRight = 0.75f;
    compare.data.viewTop = 0.5f;
    compare.data.viewBottom = 1.0f;
    compare.data.split = 4;
    compare.data.interpolation = 1;
    ASSERT_EQ(MP_UI_CalcSRCompareViewBitmap(&compare.data), 0);
    for (int i = 0; i < 4; ++i) {
        const float ty = 0.5f + static_cast<float>(i) * 0.5f / 4.0f;
        for (int j = 0; j < 8; ++j) {
            const float fx = 0.25f + static_cast<float>(j) * (0.5f / 8.0f);
            uint32_t expected;
            if (j < 4) {
                int r, g, b;
                MP_tex2D16intBilinearToInt(8, 4, compare.zoomed.data(), &r, &g, &b, 8.0f * fx, 4.0f * ty);
                expected = Argb(r >> 8, g >> 8, b >> 8);
            } else {
                uint16_t v[3];
                MP_tex2D16intAlignToUShort(8, 4, compare.original.data(), v, 8.0f * fx - 0.5f, 4.0f * ty - 0.5f);
                expected = Argb(v[0] >> 8, v[1] >> 8, v[2] >> 8);
            }
            ASSERT_EQ(compare.target[i * 8 + j], expected) << j << "," << i;
        }
    }
    // Zoomed, target column 1 reads 8 x (0.25 + 0.0625) = 2.5, half way
    // between columns 2 and 3: red (40 + 56) / 2; row 0 reads row 2 exactly.
    EXPECT_EQ(RedOf(compare.target[1]), 48);
    EXPECT_EQ(GreenOf(compare.target[1]), 40);
    // The original, interpolated with pixel centres aligned: target column 5
    // reads 8 x 0.5625 - 0.5 = 4 exactly, row 0 reads 4 x 0.5 - 0.5 = 1.5,
    // about half way between rows 1 and 2.
    EXPECT_EQ(RedOf(compare.target[5]), 4 * 16 + 8);
    EXPECT_NEAR(GreenOf(compare.target[5]), (24 + 40) / 2, 1);
    EXPECT_EQ(BlueOf(compare.target[5]), SCompare::kOriginalMark);
    std::copy(savedTable.begin(), savedTable.end(), MP_izoomtable);
}

TEST(SRCompare, MissingPicturesGiveMinusTwo)
{
    for (int missing = 0; missing < 4; ++missing) {
        SCompare compare;
        if (missing == 0)
            compare.data.original = nullptr;
        if (missing == 1)
            compare.data.zoomed = nullptr;
        if (missing == 2)
            compare.data.target = nullptr;
        EXPECT_EQ(MP_UI_CalcSRCompareViewBitmap(missing == 3 ? nullptr : &compare.data), -2);
        EXPECT_EQ(compare.target, std::vector<uint32_t>(8 * 4, kUntouched));
    }
    SCompare empty;
    empty.data.targetHeight = 0;
    EXPECT_EQ(MP_UI_CalcSRCompareViewBitmap(&empty.data), 0);
    EXPECT_EQ(empty.target, std::vector<uint32_t>(8 * 4, kUntouched));
}

TEST(SRCompare, ThreadCountDoesNotChangeThePicture)
{
    const CPicture a = RandomPicture(37, 23, 1);
    const CPicture b = RandomPicture(74, 46, 2);
    for (int mode = 0; mode < 4; ++mode) {
        ExpectThreadCountIndependent([&] {
            std::vector<uint32_t> target(90 * 61, kUntouched);
            MP_SRCOMPARE_DATA d;
            d.original = a.data();
            d.originalWidth = 37;
            d.originalHeight = 23;
            d.zoomed = b.data();
            d.zoomedWidth = 74;
            d.zoomedHeight = 46;
            d.target = target.data();
            d.targetWidth = 90;
            d.targetHeight = 61;
            d.split = 40;
            d.viewTop = 0.1f;
            d.viewLeft = 0.2f;
            d.viewBottom = 0.8f;
            d.viewRight = 0.9f;
            d.displayMode = mode;
            MP_UI_CalcSRCompareViewBitmap(&d);
            return target;
        });
    }
}

// ---------------------------------------------------------------------------
// Sequence blend

// Restores the background colour and the manual-weight table entries a test
// sets.
class CSequenceStateGuard
{
public:
    CSequenceStateGuard() : m_background(MP_UI_GetBackgroundColor()), m_table(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE) {}
    ~CSequenceStateGuard()
    {
        MP_UI_SetBackgroundColor(m_background);
        std::copy(m_table.begin(), m_table.end(), MP_mwtemp_table);
    }
    CSequenceStateGuard(const CSequenceStateGuard &) = delete;
    CSequenceStateGuard &operator=(const CSequenceStateGuard &) = delete;

private:
    int m_background;
    std::vector<int16_t> m_table;
};

// Frames of 4 x 2 pixels with their weight and adjustment maps, blended
// into a 16 x 4 output.
struct SSequence
{
    CPicture a{4, 2};
    CPicture b{4, 2};
    std::vector<uint16_t> weightA = std::vector<uint16_t>(8, 0);
    std::vector<uint16_t> weightB = std::vector<uint16_t>(8, 0);
    std::vector<int16_t> adjustA = std::vector<int16_t>(8, 0);
    std::vector<int16_t> adjustB = std::vector<int16_t>(8, 0);
    int outputWidth = 16;
    int outputHeight = 4;
    std::vector<uint32_t> out = std::vector<uint32_t>(16 * 4, kUntouched);

    int Run(float position, float weightDisplay, int mode, int smooth)
    {
        return MP_UI_previewSequenceBlend(4, 2, a.data(), weightA.data(), adjustA.data(), b.data(), position,
                                          weightDisplay, weightB.data(), adjustB.data(), outputWidth, outputHeight,
                                          out.data(), mode, smooth);
    }
};

TEST(SequenceBlend, SwitchesAtHalfWithoutTheSmoothFlag)
{
    struct SCase
    {
        float position;
        int smooth;
        int r, g, b; // every output pixel; frame A is (0x80, 0x40, 0x20), frame B (0x10, 0xF0, 0x60)
    };
    const SCase cases[] = {
        {0.0f, 0, 0x80, 0x40, 0x20},
        {0.49f, 0, 0x80, 0x40, 0x20},
        {0.5f, 0, 0x10, 0xF0, 0x60},
        {1.0f, 0, 0x10, 0xF0, 0x60},
        // smooth: f = 64, c = (64 B + 192 A) >> 8
        {0.25f, 1, 100, 108, 48},
        // smooth: f = 128
        {0.5f, 1, 72, 152, 64},
        {NAN, 1, 0x80, 0x40, 0x20},
        {NAN, 0, 0x80, 0x40, 0x20},
    };
    for (const SCase &k : cases) {
        SSequence seq;
        seq.a.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 0x8000 : c == 1 ? 0x4000 : 0x2000); });
        seq.b.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 0x1000 : c == 1 ? 0xF000 : 0x6000); });
        // Brightness mode with the weight display at 0 shows the blended colour.
        ASSERT_EQ(seq.Run(k.position, 0.0f, 1, k.smooth), 0);
        for (uint32_t p : seq.out)
            ASSERT_EQ(p, Argb(k.r, k.g, k.b)) << "position " << k.position << " smooth " << k.smooth;
    }
}

TEST(SequenceBlend, WeightShowsAsTransparencyOrBrightness)
{
    struct SCase
    {
        int mode;
        float weightDisplay;
        uint16_t value;   // every channel of frame A (the blend shows A only)
        uint16_t weight;  // weight of every pixel
        int16_t adjust;   // adjustment of every pixel
        int16_t entry;    // manual-weight table entry of that adjustment
        int x;            // output pixel (x, 0)
        int r, g, b;      // worked out by hand with background 0x405060
    };
    const SCase cases[] = {
        // h = 128: full checker cell ...
        {0, 1.0f, 32768, 32768, 0, 0, 0, 96, 104, 112},
        // ... and half cell from column 8 on
        {0, 1.0f, 32768, 32768, 0, 0, 8, 80, 84, 88},
        // the adjustment adds twice its table entry
        {0, 1.0f, 32768, 0, 100, 16384, 0, 96, 104, 112},
        // a combined weight below 0 counts as 0: the checker cell alone
        {0, 1.0f, 32768, 30000, -7, -20000, 0, 64, 80, 96},
        // a combined weight far above 1 is held to white
        {0, 1.0f, 65535, 65535, 9, 32767, 0, 255, 255, 255},
        // the weight display at 0 shows the colour itself
        {0, 0.0f, 32768, 32768, 0, 0, 0, 128, 128, 128},
        // brightness: h = 255, m = 382
        {1, 1.0f, 32768, 65535, 0, 0, 0, 190, 190, 190},
        {1, 1.0f, 32768, 0, 0, 0, 0, 0, 0, 0},
        // mode 2: transparency on the left half, brightness on the right
        {2, 1.0f, 32768, 32768, 0, 0, 0, 96, 104, 112},
        {2, 1.0f, 32768, 65535, 0, 0, 8, 190, 190, 190},
    };
    for (const SCase &k : cases) {
        CSequenceStateGuard state;
        MP_UI_SetBackgroundColor(0x405060);
        MP_mwtemp_table[k.adjust + 32768] = k.entry;
        SSequence seq;
        std::fill(seq.a.pixels.begin(), seq.a.pixels.end(), k.value);
        std::fill(seq.weightA.begin(), seq.weightA.end(), k.weight);
        std::fill(seq.adjustA.begin(), seq.adjustA.end(), k.adjust);
        ASSERT_EQ(seq.Run(0.0f, k.weightDisplay, k.mode, 0), 0);
        EXPECT_EQ(seq.out[k.x], Argb(k.r, k.g, k.b)) << "mode " << k.mode << " weight " << k.weight << " x " << k.x;
    }
}

TEST(SequenceBlend, NearestSourcePixel)
{
    SSequence seq;
    seq.outputWidth = 8;
    seq.a.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x << 12 : c == 1 ? y << 12 : 0); });
    ASSERT_EQ(seq.Run(0.2f, 0.0f, 1, 0), 0);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(seq.out[j * 8 + k], Argb((k * 4 / 8) << 4, (j * 2 / 4) << 4, 0)) << k << "," << j;
    for (int k = 8 * 4; k < 16 * 4; ++k)
        ASSERT_EQ(seq.out[k], kUntouched);
}

TEST(SequenceBlend, NullPointersGiveMinusTwo)
{
    for (int missing = 0; missing < 7; ++missing) {
        SSequence seq;
        const uint16_t *frames[2] = {seq.a.data(), seq.b.data()};
        const uint16_t *weights[2] = {seq.weightA.data(), seq.weightB.data()};
        const int16_t *adjusts[2] = {seq.adjustA.data(), seq.adjustB.data()};
        uint32_t *target = seq.out.data();
        switch (missing) {
        case 0: frames[0] = nullptr; break;
        case 1: frames[1] = nullptr; break;
        case 2: weights[0] = nullptr; break;
        case 3: weights[1] = nullptr; break;
        case 4: adjusts[0] = nullptr; break;
        case 5: adjusts[1] = nullptr; break;
        default: target = nullptr; break;
        }
        EXPECT_EQ(MP_UI_previewSequenceBlend(4, 2, frames[0], weights[0], adjusts[0], frames[1], 0.5f, 0.5f,
                                             weights[1], adjusts[1], 16, 4, target, 0, 1),
                  -2)
            << missing;
        EXPECT_EQ(seq.out, std::vector<uint32_t>(16 * 4, kUntouched));
    }
    SSequence seq;
    EXPECT_EQ(MP_UI_previewSequenceBlend(4, 2, seq.a.data(), seq.weightA.data(), seq.adjustA.data(), seq.b.data(),
                                         0.5f, 0.5f, seq.weightB.data(), seq.adjustB.data(), 0, 4, seq.out.data(), 0,
                                         1),
              0);
    EXPECT_EQ(seq.out, std::vector<uint32_t>(16 * 4, kUntouched));
}

TEST(SequenceBlend, ThreadCountDoesNotChangeThePicture)
{
    const CPicture a = RandomPicture(31, 19, 4);
    const CPicture b = RandomPicture(31, 19, 6);
    std::vector<uint16_t> wa(31 * 19), wb(31 * 19);
    std::vector<int16_t> ea(31 * 19), eb(31 * 19);
    std::mt19937 random(8);
    for (size_t i = 0; i < wa.size(); ++i) {
        wa[i] = static_cast<uint16_t>(random());
        wb[i] = static_cast<uint16_t>(random());
        ea[i] = static_cast<int16_t>(random());
        eb[i] = static_cast<int16_t>(random());
    }
    for (int mode = 0; mode < 3; ++mode) {
        ExpectThreadCountIndependent([&] {
            std::vector<uint32_t> out(77 * 45, kUntouched);
            MP_UI_previewSequenceBlend(31, 19, a.data(), wa.data(), ea.data(), b.data(), 0.4f, 0.7f, wb.data(),
                                       eb.data(), 77, 45, out.data(), mode, 1);
            return out;
        });
    }
}

// ---------------------------------------------------------------------------
// Sequence timeline

constexpr int kStripGrey = 0x2E;

// Whether strip pixel (x, y) of a strip stripHeight high is covered by the
// perforation (grey whatever lies beneath).
bool Perforated(int x, int y, int stripHeight)
{
    const int d = std::min(y, stripHeight - 1 - y);
    if (d > 6)
        return false;
    const bool hole = d >= 3 && d <= 5 && (x & 7) >= 2 && (x & 7) <= 5;
    return !hole;
}

CPicture ConstantFrame(int w, int h, uint16_t r, uint16_t g, uint16_t b)
{
    CPicture p(w, h);
    p.fill([&](int, int, int c) { return c == 0 ? r : c == 1 ? g : b; });
    return p;
}

TEST(SequenceTimeline, OneFrameFillsEveryThumbnail)
{
    const CPicture frame = ConstantFrame(4, 2, 0x9000, 0x5000, 0x1000);
    const uint16_t *frames[] = {frame.data()};
    for (const int smooth : {0, 1}) {
        // Thumbnails 4 x 16 / 2 = 32 wide, 100 / 32 = 3 of them, at columns
        // 0, 34 and 68.
        std::vector<uint32_t> strip(100 * 16, kUntouched);
        ASSERT_EQ(MP_UI_previewSequenceTimeline(4, 2, 100, 16, 1, frames, strip.data(), smooth), 0);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 100; ++x) {
                const bool thumb = x < 32 || (x >= 34 && x < 66) || x >= 68;
                const uint32_t beneath = thumb ? Argb(0x90, 0x50, 0x10) : Grey(kStripGrey);
                const uint32_t expected = Perforated(x, y, 16) ? Grey(kStripGrey) : beneath;
                ASSERT_EQ(strip[y * 100 + x], expected) << "smooth " << smooth << " at " << x << "," << y;
            }
        }
    }
}

TEST(SequenceTimeline, NarrowerThanOneThumbnailDrawsOneAtColumnZero)
{
    // A 32 x 16 frame makes a thumbnail of 32 x 16, a copy of the frame; the
    // strip of 20 columns shows its first 20.
    CPicture frame(32, 16);
    frame.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x << 11 : c == 1 ? y << 12 : 0x7700); });
    const uint16_t *frames[] = {frame.data()};
    std::vector<uint32_t> strip(20 * 16, kUntouched);
    ASSERT_EQ(MP_UI_previewSequenceTimeline(32, 16, 20, 16, 1, frames, strip.data(), 0), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(strip[y * 20 + x], Perforated(x, y, 16) ? Grey(kStripGrey) : Argb(x << 3, y << 4, 0x77))
                << x << "," << y;
}

TEST(SequenceTimeline, ThumbnailsFollowTheirPositions)
{
    struct SCase
    {
        int smooth;
        int red[3]; // red of the three thumbnails, worked out by hand
    };
    // Frames with red 0x10, 0x90 and 0x50. Thumbnails at 0, 34, 68 show
    // frames v x 3 / 100 = 0, 1, 2; smooth: w = v x 2 / 100 = 0, 0.68, 1.36
    // mixes frames 0 and 1 by 174, then frames 1 and 2 by 92.
    const SCase cases[] = {{0, {0x10, 0x90, 0x50}}, {1, {0x10, 103, 121}}};
    const CPicture f0 = ConstantFrame(4, 2, 0x1000, 0, 0);
    const CPicture f1 = ConstantFrame(4, 2, 0x9000, 0, 0);
    const CPicture f2 = ConstantFrame(4, 2, 0x5000, 0, 0);
    const uint16_t *frames[] = {f0.data(), f1.data(), f2.data()};
    for (const SCase &k : cases) {
        std::vector<uint32_t> strip(100 * 16, kUntouched);
        ASSERT_EQ(MP_UI_previewSequenceTimeline(4, 2, 100, 16, 3, frames, strip.data(), k.smooth), 0);
        const int starts[3] = {0, 34, 68};
        for (int t = 0; t < 3; ++t)
            for (int x = starts[t]; x < starts[t] + 32; ++x)
                ASSERT_EQ(strip[8 * 100 + x], Argb(k.red[t], 0, 0)) << "smooth " << k.smooth << " column " << x;
    }
}

TEST(SequenceTimeline, NoFramesBadInputAndMissingBuffers)
{
    const CPicture frame = ConstantFrame(4, 2, 0x9000, 0x5000, 0x1000);
    const uint16_t *frames[] = {frame.data(), nullptr};
    std::vector<uint32_t> strip(40 * 16, kUntouched);
    const std::vector<uint32_t> untouched = strip;
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 0, frames, strip.data(), 0), 0);
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 1, frames, nullptr, 0), -2);
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 1, nullptr, strip.data(), 0), -2);
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 2, frames, strip.data(), 0), -2);
    EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 0, 40, 16, 1, frames, strip.data(), 0), 0);
    EXPECT_EQ(strip, untouched);
    {
        struct SRefusalReset
        {
            ~SRefusalReset() { MP_SetAllocationRefusal(nullptr); }
        } reset;
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(MP_UI_previewSequenceTimeline(4, 2, 40, 16, 1, frames, strip.data(), 0), -1);
    }
    EXPECT_EQ(strip, untouched);

    // A frame far taller than wide: thumbnails of at least one column, one
    // per strip column.
    const CPicture thin = ConstantFrame(1, 100, 0x3000, 0x3000, 0x3000);
    const uint16_t *thinFrames[] = {thin.data()};
    std::vector<uint32_t> narrow(10 * 16, kUntouched);
    ASSERT_EQ(MP_UI_previewSequenceTimeline(1, 100, 10, 16, 1, thinFrames, narrow.data(), 1), 0);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(narrow[8 * 10 + x], Grey(0x30)) << x;
}

} // namespace
