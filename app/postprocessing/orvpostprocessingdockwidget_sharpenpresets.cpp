// The built-in sharpening presets: a fixed table of 48 presets that set
// every control of the sharpening panel, the combo box rows each sharpening
// category offers, and applying a preset from the combo box.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

#include <array>
#include <cstdio>

namespace {

// Looked up together with the text id at run time. It has to equal the context literal inside each
// QT_TRANSLATE_NOOP, because a translation is found only when context and source text both match.
constexpr const char *kTranslationContext = "OrvPostProcessingDockWidget";
// Text of the row with number 0, which has no table entry. The macro only marks the string for
// extraction; the translation happens when the combo box is filled.
const char *const kUserPresetTextId = QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Benutzer");
// Stands in the row lists where a separator goes. It must stay apart from 0, the user's own
// values, and from the preset numbers 1 to 48.
constexpr int kSeparator = -1;

// Columns: text id, method, basis, fog, brillance, brightness, colour,
// structure, general sharpness/quality/denoise, deblur correction/radius/
// quality/fineness/denoise, portrait sharpness/fineness/denoise.
using SPreset = OrvPostProcessingDockWidget::SSharpenPreset;
// The position is the preset's number: preset n stands at index n - 1, as the trailing comments
// count. Inserting or moving a row therefore shifts the number ranges in SharpenComboLayout and
// what the automatic buttons select. Columns of the methods a preset does not use repeat the
// values of presets 1 to 3, so applying it leaves nothing behind from an earlier choice. Too many
// rows fail to compile, but too few compile and leave the last entries default-filled.
constexpr std::array<SPreset, OrvPostProcessingDockWidget::kSharpenPresetCount> kSharpenPresets{{
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Originalbild-Deblur"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 1
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Originalbild-Allg"), 0, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 2
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Originalbild-Portrait"), 2, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 3
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Schärfe leicht verbessern"), 0, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.15f, 0.112f, 0.05f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 4
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Schärfe verbessern"), 0, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.25f, 0.112f, 0.15f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 5
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Schärfe stark verbessern"), 0, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.223f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 6
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Schärfe sehr stark verbessern"), 0, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.8f, 0.334f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 7
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: farbstarkes Bild schärfen"), 0, 1, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.4f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 8
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: leichten Dunst entfernen"), 1, 0, 0.25f, 0.1f, 0.55f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 9
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: deutlichen Dunst entfernen"), 1, 0, 0.5f, 0.2f, 0.575f, 0.475f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 10
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: starken Dunst entfernen"), 1, 0, 0.75f, 0.3f, 0.6f, 0.45f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 11
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: intensiven Dunst entfernen"), 1, 0, 0.95f, 0.4f, 0.65f, 0.425f, 0.425f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 12
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: geringe Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.35f, 0.3f, 0.5f, 0.5f, 0.4f, 0.0f, 0.5f, 0.0f}, // 13
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: feine Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.7f, 0.25f, 0.5f, 0.9f, 0.4f, 0.0f, 0.5f, 0.0f}, // 14
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: deutliche Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.55f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f}, // 15
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: starke Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.55f, 0.0f, 0.112f, 0.0f, 0.75f, 0.7f, 0.6f, 0.5f, 0.6f, 0.0f, 0.5f, 0.0f}, // 16
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: intensive Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.55f, 0.0f, 0.112f, 0.0f, 0.85f, 1.0f, 0.75f, 0.6f, 0.65f, 0.0f, 0.5f, 0.0f}, // 17
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: maximale Verwacklung korrigieren"), 1, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.6f, 0.0f, 0.112f, 0.0f, 0.95f, 1.0f, 1.0f, 0.8f, 0.8f, 0.0f, 0.5f, 0.0f}, // 18
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - geringe Schärfe"), 2, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.35f, 0.8f, 0.4f}, // 19
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - feine Schärfe"), 2, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.55f, 0.7f, 0.4f}, // 20
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - deutliche Schärfe"), 2, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.55f, 0.5f, 0.4f}, // 21
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - hohe Schärfe"), 2, 0, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.8f, 0.4f, 0.25f}, // 22
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - Soft-Look"), 2, 0, 0.0f, 0.2f, 0.55f, 0.5f, 0.1f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f, 0.5f, 0.45f}, // 23
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Porträt - Schwarz-Weiß"), 2, 0, 0.0f, 0.2f, 0.5f, 0.0f, 0.6f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.55f, 0.6f, 0.5f}, // 24
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - leichte Schärfe"), 2, 0, 0.05f, 0.05f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.25f, 0.7f, 0.15f}, // 25
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - feine Schärfe"), 2, 0, 0.1f, 0.1f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.4f, 0.7f, 0.25f}, // 26
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - deutliche Schärfe"), 2, 0, 0.15f, 0.2f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.55f, 0.6f, 0.4f}, // 27
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - hohe Schärfe"), 2, 0, 0.2f, 0.3f, 0.5f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.65f, 0.5f, 0.55f}, // 28
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - Soft-Look"), 2, 0, 0.0f, 0.1f, 0.5f, 0.5f, 0.3f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.4f, 0.5f, 0.3f}, // 29
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - farbenfroh"), 2, 0, 0.2f, 0.2f, 0.6f, 0.55f, 0.6f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.45f, 0.6f, 0.3f}, // 30
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - blaue Stunde"), 2, 0, 0.35f, 0.4f, 0.6f, 0.525f, 0.45f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.35f, 0.5f, 0.2f}, // 31
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Landschaft - HDR-Look"), 2, 0, 0.7f, 0.0f, 0.7f, 0.5f, 0.6f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.3f, 0.5f, 0.25f}, // 32
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - hohe Bildtiefe"), 0, 0, 0.2f, 0.6f, 0.4f, 0.5f, 0.55f, 0.15f, 0.112f, 0.25f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 33
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - leuchtend"), 0, 0, 0.25f, 0.65f, 0.7f, 0.5f, 0.4f, 0.1f, 0.112f, 0.2f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 34
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - farbenfroh"), 0, 1, 0.1f, 0.4f, 0.45f, 0.575f, 0.55f, 0.1f, 0.112f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 35
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - weich"), 0, 0, 0.15f, 0.5f, 0.5f, 0.5f, 0.05f, 0.1f, 0.112f, 0.4f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 36
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - bleach"), 0, 0, 0.2f, 0.5f, 0.65f, 0.15f, 0.4f, 0.15f, 0.112f, 0.4f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 37
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - Nachtaufnahme"), 2, 0, 0.5f, 0.7f, 0.75f, 0.5f, 0.4f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.4f, 0.5f, 0.3f}, // 38
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - Detail"), 0, 0, 0.5f, 0.65f, 0.625f, 0.4f, 0.75f, 0.1f, 0.112f, 0.6f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 39
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: Foto - dramatisch"), 2, 0, 0.6f, 0.3f, 0.5f, 0.25f, 0.7f, 0.0f, 0.112f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 0.25f, 0.65f}, // 40
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: leichter Dunst & Unschärfe"), 1, 0, 0.3f, 0.1f, 0.55f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.0f, 0.5f, 0.0f}, // 41
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: deutlicher Dunst & Unschärfe"), 1, 0, 0.4f, 0.15f, 0.575f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.6f, 0.6f, 0.5f, 0.5f, 0.75f, 0.0f, 0.5f, 0.0f}, // 42
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: starker Dunst & Unschärfe"), 1, 0, 0.5f, 0.2f, 0.6f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.75f, 0.7f, 0.5f, 0.5f, 0.9f, 0.0f, 0.5f, 0.0f}, // 43
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: intensiver Dunst & Unschärfe"), 1, 0, 0.9f, 0.3f, 0.625f, 0.5f, 0.5f, 0.0f, 0.112f, 0.0f, 0.8f, 0.8f, 0.5f, 0.5f, 0.95f, 0.0f, 0.5f, 0.0f}, // 44
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: leichte Bildschärfe & Brillanz"), 0, 0, 0.0f, 0.25f, 0.55f, 0.5f, 0.5f, 0.25f, 0.112f, 0.1f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 45
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: starke Bildschärfe & Brillanz"), 0, 0, 0.0f, 0.4f, 0.575f, 0.525f, 0.5f, 0.4f, 0.223f, 0.25f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 46
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: weiches Schwarz/Weiß"), 0, 0, 0.3f, 0.5f, 0.575f, 0.0f, 0.25f, 0.0f, 0.112f, 0.25f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 47
    {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "ShPr: tiefes Schwarz/Weiß"), 0, 0, 0.5f, 0.8f, 0.45f, 0.0f, 0.7f, 0.15f, 0.112f, 0.6f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f}, // 48
}};

