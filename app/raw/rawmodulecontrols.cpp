/*
 * Builds the scrollable column of value controls from the descriptor tables and keeps it in step
 * with the window's m_Data. A user change runs through OnControlUpdated() into m_Data and leaves
 * as SigUpdate; the window answers with Update(), which sets the widgets from the data and
 * refreshes the groups' marks, visibility and buttons. Handlers therefore change data or flags and
 * leave the display to Update(). The grid and the group selection are state of this panel, not of
 * m_Data. The window and its value container must exist before the panel is constructed.
 */
#include "app/raw/rawmodulecontrols.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulevaluecontainer.h"
#include "engine/core/MP_calc_settings.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtCore/QSignalMapper>
#include <QtWidgets/QVBoxLayout>

namespace {

QColor ChangedColor()
{
    // Keeps the low 24 bits as the colour and sets the top byte to opaque: 0x00FF8000 becomes
    // 0xFFFF8000.
    return QColor::fromRgb(QRgb(0xFF000000u | (unsigned(MP_UI_GetSliderIsChangedColor()) & 0xFFFFFFu)));
}

QWidget *Spacer(QWidget *parent, int width, int height)
{
    auto *spacer = new QWidget(parent);
    spacer->setFixedSize(width, height);
    return spacer;
}

QPushButton *FlatIconButton(QWidget *parent, const QString &icon, int width, int height, const QString &toolTip)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(width, height);
    button->setFlat(true);
    button->setIcon(GUI::ThemeIcon(icon));
    button->setToolTip(GUI::RichToolTip(toolTip));
    return button;
}

const CRawModuleValueContainer &Tables()
{
    // Neither pointer is checked. The window sets g_pRawModule and creates the container before it
    // builds this panel, and that order has to stay.
    return *g_pRawModule->ValueContainer();
}

// The values of one table's rows of the group take the defaults' values.
template <typename Container>
void ResetGroup(SRawModuleData &values, const Container &descs, const SRawModuleData &defaults, int iGroup)
{
    // Walks the table rows, not the widgets, so values that got no widget are reset too. The type
    // of m_eValue picks the float or the bool overload of GetValue() and SetValue().
    for (int i = 0; i < descs.GetNum(); ++i) {
        const auto &desc = descs.Get(i);
        if (desc.m_iGroup == iGroup)
            values.SetValue(desc.m_eValue, defaults.GetValue(desc.m_eValue));
    }
}

} // namespace

CRawModuleSlider::CRawModuleSlider(QWidget *parent, const SRawModuleSliderDesc &desc)
    : CRawModuleControl(desc, parent, desc.m_strName, desc.m_strWeak, desc.m_strStrong, desc.m_strUnit, desc.m_iMin,
                        desc.m_iMax, 40)
{
}

CRawModuleSpinBox::CRawModuleSpinBox(QWidget *parent, const SRawModuleSpinBoxDesc &desc)
    : CRawModuleControl(desc, parent, desc.m_iMin, desc.m_iMax)
{
}

CRawModuleCheckBox::CRawModuleCheckBox(QWidget *parent, const SRawModuleCheckBoxDesc &desc)
    : CRawModuleControl(desc, parent)
{
    setText(desc.m_strText);
}

CRawModuleControls::CRawModuleControls(QWidget *parent) : QScrollArea(parent)
{
    setFixedWidth(iPANEL_WIDTH);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    // Makes the content follow its layout's size, so the scroll range changes as groups open,
    // close or disappear.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(content);

    // The order of these calls counts. CreateGroups() must run before the steps that look groups
    // up with GroupWidget(), and the sequence after it fixes the order inside a group: grid,
    // sliders, check boxes, colour row, default button. Init() comes last because it runs over the
    // finished widget lists.
    SetUpDefaultData();
    CreateGroups(layout);
    CreateCustomControls();
    CreateSlider();
    CreateCheckBoxes();
    CreateColorPicker();
    CreateGroupDefaultButtons();
    Init();
}

