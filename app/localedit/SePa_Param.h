#pragma once
// The records of the selective painter: what a record belongs to, a buffer's
// occupied flag, and a mask's switch, intensity and effect parameters as
// relative values 0..1 with fixed ranges and defaults. Each record writes
// and reads its own settings group.

#include <QtCore/QString>

class CIniFile;

struct SSePa_ParamBase
{
    enum EType : int
    {
        ePARAM_NONE = 0,
        ePARAM_STANDARD_TYPE = 1,
        ePARAM_COMPOSITE_TYPE = 2,
        ePARAM_TEXTURE_TYPE = 3,
        ePARAM_STANDARD_MASK = 4,
        ePARAM_COMPOSITE_MASK = 5,
        ePARAM_TEXTURE_MASK = 6,
        ePARAM_COMPOSITE_IMAGE = 7,
    };

    SSePa_ParamBase(EType type, unsigned int index) : eType(type), uiIdx(index) {}

    // The group of the record: "%1_%2_%3" of prefix, category and the index
    // with two digits ("Mask_Standard_03"), "FALLBACK" for the index -1.
    QString GroupName(const QString &prefix, const QString &category) const;
    // The group for this record's kind; false (no group) for ePARAM_NONE and
    // unknown kinds, whose records write and read nothing.
    bool OpenGroup(QString *group) const;

    EType eType;
    unsigned int uiIdx;
};

struct SSePa_BufferParam : SSePa_ParamBase
{
    SSePa_BufferParam(EType type, unsigned int index) : SSePa_ParamBase(type, index) { Reset(); }
    void Reset() { bOccupied = false; }

    void Save(CIniFile &ini) const;
    void Load(const CIniFile &ini);

    bool bOccupied = false;
};

struct SSePa_MaskParam : SSePa_ParamBase
{
    static constexpr float fINTENSITY_MIN = 0.0f, fINTENSITY_MAX = 1.0f, fINTENSITY_DEF = 1.0f;
    static constexpr float fCOM_ZOOM_MIN = 0.5f, fCOM_ZOOM_MAX = 1.5f, fCOM_ZOOM_DEF = 1.0f;
    static constexpr float fCOM_SCROLL_H_MIN = -1.0f, fCOM_SCROLL_H_MAX = 1.0f, fCOM_SCROLL_H_DEF = 0.0f;
    static constexpr float fCOM_SCROLL_V_MIN = -1.0f, fCOM_SCROLL_V_MAX = 1.0f, fCOM_SCROLL_V_DEF = 0.0f;
    static constexpr float fCOM_LUMINANCE_MIN = 0.1f, fCOM_LUMINANCE_MAX = 1.9f, fCOM_LUMINANCE_DEF = 1.0f;
    static constexpr float fCOM_ASPECT_MIN = 0.1f, fCOM_ASPECT_MAX = 1.9f, fCOM_ASPECT_DEF = 1.0f;
    static constexpr float fTXT_SCALE_MIN = 1.0f, fTXT_SCALE_MAX = 10.0f, fTXT_SCALE_DEF = 1.0f;
    static constexpr float fTXT_SPECULARITY_MIN = 1.0f, fTXT_SPECULARITY_MAX = 256.0f, fTXT_SPECULARITY_DEF = 1.0f;
    static constexpr float fTXT_LUMINANCE_MIN = 0.0f, fTXT_LUMINANCE_MAX = 2.0f, fTXT_LUMINANCE_DEF = 1.0f;
    static constexpr float fTXT_IMAGE_STRUCTURE_MIN = 0.0f, fTXT_IMAGE_STRUCTURE_MAX = 2.0f,
                           fTXT_IMAGE_STRUCTURE_DEF = 1.0f;
    static constexpr float fTXT_DISTORT_H_MIN = -1.0f, fTXT_DISTORT_H_MAX = 1.0f, fTXT_DISTORT_H_DEF = 0.0f;
    static constexpr float fTXT_DISTORT_V_MIN = -1.0f, fTXT_DISTORT_V_MAX = 1.0f, fTXT_DISTORT_V_DEF = 0.5f;
    static constexpr float fTXT_COLOR_SOURCE_MIN = 0.0f, fTXT_COLOR_SOURCE_MAX = 1.0f, fTXT_COLOR_SOURCE_DEF = 0.5f;

    SSePa_MaskParam(EType type, unsigned int index) : SSePa_ParamBase(type, index) { Reset(); }

    // Inactive, default intensity, no picture path, switches off, loaded
    // size 0 x 0, texture -1, then SetParamDefaults. Type and index stay.
    void Reset();
    // The twelve relative composite and texture values to their defaults.
    void SetParamDefaults();
    // Whether any of those twelve values differs from o's (exactly; NaN
    // counts as different).
    bool AreParamModified(const SSePa_MaskParam &o) const;

    float Intensity() const;
    float COM_Zoom() const;
    float COM_ScrollH() const;
    float COM_ScrollV() const;
    float COM_Luminance() const;
    float COM_Aspect() const;
    float TXT_Scale() const;
    float TXT_Specularity() const;
    float TXT_Luminance() const;
    float TXT_ImageStructure() const;
    float TXT_DistortH() const;
    float TXT_DistortV() const;
    float TXT_ColorSource() const;

    static float sDefaultIntensityRel();
    static float sCOM_DefaultZoomRel();
    static float sCOM_DefaultScrollHRel();
    static float sCOM_DefaultScrollVRel();
    static float sCOM_DefaultLuminanceRel();
    static float sCOM_DefaultAspectRel();
    static float sTXT_DefaultScaleRel();
    static float sTXT_DefaultSpecularityRel();
    static float sTXT_DefaultLuminanceRel();
    static float sTXT_DefaultImageStructureRel();
    static float sTXT_DefaultDistortHRel();
    static float sTXT_DefaultDistortVRel();
    static float sTXT_DefaultColorSourceRel();

    // The keys of the record's kind in its group; a missing or unreadable key
    // keeps the reset value.
    void Save(CIniFile &ini) const;
    void Load(const CIniFile &ini);

    bool bActive = false;
    float fIntensityRel = 1.0f;
    QString strCOM_ImagePath;
    bool bCOM_Tiling = false;
    bool bCOM_AutoAspect = false;
    int iCOM_OriginalWidth = 0;
    int iCOM_OriginalHeight = 0;
    float fCOM_ZoomRel = 0.5f;
    float fCOM_ScrollHRel = 0.5f;
    float fCOM_ScrollVRel = 0.5f;
    float fCOM_LuminanceRel = 0.5f;
    float fCOM_AspectRel = 0.5f;
    int iTXT_TextureIdx = -1;
    float fTXT_ScaleRel = 0.0f;
    float fTXT_SpecularityRel = 0.0f;
    float fTXT_LuminanceRel = 0.5f;
    float fTXT_ImageStructureRel = 0.5f;
    float fTXT_DistortHRel = 0.5f;
    float fTXT_DistortVRel = 0.75f;
    float fTXT_ColorSourceRel = 0.5f;
};
