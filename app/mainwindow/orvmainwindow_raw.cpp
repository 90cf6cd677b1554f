// The side entries that lead to a document: what the batch window and the
// image browser hand back when they close.

#include "app/mainwindow/orvmainwindow.h"

#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"

#include <QtGui/QAction>

void OrvMainWindow::TakeBackBatchResult(VecSExp &openAsProject, const QStringList &filesToOpen)
{
    MP_ClearBuffer();
    // The entries start from an empty window; should a document be open
    // after all, it goes first, or stays when the user keeps it.
    if (m_pExposureSeries && (!openAsProject.isEmpty() || !filesToOpen.isEmpty()) && !newProject())
        return;
    // The series the user opened from the window, else the files it
    // collected, each as a new document the way any load opens one.
    if (!openAsProject.isEmpty()) {
        loadExposureLatitudeVecSExp(openAsProject, true);
        return;
    }
    if (!filesToOpen.isEmpty()) {
        loadExposureLatitude(filesToOpen, true);
        return;
    }
    // Nothing chosen: the window stays empty.
    if (m_pSaveProjectAct)
        m_pSaveProjectAct->setEnabled(false);
    newProject();
}
