#pragma once
// The mask panel of the selective painter: which kind of mask and which mask
// is edited (the type buttons and the effect chooser), switching it on, its
// intensity, removing it, the edit block (undo, invert, clear, erode,
// dilate, smooth, copy, paste, save, load), and a stack of per-type pages:
// the standard page is empty, the composite and texture pages carry their
// masks' parameters. The pages are built with the panel and reachable as
// soon as the enable table enables a sub-type of their type.

#include "app/localedit/SePa_MaskContainer.h"
#include "app/localedit/SePa_MaskDescription.h"
#include "app/localedit/SePa_Panels.h"

#include <QtCore/QVarLengthArray>
#include <QtGui/QIcon>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>

#include <array>

class QBoxLayout;
class QButtonGroup;
class QGroupBox;
class CSePa_Thumbnail;

namespace GUI {
class CComboBox;
class CPushButton;
} // namespace GUI

class CSePa_MaskControls : public CSePa_ControlBase<QScrollArea>
{
    Q_OBJECT
public:
    // The per-type pages: page 0 is an empty placeholder, page i + 1 the page
    // of type index i. Only the current page takes height.
    class CTypeControlStack : public QStackedWidget
    {
    public:
        // A page; it continues the group box's background gradient over its
        // own extent.
        class CTypeControl : public QWidget
        {
        public:
            explicit CTypeControl(QGroupBox *groupBox);
            void SetBackground();

        protected:
            void resizeEvent(QResizeEvent *event) override;
            void showEvent(QShowEvent *event) override;

        private:
            QGroupBox *m_pGroupBox;
        };

        CTypeControlStack();
        void SetCurrentIndex(int index) { m_iCurrentIndex = index; }
        int CurrentIndex() const { return m_iCurrentIndex; }
        void ShowCurrentIndex(bool show);

    private:
        int m_iCurrentIndex = -1;
    };

    // Type index -> mask type: standard, composite, texture.
    static const int s_pType[3];

    explicit CSePa_MaskControls(CSelectivePainter *painter);

    void Update();
    void CreateShortcuts(CShortcutHelper *helper);
    bool IsTypeIdxValid(int typeIdx) const { return typeIdx >= 0 && typeIdx <= 2; }
    // The sub-type shown at place i of a type's chooser order; -1 (all bits
    // set) for none.
    unsigned int MapToSubTypeIdx(int typeIdx, unsigned int i) const;
    QString SubTypeName(int typeIdx, unsigned int sub) const;

    unsigned int NumTypes() const { return m_uiNumTypes; }
    int DefaultTypeIdx() const { return m_iDefaultTypeIdx; }
    CTypeControlStack *TypeControlStack() const { return m_pTypeControlStack; }
    QPushButton *TypeButton(int i) const { return m_apTypeButtons[i]; }
    GUI::CComboBox *SubTypeSelector() const { return m_pSubTypeSelector; }
    QGroupBox *GroupBox() const { return m_pGroupBox; }
    QPushButton *ActivateButton() const;
    GUI::CSlider *IntensitySlider() const { return m_pIntensitySlider; }
    QPushButton *RemoveButton() const;
    QPushButton *UndoButton() const;
    QPushButton *InvertButton() const;
    QPushButton *ClearButton() const;
    QPushButton *OperationButton(int i) const;
    QPushButton *CopyButton() const;
    QPushButton *PasteButton() const;
    QPushButton *SaveButton() const;
    QPushButton *LoadButton() const;

    // The composite and texture pages.
    CSePa_Thumbnail *CompositeThumbnail() const { return m_pCOM_Thumbnail; }
    CSePa_Thumbnail *TextureThumbnail() const { return m_pTXT_Thumbnail; }
    QPushButton *TilingButton() const;
    QPushButton *AutoAspectButton() const;
    QPushButton *CompositeDefaultsButton() const;
    QPushButton *TextureDefaultsButton() const;
    // The five composite sliders (aspect, zoom, scroll h, scroll v,
    // luminance) and the seven texture sliders (scale, specularity,
    // luminance, image structure, distortion h, distortion v, colour
    // source), in the pages' order.
    GUI::CSlider *CompositeSlider(int i) const;
    GUI::CSlider *TextureSlider(int i) const;

