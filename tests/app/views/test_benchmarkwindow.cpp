// The benchmark window driven frame by frame: an injected clock chooses each
// frame's time and a recording runner stands in for the operators and takes
// 10 ms of the clock per frame. Phase boundaries, operator records, marks and
// stars, the pan, the needle, the report and a wrong benchmark picture.

#include "app/views/orvbenchmarkwindow.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_params.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// What an operator call saw: its name, its record and the engine settings.
struct SCall
{
    std::string name;
    // A copy of the record, so that a later call cannot change what an earlier one is checked
    // against.
    std::shared_ptr<MP_Params> params;
    float quality;
    float sampleRate;
    float exponent;
    int adaptiveMode;
    int timingOutput;
};

// The engine settings a frame changes, set to values a frame never uses and
// put back after each test.
class EngineSettings
{
public:
    EngineSettings()
        : m_fQuality(MP_UI_GetCalculationQuality()), m_fRate(MP_UI_GetKernelSampleRate()),
          m_fExponent(MP_UI_GetKernelExponent()), m_iAdaptive(MP_UI_GetAdaptiveLumPerPixelMode()),
          m_iTiming(MP_UI_GetShowExecuteKernelOutput())
    {
    }
    // Tests declare this object before their Bench, so it is destroyed after the window. Being a
    // destructor, it also runs when an ASSERT leaves the test early.
    ~EngineSettings()
    {
        MP_UI_SetCalculationQuality(m_fQuality);
        MP_UI_SetKernelSampleRate(m_fRate);
        MP_UI_SetKernelExponent(m_fExponent);
        MP_UI_SetAdaptiveLumPerPixelMode(m_iAdaptive);
        MP_UI_SetShowExecuteKernelOutput(m_iTiming);
    }

private:
    float m_fQuality, m_fRate, m_fExponent;
    int m_iAdaptive, m_iTiming;
};

// Wraps a window whose clock and operators belong to the test. FrameAt() sets the clock and runs
// one calcView(); the runner moves the clock on and records the call in calls, which the tests
// then inspect.
class Bench
{
public:
    // Both hooks capture this, so a Bench must stay where it was built; a copy or a move would
    // leave the window calling into the old object. They are installed before show(), because
    // showing starts the measurement.
    explicit Bench(const QString &picturePath = QString())
    {
        if (!picturePath.isEmpty())
            window.SetPicturePath(picturePath);
        window.SetClock([this] { return m_dNow; });
        window.SetKernelRunner([this](const char *name, uint16_t *, MP_Params *p) {
            // The first operator of a frame takes the whole frame time and the others take none. A
            // frame with four operators therefore lasts 10 ms, just like a frame with one.
            if (m_bFrameStarted) {
                m_dNow += frameTime;
                m_bFrameStarted = false;
            }
            // The settings are read during the call, since the frame puts the user's values back
            // before calcView() returns.
            calls.push_back({name, std::make_shared<MP_Params>(*p), MP_UI_GetCalculationQuality(),
                             MP_UI_GetKernelSampleRate(), MP_UI_GetKernelExponent(),
                             MP_UI_GetAdaptiveLumPerPixelMode(), MP_UI_GetShowExecuteKernelOutput()});
            return 0;
        });
        // The measurement starts at clock 1000; its first frame (t = 0) runs
        // nothing. Only the test drives frames: no event loop runs here.
        m_dNow = kStart;
        window.show();
        // Drops whatever show() may have recorded, so the list starts with the first FrameAt().
        calls.clear();
    }

    // One frame at elapsed time t.
    void FrameAt(double t)
    {
        // The time is absolute, not added to the previous frame: after FrameAt(100) the clock
        // reads 1110, and FrameAt(7600) sets it to 8600.
        m_dNow = kStart + t;
        // Must be set before calcView(); otherwise the runner would not move the clock and the
        // frame would measure 0 ms.
        m_bFrameStarted = true;
        window.calcView();
    }

    // Lists the calls in the order they were made, over as many frames as have run since calls was
    // last cleared.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SCall &call : calls)
            names.push_back(call.name);
        return names;
    }

    // Adds up the counted frames of the families. Boundary frames and the show phase belong to no
    // family and do not appear in the sum.
    float TotalFrames() const
    {
        float frames = 0.0f;
        for (int k = 0; k < OrvBenchmarkWindow::kFamilies; ++k)
            frames += window.FamilyFrames(k);
        return frames;
    }

    // A start other than zero exposes code that takes the raw clock for elapsed time.
    static constexpr double kStart = 1000.0;
    OrvBenchmarkWindow window;
    std::vector<SCall> calls;
    // Milliseconds per frame. A test may change it between frames, as the pan test does to get a
    // very small step.
    double frameTime = 10.0;

