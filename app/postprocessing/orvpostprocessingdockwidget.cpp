/*
 * Builds the post-processing dock and stands between its widgets and the processing run. The
 * constructor creates the panels step by step, loads the operator definitions, sets styles and
 * visibility, and at the end registers the dock as panel and kernel catalogue. A recompute request
 * sets flags on the processing object, takes a snapshot of the panel's values and then emits a
 * signal. Threads other than the GUI thread read that snapshot under a mutex, and the pictures
 * they deliver are passed on to the GUI thread by queued calls. Two mode buttons decide which
 * panels are visible.
 */
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/windowshortcutfilter.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtGui/QPixmap>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <cstdio>
#include <utility>

// Points to the dock from early in its constructor until its destructor, and is null otherwise.
// Code that uses it while the panels are being built sees a dock that is not finished yet.
OrvPostProcessingDockWidget *g_pOrvPostProcessingDockWidget = nullptr;

// Indexed by operator category: tonemapping, enhance, geometry, exposure,
// color, smooth, artwork, and grey for anything else.
std::array<QColor, 8> OrvPostProcessingDockWidget::s_PPOperatorColors{
    QColor(255, 127, 57, 28), QColor(248, 255, 57, 28), QColor(118, 255, 57, 28),  QColor(57, 255, 211, 28),
    QColor(57, 99, 255, 28),  QColor(187, 57, 255, 28), QColor(255, 57, 178, 28), QColor(128, 128, 128, 28),
};

