// The RAW adjust value set and its descriptor tables: every value's slot,
// name, group, range, default and smallest image side, the availability and
// activity rules, and a profile file written and read back.

#include "app/raw/rawmoduledesc.h"
#include "app/raw/rawmodulevaluecontainer.h"
#include "engine/core/inifile.h"
#include "model/rawmoduledata.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// One expected row for each float value. The numbers are literals and not taken from the
// descriptors, so a change in the descriptor tables shows up as a difference.
struct SFloatRow
{
    SRawModuleData::EValueFloat value;
    const char *name;
    // Counted in steps of four bytes from the start of m_RawAdjust.
    int slot;
    int group;
    int min;
    int max;
    // Given as a position between min and max, in the units the control shows, while the value set
    // itself stores relative values from 0 to 1.
    int def;
    // Equals (def - min) / (max - min). For the temperature that is (5700 - 1000) / (14500 - 1000)
    // = 4700 / 13500 = 0.348148.
    float relDefault;
    // The image side a picture must reach for the value to be active, with -1 for no such limit.
    // At 400 x 300 a value with 250 is active and one with 500 is not.
    int minImageSide;
    // False for the eight effect values of group 8. They keep their slot, name and descriptor but
    // are neither stored nor restored.
    bool available;
};

// The slots run from 0 to 66 and go on at 68, because slot 67 holds a switch. From there on a
// value's number cannot serve as its slot: number 75 is already out of range, yet slot 75 is in
// use.
const SFloatRow kFloatRows[] = {
    {SRawModuleData::eWHITEBALANCE_TEMPERATURE, "eWHITEBALANCE_TEMPERATURE", 0, 0, 1000, 14500, 5700, 0.348148f, -1, true},
    {SRawModuleData::eWHITEBALANCE_RED, "eWHITEBALANCE_RED", 1, 0, 0, 255, 255, 1.0f, -1, true},
    {SRawModuleData::eWHITEBALANCE_GREEN, "eWHITEBALANCE_GREEN", 2, 0, 0, 255, 255, 1.0f, -1, true},
    {SRawModuleData::eWHITEBALANCE_BLUE, "eWHITEBALANCE_BLUE", 3, 0, 0, 255, 255, 1.0f, -1, true},
    {SRawModuleData::eDENOISE_QUALITY, "eDENOISE_QUALITY", 4, 1, 1, 10, 3, 0.222222f, 10, true},
    {SRawModuleData::eDENOISE_NOISE, "eDENOISE_NOISE", 5, 1, 0, 1000, 0, 0.0f, 10, true},
    {SRawModuleData::eDENOISE_COLORCLOUDS, "eDENOISE_COLORCLOUDS", 6, 1, 0, 100, 0, 0.0f, 250, true},
    {SRawModuleData::eDENOISE_BANDING, "eDENOISE_BANDING", 7, 1, 0, 100, 0, 0.0f, 500, true},
    {SRawModuleData::eDENOISE_SMOOTH, "eDENOISE_SMOOTH", 8, 1, 0, 1000, 0, 0.0f, 50, true},
    {SRawModuleData::eDENOISE_HOTPIXEL, "eDENOISE_HOTPIXEL", 9, 1, 0, 1000, 0, 0.0f, -1, true},
    {SRawModuleData::eDENOISE_SHARPEN, "eDENOISE_SHARPEN", 10, 1, 0, 1000, 0, 0.0f, 10, true},
    {SRawModuleData::eCOLORBALANCE_CR, "eCOLORBALANCE_CR", 11, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_MG, "eCOLORBALANCE_MG", 12, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_YB, "eCOLORBALANCE_YB", 13, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_WHITE, "eCOLORBALANCE_WHITE", 14, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_WHITE_CR, "eCOLORBALANCE_WHITE_CR", 15, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_WHITE_MG, "eCOLORBALANCE_WHITE_MG", 16, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_WHITE_YB, "eCOLORBALANCE_WHITE_YB", 17, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_BLACK, "eCOLORBALANCE_BLACK", 18, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_BLACK_CR, "eCOLORBALANCE_BLACK_CR", 19, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_BLACK_MG, "eCOLORBALANCE_BLACK_MG", 20, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLORBALANCE_BLACK_YB, "eCOLORBALANCE_BLACK_YB", 21, 2, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_BRILLIANCE, "eEXPOSE_BRILLIANCE", 22, 3, 0, 100, 0, 0.0f, -1, true},
    {SRawModuleData::eEXPOSE_GAMMA, "eEXPOSE_GAMMA", 23, 3, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_DYN_BRIGHTNESS, "eEXPOSE_DYN_BRIGHTNESS", 24, 3, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_CONTRAST, "eEXPOSE_CONTRAST", 25, 3, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_SHADOWS, "eEXPOSE_SHADOWS", 26, 3, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_LIGHTS, "eEXPOSE_LIGHTS", 27, 3, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eEXPOSE_BLACKPOINT, "eEXPOSE_BLACKPOINT", 28, 3, 0, 50, 0, 0.0f, -1, true},
    {SRawModuleData::eEXPOSE_WHITEPOINT, "eEXPOSE_WHITEPOINT", 29, 3, 50, 100, 100, 1.0f, -1, true},
    {SRawModuleData::eDETAIL_CLARITY, "eDETAIL_CLARITY", 30, 4, -100, 300, 0, 0.25f, 500, true},
    {SRawModuleData::eDETAIL_CLARITY_SHADOWS, "eDETAIL_CLARITY_SHADOWS", 31, 4, 0, 200, 100, 0.5f, 500, true},
    {SRawModuleData::eDETAIL_CLARITY_MIDTONES, "eDETAIL_CLARITY_MIDTONES", 32, 4, 0, 200, 100, 0.5f, 500, true},
    {SRawModuleData::eDETAIL_CLARITY_LIGHTS, "eDETAIL_CLARITY_LIGHTS", 33, 4, 0, 200, 100, 0.5f, 500, true},
    {SRawModuleData::eDETAIL_MICRODETAIL, "eDETAIL_MICRODETAIL", 34, 4, -100, 300, 0, 0.25f, 50, true},
    {SRawModuleData::eDETAIL_MICRODETAIL_SHADOWS, "eDETAIL_MICRODETAIL_SHADOWS", 35, 4, 0, 200, 100, 0.5f, 50, true},
    {SRawModuleData::eDETAIL_MICRODETAIL_MIDTONES, "eDETAIL_MICRODETAIL_MIDTONES", 36, 4, 0, 200, 100, 0.5f, 50, true},
    {SRawModuleData::eDETAIL_MICRODETAIL_LIGHTS, "eDETAIL_MICRODETAIL_LIGHTS", 37, 4, 0, 200, 100, 0.5f, 50, true},
    {SRawModuleData::eCOLOR_CA_GREEN, "eCOLOR_CA_GREEN", 38, 5, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_CA_BLUE, "eCOLOR_CA_BLUE", 39, 5, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_CA_RED, "eCOLOR_CA_RED", 40, 5, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_ABERRATION, "eCOLOR_ABERRATION", 41, 5, 0, 100, 0, 0.0f, 30, true},
    {SRawModuleData::eCOLOR_DYNAMIC, "eCOLOR_DYNAMIC", 42, 5, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_INTENSITY, "eCOLOR_INTENSITY", 43, 5, -100, 300, 100, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_SHADOWS, "eCOLOR_SHADOWS", 44, 5, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eCOLOR_LIGHTS, "eCOLOR_LIGHTS", 45, 5, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_RED, "ePALETTE_RED", 46, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_ORANGE, "ePALETTE_ORANGE", 47, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_YELLOW, "ePALETTE_YELLOW", 48, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_GREEN, "ePALETTE_GREEN", 49, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_CYAN, "ePALETTE_CYAN", 50, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_BLUE, "ePALETTE_BLUE", 51, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_PURPLE, "ePALETTE_PURPLE", 52, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::ePALETTE_MAGENTA, "ePALETTE_MAGENTA", 53, 6, -100, 100, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_VIGNETTE, "eDISTORTION_VIGNETTE", 54, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_LENS, "eDISTORTION_LENS", 55, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_ROTATE, "eDISTORTION_ROTATE", 56, 7, -600, 600, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_VERTICAL, "eDISTORTION_VERTICAL", 57, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_HORIZONTAL, "eDISTORTION_HORIZONTAL", 58, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_ZOOM, "eDISTORTION_ZOOM", 59, 7, 500, 1500, 1000, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_TRAPEZH, "eDISTORTION_TRAPEZH", 60, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_TRAPEZV, "eDISTORTION_TRAPEZV", 61, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_STRETCHV, "eDISTORTION_STRETCHV", 62, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_STRETCHH, "eDISTORTION_STRETCHH", 63, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_ASPECT, "eDISTORTION_ASPECT", 64, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_SCROLLH, "eDISTORTION_SCROLLH", 65, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eDISTORTION_SCROLLV, "eDISTORTION_SCROLLV", 66, 7, -1000, 1000, 0, 0.5f, -1, true},
    {SRawModuleData::eFX_FOG, "eFX_FOG", 68, 8, 0, 100, 0, 0.0f, 250, false},
    {SRawModuleData::eFX_HIGHLIGHTS, "eFX_HIGHLIGHTS", 69, 8, 0, 100, 0, 0.0f, 20, false},
    {SRawModuleData::eFX_SEPIA, "eFX_SEPIA", 70, 8, 0, 100, 0, 0.0f, -1, false},
    {SRawModuleData::eFX_GRAIN, "eFX_GRAIN", 71, 8, 0, 100, 0, 0.0f, 20, false},
    {SRawModuleData::eFX_ND_TOP, "eFX_ND_TOP", 72, 8, -100, 100, 0, 0.5f, -1, false},
    {SRawModuleData::eFX_ND_BOTTOM, "eFX_ND_BOTTOM", 73, 8, -100, 100, 0, 0.5f, -1, false},
    {SRawModuleData::eFX_ND_LEFT, "eFX_ND_LEFT", 74, 8, -100, 100, 0, 0.5f, -1, false},
    {SRawModuleData::eFX_ND_RIGHT, "eFX_ND_RIGHT", 75, 8, -100, 100, 0, 0.5f, -1, false},
};

