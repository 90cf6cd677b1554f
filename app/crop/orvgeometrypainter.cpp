/*
 * Runs a modal dialog in which the user adds, shapes, inverts, duplicates and deletes geometries
 * on a picture. Show loads the geometries of an OrvPositionPicker into the CGeometryLabel view,
 * and the buttons and sliders then work on the view. After an edit OnUpdateGeometry carries the
 * view's state to the picker and forces a value update, so there is no separate apply step at
 * closing. Update derives the enabled state of the controls from the view. While the window is
 * visible, a timer feeds the view with elapsed time for its animation.
 */
#include "app/crop/orvgeometrypainter.h"

#include "app/crop/geometrylabel.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"

#include "engine/core/MP_calc_utils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <iostream>

namespace {

// Looks the text up in the "CGeometryPainter" translation context. The QT_TRANSLATE_NOOP entries
// further down must name the same context, or their translations would not be found.
QString Tr(const char *text)
{
    return QCoreApplication::translate("CGeometryPainter", text);
}

// The text is translated first and then handed to the tool window formatter, so callers pass the
// untranslated key.
QString Tip(const char *text) { return GUI::ToolWindowToolTip(Tr(text)); }

constexpr int kDialogButtonW = 106;
constexpr int kDialogButtonH = 34;
constexpr int kIconButtonSize = 34;
constexpr int kSliderWidth = 200;
constexpr int kSliderValueWidth = 28;
const char *const kSliderStops = "stop:0 #3f3f3f, stop:1 #dfdfdf";

// The one question shared by all dialogs of this class. As a function-local static it is built on
// first use, so SetResetQuestion may be called at any time, even before a dialog exists.
CGeometryPainter::ResetQuestion &ResetQuestionSlot()
{
    static CGeometryPainter::ResetQuestion question;
    return question;
}

// Returns true only when the reset is confirmed. A question installed through SetResetQuestion
// takes the place of the message box, and parent is then ignored. With an empty slot the box is
// shown and blocks until it is answered.
bool AskReset(QWidget *parent)
{
    if (ResetQuestionSlot())
        return ResetQuestionSlot()();
    OrvMessageBox box(parent, QMessageBox::Question, Tr("Alle Geometrien löschen"),
                      Tr("Sollen alle Geometrien wirklich gelöscht werden?"), Tr("Ja"), Tr("Nein"));
    box.exec();
    return box.YesClicked();
}

} // namespace

// Replaces the question for every dialog, open ones included, since the slot is read anew at each
// reset. Passing an empty function brings the message box back.
void CGeometryPainter::SetResetQuestion(ResetQuestion question)
{
    ResetQuestionSlot() = std::move(question);
}

// Builds the whole window at a fixed size. The picture source is only stored here; it is first
// called through Picture when the window is shown.
CGeometryPainter::CGeometryPainter(QWidget *parent, PictureSource source)
    : GUI::CDialog(parent), m_PictureSource(std::move(source))
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a size of 1440 x 900 is assumed, so the window size never becomes
    // zero for lack of a screen.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1440, 900);
    m_iWidth = static_cast<int>(static_cast<float>(geometry.width()) * kWindowScale);
    m_iHeight = static_cast<int>(static_cast<float>(geometry.height()) * kWindowScale);

    // CustomizeWindowHint switches off the default title bar hints, so just the title and the
    // close button listed here are requested.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(m_iWidth, m_iHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(Tr("Geometry Painter"));
    setWindowOpacity(1.0);

    auto *layout = new QVBoxLayout(this);
    GUI::AdjustLayout(layout);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CreateTimer();
    CreateTitle(layout);
    CreateUpperControls(layout);
    CreateImage(layout);
    CreateLowerControls(layout);
    // Has to come last, because it dereferences the sliders and display buttons that the Create
    // methods have made.
    ResetsDialogControls();
}

CGeometryPainter::~CGeometryPainter() = default;

