#pragma once
// Region shapes: an operator can be confined to up to 32 soft-edged
// superellipses (sets), each additive (the effect applies inside it) or
// subtractive (the effect is taken away inside it). They travel in one row of
// the operator's MP_Params, 8 floats per set:
//
//   0 type (0 unused, 1 additive, 2 subtractive; any other value counts as
//     active but has no effect)
//   1, 2 radius x, y as fractions of width and height   -> 1 / radius in pixels
//   3 sharpness 0..1                                      -> curve exponent S
//   4 exponent control 0..1                               -> shape exponent E
//   5 intensity (weight at the centre)
//   6, 7 centre x, y as fractions of width and height    -> centre in pixels
//
// Before its full stage an operator calls MP_calcPrepareGeometry, which turns
// the row into fixed-point distance terms per column and per row, lists of the
// sets that reach each row and a weight curve per set. The full task then asks
// MP_calcGeometryMethodOpacity for every pixel and mixes source and result
// with MP_calcGeometryMethodBlend (MP_calccl_pixel.h).
//
// The buffers are process-wide: only one operator at a time may prepare and
// use them (the engine lock). After the preparation they are read-only, so the
// weight may be asked from every task at once.

#include "engine/core/MP_params.h"

#include <cstddef>
#include <cstdint>

// Entries of a set's weight curve.
#define MP_GEO_CURVE_SIZE 16384
// Fixed-point terms: 1.0 is 2^28; a position beyond the set's radius gets
// 2^29. A column term below 1.0 plus a row term stays below 2^31.
#define MP_GEO_ONE (1 << 28)
#define MP_GEO_OUTSIDE (1 << 29)
#define MP_GEO_INSIDE_MAX (MP_GEO_ONE - 1)
// Bits dropped from a term to index the curve: 2^28 >> 14 = 16,384 entries.
#define MP_GEO_CURVE_SHIFT 14

// Per set max(width, height) pairs: element 2x is the term of column x,
// element 2y + 1 the term of row y. Null until first needed.
extern int32_t *MP_geo_table[MP_MAX_GEOMETRYSETS];
// Capacity of each set's array in pairs; 0 when it holds none.
extern int64_t MP_geo_size[MP_MAX_GEOMETRYSETS];
// Weight curve of each set over the fixed-point sum of its terms.
extern float MP_geo_exponent2[MP_MAX_GEOMETRYSETS][MP_GEO_CURVE_SIZE];
// S, E and intensity each curve was built for (zero at start). A curve is
// rebuilt only when one of them changes.
extern float MP_geo_exponent2_par[MP_MAX_GEOMETRYSETS][3];
// Per row MP_MAX_GEOMETRYSETS bytes: the numbers of the additive (subtractive)
// sets that reach the row, in ascending order; the counts say how many of
// them are used.
extern unsigned char *MP_geo_lineaddidx;
extern unsigned char *MP_geo_linesubidx;
extern int *MP_geo_lineaddam;
extern int *MP_geo_linesubam;
// Capacity of the four row tables in rows; 0 when none is held.
extern int64_t MP_geo_lineaddsize;

// Grows the buffers for a width x height picture: every set's array to
// max(width, height) pairs and the row tables to height rows. Buffers only
// grow. A buffer that cannot be obtained keeps its previous allocation and
// capacity (the four row tables grow together or not at all); the call then
// returns -1, otherwise 0.
int MP_geometryAllocBuffers(int width, int height);

// Releases every buffer and sets the capacities to 0. The curves and their
// parameters stay, as they do not depend on the picture.
void MP_geometryFreeBuffers();

// Prepares the sets of row `row` of p for a width x height picture and writes
// geometry_needed, geometry_addidx/addam and geometry_subidx/subam.
//
// The row is transformed in place (radii, sharpness, exponent and centres
// become the values the tables are built from), so each call needs a record
// that holds the application's values: preparing the same record twice
// transforms it twice.
//
// Returns 0 on success, also when no set is active (geometry_needed 0; then
// no buffer is allocated). Returns -1 with geometry_needed 0 and the record
// otherwise untouched when the buffers cannot be allocated, when the picture
// is empty or when row lies outside the record; the operator then fails before
// its stages.
int MP_calcPrepareGeometry(int width, int height, int row, MP_Params *p);

// True when row of p holds a set that MP_calcPrepareGeometry prepares (a set
// whose type is not 0); false also for a row outside the record.
bool MP_GeometryRowHasSets(const MP_Params *p, int row);

namespace MP_GeometryDetail {

// Largest curve value of the sets in one row list that cover column x of row
// y, or -1 when none does. Terms are compared unsigned, so the curve index
// stays within the table whatever the terms hold.
inline float ListWeight(const unsigned char *list, int count, size_t x, size_t y)
{
    float best = -1.0f;
    for (int k = 0; k < count; ++k) {
        const unsigned set = list[k];
        const int32_t *terms = MP_geo_table[set];
        uint32_t t = static_cast<uint32_t>(terms[2 * x]);
        if (t > MP_GEO_INSIDE_MAX)
            continue;
        t += static_cast<uint32_t>(terms[2 * y + 1]);
        if (t > MP_GEO_INSIDE_MAX)
            continue;
        const float v = MP_geo_exponent2[set][t >> MP_GEO_CURVE_SHIFT];
        if (v > best)
            best = v;
    }
    return best;
}

} // namespace MP_GeometryDetail

// Weight 0..1 of pixel (x, y) from the most recent preparation: the largest
// additive curve value covering the pixel (0 outside every additive set, 1
// when there is none) minus the largest subtractive one; below 0.0025 the
// pixel keeps its source (0). Of the record only geometry_addam is read;
// width, height and row only identify the call.
inline float MP_calcGeometryMethodOpacity(int x, int y, [[maybe_unused]] int width, [[maybe_unused]] int height,
                                          [[maybe_unused]] int row, const MP_Params *p)
{
    const size_t px = static_cast<size_t>(x);
    const size_t py = static_cast<size_t>(y);
    const size_t line = py * MP_MAX_GEOMETRYSETS;

    float add = MP_GeometryDetail::ListWeight(MP_geo_lineaddidx + line, MP_geo_lineaddam[py], px, py);
    if (add < 0.0f)
        add = p->geometry_addam > 0 ? 0.0f : 1.0f;
    const float sub = MP_GeometryDetail::ListWeight(MP_geo_linesubidx + line, MP_geo_linesubam[py], px, py);

    const float w = sub >= 0.0f ? add - sub : add;
    if (!(w >= 0.0025f)) // also catches NaN from a damaged record
        return 0.0f;
    return w < 1.0f ? w : 1.0f;
}
