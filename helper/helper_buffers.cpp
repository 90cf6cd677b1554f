#include "helper/helper_buffers.h"

#include "helper/helper_utils.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/stagedfile.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

namespace Helper {

// ---------------------------------------------------------------------------
// Exceptions

const char *CExceptionIOFailure::what() const noexcept
{
    return "System error: Failure during IO process detected.";
}

const char *CExceptionInvalidParameter::what() const noexcept
{
    return "System error: Invalid parameter detected.";
}

// ---------------------------------------------------------------------------
// Growing buffer

template <typename T>
void CGrowingBuffer<T>::Create(unsigned int n)
{
    if (m_pData != nullptr && m_uiCapacity >= n)
        return;
    Destroy();
    // One byte at least, so that an array of no elements is still an array
    // (data set, capacity 0) and not mistaken for a failed allocation.
    const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(n) * sizeof(T), 1);
    void *memory = MP_Malloc(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    std::memset(memory, 0, bytes);
    m_pData = static_cast<T *>(memory);
    m_uiCapacity = n;
    std::printf("CGrowingBuffer::Create-> %u\n", m_uiCapacity);
}

template <typename T>
void CGrowingBuffer<T>::Release()
{
    if (m_pData == nullptr && m_uiCapacity == 0)
        return;
    std::printf("CGrowingBuffer::Destroy-> %u\n", m_uiCapacity);
    m_uiCapacity = 0;
    std::free(m_pData);
    m_pData = nullptr;
}

template class CGrowingBuffer<unsigned short>;
template class CGrowingBuffer<unsigned int>;

// ---------------------------------------------------------------------------
// Image buffers

template <typename T, int N>
void CImageBuffer<T, N>::Create(const CSize &size)
{
    if (size.width < 1 || size.height < 1)
        throw CExceptionInvalidParameter();
    // Projects carry these sizes, so the product must not wrap into a small
    // allocation that the pixel loops then overrun.
    const std::uint64_t elements =
        static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * N;
    if (elements > std::numeric_limits<unsigned int>::max())
        throw CExceptionInvalidParameter();
    CGrowingBuffer<T>::Create(static_cast<unsigned int>(elements));
    m_Size = size;
}

template <typename T, int N>
void CImageBuffer<T, N>::Destroy()
{
    m_Size = CSize(0, 0);
    CGrowingBuffer<T>::Destroy();
}

template class CImageBuffer<unsigned short, 3>;
template class CImageBuffer<unsigned short, 1>;
template class CImageBuffer<unsigned int, 1>;

bool CRGB48Buffer::SetCheckerboard()
{
    std::printf("CRGB48Buffer::SetCheckerboard()\n");
    if (IsEmpty())
        return false;
    const QSize size(Width(), Height());
    QImage picture(size, QImage::Format_RGB32);
    if (!DrawCheckerboard(picture, 24, QColor(0x58, 0x58, 0x58), QColor(0xA8, 0xA8, 0xA8)))
        return false;
    // Format_RGB32 lines are width words with no padding, as the conversion
    // expects.
    ConvertRGB888toRGB48(size, Data(), reinterpret_cast<const unsigned int *>(picture.constBits()));
    return true;
}

// ---------------------------------------------------------------------------
// Buffer files

namespace {

std::atomic<BufferFileFault> s_bufferFileFault{nullptr};
std::atomic<int> s_lowMemoryWriteScopes{0};

bool faultInjected(EBufferFileStep step, const QString &path)
{
    const auto fail = s_bufferFileFault.load();
    return fail != nullptr && fail(step, path);
}

// Qt's compressed form stores the length in 32 bits.
constexpr std::uint64_t kMaxCompressedLength = std::numeric_limits<std::uint32_t>::max();

// zlib's compressBound: the largest stream that deflate makes of n bytes.
// A file longer than this plus the length prefix cannot be one of ours, and
// is refused before it is read.
std::uint64_t compressedBound(std::uint64_t n)
{
    return n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
}

struct SEntry
{
    QString file;
    unsigned char *buffer;
    qint64 length; // bytes the file holds (uncompressed)
};

// Checks the lists and gathers the entries that name a buffer.
std::vector<SEntry> collectEntries(const QVarLengthArray<QString, 256> &files,
                                   const QVarLengthArray<unsigned char *, 256> &buffers,
                                   const QVarLengthArray<int, 256> &widths, const QVarLengthArray<int, 256> &heights,
                                   const QVarLengthArray<int, 256> &bytesPerPixel)
{
    const qsizetype count = files.size();
    if (count == 0 || buffers.size() != count || widths.size() != count || heights.size() != count ||
        bytesPerPixel.size() != count)
        throw CExceptionIOFailure();

    const bool compressed = MP_UI_GetBufferCompressionMode() != 0;
    std::vector<SEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    QSet<QString> seen;
    for (qsizetype i = 0; i < count; ++i) {
        if (buffers[i] == nullptr)
            continue;
        if (widths[i] < 1 || heights[i] < 1 || bytesPerPixel[i] < 1)
            throw CExceptionInvalidParameter();
        const std::uint64_t length = static_cast<std::uint64_t>(widths[i]) * static_cast<std::uint64_t>(heights[i]) *
                                     static_cast<std::uint64_t>(bytesPerPixel[i]);
        if (compressed && length > kMaxCompressedLength)
            throw CExceptionInvalidParameter();
        if (files[i].isEmpty())
            throw CExceptionIOFailure();
        // Two entries for one file would make the set's outcome depend on the
        // order of its jobs.
        const QString path = QDir::cleanPath(QFileInfo(files[i]).absoluteFilePath());
        if (seen.contains(path))
            throw CExceptionIOFailure();
        seen.insert(path);
        entries.push_back({files[i], buffers[i], static_cast<qint64>(length)});
    }
    return entries;
}

// Runs job(i) for every i below count on up to 32 threads (one when the
// engine's multithreading is off) and returns when all have ended. Jobs do
// not throw.
template <typename Job>
void runJobs(std::size_t count, const Job &job, std::size_t maximum = 32)
{
    const std::size_t limit = MP_UI_GetUseMultithreadingMode() != 0 ? maximum : 1;
    const std::size_t threads = std::min(count, limit);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    try {
        for (std::size_t t = 1; t < threads; ++t)
            pool.emplace_back(worker);
    } catch (const std::system_error &) {
        // Fewer threads only make the set slower: the ones running, and this
        // one, take the remaining jobs.
    }
    worker();
    for (std::thread &thread : pool)
        thread.join();
}

// The threads the engine is set to use.
std::size_t EngineThreads()
{
    return static_cast<std::size_t>(std::max(1, MP_UI_GetIdealThreadCount()));
}

// One buffer's file on its way into place: written under a temporary name
// beside the final one, then renamed over it. The previous file is kept
// under a backup name until the whole set is in place.
struct SPendingFile
{
    QString target;
    QString temporary; // empty once renamed into place or removed
    QString backup;    // the previous file while the set is committed
    bool committed = false;
};

// A free name beside path for a file this save makes; the name is reserved
// by creating an empty file.
QString reserveName(const QString &path, const char *suffix)
{
    QTemporaryFile file(path + QLatin1String(suffix));
    if (!file.open())
        return QString();
    file.setAutoRemove(false);
    return file.fileName();
}

// Pieces of a large buffer that are deflated side by side.
constexpr qint64 kDeflatePiece = qint64(4) << 20;

// qCompress's form, the length as four big-endian bytes and one zlib stream,
// made on up to threads threads: every piece is deflated on its own into raw
// deflate blocks that end on a byte boundary (the last piece's block is the
// final one), so the pieces joined are one deflate stream, and the pieces'
// checksums combine into the stream's. Any zlib reader takes it as it takes
// qCompress's. Empty when zlib refused.
QByteArray deflatePieces(const unsigned char *data, qint64 length, int level, std::size_t threads)
{
    const std::size_t pieces = static_cast<std::size_t>((length + kDeflatePiece - 1) / kDeflatePiece);
    if (pieces < 2 || threads < 2 || level < 0 || level > 9)
        return qCompress(data, length, level);
    std::vector<QByteArray> packed(pieces);
    std::vector<uLong> checksums(pieces, 0);
    std::atomic<bool> failed{false};
    runJobs(
        pieces,
        [&](std::size_t i) {
            const qint64 begin = qint64(i) * kDeflatePiece;
            const qint64 size = std::min(kDeflatePiece, length - begin);
            const bool last = i + 1 == pieces;
            z_stream stream{};
            if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                failed = true;
                return;
            }
            try {
                // The bound covers a finished stream; a sync flush adds an
                // empty stored block of at most six bytes.
                packed[i].resize(qsizetype(deflateBound(&stream, uLong(size)) + 16));
            } catch (const std::bad_alloc &) {
                deflateEnd(&stream);
                failed = true;
                return;
            }
            stream.next_in = const_cast<Bytef *>(data + begin);
            stream.avail_in = uInt(size);
            stream.next_out = reinterpret_cast<Bytef *>(packed[i].data());
            stream.avail_out = uInt(packed[i].size());
            const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            const bool done = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
            packed[i].resize(qsizetype(stream.total_out));
            deflateEnd(&stream);
            if (!done)
                failed = true;
            checksums[i] = adler32_z(adler32_z(0, nullptr, 0), data + begin, z_size_t(size));
        },
        threads);
    if (failed)
        return QByteArray();

