#include "engine/core/MP_calccl_geometry.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A fraction that the preparation maps to exactly one half: 0.999 v + 0.001
// = 0.5. As a radius it spans half the side; as the exponent control it gives
// g = 0.5, hence E = 2 (an ellipse). With sharpness 0.5, S = 0.5 * 1.999 +
// 0.001 = 1.0005, so such a set's curve is (1 - (j / 16383)^(1 / 1.08))^1.0005.
constexpr float kHalf = 0.499f / 0.999f;

constexpr float kCurveTolerance = 2e-5f;

// One set as the application writes it.
struct SetValues
{
    float type;
    float rx;
    float ry;
    float sharpness;
    float exponent;
    float intensity;
    float cx;
    float cy;
};

// An ellipse of half the picture's width and height centred in it, S = 1.0005.
SetValues centredEllipse(float type, float intensity = 1.0f)
{
    return SetValues{type, kHalf, kHalf, 0.5f, kHalf, intensity, 0.5f, 0.5f};
}

void putSet(MP_Params &p, int row, int set, const SetValues &v)
{
    float *f = &p.p[row][set * 8];
    f[0] = v.type;
    f[1] = v.rx;
    f[2] = v.ry;
    f[3] = v.sharpness;
    f[4] = v.exponent;
    f[5] = v.intensity;
    f[6] = v.cx;
    f[7] = v.cy;
}

std::unique_ptr<MP_Params> recordWith(int row, const std::vector<SetValues> &sets)
{
    auto p = std::make_unique<MP_Params>();
    MP_ClearParams(p.get());
    for (size_t i = 0; i < sets.size(); ++i)
        putSet(*p, row, static_cast<int>(i), sets[i]);
    return p;
}

std::vector<int> rowList(const unsigned char *lists, const int *counts, int y)
{
    std::vector<int> out;
    for (int k = 0; k < counts[y]; ++k)
        out.push_back(lists[y * MP_MAX_GEOMETRYSETS + k]);
    return out;
}

// The curves and their parameters outlive every picture, so the suites keep a
// copy of them and give them back, together with the settings they change and
// without any buffer.
class GeometryFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_savedCurves = std::make_unique<float[]>(MP_MAX_GEOMETRYSETS * MP_GEO_CURVE_SIZE);
        std::memcpy(s_savedCurves.get(), MP_geo_exponent2, sizeof MP_geo_exponent2);
        std::memcpy(s_savedPar, MP_geo_exponent2_par, sizeof MP_geo_exponent2_par);
    }
    static void TearDownTestSuite()
    {
        MP_geometryFreeBuffers();
        std::memcpy(MP_geo_exponent2, s_savedCurves.get(), sizeof MP_geo_exponent2);
        std::memcpy(MP_geo_exponent2_par, s_savedPar, sizeof MP_geo_exponent2_par);
        s_savedCurves.reset();
    }
    void SetUp() override
    {
        m_panorama = MP_UI_GetPanoramaMode();
        m_threads = MP_UI_GetIdealThreadCount();
        MP_UI_SetPanoramaMode(0);
    }
    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        MP_UI_SetPanoramaMode(m_panorama);
        MP_UI_SetIdealThreadCount(m_threads);
    }

    static float weight(const MP_Params &p, int x, int y, int width, int height, int row)
    {
        return MP_calcGeometryMethodOpacity(x, y, width, height, row, &p);
    }

private:
    static std::unique_ptr<float[]> s_savedCurves;
    static float s_savedPar[MP_MAX_GEOMETRYSETS][3];
    int m_panorama = 0;
    int m_threads = 1;
};

std::unique_ptr<float[]> GeometryFixture::s_savedCurves;
float GeometryFixture::s_savedPar[MP_MAX_GEOMETRYSETS][3];

// ---------------------------------------------------------------------------
// Preparation of the record

class GeometryPreparation : public GeometryFixture
{
};

TEST_F(GeometryPreparation, NoActiveSetNeedsNoGeometry)
{
    auto p = recordWith(1, {});
    p->p[1][1] = 0.3f; // values of an unused set are left alone
    p->geometry_needed = 7;
    p->geometry_addam = 3;
    EXPECT_EQ(MP_calcPrepareGeometry(64, 48, 1, p.get()), 0);
    EXPECT_EQ(p->geometry_needed, 0);
    EXPECT_EQ(p->geometry_addam, 0);
    EXPECT_EQ(p->geometry_subam, 0);
    EXPECT_EQ(p->p[1][1], 0.3f);
}