SRawModuleData &CRawModuleControls::Values() const
{
    // Returns the window's own data, not a copy: writing through the reference changes what the
    // picture is computed from.
    return g_pRawModule->m_Data;
}

void CRawModuleControls::SetUpDefaultData()
{
    // Clearing first gives values without a table row a defined state. The loops then cover the
    // whole tables, including rows for which no slider or check box is created later.
    m_DefaultData.Clr();
    const CRawModuleValueContainer &tables = Tables();
    for (int i = 0; i < tables.SliderDescs().GetNum(); ++i) {
        const SRawModuleSliderDesc &desc = tables.SliderDescs().Get(i);
        m_DefaultData.SetValue(desc.m_eValue, desc.GetDefaultRel());
    }
    for (int i = 0; i < tables.SpinBoxDescs().GetNum(); ++i) {
        const SRawModuleSpinBoxDesc &desc = tables.SpinBoxDescs().Get(i);
        m_DefaultData.SetValue(desc.m_eValue, desc.GetDefaultRel());
    }
    for (int i = 0; i < tables.CheckBoxDescs().GetNum(); ++i) {
        const SRawModuleCheckBoxDesc &desc = tables.CheckBoxDescs().Get(i);
        m_DefaultData.SetValue(desc.m_eValue, desc.m_bDefault);
    }
}

void CRawModuleControls::CreateGroups(QBoxLayout *layout)
{
    // Unavailable groups are left out, so an index into m_Groups is not a group number: if group 0
    // were missing, group 1 would sit at index 0. Look groups up by m_iGroup, as GetGroupIdx()
    // does.
    for (int group = 0; group < 10; ++group) {
        if (!CRawModuleValueContainer::sIsGroupAvailable(group))
            continue;
        auto *widget = new CRawModuleGroup();
        widget->setFixedWidth(iGROUP_WIDTH);
        widget->setStyleSheet(QStringLiteral("QGroupBox { padding-top: 0px; }"));
        widget->SetHeader(CRawModuleValueContainer::sGetGroupName(group));
        widget->m_iGroup = group;
        m_Groups.append(widget);
        connect(widget, &OrvCollapsible::collapse, this, &CRawModuleControls::OnCollapseGroup);
        // The gap above a group is 0 for group 0, 16 for group 9 and 6 for the others. The list of
        // spacers keeps the same index as m_Groups, which EnableGroup() relies on.
        QWidget *spacer = Spacer(nullptr, 0, group == 0 ? 0 : (group == 9 ? 16 : 6));
        m_GroupSpacers.append(spacer);
        layout->addWidget(spacer);
        layout->addWidget(widget);
    }
}

CRawModuleGroup *CRawModuleControls::GroupWidget(int iGroup) const
{
    const int idx = GetGroupIdx(iGroup);
    // Null means the group is not available; callers have to test for it.
    return idx < 0 ? nullptr : m_Groups[idx];
}

void CRawModuleControls::AddSpacer(CRawModuleGroup *group, int iHeight)
{
    group->AddWidget(Spacer(this, 0, GUI::AdjustHeight(iHeight)), true, true);
}

GUI::CSlider *CRawModuleControls::CreateGridSlider(const QString &name, const QString &toolTip)
{
    auto *slider = new GUI::CSlider(this, name, QStringLiteral("-"), QStringLiteral("+"));
    slider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #dfdfdf"));
    slider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    slider->SetResetValueFloat(0.5f);
    // Matches the 0.5 that Init() gives to m_fGridSize and m_fGridOpacity, so slider and state
    // agree from the start.
    slider->SetValueFloat(0.5f, true);
    slider->SetSmoothUpdate(true);
    slider->setToolTip(GUI::RichToolTip(toolTip));
    return slider;
}

