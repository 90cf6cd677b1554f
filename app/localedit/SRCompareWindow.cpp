/*
 * Builds the compare window around its picture area and turns button presses into redraw requests.
 * The top controls hold the display mode, quality and radar state; a change there is stored first
 * and then signalled with update flags, which the window hands to the picture and then back to the
 * controls. The captions read the same display mode and follow it by a signal of their own. A run
 * resets the controls, gives the picture its record, blocks in the modal dialog and releases the
 * picture's data after it closes.
 */
#include "app/localedit/SRCompareWindow.h"

#include "app/frame/guistyle.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

void SuRe_DrawFrame(QPainter &p, const QRect &r)
{
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    // The grey lines come second, so the shared top right and bottom left corner pixels end up
    // grey, not dark grey.
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
}

// ---- window ------------------------------------------------------------------------

CSRCompareWindow::CSRCompareWindow(QWidget *parent) : GUI::CDialog(parent)
{
    // Used only when there is no primary screen; the window is then 680 x 510.
    QSize screen(800, 600);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    // The cast drops the fraction: a 1920 x 1080 screen gives 1632 x 918, and a width of 1366
    // gives 1161.
    m_FixedSize = QSize(int(screen.width() * fWINDOW_SCALE), int(screen.height() * fWINDOW_SCALE));
    setFixedSize(m_FixedSize);
    setWindowTitle(tr("SRCompare Window"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowOpacity(1.0);

    auto *layout = new QVBoxLayout(this);
    m_pTopControls = new CSuRe_TopControls(this);
    m_pInfoAera = new CSuRe_InfoAera(this);
    m_pImage = new CSuRe_Image(this);
    m_pPageControls = new CSuRe_PageControls(this);
    layout->addWidget(m_pTopControls);
    layout->addWidget(m_pInfoAera);
    // Only the picture has a stretch factor, so it takes the height the three control rows leave
    // over.
    layout->addWidget(m_pImage, 1);
    layout->addWidget(m_pPageControls);

    connect(m_pTopControls, &CSuRe_TopControls::SigUpdate, this, &CSRCompareWindow::OnUpdate);
    connect(m_pTopControls, &CSuRe_TopControls::SigDisplayModeChanged, m_pInfoAera, &CSuRe_InfoAera::OnSetInfo);
    connect(m_pPageControls->DiscardButton(), &QPushButton::clicked, this, &CSRCompareWindow::OnDiscard);
    connect(m_pPageControls->SaveButton(), &QPushButton::clicked, this, &CSRCompareWindow::OnSave);
}

int CSRCompareWindow::Show(const MP_SRCOMPARE_DATA &data)
{
    // Both Init calls must come before the dialog runs, because showEvent places and renders the
    // picture from this state. Resetting here also means that no mode, quality or radar choice
    // carries over from an earlier run.
    m_pTopControls->Init();
    m_pImage->Init(data);
    const int result = GUI::CDialog::Show();
    m_pImage->Exit();
    return result;
}

void CSRCompareWindow::Update(unsigned int flags)
{
    // The picture goes first: the controls then read IsRadarAvailable() after the picture has
    // handled the same flags.
    m_pImage->Update(flags);
    m_pTopControls->Update(flags);
}

void CSRCompareWindow::showEvent(QShowEvent *event)
{
    adjustSize();
    // A new record invalidates everything derived from the last one, so each showing asks for all
    // five steps (1 + 2 + 4 + 8 + 16 = 31).
    Update(CSuRe_Image::eUPDATE_ALL);
    GUI::CDialog::showEvent(event);
}

void CSRCompareWindow::OnSave()
{
    std::printf("CSRCompareWindow::OnSave()\n");
    accept();
}

void CSRCompareWindow::OnDiscard()
{
    std::printf("CSRCompareWindow::OnDiscard()\n");
    reject();
}

// ---- top controls ------------------------------------------------------------------

CSuRe_TopControls::CSuRe_TopControls(CSRCompareWindow *window) : QWidget(window), m_pWindow(window)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    CreateDisplayModeControls();
    // Sets the fields only; the buttons show them from the next Update() on.
    Reset();
}

void CSuRe_TopControls::CreateDisplayModeControls()
{
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up when the buttons are
    // made.
    static const char *const kTooltips[4] = {
        QT_TR_NOOP("tooltip Super Resolution Compare Window Display Mode0"),
        QT_TR_NOOP("tooltip Super Resolution Compare Window Display Mode1"),
        QT_TR_NOOP("tooltip Super Resolution Compare Window Display Mode2"),
        QT_TR_NOOP("tooltip Super Resolution Compare Window Display Mode3"),
    };
    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    m_pDisplayModeGroup = new QButtonGroup(this);
    m_pDisplayModeGroup->setExclusive(true);
    auto make = [this](const QString &icon, const QString &tooltip, int w, int h) {
        auto *button = new QPushButton(this);
        button->setFixedSize(w, h);
        button->setCheckable(true);
        button->setChecked(false);
        button->setIcon(QIcon::fromTheme(icon));
        button->setToolTip(GUI::RichToolTip(tooltip));
        return button;
    };
    for (int i = 0; i < 4; ++i) {
        // The gap separates the two split modes from the two side-by-side modes.
        if (i == 2)
            layout->addSpacing(10);
        m_apButtons[i] = make(QStringLiteral("SRCompare_DisplayType_%1").arg(i), tr(kTooltips[i]), 50, 34);
        // The group id is both the array index and the EDisplayMode value; OnDisplayModeChanged
        // casts it back, so the button order and the enum must stay in step.
        m_pDisplayModeGroup->addButton(m_apButtons[i], i);
        layout->addWidget(m_apButtons[i]);
    }
    layout->addSpacing(50);
    m_apButtons[eBUTTON_QUALITY] = make(QStringLiteral("SRCompare_DisplayQuality"),
                                        tr("tooltip Super Resolution Compare Window Quality Mode"), 34, 34);
    layout->addWidget(m_apButtons[eBUTTON_QUALITY]);
    layout->addSpacing(10);
    m_apButtons[eBUTTON_RADAR] =
        make(QStringLiteral("SRCompare_Radar"), tr("tooltip Super Resolution Compare Window Radar"), 34, 34);
    layout->addWidget(m_apButtons[eBUTTON_RADAR]);
    layout->addStretch(1);
    // idPressed comes from a press, not from setChecked(), whereas the toggled signals below also
    // fire when code changes the state.
    connect(m_pDisplayModeGroup, &QButtonGroup::idPressed, this, &CSuRe_TopControls::OnDisplayModeChanged);
    connect(m_apButtons[eBUTTON_QUALITY], &QPushButton::toggled, this, &CSuRe_TopControls::OnQualityModeChanged);
    connect(m_apButtons[eBUTTON_RADAR], &QPushButton::toggled, this, &CSuRe_TopControls::OnRadarEnabled);
}

void CSuRe_TopControls::Reset()
{
    m_eDisplayMode = eSPLIT_ZOOMED_LEFT;
    m_bQualityMode = false;
    m_bRadarEnabled = true;
}

int CSuRe_TopControls::GetDisplayModeType(EDisplayMode mode) const
{
    return mode == eSIDEBYSIDE_ZOOMED_LEFT || mode == eSIDEBYSIDE_ORIGINAL_LEFT ? 1 : 0;
}

void CSuRe_TopControls::Update(unsigned int)
{
    // Without the block, setChecked() on the quality or radar button would emit toggled, and its
    // slot would request another update from within this one.
    for (int i = 0; i < 6; ++i)
        m_apButtons[i]->blockSignals(true);
    // An exclusive group ignores unchecking its checked button. Going from mode 0 to 2, the call
    // for button 0 does nothing, and checking button 2 then clears it.
    for (int i = 0; i < 4; ++i)
        m_apButtons[i]->setChecked(i == int(m_eDisplayMode));
    m_apButtons[eBUTTON_QUALITY]->setChecked(m_bQualityMode);
    m_apButtons[eBUTTON_RADAR]->setEnabled(m_pWindow->Image()->IsRadarAvailable());
    // The stored choice is kept even while the button is disabled, so it shows again once the
    // radar is available.
    m_apButtons[eBUTTON_RADAR]->setChecked(m_bRadarEnabled);
    for (int i = 0; i < 6; ++i)
        m_apButtons[i]->blockSignals(false);
}

void CSuRe_TopControls::OnDisplayModeChanged(int iDisplayMode)
{
    std::printf("CSuRe_TopControls::OnDisplayModeChanged() -> %d\n", iDisplayMode);
    // Taken before the mode is overwritten, to tell whether the layout type changes.
    const int before = GetDisplayModeType();
    m_eDisplayMode = EDisplayMode(iDisplayMode);
    // The new mode must already be stored here, since the captions read it back through
    // DisplayMode().
    emit SigDisplayModeChanged();
    // 8 renders only; 9 adds eUPDATE_PLACE, as the picture must be placed anew when the layout
    // type changes. Mode 0 to 1 stays split and sends 8; mode 1 to 2 goes from split to side by
    // side and sends 9.
    emit SigUpdate(GetDisplayModeType() != before ? 9 : 8);
}

void CSuRe_TopControls::OnQualityModeChanged(bool bState)
{
    std::printf("CSuRe_TopControls::OnQualityModeChanged() -> %d\n", bState ? 1 : 0);
    m_bQualityMode = bState;
    emit SigUpdate(8);
}

void CSuRe_TopControls::OnRadarEnabled(bool bState)
{
    std::printf("CSuRe_TopControls::OnRadarEnabled() -> %d\n", bState ? 1 : 0);
    m_bRadarEnabled = bState;
    emit SigUpdate(8);
}

void CSuRe_TopControls::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base handler runs; a widget can have only
        // one active painter at a time.
        QPainter p(this);
        SuRe_DrawFrame(p, rect().adjusted(0, 0, -1, -1));
    }
    QWidget::paintEvent(event);
}

