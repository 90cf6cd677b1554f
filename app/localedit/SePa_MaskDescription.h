#pragma once
// The address of one mask of the selective painter: its type (standard
// effect, composite picture, texture) and its sub-type (which effect, or
// which slot), with the table of the sub-types the program offers.
//
// Only the seven standard effects 0, 1, 2, 3, 4, 8 and 9 are enabled; the
// composite and texture lists are empty, so no description of those types is
// valid. The lists are built on first use (GUI thread only).

#include <QtCore/QMetaType>

#include <vector>

class CSePa_MaskDescription
{
public:
    enum EType : int
    {
        eTYPE_NONE = -1,
        eTYPE_STANDARD = 0,
        eTYPE_COMPOSITE = 1,
        eTYPE_TEXTURE = 2,
    };
    enum ESubType : int
    {
        eSUBTYPE_NONE = -1,
        eSUBTYPE_ORIGINAL_BLEND = 0,
        eSUBTYPE_EXPOSE_POS = 1,
        eSUBTYPE_EXPOSE_NEG = 2,
        eSUBTYPE_COLORIZE_POS = 3,
        eSUBTYPE_COLORIZE_NEG = 4,
        eSUBTYPE_HUE_SHIFT = 5,
        eSUBTYPE_SHARPEN = 6,
        eSUBTYPE_BLUR = 7,
        eSUBTYPE_DETAILS_POS = 8,
        eSUBTYPE_DETAILS_NEG = 9,
        eSUBTYPE_CONTRAST_POS = 10,
        eSUBTYPE_CONTRAST_NEG = 11,
        // Values for the slots of the dormant composite and texture types.
        eSUBTYPE_COMPOSITE_FIRST = 100,
        eSUBTYPE_TEXTURE_FIRST = 200,
    };

    CSePa_MaskDescription() { Reset(); }
    // The slot `index` of a type: Set(type, sSubType(type, index)).
    CSePa_MaskDescription(EType type, unsigned int index);

    void Reset();
    // False, leaving -1, -1, when the sub-type is not enabled for the type.
    bool Set(EType type, ESubType subType);

    bool operator==(const CSePa_MaskDescription &o) const
    {
        return m_eType == o.m_eType && m_eSubType == o.m_eSubType;
    }
    bool operator!=(const CSePa_MaskDescription &o) const { return !(*this == o); }

    bool IsValid() const;
    int SubTypeIdx() const { return sSubTypeIdx(m_eType, m_eSubType); }
    unsigned int MaxSubTypes() const { return sMaxSubTypes(m_eType); }

    static unsigned int sMaxSubTypes(EType type);
    static int sSubTypeIdx(EType type, ESubType subType);
    static ESubType sSubType(EType type, unsigned int index);
    static bool sIsEnabled(EType type, ESubType subType);
    static bool sIsEnabled(EType type, unsigned int index);
    static unsigned int sNumEnabled(EType type);
    static void sInitSubTypes();
    static void sInitEnable();

    // Tests of the dormant machinery: replaces the three sub-type lists (and
    // so the enable table) until sRestoreSubTypes builds the shipped ones.
    static void sOverrideSubTypes(const std::vector<ESubType> &standard, const std::vector<ESubType> &composite,
                                  const std::vector<ESubType> &texture);
    static void sRestoreSubTypes();

    EType m_eType;
    ESubType m_eSubType;

private:
    static const std::vector<ESubType> &List(EType type);

    static std::vector<ESubType> sm_vSubTypeStandard;
    static std::vector<ESubType> sm_vSubTypeComposite;
    static std::vector<ESubType> sm_vSubTypeTexture;
    static std::vector<ESubType> sm_vEnabled;
    static bool sm_bSubTypesInitialised;
    static bool sm_bEnableInitialised;
};

Q_DECLARE_METATYPE(CSePa_MaskDescription)
