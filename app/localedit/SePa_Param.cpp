/*
 * Stores the painter's parameter records in the settings file and converts their relative values
 * to working ranges. A record's eType and uiIdx select its group, and a kind without a group is
 * neither written nor read. Mask records use one key list for both directions, so Save() and
 * Load() cannot drift apart. Load() resets the record first, and a key that is absent or
 * unreadable therefore leaves the default in place. The numbers are kept as relative values in the
 * file, and the accessors turn them into real ones on demand.
 */
#include "app/localedit/SePa_Param.h"

#include "helper/helper_math.h"
#include "engine/core/inifile.h"

#include <cstring>

// The index is padded to at least two digits: prefix "Mask", category "Texture" and index 3 give
// "Mask_Texture_03", while index 120 keeps all three digits. An index of -1, the largest unsigned
// value, selects the one group FALLBACK regardless of prefix and category.
QString SSePa_ParamBase::GroupName(const QString &prefix, const QString &category) const
{
    if (uiIdx == static_cast<unsigned int>(-1))
        return QStringLiteral("FALLBACK");
    return QStringLiteral("%1_%2_%3").arg(prefix, category).arg(uiIdx, 2, 10, QLatin1Char('0'));
}

// Builds the key prefix, such as "Type_Composite_03/", to which callers append the key name. It
// opens nothing in the file. For a type without a group it returns false and leaves *group
// untouched, so the result must be checked before use.
bool SSePa_ParamBase::OpenGroup(QString *group) const
{
    QString prefix;
    QString category;
    switch (eType) {
    case ePARAM_STANDARD_TYPE: prefix = QStringLiteral("Type"); category = QStringLiteral("Standard"); break;
    case ePARAM_COMPOSITE_TYPE: prefix = QStringLiteral("Type"); category = QStringLiteral("Composite"); break;
    case ePARAM_TEXTURE_TYPE: prefix = QStringLiteral("Type"); category = QStringLiteral("Texture"); break;
    case ePARAM_STANDARD_MASK: prefix = QStringLiteral("Mask"); category = QStringLiteral("Standard"); break;
    case ePARAM_COMPOSITE_MASK: prefix = QStringLiteral("Mask"); category = QStringLiteral("Composite"); break;
    case ePARAM_TEXTURE_MASK: prefix = QStringLiteral("Mask"); category = QStringLiteral("Texture"); break;
    case ePARAM_COMPOSITE_IMAGE: prefix = QStringLiteral("Image"); category = QStringLiteral("Composite"); break;
    default: return false;
    }
    *group = GroupName(prefix, category) + QLatin1Char('/');
    return true;
}

namespace {

void ReadBool(const CIniFile &ini, const QString &key, bool *value)
{
    // Accepts true, false, 1 and 0 in any letter case and with blanks around them. Other text,
    // such as "yes", changes nothing, so the caller's default survives.
    const QVariant v = ini.Value(key);
    if (!v.isValid())
        return;
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        *value = true;
    else if (text == QLatin1String("false") || text == QLatin1String("0"))
        *value = false;
}

void ReadInt(const CIniFile &ini, const QString &key, int *value)
{
    // An absent key becomes an empty string, which fails to convert just like "3.5" does, and
    // *value then keeps its content. No separate test for a missing key is needed.
    bool ok = false;
    const int v = ini.Value(key).toString().trimmed().toInt(&ok);
    if (ok)
        *value = v;
}

// Floats are written as their shortest decimal text, which reads back to the
// same bits; the Qt 4 variant form is read by the INI reader as its decimal
// text too.
void ReadFloat(const CIniFile &ini, const QString &key, float *value)
{
    // QString converts with the C locale whatever the system language is: "0.5" is read, while
    // "0,5" fails and leaves the default.
    bool ok = false;
    const float v = ini.Value(key).toString().trimmed().toFloat(&ok);
    if (ok)
        *value = v;
}

// Nine significant digits give back every float's bits.
void WriteFloat(CIniFile &ini, const QString &key, float value) { ini.SetValue(key, QString::number(value, 'g', 9)); }

} // namespace

void SSePa_BufferParam::Save(CIniFile &ini) const
{
    QString group;
    if (OpenGroup(&group))
        ini.SetValue(group + QStringLiteral("bOccupied"), bOccupied);
}

