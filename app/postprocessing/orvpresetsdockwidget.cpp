/*
 * Builds a dock that shows presets found in ini files as tiles, and renders the tile pictures bit
 * by bit on the GUI thread. The constructor collects system, add-on and user files in that order,
 * turns each into a tile and applies the category filter. Three per-tile flags carry most of the
 * state: m_bInFilter decides what is laid out, m_bPreviewReady what still needs rendering, and the
 * label highlight which preset is selected. Applying a preset is left to whoever listens to
 * updatePostProcessing. The preset sources and the fatal handler are static and are read only
 * during construction, so they must be set before it.
 */
#include "app/postprocessing/orvpresetsdockwidget.h"

#include "helper/helper_utils.h"
#include "app/frame/guistyle.h"
#include "app/frame/usagecount.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Null until late in the dock's constructor and again after its destructor, so users of it must
// test it first.
OrvPresetsDockWidget *g_pOrvPresetsDockWidget = nullptr;
// Number of timer-stop scopes currently alive. While it is above zero, showEvent leaves the
// preview timer alone.
unsigned int OrvPresetTimerStopHelper::m_uiRefCnt = 0;

namespace
{
QString s_strSystemPresetFolder;
OrvPresetsDockWidget::SAddonPresetSource s_AddonPresetSource;
OrvPresetsDockWidget::FatalHandler s_FatalHandler;

constexpr int kAddonSlots = 128;

// The tiles of failed presets may hold no preset at all; treat them as
// having no category.
QString CategoryOf(const OrvPresetGroupBox *tile)
{
    // A tile without a preset gives an empty string here, so callers need no null check of their
    // own.
    return tile->m_pPostProcessing ? tile->m_pPostProcessing->m_strCategory : QString();
}

// Prints the time since the previous call, because restart() returns the elapsed time and sets the
// clock back to zero. Each line therefore measures one step and not the running total.
void TimingLine(QElapsedTimer &timer, const char *step)
{
    std::printf(" %d ms - %s\n", static_cast<int>(timer.restart()), step);
    // Flushed at once so that the line is out even if the next step hangs or ends the process.
    std::fflush(stdout);
}
} // namespace

// The caption is kept in m_strText as well, because UpdateFilterButtonsTexts later changes the
// visible text by adding a count.
_QPushButton::_QPushButton(const QString &text, const QString &category, QWidget *parent)
    : QPushButton(text, parent), m_strCategory(category), m_strText(text)
{
}

// ---------------------------------------------------------------------------
// Where presets come from

void OrvPresetsDockWidget::SetSystemPresetFolder(const QString &folder)
{
    s_strSystemPresetFolder = folder;
}

// The result is joined directly with file names, so a folder set from outside must already end in
// "/".
QString OrvPresetsDockWidget::SystemPresetFolder()
{
    if (!s_strSystemPresetFolder.isEmpty())
        return s_strSystemPresetFolder;
    // The installation keeps its settings beside the program's folder.
    return Helper::InstallationFolder() + QStringLiteral("/settings/");
}

void OrvPresetsDockWidget::SetAddonPresetSource(SAddonPresetSource source)
{
    s_AddonPresetSource = std::move(source);
}

void OrvPresetsDockWidget::SetFatalHandler(FatalHandler handler)
{
    s_FatalHandler = std::move(handler);
}

