// The rows of the RAW adjust window's descriptor tables. A row's order is
// the order of its control within its group.

#include "app/raw/rawmoduledesc.h"

#include "app/raw/rawmodulevaluecontainer.h"

#include <QtCore/QCoreApplication>

// Supplies the fixed data from which the adjust window's controls are described, and passes
// availability marks on to the value container. Slider rows sit in a static table as untranslated
// text; the slider container's constructor walks it, translates the texts and hands each
// descriptor to Add() with an availability flag. The spin box and check box containers write their
// few descriptors out in their constructors. Group numbers tie the three sets together, so one
// group can mix sliders with spin boxes or check boxes. The two marking functions differ only in
// the enum type they take, and record the value first, then its group.
void RawModuleMarkAvailable(SRawModuleData::EValueFloat value, int group)
{
    // The call goes to a static function, so the mark belongs to the class and not to one
    // container object. Nothing here checks that the value really belongs to the group passed with
    // it; the caller must supply a matching pair.
    CRawModuleValueContainer::sSetValueAvailable(value);
    // Marking several values of one group repeats this call with the same number, so it has to
    // tolerate repeats. Neither overload offers a way to take a mark back.
    CRawModuleValueContainer::sSetGroupAvailable(group);
}

// The switch counterpart of the float overload. Group numbers are common to both kinds: group 7
// holds the distortion sliders and the autofit switch, so either overload may be called for it.
void RawModuleMarkAvailable(SRawModuleData::EValueBool value, int group)
{
    // The enum type is what tells a switch from a float value here. Cast to int, the two kinds
    // could no longer be told apart.
    CRawModuleValueContainer::sSetValueAvailable(value);
    CRawModuleValueContainer::sSetGroupAvailable(group);
}

