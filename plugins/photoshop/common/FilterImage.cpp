/*
 * Copies the host's image to an open file and back, one piece of a row at a time. Both directions
 * pick a converter by the document's mode, keep it in the globals during the run, handle the
 * header and let ForEachChunk walk the image. Export requests a piece from the host, converts and
 * writes it; import reads and converts a piece before it requests the place to put it. The file is
 * used strictly in sequence, so header and chunks must keep their order. The first non-zero result
 * ends the walk and is returned.
 */
#include "plugins/photoshop/common/FilterImage.h"

#include "plugins/photoshop/common/ExchangeHeader.h"
#include "plugins/photoshop/common/FilterHost.h"
#include "plugins/photoshop/common/System.h"

#include <cstring>

namespace acutix::photoshop::_flt {
namespace {
// Fixed carries 16 fraction bits, so this is 1.0: the host delivers pixels unscaled.
constexpr Fixed kRateOne = 0x10000;

// The file side is an RGB mode even for grey documents, and 8-bit documents are stored with 16-bit
// samples. Only 32-bit documents use float.
std::unique_ptr<IConvertBuffer> CreateExportBuffer(EInputMode mode)
{
    switch (mode) {
    case EINPUT_RGB8:
    case EINPUT_GRAY8:
        return std::make_unique<CConvertBuffer<std::uint16_t, std::uint8_t, 0>>(EINPUT_RGB16, mode);
    case EINPUT_RGB16:
    case EINPUT_GRAY16:
        return std::make_unique<CConvertBuffer<std::uint16_t, std::uint16_t, 0>>(EINPUT_RGB16, mode);
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        return std::make_unique<CConvertBuffer<float, float, 0>>(EINPUT_RGB32, mode);
    default:
        return nullptr;
    }
}

// The mirror of CreateExportBuffer: the file side must stay the same mode in both, or the header
// check in ImportImage would refuse files laid out as the export writes them.
std::unique_ptr<IConvertBuffer> CreateImportBuffer(EInputMode mode)
{
    switch (mode) {
    case EINPUT_RGB8:
    case EINPUT_GRAY8:
        return std::make_unique<CConvertBuffer<std::uint8_t, std::uint16_t, 1>>(mode, EINPUT_RGB16);
    case EINPUT_RGB16:
    case EINPUT_GRAY16:
        return std::make_unique<CConvertBuffer<std::uint16_t, std::uint16_t, 1>>(mode, EINPUT_RGB16);
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        return std::make_unique<CConvertBuffer<float, float, 1>>(mode, EINPUT_RGB32);
    default:
        return nullptr;
    }
}

// Asks the host for the region in both rectangles and plane ranges.
int16 RequestRegion(FilterRecord &record, const VRect &region, int16 hiPlane)
{
    if (record.advanceState == nullptr)
        return kResultParameterError;
    // The host reads these fields during advanceState, so all of them must be set before the call.
    // The buffer pointers in the record are to be used only after it has returned 0.
    record.inputRate = kRateOne;
    record.maskRate = kRateOne;
    SetInRect(&record, region);
    SetOutRect(&record, region);
    record.inLoPlane = record.outLoPlane = 0;
    record.inHiPlane = record.outHiPlane = hiPlane;
    return record.advanceState(record.hostContext);
}

int16 CheckAbort(const FilterRecord &record)
{
    // A host without an abort procedure counts as never cancelling.
    return record.abortProc != nullptr && record.abortProc(record.hostContext) ? kResultUserCanceled : kResultOk;
}

// Runs the body for every chunk of every row while it gives 0.
template <typename TBody>
int16 ForEachChunk(const VPoint &size, std::uint32_t uMax, TBody body)
{
    const auto iWidth = static_cast<std::uint32_t>(size.h);
    // Rounds up: a width of 25000 with at most 10000 pixels gives 3 chunks, the last from 20000 to
    // 25000. uMax must not be 0, which both callers check beforehand.
    const std::uint32_t uChunks = iWidth / uMax + (iWidth % uMax != 0 ? 1 : 0);
    int16 result = kResultOk;
    int32 row = 0;
    // Both loops test at their end, so the body runs at least once. With a width of 0 it gets 0
    // pixels, which the import answers with a read error.
    do {
        std::uint32_t c = 0;
        do {
            const std::uint32_t uLeft = c * uMax;
            const std::uint32_t uRight = std::min((c + 1) * uMax, iWidth);
            VRect region{};
            // One row high by construction, as GetNumPixel gives 0 for any other height.
            _hlp::SetRect(region, uLeft, uRight, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(row) + 1);
            result = body(region, GetNumPixel(region));
            ++c;
        } while (result == kResultOk && c < uChunks);
        ++row;
    } while (result == kResultOk && row < size.v);
    return result;
}
} // namespace

EInputMode GetInputMode(const FilterRecord &record)
{
    return InputModeOf(record.imageMode, record.planes, record.depth);
}

int16 ExportImage(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr && pGlobals->pRecord != nullptr);
    FilterRecord &record = *pGlobals->pRecord;
    // The globals own the converter; pConverter only borrows it and is dangling after the reset at
    // the end.
    pGlobals->pConverter = CreateExportBuffer(GetInputMode(record));
    IConvertBuffer *pConverter = pGlobals->pConverter.get();
    int16 result = kResultParameterError;
    // The tests run in this order because GetMaxPixel needs a converter that exists and was
    // created. The plane count may match either field: for a document of 4 planes, a converter
    // with 3 passes only when outLayerPlanes is 3.
    if (pConverter != nullptr && pConverter->Create() && pConverter->GetMaxPixel() != 0 &&
        (pConverter->GetInputPlanes() == static_cast<std::uint32_t>(record.planes) ||
         pConverter->GetInputPlanes() == static_cast<std::uint32_t>(record.outLayerPlanes))) {
        const VPoint size = GetImageSize(&record);
        result = WriteImageHeader(pGlobals->iExportFile, pConverter->GetOutputHeader(size.v, size.h));
        // The host's plane range includes its upper end, so 3 planes are 0 to 2.
        const auto hiPlane = static_cast<int16>(pConverter->GetInputPlanes() - 1);
        if (result == kResultOk)
            result =
                ForEachChunk(size, pConverter->GetMaxPixel(), [&](const VRect &region, std::uint32_t uPixels) -> int16 {
                    int16 step = RequestRegion(record, region, hiPlane);
                    if (step != kResultOk)
                        return step;
                    const void *pData = nullptr;
                    std::uint32_t uBytes = 0;
                    // Read only now, since pointer and row length belong to the region just
                    // requested. The sign test precedes the cast, which would turn a negative
                    // length into a huge bound.
                    if (record.inData == nullptr || record.inRowBytes <= 0 ||
                        !pConverter->SetData(record.inData, static_cast<std::uint32_t>(record.inRowBytes), uPixels) ||
                        !pConverter->ConvertData(uPixels) || !pConverter->GetData(&pData, &uBytes, uPixels))
                        return kResultParameterError;
                    if (!_sys::WriteFile(pGlobals->iExportFile, pData, uBytes))
                        return kResultWriteError;
                    // Asked after the write, so a cancelled export leaves the chunks so far in the
                    // file.
                    return CheckAbort(record);
                });
    }
    pGlobals->pConverter.reset();
    return result;
}

