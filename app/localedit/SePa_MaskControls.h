#pragma once
// The mask panel of the selective painter: which mask is edited (the effect
// chooser), switching it on, its intensity, removing it, and the edit block
// (undo, invert, clear, erode, dilate, smooth, copy, paste, save, load).

#include "app/localedit/SePa_MaskDescription.h"
#include "app/localedit/SePa_Panels.h"

#include <QtGui/QIcon>
#include <QtWidgets/QScrollArea>

#include <array>
#include <vector>

class QComboBox;
class QGroupBox;

namespace GUI {
class CPushButton;
}

class CSePa_MaskControls : public CSePa_ControlBase<QScrollArea>
{
    Q_OBJECT
public:
    explicit CSePa_MaskControls(CSelectivePainter *painter);

    void Update();
    void UpdateControls();
    void CreateShortcuts(CShortcutHelper *helper);
    // The standard sub-type shown at place i of the chooser's order, or -1.
    int MapToSubTypeIdx(int typeIdx, unsigned int i) const;
    static QString SubTypeName(int typeIdx, unsigned int sub);

    QComboBox *SubTypeSelector() const { return m_pSubTypeSelector; }
    QPushButton *ActivateButton() const { return m_pActivateButton; }
    GUI::CSlider *IntensitySlider() const { return m_pIntensitySlider; }
    QPushButton *RemoveButton() const { return m_pRemoveButton; }
    QPushButton *UndoButton() const { return m_pUndoButton; }
    QPushButton *InvertButton() const { return m_pInvertButton; }
    QPushButton *ClearButton() const { return m_pClearButton; }
    QPushButton *OperationButton(int i) const { return m_apOperationButtons[i]; }
    QPushButton *CopyButton() const { return m_pCopyButton; }
    QPushButton *PasteButton() const { return m_pPasteButton; }
    QPushButton *SaveButton() const { return m_pSaveButton; }
    QPushButton *LoadButton() const { return m_pLoadButton; }

signals:
    void SigSelected(CSePa_MaskDescription mask);
    void SigStopPainting();
    void SigUpdate(quint32 flags);
    void SigSelectTexture(int index);

public slots:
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InitSubTypeSelector();
    void Recompute();
    QPushButton *MakeButton(const char *icon, const char *tooltip);

    int m_iTypeIdx = 0;
    std::vector<unsigned int> m_vSubTypeOrder;
    QIcon m_IconActive;
    QIcon m_IconInactive;
    QGroupBox *m_pGroupBox = nullptr;
    QComboBox *m_pSubTypeSelector = nullptr;
    QPushButton *m_pActivateButton = nullptr;
    GUI::CSlider *m_pIntensitySlider = nullptr;
    QPushButton *m_pRemoveButton = nullptr;
    QPushButton *m_pUndoButton = nullptr;
    QPushButton *m_pInvertButton = nullptr;
    QPushButton *m_pClearButton = nullptr;
    std::array<QPushButton *, 6> m_apOperationButtons{};
    QPushButton *m_pCopyButton = nullptr;
    QPushButton *m_pPasteButton = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    QPushButton *m_pLoadButton = nullptr;
};
