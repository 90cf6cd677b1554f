#pragma once
// The host side of our plug-in modules, for the test host and
// tools/acutix-pluginhost: loads a module, reads its property table and runs
// its selectors over a picture in memory the way an image editor does. It
// hands out the picture's pixels on the module's data requests, answers the
// abort, progress and event-pump callbacks through hooks of the caller, and
// keeps the module's globals in handles of its own. No Qt.
//
// The order of the selectors:
// - export module: prepare, start, continue while the module still asks for
//   a region, finish; each only after the one before returned 0.
// - filter module: parameters, prepare, start, continue while the module
//   still asks for a region, finish. The module's output goes into a copy of
//   the picture, which replaces the picture only when every selector
//   returned 0: a failed run leaves the picture as it was.

#include "plugins/photoshop/host/HostInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace acutix::photoshop::host {
// One entry of a module's property table.
struct SProperty
{
    std::string strVendor;
    std::string strKey;
    std::vector<unsigned char> value;
};

// A loaded module: its entry point and its property table.
class CModule
{
public:
    CModule() = default;
    ~CModule();
    CModule(const CModule &) = delete;
    CModule &operator=(const CModule &) = delete;

    // Loads the module (its symbols resolved at once, kept to itself); false
    // with the reason in Error() when it cannot be loaded or lacks one of
    // the two entry symbols.
    bool Load(const std::string &strPath);
    bool IsLoaded() const { return m_pMain != nullptr; }
    const std::string &Error() const { return m_strError; }

    // The module's property table in its order.
    std::vector<SProperty> Properties() const;
    // The value of the first property with the key; empty when there is none.
    std::vector<unsigned char> Property(const std::string &strKey) const;

    // One call of the entry point; the result the module stored.
    int16 Call(int16 selector, void *pRecord, intptr_t *pData) const;

private:
    void *m_pLibrary = nullptr;
    PluginMainProc m_pMain = nullptr;
    PluginPropertiesProc m_pProperties = nullptr;
    std::string m_strError;
};

// The caller's picture: rows from the top, each pixel's planes interleaved
// (1 grey or 3 RGB, one more for transparency). Samples of 8 bits as
// unsigned char, of 16 bits as unsigned short 0..32768, of 32 bits as float.
struct SPicture
{
    int32 iWidth = 0;
    int32 iHeight = 0;
    int16 depth = 8;
    int16 planes = 3;
    bool bColour = true;
    void *pPixels = nullptr;
    // Bytes from one row's start to the next; 0: the rows lie side by side.
    std::size_t uRowBytes = 0;

    std::size_t SampleBytes() const { return depth == 8 ? 1 : (depth == 16 ? 2 : 4); }
    std::size_t PixelBytes() const { return SampleBytes() * static_cast<std::size_t>(planes); }
    std::size_t RowBytes() const
    {
        return uRowBytes != 0 ? uRowBytes : PixelBytes() * static_cast<std::size_t>(iWidth);
    }
};

// What the host says about itself; the defaults are a host that offers
// everything the modules use.
struct SHostSettings
{
    // The document's mode (kModeRGB16 and so on); 0: from the picture.
    int16 imageMode = 0;
    // The document's name as the export module sees it (at most 255 bytes).
    std::string strDocumentName = "Untitled-1";
    // Without platform data the about box and the filter's wait refuse.
    bool bPlatformData = true;
    // Export: the host's 32-bit-coordinates flag.
    int32 hostSupports32BitCoordinates = 1;
    // Export: the largest block the host offers.
    int32 maxData = 4 * 1024 * 1024;
    // Filter: whether the host offers the 32-bit big-document record.
    bool bBigDocument = true;
    // Filter: the output rows are handed out this many bytes shorter than
    // the region needs (a host whose output planes are laid out narrower).
    int32 outRowBytesShortBy = 0;
};

// The caller's side of the callbacks; each may be empty.
struct SHostHooks
{
    // Before the n-th data request (from 1) is served; a non-zero answer is
    // the request's result and nothing is handed out.
    std::function<int16(int iRequest)> advance{};
    // The n-th abort question (from 1): true cancels.
    std::function<bool(int iQuestion)> abort{};
    // The host's event pump while the filter waits: 0 go on, 1 quit, -1 an
    // error. Empty: 0.
    std::function<int()> pump{};
    // A text the module shows (the about box).
    std::function<void(const std::string &strTitle, const std::string &strText)> showText{};
};

// A region the module asked for: the rectangle and the plane range.
struct SRequest
{
    VRect rect;
    int16 loPlane;
    int16 hiPlane;
};

// What happened during the calls so far.
struct SHostLog
{
    std::vector<int16> selectors;
    std::vector<int16> results;
    // The globals handle's lock count after each call (0: unlocked).
    std::vector<int32> locksAfterCall;
    std::vector<SRequest> requests;
    int iAbortQuestions = 0;
    int iPumpTicks = 0;
    std::vector<std::pair<int32, int32>> progress;
    std::string strShownTitle;
    std::string strShownText;
};

// A host for one module over one picture. The picture must outlive it.
class CHost
{
public:
    CHost(const CModule &module, SPicture &picture, SHostSettings settings = {}, SHostHooks hooks = {});
    ~CHost();
    CHost(const CHost &) = delete;
    CHost &operator=(const CHost &) = delete;

    // The about selector, with or without platform data.
    int16 About();
    // The export module's run; the first non-zero result.
    int16 RunExport();
    // The filter module's run; the first non-zero result. The picture holds
    // the module's output only when the result is 0.
    int16 RunFilter();

    // Single selectors with the host's records, for a caller that drives a
    // module in its own order. A filter's output reaches the picture only
    // through RunFilter.
    int16 CallExport(int16 selector);
    int16 CallFilter(int16 selector);

    const SHostLog &Log() const { return m_log; }
    ExportRecord &Export() { return m_export; }
    FilterRecord &Filter() { return m_filter; }
    BigDocumentRecord &BigDocument() { return m_big; }

private:
    static int16 AdvanceExport(void *pContext);
    static int16 AdvanceFilter(void *pContext);
    static bool Abort(void *pContext);
    static void Progress(void *pContext, int32 done, int32 total);
    static int Pump(void *pWindow);
    static void ShowText(void *pWindow, const char *pcTitle, const char *pcText);

    int16 ServeExport();
    int16 ServeFilter();
    int16 Served(int16 result);
    void CommitOutput();
    int16 Record(int16 selector, int16 result);
    int16 CheckRequest(const SRequest &request, int32 iPlanes) const;
    unsigned char *PictureRow(int32 y) const;
    // The request's samples of an image (rows uImageRow bytes apart) into
    // the buffer, its rows side by side.
    void Gather(const unsigned char *pImage, std::size_t uImageRow, const SRequest &request,
                std::vector<unsigned char> &buffer, int32 &rowBytes) const;
    VRect FilterRect(const VRect &rect32, const Rect16 &rect16) const;

    const CModule &m_module;
    SPicture &m_picture;
    SHostSettings m_settings;
    SHostHooks m_hooks;
    SHostLog m_log;
    intptr_t m_data = 0;
    int m_iRequests = 0;

    PlatformData m_platform{};
    HandleProcs m_handleProcs{};
    ExportRecord m_export{};
    FilterRecord m_filter{};
    BigDocumentRecord m_big{};
    AboutRecord m_about{};

    // The filter's output (rows side by side) and the buffers handed out on
    // the last request.
    std::vector<unsigned char> m_output;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
    SRequest m_outRequest{};
    bool m_bOutPending = false;
};
} // namespace acutix::photoshop::host