QStringList OrvPresetsDockWidget::PresetFilesIn(const QString &folder, const QString &filter)
{
    // An empty path would make QDir look in the current working directory and pick up unrelated
    // files.
    if (folder.isEmpty())
        return {};
    // The order of the returned names becomes the order of the tiles, so it must not depend on the
    // file system; hence the explicit sort below instead of a QDir sort flag.
    QStringList names = QDir(folder).entryList(QStringList{filter}, QDir::Files | QDir::CaseSensitive,
                                               QDir::Unsorted);
    // Plain code-point order, so that "B" sorts before "a" whatever the locale.
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// Construction

OrvPresetsDockWidget::OrvPresetsDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags), IProject()
{
    m_FilterButtons.reserve(256);
    // The timer repeats until createOnePreview finds nothing left to render and stops it. It is
    // not started here; showEvent or CreateAllPreviews does that.
    m_PreviewTimer.setSingleShot(false);

    m_pContentLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pContentLayout->setContentsMargins(5, 11, 5, 11);
    // The base class has a scroll area of the same name, and this class's member hides it. The
    // qualified name reaches the outer area, whose bars are turned off because only the inner tile
    // area is meant to scroll.
    OrvDockWidget::m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OrvDockWidget::m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OrvDockWidget::m_pScrollArea->setStyleSheet(GUI::ReplaceStyleSheetCodes(
        QStringLiteral("QScrollArea { background-color: transparent; border: 0px solid #STYLE_MAINCOLOR-2; }")));
    setMinimumHeight(300);

    m_pTitleWidget = CreateTitleWidget();
    m_pContentLayout->addWidget(m_pTitleWidget);

    // This is the dock's own inner area that holds the tiles. Created after the title panel, it
    // sits below it and the category buttons stay in place while the tiles scroll.
    m_pScrollArea = new QScrollArea;
    m_pScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pScrollArea->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // This widget becomes the parent of each tile. It has to be set on the scroll area before the
    // first CreateOrvPresetGroupBox call, which reaches it through m_pScrollArea->widget().
    auto *tileWidget = new QWidget;
    m_pGridLayout = new QGridLayout(tileWidget);
    m_pGridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pGridLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pGridLayout->setContentsMargins(2, 2, 2, 2);
    m_pGridLayout->setSpacing(5);
    m_pScrollArea->setWidget(tileWidget);
    m_pContentLayout->addWidget(m_pScrollArea);

    QElapsedTimer timer;
    timer.start();

    const QString systemFolder = SystemPresetFolder();
    // With file version 3 the pattern is "acutixpp_v3_*.ini". Files of another version and the
    // user's "acutixpp_vu_" files do not match it.
    const QStringList systemFiles =
        PresetFilesIn(systemFolder, QStringLiteral("acutixpp_v%1_*.ini").arg(kPresetFileVersion));
    TimingLine(timer, "System getPresetsFromFolder");
    bool bHavePresets = true;
    if (systemFiles.isEmpty()) {
        const QString caption = tr("Critical error");
        const QString text = tr("No post-processing presets found! Please reinstall...");
        if (s_FatalHandler) {
            s_FatalHandler(caption, text);
        } else {
            QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
            box.exec();
            // std::exit does not unwind the stack, so this constructor never returns to its caller
            // on this path.
            std::exit(-1);
        }
        // Only a test's handler comes back here: the dock then stays empty.
        bHavePresets = false;
    }
    for (const QString &name : systemFiles)
        CreateOrvPresetGroupBox(systemFolder + name, false);
    TimingLine(timer, "System CreatePresetGroupBoxes");

    const QString userFolder = UserPresetFolder();
    // Both callbacks are needed, since calling an empty std::function throws
    // std::bad_function_call.
    if (bHavePresets && s_AddonPresetSource.isValid && s_AddonPresetSource.presetPrefix) {
        const QString addonUserFolder =
            s_AddonPresetSource.userFolder.isEmpty() ? userFolder : s_AddonPresetSource.userFolder;
        // Add-on presets are read from below a per-user folder: for a user folder "/home/x/" this
        // gives "/home/x/Addons/settings/".
        const QString addonFolder = addonUserFolder + QStringLiteral("Addons/") + QStringLiteral("settings/");
        for (int i = 0; i < kAddonSlots; ++i) {
            if (!s_AddonPresetSource.isValid(i))
                continue;
            // An empty prefix would turn the filter into plain "*.ini" and load each ini file of
            // the folder for this add-on, so such a slot is skipped.
            const QString prefix = s_AddonPresetSource.presetPrefix(i);
            if (prefix.isEmpty())
                continue;
            const QStringList files = PresetFilesIn(addonFolder, prefix + QStringLiteral("*.ini"));
            TimingLine(timer, "Addon getPresetsFromFolder");
            // Add-on tiles are created as editable, like the user's own and unlike the system
            // presets.
            for (const QString &name : files)
                CreateOrvPresetGroupBox(addonFolder + name, true);
            TimingLine(timer, "Addon CreatePresetGroupBoxes");
        }
    }

    const QStringList userFiles =
        bHavePresets ? PresetFilesIn(userFolder, QStringLiteral("acutixpp_vu_*.ini")) : QStringList();
    TimingLine(timer, "User getPresetsFromFolder");
    for (const QString &name : userFiles)
        CreateOrvPresetGroupBox(userFolder + name, true);
    TimingLine(timer, "User CreatePresetGroupBoxes");

    // The main window connects the two updatePostProcessing signals itself.
    connect(&m_PreviewTimer, &QTimer::timeout, this, &OrvPresetsDockWidget::createOnePreview);
    TimingLine(timer, "Connect");
    TimingLine(timer, "FillFilterTagComboBoxFromPresets");

    // Set only now that the tiles and the timer connection exist, so an OrvPresetTimerStopHelper
    // created earlier cannot start the timer on a half-built dock.
    g_pOrvPresetsDockWidget = this;
    resetLabelHighlights();
    TimingLine(timer, "resetLabelHighlights");
    // Button states and counts are derived from the loaded tiles, so this must follow the creation
    // of all three groups.
    EnableFilterButtons();
    TimingLine(timer, "EnableFilterButtons");
    setAllVisibleStates();
    TimingLine(timer, "ActivateFirstPresetInCategory");
}

