/*
 * Turns right clicks and row moves in three operator lists into signals. Each contextMenuEvent
 * asks MenuActionsAt for the actions at the pointer, which also stores the item there in
 * m_pContextItem, and runs them as a menu. The chosen action triggers contextClick, which compares
 * sender() with the action pointers and emits the matching signal or changes the stored row. In
 * _QListWidget a row move, by action or by drop, ends in FinishReorder, which writes the old row
 * numbers to OldIndexList before it emits orderChanged.
 */
#include "app/postprocessing/orvoperatorlists.h"

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

// Static, so all lists of this class share it and the next reorder overwrites it. A receiver
// should read it while it handles orderChanged.
QVarLengthArray<unsigned int, 256> _QListWidget::OldIndexList;

namespace
{
// The list becomes the parent and so owns the action. A null icon gives an empty one; the category
// entries start that way and get their icon each time their menu is built.
QAction *MakeListAction(QObject *list, const char *icon, const QString &text)
{
    auto *action = new QAction(icon ? QIcon::fromTheme(QLatin1String(icon), QIcon()) : QIcon(), text, list);
    return action;
}

// Runs the menu of a list's context-menu event: the actions in order, null
// for a separator.
void RunListMenu(QWidget *list, const QList<QAction *> &actions, const QPoint &globalPosition)
{
    // The menu lives on the stack and exec blocks until it closes, so contextClick has already run
    // when this function returns. The actions belong to the list and outlive the menu.
    QMenu menu(list);
    for (QAction *action : actions) {
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(globalPosition);
}
} // namespace

// ---- the chosen-operator list ---------------------------------------------------------

_QListWidget::_QListWidget(QWidget *parent) : QListWidget(parent)
{
    m_pActivateAct = MakeListAction(this, "KontextMenuInactive", tr("aktivieren"));
    m_pDeactivateAct = MakeListAction(this, "KontextMenuActive", tr("deaktivieren"));
    m_pFilterAllActivateAct = MakeListAction(this, "StacklistAllActive", tr("m_pFilterAllActivateAct"));
    m_pFilterAllToggleAct = MakeListAction(this, "StacklistUptothis", tr("m_pFilterAllToggleAct"));
    m_pFilterAllSingleAct = MakeListAction(this, "StacklistOnlythis", tr("m_pFilterAllSingleAct"));
    m_pFilterAllDeactivateAct = MakeListAction(this, "StacklistAllInActive", tr("m_pFilterAllDeactivateAct"));
    m_pCopyAct = MakeListAction(this, "KontextMenuDuplicate", tr("kopieren"));
    m_pResetAct = MakeListAction(this, "KontextMenuToDefault", tr("zurücksetzen"));
    m_pTopAct = MakeListAction(this, "KontextMenuTop", tr("zum Listenanfang"));
    m_pBottomAct = MakeListAction(this, "KontextMenuBottom", tr("zum Listenende"));
    m_pRemoveAct = MakeListAction(this, "KontextMenuDelete", tr("entfernen"));
    m_pRemoveAllAct = MakeListAction(this, "KontextMenuDeleteAll", tr("alle entfernen"));
    // All actions share one slot, which tells them apart by sender(). An action left out of this
    // loop would show in a menu but do nothing.
    for (QAction *action : {m_pActivateAct, m_pDeactivateAct, m_pFilterAllActivateAct, m_pFilterAllToggleAct,
                            m_pFilterAllSingleAct, m_pFilterAllDeactivateAct, m_pCopyAct, m_pResetAct, m_pTopAct,
                            m_pBottomAct, m_pRemoveAct, m_pRemoveAllAct})
        connect(action, &QAction::triggered, this, &_QListWidget::contextClick);
}

QList<QAction *> _QListWidget::MenuActionsAt(const QPoint &position)
{
    // Null over empty space. The pointer stays set after the menu closes, so it is meaningful only
    // as long as that row exists.
    m_pContextItem = itemAt(position);
    QList<QAction *> actions;
    if (m_pContextItem) {
        // A row without a check state yields 0, which is Qt::Unchecked, so it is offered the
        // activate action.
        const bool checked = m_pContextItem->data(Qt::CheckStateRole).toInt() == Qt::Checked;
        actions << (checked ? m_pDeactivateAct : m_pActivateAct) << nullptr;
    }
    actions << m_pFilterAllActivateAct;
    if (m_pContextItem)
        actions << m_pFilterAllToggleAct << m_pFilterAllSingleAct;
    actions << m_pFilterAllDeactivateAct << nullptr;
    if (m_pContextItem)
        actions << m_pResetAct;
    return actions;
}

void _QListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // In a scroll area the event position is already relative to the viewport, which is what
    // itemAt expects.
    RunListMenu(this, MenuActionsAt(event->pos()), event->globalPos());
    QAbstractScrollArea::contextMenuEvent(event);
}

