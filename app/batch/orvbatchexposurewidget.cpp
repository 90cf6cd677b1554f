/*
 * Shows one batch row and turns hovering, double clicks and menu choices into previews, signals
 * and calls on the row object. Adding or removing a picture ends in a refresh, which refills the
 * thumbnails, fuses the series with the operator dock's current values and sets the title. The
 * post-processed preview comes separately from CalculatePreview. For a full-size run, the docks'
 * state is first packed by TakeChoices and then handed to the row object. Hover and menu state
 * lives in statics of OrvBatchWindow, shared by the rows, so the hover slots and the menu handler
 * have to keep it consistent.
 */
#include "app/batch/orvbatchexposurewidget.h"

#include "app/batch/orvbatchwindow.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "model/postprocessing.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

namespace {

QString RowToolTip(const QString &text)
{
    return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>");
}

// The STYLE_ codes are replaced by GUI::ReplaceStyleSheetCodes; %1 to %3 take the red, green and
// blue of the background.
const char kThumbnailStyle[] =
    "QLabel { border: 2px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS; background: rgb(%1, %2, %3); "
    "} QLabel:hover { border-color: #STYLE_MAINCOLOR+1;  background: #STYLE_MAINCOLOR-2; } QLabel:disabled { "
    "border-color: #STYLE_BORDERCOLOR+3; }";
const char kPreviewStyle[] =
    "QLabel { border: 1px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS; background: #STYLE_BACKGROUND; "
    "} QLabel:hover { border-color: #STYLE_MAINCOLOR+1; background: #STYLE_MAINCOLOR-2; }";

// Holds the one runner shared by all rows. The static inside the function is built on first use,
// and an empty runner means that the real menu is shown.
OrvBatchExposureWidget::MenuRunner &MenuRunnerSlot()
{
    static OrvBatchExposureWidget::MenuRunner runner;
    return runner;
}

} // namespace

_OrvExposureLabel::_OrvExposureLabel(QWidget *parent, Qt::WindowFlags flags) : OrvExposureLabel(parent, flags) {}

// The base class is not called, so scaledContents has no effect on what is drawn here. In a 44 x
// 34 label a 300 x 200 picture must fit 42 x 32: it becomes 42 x 28 and is drawn at (1, 3).
void _OrvExposureLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    const QPixmap scaled =
        picture.scaled(width() - 2, height() - 2, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPainter painter(this);
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

OrvPreviewLabel::OrvPreviewLabel(QWidget *parent, Qt::WindowFlags flags) : _OrvExposureLabel(parent, flags) {}

void OrvPreviewLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit SigDoubleClicked();
    _OrvExposureLabel::mouseDoubleClickEvent(event);
}

// The runner applies to all rows and stays set until it is replaced, so a test has to pass an
// empty one to get the real menu back.
void OrvBatchExposureWidget::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

