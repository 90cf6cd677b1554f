#pragma once
// The host side of our image-editor plug-ins: the few records, callbacks and
// constants that the export and filter modules use, laid out by us. A host
// (the test host, tools/acutix-pluginhost) fills the records and calls the
// module's one entry point; binary compatibility with any other host is not
// a goal. Plain C++ only: the modules link against nothing but the C and C++
// runtimes.

#include <cstdint>

namespace acutix::photoshop {
using int16 = std::int16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
// 16.16 fixed point: 1.0 is 0x10000.
using Fixed = std::int32_t;

struct VRect
{
    int32 top, left, bottom, right;
};
struct VPoint
{
    int32 v, h;
};
struct Rect16
{
    int16 top, left, bottom, right;
};
struct Point16
{
    int16 v, h;
};

// Selectors of the export module.
enum : int16
{
    kExportSelectorAbout = 0,
    kExportSelectorStart = 1,
    kExportSelectorContinue = 2,
    kExportSelectorFinish = 3,
    kExportSelectorPrepare = 4,
};
// Selectors of the filter module.
enum : int16
{
    kFilterSelectorAbout = 0,
    kFilterSelectorParameters = 1,
    kFilterSelectorPrepare = 2,
    kFilterSelectorStart = 3,
    kFilterSelectorContinue = 4,
    kFilterSelectorFinish = 5,
};

// Image modes of the host's document.
enum : int16
{
    kModeGray8 = 1,
    kModeRGB8 = 3,
    kModeGray16 = 10,
    kModeRGB16 = 11,
    kModeRGB32 = 16,
    kModeGray32 = 17,
};

// Result codes handed to the host.
enum : int16
{
    kResultOk = 0,
    kResultReadError = -19,
    kResultWriteError = -20,
    kResultOpenError = -23,
    kResultParameterError = -50,
    kResultMemoryError = -108,
    kResultUserCanceled = -128,
    kResultInvalidArgument = -1715,
    kResultWrongMode = -30201,
    kResultCannotStart = -30901,
};

// Memory blocks the host owns.
using Handle = struct OpaqueHandle *;
struct HandleProcs
{
    Handle (*newHandle)(int32 size);
    void (*disposeHandle)(Handle handle);
    int32 (*getSize)(Handle handle);
    void *(*lockHandle)(Handle handle, bool bMoveHigh);
    void (*unlockHandle)(Handle handle);
};

// Callbacks; each gets the host's context from the record.
using AdvanceStateProc = int16 (*)(void *pHostContext);
using AbortProc = bool (*)(void *pHostContext);
using ProgressProc = void (*)(void *pHostContext, int32 done, int32 total);

// What the host offers of its window: its event pump (0 go on, 1 quit,
// -1 an error) and a way to show a text to the user.
struct PlatformData
{
    void *hostWindow;
    int (*pumpEvents)(void *hostWindow);
    void (*showText)(void *hostWindow, const char *pcTitle, const char *pcText);
};

struct ExportRecord
{
    int32 maxData;
    int16 imageMode;
    int16 planes;
    int16 depth;
    VPoint imageSize32;
    // The document's name: a length byte, then that many characters.
    unsigned char filename[256];
    int32 hostSupports32BitCoordinates;
    int32 pluginUsing32BitCoordinates;
    VRect theRect32;
    int16 loPlane;
    int16 hiPlane;
    void *data;
    int32 rowBytes;
    AdvanceStateProc advanceState;
    AbortProc abortProc;
    ProgressProc progressProc;
    HandleProcs *handleProcs;
    void *sSPBasic;
    void *hostContext;
};

struct BigDocumentRecord
{
    int32 pluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
};

struct FilterRecord
{
    int16 imageMode;
    int16 planes;
    int16 depth;
    Point16 imageSize;
    BigDocumentRecord *bigDocumentData;
    Rect16 inRect;
    Rect16 outRect;
    Rect16 maskRect;
    int16 inLoPlane;
    int16 inHiPlane;
    int16 outLoPlane;
    int16 outHiPlane;
    Fixed inputRate;
    Fixed maskRate;
    void *inData;
    int32 inRowBytes;
    void *outData;
    int32 outRowBytes;
    int32 bufferSpace;
    int16 inLayerPlanes;
    int16 outLayerPlanes;
    Handle parameters;
    PlatformData *platformData;
    AdvanceStateProc advanceState;
    AbortProc abortProc;
    HandleProcs *handleProcs;
    void *sSPBasic;
    void *hostContext;
};

struct AboutRecord
{
    PlatformData *platformData;
    void *sSPBasic;
};

// One entry of a module's property table: vendor and key are four
// characters each; the value is a byte string of the given length.
struct PluginProperty
{
    char vendor[4];
    char key[4];
    int32 length;
    const unsigned char *value;
};
} // namespace acutix::photoshop

// The two symbols a module exports, "PluginMain" and "PluginProperties":
// the entry point, called with a selector, the selector's record, the data
// word the host keeps for the module and the result; and the property table
// with its number of entries.
extern "C" {
using PluginMainProc = void (*)(acutix::photoshop::int16 selector, void *pRecord, intptr_t *pData,
                                acutix::photoshop::int16 *pResult);
using PluginPropertiesProc = const acutix::photoshop::PluginProperty *(*)(acutix::photoshop::int32 *pCount);
}
