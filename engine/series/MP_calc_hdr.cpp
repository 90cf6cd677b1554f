#include "engine/series/MP_calc_hdr.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calccl_curves.h"

void MP_RegisterSeriesOperators()
{
    MP_RegisterHDRTableOperators();
    MP_RegisterHDRWindowOperators();
    MP_RegisterHDRDetailOperators();
    MP_RegisterFocusStackOperators();
}

MP_HDRLumWeights MP_HDRLuminanceWeights(const MP_Params *p, float scale)
{
    // Weights from a damaged record are held to 0..scale, so the sum of
    // three products stays inside int.
    const auto weight = [scale](float lum) { return MP_iclamp(MP_TruncToInt(lum * scale), 0, 16384); };
    return {weight(p->lumr), weight(p->lumg), weight(p->lumb)};
}

void MP_SetHDRRows(STaskParamsV &block, const MP_Params *p, float powerScale)
{
    block.weight_gain = MP_pow(2.0f * p->p[2][0], 3.0f);
    block.day_night = p->p[3][0];
    block.exposure_gamma = p->p[5][0];
    block.bilateral_power = (1.0f - p->p[1][0]) * powerScale + 0.001f;
}

MP_HDRWindow MP_calcHDRWindow(const MP_Params *p)
{
    MP_HDRWindow w;
    const int r0 = MP_imax(0, MP_TruncToInt(50.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor
                                            * p->unit_kernel_multiplier));
    w.step = MP_imax(1, MP_calcLoopstep(p->loopstep, r0, p));
    w.r = MP_imin(r0 - r0 % w.step, 500);
    w.radius = w.r < 1 ? 1 : w.r;
    return w;
}

void MP_HDRFillSum4Row(const float *m, float *sum4, int width)
{
    for (int x = 0; x + 3 < width; ++x)
        sum4[x] = m[x] + m[x + 1] + m[x + 2] + m[x + 3];
}

float CalcThresholdByResolution(int w, int h, float threshold, float exponent, float value)
{
    // The product is taken in 32 bits as the threshold is defined; sides of
    // a picture the engine can hold keep it positive.
    const float mp = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(h)))
                   / 1000000.0f;
    if (mp > 1.0f)
        threshold = threshold / MP_pow(mp, exponent);
    if (value > 0.75f)
        return (1.0f + (0.75f - value) * 1.8f) * threshold;
    return (1.0f + (0.75f - value) * 3.5f) * threshold;
}
