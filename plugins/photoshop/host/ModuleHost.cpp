/*
 * Calls a module's entry point with records filled by the CHost constructor, and lets the module
 * call back through function pointers in them. The static CHost callbacks get the host as their
 * context pointer and cast it back. While RunExport or RunFilter steps through the selectors, the
 * module sets a region in its record and calls advanceState; ServeExport or ServeFilter then has
 * CheckRequest test the region and Gather pack its samples into a buffer. A filter's written
 * buffer returns through CommitOutput at the next request or once the continue loop ends. m_data
 * carries the module's globals from one selector to the next.
 */
#include "plugins/photoshop/host/ModuleHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace acutix::photoshop::host {
namespace {
// A handle: a block of memory behind a small header with its size and lock
// count.
struct alignas(std::max_align_t) SBlock
{
    int32 size;
    int32 locks;
};

// A handle points at the header itself, not at the data, so the module has to go through
// LockHandle to reach its bytes.
SBlock *BlockOf(Handle handle)
{
    return reinterpret_cast<SBlock *>(handle);
}

Handle NewHandle(int32 size)
{
    // A negative size would turn into a huge std::size_t below. Size 0 is allowed and gives a
    // handle that is not null, with no bytes behind the header.
    if (size < 0)
        return nullptr;
    // calloc hands the module zeroed memory, so it can tell fresh globals from ones it has already
    // filled.
    void *pMemory = std::calloc(1, sizeof(SBlock) + static_cast<std::size_t>(size));
    if (pMemory == nullptr)
        return nullptr;
    auto *pBlock = static_cast<SBlock *>(pMemory);
    pBlock->size = size;
    pBlock->locks = 0;
    return reinterpret_cast<Handle>(pBlock);
}

// The lock count is not looked at: a locked block is freed too. A null handle is harmless, as free
// ignores it.
void DisposeHandle(Handle handle)
{
    std::free(BlockOf(handle));
}

int32 GetSize(Handle handle)
{
    return handle != nullptr ? BlockOf(handle)->size : 0;
}

// The block never moves, so locking only counts and repeated locks return the same address. The
// flag in the second parameter is ignored.
void *LockHandle(Handle handle, bool)
{
    if (handle == nullptr)
        return nullptr;
    ++BlockOf(handle)->locks;
    // Adding 1 steps over one whole SBlock. Its alignment pads the header, so the data behind it
    // is aligned for any ordinary type.
    return BlockOf(handle) + 1;
}

// The count stops at 0, so a surplus unlock cannot make it negative and hide a later lock from the
// log.
void UnlockHandle(Handle handle)
{
    if (handle != nullptr && BlockOf(handle)->locks > 0)
        --BlockOf(handle)->locks;
}

// Depths other than 8 and 16 count as 32, which matches SPicture::SampleBytes, where they take 4
// bytes.
int16 ModeOf(const SPicture &picture)
{
    switch (picture.depth) {
    case 8:
        return picture.bColour ? kModeRGB8 : kModeGray8;
    case 16:
        return picture.bColour ? kModeRGB16 : kModeGray16;
    default:
        return picture.bColour ? kModeRGB32 : kModeGray32;
    }
}

// Bottom and right are exclusive, so equal edges already mean empty. An all-zero rectangle is
// therefore how a module says that it wants nothing more.
bool IsEmpty(const VRect &rect)
{
    return rect.bottom <= rect.top || rect.right <= rect.left;
}
} // namespace

// ---------------------------------------------------------------------------

CModule::~CModule()
{
    // Closing the library invalidates the two function pointers, so the module must outlive every
    // CHost that still calls it.
    if (m_pLibrary != nullptr)
        ::dlclose(m_pLibrary);
}

bool CModule::Load(const std::string &strPath)
{
    m_strError.clear();
    m_pLibrary = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_pLibrary == nullptr) {
        // dlerror clears its message when read and may return null, so it is called once and the
        // result tested.
        const char *pcError = ::dlerror();
        m_strError = pcError ? pcError : "the module cannot be loaded";
        return false;
    }
    m_pMain = reinterpret_cast<PluginMainProc>(::dlsym(m_pLibrary, "PluginMain"));
    m_pProperties = reinterpret_cast<PluginPropertiesProc>(::dlsym(m_pLibrary, "PluginProperties"));
    if (m_pMain == nullptr || m_pProperties == nullptr) {
        m_strError = "the module lacks PluginMain or PluginProperties";
        // Both pointers are dropped even if one symbol was found, so IsLoaded() stays false and
        // neither can be called. The library itself stays open until the destructor.
        m_pMain = nullptr;
        m_pProperties = nullptr;
        return false;
    }
    return true;
}