private:
    double m_dNow = 0.0;
    bool m_bFrameStarted = false;
};

int Count(const QString &text, const QString &piece)
{
    return static_cast<int>(text.count(piece));
}

// A picture whose pixel (x, y) is (x mod 256, y mod 256, x / 256).
QImage CodedPicture(int width, int height)
{
    // Blue carries the 256-column block, so columns that share a red value differ: column 600 is
    // stored as red 88 and blue 2.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, x / 256));
    return picture;
}

TEST(BenchmarkWindow, PhasesRunTheirOperatorsAndBoundariesRunAndCountNothing)
{
    EngineSettings keep;
    using V = std::vector<std::string>;
    // The lists are compared as ordered vectors, so running the right operators in the wrong order
    // fails too.
    const V sharpen = {"MP_calcPixelKernelSharpen"};
    const V haze = {"MP_calcPixelWeighedBW", "MP_calcPixelLightShadow"};
    const V brilliance = {"MP_calcPixelWeighedBW", "MP_calcPixelHistogramEqualize"};
    const V portrait = {"MP_calcPixelGradientSharpen"};
    const V optimise = {"MP_calcPixelWeighedBW", "MP_calcPixelLightShadow", "MP_calcPixelLocalContrast",
                        "MP_calcPixelHDLumSharpen"};
    const V show = {"MP_calcPixelRotate", "MP_calcPixelWarp"};
    const struct
    {
        // The five measured phases last 7500 ms each and end at 37500. Times exactly on a multiple
        // of 7500 run nothing, and neither does a clock that lies before the start.
        double t;
        V kernels;
        int family; // counted family, -1 none
    } cases[] = {
        {-5.0, {}, -1},         {0.0, {}, -1},         {0.5, sharpen, 0},      {7499.0, sharpen, 0},
        {7500.0, {}, -1},       {7501.0, haze, 1},     {15000.0, {}, -1},      {15001.0, brilliance, 2},
        {22500.0, {}, -1},      {22501.0, portrait, 3}, {30000.0, {}, -1},     {30001.0, optimise, 4},
        {37499.0, optimise, 4}, {37500.0, {}, -1},     {37500.5, show, -1},    {200000.0, show, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        // A new window for each row, so the counters below hold the result of a single frame.
        Bench bench;
        bench.FrameAt(c.t);
        EXPECT_EQ(bench.Names(), c.kernels);
        // Elapsed time is taken at the start of the frame: for the row 0.5 it stays 0.5 and does
        // not become 10.5 after the operator.
        EXPECT_DOUBLE_EQ(bench.window.ElapsedTime(), c.t);
        for (int k = 0; k < OrvBenchmarkWindow::kFamilies; ++k) {
            // The counted family has one frame of 10 ms, the runner's single clock step; the other
            // families must stay at zero.
            EXPECT_EQ(bench.window.FamilyFrames(k), k == c.family ? 1.0f : 0.0f) << k;
            EXPECT_EQ(bench.window.FamilyTime(k), k == c.family ? 10.0f : 0.0f) << k;
        }
    }
}

TEST(BenchmarkWindow, OperatorRecordsAndEngineSettingsOfAFrame)
{
    EngineSettings keep;
    // The user's values differ from those the frame is expected to use, for instance 0.8 against
    // 0.25 for the quality, so a setting that was not switched or not restored shows up.
    MP_UI_SetCalculationQuality(0.8f);
    MP_UI_SetKernelSampleRate(0.9f);
    MP_UI_SetKernelExponent(2.0f);
    MP_UI_SetAdaptiveLumPerPixelMode(3);
    MP_UI_SetShowExecuteKernelOutput(1);
    Bench bench;

    const float t = 1000.0f;
    bench.FrameAt(t);
    ASSERT_EQ(bench.calls.size(), 1u);
    const SCall &sharpen = bench.calls[0];
    EXPECT_FLOAT_EQ(sharpen.quality, 0.25f);
    EXPECT_FLOAT_EQ(sharpen.sampleRate, 0.45f);
    EXPECT_FLOAT_EQ(sharpen.exponent, 3.5f);
    EXPECT_EQ(sharpen.adaptiveMode, 0);
    EXPECT_EQ(sharpen.timingOutput, 0);
    const MP_Params &p = *sharpen.params;
    EXPECT_FLOAT_EQ(p.lummin, 0.1f);
    EXPECT_FLOAT_EQ(p.lummax, 0.9f);
    EXPECT_FLOAT_EQ(p.previewscalingfactor, 1.0f);
    EXPECT_FLOAT_EQ(p.kernel_exponent, 3.5f);
    // The expected first column of rows 0 to 6; row 7 and the shape in row 8 are checked
    // separately.
    const float rows[] = {0.25f, 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 0.5f};
    for (int r = 0; r < 7; ++r)
        EXPECT_FLOAT_EQ(p.p[r][0], rows[r]) << r;
    EXPECT_FLOAT_EQ(p.p[7][0], 0.0f);
    EXPECT_FLOAT_EQ(p.p[7][1], 100.0f);
    // The seventh value swings with time: at t = 1000 it is 0.5 + 0.45 * sin(1.5), about 0.949.
    const float shape[8] = {1.0f, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 0.5f + 0.45f * std::sin(0.0015f * t), 0.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p.p[8][i], shape[i]) << i;
    // The entry just behind the eight shape values must still be zero.
    EXPECT_FLOAT_EQ(p.p[8][8], 0.0f);

    // Every setting is the user's again after the frame, the timing output
    // too (it used to stay switched on after a benchmark).
    EXPECT_FLOAT_EQ(MP_UI_GetCalculationQuality(), 0.8f);
    EXPECT_FLOAT_EQ(MP_UI_GetKernelSampleRate(), 0.9f);
    EXPECT_FLOAT_EQ(MP_UI_GetKernelExponent(), 2.0f);
    EXPECT_EQ(MP_UI_GetAdaptiveLumPerPixelMode(), 3);
    EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 1);
    // The same check with the output switched off beforehand. A frame that simply turned it on at
    // the end would pass the check above and fail here.
    MP_UI_SetShowExecuteKernelOutput(0);
    bench.FrameAt(1010.0);
    EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 0);

    // Phase 5: both curves, each call's shape row.
    bench.calls.clear();
    // 31000 lies in the fifth phase. Its four calls are in the order of the optimise list, so
    // index 2 is the local contrast and index 3 the luminance sharpening.
    bench.FrameAt(31000.0);
    ASSERT_EQ(bench.calls.size(), 4u);
    const MP_Params &contrast = *bench.calls[2].params;
    // Six points stored as x, y pairs with y equal to x, from (0, 0) to (1, 1).
    const float identity[12] = {0, 0, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f, 1, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(contrast.p[2][i], identity[i]) << i;
    EXPECT_FLOAT_EQ(contrast.p[0][0], 0.2f);
    EXPECT_FLOAT_EQ(contrast.p[1][0], 0.875f);
    EXPECT_FLOAT_EQ(contrast.p[4][0], 1.0f);
    const MP_Params &lum = *bench.calls[3].params;
    // Even entries are the same x positions as in the identity curve; odd entries are y and are 1
    // throughout, which makes a flat line at the top.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(lum.p[2][i], i % 2 ? 1.0f : identity[i]) << i;
    EXPECT_FLOAT_EQ(lum.p[1][0], 0.223f);
    const MP_Params &bw = *bench.calls[0].params;
    EXPECT_FLOAT_EQ(bw.p[0][0], 0.1875f);
    EXPECT_FLOAT_EQ(bw.p[1][1], 75.0f);
    EXPECT_FLOAT_EQ(bw.p[2][1], 0.25f);

    // The show phase: no region shape, row 5 cleared.
    bench.calls.clear();
    const float s = 40000.0f;
    bench.FrameAt(s);
    ASSERT_EQ(bench.calls.size(), 2u);
    const MP_Params &rotate = *bench.calls[0].params;
    // The swing uses the full elapsed time, not the time since the show phase began: sin(0.00031 *
    // 40000) is about -0.166, which gives about 0.492. The pan in this phase counts from 37500
    // instead.
    EXPECT_FLOAT_EQ(rotate.p[1][0], 0.5f + 0.05f * std::sin(0.00031f * s));
    EXPECT_FLOAT_EQ(rotate.p[2][0], 0.3f + 0.1f * std::sin(0.00043f * s));
    EXPECT_FLOAT_EQ(rotate.p[3][0], 0.5f);
    EXPECT_FLOAT_EQ(rotate.p[3][1], 0.5f);
    const MP_Params &warp = *bench.calls[1].params;
    EXPECT_FLOAT_EQ(warp.p[0][0], 0.4f);
    EXPECT_FLOAT_EQ(warp.p[2][0], 0.5f + 0.35f * std::sin(0.00051f * s));
    EXPECT_FLOAT_EQ(warp.p[2][1], 0.5f + 0.35f * std::cos(0.00063f * s));
    for (const MP_Params *record : {&rotate, &warp}) {
        // ASSERT stops at the first entry that is not zero instead of reporting the rest of the
        // row one by one.
        for (int i = 0; i < MP_MAX_PARAMETERSETS; ++i)
            ASSERT_EQ(record->p[5][i], 0.0f) << i;
    }
}

