/*
 * Manages the pixel memory of exposures: a 16-bit, three-channel picture in full and preview size,
 * weight maps with one value a pixel, and one display buffer shared by all objects. The sizes have
 * to be set before CreateBuffer, which allocates what they call for. The derived classes allocate
 * their weight maps first and leave the rest to IExposure. Clearing works out its byte counts from
 * the current sizes, so after a size change the buffers must be allocated anew before they are
 * cleared. A count of live objects decides when the display buffer is freed.
 */
#include "model/exposure.h"

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/modelprogress.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// Exposures and series are made and destroyed on the GUI thread and on batch
// threads alike, so the count and the shared display buffer are guarded.
std::atomic<unsigned int> s_instances{0};
std::mutex s_displayMutex;
// One 32-bit value a pixel; s_displayPixels is the capacity, not the size last asked for.
uint32_t *s_display = nullptr;
size_t s_displayPixels = 0;

} // namespace

unsigned char IExposure::sm_pbBackgroundColor[3] = {46, 46, 46};

IExposure::IExposure() { s_instances.fetch_add(1); }

IExposure::~IExposure()
{
    FreeBuffer(m_pusBuffer);
    FreeBuffer(m_pusPreviewBuffer);
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // object.
    if (s_instances.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(s_displayMutex);
        // Another object may have been made meanwhile; it then keeps the buffer.
        if (s_instances.load() == 0) {
            std::free(s_display);
            s_display = nullptr;
            s_displayPixels = 0;
        }
    }
}

unsigned int IExposure::Instances() { return s_instances.load(); }

// Growing frees the old block without copying it, so its contents are lost and pointers from
// earlier calls become invalid. When the allocation fails, the old block stays and null is
// returned. A request for 0 pixels still asks for a block of one, so null means a failure.
uint32_t *IExposure::DisplayBuffer(size_t pixels)
{
    std::lock_guard<std::mutex> lock(s_displayMutex);
    if (pixels > s_displayPixels || !s_display) {
        const size_t wanted = std::max<size_t>(pixels, 1);
        auto *grown = static_cast<uint32_t *>(MP_Malloc(wanted * sizeof(uint32_t)));
        if (!grown)
            return nullptr;
        std::free(s_display);
        s_display = grown;
        s_displayPixels = wanted;
    }
    return s_display;
}

size_t IExposure::DisplayBufferPixels()
{
    std::lock_guard<std::mutex> lock(s_displayMutex);
    return s_display ? s_displayPixels : 0;
}

