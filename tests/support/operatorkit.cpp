#include "tests/support/operatorkit.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

void setCurve(MP_Params *p, int row, float y)
{
    for (int i = 0; i < 6; ++i) {
        p->p[row][2 * i] = 0.2f * static_cast<float>(i);
        p->p[row][2 * i + 1] = y;
    }
}

// Min/max filter: full strength with the curve at 0 mixes none of the
// filtered pixel in, which the registry does not skip.
void minMaxNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    setCurve(p, 1, 0.0f);
}

void minMaxActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    setCurve(p, 1, 1.0f);
}

// Local contrast: the curve at 0 mixes none of the effect in. Columns wrap in
// panorama mode, but the 3 x 3 detail treats the rows beyond the top and
// bottom edge differently in the edge columns, so a roll is not bit-exact on
// arbitrary pictures (the operator's own test rolls a suitable one).
void localContrastNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    setCurve(p, 2, 0.0f);
}

void localContrastActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    setCurve(p, 2, 1.0f);
}

void maskLocalContrastNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.4f;
    p->p[4][0] = 0.5f;
    setCurve(p, 7, 0.0f);
}

void maskLocalContrastActive(MP_Params *p)
{
    maskLocalContrastNeutral(p);
    setCurve(p, 7, 1.0f);
}

// Non-local-means luminance sharpening: a curve at 0 mixes none of the
// sharpened pixel in (only the float conversion remains).
void lumSharpenNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    setCurve(p, 2, 0.0f);
}

void lumSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    setCurve(p, 2, 1.0f);
}

const std::vector<SOperatorEntry> kEntries = {
    {"MP_calcPixelDeNoiseMinMax", "sharpen", minMaxNeutral, minMaxActive, 0, true, true, 2},
    {"MP_calcPixelLocalContrast", "sharpen", localContrastNeutral, localContrastActive, 0, true, false, 3},
    {"MP_calcPixelMaskLocalContrast", "sharpen", maskLocalContrastNeutral, maskLocalContrastActive, 0, true, false, 8},
    {"MP_calcPixelHDLumSharpen", "sharpen", lumSharpenNeutral, lumSharpenActive, 1, true, false, 3},
    {"MP_calcPixelUHDLumSharpen", "sharpen", lumSharpenNeutral, lumSharpenActive, 1, true, false, 3},
};

uint32_t nextRandom(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

} // namespace

const std::vector<SOperatorEntry> &OperatorEntries() { return kEntries; }

std::vector<SOperatorEntry> OperatorEntries(const std::string &group)
{
    std::vector<SOperatorEntry> result;
    for (const SOperatorEntry &e : kEntries)
        if (group == e.group)
            result.push_back(e);
    return result;
}

void SetOperatorDefaults(MP_Params *p, int layerRow)
{
    MP_ClearParams(p);
    p->loopstep = 1;
    p->lumr = 0.299f;
    p->lumg = 0.587f;
    p->lumb = 0.114f;
    p->previewscalingfactor = 1.0f;
    p->kernel_exponent = 4.0f;
    p->p[layerRow][0] = 0.0f;
    p->p[layerRow][1] = 100.0f;
}

int RunOperator(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p)
{
    return OpenCLManager::getInstance()->executeKernel(kernel, static_cast<unsigned>(src.width),
                                                       static_cast<unsigned>(src.height), src.data(), dst.data(), 6,
                                                       6, &p, -1, 0.0f, 1.0f, true, true);
}

int RunOperatorInPlace(const char *kernel, CPicture &picture, MP_Params &p)
{
    return OpenCLManager::getInstance()->executeKernel(kernel, static_cast<unsigned>(picture.width),
                                                       static_cast<unsigned>(picture.height), picture.data(),
                                                       picture.data(), 6, 6, &p, -1, 0.0f, 1.0f, true, true);
}

CPicture FlatPicture(int w, int h, uint16_t r, uint16_t g, uint16_t b)
{
    CPicture picture(w, h);
    const uint16_t v[3] = {r, g, b};
    picture.fill([&](int, int, int c) { return v[c]; });
    return picture;
}

CPicture RampPicture(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([&](int x, int, int c) {
        return static_cast<uint16_t>((x * 65535 / std::max(1, w - 1)) * (3 - c) / 3);
    });
    return picture;
}

CPicture CheckerPicture(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([](int x, int y, int) { return static_cast<uint16_t>(((x + y) & 1) ? 52000 : 9000); });
    return picture;
}

CPicture NoisePicture(int w, int h, unsigned seed)
{
    CPicture picture(w, h);
    uint32_t state = seed;
    picture.fill([&](int, int, int) { return static_cast<uint16_t>(nextRandom(state)); });
    return picture;
}

CPicture PhotoLikePicture(int w, int h)
{
    CPicture picture(w, h);
    uint32_t state = 12345;
    picture.fill([&](int x, int y, int c) {
        int v = 8000 + x * 30000 / std::max(1, w) + y * 12000 / std::max(1, h) + c * 3000;
        if (x > w / 2)
            v += 15000; // a hard vertical edge
        v += static_cast<int>(nextRandom(state) % 2001) - 1000;
        return static_cast<uint16_t>(std::clamp(v, 0, 65535));
    });
    return picture;
}

CPicture RollColumns(const CPicture &picture, int k)
{
    CPicture out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.at((x + k) % picture.width, y, c) = picture.at(x, y, c);
    return out;
}

int MaxDifference(const CPicture &a, const CPicture &b)
{
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        d = std::max(d, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return d;
}

COperatorStateGuard::COperatorStateGuard()
    : m_panorama(MP_UI_GetPanoramaMode()), m_cancel(MP_UI_GetIsCalculatingCancelRequest())
{
}

COperatorStateGuard::~COperatorStateGuard()
{
    MP_UI_SetPanoramaMode(m_panorama);
    MP_UI_SetIsCalculatingCancelRequest(m_cancel);
    MP_SetAllocationRefusal(nullptr);
}

void COperatorTest::SetUpTestSuite() { MP_RegisterEngineOperators(); }

void COperatorTest::TearDown() { MP_ClearBuffer(); }

CPicture COperatorTest::run(const char *kernel, const CPicture &src)
{
    CPicture dst(src.width, src.height);
    EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0);
    return dst;
}

} // namespace testsupport
