#pragma once
// What every alignment search shares: its scratch, the start (bitmap of the
// picture, the test whether it can be aligned, smoothing, the congruence
// before), the measure of a transformed picture and the acceptance rule.
//
// Result codes of the searches: 0 the transform was found and applied; -1 the
// reference bitmap is missing or scratch cannot be had; -2 the picture (or
// the second buffer argument) is missing; -3 the picture cannot be aligned
// (too dark or too bright); -4 already aligned (congruence before at least
// MP_def_pic_percentil_for_equal); -5 no change (no better candidate, or the
// result gained too little or matches too little). Every code but 0 leaves
// the picture unchanged.

#include <cstddef>
#include <cstdint>

constexpr int MP_ALIGN_APPLIED = 0;
constexpr int MP_ALIGN_NO_SCRATCH = -1;
constexpr int MP_ALIGN_NO_PICTURE = -2;
constexpr int MP_ALIGN_UNALIGNABLE = -3;
constexpr int MP_ALIGN_ALREADY_ALIGNED = -4;
constexpr int MP_ALIGN_NO_CHANGE = -5;

// The scratch of one search: a bitmap, a smoothing scratch (width x height
// bytes each) and a 16-bit RGB copy of the picture, in that order in a
// caller's block of width x height x 8 bytes, or taken from the heap (and
// released by the destructor) when the caller gives none.
class CAlignScratch
{
public:
    CAlignScratch(void *block, int width, int height);
    ~CAlignScratch();
    CAlignScratch(const CAlignScratch &) = delete;
    CAlignScratch &operator=(const CAlignScratch &) = delete;

    bool Valid() const { return bitmap && smoothing && copy; }

    uint8_t *bitmap = nullptr;
    uint8_t *smoothing = nullptr;
    uint16_t *copy = nullptr;

private:
    bool m_owned = false;
};

// The common start: builds the picture's four-level bitmap into
// scratch.bitmap, returns MP_ALIGN_UNALIGNABLE when its 83 % level is below
// 0.001 or its 17 % level above 0.999 (with shiftTest also when its 17 % and
// 83 % levels both lie within 0.0001 of its 50 % level), smooths it (n = 2),
// stores the sparse congruence with the reference in *before and returns
// MP_ALIGN_ALREADY_ALIGNED when that is at least
// MP_def_pic_percentil_for_equal; otherwise 0.
int MP_AlignStart(const uint16_t *picture, int width, int height, const uint8_t *reference,
                  CAlignScratch &scratch, bool shiftTest, float *before);

// Sparse congruence of a transformed picture with the reference: its
// four-level bitmap built into scratch.bitmap and smoothed.
float MP_AlignMeasure(const uint16_t *picture, int width, int height, const uint8_t *reference,
                      CAlignScratch &scratch);

// True when a transform is kept: after > before + MP_align_minimum_improvement
// and after >= MP_def_pic_min_equality.
bool MP_AlignAccepts(float before, float after);

// Element k (from 0) of the offset sequence 0, -1, +1, -2, +2, ...
inline int MP_AlignOffset(int k) { return (k & 1) ? -((k + 1) / 2) : (k + 1) / 2; }
