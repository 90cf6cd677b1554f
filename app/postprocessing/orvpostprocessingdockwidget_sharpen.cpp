// The sharpening panel's logic: the getters the pipeline reads while it
// computes, which controls are shown and which reset buttons are enabled,
// the per-category restore records and the handlers of the panel's widgets.
//
// The widgets are built by InitializeSharpenArea. A project or a panel that
// is only partly built can reach these functions before every widget exists,
// so each one tolerates missing widgets.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <array>
#include <cmath>
#include <initializer_list>

namespace {

// A slider counts as moved off its centre from this fraction on; smaller
// differences are rounding of the stored fractions.
constexpr float kCentreTolerance = 0.001f;
// Dependent sliders appear once their driving slider exceeds this fraction.
constexpr float kActiveThreshold = 0.001f;

// A slider that does not exist yet reads as 0, so the getters and the visibility checks below can
// be called at any stage of building. The value is the slider's fraction, not the number shown
// beside it.
float Fraction(const OrvSlider *slider)
{
    return slider != nullptr ? slider->GetValueF() : 0.0f;
}

void SetFraction(OrvSlider *slider, float fraction)
{
    if (slider != nullptr)
        slider->SetValueF(fraction);
}

// The centre is the default given to the slider by SetCenterValueF when it is built, and it need
// not be the middle of the travel: the strength sliders have theirs at 0, the general method's
// quality slider at 0.112.
void ToCentre(OrvSlider *slider)
{
    if (slider != nullptr)
        slider->SetToCenterValue();
}

// The distance counts in both directions. With a centre of 0.5, a value of 0.5004 differs by
// 0.0004 and still counts as centred, while 0.4 differs by 0.1 and counts as moved. A missing
// slider counts as centred, so it cannot enable a reset button.
bool IsOffCentre(const OrvSlider *slider)
{
    return slider != nullptr && std::fabs(slider->GetValueF() - slider->GetCenterValueF()) >= kCentreTolerance;
}

bool AnyOffCentre(std::initializer_list<const OrvSlider *> sliders)
{
    for (const OrvSlider *slider : sliders)
        if (IsOffCentre(slider))
            return true;
    return false;
}

// A missing button answers like an unchecked one, so code that asks which button of a group is
// checked simply passes over it.
bool IsChecked(const QPushButton *button)
{
    return button != nullptr && button->isChecked();
}

void SetChecked(QPushButton *button, bool checked)
{
    if (button != nullptr)
        button->setChecked(checked);
}

void SetEnabled(QWidget *widget, bool enabled)
{
    if (widget != nullptr)
        widget->setEnabled(enabled);
}

void SetShown(QWidget *widget, bool shown)
{
    if (widget != nullptr)
        widget->setVisible(shown);
}

// Makes `clicked` the only checked button of the group. Answers whether the
// click checked it (false when the user clicked the button that was already
// the checked one, which the click has just unchecked), or -1 when the sender
// is not part of the group.
template <size_t N>
int CheckOnly(const std::array<QPushButton *, N> &group, QObject *clicked)
{
    // Null entries of the group are skipped, so a null sender (a handler called directly, not
    // through a signal) matches nothing and ends in -1 before any button has been touched.
    QPushButton *target = nullptr;
    for (QPushButton *button : group)
        if (button != nullptr && button == clicked)
            target = button;
    if (target == nullptr)
        return -1;
    // Has to be read before the loop below, which checks the target in any case. Qt toggles a
    // checkable button before it emits clicked, so at this point the state is already the one
    // after the click.
    const bool newlyChecked = target->isChecked();
    // With A checked, a click on B arrives with B checked: A is cleared and the answer is 1. A
    // second click on B arrives with B unchecked: the loop checks it again and the answer is 0.
    // setChecked does not emit clicked, so the handlers connected to that signal are not entered
    // again from here.
    for (QPushButton *button : group)
        SetChecked(button, button == target);
    return newlyChecked ? 1 : 0;
}

// Shares of red, green and blue in the luminance. Each row of the table below adds up to 1 (rows 0
// and 1 to 0.999999), and a new row should keep to that so that the overall brightness of the
// basis does not shift.
struct SLuminanceWeights
{
    float r, g, b;
};

// Weights of the colour-basis buttons 0..9.
constexpr std::array<SLuminanceWeights, 10> kColourBasisWeights{{
    {0.333333f, 0.333333f, 0.333333f},
    {0.333333f, 0.333333f, 0.333333f},
    {0.8f, 0.1f, 0.1f},
    {0.5f, 0.35f, 0.15f},
    {0.45f, 0.45f, 0.1f},
    {0.1f, 0.8f, 0.1f},
    {0.1f, 0.45f, 0.45f},
    {0.1f, 0.1f, 0.8f},
    {0.45f, 0.1f, 0.45f},
    {0.3f, 0.5f, 0.2f},
}};

} // namespace

