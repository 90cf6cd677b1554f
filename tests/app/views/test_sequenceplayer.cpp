// The sequence player: speed ranges, the position's way through the
// exposures, turning at the ends, the controls, the blended picture of small
// generated exposures, scrubbing on the film strip, and a series that goes
// away while the player plays. The clock is injected: ticks are driven by
// hand at chosen times.

#include "app/views/OrvSequencePlayer.h"

#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Play parameters and metric

TEST(SequencePlayParam, SpeedRangeByExposureCount)
{
    struct Case
    {
        int n;
        float minimum;
        float maximum;
        float defaultSpeed;
    };
    const Case cases[] = {
        {3, 0.24f, 6.0f, 1.2f},
        {2, 0.2f, 5.0f, 0.8f},
        // Fewer than two: the reset range, no default.
        {1, 0.2f, 500.0f, 0.0f},
        {0, 0.2f, 500.0f, 0.0f},
        // Many exposures: the minimum stops at 1, the maximum grows.
        {25, 1.0f, 50.0f, 10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        SPlayParam param;
        param.Reset();
        param.Init(c.n);
        EXPECT_FLOAT_EQ(param.m_fMinSpeed, c.minimum);
        EXPECT_FLOAT_EQ(param.m_fMaxSpeed, c.maximum);
        EXPECT_FLOAT_EQ(param.m_fDefaultSpeed, c.defaultSpeed);
        // A fresh player takes the default speed.
        EXPECT_FLOAT_EQ(param.m_fSpeed, c.defaultSpeed);
    }

    // A chosen speed survives a new range, held to it.
    SPlayParam param;
    param.Reset();
    param.Init(3);
    param.m_fSpeed = 6.0f;
    param.Init(2);
    EXPECT_FLOAT_EQ(param.m_fSpeed, 5.0f);
}

TEST(SequencePlayParam, ResetLeavesPingPongForwardsWithBlending)
{
    SPlayParam param;
    param.m_fDirection = -1.0f;
    param.m_fPosition = 0.6f;
    param.Reset();
    EXPECT_EQ(param.m_eMode, SPlayParam::ePM_PINGPONG);
    EXPECT_FLOAT_EQ(param.m_fDirection, 1.0f);
    EXPECT_TRUE(param.m_bBlend);
    EXPECT_FLOAT_EQ(param.m_fWeight, 0.75f);
    EXPECT_FLOAT_EQ(param.m_fSpeed, 0.0f);
    EXPECT_FLOAT_EQ(param.m_fPosition, 0.0f);
}

TEST(SequencePlayParam, SpeedAndSliderFractionMapLinearly)
{
    SPlayParam param;
    param.Reset();
    param.Init(3);
    EXPECT_FLOAT_EQ(param.SpeedToPercent(0.24f), 0.0f);
    EXPECT_FLOAT_EQ(param.SpeedToPercent(6.0f), 1.0f);
    EXPECT_FLOAT_EQ(param.SpeedToPercent(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(param.SpeedToPercent(3.12f), 0.5f);
    EXPECT_FLOAT_EQ(param.PercentToSpeed(0.5f), 3.12f);
    EXPECT_FLOAT_EQ(param.PercentToSpeed(-1.0f), 0.24f);
    EXPECT_FLOAT_EQ(param.PercentToSpeed(2.0f), 6.0f);
    EXPECT_FLOAT_EQ(param.PercentToSpeed(NAN), 0.24f);
    param.m_fMaxSpeed = param.m_fMinSpeed;
    EXPECT_FLOAT_EQ(param.SpeedToPercent(1.0f), 0.0f);
}

TEST(SequencePlayParam, ModeTextsAndDirections)
{
    struct Case
    {
        SPlayParam::EPlayMode mode;
        const char *text;
    };
    const Case cases[] = {{SPlayParam::ePM_PINGPONG, "ePM_PINGPONG"},
                          {SPlayParam::ePM_FORWARD, "ePM_FORWARD"},
                          {SPlayParam::ePM_BACKWARD, "ePM_BACKWARD"},
                          {SPlayParam::ePM_NONE, "ePM_NONE"}};
    for (const Case &c : cases) {
        EXPECT_EQ(SPlayParam::ToString(c.mode), QString::fromLatin1(c.text));
        EXPECT_EQ(SPlayParam::FromString(QString::fromLatin1(c.text)), c.mode);
    }
    EXPECT_EQ(SPlayParam::FromString(QStringLiteral("epm_forward")), SPlayParam::ePM_NONE);
    EXPECT_EQ(SPlayParam::FromString(QString()), SPlayParam::ePM_NONE);

    SPlayParam param;
    param.Reset();
    param.SetPlayMode(SPlayParam::ePM_BACKWARD);
    param.SetPlayMode(SPlayParam::ePM_PINGPONG);
    EXPECT_FLOAT_EQ(param.m_fDirection, -1.0f); // keeps moving backwards
    param.SetPlayMode(SPlayParam::ePM_FORWARD);
    EXPECT_FLOAT_EQ(param.m_fDirection, 1.0f);
    param.SetPlayMode(SPlayParam::ePM_NONE);
    EXPECT_FLOAT_EQ(param.m_fDirection, 0.0f);
    param.SetPlayMode(SPlayParam::ePM_PINGPONG);
    EXPECT_FLOAT_EQ(param.m_fDirection, 1.0f);
}

TEST(SequenceMetric, PositionToImages)
{
    struct Case
    {
        int n;
        float position;
        unsigned int first;
        unsigned int second;
        float fraction;
    };
    const Case cases[] = {
        {3, 0.0f, 0, 1, 0.0f},
        // 511 sub-steps: 0.25 -> k = 127.
        {3, 0.25f, 0, 1, 127.0f / 256.0f},
        // k = 255 starts the second transition.
        {3, 0.5f, 1, 2, 0.0f},
        // The last sub-step of a transition: the fraction stops at 254/256.
        {3, 509.5f / 511.0f, 1, 2, 254.0f / 256.0f},
        // Position 1 shows the last exposure alone.
        {3, 1.0f, 1, 2, 1.0f},
        {3, 7.0f, 1, 2, 1.0f},
        {3, -1.0f, 0, 1, 0.0f},
        {2, 1.0f, 0, 1, 1.0f},
        {2, 0.5f, 0, 1, 128.0f / 256.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " at " << c.position);
        SSequenceMetric metric;
        metric.Init(c.n);
        EXPECT_EQ(metric.m_uiSubSteps, static_cast<unsigned int>(c.n * 255 - 254));
        EXPECT_FLOAT_EQ(metric.m_fStep, 0.001f / static_cast<float>(c.n));
        metric.Update(c.position, c.n);
        EXPECT_EQ(metric.m_uiFirst, c.first);
        EXPECT_EQ(metric.m_uiSecond, c.second);
        EXPECT_FLOAT_EQ(metric.m_fFraction, c.fraction);
        EXPECT_TRUE(metric.IsValid(c.n));
    }

    // Without Init, or with fewer than two images, nothing moves; a count
    // below the indices makes the metric invalid.
    SSequenceMetric metric;
    metric.Update(0.7f, 3);
    EXPECT_FALSE(metric.IsValid(3));
    metric.Init(3);
    metric.Update(0.9f, 3);
    EXPECT_TRUE(metric.IsValid(3));
    EXPECT_FALSE(metric.IsValid(2));
    EXPECT_FALSE(metric.IsValid(0));
    metric.Update(0.1f, 0);
    EXPECT_EQ(metric.m_uiFirst, 1u);
    metric.SetImageIdx(5, 0);
    EXPECT_FALSE(metric.IsValid(0));
}

// ---------------------------------------------------------------------------
// The player on a generated series

// Grey levels of the three exposures (all channels alike), darkest first as
// the series sorts them.
constexpr uint16_t kLevels[3] = {0x2000, 0x8000, 0xE000};
constexpr int kWidth = 48;
constexpr int kHeight = 32;

CExposure *FlatExposure(uint16_t level, uint16_t weight, const QString &name)
{
    auto *e = new CExposure;
    e->m_iWidth = kWidth;
    e->m_iHeight = kHeight;
    e->m_iPreviewWidth = kWidth / 2;
    e->m_iPreviewHeight = kHeight / 2;
    if (!e->CreateBuffer()) {
        delete e;
        return nullptr;
    }
    std::fill_n(e->m_pusBuffer, size_t(kWidth) * kHeight * 3, level);
    std::fill_n(e->m_pusPreviewBuffer, size_t(kWidth / 2) * (kHeight / 2) * 3, level);
    std::fill_n(e->m_pusAWeight, size_t(kWidth) * kHeight, weight);
    std::fill_n(e->m_pusAWeightPreview, size_t(kWidth / 2) * (kHeight / 2), weight);
    std::fill_n(e->m_pusMWeight, size_t(kWidth) * kHeight, int16_t(0));
    std::fill_n(e->m_pusMWeightPreview, size_t(kWidth / 2) * (kHeight / 2), int16_t(0));
    e->m_sFileName = name;
    return e;
}

class SequencePlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", 2); }

    void SetUp() override
    {
        COptions::getInstance()->m_bUsePreviewBuffers = true;
        m_player = std::make_unique<CSequencePlayer>();
        m_player->m_fnSeries = [this] { return m_series.get(); };
        m_player->SetClock([this] { return m_now; });
    }

    void TearDown() override
    {
        m_player.reset();
        m_series.reset();
    }

    // A series of n flat exposures (not the document's), each weighted by
    // weight in its automatic map.
    void MakeSeries(int n, uint16_t weight = 0x8000)
    {
        m_series = std::make_unique<CExposureSeries>(false);
        for (int i = 0; i < n; ++i) {
            CExposure *e = FlatExposure(kLevels[i], weight, QStringLiteral("exposure%1.tif").arg(i));
            ASSERT_NE(e, nullptr);
            m_series->AddExposure(e);
        }
    }

    // Shows the player; the timer stays off, ticks come from Tick.
    void Show()
    {
        m_player->show();
        m_player->Timer()->stop();
    }

    // Ticks of 10 ms until ms have passed.
    void Advance(double ms)
    {
        for (double t = 0.0; t < ms - 1e-9; t += 10.0) {
            m_now += 10.0;
            m_player->OnTimer();
        }
    }

    // The picture's centre pixel as an 8-bit grey level (red channel).
    int PictureLevel() const
    {
        const QImage image = m_player->ImageLabel()->pixmap().toImage();
        if (image.isNull())
            return -1;
        return qRed(image.pixel(image.width() / 2, image.height() / 2));
    }

    void SetPosition(float position)
    {
        // Through the film strip's own signal: the player takes positions
        // only while it has a sequence.
        emit m_player->TimelineLabel()->SigSequencePosRel(position);
    }

    // The grey level of exposure i in 16 bits, in the series' own order.
    int Level(int i) const { return m_series->m_vecExposures[i]->m_pusPreviewBuffer[0]; }

    std::unique_ptr<CExposureSeries> m_series;
    std::unique_ptr<CSequencePlayer> m_player;
    double m_now = 1000.0;
    uint16_t *m_pMissing = nullptr;
};

TEST_F(SequencePlayerTest, ShowTakesTheSpeedRangeOfTheSeries)
{
    MakeSeries(3);
    EXPECT_TRUE(m_player->IsEnabled());
    Show();
    const SPlayParam &p = m_player->PlayParam();
    EXPECT_FLOAT_EQ(p.m_fMinSpeed, 0.24f);
    EXPECT_FLOAT_EQ(p.m_fMaxSpeed, 6.0f);
    EXPECT_FLOAT_EQ(p.m_fDefaultSpeed, 1.2f);
    EXPECT_FLOAT_EQ(p.m_fSpeed, 1.2f);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_TRUE(m_player->Metric().IsValid(3));
    // The speed slider's double-click target is the default speed.
    EXPECT_NEAR(m_player->SpeedSlider()->GetCenterValueFloat(), p.SpeedToPercent(1.2f), 0.006f);
    EXPECT_TRUE(m_player->ModeButton(0)->isChecked());
    EXPECT_TRUE(m_player->BlendButton()->isChecked());
    EXPECT_FALSE(m_player->DefaultButton()->isEnabled());
    EXPECT_EQ(m_player->size(), m_player->minimumSize());
    EXPECT_EQ(m_player->TimelineLabel()->height(), m_player->height() / 16);
}

TEST_F(SequencePlayerTest, DefaultSpeedSweepsTheSequenceInTwoAndAHalfSeconds)
{
    MakeSeries(3);
    Show();
    m_player->PlayButton()->click();
    ASSERT_TRUE(m_player->IsPlaying());
    Advance(1250.0);
    EXPECT_NEAR(m_player->PlayParam().m_fPosition, 0.5f, 1e-3f);
    // Ping-pong turns round at the end, 2.5 s after the start.
    double turned = 1250.0;
    while (m_player->PlayParam().m_fDirection > 0.0f && turned < 5000.0) {
        Advance(10.0);
        turned += 10.0;
    }
    EXPECT_NEAR(turned, 2500.0, 10.0);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 1.0f);
    Advance(1250.0);
    EXPECT_NEAR(m_player->PlayParam().m_fPosition, 0.5f, 5e-3f);

    // Paused, the position stays.
    m_player->PlayButton()->click();
    const float kept = m_player->PlayParam().m_fPosition;
    Advance(500.0);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, kept);
}

