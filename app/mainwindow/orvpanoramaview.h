#pragma once
// The panorama viewer: a modal dialog that shows the current result as a
// panorama, turned by yaw and pitch and zoomed, as the engine maps it into a
// perspective view. The user steers it like a joystick: pressing in the view
// and moving away from the press point turns it at a speed proportional to
// the distance, and after the release the turn slows down; the wheel zooms;
// the automatic tour moves the view by itself.
//
// A timer renders a frame at an interval measured once per show (1.5 times
// the first frame plus 1 ms); all motion is scaled to frames of 30 ms, so the
// apparent speed does not depend on the interval. The motion itself
// (SPanoramaMotion) is plain arithmetic, kept apart from the timer.

#include "app/frame/orvdialogs.h"

#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <cstdint>
#include <functional>

class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QTimer;
class QWheelEvent;

// The view's angles, speeds and zoom, and how one frame moves them.
struct SPanoramaMotion
{
    static constexpr float kPitchLimit = 1.5707963f;

    float m_fYaw = -1.57f;     // radians
    float m_fPitch = 0.0f;     // radians, within +-kPitchLimit
    float m_fSpeedX = 0.003f;  // radians per 30 ms
    float m_fSpeedY = 0.0f;
    float m_fZoom = 1.3f;
    float m_fTargetZoom = 1.0f;
    bool m_bRedraw = true;
    bool m_bAutomatic = false;
    int m_iAutoStep = 0;
    bool m_bMouseVertikalInvert = false;
    bool m_bMouseHorizontalInvert = false;

    // The default view (the tour's step counter stays).
    void Reset();
    // Nothing moves, the zoom has arrived and no redraw is asked for.
    bool IsIdle() const;
    // One frame of interval milliseconds: the turn, the pitch limit (which
    // stops the vertical turn), the tour or the damping, the zoom's approach.
    void Advance(float interval);
    // A drag dx, dy pixels from the press point (press minus current).
    void Drag(qint32 dx, qint32 dy);
    // A wheel turn: the target zoom, held within 0.5 and 5.
    void Wheel(qint32 delta);
};

// The view's size for a screen: 0.9 of its width by half that, each a
// multiple of 32 downwards, the factor lowered by 0.05 (at most 17 times)
// while the height does not fit the screen.
QSize PanoramaViewSize(int screenWidth, int screenHeight);

class panoviewQScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit panoviewQScrollArea(QWidget *parent = nullptr);

signals:
    void wheelZoom(qint32 delta);
    void cursorDrag(qint32 dx, qint32 dy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint m_PressPosition;
    int m_iPressScrollX = 0;
    int m_iPressScrollY = 0;
    bool m_bPressed = false;
};

class panoviewQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit panoviewQLabel(QWidget *parent = nullptr);

    // The time the last frame took, ms.
    float m_fFrameTime = 1000.0f;

protected:
    // The picture stretched over the whole label, copied as it is.
    void paintEvent(QPaintEvent *event) override;
};

class OrvPanoramaView : public OrvInfoDialog
{
    Q_OBJECT

public:
    explicit OrvPanoramaView(QWidget *parent = nullptr);

    // The picture the view shows (interleaved 16-bit RGB); null without one.
    // The main window hands its current result.
    using Source = std::function<const uint16_t *(int *width, int *height)>;
    Source m_fnSource;

    void CloseControlled();
    void SetPixmap(const QPixmap &pixmap);
    void MouseInvertFromSettings();
    void MouseInvertToSettings();
    // "panorama.ini" in the per-user folder.
    static QString SettingsFile();

    QSize ViewSize() const { return QSize(m_iViewWidth, m_iViewHeight); }
    QTimer *FrameTimer() const { return m_pFrameTimer; }
    float FrameInterval() const { return m_fFrameInterval; }

    SPanoramaMotion m_Motion;
    panoviewQScrollArea *m_pScrollArea = nullptr;
    panoviewQLabel *m_pLabel = nullptr;
    QPushButton *m_pResetButton = nullptr;
    QPushButton *m_pMouseVertikalInvertButton = nullptr;
    QPushButton *m_pMouseHorizontalInvertButton = nullptr;
    QPushButton *m_pAutomaticButton = nullptr;
    QPushButton *m_pExitButton = nullptr;

public slots:
    void calcView();
    void cursorDrag(qint32 dx, qint32 dy);
    void wheelZoom(qint32 delta);
    void resetClicked();
    void autoClicked();
    void exitClicked();
    void mouseVertikalInvertClicked();
    void mouseHorizontalInvertClicked();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTimer *m_pFrameTimer = nullptr;
    int m_iViewWidth = 0;
    int m_iViewHeight = 0;
    float m_fFrameInterval = 1.0f;
};