// Converts to size_t before multiplying, so large pictures do not overflow int: 50,000 by 50,000
// gives 2,500,000,000. A side of 0 or less gives 0.
size_t IExposure::PixelCount(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

// Null also for an empty size, so CreateBuffer treats a picture without width or height like a
// lack of memory.
uint16_t *IExposure::AllocatePicture(int width, int height, int channels)
{
    const size_t values = PixelCount(width, height) * static_cast<size_t>(channels);
    if (values == 0)
        return nullptr;
    return static_cast<uint16_t *>(MP_Malloc(values * sizeof(uint16_t)));
}

void IExposure::FreeBuffer(uint16_t *&buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

void IExposure::FreeBuffer(int16_t *&buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

bool IExposure::CreateBuffer()
{
    FreeBuffer(m_pusBuffer);
    FreeBuffer(m_pusPreviewBuffer);
    m_pusBuffer = AllocatePicture(m_iWidth, m_iHeight, 3);
    m_pusPreviewBuffer = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 3);
    bool display = true;
    {
        // The lock ends with this block because DisplayBuffer takes the same mutex, which a thread
        // must not lock twice. An existing display buffer is accepted whatever its size;
        // DisplayBuffer enlarges it when asked for more.
        std::lock_guard<std::mutex> lock(s_displayMutex);
        display = s_display != nullptr;
    }
    if (!display)
        display = DisplayBuffer(PixelCount(m_iWidth, m_iHeight)) != nullptr;
    if (!m_pusBuffer || !m_pusPreviewBuffer || !display) {
        SendOutOfMemMessage();
        return false;
    }
    ClearBuffer();
    return true;
}

void IExposure::ClearBuffer()
{
    // 6 bytes a pixel, three channels of 2 bytes: 72,000,000 bytes for 4000 by 3000.
    if (m_pusBuffer)
        MP_ZeroMemory(m_pusBuffer, PixelCount(m_iWidth, m_iHeight) * 6);
    if (m_pusPreviewBuffer)
        MP_ZeroMemory(m_pusPreviewBuffer, PixelCount(m_iPreviewWidth, m_iPreviewHeight) * 6);
}

void IExposure::SendOutOfMemMessage()
{
    ModelProgress::AddMessage(
        0, QCoreApplication::translate("IExposure", "Es steht nicht genügend Arbeitsspeicher zur Verfügung."),
        ModelProgress::kError);
}

// Fits the image into the asked box, keeping its proportions. For an image of 4000 by 2000, a box
// of 1000 by 1000 becomes 1000 by 500, and one of 1000 by 250 becomes 500 by 250. A box that
// exceeds the image or lacks a side gives the image size. The result is false only when neither
// side was asked for.
bool IExposure::GetScaledSize(int &width, int &height, unsigned int imageWidth, unsigned int imageHeight)
{
    const int w = static_cast<int>(imageWidth);
    const int h = static_cast<int>(imageHeight);
    if (width <= 0) {
        const bool asked = height > 0;
        width = w;
        height = h;
        return asked;
    }
    if (width > w || height <= 0 || height > h) {
        width = w;
        height = h;
        return true;
    }
    // Past the checks above, both image sides are at least 1, so nothing is divided by zero.
    const float box = static_cast<float>(width) / static_cast<float>(height);
    const float image = static_cast<float>(w) / static_cast<float>(h);
    if (box >= image)
        width = static_cast<int>(static_cast<float>(w) * (static_cast<float>(height) / static_cast<float>(h)));
    else
        height = static_cast<int>(static_cast<float>(h) * (static_cast<float>(width) / static_cast<float>(w)));
    return true;
}

bool IExposure::GetScaledSize(int &width, int &height) const
{
    if (COptions::getInstance()->m_bUsePreviewBuffers)
        return GetScaledSize(width, height, static_cast<unsigned int>(m_iPreviewWidth),
                             static_cast<unsigned int>(m_iPreviewHeight));
    return GetScaledSize(width, height, static_cast<unsigned int>(m_iWidth), static_cast<unsigned int>(m_iHeight));
}

// Needs m_iWidth and m_iHeight. Fractions are cut off, and only the sizes change; the buffers
// follow with CreateBuffer or ReallocatePreviewBuffers.
void IExposure::SetPreviewSizeFor(float megapixels)
{
    float w = 0.0f, h = 0.0f;
    MP_UI_calcPreviewResolution(&w, &h, nullptr, static_cast<float>(m_iWidth), static_cast<float>(m_iHeight),
                                megapixels);
    m_iPreviewWidth = static_cast<int>(w);
    m_iPreviewHeight = static_cast<int>(h);
}

// ---------------------------------------------------------------------------

CExposure::CExposure() = default;

CExposure::~CExposure()
{
    FreeBuffer(m_pusAWeight);
    FreeBuffer(m_pusMWeight);
    FreeBuffer(m_pusAWeightPreview);
    FreeBuffer(m_pusMWeightPreview);
}

bool CExposure::CreateBuffer()
{
    const size_t full = PixelCount(m_iWidth, m_iHeight);
    const size_t preview = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
    FreeBuffer(m_pusAWeight);
    m_pusAWeight = AllocatePicture(m_iWidth, m_iHeight, 1);
    // The manual maps hold what the user painted: they are kept, unless the
    // picture has grown beyond them.
    if (m_pusMWeight && m_uiMWeightPixels < full) {
        // A map for 12,000,000 pixels serves a picture of 10,000,000 and is replaced for one of
        // 15,000,000. Resetting the flag makes the next CExposure::ClearBuffer zero the new map;
        // the flag covers both manual maps.
        FreeBuffer(m_pusMWeight);
        m_bMWeightCleared = false;
    }
    if (!m_pusMWeight) {
        m_pusMWeight = reinterpret_cast<int16_t *>(AllocatePicture(m_iWidth, m_iHeight, 1));
        m_uiMWeightPixels = m_pusMWeight ? full : 0;
    }
    FreeBuffer(m_pusAWeightPreview);
    m_pusAWeightPreview = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1);
    if (m_pusMWeightPreview && m_uiMWeightPreviewPixels < preview) {
        FreeBuffer(m_pusMWeightPreview);
        m_bMWeightCleared = false;
    }
    if (!m_pusMWeightPreview) {
        m_pusMWeightPreview = reinterpret_cast<int16_t *>(AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1));
        m_uiMWeightPreviewPixels = m_pusMWeightPreview ? preview : 0;
    }
    if (!m_pusAWeight || !m_pusMWeight || !m_pusAWeightPreview || !m_pusMWeightPreview) {
        SendOutOfMemMessage();
        return false;
    }
    return IExposure::CreateBuffer();
}

