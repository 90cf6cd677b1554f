// Grey conversion: the colour and the strength of the filter through which a
// black-and-white picture would be taken. No operator reads the two values;
// they travel with every preset and the project.

#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <iterator>

namespace
{
// The filter buttons after the reset button, with the slider fractions they
// set. 0.333 is stored as a position of 100 of 300, read back as 1/3.
struct SFarbfilter
{
    // Name of a theme icon as Latin-1 text; GUI::ThemeIcon turns it into the picture when the
    // button is built.
    const char *icon;
    // Untranslated source text. It goes through tr() only when the button is built, so the table
    // itself does not depend on the language.
    const char *tooltip;
    // Hue as a fraction of the colour slider's range of 0 to 360: 1/12 is position 30 (orange),
    // 1/3 is 120 (green) and 2/3 is 240 (blue).
    float colour;
    float saturation;
};

// QT_TRANSLATE_NOOP marks the text for the translation tools and yields the plain literal. Its
// context has to be the class name, because the dock's tr() looks the text up under that name.
const SFarbfilter kFarbfilterReset = {"FarbfilterToDefault", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget",
                                                                               "Tooltip Farbfilter Reset"),
                                      0.5f, 0.0f};
// Entry i belongs to m_pFarbfilterButtons[i], so this table and that array must keep the same
// length and order. The first entry carries the same values as the reset entry, so choosing it
// also counts as neutral.
const SFarbfilter kFarbfilters[8] = {
    {"Farbfilter_weiss", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter weiss"), 0.5f, 0.0f},
    {"Farbfilter_rot", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter rot"), 0.0f, 0.333f},
    {"Farbfilter_orange", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter orange"),
     1.0f / 12.0f, 0.333f},
    {"Farbfilter_gelb", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter gelb"), 1.0f / 6.0f,
     0.333f},
    {"Farbfilter_grun", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter grun"), 1.0f / 3.0f,
     0.333f},
    {"Farbfilter_cyan", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter cyan"), 0.5f, 0.333f},
    {"Farbfilter_blau", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter blau"), 2.0f / 3.0f,
     0.333f},
    {"Farbfilter_violett", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Farbfilter violett"),
     5.0f / 6.0f, 0.333f},
};

// Start position of the colour slider, answer while there is no slider, and reference for the
// neutral test. It has to equal the colour in kFarbfilterReset, or the reset button would stay
// enabled after a reset.
constexpr float kNeutralGreyColour = 0.5f;
} // namespace

void OrvPostProcessingDockWidget::InitializeGreyConversion()
{
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pGreyScaleGroupBox = new QGroupBox(tr("Grauwandlung"), this);
    m_pGreyScaleGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pGreyScaleGroupBox);
    auto *area = new QVBoxLayout(m_pGreyScaleGroupBox);
    auto *row = new QHBoxLayout;
    area->insertLayout(0, row);

    // All nine buttons share one slot, which tells them apart by sender(). The returned pointers
    // must therefore be stored in the members the slot compares with.
    const auto filterButton = [&](const SFarbfilter &filter) {
        auto *button = new QPushButton(this);
        button->setToolTip(tooltip(filter.tooltip));
        button->setIcon(GUI::ThemeIcon(QString::fromLatin1(filter.icon)));
        button->setFixedSize(18, 18);
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::farbfilterButtonClicked);
        row->addWidget(button);
        return button;
    };
    m_pGreyScaleResetButton = filterButton(kFarbfilterReset);
    m_pGreyScaleResetButton->setCheckable(false);
    // The sliders start at the neutral values, so there is nothing to reset yet;
    // SetGreyScaleResetEnabled takes over from the first change.
    m_pGreyScaleResetButton->setEnabled(false);
    for (size_t i = 0; i < std::size(kFarbfilters); ++i)
        m_pFarbfilterButtons[i] = filterButton(kFarbfilters[i]);

    m_pGreyScaleColorSlider = new OrvSlider(
        this, tr("Farbton"), tr("-180°"), tr("180°"), QStringLiteral("°"), 0, 360, 10, 1, false,
        QStringLiteral("stop:0.0 #ff0000, stop:0.16 #ffff00, stop:0.33 #00ff00, stop:0.5 #00ffff, "
                       "stop:0.66 #0000ff, stop:0.83 #ff00ff, stop:1.0 #ff0000"),
        false);
    m_pGreyScaleColorSlider->setToolTip(tooltip(QT_TR_NOOP("tooltip Greyscale Farbton Slider")));
    m_pGreyScaleColorSlider->SetValueF(kNeutralGreyColour);
    m_pGreyScaleColorSlider->SetKeyInterval(400.0);

    m_pGreyScaleSaturationSlider =
        new OrvSlider(this, tr("Intensität"), tr("schwach"), tr("stark"), QStringLiteral("%"), 0, 300, 10, 1, false,
                      QStringLiteral("stop:0 #7f7f7f, stop:1 #ffffff"), false);
    m_pGreyScaleSaturationSlider->setToolTip(tooltip(QT_TR_NOOP("tooltip Greyscale Intensity Slider")));
    m_pGreyScaleSaturationSlider->SetCenterValueF(0.0f);
    m_pGreyScaleSaturationSlider->SetToCenterValue();
    m_pGreyScaleSaturationSlider->SetKeyInterval(400.0);

    // Connected only after the start values are set, so building the group does not run
    // GreyScaleChanged and start a recomputation.
    for (OrvSlider *slider : {m_pGreyScaleColorSlider, m_pGreyScaleSaturationSlider}) {
        connect(slider, &OrvSlider::valueUpdated, this, &OrvPostProcessingDockWidget::GreyScaleChanged);
        area->addWidget(slider);
    }
    m_pGreyScaleGroupBox->hide();
}

