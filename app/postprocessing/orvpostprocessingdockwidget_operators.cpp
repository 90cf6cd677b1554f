// The operator stack of the post-processing dock: the pages the operator
// registry has built through this dock, the three operator lists, the
// category filter and the logic that keeps the chosen rows, their check boxes
// and the current preset's operators in step.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/options.h"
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
constexpr int kPageWidgetWidth = 253;
constexpr Qt::Alignment kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kAlignRight = Qt::AlignRight | Qt::AlignVCenter;

// The chosen list's height leaves 20.9 pixels per row and one spare row
// (ChosenListHeight), so a row any taller than 21 pixels would push the last
// rows behind a scroll bar. The style's own row (check box, a 24-pixel icon
// frame, the sheet's padding) is taller than that, so the rows are held to it.
constexpr int kChosenRowHeight = 21;
// The layer icons are drawn at their own size, which fits such a row.
constexpr int kChosenIconSize = 16;

class CChosenRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kChosenRowHeight};
    }
};

bool RowChecked(const QListWidgetItem *item)
{
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QPushButton *FilterButton(QWidget *dock, QHBoxLayout *row, const char *icon, const QString &tooltip, bool checkable)
{
    auto *button = new QPushButton(dock);
    if (icon)
        button->setIcon(GUI::ThemeIcon(QLatin1String(icon)));
    button->setToolTip(GUI::RichToolTip(tooltip));
    button->setCheckable(checkable);
    button->setFixedSize(18, 18);
    row->addWidget(button);
    return button;
}

// Connects a list's or button's signal to the main window's highlight slot
// when the dock was given a main window that has it.
void ConnectHighlight(QObject *sender, const char *signal, QWidget *mainWindow)
{
    if (mainWindow && mainWindow->metaObject()->indexOfSlot("highlightPostProcessingDockWidget()") >= 0)
        QObject::connect(sender, signal, mainWindow, SLOT(highlightPostProcessingDockWidget()));
}
} // namespace

// ---- pages, built while the registry reads the documents ----------------------------------

void OrvPostProcessingDockWidget::BeginOperator(int index, const SOperatorDefinition &definition)
{
    Q_ASSERT(index == m_pOperatorListItems.size());
    auto *item = new QListWidgetItem(nullptr, QListWidgetItem::Type);
    item->setData(Qt::DisplayRole, definition.strName);
    item->setData(Qt::UserRole, static_cast<uint>(definition.uiID));
    // The category filter compares this colour with the table's entries.
    item->setData(Qt::BackgroundRole, s_PPOperatorColors[static_cast<size_t>(std::clamp(definition.iType, 0, 7))]);
    m_pOperatorListItems.append(item);

    if (!m_pParameterStack)
        m_pParameterStack = new QStackedWidget(this);
    auto *page = new QGroupBox(this);
    m_pParameterStack->addWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(9, 0, 10, 11);
    layout->addSpacing(5);
    page->setTitle(definition.strName);
    m_pBuildingPage = page;
    m_pBuildingPageLayout = layout;
    m_ParameterSets.append(SParameterSet());
}

