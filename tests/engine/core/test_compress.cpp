#include "engine/core/MP_calc_compress.h"

#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CPicture;
using testsupport::CRefuseAllocations;

constexpr int kStoredZero = 32767;

CPicture mersenneNoisePicture(int width, int height, unsigned seed)
{
    CPicture picture(width, height);
    std::mt19937 generator(seed);
    for (uint16_t &value : picture.pixels)
        value = static_cast<uint16_t>(generator() & 0xFFFFu);
    return picture;
}

int compress(CPicture &picture, int flags)
{
    return MP_UI_ConvertToCompress(picture.data(), picture.width, picture.height, flags);
}

int restore(CPicture &picture, int flags)
{
    return MP_UI_ConvertFromCompress(picture.data(), picture.width, picture.height, flags);
}

// What the delta code keeps of a pixel: its upper 15 bits, and as lowest bit
// that of the first pixel of its row in the same channel.
CPicture withoutLowestBits(const CPicture &picture)
{
    CPicture kept = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 1; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                kept.at(x, y, c) = static_cast<uint16_t>((picture.at(x, y, c) & ~1u) | (picture.at(0, y, c) & 1u));
    return kept;
}

// A constant block of v keeps only its DC term, v / 8 rounded half up, so it
// comes back as the nearest multiple of 8 (ties upward), clamped to the
// 16-bit range, or one less where the inverse truncates.
uint16_t storedDcOfConstant(int v) { return static_cast<uint16_t>(kStoredZero + (v + 4) / 8); }

bool isRestoredConstant(int restored, int v)
{
    const int level = 8 * ((v + 4) / 8);
    return restored == std::min(level, 65535) || restored == std::max(level - 1, 0);
}

// The JPEG zigzag built by walking the anti-diagonals, independently of the
// engine's tables: odd diagonals run down-left, even ones up-right.
std::vector<std::pair<int, int>> zigzagPositions()
{
    std::vector<std::pair<int, int>> positions; // (column u, row v)
    for (int s = 0; s <= 14; ++s) {
        const int low = std::max(0, s - 7);
        const int high = std::min(s, 7);
        if (s % 2 == 1)
            for (int u = high; u >= low; --u)
                positions.emplace_back(u, s - u);
        else
            for (int u = low; u <= high; ++u)
                positions.emplace_back(u, s - u);
    }
    return positions;
}