namespace {

// Which add-ons bring an operator definition document; set by the add-on
// manager before the dock is built.
OrvPostProcessingDockWidget::SAddonDefinitionSource &AddonSource()
{
    // A local static is created at first use, so setting the source does not depend on the order
    // of static initialisation. It also lives on after the call, which lets the constructor keep a
    // reference to it.
    static OrvPostProcessingDockWidget::SAddonDefinitionSource source;
    return source;
}

// One line per construction step: " <ms> ms - <step>", flushed at once so
// that a start-up that hangs shows how far it came.
void PrintStepTime(double start, const char *step)
{
    // The cast cuts off fractions: 12.9 ms is printed as 12.
    const long long ms = static_cast<long long>(MP_UI_CalcTimeDifference(start));
    std::printf(" %lld ms - %s\n", ms, step);
    std::fflush(stdout);
}

// Without an application object the answer is false, so callers then take the path that leaves the
// widgets alone.
bool OnGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// The constructor reads the source while it loads the documents. A source set after that does not
// change a dock that already exists.
void OrvPostProcessingDockWidget::SetAddonDefinitionSource(SAddonDefinitionSource source)
{
    AddonSource() = std::move(source);
}

// The order of the steps matters: the title bar and the global pointer come before the panel
// builders, the operator documents before the lists that use them, and styles and mode after the
// widgets they act on. Registration comes last, so that other code cannot find a half-built panel
// through the seams.
OrvPostProcessingDockWidget::OrvPostProcessingDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags), IProject()
{
    // Restarted before each step, so every printed time covers one step and not the total since
    // the start.
    double start = MP_UI_GetActualTime();
    m_slKernelNames.clear();
    m_slOperatorTypes.clear();

    // The editing-mode row stands in the title bar, not in the scrolling
    // contents, so that it stays in view.
    m_pTitleBarWidget = new QWidget;
    m_pTitleBarWidget->setFixedWidth(width() - 10);
    if (m_pExtraLayout)
        m_pTitleBarWidget->setLayout(m_pExtraLayout);
    // A custom title bar widget replaces the native title bar of the QDockWidget.
    setTitleBarWidget(m_pTitleBarWidget);

    for (float &value : m_fGeometryClipboard)
        value = 0.0f;
    for (auto &type : m_fStructureValues)
        for (float &value : type)
            value = 1.0f;
    // Used without a null check, unlike m_pExtraLayout, so the content layout must exist before
    // this body runs.
    m_pContentLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // With SetFixedSize the widget that owns the layout follows the layout's size hint, so the
    // contents grow and shrink when panels are shown or hidden.
    m_pContentLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pContentLayout->setSpacing(19);
    m_pContentLayout->setContentsMargins(9, 11, 7, 11);
    // Panel builders and the widgets they create reach the dock through the
    // global pointer, so it is set before the first of them runs.
    g_pOrvPostProcessingDockWidget = this;
    for (SOptimizer &optimizer : m_Optimizers)
        optimizer.optimum = 0.5f;
    PrintStepTime(start, "Clear Data");

    start = MP_UI_GetActualTime();
    // The working trend starts from the stored one for each optimizer.
    for (SOptimizer &optimizer : m_Optimizers)
        optimizer.userTrend = optimizer.storedTrend;
    PrintStepTime(start, "SetupOptimizerTrends");

    start = MP_UI_GetActualTime();
    // Needs m_pTitleBarWidget, which becomes the parent of both mode buttons, so it has to follow
    // the title bar set-up.
    InitializeEditingMode();
    PrintStepTime(start, "InitializeEditingMode");

    start = MP_UI_GetActualTime();
    InitializeExportArea();
    PrintStepTime(start, "InitializeExportArea");

    start = MP_UI_GetActualTime();
    InitializeRadarLabel();
    PrintStepTime(start, "InitializeRadarLabel");

    start = MP_UI_GetActualTime();
    InitializePointOfInterestArea();
    PrintStepTime(start, "InitializePointOfInterestArea");

    start = MP_UI_GetActualTime();
    InitializeExpertInfoArea();
    PrintStepTime(start, "InitializeExpertInfoArea");

    start = MP_UI_GetActualTime();
    InitializeTonemappingPostprocessList(parent);
    PrintStepTime(start, "InitializeTonemappingPostprocessList");

    start = MP_UI_GetActualTime();
    InitializeGreyConversion();
    PrintStepTime(start, "InitializeGreyConversion");

    start = MP_UI_GetActualTime();
    InitializeFilmtypes();
    PrintStepTime(start, "InitializeFilmtypes");

    start = MP_UI_GetActualTime();
    InitializeMultipleTonemapping();
    PrintStepTime(start, "InitializeMultipleTonemapping");

    start = MP_UI_GetActualTime();
    InitializeStructureDetection();
    PrintStepTime(start, "InitializeStructureDetection");

    start = MP_UI_GetActualTime();
    InitializeSharpenArea();
    PrintStepTime(start, "InitializeSharpenArea");

    start = MP_UI_GetActualTime();
    InitializeOptimizerArea();
    PrintStepTime(start, "InitializeOptimizerArea");

    start = MP_UI_GetActualTime();
    InitializeColorTones();
    PrintStepTime(start, "InitializeColorTones");

    start = MP_UI_GetActualTime();
    InitializeSelectivePainter();
    PrintStepTime(start, "InitializeSelectivePainter");

    start = MP_UI_GetActualTime();
    InitializeStencilPainter();
    PrintStepTime(start, "InitializeStencilPainter");

    start = MP_UI_GetActualTime();
    InitializeWebAnimArea();
    PrintStepTime(start, "InitializeWebAnimArea");

    // The window's keys act also while a slider's value is being typed.
    new CWindowShortcutFilter(this);

    start = MP_UI_GetActualTime();
    InitializeFilterStack(parent);
    PrintStepTime(start, "InitializeFilterStack");
    // The list panels and their toggles carry project keys.
    SetProjectListControls({m_pTonemappingCollapsible,
                            m_pPostProcessCollapsible,
                            {m_pFilterEnhanceButton, m_pFilterGeometryButton, m_pFilterExposureButton,
                             m_pFilterColorizeButton, m_pFilterSmoothButton, m_pFilterArtisticButton},
                            m_pFilterPanoramaButton,
                            m_pPanoramaModeCheckBox,
                            m_pRadiusDisplayButton});

    // The built-in document first, so that its kernels win over an add-on's;
    // the registry prints the documents' lines and the two timing lines.
    const SAddonDefinitionSource &source = AddonSource();
    // Stays empty when no add-on source was set; LoadDocuments() then receives an empty function.
    std::function<QString(int)> addonXmlName;
    if (source.xmlName) {
        // Capturing source by reference is sound because it refers to the static object in
        // AddonSource() and not to a local copy. An add-on yields an empty name if it has no
        // document or if isValid rejects it; without an isValid function every named document
        // counts.
        addonXmlName = [&source](int addon) -> QString {
            const QString name = source.xmlName(addon);
            if (name.isEmpty())
                return QString();
            if (source.isValid && !source.isValid(addon))
                return QString();
            return name;
        };
    }
    // The registry builds each operator's list item and page through this
    // dock while it reads the documents.
    m_OperatorDefinitions.SetPageBuilder(this);
    m_OperatorDefinitions.LoadDocuments(source.userFolder, addonXmlName);
    // The builder is attached just for the time of loading, so the registry does not keep a
    // pointer to the dock afterwards.
    m_OperatorDefinitions.SetPageBuilder(nullptr);
    // IsKernelInWidgetList() answers from this list, so until this line it finds no kernel.
    m_slKernelNames = m_OperatorDefinitions.KernelList();
    m_slOperatorTypes = m_OperatorDefinitions.CategoryList();

    start = MP_UI_GetActualTime();
    AddEffectsToListWidgets();
    PrintStepTime(start, "AddEffectsToListWidgets");

    start = MP_UI_GetActualTime();
    RecalcExpertInfoArea();
    PrintStepTime(start, "RecalcExpertInfoArea");

    start = MP_UI_GetActualTime();
    updateListHeader();
    PrintStepTime(start, "updateListHeader");
    // The height follows from the number of entries at this moment, which is why it is set after
    // the operators were added to the lists.
    if (m_pTonemappingList)
        m_pTonemappingList->setFixedHeight(TonemappingListHeight(m_pTonemappingList->count()));

    start = MP_UI_GetActualTime();
    // Buttons that do not exist are skipped without notice, so this has to run after the builders,
    // or the buttons would stay unstyled.
    SetDynamicStyleSheets();
    PrintStepTime(start, "SetDynamicStyleSheets");

    start = MP_UI_GetActualTime();
    ResetAllFilterButtons();
    PrintStepTime(start, "ResetAllFilterButtons");

    start = MP_UI_GetActualTime();
    // Panels that are still null are skipped here too. Run before the builders, it would leave
    // each panel as its builder made it.
    SetupDockWidgetByMode();
    PrintStepTime(start, "SetupDockWidgetByMode");

    // Taken before the registration, so that a worker thread that finds the panel gets the
    // widgets' values and not an empty snapshot.
    RefreshPanelSnapshot();
    PostProcessingSeams::RegisterPanel(this);
    PostProcessingSeams::RegisterKernelCatalogue(this);
}

