#pragma once
// The engine's configuration and run state.
//
// Every setting is a process-wide global named MP_ followed by the setting's
// name, reached through MP_UI_Set... / MP_UI_Get... . The GUI thread writes
// them between operations and engine tasks read them while an operation runs,
// so they are plain variables without locks: a setting must not change while
// an engine operation that reads it is running.
//
// Each setting has a value at program start (its initialiser below). The
// engine start, MP_UI_Init, then calls MP_UI_SetSettingsDefaults() and sets
// the thread count from its argument; a setting the defaults leave alone
// keeps its start value.
//
// Setters never report errors: out-of-range values are clamped or replaced
// as the comment of each setter says.

#include <atomic>

// ---------------------------------------------------------------------------
// Globals that engine code reads directly (inside task loops, where a call
// per pixel or per row would only cost time).

extern int MP_idealThreadCount;   // row ranges per stage of a threaded operation, >= 1
extern int MP_calcmode;           // 1 CPU tasks, 2 OpenCL on a CPU device, 3 OpenCL on a GPU device
extern int MP_calcforcemode;      // calc mode forced on every kernel run, 0 = none
extern double MP_maxmemallocsize[4]; // largest device allocation in bytes per calc mode; 0 = unavailable
extern int MP_PixelPerKernelPack; // pixels per device work pack
extern int MP_IsCalculatingCancelRequest;
// Atomic: a series preparation on a worker switches the timing lines off for
// its own runs while the GUI thread reads the flag for a preview.
extern std::atomic<int> MP_ShowExecuteKernelOutput;
extern int MP_Loopstep;
extern float MP_KernelExponent;
extern float MP_CalculationQuality;
extern float MP_KernelSampleRate;
extern int MP_panoramamode;              // operators wrap around the left and right edges
extern int MP_AdaptiveLumPerPixelMode;   // bit set of the colour-map pre-stage
extern float MP_TMEdgeProtectExponent;
extern float MP_TMEdgeProtectExponentSliderValue;
extern float MP_AnimCount;
extern int MP_LimitPixelMode;
extern float MP_HDRGammaValue;
extern int MP_BackgroundColor;           // 0xRRGGBB

// Red, green and blue luminance weights.
extern float MP_LuminanzConv[3];

// Point of interest: position and size are fractions of the picture, 0..1.
extern int MP_POIactive;
extern float MP_POIposx;
extern float MP_POIposy;
extern float MP_POIsize;
extern int MP_POIAllowMode;

// Progress of the running calculation, 0..1; rises only until the next reset.
// A worker raises it while the GUI thread draws it, hence atomic.
extern std::atomic<float> MP_GlobalCalculationProgress;

// ---------------------------------------------------------------------------
// Engine start

// Sets the values the engine start gives the settings. Called by MP_UI_Init,
// which sets the thread count from its own argument; settings not named here
// (calc mode, allocation limits, point of interest, theme line colour and the
// like) keep their values.
void MP_UI_SetSettingsDefaults();

// ---------------------------------------------------------------------------
// Calculation set-up

// A count <= 0 is stored as 1.
void MP_UI_SetIdealThreadCount(int value);
int MP_UI_GetIdealThreadCount();

// Calculation modes.
#define MP_CALCMODE_NONE 0
#define MP_CALCMODE_CPU 1        // CPU tasks through MP_UI_executeKernel
#define MP_CALCMODE_OPENCL_CPU 2 // OpenCL on the CPU device
#define MP_CALCMODE_OPENCL_GPU 3 // OpenCL on the GPU device

// 1 is always accepted. 3 needs a usable mode-3 device (allocation limit > 0)
// and otherwise falls back as 2 does; 2 needs a usable mode-2 device and
// otherwise becomes 1. Any other value leaves the mode unchanged.
void MP_UI_SetCalcMode(int mode);
int MP_UI_GetCalcMode();

void MP_UI_SetCalcForceMode(int mode);
int MP_UI_GetCalcForceMode();

