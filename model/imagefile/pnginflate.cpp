#include "model/imagefile/pnginflate.h"

#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskstages.h"
#include "model/imagefile/bitmaprows.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/pngdeflate.h"

#include <FreeImage.h>
#include <zlib.h>

#include <QtCore/QFile>

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The byte-aligned end of a sync flush: an empty stored block's lengths.
const unsigned char kSyncMarker[4] = {0x00, 0x00, 0xFF, 0xFF};
constexpr int kPixelBytes = 6; // 16-bit RGB

uint32_t Get32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct SChunk
{
    size_t data;     // offset of the chunk's data in the file
    uint32_t length; // bytes of data
    char type[4];
    bool Is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
};

// The ancillary chunks FreeImage's reader takes as metadata, or skips,
// without changing a pixel of a 16-bit RGB picture. Any other (a gamma, a
// transparent colour, significant bits) leaves the file to FreeImage.
bool LeavesPixelsAlone(const SChunk &c)
{
    for (const char *name : {"pHYs", "iCCP", "tEXt", "zTXt", "iTXt", "tIME", "bKGD"})
        if (c.Is(name))
            return true;
    return false;
}

struct SIdatCopy
{
    const unsigned char *file;
    const std::vector<SChunk> *chunks; // the IDAT chunks
    const std::vector<size_t> *at;     // where each one's data goes in the stream
    unsigned char *stream;
    std::vector<char> *crcOk;
};

// Copies the task's IDAT chunks into the stream, checking their CRCs.
void CopyIdatTask(TaskFuncParams params)
{
    auto *job = static_cast<SIdatCopy *>(params.block);
    const int count = int(job->chunks->size());
    for (int i = params.First(); i < params.End() && i < count; ++i) {
        const SChunk &c = (*job->chunks)[size_t(i)];
        const unsigned char *data = job->file + c.data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef *>(c.type), 4);
        crc = crc32(crc, data, uInt(c.length));
        (*job->crcOk)[size_t(i)] = crc == Get32(data + c.length);
        std::memcpy(job->stream + (*job->at)[size_t(i)], data, c.length);
    }
}

struct SPiece
{
    const unsigned char *in = nullptr;
    size_t inBytes = 0;
    unsigned char *out = nullptr;
    size_t outBytes = 0;
    bool last = false;
    uLong adler = 1;
    bool ok = false;
};

// Inflates the task's pieces: each fills its share of the filtered rows
// exactly, the last with the stream's end, every other with its input
// ending just after the sync flush.
void InflatePiecesTask(TaskFuncParams params)
{
    auto *pieces = static_cast<std::vector<SPiece> *>(params.block);
    const int count = int(pieces->size());
    for (int i = params.First(); i < params.End() && i < count; ++i) {
        SPiece &p = (*pieces)[size_t(i)];
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK)
            continue;
        z.next_in = const_cast<Bytef *>(p.in);
        z.avail_in = uInt(p.inBytes);
        z.next_out = p.out;
        z.avail_out = uInt(p.outBytes);
        int result = inflate(&z, p.last ? Z_FINISH : Z_SYNC_FLUSH);
        bool ok;
        if (p.last) {
            ok = result == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
        } else {
            // The empty stored block may still be waiting once the rows are
            // complete; it gives no byte more.
            unsigned char spare = 0;
            if ((result == Z_OK || result == Z_BUF_ERROR) && z.avail_out == 0 && z.avail_in > 0) {
                z.next_out = &spare;
                z.avail_out = 1;
                result = inflate(&z, Z_SYNC_FLUSH);
            }
            ok = (result == Z_OK || result == Z_BUF_ERROR) && z.avail_in == 0 && z.total_out == p.outBytes &&
                 (z.data_type & 64) == 0 && (z.data_type & 128) != 0;
        }
        inflateEnd(&z);
        if (ok)
            p.adler = adler32(1, p.out, uInt(p.outBytes));
        p.ok = ok;
    }
}

// A pixel's six bytes as 16-bit lanes, and back. The load reads two bytes
// past the pixel (the buffers have room for them), whose lanes are never
// stored.
inline __m128i LoadPixel(const unsigned char *p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), _mm_setzero_si128());
}

inline void StorePixel(unsigned char *p, __m128i lanes)
{
    const __m128i packed = _mm_packus_epi16(lanes, lanes);
    const uint32_t first = uint32_t(_mm_cvtsi128_si32(packed));
    const uint16_t last = uint16_t(_mm_extract_epi16(packed, 2));
    std::memcpy(p, &first, 4);
    std::memcpy(p + 4, &last, 2);
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The byte sums wrap as the filters define them: only the low byte of each
// lane is kept.
inline __m128i Low8(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0xFF)); }