// ---------------------------------------------------------------------------
// Getters

int OrvPostProcessingDockWidget::GetSharpenCategory() const
{
    // Tested from the last method down, so the higher one wins should several be checked. The
    // result counts from 0: button 3 gives 2, button 2 gives 1, and everything else, including a
    // panel without buttons, gives 0.
    if (IsChecked(m_pSharpenCategory3Button))
        return 2;
    if (IsChecked(m_pSharpenCategory2Button))
        return 1;
    return 0;
}

int OrvPostProcessingDockWidget::GetSharpenCat1Typ() const
{
    // 1 stands for working on the colour channels, 0 for working on the brightness. 0 is also the
    // answer while the buttons do not exist.
    return IsChecked(m_pSharpenCat1TypRGBButton) ? 1 : 0;
}

// These getters keep no copy of their own. Each call reads the live slider, so a computation sees
// whatever the panel holds at that moment; values must therefore be in place before
// SharpenRecalcImage is called.
float OrvPostProcessingDockWidget::GetSharpenCat1IntensityValue() const { return Fraction(m_pSharpenCat1IntensitySlider); }
float OrvPostProcessingDockWidget::GetSharpenCat1QualityValue() const { return Fraction(m_pSharpenCat1QualitySlider); }
float OrvPostProcessingDockWidget::GetSharpenCat1DeNoiseValue() const { return Fraction(m_pSharpenCat1DeNoiseSlider); }
float OrvPostProcessingDockWidget::GetSharpenCat2IntensityValue() const { return Fraction(m_pSharpenCat2IntensitySlider); }
float OrvPostProcessingDockWidget::GetSharpenCat2RadiusValue() const { return Fraction(m_pSharpenCat2RadiusSlider); }
float OrvPostProcessingDockWidget::GetSharpenCat2QualityValue() const { return Fraction(m_pSharpenCat2QualitySlider); }
float OrvPostProcessingDockWidget::GetSharpenCat2FeinheitValue() const { return Fraction(m_pSharpenCat2FeinheitSlider); }
float OrvPostProcessingDockWidget::GetSharpenCat2DeNoiseValue() const { return Fraction(m_pSharpenCat2DeNoiseSlider); }
float OrvPostProcessingDockWidget::GetSharpenCat3IntensityValue() const { return Fraction(m_pSharpenCat3IntensitySlider); }
float OrvPostProcessingDockWidget::GetSharpenCat3FeinheitValue() const { return Fraction(m_pSharpenCat3FeinheitSlider); }
float OrvPostProcessingDockWidget::GetSharpenCat3DeNoiseValue() const { return Fraction(m_pSharpenCat3DeNoiseSlider); }
float OrvPostProcessingDockWidget::GetSharpenGeneralFogValue() const { return Fraction(m_pSharpenGeneralFogSlider); }
float OrvPostProcessingDockWidget::GetSharpenGeneralBrillanceValue() const { return Fraction(m_pSharpenGeneralBrillanceSlider); }
float OrvPostProcessingDockWidget::GetSharpenGeneralBrightnessValue() const { return Fraction(m_pSharpenGeneralBrightnessSlider); }
float OrvPostProcessingDockWidget::GetSharpenGeneralColorValue() const { return Fraction(m_pSharpenGeneralColorSlider); }
float OrvPostProcessingDockWidget::GetSharpenGeneralDetailValue() const { return Fraction(m_pSharpenGeneralDetailSlider); }

// ---------------------------------------------------------------------------
// Colour basis

