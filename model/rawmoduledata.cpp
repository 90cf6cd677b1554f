/*
 * Holds the adjustment values of a RAW profile, floats kept within 0 to 1 and on/off switches, and
 * moves them to and from an ini file. Reads and writes of single values go through GetValuePtr(),
 * which maps an enumerator to its slot, while CopySettings() copies the block whole. Store() and
 * Restore() write and read the header, then walk the enumerators and use their names as keys. A
 * global activity object decides which values take part. Restore() does not judge what it read;
 * IsValid() does that on a separate call.
 */
#include "model/rawmoduledata.h"

#include "helper/helper_math.h"
#include "helper/helper_utils.h"
#include "engine/core/inifile.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <utility>

// While this is null, the per-value WriteToSettings() and ReadFromSettings() return at once, so
// Store() writes only the header and Restore() leaves the adjustments as Clr() set them.
const IRawModuleValueActivity *g_pRawModuleValueActivity = nullptr;

namespace
{
// The enumerators' own names, which are the keys of a profile file.
constexpr const char *kFloatNames[SRawModuleData::iNUM_FLOAT_VALUES] = {
    "eWHITEBALANCE_TEMPERATURE",
    "eWHITEBALANCE_RED",
    "eWHITEBALANCE_GREEN",
    "eWHITEBALANCE_BLUE",
    "eDENOISE_QUALITY",
    "eDENOISE_NOISE",
    "eDENOISE_COLORCLOUDS",
    "eDENOISE_BANDING",
    "eDENOISE_SMOOTH",
    "eDENOISE_HOTPIXEL",
    "eDENOISE_SHARPEN",
    "eCOLORBALANCE_CR",
    "eCOLORBALANCE_MG",
    "eCOLORBALANCE_YB",
    "eCOLORBALANCE_WHITE",
    "eCOLORBALANCE_WHITE_CR",
    "eCOLORBALANCE_WHITE_MG",
    "eCOLORBALANCE_WHITE_YB",
    "eCOLORBALANCE_BLACK",
    "eCOLORBALANCE_BLACK_CR",
    "eCOLORBALANCE_BLACK_MG",
    "eCOLORBALANCE_BLACK_YB",
    "eEXPOSE_BRILLIANCE",
    "eEXPOSE_GAMMA",
    "eEXPOSE_DYN_BRIGHTNESS",
    "eEXPOSE_CONTRAST",
    "eEXPOSE_SHADOWS",
    "eEXPOSE_LIGHTS",
    "eEXPOSE_BLACKPOINT",
    "eEXPOSE_WHITEPOINT",
    "eDETAIL_CLARITY",
    "eDETAIL_CLARITY_SHADOWS",
    "eDETAIL_CLARITY_MIDTONES",
    "eDETAIL_CLARITY_LIGHTS",
    "eDETAIL_MICRODETAIL",
    "eDETAIL_MICRODETAIL_SHADOWS",
    "eDETAIL_MICRODETAIL_MIDTONES",
    "eDETAIL_MICRODETAIL_LIGHTS",
    "eCOLOR_CA_GREEN",
    "eCOLOR_CA_BLUE",
    "eCOLOR_CA_RED",
    "eCOLOR_ABERRATION",
    "eCOLOR_DYNAMIC",
    "eCOLOR_INTENSITY",
    "eCOLOR_SHADOWS",
    "eCOLOR_LIGHTS",
    "ePALETTE_RED",
    "ePALETTE_ORANGE",
    "ePALETTE_YELLOW",
    "ePALETTE_GREEN",
    "ePALETTE_CYAN",
    "ePALETTE_BLUE",
    "ePALETTE_PURPLE",
    "ePALETTE_MAGENTA",
    "eDISTORTION_VIGNETTE",
    "eDISTORTION_LENS",
    "eDISTORTION_ROTATE",
    "eDISTORTION_VERTICAL",
    "eDISTORTION_HORIZONTAL",
    "eDISTORTION_ZOOM",
    "eDISTORTION_TRAPEZH",
    "eDISTORTION_TRAPEZV",
    "eDISTORTION_STRETCHV",
    "eDISTORTION_STRETCHH",
    "eDISTORTION_ASPECT",
    "eDISTORTION_SCROLLH",
    "eDISTORTION_SCROLLV",
    "eFX_FOG",
    "eFX_HIGHLIGHTS",
    "eFX_SEPIA",
    "eFX_GRAIN",
    "eFX_ND_TOP",
    "eFX_ND_BOTTOM",
    "eFX_ND_LEFT",
    "eFX_ND_RIGHT"
};
// Indexed by enumerator like kFloatNames, so the order here must follow the enumeration; a swapped
// pair would store each switch under the other's key.
constexpr const char *kBoolNames[SRawModuleData::iNUM_BOOL_VALUES] = {"eDISTORTION_AUTOFIT", "ePANORAMA_MODE"};

// Enumerators are also made by casting loop counters, so the range is checked before a number
// indexes a name table or a slot.
bool IsFloatValue(int value) { return value >= 0 && value < SRawModuleData::iNUM_FLOAT_VALUES; }
bool IsBoolValue(int value) { return value >= 0 && value < SRawModuleData::iNUM_BOOL_VALUES; }

QString ParamKey(const QString &name) { return QLatin1String(SRawModuleData::pcPARAM_SECTION) + QLatin1Char('/') + name; }
QString HeaderKey(const char *name)
{
    return QLatin1String(SRawModuleData::pcHEADER_SECTION) + QLatin1Char('/') + QLatin1String(name);
}

// The text is passed as an argument and not as the format, so a percent sign in a file name prints
// as it is.
void WriteLine(const QString &line) { std::printf("%s\n", line.toLocal8Bit().constData()); }
} // namespace