// The row starts without a parent; whoever creates it has to put it in a layout or delete it.
// Labels and actions are children of the row and go with it, while the docks are plain pointers it
// does not own.
OrvBatchExposureWidget::OrvBatchExposureWidget(int windowMode, OrvOperatorDockWidget *operatorDock,
                                               OrvPresetsDockWidget *presetsDock)
    : QGroupBox(nullptr), m_iWindowMode(windowMode), m_pOperatorDock(operatorDock), m_pPresetsDock(presetsDock)
{
    // Unchecking a checkable group box disables its children, which is what brings up the disabled
    // look in the thumbnail style.
    setCheckable(windowMode == 0);
    if (windowMode == 0)
        setChecked(true);
    setToolTip(RowToolTip(windowMode == 0 ? tr("gefundene Belichtungsreihe acutix")
                                          : tr("gefundene Belichtungsreihe acutix Browser")));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *thumbnails = new QHBoxLayout;
    thumbnails->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    thumbnails->setSpacing(-2);
    // The labels are made once and reused. Label i stands for picture i of the series, and the
    // lookups and the removal below depend on that order.
    for (int i = 0; i < kThumbnails; ++i) {
        auto *label = new _OrvExposureLabel(this);
        label->setScaledContents(true);
        label->setFixedSize(44, 34);
        label->setLineWidth(0);
        label->m_bSelectable = false;
        // The hover slots find the label through sender(), so one pair of slots serves the
        // thumbnails and the preview alike.
        connect(label, &OrvExposureLabel::entered, this, &OrvBatchExposureWidget::labelEntered, Qt::DirectConnection);
        connect(label, &OrvExposureLabel::left, this, &OrvBatchExposureWidget::labelLeft, Qt::DirectConnection);
        thumbnails->addWidget(label);
        m_apExposureLabels[size_t(i)] = label;
    }
    column->addLayout(thumbnails);
    layout->addLayout(column);
    layout->addSpacing(81);

    m_pPreviewLabel = new OrvPreviewLabel(this);
    m_pPreviewLabel->setFixedSize(84, 68);
    m_pPreviewLabel->m_bSelectable = false;
    m_pPreviewLabel->setStyleSheet(GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kPreviewStyle)));
    connect(m_pPreviewLabel, &OrvExposureLabel::entered, this, &OrvBatchExposureWidget::labelEntered);
    connect(m_pPreviewLabel, &OrvExposureLabel::left, this, &OrvBatchExposureWidget::labelLeft);
    connect(m_pPreviewLabel, &OrvPreviewLabel::SigDoubleClicked, this, &OrvBatchExposureWidget::OnPreviewDoubleClicked);
    layout->addWidget(m_pPreviewLabel);

    // The actions all lead to contextMenuClicked, which tells them apart by sender(); a new entry
    // therefore needs a branch there too.
    auto action = [this](const char *icon, const QString &text) {
        auto *a = new QAction(GUI::ThemeIcon(QString::fromLatin1(icon)), text, this);
        connect(a, &QAction::triggered, this, &OrvBatchExposureWidget::contextMenuClicked);
        return a;
    };
    m_pActionOpenAsProject = action("BatchSeriesLoad", tr("Als Projekt öffnen"));
    m_pActionDeactivate = action("BatchSeriesDeactivate", tr("Bild deaktivieren"));
    m_pActionRemoveSeries = action("BatchSeriesDelete", tr("Bild entfernen"));
    m_pActionNewSeries = action("BatchSeriesNew", tr("Bild in neue Reihe verschieben"));
    m_pActionCut = action("BatchImageCut", tr("Bild ausschneiden"));
    m_pActionPaste = action("BatchImagePaste", tr("Bild einfügen"));
    m_pActionRemoveImage = action("BatchImageDelete", tr("Bild entfernen"));

    // A series of the row's own: not the document, no project participant.
    m_pRow = std::make_shared<CBatchRow>();
    // Needs m_pRow, because Series() goes through it. With no pictures yet, the refresh returns
    // before any fusion.
    RefreshExposureSeries(false);
}

OrvBatchExposureWidget::~OrvBatchExposureWidget()
{
    // A run may still share the row object, so releasing m_pRow alone need not end the series.
    DeleteExposureSeries();
}

// An accepted picture triggers a full refresh including the fusion, so adding five pictures one by
// one fuses five times. After a refusal the display is left as it was.
bool OrvBatchExposureWidget::AddExposureBatch(CExposureBatch *exposure)
{
    if (!m_pRow->AddExposure(exposure))
        return false;
    RefreshExposureSeries(false);
    return true;
}

// Turns the label into a picture index, which works because both share one order. A label without
// a picture, or the preview label, gives null and changes nothing.
CExposure *OrvBatchExposureWidget::RemoveExposureBatch(OrvExposureLabel *label, bool deletePicture)
{
    const qsizetype count = m_pRow->PictureCount();
    for (qsizetype i = 0; i < count && i < kThumbnails; ++i) {
        if (m_apExposureLabels[size_t(i)] != label)
            continue;
        CExposure *exposure = m_pRow->RemoveExposure(i, deletePicture);
        RefreshExposureSeries(false);
        return exposure;
    }
    return nullptr;
}

void OrvBatchExposureWidget::DeleteExposureSeries()
{
    m_pRow->DeleteSeries();
}

