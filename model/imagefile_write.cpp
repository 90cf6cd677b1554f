#include "model/imagefile_write.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// Bytes written between two hand-overs to the disk.
constexpr off_t kWriteBackBytes = off_t(8) << 20;

struct SWriteState
{
    std::FILE *file = nullptr;
    off_t handedOver = 0; // the file's bytes before this are on their way to the disk
};

void HandOver(SWriteState &state)
{
#ifdef SYNC_FILE_RANGE_WRITE
    const off_t end = ftello(state.file);
    if (end - state.handedOver < kWriteBackBytes || std::fflush(state.file) != 0)
        return;
    // Only a start: a failure here is found by the sync that follows.
    (void)sync_file_range(fileno(state.file), state.handedOver, end - state.handedOver, SYNC_FILE_RANGE_WRITE);
    state.handedOver = end;
#else
    (void)state;
#endif
}

unsigned DLL_CALLCONV ReadProc(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(std::fread(buffer, size, count, static_cast<SWriteState *>(handle)->file));
}

unsigned DLL_CALLCONV WriteProc(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto *state = static_cast<SWriteState *>(handle);
    const unsigned written = unsigned(std::fwrite(buffer, size, count, state->file));
    HandOver(*state);
    return written;
}

int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin)
{
    return fseeko(static_cast<SWriteState *>(handle)->file, off_t(offset), origin);
}

long DLL_CALLCONV TellProc(fi_handle handle) { return long(ftello(static_cast<SWriteState *>(handle)->file)); }
} // namespace

bool SaveFreeImageFile(int format, FIBITMAP *bitmap, const QString &path, int flags)
{
    if (!bitmap)
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Opened for update, and cut only when there is something to cut: a
    // fresh empty file is then not flushed again when it is closed.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool cut = ::lseek(fd, 0, SEEK_END) == 0 || ::ftruncate(fd, 0) == 0;
    if (!cut || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(::fdopen(fd, "w+b"), &std::fclose);
    if (!file) {
        ::close(fd);
        return false;
    }
    SWriteState state;
    state.file = file.get();
    FreeImageIO io{&ReadProc, &WriteProc, &SeekProc, &TellProc};
    const bool saved = FreeImage_SaveToHandle(FREE_IMAGE_FORMAT(format), bitmap, &io, &state, flags) != 0;
    return saved && std::fclose(file.release()) == 0;
}