void OrvPostProcessingDockWidget::SetSharpenRGBByButtonState()
{
    // The position in this array is the row in kColourBasisWeights, so the buttons stand here by
    // number. Their order on screen is different (0, 9, then 1 to 8) and must not be copied here.
    const std::array<QPushButton *, 10> buttons{m_pSharpenRGB0Button, m_pSharpenRGB1Button, m_pSharpenRGB2Button,
                                                m_pSharpenRGB3Button, m_pSharpenRGB4Button, m_pSharpenRGB5Button,
                                                m_pSharpenRGB6Button, m_pSharpenRGB7Button, m_pSharpenRGB8Button,
                                                m_pSharpenRGB9Button};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The first checked button decides. If none is checked the loop runs out and the weights
        // in the options window stay as they are.
        if (!IsChecked(buttons[i]))
            continue;
        // Without an options window the button stays checked but no weights are passed on. With
        // one, button 2 for example sets 0.8, 0.1 and 0.1.
        if (g_pOptionsWindow != nullptr) {
            const SLuminanceWeights &w = kColourBasisWeights[i];
            g_pOptionsWindow->SetLuminanceRGBSliderValues(w.r, w.g, w.b);
        }
        return;
    }
}

void OrvPostProcessingDockWidget::ResetSharpenRGBButtons()
{
    // Buttons 0 to 8 have to be cleared as well as 9 being checked: SetSharpenRGBByButtonState
    // takes the first checked button, so one left over here would win over button 9.
    for (QPushButton *button : {m_pSharpenRGB0Button, m_pSharpenRGB1Button, m_pSharpenRGB2Button, m_pSharpenRGB3Button,
                                m_pSharpenRGB4Button, m_pSharpenRGB5Button, m_pSharpenRGB6Button, m_pSharpenRGB7Button,
                                m_pSharpenRGB8Button})
        SetChecked(button, false);
    SetChecked(m_pSharpenRGB9Button, true);
    // Checking a button from code does not emit clicked, so SharpenRGBButtonClicked does not run
    // and the weights have to be passed on by hand, here 0.3, 0.5 and 0.2.
    SetSharpenRGBByButtonState();
}

// ---------------------------------------------------------------------------
// Resets

