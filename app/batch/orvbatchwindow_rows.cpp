// Grouping the delivered pictures into series rows, and the window's list of
// rows.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/frame/GUI_ComboBox.h"
#include "engine/core/MP_calc_statistics.h"
#include "model/exposure.h"

#include <FreeImage.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

// Takes over exposure: it ends up in a row or is deleted here. The bitmap stays with the caller,
// which frees it after this returns. A mode of 1 or more is a group size and fills rows by picture
// dimensions; any lower value groups by similarity.
void OrvBatchWindow::GroupExposure(CExposureBatch *exposure, FIBITMAP *bitmap)
{
    const int mode = m_pMatchModeComboBox->currentData().toInt();
    const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
    int receiver = -1;
    if (mode >= 1) {
        // A series holds at most three pictures: a row is full at the group
        // size or at three, whichever comes first.
        const qsizetype full = std::min(mode, 3);
        // The newest row is tried first. Rows that are full or of another size are passed over,
        // not taken as the end of the search, so pictures of two sizes arriving in turn still fill
        // their own rows. With mode 2, a third picture of the same size finds no room and opens a
        // new row.
        for (int i = m_apBatchExposures.size() - 1; i >= 0; --i) {
            const OrvBatchExposureWidget *row = m_apBatchExposures[i];
            if (!row || !row->Series())
                continue;
            const CExposureSeries &series = *row->Series();
            if (series.m_vecExposures.size() < full && series.m_iWidth == width && series.m_iHeight == height) {
                receiver = i;
                break;
            }
        }
    } else {
        exposure->SetDateTime(bitmap);
        const float luminance =
            MP_UI_GetAverageLuminanceFull(exposure->m_pusPreviewBuffer, static_cast<float>(exposure->m_iPreviewWidth),
                                          static_cast<float>(exposure->m_iPreviewHeight));
        // Nearly black and nearly white pictures are dropped in this mode. The tests are negated
        // so that a NaN luminance, for which every comparison is false, is dropped as well.
        if (!(luminance >= 0.01f) || !(luminance < 0.95f)) {
            delete exposure;
            return;
        }
        // A match must exceed this value. Very bright and very dark pictures get a lower bar:
        // luminance 0.9 and luminance 0.1 both give 0.4, while anything from 0.2 to 0.8 keeps 0.5.
        float threshold = 0.5f;
        if (luminance >= 0.8f)
            threshold = 0.5f - std::fabs(luminance - 0.8f);
        if (luminance <= 0.2f)
            threshold -= std::fabs(luminance - 0.2f);
        for (int i = m_apBatchExposures.size() - 1; i >= 0; --i) {
            OrvBatchExposureWidget *row = m_apBatchExposures[i];
            if (!row || !row->Series() || row->Series()->m_vecExposures.isEmpty())
                continue;
            const float match = row->CalculateMatch(exposure);
            // Close enough to end the search, even if an older row might match better still.
            if (match >= 0.99f) {
                receiver = i;
                break;
            }
            // The threshold rises to the best match so far, so a later candidate has to beat it.
            // On a tie the newer row keeps the picture.
            if (match > threshold) {
                threshold = match;
                receiver = i;
            }
        }
    }
    if (receiver < 0) {
        addBatchExposureSeries(exposure);
        return;
    }
    // A picture refused by the chosen row is deleted; it does not get a row of its own.
    if (!appendToBatchExposureSeries(receiver, exposure))
        delete exposure;
}

// Takes over exposure like GroupExposure. The row is created, listed and returned even if it
// refuses the picture, so a caller may get an empty row.
OrvBatchExposureWidget *OrvBatchWindow::addBatchExposureSeries(CExposureBatch *exposure)
{
    // The rows shown before this one, and this one.
    const unsigned int shown = getNumVisibleBatchExposures() + 1;
    auto *row = new OrvBatchExposureWidget(m_iWindowMode, m_pOperatorDock, m_pPresetsDock);
    m_pSeriesLayout->addWidget(row);
    // Must come before the append below, which finds the row by its index in this list.
    m_apBatchExposures.append(row);
    if (!appendToBatchExposureSeries(m_apBatchExposures.size() - 1, exposure))
        delete exposure;
    m_pSeriesWidget->adjustSize();
    // Built from the stored base title each time, so the counts do not pile up in the text.
    m_pSeriesGroupBox->setTitle(m_strSeriesTitle + QStringLiteral(": %1").arg(shown));
    connect(row, &OrvBatchExposureWidget::openSeriesAsProject, this, &OrvBatchWindow::contextMenuOpenSeriesAsProject);
    connect(row, &OrvBatchExposureWidget::removeSeries, this, &OrvBatchWindow::contextMenuRemoveSeries);
    connect(row, &OrvBatchExposureWidget::cutExposure, this, &OrvBatchWindow::contextMenuCutExposure);
    connect(row, &OrvBatchExposureWidget::pasteExposure, this, &OrvBatchWindow::contextMenuPasteExposure);
    connect(row, &OrvBatchExposureWidget::createNewSeries, this, &OrvBatchWindow::contextCreateNewSeries);
    connect(row, &OrvBatchExposureWidget::removeExposure, this, &OrvBatchWindow::contextMenuRemoveExposure);
    clearPreviewLabel();
    return row;
}

// False means the picture was not taken and still belongs to the caller, which has to delete it.
bool OrvBatchWindow::appendToBatchExposureSeries(int index, CExposureBatch *exposure)
{
    if (index < 0 || index >= m_apBatchExposures.size() || !m_apBatchExposures[index])
        return false;
    return m_apBatchExposures[index]->AddExposureBatch(exposure);
}

// Deletes the rows at once, so work that uses them has to be stopped first: rescan ends loading
// and preview calculation before calling this, and batchProcessFinished waits for its thread.
void OrvBatchWindow::clearBatchExposures()
{
    m_pCancelRequested->store(false);
    for (int i = m_apBatchExposures.size() - 1; i >= 0; --i) {
        OrvBatchExposureWidget *row = m_apBatchExposures[i];
        if (!row)
            continue;
        m_pSeriesLayout->removeWidget(row);
        delete row;
    }
    m_apBatchExposures.clear();
    m_pSeriesGroupBox->setTitle(m_strSeriesTitle);
    // The cut picture and its label may belong to a row just deleted; a later paste must not find
    // them.
    s_pCurrentlyCutBatchExposure = nullptr;
    s_pCurrentlyCutExposureLabel = nullptr;
    clearPreviewLabel();
}

void OrvBatchWindow::refreshBatchExposures()
{
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row)
            row->RefreshExposureSeries(true);
}

unsigned int OrvBatchWindow::getNumVisibleBatchExposures() const
{
    // A row counts unless it was hidden on purpose (taken out of the batch);
    // the window itself need not be on the screen.
    unsigned int shown = 0;
    // Qt also reports a widget as hidden before it is first shown. The explicit attribute tells
    // such a new row from one hidden by a call.
    for (const OrvBatchExposureWidget *row : m_apBatchExposures)
        if (row && !(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            ++shown;
    return shown;
}

// The paths are copied into the window, as the rows may not outlive it. sender() is valid only
// while the row's signal is being delivered, so it is read here and not in the timer.
void OrvBatchWindow::contextMenuOpenSeriesAsProject()
{
    if (auto *row = qobject_cast<OrvBatchExposureWidget *>(sender())) {
        row->RememberFilePaths();
        m_vecOpenAsProject = row->FilePaths();
    }
    // Closing is put off so that the row's signal and its context menu can return first. With this
    // as context, the call is dropped if the window is destroyed before.
    QTimer::singleShot(5, this, [this] { close(); });
}