TEST(BenchmarkWindow, TenMillisecondFramesScoreAbout8925WithThreeAndThreeQuarterStars)
{
    EngineSettings keep;
    Bench bench;
    // The times 50, 150 up to 37450 make 375 frames, 75 for each of the five families, and none
    // falls on a phase boundary.
    for (double t = 50.0; t < 37500.0; t += 100.0)
        bench.FrameAt(t);
    EXPECT_EQ(bench.TotalFrames(), 375.0f);
    // The result line must not appear while the last family is still being measured.
    EXPECT_EQ(Count(bench.window.ReportText(), QStringLiteral("Ihr Ergebnis")), 0);
    // 75 frames of 10 ms are 750 ms, so this is the speed at 100 frames per second.
    EXPECT_NEAR(OrvBenchmarkWindow::FamilySpeed(75.0f, 750.0f), 67.102f, 0.01f);

    // The first frame after 37500 belongs to the show phase. It adds to no family but brings the
    // final result into the report.
    bench.FrameAt(37600.0);
    const QString report = bench.window.ReportText();
    std::array<float, OrvBenchmarkWindow::kFamilies> speeds{};
    // The score is calculated again from the window's own counters and compared with the rounded
    // number printed in the report, 8925.7 against 8926.
    for (int k = 0; k < OrvBenchmarkWindow::kFamilies; ++k)
        speeds[size_t(k)] = OrvBenchmarkWindow::FamilySpeed(bench.window.FamilyFrames(k), bench.window.FamilyTime(k));
    EXPECT_NEAR(OrvBenchmarkWindow::Score(speeds), 8925.7f, 1.0f);
    EXPECT_TRUE(report.contains(QStringLiteral("  8926  "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(" (3.75/5)")));
    EXPECT_EQ(Count(report, QStringLiteral(" 67.10 ")), 5);
    // 3.75 stars are drawn as three full ones, one of three quarters and one empty, five pictures
    // in total.
    EXPECT_EQ(Count(report, QStringLiteral(":images/Star100.png")), 3);
    EXPECT_EQ(Count(report, QStringLiteral(":images/Star075.png")), 1);
    EXPECT_EQ(Count(report, QStringLiteral(":images/Star000.png")), 1);
    // No family is being measured any more: nothing is dark red.
    EXPECT_EQ(Count(report, QStringLiteral("#4f0f0f")), 0);
}

TEST(BenchmarkWindow, StarsByScore)
{
    const struct
    {
        float score;
        // One digit per star from left to right: "44430" is three full stars, one with three
        // quarters and an empty one, 3.75 in the text.
        const char *stars; // 0 to 4 quarters per star
        const char *text;
    } cases[] = {
        {0.0f, "40000", " (1/5)"},       {999.9f, "40000", " (1/5)"},      {1000.0f, "41000", " (1.25/5)"},
        {2199.0f, "43000", " (1.75/5)"}, {2200.0f, "44000", " (2/5)"},     {8925.0f, "44430", " (3.75/5)"},
        {9800.0f, "44440", " (4/5)"},    {15999.0f, "44443", " (4.75/5)"}, {16000.0f, "44444", " (5/5)"},
        {1e9f, "44444", " (5/5)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.score);
        QString expected;
        // The digit becomes the percentage in the picture's name, padded to three places: '3'
        // gives 3 * 25 = 75 and so "Star075.png".
        for (const char *q = c.stars; *q; ++q)
            expected += QStringLiteral("<img src=\":images/Star%1.png\">")
                            .arg((*q - '0') * 25, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(OrvBenchmarkWindow::StarLine(c.score), expected + QLatin1String(c.text));
    }
}

TEST(BenchmarkWindow, NeedleAngleColourAndSmoothing)
{
    const struct
    {
        float frameTime;
        // Written as frames per second: 1 gives -96.9 degrees, 35.6 the middle of the dial and
        // 1342 its right end at 120.
        float angle;
    } angles[] = {{1000.0f, -96.9f}, {1000.0f / 35.6f, 0.0f}, {1000.0f / 1342.0f, 120.0f}};
    for (const auto &a : angles)
        EXPECT_NEAR(benchmarkQLabel::TargetAngle(a.frameTime), a.angle, 0.1f) << a.frameTime;

    const struct
    {
        float angle;
        // Red turns to yellow from -120 to 0, then yellow to green up to 120. Halfway, at -60,
        // green is 127, the whole part of 255 / 2. An angle below the dial and one that is not a
        // number both give plain red.
        QColor colour;
    } colours[] = {{-130.0f, QColor(255, 0, 0)},  {-120.0f, QColor(255, 0, 0)},   {-60.0f, QColor(255, 127, 0)},
                   {0.0f, QColor(255, 255, 0)},   {60.0f, QColor(127, 255, 0)},   {120.0f, QColor(0, 255, 0)},
                   {std::nanf(""), QColor(255, 0, 0)}};
    for (const auto &c : colours)
        EXPECT_EQ(benchmarkQLabel::NeedleColour(c.angle), c.colour) << c.angle;

    EngineSettings keep;
    Bench bench;
    benchmarkQLabel *label = bench.window.PictureLabel();
    ASSERT_FALSE(label->m_Dial.isNull());
    EXPECT_EQ(label->m_Dial.size(), QSize(63, 63));
    // Parks the needle at -120 so that the smoothing step below starts from a known angle.
    label->ParkNeedle();
    label->m_fFrameTime = 1000.0f;
    // grab() paints the widget at once, without an event loop. The needle covers 7.5 percent of
    // its way: from -120 toward -96.91 that is 1.73 degrees, ending near -118.27.
    label->grab(); // one repaint, one smoothing step
    EXPECT_NEAR(label->m_fTargetAngle, -96.9f, 0.1f);
    EXPECT_NEAR(label->m_fShownAngle, -120.0f + (-96.91f + 120.0f) * 0.075f, 0.01f);

    // A frame hands its time to the needle; the exit button parks it.
    bench.FrameAt(100.0);
    EXPECT_FLOAT_EQ(label->m_fFrameTime, 10.0f);
    label->grab();
    // 10 ms lies between the frame times for 0 and for 120 degrees in the table above, so the
    // second repaint pulls the needle well past -118.
    EXPECT_GT(label->m_fShownAngle, -118.0f);
    bench.window.exitClicked();
    EXPECT_FALSE(bench.window.isVisible());
    EXPECT_EQ(label->m_fShownAngle, -120.0f);
    EXPECT_EQ(label->m_fTargetAngle, -120.0f);
}

TEST(BenchmarkWindow, PanMovesAtLeastOnePixelAndStopsOnTheScene)
{
    EngineSettings keep;
    {
        Bench bench;
        // The pan's share for such a short frame would be 512 * 0.005 * 0.01 = 0.0256 pixels, so
        // the offset of exactly 1 comes from the minimum step.
        bench.frameTime = 0.01;
        bench.FrameAt(8000.0);
        EXPECT_FLOAT_EQ(bench.window.TargetOffset(), 512.0f);
        EXPECT_FLOAT_EQ(bench.window.CurrentOffset(), 1.0f);
    }
    Bench bench;
    float offset = 0.0f;
    // With 10 ms frames a step is 5 percent of the remaining way, 25.6 pixels at first. Below 20
    // remaining pixels that would be less than one, and the minimum step takes over so that the
    // scene is actually reached.
    for (double t = 7600.0; t < 9000.0; t += 10.0) {
        bench.FrameAt(t);
        const float now = bench.window.CurrentOffset();
        ASSERT_LE(now, 512.0f);
        // Until it arrives, the offset must grow by at least one pixel per frame, and the
        // assertion above rules out running past 512.
        ASSERT_TRUE(now == 512.0f || now >= offset + 1.0f) << t;
        offset = now;
    }
    EXPECT_EQ(offset, 512.0f);
    // Back to the first scene when it comes round again is not needed: the
    // next phase pans on to its own scene.
    bench.FrameAt(15500.0);
    EXPECT_FLOAT_EQ(bench.window.TargetOffset(), 1024.0f);
    EXPECT_GT(bench.window.CurrentOffset(), 512.0f);

    // The show phase swings between 2047 and 0 with a period of about 110 s.
    for (const double t : {37500.5, 37500.0 + M_PI / 0.000057, 37500.0 + 2.0 * M_PI / 0.000057}) {
        bench.FrameAt(t);
        // The cosine runs from 1 to -1 and back, so the offset goes from 2047 to 0 and back. At
        // 2047 a 512 pixel wide cut ends at column 2559 and still fits the picture of 2560
        // columns.
        const float expected =
            (0.5f * std::cos(0.000057f * static_cast<float>(t - 37500.0)) + 0.5f) * 2047.0f;
        EXPECT_NEAR(bench.window.CurrentOffset(), expected, 0.5f) << t;
        // The show phase sets the offset directly, so there is no remaining way between target and
        // position.
        EXPECT_EQ(bench.window.TargetOffset(), bench.window.CurrentOffset());
    }
}

TEST(BenchmarkWindow, ReportHeaderDeviceTextDateAndMeasuredFamily)
{
    EngineSettings keep;
    // A default QLocale is a copy of the current default. The default applies to the whole
    // process, so it is put back near the end, together with the thread count, the memory limit
    // and the calculation mode.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const int threads = MP_UI_GetIdealThreadCount();
    const double gpuLimit = MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU);
    const int calcMode = MP_UI_GetCalcMode();
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, 1e9);
    MP_UI_SetIdealThreadCount(6);

    const struct
    {
        const char *device;
        int mode;
        const char *shown;
    } cases[] = {
        {"", MP_CALCMODE_OPENCL_GPU, "Linux (x64 Client) - 6 logical cores<br/>"},
        {"OpenCL C 1.2", MP_CALCMODE_CPU, "Linux (x64 Client) - 6 logical cores<br/>"},
        {"OpenCL C 1.2", MP_CALCMODE_OPENCL_GPU, "Linux (x64 Client) - OpenCL C 1.2<br/>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        Bench bench;
        // The hooks are replaced after the window was shown, so SetText() has to be called to
        // build the report from them.
        bench.window.m_fnOSDescription = [] { return QStringLiteral("Linux (x64 Client)"); };
        bench.window.m_fnOpenCLDescription = [&c] { return QString::fromLatin1(c.device); };
        MP_UI_SetCalcMode(c.mode);
        bench.window.SetText();
        const QString report = bench.window.ReportText();
        EXPECT_TRUE(report.contains(QLatin1String(c.shown))) << report.toStdString();
        EXPECT_TRUE(report.startsWith(QStringLiteral("<center><font size=\"4\"><u>")));
        // The month in the user's language.
        const QString month = QLocale().toString(QDate::currentDate(), QStringLiteral("MMMM"));
        EXPECT_TRUE(report.contains(QStringLiteral(".") + month + QStringLiteral(" "))) << month.toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("</font></center>")));
    }
    // The English report writes the date the English way.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    {
        Bench bench;
        bench.window.SetText();
        const QString report = bench.window.ReportText();
        const QString date = QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
        EXPECT_TRUE(report.contains(date)) << report.toStdString();
        const QString month = QLocale().toString(QDate::currentDate(), QStringLiteral("MMMM"));
        // The dot before the month belongs to the German form and must not turn up in the English
        // one.
        EXPECT_FALSE(report.contains(QStringLiteral(".") + month)) << report.toStdString();
    }
    MP_UI_SetCalcMode(calcMode);
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, gpuLimit);
    MP_UI_SetIdealThreadCount(threads);
    QLocale::setDefault(previous);

    // The family being measured is dark red; one whose phase has passed keeps
    // its speed in the normal colour.
    Bench bench;
    // One frame of 10 ms has the same rate as 75 frames in 750 ms, hence the 67.10 already after
    // the first frame.
    bench.FrameAt(100.0);
    const QString first = bench.window.ReportText();
    EXPECT_TRUE(first.contains(QStringLiteral("Verwacklung/Unschärfe</b><br/><font color=\"#4f0f0f\"> 67.10 ")))
        << first.toStdString();
    bench.FrameAt(7600.0);
    const QString second = bench.window.ReportText();
    EXPECT_TRUE(second.contains(QStringLiteral("Verwacklung/Unschärfe</b><br/> 67.10 ")));
    EXPECT_TRUE(second.contains(QStringLiteral("Dunst reduzieren</b><br/><font color=\"#4f0f0f\">")));
    // The colour moves along with the phase: exactly one family carries it, the second one now.
    EXPECT_EQ(Count(second, QStringLiteral("#4f0f0f")), 1);
    // The browser shows what was built.
    EXPECT_TRUE(bench.window.ReportBrowser()->toPlainText().contains(QStringLiteral("Dunst reduzieren")));
}

