#pragma once
// The super-resolution compare window: a modal window that shows a zoomed
// picture beside (or split against) the original it was made from, both at
// the zoomed picture's scale, so that the user can keep ("Speichern") or
// drop ("Verwerfen") the zoomed result. Four parts, top to bottom: the
// display-mode, quality and radar buttons; the captions saying which side
// shows which picture; the picture area with its overview (the radar); the
// discard and save buttons. The engine renders the compare picture.

#include "app/frame/GUI_BaseLabel.h"
#include "app/frame/GUI_Dialog.h"
#include "helper/helper_buffers.h"
#include "engine/core/MP_calc_toolviews.h"

#include <QtGui/QImage>

#include <array>

class CSRCompareWindow;
class QButtonGroup;
class QPainter;
class QLabel;
class QPushButton;

// The one-pixel frame of the window's parts: dark grey on the right and
// bottom edges, grey on the top and left edges of the inclusive rectangle.
void SuRe_DrawFrame(QPainter &painter, const QRect &rect);

class CSuRe_TopControls : public QWidget
{
    Q_OBJECT
public:
    enum EDisplayMode : int
    {
        eSPLIT_ZOOMED_LEFT = 0,
        eSPLIT_ORIGINAL_LEFT = 1,
        eSIDEBYSIDE_ZOOMED_LEFT = 2,
        eSIDEBYSIDE_ORIGINAL_LEFT = 3,
    };
    enum EButton
    {
        eBUTTON_QUALITY = 4,
        eBUTTON_RADAR = 5,
    };

    explicit CSuRe_TopControls(CSRCompareWindow *window);

    void Reset();
    void Init() { Reset(); }
    void Update(unsigned int flags);
    EDisplayMode DisplayMode() const { return m_eDisplayMode; }
    bool IsQualityMode() const { return m_bQualityMode; }
    bool IsRadarEnabled() const { return m_bRadarEnabled; }
    // 1 (side by side) for modes 2 and 3, 0 (split) for every other value.
    int GetDisplayModeType() const { return GetDisplayModeType(m_eDisplayMode); }
    int GetDisplayModeType(EDisplayMode mode) const;
    QPushButton *Button(int i) const { return m_apButtons[i]; }

signals:
    void SigUpdate(quint32 uiUpdateFlags);
    void SigDisplayModeChanged();

public slots:
    void OnDisplayModeChanged(int iDisplayMode);
    void OnQualityModeChanged(bool bState);
    void OnRadarEnabled(bool bState);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateDisplayModeControls();

    CSRCompareWindow *m_pWindow;
    EDisplayMode m_eDisplayMode = eSPLIT_ZOOMED_LEFT;
    bool m_bQualityMode = false;
    bool m_bRadarEnabled = true;
    QButtonGroup *m_pDisplayModeGroup = nullptr;
    std::array<QPushButton *, 6> m_apButtons{};
};

class CSuRe_InfoAera : public QWidget
{
    Q_OBJECT
public:
    // The captions' font; the first installed family is used.
    static QFont CaptionFont();

    explicit CSuRe_InfoAera(CSRCompareWindow *window);
    QLabel *LeftLabel() const { return m_pLeftLabel; }
    QLabel *RightLabel() const { return m_pRightLabel; }

public slots:
    void OnSetInfo();

protected:
    void showEvent(QShowEvent *event) override;

private:
    CSRCompareWindow *m_pWindow;
    QLabel *m_pLeftLabel = nullptr;
    QLabel *m_pRightLabel = nullptr;
};

class CSuRe_PageControls : public QWidget
{
    Q_OBJECT
public:
    explicit CSuRe_PageControls(CSRCompareWindow *window);
    QPushButton *DiscardButton() const { return m_pDiscardButton; }
    QPushButton *SaveButton() const { return m_pSaveButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_pDiscardButton = nullptr;
    QPushButton *m_pSaveButton = nullptr;
};

class CSuRe_Image : public GUI::CBaseLabel
{
    Q_OBJECT
public:
    static constexpr int iMARGIN = 6;
    static constexpr int iRADAR_OFFSET = 42;
    static const QPointF fINITIAL_PIC_CENTER_POS;

    // The update flags: place anew around a centre; take the record's
    // initial centre; rebuild the checkerboard; render; rebuild the radar.
    enum EUpdate : quint32
    {
        eUPDATE_PLACE = 1,
        eUPDATE_INITIAL_CENTER = 2,
        eUPDATE_CHECKERBOARD = 4,
        eUPDATE_RENDER = 8,
        eUPDATE_RADAR = 16,
        eUPDATE_ALL = 31,
    };

