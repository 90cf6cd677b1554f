#pragma once
// Series built by hand for the merge and alignment tests: exposures made
// from a smooth, non-repeating pattern (optionally seen through a shifted
// window), added to a series that is not the document's.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/serieshost.h"

#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace seriesfixtures
{
// A smooth pattern with features at many scales and no period within a few
// hundred pixels, so that a shifted copy has one clear best match.
inline uint16_t Pattern(int x, int y, int channel)
{
    const double fx = x, fy = y;
    double v = 0.5 + 0.18 * std::sin(fx * 0.021 + 0.9 * std::sin(fy * 0.013)) +
               0.14 * std::sin(fy * 0.029 + fx * 0.007 + 0.3 * channel) + 0.08 * std::sin((fx - fy) * 0.047);
    // Finer texture, so that a shift by one pixel is clearly worse.
    v += 0.07 * std::sin(fx * 0.23 + 2.0 * std::sin(fy * 0.05)) * std::cos(fy * 0.19 + 1.5 * std::sin(fx * 0.031));
    // A few blobs at fixed places.
    static const double blobs[6][3] = {{120, 90, 30}, {400, 300, 45}, {520, 110, 25},
                                       {250, 380, 35}, {60, 420, 20},  {600, 250, 40}};
    for (const auto &b : blobs) {
        const double d2 = (fx - b[0]) * (fx - b[0]) + (fy - b[1]) * (fy - b[1]);
        v += 0.25 * std::exp(-d2 / (2.0 * b[2] * b[2]));
    }
    return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0);
}

using Fill = std::function<uint16_t(int x, int y, int channel)>;

// The pattern seen through a window moved by (dx, dy): pixel (x, y) shows
// the pattern at (x + dx, y + dy).
inline Fill Shifted(int dx, int dy)
{
    return [dx, dy](int x, int y, int c) { return Pattern(x + dx, y + dy, c); };
}

inline Fill Flat(uint16_t value)
{
    return [value](int, int, int) { return value; };
}

inline void FillPicture(uint16_t *picture, int width, int height, const Fill &fill, double scale = 1.0)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    fill(static_cast<int>(x * scale), static_cast<int>(y * scale), c);
}

// An exposure of width x height with the preview size of the engine's
// preview rule and cleared buffers; null when they cannot be had.
inline CExposure *MakeSizedExposure(int width, int height)
{
    auto *e = new CExposure;
    e->m_iWidth = width;
    e->m_iHeight = height;
    float pw = 0.0f, ph = 0.0f;
    MP_UI_calcPreviewResolution(&pw, &ph, nullptr, static_cast<float>(width), static_cast<float>(height),
                                MP_UI_GetPreviewSize());
    e->m_iPreviewWidth = static_cast<int>(pw);
    e->m_iPreviewHeight = static_cast<int>(ph);
    if (!e->CreateBuffer()) {
        delete e;
        return nullptr;
    }
    return e;
}

// An exposure of width x height with a half-size preview, both filled from
// fill, neutral manual maps.
inline CExposure *MakeExposure(int width, int height, const Fill &fill, const QString &name)
{
    auto *e = new CExposure;
    e->m_iWidth = width;
    e->m_iHeight = height;
    e->m_iPreviewWidth = width / 2;
    e->m_iPreviewHeight = height / 2;
    if (!e->CreateBuffer()) {
        delete e;
        return nullptr;
    }
    FillPicture(e->m_pusBuffer, width, height, fill);
    FillPicture(e->m_pusPreviewBuffer, e->m_iPreviewWidth, e->m_iPreviewHeight, fill, 2.0);
    e->m_sFileName = name;
    e->m_fAvgLuminance =
        MP_UI_GetAverageLuminance(e->m_pusBuffer, static_cast<float>(width), static_cast<float>(height));
    return e;
}

inline std::vector<uint16_t> Copy(const uint16_t *picture, int width, int height)
{
    return std::vector<uint16_t>(picture, picture + static_cast<size_t>(width) * height * 3);
}

inline bool Equal(const uint16_t *picture, const std::vector<uint16_t> &copy)
{
    return picture && std::equal(copy.begin(), copy.end(), picture);
}

// Mean absolute channel difference of two pictures of width x height inside
// a margin.
inline double MeanDifference(const uint16_t *a, const uint16_t *b, int width, int height, int margin)
{
    double sum = 0.0;
    size_t n = 0;
    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
                sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
                ++n;
            }
    return n ? sum / static_cast<double>(n) : 0.0;
}

// Records what the series asks of the windows.
class CRecordingHost : public ISeriesHost
{
public:
    CRecordingHost() : m_pPrevious(SeriesHost::Install(this)) {}
    ~CRecordingHost() override { SeriesHost::Install(m_pPrevious); }
    void MergeStarted() override { ++m_iStarted; }
    void FitToScreenOnFirstCalculation() override { ++m_iFitted; }
    void MergeFinished() override { ++m_iFinished; }
    void HandleStatistic(const QString &, double) override {}
    FIBITMAP *LoadImageToFiBitmap(const QString &, float *) override { return nullptr; }

    int m_iStarted = 0;
    int m_iFitted = 0;
    int m_iFinished = 0;

private:
    ISeriesHost *m_pPrevious;
};

// Sets the engine's timing-output switch while it lives.
class CKernelOutput
{
public:
    explicit CKernelOutput(int on) : m_saved(MP_UI_GetShowExecuteKernelOutput())
    {
        MP_UI_SetShowExecuteKernelOutput(on);
    }
    ~CKernelOutput() { MP_UI_SetShowExecuteKernelOutput(m_saved); }
    CKernelOutput(const CKernelOutput &) = delete;
    CKernelOutput &operator=(const CKernelOutput &) = delete;

private:
    int m_saved;
};

// Refuses every engine allocation while it lives.
class CRefuseAllocations
{
public:
    CRefuseAllocations() { MP_SetAllocationRefusal([](size_t) { return true; }); }
    ~CRefuseAllocations() { MP_SetAllocationRefusal(nullptr); }
    CRefuseAllocations(const CRefuseAllocations &) = delete;
    CRefuseAllocations &operator=(const CRefuseAllocations &) = delete;
};
} // namespace seriesfixtures
