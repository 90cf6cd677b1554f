/*
 * Builds the RAW adjust window, connects its panels and runs it from opening to the accepted
 * result. Panels change m_Data or their own state and send update flags; Update() passes these on,
 * so the controls, picture and strip follow the same data. Show() activates the values,
 * initialises the panels, runs the dialog and, if it was accepted, hands the adjustment to the
 * host. DisableControls() and EnableControls() bracket a calculation or a colour pick, and
 * eventFilter() swallows input in between. The host callbacks are optional and have fallbacks.
 */
#include "app/raw/rawmodule.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvdialogs.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleexposure.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulelabel.h"
#include "app/raw/rawmodulepanels.h"
#include "app/raw/rawmoduleprofile.h"
#include "app/raw/rawmodulevaluecontainer.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

// Panels reach the window through this pointer, also while they are being constructed.
CRawModule *g_pRawModule = nullptr;

namespace {

// One slot shared by all windows, built on first use. While it is empty, SafetyQuery() shows the
// real box.
CRawModule::Question &QuestionSeam()
{
    static CRawModule::Question question;
    return question;
}

CRawModule::Message &MessageSeam()
{
    static CRawModule::Message message;
    return message;
}

bool AskWithBox(QWidget *parent, const CRawModule::SQuestion &question)
{
    OrvMessageBox box(parent, QMessageBox::Question, question.title, question.text, question.yes, question.no);
    box.exec();
    return box.YesClicked();
}

// The input a block keeps from every widget; a press, release or move may
// still reach the abort receiver.
bool IsBlockedInput(QEvent::Type type)
{
    // eventFilter() asks this before it looks at the abort receiver, so a wheel turn or a key
    // press is withheld from the receiver too.
    switch (type) {
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::Wheel:
    case QEvent::ToolTip:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    // A shortcut arrives as these two and would act past the key filter.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

bool IsMouseInput(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
}

} // namespace

CRawModule::CRawModule(QWidget *parent) : GUI::CDialog(parent)
{
    // Has to come before the panels are built: the constructor of CRawModuleControls already reads
    // the value tables through this pointer.
    g_pRawModule = this;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the size is based on 800 x 600. The scaled size is cut to whole pixels: a
    // 1920 x 1080 screen gives 1728 x 972.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    m_iWindowWidth = int(float(geometry.width()) * fWINDOW_SCALE);
    m_iWindowHeight = int(float(geometry.height()) * fWINDOW_SCALE);

    setWindowTitle(tr("Raw Adjust Window"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(m_iWindowWidth, m_iWindowHeight);
    setWindowOpacity(1.0);

    auto *mainLayout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout();
    auto *left = new QVBoxLayout();
    auto *middle = new QVBoxLayout();
    auto *right = new QVBoxLayout();
    mainLayout->addLayout(columns);
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);

    m_pExposureStrip = new CRawModuleExposureSeries(this);
    left->addWidget(m_pExposureStrip);
    connect(m_pExposureStrip, &CRawModuleExposureSeries::SigUpdate, this, &CRawModule::OnUpdate);

    m_pProfileControls = new CRawModuleProfileControls(this);
    middle->addWidget(m_pProfileControls);
    connect(m_pProfileControls, &CRawModuleProfileControls::SigProfileDataSet, this, &CRawModule::OnProfileDataSet);
    m_pImage = new CRawModuleImage(this);
    middle->addWidget(m_pImage);
    connect(m_pImage, &CRawModuleImage::SigUpdate, this, &CRawModule::OnUpdate);

    // Must exist before m_pControls is created below, because that panel builds its widgets from
    // the container's tables.
    m_pValueContainer = new CRawModuleValueContainer(this);
    // Looks the series up at the time of the call, so the size follows whichever series is open
    // then. With no series or no master it returns an invalid QSize.
    m_pValueContainer->m_fnOpenImageSize = [this] {
        const CExposureSeries *series = CurrentSeries();
        const CExposure *master = series ? series->m_pMaster : nullptr;
        return master ? QSize(master->m_iWidth, master->m_iHeight) : QSize();
    };

    m_pOptions = new CRawModuleOptions(this);
    right->addWidget(m_pOptions);
    connect(m_pOptions, &CRawModuleOptions::SigResetZoom, m_pImage, &CRawModuleImage::OnResetZoom);
    connect(m_pOptions, &CRawModuleOptions::SigUpdate, this, &CRawModule::OnUpdate);
    m_pTopControls = new CRawModuleTopControls(this);
    right->addWidget(m_pTopControls);
    connect(m_pTopControls, &CRawModuleTopControls::SigUpdate, this, &CRawModule::OnUpdate);
    m_pSelector = new CRawModuleSelector(this);
    right->addWidget(m_pSelector);
    m_pControls = new CRawModuleControls(this);
    right->addWidget(m_pControls);
    connect(m_pControls, &CRawModuleControls::SigUpdate, this, &CRawModule::OnUpdate);

    // A pick is switched from both sides. When the picture reports a new state, OnPipette of the
    // controls sets the button and emits SigPipette again, so the picture gets back the state it
    // has just reported.
    connect(m_pControls, &CRawModuleControls::SigPipette, m_pImage, &CRawModuleImage::OnPipette);
    connect(m_pImage, &CRawModuleImage::SigSetColor, m_pControls, &CRawModuleControls::OnSetColor);
    connect(m_pImage, &CRawModuleImage::SigPipette, m_pControls, &CRawModuleControls::OnPipette);
    connect(m_pSelector, &CRawModuleSelector::SigGroupSelected, m_pControls, &CRawModuleControls::OnGroupSelected);

    auto *pageRow = new QHBoxLayout();
    GUI::AdjustLayout(pageRow);
    pageRow->setSpacing(20);
    mainLayout->addLayout(pageRow);
    m_pResetToDefaultsButton = AddPageButton(tr("Unbearbeitet"), 212, tr("tooltip Raw Adjust Window Reset To Defaults"));
    m_pApplyButton = AddPageButton(tr("Anwenden"), 212, tr("tooltip Raw Adjust Window Anwenden"));
    m_pCloseButton = AddPageButton(tr("Schließen"), 106, tr("tooltip Raw Adjust Window Schließen"));
    pageRow->addWidget(m_pResetToDefaultsButton, 0, Qt::AlignLeft);
    pageRow->addWidget(m_pApplyButton, 1, Qt::AlignRight);
    pageRow->addWidget(m_pCloseButton, 0, Qt::AlignRight);
    connect(m_pResetToDefaultsButton, &QPushButton::clicked, this, &CRawModule::OnResetToDefaults);
    connect(m_pApplyButton, &QPushButton::clicked, this, &CRawModule::OnFinish);
    connect(m_pCloseButton, &QPushButton::clicked, this, &CRawModule::OnClose);
}

CRawModule::~CRawModule()
{
    // The order matters: the calculation ends first, then the application-wide filter and the
    // override cursor go, and only then are the picture and the strip deleted. Deleting those two
    // here, not through Qt's child cleanup, lets them go while this object is still a complete
    // CRawModule.
    CRawModuleLabel::sFinishRunningCalc();
    EnableControls();
    delete m_pImage;
    m_pImage = nullptr;
    delete m_pExposureStrip;
    m_pExposureStrip = nullptr;
    // Nothing may reach a window that is gone (the main window outlives it,
    // tests build several).
    if (g_pRawModuleValueActivity == m_pValueContainer)
        g_pRawModuleValueActivity = nullptr;
    // A newer window may have taken the pointer over, so it is cleared only if it still refers to
    // this one.
    if (g_pRawModule == this)
        g_pRawModule = nullptr;
}

QPushButton *CRawModule::AddPageButton(const QString &text, int width, const QString &toolTip)
{
    auto *button = new QPushButton(text, this);
    button->setFixedSize(width, 34);
    button->setToolTip(GUI::RichToolTip(toolTip));
    return button;
}

CExposureSeries *CRawModule::CurrentSeries() const
{
    // Without the callback the result is null, the same as when no series is open, so callers need
    // a single check.
    return m_Host.currentSeries ? m_Host.currentSeries() : nullptr;
}

QString CRawModule::HomePath() const
{
    return m_Host.homePath ? m_Host.homePath() : QString();
}

QPixmap CRawModule::CreatePixmap(QImage *image) const
{
    // The host's creator gets the pointer as it is, null included; the null check below covers the
    // plain conversion only.
    if (m_Host.createPixmap)
        return m_Host.createPixmap(image);
    return image ? QPixmap::fromImage(*image) : QPixmap();
}

void CRawModule::sSetQuestion(Question question)
{
    QuestionSeam() = std::move(question);
}

bool CRawModule::SafetyQuery(QWidget *parent, const SQuestion &question, const char *where) const
{
    // With no host callback the question is asked, so a missing setting cannot silently confirm a
    // reset.
    const bool ask = m_Host.safetyQueries ? m_Host.safetyQueries() : true;
    if (!ask) {
        std::printf("%s -> Security query suppressed.\n", where);
        std::fflush(stdout);
        return true;
    }
    // A replacement receives the title and text but not the button labels; those matter to the
    // real box alone.
    return QuestionSeam() ? QuestionSeam()(parent, question.title, question.text) : AskWithBox(parent, question);
}

void CRawModule::sSetMessage(Message message)
{
    MessageSeam() = std::move(message);
}

void CRawModule::Inform(QWidget *parent, const QString &title, const QString &text) const
{
    // Unlike SafetyQuery(), this does not consult the safety setting, so messages appear even when
    // questions are suppressed.
    if (MessageSeam()) {
        MessageSeam()(parent, title, text);
        return;
    }
    OrvMessageBox box(parent, QMessageBox::Warning, title, text, QString(), tr("OK"));
    box.exec();
}

void CRawModule::Show()
{
    CExposureSeries *series = CurrentSeries();
    // Without a series, or with an empty one, the window does not open and nothing is initialised.
    if (!series || series->m_vecExposures.isEmpty())
        return;
    // Must precede the Init() calls: the controls copy the active state of their values from this
    // container when they are initialised.
    m_pValueContainer->SetValuesActive();
    g_pRawModuleValueActivity = m_pValueContainer;
    std::printf("CRawModule::Show() -> Available float-values: %d/%d\n",
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableFloatValues(), SRawModuleData::iNUM_FLOAT_VALUES);
    std::printf("CRawModule::Show() -> Available bool-values: %d/%d\n",
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableBoolValues(), SRawModuleData::iNUM_BOOL_VALUES);
    std::printf("CRawModule::Show() -> Available groups: %d/%d\n",
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableGroups(), 10);
    std::printf("CRawModule::Show() -> Active float-values: %d/%d\n",
                m_pValueContainer->DBG_GetNumberOfActiveFloatValues(),
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableFloatValues());
    std::printf("CRawModule::Show() -> Active bool-values: %d/%d\n", m_pValueContainer->DBG_GetNumberOfActiveBoolValues(),
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableBoolValues());
    std::printf("CRawModule::Show() -> Active groups: %d/%d\n", m_pValueContainer->DBG_GetNumberOfActiveGroups(),
                CRawModuleValueContainer::sDBG_GetNumberOfAvailableGroups());
    std::fflush(stdout);

    m_pOptions->Init();
    m_pControls->Init();
    m_pSelector->Init();
    m_pImage->Init();
    m_pExposureStrip->Init();
    m_pTopControls->Init();
    m_pProfileControls->Init();

    const int result = GUI::CDialog::Show();
    // A close under program control may come while a calculation runs; the
    // strip's labels go next, so the thread ends here.
    CRawModuleLabel::sFinishRunningCalc();
    EnableControls();
    // Closing by reject() skips this block, so the host is told nothing and the edits stay in
    // m_Data.
    if (result == eACCEPTED && m_Host.updateRAWAdjust) {
        const MP_RAWADJUST_DATA values = m_Data.m_RawAdjust;
        m_Host.updateRAWAdjust(values);
    }
    m_pImage->Exit();
    m_pExposureStrip->Exit();
}

void CRawModule::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    // Set before the picture registers its shortcuts, so that they are filed under this category.
    helper->SetCategory(QStringLiteral("RawModule"));
    m_pImage->CreateShortcuts(helper);
}

bool CRawModule::DisableControls(QObject *abortReceiver)
{
    // Blocks do not nest. False tells the caller that a block is already running; its receiver
    // stays in place, and a single EnableControls() ends it.
    if (m_bControlsDisabled)
        return false;
    m_pAbortReceiver = abortReceiver;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    // A calculation blocks the whole program (the application's filter
    // applies the engine's mode as well); a pick lets presses through to its
    // receiver, which only this window's filter knows.
    if (!abortReceiver)
        MP_UI_SetBlockUserMode(1);
    if (abortReceiver)
        connect(this, SIGNAL(SigAbort()), abortReceiver, SLOT(OnAbort()));
    m_bControlsDisabled = true;
    return true;
}

void CRawModule::EnableControls()
{
    // May be called at any time, as the destructor, Show() and reject() do. The early return keeps
    // the cursor stack balanced, since restoreOverrideCursor() must match exactly one
    // setOverrideCursor().
    if (!m_bControlsDisabled)
        return;
    if (m_pAbortReceiver)
        disconnect(this, SIGNAL(SigAbort()), nullptr, nullptr);
    m_pAbortReceiver = nullptr;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    MP_UI_SetBlockUserMode(0);
    m_bControlsDisabled = false;
}

// Sits on the whole application, so during a block it sees the events of other windows as well;
// returning true stops an event before its target gets it.
bool CRawModule::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_bControlsDisabled)
        return GUI::CDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (IsBlockedInput(type))
        return true;
    if (IsMouseInput(type)) {
        // During a pick the receiver keeps its mouse input. A press on another widget emits
        // SigAbort and is swallowed; releases and moves elsewhere are swallowed without a signal.
        // During a calculation there is no receiver, so mouse input is dropped and nothing is
        // aborted.
        if (m_pAbortReceiver && watched == m_pAbortReceiver)
            return GUI::CDialog::eventFilter(watched, event);
        if (m_pAbortReceiver && type == QEvent::MouseButtonPress && watched->isWidgetType())
            emit SigAbort();
        return true;
    }
    return GUI::CDialog::eventFilter(watched, event);
}

