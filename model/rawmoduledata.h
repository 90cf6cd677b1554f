#pragma once
// The RAW adjust value set: one MP_RAWADJUST_DATA (engine/core/MP_params.h)
// addressed by enumerators, with the name, check hash and version of a camera
// profile, and its reading and writing to a profile file.
//
// Every float value is a relative position 0..1 of its control; reads and
// writes clamp to that range. Unknown enumerator numbers never fault: reads
// give 0 or false, writes do nothing, names are "___UNKNOWN___".

#include "engine/core/MP_params.h"

#include <QtCore/QString>

class CIniFile;

struct SRawModuleData
{
    enum EValueFloat : int {
        eWHITEBALANCE_TEMPERATURE = 0,
        eWHITEBALANCE_RED,
        eWHITEBALANCE_GREEN,
        eWHITEBALANCE_BLUE,
        eDENOISE_QUALITY,
        eDENOISE_NOISE,
        eDENOISE_COLORCLOUDS,
        eDENOISE_BANDING,
        eDENOISE_SMOOTH,
        eDENOISE_HOTPIXEL,
        eDENOISE_SHARPEN,
        eCOLORBALANCE_CR,
        eCOLORBALANCE_MG,
        eCOLORBALANCE_YB,
        eCOLORBALANCE_WHITE,
        eCOLORBALANCE_WHITE_CR,
        eCOLORBALANCE_WHITE_MG,
        eCOLORBALANCE_WHITE_YB,
        eCOLORBALANCE_BLACK,
        eCOLORBALANCE_BLACK_CR,
        eCOLORBALANCE_BLACK_MG,
        eCOLORBALANCE_BLACK_YB,
        eEXPOSE_BRILLIANCE,
        eEXPOSE_GAMMA,
        eEXPOSE_DYN_BRIGHTNESS,
        eEXPOSE_CONTRAST,
        eEXPOSE_SHADOWS,
        eEXPOSE_LIGHTS,
        eEXPOSE_BLACKPOINT,
        eEXPOSE_WHITEPOINT,
        eDETAIL_CLARITY,
        eDETAIL_CLARITY_SHADOWS,
        eDETAIL_CLARITY_MIDTONES,
        eDETAIL_CLARITY_LIGHTS,
        eDETAIL_MICRODETAIL,
        eDETAIL_MICRODETAIL_SHADOWS,
        eDETAIL_MICRODETAIL_MIDTONES,
        eDETAIL_MICRODETAIL_LIGHTS,
        eCOLOR_CA_GREEN,
        eCOLOR_CA_BLUE,
        eCOLOR_CA_RED,
        eCOLOR_ABERRATION,
        eCOLOR_DYNAMIC,
        eCOLOR_INTENSITY,
        eCOLOR_SHADOWS,
        eCOLOR_LIGHTS,
        ePALETTE_RED,
        ePALETTE_ORANGE,
        ePALETTE_YELLOW,
        ePALETTE_GREEN,
        ePALETTE_CYAN,
        ePALETTE_BLUE,
        ePALETTE_PURPLE,
        ePALETTE_MAGENTA,
        eDISTORTION_VIGNETTE,
        eDISTORTION_LENS,
        eDISTORTION_ROTATE,
        eDISTORTION_VERTICAL,
        eDISTORTION_HORIZONTAL,
        eDISTORTION_ZOOM,
        eDISTORTION_TRAPEZH,
        eDISTORTION_TRAPEZV,
        eDISTORTION_STRETCHV,
        eDISTORTION_STRETCHH,
        eDISTORTION_ASPECT,
        eDISTORTION_SCROLLH,
        eDISTORTION_SCROLLV,
        eFX_FOG,
        eFX_HIGHLIGHTS,
        eFX_SEPIA,
        eFX_GRAIN,
        eFX_ND_TOP,
        eFX_ND_BOTTOM,
        eFX_ND_LEFT,
        eFX_ND_RIGHT,
    };
    enum EValueBool : int {
        eDISTORTION_AUTOFIT = 0,
        ePANORAMA_MODE,
    };
    static constexpr int iNUM_FLOAT_VALUES = 75;
    static constexpr int iNUM_BOOL_VALUES = 2;

    static constexpr const char *pcHEADER_SECTION = "Header";
    static constexpr const char *pcPARAM_SECTION = "Param";

    SRawModuleData() { Clr(); }

    void Clr();

    float *GetValuePtr(EValueFloat value);
    const float *GetValuePtr(EValueFloat value) const;
    int *GetValuePtr(EValueBool value);
    const int *GetValuePtr(EValueBool value) const;

    float GetValue(EValueFloat value) const;
    void SetValue(EValueFloat value, float fValue);
    bool GetValue(EValueBool value) const;
    void SetValue(EValueBool value, bool bValue);

    QString GetValueName(EValueFloat value) const;
    QString GetValueName(EValueBool value) const;

    // The 77 slots as one block; name, hash and version stay.
    void CopySettings(const SRawModuleData &other);
    // Every float within Helper::MathIsEqualFlt and both switches alike;
    // name, hash and version are not compared.
    bool AreSettingsEqual(const SRawModuleData &other) const;
    // The test of a stored profile: a name, the expected hash, a major
    // version above 0. Each failure writes one line to standard output.
    bool IsValid(const QString &expectedHash) const;

    // Writes the header and the values that are active for the open series
    // into the settings; the keys of inactive values are left as they are.
    // The file name is only named in the diagnostic line.
    void Store(CIniFile &settings, const QString &fileName) const;
    // Reads a stored set: inactive or missing values take the defaults'.
    void Restore(const CIniFile &settings, const QString &fileName, const SRawModuleData &defaults);

    template <typename E>
    void WriteToSettings(E value, CIniFile &settings) const;
    template <typename E>
    void ReadFromSettings(E value, const CIniFile &settings, const SRawModuleData &defaults);
    static bool ReadFromSettings(const CIniFile &settings, const QString &key, bool defaultValue);
    static float ReadFromSettings(const CIniFile &settings, const QString &key, float defaultValue);

    MP_RAWADJUST_DATA m_RawAdjust;
    QString m_strName;
    QString m_strHash;
    qint32 m_iVersionMajor = 1;
    qint32 m_iVersionMinor = 0;
};

// Which values the RAW adjust window works with for the open series. The
// window's value container implements it; the value set asks it before it
// writes or reads a value.
class IRawModuleValueActivity
{
public:
    virtual bool IsValueActive(SRawModuleData::EValueFloat value) const = 0;
    virtual bool IsValueActive(SRawModuleData::EValueBool value) const = 0;

protected:
    ~IRawModuleValueActivity() = default;
};

// The RAW adjust window's value container; null while there is none, and
// then WriteToSettings and ReadFromSettings leave every value alone.
extern const IRawModuleValueActivity *g_pRawModuleValueActivity;
