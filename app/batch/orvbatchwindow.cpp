/*
 * Builds the batch window's controls, connects them to their slots and shows the status line. The
 * constructor's order matters: BuildButtonRow connects controls that BuildOutputGroup made, and
 * FillFormatComboBox fills that group's format list. A new source path reaches pathChanged at
 * once, or after a pause when it is typed. The destructor ends the worker threads before it clears
 * the rows. Status text goes through SetStatus, which keeps it whole, and ShowElidedStatus, which
 * cuts a copy to the label's width.
 */
#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchprocessthread.h"
#include "app/frame/orvprogresswindow.h"
#include "app/batch/orvbatchloadthread.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/guistyle.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

// One hover label serves the whole class: the constructor makes it when this pointer is null, and
// the destructor of the window that is its parent sets the pointer back to null, so that a later
// window makes a new one.
QLabel *OrvBatchWindow::s_pPreviewLabel = nullptr;
OrvExposureLabel *OrvBatchWindow::s_pCurrentExposureLabel = nullptr;
bool OrvBatchWindow::s_bContextMenuOpen = false;
OrvBatchExposureWidget *OrvBatchWindow::s_pCurrentlyCutBatchExposure = nullptr;
OrvExposureLabel *OrvBatchWindow::s_pCurrentlyCutExposureLabel = nullptr;
unsigned int OrvBatchWindow::s_uiCurrentPPPresetIdx = 0;

namespace {

constexpr int kLabelWidth = 125;
constexpr int kFieldWidth = 200;

// The text goes into the markup unescaped, which suits the window's own translated texts. Text
// from outside, such as file names, must be escaped first, as SetStatus does.
QString BatchToolTip(const QString &text)
{
    return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>");
}

// The shared fixed width lines up the fields of different rows. Rows without a caption pass a
// blank text to get the same indent. The label has no parent yet; it gets one when its row joins
// the layout of a group box.
QLabel *FirstColumnLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFixedWidth(kLabelWidth);
    return label;
}

// The row is made without a parent, so the caller must add it to a layout, which then owns it.
QHBoxLayout *LeftRow()
{
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft);
    return row;
}

// The status line, which elides its text anew whenever its width changes.
class CStatusLabel : public QLabel
{
public:
    explicit CStatusLabel(std::function<void()> resized) : m_fnResized(std::move(resized)) {}

protected:
    // The callback sets the label's text from inside its own resize. This does not feed back on
    // the width, because the constructor gives the label a horizontal policy of Ignored, so the
    // layout pays no heed to how long the text is.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        if (m_fnResized)
            m_fnResized();
    }

private:
    std::function<void()> m_fnResized;
};

} // namespace

OrvBatchWindow::OrvBatchWindow(QWidget *parent, OrvOperatorDockWidget *operatorDock,
                               OrvPresetsDockWidget *presetsDock)
    : OrvInfoDialog(parent), m_pOperatorDock(operatorDock), m_pPresetsDock(presetsDock),
      m_pScanGeneration(std::make_shared<std::atomic<unsigned int>>(0))
{
    m_strSeriesTitle = tr("Bilder");
    setWindowIcon(GUI::ThemeIcon(QStringLiteral("batch")));
    setWindowTitle(tr("Stapelverarbeitung"));
    setMouseTracking(true);

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    column->setSpacing(8);
    m_pMainLayout->addLayout(column);

    auto *top = new QHBoxLayout;
    BuildSourceGroup(column, top);
    BuildOutputGroup(top);
    column->addLayout(top);
    column->addSpacing(10);
    BuildFilterGroup(column);
    column->addSpacing(5);
    BuildProcessingGroup(column);
    column->addSpacing(10);
    BuildSeriesGroup(column);
    column->addSpacing(8);

    m_pStatusLabel = new CStatusLabel([this] { ShowElidedStatus(); });
    m_pStatusLabel->setObjectName(QStringLiteral("batch_status"));
    // Its width is the column's, whatever its text: the text is elided.
    m_pStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this QLabel would guess the format, and a file name that looks like markup would be
    // shown as rich text.
    m_pStatusLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_pStatusLabel);
    m_pProgressBar = new QProgressBar;
    m_pProgressBar->setTextVisible(true);
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setEnabled(false);
    column->addWidget(m_pProgressBar);
    BuildButtonRow(column);

    FillFormatComboBox();

    m_TypedPathTimer.setSingleShot(true);
    m_TypedPathTimer.setInterval(kTypedPathDelayMs);
    // The slot gets an empty text here, while the source and target fields pass their own text to
    // it. Its argument therefore cannot tell which field changed or what the typed path is.
    connect(&m_TypedPathTimer, &QTimer::timeout, this, [this] { pathChanged(QString()); });

    // Comes before the hover label, which is put into m_pSideLayout when there is one. Without
    // that layout the label is still a child of the window and is deleted with it.
    CreateInfoArea();
    // The hover preview: a 1 x 1 label below the help panel, which takes the
    // picture of the thumbnail under the pointer.
    if (!s_pPreviewLabel) {
        s_pPreviewLabel = new QLabel(this);
        s_pPreviewLabel->setObjectName(QStringLiteral("batch_hover_preview"));
        s_pPreviewLabel->setFixedSize(1, 1);
        s_pPreviewLabel->show();
        if (m_pSideLayout)
            m_pSideLayout->addWidget(s_pPreviewLabel);
    }
}

