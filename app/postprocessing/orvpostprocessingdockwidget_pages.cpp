// The operator pages of the post-processing dock, built while the operator
// registry reads the operator documents: one page per operator with its
// layer rows, sliders and pickers.
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget_operatorstack.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// Common width of pickers, sliders and the note on empty pages. With the side margins of 9 and 10
// set in BeginOperator the content needs 272 pixels; a wider element would widen its page, as
// pages take the size of their content.
constexpr int kPageWidgetWidth = 253;
using OperatorStack::kAlignLeft;
using OperatorStack::kAlignRight;
} // namespace

// ---- pages, built while the registry reads the documents ----------------------------------

void OrvPostProcessingDockWidget::BeginOperator(int index, const SOperatorDefinition &definition)
{
    // The list items, the pages of the stack and the parameter sets each grow by one entry per
    // call, so one index addresses all three. That works only if operators arrive in order,
    // without gaps; the assertion tests this in debug builds only.
    Q_ASSERT(index == m_pOperatorListItems.size());
    // Created without a list widget, so no widget owns the item yet and the array below is what
    // keeps track of it.
    auto *item = new QListWidgetItem(nullptr, QListWidgetItem::Type);
    item->setData(Qt::DisplayRole, definition.strName);
    item->setData(Qt::UserRole, static_cast<uint>(definition.uiID));
    // The category filter compares this colour with the table's entries.
    item->setData(Qt::BackgroundRole, s_PPOperatorColors[static_cast<size_t>(std::clamp(definition.iType, 0, 7))]);
    m_pOperatorListItems.append(item);

    // The stack comes into being with the first operator, so that page 0 belongs to operator 0.
    if (!m_pParameterStack)
        m_pParameterStack = new QStackedWidget(this);
    auto *page = new QGroupBox(this);
    m_pParameterStack->addWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Ties the page to the size its layout asks for, so it grows and shrinks as rows are shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(9, 0, 10, 11);
    layout->addSpacing(5);
    page->setTitle(definition.strName);
    // Page and layout stay open until FinishOperator clears them; AddElement adds to whatever is
    // open here. So only one operator can be under construction at a time.
    m_pBuildingPage = page;
    m_pBuildingPageLayout = layout;
    // Starts empty; AddElement fills it in the order of the elements.
    m_ParameterSets.append(SParameterSet());
}