    bool LoadImage();
    void RemoveImage();

signals:
    void SigSelected(CSePa_MaskDescription mask);
    void SigSelectTexture(int index);
    void SigStopPainting();
    void SigUpdate(quint32 flags);

public slots:
    void OnTypeSelected(int iTypeIdx, bool bForce = false);
    void OnSubTypeSelected(int iCBIdx);
    void OnActivate();
    void OnIntensity();
    void OnRemove();
    void OnUndo();
    void OnOperation(int iIdx);
    void OnInvert();
    void OnClear();
    void OnCopy();
    void OnPaste();
    void OnSave();
    void OnLoad();
    void COM_OnImageClicked();
    void COM_OnZoom();
    void COM_OnScrollH();
    void COM_OnScrollV();
    void COM_OnLuminance();
    void COM_OnAspect();
    void COM_OnTiling();
    void COM_OnAutoAspect();
    void TXT_OnTextureClicked();
    void OnTextureSelected(int iTextureIdx);
    void TXT_OnScale();
    void TXT_OnSpecularity();
    void TXT_OnLuminance();
    void TXT_OnImageStructure();
    void TXT_OnDistortH();
    void TXT_OnDistortV();
    void TXT_OnColorSource();
    void Common_OnDefaults();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateTypeSelector(QGroupBox *box);
    void CreateSubTypeSelector(QGroupBox *box);
    void CreateMaskControls(QGroupBox *box);
    void CreateGeneralControls(QGroupBox *box);
    void CreateTypeControls(QGroupBox *box);
    void CreateStandardControls(QBoxLayout *layout);
    void CreateCompositeControls(QBoxLayout *layout);
    void CreateTextureControls(QBoxLayout *layout);
    void CreateCommonControls(QBoxLayout *layout, GUI::CPushButton **button);
    GUI::CSlider *CreatePageSlider(QBoxLayout *layout, const QString &label, const char *tooltip, float reset);
    GUI::CPushButton *MakeButton(const char *icon, const char *tooltip);
    void InitTypeSelector();
    void InitSubTypeSelector();
    void InitTypeControls();
    void PerformOperation(CSePa_MaskContainer::EMaskOperations op, bool strong);
    void UpdateControls();
    void UpdateCompositeControls(const SSePa_MaskParam &param);
    void UpdateTextureControls(const SSePa_MaskParam &param);
    // Writes one value of the selected mask's record, recomputes and asks
    // for an update.
    template <class T>
    void SetParam(T SSePa_MaskParam::*field, T value);
    void Recompute();

    unsigned int m_uiNumTypes = 0;
    int m_iDefaultTypeIdx = -1;
    QIcon m_IconInactive;
    QIcon m_IconActive;
    QVarLengthArray<unsigned int, 256> m_vSubTypeOrder;
    QGroupBox *m_pGroupBox = nullptr;
    QButtonGroup *m_pTypeGroup = nullptr;
    std::array<QPushButton *, 3> m_apTypeButtons{};
    GUI::CComboBox *m_pSubTypeSelector = nullptr;
    GUI::CPushButton *m_pActivateButton = nullptr;
    GUI::CPushButton *m_pRemoveButton = nullptr;
    GUI::CSlider *m_pIntensitySlider = nullptr;
    GUI::CPushButton *m_pCOM_TilingButton = nullptr;
    GUI::CPushButton *m_pCOM_AutoAspectButton = nullptr;
    GUI::CSlider *m_pCOM_ZoomSlider = nullptr;
    GUI::CSlider *m_pCOM_ScrollHSlider = nullptr;
    GUI::CSlider *m_pCOM_ScrollVSlider = nullptr;
    GUI::CSlider *m_pCOM_LuminanceSlider = nullptr;
    GUI::CSlider *m_pCOM_AspectSlider = nullptr;
    GUI::CSlider *m_pTXT_ScaleSlider = nullptr;
    GUI::CSlider *m_pTXT_SpecularitySlider = nullptr;
    GUI::CSlider *m_pTXT_LuminanceSlider = nullptr;
    GUI::CSlider *m_pTXT_ImageStructureSlider = nullptr;
    GUI::CSlider *m_pTXT_DistortHSlider = nullptr;
    GUI::CSlider *m_pTXT_DistortVSlider = nullptr;
    GUI::CSlider *m_pTXT_ColorSourceSlider = nullptr;
    GUI::CPushButton *m_pCOM_DefaultsButton = nullptr;
    GUI::CPushButton *m_pTXT_DefaultsButton = nullptr;
    GUI::CPushButton *m_pUndoButton = nullptr;
    std::array<GUI::CPushButton *, 6> m_pOperationButtons{};
    GUI::CPushButton *m_pInvertButton = nullptr;
    GUI::CPushButton *m_pClearButton = nullptr;
    GUI::CPushButton *m_pCopyButton = nullptr;
    GUI::CPushButton *m_pPasteButton = nullptr;
    GUI::CPushButton *m_pSaveButton = nullptr;
    GUI::CPushButton *m_pLoadButton = nullptr;
    CSePa_Thumbnail *m_pCOM_Thumbnail = nullptr;
    CSePa_Thumbnail *m_pTXT_Thumbnail = nullptr;
    CTypeControlStack *m_pTypeControlStack = nullptr;
};
