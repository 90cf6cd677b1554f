// The kept full-size result: the result of a full-size run without masks and
// stencils, kept with the stamp of what it was computed from, so that the
// same run asked for again (the selective painter opened a second time on an
// unchanged photo) takes it instead of computing it again.

#include "model/postprocessing.h"
#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QHash>

#include <cstdlib>
#include <cstring>

namespace {
// Asked for by a scope on the GUI thread; a batch row's run on its own
// thread never takes part.
thread_local bool s_keeping = false;

// The one kept result. Its buffer lives from keep to keep at the same size,
// so that keeping again costs a copy and no fresh memory.
struct SKeptResult
{
    unsigned short *pixels = nullptr;
    size_t bytes = 0;
    QSize size;
    size_t stamp = 0;
    bool valid = false;
} s_kept;

template <typename T>
size_t HashValue(size_t seed, const T &value)
{
    return qHashBits(&value, sizeof(value), seed);
}

size_t HashPanel(size_t seed, const SPostProcessingPanelValues &v)
{
    // Field by field: the structure's padding holds no value. A value added
    // to the panel must join the stamp, or a change of it would go unseen.
    static_assert(sizeof(SPostProcessingPanelValues) == 88, "every panel value is part of the stamp");
    seed = qHashMulti(seed, v.filmType, v.filmIntensity, v.filmGraining, v.brilliance, v.fog, v.brightness, v.color,
                      v.detail, v.sharpenCategory);
    seed = qHashMulti(seed, v.cat1Intensity, v.cat1Quality, v.cat1DeNoise, v.cat1Typ, v.cat2Intensity, v.cat2Radius,
                      v.cat2Quality, v.cat2Feinheit, v.cat2DeNoise);
    return qHashMulti(seed, v.cat3Intensity, v.cat3Feinheit, v.cat3DeNoise, v.autoColorBasis,
                      v.selectivePainterOptimize, v.hasPositionPicker);
}

size_t HashPreset(size_t seed, const CPostProcessing &preset)
{
    for (const SOperator &op : preset.m_Operators) {
        seed = qHashMulti(seed, op.strKernel, op.eType, op.bActive, op.iprecalcSmooth, op.bReadBWPoint, op.bCalcBW,
                          op.bCalcGradation, op.ParameterCount());
        for (const SParameter &group : op.Parameters)
            seed = qHashBits(group.pfValues, sizeof(group.pfValues), HashValue(seed, group.eType));
    }
    seed = qHashMulti(seed, preset.m_Operators.size(), preset.m_fGreyScaleColor, preset.m_fGreyScaleSaturation,
                      preset.m_iStructureType, preset.m_bStructureSwitch);
    seed = qHashBits(preset.m_fStructureValues, sizeof(preset.m_fStructureValues), seed);
    return qHashBits(preset.m_iStructureColors, sizeof(preset.m_iStructureColors), seed);
}

// The engine settings that the run and its operators read.
size_t HashEngineSettings(size_t seed)
{
    seed = qHashMulti(seed, MP_calcmode, MP_calcforcemode, MP_Loopstep, MP_KernelExponent, MP_CalculationQuality,
                      MP_KernelSampleRate, MP_panoramamode, MP_AdaptiveLumPerPixelMode, MP_TMEdgeProtectExponent);
    seed = qHashMulti(seed, MP_LimitPixelMode, MP_HDRGammaValue, MP_LuminanzConv[0], MP_LuminanzConv[1],
                      MP_LuminanzConv[2], MP_POIactive, MP_POIposx, MP_POIposy, MP_POIsize);
    return qHashMulti(seed, MP_UI_GetFilmTypeAfterPPMode(), MP_UI_GetTonemappingMultipleMode(),
                      MP_UI_GetTM3dIterations(), MP_UI_GetAnimMode());
}
} // namespace

CPostProcessing::CKeptResultScope::CKeptResultScope()
    : m_bBefore(s_keeping)
{
    s_keeping = true;
}

CPostProcessing::CKeptResultScope::~CKeptResultScope()
{
    s_keeping = m_bBefore;
}

void CPostProcessing::ReleaseKeptResult()
{
    std::free(s_kept.pixels);
    s_kept = SKeptResult();
}

bool CPostProcessing::HasKeptResult()
{
    return s_kept.valid;
}

bool PostProcessingRun::KeepingResults()
{
    return s_keeping && MP_UI_GetPPSelectiveCalcMode() == 0 && MP_UI_GetPPStencilCopyMode() == 0 &&
           MP_UI_GetIsBatchMode() == 0;
}

size_t PostProcessingRun::RunStamp(const CPostProcessing &preset, const unsigned short *picture, const QSize &size,
                                   unsigned fullWidth, unsigned fullHeight, const SPostProcessingPanelValues &panel)
{
    size_t seed = qHashMulti(0, size.width(), size.height(), fullWidth, fullHeight);
    seed = qHashBits(picture, PictureBytes(size.width(), size.height()), seed);
    seed = HashPreset(seed, preset);
    seed = HashPanel(seed, panel);
    if (preset.m_iFilmTyp >= 1) {
        const IPostProcessingPanel *films = PostProcessingSeams::Panel();
        const QVector<SFilmTypeRecord> table = films ? films->FilmTypes() : QVector<SFilmTypeRecord>();
        if (preset.m_iFilmTyp < table.size()) {
            const auto &values = table.at(preset.m_iFilmTyp).values;
            seed = qHashBits(values.data(), sizeof(values), seed);
        }
    }
    return HashEngineSettings(seed);
}

bool PostProcessingRun::TakeKeptResult(size_t stamp, unsigned short *picture, const QSize &size)
{
    if (!s_kept.valid || s_kept.stamp != stamp || s_kept.size != size || !picture)
        return false;
    std::memcpy(picture, s_kept.pixels, s_kept.bytes);
    return true;
}

void PostProcessingRun::KeepResult(size_t stamp, const unsigned short *picture, const QSize &size)
{
    const size_t bytes = PictureBytes(size.width(), size.height());
    s_kept.valid = false;
    if (!picture || bytes == 0) {
        CPostProcessing::ReleaseKeptResult();
        return;
    }
    if (s_kept.bytes != bytes) {
        CPostProcessing::ReleaseKeptResult();
        s_kept.pixels = static_cast<unsigned short *>(MP_Malloc(bytes));
        if (!s_kept.pixels)
            return;
        s_kept.bytes = bytes;
    }
    std::memcpy(s_kept.pixels, picture, bytes);
    s_kept.size = size;
    s_kept.stamp = stamp;
    s_kept.valid = true;
}