void CRawModule::showEvent(QShowEvent *event)
{
    // When the window opens through Show(), this runs after the panels' Init() calls, so the
    // profile is chosen on initialised panels.
    m_pProfileControls->OnSetAutoProfile();
    setFocus(Qt::OtherFocusReason);
    GUI::CDialog::showEvent(event);
}

void CRawModule::OnUpdate(quint32 uiUpdateFlags)
{
    Update(uiUpdateFlags);
}

void CRawModule::Update(quint32 uiUpdateFlags)
{
    // Each part is called whatever the flags are; a flag only tells the controls, the picture and
    // the strip whether their own bit is set. With 4, the controls re-read their values while the
    // picture and the strip are called with false.
    UpdateControls();
    m_pOptions->Update();
    m_pControls->Update((uiUpdateFlags & eUPDATE_CONTROLS) != 0);
    // Read before the strip is updated, so the picture uses the selection as it stood when the
    // update came in.
    const unsigned int sourceIdx = m_pExposureStrip->GetSelectedExposureSourceIdx();
    m_pImage->Update((uiUpdateFlags & eUPDATE_IMAGE) != 0, sourceIdx, m_Data);
    m_pExposureStrip->Update((uiUpdateFlags & eUPDATE_EXPOSURES) != 0, m_Data);
    m_pSelector->Update();
}