// The timer is stopped before the shared buffer is released, so that no further tick is raised
// during teardown. The global pointer is cleared only if it still refers to this dock; another
// instance may have taken it over.
OrvPresetsDockWidget::~OrvPresetsDockWidget()
{
    m_PreviewTimer.stop();
    CPostProcessing::DeleteBuffer();
    if (g_pOrvPresetsDockWidget == this)
        g_pOrvPresetsDockWidget = nullptr;
}

QWidget *OrvPresetsDockWidget::CreateTitleWidget()
{
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(2, 0, 2, 2);
    column->setSpacing(2);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // A height of -1 leaves the button at the height its style gives it; only positive values are
    // applied.
    struct SCategory
    {
        QString text;
        const char *key;
        int height;
    };
    // The entry for all presets must stay first: the filter, the counting and the preview code
    // treat button 0 as "no restriction" and start their category loops at 1. The keys are
    // compared exactly with the category stored in a preset, so they are not translated.
    const SCategory categories[kFilterButtonCount] = {
        {tr("Alle"), "", 20},
        {tr("Benutzer"), "user", 20},
        {tr("Natürlich"), "natural", -1},
        {tr("Surreal"), "surreal", -1},
        {tr("Landschaft"), "landscape", -1},
        {tr("Architektur"), "architecture", -1},
        {tr("Portrait"), "portrait", -1},
        {tr("Künstlerisch"), "artistic", -1},
    };
    // Two buttons go into each row, so row 1 takes entries 2 and 3. The number of entries must
    // stay even, or the last one would get no button.
    for (int row = 0; row < kFilterButtonCount / 2; ++row) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        for (int k = 2 * row; k < 2 * row + 2; ++k) {
            const SCategory &c = categories[k];
            line->addWidget(CreateCategoryButton(widget, c.text, QString::fromLatin1(c.key), c.height));
        }
        column->addLayout(line);
    }
    return widget;
}

