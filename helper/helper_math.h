#pragma once

// Small math templates of the application layer. This header is included by
// nearly every window and widget, so it stays light: the templates are one
// or two lines each and the larger non-template functions live in
// helper_types.cpp.

#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtGui/QColor>

#include <climits>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Helper {

template <typename T>
inline T MathMin(const T& a, const T& b)
{
    return a < b ? a : b;
}

template <typename T>
inline T MathMax(const T& a, const T& b)
{
    return b < a ? a : b;
}

template <typename T>
inline T MathMax(const T& a, const T& b, const T& c)
{
    return MathMax(MathMax(a, b), c);
}

// The bounds may come in either order. A NaN value is handed back untouched
// rather than being snapped to one of the bounds.
template <typename T>
inline T MathClamp(const T& v, const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(v))
            return v;
    }
    if (b < a)
        return v < b ? b : (v < a ? v : a);
    return v < a ? a : (v < b ? v : b);
}

template <typename T>
inline T MathAbs(const T& v)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::fabs(v);
    else
        return v < 0 ? -v : v;
}

// Integer mean truncates toward zero; the sum is widened so two large
// operands cannot overflow.
template <typename T>
inline T MathMean(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return (a + b) * T(0.5);
    else
        return T((static_cast<long long>(a) + static_cast<long long>(b)) / 2);
}

// Half away from zero. Values beyond the int range saturate and NaN gives 0,
// so the conversion is always defined.
inline int MathRound(float x)
{
    if (std::isnan(x))
        return 0;
    const float s = x >= 0.0f ? x + 0.5f : x - 0.5f;
    if (s >= 2147483648.0f)
        return INT_MAX;
    if (s < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(s);
}

float MathRound(float x, unsigned int n);

template <typename T>
inline T MathLerp(const T& a, const T& b, float t)
{
    if constexpr (std::is_floating_point_v<T>) {
        return MathClamp<T>(a + (b - a) * t, a, b);
    } else {
        const float fa = static_cast<float>(a);
        const int r = MathRound(fa + (static_cast<float>(b) - fa) * t);
        return static_cast<T>(MathClamp<int>(r, static_cast<int>(a), static_cast<int>(b)));
    }
}

// Position of x between a and b as a fraction 0..1; an empty or reversed
// interval gives 0.
template <typename T>
inline float MathPos(const T& a, const T& b, const T& x)
{
    const float fa = static_cast<float>(a);
    const float d = static_cast<float>(b) - fa;
    if (!(d > 0.0f))
        return 0.0f;
    return MathClamp<float>((static_cast<float>(x) - fa) / d, 0.0f, 1.0f);
}

template <typename T>
inline T MathQuantise(const T& v, const T& step)
{
    if (step <= 0)
        return v;
    const long long q = static_cast<long long>(MathRound(static_cast<float>(v) / static_cast<float>(step))) * step;
    return static_cast<T>(MathClamp<long long>(q, INT_MIN, INT_MAX));
}

template <typename T>
inline void Swap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

// The value is not used for deduction, so MemFill(pFloats, n, 0) works.
template <typename T>
inline void MemFill(T* dst, std::size_t n, const std::type_identity_t<T>& v)
{
    if (!dst)
        return;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = v;
}

template <typename T, std::size_t N>
inline void ArrFill(T (&array)[N], const std::type_identity_t<T>& v)
{
    MemFill(array, N, v);
}

template <typename T, std::size_t N, std::size_t M>
inline void ArrFill(T (&array)[N][M], const std::type_identity_t<T>& v)
{
    for (std::size_t i = 0; i < N; ++i)
        MemFill(array[i], M, v);
}

template <typename T, std::size_t N, std::size_t M>
inline void ArrFill(T (*array)[N][M], const std::type_identity_t<T>& v)
{
    if (array)
        ArrFill(*array, v);
}

inline bool MathIsInRange(int v, int lo, int hi)
{
    return lo <= v && v <= hi;
}

// Written without count - 1 so that INT_MIN cannot wrap.
inline bool MathIsIndexValid(int i, int count)
{
    return i >= 0 && i < count;
}

inline bool MathIsEqualFlt(float a, float b)
{
    return MathAbs(a - b) < 1.1920929e-6f;
}

int MathLoop(int v, int lo, int hi);
int MathCycle(int a, int b, float t);
QColor MathCycle(const QColor& a, QColor b, float t);
float MathLimitToMax(float a, float b, float c);
float MathLogB(float base, float x);
QSizeF MathAdjustAspect(const QSizeF& size, const QSizeF& aspect);
QSize MathAdjustAspect(const QSize& size, const QSize& aspect);

// Component-wise forms for the framework's sizes, points and colours.

template <>
inline QSize MathMin(const QSize& a, const QSize& b)
{
    return QSize(MathMin(a.width(), b.width()), MathMin(a.height(), b.height()));
}

template <>
inline QSize MathMax(const QSize& a, const QSize& b)
{
    return QSize(MathMax(a.width(), b.width()), MathMax(a.height(), b.height()));
}

template <>
inline QPoint MathMax(const QPoint& a, const QPoint& b)
{
    return QPoint(MathMax(a.x(), b.x()), MathMax(a.y(), b.y()));
}

template <>
inline QSize MathClamp(const QSize& v, const QSize& a, const QSize& b)
{
    return QSize(MathClamp(v.width(), a.width(), b.width()), MathClamp(v.height(), a.height(), b.height()));
}

template <>
inline QPoint MathClamp(const QPoint& v, const QPoint& a, const QPoint& b)
{
    return QPoint(MathClamp(v.x(), a.x(), b.x()), MathClamp(v.y(), a.y(), b.y()));
}

template <>
inline QPointF MathClamp(const QPointF& v, const QPointF& a, const QPointF& b)
{
    return QPointF(MathClamp(v.x(), a.x(), b.x()), MathClamp(v.y(), a.y(), b.y()));
}

template <>
inline QColor MathLerp(const QColor& a, const QColor& b, float t)
{
    return QColor(MathLerp(a.red(), b.red(), t), MathLerp(a.green(), b.green(), t), MathLerp(a.blue(), b.blue(), t),
                  MathLerp(a.alpha(), b.alpha(), t));
}

} // namespace Helper
