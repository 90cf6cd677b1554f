// Geometry: warps, mirrors and RAW geometry, against double-precision models
// of their mappings (with the engine's table indexes and its 14-bit bilinear
// sample modelled in integers) and at the edge settings that matter.
#include "tests/support/operatorkit.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_trig_lanes.h"
#include "engine/operators/geometry/MP_calccl_warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 32;
constexpr int kH = 24;

// Smooth shading with no black: a bilinear sample moved by a few thousandths
// of a pixel changes by a few levels only.
CPicture SmoothPicture(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(30000.0 + 14000.0 * std::sin(0.19 * x + 0.11 * y + c) + 300.0 * y);
    });
    return picture;
}

// The model's table indexes. The engine truncates a float value v to index
// a table; the model's double v differs from it by rounding, so where v lies
// next to an integer the engine may take either side. Side -1 and +1 take v
// a little below and above: the model is evaluated on both and the engine
// must match one of them.
constexpr double kIndexMargin = 0.05;

long long TableIndex(double v, int side) { return static_cast<long long>(v + side * kIndexMargin); }

// The angle operators' sine table: entry k is sin(2 pi k / 65535), an angle's
// index int(a x 10430.378) modulo 65,536, its cosine 16,384 entries on.
void SineTable(double a, int side, double &s, double &c)
{
    const long long k = TableIndex(a * 10430.378, side) & 0xffff;
    s = std::sin(2 * kPi * static_cast<double>(k) / 65535.0);
    c = std::sin(2 * kPi * static_cast<double>((k + 16384) & 0xffff) / 65535.0);
}

// A source position of output pixel (x, y), with the table indexes taken on
// side -1 or +1; false when there is none.
using Position = std::function<bool(double x, double y, int side, double &xs, double &ys)>;

// Runs the kernel and compares every pixel with the model: black where the
// model's position lies outside [0, xMax) x [0, yMax), elsewhere the 14-bit
// sample there, within tolerance levels of one of the two sides' positions.
// Positions within a hundredth of a pixel of a bound are left out, where
// float and double may disagree about inside. Float and double positions lie
// a few hundred-thousandths of a pixel apart, so their weights may truncate
// to neighbouring 1/16384 steps: together less than a level of the picture's
// steepest slope, one level after the shifts. An operator that stores its
// sample through a float (v / 65535 x 65535, truncated) may lose one more.
void ExpectModel(const char *kernel, MP_Params &p, const Position &position, double xMax = kW, double yMax = kH,
                 int tolerance = 1)
{
    const CPicture src = SmoothPicture(kW, kH);
    CPicture dst(kW, kH);
    ASSERT_EQ(RunOperator(kernel, src, dst, p), 0) << kernel;
    int compared = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside[2];
            double xs[2] = {0, 0}, ys[2] = {0, 0};
            bool nearBound = false;
            for (int k = 0; k < 2; ++k) {
                const bool found = position(x, y, 2 * k - 1, xs[k], ys[k]);
                const double margin = 0.01;
                nearBound = nearBound
                            || (found && std::isfinite(xs[k]) && std::isfinite(ys[k])
                                && (std::fabs(xs[k]) < margin || std::fabs(xs[k] - xMax) < margin
                                    || std::fabs(ys[k]) < margin || std::fabs(ys[k] - yMax) < margin));
                inside[k] = found && xs[k] >= 0 && xs[k] < xMax && ys[k] >= 0 && ys[k] < yMax;
            }
            if (nearBound)
                continue;
            for (int c = 0; c < 3; ++c) {
                int off = std::numeric_limits<int>::max();
                for (int k = 0; k < 2; ++k)
                    off = std::min(off, std::abs(dst.at(x, y, c) - (inside[k] ? Bilinear14(src, xs[k], ys[k], c) : 0)));
                ASSERT_LE(off, tolerance) << kernel << " at " << x << "," << y << " channel " << c << " reads "
                                          << xs[0] << "," << ys[0] << " or " << xs[1] << "," << ys[1];
            }
            ++compared;
        }
    EXPECT_GT(compared, kW * kH * 9 / 10) << kernel;
}

class GeometryWarps : public COperatorTest
{
};

// --- coordinate warps -------------------------------------------------------------