// Works out a slot from the byte distance to the start of the block, so one function serves both
// the float values and the switches. A distance of 268 bytes gives slot 67. The address must lie
// inside data.m_RawAdjust, which is why the float test asserts a non-null pointer first.
int SlotOf(const SRawModuleData &data, const void *address)
{
    const auto *base = reinterpret_cast<const std::byte *>(&data.m_RawAdjust);
    return static_cast<int>((reinterpret_cast<const std::byte *>(address) - base) / 4);
}

// The descriptor of a float value from whichever table holds it.
SRawModuleValueFloatDesc FloatDesc(const CRawModuleValueContainer &values, SRawModuleData::EValueFloat value)
{
    // The sliders hold all float values but red, green and blue, which are found in the spin boxes
    // searched next. The result is returned by value as the common float descriptor, so texts and
    // spacing of a slider are not part of it.
    for (int i = 0; i < values.SliderDescs().GetNum(); ++i)
        if (values.SliderDescs().Get(i).m_eValue == value)
            return values.SliderDescs().Get(i);
    for (int i = 0; i < values.SpinBoxDescs().GetNum(); ++i)
        if (values.SpinBoxDescs().Get(i).m_eValue == value)
            return values.SpinBoxDescs().Get(i);
    return {};
}

// The value container answers for a series of the given size while it lives.
class CActiveValues
{
public:
    explicit CActiveValues(QSize size)
    {
        // The callback captures this, so an object of this class must stay where it was built and
        // not be copied or moved. It has to be in place before SetSize(), which makes the
        // container ask for the size.
        m_Values.m_fnOpenImageSize = [this] { return m_Size; };
        SetSize(size);
        // Store() and Restore() consult this global pointer, so building the object is enough to
        // make them work in a test.
        g_pRawModuleValueActivity = &m_Values;
    }
    // The body runs before m_Values is destroyed, so the pointer never outlives the container. It
    // is set to null and not to a former value, which means that two of these objects must not be
    // nested.
    ~CActiveValues() { g_pRawModuleValueActivity = nullptr; }
    void SetSize(QSize size)
    {
        // The size is stored first because SetValuesActive() reads it through the callback. The
        // activity lists change only through that call, not through the new size alone.
        m_Size = size;
        m_Values.SetValuesActive();
    }
    CRawModuleValueContainer m_Values;

private:
    QSize m_Size;
};

