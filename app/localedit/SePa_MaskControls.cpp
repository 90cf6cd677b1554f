#include "app/localedit/SePa_MaskControls.h"

#include "app/frame/GUI_Slider.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/orvdialogs.h"
#include "app/localedit/SelectivePainter.h"

#include <QtGui/QShortcut>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {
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

struct SOperation
{
    const char *icon;
    const char *tooltip;
    CSePa_MaskContainer::EMaskOperations op;
    bool strong;
};
const SOperation kOperations[6] = {
    {"SP_ErodeSmall", "tooltip Selective Painter Window Erode Mask Light", CSePa_MaskContainer::eERODE, false},
    {"SP_ErodeLarge", "tooltip Selective Painter Window Erode Mask Strong", CSePa_MaskContainer::eERODE, true},
    {"SP_DilateSmall", "tooltip Selective Painter Window Dilate Mask Light", CSePa_MaskContainer::eDILATE, false},
    {"SP_DilateLarge", "tooltip Selective Painter Window Dilate Mask Strong", CSePa_MaskContainer::eDILATE, true},
    {"SP_SmoothLight", "tooltip Selective Painter Window Smooth Mask Light", CSePa_MaskContainer::eSMOOTH, false},
    {"SP_SmoothStrong", "tooltip Selective Painter Window Smooth Mask Strong", CSePa_MaskContainer::eSMOOTH, true},
};
} // namespace

CSePa_MaskControls::CSePa_MaskControls(CSelectivePainter *painter)
    : CSePa_ControlBase<QScrollArea>(painter, painter)
{
    m_vSubTypeOrder = {0, 1, 2, 5, 3, 4, 7, 8, 9, 10, 11, 6};
    m_IconActive = QIcon::fromTheme(QStringLiteral("SP_MaskActive"));
    m_IconInactive = QIcon::fromTheme(QStringLiteral("SP_MaskInActive"));
    setFixedWidth(250);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    m_pGroupBox = new QGroupBox();
    auto *layout = new QVBoxLayout(m_pGroupBox);

    m_pSubTypeSelector = new QComboBox(m_pGroupBox);
    m_pSubTypeSelector->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Subtype Selector")));
    layout->addWidget(m_pSubTypeSelector);
    connect(m_pSubTypeSelector, &QComboBox::currentIndexChanged, this, &CSePa_MaskControls::OnSubTypeSelected);

    auto *maskRow = new QHBoxLayout();
    m_pActivateButton = MakeButton(nullptr, "tooltip Selective Painter Window Activate Mask");
    m_pActivateButton->setCheckable(true);
    maskRow->addWidget(m_pActivateButton, 0, Qt::AlignLeft);
    m_pIntensitySlider = new GUI::CSlider(m_pGroupBox, tr("Intensity"), tr("-"), tr("+"));
    m_pIntensitySlider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    m_pIntensitySlider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_pIntensitySlider->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Mask Intensity")));
    m_pIntensitySlider->SetResetValueFloat(SSePa_MaskParam::sDefaultIntensityRel());
    maskRow->addWidget(m_pIntensitySlider);
    m_pRemoveButton = MakeButton("SP_RemoveMask", "tooltip Selective Painter Window Remove Mask");
    maskRow->addWidget(m_pRemoveButton, 0, Qt::AlignRight);
    layout->addLayout(maskRow);
    connect(m_pActivateButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnActivate);
    connect(m_pIntensitySlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MaskControls::OnIntensity);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnRemove);

    layout->addSpacing(10);
    auto *rowOne = new QHBoxLayout();
    m_pUndoButton = MakeButton("SP_Undo", "tooltip Selective Painter Window Undo");
    rowOne->addWidget(m_pUndoButton, 0, Qt::AlignLeft);
    rowOne->addStretch(1);
    m_pInvertButton = MakeButton("SP_MaskInvert", "tooltip Selective Painter Window Invert Mask");
    rowOne->addWidget(m_pInvertButton, 0, Qt::AlignRight);
    m_pClearButton = MakeButton("SP_MaskClear", "tooltip Selective Painter Window Clear Mask");
    rowOne->addWidget(m_pClearButton, 0, Qt::AlignRight);
    layout->addLayout(rowOne);
    connect(m_pUndoButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnUndo);
    connect(m_pInvertButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnInvert);
    connect(m_pClearButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnClear);

    auto *rowTwo = new QHBoxLayout();
    for (int i = 0; i < 6; ++i) {
        m_apOperationButtons[i] = MakeButton(kOperations[i].icon, kOperations[i].tooltip);
        rowTwo->addWidget(m_apOperationButtons[i]);
        connect(m_apOperationButtons[i], &QPushButton::clicked, this, [this, i] { OnOperation(i); });
    }
    layout->addLayout(rowTwo);

    auto *rowThree = new QHBoxLayout();
    m_pCopyButton = MakeButton("SP_MaskCopy", "tooltip Selective Painter Window Copy Mask");
    m_pPasteButton = MakeButton("SP_MaskPaste", "tooltip Selective Painter Window Paste Mask");
    m_pSaveButton = MakeButton("SP_save_mask", "tooltip Selective Painter Window Save Mask");
    m_pLoadButton = MakeButton("SP_load_mask", "tooltip Selective Painter Window Load Mask");
    rowThree->addWidget(m_pCopyButton, 0, Qt::AlignLeft);
    rowThree->addWidget(m_pPasteButton, 0, Qt::AlignLeft);
    rowThree->addStretch(1);
    rowThree->addWidget(m_pSaveButton, 0, Qt::AlignRight);
    rowThree->addWidget(m_pLoadButton, 0, Qt::AlignRight);
    layout->addLayout(rowThree);
    connect(m_pCopyButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnCopy);
    connect(m_pPasteButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnPaste);
    connect(m_pSaveButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnSave);
    connect(m_pLoadButton, &QPushButton::clicked, this, &CSePa_MaskControls::OnLoad);
    layout->addStretch(1);
    setWidget(m_pGroupBox);
}