void SRawModuleData::Clr()
{
    m_iVersionMajor = 1;
    m_iVersionMinor = 0;
    m_strName = QLatin1String(Helper::pcEMPTY);
    m_strHash = QLatin1String(Helper::pcEMPTY);
    for (int i = 0; i < iNUM_FLOAT_VALUES; ++i)
        SetValue(static_cast<EValueFloat>(i), 0.0f);
    SetValue(eDISTORTION_AUTOFIT, false);
    SetValue(ePANORAMA_MODE, false);
}

// as_const picks the const overload, without which this would call itself forever; casting the
// const away again is sound because this object is not const.
float *SRawModuleData::GetValuePtr(EValueFloat value)
{
    return const_cast<float *>(std::as_const(*this).GetValuePtr(value));
}

const float *SRawModuleData::GetValuePtr(EValueFloat value) const
{
    // Slot 67 holds the first switch: the values after it move one slot on.
    const int v = static_cast<int>(value);
    if (!IsFloatValue(v))
        return nullptr;
    // Index 66 is the last in fValues0; index 67 becomes fValues67[0] and index 74 becomes
    // fValues67[7].
    return v < 67 ? &m_RawAdjust.fValues0[v] : &m_RawAdjust.fValues67[v - 67];
}

int *SRawModuleData::GetValuePtr(EValueBool value)
{
    return const_cast<int *>(std::as_const(*this).GetValuePtr(value));
}

const int *SRawModuleData::GetValuePtr(EValueBool value) const
{
    switch (static_cast<int>(value)) {
    case eDISTORTION_AUTOFIT:
        return &m_RawAdjust.iDistortionAutofit;
    case ePANORAMA_MODE:
        return &m_RawAdjust.iPanoramaMode;
    default:
        return nullptr;
    }
}

// Clamps on reading too, since CopySettings() and writes through GetValuePtr() bypass the clamp in
// SetValue(). An unknown enumerator reads as 0.
float SRawModuleData::GetValue(EValueFloat value) const
{
    const float *slot = GetValuePtr(value);
    return slot ? Helper::MathClamp<float>(*slot, 0.0f, 1.0f) : 0.0f;
}

