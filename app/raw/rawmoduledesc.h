#pragma once
// The descriptors of the RAW adjust window's values: which value and group,
// from which image side on it is offered, the integer range and default of
// its control, its texts and its look. The controls are built from them.

#include "helper/helper_math.h"
#include "model/rawmoduledata.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVarLengthArray>

template <typename E>
struct SRawModuleValueDesc
{
    SRawModuleValueDesc() = default;
    SRawModuleValueDesc(E eValue, int iGroup, int iMinImageSide)
        : m_eValue(eValue), m_iGroup(iGroup), m_iMinImageSide(iMinImageSide)
    {
    }

    E m_eValue = static_cast<E>(-1);
    int m_iGroup = -1;
    // The smallest side the open series' image must have; 0 or less: always.
    int m_iMinImageSide = -1;
};

struct SRawModuleValueFloatDesc : SRawModuleValueDesc<SRawModuleData::EValueFloat>
{
    SRawModuleValueFloatDesc() = default;
    SRawModuleValueFloatDesc(const SRawModuleValueDesc<SRawModuleData::EValueFloat> &base, int iMin, int iMax,
                             int iDefault)
        : SRawModuleValueDesc(base), m_iMin(iMin), m_iMax(iMax), m_iDefault(iDefault)
    {
    }

    // The relative value of a control position: (p - min) / (max - min)
    // clamped to 0..1; 0 over an empty or reversed range.
    float GetRel(int iPos) const { return Helper::MathPos<int>(m_iMin, m_iMax, iPos); }
    // The control position of a relative value, rounded half away from zero
    // and clamped into the range.
    int GetPos(float fRel) const { return Helper::MathLerp<int>(m_iMin, m_iMax, fRel); }
    float GetDefaultRel() const { return GetRel(m_iDefault); }

    int m_iMin = 0;
    int m_iMax = 0;
    int m_iDefault = 0;
};

struct SRawModuleValueBoolDesc : SRawModuleValueDesc<SRawModuleData::EValueBool>
{
    SRawModuleValueBoolDesc() = default;
    SRawModuleValueBoolDesc(const SRawModuleValueDesc<SRawModuleData::EValueBool> &base, bool bDefault)
        : SRawModuleValueDesc(base), m_bDefault(bDefault)
    {
    }

    bool m_bDefault = false;
};

struct SRawModuleSliderDesc : SRawModuleValueFloatDesc
{
    SRawModuleSliderDesc() = default;
    SRawModuleSliderDesc(const SRawModuleValueDesc<SRawModuleData::EValueFloat> &base, int iMin, int iMax,
                         int iDefault, int iSpacing, const QString &strName, const QString &strWeak,
                         const QString &strStrong, const QString &strUnit, const QString &strGradient,
                         const QString &strToolTip)
        : SRawModuleValueFloatDesc(base, iMin, iMax, iDefault), m_iSpacing(iSpacing), m_strGradient(strGradient),
          m_strName(strName), m_strWeak(strWeak), m_strStrong(strStrong), m_strUnit(strUnit),
          m_strToolTip(strToolTip)
    {
    }

    int m_iSpacing = 0;
    QString m_strGradient;
    QString m_strName;
    QString m_strWeak;
    QString m_strStrong;
    QString m_strUnit;
    QString m_strToolTip;
};

struct SRawModuleSpinBoxDesc : SRawModuleValueFloatDesc
{
    SRawModuleSpinBoxDesc() = default;
    SRawModuleSpinBoxDesc(const SRawModuleValueDesc<SRawModuleData::EValueFloat> &base, int iMin, int iMax,
                          int iDefault, const QString &strStyleSheet, const QString &strToolTip)
        : SRawModuleValueFloatDesc(base, iMin, iMax, iDefault), m_strStyleSheet(strStyleSheet),
          m_strToolTip(strToolTip)
    {
    }

    QString m_strStyleSheet;
    QString m_strToolTip;
};

struct SRawModuleCheckBoxDesc : SRawModuleValueBoolDesc
{
    SRawModuleCheckBoxDesc() = default;
    SRawModuleCheckBoxDesc(const SRawModuleValueDesc<SRawModuleData::EValueBool> &base, bool bDefault,
                           int iSpacing, const QString &strText, const QString &strToolTip)
        : SRawModuleValueBoolDesc(base, bDefault), m_iSpacing(iSpacing), m_strText(strText),
          m_strToolTip(strToolTip)
    {
    }

    int m_iSpacing = 0;
    QString m_strText;
    QString m_strToolTip;
};

// Marks a descriptor's value and group as offered (CRawModuleValueContainer).
void RawModuleMarkAvailable(SRawModuleData::EValueFloat value, int group);
void RawModuleMarkAvailable(SRawModuleData::EValueBool value, int group);

// The descriptors of one kind in the order they were added; filled by the
// table constructors and never changed afterwards.
template <typename T>
class CRawModuleDescContainer : public QObject
{
public:
    CRawModuleDescContainer() = default;

    // Appends a copy; when available, the value and its group are marked as
    // offered for the whole program run.
    void Add(const T &desc, bool bAvailable)
    {
        // Up to 256 entries live inside the object; past that the storage
        // doubles, keeping the order.
        if (m_Descs.size() == m_Descs.capacity())
            m_Descs.reserve(m_Descs.capacity() * 2);
        m_Descs.append(desc);
        if (bAvailable)
            RawModuleMarkAvailable(desc.m_eValue, desc.m_iGroup);
    }
    // The entry i, or the invalid descriptor for an index out of range.
    const T &Get(int i) const
    {
        return Helper::MathIsIndexValid(i, GetNum()) ? m_Descs[i] : m_InvalidDesc;
    }
    int GetNum() const { return static_cast<int>(m_Descs.size()); }
    qsizetype Capacity() const { return m_Descs.capacity(); }

private:
    T m_InvalidDesc;
    QVarLengthArray<T, 256> m_Descs;
};

// The 72 sliders (float values other than the three white-balance colours).
class CRawModuleSliderDescContainer : public CRawModuleDescContainer<SRawModuleSliderDesc>
{
    Q_OBJECT
public:
    CRawModuleSliderDescContainer();
};

// The white-balance red, green and blue spin boxes, in that order.
class CRawModuleSpinBoxDescContainer : public CRawModuleDescContainer<SRawModuleSpinBoxDesc>
{
    Q_OBJECT
public:
    CRawModuleSpinBoxDescContainer();
};

// The two switches.
class CRawModuleCheckBoxDescContainer : public CRawModuleDescContainer<SRawModuleCheckBoxDesc>
{
    Q_OBJECT
public:
    CRawModuleCheckBoxDescContainer();
};
