#pragma once
// Samplers: read a picture or texture at a non-integer position.
//
// Geometry operators, texture effects, the alignment of exposures, buffer
// rotation and the preview views call one of these for every output pixel, on
// every core at once. They are therefore inline, pure, allocation-free and
// work in integer fixed point: the four neighbours are mixed with 14-bit
// weights (16,384 = 1.0), first down the two columns and then across, with
// arithmetic right shifts, so every platform and thread count gives the same
// bits. Float results are the fixed-point value times 1/65,535.
//
// Pictures are interleaved R, G, B: three unsigned 16-bit values per pixel,
// or three bytes per texel for 8-bit textures; pixel (x, y) starts at value
// 3 (y width + x). 8-bit samples come out scaled by 256, so 255 gives 65,280
// (0.99611 as a float). Offsets are computed in 32-bit ints except in
// MP_ui64_tex2D16intBilinearToInt, which the callers with pictures of more
// than 2^31 values use.
//
// Edges:
//  - Clamping samplers first limit the coordinate to [0, size - 1]. Right of
//    and below the picture they therefore return the last column or row; left
//    of and above it the first, never an extrapolation from a negative weight
//    (which could leave the 0..65,535 range).
//  - Wrapping ("Seemless") samplers treat the picture as one tile of an
//    endless pattern: any coordinate, also a negative or a far-away one, is
//    brought into [0, size) by a true modulo, and the column after the last is
//    the first. x = -0.25 on a width of 100 mixes columns 99 and 0.
//  - A NaN coordinate reads the first column or row, and an infinite one
//    counts as far away (a wrapping sampler takes the first column for it).
// Width and height must be at least 1.
//
// The aligning samplers take their weights from MP_izoomtable instead, so
// the interpolation curve is whichever MP_UI_CalcZoomTable chose last.

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_pixel.h"

#include <cmath>
#include <cstdint>

// Red and green of an 8-bit texture, 0..0.99611.
struct MP_RGf
{
    float r;
    float g;
};

