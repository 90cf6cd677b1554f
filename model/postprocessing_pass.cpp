// The post-processing dock's sharpening and tone pass, run after the
// preset's operators in every run: brilliance, haze, brightness, colour and
// structure, then the chosen sharpening method. Full runs outside batch
// processing also measure the picture for the dock (sharpness, percentiles,
// the point-spread pictures of the deblur method).

#include "model/postprocessing.h"
#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/operators/sharpen/MP_calccl_kernelsharpen.h"

#include <QtGui/QImage>

#include <cmath>

using namespace PostProcessingRun;

namespace
{
// A slider value takes part when it is at least this.
bool Counts(float value)
{
    // Negative values and NaN fail this test too, so either one switches a step off.
    return value >= 0.001f;
}

// The rows of the point-spread estimate from the deblur sliders.
void SetPointSpreadRows(MP_Params &q, const SPostProcessingPanelValues &v)
{
    // Seven rows are filled, all that the measurement sets. Row 6 maps a denoise slider of 0 to
    // 0.25 and of 1 to 0.75, the same formula the deblur step uses for its own row 6.
    q.p[0][0] = 1.0f;
    q.p[1][0] = 0.0f;
    q.p[2][0] = v.cat2Intensity;
    q.p[3][0] = v.cat2Feinheit;
    q.p[4][0] = v.cat2Quality;
    q.p[5][0] = 0.75f;
    q.p[6][0] = 0.5f * v.cat2DeNoise + 0.25f;
}

// The point-spread picture of the buffer and the kernel's fill.
float PointSpreadPicture(const unsigned short *buffer, const QSize &size, MP_Params &q, QImage &picture)
{
    // The kernel writes into a square picture of fixed side, whatever the photo's size.
    // Format_ARGB32 holds 32 bits per pixel, which is what makes the cast to uint32_t below fit.
    picture = QImage(MP_KERNELSHARPEN_PSF_PICTURE_SIDE, MP_KERNELSHARPEN_PSF_PICTURE_SIDE, QImage::Format_ARGB32);
    // QImage comes out null when its memory can't be had; -1 then stands in for the sharpness and
    // nothing is written.
    if (picture.isNull())
        return -1.0f;
    return MP_calcPixelKernelSharpenPSFtobuffer(static_cast<unsigned>(size.width()),
                                                static_cast<unsigned>(size.height()), buffer,
                                                reinterpret_cast<uint32_t *>(picture.bits()), &q);
}

// Runs in place with progress reporting; start and delta are shares of the whole bar from 0 to 1.
void LocalContrast(MP_Params &q, const QSize &size, unsigned short *buffer, float start, float delta)
{
    RunKernel("MP_calcPixelLocalContrast", size, buffer, buffer, &q, kProgressCategory, start, delta, true, true);
}

// Source and destination are the same buffer, so each step works on the result of the one before.
// The kernel's result is dropped here: RunKernel counts failures itself and skips operators that
// aren't built, and the pass goes on either way.
void Run(const char *kernel, MP_Params &q, const QSize &size, unsigned short *buffer, int category = kNoProgress,
         float start = 0.0f, float delta = 0.0f)
{
    RunKernel(kernel, size, buffer, buffer, &q, category, start, delta, true, true);
}
} // namespace