void SSePa_BufferParam::Load(const CIniFile &ini)
{
    // Resetting first keeps the previous occupied state from surviving when the key is missing.
    // The group is looked up afterwards, so eType and uiIdx must still be set at that point.
    Reset();
    QString group;
    if (OpenGroup(&group))
        ReadBool(ini, group + QStringLiteral("bOccupied"), &bOccupied);
}

// Leaves eType and uiIdx alone. They say which record this is, and Load() needs them right after
// the reset to find the group.
void SSePa_MaskParam::Reset()
{
    bActive = false;
    fIntensityRel = sDefaultIntensityRel();
    strCOM_ImagePath.clear();
    bCOM_Tiling = false;
    bCOM_AutoAspect = false;
    iCOM_OriginalWidth = 0;
    iCOM_OriginalHeight = 0;
    iTXT_TextureIdx = -1;
    SetParamDefaults();
}

// Restores only the adjustable values. The active flag, intensity, image path, tiling, original
// size and texture index stay as they are, so the settings can be reset without losing the chosen
// image or texture.
void SSePa_MaskParam::SetParamDefaults()
{
    fCOM_ZoomRel = sCOM_DefaultZoomRel();
    fCOM_ScrollHRel = sCOM_DefaultScrollHRel();
    fCOM_ScrollVRel = sCOM_DefaultScrollVRel();
    fCOM_LuminanceRel = sCOM_DefaultLuminanceRel();
    fCOM_AspectRel = sCOM_DefaultAspectRel();
    fTXT_ScaleRel = sTXT_DefaultScaleRel();
    fTXT_SpecularityRel = sTXT_DefaultSpecularityRel();
    fTXT_LuminanceRel = sTXT_DefaultLuminanceRel();
    fTXT_ImageStructureRel = sTXT_DefaultImageStructureRel();
    fTXT_DistortHRel = sTXT_DefaultDistortHRel();
    fTXT_DistortVRel = sTXT_DefaultDistortVRel();
    fTXT_ColorSourceRel = sTXT_DefaultColorSourceRel();
}

bool SSePa_MaskParam::AreParamModified(const SSePa_MaskParam &o) const
{
    // These are the twelve values that SetParamDefaults() sets, so a record can be compared with a
    // default one. Intensity, image and texture choice do not count as modifications. Both arrays
    // need the same order, and a new adjustable value has to be added to both and to
    // SetParamDefaults().
    const float mine[] = {fCOM_ZoomRel,  fCOM_ScrollHRel,     fCOM_ScrollVRel,     fCOM_LuminanceRel,
                          fCOM_AspectRel, fTXT_ScaleRel,      fTXT_SpecularityRel, fTXT_LuminanceRel,
                          fTXT_ImageStructureRel, fTXT_DistortHRel, fTXT_DistortVRel, fTXT_ColorSourceRel};
    const float theirs[] = {o.fCOM_ZoomRel,  o.fCOM_ScrollHRel,     o.fCOM_ScrollVRel,     o.fCOM_LuminanceRel,
                            o.fCOM_AspectRel, o.fTXT_ScaleRel,      o.fTXT_SpecularityRel, o.fTXT_LuminanceRel,
                            o.fTXT_ImageStructureRel, o.fTXT_DistortHRel, o.fTXT_DistortVRel, o.fTXT_ColorSourceRel};
    // The comparison is exact, without a tolerance; that works for untouched defaults because they
    // come from the same calculation. Written as a negated equality, it also reports a NaN as
    // modified.
    for (size_t i = 0; i < std::size(mine); ++i)
        if (!(mine[i] == theirs[i]))
            return true;
    return false;
}

// Generates a pair of functions for each value: one maps the relative field into MIN to MAX, the
// other gives the relative position of the default. For a range of -100 to 100 with default 0, the
// relative default is 0.5, and the accessor turns 0.5 back into 0. Since files hold the relative
// number, changing MIN or MAX changes what already saved settings mean.
#define SEPA_ACCESSOR(name, field, MIN, MAX, DEF, defaultName)                                                       \
    float SSePa_MaskParam::name() const { return Helper::MathLerp<float>(MIN, MAX, field); }                       \
    float SSePa_MaskParam::defaultName() { return Helper::MathPos<float>(MIN, MAX, DEF); }