TEST_F(SequencePlayerTest, TurnsAtTheEndsByMode)
{
    MakeSeries(3);
    Show();
    struct Case
    {
        int modeButton; // -1 keeps ping-pong with a backward direction
        float start;
        float position;  // after 500 ms at the default speed (0.2 of the way)
        float direction;
    };
    const Case cases[] = {
        {0, 0.9f, 1.0f, -1.0f}, // ping-pong turns at the end
        {-1, 0.1f, 0.0f, 1.0f}, // and at the start
        {1, 0.9f, 0.0f, 1.0f},  // forward starts again at 0
        {2, 0.1f, 1.0f, -1.0f}, // backward starts again at 1
        {1, 0.5f, 0.7f, 1.0f},
        {2, 0.5f, 0.3f, -1.0f},
    };
    m_player->PlayButton()->click();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.modeButton << " from " << c.start);
        if (c.modeButton < 0) {
            m_player->ModeButton(2)->click();
            m_player->ModeButton(0)->click();
        } else {
            m_player->ModeButton(c.modeButton)->click();
        }
        SetPosition(c.start);
        m_now += 500.0;
        m_player->OnTimer();
        EXPECT_NEAR(m_player->PlayParam().m_fPosition, c.position, 1e-4f);
        EXPECT_FLOAT_EQ(m_player->PlayParam().m_fDirection, c.direction);
    }
}