// The order matters, as every step rewrites the buffer: measure the untouched picture, apply the
// tone steps, then denoise and sharpen by the chosen category. One record serves all steps, so
// each must write every row it relies on.
void CPostProcessing::ProcessSharpenPass(unsigned int fullWidth, unsigned int fullHeight, bool preview,
                                         unsigned short *buffer, const QSize &size)
{
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return;
    // Inside Process this returns the run's snapshot, so a slider moved meanwhile can't mix old
    // and new values.
    const SPostProcessingPanelValues v = CurrentPanelValues();
    IPostProcessingPanel *panel = PostProcessingSeams::Panel();
    const bool full = !preview;
    // Includes the panel check, which is why the measure blocks below use panel without testing it
    // again.
    const bool measure = full && MP_UI_GetIsBatchMode() == 0 && panel;

    MP_Params q;
    InitRecord(q, fullWidth, fullHeight, size);

    if (measure) {
        // Fixed settings instead of the sliders, so the sharpness figure depends on the picture
        // alone. The picture drawn along with it is thrown away.
        q.p[0][0] = 0.5f;
        q.p[1][0] = 0.0f;
        q.p[2][0] = 0.5f;
        q.p[3][0] = 0.5f;
        q.p[4][0] = 0.5f;
        q.p[5][0] = 0.75f;
        q.p[6][0] = 0.5f;
        QImage unused;
        panel->SetImageSharpness(PointSpreadPicture(buffer, size, q, unused));

        float p05 = 0.0f, p50 = 0.0f, p95 = 0.0f;
        MP_UI_CalcHistogramPercentil(buffer, size.width(), size.height(), &p05, &p50, &p95, 0.05f, 0.5f, 0.95f);
        panel->SetPercentiles(p05, p50, p95);

        // A second estimate, now with the slider values, supplies the picture the dock shows for
        // the source.
        SetPointSpreadRows(q, v);
        QImage source;
        PointSpreadPicture(buffer, size, q, source);
        panel->SetPSFSourcePicture(source);
    }

    // Only divides the progress bar between tone steps and sharpening; the steps below make their
    // own tests, so these conditions have to match theirs.
    bool sharpening = false;
    switch (v.sharpenCategory) {
    case 0:
        sharpening = Counts(v.cat1DeNoise) || Counts(v.cat1Intensity);
        break;
    case 1:
        // The second term is the denoise strength computed again below. With cat2Feinheit 1, a
        // cat2DeNoise of 0.1 gives 0.0025 and counts, while 0.05 gives 0.000625 and doesn't.
        sharpening = Counts(v.cat2Intensity)
                  || Counts((0.5f * v.cat2Feinheit + 0.5f) * v.cat2DeNoise * v.cat2DeNoise * 0.25f);
        break;
    case 2:
        sharpening = Counts(v.cat3Intensity) || Counts(0.25f * v.cat3DeNoise);
        break;
    default:
        break;
    }

    const float b = v.brilliance;
    if (Counts(b)) {
        // Strength and opacity both grow with the slider: at 0.5 the strength is 0.125 and the
        // opacity 50.
        q.p[0][0] = 0.25f * b;
        SetLayer(q, 1, 0.0f, 100.0f * b);
        // The record still holds rows of earlier work; after a measurement, row 2 contains
        // cat2Intensity.
        ClearRow(q, 2);
        Run("MP_calcPixelWeighedBW", q, size, buffer);
        q.p[0][0] = 0.5f * b;
        SetLayer(q, 1, 0.0f, 100.0f);
        ClearRow(q, 2);
        Run("MP_calcPixelHistogramEqualize", q, size, buffer);
    }

    const float f = v.fog;
    if (Counts(f)) {
        q.p[0][0] = 0.25f * f;
        // The square root lifts small settings: a fog of 0.25 already gives opacity 50.
        SetLayer(q, 1, 0.0f, 100.0f * std::sqrt(f));
        ClearRow(q, 2);
        Run("MP_calcPixelWeighedBW", q, size, buffer);

        q.p[0][0] = 1.0f;
        q.p[1][0] = 0.0f;
        q.p[2][0] = 0.5f - 0.5f * f;
        q.p[3][0] = 0.5f;
        SetLayer(q, 4, 0.0f, 100.0f);
        ClearRow(q, 5);
        Run("MP_calcPixelLightShadow", q, size, buffer);

        q.p[0][0] = 0.5f;
        q.p[1][0] = 0.5f * f + 0.25f;
        SetCurve(q, 2, 0.0f, 0.5f, 0.8f, 0.8f, 0.5f, 0.0f);
        SetLayer(q, 3, 0.0f, 100.0f);
        ClearRow(q, 4);
        // With sharpening to follow, the tone steps end at 0.25 of the bar, where the denoiser
        // starts; without it they fill the bar to 1.0.
        LocalContrast(q, size, buffer, sharpening ? 0.03f : 0.12f, sharpening ? 0.02f : 0.08f);
    }

    // Brightness: a gradation curve bent up or down around the identity.
    const float N = 2.0f * (v.brightness - 0.5f);
    // Offsets of the four inner curve points at full deflection. Brightness 1 gives 0.36, 0.61,
    // 0.79, 0.94 and brightness 0 gives 0.05, 0.16, 0.34, 0.61, both still rising; 0.5 leaves the
    // identity.
    static const float kBrighter[4] = {0.16f, 0.21f, 0.19f, 0.14f};
    static const float kDarker[4] = {0.15f, 0.24f, 0.26f, 0.19f};
    const float *a = N >= 0.0f ? kBrighter : kDarker;
    SetCurve(q, 0, 0.0f, 0.2f + a[0] * N, 0.4f + a[1] * N, 0.6f + a[2] * N, 0.8f + a[3] * N, 1.0f);
    SetLayer(q, 1, 0.0f, 100.0f);
    ClearRow(q, 2);
    Run("MP_calcPixelGradationLagrange", q, size, buffer);

    q.p[0][0] = v.color;
    SetCurve(q, 1, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    SetLayer(q, 2, 0.0f, 100.0f);
    ClearRow(q, 3);
    Run("MP_calcPixelColorIntensity", q, size, buffer);

    q.p[0][0] = 0.5f;
    // Squared for finer control at the low end: a slider at 0.5 gives 0.25.
    q.p[1][0] = v.detail * v.detail;
    SetCurve(q, 2, 0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f);
    SetLayer(q, 3, 0.0f, 100.0f);
    ClearRow(q, 4);
    LocalContrast(q, size, buffer, sharpening ? 0.1f : 0.4f, sharpening ? 0.15f : 0.6f);

    // The HD denoiser as the deblur and portrait methods use it.
    auto denoise = [&](float x) {
        // Overwrites rows 0 to 4 of the shared record, so callers set their sharpening rows
        // afterwards.
        q.p[0][0] = x;
        q.p[1][0] = 0.112f;
        SetCurve(q, 2, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        SetLayer(q, 3, 0.0f, 100.0f);
        ClearRow(q, 4);
        Run("MP_calcPixelDeNoiseLumHD", q, size, buffer, kProgressCategory, 0.25f, 0.25f);
    };

    if (v.sharpenCategory == 0) {
        if (Counts(v.cat1DeNoise)) {
            q.p[0][0] = 0.25f * v.cat1DeNoise;
            q.p[1][0] = 0.112f;
            SetCurve(q, 2, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
            SetLayer(q, 3, 0.0f, 100.0f);
            ClearRow(q, 4);
            Run("MP_calcPixelDeNoiseLumHD", q, size, buffer, kProgressCategory, 0.25f, 0.35f);
        }
        if (Counts(v.cat1Intensity)) {
            q.p[0][0] = v.cat1Intensity;
            q.p[1][0] = v.cat1Quality;
            SetCurve(q, 2, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
            SetLayer(q, 3, 6.0f, 100.0f);
            ClearRow(q, 4);
            if (v.cat1Typ == 0)
                Run("MP_calcPixelHDLumSharpen", q, size, buffer, kProgressCategory, 0.6f, 0.4f);
            else
                Run("MP_calcPixelHDSharpen", q, size, buffer, kProgressCategory, 0.25f, 1.0f);
        }
    } else if (v.sharpenCategory == 1) {
        // Denoising grows with the square of its slider, and cat2Feinheit scales it between half
        // and full: at cat2DeNoise 1 the result runs from 0.125 to 0.25.
        const float x = (0.5f * v.cat2Feinheit + 0.5f) * v.cat2DeNoise * v.cat2DeNoise * 0.25f;
        if (Counts(x))
            denoise(x);
        if (Counts(v.cat2Intensity)) {
            q.p[0][0] = v.cat2Radius;
            q.p[1][0] = 0.0f;
            q.p[2][0] = v.cat2Intensity;
            q.p[3][0] = 0.667f * v.cat2Feinheit;
            q.p[4][0] = 0.667f * v.cat2Quality;
            q.p[5][0] = 0.75f;
            q.p[6][0] = 0.25f + 0.5f * v.cat2DeNoise;
            SetLayer(q, 7, 0.0f, 100.0f);
            ClearRow(q, 8);
            Run("MP_calcPixelKernelSharpen", q, size, buffer, kProgressCategory, 0.5f, 0.5f);
        }
    }

    if (measure) {
        // The steps in between have reused these rows, so they are filled again to match the
        // source picture's settings. The category 2 method hasn't run yet at this point.
        SetPointSpreadRows(q, v);
        QImage result;
        panel->SetResultSharpness(PointSpreadPicture(buffer, size, q, result));
        panel->SetPSFResultPicture(result);
    }

    if (v.sharpenCategory == 2) {
        const float x = 0.25f * v.cat3DeNoise;
        if (Counts(x))
            denoise(x);
        if (Counts(v.cat3Intensity)) {
            // cat3Feinheit moves two rows in opposite directions: from 0 to 1, row 0 falls from
            // 0.6 to 0.2 while row 2 rises from 0.5 to 1.
            q.p[0][0] = 0.6f - 0.4f * v.cat3Feinheit;
            q.p[1][0] = v.cat3Intensity;
            q.p[2][0] = 0.5f + 0.5f * v.cat3Feinheit;
            q.p[3][0] = 0.75f;
            q.p[4][0] = 0.15f + 0.2f * v.cat3DeNoise;
            q.p[5][0] = 0.5f;
            SetLayer(q, 6, 0.0f, 100.0f);
            ClearRow(q, 7);
            Run("MP_calcPixelGradientSharpen", q, size, buffer, kProgressCategory, 0.5f, 0.5f);
        }
    }

    // Completes the bar even when no sharpening step ran to its end.
    if (full)
        ReportProgress(1.0f);
}
