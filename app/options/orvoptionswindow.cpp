// The options dialog's frame (window, tabs, button row, help panel), the
// order in which it loads and applies the values, and the page "Programm".

#include "app/options/orvoptionswindow.h"
#include "helper/helper_utils.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

// Builds the options dialog and brings it to a consistent state before it is shown. The
// constructor creates the pages, puts all but the calculation page into tabs, and then loads
// values in a fixed order: defaults first, stored settings over them, then apply. Most controls
// report to anythingChanged, so starting values are set either before a control is connected or
// inside a CValuesFromCode scope. Folder, file and disk space requests go through replaceable
// functions that fall back to the system. This pointer gives access to the window from outside;
// the constructor sets it and the destructor clears it.
OrvOptionsWindow *g_pOptionsWindow = nullptr;

namespace {

// Shared by the page and its groups, so that the groups line up at both edges.
constexpr int kPageWidth = 798;
// Width of the first column in several groups, so that their controls start at the same position.
// An empty label of this width indents a row without a caption.
constexpr int kLabelWidth = 157;
// Free space in pixels after a control, before whatever follows in the same row.
constexpr int kLabelGap = 107;

// The page has no parent yet; addTab hands it over to the tab widget later. Its vertical layout is
// what NewGroup appends to.
QWidget *NewPage(const QString &objectName)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setFixedWidth(kPageWidth);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(20);
    // Ties the page size to its contents, so a hidden group takes up no room and the page cannot
    // be stretched.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return page;
}

// Needs a page that already has a layout, as NewPage provides. Groups appear from top to bottom in
// the order of the calls, so moving a block in BuildProgramPage moves it on the screen.
QGroupBox *NewGroup(QWidget *page, const QString &title)
{
    auto *group = new QGroupBox(title, page);
    group->setFixedWidth(kPageWidth);
    page->layout()->addWidget(group);
    return group;
}

// A group whose rows are stacked; the narrow groups of the page use the
// small vertical margins.
QVBoxLayout *NewRowsLayout(QGroupBox *group, bool narrowMargins)
{
    // Passing the group to the constructor installs the layout on it. A widget takes just one
    // layout, so call this once for a group and add further lines with NewRow.
    auto *layout = new QVBoxLayout(group);
    if (narrowMargins)
        layout->setContentsMargins(12, 1, 12, 1);
    return layout;
}

// Appends a left-aligned line to the group. addLayout makes the new row a child of the outer
// layout, which then deletes it.
QHBoxLayout *NewRow(QVBoxLayout *rows)
{
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft);
    rows->addLayout(row);
    return row;
}

QLabel *NewLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A width of 0 leaves the label at its natural size, as wanted for explanatory text whose
    // length depends on the language.
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// The range is still Qt's default of 0 to 99.99. Callers must set their own range before a value,
// or a larger value is cut off.
QDoubleSpinBox *NewSpinBox(QWidget *parent, int width, int height)
{
    auto *spinBox = new QDoubleSpinBox(parent);
    spinBox->setFixedSize(width, height);
    // The spin box shows no menu of its own; Qt passes the request on to the parent widget.
    spinBox->setContextMenuPolicy(Qt::NoContextMenu);
    spinBox->setAccelerated(true);
    return spinBox;
}

QString PerUserFolder()
{
    return Helper::UserFolder();
}

// -------------------------------------------------------------------------
// The system's answers, replaceable by tests

OptionsChoosers::FolderChooser &FolderChooserSlot()
{
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised. It starts out empty, and empty means that the system is asked. The reference
    // lets the setter replace the content that the query reads; there is no lock, so both belong
    // on the same thread.
    static OptionsChoosers::FolderChooser chooser;
    return chooser;
}

OptionsChoosers::FileChooser &FileChooserSlot()
{
    static OptionsChoosers::FileChooser chooser;
    return chooser;
}

OptionsChoosers::DiskSpaceProbe &DiskSpaceProbeSlot()
{
    static OptionsChoosers::DiskSpaceProbe probe;
    return probe;
}

} // namespace