// Creates the widgets of one element and appends them to the array of its kind. The place in that
// array is the element's number within its kind, which is why numberInKind is not needed. Inactive
// elements are created too and merely hidden: leaving them out would shift the numbers of those
// that follow.
void OrvPostProcessingDockWidget::AddElement(int index, const SOperatorElement &element, int numberInKind)
{
    Q_UNUSED(numberInKind);
    // An element for an unknown operator, or one that comes while no page is open, is dropped
    // without a message.
    if (index < 0 || index >= m_ParameterSets.size() || !m_pBuildingPageLayout)
        return;
    SParameterSet &set = m_ParameterSets[index];
    QWidget *page = m_pBuildingPage;
    QVBoxLayout *layout = m_pBuildingPageLayout;
    const bool active = element.IsActive();
    const QString tooltip = GUI::RichToolTip(element.strTooltip);

    // The pickers of lines, positions, splines and colours share their setup.
    auto addPicker = [&](OrvPositionPicker::EMode mode, OrvPositionPicker::ESplineMode family) {
        // The signal is left unconnected here. Each case sets its start values first and connects
        // afterwards, so that building a page does not count as a parameter change.
        auto *picker = new OrvPositionPicker(mode, element.strName, page, family);
        picker->setFixedWidth(kPageWidgetWidth);
        layout->addWidget(picker);
        picker->setToolTip(tooltip);
        // Hidden and disabled but still returned, so the caller enters it in the parameter set
        // like an active one.
        if (!active) {
            picker->hide();
            picker->setEnabled(false);
        }
        return picker;
    };

    switch (element.eKind) {
    case eElementCombo:
    {
        auto *row = new QHBoxLayout;
        layout->addLayout(row);
        auto *browserButton = new QPushButton(this);
        row->addWidget(browserButton);
        browserButton->setIcon(GUI::ThemeIcon(QStringLiteral("OrvBrowser")));
        browserButton->setToolTip(GUI::RichToolTip(tr("Tooltip LayerMode Browser Button")));
        browserButton->setFixedSize(32, 26);
        browserButton->setFlat(true);
        browserButton->setCheckable(false);
        connect(browserButton, &QPushButton::clicked, this,
                &OrvPostProcessingDockWidget::layermodeTypBrowserButtonClicked);
        // No array keeps this button; it is hidden for active and inactive elements alike.
        browserButton->hide();

        auto *combo = new GUI::CComboBox(page);
        row->addWidget(combo);
        // Filled before the connection below, or the first entry would already report a changed
        // parameter. The number of visible entries set further down depends on the filling too: it
        // lets the whole list open without scrolling.
        FillLayerEffectComboBox(combo);
        combo->setToolTip(tooltip);
        combo->setMaxVisibleItems(combo->count());
        combo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        combo->setStyleSheet(QStringLiteral("font: 10px;"));
        if (!active)
            combo->hide();
        connect(combo, &QComboBox::currentIndexChanged, this, &OrvPostProcessingDockWidget::parameterValueChanged);

        // Unlike the other widgets the label is not created at all for an inactive element. No
        // array refers to it, so nothing is shifted by its absence.
        if (active) {
            auto *label = new QLabel(tr("Deckkraft"));
            label->setAlignment(kAlignRight);
            row->addWidget(label);
            label->setStyleSheet(QStringLiteral("font: 9px;"));
        }

        auto *opacity = new GUI::CDoubleSpinBox(this);
        opacity->setToolTip(GUI::RichToolTip(tr("Tooltip LayerEffekt SpinBox")));
        opacity->setFixedWidth(55);
        opacity->setFixedHeight(22);
        opacity->setDecimals(0);
        opacity->setRange(0.0, 100.0);
        opacity->setSingleStep(10.0);
        opacity->setAccelerated(true);
        opacity->setValue(100.0);
        opacity->setSuffix(QStringLiteral("%"));
        opacity->setContextMenuPolicy(Qt::NoContextMenu);
        // Typed numbers are reported only when the entry is finished. Otherwise typing 75 would
        // report 7 first and start work for a value nobody wants.
        opacity->setKeyboardTracking(false);
        row->addWidget(opacity);
        if (!active)
            opacity->hide();
        connect(opacity, &QDoubleSpinBox::valueChanged, this,
                &OrvPostProcessingDockWidget::opactiySpinBoxValueChanged);

        // Always appended as a pair, so the same index gives the effect and the opacity of one
        // layer.
        set.ComboBoxes.append(combo);
        set.OpacitySpinBoxes.append(opacity);
        break;
    }
    case eElementGeometry:
    {
        // Does not use addPicker, because this picker is hidden even for an active element, while
        // its enabled state still follows the element.
        auto *picker = new OrvPositionPicker(OrvPositionPicker::eGeometry, element.strName, page,
                                             OrvPositionPicker::eSplineGradation);
        picker->setFixedWidth(kPageWidgetWidth);
        layout->addWidget(picker);
        picker->setToolTip(tooltip);
        picker->hide();
        picker->setEnabled(active);
        // Gives all points, 0 to 127, a default at the origin. The reset comes after the loop
        // because it takes over the defaults set here.
        for (unsigned point = 0; point < 128; ++point)
            picker->SetDefaultValue(0.0f, 0.0f, point);
        picker->ResetToDefaultValues(false);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.GeometryPickers.append(picker);

        // The picker and its buttons stay hidden in this product, and a
        // negative spacing around a hidden row would pull the slider rows up
        // over the layer row; so the button row takes the layout's own spacing.
        auto *row = new QHBoxLayout;
        layout->addLayout(row);
        // One row per button, each naming the array of the parameter set that receives it.
        // Tooltips are only marked here and translated in the loop.
        const struct
        {
            const char *tooltip;
            const char *icon;
            QSize size;
            Qt::Alignment alignment;
            QVarLengthArray<QPushButton *, 256> *array;
        } buttons[] = {
            {QT_TR_NOOP("Tooltip GeometryButton Select"), "GeometryEdit", QSize(52, 32), kAlignLeft,
             &set.GeometryEditButtons},
            {QT_TR_NOOP("Tooltip GeometryButtonCopy Select"), "GeometryCopy", QSize(32, 32), kAlignRight,
             &set.GeometryCopyButtons},
            {QT_TR_NOOP("Tooltip GeometryButtonPaste Select"), "GeometryPaste", QSize(32, 32), kAlignLeft,
             &set.GeometryPasteButtons},
            {QT_TR_NOOP("Tooltip GeometryButtonClear Select"), "GeometryDelete", QSize(40, 32), kAlignRight,
             &set.GeometryClearButtons},
        };
        // Each array gets exactly one button per geometry element, so index n in all four belongs
        // to the picker with index n.
        for (const auto &b : buttons) {
            auto *button = new QPushButton(page);
            button->setToolTip(GUI::RichToolTip(tr(b.tooltip)));
            button->setIcon(GUI::ThemeIcon(QLatin1String(b.icon)));
            button->setFixedSize(b.size);
            button->hide();
            row->addWidget(button, 0, b.alignment);
            connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::geometryButtonPressed);
            b.array->append(button);
        }
        // Paste has nothing to paste until shapes were copied.
        set.GeometryPasteButtons.last()->setEnabled(false);
        break;
    }
    case eElementSlider:
    {
        auto *row = new QHBoxLayout;
        layout->addLayout(row);
        // For a texture element the slider's range is a range of texture slots, both ends
        // included: 3 to 5 marks the slots 3, 4 and 5 as needed. This happens for inactive
        // elements as well.
        if (element.bHasTexture) {
            // The reader keeps the range within the engine's texture table.
            for (int slot = element.iMin; slot <= element.iMax; ++slot)
                MP_UI_SetTextureNeeded(slot, 1);
            auto *button = new QPushButton(page);
            button->setToolTip(GUI::RichToolTip(tr("Tooltip SliderButton Texture Select")));
            button->setIcon(GUI::ThemeIcon(QStringLiteral("TextureSelect")));
            button->setFixedHeight(51);
            if (!active)
                button->hide();
            row->addWidget(button);
            connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::textureButtonPressed);
            set.TextureButtons.append(button);
            // Goes into the page layout, not into the row, so the gap lies below the row and not
            // beside the button.
            layout->addSpacerItem(new QSpacerItem(10, 16, QSizePolicy::Minimum, QSizePolicy::Minimum));
        }
        // A negative grating is raised to 0 before the conversion; -1 would otherwise become a
        // huge unsigned number.
        auto *slider = new OrvSlider(page, element.strName, element.strLow, element.strHigh, element.strUnit,
                                     element.iMin, element.iMax, OrvSlider::iAUTOMATIC_STEP,
                                     static_cast<unsigned int>(std::max(element.iGrating, 0)), false,
                                     element.strStyle, false);
        slider->setFixedWidth(kPageWidgetWidth);
        row->addWidget(slider);
        slider->setToolTip(tooltip);
        // For a texture the button takes the visible place. The slider is still created, and
        // enabled if the element is active, so that the element keeps its entry in the array of
        // sliders.
        slider->setHidden(!active || element.bHasTexture);
        slider->SetEnabled(active);
        // Value and centre both get the document's default, so a double click on the handle leads
        // back to it. The connection follows after that.
        slider->SetValueF(element.fDefault);
        slider->SetCenterValueF(element.fDefault);
        connect(slider, &OrvSlider::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.Sliders.append(slider);
        slider->m_bIsRadius = element.bIsRadius;
        break;
    }
    case eElementLine:
    {
        OrvPositionPicker *picker = addPicker(OrvPositionPicker::eTwoPoints, OrvPositionPicker::eSplineGradation);
        // The last argument is the number of the point: 0 for the first end of the line, 1 for the
        // second. The reset then moves the picker to both.
        picker->SetDefaultValue(element.fX1, element.fY1, 0u);
        picker->SetDefaultValue(element.fX2, element.fY2, 1u);
        picker->ResetToDefaultValues(false);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.LinePickers.append(picker);
        break;
    }
    case eElementPosition:
    {
        OrvPositionPicker *picker = addPicker(OrvPositionPicker::ePoint, OrvPositionPicker::eSplineGradation);
        picker->SetPositionType(element.uiPositionType);
        picker->SetDefaultValue(element.fX, element.fY, 0u);
        picker->ResetToDefaultValues(false);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.PositionPickers.append(picker);
        break;
    }
    case eElementSpline:
    {
        // The cast checks nothing, so uiCategory has to hold a value of ESplineMode. The family is
        // needed twice, when the picker is created and together with the default curve.
        const auto family = static_cast<OrvPositionPicker::ESplineMode>(element.uiCategory);
        OrvPositionPicker *picker = addPicker(OrvPositionPicker::eSpline, family);
        picker->SetSplineMode(family, element.uiDefault);
        picker->SetDisplayColorMode(element.uiColor);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.SplinePickers.append(picker);
        break;
    }
    case eElementColor:
    {
        OrvPositionPicker *picker = addPicker(OrvPositionPicker::eColor, OrvPositionPicker::eSplineGradation);
        // Here the third argument is the last colour component, not the number of a point as in
        // the cases above.
        picker->SetDefaultValue(element.fR, element.fG, element.fB);
        picker->ResetToDefaultValues(false);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.ColorPickers.append(picker);
        break;
    }
    // Only the number of kinds, not a kind. It is listed so that the switch can do without a
    // default, which lets the compiler warn when a new kind is not handled.
    case eElementKindCount:
        break;
    }
}

// Closes the page opened by BeginOperator. A call without an open page, for example a second one
// in a row, does nothing.
void OrvPostProcessingDockWidget::FinishOperator(int index, const SOperatorDefinition &definition)
{
    Q_UNUSED(index);
    if (!m_pBuildingPageLayout)
        return;
    // Without this note the page of an operator that has no elements would show just its title.
    if (definition.ElementCount() == 0) {
        auto *label = new QLabel(tr("keine Parameter verfügbar"));
        m_pBuildingPageLayout->addWidget(label);
        label->setAlignment(kAlignLeft);
        label->setStyleSheet(QStringLiteral("font: italic"));
        label->setFixedSize(kPageWidgetWidth, 15);
    }
    m_pBuildingPageLayout->addSpacing(15);
    // Ends the construction: until the next BeginOperator, AddElement finds no layout and returns,
    // so a late element cannot land on a finished page.
    m_pBuildingPageLayout = nullptr;
    m_pBuildingPage = nullptr;
}

