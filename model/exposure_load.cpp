// How an exposure gets its picture: from a loaded bitmap, through the RAW
// development pre-pass, by re-exposure of itself or of a master, or by
// reading its file again.

#include "model/exposure.h"

#include "helper/options.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_nptspline.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "model/modelprogress.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
QString Tr(const char *text) { return QCoreApplication::translate("IExposure", text); }

bool Diagnostics() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

// A record that starts with every field zero.
MP_Params ClearedRecord()
{
    MP_Params p;
    MP_ClearParams(&p);
    return p;
}

// The record of the pre-pass operators: full quality, full size, the engine's
// kernel exponent and luminance weights.
MP_Params PrePassRecord()
{
    MP_Params p = ClearedRecord();
    p.loopstep = 1;
    p.kernel_exponent = MP_UI_GetKernelExponent();
    p.previewscalingfactor = 1.0f;
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    return p;
}

// The six points (0, 1), (0.2, 1), ... (1, 1): no weighting by luminance.
void SetFlatCurve(MP_Params &p, int row)
{
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = 1.0f;
    }
}

// Normal layer method at full opacity.
void SetLayerRow(MP_Params &p, int row)
{
    p.p[row][0] = 0.0f;
    p.p[row][1] = 100.0f;
}

void SetMatrix(MP_Params &p, int row, const MP_ColourMatrix &m) { std::copy(m.begin(), m.end(), p.p[row]); }

// Sets an engine switch for the lifetime of the object and restores it.
class CPanoramaModeOn
{
public:
    CPanoramaModeOn() : m_previous(MP_UI_GetPanoramaMode()) { MP_UI_SetPanoramaMode(1); }
    ~CPanoramaModeOn() { MP_UI_SetPanoramaMode(m_previous); }

private:
    int m_previous;
};

// Beside the engine's operations, as the preview's resampling: on the pool
// when it is free, so that a full-size picture is not measured on one core.
float AverageLuminance(const uint16_t *picture, int width, int height)
{
    return MP_BS_GetAverageLuminance(picture, static_cast<float>(width), static_cast<float>(height));
}

bool SizeMatches(FIBITMAP *bitmap, int width, int height)
{
    return bitmap && static_cast<int>(FreeImage_GetWidth(bitmap)) == width &&
           static_cast<int>(FreeImage_GetHeight(bitmap)) == height;
}
} // namespace

QString CExposure::ExtractFileName(const QString &path)
{
    const QString back = path.section(QLatin1Char('\\'), -1);
    const QString slash = path.section(QLatin1Char('/'), -1);
    return back.length() < slash.length() ? back : slash;
}

void CExposure::SetFilePath(const QString &path)
{
    m_sFilePath = path;
    m_sFileName = ExtractFileName(path);
}

bool CExposure::Load(const QString &path, FIBITMAP *bitmap)
{
    if (!bitmap) {
        ModelProgress::AddMessage(1, ExtractFileName(path) + QStringLiteral(": ") + Tr("Datei konnte nicht geladen werden."),
                                  ModelProgress::kError);
        return false;
    }
    SetFilePath(path);
    m_iWidth = static_cast<int>(FreeImage_GetWidth(bitmap));
    m_iHeight = static_cast<int>(FreeImage_GetHeight(bitmap));
    SetPreviewSizeFor(MP_UI_GetPreviewSize());
    return true;
}

bool CExposure::Prepare(FIBITMAP *bitmap, float previewLuminance)
{
    // The conversion makes the buffers itself: buffers made here first would
    // be freed unused and a picture's worth of fresh memory touched twice.
    if (!ConvertToExposure(bitmap, previewLuminance))
        return false;
    m_fAvgLuminance = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
    return true;
}