void CExposure::ClearBuffer()
{
    const size_t full = PixelCount(m_iWidth, m_iHeight);
    const size_t preview = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
    if (m_pusAWeight)
        MP_ZeroMemory(m_pusAWeight, full * 2);
    // Zeroed only while the flag is false, so later calls leave the painted values alone.
    if (m_pusMWeight && !m_bMWeightCleared)
        MP_ZeroMemory(m_pusMWeight, full * 2);
    if (m_pusAWeightPreview)
        MP_ZeroMemory(m_pusAWeightPreview, preview * 2);
    if (m_pusMWeightPreview && !m_bMWeightCleared)
        MP_ZeroMemory(m_pusMWeightPreview, preview * 2);
    m_bMWeightCleared = true;
    IExposure::ClearBuffer();
}

// The full-size picture and maps stay. The old preview contents are dropped, and a failed
// allocation leaves its pointer null.
void CExposure::ReallocatePreviewBuffers()
{
    FreeBuffer(m_pusPreviewBuffer);
    FreeBuffer(m_pusAWeightPreview);
    FreeBuffer(m_pusMWeightPreview);
    m_pusPreviewBuffer = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 3);
    m_pusAWeightPreview = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1);
    m_pusMWeightPreview = reinterpret_cast<int16_t *>(AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1));
    m_uiMWeightPreviewPixels = m_pusMWeightPreview ? PixelCount(m_iPreviewWidth, m_iPreviewHeight) : 0;
}

// The manual maps and their recorded sizes stay, so a later CreateBuffer can keep what was
// painted.
void CExposure::FreePictureBuffers()
{
    FreeBuffer(m_pusBuffer);
    FreeBuffer(m_pusPreviewBuffer);
    FreeBuffer(m_pusAWeight);
    FreeBuffer(m_pusAWeightPreview);
}

// ---------------------------------------------------------------------------

bool CExposureBatch::CreateBuffer()
{
    // Both maps go, whichever size is used now, so none is left over after the option has changed.
    FreeBuffer(m_pusAWeight);
    FreeBuffer(m_pusAWeightPreview);
    bool ok;
    if (COptions::getInstance()->m_bUsePreviewBuffers) {
        const size_t preview = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
        m_pusAWeightPreview = AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1);
        if (m_pusMWeightPreview && m_uiMWeightPreviewPixels < preview)
            FreeBuffer(m_pusMWeightPreview);
        if (!m_pusMWeightPreview) {
            m_pusMWeightPreview = reinterpret_cast<int16_t *>(AllocatePicture(m_iPreviewWidth, m_iPreviewHeight, 1));
            m_uiMWeightPreviewPixels = m_pusMWeightPreview ? preview : 0;
        }
        // Only the maps of the size in use count here; IExposure::CreateBuffer still needs both
        // the full and the preview picture.
        ok = m_pusAWeightPreview && m_pusMWeightPreview;
    } else {
        const size_t full = PixelCount(m_iWidth, m_iHeight);
        m_pusAWeight = AllocatePicture(m_iWidth, m_iHeight, 1);
        if (m_pusMWeight && m_uiMWeightPixels < full)
            FreeBuffer(m_pusMWeight);
        if (!m_pusMWeight) {
            m_pusMWeight = reinterpret_cast<int16_t *>(AllocatePicture(m_iWidth, m_iHeight, 1));
            m_uiMWeightPixels = m_pusMWeight ? full : 0;
        }
        ok = m_pusAWeight && m_pusMWeight;
    }
    if (!ok) {
        SendOutOfMemMessage();
        return false;
    }
    return IExposure::CreateBuffer();
}

// Unlike CExposure, this zeroes the manual map of the size in use on each call, without looking at
// m_bMWeightCleared.
void CExposureBatch::ClearBuffer()
{
    if (COptions::getInstance()->m_bUsePreviewBuffers) {
        const size_t preview = PixelCount(m_iPreviewWidth, m_iPreviewHeight);
        if (m_pusAWeightPreview)
            MP_ZeroMemory(m_pusAWeightPreview, preview * 2);
        if (m_pusMWeightPreview)
            MP_ZeroMemory(m_pusMWeightPreview, preview * 2);
    } else {
        const size_t full = PixelCount(m_iWidth, m_iHeight);
        if (m_pusAWeight)
            MP_ZeroMemory(m_pusAWeight, full * 2);
        if (m_pusMWeight)
            MP_ZeroMemory(m_pusMWeight, full * 2);
    }
    IExposure::ClearBuffer();
}