// Asks the source for the current picture and its size. Either pointer may be null if the caller
// doesn't need that value. Without a source, or when it returns null, the size is reported as 0 x
// 0.
const unsigned short *CGeometryPainter::Picture(int *width, int *height) const
{
    int w = 0, h = 0;
    const unsigned short *picture = m_PictureSource ? m_PictureSource(&w, &h) : nullptr;
    // The source may have written a size before returning null; clearing it keeps a null picture
    // and a non-zero size from being reported together.
    if (!picture) {
        w = 0;
        h = 0;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return picture;
}

// ---------------------------------------------------------------------------
// Construction

void CGeometryPainter::CreateTimer()
{
    // Repeating and not started here: showEvent starts it and hideEvent stops it, so a hidden
    // window causes no ticks.
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(false);
    connect(m_pTimer, &QTimer::timeout, this, &CGeometryPainter::OnTimer);
}

void CGeometryPainter::CreateTitle(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("geometry_title"));
    // The title is scaled from the label's own font, so it follows the application font: 10 points
    // become 15.
    QFont font = m_pTitleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setUnderline(true);
    m_pTitleLabel->setFont(font);
    row->addWidget(m_pTitleLabel, 0, Qt::AlignHCenter);
    layout->addLayout(row);
    layout->addSpacing(15);
}

void CGeometryPainter::CreateUpperControls(QVBoxLayout *layout)
{
    struct SSliderRow
    {
        const char *name, *low, *high, *tip, *object;
    };
    // The order of the rows is binding: SyncSliderControls takes slider 0 as exponent, 1 as
    // sharpness and 2 as intensity. The texts are only marked for translation here and are
    // translated by Tr in the loop, since a static table would otherwise keep the language of its
    // first use.
    static const SSliderRow s_Rows[kSliders] = {
        {QT_TRANSLATE_NOOP("CGeometryPainter", "Rundung"), QT_TRANSLATE_NOOP("CGeometryPainter", "Raute"),
         QT_TRANSLATE_NOOP("CGeometryPainter", "Rechteck"), "tooltip Geometry Window Exponent", "geometry_exponent"},
        {QT_TRANSLATE_NOOP("CGeometryPainter", "Schärfe"), QT_TRANSLATE_NOOP("CGeometryPainter", "Weich"),
         QT_TRANSLATE_NOOP("CGeometryPainter", "Scharf"), "tooltip Geometry Window Sharpness", "geometry_sharpness"},
        {QT_TRANSLATE_NOOP("CGeometryPainter", "Stärke"), QT_TRANSLATE_NOOP("CGeometryPainter", "Gering"),
         QT_TRANSLATE_NOOP("CGeometryPainter", "Hoch"), "tooltip Geometry Window Intensity", "geometry_intensity"},
    };
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    // This expanding spacer and its twin after the loop share the spare width and so keep the
    // sliders in the middle.
    row->addSpacerItem(new QSpacerItem(GUI::AdjustWidth(0), 0, QSizePolicy::MinimumExpanding));
    // The gap grows with the window but never falls below 20: a width of 1152 gives 29.95, rounded
    // to 30, while 700 gives 18 and is raised to 20.
    const int spacing = std::max(Helper::MathRound(0.026f * static_cast<float>(m_iWidth)), 20);
    for (int i = 0; i < kSliders; ++i) {
        auto *slider = new OrvSlider(this, Tr(s_Rows[i].name), Tr(s_Rows[i].low), Tr(s_Rows[i].high), true);
        slider->setObjectName(QLatin1String(s_Rows[i].object));
        slider->SetStyleSheet(QLatin1String(kSliderStops));
        slider->setFixedWidth(kSliderWidth);
        slider->SetValueWidth(kSliderValueWidth);
        slider->SetCenterValueF(0.5f);
        slider->SetUpdateWhileDragging(true);
        slider->setToolTip(Tip(s_Rows[i].tip));
        // The two signals are treated differently: an update changes only the view, while the
        // finish also passes the result on to the picker.
        connect(slider, &OrvSlider::controlUpdated, this, &CGeometryPainter::OnSliderControlUpdated);
        connect(slider, &OrvSlider::controlFinished, this, &CGeometryPainter::OnSliderControlFinished);
        row->addWidget(slider, 0, Qt::AlignHCenter);
        if (i < kSliders - 1)
            row->addSpacing(spacing);
        m_pSliders[i] = slider;
    }
    row->addSpacerItem(new QSpacerItem(GUI::AdjustWidth(0), 0, QSizePolicy::MinimumExpanding));
    layout->addLayout(row);
}