// Each row has to pair a field with its own range constants. All of them are plain numbers to the
// compiler, so a mixed-up row would build without complaint.
SEPA_ACCESSOR(Intensity, fIntensityRel, fINTENSITY_MIN, fINTENSITY_MAX, fINTENSITY_DEF, sDefaultIntensityRel)
SEPA_ACCESSOR(COM_Zoom, fCOM_ZoomRel, fCOM_ZOOM_MIN, fCOM_ZOOM_MAX, fCOM_ZOOM_DEF, sCOM_DefaultZoomRel)
SEPA_ACCESSOR(COM_ScrollH, fCOM_ScrollHRel, fCOM_SCROLL_H_MIN, fCOM_SCROLL_H_MAX, fCOM_SCROLL_H_DEF,
              sCOM_DefaultScrollHRel)
SEPA_ACCESSOR(COM_ScrollV, fCOM_ScrollVRel, fCOM_SCROLL_V_MIN, fCOM_SCROLL_V_MAX, fCOM_SCROLL_V_DEF,
              sCOM_DefaultScrollVRel)
SEPA_ACCESSOR(COM_Luminance, fCOM_LuminanceRel, fCOM_LUMINANCE_MIN, fCOM_LUMINANCE_MAX, fCOM_LUMINANCE_DEF,
              sCOM_DefaultLuminanceRel)
SEPA_ACCESSOR(COM_Aspect, fCOM_AspectRel, fCOM_ASPECT_MIN, fCOM_ASPECT_MAX, fCOM_ASPECT_DEF, sCOM_DefaultAspectRel)
SEPA_ACCESSOR(TXT_Scale, fTXT_ScaleRel, fTXT_SCALE_MIN, fTXT_SCALE_MAX, fTXT_SCALE_DEF, sTXT_DefaultScaleRel)
SEPA_ACCESSOR(TXT_Specularity, fTXT_SpecularityRel, fTXT_SPECULARITY_MIN, fTXT_SPECULARITY_MAX, fTXT_SPECULARITY_DEF,
              sTXT_DefaultSpecularityRel)
SEPA_ACCESSOR(TXT_Luminance, fTXT_LuminanceRel, fTXT_LUMINANCE_MIN, fTXT_LUMINANCE_MAX, fTXT_LUMINANCE_DEF,
              sTXT_DefaultLuminanceRel)
SEPA_ACCESSOR(TXT_ImageStructure, fTXT_ImageStructureRel, fTXT_IMAGE_STRUCTURE_MIN, fTXT_IMAGE_STRUCTURE_MAX,
              fTXT_IMAGE_STRUCTURE_DEF, sTXT_DefaultImageStructureRel)
SEPA_ACCESSOR(TXT_DistortH, fTXT_DistortHRel, fTXT_DISTORT_H_MIN, fTXT_DISTORT_H_MAX, fTXT_DISTORT_H_DEF,
              sTXT_DefaultDistortHRel)
SEPA_ACCESSOR(TXT_DistortV, fTXT_DistortVRel, fTXT_DISTORT_V_MIN, fTXT_DISTORT_V_MAX, fTXT_DISTORT_V_DEF,
              sTXT_DefaultDistortVRel)
SEPA_ACCESSOR(TXT_ColorSource, fTXT_ColorSourceRel, fTXT_COLOR_SOURCE_MIN, fTXT_COLOR_SOURCE_MAX,
              fTXT_COLOR_SOURCE_DEF, sTXT_DefaultColorSourceRel)
#undef SEPA_ACCESSOR

