/*
 * Checks the one-pixel bilinear, nearest and table-weighted samplers against results worked out by
 * hand on tiny synthetic pictures. Adapters wrap samplers of different signatures into functions
 * that return one integer triple, so a single table of positions and expected values can run over
 * a whole group of them. Clamping and wrapping samplers have separate tables, because they differ
 * outside the picture. The table-weighted samplers read a global weight table, which their fixture
 * saves before each test and restores afterwards. Expected values include the loss from rounding
 * down in fixed point, so a change of rounding or of the order of mixing can fail a test even
 * where the picture would look the same.
 */
#include "engine/core/MP_interpol.h"

#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using testsupport::CPicture;
using Triple = std::array<int, 3>;

// Marks a channel that a sampler does not deliver. Expected values are never negative, so the
// marker cannot be mistaken for one of them.
constexpr int kNotReturned = -1;
using testsupport::kNaN;

// A float result back on the 0..65,535 scale of the fixed-point value.
int Scaled(float v) { return static_cast<int>(std::lround(static_cast<double>(v) * 65535.0)); }
// The float samplers return the fixed-point value divided by 65,535. A float's error at that size
// is far below half a unit, so rounding recovers the integer and the tests can compare exactly.
Triple Scaled(MP_RGBf c) { return {Scaled(c.r), Scaled(c.g), Scaled(c.b)}; }

// Looks for the marker in the result, not in the expected triple, so one table with all three
// channels filled in also serves the samplers that return a single channel or two.
void ExpectChannels(const Triple &got, const Triple &expected)
{
    for (int c = 0; c < 3; ++c) {
        if (got[c] != kNotReturned) {
            EXPECT_EQ(got[c], expected[c]) << "channel " << c;
        }
    }
}

// 4 x 2, every channel linear in x and y, so that most expected values are
// means of two or four neighbours:
//   R = 1000 x + 8000 y + 1    row 0: 1, 1001, 2001, 3001    row 1: 8001 .. 11001
//   G = 60000 - 2000 x - 20000 y   row 0: 60000 .. 54000     row 1: 40000 .. 34000
//   B = 7 (x + 1) + y          row 0: 7, 14, 21, 28          row 1: 8, 15, 22, 29
CPicture Small16()
{
    // Neighbouring columns differ by 7 in blue, an odd step, so a position halfway between two of
    // them has an odd sum and shows whether the sampler rounds down: (21 + 28) / 2 must give 24,
    // not 25.
    CPicture p(4, 2);
    // The values run from 1 to 60,000, so the casts to 16 bits lose nothing.
    p.fill([](int x, int y, int c) {
        switch (c) {
        case 0: return static_cast<uint16_t>(1000 * x + 8000 * y + 1);
        case 1: return static_cast<uint16_t>(60000 - 2000 * x - 20000 * y);
        default: return static_cast<uint16_t>(7 * (x + 1) + y);
        }
    });
    return p;
}

// 100 x 2:
//   R = 10 x + 3 + 5000 y        G = 60000 - 300 x - 10000 y        B = 7 x + y
CPicture Wide16()
{
    // The first and last columns are far apart (red 3 and 993 in row 0), so a sampler that clamps
    // where it should wrap, or the reverse, gives a clearly different number.
    CPicture p(100, 2);
    p.fill([](int x, int y, int c) {
        switch (c) {
        case 0: return static_cast<uint16_t>(10 * x + 3 + 5000 * y);
        case 1: return static_cast<uint16_t>(60000 - 300 * x - 10000 * y);
        default: return static_cast<uint16_t>(7 * x + y);
        }
    });
    return p;
}

// An 8-bit picture stored row by row, three interleaved bytes per texel and no padding between
// rows, which is the layout MakeTexture8 fills.
struct STexture8
{
    int width;
    int height;
    std::vector<uint8_t> texels;
    // Points into the vector, so it is valid only while the texture lives and its texels are not
    // resized.
    const uint8_t *data() const { return texels.data(); }
};

