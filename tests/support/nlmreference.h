#pragma once
// What the tests of the non-local-means operators share. Slow
// double-precision references of the operators
// (luminance and colour, sharpening and denoising) on small pictures, straight
// from their formulas: clipped diamond patch, clipped diamond window, the
// quantised distance index, the non-local average m and the output rule
// r = c + push v (m - c), no tables and no fast path.
//
// The weight is a step function of the distance index trunc(D 65535 / G).
// Where D lies so close to a step that single-precision rounding may land on
// the other side, the weight of either side is a correct result; the
// references then widen the tolerance of that value by the largest effect the
// other weight can have on it.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace testsupport {

// Patch and search radius by quality index trunc(9 q + 0.1), clamped to 0..9.
struct SNlmTables
{
    std::array<int, 10> patch;
    std::array<int, 10> search;
};
inline constexpr SNlmTables kNlmHDTables{{1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
inline constexpr SNlmTables kNlmUHDTables{{2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                                          {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}};
inline constexpr SNlmTables kNlmIterTables{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};

// What tells one operator apart from the others: its tables, the factor of
// its filter width h = 0.000001 + factor s^2 f (1 - sqrt(1 - f)), the push of
// its output rule (-1.2 luminance sharpening, -1 colour sharpening, 1
// denoising) and the rows it reads. The layer row must hold the normal method.
struct SNlmShape
{
    SNlmTables tables;
    double filterFactor;
    double push;
    int strengthRow = 0;
    int qualityRow = 1;
    int curveRow = 2;
    int layerRow = 3;
};

// A reference picture and, per channel value, the tolerance in levels.
struct SNlmReference
{
    CPicture picture;
    std::vector<int> tolerance;
};

// Luminance operators: weights from the luminance patches, shared by the
// three channels.
SNlmReference NlmLumReference(const CPicture &src, const MP_Params &p, const SNlmShape &shape);

// Colour operators: every channel weighted by its own patch.
SNlmReference NlmColourReference(const CPicture &src, const MP_Params &p, const SNlmShape &shape);

// Every channel within 1 level of the luminance reference, or within the
// widened tolerance where a distance lies on a step of the weight table; the
// widened tolerances stay small (at most 16) and rare (at most 1 in 20).
::testing::AssertionResult MatchesNlmLumReference(const CPicture &result, const CPicture &src, const MP_Params &p,
                                                  const SNlmShape &shape);

// Every channel within the colour reference's tolerance; beyond the
// conversion's level in at most 1 value in 50.
::testing::AssertionResult MatchesNlmColourReference(const CPicture &result, const CPicture &src, const MP_Params &p,
                                                     const SNlmShape &shape);

// trunc(65535 * (v * 1.52590219e-05)): a value passed through the float copy.
uint16_t NlmConverted(uint16_t v);
CPicture NlmConvertedPicture(const CPicture &src);

// ---- Running the operators ---------------------------------------------------

// The progress messages of one run from progress 0.5 over 0.25, after a first
// run that completes the record.
std::vector<float> NlmProgressOf(const char *kernel, const CPicture &src, MP_Params &p);

// A masked operator's blend task on one grey pixel: source, processed value,
// mask and mask gain; the three channels of the result.
std::array<uint16_t, 3> NlmMaskBlendPixel(MP_TaskFunction blend, uint16_t source, uint16_t processed,
                                          uint16_t mask, float gain);

// The rows of a masked operator: strength, quality 0.3, detail sensitivity
// 0.8, the mask blur, no bias, the invert and show switches, curve row 7 at 1.
void SetNlmMaskedRows(MP_Params *p, float strength, float blur, float invert, float show);

// Runs a masked operator with its width x height x 2-byte mask buffers refused.
int RunWithMaskBufferRefused(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p);

// Where each value of a masked result dst lies between the source and the
// processed picture: within the reach r of the way, [s, s + r (t - s)] one
// level wider and inside 0..65535, or not (the first value outside); how
// many moved more than a level, how many only some of the way and how many
// beyond the processed value.
struct SNlmMaskedMoves
{
    bool withinReach = true;
    size_t firstOutside = 0;
    int moved = 0;
    int partly = 0;
    int beyond = 0;
};
SNlmMaskedMoves NlmMaskedMoves(const CPicture &src, const CPicture &processed, const CPicture &dst, double reach);

} // namespace testsupport