namespace {

// The keys of a mask record's kind, in the order of the settings file, with
// the member each one fills; visit(key, member) for every one of them.
template <typename TParam, typename TVisit>
void ForEachKey(TParam &p, TVisit &&visit)
{
    // TParam is deduced as const when saving and as non-const when loading, which lets the same
    // list hand out members for reading or for writing. These two keys belong to every kind; a
    // standard record has no others.
    visit("bActive", p.bActive);
    visit("fIntensityRel", p.fIntensityRel);
    // Only the keys of the record's own kind are visited. The members of the other kinds are not
    // saved, and after a load they hold the values from Reset().
    if (p.eType == SSePa_ParamBase::ePARAM_COMPOSITE_TYPE) {
        visit("strCOM_ImagePath", p.strCOM_ImagePath);
        visit("bCOM_Tiling", p.bCOM_Tiling);
        visit("bCOM_AutoAspect", p.bCOM_AutoAspect);
        visit("iCOM_OriginalWidth", p.iCOM_OriginalWidth);
        visit("iCOM_OriginalHeight", p.iCOM_OriginalHeight);
        visit("fCOM_ZoomRel", p.fCOM_ZoomRel);
        visit("fCOM_ScrollHRel", p.fCOM_ScrollHRel);
        visit("fCOM_ScrollVRel", p.fCOM_ScrollVRel);
        visit("fCOM_LuminanceRel", p.fCOM_LuminanceRel);
        visit("fCOM_AspectRel", p.fCOM_AspectRel);
    }
    // A texture record skips the composite block above, so its file group holds the two common
    // keys and these eight.
    if (p.eType == SSePa_ParamBase::ePARAM_TEXTURE_TYPE) {
        visit("iTXT_TextureIdx", p.iTXT_TextureIdx);
        visit("fTXT_ScaleRel", p.fTXT_ScaleRel);
        visit("fTXT_SpecularityRel", p.fTXT_SpecularityRel);
        visit("fTXT_LuminanceRel", p.fTXT_LuminanceRel);
        visit("fTXT_ImageStructureRel", p.fTXT_ImageStructureRel);
        visit("fTXT_DistortHRel", p.fTXT_DistortHRel);
        visit("fTXT_DistortVRel", p.fTXT_DistortVRel);
        visit("fTXT_ColorSourceRel", p.fTXT_ColorSourceRel);
    }
}

// This is a range test on the enum, so it depends on the order of the enumerators: the composite
// type must lie between these two, and a new kind placed between them would be accepted as well.
bool IsMaskKind(SSePa_ParamBase::EType type)
{
    return type >= SSePa_ParamBase::ePARAM_STANDARD_TYPE && type <= SSePa_ParamBase::ePARAM_TEXTURE_TYPE;
}

// The overloads pick the file format from the member's type. Without the bool version a flag would
// be promoted to int and stored as a number, and floats take the detour through WriteFloat() to
// keep their nine digits.
void Write(CIniFile &ini, const QString &key, bool v) { ini.SetValue(key, v); }
void Write(CIniFile &ini, const QString &key, int v) { ini.SetValue(key, v); }
void Write(CIniFile &ini, const QString &key, float v) { WriteFloat(ini, key, v); }
void Write(CIniFile &ini, const QString &key, const QString &v) { ini.SetValue(key, v); }

// These take the member by reference, so the type must match exactly; a member of a new type needs
// both a Write and a Read overload before it can join the key list.
void Read(const CIniFile &ini, const QString &key, bool &v) { ReadBool(ini, key, &v); }
void Read(const CIniFile &ini, const QString &key, int &v) { ReadInt(ini, key, &v); }
void Read(const CIniFile &ini, const QString &key, float &v) { ReadFloat(ini, key, &v); }
void Read(const CIniFile &ini, const QString &key, QString &v)
{
    // Text is taken as it stands, without the trimming applied to numbers, because blanks can be
    // part of an image path. A missing key leaves the member unchanged.
    const QVariant value = ini.Value(key);
    if (value.isValid())
        v = value.toString();
}

} // namespace

void SSePa_MaskParam::Save(CIniFile &ini) const
{
    QString g;
    if (!IsMaskKind(eType) || !OpenGroup(&g))
        return;
    // Inside a const method the list yields const members, which the overloads of Write accept. A
    // texture record with index 7 writes its texture number under
    // "Type_Texture_07/iTXT_TextureIdx".
    ForEachKey(*this, [&](const char *key, const auto &member) { Write(ini, g + QLatin1String(key), member); });
}

void SSePa_MaskParam::Load(const CIniFile &ini)
{
    // The reset comes before the type check, so a record of an unsupported kind ends up with
    // defaults instead of its old values.
    Reset();
    QString g;
    if (!IsMaskKind(eType) || !OpenGroup(&g))
        return;
    // The non-const reference is what lets Read fill the members in place; each one that cannot be
    // read keeps its value from the reset.
    ForEachKey(*this, [&](const char *key, auto &member) { Read(ini, g + QLatin1String(key), member); });
}