// ---- info area ---------------------------------------------------------------------

QFont CSuRe_InfoAera::CaptionFont()
{
    // "Arial" where it is installed; metric-compatible families after it, so
    // the captions keep their width on a plain Linux system.
    QFont font(QStringLiteral("Arial"), 20);
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    return font;
}

CSuRe_InfoAera::CSuRe_InfoAera(CSRCompareWindow *window) : QWidget(window), m_pWindow(window)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    auto *layout = new QHBoxLayout(this);
    // Iterating over the addresses of the members lets one body create both labels, left one
    // first. The placeholder text is replaced in showEvent.
    for (QLabel **label : {&m_pLeftLabel, &m_pRightLabel}) {
        *label = new QLabel(QStringLiteral("___EMPTY___"), this);
        (*label)->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        (*label)->setFont(CaptionFont());
        (*label)->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        layout->addWidget(*label);
    }
}

void CSuRe_InfoAera::OnSetInfo()
{
    const int mode = m_pWindow->TopControls()->DisplayMode();
    // Modes 0 and 2 have the zoomed picture on the left; modes 1 and 3 swap the captions.
    const bool zoomedLeft = mode == CSuRe_TopControls::eSPLIT_ZOOMED_LEFT || mode == CSuRe_TopControls::eSIDEBYSIDE_ZOOMED_LEFT;
    m_pLeftLabel->setText(zoomedLeft ? tr("Gezoomtes Bild") : tr("Originales Bild"));
    m_pRightLabel->setText(zoomedLeft ? tr("Originales Bild") : tr("Gezoomtes Bild"));
}