OrvBatchWindow::~OrvBatchWindow()
{
    // Ends any walk first: it must not report to a window that is gone.
    endScanWalk();
    // The walks ended earlier may still be on their way out. Each is waited for before it is
    // deleted, because destroying a QThread that is still running ends the program.
    for (OrvBatchScanThread *ended : std::as_const(m_vecEndedScans)) {
        ended->wait();
        delete ended;
    }
    stopImageLoading();
    stopPreviewCalculation();
    if (m_pProcessThread) {
        // The flag is raised before the wait; the other way round, the window would stay open
        // until the whole run was through.
        m_pCancelRequested->store(true);
        m_pProcessThread->wait();
        delete m_pProcessThread;
        m_pProcessThread = nullptr;
    }
    delete m_pProgressThread;
    m_pProgressThread = nullptr;
    // The rows go after the threads: a load, a preview or a batch run that still worked on them
    // would be left with freed memory.
    clearBatchExposures();
    // The label may belong to another window of the class, which goes on using it; the pointer is
    // cleared just when this window is the parent and Qt is about to delete the label with it.
    if (s_pPreviewLabel && s_pPreviewLabel->parent() == this)
        s_pPreviewLabel = nullptr;
    s_pCurrentExposureLabel = nullptr;
}

void OrvBatchWindow::BuildSourceGroup(QVBoxLayout *, QHBoxLayout *top)
{
    m_pSourceGroupBox = new QGroupBox(tr("Quelldaten"));
    auto *layout = new QVBoxLayout(m_pSourceGroupBox);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(0);

    QHBoxLayout *row = LeftRow();
    row->addWidget(FirstColumnLabel(tr("Quellordner:")));
    m_pSourceLineEdit = new GUI::QLineEditExt;
    m_pSourceLineEdit->setObjectName(QStringLiteral("batch_source"));
    m_pSourceLineEdit->setFixedWidth(kFieldWidth);
    row->addWidget(m_pSourceLineEdit);
    row->addSpacing(8);
    m_pSourceButton = new QPushButton(QStringLiteral("..."));
    m_pSourceButton->setToolTip(BatchToolTip(tr("Tooltip Quellpfad auswählen")));
    m_pSourceButton->setFixedSize(64, 24);
    row->addWidget(m_pSourceButton);
    layout->addLayout(row);
    // A typed path waits for a pause; a path set by the window or the
    // folder dialog is taken at once.
    connect(m_pSourceLineEdit, &QLineEdit::textEdited, this, [this] { sourceTextEdited(); });
    // For a keystroke QLineEdit emits textEdited first and textChanged after it, so a running
    // timer marks a typed change, which the timeout will report. Text put in with setText sends no
    // textEdited and is passed on here, unless a typed change is still waiting. Connecting these
    // two signals the other way round would not change this, as the order is that of the signals.
    connect(m_pSourceLineEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_TypedPathTimer.isActive())
            return;
        pathChanged(text);
    });
    connect(m_pSourceButton, &QPushButton::clicked, this, &OrvBatchWindow::selectSource);

    row = LeftRow();
    QLabel *matchLabel = FirstColumnLabel(tr("Zuordnung:"));
    matchLabel->hide();
    row->addWidget(matchLabel);
    m_pMatchModeComboBox = new GUI::CComboBox;
    m_pMatchModeComboBox->setToolTip(BatchToolTip(tr("Zuordnungsverfahren wählen")));
    // The item data is the mode: 0 for automatic, 1 for single pictures, and n from 2 to 9 for
    // groups of n pictures. The items are added before the connect below, because the first one
    // moves the current index from -1 to 0, which would call matchModeSelected while the window is
    // half built.
    m_pMatchModeComboBox->addItem(tr("Automatische Zuordnung"), 0);
    m_pMatchModeComboBox->addItem(tr("Einzelbilder"), 1);
    for (int n = 2; n <= 9; ++n)
        m_pMatchModeComboBox->addItem(tr("%1-Bilder Gruppierung").arg(n), n);
    m_pMatchModeComboBox->setFixedWidth(kFieldWidth);
    m_pMatchModeComboBox->hide();
    row->addWidget(m_pMatchModeComboBox);
    layout->addLayout(row);
    connect(m_pMatchModeComboBox, &QComboBox::currentIndexChanged, this, &OrvBatchWindow::matchModeSelected);

    row = LeftRow();
    row->addWidget(FirstColumnLabel(QStringLiteral(" ")));
    m_pRecursiveCheckBox = new QCheckBox(tr("Unterverzeichnisse einbeziehen"));
    m_pRecursiveCheckBox->setToolTip(BatchToolTip(tr("Checkbox rekursiv")));
    row->addWidget(m_pRecursiveCheckBox);
    layout->addLayout(row);
    connect(m_pRecursiveCheckBox, &QCheckBox::clicked, this, &OrvBatchWindow::recursiveClicked);

    top->addWidget(m_pSourceGroupBox);
}