TEST_F(GeometryWarps, AngleOperatorsFollowTheirInverseMappings)
{
    struct Case
    {
        const char *kernel;
        float rows[4];
        float cx, cy;
    };
    // Rotate: angle, twist, zoom, centre row 3; Horizon: angle, zoom, centre
    // row 2; Twirl: radius, twist, zoom, centre row 3.
    const Case cases[] = {
        {"MP_calcPixelRotate", {0.47f, 0.4f, 0.3f, 0.0f}, 0.4f, 0.6f},
        {"MP_calcPixelRotate", {0.9f, 0.5f, 0.0f, 0.0f}, 0.5f, 0.5f},
        {"MP_calcPixelHorizon", {0.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 0.5f},
        {"MP_calcPixelHorizon", {1.0f, 0.2f, 0.0f, 0.0f}, 0.3f, 0.5f},
        {"MP_calcPixelTwirl", {0.8f, 0.2f, 0.2f, 0.0f}, 0.5f, 0.4f},
    };
    for (const Case &c : cases) {
        const std::string kernel = c.kernel;
        const bool horizon = kernel == "MP_calcPixelHorizon";
        const int centreRow = horizon ? 2 : 3;
        SetOperatorDefaults(&m_params, centreRow + 1);
        for (int i = 0; i < centreRow; ++i)
            m_params.p[i][0] = c.rows[i];
        m_params.p[centreRow][0] = c.cx;
        m_params.p[centreRow][1] = c.cy;
        const double cx = kW * c.cx, cy = kH * c.cy;
        const double zoom = 1.0 + (horizon ? c.rows[1] : c.rows[2]);
        const Position position = [&](double x, double y, int side, double &xs, double &ys) {
            const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
            const double dp = d / zoom * 0.9995;
            double a = std::atan2(dy, dx);
            if (kernel == "MP_calcPixelRotate")
                a += (1 - c.rows[0] - 0.75) * 2 * kPi + (1 - c.rows[1] - 0.5) * 0.01 * dp;
            else if (horizon)
                a += ((c.rows[0] - 0.5) / -18.0 + 0.75) * 2 * kPi;
            else {
                const double radius = std::min(kW, kH) * (c.rows[0] + 0.001) * 0.5;
                a -= kPi / 2;
                if (d < radius)
                    a += (1 - c.rows[1] - 0.5) * 0.01 * d * (1 - d / radius) * (1 - d / radius);
            }
            double sine, cosine;
            SineTable(a, side, sine, cosine);
            xs = cx - sine * dp;
            ys = cy + cosine * dp;
            return true;
        };
        ExpectModel(c.kernel, m_params, position);
    }
}

TEST_F(GeometryWarps, MagnetAirbagPerspectiveAndFrameFollowTheirMappings)
{
    {
        SetOperatorDefaults(&m_params, 4);
        const float s = 0.9f, r = 0.6f, z = 0.1f;
        m_params.p[0][0] = s;
        m_params.p[1][0] = r;
        m_params.p[2][0] = z;
        m_params.p[3][0] = 0.45f;
        m_params.p[3][1] = 0.55f;
        const double cx = kW * 0.45, cy = kH * 0.55, R = std::min(kW, kH) * r, A = R * (2 * s - 1) * 0.05;
        ExpectModel("MP_calcPixelMagnet", m_params, [&](double x, double y, int, double &xs, double &ys) {
            const double dx = cx - x, dy = cy - y, D = std::hypot(dx, dy);
            double x1 = x, y1 = y;
            if (D <= R && D > 0) {
                const double shift = A * (1 - std::pow(std::fabs(2 * D / R - 1), 8));
                x1 += dx / D * shift;
                y1 += dy / D * shift;
            }
            xs = (x1 - cx) / (1 + z) + cx;
            ys = (y1 - cy) / (1 + z) + cy;
            return true;
        });
    }
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.6f;
        m_params.p[1][0] = 0.3f;
        m_params.p[2][0] = 0.45f;
        m_params.p[2][1] = 0.55f;
        const double e = 1.3, z = 1.3, u = 0.45, v = 0.55;
        ExpectModel("MP_calcPixelAirbag", m_params, [&](double x, double y, int side, double &xs, double &ys) {
            const double ux = (x - kW * u) / kW, uy = (y - kH * v) / kH, r = std::hypot(ux, uy);
            // The power table: entry k is (2k / 65535)^e / z, read at int(32767 r).
            const double k = static_cast<double>(TableIndex(32767 * r, side));
            const double f = std::pow(k * 2 / 65535, e) / z / (r + 0.0001);
            xs = ux * f * kW + kW * u;
            ys = uy * f * kH + kH * v;
            return true;
        });
    }
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 0.8f;
        m_params.p[1][0] = 0.3f;
        m_params.p[2][0] = 0.2f;
        m_params.p[3][0] = 0.5f;
        m_params.p[3][1] = 0.5f;
        const double av = -0.3, ah = 0.2, zf = 1 / 1.2, cx = kW * 0.5, cy = kH * 0.5;
        ExpectModel("MP_calcPixelPerspective", m_params, [&](double x, double y, int, double &xs, double &ys) {
            double ym = (y - cy) * zf + cy;
            const double X = std::log(av / kH * (ym - cy) + 1);
            ym -= (ym - cy) * X;
            double xm = (x - cx) * zf + cx;
            xm -= (xm - cx) * X;
            const double Y = std::log(ah / kW * (xm - cx) + 1);
            xs = xm - (xm - cx) * Y;
            ys = ym - Y * (ym - cy);
            return true;
        });
    }
    {
        // Size 0: the picture shrunk to half about a centre near a corner.
        SetOperatorDefaults(&m_params, 2);
        m_params.p[1][0] = 0.3f;
        m_params.p[1][1] = 0.7f;
        const double cx = kW * 0.3, cy = kH * 0.7, k = 2 * 0.9995;
        ExpectModel("MP_calcPixelAddFrame", m_params, [&](double x, double y, int, double &xs, double &ys) {
            xs = (x - cx) * k + cx;
            ys = (y - cy) * k + cy;
            return true;
        });
    }
}

// The keystone and stretch mapping in double.
void KeystoneD(const double k[4], double w, double h, double &X, double &Y)
{
    if (k[0] < 0) {
        const double Y1 = (2 / (2 - Y / h) - 1) * -k[0] * h + (1 + k[0]) * Y, m = -k[0] * (w / 4) * (1 - Y1 / h);
        X = m + X / w * (w - 2 * m);
        Y = Y1;
    } else if (k[0] > 0) {
        const double Y1 = (1 - (2 / (Y / h + 1) - 1)) * k[0] * h + (1 - k[0]) * Y, m = Y1 / h * (w / 4) * k[0];
        X = m + X / w * (w - 2 * m);
        Y = Y1;
    }
    if (k[1] < 0) {
        const double X2 = (2 / (2 - X / w) - 1) * -k[1] * w + (1 + k[1]) * X, m = -k[1] * (h / 4) * (1 - X2 / w);
        Y = m + Y / h * (h - 2 * m);
        X = X2;
    } else if (k[1] > 0) {
        const double X2 = (1 - (2 / (X / w + 1) - 1)) * k[1] * w + (1 - k[1]) * X, m = X2 / w * (h / 4) * k[1];
        Y = m + Y / h * (h - 2 * m);
        X = X2;
    }
    if (k[2] < 0)
        Y = h - (h - Y) * (1 + k[2] / 2);
    else if (k[2] > 0)
        Y = Y * (1 - k[2] / 2);
    if (k[3] < 0)
        X = w - (w - X) * (1 + k[3] / 2);
    else if (k[3] > 0)
        X = X * (1 - k[3] / 2);
}

// Trapez at 0.5 is the identity to the last level; no setting reads outside
// the picture, so a picture without black never gets a black pixel.
TEST_F(GeometryWarps, TrapezIsExactAtTheMiddleAndNeverReadsOutside)
{
    const CPicture src = SmoothPicture(kW, kH);
    SetOperatorDefaults(&m_params, 4);
    for (int i = 0; i < 4; ++i)
        m_params.p[i][0] = 0.5f;
    CPicture dst(kW, kH);
    ASSERT_EQ(RunOperator("MP_calcPixelTrapez", src, dst, m_params), 0);
    EXPECT_TRUE(dst == src);

    const float settings[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0.9f, 0.2f, 0.7f, 0.35f}};
    for (const auto &s : settings) {
        SetOperatorDefaults(&m_params, 4);
        for (int i = 0; i < 4; ++i)
            m_params.p[i][0] = s[i];
        const double k[4] = {(s[0] - 0.5) * 2, (s[1] - 0.5) * 2, (s[2] - 0.5) * 2, (s[3] - 0.5) * 2};
        ExpectModel("MP_calcPixelTrapez", m_params, [&](double x, double y, int, double &xs, double &ys) {
            xs = x;
            ys = y;
            KeystoneD(k, kW, kH, xs, ys);
            return true;
        });
        for (const auto &[w, h] : {std::pair{kW, kH}, {1, 9}, {9, 1}, {401, 3}}) {
            const CPicture flat = FlatPicture(w, h, 1000, 2000, 3000);
            CPicture out(w, h);
            SetOperatorDefaults(&m_params, 4);
            for (int i = 0; i < 4; ++i)
                m_params.p[i][0] = s[i];
            ASSERT_EQ(RunOperator("MP_calcPixelTrapez", flat, out, m_params), 0);
            EXPECT_TRUE(out == flat) << w << "x" << h << " setting " << s[0] << " " << s[1] << " " << s[2] << " "
                                     << s[3];
        }
    }
}