OrvPostProcessingDockWidget::~OrvPostProcessingDockWidget()
{
    // The lists go with the dock's children, after this body: by then no
    // signal of theirs may reach the dock's slots.
    if (m_pChosenFilterList)
        m_pChosenFilterList->blockSignals(true);
    // Withdraws the registration just when it is this dock's own; if another dock has registered
    // since, its entry stays. The cast gives the address of the interface part, which can differ
    // from the address of the dock. The catalogue and the global pointer are handled in the same
    // way.
    if (PostProcessingSeams::Panel() == static_cast<IPostProcessingPanel *>(this))
        PostProcessingSeams::RegisterPanel(nullptr);
    if (PostProcessingSeams::KernelCatalogue() == static_cast<IKernelCatalogue *>(this))
        PostProcessingSeams::RegisterKernelCatalogue(nullptr);
    if (g_pOrvPostProcessingDockWidget == this)
        g_pOrvPostProcessingDockWidget = nullptr;
}

// ---- the recompute request ----------------------------------------------------

void OrvPostProcessingDockWidget::UpdatePostProcessing(bool first, bool second)
{
    // Without a processing object nothing happens at all: no snapshot is taken and no signal is
    // sent.
    if (!m_pPostProcessing)
        return;
    // The flags are set here but not cleared, so requests add up: a call with (true, false) and
    // then one with (false, true) leave both set if no run resets them in between.
    if (first)
        m_pPostProcessing->m_bParametersChanged = true;
    if (second)
        m_pPostProcessing->m_bNoPresetChange = true;
    // The run that follows may read the panel from another thread.
    RefreshPanelSnapshot();
    // Comes last because a directly connected slot runs inside this line and must already find the
    // flags and the snapshot.
    emit updateCurrentPostProcessing();
}