// Both ends are included, so 4 to 8 adds five numbers. A first above last adds nothing.
void AppendRange(QVector<int> &rows, int first, int last)
{
    for (int p = first; p <= last; ++p)
        rows.append(p);
}

} // namespace

// Returns a pointer into the constant table, which the caller must not free and which stays valid
// for the whole run. Null is the normal answer for 0, the user's own values, and callers test for
// it.
const OrvPostProcessingDockWidget::SSharpenPreset *OrvPostProcessingDockWidget::SharpenPreset(int p)
{
    // Presets count from 1 and the array from 0. The check has to come before the cast below,
    // since 0 would otherwise turn into a huge unsigned index.
    if (p < 1 || p > kSharpenPresetCount)
        return nullptr;
    // Preset 1 is index 0 and preset 48 is index 47.
    return &kSharpenPresets[static_cast<size_t>(p - 1)];
}

// Lists the preset number for each combo box row of a category counted from 1. A separator takes
// up a row of its own, so in categories 1 to 7 row 0 is the user's values, row 1 the original, row
// 2 a separator, and the first real preset stands at row 3. SharpenAutoChoice returns fixed row
// numbers that rest on this layout; a change here must be carried over there.
QVector<int> OrvPostProcessingDockWidget::SharpenComboLayout(int category)
{
    // Every category starts with the user's own values and the untouched
    // original in the method the category usually needs.
    QVector<int> rows{0};
    switch (category) {
    // The separators shift rows against numbers differently in each block: presets 4 to 8 stand at
    // rows 3 to 7, 9 to 12 at rows 9 to 12, 13 to 18 at rows 14 to 19, 19 to 24 at rows 21 to 26,
    // 25 to 32 at rows 28 to 35 and 33 to 48 at rows 37 to 52. Presets 41 to 44, haze with blur,
    // thus land at rows 45 to 48, where the automatic choice expects them.
    case 1: // all presets
        rows << 1 << kSeparator;
        AppendRange(rows, 4, 8);
        rows << kSeparator;
        AppendRange(rows, 9, 12);
        rows << kSeparator;
        AppendRange(rows, 13, 18);
        rows << kSeparator;
        AppendRange(rows, 19, 24);
        rows << kSeparator;
        AppendRange(rows, 25, 32);
        rows << kSeparator;
        AppendRange(rows, 33, 48);
        break;
    case 2: // general sharpening
        rows << 2 << kSeparator;
        AppendRange(rows, 4, 8);
        break;
    // Presets 9 to 12 fill rows 3 to 6 in rising strength, one for each of the four haze bands
    // above the lowest.
    case 3: // haze
        rows << 1 << kSeparator;
        AppendRange(rows, 9, 12);
        break;
    // Six presets at rows 3 to 8 match the six blur limits that the automatic choice uses for this
    // category.
    case 4: // camera shake
        rows << 1 << kSeparator;
        AppendRange(rows, 13, 18);
        break;
    case 5: // portrait
        rows << 3 << kSeparator;
        AppendRange(rows, 19, 24);
        break;
    // The four graded landscape presets, 25 to 28, come first and so stand at rows 3 to 6; the
    // looks from 29 on follow at rows 7 to 10.
    case 6: // landscape
        rows << 3 << kSeparator;
        AppendRange(rows, 25, 32);
        break;
    case 7: // photo looks
        rows << 2 << kSeparator;
        AppendRange(rows, 33, 48);
        break;
    // Any other category still gets row 0, so the box is never left without the entry for the
    // user's own values.
    default:
        rows << kSeparator;
        break;
    }
    return rows;
}

