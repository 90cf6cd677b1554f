/*
 * Builds two complete sets of adjust values, one at rest and one with a long list of values moved
 * away from rest. EveryStep starts from Neutral and overrides only what it lists, so a change to a
 * neutral value also reaches the second set unless that value is listed there. Both functions
 * return by value, so a test can alter its set without touching another's.
 */
#pragma once
// RAW adjust value sets the chain's tests share.

#include "model/rawmoduledata.h"

#include <utility>

namespace rawadjustfixtures
{
using S = SRawModuleData;

// Every value at its neutral position, both switches off.
inline SRawModuleData Neutral()
{
    SRawModuleData d;
    // The middle goes to each float first; the assignments below replace it where rest lies
    // elsewhere, so they have to stay after this loop.
    for (int i = 0; i < S::iNUM_FLOAT_VALUES; ++i)
        d.SetValue(static_cast<S::EValueFloat>(i), 0.5f);
    for (S::EValueFloat v : {S::eDENOISE_NOISE, S::eDENOISE_COLORCLOUDS, S::eDENOISE_BANDING, S::eDENOISE_SMOOTH,
                             S::eDENOISE_HOTPIXEL, S::eDENOISE_SHARPEN, S::eEXPOSE_BRILLIANCE, S::eEXPOSE_BLACKPOINT,
                             S::eCOLOR_ABERRATION, S::eFX_FOG, S::eFX_HIGHLIGHTS, S::eFX_SEPIA, S::eFX_GRAIN})
        d.SetValue(v, 0.0f);
    d.SetValue(S::eEXPOSE_WHITEPOINT, 1.0f);
    d.SetValue(S::eDETAIL_CLARITY, 0.25f);
    d.SetValue(S::eDETAIL_MICRODETAIL, 0.25f);
    d.SetValue(S::eWHITEBALANCE_TEMPERATURE, 0.3481481f);
    d.SetValue(S::eDISTORTION_AUTOFIT, false);
    d.SetValue(S::ePANORAMA_MODE, false);
    return d;
}

// Every step set.
inline SRawModuleData EveryStep()
{
    SRawModuleData d = Neutral();
    // For example, eDETAIL_CLARITY goes from 0.25 to 0.4 and eEXPOSE_WHITEPOINT from 1.0 to 0.95.
    // What is not listed, both switches included, keeps its neutral value.
    const std::pair<S::EValueFloat, float> values[] = {
        {S::eDENOISE_QUALITY, 0.4f},      {S::eDENOISE_NOISE, 0.3f},         {S::eDENOISE_COLORCLOUDS, 0.2f},
        {S::eDENOISE_BANDING, 0.3f},      {S::eDENOISE_SMOOTH, 0.3f},        {S::eDENOISE_HOTPIXEL, 0.4f},
        {S::eWHITEBALANCE_TEMPERATURE, 0.45f}, {S::eWHITEBALANCE_RED, 0.55f}, {S::eCOLOR_CA_RED, 0.55f},
        {S::eCOLOR_ABERRATION, 0.3f},     {S::eCOLORBALANCE_CR, 0.6f},       {S::eCOLORBALANCE_WHITE, 0.6f},
        {S::eEXPOSE_BRILLIANCE, 0.3f},    {S::eEXPOSE_CONTRAST, 0.6f},       {S::eEXPOSE_DYN_BRIGHTNESS, 0.6f},
        {S::eEXPOSE_LIGHTS, 0.4f},        {S::eEXPOSE_WHITEPOINT, 0.95f},    {S::eDETAIL_CLARITY, 0.4f},
        {S::eDETAIL_MICRODETAIL, 0.35f},  {S::eCOLOR_DYNAMIC, 0.6f},         {S::eCOLOR_INTENSITY, 0.6f},
        {S::ePALETTE_BLUE, 0.6f},         {S::eCOLOR_LIGHTS, 0.6f},          {S::eDISTORTION_VIGNETTE, 0.3f},
        {S::eDISTORTION_LENS, 0.55f},     {S::eDENOISE_SHARPEN, 0.3f},
    };
    for (const auto &[v, x] : values)
        d.SetValue(v, x);
    return d;
}

} // namespace rawadjustfixtures
