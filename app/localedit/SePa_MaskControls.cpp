/*
 * Builds the panel in which the user picks a mask by type and sub type and edits it, and keeps its
 * buttons in step with the mask container. A type button leads to OnTypeSelected(), which refills
 * the sub type list; choosing an entry there emits SigSelected with the mask description. The edit
 * handlers change the selected mask in the container, recompute the painter's result where needed
 * and emit SigUpdate with a flag for the kind of refresh. Update() works the other way, reading
 * the container to set icons, values and enabled states. The type index 0 to 2 is shared by the
 * type table, the type buttons and the pages of the control stack.
 */
#include "app/localedit/SePa_MaskControls.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/orvdialogs.h"
#include "app/localedit/SePa_Selector.h"
#include "app/localedit/SelectivePainter.h"

#include <QtGui/QShortcut>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

using enum ISelectivePainterWindow::EUpdate;

namespace {
// Indexed by the sub type value, not by the position in the selector, which follows
// m_vSubTypeOrder. The macro only marks the texts for translation; SubTypeName() translates them
// when they are needed.
const char *const kStandardNames[12] = {
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_originalblend"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_expose_pos"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_expose_neg"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_colorize_pos"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_colorize_neg"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_hueshift"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_sharpen"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_blur"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_details_pos"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_details_neg"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_contrast_pos"),
    QT_TRANSLATE_NOOP("CSePa_MaskControls", "mask_standard_contrast_neg"),
};

struct SType
{
    const char *icon;
    const char *tooltip;
};
// Runs parallel to s_pType: entry i describes the button for type s_pType[i], so both tables must
// keep the same order.
const SType kTypes[3] = {
    {"SP_ModeEffects",
     QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Type Select Standard")},
    {"SP_ModeComposite",
     QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Type Select Composite")},
    {"SP_ModeTexture",
     QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Type Select Texture")},
};

QIcon FilledIcon(const QColor &colour)
{
    QPixmap dot(5, 5);
    dot.fill(colour);
    return QIcon(dot);
}

struct SOperation
{
    const char *icon;
    const char *tooltip;
    CSePa_MaskContainer::EMaskOperations op;
    bool strong;
};
// The position is the button number that OnOperation() receives. Each operation fills two
// neighbouring entries, light before strong, and the button layout in CreateGeneralControls()
// relies on this pairing.
const SOperation kOperations[6] = {
    {"SP_ErodeSmall", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Erode Mask Light"),
     CSePa_MaskContainer::eERODE, false},
    {"SP_ErodeLarge", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Erode Mask Strong"),
     CSePa_MaskContainer::eERODE, true},
    {"SP_DilateSmall", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Dilate Mask Light"),
     CSePa_MaskContainer::eDILATE, false},
    {"SP_DilateLarge", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Dilate Mask Strong"),
     CSePa_MaskContainer::eDILATE, true},
    {"SP_SmoothLight", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Smooth Mask Light"),
     CSePa_MaskContainer::eSMOOTH, false},
    {"SP_SmoothStrong", QT_TRANSLATE_NOOP("CSePa_MaskControls", "tooltip Selective Painter Window Smooth Mask Strong"),
     CSePa_MaskContainer::eSMOOTH, true},
};
} // namespace

// Translates the panel's type index into the container's type. Changing the order moves buttons
// and pages together, but kTypes has to be changed with it.
const int CSePa_MaskControls::s_pType[3] = {CSePa_MaskDescription::eTYPE_STANDARD,
                                           CSePa_MaskDescription::eTYPE_COMPOSITE,
                                           CSePa_MaskDescription::eTYPE_TEXTURE};

// ---- type-control stack ------------------------------------------------------------

CSePa_MaskControls::CTypeControlStack::CTypeControl::CTypeControl(QGroupBox *groupBox) : m_pGroupBox(groupBox)
{
    // The name is what the #TypeControl selector in SetBackground() matches, so the gradient
    // applies to the page itself and not to the widgets on it.
    setObjectName(QStringLiteral("TypeControl"));
    // With an ignored vertical policy the page adds no height to the stack until
    // ShowCurrentIndex() gives it another one.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
    new QVBoxLayout(this);
}

// Gives the page a darkened section of the group box's own vertical gradient, so that it looks
// sunk into the box. The two stops are found from where the page begins and ends within the box.
// The placeholder page has no group box and keeps its plain look.
void CSePa_MaskControls::CTypeControlStack::CTypeControl::SetBackground()
{
    if (!m_pGroupBox)
        return;
    // Brings the box to its current size first, since the fractions below are relative to its
    // height; a height of 0 would mean a division by zero.
    m_pGroupBox->adjustSize();
    const int H = m_pGroupBox->height();
    if (H <= 0)
        return;
    const int y = mapTo(m_pGroupBox, QPoint(0, 0)).y();
    // In a box 400 pixels high, a page that starts at 200 and is 100 high gets 0.5 and 0.75, so
    // its gradient runs from halfway to three quarters between the two box colours.
    const float tTop = float(y) / float(H);
    const float tBottom = float(y + height()) / float(H);
    bool okTop = false;
    bool okBottom = false;
    const QColor top =
        QColor::fromRgb(GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_BOXCOLOR+1")).toUInt(&okTop, 16));
    const QColor bottom =
        QColor::fromRgb(GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_BOXCOLOR")).toUInt(&okBottom, 16));
    // If either style code does not yield a hexadecimal number, the style sheet is left as it was
    // instead of being set with a wrong colour.
    if (!okTop || !okBottom)
        return;
    const QColor start = Helper::MathLerp(top, bottom, tTop).darker(115);
    const QColor end = Helper::MathLerp(top, bottom, tBottom).darker(115);
    QString sheet = QStringLiteral("#TypeControl { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                                   "stop: 0 #ColorStart, stop: 1 #ColorEnd); }");
    sheet.replace(QStringLiteral("ColorStart"), GUI::RGBToHexString(start.red(), start.green(), start.blue(), 1.0f));
    sheet.replace(QStringLiteral("ColorEnd"), GUI::RGBToHexString(end.red(), end.green(), end.blue(), 1.0f));
    setStyleSheet(sheet);
}

// Page position and height both enter the gradient, so it is worked out again on each resize and,
// below, on each show.
void CSePa_MaskControls::CTypeControlStack::CTypeControl::resizeEvent(QResizeEvent *event)
{
    SetBackground();
    QWidget::resizeEvent(event);
}

void CSePa_MaskControls::CTypeControlStack::CTypeControl::showEvent(QShowEvent *event)
{
    SetBackground();
    QWidget::showEvent(event);
}

// Puts an empty page at stack position 0, to be shown when the mask is inactive. The page for type
// index i therefore stands at position i + 1.
CSePa_MaskControls::CTypeControlStack::CTypeControlStack()
{
    auto *placeholder = new CTypeControl(nullptr);
    placeholder->layout()->setContentsMargins(0, 0, 0, 0);
    addWidget(placeholder);
}

// Shows the page of the current type or, with show false, the placeholder. For type index 1 the
// wanted position is 2; a position outside the stack, or the one already shown, changes nothing.
void CSePa_MaskControls::CTypeControlStack::ShowCurrentIndex(bool show)
{
    const int wanted = show ? m_iCurrentIndex + 1 : 0;
    if (wanted == currentIndex() || wanted < 0 || wanted >= count())
        return;
    setCurrentIndex(wanted);
    // A stacked widget takes its height from its largest page. Setting the others to Ignored
    // removes them from that reckoning, so the panel shrinks and grows with the visible page.
    for (int i = 0; i < count(); ++i)
        widget(i)->setSizePolicy(QSizePolicy::MinimumExpanding,
                                 i == wanted ? QSizePolicy::Maximum : QSizePolicy::Ignored);
    adjustSize();
}

// ---- construction ------------------------------------------------------------------

CSePa_MaskControls::CSePa_MaskControls(CSelectivePainter *painter)
    : CSePa_ControlBase<QScrollArea>(painter, painter)
{
    // Sets the order of the standard masks in the selector: position 3 shows sub type index 5 and
    // the last position shows index 6. The list has to contain each index from 0 to 11 once; one
    // left out could not be selected.
    for (unsigned int sub : {0u, 1u, 2u, 5u, 3u, 4u, 7u, 8u, 9u, 10u, 11u, 6u})
        m_vSubTypeOrder.append(sub);
    m_IconInactive = FilledIcon(QColor(0, 0, 0, 0));
    m_IconActive = FilledIcon(QColor(0, 255, 0));
    // Counts the types with at least one enabled sub type and takes the first of them as default.
    // If only textures are enabled, the count is 1 and the default index 2. CreateTypeSelector()
    // reads the count, so this has to come first.
    for (int i = 0; i < 3; ++i)
        if (CSePa_MaskDescription::sNumEnabled(CSePa_MaskDescription::EType(s_pType[i])) > 0) {
            if (m_uiNumTypes == 0)
                m_iDefaultTypeIdx = i;
            ++m_uiNumTypes;
        }

    setFixedWidth(250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);

    auto *contents = new QWidget();
    auto *outer = new QVBoxLayout(contents);
    // Ties the contents to their size hint, so the scrollable height follows when a type page is
    // shown or hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addSpacing(14);
    m_pGroupBox = new QGroupBox(tr("Mask control"), contents);
    m_pGroupBox->setFixedWidth(220);
    m_pGroupBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    // The layout must be attached before the Create methods run, because they fetch it through
    // box->layout(). The order of the calls is the order of the rows from top to bottom.
    auto *layout = new QVBoxLayout(m_pGroupBox);
    CreateTypeSelector(m_pGroupBox);
    layout->addSpacing(10);
    CreateSubTypeSelector(m_pGroupBox);
    CreateMaskControls(m_pGroupBox);
    CreateGeneralControls(m_pGroupBox);
    layout->addSpacing(10);
    CreateTypeControls(m_pGroupBox);
    outer->addWidget(m_pGroupBox);
    outer->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    setWidget(contents);
}

// Expects m_pGroupBox to exist, as it becomes the parent. The tooltip comes in as an untranslated
// key and is translated here; a null icon leaves the button without one, as for the activate
// button, whose icon UpdateControls() picks by state.
GUI::CPushButton *CSePa_MaskControls::MakeButton(const char *icon, const char *tooltip)
{
    auto *button = new GUI::CPushButton(m_pGroupBox);
    button->setFixedSize(30, 30);
    if (icon)
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setToolTip(SePa_Tooltip(tr(tooltip)));
    return button;
}

void CSePa_MaskControls::CreateTypeSelector(QGroupBox *box)
{
    auto *row = new QHBoxLayout();
    m_pTypeGroup = new QButtonGroup(this);
    m_pTypeGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(box);
        button->setFixedSize(30, 30);
        button->setCheckable(true);
        button->setChecked(false);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(kTypes[i].icon)));
        button->setToolTip(SePa_Tooltip(tr(kTypes[i].tooltip)));
        const bool enabled = CSePa_MaskDescription::sNumEnabled(CSePa_MaskDescription::EType(s_pType[i])) > 0;
        // With a single type there is nothing to choose, so its button stays hidden. The buttons
        // are created all the same, which lets InitTypeSelector() use the array without testing
        // for null.
        button->setVisible(m_uiNumTypes >= 2 && enabled);
        m_pTypeGroup->addButton(button, i);
        row->addWidget(button);
        m_apTypeButtons[i] = button;
    }
    // The button id is the type index. idPressed reacts when the mouse button goes down, and a
    // lambda is used because OnTypeSelected() takes a second argument.
    connect(m_pTypeGroup, &QButtonGroup::idPressed, this, [this](int id) { OnTypeSelected(id); });
    row->addItem(new QSpacerItem(GUI::AdjustWidth(0), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The constructor gave the box a QVBoxLayout, so the cast holds; it is needed because
    // addLayout() belongs to QBoxLayout and not to QLayout.
    static_cast<QBoxLayout *>(box->layout())->addLayout(row);
}

void CSePa_MaskControls::CreateSubTypeSelector(QGroupBox *box)
{
    m_pSubTypeSelector = new GUI::CComboBox(box);
    m_pSubTypeSelector->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_pSubTypeSelector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pSubTypeSelector->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Subtype Selector")));
    box->layout()->addWidget(m_pSubTypeSelector);
    connect(m_pSubTypeSelector, &QComboBox::currentIndexChanged, this, &CSePa_MaskControls::OnSubTypeSelected);
}

void CSePa_MaskControls::CreateMaskControls(QGroupBox *box)
{
    auto *row = new QHBoxLayout();
    m_pActivateButton = MakeButton(nullptr, QT_TR_NOOP("tooltip Selective Painter Window Activate Mask"));
    m_pActivateButton->setCheckable(true);
    row->addWidget(m_pActivateButton, 0, Qt::AlignLeft);
    m_pIntensitySlider = new GUI::CSlider(box, tr("Intensity"), tr("-"), tr("+"));
    m_pIntensitySlider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    m_pIntensitySlider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_pIntensitySlider->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Mask Intensity")));
    // Takes the reset position from the parameter record, so that the slider and a freshly reset
    // mask agree on the default intensity.
    m_pIntensitySlider->SetResetValueFloat(SSePa_MaskParam::sDefaultIntensityRel());
    row->addWidget(m_pIntensitySlider);
    m_pRemoveButton = MakeButton("SP_RemoveMask", QT_TR_NOOP("tooltip Selective Painter Window Remove Mask"));
    row->addWidget(m_pRemoveButton, 0, Qt::AlignRight);
    static_cast<QBoxLayout *>(box->layout())->addLayout(row);
    // clicked comes from a click and not from setChecked(), so it reports a decision by the user
    // rather than a change of state made by code.
    connect(m_pActivateButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnActivate);
    connect(m_pIntensitySlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::OnIntensity);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnRemove);
}

void CSePa_MaskControls::CreateGeneralControls(QGroupBox *box)
{
    auto *layout = static_cast<QBoxLayout *>(box->layout());
    layout->addSpacing(10);
    auto *block = new QVBoxLayout();
    auto *rowOne = new QHBoxLayout();
    m_pUndoButton = MakeButton("SP_Undo", QT_TR_NOOP("tooltip Selective Painter Window Undo"));
    rowOne->addWidget(m_pUndoButton, 0, Qt::AlignLeft);
    rowOne->addStretch(1);
    m_pInvertButton = MakeButton("SP_MaskInvert", QT_TR_NOOP("tooltip Selective Painter Window Invert Mask"));
    rowOne->addWidget(m_pInvertButton, 0, Qt::AlignRight);
    m_pClearButton = MakeButton("SP_MaskClear", QT_TR_NOOP("tooltip Selective Painter Window Clear Mask"));
    rowOne->addWidget(m_pClearButton, 0, Qt::AlignRight);
    block->addLayout(rowOne);
    connect(m_pUndoButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnUndo);
    connect(m_pInvertButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnInvert);
    connect(m_pClearButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnClear);

    auto *rowTwo = new QHBoxLayout();
    for (int i = 0; i < 6; ++i) {
        m_pOperationButtons[i] = MakeButton(kOperations[i].icon, kOperations[i].tooltip);
        // The pairs stand together: even ids lean right, odd ids left.
        rowTwo->addWidget(m_pOperationButtons[i], 0, i % 2 == 0 ? Qt::AlignRight : Qt::AlignLeft);
        // Stretches after the second and fourth button part the six into three groups, one for
        // each operation.
        if (i == 1 || i == 3)
            rowTwo->addStretch(1);
        connect(m_pOperationButtons[i], &QPushButton::clicked, this, [this, i] { OnOperation(i); });
    }
    block->addLayout(rowTwo);

    auto *rowThree = new QHBoxLayout();
    m_pCopyButton = MakeButton("SP_MaskCopy", QT_TR_NOOP("tooltip Selective Painter Window Copy Mask"));
    m_pPasteButton = MakeButton("SP_MaskPaste", QT_TR_NOOP("tooltip Selective Painter Window Paste Mask"));
    m_pSaveButton = MakeButton("SP_save_mask", QT_TR_NOOP("tooltip Selective Painter Window Save Mask"));
    m_pLoadButton = MakeButton("SP_load_mask", QT_TR_NOOP("tooltip Selective Painter Window Load Mask"));
    rowThree->addSpacing(38);
    rowThree->addWidget(m_pCopyButton, 0, Qt::AlignLeft);
    rowThree->addWidget(m_pPasteButton, 0, Qt::AlignLeft);
    rowThree->addStretch(1);
    rowThree->addWidget(m_pSaveButton, 0, Qt::AlignRight);
    rowThree->addWidget(m_pLoadButton, 0, Qt::AlignRight);
    rowThree->addSpacing(38);
    block->addLayout(rowThree);
    layout->addLayout(block);
    connect(m_pCopyButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnCopy);
    connect(m_pPasteButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnPaste);
    connect(m_pSaveButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnSave);
    connect(m_pLoadButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnLoad);
}

// Adds one page per type in the order of s_pType, after the placeholder that the stack made for
// itself; this order is what makes position i + 1 correct.
void CSePa_MaskControls::CreateTypeControls(QGroupBox *box)
{
    m_pTypeControlStack = new CTypeControlStack();
    m_pTypeControlStack->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    box->layout()->addWidget(m_pTypeControlStack);
    for (int i = 0; i < 3; ++i) {
        auto *page = new CTypeControlStack::CTypeControl(box);
        auto *layout = static_cast<QBoxLayout *>(page->layout());
        switch (s_pType[i]) {
        case CSePa_MaskDescription::eTYPE_COMPOSITE: CreateCompositeControls(layout); break;
        case CSePa_MaskDescription::eTYPE_TEXTURE: CreateTextureControls(layout); break;
        default: CreateStandardControls(layout); break;
        }
        // A page without controls would still take up room through its layout margins, so they are
        // removed.
        if (layout->count() == 0)
            layout->setContentsMargins(0, 0, 0, 0);
        m_pTypeControlStack->addWidget(page);
    }
}

void CSePa_MaskControls::CreateStandardControls(QBoxLayout *layout)
{
    // The standard effects have no parameters beyond the intensity.
    CreateCommonControls(layout, nullptr);
}

QPushButton *CSePa_MaskControls::ActivateButton() const { return m_pActivateButton; }
QPushButton *CSePa_MaskControls::RemoveButton() const { return m_pRemoveButton; }
QPushButton *CSePa_MaskControls::UndoButton() const { return m_pUndoButton; }
QPushButton *CSePa_MaskControls::InvertButton() const { return m_pInvertButton; }
QPushButton *CSePa_MaskControls::ClearButton() const { return m_pClearButton; }
QPushButton *CSePa_MaskControls::OperationButton(int i) const { return m_pOperationButtons[i]; }
QPushButton *CSePa_MaskControls::CopyButton() const { return m_pCopyButton; }
QPushButton *CSePa_MaskControls::PasteButton() const { return m_pPasteButton; }
QPushButton *CSePa_MaskControls::SaveButton() const { return m_pSaveButton; }
QPushButton *CSePa_MaskControls::LoadButton() const { return m_pLoadButton; }

// ---- choosing a mask ---------------------------------------------------------------

unsigned int CSePa_MaskControls::MapToSubTypeIdx(int typeIdx, unsigned int i) const
{
    if (!IsTypeIdxValid(typeIdx))
        return ~0u;
    if (s_pType[typeIdx] != CSePa_MaskDescription::eTYPE_STANDARD)
        return i;
    return i < unsigned(m_vSubTypeOrder.size()) ? m_vSubTypeOrder[int(i)] : ~0u;
}

// Composite and texture masks are numbered from 1 for the user, so index 0 is shown as number 1.
// Standard masks take their text from kStandardNames; the check against 12 guards that table.
QString CSePa_MaskControls::SubTypeName(int typeIdx, unsigned int sub) const
{
    if (!IsTypeIdxValid(typeIdx))
        return QStringLiteral("___UNKNOWN___");
    const auto type = static_cast<CSePa_MaskDescription::EType>(s_pType[typeIdx]);
    const int value = CSePa_MaskDescription::sSubType(type, sub);
    if (type == CSePa_MaskDescription::eTYPE_COMPOSITE && value >= 0)
        return tr("mask_composite_%1").arg(CSePa_MaskDescription::sSubTypeIdx(type, CSePa_MaskDescription::ESubType(value)) + 1);
    if (type == CSePa_MaskDescription::eTYPE_TEXTURE && value >= 0)
        return tr("mask_texture_%1").arg(CSePa_MaskDescription::sSubTypeIdx(type, CSePa_MaskDescription::ESubType(value)) + 1);
    if (type == CSePa_MaskDescription::eTYPE_STANDARD && value >= 0 && value < 12)
        return tr(kStandardNames[value]);
    return QStringLiteral("___UNKNOWN___");
}

// Each show event goes back to the default type and its first sub type, so an earlier choice does
// not survive hiding the panel.
void CSePa_MaskControls::showEvent(QShowEvent *event)
{
    InitTypeSelector();
    CSePa_ControlBase<QScrollArea>::showEvent(event);
}

void CSePa_MaskControls::InitTypeSelector()
{
    if (!IsTypeIdxValid(m_iDefaultTypeIdx))
        return;
    // Checking the button in code does not emit idPressed, so the handler is called directly. It
    // is forced because the stack may already stand on the default type, in which case the handler
    // would return at once.
    m_apTypeButtons[m_iDefaultTypeIdx]->setChecked(true);
    OnTypeSelected(m_iDefaultTypeIdx, true);
}

void CSePa_MaskControls::OnTypeSelected(int iTypeIdx, bool bForce)
{
    if (!IsTypeIdxValid(iTypeIdx) || (!bForce && iTypeIdx == m_pTypeControlStack->CurrentIndex()))
        return;
    // The index is set first because the steps after it ask the stack for the current type.
    m_pTypeControlStack->SetCurrentIndex(iTypeIdx);
    InitSubTypeSelector();
    InitTypeControls();
    emit SigUpdate(eUPDATE_REPAINT);
}

// Refills the list for the current type and selects its first entry. Signals are blocked
// throughout, since clearing the box and adding the first item would otherwise report selections
// halfway; OnSubTypeSelected() is then called once by hand. The signals it emits belong to the
// panel and are not blocked.
void CSePa_MaskControls::InitSubTypeSelector()
{
    const QSignalBlocker blocker(m_pSubTypeSelector);
    m_pSubTypeSelector->clear();
    const int typeIdx = m_pTypeControlStack->CurrentIndex();
    if (!IsTypeIdxValid(typeIdx))
        return;
    const auto type = static_cast<CSePa_MaskDescription::EType>(s_pType[typeIdx]);
    const unsigned int count = CSePa_MaskDescription::sMaxSubTypes(type);
    m_pSubTypeSelector->setMaxVisibleItems(int(count));
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int sub = MapToSubTypeIdx(typeIdx, i);
        // The sub type index is stored as item data because disabled entries are left out and
        // standard ones reordered, so the position in the list does not reveal it.
        if (sub != ~0u && CSePa_MaskDescription::sIsEnabled(type, sub))
            m_pSubTypeSelector->addItem(QIcon(), SubTypeName(typeIdx, sub), sub);
    }
    if (m_pSubTypeSelector->count() > 0) {
        m_pSubTypeSelector->setCurrentIndex(0);
        OnSubTypeSelected(0);
    }
}

// Rebuilds the mask description from the current type and the item's data, then announces it. Qt
// reports index -1 for an empty box, which the range check rejects.
void CSePa_MaskControls::OnSubTypeSelected(int iCBIdx)
{
    const int typeIdx = m_pTypeControlStack->CurrentIndex();
    if (!IsTypeIdxValid(typeIdx) || iCBIdx < 0 || iCBIdx >= m_pSubTypeSelector->count())
        return;
    const unsigned int sub = m_pSubTypeSelector->itemData(iCBIdx).toUInt();
    const CSePa_MaskDescription mask(static_cast<CSePa_MaskDescription::EType>(s_pType[typeIdx]), sub);
    std::printf("SelectivePainterGroup::OnSubTypeSelected() -> Type: %d   Index: %d\n", int(mask.m_eType),
                mask.SubTypeIdx());
    emit SigSelected(mask);
    emit SigStopPainting();
}

// ---- update ------------------------------------------------------------------------

void CSePa_MaskControls::Update()
{
    const int typeIdx = m_pTypeControlStack->CurrentIndex();
    if (IsTypeIdxValid(typeIdx)) {
        CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
        for (int i = 0; i < m_pSubTypeSelector->count(); ++i) {
            const CSePa_MaskDescription mask(static_cast<CSePa_MaskDescription::EType>(s_pType[typeIdx]),
                                             m_pSubTypeSelector->itemData(i).toUInt());
            if (mask.IsValid())
                m_pSubTypeSelector->setItemIcon(i, masks.GetParam(mask).bActive ? m_IconActive : m_IconInactive);
        }
    }
    UpdateControls();
    CSePa_ControlBase::Update();
}

// Derives the state of the controls from the selected mask. Most editing needs an active mask, and
// clearing, filtering, copying and saving also need painted content. Inverting does not, as it
// turns a blank mask into a full one.
void CSePa_MaskControls::UpdateControls()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    const SSePa_MaskParam param = masks.GetSelectedMaskParam();
    const bool on = param.bActive;
    const bool occupied = on && masks.IsCreated() && masks.IsMaskSelected() && masks.AccessSelectedMask().IsOccupied();
    m_pActivateButton->SetChecked(on, true);
    m_pActivateButton->setIcon(QIcon::fromTheme(on ? QStringLiteral("SP_MaskActive") : QStringLiteral("SP_MaskInActive")));
    m_pIntensitySlider->SetValueFloat(param.fIntensityRel, true);
    m_pTypeControlStack->ShowCurrentIndex(on);
    m_pActivateButton->setEnabled(true);
    m_pIntensitySlider->setEnabled(on);
    m_pRemoveButton->setEnabled(on);
    m_pInvertButton->setEnabled(on);
    m_pUndoButton->setEnabled(on && masks.IsUndoAvailable());
    m_pClearButton->setEnabled(occupied);
    for (QPushButton *b : m_pOperationButtons)
        b->setEnabled(occupied);
    m_pCopyButton->setEnabled(occupied);
    m_pSaveButton->setEnabled(occupied);
    // Paste and load do not depend on the active flag, because a successful paste or load
    // activates the mask itself.
    m_pPasteButton->setEnabled(masks.IsClipboardAvailable());
    m_pLoadButton->setEnabled(true);
    const int typeIdx = m_pTypeControlStack->CurrentIndex();
    if (!IsTypeIdxValid(typeIdx))
        return;
    if (s_pType[typeIdx] == CSePa_MaskDescription::eTYPE_COMPOSITE)
        UpdateCompositeControls(param);
    else if (s_pType[typeIdx] == CSePa_MaskDescription::eTYPE_TEXTURE)
        UpdateTextureControls(param);
}

// ---- mask row and edit block -------------------------------------------------------

void CSePa_MaskControls::Recompute() { m_pSelectivePainter->Painter().CalcResult(SSePa_Brush()); }

// Writes through the reference into the container's record. Painted content is not touched, so
// switching a mask off and on again loses nothing.
void CSePa_MaskControls::OnActivate()
{
    m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().bActive = m_pActivateButton->isChecked();
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

// Changes only the record: the mask keeps its levels, and no undo snapshot is taken.
void CSePa_MaskControls::OnIntensity()
{
    m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().fIntensityRel = m_pIntensitySlider->GetValueFloat();
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

void CSePa_MaskControls::OnRemove()
{
    std::printf("CSePa_MaskControls::OnRemove()\n");
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    if (!masks.IsMaskSelected())
        return;
    const auto &ask = m_pSelectivePainter->Host().askBeforeRemoving;
    // Asks when no callback is installed or when it returns true; only a callback that returns
    // false lets the removal go ahead without a question. Anything but a click on yes ends the
    // method with nothing changed.
    if (!ask || ask()) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Maske Löschen"),
                          tr("Soll die Maske inklusive aller Einstellungen gelöscht werden?"), tr("Ja"), tr("Nein"));
        box.exec();
        if (!box.YesClicked())
            return;
    } else {
        std::printf("CSePa_MaskControls::OnRemove() -> Security query suppressed.\n");
    }
    // RemoveImage() runs while the record still holds its values, since Reset() comes afterwards.
    // Clearing the undo record means that a removal cannot be taken back.
    RemoveImage();
    masks.ClearUndo();
    masks.GetSelectedMaskParam().Reset();
    masks.ClearSelectedMask();
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

// Recomputes only if a snapshot was restored; otherwise the image is unchanged and a repaint is
// requested instead.
void CSePa_MaskControls::OnUndo()
{
    const bool restored = m_pSelectivePainter->MaskContainer().CopyUndoToSelectedMask();
    if (restored)
        Recompute();
    emit SigUpdate(restored ? eUPDATE_IMAGE : eUPDATE_REPAINT);
}

void CSePa_MaskControls::OnOperation(int iIdx)
{
    if (iIdx < 0 || iIdx >= 6)
        return;
    PerformOperation(kOperations[iIdx].op, kOperations[iIdx].strong);
}

// The filter works in place, so the snapshot has to be taken before it. If the operation fails,
// neither a new result nor a signal follows.
void CSePa_MaskControls::PerformOperation(CSePa_MaskContainer::EMaskOperations op, bool strong)
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    if (!masks.PerformOnSelectedMask(op, strong))
        return;
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

// The undo snapshot comes first here as well. Inverting twice also restores the levels, because
// 65535 - (65535 - v) is v.
void CSePa_MaskControls::OnInvert()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    masks.InvertSelectedMask();
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

// Clears the pixels only; activity and intensity stay, in contrast to OnRemove(). The snapshot
// keeps the painted content available for one undo.
void CSePa_MaskControls::OnClear()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    masks.ClearSelectedMask();
    Recompute();
    emit SigUpdate(eUPDATE_IMAGE);
}

// Copying changes neither a mask nor the result, so there is no recomputation and a repaint is
// enough.
void CSePa_MaskControls::OnCopy()
{
    m_pSelectivePainter->MaskContainer().CopySelectedMaskToClipboard();
    emit SigUpdate(eUPDATE_REPAINT);
}

// The snapshot saves what the paste is about to overwrite. Pasting does not blend the two masks;
// it replaces the selected one entirely.
void CSePa_MaskControls::OnPaste()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    const bool pasted = masks.CopyClipboardToSelectedMask();
    if (pasted)
        Recompute();
    emit SigUpdate(pasted ? eUPDATE_IMAGE : eUPDATE_REPAINT);
}

void CSePa_MaskControls::OnSave()
{
    m_pSelectivePainter->MaskContainer().SaveSelectedMask();
    emit SigUpdate(eUPDATE_REPAINT);
}

// The snapshot is taken before the file dialog opens, because the container reads the file
// directly into the selected mask. A cancelled or failed load leads to a repaint only.
void CSePa_MaskControls::OnLoad()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    const bool loaded = masks.LoadToSelectedMask();
    if (loaded)
        Recompute();
    emit SigUpdate(loaded ? eUPDATE_IMAGE : eUPDATE_REPAINT);
}

void CSePa_MaskControls::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    // The shortcut clicks the button instead of calling OnUndo(). Qt ignores click() on a disabled
    // button, so the key obeys the state set in UpdateControls(). If the helper returns no
    // shortcut, nothing is connected.
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("undo"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, m_pUndoButton, &QPushButton::click);
}