TEST(RawModuleValues, EveryFloatValueHasItsSlotNameRangeDefaultAndSide)
{
    const CRawModuleValueContainer values;
    SRawModuleData data;
    // Guards against a row lost from the table, which the loop below could not notice.
    ASSERT_EQ(std::size(kFloatRows), 75u);
    for (const SFloatRow &row : kFloatRows) {
        SCOPED_TRACE(row.name);
        // An ASSERT, since SlotOf() would otherwise calculate with a null pointer.
        ASSERT_NE(data.GetValuePtr(row.value), nullptr);
        EXPECT_EQ(SlotOf(data, data.GetValuePtr(row.value)), row.slot);
        EXPECT_EQ(data.GetValueName(row.value), QLatin1String(row.name));
        const SRawModuleValueFloatDesc desc = FloatDesc(values, row.value);
        EXPECT_EQ(desc.m_eValue, row.value);
        EXPECT_EQ(desc.m_iGroup, row.group);
        EXPECT_EQ(desc.m_iMin, row.min);
        EXPECT_EQ(desc.m_iMax, row.max);
        EXPECT_EQ(desc.m_iDefault, row.def);
        // The table gives six decimals, so the comparison allows half a unit of the last one. For
        // the temperature 0.348148 stands for 0.34814815, a difference of about 1.5e-7.
        EXPECT_NEAR(desc.GetDefaultRel(), row.relDefault, 5e-7);
        EXPECT_EQ(desc.m_iMinImageSide, row.minImageSide);
        EXPECT_EQ(CRawModuleValueContainer::sIsValueAvailable(row.value), row.available);
        // A relative value written in reads back as the same position.
        data.SetValue(row.value, desc.GetDefaultRel());
        // The way from position to relative value and back must end where it began, otherwise a
        // control would move by a step when a stored profile is shown.
        EXPECT_EQ(desc.GetPos(data.GetValue(row.value)), row.def);
    }
}

TEST(RawModuleValues, SwitchesSitInSlots67And76)
{
    struct SBoolRow
    {
        SRawModuleData::EValueBool value;
        const char *name;
        int slot;
        int group;
        bool def;
        int spacing;
        const char *text;
    };
    const SBoolRow rows[] = {
        {SRawModuleData::eDISTORTION_AUTOFIT, "eDISTORTION_AUTOFIT", 67, 7, true, 20, "Automatisch einpassen"},
        {SRawModuleData::ePANORAMA_MODE, "ePANORAMA_MODE", 76, 9, false, 15, "360-Grad Panorama-Modus"},
    };
    const CRawModuleValueContainer values;
    SRawModuleData data;
    // The row number is also the index of the check box descriptor, so the order of the two rows
    // is part of what is tested.
    for (int i = 0; i < 2; ++i) {
        const SBoolRow &row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SlotOf(data, data.GetValuePtr(row.value)), row.slot);
        EXPECT_EQ(data.GetValueName(row.value), QLatin1String(row.name));
        const SRawModuleCheckBoxDesc &desc = values.CheckBoxDescs().Get(i);
        EXPECT_EQ(desc.m_eValue, row.value);
        EXPECT_EQ(desc.m_iGroup, row.group);
        EXPECT_EQ(desc.m_bDefault, row.def);
        EXPECT_EQ(desc.m_iSpacing, row.spacing);
        EXPECT_EQ(desc.m_strText, QString::fromUtf8(row.text));
        EXPECT_TRUE(CRawModuleValueContainer::sIsValueAvailable(row.value));
        data.SetValue(row.value, true);
        // A switch that is on is kept as the number 1 in its slot.
        EXPECT_EQ(*data.GetValuePtr(row.value), 1);
        EXPECT_TRUE(data.GetValue(row.value));
    }
    // Slots 0 to 76 make 77 entries of four bytes, 77 * 4 = 308. The panorama switch fills the
    // last one, at byte 304.
    EXPECT_EQ(sizeof(MP_RAWADJUST_DATA), 308u);
}

TEST(RawModuleValues, UnknownNumbersHaveNoSlotAndNoName)
{
    SRawModuleData data;
    // The numbers next to the valid ranges: 75 float values end at 74, and two switches end at 1.
    const auto f75 = static_cast<SRawModuleData::EValueFloat>(75);
    const auto fm1 = static_cast<SRawModuleData::EValueFloat>(-1);
    const auto b2 = static_cast<SRawModuleData::EValueBool>(2);
    EXPECT_EQ(data.GetValuePtr(f75), nullptr);
    EXPECT_EQ(data.GetValuePtr(fm1), nullptr);
    EXPECT_EQ(data.GetValuePtr(b2), nullptr);
    EXPECT_EQ(data.GetValueName(f75), QStringLiteral("___UNKNOWN___"));
    EXPECT_EQ(data.GetValueName(b2), QStringLiteral("___UNKNOWN___"));
    // The copy is compared byte by byte at the end, which proves that writing to an unknown number
    // is ignored and does not land in a neighbouring slot.
    const SRawModuleData before = data;
    data.SetValue(f75, 0.7f);
    data.SetValue(b2, true);
    // Reading an unknown number gives zero or false and does not fail.
    EXPECT_EQ(data.GetValue(f75), 0.0f);
    EXPECT_FALSE(data.GetValue(b2));
    EXPECT_EQ(std::memcmp(&before.m_RawAdjust, &data.m_RawAdjust, sizeof data.m_RawAdjust), 0);
}