void CGeometryPainter::CreateImage(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    m_pView = new CGeometryLabel(this);
    m_pView->setObjectName(QStringLiteral("geometry_view"));
    m_pView->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // OnUpdate calls Update, which in turn calls the view's Update. The view must therefore not
    // emit SigUpdate directly from its Update, or the two would call each other without end.
    connect(m_pView, &CGeometryLabel::SigUpdate, this, &CGeometryPainter::OnUpdate);
    row->addWidget(m_pView);
    // The stretch of 1 gives the view the height that the other rows leave over.
    layout->addLayout(row, 1);
}

// Creates a square icon button owned by the dialog and appends it to row. The caller connects the
// returned button, and tip is an untranslated key.
QPushButton *CGeometryPainter::MakeIconButton(QHBoxLayout *row, const char *icon, const char *tip, const char *name)
{
    auto *button = new QPushButton(this);
    button->setIcon(GUI::ThemeIcon(QLatin1String(icon)));
    button->setToolTip(Tip(tip));
    button->setFixedSize(kIconButtonSize, kIconButtonSize);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

void CGeometryPainter::CreateLowerControls(QVBoxLayout *layout)
{
    auto *outer = new QHBoxLayout;
    GUI::AdjustLayout(outer);
    outer->addSpacing(9);

    m_pResetButton = new QPushButton(Tr("Reset"), this);
    m_pResetButton->setObjectName(QStringLiteral("geometry_reset"));
    m_pResetButton->setToolTip(Tip("tooltip Geometry Window Reset"));
    m_pResetButton->setFixedSize(kDialogButtonW, kDialogButtonH);
    connect(m_pResetButton, &QPushButton::clicked, this, &CGeometryPainter::OnReset);
    // Reset and finish have the same width, stretch and outer spacing, which keeps the icon group
    // between them centred. Change one side only together with the other.
    outer->addWidget(m_pResetButton, 1, Qt::AlignLeft);

    auto *inner = new QHBoxLayout;
    GUI::AdjustLayout(inner);
    m_pAddPosButton = MakeIconButton(inner, "GeometryAddPositive", "tooltip Geometry Window Add Positive",
                                     "geometry_add_positive");
    connect(m_pAddPosButton, &QPushButton::clicked, this, &CGeometryPainter::OnAddPos);
    m_pAddNegButton = MakeIconButton(inner, "GeometryAddNegative", "tooltip Geometry Window Add Negative",
                                     "geometry_add_negative");
    connect(m_pAddNegButton, &QPushButton::clicked, this, &CGeometryPainter::OnAddNeg);
    inner->addSpacing(GUI::AdjustWidth(10));
    m_pInvertSelectedButton = MakeIconButton(inner, "GeometryInvert", "tooltip Geometry Window Invert Selected",
                                             "geometry_invert_selected");
    connect(m_pInvertSelectedButton, &QPushButton::clicked, this, &CGeometryPainter::OnInvertSelected);
    m_pDuplicateButton = MakeIconButton(inner, "GeometryDuplicate", "tooltip Geometry Window Duplicate Selected",
                                        "geometry_duplicate");
    connect(m_pDuplicateButton, &QPushButton::clicked, this, &CGeometryPainter::OnDuplicateSelected);
    m_pDeleteSelectedButton = MakeIconButton(inner, "GeometrySingleDelete", "tooltip Geometry Window Delete Selected",
                                             "geometry_delete_selected");
    connect(m_pDeleteSelectedButton, &QPushButton::clicked, this, &CGeometryPainter::OnDeleteSelected);
    inner->addSpacing(GUI::AdjustWidth(10));
    m_pInvertAllButton =
        MakeIconButton(inner, "GeometryInvertAll", "tooltip Geometry Window Invert All", "geometry_invert_all");
    connect(m_pInvertAllButton, &QPushButton::clicked, this, &CGeometryPainter::OnInvertAll);
    inner->addSpacing(GUI::AdjustWidth(50));

    static const char *const s_DisplayIcons[3] = {"GeometryShowNone", "GeometryShowSingle", "GeometryShowAll"};
    static const char *const s_DisplayTips[3] = {"tooltip Geometry Window Display Geometries None",
                                                 "tooltip Geometry Window Display Geometries Single",
                                                 "tooltip Geometry Window Display Geometries All"};
    static const int s_ContextIds[3] = {-1, 0, 0};
    m_pDisplayGroup = new QButtonGroup(this);
    m_pDisplayGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *button = new GUI::CContextMenuPushButton(this);
        button->setIcon(GUI::ThemeIcon(QLatin1String(s_DisplayIcons[i])));
        button->setToolTip(Tip(s_DisplayTips[i]));
        button->setFixedSize(kIconButtonSize, kIconButtonSize);
        button->setObjectName(QStringLiteral("geometry_display_%1").arg(i));
        button->setCheckable(true);
        button->SetContextMenuId(s_ContextIds[i]);
        button->SetCheckedOnly(true);
        connect(button, &GUI::CContextMenuPushButton::SigContextMenu, this, &CGeometryPainter::OnContextmenu);
        // The index becomes the button id, which OnDisplayGeometriesChanged maps to a display
        // mode: 0 none, 1 selected, 2 all. Reordering the icon table means changing that mapping
        // too.
        m_pDisplayGroup->addButton(button, i);
        inner->addWidget(button, 0, Qt::AlignHCenter);
        m_pDisplayButtons[i] = button;
    }
    // idPressed fires when the mouse button goes down, so the mode changes before the click is
    // complete.
    connect(m_pDisplayGroup, &QButtonGroup::idPressed, this, &CGeometryPainter::OnDisplayGeometriesChanged);
    inner->addSpacing(GUI::AdjustWidth(50));

    m_pSelectNextButton = MakeIconButton(inner, "GeometrySelectNext", "tooltip Geometry Window Select Next Geometry",
                                         "geometry_select_next");
    // The argument is a direction flag that OnSelectOther turns into a bool: 1 for next, 0 for
    // previous.
    connect(m_pSelectNextButton, &QPushButton::clicked, this, [this] { OnSelectOther(1); });
    m_pSelectPreviousButton = MakeIconButton(inner, "GeometrySelectPrevious",
                                             "tooltip Geometry Window Select Previous Geometry",
                                             "geometry_select_previous");
    connect(m_pSelectPreviousButton, &QPushButton::clicked, this, [this] { OnSelectOther(0); });
    outer->addLayout(inner);

    m_pFinishButton = new QPushButton(Tr("Beenden"), this);
    m_pFinishButton->setObjectName(QStringLiteral("geometry_finish"));
    m_pFinishButton->setToolTip(Tip("tooltip Geometry Window Beenden"));
    m_pFinishButton->setFixedSize(kDialogButtonW, kDialogButtonH);
    connect(m_pFinishButton, &QPushButton::clicked, this, &CGeometryPainter::OnFinish);
    outer->addWidget(m_pFinishButton, 1, Qt::AlignRight);
    outer->addSpacing(9);
    layout->addLayout(outer);
}

