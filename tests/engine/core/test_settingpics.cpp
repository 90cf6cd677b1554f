/*
 * Paints small ARGB pictures with the settings painters (compare magnifier, style colour field,
 * temperature strip, option curves and shapes) and compares them pixel by pixel with expected
 * colours. Each test fills a CArgb with a sentinel, calls a painter on it, then checks the return
 * value, the drawn pixels and often the padding beyond the width. Most expected values are
 * recomputed here from short formulas, while the temperature strip and the sigmoid curve take
 * theirs from the engine's own functions. The theme colours are global state, so tests that depend
 * on them use the SettingPictures fixture, which sets fixed colours and puts the old ones back.
 */
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/series/MP_calc_merge.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using testsupport::Argb;
using testsupport::CPicture;

// Alpha is 0x01 here, while the painters write 0xFF, so an untouched pixel can't be mistaken for a
// drawn one.
constexpr uint32_t kSentinelArgb = 0x01020304u;
constexpr uint32_t kDarkGrey = 0xFF2E2E2Eu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Truncates instead of rounding: 0.5 gives 127.5 and so 127. Expected values have to use the same
// conversion to match exactly.
int Byte(float v) { return static_cast<int>(255.0f * v); }
// Halves all three channels in one shift. The mask 0x7F7F7F clears the bit that each channel would
// otherwise pass down into the top of its neighbour, and alpha is set to opaque again.
uint32_t HalfDim(uint32_t p) { return 0xFF000000u | ((p >> 1) & 0x7F7F7Fu); }
uint32_t HalfBlend(uint32_t p, uint32_t line)
{
    // Both colours are halved before they are added, so a channel reaches at most 0x7F + 0x7F =
    // 0xFE and can't carry into the next one. The price is that the low bit of each input is lost.
    return 0xFF000000u | (((p >> 1) & 0x7F7F7Fu) + ((line >> 1) & 0x7F7F7Fu));
}

// A picture of pictureWidth x pictureHeight ARGB values with a pitch.
struct CArgb
{
    // The buffer holds pitch x height values, so p has to be at least w. The columns from w to p -
    // 1 are padding that a painter must leave at the sentinel.
    CArgb(int w, int h, int p, uint32_t value = kSentinelArgb)
        : width(w), height(h), pitch(p), pixels(static_cast<size_t>(p) * h, value)
    {
    }
    // Steps by pitch, not width, and checks no bounds. An x from width to pitch - 1 is allowed and
    // reads the padding of that row.
    uint32_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * pitch + x]; }
    uint32_t *data() { return pixels.data(); }
    int width, height, pitch;
    std::vector<uint32_t> pixels;
};

// Keeps the theme colours a test changes.
class SettingPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old colours have to be read before the two setters below overwrite them, as TearDown
        // puts back exactly these values.
        m_background = MP_UI_GetBackgroundColor();
        m_line = MP_UI_GetLineColor(1);
        MP_UI_SetBackgroundColor(0x123456);
        MP_UI_SetLineColor(0x204060);
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the changed theme
    // colours don't leak into later tests.
    void TearDown() override
    {
        MP_UI_SetBackgroundColor(m_background);
        MP_UI_SetLineColor(m_line);
    }

    // The line colour 0x204060 one and a half and three times as bright.
    static constexpr uint32_t kLine2 = 0xFF306090u;
    // Three times 0x20, 0x40 and 0x60 is 0x60, 0xC0 and 0x120; the last is limited to 0xFF. The
    // blue channel therefore also covers the clamping.
    static constexpr uint32_t kLine3 = 0xFF60C0FFu;
    static constexpr uint32_t kBackground = 0xFF123456u;

private:
    int m_background = 0;
    int m_line = 0;
};

using SettingPicturesRadar = SettingPictures;
using SettingPicturesSigmoid = SettingPictures;

// ---------------------------------------------------------------------------
// Radar magnifier

