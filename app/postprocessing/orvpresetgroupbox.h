#pragma once
// One tile of the presets dock: a group box titled with the preset's display
// name and category, holding the preset itself (its own CPostProcessing), a
// picture of the open image processed with it, and a column of small buttons
// to duplicate, reset, save, rename and delete the preset. The tile runs the
// dialogs and the preset's own reading and writing; adding, removing and
// copying preset files is asked of the dock through signals.

#include <QtWidgets/QGroupBox>

#include <functional>

class CPostProcessing;
class OrvExposureLabel;
class QPushButton;

class OrvPresetGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    // Picture size of a tile.
    static constexpr int kPictureWidth = 230;
    static constexpr int kPictureHeight = 160;

    OrvPresetGroupBox(QWidget *parent, bool editable);
    ~OrvPresetGroupBox() override;

    // Binds the tile to a preset file and loads it.
    void SetSettingsPath(const QString &path);
    // Renders the picture from the open series' preview buffer; without an
    // open series (or a series without a preview) nothing is rendered.
    void UpdatePostProcessingInternal();
    // Renders a preset from a series' preview buffer into the picture: the
    // preview scaled straight to the picture's size, then the preset. False,
    // with the picture kept, without a series or its preview buffer.
    bool RenderPreset(CPostProcessing *preset, class CExposureSeries *series);
    // Shows the shared preview working buffer; a null picture keeps the old one.
    void UpdateLabelPixmap();
    void ClearLabel();
    void SetLabelHighlight(bool highlighted);
    void SetReloadButtonEnabledState(bool enabled);
    void HideAllButtons();

    // The picture label's checked state.
    bool IsLabelHighlighted() const;

    // Replaces the tile's dialogs (tests): the question answers "Ja" with
    // true; the input answers the accepted text or a null QString for a
    // cancel. Empty functions restore the dialogs.
    using QuestionHook = std::function<bool(const QString &title, const QString &text)>;
    using InputHook = std::function<QString(const QString &title, const QString &label, const QString &text)>;
    static void SetDialogHooks(QuestionHook question, InputHook input);

    OrvExposureLabel *m_pPictureLabel = nullptr;
    QPushButton *m_pRenameButton = nullptr;
    QPushButton *m_pReloadButton = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    QPushButton *m_pCopyButton = nullptr;
    QPushButton *m_pDeleteButton = nullptr;
    QPushButton *m_pMoveUpButton = nullptr;   // never created
    QPushButton *m_pMoveDownButton = nullptr; // never created
    CPostProcessing *m_pPostProcessing = nullptr; // owned
    bool m_bUserPreset = false;
    bool m_bCalculated = false;
    bool m_bPreviewReady = false;
    bool m_bInFilter = true;
    bool m_bEditable = false;
    bool m_bLoadFailed = false;

signals:
    void labelClicked(OrvPresetGroupBox *pPresetGroupBox);
    void copyPresetClicked(OrvPresetGroupBox *pPresetGroupBox, QString DisplayName);
    void deletePresetClicked(OrvPresetGroupBox *pPresetGroupBox);
    void movePresetUpClicked(OrvPresetGroupBox *pPresetGroupBox);
    void movePresetDownClicked(OrvPresetGroupBox *pPresetGroupBox);

public slots:
    void labelClicked();
    void renameClicked();
    void reloadButtonClicked();
    void reloadClicked(bool bForceUpdate, bool askforreload);
    void saveClicked();
    void copyClicked();
    void deleteClicked();
    void moveUpClicked();
    void moveDownClicked();
};
