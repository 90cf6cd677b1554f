#include "model/exposureseries.h"

#include <FreeImage.h>

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{

// The smaller side of a working picture never drops below this: the
// alignment and the preview rule need some room.
constexpr float kMinimumSide = 500.25f;
// The largest picture the series' buffers can address, in megapixels.
constexpr double kMaximumMegapixels = 715.827882;
constexpr double kReductionStep = 0.995;

// The methods in the order the RAW development window lists them.
FREE_IMAGE_FILTER FilterOfMethod(int method)
{
    switch (method) {
    case 0:
        return FILTER_BOX;
    case 1:
        return FILTER_BILINEAR;
    case 2:
        return FILTER_BSPLINE;
    case 3:
        return FILTER_BICUBIC;
    case 4:
        return FILTER_CATMULLROM;
    case 5:
        return FILTER_LANCZOS3;
    default:
        return FILTER_BILINEAR;
    }
}

// The linear scale in whole percent. Values from a settings file can be
// anything; the conversion to an integer is kept defined.
uint64_t ScalePercent(float scale, double scalePercent)
{
    const float linear = scale > 0.0f ? scale : static_cast<float>(std::sqrt(scalePercent * 0.01));
    const float percent = linear * 100.0f;
    if (!(percent > 0.0f)) // also a NaN from a negative setting
        return 0;
    return static_cast<uint64_t>(std::min(percent, 2147483647.0f));
}

} // namespace

SRescaleSize CExposureSeries::RescaleTargetSize(unsigned int bitmapWidth, unsigned int bitmapHeight, float scale,
                                                double scalePercent)
{
    const uint64_t p = ScalePercent(scale, scalePercent);
    float tw = static_cast<float>(bitmapWidth * p / 100);
    float th = static_cast<float>(bitmapHeight * p / 100);

    float fx = tw / kMinimumSide;
    if (tw < 1.0f) {
        tw = 1.0f;
        fx = 1.0f / kMinimumSide;
    }
    float fy = th / kMinimumSide;
    if (th < 1.0f) {
        th = 1.0f;
        fy = 1.0f / kMinimumSide;
    }
    if (tw < kMinimumSide || th < kMinimumSide) {
        const float f = std::min(fx, fy);
        tw /= f;
        th /= f;
    }

    int steps = 0;
    while (static_cast<double>(tw) * static_cast<double>(th) / 1000000.0 > kMaximumMegapixels) {
        tw = static_cast<float>(tw * kReductionStep);
        th = static_cast<float>(th * kReductionStep);
        ++steps;
    }
    return {tw, th, steps};
}

FIBITMAP *CExposureSeries::RescaleFreeImage(FIBITMAP *bitmap, float scale, int width, int height,
                                            const SRawLoadSettings &settings)
{
    const FREE_IMAGE_FILTER filter = FilterOfMethod(settings.scaleMethod);
    if (!bitmap)
        return nullptr;

    const unsigned int oldWidth = FreeImage_GetWidth(bitmap);
    const unsigned int oldHeight = FreeImage_GetHeight(bitmap);
    const SRescaleSize target = RescaleTargetSize(oldWidth, oldHeight, scale, settings.scalePercent);
    float tw = target.width;
    float th = target.height;
    if (width > 0 && height > 0) {
        tw = static_cast<float>(width);
        th = static_cast<float>(height);
    }
    if (std::fabs(static_cast<float>(oldWidth) - tw) < 1.0f && std::fabs(static_cast<float>(oldHeight) - th) < 1.0f)
        return bitmap;

    const int newWidth = static_cast<int>(tw);
    const int newHeight = static_cast<int>(th);
    std::printf("ReScaling Image: %ux%u -> %dx%d\n", oldWidth, oldHeight, newWidth, newHeight);
    QElapsedTimer timer;
    timer.start();
    FIBITMAP *rescaled = FreeImage_Rescale(bitmap, newWidth, newHeight, filter);
    std::printf("ReScaling finsihed - %11.4f ms\n", static_cast<double>(timer.nsecsElapsed()) / 1.0e6);
    if (!rescaled)
        return bitmap;

    std::printf("Clone Metadata\n");
    FreeImage_CloneMetadata(rescaled, bitmap);
    std::printf("Unload Source Image\n");
    FreeImage_Unload(bitmap);
    return rescaled;
}
