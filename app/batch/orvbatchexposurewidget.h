#pragma once
// One row of the batch window: the thumbnails of its pictures, the preview of
// its processed result and its context menu, over the row object that owns
// the series and its calculations (orvbatchrow.h). The widget takes the
// docks' choices on the GUI thread and forwards the work to the row object;
// the batch run's threads hold the row object, never the widget.

#include "app/batch/orvbatchrow.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/views/orvexposurelabel.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"

#include <QtCore/QVector>
#include <QtWidgets/QGroupBox>

#include <array>
#include <memory>

class CExposureBatch;
class OrvPresetsDockWidget;
class QAction;
class QContextMenuEvent;
class QPaintEvent;
struct FIBITMAP;

// A thumbnail: its picture scaled to fit inside a one-pixel margin, keeping
// its aspect ratio, and nothing else painted.
class _OrvExposureLabel : public OrvExposureLabel
{
    Q_OBJECT

public:
    explicit _OrvExposureLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The row's preview; a double click asks to open the row as a project.
class OrvPreviewLabel : public _OrvExposureLabel
{
    Q_OBJECT

public:
    explicit OrvPreviewLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

signals:
    void SigDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class OrvBatchExposureWidget : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int kThumbnails = 15;

    // windowMode 0 batch processing (the row is checkable), otherwise the
    // image-folder browser. The docks give the fusion operator and the
    // post-processing presets; either may be null (nothing is then taken
    // from it).
    OrvBatchExposureWidget(int windowMode, OrvOperatorDockWidget *operatorDock, OrvPresetsDockWidget *presetsDock);
    ~OrvBatchExposureWidget() override;

    // Takes the picture when the series does (true); otherwise the caller
    // keeps it.
    bool AddExposureBatch(CExposureBatch *exposure);
    // Takes the picture a thumbnail shows out of the series; returns it
    // when it was not deleted.
    CExposure *RemoveExposureBatch(OrvExposureLabel *label, bool deletePicture);
    void DeleteExposureSeries();
    void RefreshExposureSeries(bool unused);
    void GenerateFileName();
    OrvExposureLabel *FindExposureLabel(OrvExposureLabel *label) const;
    bool ExposureLabelIsChecked(int i) const;
    float CalculateMatch(CExposureBatch *exposure);

    void CalculateHDR();
    void CalculatePP();
    void CalculatePreview(bool withFusion);
    void RememberFilePaths();
    // The choices of a full-size calculation as the window and its docks
    // hold them now (GUI thread only).
    SBatchRowChoices TakeChoices() const;
    // The full-size results of the row object (orvbatchrow.h); the caller
    // switches the options' preview flag off first (the window's run does).
    unsigned short *CalculateResult(const SBatchRowChoices &choices, QString *failure = nullptr);
    FIBITMAP *Calculate32BitHDR(const SBatchRowChoices &choices);

    // The row object the widget shows, shared with a run that holds it.
    const std::shared_ptr<CBatchRow> &Row() const { return m_pRow; }
    // The row's series (null after DeleteExposureSeries) and the files it
    // remembered for the run.
    CExposureSeries *Series() const { return m_pRow->Series(); }
    const QVector<SExposure> &FilePaths() const { return m_pRow->FilePaths(); }

    _OrvExposureLabel *ExposureLabel(int i) const { return m_apExposureLabels[size_t(i)]; }
    OrvPreviewLabel *PreviewLabel() const { return m_pPreviewLabel; }
    // The actions of the menu that the last context menu offered.
    QList<QAction *> LastMenuActions() const { return m_listLastMenuActions; }

    int m_iWindowMode = 0;
    std::array<_OrvExposureLabel *, kThumbnails> m_apExposureLabels{};
    OrvPreviewLabel *m_pPreviewLabel = nullptr;
    QAction *m_pActionOpenAsProject = nullptr;
    QAction *m_pActionDeactivate = nullptr;
    QAction *m_pActionRemoveSeries = nullptr;
    QAction *m_pActionNewSeries = nullptr;
    QAction *m_pActionCut = nullptr;
    QAction *m_pActionPaste = nullptr;
    QAction *m_pActionRemoveImage = nullptr;
    bool m_bLoaded = false;
    OrvExposureLabel *m_pContextLabel = nullptr;

    // For tests: runs the menu instead of showing it (the action chosen, or
    // null); null shows the real menu.
    using MenuRunner = std::function<QAction *(const QList<QAction *> &actions)>;
    static void SetMenuRunner(MenuRunner runner);

signals:
    void openSeriesAsProject();
    void removeSeries();
    void createNewSeries(OrvExposureLabel *label);
    void cutExposure(OrvExposureLabel *label);
    void pasteExposure();
    void removeExposure(OrvExposureLabel *label);

public slots:
    void labelEntered();
    void labelLeft();
    void contextMenuClicked();
    void OnPreviewDoubleClicked();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Takes the fusion operator and its values from the operator dock.
    void TakeOperator(CExposureSeries *series) const;
    std::shared_ptr<CBatchRow> m_pRow;
    OrvOperatorDockWidget *m_pOperatorDock = nullptr;
    OrvPresetsDockWidget *m_pPresetsDock = nullptr;
    QList<QAction *> m_listLastMenuActions;
};
