#include "app/batch/orvbatchexposurewidget.h"

#include "app/batch/orvbatchwindow.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/series/MP_calc_mergef32.h"
#include "model/modelprogress.h"
#include "model/postprocessing.h"

#include <FreeImage.h>

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

#include <cstring>

namespace {

constexpr unsigned int kBatchCategory = 11;

QString RowToolTip(const QString &text)
{
    return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>");
}

const char kThumbnailStyle[] =
    "QLabel { border: 2px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS; background: rgb(%1, %2, %3); "
    "} QLabel:hover { border-color: #STYLE_MAINCOLOR+1;  background: #STYLE_MAINCOLOR-2; } QLabel:disabled { "
    "border-color: #STYLE_BORDERCOLOR+3; }";
const char kPreviewStyle[] =
    "QLabel { border: 1px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS; background: #STYLE_BACKGROUND; "
    "} QLabel:hover { border-color: #STYLE_MAINCOLOR+1; background: #STYLE_MAINCOLOR-2; }";

OrvBatchExposureWidget::MenuRunner &MenuRunnerSlot()
{
    static OrvBatchExposureWidget::MenuRunner runner;
    return runner;
}

} // namespace

_OrvExposureLabel::_OrvExposureLabel(QWidget *parent, Qt::WindowFlags flags) : OrvExposureLabel(parent, flags) {}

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

void OrvBatchExposureWidget::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

OrvBatchExposureWidget::OrvBatchExposureWidget(int windowMode, OrvOperatorDockWidget *operatorDock,
                                               OrvPresetsDockWidget *presetsDock)
    : QGroupBox(nullptr), m_iWindowMode(windowMode), m_pOperatorDock(operatorDock), m_pPresetsDock(presetsDock)
{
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
    for (int i = 0; i < kThumbnails; ++i) {
        auto *label = new _OrvExposureLabel(this);
        label->setScaledContents(true);
        label->setFixedSize(44, 34);
        label->setLineWidth(0);
        label->m_bSelectable = false;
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
    m_pExposureSeries = new CExposureSeries(false);
    RefreshExposureSeries(false);
}

OrvBatchExposureWidget::~OrvBatchExposureWidget()
{
    DeleteExposureSeries();
}

bool OrvBatchExposureWidget::AddExposureBatch(CExposureBatch *exposure)
{
    if (!m_pExposureSeries || !exposure)
        return false;
    const qsizetype before = m_pExposureSeries->m_vecExposures.size();
    m_pExposureSeries->AddExposure(exposure);
    if (m_pExposureSeries->m_vecExposures.size() <= before)
        return false;
    RefreshExposureSeries(false);
    return true;
}

CExposure *OrvBatchExposureWidget::RemoveExposureBatch(OrvExposureLabel *label, bool deletePicture)
{
    if (!m_pExposureSeries)
        return nullptr;
    const qsizetype count = m_pExposureSeries->m_vecExposures.size();
    for (qsizetype i = 0; i < count && i < kThumbnails; ++i) {
        if (m_apExposureLabels[size_t(i)] != label)
            continue;
        CExposure *exposure = m_pExposureSeries->m_vecExposures.at(i);
        m_pExposureSeries->Remove(exposure, deletePicture, true);
        RefreshExposureSeries(false);
        return deletePicture ? nullptr : exposure;
    }
    return nullptr;
}

void OrvBatchExposureWidget::DeleteExposureSeries()
{
    delete m_pExposureSeries;
    m_pExposureSeries = nullptr;
}

void OrvBatchExposureWidget::RefreshExposureSeries(bool)
{
    for (int i = 0; i < 3; ++i) {
        _OrvExposureLabel *label = m_apExposureLabels[size_t(i)];
        label->setStyleSheet(QString());
        label->clear();
        label->setLineWidth(0);
        label->setVisible(i < 2);
    }
    if (!m_pExposureSeries)
        return;
    const QString style = GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kThumbnailStyle).arg(46).arg(46).arg(46));
    const qsizetype count = m_pExposureSeries->m_vecExposures.size();
    for (qsizetype j = 0; j < count && j < kThumbnails; ++j) {
        const CExposure *exposure = m_pExposureSeries->m_vecExposures.at(j);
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
    CalculateHDR();
    if (m_pExposureSeries->m_pusPreviewBuffer) {
        const QImage picture =
            m_pExposureSeries->CreatePicture(m_pExposureSeries->m_iPreviewWidth, m_pExposureSeries->m_iPreviewHeight);
        if (!picture.isNull())
            m_pPreviewLabel->setPixmap(QPixmap::fromImage(picture));
    }
    GenerateFileName();
}

