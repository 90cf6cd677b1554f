/*
 * Checks the Helper math templates and value types: first the scalar and per-component functions,
 * then sizes, rectangles, ranges and ranged values. Many tests walk a local table of inputs and
 * expected results with EXPECT macros, so one bad row does not hide the rest, and the streamed
 * text names the row. The tests share no data, and each builds its own objects. The one flow
 * across classes is a signal that carries a rectangle through the event queue to a slot; those two
 * QObject classes need the generated moc code included at the end.
 */
#include "helper/helper.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtGui/QColor>

#include <climits>
#include <cmath>
#include <limits>

using namespace Helper;

// Sender and receiver for the queued-connection test; moc needs them outside
// the anonymous namespace.
class HelperTypesRectFSender : public QObject
{
    Q_OBJECT
signals:
    // The argument type is written with its namespace because the SIGNAL and SLOT strings are
    // matched as text, and the queued call finds the type by that name.
    void Sent(Helper::CRectF rect);
};

class HelperTypesRectFReceiver : public QObject
{
    Q_OBJECT
public slots:
    void Receive(Helper::CRectF rect)
    {
        m_Rect = rect;
        ++m_iCount;
    }

public:
    Helper::CRectF m_Rect;
    // Tells "not delivered yet" apart from "delivered", which the rectangle alone could not show.
    int m_iCount = 0;
};