// Links in the report go to the system's browser only for web addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    // Called by its name through Qt's meta-object system, which is why it has to be a slot and why
    // the class needs Q_OBJECT and the moc include at the end.
    void Open(const QUrl &url) { urls.push_back(url); }
};

TEST(BenchmarkWindow, ReportOpensOnlyWebLinks)
{
    EngineSettings keep;
    Bench bench;
    UrlRecorder recorder;
    // The handler is registered for the unwanted schemes as well, so a link passed on by mistake
    // lands in the recorder instead of opening a program on the test machine.
    const char *const schemes[] = {"http", "https", "file", "mailto", "ftp"};
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");
    const char *const links[] = {"file:///etc/passwd", "https://example.org/a", "mailto:a@example.org",
                                 "ftp://example.org/", "http://example.org/b"};
    // Emitting the browser's signal directly replaces a mouse click on a link.
    for (const char *link : links)
        emit bench.window.ReportBrowser()->anchorClicked(QUrl(QString::fromLatin1(link)));
    // Done before the assertion below, which may leave the test; the handlers must not outlive the
    // local recorder.
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(recorder.urls.size(), 2u);
    EXPECT_EQ(recorder.urls[0], QUrl(QStringLiteral("https://example.org/a")));
    EXPECT_EQ(recorder.urls[1], QUrl(QStringLiteral("http://example.org/b")));
}