_QPushButton *OrvPresetsDockWidget::CreateCategoryButton(QWidget *parent, const QString &text,
                                                         const QString &category, int height)
{
    auto *button = new _QPushButton(text, category, parent);
    button->setFixedWidth(140);
    button->setCheckable(true);
    // The list is still empty only for the first button, so the dock starts with that one checked
    // and the others unchecked.
    button->setChecked(m_FilterButtons.isEmpty());
    if (height > 0)
        button->setFixedHeight(height);
    connect(button, &QPushButton::clicked, this, &OrvPresetsDockWidget::filterButtonClicked);
    // This list runs parallel to m_FilterButtons and must be appended to in step with it, since
    // UpdateFilterButtonsTexts looks up the base caption by index.
    m_FilterButtonTexts.append(text);
    m_FilterButtons.append(button);
    if (MP_UI_GetShowExecuteKernelOutput()) {
        std::printf(" Create Preset Category: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
    return button;
}

// Creates one tile, wires it to the dock and appends it to m_PresetGroupBoxes. The tile is
// appended even if its file could not be loaded; m_bLoadFailed then keeps it out of the filter and
// the counts. The tile area's widget owns it as its Qt parent.
OrvPresetGroupBox *OrvPresetsDockWidget::CreateOrvPresetGroupBox(const QString &path, bool editable)
{
    auto *tile = new OrvPresetGroupBox(m_pScrollArea->widget(), editable);
    tile->setToolTip(GUI::RichToolTip(tr("tooltip Preset Groupbox")));
    // The path is set before the signals are connected, so nothing the tile emits while taking it
    // reaches the dock.
    tile->SetSettingsPath(path);
    // The main preview is updated before the highlights are cleared; the
    // picture label then highlights itself.
    connect(tile, qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked), this,
            &OrvPresetsDockWidget::labelClicked);
    connect(tile, qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked), this,
            &OrvPresetsDockWidget::resetLabelHighlights);
    connect(tile, &OrvPresetGroupBox::copyPresetClicked, this, &OrvPresetsDockWidget::copyPresetClicked);
    connect(tile, &OrvPresetGroupBox::deletePresetClicked, this, &OrvPresetsDockWidget::deletePresetClicked);
    connect(tile, &OrvPresetGroupBox::movePresetUpClicked, this, &OrvPresetsDockWidget::movePresetUpClicked);
    connect(tile, &OrvPresetGroupBox::movePresetDownClicked, this, &OrvPresetsDockWidget::movePresetDownClicked);
    // Later tiles take the size of the first one. ReLayout relies on this when it computes the
    // columns from the first tile's width alone.
    if (!m_PresetGroupBoxes.isEmpty())
        tile->setFixedSize(m_PresetGroupBoxes.first()->size());
    m_PresetGroupBoxes.append(tile);
    return tile;
}

// ---------------------------------------------------------------------------
// Tiles and selection

void OrvPresetsDockWidget::labelClicked(OrvPresetGroupBox *pPresetGroupBox)
{
    // Only passes the request on and leaves the highlights untouched. The pointer is null for a
    // tile without a preset, so receivers must be ready for that.
    emit updatePostProcessing(pPresetGroupBox->m_pPostProcessing, pPresetGroupBox);
}

// Selects a tile from code, without a mouse click: unlike the lower-case slot it also moves the
// highlight, because here no picture label does that itself.
void OrvPresetsDockWidget::LabelClicked(OrvPresetGroupBox *pPresetGroupBox)
{
    resetLabelHighlights();
    emit updatePostProcessing(pPresetGroupBox->m_pPostProcessing, pPresetGroupBox);
    pPresetGroupBox->SetLabelHighlight(true);
}

void OrvPresetsDockWidget::resetLabelHighlights()
{
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        tile->SetLabelHighlight(false);
}

void OrvPresetsDockWidget::resetCalculatedStates()
{
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        tile->m_bCalculated = false;
}

void OrvPresetsDockWidget::favouritePresetClicked(OrvPresetGroupBox *)
{
    EnableFilterButtons();
}

void OrvPresetsDockWidget::combineButtonClicked()
{
    UsageCount::Count(QStringLiteral("m_iPresetCombinerOpened"), 1);
    emit combineClicked();
}

// Any index past the end gives null, including a negative int converted to unsigned, which becomes
// a very large number.
OrvPresetGroupBox *OrvPresetsDockWidget::GetPresetGroupBox(unsigned int i) const
{
    return i < static_cast<unsigned int>(m_PresetGroupBoxes.size()) ? m_PresetGroupBoxes.at(static_cast<int>(i))
                                                                      : nullptr;
}

// Returns the first highlighted tile if several are highlighted, whereas CreateAllPreviews takes
// the last.
OrvPresetGroupBox *OrvPresetsDockWidget::GetSelectedPresetGroupBox() const
{
    for (OrvPresetGroupBox *tile : m_PresetGroupBoxes)
        if (tile->IsLabelHighlighted())
            return tile;
    return nullptr;
}

// Returns the caption without its count, not the category key. The result is empty when no button
// is checked.
QString OrvPresetsDockWidget::GetActiveCategoryName() const
{
    QString name;
    for (const _QPushButton *button : m_FilterButtons)
        if (button->isChecked())
            name = button->m_strText;
    return name;
}

