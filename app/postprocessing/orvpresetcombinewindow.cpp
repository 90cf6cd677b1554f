/*
 * Combines two presets by way of files. Each selection writes the chosen presets to scratch files,
 * loads those into the A and B tiles, then reads both in turn into one fresh preset, which is
 * written to m_strResultPath and loaded by the result tile. showEvent has to run first, because it
 * fills the lists and sets the result path that presetSelected needs. Confirming writes the result
 * again under the entered name and passes its path to the dock. done() removes the scratch files,
 * and the result file as well while m_bConfirmed is false.
 */
#include "app/postprocessing/orvpresetcombinewindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvdockwidget.h"
#include "app/frame/usagecount.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvexposurelabel.h"
#include "model/postprocessing.h"

#include <QtCore/QFile>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace
{
constexpr int kButtonWidth = 106;
constexpr int kButtonHeight = 34;
constexpr int kMaxVisibleRows = 15;

// The tile is built as editable and so gets its full set of buttons; they are hidden at once
// because these tiles only display a preset.
OrvPresetGroupBox *MakeTile(QWidget *parent, const QString &toolTip)
{
    auto *tile = new OrvPresetGroupBox(parent, true);
    tile->setToolTip(GUI::RichToolTip(toolTip));
    tile->HideAllButtons();
    tile->m_pPictureLabel->m_bSelectable = false;
    return tile;
}

// Created without a parent; the layout it is added to hands it over to the page.
GUI::CComboBox *MakeList(const QString &toolTip)
{
    auto *list = new GUI::CComboBox;
    list->setMaxVisibleItems(kMaxVisibleRows);
    list->setToolTip(GUI::RichToolTip(toolTip));
    return list;
}

// The tile shows the preset file at path and its preview.
void ShowPresetFile(OrvPresetGroupBox *tile, const QString &path)
{
    tile->SetSettingsPath(path);
    // SetSettingsPath shows the save, rename and delete buttons again for a path with the user
    // preset marker, so they have to be hidden after it, not before.
    tile->HideAllButtons();
    tile->UpdatePostProcessingInternal();
}
} // namespace

OrvPresetCombineWindow::OrvPresetCombineWindow(QWidget *parent, OrvPresetsDockWidget *presetsDock)
    : OrvInfoDialog(parent), m_pPresetsDock(presetsDock)
{
    setWindowIcon(GUI::ThemeIcon(QStringLiteral("PresetCombine")));
    setWindowTitle(tr("Voreinstellungen kombinieren"));

    auto *column = new QVBoxLayout;
    m_pMainLayout->addLayout(column);
    m_pTabWidget = new QTabWidget;
    m_pTabWidget->setObjectName(QStringLiteral("combine_presets_tab"));
    column->addWidget(m_pTabWidget);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("combine_addition"));
    // The leading dot limits the rule to plain QWidget objects, so derived widgets inside the
    // page, such as the tiles and lists, do not match it.
    page->setStyleSheet(GUI::ReplaceStyleSheetCodes(QStringLiteral(".QWidget { background: #STYLE_BACKGROUND+1; }")));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setSizeConstraint(QLayout::SetFixedSize);
    pageLayout->setSpacing(20);
    m_pTabWidget->addTab(page, tr("Addieren"));

    auto *sources = new QHBoxLayout;
    sources->setSpacing(10);
    pageLayout->addLayout(sources);
    const auto addColumn = [&](GUI::CComboBox *list, OrvPresetGroupBox *tile) {
        auto *part = new QVBoxLayout;
        auto *listRow = new QHBoxLayout;
        listRow->setContentsMargins(0, 0, 0, 0);
        listRow->addWidget(list);
        part->addLayout(listRow);
        part->addWidget(tile);
        sources->addLayout(part);
    };
    m_pPresetListA = MakeList(tr("PostProcessing Preset A"));
    m_pTileA = MakeTile(page, tr("tooltip Preset Groupbox A"));
    addColumn(m_pPresetListA, m_pTileA);
    auto *plus = new QLabel;
    plus->setPixmap(GUI::ThemeIcon(QStringLiteral("PresetCombineAdd")).pixmap(32, 32));
    plus->setAlignment(Qt::AlignCenter);
    plus->setScaledContents(false);
    sources->addWidget(plus);
    m_pPresetListB = MakeList(tr("PostProcessing Preset B"));
    m_pTileB = MakeTile(page, tr("tooltip Preset Groupbox B"));
    addColumn(m_pPresetListB, m_pTileB);

    auto *resultRow = new QHBoxLayout;
    pageLayout->addLayout(resultRow);
    m_pResultTile = MakeTile(page, tr("tooltip Preset Groupbox Result"));
    // Replaces the 230 x 160 the tile set for itself. RenderPreset scales to the label's size, so
    // the combination is rendered at 596 x 320 and not enlarged afterwards.
    m_pResultTile->m_pPictureLabel->SetFixedSize(kResultPictureWidth, kResultPictureHeight);
    resultRow->addWidget(m_pResultTile, 0, Qt::AlignCenter);

    // Both lists share one slot. It ignores the row it is given and reads the current entry of
    // each list, so a change in either one rebuilds the whole combination.
    connect(m_pPresetListA, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OrvPresetCombineWindow::presetSelected);
    connect(m_pPresetListB, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OrvPresetCombineWindow::presetSelected);

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    // The empty widget takes up the spare width and pushes the fixed-size buttons to the right.
    buttons->addWidget(new QWidget);
    m_pCombineButton = new QPushButton(tr("Kombinieren"));
    m_pCombineButton->setFixedSize(kButtonWidth, kButtonHeight);
    m_pCombineButton->setToolTip(GUI::RichToolTip(tr("Kombinieren ausführen")));
    connect(m_pCombineButton, &QPushButton::clicked, this, &OrvPresetCombineWindow::confirmClicked);
    buttons->addWidget(m_pCombineButton);
    m_pCancelButton = new QPushButton(tr("Abbrechen"));
    m_pCancelButton->setFixedSize(kButtonWidth, kButtonHeight);
    m_pCancelButton->setToolTip(GUI::RichToolTip(tr("Kombinieren abbrechen")));
    connect(m_pCancelButton, &QPushButton::clicked, this, &OrvPresetCombineWindow::cancelClicked);
    buttons->addWidget(m_pCancelButton);
    m_pCombineButton->setFocus();

    // Connected after the page was added, so building the window does not run tabChanged;
    // showEvent does that.
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &OrvPresetCombineWindow::tabChanged);
    CreateInfoArea();
}