// Rotate with angle and twist at 0.5 and zoom 1 reads every pixel 0.9995 of
// its distance from the centre: the border of a large picture comes from
// just inside it, and none of it is black.
TEST_F(GeometryWarps, RotateAtTheMiddleHasNoBlackBorder)
{
    const int w = 300, h = 200;
    const CPicture src = FlatPicture(w, h, 40000, 30000, 20000);
    for (const float cx : {0.5f, 0.0f, 1.0f}) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.5f;
        m_params.p[3][0] = cx;
        m_params.p[3][1] = 0.5f;
        CPicture dst(w, h);
        ASSERT_EQ(RunOperator("MP_calcPixelRotate", src, dst, m_params), 0);
        EXPECT_LE(MaxDifference(dst, src), 1) << "centre " << cx;
    }
}

// Rotate and Horizon read, pixel for pixel, the table entries and the
// sample of their single-precision mapping: index int((atan2f + rot + tw d')
// x 10430.378) modulo 65,536, cosine a quarter turn on. A strong twist and
// off-centre centres put many pixels next to an index step, and the centre's
// own row and column are on the picture, so the result must equal the
// mapping evaluated pixel by pixel, to the level.
TEST_F(GeometryWarps, AngleOperatorsReadTheTableEntriesOfTheirMapping)
{
    const int w = 150, h = 100;
    CPicture src(w, h);
    src.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(25000.0 + 14000.0 * std::sin(0.19 * x + 0.11 * y + c) + 200.0 * y);
    });
    struct Case
    {
        bool horizon;
        float angle, twist, zoom, cx, cy;
    };
    const Case cases[] = {
        {false, 0.51f, 0.5f, 0.1f, 0.5f, 0.5f}, {false, 0.13f, 0.0f, 0.0f, 0.3f, 0.7f},
        {false, 0.97f, 1.0f, 0.6f, 0.0f, 1.0f}, {false, 0.5f, 0.2f, 0.0f, 0.52f, 0.49f},
        {true, 0.0f, 0.0f, 0.06f, 0.5f, 0.5f},  {true, 0.93f, 0.0f, 0.3f, 0.8f, 0.1f},
    };
    const float pi = 3.1415927f;
    for (const Case &c : cases) {
        const int centreRow = c.horizon ? 2 : 3;
        SetOperatorDefaults(&m_params, centreRow + 1);
        m_params.p[0][0] = c.angle;
        if (c.horizon) {
            m_params.p[1][0] = c.zoom;
        } else {
            m_params.p[1][0] = c.twist;
            m_params.p[2][0] = c.zoom;
        }
        m_params.p[centreRow][0] = c.cx;
        m_params.p[centreRow][1] = c.cy;
        CPicture dst(w, h);
        ASSERT_EQ(RunOperator(c.horizon ? "MP_calcPixelHorizon" : "MP_calcPixelRotate", src, dst, m_params), 0);
        // The operator's table stays in place after the run.
        const float rot = c.horizon ? ((c.angle - 0.5f) / -18.0f + 1.0f + 0.5f - 0.75f) * 2.0f * pi
                                    : (1.0f - c.angle - 0.75f) * 2.0f * pi;
        const float tw = c.horizon ? 0.0f : (1.0f - c.twist - 0.5f) * 0.01f / m_params.previewscalingfactor;
        const float inverseZoom = 1.0f / (1.0f + c.zoom);
        const float cx = static_cast<float>(w) * c.cx, cy = static_cast<float>(h) * c.cy;
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                const float dp = std::sqrt(dx * dx + dy * dy) * inverseZoom * 0.9995f;
                const float a = c.horizon ? std::atan2(dy, dx) + rot : std::atan2(dy, dx) + rot + tw * dp;
                const int i = static_cast<int>(a * 10430.378f) & 0xffff;
                const float xs = cx - MP_temp_table[i] * dp;
                const float ys = cy + MP_temp_table[(i + 16384) & 0xffff] * dp;
                uint16_t expected[3] = {0, 0, 0};
                if (xs >= 0.0f && xs < static_cast<float>(w) && ys >= 0.0f && ys < static_cast<float>(h))
                    MP_tex2D16intBilinearToUShort(w, h, src.data(), &expected[0], &expected[1], &expected[2], xs, ys);
                for (int ch = 0; ch < 3; ++ch)
                    if (dst.at(x, y, ch) != expected[ch] && differing++ < 3)
                        ADD_FAILURE() << (c.horizon ? "Horizon" : "Rotate") << " angle " << c.angle << " at " << x
                                      << "," << y << " channel " << ch << ": " << dst.at(x, y, ch) << " instead of "
                                      << expected[ch];
            }
        EXPECT_EQ(differing, 0);
    }
}

// --- non-finite positions and the cancelled run -----------------------------------------

// A centre that is not a number, or a logarithm of a non-positive value,
// gives no position: the pixel is black, and nothing is converted to an
// integer on the way (the sanitizer run checks that).
TEST_F(GeometryWarps, NonFinitePositionsReadBlack)
{
    const CPicture src = SmoothPicture(kW, kH);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char *kernel;
        int layerRow;
        int row;
        float x, y;
        bool allBlack;
    };
    const Case cases[] = {
        {"MP_calcPixelRotate", 4, 3, nan, 0.5f, true},
        {"MP_calcPixelTwirl", 4, 3, 0.5f, nan, true},
        {"MP_calcPixelMagnet", 4, 3, nan, nan, true},
        {"MP_calcPixelAirbag", 3, 2, nan, 0.5f, true},
        {"MP_calcPixelChromaticZoom", 5, 4, nan, 0.5f, true},
        // The vertical amount at 0 and a centre far below: ln of a negative
        // value for the upper rows.
        {"MP_calcPixelPerspective", 4, 3, 0.5f, 4.0f, false},
        {"MP_calcPixelRAWGeometry", -1, 7, 0.5f, -3.0f, false},
    };
    for (const Case &c : cases) {
        SetOperatorDefaults(&m_params, c.layerRow);
        if (std::string(c.kernel) == "MP_calcPixelRAWGeometry") {
            for (int row : {0, 2, 3, 5})
                m_params.p[row][0] = 0.5f;
            m_params.p[1][0] = 1.0f;
            m_params.p[6][0] = m_params.p[6][1] = 0.5f;
            for (int i = 0; i < 4; ++i)
                m_params.p[9][i] = 0.5f;
            m_params.p[8][0] = 1.0f; // the fit counts such positions as outside
        }
        m_params.p[c.row][0] = c.x;
        m_params.p[c.row][1] = c.y;
        CPicture dst(kW, kH, 7);
        ASSERT_EQ(RunOperator(c.kernel, src, dst, m_params), 0) << c.kernel;
        int black = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                black += dst.at(x, y, 0) == 0 && dst.at(x, y, 1) == 0 && dst.at(x, y, 2) == 0;
        if (c.allBlack)
            EXPECT_EQ(black, kW * kH) << c.kernel;
        else
            EXPECT_GT(black, 0) << c.kernel;
    }
}