TEST_F(SettingPicturesRadar, ClearShowsTheBackgroundAndTheCentreColumn)
{
    // A width of 9 in a pitch of 11 leaves columns 9 and 10 as padding, and the centre column is 9
    // / 2 = 4.
    CArgb view(9, 4, 11);
    ASSERT_EQ(MP_UI_argb_clearRadarCompare(view.data(), 9, 4, 11), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 11; ++x) {
            const uint32_t expected = x == 4 ? HalfBlend(kBackground, kLine2) : x < 9 ? kBackground : kSentinelArgb;
            EXPECT_EQ(view.at(x, y), expected) << x << "," << y;
        }
    }
    // Pins HalfBlend itself to worked numbers: red 0x09 + 0x18 = 0x21, green 0x1A + 0x30 = 0x4A,
    // blue 0x2B + 0x48 = 0x73.
    EXPECT_EQ(HalfBlend(kBackground, kLine2), Argb(0x21, 0x4A, 0x73));
    EXPECT_EQ(MP_UI_argb_clearRadarCompare(nullptr, 9, 4, 9), -2);
    CArgb empty(4, 4, 4);
    // A pitch of 3 is smaller than the width of 4. The call still returns 0, but the next check
    // requires that not one pixel was written.
    EXPECT_EQ(MP_UI_argb_clearRadarCompare(empty.data(), 4, 4, 3), 0);
    EXPECT_EQ(empty.pixels, std::vector<uint32_t>(16, kSentinelArgb));
}

// Before: red = column, green = row; after the same with blue 0xFF.
void RadarPictures(CPicture &before, CPicture &after)
{
    // The coordinate goes into the high byte of the 16-bit channel, so the 8-bit view shows it
    // unchanged and a pixel's colour names its own source position. This works only for
    // coordinates below 256.
    before.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x << 8 : c == 1 ? y << 8 : 0); });
    after.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x << 8 : c == 1 ? y << 8 : 0xFF00); });
}

TEST_F(SettingPicturesRadar, WindowPositionsAndHalves)
{
    // The view of 20 x 10 shows a window of this picture at one source pixel per view pixel, so
    // the window can start at column 80 and row 40 at the latest in split mode.
    const int pw = 100, ph = 50;
    CPicture before(pw, ph), after(pw, ph);
    RadarPictures(before, after);
    // One view pixel inside, its expected source column and row, and which
    // picture it comes from.
    struct SProbe
    {
        int x, y, sourceX, sourceY;
        bool fromAfter;
    };
    struct SCase
    {
        const char *name;
        // Mode 0 lays one window across the view, with the before picture left of the centre and
        // the after picture right of it. Mode 1 shows the same source area twice, once in each
        // half.
        int mode;
        float x, y;
        std::vector<SProbe> probes;
    };
    // In the middle, split mode starts at column 0.5 x 100 - 10 = 40 and row 0.5 x 50 - 5 = 20, so
    // view pixel (2, 2) is source (42, 22). Side by side, each half is only 10 wide and starts at
    // 0.5 x 100 - 5 = 45, so view columns 3 and 13 both show source column 48. The probes keep
    // clear of the dimmed border and the centre column 10.
    const SCase cases[] = {
        {"split at the left edge", 0, 0.0f, 0.0f, {{3, 4, 3, 4, false}, {15, 4, 15, 4, true}, {1, 1, 1, 1, false}}},
        {"split at the right edge", 0, 1.0f, 1.0f, {{18, 8, 98, 48, true}, {9, 8, 89, 48, false}}},
        {"split in the middle", 0, 0.5f, 0.5f, {{2, 2, 42, 22, false}, {12, 2, 52, 22, true}}},
        {"side by side", 1, 0.5f, 0.5f, {{3, 4, 48, 24, false}, {13, 4, 48, 24, true}, {9, 1, 54, 21, false}}},
        {"side by side at the right edge", 1, 1.0f, 0.0f, {{8, 1, 98, 1, false}, {18, 1, 98, 1, true}}},
    };
    for (const SCase &c : cases) {
        CArgb view(20, 10, 20);
        ASSERT_EQ(MP_UI_argb_paintRadarCompare(view.data(), 20, 10, 20, pw, ph, c.x, c.y, before.data(),
                                               after.data(), c.mode, false),
                  0);
        for (const SProbe &p : c.probes)
            EXPECT_EQ(view.at(p.x, p.y), Argb(p.sourceX, p.sourceY, p.fromAfter ? 0xFF : 0))
                << c.name << " at " << p.x << "," << p.y;
    }
    // The last column of the right-edge window is the picture's last column
    // (dimmed as the view's border); its last row the picture's last row.
    CArgb view(20, 10, 20);
    MP_UI_argb_paintRadarCompare(view.data(), 20, 10, 20, pw, ph, 1.0f, 1.0f, before.data(), after.data(), 0,
                                 false);
    EXPECT_EQ(view.at(19, 5), HalfDim(Argb(99, 45, 0xFF)));
    EXPECT_EQ(view.at(3, 9), HalfDim(Argb(83, 49, 0)));
    // The corner belongs to the right column and to the bottom row, and each of them dims it once,
    // so it ends at a quarter of its brightness.
    EXPECT_EQ(view.at(19, 9), HalfDim(HalfDim(Argb(99, 49, 0xFF))));
}

