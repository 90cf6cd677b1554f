// The two fixed stages of the run besides the preset's operators: the film
// look chosen in the post-processing dock (up to twelve engine operators
// from one film-type record) and the selective painter's masks.

#include "model/postprocessing.h"
#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_utils.h"

#include <cmath>

using namespace PostProcessingRun;

namespace
{
using F = SFilmTypeRecord;

// Every film-type step blends its whole result over the picture.
void Step(const char *kernel, MP_Params &record, int layerRow, const QSize &size, unsigned short *buffer)
{
    // Callers pass the row just after the operator's own values as layerRow, for example 6 after
    // the values in rows 0 to 5. The kernel reads and writes the same buffer, so each step works
    // on the result of the one before it.
    SetLayer(record, layerRow, 0.0f, 100.0f);
    RunKernel(kernel, size, buffer, buffer, &record, kNoProgress, 0.0f, 0.0f, true, true);
}

void FlatCurve(MP_Params &record, int row)
{
    SetCurve(record, row, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
}
} // namespace

void CPostProcessing::ProcessFilmType(unsigned int fullWidth, unsigned int fullHeight, bool preview,
                                      unsigned short *buffer, QSize size)
{
    (void)preview; // preview and full runs use the same values; only the preview scale differs
    // Film types count from 1: row 0 of the dock's list means no film look, so 0 and negative
    // numbers leave the picture alone.
    if (!buffer || size.width() <= 0 || size.height() <= 0 || m_iFilmTyp < 1)
        return;
    IPostProcessingPanel *panel = PostProcessingSeams::Panel();
    if (!panel)
        return;
    // A row the dock does not offer is no film type.
    const QVector<SFilmTypeRecord> films = panel->FilmTypes();
    if (m_iFilmTyp >= films.size())
        return;
    // r refers into the local list films, which must stay alive until the last step has read its
    // values.
    const auto &r = films.at(m_iFilmTyp).values;
    const float s = m_fFilmIntensity;
    // Graining is a control of its own and is not multiplied by the film intensity, so grain can
    // be added even at intensity 0.
    const float g = m_fFilmGraining;
    auto scaled = [s](float value) { return s * value; };
    // Fades a value from its neutral point by the intensity: value 0.7 with neutral 0.5 at s = 0.5
    // gives 0.35 + 0.25 = 0.6. At s = 0 it gives the neutral value, and the step is skipped.
    // scaled() does the same for values whose neutral is 0.
    auto around = [s](float value, float neutral) { return s * value + neutral * (1.0f - s); };

    MP_Params record;
    // One record serves all steps. ClearRows before each step removes the previous operator's
    // values, while the shared fields set here stay.
    InitRecord(record, fullWidth, fullHeight, size);

    const float infrared = scaled(r[F::eInfrared]);
    if (infrared > 0.005f) {
        // The rows spread around 0.5 as the strength grows. At 0.5, m is 0.25 and the rows become
        // 0.25, 0.45, 0.75, 0.3, 0.25, 0.25; at 1 they span the full 0 to 1.
        const float m = (1.0f - infrared) / 2.0f;
        ClearRows(record);
        record.p[0][0] = m;
        record.p[1][0] = m + 0.4f * infrared;
        record.p[2][0] = m + infrared;
        record.p[3][0] = m + 0.1f * infrared;
        record.p[4][0] = m;
        record.p[5][0] = m;
        Step("MP_calcPixelHueExpose", record, 6, size, buffer);
    }

    float palette[8];
    bool paletteShift = false;
    for (int i = 0; i < 8; ++i) {
        // The loop relies on the eight palette values following one another in the record,
        // starting at ePalRed.
        const float d = s * (r[F::ePalRed + i] - 0.5f);
        // The power 0.75 strengthens small shifts: 0.5625 at full intensity gives d = 0.0625,
        // which becomes 0.125, so the result is 0.625. It is taken of the absolute value because a
        // negative base would give NaN; copysign then restores the direction.
        palette[i] = 0.5f + std::copysign(std::pow(std::fabs(d), 0.75f), d);
        paletteShift = paletteShift || std::fabs(palette[i] - 0.5f) >= 0.001f;
    }
    // One colour off neutral is enough to run the step, and then all eight are written, since 0.5
    // and not the cleared 0 is neutral.
    if (paletteShift) {
        ClearRows(record);
        for (int i = 0; i < 8; ++i)
            record.p[i][0] = palette[i];
        Step("MP_calcPixelColorPalette", record, 8, size, buffer);
    }

    const float colorize = scaled(r[F::eColorizeI]);
    if (std::fabs(colorize) >= 0.001f) {
        ClearRows(record);
        // Only the strength follows the intensity; the tint colour is passed as stored.
        record.p[0][0] = colorize;
        record.p[1][2] = r[F::eColorizeR];
        record.p[1][3] = r[F::eColorizeG];
        record.p[1][4] = r[F::eColorizeB];
        Step("MP_calcPixelColorMix", record, 2, size, buffer);
    }

    const float vignette = scaled(r[F::eVignette]);
    if (std::fabs(vignette) >= 0.001f) {
        ClearRows(record);
        // Maps a signed strength to a row value with 0.5 as neutral: 0.4 gives 0.7 and -0.4 gives
        // 0.3.
        record.p[0][0] = 0.5f + 0.5f * vignette;
        record.p[1][0] = 0.1f;
        record.p[2][0] = 1.0f;
        record.p[3][0] = 0.5f;
        record.p[3][1] = 0.5f;
        record.p[4][2] = 1.0f;
        record.p[4][3] = 1.0f;
        record.p[4][4] = 1.0f;
        Step("MP_calcPixelVignette", record, 5, size, buffer);
    }

    const float gradation = scaled(r[F::eGradation]);
    if (std::fabs(gradation) >= 0.001f) {
        ClearRows(record);
        // The end points stay fixed while the inner ones move symmetrically about the middle.
        // Gradation 0.1 gives 0, 0.1, 0.35, 0.65, 0.9, 1, a steeper middle; a negative value
        // flattens it.
        SetCurve(record, 0, 0.0f, 0.2f - gradation, 0.4f - 0.5f * gradation, 0.6f + 0.5f * gradation,
                 0.8f + gradation, 1.0f);
        Step("MP_calcPixelGradationLagrange", record, 1, size, buffer);
    }

    const float brightness = around(r[F::eBrightness], 0.5f);
    const float contrast = around(r[F::eContrast], 0.5f);
    // Both values go to one kernel, so either one being off neutral runs it, with the other passed
    // at or near 0.5.
    if (std::fabs(brightness - 0.5f) >= 0.001f || std::fabs(contrast - 0.5f) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = brightness;
        record.p[1][0] = contrast;
        record.p[2][0] = 0.5f;
        FlatCurve(record, 3);
        Step("MP_calcPixelBasicTools", record, 4, size, buffer);
    }

    const float denoiseSharp = scaled(r[F::eDenoiseSharp]);
    if (std::fabs(denoiseSharp) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = std::fabs(denoiseSharp);
        FlatCurve(record, 1);
        // The sign picks the operator and the absolute value is its strength: -0.3 denoises with
        // 0.3, +0.3 sharpens with 0.3. Both kernels take the same row layout.
        Step(denoiseSharp < 0.0f ? "MP_calcPixelDeNoiseAverage" : "MP_calcPixelSharpen", record, 2, size, buffer);
    }

    const float saturation = around(r[F::eSaturation], 0.5f);
    if (std::fabs(saturation - 0.5f) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = saturation;
        FlatCurve(record, 1);
        Step("MP_calcPixelColorIntensity", record, 2, size, buffer);
    }

    // The neutral temperature is 0.36, not 0.5; the same number must stand in the fade and in the
    // test below.
    const float temperature = around(r[F::eTemperature], 0.36f);
    if (std::fabs(temperature - 0.36f) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = temperature;
        FlatCurve(record, 1);
        Step("MP_calcPixelColorTemperature", record, 2, size, buffer);
    }

    if (std::fabs(g) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = g;
        record.p[1][0] = r[F::eGrainSize];
        SetCurve(record, 2, 1.0f, 0.8f, 0.65f, 0.52f, 0.41f, 0.31f);
        Step("MP_calcPixelAddGrain", record, 3, size, buffer);
    }

    const float aura = scaled(r[F::eAura]);
    if (std::fabs(aura) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = 0.2f;
        record.p[1][0] = aura;
        record.p[2][0] = 0.25f * aura;
        Step("MP_calcPixelGaussAura", record, 3, size, buffer);
    }

    const float black = r[F::eBlackPoint];
    const float white = r[F::eWhitePoint];
    // Black and white point are used as stored, without the intensity. The step is skipped only
    // when both are at their ends, 0 and 1.
    if (std::fabs(black) >= 0.001f || std::fabs(white - 1.0f) >= 0.001f) {
        ClearRows(record);
        record.p[0][0] = black;
        record.p[1][0] = white;
        Step("MP_calcPixelmanualbwpoint", record, 2, size, buffer);
    }
}

void CPostProcessing::ProcessSelectivePainter(unsigned short *buffer, QSize size)
{
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return;
    const double start = MP_UI_GetActualTime();
    IPostProcessingHost *host = PostProcessingSeams::Host();
    const SelectivePaintingFunction paint = SelectivePainting();
    const void *painterData = host ? host->GetSelectivePainterData() : nullptr;
    // Without a host, painter data or a registered function the picture stays as it is; the time
    // line below is still written when diagnostics are on.
    if (painterData && paint) {
        // The merged picture is handed over only when it has the run's size:
        // the preview buffer of a full run at preview size is smaller.
        QSize hdrSize;
        const unsigned short *unprocessed = host->GetActualHDRBuffer(hdrSize);
        if (hdrSize != size)
            unprocessed = nullptr;
        paint(painterData, unprocessed, buffer, size);
    }
    if (DiagnosticsOn())
        WriteTime("Selective-Paint()", MP_UI_CalcTimeDifference(start));
}