TEST(BenchmarkWindow, BuiltInPicturesAreThere)
{
    EngineSettings keep;
    Bench bench;
    EXPECT_TRUE(bench.window.HasPicture());
    for (const char *star : {"000", "025", "050", "075", "100"}) {
        const QUrl url(QStringLiteral(":images/Star%1.png").arg(QLatin1String(star)));
        // Asks the browser in the way it looks up an image of its document, with the same relative
        // address that StarLine() writes.
        const QVariant picture = bench.window.ReportBrowser()->loadResource(QTextDocument::ImageResource, url);
        EXPECT_TRUE(picture.isValid() && !picture.toByteArray().isEmpty()) << star;
    }
    bench.FrameAt(100.0);
    EXPECT_FALSE(bench.window.PictureLabel()->pixmap().isNull());
}

// A missing picture or one of another size than 2560 x 512 leaves frames
// unfilled and uncomputed; the window still runs and reports its header.
TEST(BenchmarkWindow, WrongBenchmarkPictureLeavesFramesUnfilled)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct
    {
        int width;
        int height;
        // Both sides are checked one pixel short. The row 0 x 0 writes no file, so its path leads
        // nowhere.
        bool valid;
    } cases[] = {{2560, 512, true}, {2559, 512, false}, {2560, 511, false}, {512, 512, false},
                 {1, 1, false},     {0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QString path = folder.filePath(QStringLiteral("bench%1x%2.png").arg(c.width).arg(c.height));
        if (c.width > 0) {
            ASSERT_TRUE(CodedPicture(c.width, c.height).save(path));
        }
        EngineSettings keep;
        // Set to values that a frame replaces, so the checks below show that a frame without a
        // picture leaves the settings alone too.
        MP_UI_SetShowExecuteKernelOutput(1);
        MP_UI_SetCalculationQuality(0.7f);
        Bench bench(path);
        EXPECT_EQ(bench.window.HasPicture(), c.valid);
        bench.FrameAt(100.0);
        bench.FrameAt(8000.0); // pans toward 512
        bench.FrameAt(8100.0); // filled from the panned offset
        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 1);
        EXPECT_FLOAT_EQ(MP_UI_GetCalculationQuality(), 0.7f);
        EXPECT_DOUBLE_EQ(bench.window.ElapsedTime(), 8100.0);
        const uint16_t *picture = bench.window.WorkingPicture();
        ASSERT_NE(picture, nullptr);
        const QString report = bench.window.ReportText();
        EXPECT_TRUE(report.contains(QStringLiteral("Benchmark<br/>")));
        if (c.valid) {
            // One sharpening call in the first frame and two calls in each of the two frames of
            // the second phase.
            EXPECT_EQ(bench.calls.size(), 5u);
            EXPECT_EQ(bench.TotalFrames(), 3.0f);
            // Two pan steps have been made: 25.6 after the first, then 5 percent of the remaining
            // 486.4, which gives 49.92.
            EXPECT_NEAR(bench.window.CurrentOffset(), 25.6f + (512.0f - 25.6f) * 0.05f, 0.01f);
            // Pixel (5, 7) of the frame is column 25 + 5 of the picture: the
            // offset after the first pan step (512 x 0.005 x 10 = 25.6).
            const size_t at = (size_t(7) * 512 + 5) * 3;
            // The third frame was filled before its own pan step, so it shows offset 25 and not
            // 49. The 8 bit value is widened by 256: red 30 becomes 7680.
            EXPECT_EQ(picture[at], (25 + 5) * 256);
            EXPECT_EQ(picture[at + 1], 7 * 256);
            EXPECT_FALSE(bench.window.PictureLabel()->pixmap().isNull());
        } else {
            EXPECT_TRUE(bench.calls.empty());
            EXPECT_EQ(bench.TotalFrames(), 0.0f);
            EXPECT_EQ(bench.window.CurrentOffset(), 0.0f);
            // Collected in one flag, since a separate expectation for each of the 786432 values
            // would flood the output on failure.
            bool untouched = true;
            for (size_t i = 0; i < size_t(512) * 512 * 3; ++i)
                untouched = untouched && picture[i] == 0;
            EXPECT_TRUE(untouched);
            EXPECT_FALSE(report.contains(QStringLiteral("Megapixel/Sekunde")));
            EXPECT_TRUE(bench.window.PictureLabel()->pixmap().isNull());
        }
    }
}

