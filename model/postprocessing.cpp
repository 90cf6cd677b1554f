// The preset record: construction, the plain setters, and the registry of
// the seams through which the pipeline reaches the windows.

#include "model/postprocessing.h"

#include "engine/core/openclmanager.h"

#include <QtCore/QHash>

uint32_t PostProcessingOperatorId(const QString &kernel)
{
    // The explicit seed 0 keeps Qt's per-process random seed out of the hash, so an id does not
    // change with that seed. Where the hash is wider than 32 bits, the cast keeps the low 32;
    // different names can still share an id.
    return static_cast<uint32_t>(qHash(kernel, 0));
}

CPostProcessing::CPostProcessing()
    : m_bAppend(false)
    , m_bForceRecalculation(false)
    , m_bParametersChanged(false)
    , m_bNoPresetChange(false)
    , m_iTimeStamp(0)
    , m_fGreyScaleColor(0.0f)
    , m_fGreyScaleSaturation(0.0f)
    , m_iStructureType(0)
    , m_fStructureValues{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}
    , m_iStructureColors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}
    , m_bStructureSwitch(false)
    , m_iFilmTyp(0)
    , m_fFilmIntensity(0.0f)
    , m_fFilmGraining(0.0f)
    , m_pAccordingExposureSeries(nullptr)
{
}

// The preset file is written only on request: destruction never touches it.
CPostProcessing::~CPostProcessing() = default;

void CPostProcessing::SetSettingsPath(const QString &path)
{
    m_strSettingsPath = path;
}

void CPostProcessing::SetCategory(const QString &category)
{
    m_strCategory = category;
}

void CPostProcessing::SetDisplayName(const QString &name)
{
    m_strDisplayName = name;
}

void CPostProcessing::SetGreyScaleColor(float value)
{
    m_fGreyScaleColor = value;
}

float CPostProcessing::GetGreyScaleColor() const
{
    return m_fGreyScaleColor;
}

void CPostProcessing::SetGreyScaleSaturation(float value)
{
    m_fGreyScaleSaturation = value;
}

float CPostProcessing::GetGreyScaleSaturation() const
{
    return m_fGreyScaleSaturation;
}

void CPostProcessing::SetFilmTyp(int filmType)
{
    m_iFilmTyp = filmType;
}

// Replaces the whole structure setting in one call, values and colours going into their slots in
// argument order. Nothing is range-checked, and m_bParametersChanged stays as it was.
void CPostProcessing::SetStructureData(int type, float v1, float v2, float v3, float v4, float v5, bool on,
                                       int colour1, int colour2, int colour3, int colour4)
{
    m_iStructureType = type;
    m_fStructureValues[0] = v1;
    m_fStructureValues[1] = v2;
    m_fStructureValues[2] = v3;
    m_fStructureValues[3] = v4;
    m_fStructureValues[4] = v5;
    m_bStructureSwitch = on;
    m_iStructureColors[0] = colour1;
    m_iStructureColors[1] = colour2;
    m_iStructureColors[2] = colour3;
    m_iStructureColors[3] = colour4;
}

void CPostProcessing::SetAccordingExposureSeries(CExposureSeries *series)
{
    // The series is not owned: the preset keeps the pointer and never deletes it, and null
    // detaches it.
    m_pAccordingExposureSeries = series;
}

// ---------------------------------------------------------------------------

namespace
{
// The manager is fetched at each call, not when the static object below is constructed, so
// start-up order does not matter here.
class COpenCLKernelExecutor final : public IKernelExecutor
{
public:
    int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float progressStart,
                      float progressDelta, bool upload, bool readBack) override
    {
        return OpenCLManager::getInstance()->executeKernel(name, width, height, src, dst, srcItemSize, dstItemSize,
                                                           p, category, progressStart, progressDelta, upload,
                                                           readBack);
    }
};

COpenCLKernelExecutor s_DefaultExecutor;
IPostProcessingPanel *s_pPanel = nullptr;
IPostProcessingHost *s_pHost = nullptr;
IKernelCatalogue *s_pCatalogue = nullptr;
// Null here stands for s_DefaultExecutor, whereas null in the three slots above means that nothing
// is registered. The slots are plain pointers without a lock and own nothing.
IKernelExecutor *s_pExecutor = nullptr;

// Handing back the old value lets a caller put it back later. The read and the write are two
// separate steps, so registrations must not race with each other or with readers.
template <typename T>
T *Exchange(T *&slot, T *value)
{
    T *previous = slot;
    slot = value;
    return previous;
}
} // namespace

namespace PostProcessingSeams
{
IPostProcessingPanel *RegisterPanel(IPostProcessingPanel *panel)
{
    return Exchange(s_pPanel, panel);
}

IPostProcessingPanel *Panel()
{
    return s_pPanel;
}

IPostProcessingHost *RegisterHost(IPostProcessingHost *host)
{
    return Exchange(s_pHost, host);
}

IPostProcessingHost *Host()
{
    return s_pHost;
}

IKernelCatalogue *RegisterKernelCatalogue(IKernelCatalogue *catalogue)
{
    return Exchange(s_pCatalogue, catalogue);
}

IKernelCatalogue *KernelCatalogue()
{
    return s_pCatalogue;
}

IKernelExecutor *RegisterExecutor(IKernelExecutor *executor)
{
    IKernelExecutor *previous = Exchange(s_pExecutor, executor);
    // The answer is never null, so it can be passed straight back to restore the earlier state.
    // With nothing registered, registering A answers the default; registering that answer returns
    // A, and Executor() gives the default again.
    return previous ? previous : &s_DefaultExecutor;
}

IKernelExecutor *Executor()
{
    return s_pExecutor ? s_pExecutor : &s_DefaultExecutor;
}

IKernelExecutor *DefaultExecutor()
{
    // Reachable even while another executor is registered, so a replacement can pass calls on to
    // it.
    return &s_DefaultExecutor;
}
} // namespace PostProcessingSeams
