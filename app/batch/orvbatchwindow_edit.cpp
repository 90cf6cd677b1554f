// Series editing from the rows' context menus: taking rows out of the batch,
// moving single pictures between rows, and checking or unchecking all rows.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/frame/orvprogresswindow.h"
#include "model/exposure.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

// Carries out the commands of the rows' context menus and of the menu on the list around them. The
// row handlers identify their row through sender() and SlotOf(); those that change a series then
// refresh or disable the row and request previews for the rows concerned. Cutting only marks a
// picture in a static pair of row and label, and pasting does the move, so code that takes away a
// cut picture or its row has to clear that pair. Two static hooks can stand in for the message box
// and the list's menu.
OrvBatchWindow::MessageShown OrvBatchWindow::s_fnMessageShown;

void OrvBatchWindow::SetMessageShown(MessageShown shown)
{
    s_fnMessageShown = std::move(shown);
}

OrvBatchWindow::ListMenuRunner OrvBatchWindow::s_fnListMenuRunner;

void OrvBatchWindow::SetListMenuRunner(ListMenuRunner runner)
{
    s_fnListMenuRunner = std::move(runner);
}

namespace {

// A row's series takes at most this many pictures.
constexpr qsizetype kMaxPicturesPerRow = 3;

} // namespace

// Compares addresses only, so a null row, a foreign sender or a row no longer in the list gives
// -1. The handlers use that as their test for a valid sender.
int OrvBatchWindow::SlotOf(const QObject *row) const
{
    for (int i = 0; i < m_apBatchExposures.size(); ++i)
        if (row && m_apBatchExposures[i] == row)
            return i;
    return -1;
}

void OrvBatchWindow::UpdateSeriesTitle()
{
    // Built from the stored base title each time, so an earlier count is replaced and not appended
    // to.
    m_pSeriesGroupBox->setTitle(m_strSeriesTitle + QStringLiteral(": %1").arg(getNumVisibleBatchExposures()));
}

void OrvBatchWindow::ClearCutStateOf(const OrvBatchExposureWidget *row)
{
    // A cut in another row stays pending; only the given row's own cut is dropped.
    if (!row || s_pCurrentlyCutBatchExposure != row)
        return;
    if (s_pCurrentlyCutExposureLabel)
        s_pCurrentlyCutExposureLabel->setEnabled(true);
    s_pCurrentlyCutBatchExposure = nullptr;
    s_pCurrentlyCutExposureLabel = nullptr;
}

// Takes a row out of use without removing it from the list, so the slot numbers of the other rows
// stay valid. An index past the end or an empty slot is ignored.
void OrvBatchWindow::disableBatchExposure(quint32 index)
{
    if (index >= quint32(m_apBatchExposures.size()) || !m_apBatchExposures[int(index)])
        return;
    OrvBatchExposureWidget *row = m_apBatchExposures[int(index)];
    // Has to come before DeleteExposureSeries(), so that the static pair does not go on naming a
    // picture of a series that is gone.
    ClearCutStateOf(row);
    clearPreviewLabel();
    row->setChecked(false);
    row->hide();
    row->DeleteExposureSeries();
    // Comes after hide(), because the title shows the number of visible rows.
    UpdateSeriesTitle();
}

void OrvBatchWindow::contextMenuRemoveSeries()
{
    const int slot = SlotOf(sender());
    if (slot >= 0)
        disableBatchExposure(quint32(slot));
}

void OrvBatchWindow::contextMenuCutExposure(OrvExposureLabel *label)
{
    auto *row = qobject_cast<OrvBatchExposureWidget *>(sender());
    if (SlotOf(row) < 0 || !label)
        return;
    // Only one picture can be cut at a time: the label of an earlier cut is enabled again before
    // the new one is greyed out.
    if (s_pCurrentlyCutExposureLabel)
        s_pCurrentlyCutExposureLabel->setEnabled(true);
    label->setEnabled(false);
    s_pCurrentlyCutBatchExposure = row;
    s_pCurrentlyCutExposureLabel = label;
}

