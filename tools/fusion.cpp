/*
 * Blends pixel by pixel in integers: weighted sums are gathered over the pictures and divided once
 * per channel, so rounding happens only at the end.
 */
#include "tools/fusion.h"

void FuseByWeights(const std::vector<const uint16_t *> &pictures, const std::vector<const uint16_t *> &maps,
                   size_t pixels, uint16_t *out)
{
    const size_t n = pictures.size() < maps.size() ? pictures.size() : maps.size();
    if (n == 0)
        return;
    for (size_t i = 0; i < pixels; ++i) {
        uint64_t total = 0;
        uint64_t sum[3] = {0, 0, 0};
        for (size_t k = 0; k < n; ++k) {
            // 64 bits are needed, since two full-scale products together already exceed 32.
            const uint64_t w = maps[k][i];
            const uint16_t *px = pictures[k] + i * 3;
            total += w;
            sum[0] += w * px[0];
            sum[1] += w * px[1];
            sum[2] += w * px[2];
        }
        // Counting each picture with weight 1 keeps the divisor from being 0.
        if (total == 0) {
            total = n;
            sum[0] = sum[1] = sum[2] = 0;
            for (size_t k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c)
                    sum[c] += pictures[k][i * 3 + c];
        }
        // Adding half the divisor rounds to nearest: weights 1 and 3 with values 10 and 21 give
        // (73 + 2) / 4 = 18.
        for (int c = 0; c < 3; ++c)
            out[i * 3 + c] = static_cast<uint16_t>((sum[c] + total / 2) / total);
    }
}
