// Region painting and oil picture: the regions against fills written here
// from their rules (seed order, colour tolerance, luminance steps, neighbour
// order, panorama), exact colour tolerance 0, a 1 x 1 picture, a large flat
// region that keeps its exact colour, and the oil picture's wax relief.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"
#include "tests/support/operatorkit.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

struct SReferenceRegions
{
    int width, height;
    bool panorama;
    std::vector<int> labels;
    int regions = 0;

    SReferenceRegions(int w, int h, bool wrap) : width(w), height(h), panorama(wrap), labels(size_t(w) * h, -1) {}
    int &at(int x, int y) { return labels[size_t(y) * width + x]; }

    // Seeds ring by ring from (w >> 1, h >> 1), every ring's pixels in rows
    // from the top and columns from the left.
    void scan(const std::function<void(int, int)> &fill)
    {
        const int cx = width >> 1, cy = height >> 1, K = std::max(width, height) >> 1;
        for (int i = 0; i <= K; ++i)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (std::max(std::abs(x - cx), std::abs(y - cy)) == i && at(x, y) == -1) {
                        fill(x, y);
                        ++regions;
                    }
    }

    // Every pixel painted in its region's mean colour, truncated.
    CPicture paint(const CPicture &src) const
    {
        std::vector<long long> sums(size_t(regions) * 4, 0);
        for (size_t i = 0; i < labels.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                sums[size_t(labels[i]) * 4 + c] += src.pixels[i * 3 + c];
            sums[size_t(labels[i]) * 4 + 3] += 1;
        }
        CPicture out(width, height);
        for (size_t i = 0; i < labels.size(); ++i)
            for (int c = 0; c < 3; ++c)
                out.pixels[i * 3 + c] = static_cast<uint16_t>(sums[size_t(labels[i]) * 4 + c] / sums[size_t(labels[i]) * 4 + 3]);
        return out;
    }
};

// The painting fill by its rule: up, left, right, then down, each step
// narrowing the tolerance by 0.998, along paths of at most `limit` steps.
void paintingFill(SReferenceRegions &r, const CPicture &src, const uint16_t seed[3], int x, int y, int label,
                  int depth, int limit, float tolerance)
{
    if (depth >= limit || y < 0 || y >= r.height)
        return;
    if (r.panorama)
        x = WrapIndex(x, r.width);
    if (x < 0 || x >= r.width || r.at(x, y) != -1)
        return;
    const int k = static_cast<int>(tolerance);
    for (int c = 0; c < 3; ++c)
        if (std::abs(src.at(x, y, c) - seed[c]) > k)
            return;
    r.at(x, y) = label;
    const float next = tolerance * 0.998f;
    paintingFill(r, src, seed, x, y - 1, label, depth + 1, limit, next);
    paintingFill(r, src, seed, x - 1, y, label, depth + 1, limit, next);
    paintingFill(r, src, seed, x + 1, y, label, depth + 1, limit, next);
    paintingFill(r, src, seed, x, y + 1, label, depth + 1, limit, next);
}

// The oil-picture fill by its rule: eight neighbours, darkest first, equal
// ones in the order up-left, up, up-right, left, right, down-left, down,
// down-right.
void oilFill(SReferenceRegions &r, const std::vector<int> &L, int x, int y, int depth, int previous, int label,
             int sharpness, int maxDepth)
{
    if (r.panorama)
        x = WrapIndex(x, r.width);
    if (x < 0 || x >= r.width || y < 0 || y >= r.height || depth >= maxDepth || r.at(x, y) != -1)
        return;
    const int v = L[size_t(y) * r.width + x];
    if (std::abs(previous - v) > sharpness - depth)
        return;
    r.at(x, y) = label;
    static const int xa[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, ya[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    struct N
    {
        int x, y, v;
    };
    std::vector<N> next;
    for (int k = 0; k < 8; ++k) {
        int nx = x + xa[k];
        const int ny = y + ya[k];
        if (ny < 0 || ny >= r.height)
            continue;
        if (r.panorama)
            nx = WrapIndex(nx, r.width);
        else if (nx < 0 || nx >= r.width)
            continue;
        if (r.at(nx, ny) == -1)
            next.push_back({nx, ny, L[size_t(ny) * r.width + nx]});
    }
    std::stable_sort(next.begin(), next.end(), [](const N &a, const N &b) { return a.v < b.v; });
    for (const N &n : next)
        oilFill(r, L, n.x, n.y, depth + 1, v, label, sharpness, maxDepth);
}

// Few colour levels, so that regions grow, meet and tie.
CPicture LevelPicture(int w, int h, unsigned seed)
{
    CPicture picture(w, h);
    unsigned state = seed;
    picture.fill([&](int x, int y, int c) {
        state = state * 1103515245u + 12345u;
        const int level = static_cast<int>((state >> 16) % 3) + (x / 5 + y / 4) % 2;
        return static_cast<uint16_t>(20000 + 40 * level + 3 * c);
    });
    return picture;
}

class Painting : public COperatorTest
{
protected:
    void painting(float size, float tolerance)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = size;
        m_params.p[1][0] = tolerance;
    }

    void oil(float size, float tolerance)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 0.2f;
        m_params.p[1][0] = size;
        m_params.p[2][0] = tolerance;
        m_params.p[3][0] = 0.3f;
        m_params.p[3][1] = 0.7f;
    }

    // The wax relief the oil picture lays over its painted picture.
    CPicture waxOver(const CPicture &painted, float lightX, float lightY)
    {
        MP_Params wax;
        SetOperatorDefaults(&wax, 3);
        wax.p[0][0] = 0.2f;
        wax.p[1][0] = 0.5f;
        wax.p[2][0] = 0.3f * lightX + 0.35f;
        wax.p[2][1] = 0.3f * lightY + 0.35f;
        CPicture out = painted;
        EXPECT_EQ(RunOperatorInPlace("MP_calcPixelWaxPaint", out, wax), 0);
        return out;
    }
};

