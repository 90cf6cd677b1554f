// The HDR view's controls: what a change in the exposure dock (exposure
// value, weight, active, synthetic, delete), in the operator dock (fusion
// operator, HDR dynamics, deghosting) or of the preview's clipping, heat-map
// and geometry buttons does to the open series.
//
// Every change is written into the series first. In real-time mode the
// series is merged again at once and the HDR view redrawn; with real-time
// mode off the preview's refresh button is enabled instead and the merge
// waits for it. The slots start their engine work through the engine guard,
// so a control moved while a merge runs is served afterwards.

#include "app/mainwindow/orvmainwindow.h"
#include "app/crop/orvcropwindow.h"

#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposuregroupbox.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/rawloadsettings.h"

#include <QtGui/QAction>

namespace {

bool RealTimeMode()
{
    return COptions::getInstance()->m_bAutoRecalculate;
}

// Loading an exposure's file again runs these phases besides loading and
// merging, as the RAW development settings ask.
unsigned int ReloadCategories(const SRawLoadSettings &settings)
{
    unsigned int categories = 2;
    if (settings.alignmentGroup &&
        (settings.alignmentDisplacement || settings.alignmentDetail || settings.alignmentMicroDetails))
        ++categories;
    if (settings.optimizeGroup)
        ++categories;
    if (settings.deghostGroup)
        ++categories;
    return categories;
}

} // namespace

void OrvMainWindow::ConnectHDRViewControls()
{
    if (m_pExposureSeriesDock) {
        m_pExposureSeriesDock->m_fnUpdateHDRForced = [this](bool bRedraw) { UpdateHDRForced(bRedraw); };
        if (OrvExposureGroupBox *box = m_pExposureSeriesDock->GroupBox()) {
            connect(box, &OrvExposureGroupBox::synExposureValueChanged, this,
                    &OrvMainWindow::synExposureValueChanged);
            connect(box, &OrvExposureGroupBox::globalWeightChanged, this, &OrvMainWindow::globalWeightChanged);
            connect(box, &OrvExposureGroupBox::activateExposure, this, &OrvMainWindow::activateExposure);
            connect(box, &OrvExposureGroupBox::deleteExposure, this, &OrvMainWindow::deleteExposure);
            connect(box, &OrvExposureGroupBox::syntheticExposure, this, &OrvMainWindow::syntheticExposure);
            connect(box, &OrvExposureGroupBox::displayExposureColour, this, &OrvMainWindow::displayExposureColour);
            connect(box, &OrvExposureGroupBox::displayExposureWeightmap, this,
                    &OrvMainWindow::displayExposureWeightmap);
        }
    }
    if (m_pImagePreview) {
        connect(m_pImagePreview, &OrvImagePreview::showLimitsClicked, this, &OrvMainWindow::showLimitsClicked);
        connect(m_pImagePreview, &OrvImagePreview::showHeatmapClicked, this, &OrvMainWindow::showHeatmapClicked);
        connect(m_pImagePreview, &OrvImagePreview::geometryClicked, this, &OrvMainWindow::geometryClicked);
    }
}

bool OrvMainWindow::mergeOrMarkStale(bool bForce)
{
    if (!RealTimeMode()) {
        if (m_pImagePreview)
            m_pImagePreview->SetRefreshButtonEnabled(true);
        return false;
    }
    const OrvProgressThread progress(1, getProgressThreadDelay());
    const bool merged = m_pExposureSeries->HDR(bForce);
    notifyComputation(EComputation::eMERGE, nullptr);
    return merged;
}

// --- the exposure dock -------------------------------------------------------------

void OrvMainWindow::synExposureValueChanged(CExposure *pExposure, float fExposureValue)
{
    EngineGuard()->Run([this, pExposure, fExposureValue] {
        CExposureSeries *series = m_pExposureSeries;
        if (!series)
            return;
        if (pExposure && series->Exists(pExposure) && pExposure->m_fExposureValue != fExposureValue) {
            series->RememberState();
            bool merged = false;
            {
                const OrvProgressThread progress(2, getProgressThreadDelay());
                if (pExposure->m_bSynthetic) {
                    pExposure->Synthetic(series->m_pMaster, fExposureValue);
                } else {
                    pExposure->ReExpose(fExposureValue);
                    if (pExposure == series->m_pMaster)
                        series->UpdateSynthetics();
                }
                if (RealTimeMode()) {
                    merged = series->HDR(false);
                    notifyComputation(EComputation::eMERGE, nullptr);
                }
            }
            // With real-time mode off the view shows the exposures' new
            // pictures over the result that waits for the refresh.
            if (!RealTimeMode() || merged)
                updateExposureDisplay(true, true, true);
            if (m_pSelectedExposure)
                updateHistogram();
            if (!RealTimeMode() && m_pImagePreview)
                m_pImagePreview->SetRefreshButtonEnabled(true);
        }
        updateDockWidgets(eEXPOSURE_DOCK);
    });
}

