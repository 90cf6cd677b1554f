// Turning, flipping, mirroring and cropping one exposure in place. Each runs
// as a job of its own next to the other exposures' jobs, so it touches only
// this exposure and allocates its own scratch.

#include "model/exposure.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// Reverses the order of the rows (channels values per pixel, of 2 bytes).
void FlipRows(void *buffer, int width, int height, int channels)
{
    if (!buffer || width <= 0 || height <= 1)
        return;
    const size_t row = static_cast<size_t>(width) * channels * 2;
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bytes + top * row, bytes + (top + 1) * row, bytes + bottom * row);
}

// Reverses the order of the pixels in every row.
template <int Channels>
void MirrorRows(uint16_t *buffer, int width, int height)
{
    if (!buffer || width <= 1)
        return;
    for (int y = 0; y < height; ++y) {
        uint16_t *row = buffer + static_cast<size_t>(y) * width * Channels;
        for (int l = 0, r = width - 1; l < r; ++l, --r)
            std::swap_ranges(row + l * Channels, row + (l + 1) * Channels, row + r * Channels);
    }
}

// A quarter turn of a width x height buffer through scratch: clockwise moves
// (x, y) to (height - 1 - y, x), anticlockwise to (y, width - 1 - x), in a
// picture height wide.
template <int Channels>
void Turn(uint16_t *buffer, int width, int height, uint16_t *scratch, bool clockwise)
{
    if (!buffer || IExposure::PixelCount(width, height) == 0)
        return;
    std::memcpy(scratch, buffer, IExposure::PixelCount(width, height) * Channels * 2);
    for (int y = 0; y < height; ++y) {
        const uint16_t *from = scratch + static_cast<size_t>(y) * width * Channels;
        for (int x = 0; x < width; ++x, from += Channels) {
            const size_t to = clockwise ? static_cast<size_t>(x) * height + (height - 1 - y)
                                        : static_cast<size_t>(width - 1 - x) * height + y;
            std::copy(from, from + Channels, buffer + to * Channels);
        }
    }
}
} // namespace

void CExposure::Flip()
{
    FlipRows(m_pusBuffer, m_iWidth, m_iHeight, 3);
    FlipRows(m_pusMWeight, m_iWidth, m_iHeight, 1);
    FlipRows(m_pusPreviewBuffer, m_iPreviewWidth, m_iPreviewHeight, 3);
    FlipRows(m_pusMWeightPreview, m_iPreviewWidth, m_iPreviewHeight, 1);
}

void CExposure::Mirror()
{
    MirrorRows<3>(m_pusBuffer, m_iWidth, m_iHeight);
    MirrorRows<1>(reinterpret_cast<uint16_t *>(m_pusMWeight), m_iWidth, m_iHeight);
    MirrorRows<3>(m_pusPreviewBuffer, m_iPreviewWidth, m_iPreviewHeight);
    MirrorRows<1>(reinterpret_cast<uint16_t *>(m_pusMWeightPreview), m_iPreviewWidth, m_iPreviewHeight);
}

namespace
{
void TurnExposure(CExposure &e, bool clockwise)
{
    // One scratch of the full picture's size serves all four buffers; without
    // it nothing changes.
    const size_t bytes = std::max(IExposure::PixelCount(e.m_iWidth, e.m_iHeight), IExposure::PixelCount(e.m_iPreviewWidth, e.m_iPreviewHeight)) * 6;
    if (bytes == 0)
        return;
    auto *scratch = static_cast<uint16_t *>(MP_Malloc(bytes));
    if (!scratch)
        return;
    Turn<3>(e.m_pusBuffer, e.m_iWidth, e.m_iHeight, scratch, clockwise);
    Turn<1>(reinterpret_cast<uint16_t *>(e.m_pusMWeight), e.m_iWidth, e.m_iHeight, scratch, clockwise);
    Turn<3>(e.m_pusPreviewBuffer, e.m_iPreviewWidth, e.m_iPreviewHeight, scratch, clockwise);
    Turn<1>(reinterpret_cast<uint16_t *>(e.m_pusMWeightPreview), e.m_iPreviewWidth, e.m_iPreviewHeight, scratch,
            clockwise);
    std::free(scratch);
    std::swap(e.m_iWidth, e.m_iHeight);
    std::swap(e.m_iPreviewWidth, e.m_iPreviewHeight);
}
} // namespace

void CExposure::RotateRight() { TurnExposure(*this, true); }

void CExposure::RotateLeft() { TurnExposure(*this, false); }

void CExposure::Resize(int x0, int y0, int x1, int y1, bool rebuildPreview)
{
    // The series passes rectangles inside the picture; anything else is cut
    // to it rather than read outside the buffers.
    x0 = std::clamp(x0, 0, std::max(m_iWidth, 0));
    y0 = std::clamp(y0, 0, std::max(m_iHeight, 0));
    x1 = std::clamp(x1, x0, std::max(m_iWidth, 0));
    y1 = std::clamp(y1, y0, std::max(m_iHeight, 0));
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0)
        return;

    // Every destination row lies at or before its source: move row by row.
    for (int y = y0; y < y1; ++y) {
        if (m_pusBuffer)
            std::memmove(m_pusBuffer + static_cast<size_t>(y - y0) * width * 3,
                         m_pusBuffer + (static_cast<size_t>(y) * m_iWidth + x0) * 3,
                         static_cast<size_t>(width) * 6);
        if (m_pusMWeight)
            std::memmove(m_pusMWeight + static_cast<size_t>(y - y0) * width,
                         m_pusMWeight + static_cast<size_t>(y) * m_iWidth + x0, static_cast<size_t>(width) * 2);
    }
    m_iWidth = width;
    m_iHeight = height;

    const size_t held = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
    SetPreviewSizeFor(MP_UI_GetPreviewSize());
    const size_t preview = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
    if (preview > held)
        ReallocatePreviewBuffers();
    if (m_pusMWeightPreview)
        std::fill_n(m_pusMWeightPreview, preview, int16_t(0));

    if (rebuildPreview) {
        const float w = static_cast<float>(m_iWidth);
        const float h = static_cast<float>(m_iHeight);
        const float pw = static_cast<float>(m_iPreviewWidth);
        const float ph = static_cast<float>(m_iPreviewHeight);
        if (m_pusBuffer && m_pusPreviewBuffer)
            MP_UI_zoomPreviewPicture(m_pusBuffer, m_pusPreviewBuffer, pw, ph, pw, w, h, 0.0f, 0.0f, w, h);
        if (m_pusMWeight && m_pusMWeightPreview)
            MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(m_pusMWeight, m_pusMWeightPreview, pw, ph, pw, w, h,
                                                             0.0f, 0.0f, w, h);
    }
}