// Puts the sliders at their middle value and hides the geometries. Checking a button from code
// emits no idPressed, so the mode has to be set by hand along with it.
void CGeometryPainter::ResetsDialogControls()
{
    for (OrvSlider *slider : m_pSliders)
        slider->SetValueF(0.5f);
    m_uiDisplayMode = CGeometryLabel::eDISPLAY_NONE;
    m_pDisplayButtons[0]->setChecked(true);
}

// ---------------------------------------------------------------------------
// Running the editor

bool CGeometryPainter::Show(OrvPositionPicker *pPicker, const QString &strCaption)
{
    // Stays false when there is no picker, in which case no window opens. Otherwise the call
    // blocks until the dialog is closed.
    bool result = false;
    if (pPicker) {
        m_pPicker = pPicker;
        m_pTitleLabel->setText(strCaption);
        // The view must be filled before the dialog opens, because showEvent runs Update, which
        // queries the view for its selection and count.
        m_pView->SetGeometries(pPicker);
        const int code = GUI::CDialog::Show();
        // Rejecting counts as success just like accepting: edits have been passed to the picker as
        // they were made, and nothing is rolled back here. Any other code yields false.
        result = code == GUI::CDialog::eACCEPTED || code == GUI::CDialog::eREJECTED;
    }
    std::cout << "CGeometryPainter::Show() -> Return value: " << (result ? 1 : 0) << std::endl;
    return result;
}