// Channel c of picture as a plane of width x height values.
std::vector<uint16_t> channelPlane(const CPicture &picture, int c)
{
    std::vector<uint16_t> plane;
    plane.reserve(picture.pixels.size() / 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            plane.push_back(picture.at(x, y, c));
    return plane;
}

// Plane c of a buffer written by the DCT stages.
const uint16_t *bufferPlane(const CPicture &buffer, int c)
{
    return buffer.data() + static_cast<size_t>(c) * buffer.width * buffer.height;
}

// ---------------------------------------------------------------------------
// Delta code

struct DeltaCase
{
    const char *name;
    std::vector<uint16_t> row;
    std::vector<uint16_t> coded;
    std::vector<uint16_t> restored;
};

class CompressDelta : public ::testing::TestWithParam<DeltaCase>
{
};

TEST_P(CompressDelta, CodesAndRestoresARow)
{
    const DeltaCase &d = GetParam();
    CPicture picture(static_cast<int>(d.row.size()), 1);
    picture.fill([&](int x, int, int) { return d.row[x]; });

    ASSERT_EQ(compress(picture, MP_COMPRESS_DELTA), MP_COMPRESS_DELTA);
    for (int x = 0; x < picture.width; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture.at(x, 0, c), d.coded[x]) << "pixel " << x << ", channel " << c;

    ASSERT_EQ(restore(picture, MP_COMPRESS_DELTA), 0);
    for (int x = 0; x < picture.width; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture.at(x, 0, c), d.restored[x]) << "pixel " << x << ", channel " << c;
}

const DeltaCase kCompressDeltaCases[] = {
    // v = 50, 50, 51, 51.
    {"Anchor", {100, 101, 102, 103}, {100, 32768, 32769, 32768}, {100, 100, 102, 102}},
    // The first pixel's odd lowest bit spreads along the row.
    {"OddFirstPixel", {101, 100, 7}, {101, 32768, 32721}, {101, 101, 7}},
    {"WrapsAround", {65535, 0, 65535}, {65535, 1, 65535}, {65535, 1, 65535}},
    {"SinglePixel", {12345}, {12345}, {12345}},
};

INSTANTIATE_TEST_SUITE_P(
    Rows, CompressDelta,
    ::testing::ValuesIn(kCompressDeltaCases),
    [](const ::testing::TestParamInfo<DeltaCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Byte planes

TEST(CompressBytePlanes, LowBytesOfRedGreenBlueThenHighBytes)
{
    CPicture picture(2, 1);
    const uint16_t pixels[2][3] = {{0x1122, 0x3344, 0x5566}, {0x7788, 0x99AA, 0xBBCC}};
    picture.fill([&](int x, int, int c) { return pixels[x][c]; });

    ASSERT_EQ(compress(picture, MP_COMPRESS_BYTEPLANES), MP_COMPRESS_BYTEPLANES);
    const auto *bytes = reinterpret_cast<const unsigned char *>(picture.data());
    const std::vector<unsigned char> planes(bytes, bytes + 12);
    EXPECT_EQ(planes, (std::vector<unsigned char>{0x22, 0x88, 0x44, 0xAA, 0x66, 0xCC,
                                                  0x11, 0x77, 0x33, 0x99, 0x55, 0xBB}));
}

// ---------------------------------------------------------------------------
// DCT stages

struct ConstantCase
{
    const char *name;
    int flags;
    int values[3]; // one level per channel
};

class CompressDctConstantBlock : public ::testing::TestWithParam<ConstantCase>
{
};

TEST_P(CompressDctConstantBlock, KeepsOnlyTheDcTerm)
{
    const ConstantCase &k = GetParam();
    CPicture picture(8, 8);
    picture.fill([&](int, int, int c) { return static_cast<uint16_t>(k.values[c]); });

    ASSERT_EQ(compress(picture, k.flags), k.flags);
    for (int c = 0; c < 3; ++c) {
        const uint16_t *plane = bufferPlane(picture, c);
        // With a single block the grouped and the in-block layouts both start
        // with the DC term.
        EXPECT_EQ(plane[0], storedDcOfConstant(k.values[c])) << "channel " << c;
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(plane[i], kStoredZero) << "channel " << c << ", coefficient " << i;
    }

    ASSERT_EQ(restore(picture, k.flags), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(isRestoredConstant(picture.at(x, y, c), k.values[c]))
                    << "got " << picture.at(x, y, c) << " for " << k.values[c] << " at " << x << "," << y;
}

const ConstantCase kCompressDctConstantBlockCases[] = {
    // 100 / 8 = 12.5 is a tie: stored 32,780, restored 104 or 103.
    {"AnchorGrouped", MP_COMPRESS_DCTGROUPED, {100, 100, 100}},
    {"AnchorInBlocks", MP_COMPRESS_DCT, {100, 100, 100}},
    {"TiesAndSmallLevels", MP_COMPRESS_DCTGROUPED, {4, 3, 0}},
    // 65,535 rounds up to 65,536 and is clamped on the way back.
    {"TopOfTheRange", MP_COMPRESS_DCTGROUPED, {65535, 65532, 12345}},
    {"TopOfTheRangeInBlocks", MP_COMPRESS_DCT, {65535, 32768, 1}},
};

INSTANTIATE_TEST_SUITE_P(
    Levels, CompressDctConstantBlock,
    ::testing::ValuesIn(kCompressDctConstantBlockCases),
    [](const ::testing::TestParamInfo<ConstantCase> &info) { return std::string(info.param.name); });

TEST(CompressDctAnchor, HundredIsStoredAs32780AndComesBackAs103Or104)
{
    CPicture picture(8, 8, 100);
    ASSERT_EQ(compress(picture, MP_COMPRESS_DCTGROUPED), MP_COMPRESS_DCTGROUPED);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(bufferPlane(picture, c)[0], 32780);
    ASSERT_EQ(restore(picture, MP_COMPRESS_DCTGROUPED), 0);
    for (uint16_t value : picture.pixels)
        ASSERT_TRUE(value == 103 || value == 104) << value;
}

TEST(CompressDctGrouped, ThirteenByNineHoldsOneBlockThenTheRightColumnsThenTheLastRow)
{
    // A constant block per channel and distinct values outside it.
    CPicture picture(13, 9);
    picture.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(x < 8 && y < 8 ? 1000 * (c + 1) : 20000 + 1000 * c + 16 * y + x);
    });
    const CPicture original = picture;

    ASSERT_EQ(compress(picture, MP_COMPRESS_DCTGROUPED), MP_COMPRESS_DCTGROUPED);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const uint16_t *plane = bufferPlane(picture, c);
        EXPECT_EQ(plane[0], storedDcOfConstant(1000 * (c + 1)));
        for (int k = 1; k < 64; ++k)
            ASSERT_EQ(plane[k], kStoredZero) << "zigzag position " << k;
        int i = 64;
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 13; ++x, ++i)
                ASSERT_EQ(plane[i], original.at(x, y, c)) << "value " << i;
        ASSERT_EQ(i, 64 + 40);
        for (int x = 0; x < 13; ++x, ++i)
            ASSERT_EQ(plane[i], original.at(x, 8, c)) << "value " << i;
        ASSERT_EQ(i, 13 * 9);
    }

    ASSERT_EQ(restore(picture, MP_COMPRESS_DCTGROUPED), 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c) {
                if (x < 8 && y < 8)
                    ASSERT_TRUE(isRestoredConstant(picture.at(x, y, c), original.at(x, y, c)));
                else
                    ASSERT_EQ(picture.at(x, y, c), original.at(x, y, c)) << x << "," << y << "," << c;
            }
}