void OrvBatchWindow::BuildOutputGroup(QHBoxLayout *top)
{
    m_pOutputGroupBox = new QGroupBox(tr("Ausgabedaten"));
    auto *layout = new QVBoxLayout(m_pOutputGroupBox);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(0);

    QHBoxLayout *row = LeftRow();
    row->addWidget(FirstColumnLabel(tr("Zielordner:")));
    m_pTargetLineEdit = new GUI::QLineEditExt;
    m_pTargetLineEdit->setFixedWidth(kFieldWidth);
    row->addWidget(m_pTargetLineEdit);
    row->addSpacing(8);
    m_pTargetButton = new QPushButton(QStringLiteral("..."));
    m_pTargetButton->setToolTip(BatchToolTip(tr("Tooltip Ausgabepfad auswählen")));
    m_pTargetButton->setFixedSize(64, 24);
    row->addWidget(m_pTargetButton);
    layout->addLayout(row);
    // Unlike the source field, this one has no typing delay: pathChanged runs at every change of
    // the text.
    connect(m_pTargetLineEdit, &QLineEdit::textChanged, this, &OrvBatchWindow::pathChanged);
    connect(m_pTargetButton, &QPushButton::clicked, this, &OrvBatchWindow::selectTarget);

    row = LeftRow();
    m_pFormatLabel = FirstColumnLabel(tr("Zielformat:"));
    row->addWidget(m_pFormatLabel);
    m_pFormatComboBox = new GUI::CComboBox;
    m_pFormatComboBox->setToolTip(BatchToolTip(tr("Speicherformat wählen")));
    m_pFormatComboBox->setFixedWidth(kFieldWidth);
    row->addWidget(m_pFormatComboBox);
    layout->addLayout(row);

    row = LeftRow();
    m_pResortOnlyIndentLabel = FirstColumnLabel(QStringLiteral(" "));
    // The hide() calls in this group are needed because a child that was not hidden explicitly is
    // shown together with its window. SetResortOptionsVisible later shows or hides the mask,
    // delete and subfolder rows, their blank indent labels included, so that no gap is left; this
    // check box and its indent are not among the widgets it switches.
    m_pResortOnlyIndentLabel->hide();
    row->addWidget(m_pResortOnlyIndentLabel);
    m_pResortOnlyCheckBox = new QCheckBox(tr("Dateien auf Festplatte umsortieren"));
    m_pResortOnlyCheckBox->setToolTip(BatchToolTip(tr("tooltip Dateien auf Festplatte umsortieren")));
    m_pResortOnlyCheckBox->hide();
    row->addWidget(m_pResortOnlyCheckBox, 0, Qt::AlignHCenter);
    layout->addLayout(row);

    row = LeftRow();
    m_pResortMaskLabel = FirstColumnLabel(tr("Namensmaske:"));
    m_pResortMaskLabel->hide();
    row->addWidget(m_pResortMaskLabel);
    m_pResortMaskLineEdit = new GUI::QLineEditExt;
    m_pResortMaskLineEdit->setToolTip(BatchToolTip(tr("tooltip Namensmaske LineEdit")));
    m_pResortMaskLineEdit->setFixedWidth(kFieldWidth);
    m_pResortMaskLineEdit->hide();
    row->addWidget(m_pResortMaskLineEdit);
    m_pResortMaskResetButton = new QPushButton(GUI::ThemeIcon(QStringLiteral("BatchMaskReset")), QString());
    m_pResortMaskResetButton->setFlat(true);
    m_pResortMaskResetButton->setToolTip(BatchToolTip(tr("Tooltip RenameMask Reset Button")));
    m_pResortMaskResetButton->setFixedSize(18, 18);
    row->addWidget(m_pResortMaskResetButton);
    m_pResortMaskDefaultButton = new QPushButton(GUI::ThemeIcon(QStringLiteral("BatchMaskDefault")), QString());
    m_pResortMaskDefaultButton->setFlat(true);
    m_pResortMaskDefaultButton->setToolTip(BatchToolTip(tr("Tooltip RenameMask Default Button")));
    m_pResortMaskDefaultButton->setFixedSize(18, 18);
    row->addWidget(m_pResortMaskDefaultButton);
    layout->addLayout(row);

    row = LeftRow();
    m_pDeleteOriginalsIndentLabel = FirstColumnLabel(QStringLiteral(" "));
    m_pDeleteOriginalsIndentLabel->hide();
    row->addWidget(m_pDeleteOriginalsIndentLabel);
    m_pDeleteOriginalsCheckBox = new QCheckBox(tr("Originaldateien löschen"));
    m_pDeleteOriginalsCheckBox->setToolTip(BatchToolTip(tr("tooltip Originaldateien löschen")));
    m_pDeleteOriginalsCheckBox->hide();
    row->addWidget(m_pDeleteOriginalsCheckBox, 0, Qt::AlignHCenter);
    layout->addLayout(row);

    row = LeftRow();
    m_pSubfolderIndentLabel = FirstColumnLabel(QStringLiteral(" "));
    m_pSubfolderIndentLabel->hide();
    row->addWidget(m_pSubfolderIndentLabel);
    m_pSubfolderPerSeriesCheckBox = new QCheckBox(tr("Unterverzeichnis pro Sequenz anlegen"));
    m_pSubfolderPerSeriesCheckBox->setToolTip(BatchToolTip(tr("tooltip Unterverzeichnis anlegen")));
    // A subfolder for each series is the default. The box is checked while still hidden, so the
    // setting holds even before the user has seen it.
    m_pSubfolderPerSeriesCheckBox->setChecked(true);
    m_pSubfolderPerSeriesCheckBox->hide();
    row->addWidget(m_pSubfolderPerSeriesCheckBox, 0, Qt::AlignHCenter);
    layout->addLayout(row);

    top->addWidget(m_pOutputGroupBox);
}