float OrvPostProcessingDockWidget::GetGreyScaleColorValue() const
{
    return m_pGreyScaleColorSlider ? m_pGreyScaleColorSlider->GetValueF() : kNeutralGreyColour;
}

float OrvPostProcessingDockWidget::GetGreyScaleSaturationValue() const
{
    return m_pGreyScaleSaturationSlider ? m_pGreyScaleSaturationSlider->GetValueF() : 0.0f;
}

// Neutral needs both values within 0.001 of their defaults. One slider step is larger than that,
// 1/360 (about 0.0028) for the colour and 1/300 (about 0.0033) for the strength, so a single step
// already enables the button while rounding does not.
void OrvPostProcessingDockWidget::SetGreyScaleResetEnabled()
{
    if (!m_pGreyScaleResetButton)
        return;
    const bool neutral = std::fabs(GetGreyScaleColorValue() - kNeutralGreyColour) < 0.001f &&
                         std::fabs(GetGreyScaleSaturationValue()) < 0.001f;
    m_pGreyScaleResetButton->setEnabled(!neutral);
}

// Finds the table entry of the clicked button by comparing pointers and moves both sliders to it.
// With no matching sender the sliders stay put, and the closing call just applies their present
// values again.
void OrvPostProcessingDockWidget::farbfilterButtonClicked()
{
    const QObject *button = sender();
    const SFarbfilter *filter = nullptr;
    if (button && button == m_pGreyScaleResetButton)
        filter = &kFarbfilterReset;
    for (size_t i = 0; i < m_pFarbfilterButtons.size(); ++i)
        if (button && button == m_pFarbfilterButtons[i])
            filter = &kFarbfilters[i];
    if (filter && m_pGreyScaleColorSlider && m_pGreyScaleSaturationSlider) {
        m_pGreyScaleColorSlider->SetValueF(filter->colour);
        m_pGreyScaleSaturationSlider->SetValueF(filter->saturation);
    }
    GreyScaleChanged();
}

// Common end of a slider move and a filter click. The presets and the post-processing object get
// the new pair before the recomputation is started, so that it works with the new values and not
// the previous ones.
void OrvPostProcessingDockWidget::GreyScaleChanged()
{
    SetGreyScaleResetEnabled();
    const float colour = GetGreyScaleColorValue();
    const float saturation = GetGreyScaleSaturationValue();
    if (g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->SetAllGreyScale(colour, saturation);
    if (m_pPostProcessing) {
        m_pPostProcessing->SetGreyScaleColor(colour);
        m_pPostProcessing->SetGreyScaleSaturation(saturation);
    }
    RecomputeWithPresetPreviews();
}