TEST_F(SettingPicturesRadar, BorderCentreFrameAndOutside)
{
    // The pictures are smaller than the view, so the window starts at source (0, 0) and only view
    // pixels with x and y below 5 have a source.
    CPicture before(5, 5, 0x8000), after(5, 5, 0x4000);
    CArgb view(20, 10, 20);
    ASSERT_EQ(MP_UI_argb_paintRadarCompare(view.data(), 20, 10, 20, 5, 5, 0.5f, 0.5f, before.data(), after.data(),
                                           0, false),
              0);
    EXPECT_EQ(view.at(3, 3), Argb(0x80, 0x80, 0x80));
    EXPECT_EQ(view.at(7, 3), 0xFF000000u); // beyond the small picture
    EXPECT_EQ(view.at(3, 7), 0xFF000000u);
    EXPECT_EQ(view.at(0, 3), HalfDim(Argb(0x80, 0x80, 0x80)));
    EXPECT_EQ(view.at(0, 0), HalfDim(HalfDim(Argb(0x80, 0x80, 0x80))));
    EXPECT_EQ(view.at(10, 5), HalfBlend(0xFF000000u, kLine2));
    // Dimming black leaves black, so the centre line has the same value in the border row as at
    // row 5.
    EXPECT_EQ(view.at(10, 0), HalfBlend(HalfDim(0xFF000000u), kLine2));

    // The frame: dashes of 4 along a band of 3 pixels.
    CArgb framed(20, 10, 20);
    MP_UI_argb_paintRadarCompare(framed.data(), 20, 10, 20, 5, 5, 0.5f, 0.5f, before.data(), after.data(), 0, true);
    struct SCase
    {
        int x, y;
        bool dash;
    };
    // The dashes run diagonally: within the band, the cases fit a dash wherever (x + y) mod 8 is
    // below 4. (2, 1) gives 3 and is a dash, (3, 2) gives 5 and is not, and (17, 7) gives 24 mod 8
    // = 0 and is one again. (5, 5) gives 2 but lies inside the band of 3 pixels, so it shows the
    // picture.
    const SCase cases[] = {{0, 0, true},  {1, 1, true},  {2, 1, true},   {4, 0, false}, {3, 2, false}, {8, 0, true},
                           {19, 9, false}, {17, 7, true}, {16, 7, false}, {5, 5, false}, {2, 6, true},  {2, 5, false},
                           {11, 7, true},  {12, 9, false}, {12, 7, true},  {13, 7, false}};
    // Pixels without a dash are compared with the unframed view, which shows that the frame leaves
    // the picture, border and centre line beneath it as they were.
    for (const SCase &c : cases) {
        if (c.dash)
            EXPECT_EQ(framed.at(c.x, c.y), kLine3) << c.x << "," << c.y;
        else
            EXPECT_EQ(framed.at(c.x, c.y), view.at(c.x, c.y)) << c.x << "," << c.y;
    }

    // Another mode leaves the picture, only border and centre change.
    CArgb cleared(20, 10, 20);
    // The view is cleared first because mode 2 paints no picture. Pixel (4, 4) must therefore keep
    // the background, while (4, 0) in the border is dimmed.
    MP_UI_argb_clearRadarCompare(cleared.data(), 20, 10, 20);
    CArgb other = cleared;
    ASSERT_EQ(MP_UI_argb_paintRadarCompare(other.data(), 20, 10, 20, 5, 5, 0.5f, 0.5f, before.data(), after.data(),
                                           2, false),
              0);
    EXPECT_EQ(other.at(4, 4), kBackground);
    EXPECT_EQ(other.at(4, 0), HalfDim(kBackground));
    // Missing pictures show black.
    CArgb missing(20, 10, 20);
    // One missing picture is no error: the call returns 0 and its half turns black. Only a null
    // target gives -2.
    ASSERT_EQ(MP_UI_argb_paintRadarCompare(missing.data(), 20, 10, 20, 5, 5, 0.5f, 0.5f, nullptr, after.data(), 0,
                                           false),
              0);
    EXPECT_EQ(missing.at(3, 3), 0xFF000000u);
    EXPECT_EQ(MP_UI_argb_paintRadarCompare(nullptr, 20, 10, 20, 5, 5, 0.5f, 0.5f, before.data(), after.data(), 0,
                                           false),
              -2);
}

// ---------------------------------------------------------------------------
// Style colour field

