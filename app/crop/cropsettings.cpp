/*
 * Supplies the default crop settings and turns a preset number into a list text and a width to
 * height ratio. One static table carries the texts and the pair of each preset; its row numbers
 * are the enum values, so rows and enum have to change together. Set picks a row and stores its
 * pair clamped to 1..999.99, and Ratio divides that pair. The picture's own ratio is not in the
 * table: SetFixedAB has to supply it before Set is called with eFREE_AB_FIXED.
 */
#include "app/crop/cropsettings.h"

#include "helper/helper_math.h"

#include <QtCore/QCoreApplication>

// The constructor relies on this for its initial values, so a new plain member has to be given its
// value here.
void SCropData::Reset()
{
    m_bCropUsed = false;
    m_bTextBottom = true;
    m_bTextBackground = false;
    m_bShowCenter = false;
    m_bHelperFlipX = false;
    m_bHelperFlipY = false;
    m_bHelperSpiralFrames = true;
    m_fAspectRatio = -1.0f;
    m_fHelperRatio = -1.0f;
    m_iHelperType = 0;
    m_iFontSize = 1;
    m_strSubTitle.clear();
    m_strFontName = QStringLiteral("Arial");
    // The whole picture, so the rectangle is usable even while m_bCropUsed is false.
    m_rcCropRel.Set(0.0f, 0.0f, 1.0f, 1.0f);
}

