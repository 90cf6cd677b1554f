// The best-match search of a stencil's source.
//
// A candidate centre is compared with the destination centre on a ring of
// rays: (int)A rays, A a quarter of the circle's circumference in pixels,
// each with five samples between 3/4 of the radius and the rim. A sample's
// error is the difference of the two pixels' channels plus 256 times the
// difference of their colour directions (MP_stencil_rgb). The parts of the
// search take the columns in turn, so that every part covers the whole
// picture alike.

#include "engine/core/MP_calc_stencil.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Results of the parts of the last search: relative centre (negative when a
// part found no candidate) and mean error.
float stencil_bestx[32];
float stencil_besty[32];
float stencil_bestdist[32];

namespace {

constexpr int kMaxParts = 32;
constexpr int kSamples = 5;

// One ray whose outer sample lies inside the picture around the destination
// centre: the destination's five sample pixels (values and colour
// directions) and, per sample, the offset in 16-bit elements from a centre.
struct SRay
{
    long offset[kSamples];
    int value[kSamples][3];
    int direction[kSamples][3];
};

struct SSearchBlock
{
    int width = 0;
    int height = 0;
    int radius = 0;           // iR: a candidate's circle lies inside when its centre is iR from every side
    float threshold = 0.0f;   // a candidate must stay below this sum
    const uint16_t *picture = nullptr;
    const uint8_t *forbidden = nullptr;
    const SRay *rays = nullptr;
    int rayCount = 0;
    // Per part: best sum and position.
    float bestSum[kMaxParts] = {};
    int bestX[kMaxParts] = {};
    int bestY[kMaxParts] = {};
};

SSearchBlock s_search;

void SplitDirection(const uint16_t *pixel, int *direction)
{
    const int32_t cell = MP_stencil_rgb[(pixel[0] >> 11) * 1024 + (pixel[1] >> 11) * 32 + (pixel[2] >> 11)];
    direction[0] = (cell >> 16) & 255;
    direction[1] = (cell >> 8) & 255;
    direction[2] = cell & 255;
}

// The rays of a stencil of R pixels about the destination centre (tx, ty).
std::vector<SRay> BuildRays(float R, int tx, int ty, int width, int height, const uint16_t *picture, float *A)
{
    *A = std::max(1.0f, R * 1.5707964f);
    const int count = static_cast<int>(*A);
    std::vector<SRay> rays;
    rays.reserve(static_cast<size_t>(count));
    for (int l = 0; l < count; ++l) {
        const float theta = static_cast<float>(l) / *A * 6.2831855f;
        const float sine = std::sin(theta);
        const float cosine = std::cos(theta);
        int dx[kSamples], dy[kSamples];
        for (int j = 0; j < kSamples; ++j) {
            const float v = 0.25f * (static_cast<float>(j) * 0.75f * R + static_cast<float>(4 - j) * R);
            dx[j] = static_cast<int>(sine * v);
            dy[j] = static_cast<int>(cosine * v);
        }
        // The inner samples lie between the centre and the outer one, so an
        // outer sample inside keeps the whole ray inside.
        const int ox = tx + dx[0];
        const int oy = ty + dy[0];
        if (ox < 0 || ox >= width || oy < 0 || oy >= height)
            continue;
        SRay ray;
        for (int j = 0; j < kSamples; ++j) {
            ray.offset[j] = (static_cast<long>(dx[j]) + static_cast<long>(dy[j]) * width) * 3;
            const uint16_t *a = picture + (static_cast<long>(ty) * width + tx) * 3 + ray.offset[j];
            for (int c = 0; c < 3; ++c)
                ray.value[j][c] = a[c];
            SplitDirection(a, ray.direction[j]);
        }
        rays.push_back(ray);
    }
    return rays;
}

void WriteLine(double start, float meanError)
{
    std::printf("%6.2f ms - MP_StencilFindBestMatch - ME: %8.6f\n", MP_UI_CalcTimeDifference(start),
                static_cast<double>(meanError));
}

} // namespace

void MP_task_StencilFindBestMatch(TaskFuncParams params)
{
    SSearchBlock &b = *static_cast<SSearchBlock *>(params.block);
    const int part = params.PartIndex();
    const int parts = std::max(1, params.PartCount());
    const int W = b.width;
    const int iR = b.radius;
    float best = b.threshold;
    int bestX = -1;
    int bestY = -1;
    const int yFirst = std::max(params.First(), iR);
    const int yEnd = std::min(params.End(), b.height - iR);
    int cFirst = part;
    if (cFirst < iR)
        cFirst += (iR - cFirst + parts - 1) / parts * parts;
    for (int y = yFirst; y < yEnd; ++y) {
        const uint8_t *mask = b.forbidden + static_cast<size_t>(y) * W;
        const uint16_t *row = b.picture + static_cast<size_t>(y) * W * 3;
        for (int c = cFirst; c + iR < W; c += parts) {
            if (mask[c])
                continue;
            const uint16_t *centre = row + static_cast<size_t>(c) * 3;
            float S = 0.0f;
            bool givenUp = false;
            for (int r = 0; r < b.rayCount; ++r) {
                const SRay &ray = b.rays[r];
                int sum = 0;
                for (int j = 0; j < kSamples; ++j) {
                    const uint16_t *q = centre + ray.offset[j];
                    int d[3];
                    SplitDirection(q, d);
                    sum += std::abs(ray.value[j][0] - q[0]) + std::abs(ray.value[j][1] - q[1])
                         + std::abs(ray.value[j][2] - q[2])
                         + 256 * (std::abs(ray.direction[j][0] - d[0]) + std::abs(ray.direction[j][1] - d[1])
                                  + std::abs(ray.direction[j][2] - d[2]));
                }
                S += static_cast<float>(sum);
                if (S >= best) {
                    givenUp = true;
                    break;
                }
            }
            if (!givenUp && S < best) {
                best = S;
                bestX = c;
                bestY = y;
            }
        }
    }
    b.bestSum[part] = best;
    b.bestX[part] = bestX;
    b.bestY[part] = bestY;
}

