/*
 * Checks the pixel renderers behind the previews: colour and weight-map previews, the pixel
 * magnifier, the compare view with its luminance bar, and the geometry view. The tests build small
 * 16-bit RGB pictures or plain weight arrays, render them into a 32-bit ARGB buffer and compare
 * pixels with values worked out by hand or by a second formula. Buffers start filled with a marker
 * colour, so pixels that a call must leave alone can be told from those it wrote. Display
 * settings, lookup tables and the allocation hook are global to the engine, so a test that changes
 * them sets them before rendering and puts them back afterwards.
 */
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_params.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::Argb;
using testsupport::CPicture;
using testsupport::kUntouchedArgb;

// The setting holds plain RGB while rendered pixels carry an alpha byte, so the same colour is
// kept in two forms. Change both together, or the background checks of the compare and geometry
// views fail.
constexpr int kBackground = 0x112233;
constexpr uint32_t kBackgroundArgb = 0xFF112233u;

uint32_t Grey(int v) { return Argb(v, v, v); }

// Restores the display settings the renderers read.
class CViewSettingsGuard
{
public:
    // The initialiser list reads the current values before the body overwrites them, so that order
    // must stay. Clipping marks and calculating mode go to 0, because either one would change what
    // the renderers return or draw. Gamma is saved but not set: a test that depends on it must
    // choose its own value after creating the guard.
    CViewSettingsGuard()
        : m_limit(MP_UI_GetLimitPixelMode()), m_gamma(MP_UI_GetHDRGammaValue()),
          m_background(MP_UI_GetBackgroundColor()), m_calculating(MP_UI_GetIsCalculatingMode())
    {
        MP_UI_SetLimitPixelMode(0);
        MP_UI_SetBackgroundColor(kBackground);
        MP_UI_SetIsCalculatingMode(0);
    }
    // Runs on every way out of a test, including the early return of a failed ASSERT, so one
    // failure does not change the settings for the tests after it. Gamma is written back too,
    // although the constructor leaves it as it was.
    ~CViewSettingsGuard()
    {
        MP_UI_SetLimitPixelMode(m_limit);
        MP_UI_SetHDRGammaValue(m_gamma);
        MP_UI_SetBackgroundColor(m_background);
        MP_UI_SetIsCalculatingMode(m_calculating);
    }
    // A copy would write the saved values back a second time, at the end of its own life and
    // possibly in the middle of a test.
    CViewSettingsGuard(const CViewSettingsGuard &) = delete;
    CViewSettingsGuard &operator=(const CViewSettingsGuard &) = delete;

private:
    int m_limit;
    float m_gamma;
    int m_background;
    int m_calculating;
};

// Gives every pixel the same three raw 16-bit channels. With one colour everywhere, a test can
// check what a renderer does with a level without caring which source pixel it picked.
CPicture Uniform(int w, int h, uint16_t r, uint16_t g, uint16_t b)
{
    CPicture p(w, h);
    p.fill([&](int, int, int c) { return c == 0 ? r : (c == 1 ? g : b); });
    return p;
}

// The fixed seed makes the picture repeatable from run to run, and the range 0 to 65535 covers
// every value a channel can hold. Different seeds give the two pictures of a comparison different
// content.
CPicture RandomPicture(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, 65535);
    CPicture p(w, h);
    for (auto &v : p.pixels)
        v = static_cast<uint16_t>(dist(rng));
    return p;
}

// ---------------------------------------------------------------------------
// Colour previews

TEST(PreviewViewsColour, ClippingMarksFollowTheSumOfTheChannels)
{
    // The marks go by s = R + 2G + B. The borders lie close to the cases: 4 * 8,191 = 32,764 is
    // still marked dark, 4 * 8,192 = 32,768 is not. Unmarked pixels show the grey s >> 10, so 4 *
    // 32,768 = 131,072 gives 128, while pure green with 131,070 gives 127.
    CViewSettingsGuard settings;
    MP_UI_SetLimitPixelMode(1);
    struct SCase
    {
        uint16_t r, g, b;
        uint32_t expected;
    };
    const SCase cases[] = {
        {65535, 65535, 65535, Argb(255, 0, 0)}, // white: red
        {0, 0, 0, Argb(0, 0, 255)},             // black: blue
        {32768, 32768, 32768, Grey(128)},       // mid grey stays grey
        {57344, 57344, 57344, Argb(255, 255, 0)}, // just bright enough: yellow
        {8191, 8191, 8191, Argb(255, 0, 255)},  // just dark enough: magenta
        {8192, 8192, 8192, Grey(32)},           // just above the dark marks
        {0, 65535, 0, Grey(127)},               // s = 131,070: green counts twice
    };
    for (const SCase &c : cases) {
        const CPicture source = Uniform(2, 2, c.r, c.g, c.b);
        std::vector<uint32_t> target(4, kUntouchedArgb);
        // The gamma flag does not matter while the marks are on.
        for (int gammaFlag : {0, 1}) {
            // After the gamma flag come the target's width, height and pitch, the source's width
            // and height, and the source region as x0, y0, x1, y1. Here region, source and target
            // are all 2 x 2, so each pixel maps to itself.
            ASSERT_EQ(MP_UI_previewColor(source.data(), target.data(), gammaFlag, 2, 2, 2, 2, 2, 0, 0, 2, 2), 0);
            for (uint32_t v : target)
                EXPECT_EQ(v, c.expected) << c.r << "," << c.g << "," << c.b;
        }
    }
}

