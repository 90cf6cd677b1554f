#pragma once
// Which of the RAW adjust values the window works with.
//
// Available: fixed for the program run, marked while the descriptor tables
// are built; only available values get controls. Active: decided anew each
// time the window opens, from the open series' image size; only active
// values are shown and written to or read from camera profiles.

#include "app/raw/rawmoduledesc.h"
#include "model/rawmoduledata.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QVector>

#include <functional>

class CRawModuleValueContainer : public QObject, public IRawModuleValueActivity
{
    Q_OBJECT

public:
    explicit CRawModuleValueContainer(QObject *parent = nullptr);

    static void sSetValueAvailable(SRawModuleData::EValueFloat value);
    static void sSetValueAvailable(SRawModuleData::EValueBool value);
    static void sSetGroupAvailable(int group);
    static bool sIsValueAvailable(SRawModuleData::EValueFloat value);
    static bool sIsValueAvailable(SRawModuleData::EValueBool value);
    static bool sIsGroupAvailable(int group);
    // The translated name of group 0..9; "___UNKNOWN___" otherwise.
    static QString sGetGroupName(int group);
    static int sDBG_GetNumberOfAvailableFloatValues() { return int(vAVAILABLE_FLOAT_VALUES.size()); }
    static int sDBG_GetNumberOfAvailableBoolValues() { return int(vAVAILABLE_BOOL_VALUES.size()); }
    static int sDBG_GetNumberOfAvailableGroups() { return int(vAVAILABLE_GROUPS.size()); }

    // Rebuilds the active lists for the open series.
    void SetValuesActive();
    bool IsValueActive(SRawModuleData::EValueFloat value) const override;
    bool IsValueActive(SRawModuleData::EValueBool value) const override;
    bool IsGroupActive(int group) const;
    void SetValueActive(SRawModuleData::EValueFloat value);
    void SetValueActive(SRawModuleData::EValueBool value);
    void SetGroupActive(int group);
    // True for a side of 0 or less; otherwise whether an image is open whose
    // smaller side is at least that many pixels.
    bool IsValueUsable(int iMinImageSide) const;
    int DBG_GetNumberOfActiveFloatValues() const { return int(m_vActiveFloatValues.size()); }
    int DBG_GetNumberOfActiveBoolValues() const { return int(m_vActiveBoolValues.size()); }
    int DBG_GetNumberOfActiveGroups() const { return int(m_vActiveGroups.size()); }

    const CRawModuleSliderDescContainer &SliderDescs() const { return m_SliderDescs; }
    const CRawModuleSpinBoxDescContainer &SpinBoxDescs() const { return m_SpinBoxDescs; }
    const CRawModuleCheckBoxDescContainer &CheckBoxDescs() const { return m_CheckBoxDescs; }

    // The full size of the open series' image; an empty size while none is
    // open. Set by the window that owns the container.
    std::function<QSize()> m_fnOpenImageSize;

    static QVector<SRawModuleData::EValueFloat> vAVAILABLE_FLOAT_VALUES;
    static QVector<SRawModuleData::EValueBool> vAVAILABLE_BOOL_VALUES;
    static QVector<int> vAVAILABLE_GROUPS;

private:
    template <typename Container>
    void ActivateFrom(const Container &descs);

    CRawModuleSliderDescContainer m_SliderDescs;
    CRawModuleSpinBoxDescContainer m_SpinBoxDescs;
    CRawModuleCheckBoxDescContainer m_CheckBoxDescs;
    QVector<SRawModuleData::EValueFloat> m_vActiveFloatValues;
    QVector<SRawModuleData::EValueBool> m_vActiveBoolValues;
    QVector<int> m_vActiveGroups;
};