    uLong checksum = checksums[0];
    for (std::size_t i = 1; i < pieces; ++i) {
        const qint64 size = std::min(kDeflatePiece, length - qint64(i) * kDeflatePiece);
        checksum = adler32_combine(checksum, checksums[i], z_off_t(size));
    }
    qsizetype total = 4 + 2 + 4;
    for (const QByteArray &piece : packed)
        total += piece.size();
    QByteArray out;
    out.reserve(total);
    const auto appendBigEndian = [&out](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    };
    appendBigEndian(std::uint32_t(length));
    // The zlib header: deflate with a 32 KiB window; the level hint as
    // compress2 gives it, and the check bits that make it a multiple of 31.
    const int levelHint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int flags = levelHint << 6;
    flags += 31 - ((0x78 * 256 + flags) % 31);
    out.append(char(0x78));
    out.append(char(flags));
    for (const QByteArray &piece : packed)
        out.append(piece);
    appendBigEndian(std::uint32_t(checksum));
    return out;
}

// qCompress's form made on the calling thread with a small output piece: the
// result grows with the compressed stream, where qCompress takes a buffer of
// the bound of the whole input first. Empty when zlib refused.
QByteArray deflateInSequence(const unsigned char *data, qint64 length, int level)
{
    z_stream stream{};
    if (level < -1 || level > 9 || deflateInit(&stream, level) != Z_OK)
        return QByteArray();
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((std::uint64_t(length) >> shift) & 0xFF));
    constexpr qint64 kInPiece = qint64(1) << 20;
    unsigned char piece[16 * 1024];
    qint64 offset = 0;
    int result = Z_OK;
    try {
        while (result == Z_OK) {
            if (stream.avail_in == 0 && offset < length) {
                const qint64 size = std::min(kInPiece, length - offset);
                stream.next_in = const_cast<Bytef *>(data + offset);
                stream.avail_in = uInt(size);
                offset += size;
            }
            stream.next_out = piece;
            stream.avail_out = uInt(sizeof(piece));
            result = deflate(&stream, offset < length ? Z_NO_FLUSH : Z_FINISH);
            out.append(reinterpret_cast<const char *>(piece), qsizetype(sizeof(piece) - stream.avail_out));
        }
    } catch (const std::bad_alloc &) {
        result = Z_MEM_ERROR;
    }
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

bool writeTemporary(const SEntry &entry, bool compressed, int level, SPendingFile &pending,
                    std::size_t threads = 1)
{
    QByteArray packed;
    const char *bytes = reinterpret_cast<const char *>(entry.buffer);
    qint64 length = entry.length;
    if (compressed) {
        packed = CLowMemoryWritesScope::Active() ? deflateInSequence(entry.buffer, entry.length, level)
                                                 : deflatePieces(entry.buffer, entry.length, level, threads);
        if (packed.isEmpty())
            return false;
        bytes = packed.constData();
        length = packed.size();
    }
    if (faultInjected(EBufferFileStep::eWRITE, entry.file))
        return false;
    // The set replaces a good one only after every file's bytes are on the
    // disk; the staged file has the permissions of the file it replaces.
    pending.temporary = StagedFile::Write(entry.file, QByteArrayView(bytes, length));
    return !pending.temporary.isEmpty();
}

// Moves a file under another name; the name's old file, if any, is replaced.
bool renameOver(const QString &from, const QString &to)
{
    return StagedFile::Commit(from, to);
}

// Moves every temporary file into place, keeping each previous file as a
// backup until all succeeded. On a failure the files already moved are
// taken back out and the backups restored.
bool commitSet(std::vector<SPendingFile> &pending)
{
    bool ok = true;
    for (SPendingFile &file : pending) {
        if (QFileInfo::exists(file.target)) {
            file.backup = reserveName(file.target, ".XXXXXX.old");
            if (file.backup.isEmpty() || !renameOver(file.target, file.backup)) {
                if (!file.backup.isEmpty())
                    QFile::remove(file.backup);
                file.backup.clear();
                ok = false;
                break;
            }
        }
        if (faultInjected(EBufferFileStep::eCOMMIT, file.target) || !StagedFile::Commit(file.temporary, file.target)) {
            if (!file.backup.isEmpty() && renameOver(file.backup, file.target))
                file.backup.clear();
            ok = false;
            break;
        }
        file.temporary.clear();
        file.committed = true;
    }

    if (!ok) {
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            if (!it->committed)
                continue;
            if (it->backup.isEmpty())
                QFile::remove(it->target);
            else if (renameOver(it->backup, it->target))
                it->backup.clear();
        }
    }
    for (SPendingFile &file : pending) {
        if (!file.backup.isEmpty() && ok)
            QFile::remove(file.backup);
    }
    return ok;
}

