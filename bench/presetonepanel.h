#pragma once
// The post-processing dock as the benchmarks see it: the sharpening panel at
// built-in preset 1, as a fresh document shows it.

#include "model/postprocessing.h"

// The sharpening panel at built-in preset 1: the deblur method with its
// neutral values; brightness, colour and structure at their centres.
class CPresetOnePanel final : public IPostProcessingPanel
{
public:
    SPostProcessingPanelValues PanelValues() const override
    {
        SPostProcessingPanelValues v;
        v.sharpenCategory = 1;
        v.fog = 0.0f;
        v.brilliance = 0.0f;
        v.brightness = 0.5f;
        v.color = 0.5f;
        v.detail = 0.5f;
        v.cat1Intensity = 0.0f;
        v.cat1Quality = 0.112f;
        v.cat1DeNoise = 0.0f;
        v.cat2Intensity = 0.0f;
        v.cat2Radius = 0.5f;
        v.cat2Quality = 0.5f;
        v.cat2Feinheit = 0.5f;
        v.cat2DeNoise = 0.0f;
        v.cat3Intensity = 0.0f;
        v.cat3Feinheit = 0.5f;
        v.cat3DeNoise = 0.0f;
        return v;
    }
    QVector<SFilmTypeRecord> FilmTypes() const override { return {}; }
    void SetImageSharpness(float) override {}
    void SetResultSharpness(float) override {}
    void SetPercentiles(float, float, float) override {}
    void SetPSFSourcePicture(const QImage &) override {}
    void SetPSFResultPicture(const QImage &) override {}
    void UpdatePositionPicker() override {}
};