TEST(RawModuleValues, ValuesAreClampedOnEveryReadAndWrite)
{
    SRawModuleData data;
    data.SetValue(SRawModuleData::eEXPOSE_CONTRAST, 1.7f);
    // Looks at the slot through its pointer and not through GetValue(), so the clamping seen here
    // was done by the write.
    EXPECT_EQ(*data.GetValuePtr(SRawModuleData::eEXPOSE_CONTRAST), 1.0f);
    data.SetValue(SRawModuleData::eEXPOSE_CONTRAST, -0.2f);
    EXPECT_EQ(*data.GetValuePtr(SRawModuleData::eEXPOSE_CONTRAST), 0.0f);
    // Puts 2.0 into the slot past SetValue(), which leaves the clamping to GetValue().
    data.m_RawAdjust.fValues0[SRawModuleData::eEXPOSE_GAMMA] = 2.0f;
    EXPECT_EQ(data.GetValue(SRawModuleData::eEXPOSE_GAMMA), 1.0f);
}

TEST(RawModuleValues, EqualityAllowsTheFloatTolerance)
{
    struct SCase
    {
        float difference;
        bool equal;
    };
    // A difference of one millionth still counts as equal, two millionths do not. Floats just
    // above 0.5 lie about 6e-8 apart, so both differences survive the addition.
    for (const SCase k : {SCase{0.0f, true}, SCase{1.0e-6f, true}, SCase{2.0e-6f, false}}) {
        SCOPED_TRACE(k.difference);
        SRawModuleData a;
        SRawModuleData b;
        a.SetValue(SRawModuleData::eCOLOR_DYNAMIC, 0.5f);
        b.SetValue(SRawModuleData::eCOLOR_DYNAMIC, 0.5f + k.difference);
        // Name, hash and version are made to differ in every case, also in those expected to be
        // equal, because the comparison looks at the settings alone.
        b.m_strName = QStringLiteral("other");
        b.m_strHash = QStringLiteral("hash");
        b.m_iVersionMajor = 7;
        EXPECT_EQ(a.AreSettingsEqual(b), k.equal);
    }
    SRawModuleData a;
    SRawModuleData b;
    // Both sets are otherwise fresh, so a single switch is enough to make them unequal.
    b.SetValue(SRawModuleData::ePANORAMA_MODE, true);
    EXPECT_FALSE(a.AreSettingsEqual(b));
}

TEST(RawModuleValues, CopyTakesTheSlotsAndKeepsNameHashAndVersion)
{
    SRawModuleData source;
    source.SetValue(SRawModuleData::eFX_ND_RIGHT, 0.25f);
    source.SetValue(SRawModuleData::eDISTORTION_AUTOFIT, true);
    source.m_strName = QStringLiteral("Canon EOS 5D - ISO 400");
    SRawModuleData target;
    target.m_strHash = QStringLiteral("kept");
    target.m_iVersionMinor = 3;
    // Only the settings are taken over. The source's name must not arrive: the target keeps the
    // empty name it was created with, along with its own hash and minor version.
    target.CopySettings(source);
    EXPECT_TRUE(target.AreSettingsEqual(source));
    EXPECT_EQ(target.m_strName, QStringLiteral("___EMPTY___"));
    EXPECT_EQ(target.m_strHash, QStringLiteral("kept"));
    EXPECT_EQ(target.m_iVersionMinor, 3);
}

TEST(RawModuleValues, ClearedSetIsZeroVersionOneAndInvalid)
{
    SRawModuleData data;
    data.SetValue(SRawModuleData::eWHITEBALANCE_TEMPERATURE, 0.7f);
    data.SetValue(SRawModuleData::eDISTORTION_AUTOFIT, true);
    data.Clr();
    // Clearing gives relative zero and not the defaults of the descriptors. For the temperature
    // that would be position 1000, where its default is 5700.
    for (int i = 0; i < SRawModuleData::iNUM_FLOAT_VALUES; ++i)
        EXPECT_EQ(data.GetValue(static_cast<SRawModuleData::EValueFloat>(i)), 0.0f);
    EXPECT_FALSE(data.GetValue(SRawModuleData::eDISTORTION_AUTOFIT));
    EXPECT_FALSE(data.GetValue(SRawModuleData::ePANORAMA_MODE));
    EXPECT_EQ(data.m_iVersionMajor, 1);
    EXPECT_EQ(data.m_iVersionMinor, 0);
    // IsValid() reports the reason for a refusal on standard output. Google Test allows one
    // capture at a time, so each one has to be fetched before the next begins.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(data.IsValid(QStringLiteral("___EMPTY___")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "strName isn't valid: ___EMPTY___\n");
}

TEST(RawModuleValues, ValidityTestsNameThenHashThenMajorVersion)
{
    struct SCase
    {
        const char *name;
        const char *hash;
        int major;
        bool valid;
        const char *line;
    };
    // The first row fails all three tests and must report the name only; the following rows pass
    // one test more each. This fixes the order name, hash, major version, and that the first
    // failure ends the check. A major version of 0 or below is refused, 1 is accepted.
    const SCase cases[] = {
        {"___EMPTY___", "other", 0, false, "strName isn't valid: ___EMPTY___\n"},
        {"Cam", "other", 0, false, "strHash isn't valid: other\n"},
        {"Cam", "ABC", 1, false, "strHash isn't valid: ABC\n"}, // case-sensitive
        {"Cam", "abc", 0, false, "iVersionMajor isn't valid: 0\n"},
        {"Cam", "abc", -3, false, "iVersionMajor isn't valid: -3\n"},
        {"Cam", "abc", 1, true, ""},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.line);
        SRawModuleData data;
        data.m_strName = QString::fromUtf8(k.name);
        data.m_strHash = QString::fromUtf8(k.hash);
        data.m_iVersionMajor = k.major;
        testing::internal::CaptureStdout();
        EXPECT_EQ(data.IsValid(QStringLiteral("abc")), k.valid);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.line);
    }
}

