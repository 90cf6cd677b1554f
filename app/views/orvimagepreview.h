#pragma once

// The main image view: the central widget of the main window. It shows the
// picture the main window hands it, owns every zoom and scroll decision, fills
// the status bar below the picture and puts its buttons and the zoom slider
// into the main window's view tool bar.
//
// The view does not know the main window. What it asks of it travels through
// signals (connected by the main window) and a few hooks the main window sets
// once; an unset hook is skipped.

#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtGui/QRgb>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class OrvSlider;
class _QPreviewLabel;
class _QScrollArea;

class OrvImagePreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int iZOOM_MIN = 5;
    static constexpr int iZOOM_MAX = 1000;
    static constexpr int iZOOM_CENTER = 100;
    static constexpr int iZOOM_STEP = 25;

    // Every button and the zoom slider go into pToolBar; pSecondToolBar is
    // kept for callers that pass one and is not used.
    OrvImagePreview(QWidget *pParent, QToolBar *pToolBar, QToolBar *pSecondToolBar = nullptr);
    ~OrvImagePreview() override;

    void SetPixmap(const QPixmap &pixmap);
    void Clear();
    void SetIsHistogram(bool bIsHistogram);
    void FitToScreen();
    void CenterImageToScreen();
    void MoveToPosition(float x, float y);
    void GetPosition(float *pX, float *pY);
    void SetRefreshButtonEnabled(bool bEnabled);
    void SetNextRefreshButtonEnabledIgnore(bool bIgnore);
    bool GetRefreshButtonEnabled() const;
    void SetInitialButtonState();
    void SetPreviewButtonVisible(bool bVisible);
    void EnableShowLimits();
    void DisableShowLimits();
    void EnableShowHeatmap() {}
    void DisableShowHeatmap() {}
    void SetRadiusText(const QString &strText) { m_strRadiusText = strText; }
    void SetDisplayText(const QString &strText) { m_strDisplayText = strText; }

    // Read access for owners and tests.
    int GetZoomValue() const;
    void SetZoomValue(int iValue); // silent, clamped to the slider's range
    bool IsFitChecked() const;
    int GetPictureWidth() const { return m_iPictureWidth; }
    int GetPictureHeight() const { return m_iPictureHeight; }
    QString GetRadiusText() const { return m_strRadiusText; }
    QString GetDisplayText() const { return m_strDisplayText; }
    bool IsAmbientFrame() const { return m_bAmbientFrame; }
    // The frame colour measured on the picture shown (red, green, blue).
    const unsigned char *FrameColor() const { return m_ucFrameColor; }

    // Status bar labels, in order: file and size, camera, position caption,
    // position, red, green, blue, swatch.
    enum EStatusLabel
    {
        eFileAndSize = 0,
        eCamera,
        ePositionCaption,
        ePosition,
        eRed,
        eGreen,
        eBlue,
        eSwatch,
        eStatusLabelCount
    };
    QLabel *StatusLabel(EStatusLabel eLabel) const { return m_pStatusLabel[eLabel]; }
    // A message on the status line in place of the pointer's readout, until
    // the pointer moves over the picture again.
    void ShowStatusMessage(const QString &text);

    OrvSlider *ZoomSlider() const { return m_pZoomSlider; }
    QPushButton *RealTimeButton() const { return m_pRealTimeButton; }
    QPushButton *RefreshButton() const { return m_pRefreshButton; }
    QPushButton *DisplayQualityButton() const { return m_pDisplayQualityButton; }
    QPushButton *ShowLimitsButton() const { return m_pShowLimitsButton; }
    QAction *ShowLimitsAction() const { return m_pShowLimitsAction; }
    QAction *PreviewModeAction() const { return m_pPreviewModeAction; }
    QPushButton *FitButton() const { return m_pFitButton; }
    QPushButton *CropButton() const { return m_pCropButton; }
    QPushButton *MirrorButton() const { return m_pMirrorButton; }
    QPushButton *FlipButton() const { return m_pFlipButton; }
    QPushButton *RotateLeftButton() const { return m_pRotateLeftButton; }
    QPushButton *RotateRightButton() const { return m_pRotateRightButton; }
    QAction *PlaceholderAction() const { return m_pPlaceholderAction; }
    QAction *CropAction() const { return m_pCropAction; }
    _QScrollArea *ScrollArea() const { return m_pScrollArea; }
    _QPreviewLabel *PreviewLabel() const { return m_pPreviewLabel; }

    // Hooks set by the main window.
    // The source (true) or result (false) picture for the before/after swap.
    std::function<QPixmap(bool bSource)> m_fnSwapPicture;
    // Usage counter (key, value); the clipping display counts its use.
    std::function<void(const QString &strKey, int iValue)> m_fnHandleStatistic;
    // Moves the magnifier to a relative position of the picture.
    std::function<void(float fX, float fY)> m_fnUpdateMagnifier;

    // Members other components use directly.
    QPushButton *m_pPreviewModeButton = nullptr;
    QPushButton *m_pActualSizeButton = nullptr;
    QPushButton *m_pAdditionalButton = nullptr;
    _QScrollArea *m_pScrollArea = nullptr;
    bool m_bIsHistogram = false;