void OrvPostProcessingDockWidget::SharpenResetCat1SliderValues()
{
    // Puts the general method back to its defaults without asking for a new image. That is left to
    // the caller: the reset handler recomputes afterwards, while InitializeSharpenArea uses the
    // same function just to set the starting state.
    ToCentre(m_pSharpenCat1IntensitySlider);
    ToCentre(m_pSharpenCat1QualitySlider);
    ToCentre(m_pSharpenCat1DeNoiseSlider);
    // The two buttons are not an exclusive group of Qt's, so both states are written here. Leaving
    // the second one checked would keep the reset button enabled.
    SetChecked(m_pSharpenCat1TypLumButton, true);
    SetChecked(m_pSharpenCat1TypRGBButton, false);
    // Both calls read the values set above and have to follow them. The intensity now stands at
    // its centre of 0, so the second call hides the quality slider.
    SharpenResetCat1ButtonEnable();
    SharpenCat1SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenResetCat2SliderValues()
{
    // Correction and noise removal return to 0; radius, quality and Feinheit return to the middle
    // of their ranges, as given by their centres.
    ToCentre(m_pSharpenCat2IntensitySlider);
    ToCentre(m_pSharpenCat2RadiusSlider);
    ToCentre(m_pSharpenCat2QualitySlider);
    ToCentre(m_pSharpenCat2FeinheitSlider);
    ToCentre(m_pSharpenCat2DeNoiseSlider);
    SharpenResetCat2ButtonEnable();
    // The correction is at 0 now, so radius, quality and Feinheit disappear until it is raised
    // again.
    SharpenCat2SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenResetCat3SliderValues()
{
    ToCentre(m_pSharpenCat3IntensitySlider);
    ToCentre(m_pSharpenCat3FeinheitSlider);
    ToCentre(m_pSharpenCat3DeNoiseSlider);
    SharpenResetCat3ButtonEnable();
    // As with the other methods, the strength returns to 0 and takes its dependent slider, here
    // Feinheit, out of view.
    SharpenCat3SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenResetGeneralSliderValues()
{
    ToCentre(m_pSharpenGeneralFogSlider);
    ToCentre(m_pSharpenGeneralBrillanceSlider);
    ToCentre(m_pSharpenGeneralBrightnessSlider);
    ToCentre(m_pSharpenGeneralColorSlider);
    ToCentre(m_pSharpenGeneralDetailSlider);
    // None of these five sliders depends on another, so there is no visibility to refresh, just
    // the reset button.
    SharpenResetGeneralButtonEnable();
}

void OrvPostProcessingDockWidget::SharpenResetCat1ButtonEnable()
{
    // Working on the colour channels is itself a departure from the default.
    SetEnabled(m_pSharpenCat1ResetButton,
               AnyOffCentre({m_pSharpenCat1IntensitySlider, m_pSharpenCat1QualitySlider, m_pSharpenCat1DeNoiseSlider})
                   || IsChecked(m_pSharpenCat1TypRGBButton));
}

void OrvPostProcessingDockWidget::SharpenResetCat2ButtonEnable()
{
    // There are no type buttons in this group, so the sliders alone decide. Hidden sliders count
    // too: a radius moved earlier keeps the button enabled even when the correction is back at 0.
    SetEnabled(m_pSharpenCat2ResetButton,
               AnyOffCentre({m_pSharpenCat2IntensitySlider, m_pSharpenCat2RadiusSlider, m_pSharpenCat2QualitySlider,
                             m_pSharpenCat2FeinheitSlider, m_pSharpenCat2DeNoiseSlider}));
}

void OrvPostProcessingDockWidget::SharpenResetCat3ButtonEnable()
{
    SetEnabled(m_pSharpenCat3ResetButton,
               AnyOffCentre({m_pSharpenCat3IntensitySlider, m_pSharpenCat3FeinheitSlider, m_pSharpenCat3DeNoiseSlider}));
}

void OrvPostProcessingDockWidget::SharpenResetGeneralButtonEnable()
{
    // Darker counts as well as brighter: the brightness slider has its centre at 0.5, and a value
    // of 0.4 is just as much a change as 0.6.
    SetEnabled(m_pSharpenGeneralResetButton,
               AnyOffCentre({m_pSharpenGeneralFogSlider, m_pSharpenGeneralBrillanceSlider,
                             m_pSharpenGeneralBrightnessSlider, m_pSharpenGeneralColorSlider,
                             m_pSharpenGeneralDetailSlider}));
}

// ---------------------------------------------------------------------------
// Visibility

// Sliders that only matter while the method does something are hidden, not
// disabled, so the panel stays short.
void OrvPostProcessingDockWidget::SharpenCat1SliderEnabled()
{
    // The threshold is strict, so an intensity of exactly 0.001 still hides the quality. The noise
    // slider is left alone here because it does not depend on the intensity.
    SetShown(m_pSharpenCat1QualitySlider, Fraction(m_pSharpenCat1IntensitySlider) > kActiveThreshold);
}

void OrvPostProcessingDockWidget::SharpenCat2SliderEnabled()
{
    // One driver decides over three sliders. Hiding them does not touch their values, so they come
    // back where the user left them when the correction is raised again.
    const bool active = Fraction(m_pSharpenCat2IntensitySlider) > kActiveThreshold;
    SetShown(m_pSharpenCat2RadiusSlider, active);
    SetShown(m_pSharpenCat2QualitySlider, active);
    SetShown(m_pSharpenCat2FeinheitSlider, active);
}

void OrvPostProcessingDockWidget::SharpenCat3SliderEnabled()
{
    SetShown(m_pSharpenCat3FeinheitSlider, Fraction(m_pSharpenCat3IntensitySlider) > kActiveThreshold);
}

void OrvPostProcessingDockWidget::SharpenSetVisibleCategoryElements()
{
    // The photo looks come with their own finished settings; measuring the
    // picture to choose a preset makes no sense there.
    const bool autoAllowed = !IsChecked(m_pSharpenPresetCat7Button);

    // Each method's widgets follow that method's own button. CheckOnly keeps one of the three
    // checked on a click; if none were checked, all three groups would be hidden.
    const bool general = IsChecked(m_pSharpenCategory1Button);
    // The element type has to be spelled out because the list mixes buttons, labels and sliders,
    // from which the compiler cannot deduce a common pointer type.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_pSharpenCat1ResetButton, m_pSharpenCat1TitleLabel, m_pSharpenCat1TypLumButton,
             m_pSharpenCat1TypRGBButton, m_pSharpenCat1IntensitySlider, m_pSharpenCat1QualitySlider,
             m_pSharpenCat1DeNoiseSlider})
        SetShown(widget, general);
    // Kept out of the list because it needs a second condition. With the general method shown and
    // category 7 checked, the group is visible but this button is not.
    SetShown(m_pSharpenCat1AutoButton, general && autoAllowed);

    // The labels of the point-spread analysis and the arrow between them belong to this group, so
    // they come and go with the deblurring method. A widget added to the method later has to be
    // listed here too.
    const bool deblur = IsChecked(m_pSharpenCategory2Button);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_pSharpenCat2ResetButton, m_pSharpenCat2TitleLabel, m_pSharpenPSFAnalysisLabel, m_pSharpenPSFsrcLabel,
             m_pSharpenPSFArrowLabel, m_pSharpenPSFdstLabel, m_pSharpenCat2IntensitySlider,
             m_pSharpenCat2RadiusSlider, m_pSharpenCat2QualitySlider, m_pSharpenCat2FeinheitSlider,
             m_pSharpenCat2DeNoiseSlider})
        SetShown(widget, deblur);
    SetShown(m_pSharpenCat2AutoButton, deblur && autoAllowed);

    const bool portrait = IsChecked(m_pSharpenCategory3Button);
    for (QWidget *widget : std::initializer_list<QWidget *>{m_pSharpenCat3ResetButton, m_pSharpenCat3TitleLabel,
                                                             m_pSharpenCat3IntensitySlider,
                                                             m_pSharpenCat3FeinheitSlider, m_pSharpenCat3DeNoiseSlider})
        SetShown(widget, portrait);
    SetShown(m_pSharpenCat3AutoButton, portrait && autoAllowed);
}

