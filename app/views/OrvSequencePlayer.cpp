/*
 * Plays a short series of exposures in a modal dialog as a timed cross-fade, with a film strip
 * below for scrubbing. One position from 0 to 1 in the play parameters drives everything: timer
 * ticks and strip drags change it, the metric turns it into a pair of neighbouring exposures plus
 * a fraction, and the image label blends that pair at its own pixel size. The labels hold no
 * sequence state and ask the player for series, metric and parameters at each update. The metric
 * must therefore be initialised for the current exposure count and updated before the labels are.
 * Handlers change the parameters first and then call the player's Update, except for strip drags,
 * which wait for the next tick.
 */
#include "app/views/OrvSequencePlayer.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_toolviews.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Default speed per exposure. It cancels the 1/n in the metric's step, so the default run from 0
// to 1 lasts equally long for each count unless the speed is clamped: 0.4n * 0.001/n = 0.0004 per
// clock unit, or 2500 units.
constexpr float kSpeedPerExposure = 1.0f / 2.5f;
// Indexed by the numeric value of EPlayMode, and FromString casts the index back, so the order
// here has to follow the enum. The last entry doubles as the text for out-of-range values.
constexpr const char *kModeTexts[] = {"ePM_PINGPONG", "ePM_FORWARD", "ePM_BACKWARD", "ePM_NONE"};
constexpr const char *kGrooveStops = "stop:0 #3f3f3f, stop:1 #dfdfdf";
constexpr int kButtonSize = 34;
constexpr int kSliderWidth = 136;
constexpr int kFileNameMargin = 16;

// Room for width x height pixels, or false when the area cannot be counted.
bool GrowFor(Helper::CGrowingBuffer<unsigned int> &buffer, int width, int height)
{
    // The product is taken in 64 bits because an int product could overflow before the check.
    // 70000 x 70000 gives 4,900,000,000, which is above UINT_MAX and is refused. A negative side
    // turns into a huge number here, but the test for sides below 1 refuses it as well.
    const unsigned long long pixels = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (width < 1 || height < 1 || pixels > UINT_MAX)
        return false;
    buffer.Create(static_cast<unsigned int>(pixels));
    // A buffer still empty after Create counts as failure, so callers render only after a true
    // result.
    return !buffer.IsEmpty();
}


// The exposure's picture size in the buffers the options choose.
bool HasBufferSize(const CExposure *exposure, bool preview, int width, int height)
{
    // The exposure is dereferenced without a check; SizedExposure tests for null before it gets
    // here.
    return preview ? exposure->m_iPreviewWidth == width && exposure->m_iPreviewHeight == height
                   : exposure->m_iWidth == width && exposure->m_iHeight == height;
}

// Asked again at each use instead of being stored, so ImageSize and SizedExposure follow the
// option's current value.
bool UsePreviewBuffers() { return COptions::getInstance()->m_bUsePreviewBuffers; }

// The exposure i of the series when its buffers have the series' size (the
// renderers read them at that size), else null.
const CExposure *SizedExposure(const CExposureSeries *series, unsigned int i, int width, int height)
{
    if (!series || i >= static_cast<unsigned int>(series->m_vecExposures.size()))
        return nullptr;
    const CExposure *exposure = series->m_vecExposures[static_cast<qsizetype>(i)];
    return exposure && HasBufferSize(exposure, UsePreviewBuffers(), width, height) ? exposure : nullptr;
}

// Position and size are rounded separately to whole pixels. Painting and the strip's hit test both
// go through here, so the clickable area matches the drawn one.
QRectF Rounded(double x, double y, double w, double h)
{
    return QRectF(std::round(x), std::round(y), std::round(w), std::round(h));
}