TEST(RawModuleValues, StoreWritesActiveValuesOnlyAndKeepsOthersInTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Canon EOS 5D - ISO 400.prf"));
    {
        // An older profile, stored with a large picture open.
        CIniFile older;
        older.SetValue(QStringLiteral("Param/eDENOISE_BANDING"), 0.75f);
        older.SetValue(QStringLiteral("Param/eFX_SEPIA"), 0.5f);
        ASSERT_TRUE(older.Write(path));
    }
    // With 400 x 300 open the banding value is not active, since it needs an image side of 500.
    // The contrast has no limit and is active.
    CActiveValues active({400, 300});
    SRawModuleData data;
    data.m_strName = QStringLiteral("Canon EOS 5D - ISO 400");
    data.m_strHash = QStringLiteral("abc");
    // Must not reach the file, where 0.75 is to remain. All the banding numbers in this test
    // differ, so each result shows where it came from.
    data.SetValue(SRawModuleData::eDENOISE_BANDING, 0.1f);
    data.SetValue(SRawModuleData::eEXPOSE_CONTRAST, 0.625f);
    data.SetValue(SRawModuleData::eDISTORTION_AUTOFIT, true);
    // The grain belongs to the effect values, which are not available at any image size, so its
    // key must not appear.
    data.SetValue(SRawModuleData::eFX_GRAIN, 0.3f);
    CIniFile file;
    // The existing file is read before Store() puts the active values over it. This order keeps
    // the keys Store() skips: starting from an empty CIniFile, the write below would drop the
    // 0.75.
    ASSERT_TRUE(file.Read(path));
    testing::internal::CaptureStdout();
    data.Store(file, path);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("SRawModuleData::Store() -> File: " + path.toStdString()), std::string::npos);
    EXPECT_NE(lines.find("  SRawModuleData::WriteToSettings() -> Skipping unused value 'eDENOISE_BANDING'."),
              std::string::npos);
    ASSERT_TRUE(file.Write(path));

    CIniFile back;
    ASSERT_TRUE(back.Read(path));
    // The older banding value has survived, not the 0.1 of the stored set.
    EXPECT_FLOAT_EQ(back.Value(QStringLiteral("Param/eDENOISE_BANDING")).toFloat(), 0.75f);
    EXPECT_FLOAT_EQ(back.Value(QStringLiteral("Param/eEXPOSE_CONTRAST")).toFloat(), 0.625f);
    // A switch is written as the word "true", although its slot holds the number 1.
    EXPECT_EQ(back.Value(QStringLiteral("Param/eDISTORTION_AUTOFIT")).toString(), QStringLiteral("true"));
    EXPECT_EQ(back.Value(QStringLiteral("Header/iVersionMajor")).toInt(), 1);
    EXPECT_EQ(back.Value(QStringLiteral("Header/strName")).toString(), data.m_strName);
    for (int i = SRawModuleData::eFX_FOG; i <= SRawModuleData::eFX_ND_RIGHT; ++i) {
        const QString key = QStringLiteral("Param/") + data.GetValueName(static_cast<SRawModuleData::EValueFloat>(i));
        // The sepia key was the older file's; none is ever written.
        EXPECT_EQ(back.Contains(key), i == SRawModuleData::eFX_SEPIA) << key.toStdString();
    }

    // Read back with the same small picture: the banding value is not
    // used, the effect values take the defaults even where the file has
    // them.
    SRawModuleData defaults;
    // A third banding number besides the file's 0.75 and the set's 0.1, so that 0.2 after
    // Restore() can only be the default.
    defaults.SetValue(SRawModuleData::eDENOISE_BANDING, 0.2f);
    defaults.SetValue(SRawModuleData::eFX_SEPIA, 0.0f);
    // The stored set never had a temperature, so its 0 went into the file. Restoring must give
    // that 0: for an active value a key in the file wins over the default.
    defaults.SetValue(SRawModuleData::eWHITEBALANCE_TEMPERATURE, 0.348148f);
    SRawModuleData restored;
    // The output is captured only to keep it out of the test log.
    testing::internal::CaptureStdout();
    restored.Restore(back, path, defaults);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(restored.GetValue(SRawModuleData::eDENOISE_BANDING), 0.2f);
    // The file still holds 0.5 under the sepia key, but a value that is not available takes the
    // default.
    EXPECT_EQ(restored.GetValue(SRawModuleData::eFX_SEPIA), 0.0f);
    EXPECT_FLOAT_EQ(restored.GetValue(SRawModuleData::eEXPOSE_CONTRAST), 0.625f);
    EXPECT_EQ(restored.GetValue(SRawModuleData::eWHITEBALANCE_TEMPERATURE), 0.0f); // as stored
    EXPECT_TRUE(restored.GetValue(SRawModuleData::eDISTORTION_AUTOFIT));
    // Name, hash and major version came back from the file's header, as Restore() and the check
    // with the same hash show.
    EXPECT_TRUE(restored.IsValid(QStringLiteral("abc")));

    // The next large picture reads the older banding value again.
    active.SetSize({4000, 3000});
    restored.Restore(back, path, defaults);
    EXPECT_FLOAT_EQ(restored.GetValue(SRawModuleData::eDENOISE_BANDING), 0.75f);
}

TEST(RawModuleValues, RestoreOfAFileWithoutKeysGivesDefaultsAndAnInvalidHeader)
{
    QTemporaryDir folder;
    // Nothing is ever written under this path; Restore() takes its values from the CIniFile
    // object.
    const QString path = folder.filePath(QStringLiteral("empty.prf"));
    CIniFile file;
    // Two kinds of bad content with different outcomes: text that is no number gives the default
    // 0.5, while the number 3.5 is accepted and clamped to 1.0.
    file.SetValue(QStringLiteral("Param/eEXPOSE_GAMMA"), QStringLiteral("garbage"));
    file.SetValue(QStringLiteral("Param/eEXPOSE_LIGHTS"), 3.5f);
    CActiveValues active({4000, 3000});
    SRawModuleData defaults;
    defaults.SetValue(SRawModuleData::eEXPOSE_GAMMA, 0.5f);
    SRawModuleData restored;
    restored.Restore(file, path, defaults);
    EXPECT_EQ(restored.GetValue(SRawModuleData::eEXPOSE_GAMMA), 0.5f);
    EXPECT_EQ(restored.GetValue(SRawModuleData::eEXPOSE_LIGHTS), 1.0f);
    // A header without a version counts as major version 0, unlike a fresh set, which starts at 1.
    // Together with the empty name this makes a file without a header invalid.
    EXPECT_EQ(restored.m_iVersionMajor, 0);
    EXPECT_EQ(restored.m_strName, QStringLiteral("___EMPTY___"));
    EXPECT_FALSE(restored.IsValid(QStringLiteral("abc")));
}

