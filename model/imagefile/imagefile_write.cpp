#include "model/imagefile/imagefile_write.h"

#include "engine/core/stagedfile.h"

#include <FreeImage.h>

#include <climits>

namespace
{
using StagedFile::CFileSink;

unsigned DLL_CALLCONV ReadProc(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0)
        return 0;
    return unsigned(static_cast<CFileSink *>(handle)->Read(buffer, qint64(size) * count) / size);
}

unsigned DLL_CALLCONV WriteProc(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    // Every write answers that it was taken: the sink keeps the failure and
    // the save asks it at the end. A short count would not stop every
    // writer: OpenJPEG's stream writes the rest again until it is taken,
    // for ever on a full disk (through FreeImage it cannot be told of an
    // error).
    (void)static_cast<CFileSink *>(handle)->Write(buffer, qint64(size) * count);
    return count;
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    return static_cast<CFileSink *>(handle)->Seek(qint64(offset), origin) ? 0 : -1;
}

long DLL_CALLCONV TellProc(fi_handle handle) { return long(static_cast<CFileSink *>(handle)->Tell()); }
} // namespace

bool SaveFreeImageFile(int format, FIBITMAP *bitmap, const QString &path, int flags, QString *error)
{
    if (error)
        error->clear();
    if (!bitmap)
        return false;
    CFileSink sink(path);
    if (!sink.IsOpen()) {
        if (error)
            *error = sink.Error();
        return false;
    }
    FreeImageIO io{&ReadProc, &WriteProc, &SeekProc, &TellProc};
    const bool saved = FreeImage_SaveToHandle(FREE_IMAGE_FORMAT(format), bitmap, &io, &sink, flags) != 0;
    const bool closed = sink.Close(false);
    if (error)
        *error = sink.Error();
    return saved && closed;
}

bool EncodeFreeImage(int format, FIBITMAP *bitmap, int flags, QByteArray &bytes)
{
    bytes.clear();
    if (!bitmap)
        return false;
    FIMEMORY *memory = FreeImage_OpenMemory();
    if (!memory)
        return false;
    BYTE *data = nullptr;
    DWORD size = 0;
    const bool encoded = FreeImage_SaveToMemory(FREE_IMAGE_FORMAT(format), bitmap, memory, flags) &&
                         FreeImage_AcquireMemory(memory, &data, &size) && size <= DWORD(INT_MAX);
    if (encoded)
        bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    FreeImage_CloseMemory(memory);
    return encoded && bytes.size() == qsizetype(size);
}

bool SaveEncodedFile(const QByteArray &bytes, const QString &path, QString *error)
{
    if (error)
        error->clear();
    CFileSink sink(path);
    if (!sink.IsOpen()) {
        if (error)
            *error = sink.Error();
        return false;
    }
    (void)sink.Write(bytes.constData(), bytes.size());
    const bool closed = sink.Close(false);
    if (error)
        *error = sink.Error();
    return closed;
}