TEST(PreviewViewsColour, GammaTableOrHighBytes)
{
    CViewSettingsGuard settings;
    MP_UI_SetHDRGammaValue(2.2f);
    CPicture source(4, 1);
    const uint16_t values[4] = {0, 1000, 32768, 65533};
    // Adding the channel index makes the three channels differ, so swapped channels would show
    // wherever the high bytes differ. The largest start value is 65533, which with c = 2 reaches
    // exactly 65535 and does not wrap.
    source.fill([&](int x, int, int c) { return static_cast<uint16_t>(values[x] + c); });

    std::vector<uint32_t> gamma(4, kUntouchedArgb);
    std::vector<uint32_t> plain(4, kUntouchedArgb);
    std::vector<uint32_t> simple(4, kUntouchedArgb);
    ASSERT_EQ(MP_UI_previewColor(source.data(), gamma.data(), 1, 4, 1, 4, 4, 1, 0, 0, 4, 1), 0);
    // Both ends of the gamma table must map to themselves, or black and white would shift with the
    // gamma value. They are read after the gamma preview has run with 2.2.
    EXPECT_EQ(MP_itemp_table[0], 0);
    EXPECT_EQ(MP_itemp_table[65535], 65535);
    ASSERT_EQ(MP_UI_previewColor(source.data(), plain.data(), 0, 4, 1, 4, 4, 1, 0, 0, 4, 1), 0);
    // The plain preview shows high bytes even when the clipping marks are on.
    MP_UI_SetLimitPixelMode(1);
    ASSERT_EQ(MP_UI_previewColorSimple(source.data(), simple.data(), 4, 1, 4, 4, 1, 0, 0, 4, 1), 0);

    for (int x = 0; x < 4; ++x) {
        int g[3];
        int h[3];
        for (int c = 0; c < 3; ++c) {
            const int v = values[x] + c;
            // Repeats the gamma curve in float and cuts to an integer before taking the high byte.
            // Keep the float arithmetic and the truncation: rounding or double precision could
            // move a value across a multiple of 256 and change the expected byte.
            g[c] = (v == 0 ? 0 : static_cast<int>(std::pow(static_cast<float>(v) / 65535.0f, 2.2f) * 65535.0f)) >> 8;
            h[c] = v >> 8;
        }
        EXPECT_EQ(gamma[x], Argb(g[0], g[1], g[2])) << x;
        EXPECT_EQ(plain[x], Argb(h[0], h[1], h[2])) << x;
        EXPECT_EQ(simple[x], Argb(h[0], h[1], h[2])) << x;
    }
    EXPECT_EQ(gamma[2], Argb(55, 55, 55)); // (32768 / 65535)^2.2 * 65535 = 14,263
}

TEST(PreviewViewsColour, NearestPixelSteppingAndPitch)
{
    CViewSettingsGuard settings;
    // Pixel (x, y) holds x * 256 in red and y * 256 in green.
    CPicture source(7, 5);
    // Each channel holds a coordinate times 256, so its high byte in the rendered pixel is the
    // column or row that was sampled. The expected colours below can then be read as source
    // positions.
    source.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? x * 256 : (c == 1 ? y * 256 : 0)); });
    // Rows are 6 pixels apart but 4 wide. The two spare pixels at the end of each row must keep
    // the marker, which shows that the pitch moves between rows and does not widen the drawing.
    std::vector<uint32_t> target(6 * 3, kUntouchedArgb);
    // X starts at 8,192 (x0 = 0.5) and grows by 24,576 (1.5 columns): columns
    // 0, 2, 3, 5; rows int(i + 1): 1, 2, 3.
    ASSERT_EQ(MP_UI_previewColorSimple(source.data(), target.data(), 4, 3, 6, 7, 5, 0.5f, 1.0f, 6.5f, 4.0f), 0);
    const int columns[4] = {0, 2, 3, 5};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(target[i * 6 + j], Argb(columns[j], i + 1, 0)) << j << "," << i;
        EXPECT_EQ(target[i * 6 + 4], kUntouchedArgb);
        EXPECT_EQ(target[i * 6 + 5], kUntouchedArgb);
    }
    // A region reaching past the source is held to its edge pixels.
    std::vector<uint32_t> wide(3, kUntouchedArgb);
    // The region is 18 columns wide for 3 pixels, a step of 6: x = -4, 2 and 8 are held to columns
    // 0, 2 and 6. Row 9 is held to row 4, the last of the source.
    ASSERT_EQ(MP_UI_previewColorSimple(source.data(), wide.data(), 3, 1, 3, 7, 5, -4.0f, 9.0f, 14.0f, 10.0f), 0);
    EXPECT_EQ(wide[0], Argb(0, 4, 0));
    EXPECT_EQ(wide[1], Argb(2, 4, 0));
    EXPECT_EQ(wide[2], Argb(6, 4, 0));
}

TEST(PreviewViewsColour, NullPicturesAndEmptyRegionsLeaveTheTarget)
{
    CViewSettingsGuard settings;
    const CPicture source = Uniform(4, 4, 1000, 2000, 3000);
    const std::vector<uint16_t> weights(16, 100);
    const std::vector<int16_t> adjustments(16, 0);
    struct SCase
    {
        bool nullSource;
        bool nullTarget;
        float w, h, pitch, sw, sh, x0;
        int result;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A missing picture gives -2, while a size or region that yields nothing to draw gives 0. The
    // rows cover a zero width, a negative height, a pitch smaller than the width, a source without
    // columns, and a region start that is NaN or far too large to convert to a source position.
    const SCase cases[] = {
        {true, false, 4, 4, 4, 4, 4, 0, -2}, {false, true, 4, 4, 4, 4, 4, 0, -2},
        {false, false, 0, 4, 4, 4, 4, 0, 0}, {false, false, 4, -1, 4, 4, 4, 0, 0},
        {false, false, 4, 4, 3, 4, 4, 0, 0}, {false, false, 4, 4, 4, 0, 4, 0, 0},
        {false, false, 4, 4, 4, 4, 4, nan, 0}, {false, false, 4, 4, 4, 4, 4, 1e30f, 0},
    };
    for (const SCase &c : cases) {
        std::vector<uint32_t> target(16, kUntouchedArgb);
        uint32_t *t = c.nullTarget ? nullptr : target.data();
        const uint16_t *s = c.nullSource ? nullptr : source.data();
        EXPECT_EQ(MP_UI_previewColor(s, t, 1, c.w, c.h, c.pitch, c.sw, c.sh, c.x0, 0, 4, 4), c.result);
        EXPECT_EQ(MP_UI_previewColorSimple(s, t, c.w, c.h, c.pitch, c.sw, c.sh, c.x0, 0, 4, 4), c.result);
        // The weight map reads two source arrays. The null-source case removes the weights and
        // leaves the adjustments in place, so -2 here comes from the weights or the target being
        // null.
        EXPECT_EQ(MP_UI_previewWeightmap(c.nullSource ? nullptr : weights.data(), adjustments.data(), t, c.w, c.h,
                                         c.pitch, c.sw, c.sh, c.x0, 0, 4, 4),
                  c.result);
        EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 16);
    }
}

// ---------------------------------------------------------------------------
// Weight map

