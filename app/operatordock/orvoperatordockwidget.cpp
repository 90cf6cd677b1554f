// The operator dock's construction: the definition file, the widgets of every
// group and the operator list with its reset menu.

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/guistyle.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/views/orvimagepreview.h"
#include "model/exposureseries.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QIcon>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <iostream>

// Turns the operator definition XML into a working dock. The constructor parses the definitions
// and gives each accepted operator the same index in three places: a row of the operator list, a
// page of the stacked widget and a row of the slider table. Changing the list row switches the
// page and then calls operatorSelected. Widgets are built first, then wired to the parent window,
// then reset with the dock's signals blocked, and only after that is the snapshot refreshed and
// the global pointer set. Several groups are built and then hidden, so their members stay valid
// for the methods that use them.
OrvOperatorDockWidget *g_pOrvOperatorDockWidget = nullptr;

namespace {

const char *const kDefinitionResource = ":/operators/HDROperators.xml";
const char *const kDefinitionContext = "HDROperators.xml";
// Versions above this one belong to newer programs.
constexpr int kNewestOperatorVersion = 300;

// A function-local static is created on first use, so the path can be set before any dock exists
// and regardless of the order in which globals are initialised. One path serves every dock of the
// process.
QString &DefinitionFilePath()
{
    static QString path;
    return path;
}

// While this is null the context menu opens normally. A runner set here receives the menu's
// actions instead, so the handler never enters the menu's own event loop.
_QListWidgetWithContextMenu::MenuRunner g_menuRunner = nullptr;

// The text IDs are marked with QT_TR_NOOP where the dock's members name
// them, which gives them this context.
QString Tip(const char *textId)
{
    // The lookup runs when the tip is built. A tool tip made this way keeps its language until it
    // is set again.
    return GUI::RichToolTip(QCoreApplication::translate("OrvOperatorDockWidget", textId));
}

QString DefinitionText(const QString &source)
{
    // The source text itself is the lookup key, under the definition file's own context instead of
    // the dock's. Text without a translation comes back unchanged, so a definition file with new
    // names still shows them. The key is passed as UTF-8 because translate expects that encoding,
    // and the temporary byte array lives until the call has returned.
    return QCoreApplication::translate(kDefinitionContext, source.toUtf8().constData());
}

// Texts that are not whole numbers read as 0, as the file format wants.
int ReadInt(const QXmlStreamAttributes &attributes, const char *name)
{
    // The whole trimmed text must be a number: " 12 " gives 12, while "12.5", "12px" and a missing
    // attribute give 0. The flag is tested explicitly so that the fallback does not hang on what a
    // failed conversion returns.
    bool ok = false;
    const int value = attributes.value(QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? value : 0;
}

float ReadFloat(const QXmlStreamAttributes &attributes, const char *name)
{
    // The conversion uses the C locale whatever the user's language is, so "0.5" gives 0.5 and
    // "0,5" gives 0.
    bool ok = false;
    const float value = attributes.value(QLatin1String(name)).trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

QString Text(const QXmlStreamAttributes &attributes, const char *name)
{
    // A missing attribute reads as empty text: declared defaults do not count.
    return attributes.value(QLatin1String(name)).toString();
}

// An operator element as read, before the acceptance rules.
struct SOperatorElement
{
    QXmlStreamAttributes attributes;
    // Kept in document order and with nothing filtered out, because the position in this vector
    // becomes the slot number of the parameter.
    std::vector<QXmlStreamAttributes> parameters;
};

} // namespace

// Works in two passes: the first collects raw attributes, the second applies the acceptance rules
// and builds the definitions. pbParsed may be null. It becomes false only on an XML error, which
// includes empty or truncated data, so a caller can tell a broken file from a readable one whose
// operators were all rejected; both return an empty list.
std::vector<SFusionOperatorDefinition> ParseFusionOperatorDefinitions(const QByteArray &data, bool *pbParsed)
{
    std::vector<SFusionOperatorDefinition> operators;
    // The whole file is read before anything is taken from it, so a file
    // broken near its end yields nothing.
    std::vector<SOperatorElement> elements;
    // Holds indices and not pointers, because a later push_back on elements may move its contents.
    // It is a stack since operators may be nested.
    std::vector<size_t> open; // operators whose element is open, innermost last
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The document element has depth 1, so the tests for a depth above 1 keep a root that
            // is itself called "operator" from counting as one.
            ++depth;
            // Operators and parameters count anywhere below the document element.
            if (depth > 1 && reader.name() == QLatin1String("operator")) {
                elements.push_back({reader.attributes(), {}});
                open.push_back(elements.size() - 1);
            } else if (depth > 1 && reader.name() == QLatin1String("parameter")) {
                // A parameter is added to each operator still open, not just the innermost. With
                // operator B inside operator A, a parameter inside B becomes a parameter of both
                // and takes the next slot in each, which may be a different number.
                for (size_t index : open)
                    elements[index].parameters.push_back(reader.attributes());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // This test mirrors the one at the start element and must run before depth is lowered,
            // while depth still counts the element being closed. Otherwise an operator directly
            // below the root would be seen at depth 1 and never leave the stack.
            if (depth > 1 && reader.name() == QLatin1String("operator") && !open.empty())
                open.pop_back();
            --depth;
        }
    }
    if (reader.hasError()) {
        std::cout << "ERROR in HDROperators.xml: " << reader.errorString().toStdString() << " at line "
                  << reader.lineNumber() << " column " << reader.columnNumber() << std::endl;
        if (pbParsed)
            *pbParsed = false;
        return operators;
    }
    if (pbParsed)
        *pbParsed = true;

    for (const SOperatorElement &element : elements) {
        const QXmlStreamAttributes &op = element.attributes;
        // Only the exact text "1" makes an operator visible, so "true" or a missing attribute
        // drops it. A missing or unreadable version reads as 0 and passes the version test. A
        // dropped operator takes no index, and later operators move up.
        if (Text(op, "visible") != QLatin1String("1"))
            continue;
        if (ReadInt(op, "version") > kNewestOperatorVersion)
            continue;

        SFusionOperatorDefinition def;
        def.strName = Text(op, "name");
        def.strKernel = Text(op, "kernel");

        // Counts parameters of any type and visibility, since hidden ones occupy slots too. The
        // cut below limits both the slots and the order values that are looked at.
        int n = int(element.parameters.size());
        if (n > kOperatorParameterSlots) {
            // The kernel takes 11 parameter rows; more cannot reach it.
            std::cout << "HDROperators.xml: operator " << def.strKernel.toStdString() << " has " << n
                      << " parameters, parameters from slot " << kOperatorParameterSlots << " on are ignored"
                      << std::endl;
            n = kOperatorParameterSlots;
        }
        // Layout by ascending order value, equal values in document order.
        for (int order = 0; order < n; ++order) {
            for (int slot = 0; slot < n; ++slot) {
                const QXmlStreamAttributes &p = element.parameters[size_t(slot)];
                if (Text(p, "visible") != QLatin1String("1") || ReadInt(p, "order") != order)
                    continue;
                if (Text(p, "type") != QLatin1String("slider"))
                    continue;
                SFusionSliderDefinition slider;
                // The slot is the position in the document, not on the page. Skipped parameters
                // still use up their number, so hiding one in the file does not shift the others
                // to different kernel rows.
                slider.iSlot = slot;
                slider.strName = Text(p, "name");
                slider.strLow = Text(p, "low");
                slider.strHigh = Text(p, "high");
                slider.strUnit = Text(p, "unit");
                slider.strStyle = Text(p, "style");
                slider.strTooltip = Text(p, "tooltip");
                slider.iMin = ReadInt(p, "min");
                slider.iMax = ReadInt(p, "max");
                slider.fDefault = ReadFloat(p, "default");
                // Read as signed first, because a negative number converted straight to unsigned
                // would become a huge value; negative input ends up as 0.
                const int grating = ReadInt(p, "grating");
                slider.uiGrating = grating > 0 ? unsigned(grating) : 0u;
                def.vecSliders.push_back(slider);
            }
        }
        operators.push_back(std::move(def));
    }
    return operators;
}

// --- the operator list -------------------------------------------------------

_QListWidgetWithContextMenu::_QListWidgetWithContextMenu(QWidget *pParent) : QListWidget(pParent) {}

void _QListWidgetWithContextMenu::SetMenuRunner(MenuRunner runner)
{
    // The runner is shared by all lists of this class, and passing null brings the normal menu
    // back.
    g_menuRunner = runner;
}

void _QListWidgetWithContextMenu::contextMenuEvent(QContextMenuEvent *pEvent)
{
    // The item is stored before the menu opens because contextClick runs later, from the action's
    // signal, and needs to know which row was meant. A click beside the rows stores null and opens
    // no menu.
    m_pContextItem = itemAt(pEvent->pos());
    if (m_pContextItem && m_pResetAction) {
        QMenu menu(this);
        menu.addAction(m_pResetAction);
        if (g_menuRunner)
            g_menuRunner(menu.actions());
        else
            menu.exec(pEvent->globalPos());
    }
    QListWidget::contextMenuEvent(pEvent);
}

void _QListWidgetWithContextMenu::contextClick()
{
    // sender() is the object whose signal is being handled, so another action wired to this slot
    // is ignored. The dock connects the emitted signal to itemDoubleClicked, which makes the menu
    // entry and a double click on a row take the same path.
    if (sender() == m_pResetAction)
        emit itemContextResetClicked(m_pContextItem);
}

// --- the dock ----------------------------------------------------------------

void OrvOperatorDockWidget::SetDefinitionFilePath(const QString &path)
{
    // Takes effect only for docks constructed afterwards, as the constructor reads the path once.
    // An empty path selects the built-in resource again.
    DefinitionFilePath() = path;
}

// The order of the steps matters: the list must be filled before the presets, which are filtered
// by the operator count, and the depth map group must exist before ConnectToParent touches its
// save button. A definition file that cannot be opened or parsed is not fatal; the dock is then
// built with no operators.
OrvOperatorDockWidget::OrvOperatorDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags), IProject()
{
    m_uiHDRAlgorithmAmount = 0;

    std::vector<SFusionOperatorDefinition> operators;
    {
        const QString path = DefinitionFilePath().isEmpty() ? QString::fromLatin1(kDefinitionResource)
                                                            : DefinitionFilePath();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            operators = ParseFusionOperatorDefinitions(file.readAll());
    }

    // With this constraint the content widget takes the layout's size hint and cannot be resized
    // otherwise, so it shrinks or grows as groups are hidden or shown.
    m_pContentLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pContentLayout->setSpacing(14);
    m_pContentLayout->setContentsMargins(9, 11, 7, 11);

    // The export area is shown only after a hand-over from another program.
    InitializeExportArea();

    m_pContentLayout->addSpacing(12);

    BuildFusionGroup();
    // The inner widgets are hidden one by one as well as the group. An explicitly hidden child
    // stays hidden when its parent is shown, so showing the group later brings back just the mode
    // buttons.
    m_pFusionComboBox->hide();
    m_pScenarioLabel->hide();
    m_pFusionMetricComboBox->hide();
    m_pHDRFusionGroupBox->hide();

    m_pOperatorListWidget = new _QListWidgetWithContextMenu(this);
    m_pOperatorListWidget->m_pResetAction = new QAction(
        GUI::ThemeIcon(QStringLiteral("KontextMenuToDefault")),
        QCoreApplication::translate("_QListWidgetWithContextMenu", "zurücksetzen"), m_pOperatorListWidget);
    connect(m_pOperatorListWidget->m_pResetAction, SIGNAL(triggered()), m_pOperatorListWidget, SLOT(contextClick()));
    m_pOperatorListWidget->setFixedWidth(kContentsWidth - 20);

    // No signal of the list is connected yet, so selecting row 0 here runs no slot. The kernel
    // name goes into the user role because the visible text is translated and cannot identify the
    // operator.
    for (const SFusionOperatorDefinition &def : operators) {
        ++m_uiHDRAlgorithmAmount;
        auto *item = new QListWidgetItem(DefinitionText(def.strName), m_pOperatorListWidget);
        item->setData(Qt::UserRole, def.strKernel);
        if (m_uiHDRAlgorithmAmount == 1)
            m_pOperatorListWidget->setCurrentRow(0);
    }
    {
        int rowHeight = 8;
        if (m_uiHDRAlgorithmAmount > 0)
            rowHeight = std::max(8, m_pOperatorListWidget->sizeHintForRow(0));
        // One row more than the operators need: five operators with a row hint of 18 pixels give
        // 18 * 6 = 108. The lower limit of 8 covers an empty list and a hint of -1.
        m_pOperatorListWidget->setFixedHeight(rowHeight * int(m_uiHDRAlgorithmAmount + 1));
    }
    // Must be sized before BuildOperatorPages, which writes into it by operator index and slot
    // without a range check.
    m_pppParameterSliders.assign(m_uiHDRAlgorithmAmount, SliderRow{});

    m_pPresetGroupBox = new QGroupBox(tr("HDR Presets"), this);
    m_pContentLayout->addWidget(m_pPresetGroupBox);
    m_pContentLayout->addWidget(m_pOperatorListWidget);
    m_pPresetGroupBox->setFixedHeight(50);
    m_pPresetGroupBox->setToolTip(Tip(QT_TR_NOOP("tooltip HDRPreset Groupbox")));
    {
        auto *layout = new QVBoxLayout(m_pPresetGroupBox);
        layout->setContentsMargins(4, 1, 4, 5);
        m_pPresetComboBox = new GUI::CComboBox(this);
        layout->addWidget(m_pPresetComboBox);
        m_pPresetComboBox->setFixedWidth(kContentsWidth - 20);
        // Row 0 of the preset table is left out, so table row r takes its text from index r - 1.
        // The first column holds an operator row, and presets that name an operator beyond the
        // loaded ones are not offered: with five operators the values 0 to 4 pass.
        for (int r = 1; r < kHDRPresetRows; ++r) {
            if (int(HDRpresets[r][0]) < int(m_uiHDRAlgorithmAmount))
                m_pPresetComboBox->addItem(tr(HDRpresetTextIds[r - 1]));
        }
        m_pPresetComboBox->setMaxVisibleItems(41);
    }
    ResetPreset();
    // Wired only now, so the preset selected above is not applied.
    connect(m_pPresetComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBoxIndexChanged(int)));

    m_pContentLayout->addSpacing(15);

    m_pSmoothingGroupBox = new QGroupBox(QString(), this);
    m_pContentLayout->addWidget(m_pSmoothingGroupBox);
    m_pSmoothingGroupBox->setFixedHeight(50);
    m_pSmoothingGroupBox->setToolTip(Tip(QT_TR_NOOP("tooltip HDRSmoothing Groupbox")));
    {
        auto *layout = new QVBoxLayout(m_pSmoothingGroupBox);
        layout->setContentsMargins(4, 1, 4, 5);
        m_pSmoothingComboBox = new GUI::CComboBox(this);
        layout->addWidget(m_pSmoothingComboBox);
        connect(m_pSmoothingComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(smoothingSelected(int)));
    }

    m_pOperatorGroupBox = new QGroupBox(QString(), this);
    m_pContentLayout->addWidget(m_pOperatorGroupBox);
    {
        auto *layout = new QVBoxLayout(m_pOperatorGroupBox);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pOperatorStackedWidget = new QStackedWidget;
        layout->addWidget(m_pOperatorStackedWidget);
    }
    // The page follows the row before operatorSelected runs.
    connect(m_pOperatorListWidget, SIGNAL(currentRowChanged(int)), m_pOperatorStackedWidget,
            SLOT(setCurrentIndex(int)));
    connect(m_pOperatorListWidget, SIGNAL(currentRowChanged(int)), this, SLOT(operatorSelected(int)));
    connect(m_pOperatorListWidget, SIGNAL(itemDoubleClicked(QListWidgetItem *)), this,
            SLOT(itemDoubleClicked(QListWidgetItem *)));
    connect(m_pOperatorListWidget, SIGNAL(itemContextResetClicked(QListWidgetItem *)), this,
            SLOT(itemDoubleClicked(QListWidgetItem *)));
    m_pOperatorListWidget->setMouseTracking(true);
    connect(m_pOperatorListWidget, SIGNAL(itemEntered(QListWidgetItem *)), this,
            SLOT(listItemEntered(QListWidgetItem *)));

    // Called after the list is wired. The first page added to the stacked widget becomes current
    // by itself, which matches row 0 selected above, so no row change is needed to bring the two
    // together.
    BuildOperatorPages(operators);
    SetOperatorStackedWidgetStylesheet();

    BuildDeGhostGroup();
    m_pDeGhostLocalCheckBox->hide();
    m_pDeGhostLocalComboBox->hide();
    m_pDeGhostGroupBox->hide();
    m_pDeGhostBlendSlider->hide();
    m_pDeGhostSlider->hide();
    m_pDeGhostPanoramaCheckBox->hide();

    BuildDepthmapGroup();
    m_pDepthmapGroupBox->hide();

    BuildHDRDynamicsGroup();
    m_pHDRContrastLabel->hide();
    m_pHDRDynamicsGroupBox->hide();

    ConnectToParent(parent);
    ConnectExtras();
    SetDynamicStylesheets();

    m_pPresetComboBox->setFixedWidth(kDockWidth - 40);

    // Hidden widgets still hold their values and emit their signals, so changing the list row from
    // code continues to switch pages and call operatorSelected.
    m_pOperatorListWidget->hide();
    m_pSmoothingGroupBox->hide();
    m_pOperatorGroupBox->hide();
    setFixedHeight(90);

    // Blocks only what the dock itself emits, such as operatorUpdated to the main window. The
    // child widgets still signal into the dock's slots during the reset. RefreshSnapshot follows
    // so that it runs on the reset values.
    blockSignals(true);
    ResetAllValues();
    blockSignals(false);

    RefreshSnapshot();
    g_pOrvOperatorDockWidget = this;
    m_pInnerWidget->adjustSize();
}