void CRawModuleControls::CreateCustomControls()
{
    // Without the grid group neither the button nor its sliders are created. Update() tests just
    // m_pGridButton before it uses the sliders, so the three must be created together.
    CRawModuleGroup *group = GroupWidget(iGRID_GROUP);
    if (!group)
        return;
    AddSpacer(group, 10);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    group->InsertLayout(row, true);
    auto *buttonColumn = new QVBoxLayout();
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    auto *sliderColumn = new QVBoxLayout();
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    row->addLayout(buttonColumn);
    row->addLayout(sliderColumn);

    m_pGridButton = FlatIconButton(this, QStringLiteral("RAWadjust_grid"), 30, 60, tr("tooltip Raw Adjust Window Grid"));
    m_pGridButton->setCheckable(true);
    buttonColumn->addWidget(m_pGridButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_pGridButton, &QPushButton::toggled, this, &CRawModuleControls::OnGridEnable);
    group->AddWidgetToHideList(m_pGridButton);

    struct SGridRow
    {
        QString name;
        QString toolTip;
        GUI::CSlider *CRawModuleControls::*slider;
        void (CRawModuleControls::*slot)();
    };
    // A row names the member that receives the new slider and the slot that reads it, so the loop
    // can build both sliders with the same code.
    const SGridRow rows[] = {
        {tr("Größe"), tr("tooltip Raw Adjust Window Grid Size"), &CRawModuleControls::m_pGridSizeSlider,
         &CRawModuleControls::OnGridSize},
        {tr("Sichtbarkeit"), tr("tooltip Raw Adjust Window Grid Visibility"),
         &CRawModuleControls::m_pGridOpacitySlider, &CRawModuleControls::OnGridOpacity},
    };
    for (const SGridRow &gridRow : rows) {
        auto *line = new QHBoxLayout();
        QWidget *spacer = Spacer(this, 26, 0);
        line->addWidget(spacer, 0, Qt::AlignLeft);
        GUI::CSlider *slider = CreateGridSlider(gridRow.name, gridRow.toolTip);
        line->addWidget(slider);
        sliderColumn->addLayout(line);
        this->*gridRow.slider = slider;
        connect(slider, &GUI::CSlider::SigValueChanged, this, gridRow.slot);
        // The row went into the group as a layout, so its widgets are put on the hide list one by
        // one.
        group->AddWidgetToHideList(spacer);
        group->AddWidgetToHideList(slider);
    }
    AddSpacer(group, 15);
}

void CRawModuleControls::CreateSlider()
{
    const CRawModuleSliderDescContainer &descs = Tables().SliderDescs();
    for (int i = 0; i < descs.GetNum(); ++i) {
        const SRawModuleSliderDesc &desc = descs.Get(i);
        // Skipped rows make m_Sliders shorter than the table, so the two must not be indexed
        // alike; the descriptor of a slider is its own m_Desc.
        if (!CRawModuleValueContainer::sIsValueAvailable(desc.m_eValue))
            continue;
        auto *slider = new CRawModuleSlider(this, desc);
        slider->SetStyleSheet(desc.m_strGradient);
        slider->setFixedWidth(iSLIDER_WIDTH);
        // A placeholder position: the stored value arrives with the first Update() that reaches
        // the widgets.
        slider->SetValue(0, true);
        slider->SetResetValue(0);
        slider->SetNeutralValueEnabled(true);
        slider->SetNeutralValueFloat(desc.GetDefaultRel());
        slider->SetModifiedColor(ChangedColor());
        slider->setToolTip(GUI::RichToolTip(desc.m_strToolTip));
        // A slider whose group is missing is still appended below and so still takes part in
        // reading and writing its value.
        if (CRawModuleGroup *group = GroupWidget(desc.m_iGroup)) {
            if (desc.m_iSpacing > 0)
                AddSpacer(group, desc.m_iSpacing);
            group->AddWidget(slider, true, true);
        }
        m_Sliders.append(slider);
        // Connected to the finished signal, since a change here asks for the picture and the
        // thumbnails to be computed again. The grid sliders, which need neither, use
        // SigValueChanged.
        connect(slider, &GUI::CSlider::SigControlFinished, this, &CRawModuleControls::OnControlUpdated);
    }
}