void OrvPostProcessingDockWidget::AddElement(int index, const SOperatorElement &element, int numberInKind)
{
    Q_UNUSED(numberInKind);
    if (index < 0 || index >= m_ParameterSets.size() || !m_pBuildingPageLayout)
        return;
    SParameterSet &set = m_ParameterSets[index];
    QWidget *page = m_pBuildingPage;
    QVBoxLayout *layout = m_pBuildingPageLayout;
    const bool active = element.IsActive();
    const QString tooltip = GUI::RichToolTip(element.strTooltip);

    // The pickers of lines, positions, splines and colours share their setup.
    auto addPicker = [&](OrvPositionPicker::EMode mode, OrvPositionPicker::ESplineMode family) {
        auto *picker = new OrvPositionPicker(mode, element.strName, page, family);
        picker->setFixedWidth(kPageWidgetWidth);
        layout->addWidget(picker);
        picker->setToolTip(tooltip);
        if (!active)
        {
            picker->hide();
            picker->setEnabled(false);
        }
        return picker;
    };

    switch (element.eKind)
    {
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
        browserButton->hide();

        auto *combo = new GUI::CComboBox(page);
        row->addWidget(combo);
        FillLayerEffectComboBox(combo);
        combo->setToolTip(tooltip);
        combo->setMaxVisibleItems(combo->count());
        combo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        combo->setStyleSheet(QStringLiteral("font: 10px;"));
        if (!active)
            combo->hide();
        connect(combo, &QComboBox::currentIndexChanged, this, &OrvPostProcessingDockWidget::parameterValueChanged);

        if (active)
        {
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
        opacity->setKeyboardTracking(false);
        row->addWidget(opacity);
        if (!active)
            opacity->hide();
        connect(opacity, &QDoubleSpinBox::valueChanged, this,
                &OrvPostProcessingDockWidget::opactiySpinBoxValueChanged);

        set.ComboBoxes.append(combo);
        set.OpacitySpinBoxes.append(opacity);
        break;
    }
    case eElementGeometry:
    {
        auto *picker = new OrvPositionPicker(OrvPositionPicker::eGeometry, element.strName, page,
                                             OrvPositionPicker::eSplineGradation);
        picker->setFixedWidth(kPageWidgetWidth);
        layout->addWidget(picker);
        picker->setToolTip(tooltip);
        picker->hide();
        picker->setEnabled(active);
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
        for (const auto &b : buttons)
        {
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
        if (element.bHasTexture)
        {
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
            layout->addSpacerItem(new QSpacerItem(10, 16, QSizePolicy::Minimum, QSizePolicy::Minimum));
        }
        auto *slider = new OrvSlider(page, element.strName, element.strLow, element.strHigh, element.strUnit,
                                     element.iMin, element.iMax, OrvSlider::iAUTOMATIC_STEP,
                                     static_cast<unsigned int>(std::max(element.iGrating, 0)), false,
                                     element.strStyle, false);
        slider->setFixedWidth(kPageWidgetWidth);
        row->addWidget(slider);
        slider->setToolTip(tooltip);
        slider->setHidden(!active || element.bHasTexture);
        slider->SetEnabled(active);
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
        picker->SetDefaultValue(element.fR, element.fG, element.fB);
        picker->ResetToDefaultValues(false);
        connect(picker, &OrvPositionPicker::valueUpdated, this, &OrvPostProcessingDockWidget::parameterValueChanged);
        set.ColorPickers.append(picker);
        break;
    }
    case eElementKindCount:
        break;
    }
}

void OrvPostProcessingDockWidget::FinishOperator(int index, const SOperatorDefinition &definition)
{
    Q_UNUSED(index);
    if (!m_pBuildingPageLayout)
        return;
    if (definition.ElementCount() == 0)
    {
        auto *label = new QLabel(tr("keine Parameter verfügbar"));
        m_pBuildingPageLayout->addWidget(label);
        label->setAlignment(kAlignLeft);
        label->setStyleSheet(QStringLiteral("font: italic"));
        label->setFixedSize(kPageWidgetWidth, 15);
    }
    m_pBuildingPageLayout->addSpacing(15);
    m_pBuildingPageLayout = nullptr;
    m_pBuildingPage = nullptr;
}

// ---- the lists ------------------------------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeTonemappingPostprocessList(QWidget *mainWindow)
{
    m_pTonemappingCollapsible = new OrvCollapsible(this);
    m_pTonemappingCollapsible->SetHeader(tr("Tonemapping"));
    m_pTonemappingCollapsible->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pTonemappingCollapsible);
    m_pTonemappingCollapsible->setStyleSheet(QStringLiteral("padding-top: 0px;"));
    m_pTonemappingCollapsible->setToolTip(GUI::RichToolTip(tr("tooltip Tonemapping groupBox")));

    m_pTonemappingList = new OrvTonemappingListWidget(this);
    m_pTonemappingCollapsible->AddWidget(m_pTonemappingList, true, true);
    m_pTonemappingList->setFixedWidth(256);
    m_pTonemappingList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pTonemappingList->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pTonemappingCollapsible->hide();

    m_pPostProcessCollapsible = new OrvCollapsible(this);
    m_pPostProcessCollapsible->SetHeader(tr("Post-Processing Filter"));
    m_pPostProcessCollapsible->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pPostProcessCollapsible);
    m_pPostProcessCollapsible->setStyleSheet(QStringLiteral("padding-top: 0px;"));
    m_pPostProcessCollapsible->setToolTip(GUI::RichToolTip(tr("tooltip Post-Processing Filter groupBox")));

    m_pFilterButtonLayout = std::make_unique<QHBoxLayout>();
    m_pFilterButtonLayout->setContentsMargins(11, 5, 11, 5);
    removeFilterButtonMargins();

    QHBoxLayout *row = m_pFilterButtonLayout.get();
    m_pFilterAllButton = FilterButton(this, row, "FilterListAllActive", tr("alle aktivieren"), false);
    const char *const categoryTips[] = {QT_TR_NOOP("Kantenfilter"),   QT_TR_NOOP("Geometriefilter"),
                                        QT_TR_NOOP("Belichtungsfilter"), QT_TR_NOOP("Farbfilter"),
                                        QT_TR_NOOP("Glättungsfilter"), QT_TR_NOOP("künstlerische Filter"),
                                        QT_TR_NOOP("Panoramafilter")};
    QPushButton **toggles[] = {&m_pFilterEnhanceButton, &m_pFilterGeometryButton, &m_pFilterExposureButton,
                               &m_pFilterColorizeButton, &m_pFilterSmoothButton,  &m_pFilterArtisticButton,
                               &m_pFilterPanoramaButton};
    for (int k = 0; k < 7; ++k)
    {
        QPushButton *button = FilterButton(this, row, nullptr, tr(categoryTips[k]), true);
        const QColor &colour = s_PPOperatorColors[static_cast<size_t>(k + 1)];
        button->setStyleSheet(QString::asprintf("QPushButton { background: rgba(%i,%i,%i,%i); }", colour.red(),
                                                colour.green(), colour.blue(), colour.alpha()));
        *toggles[k] = button;
    }
    m_pFilterNoneButton = FilterButton(this, row, "FilterListAllInActive", tr("alle deaktivieren"), false);

    m_pPostProcessList = new OrvPostProcessListWidget(this);
    m_pPostProcessCollapsible->AddWidget(m_pPostProcessList, true, true);
    m_pPostProcessList->setFixedHeight(207);
    m_pPostProcessList->setFixedWidth(256);
    m_pPostProcessList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPostProcessList->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pPostProcessCollapsible->hide();
    Q_UNUSED(mainWindow);
}

