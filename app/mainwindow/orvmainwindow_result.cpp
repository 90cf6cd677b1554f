// What the window shows and what it hands out as "the current image": the
// buffer and picture getters of both views, the HDR view's displays (merged
// result, one exposure, its weight maps), the histograms and the first fit.
//
// The answer of every getter depends on the view (the exposure dock shown:
// HDR view; hidden: post-processing view) and on the preview option. A
// getter always writes the size of the very buffer it returns, so that a
// reader never walks a buffer with another buffer's stride.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/options.h"
#include "app/frame/orvdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvhistogramdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>

namespace
{
// The common refusal of the getters: the size is zeroed together with the null pointer, so a
// caller that reuses its variables is not left with the size of an earlier picture. Both pointers
// are written without a test, so neither may be null.
unsigned short *Nothing(int *width, int *height)
{
    *width = 0;
    *height = 0;
    return nullptr;
}

// The buffer of a picture holder that the preview option chooses, with its
// size; null and 0 x 0 when it has none.
unsigned short *OptionBuffer(const IExposure *holder, int *width, int *height)
{
    if (!holder)
        return Nothing(width, height);
    // The option is read once, so that pointer, width and height come from the same set. With a
    // full picture of 6000 x 4000 and a preview of 1500 x 1000, the option on gives the preview
    // buffer with 1500 x 1000. A missing preview is not replaced by the full buffer, nor the other
    // way round.
    const bool preview = COptions::getInstance()->m_bUsePreviewBuffers;
    unsigned short *buffer = preview ? holder->m_pusPreviewBuffer : holder->m_pusBuffer;
    const int w = preview ? holder->m_iPreviewWidth : holder->m_iWidth;
    const int h = preview ? holder->m_iPreviewHeight : holder->m_iHeight;
    // A buffer without a valid size counts as no picture, just like a size without a buffer.
    if (!buffer || w <= 0 || h <= 0)
        return Nothing(width, height);
    *width = w;
    *height = h;
    return buffer;
}

// The pipeline's main result with its own size.
unsigned short *PipelineBuffer(int *width, int *height)
{
    // Pointer and size come from two separate static calls. The preview option is not asked here:
    // whatever the pipeline holds is returned at the size it reports.
    unsigned short *buffer = CPostProcessing::GetBuffer();
    const QSize size = CPostProcessing::GetBufferSize();
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return Nothing(width, height);
    *width = size.width();
    *height = size.height();
    return buffer;
}

// The histogram dock's switches: luminance, red, green, blue, cumulative;
// without the dock every curve of the plain form.
struct SHistogramSwitches
{
    bool luminance = true;
    bool red = true;
    bool green = true;
    bool blue = true;
    bool cumulative = false;
};

SHistogramSwitches SwitchesOf(const OrvHistogramDockWidget *dock)
{
    // The boxes are read afresh at each call, so a changed switch takes effect with the next
    // histogram drawn. They are dereferenced untested: a dock passed in must already have all
    // five.
    SHistogramSwitches switches;
    if (!dock)
        return switches;
    switches.luminance = dock->m_pLuminanceCheckBox->isChecked();
    switches.red = dock->m_pRedCheckBox->isChecked();
    switches.green = dock->m_pGreenCheckBox->isChecked();
    switches.blue = dock->m_pBlueCheckBox->isChecked();
    switches.cumulative = dock->m_pCumulativeCheckBox->isChecked();
    return switches;
}

// A pixmap of a model picture; null for a null picture.
QPixmap PixmapOf(const QImage &picture)
{
    // The null result matters to updateHistogramDisplay, which tests for it and then leaves the
    // former histogram in place.
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

// The weight maps of an exposure at their own size.
QPixmap WeightmapPixmap(const CExposure *exposure)
{
    // The exposure is dereferenced untested; the callers check or select it beforehand.
    return PixmapOf(exposure->CreatePictureFromWeightmap(-1, -1));
}

// Size of the histogram drawn as the histogram action's icon. It is rendered separately at this
// size, not scaled down from the large one.
constexpr int kSmallHistogramWidth = 32;
constexpr int kSmallHistogramHeight = 28;
} // namespace

// isVisibleTo asks whether the dock would show if this window did, so the answer holds while the
// window itself is still hidden or minimised; isVisible would say no then. Without an exposure
// dock the post-processing view is assumed.
bool OrvMainWindow::IsHDRView() const
{
    const OrvDockWidget *exposureDock = layoutDocks().exposure;
    return exposureDock && exposureDock->isVisibleTo(this);
}

// Follows the view. The pipeline is reached through static calls that know nothing of this
// window's series, so the series is tested first. Unlike GetActualPPBuffer this needs no current
// post-processing.
unsigned short *OrvMainWindow::GetActualResultBuffer(int *width, int *height)
{
    if (!m_pExposureSeries)
        return Nothing(width, height);
    if (IsHDRView())
        return seriesBuffer(width, height);
    return PipelineBuffer(width, height);
}

// Ignores the view, so that GetSourceImage can get the merged picture while the post-processing
// view is open.
unsigned short *OrvMainWindow::GetActualHDRBuffer(int *width, int *height)
{
    if (!m_pExposureSeries)
        return Nothing(width, height);
    return seriesBuffer(width, height);
}

unsigned short *OrvMainWindow::GetActualMasterBuffer(int *width, int *height)
{
    if (!m_pExposureSeries)
        return Nothing(width, height);
    // A series without a master is covered by OptionBuffer, which answers a null holder with null
    // and 0 x 0.
    return OptionBuffer(m_pExposureSeries->m_pMaster, width, height);
}

// Stricter than GetActualResultBuffer: in the HDR view, or without a current post-processing, it
// gives nothing instead of another picture.
unsigned short *OrvMainWindow::GetActualPPBuffer(int *width, int *height)
{
    if (!m_pExposureSeries || IsHDRView() || !m_pCurrentPostProcessing)
        return Nothing(width, height);
    return PipelineBuffer(width, height);
}

// The "before" picture of a comparison: the merged result in the post-processing view, otherwise
// the master exposure. The view is taken from the action's check mark here, not from the exposure
// dock.
QPixmap OrvMainWindow::GetSourceImage()
{
    int width = 0;
    int height = 0;
    const bool postProcessingView = m_pPostProcessingAct && m_pPostProcessingAct->isChecked();
    const unsigned short *buffer =
        postProcessingView ? GetActualHDRBuffer(&width, &height) : GetActualMasterBuffer(&width, &height);
    QPixmap pixmap;
    CreatePixmap(pixmap, buffer, width, height);
    return pixmap;
}

// The "after" picture to GetSourceImage. The post-processing result comes first, then the selected
// exposure in the form last displayed, then the merged series. If no case applies the pixmap stays
// null.
QPixmap OrvMainWindow::GetResultImage()
{
    int width = 0;
    int height = 0;
    QPixmap pixmap;
    if (m_pPostProcessingAct && m_pPostProcessingAct->isChecked()) {
        // This getter asks the exposure dock once more, so the action's check mark and the dock
        // must agree on the view, or the buffer is null and 0 x 0.
        const unsigned short *buffer = GetActualPPBuffer(&width, &height);
        CreatePixmap(pixmap, buffer, width, height);
    } else if (m_pSelectedExposure) {
        if (m_bShowExposureColour) {
            const unsigned short *buffer = OptionBuffer(m_pSelectedExposure, &width, &height);
            CreatePixmap(pixmap, buffer, width, height);
        } else {
            pixmap = WeightmapPixmap(m_pSelectedExposure);
        }
    } else if (m_pExposureSeries && m_pExposureSeriesDock) {
        const unsigned short *buffer = GetActualHDRBuffer(&width, &height);
        CreatePixmap(pixmap, buffer, width, height);
    }
    return pixmap;
}

unsigned int OrvMainWindow::getProgressThreadDelay() const
{
    return 0;
}

// An exposure given takes precedence over postProcessingResult; with neither, both pixmaps stay
// null and nothing on screen changes. intoDock picks the target of the large histogram, the dock
// or the main preview; the action's icon is renewed either way.
void OrvMainWindow::updateHistogramDisplay(IExposure *exposure, bool postProcessingResult, int width, int height,
                                           bool intoDock)
{
    const SHistogramSwitches switches = SwitchesOf(m_pHistogramDock);
    QPixmap big;
    QPixmap small;
    if (exposure) {
        big = PixmapOf(exposure->CreateHistogramPicture(width, height, switches.luminance, switches.red,
                                                        switches.green, switches.blue, switches.cumulative));
        small = PixmapOf(exposure->CreateHistogramPicture(kSmallHistogramWidth, kSmallHistogramHeight,
                                                          switches.luminance, switches.red, switches.green,
                                                          switches.blue, switches.cumulative));
    } else if (postProcessingResult) {
        big = CPostProcessing::CreateHistogram(width, height, switches.luminance, switches.red, switches.green,
                                               switches.blue, switches.cumulative);
        small = CPostProcessing::CreateHistogram(kSmallHistogramWidth, kSmallHistogramHeight, switches.luminance,
                                                 switches.red, switches.green, switches.blue, switches.cumulative);
    }
    if (!big.isNull()) {
        if (intoDock) {
            if (m_pHistogramDock)
                m_pHistogramDock->SetPixmap(big);
        } else if (m_pImagePreview) {
            m_pImagePreview->SetPixmap(big);
        }
    }
    if (!small.isNull() && m_pHistogramAct)
        m_pHistogramAct->setIcon(QIcon(small));
}

void OrvMainWindow::updateHistogram()
{
    if (!m_pExposureSeries)
        return;
    if (IsHDRView()) {
        // The casts bring both arms of the conditional to one type, the common base IExposure.
        IExposure *exposure = m_pSelectedExposure ? static_cast<IExposure *>(m_pSelectedExposure)
                                                  : static_cast<IExposure *>(m_pExposureSeries);
        updateHistogramDisplay(exposure, false, kHistogramPictureWidth, kHistogramPictureHeight, true);
    } else {
        if (!m_pCurrentPostProcessing)
            return;
        updateHistogramDisplay(nullptr, true, kHistogramPictureWidth, kHistogramPictureHeight, true);
    }
    // The main preview may be showing a histogram too, which would now be out of date, so it is
    // drawn again. The early returns above skip this step as well.
    if (m_pImagePreview && m_pImagePreview->m_bIsHistogram)
        showHistogram();
}

void OrvMainWindow::showHistogram()
{
    if (!m_pExposureSeries)
        return;
    if (IsHDRView()) {
        IExposure *exposure = m_pSelectedExposure ? static_cast<IExposure *>(m_pSelectedExposure)
                                                  : static_cast<IExposure *>(m_pExposureSeries);
        updateHistogramDisplay(exposure, false, -1, -1, false);
    } else {
        if (!m_pCurrentPostProcessing)
            return;
        int width = 0;
        int height = 0;
        // Called just for the size it writes; the returned pointer is dropped. The histogram in
        // the preview is thus requested at the size of the series' picture.
        seriesBuffer(&width, &height);
        updateHistogramDisplay(nullptr, true, width, height, false);
    }
    // updateHistogram reads this state to decide whether the preview has to follow later changes.
    if (m_pImagePreview)
        m_pImagePreview->SetIsHistogram(true);
}

void OrvMainWindow::showSeriesPicture()
{
    if (!m_pImagePreview)
        return;
    int width = 0;
    int height = 0;
    const unsigned short *buffer = seriesBuffer(&width, &height);
    QPixmap pixmap;
    CreatePixmap(pixmap, buffer, width, height);
    m_pImagePreview->SetPixmap(pixmap);
    // Must come after SetPixmap: the fit compares the size of the picture in the preview with the
    // series' size and would otherwise measure the previous one.
    FitToScreenOnFirstCalculation();
}

// Returns the display to the merged result and drops the selected exposure. Without a series the
// picture stays as it is and just the label highlights are reset.
void OrvMainWindow::showResultImage()
{
    if (m_pExposureSeries) {
        showSeriesPicture();
        if (m_pExifDock)
            m_pExifDock->UpdateExif(m_pExposureSeries->m_pMaster);
        updateHistogramDisplay(m_pExposureSeries, false, kHistogramPictureWidth, kHistogramPictureHeight, true);
        // m_bShowExposureColour may keep its old value: both toggles below compare the exposure as
        // well, and a null selection matches none they accept.
        m_pSelectedExposure = nullptr;
    }
    if (m_pExposureSeriesDock)
        m_pExposureSeriesDock->resetLabelHighlights();
    if (m_pPresetsDockWidget && m_pPresetsDockWidget->isVisible())
        m_pPresetsDockWidget->resetLabelHighlights();
}

// Moving a weight slider ends the display of a single exposure, since showResultImage clears the
// selection.
void OrvMainWindow::weightSliderUpdated()
{
    showResultImage();
}

// Works as a toggle. With nothing selected, a call for A shows A's weights; a second call returns
// to the merged result. If A's colours are on show, the call switches to its weights instead.
void OrvMainWindow::displayExposureWeightmap(CExposure *pExposure)
{
    if (!pExposure)
        return;
    if (pExposure != m_pSelectedExposure || m_bShowExposureColour) {
        if (m_pImagePreview)
            m_pImagePreview->SetPixmap(WeightmapPixmap(pExposure));
        updateHistogramDisplay(pExposure, false, kHistogramPictureWidth, kHistogramPictureHeight, true);
        m_pSelectedExposure = pExposure;
        m_bShowExposureColour = false;
        if (m_pExifDock)
            m_pExifDock->UpdateExif(pExposure);
    } else {
        showResultImage();
    }
    // Comes after both branches, so that the dock is updated with the new selection and display
    // form in place.
    updateDockWidgets(eEXPOSURE_DOCK);
}

// The counterpart of displayExposureWeightmap: a repeated call for the exposure whose colours are
// on show goes back to the merged result, while one whose weights are on show changes to colours.
void OrvMainWindow::displayExposureColour(CExposure *pExposure)
{
    if (!pExposure)
        return;
    if (pExposure == m_pSelectedExposure && m_bShowExposureColour) {
        showResultImage();
    } else {
        if (m_pImagePreview) {
            int width = 0;
            int height = 0;
            const unsigned short *buffer = OptionBuffer(pExposure, &width, &height);
            QPixmap pixmap;
            CreatePixmap(pixmap, buffer, width, height);
            m_pImagePreview->SetPixmap(pixmap);
        }
        updateHistogramDisplay(pExposure, false, kHistogramPictureWidth, kHistogramPictureHeight, true);
        m_pSelectedExposure = pExposure;
        m_bShowExposureColour = true;
        if (m_pExifDock)
            m_pExifDock->UpdateExif(pExposure);
    }
    updateDockWidgets(eEXPOSURE_DOCK);
}

// Brings preview, histogram and exposure dock in line with the series. Without redraw the
// selection, the dock and the action states are still updated, but the picture and histogram stay.
void OrvMainWindow::updateExposureDisplay(bool keepSelection, bool redraw, bool fullDockUpdate)
{
    const bool document = m_pExposureSeries && !m_pExposureSeries->m_vecExposures.isEmpty();
    if (document) {
        // A wish to keep the selection has no effect when nothing is selected; the merged result
        // is then shown.
        if (!keepSelection || !m_pSelectedExposure) {
            if (redraw) {
                showSeriesPicture();
                updateHistogramDisplay(m_pExposureSeries, false, kHistogramPictureWidth, kHistogramPictureHeight,
                                       true);
            }
            m_pSelectedExposure = nullptr;
            if (m_pExposureSeriesDock)
                m_pExposureSeriesDock->resetLabelHighlights();
        } else if (m_bShowExposureColour) {
            // For an exposure's colours just the picture is set again; the histogram is not
            // redrawn in this case.
            if (redraw && m_pImagePreview) {
                int width = 0;
                int height = 0;
                const unsigned short *buffer = OptionBuffer(m_pSelectedExposure, &width, &height);
                QPixmap pixmap;
                CreatePixmap(pixmap, buffer, width, height);
                m_pImagePreview->SetPixmap(pixmap);
            }
        } else if (redraw) {
            if (m_pImagePreview)
                m_pImagePreview->SetPixmap(WeightmapPixmap(m_pSelectedExposure));
            updateHistogramDisplay(m_pSelectedExposure, false, kHistogramPictureWidth, kHistogramPictureHeight,
                                   true);
        }
        // The full update of a weight or exposure-value change only draws the
        // dock's thumbnails again: its controls already show the new values.
        if (m_pExposureSeriesDock)
            m_pExposureSeriesDock->UpdateDisplay(m_pExposureSeries, fullDockUpdate);
    } else {
        if (m_pImagePreview)
            m_pImagePreview->Clear();
        if (m_pExposureSeriesDock) {
            m_pExposureSeriesDock->UpdateDisplay(nullptr, fullDockUpdate);
            m_pExposureSeriesDock->resetLabelHighlights();
        }
    }

    UpdateActionStates();
    // updateHistogramDisplay puts a drawn histogram on the action; with no exposures left, the
    // themed icon takes its place again.
    if (!document && m_pHistogramAct)
        m_pHistogramAct->setIcon(QIcon::fromTheme(QStringLiteral("histogramm")));
}

void OrvMainWindow::FitToScreenOnFirstCalculation()
{
    if (MP_UI_GetIsBatchMode() != 0 || !m_bFirstCalculation || !m_pImagePreview)
        return;
    // The series' merge asks while the view still holds the last photo's
    // picture (or none): a fit then would measure that picture, and the new
    // photo would open at the old one's zoom. The fit waits until the view
    // shows a picture of the document's working size.
    int width = 0;
    int height = 0;
    // The order of the tests counts: seriesBuffer fills width and height before they are compared.
    // If the view still holds 4000 x 3000 and the new series is 6000 x 4000, this returns with
    // m_bFirstCalculation still set, and the next showSeriesPicture tries again.
    if (!seriesBuffer(&width, &height) || m_pImagePreview->GetPictureWidth() != width ||
        m_pImagePreview->GetPictureHeight() != height)
        return;
    m_pImagePreview->FitToScreen();
    // Cleared once the fit has happened, so that later recalculations leave the zoom the user has
    // chosen.
    m_bFirstCalculation = false;
}

void OrvMainWindow::ClearAllSelectedExposureDockStates()
{
    if (!m_pExposureSeriesDock || !m_pExposureSeries)
        return;
    m_pExposureSeriesDock->ClearAllSelectedStates(m_pExposureSeries);
}