namespace OptionsChoosers {

// The replacement stays in force for the whole process until another one is set. Passing an empty
// chooser brings the system dialog back.
void SetFolderChooser(FolderChooser chooser)
{
    FolderChooserSlot() = std::move(chooser);
}

// Works like SetFolderChooser, but for file selection; the two are independent of each other.
void SetFileChooser(FileChooser chooser)
{
    FileChooserSlot() = std::move(chooser);
}

// Replaces the disk query, for example with fixed sizes, so the range of the undo setting can be
// tested without depending on the machine's disk.
void SetDiskSpaceProbe(DiskSpaceProbe probe)
{
    DiskSpaceProbeSlot() = std::move(probe);
}

// Uses the replacement if there is one and Qt's modal dialog otherwise. The dialog returns an
// empty string if the user cancels, so callers have to treat an empty result as no choice.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &start)
{
    if (FolderChooserSlot())
        return FolderChooserSlot()(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

// Counterpart of ChooseFolder for an existing file. The filter uses Qt's syntax and is handed
// unchanged to the replacement or the dialog; cancelling the dialog again gives an empty string.
QString ChooseFile(QWidget *parent, const QString &title, const QString &start, const QString &filter)
{
    if (FileChooserSlot())
        return FileChooserSlot()(parent, title, start, filter);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

// The results come back through the two pointers, with sizes in gigabytes. There is no return
// value to report failure, so callers should preset both numbers with something that cannot be a
// valid size, as SetUndoSafetyMemRange does with -1.
void QueryDiskSpace(const char *path, double *total, double *freeSpace)
{
    if (DiskSpaceProbeSlot())
        DiskSpaceProbeSlot()(path, total, freeSpace);
    else
        MP_UI_GetDiskSpaceInformationInGB(path, total, freeSpace);
}

} // namespace OptionsChoosers

// -------------------------------------------------------------------------
// Construction

OrvOptionsWindow::OrvOptionsWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    GUI::InitFrameResources();
    setWindowIcon(GUI::ThemeIcon(QStringLiteral("properties")));
    setWindowTitle(tr("Einstellungen"));

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Inserting at the current count appends the column after everything the base dialog has
    // already placed in its main layout.
    m_pMainLayout->insertLayout(m_pMainLayout->count(), column);

    // All pages must exist before the tabs are added and before the defaults are set, since both
    // use the widgets created here.
    BuildProgramPage();
    BuildExportPage();
    BuildCalcPage();
    BuildFileFormatPage();
    BuildAutomaticsPage();

    m_pTabWidget = new QTabWidget(this);
    column->addWidget(m_pTabWidget);
    // The calculation page is built and holds its values, but is no tab.
    const std::pair<QWidget *, QString> tabs[] = {
        {m_pProgramWidget, tr("Programm")},
        {m_pExportWidget, tr("Export")},
        {m_pFileFormatWidget, tr("Speicherformate")},
        {m_pAutomaticsWidget, tr("Automatiken")},
    };
    // A page that was not built is left out instead of adding an empty tab. The order of the table
    // is the order of the tabs.
    for (const auto &[page, title] : tabs) {
        if (page)
            m_pTabWidget->addTab(page, title);
    }
    m_pTabWidget->setObjectName(QStringLiteral("options_programm_tab"));
    // Connected after the tabs are in place: adding the first one makes it current and emits
    // currentChanged, which would run tabChanged in the middle of construction.
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &OrvOptionsWindow::tabChanged);

    auto *buttonRow = new QHBoxLayout;
    column->addLayout(buttonRow);
    m_pDefaultButton = new QPushButton(this);
    m_pDefaultButton->setIcon(GUI::ThemeIcon(QStringLiteral("SetDefault")));
    m_pDefaultButton->setFixedSize(34, 34);
    m_pDefaultButton->setToolTip(OptionsToolTip(tr("Einstellungen auf Standardwerte zurücksetzen")));
    buttonRow->addWidget(m_pDefaultButton, 0, Qt::AlignLeft | Qt::AlignBottom);
    // Pairs the address of each member pointer with its texts, so one loop can create the three
    // buttons and store them in the members. The table order is the order from left to right.
    const std::pair<QPushButton **, std::pair<QString, QString>> buttons[] = {
        {&m_pConfirmButton, {tr("OK"), tr("Einstellungen Bestätigen")}},
        {&m_pCancelButton, {tr("Abbrechen"), tr("Einstellungen Abbrechen")}},
        {&m_pApplyButton, {tr("Übernehmen"), tr("Einstellungen Übernehmen")}},
    };
    for (const auto &[button, texts] : buttons) {
        *button = new QPushButton(texts.first, this);
        (*button)->setFixedSize(106, 34);
        (*button)->setToolTip(OptionsToolTip(texts.second));
        buttonRow->addWidget(*button);
    }
    // These connections follow the loop because the button members have no valid value before it.
    connect(m_pDefaultButton, &QPushButton::clicked, this, &OrvOptionsWindow::defaultClicked);
    connect(m_pConfirmButton, &QPushButton::clicked, this, &OrvOptionsWindow::confirmClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, &OrvOptionsWindow::cancelClicked);
    connect(m_pApplyButton, &QPushButton::clicked, this, &OrvOptionsWindow::applyClicked);

    // Comes after all pages are built, as it adjusts groups on the program page and on the
    // calculation page.
    MatchGroupWidths();

    // Set before the values are loaded, so code that runs during loading and goes through the
    // global pointer already finds this window.
    g_pOptionsWindow = this;

    {
        // Defaults and the stored values are set in code: no change made on
        // the way is the user's.
        CValuesFromCode fromCode(this);
        // Each call sets a different one of the five flags, so the five areas are reset one after
        // another. Together they give every area a starting value before stored settings are read.
        defaultClickedSelective(true, false, false, false, false);
        defaultClickedSelective(false, true, false, false, false);
        defaultClickedSelective(false, false, true, false, false);
        defaultClickedSelective(false, false, false, true, false);
        defaultClickedSelective(false, false, false, false, true);

        // Without an options file the defaults are applied first, so FromSettings below reads from
        // a state that has been applied once.
        if (!QFileInfo::exists(OptionsFilePath()))
            applyClicked();
        // Stored values go over the defaults and must therefore come second; in reverse order the
        // defaults would wipe them out. The apply that follows puts the loaded values into effect,
        // so program and dialog agree from the start.
        FromSettings();
        applyClicked();
    }

    // Enter confirms the dialog right after opening, without a first click or tab key.
    m_pConfirmButton->setFocus(Qt::OtherFocusReason);

    CreateInfoArea();
}

OrvOptionsWindow::~OrvOptionsWindow()
{
    // The buffer is a plain array and not a Qt child, so it has to be released by hand. delete[]
    // accepts null, so a buffer that was never allocated needs no test.
    delete[] m_pColorCircleBuffer;
    m_pColorCircleBuffer = nullptr;
    // If a newer window has taken over the global pointer in the meantime, destroying this one
    // must not clear it.
    if (g_pOptionsWindow == this)
        g_pOptionsWindow = nullptr;
}

// Gives the groups below the paths the same width as the path group. That group's own layout has a
// fixed size constraint, so its width follows its contents once the layout is active and need not
// stay at kPageWidth.
void OrvOptionsWindow::MatchGroupWidths()
{
    // The path group stands for the whole program page: the language and GPU groups are created in
    // the same method and exist if it does.
    if (!m_pPathGroupBox)
        return;
    const int width = m_pPathGroupBox->width();
    m_pLanguageGroupBox->setFixedWidth(width);
    m_pOpenCLGroupBox->setFixedWidth(width);
    if (!m_pCalcWidget)
        return;
    // These groups are found by their translated titles. The strings must match the titles used on
    // the calculation page exactly, or a group silently keeps its old width.
    const QString calcGroups[] = {tr("Qualität"), tr("HDR Optionen"), tr("Luminanzkonvertierung")};
    for (QGroupBox *group : m_pCalcWidget->findChildren<QGroupBox *>()) {
        for (const QString &title : calcGroups) {
            if (group->title() == title)
                group->setFixedWidth(width);
        }
    }
}

// -------------------------------------------------------------------------
// Page "Programm"

void OrvOptionsWindow::BuildProgramPage()
{
    // Creates the groups from top to bottom. Construction is not yet covered by CValuesFromCode,
    // so each block sets its starting values before it connects the control. Controls that are not
    // offered are still created and only hidden, so code that loads or saves values can use them
    // without testing for null.
    m_pProgramWidget = NewPage(QStringLiteral("properties_program"));
    QWidget *page = m_pProgramWidget;

    // Standard folders: five rows of label, folder and choice button.
    m_pPathGroupBox = NewGroup(page, tr("Standardpfade"));
    {
        auto *outer = new QHBoxLayout(m_pPathGroupBox);
        outer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        outer->setSizeConstraint(QLayout::SetFixedSize);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(6);
        outer->addLayout(rows);
        outer->addSpacing(100);

        // Both arrays are indexed by the PATH_ constants, so their order has to follow the
        // constants. The presets folder has an empty tooltip text and therefore gets no tooltip.
        const QString labels[PATH_COUNT] = {tr("Projekte"), tr("Belichtungsreihen"), tr("Einzelbilder"),
                                            tr("Ergebnisbilder"), tr("Voreinstellungen")};
        const QString toolTips[PATH_COUNT] = {tr("PATH_PROJECTS"), tr("PATH_SERIES"), tr("PATH_SINGLE"),
                                              tr("PATH_RESULTS"), QString()};
        for (int i = 0; i < PATH_COUNT; ++i) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            row->setContentsMargins(0, 0, 0, 0);
            rows->addLayout(row);

            m_pPathLabel[i] = NewLabel(labels[i], 194, m_pPathGroupBox);
            row->addWidget(m_pPathLabel[i]);

            m_pPathLineEdit[i] = new GUI::QLineEditExt(m_pPathGroupBox);
            m_pPathLineEdit[i]->setFixedSize(400, 24);
            m_pPathLineEdit[i]->setContextMenuPolicy(Qt::NoContextMenu);
            if (!toolTips[i].isEmpty())
                m_pPathLineEdit[i]->setToolTip(OptionsToolTip(toolTips[i]));
            connect(m_pPathLineEdit[i], &QLineEdit::textChanged, this, &OrvOptionsWindow::anythingChanged);
            row->addWidget(m_pPathLineEdit[i]);

            m_pPathButton[i] = new QPushButton(QStringLiteral("..."), this);
            m_pPathButton[i]->setFlat(true);
            m_pPathButton[i]->setFixedSize(64, 24);
            m_pPathButton[i]->setToolTip(OptionsToolTip(tr("Pfad auswählen")));
            // All five buttons share one slot, which has to work out for itself which row was
            // clicked.
            connect(m_pPathButton[i], &QPushButton::clicked, this, &OrvOptionsWindow::selectPathClicked);
            row->addWidget(m_pPathButton[i], 0, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Exposure series and presets have folders of their own choosing.
        for (int hidden : {int(PATH_SERIES), int(PATH_PRESETS)}) {
            // Hidden in all three parts, so the row disappears completely. The line edit still
            // exists and can hold its folder, and loops up to PATH_COUNT need no exception.
            m_pPathLabel[hidden]->setVisible(false);
            m_pPathLineEdit[hidden]->setVisible(false);
            m_pPathButton[hidden]->setVisible(false);
        }
    }

    // Gamma of floating-point images (kept, not offered).
    {
        QGroupBox *group = NewGroup(page, tr("Gamma Optionen"));
        QHBoxLayout *row = NewRow(NewRowsLayout(group, true));
        row->addWidget(NewLabel(tr("HDR Gamma-Wert"), kLabelWidth, group));
        m_pGammaSpinBox = NewSpinBox(group, 50, 24);
        m_pGammaSpinBox->setDecimals(1);
        // The spin box starts at 0, so the range immediately raises its value to 0.1. This happens
        // before the connect below and thus does not count as a change.
        m_pGammaSpinBox->setRange(0.1, 9.9);
        m_pGammaSpinBox->setSingleStep(0.1);
        m_pGammaSpinBox->setToolTip(OptionsToolTip(tr("Tooltip HDR Gamma Wert")));
        connect(m_pGammaSpinBox, &QDoubleSpinBox::valueChanged, this, &OrvOptionsWindow::anythingChanged);
        row->addWidget(m_pGammaSpinBox);
        row->addSpacing(kLabelGap);
        row->addWidget(NewLabel(tr("Wird nur bei Fließkomma-Bildformaten genutzt."), 0, group));
        m_pGammaViewCheckBox = new QCheckBox(tr("HDR-Gamma in der Bildanzeige"), group);
        m_pGammaViewCheckBox->setToolTip(OptionsToolTip(tr("Tooltip HDR Gamma View")));
        m_pGammaViewCheckBox->setChecked(false);
        connect(m_pGammaViewCheckBox, &QCheckBox::toggled, this, &OrvOptionsWindow::anythingChanged);
        row->addWidget(m_pGammaViewCheckBox);
        m_pGammaViewCheckBox->setVisible(false);
        // Hiding the group hides everything inside it; the controls keep their values.
        group->setVisible(false);
    }

    // Language of the user interface.
    {
        m_pLanguageGroupBox = NewGroup(page, tr("Sprache"));
        QHBoxLayout *row = NewRow(NewRowsLayout(m_pLanguageGroupBox, true));
        m_pLanguageLabel = NewLabel(tr("Anzeigesprache"), 160, m_pLanguageGroupBox);
        row->addWidget(m_pLanguageLabel);
        m_pLanguageComboBox = new GUI::CComboBox(m_pLanguageGroupBox);
        m_pLanguageComboBox->setFixedWidth(150);
        row->addWidget(m_pLanguageComboBox);
        row->addSpacing(10);
        m_pRestartLabel = NewLabel(tr("Erfordert einen Neustart des Programms."), 0, m_pLanguageGroupBox);
        row->addWidget(m_pRestartLabel);
        // The list must be filled first, because FromLocale can select only a language that is
        // already in it.
        FillLanguageList();
        FromLocale();
        // Connected only now: selecting the current language is no change.
        connect(m_pLanguageComboBox, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);
    }

    // OpenCL (kept, not offered).
    {
        m_pOpenCLGroupBox = NewGroup(page, tr("GPU Beschleunigung"));
        QHBoxLayout *row = NewRow(NewRowsLayout(m_pOpenCLGroupBox, true));
        m_pOpenCLCheckBox = new QCheckBox(tr("OpenCL verwenden"), m_pOpenCLGroupBox);
        m_pOpenCLCheckBox->setToolTip(OptionsToolTip(tr("OpenCL aktivieren/deaktivieren")));
        connect(m_pOpenCLCheckBox, &QCheckBox::toggled, this, &OrvOptionsWindow::anythingChanged);
        row->addWidget(m_pOpenCLCheckBox);
        // OpenCL is offered only if the engine reports calculation mode 0. In any other mode the
        // check box is disabled and the group title gives the reason.
        const bool usable = MP_UI_GetCalcForceMode() == 0;
        m_pOpenCLCheckBox->setEnabled(usable);
        if (!usable) {
            m_pOpenCLGroupBox->setTitle(m_pOpenCLGroupBox->title() + QStringLiteral(" (") +
                                        tr("OpenCL nicht verfügbar") + QStringLiteral(")"));
        }
        m_pOpenCLGroupBox->setVisible(false);
    }

    // Tooltips.
    {
        QGroupBox *group = NewGroup(page, tr("Groupbox ToolTips"));
        auto *row = new QHBoxLayout(group);
        row->setAlignment(Qt::AlignLeft);
        m_pToolTipsCheckBox = new QCheckBox(tr("ToolTips Aktivieren"), group);
        m_pToolTipsCheckBox->setChecked(true);
        m_pToolTipsCheckBox->setToolTip(OptionsToolTip(tr("ToolTips aktivieren/deaktivieren")));
        connect(m_pToolTipsCheckBox, &QCheckBox::toggled, this, &OrvOptionsWindow::anythingChanged);
        row->addWidget(m_pToolTipsCheckBox);
    }

    // Compression of project files.
    {
        QGroupBox *group = NewGroup(page, tr("Projekte"));
        QHBoxLayout *row = NewRow(NewRowsLayout(group, true));
        row->addWidget(NewLabel(tr("Kompression"), kLabelWidth, group));
        m_pCompressionSlider = new OrvSlider(group, tr("Stufe"), tr("aus"), tr("hoch"), QStringLiteral(" "), 0, 5, 1, 1,
                                             true, QStringLiteral("stop:0 #2f2f2f, stop:0.5 #7f7f7f, stop:1 #dfdfdf"),
                                             false);
        m_pCompressionSlider->setFixedWidth(220);
        // Sets the value that a reset to the centre returns to, here level 2.
        m_pCompressionSlider->SetCenterValueInt(2);
        m_pCompressionSlider->setToolTip(OptionsToolTip(tr("Tooltip Projektkompression")));
        // Has a handler of its own instead of going straight to anythingChanged.
        connect(m_pCompressionSlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::CompressionLevelChanged);
        row->addWidget(m_pCompressionSlider);
        row->addSpacing(kLabelGap);
    }

    // Undo steps.
    {
        QGroupBox *group = NewGroup(page, tr("Undo"));
        QVBoxLayout *rows = NewRowsLayout(group, true);

        QHBoxLayout *first = NewRow(rows);
        first->addWidget(NewLabel(tr("Undo-Speicherung"), kLabelWidth, group));
        m_pUndoSaveCheckBox = new QCheckBox(tr("Undo Stufen in Projekten speichern"), group);
        m_pUndoSaveCheckBox->setChecked(true);
        m_pUndoSaveCheckBox->setToolTip(OptionsToolTip(tr("Tooltip Undo in Projekten speichern")));
        // Listens to clicked, which Qt emits for user clicks but not for setChecked. Setting the
        // box from code does not reach UndoSaveChanged, unlike the boxes connected through
        // toggled.
        connect(m_pUndoSaveCheckBox, &QCheckBox::clicked, this, &OrvOptionsWindow::UndoSaveChanged);
        first->addWidget(m_pUndoSaveCheckBox);
        first->addSpacing(kLabelGap);

        QHBoxLayout *second = NewRow(rows);
        // Empty label as wide as the caption above, so the second row starts below the check box.
        second->addWidget(NewLabel(QString(), kLabelWidth, group));
        second->addWidget(NewLabel(tr("maximale Undo-Stufen"), 152, group));
        m_pUndoMaxAmount = new GUI::CComboBox(group);
        m_pUndoMaxAmount->setFixedWidth(115);
        // The first item added to an empty box becomes current and emits an index change, which is
        // why the connect follows the loop.
        for (const QString &item : {tr("1"), tr("5"), tr("10"), tr("20"), tr("50"), tr("beliebig")})
            m_pUndoMaxAmount->addItem(item);
        m_pUndoMaxAmount->setToolTip(OptionsToolTip(tr("tooltip m_pUndoMaxAmount")));
        connect(m_pUndoMaxAmount, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);
        second->addWidget(m_pUndoMaxAmount);
        second->addWidget(NewLabel(QString(), 20, group));
        second->addWidget(NewLabel(tr("minimal freier Speicherplatz"), 197, group));
        m_pUndoSafetyMemSpinBox = NewSpinBox(group, 70, 24);
        // Whole gigabytes only; SetUndoSafetyMemRange cuts its numbers down to whole ones as well.
        m_pUndoSafetyMemSpinBox->setDecimals(0);
        m_pUndoSafetyMemSpinBox->setSingleStep(1);
        m_pUndoSafetyMemSpinBox->setSuffix(tr(" GB"));
        m_pUndoSafetyMemSpinBox->setToolTip(OptionsToolTip(tr("Tooltip UndoSafetySpeicherplatz")));
        // Sets range and suggested value while the spin box is still unconnected, so the
        // suggestion is not taken for user input.
        SetUndoSafetyMemRange();
        connect(m_pUndoSafetyMemSpinBox, &QDoubleSpinBox::valueChanged, this, &OrvOptionsWindow::anythingChanged);
        second->addWidget(m_pUndoSafetyMemSpinBox);
    }

    // Size of the preview (kept, not offered).
    {
        QGroupBox *group = NewGroup(page, tr("Groupbox Previewgröße"));
        QHBoxLayout *row = NewRow(NewRowsLayout(group, true));
        row->addWidget(NewLabel(tr("Previewgröße"), kLabelWidth, group));
        // Created with the window as parent, but adding them to the row moves them into the group.
        // Hiding the group at the end therefore hides the buttons too.
        m_pPreviewSize1to1Button = new QPushButton(tr("1:1 Pixel"), this);
        m_pPreviewSizeFastButton = new QPushButton(tr("schnell"), this);
        const std::pair<QPushButton *, QString> sizeButtons[] = {
            {m_pPreviewSize1to1Button, tr("Tooltip 1:1 Pixel")},
            {m_pPreviewSizeFastButton, tr("Tooltip Schnell")},
        };
        for (const auto &[button, toolTip] : sizeButtons) {
            // Checkable, but without a button group that would make them exclusive, so keeping
            // just one of them checked is up to the code behind them.
            button->setCheckable(true);
            button->setFixedSize(120, 18);
            button->setToolTip(OptionsToolTip(toolTip));
            connect(button, &QPushButton::clicked, this, &OrvOptionsWindow::previewSizeClicked);
            row->addWidget(button);
        }
        row->addSpacing(30);
        row->addWidget(NewLabel(QString(), 0, group));
        m_pPreviewSizeSpinBox = NewSpinBox(this, 150, 24);
        m_pPreviewSizeSpinBox->setDecimals(2);
        m_pPreviewSizeSpinBox->setRange(0.3, 2.5);
        m_pPreviewSizeSpinBox->setSingleStep(0.1);
        m_pPreviewSizeSpinBox->setSuffix(QStringLiteral(" ") + tr("Megapixel"));
        m_pPreviewSizeSpinBox->setToolTip(OptionsToolTip(tr("Tooltip HDR Preview Size")));
        connect(m_pPreviewSizeSpinBox, &QDoubleSpinBox::valueChanged, this, &OrvOptionsWindow::anythingChanged);
        row->addWidget(m_pPreviewSizeSpinBox);
        group->setVisible(false);
    }
}

// Offers only languages whose locale is available. The visible name is for the user; the locale
// code is kept as item data, so code can identify the language independently of the translated
// name.
void OrvOptionsWindow::FillLanguageList()
{
    const std::pair<QString, QString> languages[] = {
        {tr("Deutsch"), QStringLiteral("de_DE")},   {tr("English GB"), QStringLiteral("en_GB")},
        {tr("English US"), QStringLiteral("en_US")}, {tr("French"), QStringLiteral("fr_FR")},
        {tr("Italian"), QStringLiteral("it_IT")},    {tr("Espanol"), QStringLiteral("es_ES")},
    };
    COptions *options = COptions::getInstance();
    for (const auto &[name, locale] : languages) {
        if (options->IsLocaleAvailable(locale))
            m_pLanguageComboBox->addItem(name, locale);
    }
    // Ensures that the box has at least one entry, even if no locale was found, so that there is a
    // language to select.
    if (m_pLanguageComboBox->count() == 0)
        m_pLanguageComboBox->addItem(tr("English GB"), QStringLiteral("en_GB"));
}

// The least free space kept for undo steps is offered up to the size of the
// disk that holds the per-user folder, and starts at a tenth of it.
void OrvOptionsWindow::SetUndoSafetyMemRange()
{
    // A size of -1 marks a question without an answer, as a probe that fails may leave the
    // variables untouched.
    double total = -1.0;
    double freeSpace = -1.0;
    // The encoded path is a temporary that lives until the end of this statement, so the pointer
    // is valid during the call but must not be kept.
    OptionsChoosers::QueryDiskSpace(QFile::encodeName(PerUserFolder()).constData(), &total, &freeSpace);
    // On a first start the per-user folder may not exist yet; its disk is
    // then the home folder's.
    if (total <= 0.0 && !QFileInfo::exists(PerUserFolder())) {
        // Cleared so that a number from the first query cannot be mistaken for the home disk's.
        // Only the total is used below.
        freeSpace = -1.0;
        OptionsChoosers::QueryDiskSpace(QFile::encodeName(QDir::homePath()).constData(), &total, &freeSpace);
    }
    // The range first: the value must not be clamped by the spin box's
    // initial range.
    m_pUndoSafetyMemSpinBox->setRange(1, static_cast<int>(total));
    // A total of 476.9 gives a range of 1 to 476 and a value of 47. For a 5 GB disk the tenth is
    // cut to 0 and the range lifts it to 1. If the size is still unknown, the upper limit lies
    // below the lower one, and Qt then allows the minimum of 1 alone, so no value is set here.
    if (total > 0.0)
        m_pUndoSafetyMemSpinBox->setValue(static_cast<int>(total / 10.0));
}