void OrvPresetsDockWidget::ScrollToActivePreset()
{
    if (m_PresetGroupBoxes.isEmpty())
        return;
    // Without a highlighted tile in the current filter the view goes back to the first tile of the
    // list.
    OrvPresetGroupBox *target = m_PresetGroupBoxes.first();
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
        if (tile->m_bInFilter && tile->IsLabelHighlighted()) {
            target = tile;
            break;
        }
    }
    m_pScrollArea->ensureWidgetVisible(target, 50, 50);
}

// Makes the first tile that passes the filter the applied preset. Does nothing when m_bAutoSelect
// is off or the filter is empty, so the earlier selection then stays.
void OrvPresetsDockWidget::SelectFirstVisiblePreset()
{
    if (!m_bAutoSelect)
        return;
    const auto it = std::find_if(m_PresetGroupBoxes.cbegin(), m_PresetGroupBoxes.cend(),
                                 [](const OrvPresetGroupBox *tile) { return tile->m_bInFilter; });
    if (it == m_PresetGroupBoxes.cend())
        return;
    OrvPresetGroupBox *tile = *it;
    // Old marks are cleared before the new highlight is set; otherwise CreateAllPreviews would
    // highlight the tiles still marked as calculated again.
    resetCalculatedStates();
    resetLabelHighlights();
    tile->SetLabelHighlight(true);
    labelClicked(tile);
    ScrollToActivePreset();
}