// Per calc mode 0..3; other modes are ignored by the setter and give 0.
void MP_UI_SetMaxMemAllocSize(int mode, double bytes);
double MP_UI_GetMaxMemAllocSize(int mode);
// Megapixels of the largest picture that fits one allocation of that mode
// (12 bytes a pixel).
double MP_UI_GetMegapixelMaxMemAllocSize(int mode);

void MP_UI_SetPixelPerKernelPack(int pixels);
int MP_UI_GetPixelPerKernelPack();

// Non-zero makes the task engine drop new tasks and long loops stop.
void MP_UI_SetIsCalculatingCancelRequest(int value);
int MP_UI_GetIsCalculatingCancelRequest();

void MP_UI_SetIsCalculatingMode(int value);
int MP_UI_GetIsCalculatingMode();

void MP_UI_SetUseMultithreadingMode(int value);
int MP_UI_GetUseMultithreadingMode();

// 1 prints timing and diagnostic lines to standard output.
void MP_UI_SetShowExecuteKernelOutput(int value);
int MP_UI_GetShowExecuteKernelOutput();

// ---------------------------------------------------------------------------
// Values copied into MP_Params by the callers that fill the record

void MP_UI_SetLoopstep(int step);
int MP_UI_GetLoopstep();

void MP_UI_SetKernelExponent(float exponent);
float MP_UI_GetKernelExponent();

void MP_UI_SetCalculationQuality(float quality);
float MP_UI_GetCalculationQuality();

void MP_UI_SetKernelSampleRate(float rate);
float MP_UI_GetKernelSampleRate();

void MP_UI_SetPanoramaMode(int value);
int MP_UI_GetPanoramaMode();

void MP_UI_SetAdaptiveLumPerPixelMode(int bits);
int MP_UI_GetAdaptiveLumPerPixelMode();

// Stores the edge-protect slider value v and derives the exponent from it:
// 1 - 0.7 * v^0.4.
void MP_UI_SetTMEdgeProtectExponentBySliderValue(float sliderValue);
void MP_UI_SetTMEdgeProtectExponent(float exponent);
float MP_UI_GetTMEdgeProtectExponent();
void MP_UI_SetTMEdgeProtectExponentSliderValue(float sliderValue);
float MP_UI_GetTMEdgeProtectExponentSlider();

// A negative count is stored as 0; returns the stored count.
int MP_UI_SetTM3dIterations(int iterations);
int MP_UI_GetTM3dIterations();

void MP_UI_SetAnimCount(float count);
float MP_UI_GetAnimCount();

// Position and size are each clamped to 0..1.
void MP_UI_SetPOIData(int active, float x, float y, float size);
// Fills only the pointers that are not null.
void MP_UI_GetPOIData(int *active, float *x, float *y, float *size);

void MP_UI_SetPOIAllowMode(int value);
int MP_UI_GetPOIAllowMode();

// ---------------------------------------------------------------------------
// Luminance weights

// Type 1 equal weights, 2 Rec. 709, 3 Rec. 601; any other type changes nothing.
void MP_UI_SetLuminanzConv(int type);
// Writes the weights of a type without making them current. An unknown type
// writes nothing; null pointers are skipped.
void MP_UI_GetLuminanzConvFromType(int type, float *r, float *g, float *b);
// Normalises the weights to a sum of 1 when their sum is positive; otherwise
// stores them as given.
void MP_UI_SetLuminanzConvRGB(float r, float g, float b);
// Null pointers are skipped.
void MP_UI_GetLuminanzConvRGB(float *r, float *g, float *b);

// The record of an operator call as the engine's settings start it: cleared,
// then the loop step, the luminance weights and the kernel exponent of the
// settings, and the given preview scaling factor. The caller fills the
// operator's rows.
struct MP_Params;
void MP_InitOperatorRecord(MP_Params *p, float previewScalingFactor);

// ---------------------------------------------------------------------------
// Global calculation progress