bool CExposure::ConvertToExposure(FIBITMAP *&bitmap, float previewLuminance)
{
    FreePictureBuffers();
    // A bitmap of another size than the one the exposure was sized for would
    // be converted past the end of the buffers.
    if (!SizeMatches(bitmap, m_iWidth, m_iHeight) || !CreateBuffer()) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        bitmap = nullptr;
        return false;
    }

    double start = MP_UI_GetActualTime();
    own_FreeImage_ConvertToRGB16(bitmap, m_pusBuffer, true);
    if (Diagnostics())
        std::printf("%11.4f ms own_FreeImage_ConvertToRGB16\n", MP_UI_CalcTimeDifference(start));
    FreeImage_Unload(bitmap);
    bitmap = nullptr;

    SRawLoadSettings settings = RawLoadSettings();
    // A RAW decode is still linear until it is matched in brightness to its
    // preview; that match bends a colour cast channel by channel, so that a
    // light's colour is removed exactly only before it. Its white balance
    // runs first, as a pass of its own.
    const bool matched = previewLuminance >= 0.0f;
    if (matched && settings.whiteBalanceGroup && settings.whiteBalanceTemperature >= 0.0f) {
        SRawLoadSettings whiteBalanceOnly;
        whiteBalanceOnly.colourSpaceGroup = false;
        whiteBalanceOnly.whiteBalanceGroup = true;
        whiteBalanceOnly.whiteBalanceTemperature = settings.whiteBalanceTemperature;
        RunRawPrePass(whiteBalanceOnly);
        settings.whiteBalanceGroup = false;
    }
    ReExposeRAWPrv(previewLuminance);
    RunRawPrePass(settings);

    // The preview is always filled, also when an alignment is to follow: the
    // picture must not depend on every caller aligning afterwards.
    start = MP_UI_GetActualTime();
    MP_BS_zoomPreviewPicture(m_pusBuffer, m_pusPreviewBuffer, static_cast<float>(m_iPreviewWidth),
                             static_cast<float>(m_iPreviewHeight), static_cast<float>(m_iPreviewWidth),
                             static_cast<float>(m_iWidth), static_cast<float>(m_iHeight), 0.0f, 0.0f,
                             static_cast<float>(m_iWidth), static_cast<float>(m_iHeight));
    if (Diagnostics())
        std::printf("%11.4f ms MP_UI_zoomPreviewPicture(%d,%d) to (%d,%d)\n", MP_UI_CalcTimeDifference(start),
                    m_iWidth, m_iHeight, m_iPreviewWidth, m_iPreviewHeight);
    return true;
}

int CExposure::RunOnFullBuffer(const char *kernel, MP_Params *params)
{
    return OpenCLManager::getInstance()->executeKernel(kernel, static_cast<unsigned>(m_iWidth),
                                                       static_cast<unsigned>(m_iHeight), m_pusBuffer, m_pusBuffer, 6,
                                                       6, params, -1, 0.0f, 0.0f, true, true);
}