void OrvPresetsDockWidget::ScrollToEnd()
{
    m_pScrollArea->horizontalScrollBar()->setValue(m_pScrollArea->horizontalScrollBar()->maximum());
    m_pScrollArea->verticalScrollBar()->setValue(m_pScrollArea->verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------------------
// Filter

void OrvPresetsDockWidget::setAllVisibleStates()
{
    static bool bIfFirstSetAllVisibleStates = true;

    // ReLayout only shows tiles and never hides them, so those that drop out of the filter have to
    // be hidden here first.
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        tile->hide();

    // value(0) gives null when there are no buttons yet, which keeps at(0) from being reached on
    // an empty list.
    const bool all = m_FilterButtons.value(0) && m_FilterButtons.at(0)->isChecked();
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
        if (all) {
            // Tiles that failed to load stay hidden even when all categories are shown.
            tile->m_bInFilter = !tile->m_bLoadFailed;
            continue;
        }
        bool match = false;
        const QString category = CategoryOf(tile);
        for (int i = 1; i < m_FilterButtons.size() && !match; ++i)
            match = m_FilterButtons.at(i)->isChecked() && m_FilterButtons.at(i)->m_strCategory == category;
        tile->m_bInFilter = match && !tile->m_bLoadFailed;
    }

    // The first call comes from the constructor, before the dock has a size.
    if (!bIfFirstSetAllVisibleStates)
        ReLayout();
    bIfFirstSetAllVisibleStates = false;
}

void OrvPresetsDockWidget::filterButtonClicked()
{
    // sender() is null when this is called directly and not through a signal. In that case the
    // checked buttons stay as they are, and only the filter is applied again.
    auto *clicked = qobject_cast<_QPushButton *>(sender());
    if (clicked && !m_FilterButtons.contains(clicked))
        clicked = nullptr;
    if (clicked) {
        // A click on the button that is already checked has just unchecked it, so it is set again
        // here. This makes the buttons act like radio buttons with exactly one active. setChecked
        // does not emit clicked, so this slot is not entered again.
        for (_QPushButton *button : std::as_const(m_FilterButtons))
            button->setChecked(button == clicked);
    }
    setAllVisibleStates();
    if (!clicked)
        return;
    // The applied preset is kept if it is also part of the new category; only otherwise is another
    // one chosen and applied.
    OrvPresetGroupBox *selected = GetSelectedPresetGroupBox();
    if (selected && selected->m_bInFilter)
        ScrollToActivePreset();
    else
        SelectFirstVisiblePreset();
}

// Disables the categories that no successfully loaded tile belongs to. Button 0 is left out and so
// stays usable. Call it after tiles are added or removed or change category, as it also refreshes
// the counts.
void OrvPresetsDockWidget::EnableFilterButtons()
{
    for (int i = 1; i < m_FilterButtons.size(); ++i) {
        _QPushButton *button = m_FilterButtons.at(i);
        const bool used =
            std::any_of(m_PresetGroupBoxes.cbegin(), m_PresetGroupBoxes.cend(), [button](const OrvPresetGroupBox *t) {
                return !t->m_bLoadFailed && CategoryOf(t) == button->m_strCategory;
            });
        button->setEnabled(used);
    }
    UpdateFilterButtonsTexts();
}

void OrvPresetsDockWidget::UpdateFilterButtonsTexts()
{
    for (int i = 0; i < m_FilterButtons.size(); ++i) {
        _QPushButton *button = m_FilterButtons.at(i);
        int n = 0;
        for (const OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
            if (!tile->m_bLoadFailed && (i == 0 || CategoryOf(tile) == button->m_strCategory))
                ++n;
        // The caption is rebuilt from the stored base text each time. Taking the current text
        // would pile up counts, such as "Portrait: 3: 4". With no matching tile the caption stands
        // alone.
        const QString base = m_FilterButtonTexts.value(i);
        button->setText(n > 0 ? base + QStringLiteral(": %1").arg(n) : base);
    }
}

// ---------------------------------------------------------------------------
// Layout

void OrvPresetsDockWidget::ReLayout()
{
    // The width of the first tile is needed below, so an empty list has to end here. This also
    // covers resize events that arrive before any tile exists.
    if (m_PresetGroupBoxes.isEmpty())
        return;

    // removeWidget only takes a tile out of the grid; it neither hides nor deletes it. Without
    // this step tiles would keep cells from the previous arrangement.
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        m_pGridLayout->removeWidget(tile);

    const bool floating = isFloating();
    if (floating) {
        QVector<OrvPresetGroupBox *> shown;
        for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
            if (tile->m_bInFilter)
                shown.append(tile);
        // The extra 8 pixels allow for the gap between tiles. With a dock 1000 wide and tiles 280
        // wide this gives 1000 / 288 = 3 columns, and tile k = 4 lands in row 1, column 1. The
        // minimum of 1 prevents a division by zero below when the dock is narrower than a tile.
        const int columns = std::max(1, width() / (m_PresetGroupBoxes.first()->width() + 8));
        for (int k = 0; k < shown.size(); ++k) {
            shown.at(k)->show();
            m_pGridLayout->addWidget(shown.at(k), k / columns, k % columns);
        }
    } else {
        // Docked, the tiles form a single column. The row advances only for tiles that pass the
        // filter, so no gaps appear.
        int row = 0;
        for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
            if (!tile->m_bInFilter)
                continue;
            tile->show();
            m_pGridLayout->addWidget(tile, row++, 0);
        }
    }
    m_pGridLayout->setVerticalSpacing(20);

    // A very small dock would give a zero or negative size; the area then keeps its previous one.
    if (width() - 12 > 0)
        m_pScrollArea->setFixedWidth(width() - 12);
    // The title panel's layout fixes its size to its size hint; before its
    // first layout pass its geometry is still the default one, which would
    // squeeze the tile area on the first show.
    const int height = this->height() - m_pTitleWidget->sizeHint().height() - 55 + (floating ? 25 : 0);
    // For a dock 800 high and a title hint of 100 the tile area gets 645 pixels when docked and
    // 670 when floating.
    if (height > 0)
        m_pScrollArea->setFixedHeight(height);
}

void OrvPresetsDockWidget::showEvent(QShowEvent *event)
{
    if (isVisible()) {
        if (isFloating()) {
            // The docked state fixes both limits to the same width, so the upper one must be
            // lifted again before a floating dock can be widened.
            setMinimumWidth(kDockWidth);
            setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            setFixedWidth(kDockWidth);
        }
        m_pInnerWidget->adjustSize();
        // The timer stopped while the dock was hidden; pictures still to be
        // rendered are taken up again, unless the window's own work holds
        // the timer.
        if (!m_PreviewTimer.isActive() && OrvPresetTimerStopHelper::m_uiRefCnt == 0 && HasPendingPreview())
            m_PreviewTimer.start(kPreviewIntervalMs);
    }
    OrvDockWidget::showEvent(event);
}

// Tiles outside the current filter count as well, because createOnePreview goes on to them once
// the chosen category is done.
bool OrvPresetsDockWidget::HasPendingPreview() const
{
    for (const OrvPresetGroupBox *tile : m_PresetGroupBoxes) {
        if (!tile->m_bPreviewReady)
            return true;
    }
    return false;
}

void OrvPresetsDockWidget::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first; the tile area is then fitted to the dock's new size.
    OrvDockWidget::resizeEvent(event);
    ReLayout();
}