void CRawModuleControls::CreateCheckBoxes()
{
    const CRawModuleCheckBoxDescContainer &descs = Tables().CheckBoxDescs();
    for (int i = 0; i < descs.GetNum(); ++i) {
        const SRawModuleCheckBoxDesc &desc = descs.Get(i);
        if (!CRawModuleValueContainer::sIsValueAvailable(desc.m_eValue))
            continue;
        auto *box = new CRawModuleCheckBox(this, desc);
        box->SetNeutralValueEnabled(true);
        // The neutral value is the table default, so a box counts as changed against the default
        // and not against the loaded profile.
        box->SetNeutralValue(desc.m_bDefault);
        box->SetModifiedColor(ChangedColor());
        box->setToolTip(GUI::RichToolTip(desc.m_strToolTip));
        if (CRawModuleGroup *group = GroupWidget(desc.m_iGroup)) {
            if (desc.m_iSpacing > 0)
                AddSpacer(group, desc.m_iSpacing);
            group->AddWidget(box, true, true);
        }
        m_CheckBoxes.append(box);
        connect(box, &GUI::CCheckBox::SigValueChanged, this, &CRawModuleControls::OnControlUpdated);
    }
}

void CRawModuleControls::CreateColorPicker()
{
    CRawModuleGroup *colorGroup = GroupWidget(iCOLOR_GROUP);
    // Stays null without the colour group; the loop over the spin boxes uses it to decide whether
    // there is a row to place them in.
    QHBoxLayout *row = nullptr;
    if (colorGroup) {
        AddSpacer(colorGroup, 15);
        row = new QHBoxLayout();
        colorGroup->InsertLayout(row, true);
        auto *label = new QLabel(tr("Farbe"), this);
        row->addWidget(label, 1, Qt::AlignLeft);
        m_pPipetteButton = FlatIconButton(this, QStringLiteral("Pipette"), 22, 22,
                                          tr("tooltip Raw Adjust Window Weißabgleich Farbe Pipette"));
        m_pPipetteButton->setCheckable(true);
        m_pPipetteButton->setChecked(false);
        connect(m_pPipetteButton, &QPushButton::toggled, this, &CRawModuleControls::OnPipette);
        QWidget *gap = Spacer(this, 22, 0);
        m_pResetColorButton = FlatIconButton(this, QStringLiteral("Reset"), 22, 22,
                                             tr("tooltip Raw Adjust Window Weißabgleich Farbe Zurücksetzen"));
        connect(m_pResetColorButton, &QPushButton::clicked, this, &CRawModuleControls::OnResetColor);
        QWidget *end = Spacer(this, 10, 0);
        row->addWidget(m_pPipetteButton, 0, Qt::AlignRight);
        row->addWidget(gap, 0, Qt::AlignRight);
        row->addWidget(m_pResetColorButton, 0, Qt::AlignRight);
        row->addWidget(end, 0, Qt::AlignRight);
        for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(m_pPipetteButton), gap,
                                static_cast<QWidget *>(m_pResetColorButton), end})
            colorGroup->AddWidgetToHideList(widget);
        // Tabbing goes from the reset button to the pipette, although the pipette stands first in
        // the row.
        setTabOrder(m_pResetColorButton, m_pPipetteButton);
    }
    const CRawModuleSpinBoxDescContainer &descs = Tables().SpinBoxDescs();
    // No row is skipped here, with or without a colour group, so m_SpinBoxes has the order of the
    // table. OnSetColor() depends on it: the first three boxes take red, green and blue.
    for (int i = 0; i < descs.GetNum(); ++i) {
        const SRawModuleSpinBoxDesc &desc = descs.Get(i);
        auto *box = new CRawModuleSpinBox(this, desc);
        box->setFixedWidth(40);
        box->SetNeutralValueEnabled(true);
        box->SetNeutralValue(desc.m_iDefault);
        box->SetModifiedColor(ChangedColor());
        box->SetValue(desc.m_iMin, true);
        box->SetStyleSheet(desc.m_strStyleSheet + QString::fromLatin1(GUI::CSpinBoxExt::pcBASE_STYLE_SHEET));
        box->setToolTip(GUI::RichToolTip(desc.m_strToolTip));
        CRawModuleGroup *group = GroupWidget(desc.m_iGroup);
        if (group && row) {
            row->addWidget(box, 0, Qt::AlignRight);
            group->AddWidgetToHideList(box);
        }
        m_SpinBoxes.append(box);
        connect(box, &GUI::CSpinBoxExt::SigValueChanged, this, &CRawModuleControls::OnControlUpdated);
    }
}