// Inflates the zlib stream held in packed into exactly data.size() bytes.
// False when the stream is damaged, ends before data is full, would give
// more than that, or is followed by other bytes.
bool inflateExactly(const QByteArray &packed, QByteArray &data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib counts in uInt: both sides are handed over in pieces that fit.
    constexpr std::uint64_t kPiece = std::numeric_limits<uInt>::max();
    const Bytef *in = reinterpret_cast<const Bytef *>(packed.constData());
    std::uint64_t inLeft = static_cast<std::uint64_t>(packed.size());
    Bytef *out = reinterpret_cast<Bytef *>(data.data());
    std::uint64_t outLeft = static_cast<std::uint64_t>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0 && inLeft > 0) {
            const auto piece = static_cast<uInt>(std::min(inLeft, kPiece));
            stream.next_in = const_cast<Bytef *>(in);
            stream.avail_in = piece;
            in += piece;
            inLeft -= piece;
        }
        if (stream.avail_out == 0 && outLeft > 0) {
            const auto piece = static_cast<uInt>(std::min(outLeft, kPiece));
            stream.next_out = out;
            stream.avail_out = piece;
            out += piece;
            outLeft -= piece;
        }
        // Without room or input left, inflate answers Z_BUF_ERROR.
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const bool exact = result == Z_STREAM_END && stream.avail_out == 0 && outLeft == 0 && stream.avail_in == 0 &&
                       inLeft == 0;
    inflateEnd(&stream);
    return exact;
}