std::vector<SProperty> CModule::Properties() const
{
    std::vector<SProperty> properties;
    if (m_pProperties == nullptr)
        return properties;
    // Starting from 0 means that a module which leaves the count unset yields an empty table.
    int32 iCount = 0;
    const PluginProperty *pTable = m_pProperties(&iCount);
    for (int32 i = 0; pTable != nullptr && i < iCount; ++i) {
        const PluginProperty &entry = pTable[i];
        SProperty property;
        // Vendor and key are taken as exactly four bytes, without relying on a terminating zero.
        property.strVendor.assign(entry.vendor, 4);
        property.strKey.assign(entry.key, 4);
        // An entry with no value or a length of 0 or less still appears in the list, with an empty
        // value.
        if (entry.value != nullptr && entry.length > 0)
            property.value.assign(entry.value, entry.value + entry.length);
        properties.push_back(std::move(property));
    }
    return properties;
}

// A property whose own value is empty gives the same answer as a missing one; Properties() tells
// them apart.
std::vector<unsigned char> CModule::Property(const std::string &strKey) const
{
    for (const SProperty &property : Properties())
        if (property.strKey == strKey)
            return property.value;
    return {};
}

int16 CModule::Call(int16 selector, void *pRecord, intptr_t *pData) const
{
    // The result starts as success, so a module that stores nothing counts as having succeeded.
    // The same goes for a module that is not loaded: nothing is called and 0 comes back.
    int16 result = kResultOk;
    if (m_pMain != nullptr)
        m_pMain(selector, pRecord, pData, &result);
    return result;
}

// ---------------------------------------------------------------------------

CHost::CHost(const CModule &module, SPicture &picture, SHostSettings settings, SHostHooks hooks)
    : m_module(module)
    , m_picture(picture)
    , m_settings(std::move(settings))
    , m_hooks(std::move(hooks))
{
    // The host passes itself as the window, which is what Pump and ShowText cast back. The records
    // point into this object, so it must stay at its address.
    m_platform = PlatformData{this, &CHost::Pump, &CHost::ShowText};
    m_handleProcs = HandleProcs{NewHandle, DisposeHandle, GetSize, LockHandle, UnlockHandle};
    PlatformData *pPlatform = m_settings.bPlatformData ? &m_platform : nullptr;
    // A mode from the settings changes only what the module is told; the samples are still read by
    // the picture's own depth and planes.
    const int16 mode = m_settings.imageMode != 0 ? m_settings.imageMode : ModeOf(picture);

    m_export.maxData = m_settings.maxData;
    m_export.imageMode = mode;
    m_export.planes = picture.planes;
    m_export.depth = picture.depth;
    // Points are vertical first: a picture 600 wide and 500 high becomes {500, 600}.
    m_export.imageSize32 = VPoint{picture.iHeight, picture.iWidth};
    const std::size_t uName = std::min<std::size_t>(m_settings.strDocumentName.size(), 255);
    // The name is length-prefixed: "Untitled-1" stores 10 in byte 0 and its text from byte 1. The
    // length has to fit into one byte, hence the limit of 255.
    m_export.filename[0] = static_cast<unsigned char>(uName);
    std::memcpy(&m_export.filename[1], m_settings.strDocumentName.data(), uName);
    m_export.hostSupports32BitCoordinates = m_settings.hostSupports32BitCoordinates;
    m_export.advanceState = &CHost::AdvanceExport;
    m_export.abortProc = &CHost::Abort;
    m_export.progressProc = &CHost::Progress;
    m_export.handleProcs = &m_handleProcs;
    m_export.hostContext = this;

    m_big.imageSize32 = VPoint{picture.iHeight, picture.iWidth};
    m_filter.imageMode = mode;
    m_filter.planes = picture.planes;
    m_filter.depth = picture.depth;
    // The 16-bit size is capped, so a width of 40000 reads 32767 here and only m_big has the true
    // one.
    m_filter.imageSize = Point16{static_cast<int16>(std::min(picture.iHeight, 32767)),
                                 static_cast<int16>(std::min(picture.iWidth, 32767))};
    m_filter.bigDocumentData = m_settings.bBigDocument ? &m_big : nullptr;
    // The layer's colour planes; transparency comes on top of them.
    const int16 colourPlanes = picture.bColour ? 3 : 1;
    // RGB with transparency has 4 planes and gives min(4, 3) = 3; plain grey gives 1.
    m_filter.inLayerPlanes = m_filter.outLayerPlanes = std::min(picture.planes, colourPlanes);
    m_filter.inputRate = m_filter.maskRate = 0x10000;
    m_filter.bufferSpace = 1024 * 1024;
    m_filter.platformData = pPlatform;
    m_filter.advanceState = &CHost::AdvanceFilter;
    m_filter.abortProc = &CHost::Abort;
    m_filter.handleProcs = &m_handleProcs;
    m_filter.hostContext = this;

    m_about.platformData = pPlatform;
}