void _QListWidget::contextClick()
{
    // Works only when called through a signal: in a direct call sender() is null, matches no
    // action, and nothing happens.
    QObject *action = sender();
    if (action == m_pActivateAct) {
        // No signal of this class is emitted for a single row. Setting the check state makes
        // QListWidget report itemChanged, the same as a click on the check box does.
        if (m_pContextItem)
            m_pContextItem->setData(Qt::CheckStateRole, Qt::Checked);
    } else if (action == m_pDeactivateAct) {
        if (m_pContextItem)
            m_pContextItem->setData(Qt::CheckStateRole, Qt::Unchecked);
    } else if (action == m_pFilterAllActivateAct)
        emit contextFilterAllActivate();
    else if (action == m_pFilterAllToggleAct)
        emit contextFilterAllToggle();
    else if (action == m_pFilterAllSingleAct)
        emit contextFilterAllSingle();
    else if (action == m_pFilterAllDeactivateAct)
        emit contextFilterAllDeactivate();
    else if (action == m_pCopyAct)
        emit itemContextCopyClicked(m_pContextItem);
    else if (action == m_pResetAct)
        emit itemContextResetClicked(m_pContextItem);
    else if (action == m_pTopAct)
        MoveContextItem(true);
    else if (action == m_pBottomAct)
        MoveContextItem(false);
    else if (action == m_pRemoveAct)
        emit itemContextRemoveClicked(m_pContextItem);
    else if (action == m_pRemoveAllAct)
        emit itemContextRemoveAllClicked();
}

void _QListWidget::MoveContextItem(bool toTop)
{
    // Row -1 covers both no context item and an item that is not in this list.
    const int row = m_pContextItem ? this->row(m_pContextItem) : -1;
    if (row < 0)
        return;
    // The order is recorded before anything moves, since FinishReorder finds each old row by
    // looking its item up in this snapshot.
    QList<QListWidgetItem *> before;
    for (int i = 0; i < count(); ++i)
        before << item(i);
    {
        // Taking out and inserting would report current-row changes while the list is half changed
        // and OldIndexList is still stale. The inner scope ends the blocking before FinishReorder,
        // whose orderChanged would otherwise be swallowed too.
        const QSignalBlocker blocker(this);
        // takeItem hands the item over to the caller; insertItem or addItem gives it back to the
        // list. The same object is reinserted, so its pointer still matches the snapshot.
        QListWidgetItem *moved = takeItem(row);
        if (toTop) {
            insertItem(0, moved);
            setCurrentRow(0);
        } else {
            addItem(moved);
            setCurrentRow(count() - 1);
        }
    }
    FinishReorder(before);
}

void _QListWidget::dropEvent(QDropEvent *event)
{
    QList<QListWidgetItem *> before;
    for (int i = 0; i < count(); ++i)
        before << item(i);
    // The base class does the actual move. Signals are not blocked here, so its own row signals
    // may arrive before orderChanged.
    QListWidget::dropEvent(event);
    FinishReorder(before);
}

// Compares item pointers only and never dereferences those in the snapshot. With rows A, B, C and
// C moved to the top, the rows read C, A, B and OldIndexList becomes 2, 0, 1. The list is rebuilt
// even when nothing moved, and then holds 0, 1, 2.
void _QListWidget::FinishReorder(const QList<QListWidgetItem *> &before)
{
    OldIndexList.clear();
    bool changed = false;
    for (int i = 0; i < count(); ++i) {
        const qsizetype j = before.indexOf(item(i));
        // An item the move did not know (a drop from elsewhere) keeps its row.
        OldIndexList.append(static_cast<unsigned int>(j < 0 ? i : j));
        // An unknown item has j = -1, which differs from every row, so it counts as a change
        // although its entry in OldIndexList equals its own row.
        changed = changed || j != i;
    }
    if (changed)
        emit orderChanged();
}

// ---- the tone-mapping list --------------------------------------------------------------

OrvTonemappingListWidget::OrvTonemappingListWidget(QWidget *parent) : QListWidget(parent)
{
    m_pAddAct = MakeListAction(this, "KontextMenuTMadd", tr("hinzufügen"));
    // contextClick is virtual, so in the derived filter list this connection runs the override,
    // which therefore has to handle m_pAddAct itself.
    connect(m_pAddAct, &QAction::triggered, this, &OrvTonemappingListWidget::contextClick);
}

QList<QAction *> OrvTonemappingListWidget::MenuActionsAt(const QPoint &position)
{
    m_pContextItem = itemAt(position);
    QList<QAction *> actions;
    if (m_pContextItem)
        actions << m_pAddAct;
    return actions;
}

void OrvTonemappingListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<QAction *> actions = MenuActionsAt(event->pos());
    // Over empty space there are no actions, and an empty menu is not opened.
    if (!actions.isEmpty())
        RunListMenu(this, actions, event->globalPos());
    QAbstractScrollArea::contextMenuEvent(event);
}

void OrvTonemappingListWidget::contextClick()
{
    if (sender() == m_pAddAct)
        emit contextItemAdd(m_pContextItem);
}

// ---- the post-processing filter list ------------------------------------------------------