TEST_F(SequencePlayerTest, DefaultsButtonFollowsTheParameters)
{
    MakeSeries(3);
    Show();
    QPushButton *defaults = m_player->DefaultButton();
    ASSERT_FALSE(defaults->isEnabled());
    struct Case
    {
        const char *what;
        std::function<void(CSequencePlayer &)> change;
    };
    const Case cases[] = {
        {"speed by 2 % of the range",
         [](CSequencePlayer &p) {
             p.SpeedSlider()->SetValueFloat(p.SpeedSlider()->GetValueFloat() + 0.02f);
             p.OnSpeedUpdated();
         }},
        {"weight by 0.02",
         [](CSequencePlayer &p) {
             p.WeightSlider()->SetValueFloat(0.77f);
             p.OnWeightBlendUpdated();
         }},
        {"forward mode", [](CSequencePlayer &p) { p.ModeButton(1)->click(); }},
        {"blending off", [](CSequencePlayer &p) { p.BlendButton()->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*m_player);
        EXPECT_TRUE(defaults->isEnabled());
        defaults->click();
        EXPECT_FALSE(defaults->isEnabled());
        EXPECT_TRUE(m_player->ModeButton(0)->isChecked());
        EXPECT_TRUE(m_player->BlendButton()->isChecked());
    }

    // The slider's own rounding of the default speed (1.2 shows as 17 % of
    // 0.24 .. 6, read back as 1.2192) still counts as the default.
    m_player->OnSpeedUpdated();
    EXPECT_NEAR(m_player->PlayParam().m_fSpeed, 1.2192f, 1e-4f);
    EXPECT_FALSE(defaults->isEnabled());
}

TEST_F(SequencePlayerTest, ParametersSurviveReopeningButNotClear)
{
    MakeSeries(3);
    Show();
    m_player->ModeButton(2)->click();
    SetPosition(0.4f);
    m_player->PlayButton()->click();
    m_player->hide();
    Show();
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(m_player->PlayParam().m_eMode, SPlayParam::ePM_BACKWARD);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 0.4f);
    m_player->hide();
    m_player->Clear();
    EXPECT_EQ(m_player->PlayParam().m_eMode, SPlayParam::ePM_PINGPONG);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 0.0f);
    // A hidden player does not tick.
    const float position = m_player->PlayParam().m_fPosition;
    m_now += 1000.0;
    m_player->OnTimer();
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, position);
}