void CExposure::RunRawPrePass(const SRawLoadSettings &settings)
{
    const QString name = m_sFileName + QStringLiteral(": ");
    const float v = std::clamp(settings.denoiseSlider, 0.0f, 1.0f);

    // Detail denoise, strength from the picture's own noise.
    if (settings.denoiseGroup && settings.denoiseQuality > 0) {
        MP_Params p = PrePassRecord();
        const float sigma = MP_UI_CalcOptimizeDeNoiseValue(m_iWidth, m_iHeight, m_pusBuffer, 2);
        const float s = std::pow(std::max(sigma, 0.0f), 0.75f);
        float strength;
        if (settings.denoiseDark) {
            const float l = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
            strength = std::pow(v, 0.12f - 0.04f * (1.0f - l)) * s;
        } else {
            strength = std::pow(v, 0.1f) * s;
        }
        p.p[0][0] = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
        if (Diagnostics())
            std::printf("DeNoiseLumHD -> sigma: %f -> %f\n", static_cast<double>(sigma),
                        static_cast<double>(p.p[0][0]));
        p.p[1][0] = settings.denoiseQuality > 1 ? 0.445f : 0.112f;
        SetFlatCurve(p, 2);
        SetLayerRow(p, 3);
        RunOnFullBuffer("MP_calcPixelDeNoiseLumHD", &p);
    }

    MP_Params p = PrePassRecord();
    int steps = 0;

    if (settings.denoiseGroup && settings.denoiseHotPixel) {
        CPanoramaModeOn panorama;
        ModelProgress::AddMessage(2, name + Tr("Hotpixel werden entfernt"), ModelProgress::kNormal);
        p.p[0][0] = 1.0f;
        SetFlatCurve(p, 1);
        SetLayerRow(p, 2);
        RunOnFullBuffer("MP_calcPixelDeNoiseMedian", &p);
    }

    p.p[1][0] = 0.0f;
    if (settings.optimizeGroup && settings.optimizeDarkGrey) {
        ModelProgress::AddMessage(2, name + Tr("dunkle Bereiche werden optimiert"), ModelProgress::kNormal);
        p.p[1][0] = 1.0f;
        steps = 1;
    }

    p.p[2][0] = p.p[2][1] = p.p[2][2] = 1.0f;
    // A negative temperature is the window's "automatisch": the decoder's own
    // (camera) white balance stays, with the factors at 1.
    if (settings.whiteBalanceGroup && settings.whiteBalanceTemperature >= 0.0f) {
        ModelProgress::AddMessage(2, name + Tr("Weißabgleich wird berechnet"), ModelProgress::kNormal);
        // Declaring the light removes its cast: the gains are the inverse of
        // the light's colour, scaled to a mean of 1, so that a grey lit by
        // it comes out grey (candle light makes the picture cooler, shade
        // warmer). The pre-pass turns channel factors v into the gains
        // mean(v) + 1 - v, so the factors handed over are 2 - gain.
        const float temperature = std::clamp(settings.whiteBalanceTemperature, 1000.0f, 16500.0f);
        const double start = MP_UI_GetActualTime();
        float light[3] = {1.0f, 1.0f, 1.0f};
        MP_UI_GetWhiteValue(m_pusBuffer, &light[0], &light[1], &light[2], temperature, static_cast<float>(m_iWidth),
                            static_cast<float>(m_iHeight));
        // The light's weakest channel stays above a twentieth of its
        // strongest: no light of the scale is without any blue.
        const float strongest = std::max({light[0], light[1], light[2], 1.0e-6f});
        float inverse[3];
        for (int i = 0; i < 3; ++i)
            inverse[i] = 1.0f / std::max(light[i] / strongest, 0.05f);
        const float mean = (inverse[0] + inverse[1] + inverse[2]) / 3.0f;
        for (int i = 0; i < 3; ++i)
            p.p[2][i] = 2.0f - inverse[i] / mean;
        std::printf("%11.4f ms MP_GetWhiteValue r:%f g:%f b:%f\n", MP_UI_CalcTimeDifference(start),
                    static_cast<double>(p.p[2][0]), static_cast<double>(p.p[2][1]), static_cast<double>(p.p[2][2]));
        steps += 2;
    }

    p.p[0][0] = -1.0f;
    if (settings.denoiseGroup && settings.denoiseQuality == 0) {
        ModelProgress::AddMessage(2, name + Tr("Entrauschen wird berechnet"), ModelProgress::kNormal);
        steps += 4;
        p.p[0][0] = std::sqrt(v);
        if (settings.denoiseDark) {
            const double start = MP_UI_GetActualTime();
            const float l = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
            p.p[0][0] = p.p[0][0] + (1.0f - l) * (1.0f - p.p[0][0]);
            std::printf("%11.4f ms MP_UI_GetAverageLuminance Lum:%f -> Schärfe:%f\n",
                        MP_UI_CalcTimeDifference(start), static_cast<double>(l), static_cast<double>(p.p[0][0]));
        }
    }

    SetMatrix(p, 3, ColorSpacesRGBXYZ[0]);
    SetMatrix(p, 4, ColorSpacesXYZRGB[0]);
    if (settings.colourSpaceGroup) {
        const int index = std::clamp(settings.colourSpaceIndex, 0, static_cast<int>(ColorSpacesRGBXYZ.size()) - 1);
        SetMatrix(p, 3, ColorSpacesRGBXYZ[static_cast<size_t>(index)]);
        if (index != 0)
            steps += 8;
    }

    if (steps == 8) {
        RunOnFullBuffer("MP_calcPixelColorSpaceConversion", &p);
    } else if (steps > 0) {
        CPanoramaModeOn panorama;
        RunOnFullBuffer("MP_calcPixelCombinedPrePass", &p);
    }
}

