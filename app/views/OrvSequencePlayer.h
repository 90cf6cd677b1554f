#pragma once
// The sequence player: plays the exposures of the open document as an
// animation that glides from one exposure to the next (forwards, backwards or
// back and forth) at an adjustable speed, optionally cross-fading neighbours
// and showing how strongly the fusion weights each part of an exposure.
// Below the picture a film strip shows the whole sequence with a marker at
// the current position; dragging on it scrubs.
//
// The player keeps no reference to the series: it asks the window for the
// current one whenever it needs it, and a missing series counts as one
// without exposures. The document can therefore be closed under an open
// player (a new project closes it, but a tick may still be queued) without
// the player touching freed exposures.
//
// A 10 ms timer advances the position from the measured elapsed time, so the
// playback speed does not depend on the timer's accuracy; the blended picture
// is recomputed at most about every 50 ms, the film strip only when the
// sequence or the blend switch changes. The clock is a seam, so that tests
// drive ticks at chosen times.
//
// SPlayParam            mode, blend switch, speed range, position, weight
// SSequenceMetric       position -> the two exposures shown and their mix
// CSequenceImageLabel   the blended picture with the file name overlay
// CSequenceTimelineLabel the film strip with its marker; scrubbing
// CSequencePlayer       the window

#include "app/frame/GUI_BaseLabel.h"
#include "app/frame/GUI_Dialog.h"
#include "helper/helper_buffers.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>

class CExposureSeries;
class OrvSlider;
class QButtonGroup;
class QEnterEvent;
class QEvent;
class QHideEvent;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QShowEvent;
class QTimer;

struct SPlayParam
{
    enum EPlayMode : qint32 {
        ePM_PINGPONG = 0,
        ePM_FORWARD = 1,
        ePM_BACKWARD = 2,
        ePM_NONE = 3,
    };

    static constexpr float fSPEED_MIN = 0.2f;
    static constexpr float fSPEED_MAX = 500.0f;
    static constexpr float fDEFAULT_WEIGHT = 0.75f;

    EPlayMode m_eMode = ePM_NONE;
    bool m_bBlend = false;
    float m_fSpeed = 0.0f;
    float m_fDirection = 0.0f;     // +1, -1 or 0
    float m_fPosition = 0.0f;      // 0 .. 1 over the whole sequence
    float m_fWeight = 0.0f;        // share of the fusion-weight display, 0 .. 1
    float m_fMinSpeed = fSPEED_MIN;
    float m_fMaxSpeed = fSPEED_MAX;
    float m_fDefaultSpeed = 0.0f;

    // Range 0.2 .. 500, no default speed; then SetDefault, so that a reset
    // leaves ping-pong forwards, blending on, weight 0.75, speed 0, position 0.
    void Reset();
    // Blending on, the default speed, weight 0.75, ping-pong.
    void SetDefault();
    // Ping-pong keeps the sign of the current direction (forwards when it is
    // 0); forward and backward set theirs; none stands still.
    void SetPlayMode(EPlayMode mode);
    // Ping-pong, blending on, speed within 1 % of the range of the default and
    // weight within 0.01 of 0.75.
    bool IsDefault() const;
    // The speed range for n exposures: with s = n / 2.5, minimum 0.2 s held to
    // 0.2 .. 1, maximum 5 s held to 5 .. 500, default s; a fresh speed (below
    // 0.2) becomes the default. Fewer than two exposures reset everything.
    void Init(int n);
    // Linear maps between the speed range and a slider's 0 .. 1.
    float SpeedToPercent(float speed) const;
    float PercentToSpeed(float fraction) const;

    static QString ToString(EPlayMode mode);
    // ePM_NONE for a text of no mode.
    static EPlayMode FromString(const QString &text);
};

// The images a position shows: n - 1 transitions of 255 sub-steps each.
// Every call that needs the number of exposures takes it from the caller,
// who counts a missing series as 0.
struct SSequenceMetric
{
    static constexpr unsigned int kSubStepsPerPair = 255;

    unsigned int m_uiFirst = 0;
    unsigned int m_uiSecond = 0;
    float m_fFraction = 0.0f;   // share of the second image, 0 .. 1
    float m_fStep = 0.0f;       // position per millisecond at speed 1: 0.001 / n
    unsigned int m_uiSubSteps = 0;

    void Reset();
    void Init(int n);
    // First index i and second i + 1, each held to 0 .. n - 1.
    void SetImageIdx(unsigned int index, int n);
    bool IsIdxValid(unsigned int index, int n) const;
    // Two different images, both among the n.
    bool IsValid(int n) const;
    // Nothing for fewer than two images or before Init.
    void Update(float position, int n);
};

class CSequencePlayer;

class CSequenceImageLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    explicit CSequenceImageLabel(CSequencePlayer *player, QWidget *parent = nullptr);

    // Renders the blended picture of the player's current metric; keeps the
    // picture shown so far when an exposure's picture or weights are missing
    // or the label has no room.
    void Update();
    bool IsShowingFileName() const { return m_bShowFileName; }
    // The rectangle the picture is drawn into, label pixels.
    QRectF DrawingRect() const { return QRectF(m_dX, m_dY, m_dWidth, m_dHeight); }

