#pragma once
// The crop window: a modal dialog in which the user frames the current result
// picture, picks an aspect ratio or types one, chooses help lines, and (when
// the window serves saving) types a caption. Show hands back an SCropResult.

#include "app/crop/cropsettings.h"
#include "app/frame/GUI_Dialog.h"
#include "helper/helper_buffers.h"

#include <functional>

class QButtonGroup;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QVBoxLayout;
class CCropLabel;
class CShortcutHelper;

namespace GUI {
class CComboBox;
}

class CCropWindow : public GUI::CDialog
{
    Q_OBJECT

public:
    enum EMode { eSAVE_RESULT = 0, eEXPOSURE_SERIES = 1 };

    // The update flags: the picture is always rendered again; the top and
    // dialog controls are brought up to date; the aspect boxes may take the
    // focus.
    enum EUpdate : quint32
    {
        eUPDATE_PICTURE = 0,
        eUPDATE_CONTROLS = 1,
        eUPDATE_MOVE_FOCUS = 2,
        eUPDATE_ALL = 3,
    };

    static constexpr float fWINDOW_SCALE = 0.8f;
    static constexpr float fHANDLE_SIZE_REFERENCE = 1440.0f;
    static constexpr float fHANDLE_BASE_SIZE = 3.0f;
    static constexpr float fGOLDEN_RATIO = 0.381966f;
    static constexpr float fRULE_OF_THIRDS = 0.333333f;

    // The picture the window crops: its 16-bit RGB samples and size; null and
    // 0 x 0 when there is none.
    using PictureSource = std::function<unsigned short *(int *width, int *height)>;

    // The handle size for a screen of the given width.
    static int HandleSizeForScreen(int screenWidth);

    CCropWindow(QWidget *parent, EMode mode, PictureSource source = {});
    ~CCropWindow() override;

    SCropResult Show();
    void Reset();
    void Update(unsigned int uiFlags);
    // The caption of data over the painter's whole device, without its box.
    void DrawText(QPainter &painter, const SCropData &data) const;
    void CreateShortcuts(CShortcutHelper *pHelper);

    const SCropData *GetCropData() const { return &m_CropData; }
    EMode Mode() const { return m_eMode; }
    CCropLabel *CropLabel() const { return m_pCropLabel; }

    // Read by the crop view and the crop frame.
    int m_iHandleSize = 3;
    CAspectRatio m_AspectRatio;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private slots:
    void OnUpdate(quint32 uiUpdateFlags);
    void OnAspectSelected(int iIdx);
    void OnAspectValueChanged(int iIdx);
    void OnAspectReset();
    void OnHelperChanged(int iButtonId);
    void OnEnableCenter(bool bState);
    void OnHelperFlipX(bool bState);
    void OnHelperFlipY(bool bState);
    void OnBackgroundChanged(bool bState);
    void OnSubTitleChanged(QString strSubTitle);
    void OnSizeChanged(int iButtonId);
    void OnPositionChanged(int iButtonId);
    void OnResetClicked();
    void OnAccept();
    void OnReject();

private:
    void CreateTopControls(QVBoxLayout *layout);
    void CreateImage(QVBoxLayout *layout);
    void CreateImageControls(QVBoxLayout *layout);
    void CreateDialogControls(QVBoxLayout *layout);
    void CreateDialogControlsA(QHBoxLayout *layout);
    void CreateDialogControlsB(QHBoxLayout *layout);
    void SetDialogTitle();
    void ResetTopControls();
    void SetUpAspectRatios();
    void UpdateTopControls(bool bMoveFocus);
    void UpdateDialogControls();
    QPushButton *MakeButton(const QString &icon, const QString &tip, int w, int h, bool checkable);

    EMode m_eMode;
    PictureSource m_PictureSource;
    int m_iWidth = 0;
    int m_iHeight = 0;
    SCropData m_CropData;
    Helper::CGrowingBuffer<unsigned int> m_PixelBuffer;
    CCropLabel *m_pCropLabel = nullptr;
    QLineEdit *m_pSubTitleEdit = nullptr;
    QPushButton *m_pBackgroundButton = nullptr;
    QPushButton *m_pAcceptButton = nullptr;
    QPushButton *m_pPositionButtons[2] = {};
    QPushButton *m_pFontSizeButtons[3] = {};
    QButtonGroup *m_pPositionGroup = nullptr;
    QButtonGroup *m_pFontSizeGroup = nullptr;
    QWidget *m_pCaptionPanel = nullptr;
    QDoubleSpinBox *m_pAspectValueBoxes[2] = {};
    QLabel *m_pAspectColonLabel = nullptr;
    QPushButton *m_pAspectResetButton = nullptr;
    QPushButton *m_pHelperButtons[4] = {};
    QPushButton *m_pCenterButton = nullptr;
    QPushButton *m_pFlipXButton = nullptr;
    QPushButton *m_pFlipYButton = nullptr;
    QButtonGroup *m_pHelperGroup = nullptr;
    GUI::CComboBox *m_pAspectComboBox = nullptr;
};