void OrvBatchWindow::contextMenuPasteExposure()
{
    auto *target = qobject_cast<OrvBatchExposureWidget *>(sender());
    // Local copies, because the static pair is cleared below before the move itself uses the row
    // and the label.
    OrvBatchExposureWidget *cutRow = s_pCurrentlyCutBatchExposure;
    OrvExposureLabel *cutLabel = s_pCurrentlyCutExposureLabel;
    if (!cutRow || !cutLabel || SlotOf(target) < 0)
        return;
    // A full row takes nothing: the picture stays where it was, still cut.
    if (target != cutRow && target->Series() && target->Series()->m_vecExposures.size() >= kMaxPicturesPerRow) {
        // With the limit of three, a target holding two pictures takes the paste and one holding
        // three ends up here. Pasting into the cut row itself is exempt, since it adds nothing.
        OrvMessageBox box(this, QMessageBox::Information, tr("Hinweis"),
                          tr("Diese Reihe ist voll: sie nimmt höchstens drei Bilder auf."), tr("Ok"), QString());
        if (s_fnMessageShown)
            s_fnMessageShown(box.text());
        else
            box.exec();
        return;
    }
    cutLabel->setEnabled(true);
    s_pCurrentlyCutBatchExposure = nullptr;
    s_pCurrentlyCutExposureLabel = nullptr;
    // Pasting a picture back into its own row just cancels the cut; no series changes and no
    // preview is needed.
    if (target == cutRow)
        return;
    CExposure *picture = cutRow->RemoveExposureBatch(cutLabel, false);
    if (!picture)
        return;
    auto *batchPicture = dynamic_cast<CExposureBatch *>(picture);
    // From its removal until the target accepts it, the picture belongs to this function, so it is
    // deleted here when it is no batch picture or is not taken.
    if (!batchPicture || !target->AddExposureBatch(batchPicture))
        delete picture;
    const int cutSlot = SlotOf(cutRow);
    if (cutSlot >= 0) {
        if (cutRow->Series() && !cutRow->Series()->m_vecExposures.isEmpty())
            cutRow->RefreshExposureSeries(false);
        else
            disableBatchExposure(quint32(cutSlot));
    }
    // Limits the new previews to the two rows involved. The target's slot was checked above, so
    // the arguments cannot both be -1, which would mean all rows.
    startPreviewCalculation(cutSlot, SlotOf(target), true);
}

void OrvBatchWindow::contextCreateNewSeries(OrvExposureLabel *label)
{
    auto *row = qobject_cast<OrvBatchExposureWidget *>(sender());
    const int slot = SlotOf(row);
    if (slot < 0 || !label)
        return;
    label->setEnabled(true);
    // The picture may be the one waiting to be pasted; moving it to a new row ends that cut.
    if (s_pCurrentlyCutExposureLabel == label) {
        s_pCurrentlyCutBatchExposure = nullptr;
        s_pCurrentlyCutExposureLabel = nullptr;
    }
    CExposure *picture = row->RemoveExposureBatch(label, false);
    if (!picture)
        return;
    if (row->Series() && !row->Series()->m_vecExposures.isEmpty())
        row->RefreshExposureSeries(false);
    else
        disableBatchExposure(quint32(slot));
    auto *batchPicture = dynamic_cast<CExposureBatch *>(picture);
    OrvBatchExposureWidget *added = batchPicture ? addBatchExposureSeries(batchPicture) : nullptr;
    if (!added) {
        // Covers both a failed cast and a refused new row: the picture has already left its old
        // row and has no other owner here.
        delete picture;
        return;
    }
    added->m_bLoaded = true;
    if (m_pSeriesScrollArea->verticalScrollBar())
        m_pSeriesScrollArea->verticalScrollBar()->setValue(0);
    // disableBatchExposure() may have set the title before the new row existed, so the count is
    // taken again.
    UpdateSeriesTitle();
    startPreviewCalculation(SlotOf(added), -1, true);
}

void OrvBatchWindow::contextMenuRemoveExposure(OrvExposureLabel *label)
{
    auto *row = qobject_cast<OrvBatchExposureWidget *>(sender());
    const int slot = SlotOf(row);
    if (slot < 0 || !label)
        return;
    // Done while the label is still in its row, so that a later paste cannot reach for a removed
    // picture.
    if (s_pCurrentlyCutBatchExposure == row && s_pCurrentlyCutExposureLabel == label) {
        s_pCurrentlyCutBatchExposure = nullptr;
        s_pCurrentlyCutExposureLabel = nullptr;
        label->setEnabled(true);
    }
    row->RemoveExposureBatch(label, true);
    if (!row->Series() || row->Series()->m_vecExposures.isEmpty()) {
        disableBatchExposure(quint32(slot));
        return;
    }
    row->RefreshExposureSeries(false);
    startPreviewCalculation(slot, -1, true);
}

void OrvBatchWindow::allActiveClicked()
{
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row && row->isEnabled())
            row->setChecked(true);
}

void OrvBatchWindow::allInactiveClicked()
{
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row && row->isEnabled())
            row->setChecked(false);
}

bool OrvBatchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a context menu on the list in batch mode (mode 0) is handled here; everything else goes
    // to the base class.
    if (watched != m_pSeriesWidget || event->type() != QEvent::ContextMenu || m_iWindowMode != 0)
        return OrvInfoDialog::eventFilter(watched, event);
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    QAction all(tr("alle aktivieren"));
    QAction none(tr("alle deaktivieren"));
    const QList<QAction *> actions = {&all, &none};
    QAction *chosen = nullptr;
    if (s_fnListMenuRunner) {
        chosen = s_fnListMenuRunner(actions);
    } else {
        QMenu menu;
        menu.addActions(actions);
        chosen = menu.exec(menuEvent->globalPos());
    }
    // The actions are told apart by address. A menu closed without a choice matches neither, and
    // the event still counts as handled.
    if (chosen == &all)
        allActiveClicked();
    else if (chosen == &none)
        allInactiveClicked();
    return true;
}
