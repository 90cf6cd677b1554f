/*
 * Splits the fusion curve into coefficients, which depend on the compression alone, and an
 * evaluation for each t that reuses them.
 */
#include "engine/core/MP_calc_sigmoid.h"

#include "engine/core/MP_calc_math.h"

void MP_calcHDRSigmoidCoefficients(float *steepness, float *shift, float *low, float *high, float compression)
{
    // The added 0.1 keeps the curve from going flat at compression 0.5, where high - low would be
    // zero.
    const float a = MP_fabs(compression - 0.5f) * 2.0f * 0.7f + 0.1f;
    const float b = compression * -1.722f + 1.732f;
    if (steepness)
        *steepness = a;
    if (shift)
        *shift = b;
    if (low)
        *low = 1.0f / (b * MP_exp(5.0f * a) + 1.0f);
    if (high)
        *high = 1.0f / (b * MP_exp(-5.0f * a) + 1.0f);
}

float MP_calcHDRSigmoid(float t, float steepness, float shift, float low, float high)
{
    const float y = 1.0f / (shift * MP_exp(-steepness * (10.0f * t - 5.0f)) + 1.0f);
    return (y - low) / (high - low);
}
