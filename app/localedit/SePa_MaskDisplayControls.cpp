/*
 * Holds the colour and opacity with which the edited mask is drawn, and the slider and colour
 * buttons that change them. User input arrives in the slots, which store the new value first and
 * then emit SigUpdate with the repaint flag. Update works the other way and pushes the stored
 * opacity back into the slider. A temporary override sits beside the normal opacity and never
 * replaces it, so switching the override off brings the old value back.
 */
#include "app/localedit/SePa_MaskDisplayControls.h"

#include "app/frame/GUI_Slider.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "app/localedit/SelectivePainter.h"

#include <QtGui/QIcon>
#include <QtGui/QShortcut>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {
struct SColour
{
    const char *icon;
    int r, g, b;
};
// The position in this table is both the button id and the colour index. Inside the class the
// plain name kColours means the member constant 8, so the table has to be written as ::kColours
// there.
const SColour kColours[CSePa_MaskDisplayControls::kColours] = {
    {"Farbfilter_weiss", 255, 255, 255}, {"Farbfilter_rot", 255, 0, 0},      {"Farbfilter_orange", 255, 165, 0},
    {"Farbfilter_gelb", 255, 255, 0},    {"Farbfilter_grun", 0, 255, 0},     {"Farbfilter_cyan", 0, 255, 255},
    {"Farbfilter_blau", 0, 0, 255},      {"Farbfilter_violett", 128, 0, 128},
};
} // namespace

CSePa_MaskDisplayControls::CSePa_MaskDisplayControls(CSelectivePainter *painter)
    : CSePa_ControlBase<GUI::CSectionFrame>(painter, painter)
{
    setFixedWidth(250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    m_pOpacitySlider = new GUI::CSlider(this, tr("Mask opacity"), tr("-"), tr("+"));
    m_pOpacitySlider->setFixedWidth(224);
    m_pOpacitySlider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    m_pOpacitySlider->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Mask Opacity")));
    m_pOpacitySlider->SetResetValueFloat(0.5f);
    m_pOpacitySlider->SetSmoothUpdate(true);
    layout->addWidget(m_pOpacitySlider, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    auto *row = new QHBoxLayout();
    row->addItem(new QSpacerItem(6, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    // A QButtonGroup is exclusive by default, so checking one colour unchecks the previous one.
    m_pColorGroup = new QButtonGroup(this);
    for (int i = 0; i < kColours; ++i) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setFixedSize(20, 20);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(::kColours[i].icon)));
        button->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Mask Color")));
        m_pColorGroup->addButton(button, i);
        m_apColorButtons[i] = button;
        row->addWidget(button, 0, Qt::AlignHCenter);
    }
    row->addItem(new QSpacerItem(6, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(row, 0);
    connect(m_pOpacitySlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskDisplayControls::OnMaskOpacity);
    connect(m_pColorGroup, &QButtonGroup::idPressed, this, &CSePa_MaskDisplayControls::OnMaskColorChanged);
    // Has to follow the creation of the slider and the buttons, because it checks button 0 and
    // restyles the slider.
    Clear();
    SetMaskOpacitySliderStyle();
}

void CSePa_MaskDisplayControls::Update(quint32)
{
    // The slider shows the normal opacity even while an override is active; it is only disabled
    // then, so the user cannot change a value that has no visible effect.
    m_pOpacitySlider->SetValueFloat(m_fMaskOpacity, true);
    m_pOpacitySlider->setEnabled(!m_bOpacityOverwrite);
    // Not the panel base's update: the mask display stays usable while the
    // selector area shows.
}

// Returns to white at half opacity without an override. The slider position follows at the next
// Update, and no signal is emitted, so a repaint is up to the caller. Checking the button from
// code does not raise idPressed, so OnMaskColorChanged does not run.
void CSePa_MaskDisplayControls::Clear()
{
    m_fMaskOpacity = 0.5f;
    m_fOpacityOverwrite = 0.0f;
    m_bOpacityOverwrite = false;
    m_iMaskColor = 0;
    m_apColorButtons[0]->setChecked(true);
    // The slider follows the colour back to white.
    SetMaskOpacitySliderStyle();
}

QColor CSePa_MaskDisplayControls::GetMaskColor() const
{
    // The index needs no clamp here: it is written only by Clear, with 0, and by
    // OnMaskColorChanged after its range check.
    const SColour &c = ::kColours[m_iMaskColor];
    return QColor(c.r, c.g, c.b);
}

QString CSePa_MaskDisplayControls::SliderStyle(int colour)
{
    // The clamp keeps a foreign index inside the table, so 9 picks the last entry, 7, and -1 the
    // first.
    const SColour &c = ::kColours[Helper::MathClamp(colour, 0, kColours - 1)];
    QString style = QStringLiteral("stop:0 #3f3f3f, stop:1 #ColorEnd");
    return style.replace(QStringLiteral("ColorEnd"), GUI::RGBToHexString(c.r, c.g, c.b, 0.75f));
}

void CSePa_MaskDisplayControls::SetMaskOpacitySliderStyle() { m_pOpacitySlider->SetStyleSheet(SliderStyle(m_iMaskColor)); }

// The same value twice switches the override off, a different value replaces it. Starting without
// one, 0.0 hides the mask, 1.0 then shows it opaque, and a second 1.0 returns to the slider's
// opacity.
void CSePa_MaskDisplayControls::ToggleMaskOpacityOverwrite(float v)
{
    if (m_bOpacityOverwrite && Helper::MathIsEqualFlt(m_fOpacityOverwrite, v)) {
        m_bOpacityOverwrite = false;
    } else {
        m_bOpacityOverwrite = true;
        m_fOpacityOverwrite = v;
    }
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_REPAINT);
}

void CSePa_MaskDisplayControls::OnMaskOpacity()
{
    m_fMaskOpacity = m_pOpacitySlider->GetValueFloat();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_REPAINT);
}

void CSePa_MaskDisplayControls::OnOpacityOverwriteMin()
{
    std::printf("CSePa_MaskDisplayControls::OnOpacityOverwriteMin(): \n");
    ToggleMaskOpacityOverwrite(0.0f);
}

void CSePa_MaskDisplayControls::OnOpacityOverwriteMax()
{
    std::printf("CSePa_MaskDisplayControls::OnOpacityOverwriteMax(): \n");
    ToggleMaskOpacityOverwrite(1.0f);
}

void CSePa_MaskDisplayControls::OnMaskColorChanged(int iButtonId)
{
    if (iButtonId == m_iMaskColor || iButtonId < 0 || iButtonId >= kColours)
        return;
    // The new index is stored before the mask image is refreshed and the signal goes out, so code
    // that calls GetMaskColor during either step gets the new colour.
    m_iMaskColor = iButtonId;
    SetMaskOpacitySliderStyle();
    m_pSelectivePainter->MaskContainer().RefreshSelectedMaskImage();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_REPAINT);
}

void CSePa_MaskDisplayControls::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    // One action name is registered twice: without a modifier it toggles the hidden mask, with
    // Shift the opaque one. When the helper returns no shortcut, the connection is skipped.
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("toggleMaskOpacity"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, this, &CSePa_MaskDisplayControls::OnOpacityOverwriteMin);
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("toggleMaskOpacity"), CShortcutHelper::eMOD_SHIFT))
        connect(s, &QShortcut::activated, this, &CSePa_MaskDisplayControls::OnOpacityOverwriteMax);
}