// A run whose tasks the cancel request dropped copies nothing into the
// destination and says so.
TEST_F(GeometryWarps, CancelledRunSkipsTheFinalCopy)
{
    const CPicture src = SmoothPicture(kW, kH);
    const CPicture before = FlatPicture(kW, kH, 1, 2, 3);
    using Entry = int (*)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
    const std::pair<const char *, Entry> entries[] = {
        {"MP_calcPixelRotate", MP_calcPixelRotate},       {"MP_calcPixelWarp", MP_calcPixelWarp},
        {"MP_calcPixelReflection", MP_calcPixelReflection}, {"MP_calcPixelKaleidoskop", MP_calcPixelKaleidoskop},
        {"MP_calcPixelRAWGeometry", MP_calcPixelRAWGeometry}, {"MP_calcPixelChromaticZoom", MP_calcPixelChromaticZoom},
    };
    for (const auto &[kernel, entry] : entries) {
        OperatorEntry(kernel).active(&m_params);
        CPicture dst = before;
        MP_UI_SetIsCalculatingCancelRequest(1);
        EXPECT_EQ(entry(kW, kH, src.data(), dst.data(), 6, 6, &m_params), MP_RESULT_CANCELLED) << kernel;
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_TRUE(dst == before) << kernel;
    }
}

// A cancel request raised by the progress message after the first row block.
void cancelOnWarpMessage(int, float) { MP_UI_SetIsCalculatingCancelRequest(1); }

// A pass of one row block into a separate picture writes it directly: it
// runs whole, so a cancel request that arrives during it finds the complete
// picture (the dispatcher still reports the cancel). A pass of several
// blocks, and one in place, works in the scratch picture, whose copy a
// cancel request skips: the destination stays as it was.
TEST_F(GeometryWarps, CancelDuringTheRunFindsTheWholePictureOrNone)
{
    struct Case
    {
        const char *kernel;
        int threads, width, height;
        bool inPlace, whole;
    };
    const Case cases[] = {
        {"MP_calcPixelRotate", 8, 64, 48, false, true},     {"MP_calcPixelPerspective", 3, 40, 90, false, true},
        {"MP_calcPixelRotate", 1, 8, 700, false, false},    {"MP_calcPixelTwirl", 1, 8, 700, false, false},
        {"MP_calcPixelRotate", 8, 64, 48, true, false},     {"MP_calcPixelHorMirror", 8, 64, 48, false, true},
        {"MP_calcPixelRAWGeometry", 8, 64, 48, false, true}, {"MP_calcPixelRAWGeometry", 3, 1, 9, false, true},
        {"MP_calcPixelRAWGeometry", 1, 8, 700, false, false}, {"MP_calcPixelRAWGeometry", 8, 64, 48, true, false},
    };
    const int threads = MP_UI_GetIdealThreadCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kernel << " " << c.threads << " threads " << c.width << " x " << c.height
                                        << (c.inPlace ? " in place" : ""));
        MP_UI_SetIdealThreadCount(c.threads);
        const CPicture src = PhotoLikePicture(c.width, c.height);
        OperatorEntry(c.kernel).active(&m_params);
        CPicture expected(c.width, c.height);
        ASSERT_EQ(RunOperator(c.kernel, src, expected, m_params), 0);
        OperatorEntry(c.kernel).active(&m_params);
        CPicture dst = c.inPlace ? src : FlatPicture(c.width, c.height, 1, 2, 3);
        const CPicture before = dst;
        MP_SetProgressSink(cancelOnWarpMessage);
        const int result = MP_UI_executeKernel(c.kernel, c.width, c.height, c.inPlace ? dst.data() : src.data(),
                                               dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f);
        MP_SetProgressSink(nullptr);
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_EQ(result, MP_RESULT_CANCELLED);
        EXPECT_TRUE(dst == (c.whole ? expected : before));
    }
    MP_UI_SetIdealThreadCount(threads);
}

// --- ray warp and wave distortion -------------------------------------------------------

// The walk of every pixel toward the centre, averaged, glowed and mixed by
// the curve, in double.
TEST_F(GeometryWarps, WarpWalksTowardTheCentre)
{
    CPicture src(kW, kH);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(20000 + 90 * x + 60 * y + 3000 * c); });
    struct Case
    {
        float length, glow, cx, cy, curve;
    };
    for (const Case c : {Case{0.0f, 0.5f, 0.5f, 0.5f, 0.6f}, {0.3f, 0.3f, 0.25f, 0.7f, 1.0f},
                         {1.0f, 0.8f, 0.6f, 0.4f, 0.8f}}) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = c.length;
        m_params.p[1][0] = c.glow;
        m_params.p[2][0] = c.cx;
        m_params.p[2][1] = c.cy;
        SetCurve(&m_params, 3, c.curve);
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator("MP_calcPixelWarp", src, dst, m_params), 0);
        const int length = std::max(1, static_cast<int>(1 + 500.0 * c.length));
        const double cx = kW * c.cx, cy = kH * c.cy, diag = std::hypot(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int n = std::max(1, static_cast<int>(length * std::pow(std::hypot(x - cx, y - cy) / diag, 0.6)));
                const double step = 0.003 * length / n;
                double sum[3] = {0, 0, 0}, px = x, py = y;
                for (int i = 0; i < n; ++i) {
                    const int ix = std::clamp(static_cast<int>(px), 0, kW - 1);
                    const int iy = std::clamp(static_cast<int>(py), 0, kH - 1);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += src.at(ix, iy, k);
                    px += (cx - px) * step;
                    py += (cy - py) * step;
                }
                for (int k = 0; k < 3; ++k) {
                    const double col = src.at(x, y, k) / 65535.0, a = sum[k] / n / 65535.0;
                    const double gl = std::min(1.0, (col * col + a * a) * 0.707);
                    const double e = col * (1 - c.curve) + (a * (1 - c.glow) + gl * c.glow) * c.curve;
                    // A walk position on the other side of a pixel border
                    // moves one sample by one pixel: 90 levels at most.
                    ASSERT_NEAR(dst.at(x, y, k), e * 65535, 2 + 120.0 / n) << x << "," << y << " length " << length;
                }
            }
    }
}