namespace {

// Initialising this constant registers the enum with Qt by name, which queued signal arguments of
// the type rely on.
const int s_iMetaType = qRegisterMetaType<CAspectRatio::ERatios>("CAspectRatio::ERatios");

using P = CAspectRatio::SPreset;
constexpr const char *FOTO = "ItemDesc_Aspect_Foto";
constexpr const char *PORTRAIT = "ItemDesc_Aspect_Portraet";
constexpr const char *MONITOR = "ItemDesc_Aspect_Monitor";

// The list in the order the crop window offers it. Where a name suggests
// another format the pair still holds as listed (28 and 29 are square).
const P s_Presets[CAspectRatio::eCOUNT] = {
    {"ItemDesc_Aspect_Free", nullptr, false, false, -1.0f, -1.0f},
    {"ItemDesc_Aspect_Free_AB_Fixed", nullptr, false, false, -1.0f, -1.0f},
    {"ItemDesc_Aspect_Free_AB", nullptr, false, false, 1.0f, 1.0f},
    {FOTO, "(10 x 7)", false, true, 10.0f, 7.0f},
    {FOTO, "(7 x 10)", false, false, 7.0f, 10.0f},
    {FOTO, "(13 x 9)", false, false, 13.0f, 9.0f},
    {FOTO, "(9 x 13)", false, false, 9.0f, 13.0f},
    {FOTO, "(13 x 10)", false, false, 13.0f, 10.0f},
    {FOTO, "(10 x 13)", false, false, 10.0f, 13.0f},
    {FOTO, "(15 x 10)", false, false, 15.0f, 10.0f},
    {FOTO, "(10 x 15)", false, false, 10.0f, 15.0f},
    {FOTO, "(18 x 13)", false, false, 18.0f, 13.0f},
    {FOTO, "(13 x 18)", false, false, 13.0f, 18.0f},
    {FOTO, "(19 x 13)", false, false, 19.0f, 13.0f},
    {FOTO, "(13 x 19)", false, false, 13.0f, 19.0f},
    {FOTO, "(24 x 18)", false, false, 24.0f, 18.0f},
    {FOTO, "(18 x 24)", false, false, 18.0f, 24.0f},
    {FOTO, "(30 x 20)", false, false, 30.0f, 20.0f},
    {FOTO, "(20 x 30)", false, false, 20.0f, 30.0f},
    {"ItemDesc_Aspect_Mittelformat_Kleinst", nullptr, false, true, 4.0f, 3.0f},
    {"ItemDesc_Aspect_Mittelformat_Kleinst", nullptr, true, false, 3.0f, 4.0f},
    {"ItemDesc_Aspect_Mittelformat_Klassisch", nullptr, false, false, 6.0f, 6.0f},
    {"ItemDesc_Aspect_Mittelformat_Rechteckig", nullptr, false, false, 7.0f, 6.0f},
    {"ItemDesc_Aspect_Mittelformat_Rechteckig", nullptr, true, false, 6.0f, 7.0f},
    {"ItemDesc_Aspect_Mittelformat_Gross", nullptr, false, false, 9.0f, 6.0f},
    {"ItemDesc_Aspect_Mittelformat_Gross", nullptr, true, false, 6.0f, 9.0f},
    {"ItemDesc_Aspect_Pocket_Film", nullptr, false, true, 17.0f, 13.0f},
    {"ItemDesc_Aspect_Pocket_Film", nullptr, true, false, 13.0f, 17.0f},
    {"ItemDesc_Aspect_Instamatic_Filme", nullptr, false, false, 28.0f, 28.0f},
    {"ItemDesc_Aspect_Kleinbild_Halbformate", nullptr, false, false, 24.0f, 24.0f},
    {"ItemDesc_Aspect_Minox_Filme", nullptr, false, false, 11.0f, 8.0f},
    {"ItemDesc_Aspect_Minox_Filme", nullptr, true, false, 8.0f, 11.0f},
    {PORTRAIT, "2:1", false, true, 2.0f, 1.0f},
    {PORTRAIT, "1:2", false, false, 1.0f, 2.0f},
    {PORTRAIT, "3:2", false, false, 3.0f, 2.0f},
    {PORTRAIT, "2:3", false, false, 2.0f, 3.0f},
    {PORTRAIT, "4:3", false, false, 4.0f, 3.0f},
    {PORTRAIT, "3:4", false, false, 3.0f, 4.0f},
    {"ItemDesc_Aspect_Din_A4", nullptr, false, true, 29.7f, 21.0f},
    {"ItemDesc_Aspect_Din_A4", nullptr, true, false, 21.0f, 29.7f},
    {"ItemDesc_Aspect_Din_B4", nullptr, false, false, 35.3f, 25.0f},
    {"ItemDesc_Aspect_Din_B4", nullptr, true, false, 25.0f, 35.3f},
    {"ItemDesc_Aspect_Din_C4", nullptr, false, false, 32.4f, 22.9f},
    {"ItemDesc_Aspect_Din_C4", nullptr, true, false, 22.9f, 32.4f},
    {"ItemDesc_Aspect_Din_D4", nullptr, false, false, 27.2f, 19.2f},
    {"ItemDesc_Aspect_Din_D4", nullptr, true, false, 19.2f, 27.2f},
    {"ItemDesc_Aspect_Goldener_Schnitt", nullptr, false, true, 16.18f, 10.0f},
    {"ItemDesc_Aspect_Goldener_Schnitt", nullptr, true, false, 10.0f, 16.18f},
    {"ItemDesc_Aspect_Postkarte", nullptr, false, true, 14.8f, 10.0f},
    {"ItemDesc_Aspect_Postkarte", nullptr, true, false, 10.0f, 14.8f},
    {"ItemDesc_Aspect_Postkarte_Gross", nullptr, false, false, 23.5f, 12.5f},
    {"ItemDesc_Aspect_Postkarte_Gross", nullptr, true, false, 12.5f, 23.5f},
    {"ItemDesc_Aspect_Postkarte_US", nullptr, false, false, 15.24f, 10.16f},
    {"ItemDesc_Aspect_Postkarte_US", nullptr, true, false, 10.16f, 15.24f},
    {"ItemDesc_Aspect_Postkarte_US_Gross", nullptr, false, false, 17.78f, 12.7f},
    {"ItemDesc_Aspect_Postkarte_US_Gross", nullptr, true, false, 12.7f, 17.78f},
    {MONITOR, "3:2", false, true, 3.0f, 2.0f},
    {MONITOR, "2:3", true, false, 2.0f, 3.0f},
    {MONITOR, "4:3", false, false, 4.0f, 3.0f},
    {MONITOR, "3:4", true, false, 3.0f, 4.0f},
    {MONITOR, "5:3", false, false, 5.0f, 3.0f},
    {MONITOR, "3:5", true, false, 3.0f, 5.0f},
    {MONITOR, "5:4", false, false, 5.0f, 4.0f},
    {MONITOR, "4:5", true, false, 4.0f, 5.0f},
    {MONITOR, "16:9", false, false, 16.0f, 9.0f},
    {MONITOR, "9:16", true, false, 9.0f, 16.0f},
    {MONITOR, "16:10", false, false, 16.0f, 10.0f},
    {MONITOR, "10:16", true, false, 10.0f, 16.0f},
    {MONITOR, "17:10", false, false, 17.0f, 10.0f},
    {MONITOR, "10:17", true, false, 10.0f, 17.0f},
    {MONITOR, "25:16", false, false, 25.0f, 16.0f},
    {MONITOR, "16:25", true, false, 16.0f, 25.0f},
};

} // namespace

