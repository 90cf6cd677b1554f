#pragma once

// Value types of the application layer: sizes, points and rectangles that
// mirror the framework's own (and convert to and from them), ranges, values
// held inside a range, and the description of a picture owned elsewhere.
// All are copied by value and own nothing.

#include "helper/helper_math.h"

#include <QtCore/QMetaType>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QSizeF>

#include <cstdint>
#include <type_traits>

namespace Helper {

// ---------------------------------------------------------------------------
// Sizes, points and rectangles

class CSize
{
public:
    constexpr CSize() = default;
    constexpr CSize(int w, int h) : width(w), height(h) {}
    constexpr CSize(const QSize& s) : width(s.width()), height(s.height()) {}

    operator QSize() const { return QSize(width, height); }

    constexpr bool IsValid() const { return width >= 0 && height >= 0; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Pixel count in 64 bits, so that large pictures cannot wrap; 0 for an
    // empty or invalid size.
    constexpr std::int64_t Area() const { return IsEmpty() ? 0 : std::int64_t(width) * std::int64_t(height); }

    constexpr bool operator==(const CSize& o) const = default;

    int width = -1;
    int height = -1;
};

class CSizeF
{
public:
    constexpr CSizeF() = default;
    constexpr CSizeF(double w, double h) : width(w), height(h) {}
    constexpr CSizeF(const QSizeF& s) : width(s.width()), height(s.height()) {}

    operator QSizeF() const { return QSizeF(width, height); }

    // round: each side to the nearest integer (halves away from zero);
    // otherwise truncated toward zero.
    CSize ToCSize(bool round) const;

    constexpr bool IsGreater(const CSizeF& o) const { return width > o.width && height > o.height; }
    constexpr bool IsGreaterOrEqual(const CSizeF& o) const { return width >= o.width && height >= o.height; }

    constexpr bool operator==(const CSizeF& o) const = default;

    double width = -1.0;
    double height = -1.0;
};

class CPoint
{
public:
    constexpr CPoint() = default;
    constexpr CPoint(int px, int py) : x(px), y(py) {}
    constexpr CPoint(const QPoint& p) : x(p.x()), y(p.y()) {}

    operator QPoint() const { return QPoint(x, y); }

    constexpr bool operator==(const CPoint& o) const = default;

    int x = 0;
    int y = 0;
};

// Corners are inclusive, as with QRect: a rectangle from (0, 0) to (9, 9)
// is 10 pixels wide. The default rectangle is invalid.
class CRect
{
public:
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(const QRect& r) : left(r.left()), top(r.top()), right(r.right()), bottom(r.bottom()) {}

    operator QRect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }

    constexpr bool IsValid() const { return right >= left && bottom >= top; }
    // Inclusive extents in 64 bits (a rectangle spanning the int range is
    // wider than an int can say).
    constexpr std::int64_t Width() const { return std::int64_t(right) - left + 1; }
    constexpr std::int64_t Height() const { return std::int64_t(bottom) - top + 1; }

    bool IsGreater(const CSize& size) const;
    bool IsGreaterOrEqual(const CSize& size) const;
    void Clamp(const QRect& bounds);

    constexpr bool operator==(const CRect& o) const = default;

    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

class CRectF
{
public:
    constexpr CRectF() = default;
    constexpr CRectF(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}
    constexpr CRectF(const QRectF& r) : x(r.x()), y(r.y()), width(r.width()), height(r.height()) {}

    operator QRectF() const { return QRectF(x, y, width, height); }

    constexpr bool operator==(const CRectF& o) const = default;

    // Registers the type under the name "Helper::CRectF" so that it can be
    // used in queued and name-based signal connections. Safe to call more
    // than once; the library also calls it at load time.
    static int RegisterMetaType();

    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The types stand in for the framework's own, so they keep its layout.
static_assert(sizeof(CSize) == sizeof(QSize));
static_assert(sizeof(CSizeF) == sizeof(QSizeF));
static_assert(sizeof(CPoint) == sizeof(QPoint));
static_assert(sizeof(CRect) == sizeof(QRect));
static_assert(sizeof(CRectF) == sizeof(QRectF));

template <>
inline CSize MathMax(const CSize& a, const CSize& b)
{
    return CSize(MathMax(a.width, b.width), MathMax(a.height, b.height));
}

// ---------------------------------------------------------------------------
// Ranges. The ends are stored as given and never ordered; users clamp with
// MathClamp, which accepts the ends in either order.

template <typename T>
class SRange
{
public:
    constexpr SRange() = default;
    constexpr SRange(T minimum, T maximum) : m_Min(minimum), m_Max(maximum) {}