// Brings a visible window up to date and tells the caller whether it did. A hidden one needs
// nothing, as showEvent calls Update anyway.
bool CGeometryPainter::Refresh()
{
    if (!isVisible())
        return false;
    Update();
    return true;
}

// The single place that derives the enabled states, so a new control that depends on the selection
// or the count belongs here. It changes neither slider values nor the picker.
void CGeometryPainter::Update()
{
    m_pView->Update();
    const bool selected = m_pView->IsGeometrySelected();
    const bool used = m_pView->IsGeometryInUse();
    const bool free = m_pView->IsGeometryUnused();
    const unsigned int n = m_pView->GetNumGeometries();
    for (OrvSlider *slider : m_pSliders)
        slider->SetEnabled(selected);
    m_pResetButton->setEnabled(used);
    m_pAddPosButton->setEnabled(free);
    m_pAddNegButton->setEnabled(free);
    m_pInvertSelectedButton->setEnabled(selected);
    m_pDeleteSelectedButton->setEnabled(selected);
    // A copy needs both a source and a free place, so this button is off when either is lacking.
    m_pDuplicateButton->setEnabled(selected && free);
    m_pInvertAllButton->setEnabled(used);
    // Stepping needs a second geometry to go to: with n = 1 both buttons are off, with n = 2 both
    // are on.
    m_pSelectNextButton->setEnabled(n > 1);
    m_pSelectPreviousButton->setEnabled(n > 1);
    // Paints at once instead of queuing a paint event, so the window follows a slider while it is
    // being dragged.
    repaint();
}

// Copies between the sliders and the selected geometry: true loads the sliders from it, false
// writes them into it. With no selection it does nothing, so the selected data is never requested
// without one.
void CGeometryPainter::SyncSliderControls(bool bToSliders)
{
    if (!m_pView->IsGeometrySelected())
        return;
    if (bToSliders) {
        const SGeometryData &data = m_pView->GetSelectedData();
        m_pSliders[0]->SetValueF(data.m_fExponent);
        m_pSliders[1]->SetValueF(data.m_fSharpness);
        m_pSliders[2]->SetValueF(data.m_fIntensity);
    } else {
        // Works on a full copy and overwrites three fields, so the geometry's remaining data
        // survives when the whole record is set again.
        SGeometryData data = m_pView->GetSelectedData();
        data.m_fExponent = m_pSliders[0]->GetValueF();
        data.m_fSharpness = m_pSliders[1]->GetValueF();
        data.m_fIntensity = m_pSliders[2]->GetValueF();
        m_pView->SetSelectedData(data);
    }
}

// ---------------------------------------------------------------------------
// Window events

void CGeometryPainter::showEvent(QShowEvent *e)
{
    int w = 0, h = 0;
    Picture(&w, &h);
    // The size is fetched at each showing, since the picture may have changed while the window was
    // closed. Without a picture the view gets 0 x 0.
    m_pView->SetWorkingSize(QSize(w, h));
    m_pTimer->start(kTimerInterval);
    // Restarts the time measurement; otherwise the first tick after reopening would count the
    // whole time the window was hidden. The timer cannot fire in between, as its events wait for
    // the event loop.
    m_dLastTick = MP_UI_GetActualTime();
    Update();
    setFocus(Qt::OtherFocusReason);
    GUI::CDialog::showEvent(e);
}

void CGeometryPainter::hideEvent(QHideEvent *e)
{
    m_pView->SetWorkingSize(QSize(0, 0));
    m_pTimer->stop();
    GUI::CDialog::hideEvent(e);
}

void CGeometryPainter::enterEvent(QEnterEvent *e)
{
    m_bShowGeometries = true;
    Update();
    GUI::CDialog::enterEvent(e);
}

void CGeometryPainter::leaveEvent(QEvent *e)
{
    // Moving onto a child widget is no leaving.
    if (!geometry().contains(QCursor::pos())) {
        m_bShowGeometries = false;
        Update();
    }
    GUI::CDialog::leaveEvent(e);
}

// ---------------------------------------------------------------------------
// Slots

void CGeometryPainter::OnUpdate()
{
    Update();
}