TEST_F(Painting, RegionsMatchTheFillRules)
{
    struct Case
    {
        int width, height;
        float size, tolerance;
    };
    const Case cases[] = {{32, 24, 0.05f, 0.002f}, {31, 17, 0.2f, 0.001f}, {24, 32, 0.01f, 0.003f}, {1, 9, 0.1f, 0.0005f},
                          {9, 1, 0.1f, 0.0005f}};
    for (const Case &c : cases)
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const CPicture src = LevelPicture(c.width, c.height, 5);
            painting(c.size, c.tolerance);
            const CPicture dst = run("MP_calcPixelPainting", src);
            const int limit = MP_RegionDepthLimit(&m_params, c.size);
            const float tolerance = 0.6f * c.tolerance * 65535.0f;
            SReferenceRegions regions(c.width, c.height, panorama);
            regions.scan([&](int x, int y) {
                const uint16_t seed[3] = {src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2)};
                paintingFill(regions, src, seed, x, y, regions.regions, 0, limit, tolerance);
            });
            if (c.width > 1 && c.height > 1) { // regions of several pixels, and several regions
                EXPECT_GT(regions.regions, 1);
                EXPECT_LT(regions.regions, c.width * c.height);
            }
            EXPECT_TRUE(dst == regions.paint(src)) << c.width << "x" << c.height << (panorama ? " panorama" : "");
        }
}

// The oil picture's painted picture under its wax relief against the fill
// by its rules; equal luminances are common in the picture, so the
// neighbour order decides where regions end.
TEST_F(Painting, OilRegionsMatchTheFillRules)
{
    struct Case
    {
        int width, height;
        float size, tolerance;
    };
    const Case cases[] = {{32, 24, 0.02f, 0.0004f}, {27, 19, 0.1f, 0.0008f}, {16, 40, 0.01f, 0.0006f}};
    for (const Case &c : cases)
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const CPicture src = LevelPicture(c.width, c.height, 9);
            oil(c.size, c.tolerance);
            const CPicture dst = run("MP_calcPixelOelbild", src);
            std::vector<int> L(size_t(c.width) * c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    L[size_t(y) * c.width + x] = (src.at(x, y, 0) + 2 * src.at(x, y, 1) + src.at(x, y, 2)) >> 2;
            const int sharpness = static_cast<int>(0.04f * c.tolerance * 3.0f * 65535.0f);
            ASSERT_GE(sharpness, 2);
            const int maxDepth = MP_RegionDepthLimit(&m_params, c.size);
            SReferenceRegions regions(c.width, c.height, panorama);
            regions.scan([&](int x, int y) {
                oilFill(regions, L, x, y, 0, L[size_t(y) * c.width + x], regions.regions, sharpness, maxDepth);
            });
            EXPECT_GT(regions.regions, 1);
            const CPicture expected = waxOver(regions.paint(src), 0.3f, 0.7f);
            EXPECT_TRUE(dst == expected) << c.width << "x" << c.height << (panorama ? " panorama" : "")
                                         << ", largest difference " << MaxDifference(dst, expected);
        }
}

// Tolerance 0 joins only pixels of exactly the seed's colour: two halves one
// level apart stay two regions; the slightest tolerance joins them.
TEST_F(Painting, ToleranceZeroJoinsOnlyTheSeedColour)
{
    CPicture src = FlatPicture(20, 10, 30000, 20000, 10000);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            src.at(x, y, 1) = 20001;
    painting(0.5f, 0.0f);
    EXPECT_TRUE(run("MP_calcPixelPainting", src) == src);
    painting(0.5f, 0.0001f); // int(0.6 x 0.0001 x 65535) = 3
    const CPicture joined = run("MP_calcPixelPainting", src);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(joined.at(x, y, 1), 20000) << x << "," << y; // (100 x 20000 + 100 x 20001) / 200
}

