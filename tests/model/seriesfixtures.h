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
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>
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

// The pattern's three channels at (x, y), the same values as Pattern(x, y,
// 0..2): the terms that do not depend on the channel are worked out once, in
// the same order of additions.
inline void PatternPixel(int x, int y, uint16_t *out)
{
    const double fx = x, fy = y;
    const double start = 0.5 + 0.18 * std::sin(fx * 0.021 + 0.9 * std::sin(fy * 0.013));
    const double diagonal = 0.08 * std::sin((fx - fy) * 0.047);
    const double fine =
        0.07 * std::sin(fx * 0.23 + 2.0 * std::sin(fy * 0.05)) * std::cos(fy * 0.19 + 1.5 * std::sin(fx * 0.031));
    static const double blobs[6][3] = {{120, 90, 30}, {400, 300, 45}, {520, 110, 25},
                                       {250, 380, 35}, {60, 420, 20},  {600, 250, 40}};
    double blob[6];
    for (int i = 0; i < 6; ++i) {
        const double *b = blobs[i];
        const double d2 = (fx - b[0]) * (fx - b[0]) + (fy - b[1]) * (fy - b[1]);
        blob[i] = 0.25 * std::exp(-d2 / (2.0 * b[2] * b[2]));
    }
    for (int channel = 0; channel < 3; ++channel) {
        double v = start + 0.14 * std::sin(fy * 0.029 + fx * 0.007 + 0.3 * channel) + diagonal;
        v += fine;
        for (const double b : blob)
            v += b;
        out[channel] = static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0);
    }
}

// What fills a picture: a function of (x, y, channel), or the pattern seen
// through a window moved by (dx, dy) (Shifted), whose pictures are drawn once
// per size and shift in a program and copied after that: many tests open a
// document of the same pattern, and drawing it took a good part of their time.
class Fill
{
public:
    using Function = std::function<uint16_t(int x, int y, int channel)>;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Fill>>>
    Fill(F function) : m_function(std::move(function))
    {
    }

    static Fill ShiftedPattern(int dx, int dy)
    {
        Fill fill([dx, dy](int x, int y, int c) { return seriesfixtures::Pattern(x + dx, y + dy, c); });
        fill.m_bPattern = true;
        fill.m_iDx = dx;
        fill.m_iDy = dy;
        return fill;
    }

    uint16_t operator()(int x, int y, int channel) const { return m_function(x, y, channel); }

    bool IsPattern() const { return m_bPattern; }
    int Dx() const { return m_iDx; }
    int Dy() const { return m_iDy; }

private:
    Function m_function;
    bool m_bPattern = false;
    int m_iDx = 0;
    int m_iDy = 0;
};

// The pattern seen through a window moved by (dx, dy): pixel (x, y) shows
// the pattern at (x + dx, y + dy).
inline Fill Shifted(int dx, int dy) { return Fill::ShiftedPattern(dx, dy); }

inline Fill Flat(uint16_t value)
{
    return Fill([value](int, int, int) { return value; });
}

// Fills the picture pixel by pixel from the fill's function, whatever it is.
inline void FillPictureEach(uint16_t *picture, int width, int height, const Fill &fill, double scale = 1.0)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    fill(static_cast<int>(x * scale), static_cast<int>(y * scale), c);
}

// The pattern picture of a size, shift and scale, drawn on first use.
inline const std::vector<uint16_t> &PatternPicture(int width, int height, int dx, int dy, double scale)
{
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int, double>, std::vector<uint16_t>> pictures;
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint16_t> &picture = pictures[{width, height, dx, dy, scale}];
    if (picture.empty() && width > 0 && height > 0) {
        picture.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                PatternPixel(static_cast<int>(x * scale) + dx, static_cast<int>(y * scale) + dy,
                             &picture[(static_cast<size_t>(y) * width + x) * 3]);
    }
    return picture;
}

inline void FillPicture(uint16_t *picture, int width, int height, const Fill &fill, double scale = 1.0)
{
    if (!fill.IsPattern()) {
        FillPictureEach(picture, width, height, fill, scale);
        return;
    }
    const std::vector<uint16_t> &drawn = PatternPicture(width, height, fill.Dx(), fill.Dy(), scale);
    std::copy(drawn.begin(), drawn.end(), picture);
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