// ---- editing modes -----------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeEditingMode()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    if (m_pExtraLayout)
        m_pExtraLayout->addLayout(row);

    m_pFinishModeButton = new QPushButton(tr("Finalisieren"), m_pTitleBarWidget);
    m_pFinishModeButton->setCheckable(true);
    // The finish mode is the starting mode; the constructor's later call of
    // SetupDockWidgetByMode() reads this state and arranges the panels.
    m_pFinishModeButton->setChecked(true);
    m_pFinishModeButton->setFixedHeight(24);
    m_pFinishModeButton->setToolTip(GUI::RichToolTip(tr("tooltip Finalisieren Button")));
    // clicked() is not emitted by setChecked(), so modeButtonClicked() can set both buttons
    // without calling itself again.
    connect(m_pFinishModeButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::modeButtonClicked);
    row->addWidget(m_pFinishModeButton);

    m_pExpertModeButton = new QPushButton(tr("Experte"), m_pTitleBarWidget);
    m_pExpertModeButton->setCheckable(true);
    m_pExpertModeButton->setChecked(false);
    m_pExpertModeButton->setFixedHeight(24);
    m_pExpertModeButton->setToolTip(GUI::RichToolTip(tr("tooltip Expertenmodus Button")));
    connect(m_pExpertModeButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::modeButtonClicked);
    row->addWidget(m_pExpertModeButton);
    // The expert mode is reached only through a project that stores it.
    m_pExpertModeButton->hide();
}

// Keeps the two checkable buttons exclusive and then rearranges the panels. When called directly
// and not through a signal, there is no sender; the buttons then keep their state and just the
// layout is applied again.
void OrvPostProcessingDockWidget::modeButtonClicked()
{
    QObject *button = sender();
    if (button && button == m_pExpertModeButton) {
        // A click on a checkable button toggles it, so a click on the active mode would switch it
        // off. Setting it again keeps one mode chosen.
        m_pExpertModeButton->setChecked(true);
        if (m_pFinishModeButton)
            m_pFinishModeButton->setChecked(false);
    } else if (button && button == m_pFinishModeButton) {
        if (m_pExpertModeButton)
            m_pExpertModeButton->setChecked(false);
        m_pFinishModeButton->setChecked(true);
    }
    SetupDockWidgetByMode();
}

// Switches to the finish mode without looking at the sender, so it also works when called from
// code.
void OrvPostProcessingDockWidget::finishModeButtonClicked()
{
    if (m_pExpertModeButton)
        m_pExpertModeButton->setChecked(false);
    if (m_pFinishModeButton)
        m_pFinishModeButton->setChecked(true);
    SetupDockWidgetByMode();
}