void OrvBatchWindow::BuildFilterGroup(QVBoxLayout *column)
{
    m_pFilterGroupBox = new QGroupBox(tr("Dateifilter"));
    auto *layout = new QVBoxLayout(m_pFilterGroupBox);
    QHBoxLayout *row = LeftRow();
    row->addWidget(FirstColumnLabel(tr("Dateityp:")));
    m_pExtensionComboBox = new GUI::CComboBox;
    m_pExtensionComboBox->setToolTip(BatchToolTip(tr("tooltip Dateiextension Filter wählen")));
    // The numbers are the bits of BatchScan::EFamily and must stay in step with it: 8 is eRAW, and
    // 63 is eALL, the sum 1 + 2 + 4 + 8 + 16 + 32. The family eOTHER (32) has no item of its own,
    // so a .bmp or .psd file shows up under the first item alone.
    m_pExtensionComboBox->addItem(tr("alle Bilder"), 63);
    m_pExtensionComboBox->addItem(tr("Kamera RAW"), 8);
    m_pExtensionComboBox->addItem(tr("Jpeg"), 1);
    m_pExtensionComboBox->addItem(tr("Tif"), 2);
    m_pExtensionComboBox->addItem(tr("Png"), 16);
    m_pExtensionComboBox->addItem(tr("HDR-Formate"), 4);
    m_pExtensionComboBox->setFixedSize(kFieldWidth, 22);
    row->addWidget(m_pExtensionComboBox);
    auto *gap = new QLabel;
    gap->setFixedWidth(97);
    row->addWidget(gap);
    row->addWidget(FirstColumnLabel(tr("Textfilter:")));
    m_pTextFilterLineEdit = new GUI::QLineEditExt;
    m_pTextFilterLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_pTextFilterLineEdit->setToolTip(BatchToolTip(tr("tooltip Textfilter eingeben")));
    m_pTextFilterLineEdit->setFixedSize(kFieldWidth, 22);
    // The last filter text is put in before the signals are connected, so restoring it does not
    // count as an edit.
    m_pTextFilterLineEdit->setText(m_strLastFilterText);
    row->addWidget(m_pTextFilterLineEdit);
    m_pResetFilterButton = new QPushButton(GUI::ThemeIcon(QStringLiteral("ResetTextFilter")), QString());
    m_pResetFilterButton->setToolTip(BatchToolTip(tr("Tooltip Textfilter zurücksetzen")));
    m_pResetFilterButton->setFixedSize(22, 22);
    row->addWidget(m_pResetFilterButton);
    layout->addLayout(row);
    connect(m_pExtensionComboBox, &QComboBox::currentIndexChanged, this, &OrvBatchWindow::extensionSelected);
    connect(m_pTextFilterLineEdit, &GUI::QLineEditExt::SigEditingFinished, this, &OrvBatchWindow::filterTextChanged);
    connect(m_pResetFilterButton, &QPushButton::clicked, this, &OrvBatchWindow::resetFilterClicked);
    column->addWidget(m_pFilterGroupBox);
}

