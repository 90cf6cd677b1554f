/*
 * Writes the host's image to a PPM or PFM file for the program. The input mode, derived from the
 * record's image mode, planes and depth, selects the file format, the file name's ending and the
 * converter's sample types. The export itself writes the text header, then goes row by row in
 * pieces no wider than the converter can take: fetch from the host, convert, write, ask for
 * cancellation. The file must have been opened through the globals beforehand and is closed
 * separately, while the converter lives only as long as one export.
 */
#include "plugins/photoshop/export/Export.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/ExchangeHeader.h"
#include "plugins/photoshop/common/Exchange.h"
#include "plugins/photoshop/common/FilterHost.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

#include <algorithm>

namespace acutix::photoshop::_exp {
namespace {
// The host's pixels of the region, interleaved over its plane range.
int16 FetchData(ExportRecord &record, const VRect &region, int16 hiPlane, const void *&pData, std::uint32_t &uBytes)
{
    if (record.advanceState == nullptr)
        return kResultParameterError;
    // The host reads the wanted region and planes from the record during the advanceState call, so
    // they are set first; data and rowBytes are valid only after it.
    record.theRect32 = region;
    record.loPlane = 0;
    record.hiPlane = hiPlane;
    const int16 result = record.advanceState(record.hostContext);
    if (result != kResultOk)
        return result;
    pData = record.data;
    // The regions asked for are one row high, so the bytes of a row are the size of the whole
    // piece. A negative or zero rowBytes becomes 0 instead of wrapping to a huge unsigned count.
    uBytes = record.rowBytes > 0 ? static_cast<std::uint32_t>(record.rowBytes) : 0;
    return kResultOk;
}

// Takes the host's pixels in pData and uBytes and replaces both with the converter's output, so
// the caller goes on with the same two variables. The three steps depend on each other and stop at
// the first that fails.
int16 ConvertData(IConvertBuffer &converter, const void *&pData, std::uint32_t &uBytes, std::uint32_t uPixels)
{
    if (!converter.SetData(pData, uBytes, uPixels) || !converter.ConvertData(uPixels) ||
        !converter.GetData(&pData, &uBytes, uPixels))
        return kResultParameterError;
    return kResultOk;
}

int16 CheckAbort(const ExportRecord &record)
{
    return record.abortProc != nullptr && record.abortProc(record.hostContext) ? kResultUserCanceled : kResultOk;
}

int16 WriteImageHeader(const SGlobals &globals, EExportMode mode, int32 iWidth, int32 iHeight)
{
    if (mode != EEXPORT_PPM && mode != EEXPORT_PFM)
        return kResultParameterError;
    // Both formats begin with the signature, the width and the height. The last line differs: PPM
    // gives the largest sample value, and 65535 means two bytes a sample, most significant first;
    // PFM gives a scale whose minus sign marks little-endian floats.
    int16 result = WriteHeaderLine(globals.iFile, mode == EEXPORT_PPM ? "P6" : "PF");
    if (result == kResultOk)
        result = WriteHeaderLine(globals.iFile, iWidth);
    if (result == kResultOk)
        result = WriteHeaderLine(globals.iFile, iHeight);
    if (result == kResultOk)
        result =
            mode == EEXPORT_PPM ? WriteHeaderLine(globals.iFile, 65535) : WriteHeaderLine(globals.iFile, "-1.0000");
    return result;
}

// The pixels of an export region: its width when it lies to the right of
// column 0 and is not empty.
std::uint32_t GetNumPixel(const VRect &region)
{
    // Columns 1000 to 2500 give 1500 pixels; an empty or reversed region gives 0, so the
    // subtraction cannot go negative.
    if (region.left < 0 || region.right < 0 || region.left >= region.right)
        return 0;
    return static_cast<std::uint32_t>(region.right - region.left);
}
} // namespace

EInputMode GetInputMode(const ExportRecord &record)
{
    return InputModeOf(record.imageMode, record.planes, record.depth);
}

EExportMode GetExportMode(const ExportRecord &record)
{
    switch (GetInputMode(record)) {
    case EINPUT_RGB8:
    case EINPUT_RGB16:
    case EINPUT_GRAY8:
    case EINPUT_GRAY16:
        // Depths of 8 and 16 bits share one format because 8-bit samples are widened on the way,
        // 255 becoming 255 * 257 = 65535.
        return EEXPORT_PPM;
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        return EEXPORT_PFM;
    default:
        return EEXPORT_NONE;
    }
}

bool GetExportFolder(std::string &strFolder, bool bClean)
{
    return _sys::GetExchangeFolder("acutiximport", bClean, strFolder);
}

bool GetExportFilename(const ExportRecord *pRecord, std::string &strName)
{
    Require(pRecord != nullptr);
    // The host's name is a Pascal string: the first byte holds the length and the text follows
    // without a terminator.
    strName.assign(reinterpret_cast<const char *>(&pRecord->filename[1]), pRecord->filename[0]);
    // The folder goes before the extension is looked for, so a dot in a folder name cannot cut the
    // path. "pics/Sun set.v2.psd" becomes "Sun set.v2", then "Sun_set_v2", and for an 8-bit RGB
    // image "Sun_set_v2.ppm".
    const std::size_t uSeparator = strName.rfind(_hlp::kSeparator);
    if (uSeparator != std::string::npos)
        strName.erase(0, uSeparator + 1);
    const std::size_t uDot = strName.rfind('.');
    if (uDot != std::string::npos)
        strName.erase(uDot);
    strName = _hlp::RemoveIllegalChars(strName);
    // A name such as ".psd" has nothing left at this point and stays empty, which the caller sees
    // as false; an unsupported image mode ends the same way.
    if (!strName.empty()) {
        const EExportMode mode = GetExportMode(*pRecord);
        if (mode == EEXPORT_PPM)
            strName += ".ppm";
        else if (mode == EEXPORT_PFM)
            strName += ".pfm";
        else
            strName.clear();
    }
    return !strName.empty();
}

std::unique_ptr<IConvertBuffer> CreateBuffer(const ExportRecord &record)
{
    switch (GetInputMode(record)) {
    case EINPUT_RGB8:
    case EINPUT_GRAY8:
        // The output type comes first, then the input type. These pairs have to match the format
        // from GetExportMode, as the header is written from that function and the samples from
        // this one.
        return std::make_unique<CConvertBuffer<std::uint16_t, std::uint8_t>>();
    case EINPUT_RGB16:
    case EINPUT_GRAY16:
        return std::make_unique<CConvertBuffer<std::uint16_t, std::uint16_t>>();
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        return std::make_unique<CConvertBuffer<float, float>>();
    default:
        return nullptr;
    }
}

void DestroyBuffer(std::unique_ptr<IConvertBuffer> &pConverter)
{
    pConverter.reset();
}

int16 OpenExportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    // A file still open from before is closed first, so its descriptor is not lost. This also
    // leaves -1 in the globals if the open below fails.
    _sys::CloseFile(pGlobals->iFile);
    int iFile = -1;
    // The empty path is tested first because OpenFile raises an error for it instead of returning
    // false.
    if (pGlobals->exportPath[0] == '\0' || !_sys::OpenFile(iFile, pGlobals->exportPath, true, true))
        return kResultOpenError;
    pGlobals->iFile = iFile;
    return kResultOk;
}