// Derives the visibility of the panels from the two mode buttons and can be repeated at will. If
// neither button is checked, the panels that belong to a mode keep their state.
void OrvPostProcessingDockWidget::SetupDockWidgetByMode()
{
    // The panels this switches are built hidden or shown as their builders
    // decide; only those that exist are touched. The expert case goes first
    // so that the finish layout wins when both buttons are checked.
    // The available-operator lists are never shown in this product, nor
    // are the grey conversion, film type, light effect, structure and
    // optimizer panels (whose values every preset still carries).
    for (OrvCollapsible *panel : {m_pTonemappingCollapsible, m_pPostProcessCollapsible})
        if (panel)
            panel->hide();
    for (QGroupBox *panel : {m_pGreyScaleGroupBox, m_pFilmTypGroupBox, m_pTonemappingMultipleGroupBox,
                             m_pStructureGroupBox, m_pOptimizeGroupBox})
        if (panel)
            panel->hide();
    if (m_pExpertModeButton && m_pExpertModeButton->isChecked()) {
        if (m_pChosenGroupBox)
            m_pChosenGroupBox->show();
        // The parameter pages are shown just when at least one operator has been chosen; with an
        // empty list there is nothing to edit.
        if (m_pParameterStack)
            m_pParameterStack->setVisible(m_pChosenFilterList && m_pChosenFilterList->count() > 0);
        for (QGroupBox *panel : {m_pStencilGroupBox, m_pSelectivePainterGroupBox, m_pWebAnimGroupBox})
            if (panel)
                panel->hide();
    }
    // A separate test and not an else. With both buttons checked, the branch above shows the
    // chosen operators and this one hides them again.
    if (m_pFinishModeButton && m_pFinishModeButton->isChecked()) {
        if (m_pChosenGroupBox)
            m_pChosenGroupBox->hide();
        if (m_pParameterStack)
            m_pParameterStack->hide();
        for (QGroupBox *panel : {m_pStencilGroupBox, m_pSelectivePainterGroupBox})
            if (panel)
                panel->show();
        if (m_pWebAnimGroupBox)
            m_pWebAnimGroupBox->hide();
    }
    // The finish button leads back from the expert's mode; while the finish
    // mode is the one shown (and the expert's button is not offered) it has
    // nothing to switch.
    if (m_pFinishModeButton)
        m_pFinishModeButton->setEnabled(m_pExpertModeButton && m_pExpertModeButton->isChecked());
}

// ---- operator list finders -----------------------------------------------------

int OrvPostProcessingDockWidget::FindOperatorListItemIdx(unsigned int id) const
{
    // A linear search by the id each item carries under Qt::UserRole; the first match wins. An
    // item without that data reads as id 0, because an empty QVariant converts to 0, so it would
    // answer a search for 0.
    for (int i = 0; i < m_pOperatorListItems.size(); ++i) {
        const QListWidgetItem *item = m_pOperatorListItems[i];
        if (item && item->data(Qt::UserRole).toUInt() == id)
            return i;
    }
    // An unknown id must not silently edit some other operator's page.
    return -1;
}

// Gives null for an unknown id, so callers have to test the result.
QListWidgetItem *OrvPostProcessingDockWidget::FindOperatorListItem(unsigned int id) const
{
    const int index = FindOperatorListItemIdx(id);
    return index < 0 ? nullptr : m_pOperatorListItems[index];
}

// Translates a row of the chosen list into an index of m_pOperatorListItems by way of the operator
// id, since the positions in the two lists need not agree. If row 0 carries id 7 and the item with
// id 7 stands at index 3, the result is 3.
int OrvPostProcessingDockWidget::FindOperatorListItemIdxByRow(unsigned int row) const
{
    // The row is unsigned, so a "no selection" value of -1 passed in becomes a huge number and is
    // turned away by the same comparison.
    if (!m_pChosenFilterList || row >= static_cast<unsigned int>(m_pChosenFilterList->count()))
        return -1;
    const QListWidgetItem *item = m_pChosenFilterList->item(static_cast<int>(row));
    if (!item)
        return -1;
    return FindOperatorListItemIdx(item->data(Qt::UserRole).toUInt());
}

// Upper and lower case are ignored, so differently written names of one kernel are treated as the
// same.
bool OrvPostProcessingDockWidget::IsKernelInWidgetList(const QString &kernel) const
{
    return m_slKernelNames.contains(kernel, Qt::CaseInsensitive);
}

// ---- style sheets -----------------------------------------------------------------

