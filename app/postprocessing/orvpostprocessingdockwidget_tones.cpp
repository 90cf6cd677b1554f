// Colour tones: a toning choice of eight presets with a hue angle, a
// saturation and an opacity, and the two toning colours (the hue and its
// opposite) derived from the angle.

#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// The toning buttons 1..8 and the slider fractions they set.
struct SColorTone
{
    const char *icon;
    const char *tooltip;
    float opacity;
    float saturation;
    // A fraction of the full hue circle, not degrees: 0.0556 on the 0 to 360 slider is about 20°.
    float angle;
};

// Row i belongs to button i and to mode i + 1. The numbers are positional, in the order opacity,
// saturation, angle, so row 2 means 75% opacity, 75% saturation and a hue of 0.65.
const SColorTone kColorTones[8] = {
    {"Farbtonung1", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 1"), 0.5f, 0.5f, 0.0556f},
    {"Farbtonung2", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 2"), 0.75f, 0.75f, 0.65f},
    {"Farbtonung3", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 3"), 0.5f, 0.4f, 0.3f},
    {"Farbtonung4", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 4"), 0.5f, 0.6f, 0.5f},
    {"Farbtonung5", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 5"), 0.4f, 0.6f, 0.4f},
    {"Farbtonung6", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 6"), 0.6f, 0.4f, 0.75f},
    {"Farbtonung7", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 7"), 0.5f, 0.4f, 0.16f},
    {"Farbtonung8", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Colortones 8"), 0.5f, 0.35f, 0.0f},
};

// The hue circle's corners red, yellow, green, cyan, blue, magenta; never
// quite 0, so that a toning colour keeps a trace of every channel.
constexpr float kHueCorners[6][3] = {
    {1.0f, 0.1f, 0.1f}, {1.0f, 1.0f, 0.1f}, {0.1f, 1.0f, 0.1f},
    {0.1f, 1.0f, 1.0f}, {0.1f, 0.1f, 1.0f}, {1.0f, 0.1f, 1.0f},
};

// Blends linearly between the two nearest corners of the hue circle. The angle is a fraction of
// the circle and must not be negative, as it yields an array index. For 0.25, t is 1.5, so k = 1
// and f = 0.5: halfway from yellow to green, which gives 0.55, 1.0, 0.1.
void HueColour(float angle, float rgb[3])
{
    const float t = 6.0f * angle;
    // The remainder closes the circle: an angle of 1.0 gives t = 6 and k = 0, the same red as
    // angle 0.
    const int k = static_cast<int>(t) % 6;
    const float f = t - std::floor(t);
    const int next = (k + 1) % 6;
    for (int c = 0; c < 3; ++c)
        rgb[c] = kHueCorners[k][c] * (1.0f - f) + kHueCorners[next][c] * f;
}

// Returns 0 for a slider not yet built, so the getters below can be called before the panel
// exists.
float Fraction(const OrvSlider *slider)
{
    return slider ? slider->GetValueF() : 0.0f;
}
} // namespace

void OrvPostProcessingDockWidget::InitializeColorTones()
{
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pColorTonesGroupBox = new QGroupBox(tr("Farbtonungen"), this);
    m_pColorTonesGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pColorTonesGroupBox);
    m_pColorTonesGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Farbtonungen Groupbox")));
    auto *area = new QVBoxLayout(m_pColorTonesGroupBox);
    auto *row = new QHBoxLayout;
    area->addLayout(row);

    // Every button here, the reset button included, goes to one handler that tells them apart by
    // sender().
    const auto toneButton = [&](const char *icon, const char *tip) {
        auto *button = new QPushButton(this);
        button->setFixedSize(18, 18);
        button->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
        button->setToolTip(tooltip(tip));
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::colortonesButtonClicked);
        row->addWidget(button);
        return button;
    };
    // Not checkable, as it is an action and not a mode. UpdateColorTonesArea enables it while a
    // tone is chosen.
    m_pColorTonesResetButton = toneButton("FarbfilterToDefault", QT_TR_NOOP("Tooltip ColorTones Reset"));
    m_pColorTonesResetButton->setCheckable(false);
    m_pColorTonesResetButton->setEnabled(false);
    for (size_t i = 0; i < m_pColorTonesButtons.size(); ++i) {
        m_pColorTonesButtons[i] = toneButton(kColorTones[i].icon, kColorTones[i].tooltip);
        m_pColorTonesButtons[i]->setCheckable(true);
    }

    const QString greyGroove = QStringLiteral("stop:0.0 #3f3f3f, stop:1.0 #bfbfbf");
    // Builds a slider without placing it, so the order in the panel comes from the addWidget calls
    // further down and not from the order of creation.
    const auto toneSlider = [&](const QString &name, const QString &low, const QString &high, const QString &unit,
                                int maximum, const QString &groove, const char *tip) {
        auto *slider = new OrvSlider(this, name, low, high, unit, 0, maximum, 10, 1, false, groove, false);
        slider->setToolTip(tooltip(tip));
        // Set before the signal is connected, so building the panel can't start a recomputation.
        slider->SetValueInt(0);
        slider->SetKeyInterval(400.0);
        slider->hide();
        connect(slider, &OrvSlider::valueUpdated, this, &OrvPostProcessingDockWidget::ColorTonesChanged);
        return slider;
    };
    m_pColorTonesOpacitySlider = toneSlider(tr("Deckkraft"), tr("gering"), tr("hoch"), QStringLiteral("%"), 100,
                                            greyGroove, QT_TR_NOOP("tooltip ColorTones Deckkraft Slider"));
    m_pColorTonesSaturationSlider = toneSlider(tr("Sättigung"), tr("gering"), tr("hoch"), QStringLiteral("%"), 100,
                                               greyGroove, QT_TR_NOOP("tooltip ColorTones Saturation Slider"));
    m_pColorTonesAngleSlider = toneSlider(
        tr("Farbton"), tr("-180°"), tr("180°"), QStringLiteral("°"), 360,
        QStringLiteral("stop:0.0 #ff0000, stop:0.16 #ffff00, stop:0.33 #00ff00, stop:0.5 #00ffff, "
                       "stop:0.66 #0000ff, stop:0.83 #ff00ff, stop:1.0 #ff00ff"),
        QT_TR_NOOP("tooltip ColorTones Angle Slider"));
    area->addWidget(m_pColorTonesAngleSlider);
    area->addWidget(m_pColorTonesSaturationSlider);
    area->addWidget(m_pColorTonesOpacitySlider);

    m_pColorTonesGroupBox->hide();
}

// The mode is read from the buttons: 0 for no toning, otherwise the button's index plus one. The
// click handler leaves at most one button checked.
int OrvPostProcessingDockWidget::GetColorTonesMode() const
{
    int mode = 0;
    for (size_t i = 0; i < m_pColorTonesButtons.size(); ++i)
        if (m_pColorTonesButtons[i] && m_pColorTonesButtons[i]->isChecked())
            mode = static_cast<int>(i) + 1;
    return mode;
}

float OrvPostProcessingDockWidget::GetColorTonesAngle() const
{
    return Fraction(m_pColorTonesAngleSlider);
}

float OrvPostProcessingDockWidget::GetColorTonesSaturation() const
{
    return Fraction(m_pColorTonesSaturationSlider);
}

float OrvPostProcessingDockWidget::GetColorTonesIntensity() const
{
    return Fraction(m_pColorTonesOpacitySlider);
}

// Any output pointer may be null, so a caller can ask for just one of the two colours. The
// opposite lies half a circle away: for 0.65 the sum 1.15 wraps to 0.15, which turns a blue into a
// yellow of 1.0, 0.91, 0.1.
void OrvPostProcessingDockWidget::GetColorTonesColors(float *red, float *green, float *blue, float *oppositeRed,
                                                      float *oppositeGreen, float *oppositeBlue) const
{
    const float angle = GetColorTonesAngle();
    float opposite = angle + 0.5f;
    // A sum of exactly 1.0 is left as it is, because HueColour treats it like 0.
    if (opposite > 1.0f)
        opposite -= 1.0f;
    float tone[3];
    float other[3];
    HueColour(angle, tone);
    HueColour(opposite, other);
    float *outputs[6] = {red, green, blue, oppositeRed, oppositeGreen, oppositeBlue};
    for (int c = 0; c < 3; ++c) {
        if (outputs[c])
            *outputs[c] = tone[c];
        if (outputs[c + 3])
            *outputs[c + 3] = other[c];
    }
}

// Raises each channel to a power and scales the result to length 1, so the power sets how far the
// channels differ. Red 1.0, 0.1, 0.1 stays near 0.99, 0.10, 0.10 at power 1 and becomes almost
// grey, 0.59, 0.57, 0.57, at power 0. Channels must not be negative, as pow has no real result for
// them here.
void OrvPostProcessingDockWidget::SaturateColorTones(float red, float green, float blue, float power, float *outRed,
                                                     float *outGreen, float *outBlue)
{
    // The small offset keeps the exponent above 0 at power 0. Anything to the power of 0 is 1,
    // which would turn black into grey.
    const float e = power + 0.01f;
    const float r = std::pow(red, e);
    const float g = std::pow(green, e);
    const float b = std::pow(blue, e);
    // The floor keeps black black instead of dividing by zero.
    const float length = std::max(std::sqrt(r * r + g * g + b * b), 0.001f);
    if (outRed)
        *outRed = r / length;
    if (outGreen)
        *outGreen = g / length;
    if (outBlue)
        *outBlue = b / length;
}

// Makes the tone buttons exclusive by clearing all and checking the clicked one again. A second
// click on the active tone thus doesn't switch it off but restores its slider values; the reset
// button ends the toning.
void OrvPostProcessingDockWidget::colortonesButtonClicked()
{
    const QObject *clicked = sender();
    for (QPushButton *button : m_pColorTonesButtons)
        if (button)
            button->setChecked(false);
    const SColorTone reset = {nullptr, nullptr, 0.0f, 0.0f, 0.0f};
    // Stays null if the sender is neither the reset button nor a tone button; the sliders then
    // keep their values.
    const SColorTone *values = clicked && clicked == m_pColorTonesResetButton ? &reset : nullptr;
    for (size_t i = 0; i < m_pColorTonesButtons.size(); ++i) {
        if (clicked && clicked == m_pColorTonesButtons[i]) {
            values = &kColorTones[i];
            m_pColorTonesButtons[i]->setChecked(true);
        }
    }
    // SetValueF reports nothing, so the three changes cause no recomputation of their own; the one
    // call at the end covers them all.
    if (values && m_pColorTonesOpacitySlider && m_pColorTonesSaturationSlider && m_pColorTonesAngleSlider) {
        m_pColorTonesOpacitySlider->SetValueF(values->opacity);
        m_pColorTonesSaturationSlider->SetValueF(values->saturation);
        m_pColorTonesAngleSlider->SetValueF(values->angle);
    }
    // A double click on a slider returns it to the chosen tone.
    for (OrvSlider *slider : {m_pColorTonesOpacitySlider, m_pColorTonesSaturationSlider, m_pColorTonesAngleSlider})
        if (slider)
            slider->SetCenterValueInt(slider->GetValueInt());
    ColorTonesChanged();
}

// Reached from slider changes and from the buttons. The panel is brought up to date first, then
// the image and the preset previews are recomputed.
void OrvPostProcessingDockWidget::ColorTonesChanged()
{
    UpdateColorTonesArea();
    RecomputeWithPresetPreviews();
}

// Adjusts the panel to the current mode without recomputing anything. The sliders are visible just
// while a tone is chosen.
void OrvPostProcessingDockWidget::UpdateColorTonesArea()
{
    const bool toning = GetColorTonesMode() != 0;
    for (OrvSlider *slider : {m_pColorTonesOpacitySlider, m_pColorTonesSaturationSlider, m_pColorTonesAngleSlider})
        if (slider)
            slider->setVisible(toning);
    if (m_pColorTonesResetButton)
        m_pColorTonesResetButton->setEnabled(toning);
    // Needed on slider changes too, not just on a new mode, because the groove colours depend on
    // the angle.
    SetColorTonesSaturationSliderStylesheet();
}

// Colours the saturation groove from the nearly grey to the vivid form of the current hue, using
// the powers 0 and 1 as its two ends.
void OrvPostProcessingDockWidget::SetColorTonesSaturationSliderStylesheet()
{
    if (!m_pColorTonesSaturationSlider)
        return;
    float tone[3];
    GetColorTonesColors(&tone[0], &tone[1], &tone[2], nullptr, nullptr, nullptr);
    float vivid[3];
    float grey[3];
    SaturateColorTones(tone[0], tone[1], tone[2], 1.0f, &vivid[0], &vivid[1], &vivid[2]);
    SaturateColorTones(tone[0], tone[1], tone[2], 0.0f, &grey[0], &grey[1], &grey[2]);
    // The channels were scaled to length 1, so none exceeds 1 and the products stay within 0 to
    // 255. The casts cut off the fraction: for pure red the vivid end is 252, 24, 24 and the grey
    // end 149, 146, 146.
    const auto hex = [](const float rgb[3]) {
        return GUI::RGBToHexString(static_cast<int>(rgb[0] * 255.0f), static_cast<int>(rgb[1] * 255.0f),
                                   static_cast<int>(rgb[2] * 255.0f), 1.0f);
    };
    m_pColorTonesSaturationSlider->SetStyleSheet(QStringLiteral("stop:0.0 #") + hex(grey) +
                                                 QStringLiteral(", stop:1.0 #") + hex(vivid));
}
