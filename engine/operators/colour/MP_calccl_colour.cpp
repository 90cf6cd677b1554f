/*
 * Binds kernel names to the entry functions of the colour, tone and look operators. Running it
 * computes no pixels: it hands a string and a function pointer to the dispatch table for each
 * operator, and the picture work happens when an entry is called. The entries share one signature
 * (size, source, destination, item sizes, parameter record), so simple point operators and
 * composites that run other operators are registered alike. That shared signature also hides
 * differences in contract, such as entries that read their destination or change the caller's
 * record.
 */
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calccl_dispatch.h"

// The compiler checks the function argument but not the string, so a misspelt or swapped name
// still builds and binds the wrong key. Change both arguments of a line together.
void MP_RegisterColourOperators()
{
    // The black-and-white point is computed by the engine core, which builds
    // other stretches on it, and offered as an operator of this group.
    MP_RegisterKernel("MP_calcPixelbwpoint", MP_calcPixelbwpoint);
    MP_RegisterKernel("MP_calcPixelGradationLagrange", MP_calcPixelGradationLagrange);
    // Squares its control points in the caller's record, so a record must be refilled before it is
    // used again: a point at 0.5 is 0.25 after one run and 0.0625 after two.
    MP_RegisterKernel("MP_calcPixelLogGradationLagrange", MP_calcPixelLogGradationLagrange);
    // Only the full equaliser is bound. Its point step, MP_calcHistogramEqualizePoints, returns
    // void and takes no destination, so it does not fit the entry signature.
    MP_RegisterKernel("MP_calcPixelHistogramEqualize", MP_calcPixelHistogramEqualize);
    MP_RegisterKernel("MP_calcPixelAdjustLuminance", MP_calcPixelAdjustLuminance);
    // --- Light, shadow, highlight and exposure ---
    MP_RegisterKernel("MP_calcPixelLightShadow", MP_calcPixelLightShadow);
    // The strength slider sets the number of passes, trunc(9 s + 1): 0 gives 1, 0.5 gives 5 and 1
    // gives 10, so run time grows with it.
    MP_RegisterKernel("MP_calcPixelHighlightProtect", MP_calcPixelHighlightProtect);
    // Takes its picture from the destination, so a caller with separate buffers must fill dst
    // first.
    MP_RegisterKernel("MP_calcPixelHighlightRecover", MP_calcPixelHighlightRecover);
    MP_RegisterKernel("MP_calcPixelColorLightShadow", MP_calcPixelColorLightShadow);
    MP_RegisterKernel("MP_calcPixelSinCity", MP_calcPixelSinCity);
    MP_RegisterKernel("MP_calcPixelInvSinCity", MP_calcPixelInvSinCity);
    MP_RegisterKernel("MP_calcPixelBleachBypass", MP_calcPixelBleachBypass);
    MP_RegisterKernel("MP_calcPixelDaytime", MP_calcPixelDaytime);
    MP_RegisterKernel("MP_calcPixelColorIntensity", MP_calcPixelColorIntensity);
    MP_RegisterKernel("MP_calcPixelColorVibrance", MP_calcPixelColorVibrance);
    MP_RegisterKernel("MP_calcPixelColorSpaceConversion", MP_calcPixelColorSpaceConversion);
    MP_RegisterKernel("MP_calcPixelSyntheticExposePicture", MP_calcPixelSyntheticExposePicture);
    // Equal exposure values give exponent 1 and leave the curve straight; going from 0.5 to 1
    // gives (0.5 / 1)^1.3, about 0.41, which brightens.
    MP_RegisterKernel("MP_calcPixelReExposePicture", MP_calcPixelReExposePicture);
    // --- Colour blends, colour effects and per-channel levels ---
    MP_RegisterKernel("MP_calcPixelColorMix", MP_calcPixelColorMix);
    MP_RegisterKernel("MP_calcPixelColorFilter", MP_calcPixelColorFilter);
    MP_RegisterKernel("MP_calcPixelColorTint", MP_calcPixelColorTint);
    // Needs both pictures on entry, the processed one in dst. Slider 0.75 gives a = 0.5, halfway
    // back to the unprocessed picture where the curve is 1; 0.25 gives -0.5 and moves away from
    // it.
    MP_RegisterKernel("MP_calcPixelOriginalBlend", MP_calcPixelOriginalBlend);
    MP_RegisterKernel("MP_calcPixelColorSolarize", MP_calcPixelColorSolarize);
    MP_RegisterKernel("MP_calcPixelRedEyes", MP_calcPixelRedEyes);
    MP_RegisterKernel("MP_calcPixelUnderWater", MP_calcPixelUnderWater);
    MP_RegisterKernel("MP_calcPixelWeighedRGB", MP_calcPixelWeighedRGB);
    MP_RegisterKernel("MP_calcPixelRGBTransform", MP_calcPixelRGBTransform);
    // Search depth 0.5 gives int(3) + 5 = 8 transform steps.
    MP_RegisterKernel("MP_calcPixelAutoRGBTransform", MP_calcPixelAutoRGBTransform);
    // --- Levels, tone curves, toning and the load pre-pass ---
    MP_RegisterKernel("MP_calcPixelmanualbwpoint", MP_calcPixelmanualbwpoint);
    MP_RegisterKernel("MP_calcPixelManualRGBpoint", MP_calcPixelManualRGBpoint);
    // Capitals differ between neighbouring names (percentbwpoint, ManualRGBpoint); keep each
    // spelling as it stands.
    MP_RegisterKernel("MP_calcPixelpercentbwpoint", MP_calcPixelpercentbwpoint);
    MP_RegisterKernel("MP_calcPixelCombinedPrePass", MP_calcPixelCombinedPrePass);
    MP_RegisterKernel("MP_calcPixelGammaColor", MP_calcPixelGammaColor);
    MP_RegisterKernel("MP_calcPixelColorBalance", MP_calcPixelColorBalance);
    MP_RegisterKernel("MP_calcPixelSigmoidColor", MP_calcPixelSigmoidColor);
    MP_RegisterKernel("MP_calcPixelNegative", MP_calcPixelNegative);
    MP_RegisterKernel("MP_calcPixelColorGradation", MP_calcPixelColorGradation);
    // Squares rows 0 to 2 of the caller's record, so the same refill rule applies as for the
    // logarithmic luminance gradation.
    MP_RegisterKernel("MP_calcPixelLogColorGradation", MP_calcPixelLogColorGradation);
    MP_RegisterKernel("MP_calcPixelSepia", MP_calcPixelSepia);
    MP_RegisterKernel("MP_calcPixelBasicTools", MP_calcPixelBasicTools);
    MP_RegisterKernel("MP_calcPixelWhitebalance", MP_calcPixelWhitebalance);
    MP_RegisterKernel("MP_calcPixelColorExchange", MP_calcPixelColorExchange);
    MP_RegisterKernel("MP_calcPixelColorTemperature", MP_calcPixelColorTemperature);
    // --- Hue sectors and HSV adjustment ---
    MP_RegisterKernel("MP_calcPixelHueExpose", MP_calcPixelHueExpose);
    // Slider 0.75 turns its sector by 360 x 0.75 - 180 = 90 degrees; 0.5 turns nothing.
    MP_RegisterKernel("MP_calcPixelHueShift", MP_calcPixelHueShift);
    MP_RegisterKernel("MP_calcPixelGreyscale", MP_calcPixelGreyscale);
    MP_RegisterKernel("MP_calcPixelHSL", MP_calcPixelHSL);
    MP_RegisterKernel("MP_calcPixelAdjustHSL", MP_calcPixelAdjustHSL);
    MP_RegisterKernel("MP_calcPixelBlackWhite", MP_calcPixelBlackWhite);
    MP_RegisterKernel("MP_calcPixelLocalWhitebalance", MP_calcPixelLocalWhitebalance);
    MP_RegisterKernel("MP_calcPixelDynamicLuminance", MP_calcPixelDynamicLuminance);
    MP_RegisterKernel("MP_calcPixelToneCalibrate", MP_calcPixelToneCalibrate);
    MP_RegisterKernel("MP_calcPixelBWcorrection", MP_calcPixelBWcorrection);
    MP_RegisterKernel("MP_calcPixelYeartime", MP_calcPixelYeartime);
    MP_RegisterKernel("MP_calcPixelFlattenLuminance", MP_calcPixelFlattenLuminance);
    // --- Looks and atmosphere filters ---
    MP_RegisterKernel("MP_calcPixelStyleCross", MP_calcPixelStyleCross);
    // Looks are also found by kernel name through MP_FindLook, so a renamed look needs the same
    // string in its SLook entry. Their steps hold function pointers and do not depend on the names
    // bound here.
    MP_RegisterKernel("MP_calcPixelStyleLomo", MP_calcPixelStyleLomo);
    MP_RegisterKernel("MP_calcPixelStyleHolga", MP_calcPixelStyleHolga);
    MP_RegisterKernel("MP_calcPixelStyleIndianSummer", MP_calcPixelStyleIndianSummer);
    MP_RegisterKernel("MP_calcPixelStyleInfrared", MP_calcPixelStyleInfrared);
    MP_RegisterKernel("MP_calcPixelStyleOrton", MP_calcPixelStyleOrton);
    MP_RegisterKernel("MP_calcPixelStyleButtercream", MP_calcPixelStyleButtercream);
    MP_RegisterKernel("MP_calcPixelStyleLowKey", MP_calcPixelStyleLowKey);
    MP_RegisterKernel("MP_calcPixelStyleHighKey", MP_calcPixelStyleHighKey);
    MP_RegisterKernel("MP_calcPixelStyleLithPrint", MP_calcPixelStyleLithPrint);
    MP_RegisterKernel("MP_calcPixelStyleDragan", MP_calcPixelStyleDragan);
    MP_RegisterKernel("MP_calcPixelReduceFog", MP_calcPixelReduceFog);
    MP_RegisterKernel("MP_calcPixelPolfilter", MP_calcPixelPolfilter);
}
