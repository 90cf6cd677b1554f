// Polygons: repeatable results, the grid's corners and edges, quadrilaterals,
// colour merging, borders and structure, and the pictures the grid cannot
// cover (extreme aspect ratios, one row or column, separate buffers).
#include "engine/operators/artistic/MP_calccl_posterize.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace testsupport;

class Polygonize : public COperatorTest
{
protected:
    // The flat polygon picture: no wax, borders or structure, no merging.
    void flat(float density, float shape)
    {
        SetOperatorDefaults(&m_params, 8);
        m_params.p[0][0] = 0.1f;
        m_params.p[1][0] = density;
        m_params.p[3][0] = shape;
    }
};

std::set<std::tuple<int, int, int>> colours(const CPicture &picture)
{
    std::set<std::tuple<int, int, int>> out;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.insert({picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)});
    return out;
}

TEST_F(Polygonize, RepeatableAndFlatPolygons)
{
    const CPicture src = NoisePicture(60, 40, 7);
    flat(0.0f, 0.0f); // N = 5: 5 x 3 cells, 30 triangles
    const CPicture first = run("MP_calcPixelPolygonize", src);
    const CPicture second = run("MP_calcPixelPolygonize", src);
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == src);
    const size_t triangles = colours(first).size();
    EXPECT_GT(triangles, 20u);
    EXPECT_LE(triangles, 30u);
    // Quadrilaterals: the two triangles of a cell share one colour.
    flat(0.0f, 1.0f);
    const CPicture quads = run("MP_calcPixelPolygonize", src);
    EXPECT_LE(colours(quads).size(), 15u);
    EXPECT_GT(colours(quads).size(), 10u);
    // A large tolerance merges every polygon of a near-flat picture into one.
    flat(0.0f, 0.0f);
    m_params.p[6][0] = 1.0f;
    const CPicture merged = run("MP_calcPixelPolygonize", FlatPicture(60, 40, 30000, 20000, 10000));
    EXPECT_EQ(colours(merged).size(), 1u);
}

// The corner vertices are the picture's corners and the outer ones stay on
// the first and last row and column: a picture whose border pixels carry a
// colour of their own is covered edge to edge, its corner pixels keep
// polygons that reach them (no pixel stays unlabelled, black).
TEST_F(Polygonize, CornersAndEdgesAreCovered)
{
    CPicture src = FlatPicture(50, 30, 20000, 30000, 40000);
    src.at(0, 0, 0) = src.at(49, 0, 0) = src.at(0, 29, 0) = src.at(49, 29, 0) = 65535;
    flat(0.3f, 0.0f);
    const CPicture out = run("MP_calcPixelPolygonize", src);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(out.at(x, y, 1), 30000) << x << "," << y;
            ASSERT_GE(out.at(x, y, 0), 20000) << x << "," << y;
        }
}

// Pictures the grid cannot cover as its rules say: a 10:1 panorama at the
// lowest density (ny would be 0) with separate buffers, whose polygons come
// from the source and not from what the destination held; one row or one
// column, copied through; and with the buffers the same.
TEST_F(Polygonize, NarrowPicturesAndSeparateBuffers)
{
    struct Case
    {
        int w, h;
        bool copiedThrough;
    };
    for (const Case &c : {Case{300, 30, false}, Case{30, 300, false}, Case{1, 300, true}, Case{300, 1, true},
                          Case{2, 2, false}}) {
        const CPicture src = PhotoLikePicture(c.w, c.h);
        flat(0.0f, 0.0f);
        if (!c.copiedThrough) {
            const MP_PolygonGrid grid = MP_calcPolygonGrid(&m_params, c.w, c.h);
            EXPECT_GE(grid.nx, 1);
            EXPECT_GE(grid.ny, 1);
        }
        CPicture dst = FlatPicture(c.w, c.h, 1, 2, 3);
        ASSERT_EQ(RunOperator("MP_calcPixelPolygonize", src, dst, m_params), 0);
        CPicture inPlace = src;
        flat(0.0f, 0.0f);
        ASSERT_EQ(RunOperatorInPlace("MP_calcPixelPolygonize", inPlace, m_params), 0);
        EXPECT_TRUE(dst == inPlace) << c.w << "x" << c.h;
        if (c.copiedThrough)
            EXPECT_TRUE(dst == src) << c.w << "x" << c.h;
        else
            EXPECT_FALSE(dst == src) << c.w << "x" << c.h;
    }
}

// Borders at strength 1 take the border colour exactly; a single polygon
// (everything merged) has no border, not even at the picture's edge; a black
// polygon stays black under full structure.
TEST_F(Polygonize, BordersAndStructure)
{
    const CPicture src = NoisePicture(40, 30, 3);
    flat(0.0f, 0.0f);
    m_params.p[4][0] = 1.0f;
    m_params.p[7][2] = 1.0f;
    m_params.p[7][3] = 0.5f;
    m_params.p[7][4] = 0.0f;
    const CPicture bordered = run("MP_calcPixelPolygonize", src);
    int borderPixels = 0;
    for (int i = 0; i < 40 * 30; ++i)
        borderPixels += bordered.pixels[i * 3] == 65535 && bordered.pixels[i * 3 + 1] == 32767
                                && bordered.pixels[i * 3 + 2] == 0
                            ? 1
                            : 0;
    EXPECT_GT(borderPixels, 40);

    flat(0.0f, 0.0f);
    m_params.p[4][0] = 1.0f;
    m_params.p[6][0] = 1.0f;
    const CPicture one = run("MP_calcPixelPolygonize", FlatPicture(40, 30, 1000, 2000, 3000));
    EXPECT_TRUE(one == FlatPicture(40, 30, 1000, 2000, 3000));

    flat(0.0f, 0.0f);
    m_params.p[5][0] = 1.0f;
    EXPECT_TRUE(run("MP_calcPixelPolygonize", FlatPicture(40, 30, 0, 0, 0)) == FlatPicture(40, 30, 0, 0, 0));
}
} // namespace