namespace MP_InterpolDetail {

constexpr int kOne = 16384;  // weight 1.0
constexpr int kShift16 = 14; // column step of 16-bit pictures
constexpr int kShift8 = 6;   // column step of 8-bit textures: scales by 256

// Neighbour indices i0, i1 along one axis and the weight f of i1.
struct SAxis
{
    int i0;
    int i1;
    int f;
};

inline float ClampCoordinate(float v, int size)
{
    if (!(v >= 0.0f)) // also NaN
        return 0.0f;
    const float last = static_cast<float>(size - 1);
    return v > last ? last : v;
}

// v modulo size, in [0, size]; exactly size only when a tiny negative v rounds
// up on the addition, which the caller folds to index 0. fmod is exact, so a
// coordinate keeps its fraction bit for bit wherever it lies. Adding the size
// again and again in single precision instead would round the fraction away
// for far coordinates and treat the two sides of the joint differently: a
// tiled texture would show a seam, and a far coordinate would take as many
// steps as it lies tiles away.
inline float WrapCoordinate(float v, int size)
{
    const float s = static_cast<float>(size);
    if (v >= 0.0f && v < s)
        return v;
    if (!std::isfinite(v))
        return 0.0f;
    v = std::fmod(v, s);
    if (v < 0.0f)
        v += s;
    return v;
}

// Integer part and 14-bit fraction of a coordinate already brought into range.
inline int Truncate(float v) { return static_cast<int>(v); }
inline int LinearWeight(float v, int i) { return static_cast<int>((v - static_cast<float>(i)) * 16384.0f); }
inline int ShapedWeight(float v, int i)
{
    const int index = static_cast<int>((v - static_cast<float>(i)) * 65535.0f);
    return MP_izoomtable[static_cast<uint16_t>(index)];
}

// The integer clamp stays although the coordinate is clamped already: size - 1
// need not be exact in float for sizes beyond 2^24.
inline SAxis ClampedIndices(int i, int size)
{
    SAxis a;
    a.i0 = i < size ? i : size - 1;
    a.i1 = a.i0 + 1 < size ? a.i0 + 1 : size - 1;
    a.f = 0;
    return a;
}

inline SAxis ClampAxis(float v, int size)
{
    v = ClampCoordinate(v, size);
    const int i = Truncate(v);
    SAxis a = ClampedIndices(i, size);
    a.f = LinearWeight(v, i);
    return a;
}

inline SAxis ClampAxisShaped(float v, int size)
{
    v = ClampCoordinate(v, size);
    const int i = Truncate(v);
    SAxis a = ClampedIndices(i, size);
    a.f = ShapedWeight(v, i);
    return a;
}

// Large pictures index with unsigned comparisons, so a coordinate at or below
// -1 lands on the last column or row (both neighbours); one in (-1, 0) counts
// as 0 so that the first column is not extrapolated.
inline SAxis UnsignedAxis(float v, int size)
{
    if (v <= -1.0f) {
        SAxis a;
        a.i0 = size - 1;
        a.i1 = size - 1;
        a.f = 0;
        return a;
    }
    return ClampAxis(v, size);
}

inline SAxis WrapAxis(float v, int size)
{
    v = WrapCoordinate(v, size);
    const int i = Truncate(v);
    SAxis a;
    a.i0 = i < size ? i : i - size;
    a.i1 = a.i0 + 1 < size ? a.i0 + 1 : a.i0 + 1 - size;
    a.f = LinearWeight(v, i);
    return a;
}

// The four neighbours: p00 at (x0, y0), p10 at (x1, y0), p01 at (x0, y1),
// p11 at (x1, y1).
template <typename T>
struct STaps
{
    const T *p00;
    const T *p10;
    const T *p01;
    const T *p11;
    int fx;
    int fy;
};

template <typename T>
inline STaps<T> Taps(const T *picture, int width, const SAxis &ax, const SAxis &ay)
{
    const int row0 = ay.i0 * width;
    const int row1 = ay.i1 * width;
    return STaps<T>{picture + 3 * (row0 + ax.i0), picture + 3 * (row0 + ax.i1), picture + 3 * (row1 + ax.i0),
                    picture + 3 * (row1 + ax.i1), ax.f, ay.f};
}

template <typename T>
inline STaps<T> Taps64(const T *picture, int width, const SAxis &ax, const SAxis &ay)
{
    const int64_t row0 = static_cast<int64_t>(ay.i0) * width;
    const int64_t row1 = static_cast<int64_t>(ay.i1) * width;
    return STaps<T>{picture + 3 * (row0 + ax.i0), picture + 3 * (row0 + ax.i1), picture + 3 * (row1 + ax.i0),
                    picture + 3 * (row1 + ax.i1), ax.f, ay.f};
}

// Channel c mixed from the four neighbours. The weights are never negative,
// so every product stays below 2^31.
template <int ColumnShift, typename T>
inline int Mix(const STaps<T> &t, int c)
{
    const int right = (t.fy * t.p11[c] + (kOne - t.fy) * t.p10[c]) >> ColumnShift;
    const int left = (t.fy * t.p01[c] + (kOne - t.fy) * t.p00[c]) >> ColumnShift;
    return (t.fx * right + (kOne - t.fx) * left) >> 14;
}

inline float ToFloat(int v) { return static_cast<float>(v) * MP_INV65535; }

template <int ColumnShift, typename T>
inline MP_RGBf MixRGBf(const STaps<T> &t)
{
    return MP_RGBf{ToFloat(Mix<ColumnShift>(t, 0)), ToFloat(Mix<ColumnShift>(t, 1)),
                   ToFloat(Mix<ColumnShift>(t, 2))};
}

inline STaps<uint16_t> Clamped16(int width, int height, const uint16_t *picture, float x, float y)
{
    return Taps(picture, width, ClampAxis(x, width), ClampAxis(y, height));
}

inline STaps<uint8_t> Clamped8(int width, int height, const uint8_t *texture, float x, float y)
{
    return Taps(texture, width, ClampAxis(x, width), ClampAxis(y, height));
}

inline STaps<uint16_t> Wrapped16(int width, int height, const uint16_t *picture, float x, float y)
{
    return Taps(picture, width, WrapAxis(x, width), WrapAxis(y, height));
}

inline STaps<uint8_t> Wrapped8(int width, int height, const uint8_t *texture, float x, float y)
{
    return Taps(texture, width, WrapAxis(x, width), WrapAxis(y, height));
}

// One shaped sample from the two prepared rows; x varies, the rows do not.
inline void AlignSample(int width, const uint16_t *row0, const uint16_t *row1, int fy, uint16_t *out, float x)
{
    const SAxis ax = ClampAxisShaped(x, width);
    const STaps<uint16_t> t{row0 + 3 * ax.i0, row0 + 3 * ax.i1, row1 + 3 * ax.i0, row1 + 3 * ax.i1, ax.f, fy};
    out[0] = static_cast<uint16_t>(Mix<kShift16>(t, 0));
    out[1] = static_cast<uint16_t>(Mix<kShift16>(t, 1));
    out[2] = static_cast<uint16_t>(Mix<kShift16>(t, 2));
}

} // namespace MP_InterpolDetail

// ---------------------------------------------------------------------------
// 16-bit pictures, clamped, linear weights

inline MP_RGBf MP_tex2D16intBilinear(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return MixRGBf<kShift16>(Clamped16(width, height, picture, x, y));
}

