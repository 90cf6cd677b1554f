/*
 * Loads an image through FreeImage using read, seek and tell callbacks over a stdio file. RAW
 * files are handed to the decoder process unless this already is that process, and a PNG read with
 * flags 0 is tried by the piecewise loader first. For a TIFF, a scan before the decode finds type
 * fields to hide, the read callback zeroes them as their bytes pass, and metadata is attached to
 * the bitmap afterwards. One state record on the loader's stack links the callbacks to the file,
 * the progress and the hidden fields.
 */
#include "model/imagefile/imagefile_progress.h"

#include "model/imagefile/pnginflate.h"
#include "model/rawdecoder.h"
#include "model/imagefile/tiffexif.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace
{
struct SReadState
{
    std::FILE *file = nullptr;
    int64_t size = 0;
    int64_t position = 0; // kept here: some readers fetch byte by byte
    int64_t furthest = 0; // the end of the furthest read: readers seek back and forth
    int reported = 0;     // hundredths
    const ImageReadProgress *progress = nullptr;
    const std::vector<uint64_t> *hiddenTypes = nullptr; // TIFF entry type fields that read as 0
};

SReadState &StateOf(fi_handle handle) { return *static_cast<SReadState *>(handle); }

unsigned DLL_CALLCONV ReadProc(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    SReadState &state = StateOf(handle);
    // Taken before fread moves the position, because the hidden fields are absolute file offsets.
    const int64_t at = state.hiddenTypes ? ftello(state.file) : 0;
    const unsigned read = static_cast<unsigned>(std::fread(buffer, size, count, state.file));
    if (state.hiddenTypes && at >= 0) {
        const int64_t end = at + static_cast<int64_t>(read) * size;
        // A two-byte field can straddle two reads, so each byte is tested alone: with a field at
        // 4095 and a read of bytes 0 to 4095, this call clears byte 4095 and the next read clears
        // 4096.
        for (const uint64_t field : *state.hiddenTypes)
            for (int64_t byte = static_cast<int64_t>(field); byte < static_cast<int64_t>(field) + 2; ++byte)
                if (byte >= at && byte < end)
                    static_cast<unsigned char *>(buffer)[byte - at] = 0;
    }
    if (state.progress) {
        state.position += static_cast<int64_t>(read) * size;
        state.furthest = std::max(state.furthest, state.position);
        // The size cannot be zero here, since progress is set only for files of at least
        // kImageReadProgressMinimumBytes. With 1 MiB of 3 MiB read this gives 33.
        const int hundredths = static_cast<int>(std::min<int64_t>(100, state.furthest * 100 / state.size));
        if (hundredths > state.reported) {
            state.reported = hundredths;
            (*state.progress)(static_cast<float>(hundredths) / 100.0f);
        }
    }
    return read;
}

unsigned DLL_CALLCONV WriteProc(void *, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    SReadState &state = StateOf(handle);
    const int result = fseeko(state.file, offset, origin);
    // Asking the file instead of computing from offset and origin keeps the position right for
    // every origin and after a failed seek.
    state.position = ftello(state.file);
    return result;
}

long DLL_CALLCONV TellProc(fi_handle handle) { return static_cast<long>(ftello(StateOf(handle).file)); }

FreeImageReadObserver &ReadObserver()
{
    static FreeImageReadObserver observer;
    return observer;
}
} // namespace

void SetFreeImageReadObserver(FreeImageReadObserver observer) { ReadObserver() = std::move(observer); }

FIBITMAP *LoadFreeImageFile(int format, const QString &path, int flags, const ImageReadProgress &progress)
{
    // The RAW decoder runs in a process of its own (model/rawdecoder.h).
    if (format == FIF_RAW && !IsRawDecoderProcess())
        return LoadRawFileInDecoder(path, flags, progress);
    // A PNG the parallel save wrote is inflated in parallel; every other
    // file, and every file that does not match, goes to FreeImage's reader.
    if (format == FIF_PNG && flags == 0)
        if (FIBITMAP *bitmap = LoadPngInPieces(path, progress))
            return bitmap;
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name.constData(), "rb"), &std::fclose);
    if (!file)
        return nullptr;
    SReadState state;
    state.file = file.get();
    // For other files without progress the size stays 0 and is not used.
    if ((progress || format == FIF_TIFF) && fseeko(state.file, 0, SEEK_END) == 0) {
        state.size = ftello(state.file);
        if (progress && state.size >= kImageReadProgressMinimumBytes)
            state.progress = &progress;
    }
    STiffReadGuard guard;
    std::FILE *f = state.file;
    // Moves the same file position the callbacks use, and counts a short read as failure.
    const CTiffStructure::ReadAt readAt = [f](uint64_t offset, void *target, uint64_t bytes) {
        return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(target, 1, bytes, f) == bytes;
    };
    const bool tiff = format == FIF_TIFF && state.size > 0;
    if (tiff) {
        guard = GuardTiffRead(readAt, static_cast<uint64_t>(state.size));
        if (!guard.hiddenTypes.empty())
            state.hiddenTypes = &guard.hiddenTypes;
    }
    // Measuring the size and scanning the TIFF both leave the position elsewhere, while FreeImage
    // starts reading at the current one.
    if (fseeko(state.file, 0, SEEK_SET) != 0)
        return nullptr;
    if (const FreeImageReadObserver &observer = ReadObserver())
        observer(format, flags);
    FreeImageIO io{&ReadProc, &WriteProc, &SeekProc, &TellProc};
    FIBITMAP *bitmap = FreeImage_LoadFromHandle(static_cast<FREE_IMAGE_FORMAT>(format), &io, &state, flags);
    AttachIptcRecords(bitmap, guard.records);
    AttachTiffProfile(bitmap, guard, flags);
    // Reads through readAt, not ReadProc, so it sees the file's real bytes without the zeroed type
    // fields.
    if (tiff)
        RestoreTiffExifRationals(bitmap, readAt, static_cast<uint64_t>(state.size));
    return bitmap;
}