TEST(RawModuleValues, WithoutAValueContainerNothingIsWrittenOrRead)
{
    // Set here explicitly, so the result does not depend on which test ran before.
    g_pRawModuleValueActivity = nullptr;
    SRawModuleData data;
    data.SetValue(SRawModuleData::eEXPOSE_CONTRAST, 0.9f);
    CIniFile file;
    data.WriteToSettings(SRawModuleData::eEXPOSE_CONTRAST, file);
    EXPECT_TRUE(file.Keys().isEmpty());
    file.SetValue(QStringLiteral("Param/eEXPOSE_CONTRAST"), 0.1f);
    // The value stays at 0.9: neither the file's 0.1 nor the zero of the passed defaults is taken.
    // Without the pointer a set is left as it was, and so is the file.
    data.ReadFromSettings(SRawModuleData::eEXPOSE_CONTRAST, file, SRawModuleData());
    EXPECT_FLOAT_EQ(data.GetValue(SRawModuleData::eEXPOSE_CONTRAST), 0.9f);
}

TEST(RawModuleAvailability, SixtySevenValuesBothSwitchesAndNineGroups)
{
    // The lists of available values are static and shared, and constructing a container marks the
    // entries. Two containers are made to show that the counts do not double.
    const CRawModuleValueContainer first;
    const CRawModuleValueContainer second; // marking again adds nothing
    // The 75 float values less the eight effect values.
    EXPECT_EQ(CRawModuleValueContainer::sDBG_GetNumberOfAvailableFloatValues(), 67);
    EXPECT_EQ(CRawModuleValueContainer::sDBG_GetNumberOfAvailableBoolValues(), 2);
    EXPECT_EQ(CRawModuleValueContainer::sDBG_GetNumberOfAvailableGroups(), 9);
    // Group 8 is absent because none of its values is available, so the numbers jump from 7 to 9.
    EXPECT_EQ(CRawModuleValueContainer::vAVAILABLE_GROUPS, (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_FALSE(CRawModuleValueContainer::sIsGroupAvailable(8));
    // Sliders first (0, 4..66), then the three spin boxes.
    EXPECT_EQ(CRawModuleValueContainer::vAVAILABLE_FLOAT_VALUES.first(), SRawModuleData::eWHITEBALANCE_TEMPERATURE);
    EXPECT_EQ(CRawModuleValueContainer::vAVAILABLE_FLOAT_VALUES.at(1), SRawModuleData::eDENOISE_QUALITY);
    // The 67 available values are 64 sliders at 0 to 63 and then the colour spin boxes, so the
    // part from index 64 on holds exactly those three.
    EXPECT_EQ(CRawModuleValueContainer::vAVAILABLE_FLOAT_VALUES.mid(64),
              (QVector<SRawModuleData::EValueFloat>{SRawModuleData::eWHITEBALANCE_RED,
                                                    SRawModuleData::eWHITEBALANCE_GREEN,
                                                    SRawModuleData::eWHITEBALANCE_BLUE}));
}

TEST(RawModuleAvailability, GroupNames)
{
    // The position in this list is the group number. Group 8 has a name although it is not
    // available. The umlauts are why the comparison goes through fromUtf8().
    const char *const names[] = {"Weißabgleich", "Entrauschen / Schärfen", "Farbbalance", "Belichtung", "Detail",
                                 "Farbe", "Palette", "Verzeichnung", "FX", "Allgemein"};
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(CRawModuleValueContainer::sGetGroupName(g), QString::fromUtf8(names[g]));
    EXPECT_EQ(CRawModuleValueContainer::sGetGroupName(-1), QStringLiteral("___UNKNOWN___"));
    EXPECT_EQ(CRawModuleValueContainer::sGetGroupName(10), QStringLiteral("___UNKNOWN___"));
}

TEST(RawModuleActivity, ImageSizeDecidesWhichValuesAndGroupsAreActive)
{
    using V = SRawModuleData;
    struct SCase
    {
        QSize size;
        std::vector<V::EValueFloat> active;
        std::vector<V::EValueFloat> inactive;
        std::vector<int> activeGroups;
        std::vector<int> inactiveGroups;
    };
    // The values listed are samples chosen around the limits. At 400 x 300 group 4 is active
    // through the micro detail values (50) although the clarity values (500) are not; at 40 x 30
    // it has no active value left. At 8 x 8 group 1 lives on through the hot pixel value alone,
    // which has no limit. The last size is a default QSize, -1 x -1, and leaves just the values
    // without a limit.
    const SCase cases[] = {
        {{400, 300},
         {V::eDENOISE_COLORCLOUDS, V::eDETAIL_MICRODETAIL, V::eDETAIL_MICRODETAIL_LIGHTS, V::eCOLOR_ABERRATION},
         {V::eDENOISE_BANDING, V::eDETAIL_CLARITY, V::eDETAIL_CLARITY_SHADOWS, V::eDETAIL_CLARITY_MIDTONES,
          V::eDETAIL_CLARITY_LIGHTS, V::eFX_FOG, V::eFX_SEPIA},
         {4},
         {8}},
        {{40, 30},
         {V::eCOLOR_ABERRATION, V::eDENOISE_QUALITY},
         {V::eDETAIL_MICRODETAIL, V::eDETAIL_CLARITY, V::eDENOISE_SMOOTH},
         {1, 5},
         {4, 8}},
        {{8, 8},
         {V::eDENOISE_HOTPIXEL, V::eWHITEBALANCE_RED, V::eEXPOSE_CONTRAST},
         {V::eDENOISE_QUALITY, V::eDENOISE_NOISE, V::eDENOISE_SHARPEN, V::eCOLOR_ABERRATION},
         {0, 1, 2, 3, 5, 6, 7, 9},
         {4, 8}},
        {{}, {V::eDENOISE_HOTPIXEL}, {V::eDENOISE_QUALITY}, {1}, {4}},
    };
    // A large picture first: the small one's opening replaces its lists.
    CActiveValues active({6000, 4000});
    // At this size no limit applies, so the active counts equal the available ones.
    EXPECT_EQ(active.m_Values.DBG_GetNumberOfActiveFloatValues(), 67);
    EXPECT_EQ(active.m_Values.DBG_GetNumberOfActiveBoolValues(), 2);
    EXPECT_EQ(active.m_Values.DBG_GetNumberOfActiveGroups(), 9);
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.size.width());
        // The same container is used for all sizes, so entries left over from the size before
        // would show up in the inactive lists.
        active.SetSize(k.size);
        for (V::EValueFloat v : k.active)
            EXPECT_TRUE(active.m_Values.IsValueActive(v)) << v;
        for (V::EValueFloat v : k.inactive)
            EXPECT_FALSE(active.m_Values.IsValueActive(v)) << v;
        for (int g : k.activeGroups)
            EXPECT_TRUE(active.m_Values.IsGroupActive(g)) << g;
        for (int g : k.inactiveGroups)
            EXPECT_FALSE(active.m_Values.IsGroupActive(g)) << g;
        // The automatic fit is active at each tested size, even without a valid one.
        EXPECT_TRUE(active.m_Values.IsValueActive(V::eDISTORTION_AUTOFIT));
    }
}

