/*
 * Builds and runs a window-modal dialog in which a crop, its aspect ratio, help lines and a
 * caption are chosen. The controls write into m_CropData and m_AspectRatio, and their slots then
 * call Update(), which renders the picture through the engine and brings the controls in line.
 * Showing the window measures the picture first and then resets everything to match it. Show()
 * blocks until the dialog closes and hands back a result that is filled in only after acceptance.
 * The mode decides between two button rows and whether the caption row is visible.
 */
#include "app/crop/orvcropwindow.h"

#include "app/crop/croplabel.h"
#include "app/crop/cropselection.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"

#include "engine/core/MP_calc_toolviews.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <iostream>

namespace {

// The text is a lookup key in the CCropWindow context, so changing a literal also detaches it from
// its translation.
QString Tr(const char *text)
{
    return QCoreApplication::translate("CCropWindow", text);
}

QString Tip(const char *text) { return GUI::ToolWindowToolTip(Tr(text)); }

#ifdef Q_OS_WIN
// Pixel sizes of the controls, one set for Windows and one for other platforms: a dialog button is
// 76 by 34 here and 106 by 34 there. A name added to one branch is needed in the other as well.
constexpr int kResetSize = 22, kValueHeight = 22, kHelperW = 35, kHelperH = 26, kToggleSize = 26, kEditHeight = 26,
              kCaptionSize = 26, kDialogW = 76, kDialogH = 34;
#else
constexpr int kResetSize = 26, kValueHeight = 26, kHelperW = 41, kHelperH = 30, kToggleSize = 30, kEditHeight = 30,
              kCaptionSize = 30, kDialogW = 106, kDialogH = 34;
#endif

} // namespace

// Scales the handle in proportion to the screen width. A screen as wide as fHANDLE_SIZE_REFERENCE
// gets the base size, one twice as wide gets double, and a narrower one stays at the base size.
int CCropWindow::HandleSizeForScreen(int screenWidth)
{
    return std::max(Helper::MathRound(static_cast<float>(screenWidth) / fHANDLE_SIZE_REFERENCE * fHANDLE_BASE_SIZE),
                    static_cast<int>(fHANDLE_BASE_SIZE));
}

CCropWindow::CCropWindow(QWidget *parent, EMode mode, PictureSource source)
    : GUI::CDialog(parent), m_eMode(mode), m_PictureSource(std::move(source))
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window is sized as if for 1440 by 900.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1440, 900);
    // The size must be known before the rows are built, because the caption field takes half of
    // m_iWidth.
    m_iWidth = static_cast<int>(static_cast<float>(geometry.width()) * fWINDOW_SCALE);
    m_iHeight = static_cast<int>(static_cast<float>(geometry.height()) * fWINDOW_SCALE);
    m_iHandleSize = HandleSizeForScreen(geometry.width());

    // CustomizeWindowHint turns off the default title bar hints, so just the title and the close
    // button are asked for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(m_iWidth, m_iHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetDialogTitle();
    setWindowOpacity(1.0);

    auto *layout = new QVBoxLayout(this);
    GUI::AdjustLayout(layout);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CreateTopControls(layout);
    CreateImage(layout);
    CreateImageControls(layout);
    CreateDialogControls(layout);
    // Runs last because it sets controls from all the rows. The window is still hidden at this
    // point, so the updates it triggers skip the picture.
    Reset();
}

CCropWindow::~CCropWindow()
{
    m_PixelBuffer.Destroy();
}

void CCropWindow::SetDialogTitle()
{
    setWindowTitle(m_eMode == eSAVE_RESULT ? Tr("Crop Window Title") : Tr("Crop Window Exposure Series Title"));
}

// The button starts as a child of the window, which therefore owns it. An empty icon name leaves
// the button without an icon for the caller to give it a text.
QPushButton *CCropWindow::MakeButton(const QString &icon, const QString &tip, int w, int h, bool checkable)
{
    auto *button = new QPushButton(this);
    if (!icon.isEmpty())
        button->setIcon(GUI::ThemeIcon(icon));
    button->setToolTip(tip);
    button->setFixedSize(w, h);
    button->setCheckable(checkable);
    // Enter means the window's accept button, whichever button was pressed
    // last (a focused auto-default button would take Enter for itself).
    button->setAutoDefault(false);
    return button;
}

// ---------------------------------------------------------------------------
// The four rows