// Brings the row's display in line with its series: thumbnails first, then the fusion, then the
// preview and the title. The argument is ignored.
void OrvBatchExposureWidget::RefreshExposureSeries(bool)
{
    for (int i = 0; i < 3; ++i) {
        _OrvExposureLabel *label = m_apExposureLabels[size_t(i)];
        label->setStyleSheet(QString());
        label->clear();
        label->setLineWidth(0);
        label->setVisible(i < 2);
    }
    CExposureSeries *series = Series();
    if (!series)
        return;
    // The fill gives rgb(46, 46, 46). The text is the same for the whole row, so it is built once
    // ahead of the loop.
    const QString style = GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kThumbnailStyle).arg(46).arg(46).arg(46));
    const qsizetype count = series->m_vecExposures.size();
    // Pictures beyond the fifteenth stay in the series but get no thumbnail. A null entry still
    // uses up its place, so label and picture indices stay equal.
    for (qsizetype j = 0; j < count && j < kThumbnails; ++j) {
        const CExposure *exposure = series->m_vecExposures.at(j);
        _OrvExposureLabel *label = m_apExposureLabels[size_t(j)];
        if (exposure) {
            const QImage picture = exposure->CreatePicture(exposure->m_iPreviewWidth, exposure->m_iPreviewHeight);
            label->setPixmap(QPixmap::fromImage(picture));
        }
        label->setStyleSheet(style);
        label->setLineWidth(2);
        label->show();
    }
    if (count == 0)
        return;
    // Has to come before the preview buffer is looked at. The picture set here is fused but not
    // post-processed; CalculatePreview replaces it later.
    CalculateHDR();
    if (series->m_pusPreviewBuffer) {
        const QImage picture = series->CreatePicture(series->m_iPreviewWidth, series->m_iPreviewHeight);
        if (!picture.isNull())
            m_pPreviewLabel->setPixmap(QPixmap::fromImage(picture));
    }
    GenerateFileName();
}

// Builds the row title from the first picture's name, with the last dot turned into an underscore:
// "IMG_01.CR2" gives "IMG_01_CR2" and "a.b.jpg" gives "a.b_jpg". TakeChoices passes this title on
// to the run.
void OrvBatchExposureWidget::GenerateFileName()
{
    const CExposureSeries *series = Series();
    if (!series || series->m_vecExposures.isEmpty() || !series->m_vecExposures.first())
        return;
    // Kept as text throughout: names with umlauts stay as they are.
    const QString name = series->m_vecExposures.first()->m_sFileName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    setTitle(base + QLatin1Char('_') + extension);
}

// Accepts the preview label and the thumbnails that currently stand for a picture; unused
// thumbnails and foreign labels give null, which the hover slots take as nothing to do.
OrvExposureLabel *OrvBatchExposureWidget::FindExposureLabel(OrvExposureLabel *label) const
{
    if (!label)
        return nullptr;
    if (label == m_pPreviewLabel)
        return m_pPreviewLabel;
    const qsizetype used = m_pRow->PictureCount();
    for (qsizetype i = 0; i < used && i < kThumbnails; ++i)
        if (m_apExposureLabels[size_t(i)] == label)
            return m_apExposureLabels[size_t(i)];
    return nullptr;
}

bool OrvBatchExposureWidget::ExposureLabelIsChecked(int i) const
{
    if (i < 0 || i >= kThumbnails)
        return false;
    return m_apExposureLabels[size_t(i)]->m_bChecked;
}

float OrvBatchExposureWidget::CalculateMatch(CExposureBatch *exposure)
{
    return m_pRow->CalculateMatch(exposure);
}

// Without an operator dock the series keeps the operator and values it has. The values are written
// through a pointer to the first element of the parameter table, so its layout must match what the
// dock writes.
void OrvBatchExposureWidget::TakeOperator(CExposureSeries *series) const
{
    if (!series || !m_pOperatorDock)
        return;
    series->m_strKernelName = m_pOperatorDock->GetKernelName();
    m_pOperatorDock->GetParameterValues(&series->m_fParameters[0][0]);
}

// Reads the dock live, so it belongs on the GUI thread. A full-size run works from the snapshot in
// TakeChoices instead.
void OrvBatchExposureWidget::CalculateHDR()
{
    CExposureSeries *series = Series();
    if (!series)
        return;
    TakeOperator(series);
    series->HDR(false, true);
}