// The field's colour at (column, row), straight from its keys.
uint32_t StyleColour(int column, int row, int w, int h, bool bright)
{
    // One row per channel, one column per hue key. The seventh key repeats the first, so the hue
    // closes its circle at the right edge.
    static const float keys[3][7] = {
        {100, 100, 54, 54, 54, 100, 100}, {54, 100, 100, 100, 54, 54, 54}, {54, 54, 54, 100, 100, 100, 54}};
    const float u = static_cast<float>(column) / w * 6.0f;
    // A column below w keeps u below 6 and k at 5 or less, so k + 1 stays inside the seven keys. A
    // column equal to w would read past the end of the row.
    const int k = static_cast<int>(u);
    const float f = u - k;
    // Going down, the key colour fades out with t while o adds grey up to 0.4, so the rows lose
    // saturation towards the bottom.
    const float t = 1.0f - static_cast<float>(row) / h;
    const float o = static_cast<float>(row) / h * 0.4f;
    int bytes[3];
    for (int c = 0; c < 3; ++c) {
        float v = (keys[c][k] * (1.0f - f) + keys[c][k + 1] * f) / 256.0f * t + o;
        // Keys are at most 100 / 256 = 0.39 and the grey share at most 0.4, so v is no more than
        // 0.4 before this and 0.76 after it. That is why the bytes need no clamp.
        if (bright)
            v *= 1.9f;
        bytes[c] = static_cast<int>(v * 255.0f);
    }
    return Argb(bytes[0], bytes[1], bytes[2]);
}

TEST(SettingPicturesStyle, FieldMarkerAndResult)
{
    for (const bool bright : {false, true}) {
        const int w = 35, h = 15;
        CArgb field(w, h, w + 2);
        // The marker centre is column 0.4 x 35 = 14 and row 0.5 x 15 = 7.5, cut to 7. The result
        // is the field colour at that spot without alpha, not the colour of the marker that covers
        // it.
        const int result = MP_UI_paintStyleColorSelect(field.data(), w, h, w + 2, bright, 0.4f, 0.5f);
        // Marker centre (14, 7).
        EXPECT_EQ(result, static_cast<int>(StyleColour(14, 7, w, h, bright) & 0xFFFFFF)) << bright;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w + 2; ++x) {
                const int dx = std::abs(x - 14), dy = std::abs(y - 7);
                uint32_t expected = x >= w ? kSentinelArgb : StyleColour(x, y, w, h, bright);
                // The marker is a square of 7 x 7 pixels: a dark ring one pixel wide around a
                // light area of 5 x 5.
                if (dx <= 3 && dy <= 3)
                    expected = (dx == 3 || dy == 3) ? 0xFF191919u : 0xFFE5E5E5u;
                EXPECT_EQ(field.at(x, y), expected) << x << "," << y << " bright " << bright;
            }
        }
    }
    // The top-left corner is the first key; hue runs across.
    EXPECT_EQ(StyleColour(0, 0, 35, 15, false), Argb(99, 53, 53));
}