void CCropWindow::CreateTopControls(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    // This spacer and its twin at the end of the row share the spare width and so centre the
    // controls.
    row->addSpacerItem(new QSpacerItem(GUI::AdjustWidth(0), 0, QSizePolicy::MinimumExpanding));

    m_pAspectResetButton =
        MakeButton(QStringLiteral("CropFormatReset"), Tip("tooltip Crop Window Reset Aspect Ratio"), kResetSize,
                   kResetSize, false);
    m_pAspectResetButton->setObjectName(QStringLiteral("aspect_reset"));
    connect(m_pAspectResetButton, &QPushButton::clicked, this, &CCropWindow::OnAspectReset);
    row->addWidget(m_pAspectResetButton);

    m_pAspectComboBox = new GUI::CComboBox(this);
    m_pAspectComboBox->setObjectName(QStringLiteral("aspect_presets"));
    m_pAspectComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_pAspectComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pAspectComboBox->setMaxVisibleItems(30);
    m_pAspectComboBox->setToolTip(Tip("tooltip Crop Window Aspect Ratio"));
    // The signal also fires when code changes the index, and SetUpAspectRatios() relies on that to
    // apply the starting preset.
    connect(m_pAspectComboBox, &QComboBox::currentIndexChanged, this, &CCropWindow::OnAspectSelected);
    row->addWidget(m_pAspectComboBox);

    static const char *const s_ValueTips[2] = {"tooltip Crop Window Aspect Ratio Value A",
                                               "tooltip Crop Window Aspect Ratio Value B"};
    for (int i = 0; i < 2; ++i) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(i == 0 ? QStringLiteral("aspect_a") : QStringLiteral("aspect_b"));
        box->setDecimals(2);
        box->setRange(CAspectRatio::fASPECT_VALUE_MIN, CAspectRatio::fASPECT_VALUE_MAX);
        // With keyboard tracking the value changes on every keystroke, so the crop follows while a
        // number is being typed.
        box->setKeyboardTracking(true);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setStyleSheet(QStringLiteral("QDoubleSpinBox::up-button { width: 0px; height: 0px; } "
                                          "QDoubleSpinBox::down-button { width: 0px; height: 0px; }"));
        box->setFixedHeight(kValueHeight);
        box->setToolTip(Tip(s_ValueTips[i]));
        // The captured index tells the slot which box was edited; that value is kept and the other
        // one is fitted to it.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, i](double) { OnAspectValueChanged(i); });
        m_pAspectValueBoxes[i] = box;
        row->addWidget(box);
        if (i == 0) {
            m_pAspectColonLabel = new QLabel(QStringLiteral(":"), this);
            row->addWidget(m_pAspectColonLabel);
        }
    }
    row->addSpacing(GUI::AdjustWidth(75));

    static const char *const s_HelperIcons[4] = {"CropHelplines_None", "CropHelplines_GoldenerSchnitt",
                                                 "CropHelplines_Drittel", "CropHelplines_GoldenSpiral"};
    static const char *const s_HelperTips[4] = {
        "tooltip Crop Window Helplines None", "tooltip Crop Window Helplines GoldenerSchnitt",
        "tooltip Crop Window Helplines Drittel", "tooltip Crop Window Helplines GoldenSpiral"};
    m_pHelperGroup = new QButtonGroup(this);
    m_pHelperGroup->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        // The index doubles as the button's id in the group, which is what OnHelperChanged()
        // switches on.
        m_pHelperButtons[i] = MakeButton(QLatin1String(s_HelperIcons[i]), Tip(s_HelperTips[i]), kHelperW, kHelperH, true);
        m_pHelperButtons[i]->setObjectName(QStringLiteral("helper_%1").arg(i));
        m_pHelperGroup->addButton(m_pHelperButtons[i], i);
        row->addWidget(m_pHelperButtons[i], 0, Qt::AlignHCenter);
    }
    // idPressed comes from a real press and not from setChecked(). Checking a button in code
    // therefore leaves m_CropData alone, and Reset() has to restore it separately.
    connect(m_pHelperGroup, &QButtonGroup::idPressed, this, &CCropWindow::OnHelperChanged);
    row->addSpacing(GUI::AdjustWidth(20));

    m_pCenterButton = MakeButton(QStringLiteral("CropHelpLines_Center"), Tip("tooltip Crop Window Center Marking"),
                                 kToggleSize, kToggleSize, true);
    m_pCenterButton->setObjectName(QStringLiteral("center_mark"));
    // Unlike a press, toggled also fires when setChecked() changes the state, so unchecking the
    // button in ResetTopControls() reaches the slot as well.
    connect(m_pCenterButton, &QPushButton::toggled, this, &CCropWindow::OnEnableCenter);
    row->addWidget(m_pCenterButton);
    m_pFlipXButton = MakeButton(QStringLiteral("CropHelplines_flipX"),
                                Tip("tooltip Crop Window Helplines GoldenSpiral FlipX"), kToggleSize, kToggleSize, true);
    m_pFlipXButton->setObjectName(QStringLiteral("flip_x"));
    connect(m_pFlipXButton, &QPushButton::toggled, this, &CCropWindow::OnHelperFlipX);
    row->addWidget(m_pFlipXButton);
    m_pFlipYButton = MakeButton(QStringLiteral("CropHelplines_flipY"),
                                Tip("tooltip Crop Window Helplines GoldenSpiral FlipY"), kToggleSize, kToggleSize, true);
    m_pFlipYButton->setObjectName(QStringLiteral("flip_y"));
    connect(m_pFlipYButton, &QPushButton::toggled, this, &CCropWindow::OnHelperFlipY);
    row->addWidget(m_pFlipYButton);

    row->addSpacerItem(new QSpacerItem(GUI::AdjustWidth(0), 0, QSizePolicy::MinimumExpanding));
    layout->addLayout(row);
}