void CRawModule::UpdateControls()
{
    m_pProfileControls->UpdateControls();
    // Both buttons compare the data with the table defaults, not with the values the window was
    // opened with.
    const bool modified = !m_Data.AreSettingsEqual(m_pControls->m_DefaultData);
    m_pResetToDefaultsButton->setEnabled(modified);
    m_pApplyButton->setEnabled(modified);
}

bool CRawModule::IsPreviewMode() const
{
    return m_pOptions->m_bPreviewMode;
}

void CRawModule::OnProfileDataSet(bool bOpenModifiedGroups, bool bUpdateImages)
{
    const SRawModuleData &profile = m_pProfileControls->GetCurrentProfileData();
    // The profile is taken over field by field; the data must be complete before SetResetValues(),
    // which reads it.
    m_Data.m_RawAdjust = profile.m_RawAdjust;
    m_Data.m_strName = profile.m_strName;
    m_Data.m_strHash = profile.m_strHash;
    m_Data.m_iVersionMajor = profile.m_iVersionMajor;
    m_Data.m_iVersionMinor = profile.m_iVersionMinor;
    m_pControls->SetResetValues();
    // Only stores the wish; the Update() below consumes it, so it has to be set first.
    m_pControls->SetOpenModifiedGroups(bOpenModifiedGroups);
    Update(bUpdateImages ? eUPDATE_ALL : eUPDATE_CONTROLS);
}