void OrvPresetsDockWidget::SetDynamicStyleSheets()
{
}

void OrvPresetsDockWidget::GetInfoText(QString &text)
{
    m_strInfoText = tr("OrvPresetsDockWidget acutix") + QStringLiteral("</br>");
    text = m_strInfoText;
}

// ---------------------------------------------------------------------------
// Previews

void OrvPresetsDockWidget::CreateAllPreviews(bool bDeferred)
{
    // Stops the ticks before the flags are changed below, so that the timer does not work from a
    // half-updated state.
    StopAllPreviews();

    bool anyCalculated = false;
    // Brings the highlight back to the tiles marked as calculated. Only if there is none does the
    // first tile in the filter get it.
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k) {
        if (m_PresetGroupBoxes.at(k)->m_bCalculated) {
            m_PresetGroupBoxes.at(k)->SetLabelHighlight(true);
            anyCalculated = true;
        }
    }
    if (!anyCalculated) {
        for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
            if (tile->m_bInFilter) {
                tile->SetLabelHighlight(true);
                break;
            }
        }
    }

    // Marks each picture as out of date; createOnePreview picks its work by this flag.
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        tile->m_bPreviewReady = false;

    if (m_PresetGroupBoxes.isEmpty())
        return;

    // Where several tiles are highlighted the last one wins: with highlights at 2 and 5 the search
    // from the end stops at 5. With none it falls back to tile 0.
    int selected = 0;
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k) {
        if (m_PresetGroupBoxes.at(k)->IsLabelHighlighted()) {
            selected = k;
            break;
        }
    }
    OrvPresetGroupBox *tile = m_PresetGroupBoxes.at(selected);

    // Deferred, only the selected tile is requested right away and the timer renders the rest.
    // Otherwise previews for all tiles are requested here, before the method returns.
    if (bDeferred) {
        emit updatePostProcessing(tile->m_pPostProcessing, tile, true);
        tile->m_bPreviewReady = true;
    } else {
        for (OrvPresetGroupBox *each : std::as_const(m_PresetGroupBoxes)) {
            emit updatePostProcessing(each->m_pPostProcessing, each, true);
            each->m_bPreviewReady = true;
        }
    }
    // Sent with bPreview false and after the preview requests, so the selected preset is the last
    // one the receivers are given.
    emit updatePostProcessing(tile->m_pPostProcessing, tile, false);

    if (bDeferred)
        m_PreviewTimer.start(kPreviewIntervalMs);

    // A waiting scroll position is applied once and then set back to -1, which means that none is
    // waiting. Later calls therefore leave the user's scrolling alone.
    if (m_iPendingScrollVer >= 0) {
        m_pScrollArea->verticalScrollBar()->setValue(m_iPendingScrollVer);
        m_iPendingScrollVer = -1;
    }
    if (m_iPendingScrollHor >= 0) {
        m_pScrollArea->horizontalScrollBar()->setValue(m_iPendingScrollHor);
        m_iPendingScrollHor = -1;
    }
}

void OrvPresetsDockWidget::StopAllPreviews()
{
    // Stopping the timer prevents new ticks but does not end a preview that is already running.
    m_PreviewTimer.stop();
    // Reached from inside a running preview (its calculation processed
    // events): waiting here could never succeed, since the preview can only
    // finish after this call returns. Ask it to end its tick instead.
    if (m_iPreviewsRunning > 0)
        m_bStopRequested = true;
}