void OrvBatchWindow::BuildProcessingGroup(QVBoxLayout *column)
{
    m_pProcessingGroupBox = new QGroupBox(tr("Verarbeitung"));
    auto *layout = new QVBoxLayout(m_pProcessingGroupBox);

    auto *first = new QHBoxLayout;
    auto *partA = LeftRow();
    m_pOperatorComboBox = new GUI::CComboBox;
    m_pOperatorComboBox->setMaxVisibleItems(15);
    m_pOperatorComboBox->setToolTip(BatchToolTip(tr("Batch HDR Preset")));
    if (m_pOperatorDock && m_pOperatorDock->PresetComboBox()) {
        const QComboBox *operators = m_pOperatorDock->PresetComboBox();
        // The names are copied in the dock's order, so an index means the same operator in both
        // boxes. This holds for the state at construction: an operator added to the dock later
        // does not appear here by itself. Without a dock the box stays empty.
        for (int i = 0; i < operators->count(); ++i)
            m_pOperatorComboBox->addItem(operators->itemText(i));
    }
    m_pOperatorComboBox->setFixedWidth(kFieldWidth);
    m_pOperatorComboBox->hide();
    partA->addWidget(m_pOperatorComboBox);
    m_pPanoramaCheckBox = new QCheckBox(tr("360 Grad Panorama mode"));
    m_pPanoramaCheckBox->setToolTip(BatchToolTip(tr("tooltip 360 Grad Panorama mode")));
    m_pPanoramaCheckBox->hide();
    partA->addWidget(m_pPanoramaCheckBox);
    partA->addWidget(FirstColumnLabel(tr("Bildschärfe:")));
    m_pSharpenComboBox = new GUI::CComboBox;
    m_pSharpenComboBox->setMaxVisibleItems(30);
    m_pSharpenComboBox->setFixedWidth(kFieldWidth);
    // The post-processing dock's presets from its second row on (its first
    // is the user's own values), each item with its preset number.
    if (const OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget) {
        const OrvPostProcessingDockWidget::SSharpenPresetList presets = dock->SharpenPresetList();
        m_pSharpenComboBox->setToolTip(presets.toolTip);
        // A negative preset number stands for a separator line, which takes up an index of its
        // own. If the rows after the first are preset 4, a separator and preset 7, the box holds 4
        // at index 0, the separator at 1 and 7 at 2. The preset must therefore be read from the
        // item data, never from the index.
        for (int i = 1; i < presets.rows.size(); ++i) {
            if (presets.rows[i].preset < 0)
                m_pSharpenComboBox->insertSeparator(m_pSharpenComboBox->count());
            else
                m_pSharpenComboBox->addItem(presets.rows[i].text, presets.rows[i].preset);
        }
    }
    partA->addWidget(m_pSharpenComboBox);
    first->addLayout(partA);
    first->addSpacing(18);

    auto *partB = LeftRow();
    m_pPresetLabel = FirstColumnLabel(tr("PP Voreinstellung Acutix:"));
    m_pPresetLabel->hide();
    partB->addWidget(m_pPresetLabel);
    m_pPresetComboBox = new GUI::CComboBox;
    m_pPresetComboBox->setMaxVisibleItems(15);
    m_pPresetComboBox->setToolTip(BatchToolTip(tr("Batch PostProcessing Preset")));
    m_pPresetComboBox->setFixedWidth(kFieldWidth);
    m_pPresetComboBox->hide();
    partB->addWidget(m_pPresetComboBox);
    first->addLayout(partB);
    layout->addLayout(first);

    auto *second = LeftRow();
    m_pOptimizerCheckBox = new QCheckBox(tr("automatische Bildoptimierung"));
    m_pOptimizerCheckBox->setToolTip(BatchToolTip(tr("tooltip automatische Bildoptimierung")));
    m_pOptimizerCheckBox->hide();
    second->addWidget(m_pOptimizerCheckBox);
    layout->addLayout(second);
    layout->addSpacing(8);

    // The connects come after the boxes are filled, so that filling them does not set off the
    // slots. The preset box is still empty at this point: whoever fills it later has to expect
    // calls to presetSelected.
    connect(m_pOperatorComboBox, &QComboBox::currentIndexChanged, this, &OrvBatchWindow::operatorSelected);
    connect(m_pPanoramaCheckBox, &QCheckBox::clicked, this, &OrvBatchWindow::panoramaModeClicked);
    connect(m_pSharpenComboBox, &QComboBox::currentIndexChanged, this, &OrvBatchWindow::sharpenSelected);
    connect(m_pPresetComboBox, &QComboBox::currentIndexChanged, this, &OrvBatchWindow::presetSelected);
    connect(m_pOptimizerCheckBox, &QCheckBox::clicked, this, &OrvBatchWindow::optimizerModeClicked);
    column->addWidget(m_pProcessingGroupBox);
}