int MP_MT_StencilFindBestMatch(int count, int index, const float *dstX, const float *dstY, const float *radius,
                               int width, int height, const uint16_t *picture, float *resultX, float *resultY)
{
    const double start = MP_UI_GetActualTime();
    if (!dstX || !dstY || !radius || !resultX || !resultY || !picture || width <= 0 || height <= 0) {
        WriteLine(start, 0.0f);
        return -2;
    }
    count = std::min(count, MP_STENCIL_MAX);
    const auto fail = [&](int code) {
        *resultX = -1.0f;
        *resultY = -1.0f;
        WriteLine(start, 0.0f);
        return code;
    };
    if (index < 0 || index >= count)
        return fail(-3);
    const float x = dstX[index];
    const float y = dstY[index];
    if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) || !MP_StencilRadiusUsable(radius[index]))
        return fail(-3);

    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_Buffer<uint8_t> forbidden = MP_MallocArray<uint8_t>(pixels);
    if (!forbidden)
        return fail(-1);
    std::memset(forbidden.get(), 0, pixels);
    const int shorter = std::min(width, height);
    const float spare = 1.0f / static_cast<float>(shorter);
    for (int k = 0; k < count; ++k)
        if (MP_StencilRadiusUsable(radius[k]))
            MP_StencilSetForbidden(width, height, forbidden.get(), dstX[k], dstY[k],
                                   radius[k] + radius[index] + spare);

    // A destination on the last row or column (position 1) is searched
    // about the last pixel, so that every sample lies on the picture.
    const int tx = std::min(static_cast<int>(x * static_cast<float>(width)), width - 1);
    const int ty = std::min(static_cast<int>(y * static_cast<float>(height)), height - 1);
    const float R = static_cast<float>(shorter) * radius[index];
    float A = 1.0f;
    std::vector<SRay> rays;
    try {
        rays = BuildRays(R, tx, ty, width, height, picture, &A);
    } catch (const std::bad_alloc &) {
        return fail(-1);
    }

    const int parts = std::clamp(MP_UI_GetIdealThreadCount(), 1, kMaxParts);
    float meanError = 0.0f;
    int bx = -1, by = -1;
    {
        CEngineLocker lock;
        SSearchBlock &b = s_search;
        b.width = width;
        b.height = height;
        b.radius = R > 0.0f ? static_cast<int>(R) : 0;
        b.threshold = A * 5.0f * 3.0f * 65535.0f;
        b.picture = picture;
        b.forbidden = forbidden.get();
        b.rays = rays.data();
        b.rayCount = static_cast<int>(rays.size());
        for (int p = 0; p < parts; ++p) {
            TaskFuncParams task{};
            task.SetRange(0, height);
            task.SetPart(p, parts);
            task.block = &b;
            C_AddTask(MP_task_StencilFindBestMatch, task);
        }
        C_WaitTasks();

        // The lowest sum wins; of equal sums the first in row order, so
        // that the choice is the one a single part would make.
        const float samples = static_cast<float>(kSamples * std::max(1, b.rayCount));
        int chosen = 0;
        for (int p = 0; p < parts; ++p) {
            const bool found = b.bestX[p] >= 0;
            stencil_bestx[p] = found ? static_cast<float>(b.bestX[p]) / static_cast<float>(width) : -1.0f;
            stencil_besty[p] = found ? static_cast<float>(b.bestY[p]) / static_cast<float>(height) : -1.0f;
            stencil_bestdist[p] = b.bestSum[p] / 65535.0f / 3.0f / samples;
            if (p == 0)
                continue;
            const bool lower = b.bestSum[p] < b.bestSum[chosen];
            const bool earlier = b.bestSum[p] == b.bestSum[chosen] && found
                              && (b.bestY[p] < b.bestY[chosen]
                                  || (b.bestY[p] == b.bestY[chosen] && b.bestX[p] < b.bestX[chosen]));
            if (lower || earlier)
                chosen = p;
        }
        bx = b.bestX[chosen];
        by = b.bestY[chosen];
        *resultX = stencil_bestx[chosen];
        *resultY = stencil_besty[chosen];
        meanError = stencil_bestdist[chosen];
        b.picture = nullptr;
        b.forbidden = nullptr;
        b.rays = nullptr;
    }
    WriteLine(start, meanError);
    return (bx < 0 || by < 0) ? -3 : 0;
}
