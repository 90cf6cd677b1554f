// The unattended round trip of a host's plug-in (IsHostRoundTripOn): the
// switch lets a test run the real program between a plug-in and its host
// without a user. It acts only through what a user has: the export-to-host
// button of the post-processing dock, or closing the window.

#include "app/mainwindow/orvmainwindow.h"

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

#include <cstdio>

const char *OrvMainWindow::HostRoundTripVariable() { return "ACUTIX_TEST_HOST_ROUNDTRIP"; }

void OrvMainWindow::armHostRoundTrip()
{
    if (m_bHostRoundTrip && !m_bHostRoundTripDue)
        m_bHostRoundTripArmed = true;
}

void OrvMainWindow::hostRoundTripAfterPreview()
{
    if (!m_bHostRoundTripArmed)
        return;
    m_bHostRoundTripArmed = false;
    m_bHostRoundTripDue = true;
    // After the computation and the load that started it have returned (the
    // hand-over sets filter-plug-in mode only after its load); a window not
    // shown yet runs it from its show event.
    if (isVisible())
        QTimer::singleShot(0, this, &OrvMainWindow::runHostRoundTrip);
}

void OrvMainWindow::runHostRoundTrip()
{
    if (!m_bHostRoundTripDue)
        return;
    m_bHostRoundTripDue = false;
    if (IsFilterPluginMode()) {
        QPushButton *send = nullptr;
        if (m_pPostProcessingDockWidget) {
            for (QPushButton *button :
                 {m_pPostProcessingDockWidget->m_pExportLRButton, m_pPostProcessingDockWidget->m_pExportPSButton,
                  m_pPostProcessingDockWidget->m_pExportPSEButton}) {
                if (button && !button->isHidden() && button->isEnabled())
                    send = button;
            }
        }
        if (!send) {
            std::printf("Host round trip: no button sends to \"%s\"\n", m_strImportApplication.toLocal8Bit().constData());
            std::fflush(stdout);
            return;
        }
        std::printf("Host round trip: pressing \"%s\"\n", send->text().trimmed().toLocal8Bit().constData());
        std::fflush(stdout);
        send->click();
        return;
    }
    const QString file = m_pExposureSeries && m_pExposureSeries->m_pMaster ? m_pExposureSeries->m_pMaster->m_sFilePath
                                                                           : QString();
    std::printf("Host round trip: opened %s\n", file.toLocal8Bit().constData());
    std::fflush(stdout);
    // Closed as the cancel button of the export area closes: without the
    // question about the unsaved project.
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    if (!exit())
        MP_UI_SetAskForSaveProjectMode(askForSave);
}
