// The operator lists of the post-processing dock: the tone-mapping and
// post-processing lists, the chosen list with its filter buttons, and the
// category filter.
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
using OperatorStack::kAlignLeft;
using OperatorStack::kAlignRight;
using OperatorStack::RowChecked;

// The chosen list's height leaves 20.9 pixels per row and one spare row
// (ChosenListHeight), so a row any taller than 21 pixels would push the last
// rows behind a scroll bar. The style's own row (check box, a 24-pixel icon
// frame, the sheet's padding) is taller than that, so the rows are held to it.
constexpr int kChosenRowHeight = 21;
// The layer icons are drawn at their own size, which fits such a row.
constexpr int kChosenIconSize = 16;

// Fixes the row height of the chosen list and leaves the drawing and the width of a row to the
// style.
class CChosenRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kChosenRowHeight};
    }
};

// Makes a small square button owned by the dock and appends it to the row. A null icon leaves the
// face blank; the category buttons use this and get a background colour from their caller instead.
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
    // The main window is known here only as a QWidget, so the slot is looked up by its signature
    // at run time. indexOfSlot gives -1 when there is none, and testing it first avoids the
    // warning Qt prints for a failed string-based connect.
    if (mainWindow && mainWindow->metaObject()->indexOfSlot("highlightPostProcessingDockWidget()") >= 0)
        QObject::connect(sender, signal, mainWindow, SLOT(highlightPostProcessingDockWidget()));
}
} // namespace