TEST(RawModuleDescriptors, OutOfRangeIndexesGiveTheInvalidDescriptor)
{
    const CRawModuleValueContainer values;
    // Together 75, one descriptor for each float value.
    EXPECT_EQ(values.SliderDescs().GetNum(), 72);
    EXPECT_EQ(values.SpinBoxDescs().GetNum(), 3);
    EXPECT_EQ(values.CheckBoxDescs().GetNum(), 2);
    // The index before the first slider and the one after the last. Both give a descriptor that
    // can be read without a test beforehand; its value and group are -1, because 0 would be a real
    // value and a real group.
    for (int index : {-1, 72}) {
        const SRawModuleSliderDesc &desc = values.SliderDescs().Get(index);
        EXPECT_EQ(int(desc.m_eValue), -1);
        EXPECT_EQ(desc.m_iGroup, -1);
        EXPECT_EQ(desc.m_iMinImageSide, -1);
        EXPECT_EQ(desc.m_iMin, 0);
        EXPECT_EQ(desc.m_iMax, 0);
        EXPECT_EQ(desc.m_iDefault, 0);
        // Minimum and maximum are both 0 here, and the relative default must be 0 without a
        // division by the empty range.
        EXPECT_EQ(desc.GetDefaultRel(), 0.0f);
        EXPECT_EQ(desc.m_iSpacing, 0);
        EXPECT_TRUE(desc.m_strName.isEmpty() && desc.m_strWeak.isEmpty() && desc.m_strStrong.isEmpty() &&
                    desc.m_strUnit.isEmpty() && desc.m_strGradient.isEmpty() && desc.m_strToolTip.isEmpty());
    }
    EXPECT_EQ(int(values.SpinBoxDescs().Get(3).m_eValue), -1);
    EXPECT_FALSE(values.CheckBoxDescs().Get(2).m_bDefault);
    EXPECT_TRUE(values.CheckBoxDescs().Get(-1).m_strText.isEmpty());
}

TEST(RawModuleDescriptors, PositionsAndRelativeValues)
{
    struct SCase
    {
        int min;
        int max;
        float rel;
        int pos;
    };
    // Results are rounded and held within the range. 0.348148 * 13500 + 1000 = 5699.998 must
    // become 5700, and 0.25 * 9 + 1 = 3.25 becomes 3. The relative values 1.5 and -0.5 end at the
    // two limits of 0..100.
    const SCase toPos[] = {{-100, 100, 0.5f, 0}, {1000, 14500, 0.348148f, 5700}, {1, 10, 0.25f, 3},
                           {-100, 300, 0.25f, 0}, {0, 100, 1.5f, 100}, {0, 100, -0.5f, 0}};
    for (const SCase &k : toPos) {
        const SRawModuleValueFloatDesc desc({}, k.min, k.max, 0);
        EXPECT_EQ(desc.GetPos(k.rel), k.pos) << k.min << ".." << k.max << " " << k.rel;
    }
    const SRawModuleValueFloatDesc range({}, 0, 100, 0);
    EXPECT_EQ(range.GetRel(-20), 0.0f);
    EXPECT_EQ(range.GetRel(140), 1.0f);
    // An empty range (5 to 5) and a reversed one (9 to 3) both give 0, so no caller meets a
    // division by zero or a negative share.
    EXPECT_EQ(SRawModuleValueFloatDesc({}, 5, 5, 5).GetRel(5), 0.0f);
    EXPECT_EQ(SRawModuleValueFloatDesc({}, 9, 3, 5).GetDefaultRel(), 0.0f);
    EXPECT_NEAR(SRawModuleValueFloatDesc({}, 1, 10, 3).GetDefaultRel(), 0.222222f, 5e-7);
}

TEST(RawModuleDescriptors, AddingPastTheInnerRoomKeepsEveryEntryInOrder)
{
    CRawModuleDescContainer<SRawModuleCheckBoxDesc> container;
    EXPECT_EQ(container.Capacity(), 256);
    // Entry 257 is the first that no longer fits into the 256 places and makes the capacity double
    // to 512. The spacing carries the running number, so the loop below can tell each entry and
    // prove that growing kept them all in order.
    for (int i = 0; i < 257; ++i)
        container.Add(SRawModuleCheckBoxDesc({SRawModuleData::ePANORAMA_MODE, 9, i}, false, i, QString(), QString()),
                      false);
    EXPECT_EQ(container.GetNum(), 257);
    EXPECT_EQ(container.Capacity(), 512);
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(container.Get(i).m_iSpacing, i);
}