// The centre is held inside the picture on both sides: at the right edge it
// is the last column, and one that is not a number is the first.
TEST_F(GeometryWarps, WarpCentreIsHeldInsideThePicture)
{
    const CPicture src = SmoothPicture(kW, kH);
    auto run = [&](float cx, float cy) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 1.0f;
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = cx;
        m_params.p[2][1] = cy;
        SetCurve(&m_params, 3, 1.0f);
        CPicture dst(kW, kH);
        EXPECT_EQ(RunOperator("MP_calcPixelWarp", src, dst, m_params), 0);
        return dst;
    };
    EXPECT_TRUE(run(1.0f, 0.5f) == run((kW - 1.0f) / kW, 0.5f));
    EXPECT_TRUE(run(7.0f, 9.0f) == run((kW - 1.0f) / kW, (kH - 1.0f) / kH));
    EXPECT_TRUE(run(std::numeric_limits<float>::quiet_NaN(), -4.0f) == run(0.0f, 0.0f));
}

TEST_F(GeometryWarps, WaveDistortMovesWithTheAnimationCounter)
{
    const CPicture src = SmoothPicture(kW, kH);
    auto run = [&](float count, float amplitude) {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.7f;
        m_params.p[2][0] = amplitude;
        m_params.p[3][0] = amplitude;
        SetCurve(&m_params, 5, 1.0f);
        // The dispatcher hands the engine's counter to the record.
        const float previous = MP_UI_GetAnimCount();
        MP_UI_SetAnimCount(count);
        CPicture dst(kW, kH);
        EXPECT_EQ(RunOperator("MP_calcPixelWaveDistort", src, dst, m_params), 0);
        MP_UI_SetAnimCount(previous);
        return dst;
    };
    EXPECT_FALSE(run(0.0f, 0.3f) == run(1.0f, 0.3f));
    // Without amplitude only the brightness pattern moves, and it stays
    // within 1.001 .. 1.501 of the picture.
    const CPicture still = run(0.0f, 0.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double ratio = still.at(x, y, c) / static_cast<double>(src.at(x, y, c));
                ASSERT_GE(ratio, 0.999) << x << "," << y;
                ASSERT_LE(ratio, 1.502) << x << "," << y;
            }
}

// Luminance weights that sum to more than 1 (a damaged record) give
// luminances beyond the curve tables: their indexes are held to the last
// entry instead of reading past the table.
TEST_F(GeometryWarps, CurveIndexesStayInTheTableForLuminanceWeightsAboveOne)
{
    const CPicture white = FlatPicture(kW, kH, 65535, 65535, 65535);
    using Entry = int (*)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
    const std::pair<const char *, Entry> entries[] = {{"MP_calcPixelWaveDistort", MP_calcPixelWaveDistort},
                                                      {"MP_calcPixelWarp", MP_calcPixelWarp}};
    for (const auto &[kernel, entry] : entries) {
        OperatorEntry(kernel).active(&m_params);
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator(kernel, white, dst, m_params), 0); // completes the record
        m_params.lumr = m_params.lumg = m_params.lumb = 40.0f;
        ASSERT_EQ(entry(kW, kH, white.data(), dst.data(), 6, 6, &m_params), 0) << kernel;
        // The last entry of a curve at 1 is 1: white stays white.
        EXPECT_TRUE(dst == white) << kernel;
    }
}

// --- mirrors, reflection, kaleidoscope --------------------------------------------------

TEST_F(GeometryWarps, MirrorsTakeTheOtherSideOrKeepTheirPixel)
{
    const CPicture src = SmoothPicture(kW, kH);
    struct Case
    {
        const char *kernel;
        float amount, ax, ay;
        bool vertical;
    };
    const Case cases[] = {
        {"MP_calcPixelHorMirror", 1.0f, 0.5f, 0.5f, false}, {"MP_calcPixelHorMirror", 0.0f, 0.25f, 0.5f, false},
        {"MP_calcPixelHorMirror", 0.75f, 0.75f, 0.5f, false}, {"MP_calcPixelVerMirror", 1.0f, 0.5f, 0.0f, true},
        {"MP_calcPixelVerMirror", 0.0f, 0.5f, 0.5f, true},    {"MP_calcPixelHorMirror", 0.5f, 0.5f, 0.5f, false},
    };
    for (const Case &c : cases) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = c.amount;
        m_params.p[1][0] = c.ax;
        m_params.p[1][1] = c.ay;
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator(c.kernel, src, dst, m_params), 0);
        const double a = 2.0 * c.amount - 1.0;
        const int axis = c.vertical ? static_cast<int>(kH * c.ay) : static_cast<int>(kW * c.ax);
        const int size = c.vertical ? kH : kW;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int pos = c.vertical ? y : x, m = 2 * axis - pos;
                double share = 0;
                if (a < 0 && pos < axis && m < size)
                    share = -a;
                else if (a > 0 && pos > axis && m >= 0)
                    share = a;
                for (int k = 0; k < 3; ++k) {
                    const double mirrored = share > 0 ? (c.vertical ? src.at(x, m, k) : src.at(m, y, k)) : 0;
                    const double e = src.at(x, y, k) * (1 - share) + mirrored * share;
                    ASSERT_NEAR(dst.at(x, y, k), e, 1.0) << c.kernel << " " << x << "," << y;
                }
            }
    }
}

TEST_F(GeometryWarps, ReflectionBelowTheLine)
{
    const CPicture src = SmoothPicture(kW, kH);
    struct Case
    {
        float strength, scale, ripple, line;
    };
    for (const Case c : {Case{0.8f, 0.6f, 0.0f, 0.4f}, {0.8f, 0.3f, 0.7f, 0.5f}, {1.0f, 0.5f, 0.5f, 1.0f},
                         {0.6f, 0.5f, 0.0f, 0.0f}}) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = c.strength;
        m_params.p[1][0] = c.scale;
        m_params.p[2][0] = c.ripple;
        m_params.p[3][1] = c.line;
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator("MP_calcPixelReflection", src, dst, m_params), 0);
        const double s = c.strength, q = 2.0 * c.scale - 0.5, r = c.ripple, t = kH * c.line;
        for (int y = 0; y < kH; ++y) {
            const double u = (y - t) / kH, w = static_cast<double>(y) / kH * kPi;
            const double R = (std::sin(67.73521 * w * r) + std::cos(r * w * 91.56325)) * 0.05 * kH
                             * (std::fabs(t - y) / kH) * r;
            const double ys = std::clamp(t - (3 * u * R / kH + u) * (q + 1) * kH, 0.0, kH - 1.0);
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < 3; ++k) {
                    const double col = src.at(x, y, k);
                    const double e = y < t ? col : col * (1 - s) + (1 - std::sqrt(u)) * s * Bilinear14(src, x, ys, k);
                    // The sample's weights and the mix in floats: a level each.
                    ASSERT_NEAR(dst.at(x, y, k), e, 2) << x << "," << y << " line " << c.line;
                }
        }
    }
}