// The length prefix of Qt's compressed form: four bytes, most significant
// first.
bool readDeclaredLength(QFile &file, std::uint64_t &declared)
{
    unsigned char prefix[4];
    if (file.read(reinterpret_cast<char *>(prefix), 4) != 4)
        return false;
    declared = (std::uint64_t(prefix[0]) << 24) | (std::uint64_t(prefix[1]) << 16) | (std::uint64_t(prefix[2]) << 8) |
               std::uint64_t(prefix[3]);
    return true;
}

// The raw form: exactly length bytes.
bool readRaw(QFile &file, qint64 size, qint64 length, QByteArray &data)
{
    if (size != length)
        return false;
    data.resize(length);
    return file.read(data.data(), length) == length;
}

// Qt's compressed form of exactly length bytes.
bool readCompressed(QFile &file, qint64 size, qint64 length, QByteArray &data)
{
    // Everything is checked before anything is inflated: the length prefix
    // must name exactly the buffer's size, and the stream can be no longer
    // than what deflate makes of that many bytes. The stream is then inflated
    // into the buffer's size and no further, so a small file cannot make the
    // load produce more than the buffer holds.
    const std::uint64_t expected = static_cast<std::uint64_t>(length);
    if (size <= 4 || static_cast<std::uint64_t>(size) > compressedBound(expected) + 4)
        return false;
    std::uint64_t declared = 0;
    if (!readDeclaredLength(file, declared))
        return false;
    if (declared != expected)
        return false;
    const QByteArray packed = file.read(size - 4);
    if (packed.size() != size - 4)
        return false;
    data.resize(length);
    return inflateExactly(packed, data);
}