QString OrvPostProcessingDockWidget::SharpenAutoButtonStyleText()
{
    // The STYLE_ codes are not valid style sheet syntax, so the text must pass through
    // GUI::ReplaceStyleSheetCodes() before use. The order of the rules counts: among equally
    // specific rules Qt takes the last, so :pressed wins over :hover and :checked, while
    // :hover:checked wins over all three by being more specific.
    return QStringLiteral(
        "QPushButton { border: 1px solid qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #1f1f1f, stop: 1 #3f3f3f);"
        " border-radius: STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #6f8f6f, stop: 1 #5f7f5f); }"
        " QPushButton:disabled { border: 1px solid #STYLE_BORDERCOLOR+1; color: #STYLE_TEXTCOLOR-4;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+4,"
        " stop: 1 #STYLE_BACKGROUND+5); }"
        " QPushButton:hover { border: 1px solid #STYLE_MAINCOLOR+3;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR,"
        " stop: 1 #STYLE_MAINCOLOR+1); }"
        " QPushButton:hover:checked { border: 1px solid #STYLE_MAINCOLOR+3;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR+1,"
        " stop: 1 #STYLE_MAINCOLOR+3); }"
        " QPushButton:checked { border: 1px solid #STYLE_BORDERCOLOR+3;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR,"
        " stop: 1 #STYLE_MAINCOLOR+1); }"
        " QPushButton:pressed { border: 1px solid #STYLE_BORDERCOLOR+1;"
        " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR-2,"
        " stop: 1 #STYLE_MAINCOLOR-1); }");
}

void OrvPostProcessingDockWidget::SetSharpenAreaStyleSheets()
{
    // The codes are replaced once and the finished sheet is shared by the three buttons.
    const QString sheet = GUI::ReplaceStyleSheetCodes(SharpenAutoButtonStyleText());
    for (QPushButton *button : {m_pSharpenCat1AutoButton, m_pSharpenCat2AutoButton, m_pSharpenCat3AutoButton})
        if (button)
            button->setStyleSheet(sheet);
}

void OrvPostProcessingDockWidget::SetDynamicStyleSheets()
{
    // Runs at construction and whenever the user picks another style.
    SetSharpenAreaStyleSheets();
    // The replacement is done again on each call, so that the buttons pick up the colours of the
    // style now in use.
    const QString green = GUI::ReplaceStyleSheetCodes(GUI::GreenButtonStyleText());
    for (QPushButton *button : {m_pExportLRButton, m_pExportPSButton, m_pExportPSEButton})
        if (button)
            button->setStyleSheet(green);
    if (m_pExportCancelButton)
        m_pExportCancelButton->setStyleSheet(GUI::ReplaceStyleSheetCodes(GUI::RedButtonStyleText()));
}

// ---- per-user state -----------------------------------------------------------------

void OrvPostProcessingDockWidget::SetInitialUserPath(const QString &path)
{
    // File names are appended to this path without a separator, so it has to end in one. It must
    // be set before the two collapsible methods below are called, as both build their file name
    // from it.
    m_strUserPath = path;
}

void OrvPostProcessingDockWidget::CollapsiblesFromSettings()
{
    // "collapsibles.ini" keeps only the magnifier's open state; a missing
    // file or key leaves the magnifier as built.
    if (!m_pRadarCollapsible)
        return;
    // True in the file stands for an opened magnifier, since CollapsiblesToSettings() stores
    // IsOpened(). The key must stay the same in both methods.
    CIniFile ini;
    const QString key = QStringLiteral("PostProcessingDock/Radar");
    if (ini.Read(m_strUserPath + QStringLiteral("collapsibles.ini")) && ini.Contains(key))
        m_pRadarCollapsible->Collapse(ini.Value(key).toBool());
}

void OrvPostProcessingDockWidget::CollapsiblesToSettings()
{
    // The file's other keys are kept; a failed write leaves the file as it
    // was and is not reported.
    if (!m_pRadarCollapsible)
        return;
    // The result of reading is ignored on purpose: before the first save there may be no file, and
    // the object then holds just the key set below.
    CIniFile ini;
    const QString path = m_strUserPath + QStringLiteral("collapsibles.ini");
    (void)ini.Read(path);
    ini.SetValue(QStringLiteral("PostProcessingDock/Radar"), m_pRadarCollapsible->IsOpened());
    (void)ini.Write(path);
}