void OrvPostProcessingDockWidget::InitializeFilterStack(QWidget *mainWindow)
{
    m_pChosenGroupBox = new QGroupBox(tr("gewählte Filter"), this);
    m_pChosenGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pChosenGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pChosenGroupBox);
    groupLayout->setContentsMargins(11, 5, 11, 11);
    groupLayout->setSpacing(3);
    m_pChosenGroupBox->setToolTip(GUI::RichToolTip(tr("tooltip gewählte Filter groupBox")));

    const struct
    {
        QPushButton **button;
        const char *icon;
        const char *tooltip;
    } activation[] = {
        {&m_pChosenAllActiveButton, "StacklistAllActive", QT_TR_NOOP("alle gewählten Filter aktivieren")},
        {&m_pChosenUpToThisButton, "StacklistUptothis", QT_TR_NOOP("alle bis zum selektierten Filter einschalten")},
        {&m_pChosenOnlyThisButton, "StacklistOnlythis", QT_TR_NOOP("nur selektierten Filter einschalten")},
        {&m_pChosenAllInactiveButton, "StacklistAllInActive", QT_TR_NOOP("alle gewählten Filter deaktivieren")},
    };
    for (const auto &a : activation)
    {
        auto *button = new QPushButton(this);
        button->setCheckable(false);
        button->setFixedSize(18, 18);
        button->setIcon(GUI::ThemeIcon(QLatin1String(a.icon)));
        button->setToolTip(GUI::RichToolTip(tr(a.tooltip)));
        *a.button = button;
    }

    m_pChosenFilterList = new _QListWidget(this);
    groupLayout->addWidget(m_pChosenFilterList);
    m_iMaxChosenRows = 200;
    m_pChosenFilterList->setFixedHeight(4182);
    m_pChosenFilterList->setFixedWidth(256);
    m_pChosenFilterList->setItemDelegate(new CChosenRowDelegate(m_pChosenFilterList));
    m_pChosenFilterList->setIconSize(QSize(kChosenIconSize, kChosenIconSize));
    m_pChosenFilterList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pChosenFilterList->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    // The available lists: adding through them does nothing in this product.
    for (OrvTonemappingListWidget *list : {m_pTonemappingList, static_cast<OrvTonemappingListWidget *>(m_pPostProcessList)})
    {
        if (!list)
            continue;
        connect(list, &QListWidget::itemDoubleClicked, this, &OrvPostProcessingDockWidget::addNewOperator);
        connect(list, &OrvTonemappingListWidget::contextItemAdd, this, &OrvPostProcessingDockWidget::addNewOperator);
    }
    if (m_pPostProcessCollapsible)
        connect(m_pPostProcessCollapsible, &OrvCollapsible::collapse, this,
                &OrvPostProcessingDockWidget::removeFilterButtonMargins);
    if (m_pPostProcessList)
    {
        const struct
        {
            void (OrvPostProcessListWidget::*signal)();
            QPushButton *button;
        } filters[] = {
            {&OrvPostProcessListWidget::contextFilterAll, m_pFilterAllButton},
            {&OrvPostProcessListWidget::contextFilterEnhance, m_pFilterEnhanceButton},
            {&OrvPostProcessListWidget::contextFilterGeometry, m_pFilterGeometryButton},
            {&OrvPostProcessListWidget::contextFilterExposure, m_pFilterExposureButton},
            {&OrvPostProcessListWidget::contextFilterColorize, m_pFilterColorizeButton},
            {&OrvPostProcessListWidget::contextFilterSmooth, m_pFilterSmoothButton},
            {&OrvPostProcessListWidget::contextFilterArtistic, m_pFilterArtisticButton},
            {&OrvPostProcessListWidget::contextFilterPanorama, m_pFilterPanoramaButton},
            {&OrvPostProcessListWidget::contextFilterNone, m_pFilterNoneButton},
        };
        for (const auto &f : filters)
            if (f.button)
                connect(m_pPostProcessList, f.signal, f.button, &QPushButton::click);
    }

    _QListWidget *chosen = m_pChosenFilterList;
    connect(chosen, &_QListWidget::itemContextRemoveAllClicked, this, &OrvPostProcessingDockWidget::removeAllOperators);
    connect(chosen, &_QListWidget::itemContextRemoveClicked, this, &OrvPostProcessingDockWidget::removeOperator);
    connect(chosen, &_QListWidget::itemContextCopyClicked, this, &OrvPostProcessingDockWidget::copyOperator);
    connect(chosen, &_QListWidget::itemContextResetClicked, this, &OrvPostProcessingDockWidget::resetOperator,
            Qt::DirectConnection);
    connect(chosen, &QListWidget::itemDoubleClicked, this, &OrvPostProcessingDockWidget::removeOperator,
            Qt::DirectConnection);
    connect(chosen, &QListWidget::itemChanged, this, &OrvPostProcessingDockWidget::operatorItemChanged,
            Qt::DirectConnection);
    connect(chosen, &QListWidget::currentRowChanged, this, &OrvPostProcessingDockWidget::selectOperator,
            Qt::DirectConnection);
    connect(chosen, &_QListWidget::orderChanged, this, &OrvPostProcessingDockWidget::operatorOrderChanged);
    connect(chosen, &_QListWidget::contextFilterAllActivate, m_pChosenAllActiveButton, &QPushButton::click);
    connect(chosen, &_QListWidget::contextFilterAllToggle, m_pChosenUpToThisButton, &QPushButton::click);
    connect(chosen, &_QListWidget::contextFilterAllSingle, m_pChosenOnlyThisButton, &QPushButton::click);
    connect(chosen, &_QListWidget::contextFilterAllDeactivate, m_pChosenAllInactiveButton, &QPushButton::click);

    for (QPushButton *button :
         {m_pChosenAllActiveButton, m_pChosenUpToThisButton, m_pChosenOnlyThisButton, m_pChosenAllInactiveButton})
    {
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::choosenFilterButtonClicked);
        ConnectHighlight(button, SIGNAL(clicked()), mainWindow);
    }
    for (QPushButton *button : {m_pFilterAllButton, m_pFilterEnhanceButton, m_pFilterGeometryButton,
                                m_pFilterExposureButton, m_pFilterColorizeButton, m_pFilterSmoothButton,
                                m_pFilterArtisticButton, m_pFilterPanoramaButton, m_pFilterNoneButton})
    {
        if (!button)
            continue;
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::filterButtonClicked);
        ConnectHighlight(button, SIGNAL(clicked()), mainWindow);
    }
    for (QListWidget *list : {static_cast<QListWidget *>(m_pTonemappingList),
                              static_cast<QListWidget *>(m_pPostProcessList), static_cast<QListWidget *>(chosen)})
    {
        if (!list)
            continue;
        ConnectHighlight(list, SIGNAL(itemClicked(QListWidgetItem *)), mainWindow);
        list->setAttribute(Qt::WA_MouseTracking);
        connect(list, &QListWidget::itemEntered, this, &OrvPostProcessingDockWidget::listItemEntered);
    }
    for (QPushButton *button : {m_pFilterAllButton, m_pFilterEnhanceButton, m_pFilterGeometryButton,
                                m_pFilterExposureButton, m_pFilterColorizeButton, m_pFilterSmoothButton,
                                m_pFilterArtisticButton, m_pFilterPanoramaButton, m_pFilterNoneButton,
                                m_pChosenAllActiveButton, m_pChosenUpToThisButton, m_pChosenOnlyThisButton,
                                m_pChosenAllInactiveButton})
        if (button)
            button->hide();

    auto *toggleRow = new QHBoxLayout;
    groupLayout->addLayout(toggleRow);
    m_pPanoramaModeCheckBox = new QCheckBox(tr("360 Grad Panorama mode"), this);
    m_pPanoramaModeCheckBox->setToolTip(GUI::RichToolTip(tr("tooltip 360 Grad Panorama mode")));
    toggleRow->addWidget(m_pPanoramaModeCheckBox, 0, kAlignLeft);
    m_pPanoramaModeCheckBox->hide();
    connect(m_pPanoramaModeCheckBox, &QCheckBox::clicked, this, &OrvPostProcessingDockWidget::panoramaModeClicked);

    m_pRadiusDisplayButton = new QPushButton(this);
    m_pRadiusDisplayButton->setIcon(GUI::ThemeIcon(QStringLiteral("RadiusDisplay")));
    m_pRadiusDisplayButton->setToolTip(GUI::RichToolTip(tr("Tooltip Radiusanzeige ein/aus")));
    m_pRadiusDisplayButton->setChecked(false);
    m_pRadiusDisplayButton->setCheckable(true);
    m_pRadiusDisplayButton->setFixedSize(18, 18);
    m_pRadiusDisplayButton->setEnabled(true);
    toggleRow->addWidget(m_pRadiusDisplayButton, 0, kAlignRight);
    m_pRadiusDisplayButton->hide();
    connect(m_pRadiusDisplayButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::radiusDisplayClicked);

    m_pContentLayout->addSpacing(-14);
    m_pParameterStack = new QStackedWidget(this);
    m_pContentLayout->addWidget(m_pParameterStack);
}

