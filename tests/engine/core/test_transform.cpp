/*
 * Checks the engine's buffer transforms: mirroring and flipping of 16-bit three-channel pictures
 * and 8-bit bitmaps, and rotation with twist and zoom. The inputs hold numbered, constant or ramp
 * samples, so a misplaced or unwritten pixel shows up as a wrong value. Mirror and flip are
 * compared with index formulas, rotation with geometry or with a second call. The tests share
 * engine state: the thread count, the cancel request, the scratch table and the last rotation kept
 * by the engine. Scoped objects bracket changes to that state, and the tests of repeated rotation
 * depend on the order of their calls.
 */
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

using testsupport::CEngineStateGuard;
using testsupport::CPicture;
using testsupport::CRefuseAllocations;

namespace {

// Raises the engine's cancel request for one scope.
class CCancelRequest
{
public:
    // The request is a plain on/off setting: the destructor writes 0 whatever was set before, so
    // an inner scope would also end the request of an outer one.
    CCancelRequest() { MP_UI_SetIsCalculatingCancelRequest(1); }
    ~CCancelRequest() { MP_UI_SetIsCalculatingCancelRequest(0); }
};

// A picture in which every channel of every pixel differs.
CPicture NumberedPicture(int width, int height)
{
    CPicture picture(width, height);
    // The cast wraps modulo 65,536, but 7 is odd, so samples stay distinct as long as there are at
    // most 65,536 of them. The largest picture used here, 53x301, has 47,859.
    picture.fill([width](int x, int y, int c) { return static_cast<uint16_t>(((y * width + x) * 3 + c) * 7 + 1); });
    return picture;
}

// Values repeat after 256 entries, which matters only for 31x17 with its 527. Mirror partners
// there are at most 30 entries apart and flip partners a multiple of 31 up to 496, never 256, so
// two different partners still hold different values.
std::vector<uint8_t> NumberedBitmap(int width, int height)
{
    std::vector<uint8_t> bitmap(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = static_cast<uint8_t>(i * 13 + 5);
    return bitmap;
}

struct SSize
{
    int width;
    int height;
};

// Odd and even sizes, single rows and columns, and sizes that give some
// thread counts empty ranges.
const SSize kSizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {5, 5}, {4, 6}, {7, 3}, {31, 17}};
// Eight threads exceed every height in the table above except 17.
const int kThreadCounts[] = {1, 3, 8};

// The expected position is written out independently of the engine: column x pairs with w - 1 - x
// and row y with h - 1 - y. At width 7, column 0 pairs with 6 and column 3 with itself.
TEST(BufferTransforms, MirrorAndFlipMoveEveryPixelToItsPartner)
{
    // Each test that sets the thread count holds this guard, as the count is engine-wide and
    // outlives the call that sets it.
    CEngineStateGuard guard;
    for (const int threads : kThreadCounts) {
        MP_UI_SetIdealThreadCount(threads);
        for (const SSize size : kSizes) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", " << threads << " threads");
            const int w = size.width, h = size.height;
            const CPicture original = NumberedPicture(w, h);
            const std::vector<uint8_t> originalBitmap = NumberedBitmap(w, h);

            CPicture mirrored = original;
            MP_MT_MirrorImageBuffer_ushort3(mirrored.data(), w, h);
            CPicture flipped = original;
            MP_MT_FlipImageBuffer_ushort3(flipped.data(), w, h);
            std::vector<uint8_t> mirroredBitmap = originalBitmap;
            MP_MT_MirrorImageBuffer_uchar(mirroredBitmap.data(), w, h);
            std::vector<uint8_t> flippedBitmap = originalBitmap;
            MP_MT_FlipImageBuffer_uchar(flippedBitmap.data(), w, h);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        // ASSERT ends the test at the first wrong pixel, so one fault does not
                        // print a message for every sample.
                        ASSERT_EQ(mirrored.at(x, y, c), original.at(w - 1 - x, y, c)) << x << "," << y;
                        ASSERT_EQ(flipped.at(x, y, c), original.at(x, h - 1 - y, c)) << x << "," << y;
                    }
                    ASSERT_EQ(mirroredBitmap[y * w + x], originalBitmap[y * w + (w - 1 - x)]) << x << "," << y;
                    ASSERT_EQ(flippedBitmap[y * w + x], originalBitmap[(h - 1 - y) * w + x]) << x << "," << y;
                }

            // Twice is the identity.
            MP_MT_MirrorImageBuffer_ushort3(mirrored.data(), w, h);
            MP_MT_FlipImageBuffer_ushort3(flipped.data(), w, h);
            MP_MT_MirrorImageBuffer_uchar(mirroredBitmap.data(), w, h);
            MP_MT_FlipImageBuffer_uchar(flippedBitmap.data(), w, h);
            EXPECT_EQ(mirrored, original);
            EXPECT_EQ(flipped, original);
            EXPECT_EQ(mirroredBitmap, originalBitmap);
            EXPECT_EQ(flippedBitmap, originalBitmap);
        }
    }
}