std::vector<float> g_messages;
void recordMessage(int, float progress) { g_messages.push_back(progress); }

// 3 fold passes at 0, 16 at 1: after each the message (j + 1) 0.8 / N,
// then 0.9 after the black and white point, then 1.
TEST_F(GeometryWarps, KaleidoskopFoldsThreeToSixteenTimesWithItsMessages)
{
    const CPicture src = SmoothPicture(kW, kH);
    const MP_ProgressSink previous = MP_GetProgressSink();
    for (const auto &[slider, folds] : {std::pair{0.0f, 3}, {1.0f, 16}}) {
        OperatorEntry("MP_calcPixelKaleidoskop").active(&m_params);
        m_params.p[0][0] = slider;
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator("MP_calcPixelKaleidoskop", src, dst, m_params), 0); // completes the record
        g_messages.clear();
        MP_SetProgressSink(recordMessage);
        ASSERT_EQ(MP_UI_executeKernel("MP_calcPixelKaleidoskop", kW, kH, src.data(), dst.data(), 6, 6, &m_params, 0,
                                      0.0f, 1.0f),
                  0);
        MP_SetProgressSink(previous);
        ASSERT_GE(g_messages.size(), static_cast<size_t>(folds + 2));
        for (int j = 0; j < folds; ++j)
            EXPECT_FLOAT_EQ(g_messages[j], (j + 1) * 0.8f / folds) << "fold " << j << " of " << folds;
        EXPECT_NE(std::find(g_messages.begin() + folds, g_messages.end(), 0.9f), g_messages.end());
        EXPECT_FLOAT_EQ(g_messages.back(), 1.0f);
    }
}

// --- progress -----------------------------------------------------------------------------

// One thread and 1280 rows: 20 blocks of 64 rows. The coordinate warps, the
// mirrors, the frame and the chromatic zoom report after blocks 0, 8 and 16
// (rows 64, 576 and 1088), the wave distortion after every fourth block, the
// ray warp and the RAW geometry's resampling after every block. The
// reflection's 20 blocks are column blocks of a 4 wide picture: blocks 0, 8
// and 16 end at columns int(0.2), int(1.8) and int(3.4) of 4.
TEST_F(GeometryWarps, ProgressFollowsEachOperatorsCadence)
{
    const std::vector<float> eighth = {64 / 1280.0f, 576 / 1280.0f, 1088 / 1280.0f};
    const std::vector<float> fourth = {64 / 1280.0f, 320 / 1280.0f, 576 / 1280.0f, 832 / 1280.0f, 1088 / 1280.0f};
    std::vector<float> every;
    for (int k = 1; k <= 20; ++k)
        every.push_back(k * 64 / 1280.0f);
    const std::vector<float> columns = {0.0f, 0.25f, 0.75f};
    const struct
    {
        const char *kernel;
        const std::vector<float> &messages;
    } cases[] = {
        {"MP_calcPixelRotate", eighth},     {"MP_calcPixelHorizon", eighth},        {"MP_calcPixelTwirl", eighth},
        {"MP_calcPixelMagnet", eighth},     {"MP_calcPixelAirbag", eighth},         {"MP_calcPixelPerspective", eighth},
        {"MP_calcPixelTrapez", eighth},     {"MP_calcPixelHorMirror", eighth},      {"MP_calcPixelVerMirror", eighth},
        {"MP_calcPixelAddFrame", eighth},   {"MP_calcPixelChromaticZoom", eighth},  {"MP_calcPixelWarp", every},
        {"MP_calcPixelWaveDistort", fourth}, {"MP_calcPixelRAWGeometry", every},    {"MP_calcPixelReflection", columns},
    };
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    for (const auto &k : cases) {
        OperatorEntry(k.kernel).active(&m_params);
        if (std::string(k.kernel) == "MP_calcPixelRAWGeometry")
            m_params.p[8][0] = 0.0f; // the fit off: its trials report nothing anyway
        CPicture dst(4, 1280);
        EXPECT_EQ(RunRecordingProgress(k.kernel, src, dst, m_params), 0);
        const std::vector<float> &progress = RecordedProgress();
        ASSERT_EQ(progress.size(), k.messages.size()) << k.kernel;
        for (size_t i = 0; i < progress.size(); ++i)
            EXPECT_FLOAT_EQ(progress[i], k.messages[i]) << k.kernel << " message " << i;
    }
}

// --- RAW geometry and chromatic zoom --------------------------------------------------------

void RawNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    for (int row : {0, 1, 2, 3, 5})
        p->p[row][0] = 0.5f;
    p->p[6][0] = p->p[6][1] = 0.5f;
    p->p[7][0] = p->p[7][1] = 0.5f;
    for (int i = 0; i < 4; ++i)
        p->p[9][i] = 0.5f;
}

TEST_F(GeometryWarps, RawGeometryFollowsItsMapping)
{
    RawNeutral(&m_params);
    const float rows[] = {0.7f, 0.6f, 0.45f, 0.8f, 0.1f, 0.6f};
    for (int i = 0; i < 6; ++i)
        m_params.p[i][0] = rows[i];
    m_params.p[6][0] = 0.55f;
    m_params.p[6][1] = 0.45f;
    const float keys[4] = {0.7f, 0.4f, 0.6f, 0.45f};
    for (int i = 0; i < 4; ++i)
        m_params.p[9][i] = keys[i];
    const double W = kW, H = kH, cx = W / 2, cy = H / 2, k = rows[0];
    const double strength = 9.5 * std::pow(2 * std::fabs(k - 0.5), 0.125), ld = 10 - strength;
    const double F = 1 / (std::pow(2 * std::fabs(k - 0.5), 4) * 0.4 + 1), E = k > 0.5 ? 1 / F : F;
    const double pv = rows[1] - 0.5, ph = rows[2] - 0.5, rot = ((rows[3] - 0.5) / -18.0 + 0.75) * 2 * kPi;
    const double z = rows[4] + 1.0, as = (rows[5] - 0.5) * 0.4, hx = 0.05 * 0.4, hy = -0.05 * 0.4;
    const double key[4] = {(0.5 - keys[0]) * 2, (0.5 - keys[1]) * 2, (0.5 - keys[2]) * 2, (0.5 - keys[3]) * 2};
    ExpectModel(
        "MP_calcPixelRAWGeometry", m_params,
        [&](double x, double y, int, double &xs, double &ys) {
            const double R0 = std::min(W, H), rn = std::sqrt(std::pow((x - cx) / R0, 2) + std::pow((y - cy) / R0, 2) + ld * ld);
            const double f = (k > 0.5 ? ld / rn : rn / ld) * E;
            double x1 = (x - W / 2) * f + W / 2, y1 = (y - H / 2) * f + H / 2;
            const double X = std::log(pv / H * (y1 - cy) + 1);
            x1 -= (x1 - cx) * X;
            const double Y = std::log(ph / W * (x1 - cx) + 1);
            y1 -= (y1 - cy) * X;
            const double dy = y1 - (y1 - cy) * Y - cy, dx = x1 - (x1 - cx) * Y - cx;
            const double a = std::atan2(dy, dx) + rot, r = 0.9995 / z * std::hypot(dx, dy);
            double X0 = cx - std::sin(a) * r, Y0 = cy + std::cos(a) * r;
            KeystoneD(key, W, H, X0, Y0);
            xs = (X0 - cx) / (1 + as) + cx - hx * W;
            ys = (Y0 - cy) * (1 + as) + cy - hy * H;
            return true;
        },
        W - 1, H - 1, 2);
}