void OrvBatchWindow::BuildSeriesGroup(QVBoxLayout *column)
{
    m_pSeriesGroupBox = new QGroupBox(m_strSeriesTitle);
    m_pSeriesGroupBox->setToolTip(BatchToolTip(tr("Batch Einzelbildbereich")));
    auto *layout = new QVBoxLayout(m_pSeriesGroupBox);
    m_pSeriesScrollArea = new QScrollArea;
    m_pSeriesScrollArea->setAlignment(Qt::AlignTop);
    m_pSeriesScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pSeriesScrollArea->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pSeriesScrollArea->setMinimumWidth(802);
    // The area's height is fixed once, when the window is built: a screen of 900 pixels or more in
    // height gives 405, one of 899 gives 165. Without a screen the height counts as 0 and the
    // small area is used.
    const QScreen *current = screen();
    const int screenHeight = current ? current->geometry().height() : 0;
    m_pSeriesScrollArea->setFixedHeight(screenHeight > 899 ? 405 : 165);
    m_pSeriesWidget = new QWidget;
    m_pSeriesWidget->setContentsMargins(-6, 5, 11, 5);
    m_pSeriesLayout = new QVBoxLayout(m_pSeriesWidget);
    m_pSeriesLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area does not resize its widget, as widgetResizable is off by default. This
    // constraint makes the widget follow its layout's size instead, so it grows and shrinks with
    // the rows and the scroll bar keeps up.
    m_pSeriesLayout->setSizeConstraint(QLayout::SetFixedSize);
    // The row added first stands at the bottom and later ones go above it, so a layout index
    // counts from the bottom up.
    m_pSeriesLayout->setDirection(QBoxLayout::BottomToTop);
    m_pSeriesScrollArea->setWidget(m_pSeriesWidget);
    // The window's eventFilter sees the events of this inner widget before the widget does.
    m_pSeriesWidget->installEventFilter(this);
    layout->addWidget(m_pSeriesScrollArea);
    column->addWidget(m_pSeriesGroupBox);
}

