#pragma once
// The region-geometry editor: a modal tool window in which the user draws and
// edits the region shapes of one geometry parameter of an operator. It loads
// the position picker's 32 shapes into its view, and after every finished
// change writes all 32 back into the picker, which recomputes the preview;
// the main window then calls Refresh, so the picture follows the result.

#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_Dialog.h"

#include <QtCore/QSize>

#include <functional>

class QButtonGroup;
class QEnterEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class CGeometryLabel;
class OrvPositionPicker;
class OrvSlider;

namespace GUI {
class CContextMenuPushButton;
}

class CGeometryPainter : public GUI::CDialog
{
    Q_OBJECT

public:
    static constexpr float kWindowScale = 0.8f;
    static constexpr float kDisplayIntensity = 0.5f;
    static constexpr int kTimerInterval = 100; // ms between two colour ticks
    static constexpr int kSliders = 3;         // exponent, sharpness, intensity

    // The picture the editor shows: the current result, as the crop window
    // takes it.
    using PictureSource = CCropWindow::PictureSource;
    // The question before all shapes are removed; true for "Ja". Tests
    // answer it; unset, a message box asks.
    using ResetQuestion = std::function<bool()>;
    static void SetResetQuestion(ResetQuestion question);

    explicit CGeometryPainter(QWidget *parent, PictureSource source = {});
    ~CGeometryPainter() override;

    // Runs the editor modally for the picker; false without a picker or when
    // the program closed the editor.
    bool Show(OrvPositionPicker *pPicker, const QString &strCaption);
    // After a preview recomputation: renders anew while visible.
    bool Refresh();

    bool ShowGeometries() const { return m_bShowGeometries; }
    unsigned int DisplayGeometriesMode() const { return m_uiDisplayMode; }
    float DisplayGeometriesIntensity() const { return m_fDisplayIntensity; }
    const unsigned short *Picture(int *width, int *height) const;

    CGeometryLabel *View() const { return m_pView; }
    OrvPositionPicker *Picker() const { return m_pPicker; }
    QLabel *TitleLabel() const { return m_pTitleLabel; }
    OrvSlider *Slider(int i) const { return i >= 0 && i < kSliders ? m_pSliders[i] : nullptr; }

public slots:
    void OnUpdate();
    void OnSliderControlUpdated();
    void OnSliderControlFinished();
    void OnReset();
    void OnAddPos();
    void OnAddNeg();
    void OnSelectOther(int iMode);
    void OnInvertSelected();
    void OnDuplicateSelected();
    void OnDeleteSelected();
    void OnInvertAll();
    void OnFinish();
    void OnDisplayGeometriesChanged(int iButtonId);
    void OnContextmenu(int iId, const QPoint &rPos);
    void OnTimer();
    void OnUpdateGeometry();
    void OnSelectionChanged();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void CreateTimer();
    void CreateTitle(QVBoxLayout *layout);
    void CreateUpperControls(QVBoxLayout *layout);
    void CreateImage(QVBoxLayout *layout);
    void CreateLowerControls(QVBoxLayout *layout);
    void ResetsDialogControls();
    QPushButton *MakeIconButton(QHBoxLayout *row, const char *icon, const char *tip, const char *name);
    void Update();
    void SyncSliderControls(bool bToSliders);

    PictureSource m_PictureSource;
    int m_iWidth = 0;
    int m_iHeight = 0;
    double m_dLastTick = 0.0;
    bool m_bShowGeometries = false;
    float m_fDisplayIntensity = kDisplayIntensity;
    unsigned int m_uiDisplayMode = 0;
    OrvPositionPicker *m_pPicker = nullptr;
    CGeometryLabel *m_pView = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    OrvSlider *m_pSliders[kSliders] = {};
    QPushButton *m_pResetButton = nullptr;
    QPushButton *m_pFinishButton = nullptr;
    QPushButton *m_pAddPosButton = nullptr;
    QPushButton *m_pAddNegButton = nullptr;
    QPushButton *m_pInvertSelectedButton = nullptr;
    QPushButton *m_pDuplicateButton = nullptr;
    QPushButton *m_pDeleteSelectedButton = nullptr;
    QPushButton *m_pInvertAllButton = nullptr;
    GUI::CContextMenuPushButton *m_pDisplayButtons[3] = {};
    QButtonGroup *m_pDisplayGroup = nullptr;
    QPushButton *m_pSelectNextButton = nullptr;
    QPushButton *m_pSelectPreviousButton = nullptr;
    QTimer *m_pTimer = nullptr;
};
