#pragma once
// Detail-mesh alignment: after the global searches, a regular mesh of nodes
// is laid over the picture; every node looks for its content of the
// reference in a small neighbourhood of the picture (median-threshold
// bitmaps compared on a diamond window), the displacements are smoothed and
// the picture is warped triangle by triangle so that each node's content
// lands where the reference has it.
//
// Result codes, scratch and the second buffer as for the global searches
// (MP_calc_alignstart.h, MP_calc_align.h); there are no region outputs. The
// searches use only their arguments, the alignment settings and their
// scratch, so different pictures may be aligned on different threads at once.

#include <cstdint>

// Largest number of mesh nodes per side.
constexpr int MP_DETAIL_MAX_NODES = 101;
// Largest half-size of the matching window.
constexpr int MP_DETAIL_MAX_WINDOW = 64;

// The numbers a detail alignment derives from the picture size and its
// arguments.
struct SDetailLimits
{
    int searchLimit;  // R: the largest node offset allowed by the search share, in pixels
    float matchShare; // q, raised to 0.8 and cut to 0.9999999
    int halfWindow;   // K: half-size of the diamond window
    int nodes;        // n: nodes per side, 2..101
    int reachX;       // horizontal offsets of interior columns: +-min(0.25 x width / n, R)
    int reachY;       // vertical offsets of interior rows: +-min(0.25 x height / n, R)
    int samples;      // T: samples of the diamond window
    int threshold;    // E: matches a candidate must exceed, truncate(T x q)
};

// windowFactor f, searchPercent p (percent of the mean side), matchShare q,
// node spacing s in pixels (below 1 counts as 1).
SDetailLimits MP_DetailLimits(int width, int height, float windowFactor, float searchPercent, float matchShare,
                              int spacing);

// Samples of the diamond window of half-size K: rows -K, -K + 4, ... K, each
// with every 4th column within K - |dy|.
int MP_DetailDiamondSamples(int halfWindow);

// Aligns the picture in place by the detail mesh. interpolate >= 1 warps
// bilinearly, below 1 takes the nearest pixel by truncation.
int MP_UI_buildAlignmentDetail(void *scratch, const uint16_t *second, uint16_t *picture, int width, int height,
                               int interpolate, float windowFactor, float searchPercent, float matchShare,
                               int spacing, float *before, float *after, const uint8_t *reference);

// The detail alignment with its fine settings: f = 0, p = 0, q = 0.9, s = 10.
int MP_UI_buildAlignmentMicroDetail(void *scratch, const uint16_t *second, uint16_t *picture, int width,
                                    int height, int interpolate, float *before, float *after,
                                    const uint8_t *reference);