inline float MP_tex2D16intBilinearR(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return ToFloat(Mix<kShift16>(Clamped16(width, height, picture, x, y), 0));
}

inline float MP_tex2D16intBilinearG(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return ToFloat(Mix<kShift16>(Clamped16(width, height, picture, x, y), 1));
}

inline float MP_tex2D16intBilinearB(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return ToFloat(Mix<kShift16>(Clamped16(width, height, picture, x, y), 2));
}

// Green, 0..65,535.
inline int MP_tex2D16intBilinearGreenToInt(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return Mix<kShift16>(Clamped16(width, height, picture, x, y), 1);
}

inline void MP_tex2D16intBilinearToInt(int width, int height, const uint16_t *picture, int *r, int *g, int *b,
                                       float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint16_t> t = Clamped16(width, height, picture, x, y);
    *r = Mix<kShift16>(t, 0);
    *g = Mix<kShift16>(t, 1);
    *b = Mix<kShift16>(t, 2);
}

// Adds the sample to running sums, for operators that average many samples.
inline void MP_tex2D16intBilinearAddToInt(int width, int height, const uint16_t *picture, int *r, int *g, int *b,
                                          float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint16_t> t = Clamped16(width, height, picture, x, y);
    *r += Mix<kShift16>(t, 0);
    *g += Mix<kShift16>(t, 1);
    *b += Mix<kShift16>(t, 2);
}

inline void MP_tex2D16intBilinearToUShort(int width, int height, const uint16_t *picture, uint16_t *r, uint16_t *g,
                                          uint16_t *b, float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint16_t> t = Clamped16(width, height, picture, x, y);
    *r = static_cast<uint16_t>(Mix<kShift16>(t, 0));
    *g = static_cast<uint16_t>(Mix<kShift16>(t, 1));
    *b = static_cast<uint16_t>(Mix<kShift16>(t, 2));
}

// For pictures of more than 2^31 values: 64-bit offsets. A coordinate at or
// below -1 reads the last column (row); see UnsignedAxis.
inline void MP_ui64_tex2D16intBilinearToInt(int width, int height, const uint16_t *picture, int *r, int *g, int *b,
                                            float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint16_t> t = Taps64(picture, width, UnsignedAxis(x, width), UnsignedAxis(y, height));
    *r = Mix<kShift16>(t, 0);
    *g = Mix<kShift16>(t, 1);
    *b = Mix<kShift16>(t, 2);
}

// ---------------------------------------------------------------------------
// 8-bit textures, clamped, linear weights

inline MP_RGBf MP_tex2D8intBilinear(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return MixRGBf<kShift8>(Clamped8(width, height, texture, x, y));
}

inline MP_RGf MP_tex2D8intBilinearRG(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint8_t> t = Clamped8(width, height, texture, x, y);
    return MP_RGf{ToFloat(Mix<kShift8>(t, 0)), ToFloat(Mix<kShift8>(t, 1))};
}

// Green × 256, 0..65,280.
inline int MP_tex2D8intBilinearGreenToInt(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return Mix<kShift8>(Clamped8(width, height, texture, x, y), 1);
}

// ---------------------------------------------------------------------------
// 8-bit textures, wrapped, linear weights

inline MP_RGBf MP_tex2D8intBilinearSeemless(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return MixRGBf<kShift8>(Wrapped8(width, height, texture, x, y));
}

inline float MP_tex2D8intBilinearSeemlessG(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return ToFloat(Mix<kShift8>(Wrapped8(width, height, texture, x, y), 1));
}

// Green × 256, 0..65,280.
inline int MP_tex2D8intBilinearSeemlessGToInt(int width, int height, const uint8_t *texture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return Mix<kShift8>(Wrapped8(width, height, texture, x, y), 1);
}

// Samples a colour texture and a chroma texture of the same size at once:
// rgb gets the colour; uv->r and uv->b get the first and third channels of the
// chroma texture (U and V), and uv->g is left as it is.
inline void MP_tex2D8intBilinearSeemlessRGBUV(int width, int height, const uint8_t *texture,
                                              const uint8_t *uvTexture, MP_RGBf *rgb, MP_RGBf *uv, float x, float y)
{
    using namespace MP_InterpolDetail;
    const SAxis ax = WrapAxis(x, width);
    const SAxis ay = WrapAxis(y, height);
    *rgb = MixRGBf<kShift8>(Taps(texture, width, ax, ay));
    const STaps<uint8_t> t = Taps(uvTexture, width, ax, ay);
    uv->r = ToFloat(Mix<kShift8>(t, 0));
    uv->b = ToFloat(Mix<kShift8>(t, 2));
}

// ---------------------------------------------------------------------------
// 16-bit pictures, wrapped, linear weights