QPushButton *CSePa_MaskControls::MakeButton(const char *icon, const char *tooltip)
{
    auto *button = new QPushButton(m_pGroupBox);
    if (icon)
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setToolTip(SePa_Tooltip(tr(tooltip)));
    return button;
}

int CSePa_MaskControls::MapToSubTypeIdx(int typeIdx, unsigned int i) const
{
    if (typeIdx != CSePa_MaskDescription::eTYPE_STANDARD)
        return int(i);
    return i < m_vSubTypeOrder.size() ? int(m_vSubTypeOrder[i]) : -1;
}

QString CSePa_MaskControls::SubTypeName(int typeIdx, unsigned int sub)
{
    if (typeIdx < 0 || typeIdx > 2)
        return QStringLiteral("___UNKNOWN___");
    const auto type = CSePa_MaskDescription::EType(typeIdx);
    const int value = CSePa_MaskDescription::sSubType(type, sub);
    if (type == CSePa_MaskDescription::eTYPE_COMPOSITE)
        return tr("mask_composite_%1").arg(sub + 1);
    if (type == CSePa_MaskDescription::eTYPE_TEXTURE)
        return tr("mask_texture_%1").arg(sub + 1);
    if (value >= 0 && value < 12)
        return tr(kStandardNames[value]);
    return QStringLiteral("___UNKNOWN___");
}

void CSePa_MaskControls::showEvent(QShowEvent *event)
{
    // The first enabled type; only the standard effects are enabled.
    for (int t = 0; t < 3; ++t)
        if (CSePa_MaskDescription::sNumEnabled(CSePa_MaskDescription::EType(t)) > 0) {
            m_iTypeIdx = t;
            InitSubTypeSelector();
            break;
        }
    CSePa_ControlBase<QScrollArea>::showEvent(event);
}

void CSePa_MaskControls::InitSubTypeSelector()
{
    const QSignalBlocker blocker(m_pSubTypeSelector);
    m_pSubTypeSelector->clear();
    const auto type = CSePa_MaskDescription::EType(m_iTypeIdx);
    const unsigned int count = CSePa_MaskDescription::sMaxSubTypes(type);
    m_pSubTypeSelector->setMaxVisibleItems(int(count));
    for (unsigned int i = 0; i < count; ++i) {
        const int sub = MapToSubTypeIdx(m_iTypeIdx, i);
        if (sub >= 0 && CSePa_MaskDescription::sIsEnabled(type, unsigned(sub)))
            m_pSubTypeSelector->addItem(QIcon(), SubTypeName(m_iTypeIdx, unsigned(sub)), unsigned(sub));
    }
    if (m_pSubTypeSelector->count() > 0) {
        m_pSubTypeSelector->setCurrentIndex(0);
        OnSubTypeSelected(0);
    }
}

void CSePa_MaskControls::OnSubTypeSelected(int iCBIdx)
{
    if (iCBIdx < 0 || iCBIdx >= m_pSubTypeSelector->count())
        return;
    const unsigned int sub = m_pSubTypeSelector->itemData(iCBIdx).toUInt();
    const CSePa_MaskDescription mask(CSePa_MaskDescription::EType(m_iTypeIdx), sub);
    std::printf("SelectivePainterGroup::OnSubTypeSelected() -> Type: %d   Index: %d\n", int(mask.m_eType),
                mask.SubTypeIdx());
    emit SigSelected(mask);
    emit SigStopPainting();
}