void OrvMainWindow::globalWeightChanged(CExposure *pExposure, float fGlobalWeight)
{
    EngineGuard()->Run([this, pExposure, fGlobalWeight] {
        CExposureSeries *series = m_pExposureSeries;
        if (!series)
            return;
        if (pExposure && series->Exists(pExposure)) {
            // A weight the preset set (-1) keeps the preset's name; any other
            // weight is the user's own.
            if (pExposure->m_fGlobalWeight != -1.0f && m_pExposureSeriesDock)
                m_pExposureSeriesDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_CUSTOM);
            series->RememberState();
            pExposure->m_fGlobalWeight = fGlobalWeight;
            if (series->HasStateChanged(false) && mergeOrMarkStale(false))
                updateExposureDisplay(true, true, true);
        }
        updateDockWidgets(eEXPOSURE_DOCK);
    });
}

void OrvMainWindow::activateExposure(CExposure *pExposure, bool bActive)
{
    EngineGuard()->Run([this, pExposure, bActive] {
        CExposureSeries *series = m_pExposureSeries;
        if (!series)
            return;
        if (pExposure && series->Exists(pExposure)) {
            series->RememberState();
            pExposure->m_bActive = bActive;
            if (mergeOrMarkStale(false))
                updateExposureDisplay(false, true, false);
        }
        updateDockWidgets(eEXPOSURE_DOCK);
    });
}

void OrvMainWindow::deleteExposure(CExposure *pExposure)
{
    EngineGuard()->Run([this, pExposure] {
        CExposureSeries *series = m_pExposureSeries;
        if (!series)
            return;
        if (pExposure && series->Exists(pExposure)) {
            {
                const OrvProgressThread progress(1, getProgressThreadDelay());
                series->Remove(pExposure, true, false);
                notifyComputation(EComputation::eMERGE, nullptr);
            }
            // The deleted exposure may have been the one shown.
            updateExposureDisplay(false, true, false);
            if (m_pImagePreview)
                m_pImagePreview->SetRefreshButtonEnabled(false);
        }
        updateDockWidgets(eEXPOSURE_DOCK);
    });
}

void OrvMainWindow::syntheticExposure(CExposure *pExposure)
{
    EngineGuard()->Run([this, pExposure] {
        CExposureSeries *series = m_pExposureSeries;
        if (!series)
            return;
        // An exposure that left the series meanwhile is not touched.
        if (pExposure && !series->Exists(pExposure)) {
            updateDockWidgets(eEXPOSURE_DOCK);
            return;
        }
        const qsizetype before = series->m_vecExposures.size();
        const bool reload = pExposure && pExposure->m_bSynthetic && !pExposure->m_sFilePath.isEmpty();
        {
            const SRawLoadSettings settings = RawLoadSettings();
            const OrvProgressThread progress(reload ? ReloadCategories(settings) : 1u,
                                             reload ? 0u : getProgressThreadDelay());
            series->AddSynthetic(pExposure, -1.0f, true, true);
            if (reload && series->Exists(pExposure)) {
                series->AlignAndOptimizeFromDialog(pExposure, true);
                series->HDR(false);
            }
            notifyComputation(EComputation::eMERGE, nullptr);
        }
        const bool countChanged = series->m_vecExposures.size() != before;
        updateExposureDisplay(!countChanged, true, false);
        if (!RealTimeMode() && countChanged && m_pImagePreview)
            m_pImagePreview->SetRefreshButtonEnabled(true);
        updateDockWidgets(eEXPOSURE_DOCK);
    });
}

void OrvMainWindow::UpdateHDRForced(bool bRedraw)
{
    EngineGuard()->Run([this, bRedraw] {
        if (!m_pExposureSeries)
            return;
        {
            const OrvProgressThread progress(1, getProgressThreadDelay());
            m_pExposureSeries->HDR(true);
            notifyComputation(EComputation::eMERGE, nullptr);
        }
        if (bRedraw) {
            updateExposureDisplay(false, true, false);
            updateDockWidgets(eEXPOSURE_DOCK);
        }
    });
}

// --- the operator dock -----------------------------------------------------------

void OrvMainWindow::operatorUpdated()
{
    EngineGuard()->Run([this] { runOperatorUpdated(false); });
}

void OrvMainWindow::operatorUpdatedForced()
{
    EngineGuard()->Run([this] { runOperatorUpdated(true); });
}