TEST(PreviewViewsWeightmap, WeightPlusTwiceTheTableEntry)
{
    CViewSettingsGuard settings;
    // The table is global and is overwritten for each case below, so its contents are kept here
    // and copied back after the last case.
    std::vector<int16_t> saved(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE);
    struct SCase
    {
        uint16_t weight;
        int16_t adjustment;
        int16_t entry; // MP_mwtemp_table[adjustment + 32768]
        uint32_t expected;
    };
    const SCase cases[] = {
        {1000, 0, 0, Grey(3)},              // 1000 >> 8
        {0, 7, -100, 0xFF000000u},          // -200 >> 8 = -1: black
        {65535, -1, 0, Grey(255)},          // exactly 255
        {65535, 300, 200, 0xFFFFFFFFu},     // 65,935 >> 8 = 257: white
        {25600, -5, 128, Grey(101)},        // (25,600 + 256) >> 8
        {256, -32768, -32768, 0xFF000000u}, // the table's first entry
        {0, 32767, 32767, 0xFFFFFFFFu},     // and its last
    };
    for (const SCase &c : cases) {
        // Clearing the table leaves a single entry that can differ from 0. A lookup at any other
        // index then adds nothing, and the cases with a non-zero entry fail. The offset of 32768
        // maps the signed adjustment range onto indices 0 to 65535: -5 reads entry 32,763, and
        // 25,600 + 2 * 128 = 25,856 gives 101 after the shift by 8.
        std::fill(MP_mwtemp_table, MP_mwtemp_table + MP_TABLE_SIZE, int16_t{0});
        MP_mwtemp_table[c.adjustment + 32768] = c.entry;
        const std::vector<uint16_t> weights(6, c.weight);
        const std::vector<int16_t> adjustments(6, c.adjustment);
        std::vector<uint32_t> target(6, kUntouchedArgb);
        ASSERT_EQ(MP_UI_previewWeightmap(weights.data(), adjustments.data(), target.data(), 3, 2, 3, 3, 2, 0, 0, 3,
                                         2),
                  0);
        for (uint32_t v : target)
            EXPECT_EQ(v, c.expected) << c.weight << "," << c.adjustment;
    }
    std::copy(saved.begin(), saved.end(), MP_mwtemp_table);
}

// ---------------------------------------------------------------------------
// Pixel magnifier

TEST(PreviewViewsPixelGrid, CellsAndFrameColours)
{
    // 3 x 3 cells of 4 x 4 pixels in a 13 x 12 target: column 12 is no cell.
    const int width = 13;
    const int height = 12;
    std::vector<uint32_t> colours(9);
    // Multiples of one pattern give every cell its own colour without a carry between channels,
    // since the largest channel value is 3 * 9 = 27. A pixel taken from the wrong cell is
    // therefore noticed.
    for (int k = 0; k < 9; ++k)
        colours[k] = 0x00010203u * static_cast<uint32_t>(k + 1); // alpha 0: made opaque
    std::vector<uint32_t> target(static_cast<size_t>(width) * height, kUntouchedArgb);
    ASSERT_EQ(MP_UI_previewPixelGrid(width, height, 3, 3, colours.data(), target.data()), 0);
    const uint32_t white = 0xFFFFFFFFu;
    const uint32_t frame = Grey(46);
    struct SPixel
    {
        int x, y;
        uint32_t expected;
    };
    // A cell is 4 pixels wide, so a pixel's cell is its position / 4, and remainder 0 or 3 puts it
    // on the frame. Pixel (10, 9) has cell (2, 2) with remainders 2 and 1, so it shows colours[8].
    // Pixel (7, 3) has cell (1, 0) with remainder 3 in both directions and shows the frame. White
    // wins over grey on the outer edge and around the centre cell.
    const SPixel pixels[] = {
        {1, 1, 0xFF000000u | colours[0]}, {2, 2, 0xFF000000u | colours[0]},
        {5, 5, 0xFF000000u | colours[4]}, {10, 9, 0xFF000000u | colours[8]},
        {0, 5, white},  // left edge of the grid
        {6, 0, white},  // top edge
        {11, 6, white}, // right edge of the grid (the last whole cell)
        {6, 11, white}, // bottom edge
        {3, 1, frame},  // right frame of cell (0, 0)
        {7, 3, frame},  // bottom frame of cell (1, 0)
        {8, 9, frame},  // left frame of cell (2, 2)
        {4, 5, white},  // frame of the centre cell
        {7, 7, white},  {5, 4, white},
        {12, 0, kUntouchedArgb}, {12, 11, kUntouchedArgb}, // right of the last whole cell
    };
    for (const SPixel &p : pixels)
        EXPECT_EQ(target[static_cast<size_t>(p.y) * width + p.x], p.expected) << p.x << "," << p.y;

    // The image preview's 105 x 105 grid of 7 x 7 cells: the centre cell's
    // frame is white, its neighbour's inner frame grey 46.
    std::vector<uint32_t> big(105 * 105, kUntouchedArgb);
    std::vector<uint32_t> cells(49, 0x00808080u);
    // Each cell is 105 / 7 = 15 pixels wide, so the centre cell (3, 3) covers rows and columns 45
    // to 59. Row 45 is its own white frame and row 44 belongs to the cell above. The cells fill
    // the target exactly, which is why no marker pixel may remain.
    ASSERT_EQ(MP_UI_previewPixelGrid(105, 105, 7, 7, cells.data(), big.data()), 0);
    EXPECT_EQ(big[45 * 105 + 50], white);     // top frame of the centre cell (3, 3)
    EXPECT_EQ(big[44 * 105 + 50], frame);     // bottom frame of the cell above it
    EXPECT_EQ(big[52 * 105 + 52], Grey(128)); // inside the centre cell
    EXPECT_EQ(std::count(big.begin(), big.end(), kUntouchedArgb), 0);

    // Bad input.
    std::vector<uint32_t> small(16, kUntouchedArgb);
    // Null pointers give -2. Cell counts or sizes that leave no whole cell give 0, and the 16
    // pixels stay as they were in both situations.
    EXPECT_EQ(MP_UI_previewPixelGrid(4, 4, 2, 2, nullptr, small.data()), -2);
    EXPECT_EQ(MP_UI_previewPixelGrid(4, 4, 2, 2, colours.data(), nullptr), -2);
    EXPECT_EQ(MP_UI_previewPixelGrid(4, 4, 0, 2, colours.data(), small.data()), 0);
    EXPECT_EQ(MP_UI_previewPixelGrid(4, 4, 5, 2, colours.data(), small.data()), 0); // cells of width 0
    EXPECT_EQ(MP_UI_previewPixelGrid(-4, 4, 2, 2, colours.data(), small.data()), 0);
    EXPECT_EQ(std::count(small.begin(), small.end(), kUntouchedArgb), 16);
}