TEST_F(GeometryPreparation, TransformsTheRowInPlaceEachCall)
{
    const int row = 3;
    auto p = recordWith(row, {{1.0f, 0.25f, kHalf, 0.25f, 1.0f, 0.7f, 0.3f, 0.6f}});
    p->p[row - 1][1] = 5.0f;
    p->p[row + 1][1] = 6.0f;

    ASSERT_EQ(MP_calcPrepareGeometry(200, 100, row, p.get()), 0);
    const float *v = p->p[row];
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_NEAR(v[1], 1.0 / ((0.999 * 0.25 + 0.001) * 200), 1e-8); // 1 / 50.15 px
    EXPECT_NEAR(v[2], 0.02, 1e-8);                                  // 1 / 50 px
    EXPECT_NEAR(v[3], 1.50025, 1e-6);                               // 0.75 * 1.999 + 0.001
    EXPECT_NEAR(v[4], 18.0, 1e-5);                                  // g = 1: (8 * 0.5)^2 + 2
    EXPECT_EQ(v[5], 0.7f);
    EXPECT_NEAR(v[6], 60.0, 1e-5);
    EXPECT_NEAR(v[7], 60.0, 1e-5);
    EXPECT_EQ(p->p[row - 1][1], 5.0f);
    EXPECT_EQ(p->p[row + 1][1], 6.0f);

    // The record now holds the transformed values, and a second call
    // transforms those once more.
    ASSERT_EQ(MP_calcPrepareGeometry(200, 100, row, p.get()), 0);
    EXPECT_NEAR(v[1], 0.239003, 1e-5);   // 1 / ((0.999 * 0.019940 + 0.001) * 200)
    EXPECT_NEAR(v[3], -0.998999, 1e-5);  // (1 - 1.50025) * 1.999 + 0.001
    EXPECT_NEAR(v[6], 12000.0, 1e-2);
}

TEST_F(GeometryPreparation, ThirtyTwoActiveSetsAreListedByType)
{
    // Types 1, 2 and 3 in turn; type 3 is active but in neither list. Every
    // set spans all rows and is centred, so a pixel at the centre sees each
    // set's intensity unchanged.
    std::vector<SetValues> sets;
    for (int i = 0; i < MP_MAX_GEOMETRYSETS; ++i) {
        const float type = static_cast<float>(1 + i % 3);
        const float intensity = i % 3 == 0 ? 0.5f + 0.01f * static_cast<float>(i)
                              : i % 3 == 1 ? 0.01f * static_cast<float>(i)
                                           : 1.0f;
        sets.push_back({type, 1.0f, 1.0f, 0.5f, kHalf, intensity, 0.5f, 0.5f});
    }
    auto p = recordWith(2, sets);
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 2, p.get()), 0);

    std::vector<int> add, sub;
    for (int i = 0; i < MP_MAX_GEOMETRYSETS; i += 3)
        add.push_back(i); // 0, 3, ..., 30
    for (int i = 1; i < MP_MAX_GEOMETRYSETS; i += 3)
        sub.push_back(i); // 1, 4, ..., 31
    EXPECT_EQ(p->geometry_needed, 32);
    ASSERT_EQ(p->geometry_addam, 11);
    ASSERT_EQ(p->geometry_subam, 11);
    EXPECT_EQ(std::vector<int>(p->geometry_addidx, p->geometry_addidx + 11), add);
    EXPECT_EQ(std::vector<int>(p->geometry_subidx, p->geometry_subidx + 11), sub);
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(rowList(MP_geo_lineaddidx, MP_geo_lineaddam, y), add) << "row " << y;
        EXPECT_EQ(rowList(MP_geo_linesubidx, MP_geo_linesubam, y), sub) << "row " << y;
    }
    // Largest additive intensity (set 30: 0.80) minus the largest subtractive
    // one (set 31: 0.31); the type-3 sets of intensity 1 change nothing.
    EXPECT_NEAR(weight(*p, 50, 50, 100, 100, 2), 0.49f, 1e-6f);
}