bool OrvPostProcessingDockWidget::caseInsensitiveLessThan(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

void OrvPostProcessingDockWidget::AddEffectsToListWidgets()
{
    const QStringList &categories = m_OperatorDefinitions.CategoryList();
    for (const QString &category : categories)
    {
        QList<QListWidgetItem *> items;
        for (int index : m_OperatorDefinitions.CategoryOperators(category))
            if (index >= 0 && index < m_pOperatorListItems.size())
                items << m_pOperatorListItems[index];
        QStringList names;
        for (const QListWidgetItem *item : items)
            names << item->data(Qt::DisplayRole).toString();
        std::stable_sort(names.begin(), names.end(), caseInsensitiveLessThan);
        QListWidget *list = category == QLatin1String("tonemapping")
                                ? static_cast<QListWidget *>(m_pTonemappingList)
                                : static_cast<QListWidget *>(m_pPostProcessList);
        if (!list)
            continue;
        for (const QString &name : names)
        {
            // Items of equal names: each goes once, in registration order.
            for (int i = 0; i < items.size(); ++i)
            {
                if (items[i] && items[i]->data(Qt::DisplayRole).toString() == name)
                {
                    list->addItem(items[i]);
                    items[i] = nullptr;
                    break;
                }
            }
        }
    }
}

int OrvPostProcessingDockWidget::ChosenListHeight(int rows)
{
    const int n = std::clamp(rows + 1, 1, 200);
    return static_cast<int>(static_cast<float>(n) * 20.9f) + 2;
}

int OrvPostProcessingDockWidget::TonemappingListHeight(int items)
{
    const int height = 18 * items - 3;
    return height <= 68 ? 69 : height;
}

void OrvPostProcessingDockWidget::updateListHeader()
{
    if (m_pTonemappingCollapsible && m_pTonemappingList)
        m_pTonemappingCollapsible->SetHeader(tr("Tonemapping") + QStringLiteral(" (%1)").arg(m_pTonemappingList->count()));
    if (m_pPostProcessCollapsible && m_pPostProcessList)
    {
        int shown = 0;
        for (int i = 0; i < m_pPostProcessList->count(); ++i)
            if (!m_pPostProcessList->item(i)->isHidden())
                ++shown;
        m_pPostProcessCollapsible->SetHeader(tr("Post-Processing Filter") +
                                             QStringLiteral(" (%1/%2)").arg(shown).arg(m_pPostProcessList->count()));
    }
    if (m_pChosenGroupBox && m_pChosenFilterList)
    {
        int checked = 0;
        for (int i = 0; i < m_pChosenFilterList->count(); ++i)
            if (RowChecked(m_pChosenFilterList->item(i)))
                ++checked;
        m_pChosenGroupBox->setTitle(tr("gewählte Filter") +
                                    QStringLiteral(" (%1/%2)").arg(checked).arg(m_pChosenFilterList->count()));
        m_pChosenFilterList->setFixedHeight(ChosenListHeight(std::min(m_pChosenFilterList->count(), m_iMaxChosenRows)));
    }
}

void OrvPostProcessingDockWidget::ResetAllFilterButtons()
{
    if (m_pFilterAllButton)
        m_pFilterAllButton->click();
}

void OrvPostProcessingDockWidget::removeFilterButtonMargins()
{
    if (!m_pFilterButtonLayout)
        return;
    m_pFilterButtonLayout->setSpacing(0);
    m_pFilterButtonLayout->setContentsMargins(0, 0, 0, 0);
}

// Adding, copying and removing operators is not offered by this product.
QListWidgetItem *OrvPostProcessingDockWidget::addNewOperator(QListWidgetItem *)
{
    return nullptr;
}

QListWidgetItem *OrvPostProcessingDockWidget::copyOperator(QListWidgetItem *)
{
    return nullptr;
}

void OrvPostProcessingDockWidget::removeOperator(QListWidgetItem *) {}

void OrvPostProcessingDockWidget::panoramaModeClicked()
{
    if (!m_pPanoramaModeCheckBox)
        return;
    MP_UI_SetPanoramaMode(m_pPanoramaModeCheckBox->isChecked() ? 1 : 0);
    if (g_pExposureSeries)
        g_pExposureSeries->HDR(false, true);
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::radiusDisplayClicked()
{
    if (!m_pRadiusDisplayButton)
        return;
    MP_UI_SetRadiusDisplayMode(m_pRadiusDisplayButton->isChecked() ? 1 : 0);
    UpdatePostProcessing(true, true);
}

// ---- the category filter -----------------------------------------------------------------

void OrvPostProcessingDockWidget::filterButtonClicked()
{
    QObject *button = sender();
    if (button && (button == m_pFilterAllButton || button == m_pFilterNoneButton))
    {
        const bool on = button == m_pFilterAllButton;
        for (QPushButton *toggle : {m_pFilterEnhanceButton, m_pFilterGeometryButton, m_pFilterExposureButton,
                                    m_pFilterColorizeButton, m_pFilterSmoothButton, m_pFilterArtisticButton})
            if (toggle)
                toggle->setChecked(on);
    }
    updateFilterList();
}

void OrvPostProcessingDockWidget::updateFilterList()
{
    if (!m_pPostProcessList)
        return;
    QPushButton *const toggles[] = {m_pFilterEnhanceButton,  m_pFilterGeometryButton, m_pFilterExposureButton,
                                    m_pFilterColorizeButton, m_pFilterSmoothButton,   m_pFilterArtisticButton};
    const QVector<SOperator> &templates = m_OperatorDefinitions.OperatorTemplates();
    const bool panoramaOnly = m_pFilterPanoramaButton && m_pFilterPanoramaButton->isChecked();
    for (int row = 0; row < m_pPostProcessList->count(); ++row)
    {
        QListWidgetItem *item = m_pPostProcessList->item(row);
        const QVariant data = item->data(Qt::BackgroundRole);
        const QColor colour = data.canConvert<QColor>() ? data.value<QColor>() : QColor();
        for (int k = 1; k <= 6; ++k)
            if (colour == s_PPOperatorColors[static_cast<size_t>(k)] && toggles[k - 1])
                item->setHidden(!toggles[k - 1]->isChecked());
        const int index = FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
        if (panoramaOnly && index >= 0 && index < templates.size() && !templates[index].bPanorama)
            item->setHidden(true);
    }
    updateListHeader();
}

// ---- the chosen rows ----------------------------------------------------------------------

int OrvPostProcessingDockWidget::PageOfRow(int row) const
{
    if (row < 0 || !m_pChosenFilterList || row >= m_pChosenFilterList->count())
        return -1;
    const int page = FindOperatorListItemIdxByRow(static_cast<unsigned int>(row));
    return page < m_ParameterSets.size() ? page : -1;
}

int OrvPostProcessingDockWidget::GroupOfWidget(const SOperator &op, uint32_t eType, int k)
{
    // A preset may carry its groups in any mix of kinds: widget k of a kind
    // edits the k-th group of that kind, and a group beyond the engine's
    // record never reaches a run, so no widget edits it.
    const int groups = std::min(op.ParameterCount(), static_cast<int>(SOperator::kMaxRecordGroups));
    for (int g = 0; g < groups; ++g)
    {
        if (op.Parameters[static_cast<size_t>(g)].eType != eType)
            continue;
        if (k == 0)
            return g;
        --k;
    }
    return -1;
}

void OrvPostProcessingDockWidget::choosenFilterButtonClicked()
{
    if (!m_pChosenFilterList)
        return;
    QObject *button = sender();
    _QListWidget *list = m_pChosenFilterList;
    {
        const QSignalBlocker blocker(list);
        const int rows = list->count();
        if (button == m_pChosenAllActiveButton || button == m_pChosenAllInactiveButton)
        {
            const Qt::CheckState state = button == m_pChosenAllActiveButton ? Qt::Checked : Qt::Unchecked;
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, state);
        }
        else if (button == m_pChosenUpToThisButton)
        {
            int last = 0;
            for (int i = 0; i < rows; ++i)
                if (list->item(i)->isSelected())
                    last = i;
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, i <= last ? Qt::Checked : Qt::Unchecked);
        }
        else if (button == m_pChosenOnlyThisButton)
        {
            for (int i = 0; i < rows; ++i)
                list->item(i)->setData(Qt::CheckStateRole, list->item(i)->isSelected() ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_ActiveStates.clear();
    for (int i = 0; i < list->count(); ++i)
        m_ActiveStates.append(RowChecked(list->item(i)));
    if (m_pPostProcessing)
        for (int i = 0; i < m_ActiveStates.size() && i < m_pPostProcessing->m_Operators.size(); ++i)
            m_pPostProcessing->m_Operators[i].bActive = m_ActiveStates[i];
    UpdatePostProcessing(true, false);
    updateListHeader();
}

void OrvPostProcessingDockWidget::operatorItemChanged(QListWidgetItem *item)
{
    if (!m_pChosenFilterList || !item)
        return;
    const int row = m_pChosenFilterList->row(item);
    if (row < 0)
        return;
    const bool checked = RowChecked(item);
    if (m_pPostProcessing && row < m_pPostProcessing->m_Operators.size())
        m_pPostProcessing->m_Operators[row].bActive = checked;
    while (m_ActiveStates.size() <= row)
        m_ActiveStates.append(!checked);
    if (m_ActiveStates[row] != checked)
        UpdatePostProcessing(true, false);
    m_ActiveStates[row] = checked;
    updateListHeader();
}

void OrvPostProcessingDockWidget::selectOperator(int row)
{
    if (row < 0 || !m_pChosenFilterList)
        return;
    _QListWidget *list = m_pChosenFilterList;
    const bool expert = m_pExpertModeButton && m_pExpertModeButton->isChecked();
    if (list->count() > 0 && row < list->count())
    {
        const int page = PageOfRow(row);
        if (page >= 0 && m_pParameterStack)
            m_pParameterStack->setCurrentIndex(page);
        if (expert && m_pParameterStack)
            m_pParameterStack->show();
        {
            const QSignalBlocker blocker(list);
            list->setCurrentRow(row);
        }
        if (page >= 0 && m_pPostProcessing && row < m_pPostProcessing->m_Operators.size())
        {
            const SOperator &op = m_pPostProcessing->m_Operators[row];
            const SParameterSet &set = m_ParameterSets[page];
            auto values = [&op](uint32_t type, int k) -> const float * {
                const int g = GroupOfWidget(op, type, k);
                return g < 0 ? nullptr : op.Parameters[static_cast<size_t>(g)].pfValues;
            };
            for (int k = 0; k < set.Sliders.size(); ++k)
                if (const float *v = values(eSLIDER, k))
                    set.Sliders[k]->SetResetToValueF(v[0]);
            const struct
            {
                const QVarLengthArray<OrvPositionPicker *, 256> *pickers;
                uint32_t type;
                unsigned points;
            } pointPickers[] = {
                {&set.PositionPickers, ePOS, 1}, {&set.LinePickers, eLINE, 2},
                {&set.SplinePickers, eSPLINE, 6}, {&set.GeometryPickers, eGEO, 128}};
            for (const auto &kind : pointPickers)
            {
                for (int k = 0; k < kind.pickers->size(); ++k)
                {
                    const float *v = values(kind.type, k);
                    if (!v)
                        continue;
                    OrvPositionPicker *picker = (*kind.pickers)[k];
                    for (unsigned i = 0; i < kind.points; ++i)
                        picker->SetPos(v[2 * i], v[2 * i + 1], i);
                    picker->UpdateDisplay();
                    if (kind.type == eSPLINE)
                        picker->RefreshComboBox();
                }
            }
            for (int k = 0; k < set.ColorPickers.size(); ++k)
            {
                if (const float *v = values(eCOLOR, k))
                {
                    set.ColorPickers[k]->SetColor(v[2], v[3], v[4]);
                    set.ColorPickers[k]->UpdateDisplay();
                }
            }
            for (int k = 0; k < set.ComboBoxes.size() && k < set.OpacitySpinBoxes.size(); ++k)
            {
                const float *v = values(eCOMBO, k);
                if (!v)
                    continue;
                GUI::CComboBox *combo = set.ComboBoxes[k];
                const int mode = std::isfinite(v[0]) ? static_cast<int>(std::clamp(v[0], -1.0f, 1000.0f)) : 0;
                {
                    const QSignalBlocker comboBlocker(combo);
                    for (int i = 0; i < combo->count(); ++i)
                    {
                        combo->setCurrentIndex(i);
                        const QVariant data = combo->itemData(i, Qt::UserRole);
                        if (data.isValid() && data.toInt() == mode)
                            break;
                    }
                }
                combo->update();
                QDoubleSpinBox *opacity = set.OpacitySpinBoxes[k];
                {
                    const QSignalBlocker spinBlocker(opacity);
                    opacity->setValue(static_cast<double>(v[1]));
                }
                opacity->update();
            }
        }
    }
    if (list->count() == 0 && expert && m_pParameterStack)
        m_pParameterStack->hide();
    m_ActiveStates.clear();
    for (int i = 0; i < list->count(); ++i)
        m_ActiveStates.append(RowChecked(list->item(i)));
    Resize();
}

void OrvPostProcessingDockWidget::listItemEntered(QListWidgetItem *item)
{
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list || !item)
        return;
    const int index = FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
    const QVector<SOperator> &templates = m_OperatorDefinitions.OperatorTemplates();
    if (index < 0 || index >= templates.size())
        return;
    const QByteArray id = (QStringLiteral("tooltip ") + templates[index].strKernel).toUtf8();
    list->setToolTip(GUI::RichToolTip(QCoreApplication::translate(COperatorDefinitions::kTranslationContext, id.constData())));
}

void OrvPostProcessingDockWidget::operatorOrderChanged()
{
    if (!m_pPostProcessing || !m_pChosenFilterList)
        return;
    const QVector<SOperator> before = m_pPostProcessing->m_Operators;
    const int rows = m_pChosenFilterList->count();
    const auto &oldIndex = _QListWidget::OldIndexList;
    // The list and the preset must describe the same operators; a reorder
    // that does not fit them leaves the preset as it is.
    if (rows != before.size() || oldIndex.size() != rows)
        return;
    for (int i = 0; i < rows; ++i)
        if (oldIndex[i] >= static_cast<unsigned int>(rows))
            return;
    m_pPostProcessing->m_Operators.clear();
    for (int i = 0; i < rows; ++i)
        m_pPostProcessing->m_Operators.append(before[static_cast<int>(oldIndex[i])]);
    m_ActiveStates.clear();
    for (int i = 0; i < rows; ++i)
        m_ActiveStates.append(RowChecked(m_pChosenFilterList->item(i)));
    const QListWidgetItem *current = m_pChosenFilterList->currentItem();
    if (current && current->data(Qt::CheckStateRole).toInt() != Qt::Unchecked)
        UpdatePostProcessing(true, false);
}

void OrvPostProcessingDockWidget::removeAllOperators()
{
    if (OrvOptionsWindow::SafetyPromptsWanted())
    {
        OrvMessageBox box(this, QMessageBox::Question, tr("Alle Operatoren entfernen"),
                          tr("Sollen alle Operatoren aus der Liste entfernt werden?"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        if (!box.YesClicked())
            return;
    }
    clearOperatorList();
}

void OrvPostProcessingDockWidget::clearOperatorList()
{
    if (!m_pChosenFilterList)
        return;
    const bool expert = m_pExpertModeButton && m_pExpertModeButton->isChecked();
    for (int n = m_pChosenFilterList->count() - 1; n >= 0; --n)
    {
        delete m_pChosenFilterList->takeItem(n);
        if (m_pPostProcessing && n < m_pPostProcessing->m_Operators.size())
            m_pPostProcessing->m_Operators.removeAt(n);
        if (expert && m_pParameterStack)
            m_pParameterStack->setVisible(m_pChosenFilterList->count() > 0);
    }
    UpdatePostProcessing(true, false);
    m_ActiveStates.clear();
    updateListHeader();
}

// ---- slider playback ----------------------------------------------------------------------

void OrvPostProcessingDockWidget::sliderButtonPressed()
{
    const COptions *options = COptions::getInstancePtr();
    if (!options || !options->m_bUsePreviewBuffers)
    {
        OrvMessageBox box(this, QMessageBox::Question, tr("Titel Echtzeit-Wiedergabe"),
                          tr("Message Echtzeit-Wiedergabe nur im Preview Mode"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        if (!box.YesClicked())
            return;
        if (g_pOrvImagePreview && g_pOrvImagePreview->m_pPreviewModeButton)
            g_pOrvImagePreview->m_pPreviewModeButton->toggle();
    }
    IPostProcessingHost *host = PostProcessingSeams::Host();
    if (host)
        host->HandleStatistic(QStringLiteral("m_iAnimModeUsed"), 1.0);

    const float sampleRate = MP_UI_GetKernelSampleRate();
    const float exponent = MP_UI_GetKernelExponent();
    auto restoreEngine = [sampleRate, exponent] {
        MP_UI_SetKernelSampleRate(sampleRate);
        MP_UI_SetKernelExponent(exponent);
    };
    MP_UI_SetKernelSampleRate(0.45f);
    if (exponent < 3.5f)
        MP_UI_SetKernelExponent(3.5f);

    if (host)
        host->RunStarted();
    QCoreApplication::processEvents();
    MP_UI_SetAnimMode(1);
    MP_UI_SetKeyPressedMode(0);

    // The sending button's position names the slider it plays.
    const int row = m_pChosenFilterList ? m_pChosenFilterList->currentRow() : -1;
    const int page = PageOfRow(row);
    int m = -1;
    if (page >= 0)
        for (int k = 0; k < m_ParameterSets[page].TextureButtons.size(); ++k)
            if (m_ParameterSets[page].TextureButtons[k] == sender())
                m = k;
    if (m < 0 || m >= m_ParameterSets[page].Sliders.size())
    {
        MP_UI_SetAnimMode(0);
        restoreEngine();
        return;
    }
    OrvSlider *slider = m_ParameterSets[page].Sliders[m];
    const QVector<SOperatorDefinition> &definitions = m_OperatorDefinitions.Definitions();
    const QVector<SOperatorElement> &sliderElements = definitions[page].Elements[eElementSlider];
    const QString unit = m < sliderElements.size() ? sliderElements[m].strUnit : QString();

    const float start = slider->GetValueF();
    float phase = start;
    double frameSkip = 0.0;
    constexpr int kRounds = 1500;
    for (int i = 0; i < kRounds; ++i)
    {
        QCoreApplication::processEvents();
        const bool last = i == kRounds - 1 || MP_UI_GetKeyPressedMode() != 0 || MP_UI_GetAnimMode() == 0;
        // A triangle sweep from the start over 0 to 1 and back.
        phase += 1.0f / 750.0f;
        const float value = phase <= 1.0f ? phase : phase <= 2.0f ? 2.0f - phase : phase <= 3.0f ? phase - 2.0f : phase;
        slider->SetValueF(value);
        if (last)
        {
            restoreEngine();
            MP_UI_SetAnimMode(0);
            if (MP_UI_GetKeyPressedMode() == 0)
                slider->SetValueF(start);
            QCoreApplication::processEvents();
        }
        if (frameSkip < 3.5 || last)
        {
            const double frameStart = MP_UI_GetActualTime();
            if (m_pPostProcessing && row < m_pPostProcessing->m_Operators.size())
            {
                SOperator &op = m_pPostProcessing->m_Operators[row];
                const int g = GroupOfWidget(op, eSLIDER, m);
                if (g >= 0)
                    op.Parameters[static_cast<size_t>(g)].pfValues[0] = slider->GetValueF();
                if (RowChecked(m_pChosenFilterList->item(row)))
                    UpdatePostProcessing(true, true);
            }
            frameSkip = MP_UI_CalcTimeDifference(frameStart);
            MP_UI_SetAnimModeFrameTime(static_cast<float>(frameSkip));
            if (g_pOrvImagePreview)
            {
                const int shown = static_cast<int>(static_cast<float>(slider->minimum()) +
                                                   static_cast<float>(slider->maximum() - slider->minimum()) *
                                                       slider->GetValueF());
                g_pOrvImagePreview->SetDisplayText(slider->GetName() + QLatin1Char(' ') + QString::number(shown) + unit);
            }
        }
        else
        {
            frameSkip -= 3.5;
        }
        if (last)
            break;
    }
    restoreEngine();
}