void CSePa_MaskControls::Update()
{
    const CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    for (int i = 0; i < m_pSubTypeSelector->count(); ++i) {
        const CSePa_MaskDescription mask(CSePa_MaskDescription::EType(m_iTypeIdx),
                                         m_pSubTypeSelector->itemData(i).toUInt());
        if (mask.IsValid())
            m_pSubTypeSelector->setItemIcon(
                i, const_cast<CSePa_MaskContainer &>(masks).GetParam(mask).bActive ? m_IconActive : m_IconInactive);
    }
    UpdateControls();
    CSePa_ControlBase::Update();
}

void CSePa_MaskControls::UpdateControls()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    const SSePa_MaskParam param = masks.GetSelectedMaskParam();
    const bool on = param.bActive;
    const bool occupied = on && masks.IsCreated() && masks.IsMaskSelected() && masks.AccessSelectedMask().IsOccupied();
    m_pActivateButton->setChecked(on);
    m_pActivateButton->setIcon(on ? m_IconActive : m_IconInactive);
    m_pIntensitySlider->SetValueFloat(param.fIntensityRel, true);
    m_pActivateButton->setEnabled(true);
    m_pIntensitySlider->setEnabled(on);
    m_pRemoveButton->setEnabled(on);
    m_pInvertButton->setEnabled(on);
    m_pUndoButton->setEnabled(on && masks.IsUndoAvailable());
    m_pClearButton->setEnabled(occupied);
    for (QPushButton *b : m_apOperationButtons)
        b->setEnabled(occupied);
    m_pCopyButton->setEnabled(occupied);
    m_pSaveButton->setEnabled(occupied);
    m_pPasteButton->setEnabled(masks.IsClipboardAvailable());
    m_pLoadButton->setEnabled(true);
}

void CSePa_MaskControls::Recompute() { m_pSelectivePainter->Painter().CalcResult(SSePa_Brush()); }

void CSePa_MaskControls::OnActivate()
{
    m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().bActive = m_pActivateButton->isChecked();
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnIntensity()
{
    m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().fIntensityRel = m_pIntensitySlider->GetValueFloat();
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnRemove()
{
    std::printf("CSePa_MaskControls::OnRemove()\n");
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    if (!masks.IsMaskSelected())
        return;
    const auto &ask = m_pSelectivePainter->Host().askBeforeRemoving;
    if (!ask || ask()) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Maske Löschen"),
                          tr("Soll die Maske inklusive aller Einstellungen gelöscht werden?"), tr("Ja"), tr("Nein"));
        box.exec();
        if (!box.YesClicked())
            return;
    } else {
        std::printf("CSePa_MaskControls::OnRemove() -> Security query suppressed.\n");
    }
    masks.ClearUndo();
    masks.GetSelectedMaskParam().Reset();
    masks.ClearSelectedMask();
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnUndo()
{
    const bool restored = m_pSelectivePainter->MaskContainer().CopyUndoToSelectedMask();
    if (restored)
        Recompute();
    emit SigUpdate(restored ? 1 : 0);
}

void CSePa_MaskControls::OnOperation(int iIdx)
{
    if (iIdx < 0 || iIdx >= 6)
        return;
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    if (!masks.PerformOnSelectedMask(kOperations[iIdx].op, kOperations[iIdx].strong))
        return;
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnInvert()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    masks.InvertSelectedMask();
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnClear()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    masks.ClearSelectedMask();
    Recompute();
    emit SigUpdate(1);
}

void CSePa_MaskControls::OnCopy()
{
    m_pSelectivePainter->MaskContainer().CopySelectedMaskToClipboard();
    emit SigUpdate(0);
}

void CSePa_MaskControls::OnPaste()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    const bool pasted = masks.CopyClipboardToSelectedMask();
    if (pasted)
        Recompute();
    emit SigUpdate(pasted ? 1 : 0);
}

void CSePa_MaskControls::OnSave()
{
    m_pSelectivePainter->MaskContainer().SaveSelectedMask();
    emit SigUpdate(0);
}

void CSePa_MaskControls::OnLoad()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    masks.CopySelectedMaskToUndo();
    const bool loaded = masks.LoadToSelectedMask();
    if (loaded)
        Recompute();
    emit SigUpdate(loaded ? 1 : 0);
}

void CSePa_MaskControls::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    if (QShortcut *s = helper->CreateShortcut(this, QStringLiteral("undo"), CShortcutHelper::eMOD_NONE))
        connect(s, &QShortcut::activated, m_pUndoButton, &QPushButton::click);
}