// Replaces the caller's text rather than adding to it, and keeps a copy in the member.
void OrvPostProcessingDockWidget::GetInfoText(QString &text)
{
    m_strInfoText = tr("OrvPostProcessingDockWidget acutix VERSION_PRO") + QStringLiteral("</br>");
    text = m_strInfoText;
}

void OrvPostProcessingDockWidget::Resize()
{
    if (m_pInnerWidget)
        m_pInnerWidget->adjustSize();
}

// ---- entry points that do nothing ------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeHSLBlendArea() {}
void OrvPostProcessingDockWidget::InitializeEmotionArea() {}
void OrvPostProcessingDockWidget::InitializeWeatherArea() {}
void OrvPostProcessingDockWidget::InitializeDocumentArea() {}
void OrvPostProcessingDockWidget::InitializeSCAArea() {}
void OrvPostProcessingDockWidget::InitializeDeNoiseArea() {}
// The constructor still calls and times this step and RecalcExpertInfoArea(), so both appear in
// the start-up output although they build nothing.
void OrvPostProcessingDockWidget::InitializeExpertInfoArea() {}
void OrvPostProcessingDockWidget::RecalcExpertInfoArea() {}
void OrvPostProcessingDockWidget::SetFarbSpektrumSliderVisibility() {}
void OrvPostProcessingDockWidget::SetFarbSpektrumResetEnabled() {}
void OrvPostProcessingDockWidget::FarbSpectrumResetSlider() {}

// Reports the fixed middle value 0.5 for all eight colours; null pointers are allowed and skipped.
void OrvPostProcessingDockWidget::GetFarbSpektrumColorValues(float *v1, float *v2, float *v3, float *v4, float *v5,
                                                             float *v6, float *v7, float *v8)
{
    for (float *value : {v1, v2, v3, v4, v5, v6, v7, v8})
        if (value)
            *value = 0.5f;
}

// ---- the pipeline's view of the panel ----------------------------------------------

void OrvPostProcessingDockWidget::RefreshPanelSnapshot() const
{
    // The values are gathered in a local object without holding the mutex, so a waiting worker is
    // held up by one copy and not by all the widget reads. As the getters read widgets, this must
    // run on the GUI thread.
    SPostProcessingPanelValues values;
    values.filmType = GetFilmType();
    values.filmIntensity = GetFilmIntensityValue();
    values.filmGraining = GetFilmGrainingValue();
    values.brilliance = GetSharpenGeneralBrillanceValue();
    values.fog = GetSharpenGeneralFogValue();
    values.brightness = GetSharpenGeneralBrightnessValue();
    values.color = GetSharpenGeneralColorValue();
    values.detail = GetSharpenGeneralDetailValue();
    values.sharpenCategory = GetSharpenCategory();
    values.cat1Intensity = GetSharpenCat1IntensityValue();
    values.cat1Quality = GetSharpenCat1QualityValue();
    values.cat1DeNoise = GetSharpenCat1DeNoiseValue();
    values.cat1Typ = GetSharpenCat1Typ();
    values.cat2Intensity = GetSharpenCat2IntensityValue();
    values.cat2Radius = GetSharpenCat2RadiusValue();
    values.cat2Quality = GetSharpenCat2QualityValue();
    values.cat2Feinheit = GetSharpenCat2FeinheitValue();
    values.cat2DeNoise = GetSharpenCat2DeNoiseValue();
    values.cat3Intensity = GetSharpenCat3IntensityValue();
    values.cat3Feinheit = GetSharpenCat3FeinheitValue();
    values.cat3DeNoise = GetSharpenCat3DeNoiseValue();
    // A button that was not built counts as switched off.
    values.autoColorBasis = m_pSharpenRGB0Button && m_pSharpenRGB0Button->isChecked();
    values.selectivePainterOptimize =
        m_pSelectivePainterOptimizerButton && m_pSelectivePainterOptimizerButton->isChecked();
    values.hasPositionPicker = m_pPOIPositionPicker != nullptr;

    QMutexLocker lock(&m_SnapshotMutex);
    m_PanelSnapshot = values;
}