void OrvPresetsDockWidget::createOnePreview()
{
    // Counts nested runs, because rendering a tile can process events and so enter this slot
    // again.
    ++m_iPreviewsRunning;

    // Tiles are rendered from the open series; without one there is nothing
    // to show. A tick that finds nothing to render stops the timer, so an
    // idle window does not wake every 20 ms; whatever marks the pictures
    // stale again (CreateAllPreviews) or shows the dock starts it again.
    bool rendered = false;
    if (isVisible() && g_pExposureSeries) {
        // The key stays empty when the button for all presets is checked, and the first pass then
        // accepts any tile.
        QString key;
        for (int i = 1; i < m_FilterButtons.size(); ++i) {
            if (m_FilterButtons.at(i)->isChecked()) {
                key = m_FilterButtons.at(i)->m_strCategory;
                break;
            }
        }
        // The next tile of the chosen category first, then the next of all.
        for (int pass = 0; pass < 2 && !m_bStopRequested; ++pass) {
            // Each pass renders at most one tile. The key is cleared after the first pass, so the
            // second takes the next stale tile of any category. With a category chosen, its tiles
            // are thus finished first while the others also advance.
            for (int k = 0; k < m_PresetGroupBoxes.size(); ++k) {
                OrvPresetGroupBox *tile = m_PresetGroupBoxes.at(k);
                if (tile->m_bPreviewReady || (!key.isEmpty() && CategoryOf(tile) != key))
                    continue;
                tile->UpdatePostProcessingInternal();
                // A stop that arrived during the calculation leaves the tile marked as not ready,
                // so it is rendered again later.
                if (m_bStopRequested)
                    break;
                tile->m_bPreviewReady = true;
                rendered = true;
                // Starting the timer again counts the interval from the end of this rendering,
                // which leaves the event loop time for input between ticks.
                m_PreviewTimer.start(kPreviewIntervalMs);
                break;
            }
            key.clear();
        }
    }
    if (!rendered)
        m_PreviewTimer.stop();

    // Only the outermost run clears the request. If a nested run did so, the outer one would not
    // see it and would go on rendering.
    if (--m_iPreviewsRunning == 0)
        m_bStopRequested = false;
}

void OrvPresetsDockWidget::ClearAllPreviews()
{
    // Stopped first, so that a pending tick does not fill the labels again. The ready flags are
    // not touched; CreateAllPreviews resets them.
    m_PreviewTimer.stop();
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        tile->ClearLabel();
}

// ---------------------------------------------------------------------------
// Shared inputs of all presets

void OrvPresetsDockWidget::ResetAllPresets()
{
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
        // Tiles of failed presets may have no preset object, but their reload button is still
        // disabled.
        if (tile->m_pPostProcessing)
            tile->m_pPostProcessing->FromSettings();
        tile->SetReloadButtonEnabledState(false);
    }
}

void OrvPresetsDockWidget::SetAllStructureData(int type, float v1, float v2, float v3, float v4, float v5, bool on,
                                               int colour1, int colour2, int colour3, int colour4)
{
    // Hands the same values to each preset that exists. The pictures are not marked stale here, so
    // a caller that wants them redrawn has to call CreateAllPreviews afterwards.
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k)
        if (CPostProcessing *preset = m_PresetGroupBoxes.at(k)->m_pPostProcessing)
            preset->SetStructureData(type, v1, v2, v3, v4, v5, on, colour1, colour2, colour3, colour4);
}

void OrvPresetsDockWidget::SetAllFilmTypes(int filmType)
{
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k)
        if (CPostProcessing *preset = m_PresetGroupBoxes.at(k)->m_pPostProcessing)
            preset->SetFilmTyp(filmType);
}

void OrvPresetsDockWidget::SetAllGreyScale(float colour, float saturation)
{
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k) {
        if (CPostProcessing *preset = m_PresetGroupBoxes.at(k)->m_pPostProcessing) {
            preset->SetGreyScaleColor(colour);
            preset->SetGreyScaleSaturation(saturation);
        }
    }
}

// ---------------------------------------------------------------------------
// Timer-stop scope

OrvPresetTimerStopHelper::OrvPresetTimerStopHelper()
{
    // Only the outermost scope stops the timer. With two nested scopes the count goes 1, 2, 1, 0,
    // and the timer is touched at the first and last step only. The null check allows such a scope
    // before the dock exists.
    if (m_uiRefCnt == 0 && g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->PreviewTimer().stop();
    ++m_uiRefCnt;
}

OrvPresetTimerStopHelper::~OrvPresetTimerStopHelper()
{
    if (m_uiRefCnt != 0)
        --m_uiRefCnt;
    // The timer is started whether or not it was running before the scope. If no picture is
    // pending, the first tick finds nothing to render and stops it again.
    if (m_uiRefCnt == 0 && g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
}
