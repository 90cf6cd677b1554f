#pragma once
// The one-picture document the main window's tests open: a series of one
// exposure of the shifted test pattern as its master, an installed preset as
// the current post-processing, computed as the preview-mode button computes
// it.

#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "helper/options.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/model/seriesfixtures.h"

#include <QtCore/QString>

namespace documentfixture
{
// Makes a series of one exposure of width x height, named fileName (and
// read from filePath when one is given), the window's document; null when the
// exposure could not be made.
inline CExposure *SetOnePictureSeries(OrvMainWindow &window, int width, int height, const QString &fileName,
                                      const QString &filePath = QString())
{
    CExposure *exposure = seriesfixtures::MakeExposure(width, height, seriesfixtures::Shifted(0, 0), fileName);
    if (!exposure)
        return nullptr;
    if (!filePath.isEmpty())
        exposure->m_sFilePath = filePath;
    auto *series = new CExposureSeries(false);
    series->AddExposure(exposure);
    series->SetMaster(exposure);
    window.m_pExposureSeries = series;
    return exposure;
}

// Reads the installed preset "natural, klare Details" into preset and makes
// it the window's current post-processing.
inline bool UseInstalledPreset(OrvMainWindow &window, CPostProcessing &preset)
{
    preset.SetSettingsPath(OrvPresetsDockWidget::SystemPresetFolder() +
                           QStringLiteral("acutixpp_v3_010_natural_klare_details.ini"));
    if (!preset.FromSettings())
        return false;
    window.m_pCurrentPostProcessing = &preset;
    return true;
}

// Computes the document in preview mode at the given preview scale, or at
// full size, the way the preview-mode button does.
inline void Compute(OrvMainWindow &window, bool preview, float scale)
{
    MP_UI_SetPreviewScalingFactor(scale);
    COptions::getInstance()->m_bUsePreviewBuffers = preview;
    window.previewModeToggled(preview);
}
} // namespace documentfixture