void OrvBatchExposureWidget::GenerateFileName()
{
    if (!m_pExposureSeries || m_pExposureSeries->m_vecExposures.isEmpty() || !m_pExposureSeries->m_vecExposures.first())
        return;
    // Kept as text throughout: names with umlauts stay as they are.
    const QString name = m_pExposureSeries->m_vecExposures.first()->m_sFileName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    setTitle(base + QLatin1Char('_') + extension);
}

OrvExposureLabel *OrvBatchExposureWidget::FindExposureLabel(OrvExposureLabel *label) const
{
    if (!label)
        return nullptr;
    if (label == m_pPreviewLabel)
        return m_pPreviewLabel;
    const qsizetype used = m_pExposureSeries ? m_pExposureSeries->m_vecExposures.size() : 0;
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
    return m_pExposureSeries ? m_pExposureSeries->CalcCongruence(exposure) : 0.0f;
}

void OrvBatchExposureWidget::TakeOperator(CExposureSeries *series) const
{
    if (!series || !m_pOperatorDock)
        return;
    series->m_strKernelName = m_pOperatorDock->GetKernelName();
    m_pOperatorDock->GetParameterValues(&series->m_fParameters[0][0]);
}

void OrvBatchExposureWidget::CalculateHDR()
{
    if (!m_pExposureSeries)
        return;
    TakeOperator(m_pExposureSeries);
    m_pExposureSeries->HDR(false, true);
}

void OrvBatchExposureWidget::CalculatePP()
{
    if (!m_pExposureSeries || !m_pPresetsDock)
        return;
    const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(OrvBatchWindow::s_uiCurrentPPPresetIdx);
    if (!tile || !tile->m_pPostProcessing)
        return;
    RunPostProcessing(*tile->m_pPostProcessing, COptions::getInstance()->m_bUsePreviewBuffers);
}

void OrvBatchExposureWidget::RunPostProcessing(CPostProcessing &preset, bool preview)
{
    CExposureSeries &series = *m_pExposureSeries;
    const QSize size = preview ? QSize(series.m_iPreviewWidth, series.m_iPreviewHeight)
                               : QSize(series.m_iWidth, series.m_iHeight);
    unsigned short *source = preview ? series.m_pusPreviewBuffer : series.m_pusBuffer;
    if (!source || size.width() <= 0 || size.height() <= 0)
        return;
    preset.SetAccordingExposureSeries(&series);
    CPostProcessing::InitBuffer(source, size, size, preview);
    preset.Process(static_cast<unsigned int>(qMax(series.m_iWidth, 0)),
                   static_cast<unsigned int>(qMax(series.m_iHeight, 0)), preview);
    preset.SetAccordingExposureSeries(nullptr);
}

void OrvBatchExposureWidget::CalculatePreview(bool withFusion)
{
    // A row taken out of the batch (hidden on purpose) keeps its picture.
    if (!m_pExposureSeries || m_pExposureSeries->m_vecExposures.isEmpty() ||
        (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)))
        return;
    if (withFusion)
        CalculateHDR();
    CalculatePP();
    const QImage picture = CPostProcessing::CreatePicture(false, COptions::getInstance()->m_bUsePreviewBuffers);
    if (!picture.isNull())
        m_pPreviewLabel->setPixmap(QPixmap::fromImage(picture));
}

void OrvBatchExposureWidget::RememberFilePaths()
{
    m_vecFilePaths.clear();
    if (!m_pExposureSeries)
        return;
    for (const CExposure *exposure : std::as_const(m_pExposureSeries->m_vecExposures)) {
        SExposure entry;
        entry.m_strPath = exposure ? exposure->m_sFilePath : QString();
        m_vecFilePaths.append(entry);
    }
}

SBatchRowChoices OrvBatchExposureWidget::TakeChoices() const
{
    SBatchRowChoices choices;
    choices.title = title();
    if (m_pOperatorDock) {
        m_pOperatorDock->RefreshSnapshot();
        choices.fusion = m_pOperatorDock->Snapshot();
    }
    if (m_pPresetsDock) {
        const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(OrvBatchWindow::s_uiCurrentPPPresetIdx);
        if (tile && tile->m_pPostProcessing) {
            auto copy = std::make_shared<CPostProcessing>(*tile->m_pPostProcessing);
            copy->SetAccordingExposureSeries(nullptr);
            choices.preset = std::move(copy);
        }
    }
    return choices;
}

