#pragma once
// Small RGB48 pictures and engine-state guards shared by the engine tests.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace testsupport {

struct CPicture
{
    CPicture(int w, int h, uint16_t value = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3, value)
    {
    }

    uint16_t &at(int x, int y, int c) { return pixels[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    uint16_t at(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    uint16_t *data() { return pixels.data(); }
    const uint16_t *data() const { return pixels.data(); }

    // Fills every channel with f(x, y, c).
    void fill(const std::function<uint16_t(int, int, int)> &f)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    at(x, y, c) = f(x, y, c);
    }

    bool operator==(const CPicture &other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }

    int width;
    int height;
    std::vector<uint16_t> pixels;
};

// The engine's clamping 14-bit bilinear sample of channel c at (x, y), in
// integers: the coordinate held to [0, size - 1], weights trunc(16384 x
// fraction), down the two columns and then across with a shift by 14 each,
// the last column and row repeated.
inline int Bilinear14(const CPicture &picture, double x, double y, int c)
{
    const auto axis = [](double v, int size, int &i0, int &i1, int &f) {
        v = v >= 0 ? (v > size - 1 ? size - 1 : v) : 0.0; // also NaN
        i0 = static_cast<int>(v);
        i1 = i0 + 1 < size ? i0 + 1 : size - 1;
        f = static_cast<int>((v - i0) * 16384.0);
    };
    int x0, x1, fx, y0, y1, fy;
    axis(x, picture.width, x0, x1, fx);
    axis(y, picture.height, y0, y1, fy);
    const int left = (fy * picture.at(x0, y1, c) + (16384 - fy) * picture.at(x0, y0, c)) >> 14;
    const int right = (fy * picture.at(x1, y1, c) + (16384 - fy) * picture.at(x1, y0, c)) >> 14;
    return (fx * right + (16384 - fx) * left) >> 14;
}

// FNV-1a over every channel of the picture, row by row, continuing from
// hash: pins an operator's exact output in a single number.
inline uint64_t PictureChecksum(const CPicture &picture, uint64_t hash = 14695981039346656037ull)
{
    for (const uint16_t v : picture.pixels)
        hash = (hash ^ v) * 1099511628211ull;
    return hash;
}

// Restores the thread count, the calculation mode (every run through the
// OpenCL manager sets it) and the progress state a test changes.
class CEngineStateGuard
{
public:
    CEngineStateGuard()
        : m_threads(MP_UI_GetIdealThreadCount()), m_calcMode(MP_calcmode), m_category(_category),
          m_start(_progressstart), m_delta(_progressdelta), m_sink(MP_GetProgressSink())
    {
    }
    ~CEngineStateGuard()
    {
        MP_UI_SetIdealThreadCount(m_threads);
        MP_calcmode = m_calcMode; // the setter refuses the start value 0
        _category = m_category;
        _progressstart = m_start;
        _progressdelta = m_delta;
        MP_SetProgressSink(m_sink);
    }
    CEngineStateGuard(const CEngineStateGuard &) = delete;
    CEngineStateGuard &operator=(const CEngineStateGuard &) = delete;

private:
    int m_threads;
    int m_calcMode;
    int m_category;
    float m_start;
    float m_delta;
    MP_ProgressSink m_sink;
};

// Refuses every engine allocation for its lifetime.
class CRefuseAllocations
{
public:
    CRefuseAllocations() { MP_SetAllocationRefusal([](size_t) { return true; }); }
    ~CRefuseAllocations() { MP_SetAllocationRefusal(nullptr); }
    CRefuseAllocations(const CRefuseAllocations &) = delete;
    CRefuseAllocations &operator=(const CRefuseAllocations &) = delete;
};

// An opaque display pixel (0xAARRGGBB) of 8-bit channels.
inline uint32_t Argb(int r, int g, int b)
{
    return 0xFF000000u | static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8
         | static_cast<uint32_t>(b & 0xFF);
}

// The value a test fills display pixels with before a drawing, to see which
// pixels the drawing leaves alone.
constexpr uint32_t kUntouchedArgb = 0x12345678u;

// The input of the tests that feed the engine a missing value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace testsupport
