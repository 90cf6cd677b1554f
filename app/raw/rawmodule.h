#pragma once
// The RAW adjust window: the RAW adjustment of the open series set over a
// preview computed in the background, kept per camera as profiles and, when
// accepted, handed by value to the main window.
//
// The window owns its panels and routes the update flags they send:
// 1 recompute the preview, 2 recompute the strip's thumbnails, 4 make the
// value controls re-read every value. While a calculation or a colour pick
// runs, it blocks all input of the application (the engine's block-user mode,
// which the application's own filter applies too, and a filter of its own
// that lets presses through to the pick's abort receiver).

#include "app/frame/GUI_Dialog.h"
#include "model/rawmoduledata.h"

#include <QtCore/QString>
#include <QtGui/QPixmap>

#include <functional>

class CExposureSeries;
class CRawModuleControls;
class CRawModuleExposureSeries;
class CRawModuleImage;
class CRawModuleOptions;
class CRawModuleProfileControls;
class CRawModuleSelector;
class CRawModuleTopControls;
class CRawModuleValueContainer;
class CShortcutHelper;
class QPushButton;

class CRawModule : public GUI::CDialog
{
    Q_OBJECT

public:
    // The update flags: none brings the options and the selector up to date
    // only; the picture is rendered again; the exposure strip is rebuilt; the
    // module controls are set from the data.
    enum EUpdate : quint32
    {
        eUPDATE_NONE = 0,
        eUPDATE_IMAGE = 1,
        eUPDATE_EXPOSURES = 2,
        eUPDATE_CONTROLS = 4,
        eUPDATE_ALL = 7,
    };

    // What the window reads of and hands to the program around it.
    struct SHost
    {
        // The open series; null while none is open.
        std::function<CExposureSeries *()> currentSeries;
        // Applies an accepted adjustment to the series.
        std::function<void(MP_RAWADJUST_DATA)> updateRAWAdjust;
        // The home folder without a trailing slash.
        std::function<QString()> homePath;
        // The options' "Sicherheitsabfragen immer anzeigen".
        std::function<bool()> safetyQueries;
        // The display picture of an image, made on the GUI thread (the main
        // window's pixmap creator); a plain conversion without it.
        std::function<QPixmap(QImage *)> createPixmap;
    };
    // A yes/no question with "Nein" as the default; true for "Ja".
    using Question = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

    static constexpr float fWINDOW_SCALE = 0.9f;

    explicit CRawModule(QWidget *parent = nullptr);
    ~CRawModule() override;

    void SetHost(SHost host) { m_Host = std::move(host); }
    CExposureSeries *CurrentSeries() const;
    QString HomePath() const;
    QPixmap CreatePixmap(QImage *image) const;
    // Asks when safety queries are on (the buttons' texts translated by the
    // asking class); otherwise writes "<where> -> Security query
    // suppressed." and answers yes.
    struct SQuestion
    {
        QString title;
        QString text;
        QString yes;
        QString no;
    };
    bool SafetyQuery(QWidget *parent, const SQuestion &question, const char *where) const;
    // Replaces the message box of the questions (tests); null: the box.
    static void sSetQuestion(Question question);
    // A message with one button; routed like the questions.
    void Inform(QWidget *parent, const QString &title, const QString &text) const;
    using Message = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
    static void sSetMessage(Message message);

    void Show();
    void CreateShortcuts(CShortcutHelper *helper);
    bool DisableControls(QObject *abortReceiver);
    void EnableControls();
    bool AreControlsDisabled() const { return m_bControlsDisabled; }
    void Update(quint32 uiUpdateFlags);
    void UpdateControls();
    bool IsPreviewMode() const;

    SRawModuleData m_Data;

    CRawModuleExposureSeries *ExposureStrip() const { return m_pExposureStrip; }
    CRawModuleValueContainer *ValueContainer() const { return m_pValueContainer; }
    CRawModuleOptions *Options() const { return m_pOptions; }
    CRawModuleTopControls *TopControls() const { return m_pTopControls; }
    CRawModuleSelector *Selector() const { return m_pSelector; }
    CRawModuleProfileControls *ProfileControls() const { return m_pProfileControls; }
    CRawModuleControls *Controls() const { return m_pControls; }
    CRawModuleImage *Image() const { return m_pImage; }
    QPushButton *ResetToDefaultsButton() const { return m_pResetToDefaultsButton; }
    QPushButton *ApplyButton() const { return m_pApplyButton; }
    QPushButton *CloseButton() const { return m_pCloseButton; }

signals:
    void SigAbort();

public slots:
    void accept() override;
    void reject() override;
    void OnUpdate(quint32 uiUpdateFlags);
    void OnResetToDefaults();
    void OnProfileDataSet(bool bOpenModifiedGroups, bool bUpdateImages);
    void OnClose();
    void OnFinish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *AddPageButton(const QString &text, int width, const QString &toolTip);

    int m_iWindowWidth = 0;
    int m_iWindowHeight = 0;
    bool m_bControlsDisabled = false;
    CRawModuleExposureSeries *m_pExposureStrip = nullptr;
    CRawModuleValueContainer *m_pValueContainer = nullptr;
    CRawModuleOptions *m_pOptions = nullptr;
    CRawModuleTopControls *m_pTopControls = nullptr;
    CRawModuleSelector *m_pSelector = nullptr;
    CRawModuleProfileControls *m_pProfileControls = nullptr;
    CRawModuleControls *m_pControls = nullptr;
    CRawModuleImage *m_pImage = nullptr;
    QPushButton *m_pResetToDefaultsButton = nullptr;
    QPushButton *m_pApplyButton = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    QObject *m_pAbortReceiver = nullptr;
    SHost m_Host;
};

// The window; set when it is built and never cleared.
extern CRawModule *g_pRawModule;
