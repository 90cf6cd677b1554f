#pragma once
// Writing a step's rows into a composite's private record: cleared rows, the
// plain layer row, six-point curves.

#include "engine/core/MP_params.h"

#include <algorithm>
#include <iterator>

namespace mp_steprows {

inline void clearRow(MP_Params &r, int row) { std::fill(std::begin(r.p[row]), std::end(r.p[row]), 0.0f); }

inline void clearRows(MP_Params &r, int first, int last)
{
    for (int row = first; row <= last; ++row)
        clearRow(r, row);
}

// A step's own layer row: normal blend at 100 %.
inline void plainLayer(MP_Params &r, int row)
{
    clearRow(r, row);
    r.p[row][1] = 100.0f;
}

// Six curve points (x, y) interleaved in one row.
inline void setCurve(MP_Params &r, int row, const float (&x)[6], const float (&y)[6])
{
    for (int k = 0; k < 6; ++k) {
        r.p[row][2 * k] = x[k];
        r.p[row][2 * k + 1] = y[k];
    }
}

// Six heights over x = 0, 0.2 ... 1.
inline void setCurveHeights(MP_Params &r, int row, const float (&y)[6])
{
    setCurve(r, row, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, y);
}

// The flat curve at 1 through x = 0, 0.2 ... 1.
inline void setFlatCurve(MP_Params &r, int row) { setCurveHeights(r, row, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}); }

} // namespace mp_steprows