TEST(CompressDctGrouped, GroupsTheBlocksCoefficientsByZigzagPosition)
{
    // 2 x 2 blocks, five right columns and one bottom row per plane.
    const CPicture original = mersenneNoisePicture(21, 17, 5);
    CPicture picture = original;
    ASSERT_EQ(compress(picture, MP_COMPRESS_DCTGROUPED), MP_COMPRESS_DCTGROUPED);

    const auto zigzag = zigzagPositions();
    ASSERT_EQ(zigzag.size(), 64u);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const std::vector<uint16_t> source = channelPlane(original, c);
        std::vector<uint16_t> blocks(source.size());
        Dct(source.data(), blocks.data(), 21, 17);
        std::vector<uint16_t> inPlace = source;
        Dct(inPlace.data(), inPlace.data(), 21, 17);
        ASSERT_EQ(inPlace, blocks);

        std::vector<uint16_t> expected;
        for (const auto &[u, v] : zigzag)
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx)
                    expected.push_back(blocks[(by * 8 + v) * 21 + bx * 8 + u]);
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 21; ++x)
                expected.push_back(source[y * 21 + x]);
        for (int x = 0; x < 21; ++x)
            expected.push_back(source[16 * 21 + x]);

        const uint16_t *plane = bufferPlane(picture, c);
        EXPECT_EQ(std::vector<uint16_t>(plane, plane + expected.size()), expected);
    }
}