OrvOperatorDockWidget::~OrvOperatorDockWidget()
{
    // The comparison matters when a second dock has been built meanwhile: it has taken over the
    // pointer, and destroying the older dock must not clear it.
    if (g_pOrvOperatorDockWidget == this)
        g_pOrvOperatorDockWidget = nullptr;
}

void OrvOperatorDockWidget::GetInfoText(QString &text)
{
    text = tr("OrvOperatorDockWidget acutix");
}

OrvSlider *OrvOperatorDockWidget::ParameterSlider(unsigned int uiRow, int iSlot) const
{
    // Both limits are checked before indexing; a slot of -1 would turn into a huge number in the
    // cast to size_t. Callers have to test for null.
    if (uiRow >= m_pppParameterSliders.size() || iSlot < 0 || iSlot >= kOperatorParameterSlots)
        return nullptr;
    return m_pppParameterSliders[uiRow][size_t(iSlot)];
}

void OrvOperatorDockWidget::ConnectToParent(QWidget *pParent)
{
    // The main window offers the two slots once its HDR controls exist;
    // until then the dock's announcements go nowhere.
    m_pDepthmapSaveButton->setEnabled(false);
    if (!pParent)
        return;
    // The parent is examined by slot name at run time, so any widget can host the dock and a
    // missing slot merely leaves that signal unconnected. The text must match the normalised
    // signature exactly; renaming a slot in the window breaks the link without a compile error.
    const QMetaObject *meta = pParent->metaObject();
    if (meta->indexOfSlot("operatorUpdated()") >= 0)
        connect(this, SIGNAL(operatorUpdated()), pParent, SLOT(operatorUpdated()));
    if (meta->indexOfSlot("operatorUpdatedForced()") >= 0)
        connect(this, SIGNAL(operatorUpdatedForced()), pParent, SLOT(operatorUpdatedForced()));
    if (meta->indexOfSlot("DeGhostFull(bool)") >= 0)
        connect(this, SIGNAL(deGhostFull(bool)), pParent, SLOT(DeGhostFull(bool)));
    if (meta->indexOfSlot("DeGhostErase(bool)") >= 0)
        connect(this, SIGNAL(deGhostErase(bool)), pParent, SLOT(DeGhostErase(bool)));
    if (meta->indexOfSlot("DeGhostHDROnly()") >= 0)
        connect(this, SIGNAL(deGhostHDROnly()), pParent, SLOT(DeGhostHDROnly()));
    // The save button works only where the window can save a depth map.
    const bool depthMapSaved = meta->indexOfSlot("SaveDepthMap()") >= 0;
    if (depthMapSaved)
        connect(this, SIGNAL(saveDepthMap()), pParent, SLOT(SaveDepthMap()));
    m_pDepthmapSaveButton->setEnabled(depthMapSaved);
}

