#pragma once
// The painting tools of the selective painter window: the edit-mode buttons,
// the brush and pick mode buttons of the current mode and the brush sliders.
// The panel owns the brush settings the painter reads on every stroke.

#include "app/frame/GUI_SectionFrame.h"
#include "app/localedit/SePa_Painter.h"

#include <array>

class CSelectivePainter;
class CShortcutHelper;
class QButtonGroup;
class QPushButton;

namespace GUI {
class CButtonGroup;
class CPushButton;
class CPushButtonHideCapsule;
class CSlider;
class CSliderHideCapsule;
} // namespace GUI

class CSePa_PaintControls : public GUI::CSectionFrame
{
    Q_OBJECT
public:
    explicit CSePa_PaintControls(CSelectivePainter *painter);

    void Init();
    void Update();
    void Clear();
    const CSePa_PaintParam &GetPaintParam() const { return m_PaintParam; }
    void CreateShortcuts(CShortcutHelper *helper);

    // The edit button of an id 0 to 6; null for one that is not created.
    GUI::CPushButton *EditButton(int id) const;
    QPushButton *ModeButton(int capsule, int index) const;
    GUI::CSlider *Slider(int capsule, int index) const;
    GUI::CSliderHideCapsule *SliderCapsule(int capsule) const;
    GUI::CPushButtonHideCapsule *ModeCapsule(int capsule) const { return m_apModeCapsules[capsule]; }
    // The gaps between the groups and between the slider capsules.
    int GroupGap() const { return m_iGroupGap; }
    int SliderGap() const { return m_iSliderGap; }

    // The painter mode and the update flags an edit button id stands for.
    static CSePa_Painter::EMode ModeOfButton(int id);
    static quint32 FlagsOfButton(int id);

signals:
    void SigUpdate(quint32 flags);

public slots:
    void OnEdit(int iButtonId);
    void OnStopPainting();
    void OnBrushMode(int id);
    void OnPickMode(int id);
    void OnBrushSize();
    void OnTolerance();
    void OnOpacity();
    void OnEdgeDetect();
    void OnSoftness();

private:
    void CreateEditButtons(QLayout *row);
    void CreateModeButtons(QLayout *row);
    void CreateSlider(QLayout *row);
    void EnableControls();

    CSelectivePainter *m_pSelectivePainter;
    GUI::CSliderHideCapsule *m_pSliderCapsuleSize = nullptr;
    GUI::CSliderHideCapsule *m_pSliderCapsuleOpacity = nullptr;
    GUI::CSliderHideCapsule *m_pSliderCapsuleEdgeDetect = nullptr;
    GUI::CSliderHideCapsule *m_pSliderCapsuleSoftness = nullptr;
    GUI::CButtonGroup *m_pEditButtonGroup = nullptr;
    std::array<GUI::CPushButton *, 7> m_apEditButtons{};
    std::array<GUI::CPushButtonHideCapsule *, 2> m_apModeCapsules{};
    QButtonGroup *m_pBrushModeGroup = nullptr;
    QButtonGroup *m_pPickModeGroup = nullptr;
    int m_iBrushModeIdx = 0;
    int m_iPickModeIdx = 1;
    int m_iSizeIdx = 0;
    int m_iToleranceIdx = 1;
    int m_iOpacityIdx = 0;
    int m_iEdgeDetectIdx = 0;
    int m_iSoftnessIdx = 0;
    int m_iGroupGap = 0;
    int m_iSliderGap = 10;
    CSePa_PaintParam m_PaintParam;
};