CHost::~CHost()
{
    // The module may dispose of its globals itself, but must then set the value to 0, or they
    // would be freed twice. What it leaves here must come from NewHandle.
    if (m_data != 0)
        DisposeHandle(reinterpret_cast<Handle>(m_data));
}

// The module's call is evaluated as an argument, so the lock count is read after it returned.
// Requests made during a call are therefore logged before its selector.
int16 CHost::Record(int16 selector, int16 result)
{
    m_log.selectors.push_back(selector);
    m_log.results.push_back(result);
    m_log.locksAfterCall.push_back(m_data != 0 ? BlockOf(reinterpret_cast<Handle>(m_data))->locks : 0);
    return result;
}

int16 CHost::About()
{
    return Record(kExportSelectorAbout, m_module.Call(kExportSelectorAbout, &m_about, &m_data));
}

int16 CHost::CallExport(int16 selector)
{
    return Record(selector, m_module.Call(selector, &m_export, &m_data));
}

int16 CHost::CallFilter(int16 selector)
{
    return Record(selector, m_module.Call(selector, &m_filter, &m_data));
}

int16 CHost::RunExport()
{
    int16 result = CallExport(kExportSelectorPrepare);
    if (result == kResultOk)
        result = CallExport(kExportSelectorStart);
    // The module ends the loop by leaving theRect32 empty or by returning a non-zero result. If
    // start already leaves it empty, continue is not sent at all.
    while (result == kResultOk && !IsEmpty(m_export.theRect32))
        result = CallExport(kExportSelectorContinue);
    if (result == kResultOk)
        result = CallExport(kExportSelectorFinish);
    return result;
}

// The 32-bit rectangle counts only if the host offered the record and the module set its flag in
// it; otherwise the 16-bit one is widened.
VRect CHost::FilterRect(const VRect &rect32, const Rect16 &rect16) const
{
    if (m_filter.bigDocumentData != nullptr && m_big.pluginUsing32BitCoordinates != 0)
        return rect32;
    return VRect{rect16.top, rect16.left, rect16.bottom, rect16.right};
}

int16 CHost::RunFilter()
{
    // The output starts as a copy of the picture, its rows side by side.
    const std::size_t uRow = m_picture.PixelBytes() * static_cast<std::size_t>(std::max(m_picture.iWidth, 0));
    // Negative sizes count as 0, since the cast would make them enormous. Padding between the
    // picture's rows is not copied, so m_output has its own, possibly smaller, row distance.
    m_output.resize(uRow * static_cast<std::size_t>(std::max(m_picture.iHeight, 0)));
    for (int32 y = 0; y < m_picture.iHeight; ++y)
        std::memcpy(&m_output[static_cast<std::size_t>(y) * uRow], PictureRow(y), uRow);
    // A buffer left over from single CallFilter calls must not be written into this fresh copy.
    m_bOutPending = false;
    int16 result = CallFilter(kFilterSelectorParameters);
    if (result == kResultOk)
        result = CallFilter(kFilterSelectorPrepare);
    if (result == kResultOk)
        result = CallFilter(kFilterSelectorStart);
    // Both rectangles have to be empty to stop: a module that only reads, or only writes, in a
    // step still gets its next continue.
    while (result == kResultOk && !(IsEmpty(FilterRect(m_big.inRect32, m_filter.inRect)) &&
                                    IsEmpty(FilterRect(m_big.outRect32, m_filter.outRect))))
        result = CallFilter(kFilterSelectorContinue);
    // The last buffer was filled after the last request, so no further ServeFilter call picks it
    // up before finish.
    CommitOutput();
    if (result == kResultOk)
        result = CallFilter(kFilterSelectorFinish);
    if (result != kResultOk)
        return result;
    // Copying row by row leaves the padding between the picture's rows untouched.
    for (int32 y = 0; y < m_picture.iHeight; ++y)
        std::memcpy(PictureRow(y), &m_output[static_cast<std::size_t>(y) * uRow], uRow);
    return result;
}

// ---------------------------------------------------------------------------