// Every phase on the engine's own operators: each call succeeds and changes
// the picture, the show phase's rotation and ray warp among them.
TEST(BenchmarkWindow, PhasesRunOnTheEngine)
{
    EngineSettings keep;
    // The operators need the engine, so it is started before the first frame and released after
    // the inner block has destroyed the window.
    MP_UI_Init("", MP_UI_GetIdealThreadCount());
    struct SResult
    {
        std::string name;
        int result;
        bool changed;
    };
    std::vector<SResult> results;
    {
        Bench bench;
        // Replaces the recording runner, so the clock stands still here and bench.calls stays
        // empty. The picture is copied before the call to see whether the operator wrote to it.
        bench.window.SetKernelRunner([&](const char *name, uint16_t *picture, MP_Params *p) {
            const std::vector<uint16_t> before(picture, picture + size_t(512) * 512 * 3);
            const int result = OrvBenchmarkWindow::RunOnEngine(name, picture, p);
            results.push_back({name, result, !std::equal(before.begin(), before.end(), picture)});
            return result;
        });
        // One time inside each of the six phases: 1 + 2 + 2 + 1 + 4 + 2 calls make the 12 results
        // expected below.
        for (const double t : {3000.0, 10000.0, 18000.0, 26000.0, 34000.0, 40000.0})
            bench.FrameAt(t);
    }
    MP_UI_Release();
    ASSERT_EQ(results.size(), 12u);
    for (const SResult &r : results) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(MP_IsKernelAvailable(r.name.c_str()));
        EXPECT_TRUE(r.changed);
    }
}