TEST_F(GeometryPreparation, RowListsHoldOnlyTheSetsThatReachTheRow)
{
    // Sets 0 and 1 span rows 10 and 90 +- 5.095 (radius 0.05 of 100 rows);
    // set 2 spans every row.
    auto p = recordWith(1, {{1.0f, 0.2f, 0.05f, 0.5f, kHalf, 1.0f, 0.5f, 0.1f},
                            {2.0f, 0.2f, 0.05f, 0.5f, kHalf, 1.0f, 0.5f, 0.9f},
                            {1.0f, 0.2f, 1.0f, 0.5f, kHalf, 1.0f, 0.5f, 0.5f}});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);

    struct Case
    {
        int y;
        std::vector<int> add;
        std::vector<int> sub;
    };
    const Case cases[] = {
        {4, {2}, {}},  {5, {0, 2}, {}}, {10, {0, 2}, {}}, {15, {0, 2}, {}}, {16, {2}, {}},
        {50, {2}, {}}, {84, {2}, {}},   {85, {2}, {1}},   {95, {2}, {1}},   {96, {2}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rowList(MP_geo_lineaddidx, MP_geo_lineaddam, c.y), c.add) << "row " << c.y;
        EXPECT_EQ(rowList(MP_geo_linesubidx, MP_geo_linesubam, c.y), c.sub) << "row " << c.y;
    }
}

TEST_F(GeometryPreparation, RadiusZeroIsAThousandthOfTheSide)
{
    auto p = recordWith(1, {{1.0f, 0.0f, 0.0f, 0.5f, kHalf, 1.0f, 0.5f, 0.5f}});
    ASSERT_EQ(MP_calcPrepareGeometry(300, 100, 1, p.get()), 0);
    EXPECT_NEAR(p->p[1][1], 1.0 / 0.3, 1e-4); // radius 0.3 px
    EXPECT_NEAR(p->p[1][2], 10.0, 1e-4);      // radius 0.1 px
    EXPECT_EQ(weight(*p, 150, 50, 300, 100, 1), 1.0f);
    EXPECT_EQ(weight(*p, 151, 50, 300, 100, 1), 0.0f);
    EXPECT_EQ(weight(*p, 150, 51, 300, 100, 1), 0.0f);
}

TEST_F(GeometryPreparation, CurveIsRebuiltOnlyWhenItsShapeChanges)
{
    auto p = recordWith(1, {centredEllipse(1.0f)});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);
    EXPECT_NEAR(MP_geo_exponent2_par[0][0], 1.0005f, 1e-6f); // S
    EXPECT_NEAR(MP_geo_exponent2_par[0][1], 2.0f, 1e-6f); // E
    EXPECT_EQ(MP_geo_exponent2_par[0][2], 1.0f);          // intensity
    EXPECT_EQ(MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1], 0.0f);

    // A marker in the last entry survives a run that only moves the set.
    MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1] = 42.0f;
    SetValues moved = centredEllipse(1.0f);
    moved.cx = 0.25f;
    moved.cy = 0.75f;
    p = recordWith(1, {moved});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);
    EXPECT_EQ(MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1], 42.0f);
    EXPECT_NEAR(MP_geo_exponent2_par[0][0], 1.0005f, 1e-6f);

    // Sharpness 0 gives S = 2: the curve is built again.
    moved.sharpness = 0.0f;
    p = recordWith(1, {moved});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);
    EXPECT_NEAR(MP_geo_exponent2_par[0][0], 2.0f, 1e-6f); // 1 * 1.999 + 0.001
    EXPECT_EQ(MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1], 0.0f);
    EXPECT_NEAR(MP_geo_exponent2[0][8192], 0.224323f, kCurveTolerance); // (1 - (8192/16383)^(1/1.08))^2
    EXPECT_EQ(MP_geo_exponent2[0][0], 1.0f);
}

TEST_F(GeometryPreparation, CancelledRunLeavesNoHalfBuiltCurveBehind)
{
    // A cancel request drops the stage's tasks, so the curve of the new
    // shape is never written; the next run with that shape must build it.
    MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1] = 42.0f;
    SetValues set = centredEllipse(1.0f);
    set.sharpness = 0.123f;
    const int cancel = MP_UI_GetIsCalculatingCancelRequest();
    MP_UI_SetIsCalculatingCancelRequest(1);
    auto p = recordWith(1, {set});
    MP_calcPrepareGeometry(100, 100, 1, p.get());
    MP_UI_SetIsCalculatingCancelRequest(cancel);
    EXPECT_EQ(MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1], 42.0f);

    p = recordWith(1, {set});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);
    EXPECT_EQ(MP_geo_exponent2[0][MP_GEO_CURVE_SIZE - 1], 0.0f);
    EXPECT_EQ(weight(*p, 50, 50, 100, 100, 1), 1.0f);
}

