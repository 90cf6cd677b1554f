#pragma once
// The before/after compare dock: two states of the open image in one
// picture, split by a divider line the user drags, with a luminance bar
// below that marks a range of luminances in the picture.
//
// In the post-processing stage the dock compares the fused result with the
// post-processed result, in the exposure stage the master exposure with the
// fused result. The engine composes the picture (nearest sampling, the
// divider's two end points as fractions of the picture, the luminance
// marks); the dock recomposes it on every control change, every resize and
// every mouse movement over the picture or the bar.
//
// CCompareDivider   the line: frame, orientation, position along its rail,
//                   hit tests, dragging and drawing
// CLuminanceHandle  one threshold of the bar
// CLuminanceLabel   the grey bar with its two thresholds
// CCompareLabel     the picture with its divider
// CCompareDockWidget the dock with its orientation, flip and luminance buttons

#include "app/frame/GUI_BaseLabel.h"
#include "helper/helper_buffers.h"
#include "helper/helper_types.h"

#include <QtCore/QLine>
#include <QtCore/QPoint>
#include <QtWidgets/QDockWidget>

#include <functional>
#include <memory>
#include <utility>

class QButtonGroup;
class QEvent;
class QMouseEvent;
class QPainter;
class QPushButton;

// ---------------------------------------------------------------------------

class CCompareDivider
{
public:
    enum EOrientation {
        eNONE = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        // Through the top-right and the bottom-left corner.
        eDIAGONAL1 = 3,
        // Through the top-left and the bottom-right corner.
        eDIAGONAL2 = 4,
    };

    CCompareDivider();

    // No orientation, no frame, position 0, no hover or drag.
    void Reset();
    // Also centres the line.
    void SetOrientation(EOrientation orientation);
    EOrientation GetOrientation() const { return m_eOrientation; }
    // The picture's frame in label pixels (right and bottom exclusive); a
    // frame narrower or lower than 10 pixels leaves the divider without one.
    void SetImageFrame(const Helper::SRangedRect<int> &frame);
    // Inclusive edges: the last column and row of the picture.
    const Helper::SRangedRect<int> &GetImageFrame() const { return m_ImageFrame; }
    bool IsAvailable() const;
    // Where the line lies along its rail, 0 to 1.
    float GetPosition() const { return m_Position.Get(); }

    // The line through the frame's centre.
    QLineF GetDividerBase() const;
    // The distance the line can travel, across the line.
    float GetDividerRailLen() const;
    // The line at its position, clipped to the frame; (0, 0)-(0, 0) without
    // a frame.
    QLine GetDividerPoints() const;
    // Both ends as fractions of the frame; both (0, 0) without a frame.
    std::pair<Helper::SRangedPointRel, Helper::SRangedPointRel> GetDividerPointsRel() const;
    QPoint GetDividerCenterPos() const;
    QLine ClipToRect(const QLine &line, const Helper::SRangedRect<int> &rect) const;
    // Signed distance from the line, positive on the side where the rail
    // starts; the largest float for a line of no length.
    float GetDistance(const QPoint &point) const;
    bool IsHittingFrame(const QPoint &point) const;
    bool IsHittingDivider(const QPoint &point) const;

    // Starts a drag when the mouse is over the line.
    bool Activate(const QPoint &point);
    // A drag step, or the hover test when no button is held.
    void OnMouseMove(const QPoint &point, bool noButton);
    void OnMousePressEvent(const QMouseEvent *event);
    void OnMouseReleaseEvent(const QMouseEvent *event);
    void OnMouseMoveEvent(const QMouseEvent *event);
    void OnLeaveEvent(const QEvent *event);

    void DrawDivider(QPainter &painter) const;
    // The two-tone frame and the line over the picture.
    void OnPaint(QPainter &painter) const;

    bool IsMouseOver() const { return m_bMouseOver; }
    bool IsActive() const { return m_bActive; }

private:
    bool m_bMouseOver = false;
    bool m_bActive = false;
    EOrientation m_eOrientation = eNONE;
    QPoint m_GrabOffset;
    Helper::SRangedValueRel m_Position;
    Helper::SRangedRect<int> m_ImageFrame;
};

// ---------------------------------------------------------------------------

class CLuminanceLabel;

class CLuminanceHandle
{
public:
    explicit CLuminanceHandle(CLuminanceLabel *owner);

    void Reset();
    void SetPosRel(const Helper::SRangedValueRel &position) { m_Position = position; }
    const Helper::SRangedValueRel &GetPosRel() const { return m_Position; }
    // The handle's column in the bar.
    int GetPos() const;
    bool IsHitting(int x) const;
    bool IsMouseOver() const { return m_bMouseOver; }
    bool IsActive() const { return m_bActive; }
    int GetGrabOffset() const { return m_iGrabOffset; }

    void OnMouseMove(int x, bool noButton);
    void OnMousePressEvent(const QMouseEvent *event);
    void OnMouseReleaseEvent(const QMouseEvent *event);
    void OnMouseMoveEvent(const QMouseEvent *event);
    void OnLeaveEvent(const QEvent *event);

    void OnPaint(QPainter &painter) const;
    void DrawGrip(QPainter &painter, const QPoint &point) const;

private:
    CLuminanceLabel *m_pOwner = nullptr;
    Helper::SRangedValueRel m_Position;
    bool m_bMouseOver = false;
    bool m_bActive = false;
    int m_iGrabOffset = 0;
};

class CLuminanceLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    // The thresholds never come closer than this.
    static constexpr float fHANDLE_MIN_DIST_REL = 0.05f;
    // The default thresholds, 1/22 and 21/22.
    static constexpr float kDefaultLower = 1.0f / 22.0f;
    static constexpr float kDefaultUpper = 21.0f / 22.0f;
    // "none" of GetMouseOverHandle and GetActiveHandle.
    static constexpr unsigned int kNoHandle = static_cast<unsigned int>(-1);

    explicit CLuminanceLabel(QWidget *parent = nullptr);
    ~CLuminanceLabel() override;

    void Reset();
    // Renders the bar for a mode value 0 (dimmed, no marks) to 3.
    void Update(unsigned int modeValue);
    // 0 for an index other than 0 and 1.
    Helper::SRangedValueRel GetPosRel(unsigned int handle) const;
    // Moves one threshold, pushing the other so that they stay apart.
    void SetHandlePos(unsigned int handle, float value);
    QRect GetGradientRect() const;
    Helper::SRangedValueRel GetXPosRel(int x) const;
    int GetPos(const Helper::SRangedValueRel &value) const;
    unsigned int GetMouseOverHandle() const;
    unsigned int GetActiveHandle() const;
    QColor AdjustColor(const QColor &colour) const;

signals:
    void SigUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool HasPicture() const;

    std::unique_ptr<CLuminanceHandle> m_pHandles[2];
    Helper::CGrowingBuffer<unsigned int> m_Buffer;
};

// ---------------------------------------------------------------------------

class CCompareLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    explicit CCompareLabel(QWidget *parent = nullptr);
    ~CCompareLabel() override;

    // Recomposes the picture; keeps the one shown so far when a side is
    // missing, the two differ in size or the label has no area.
    void Update(unsigned int modeValue, bool flip, bool grey, const CLuminanceLabel *bar);

    void Reset();
    void SetOrientation(CCompareDivider::EOrientation orientation);
    bool IsCompareAvailable() const;
    std::pair<Helper::SRangedPointRel, Helper::SRangedPointRel> GetDividerPointsRel() const;
    const CCompareDivider &GetDivider() const { return *m_pDivider; }

    // The two pictures (three 16-bit channels a pixel) with their sizes, by
    // the window's stage: post-processing compares the fused result with the
    // post-processed one, the exposure stage the master exposure with the
    // fused result.
    const unsigned short *GetLeftBuffer(int &width, int &height) const;
    const unsigned short *GetRightBuffer(int &width, int &height) const;
    bool GetLeftShowGamma() const;
    bool GetRightShowGamma() const;

    // Hooks set by the main window. The buffer getters answer the preview
    // or the full-size picture as the options say, and null with 0 x 0 when
    // there is nothing to show.
    std::function<bool()> m_fnIsPostProcessingStage;
    std::function<unsigned short *(int *width, int *height)> m_fnMasterBuffer;
    std::function<unsigned short *(int *width, int *height)> m_fnHDRBuffer;
    std::function<unsigned short *(int *width, int *height)> m_fnPPBuffer;
    // The options' box "HDR-Gamma in der Bildanzeige".
    std::function<bool()> m_fnHDRGammaShown;

signals:
    void SigUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool HasPicture() const;
    bool IsPostProcessingStage() const;
    bool IsHDRGammaShown() const;

    std::unique_ptr<CCompareDivider> m_pDivider;
    Helper::CGrowingBuffer<unsigned int> m_Buffer;
};

// ---------------------------------------------------------------------------

class CCompareDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultSize = 312;

    explicit CCompareDockWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~CCompareDockWidget() override;

    void Reset();
    // Recomposes a visible dock and says so; a hidden one stays as it is.
    bool Refresh();
    // Docked: fixed 312 x 312; floating: at least 312 x 312, and with
    // adjust the dock takes the size of its contents.
    void SetDefaultSizing(bool adjust);
    void Update();
    void UpdateTitle();
    void EnableControls();
    void SetOrientationModeIcon();
    void SetLuminanceModeIcon();

    CCompareLabel *GetCompareLabel() const { return m_pCompareLabel; }
    CLuminanceLabel *GetLuminanceLabel() const { return m_pLuminanceLabel; }
    QPushButton *GetOrientationButton(int index) const { return m_pOrientationButtons[index]; }
    QPushButton *GetFlipButton() const { return m_pFlipButton; }
    QPushButton *GetLuminanceButton() const { return m_pLuminanceButton; }
    QPushButton *GetLuminanceModeButton() const { return m_pLuminanceModeButton; }
    bool GetFlip() const { return m_bFlip; }
    bool GetLuminance() const { return m_bLuminance; }
    bool GetGrey() const { return m_bGrey; }
    int GetLuminanceModeIndex() const { return m_iLuminanceMode; }
    // 0 while the luminance marking is off, else the mode index + 1.
    unsigned int GetLuminanceModeValue() const;

signals:
    void SigClosed();

public slots:
    void OnUpdate();
    void OnOrientationChanged(int iOrientationId);
    void OnFlipSide(bool bChecked);
    void OnGreyEnable(bool bChecked);
    void OnLuminanceEnable(bool bChecked);
    void OnLuminanceMode();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void SetFixedSize();
    void SetDynamicSize();

    QString m_strTitle;
    CCompareLabel *m_pCompareLabel = nullptr;
    QPushButton *m_pOrientationButtons[4] = {};
    QPushButton *m_pFlipButton = nullptr;
    QPushButton *m_pLuminanceButton = nullptr;
    QPushButton *m_pLuminanceModeButton = nullptr;
    CLuminanceLabel *m_pLuminanceLabel = nullptr;
    QButtonGroup *m_pButtonGroup = nullptr;
    bool m_bFlip = false;
    bool m_bLuminance = false;
    bool m_bGrey = false;
    int m_iLuminanceMode = 0;
};