// ---------------------------------------------------------------------------
// Recalculation and restore records

void OrvPostProcessingDockWidget::SharpenRecalcImage()
{
    // Records the panel under its current category before computing. The handlers therefore have
    // to set the widgets and the preset row first and call this function afterwards, or the record
    // would hold the old state.
    SetSharpenCategoryRestoreValues();
    // The preset tiles render with the panel's values; stop them before the
    // values change under them and start them again afterwards.
    if (g_pOrvPresetsDockWidget != nullptr)
        g_pOrvPresetsDockWidget->StopAllPreviews();
    // Runs whether or not the presets dock exists; the previews are stopped and restarted around
    // it just when there is one.
    UpdatePostProcessing(true, true);
    if (g_pOrvPresetsDockWidget != nullptr)
        g_pOrvPresetsDockWidget->CreateAllPreviews(true);
}

int OrvPostProcessingDockWidget::CurrentSharpenCategoryIndex() const
{
    // The result is the index into the restore records: 0 for category 1 up to 6 for category 7,
    // or -1 when no category is checked. Callers have to test for -1 before they index with it.
    if (IsChecked(m_pSharpenPresetCat7Button))
        return 6;
    const std::array<QPushButton *, 6> buttons{m_pSharpenPresetCat1Button, m_pSharpenPresetCat2Button,
                                               m_pSharpenPresetCat3Button, m_pSharpenPresetCat4Button,
                                               m_pSharpenPresetCat5Button, m_pSharpenPresetCat6Button};
    // Counts down with a signed index, since an unsigned one would never fall below 0 and end the
    // loop. With button 4 alone checked, 5 and 4 are passed over and 3 is returned.
    for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i)
        if (IsChecked(buttons[static_cast<size_t>(i)]))
            return i;
    return -1;
}

