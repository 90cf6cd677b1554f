#include "helper/helper_types.h"

#include <cmath>

namespace Helper {

float MathRound(float x, unsigned int n)
{
    if (n > 8)
        return x;
    if (n == 0)
        return static_cast<float>(MathRound(x));
    const float f = std::pow(10.0f, static_cast<float>(n));
    const float s = x >= 0.0f ? x * f + 0.5f : x * f - 0.5f;
    // Beyond the int range a float has no decimals left to round, and the
    // truncating conversion would be undefined: hand the value back as it is.
    // The comparisons are false for NaN, which therefore comes back as well.
    if (!(s >= -2147483648.0f && s < 2147483648.0f))
        return x;
    return static_cast<float>(static_cast<int>(s)) / f;
}

int MathLoop(int v, int lo, int hi)
{
    // 64-bit so that a period spanning the whole int range cannot wrap.
    const long long p = static_cast<long long>(hi) - lo + 1;
    long long d = 0;
    if (p > 0) {
        if (v < lo)
            d = p * static_cast<long long>(std::ceil(static_cast<double>(static_cast<long long>(lo) - v) / p));
        else if (v > hi)
            d = p * static_cast<long long>(std::floor(static_cast<double>(static_cast<long long>(hi) - v) / p));
    }
    return static_cast<int>(MathClamp<long long>(v + d, lo, hi));
}

int MathCycle(int a, int b, float t)
{
    t = MathClamp(t, 0.0f, 1.0f);
    const float s = t <= 0.5f ? 2.0f * t : (t - 0.5f) * -2.0f + 1.0f;
    return MathLerp<int>(a, b, s);
}

QColor MathCycle(const QColor& a, QColor b, float t)
{
    return QColor(MathCycle(a.red(), b.red(), t), MathCycle(a.green(), b.green(), t), MathCycle(a.blue(), b.blue(), t),
                  MathCycle(a.alpha(), b.alpha(), t));
}

float MathLimitToMax(float a, float b, float c)
{
    float r = 0.0f;
    if (a > 0.0f && b > 0.0f) {
        r = a / b;
        if (c > 0.0f) {
            const float x = r + c;
            r = x - std::floor(x);
        }
    }
    return MathClamp(r, 0.0f, 1.0f);
}

float MathLogB(float base, float x)
{
    if (base > 1.0f && x >= 1.0f)
        return std::log(x) / std::log(base);
    return 0.0f;
}

QSizeF MathAdjustAspect(const QSizeF& size, const QSizeF& aspect)
{
    if (!(size.width() > 0.0 && size.height() > 0.0 && aspect.width() > 0.0 && aspect.height() > 0.0))
        return size;
    const float r = static_cast<float>(aspect.width() / aspect.height());
    const float s = static_cast<float>(size.width() / size.height());
    QSizeF result = size;
    if (s > r)
        result.setWidth(static_cast<double>(r) * size.height());
    else if (s < r)
        result.setHeight(size.width() / static_cast<double>(r));
    return result;
}

QSize MathAdjustAspect(const QSize& size, const QSize& aspect)
{
    const QSizeF r = MathAdjustAspect(QSizeF(size), QSizeF(aspect));
    // The sides are no larger than the given int sides, so they fit an int.
    return QSize(static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

// ---------------------------------------------------------------------------

namespace {

// Truncation toward zero with the result held inside the int range.
int TruncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

CSize CSizeF::ToCSize(bool round) const
{
    if (round)
        return CSize(MathRound(static_cast<float>(width)), MathRound(static_cast<float>(height)));
    return CSize(TruncateToInt(width), TruncateToInt(height));
}

bool CRect::IsGreater(const CSize& size) const
{
    return IsValid() && Width() > size.width && Height() > size.height;
}

bool CRect::IsGreaterOrEqual(const CSize& size) const
{
    return IsValid() && Width() >= size.width && Height() >= size.height;
}

void CRect::Clamp(const QRect& bounds)
{
    left = MathClamp(left, bounds.left(), bounds.right());
    top = MathClamp(top, bounds.top(), bounds.bottom());
    right = MathClamp(right, bounds.left(), bounds.right());
    bottom = MathClamp(bottom, bounds.top(), bounds.bottom());
}

int CRectF::RegisterMetaType()
{
    static const int id = qRegisterMetaType<CRectF>("Helper::CRectF");
    return id;
}

namespace {
// Registered when the library is loaded, so that name-based connections work
// without every user remembering to register first.
[[maybe_unused]] const int s_RectFMetaTypeId = CRectF::RegisterMetaType();
} // namespace

} // namespace Helper
