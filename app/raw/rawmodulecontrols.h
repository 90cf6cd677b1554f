#pragma once
// The value controls of the RAW adjust window: a slider per float value, a
// spin box per white-balance colour component and a check box per switch,
// sorted into one collapsible group per value group, built once from the
// descriptor tables. Beside them: the white-balance colour picker, the help
// grid's options and a reset-to-defaults button per group. The panel shows
// the window's values and writes every finished change back into them.

#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/orvcollapsible.h"
#include "app/raw/rawmoduledesc.h"
#include "model/rawmoduledata.h"

#include <QtCore/QVarLengthArray>
#include <QtGui/QColor>
#include <QtWidgets/QScrollArea>

#include <cstdio>
#include <utility>

class QBoxLayout;
class QPushButton;

// A value control: the widget T with the descriptor row it was built from.
// An inactive control never shows, whatever its group does.
template <typename T, typename D>
class CRawModuleControl : public T
{
public:
    template <typename... Args>
    CRawModuleControl(const D &desc, Args &&...args) : T(std::forward<Args>(args)...), m_Desc(desc)
    {
    }

    void setVisible(bool bVisible) override
    {
        if (!bVisible || m_bActive) {
            T::setVisible(bVisible);
            return;
        }
        T::setVisible(false);
        std::printf("CRawModuleControl::setVisible() -> Disable control: %d\n", int(m_Desc.m_eValue));
        std::fflush(stdout);
    }

    D m_Desc;
    bool m_bActive = false;
};

class CRawModuleSlider : public CRawModuleControl<GUI::CSlider, SRawModuleSliderDesc>
{
    Q_OBJECT

public:
    CRawModuleSlider(QWidget *parent, const SRawModuleSliderDesc &desc);
};

class CRawModuleSpinBox : public CRawModuleControl<GUI::CSpinBoxExt, SRawModuleSpinBoxDesc>
{
    Q_OBJECT

public:
    CRawModuleSpinBox(QWidget *parent, const SRawModuleSpinBoxDesc &desc);
};

class CRawModuleCheckBox : public CRawModuleControl<GUI::CCheckBox, SRawModuleCheckBoxDesc>
{
    Q_OBJECT

public:
    CRawModuleCheckBox(QWidget *parent, const SRawModuleCheckBoxDesc &desc);
};

class CRawModuleGroup : public OrvCollapsible
{
    Q_OBJECT

public:
    explicit CRawModuleGroup(QWidget *parent = nullptr, Qt::WindowFlags flags = {}) : OrvCollapsible(parent, flags) {}

    int m_iGroup = -1;
};

class CRawModuleGroupButton : public GUI::CPushButton
{
    Q_OBJECT

public:
    explicit CRawModuleGroupButton(QWidget *parent = nullptr) : GUI::CPushButton(parent) {}

    int m_iGroup = -1;
};

class CRawModuleControls : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int iPANEL_WIDTH = 380;
    static constexpr int iGROUP_WIDTH = 344;
    static constexpr int iSLIDER_WIDTH = 320;
    static constexpr int iGRID_GROUP = 7;
    static constexpr int iCOLOR_GROUP = 0;

    explicit CRawModuleControls(QWidget *parent = nullptr);

    void Init();
    void Update(bool bUpdate);
    void SetResetValues();
    void SetOpenModifiedGroups(bool bOpen) { m_bOpenModifiedGroups = bOpen; }
    bool IsGroupModified(int iGroup) const;
    int GetGroupIdx(int iGroup) const;
    bool IsGridEnabled() const;
    bool SetValue(SRawModuleData::EValueFloat value, float fValue);
    bool SetValue(SRawModuleData::EValueBool value, bool bValue);
    void MarkModifiedGroups();
    void OpenModifiedGroups();
    void EnableGroup();
    void EnableControls();
    void EnableGroupDefaultButtons();

    bool m_bOpenModifiedGroups = false;
    bool m_bUpdateGroups = true;
    int m_iSelectedGroup = -1;
    SRawModuleData m_DefaultData;
    QPushButton *m_pPipetteButton = nullptr;
    QPushButton *m_pResetColorButton = nullptr;
    QVarLengthArray<CRawModuleSlider *, 256> m_Sliders;
    QVarLengthArray<CRawModuleSpinBox *, 256> m_SpinBoxes;
    QVarLengthArray<CRawModuleCheckBox *, 256> m_CheckBoxes;
    QVarLengthArray<CRawModuleGroup *, 256> m_Groups;
    QVarLengthArray<QPushButton *, 256> m_GroupDefaultButtons;
    QVarLengthArray<QWidget *, 256> m_GroupSpacers;
    bool m_bGridEnabled = false;
    float m_fGridSize = 0.5f;
    float m_fGridOpacity = 0.5f;
    QPushButton *m_pGridButton = nullptr;
    GUI::CSlider *m_pGridSizeSlider = nullptr;
    GUI::CSlider *m_pGridOpacitySlider = nullptr;

signals:
    void SigUpdate(quint32 uiUpdateFlags);
    void SigPipette(bool bState);

public slots:
    void OnControlUpdated();
    void OnGroupSelected(int iSelectedGroup);
    void OnGroupDefaults(int iGroup);
    void OnCollapseGroup();
    void OnPipette(bool bState);
    void OnSetColor(QColor color);
    void OnResetColor();
    void OnGridEnable(bool bState);
    void OnGridSize();
    void OnGridOpacity();

private:
    void SetUpDefaultData();
    void CreateGroups(QBoxLayout *layout);
    void CreateCustomControls();
    void CreateSlider();
    void CreateCheckBoxes();
    void CreateColorPicker();
    void CreateGroupDefaultButtons();
    CRawModuleGroup *GroupWidget(int iGroup) const;
    // A spacer of width 0 in the group's body and on its hide list.
    void AddSpacer(CRawModuleGroup *group, int iHeight);
    GUI::CSlider *CreateGridSlider(const QString &name, const QString &toolTip);
    SRawModuleData &Values() const;
};
