/*
 * Builds the row of painting tools and keeps the brush and pick settings in m_PaintParam. Pressing
 * an edit button looks up a mode in a table, hands it to the painter and emits SigUpdate with the
 * flags of that table row. Mode toggles and sliders write into m_PaintParam and then emit
 * SigUpdate, while Update copies the parameters back into the sliders. EnableControls chooses
 * which toggle or slider each capsule presents, based on the painter's current mode.
 */
#include "app/localedit/SePa_PaintControls.h"

#include "app/frame/GUI_ButtonGroup.h"
#include "app/frame/GUI_HideCapsule.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/ShortcutHelper.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SelectivePainter.h"
#include "engine/core/MP_calc_spbrush.h"

#include <QtGui/QIcon>
#include <QtGui/QShortcut>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <cstdio>

using enum ISelectivePainterWindow::EUpdate;

namespace {

// One row per edit button. A row with created false gets no widget, yet its mode and flags can
// still be looked up by id; gap is the width of the spacer placed after the button, with 0 for
// none.
struct SEditButton
{
    const char *icon;
    const char *tooltip;
    bool created;
    int gap;
    CSePa_Painter::EMode mode;
    quint32 flags;
    const char *action;
};

// The row number is the button id used by the group, by m_apEditButtons and by the lookups below,
// so moving a row changes the ids. The row for ePick has no button but keeps id 5, which leaves
// fill at 6.
const SEditButton kEditButtons[7] = {
    {"SP_paint_add", "tooltip Selective Painter Window Paint Mode Add", true, 0, CSePa_Painter::eAdd, eUPDATE_BRUSH, "paintModeAdd"},
    {"SP_paint_add_clip", "tooltip Selective Painter Window Paint Mode Add Clip", true, 10, CSePa_Painter::eAddClip, eUPDATE_BRUSH,
     "paintModeAddClip"},
    {"SP_paint_sub", "tooltip Selective Painter Window Paint Mode Subtract", true, 0, CSePa_Painter::eSubtract, eUPDATE_BRUSH,
     "paintModeSubtract"},
    {"SP_paint_sub_clip", "tooltip Selective Painter Window Paint Mode Subtract Clip", true, 10,
     CSePa_Painter::eSubtractClip, eUPDATE_BRUSH, "paintModeSubtractClip"},
    {"SP_paint_smooth", "tooltip Selective Painter Window Paint Mode Smooth", true, 10, CSePa_Painter::eSmooth, eUPDATE_BRUSH,
     "paintModeSmooth"},
    {"SP_create_mask", "tooltip Selective Painter Window Paint Mode Pick", false, 0, CSePa_Painter::ePick, eUPDATE_PICK,
     "paintModePick"},
    {"SP_fill_mask", "tooltip Selective Painter Window Paint Mode Fill", true, 0, CSePa_Painter::eFill, eUPDATE_REPAINT, "paintModeFill"},
};

QPushButton *MakeModeButton(QWidget *parent, const char *icon, const QString &tooltip)
{
    auto *button = new QPushButton(parent);
    button->setCheckable(true);
    button->setFixedSize(30, 30);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setToolTip(SePa_Tooltip(tooltip));
    return button;
}

} // namespace