TEST(BenchmarkWindow, EachShowStartsANewMeasurementWithItsOwnTimer)
{
    EngineSettings keep;
    Bench bench;
    // The timer is a child of the window, so counting the children shows whether one was left
    // behind or created twice.
    EXPECT_EQ(bench.window.findChildren<QTimer *>().size(), 1);
    bench.FrameAt(100.0);
    bench.FrameAt(7600.0);
    EXPECT_EQ(bench.TotalFrames(), 2.0f);
    bench.window.CloseControlled();
    EXPECT_FALSE(bench.window.isVisible());
    EXPECT_TRUE(bench.window.findChildren<QTimer *>().isEmpty());

    bench.window.show();
    // Still one timer after the second show(), and the counters, the pan and the needle are back
    // at their start.
    EXPECT_EQ(bench.window.findChildren<QTimer *>().size(), 1);
    EXPECT_EQ(bench.TotalFrames(), 0.0f);
    EXPECT_EQ(bench.window.CurrentOffset(), 0.0f);
    EXPECT_EQ(bench.window.PictureLabel()->m_fShownAngle, -120.0f);
    // Closing through done() has to remove the timer just as CloseControlled() does.
    bench.window.done(0);
    EXPECT_TRUE(bench.window.findChildren<QTimer *>().isEmpty());
}

} // namespace

#include "test_benchmarkwindow.moc"