// Panorama regions cross the left and right edges, never the top and bottom.
TEST_F(Painting, PanoramaRegionsCrossOnlyTheSideEdges)
{
    CPicture src = FlatPicture(30, 20, 50000, 50000, 50000);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint16_t v = x < 3 ? 10000 : (x >= 27 ? 10010 : 50000);
            for (int c = 0; c < 3; ++c)
                src.at(x, y, c) = v;
        }
    // Side stripes 10 levels apart, within the tolerance of each other.
    for (const bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        painting(1.0f, 0.0005f); // tolerance 19 levels
        const CPicture dst = run("MP_calcPixelPainting", src);
        // Middle rows: the left stripe alone, unless it joins the right one
        // across the edge.
        EXPECT_EQ(dst.at(0, 10, 0) == dst.at(29, 10, 0), panorama) << "middle rows";
        EXPECT_EQ(dst.at(15, 10, 0), 50000);
    }
    // Top and bottom bands only: the same in both modes, never joined.
    CPicture bands = FlatPicture(30, 20, 50000, 50000, 50000);
    for (int x = 0; x < 30; ++x)
        for (int c = 0; c < 3; ++c) {
            bands.at(x, 0, c) = 10000;
            bands.at(x, 19, c) = 10010;
        }
    for (const bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        painting(1.0f, 0.0005f);
        const CPicture dst = run("MP_calcPixelPainting", bands);
        EXPECT_EQ(dst.at(5, 0, 0), 10000) << panorama;
        EXPECT_EQ(dst.at(5, 19, 0), 10010) << panorama;
    }
}

// A flat region of millions of pixels keeps its exact colour: the region
// sums are 64-bit integers and the mean their exact quotient.
TEST_F(Painting, LargeFlatRegionKeepsItsExactColour)
{
    const CPicture src = FlatPicture(2000, 2000, 40000, 3001, 12345);
    painting(1.0f, 0.0f);
    EXPECT_TRUE(run("MP_calcPixelPainting", src) == src);
    // With a full task too (a region shape of weight 1): the float mean of
    // an exact quotient, through the output conversion.
    painting(1.0f, 0.0f);
    m_params.p[3][0] = kShapeFull;
    EXPECT_TRUE(run("MP_calcPixelPainting", src) == KeptPixels(src));
}

// A 1 x 1 picture is one ring and one region: painting keeps the pixel; the
// oil picture with tolerance 0 (every pixel its own region) gives its wax
// relief of the source.
TEST_F(Painting, OnePixelAndOwnRegions)
{
    for (const auto &[w, h] : {std::pair{1, 1}, {13, 9}}) {
        const CPicture src = NoisePicture(w, h, 4);
        painting(1.0f, 1.0f);
        if (w == 1) {
            EXPECT_TRUE(run("MP_calcPixelPainting", src) == src);
        }
        oil(1.0f, 0.0f);
        const CPicture dst = run("MP_calcPixelOelbild", src);
        EXPECT_TRUE(dst == waxOver(src, 0.3f, 0.7f)) << w << "x" << h;
    }
}

// The fills' depth limits are held to 1,001 whatever the record says (a
// preset's 10, a preview scale above 1, NaN), so that their recursion fits
// the stack of a worker thread: the deepest fills of both looks run on a
// thread of 1 MiB of stack over a flat picture, where every path reaches
// the limit.
TEST_F(Painting, DeepestFillsFitAWorkerThreadsStack)
{
    struct Case
    {
        float slider, scale;
        int limit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0.0f, 1.0f, 1}, {1.0f, 1.0f, 1001}, {10.0f, 1.0f, 1001}, {1.0f, 4.0f, 1001},
                          {0.5f, 0.5f, 109}, {nan, 1.0f, 1}, {1.0f, nan, 1}};
    for (const Case &c : cases) {
        SetOperatorDefaults(&m_params, 2);
        m_params.previewscalingfactor = c.scale;
        EXPECT_EQ(MP_RegionDepthLimit(&m_params, c.slider), c.limit) << c.slider << " at scale " << c.scale;
    }

    const CPicture src = FlatPicture(1200, 900, 21000, 22000, 23000);
    for (const char *kernel : {"MP_calcPixelPainting", "MP_calcPixelOelbild"}) {
        const bool oilPicture = std::string(kernel) == "MP_calcPixelOelbild";
        if (oilPicture) {
            oil(10.0f, 10.0f);
            m_params.p[4][1] = 0.0f; // no relief: the painted picture through the conversion
        } else {
            painting(10.0f, 10.0f);
        }
        CPicture dst(src.width, src.height);
        int result = -2;
        QThread *worker = QThread::create([&] { result = RunOperator(kernel, src, dst, m_params); });
        worker->setStackSize(1u << 20);
        worker->start();
        ASSERT_TRUE(worker->wait());
        delete worker;
        EXPECT_EQ(result, 0) << kernel;
        EXPECT_LE(MaxDifference(dst, src), 1) << kernel;
    }
}

} // namespace