// ---------------------------------------------------------------------------
// Compare view

struct SCompareRun
{
    // The defaults show a 10 x 10 picture pixel for pixel in a view of the same size, with an
    // upright divider in the middle, no gamma, no swap and no marks. A test overrides just the
    // fields it is about.
    int viewWidth = 10;
    int viewHeight = 10;
    int width = 10;
    int height = 10;
    // The divider is given by two points in fractions of the view, not in pixels. A fraction f
    // becomes int((size - 1) * f), so 0.5 in a view 10 wide means column 4.
    float x0 = 0.5f, y0 = 0.0f, x1 = 0.5f, y1 = 1.0f;
    // Mark limits as fractions of the 16-bit range: 0.5 stands for level int(0.5 * 65535) =
    // 32,767. They have no effect while mode is 0.
    float lo = 0.0f, hi = 1.0f;
    int gammaBefore = 0, gammaAfter = 0, swap = 0, mode = 0, colour = 1;
};

// Renders into a tightly packed buffer of viewWidth * viewHeight pixels and returns it. Without a
// result pointer the call must succeed with 1; passing a pointer hands the code to the caller
// unchecked. The view size allocates the buffer before the renderer sees it, so it must not be
// negative.
std::vector<uint32_t> RunCompare(const SCompareRun &r, const CPicture &before, const CPicture &after,
                                 int *result = nullptr)
{
    std::vector<uint32_t> target(static_cast<size_t>(r.viewWidth) * r.viewHeight, kUntouchedArgb);
    const int res = MP_UI_previewCompareViewLumMode(r.viewWidth, r.viewHeight, target.data(), r.width, r.height,
                                                    before.data(), r.x0, r.y0, r.x1, r.y1, r.lo, r.hi, after.data(),
                                                    r.gammaBefore, r.gammaAfter, r.swap, r.mode, r.colour);
    if (result)
        *result = res;
    else
        EXPECT_EQ(res, 1);
    return target;
}

// These are the high bytes of the pictures that the fit and divider tests build: 0x1000, 0x2000,
// 0x3000 give 16, 32, 48, and 0xA000, 0xB000, 0xC000 give 160, 176, 192. They hold only with gamma
// off and without marks.
const uint32_t kFirstColour = Argb(16, 32, 48);
const uint32_t kSecondColour = Argb(160, 176, 192);

