/*
 * Applies the painter's effects to a picture in place; Register hands Apply to the
 * post-processing, and a missing block or picture or an empty size leaves everything untouched.
 */
#include "app/localedit/SelectivePaintingStage.h"

#include "engine/core/MP_calc_spdata.h"
#include "engine/core/MP_calc_speffects.h"
#include "engine/core/kernelthreads.h"
#include "model/postprocessing.h"

void SelectivePaintingStage::Apply(const void *painterData, const unsigned short *unprocessed, unsigned short *picture,
                                   const QSize &size)
{
    if (!painterData || !picture || size.width() <= 0 || size.height() <= 0)
        return;
    // Working on a copy keeps the caller's block unchanged while the pointers, size and brush are
    // replaced.
    SSePa_Data data = *static_cast<const SSePa_Data *>(painterData);
    data.pHDRImage = const_cast<uint16_t *>(unprocessed ? unprocessed : picture);
    data.pSourceImage = picture;
    data.pResultImage = picture;
    data.iImageWidth = size.width();
    data.iImageHeight = size.height();
    data.iBrushPosX = -1;
    data.iBrushPosY = -1;
    CEngineLocker lock;
    MP_UI_CalcSPEffects(&data);
}

void SelectivePaintingStage::Register() { CPostProcessing::SetSelectivePaintingFunction(&Apply); }