    void Set(T minimum, T maximum)
    {
        m_Min = minimum;
        m_Max = maximum;
    }
    void Set(const SRange& o) { *this = o; }
    void Clr() { Set(T(0), T(0)); }

    constexpr T Min() const { return m_Min; }
    constexpr T Max() const { return m_Max; }

    constexpr bool operator==(const SRange& o) const = default;

private:
    T m_Min = T(0);
    T m_Max = T(0);
};

template <typename T = int>
class SRange2D
{
public:
    constexpr SRange2D() = default;
    constexpr SRange2D(const SRange<T>& x, const SRange<T>& y) : m_X(x), m_Y(y) {}

    void Set(const SRange<T>& x, const SRange<T>& y)
    {
        m_X = x;
        m_Y = y;
    }
    void Clr()
    {
        m_X.Clr();
        m_Y.Clr();
    }

    constexpr const SRange<T>& X() const { return m_X; }
    constexpr const SRange<T>& Y() const { return m_Y; }

    constexpr bool operator==(const SRange2D& o) const = default;

private:
    SRange<T> m_X;
    SRange<T> m_Y;
};

// A value that always lies between the ends of its range. Every setter is a
// single clamp, cheap enough for per-mouse-move use.
template <typename T>
class SRangedValue
{
public:
    constexpr SRangedValue() = default;
    explicit SRangedValue(const SRange<T>& range) : m_Range(range) { Normalise(); }

    T Get() const { return m_Value; }
    operator T() const { return m_Value; }

    void Set(T v)
    {
        // MathClamp hands NaN back unchanged; storing it would break the
        // promise that the value lies inside the range, so it is ignored.
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(v))
                return;
        }
        m_Value = MathClamp<T>(v, m_Range.Min(), m_Range.Max());
    }
    SRangedValue& operator=(T v)
    {
        Set(v);
        return *this;
    }
    void Clr() { Set(T(0)); }

    void SetRange(const SRange<T>& range)
    {
        m_Range = range;
        Normalise();
    }
    const SRange<T>& GetRange() const { return m_Range; }
    void Normalise() { Set(m_Value); }

private:
    T m_Value = T(0);
    SRange<T> m_Range;
};

template <typename T>
class SRangedPoint
{
public:
    constexpr SRangedPoint() = default;

    T X() const { return m_X.Get(); }
    T Y() const { return m_Y.Get(); }
    void SetX(T x) { m_X.Set(x); }
    void SetY(T y) { m_Y.Set(y); }
    void Set(T x, T y)
    {
        SetX(x);
        SetY(y);
    }
    void Clr() { Set(T(0), T(0)); }

    void SetXRange(const SRange<T>& range) { m_X.SetRange(range); }
    void SetYRange(const SRange<T>& range) { m_Y.SetRange(range); }
    void SetRange(const SRange2D<T>& range)
    {
        SetXRange(range.X());
        SetYRange(range.Y());
    }
    void SetRange(T xMin, T xMax, T yMin, T yMax) { SetRange(SRange2D<T>(SRange<T>(xMin, xMax), SRange<T>(yMin, yMax))); }
    const SRange<T>& GetXRange() const { return m_X.GetRange(); }
    const SRange<T>& GetYRange() const { return m_Y.GetRange(); }

    // Positions only; two points in different ranges can be equal.
    bool operator==(const SRangedPoint& o) const { return X() == o.X() && Y() == o.Y(); }
    bool operator!=(const SRangedPoint& o) const { return !(*this == o); }

    operator QPoint() const
        requires std::is_same_v<T, int>
    {
        return QPoint(X(), Y());
    }

private:
    SRangedValue<T> m_X;
    SRangedValue<T> m_Y;
};

// Two corners sharing one x range and one y range. The edges are not kept in
// order (left may lie right of right); Width and Height are then 0.
template <typename T>
class SRangedRect
{
public:
    constexpr SRangedRect() = default;

    T Left() const { return m_TopLeft.X(); }
    T Top() const { return m_TopLeft.Y(); }
    T Right() const { return m_BottomRight.X(); }
    T Bottom() const { return m_BottomRight.Y(); }
    void SetLeft(T v) { m_TopLeft.SetX(v); }
    void SetTop(T v) { m_TopLeft.SetY(v); }
    void SetRight(T v) { m_BottomRight.SetX(v); }
    void SetBottom(T v) { m_BottomRight.SetY(v); }
    void Set(T left, T top, T right, T bottom)
    {
        SetLeft(left);
        SetTop(top);
        SetRight(right);
        SetBottom(bottom);
    }
    void Clr() { Set(T(0), T(0), T(0), T(0)); }