void CCropWindow::CreateImage(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    m_pCropLabel = new CCropLabel(this);
    m_pCropLabel->setObjectName(QStringLiteral("crop_view"));
    m_pCropLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The view reports its changes through this signal, and the flags it carries go straight to
    // Update().
    connect(m_pCropLabel, &CCropLabel::SigUpdate, this, &CCropWindow::OnUpdate);
    row->addWidget(m_pCropLabel);
    // The stretch of 1 gives the view the height that the other rows leave over.
    layout->addLayout(row, 1);
}

void CCropWindow::CreateImageControls(QVBoxLayout *layout)
{
    // One panel holds the whole caption row, so that the exposure series mode can hide it in a
    // single call.
    m_pCaptionPanel = new QWidget(this);
    m_pCaptionPanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(m_pCaptionPanel);
    GUI::AdjustLayout(row);
    QMargins margins = row->contentsMargins();
    margins.setTop(0);
    margins.setBottom(4);
    row->setContentsMargins(margins);

    auto *label = new QLabel(Tr("Texteingabe"), m_pCaptionPanel);
    label->setFixedWidth(GUI::AdjustWidth(90));
    row->addWidget(label);

    m_pSubTitleEdit = new QLineEdit(m_pCaptionPanel);
    m_pSubTitleEdit->setObjectName(QStringLiteral("caption_text"));
    m_pSubTitleEdit->setMaxLength(1000);
    m_pSubTitleEdit->setFixedSize(m_iWidth / 2, kEditHeight);
    m_pSubTitleEdit->setToolTip(Tip("tooltip Crop Window SubTitle"));
    connect(m_pSubTitleEdit, &QLineEdit::textChanged, this, &CCropWindow::OnSubTitleChanged);
    row->addWidget(m_pSubTitleEdit);
    row->addStretch();

    m_pBackgroundButton = MakeButton(QStringLiteral("CropTextBackground"), Tip("tooltip Crop Window Background"),
                                     kCaptionSize, kCaptionSize, true);
    m_pBackgroundButton->setObjectName(QStringLiteral("caption_background"));
    // MakeButton() made the button a child of the window. It moves to the panel here so that
    // hiding the panel takes it along.
    m_pBackgroundButton->setParent(m_pCaptionPanel);
    connect(m_pBackgroundButton, &QPushButton::toggled, this, &CCropWindow::OnBackgroundChanged);
    row->addWidget(m_pBackgroundButton, 0, Qt::AlignRight);
    row->addSpacerItem(new QSpacerItem(50, 0, QSizePolicy::Maximum));

    static const char *const s_SizeIcons[3] = {"CropTextSmall", "CropTextMedium", "CropTextLarge"};
    static const char *const s_SizeTips[3] = {"tooltip Crop Window Font Small", "tooltip Crop Window Font Normal",
                                              "tooltip Crop Window Font Large"};
    m_pFontSizeGroup = new QButtonGroup(this);
    // The ids 0 to 2 are stored directly as m_iFontSize, and Reset() uses that value as an index
    // into these buttons.
    for (int i = 0; i < 3; ++i) {
        m_pFontSizeButtons[i] =
            MakeButton(QLatin1String(s_SizeIcons[i]), Tip(s_SizeTips[i]), kCaptionSize, kCaptionSize, true);
        m_pFontSizeButtons[i]->setObjectName(QStringLiteral("caption_size_%1").arg(i));
        m_pFontSizeButtons[i]->setParent(m_pCaptionPanel);
        m_pFontSizeGroup->addButton(m_pFontSizeButtons[i], i);
        row->addWidget(m_pFontSizeButtons[i], 0, Qt::AlignRight);
    }
    connect(m_pFontSizeGroup, &QButtonGroup::idPressed, this, &CCropWindow::OnSizeChanged);
    row->addSpacerItem(new QSpacerItem(50, 0, QSizePolicy::Maximum));

    static const char *const s_PosIcons[2] = {"CropTextBottom", "CropTextTop"};
    static const char *const s_PosTips[2] = {"tooltip Crop Window Position Bottom", "tooltip Crop Window Position Top"};
    m_pPositionGroup = new QButtonGroup(this);
    // Id 0 stands for the caption at the bottom and id 1 for the top; Reset() and
    // OnPositionChanged() depend on this order.
    for (int i = 0; i < 2; ++i) {
        m_pPositionButtons[i] =
            MakeButton(QLatin1String(s_PosIcons[i]), Tip(s_PosTips[i]), kCaptionSize, kCaptionSize, true);
        m_pPositionButtons[i]->setObjectName(QStringLiteral("caption_position_%1").arg(i));
        m_pPositionButtons[i]->setParent(m_pCaptionPanel);
        m_pPositionGroup->addButton(m_pPositionButtons[i], i);
        row->addWidget(m_pPositionButtons[i], 0, Qt::AlignRight);
    }
    connect(m_pPositionGroup, &QButtonGroup::idPressed, this, &CCropWindow::OnPositionChanged);

    layout->addWidget(m_pCaptionPanel);
    // The panel is built and then hidden rather than left out, because Reset() sets its controls
    // in both modes.
    if (m_eMode == eEXPOSURE_SERIES)
        m_pCaptionPanel->hide();
}