TEST(CompressDctTransform, CoefficientsAreTheOrthonormalDctOverSixtyFour)
{
    // Exact T = lambda(u) lambda(v) / 4 / 64 x sum f cos cos. Rounding moves
    // a stored coefficient by half a unit; the 11-bit integer cosines of the
    // rows are off by less than 1/2048 each, which on 16-bit data moves T by
    // less than 8 x 65,535 x 8 / 2048 / 256 = 8 units in the worst case.
    constexpr double kTolerance = 8.5;
    std::mt19937 generator(11);
    std::vector<std::vector<uint16_t>> blocks;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint16_t> block(64);
        for (uint16_t &value : block)
            value = static_cast<uint16_t>(generator() & 0xFFFFu);
        blocks.push_back(block);
    }
    // Full-contrast patterns along every basis function, where the integer
    // cosines err the most.
    for (int pu = 0; pu < 8; ++pu)
        for (int pv = 0; pv < 8; ++pv) {
            std::vector<uint16_t> block(64);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    block[y * 8 + x] = std::cos((2 * x + 1) * pu * std::numbers::pi / 16) *
                                                   std::cos((2 * y + 1) * pv * std::numbers::pi / 16) >
                                               0
                                           ? 65535
                                           : 0;
            blocks.push_back(block);
        }

    double worst = 0;
    for (const auto &block : blocks) {
        std::vector<uint16_t> coefficients(64);
        Dct(block.data(), coefficients.data(), 8, 8);
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += block[y * 8 + x] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                               std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                const double lambda = (u == 0 ? std::numbers::sqrt2 / 2 : 1.0) * (v == 0 ? std::numbers::sqrt2 / 2 : 1.0);
                const double exact = lambda * sum / 4 / 64;
                worst = std::max(worst, std::abs(coefficients[v * 8 + u] - kStoredZero - exact));
            }
    }
    EXPECT_LE(worst, kTolerance);
}

TEST(CompressDctTransform, InverseClampsToTheSixteenBitRange)
{
    // A block holding only a DC term s comes back as 8 x (s - 32,767).
    struct DcCase
    {
        uint16_t stored;
        int low, high; // accepted range (one level of truncation)
    } const cases[] = {
        {0, 0, 0},               // -262,136
        {32766, 0, 0},           // -8
        {32767, 0, 0},           // 0
        {32768, 7, 8},           // 8
        {40958, 65527, 65528},   // 8,191 x 8
        {40959, 65535, 65535},   // 65,536
        {65535, 65535, 65535}};  // 262,144
    for (const DcCase &d : cases) {
        std::vector<uint16_t> block(64, kStoredZero);
        block[0] = d.stored;
        IDct(block.data(), block.data(), 8, 8);
        for (uint16_t value : block) {
            ASSERT_GE(value, d.low) << "stored " << d.stored;
            ASSERT_LE(value, d.high) << "stored " << d.stored;
        }
    }
}

// ---------------------------------------------------------------------------
// Round trips on random pictures

enum class Expect
{
    Exact,      // every bit comes back
    LowestBit,  // as the delta code alone leaves it
    BlockBound, // full blocks within the quantisation bound, the rest exact
};

struct RoundTripCase
{
    const char *name;
    int flags;
    int width, height;
    Expect expect;
};

class CompressRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(CompressRoundTrip, RestoresWithinWhatTheStagesLose)
{
    const RoundTripCase &r = GetParam();
    const CPicture original = mersenneNoisePicture(r.width, r.height, 1234u + static_cast<unsigned>(r.flags));
    CPicture picture = original;

    ASSERT_EQ(compress(picture, r.flags), r.flags);
    if (r.flags == 0) {
        EXPECT_TRUE(picture == original);
    }
    ASSERT_EQ(restore(picture, r.flags), 0);