// The picture with weight display 0 is the mix of the two exposures in
// 8 bits; with blending off the nearer exposure alone; at weight 1 the fusion
// weight scales the brightness (half weight: 0.75 of it).
TEST_F(SequencePlayerTest, BlendedPictureOfGeneratedExposures)
{
    MakeSeries(3);
    Show();
    auto weight = [this](float w) {
        m_player->WeightSlider()->SetValueFloat(w);
        m_player->OnWeightBlendUpdated();
    };
    auto show = [this](float position) {
        SetPosition(position);
        m_player->Update(false, true);
        return PictureLevel();
    };
    weight(0.0f);
    const int a = Level(0), b = Level(1), c = Level(2);
    ASSERT_NE(a, b);
    // 0.25 -> fraction 127/256 between the first two.
    const int mixed = ((127 * b + 129 * a) >> 8) >> 8;
    struct Case
    {
        bool blend;
        float position;
        int level;
    };
    const Case cases[] = {
        {true, 0.0f, a >> 8},
        {true, 0.25f, mixed},
        {true, 1.0f, c >> 8},
        // Blending off: the first below a fraction of 0.5, the second from it.
        {false, 0.25f, a >> 8},
        {false, 0.26f, b >> 8},
        {false, 1.0f, c >> 8},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.blend << " at " << k.position);
        if (m_player->BlendButton()->isChecked() != k.blend)
            m_player->BlendButton()->click();
        EXPECT_EQ(show(k.position), k.level);
    }
    EXPECT_EQ(m_player->Metric().m_uiFirst, 1u);

    // Half the fusion weight at full display: 0.75 of the brightness.
    weight(1.0f);
    EXPECT_NEAR(show(0.0f), 0.75 * (a >> 8), 1.0);
    // The picture fills the label's safe rectangle at the series' aspect.
    const QRectF r = m_player->ImageLabel()->DrawingRect();
    EXPECT_NEAR(r.width() / r.height(), double(kWidth) / kHeight, 0.02);
    const QRectF safe = m_player->ImageLabel()->fSafeContentsRect();
    EXPECT_TRUE(std::abs(r.width() - safe.width()) < 1.0 || std::abs(r.height() - safe.height()) < 1.0);
}