// ---------------------------------------------------------------------------
// Weights of pixels

class GeometryWeight : public GeometryFixture
{
};

TEST_F(GeometryWeight, SingleEllipses)
{
    // 100 x 100, centre (50, 50), radius 50 px, E = 2, S = 1.0005. A pixel at
    // normalised distance t has the term t^2 * 2^28 and the curve index
    // floor(t^2 * 16384); curve(j) = (1 - (j/16383)^(1/1.08))^1.0005:
    //   (60, 50): t^2 = 0.04   -> 655   -> 0.949228
    //   (85, 80): t^2 = 0.85   -> 13926 -> 0.139542
    //   (99, 50): t^2 = 0.9604 -> 15735 -> 0.036617
    // (0, 0) and (99, 99) lie outside.
    struct Point
    {
        int x;
        int y;
        float additive;    // weight with one additive set
        float subtractive; // weight with one subtractive set: 1 - curve
    };
    const Point points[] = {
        {50, 50, 1.0f, 0.0f},           {60, 50, 0.949228f, 0.050772f}, {85, 80, 0.139542f, 0.860458f},
        {99, 50, 0.036617f, 0.963383f}, {50, 99, 0.036617f, 0.963383f}, {0, 0, 0.0f, 1.0f},
        {99, 99, 0.0f, 1.0f},
    };
    auto add = recordWith(1, {centredEllipse(1.0f)});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, add.get()), 0);
    EXPECT_EQ(add->geometry_needed, 1);
    for (const Point &pt : points)
        EXPECT_NEAR(weight(*add, pt.x, pt.y, 100, 100, 1), pt.additive, kCurveTolerance) << pt.x << "," << pt.y;

    auto sub = recordWith(1, {centredEllipse(2.0f)});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, sub.get()), 0);
    for (const Point &pt : points)
        EXPECT_NEAR(weight(*sub, pt.x, pt.y, 100, 100, 1), pt.subtractive, kCurveTolerance) << pt.x << "," << pt.y;
}

TEST_F(GeometryWeight, CombinedSetsAndTheCutOff)
{
    // All sets are centred ellipses; at the centre every curve gives its
    // intensity, away from it the curves scale alike.
    struct Case
    {
        const char *name;
        std::vector<SetValues> sets;
        float centre;
        float inside;  // at (60, 50)
        float outside; // at (0, 0)
    };
    const Case cases[] = {
        {"same shape added and taken away", {centredEllipse(1.0f), centredEllipse(2.0f)}, 0.0f, 0.0f, 0.0f},
        {"difference 0.001 is cut", {centredEllipse(1.0f), centredEllipse(2.0f, 0.999f)}, 0.0f, 0.0f, 0.0f},
        {"difference 0.01 stays",
         {centredEllipse(1.0f), centredEllipse(2.0f, 0.99f)},
         0.01f,
         0.01f * 0.949228f,
         0.0f},
        {"intensity 0.0025 is kept", {centredEllipse(1.0f, 0.0025f)}, 0.0025f, 0.0f, 0.0f},
        {"intensity 0.0024 is cut", {centredEllipse(1.0f, 0.0024f)}, 0.0f, 0.0f, 0.0f},
        {"largest additive wins",
         {centredEllipse(1.0f, 0.6f), centredEllipse(1.0f, 0.8f), centredEllipse(1.0f, 0.7f)},
         0.8f,
         0.8f * 0.949228f,
         0.0f},
        {"type 3 has no effect", {centredEllipse(3.0f)}, 1.0f, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        auto p = recordWith(1, c.sets);
        ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0) << c.name;
        EXPECT_EQ(p->geometry_needed, static_cast<int>(c.sets.size())) << c.name;
        EXPECT_NEAR(weight(*p, 50, 50, 100, 100, 1), c.centre, 1e-6f) << c.name;
        EXPECT_NEAR(weight(*p, 60, 50, 100, 100, 1), c.inside, kCurveTolerance) << c.name;
        EXPECT_EQ(weight(*p, 0, 0, 100, 100, 1), c.outside) << c.name;
    }
}