// Undoes the row's filter in place (bytes bytes after the filter type
// byte), prior the row above, unfiltered (zeros above the first row). A
// pixel at a time, its six bytes side by side: each pixel's bytes depend on
// the pixel before.
bool UnfilterRow(unsigned char *row, const unsigned char *prior, size_t bytes)
{
    unsigned char *x = row + 1;
    const size_t pixels = bytes / kPixelBytes;
    __m128i a = _mm_setzero_si128(); // the pixel to the left, unfiltered
    switch (row[0]) {
    case 0:
        return true;
    case 1:
        for (size_t i = 0; i < pixels; ++i) {
            a = Low8(_mm_add_epi16(LoadPixel(x + i * kPixelBytes), a));
            StorePixel(x + i * kPixelBytes, a);
        }
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            x[i] = static_cast<unsigned char>(x[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < pixels; ++i) {
            const __m128i b = LoadPixel(prior + i * kPixelBytes);
            const __m128i average = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
            a = Low8(_mm_add_epi16(LoadPixel(x + i * kPixelBytes), average));
            StorePixel(x + i * kPixelBytes, a);
        }
        return true;
    case 4: {
        __m128i c = _mm_setzero_si128(); // the pixel above the left one
        for (size_t i = 0; i < pixels; ++i) {
            const __m128i b = LoadPixel(prior + i * kPixelBytes);
            // Paeth's predictor: of left, above and above-left the one
            // nearest to left + above - above-left, in that order on ties.
            const __m128i pa = Abs16(_mm_sub_epi16(b, c));
            const __m128i pb = Abs16(_mm_sub_epi16(a, c));
            const __m128i pc = Abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
            const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
            const __m128i nearest =
                Select(_mm_cmpeq_epi16(pa, smallest), a, Select(_mm_cmpeq_epi16(pb, smallest), b, c));
            a = Low8(_mm_add_epi16(LoadPixel(x + i * kPixelBytes), nearest));
            StorePixel(x + i * kPixelBytes, a);
            c = b;
        }
        return true;
    }
    default:
        return false;
    }
}

struct SRowsJob
{
    const unsigned char *filtered;
    size_t rowBytes; // with the filter byte
    int width, height;
    FIBITMAP *bitmap;
};

// The task's unfiltered rows (big-endian samples) into the bitmap's
// scanlines, bottom-up as FreeImage stores them.
void PlaceRowsTask(TaskFuncParams params)
{
    const auto *job = static_cast<const SRowsJob *>(params.block);
    const size_t samples = size_t(job->width) * 3;
    for (int y = params.First(); y < params.End(); ++y) {
        const unsigned char *src = job->filtered + size_t(y) * job->rowBytes + 1;
        auto *dst = reinterpret_cast<uint16_t *>(FreeImage_GetScanLine(job->bitmap, job->height - 1 - y));
        for (size_t i = 0; i < samples; ++i)
            dst[i] = uint16_t(src[2 * i] << 8 | src[2 * i + 1]);
    }
}

// True when the file's chunks up to the first IDAT chunk are ones this
// reader takes, and that chunk's data ends with a sync flush: the layout of
// the parallel save, told from a few bytes.
bool FirstIdatEndsAPiece(QFile &file, qint64 fileSize)
{
    for (qint64 at = 33; at + 12 <= fileSize;) {
        unsigned char head[8];
        if (!file.seek(at) || file.read(reinterpret_cast<char *>(head), 8) != 8)
            return false;
        SChunk c{size_t(at) + 8, Get32(head), {}};
        std::memcpy(c.type, head + 4, 4);
        if (c.length > 0x7FFFFFFFu || qint64(c.length) > fileSize - at - 12)
            return false;
        if (c.Is("IDAT")) {
            unsigned char tail[4];
            return c.length >= 6 && file.seek(at + 8 + qint64(c.length) - 4) &&
                   file.read(reinterpret_cast<char *>(tail), 4) == 4 && std::memcmp(tail, kSyncMarker, 4) == 0;
        }
        if (!LeavesPixelsAlone(c))
            return false;
        at += 12 + qint64(c.length);
    }
    return false;
}

// What FreeImage's reader gives the bitmap beside its pixels, from its read
// of the file without them.
void TakeMetadata(FIBITMAP *bitmap, FIBITMAP *header)
{
    FreeImage_CloneMetadata(bitmap, header);
    FreeImage_SetDotsPerMeterX(bitmap, FreeImage_GetDotsPerMeterX(header));
    FreeImage_SetDotsPerMeterY(bitmap, FreeImage_GetDotsPerMeterY(header));
    if (const FIICCPROFILE *icc = FreeImage_GetICCProfile(header); icc && icc->data && icc->size > 0) {
        if (FIICCPROFILE *copy = FreeImage_CreateICCProfile(bitmap, icc->data, icc->size))
            copy->flags = icc->flags;
    }
    RGBQUAD background;
    if (FreeImage_HasBackgroundColor(header) && FreeImage_GetBackgroundColor(header, &background))
        FreeImage_SetBackgroundColor(bitmap, &background);
}
} // namespace