void OrvPostProcessingDockWidget::SetSharpenCategoryRestoreValues()
{
    const int k = CurrentSharpenCategoryIndex();
    if (k < 0)
        return;
    // Without a combo box the row counts as 0, the user's own settings, so the test for an
    // untouched first preset below does not apply and the values are recorded.
    const int row = m_pSharpenPresetComboBox != nullptr ? m_pSharpenPresetComboBox->currentIndex() : 0;
    // A category still showing its first preset has nothing worth keeping:
    // the next visit applies that preset anyway.
    if (row == 1 && !m_pSharpenGeneralActiveValues[k])
        return;

    // Once filled, a record is updated on every later call, also when the user goes back to row 1.
    // Example: at row 1 with no record nothing is kept; a moved slider sets row 0 and fills the
    // record; choosing row 1 again then overwrites it with that preset's values.
    m_pSharpenGeneralActiveValues[k] = true;
    m_pSharpenPresetComboBoxValues[k] = row;
    // From here on the whole panel is stored, including the sliders of the two methods not in
    // view. A new control has to be added both here and in RestoreSharpenCategoryValues, or it
    // would keep the previous category's value after a switch.
    m_pSharpenGeneralFogValues[k] = Fraction(m_pSharpenGeneralFogSlider);
    m_pSharpenGeneralBrillanceValues[k] = Fraction(m_pSharpenGeneralBrillanceSlider);
    m_pSharpenGeneralBrightnessValues[k] = Fraction(m_pSharpenGeneralBrightnessSlider);
    m_pSharpenGeneralColorValues[k] = Fraction(m_pSharpenGeneralColorSlider);
    m_pSharpenGeneralDetailValues[k] = Fraction(m_pSharpenGeneralDetailSlider);
    // The method belongs to the record because returning to a category also brings back the method
    // it was using.
    m_pSharpenCategory1ButtonValues[k] = IsChecked(m_pSharpenCategory1Button);
    m_pSharpenCategory2ButtonValues[k] = IsChecked(m_pSharpenCategory2Button);
    m_pSharpenCategory3ButtonValues[k] = IsChecked(m_pSharpenCategory3Button);
    m_pSharpenCat1LumValues[k] = IsChecked(m_pSharpenCat1TypLumButton);
    m_pSharpenCat1RGBValues[k] = IsChecked(m_pSharpenCat1TypRGBButton);
    m_pSharpenCat1IntensityValues[k] = Fraction(m_pSharpenCat1IntensitySlider);
    m_pSharpenCat1QualityValues[k] = Fraction(m_pSharpenCat1QualitySlider);
    m_pSharpenCat1DeNoiseValues[k] = Fraction(m_pSharpenCat1DeNoiseSlider);
    m_pSharpenCat2IntensityValues[k] = Fraction(m_pSharpenCat2IntensitySlider);
    m_pSharpenCat2RadiusValues[k] = Fraction(m_pSharpenCat2RadiusSlider);
    m_pSharpenCat2QualityValues[k] = Fraction(m_pSharpenCat2QualitySlider);
    m_pSharpenCat2FeinheitValues[k] = Fraction(m_pSharpenCat2FeinheitSlider);
    m_pSharpenCat2DeNoiseValues[k] = Fraction(m_pSharpenCat2DeNoiseSlider);
    m_pSharpenCat3IntensityValues[k] = Fraction(m_pSharpenCat3IntensitySlider);
    m_pSharpenCat3FeinheitValues[k] = Fraction(m_pSharpenCat3FeinheitSlider);
    m_pSharpenCat3DeNoiseValues[k] = Fraction(m_pSharpenCat3DeNoiseSlider);
}

void OrvPostProcessingDockWidget::RestoreSharpenCategoryValues()
{
    const int k = CurrentSharpenCategoryIndex();
    // The test for -1 stands first so that the array is not indexed with it.
    if (k < 0 || !m_pSharpenGeneralActiveValues[k])
        return;

    // Shows the recorded row without applying its preset; applying it would replace the recorded
    // values with the preset's own.
    SharpenPresetComboBoxToIndex(m_pSharpenPresetComboBoxValues[k]);
    SetFraction(m_pSharpenGeneralFogSlider, m_pSharpenGeneralFogValues[k]);
    SetFraction(m_pSharpenGeneralBrillanceSlider, m_pSharpenGeneralBrillanceValues[k]);
    SetFraction(m_pSharpenGeneralBrightnessSlider, m_pSharpenGeneralBrightnessValues[k]);
    SetFraction(m_pSharpenGeneralColorSlider, m_pSharpenGeneralColorValues[k]);
    SetFraction(m_pSharpenGeneralDetailSlider, m_pSharpenGeneralDetailValues[k]);
    // Written one by one as they were stored. setChecked does not emit clicked, so
    // SharpenTypButtonClicked does not run and cannot set the preset row back to 0.
    SetChecked(m_pSharpenCategory1Button, m_pSharpenCategory1ButtonValues[k]);
    SetChecked(m_pSharpenCategory2Button, m_pSharpenCategory2ButtonValues[k]);
    SetChecked(m_pSharpenCategory3Button, m_pSharpenCategory3ButtonValues[k]);
    SetChecked(m_pSharpenCat1TypLumButton, m_pSharpenCat1LumValues[k]);
    SetChecked(m_pSharpenCat1TypRGBButton, m_pSharpenCat1RGBValues[k]);
    SetFraction(m_pSharpenCat1IntensitySlider, m_pSharpenCat1IntensityValues[k]);
    SetFraction(m_pSharpenCat1QualitySlider, m_pSharpenCat1QualityValues[k]);
    SetFraction(m_pSharpenCat1DeNoiseSlider, m_pSharpenCat1DeNoiseValues[k]);
    SetFraction(m_pSharpenCat2IntensitySlider, m_pSharpenCat2IntensityValues[k]);
    SetFraction(m_pSharpenCat2RadiusSlider, m_pSharpenCat2RadiusValues[k]);
    SetFraction(m_pSharpenCat2QualitySlider, m_pSharpenCat2QualityValues[k]);
    SetFraction(m_pSharpenCat2FeinheitSlider, m_pSharpenCat2FeinheitValues[k]);
    SetFraction(m_pSharpenCat2DeNoiseSlider, m_pSharpenCat2DeNoiseValues[k]);
    SetFraction(m_pSharpenCat3IntensitySlider, m_pSharpenCat3IntensityValues[k]);
    SetFraction(m_pSharpenCat3FeinheitSlider, m_pSharpenCat3FeinheitValues[k]);
    SetFraction(m_pSharpenCat3DeNoiseSlider, m_pSharpenCat3DeNoiseValues[k]);

    // The lines above set values and check marks. Reset buttons and visibility depend on several
    // of them at once, so they are refreshed in one pass when all are in place.
    SharpenUpdatePanelState();
}