OrvPresetCombineWindow::~OrvPresetCombineWindow() = default;

QString OrvPresetCombineWindow::TempPathA()
{
    // The name is appended without a separator, so the folder string has to end in one for the
    // file to lie inside that folder.
    return OrvPresetsDockWidget::UserPresetFolder() + QStringLiteral("_tempA.ini");
}

QString OrvPresetCombineWindow::TempPathB()
{
    return OrvPresetsDockWidget::UserPresetFolder() + QStringLiteral("_tempB.ini");
}

void OrvPresetCombineWindow::showEvent(QShowEvent *event)
{
    // Keeps the info dock's present text before tabChanged replaces it; done() puts it back.
    if (g_pInfoDockWidget)
        g_pInfoDockWidget->SetRestoreText(g_pInfoDockWidget->GetText());
    // setCurrentIndex emits currentChanged only when the index changes. With the first tab already
    // current, the slot has to be called directly or the help text would not appear.
    if (m_pTabWidget->currentIndex() != 0)
        m_pTabWidget->setCurrentIndex(0);
    else
        tabChanged(0);

    // The path is chosen once per showing, and each selection rewrites that same file. The flag is
    // reset so that a window shown again after a confirmed run still discards an unconfirmed
    // result.
    m_strResultPath = m_pPresetsDock ? m_pPresetsDock->createNewPresetFilePath() : QString();
    m_bConfirmed = false;

    // Clearing and filling would emit currentIndexChanged and start presetSelected on half-filled
    // lists.
    const bool blockedA = m_pPresetListA->blockSignals(true);
    const bool blockedB = m_pPresetListB->blockSignals(true);
    m_pPresetListA->clear();
    m_pPresetListB->clear();
    int highlightedRow = -1;
    const int tiles = m_pPresetsDock ? m_pPresetsDock->GetPresetGroupBoxCount() : 0;
    for (int k = 0; k < tiles; ++k) {
        const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(static_cast<unsigned int>(k));
        // Presets that failed to load are left out, so a row can differ from its tile index. That
        // is why the index is stored as item data: with tiles 0, 1 and 2 and a failed tile 1, row
        // 1 carries 2.
        if (!tile || tile->m_bLoadFailed)
            continue;
        m_pPresetListA->addItem(tile->title(), k);
        m_pPresetListB->addItem(tile->title(), k);
        if (tile->IsLabelHighlighted())
            highlightedRow = m_pPresetListA->count() - 1;
    }
    // A starts on the highlighted preset, or on row 0 when none is highlighted (-1 becomes 0); an
    // empty list gets -1. B stays on row 0, which became current when its first entry was added.
    m_pPresetListA->setCurrentIndex(m_pPresetListA->count() > 0 ? qMax(highlightedRow, 0) : -1);
    m_pPresetListA->blockSignals(blockedA);
    m_pPresetListB->blockSignals(blockedB);

    // Without a preset to choose there is nothing to combine.
    m_pCombineButton->setEnabled(m_pPresetListA->count() > 0);
    // Stands in for the signals blocked above, so that the tiles match the initial selection.
    presetSelected(0);

    m_pPresetListA->setFixedWidth(m_pTileA->width());
    m_pPresetListB->setFixedWidth(m_pTileB->width());
    OrvInfoDialog::showEvent(event);
}