    struct SViewRange
    {
        double x = 0, y = 0, width = 0, height = 0;
    };

    explicit CSuRe_Image(CSRCompareWindow *window);

    void Init(const MP_SRCOMPARE_DATA &data);
    void Reset();
    void Exit();
    void Update(unsigned int flags);

    void ResetPicTranslation();
    void InitPicTranslation(const QPointF &centre);
    void PicTranslationLimit(QPoint &min, QPoint &max) const;
    void CommitPicTranslation(const QPoint &p);
    void SetPicCenterPos(const QPointF &centre);
    void SetRadarPicTranslation(const QPoint &pos);
    void SetDragPicTranslation(const QPoint &pos);
    SViewRange ViewRange(const QRect &rect, bool exclusive) const;
    QPoint ImageDrawTranslation() const;
    bool IsHittingMainFrame(const QPoint &p) const { return m_rectMainFrame.contains(p); }
    bool IsHittingImage(const QPoint &p) const;
    bool IsHittingRadar(const QPoint &p) const { return m_rectRadar.contains(p); }
    bool IsHittingRadarImage(const QPoint &p) const { return m_rectRadarImage.contains(p); }
    bool ShowRadar() const;
    bool UpdateCheckerboard();
    bool UpdateImage();
    bool UpdateRadarImage();

    bool IsRadarAvailable() const { return m_bRadarAvailable; }
    const QPoint &PicTranslation() const { return m_ptPicTranslation; }
    const QPointF &PicCenterPos() const { return m_ptfPicCenterPos; }
    const QRect &DrawArea() const { return m_rectDrawArea; }
    const QRect &MainFrame() const { return m_rectMainFrame; }
    const QRect &Picture() const { return m_rectPicture; }
    const QRect &Visible() const { return m_rectVisible; }
    const QRect &RadarImageRect() const { return m_rectRadarImage; }
    const QRect &RadarViewRect() const { return m_rectRadarView; }
    const MP_SRCOMPARE_DATA &Data() const { return m_Data; }
    const QImage &CompareImage() const { return m_CompareImage; }
    const QImage &RadarImage() const { return m_RadarImage; }
    const QImage &CheckerboardImage() const { return m_CheckerboardImage; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int LayoutType() const;
    QPoint Anchor() const;
    int ReferenceWidth() const;

    CSRCompareWindow *m_pWindow;
    QRect m_rectWidget, m_rectMainFrame, m_rectPicture, m_rectPictureTranslated, m_rectDrawArea, m_rectVisible,
        m_rectRadar, m_rectRadarImage, m_rectRadarView;
    SViewRange m_ViewRange;
    QPoint m_ptDragLast;
    QPoint m_ptPicTranslation;
    QPointF m_ptfPicCenterPos;
    int m_iMouseMode = 0;
    bool m_bRadarAvailable = false;
    Helper::CARGB32Buffer m_CheckerboardPixels, m_ComparePixels, m_RadarPixels;
    QImage m_CheckerboardImage, m_CompareImage, m_RadarImage;
    MP_SRCOMPARE_DATA m_Data;
};

class CSRCompareWindow : public GUI::CDialog
{
    Q_OBJECT
public:
    static constexpr float fWINDOW_SCALE = 0.85f;

    explicit CSRCompareWindow(QWidget *parent = nullptr);

    // Runs the window over the two pictures of the record: 0 saved,
    // 1 discarded or closed by the user, 2 closed under program control.
    int Show(const MP_SRCOMPARE_DATA &data);
    void Update(unsigned int flags);

    CSuRe_TopControls *TopControls() const { return m_pTopControls; }
    CSuRe_InfoAera *InfoAera() const { return m_pInfoAera; }
    CSuRe_Image *Image() const { return m_pImage; }
    CSuRe_PageControls *PageControls() const { return m_pPageControls; }

public slots:
    void OnDiscard();
    void OnSave();
    void OnUpdate(quint32 uiUpdateFlags) { Update(uiUpdateFlags); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSize m_FixedSize;
    CSuRe_TopControls *m_pTopControls = nullptr;
    CSuRe_InfoAera *m_pInfoAera = nullptr;
    CSuRe_Image *m_pImage = nullptr;
    CSuRe_PageControls *m_pPageControls = nullptr;
};