    switch (r.expect) {
    case Expect::Exact:
        EXPECT_TRUE(picture == original);
        break;
    case Expect::LowestBit:
        EXPECT_TRUE(picture == withoutLowestBits(original));
        break;
    case Expect::BlockBound: {
        // Rounding each coefficient to a whole unit of T moves it by at most
        // half a unit, 32 levels of the orthonormal coefficient; the
        // transform keeps energy, so a block's RMS error is at most 32 plus
        // the little the truncated integer cosines and the final truncation
        // add.
        constexpr double kBlockRmsBound = 40.0;
        const int blockW = r.width / 8 * 8;
        const int blockH = r.height / 8 * 8;
        double worstRms = 0;
        for (int by = 0; by < blockH; by += 8)
            for (int bx = 0; bx < blockW; bx += 8)
                for (int c = 0; c < 3; ++c) {
                    double squares = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x) {
                            const double e = double(picture.at(x, y, c)) - original.at(x, y, c);
                            squares += e * e;
                        }
                    worstRms = std::max(worstRms, std::sqrt(squares / 64));
                }
        EXPECT_LE(worstRms, kBlockRmsBound);
        EXPECT_GT(worstRms, 0.0); // the stage really ran
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    if (x >= blockW || y >= blockH) {
                        ASSERT_EQ(picture.at(x, y, c), original.at(x, y, c)) << x << "," << y << "," << c;
                    }
                }
        break;
    }
    }
}

const RoundTripCase kCompressRoundTripCases[] = {
    {"NoStage", 0, 13, 7, Expect::Exact},
    {"BytePlanes", MP_COMPRESS_BYTEPLANES, 37, 11, Expect::Exact},
    {"BytePlanesOnePixel", MP_COMPRESS_BYTEPLANES, 1, 1, Expect::Exact},
    {"Delta", MP_COMPRESS_DELTA, 37, 11, Expect::LowestBit},
    {"DeltaAndBytePlanes", MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES, 37, 11, Expect::LowestBit},
    {"InBlocks", MP_COMPRESS_DCT, 45, 27, Expect::BlockBound},
    {"Grouped", MP_COMPRESS_DCTGROUPED, 45, 27, Expect::BlockBound},
    {"GroupedWholeBlocks", MP_COMPRESS_DCTGROUPED, 64, 16, Expect::BlockBound},
    {"InBlocksNarrow", MP_COMPRESS_DCT, 7, 30, Expect::Exact},
    {"GroupedNarrow", MP_COMPRESS_DCTGROUPED, 7, 30, Expect::Exact},
    {"GroupedLow", MP_COMPRESS_DCTGROUPED, 30, 7, Expect::Exact},
    {"GroupedTiny", MP_COMPRESS_DCTGROUPED, 1, 1, Expect::Exact},
    {"DeltaAndGroupedNarrow", MP_COMPRESS_DELTA | MP_COMPRESS_DCTGROUPED, 5, 19, Expect::LowestBit},
    {"DeltaAndInBlocksLow", MP_COMPRESS_DELTA | MP_COMPRESS_DCT, 19, 5, Expect::LowestBit},
};

INSTANTIATE_TEST_SUITE_P(
    Pictures, CompressRoundTrip,
    ::testing::ValuesIn(kCompressRoundTripCases),
    [](const ::testing::TestParamInfo<RoundTripCase> &info) { return std::string(info.param.name); });

TEST(CompressFlags, ReportsOnlyTheStagesItKnowsAndApplied)
{
    CPicture picture = mersenneNoisePicture(9, 9, 3);
    const CPicture original = picture;
    EXPECT_EQ(compress(picture, 16 | MP_COMPRESS_BYTEPLANES), MP_COMPRESS_BYTEPLANES);
    EXPECT_EQ(restore(picture, MP_COMPRESS_BYTEPLANES), 0);
    EXPECT_TRUE(picture == original);

    // Nothing to rearrange in an empty picture.
    EXPECT_EQ(MP_UI_ConvertToCompress(picture.data(), 0, 9, MP_COMPRESS_DCTGROUPED), 0);
    EXPECT_EQ(MP_UI_ConvertToCompress(picture.data(), 9, -1, MP_COMPRESS_BYTEPLANES), 0);
    EXPECT_EQ(MP_UI_ConvertToCompress(nullptr, 9, 9, MP_COMPRESS_DCT), 0);
    EXPECT_EQ(MP_UI_ConvertFromCompress(picture.data(), 0, 0, MP_COMPRESS_DCT), 0);
    EXPECT_TRUE(picture == original);
}