void CCropWindow::CreateDialogControls(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    GUI::AdjustLayout(row);
    row->addSpacing(GUI::AdjustWidth(6));
    auto *reset = MakeButton(QString(), Tip("tooltip Crop Window Reset"), kDialogW, kDialogH, false);
    reset->setText(Tr("Reset"));
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this, &CCropWindow::OnResetClicked);
    // Aligned left with a stretch of 1, the reset button pushes accept and cancel to the right end
    // of the row.
    row->addWidget(reset, 1, Qt::AlignLeft);
    if (m_eMode == eSAVE_RESULT)
        CreateDialogControlsA(row);
    else
        CreateDialogControlsB(row);
    row->addSpacing(GUI::AdjustWidth(6));
    layout->addLayout(row);
}

// The row for saving a result. Its accept button is not kept in a member, so it stays enabled with
// or without a selection.
void CCropWindow::CreateDialogControlsA(QHBoxLayout *row)
{
    auto *save = MakeButton(QString(), Tip("tooltip Crop Window Speichern"), kDialogW, kDialogH, false);
    save->setText(Tr("Speichern"));
    save->setObjectName(QStringLiteral("accept"));
    // MakeButton() switches auto-default off for its buttons, so Enter reaches the one that is set
    // as default here.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &CCropWindow::OnAccept);
    row->addWidget(save, 1, Qt::AlignRight);
    auto *cancel = MakeButton(QString(), Tip("tooltip Crop Window Abbrechen"), kDialogW, kDialogH, false);
    cancel->setText(Tr("Abbrechen"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &CCropWindow::OnReject);
    row->addWidget(cancel, 0, Qt::AlignRight);
}

void CCropWindow::CreateDialogControlsB(QHBoxLayout *row)
{
    // Kept in a member because UpdateDialogControls() enables it only while there is a selection.
    m_pAcceptButton =
        MakeButton(QString(), Tip("tooltip Crop Window Exposure Series Übernehmen"), kDialogW, kDialogH, false);
    m_pAcceptButton->setText(Tr("Übernehmen"));
    m_pAcceptButton->setObjectName(QStringLiteral("accept"));
    m_pAcceptButton->setDefault(true);
    connect(m_pAcceptButton, &QPushButton::clicked, this, &CCropWindow::OnAccept);
    row->addWidget(m_pAcceptButton, 1, Qt::AlignRight);
    auto *cancel =
        MakeButton(QString(), Tip("tooltip Crop Window Exposure Series Abbrechen"), kDialogW, kDialogH, false);
    cancel->setText(Tr("Abbrechen"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &CCropWindow::OnReject);
    row->addWidget(cancel, 0, Qt::AlignRight);
}

// ---------------------------------------------------------------------------
// Running the window

SCropResult CCropWindow::Show()
{
    // A rejected dialog returns this record as constructed. m_bCancelled is cleared on the
    // accepted path alone, so callers should test it before they use the crop data.
    SCropResult result;
    std::cout << "CCropWindow::Show() -> " << int(CAspectRatio::eCOUNT) << " Aspect presets found." << std::endl;
    std::cout << "CCropWindow::Show() -> Handle size: " << m_iHandleSize << std::endl;
    if (GUI::CDialog::Show() != GUI::CDialog::eACCEPTED)
        return result;
    // Without a selection, accepting is still valid: the crop fields keep their initial values and
    // the caption is returned all the same.
    if (m_pCropLabel->HasSelection()) {
        std::cout << "CCropWindow::Show() -> Crop is used..." << std::endl;
        result.m_CropData.m_bCropUsed = true;
        result.m_CropData.m_rcCropRel = m_pCropLabel->GetSelectionRel();
    }
    // The caption and the ratio are handed over. The help lines, the centre mark and the flips are
    // not, as they belong to the view in the window.
    result.m_CropData.m_strSubTitle = m_CropData.m_strSubTitle;
    result.m_CropData.m_bTextBackground = m_CropData.m_bTextBackground;
    result.m_CropData.m_strFontName = m_CropData.m_strFontName;
    result.m_CropData.m_iFontSize = m_CropData.m_iFontSize;
    result.m_CropData.m_bTextBottom = m_CropData.m_bTextBottom;
    result.m_CropData.m_fAspectRatio = m_CropData.m_fAspectRatio;
    result.m_bCancelled = false;

    // The picture is asked for its size just for the log below; without a source both values stay
    // 0.
    int w = 0, h = 0;
    if (m_PictureSource)
        m_PictureSource(&w, &h);
    const auto &r = result.m_CropData.m_rcCropRel;
    std::cout << "CCropWindow::Show() -> " << r.Left() << " / " << r.Right() << " / " << r.Top() << " / " << r.Bottom()
              << std::endl;
    // Rounds both edges first and then subtracts. With a width of 1000, edges at 0.1004 and 0.5006
    // become 100 and 501 and give 401, whereas rounding the width itself would give 400.
    std::cout << "CCropWindow::Show() -> " << w << " / " << h << " ==> "
              << Helper::MathRound(r.Right() * float(w)) - Helper::MathRound(r.Left() * float(w)) << " / "
              << Helper::MathRound(r.Bottom() * float(h)) - Helper::MathRound(r.Top() * float(h)) << std::endl;
    return result;
}

// Prepares the window for the current picture each time it appears. The picture's ratio and
// whether it can be cropped must be set before Reset(), which builds the preset list from them.
void CCropWindow::showEvent(QShowEvent *e)
{
    int w = 0, h = 0;
    if (m_PictureSource)
        m_PictureSource(&w, &h);
    std::cout << "CCropWindow::showEvent -> Window size: " << m_iWidth << " / " << m_iHeight << std::endl;
    std::cout << "CCropWindow::showEvent -> Image size: " << w << " / " << h << std::endl;
    // The shorter side becomes 1: 6000 by 4000 gives 1.5 to 1, and 4000 by 6000 gives 1 to 1.5.
    // Without a picture it stays 1 to 1.
    float a = 1.0f, b = 1.0f;
    if (w >= 1 && h >= 1) {
        const float r = static_cast<float>(w) / static_cast<float>(h);
        if (r >= 1.0f)
            a = r;
        else
            b = 1.0f / r;
    }
    m_AspectRatio.SetFixedAB(a, b);
    // Both sides need at least twice the smallest selection; otherwise cropping is switched off
    // for this picture.
    const int minimum = 2 * m_pCropLabel->Selection()->SizeMin();
    m_pCropLabel->Selection()->m_bCropPossible = w >= minimum && h >= minimum;
    Reset();
    // The focus goes to the window itself, so no input field holds it at the start.
    setFocus(Qt::OtherFocusReason);
    GUI::CDialog::showEvent(e);
}

void CCropWindow::hideEvent(QHideEvent *e)
{
    // Releases the pixels while the window is hidden. The next showEvent() resets the window,
    // which renders them anew.
    m_pCropLabel->setPixmap(QPixmap());
    std::cout << "CCropWindow::hideEvent -> Pixmap has been destroyed." << std::endl;
    GUI::CDialog::hideEvent(e);
}

// Restores the defaults and then the controls that show them. m_CropData comes first: the top
// controls later store the starting ratio in it, and a later reset would wipe that out again.
void CCropWindow::Reset()
{
    std::cout << "CCropWindow::Reset() - Window mode: " << int(m_eMode) << std::endl;
    m_CropData.Reset();
    m_pCropLabel->Reset();
    // Clearing a text that is not empty emits textChanged, so OnSubTitleChanged() runs from here
    // and triggers an update of its own.
    m_pSubTitleEdit->clear();
    ResetTopControls();
    m_pBackgroundButton->setChecked(m_CropData.m_bTextBackground);
    m_pPositionButtons[m_CropData.m_bTextBottom ? 0 : 1]->setChecked(true);
    // The font size is used as an array index and has to stay between 0 and 2.
    m_pFontSizeButtons[m_CropData.m_iFontSize]->setChecked(true);
}

void CCropWindow::ResetTopControls()
{
    m_AspectRatio.Reset();
    SetUpAspectRatios();
    // Checking the button does not call OnHelperChanged(); the help-line type itself has been
    // restored with m_CropData in Reset().
    m_pHelperButtons[0]->setChecked(true);
    m_pCenterButton->setChecked(false);
    m_pFlipXButton->setChecked(false);
    m_pFlipYButton->setChecked(false);
}

// Refills the preset list and selects the starting entry. If the picture is too small to crop, the
// free entry is the only one listed.
void CCropWindow::SetUpAspectRatios()
{
    std::cout << "CCropWindow::SetUpAspectRatios()" << std::endl;
    // Clearing and filling change the current index several times. Blocking the signals keeps
    // OnAspectSelected() from running on a half-built list.
    m_pAspectComboBox->blockSignals(true);
    m_pAspectComboBox->clear();
    const bool possible = m_pCropLabel->Selection()->m_bCropPossible;
    for (int i = 0; i < CAspectRatio::eCOUNT; ++i) {
        if (!possible && i != CAspectRatio::eFREE)
            continue;
        if (CAspectRatio::Preset(i).m_bSeparatorBefore)
            m_pAspectComboBox->insertSeparator(m_pAspectComboBox->count());
        // The preset travels as item data because a separator takes up a row of its own, so behind
        // one the row number and the preset number differ.
        m_pAspectComboBox->addItem(QIcon(), CAspectRatio::EntryText(i),
                                   QVariant::fromValue(static_cast<CAspectRatio::ERatios>(i)));
    }
    m_pAspectComboBox->blockSignals(false);
    std::cout << "CCropWindow::SetUpAspectRatios() -> " << m_pAspectComboBox->count() << " Item(s) available."
              << std::endl;
    // A combo box selects its first entry by itself while being filled. Going through -1 makes the
    // next call a real change, so the slot also runs when the entry wanted is 0.
    m_pAspectComboBox->SetCurrentIndex(-1, true);
    m_pAspectComboBox->SetCurrentIndex(possible ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Rendering and controls

void CCropWindow::Update(unsigned int uiFlags)
{
    // A hidden window skips the rendering but still updates its controls, which is how the
    // constructor's Reset() sets them up.
    if (isVisible()) {
        int w = 0, h = 0;
        const unsigned short *picture = m_PictureSource ? m_PictureSource(&w, &h) : nullptr;
        const int b = m_pCropLabel->BorderSize();
        // The view's border is taken off on both sides; what remains is the size of the rendered
        // image.
        const int vw = m_pCropLabel->width() - 2 * b;
        const int vh = m_pCropLabel->height() - 2 * b;
        // A view squeezed to nothing renders nothing: no buffer or image of
        // no size is made.
        if (picture && vw >= 1 && vh >= 1) {
            const unsigned int n = static_cast<unsigned int>(vw) * static_cast<unsigned int>(vh);
            bool ready = true;
            // The buffer is replaced only when it is too small, so repeated updates at one size
            // allocate nothing.
            if (m_PixelBuffer.IsEmpty() || m_PixelBuffer.Capacity() < n) {
                try {
                    m_PixelBuffer.Create(n);
                } catch (const std::bad_alloc &) {
                    // If memory runs out, the old pixmap stays and the controls are still updated.
                    ready = false;
                }
            }
            float l = 0, t = 0, r = 0, bo = 0;
            // The first of two passes renders with the full picture as the crop and is there for
            // its outputs: they tell where the picture lies inside the view.
            if (ready && MP_UI_previewCropView(vw, vh, m_PixelBuffer.Data(), w, h, picture, 0.0f, 0.0f, 1.0f, 1.0f,
                                               &l, &t, &r, &bo) != 0) {
                Helper::SRangedRectRel rel;
                rel.Set(l, t, r, bo);
                m_pCropLabel->SetImageFrameRel(rel);
                m_pCropLabel->Update();
                // The selection is read only after the view has taken over the new frame and
                // updated itself, so the second pass renders the selection that belongs to this
                // frame.
                const Helper::SRangedRectRel sel = m_pCropLabel->GetSelectionRel();
                if (MP_UI_previewCropView(vw, vh, m_PixelBuffer.Data(), w, h, picture, sel.Left(), sel.Top(),
                                          sel.Right(), sel.Bottom()) != 0) {
                    // The image wraps the buffer without copying, with rows of 4 bytes per pixel.
                    // Converting it to a pixmap makes the copy that the view keeps when the buffer
                    // is overwritten.
                    const QImage image(reinterpret_cast<const uchar *>(m_PixelBuffer.Data()), vw, vh, 4 * vw,
                                       QImage::Format_ARGB32);
                    m_pCropLabel->setPixmap(QPixmap::fromImage(image));
                    // repaint() draws at once instead of queuing a paint event, so the view keeps
                    // up with a drag.
                    repaint();
                }
            }
        }
    } else {
        std::cout << "CCropWindow::Update() -> Skipping image update." << std::endl;
    }
    if (uiFlags & eUPDATE_CONTROLS) {
        UpdateTopControls((uiFlags & eUPDATE_MOVE_FOCUS) != 0);
        UpdateDialogControls();
    }
}

void CCropWindow::UpdateTopControls(bool bMoveFocus)
{
    const bool possible = m_pCropLabel->Selection()->m_bCropPossible;
    m_pAspectComboBox->setEnabled(possible);
    // There is something to reset only if the selection differs from the default one.
    m_pAspectResetButton->setEnabled(possible && !m_pCropLabel->HasDefaultSelection());
    const bool input = m_AspectRatio.InputAvailable();
    for (int i = 0; i < 2; ++i) {
        QDoubleSpinBox *box = m_pAspectValueBoxes[i];
        // Setting the value would otherwise emit valueChanged and run OnAspectValueChanged(),
        // which calls Update() and comes back here.
        const QSignalBlocker blocker(box);
        box->setAlignment(input ? Qt::AlignLeft : Qt::AlignCenter);
        // A spin box shows its special text only while it stands at its minimum, so the 1.0 set
        // next and fASPECT_VALUE_MIN belong together.
        box->setSpecialValueText(input ? QString() : QStringLiteral("----"));
        box->setValue(input ? m_AspectRatio.GetValue(unsigned(i)) : 1.0);
        box->setEnabled(input);
    }
    m_pAspectColonLabel->setEnabled(input);
    // Flipping applies to helper type 2, which OnHelperChanged() sets for button 3 alone.
    m_pFlipXButton->setEnabled(m_CropData.m_iHelperType == 2);
    m_pFlipYButton->setEnabled(m_CropData.m_iHelperType == 2);
    // Moves the focus out of the value boxes, but only on request. OnAspectValueChanged() passes
    // eUPDATE_CONTROLS by itself, so typing does not lose its box.
    if (bMoveFocus && possible && (m_pAspectValueBoxes[0]->hasFocus() || m_pAspectValueBoxes[1]->hasFocus()))
        m_pAspectComboBox->setFocus();
}

void CCropWindow::UpdateDialogControls()
{
    if (m_eMode == eEXPOSURE_SERIES && m_pAcceptButton)
        m_pAcceptButton->setEnabled(m_pCropLabel->HasSelection());
}

// Draws the caption onto whatever the painter is bound to, laid out for that device's full size
// instead of the view's. The data comes from the caller, so a result returned by Show() can be
// used after the window has closed.
void CCropWindow::DrawText(QPainter &painter, const SCropData &data) const
{
    const QPaintDevice *device = painter.device();
    if (!device || device->width() < 1 || device->height() < 1)
        return;
    Helper::SRangedRect<int> rc;
    rc.SetRange(Helper::SRange<int>(0, device->width()), Helper::SRange<int>(0, device->height()));
    rc.Set(0, 0, device->width(), device->height());
    m_pCropLabel->DrawText(painter, rc, data, false);
}

void CCropWindow::CreateShortcuts(CShortcutHelper *pHelper)
{
    m_pCropLabel->CreateShortcuts(pHelper);
}

// ---------------------------------------------------------------------------
// Slots

void CCropWindow::OnUpdate(quint32 uiUpdateFlags)
{
    Update(uiUpdateFlags);
}

// Applies the preset behind a list entry and starts the selection afresh. An index of -1 leaves
// the ratio in its reset state.
void CCropWindow::OnAspectSelected(int iIdx)
{
    std::cout << "CCropWindow::OnAspectSelected() -> " << iIdx << std::endl;
    m_AspectRatio.Reset();
    if (iIdx >= 0 && iIdx < m_pAspectComboBox->count()) {
        const QVariant data = m_pAspectComboBox->itemData(iIdx);
        // An entry that carries no preset, such as a separator, falls back to preset 0.
        m_AspectRatio.Set(data.canConvert<CAspectRatio::ERatios>() ? int(data.value<CAspectRatio::ERatios>()) : 0);
    }
    m_CropData.m_fAspectRatio = m_AspectRatio.Ratio();
    m_pCropLabel->Reset();
    Update(eUPDATE_ALL);
}

void CCropWindow::OnAspectValueChanged(int iIdx)
{
    const CCropSelection *selection = m_pCropLabel->Selection();
    const float rmin = selection->m_fRatioMin;
    const float rmax = selection->m_fRatioMax;
    // The limits are divisors below. Written this way, the test also refuses values that are not a
    // number.
    if (!(rmin > 0.0f) || !(rmax > 0.0f))
        return;
    float a = static_cast<float>(m_pAspectValueBoxes[0]->value());
    float b = static_cast<float>(m_pAspectValueBoxes[1]->value());
    // The edited value stays and the other one moves until a / b lies between the limits. With
    // limits 0.5 and 2, typing a = 3 beside b = 1 allows b from 1.5 to 6, so b becomes 1.5. Typing
    // b = 4 beside a = 1 allows a from 2 to 8, so a becomes 2.
    if (iIdx == 0)
        b = Helper::MathRound(Helper::MathClamp(b, a / rmax, a / rmin), 2);
    else if (iIdx == 1)
        a = Helper::MathRound(Helper::MathClamp(a, b * rmin, b * rmax), 2);
    else
        return;
    // Compares a list row with a preset number, which holds only while no separator stands ahead
    // of eFREE_AB in the list.
    if (m_pAspectComboBox->currentIndex() != CAspectRatio::eFREE_AB)
        m_pAspectComboBox->SetCurrentIndex(CAspectRatio::eFREE_AB, true);
    m_AspectRatio.SetValue(0, a);
    m_AspectRatio.SetValue(1, b);
    m_CropData.m_fAspectRatio = m_AspectRatio.Ratio();
    m_pCropLabel->Reset();
    // The fitted partner value appears in its box through UpdateTopControls(), where signals are
    // blocked.
    Update(eUPDATE_CONTROLS);
}

// Resets just the selection; the chosen preset and its ratio stay.
void CCropWindow::OnAspectReset()
{
    m_pCropLabel->Reset();
    Update(eUPDATE_ALL);
}

// Turns a button into a type and a ratio. Buttons 1 and 2 share type 1 and differ in where the
// lines fall, button 3 is type 2 with the golden ratio, and any other id switches the lines off
// with a ratio of -1.
void CCropWindow::OnHelperChanged(int iButtonId)
{
    switch (iButtonId) {
    case 1:
        m_CropData.m_iHelperType = 1;
        m_CropData.m_fHelperRatio = fGOLDEN_RATIO;
        break;
    case 2:
        m_CropData.m_iHelperType = 1;
        m_CropData.m_fHelperRatio = fRULE_OF_THIRDS;
        break;
    case 3:
        m_CropData.m_iHelperType = 2;
        m_CropData.m_fHelperRatio = fGOLDEN_RATIO;
        break;
    default:
        m_CropData.m_iHelperType = 0;
        m_CropData.m_fHelperRatio = -1.0f;
        break;
    }
    Update(eUPDATE_ALL);
}

void CCropWindow::OnEnableCenter(bool bState)
{
    std::cout << "CCropWindow::OnEnableCenter()-> " << (bState ? 1 : 0) << std::endl;
    m_CropData.m_bShowCenter = bState;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnHelperFlipX(bool bState)
{
    m_CropData.m_bHelperFlipX = bState;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnHelperFlipY(bool bState)
{
    m_CropData.m_bHelperFlipY = bState;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnBackgroundChanged(bool bState)
{
    m_CropData.m_bTextBackground = bState;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnSubTitleChanged(QString strSubTitle)
{
    m_CropData.m_strSubTitle = strSubTitle;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnSizeChanged(int iButtonId)
{
    // An id outside 0 to 2 is ignored because Reset() uses the stored size as an index.
    if (iButtonId >= 0 && iButtonId <= 2)
        m_CropData.m_iFontSize = iButtonId;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnPositionChanged(int iButtonId)
{
    // Any id other than 0 or 1 leaves the position unchanged.
    if (iButtonId == 0)
        m_CropData.m_bTextBottom = true;
    else if (iButtonId == 1)
        m_CropData.m_bTextBottom = false;
    Update(eUPDATE_ALL);
}

void CCropWindow::OnResetClicked()
{
    Reset();
    // Reset() updates the window midway, while later controls are still being set, so a full
    // update follows once everything is back at its default.
    Update(eUPDATE_ALL);
}

void CCropWindow::OnAccept()
{
    // Ends the dialog as accepted, after which Show() collects the crop and the caption.
    accept();
}

void CCropWindow::OnReject()
{
    reject();
}
