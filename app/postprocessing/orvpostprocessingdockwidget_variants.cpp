// What the panels share around a recomputation: the preset tiles' previews
// stopped before it and made again after it, the image preview's mode
// switched, and the variant browser that shows the picture in every variant
// of a panel (the optimizer types, the film looks).

#include "app/frame/orvalgorithmbrowser.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtWidgets/QPushButton>

#include <cstdio>
#include <new>
#include <vector>

namespace
{
// A tile of the variant browser: the high byte of each 16-bit channel.
// Empty when the memory is not there.
std::vector<unsigned char> RgbTile(const unsigned short *result, int width, int height)
{
    std::vector<unsigned char> tile;
    try
    {
        tile.resize(size_t(width) * size_t(height) * 3);
    }
    catch (const std::bad_alloc &)
    {
        return {};
    }
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<unsigned char>(result[i] >> 8);
    return tile;
}
} // namespace

// ---- the preset previews and the preview mode -----------------------------------

void OrvPostProcessingDockWidget::StopPresetPreviews()
{
    if (g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->StopAllPreviews();
}

void OrvPostProcessingDockWidget::RecomputeWithPresetPreviews()
{
    StopPresetPreviews();
    UpdatePostProcessing(true, true);
    if (g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->CreateAllPreviews(true);
}

// The preview's own button switches between the reduced and the full-size
// buffers; the main window hears its toggle and recomputes.
bool OrvPostProcessingDockWidget::TogglePreviewModeButton()
{
    if (!g_pOrvImagePreview || !g_pOrvImagePreview->m_pPreviewModeButton)
        return false;
    g_pOrvImagePreview->m_pPreviewModeButton->toggle();
    return true;
}

OrvPresetsDockWidget *OrvPostProcessingDockWidget::VisiblePresetsDock()
{
    return g_pOrvPresetsDockWidget && g_pOrvPresetsDockWidget->isVisible() ? g_pOrvPresetsDockWidget : nullptr;
}

// ---- the variant browser -----------------------------------------------------------

int OrvPostProcessingDockWidget::RunVariantBrowser(OrvAlgorithmBrowser &browser, int count, int current,
                                                   const std::function<bool(int)> &select,
                                                   const std::function<QString(int)> &caption, bool printTime)
{
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    std::vector<std::vector<unsigned char>> tiles;
    std::vector<int> variants; // the variant of each tile
    QStringList captions;
    int marked = -1;

    MP_UI_SetShowPreviewGenerationMode(1);
    MP_UI_SetPreviewGenerationProgressTime(0.0f);
    const double start = MP_UI_GetActualTime();
    for (int k = 0; k < count && int(tiles.size()) < AlgorithmBrowser::kMaxTiles; ++k) {
        MP_UI_SetPreviewGenerationProgress(float(k + 1) / float(count));
        if (!select(k))
            continue;
        UpdatePostProcessing(true, true);
        MP_UI_SetPreviewGenerationProgressTime(float(MP_UI_CalcTimeDifference(start)));
        // Without a result (no picture, or the exposure stage) the variant
        // gets no tile; the browser shows the others.
        int width = 0;
        int height = 0;
        const unsigned short *result = host ? host->GetActualResultBuffer(&width, &height) : nullptr;
        if (!result || width < 1 || height < 1)
            continue;
        std::vector<unsigned char> tile = RgbTile(result, width, height);
        if (tile.empty())
            continue;
        const int index = int(tiles.size());
        // Moving a tile into the list keeps its pixels where they are.
        tiles.push_back(std::move(tile));
        browser.SetImageBufferPointer(tiles.back().data(), index, width, height);
        variants.push_back(k);
        captions << caption(k);
        if (k == current)
            marked = index;
    }
    MP_UI_SetShowPreviewGenerationMode(0);
    if (printTime) {
        std::printf("Create Images: %lld ms\n", static_cast<long long>(MP_UI_CalcTimeDifference(start)));
        std::fflush(stdout);
    }
    StopPresetPreviews();

    browser.m_iNumImages = int(tiles.size());
    browser.m_NameList = captions;
    browser.m_iMarkedIndex = marked;
    browser.exec();
    // The browser forgets its tiles when it closes; they are freed on return.
    const int chosen = browser.m_iSelectedIndex;
    if (chosen == -2)
        return -2;
    return chosen >= 0 && chosen < int(variants.size()) ? variants[size_t(chosen)] : -1;
}
