// Display pictures of exposures and the series: the colour picture, the
// histogram and the weight-map picture, each rendered by the engine at its
// final size into the shared display buffer and copied out as an image.
//
// The thumbnails of the docks ask for small boxes many times per change;
// they are taken from the preview buffer, so a thumbnail never walks a
// full-size picture.

#include "model/exposure.h"

#include "helper/options.h"
#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "model/serieshost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Below this side a picture is a thumbnail and comes from the preview.
constexpr int kThumbnailSide = 500;

// Asked anew for each picture, so a changed option takes effect with the next one.
bool UsePreviewBuffers() { return COptions::getInstance()->m_bUsePreviewBuffers; }

// The first width x height values of the display buffer as an image of its
// own (the display buffer is overwritten by the next picture).
QImage CopyDisplay(const uint32_t *display, unsigned int width, unsigned int height)
{
    // The QImage constructor only wraps the display memory; copy() is what gives the result its
    // own pixels. Rows are packed, so a width of 300 makes 1200 bytes per row.
    return QImage(reinterpret_cast<const uchar *>(display), static_cast<int>(width), static_cast<int>(height),
                  static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32)
        .copy();
}

void SetNeutralBackground()
{
    // One value goes into each byte, so the channels come out equal. sizeof covers the whole
    // colour only while the member is an array and not a pointer.
    std::memset(IExposure::sm_pbBackgroundColor, MP_DEFAULT_BORDER_GREY, sizeof(IExposure::sm_pbBackgroundColor));
}

// A buffer together with its own size. The three must be chosen as one, since a preview read with
// the full size would run past its end.
struct SPictureSource
{
    const uint16_t *buffer = nullptr;
    int width = 0;
    int height = 0;
};

// The RGB buffer the preview option chooses, or the preview buffer.
SPictureSource ColourSource(const IExposure &holder, bool preview)
{
    // The pointer is borrowed from the exposure and may be null; the functions that draw from it
    // test for that.
    if (preview)
        return {holder.m_pusPreviewBuffer, holder.m_iPreviewWidth, holder.m_iPreviewHeight};
    return {holder.m_pusBuffer, holder.m_iWidth, holder.m_iHeight};
}
} // namespace

// Replaces the background colour shared by all exposures. A null picture, as a failed
// CreatePicture returns, leaves the colour as it was.
void IExposure::SetBackgroundColorFromPicture(const QImage &picture)
{
    // The format test is needed because the pixels are read below as 32-bit values.
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32)
        return;
    // An ARGB32 image's rows are whole 32-bit values without padding.
    MP_UI_GetBorderColorFromBuffer(picture.width(), picture.height(),
                                   reinterpret_cast<const uint32_t *>(picture.constBits()), &sm_pbBackgroundColor[0],
                                   &sm_pbBackgroundColor[1], &sm_pbBackgroundColor[2]);
}

// Uses nothing of a single exposure, only the given buffer and shared state. Every failure gives a
// null image.
QImage IExposure::CreatePicture(const uint16_t *buffer, unsigned int width, unsigned int height,
                                unsigned int targetWidth, unsigned int targetHeight)
{
    if (!buffer || width == 0 || height == 0 || targetWidth == 0 || targetHeight == 0)
        return QImage();
    // Sizes beyond int are no picture (and would wrap in the engine's sizes).
    constexpr unsigned int kIntMax = 0x7FFFFFFFu;
    if (width > kIntMax || height > kIntMax || targetWidth > kIntMax || targetHeight > kIntMax)
        return QImage();
    unsigned int w = 0, h = 0;
    // From here on w and h are the size of the picture; the target size is only the request.
    MP_UI_CalcImageSize(static_cast<int>(targetWidth), static_cast<int>(targetHeight), &w, &h);
    if (w == 0 || h == 0)
        return QImage();
    // Widened before the multiplication: 70000 x 70000 is more than 32 bits can hold.
    uint32_t *display = DisplayBuffer(static_cast<size_t>(w) * h);
    if (!display)
        return QImage();
    // Gamma is 1 only when the series asks for it and the display mode is not 0.
    const int gamma = SeriesSettings().gammaView && MP_UI_GetDisplayGammaHDRMode() != 0 ? 1 : 0;
    // The last four values start at 0, 0 and span the full source, so the whole picture is shown
    // and not a section.
    MP_UI_previewColor(buffer, display, gamma, static_cast<float>(w), static_cast<float>(h), static_cast<float>(w),
                       static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f,
                       static_cast<float>(width), static_cast<float>(height));
    return CopyDisplay(display, w, h);
}

