#pragma once
// The flat record of all stencils of a picture as the engine takes them:
// count entries of five arrays, the rest 0. It carries neither the
// best-match flag nor the opacity, so every stencil in it is applied.

#include "app/localedit/stencildata.h"

#include <cstdint>
#include <cstring>

struct SStencilRawData
{
    SStencilRawData() { Reset(); }
    void Reset() { std::memset(static_cast<void *>(this), 0, sizeof *this); }

    uint32_t uiCount;
    float afDstX[SStencilData::kMaxStencils];
    float afDstY[SStencilData::kMaxStencils];
    float afSrcX[SStencilData::kMaxStencils];
    float afSrcY[SStencilData::kMaxStencils];
    float afRadiusRel[SStencilData::kMaxStencils];
};