TEST(CompareViewFit, BackgroundAroundTheFittedPicture)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    struct SCase
    {
        int vw, vh, w, h;
        int left, top, right, bottom;
    };
    // FW is the width the picture would have at full view height, int(vh * w / h). If it fits, the
    // picture is centred sideways; if not, the width is filled and the height follows. Halves are
    // cut off when centring: 3 rows in a view of 10 leave 7, so the top is int(3.5) = 3.
    const SCase cases[] = {
        {12, 8, 4, 4, 2, 0, 10, 8},  // FW = 8 <= 12: fills the height, centred
        {6, 10, 4, 2, 0, 3, 6, 6},   // FW = 20 > 6: fills the width, int(2 * 6 / 4) = 3 rows
        {7, 7, 3, 3, 0, 0, 7, 7},    // same aspect: the whole view
        {9, 4, 5, 3, 1, 0, 7, 4},    // FW = int(4 * 5 / 3) = 6, left (9 - 6) / 2 = 1
    };
    for (const SCase &c : cases) {
        const CPicture picture = Uniform(c.w, c.h, 0x1000, 0x2000, 0x3000);
        SCompareRun run;
        run.viewWidth = c.vw;
        run.viewHeight = c.vh;
        run.width = c.w;
        run.height = c.h;
        run.x0 = run.x1 = 1.0f; // the first picture, but in the last column
        // The same picture is passed for both sides, so the column on the far side of the divider
        // has the same colour and the check is about the rectangle alone.
        const std::vector<uint32_t> target = RunCompare(run, picture, picture);
        for (int y = 0; y < c.vh; ++y) {
            for (int x = 0; x < c.vw; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(target[static_cast<size_t>(y) * c.vw + x], inside ? kFirstColour : kBackgroundArgb)
                    << c.vw << "x" << c.vh << " at " << x << "," << y;
            }
        }
        // Starting from -1, which no correct result equals, exposes an output that was not
        // written. The outputs are the pixel edges above divided by the view size, so the first
        // case gives left = 2 / 12 and right = 10 / 12.
        float l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(MP_UI_previewCompareViewCalcValues(c.vw, c.vh, c.w, c.h, &l, &t, &r, &b), 1);
        EXPECT_FLOAT_EQ(l, static_cast<float>(c.left) / c.vw);
        EXPECT_FLOAT_EQ(t, static_cast<float>(c.top) / c.vh);
        EXPECT_FLOAT_EQ(r, static_cast<float>(c.right) / c.vw);
        EXPECT_FLOAT_EQ(b, static_cast<float>(c.bottom) / c.vh);
    }
    // Null outputs are skipped; a view without area gives zeros.
    float l = -1, b = -1;
    EXPECT_EQ(MP_UI_previewCompareViewCalcValues(12, 8, 4, 4, &l, nullptr, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(l, 2.0f / 12.0f);
    // A view of width 0 still returns 1. The zeros are what tells the caller there is no
    // rectangle, and they spare it a division by the width.
    EXPECT_EQ(MP_UI_previewCompareViewCalcValues(0, 8, 4, 4, &l, nullptr, nullptr, &b), 1);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(CompareViewDivider, WhichPictureEachColumnShows)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    const CPicture before = Uniform(10, 10, 0x1000, 0x2000, 0x3000);
    const CPicture after = Uniform(10, 10, 0xA000, 0xB000, 0xC000);
    struct SCase
    {
        const char *name;
        float x0, y0, x1, y1;
        int split[10]; // first column of the second picture, per row
    };
    // Points that fall on the same pixel column count as upright: int(9 * 0.5) and int(9 * 0.505)
    // are both 4. The same goes for rows, as 0.305 and 0.3 both give row 2. A split of 9 rather
    // than 10 means the last column shows the second picture even with the divider at the right
    // edge. For the short slant, row 0 has t = -2 and 3 * 3 - 5 * 2 = -1, held to 0, while row 6
    // gives 11, held to 9.
    const SCase cases[] = {
        {"vertical at 0", 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"vertical at 1", 1, 0, 1, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"vertical at 0.5", 0.5f, 0.2f, 0.505f, 0.9f, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        // Equal y: first picture above row int(9 * 0.5) = 4 (but in the last
        // column), the second from there on.
        {"horizontal", 0.2f, 0.5f, 0.8f, 0.5f, {9, 9, 9, 9, 0, 0, 0, 0, 0, 0}},
        {"nearly horizontal", 0.0f, 0.305f, 1.0f, 0.3f, {9, 9, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Diagonal: L = 0, K = 9, D = 8, split int(9 y / 8), held to 9.
        {"diagonal", 0, 0, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 9, 9}},
        {"diagonal, points swapped", 1, 1, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 9, 9}},
        // Extended past the points: ry = int(9 * 0.25) = 2, L = 3, K = 5,
        // D = 4 - 2 - 1 = 1: split int((1 - t) 3 + 5 t) with t = row - 2.
        {"short slant", 0.4f, 0.25f, 0.6f, 0.5f, {0, 1, 3, 5, 7, 9, 9, 9, 9, 9}},
    };
    for (const SCase &c : cases) {
        SCompareRun run;
        run.x0 = c.x0;
        run.y0 = c.y0;
        run.x1 = c.x1;
        run.y1 = c.y1;
        const std::vector<uint32_t> target = RunCompare(run, before, after);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(target[static_cast<size_t>(y) * 10 + x], x < c.split[y] ? kFirstColour : kSecondColour)
                    << c.name << " at " << x << "," << y;
    }
    // Divider points that are not numbers or far outside do not disturb the view.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Where such a divider ends up is left open. Each pixel must still come from one of the two
    // pictures, which rules out background colour, marker pixels and values read from elsewhere.
    for (const float v : {nan, 1e30f, -1e30f}) {
        SCompareRun run;
        run.x0 = v;
        run.y0 = 0.1f;
        run.x1 = 0.7f;
        run.y1 = v;
        const std::vector<uint32_t> target = RunCompare(run, before, after);
        for (uint32_t p : target)
            EXPECT_TRUE(p == kFirstColour || p == kSecondColour);
    }
}

TEST(CompareViewDivider, SwapAndGammaTravelWithTheirPicture)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    MP_UI_SetHDRGammaValue(2.0f);
    const CPicture before = Uniform(4, 4, 32768, 32768, 32768);
    const CPicture after = Uniform(4, 4, 40000, 40000, 40000);
    // A second calculation of the gamma curve at 2.0. The two assertions below tie it to the
    // numbers in the case table: 32768 becomes 16,384 and then 64, and 40000 becomes 24,414 and
    // then 95. Without gamma the same levels show as 128 and 156.
    const auto gammaOf = [](int v) { return static_cast<int>(std::pow(v / 65535.0f, 2.0f) * 65535.0f) >> 8; };
    ASSERT_EQ(gammaOf(32768), 64);
    ASSERT_EQ(gammaOf(40000), 95);
    SCompareRun run;
    run.viewWidth = run.viewHeight = run.width = run.height = 4;
    run.x0 = run.x1 = 0.5f; // split column int(3 * 0.5) = 1: column 0 first, 1..3 second
    struct SCase
    {
        int gammaBefore, gammaAfter, swap;
        int left, right;
    };
    // The gamma flags belong to the pictures and not to the sides. With gammaBefore and swap both
    // set, the first picture moves to the right and takes its curve along, giving 156 on the left
    // and 64 on the right. A flag bound to the side would give 95 and 128.
    const SCase cases[] = {
        {0, 0, 0, 128, 156}, {1, 0, 0, 64, 156}, {1, 0, 1, 156, 64},
        {0, 1, 0, 128, 95},  {0, 1, 1, 95, 128}, {1, 1, 1, 95, 64},
    };
    for (const SCase &c : cases) {
        run.gammaBefore = c.gammaBefore;
        run.gammaAfter = c.gammaAfter;
        run.swap = c.swap;
        const std::vector<uint32_t> target = RunCompare(run, before, after);
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(target[static_cast<size_t>(y) * 4], Grey(c.left)) << c.gammaBefore << c.gammaAfter << c.swap;
            EXPECT_EQ(target[static_cast<size_t>(y) * 4 + 3], Grey(c.right)) << c.gammaBefore << c.gammaAfter << c.swap;
        }
    }
}

TEST(CompareViewMarks, MarkedLevelsAreCrossHatched)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    struct SCase
    {
        int mode;
        float lo, hi;
        uint16_t level;
        bool marked;
    };
    // The limits are cut to whole levels before comparing, so each border is tested on both sides.
    // Mode 1 marks a narrow band: with limits 0.5 and 0.9 the tested band lies round the lower
    // limit, with 0.1 and 0.5 level 32,767 is marked round the upper one. Mode 2 includes its
    // limits, which is why equal limits still mark one level. Mode 3 marks the outside, limits
    // included.
    const SCase cases[] = {
        {0, 0.0f, 1.0f, 30000, false},
        // Mode 1: int((0.5 -+ 1/22) * 65535) = 29,788 and 35,746, both open.
        {1, 0.5f, 0.9f, 29788, false}, {1, 0.5f, 0.9f, 29789, true}, {1, 0.5f, 0.9f, 35745, true},
        {1, 0.5f, 0.9f, 35746, false}, {1, 0.1f, 0.5f, 32767, true},
        // Mode 2 with lo = hi: exactly level int(0.5 * 65535) = 32,767.
        {2, 0.5f, 0.5f, 32766, false}, {2, 0.5f, 0.5f, 32767, true}, {2, 0.5f, 0.5f, 32768, false},
        // Mode 3: up to int(0.25 * 65535) = 16,383 and from int(0.75 * 65535) = 49,151.
        {3, 0.25f, 0.75f, 16383, true}, {3, 0.25f, 0.75f, 16384, false}, {3, 0.25f, 0.75f, 49150, false},
        {3, 0.25f, 0.75f, 49151, true},
        // Unknown modes mark nothing.
        {7, 0.0f, 1.0f, 30000, false}, {-1, 0.0f, 1.0f, 30000, false},
    };
    for (const SCase &c : cases) {
        const CPicture picture = Uniform(4, 4, c.level, c.level, c.level);
        SCompareRun run;
        run.viewWidth = run.viewHeight = run.width = run.height = 4;
        run.mode = c.mode;
        run.lo = c.lo;
        run.hi = c.hi;
        const std::vector<uint32_t> target = RunCompare(run, picture, picture);
        const int v = c.level >> 8;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Two crossing diagonals that repeat every 4 pixels. In a 4 x 4 tile they cover
                // columns 0 and 2 in rows 0 and 2, column 1 in row 1 and column 3 in row 3. The
                // pattern depends on view coordinates, which here equal picture coordinates.
                const bool hatch = (x & 3) == (y & 3) || ((x + y) & 3) == 2;
                // Marked pixels on the hatch are inverted after the reduction to 8 bits: level
                // 29,789 has the high byte 116 and becomes 139. Marked pixels between the lines
                // keep their plain value.
                const int expected = c.marked && hatch ? 255 - v : v;
                EXPECT_EQ(target[static_cast<size_t>(y) * 4 + x], Grey(expected))
                    << "mode " << c.mode << " level " << c.level << " at " << x << "," << y;
            }
        }
    }
    // The mark is taken from (R + 2G + B) >> 2 of the raw values; without the
    // colour flag the pixel is the integer mean of its (inverted) channels.
    const CPicture coloured = Uniform(4, 4, 0, 32767, 65535); // (0 + 65,534 + 65,535) >> 2 = 32,767
    SCompareRun run;
    run.viewWidth = run.viewHeight = run.width = run.height = 4;
    run.mode = 2;
    run.lo = run.hi = 0.5f;
    run.colour = 0;
    const std::vector<uint32_t> target = RunCompare(run, coloured, coloured);
    EXPECT_EQ(target[0], Grey((255 + 128 + 0) / 3)); // hatched: 255 - 0, 255 - 127, 255 - 255
    EXPECT_EQ(target[1], Grey((0 + 127 + 255) / 3));  // (1, 0) is not on the hatch
}