void CExposure::ReExposeRAWPrv(float previewLuminance)
{
    if (!(previewLuminance >= 0.0f))
        return;
    const int forceMode = MP_UI_GetCalcForceMode();
    const int diagnostics = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetCalcForceMode(1);
    MP_UI_SetShowExecuteKernelOutput(0);

    m_fExposureValue = 0.5f;
    const float raw = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
    const float d = previewLuminance - raw;
    const float sign = d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f);
    const float slider = std::clamp(0.5f + sign * 0.5f * std::pow(std::fabs(d), 0.175f), 0.01f, 1.0f);
    ReExpose(slider);
    // The matched picture counts as the neutral exposure.
    m_fExposureValue = 0.5f;
    std::printf("Raw:%f, Preview:%f - Slider:%f -> New:%f\n", static_cast<double>(raw),
                static_cast<double>(previewLuminance), static_cast<double>(slider),
                static_cast<double>(m_fAvgLuminance));

    MP_UI_SetShowExecuteKernelOutput(diagnostics);
    MP_UI_SetCalcForceMode(forceMode);
}

void CExposure::ReExpose(float ev)
{
    // The same value is no change; the table of the unit power would still
    // round some levels down.
    if (ev == m_fExposureValue) {
        m_fAvgLuminance = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
        return;
    }
    MP_Params p = ClearedRecord();
    p.p[0][0] = m_fExposureValue;
    p.p[1][0] = ev;
    OpenCLManager *manager = OpenCLManager::getInstance();
    if (m_pusPreviewBuffer)
        manager->executeKernel("MP_calcPixelReExposePicture", static_cast<unsigned>(m_iPreviewWidth),
                               static_cast<unsigned>(m_iPreviewHeight), m_pusPreviewBuffer, m_pusPreviewBuffer, 6, 6,
                               &p, -1, 0.0f, 0.0f, true, true);
    if (m_pusBuffer)
        RunOnFullBuffer("MP_calcPixelReExposePicture", &p);
    m_fExposureValue = ev;
    m_fAvgLuminance = AverageLuminance(m_pusBuffer, m_iWidth, m_iHeight);
}

void CExposure::RecalcPreview()
{
    SetPreviewSizeFor(MP_UI_GetPreviewSize());
    ReallocatePreviewBuffers();
    if (m_pusMWeightPreview)
        std::fill_n(m_pusMWeightPreview, PixelCount(m_iPreviewWidth, m_iPreviewHeight), int16_t(0));
}

// ---------------------------------------------------------------------------

bool CExposureBatch::Load(const QString &path, FIBITMAP *bitmap)
{
    if (!bitmap)
        return false;
    SetFilePath(path);
    m_iWidth = static_cast<int>(FreeImage_GetWidth(bitmap));
    m_iHeight = static_cast<int>(FreeImage_GetHeight(bitmap));
    SetPreviewSizeFor(0.1f);
    return true;
}

bool CExposureBatch::Prepare(FIBITMAP *bitmap, float previewLuminance)
{
    const bool converted = ConvertToExposure(bitmap, previewLuminance);
    if (converted)
        m_fAvgLuminance = AverageLuminance(m_pusPreviewBuffer, m_iPreviewWidth, m_iPreviewHeight);
    return converted;
}

bool CExposureBatch::ConvertToExposure(FIBITMAP *&bitmap, float previewLuminance)
{
    FreePictureBuffers();
    if (!bitmap || !FreeImage_HasPixels(bitmap) || FreeImage_GetWidth(bitmap) < 500 ||
        FreeImage_GetHeight(bitmap) < 500 || !SizeMatches(bitmap, m_iWidth, m_iHeight) || !CreateBuffer())
        return false;
    own_FreeImage_ConvertToRGB16(bitmap, m_pusBuffer, true);
    ReExposeRAWPrv(previewLuminance);
    // The preview is filled in both modes: its luminance is the exposure's.
    MP_BS_zoomPreviewPicture(m_pusBuffer, m_pusPreviewBuffer, static_cast<float>(m_iPreviewWidth),
                             static_cast<float>(m_iPreviewHeight), static_cast<float>(m_iPreviewWidth),
                             static_cast<float>(m_iWidth), static_cast<float>(m_iHeight), 0.0f, 0.0f,
                             static_cast<float>(m_iWidth), static_cast<float>(m_iHeight));
    if (COptions::getInstance()->m_bUsePreviewBuffers)
        FreeBuffer(m_pusBuffer);
    return true;
}