// Zero minimum width with an expanding policy: one at each end of a row shares the spare width and
// centres what lies between. The layout takes ownership when the item is added.
QSpacerItem *ExpandingSpacer(int height)
{
    return new QSpacerItem(0, height, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

} // namespace

// ===========================================================================
// SPlayParam

void SPlayParam::Reset()
{
    // These are the widest limits, used until Init narrows them for a real exposure count.
    m_fMinSpeed = fSPEED_MIN;
    m_fMaxSpeed = fSPEED_MAX;
    m_fDefaultSpeed = 0.0f;
    m_eMode = ePM_NONE;
    m_bBlend = false;
    m_fSpeed = 0.0f;
    // Cleared before SetDefault, because ping-pong keeps the sign of an existing direction. From 0
    // it starts forward.
    m_fDirection = 0.0f;
    m_fPosition = 0.0f;
    m_fWeight = 0.0f;
    SetDefault();
}

// Restores the settings the user can change but leaves the position alone, so going back to
// defaults does not jump in the sequence. A ping-pong run that is moving backward also keeps
// moving backward.
void SPlayParam::SetDefault()
{
    m_bBlend = true;
    m_fSpeed = m_fDefaultSpeed;
    m_fWeight = fDEFAULT_WEIGHT;
    SetPlayMode(ePM_PINGPONG);
}

// Mode and direction must change together, since OnTimer multiplies by the direction. Forward and
// backward force the sign, ping-pong keeps the current one, and any other mode sets 0, which holds
// the position still even while playing.
void SPlayParam::SetPlayMode(EPlayMode mode)
{
    m_eMode = mode;
    switch (mode) {
    case ePM_PINGPONG:
        m_fDirection = m_fDirection >= 0.0f ? 1.0f : -1.0f;
        break;
    case ePM_FORWARD:
        m_fDirection = 1.0f;
        break;
    case ePM_BACKWARD:
        m_fDirection = -1.0f;
        break;
    default:
        m_fDirection = 0.0f;
        break;
    }
}

// Compares with tolerances, because speed and weight come back from sliders and rarely match
// exactly. Speed may be off by 1 % of its range, weight by 0.01. Direction and position do not
// count.
bool SPlayParam::IsDefault() const
{
    return m_eMode == ePM_PINGPONG && m_bBlend
        && std::fabs(m_fSpeed - m_fDefaultSpeed) <= 0.01f * (m_fMaxSpeed - m_fMinSpeed)
        && std::fabs(m_fWeight - fDEFAULT_WEIGHT) <= 0.01f;
}

// Scales the speed range to the number of exposures and brings the current speed into it. For n =
// 3, s is 1.2, so the upper limit is 6 before the fSPEED_MAX cap and the default is 1.2. For n =
// 2, s is 0.8 and the upper limit would be 4, which is raised to 5. Fewer than two exposures reset
// everything, including the position.
void SPlayParam::Init(int n)
{
    if (n < 2) {
        Reset();
        return;
    }
    const float s = static_cast<float>(n) * kSpeedPerExposure;
    m_fMinSpeed = Helper::MathClamp(fSPEED_MIN * s, fSPEED_MIN, 1.0f);
    m_fMaxSpeed = Helper::MathClamp(5.0f * s, 5.0f, fSPEED_MAX);
    m_fDefaultSpeed = Helper::MathClamp(s, m_fMinSpeed, m_fMaxSpeed);
    // Written as a negated comparison so that NaN also takes the default. A usable speed chosen
    // earlier is kept and merely clamped to the new range.
    if (!(m_fSpeed >= fSPEED_MIN))
        m_fSpeed = m_fDefaultSpeed;
    m_fSpeed = Helper::MathClamp(m_fSpeed, m_fMinSpeed, m_fMaxSpeed);
}

// Returns a fraction from 0 to 1, not 0 to 100, as the slider's float value is used here. An empty
// or inverted speed range gives 0 instead of a division by zero.
float SPlayParam::SpeedToPercent(float speed) const
{
    if (!(m_fMaxSpeed > m_fMinSpeed))
        return 0.0f;
    const float clamped = Helper::MathClamp(speed, m_fMinSpeed, m_fMaxSpeed);
    return Helper::MathClamp((clamped - m_fMinSpeed) / (m_fMaxSpeed - m_fMinSpeed), 0.0f, 1.0f);
}

// Inverse of SpeedToPercent within the range. With limits 1 and 6, a fraction of 0.5 gives 3.5.
// NaN is taken as 0 and so gives the minimum speed.
float SPlayParam::PercentToSpeed(float fraction) const
{
    const float f = std::isnan(fraction) ? 0.0f : Helper::MathClamp(fraction, 0.0f, 1.0f);
    return Helper::MathClamp(m_fMinSpeed + (m_fMaxSpeed - m_fMinSpeed) * f, m_fMinSpeed, m_fMaxSpeed);
}

QString SPlayParam::ToString(EPlayMode mode)
{
    const int i = static_cast<int>(mode);
    return QString::fromLatin1(kModeTexts[i >= 0 && i <= 3 ? i : 3]);
}

// Exact, case-sensitive match against the first three texts. Unknown text, like "ePM_NONE" itself,
// yields ePM_NONE.
SPlayParam::EPlayMode SPlayParam::FromString(const QString &text)
{
    for (int i = 0; i < 3; ++i)
        if (text == QLatin1String(kModeTexts[i]))
            return static_cast<EPlayMode>(i);
    return ePM_NONE;
}

// ===========================================================================
// SSequenceMetric

void SSequenceMetric::Reset()
{
    m_uiFirst = 0;
    m_uiSecond = 0;
    m_fFraction = 0.0f;
    m_fStep = 0.0f;
    m_uiSubSteps = 0;
}

// Prepares the step sizes for n exposures. With fewer than two, m_uiSubSteps stays 0, which Update
// takes as "not initialised".
void SSequenceMetric::Init(int n)
{
    Reset();
    if (n > 1) {
        // Position change per clock unit at speed 1: at that speed the whole sequence takes 1000 *
        // n units.
        m_fStep = (1.0f / static_cast<float>(n)) * 0.001f;
        // Equals (n - 1) * kSubStepsPerPair + 1: the full sub-steps of each neighbouring pair plus
        // one for the end point. Three exposures give two pairs, hence 2 * kSubStepsPerPair + 1.
        m_uiSubSteps = static_cast<unsigned int>(n) * kSubStepsPerPair - (kSubStepsPerPair - 1);
    }
}

// Selects index and its successor, both capped at the last exposure. At the last one the two come
// out equal, which IsValid rejects and Update uses to detect the end. The UINT_MAX test keeps
// index + 1 from wrapping to 0.
void SSequenceMetric::SetImageIdx(unsigned int index, int n)
{
    const unsigned int last = n > 0 ? static_cast<unsigned int>(n - 1) : 0u;
    m_uiFirst = std::min(index, last);
    m_uiSecond = std::min(index < UINT_MAX ? index + 1 : index, last);
}

bool SSequenceMetric::IsIdxValid(unsigned int index, int n) const
{
    return n > 0 && index < static_cast<unsigned int>(n);
}

// The two indices must differ and rise, so a reset metric (0, 0) or a single exposure is never
// valid. The labels depend on this before they fetch any buffers.
bool SSequenceMetric::IsValid(int n) const
{
    return m_uiFirst < m_uiSecond && IsIdxValid(m_uiFirst, n) && IsIdxValid(m_uiSecond, n);
}

// Maps the position to a sub-step k, then splits k into a pair index and a fraction inside that
// pair. For three exposures and position 0.5, k equals kSubStepsPerPair, giving exposures 1 and 2
// at fraction 0. With n below 2 or before Init the previous values stay.
void SSequenceMetric::Update(float position, int n)
{
    if (n < 2 || m_uiSubSteps == 0)
        return;
    const float p = std::isnan(position) ? 0.0f : position;
    const long long whole = static_cast<long long>(std::floor(static_cast<double>(m_uiSubSteps) * p));
    const unsigned int k = static_cast<unsigned int>(Helper::MathClamp<long long>(whole, 0, m_uiSubSteps));
    const unsigned int i = k / kSubStepsPerPair;
    SetImageIdx(i, n);
    if (m_uiFirst < m_uiSecond) {
        m_fFraction = static_cast<float>(k - kSubStepsPerPair * i) / 256.0f;
    } else {
        // The position has reached the last exposure, which has no successor. The final pair is
        // used with the second picture at full fraction: for n = 3 that is exposures 1 and 2 at
        // 1.0, so the pair stays valid at the very end.
        SetImageIdx(static_cast<unsigned int>(n - 2), n);
        m_fFraction = 1.0f;
    }
}

// ===========================================================================
// CSequenceImageLabel

CSequenceImageLabel::CSequenceImageLabel(CSequencePlayer *player, QWidget *parent)
    : GUI::CBaseLabel(parent), m_pPlayer(player)
{
}

// Fits the picture into the label, then blends the metric's current pair at exactly that pixel
// size. Each early return leaves the previous pixmap in place, while the rectangle may already
// have changed; paintEvent then scales the old picture into it. The player has to update the
// metric first.
void CSequenceImageLabel::Update()
{
    const QRectF safe = fSafeContentsRect();
    m_dX = safe.x();
    m_dY = safe.y();
    m_dWidth = safe.width();
    m_dHeight = safe.height();
    if (!(m_dWidth > 0.0 && m_dHeight > 0.0))
        return;

    int imageWidth = 0, imageHeight = 0;
    m_pPlayer->ImageSize(imageWidth, imageHeight);
    const QSizeF fitted =
        Helper::MathAdjustAspect(QSizeF(m_dWidth, m_dHeight), QSizeF(imageWidth, imageHeight));
    // Half of the unused space goes to each side. A fitted height of 533 in 600 moves the picture
    // down by 33.5, which painting later rounds.
    m_dX = safe.x() + (safe.width() - fitted.width()) / 2.0;
    m_dY = safe.y() + (safe.height() - fitted.height()) / 2.0;
    m_dWidth = fitted.width();
    m_dHeight = fitted.height();
    const int pixelWidth = static_cast<int>(std::lround(m_dWidth));
    const int pixelHeight = static_cast<int>(std::lround(m_dHeight));
    if (!GrowFor(m_Buffer, pixelWidth, pixelHeight))
        return;

    const SSequenceMetric &metric = m_pPlayer->Metric();
    const CExposureSeries *series = m_pPlayer->Series();
    if (!metric.IsValid(m_pPlayer->ExposureCount()))
        return;
    // Both exposures must have buffers of the series' size, because the renderer gets one width
    // and height for all of them.
    const CExposure *first = SizedExposure(series, metric.m_uiFirst, imageWidth, imageHeight);
    const CExposure *second = SizedExposure(series, metric.m_uiSecond, imageWidth, imageHeight);
    if (!first || !second)
        return;
    const int a = static_cast<int>(metric.m_uiFirst);
    const int b = static_cast<int>(metric.m_uiSecond);
    const uint16_t *frameA = series->GetExposureBuffer(a);
    const uint16_t *weightA = series->GetAWeightBuffer(a);
    const int16_t *adjustA = series->GetMWeightBuffer(a);
    const uint16_t *frameB = series->GetExposureBuffer(b);
    const uint16_t *weightB = series->GetAWeightBuffer(b);
    const int16_t *adjustB = series->GetMWeightBuffer(b);
    if (!frameA || !weightA || !adjustA || !frameB || !weightB || !adjustB)
        return;
    const SPlayParam &param = m_pPlayer->PlayParam();
    const int done = MP_UI_previewSequenceBlend(imageWidth, imageHeight, frameA, weightA, adjustA, frameB,
                                                metric.m_fFraction, param.m_fWeight, weightB, adjustB, pixelWidth,
                                                pixelHeight, m_Buffer.Data(), 1, param.m_bBlend ? 1 : 0);
    // Zero is the renderer's success value; on any other result the buffer is not shown.
    if (done == 0)
        setPixmap(GUI::PixmapFromRgb32(m_Buffer.Data(), pixelWidth, pixelHeight));
}

// Reached from this label's own hover events and from the strip's signal, so the name also appears
// while the pointer is over the strip. Repeated states return early and cause no repaint.
void CSequenceImageLabel::OnShowFileName(bool bState)
{
    if (m_bShowFileName == bState)
        return;
    m_bShowFileName = bState;
    update();
}

void CSequenceImageLabel::enterEvent(QEnterEvent *event)
{
    OnShowFileName(true);
    GUI::CBaseLabel::enterEvent(event);
}

void CSequenceImageLabel::leaveEvent(QEvent *event)
{
    OnShowFileName(false);
    GUI::CBaseLabel::leaveEvent(event);
}

void CSequenceImageLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (!GUI::IsPixmapValid(picture))
        return;
    QPainter painter(this);
    // Source mode overwrites the destination pixels instead of blending with them. The text below
    // switches back to SourceOver, since its smoothed edges need blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawBorder(painter);
    painter.drawPixmap(Rounded(m_dX, m_dY, m_dWidth, m_dHeight), picture, QRectF(picture.rect()));

    const SSequenceMetric &metric = m_pPlayer->Metric();
    const CExposureSeries *series = m_pPlayer->Series();
    if (!m_bShowFileName || !series || !metric.IsValid(m_pPlayer->ExposureCount()))
        return;
    // The name follows whichever picture dominates the fade: below 0.5 the first, from 0.5 on the
    // second.
    const int shown = static_cast<int>(metric.m_fFraction < 0.5f ? metric.m_uiFirst : metric.m_uiSecond);
    const QString name = series->GetFileName(shown);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(QFont(QStringLiteral("Arial"), 16));
    const QRect area = contentsRect().adjusted(kFileNameMargin, kFileNameMargin, -kFileNameMargin, -kFileNameMargin);
    const int flags = Qt::AlignHCenter | Qt::AlignBottom;
    // A dark copy shifted by one pixel is drawn first, so the white text stays readable on bright
    // pictures.
    painter.setPen(QColor(46, 46, 46));
    painter.drawText(area.translated(1, 1), flags, name);
    painter.setPen(Qt::white);
    painter.drawText(area, flags, name);
}