void CRawModule::OnResetToDefaults()
{
    if (!SafetyQuery(this,
                     {tr("Einstellungen zurücksetzen"),
                      tr("Sollen alle Einstellungen auf Standardwerte zurückgesetzt werden?"), tr("Ja"), tr("Nein")},
                     "CRawModule::OnResetToDefaults()"))
        return;
    // The same order as for a profile: data first, then the reset points taken from it, then the
    // update that shows both. Answering no leaves everything as it was.
    m_Data.CopySettings(m_pControls->m_DefaultData);
    m_pControls->SetResetValues();
    m_pControls->SetOpenModifiedGroups(true);
    Update(eUPDATE_ALL);
}

void CRawModule::OnFinish()
{
    accept();
}

void CRawModule::OnClose()
{
    reject();
}

void CRawModule::accept()
{
    // Asked before the base class ends the dialog, so the question comes up while the window is
    // still open.
    m_pProfileControls->SaveProfileQuestion();
    GUI::CDialog::accept();
}

void CRawModule::reject()
{
    // A controlled close cannot be refused. EnableControls() clears the flag tested below, so this
    // path gets through, while a close by the user during a calculation or pick is ignored.
    if (IsControlledClose()) {
        // The program closes the window (a new document): a running
        // calculation is waited for and dropped, a pick ends, input returns.
        CRawModuleLabel::sFinishRunningCalc();
        EnableControls();
    }
    if (m_bControlsDisabled)
        return;
    m_pProfileControls->SaveProfileQuestion();
    GUI::CDialog::reject();
}