// The preset index is a static of the window, so the rows use the same selected preset. With no
// dock, tile or settings behind it, nothing is calculated.
void OrvBatchExposureWidget::CalculatePP()
{
    if (!Series() || !m_pPresetsDock)
        return;
    const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(OrvBatchWindow::s_uiCurrentPPPresetIdx);
    if (!tile || !tile->m_pPostProcessing)
        return;
    m_pRow->RunPostProcessing(*tile->m_pPostProcessing, COptions::getInstance()->m_bUsePreviewBuffers);
}

void OrvBatchExposureWidget::CalculatePreview(bool withFusion)
{
    // A row taken out of the batch (hidden on purpose) keeps its picture.
    if (m_pRow->PictureCount() == 0 || (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)))
        return;
    // Without fusion the last fused result is used again, which is enough when just the preset has
    // changed.
    if (withFusion)
        CalculateHDR();
    CalculatePP();
    // This static call names no row, so CalculatePP of this row has to come directly before it.
    const QImage picture = CPostProcessing::CreatePicture(false, COptions::getInstance()->m_bUsePreviewBuffers);
    if (!picture.isNull())
        m_pPreviewLabel->setPixmap(QPixmap::fromImage(picture));
}

void OrvBatchExposureWidget::RememberFilePaths()
{
    m_pRow->RememberFilePaths();
}

// Collects what a run needs so that it does not have to ask the docks again. A missing dock or
// preset leaves its field at the default.
SBatchRowChoices OrvBatchExposureWidget::TakeChoices() const
{
    SBatchRowChoices choices;
    choices.title = title();
    if (m_pOperatorDock) {
        // The snapshot has to be renewed first, or the run would get the values of an earlier
        // refresh.
        m_pOperatorDock->RefreshSnapshot();
        choices.fusion = m_pOperatorDock->Snapshot();
    }
    if (m_pPresetsDock) {
        const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(OrvBatchWindow::s_uiCurrentPPPresetIdx);
        if (tile && tile->m_pPostProcessing) {
            // The run gets its own copy, so later changes to the tile do not reach it. The copy's
            // link to a series is cleared, since the tile's series is not the one this row will
            // process.
            auto copy = std::make_shared<CPostProcessing>(*tile->m_pPostProcessing);
            copy->SetAccordingExposureSeries(nullptr);
            choices.preset = std::move(copy);
        }
    }
    return choices;
}

unsigned short *OrvBatchExposureWidget::CalculateResult(const SBatchRowChoices &choices, QString *failure)
{
    return m_pRow->CalculateResult(choices, failure);
}

FIBITMAP *OrvBatchExposureWidget::Calculate32BitHDR(const SBatchRowChoices &choices)
{
    return m_pRow->Calculate32BitHDR(choices);
}

// Shows the hovered picture in the window's shared preview label, at the picture's own size and
// not the thumbnail's. An open menu freezes the preview, and entering the current label again does
// nothing.
void OrvBatchExposureWidget::labelEntered()
{
    if (!m_bLoaded || OrvBatchWindow::s_bContextMenuOpen || !OrvBatchWindow::s_pPreviewLabel)
        return;
    OrvExposureLabel *label = FindExposureLabel(qobject_cast<OrvExposureLabel *>(sender()));
    if (!label || label == OrvBatchWindow::s_pCurrentExposureLabel)
        return;
    const QPixmap picture = label->pixmap();
    if (picture.isNull())
        return;
    OrvBatchWindow::s_pPreviewLabel->setPixmap(picture);
    OrvBatchWindow::s_pPreviewLabel->setFixedSize(picture.size());
    OrvBatchWindow::s_pCurrentExposureLabel = label;
}

void OrvBatchExposureWidget::labelLeft()
{
    if (!m_bLoaded || OrvBatchWindow::s_bContextMenuOpen || !OrvBatchWindow::s_pPreviewLabel)
        return;
    OrvExposureLabel *label = FindExposureLabel(qobject_cast<OrvExposureLabel *>(sender()));
    // Only the label that owns the shared preview may clear it. If the pointer's entry into B is
    // handled before its exit from A, the late exit of A must not wipe B's picture.
    if (!label || label != OrvBatchWindow::s_pCurrentExposureLabel)
        return;
    OrvBatchWindow::s_pPreviewLabel->clear();
    OrvBatchWindow::s_pPreviewLabel->setFixedSize(1, 1);
    OrvBatchWindow::s_pCurrentExposureLabel = nullptr;
}

