/*
 * Runs the engine's stencil copy over a picture from a raw stencil record, and hands that function
 * to the post-processing pipeline as its stencil stage.
 */
#include "app/localedit/StencilCopyStage.h"

#include "app/localedit/StencilRawData.h"
#include "engine/core/MP_calc_stencil.h"
#include "model/postprocessing.h"

#include <algorithm>

void StencilCopyStage::Apply(const void *stencilData, const QSize &size, const unsigned short *source,
                             unsigned short *destination)
{
    if (!stencilData || !source || !destination || size.width() <= 0 || size.height() <= 0)
        return;
    const auto &raw = *static_cast<const SStencilRawData *>(stencilData);
    // The minimum is taken while the count is still unsigned, so a huge value ends at the capacity
    // instead of turning into a negative int.
    const int count = int(std::min<uint32_t>(raw.uiCount, SStencilData::kMaxStencils));
    // The engine's order: destination, then source.
    MP_UI_StencilCopyAll(count, raw.afDstX, raw.afDstY, raw.afRadiusRel, raw.afSrcX, raw.afSrcY, size.width(),
                         size.height(), destination, source);
}

void StencilCopyStage::Register() { CPostProcessing::SetStencilCopyFunction(&Apply); }