TEST(CompareViewFailures, NullPicturesAndSizes)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    const CPicture picture = Uniform(4, 4, 1, 2, 3);
    std::vector<uint32_t> target(16, kUntouchedArgb);
    struct SCase
    {
        int vw, vh, w, h;
        bool nullTarget, nullBefore, nullAfter;
    };
    const SCase cases[] = {
        {4, 4, 4, 4, true, false, false}, {4, 4, 4, 4, false, true, false}, {4, 4, 4, 4, false, false, true},
        {0, 4, 4, 4, false, false, false}, {4, -4, 4, 4, false, false, false}, {4, 4, 0, 4, false, false, false},
        {4, 4, 4, -1, false, false, false},
    };
    for (const SCase &c : cases) {
        // The compare view reports failure as 0 and success as 1, unlike the colour previews,
        // where 0 is success and a null picture gives -2. Null pictures and bad sizes are not told
        // apart here.
        EXPECT_EQ(MP_UI_previewCompareViewLumMode(c.vw, c.vh, c.nullTarget ? nullptr : target.data(), c.w, c.h,
                                                  c.nullBefore ? nullptr : picture.data(), 0.5f, 0, 0.5f, 1, 0, 1,
                                                  c.nullAfter ? nullptr : picture.data(), 0, 0, 0, 0, 1),
                  0);
    }
    EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 16);

    // The row table cannot be had: 0, and the target is left.
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(MP_UI_previewCompareViewLumMode(4, 4, target.data(), 4, 4, picture.data(), 0.5f, 0, 0.5f, 1, 0, 1,
                                              picture.data(), 0, 0, 0, 0, 1),
              0);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 16);
}

// ---------------------------------------------------------------------------
// Luminance bar

std::vector<uint32_t> RunBar(int width, int height, int mode, int phase, float lo, float hi)
{
    // The renderer's return value is checked here, so callers can look at pixels alone. Sizes must
    // be positive, because the buffer is allocated from them first; the bad-input checks call the
    // renderer directly instead.
    std::vector<uint32_t> target(static_cast<size_t>(width) * height, kUntouchedArgb);
    EXPECT_EQ(MP_UI_previewCompareViewBarLumMode(width, height, target.data(), mode, phase, lo, hi), 1);
    return target;
}

// Channel of column i, row j of a bar.
int BarAt(const std::vector<uint32_t> &bar, int width, int i, int j)
{
    // Reads the low byte, which is blue in an ARGB pixel. The other channels are not looked at,
    // and the result is an int so that callers can compare it with their arithmetic without sign
    // warnings.
    return static_cast<int>(bar[static_cast<size_t>(j) * width + i] & 0xFFu);
}

TEST(CompareViewBar, LevelsTicksAndHatch)
{
    // Mode 0, width 22: A = 255 i / 22, dimmed to (A >> 2) + 63; ticks at
    // columns 2, 4, ..., 20 with K = (303 - A) >> 1.
    const std::vector<uint32_t> dimmed = RunBar(22, 6, 0, 2, 0.0f, 1.0f);
    for (uint32_t v : dimmed)
        EXPECT_EQ(v >> 24, 0xFFu);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(BarAt(dimmed, 22, 0, j), 63);
        EXPECT_EQ(BarAt(dimmed, 22, 1, j), (11 >> 2) + 63);
        EXPECT_EQ(BarAt(dimmed, 22, 21, j), (243 >> 2) + 63);
        // Tick column 2 (A = 23): E = B where (2 + j) mod 6 is 2 (column 2's
        // phases are 2 and 5 - 3 % 6 = 2), K elsewhere.
        EXPECT_EQ(BarAt(dimmed, 22, 2, j), j == 0 ? (23 >> 2) + 63 : (303 - 23) >> 1) << j;
    }

    // Mode 2 from 0 to 1 marks the levels 1..255. Column 1 (A = 11, no tick):
    // E = (11 * 176 + 244 * 80) >> 8 = 83 where (2 + j) mod 6 is 1 or 3.
    const std::vector<uint32_t> marked = RunBar(22, 6, 2, 2, 0.0f, 1.0f);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(BarAt(marked, 22, 0, j), 0); // level 0 is not marked
        // The pattern shifts with the row and repeats every 6. With phase 2, rows 1 and 5 give
        // remainders 3 and 1 and show the blended 83; the other four rows keep the level 11.
        const int phase = (2 + j) % 6;
        EXPECT_EQ(BarAt(marked, 22, 1, j), phase == 1 || phase == 3 ? 83 : 11) << j;
    }
    // A negative phase is the same pattern as its positive counterpart.
    EXPECT_EQ(RunBar(22, 6, 2, -4, 0.0f, 1.0f), marked);
    EXPECT_EQ(RunBar(22, 6, 2, 8, 0.0f, 1.0f), marked);

    // Mode 2 with lo = hi marks nothing: every non-tick column is grey A.
    const std::vector<uint32_t> none = RunBar(22, 6, 2, 2, 0.5f, 0.5f);
    for (int i : {0, 1, 3, 11, 21})
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(BarAt(none, 22, i, j), 255 * i / 22) << i << "," << j;
}