// Builds a texture by calling f(x, y, c) for each channel of each texel. The result is cut to a
// byte, so f has to stay within 0 to 255 for the expected values to hold.
template <typename F>
STexture8 MakeTexture8(int width, int height, F f)
{
    STexture8 t{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                t.texels[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(f(x, y, c));
    return t;
}

// 4 x 2:   R row 0: 0, 10, 20, 31    row 1: 100, 110, 121, 131
//          G row 0: 255, 200, 150, 101    row 1: 55, 40, 30, 21
//          B row 0: 1, 2, 3, 4        row 1: 5, 6, 7, 8
STexture8 Small8()
{
    // Static, so that the lambda below can read the tables without capturing them.
    static const int r[2][4] = {{0, 10, 20, 31}, {100, 110, 121, 131}};
    static const int g[2][4] = {{255, 200, 150, 101}, {55, 40, 30, 21}};
    return MakeTexture8(4, 2, [](int x, int y, int c) { return c == 0 ? r[y][x] : c == 1 ? g[y][x] : 4 * y + x + 1; });
}

// 100 x 2:   R = 2 x    G = 255 - 2 x    B = x + 100 y
STexture8 Wide8()
{
    return MakeTexture8(100, 2, [](int x, int y, int c) { return c == 0 ? 2 * x : c == 1 ? 255 - 2 * x : x + 100 * y; });
}

// ---------------------------------------------------------------------------
// Clamping 16-bit members with linear weights

using Sampler16 = Triple (*)(const CPicture &, float, float);

// Pairs a sampler's name, used in failure messages, with an adapter that calls it and returns its
// result as a triple on the 0 to 65,535 scale.
struct SMember16
{
    const char *name;
    // A plain function pointer, so an adapter must be a lambda without captures and works from its
    // arguments alone.
    Sampler16 sample;
    bool unsignedEdges = false; // a coordinate at or below -1 reads the last column
};

// Both tests that loop over this table pick up a new entry by themselves. Float results go through
// Scaled, while integer results are already on the right scale and are passed on as they are.
const SMember16 kClamped16[] = {
    {"MP_tex2D16intBilinear",
     [](const CPicture &p, float x, float y) { return Scaled(MP_tex2D16intBilinear(p.width, p.height, p.data(), x, y)); }},
    {"MP_tex2D16intBilinearR",
     [](const CPicture &p, float x, float y) {
         return Triple{Scaled(MP_tex2D16intBilinearR(p.width, p.height, p.data(), x, y)), kNotReturned, kNotReturned};
     }},
    {"MP_tex2D16intBilinearG",
     [](const CPicture &p, float x, float y) {
         return Triple{kNotReturned, Scaled(MP_tex2D16intBilinearG(p.width, p.height, p.data(), x, y)), kNotReturned};
     }},
    {"MP_tex2D16intBilinearB",
     [](const CPicture &p, float x, float y) {
         return Triple{kNotReturned, kNotReturned, Scaled(MP_tex2D16intBilinearB(p.width, p.height, p.data(), x, y))};
     }},
    {"MP_tex2D16intBilinearGreenToInt",
     [](const CPicture &p, float x, float y) {
         return Triple{kNotReturned, MP_tex2D16intBilinearGreenToInt(p.width, p.height, p.data(), x, y), kNotReturned};
     }},
    {"MP_tex2D16intBilinearToInt",
     [](const CPicture &p, float x, float y) {
         Triple t{};
         MP_tex2D16intBilinearToInt(p.width, p.height, p.data(), &t[0], &t[1], &t[2], x, y);
         return t;
     }},
    {"MP_tex2D16intBilinearAddToInt",
     [](const CPicture &p, float x, float y) {
         // The sums start at different non-zero values, so a sampler that overwrote them instead
         // of adding would show: 2,501 stored over 100,000 would come out as -97,499.
         Triple sums{100000, 200000, 300000};
         MP_tex2D16intBilinearAddToInt(p.width, p.height, p.data(), &sums[0], &sums[1], &sums[2], x, y);
         return Triple{sums[0] - 100000, sums[1] - 200000, sums[2] - 300000};
     }},
    {"MP_tex2D16intBilinearToUShort",
     [](const CPicture &p, float x, float y) {
         uint16_t r = 0, g = 0, b = 0;
         MP_tex2D16intBilinearToUShort(p.width, p.height, p.data(), &r, &g, &b, x, y);
         return Triple{r, g, b};
     }},
    {"MP_ui64_tex2D16intBilinearToInt",
     [](const CPicture &p, float x, float y) {
         // The flag that closes this entry keeps it out of the test for positions left of the
         // picture. It can still share the hand-worked cases, since none of them has a coordinate
         // at or below -1.
         Triple t{};
         MP_ui64_tex2D16intBilinearToInt(p.width, p.height, p.data(), &t[0], &t[1], &t[2], x, y);
         return t;
     },
     true},
};

// One position with the triple expected there. The 8-bit tests use it too, with texel values
// multiplied by 256.
struct SCase
{
    float x;
    float y;
    Triple expected;
};

// Worked by hand on Small16. Weights: x = 2.5 gives fx = 8,192, x = 1.25 gives
// 4,096; a mean of an odd sum is rounded down.
const SCase kClampedCases16[] = {
    {2.5f, 0.0f, {2501, 55000, 24}},     // (P[0][2] + P[0][3]) / 2, B: 49 / 2
    {1.25f, 0.5f, {5251, 47500, 15}},    // columns 6001 | 5001 mixed 1:3; B: 21 | 14 -> 63 / 4
    {2.0f, 1.0f, {10001, 36000, 22}},    // exactly on a pixel
    {0.5f, 0.0f, {501, 59000, 10}},      // B: 21 / 2
    {3.0f, 0.0f, {3001, 54000, 28}},     // the last column
    {3.7f, 0.0f, {3001, 54000, 28}},     // beyond it: any fraction
    {3.7f, 1.9f, {11001, 34000, 29}},    // and beyond the last row
    {1e9f, 0.0f, {3001, 54000, 28}},     // far right
    {-0.7f, 0.0f, {1, 60000, 7}},        // left border: column 0, no extrapolation
    {0.5f, -0.5f, {501, 59000, 10}},     // top border: row 0
    {kNaN, 1.0f, {8001, 40000, 8}},      // NaN reads the first column
};

TEST(SamplerClamped16, EveryMemberGivesTheHandWorkedValues)
{
    const CPicture picture = Small16();
    for (const SMember16 &member : kClamped16)
        for (const SCase &c : kClampedCases16) {
            // The comparison sits in a helper, so without this trace a failure would not say which
            // sampler and position it came from.
            SCOPED_TRACE(testing::Message() << member.name << " at (" << c.x << ", " << c.y << ")");
            ExpectChannels(member.sample(picture, c.x, c.y), c.expected);
        }
}

// Covers positions a whole pixel or more outside, where truncation gives a negative index that
// must be clamped to 0 on either axis.
TEST(SamplerClamped16, ClampingMembersReadTheFirstColumnLeftOfThePicture)
{
    // Also far above and left; the large-picture member behaves differently
    // there and has its own test.
    const CPicture picture = Small16();
    for (const SMember16 &member : kClamped16) {
        if (member.unsignedEdges)
            continue;
        SCOPED_TRACE(member.name);
        ExpectChannels(member.sample(picture, -0.7f, -5.0f), {1, 60000, 7});
        ExpectChannels(member.sample(picture, -1e9f, 1.0f), {8001, 40000, 8});
    }
}

// The results fit an index compared as unsigned: -3 turns into a huge number and is cut to the
// last column, whereas -0.7 has already truncated to 0. Mixing still works there: at (-3, 0.5) red
// is (3001 + 11001) / 2 = 7001.
TEST(SamplerLargePicture, CoordinatesAtOrBelowMinusOneReadTheLastColumnOrRow)
{
    const CPicture picture = Small16();
    const SCase cases[] = {
        {-3.0f, 0.0f, {3001, 54000, 28}},   // the last column
        {-1.0f, 0.0f, {3001, 54000, 28}},
        {-3.0f, -3.0f, {11001, 34000, 29}}, // the last column of the last row
        {-3.0f, 0.5f, {7001, 44000, 28}},   // last column, rows mixed: B 57 / 2
        {-0.7f, 0.0f, {1, 60000, 7}},       // truncates to 0: column 0, no extrapolation
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Fresh zeros for each case, so values left from the previous one cannot satisfy the
        // comparison.
        Triple t{};
        MP_ui64_tex2D16intBilinearToInt(picture.width, picture.height, picture.data(), &t[0], &t[1], &t[2], c.x, c.y);
        EXPECT_EQ(t, c.expected);
    }
}

// ---------------------------------------------------------------------------
// 8-bit textures

using Sampler8 = Triple (*)(const STexture8 &, float, float);

// Needs no flag for edge behaviour, because the 8-bit samplers are split into a clamping and a
// wrapping table.
struct SMember8
{
    const char *name;
    Sampler8 sample;
};

// Gives the two-texture sampler the shape of the other adapters by passing the same texture twice
// and dropping the second result, which has a test of its own.
Triple RGBUVFirst(const STexture8 &t, float x, float y)
{
    MP_RGBf rgb{}, uv{};
    MP_tex2D8intBilinearSeemlessRGBUV(t.width, t.height, t.data(), t.data(), &rgb, &uv, x, y);
    return Scaled(rgb);
}

const SMember8 kClamped8[] = {
    {"MP_tex2D8intBilinear",
     [](const STexture8 &t, float x, float y) { return Scaled(MP_tex2D8intBilinear(t.width, t.height, t.data(), x, y)); }},
    {"MP_tex2D8intBilinearRG",
     [](const STexture8 &t, float x, float y) {
         // This sampler returns only red and green, so blue carries the marker and is not
         // compared.
         const MP_RGf c = MP_tex2D8intBilinearRG(t.width, t.height, t.data(), x, y);
         return Triple{Scaled(c.r), Scaled(c.g), kNotReturned};
     }},
    {"MP_tex2D8intBilinearGreenToInt",
     [](const STexture8 &t, float x, float y) {
         return Triple{kNotReturned, MP_tex2D8intBilinearGreenToInt(t.width, t.height, t.data(), x, y), kNotReturned};
     }},
};

const SMember8 kWrapped8[] = {
    {"MP_tex2D8intBilinearSeemless",
     [](const STexture8 &t, float x, float y) {
         return Scaled(MP_tex2D8intBilinearSeemless(t.width, t.height, t.data(), x, y));
     }},
    {"MP_tex2D8intBilinearSeemlessG",
     [](const STexture8 &t, float x, float y) {
         return Triple{kNotReturned, Scaled(MP_tex2D8intBilinearSeemlessG(t.width, t.height, t.data(), x, y)),
                       kNotReturned};
     }},
    {"MP_tex2D8intBilinearSeemlessGToInt",
     [](const STexture8 &t, float x, float y) {
         return Triple{kNotReturned, MP_tex2D8intBilinearSeemlessGToInt(t.width, t.height, t.data(), x, y),
                       kNotReturned};
     }},
    {"MP_tex2D8intBilinearSeemlessRGBUV (colour)", RGBUVFirst},
};

// Values come out × 256: at x = 2.5 a channel is 128 (P[0][2] + P[0][3]).
const SCase kClampedCases8[] = {
    {2.5f, 0.0f, {6528, 32128, 896}},
    {1.25f, 0.5f, {16032, 28800, 1088}}, // columns 128 (P0 + P1) mixed 1:3
    {0.1f, 0.0f, {255, 63872, 281}},     // fx = int(0.1f × 16384) = 1638, both shifts round down
    {-0.7f, 0.0f, {0, 65280, 256}},      // left border: texel (0, 0) × 256
    {9.0f, 9.0f, {33536, 5376, 2048}},   // beyond: texel (3, 1) × 256
};

// The position x = 0.1 pins the rounding: blue mixes texels 1 and 2 with weights 14,746 and 1,638,
// and 18,022 / 64 = 281.6 must come out as 281.
TEST(Sampler8Bit, ClampingMembersGiveTheHandWorkedValues)
{
    const STexture8 texture = Small8();
    for (const SMember8 &member : kClamped8)
        for (const SCase &c : kClampedCases8) {
            SCOPED_TRACE(testing::Message() << member.name << " at (" << c.x << ", " << c.y << ")");
            ExpectChannels(member.sample(texture, c.x, c.y), c.expected);
        }
}

TEST(Sampler8Bit, FullWhiteGives65280AsIntAnd099611AsFloat)
{
    // With all texels equal, the position, the weights and the edge rule no longer matter, so
    // clamping, wrapping and nearest samplers can share one expected value, 255 × 256 = 65,280,
    // even outside the picture.
    const STexture8 white = MakeTexture8(3, 3, [](int, int, int) { return 255; });
    const float positions[][2] = {{1.5f, 1.5f}, {0.0f, 0.0f}, {2.9f, 2.9f}, {-0.4f, 1.2f}, {7.3f, -5.6f}};
    for (const auto &pos : positions) {
        const float x = pos[0], y = pos[1];
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        const int w = white.width, h = white.height;
        const uint8_t *t = white.data();

        EXPECT_EQ(MP_tex2D8intBilinearGreenToInt(w, h, t, x, y), 65280);
        EXPECT_EQ(MP_tex2D8intBilinearSeemlessGToInt(w, h, t, x, y), 65280);
        int r = 0, g = 0, b = 0;
        MP_tex2D8intToInt(w, h, t, &r, &g, &b, x, y);
        EXPECT_EQ(Triple({r, g, b}), Triple({65280, 65280, 65280}));

        std::vector<float> floats;
        for (MP_RGBf c : {MP_tex2D8intBilinear(w, h, t, x, y), MP_tex2D8intBilinearSeemless(w, h, t, x, y)})
            floats.insert(floats.end(), {c.r, c.g, c.b});
        const MP_RGf rg = MP_tex2D8intBilinearRG(w, h, t, x, y);
        floats.insert(floats.end(), {rg.r, rg.g, MP_tex2D8intBilinearSeemlessG(w, h, t, x, y)});
        MP_RGBf rgb{}, uv{};
        MP_tex2D8intBilinearSeemlessRGBUV(w, h, t, t, &rgb, &uv, x, y);
        // The middle element of uv is left out because the sampler does not write it.
        floats.insert(floats.end(), {rgb.r, rgb.g, rgb.b, uv.r, uv.b});
        // The tolerance is about a third of one step of 1 / 65,535, so a result that is off by a
        // single unit still fails.
        for (float f : floats)
            EXPECT_NEAR(f, 0.99611f, 0.000005f);
    }
}

// ---------------------------------------------------------------------------
// Wrapping members

const SMember16 kWrapped16[] = {
    {"MP_tex2D16intBilinearSeemless",
     [](const CPicture &p, float x, float y) {
         return Scaled(MP_tex2D16intBilinearSeemless(p.width, p.height, p.data(), x, y));
     }},
    {"MP_tex2D16intBilinearSeemlessToInt",
     [](const CPicture &p, float x, float y) {
         Triple t{};
         MP_tex2D16intBilinearSeemlessToInt(p.width, p.height, p.data(), &t[0], &t[1], &t[2], x, y);
         return t;
     }},
    {"MP_tex2D16intBilinearSeemlessG",
     [](const CPicture &p, float x, float y) {
         return Triple{kNotReturned, Scaled(MP_tex2D16intBilinearSeemlessG(p.width, p.height, p.data(), x, y)),
                       kNotReturned};
     }},
};

// On Wide16. x = -0.25 becomes 99.75: columns 99 and 0 with fx = 12,288, so a
// channel is (3 P[0] + P[99]) / 4 rounded down.
const SCase kWrappedCases16[] = {
    {-0.25f, 0.0f, {250, 52575, 173}},
    {-1000.25f, 0.0f, {250, 52575, 173}}, // whole widths further left
    {250.5f, 0.0f, {508, 44850, 353}},    // 50.5
    {99.5f, -0.5f, {2998, 40150, 346}},   // columns 99 | 0, rows 1 | 0, all halves
    {100.0f, 2.0f, {3, 60000, 0}},        // one tile on: pixel (0, 0)
    {-100.0f, -4.0f, {3, 60000, 0}},
};

// Blue at (99.5, -0.5) shows that each stage rounds down. The plain mean of 693, 0, 694 and 1 is
// 347, but mixing the rows first gives 693 and 0, and their mean 346.5 is cut to 346.
TEST(SamplerWrap, SixteenBitMembersWrapBothWays)
{
    const CPicture picture = Wide16();
    for (const SMember16 &member : kWrapped16)
        for (const SCase &c : kWrappedCases16) {
            SCOPED_TRACE(testing::Message() << member.name << " at (" << c.x << ", " << c.y << ")");
            ExpectChannels(member.sample(picture, c.x, c.y), c.expected);
        }
}

// On Wide8: at x = -0.25 a channel is 64 (3 P[0] + P[99]).
const SCase kWrappedCases8[] = {
    {-0.25f, 0.0f, {12672, 52608, 6336}},
    {-1000.25f, 0.0f, {12672, 52608, 6336}},
    {250.5f, 0.0f, {25856, 39424, 12928}},
    {99.5f, -0.5f, {25344, 39936, 25472}},
};

// With halves on both axes a channel is 64 times the sum of four texels. At (99.5, -0.5) blue is
// 64 × (99 + 0 + 199 + 100) = 25,472, which needs the last and first columns as well as both rows.
TEST(SamplerWrap, EightBitMembersWrapBothWays)
{
    const STexture8 texture = Wide8();
    for (const SMember8 &member : kWrapped8)
        for (const SCase &c : kWrappedCases8) {
            SCOPED_TRACE(testing::Message() << member.name << " at (" << c.x << ", " << c.y << ")");
            ExpectChannels(member.sample(texture, c.x, c.y), c.expected);
        }
}

TEST(SamplerWrap, RGBUVTakesUAndVFromTheSecondTextureAndLeavesTheMiddleElement)
{
    // The chroma texture holds Wide8's channels in the order B, R, G, so U is
    // Wide8's blue and V its green.
    const STexture8 colour = Wide8();
    const STexture8 chroma = MakeTexture8(100, 2, [&](int x, int y, int c) {
        // The shift (c + 2) % 3 maps channels 0, 1, 2 to 2, 0, 1. The first and third channels,
        // which the sampler reads as U and V, therefore differ from the colour texture's own, and
        // mixing up the two textures would show.
        return colour.texels[(static_cast<size_t>(y) * 100 + x) * 3 + (c + 2) % 3];
    });
    for (const SCase &c : kWrappedCases8) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // The sampler cannot produce -7, so finding it unchanged in the middle element afterwards
        // proves that the element was not written.
        MP_RGBf rgb{}, uv{-7.0f, -7.0f, -7.0f};
        MP_tex2D8intBilinearSeemlessRGBUV(100, 2, colour.data(), chroma.data(), &rgb, &uv, c.x, c.y);
        EXPECT_EQ(Scaled(rgb), c.expected);
        // U is returned in the r element and V in the b element.
        EXPECT_EQ(Scaled(uv.r), c.expected[2]);
        EXPECT_EQ(Scaled(uv.b), c.expected[1]);
        EXPECT_EQ(uv.g, -7.0f);
    }
}

// ---------------------------------------------------------------------------
// Nearest pixel

TEST(SamplerNearest, ClampingMembersTruncateAndClamp)
{
    // These samplers drop the fraction instead of rounding or blending: 2.9 reads column 2. The
    // 16-bit result is the pixel itself, the 8-bit one the texel times 256, such as 121 × 256 =
    // 30,976.
    const CPicture picture = Small16();
    const STexture8 texture = Small8();
    struct SNearest
    {
        float x, y;
        Triple expected16; // Small16's pixel
        Triple expected8;  // Small8's texel × 256
    };
    const SNearest cases[] = {
        {2.9f, 1.2f, {10001, 36000, 22}, {30976, 7680, 1792}}, // (2, 1)
        {-0.5f, 0.0f, {1, 60000, 7}, {0, 65280, 256}},         // (0, 0)
        {10.0f, 10.0f, {11001, 34000, 29}, {33536, 5376, 2048}}, // (3, 1)
        {-5.0f, 1.99f, {8001, 40000, 8}, {25600, 14080, 1280}},  // (0, 1)
    };
    for (const SNearest &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        Triple t{};
        MP_tex2D16intToInt(picture.width, picture.height, picture.data(), &t[0], &t[1], &t[2], c.x, c.y);
        EXPECT_EQ(t, c.expected16);
        MP_tex2D8intToInt(texture.width, texture.height, texture.data(), &t[0], &t[1], &t[2], c.x, c.y);
        EXPECT_EQ(t, c.expected8);
    }
}

TEST(SamplerNearest, WrappingMemberIsPeriodic)
{
    // Positions just left of the seam belong to the last column, as they do
    // for the bilinear wrapping members.
    const CPicture picture = Wide16();
    // Wrapping has to come before truncation. -0.25 becomes 99.75 and then column 99, whereas
    // truncating first would give column 0 and red 3 instead of 993.
    const SCase cases[] = {
        {-0.25f, 0.0f, {993, 30300, 693}},    // column 99
        {100.5f, 0.0f, {3, 60000, 0}},        // column 0
        {-100.5f, -0.5f, {5993, 20300, 694}}, // column 99 of row 1
        {50.9f, 1.9f, {5503, 35000, 351}},    // (50, 1)
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Scaled(MP_tex2D16intSeemless(picture.width, picture.height, picture.data(), c.x, c.y)), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Shaped weights from the zoom table

class SamplerShaped : public testing::Test
{
protected:
    // The table is global, so a test that overwrites it would change the weights for whatever runs
    // later in the same process. The framework calls this before each test of the fixture.
    void SetUp() override { std::copy(std::begin(MP_izoomtable), std::end(MP_izoomtable), m_saved.begin()); }
    // Also runs after a failed expectation, so the original weights come back either way.
    void TearDown() override { std::copy(m_saved.begin(), m_saved.end(), std::begin(MP_izoomtable)); }

    // Slightly below the linear weights: fraction 0.5 (index 32,767) weighs
    // 8,191, so results differ from the linear samplers' in the last unit.
    static void UseQuarterTable()
    {
        // Weights are out of 16,384 and the other neighbour gets the rest, here 8,193 for a
        // fraction of 0.5. Index 0 weighs 0, so a position exactly on a pixel still returns that
        // pixel unchanged.
        for (int i = 0; i < MP_TABLE_SIZE; ++i)
            MP_izoomtable[i] = i >> 2;
    }

    static Triple Align(const CPicture &p, float x, float y)
    {
        uint16_t out[3] = {};
        MP_tex2D16intAlignToUShort(p.width, p.height, p.data(), out, x, y);
        return {out[0], out[1], out[2]};
    }

    // Picks the i-th pixel out of an interleaved row. There is no bounds check, so the row must
    // hold at least 3 (i + 1) values.
    static Triple Triplet(const std::vector<uint16_t> &row, int i)
    {
        return {row[3 * i], row[3 * i + 1], row[3 * i + 2]};
    }

private:
    // Holds the original table from SetUp to TearDown.
    std::array<int, MP_TABLE_SIZE> m_saved{};
};

TEST_F(SamplerShaped, AlignTakesItsWeightsFromTheTable)
{
    // Must run before the first sampling call, or the results would come from the weights that
    // were in the table before.
    UseQuarterTable();
    const CPicture picture = Small16();
    // At (1, 0.5) red is (8193 × 1001 + 8191 × 9001) >> 14 = 5000, where equal weights would give
    // 5001. Green falls from row to row, so the same bias lifts it to 48,001 instead of 48,000.
    const SCase cases[] = {
        {2.5f, 0.0f, {2500, 55000, 24}},  // (8191 P[0][3] + 8193 P[0][2]) >> 14; linear gives R 2501
        {1.0f, 0.5f, {5000, 48001, 14}},  // column 1, rows weighed 8193 : 8191
        {-0.7f, 0.0f, {1, 60000, 7}},     // column 0 exactly: the index does not wrap round
        {3.9f, 1.9f, {11001, 34000, 29}}, // the last pixel
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Align(picture, c.x, c.y), c.expected);
    }
}

TEST_F(SamplerShaped, AStepTableGivesTheNearestColumn)
{
    // The index is int(fraction × 65,535): 0.5 gives 32,767, still below the step.
    for (int i = 0; i < MP_TABLE_SIZE; ++i)
        MP_izoomtable[i] = i < 32768 ? 0 : 16384;
    const CPicture picture = Small16();
    EXPECT_EQ(Align(picture, 2.4f, 0.0f), Triple({2001, 56000, 21}));
    EXPECT_EQ(Align(picture, 2.5f, 0.0f), Triple({2001, 56000, 21}));
    // The fraction 0.5001 gives an index of about 32,774, past the step, so the whole weight of
    // 16,384 goes to column 3.
    EXPECT_EQ(Align(picture, 2.5001f, 0.0f), Triple({3001, 54000, 28}));
    // Rows take their weight from the same table: 0.6 lies past the step and selects row 1.
    EXPECT_EQ(Align(picture, 1.0f, 0.6f), Triple({9001, 38000, 15}));
}

TEST_F(SamplerShaped, LineSamplerWritesEveryTripleClampedAtTheRightEdge)
{
    UseQuarterTable();
    const CPicture picture = Wide16();
    // Room for 100 triples, one per picture column. The filler 0xABCD is none of the expected
    // values, so a triple the sampler failed to write would be noticed.
    std::vector<uint16_t> row(300, 0xABCD);
    MP_line2D16intAlignToUShort(100, 2, picture.data(), row.data(), 98.0f, 1.0f, 0.0f);
    // The last three arguments of the call are the start, the step and the row, so triple i lies
    // at 98 + i: triple 0 is column 98, triple 1 the last column, and the rest lie beyond the
    // picture and repeat it.
    EXPECT_EQ(Triplet(row, 0), Triple({983, 30600, 686}));
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(Triplet(row, i), Triple({993, 30300, 693})) << "triple " << i;
}

TEST_F(SamplerShaped, LineSamplerStepsAndWeighsTheRowOnce)
{
    UseQuarterTable();
    const CPicture picture = Wide16();
    std::vector<uint16_t> row(300, 0xABCD);

    // Half steps: even triples sit on a column, odd ones halfway (weight 8,191).
    MP_line2D16intAlignToUShort(100, 2, picture.data(), row.data(), 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(Triplet(row, 0), Triple({3, 60000, 0}));
    // Red is (8191 × 13 + 8193 × 3) / 16,384 = 7.9994, cut to 7, while equal weights would give 8.
    EXPECT_EQ(Triplet(row, 1), Triple({7, 59850, 3}));
    EXPECT_EQ(Triplet(row, 98), Triple({493, 45300, 343}));
    // The last triple lies at 99 × 0.5 = 49.5, so the position is still right after 99 steps.
    EXPECT_EQ(Triplet(row, 99), Triple({497, 45150, 346}));

    // Between the rows: R = 10 i + (8191 × 5003 + 8193 × 3) >> 14 = 10 i + 2502.
    MP_line2D16intAlignToUShort(100, 2, picture.data(), row.data(), 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(row[0], 2502);
    // The red of the last triple is 10 × 99 + 2502, which shows that the row weight applied to the
    // first triple holds to the end of the line.
    EXPECT_EQ(row[3 * 99], 3492);
}

// Unlike the clamping line sampler, this one must leave the output as it was wherever the position
// falls outside, so a caller's existing pixels survive there.
TEST_F(SamplerShaped, ClippingLineSamplerLeavesTriplesOutsideThePicture)
{
    UseQuarterTable();
    const CPicture picture = Wide16();
    const uint16_t untouched = 0xABCD;

    std::vector<uint16_t> row(300, untouched);
    MP_lineclip2D16intAlignToUShort(100, 2, picture.data(), row.data(), 98.0f, 1.0f, 0.0f);
    EXPECT_EQ(Triplet(row, 0), Triple({983, 30600, 686}));
    EXPECT_EQ(Triplet(row, 1), Triple({993, 30300, 693}));
    // Only columns 98 and 99 are inside, which makes two triples or six values. Everything after
    // them must still hold the filler.
    EXPECT_TRUE(std::all_of(row.begin() + 6, row.end(), [&](uint16_t v) { return v == untouched; }));

    // Start left of the picture: -2.5 and -1.5 truncate below 0 and are
    // skipped; -0.5 truncates to 0 and reads column 0 exactly.
    std::fill(row.begin(), row.end(), untouched);
    MP_lineclip2D16intAlignToUShort(100, 2, picture.data(), row.data(), -2.5f, 1.0f, 0.0f);
    EXPECT_TRUE(std::all_of(row.begin(), row.begin() + 6, [&](uint16_t v) { return v == untouched; }));
    EXPECT_EQ(Triplet(row, 2), Triple({3, 60000, 0}));
    EXPECT_EQ(Triplet(row, 3), Triple({7, 59850, 3}));
    // Skipped triples keep their place in the row, so triple 99 lies at -2.5 + 99 = 96.5. Its red
    // is just under the mean of 963 and 973 and is cut to 967.
    EXPECT_EQ(Triplet(row, 99), Triple({967, 31050, 675}));
}

} // namespace
