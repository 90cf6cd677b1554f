/*
 * Loads a preset file into the tile's own CPostProcessing and renders it through a preview buffer
 * shared by all presets, so filling the buffer, processing and fetching the picture must follow
 * one another directly. The reset and save buttons double as state: loading, resetting and a
 * successful save disable them, which marks the preset as equal to its file. Rename, reset and
 * save act on the preset here, while copy, delete and move only emit a signal carrying the tile.
 * Questions and name inputs pass through two replaceable hooks shared by all tiles.
 */
#include "app/postprocessing/orvpresetgroupbox.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/usagecount.h"
#include "app/options/orvoptionswindow.h"
#include "app/views/orvexposurelabel.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kLayoutSpacing = 8;
constexpr int kButtonColumnSpacing = 15;
constexpr int kButtonSize = 18;
constexpr int kPictureBorderWidth = 3;

// Marks a preset file of the user's own folder; written in lower case only.
constexpr char kUserPresetMarker[] = "_vu_";

constexpr char kDialogStyle[] = "QPushButton{min-width:80px; min-height: 25px}";

// A static inside the function is created on first use, so it does not depend on the order in
// which other static objects are set up. It starts empty, which means the real dialog is shown.
OrvPresetGroupBox::QuestionHook &QuestionOverride()
{
    static OrvPresetGroupBox::QuestionHook hook;
    return hook;
}

OrvPresetGroupBox::InputHook &InputOverride()
{
    static OrvPresetGroupBox::InputHook hook;
    return hook;
}

// Accepts null because save, rename and delete exist only on editable tiles and the move buttons
// are not created at all.
void SetVisibleIf(QPushButton *button, bool visible)
{
    if (button)
        button->setVisible(visible);
}

void SetEnabledIf(QPushButton *button, bool enabled)
{
    if (button)
        button->setEnabled(enabled);
}

} // namespace

// The hooks apply to every tile and stay in place until the next call; passing empty functions
// brings the dialogs back.
void OrvPresetGroupBox::SetDialogHooks(QuestionHook question, InputHook input)
{
    QuestionOverride() = std::move(question);
    InputOverride() = std::move(input);
}

// The yes/no question of the tile; true when "Ja" was clicked.
static bool AskQuestion(QWidget *parent, const QString &title, const QString &text)
{
    // An empty std::function tests as false and falls through to the dialog.
    if (const auto &hook = QuestionOverride())
        return hook(title, text);
    OrvMessageBox box(parent, QMessageBox::Question, title, text, OrvPresetGroupBox::tr("Ja"),
                      OrvPresetGroupBox::tr("Nein"));
    box.setStyleSheet(QLatin1String(kDialogStyle));
    box.exec();
    return box.YesClicked();
}

// The name input of the tile; a null string when cancelled.
static QString AskName(QWidget *parent, const QString &title, const QString &label, const QString &text)
{
    // The hook has to keep the same convention as the dialog: a null string for a cancel, a
    // non-null one, even if empty, for an answer.
    if (const auto &hook = InputOverride())
        return hook(title, label, text);
    OrvInputDialog dialog(parent, title, label, text, OrvPresetGroupBox::tr("OK"), OrvPresetGroupBox::tr("Abbrechen"));
    dialog.setStyleSheet(QLatin1String(kDialogStyle));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString entered = dialog.textValue();
    // An accepted empty entry is still an answer, unlike a cancel.
    return entered.isNull() ? QStringLiteral("") : entered;
}

// The preset object exists from here on, though nothing is loaded into it until SetSettingsPath,
// so the other methods use it without a null check.
OrvPresetGroupBox::OrvPresetGroupBox(QWidget *parent, bool editable)
    : QGroupBox(parent), m_pPostProcessing(new CPostProcessing), m_bEditable(editable)
{
    auto *rowLayout = new QHBoxLayout(this);
    // Ties the tile's size to its content, so it follows the picture size and the buttons that are
    // shown.
    rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    rowLayout->setSpacing(kLayoutSpacing);

    m_pPictureLabel = new OrvExposureLabel(this);
    rowLayout->addWidget(m_pPictureLabel);
    m_pPictureLabel->SetFixedSize(kPictureWidth, kPictureHeight);
    m_pPictureLabel->m_bKeepChecked = true;
    m_pPictureLabel->m_iBorderWidth = kPictureBorderWidth;
    // labelClicked is both a slot without arguments and a signal with one; qOverload<> picks the
    // slot, which then emits the signal with this tile.
    connect(m_pPictureLabel, &OrvExposureLabel::clicked, this, qOverload<>(&OrvPresetGroupBox::labelClicked));

    auto *buttonColumn = new QVBoxLayout;
    rowLayout->addLayout(buttonColumn);
    buttonColumn->setAlignment(Qt::AlignTop);
    buttonColumn->setSpacing(kButtonColumnSpacing);

    const auto addButton = [&](const char *iconName, const QString &toolTip, void (OrvPresetGroupBox::*slot)()) {
        auto *button = new QPushButton(this);
        button->setIcon(GUI::ThemeIcon(QLatin1String(iconName)));
        button->setMaximumSize(kButtonSize, kButtonSize);
        button->setToolTip(GUI::RichToolTip(toolTip));
        connect(button, &QPushButton::clicked, this, slot);
        buttonColumn->addWidget(button);
        return button;
    };

    m_pCopyButton = addButton("PresetCopy", tr("Duplizieren"), &OrvPresetGroupBox::copyClicked);
    m_pReloadButton = addButton("PresetToDefault", tr("Zurücksetzen"), &OrvPresetGroupBox::reloadButtonClicked);
    // On a tile that is not editable these three pointers stay null, hence the null-tolerant
    // helpers. The copy and reset buttons above always exist and are used directly.
    if (m_bEditable) {
        m_pSaveButton = addButton("PresetSave", tr("Einstellungen speichern"), &OrvPresetGroupBox::saveClicked);
        m_pRenameButton = addButton("PresetEdit", tr("Umbenennen"), &OrvPresetGroupBox::renameClicked);
        m_pDeleteButton = addButton("PresetDelete", tr("Löschen"), &OrvPresetGroupBox::deleteClicked);
    }

    // Duplicate and reset stay hidden on every tile; the reset button still
    // carries whether the preset is modified (enabled) or not.
    m_pCopyButton->hide();
    m_pReloadButton->hide();
    adjustSize();
}