// The common last step of the editing slots: hands the view's state to the picker and then forces
// its value update. The order matters, because the update has to go out with the new geometries
// already in place.
void CGeometryPainter::OnUpdateGeometry()
{
    if (!m_pPicker)
        return;
    m_pView->GetGeometries(m_pPicker);
    m_pPicker->ForceValueUpdate();
}

void CGeometryPainter::OnSelectionChanged()
{
    SyncSliderControls(true);
}

// Runs while a slider moves. The picker is left alone until OnSliderControlFinished, so dragging
// does not force a value update for every step.
void CGeometryPainter::OnSliderControlUpdated()
{
    SyncSliderControls(false);
    Update();
}

// Writes the sliders once more before handing over, so the picker gets the final values even if no
// update signal came for them.
void CGeometryPainter::OnSliderControlFinished()
{
    SyncSliderControls(false);
    OnUpdateGeometry();
}

void CGeometryPainter::OnReset()
{
    if (!m_pPicker)
        return;
    // The prompt can be switched off in the options; the reset then happens at once and is only
    // noted on the console. A declined prompt leaves both picker and view untouched.
    if (OrvOptionsWindow::SafetyPromptsWanted()) {
        if (!AskReset(this))
            return;
    } else {
        std::cout << "CGeometryPainter::OnReset() -> Security query suppressed." << std::endl;
    }
    // Here the picker is changed first and the view reloaded from it, the reverse of the other
    // edits. Without the reload, OnUpdateGeometry would write the old geometries of the view back
    // over the reset.
    m_pPicker->ResetToDefaultValues(true);
    m_pView->SetGeometries(m_pPicker);
    OnUpdateGeometry();
}

void CGeometryPainter::OnAddPos()
{
    if (!m_pPicker)
        return;
    m_pView->AddGeometry(true);
    OnUpdateGeometry();
}

void CGeometryPainter::OnAddNeg()
{
    if (!m_pPicker)
        return;
    m_pView->AddGeometry(false);
    OnUpdateGeometry();
}

// Only the selection moves, no geometry changes, so the view and controls are refreshed and the
// picker is not informed.
void CGeometryPainter::OnSelectOther(int iMode)
{
    m_pView->SelectOther(iMode != 0);
    Update();
}

void CGeometryPainter::OnInvertSelected()
{
    if (!m_pPicker)
        return;
    m_pView->InvertSelectedGeometry();
    OnUpdateGeometry();
}

void CGeometryPainter::OnDuplicateSelected()
{
    if (!m_pPicker)
        return;
    m_pView->DuplicateSelectedGeometry();
    OnUpdateGeometry();
}

void CGeometryPainter::OnDeleteSelected()
{
    if (!m_pPicker)
        return;
    m_pView->DeleteSelectedGeometry();
    OnUpdateGeometry();
}

void CGeometryPainter::OnInvertAll()
{
    if (!m_pPicker)
        return;
    m_pView->InvertAll();
    OnUpdateGeometry();
}

void CGeometryPainter::OnFinish()
{
    // Nothing needs saving at this point, because the editing slots have already passed their
    // changes on.
    accept();
}

void CGeometryPainter::OnDisplayGeometriesChanged(int iButtonId)
{
    // Ids other than 1 and 2 fall back to showing none, the same mode that ResetsDialogControls
    // sets.
    if (iButtonId == 1)
        m_uiDisplayMode = CGeometryLabel::eDISPLAY_SELECTED;
    else if (iButtonId == 2)
        m_uiDisplayMode = CGeometryLabel::eDISPLAY_ALL;
    else
        m_uiDisplayMode = CGeometryLabel::eDISPLAY_NONE;
    Update();
}

void CGeometryPainter::OnContextmenu(int, const QPoint &)
{
    // The display buttons offer no menu; the signal is taken and dropped.
}

void CGeometryPainter::OnTimer()
{
    // A tick needs a picker and a visible window. When it is skipped, m_dLastTick stays as it is.
    if (!m_pPicker || !isVisible())
        return;
    // The elapsed time must be taken before m_dLastTick is renewed, or it would come out near
    // zero. Passing measured time instead of the nominal interval keeps the view's pace right when
    // ticks arrive late.
    const double elapsed = MP_UI_CalcTimeDifference(m_dLastTick);
    m_dLastTick = MP_UI_GetActualTime();
    m_pView->OnTimer(static_cast<float>(elapsed));
    repaint();
}