bool OrvBatchExposureWidget::LoadFullSizeSeries(const SBatchRowChoices &choices)
{
    delete m_pExposureSeries;
    m_pExposureSeries = new CExposureSeries(false);
    m_pExposureSeries->m_strKernelName = choices.fusion.strKernelName;
    std::memcpy(&m_pExposureSeries->m_fParameters[0][0], choices.fusion.afParameters.data(),
                qMin(sizeof m_pExposureSeries->m_fParameters, sizeof choices.fusion.afParameters));
    ModelProgress::AddMessage(kBatchCategory, tr("Bildvorbereitung") + QStringLiteral(": ") + choices.title,
                              ModelProgress::kNormal);
    QVector<SExposure> files = m_vecFilePaths;
    m_pExposureSeries->AddSeries(files);
    if (!m_pExposureSeries->m_vecExposures.isEmpty())
        return true;
    ModelProgress::AddMessage(kBatchCategory, tr("Belichtungsreihe konnte nicht geladen werden."),
                              ModelProgress::kWarning);
    return false;
}

unsigned short *OrvBatchExposureWidget::CalculateResult(const SBatchRowChoices &choices, QString *failure)
{
    if (failure)
        *failure = tr("Belichtungsreihe konnte nicht geladen werden.");
    if (!LoadFullSizeSeries(choices))
        return nullptr;
    ModelProgress::AddMessage(kBatchCategory, tr("Post Processing") + QStringLiteral(": ") + choices.title,
                              ModelProgress::kNormal);
    if (!choices.preset)
        return nullptr;
    // The run's own copy: every row starts from the preset as chosen.
    CPostProcessing preset(*choices.preset);
    RunPostProcessing(preset, false);
    if (!preset.FailedOperator().isEmpty()) {
        const QString reason = tr("Operator fehlgeschlagen: %1").arg(preset.FailedOperator());
        ModelProgress::AddMessage(kBatchCategory, choices.title + QStringLiteral(": ") + reason,
                                  ModelProgress::kError);
        if (failure)
            *failure = reason;
        return nullptr;
    }
    if (failure)
        failure->clear();
    return CPostProcessing::GetBuffer();
}

FIBITMAP *OrvBatchExposureWidget::Calculate32BitHDR(const SBatchRowChoices &choices)
{
    if (!LoadFullSizeSeries(choices))
        return nullptr;
    CExposureSeries &series = *m_pExposureSeries;
    QVector<CExposure *> active;
    for (CExposure *exposure : std::as_const(series.m_vecExposures))
        if (exposure && exposure->m_bActive)
            active.append(exposure);
    // The picture to merge from: the marked master, else the last dark
    // active picture, else the middle one. A series with no active picture
    // has nothing to merge.
    const CExposure *master = nullptr;
    for (const CExposure *exposure : std::as_const(series.m_vecExposures))
        if (exposure && exposure->m_bMaster)
            master = exposure;
    if (!master)
        for (const CExposure *exposure : std::as_const(active))
            if (exposure->m_fAvgLuminance < 0.5f)
                master = exposure;
    if (!master && !active.isEmpty())
        master = active.at(active.size() / 2);
    if (!master || active.isEmpty()) {
        ModelProgress::AddMessage(kBatchCategory, tr("Belichtungsreihe konnte nicht geladen werden."),
                                  ModelProgress::kWarning);
        return nullptr;
    }
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGBF, series.m_iWidth, series.m_iHeight, 8);
    if (!bitmap)
        return nullptr;
    MP_HDR_DATA data;
    std::memset(&data, 0, sizeof data);
    data.width = series.m_iWidth;
    data.height = series.m_iHeight;
    data.fibitmap = bitmap;
    data.previewscalingfactor = 0.5f;
    // The record carries one picture slot: the first active picture.
    const CExposure *first = active.first();
    data.exposure[0] = first->m_pusBuffer;
    data.aweight[0] = first->m_pusAWeight;
    data.mweight[0] = first->m_pusMWeight;
    data.master = master->m_pusBuffer;
    if (MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, series.m_iHeight, 4) != 0) {
        FreeImage_Unload(bitmap);
        return nullptr;
    }
    return bitmap;
}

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

void OrvBatchExposureWidget::contextMenuEvent(QContextMenuEvent *event)
{
    OrvBatchWindow::s_pCurrentExposureLabel = nullptr;
    OrvBatchWindow::s_bContextMenuOpen = true;
    if (isCheckable())
        setChecked(true);
    QList<QAction *> actions;
    m_pContextLabel = nullptr;
    if (m_bLoaded) {
        const qsizetype used = m_pExposureSeries ? m_pExposureSeries->m_vecExposures.size() : 0;
        for (qsizetype i = 0; i < used && i < kThumbnails; ++i) {
            _OrvExposureLabel *label = m_apExposureLabels[size_t(i)];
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
    m_listLastMenuActions.clear();
    for (QAction *a : std::as_const(actions))
        if (a)
            m_listLastMenuActions << a;
    QAction *chosen = nullptr;
    if (MenuRunnerSlot()) {
        chosen = MenuRunnerSlot()(m_listLastMenuActions);
    } else {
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
    if (chosen)
        chosen->trigger();
    // Handled here: the list around the row offers a menu of its own.
    event->accept();
}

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