void SRawModuleData::SetValue(EValueFloat value, float fValue)
{
    if (float *slot = GetValuePtr(value))
        *slot = Helper::MathClamp<float>(fValue, 0.0f, 1.0f);
}

// Any nonzero slot counts as on, though SetValue() itself stores only 0 or 1.
bool SRawModuleData::GetValue(EValueBool value) const
{
    const int *slot = GetValuePtr(value);
    return slot && *slot != 0;
}

void SRawModuleData::SetValue(EValueBool value, bool bValue)
{
    if (int *slot = GetValuePtr(value))
        *slot = bValue ? 1 : 0;
}

QString SRawModuleData::GetValueName(EValueFloat value) const
{
    const int v = static_cast<int>(value);
    return QLatin1String(IsFloatValue(v) ? kFloatNames[v] : Helper::pcUNKNOWN);
}

QString SRawModuleData::GetValueName(EValueBool value) const
{
    const int v = static_cast<int>(value);
    return QLatin1String(IsBoolValue(v) ? kBoolNames[v] : Helper::pcUNKNOWN);
}

// Copies the raw block with floats and switches together; name, hash and version stay this
// object's own.
void SRawModuleData::CopySettings(const SRawModuleData &other)
{
    std::memcpy(&m_RawAdjust, &other.m_RawAdjust, sizeof m_RawAdjust);
}

// Compares through GetValue(), so what counts is the effective value: a raw slot of 1.4 equals one
// of 1.0, and switch slots 1 and 2 are equal. Name, hash and version play no part.
bool SRawModuleData::AreSettingsEqual(const SRawModuleData &other) const
{
    for (int i = 0; i < iNUM_FLOAT_VALUES; ++i) {
        const auto v = static_cast<EValueFloat>(i);
        if (!Helper::MathIsEqualFlt(GetValue(v), other.GetValue(v)))
            return false;
    }
    for (int i = 0; i < iNUM_BOOL_VALUES; ++i) {
        const auto v = static_cast<EValueBool>(i);
        if (GetValue(v) != other.GetValue(v))
            return false;
    }
    return true;
}

// Stops at the first failed check and prints only that one. A file without a name or a major
// version fails here, because Restore() fills those gaps with the empty marker and 0.
bool SRawModuleData::IsValid(const QString &expectedHash) const
{
    if (m_strName == QLatin1String(Helper::pcEMPTY)) {
        WriteLine(QStringLiteral("strName isn't valid: ") + m_strName);
        return false;
    }
    if (m_strHash != expectedHash) {
        WriteLine(QStringLiteral("strHash isn't valid: ") + m_strHash);
        return false;
    }
    if (m_iVersionMajor <= 0) {
        WriteLine(QStringLiteral("iVersionMajor isn't valid: ") + QString::number(m_iVersionMajor));
        return false;
    }
    return true;
}

// An inactive value is skipped without touching the ini data, so an entry already there under its
// key remains.
template <typename E>
void SRawModuleData::WriteToSettings(E value, CIniFile &settings) const
{
    if (!g_pRawModuleValueActivity)
        return;
    const QString name = GetValueName(value);
    if (!g_pRawModuleValueActivity->IsValueActive(value)) {
        WriteLine(QStringLiteral("  SRawModuleData::WriteToSettings() -> Skipping unused value '") + name +
                  QStringLiteral("'."));
        return;
    }
    settings.SetValue(ParamKey(name), GetValue(value));
}

