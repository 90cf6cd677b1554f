/*
 * Maps between a mask sub-type and its slot index within a type, and decides which sub-types may
 * be used. Static lists hold the sub-types per type; sInitSubTypes fills them and sInitEnable
 * merges them into one enable table, both on first use and guarded by flags. Set asks that table
 * before it stores a pair, so a refused one leaves the description at -1, -1. Lists and flags are
 * shared by all descriptions and have no lock.
 */
#include "app/localedit/SePa_MaskDescription.h"

#include <algorithm>

std::vector<CSePa_MaskDescription::ESubType> CSePa_MaskDescription::sm_vSubTypeStandard;
std::vector<CSePa_MaskDescription::ESubType> CSePa_MaskDescription::sm_vSubTypeComposite;
std::vector<CSePa_MaskDescription::ESubType> CSePa_MaskDescription::sm_vSubTypeTexture;
std::vector<CSePa_MaskDescription::ESubType> CSePa_MaskDescription::sm_vEnabled;
bool CSePa_MaskDescription::sm_bSubTypesInitialised = false;
bool CSePa_MaskDescription::sm_bEnableInitialised = false;

namespace {
// The constant exists for its initialiser, which registers the type with Qt during static
// initialisation, so that queued signals can carry it.
const int s_registered = qRegisterMetaType<CSePa_MaskDescription>("CSePa_MaskDescription");
}

CSePa_MaskDescription::CSePa_MaskDescription(EType type, unsigned int index)
{
    Set(type, sSubType(type, index));
}

void CSePa_MaskDescription::Reset()
{
    m_eType = eTYPE_NONE;
    m_eSubType = eSUBTYPE_NONE;
}

bool CSePa_MaskDescription::Set(EType type, ESubType subType)
{
    Reset();
    if (!sIsEnabled(type, subType))
        return false;
    m_eType = type;
    m_eSubType = subType;
    return true;
}

bool CSePa_MaskDescription::IsValid() const
{
    if (m_eType == eTYPE_NONE || m_eSubType == eSUBTYPE_NONE)
        return false;
    // An unknown sub-type has index -1, which the cast turns into 4294967295, so one comparison
    // rejects both missing and too large indexes.
    return static_cast<unsigned int>(SubTypeIdx()) < MaxSubTypes();
}

unsigned int CSePa_MaskDescription::sMaxSubTypes(EType type)
{
    switch (type) {
    case eTYPE_STANDARD: return 12;
    case eTYPE_COMPOSITE: return 4;
    case eTYPE_TEXTURE: return 16;
    default: return 0;
    }
}

// Does not build the lists itself, so callers run sInitSubTypes first. A type without a list gets
// a static empty vector, which keeps the returned reference valid.
const std::vector<CSePa_MaskDescription::ESubType> &CSePa_MaskDescription::List(EType type)
{
    static const std::vector<ESubType> none;
    switch (type) {
    case eTYPE_STANDARD: return sm_vSubTypeStandard;
    case eTYPE_COMPOSITE: return sm_vSubTypeComposite;
    case eTYPE_TEXTURE: return sm_vSubTypeTexture;
    default: return none;
    }
}

// Standard sub-types use their enum value as index, the other two types the position in their
// list. eSUBTYPE_DETAILS_POS therefore has index 8, although it stands sixth in the built-in
// standard list.
int CSePa_MaskDescription::sSubTypeIdx(EType type, ESubType subType)
{
    sInitSubTypes();
    if (type == eTYPE_STANDARD)
        return subType >= 0 && subType <= 11 ? static_cast<int>(subType) : -1;
    if (type == eTYPE_COMPOSITE || type == eTYPE_TEXTURE) {
        const std::vector<ESubType> &list = List(type);
        const auto it = std::find(list.begin(), list.end(), subType);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
    return -1;
}

// Inverse of sSubTypeIdx. Standard index 5 yields eSUBTYPE_HUE_SHIFT even though the built-in list
// lacks it; it is sIsEnabled that turns it down.
CSePa_MaskDescription::ESubType CSePa_MaskDescription::sSubType(EType type, unsigned int index)
{
    sInitSubTypes();
    if (type == eTYPE_STANDARD)
        return index <= 11 ? static_cast<ESubType>(index) : eSUBTYPE_NONE;
    if (type == eTYPE_COMPOSITE || type == eTYPE_TEXTURE) {
        const std::vector<ESubType> &list = List(type);
        return index < list.size() ? list[index] : eSUBTYPE_NONE;
    }
    return eSUBTYPE_NONE;
}

bool CSePa_MaskDescription::sIsEnabled(EType type, ESubType subType)
{
    sInitEnable();
    if (type != eTYPE_STANDARD && type != eTYPE_COMPOSITE && type != eTYPE_TEXTURE)
        return false;
    return std::find(sm_vEnabled.begin(), sm_vEnabled.end(), subType) != sm_vEnabled.end();
}

bool CSePa_MaskDescription::sIsEnabled(EType type, unsigned int index)
{
    return sIsEnabled(type, sSubType(type, index));
}

unsigned int CSePa_MaskDescription::sNumEnabled(EType type)
{
    unsigned int n = 0;
    // Walks all possible slots because the enabled standard indexes have gaps: with the built-in
    // lists 0 to 4, 8 and 9 match, which gives 7.
    for (unsigned int i = 0; i < sMaxSubTypes(type); ++i)
        if (sIsEnabled(type, i))
            ++n;
    return n;
}

void CSePa_MaskDescription::sInitSubTypes()
{
    if (sm_bSubTypesInitialised)
        return;
    sm_vSubTypeStandard = {eSUBTYPE_ORIGINAL_BLEND, eSUBTYPE_EXPOSE_POS,  eSUBTYPE_EXPOSE_NEG, eSUBTYPE_COLORIZE_POS,
                           eSUBTYPE_COLORIZE_NEG,   eSUBTYPE_DETAILS_POS, eSUBTYPE_DETAILS_NEG};
    sm_vSubTypeComposite.clear();
    sm_vSubTypeTexture.clear();
    sm_bSubTypesInitialised = true;
}

void CSePa_MaskDescription::sInitEnable()
{
    if (sm_bEnableInitialised)
        return;
    sInitSubTypes();
    sm_vEnabled.clear();
    // Takes at most the given number of entries from a list. The limits below repeat the numbers
    // in sMaxSubTypes and must change together with them.
    auto append = [](const std::vector<ESubType> &list, size_t most) {
        for (size_t i = 0; i < std::min(list.size(), most); ++i)
            sm_vEnabled.push_back(list[i]);
    };
    append(sm_vSubTypeStandard, 12);
    append(sm_vSubTypeComposite, 4);
    append(sm_vSubTypeTexture, 16);
    sm_bEnableInitialised = true;
}

void CSePa_MaskDescription::sOverrideSubTypes(const std::vector<ESubType> &standard,
                                              const std::vector<ESubType> &composite,
                                              const std::vector<ESubType> &texture)
{
    sm_vSubTypeStandard = standard;
    sm_vSubTypeComposite = composite;
    sm_vSubTypeTexture = texture;
    // Marking the lists as built keeps sInitEnable from refilling them with the built-in ones;
    // clearing the enable flag makes it rebuild the table from the lists just assigned.
    sm_bSubTypesInitialised = true;
    sm_bEnableInitialised = false;
    sInitEnable();
}

void CSePa_MaskDescription::sRestoreSubTypes()
{
    sm_bSubTypesInitialised = false;
    sm_bEnableInitialised = false;
    sInitEnable();
}