// Inflates the rest of file, a zlib stream of size bytes, without keeping
// what it gives: true when it gives exactly length bytes and nothing follows
// the stream. Input and output go through small pieces of memory.
bool inflatesExactly(QFile &file, qint64 size, qint64 length)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    constexpr qint64 kPiece = 1 << 20;
    std::vector<Bytef> in(static_cast<std::size_t>(kPiece)), out(static_cast<std::size_t>(kPiece));
    qint64 inLeft = size, given = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0 && inLeft > 0) {
            const qint64 piece = std::min(inLeft, kPiece);
            if (file.read(reinterpret_cast<char *>(in.data()), piece) != piece)
                break;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(piece);
            inLeft -= piece;
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(kPiece);
        result = inflate(&stream, Z_NO_FLUSH);
        given += kPiece - static_cast<qint64>(stream.avail_out);
        // Without input left, inflate answers Z_BUF_ERROR: the stream ended early.
        if (given > length)
            break;
    }
    const bool exact = result == Z_STREAM_END && given == length && stream.avail_in == 0 && inLeft == 0;
    inflateEnd(&stream);
    return exact;
}

// Reads and checks one buffer file into data. False when the file is
// missing, unreadable or does not hold exactly entry.length bytes (for a
// compressed file: after inflating, with nothing after the stream).
// Buffer files come with projects from elsewhere: a named pipe or device in
// a buffer file's place is never opened (opening a pipe waits for a writer).
bool IsBufferFileCandidate(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool readFile(const SEntry &entry, bool compressed, QByteArray &data)
{
    if (!IsBufferFileCandidate(entry.file))
        return false;
    QFile file(entry.file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    return compressed ? readCompressed(file, size, entry.length, data) : readRaw(file, size, entry.length, data);
}

} // namespace

BufferFileFault SetBufferFileFault(BufferFileFault fail)
{
    return s_bufferFileFault.exchange(fail);
}

void CImageBufferIOBase::ClrIOBuffer()
{
    m_Files.clear();
    m_Buffers.clear();
    m_Widths.clear();
    m_Heights.clear();
    m_BytesPerPixel.clear();
}

void CImageBufferIOBase::AddIOBuffer(const QString &file, unsigned char *buffer, int width, int height,
                                     int bytesPerPixel)
{
    m_Files.append(file);
    m_Buffers.append(buffer);
    m_Widths.append(width);
    m_Heights.append(height);
    m_BytesPerPixel.append(bytesPerPixel);
}

void CImageBufferIOBase::tSaveIOBuffer() const
{
    m_strFailedFile.clear();
    const std::vector<SEntry> entries = collectEntries(m_Files, m_Buffers, m_Widths, m_Heights, m_BytesPerPixel);
    const bool compressed = MP_UI_GetBufferCompressionMode() != 0;
    const int level = MP_UI_GetCompressionLevel();

    std::vector<SPendingFile> pending(entries.size());
    std::vector<char> written(entries.size(), 0);
    // Side by side, every file's compressed copy is alive at once.
    const std::size_t maximumJobs = CLowMemoryWritesScope::Active() ? 1 : 32;
    runJobs(entries.size(), [&](std::size_t i) {
        pending[i].target = entries[i].file;
        try {
            // One buffer alone is deflated in pieces side by side; several
            // are written side by side already.
            written[i] =
                writeTemporary(entries[i], compressed, level, pending[i], entries.size() == 1 ? EngineThreads() : 1)
                    ? 1
                    : 0;
        } catch (const std::bad_alloc &) {
            written[i] = 0;
        }
    }, maximumJobs);

    const bool allWritten = std::all_of(written.begin(), written.end(), [](char ok) { return ok != 0; });
    const bool ok = allWritten && commitSet(pending);
    for (const SPendingFile &file : pending) {
        if (!file.temporary.isEmpty())
            QFile::remove(file.temporary);
    }
    if (!ok) {
        const auto failed = std::find(written.begin(), written.end(), char{0});
        m_strFailedFile = failed != written.end() ? entries[static_cast<std::size_t>(failed - written.begin())].file
                                                  : (entries.empty() ? QString() : entries.front().file);
        throw CExceptionIOFailure();
    }
}

void CImageBufferIOBase::tLoadIOBuffer() const
{
    m_strFailedFile.clear();
    const std::vector<SEntry> entries = collectEntries(m_Files, m_Buffers, m_Widths, m_Heights, m_BytesPerPixel);
    const bool compressed = MP_UI_GetBufferCompressionMode() != 0;

    std::vector<QByteArray> contents(entries.size());
    std::vector<char> loaded(entries.size(), 0);
    runJobs(entries.size(), [&](std::size_t i) {
        try {
            loaded[i] = readFile(entries[i], compressed, contents[i]) ? 1 : 0;
        } catch (const std::bad_alloc &) {
            loaded[i] = 0;
        }
        // What failed is dropped at once; the good files wait for the rest.
        if (loaded[i] == 0)
            contents[i] = QByteArray();
    });
    if (const auto failed = std::find(loaded.begin(), loaded.end(), char{0}); failed != loaded.end()) {
        m_strFailedFile = entries[static_cast<std::size_t>(failed - loaded.begin())].file;
        throw CExceptionIOFailure();
    }

    for (std::size_t i = 0; i < entries.size(); ++i)
        std::memcpy(entries[i].buffer, contents[i].constData(), static_cast<std::size_t>(entries[i].length));
}

// ---------------------------------------------------------------------------
// Single buffer files

CLowMemoryWritesScope::CLowMemoryWritesScope() { ++s_lowMemoryWriteScopes; }

CLowMemoryWritesScope::~CLowMemoryWritesScope() { --s_lowMemoryWriteScopes; }

bool CLowMemoryWritesScope::Active() { return s_lowMemoryWriteScopes.load() > 0; }

bool WriteBufferFile(const QString &path, const unsigned char *data, qint64 length)
{
    if (data == nullptr || length < 1 || path.isEmpty())
        return false;
    const bool compressed = MP_UI_GetBufferCompressionMode() != 0 && !CLowMemoryWritesScope::Active();
    if (compressed && static_cast<std::uint64_t>(length) > kMaxCompressedLength)
        return false;
    // The writer only reads the bytes.
    const SEntry entry{path, const_cast<unsigned char *>(data), length};
    std::vector<SPendingFile> pending(1);
    pending[0].target = path;
    bool ok = false;
    try {
        ok = writeTemporary(entry, compressed, MP_UI_GetCompressionLevel(), pending[0], EngineThreads()) &&
             commitSet(pending);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!pending[0].temporary.isEmpty())
        QFile::remove(pending[0].temporary);
    return ok;
}

bool ReadBufferFile(const QString &path, unsigned char *data, qint64 length, EBufferFileForm *form)
{
    if (data == nullptr || length < 1 || !IsBufferFileCandidate(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    QByteArray content;
    EBufferFileForm read = EBufferFileForm::eCOMPRESSED;
    try {
        if (!readCompressed(file, size, length, content)) {
            content = QByteArray();
            read = EBufferFileForm::eRAW;
            if (!file.seek(0) || !readRaw(file, size, length, content))
                return false;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::memcpy(data, content.constData(), static_cast<std::size_t>(length));
    if (form)
        *form = read;
    return true;
}

bool VerifyBufferFile(const QString &path, qint64 length)
{
    if (length < 1 || !IsBufferFileCandidate(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The reader tries the compressed form first and falls back to the raw
    // form when the file has exactly the buffer's size.
    std::uint64_t declared = 0;
    if (size > 4 && static_cast<std::uint64_t>(size) <= compressedBound(static_cast<std::uint64_t>(length)) + 4 &&
        readDeclaredLength(file, declared) && declared == static_cast<std::uint64_t>(length)) {
        try {
            if (inflatesExactly(file, size - 4, length))
                return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    return size == length;
}

EBufferFileForm ProbeBufferFile(const QString &path, qint64 length)
{
    if (length < 1 || !IsBufferFileCandidate(path))
        return EBufferFileForm::eNONE;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return EBufferFileForm::eNONE;
    const qint64 size = file.size();
    const bool raw = size == length;
    std::uint64_t declared = 0;
    const bool compressed = size > 4 &&
                            static_cast<std::uint64_t>(size) <= compressedBound(static_cast<std::uint64_t>(length)) + 4 &&
                            readDeclaredLength(file, declared) && declared == static_cast<std::uint64_t>(length);
    if (raw && compressed)
        return EBufferFileForm::eEITHER;
    if (raw)
        return EBufferFileForm::eRAW;
    return compressed ? EBufferFileForm::eCOMPRESSED : EBufferFileForm::eNONE;
}

} // namespace Helper