TEST(CompareViewBar, NarrowBarsLoseTicksOnTheirBorders)
{
    // Tick columns int(k * width / 11), k = 1..10, except the first and last.
    // In mode 0 a tick column shows K = (303 - A) >> 1 on at least four of
    // six rows; every other column is the dimmed level on all rows.
    struct SCase
    {
        int width;
        std::vector<int> ticks;
    };
    // For width 5, k = 3 to 8 give int(15 / 11) = 1, 1, 2, 2, 3 and 3, so several k share a column
    // and three ticks remain. Widths 2 and 1 have nothing between their border columns.
    const SCase cases[] = {
        {5, {1, 2, 3}},                    // k = 1, 2 fall on column 0; k = 9, 10 on the last
        {11, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, // k = 10 is the last column
        {2, {}},                           // every k falls on column 0 or 1
        {1, {}},
    };
    for (const SCase &c : cases) {
        const std::vector<uint32_t> bar = RunBar(c.width, 6, 0, 0, 0.0f, 1.0f);
        for (int i = 0; i < c.width; ++i) {
            const int A = 255 * i / c.width;
            const bool tick = std::find(c.ticks.begin(), c.ticks.end(), i) != c.ticks.end();
            int tickRows = 0;
            for (int j = 0; j < 6; ++j) {
                const int v = BarAt(bar, c.width, i, j);
                // A row counts as tick or as dimmed level by its value alone, so the two must
                // differ. They coincide at A = 118 and 119, where both give 92. No column of the
                // widths above has such a level; the closest is 115 with 94 against 91. Check this
                // before adding a width.
                if (v == (303 - A) >> 1)
                    ++tickRows;
                else
                    EXPECT_EQ(v, (A >> 2) + 63) << "width " << c.width << " column " << i << " row " << j;
            }
            if (tick)
                EXPECT_GE(tickRows, 4) << "width " << c.width << " column " << i;
            else
                EXPECT_EQ(tickRows, 0) << "width " << c.width << " column " << i;
        }
    }
    // Bad input.
    std::vector<uint32_t> target(4, kUntouchedArgb);
    EXPECT_EQ(MP_UI_previewCompareViewBarLumMode(2, 2, nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(MP_UI_previewCompareViewBarLumMode(0, 2, target.data(), 0, 0, 0, 1), 0);
    EXPECT_EQ(MP_UI_previewCompareViewBarLumMode(2, -1, target.data(), 0, 0, 0, 1), 0);
    EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 4);
}

// ---------------------------------------------------------------------------
// Geometry view

TEST(GeometryView, WhileCalculatingReturnsZeroAndLeavesTheTarget)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    const CPicture picture = Uniform(4, 4, 0x8000, 0x8000, 0x8000);
    std::vector<uint32_t> target(40, kUntouchedArgb);
    // With this flag set, valid arguments must still give 0. It is cleared before the next calls,
    // since otherwise their zeros would come from the flag and say nothing about null pictures or
    // an empty view.
    MP_UI_SetIsCalculatingMode(1);
    EXPECT_EQ(MP_UI_previewGeometryViewGeometries(10, 4, target.data(), 4, 4, picture.data(), 0.5f, nullptr, 0), 0);
    MP_UI_SetIsCalculatingMode(0);
    EXPECT_EQ(MP_UI_previewGeometryViewGeometries(10, 4, target.data(), 4, 4, nullptr, 0.5f, nullptr, 0), 0);
    EXPECT_EQ(MP_UI_previewGeometryViewGeometries(10, 4, nullptr, 4, 4, picture.data(), 0.5f, nullptr, 0), 0);
    EXPECT_EQ(MP_UI_previewGeometryViewGeometries(0, 4, target.data(), 4, 4, picture.data(), 0.5f, nullptr, 0), 0);
    EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 40);
}

// One additive set: type, radius x/y, sharpness, exponent, intensity, centre.
const float kShapeSet[8] = {1.0f, 0.3f, 0.3f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f};