// With five columns or rows, index 2 is its own partner: 5 - 1 - 2 = 2.
TEST(BufferTransforms, MiddleColumnAndRowOfOddSizesStay)
{
    CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(2);
    const CPicture original = NumberedPicture(5, 5);
    CPicture mirrored = original;
    MP_MT_MirrorImageBuffer_ushort3(mirrored.data(), 5, 5);
    CPicture flipped = original;
    MP_MT_FlipImageBuffer_ushort3(flipped.data(), 5, 5);
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(mirrored.at(2, i, c), original.at(2, i, c));
            EXPECT_EQ(flipped.at(i, 2, c), original.at(i, 2, c));
        }
}

TEST(BufferTransforms, MirrorThenFlipOfTwoByTwoSwapsDiagonally)
{
    CPicture picture(2, 2);
    // Thousands carry the pixel number and units the channel, so a swap of channels would be told
    // apart from a swap of pixels.
    picture.fill([](int x, int y, int c) { return static_cast<uint16_t>(1000 * (y * 2 + x) + c); });
    MP_MT_MirrorImageBuffer_ushort3(picture.data(), 2, 2);
    MP_MT_FlipImageBuffer_ushort3(picture.data(), 2, 2);
    // Top left 0, top right 1, bottom left 2, bottom right 3 become 3, 2 / 1, 0.
    const uint16_t expected[2][2] = {{3000, 2000}, {1000, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(picture.at(x, y, c), expected[y][x] + c) << x << "," << y;

    // Mirroring gives 11, 10 / 13, 12 and flipping then gives 13, 12 / 11, 10.
    uint8_t bitmap[4] = {10, 11, 12, 13};
    MP_MT_MirrorImageBuffer_uchar(bitmap, 2, 2);
    MP_MT_FlipImageBuffer_uchar(bitmap, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(bitmap, bitmap + 4), (std::vector<uint8_t>{13, 12, 11, 10}));
}

// Both operations run on the same buffers. Mirror and flip do not undo each other, so the final
// comparison fails if either one, or both, went through despite the request.
TEST(BufferTransforms, CancelRequestStopsMirrorAndFlip)
{
    const CPicture original = NumberedPicture(6, 4);
    const std::vector<uint8_t> originalBitmap = NumberedBitmap(6, 4);
    CPicture picture = original;
    std::vector<uint8_t> bitmap = originalBitmap;
    {
        CCancelRequest cancel;
        MP_MT_MirrorImageBuffer_ushort3(picture.data(), 6, 4);
        MP_MT_FlipImageBuffer_ushort3(picture.data(), 6, 4);
        MP_MT_MirrorImageBuffer_uchar(bitmap.data(), 6, 4);
        MP_MT_FlipImageBuffer_uchar(bitmap.data(), 6, 4);
    }
    EXPECT_EQ(picture, original);
    EXPECT_EQ(bitmap, originalBitmap);
}

// --- rotation ------------------------------------------------------------------

struct SRotation
{
    // Nonzero fills the places a plain rotation leaves black, such as the corners after an eighth
    // turn.
    int seamless;
    // One unit is a whole turn and 0.5 is no turn: 0.75 is a quarter turn, 0.625 an eighth.
    float turn;
    // 0.5 means no twist.
    float twist;
    // 0 means no zoom; -1 is the limit at which no pixel has a source position.
    float zoom;
};

// Rotates into a separate target about the middle of the picture. The target starts filled with
// the background value, so pixels the engine leaves unwritten can be recognised. The return code
// is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
CPicture Rotated(const CPicture &source, const SRotation &r, uint16_t background = 0)
{
    CPicture target(source.width, source.height, background);
    EXPECT_EQ(MP_UI_RotateBuffer(source.width, source.height, source.data(), target.data(), r.seamless, r.turn,
                                 r.twist, r.zoom, 0.5f, 0.5f),
              0);
    return target;
}

// The three turns are 0, +1 and -1 whole turns from the neutral 0.5. Equality is exact, so not
// even rounding may alter a sample. The samples are all 7k + 1 and stay below 65,536, so the
// background 7 cannot pass for one of them.
TEST(BufferRotation, WholeTurnsWithoutTwistOrZoomLeaveThePictureUnchanged)
{
    const CPicture original = NumberedPicture(37, 23);
    for (const float turn : {0.5f, 1.5f, -0.5f})
        for (const int seamless : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "turn " << turn << ", seamless " << seamless);
            EXPECT_EQ(Rotated(original, {seamless, turn, 0.5f, 0.0f}, 7), original);
            CPicture inPlace = original;
            ASSERT_EQ(MP_UI_RotateBuffer(37, 23, inPlace.data(), inPlace.data(), seamless, turn, 0.5f, 0.0f, 0.5f,
                                         0.5f),
                      0);
            EXPECT_EQ(inPlace, original);
        }
}

TEST(BufferRotation, LeavesTheSineTableInTheScratchTable)
{
    const CPicture original = NumberedPicture(8, 8);
    // Clearing the entry first makes sure a table left by an earlier rotation cannot satisfy the
    // check below.
    MP_temp_table[16384] = 0.0f;
    Rotated(original, {0, 0.6f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(MP_temp_table[0], 0.0f);
    EXPECT_NEAR(MP_temp_table[16384], 1.0f, 1e-6f);
    // Three quarters of 65,536 is 49,152. The entry before it is one step of about 0.0001 radian
    // away, where the sine still differs from -1 by far less than the tolerance.
    EXPECT_NEAR(MP_temp_table[49151], -1.0f, 1e-6f);
}

// int(a x 10430.378) modulo 65,536 by its low bits: a negative angle indexes
// from the top of the table, never before it; no index exists for angles
// that are not finite.
TEST(SineTableLookup, NegativeAnglesWrapToTheTopOfTheTable)
{
    std::vector<float> table(65536);
    // Each entry holds its own index, so the lookup's results reveal which entries it read. A
    // float represents all of these integers exactly.
    for (int k = 0; k < 65536; ++k)
        table[k] = static_cast<float>(k);
    struct Case
    {
        float angle;
        float sine;
        float cosine;
    };
    // The cosine is read a quarter table, 16,384 entries, after the sine, wrapping at the end. For
    // -0.1 the product truncates to -1043, which wraps to 64,493; adding 16,384 gives 80,877,
    // which wraps to 15,341. The product for -1.0e-5 is about -0.1 and truncates towards zero, so
    // it reads entry 0 and not 65,535.
    const Case cases[] = {{0.1f, 1043.0f, 17427.0f}, {-0.1f, 64493.0f, 15341.0f}, {-1.0e-5f, 0.0f, 16384.0f},
                          {-6.2832f, 0.0f, 16384.0f}, {-4.0f, 23815.0f, 40199.0f}, {7.0f, 7476.0f, 23860.0f}};
    for (const Case &c : cases) {
        // No table entry is negative, so -1 marks an output that was not written.
        float s = -1.0f, co = -1.0f;
        ASSERT_TRUE(MP_SineTableLookup(table.data(), c.angle, &s, &co)) << c.angle;
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
    }
    // The last angle is finite, but its product of about 3.13e9 exceeds the largest 32-bit int,
    // 2,147,483,647, so it has no index either.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e5f}) {
        float s = -1.0f, co = -1.0f;
        EXPECT_FALSE(MP_SineTableLookup(table.data(), bad, &s, &co)) << bad;
        EXPECT_EQ(s, -1.0f);
    }
}

TEST(BufferRotation, TurnOfThreeQuartersIsAQuarterTurnMovingTheRightSideUp)
{
    // Linear ramps: a bilinear sample of a ramp is the ramp at the sampled
    // position, so the result shows where every pixel was taken from.
    const int n = 64;
    CPicture source(n, n);
    // The steepest value is 1000 * 63 = 63,000, which still fits in 16 bits. Red encodes the
    // source column and green the source row.
    source.fill([](int x, int y, int c) { return static_cast<uint16_t>(c == 0 ? 1000 * x : c == 1 ? 1000 * y : 0); });
    const CPicture target = Rotated(source, {0, 0.75f, 0.5f, 0.0f});
    // About the centre (32, 32), target (x, y) shows source (64 - y, x),
    // within the 0.9995 enlargement (at most 0.02 pixel here) and the steps
    // of the sine table.
    for (int y = 2; y < n - 2; ++y)
        for (int x = 2; x < n - 2; ++x) {
            // For example, target (10, 20) must show red 44,000 and green 10,000, from source (44,
            // 10). The tolerance of 40 is 0.04 pixel on these ramps. The loops skip a two-pixel
            // border because row 0 would ask for source column 64, one past the last.
            ASSERT_NEAR(target.at(x, y, 0), 1000 * (n - y), 40) << x << "," << y;
            ASSERT_NEAR(target.at(x, y, 1), 1000 * x, 40) << x << "," << y;
        }
}

// A pixel's source generally lies elsewhere in the buffer, so results written over samples still
// to be read would spoil later pixels. The three settings cover a plain turn, a seamless turn with
// twist, and a turn with twist and zoom.
TEST(BufferRotation, SameBufferGivesTheSameResultAsTwoBuffers)
{
    const CPicture original = NumberedPicture(41, 29);
    const SRotation rotations[] = {{0, 0.6f, 0.5f, 0.0f}, {1, 0.3f, 0.2f, 0.0f}, {0, 0.9f, 0.0f, 0.25f}};
    for (const SRotation &r : rotations) {
        CPicture inPlace = original;
        ASSERT_EQ(MP_UI_RotateBuffer(41, 29, inPlace.data(), inPlace.data(), r.seamless, r.turn, r.twist, r.zoom,
                                     0.5f, 0.5f),
                  0);
        EXPECT_EQ(inPlace, Rotated(original, r)) << "turn " << r.turn;
    }
}

TEST(BufferRotation, ResultDoesNotDependOnTheThreadCount)
{
    CEngineStateGuard guard;
    // The height of 301 is not a multiple of 2, 3 or 8, so none of the thread counts below can
    // divide the rows into equal blocks.
    const CPicture original = NumberedPicture(53, 301);
    MP_UI_SetIdealThreadCount(1);
    const CPicture reference = Rotated(original, {1, 0.62f, 0.3f, 0.1f});
    for (const int threads : {2, 3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        EXPECT_EQ(Rotated(original, {1, 0.62f, 0.3f, 0.1f}), reference) << threads << " threads";
    }
}

TEST(BufferRotation, EveryRowIsWrittenDownToTheLast)
{
    // Heights at which single-precision block ends fall one row short of the
    // picture. A seamless rotation of a constant picture is that constant
    // everywhere, so any row left out keeps the target's old content.
    CEngineStateGuard guard;
    const struct
    {
        int threads;
        int height;
    } cases[] = {{1, 385}, {4, 8000}, {8, 777}};
    for (const auto &c : cases) {
        MP_UI_SetIdealThreadCount(c.threads);
        const CPicture constant(3, c.height, 1234);
        // The background 9 differs from the constant 1234, so a skipped row makes the comparison
        // fail.
        const CPicture target = Rotated(constant, {1, 0.6f, 0.5f, 0.0f}, 9);
        EXPECT_EQ(target, constant) << c.threads << " threads, height " << c.height;
    }
}

// Corner (0, 0) lies 20 pixels left of and above the centre. Turned by 45 degrees, its source is
// about 28.3 pixels from the centre along one axis, beyond the edge at 20. Expecting 0 and not the
// background 9 shows that plain rotation writes black there instead of skipping the pixel.
TEST(BufferRotation, EighthTurnLeavesBlackCornersUnlessSeamless)
{
    const CPicture constant(40, 40, 50000);
    const CPicture plain = Rotated(constant, {0, 0.625f, 0.5f, 0.0f}, 9);
    const CPicture seamless = Rotated(constant, {1, 0.625f, 0.5f, 0.0f}, 9);
    for (const auto &[x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}})
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(plain.at(x, y, c), 0) << x << "," << y;
            EXPECT_EQ(seamless.at(x, y, c), 50000) << x << "," << y;
        }
    EXPECT_EQ(plain.at(20, 20, 0), 50000);
}

TEST(BufferRotation, FailedAllocationLeavesTheTargetUnchanged)
{
    const CPicture original = NumberedPicture(16, 12);
    CPicture target(16, 12, 77);
    {
        // The inner block ends the refusal before the comparison below builds another picture.
        CRefuseAllocations refuse;
        EXPECT_EQ(MP_UI_RotateBuffer(16, 12, original.data(), target.data(), 0, 0.6f, 0.5f, 0.0f, 0.5f, 0.5f), -1);
    }
    EXPECT_EQ(target, CPicture(16, 12, 77));
}

// Cancelling is not reported as an error: the call returns 0, as it does on success, so the return
// value alone does not tell a caller whether the target was written.
TEST(BufferRotation, CancelledRotationLeavesTheTargetUnchanged)
{
    const CPicture original = NumberedPicture(16, 12);
    CPicture target(16, 12, 77);
    {
        CCancelRequest cancel;
        EXPECT_EQ(MP_UI_RotateBuffer(16, 12, original.data(), target.data(), 1, 0.6f, 0.5f, 0.0f, 0.5f, 0.5f), 0);
    }
    EXPECT_EQ(target, CPicture(16, 12, 77));
}

// A rotation of another picture: whatever the engine kept of the last
// rotation is then of no use to the next call, which turns afresh.
void RotateSomethingElse()
{
    // No other rotation here uses a 3x2 picture, so this call cannot match one of them. Its result
    // is discarded.
    const CPicture other = NumberedPicture(3, 2);
    Rotated(other, {1, 0.3f, 0.4f, 0.2f});
}

// The engine keeps its last rotation; a call that repeats it gets the kept
// result. Every difference in the source's samples, its size or a setting
// must turn afresh, and a repeated call must give what turning again gives.
TEST(BufferRotation, RepeatedRotationsEqualFreshOnesAndEveryChangeCounts)
{
    const CPicture original = NumberedPicture(23, 17);
    const SRotation r{0, 0.6f, 0.3f, 0.1f};
    RotateSomethingElse();
    const CPicture fresh = Rotated(original, r);
    // This directly repeats the previous call, so the kept result applies.
    EXPECT_EQ(Rotated(original, r), fresh);
    // The source is now another buffer with equal samples, and it is also the target. The result
    // must not depend on either.
    CPicture inPlace = original;
    ASSERT_EQ(MP_UI_RotateBuffer(23, 17, inPlace.data(), inPlace.data(), r.seamless, r.turn, r.twist, r.zoom, 0.5f,
                                 0.5f),
              0);
    EXPECT_EQ(inPlace, fresh);

    // One sample changed: the centre pixel's blue, which every setting here reads.
    CPicture changed = original;
    // Pixel (11, 8) of the 23x17 picture, channel 2. Flipping this bit changes the sample by
    // 16,384, enough to show after interpolation.
    changed.data()[(8 * 23 + 11) * 3 + 2] ^= 0x4000;
    RotateSomethingElse();
    const CPicture changedFresh = Rotated(changed, r);
    // If both results were equal, the checks below could not tell a wrongly reused result from a
    // fresh one.
    ASSERT_NE(changedFresh, fresh);
    // The changed picture was turned last, so this call differs from the kept rotation in a single
    // sample; the next one differs the same way in the other direction.
    EXPECT_EQ(Rotated(original, r), fresh);
    EXPECT_EQ(Rotated(changed, r), changedFresh);

    // The same samples as a picture of another shape.
    CPicture reshaped(17, 23);
    // Both shapes hold 23 * 17 * 3 = 1173 samples in the same order, so only width and height
    // distinguish the two sources.
    std::copy(original.data(), original.data() + 23 * 17 * 3, reshaped.data());
    RotateSomethingElse();
    const CPicture reshapedFresh = Rotated(reshaped, r);
    EXPECT_EQ(Rotated(original, r), fresh);
    EXPECT_EQ(Rotated(reshaped, r), reshapedFresh);

    struct SSetting
    {
        int seamless;
        float turn, twist, zoom, centreX, centreY;
    };
    // Each row differs from r in exactly one value, in the order seamless, turn, twist, zoom,
    // centre x, centre y. Rotated supplies 0.5 for both centres of r.
    const SSetting others[] = {{1, 0.6f, 0.3f, 0.1f, 0.5f, 0.5f},  {0, 0.61f, 0.3f, 0.1f, 0.5f, 0.5f},
                               {0, 0.6f, 0.31f, 0.1f, 0.5f, 0.5f}, {0, 0.6f, 0.3f, 0.11f, 0.5f, 0.5f},
                               {0, 0.6f, 0.3f, 0.1f, 0.4f, 0.5f},  {0, 0.6f, 0.3f, 0.1f, 0.5f, 0.6f}};
    for (const SSetting &o : others) {
        SCOPED_TRACE(testing::Message() << o.seamless << " " << o.turn << " " << o.twist << " " << o.zoom << " "
                                        << o.centreX << " " << o.centreY);
        CPicture expected(23, 17);
        // Drops the kept rotation, so the expected picture is really computed with the changed
        // setting.
        RotateSomethingElse();
        ASSERT_EQ(MP_UI_RotateBuffer(23, 17, original.data(), expected.data(), o.seamless, o.turn, o.twist, o.zoom,
                                     o.centreX, o.centreY),
                  0);
        EXPECT_NE(expected, fresh);
        // Besides checking r again, this makes r the last rotation, so the call below differs from
        // it only in the one changed setting.
        EXPECT_EQ(Rotated(original, r), fresh);
        CPicture target(23, 17);
        ASSERT_EQ(MP_UI_RotateBuffer(23, 17, original.data(), target.data(), o.seamless, o.turn, o.twist, o.zoom,
                                     o.centreX, o.centreY),
                  0);
        EXPECT_EQ(target, expected);
    }
}

// The first call leaves its rotation with the engine, and the later ones ask for the same again. A
// finished result at hand must not bypass the rules: a cancel request still returns 0 and a failed
// allocation -1, both without touching the target.
TEST(BufferRotation, RepeatedRotationKeepsTheCancelAndAllocationRules)
{
    const CPicture original = NumberedPicture(16, 12);
    Rotated(original, {0, 0.6f, 0.5f, 0.0f});
    CPicture target(16, 12, 77);
    {
        CCancelRequest cancel;
        EXPECT_EQ(MP_UI_RotateBuffer(16, 12, original.data(), target.data(), 0, 0.6f, 0.5f, 0.0f, 0.5f, 0.5f), 0);
    }
    EXPECT_EQ(target, CPicture(16, 12, 77));
    {
        CRefuseAllocations refuse;
        EXPECT_EQ(MP_UI_RotateBuffer(16, 12, original.data(), target.data(), 0, 0.6f, 0.5f, 0.0f, 0.5f, 0.5f), -1);
    }
    EXPECT_EQ(target, CPicture(16, 12, 77));
    // A repeated call must also leave the sine table in the scratch table, so the entry is cleared
    // here and checked after the call.
    MP_temp_table[16384] = 0.0f;
    EXPECT_EQ(MP_UI_RotateBuffer(16, 12, original.data(), target.data(), 0, 0.6f, 0.5f, 0.0f, 0.5f, 0.5f), 0);
    EXPECT_EQ(target, Rotated(original, {0, 0.6f, 0.5f, 0.0f}));
    EXPECT_NEAR(MP_temp_table[16384], 1.0f, 1e-6f);
}

TEST(BufferRotation, ZoomOfMinusOneGivesBlackInsteadOfUndefinedPositions)
{
    // The source radius is infinite there; no pixel has a source position.
    const CPicture constant(9, 7, 40000);
    // Seamless gives black here too, unlike in the corners of an eighth turn. The background 9
    // shows that the black was written and not merely left in place.
    for (const int seamless : {0, 1})
        EXPECT_EQ(Rotated(constant, {seamless, 0.6f, 0.5f, -1.0f}, 9), CPicture(9, 7, 0)) << seamless;
}

} // namespace