TEST(SettingPicturesStyle, NoColourForBadArguments)
{
    struct SCase
    {
        const char *name;
        bool target;
        int height;
        float x, y;
    };
    // Each of these cases must give the fallback 0x5F5F5F. Positions are valid from 0 up to but
    // not including 1: x = 1 would be column 20 of a field whose last column is 19.
    const SCase cases[] = {
        {"null target", false, 10, 0.5f, 0.5f}, {"height 0", true, 0, 0.5f, 0.5f},
        {"x = 1", true, 10, 1.0f, 0.5f},        {"negative y", true, 10, 0.5f, -0.2f},
        {"not a number", true, 10, std::numeric_limits<float>::quiet_NaN(), 0.5f},
    };
    for (const SCase &c : cases) {
        CArgb field(20, 10, 20);
        EXPECT_EQ(MP_UI_paintStyleColorSelect(c.target ? field.data() : nullptr, 20, c.height, 20, false, c.x, c.y),
                  0x5F5F5F)
            << c.name;
    }
    // Without a position the field is drawn without a marker.
    CArgb unmarked(20, 10, 20);
    MP_UI_paintStyleColorSelect(unmarked.data(), 20, 10, 20, false, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(unmarked.at(x, y), StyleColour(x, y, 20, 10, false)) << x << "," << y;
    // Outside the field the marker is cut, the field is still drawn.
    CArgb field(20, 10, 20);
    // The marker centre falls on column 20, just right of the field, and on row 0. What remains is
    // the ring at column 17 and at row 3, and the light area from column 18 up to row 2.
    MP_UI_paintStyleColorSelect(field.data(), 20, 10, 20, false, 1.0f, 0.0f);
    EXPECT_EQ(field.at(17, 1), 0xFF191919u);
    EXPECT_EQ(field.at(19, 3), 0xFF191919u);
    EXPECT_EQ(field.at(18, 2), 0xFFE5E5E5u);
    EXPECT_EQ(field.at(0, 5), StyleColour(0, 5, 20, 10, false));
}

TEST(SettingPicturesStyle, NearestPositionAndTies)
{
    // Black is equally far from the three pure keys 0, 2 and 4 of the top
    // row (columns 0, 2 and 4 of six): the first in row order wins.
    float x = -1, y = -1;
    // Both outputs start at -1, so a call that wrote nothing would fail the checks. Lower rows
    // can't win, because the added grey takes them further from black.
    MP_UI_getStyleColorSelectPos(6, 4, 0x000000, false, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // A colour of the field comes back to its position.
    struct SCase
    {
        int column, row;
        bool bright;
    };
    const SCase cases[] = {{100, 30, false}, {250, 100, false}, {17, 140, true}, {349, 0, true}};
    for (const SCase &c : cases) {
        const int colour = static_cast<int>(StyleColour(c.column, c.row, 350, 150, c.bright) & 0xFFFFFF);
        MP_UI_getStyleColorSelectPos(350, 150, colour, c.bright, &x, &y);
        const int column = static_cast<int>(std::lround(x * 350));
        const int row = static_cast<int>(std::lround(y * 150));
        const uint32_t found = StyleColour(column, row, 350, 150, c.bright);
        // Colours are compared, not positions: about 58 columns share 46 levels between two keys,
        // so neighbouring positions can have the same bytes. Up to 3 levels of difference per
        // channel are accepted.
        for (const int shift : {16, 8, 0})
            EXPECT_LE(std::abs(static_cast<int>((found >> shift) & 0xFF) - ((colour >> shift) & 0xFF)), 3)
                << c.column << "," << c.row;
    }
    // An empty field gives the centre; a null output writes nothing.
    MP_UI_getStyleColorSelectPos(350, 0, 0x808080, false, &x, &y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    // The value 7 marks x as untouched. With one output null, the other one must not be written
    // either.
    x = 7.0f;
    MP_UI_getStyleColorSelectPos(350, 150, 0x808080, false, &x, nullptr);
    EXPECT_EQ(x, 7.0f);
}

// ---------------------------------------------------------------------------
// Colour temperature

TEST(SettingPicturesTemperature, KelvinToRGB)
{
    float r = 0, g = 0, b = 0;
    MP_UI_GetRGBFromTemperatur(&r, &g, &b, 6500.0f);
    EXPECT_NEAR(r, 1.0f, 1e-4f);
    EXPECT_NEAR(g, 0.99770f, 1e-4f);
    EXPECT_NEAR(b, 1.0f, 1e-4f);
    MP_UI_GetRGBFromTemperatur(&r, &g, &b, 1000.0f);
    // Red and blue are compared exactly here, as they sit at the limits 1 and 0 at this
    // temperature, while the values at 6,500 K get a tolerance.
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(SettingPicturesTemperature, StripWithMarker)
{
    enum EKind { Plain, Inverted, Light, Dark };
    struct SCase
    {
        float position;
        float expectedResult;
        std::vector<EKind> columns;
    };
    // The result is 1000 + position x 15500 and is not limited to the strip: 0.55 gives 9525 and
    // 1.2 gives 19600. The marker inverts column position x 10, lightens up to two columns to its
    // left and darkens up to two to its right. Positions from 1 upwards mark the last column, 9,
    // while a negative one marks nothing.
    const SCase cases[] = {
        {0.0f, 1000.0f, {Inverted, Dark, Dark, Plain, Plain, Plain, Plain, Plain, Plain, Plain}},
        {1.0f, 16500.0f, {Plain, Plain, Plain, Plain, Plain, Plain, Plain, Light, Light, Inverted}},
        {0.55f, 9525.0f, {Plain, Plain, Plain, Light, Light, Inverted, Dark, Dark, Plain, Plain}},
        {0.1f, 2550.0f, {Light, Inverted, Dark, Dark, Plain, Plain, Plain, Plain, Plain, Plain}},
        // A temperature left of the strip (automatic white balance, -1 K, on
        // a strip of 100 columns) marks no column.
        {-0.2f, -2100.0f, {Plain, Plain, Plain, Plain, Plain, Plain, Plain, Plain, Plain, Plain}},
        {1.2f, 19600.0f, {Plain, Plain, Plain, Plain, Plain, Plain, Plain, Light, Light, Inverted}},
    };
    for (const SCase &c : cases) {
        CArgb strip(10, 3, 12);
        EXPECT_FLOAT_EQ(MP_UI_paintColorTemperatur(strip.data(), 10, 3, 12, 1000.0f, 16500.0f, c.position),
                        c.expectedResult);
        for (int j = 0; j < 10; ++j) {
            float v[3];
            // The column number is divided by the width, not by the width less one, so the last
            // column stands for 1000 + 0.9 x 15500 = 14950 K and not for the end value.
            MP_UI_GetRGBFromTemperatur(&v[0], &v[1], &v[2], 1000.0f + j / 10.0f * 15500.0f);
            for (float &x : v) {
                // The marker changes the float channels before they are cut to bytes. A channel of
                // 1.0 becomes 0.0 inverted, 0.85 (216) light and 0.65 (165) dark.
                switch (c.columns[j]) {
                case Inverted:
                    x = 1.0f - x;
                    break;
                case Light:
                    x = (0.7f + x) * 0.5f;
                    break;
                case Dark:
                    x = (0.3f + x) * 0.5f;
                    break;
                case Plain:
                    break;
                }
            }
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(strip.at(j, y), Argb(Byte(v[0]), Byte(v[1]), Byte(v[2]))) << c.position << " column " << j;
        }
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(strip.at(10, y), kSentinelArgb);
    }
    // The first column at 1,000 K, inverted: red 0, blue full.
    CArgb strip(10, 1, 10);
    MP_UI_paintColorTemperatur(strip.data(), 10, 1, 10, 1000.0f, 16500.0f, 0.0f);
    // The mask leaves green out, so only the inverted red and blue are checked.
    EXPECT_EQ(strip.at(0, 0) & 0xFF00FFu, 0x0000FFu);
    EXPECT_EQ(MP_UI_paintColorTemperatur(nullptr, 10, 1, 10, 1000.0f, 16500.0f, 0.5f), -2.0f);
}

// ---------------------------------------------------------------------------
// Option pictures

TEST(SettingPicturesGreyCircle, WeightedGrey)
{
    CArgb circle(4, 4, 5);
    ASSERT_EQ(MP_UI_argb_paintColorCircleGreyscale(circle.data(), 4, 4, 5, 0.25f, 0.5f, 0.25f), 0);
    EXPECT_EQ(circle.at(2, 2), Argb(255, 255, 255));     // white centre
    // The weights give 0.25 x 0.5 + 0.5 x 0.25 + 0.25 x 0.25 = 0.3125, and 255 x 0.3125 = 79.7 is
    // cut to 79.
    EXPECT_EQ(circle.at(2, 1), Argb(79, 79, 79));        // (0.5, 0.25, 0.25): 0.3125
    EXPECT_EQ(circle.at(0, 0), Argb(0, 0, 0));
    EXPECT_EQ(circle.at(4, 0), kSentinelArgb);
    EXPECT_EQ(MP_UI_argb_paintColorCircleGreyscale(nullptr, 4, 4, 4, 0.3f, 0.3f, 0.3f), -2);
}

TEST(SettingPicturesSuperquadric, ShapesByExponent)
{
    // 21 x 21: centre column and axis row 10; each case names the white
    // columns of row 5 (d = 0.5).
    struct SCase
    {
        const char *name;
        float exponent;
        int first, last;
    };
    // The white run goes from 10 - int(hw) up to, but not including, 10 + int(hw). The ellipse
    // gives 10 - 9 = 1 to 18, the diamond 10 - 5 = 5 to 14, and the full half width of 10.5 gives
    // 0 to 19. Column 20 therefore stays grey even for the rectangle, which is also the shape
    // expected for an exponent of 0 or one that is not a number.
    const SCase cases[] = {
        {"ellipse", 1.0f, 1, 18},    // hw = 10.5 x sqrt(0.75) = 9.09
        {"diamond", 2.0f, 5, 14},    // hw = 10.5 x 0.5 = 5.25
        {"near a rectangle", 0.25f, 0, 19},
        {"rectangle", 0.0f, 0, 19},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 19},
    };
    for (const SCase &c : cases) {
        CArgb picture(21, 21, 21);
        ASSERT_EQ(MP_UI_argb_paintSuperquadricKernel(picture.data(), 21, 21, 21, c.exponent), 0);
        for (int x = 0; x < 21; ++x) {
            const bool white = (x >= c.first && x <= c.last) || x == 10;
            EXPECT_EQ(picture.at(x, 5), white ? kWhite : kDarkGrey) << c.name << " column " << x;
            // The axis row has the full half width whatever the exponent is, so it ends at column
            // 19 for all shapes.
            EXPECT_EQ(picture.at(x, 10), x <= 19 ? kWhite : kDarkGrey) << c.name << " axis " << x;
            EXPECT_EQ(picture.at(10, x), kWhite) << c.name << " centre column row " << x;
        }
    }
    // The tips: row 0 holds only the centre column for a real shape.
    CArgb ellipse(21, 21, 21);
    MP_UI_argb_paintSuperquadricKernel(ellipse.data(), 21, 21, 21, 1.0f);
    EXPECT_EQ(ellipse.at(9, 0), kDarkGrey);
    EXPECT_EQ(ellipse.at(10, 0), kWhite);
}

TEST(SettingPicturesSuperquadric, EmptyOrNullDrawsNothing)
{
    CArgb picture(8, 2, 8);
    // A size of zero counts as success and returns 0 with the buffer untouched, unlike the null
    // target below, which returns -2.
    EXPECT_EQ(MP_UI_argb_paintSuperquadricKernel(picture.data(), 8, 0, 8, 1.0f), 0);
    EXPECT_EQ(MP_UI_argb_paintSuperquadricKernel(picture.data(), 0, 2, 8, 1.0f), 0);
    EXPECT_EQ(picture.pixels, std::vector<uint32_t>(16, kSentinelArgb));
    EXPECT_EQ(MP_UI_argb_paintSuperquadricKernel(nullptr, 8, 2, 8, 1.0f), -2);
    // One row: the axis row itself, at full width (columns 0..7 of 9).
    CArgb row(9, 1, 9);
    ASSERT_EQ(MP_UI_argb_paintSuperquadricKernel(row.data(), 9, 1, 9, 1.0f), 0);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(row.at(x, 0), x <= 7 ? kWhite : kDarkGrey) << x;
}

TEST(SettingPicturesLatitude, CurveFilledToTheBottom)
{
    CArgb picture(8, 8, 9);
    ASSERT_EQ(MP_UI_argb_paintOptimizeLatitudeExponent(picture.data(), 8, 8, 9, 2.0f), 0);
    for (int x = 0; x < 8; ++x) {
        const float u = x / 8.0f;
        // Row 0 is the top, so the curve value is turned over. For x = 4, u is 0.5 and top is (1 -
        // 0.25) x 8 = 6; for x = 0, top is 8 and the column stays grey throughout.
        const int top = static_cast<int>((1.0f - u * u) * 8.0f);
        for (int y = 0; y < 8; ++y) {
            const uint32_t expected = y >= top ? Argb(Byte(u), Byte(u), Byte(u)) : kDarkGrey;
            EXPECT_EQ(picture.at(x, y), expected) << x << "," << y;
        }
        // The picture is as high as it is wide, so x also serves as the row number here and the
        // loop covers the padding column in all 8 rows.
        EXPECT_EQ(picture.at(8, x), kSentinelArgb);
    }
    EXPECT_EQ(picture.at(4, 6), Argb(127, 127, 127)); // u = 0.5 from row 6
    EXPECT_EQ(picture.at(4, 5), kDarkGrey);
    // A negative exponent puts the curve above the picture: every column is
    // filled from the top.
    CArgb odd(8, 8, 8);
    // With exponent -1, u = 0.5 gives a curve value of 2 and a top of (1 - 2) x 8 = -8, which has
    // to be limited to row 0.
    ASSERT_EQ(MP_UI_argb_paintOptimizeLatitudeExponent(odd.data(), 8, 8, 8, -1.0f), 0);
    EXPECT_EQ(odd.at(0, 0), Argb(0, 0, 0));
    EXPECT_EQ(odd.at(4, 0), Argb(127, 127, 127));
    EXPECT_EQ(MP_UI_argb_paintOptimizeLatitudeExponent(nullptr, 8, 8, 8, 1.0f), -2);
}

TEST_F(SettingPicturesSigmoid, CurveOverGrid)
{
    const int w = 41, h = 21;
    for (const float contrast : {0.0f, 0.5f, 0.9f}) {
        CArgb picture(w, h, w);
        ASSERT_EQ(MP_UI_argb_paintHDRsigmoidCurve(picture.data(), w, h, w, contrast), 0);
        float s = 0, k = 0, lo = 0, hi = 0;
        // The expected curve comes from the same engine functions that define the sigmoid, so this
        // test covers how the curve is placed and filled, not its formula.
        MP_calcHDRSigmoidCoefficients(&s, &k, &lo, &hi, contrast);
        for (int j = 0; j < w; ++j) {
            // The curve divides by w - 1 to reach 1 in the last column, but the grey below divides
            // by w, so that column gets 40 / 41 and byte 248, not 255.
            const float v = MP_calcHDRSigmoid(j / static_cast<float>(w - 1), s, k, lo, hi) * h;
            const int top = std::clamp(h - static_cast<int>(v), 0, h);
            const uint32_t grey = Argb(Byte(j / static_cast<float>(w)), Byte(j / static_cast<float>(w)),
                                       Byte(j / static_cast<float>(w)));
            for (int y = top; y < h; ++y)
                EXPECT_EQ(picture.at(j, y), grey) << contrast << " at " << j << "," << y;
            // Only the pixel right above the filled part is checked for grid or background. When
            // the curve reaches the top there is none, and top - 1 would be row -1.
            if (top > 0) {
                // The grid is dotted: its rows show only in even columns, and its columns only in
                // even rows.
                const bool gridRow = (top - 1) % 5 == 0 && j % 2 == 0; // rows 20, 15, 10, 5, 0
                const bool gridColumn = (j == 0 || j == 10 || j == 20 || j == 30 || j == 40) && (top - 1) % 2 == 0;
                EXPECT_EQ(picture.at(j, top - 1), gridRow || gridColumn ? 0xFF808080u : kBackground)
                    << contrast << " at " << j;
            }
        }
        // The curve runs from the bottom-left to the top-right corner.
        EXPECT_EQ(picture.at(0, h - 1), 0xFF808080u);
        EXPECT_EQ(picture.at(w - 1, 0), Argb(Byte(40.0f / 41), Byte(40.0f / 41), Byte(40.0f / 41)));
        // Row 0 is a grid row, but column 1 is odd and falls in a gap between the dots.
        EXPECT_EQ(picture.at(1, 0), kBackground);
        EXPECT_EQ(picture.at(0, 0), 0xFF808080u);
    }
    CArgb picture(w, h, w);
    EXPECT_EQ(MP_UI_argb_paintHDRsigmoidCurve(picture.data(), w, h, w, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(MP_UI_argb_paintHDRsigmoidCurve(nullptr, w, h, w, 0.5f), -2);
}

TEST_F(SettingPictures, ValuesThatAreNotNumbersOrHuge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CPicture before(8, 8, 0x8000), after(8, 8, 0x4000);
    for (const float v : {nan, inf, -inf, 1e30f, -1e30f}) {
        // All painters draw into this one picture in turn, so the check at the end sees what they
        // leave together. A pixel that none of them wrote would still have the sentinel's alpha of
        // 0x01.
        CArgb picture(12, 9, 12);
        EXPECT_EQ(MP_UI_argb_paintRadarCompare(picture.data(), 12, 9, 12, 8, 8, v, v, before.data(), after.data(), 0,
                                               true),
                  0);
        EXPECT_EQ(MP_UI_argb_paintRadarCompare(picture.data(), 12, 9, 12, 8, 8, v, -v, before.data(), after.data(),
                                               1, false),
                  0);
        // The returned colour and temperatures are not checked here for these inputs; the calls
        // only have to come back and leave opaque pixels.
        MP_UI_paintStyleColorSelect(picture.data(), 12, 9, 12, true, v, 0.5f);
        float x = 0, y = 0;
        MP_UI_getStyleColorSelectPos(12, 9, 0x808080, false, &x, &y);
        MP_UI_paintColorTemperatur(picture.data(), 12, 9, 12, v, 16500.0f, v);
        MP_UI_paintColorTemperatur(picture.data(), 12, 9, 12, 1000.0f, v, 0.5f);
        EXPECT_EQ(MP_UI_argb_paintColorCircleGreyscale(picture.data(), 12, 9, 12, v, 0.5f, -v), 0);
        EXPECT_EQ(MP_UI_argb_paintSuperquadricKernel(picture.data(), 12, 9, 12, v), 0);
        EXPECT_EQ(MP_UI_argb_paintOptimizeLatitudeExponent(picture.data(), 12, 9, 12, v), 0);
        EXPECT_EQ(MP_UI_argb_paintHDRsigmoidCurve(picture.data(), 12, 9, 12, v), 0);
        // Every pixel drawn is opaque.
        for (int row = 0; row < 9; ++row)
            for (int column = 0; column < 12; ++column)
                EXPECT_EQ(picture.at(column, row) >> 24, 0xFFu) << v;
    }
}

} // namespace