// Clamps instead of failing: -5 gives row 0 and 100 gives row 71. Raising eCOUNT without adding a
// row would leave a zeroed row at the end, with a null text id.
const CAspectRatio::SPreset &CAspectRatio::Preset(int number)
{
    return s_Presets[Helper::MathClamp(number, 0, int(eCOUNT) - 1)];
}

// Row 3 gives the translated name and "(10 x 7)", row 39 the translated name and the translated
// "(hoch)". With both parts the suffix comes first, as in "2:3 (hoch)" of row 57.
QString CAspectRatio::EntryText(int number)
{
    const SPreset &p = Preset(number);
    QString text = QCoreApplication::translate("CCropWindow", p.m_pTextId);
    if (p.m_pSuffix)
        text += QLatin1Char(' ') + QLatin1String(p.m_pSuffix);
    if (p.m_bUpright)
        text += QLatin1Char(' ') + QCoreApplication::translate("CCropWindow", "(hoch)");
    return text;
}

CAspectRatio::CAspectRatio()
{
    (void)s_iMetaType;
    SetFixedAB(1.0f, 1.0f);
    Reset();
}

void CAspectRatio::Set(int number)
{
    // Written directly, since SetValue would raise -1 to 1. After the early return below the pair
    // stays at -1, and Ratio reports no ratio.
    m_fValues[0] = -1.0f;
    m_fValues[1] = -1.0f;
    // A number past the table keeps the old preset and leaves no pair.
    if (number < 0 || number >= eCOUNT)
        return;
    // Row 1 holds -1 in the table, so its pair comes from SetFixedAB. Row 0 holds -1 too, which
    // SetValue turns into 1 : 1.
    if (number == eFREE_AB_FIXED)
        Set(m_fFixedA, m_fFixedB, number);
    else
        Set(s_Presets[number].m_fA, s_Presets[number].m_fB, number);
}

// The number is cast unchecked, so the caller has to keep it within the enum. The values are
// clamped one by one, which can alter the ratio: 0.5 and 2 become 1 and 2.
void CAspectRatio::Set(float a, float b, int number)
{
    SetValue(0, a);
    SetValue(1, b);
    m_eRatio = static_cast<ERatios>(number);
}

void CAspectRatio::SetValue(unsigned int index, float value)
{
    if (index < 2)
        m_fValues[index] = Helper::MathClamp(value, fASPECT_VALUE_MIN, fASPECT_VALUE_MAX);
}

// Leaves m_fValues alone; the new pair takes effect with the next Set to eFREE_AB_FIXED.
void CAspectRatio::SetFixedAB(float a, float b)
{
    m_fFixedA = a;
    m_fFixedB = b;
}

float CAspectRatio::GetValue(unsigned int index) const
{
    return index < 2 ? m_fValues[index] : -1.0f;
}

float CAspectRatio::Ratio() const
{
    // Free carries the clamped pair 1 : 1, which would otherwise be reported as a square.
    if (m_eRatio == eFREE)
        return -1.0f;
    // Requiring both to be positive also rules out a division by zero. DIN A4 gives 29.7 / 21 =
    // 1.414, its upright row 0.707.
    if (m_fValues[0] > 0.0f && m_fValues[1] > 0.0f)
        return m_fValues[0] / m_fValues[1];
    return -1.0f;
}