void CRawModuleControls::CreateGroupDefaultButtons()
{
    // Runs after the other creation steps, which puts the button at the end of its group. One
    // button is added per group, so the list shares its index with m_Groups.
    for (CRawModuleGroup *group : m_Groups) {
        AddSpacer(group, 20);
        auto *row = new QHBoxLayout();
        group->InsertLayout(row, true);
        auto *mapper = new QSignalMapper(this);
        connect(mapper, &QSignalMapper::mappedInt, this, &CRawModuleControls::OnGroupDefaults);
        QPushButton *button = FlatIconButton(this, QStringLiteral("RAWToDefault"), 30, 30,
                                             tr("tooltip Raw Adjust Window Group Defaults"));
        row->addWidget(button, 0, Qt::AlignLeft);
        m_GroupDefaultButtons.append(button);
        group->AddWidgetToHideList(button);
        // Maps the button to the group number, not to the index, because OnGroupDefaults()
        // compares it with the m_iGroup of the table rows.
        mapper->setMapping(button, group->m_iGroup);
        // Selects the overload of map() without arguments, which finds the button through
        // sender().
        connect(button, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    }
}

// Runs at construction and again whenever the window is shown, so grid, selection and open groups
// do not carry over from one session to the next.
void CRawModuleControls::Init()
{
    m_bOpenModifiedGroups = false;
    // Makes the next Update() work out group visibility again; nothing is shown or hidden here.
    m_bUpdateGroups = true;
    // -1 stands for no single group, which displays the active groups together.
    m_iSelectedGroup = -1;
    m_bGridEnabled = false;
    m_fGridSize = 0.5f;
    m_fGridOpacity = 0.5f;
    EnableControls();
    for (CRawModuleGroup *group : m_Groups)
        group->Collapse(false);
}

void CRawModuleControls::EnableControls()
{
    // Copies the state the container has now. The window therefore calls SetValuesActive() before
    // Init(); a later change of the active values needs another call here.
    const CRawModuleValueContainer &container = Tables();
    for (CRawModuleSlider *slider : m_Sliders)
        slider->m_bActive = container.IsValueActive(slider->m_Desc.m_eValue);
    for (CRawModuleSpinBox *box : m_SpinBoxes)
        box->m_bActive = container.IsValueActive(box->m_Desc.m_eValue);
    for (CRawModuleCheckBox *box : m_CheckBoxes)
        box->m_bActive = container.IsValueActive(box->m_Desc.m_eValue);
}

void CRawModuleControls::Update(bool bUpdate)
{
    // A skipped update is not remembered. The flags for visibility and for opening groups stay set
    // until an update gets past this line, but the values need a new call with the controls flag.
    if (!bUpdate || !isVisible())
        return;
    const SRawModuleData &values = Values();
    for (CRawModuleSlider *slider : m_Sliders)
        slider->SetValueFloat(values.GetValue(slider->m_Desc.m_eValue), true);
    bool colorOffReset = false;
    for (CRawModuleSpinBox *box : m_SpinBoxes) {
        // The data holds the relative value and the box a position, so GetPos() converts here and
        // GetRel() converts back in OnControlUpdated().
        box->SetValue(box->m_Desc.GetPos(values.GetValue(box->m_Desc.m_eValue)), true);
        // One box away from its reset value is enough to enable the reset button. The reset value
        // comes from SetResetValues(), so it can differ from the table default.
        colorOffReset = colorOffReset || box->GetValue() != box->GetResetValue();
    }
    if (m_pResetColorButton)
        m_pResetColorButton->setEnabled(colorOffReset);
    for (CRawModuleCheckBox *box : m_CheckBoxes)
        box->SetValue(values.GetValue(box->m_Desc.m_eValue), true);
    if (m_pGridButton) {
        if (m_pGridButton->isChecked() != m_bGridEnabled) {
            // Without the blocker, setChecked() would emit toggled and run OnGridEnable(), which
            // asks for another update in the middle of this one.
            const QSignalBlocker blocker(m_pGridButton);
            m_pGridButton->setChecked(m_bGridEnabled);
        }
        m_pGridSizeSlider->SetEnabled(m_bGridEnabled);
        m_pGridOpacitySlider->SetEnabled(m_bGridEnabled);
        m_pGridSizeSlider->SetValueFloat(m_fGridSize, true);
        m_pGridOpacitySlider->SetValueFloat(m_fGridOpacity, true);
    }
    // The order is fixed: the marks are derived from the widget values set above, and the two
    // calls after MarkModifiedGroups() read those marks.
    EnableGroup();
    MarkModifiedGroups();
    OpenModifiedGroups();
    EnableGroupDefaultButtons();
}

void CRawModuleControls::SetResetValues()
{
    // Makes the current data the point that a control returns to on reset, so it has to be called
    // after m_Data was replaced. Check boxes have no such point.
    const SRawModuleData &values = Values();
    for (CRawModuleSlider *slider : m_Sliders)
        slider->SetResetValueFloat(values.GetValue(slider->m_Desc.m_eValue));
    for (CRawModuleSpinBox *box : m_SpinBoxes)
        box->SetResetValue(box->m_Desc.GetPos(values.GetValue(box->m_Desc.m_eValue)));
}

bool CRawModuleControls::IsGroupModified(int iGroup) const
{
    const CRawModuleGroup *group = GroupWidget(iGroup);
    // As fresh as the last MarkModifiedGroups(); a group that was not built counts as unmodified.
    return group && group->IsModified();
}

int CRawModuleControls::GetGroupIdx(int iGroup) const
{
    for (int i = 0; i < m_Groups.size(); ++i)
        if (m_Groups[i]->m_iGroup == iGroup)
            return i;
    // Also the answer for a selection of -1, which is how EnableGroup() tells the view of several
    // groups from that of a single one.
    return -1;
}

bool CRawModuleControls::IsGridEnabled() const
{
    // With one group selected, the grid shows for the grid group alone, whether it is open or not.
    // In the view of several groups the grid group must exist and be open.
    if (m_iSelectedGroup >= 0 && m_iSelectedGroup <= 9)
        return m_iSelectedGroup == iGRID_GROUP && m_bGridEnabled;
    const CRawModuleGroup *group = GroupWidget(iGRID_GROUP);
    return m_bGridEnabled && group && group->IsOpened();
}

bool CRawModuleControls::SetValue(SRawModuleData::EValueFloat value, float fValue)
{
    SRawModuleData &values = Values();
    // Values that count as equal leave the stored one untouched and report no change, so a small
    // rounding difference does not start a new calculation.
    if (Helper::MathIsEqualFlt(values.GetValue(value), fValue))
        return false;
    values.SetValue(value, fValue);
    return true;
}

bool CRawModuleControls::SetValue(SRawModuleData::EValueBool value, bool bValue)
{
    SRawModuleData &values = Values();
    if (values.GetValue(value) == bValue)
        return false;
    values.SetValue(value, bValue);
    return true;
}

// Shared by sliders, spin boxes and check boxes. It writes back every control, not just the one
// that was moved, so the widgets must already mirror m_Data; a widget left behind would overwrite
// the newer value.
void CRawModuleControls::OnControlUpdated()
{
    bool changed = false;
    // SetValue() has to stand on the left: with the operands swapped, || would skip the remaining
    // writes after the first change.
    for (CRawModuleSlider *slider : m_Sliders)
        changed = SetValue(slider->m_Desc.m_eValue, slider->GetValueFloat()) || changed;
    for (CRawModuleSpinBox *box : m_SpinBoxes)
        changed = SetValue(box->m_Desc.m_eValue, box->m_Desc.GetRel(box->GetValue())) || changed;
    for (CRawModuleCheckBox *box : m_CheckBoxes)
        changed = SetValue(box->m_Desc.m_eValue, box->GetValue()) || changed;
    // A call in which nothing differs ends here, so setting a control to its stored value starts
    // no new round.
    if (changed)
        emit SigUpdate(CRawModule::eUPDATE_ALL);
}

void CRawModuleControls::MarkModifiedGroups()
{
    // All marks are cleared first, since the loops below only ever set them; otherwise a group
    // back at its defaults would keep its mark.
    for (CRawModuleGroup *group : m_Groups)
        group->SetModified(false);
    auto mark = [this](int iGroup) {
        if (CRawModuleGroup *group = GroupWidget(iGroup))
            group->SetModified(true);
    };
    // Compares the widget's position with the table default, both whole numbers, so no tolerance
    // is needed.
    for (const CRawModuleSlider *slider : m_Sliders)
        if (slider->GetValue() != slider->m_Desc.m_iDefault)
            mark(slider->m_Desc.m_iGroup);
    for (const CRawModuleSpinBox *box : m_SpinBoxes)
        if (box->GetValue() != box->m_Desc.m_iDefault)
            mark(box->m_Desc.m_iGroup);
    for (const CRawModuleCheckBox *box : m_CheckBoxes)
        if (box->GetValue() != box->m_Desc.m_bDefault)
            mark(box->m_Desc.m_iGroup);
}

void CRawModuleControls::OpenModifiedGroups()
{
    if (!m_bOpenModifiedGroups)
        return;
    // Modified groups get true and the others false, the value Init() gives to them all.
    for (CRawModuleGroup *group : m_Groups)
        group->Collapse(group->IsModified());
    // The request is used up here, so later updates leave alone the groups the user has opened or
    // closed.
    m_bOpenModifiedGroups = false;
}

void CRawModuleControls::EnableGroupDefaultButtons()
{
    // The loop uses one index for both lists, so it must not run unless there is a button for each
    // group.
    if (m_GroupDefaultButtons.isEmpty() || m_GroupDefaultButtons.size() != m_Groups.size())
        return;
    for (int i = 0; i < m_Groups.size(); ++i) {
        // Qt hands the focus to the next widget when a focused one is disabled; giving it up first
        // keeps it from jumping to another control.
        m_GroupDefaultButtons[i]->clearFocus();
        m_GroupDefaultButtons[i]->setEnabled(m_Groups[i]->IsModified());
    }
}

void CRawModuleControls::EnableGroup()
{
    // Visibility is worked out again only after Init() or a new selection, not on each change of a
    // value.
    if (!m_bUpdateGroups)
        return;
    m_bUpdateGroups = false;
    const CRawModuleValueContainer &container = Tables();
    // A selected number whose group was not built has no index and falls through to the view of
    // several groups.
    if (GetGroupIdx(m_iSelectedGroup) >= 0) {
        for (int i = 0; i < m_Groups.size(); ++i) {
            m_GroupSpacers[i]->hide();
            // The selected group must be active as well; if it is not, no group is visible.
            m_Groups[i]->setVisible(m_Groups[i]->m_iGroup == m_iSelectedGroup &&
                                    container.IsGroupActive(m_Groups[i]->m_iGroup));
            m_Groups[i]->EnableCollapse(false);
        }
        return;
    }
    for (int i = 0; i < m_Groups.size(); ++i) {
        const bool active = container.IsGroupActive(m_Groups[i]->m_iGroup);
        m_Groups[i]->setVisible(active);
        m_GroupSpacers[i]->setVisible(active);
        m_Groups[i]->EnableCollapse(active);
    }
}

void CRawModuleControls::OnGroupSelected(int iSelectedGroup)
{
    // A number outside 0 to 9 leads back to the view of several groups and asks for the modified
    // ones to be opened there.
    if (!m_Groups.isEmpty() && (iSelectedGroup < 0 || iSelectedGroup > 9))
        m_bOpenModifiedGroups = true;
    m_bUpdateGroups = true;
    m_iSelectedGroup = iSelectedGroup;
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleControls::OnGroupDefaults(int iGroup)
{
    std::printf("CRawModuleControls::OnGroupDefaults: %d\n", iGroup);
    std::fflush(stdout);
    // The number comes from the button's mapping; a value outside 0 to 9 ends here before the user
    // is asked.
    if (iGroup < 0 || iGroup > 9)
        return;
    if (!g_pRawModule->SafetyQuery(this,
                                   {tr("Bereich zurücksetzen"),
                                    tr("Sollen die Einstellungen von diesem Bereich auf Standardwerte zurückgesetzt "
                                       "werden?"),
                                    tr("Ja"), tr("Nein")},
                                   "CRawModuleControls::OnGroupDefaults()"))
        return;
    const CRawModuleValueContainer &tables = Tables();
    ResetGroup(Values(), tables.SliderDescs(), m_DefaultData, iGroup);
    ResetGroup(Values(), tables.SpinBoxDescs(), m_DefaultData, iGroup);
    ResetGroup(Values(), tables.CheckBoxDescs(), m_DefaultData, iGroup);
    // Moves the reset points of all sliders and spin boxes to the current data, not just those of
    // this group.
    SetResetValues();
    emit SigUpdate(CRawModule::eUPDATE_ALL);
}

void CRawModuleControls::OnCollapseGroup()
{
    // Both checks are needed at shutdown: the window's destructor clears its picture and this
    // pointer before Qt deletes the panel.
    const CRawModuleImage *image = g_pRawModule ? g_pRawModule->Image() : nullptr;
    // Opening or closing a group matters to the picture only if the grid should now be drawn and
    // is not, or the reverse.
    if (!image || IsGridEnabled() == image->IsGridDrawn())
        return;
    std::printf("CRawModuleControls::OnCollapseGroup -> Redraw grid.\n");
    std::fflush(stdout);
    // Even with no flag set, the window's Update() still calls the picture, which is all that is
    // needed here.
    emit SigUpdate(CRawModule::eUPDATE_NONE);
}

void CRawModuleControls::OnPipette(bool bState)
{
    // Reached both from the button and from the picture. In the second case the button is brought
    // into line with its signals blocked, so that toggled does not call this slot again.
    if (m_pPipetteButton && m_pPipetteButton->isChecked() != bState) {
        const QSignalBlocker blocker(m_pPipetteButton);
        m_pPipetteButton->setChecked(bState);
    }
    emit SigPipette(bState);
}

void CRawModuleControls::OnSetColor(QColor color)
{
    const int components[3] = {color.red(), color.green(), color.blue()};
    // Writes straight to the data; the boxes follow when the window answers the signal. The second
    // bound covers a table with fewer than three rows.
    for (int i = 0; i < 3 && i < m_SpinBoxes.size(); ++i) {
        const SRawModuleSpinBoxDesc &desc = m_SpinBoxes[i]->m_Desc;
        Values().SetValue(desc.m_eValue, desc.GetRel(components[i]));
    }
    emit SigUpdate(CRawModule::eUPDATE_ALL);
}

void CRawModuleControls::OnResetColor()
{
    for (int i = 0; i < 3 && i < m_SpinBoxes.size(); ++i)
        m_SpinBoxes[i]->Reset(true);
    // Called once by hand after the boxes are back at their reset values, so three changed
    // components lead to one update.
    OnControlUpdated();
}

void CRawModuleControls::OnGridEnable(bool bState)
{
    // The grid is not part of m_Data, so switching it does not make the settings count as
    // modified. The controls flag is enough, because the window's Update() calls the picture in
    // any case and without asking for a new rendering.
    m_bGridEnabled = bState;
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleControls::OnGridSize()
{
    m_fGridSize = m_pGridSizeSlider->GetValueFloat();
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleControls::OnGridOpacity()
{
    // Kept here as well as in the slider, because Update() sets the slider from this member;
    // without the copy the slider would jump back.
    m_fGridOpacity = m_pGridOpacitySlider->GetValueFloat();
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}