// The widgets are created with the dock as parent, but adding them to a layout inside the group
// box makes the group box their parent. The two mode buttons are checkable without an exclusive
// group, so Qt does not uncheck one when the other is pressed; both report to
// hdrFusionButtonClicked.
void OrvOperatorDockWidget::BuildFusionGroup()
{
    m_pHDRFusionGroupBox = new QGroupBox(tr("HDR Methode"), this);
    m_pContentLayout->addWidget(m_pHDRFusionGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pHDRFusionGroupBox);
    groupLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pHDRFusionGroupBox->setToolTip(Tip(QT_TR_NOOP("tooltip HDRFusion Groupbox")));

    auto *modeRow = new QHBoxLayout;
    groupLayout->addLayout(modeRow);
    m_pHDRMode1Button = new QPushButton(this);
    m_pHDRMode1Button->setIcon(GUI::ThemeIcon(QStringLiteral("HDRMode1")));
    m_pHDRMode1Button->setToolTip(Tip(QT_TR_NOOP("tooltip 32-Bit HDR")));
    m_pHDRMode1Button->setFixedSize(125, 32);
    m_pHDRMode1Button->setCheckable(true);
    m_pHDRMode1Button->setChecked(false);
    connect(m_pHDRMode1Button, SIGNAL(clicked()), this, SLOT(hdrFusionButtonClicked()));
    modeRow->addWidget(m_pHDRMode1Button);
    m_pHDRMode2Button = new QPushButton(this);
    m_pHDRMode2Button->setIcon(GUI::ThemeIcon(QStringLiteral("HDRMode2")));
    m_pHDRMode2Button->setToolTip(Tip(QT_TR_NOOP("tooltip 64-Bit ultra HDR")));
    m_pHDRMode2Button->setFixedSize(125, 32);
    m_pHDRMode2Button->setCheckable(true);
    m_pHDRMode2Button->setChecked(true);
    connect(m_pHDRMode2Button, SIGNAL(clicked()), this, SLOT(hdrFusionButtonClicked()));
    modeRow->addWidget(m_pHDRMode2Button);

    auto *metricRow = new QHBoxLayout;
    groupLayout->addLayout(metricRow);
    m_pScenarioLabel = new QLabel(tr("Szenario"), this);
    m_pScenarioLabel->setFixedWidth(80);
    metricRow->addWidget(m_pScenarioLabel);
    m_pFusionMetricComboBox = new GUI::CComboBox(this);
    for (const char *text : {QT_TR_NOOP("Metrik: Tageslicht"), QT_TR_NOOP("Metrik: Landschaft"),
                             QT_TR_NOOP("Metrik: blaue Stunde"), QT_TR_NOOP("Metrik: Architektur"),
                             QT_TR_NOOP("Metrik: Innenraum"), QT_TR_NOOP("Metrik: Nachtaufnahme"),
                             QT_TR_NOOP("Metrik: Innen & Außen")})
        m_pFusionMetricComboBox->addItem(tr(text));
    // The index is set before the signal is connected, so filling the box does not run the slot.
    // The fusion box below follows the same order.
    m_pFusionMetricComboBox->setCurrentIndex(0);
    m_pFusionMetricComboBox->setToolTip(Tip(QT_TR_NOOP("tooltip HDRFusion Metric Combobox")));
    m_pFusionMetricComboBox->setMaxVisibleItems(20);
    connect(m_pFusionMetricComboBox, SIGNAL(currentIndexChanged(int)), this,
            SLOT(fusionMetricComboBoxIndexChanged(int)));
    metricRow->addWidget(m_pFusionMetricComboBox);

    m_pFusionComboBox = new GUI::CComboBox(this);
    groupLayout->addWidget(m_pFusionComboBox);
    m_pFusionComboBox->addItem(tr("Diskrete Fusion (standard)"));
    m_pFusionComboBox->addItem(tr("Integrale Fusion (Ultra HDR)"));
    m_pFusionComboBox->setFixedWidth(262);
    m_pFusionComboBox->setCurrentIndex(0);
    m_pFusionComboBox->setToolTip(Tip(QT_TR_NOOP("tooltip HDRFusion Combobox")));
    m_pFusionComboBox->setMaxVisibleItems(10);
    connect(m_pFusionComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(fusionComboBoxIndexChanged(int)));
}