// ===========================================================================
// CSequenceTimelineLabel

CSequenceTimelineLabel::CSequenceTimelineLabel(CSequencePlayer *player, QWidget *parent)
    : GUI::CBaseLabel(parent), m_pPlayer(player)
{
}

// Marks the strip's picture as outdated without rendering. The work happens in the next Update, so
// the signal has to be followed by one.
void CSequenceTimelineLabel::OnUpdateTimeline()
{
    m_bNeedsUpdate = true;
}

// Renders the strip picture when it is marked outdated, but requests a repaint on each call that
// gets past the size checks, since the position line moves with each tick. While the label has no
// usable size the mark survives and is handled later.
void CSequenceTimelineLabel::Update()
{
    const QRectF safe = fSafeContentsRect();
    m_dX = safe.x();
    m_dY = safe.y();
    m_dWidth = safe.width();
    m_dHeight = safe.height();
    if (!(m_dWidth > 0.0 && m_dHeight > 0.0))
        return;
    const int pixelWidth = static_cast<int>(std::lround(m_dWidth));
    const int pixelHeight = static_cast<int>(std::lround(m_dHeight));
    if (!GrowFor(m_Buffer, pixelWidth, pixelHeight))
        return;

    if (m_bNeedsUpdate) {
        const CExposureSeries *series = m_pPlayer->Series();
        const int n = m_pPlayer->ExposureCount();
        int imageWidth = 0, imageHeight = 0;
        m_pPlayer->ImageSize(imageWidth, imageHeight);
        // The series holds at most three exposures; the strip shows no more.
        const uint16_t *frames[3] = {};
        // Stops at the first exposure without a suitable buffer. A partial strip is never
        // rendered; the old picture remains.
        bool complete = n > 1 && n <= 3;
        for (int i = 0; complete && i < n; ++i) {
            frames[i] = SizedExposure(series, static_cast<unsigned int>(i), imageWidth, imageHeight)
                          ? series->GetExposureBuffer(i)
                          : nullptr;
            complete = frames[i] != nullptr;
        }
        if (complete
            && MP_UI_previewSequenceTimeline(imageWidth, imageHeight, pixelWidth, pixelHeight, n, frames,
                                             m_Buffer.Data(), m_pPlayer->PlayParam().m_bBlend ? 1 : 0)
                   == 0)
            setPixmap(GUI::PixmapFromRgb32(m_Buffer.Data(), pixelWidth, pixelHeight));
        // Cleared even if nothing could be rendered, so a failing series is not tried again on
        // each tick but at the next signal.
        m_bNeedsUpdate = false;
    }
    update();
}