TEST_F(SequencePlayerTest, MissingWeightsKeepThePicture)
{
    MakeSeries(3);
    Show();
    SetPosition(0.0f);
    m_player->Update(false, true);
    const int before = PictureLevel();
    ASSERT_GE(before, 0);
    // The second exposure without its automatic map: nothing is drawn anew.
    CExposure *second = m_series->m_vecExposures[1];
    std::swap(second->m_pusAWeightPreview, m_pMissing);
    SetPosition(0.5f);
    m_player->Update(false, true);
    EXPECT_EQ(PictureLevel(), before);
    std::swap(second->m_pusAWeightPreview, m_pMissing);
}

TEST_F(SequencePlayerTest, FewerThanTwoExposuresShowNothing)
{
    MakeSeries(1);
    EXPECT_FALSE(m_player->IsEnabled());
    Show();
    EXPECT_FALSE(m_player->Metric().IsValid(1));
    m_player->PlayButton()->click();
    Advance(200.0);
    SetPosition(0.5f);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 0.0f); // scrubbing ignored
    EXPECT_TRUE(m_player->ImageLabel()->pixmap().isNull());
    EXPECT_TRUE(m_player->TimelineLabel()->pixmap().isNull());
}

// The document goes away while the player plays (a tick queued behind a new
// project): every tick counts the missing series as no exposures.
TEST_F(SequencePlayerTest, SeriesRemovedWhilePlaying)
{
    MakeSeries(3);
    Show();
    m_player->PlayButton()->click();
    Advance(300.0);
    const int shown = PictureLevel();
    ASSERT_GE(shown, 0);
    m_series.reset();
    EXPECT_FALSE(m_player->IsEnabled());
    EXPECT_EQ(m_player->ExposureCount(), 0);
    Advance(300.0);
    emit m_player->SigUpdateTimeline();
    m_player->Update(true, true);
    m_player->ImageLabel()->OnShowFileName(true);
    m_player->ImageLabel()->repaint();
    m_player->TimelineLabel()->repaint();
    EXPECT_EQ(PictureLevel(), shown);
    EXPECT_FALSE(m_player->Metric().IsValid(m_player->ExposureCount()));

    // A smaller series in its place: indices beyond it are never read.
    MakeSeries(2);
    Advance(300.0);
    m_player->ImageLabel()->repaint();
    m_player->hide();
    Show();
    EXPECT_TRUE(m_player->Metric().IsValid(2));
}