namespace {

// ---------------------------------------------------------------------------
// Math templates

struct ClampCase
{
    int v, a, b, expected;
};

TEST(HelperMathClamp, IntAcceptsBoundsInEitherOrder)
{
    // The first three rows give the bounds as 10..0 and the next three repeat them as 0..10;
    // results must agree, so 11 becomes 10 both ways. The last row has equal bounds, which leave a
    // single possible value.
    const ClampCase cases[] = {
        {5, 10, 0, 5}, {-1, 10, 0, 0}, {11, 10, 0, 10}, {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {3, 3, 3, 3},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(MathClamp(c.v, c.a, c.b), c.expected) << c.v << " in " << c.a << ".." << c.b;
}

TEST(HelperMathClamp, UnsignedFloatAndComponentForms)
{
    EXPECT_EQ(MathClamp(5u, 10u, 0u), 5u);
    EXPECT_EQ(MathClamp(11u, 0u, 10u), 10u);
    EXPECT_FLOAT_EQ(MathClamp(-0.5f, 1.0f, 0.0f), 0.0f);
    EXPECT_DOUBLE_EQ(MathClamp(2.5, 0.0, 1.0), 1.0);
    // Every ordered comparison with NaN is false, so NaN falls inside no bound and must come back
    // as NaN. Both bound orders are tried, and isnan is needed because NaN never equals itself.
    EXPECT_TRUE(std::isnan(MathClamp(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(MathClamp(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f)));

    EXPECT_EQ(MathClamp(QSize(-5, 50), QSize(0, 0), QSize(10, 10)), QSize(0, 10));
    // Each axis has its own bound order: x is limited by 10..0 and y by 0..10, so the two corners
    // need not be sorted as a pair.
    EXPECT_EQ(MathClamp(QPoint(5, -5), QPoint(10, 0), QPoint(0, 10)), QPoint(5, 0));
    EXPECT_EQ(MathClamp(QPointF(1.5, 0.5), QPointF(0, 0), QPointF(1, 1)), QPointF(1.0, 0.5));
}

TEST(HelperMathMinMax, ScalarAndComponentForms)
{
    EXPECT_EQ(MathMin(3, -2), -2);
    EXPECT_EQ(MathMin(3u, 7u), 3u);
    EXPECT_DOUBLE_EQ(MathMin(1.5, 0.5), 0.5);
    EXPECT_EQ(MathMax(3, -2), 3);
    EXPECT_FLOAT_EQ(MathMax(1.0f, 5.0f, 2.0f), 5.0f);
    // The result mixes both inputs: width 3 comes from the first size and height 4 from the
    // second.
    EXPECT_EQ(MathMin(QSize(3, 9), QSize(5, 4)), QSize(3, 4));
    EXPECT_EQ(MathMax(QSize(3, 9), QSize(5, 4)), QSize(5, 9));
    EXPECT_EQ(MathMax(QPoint(-3, 9), QPoint(5, 4)), QPoint(5, 9));
    EXPECT_EQ(MathMax(CSize(3, 9), CSize(5, 4)), CSize(5, 9));
}

TEST(HelperMathAbsMean, IntAndFloat)
{
    EXPECT_EQ(MathAbs(-5), 5);
    EXPECT_EQ(MathAbs(5), 5);
    EXPECT_FLOAT_EQ(MathAbs(-2.5f), 2.5f);
    // Negative zero compares equal to zero, so an equality check would miss a sign left behind;
    // signbit sees it.
    EXPECT_FALSE(std::signbit(MathAbs(-0.0f)));

    EXPECT_EQ(MathMean(3, 4), 3);
    EXPECT_EQ(MathMean(-3, -4), -3); // truncation toward zero
    // The plain int sum of the two operands would overflow, so the mean has to be formed without
    // it.
    EXPECT_EQ(MathMean(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_FLOAT_EQ(MathMean(1.0f, 2.0f), 1.5f);
}

struct RoundCase
{
    float x;
    int expected;
};

TEST(HelperMathRound, HalfAwayFromZeroAndSaturating)
{
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond int stop at its
    // ends, since converting them directly is undefined. The row at 2147483520 matters because
    // INT_MAX itself becomes 2^31 as a float, and the limit must not swallow the last value that
    // still fits.
    const RoundCase cases[] = {
        {2.5f, 3},   {-2.5f, -3},        {-0.4f, 0},         {0.49f, 0},
        {1.5f, 2},   {-1.49f, -1},       {1e10f, INT_MAX},   {-1e10f, INT_MIN},
        {2147483520.0f, 2147483520}, // largest float below 2^31
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(MathRound(c.x), c.expected) << c.x;
    EXPECT_EQ(MathRound(std::numeric_limits<float>::quiet_NaN()), 0);
}

struct RoundDecimalsCase
{
    float x;
    unsigned int n;
    float expected;
};

TEST(HelperMathRound, ToDecimals)
{
    // Rounding works on the value scaled by a power of ten: 1.23456 to 2 decimals is 123.456, then
    // 123, then 1.23. The scaled number must fit an int: 21 at 8 decimals is 2100000000 and fits,
    // while 30 is 3000000000 and does not.
    const RoundDecimalsCase cases[] = {
        {1.005f, 9, 1.005f},     // more than 8 decimals: unchanged
        {2.5f, 0, 3.0f},         {-2.5f, 0, -3.0f},     {1.23456f, 2, 123.0f / 100.0f},
        {-2.346f, 2, -235.0f / 100.0f},
        {21.0f, 8, 21.0f},       // just inside the int range at 8 decimals
        // Out of the int range the value comes back unchanged rather than
        // through an overflowing conversion.
        {30.0f, 8, 30.0f},       {-30.0f, 8, -30.0f},   {300000.25f, 4, 300000.25f},
        {1e30f, 3, 1e30f},
    };
    for (const RoundDecimalsCase& c : cases)
        EXPECT_FLOAT_EQ(MathRound(c.x, c.n), c.expected) << c.x << " to " << c.n;
    // NaN survives here, whereas the form returning int has no NaN to give and yields 0.
    EXPECT_TRUE(std::isnan(MathRound(std::numeric_limits<float>::quiet_NaN(), 3)));
    EXPECT_EQ(MathRound(std::numeric_limits<float>::infinity(), 2), std::numeric_limits<float>::infinity());
}

struct LoopCase
{
    int v, lo, hi, expected;
};

TEST(HelperMathLoop, WrapsByWholePeriods)
{
    // Both ends belong to the interval, so 0..9 has period 10: 25 becomes 5, -1 becomes 9, and
    // INT_MIN, which ends in 8, becomes 2. With the low end above the high one, 3 in 5..4 gives 4.
    // The full int range has period 2^32, which int cannot hold.
    const LoopCase cases[] = {
        {-1, 0, 9, 9},   {25, 0, 9, 5},   {3, 5, 4, 4},  {10, 0, 9, 0},
        {-10, 0, 9, 0},  {-11, 0, 9, 9},  {5, 0, 9, 5},  {7, 7, 7, 7},
        {INT_MIN, 0, 9, 2},                {INT_MAX, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const LoopCase& c : cases)
        EXPECT_EQ(MathLoop(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
}

TEST(HelperMathCycle, ThereAndBack)
{
    // The first half of the phase runs from start to end and the second half runs back, so 0.25
    // and 0.75 both give 50. The phases -1 and 2 give the start value.
    const struct
    {
        float t;
        int expected;
    } cases[] = {{0.25f, 50}, {0.5f, 100}, {0.75f, 50}, {0.0f, 0}, {1.0f, 0}, {-1.0f, 0}, {2.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MathCycle(0, 100, c.t), c.expected) << c.t;

    // Phase 0.25 is halfway out, so every channel is halved; alpha 127.5 rounds up to 128.
    const QColor mid = MathCycle(QColor(0, 0, 0, 0), QColor(200, 100, 50, 255), 0.25f);
    EXPECT_EQ(mid, QColor(100, 50, 25, 128));
}

TEST(HelperMathLerp, StaysInsideTheInterval)
{
    EXPECT_FLOAT_EQ(MathLerp<float>(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(MathLerp<float>(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(MathLerp<float>(10.0f, 0.0f, -1.0f), 10.0f);
    // Integer results are rounded, not cut: 2.6 becomes 3.
    EXPECT_EQ(MathLerp<int>(0, 10, 0.26f), 3);
    EXPECT_EQ(MathLerp<int>(0, 10, 2.0f), 10);
    EXPECT_EQ(MathLerp<int>(10, -10, 0.75f), -5);
    EXPECT_EQ(MathLerp<unsigned short>(0, 65535, 0.5f), 32768);
    // Unlimited, the position -3 would give 100 - 300 = -200, which an unsigned short cannot hold.
    // The position is held at 0, so the start comes back.
    EXPECT_EQ(MathLerp<unsigned short>(100, 200, -3.0f), 100);
    EXPECT_EQ(MathLerp(QColor(0, 0, 0, 0), QColor(255, 100, 10, 255), 0.5f), QColor(128, 50, 5, 128));
}

TEST(HelperMathPos, FractionOrZeroForEmptyInterval)
{
    // An interval of no length would mean dividing by zero; the answer is 0 wherever x lies, even
    // exactly on the bounds.
    for (float x : {-10.0f, 0.0f, 5.0f, 100.0f})
        EXPECT_FLOAT_EQ(MathPos<float>(5.0f, 5.0f, x), 0.0f) << x;
    EXPECT_FLOAT_EQ(MathPos<float>(0.0f, 10.0f, 2.5f), 0.25f);
    EXPECT_FLOAT_EQ(MathPos<float>(0.0f, 10.0f, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(MathPos<float>(0.0f, 10.0f, -5.0f), 0.0f);
    // A descending interval counts as empty too, so 5 gives 0 and not 0.5. MathLerp, by contrast,
    // accepts descending ends.
    EXPECT_FLOAT_EQ(MathPos<float>(10.0f, 0.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(MathPos<int>(0, 4, 1), 0.25f);
    // The length of this interval overflows int, so the subtraction has to happen in a wider or
    // floating type.
    EXPECT_FLOAT_EQ(MathPos<int>(INT_MIN, INT_MAX, 0), 0.5f);
}

TEST(HelperMathQuantise, RoundsToSteps)
{
    const struct
    {
        // A step of zero or below leaves the value alone. Otherwise the nearest multiple wins: 7 /
        // 5 = 1.4 goes to 5, 8 / 5 = 1.6 goes to 10, and negatives mirror this.
        int v, step, expected;
    } cases[] = {{7, 0, 7}, {7, -1, 7}, {7, 5, 5}, {8, 5, 10}, {-8, 5, -10}, {10, 5, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(MathQuantise(c.v, c.step), c.expected) << c.v << " step " << c.step;
}

TEST(HelperMathPredicates, RangesIndexesAndFloatEquality)
{
    EXPECT_FALSE(MathIsIndexValid(0, 0));
    EXPECT_TRUE(MathIsIndexValid(2, 3));
    EXPECT_FALSE(MathIsIndexValid(3, 3));
    EXPECT_FALSE(MathIsIndexValid(-1, 5));
    EXPECT_FALSE(MathIsIndexValid(0, INT_MIN));
    EXPECT_TRUE(MathIsInRange(5, 0, 10));
    EXPECT_TRUE(MathIsInRange(10, 0, 10));
    // Unlike MathClamp, the range check does not accept swapped bounds: nothing lies in 10..0.
    EXPECT_FALSE(MathIsInRange(5, 10, 0));
    // Together with the next check this pins the tolerance near 1.0 between about 1e-6 and 3e-6.
    EXPECT_TRUE(MathIsEqualFlt(1.0f, 1.0f + 1e-6f));
    EXPECT_FALSE(MathIsEqualFlt(1.0f, 1.0f + 3e-6f));
}

TEST(HelperMathLimitToMax, FractionForColourPhases)
{
    const struct
    {
        // The expected value is a / b, with a held to 0..b, plus c, wrapped at 1: 1000 / 2000 +
        // 0.75 = 1.25 gives 0.25, and 0.5 + 0.5 wraps to 0. Without an offset a full fraction
        // stays 1.0. A negative a or a zero b gives 0 whatever the offset.
        float a, b, c, expected;
    } cases[] = {{0, 2000, 0, 0},          {1000, 2000, 0, 0.5f}, {1000, 2000, 0.75f, 0.25f},
                 {3000, 2000, 0, 1.0f},    {-5, 2000, 0.5f, 0}, {1000, 0, 0.5f, 0},
                 {1000, 2000, 0.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MathLimitToMax(c.a, c.b, c.c), c.expected) << c.a << "/" << c.b << "+" << c.c;
}

TEST(HelperMathLogB, OnlyForUsefulBases)
{
    EXPECT_FLOAT_EQ(MathLogB(2.0f, 8.0f), 3.0f);
    EXPECT_FLOAT_EQ(MathLogB(10.0f, 1.0f), 0.0f);
    // The logarithm of base 1 is 0 and would be a zero divisor, so the result is defined as 0. The
    // next line covers values below 1, whose logarithm would be negative and is also reported as
    // 0.
    EXPECT_FLOAT_EQ(MathLogB(1.0f, 8.0f), 0.0f);
    EXPECT_FLOAT_EQ(MathLogB(10.0f, 0.5f), 0.0f);
}

TEST(HelperMathAdjustAspect, ShrinksOneSide)
{
    const struct
    {
        // One side is kept and the other reduced until the ratio fits: 400x100 at 1:1 becomes
        // 100x100. A zero or negative part in the aspect, or a zero side in the size, returns the
        // size unchanged.
        QSizeF size, aspect, expected;
    } cases[] = {
        {QSizeF(400, 100), QSizeF(1, 1), QSizeF(100, 100)}, {QSizeF(100, 400), QSizeF(1, 1), QSizeF(100, 100)},
        {QSizeF(200, 100), QSizeF(2, 1), QSizeF(200, 100)}, {QSizeF(400, 100), QSizeF(0, 1), QSizeF(400, 100)},
        {QSizeF(0, 100), QSizeF(1, 1), QSizeF(0, 100)},     {QSizeF(400, 100), QSizeF(1, -1), QSizeF(400, 100)},
        {QSizeF(100, 100), QSizeF(3, 2), QSizeF(100, 100 / 1.5)},
    };
    for (const auto& c : cases) {
        const QSizeF r = MathAdjustAspect(c.size, c.aspect);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-4) << c.size.width() << "x" << c.size.height();
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-4) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_EQ(MathAdjustAspect(QSize(400, 100), QSize(1, 1)), QSize(100, 100));
    // The height 100 / 1.5 = 66.67 is rounded to 67 in the integer form, not cut to 66.
    EXPECT_EQ(MathAdjustAspect(QSize(100, 100), QSize(3, 2)), QSize(100, 67));
    EXPECT_EQ(MathAdjustAspect(QSize(0, 100), QSize(3, 2)), QSize(0, 100));
}

// Empty on purpose: the fill and swap checks need just distinct object addresses of some class
// type.
struct SButton
{
};

TEST(HelperMathFill, SwapMemFillAndArrFill)
{
    int a = 1, b = 2;
    Swap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    SButton x, y;
    SButton* px = &x;
    SButton* py = &y;
    Swap(px, py);
    EXPECT_EQ(px, &y);

    float values[5] = {1, 1, 1, 1, 1};
    // The count is in elements, not bytes: elements 1 to 3 are cleared, and the untouched
    // neighbours 0 and 4 show that neither end is overrun.
    MemFill(values + 1, 3, 0);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[3], 0.0f);
    EXPECT_EQ(values[4], 1.0f);
    // The element type is spelled out because nullptr gives the compiler nothing to deduce it
    // from.
    MemFill<float>(nullptr, 3, 2.0f); // a null target is ignored

    unsigned int counts[256];
    ArrFill(counts, 7u);
    EXPECT_EQ(counts[0], 7u);
    EXPECT_EQ(counts[255], 7u);

    SButton* grid[5][10];
    ArrFill(grid, &x);
    EXPECT_EQ(grid[0][0], &x);
    EXPECT_EQ(grid[4][9], &x);
    // Passing the address of the array selects the pointer form, which must reach all 50 cells
    // just as the reference form does.
    ArrFill(&grid, nullptr);
    EXPECT_EQ(grid[4][9], nullptr);
    SButton* (*noGrid)[5][10] = nullptr;
    ArrFill(noGrid, &x); // nothing for a null array
}

// ---------------------------------------------------------------------------
// Sizes, points and rectangles

TEST(HelperTypesSize, DefaultsConversionsAndArea)
{
    const CSize s;
    // The default is -1 by -1, the same as an invalid QSize, so converting a default object keeps
    // it invalid.
    EXPECT_EQ(s.width, -1);
    EXPECT_EQ(s.height, -1);
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(QSize(s), QSize());

    const CSize fromQt = QSize(640, 480);
    EXPECT_EQ(fromQt, CSize(640, 480));
    EXPECT_EQ(fromQt.Area(), 307200);
    // 65536 squared is 2^32, too large for a 32-bit int, so the area has to be computed in 64
    // bits.
    EXPECT_EQ(CSize(65536, 65536).Area(), 4294967296LL);
    // A negative side makes the area 0 rather than -5.
    EXPECT_EQ(CSize(-1, 5).Area(), 0);

    EXPECT_EQ(QPoint(CPoint(3, -4)), QPoint(3, -4));
    EXPECT_EQ(CPoint(QPoint(3, -4)), CPoint(3, -4));
    EXPECT_EQ(QSizeF(CSizeF(QSizeF(1.5, 2.5))), QSizeF(1.5, 2.5));
}

TEST(HelperTypesSize, FloatSizeToIntAndComparisons)
{
    // The flag picks rounding away from zero at halves, or truncation toward zero: -2.5 becomes -3
    // or -2. In both modes 1e12 stops at INT_MAX.
    const struct
    {
        CSizeF size;
        CSize rounded, truncated;
    } cases[] = {
        {CSizeF(2.5, 2.4), CSize(3, 2), CSize(2, 2)},
        {CSizeF(-2.5, -1.7), CSize(-3, -2), CSize(-2, -1)},
        {CSizeF(1e12, 0.0), CSize(INT_MAX, 0), CSize(INT_MAX, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size.ToCSize(true), c.rounded) << c.size.width;
        EXPECT_EQ(c.size.ToCSize(false), c.truncated) << c.size.width;
    }
    EXPECT_TRUE(CSizeF(10, 10).IsGreater(CSizeF(9, 9)));
    // Both sides must be strictly greater; the equal heights are enough to fail.
    EXPECT_FALSE(CSizeF(10, 10).IsGreater(CSizeF(9, 10)));
    EXPECT_TRUE(CSizeF(10, 10).IsGreaterOrEqual(CSizeF(9, 10)));
    EXPECT_FALSE(CSizeF(10, 10).IsGreaterOrEqual(CSizeF(11, 10)));
}

TEST(HelperTypesRect, GreaterAgainstSizesIsInclusive)
{
    // The edges are inclusive, so 0..9 is 10 wide: greater than 9 and equal to 10. Rect 0,0,0,0
    // therefore covers one pixel and beats a 0x0 size. An empty rectangle fails both tests even
    // against 0x0, although 0 >= 0 would hold.
    const struct
    {
        CRect rect;
        CSize size;
        bool greater, greaterOrEqual;
    } cases[] = {
        {CRect(0, 0, 9, 9), CSize(9, 9), true, true},
        {CRect(0, 0, 9, 9), CSize(10, 10), false, true},
        {CRect(0, 0, 9, 9), CSize(11, 11), false, false},
        {CRect(0, 0, 9, 9), CSize(10, 9), false, true},
        {CRect(), CSize(0, 0), false, false},
        {CRect(5, 5, 4, 9), CSize(0, 0), false, false},
        {CRect(0, 0, 0, 0), CSize(0, 0), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.IsGreater(c.size), c.greater) << c.rect.right << " vs " << c.size.width;
        EXPECT_EQ(c.rect.IsGreaterOrEqual(c.size), c.greaterOrEqual) << c.rect.right << " vs " << c.size.width;
    }
}

TEST(HelperTypesRect, ConversionAndClamp)
{
    // QRect takes a width and height while CRect takes edges: the right edge is 2 + 10 - 1 = 11
    // and the bottom 3 + 20 - 1 = 22.
    const CRect r(QRect(2, 3, 10, 20));
    EXPECT_EQ(r, CRect(2, 3, 11, 22));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(QRect(r), QRect(2, 3, 10, 20));

    CRect c(-5, 4, 20, 50);
    // The last column and row of the 10x10 area are 9, so right and bottom stop there, not at 10.
    // The top edge 4 is already inside and stays.
    c.Clamp(QRect(0, 0, 10, 10));
    EXPECT_EQ(c, CRect(0, 4, 9, 9));

    EXPECT_EQ(QRectF(CRectF(QRectF(0.5, 1.5, 2, 3))), QRectF(0.5, 1.5, 2, 3));
}

TEST(HelperTypesRectF, TravelsThroughQueuedConnectionsByName)
{
    // The id from registration must belong to exactly this qualified name, because a string-based
    // queued connection looks up its argument type by name.
    EXPECT_EQ(CRectF::RegisterMetaType(), QMetaType::fromName("Helper::CRectF").id());
    EXPECT_EQ(QMetaType::fromName("Helper::CRectF"), QMetaType::fromType<Helper::CRectF>());
    const QVariant v = QVariant::fromValue(CRectF(1, 2, 3, 4));
    EXPECT_EQ(v.value<CRectF>(), CRectF(1, 2, 3, 4));

    HelperTypesRectFSender sender;
    HelperTypesRectFReceiver receiver;
    // A mismatch in these strings shows up only at run time, as a failed connect, so the test
    // stops here instead of waiting for a signal that cannot arrive.
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(Sent(Helper::CRectF)), &receiver, SLOT(Receive(Helper::CRectF)),
                                 Qt::QueuedConnection));
    // Emitting only posts an event holding a copy of the rectangle. The count must still be 0
    // afterwards, and the slot runs once events are processed. The four values are exact binary
    // fractions, so they compare equal without rounding trouble.
    emit sender.Sent(CRectF(0.25, 0.5, 0.125, 0.75));
    EXPECT_EQ(receiver.m_iCount, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.m_iCount, 1);
    EXPECT_EQ(receiver.m_Rect, CRectF(0.25, 0.5, 0.125, 0.75));
}

// ---------------------------------------------------------------------------
// Ranges and ranged values

TEST(HelperTypesRange, StoredAsSet)
{
    SRange<int> r;
    EXPECT_EQ(r.Min(), 0);
    EXPECT_EQ(r.Max(), 0);
    // The ends are stored as given, without sorting; code reading Min and Max cannot assume Min <=
    // Max.
    r.Set(10, 0);
    EXPECT_EQ(r.Min(), 10);
    EXPECT_EQ(r.Max(), 0);
    SRange<int> copy;
    copy.Set(r);
    EXPECT_EQ(copy, r);
    r.Clr();
    EXPECT_EQ(r, SRange<int>(0, 0));

    SRange2D<int> r2(SRange<int>(1, 2), SRange<int>(3, 4));
    EXPECT_EQ(r2.X(), SRange<int>(1, 2));
    EXPECT_EQ(r2.Y(), SRange<int>(3, 4));
    r2.Clr();
    EXPECT_EQ(r2, SRange2D<int>());
}

TEST(HelperTypesRangedValue, ValueStaysInsideItsRange)
{
    SRangedValue<int> v;
    // Before a range is set only 0 is allowed, so the 7 is lost. Set the range first, then the
    // value.
    v.Set(7);
    EXPECT_EQ(v.Get(), 0);
    v.SetRange(SRange<int>(0, 10));
    v.Set(7);
    EXPECT_EQ(v.Get(), 7);
    // Narrowing the range clamps the stored value at once: 7 becomes 5 without another Set.
    v.SetRange(SRange<int>(0, 5));
    EXPECT_EQ(v.Get(), 5);
    v = -3;
    EXPECT_EQ(int(v), 0);

    v.SetRange(SRange<int>(3, 8));
    v.Clr();
    EXPECT_EQ(v.Get(), 3); // 0 is outside: the nearer end
    // A reversed range limits like 0..10 but is still reported as 10, 0.
    v.SetRange(SRange<int>(10, 0));
    v.Set(-1);
    EXPECT_EQ(v.Get(), 0);
    v.Set(11);
    EXPECT_EQ(v.Get(), 10);
    EXPECT_EQ(v.GetRange(), SRange<int>(10, 0));

    SRangedValueRel rel;
    rel = 1.5f;
    EXPECT_FLOAT_EQ(rel.Get(), 1.0f);
    // MathClamp would let NaN through, so the setter has to reject it separately and keep the
    // previous 1.0.
    rel = std::numeric_limits<float>::quiet_NaN(); // ignored: the value stays inside
    EXPECT_FLOAT_EQ(rel.Get(), 1.0f);
    EXPECT_EQ(rel.GetRange(), SRange<float>(0.0f, 1.0f));
}

TEST(HelperTypesRangedPoint, AxesClampSeparatelyAndCompareByValue)
{
    SRangedPoint<int> p;
    p.SetRange(0, 10, 0, 5);
    p.Set(20, 20);
    EXPECT_EQ(p.X(), 10);
    EXPECT_EQ(p.Y(), 5);
    EXPECT_EQ(QPoint(p), QPoint(10, 5));
    EXPECT_EQ(p.GetXRange(), SRange<int>(0, 10));
    EXPECT_EQ(p.GetYRange(), SRange<int>(0, 5));

    SRangedPoint<int> q;
    q.SetRange(SRange2D<int>(SRange<int>(-100, 100), SRange<int>(-100, 100)));
    q.Set(10, 5);
    EXPECT_TRUE(p == q); // ranges differ, values match
    q.SetY(-1);
    EXPECT_TRUE(p != q);
    q.Clr();
    EXPECT_EQ(QPoint(q), QPoint(0, 0));

    SRangedPointRel rel;
    rel.Set(-0.5f, 0.25f);
    EXPECT_FLOAT_EQ(rel.X(), 0.0f);
    EXPECT_FLOAT_EQ(rel.Y(), 0.25f);
}

TEST(HelperTypesRangedRect, EdgesWidthAndConversion)
{
    SRangedRect<int> r;
    r.SetRange(SRange<int>(0, 100), SRange<int>(0, 50));
    // The arguments are left, top, right, bottom, and crossed edges are kept as set. Width reports
    // 0 instead of 4 - 10 = -6, while the conversion to QRect still carries the raw edges 10 and
    // 4.
    r.Set(10, 0, 4, 5);
    EXPECT_EQ(r.Width(), 0);
    EXPECT_TRUE(r.IsEmpty());
    const QRect q = r;
    EXPECT_EQ(q.left(), 10);
    EXPECT_EQ(q.right(), 4);
    EXPECT_EQ(q.top(), 0);
    EXPECT_EQ(q.bottom(), 5);

    r.Set(-10, 20, 200, 60);
    EXPECT_EQ(r.Left(), 0);
    EXPECT_EQ(r.Top(), 20);
    EXPECT_EQ(r.Right(), 100);
    EXPECT_EQ(r.Bottom(), 50);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 30);
    // Width here is right minus left, 100, but QRect counts both edge pixels, hence 101 by 31.
    EXPECT_EQ(QRect(r), QRect(0, 20, 101, 31));
    EXPECT_FALSE(r.IsEmpty());
}

TEST(HelperTypesRangedRect, RangeOperations)
{
    SRangedRect<int> r;
    r.SetXRange(SRange<int>(0, 100));
    r.SetYRange(SRange<int>(0, 50));
    r.Set(10, 10, 60, 40);
    EXPECT_EQ(r.GetRange(), SRange2D<int>(SRange<int>(0, 100), SRange<int>(0, 50)));

    SRangedRect<int> copy;
    copy.CopyRange(r);
    // Moves the edges out to the limits copied from the other rectangle, giving 0,0 to 100,50.
    copy.Maximise();
    EXPECT_EQ(QRect(copy), QRect(QPoint(0, 0), QPoint(100, 50)));
    EXPECT_TRUE(copy != r);

    // Turns the current edges into the new limits, so from here on the rectangle can shrink but no
    // longer grow past 10..60 and 10..40.
    r.InheritRange();
    EXPECT_EQ(r.GetXRange(), SRange<int>(10, 60));
    EXPECT_EQ(r.GetYRange(), SRange<int>(10, 40));
    r.SetRight(90); // both corners share the new range
    EXPECT_EQ(r.Right(), 60);
    r.SetLeft(0);
    EXPECT_EQ(r.Left(), 10);

    SRangedRect<int> same;
    same.SetRange(SRange<int>(-1000, 1000), SRange<int>(-1000, 1000));
    same.Set(10, 10, 60, 40);
    // Equality looks at the edges alone; the ranges of these two differ widely.
    EXPECT_TRUE(same == r);
    same.Clr();
    EXPECT_TRUE(same.IsEmpty());

    SRangedRectRel rel;
    rel.Set(-1.0f, 0.2f, 2.0f, 0.8f);
    EXPECT_FLOAT_EQ(rel.Left(), 0.0f);
    EXPECT_FLOAT_EQ(rel.Top(), 0.2f);
    EXPECT_FLOAT_EQ(rel.Right(), 1.0f);
    EXPECT_FLOAT_EQ(rel.Bottom(), 0.8f);
}

TEST(HelperTypesCombineRects, PlacesRelativeRectInFrame)
{
    SRangedRect<int> frame;
    frame.SetRange(SRange<int>(0, 100), SRange<int>(0, 50));
    frame.Set(10, 10, 90, 40);

    // Each relative edge is scaled by the frame's extent and added to its origin. The frame is 80
    // wide from 10, so 0.25 gives 10 + 20 = 30 and 0.75 gives 70; it is 30 high, so 0.5 gives 10 +
    // 15 = 25.
    const struct
    {
        float l, t, r, b;
        QRect expected;
    } cases[] = {
        {0.25f, 0.5f, 0.75f, 1.0f, QRect(QPoint(30, 25), QPoint(70, 40))},
        {0.0f, 0.0f, 1.0f, 1.0f, QRect(QPoint(10, 10), QPoint(90, 40))},
        {0.5f, 0.5f, 0.5f, 0.5f, QRect(QPoint(50, 25), QPoint(50, 25))},
    };
    for (const auto& c : cases) {
        SRangedRectRel rel;
        rel.Set(c.l, c.t, c.r, c.b);
        const SRangedRect<int> placed = CombineRects(frame, rel);
        EXPECT_EQ(QRect(placed), c.expected) << c.l << "," << c.t << "," << c.r << "," << c.b;
        // The result takes over the frame's limits, not the 0..1 range of the relative rectangle.
        EXPECT_EQ(placed.GetRange(), frame.GetRange());
    }
}

TEST(HelperTypesImageMetric, ValidityAndEquality)
{
    unsigned short samples[12] = {};
    SImageMetric m;
    EXPECT_FALSE(m.IsValid());
    // The empty metric holds 0x0, unlike a default CSize, which is -1 by -1.
    EXPECT_EQ(m.m_Size, CSize(0, 0));

    m.Set(samples, CSize(2, 2));
    EXPECT_TRUE(m.IsValid());
    EXPECT_TRUE(m == SImageMetric(samples, CSize(2, 2)));
    EXPECT_TRUE(m != SImageMetric(samples, CSize(2, 1)));
    // The samples are all zero, so only the address differs: equality compares the pointer and
    // size, not the contents.
    EXPECT_TRUE(m != SImageMetric(samples + 1, CSize(2, 2)));
    // Validity needs both a non-null pointer and a size without a zero side; this line and the
    // next break one condition each.
    EXPECT_FALSE(SImageMetric(samples, CSize(0, 2)).IsValid());
    EXPECT_FALSE(SImageMetric(nullptr, CSize(2, 2)).IsValid());

    m.Reset();
    EXPECT_TRUE(m == SImageMetric());
}

} // namespace

#include "test_helper_types.moc"
