#pragma once
// The selective-painting stage of the post-processing pipeline: the
// painter's data block applied to a run's picture, whole and in place.

#include <QtCore/QSize>

namespace SelectivePaintingStage {

// painterData is an SSePa_Data: copied, pointed at the picture (source and
// result) and at the merged picture (or, when the run's picture has another
// size than it, at the picture itself, so that the blends towards the
// merged picture leave it alone), brush -1, -1, then applied under the
// engine lock.
void Apply(const void *painterData, const unsigned short *unprocessed, unsigned short *picture, const QSize &size);

// Registers Apply with CPostProcessing; returns the function registered before.
void Register();

} // namespace SelectivePaintingStage