void OrvPostProcessingDockWidget::SharpenUpdatePanelState()
{
    SharpenResetCat1ButtonEnable();
    SharpenResetCat2ButtonEnable();
    SharpenResetCat3ButtonEnable();
    SharpenResetGeneralButtonEnable();
    // Has to come before the three calls below. It shows the whole group of the chosen method,
    // dependent sliders included; the calls after it hide those whose driving slider is at 0. In
    // the reverse order they would reappear.
    SharpenSetVisibleCategoryElements();
    SharpenCat1SliderEnabled();
    SharpenCat2SliderEnabled();
    SharpenCat3SliderEnabled();
}

bool OrvPostProcessingDockWidget::IsRestoreSharpenCategoryValuesFilled() const
{
    const int k = CurrentSharpenCategoryIndex();
    // The same condition under which RestoreSharpenCategoryValues does its work, so a caller can
    // decide beforehand between restoring and applying the first preset.
    return k >= 0 && m_pSharpenGeneralActiveValues[k];
}

void OrvPostProcessingDockWidget::ClearSharpenCategoryRestoreValues()
{
    // Clearing the flags is enough: the stored values are not read while a flag is off, and the
    // next recording overwrites all of them. The widgets themselves are not changed.
    for (bool &filled : m_pSharpenGeneralActiveValues)
        filled = false;
}

void OrvPostProcessingDockWidget::SharpenPresetComboBoxToIndex(int index)
{
    // The second argument asks for the row to be shown without its preset being applied. Row 0
    // marks the user's own settings, row 1 is the first preset of the category.
    if (m_pSharpenPresetComboBox != nullptr)
        m_pSharpenPresetComboBox->SetCurrentIndex(index, true);
}

// ---------------------------------------------------------------------------
// Handlers

void OrvPostProcessingDockWidget::SharpenCatButtonClicked()
{
    const std::array<QPushButton *, 7> buttons{m_pSharpenPresetCat1Button, m_pSharpenPresetCat2Button,
                                               m_pSharpenPresetCat3Button, m_pSharpenPresetCat4Button,
                                               m_pSharpenPresetCat5Button, m_pSharpenPresetCat6Button,
                                               m_pSharpenPresetCat7Button};
    // CheckOnly has already moved the check mark when it returns, so everything below that asks
    // for the current category gets the new one.
    const int newlyChecked = CheckOnly(buttons, sender());
    if (newlyChecked < 0)
        return;

    // The list has to belong to the new category before a row is chosen, because the row numbers
    // below, recorded or fixed, refer to that category's presets.
    SetSharpenPresetComboBoxByCategory();
    if (IsRestoreSharpenCategoryValuesFilled()) {
        RestoreSharpenCategoryValues();
        // A click on the category already shown puts its recorded values back but needs no new
        // image. After a change of category the image still shows the old values and is
        // recomputed.
        if (newlyChecked == 1)
            SharpenRecalcImage();
    } else if (m_pSharpenPresetComboBox != nullptr) {
        // Selecting the first preset through the combo box applies it and
        // recomputes; on the category already shown nothing changes.
        if (newlyChecked == 1)
            m_pSharpenPresetComboBox->SetCurrentIndex(1, false);
        else
            SharpenPresetComboBoxToIndex(1);
    }

    // Repeated here for both branches: whichever way the values arrived, the category of photo
    // looks ends without an Auto button.
    if (IsChecked(m_pSharpenPresetCat7Button)) {
        SetShown(m_pSharpenCat1AutoButton, false);
        SetShown(m_pSharpenCat2AutoButton, false);
        SetShown(m_pSharpenCat3AutoButton, false);
    }
}