// ---- the lists ------------------------------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeTonemappingPostprocessList(QWidget *mainWindow)
{
    // Creates the two operator lists and the filter buttons. It has to run before
    // InitializeFilterStack, which connects these widgets and skips those that are still null.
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

    // The layout is held by the dock's unique_ptr because it is given no parent widget here. The
    // buttons added to it are children of the dock, so their lifetime does not depend on the
    // layout.
    m_pFilterButtonLayout = std::make_unique<QHBoxLayout>();
    m_pFilterButtonLayout->setContentsMargins(11, 5, 11, 5);
    removeFilterButtonMargins();

    QHBoxLayout *row = m_pFilterButtonLayout.get();
    m_pFilterAllButton = FilterButton(this, row, "FilterListAllActive", tr("alle aktivieren"), false);
    const char *const categoryTips[] = {QT_TR_NOOP("Kantenfilter"),   QT_TR_NOOP("Geometriefilter"),
                                        QT_TR_NOOP("Belichtungsfilter"), QT_TR_NOOP("Farbfilter"),
                                        QT_TR_NOOP("Glättungsfilter"), QT_TR_NOOP("künstlerische Filter"),
                                        QT_TR_NOOP("Panoramafilter")};
    // Addresses of the members, so that the loop can fill them. The order must match categoryTips
    // and the colour table from index 1 on: k = 0 takes s_PPOperatorColors[1] and k = 6 takes
    // s_PPOperatorColors[7]. updateFilterList relies on the same numbering to find the toggle of
    // an item.
    QPushButton **toggles[] = {&m_pFilterEnhanceButton, &m_pFilterGeometryButton, &m_pFilterExposureButton,
                               &m_pFilterColorizeButton, &m_pFilterSmoothButton,  &m_pFilterArtisticButton,
                               &m_pFilterPanoramaButton};
    for (int k = 0; k < 7; ++k) {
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

// Builds the chosen list with its activation buttons and then connects all three lists. Context
// menu entries do no work of their own: they click the matching button, so menu and button share
// one slot.
void OrvPostProcessingDockWidget::InitializeFilterStack(QWidget *mainWindow)
{
    m_pChosenGroupBox = new QGroupBox(tr("gewählte Filter"), this);
    m_pChosenGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pChosenGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pChosenGroupBox);
    groupLayout->setContentsMargins(11, 5, 11, 11);
    groupLayout->setSpacing(3);
    m_pChosenGroupBox->setToolTip(GUI::RichToolTip(tr("tooltip gewählte Filter groupBox")));

    // Each row names the member that receives the button, so the pointers are set inside the loop.
    // The connections further down use them without a null test and must stay after it.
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
    for (const auto &a : activation) {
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
    // Height for a full list, as ChosenListHeight gives it for 200 rows: 200 * 20.9 + 2 = 4182.
    // updateListHeader later replaces it with the height for the actual number of rows.
    m_pChosenFilterList->setFixedHeight(4182);
    m_pChosenFilterList->setFixedWidth(256);
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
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
    // Pairs each context menu signal with the button it clicks. click() also flips a checkable
    // button, so a category entry toggles its category just as a mouse click would.
    if (m_pPostProcessList) {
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

    // The slots marked as direct run inside the list's emit, before the list goes on.
    // operatorItemChanged and selectOperator can therefore be entered in the middle of code that
    // changes items or the current row.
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

    // The slot is shared and has to identify the button by sender(), so these connections must
    // lead straight from the buttons to it.
    for (QPushButton *button :
         {m_pChosenAllActiveButton, m_pChosenUpToThisButton, m_pChosenOnlyThisButton, m_pChosenAllInactiveButton}) {
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::choosenFilterButtonClicked);
        ConnectHighlight(button, SIGNAL(clicked()), mainWindow);
    }
    for (QPushButton *button : {m_pFilterAllButton, m_pFilterEnhanceButton, m_pFilterGeometryButton,
                                m_pFilterExposureButton, m_pFilterColorizeButton, m_pFilterSmoothButton,
                                m_pFilterArtisticButton, m_pFilterPanoramaButton, m_pFilterNoneButton}) {
        if (!button)
            continue;
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::filterButtonClicked);
        ConnectHighlight(button, SIGNAL(clicked()), mainWindow);
    }
    // itemEntered is emitted for a mere hover only when mouse tracking is on; without the
    // attribute a mouse button would have to be held down.
    for (QListWidget *list : {static_cast<QListWidget *>(m_pTonemappingList),
                              static_cast<QListWidget *>(m_pPostProcessList), static_cast<QListWidget *>(chosen)}) {
        if (!list)
            continue;
        ConnectHighlight(list, SIGNAL(itemClicked(QListWidgetItem *)), mainWindow);
        list->setAttribute(Qt::WA_MouseTracking);
        connect(list, &QListWidget::itemEntered, this, &OrvPostProcessingDockWidget::listItemEntered);
    }
    // The buttons are hidden, yet they remain the targets of the context menus: click() depends on
    // a button being enabled, not on it being visible.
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
    // clicked comes from the user or from click(), not from setChecked, so code can set the box to
    // match a loaded state without starting a recomputation.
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
    // The stack comes last in the dock's layout, below the chosen list; no page is added to it
    // here.
    m_pParameterStack = new QStackedWidget(this);
    m_pContentLayout->addWidget(m_pParameterStack);
}

// Names that differ only in case count as equal, and the stable sort keeps them in their earlier
// order. The comparison goes by character code and not by locale, so a name starting with Ö comes
// after one starting with Z.
bool OrvPostProcessingDockWidget::caseInsensitiveLessThan(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

// Fills both lists category by category, sorted by name within each category, so the
// post-processing list as a whole is not alphabetical. The sort works on the names alone, and the
// items are then matched back to them.
void OrvPostProcessingDockWidget::AddEffectsToListWidgets()
{
    const QStringList &categories = m_OperatorDefinitions.CategoryList();
    for (const QString &category : categories) {
        QList<QListWidgetItem *> items;
        // Indices outside the item table are skipped. The entries within it must not be null, as
        // their names are read without a test.
        for (int index : m_OperatorDefinitions.CategoryOperators(category))
            if (index >= 0 && index < m_pOperatorListItems.size())
                items << m_pOperatorListItems[index];
        QStringList names;
        for (const QListWidgetItem *item : items)
            names << item->data(Qt::DisplayRole).toString();
        std::stable_sort(names.begin(), names.end(), caseInsensitiveLessThan);
        // Every category other than "tonemapping" ends up in the post-processing list.
        QListWidget *list = category == QLatin1String("tonemapping")
                                ? static_cast<QListWidget *>(m_pTonemappingList)
                                : static_cast<QListWidget *>(m_pPostProcessList);
        if (!list)
            continue;
        for (const QString &name : names) {
            // Items of equal names: each goes once, in registration order.
            for (int i = 0; i < items.size(); ++i) {
                if (items[i] && items[i]->data(Qt::DisplayRole).toString() == name) {
                    // The list takes ownership of the item. Clearing the local entry stops a
                    // second item of the same name from adding this one again: with two equal
                    // names, the first pass takes the first item and the second pass the next.
                    list->addItem(items[i]);
                    items[i] = nullptr;
                    break;
                }
            }
        }
    }
}

// Gives room for one row more than asked, limited to between 1 and 200. Three rows give 4 * 20.9 =
// 83.6, cut to 83, plus 2 = 85 pixels; an empty list gives 20 + 2 = 22. From 199 rows on the
// height stays at 4182.
int OrvPostProcessingDockWidget::ChosenListHeight(int rows)
{
    const int n = std::clamp(rows + 1, 1, 200);
    return static_cast<int>(static_cast<float>(n) * 20.9f) + 2;
}

// 18 pixels an item less 3, but at least 69. Three items would give 51 and are raised to 69, four
// give exactly 69, and five give 87.
int OrvPostProcessingDockWidget::TonemappingListHeight(int items)
{
    const int height = 18 * items - 3;
    return height <= 68 ? 69 : height;
}

// Counts afresh from the widgets on each call, so it has to run after a change to the rows, their
// check marks or their visibility. The post-processing header shows visible and total items, the
// chosen group checked and total ones.
void OrvPostProcessingDockWidget::updateListHeader()
{
    if (m_pTonemappingCollapsible && m_pTonemappingList)
        m_pTonemappingCollapsible->SetHeader(tr("Tonemapping") + QStringLiteral(" (%1)").arg(m_pTonemappingList->count()));
    if (m_pPostProcessCollapsible && m_pPostProcessList) {
        int shown = 0;
        for (int i = 0; i < m_pPostProcessList->count(); ++i)
            if (!m_pPostProcessList->item(i)->isHidden())
                ++shown;
        m_pPostProcessCollapsible->SetHeader(tr("Post-Processing Filter") +
                                             QStringLiteral(" (%1/%2)").arg(shown).arg(m_pPostProcessList->count()));
    }
    if (m_pChosenGroupBox && m_pChosenFilterList) {
        int checked = 0;
        for (int i = 0; i < m_pChosenFilterList->count(); ++i)
            if (RowChecked(m_pChosenFilterList->item(i)))
                ++checked;
        m_pChosenGroupBox->setTitle(tr("gewählte Filter") +
                                    QStringLiteral(" (%1/%2)").arg(checked).arg(m_pChosenFilterList->count()));
        // The height follows the number of rows, so the list grows with its content up to the row
        // limit instead of scrolling early.
        m_pChosenFilterList->setFixedHeight(ChosenListHeight(std::min(m_pChosenFilterList->count(), m_iMaxChosenRows)));
    }
}

// Goes through click() rather than calling the slot, because filterButtonClicked recognises the
// button by sender(), which would not be this button in a direct call.
void OrvPostProcessingDockWidget::ResetAllFilterButtons()
{
    if (m_pFilterAllButton)
        m_pFilterAllButton->click();
}

// Runs once while the button row is built and again on each collapse signal of the post-processing
// section.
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

// The mode is written first, so that the steps after it can read the new value. The HDR call is
// made only when an exposure series exists; the post-processing update is requested in either
// case.
void OrvPostProcessingDockWidget::panoramaModeClicked()
{
    if (!m_pPanoramaModeCheckBox)
        return;
    MP_UI_SetPanoramaMode(m_pPanoramaModeCheckBox->isChecked() ? 1 : 0);
    if (g_pExposureSeries)
        g_pExposureSeries->HDR(false, true);
    UpdatePostProcessing(true, true);
}

// Unlike the panorama mode, this leaves the HDR step out and only requests the post-processing
// update.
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
    // Qt has flipped a category toggle before clicked arrives, so for those buttons only the list
    // needs refreshing. The all and none buttons set the six category toggles first; setChecked
    // does not emit clicked, so this slot is not entered again and the list is refreshed once. The
    // panorama toggle keeps its state.
    QObject *button = sender();
    if (button && (button == m_pFilterAllButton || button == m_pFilterNoneButton)) {
        const bool on = button == m_pFilterAllButton;
        for (QPushButton *toggle : {m_pFilterEnhanceButton, m_pFilterGeometryButton, m_pFilterExposureButton,
                                    m_pFilterColorizeButton, m_pFilterSmoothButton, m_pFilterArtisticButton})
            if (toggle)
                toggle->setChecked(on);
    }
    updateFilterList();
}

// Sets the visibility of each available operator from the toggles. The category is recognised by
// the item's background colour, the panorama property by the operator template behind the item.
void OrvPostProcessingDockWidget::updateFilterList()
{
    if (!m_pPostProcessList)
        return;
    QPushButton *const toggles[] = {m_pFilterEnhanceButton,  m_pFilterGeometryButton, m_pFilterExposureButton,
                                    m_pFilterColorizeButton, m_pFilterSmoothButton,   m_pFilterArtisticButton};
    const QVector<SOperator> &templates = m_OperatorDefinitions.OperatorTemplates();
    const bool panoramaOnly = m_pFilterPanoramaButton && m_pFilterPanoramaButton->isChecked();
    for (int row = 0; row < m_pPostProcessList->count(); ++row) {
        QListWidgetItem *item = m_pPostProcessList->item(row);
        const QVariant data = item->data(Qt::BackgroundRole);
        const QColor colour = data.canConvert<QColor>() ? data.value<QColor>() : QColor();
        // Colour k belongs to toggles[k - 1]: an item in s_PPOperatorColors[3] follows
        // m_pFilterExposureButton. The colours of the six categories therefore have to differ, or
        // a later match would override an earlier one.
        for (int k = 1; k <= 6; ++k)
            if (colour == s_PPOperatorColors[static_cast<size_t>(k)] && toggles[k - 1])
                item->setHidden(!toggles[k - 1]->isChecked());
        // The item carries its operator's id as user data, which is turned into an index into the
        // templates. An index out of range means no template is known, and the panorama test is
        // then left out.
        const int index = FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
        // This must come after the colour loop, as it only hides: an operator without panorama
        // support goes even if its category is on, and one with support still needs its category.
        // In the reverse order the loop could show the item again.
        if (panoramaOnly && index >= 0 && index < templates.size() && !templates[index].bPanorama)
            item->setHidden(true);
    }
    // The header counts the visible items, so it is renewed only once all rows are settled.
    updateListHeader();
}

