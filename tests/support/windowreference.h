#pragma once
// The window rules and the shared pieces of the double-precision references
// of the windowed operators (sky and colour smoothing, noise recovery, the
// windowed tone mappers).
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_params.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace windowreference {

struct SRadius
{
    int r;
    int step;
    double norm;
};

// The window of the standard rule, from the values the dispatcher put into
// the record: kernel size 500 x slider p[0][0], loop step loopstep + r0 /
// multiplier, the radius cut to a multiple of the step and to 500; below 1
// a radius of 1 with the norm 32767.5.
inline SRadius standardRadius(const MP_Params &p)
{
    const int r0 = static_cast<int>(500.0f * p.p[0][0] * p.previewscalingfactor
                                    * static_cast<float>(p.unit_kernel_multiplier));
    const int divisor = std::max(1, static_cast<int>(p.cpu_loopstep_mulitplier));
    const int s = std::max(1, p.loopstep + r0 / divisor);
    const int r = std::min(r0 - r0 % s, 500);
    if (r < 1)
        return {1, s, 32767.5};
    return {r, s, 65535.0 / (static_cast<double>(r) * 2.0 * r)};
}

// Visits the window of (x, y) by the window rules: f(dx, dy, column).
template <typename F>
int forWindow(const MP_Params &p, int x, int y, int w, int h, const SRadius &k, bool panorama, F &&f)
{
    const int last = y + k.r < h - 1 ? k.r : h - 1 - y;
    int first = -k.r;
    if (panorama) {
        if (y - k.r < 0)
            first = -y;
    } else {
        while (y + first < 0)
            first += k.step;
    }
    int count = 0;
    for (int dy = first; dy <= last; dy += k.step) {
        const int half = std::clamp(static_cast<int>(p.lx[dy + 500]), 0, 500);
        if (panorama) {
            for (int dx = -half; dx <= half; dx += k.step, ++count)
                f(dx, dy, ((x + dx) % w + w) % w);
        } else {
            int dx = -half;
            while (x + dx < 0)
                dx += k.step;
            for (; dx <= std::min(half, w - 1 - x); dx += k.step, ++count)
                f(dx, dy, x + dx);
        }
    }
    return count;
}

inline double kernelWeight(int dx, int dy, double norm)
{
    const double i = std::min(65535.0, std::floor(static_cast<double>(dx * dx + dy * dy) * norm));
    return std::exp(-i / 65535.0);
}

inline int lumOf(const MP_Params &p, const testsupport::CPicture &pic, int x, int y)
{
    const int64_t wr = static_cast<int>(16384.0f * p.lumr), wg = static_cast<int>(16384.0f * p.lumg),
                  wb = static_cast<int>(16384.0f * p.lumb);
    return static_cast<int>((wr * pic.at(x, y, 0) + wg * pic.at(x, y, 1) + wb * pic.at(x, y, 2)) >> 14);
}

} // namespace windowreference