FIBITMAP *LoadPngInPieces(const QString &path, const ImageReadProgress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 fileSize = file.size();
    if (fileSize < qint64(64))
        return nullptr;
    unsigned char head[33];
    if (file.read(reinterpret_cast<char *>(head), 33) != 33 || std::memcmp(head, kSignature, 8) != 0 ||
        Get32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return nullptr;
    const uint32_t width = Get32(head + 16), height = Get32(head + 20);
    if (width == 0 || height == 0 || int64_t(width) * int64_t(height) > kMaxImagePixels || head[24] != 16 ||
        head[25] != 2 || head[26] != 0 || head[27] != 0 || head[28] != 0)
        return nullptr;
    const size_t rowBytes = 1 + size_t(width) * kPixelBytes;
    if (size_t(height) > SIZE_MAX / rowBytes)
        return nullptr;
    const size_t filteredBytes = rowBytes * height;
    const size_t pieceCount = (filteredBytes + kPngPieceBytes - 1) / kPngPieceBytes;
    // A picture of one piece is FreeImage's: nothing to share out. Deflate
    // makes at most 1,032 bytes of 1: a file too short for its picture is
    // left to FreeImage's report before any memory is taken for the rows.
    if (pieceCount < 2 || filteredBytes / 1032 > size_t(fileSize))
        return nullptr;

    // The first piece fills the first IDAT chunk and ends it with its sync
    // flush: a file that does not show it is not read twice.
    if (!FirstIdatEndsAPiece(file, fileSize))
        return nullptr;

    // The whole file, read as FreeImage's reader would report it.
    MP_Buffer<unsigned char> bytes = MP_MallocArray<unsigned char>(size_t(fileSize));
    if (!bytes || !file.seek(0))
        return nullptr;
    const bool report = progress && fileSize >= kImageReadProgressMinimumBytes;
    int reported = 0;
    const auto share = [&](float value) {
        const int hundredths = int(value * 100.0f);
        if (report && hundredths > reported) {
            reported = hundredths;
            progress(float(hundredths) / 100.0f);
        }
    };
    constexpr qint64 kSlice = qint64(8) << 20;
    for (qint64 at = 0; at < fileSize;) {
        const qint64 n = std::min(kSlice, fileSize - at);
        if (file.read(reinterpret_cast<char *>(bytes.get()) + at, n) != n)
            return nullptr;
        at += n;
        share(0.3f * float(at) / float(fileSize));
    }
    file.close();

    // The chunks: IHDR first, the IDAT chunks in one run, IEND last.
    const unsigned char *data = bytes.get();
    const size_t size = size_t(fileSize);
    std::vector<SChunk> idat;
    bool ended = false, idatDone = false;
    for (size_t at = 8; !ended;) {
        if (size - at < 12)
            return nullptr;
        SChunk c{at + 8, Get32(data + at), {}};
        std::memcpy(c.type, data + at + 4, 4);
        if (c.length > 0x7FFFFFFFu || size - at - 12 < c.length)
            return nullptr;
        if (c.Is("IDAT")) {
            if (idatDone)
                return nullptr;
            idat.push_back(c);
        } else {
            idatDone = !idat.empty();
            if (c.Is("IEND"))
                ended = true;
            else if (!(at == 8 && c.Is("IHDR")) && (idatDone || !LeavesPixelsAlone(c)))
                return nullptr; // only the metadata chunks FreeImage reads before the pixels
            uLong crc = crc32(0, data + at + 4, 4);
            crc = crc32(crc, data + c.data, uInt(c.length));
            if (crc != Get32(data + c.data + c.length))
                return nullptr;
        }
        at = c.data + c.length + 4;
    }
    if (idat.empty())
        return nullptr;

    // The zlib stream, joined from the IDAT chunks; their CRCs checked.
    std::vector<size_t> streamAt(idat.size());
    size_t streamBytes = 0;
    for (size_t i = 0; i < idat.size(); ++i) {
        streamAt[i] = streamBytes;
        streamBytes += idat[i].length;
    }
    MP_Buffer<unsigned char> stream = MP_MallocArray<unsigned char>(std::max<size_t>(streamBytes, 1));
    // Room for the two bytes a pixel's load reads past the last pixel.
    MP_Buffer<unsigned char> filtered = MP_MallocArray<unsigned char>(filteredBytes + 8);
    if (!stream || !filtered || streamBytes < 6)
        return nullptr;
    CEngineLocker lock;
    {
        std::vector<char> crcOk(idat.size(), 0);
        SIdatCopy job{data, &idat, &streamAt, stream.get(), &crcOk};
        TaskFuncParams params{};
        params.block = &job;
        MP_RunTableStage(CopyIdatTask, params, int(idat.size()));
        if (std::find(crcOk.begin(), crcOk.end(), 0) != crcOk.end())
            return nullptr;
    }
    bytes.reset();
    const unsigned char *z = stream.get();
    // A deflate stream with a 32 KiB window at most and no preset dictionary.
    if ((z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || ((unsigned(z[0]) << 8) | z[1]) % 31 != 0 || (z[1] & 0x20) != 0)
        return nullptr;
    const unsigned char *deflated = z + 2;
    const size_t deflatedBytes = streamBytes - 6;
    const uint32_t checksum = Get32(z + streamBytes - 4);

    // The pieces end at the sync flushes: exactly one marker per piece
    // but the last.
    std::vector<SPiece> pieces(pieceCount);
    size_t start = 0, found = 0;
    for (size_t at = 0; at + 4 <= deflatedBytes;) {
        const void *hit = memmem(deflated + at, deflatedBytes - at, kSyncMarker, 4);
        if (!hit)
            break;
        const size_t end = size_t(static_cast<const unsigned char *>(hit) - deflated) + 4;
        if (found + 1 >= pieceCount)
            return nullptr; // a marker too many: not pieces of this size
        pieces[found].in = deflated + start;
        pieces[found].inBytes = end - start;
        ++found;
        start = end;
        at = end;
    }
    if (found + 1 != pieceCount)
        return nullptr;
    pieces[found].in = deflated + start;
    pieces[found].inBytes = deflatedBytes - start;
    for (size_t i = 0; i < pieceCount; ++i) {
        pieces[i].out = filtered.get() + i * kPngPieceBytes;
        pieces[i].outBytes = std::min(kPngPieceBytes, filteredBytes - i * kPngPieceBytes);
        pieces[i].last = i + 1 == pieceCount;
    }
    {
        TaskFuncParams params{};
        params.block = &pieces;
        MP_RunTableStage(InflatePiecesTask, params, int(pieceCount));
    }
    uLong adler = 1;
    for (const SPiece &p : pieces) {
        if (!p.ok)
            return nullptr;
        adler = adler32_combine(adler, p.adler, z_off_t(p.outBytes));
    }
    if (adler != checksum)
        return nullptr;
    stream.reset();
    share(0.8f);

    // The filters, row after row (each row's filter reads the row above).
    const std::vector<unsigned char> zeros(rowBytes + 8, 0);
    const unsigned char *prior = zeros.data();
    for (size_t y = 0; y < height; ++y) {
        unsigned char *row = filtered.get() + y * rowBytes;
        if (!UnfilterRow(row, prior, rowBytes - 1))
            return nullptr;
        prior = row + 1;
    }

    CBitmapHandle header(LoadFreeImageFile(FIF_PNG, path, FIF_LOAD_NOPIXELS, {}));
    if (!header || FreeImage_GetImageType(header.get()) != FIT_RGB16 || FreeImage_GetWidth(header.get()) != width ||
        FreeImage_GetHeight(header.get()) != height)
        return nullptr;
    CBitmapHandle bitmap(FreeImage_AllocateT(FIT_RGB16, int(width), int(height)));
    if (!bitmap)
        return nullptr;
    {
        SRowsJob job{filtered.get(), rowBytes, int(width), int(height), bitmap.get()};
        TaskFuncParams params{};
        params.block = &job;
        MP_RunRowStage(PlaceRowsTask, params, int(height));
    }
    TakeMetadata(bitmap.get(), header.get());
    share(1.0f);
    return bitmap.release();
}
