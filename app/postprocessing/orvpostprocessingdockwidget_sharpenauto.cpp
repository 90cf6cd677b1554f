// The "Automatisch einstellen" buttons of the sharpening panel. Each picks a
// built-in preset of fitting strength from what the last full run measured
// of the picture (the blur estimate B and the luminance percentiles), by
// selecting its row in the preset combo box, whose change signal applies the
// preset and recomputes. A picture that needs no correction gets a message
// instead, and nothing changes.
//
// A value equal to a band limit belongs to the upper band.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvdialogs.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using Choice = OrvPostProcessingDockWidget::SSharpenAutoChoice;
using Note = OrvPostProcessingDockWidget::ESharpenAutoNote;

// The number of limits the value is not below. NaN is below every limit, so
// an unusable measure asks for no correction.
int Band(float value, std::initializer_list<float> limits)
{
    int band = 0;
    for (const float limit : limits)
        if (value >= limit)
            ++band;
    return band;
}

// Band 0 is the note; band k the k-th row from firstRow on.
Choice RowOrNote(int band, int firstRow, Note note)
{
    Choice choice;
    if (band == 0)
        choice.note = note;
    else
        choice.row = firstRow + band - 1;
    return choice;
}

// The general and the portrait method share these limits of B.
const std::initializer_list<float> kSharpnessLimits = {0.005f, 0.012f, 0.024f, 0.043f};
const std::initializer_list<float> kHazeLimits = {0.05f, 0.1f, 0.25f, 0.5f};
constexpr float kNoBlur = 0.005f;

} // namespace

float OrvPostProcessingDockWidget::SharpenHazeMeasure(float p5, float p50, float p95)
{
    return (1.0f - p95 + p5 + std::fabs(0.5f - p50)) / 2.5f;
}

OrvPostProcessingDockWidget::SSharpenAutoChoice OrvPostProcessingDockWidget::SharpenAutoChoice(
    int method, int category, float blur, float p5, float p50, float p95)
{
    const float haze = SharpenHazeMeasure(p5, p50, p95);
    // Only the haze category's rule does without the blur estimate; a failed
    // estimate must not read as a sharp picture.
    const bool hazeOnly = method == 1 && category == 3;
    if (!hazeOnly && (method >= 0 && method <= 2) && !(blur >= 0.0f && std::isfinite(blur))) {
        Choice failed;
        failed.note = Note::eMeasureFailed;
        return failed;
    }
    switch (method) {
    case 0:
        // Rows 3..6 hold "Schärfe leicht verbessern" .. "sehr stark" in the
        // categories where the button shows.
        return RowOrNote(Band(blur, kSharpnessLimits), 3, Note::eSharp);
    case 1:
        if (category == 3) // haze: the haze presets at rows 3..6
            return RowOrNote(Band(haze, kHazeLimits), 3, Note::eBrilliant);
        if (category == 1) {
            // All presets: a sharp picture may still be hazy (rows 9..12);
            // otherwise haze and blur together choose among "Dunst &
            // Unschärfe" (rows 45..48). Beyond B = 0.1 more blur adds nothing.
            if (blur < kNoBlur)
                return RowOrNote(Band(haze, kHazeLimits), 9, Note::eSharp);
            const float combined = (std::min(1.0f, 10.0f * blur) + haze) * 0.5f;
            return RowOrNote(Band(combined, {0.05f, 0.2f, 0.4f, 0.75f}), 45, Note::eSharp);
        }
        // Camera shake and the rest: the shake presets at rows 3..8.
        return RowOrNote(Band(blur, {0.005f, 0.01f, 0.02f, 0.035f, 0.055f, 0.08f}), 3, Note::eSharp);
    case 2:
        // Landscape and portrait presets stand at rows 3..6 of their own
        // categories; in the list of all presets the portraits start at 21.
        return RowOrNote(Band(blur, kSharpnessLimits), category == 1 ? 21 : 3, Note::eSharp);
    default:
        return {};
    }
}

void OrvPostProcessingDockWidget::SharpenAutoButtonClicked(int method)
{
    float blur = 0.0f;
    float p5 = 0.0f;
    float p50 = 0.0f;
    float p95 = 0.0f;
    {
        // A run on another thread may be writing them.
        QMutexLocker lock(&m_SnapshotMutex);
        blur = m_fBlurEstimate;
        p5 = m_fLuminancePercentile5;
        p50 = m_fLuminancePercentile50;
        p95 = m_fLuminancePercentile95;
    }
    const SSharpenAutoChoice choice = SharpenAutoChoice(method, CurrentSharpenCategoryIndex() + 1, blur, p5, p50, p95);

    if (choice.note == ESharpenAutoNote::eNone) {
        if (m_pSharpenPresetComboBox && choice.row < m_pSharpenPresetComboBox->count())
            m_pSharpenPresetComboBox->SetCurrentIndex(choice.row);
        return;
    }
    if (choice.note == ESharpenAutoNote::eMeasureFailed) {
        OrvMessageBox box(this, QMessageBox::Warning, tr("Messung fehlgeschlagen"),
                          tr("Die Unschärfe des Fotos konnte nicht gemessen werden. Es wurde keine Einstellung "
                             "gewählt."),
                          QString(), tr("Ok"));
        box.exec();
        return;
    }
    const QString text =
        choice.note == ESharpenAutoNote::eBrilliant
            ? tr("Das Foto macht bereits einen brillanten Eindruck. Von einer Dunst & Nebelkorrektur wird abgeraten.")
            : tr("Ihr eingeladenes Foto macht einen scharfen Eindruck. Von einer Unschärfekorrektur wird abgeraten, "
                 "um den Eindruck der Überschärfung zu vermeiden.");
    // No yes button: the box only informs.
    OrvMessageBox box(this, QMessageBox::Information, tr("Korrektur nicht notwendig"), text, QString(), tr("Ok"));
    box.exec();
}

void OrvPostProcessingDockWidget::SharpenCat1AutoButtonClicked()
{
    SharpenAutoButtonClicked(0);
}

void OrvPostProcessingDockWidget::SharpenCat2AutoButtonClicked()
{
    SharpenAutoButtonClicked(1);
}

void OrvPostProcessingDockWidget::SharpenCat3AutoButtonClicked()
{
    SharpenAutoButtonClicked(2);
}