// Refills the combo box for the category that is current at the moment of the call, so the
// category buttons have to be set beforehand. Afterwards row 0 is selected and the sliders keep
// their values, because number 0 applies nothing.
void OrvPostProcessingDockWidget::SetSharpenPresetComboBoxByCategory()
{
    if (m_pSharpenPresetComboBox == nullptr)
        return;
    // Signals stay connected: the rows -1 and 0 that clearing and the first
    // entry report apply nothing.
    m_pSharpenPresetComboBox->clear();
    // CurrentSharpenCategoryIndex counts from 0, the layout from 1.
    const QVector<int> rows = SharpenComboLayout(CurrentSharpenCategoryIndex() + 1);
    for (int row = 0; row < rows.size(); ++row) {
        const int preset = rows[row];
        if (preset == kSeparator) {
            // The separator is inserted as a row like the others, which keeps the loop's row equal
            // to the row in the box. Skipping it without inserting would shift all later entries.
            m_pSharpenPresetComboBox->insertSeparator(row);
            continue;
        }
        const SSharpenPreset *values = SharpenPreset(preset);
        // Separators are already dealt with, so a null entry here can only mean number 0.
        const char *textId = values != nullptr ? values->textId : kUserPresetTextId;
        // The preset number travels as the item's user data. The change handler, the list export
        // and the search by number rely on it, never on the text, which depends on the language.
        m_pSharpenPresetComboBox->insertItem(row, QIcon(), QCoreApplication::translate(kTranslationContext, textId),
                                             preset);
    }
}

