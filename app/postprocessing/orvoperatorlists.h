#pragma once
// The three operator lists of the post-processing dock: the chosen-operator
// list ("gewählte Filter", one row per operator of the current preset, each
// with a check box), the tone-mapping list and the post-processing filter
// list (the catalogue of operators, filtered by category). The lists only
// report what the user asked for; the dock keeps the preset in step.

#include <QtCore/QVarLengthArray>
#include <QtWidgets/QListWidget>

class QAction;
class QContextMenuEvent;
class QDropEvent;
class OrvPostProcessingDockWidget;

// The chosen-operator list. Its context menu switches rows on and off and
// resets a row; the copy, move and remove actions exist and are wired to the
// dock but are offered by no menu, and no list switches drag and drop on.
class _QListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit _QListWidget(QWidget *parent = nullptr);

    // After each reorder: for every row i the row its item stood in before.
    static QVarLengthArray<unsigned int, 256> OldIndexList;

    // The item under the pointer when the last context menu opened.
    QListWidgetItem *ContextItem() const { return m_pContextItem; }

    // Twelve actions, in the order the dispatch compares them.
    QAction *m_pActivateAct = nullptr;
    QAction *m_pDeactivateAct = nullptr;
    QAction *m_pFilterAllActivateAct = nullptr;
    QAction *m_pFilterAllToggleAct = nullptr;
    QAction *m_pFilterAllSingleAct = nullptr;
    QAction *m_pFilterAllDeactivateAct = nullptr;
    QAction *m_pCopyAct = nullptr;
    QAction *m_pResetAct = nullptr;
    QAction *m_pTopAct = nullptr;
    QAction *m_pBottomAct = nullptr;
    QAction *m_pRemoveAct = nullptr;
    QAction *m_pRemoveAllAct = nullptr;

    // The actions the context menu shows at a position of the viewport, in
    // menu order (separators as null); sets the context item.
    QList<QAction *> MenuActionsAt(const QPoint &position);

signals:
    void contextFilterAllActivate();
    void contextFilterAllToggle();
    void contextFilterAllSingle();
    void contextFilterAllDeactivate();
    void itemContextCopyClicked(QListWidgetItem *pListWidgetItem);
    void itemContextResetClicked(QListWidgetItem *pListWidgetItem);
    void itemContextRemoveClicked(QListWidgetItem *pListWidgetItem);
    void itemContextRemoveAllClicked();
    void orderChanged();

public slots:
    void contextClick();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Rebuilds OldIndexList from the rows' items before a move; emits
    // orderChanged when any row holds another item than before.
    void FinishReorder(const QList<QListWidgetItem *> &before);
    void MoveContextItem(bool toTop);

    QListWidgetItem *m_pContextItem = nullptr;
};

// The tone-mapping list: a right click on a row offers to add the operator.
class OrvTonemappingListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit OrvTonemappingListWidget(QWidget *parent = nullptr);

    QListWidgetItem *ContextItem() const { return m_pContextItem; }
    QAction *m_pAddAct = nullptr;

    // The actions the context menu shows at a viewport position (none over
    // empty space); sets the context item.
    virtual QList<QAction *> MenuActionsAt(const QPoint &position);

signals:
    void contextItemAdd(QListWidgetItem *item);

public slots:
    virtual void contextClick();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

    QListWidgetItem *m_pContextItem = nullptr;
};

// The post-processing filter list: adds the category filter entries, whose
// icons follow the dock's category toggles.
class OrvPostProcessListWidget : public OrvTonemappingListWidget
{
    Q_OBJECT

public:
    // parent: the dock, whose category toggles the menu reads.
    explicit OrvPostProcessListWidget(OrvPostProcessingDockWidget *parent);

    QAction *m_pFilterAllAct = nullptr;
    QAction *m_pFilterEnhanceAct = nullptr;
    QAction *m_pFilterGeometryAct = nullptr;
    QAction *m_pFilterExposureAct = nullptr;
    QAction *m_pFilterColorizeAct = nullptr;
    QAction *m_pFilterSmoothAct = nullptr;
    QAction *m_pFilterArtisticAct = nullptr;
    QAction *m_pFilterPanoramaAct = nullptr;
    QAction *m_pFilterNoneAct = nullptr;

    QList<QAction *> MenuActionsAt(const QPoint &position) override;

signals:
    void contextFilterAll();
    void contextFilterEnhance();
    void contextFilterGeometry();
    void contextFilterExposure();
    void contextFilterColorize();
    void contextFilterSmooth();
    void contextFilterArtistic();
    void contextFilterPanorama();
    void contextFilterNone();

public slots:
    void contextClick() override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    OrvPostProcessingDockWidget *m_pDock;
};