public slots:
    void OnShowFileName(bool bState);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CSequencePlayer *m_pPlayer = nullptr;
    bool m_bShowFileName = false;
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dWidth = 0.0;
    double m_dHeight = 0.0;
    Helper::CGrowingBuffer<unsigned int> m_Buffer;
};

class CSequenceTimelineLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    explicit CSequenceTimelineLabel(CSequencePlayer *player, QWidget *parent = nullptr);

    // Takes the safe contents rectangle, renders the film strip when it is
    // due, and repaints (the marker follows the position on every call).
    void Update();
    bool IsDragging() const { return m_bDragging; }
    bool NeedsUpdate() const { return m_bNeedsUpdate; }
    QRectF DrawingRect() const { return QRectF(m_dX, m_dY, m_dWidth, m_dHeight); }

signals:
    void SigShowFileName(bool bState);
    void SigSequencePosRel(float fPosRel);

public slots:
    void OnUpdateTimeline();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    float PositionAt(double x) const;

    CSequencePlayer *m_pPlayer = nullptr;
    bool m_bNeedsUpdate = false;
    bool m_bDragging = false;
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dWidth = 0.0;
    double m_dHeight = 0.0;
    Helper::CGrowingBuffer<unsigned int> m_Buffer;
};

class CSequencePlayer : public GUI::CDialog
{
    Q_OBJECT

public:
    // Timer interval and least time between two picture refreshes, ms.
    static constexpr int kTickInterval = 10;
    static constexpr float kRefreshInterval = 50.0f;

    // The engine clock in milliseconds.
    using Clock = std::function<double()>;

    explicit CSequencePlayer(QWidget *parent = nullptr);
    ~CSequencePlayer() override;

    // Play parameters back to their reset values (a new document), then Reset.
    void Clear();
    // Paused, no refresh time gathered, no metric; the parameters stay.
    void Reset();
    // The current series has more than one exposure.
    bool IsEnabled() const;
    // Speed range, slider centre and metric for the current series; nothing
    // with fewer than two exposures.
    void InitSequence();
    // The metric follows the position; the picture is recomputed with
    // updateImage, the film strip's marker always, the controls with
    // updateControls.
    void Update(bool updateControls, bool updateImage);
    void UpdateControls();
    void StartTimer();
    void StopTimer();

    // The window's current series; null when no document is open. Set by
    // the main window.
    std::function<CExposureSeries *()> m_fnSeries;
    // MP_UI_GetActualTime unless set.
    void SetClock(Clock clock);

    // The current series and its number of exposures (0 without a series).
    CExposureSeries *Series() const;
    int ExposureCount() const;
    // The size the picture buffers have: the series' preview or full size as
    // the options choose; 0 x 0 without a series.
    void ImageSize(int &width, int &height) const;

    const SPlayParam &PlayParam() const { return m_PlayParam; }
    const SSequenceMetric &Metric() const { return m_Metric; }
    bool IsPlaying() const { return m_bPlaying; }

    CSequenceImageLabel *ImageLabel() const { return m_pImageLabel; }
    CSequenceTimelineLabel *TimelineLabel() const { return m_pTimelineLabel; }
    QPushButton *BlendButton() const { return m_pBlendButton; }
    QPushButton *PlayButton() const { return m_pPlayButton; }
    QPushButton *DefaultButton() const { return m_pDefaultButton; }
    QPushButton *FinishButton() const { return m_pFinishButton; }
    QPushButton *ModeButton(int index) const { return m_pModeButtons[index]; }
    OrvSlider *WeightSlider() const { return m_pWeightSlider; }
    OrvSlider *SpeedSlider() const { return m_pSpeedSlider; }
    QTimer *Timer() const { return m_pTimer; }

signals:
    void SigUpdateTimeline();

public slots:
    void OnTimer();
    void OnDefault();
    void OnFinish();
    void OnPlay();
    void OnEnableImageBlend(bool bState);
    void OnWeightBlendUpdated();
    void OnModeChanged(int iButtonIdx);
    void OnSpeedUpdated();
    void OnSequencePosRel(float fPosRel);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateTimer();
    double Now() const;

    int m_iWidth = 0;
    int m_iHeight = 0;
    bool m_bPlaying = false;
    double m_dLastTick = 0.0;
    float m_fRefreshTime = 0.0f;
    SPlayParam m_PlayParam;
    SSequenceMetric m_Metric;
    Clock m_Clock;
    QTimer *m_pTimer = nullptr;
    CSequenceImageLabel *m_pImageLabel = nullptr;
    CSequenceTimelineLabel *m_pTimelineLabel = nullptr;
    QButtonGroup *m_pModeGroup = nullptr;
    QPushButton *m_pBlendButton = nullptr;
    QPushButton *m_pPlayButton = nullptr;
    QPushButton *m_pDefaultButton = nullptr;
    QPushButton *m_pFinishButton = nullptr;
    QPushButton *m_pModeButtons[3] = {};
    OrvSlider *m_pWeightSlider = nullptr;
    OrvSlider *m_pSpeedSlider = nullptr;
};