int16 ImportImage(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr && pGlobals->pRecord != nullptr);
    FilterRecord &record = *pGlobals->pRecord;
    pGlobals->pConverter = CreateImportBuffer(GetInputMode(record));
    IConvertBuffer *pConverter = pGlobals->pConverter.get();
    int16 result = kResultParameterError;
    // The same checks as in the export, but the converter's output now faces the host, so its
    // output planes are compared, here with inLayerPlanes as the alternative.
    if (pConverter != nullptr && pConverter->Create() && pConverter->GetMaxPixel() != 0 &&
        (pConverter->GetOutputPlanes() == static_cast<std::uint32_t>(record.planes) ||
         pConverter->GetOutputPlanes() == static_cast<std::uint32_t>(record.inLayerPlanes))) {
        const VPoint size = GetImageSize(&record);
        SImageHeader header;
        result = ReadImageHeader(pGlobals->iImportFile, header);
        const SImageHeader expected = pConverter->GetInputHeader(size.v, size.h);
        // All four values must agree: the sizes because the chunks are cut by the host's size,
        // magic and maximum because they tell the sample type.
        if (result == kResultOk && (header.magic != expected.magic || header.width != expected.width ||
                                    header.height != expected.height || header.maxValue != expected.maxValue))
            result = kResultReadError;
        const auto hiPlane = static_cast<int16>(pConverter->GetOutputPlanes() - 1);
        if (result == kResultOk)
            result =
                ForEachChunk(size, pConverter->GetMaxPixel(), [&](const VRect &region, std::uint32_t uPixels) -> int16 {
                    // The file is read straight into the converter's buffer, so the size has to be
                    // checked before the read.
                    const std::uint32_t uInBytes = pConverter->GetInputPixelSize() * uPixels;
                    if (uInBytes == 0 || uInBytes > pConverter->GetInputBufferSize() ||
                        !_sys::ReadFile(pGlobals->iImportFile, pConverter->GetInputBuffer(), uInBytes))
                        return kResultReadError;
                    if (!pConverter->ConvertData(uPixels))
                        return kResultParameterError;
                    const std::uint32_t uOutBytes = pConverter->GetOutputPixelSize() * uPixels;
                    if (uOutBytes == 0 || uOutBytes > pConverter->GetOutputBufferSize())
                        return kResultParameterError;
                    // Requested only once the data is ready, so a file that ends early fails
                    // before the host is moved to this region. Chunks already copied stay with the
                    // host.
                    const int16 step = RequestRegion(record, region, hiPlane);
                    if (step != kResultOk)
                        return step;
                    // The bound of the copy is the row it is written into.
                    if (record.outData == nullptr || record.outRowBytes < 0 ||
                        static_cast<std::uint32_t>(record.outRowBytes) < uOutBytes)
                        return kResultParameterError;
                    // The chunk lies within one row, so a single copy does without a row stride.
                    std::memcpy(record.outData, pConverter->GetOutputBuffer(), uOutBytes);
                    return CheckAbort(record);
                });
    }
    pGlobals->pConverter.reset();
    return result;
}
} // namespace acutix::photoshop::_flt