// Converts a widget x coordinate to a sequence position. With the strip at x = 10 and 200 wide, 60
// gives 0.25. Points beyond the ends are clamped, so a drag may leave the strip, and a strip
// without width gives 0.
float CSequenceTimelineLabel::PositionAt(double x) const
{
    if (!(m_dWidth > 0.0))
        return 0.0f;
    return Helper::MathClamp(static_cast<float>((x - m_dX) / m_dWidth), 0.0f, 1.0f);
}

void CSequenceTimelineLabel::mousePressEvent(QMouseEvent *event)
{
    const QRectF r = Rounded(m_dX, m_dY, m_dWidth, m_dHeight);
    const QPointF p = event->position();
    // The last column and row belong to the frame, not to the strip.
    if (p.x() >= r.x() && p.x() < r.x() + r.width() - 1.0 && p.y() >= r.y() && p.y() < r.y() + r.height() - 1.0) {
        // While this is set, OnTimer stops advancing the position, so playback does not pull
        // against the drag. It continues from the new position after release.
        m_bDragging = true;
        emit SigSequencePosRel(PositionAt(p.x()));
    }
    GUI::CBaseLabel::mousePressEvent(event);
}

void CSequenceTimelineLabel::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    GUI::CBaseLabel::mouseReleaseEvent(event);
}

void CSequenceTimelineLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging)
        emit SigSequencePosRel(PositionAt(event->position().x()));
    GUI::CBaseLabel::mouseMoveEvent(event);
}

void CSequenceTimelineLabel::enterEvent(QEnterEvent *event)
{
    emit SigShowFileName(true);
    GUI::CBaseLabel::enterEvent(event);
}

void CSequenceTimelineLabel::leaveEvent(QEvent *event)
{
    emit SigShowFileName(false);
    GUI::CBaseLabel::leaveEvent(event);
}

void CSequenceTimelineLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (!GUI::IsPixmapValid(picture))
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawBorder(painter);
    const QRectF r = Rounded(m_dX, m_dY, m_dWidth, m_dHeight);
    painter.drawPixmap(r, picture, QRectF(picture.rect()));
    if (r.isEmpty())
        return;
    // Read from the play parameters at paint time, not stored in the label, so moving the line
    // needs a repaint but no new strip picture.
    const double position = static_cast<double>(m_pPlayer->PlayParam().m_fPosition);
    const int x = static_cast<int>(Helper::MathClamp(r.x() + position * r.width(), r.x(), r.right()));
    painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
    painter.drawLine(x, static_cast<int>(r.top()), x, static_cast<int>(r.bottom()));
}

// ===========================================================================
// CSequencePlayer

namespace {

// The tooltip key arrives as a plain string and is translated here; callers mark it with
// QT_TRANSLATE_NOOP so that it can be extracted. A null icon leaves the button free for text.
QPushButton *MakeButton(QWidget *parent, int width, const char *icon, const char *toolTip)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(width, kButtonSize);
    if (icon)
        button->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
    button->setToolTip(GUI::RichToolTip(CSequencePlayer::tr(toolTip)));
    return button;
}

OrvSlider *MakeSlider(QWidget *parent, const QString &name, const char *toolTip)
{
    auto *slider = new OrvSlider(parent, name, CSequencePlayer::tr("-"), CSequencePlayer::tr("+"), QString(), 0, 100,
                                 OrvSlider::iAUTOMATIC_STEP, 1, true, QString::fromLatin1(kGrooveStops), true);
    slider->setFixedWidth(kSliderWidth);
    slider->SetValueVisible(false);
    slider->setToolTip(GUI::RichToolTip(CSequencePlayer::tr(toolTip)));
    return slider;
}

} // namespace