CSePa_PaintControls::CSePa_PaintControls(CSelectivePainter *painter)
    : GUI::CSectionFrame(painter), m_pSelectivePainter(painter)
{
    // The painter's width is read once, while the row is built: from 1500 pixels on the gaps are
    // 30 and 20, below that 0 and 10. m_iSliderGap must be set before CreateSlider, which reads
    // it.
    const bool wide = painter->width() >= 1500;
    m_iGroupGap = wide ? 30 : 0;
    m_iSliderGap = wide ? 20 : 10;
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(this);
    // This stretchable spacer and its twin at the end of the row take up spare width on both sides
    // and so keep the tools towards the middle.
    row->addItem(new QSpacerItem(10, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    auto *edit = new QHBoxLayout();
    edit->setContentsMargins(0, 0, 0, 0);
    CreateEditButtons(edit);
    row->addLayout(edit);
    row->addSpacing(m_iGroupGap);
    auto *modes = new QHBoxLayout();
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(2);
    CreateModeButtons(modes);
    row->addLayout(modes);
    row->addSpacing(m_iGroupGap);
    auto *sliders = new QHBoxLayout();
    sliders->setContentsMargins(0, 0, 0, 0);
    sliders->setSpacing(2);
    CreateSlider(sliders);
    row->addLayout(sliders);
    row->addItem(new QSpacerItem(10, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));

    // The groups exist only after the Create calls above, so the connections have to come after
    // them.
    connect(m_pEditButtonGroup, &GUI::CButtonGroup::SigButtonPressed, this, &CSePa_PaintControls::OnEdit);
    connect(m_pBrushModeGroup, &QButtonGroup::idPressed, this, &CSePa_PaintControls::OnBrushMode);
    connect(m_pPickModeGroup, &QButtonGroup::idPressed, this, &CSePa_PaintControls::OnPickMode);
    Clear();
}

void CSePa_PaintControls::CreateEditButtons(QLayout *row)
{
    m_pEditButtonGroup = new GUI::CButtonGroup(this);
    // Skipped rows still use up their number, so the created buttons carry the ids 0 to 4 and 6.
    for (int id = 0; id < 7; ++id) {
        const SEditButton &e = kEditButtons[id];
        if (!e.created)
            continue;
        auto *button = new GUI::CPushButton(this);
        button->setCheckable(true);
        button->setFixedSize(30, 30);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(e.icon)));
        button->setToolTip(SePa_Tooltip(tr(e.tooltip)));
        m_pEditButtonGroup->AddButton(button, id);
        m_apEditButtons[id] = button;
        row->addWidget(button);
        if (e.gap > 0)
            row->addItem(new QSpacerItem(e.gap, 1, QSizePolicy::Maximum, QSizePolicy::Fixed));
    }
}

// Each of the two capsules holds a brush toggle and a pick toggle in the same place of the row:
// fill with colour, and raycast with luminance. EnableControls switches between the two. Separate
// button groups keep the brush choice and the pick choice independent of each other.
void CSePa_PaintControls::CreateModeButtons(QLayout *row)
{
    m_pBrushModeGroup = new QButtonGroup(this);
    m_pPickModeGroup = new QButtonGroup(this);
    const char *brushIcons[2] = {"SP_mode_fill", "SP_mode_raycast"};
    const char *brushTips[2] = {"tooltip Selective Painter Window Brush Mode Fill",
                                "tooltip Selective Painter Window Brush Mode Raycast"};
    const char *pickIcons[2] = {"SP_create_fromcolor", "SP_create_fromluminance"};
    const char *pickTips[2] = {"tooltip Selective Painter Window Pick Mode Color",
                               "tooltip Selective Painter Window Pick Mode Luminanz"};
    for (int c = 0; c < 2; ++c) {
        auto *capsule = new GUI::CPushButtonHideCapsule(this);
        QPushButton *brush = MakeModeButton(this, brushIcons[c], tr(brushTips[c]));
        QPushButton *pick = MakeModeButton(this, pickIcons[c], tr(pickTips[c]));
        m_pBrushModeGroup->addButton(brush, c);
        m_pPickModeGroup->addButton(pick, c);
        // One index pair is stored for both capsules, with the second pass overwriting the first.
        // Both must therefore be filled in the same order, brush before pick.
        m_iBrushModeIdx = capsule->AddObject(brush);
        m_iPickModeIdx = capsule->AddObject(pick);
        m_apModeCapsules[c] = capsule;
        row->addWidget(capsule);
        row->setAlignment(capsule, Qt::AlignVCenter);
    }
}