// Expects the same operators in the same order as the list rows, because the page index and the
// slider row are both taken from the loop counter.
void OrvOperatorDockWidget::BuildOperatorPages(const std::vector<SFusionOperatorDefinition> &operators)
{
    for (size_t row = 0; row < operators.size(); ++row) {
        auto *page = new QWidget;
        m_pOperatorStackedWidget->addWidget(page);
        auto *layout = new QVBoxLayout(page);
        layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        for (const SFusionSliderDefinition &def : operators[row].vecSliders) {
            auto *slider = new OrvSlider(page, DefinitionText(def.strName), DefinitionText(def.strLow),
                                         DefinitionText(def.strHigh), def.strUnit, def.iMin, def.iMax,
                                         OrvSlider::iAUTOMATIC_STEP, def.uiGrating, false,
                                         DefinitionText(def.strStyle), false);
            layout->addWidget(slider);
            // Stored by slot and not by place on the page. A slider shown first may have slot 2
            // and is then found at index 2; slots without a slider keep their initial entry.
            m_pppParameterSliders[row][size_t(def.iSlot)] = slider;
            slider->setToolTip(GUI::RichToolTip(DefinitionText(def.strTooltip)));
            // The default is also made the centre value, the one SetToCenterValue goes back to.
            // Both are set before the connection, so building the pages does not report parameter
            // changes.
            slider->SetValueF(def.fDefault);
            slider->SetCenterValueF(def.fDefault);
            connect(slider, SIGNAL(valueUpdated()), this, SLOT(parameterSliderValueChanged()));
        }
    }
}