// Takes a preset number, not a combo box row. It writes the table values into the panel's
// controls, but neither moves the combo box nor calls SharpenRecalcImage; that is left to the
// callers.
void OrvPostProcessingDockWidget::SetSharpenPresetByIndex(int preset)
{
    std::printf("OrvPostProcessingDockWidget::SetSharpenPresetByIndex: %d\n", preset);
    // Flushed so that the line appears at once even when stdout is buffered, as it is when
    // redirected.
    std::fflush(stdout);

    const SSharpenPreset *p = SharpenPreset(preset);
    if (p == nullptr)
        return; // the user's own values stay as they are

    // Both helpers skip a control that does not exist, so a preset can be applied to a panel that
    // has only some of them. Table values are fractions from 0 to 1.
    auto set = [](OrvSlider *slider, float fraction) {
        if (slider != nullptr)
            slider->SetValueF(fraction);
    };
    auto check = [](QPushButton *button, bool checked) {
        if (button != nullptr)
            button->setChecked(checked);
    };

    set(m_pSharpenGeneralFogSlider, p->fog);
    set(m_pSharpenGeneralBrillanceSlider, p->brillance);
    set(m_pSharpenGeneralBrightnessSlider, p->brightness);
    set(m_pSharpenGeneralColorSlider, p->color);
    set(m_pSharpenGeneralDetailSlider, p->detail);

    // The method is 0, 1 or 2 in every table row, so exactly one comparison is true. Preset 41,
    // for example, has method 1 and checks the second button.
    check(m_pSharpenCategory1Button, p->method == 0);
    check(m_pSharpenCategory2Button, p->method == 1);
    check(m_pSharpenCategory3Button, p->method == 2);

    // Written for every preset, even when its method is not the general one. Only presets 8 and 35
    // have basis 1; the others go back to basis 0.
    check(m_pSharpenCat1TypLumButton, p->basis == 0);
    check(m_pSharpenCat1TypRGBButton, p->basis == 1);

    set(m_pSharpenCat1IntensitySlider, p->s1);
    set(m_pSharpenCat1QualitySlider, p->q1);
    set(m_pSharpenCat1DeNoiseSlider, p->n1);
    set(m_pSharpenCat2IntensitySlider, p->k2);
    set(m_pSharpenCat2RadiusSlider, p->r2);
    set(m_pSharpenCat2QualitySlider, p->q2);
    set(m_pSharpenCat2FeinheitSlider, p->f2);
    set(m_pSharpenCat2DeNoiseSlider, p->n2);
    set(m_pSharpenCat3IntensitySlider, p->s3);
    set(m_pSharpenCat3FeinheitSlider, p->f3);
    set(m_pSharpenCat3DeNoiseSlider, p->n3);

    // Comes last, once all controls hold the preset's values, so the update does not meet a
    // mixture of old and new settings.
    SharpenUpdatePanelState();
}

