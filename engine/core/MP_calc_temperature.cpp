#include "engine/core/MP_calc_temperature.h"

#include <cmath>

namespace {

// A channel level 0..255 as a fraction, squared: the levels of the fit are
// display values, the engine works in linear light. A NaN level (a
// temperature without a logarithm) becomes 0 instead of leaking into the
// 16-bit stores of the callers.
float ChannelFromLevel(float level)
{
    if (!(level > 0.0f))
        return 0.0f;
    if (level > 255.0f)
        level = 255.0f;
    const double fraction = level / 255.0f;
    return static_cast<float>(fraction * fraction);
}

} // namespace

void MP_UI_GetRGBFromTemperatur(float *r, float *g, float *b, float t)
{
    // The power of a large number loses too much in single precision.
    const float a = static_cast<float>(std::pow(static_cast<double>(t), -1.5));
    const float lg = std::log(t);

    const float red = t >= 800.0f ? a * 56100000.0f + 148.0f : lg * 36.09f - 2204.0f;
    const float green = t > 6500.0f ? a * 35200000.0f + 184.0f : lg * 100.04f - 623.6f;
    const float blue = lg * 194.18f - 1448.6f;

    if (r)
        *r = ChannelFromLevel(red);
    if (g)
        *g = ChannelFromLevel(green);
    if (b)
        *b = ChannelFromLevel(blue);
}