// Rebuilds the scratch files, the three tiles and the result file from the current pair. With no
// entries, no result path or no preset behind a tile it returns early and leaves files and tiles
// as they are. Choosing the same preset in both lists is allowed; it is then read twice.
void OrvPresetCombineWindow::presetSelected(int)
{
    if (!m_pPresetsDock || m_pPresetListA->count() == 0 || m_pPresetListB->count() == 0 || m_strResultPath.isEmpty())
        return;
    const OrvPresetGroupBox *tileA = m_pPresetsDock->GetPresetGroupBox(m_pPresetListA->currentData().toUInt());
    const OrvPresetGroupBox *tileB = m_pPresetsDock->GetPresetGroupBox(m_pPresetListB->currentData().toUInt());
    if (!tileA || !tileB || !tileA->m_pPostProcessing || !tileB->m_pPostProcessing)
        return;
    // Writing a preset to another path leaves it as it was.
    CPostProcessing &a = *tileA->m_pPostProcessing;
    CPostProcessing &b = *tileB->m_pPostProcessing;

    // The presets as they are in memory, unsaved changes included.
    a.ToSettings(TempPathA(), false);
    b.ToSettings(TempPathB(), false);
    // Each call renders and takes its picture before the next one refills the shared preview
    // buffer.
    ShowPresetFile(m_pTileA, TempPathA());
    ShowPresetFile(m_pTileB, TempPathB());

    // Removed first, so that the new file starts without entries of the previous pair.
    QFile::remove(m_strResultPath);
    CPostProcessing combined;
    // The second read goes on top of the first, and the order of the reads gives the order of the
    // operators: A, then B.
    combined.FromSettings(TempPathA());
    combined.FromSettings(TempPathB());
    // Set after both reads, so that no name or category from the files replaces them. Presets
    // "Warm" and "Grain" give "Warm + Grain".
    combined.m_strDisplayName = a.GetDisplayName() + QStringLiteral(" + ") + b.GetDisplayName();
    combined.m_strCategory = QStringLiteral("user");
    combined.ToSettings(m_strResultPath, false);
    // The tile loads its own copy from the file; confirmClicked renames and saves that copy, not
    // the local object.
    ShowPresetFile(m_pResultTile, m_strResultPath);
}

void OrvPresetCombineWindow::confirmClicked()
{
    if (!m_pPresetsDock || m_pPresetListA->count() == 0 || !m_pResultTile->m_pPostProcessing)
        return;
    OrvInputDialog dialog(this, tr("Voreinstellungen kombinieren"), tr("Vergeben sie einen Namen:"),
                          m_pResultTile->m_pPostProcessing->GetDisplayName(), tr("OK"), tr("Abbrechen"));
    dialog.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    // Cancelling the name input returns to the open window, with the combination unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;

    CPostProcessing *result = m_pResultTile->m_pPostProcessing;
    result->m_strDisplayName = dialog.textValue();
    // The tile of the new preset is added only for a file that holds it.
    if (!result->ToSettings(m_strResultPath, false)) {
        // The window stays open and m_bConfirmed stays false, so the user can try again, and a
        // later cancel still removes whatever was written.
        OrvMessageBox box(this, QMessageBox::Warning, tr("Voreinstellungen kombinieren"),
                          tr("Die kombinierte Voreinstellung konnte nicht gespeichert werden."), QString(), tr("Ok"));
        box.exec();
        return;
    }
    // Has to be set before close(), which leads to done(); otherwise the file just saved would be
    // deleted there.
    m_bConfirmed = true;
    UsageCount::Count(QStringLiteral("m_iPresetCreated"), 1);
    const QString path = m_strResultPath;
    close();
    m_pPresetsDock->createNewPresetFromFilePath(path);
}

void OrvPresetCombineWindow::cancelClicked()
{
    close();
}

// The common end of confirming and cancelling, as closing a dialog rejects it and so arrives here.
void OrvPresetCombineWindow::done(int result)
{
    if (g_pInfoDockWidget)
        g_pInfoDockWidget->UpdateText(g_pInfoDockWidget->GetRestoreText());
    QFile::remove(TempPathA());
    QFile::remove(TempPathB());
    if (!m_bConfirmed && !m_strResultPath.isEmpty())
        QFile::remove(m_strResultPath);
    OrvInfoDialog::done(result);
}

void OrvPresetCombineWindow::tabChanged(int index)
{
    const QString help = tr("OrvPresetCombineWindow Addition");
    if (index == 0 && g_pInfoDockWidget)
        g_pInfoDockWidget->UpdateText(help);
    // Reads the text back from the info dock, so the panel shows what the dock holds; without a
    // dock it falls back to the plain help text.
    if (m_pHelpPanel)
        m_pHelpPanel->setHtml(g_pInfoDockWidget ? g_pInfoDockWidget->GetText() : help);
}