// Builds the whole dialog once, top to bottom; the series is not read until the dialog is shown.
// Clear comes last and puts the parameters into their starting state.
CSequencePlayer::CSequencePlayer(QWidget *parent) : GUI::CDialog(parent)
{
    CreateTimer();

    // The dialog takes 80 % of the primary screen in each direction. Without a screen the members
    // keep their initial sizes.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        m_iWidth = static_cast<int>(0.8 * screen->geometry().width());
        m_iHeight = static_cast<int>(0.8 * screen->geometry().height());
    }
    setFixedSize(m_iWidth, m_iHeight);
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowOpacity(1.0);
    setWindowTitle(tr("Sequence Player"));

    auto *layout = new QVBoxLayout(this);
    GUI::AdjustLayout(layout);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Upper row: blending and the weight display.
    auto *upper = new QHBoxLayout;
    GUI::AdjustLayout(upper);
    layout->addLayout(upper);
    upper->addItem(ExpandingSpacer(kButtonSize));
    m_pBlendButton = MakeButton(this, kButtonSize, "SequenceEnableBlend",
                                QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Enable Image Blend"));
    m_pBlendButton->setCheckable(true);
    m_pBlendButton->setChecked(false);
    upper->addWidget(m_pBlendButton, 0, Qt::AlignHCenter);
    upper->addSpacing(GUI::AdjustWidth(kButtonSize));
    m_pWeightSlider = MakeSlider(this, tr("Gewichtung"),
                                 QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Weight Blend"));
    m_pWeightSlider->SetCenterValueFloat(SPlayParam::fDEFAULT_WEIGHT);
    upper->addWidget(m_pWeightSlider, 0, Qt::AlignHCenter);
    upper->addItem(ExpandingSpacer(kButtonSize));
    connect(m_pBlendButton, &QPushButton::toggled, this, &CSequencePlayer::OnEnableImageBlend);
    connect(m_pWeightSlider, &OrvSlider::valueUpdated, this, &CSequencePlayer::OnWeightBlendUpdated);

    // The picture.
    m_pImageLabel = new CSequenceImageLabel(this, this);
    m_pImageLabel->SetBorderSize(3.0f);
    m_pImageLabel->setMouseTracking(true);
    m_pImageLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(m_pImageLabel);

    // Play row: the three modes, play/pause and the speed.
    auto *play = new QHBoxLayout;
    GUI::AdjustLayout(play);
    layout->addLayout(play);
    play->addItem(ExpandingSpacer(kButtonSize));
    static const char *const modeIcons[3] = {"SequenceFlipFlop", "SequenceForward", "SequenceBackward"};
    static const char *const modeTips[3] = {
        QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Mode PingPong"),
        QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Mode Forward"),
        QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Mode Backward"),
    };
    m_pModeGroup = new QButtonGroup(this);
    m_pModeGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        m_pModeButtons[i] = MakeButton(this, kButtonSize, modeIcons[i], modeTips[i]);
        m_pModeButtons[i]->setCheckable(true);
        // The button id is the EPlayMode value. OnModeChanged casts it back and UpdateControls
        // indexes the buttons by mode, so icons, tooltips and enum must share one order.
        m_pModeGroup->addButton(m_pModeButtons[i], i);
        play->addWidget(m_pModeButtons[i], 0, Qt::AlignLeft);
    }
    connect(m_pModeGroup, &QButtonGroup::idPressed, this, &CSequencePlayer::OnModeChanged);
    play->addSpacing(GUI::AdjustWidth(kButtonSize));
    m_pPlayButton = MakeButton(this, 2 * kButtonSize, "SequencePlay",
                               QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Play Pause"));
    play->addWidget(m_pPlayButton, 0, Qt::AlignHCenter);
    connect(m_pPlayButton, &QPushButton::clicked, this, &CSequencePlayer::OnPlay);
    play->addSpacing(GUI::AdjustWidth(kButtonSize));
    m_pSpeedSlider =
        MakeSlider(this, tr("Geschwindigkeit"), QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Speed"));
    play->addWidget(m_pSpeedSlider, 0, Qt::AlignHCenter);
    connect(m_pSpeedSlider, &OrvSlider::valueUpdated, this, &CSequencePlayer::OnSpeedUpdated, Qt::DirectConnection);
    play->addItem(ExpandingSpacer(kButtonSize));

    // The film strip.
    m_pTimelineLabel = new CSequenceTimelineLabel(this, this);
    m_pTimelineLabel->SetBorderSize(3.0f);
    // Follows the dialog height: on a screen 1080 high the dialog is 864 and the strip 54.
    m_pTimelineLabel->setFixedHeight(m_iHeight / 16);
    m_pTimelineLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    layout->addWidget(m_pTimelineLabel);
    connect(this, &CSequencePlayer::SigUpdateTimeline, m_pTimelineLabel, &CSequenceTimelineLabel::OnUpdateTimeline);
    connect(m_pTimelineLabel, &CSequenceTimelineLabel::SigShowFileName, m_pImageLabel,
            &CSequenceImageLabel::OnShowFileName);
    connect(m_pTimelineLabel, &CSequenceTimelineLabel::SigSequencePosRel, this, &CSequencePlayer::OnSequencePosRel);

    // Bottom row: defaults and close.
    layout->addSpacing(GUI::AdjustHeight(17));
    auto *bottom = new QHBoxLayout;
    GUI::AdjustLayout(bottom);
    layout->addLayout(bottom);
    m_pDefaultButton = MakeButton(this, 106, "SetDefault",
                                  QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Defaults"));
    bottom->addWidget(m_pDefaultButton, 0, Qt::AlignLeft);
    connect(m_pDefaultButton, &QPushButton::clicked, this, &CSequencePlayer::OnDefault);
    m_pFinishButton = MakeButton(this, 106, nullptr,
                                 QT_TRANSLATE_NOOP("CSequencePlayer", "tooltip Sequence Player Window Close"));
    m_pFinishButton->setText(tr("Schließen"));
    bottom->addWidget(m_pFinishButton, 0, Qt::AlignRight);
    connect(m_pFinishButton, &QPushButton::clicked, this, &CSequencePlayer::OnFinish);

    Clear();
}

CSequencePlayer::~CSequencePlayer() = default;

void CSequencePlayer::CreateTimer()
{
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(false);
    connect(m_pTimer, &QTimer::timeout, this, &CSequencePlayer::OnTimer);
}

// Replaces the time source. m_dLastTick holds a reading of the clock in use, so a change belongs
// before StartTimer; otherwise the next tick subtracts readings of two different clocks. The unit
// has to match the one the metric's step and the refresh interval count in.
void CSequencePlayer::SetClock(Clock clock)
{
    m_Clock = std::move(clock);
}

double CSequencePlayer::Now() const
{
    return m_Clock ? m_Clock() : MP_UI_GetActualTime();
}

// Fetched through the callback on each call and not kept, so callers must handle null and a
// changed series each time.
CExposureSeries *CSequencePlayer::Series() const
{
    return m_fnSeries ? m_fnSeries() : nullptr;
}

int CSequencePlayer::ExposureCount() const
{
    const CExposureSeries *series = Series();
    return series ? static_cast<int>(series->m_vecExposures.size()) : 0;
}

// Reports the size for the buffer kind the options select. No series gives 0 x 0, and negative
// sizes are raised to 0.
void CSequencePlayer::ImageSize(int &width, int &height) const
{
    width = height = 0;
    if (const CExposureSeries *series = Series()) {
        const bool preview = UsePreviewBuffers();
        width = std::max(0, preview ? series->m_iPreviewWidth : series->m_iWidth);
        height = std::max(0, preview ? series->m_iPreviewHeight : series->m_iHeight);
    }
}

void CSequencePlayer::Clear()
{
    m_PlayParam.Reset();
    Reset();
}

// Stops playback and invalidates the metric but keeps the play parameters. Showing the dialog
// again therefore starts paused, with the earlier position, speed and mode; Clear drops those too.
void CSequencePlayer::Reset()
{
    m_bPlaying = false;
    m_fRefreshTime = 0.0f;
    m_Metric.Reset();
}

bool CSequencePlayer::IsEnabled() const
{
    return ExposureCount() > 1;
}

// Order matters: the parameters' Init sets the default speed that the slider's centre is computed
// from, and the metric must know the count before Update. The strip signal comes after this
// Update, so its picture is rendered by the next one, which showEvent makes.
void CSequencePlayer::InitSequence()
{
    const int n = ExposureCount();
    if (n <= 1)
        return;
    m_PlayParam.Init(n);
    m_pSpeedSlider->SetCenterValueFloat(m_PlayParam.SpeedToPercent(m_PlayParam.m_fDefaultSpeed));
    m_Metric.Init(n);
    Update(true, true);
    emit SigUpdateTimeline();
}

// Common path for each change. The metric comes first because the image label reads it. The strip
// is updated each time, which is cheap unless it is marked outdated, whereas the blend is
// expensive and can be skipped.
void CSequencePlayer::Update(bool updateControls, bool updateImage)
{
    m_Metric.Update(m_PlayParam.m_fPosition, ExposureCount());
    if (updateImage)
        m_pImageLabel->Update();
    m_pTimelineLabel->Update();
    if (updateControls)
        UpdateControls();
}

void CSequencePlayer::UpdateControls()
{
    // Without the block, a changed check state would emit toggled and call OnEnableImageBlend,
    // which calls Update and comes back here.
    const QSignalBlocker blend(m_pBlendButton);
    m_pBlendButton->setChecked(m_PlayParam.m_bBlend);
    m_pWeightSlider->SetValueFloat(m_PlayParam.m_fWeight);
    const int mode = static_cast<int>(m_PlayParam.m_eMode);
    if (mode >= 0 && mode < 3) {
        m_pModeButtons[mode]->setChecked(true);
    } else {
        // An exclusive group keeps one button checked: no mode, none checked.
        m_pModeGroup->setExclusive(false);
        for (QPushButton *button : m_pModeButtons)
            button->setChecked(false);
        m_pModeGroup->setExclusive(true);
    }
    m_pSpeedSlider->SetValueFloat(m_PlayParam.SpeedToPercent(m_PlayParam.m_fSpeed));
    m_pDefaultButton->setEnabled(!m_PlayParam.IsDefault());
}

void CSequencePlayer::StartTimer()
{
    m_dLastTick = Now();
    m_pTimer->start(kTickInterval);
}

void CSequencePlayer::StopTimer()
{
    m_pTimer->stop();
}

// Advances the position by the elapsed time, so speed does not depend on how regularly ticks
// arrive. It also runs while paused, which is how a dragged position reaches the screen.
void CSequencePlayer::OnTimer()
{
    if (!isVisible())
        return;
    const double now = Now();
    const float dt = static_cast<float>(now - m_dLastTick);
    m_dLastTick = now;

    if (m_bPlaying && !m_pTimelineLabel->IsDragging()) {
        // With three exposures at speed 1.2 the change is 1.2 / 3000 = 0.0004 per clock unit, so
        // 25 units move the position by 0.01.
        float p = m_PlayParam.m_fSpeed * m_Metric.m_fStep * dt * m_PlayParam.m_fDirection + m_PlayParam.m_fPosition;
        const bool pingPong = m_PlayParam.m_eMode == SPlayParam::ePM_PINGPONG;
        // Passing an end turns ping-pong around and makes the other modes start again at the
        // opposite end. From 0.995 a step of 0.01 gives 1.005: ping-pong is clamped to 1 and runs
        // back, forward goes to 0. Exactly 1 does not count as passed, so the last picture can be
        // shown.
        if (p > 1.0f) {
            if (pingPong)
                m_PlayParam.m_fDirection = -1.0f;
            else
                p = 0.0f;
        } else if (p < 0.0f) {
            if (pingPong)
                m_PlayParam.m_fDirection = 1.0f;
            else
                p = 1.0f;
        }
        m_PlayParam.m_fPosition = std::isnan(p) ? 0.0f : Helper::MathClamp(p, 0.0f, 1.0f);
    }

    bool due = false;
    // Limits the costly blending to the refresh interval, while the strip's line moves each tick.
    // The remainder is carried over to keep the average rate; after a tick of 2.5 intervals, 1.5
    // remain and the next tick is due again.
    m_fRefreshTime += dt;
    if (m_fRefreshTime >= kRefreshInterval) {
        m_fRefreshTime = std::max(0.0f, m_fRefreshTime - kRefreshInterval);
        due = true;
    }
    Update(false, due);
}

void CSequencePlayer::OnPlay()
{
    m_bPlaying = !m_bPlaying;
    if (m_bPlaying)
        m_dLastTick = Now();
    Update(true, true);
}

// Ids outside the three modes leave the mode unchanged, but the controls are still refreshed from
// the parameters.
void CSequencePlayer::OnModeChanged(int iButtonIdx)
{
    if (iButtonIdx >= 0 && iButtonIdx < 3)
        m_PlayParam.SetPlayMode(static_cast<SPlayParam::EPlayMode>(iButtonIdx));
    Update(true, true);
}

void CSequencePlayer::OnSpeedUpdated()
{
    m_PlayParam.m_fSpeed = m_PlayParam.PercentToSpeed(m_pSpeedSlider->GetValueFloat());
    Update(true, true);
}

void CSequencePlayer::OnWeightBlendUpdated()
{
    m_PlayParam.m_fWeight = m_pWeightSlider->GetValueFloat();
    Update(true, true);
}

void CSequencePlayer::OnEnableImageBlend(bool bState)
{
    m_PlayParam.m_bBlend = bState;
    // The strip is rendered with the blend setting, so it has to be marked before Update runs; in
    // the reverse order the old strip would stay until a later update.
    emit SigUpdateTimeline();
    Update(true, true);
}

void CSequencePlayer::OnDefault()
{
    m_PlayParam.SetDefault();
    Update(true, true);
}

// Stores the position without drawing: the next timer tick updates metric, picture and line. That
// keeps a fast drag from rendering a blend for each mouse move. NaN, or a sequence without a valid
// pair, is ignored.
void CSequencePlayer::OnSequencePosRel(float fPosRel)
{
    if (!m_Metric.IsValid(ExposureCount()) || std::isnan(fPosRel))
        return;
    m_PlayParam.m_fPosition = Helper::MathClamp(fPosRel, 0.0f, 1.0f);
}

void CSequencePlayer::OnFinish()
{
    accept();
}

// Prepares everything before the base class handles the event. Reset must come before
// InitSequence, which fills the metric again. The following Update renders the strip marked there
// and, with fewer than two exposures, where InitSequence returns early, still brings the controls
// in line.
void CSequencePlayer::showEvent(QShowEvent *event)
{
    // The labels take their sizes first: the pictures are rendered at them.
    if (layout())
        layout()->activate();
    Reset();
    InitSequence();
    Update(true, true);
    StartTimer();
    setFocus();
    GUI::CDialog::showEvent(event);
}

// Ticks run only between show and hide. StartTimer takes a new time stamp on the next show, so the
// hidden time does not count as elapsed.
void CSequencePlayer::hideEvent(QHideEvent *event)
{
    StopTimer();
    GUI::CDialog::hideEvent(event);
}