inline MP_RGBf MP_tex2D16intBilinearSeemless(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return MixRGBf<kShift16>(Wrapped16(width, height, picture, x, y));
}

inline void MP_tex2D16intBilinearSeemlessToInt(int width, int height, const uint16_t *picture, int *r, int *g,
                                               int *b, float x, float y)
{
    using namespace MP_InterpolDetail;
    const STaps<uint16_t> t = Wrapped16(width, height, picture, x, y);
    *r = Mix<kShift16>(t, 0);
    *g = Mix<kShift16>(t, 1);
    *b = Mix<kShift16>(t, 2);
}

inline float MP_tex2D16intBilinearSeemlessG(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    return ToFloat(Mix<kShift16>(Wrapped16(width, height, picture, x, y), 1));
}

// ---------------------------------------------------------------------------
// 16-bit pictures, clamped, shaped weights from MP_izoomtable

// Writes R, G, B to out[0..2].
inline void MP_tex2D16intAlignToUShort(int width, int height, const uint16_t *picture, uint16_t *out, float x,
                                       float y)
{
    using namespace MP_InterpolDetail;
    const SAxis ay = ClampAxisShaped(y, height);
    AlignSample(width, picture + 3 * (ay.i0 * width), picture + 3 * (ay.i1 * width), ay.f, out, x);
}

// One output row of width RGB triples along row y. Triple i samples the start
// advanced by i float additions of step (not x + i × step, which rounds
// differently). The rows and their weight are looked up once.
inline void MP_line2D16intAlignToUShort(int width, int height, const uint16_t *picture, uint16_t *out, float x,
                                        float step, float y)
{
    using namespace MP_InterpolDetail;
    const SAxis ay = ClampAxisShaped(y, height);
    const uint16_t *row0 = picture + 3 * (ay.i0 * width);
    const uint16_t *row1 = picture + 3 * (ay.i1 * width);
    for (int i = 0; i < width; ++i, x += step)
        AlignSample(width, row0, row1, ay.f, out + 3 * i, x);
}

// As MP_line2D16intAlignToUShort, but a triple whose truncated position lies
// left of column 0 or right of the last column is left untouched, so the
// caller's background shows there.
inline void MP_lineclip2D16intAlignToUShort(int width, int height, const uint16_t *picture, uint16_t *out, float x,
                                            float step, float y)
{
    using namespace MP_InterpolDetail;
    const SAxis ay = ClampAxisShaped(y, height);
    const uint16_t *row0 = picture + 3 * (ay.i0 * width);
    const uint16_t *row1 = picture + 3 * (ay.i1 * width);
    const float end = static_cast<float>(width);
    for (int i = 0; i < width; ++i, x += step) {
        // Truncation toward zero: (-1, 0) still counts as column 0. Written as
        // float comparisons so that NaN and huge positions are skipped too.
        if (x > -1.0f && x < end)
            AlignSample(width, row0, row1, ay.f, out + 3 * i, x);
    }
}

// ---------------------------------------------------------------------------
// Nearest pixel (truncated position)

inline void MP_tex2D16intToInt(int width, int height, const uint16_t *picture, int *r, int *g, int *b, float x,
                               float y)
{
    using namespace MP_InterpolDetail;
    const int ix = ClampedIndices(Truncate(ClampCoordinate(x, width)), width).i0;
    const int iy = ClampedIndices(Truncate(ClampCoordinate(y, height)), height).i0;
    const uint16_t *p = picture + 3 * (iy * width + ix);
    *r = p[0];
    *g = p[1];
    *b = p[2];
}

// Channels × 256, on the scale of the 16-bit samplers.
inline void MP_tex2D8intToInt(int width, int height, const uint8_t *texture, int *r, int *g, int *b, float x,
                              float y)
{
    using namespace MP_InterpolDetail;
    const int ix = ClampedIndices(Truncate(ClampCoordinate(x, width)), width).i0;
    const int iy = ClampedIndices(Truncate(ClampCoordinate(y, height)), height).i0;
    const uint8_t *p = texture + 3 * (iy * width + ix);
    *r = p[0] << 8;
    *g = p[1] << 8;
    *b = p[2] << 8;
}

// Wrapped like the bilinear wrapping samplers, so that it returns their top
// left neighbour: x = -0.25 on a width of 100 reads column 99, not column 0.
inline MP_RGBf MP_tex2D16intSeemless(int width, int height, const uint16_t *picture, float x, float y)
{
    using namespace MP_InterpolDetail;
    const int ix = WrapAxis(x, width).i0;
    const int iy = WrapAxis(y, height).i0;
    const uint16_t *p = picture + 3 * (iy * width + ix);
    return MP_RGBf{ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2])};
}