void CSuRe_InfoAera::showEvent(QShowEvent *event)
{
    QMargins margins = layout()->contentsMargins();
    margins.setBottom(0);
    layout()->setContentsMargins(margins);
    // Resetting the controls emits no signal, so the captions have to fetch the mode at each
    // showing.
    OnSetInfo();
    QWidget::showEvent(event);
}

// ---- page controls -----------------------------------------------------------------

CSuRe_PageControls::CSuRe_PageControls(CSRCompareWindow *window) : QWidget(window)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    auto *layout = new QHBoxLayout(this);
    // The leading stretch pushes both buttons to the right edge.
    layout->addStretch(1);
    m_pDiscardButton = new QPushButton(tr("Verwerfen"), this);
    m_pDiscardButton->setFixedSize(106, 34);
    m_pDiscardButton->setToolTip(GUI::RichToolTip(tr("tooltip Super Resolution Compare Window Discard")));
    m_pSaveButton = new QPushButton(tr("Speichern"), this);
    m_pSaveButton->setFixedSize(106, 34);
    m_pSaveButton->setToolTip(GUI::RichToolTip(tr("tooltip Super Resolution Compare Window Save")));
    layout->addWidget(m_pDiscardButton);
    layout->addWidget(m_pSaveButton);
}

void CSuRe_PageControls::showEvent(QShowEvent *event)
{
    // The style codes are replaced again at every showing, not once in the constructor.
    m_pDiscardButton->setStyleSheet(GUI::ReplaceStyleSheetCodes(GUI::RedButtonStyleText()));
    m_pSaveButton->setStyleSheet(GUI::ReplaceStyleSheetCodes(GUI::GreenButtonStyleText()));
    QWidget::showEvent(event);
}