int16 CHost::CheckRequest(const SRequest &request, int32 iPlanes) const
{
    // Right and bottom are exclusive, hiPlane is inclusive: with 600 columns and 3 planes, right
    // 600 passes and hiPlane 3 is refused. Gather relies on this check for its offsets and sizes.
    const VRect &rect = request.rect;
    if (rect.top < 0 || rect.left < 0 || rect.bottom > m_picture.iHeight || rect.right > m_picture.iWidth ||
        request.loPlane < 0 || request.hiPlane < request.loPlane || request.hiPlane >= iPlanes)
        return kResultParameterError;
    return kResultOk;
}

unsigned char *CHost::PictureRow(int32 y) const
{
    return static_cast<unsigned char *>(m_picture.pPixels) + static_cast<std::size_t>(y) * m_picture.RowBytes();
}

void CHost::Gather(const unsigned char *pImage, std::size_t uImageRow, const SRequest &request,
                   std::vector<unsigned char> &buffer, int32 &rowBytes) const
{
    const std::size_t uSample = m_picture.SampleBytes();
    const std::size_t uPixel = m_picture.PixelBytes();
    // Planes 1 to 1 give 1 plane. For 10 columns of 8-bit RGB the packed row is then 10 bytes,
    // read from offsets 1, 4, 7 and so on.
    const std::size_t uPlanes = static_cast<std::size_t>(request.hiPlane - request.loPlane + 1);
    const std::size_t uColumns = static_cast<std::size_t>(request.rect.right - request.rect.left);
    const std::size_t uRow = uColumns * uPlanes * uSample;
    // Resizing may move the buffer, so callers take its address only after Gather returns.
    buffer.resize(uRow * static_cast<std::size_t>(request.rect.bottom - request.rect.top));
    unsigned char *pTarget = buffer.data();
    for (int32 y = request.rect.top; y < request.rect.bottom; ++y) {
        const unsigned char *pStart =
            pImage + static_cast<std::size_t>(y) * uImageRow + static_cast<std::size_t>(request.rect.left) * uPixel;
        // Every plane: the row's piece as it lies.
        if (uPlanes * uSample == uPixel) {
            // No plane offset is needed: a range as wide as the pixel that passed CheckRequest
            // starts at plane 0.
            std::memcpy(pTarget, pStart, uRow);
            pTarget += uRow;
            continue;
        }
        for (std::size_t x = 0; x < uColumns; ++x) {
            std::memcpy(pTarget, pStart + x * uPixel + static_cast<std::size_t>(request.loPlane) * uSample,
                        uPlanes * uSample);
            pTarget += uPlanes * uSample;
        }
    }
    rowBytes = static_cast<int32>(uRow);
}

// The count goes up before the hook is asked, and refused requests count too. With a hook set, its
// answer replaces the passed result.
int16 CHost::Served(int16 result)
{
    ++m_iRequests;
    if (m_hooks.advance)
        return m_hooks.advance(m_iRequests);
    return result;
}

int16 CHost::AdvanceExport(void *pContext)
{
    return static_cast<CHost *>(pContext)->ServeExport();
}

int16 CHost::ServeExport()
{
    // Cleared first, so that a refused, empty or invalid request leaves no pointer to the previous
    // buffer.
    m_export.data = nullptr;
    m_export.rowBytes = 0;
    const int16 hookResult = Served(kResultOk);
    if (hookResult != kResultOk)
        return hookResult;
    const SRequest request{m_export.theRect32, m_export.loPlane, m_export.hiPlane};
    // Logged before the checks, so empty and out-of-range requests show up in the log, but those
    // refused by the hook do not.
    m_log.requests.push_back(request);
    if (IsEmpty(request.rect))
        return kResultOk;
    const int16 result = CheckRequest(request, m_picture.planes);
    if (result != kResultOk)
        return result;
    Gather(PictureRow(0), m_picture.RowBytes(), request, m_inBuffer, m_export.rowBytes);
    m_export.data = m_inBuffer.data();
    return kResultOk;
}

int16 CHost::AdvanceFilter(void *pContext)
{
    return static_cast<CHost *>(pContext)->ServeFilter();
}