// Neutral rows with the fit on: the trials close in on 0.9995 from above and
// end within 5 / 2^18 of it; turned by 10 degrees the fitted zoom enlarges
// and no corner is black.
TEST_F(GeometryWarps, RawGeometryFitClosesInOnTheBorder)
{
    RawNeutral(&m_params);
    m_params.p[8][0] = 1.0f;
    for (const auto &[w, h] : {std::pair{kW, kH}, {300, 200}}) {
        const float zoom = MP_RAWGeometryFittedZoom(w, h, &m_params);
        EXPECT_GT(zoom, 0.9995f) << w << "x" << h;
        EXPECT_LE(zoom, 0.9995f + 5.0f / 262144.0f) << w << "x" << h;
    }
    const CPicture src = FlatPicture(300, 200, 40000, 30000, 20000);
    for (const float turn : {0.0f, 1.0f}) {
        RawNeutral(&m_params);
        m_params.p[8][0] = 1.0f;
        m_params.p[3][0] = turn;
        EXPECT_GT(MP_RAWGeometryFittedZoom(300, 200, &m_params), 1.1f);
        CPicture dst(300, 200);
        ASSERT_EQ(RunOperator("MP_calcPixelRAWGeometry", src, dst, m_params), 0);
        EXPECT_LE(MaxDifference(dst, src), 1) << "turn " << turn;
    }
}