QImage IExposure::CreatePicture(int width, int height) const
{
    // May change width and height, so the tests below must come after it.
    const bool boxAsked = GetScaledSize(width, height);
    if (width <= 0 || height <= 0)
        return QImage();
    // One short side is enough: 800 x 400 comes from the preview, 500 x 500 follows the option.
    const bool thumbnail = width < kThumbnailSide || height < kThumbnailSide;
    const SPictureSource source = ColourSource(*this, thumbnail || UsePreviewBuffers());
    if (source.width <= 0 || source.height <= 0)
        return QImage();
    const QImage picture = CreatePicture(source.buffer, static_cast<unsigned int>(source.width),
                                         static_cast<unsigned int>(source.height), static_cast<unsigned int>(width),
                                         static_cast<unsigned int>(height));
    // Only a picture made without an asked box sets the shared background; small dock pictures
    // leave it alone.
    if (!boxAsked)
        SetBackgroundColorFromPicture(picture);
    return picture;
}

QImage IExposure::CreateHistogramPicture(const uint16_t *buffer, unsigned int width, unsigned int height,
                                         unsigned int targetWidth, unsigned int targetHeight, bool luminance,
                                         bool red, bool green, bool blue, bool cumulative)
{
    constexpr unsigned int kIntMax = 0x7FFFFFFFu;
    if (!buffer || width == 0 || height == 0 || width > kIntMax || height > kIntMax)
        return QImage();
    const double start = MP_UI_GetActualTime();
    unsigned int w = 0, h = 0;
    // The histogram is never requested larger than its source: 800 x 600 for a 400 x 300 picture
    // becomes 400 x 300. As the source sizes fit an int, the smaller values do too, so the targets
    // need no check of their own.
    MP_UI_CalcImageSize(static_cast<int>(std::min(width, targetWidth)),
                        static_cast<int>(std::min(height, targetHeight)), &w, &h);
    if (w == 0 || h == 0)
        return QImage();
    uint32_t *display = DisplayBuffer(static_cast<size_t>(w) * h);
    if (!display)
        return QImage();
    MP_UI_calcHistogram(buffer, display, static_cast<int>(w), static_cast<int>(width), static_cast<int>(height),
                        static_cast<int>(w), static_cast<int>(h), luminance, red, green, blue, cumulative, 1);
    if (MP_UI_GetShowExecuteKernelOutput() != 0) {
        // The time also covers the sizing and the display buffer, as the clock starts before them.
        std::printf("%11.4f ms MP_UI_calcHistogram\n", MP_UI_CalcTimeDifference(start));
        std::fflush(stdout);
    }
    // Reached only after drawing, so the early returns above keep the previous colour.
    SetNeutralBackground();
    return CopyDisplay(display, w, h);
}

QImage IExposure::CreateHistogramPicture(int width, int height, bool luminance, bool red, bool green, bool blue,
                                         bool cumulative) const
{
    // The size is worked out here only if both sides are negative. With one negative side, such as
    // -1 x 300, it stays as given and the test below returns a null image.
    if (width < 0 && height < 0)
        GetScaledSize(width, height);
    const bool thumbnail = width < kThumbnailSide || height < kThumbnailSide;
    const SPictureSource source = ColourSource(*this, thumbnail || UsePreviewBuffers());
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return QImage();
    return CreateHistogramPicture(source.buffer, static_cast<unsigned int>(source.width),
                                  static_cast<unsigned int>(source.height), static_cast<unsigned int>(width),
                                  static_cast<unsigned int>(height), luminance, red, green, blue, cumulative);
}

// Draws automatic and manual weights together. Unlike the colour picture, the choice of buffers
// depends on the option alone and not on the size asked for.
QImage CExposure::CreatePictureFromWeightmap(int width, int height) const
{
    const bool boxAsked = GetScaledSize(width, height);
    int w = 0, h = 0;
    // Width and height have not been tested yet and may be zero or negative, hence the signed
    // variant; its result is tested below.
    MP_UI_CalcImageSizeSigned(width, height, &w, &h);
    const bool preview = UsePreviewBuffers();
    // Both weights and both sizes hang on the same flag, so they describe the same grid.
    const uint16_t *automatic = preview ? m_pusAWeightPreview : m_pusAWeight;
    const int16_t *manual = preview ? m_pusMWeightPreview : m_pusMWeight;
    const int sourceWidth = preview ? m_iPreviewWidth : m_iWidth;
    const int sourceHeight = preview ? m_iPreviewHeight : m_iHeight;
    // Both weight buffers are required; if one is missing there is no picture and the background
    // stays.
    if (!automatic || !manual || w <= 0 || h <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return QImage();
    uint32_t *display = DisplayBuffer(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!display)
        return QImage();
    MP_UI_previewWeightmap(automatic, manual, display, static_cast<float>(w), static_cast<float>(h),
                           static_cast<float>(w), static_cast<float>(sourceWidth), static_cast<float>(sourceHeight),
                           0.0f, 0.0f, static_cast<float>(sourceWidth), static_cast<float>(sourceHeight));
    const QImage picture = CopyDisplay(display, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
    // Same rule as for the colour picture: an asked box does not touch the background.
    if (!boxAsked)
        SetBackgroundColorFromPicture(picture);
    return picture;
}