TEST(CompressFlags, RestoreRefusesFlagWordsWithUnknownBits)
{
    // Flags read with saved data: a bit that names no stage fails the whole
    // restoration and leaves the buffer as it was.
    const int cases[] = {16,
                         16 | MP_COMPRESS_BYTEPLANES,
                         0x100 | MP_COMPRESS_DCTGROUPED,
                         -1,
                         std::numeric_limits<int>::min() | MP_COMPRESS_DELTA};
    CPicture picture = mersenneNoisePicture(9, 9, 4);
    const CPicture original = picture;
    ASSERT_EQ(compress(picture, MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES), MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES);
    const CPicture compressed = picture;
    for (const int flags : cases) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(restore(picture, flags), flags);
        EXPECT_TRUE(picture == compressed);
        EXPECT_EQ(MP_UI_ConvertFromCompress(picture.data(), 0, 0, flags), flags);
    }
    EXPECT_EQ(restore(picture, MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES), 0);
    EXPECT_FALSE(picture == compressed);
}

// ---------------------------------------------------------------------------
// Working buffers that cannot be had

struct RefusedCase
{
    const char *name;
    int flags;
    int applied;
};

class CompressRefusedBuffer : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(CompressRefusedBuffer, SkippedStageIsNotReportedAndNotUndone)
{
    const RefusedCase &r = GetParam();
    const CPicture original = mersenneNoisePicture(21, 10, 8);
    CPicture expected = original;
    ASSERT_EQ(compress(expected, r.applied), r.applied);
    ASSERT_EQ(restore(expected, r.applied), 0);

    CPicture picture = original;
    {
        CRefuseAllocations refuse;
        ASSERT_EQ(compress(picture, r.flags), r.applied);
    }
    ASSERT_EQ(restore(picture, r.applied), 0);
    EXPECT_TRUE(picture == expected);
    if (r.applied == 0) {
        EXPECT_TRUE(picture == original);
    }
}

const RefusedCase kCompressRefusedBufferCases[] = {
    {"BytePlanes", MP_COMPRESS_BYTEPLANES, 0},
    {"InBlocks", MP_COMPRESS_DCT, 0},
    {"Grouped", MP_COMPRESS_DCTGROUPED, 0},
    // The delta code needs no buffer and still runs.
    {"DeltaAndBytePlanes", MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES, MP_COMPRESS_DELTA},
};

INSTANTIATE_TEST_SUITE_P(
    Stages, CompressRefusedBuffer,
    ::testing::ValuesIn(kCompressRefusedBufferCases),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(CompressRefusedRestore, StopsAndCanBeFinishedLater)
{
    const int flagWords[] = {MP_COMPRESS_DELTA | MP_COMPRESS_BYTEPLANES, MP_COMPRESS_DCTGROUPED, MP_COMPRESS_DCT};
    for (int flags : flagWords) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        CPicture expected = mersenneNoisePicture(19, 17, 9);
        ASSERT_EQ(compress(expected, flags), flags);
        CPicture picture = expected;
        ASSERT_EQ(restore(expected, flags), 0);

        const CPicture compressed = picture;
        {
            CRefuseAllocations refuse;
            // The stage that needs a buffer fails, and the delta code after
            // it must wait: it expects the pixels back in their places.
            EXPECT_EQ(restore(picture, flags), flags);
        }
        EXPECT_TRUE(picture == compressed);
        EXPECT_EQ(restore(picture, flags), 0);
        EXPECT_TRUE(picture == expected);
    }
}

} // namespace