void MP_UI_ResetGlobalCalculationProgress();
// Stores max(current, value clamped to 0..1): a progress bar never goes back.
void MP_UI_SetGlobalCalculationProgress(float value);
// Clamped to 0..1.
float MP_UI_GetGlobalCalculationProgress();

// ---------------------------------------------------------------------------
// Preview and display pictures

// Preview size limit in megapixels; values below 0.1 are stored as 0.1.
void MP_UI_SetPreviewSize(float megapixels);
float MP_UI_GetPreviewSize();

void MP_UI_SetPreviewScaleMode(int mode);
int MP_UI_GetPreviewScaleMode();

// Scale of the working preview against the full image, clamped to 0..1.
void MP_UI_SetPreviewScalingFactor(float factor);
float MP_UI_GetPreviewScalingFactor();

// Size of the preview of a w x h picture that holds at most `megapixels`
// million pixels, searched in steps of 0.0001 of the scale. Writes the
// truncated sizes and the scale, and stores the scale as the preview scaling
// factor. Null output pointers are skipped.
void MP_UI_calcPreviewResolution(float *outW, float *outH, float *outScale, float w, float h,
                                 float megapixels);
// max(w2, h2) / max(w1, h1): the scale of picture 2 against picture 1.
float MP_UI_GetPreviewScalingFactorFromResolution(int w1, int h1, int w2, int h2);

// Size of the display picture of a w x h picture: both sides are halved until
// each side is at most 16,383 and the area at most 536,870,911 pixels. The
// halvings are recorded in the image-size mode (1, 2, 4, ...); a picture under
// 500 pixels on both sides leaves the mode as it was. Null outputs are skipped.
void MP_UI_CalcImageSize(int w, int h, unsigned *outW, unsigned *outH);
void MP_UI_CalcImageSizeSigned(int w, int h, int *outW, int *outH);

void MP_UI_SetImageSizeMode(int mode);
int MP_UI_GetImageSizeMode();

void MP_UI_SetDisplayQualityMode(int mode);
int MP_UI_GetDisplayQualityMode();

void MP_UI_SetLimitPixelMode(int value);
int MP_UI_GetLimitPixelMode();

void MP_UI_SetHeatmapMode(int value);
int MP_UI_GetHeatmapMode();

void MP_UI_SetDisplayGammaHDRMode(int mode);
int MP_UI_GetDisplayGammaHDRMode();

// Gamma that compresses 32-bit HDR data to 16 bits, clamped to 0.01..9.99.
void MP_UI_SetHDRGammaValue(float gamma);
float MP_UI_GetHDRGammaValue();

// ---------------------------------------------------------------------------
// User interaction state

void MP_UI_SetBlockUserMode(int value);
int MP_UI_GetBlockUserMode();

void MP_UI_SetAnimMode(int value);
int MP_UI_GetAnimMode();

void MP_UI_SetKeyPressedMode(int value);
int MP_UI_GetKeyPressedMode();

void MP_UI_SetShowPreviewGenerationMode(int value);
int MP_UI_GetShowPreviewGenerationMode();

void MP_UI_SetPreviewGenerationProgress(float progress);
float MP_UI_GetPreviewGenerationProgress();

void MP_UI_SetPreviewGenerationProgressTime(float time);
float MP_UI_GetPreviewGenerationProgressTime();

// ---------------------------------------------------------------------------
// Theme colours (0xRRGGBB) and the colours derived from them

void MP_UI_SetBackgroundColor(int colour);
int MP_UI_GetBackgroundColor();

void MP_UI_SetLineColor(int colour);
// Style 0 darker, 2 brighter, 3 much brighter (channels saturate at 255);
// any other style gives the line colour itself.
int MP_UI_GetLineColor(int style);

// The fixed highlight orange mixed 7:3 with the background.
int MP_UI_GetSliderIsChangedColor();

