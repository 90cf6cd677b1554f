#include "model/imagefile/pngdeflate.h"

#include "engine/core/kernelthreads.h"
#include "engine/core/stagedfile.h"

#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr size_t kPieceBytes = kPngPieceBytes;
// Largest IDAT chunk written (a PNG chunk may hold up to 2^31 - 1 bytes).
constexpr size_t kChunkBytes = size_t(1) << 24;

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Get32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void Put32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Bytes of the filtered rows (one filter byte a row) of a picture that is
// not interlaced, of 8 or 16 bits per sample, grey, RGB or with alpha; 0
// for anything else.
size_t FilteredBytes(const unsigned char *ihdr)
{
    const uint64_t width = Get32(ihdr), height = Get32(ihdr + 4);
    const int depth = ihdr[8], colour = ihdr[9], interlace = ihdr[12];
    int samples = 0;
    switch (colour) {
    case 0: samples = 1; break;
    case 2: samples = 3; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: return 0;
    }
    if ((depth != 8 && depth != 16) || interlace != 0 || width == 0 || height == 0)
        return 0;
    const uint64_t bytes = height * (1 + width * uint64_t(samples) * uint64_t(depth / 8));
    return bytes > (uint64_t(1) << 40) ? 0 : size_t(bytes);
}

struct SPiece
{
    std::vector<unsigned char> out;
    uLong adler = 1;
    bool done = false;
};

struct SDeflateJob
{
    const unsigned char *data;
    size_t size;
    int level;
    std::vector<SPiece> *pieces;
};