void OrvOperatorDockWidget::BuildDeGhostGroup()
{
    m_pDeGhostGroupBox = new QGroupBox(tr("Geisterbildkorrektur"), this);
    m_pContentLayout->addWidget(m_pDeGhostGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pDeGhostGroupBox);
    groupLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Unchecking a checkable group box disables its children, and checking it enables them again
    // except those disabled on their own, such as the combo box below.
    m_pDeGhostGroupBox->setCheckable(true);
    m_pDeGhostGroupBox->setChecked(true);
    m_pDeGhostGroupBox->setToolTip(Tip(QT_TR_NOOP("RAW DeGhost Groupbox")));

    auto *row = new QHBoxLayout;
    groupLayout->addLayout(row);
    m_pDeGhostLocalCheckBox = new QCheckBox(tr("use local MTB"), this);
    m_pDeGhostLocalCheckBox->setToolTip(Tip(QT_TR_NOOP("tooltip use local MTB")));
    row->addWidget(m_pDeGhostLocalCheckBox);
    m_pDeGhostLocalComboBox = new GUI::CComboBox(this);
    row->addWidget(m_pDeGhostLocalComboBox, 0, Qt::AlignRight);
    m_pDeGhostLocalComboBox->setFixedSize(130, 24);
    m_pDeGhostLocalComboBox->setToolTip(Tip(QT_TR_NOOP("LocalMTB Method")));
    for (const char *text : {QT_TR_NOOP("Landschaft/Himmel"), QT_TR_NOOP("Straßen/Gebäude"),
                             QT_TR_NOOP("Menschen/Tiere"), QT_TR_NOOP("Sportwagen/Feuer")})
        m_pDeGhostLocalComboBox->addItem(tr(text));
    m_pDeGhostLocalComboBox->setMaxVisibleItems(4);
    m_pDeGhostLocalComboBox->setCurrentIndex(2);
    m_pDeGhostLocalComboBox->setEnabled(false);

    m_pDeGhostBlendSlider = new OrvSlider(this, tr("Intensität"), tr("schwach"), tr("stark"), QStringLiteral("%"), 0,
                                          200, OrvSlider::iAUTOMATIC_STEP, 1, false,
                                          QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"), false);
    m_pDeGhostBlendSlider->setToolTip(Tip(QT_TR_NOOP("RAW DeGhost Slider Intensität")));
    // Only the centre is set here and for the next slider, not the current value, unlike the depth
    // map and dynamics sliders, which set both.
    m_pDeGhostBlendSlider->SetCenterValueF(0.5f);
    groupLayout->addWidget(m_pDeGhostBlendSlider);

    // The gradient's grey and white stops move closer together towards the right, from 0.17 apart
    // at the start to 0.05 at the end, so the bands get finer from the soft to the sharp side. The
    // range starts at 1, not 0.
    m_pDeGhostSlider = new OrvSlider(
        this, tr("Schärfe"), tr("weich"), tr("scharf"), QStringLiteral("%"), 1, 100, OrvSlider::iAUTOMATIC_STEP, 1,
        false,
        QStringLiteral("stop:0 #3f3f3f, stop:0.17 #ffffff, stop:0.32 #3f3f3f, stop:0.44 #ffffff, stop:0.55 #3f3f3f, "
                       "stop:0.65 #ffffff, stop:0.74 #3f3f3f, stop:0.82 #ffffff, stop:0.89 #3f3f3f, stop:0.95 "
                       "#ffffff, stop:1.00 #3f3f3f"),
        false);
    m_pDeGhostSlider->setToolTip(Tip(QT_TR_NOOP("RAW DeGhost Slider Schärfe")));
    m_pDeGhostSlider->SetCenterValueF(0.5f);
    groupLayout->addWidget(m_pDeGhostSlider);

    m_pDeGhostPanoramaCheckBox = new QCheckBox(tr("panorama checkbox"), this);
    groupLayout->addWidget(m_pDeGhostPanoramaCheckBox);
    m_pDeGhostPanoramaCheckBox->setToolTip(Tip(QT_TR_NOOP("tooltip panorama checkbox")));
}

void OrvOperatorDockWidget::BuildDepthmapGroup()
{
    m_pDepthmapGroupBox = new QGroupBox(tr("Tiefenkarte"), this);
    m_pContentLayout->addWidget(m_pDepthmapGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pDepthmapGroupBox);
    groupLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_pDepthmapInvertButton = new QPushButton(tr("Tiefenkarte invertieren"), this);
    m_pDepthmapInvertButton->setToolTip(Tip(QT_TR_NOOP("tooltip Tiefenkarte invertieren checkbox")));
    m_pDepthmapInvertButton->setFixedHeight(24);
    m_pDepthmapInvertButton->setCheckable(true);
    m_pDepthmapInvertButton->setChecked(false);
    groupLayout->addWidget(m_pDepthmapInvertButton);

    m_pDepthmapSmoothSlider = new OrvSlider(this, tr("Depthmap Glättung"), QStringLiteral("-"), QStringLiteral("+"),
                                            QStringLiteral("%"), 0, 100, 10, 1, false, QStringLiteral(" "), false);
    m_pDepthmapSmoothSlider->setToolTip(Tip(QT_TR_NOOP("Tooltip Depthmap Smooth Slider")));
    // Value and centre are equal, so ResetDepthmapControls restores exactly this starting state
    // with SetToCenterValue.
    m_pDepthmapSmoothSlider->SetValueF(0.5f);
    m_pDepthmapSmoothSlider->SetCenterValueF(0.5f);
    groupLayout->addWidget(m_pDepthmapSmoothSlider);

    m_pDepthmapSaveButton =
        new QPushButton(GUI::ThemeIcon(QStringLiteral("TiefenkarteSpeichern")), tr("Tiefenkarte speichern"), this);
    m_pDepthmapSaveButton->setToolTip(Tip(QT_TR_NOOP("tooltip Tiefenkarte speichern button")));
    m_pDepthmapSaveButton->setFixedHeight(30);
    groupLayout->addWidget(m_pDepthmapSaveButton);
}

void OrvOperatorDockWidget::BuildHDRDynamicsGroup()
{
    m_pHDRDynamicsGroupBox = new QGroupBox(tr("HDR-Dynamik"), this);
    m_pContentLayout->addWidget(m_pHDRDynamicsGroupBox);
    auto *groupLayout = new QVBoxLayout(m_pHDRDynamicsGroupBox);
    groupLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_pSigmoidSlider = new OrvSlider(this, tr("Kompression"), QStringLiteral("-"), QStringLiteral("+"),
                                     QStringLiteral("%"), -100, 100, 10, 1, false, QStringLiteral(" "), false);
    m_pSigmoidSlider->setToolTip(Tip(QT_TR_NOOP("HDR Dynamik Slider Tooltip")));
    m_pSigmoidSlider->SetValueF(0.5f);
    m_pSigmoidSlider->SetCenterValueF(0.5f);
    groupLayout->addWidget(m_pSigmoidSlider);

    auto *buttons = new QHBoxLayout;
    groupLayout->addLayout(buttons);
    // The three fixed widths add up to 83 + 75 + 83 = 241 pixels, 14 less than the 255 of the
    // labels below, which is what remains for the gaps between the buttons.
    m_pSigmoidDarkButton = new QPushButton(tr("Hochkontrast"), this);
    m_pSigmoidDarkButton->setFixedSize(83, 20);
    m_pSigmoidDarkButton->setToolTip(Tip(QT_TR_NOOP("Tooltip Sigmoid Hochkontrast Button")));
    buttons->addWidget(m_pSigmoidDarkButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pSigmoidOptimalButton = new QPushButton(tr("Optimal"), this);
    m_pSigmoidOptimalButton->setFixedSize(75, 20);
    m_pSigmoidOptimalButton->setToolTip(Tip(QT_TR_NOOP("Tooltip Sigmoid Optimal Button")));
    buttons->addWidget(m_pSigmoidOptimalButton, 0, Qt::AlignCenter);
    m_pSigmoidBrightButton = new QPushButton(tr("Komprimiert"), this);
    m_pSigmoidBrightButton->setFixedSize(83, 20);
    m_pSigmoidBrightButton->setToolTip(Tip(QT_TR_NOOP("Tooltip Sigmoid Komprimiert Button")));
    buttons->addWidget(m_pSigmoidBrightButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The program's button padding would leave these small buttons too
    // little room for their labels; a smaller font and padding keep the
    // whole label inside the fixed size.
    for (QPushButton *button : {m_pSigmoidDarkButton, m_pSigmoidOptimalButton, m_pSigmoidBrightButton})
        button->setStyleSheet(QStringLiteral("QPushButton { font-size: 11px; padding: 0px 2px; }"));

    m_pHDRSigmoidLabel = new QLabel(this);
    m_pHDRSigmoidLabel->setFixedSize(255, 150);
    m_pHDRSigmoidLabel->setToolTip(Tip(QT_TR_NOOP("tooltip HDR Dynamik Label Tooltip")));
    groupLayout->addWidget(m_pHDRSigmoidLabel);

    m_pHDRContrastLabel = new QLabel(this);
    m_pHDRContrastLabel->setFixedSize(255, 20);
    m_pHDRContrastLabel->setToolTip(Tip(QT_TR_NOOP("tooltip HDR Dynamik anzeige")));
    groupLayout->addWidget(m_pHDRContrastLabel);
}

void OrvOperatorDockWidget::ResetDepthmapControls()
{
    m_pDepthmapGroupBox->hide();
    // The blockers last until the method returns, so neither control announces its change and
    // nothing connected to them runs. A caller that needs a new result has to ask for it.
    const QSignalBlocker smoothBlocker(m_pDepthmapSmoothSlider);
    const QSignalBlocker invertBlocker(m_pDepthmapInvertButton);
    m_pDepthmapSmoothSlider->SetToCenterValue();
    m_pDepthmapInvertButton->setChecked(false);
}

void OrvOperatorDockWidget::UpdateHDRContrastLabel()
{
    // Without a series the label keeps its previous text; it is not cleared.
    const CExposureSeries *series = g_pExposureSeries;
    if (!series)
        return;
    // The ratio of the reduced preview says little about the photo.
    if (COptions::getInstance()->m_bUsePreviewBuffers && g_pOrvImagePreview &&
        g_pOrvImagePreview->m_pPreviewModeButton && !g_pOrvImagePreview->m_pPreviewModeButton->isHidden()) {
        m_pHDRContrastLabel->setText(tr("Dynamik: nur im Vollbild-Modus"));
        return;
    }
    // A ratio of 1023 shows as "1023:1" and log2(1024) = "10.00" EV. Adding 1 makes a ratio of 0
    // give 0 EV, where the plain logarithm would be minus infinity; for large ratios it hardly
    // changes the figure.
    const double ratio = series->m_fDynamicRange;
    m_pHDRContrastLabel->setText(tr("Dynamik:") + QString::asprintf(" %.0lf:1 ", ratio) + QStringLiteral("(") +
                                 QString::asprintf("%5.2f", std::log2(ratio + 1.0)) + QStringLiteral(" EV)"));
}
