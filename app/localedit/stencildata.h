#pragma once
// One stencil of the stencil repair as the program keeps it and as projects
// store it: a destination circle over a defect and a source circle of the
// same radius over clean content. Positions are relative to the picture (x
// to its width, y to its height, 0 to 1 from the top-left corner); the radius
// is relative to the picture's shorter side.

#include <algorithm>
#include <cmath>

struct SStencilData
{
    // The stencils of one picture fill slots 0 to count-1 of this many.
    static constexpr int kMaxStencils = 200;
    static constexpr float fRADIUS_REL_MIN = 0.009f;
    static constexpr float fRADIUS_REL_MAX = 0.05f;
    static constexpr float fRADIUS_REL_SPAN = fRADIUS_REL_MAX - fRADIUS_REL_MIN;

    // False once the source was placed by hand or the search found nothing.
    bool bFindBestMatch = true;
    float fRadiusRel = 0.025f;
    // Carried with the record; the repair does not use it.
    float fOpacity = 1.0f;
    double dDstX = 0.5;
    double dDstY = 0.5;
    double dSrcX = 0.5;
    double dSrcY = 0.5;

    // All fields to their defaults.
    void Reset() { *this = SStencilData(); }
    bool operator==(const SStencilData &other) const = default;

    // The size sliders' fraction of a radius (the radius first held to the
    // limits) and back, in single precision.
    static float RadiusRelToPercent(float radius)
    {
        const float r = Clamp(radius, fRADIUS_REL_MIN, fRADIUS_REL_MAX);
        return Clamp((r - 0.009f) / 0.041f, 0.0f, 1.0f);
    }
    static float PercentToRadiusRel(float percent)
    {
        const float p = Clamp(percent, 0.0f, 1.0f);
        return Clamp(0.009f + 0.041f * p, fRADIUS_REL_MIN, fRADIUS_REL_MAX);
    }

    // The record with every value held to its range: positions and the
    // opacity to 0..1, the radius to the view's limits. A value that is not
    // a number becomes the low end of its range.
    SStencilData Clamped() const
    {
        SStencilData data = *this;
        data.fRadiusRel = Clamp(fRadiusRel, fRADIUS_REL_MIN, fRADIUS_REL_MAX);
        data.fOpacity = Clamp(fOpacity, 0.0f, 1.0f);
        data.dDstX = Clamp(dDstX, 0.0, 1.0);
        data.dDstY = Clamp(dDstY, 0.0, 1.0);
        data.dSrcX = Clamp(dSrcX, 0.0, 1.0);
        data.dSrcY = Clamp(dSrcY, 0.0, 1.0);
        return data;
    }

private:
    template <typename T>
    static T Clamp(T value, T low, T high)
    {
        return std::isnan(value) ? low : std::clamp(value, low, high);
    }
};