TEST_F(GeometryWeight, PanoramaWrapsTheColumns)
{
    // 200 x 100; centre x 4 px, radius x 0.1009 * 200 = 20.18 px, radius y
    // 50 px. Column 199 is 5 px from the centre across the edge:
    //   (5 / 20.18)^2 * 16384 -> 1005 -> (1 - (1005/16383)^(1/1.08))^1.0005 = 0.924530
    // column 0 is 4 px away on either side:
    //   (4 / 20.18)^2 * 16384 -> 643  -> 0.950090
    const SetValues set{1.0f, 0.1f, kHalf, 0.5f, kHalf, 1.0f, 0.02f, 0.5f};
    struct Case
    {
        int panorama;
        float rightEdge;
    };
    for (const Case c : {Case{1, 0.924530f}, Case{0, 0.0f}}) {
        MP_UI_SetPanoramaMode(c.panorama);
        auto p = recordWith(1, {set});
        ASSERT_EQ(MP_calcPrepareGeometry(200, 100, 1, p.get()), 0);
        EXPECT_NEAR(weight(*p, 199, 50, 200, 100, 1), c.rightEdge, kCurveTolerance) << "panorama " << c.panorama;
        EXPECT_NEAR(weight(*p, 0, 50, 200, 100, 1), 0.950090f, kCurveTolerance) << "panorama " << c.panorama;
        EXPECT_EQ(weight(*p, 100, 50, 200, 100, 1), 0.0f) << "panorama " << c.panorama;
    }
}

TEST_F(GeometryWeight, TinyPicturesOnManyThreads)
{
    // More tasks than columns or rows. The additive set (E = 18, S = 2,
    // intensity 0.75) covers every pixel with index 0, so it gives 0.75; the
    // subtractive one (intensity 0.5, radius y 0.001 rows at row 0) reaches
    // only row 0 and takes 0.5 away there.
    MP_UI_SetIdealThreadCount(8);
    const SetValues add{1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.75f, 0.5f, 0.5f};
    const SetValues sub{2.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f};
    struct Size
    {
        int width;
        int height;
    };
    for (const Size s : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{2, 3}}) {
        for (int panorama : {0, 1}) {
            MP_UI_SetPanoramaMode(panorama);
            auto p = recordWith(1, {add, sub});
            ASSERT_EQ(MP_calcPrepareGeometry(s.width, s.height, 1, p.get()), 0);
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < s.width; ++x)
                    EXPECT_NEAR(weight(*p, x, y, s.width, s.height, 1), y == 0 ? 0.25f : 0.75f, 1e-6f)
                        << s.width << "x" << s.height << " at " << x << "," << y << " panorama " << panorama;
            }
        }
    }
}

TEST_F(GeometryWeight, SameWeightsOnOneAndEightThreads)
{
    const int w = 257;
    const int h = 131;
    const std::vector<SetValues> sets = {
        {1.0f, 0.3f, 0.4f, 0.2f, 0.1f, 0.9f, 0.1f, 0.3f},
        {1.0f, 0.2f, 0.6f, 0.8f, 0.9f, 0.7f, 0.95f, 0.6f},
        {2.0f, 0.15f, 0.2f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f},
        {1.0f, 0.05f, 0.05f, 0.0f, 0.0f, 1.0f, 0.7f, 0.2f},
        {2.0f, 0.4f, 0.1f, 1.0f, 0.3f, 0.3f, 0.02f, 0.9f},
    };
    MP_UI_SetPanoramaMode(1);
    auto weights = [&](int threads) {
        MP_UI_SetIdealThreadCount(threads);
        auto p = recordWith(4, sets);
        EXPECT_EQ(MP_calcPrepareGeometry(w, h, 4, p.get()), 0);
        std::vector<float> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(weight(*p, x, y, w, h, 4));
        return out;
    };
    const std::vector<float> single = weights(1);

    // Another sharpness for every set, so that the next run builds its curves
    // on eight threads instead of reusing the ones built on one.
    std::vector<SetValues> other = sets;
    for (SetValues &s : other)
        s.sharpness = 0.5f * s.sharpness + 0.1f;
    auto q = recordWith(4, other);
    ASSERT_EQ(MP_calcPrepareGeometry(w, h, 4, q.get()), 0);

    const std::vector<float> eight = weights(8);
    EXPECT_EQ(single, eight);

    int partial = 0;
    for (float v : single)
        partial += v > 0.0f && v < 1.0f;
    EXPECT_GT(partial, 1000); // soft edges are really compared
}

// ---------------------------------------------------------------------------
// Buffers

class GeometryBuffers : public GeometryFixture
{
};