void OrvPostProcessingDockWidget::SharpenTypButtonClicked()
{
    const std::array<QPushButton *, 3> buttons{m_pSharpenCategory1Button, m_pSharpenCategory2Button,
                                               m_pSharpenCategory3Button};
    // Anything but 1 is ignored: -1 is a foreign sender, and 0 is a click on the method already
    // chosen, which CheckOnly has just checked again.
    if (CheckOnly(buttons, sender()) != 1)
        return;
    // Has to precede SharpenRecalcImage. With row 1 still selected and no record yet,
    // SetSharpenCategoryRestoreValues would return early and the change would be lost on the next
    // visit to the category.
    SharpenPresetComboBoxToIndex(0);
    SharpenSetVisibleCategoryElements();
    SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenCat1TypButtonClicked()
{
    const std::array<QPushButton *, 2> buttons{m_pSharpenCat1TypLumButton, m_pSharpenCat1TypRGBButton};
    if (CheckOnly(buttons, sender()) != 1)
        return;
    SharpenPresetComboBoxToIndex(0);
    // Switching to the colour channels enables the reset button even with all sliders centred, so
    // it is refreshed here as well.
    SharpenResetCat1ButtonEnable();
    SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenRGBButtonClicked()
{
    const std::array<QPushButton *, 10> buttons{m_pSharpenRGB0Button, m_pSharpenRGB1Button, m_pSharpenRGB2Button,
                                                m_pSharpenRGB3Button, m_pSharpenRGB4Button, m_pSharpenRGB5Button,
                                                m_pSharpenRGB6Button, m_pSharpenRGB7Button, m_pSharpenRGB8Button,
                                                m_pSharpenRGB9Button};
    const int newlyChecked = CheckOnly(buttons, sender());
    if (newlyChecked < 0)
        return;
    // Also done on a repeated click, which passes the button's weights to the options window once
    // more. The preset row stays as it is, since the colour basis is not part of the restore
    // records.
    SetSharpenRGBByButtonState();
    if (newlyChecked == 1)
        SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenCat1SliderChanged()
{
    // Any movement turns the settings into the user's own. The row goes to 0 before the
    // recalculation so that the category's record is filled and carries row 0.
    SharpenPresetComboBoxToIndex(0);
    SharpenRecalcImage();
    SharpenResetCat1ButtonEnable();
    // Lets the quality slider appear as soon as the intensity leaves 0, and hides it again on the
    // way back. One handler serves the whole group, so it also runs when a different slider of the
    // group was moved.
    SharpenCat1SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenCat2SliderChanged()
{
    SharpenPresetComboBoxToIndex(0);
    SharpenRecalcImage();
    SharpenResetCat2ButtonEnable();
    // Raising the correction from 0 to 0.1 brings radius, quality and Feinheit into view; the
    // other sliders of the group lead to the same result as before.
    SharpenCat2SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenCat3SliderChanged()
{
    SharpenPresetComboBoxToIndex(0);
    SharpenRecalcImage();
    SharpenResetCat3ButtonEnable();
    SharpenCat3SliderEnabled();
}

void OrvPostProcessingDockWidget::SharpenGeneralSliderChanged()
{
    SharpenPresetComboBoxToIndex(0);
    SharpenRecalcImage();
    // These settings are shared by all methods and have no dependent sliders, so the reset button
    // is all that needs refreshing.
    SharpenResetGeneralButtonEnable();
}

void OrvPostProcessingDockWidget::SharpenCat1ResetButtonClicked()
{
    // The row comes first and the recalculation last, since that call records and computes
    // whatever the panel holds. The reset state is thus kept as the user's own settings, and the
    // next visit restores it instead of applying the first preset.
    SharpenPresetComboBoxToIndex(0);
    SharpenResetCat1SliderValues();
    SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenCat2ResetButtonClicked()
{
    SharpenPresetComboBoxToIndex(0);
    SharpenResetCat2SliderValues();
    SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenCat3ResetButtonClicked()
{
    SharpenPresetComboBoxToIndex(0);
    SharpenResetCat3SliderValues();
    SharpenRecalcImage();
}

void OrvPostProcessingDockWidget::SharpenGeneralResetButtonClicked()
{
    // The row follows the sliders here, unlike in the other three handlers. What matters is that
    // both are done before SharpenRecalcImage records the panel.
    SharpenResetGeneralSliderValues();
    SharpenPresetComboBoxToIndex(0);
    SharpenRecalcImage();
}