// The transparency checker-board colour at `percent` (0..1,000) of a tone
// derived from the background.
int MP_UI_GetCheckerBoardColor(int percent);

// ---------------------------------------------------------------------------
// Series, alignment, deghosting and fusion

void MP_UI_SetDeGhostLocalMode(int value);
int MP_UI_GetDeGhostLocalMode();

// Also prints the chosen method, for tracing series runs.
void MP_UI_SetDeGhostLocalMethod(int method);
int MP_UI_GetDeGhostLocalMethod();

void MP_UI_SetAlignMeshSmooth(int value);
int MP_UI_GetAlignMeshSmooth();

void MP_UI_SetAlignMultiPassMode(int value);
int MP_UI_GetAlignMultiPassMode();

void MP_UI_SetLatitudeOptimizeExponent(float exponent);
float MP_UI_GetLatitudeOptimizeExponent();

// Clamped to 0..31.
void MP_UI_SetIntegralHDRMultiplier(float multiplier);
float MP_UI_GetIntegralHDRMultiplier();

void MP_UI_SetIntegralHDRFusionMetric(int metric);
int MP_UI_GetIntegralHDRFusionMetric();

// ---------------------------------------------------------------------------
// Brushes, buffers, project and pipeline switches

void MP_UI_SetBrushTypeMode(int mode);
int MP_UI_GetBrushTypeMode();

void MP_UI_SetPainterPanoramaMode(int value);
int MP_UI_GetPainterPanoramaMode();

// Clamped to 0..5.
void MP_UI_SetCompressionLevel(int level);
int MP_UI_GetCompressionLevel();

void MP_UI_SetBufferCompressionMode(int value);
int MP_UI_GetBufferCompressionMode();

void MP_UI_SetRawDevOnLoadMode(int value);
int MP_UI_GetRawDevOnLoadMode();

void MP_UI_SetAskForSaveProjectMode(int value);
int MP_UI_GetAskForSaveProjectMode();

void MP_UI_SetSuppressAutoSyntheticsMode(int value);
int MP_UI_GetSuppressAutoSyntheticsMode();

void MP_UI_SetFilmTypeAfterPPMode(int value);
int MP_UI_GetFilmTypeAfterPPMode();

void MP_UI_SetTonemappingMultipleMode(int value);
int MP_UI_GetTonemappingMultipleMode();

void MP_UI_SetIsBatchMode(int value);
int MP_UI_GetIsBatchMode();

void MP_UI_SetPPStencilCopyMode(int value);
int MP_UI_GetPPStencilCopyMode();

void MP_UI_SetPPSelectiveCalcMode(int value);
int MP_UI_GetPPSelectiveCalcMode();

void MP_UI_SetSaveTimeLineMode(int value);
int MP_UI_GetSaveTimeLineMode();

void MP_UI_SetCreateHistoryMode(int value);
int MP_UI_GetCreateHistoryMode();

// ---------------------------------------------------------------------------
// Values the application hands to the engine that no engine code uses. The
// getters exist only so the values can be checked.

void MP_UI_SetRadiusDisplayMode(int value);
int MP_UI_GetRadiusDisplayMode();

void MP_UI_SetLoadedIsHDRMode(int value);
int MP_UI_GetLoadedIsHDRMode();

void MP_UI_SetIsHDRLuminanceBalanceNeeded(int value);
int MP_UI_GetIsHDRLuminanceBalanceNeeded();

void MP_UI_SetAnimModeFrameTime(float time);
float MP_UI_GetAnimModeFrameTime();

void MP_UI_SetActualRadiusSize(float size);
float MP_UI_GetActualRadiusSize();

void MP_UI_SetHighlightColor(int colour);
int MP_UI_GetHighlightColor();

void MP_UI_SetHighlightOpacity(float opacity);
float MP_UI_GetHighlightOpacity();

void MP_UI_SetFillColor(int colour);
int MP_UI_GetFillColor();

void MP_UI_SetBorderColor(int colour);
int MP_UI_GetBorderColor();