signals:
    // The main window's handlers; each is emitted before the view's own
    // handler of the same button runs.
    void SigPreviewModeToggled(bool bEnabled);
    void SigRealTimeModeToggled(bool bEnabled);
    void SigRefreshClicked();
    // A change is pending: the main window enables its save action, counts
    // the change (unselecting the undo timeline above 2) and rebuilds its title.
    void SigChangeMarked();
    void SigImageCrop();
    void SigMirror();
    void SigFlip();
    void SigRotateLeft();
    void SigRotateRight();
    void showLimitsClicked();
    // Declared for the main window's connections; never emitted.
    void showHeatmapClicked();
    void geometryClicked();
    void alignScrollClicked();
    void alignRotateClicked();
    void alignZoomClicked();
    void alignDetailClicked();
    void alignMikroClicked();

public slots:
    void zoomInClicked();
    void zoomOutClicked();
    void actualSizeClicked();
    void fitToScreenClicked();
    void fitToScreenResize();
    void wheelZoom(qint32 iDelta, QPoint iPos);
    void cursorDrag(qint32 iDeltaX, qint32 iDeltaY, quint32 uiScrollStartX, quint32 uiScrollStartY);
    void doubleClick();
    void previewModeToggled(bool bEnabled);
    void realTimeModeToggled(bool bEnabled);
    void sliderValueUpdated();
    void resizeLabel(bool bKeepScrollBarPos);
    // The size the zoom refers to: the photo's own while a reduced preview of
    // it is shown, so that 100 % is one photo pixel per screen pixel in
    // either mode; otherwise the picture's.
    QSizeF ZoomReferenceSize() const;
    void resizeLabel();
    void updateFrameColor(bool bAmbient);
    void updateDisplayQuality();
    void updateShowLimits();
    void updateMirror();
    void updateFlip();
    void updateRotateLeft();
    void updateRotateRight();
    void updateStatusBar(QPoint pos, QRgb rgb);
    void clearStatusBar();
    void additionalButtonToggled(bool bChecked);
    void OnSwapImage(bool bSource);

private:
    QPushButton *CreateButton(const QString &strIcon, const char *pTooltip, QToolBar *pToolBar,
                              QAction **ppAction = nullptr);
    void SetButtonIconsByState();

    QAction *m_pPreviewModeAction = nullptr;
    QPushButton *m_pRealTimeButton = nullptr;
    QPushButton *m_pRefreshButton = nullptr;
    bool m_bIgnoreNextRefresh = false;
    unsigned char m_ucFrameColor[3] = {46, 46, 46};
    QPushButton *m_pDisplayQualityButton = nullptr;
    QAction *m_pDisplayQualityAction = nullptr;
    QPushButton *m_pShowLimitsButton = nullptr;
    QAction *m_pShowLimitsAction = nullptr;
    OrvSlider *m_pZoomSlider = nullptr;
    QPushButton *m_pFitButton = nullptr;
    QWidget *m_pPlaceholder = nullptr;
    QAction *m_pPlaceholderAction = nullptr;
    QPushButton *m_pCropButton = nullptr;
    QAction *m_pCropAction = nullptr;
    QPushButton *m_pMirrorButton = nullptr;
    QPushButton *m_pFlipButton = nullptr;
    QPushButton *m_pRotateLeftButton = nullptr;
    QPushButton *m_pRotateRightButton = nullptr;
    _QPreviewLabel *m_pPreviewLabel = nullptr;
    int m_iPictureWidth = 0;
    int m_iPictureHeight = 0;
    bool m_bAmbientFrame = false;
    QLabel *m_pStatusLabel[eStatusLabelCount] = {};
    QString m_strDisplayText;
    QString m_strRadiusText;
};

extern OrvImagePreview *g_pOrvImagePreview;