TEST(RawModuleDescriptors, SliderRowsKeepTheirOrderTextsAndLooks)
{
    const CRawModuleValueContainer values;
    const auto &sliders = values.SliderDescs();
    struct SCase
    {
        int entry;
        SRawModuleData::EValueFloat value;
        int spacing;
        const char *name;
        const char *weak;
        const char *strong;
        const char *unit;
        const char *tooltip;
        // Null means that the gradient is not compared for this row, not that it is expected to be
        // empty.
        const char *gradient;
    };
    // A slider's entry is mostly its value number less three, as the three colours are no sliders:
    // the rotation is value 56 and entry 53. The trapezoid and stretch pairs are swapped against
    // their slots, which is why both of each pair are listed. The blanks at the end of some texts
    // are part of the expected text.
    const SCase cases[] = {
        {0, SRawModuleData::eWHITEBALANCE_TEMPERATURE, 0, "Temperatur", "kalt", "warm", "K",
         "tooltip Raw Adjust Window Weißabgleich Temperatur",
         "stop:0 #a0d0f0, stop:0.16 #a0d0ff, stop:0.33 #ffffff, stop:0.67 #ffc090, stop:1 #e04002"},
        {1, SRawModuleData::eDENOISE_QUALITY, 0, "Qualität", "gering", "hoch ", "",
         "tooltip Raw Adjust Window EntrauschenSchärfen Qualität", "stop:0 #1f9f1f, stop:0.5 #9f9f1f, stop:1 #9f1f1f"},
        {2, SRawModuleData::eDENOISE_NOISE, 15, "Entrauschen", "niedrig", "hoch", "\u2030",
         "tooltip Raw Adjust Window EntrauschenSchärfen Entrauschen", nullptr},
        {31, SRawModuleData::eDETAIL_MICRODETAIL, 20, "Mikrodetails", "gering", "hoch", "%",
         "tooltip Raw Adjust Window Detail Mikrodetails", nullptr},
        {53, SRawModuleData::eDISTORTION_ROTATE, 0, "Drehung", "links", "rechts", "'",
         "tooltip Raw Adjust Window Verzeichnung Drehung", "stop:0 #7f7f7f, stop:0.5 #ffffff, stop:1 #7f7f7f"},
        {57, SRawModuleData::eDISTORTION_TRAPEZV, 15, "Trapez L-R", "links", "rechts", "\u2030",
         "tooltip Raw Adjust Window Verzeichnung Trapez Vertikal", nullptr},
        {58, SRawModuleData::eDISTORTION_TRAPEZH, 0, "Trapez O-U", "oben", "unten", "\u2030",
         "tooltip Raw Adjust Window Verzeichnung Trapez Horizontal", nullptr},
        {59, SRawModuleData::eDISTORTION_STRETCHH, 0, "Strecken L-R", "links", "rechts", "\u2030",
         "tooltip Raw Adjust Window Verzeichnung Strecken Horizontal", "stop:0 #2f2f2f, stop:1 #dfdfdf"},
        {60, SRawModuleData::eDISTORTION_STRETCHV, 0, "Strecken O-U", "oben", "unten", "\u2030",
         "tooltip Raw Adjust Window Verzeichnung Strecken Vertikal", nullptr},
        {62, SRawModuleData::eDISTORTION_SCROLLH, 15, "Verschiebung L-R", "links", "rechts ", "\u2030",
         "tooltip Raw Adjust Window Verzeichnung Verschiebung L-R", nullptr},
        {71, SRawModuleData::eFX_ND_RIGHT, 0, "Verlauf rechts", "dunkel", "hell", "%",
         "tooltip Raw Adjust Window FX Verlauf Rechts", "stop:0 #1f1f1f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.entry);
        const SRawModuleSliderDesc &desc = sliders.Get(k.entry);
        EXPECT_EQ(desc.m_eValue, k.value);
        EXPECT_EQ(desc.m_iSpacing, k.spacing);
        EXPECT_EQ(desc.m_strName, QString::fromUtf8(k.name));
        EXPECT_EQ(desc.m_strWeak, QString::fromUtf8(k.weak));
        EXPECT_EQ(desc.m_strStrong, QString::fromUtf8(k.strong));
        EXPECT_EQ(desc.m_strUnit, QString::fromUtf8(k.unit));
        EXPECT_EQ(desc.m_strToolTip, QString::fromUtf8(k.tooltip));
        if (k.gradient) {
            EXPECT_EQ(desc.m_strGradient, QString::fromUtf8(k.gradient));
        }
    }
    // Compares with a character built from its code, so the per mille sign is checked apart from
    // the encoding of the literals above.
    EXPECT_EQ(sliders.Get(2).m_strUnit, QString(QChar(0x2030)));
    // Every row but the three colour spin boxes, each value once.
    QVector<int> seen;
    for (int i = 0; i < sliders.GetNum(); ++i) {
        EXPECT_FALSE(seen.contains(int(sliders.Get(i).m_eValue)));
        seen.append(int(sliders.Get(i).m_eValue));
        // The eight effect sliders stand last, at entries 64 to 71, and are the ones not
        // available.
        EXPECT_EQ(CRawModuleValueContainer::sIsValueAvailable(sliders.Get(i).m_eValue), i < 64) << i;
    }
    const auto &spins = values.SpinBoxDescs();
    const char *const colours[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        // The spin boxes follow the value numbers 1 to 3, so the index plus one names the value,
        // and the colour list must keep the order red, green, blue.
        EXPECT_EQ(spins.Get(i).m_eValue, static_cast<SRawModuleData::EValueFloat>(i + 1));
        EXPECT_EQ(spins.Get(i).m_strStyleSheet,
                  QStringLiteral("QSpinBox { border-style: solid; border-width: 2px; border-color: %1; }")
                      .arg(QLatin1String(colours[i])));
        EXPECT_EQ(spins.Get(i).m_strToolTip, QStringLiteral("tooltip Raw Adjust Window Weißabgleich Farbe"));
    }
}

} // namespace