void OrvBatchWindow::BuildButtonRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    m_pDefaultButton = new QPushButton(GUI::ThemeIcon(QStringLiteral("SetDefault")), QString());
    m_pDefaultButton->setToolTip(BatchToolTip(tr("Stapelverarbeitung auf Standardwerte zurücksetzen")));
    m_pDefaultButton->setFixedSize(34, 34);
    row->addWidget(m_pDefaultButton, 0, Qt::AlignLeft | Qt::AlignBottom);
    row->addStretch();
    m_pCancelButton = new QPushButton(tr("Abbrechen"));
    m_pCancelButton->setToolTip(BatchToolTip(tr("Stapelverarbeitung Abbrechen")));
    m_pCancelButton->setFixedSize(106, 34);
    row->addWidget(m_pCancelButton);
    row->addSpacing(12);
    m_pStartButton = new QPushButton(tr("Starten"));
    m_pStartButton->setToolTip(BatchToolTip(tr("Stapelverarbeitung starten")));
    m_pStartButton->setFixedSize(106, 34);
    row->addWidget(m_pStartButton);
    m_pCloseBrowserButton = new QPushButton(tr("Batchbutton Beenden"));
    m_pCloseBrowserButton->setToolTip(BatchToolTip(tr("Browser beenden")));
    m_pCloseBrowserButton->setFixedSize(106, 34);
    m_pCloseBrowserButton->hide();
    row->addWidget(m_pCloseBrowserButton, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(row);
    connect(m_pDefaultButton, &QPushButton::clicked, this, &OrvBatchWindow::defaultClicked);
    connect(m_pCancelButton, &QPushButton::clicked, this, &OrvBatchWindow::cancelClicked);
    connect(m_pStartButton, &QPushButton::clicked, this, &OrvBatchWindow::startClicked);
    // These controls were made in BuildOutputGroup, which must have run by now: connect needs
    // valid senders.
    connect(m_pResortOnlyCheckBox, &QCheckBox::clicked, this, &OrvBatchWindow::resortOnlyClicked);
    connect(m_pResortMaskLineEdit, &QLineEdit::textChanged, this, &OrvBatchWindow::resortMaskLineEditTextChanged);
    connect(m_pResortMaskResetButton, &QPushButton::clicked, this, &OrvBatchWindow::resortMaskResetButtonClicked);
    connect(m_pResortMaskDefaultButton, &QPushButton::clicked, this,
            &OrvBatchWindow::resortMaskDefaultButtonClicked);
    // Both this button and the cancel button lead to cancelClicked, so a change to that slot
    // affects the two of them.
    connect(m_pCloseBrowserButton, &QPushButton::clicked, this, &OrvBatchWindow::cancelClicked);
}

void OrvBatchWindow::FillFormatComboBox()
{
    struct SFormat
    {
        const char *text;
        const char *extension;
    };
    // The tables are built once, so they hold the untranslated texts: QT_TR_NOOP marks them for
    // the translation tools and tr() looks them up at each fill. The extension in the item data
    // also carries the bit depth: ".tif" is 8-bit, ".tiff" 16-bit and ".tif32" 32-bit. The
    // spellings are therefore not interchangeable.
    static const SFormat kLdr[] = {{QT_TR_NOOP("TIF 8-Bit (*.tif)"), ".tif"},
                                   {QT_TR_NOOP("Jpeg 8-Bit (*.jpg)"), ".jpg"},
                                   {QT_TR_NOOP("TIFF 16-Bit (*.tiff)"), ".tiff"},
                                   {QT_TR_NOOP("PNG 16-Bit (*.png)"), ".png"},
                                   {QT_TR_NOOP("Jpeg 16-Bit (*.jp2)"), ".jp2"}};
    static const SFormat kHdr[] = {{QT_TR_NOOP("Radiance RGBE (*.hdr)"), ".hdr"},
                                   {QT_TR_NOOP("Open EXR (*.exr)"), ".exr"},
                                   {QT_TR_NOOP("TIFF 32-Bit (*.tif32)"), ".tif32"},
                                   {QT_TR_NOOP("Portable Floatmap 32-Bit (*.pfm)"), ".pfm"}};
    m_pFormatComboBox->clear();
    // Mode 0 offers the 8-bit and 16-bit formats, any other mode the 32-bit ones. The old items
    // are cleared first, and the first format of the new list becomes the current one, so an
    // earlier choice is lost with each fill.
    if (m_iHDRMode == 0) {
        for (const SFormat &format : kLdr)
            m_pFormatComboBox->addItem(tr(format.text), QString::fromLatin1(format.extension));
    } else {
        for (const SFormat &format : kHdr)
            m_pFormatComboBox->addItem(tr(format.text), QString::fromLatin1(format.extension));
    }
    m_pFormatComboBox->setCurrentIndex(0);
}