// Deflates the pieces of the task's range, each on its own: the last with
// the stream's end, every other ending on a byte boundary (sync flush).
void DeflatePiecesTask(TaskFuncParams params)
{
    auto *job = static_cast<SDeflateJob *>(params.block);
    const int count = int(job->pieces->size());
    for (int i = params.First(); i < params.End() && i < count; ++i) {
        SPiece &piece = (*job->pieces)[size_t(i)];
        const size_t first = size_t(i) * kPieceBytes;
        const size_t bytes = std::min(kPieceBytes, job->size - first);
        const bool last = i == count - 1;
        z_stream z{};
        // As libpng deflates filtered rows: a 32 KiB window, memory level 8,
        // the filtered strategy.
        if (deflateInit2(&z, job->level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
            continue;
        piece.out.resize(deflateBound(&z, uLong(bytes)) + 16);
        z.next_in = const_cast<Bytef *>(job->data + first);
        z.avail_in = uInt(bytes);
        z.next_out = piece.out.data();
        z.avail_out = uInt(piece.out.size());
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
        piece.out.resize(z.total_out);
        deflateEnd(&z);
        piece.adler = adler32(1, job->data + first, uInt(bytes));
        piece.done = ok;
    }
}

// What FreeImage writes, taken apart as it comes: the chunks before and
// after the picture data are kept as they are, the stored zlib stream of the
// IDAT chunks is inflated back to the filtered rows, and each piece of rows
// is queued for deflating as soon as it is complete, while libpng still
// filters the rows after it.
class CPngStream
{
public:
    explicit CPngStream(int level) : m_iLevel(level) {}
    ~CPngStream()
    {
        // The queued pieces read the rows: they end before the rows go.
        C_WaitTasks();
        if (m_bInflating)
            inflateEnd(&m_Inflate);
    }
    CPngStream(const CPngStream &) = delete;
    CPngStream &operator=(const CPngStream &) = delete;

    bool Write(const unsigned char *data, size_t size)
    {
        while (m_bOk && size > 0) {
            if (m_State == EState::eData) {
                const size_t n = std::min(size, m_uLeft);
                Data(data, n);
                data += n;
                size -= n;
                m_uLeft -= n;
                if (m_uLeft == 0) {
                    m_State = EState::eCrc;
                    m_uLeft = 4;
                }
                continue;
            }
            // Signature, chunk head and checksum: gathered byte by byte.
            m_Field.push_back(*data++);
            --size;
            Raw(&m_Field.back(), 1);
            if (m_Field.size() < m_uLeft)
                continue;
            Field();
            m_Field.clear();
        }
        return m_bOk;
    }

    // True when the whole file came and every piece was deflated.
    bool Complete()
    {
        C_WaitTasks();
        if (!m_bOk || m_State != EState::eEnd || !m_bStreamEnd || m_Inflate.total_out != m_uFiltered
            || m_uQueued != m_Pieces.size())
            return false;
        for (const SPiece &p : m_Pieces)
            if (!p.done) // out of memory, or a task that did not run (cancel)
                return false;
        return true;
    }

    // False when the file failed; error then holds the system's reason.
    bool WriteFile(const QString &path, QString *error) const;

private:
    enum class EState
    {
        eSignature,
        eHead,
        eData,
        eCrc,
        eEnd,
    };

    // Bytes outside the picture data go to the part before or after it.
    void Raw(const unsigned char *data, size_t size)
    {
        if (m_bInData)
            return;
        std::vector<unsigned char> &to = m_bDataSeen ? m_After : m_Before;
        to.insert(to.end(), data, data + size);
    }

    void Field()
    {
        switch (m_State) {
        case EState::eSignature:
            m_bOk = std::memcmp(m_Field.data(), kSignature, 8) == 0;
            m_State = EState::eHead;
            m_uLeft = 8;
            break;
        case EState::eHead: {
            const uint32_t size = Get32(m_Field.data());
            std::memcpy(m_Type, m_Field.data() + 4, 4);
            const bool data = std::memcmp(m_Type, "IDAT", 4) == 0;
            const bool first = m_Before.size() == 16;
            if (size > 0x7FFFFFFFu || (first && (std::memcmp(m_Type, "IHDR", 4) != 0 || size != 13))
                || (data && (m_bDataEnded || !m_bInflating))) {
                m_bOk = false;
                return;
            }
            if (data) {
                // The head was kept as raw bytes: the chunk is written anew.
                std::vector<unsigned char> &kept = m_bDataSeen ? m_After : m_Before;
                kept.resize(kept.size() - 8);
                m_bDataSeen = m_bInData = true;
            } else if (m_bDataSeen) {
                m_bDataEnded = true;
            }
            m_State = size > 0 ? EState::eData : EState::eCrc;
            m_uLeft = size > 0 ? size : 4;
            break;
        }
        case EState::eCrc:
            m_bInData = false;
            if (m_Before.size() == 8 + 12 + 13 && !m_bInflating && !Start())
                return;
            if (std::memcmp(m_Type, "IEND", 4) == 0)
                m_State = EState::eEnd;
            else {
                m_State = EState::eHead;
                m_uLeft = 8;
            }
            break;
        case EState::eData:
        case EState::eEnd:
            m_bOk = false; // bytes after IEND
            break;
        }
    }

    void Data(const unsigned char *data, size_t size)
    {
        if (!m_bInData) {
            Raw(data, size);
            return;
        }
        if (m_bStreamEnd) {
            m_bOk = size == 0;
            return;
        }
        m_Inflate.next_in = const_cast<Bytef *>(data);
        m_Inflate.avail_in = uInt(size);
        while (m_bOk && m_Inflate.avail_in > 0 && !m_bStreamEnd) {
            const int result = inflate(&m_Inflate, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                m_bStreamEnd = true;
            else if (result != Z_OK)
                m_bOk = false;
        }
        m_bOk = m_bOk && m_Inflate.avail_in == 0;
        Queue();
    }

    // The picture's size from IHDR (the first chunk, complete in m_Before).
    bool Start()
    {
        m_uFiltered = FilteredBytes(m_Before.data() + 16);
        if (m_uFiltered == 0) {
            m_bOk = false;
            return false;
        }
        try {
            m_Filtered.reset(new unsigned char[m_uFiltered]);
            m_Pieces.resize((m_uFiltered + kPieceBytes - 1) / kPieceBytes);
        } catch (const std::bad_alloc &) {
            m_bOk = false;
            return false;
        }
        m_Job = SDeflateJob{m_Filtered.get(), m_uFiltered, m_iLevel, &m_Pieces};
        m_Inflate = z_stream{};
        m_Inflate.next_out = m_Filtered.get();
        m_Inflate.avail_out = uInt(std::min<size_t>(m_uFiltered, 0xFFFFFFFFu));
        m_bInflating = inflateInit(&m_Inflate) == Z_OK;
        m_bOk = m_bInflating && m_uFiltered <= 0xFFFFFFFFu;
        return m_bOk;
    }

    // Queues the pieces the rows inflated so far complete.
    void Queue()
    {
        const size_t have = m_Inflate.total_out;
        while (m_uQueued < m_Pieces.size()
               && (have >= (m_uQueued + 1) * kPieceBytes || (m_bStreamEnd && have == m_uFiltered))) {
            TaskFuncParams params{};
            params.block = &m_Job;
            params.SetRange(int(m_uQueued), int(m_uQueued) + 1);
            C_AddTask(DeflatePiecesTask, params);
            ++m_uQueued;
        }
    }

    int m_iLevel;
    EState m_State = EState::eSignature;
    size_t m_uLeft = 8;
    std::vector<unsigned char> m_Field;
    char m_Type[4] = {};
    bool m_bOk = true;
    bool m_bInData = false;
    bool m_bDataSeen = false;
    bool m_bDataEnded = false;
    std::vector<unsigned char> m_Before; // the signature and the chunks before the picture data
    std::vector<unsigned char> m_After;  // the chunks after it
    size_t m_uFiltered = 0;
    std::unique_ptr<unsigned char[]> m_Filtered;
    z_stream m_Inflate{};
    bool m_bInflating = false;
    bool m_bStreamEnd = false;
    std::vector<SPiece> m_Pieces;
    SDeflateJob m_Job{};
    size_t m_uQueued = 0;
};

unsigned DLL_CALLCONV ReadNothing(void *, unsigned, unsigned, fi_handle) { return 0; }

unsigned DLL_CALLCONV WriteToStream(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto *stream = static_cast<CPngStream *>(handle);
    const size_t bytes = size_t(size) * size_t(count);
    return stream->Write(static_cast<const unsigned char *>(buffer), bytes) ? count : 0;
}

// The PNG writer writes front to back; a seek would mean a layout this
// stream cannot follow.
int DLL_CALLCONV SeekNowhere(fi_handle, long, int) { return -1; }
long DLL_CALLCONV TellNothing(fi_handle) { return -1; }

// The zlib header of a stream at the level (as zlib writes it).
void ZlibHeader(int level, unsigned char out[2])
{
    const unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flags << 6);
    header += 31 - header % 31;
    out[0] = static_cast<unsigned char>(header >> 8);
    out[1] = static_cast<unsigned char>(header);
}

// Writes one chunk of the given type and data, in parts.
bool WriteChunk(StagedFile::CFileSink &file, const char *type,
                const std::vector<std::pair<const unsigned char *, size_t>> &parts)
{
    size_t size = 0;
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    for (const auto &part : parts) {
        size += part.second;
        crc = crc32(crc, part.first, uInt(part.second));
    }
    unsigned char head[8], tail[4];
    Put32(head, uint32_t(size));
    std::memcpy(head + 4, type, 4);
    Put32(tail, uint32_t(crc));
    if (!file.Write(head, 8))
        return false;
    for (const auto &part : parts)
        if (!file.Write(part.first, qint64(part.second)))
            return false;
    return file.Write(tail, 4);
}


bool CPngStream::WriteFile(const QString &path, QString *error) const
{
    unsigned char header[2], checksum[4];
    ZlibHeader(m_iLevel, header);
    uLong adler = 1;
    for (size_t i = 0; i < m_Pieces.size(); ++i) {
        const size_t bytes = std::min(kPieceBytes, m_uFiltered - i * kPieceBytes);
        adler = adler32_combine(adler, m_Pieces[i].adler, z_off_t(bytes));
    }
    Put32(checksum, uint32_t(adler));

    StagedFile::CFileSink out(path);
    bool ok = out.Write(m_Before.data(), qint64(m_Before.size()));
    // The stream in IDAT chunks: the header with the first piece, then a
    // chunk per piece (split where one would exceed kChunkBytes), the
    // checksum with the last.
    for (size_t i = 0; ok && i < m_Pieces.size(); ++i) {
        const std::vector<unsigned char> &o = m_Pieces[i].out;
        size_t at = 0;
        do {
            const size_t bytes = std::min(kChunkBytes, o.size() - at);
            std::vector<std::pair<const unsigned char *, size_t>> parts;
            if (i == 0 && at == 0)
                parts.emplace_back(header, 2);
            parts.emplace_back(o.data() + at, bytes);
            if (i + 1 == m_Pieces.size() && at + bytes == o.size())
                parts.emplace_back(checksum, 4);
            ok = WriteChunk(out, "IDAT", parts);
            at += bytes;
        } while (ok && at < o.size());
    }
    ok = ok && out.Write(m_After.data(), qint64(m_After.size()));
    ok = out.Close(false) && ok;
    if (!ok && error)
        *error = out.Error();
    return ok;
}

} // namespace

bool SavePngWithParallelDeflate(FIBITMAP *bitmap, const QString &path, int flags, QString *writeError)
{
    if (writeError)
        writeError->clear();
    if (!bitmap || (flags & (PNG_Z_NO_COMPRESSION | PNG_INTERLACED)) != 0)
        return false;
    const int level = (flags & 0x0F) != 0 ? (flags & 0x0F) : 6;
    // The pieces run on the engine's pool while FreeImage writes.
    CEngineLocker lock;
    CPngStream stream(level);
    FreeImageIO io{ReadNothing, WriteToStream, SeekNowhere, TellNothing};
    const bool written = FreeImage_SaveToHandle(FIF_PNG, bitmap, &io, &stream, PNG_Z_NO_COMPRESSION) != 0;
    return written && stream.Complete() && stream.WriteFile(path, writeError);
}