// The fit on the border directions finds the trials' zoom bit for bit: on
// settings from neutral to every control set, on sizes from one pixel to the
// preview's, on 1, 3 and 8 threads; with one float too few of room it
// declines and leaves the zoom alone.
TEST_F(GeometryWarps, RawGeometryFitOnTheBorderDirectionsFindsTheTrialsZoom)
{
    struct Case
    {
        const char *name;
        float rows[6];
        float shift[2];
        float keys[4];
    };
    const Case cases[] = {
        {"neutral", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"barrel, turned", {0.6f, 0.5f, 0.55f, 0.6f, 0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"pincushion, everything", {0.3f, 0.35f, 0.7f, 0.45f, 0.05f, 0.6f}, {0.55f, 0.45f}, {0.6f, 0.4f, 0.55f, 0.45f}},
        {"strong lens, keystones", {0.95f, 0.2f, 0.8f, 0.1f, 0.3f, 0.3f}, {0.3f, 0.7f}, {0.9f, 0.1f, 0.2f, 0.8f}},
        {"lens only", {0.02f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    const std::pair<unsigned, unsigned> sizes[] = {{1, 1}, {9, 1}, {1, 9}, {2, 33}, {11, 3}, {300, 200}, {1224, 816}};
    const int threads = MP_UI_GetIdealThreadCount();
    for (const Case &c : cases) {
        RawNeutral(&m_params);
        for (int i = 0; i < 6; ++i)
            m_params.p[i][0] = c.rows[i];
        m_params.p[6][0] = c.shift[0];
        m_params.p[6][1] = c.shift[1];
        for (int i = 0; i < 4; ++i)
            m_params.p[9][i] = c.keys[i];
        m_params.p[8][0] = 1.0f;
        for (const auto &[w, h] : sizes) {
            const size_t n = MP_RAWGeometryBorderPixels(w, h);
            ASSERT_EQ(n, h == 1 ? w : 2 * w + (h - 2) * std::min(w, 2u)) << w << "x" << h;
            std::vector<float> room(3 * n);
            const float trials = MP_RAWGeometryFittedZoom(w, h, &m_params);
            for (const int t : {1, 3, 8}) {
                MP_UI_SetIdealThreadCount(t);
                float zoom = -1.0f;
                ASSERT_TRUE(MP_RAWGeometryFitOnBorder(w, h, &m_params, room.data(), room.size() * sizeof(float), &zoom));
                EXPECT_EQ(std::bit_cast<uint32_t>(zoom), std::bit_cast<uint32_t>(trials))
                    << c.name << ", " << w << "x" << h << ", " << t << " threads: " << zoom << " vs " << trials;
                float untouched = -1.0f;
                EXPECT_FALSE(MP_RAWGeometryFitOnBorder(w, h, &m_params, room.data(),
                                                       room.size() * sizeof(float) - 1, &untouched));
                EXPECT_EQ(untouched, -1.0f);
            }
            MP_UI_SetIdealThreadCount(threads);
        }
    }
}

// The fit's border directions, computed eight at a time, are the one-pixel
// directions to the bit: every border pixel of narrow pictures and the
// preview's size, with the trig lanes on and off.
TEST_F(GeometryWarps, RawGeometryBorderDirectionsAreTheOnePixelDirections)
{
    struct Case
    {
        const char *name;
        float rows[6];
        float centre[2];
    };
    const Case cases[] = {
        {"barrel, turned", {0.6f, 0.5f, 0.55f, 0.6f, 0.0f, 0.5f}, {0.5f, 0.5f}},
        {"no lens, both perspectives", {0.5f, 0.35f, 0.7f, 0.45f, 0.0f, 0.5f}, {0.4f, 0.6f}},
        {"strong pincushion, corner", {0.97f, 0.2f, 0.8f, 1.0f, 0.0f, 0.5f}, {0.0f, 1.0f}},
        {"turn only, on a pixel", {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f}, {0.5f, 0.5f}},
    };
    const std::pair<unsigned, unsigned> sizes[] = {{1, 1}, {9, 1}, {1, 9}, {2, 33}, {11, 3}, {67, 45}, {1224, 816}};
    for (const Case &c : cases) {
        RawNeutral(&m_params);
        for (int i = 0; i < 6; ++i)
            m_params.p[i][0] = c.rows[i];
        m_params.p[7][0] = c.centre[0];
        m_params.p[7][1] = c.centre[1];
        m_params.p[8][0] = 1.0f;
        for (const auto &[w, h] : sizes) {
            const size_t n = MP_RAWGeometryBorderPixels(w, h);
            SWarpMapping m;
            MP_RAWGeometryMapping(&m_params, static_cast<float>(w), static_cast<float>(h), 0.0f, &m);
            for (const bool lanes : {true, false}) {
                MP_SetTrigLanes(lanes);
                std::vector<float> room(3 * n, -9.0f);
                float zoom = -1.0f;
                ASSERT_TRUE(MP_RAWGeometryFitOnBorder(w, h, &m_params, room.data(), room.size() * sizeof(float), &zoom));
                size_t i = 0;
                const auto check = [&](unsigned x, unsigned y) {
                    float sine, cosine, distance;
                    MP_RAWGeometryDirection(m, static_cast<float>(w), static_cast<float>(h), static_cast<float>(x),
                                            static_cast<float>(y), &sine, &cosine, &distance);
                    EXPECT_EQ(std::bit_cast<uint32_t>(room[i]), std::bit_cast<uint32_t>(sine));
                    EXPECT_EQ(std::bit_cast<uint32_t>(room[n + i]), std::bit_cast<uint32_t>(cosine));
                    EXPECT_EQ(std::bit_cast<uint32_t>(room[2 * n + i]), std::bit_cast<uint32_t>(distance))
                        << c.name << ", " << w << "x" << h << ", pixel " << x << ", " << y << (lanes ? "" : ", library");
                    ++i;
                };
                for (unsigned x = 0; x < w; ++x)
                    check(x, 0);
                if (h > 1) {
                    for (unsigned x = 0; x < w; ++x)
                        check(x, h - 1);
                    for (unsigned y = 1; y + 1 < h; ++y) {
                        check(0, y);
                        if (w > 1)
                            check(w - 1, y);
                    }
                }
                EXPECT_EQ(i, n);
            }
            MP_SetTrigLanes(true);
        }
    }
}

// The span's arc tangents, sines and cosines come from lanes that copy the C
// library; with the lanes forbidden every value comes from the library
// itself, and the pictures must be the same to the bit: lens or none, turns
// to both ends, the centre on a pixel (offsets exactly 0) and in a corner,
// narrow pictures and the preview's size, one and several threads.
TEST_F(GeometryWarps, RawGeometryIsTheSameWithTheTrigLanesOnAndOff)
{
    struct Case
    {
        const char *name;
        float rows[6];
        float centre[2];
        float fit;
    };
    const Case cases[] = {
        {"barrel, turned, fit", {0.6f, 0.5f, 0.55f, 0.6f, 0.0f, 0.5f}, {0.5f, 0.5f}, 1.0f},
        {"turn only", {0.5f, 0.5f, 0.5f, 0.62f, 0.0f, 0.5f}, {0.5f, 0.5f}, 0.0f},
        {"strong barrel, far turn, corner", {0.02f, 0.2f, 0.85f, 1.0f, 0.1f, 0.4f}, {0.0f, 1.0f}, 1.0f},
        {"pincushion, turned back, corner", {0.95f, 0.7f, 0.3f, 0.0f, 0.0f, 0.6f}, {1.0f, 0.0f}, 0.0f},
    };
    const std::pair<int, int> sizes[] = {{1, 9}, {7, 5}, {67, 45}, {300, 200}, {1224, 816}};
    const int threads = MP_UI_GetIdealThreadCount();
    for (const Case &c : cases) {
        RawNeutral(&m_params);
        for (int i = 0; i < 6; ++i)
            m_params.p[i][0] = c.rows[i];
        m_params.p[7][0] = c.centre[0];
        m_params.p[7][1] = c.centre[1];
        m_params.p[8][0] = c.fit;
        for (const auto &[w, h] : sizes) {
            const CPicture src = PhotoLikePicture(w, h);
            for (const int t : {1, 8}) {
                MP_UI_SetIdealThreadCount(t);
                uint64_t sums[2] = {};
                for (const bool lanes : {true, false}) {
                    MP_SetTrigLanes(lanes);
                    CPicture dst(w, h);
                    ASSERT_EQ(RunOperator("MP_calcPixelRAWGeometry", src, dst, m_params), 0);
                    sums[lanes ? 0 : 1] = PictureChecksum(dst);
                }
                MP_SetTrigLanes(true);
                EXPECT_EQ(sums[0], sums[1]) << c.name << ", " << w << "x" << h << ", " << t << " threads";
            }
        }
    }
    MP_UI_SetIdealThreadCount(threads);
}

// Each channel read from its own radially scaled position, all shrunk by the
// common zoom Z = 1 + 0.015 v; a channel whose position falls outside is 0.
TEST_F(GeometryWarps, ChromaticZoomScalesEachChannel)
{
    struct Case
    {
        float green, blue, red, cx, cy;
    };
    for (const Case c : {Case{0.5f, 0.5f, 1.0f, 0.5f, 0.5f}, {0.2f, 0.9f, 0.0f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}) {
        SetOperatorDefaults(&m_params, 5);
        m_params.p[0][0] = c.green;
        m_params.p[1][0] = c.blue;
        m_params.p[2][0] = c.red;
        m_params.p[4][0] = c.cx;
        m_params.p[4][1] = c.cy;
        const CPicture src = SmoothPicture(kW, kH);
        CPicture dst(kW, kH);
        ASSERT_EQ(RunOperator("MP_calcPixelChromaticZoom", src, dst, m_params), 0);
        const float values[3] = {c.red, c.green, c.blue};
        double v = 0;
        for (const float p : values)
            if (p > 0.5f)
                v = std::max(v, std::pow(2 * (p - 0.5), 2));
        const double Z = 1 + 0.015 * v, cx = kW * c.cx, cy = kH * c.cy, diag = std::hypot(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < 3; ++k) {
                    const double d = values[k] - 0.5, zc = (d > 0 ? 1 : d < 0 ? -1 : 0) * d * d * 0.1;
                    const double scale = std::hypot(x - cx, y - cy) / diag * zc + 1;
                    const double xc = (x - cx) * scale / Z + cx, yc = (y - cy) * scale / Z + cy;
                    const bool inside = xc >= 0 && xc < kW && yc >= 0 && yc < kH;
                    // The sample goes through a float: one level more.
                    ASSERT_NEAR(dst.at(x, y, k), inside ? Bilinear14(src, xc, yc, k) : 0, 2) << x << "," << y;
                }
    }
}

} // namespace