bool refuseAll(size_t)
{
    return true;
}

// Refuses just the per-row set lists of a 1000-row picture.
bool refuseRowListsOf1000Rows(size_t bytes)
{
    return bytes == 1000 * MP_MAX_GEOMETRYSETS;
}

TEST_F(GeometryBuffers, RefusedAllocationFailsTheRunCleanly)
{
    MP_geometryFreeBuffers();
    MP_SetAllocationRefusal(refuseAll);

    // Without an active set nothing is allocated, so nothing can fail.
    auto none = recordWith(1, {});
    EXPECT_EQ(MP_calcPrepareGeometry(100, 100, 1, none.get()), 0);

    auto p = recordWith(1, {centredEllipse(1.0f), centredEllipse(2.0f)});
    p->geometry_needed = 5;
    const MP_Params before = *p;
    EXPECT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), -1);
    EXPECT_EQ(p->geometry_needed, 0);
    EXPECT_EQ(p->geometry_addam, 0);
    EXPECT_EQ(p->geometry_subam, 0);
    EXPECT_EQ(std::memcmp(p->p, before.p, sizeof before.p), 0); // not transformed
    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
        EXPECT_EQ(MP_geo_size[set], 0) << set;
        EXPECT_EQ(MP_geo_table[set], nullptr) << set;
    }
    EXPECT_EQ(MP_geo_lineaddsize, 0);
    EXPECT_EQ(MP_geo_lineaddidx, nullptr);
    EXPECT_EQ(MP_geo_lineaddam, nullptr);
}

TEST_F(GeometryBuffers, CapacitiesCountOnlyBuffersObtained)
{
    MP_geometryFreeBuffers();

    // The set arrays are granted, the row tables are not.
    MP_SetAllocationRefusal(refuseRowListsOf1000Rows);
    EXPECT_EQ(MP_geometryAllocBuffers(10, 1000), -1);
    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
        EXPECT_EQ(MP_geo_size[set], 1000) << set;
        EXPECT_NE(MP_geo_table[set], nullptr) << set;
    }
    EXPECT_EQ(MP_geo_lineaddsize, 0);
    EXPECT_EQ(MP_geo_lineaddidx, nullptr);
    EXPECT_EQ(MP_geo_linesubidx, nullptr);
    EXPECT_EQ(MP_geo_lineaddam, nullptr);
    EXPECT_EQ(MP_geo_linesubam, nullptr);

    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(MP_geometryAllocBuffers(10, 1000), 0);
    EXPECT_EQ(MP_geo_lineaddsize, 1000);

    // A failed growth keeps the buffers held before, with their capacities,
    // and a run that fits them still works.
    MP_SetAllocationRefusal(refuseAll);
    auto p = recordWith(1, {centredEllipse(1.0f)});
    EXPECT_EQ(MP_calcPrepareGeometry(2000, 2000, 1, p.get()), -1);
    EXPECT_EQ(MP_geo_size[0], 1000);
    EXPECT_EQ(MP_geo_lineaddsize, 1000);
    EXPECT_NE(MP_geo_lineaddidx, nullptr);

    p = recordWith(1, {centredEllipse(1.0f)});
    ASSERT_EQ(MP_calcPrepareGeometry(100, 100, 1, p.get()), 0);
    EXPECT_EQ(weight(*p, 50, 50, 100, 100, 1), 1.0f);

    // Buffers only grow.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(MP_geometryAllocBuffers(5, 5), 0);
    EXPECT_EQ(MP_geo_size[31], 1000);
    EXPECT_EQ(MP_geo_lineaddsize, 1000);
}

TEST_F(GeometryBuffers, BadArgumentsFailWithoutTouchingTheRecord)
{
    struct Case
    {
        int width;
        int height;
        int row;
    };
    for (const Case c : {Case{0, 10, 1}, Case{10, 0, 1}, Case{-5, 10, 1}, Case{10, 10, -1}, Case{10, 10, 11}}) {
        auto p = recordWith(1, {centredEllipse(1.0f)});
        p->geometry_needed = 3;
        EXPECT_EQ(MP_calcPrepareGeometry(c.width, c.height, c.row, p.get()), -1);
        EXPECT_EQ(p->geometry_needed, 0);
        EXPECT_EQ(p->p[1][1], kHalf);
    }
    EXPECT_EQ(MP_calcPrepareGeometry(10, 10, 1, nullptr), -1);
}

} // namespace