OrvPostProcessListWidget::OrvPostProcessListWidget(OrvPostProcessingDockWidget *parent)
    : OrvTonemappingListWidget(parent), m_pDock(parent)
{
    m_pFilterAllAct = MakeListAction(this, "FilterListAllActive", tr("m_pFilterAllAct"));
    m_pFilterEnhanceAct = MakeListAction(this, nullptr, tr("m_pFilterEnhanceAct"));
    m_pFilterGeometryAct = MakeListAction(this, nullptr, tr("m_pFilterGeometryAct"));
    m_pFilterExposureAct = MakeListAction(this, nullptr, tr("m_pFilterExposureAct"));
    m_pFilterColorizeAct = MakeListAction(this, nullptr, tr("m_pFilterColorizeAct"));
    m_pFilterSmoothAct = MakeListAction(this, nullptr, tr("m_pFilterSmoothAct"));
    m_pFilterArtisticAct = MakeListAction(this, nullptr, tr("m_pFilterArtisticAct"));
    m_pFilterPanoramaAct = MakeListAction(this, nullptr, tr("m_pFilterPanoramaAct"));
    m_pFilterNoneAct = MakeListAction(this, "FilterListAllInActive", tr("m_pFilterNoneAct"));
    for (QAction *action : {m_pFilterAllAct, m_pFilterEnhanceAct, m_pFilterGeometryAct, m_pFilterExposureAct,
                            m_pFilterColorizeAct, m_pFilterSmoothAct, m_pFilterArtisticAct, m_pFilterPanoramaAct,
                            m_pFilterNoneAct})
        connect(action, &QAction::triggered, this, &OrvPostProcessListWidget::contextClick);
}

QList<QAction *> OrvPostProcessListWidget::MenuActionsAt(const QPoint &position)
{
    m_pContextItem = itemAt(position);
    QList<QAction *> actions;
    if (m_pContextItem)
        actions << m_pAddAct << nullptr;
    actions << m_pFilterAllAct << m_pFilterNoneAct << nullptr;

    // Each category entry shows whether the dock's toggle of that category
    // is on; the panorama toggle has no entry.
    const struct
    {
        QAction *action;
        QPushButton *toggle;
        const char *part;
    } categories[] = {
        {m_pFilterEnhanceAct, m_pDock ? m_pDock->m_pFilterEnhanceButton : nullptr, "Enhance"},
        {m_pFilterGeometryAct, m_pDock ? m_pDock->m_pFilterGeometryButton : nullptr, "Geometry"},
        {m_pFilterExposureAct, m_pDock ? m_pDock->m_pFilterExposureButton : nullptr, "Luminance"},
        {m_pFilterColorizeAct, m_pDock ? m_pDock->m_pFilterColorizeButton : nullptr, "Color"},
        {m_pFilterSmoothAct, m_pDock ? m_pDock->m_pFilterSmoothButton : nullptr, "Smooth"},
        {m_pFilterArtisticAct, m_pDock ? m_pDock->m_pFilterArtisticButton : nullptr, "Artistic"},
    };
    // The icons are refreshed on each opening, because a toggle may have changed since the last
    // one. With the exposure toggle on, the part "Luminance" gives "FilterListLuminanceActive";
    // with it off or absent, "FilterListLuminanceInActive".
    for (const auto &category : categories) {
        const bool on = category.toggle && category.toggle->isChecked();
        const QString name = QStringLiteral("FilterList%1%2")
                                 .arg(QLatin1String(category.part), on ? QStringLiteral("Active")
                                                                       : QStringLiteral("InActive"));
        category.action->setIcon(QIcon::fromTheme(name, QIcon()));
        // The theme name the icon stands for, also when the theme lacks it.
        category.action->setData(name);
        actions << category.action;
    }
    return actions;
}

void OrvPostProcessListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // No check for an empty list is needed as in the base class: the filter entries are added even
    // when no row was hit.
    RunListMenu(this, MenuActionsAt(event->pos()), event->globalPos());
    QAbstractScrollArea::contextMenuEvent(event);
}

void OrvPostProcessListWidget::contextClick()
{
    QObject *action = sender();
    if (action == m_pAddAct)
        emit contextItemAdd(m_pContextItem);
    if (action == m_pFilterAllAct)
        emit contextFilterAll();
    else if (action == m_pFilterEnhanceAct)
        emit contextFilterEnhance();
    else if (action == m_pFilterGeometryAct)
        emit contextFilterGeometry();
    else if (action == m_pFilterExposureAct)
        emit contextFilterExposure();
    else if (action == m_pFilterColorizeAct)
        emit contextFilterColorize();
    else if (action == m_pFilterSmoothAct)
        emit contextFilterSmooth();
    else if (action == m_pFilterArtisticAct)
        emit contextFilterArtistic();
    else if (action == m_pFilterPanoramaAct)
        emit contextFilterPanorama();
    else if (action == m_pFilterNoneAct)
        emit contextFilterNone();
}
