/*
 * Runs a colour operator as a chain of kernels that pass a 16-bit picture along, then blends the
 * outcome into the destination as a layer. The constructor allocates the working copy and divides
 * the progress span among the steps. Steps write to that copy, though the last may write straight
 * to the destination when no full blend is needed. Finish has to come after the steps: it reports
 * a stored error or a cancellation first, then copies or blends. The destructor restores the
 * progress globals, so composites can nest.
 */
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstdlib>
#include <cstring>

// The final blend is the layer composite with the working copy as the effect.
void MP_TaskFinalBlend_calcPixelColour(TaskFuncParams params) { MP_TaskLayerComposite(params); }

CColourComposite::CColourComposite(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                   unsigned srcItemSize, unsigned dstItemSize, const MP_Params *p, int steps)
    : m_width(width), m_height(height), m_source(src), m_destination(dst), m_sourceItemSize(srcItemSize),
      m_destinationItemSize(dstItemSize), m_record(*p), m_empty(width == 0 || height == 0), m_progressStart(_progressstart),
      m_progressDelta(_progressdelta), m_shares(steps > 0)
{
    // Widened before multiplying, because the product in unsigned could wrap for a large picture.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * dstItemSize;
    if (!m_empty) {
        m_workingBlock.emplace(bytes);
        m_working = static_cast<uint16_t *>(m_workingBlock->Data());
    }
    if (m_shares)
        _progressdelta *= 1.0f / static_cast<float>(steps);
}

CColourComposite::~CColourComposite()
{
    // A composite run as a step of another composite hands its span back.
    _progressstart = m_progressStart;
    _progressdelta = m_progressDelta;
}

int CColourComposite::RunStep(MP_KernelEntry entry, const uint16_t *stepSource, bool advance)
{
    return runStepInto(entry, stepSource, m_working, advance);
}

uint16_t *CColourComposite::ResultTarget(const MP_Params *p, int layerRow, int geometryRow)
{
    // Finish prepares the geometry row, which leaves geometry_needed 0 when
    // the row holds no set; the layer test is then MP_IsFullBlend's.
    if (Ready() && !m_empty && !MP_GeometryRowHasSets(p, geometryRow)) {
        // A zeroed record holding just the layer row, so the test does not depend on a
        // geometry_needed value left in p, and p itself stays untouched.
        MP_Params layer{};
        std::memcpy(layer.p[layerRow], p->p[layerRow], sizeof layer.p[layerRow]);
        layer.geometry_needed = 0;
        if (!MP_IsFullBlend(&layer, layerRow)) {
            // Finish skips its copy once this is set, so whoever receives this pointer has to fill
            // the destination.
            m_resultWritten = true;
            return m_destination;
        }
    }
    return m_working;
}

int CColourComposite::RunLastStep(MP_KernelEntry entry, const uint16_t *stepSource, const MP_Params *p,
                                  int layerRow, int geometryRow)
{
    if (!Ready() || !Running())
        return Ready() ? m_result : -1;
    return runStepInto(entry, stepSource, ResultTarget(p, layerRow, geometryRow), true);
}

int CColourComposite::runStepInto(MP_KernelEntry entry, const uint16_t *stepSource, uint16_t *target, bool advance)
{
    if (!Ready() || !Running())
        return Ready() ? m_result : -1;
    if (m_empty)
        return 0;
    // The working copy is laid out with the destination's item size, so a step that reads an
    // earlier result must not use the source's.
    const bool fromSource = stepSource == m_source;
    const float start = _progressstart;
    const float delta = _progressdelta;
    const int result = entry(m_width, m_height, stepSource, target,
                             fromSource ? m_sourceItemSize : m_destinationItemSize, m_destinationItemSize,
                             &m_record);
    // A kernel may move these globals, as a nested composite does, so the step's own values come
    // back before the advance. With 4 steps over a span of 1, an advance adds 0.25.
    _progressstart = start;
    _progressdelta = delta;
    if (advance && m_shares)
        _progressstart += _progressdelta;
    if (result != 0)
        m_result = result;
    // The return value stays the kernel's own; Finish turns the flag into MP_RESULT_CANCELLED.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        m_cancelled = true;
    return result;
}

// Moves the progress on for a step the caller leaves out, so that the remaining steps still end at
// the full span.
void CColourComposite::SkipStep()
{
    if (Ready() && Running() && m_shares)
        _progressstart += _progressdelta;
}

int CColourComposite::Finish(MP_Params *p, int layerRow, int geometryRow)
{
    if (!Ready())
        return -1;
    if (m_result != 0)
        return m_result;
    if (m_empty)
        return 0;
    if (m_cancelled || MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    const int w = static_cast<int>(m_width);
    const int h = static_cast<int>(m_height);
    // Has to precede MP_IsFullBlend, which depends on the geometry_needed value that this call
    // sets.
    if (MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
        return -1;
    if (!MP_IsFullBlend(p, layerRow)) {
        // The last step already wrote the destination; copying now would replace its result with
        // an older picture.
        if (m_resultWritten)
            return 0;
        // The copy of a whole picture in parallel pieces: one thread alone
        // cannot draw the memory's full bandwidth.
        MP_RunCopyStage(m_destination, m_working, static_cast<size_t>(m_width) * m_height * m_destinationItemSize);
        return 0;
    }
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(m_width, m_height, m_source, m_destination, m_sourceItemSize, m_destinationItemSize);
    block.working = m_working;
    MP_SetLayerFields(block, p, layerRow);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    params.SetExtraInt(geometryRow);
    MP_RunBlockStage(MP_TaskFinalBlend_calcPixelColour, params, h, false);
    return 0;
}
