/*
 * Frames an alignment search: it prepares the working memory, rates the picture against the
 * reference before the search, rates the transformed picture afterwards and decides whether the
 * gain is enough. Both ratings use the same bitmap, smoothing and congruence steps, which makes
 * them comparable. They also share the scratch bitmap, so the second rating overwrites what the
 * first left there.
 */
#include "engine/series/MP_calc_alignstart.h"

#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_mtb.h"

#include <cmath>
#include <cstdlib>

CAlignScratch::CAlignScratch(void *block, int width, int height)
{
    // The pointers stay null and nothing is owned, so Valid() is false and the destructor does
    // nothing.
    if (width < 1 || height < 1)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (block) {
        auto *bytes = static_cast<uint8_t *>(block);
        bitmap = bytes;
        smoothing = bytes + pixels;
        // The copy takes 6 bytes per pixel after two planes of 1 byte each: for 100 x 50 it starts
        // at byte 10000 and ends at 40000.
        copy = reinterpret_cast<uint16_t *>(bytes + 2 * pixels);
        return;
    }
    // Set before the allocations, so that if one of them fails the destructor still releases the
    // others; free accepts null.
    m_owned = true;
    bitmap = static_cast<uint8_t *>(MP_Malloc(pixels));
    smoothing = static_cast<uint8_t *>(MP_Malloc(pixels));
    copy = static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t)));
}

CAlignScratch::~CAlignScratch()
{
    if (!m_owned)
        return;
    std::free(bitmap);
    std::free(smoothing);
    std::free(copy);
}

int MP_AlignStart(const uint16_t *picture, int width, int height, const uint8_t *reference,
                  CAlignScratch &scratch, bool shiftTest, float *before)
{
    if (!picture)
        return MP_ALIGN_NO_PICTURE;
    if (!reference || !scratch.Valid())
        return MP_ALIGN_NO_SCRATCH;

    float level17 = 0.0f, level50 = 0.0f, level83 = 0.0f;
    MP_convertToMTB(picture, scratch.bitmap, width, height, &level17, &level50, &level83);
    // Both early exits leave *before unwritten.
    if (level83 < 0.001f || level17 > 0.999f)
        return MP_ALIGN_UNALIGNABLE;
    // A shift needs structure: a picture of (nearly) one brightness matches
    // every offset equally well.
    if (shiftTest && std::fabs(level17 - level50) <= 0.0001f && std::fabs(level83 - level50) <= 0.0001f)
        return MP_ALIGN_UNALIGNABLE;

    MP_smoothMTB(2, width, height, scratch.bitmap, scratch.smoothing);
    const float congruence = MP_calcMTBcongruence(reference, scratch.bitmap, width, height);
    if (before)
        *before = congruence;
    // MP_ALIGN_APPLIED is 0 and here only means that the search may go on; nothing has been moved
    // yet.
    return congruence >= MP_def_pic_percentil_for_equal ? MP_ALIGN_ALREADY_ALIGNED : MP_ALIGN_APPLIED;
}

float MP_AlignMeasure(const uint16_t *picture, int width, int height, const uint8_t *reference,
                      CAlignScratch &scratch)
{
    // A result of 0 is refused by MP_AlignAccepts as long as the lowest accepted congruence is
    // above 0.
    if (!picture || !reference || !scratch.Valid())
        return 0.0f;
    MP_convertToMTB(picture, scratch.bitmap, width, height, nullptr, nullptr, nullptr);
    MP_smoothMTB(2, width, height, scratch.bitmap, scratch.smoothing);
    return MP_calcMTBcongruence(reference, scratch.bitmap, width, height);
}

bool MP_AlignAccepts(float before, float after)
{
    // With 0.001 and 0.5, going from 0.8 to 0.8005 gains too little, 0.8 to 0.802 is kept, and 0.3
    // to 0.45 is refused despite its gain.
    return after > before + MP_align_minimum_improvement && after >= MP_def_pic_min_equality;
}