    void SetXRange(const SRange<T>& range)
    {
        m_TopLeft.SetXRange(range);
        m_BottomRight.SetXRange(range);
    }
    void SetYRange(const SRange<T>& range)
    {
        m_TopLeft.SetYRange(range);
        m_BottomRight.SetYRange(range);
    }
    void SetRange(const SRange<T>& xRange, const SRange<T>& yRange)
    {
        SetXRange(xRange);
        SetYRange(yRange);
    }
    void SetRange(const SRange2D<T>& range) { SetRange(range.X(), range.Y()); }
    const SRange<T>& GetXRange() const { return m_TopLeft.GetXRange(); }
    const SRange<T>& GetYRange() const { return m_TopLeft.GetYRange(); }
    SRange2D<T> GetRange() const { return SRange2D<T>(GetXRange(), GetYRange()); }
    void CopyRange(const SRangedRect& o) { SetRange(o.GetXRange(), o.GetYRange()); }

    // The current edges become the limits.
    void InheritRange() { SetRange(SRange<T>(Left(), Right()), SRange<T>(Top(), Bottom())); }
    void Maximise() { Set(GetXRange().Min(), GetYRange().Min(), GetXRange().Max(), GetYRange().Max()); }

    // Edge distances, without the inclusive + 1 of QRect.
    T Width() const { return MathMax<T>(Right() - Left(), T(0)); }
    T Height() const { return MathMax<T>(Bottom() - Top(), T(0)); }
    bool IsEmpty() const { return Width() == T(0) || Height() == T(0); }

    // Edges only, never the ranges.
    bool operator==(const SRangedRect& o) const
    {
        return Left() == o.Left() && Top() == o.Top() && Right() == o.Right() && Bottom() == o.Bottom();
    }
    bool operator!=(const SRangedRect& o) const { return !(*this == o); }

    // QRect's corners are inclusive, so this rectangle is one pixel wider and
    // higher than Width() and Height() say.
    operator QRect() const
        requires std::is_same_v<T, int>
    {
        return QRect(QPoint(Left(), Top()), QPoint(Right(), Bottom()));
    }

private:
    SRangedPoint<T> m_TopLeft;
    SRangedPoint<T> m_BottomRight;
};

// Relative forms: fractions of a picture, in the range 0..1 from the start.

class SRangedValueRel : public SRangedValue<float>
{
public:
    SRangedValueRel() : SRangedValue<float>(SRange<float>(0.0f, 1.0f)) {}
    using SRangedValue<float>::operator=;
};

class SRangedPointRel : public SRangedPoint<float>
{
public:
    SRangedPointRel() { SetRange(0.0f, 1.0f, 0.0f, 1.0f); }
};

class SRangedRectRel : public SRangedRect<float>
{
public:
    SRangedRectRel() { SetRange(SRange<float>(0.0f, 1.0f), SRange<float>(0.0f, 1.0f)); }
};

// Places a relative rectangle inside a frame: the result has the frame's
// ranges and each edge is clamped into them.
template <typename T>
SRangedRect<T> CombineRects(const SRangedRect<T>& frame, const SRangedRectRel& rel)
{
    static_assert(std::is_integral_v<T>, "CombineRects places a relative rectangle in an integer frame");
    // The sum is formed in 64 bits so that an edge near the int limits
    // cannot wrap before it is clamped into the frame's range.
    const auto edge = [](T base, float offset) {
        return T(MathClamp<long long>(static_cast<long long>(base) + MathRound(offset), INT_MIN, INT_MAX));
    };
    const float w = static_cast<float>(frame.Width());
    const float h = static_cast<float>(frame.Height());
    SRangedRect<T> r;
    r.CopyRange(frame);
    r.Set(edge(frame.Left(), rel.Left() * w), edge(frame.Top(), rel.Top() * h), edge(frame.Left(), rel.Right() * w),
          edge(frame.Top(), rel.Bottom() * h));
    return r;
}

// ---------------------------------------------------------------------------

// Names a picture of 16-bit samples that somebody else owns.
struct SImageMetric
{
    SImageMetric() = default;
    SImageMetric(unsigned short* buffer, const CSize& size) : m_pBuffer(buffer), m_Size(size) {}

    void Set(unsigned short* buffer, const CSize& size)
    {
        m_pBuffer = buffer;
        m_Size = size;
    }
    void Reset() { Set(nullptr, CSize(0, 0)); }
    bool IsValid() const { return m_pBuffer != nullptr && m_Size.width > 0 && m_Size.height > 0; }

    bool operator==(const SImageMetric& o) const { return m_pBuffer == o.m_pBuffer && m_Size == o.m_Size; }
    bool operator!=(const SImageMetric& o) const { return !(*this == o); }

    unsigned short* m_pBuffer = nullptr;
    CSize m_Size = CSize(0, 0);
};

} // namespace Helper

Q_DECLARE_METATYPE(Helper::CRectF)