OrvPresetGroupBox::~OrvPresetGroupBox()
{
    delete m_pPostProcessing;
    m_pPostProcessing = nullptr;
}

// Decides the buttons before loading: rename, save and delete appear only for user presets, and
// reset and save start disabled because a freshly loaded preset has no changes.
void OrvPresetGroupBox::SetSettingsPath(const QString &path)
{
    // The whole path is searched, folders included, and case counts: "my_vu_1.ini" is a user
    // preset, "my_VU_1.ini" is not.
    m_bUserPreset = path.contains(QLatin1String(kUserPresetMarker), Qt::CaseSensitive);

    SetVisibleIf(m_pRenameButton, m_bUserPreset);
    m_pReloadButton->setEnabled(false);
    SetEnabledIf(m_pSaveButton, false);
    SetVisibleIf(m_pSaveButton, m_bUserPreset);
    SetVisibleIf(m_pDeleteButton, m_bUserPreset);
    SetVisibleIf(m_pMoveUpButton, false);
    SetVisibleIf(m_pMoveDownButton, false);

    // The path has to be set first, since FromSettings() without an argument reads from the stored
    // one.
    m_pPostProcessing->SetSettingsPath(path);
    // A failed load keeps the tile and still sets a title; the flag lets others skip it, as the
    // combine window does when filling its lists.
    m_bLoadFailed = !m_pPostProcessing->FromSettings();
    setTitle(m_pPostProcessing->GetDisplayNameWithCategory());
}

void OrvPresetGroupBox::UpdatePostProcessingInternal()
{
    RenderPreset(m_pPostProcessing, g_pExposureSeries);
}

// The preset need not be the tile's own, so another one can be rendered into this picture. The
// checks come before anything is touched, so a false return leaves both the preset and the shared
// buffer alone.
bool OrvPresetGroupBox::RenderPreset(CPostProcessing *preset, CExposureSeries *series)
{
    if (!preset || !series || !series->m_pusPreviewBuffer || series->m_iPreviewWidth <= 0 ||
        series->m_iPreviewHeight <= 0)
        return false;

    preset->SetAccordingExposureSeries(series);
    // Overwrites the shared buffer with the preview scaled to the label, 230 x 160 unless the
    // label was resized. Process then works on that buffer, and UpdateLabelPixmap reads it back.
    CPostProcessing::InitBuffer(series->m_pusPreviewBuffer, QSize(series->m_iPreviewWidth, series->m_iPreviewHeight),
                                m_pPictureLabel->size(), true);
    // Process gets the size of the full image, not that of the preview. A negative size is raised
    // to 0 first, as the cast would turn -1 into 4294967295.
    preset->Process(static_cast<unsigned int>(qMax(series->m_iWidth, 0)),
                    static_cast<unsigned int>(qMax(series->m_iHeight, 0)), true);
    UpdateLabelPixmap();
    // True means that the preset was run; if the pixmap came back null, the old picture is still
    // showing.
    return true;
}

void OrvPresetGroupBox::UpdateLabelPixmap()
{
    const QPixmap pixmap = CPostProcessing::CreatePixmap(false, true);
    if (!pixmap.isNull())
        m_pPictureLabel->setPixmap(pixmap);
}

void OrvPresetGroupBox::ClearLabel()
{
    m_pPictureLabel->clear();
}

void OrvPresetGroupBox::SetLabelHighlight(bool highlighted)
{
    m_pPictureLabel->SetChecked(highlighted);
}

bool OrvPresetGroupBox::IsLabelHighlighted() const
{
    return m_pPictureLabel->m_bChecked;
}

