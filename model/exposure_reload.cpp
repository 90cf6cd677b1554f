// An exposure that reads its file again, or becomes a re-exposed copy of a
// master. Kept apart from the first load: a reload goes through the image
// loader and the series' rescaling.

#include "model/exposure.h"

#include "helper/options.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>

#include <cstdio>

namespace
{
// A free function has no tr() of its own, so the context is named here. The German text is the
// lookup key and must match the translation files.
QString Tr(const char *text) { return QCoreApplication::translate("IExposure", text); }

// Width and height must belong to the buffer passed, preview or full size.
float AverageLuminance(const uint16_t *picture, int width, int height)
{
    return MP_UI_GetAverageLuminance(picture, static_cast<float>(width), static_cast<float>(height));
}
} // namespace

// Loads into new buffers and swaps them in only on success, so each false return leaves the
// current picture in place.
bool CExposure::Reload()
{
    ModelProgress::OpenCategory(1, false);
    ModelProgress::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Ladevorgang"));

    FIBITMAP *bitmap = nullptr;
    float previewLuminance = -1.0f;
    {
        // The loader lives only in this block, so the bitmap and its luminance are taken out
        // before it is destroyed.
        CImageLoader loader;
        loader.Enqueue(m_sFilePath, true);
        loader.Load();
        if (!loader.m_vecBitmaps.isEmpty()) {
            bitmap = CExposureSeries::RescaleFreeImage(loader.m_vecBitmaps[0], -1.0f, -1, -1);
            previewLuminance = loader.m_vecLuminances[0];
        }
    }
    // Makes the next GetExif() read the metadata again, even if the reload fails further down.
    m_bExifLoaded = false;

    const QString name = m_sFileName + QStringLiteral(": ");
    // Covers both a file that gave no bitmap and a rescaling that returned none.
    if (!bitmap) {
        ModelProgress::AddMessage(1, name + Tr("Die Bilddatei konnte nicht neu geladen werden"),
                                  ModelProgress::kError);
        return false;
    }
    // The size must stay the same, because the manual weights are not among the buffers replaced
    // below and are still read with m_iWidth and m_iHeight.
    if (static_cast<int>(FreeImage_GetWidth(bitmap)) != m_iWidth ||
        static_cast<int>(FreeImage_GetHeight(bitmap)) != m_iHeight) {
        ModelProgress::AddMessage(1, name + Tr("Die neu geladene Bilddatei hat nicht die passene Auflösung"),
                                  ModelProgress::kError);
        FreeImage_Unload(bitmap);
        return false;
    }

    // The conversion replaces the picture buffers; until it has succeeded the
    // current picture is kept aside, so a failure leaves the exposure as it was.
    uint16_t *keptBuffer = m_pusBuffer;
    uint16_t *keptPreview = m_pusPreviewBuffer;
    uint16_t *keptAWeight = m_pusAWeight;
    uint16_t *keptAWeightPreview = m_pusAWeightPreview;
    const float keptLuminance = m_fAvgLuminance;
    const float keptExposure = m_fExposureValue;
    // With the members emptied, neither the conversion nor the cleanup after it can reach the kept
    // buffers through them.
    m_pusBuffer = m_pusPreviewBuffer = m_pusAWeight = m_pusAWeightPreview = nullptr;
    if (!ConvertToExposure(bitmap, previewLuminance)) {
        // Must run before the pointers are put back, or it would release the kept picture instead
        // of what the failed conversion left.
        FreePictureBuffers();
        m_pusBuffer = keptBuffer;
        m_pusPreviewBuffer = keptPreview;
        m_pusAWeight = keptAWeight;
        m_pusAWeightPreview = keptAWeightPreview;
        m_fAvgLuminance = keptLuminance;
        m_fExposureValue = keptExposure;
        return false;
    }
    // Released only now, so the old and the new picture are in memory together for a while.
    FreeBuffer(keptBuffer);
    FreeBuffer(keptPreview);
    FreeBuffer(keptAWeight);
    FreeBuffer(keptAWeightPreview);

    const double start = MP_UI_GetActualTime();
    // Measured on the new full-size picture, replacing the value the conversion may have set.
    m_fAvgLuminance = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
    std::printf("%11.4f ms MP_UI_GetAverageLuminance\n", MP_UI_CalcTimeDifference(start));
    // A reloaded picture starts at 0.5, the value Synthetic() also takes for a negative ev.
    m_fExposureValue = 0.5f;
    return true;
}

// With a master, computes this picture from the master's; with null, turns the exposure back into
// its own file's picture, which needs a file path.
bool CExposure::Synthetic(const CExposure *master, float ev)
{
    if (!master) {
        if (m_sFilePath.isEmpty())
            return false;
        m_bSynthetic = false;
        return Reload();
    }
    // Both buffers are required, although only one of them is read below.
    if (!master->m_pusBuffer || !master->m_pusPreviewBuffer)
        return false;
    // The picture is computed from the master's at the master's sizes.
    if (!m_pusBuffer || m_iWidth != master->m_iWidth || m_iHeight != master->m_iHeight ||
        m_iPreviewWidth != master->m_iPreviewWidth || m_iPreviewHeight != master->m_iPreviewHeight) {
        // The sizes are set first because CreateBuffer() takes no arguments.
        m_iWidth = master->m_iWidth;
        m_iHeight = master->m_iHeight;
        m_iPreviewWidth = master->m_iPreviewWidth;
        m_iPreviewHeight = master->m_iPreviewHeight;
        if (!CreateBuffer())
            return false;
    }
    m_bSynthetic = true;
    // Only a negative ev is replaced by 0.5; an ev of 0 is kept.
    m_fExposureValue = ev < 0.0f ? 0.5f : ev;
    // Remembers which buffer holds the result: only that one is written below, and the other keeps
    // its earlier content.
    m_bSyntheticFromPreview = COptions::getInstance()->m_bUsePreviewBuffers;

    MP_Params p;
    // Cleared first, since only a few of the fields are filled in here.
    MP_ClearParams(&p);
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    // The first value is fixed and the second is the exposure wanted, so a negative ev makes both
    // 0.5.
    p.p[0][0] = 0.5f;
    p.p[1][0] = m_fExposureValue;
    OpenCLManager *manager = OpenCLManager::getInstance();
    if (m_bSyntheticFromPreview) {
        manager->executeKernel("MP_calcPixelReExposePicture", static_cast<unsigned>(m_iPreviewWidth),
                               static_cast<unsigned>(m_iPreviewHeight), master->m_pusPreviewBuffer,
                               m_pusPreviewBuffer, 6, 6, &p, -1, 0.0f, 0.0f, true, true);
        // Measured on the buffer just written, as the full-size one was not computed in this
        // branch.
        m_fAvgLuminance = AverageLuminance(m_pusPreviewBuffer, m_iPreviewWidth, m_iPreviewHeight);
    } else {
        manager->executeKernel("MP_calcPixelReExposePicture", static_cast<unsigned>(m_iWidth),
                               static_cast<unsigned>(m_iHeight), master->m_pusBuffer, m_pusBuffer, 6, 6, &p, -1, 0.0f,
                               0.0f, true, true);
        m_fAvgLuminance = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
    }
    return true;
}