TEST(GeometryView, PictureShapesAndBackground)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    // View 10 x 6, picture 4 x 4: FW = 6, columns 2..7.
    const CPicture picture = Uniform(4, 4, 0x8000, 0x4000, 0xFFFF);
    // Same numbers as the set in use except for the type 0, which makes it inactive. Passing it
    // separates the effect of having shape values at all from the effect of a prepared shape.
    const float unusedSet[8] = {0, 0.3f, 0.3f, 0.5f, 0.5f, 1, 0.5f, 0.5f};
    struct SCase
    {
        const char *name;
        const float *values;
        int count;
        float strength;
        uint32_t expected; // 0: the shapes' opacity decides
    };
    // Once shape values are passed, the picture is dimmed to half even if no set is active.
    // Strength becomes a = 256 * strength: at 0.5, a = 128 and 128 * 0x8000 >> 17 = 32. NaN acts
    // like strength 0, and 3 is held to 1, which leaves black. The opaque alpha keeps that Argb(0,
    // 0, 0) apart from the 0 that selects the opacity branch.
    const SCase cases[] = {
        {"no shapes", nullptr, 0, 0.5f, Argb(128, 64, 255)},
        {"count 0", kShapeSet, 0, 0.5f, Argb(128, 64, 255)},
        // Shape values, nothing prepared: ((256 - a) * value) >> 17.
        {"unused set, strength 0", unusedSet, 8, 0.0f, Argb(64, 32, 127)},
        {"unused set, strength 0.5", unusedSet, 8, 0.5f, Argb(32, 16, 63)},
        {"unused set, strength NaN", unusedSet, 8, std::numeric_limits<float>::quiet_NaN(), Argb(64, 32, 127)},
        {"unused set, strength 3", unusedSet, 8, 3.0f, Argb(0, 0, 0)},
        {"one set", kShapeSet, 8, 0.5f, 0},
    };
    for (const SCase &c : cases) {
        std::vector<uint32_t> target(60, kUntouchedArgb);
        ASSERT_EQ(MP_UI_previewGeometryViewGeometries(10, 6, target.data(), 4, 4, picture.data(), c.strength,
                                                      c.values, c.count),
                  1)
            << c.name;
        std::vector<float> opacity;
        if (c.expected == 0) {
            // The reference weights, from the same preparation of a fresh record.
            static MP_Params record;
            // The record is static and so keeps its contents between uses; it is zeroed before the
            // one set is copied into its first slot. Preparation must come before any opacity is
            // asked for, and its size 6 x 6 is the fitted picture, not the 10 x 6 view.
            std::memset(&record, 0, sizeof(record));
            std::memcpy(record.p[0], c.values, sizeof(float) * 8);
            ASSERT_EQ(MP_calcPrepareGeometry(6, 6, 0, &record), 0);
            ASSERT_GT(record.geometry_needed, 0);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    opacity.push_back(MP_calcGeometryMethodOpacity(x, y, 6, 6, 0, &record));
            // Makes sure the reference has both a strong and an untouched area. If the shape
            // covered nothing or everything, the pixel comparison would pass without testing the
            // mixing.
            EXPECT_GT(*std::max_element(opacity.begin(), opacity.end()), 0.5f);
            EXPECT_EQ(*std::min_element(opacity.begin(), opacity.end()), 0.0f);
        }
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 10; ++x) {
                const uint32_t v = target[static_cast<size_t>(y) * 10 + x];
                if (x < 2 || x >= 8) {
                    EXPECT_EQ(v, kBackgroundArgb) << c.name << " at " << x << "," << y;
                    continue;
                }
                uint32_t expected = c.expected;
                if (expected == 0) {
                    // Strength 0.5 gives both parts the weight 128. At opacity 1, the red channel
                    // is 128 * (65,535 + 32,768) >> 17 = 95. The opacity is indexed with x - 2
                    // because the fitted picture starts at view column 2.
                    const int grey = 128 * static_cast<int>(opacity[static_cast<size_t>(y) * 6 + (x - 2)] * 65535.0f);
                    expected = Argb((grey + 128 * 0x8000) >> 17, (grey + 128 * 0x4000) >> 17,
                                    (grey + 128 * 0xFFFF) >> 17);
                }
                EXPECT_EQ(v, expected) << c.name << " at " << x << "," << y;
                if (c.values && c.count > 0) {
                    // Shapes and dimmed picture share a weight of 256, so the largest possible
                    // channel is 256 * 65,535 >> 17 = 127. A larger value would mean the weights
                    // no longer add up.
                    for (int shift : {0, 8, 16})
                        EXPECT_LE((v >> shift) & 0xFFu, 127u);
                }
            }
        }
    }
}

TEST(GeometryView, FittedRectangleInFloatingPoint)
{
    struct SCase
    {
        int vw, vh, w, h;
        float left, top, right, bottom;
    };
    // This rectangle is not cut to whole pixels, unlike that of the compare view. For 3 x 7 in a
    // view of 10 x 10 the width is 30 / 7 = 4.29 and left is about 0.286; whole pixels would give
    // width 4 and left 0.3. A view or picture without area gives four zeros and still returns 1.
    const SCase cases[] = {
        {100, 50, 200, 100, 0.0f, 0.0f, 1.0f, 1.0f},
        {100, 100, 200, 100, 0.0f, 0.25f, 1.0f, 0.75f},
        {90, 40, 30, 40, 1.0f / 3.0f, 0.0f, 2.0f / 3.0f, 1.0f},
        {10, 10, 3, 7, (10.0f - 30.0f / 7.0f) * 0.5f / 10.0f, 0.0f, ((10.0f - 30.0f / 7.0f) * 0.5f + 30.0f / 7.0f) / 10.0f,
         1.0f},
        {0, 10, 3, 7, 0, 0, 0, 0},
        {10, 10, 3, -7, 0, 0, 0, 0},
    };
    for (const SCase &c : cases) {
        float l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(MP_UI_previewGeometryViewCalcValues(c.vw, c.vh, c.w, c.h, &l, &t, &r, &b), 1);
        EXPECT_FLOAT_EQ(l, c.left) << c.vw << "x" << c.vh;
        EXPECT_FLOAT_EQ(t, c.top);
        EXPECT_FLOAT_EQ(r, c.right);
        EXPECT_FLOAT_EQ(b, c.bottom);
    }
    EXPECT_EQ(MP_UI_previewGeometryViewCalcValues(100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr), 1);
}

// ---------------------------------------------------------------------------
// Threads

TEST(CompareViewThreads, ResultsDoNotDependOnTheThreadCount)
{
    CEngineStateGuard guard;
    CViewSettingsGuard settings;
    MP_UI_SetHDRGammaValue(0.7f);
    const CPicture before = RandomPicture(37, 23, 5);
    const CPicture after = RandomPicture(37, 23, 6);
    std::vector<float> shapes(kShapeSet, kShapeSet + 8);
    // Renders both views with the given thread count and joins the pixels, so one comparison
    // covers them. Neither 47 nor 71 rows divide evenly by 8, so the shares of the threads are
    // unequal. The slanted divider, swap, gamma on one picture, marks and grey output are all
    // switched on, to run as many paths as possible.
    const auto render = [&](int threads) {
        MP_UI_SetIdealThreadCount(threads);
        std::vector<uint32_t> compare(61u * 47u, kUntouchedArgb);
        EXPECT_EQ(MP_UI_previewCompareViewLumMode(61, 47, compare.data(), 37, 23, before.data(), 0.2f, 0.9f, 0.7f,
                                                  0.1f, 0.3f, 0.6f, after.data(), 1, 0, 1, 1, 0),
                  1);
        std::vector<uint32_t> geometry(53u * 71u, kUntouchedArgb);
        EXPECT_EQ(MP_UI_previewGeometryViewGeometries(53, 71, geometry.data(), 37, 23, before.data(), 0.6f,
                                                      shapes.data(), 8),
                  1);
        compare.insert(compare.end(), geometry.begin(), geometry.end());
        return compare;
    };
    const std::vector<uint32_t> single = render(1);
    const std::vector<uint32_t> eight = render(8);
    EXPECT_EQ(single, eight);
    // Equal results alone could also mean that both runs skipped the same rows. Finding no marker
    // pixel shows that every pixel was written.
    EXPECT_EQ(std::count(single.begin(), single.end(), kUntouchedArgb), 0);
}

} // namespace