void CSePa_PaintControls::CreateSlider(QLayout *row)
{
    // Shared recipe for the five sliders; they differ only in name, minimum, tooltip, reset value
    // and quantisation.
    auto make = [this](const QString &name, int minimum, const char *tooltip, float reset, bool quantised) {
        auto *slider = new GUI::CSlider(this, name, tr("-"), tr("+"), QStringLiteral("%"), minimum, 100, 0);
        slider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
        slider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        slider->setMinimumWidth(110);
        slider->setMaximumWidth(220);
        slider->setToolTip(SePa_Tooltip(tr(tooltip)));
        slider->SetResetValueFloat(reset);
        slider->SetQuantisationEnabled(quantised);
        // The start value is set before the value signals are connected at the end of
        // CreateSlider, so it cannot reach m_PaintParam through the slots.
        slider->SetValueFloat(0.5f, true);
        return slider;
    };
    // Size and tolerance share one capsule because drawing needs the first and picking the second,
    // never both at once. The other capsules hold a single slider, which EnableControls can
    // deselect.
    m_pSliderCapsuleSize = new GUI::CSliderHideCapsule(this);
    GUI::CSlider *size = make(tr("Size"), 1, "tooltip Selective Painter Window Brush Size", 0.495f, true);
    GUI::CSlider *tolerance = make(tr("Toleranz"), 0, "tooltip Selective Painter Window Pick Tolerance", 0.5f, false);
    m_iSizeIdx = m_pSliderCapsuleSize->AddObject(size);
    m_iToleranceIdx = m_pSliderCapsuleSize->AddObject(tolerance);
    m_pSliderCapsuleOpacity = new GUI::CSliderHideCapsule(this);
    GUI::CSlider *opacity = make(tr("Opacity"), 0, "tooltip Selective Painter Window Brush Opacity", 0.5f, false);
    m_iOpacityIdx = m_pSliderCapsuleOpacity->AddObject(opacity);
    m_pSliderCapsuleEdgeDetect = new GUI::CSliderHideCapsule(this);
    GUI::CSlider *edge = make(tr("Edgedetect"), 0, "tooltip Selective Painter Window Brush Edgedetect", 0.5f, false);
    m_iEdgeDetectIdx = m_pSliderCapsuleEdgeDetect->AddObject(edge);
    m_pSliderCapsuleSoftness = new GUI::CSliderHideCapsule(this);
    GUI::CSlider *soft = make(tr("Softness"), 0, "tooltip Selective Painter Window Brush Softness", 0.5f, false);
    m_iSoftnessIdx = m_pSliderCapsuleSoftness->AddObject(soft);

    GUI::CSliderHideCapsule *capsules[4] = {m_pSliderCapsuleSize, m_pSliderCapsuleOpacity, m_pSliderCapsuleEdgeDetect,
                                           m_pSliderCapsuleSoftness};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            row->addItem(new QSpacerItem(m_iSliderGap, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
        row->addWidget(capsules[i]);
        row->setAlignment(capsules[i], Qt::AlignVCenter);
    }
    // Connected only now, when all slider indexes are stored, since the slots find their slider
    // through them.
    connect(size, &GUI::CSlider::SigValueChanged, this, &CSePa_PaintControls::OnBrushSize);
    connect(tolerance, &GUI::CSlider::SigValueChanged, this, &CSePa_PaintControls::OnTolerance);
    connect(opacity, &GUI::CSlider::SigValueChanged, this, &CSePa_PaintControls::OnOpacity);
    connect(edge, &GUI::CSlider::SigValueChanged, this, &CSePa_PaintControls::OnEdgeDetect);
    connect(soft, &GUI::CSlider::SigValueChanged, this, &CSePa_PaintControls::OnSoftness);
}

GUI::CPushButton *CSePa_PaintControls::EditButton(int id) const
{
    return id >= 0 && id < 7 ? m_apEditButtons[id] : nullptr;
}

// The capsule number is not checked and must be 0 or 1.
QPushButton *CSePa_PaintControls::ModeButton(int capsule, int index) const
{
    return m_apModeCapsules[capsule]->GetObject(index);
}

// Fixes the capsule numbers used throughout the class: 0 size and tolerance, 1 opacity, 2 edge
// detection, 3 softness. The number is not checked, so callers must stay within 0 to 3.
GUI::CSliderHideCapsule *CSePa_PaintControls::SliderCapsule(int capsule) const
{
    GUI::CSliderHideCapsule *capsules[4] = {m_pSliderCapsuleSize, m_pSliderCapsuleOpacity, m_pSliderCapsuleEdgeDetect,
                                           m_pSliderCapsuleSoftness};
    return capsules[capsule];
}

GUI::CSlider *CSePa_PaintControls::Slider(int capsule, int index) const
{
    return SliderCapsule(capsule)->GetObject(index);
}

// Ids outside 0 to 6 give eNone here and 0 in FlagsOfButton. With -1, OnEdit would thus set the
// painter to eNone and emit an update without flags.
CSePa_Painter::EMode CSePa_PaintControls::ModeOfButton(int id)
{
    return id >= 0 && id < 7 ? kEditButtons[id].mode : CSePa_Painter::eNone;
}

quint32 CSePa_PaintControls::FlagsOfButton(int id) { return id >= 0 && id < 7 ? kEditButtons[id].flags : 0; }

void CSePa_PaintControls::Init()
{
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    // The starting brush size is matched to the source image's dimensions; without a valid image
    // it falls back to 0.5.
    m_PaintParam.Init(source.IsValid()
                          ? MP_UI_MatchSPBrushSizeToReferenceSize(source.m_Size.width, source.m_Size.height, 1.0f)
                          : 0.5f);
    // The toggles are read from the parameters after their Init, so buttons and settings agree.
    // Checking them from code does not raise idPressed, so OnBrushMode and OnPickMode stay out of
    // it. The sliders are left to Update.
    m_pBrushModeGroup->button(m_PaintParam.m_bRayCast ? 1 : 0)->setChecked(true);
    m_pPickModeGroup->button(m_PaintParam.m_bPickLuminance ? 1 : 0)->setChecked(true);
    m_pEditButtonGroup->ReleaseButtons(true);
}

// Writes all five values, including those of sliders not selected at the moment, so a slider
// already has the right value when a mode change brings it up.
void CSePa_PaintControls::Update()
{
    Slider(0, m_iSizeIdx)->SetValueFloat(m_PaintParam.m_fBrushSizeRel, true);
    Slider(0, m_iToleranceIdx)->SetValueFloat(m_PaintParam.m_fToleranceRel, true);
    Slider(1, m_iOpacityIdx)->SetValueFloat(m_PaintParam.m_fOpacityRel, true);
    Slider(2, m_iEdgeDetectIdx)->SetValueFloat(m_PaintParam.m_fEdgeDetectRel, true);
    Slider(3, m_iSoftnessIdx)->SetValueFloat(m_PaintParam.m_fSoftnessRel, true);
    EnableControls();
}

// Resets the parameters alone; the sliders show the result after the next Update.
void CSePa_PaintControls::Clear() { m_PaintParam.Reset(); }

void CSePa_PaintControls::EnableControls()
{
    // All three stay false without an active image, so every capsule below is given -1, which
    // stands for no object.
    bool draw = false;
    bool pick = false;
    bool fill = false;
    if (m_pSelectivePainter->CentralControls()->IsImageActive()) {
        const CSePa_Painter &painter = m_pSelectivePainter->Painter();
        draw = painter.IsDrawMode();
        pick = painter.IsPickMode();
        fill = painter.IsFillMode();
        // Edit buttons need both an active image and a selected mask.
        m_pEditButtonGroup->SetEnabled(m_pSelectivePainter->MaskContainer().IsMaskSelected());
    } else {
        m_pEditButtonGroup->SetEnabled(false);
    }
    // Drawing takes precedence over picking. In draw mode the brush toggles and the size, opacity,
    // edge and softness sliders are selected; in pick mode the pick toggles and the tolerance
    // slider; in fill mode only the opacity slider.
    const int mode = draw ? m_iBrushModeIdx : pick ? m_iPickModeIdx : -1;
    for (GUI::CPushButtonHideCapsule *capsule : m_apModeCapsules)
        capsule->SelectObject(mode);
    m_pSliderCapsuleSize->SelectObject(draw ? m_iSizeIdx : pick ? m_iToleranceIdx : -1);
    m_pSliderCapsuleOpacity->SelectObject(draw || fill ? m_iOpacityIdx : -1);
    m_pSliderCapsuleEdgeDetect->SelectObject(draw ? m_iEdgeDetectIdx : -1);
    m_pSliderCapsuleSoftness->SelectObject(draw ? m_iSoftnessIdx : -1);
}

void CSePa_PaintControls::OnEdit(int iButtonId)
{
    std::printf("CSePa_PaintControls::OnEdit() -> Button id: %d\n", iButtonId);
    // The painter gets its mode before the signal is sent, so receivers that query the painter
    // already see the new one. For id 6 that is eFill, followed by a repaint flag instead of the
    // brush flag.
    m_pSelectivePainter->Painter().SetActive(ModeOfButton(iButtonId));
    emit SigUpdate(FlagsOfButton(iButtonId));
}

// Only releases the buttons. It neither sets the painter's mode nor emits SigUpdate.
void CSePa_PaintControls::OnStopPainting()
{
    std::printf("CSePa_PaintControls::OnStopPainting()\n");
    m_pEditButtonGroup->ReleaseButtons(false);
}

void CSePa_PaintControls::OnBrushMode(int id)
{
    std::printf("CSePa_PaintControls::OnBrushMode()\n");
    // Id 1 is the raycast toggle, as numbered in CreateModeButtons; id 0, fill, switches
    // raycasting off.
    m_PaintParam.EnableRayCast(id == 1);
    emit SigUpdate(eUPDATE_BRUSH);
}

void CSePa_PaintControls::OnPickMode(int id)
{
    std::printf("CSePa_PaintControls::OnPickMode()\n");
    // Id 1 is luminance and id 0 colour. Unlike the brush toggles, this asks for a repaint and not
    // for a brush update.
    m_PaintParam.EnablePickLuminance(id == 1);
    emit SigUpdate(eUPDATE_REPAINT);
}

void CSePa_PaintControls::OnBrushSize()
{
    std::printf("CSePa_PaintControls::OnBrushSize()\n");
    // The value is read back from the slider, as in the four slots that follow. They send the
    // partial flag along with the brush flag, and the signal goes out even if no slider is found.
    if (GUI::CSlider *s = Slider(0, m_iSizeIdx))
        m_PaintParam.SetBrushSizeRel(s->GetValueFloat());
    emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
}

void CSePa_PaintControls::OnTolerance()
{
    std::printf("CSePa_PaintControls::OnTolerance()\n");
    // Tolerance lives in capsule 0 next to the size, so the stored index, not the capsule number,
    // tells the two apart.
    if (GUI::CSlider *s = Slider(0, m_iToleranceIdx))
        m_PaintParam.SetToleranceRel(s->GetValueFloat());
    emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
}

void CSePa_PaintControls::OnOpacity()
{
    std::printf("CSePa_PaintControls::OnOpacity()\n");
    // This one slider serves both drawing and filling, so a change made in one mode carries over
    // to the other.
    if (GUI::CSlider *s = Slider(1, m_iOpacityIdx))
        m_PaintParam.SetOpacityRel(s->GetValueFloat());
    emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
}

void CSePa_PaintControls::OnEdgeDetect()
{
    std::printf("CSePa_PaintControls::OnEdgeDetect()\n");
    if (GUI::CSlider *s = Slider(2, m_iEdgeDetectIdx))
        m_PaintParam.SetEdgeDetectRel(s->GetValueFloat());
    emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
}

void CSePa_PaintControls::OnSoftness()
{
    std::printf("CSePa_PaintControls::OnSoftness()\n");
    if (GUI::CSlider *s = Slider(3, m_iSoftnessIdx))
        m_PaintParam.SetSoftnessRel(s->GetValueFloat());
    emit SigUpdate(eUPDATE_BRUSH | eUPDATE_PARTIAL);
}

// Has to run after the constructor, because the bindings rely on the buttons and slider indexes
// made there. A null helper leaves the panel without shortcuts.
void CSePa_PaintControls::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    // Connects an effect only if the helper returned a shortcut. Passing this as context ends the
    // connection when the panel is destroyed.
    auto bind = [this, helper](const char *action, auto &&effect) {
        if (QShortcut *s = helper->CreateShortcut(this, QString::fromLatin1(action), CShortcutHelper::eMOD_NONE))
            connect(s, &QShortcut::activated, this, effect);
    };
    for (int id = 0; id < 7; ++id)
        if (GUI::CPushButton *button = m_apEditButtons[id])
            bind(kEditButtons[id].action, [button] {
                // Going through click makes the key act like the mouse: it raises the pressed
                // signal and so reaches OnEdit. The enabled test makes the key obey the state set
                // by EnableControls.
                if (button->isEnabled())
                    button->click();
            });
    // Only the brush toggles get keys here; the pick toggles have none. The button is looked up
    // when the key is pressed.
    for (int c = 0; c < 2; ++c)
        bind(c == 0 ? "brushModeFill" : "brushModeRaycast", [this, c] {
            QPushButton *b = ModeButton(c, m_iBrushModeIdx);
            if (b && b->isEnabled())
                b->click();
        });
    // Builds the handler for one slider and direction. The inner lambda copies capsule, index and
    // direction, since the parameters of step are gone by the time a key is pressed. A disabled
    // slider ignores the key.
    auto step = [this](int capsule, int index, bool up) {
        return [this, capsule, index, up] {
            GUI::CSlider *s = Slider(capsule, index);
            if (!s || !s->isEnabled())
                return;
            if (up)
                s->SingleStepPlus();
            else
                s->SingleStepMinus();
        };
    };
    // The A and B actions lead to the same step, so each size direction can have two keys.
    bind("brushSizePlusA", step(0, m_iSizeIdx, true));
    bind("brushSizePlusB", step(0, m_iSizeIdx, true));
    bind("brushSizeMinusA", step(0, m_iSizeIdx, false));
    bind("brushSizeMinusB", step(0, m_iSizeIdx, false));
    bind("brushOpacityPlus", step(1, m_iOpacityIdx, true));
    bind("brushOpacityMinus", step(1, m_iOpacityIdx, false));
    bind("brushEdgeDetectPlus", step(2, m_iEdgeDetectIdx, true));
    bind("brushEdgeDetectMinus", step(2, m_iEdgeDetectIdx, false));
    bind("brushSoftnessPlus", step(3, m_iSoftnessIdx, true));
    bind("brushSoftnessMinus", step(3, m_iSoftnessIdx, false));
}
