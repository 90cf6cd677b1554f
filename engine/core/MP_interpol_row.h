#pragma once
// Bilinear samples of a texture at one height. Where a row of samples reads a
// texture at the same height, the vertical half of the bilinear mix (the
// column sums of MP_interpol.h's Mix) depends on the texture column alone.
// MP_TextureRowLanes keeps those sums for one height, made in pieces of 64
// columns as samples first need them; eight samples whose columns lie within
// eight neighbouring sums are mixed from them with two register permutes per
// channel instead of four gathers from the texture. The integer steps are
// the samplers' own, so the bits are theirs.

#include "engine/core/MP_interpol_lanes.h"

#include <cstdint>
#include <cstring>

namespace MP_InterpolDetail {

// v[index[k]] in lane k (index 0..7).
inline MP_v8i PermuteLanes(MP_v8i v, MP_v8i index)
{
#if defined(__GNUC__) && !defined(__clang__)
    return __builtin_shuffle(v, index);
#else
    MP_v8i r;
    for (int k = 0; k < MP_V8; ++k)
        r[k] = v[index[k] & 7];
    return r;
#endif
}

inline int SmallestLane(MP_v8i v)
{
    MP_v8i s = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    v = v < s ? v : s;
    s = __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v = v < s ? v : s;
    s = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    v = v < s ? v : s;
    return v[0];
}

} // namespace MP_InterpolDetail

// Channels First .. Last of a texture of 3 channels per texel (8-bit: on the
// 8-bit samplers' scale, 16-bit: on the 16-bit ones'), wrapped or clamped as
// MP_tex2D8intBilinearSeemless and MP_tex2D8intBilinear are.
template <typename Texel, bool Wrapped, int First, int Last>
class MP_TextureRowLanes
{
public:
    static constexpr int kChannels = Last - First + 1;
    // Wider textures are left to the samplers.
    static constexpr int kMaxColumns = 2048;

    MP_TextureRowLanes(int width, int height, const Texel *texture)
        : m_width(width), m_height(height), m_texture(texture),
          m_usable(texture != nullptr && width > 0 && width <= kMaxColumns && height > 0)
    {
    }

    // The height of the next samples; its sums are made at their first use.
    void SetHeight(float y)
    {
        m_y = y;
        m_made = 0;
    }

    // The sampler's mixed integers of channels First .. Last at the eight
    // columns x; false (nothing written) where the columns lie further apart
    // than eight neighbouring sums or the texture is not usable here.
    bool Mix(MP_v8f x, MP_v8i out[kChannels]) const
    {
        using namespace MP_InterpolDetail;
        if (!m_usable)
            return false;
        const SAxisLanes ax = Wrapped ? WrapAxisLanes(x, m_width) : ClampAxisLanes(x, m_width);
        const int base = SmallestLane(ax.i0);
        const MP_v8i offset = ax.i0 - base;
        if (!MP_AllLanes(offset < 8))
            return false;
        const uint64_t pieces = (uint64_t{1} << (base / kPiece)) | (uint64_t{1} << ((base + MP_V8) / kPiece));
        if ((m_made & pieces) != pieces)
            makeSums(pieces & ~m_made);
        const MP_v8i one = MP_v8i{} + kOne;
        for (int c = 0; c < kChannels; ++c) {
            // The sum after column i0 is the one of column i1: the next
            // column, the first after the last (wrapped) or the last again
            // (clamped), as the padding holds.
            MP_v8i here, next;
            std::memcpy(&here, m_sums[c] + base, sizeof here);
            std::memcpy(&next, m_sums[c] + base + 1, sizeof next);
            const MP_v8i left = PermuteLanes(here, offset);
            const MP_v8i right = PermuteLanes(next, offset);
            out[c] = (ax.f * right + (one - ax.f) * left) >> 14;
        }
        return true;
    }

private:
    static constexpr int kShift = sizeof(Texel) == 1 ? MP_InterpolDetail::kShift8 : MP_InterpolDetail::kShift16;
    // Columns read past the last one: a window of eight and its next one.
    static constexpr int kPadding = MP_V8 + 1;
    static constexpr int kPiece = 64;
    static_assert((kMaxColumns + kPadding + kPiece - 1) / kPiece <= 64, "one bit per piece");

    // The sums of the pieces marked; sum i past the last column stands for
    // the column after it: the first ones again (wrapped) or the last one.
    void makeSums(uint64_t pieces) const
    {
        using namespace MP_InterpolDetail;
        const SAxis ay = Wrapped ? WrapAxis(m_y, m_height) : ClampAxis(m_y, m_height);
        const Texel *row0 = m_texture + 3 * (ay.i0 * m_width);
        const Texel *row1 = m_texture + 3 * (ay.i1 * m_width);
        const int fy = ay.f;
        const int count = m_width + kPadding;
        m_made |= pieces;
        for (int piece = 0; pieces != 0; ++piece, pieces >>= 1) {
            if ((pieces & 1) == 0)
                continue;
            const int first = piece * kPiece;
            const int end = first + kPiece < count ? first + kPiece : count;
            for (int i = first; i < end; ++i) {
                const int column = i < m_width ? i : (Wrapped ? i % m_width : m_width - 1);
                for (int c = 0; c < kChannels; ++c)
                    m_sums[c][i] =
                        (fy * row1[3 * column + First + c] + (kOne - fy) * row0[3 * column + First + c]) >> kShift;
            }
        }
    }

    int m_width;
    int m_height;
    const Texel *m_texture;
    bool m_usable;
    float m_y = 0.0f;
    mutable uint64_t m_made = 0; // one bit per piece of sums made
    alignas(32) mutable int32_t m_sums[kChannels][kMaxColumns + kPadding];
};
