#pragma once
// Fusion of an exposure series by weight maps, for the test and benchmark
// tools: every output channel is the weighted mean of the exposures' same
// channel, sum(w_i c_i) / sum(w_i), rounded. A pixel whose weights are all 0
// takes the plain mean.

#include <cstddef>
#include <cstdint>
#include <vector>

// pictures: interleaved 16-bit RGB; maps: one 16-bit weight per pixel; both
// with pixels entries each. out receives pixels x 3 values.
void FuseByWeights(const std::vector<const uint16_t *> &pictures, const std::vector<const uint16_t *> &maps,
                   size_t pixels, uint16_t *out);
