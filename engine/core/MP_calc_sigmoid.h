#pragma once
// The sigmoid of the exposure fusion: the fusion weighs by it, and the
// settings pictures draw it.

// The coefficients of the fusion sigmoid for a compression value k, 0..1:
//   steepness a = |k - 0.5| x 1.4 + 0.1, shift b = 1.732 - 1.722 k,
//   low = 1 / (b e^(5a) + 1), high = 1 / (b e^(-5a) + 1).
// The normalised curve (1 / (b e^(-a (10t - 5)) + 1) - low) / (high - low)
// runs from 0 at t = 0 to 1 at t = 1. Null out-pointers are skipped.
void MP_calcHDRSigmoidCoefficients(float *steepness, float *shift, float *low, float *high, float compression);

// The normalised sigmoid at t for the coefficients above.
float MP_calcHDRSigmoid(float t, float steepness, float shift, float low, float high);
