#pragma once
// The small numeric rules of the series merge, the weights, the latitude
// optimisation and the alignment, kept apart from the code that applies
// them so that each can be checked on its own numbers.

#include <cstdint>
#include <vector>

namespace SeriesRules
{
// ---------------------------------------------------------------------------
// Merge

// The luminance heat map is drawn by this many jobs, each on a band of rows.
constexpr int kHeatMapJobs = 32;

// A band of rows, first included, end excluded.
struct SRowBand
{
    int first;
    int end;
};

// The bands of the heat-map jobs for a picture of height rows: job i (1 to
// 32) starts where job i - 1 ended (row 0 for the first) and ends at
// min(height, (int)(i x height x 0.03125)).
std::vector<SRowBand> HeatMapBands(int height);

// ---------------------------------------------------------------------------
// Global weights

// Weight by luminance: clamp(1 - sqrt(|0.4 - L|), 0, 1), and the unclamped
// value before the clamp through raw when it is not null.
float LuminanceWeight(float luminance, float *raw = nullptr);
// Brightness share of the luminance-and-congruence weight: b = 2 |0.5 - L|.
float LuminanceDistance(float luminance);
// The luminance-and-congruence weight c^2 x (0.5 + 0.5 b^0.25).
float LuminanceCongruenceWeight(float congruence, float distance);

// ---------------------------------------------------------------------------
// Latitude optimisation

// The luminance range the exposures are spread over: the darkest and the
// brightest measured luminance, widened to lo^1.6666666 and hi^0.6 when they
// lie less than 0.1 apart.
struct SLatitudeRange
{
    float lo;
    float hi;
    bool widened;
};
SLatitudeRange LatitudeRange(float lo, float hi);
// The luminance the j-th of k exposures (counted from 0) is brought to:
// lo + (hi - lo) x (j / (k - 1))^exponent.
float LatitudeTarget(const SLatitudeRange &range, int j, int k, float exponent);

// ---------------------------------------------------------------------------
// Alignment

// A window slider's fraction v (0 to 1) as the alignment reads it: below 0.5
// mapped to v x 0.6 + 0.2, from 0.5 on kept.
float AlignSliderValue(float fraction);

// The progress share of one search step: 0.85 / kinds with the shift search
// on, else 0.95 / kinds (0.95 with no kind on).
float AlignStepShare(int kinds, bool shift);

// The number of passes: with multi-pass on at least 2 and at most
// max(2, maxPasses); with it off exactly 1.
struct SPassLimits
{
    int minimum;
    int maximum;
};
SPassLimits AlignPassLimits(bool multiPass, int maxPasses);
// Whether pass `pass` (numbered from 1) runs: the first always; a later one
// while pass - 1 is below the minimum, else only while pass - 1 is below the
// maximum and the summed improvement of the previous pass is above
// minimumImprove.
bool AlignRunPass(int pass, const SPassLimits &limits, float previousImprovement, float minimumImprove);

// The crop rectangle of the automatic crop: left and top included, right and
// bottom excluded.
struct SCropRect
{
    int left;
    int top;
    int right;
    int bottom;
};
// Widens the rectangle until it is wider and higher than 499 pixels, at most
// 1000 times: while only the height is short, top and bottom move out by one;
// otherwise left and right move out by one, and top and bottom too while the
// height is short. After each change left and top are held at 0, right at
// width and bottom at height. Returns the number of widenings.
int WidenCropRect(SCropRect &rect, int width, int height);

// Narrows the crop rectangle of a pass to the region a search reported for one
// exposure, counting only the part of that region inside the width x height
// picture. A shift reports its region in shifted coordinates (a shift of 2
// columns and -1 row of a 200-row picture gives left -2 and bottom 201), and
// on a narrow picture the shift can exceed the side, so that the region lies
// wholly outside; the crop then stays inside the picture and is never
// inverted (right >= left, bottom >= top).
void NarrowCropRect(SCropRect &crop, const SCropRect &region, int width, int height);

// The time factor of a candidate's capture time t against the earliest (lo)
// and latest (hi) capture time of a series, in seconds: 1 inside, falling by
// 1 per 1200 s outside, never below 0.
float CaptureTimeFactor(int64_t t, int64_t lo, int64_t hi);
} // namespace SeriesRules