void OrvBatchExposureWidget::OnPreviewDoubleClicked()
{
    if (m_bLoaded)
        emit openSeriesAsProject();
}

// Builds the entries from the window mode, the loading state and the thumbnail under the pointer,
// then runs the menu. A null in the list stands for a separator. In browser mode a row that is not
// loaded has no entries.
void OrvBatchExposureWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // With the current label forgotten, the next entry after the menu counts as new, even on the
    // same thumbnail.
    OrvBatchWindow::s_pCurrentExposureLabel = nullptr;
    OrvBatchWindow::s_bContextMenuOpen = true;
    // Opening the menu switches a deactivated row on again. This comes before the choice is
    // carried out, so choosing to deactivate still ends with the row unchecked.
    if (isCheckable())
        setChecked(true);
    QList<QAction *> actions;
    m_pContextLabel = nullptr;
    if (m_bLoaded) {
        const qsizetype used = m_pRow->PictureCount();
        for (qsizetype i = 0; i < used && i < kThumbnails; ++i) {
            _OrvExposureLabel *label = m_apExposureLabels[size_t(i)];
            // The label's geometry is in its parent's coordinates and the event position in the
            // row's, so the position is converted before the test.
            if (label->geometry().contains(label->parentWidget()->mapFrom(this, event->pos()))) {
                m_pContextLabel = label;
                break;
            }
        }
        actions << m_pActionOpenAsProject << nullptr;
        if (m_iWindowMode == 0) {
            actions << m_pActionDeactivate << m_pActionRemoveSeries;
            // The per-picture entries, for the thumbnail under the pointer;
            // a paste needs a picture cut in another row.
            actions << nullptr << m_pActionCut << m_pActionPaste << m_pActionNewSeries << m_pActionRemoveImage;
            const bool onPicture = m_pContextLabel != nullptr;
            m_pActionCut->setEnabled(onPicture);
            m_pActionNewSeries->setEnabled(onPicture);
            m_pActionRemoveImage->setEnabled(onPicture);
            m_pActionPaste->setEnabled(OrvBatchWindow::s_pCurrentlyCutExposureLabel &&
                                       OrvBatchWindow::s_pCurrentlyCutBatchExposure != this);
        }
    } else if (m_iWindowMode == 0) {
        actions << m_pActionDeactivate;
    }
    // Separators are left out, so a runner and LastMenuActions see real actions only.
    m_listLastMenuActions.clear();
    for (QAction *a : std::as_const(actions))
        if (a)
            m_listLastMenuActions << a;
    QAction *chosen = nullptr;
    if (MenuRunnerSlot()) {
        chosen = MenuRunnerSlot()(m_listLastMenuActions);
    } else {
        // The menu does not own the actions, so they survive it and can be offered again next
        // time.
        QMenu menu;
        for (QAction *a : std::as_const(actions)) {
            if (a)
                menu.addAction(a);
            else
                menu.addSeparator();
        }
        menu.exec(event->globalPos());
    }
    OrvBatchWindow::s_bContextMenuOpen = false;
    // Only a runner sets chosen. The real menu triggers the action itself during exec, and a
    // second trigger would carry it out twice.
    if (chosen)
        chosen->trigger();
    // Handled here: the list around the row offers a menu of its own.
    event->accept();
}

// Deactivating is settled in the row itself; the other entries are passed on as signals. The
// picture entries send the label found by the last contextMenuEvent, which disables them when
// there is none.
void OrvBatchExposureWidget::contextMenuClicked()
{
    QObject *action = sender();
    if (action == m_pActionOpenAsProject)
        emit openSeriesAsProject();
    else if (action == m_pActionDeactivate)
        setChecked(false);
    else if (action == m_pActionRemoveSeries)
        emit removeSeries();
    else if (action == m_pActionNewSeries)
        emit createNewSeries(m_pContextLabel);
    else if (action == m_pActionCut)
        emit cutExposure(m_pContextLabel);
    else if (action == m_pActionPaste)
        emit pasteExposure();
    else if (action == m_pActionRemoveImage)
        emit removeExposure(m_pContextLabel);
}