void OrvBatchWindow::setHDRMode(int mode)
{
    m_iHDRMode = mode;
    // The preset label and box are hidden whatever the mode. The rename-only rows do not depend on
    // the mode either; they are set again from their check box.
    m_pPresetLabel->hide();
    m_pPresetComboBox->hide();
    SetResortOptionsVisible();
}

void OrvBatchWindow::SetResortOptionsVisible()
{
    // Rows 4 to 6 of the output group belong to the rename-only mode, row 2
    // to the computed output.
    const bool resort = m_pResortOnlyCheckBox->isChecked();
    // The casts give the braced list one element type; a range-for cannot deduce it from mixed
    // widget pointers. A new control of the rename-only mode has to be added here, or it keeps the
    // visibility it was built with.
    for (QWidget *widget : {static_cast<QWidget *>(m_pResortMaskLabel), static_cast<QWidget *>(m_pResortMaskLineEdit),
                            static_cast<QWidget *>(m_pResortMaskResetButton),
                            static_cast<QWidget *>(m_pResortMaskDefaultButton),
                            static_cast<QWidget *>(m_pDeleteOriginalsIndentLabel),
                            static_cast<QWidget *>(m_pDeleteOriginalsCheckBox),
                            static_cast<QWidget *>(m_pSubfolderIndentLabel),
                            static_cast<QWidget *>(m_pSubfolderPerSeriesCheckBox)})
        widget->setVisible(resort);
    m_pFormatLabel->setVisible(!resort);
    m_pFormatComboBox->setVisible(!resort);
}

void OrvBatchWindow::SetStatus(const QString &text, const QString &listFormat, const QStringList &list)
{
    if (list.isEmpty()) {
        m_strStatusText = text;
        m_pStatusLabel->setToolTip(QString());
    } else {
        // With the format "Nicht geladen: %1" and the files a.jpg and b.jpg, the label's second
        // line reads "Nicht geladen: a.jpg; b.jpg", while the tooltip puts each name on a line of
        // its own. arg is called once per text, so a "%1" or "%2" inside a file name stays as it
        // is. An empty list also removes the tooltip of the message before.
        m_strStatusText = text + QLatin1Char('\n') + listFormat.arg(list.join(QStringLiteral("; ")));
        // File names are text, whatever they hold: the tooltip's lines are
        // escaped and kept unbroken.
        const QString whole = text + QLatin1Char('\n') + listFormat.arg(QLatin1Char('\n') + list.join(QLatin1Char('\n')));
        // Escaping comes before the line breaks are put in; the other way round, the "<br>" tags
        // would be escaped too and appear as text.
        m_pStatusLabel->setToolTip(QStringLiteral("<p style=\"white-space:pre\">") +
                                   whole.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                                   QStringLiteral("</p>"));
    }
    ShowElidedStatus();
}

void OrvBatchWindow::ShowElidedStatus()
{
    // The window has a fixed size made from its contents: a line as long as
    // its text would widen it past the screen.
    const int width = m_pStatusLabel->contentsRect().width();
    // Before the first layout the label may have no width, and eliding to 0 would lose the text.
    // The whole text is set then, and the label's resize event calls this again once there is a
    // width.
    if (width <= 0) {
        m_pStatusLabel->setText(m_strStatusText);
        return;
    }
    const QFontMetrics metrics = m_pStatusLabel->fontMetrics();
    // Each line is elided for itself, so a long first line does not swallow the list of files
    // below it. The cut lines go to the label while m_strStatusText stays whole, which lets a
    // wider label show more of the text again.
    QStringList lines = m_strStatusText.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    m_pStatusLabel->setText(lines.join(QLatin1Char('\n')));
}

void OrvBatchWindow::ShowStatusWithSkippedFiles(const QString &text)
{
    // When no file was skipped the list is empty, and SetStatus then shows the text alone, without
    // the second line.
    SetStatus(text, tr("Nicht geladen: %1"), m_listSkippedFiles);
}