int16 CloseExportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    int iFile = pGlobals->iFile;
    // A file that is already closed counts as success, so calling this twice does no harm.
    const bool bClosed = _sys::CloseFile(iFile);
    pGlobals->iFile = iFile;
    return bClosed ? kResultOk : kResultParameterError;
}

int16 ExportImage(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr && pGlobals->pRecord != nullptr);
    ExportRecord &record = *pGlobals->pRecord;
    int16 result = kResultParameterError;
    pGlobals->pConverter = CreateBuffer(record);
    IConvertBuffer *pConverter = pGlobals->pConverter.get();
    if (pConverter == nullptr)
        return result;

    const EInputMode mode = GetInputMode(record);
    // Relies on the order of EInputMode: the colour modes must come up to EINPUT_RGB32 and the
    // gray ones after it.
    const EInputFormat format = mode <= EINPUT_RGB32 ? EINPUTFORMAT_COLOUR : EINPUTFORMAT_GREY;
    const std::uint32_t uPlanes = static_cast<std::uint32_t>(std::max<int16>(record.planes, 1));
    // A converter that cannot be created gives 0 here, which skips the export and leaves
    // kResultParameterError as the result.
    const std::uint32_t uMax = pConverter->Create(format, uPlanes) ? pConverter->GetMaxPixel() : 0;
    if (uMax != 0) {
        const int32 iWidth = std::max<int32>(record.imageSize32.h, 0);
        const int32 iHeight = std::max<int32>(record.imageSize32.v, 0);
        result = WriteImageHeader(*pGlobals, GetExportMode(record), iWidth, iHeight);
        const auto uWidth = static_cast<std::uint32_t>(iWidth);
        // Rounds up so that a narrower last piece is counted: a width of 2500 with at most 1000
        // pixels gives 3 pieces, 0 to 1000, 1000 to 2000 and 2000 to 2500.
        const std::uint32_t uChunks = uWidth / uMax + (uWidth % uMax != 0 ? 1 : 0);
        // Planes are counted from 0, so three planes give a highest plane of 2.
        const auto hiPlane = static_cast<int16>(std::max<int16>(record.planes - 1, 0));
        int32 row = 0;
        if (result == kResultOk)
            do {
                std::uint32_t c = 0;
                do {
                    VRect region{};
                    _hlp::SetRect(region, c * uMax, std::min((c + 1) * uMax, uWidth), static_cast<std::uint32_t>(row),
                                  static_cast<std::uint32_t>(row) + 1);
                    const void *pData = nullptr;
                    std::uint32_t uBytes = 0;
                    result = FetchData(record, region, hiPlane, pData, uBytes);
                    // After this call pData points to the converted samples, and uBytes is their
                    // size, which is what gets written.
                    if (result == kResultOk)
                        result = ConvertData(*pConverter, pData, uBytes, GetNumPixel(region));
                    if (result == kResultOk && !_sys::WriteFile(pGlobals->iFile, pData, uBytes))
                        result = kResultWriteError;
                    // Asked after each piece, not each row, so a cancel takes effect quickly even
                    // in wide images.
                    if (result == kResultOk)
                        result = CheckAbort(record);
                    ++c;
                } while (result == kResultOk && c < uChunks);
                // Reported after a failed or canceled row as well, because the result is tested
                // only at the end of the loop.
                if (record.progressProc != nullptr)
                    record.progressProc(record.hostContext, row, iHeight);
                ++row;
            } while (result == kResultOk && row < iHeight);
    }
    // Reached after success and failure alike, so no converter stays behind in the globals.
    DestroyBuffer(pGlobals->pConverter);
    return result;
}
} // namespace acutix::photoshop::_exp