// Callable from every thread. On the GUI thread the answer is current; elsewhere it is as old as
// the last snapshot, which is why UpdatePostProcessing() takes one before it asks for a run.
SPostProcessingPanelValues OrvPostProcessingDockWidget::PanelValues() const
{
    // Worker threads must not touch widgets: they get the values the GUI
    // thread took last.
    if (OnGuiThread())
        RefreshPanelSnapshot();
    // Locked after the refresh and not before, because RefreshPanelSnapshot() takes the same mutex
    // and an ordinary QMutex must not be locked twice by one thread.
    QMutexLocker lock(&m_SnapshotMutex);
    return m_PanelSnapshot;
}

// Returns a copy that is made while the lock is still held, so the caller can go through it
// without the mutex.
QVector<SFilmTypeRecord> OrvPostProcessingDockWidget::FilmTypes() const
{
    QMutexLocker lock(&m_SnapshotMutex);
    return m_FilmTypes;
}

// The value is kept in m_fBlurEstimate. This setter and the next two touch no widget, just fields
// under the mutex, so they need no detour through the GUI thread.
void OrvPostProcessingDockWidget::SetImageSharpness(float value)
{
    QMutexLocker lock(&m_SnapshotMutex);
    m_fBlurEstimate = value;
}

void OrvPostProcessingDockWidget::SetResultSharpness(float value)
{
    QMutexLocker lock(&m_SnapshotMutex);
    m_fResultSharpness = value;
}

void OrvPostProcessingDockWidget::SetPercentiles(float p05, float p50, float p95)
{
    // One lock covers all three values, so a reader holding the mutex cannot see a mix of two
    // sets.
    QMutexLocker lock(&m_SnapshotMutex);
    m_fLuminancePercentile5 = p05;
    m_fLuminancePercentile50 = p50;
    m_fLuminancePercentile95 = p95;
}

// Shows the picture in its label. From another thread the method queues a call to itself and
// returns at once, so the picture is not yet visible when the caller goes on. QPixmap and the
// label belong to the GUI thread.
void OrvPostProcessingDockWidget::SetPSFSourcePicture(const QImage &picture)
{
    if (!OnGuiThread()) {
        // The lambda holds its own QImage, because the caller's reference may be gone by the time
        // it runs. With this as the context object, Qt drops the call if the dock is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this, picture]() { SetPSFSourcePicture(picture); }, Qt::QueuedConnection);
        return;
    }
    if (m_pSharpenPSFsrcLabel)
        m_pSharpenPSFsrcLabel->setPixmap(QPixmap::fromImage(picture));
}

// Works like SetPSFSourcePicture(), with the same queued second call, but fills the result label.
void OrvPostProcessingDockWidget::SetPSFResultPicture(const QImage &picture)
{
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            this, [this, picture]() { SetPSFResultPicture(picture); }, Qt::QueuedConnection);
        return;
    }
    if (m_pSharpenPSFdstLabel)
        m_pSharpenPSFdstLabel->setPixmap(QPixmap::fromImage(picture));
}

void OrvPostProcessingDockWidget::UpdatePositionPicker()
{
    // The box shows the series' preview, which the run has just renewed.
    if (!OnGuiThread()) {
        // No data travels with the call; the picker is redrawn with whatever is current when the
        // GUI thread gets to it.
        QMetaObject::invokeMethod(this, [this]() { UpdatePositionPicker(); }, Qt::QueuedConnection);
        return;
    }
    if (m_pPOIPositionPicker)
        m_pPOIPositionPicker->UpdateDisplay();
}

// ---- events ------------------------------------------------------------------------------

void OrvPostProcessingDockWidget::paintEvent(QPaintEvent *event)
{
    // The qualified call goes straight to Qt's class, so a paintEvent() in OrvDockWidget would not
    // run. The same holds for showEvent() below, which calls QWidget.
    QDockWidget::paintEvent(event);
}

void OrvPostProcessingDockWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}