TEST_F(SequencePlayerTest, ScrubbingOnTheFilmStrip)
{
    MakeSeries(3);
    Show();
    CSequenceTimelineLabel *strip = m_player->TimelineLabel();
    ASSERT_FALSE(strip->pixmap().isNull()); // the film strip was drawn
    const QRectF r = strip->DrawingRect();
    ASSERT_GT(r.width(), 10.0);
    auto send = [strip](QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, strip->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &event);
    };
    const double y = r.y() + r.height() / 2;
    const double x = r.x() + 0.25 * r.width();
    send(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton);
    EXPECT_TRUE(strip->IsDragging());
    EXPECT_NEAR(m_player->PlayParam().m_fPosition, 0.25f, 1e-3f);

    // While dragging, playing does not move the position.
    m_player->PlayButton()->click();
    send(QEvent::MouseMove, QPointF(r.x() + 0.5 * r.width(), y), Qt::LeftButton);
    Advance(500.0);
    EXPECT_NEAR(m_player->PlayParam().m_fPosition, 0.5f, 1e-3f);
    send(QEvent::MouseMove, QPointF(r.x() - 40.0, y), Qt::LeftButton);
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 0.0f);
    send(QEvent::MouseButtonRelease, QPointF(r.x(), y), Qt::NoButton);
    EXPECT_FALSE(strip->IsDragging());
    m_player->PlayButton()->click();

    // The strip's last column and last row start nothing.
    SetPosition(0.6f);
    const double right = std::round(r.x()) + std::round(r.width()) - 1.0;
    const double bottom = std::round(r.y()) + std::round(r.height()) - 1.0;
    for (const QPointF &p : {QPointF(right, y), QPointF(x, bottom)}) {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton);
        EXPECT_FALSE(strip->IsDragging());
        send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    EXPECT_FLOAT_EQ(m_player->PlayParam().m_fPosition, 0.6f);

    // The pointer over the strip shows the file name on the picture.
    QEnterEvent enter(QPointF(x, y), QPointF(x, y), strip->mapToGlobal(QPointF(x, y)));
    QCoreApplication::sendEvent(strip, &enter);
    EXPECT_TRUE(m_player->ImageLabel()->IsShowingFileName());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(strip, &leave);
    EXPECT_FALSE(m_player->ImageLabel()->IsShowingFileName());
}

TEST_F(SequencePlayerTest, BlendSwitchRedrawsTheFilmStrip)
{
    MakeSeries(3);
    Show();
    CSequenceTimelineLabel *strip = m_player->TimelineLabel();
    const QImage blended = strip->pixmap().toImage();
    m_player->BlendButton()->click();
    EXPECT_FALSE(strip->NeedsUpdate());
    const QImage cut = strip->pixmap().toImage();
    ASSERT_EQ(blended.size(), cut.size());
    EXPECT_NE(blended, cut);
    // The marker moves without drawing the strip anew.
    Advance(10.0);
    EXPECT_FALSE(strip->NeedsUpdate());
}

TEST_F(SequencePlayerTest, CloseButtonsAndControlledClose)
{
    MakeSeries(2);
    Show();
    m_player->FinishButton()->click();
    EXPECT_FALSE(m_player->isVisible());
    EXPECT_EQ(m_player->result(), QDialog::Accepted);
    EXPECT_FALSE(m_player->Timer()->isActive());
    m_player->show();
    EXPECT_TRUE(m_player->Timer()->isActive());
    m_player->CloseControlled();
    EXPECT_FALSE(m_player->isVisible());
    EXPECT_FALSE(m_player->Timer()->isActive());
}

} // namespace