namespace
{
// One slider as plain constants, filled by position. Five ints follow one another, so two swapped
// numbers still compile. The quality row's 1, 10, 1, 10, 3, 0 reads as group 1, image side 10,
// range 1 to 10, default 3, spacing 0. Pointers to literals keep the table free of QString
// construction and of translation before the container is built.
struct SSliderRow
{
    // Occurs once per table. The white-balance red, green and blue are float values too, but have
    // spin boxes instead of a row here.
    SRawModuleData::EValueFloat eValue;
    // Runs from 0 to 8 in this table. CRawModuleControls fixes 0 as its colour group and 7 as its
    // grid group, so renumbering the groups here means changing those constants as well.
    int iGroup;
    // Set from 10 to 500 in the rows that use it and -1 in the rest; the spin box and check box
    // descriptors pass -1 too.
    int iMinImageSide;
    // Below zero for values that work in two directions, such as -100 for the colour balance, and
    // zero or more for those that only add an effect or have a natural lower end.
    int iMin;
    // Counted in the row's own unit, like the minimum and the default. A ‰ row reaching 1000
    // covers the same span as a % row reaching 100, in steps ten times finer; zoom's 500 to 1500 ‰
    // is 50 to 150 %.
    int iMax;
    // Must lie within the range, ends included: the white point has 50 to 100 with default 100.
    // Zero is not a general neutral value, as colour intensity and the clarity tone rows start at
    // 100 and zoom at 1000.
    int iDefault;
    // Non-zero where a row opens a new block inside its group: the white row of the colour balance
    // has 15, its three colour rows have 0. Moving such a row means moving the spacing to
    // whichever row then leads the block.
    int iSpacing;
    bool bAvailable;
    // Source text that doubles as the translation key. Rows with the same text share one
    // translation: "Schatten" in the exposure, detail and colour groups cannot be translated
    // differently per group.
    const char *pcName;
    // Labels for the low and the high end of the range, in that order. Spaces count in the key, so
    // "hoch " and "hoch" are separate entries for the translator.
    const char *pcWeak;
    const char *pcStrong;
    // Only a label: changing % to ‰ here does not rescale the range or the default, which have to
    // be changed along with it.
    const char *pcUnit; // untranslated; null: none
    // A lookup key, not readable help. If a translation is absent, tr() returns the key itself and
    // that becomes the tooltip text.
    const char *pcToolTip;
    // Colour stops in the notation of Qt style sheets, with positions from 0 to 1. Two stops close
    // together make a hard edge: the clarity row holds one grey up to 0.2 and starts the next at
    // 0.201, which gives bands instead of a blend.
    const char *pcGradient; // untranslated
};

// The effect rows (group 8) are described but not offered.
#define T(text) QT_TRANSLATE_NOOP("CRawModuleSliderDescContainer", text)
// T() leaves each literal as it is and only registers it for translation under the named context.
// That context must match the one tr() uses in the constructor below, or the lookup fails and the
// German source text appears. The array takes its size from its rows, so a new slider needs only a
// new row, placed among the rows of its group.
const SSliderRow kSliderRows[] = {
    {SRawModuleData::eWHITEBALANCE_TEMPERATURE, 0, -1, 1000, 14500, 5700, 0, true, T("Temperatur"), T("kalt"), T("warm"), "K",
     T("tooltip Raw Adjust Window Weißabgleich Temperatur"),
     "stop:0 #a0d0f0, stop:0.16 #a0d0ff, stop:0.33 #ffffff, stop:0.67 #ffc090, stop:1 #e04002"},
    {SRawModuleData::eDENOISE_QUALITY, 1, 10, 1, 10, 3, 0, true, T("Qualität"), T("gering"), T("hoch "), nullptr,
     T("tooltip Raw Adjust Window EntrauschenSchärfen Qualität"),
     "stop:0 #1f9f1f, stop:0.5 #9f9f1f, stop:1 #9f1f1f"},
    {SRawModuleData::eDENOISE_NOISE, 1, 10, 0, 1000, 0, 15, true, T("Entrauschen"), T("niedrig"), T("hoch"), "‰",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Entrauschen"),
     "stop:0 #3f3f3f, stop:0.05 #bfbfbf, stop:0.11 #3f3f3f, stop:0.18 #bfbfbf, stop:0.26 #3f3f3f, stop:0.35 #bfbfbf, stop:0.45 #3f3f3f, stop:0.56 #bfbfbf, stop:0.68 #3f3f3f, stop:0.82 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eDENOISE_COLORCLOUDS, 1, 250, 0, 100, 0, 15, true, T("Farbwolken"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Farbwolken"),
     "stop:0 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDENOISE_BANDING, 1, 500, 0, 100, 0, 0, true, T("Banding"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Banding"),
     "stop:0 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDENOISE_SMOOTH, 1, 50, 0, 1000, 0, 0, true, T("Glätten"), T("rau"), T("glatt"), "‰",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Glätten"),
     "stop:0 #7f7f7f, stop:1 #ffffff"},
    {SRawModuleData::eDENOISE_HOTPIXEL, 1, -1, 0, 1000, 0, 0, true, T("Hotpixel"), T("scharf"), T("weich"), "‰",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Hotpixel"),
     "stop:0 #efefef, stop:1 #7f7f7f"},
    {SRawModuleData::eDENOISE_SHARPEN, 1, 10, 0, 1000, 0, 15, true, T("Schärfen"), T("niedrig"), T("hoch"), "‰",
     T("tooltip Raw Adjust Window EntrauschenSchärfen Schärfen"),
     "stop:0 #3f3f3f, stop:0.18 #bfbfbf, stop:0.32 #3f3f3f, stop:0.44 #bfbfbf, stop:0.55 #3f3f3f, stop:0.65 #bfbfbf, stop:0.74 #3f3f3f, stop:0.82 #bfbfbf, stop:0.89 #3f3f3f, stop:0.95 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eCOLORBALANCE_CR, 2, -1, -100, 100, 0, 0, true, T("Cyan/Rot"), T("Cyan"), T("Rot"), "%",
     T("tooltip Raw Adjust Window Farbbalance CyanRot"),
     "stop:0 #00ffff, stop:0.5 #7f7f7f, stop:1 #ff0000"},
    {SRawModuleData::eCOLORBALANCE_MG, 2, -1, -100, 100, 0, 0, true, T("Magenta/Grün"), T("Magenta"), T("Grün"), "%",
     T("tooltip Raw Adjust Window Farbbalance MagentaGrün"),
     "stop:0 #ff00ff, stop:0.5 #7f7f7f, stop:1 #00ff00"},
    {SRawModuleData::eCOLORBALANCE_YB, 2, -1, -100, 100, 0, 0, true, T("Gelb/Blau"), T("Gelb"), T("Blau"), "%",
     T("tooltip Raw Adjust Window Farbbalance GelbBlau"),
     "stop:0 #ffff00, stop:0.5 #7f7f7f, stop:1 #0000ff"},
    {SRawModuleData::eCOLORBALANCE_WHITE, 2, -1, -100, 100, 0, 15, true, T("Weiß"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window Farbbalance Weiß"),
     "stop:0 #9f9f9f, stop:1 #ffffff"},
    {SRawModuleData::eCOLORBALANCE_WHITE_CR, 2, -1, -100, 100, 0, 0, true, T("Cyan/Rot"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Weiß CyanRot"),
     "stop:0 #7fdfdf, stop:1 #df7f7f"},
    {SRawModuleData::eCOLORBALANCE_WHITE_MG, 2, -1, -100, 100, 0, 0, true, T("Magenta/Grün"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Weiß MagentaGrün"),
     "stop:0 #df7fdf, stop:1 #7fdf7f"},
    {SRawModuleData::eCOLORBALANCE_WHITE_YB, 2, -1, -100, 100, 0, 0, true, T("Gelb/Blau"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Weiß GelbBlau"),
     "stop:0 #dfdf7f, stop:1 #7f7fdf"},
    {SRawModuleData::eCOLORBALANCE_BLACK, 2, -1, -100, 100, 0, 15, true, T("Schwarz"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window Farbbalance Schwarz"),
     "stop:0 #000000, stop:1 #5f5f5f"},
    {SRawModuleData::eCOLORBALANCE_BLACK_CR, 2, -1, -100, 100, 0, 0, true, T("Cyan/Rot"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Schwarz CyanRot"),
     "stop:0 #1f5f5f, stop:1 #5f1f1f"},
    {SRawModuleData::eCOLORBALANCE_BLACK_MG, 2, -1, -100, 100, 0, 0, true, T("Magenta/Grün"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Schwarz MagentaGrün"),
     "stop:0 #5f1f5f, stop:1 #1f5f1f"},
    {SRawModuleData::eCOLORBALANCE_BLACK_YB, 2, -1, -100, 100, 0, 0, true, T("Gelb/Blau"), T("-"), T("+"), "%",
     T("tooltip Raw Adjust Window Farbbalance Schwarz GelbBlau"),
     "stop:0 #5f5f1f, stop:1 #1f1f5f"},
    {SRawModuleData::eEXPOSE_BRILLIANCE, 3, -1, 0, 100, 0, 0, true, T("Brillianz"), T("normal"), T("brilliant"), "%",
     T("tooltip Raw Adjust Window Belichtung Brillianz"),
     "stop:0 #7f7f7f, stop:1 #ffffff"},
    {SRawModuleData::eEXPOSE_GAMMA, 3, -1, -100, 100, 0, 0, true, T("Helligkeit"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window Belichtung Helligkeit"),
     "stop:0 #0f0f0f, stop:1 #efefef"},
    {SRawModuleData::eEXPOSE_DYN_BRIGHTNESS, 3, -1, -100, 100, 0, 0, true, T("Dynamische Helligkeit"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window Belichtung Dynamische Helligkeit"),
     "stop:0 #2f2f2f, stop:1 #cfcfcf"},
    {SRawModuleData::eEXPOSE_CONTRAST, 3, -1, -100, 100, 0, 0, true, T("Kontrast"), T("gering"), T("hoch"), "%",
     T("tooltip Raw Adjust Window Belichtung Kontrast"),
     "stop:0 #7f7f7f, stop:1 #ffffff"},
    {SRawModuleData::eEXPOSE_SHADOWS, 3, -1, -100, 100, 0, 15, true, T("Schatten"), T("dunkler"), T("heller"), "%",
     T("tooltip Raw Adjust Window Belichtung Schatten"),
     "stop:0 #000000, stop:1 #bfbfbf"},
    {SRawModuleData::eEXPOSE_LIGHTS, 3, -1, -100, 100, 0, 0, true, T("Lichter"), T("dunkler"), T("heller"), "%",
     T("tooltip Raw Adjust Window Belichtung Lichter"),
     "stop:0 #404040, stop:1 #ffffff"},
    {SRawModuleData::eEXPOSE_BLACKPOINT, 3, -1, 0, 50, 0, 15, true, T("Schwarzpunkt"), T("schwarz"), T("grau"), "%",
     T("tooltip Raw Adjust Window Belichtung Schwarzpunkt"),
     "stop:0 #000000, stop:1 #7f7f7f"},
    {SRawModuleData::eEXPOSE_WHITEPOINT, 3, -1, 50, 100, 100, 0, true, T("Weißpunkt"), T("grau"), T("weiß"), "%",
     T("tooltip Raw Adjust Window Belichtung Weißpunkt"),
     "stop:0 #808080, stop:1 #ffffff"},
    {SRawModuleData::eDETAIL_CLARITY, 4, 500, -100, 300, 0, 0, true, T("Klarheit"), T("weich"), T("klar"), "%",
     T("tooltip Raw Adjust Window Detail Klarheit"),
     "stop:0 #7f7f7f, stop:0.2 #7f7f7f, stop:0.201 #6f6f6f, stop:0.4 #6f6f6f, stop:0.401 #8f8f8f, stop:0.6 #8f8f8f, stop:0.601 #5f5f5f, stop:0.8 #5f5f5f, stop:0.801 #9f9f9f, stop:1.0 #9f9f9f"},
    {SRawModuleData::eDETAIL_CLARITY_SHADOWS, 4, 500, 0, 200, 100, 5, true, T("Schatten"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Klarheit Schatten"),
     "stop:0 #1f1f1f, stop:1 #3f3f3f"},
    {SRawModuleData::eDETAIL_CLARITY_MIDTONES, 4, 500, 0, 200, 100, 0, true, T("Mitteltöne"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Klarheit Mitteltöne"),
     "stop:0 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDETAIL_CLARITY_LIGHTS, 4, 500, 0, 200, 100, 0, true, T("Lichter"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Klarheit Lichter"),
     "stop:0 #bfbfbf, stop:1 #efefef"},
    {SRawModuleData::eDETAIL_MICRODETAIL, 4, 50, -100, 300, 0, 20, true, T("Mikrodetails"), T("gering"), T("hoch"), "%",
     T("tooltip Raw Adjust Window Detail Mikrodetails"),
     "stop:0 #7f7f7f, stop:0.11 #7f7f7f, stop:0.111 #6f6f6f, stop:0.22 #6f6f6f, stop:0.221 #8f8f8f, stop:0.33 #8f8f8f, stop:0.331 #5f5f5f, stop:0.44 #5f5f5f, stop:0.441 #9f9f9f, stop:0.55 #9f9f9f, stop:0.551 #4f4f4f, stop:0.66 #4f4f4f, stop:0.661 #afafaf, stop:0.77 #afafaf, stop:0.771 #3f3f3f, stop:0.88 #3f3f3f, stop:0.881 #bfbfbf, stop:1.0 #bfbfbf"},
    {SRawModuleData::eDETAIL_MICRODETAIL_SHADOWS, 4, 50, 0, 200, 100, 5, true, T("Schatten"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Mikrodetails Schatten"),
     "stop:0 #1f1f1f, stop:1 #3f3f3f"},
    {SRawModuleData::eDETAIL_MICRODETAIL_MIDTONES, 4, 50, 0, 200, 100, 0, true, T("Mitteltöne"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Mikrodetails Mitteltöne"),
     "stop:0 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDETAIL_MICRODETAIL_LIGHTS, 4, 50, 0, 200, 100, 0, true, T("Lichter"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Detail Mikrodetails Lichter"),
     "stop:0 #bfbfbf, stop:1 #efefef"},
    {SRawModuleData::eCOLOR_CA_GREEN, 5, -1, -1000, 1000, 0, 0, true, T("Beugung Grün"), T("-"), T("+"), "‰",
     T("tooltip Raw Adjust Window Farbe Beugung Grün"),
     "stop:0 #bf3fbf, stop:0.5 #7f7f7f, stop:1 #3fbf3f"},
    {SRawModuleData::eCOLOR_CA_BLUE, 5, -1, -1000, 1000, 0, 0, true, T("Beugung Blau"), T("-"), T("+"), "‰",
     T("tooltip Raw Adjust Window Farbe Beugung Blau"),
     "stop:0 #bfbf3f, stop:0.5 #7f7f7f, stop:1 #3f3fbf"},
    {SRawModuleData::eCOLOR_CA_RED, 5, -1, -1000, 1000, 0, 0, true, T("Beugung Rot"), T("-"), T("+"), "‰",
     T("tooltip Raw Adjust Window Farbe Beugung Rot"),
     "stop:0 #3fbfbf, stop:0.5 #7f7f7f, stop:1 #bf3f3f"},
    {SRawModuleData::eCOLOR_ABERRATION, 5, 30, 0, 100, 0, 0, true, T("Aberrationsk."), T("gering"), T("hoch"), "%",
     T("tooltip Raw Adjust Window Farbe Aberrationskorrektur"),
     "stop:0 #ff0000, stop:0.16 #3fff3f, stop:0.33 #7f7fff, stop:0.50 #7e7e7e, stop:1 #ffffff"},
    {SRawModuleData::eCOLOR_DYNAMIC, 5, -1, -100, 100, 0, 15, true, T("Farbdynamik"), T("niedrig"), T("hoch"), "%",
     T("tooltip Raw Adjust Window Farbe Farbdynamik"),
     "stop:0 #7f7f7f, stop:0.5 #7f7fdf, stop:0.75 #7fdf7f, stop:1 #df2f2f"},
    {SRawModuleData::eCOLOR_INTENSITY, 5, -1, -100, 300, 100, 0, true, T("Leuchtkraft"), T("niedrig"), T("hoch"), "%",
     T("tooltip Raw Adjust Window Farbe Leuchtkraft"),
     "stop:0 #7f7f7f, stop:0.5 #7f7fff, stop:0.75 #7fff7f, stop:1 #ff0000"},
    {SRawModuleData::eCOLOR_SHADOWS, 5, -1, -100, 100, 0, 0, true, T("Schatten"), T("farblos"), T("farbig"), "%",
     T("tooltip Raw Adjust Window Farbe Schatten"),
     "stop:0 #3f3f3f, stop:0.5 #3f3f7f, stop:0.75 #3f7f3f, stop:1 #7f1f1f"},
    {SRawModuleData::eCOLOR_LIGHTS, 5, -1, -100, 100, 0, 0, true, T("Lichter"), T("farblos"), T("farbig"), "%",
     T("tooltip Raw Adjust Window Farbe Lichter"),
     "stop:0 #ffffff, stop:0.5 #7f7fdf, stop:0.75 #7fdf7f, stop:1 #df3f3f"},
    {SRawModuleData::ePALETTE_RED, 6, -1, -100, 100, 0, 0, true, T("Rot"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Rot"),
     "stop:0 #7f7f7f, stop:1 #ff0000"},
    {SRawModuleData::ePALETTE_ORANGE, 6, -1, -100, 100, 0, 0, true, T("Orange"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Orange"),
     "stop:0 #7f7f7f, stop:1 #ff7f00"},
    {SRawModuleData::ePALETTE_YELLOW, 6, -1, -100, 100, 0, 0, true, T("Gelb"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Gelb"),
     "stop:0 #7f7f7f, stop:1 #ffff00"},
    {SRawModuleData::ePALETTE_GREEN, 6, -1, -100, 100, 0, 0, true, T("Grün"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Grün"),
     "stop:0 #7f7f7f, stop:1 #00ff00"},
    {SRawModuleData::ePALETTE_CYAN, 6, -1, -100, 100, 0, 0, true, T("Himmelblau"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Himmelblau"),
     "stop:0 #7f7f7f, stop:1 #007fff"},
    {SRawModuleData::ePALETTE_BLUE, 6, -1, -100, 100, 0, 0, true, T("Königsblau"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Königsblau"),
     "stop:0 #7f7f7f, stop:1 #0000ff"},
    {SRawModuleData::ePALETTE_PURPLE, 6, -1, -100, 100, 0, 0, true, T("Violett"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Violett"),
     "stop:0 #7f7f7f, stop:1 #7f00ff"},
    {SRawModuleData::ePALETTE_MAGENTA, 6, -1, -100, 100, 0, 0, true, T("Magenta"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window Palette Magenta"),
     "stop:0 #7f7f7f, stop:1 #ff00ff"},
    {SRawModuleData::eDISTORTION_VIGNETTE, 7, -1, -1000, 1000, 0, 0, true, T("Randlicht"), T("dunkel"), T("hell"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Randlicht"),
     "stop:0 #0f0f0f, stop:1 #efefef"},
    {SRawModuleData::eDISTORTION_LENS, 7, -1, -1000, 1000, 0, 15, true, T("Linsenkorrektur"), T("Tonne"), T("Kissen"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Linsenkorrektur"),
     "stop:0 #bfbfbf, stop:0.5 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDISTORTION_ROTATE, 7, -1, -600, 600, 0, 0, true, T("Drehung"), T("links"), T("rechts"), "'",
     T("tooltip Raw Adjust Window Verzeichnung Drehung"),
     "stop:0 #7f7f7f, stop:0.5 #ffffff, stop:1 #7f7f7f"},
    {SRawModuleData::eDISTORTION_VERTICAL, 7, -1, -1000, 1000, 0, 0, true, T("Vertikal"), T("vorn"), T("hinten"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Vertikal"),
     "stop:0 #3f3f3f, stop:0.5 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eDISTORTION_HORIZONTAL, 7, -1, -1000, 1000, 0, 0, true, T("Horizontal"), T("links"), T("rechts"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Horizontal"),
     "stop:0 #3f3f3f, stop:0.5 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eDISTORTION_ZOOM, 7, -1, 500, 1500, 1000, 0, true, T("Zoom"), T("kleiner"), T("größer"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Zoom"),
     "stop:0 #efefef, stop:0.5 #7f7f7f, stop:1 #efefef"},
    {SRawModuleData::eDISTORTION_TRAPEZV, 7, -1, -1000, 1000, 0, 15, true, T("Trapez L-R"), T("links"), T("rechts"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Trapez Vertikal"),
     "stop:0 #3f3f3f, stop:0.5 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eDISTORTION_TRAPEZH, 7, -1, -1000, 1000, 0, 0, true, T("Trapez O-U"), T("oben"), T("unten"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Trapez Horizontal"),
     "stop:0 #3f3f3f, stop:0.5 #bfbfbf, stop:1 #3f3f3f"},
    {SRawModuleData::eDISTORTION_STRETCHH, 7, -1, -1000, 1000, 0, 0, true, T("Strecken L-R"), T("links"), T("rechts"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Strecken Horizontal"),
     "stop:0 #2f2f2f, stop:1 #dfdfdf"},
    {SRawModuleData::eDISTORTION_STRETCHV, 7, -1, -1000, 1000, 0, 0, true, T("Strecken O-U"), T("oben"), T("unten"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Strecken Vertikal"),
     "stop:0 #2f2f2f, stop:1 #dfdfdf"},
    {SRawModuleData::eDISTORTION_ASPECT, 7, -1, -1000, 1000, 0, 15, true, T("Aspekt"), T("schmal"), T("breit"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Aspekt"),
     "stop:0 #7f7f7f, stop:1 #7f7f7f"},
    {SRawModuleData::eDISTORTION_SCROLLH, 7, -1, -1000, 1000, 0, 15, true, T("Verschiebung L-R"), T("links"), T("rechts "), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Verschiebung L-R"),
     "stop:0 #bfbfbf, stop:0.5 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eDISTORTION_SCROLLV, 7, -1, -1000, 1000, 0, 0, true, T("Verschiebung O-U"), T("oben"), T("unten"), "‰",
     T("tooltip Raw Adjust Window Verzeichnung Verschiebung O-U"),
     "stop:0 #bfbfbf, stop:0.5 #3f3f3f, stop:1 #bfbfbf"},
    {SRawModuleData::eFX_FOG, 8, 250, 0, 100, 0, 0, false, T("Dunst & Nebel"), T("gering"), T("hoch"), "%",
     T("tooltip Raw Adjust Window FX DunstNebel"),
     "stop:0 #8f8f8f, stop:1 #5f5f5f"},
    {SRawModuleData::eFX_HIGHLIGHTS, 8, 20, 0, 100, 0, 0, false, T("Spitzlichter retten"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window FX Spitzlichter Retten"),
     "stop:0 #dfdfdf, stop:1 #7f7f7f"},
    {SRawModuleData::eFX_SEPIA, 8, -1, 0, 100, 0, 15, false, T("Sepia"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window FX Sepia"),
     "stop:0 #7f7f7f, stop:1 #9f8f7f"},
    {SRawModuleData::eFX_GRAIN, 8, 20, 0, 100, 0, 0, false, T("Filmkorn"), T("schwach"), T("stark"), "%",
     T("tooltip Raw Adjust Window FX Filmkorn"),
     "stop:0 #7f7f7f, stop:0.18 #8f8f8f, stop:0.32 #6f6f6f, stop:0.44 #9f9f9f, stop:0.55 #5f5f5f, stop:0.65 #afafaf, stop:0.74 #4f4f4f, stop:0.82 #bfbfbf, stop:0.89 #3f3f3f, stop:0.95 #cfcfcf, stop:1 #2f2f2f"},
    {SRawModuleData::eFX_ND_TOP, 8, -1, -100, 100, 0, 15, false, T("Verlauf oben"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window FX Verlauf Oben"),
     "stop:0 #1f1f1f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"},
    {SRawModuleData::eFX_ND_BOTTOM, 8, -1, -100, 100, 0, 0, false, T("Verlauf unten"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window FX Verlauf Unten"),
     "stop:0 #1f1f1f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"},
    {SRawModuleData::eFX_ND_LEFT, 8, -1, -100, 100, 0, 0, false, T("Verlauf links"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window FX Verlauf Links"),
     "stop:0 #1f1f1f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"},
    {SRawModuleData::eFX_ND_RIGHT, 8, -1, -100, 100, 0, 0, false, T("Verlauf rechts"), T("dunkel"), T("hell"), "%",
     T("tooltip Raw Adjust Window FX Verlauf Rechts"),
     "stop:0 #1f1f1f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"},
};
#undef T

} // namespace

// Translation happens here, so the texts are fixed in the language active when the container is
// constructed. A later language change does not reach descriptors already built.
CRawModuleSliderDescContainer::CRawModuleSliderDescContainer()
{
    // Walks the table front to back, which carries the row order over into the order of the Add()
    // calls.
    for (const SSliderRow &row : kSliderRows) {
        // The inner braces form the part common to the three descriptor kinds: value, group, image
        // side. The argument order then departs from the table's, with the gradient ahead of the
        // tooltip. Unit and gradient go through fromUtf8() because they bypass tr(), and "‰" is
        // not ASCII; a null unit becomes a null QString.
        const SRawModuleSliderDesc desc({row.eValue, row.iGroup, row.iMinImageSide}, row.iMin, row.iMax,
                                        row.iDefault, row.iSpacing, tr(row.pcName), tr(row.pcWeak),
                                        tr(row.pcStrong), row.pcUnit ? QString::fromUtf8(row.pcUnit) : QString(),
                                        QString::fromUtf8(row.pcGradient), tr(row.pcToolTip));
        // Rows that are not offered are handed over as well, with the flag false; this loop
        // filters nothing.
        Add(desc, row.bAvailable);
    }
}

// Builds three descriptors that differ only in value and border colour. They carry no name or
// unit, so the border is what tells the boxes apart.
CRawModuleSpinBoxDescContainer::CRawModuleSpinBoxDescContainer()
{
    // Looked up once and shared by the three boxes.
    const QString tip = tr("tooltip Raw Adjust Window Weißabgleich Farbe");
    // Captures by reference, which holds because the lambda is used only inside this constructor,
    // while the tooltip string is alive.
    auto add = [&](SRawModuleData::EValueFloat value, const char *colour) {
        // The colour name replaces %1, so "red" ends as "border-color: red;". It must be a name or
        // notation that style sheets accept.
        const QString style = QStringLiteral("QSpinBox { border-style: solid; border-width: 2px; border-color: %1; }")
                                  .arg(QLatin1String(colour));
        // Group 0 puts the boxes beside the temperature slider. The range 0 to 255 matches an
        // 8-bit colour component, and the default of 255 in all three makes the starting colour
        // white.
        Add(SRawModuleSpinBoxDesc({value, 0, -1}, 0, 255, 255, style, tip), true);
    };
    // Red, green, blue: the colour picker writes a colour's components
    // through entries 0, 1 and 2.
    add(SRawModuleData::eWHITEBALANCE_RED, "red");
    // Keep this call second: for a picked colour of 200, 120, 40 the 120 goes to entry 1, and
    // swapping green and blue would put it in the wrong box.
    add(SRawModuleData::eWHITEBALANCE_GREEN, "green");
    add(SRawModuleData::eWHITEBALANCE_BLUE, "blue");
}

// With just two switches the descriptors are written out directly, and tr() gets its literals in
// place, so no separate marking macro is needed.
CRawModuleCheckBoxDescContainer::CRawModuleCheckBoxDescContainer()
{
    // Shares group 7 with the distortion sliders. The two booleans are easily confused: the one
    // inside the descriptor belongs to the switch, while the last argument is the availability
    // flag for Add().
    Add(SRawModuleCheckBoxDesc({SRawModuleData::eDISTORTION_AUTOFIT, 7, -1}, true, 20, tr("Automatisch einpassen"),
                               tr("tooltip Raw Adjust Window DistortionAutofit")),
        true);
    // The only descriptor in group 9, as no slider or spin box uses that number. Its inner boolean
    // is false and the outer one true: the switch is offered although its own flag is off.
    Add(SRawModuleCheckBoxDesc({SRawModuleData::ePANORAMA_MODE, 9, -1}, false, 15, tr("360-Grad Panorama-Modus"),
                               tr("tooltip Raw Adjust Window PanoramaMode")),
        true);
}
