#pragma once
// How the selective painter shows the mask being edited: one of eight
// colours and an opacity, with a temporary override (hide the mask, or show
// it fully opaque) bound to one shortcut action.

#include "app/localedit/SePa_Panels.h"

#include <QtGui/QColor>

#include <array>

class QButtonGroup;
class QPushButton;

class CSePa_MaskDisplayControls : public CSePa_ControlBase<GUI::CSectionFrame>
{
    Q_OBJECT
public:
    static constexpr int kColours = 8;

    explicit CSePa_MaskDisplayControls(CSelectivePainter *painter);

    void Update(quint32 flags);
    void Clear();
    QColor GetMaskColor() const;
    float GetMaskOpacity() const { return m_bOpacityOverwrite ? m_fOpacityOverwrite : m_fMaskOpacity; }
    void ToggleMaskOpacityOverwrite(float v);
    void SetMaskOpacitySliderStyle();
    void CreateShortcuts(CShortcutHelper *helper);

    int MaskColorIndex() const { return m_iMaskColor; }
    bool IsOpacityOverwritten() const { return m_bOpacityOverwrite; }
    GUI::CSlider *OpacitySlider() const { return m_pOpacitySlider; }
    QPushButton *ColorButton(int i) const { return m_apColorButtons[i]; }
    // The slider's groove style for a colour index.
    static QString SliderStyle(int colour);

signals:
    void SigUpdate(quint32 flags);

public slots:
    void OnMaskOpacity();
    void OnOpacityOverwriteMin();
    void OnOpacityOverwriteMax();
    void OnMaskColorChanged(int iButtonId);

private:
    GUI::CSlider *m_pOpacitySlider = nullptr;
    std::array<QPushButton *, kColours> m_apColorButtons{};
    QButtonGroup *m_pColorGroup = nullptr;
    float m_fMaskOpacity = 0.5f;
    float m_fOpacityOverwrite = 0.0f;
    bool m_bOpacityOverwrite = false;
    int m_iMaskColor = 0;
};