void OrvPresetGroupBox::SetReloadButtonEnabledState(bool enabled)
{
    m_pReloadButton->setEnabled(enabled);
}

// Lasts only until the next SetSettingsPath, which decides the visibility of save, rename and
// delete anew.
void OrvPresetGroupBox::HideAllButtons()
{
    for (QPushButton *button : {m_pRenameButton, m_pReloadButton, m_pSaveButton, m_pCopyButton, m_pDeleteButton,
                                m_pMoveUpButton, m_pMoveDownButton})
        SetVisibleIf(button, false);
    m_pPictureLabel->UpdateStyle(false);
}

void OrvPresetGroupBox::labelClicked()
{
    emit labelClicked(this);
}

void OrvPresetGroupBox::renameClicked()
{
    const QString name = AskName(this, tr("Voreinstellung umbenennen"), tr("Vergeben sie einen neuen Namen:"),
                                 m_pPostProcessing->GetDisplayName());
    // Only a null string is a cancel. An accepted empty entry goes on and becomes the display
    // name.
    if (name.isNull())
        return;
    UsageCount::Count(QStringLiteral("m_iPresetRenamed"), 1);
    m_pPostProcessing->SetDisplayName(name);
    m_pPostProcessing->ToSettings(false);
    setTitle(m_pPostProcessing->GetDisplayNameWithCategory());
    // The whole preset is written, so other unsaved changes are stored with the new name.
    // saveClicked disables the reset and save buttons only if its write succeeds.
    saveClicked();
}

void OrvPresetGroupBox::reloadButtonClicked()
{
    reloadClicked(true, true);
}

// Reads the file again and drops the changes in memory. The question appears only when the caller
// asks for it and the options want safety prompts; otherwise the reset happens at once.
void OrvPresetGroupBox::reloadClicked(bool bForceUpdate, bool askforreload)
{
    if (askforreload && OrvOptionsWindow::SafetyPromptsWanted()) {
        const QString text = tr("Soll die Voreinstellung \"%1\" wirklich zurückgesetzt werden?")
                                 .arg(m_pPostProcessing->GetDisplayName());
        if (!AskQuestion(this, tr("Voreinstellung zurücksetzen"), text))
            return;
    }
    m_bLoadFailed = !m_pPostProcessing->FromSettings();
    // Set after the load and before the signal, so that receivers already find the flag on the
    // reloaded preset.
    m_pPostProcessing->m_bForceRecalculation = bForceUpdate;
    m_pReloadButton->setEnabled(false);
    SetEnabledIf(m_pSaveButton, false);
    // The same signal as a click on the picture, so receivers treat a reset as choosing this
    // preset. The label is checked afterwards and ends up highlighted whatever they did to it.
    emit labelClicked(this);
    m_pPictureLabel->SetChecked(true);
}

void OrvPresetGroupBox::saveClicked()
{
    // A preset the disk did not take (a full disk leaves the old file) stays
    // modified, so that it can be saved again.
    if (!m_pPostProcessing->ToSettings(false))
        return;
    // Reached only when the file was written, so disabled buttons mean that memory and file agree.
    m_pReloadButton->setEnabled(false);
    SetEnabledIf(m_pSaveButton, false);
}

// Proposes the old name with a suffix, for example "Warm (Kopie)", and passes the accepted name on
// with the signal. This tile and its preset stay unchanged, and unsaved changes are neither
// written nor dropped here.
void OrvPresetGroupBox::copyClicked()
{
    const QString proposal = m_pPostProcessing->GetDisplayName() + QStringLiteral(" (") + tr("Kopie") +
                             QStringLiteral(")");
    const QString name =
        AskName(this, tr("Voreinstellung kopieren"), tr("Vergeben sie einen Namen:"), proposal);
    if (name.isNull())
        return;
    UsageCount::Count(QStringLiteral("m_iPresetCreated"), 1);
    emit copyPresetClicked(this, name);
}

void OrvPresetGroupBox::deleteClicked()
{
    if (OrvOptionsWindow::SafetyPromptsWanted()) {
        const QString text =
            tr("Soll die Voreinstellung \"%1\" wirklich gelöscht werden?").arg(m_pPostProcessing->GetDisplayName());
        if (!AskQuestion(this, tr("Voreinstellung löschen"), text))
            return;
    }
    UsageCount::Count(QStringLiteral("m_iPresetDeleted"), 1);
    // The tile removes neither the file nor itself; that is left to the receiver. The emit comes
    // last, so nothing here uses the tile after it.
    emit deletePresetClicked(this);
}

// Only asks for the move, as the tile does not know its place in the list. The count rises with
// each call, whatever the receiver does.
void OrvPresetGroupBox::moveUpClicked()
{
    UsageCount::Count(QStringLiteral("m_iPresetResorted"), 1);
    emit movePresetUpClicked(this);
}

void OrvPresetGroupBox::moveDownClicked()
{
    UsageCount::Count(QStringLiteral("m_iPresetResorted"), 1);
    emit movePresetDownClicked(this);
}