namespace {

// Gives 0 for a missing box, for no selection and for a separator: an invalid QVariant converts to
// 0. Callers cannot tell these cases from the user's own row, and need not, since none of them
// applies a preset.
int PresetOfCurrentRow(const GUI::CComboBox *comboBox)
{
    if (comboBox == nullptr)
        return 0;
    // Separators and an empty box carry no number: they count as the user's
    // own values.
    return comboBox->itemData(comboBox->currentIndex(), Qt::UserRole).toInt();
}

} // namespace

// Ignores the row it is handed and reads the number stored at the current row, because the same
// row means different presets in different categories. Row 3 is preset 4 in general sharpening but
// preset 9 in haze.
void OrvPostProcessingDockWidget::SharpenPresetComboBoxChanged(int)
{
    const int preset = PresetOfCurrentRow(m_pSharpenPresetComboBox);
    SetSharpenPresetByIndex(preset);
    // Without this test, every refill of the combo box would recompute the picture, as clearing it
    // and inserting the first entry also arrive here, both with number 0.
    if (preset >= 1)
        SharpenRecalcImage();
}

// Applies the selected row again without calling SharpenRecalcImage, unlike the change handler.
void OrvPostProcessingDockWidget::SetSharpenPresetByComboBoxIndex()
{
    SetSharpenPresetByIndex(CurrentSharpenPreset());
}

// Copies the combo box as it is now filled, one entry per row with separators included, so
// positions in the list equal rows in the box. Without a box the list has no rows taken from it.
OrvPostProcessingDockWidget::SSharpenPresetList OrvPostProcessingDockWidget::SharpenPresetList() const
{
    SSharpenPresetList list;
    if (m_pSharpenPresetComboBox == nullptr)
        return list;
    list.toolTip = m_pSharpenPresetComboBox->toolTip();
    for (int row = 0; row < m_pSharpenPresetComboBox->count(); ++row) {
        // Only a separator has no number.
        const QVariant preset = m_pSharpenPresetComboBox->itemData(row, Qt::UserRole);
        // PresetOfCurrentRow would fold separators into 0. Here they become -1, so a reader of the
        // list can tell them from the user's row, whose stored 0 is a valid value.
        list.rows.append({preset.isValid() ? preset.toInt() : kSeparator, m_pSharpenPresetComboBox->itemText(row)});
    }
    return list;
}

int OrvPostProcessingDockWidget::CurrentSharpenPreset() const
{
    return PresetOfCurrentRow(m_pSharpenPresetComboBox);
}

// The values are set first and the row follows. Preset 10 in the haze category is found at row 4.
// Preset 41 is not listed there, so its values are set but row 0, the user's own values, is shown.
// A number outside 1 to 48 changes no control and also ends at row 0, unless a row carries that
// number.
void OrvPostProcessingDockWidget::ChooseSharpenPreset(int preset)
{
    // Chosen by number, not by row: each category lists other presets, and
    // the row shown must never name other values than those set.
    SetSharpenPresetByIndex(preset);
    // Searches the numbers stored as user data, which is the default role of findData, and gives
    // -1 when the category does not list the preset.
    const int row = m_pSharpenPresetComboBox != nullptr ? m_pSharpenPresetComboBox->findData(preset) : -1;
    SharpenPresetComboBoxToIndex(row >= 0 ? row : 0);
}

// Selects the category of all presets and refills the box to match. The sliders are not reset: the
// refill ends on row 0, which applies nothing.
void OrvPostProcessingDockWidget::SetSharpenDefaultCategory()
{
    const std::array<QPushButton *, 7> buttons{m_pSharpenPresetCat1Button, m_pSharpenPresetCat2Button,
                                               m_pSharpenPresetCat3Button, m_pSharpenPresetCat4Button,
                                               m_pSharpenPresetCat5Button, m_pSharpenPresetCat6Button,
                                               m_pSharpenPresetCat7Button};
    // Each existing button is written, so the other six are unchecked explicitly. This has to
    // precede the refill, which asks for the current category.
    for (QPushButton *button : buttons)
        if (button != nullptr)
            button->setChecked(button == m_pSharpenPresetCat1Button);
    SetSharpenPresetComboBoxByCategory();
}
