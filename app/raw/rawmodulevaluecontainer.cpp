/*
 * Tracks which values and groups can be offered, on two levels. The static lists hold what is
 * available at all and are filled while a container's descriptions are constructed; the member
 * lists hold what is active for the open image and are rebuilt by SetValuesActive(). A value
 * becomes active if it is available and the image is large enough for it, and it then activates
 * its group as well.
 */
#include "app/raw/rawmodulevaluecontainer.h"

#include "helper/helper_utils.h"

#include <algorithm>

// Shared by all containers. Entries are added once and not removed here, so constructing a second
// container does not duplicate them.
QVector<SRawModuleData::EValueFloat> CRawModuleValueContainer::vAVAILABLE_FLOAT_VALUES;
QVector<SRawModuleData::EValueBool> CRawModuleValueContainer::vAVAILABLE_BOOL_VALUES;
QVector<int> CRawModuleValueContainer::vAVAILABLE_GROUPS;

namespace
{
// Keeps the order of first insertion; adding a value again has no effect.
template <typename T>
void AppendOnce(QVector<T> &list, T value)
{
    if (!list.contains(value))
        list.append(value);
}
} // namespace

CRawModuleValueContainer::CRawModuleValueContainer(QObject *parent) : QObject(parent)
{
    // The members' constructors (sliders, spin boxes, check boxes, in this
    // order) have filled the availability lists.
}

void CRawModuleValueContainer::sSetValueAvailable(SRawModuleData::EValueFloat value)
{
    AppendOnce(vAVAILABLE_FLOAT_VALUES, value);
}

void CRawModuleValueContainer::sSetValueAvailable(SRawModuleData::EValueBool value)
{
    AppendOnce(vAVAILABLE_BOOL_VALUES, value);
}

void CRawModuleValueContainer::sSetGroupAvailable(int group)
{
    AppendOnce(vAVAILABLE_GROUPS, group);
}

bool CRawModuleValueContainer::sIsValueAvailable(SRawModuleData::EValueFloat value)
{
    return vAVAILABLE_FLOAT_VALUES.contains(value);
}

bool CRawModuleValueContainer::sIsValueAvailable(SRawModuleData::EValueBool value)
{
    return vAVAILABLE_BOOL_VALUES.contains(value);
}

bool CRawModuleValueContainer::sIsGroupAvailable(int group)
{
    return vAVAILABLE_GROUPS.contains(group);
}

QString CRawModuleValueContainer::sGetGroupName(int group)
{
    // The index is the group number, so the order must match the groups used elsewhere: 3 gives
    // "Belichtung". The strings are only marked here and are translated at each call, in the
    // language then installed.
    static const char *const kNames[] = {
        QT_TR_NOOP("Weißabgleich"), QT_TR_NOOP("Entrauschen / Schärfen"), QT_TR_NOOP("Farbbalance"),
        QT_TR_NOOP("Belichtung"),   QT_TR_NOOP("Detail"),                 QT_TR_NOOP("Farbe"),
        QT_TR_NOOP("Palette"),      QT_TR_NOOP("Verzeichnung"),           QT_TR_NOOP("FX"),
        QT_TR_NOOP("Allgemein"),
    };
    if (group < 0 || group >= int(std::size(kNames)))
        return QLatin1String(Helper::pcUNKNOWN);
    return tr(kNames[group]);
}

// Works for any list with GetNum() and Get(); the type of m_eValue picks the float or the bool
// overloads.
template <typename Container>
void CRawModuleValueContainer::ActivateFrom(const Container &descs)
{
    for (int i = 0; i < descs.GetNum(); ++i) {
        const auto &desc = descs.Get(i);
        // One usable value is enough to activate its group; a group whose values all fail stays
        // inactive.
        if (sIsValueAvailable(desc.m_eValue) && IsValueUsable(desc.m_iMinImageSide)) {
            SetValueActive(desc.m_eValue);
            SetGroupActive(desc.m_iGroup);
        }
    }
}

void CRawModuleValueContainer::SetValuesActive()
{
    // Starts from empty lists so that nothing stays active from a previous image. Call this again
    // whenever the open image's size changes.
    m_vActiveFloatValues.clear();
    m_vActiveBoolValues.clear();
    m_vActiveGroups.clear();
    ActivateFrom(m_SliderDescs);
    ActivateFrom(m_SpinBoxDescs);
    ActivateFrom(m_CheckBoxDescs);
}

bool CRawModuleValueContainer::IsValueActive(SRawModuleData::EValueFloat value) const
{
    return m_vActiveFloatValues.contains(value);
}

bool CRawModuleValueContainer::IsValueActive(SRawModuleData::EValueBool value) const
{
    return m_vActiveBoolValues.contains(value);
}

bool CRawModuleValueContainer::IsGroupActive(int group) const
{
    return m_vActiveGroups.contains(group);
}

void CRawModuleValueContainer::SetValueActive(SRawModuleData::EValueFloat value)
{
    AppendOnce(m_vActiveFloatValues, value);
}

void CRawModuleValueContainer::SetValueActive(SRawModuleData::EValueBool value)
{
    AppendOnce(m_vActiveBoolValues, value);
}

void CRawModuleValueContainer::SetGroupActive(int group)
{
    AppendOnce(m_vActiveGroups, group);
}

bool CRawModuleValueContainer::IsValueUsable(int iMinImageSide) const
{
    // Zero or less means no size limit, so such values are usable even with no image open.
    if (iMinImageSide <= 0)
        return true;
    // With no callback set, the size is empty and a value with a limit is not usable.
    const QSize size = m_fnOpenImageSize ? m_fnOpenImageSize() : QSize();
    if (size.isEmpty())
        return false;
    // The shorter side decides, and the limit itself is enough: with a minimum of 4000, an image
    // of 6000 by 4000 passes and one of 6000 by 3999 does not.
    return std::min(size.width(), size.height()) >= iMinImageSide;
}
