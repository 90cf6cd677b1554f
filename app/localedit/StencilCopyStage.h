#pragma once
// The stencil stage of the post-processing pipeline: every stencil of the
// stencil window's published record applied to a run's picture.

#include <QtCore/QSize>

namespace StencilCopyStage {

// stencilData is an SStencilRawData. The copy runs from source into
// destination (the pipeline passes its picture as both). A count above the
// record's capacity is held to it.
void Apply(const void *stencilData, const QSize &size, const unsigned short *source, unsigned short *destination);

// Registers Apply with CPostProcessing; returns nothing, the previous
// function is replaced.
void Register();

} // namespace StencilCopyStage