void OrvMainWindow::runOperatorUpdated(bool bForced)
{
    // Without a document the HDR view's docks stay where they are: the
    // operator dock is also reset while no document is open.
    CExposureSeries *series = m_pExposureSeries;
    if (!series)
        return;
    series->RememberState();
    prepareExposureSeries();
    if ((bForced || series->HasStateChanged(false)) && mergeOrMarkStale(bForced))
        updateExposureDisplay(!m_bShowExposureColour, true, true);
    updateDockWidgets(eOPERATOR_DOCK);
}

void OrvMainWindow::DeGhostHDROnly()
{
    EngineGuard()->Run([this] { runOperatorUpdated(true); });
}

void OrvMainWindow::DeGhostErase(bool bMerge)
{
    EngineGuard()->Run([this, bMerge] { runDeGhost(false, bMerge); });
}

void OrvMainWindow::DeGhostFull(bool bMerge)
{
    EngineGuard()->Run([this, bMerge] { runDeGhost(true, bMerge); });
}

void OrvMainWindow::runDeGhost(bool bFull, bool bMerge)
{
    CExposureSeries *series = m_pExposureSeries;
    if (!series)
        return;
    if (bFull) {
        const OrvProgressThread progress(1, 0);
        series->ClearManualWeightmaps();
        // The strength the RAW development settings hold: the dock's twin.
        series->CalcDeGhostWeights(RawLoadSettings().deghostSharpness);
    } else {
        series->ClearManualWeightmaps();
    }
    if (bMerge)
        runOperatorUpdated(true);
}

// --- the preview's buttons --------------------------------------------------------

void OrvMainWindow::recomputeShownPreset()
{
    if (IsHDRView())
        return;
    if (CPostProcessing *preset = m_pCurrentPostProcessing) {
        preset->m_bForceRecalculation = true;
        runCurrentPostProcessing();
        preset->m_bForceRecalculation = false;
    }
    if (m_pPresetsDockWidget)
        m_pPresetsDockWidget->CreateAllPreviews(true);
    // With real-time mode off the shown result is now older than the
    // series: the refresh button, the one control that brings it up to
    // date, stays enabled.
    if (RealTimeMode() && m_pImagePreview)
        m_pImagePreview->SetRefreshButtonEnabled(false);
}

void OrvMainWindow::showLimitsClicked()
{
    EngineGuard()->Run([this] {
        if (!m_pExposureSeries)
            return;
        updateExposureDisplay(true, IsHDRView(), false);
        recomputeShownPreset();
    });
}

void OrvMainWindow::showHeatmapClicked()
{
    EngineGuard()->Run([this] {
        if (m_pOrvOperatorDock)
            m_pOrvOperatorDock->SetDepthmapGroupboxVisible(MP_UI_GetHeatmapMode() == 1);
        if (!m_pExposureSeries)
            return;
        {
            const OrvProgressThread progress(1, getProgressThreadDelay() / 2);
            m_pExposureSeries->HasStateChanged(true);
            m_pExposureSeries->HDR(false);
            notifyComputation(EComputation::eMERGE, nullptr);
        }
        const bool interfaceShown = (m_pFullscreenAct && m_pFullscreenAct->isChecked()) || IsHDRView();
        updateExposureDisplay(true, interfaceShown, true);
    });
}

void OrvMainWindow::geometryClicked()
{
    EngineGuard()->Run([this] {
        if (!m_pExposureSeries)
            return;
        // A changed geometry starts both crop windows afresh.
        if (m_pCropWindow)
            m_pCropWindow->Reset();
        if (m_pCropWindowES)
            m_pCropWindowES->Reset();
        {
            const OrvProgressThread progress(1, getProgressThreadDelay());
            m_pExposureSeries->HasStateChanged(true);
            m_pExposureSeries->HDR(true);
            notifyComputation(EComputation::eMERGE, nullptr);
        }
        updateExposureDisplay(true, IsHDRView(), true);
        recomputeShownPreset();
    });
}

// --- entering the HDR view -------------------------------------------------------

void OrvMainWindow::editWeightMaps(bool bToolBarPaintVisible)
{
    Q_UNUSED(bToolBarPaintVisible);
    MP_UI_SetDisplayGammaHDRMode(1);
    if (m_pImagePreview) {
        m_pImagePreview->DisableShowLimits();
        m_pImagePreview->EnableShowHeatmap();
    }
    updateExposureDisplay(false, true, false);
    UpdateCompareWindow();
}

void OrvMainWindow::editExposureLatitude()
{
    MP_UI_SetDisplayGammaHDRMode(1);
    if (m_pImagePreview) {
        m_pImagePreview->DisableShowLimits();
        m_pImagePreview->EnableShowHeatmap();
    }
    updateExposureDisplay(false, true, false);
    // Coming from the post-processing view the preview still shows its result.
    if (!IsHDRView())
        showResultImage();
    m_pCurrentPostProcessing = nullptr;
    updateDockWidgets(eEXPOSURE_DOCK);
    UpdateCompareWindow();
}