// What the module wrote into the last output buffer goes into the output.
void CHost::CommitOutput()
{
    // The flag makes a second call harmless: each handed-out buffer is written back once.
    if (!m_bOutPending)
        return;
    m_bOutPending = false;
    const std::size_t uSample = m_picture.SampleBytes();
    const std::size_t uPixel = m_picture.PixelBytes();
    const std::size_t uImageRow = uPixel * static_cast<std::size_t>(m_picture.iWidth);
    const std::size_t uPlanes = static_cast<std::size_t>(m_outRequest.hiPlane - m_outRequest.loPlane + 1);
    const std::size_t uColumns = static_cast<std::size_t>(m_outRequest.rect.right - m_outRequest.rect.left);
    const unsigned char *pSource = m_outBuffer.data();
    // The region comes from m_outRequest, because the module may have changed the rectangles in
    // its record since the buffer was handed out.
    for (int32 y = m_outRequest.rect.top; y < m_outRequest.rect.bottom; ++y) {
        unsigned char *pStart = &m_output[static_cast<std::size_t>(y) * uImageRow +
                                          static_cast<std::size_t>(m_outRequest.rect.left) * uPixel];
        if (uPlanes * uSample == uPixel) {
            std::memcpy(pStart, pSource, uColumns * uPixel);
            pSource += uColumns * uPixel;
            continue;
        }
        for (std::size_t x = 0; x < uColumns; ++x) {
            std::memcpy(pStart + x * uPixel + static_cast<std::size_t>(m_outRequest.loPlane) * uSample, pSource,
                        uPlanes * uSample);
            pSource += uPlanes * uSample;
        }
    }
}

int16 CHost::ServeFilter()
{
    // This must come first, since the Gather for the output below overwrites m_outBuffer.
    CommitOutput();
    m_filter.inData = m_filter.outData = nullptr;
    m_filter.inRowBytes = m_filter.outRowBytes = 0;
    const int16 hookResult = Served(kResultOk);
    if (hookResult != kResultOk)
        return hookResult;
    const SRequest in{FilterRect(m_big.inRect32, m_filter.inRect), m_filter.inLoPlane, m_filter.inHiPlane};
    const SRequest out{FilterRect(m_big.outRect32, m_filter.outRect), m_filter.outLoPlane, m_filter.outHiPlane};
    // Only the input region is logged; the output region is not.
    m_log.requests.push_back(in);
    if (!IsEmpty(in.rect)) {
        const int16 result = CheckRequest(in, m_picture.planes);
        if (result != kResultOk)
            return result;
        // Input is read from the untouched picture, never from m_output, so a module does not see
        // its own earlier output here.
        Gather(PictureRow(0), m_picture.RowBytes(), in, m_inBuffer, m_filter.inRowBytes);
        m_filter.inData = m_inBuffer.data();
    }
    if (!IsEmpty(out.rect)) {
        const int16 result = CheckRequest(out, m_picture.planes);
        if (result != kResultOk)
            return result;
        // The buffer is filled with the output so far, so samples the module leaves alone survive
        // the write-back.
        Gather(m_output.data(), m_picture.PixelBytes() * static_cast<std::size_t>(m_picture.iWidth), out, m_outBuffer,
               m_filter.outRowBytes);
        // Only the announced distance shrinks: 1800 bytes with 4 taken off reads 1796, while
        // CommitOutput still steps by the full row.
        m_filter.outRowBytes -= m_settings.outRowBytesShortBy;
        m_filter.outData = m_outBuffer.data();
        // Set only after the check passed, so a refused output region leaves nothing to write
        // back.
        m_outRequest = out;
        m_bOutPending = true;
    }
    return kResultOk;
}

bool CHost::Abort(void *pContext)
{
    auto *pHost = static_cast<CHost *>(pContext);
    // Counted before the hook is asked, so the first question is number 1. Without a hook the run
    // is never cancelled.
    ++pHost->m_log.iAbortQuestions;
    return pHost->m_hooks.abort ? pHost->m_hooks.abort(pHost->m_log.iAbortQuestions) : false;
}

void CHost::Progress(void *pContext, int32 done, int32 total)
{
    static_cast<CHost *>(pContext)->m_log.progress.emplace_back(done, total);
}

int CHost::Pump(void *pWindow)
{
    auto *pHost = static_cast<CHost *>(pWindow);
    ++pHost->m_log.iPumpTicks;
    return pHost->m_hooks.pump ? pHost->m_hooks.pump() : 0;
}

void CHost::ShowText(void *pWindow, const char *pcTitle, const char *pcText)
{
    auto *pHost = static_cast<CHost *>(pWindow);
    // Null texts become empty strings, as a std::string cannot be built from null.
    pHost->m_log.strShownTitle = pcTitle ? pcTitle : "";
    pHost->m_log.strShownText = pcText ? pcText : "";
    if (pHost->m_hooks.showText)
        pHost->m_hooks.showText(pHost->m_log.strShownTitle, pHost->m_log.strShownText);
}
} // namespace acutix::photoshop::host