template <typename E>
void SRawModuleData::ReadFromSettings(E value, const CIniFile &settings, const SRawModuleData &defaults)
{
    if (!g_pRawModuleValueActivity)
        return;
    const QString name = GetValueName(value);
    if (!g_pRawModuleValueActivity->IsValueActive(value)) {
        WriteLine(QStringLiteral("  SRawModuleData::ReadFromSettings() -> Skipping unused value '") + name +
                  QStringLiteral("' -> Using default."));
        SetValue(value, defaults.GetValue(value));
        return;
    }
    // The type of the default, float or bool, selects the overload that parses the text.
    // SetValue() then clamps, so a stored 1.7 becomes 1.0.
    SetValue(value, ReadFromSettings(settings, ParamKey(name), defaults.GetValue(value)));
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations made here; a further value type needs its own pair.
template void SRawModuleData::WriteToSettings(EValueFloat, CIniFile &) const;
template void SRawModuleData::WriteToSettings(EValueBool, CIniFile &) const;
template void SRawModuleData::ReadFromSettings(EValueFloat, const CIniFile &, const SRawModuleData &);
template void SRawModuleData::ReadFromSettings(EValueBool, const CIniFile &, const SRawModuleData &);

bool SRawModuleData::ReadFromSettings(const CIniFile &settings, const QString &key, bool defaultValue)
{
    // Written as "true"/"false"; anything else the file holds counts as the
    // text's number.
    if (!settings.Contains(key))
        return defaultValue;
    const QString text = settings.Value(key).toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // So "2" is on and "0" is off, while "yes" or "0.5" is no integer and gives the default.
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number != 0 : defaultValue;
}

float SRawModuleData::ReadFromSettings(const CIniFile &settings, const QString &key, float defaultValue)
{
    // An empty text fails the conversion and so gives the default. The finite check is needed as
    // well because toFloat() accepts "nan" and "inf" as successful conversions.
    bool ok = false;
    const float value = settings.Value(key).toString().toFloat(&ok);
    // A text that is no number, or none at all (NaN, infinity), is no value.
    return ok && std::isfinite(value) ? value : defaultValue;
}

// fileName serves only the printed line; the values go into settings. The hash is written as it
// stands, not computed here.
void SRawModuleData::Store(CIniFile &settings, const QString &fileName) const
{
    settings.SetValue(HeaderKey("iVersionMajor"), m_iVersionMajor);
    settings.SetValue(HeaderKey("iVersionMinor"), m_iVersionMinor);
    settings.SetValue(HeaderKey("strName"), m_strName);
    settings.SetValue(HeaderKey("strHash"), m_strHash);
    WriteLine(QStringLiteral("SRawModuleData::Store() -> File: ") + fileName);
    for (int i = 0; i < iNUM_FLOAT_VALUES; ++i)
        WriteToSettings(static_cast<EValueFloat>(i), settings);
    for (int i = 0; i < iNUM_BOOL_VALUES; ++i)
        WriteToSettings(static_cast<EValueBool>(i), settings);
}

// defaults must be a different object from this one, because Clr() wipes this one before any
// default is read.
void SRawModuleData::Restore(const CIniFile &settings, const QString &fileName, const SRawModuleData &defaults)
{
    Clr();
    // A missing or non-numeric version becomes 0, not the 1 from Clr(), so that IsValid() can
    // reject a file without a proper header.
    auto integer = [&settings](const char *name) {
        bool ok = false;
        const int value = settings.Value(HeaderKey(name)).toString().toInt(&ok);
        return ok ? value : 0;
    };
    m_iVersionMajor = integer("iVersionMajor");
    m_iVersionMinor = integer("iVersionMinor");
    m_strName = settings.Value(HeaderKey("strName"), QLatin1String(Helper::pcEMPTY)).toString();
    m_strHash = settings.Value(HeaderKey("strHash"), QLatin1String(Helper::pcEMPTY)).toString();
    WriteLine(QStringLiteral("SRawModuleData::Restore() -> File: ") + fileName);
    for (int i = 0; i < iNUM_FLOAT_VALUES; ++i)
        ReadFromSettings(static_cast<EValueFloat>(i), settings, defaults);
    for (int i = 0; i < iNUM_BOOL_VALUES; ++i)
        ReadFromSettings(static_cast<EValueBool>(i), settings, defaults);
}
