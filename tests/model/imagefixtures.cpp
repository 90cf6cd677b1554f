/*
 * Builds pictures and picture files for tests, and reads them back for comparison. Exif blocks are
 * laid out byte by byte in little-endian order, attached to FreeImage bitmaps as raw metadata and
 * saved with them; TIFF files are assembled directly. Most pictures start from one marked bitmap
 * whose colours tell where each pixel belongs, so turned or mirrored results can be recognised.
 * The reading side compares pixels, metadata and stored colour profiles. Offsets inside an Exif
 * block count from its TIFF header, six bytes after the start of the block.
 */
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include "model/imagefile/tiffdirectory.h"
#include "tests/support/dngwriter.h"
#include "tests/support/tiffwriter.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using TiffWriter::CTiffDirectory;
using TiffWriter::Put16;
using TiffWriter::Put32;

// Overwrites four existing bytes, lowest first; it is used to fill in offsets that were unknown
// when the directory was written.
void Set32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The value bytes of one tag.
QByteArray ValueBytes(const SExifTag &t, uint32_t &count)
{
    QByteArray v;
    switch (t.type) {
    case 2:
        // The count of a text includes its closing NUL, hence the extra byte taken from c_str().
        v = QByteArray(t.text.c_str(), static_cast<int>(t.text.size()) + 1);
        count = static_cast<uint32_t>(v.size());
        break;
    case 3:
        for (uint32_t x : t.values)
            Put16(v, static_cast<uint16_t>(x));
        count = static_cast<uint32_t>(t.values.size());
        break;
    case 5:
    case 10:
        // A rational is two 32-bit words, numerator then denominator, so {1, 250} gives eight
        // bytes but a count of 1.
        for (uint32_t x : t.values)
            Put32(v, x);
        count = static_cast<uint32_t>(t.values.size() / 2);
        break;
    default: // LONG
        for (uint32_t x : t.values)
            Put32(v, x);
        count = static_cast<uint32_t>(t.values.size());
        break;
    }
    return v;
}

// One directory at tiff offset 'at' (relative to the TIFF header), its
// out-of-line values right behind it. Returns the bytes; pointer entries to
// the sub-directories are patched by the caller through pointerSlots.
QByteArray Directory(std::vector<SExifTag> tags, uint32_t at, std::map<uint16_t, int> &pointerSlots)
{
    // TIFF wants directory entries in ascending tag order. The list is a copy, so the caller's
    // order is untouched.
    std::sort(tags.begin(), tags.end(), [](const SExifTag &a, const SExifTag &b) { return a.tag < b.tag; });
    QByteArray dir;
    QByteArray data;
    // Entry count, 12 bytes per entry and the next-directory offset come before the values: one
    // tag at offset 8 puts them at 8 + 2 + 12 + 4 = 26.
    const uint32_t dataStart = at + 2 + 12 * static_cast<uint32_t>(tags.size()) + 4;
    Put16(dir, static_cast<uint16_t>(tags.size()));
    for (const SExifTag &t : tags) {
        uint32_t count = 0;
        const QByteArray v = ValueBytes(t, count);
        Put16(dir, t.tag);
        Put16(dir, t.type);
        Put32(dir, count);
        // At this moment the directory ends just before the value field, so its size is that
        // field's position, counted from the start of the directory.
        if (t.tag == 0x8769 || t.tag == 0x8825)
            pointerSlots[t.tag] = dir.size();
        // Up to four bytes stand in the entry itself, left-aligned and zero-filled; longer values
        // are replaced by their offset.
        if (v.size() <= 4) {
            dir.append(v);
            dir.append(QByteArray(4 - v.size(), '\0'));
        } else {
            Put32(dir, dataStart + static_cast<uint32_t>(data.size()));
            data.append(v);
            // Padding keeps the next value on an even offset, as TIFF asks. It also keeps the
            // directory's total length even, so a directory appended behind it starts on an even
            // offset too.
            if (data.size() % 2)
                data.append('\0');
        }
    }
    Put32(dir, 0); // no next directory
    return dir + data;
}
} // namespace

// Lays out IFD0, then EXIF, then GPS, each directory followed by its own values. A directory
// number outside 0 to 2 is clamped to the nearest. IFD0 is written even when it has no entries;
// the other two only when they have some.
QByteArray MakeExifBlock(const std::vector<SExifTag> &tags)
{
    std::vector<SExifTag> ifd[3];
    for (const SExifTag &t : tags)
        ifd[std::clamp(t.ifd, 0, 2)].push_back(t);
    // Pointers from IFD0 to the EXIF and GPS directories, patched below.
    if (!ifd[1].empty())
        ifd[0].push_back({0, 0x8769, 4, {0}, {}});
    if (!ifd[2].empty())
        ifd[0].push_back({0, 0x8825, 4, {0}, {}});

    // The explicit length keeps the NUL, which a plain string conversion would cut off.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    std::map<uint16_t, int> ifd0Pointers;
    const int ifd0At = tiff.size();
    tiff.append(Directory(ifd[0], static_cast<uint32_t>(ifd0At), ifd0Pointers));
    std::map<uint16_t, int> unused;
    if (!ifd[1].empty()) {
        const uint32_t at = static_cast<uint32_t>(tiff.size());
        // The slot counts from the start of IFD0, so ifd0At is added to reach it. The offset
        // stored there counts from the TIFF header, which is still byte 0 because the "Exif"
        // prefix is only put in front at the end.
        Set32(tiff, ifd0At + ifd0Pointers[0x8769], at);
        tiff.append(Directory(ifd[1], at, unused));
    }
    if (!ifd[2].empty()) {
        const uint32_t at = static_cast<uint32_t>(tiff.size());
        Set32(tiff, ifd0At + ifd0Pointers[0x8825], at);
        tiff.append(Directory(ifd[2], at, unused));
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Stores the block under FreeImage's raw Exif model, from which its JPEG writer takes it. Type,
// length and count have to be set before the value, since FreeImage uses them to copy it. The
// bitmap gets its own copy of the tag, so the one made here is deleted on success and failure
// alike.
bool AttachExifBlock(FIBITMAP *bitmap, const QByteArray &block)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return false;
    const bool ok = FreeImage_SetTagKey(tag, "ExifRaw") && FreeImage_SetTagID(tag, 0) &&
                    FreeImage_SetTagType(tag, FIDT_BYTE) &&
                    FreeImage_SetTagLength(tag, static_cast<DWORD>(block.size())) &&
                    FreeImage_SetTagCount(tag, static_cast<DWORD>(block.size())) &&
                    FreeImage_SetTagValue(tag, block.constData()) &&
                    FreeImage_SetMetadata(FIMD_EXIF_RAW, bitmap, FreeImage_GetTagKey(tag), tag);
    FreeImage_DeleteTag(tag);
    return ok;
}

// One SHORT entry in IFD0, 32 bytes in all: 6 for the prefix, 8 for the TIFF header and 18 for the
// directory.
QByteArray MakeOrientationExif(int orientation)
{
    return MakeExifBlock({{0, 0x0112, 3, {static_cast<uint32_t>(orientation)}, {}}});
}

// Red grows from left to right and green from top to bottom, with a white 4 x 4 block at the top
// left. The caller owns the bitmap and has to unload it; null means the allocation failed.
FIBITMAP *MakeMarkedBitmap(int width, int height)
{
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Scan line 0 is the bottom row of the picture.
        BYTE *line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            BYTE *p = line + 3 * x;
            const bool corner = x < 4 && y < 4;
            // The divisor of at least 1 covers pictures one pixel wide or high. At width 16,
            // column 5 gets 255 * 5 / 15 = 85.
            p[FI_RGBA_RED] = corner ? 255 : static_cast<BYTE>(255 * x / std::max(1, width - 1));
            p[FI_RGBA_GREEN] = corner ? 255 : static_cast<BYTE>(255 * y / std::max(1, height - 1));
            p[FI_RGBA_BLUE] = corner ? 255 : 0;
        }
    }
    return bitmap;
}

void SBitmapDeleter::operator()(FIBITMAP *bitmap) const
{
    if (bitmap)
        FreeImage_Unload(bitmap);
}

// Gives a bitmap that knows its size but has no pixels, so huge dimensions cost no pixel memory.
// It is loaded from a bare 54-byte BMP header, 14 bytes of file header and 40 of info header. The
// result is null if FreeImage refuses the header, and its scan lines must not be used.
BitmapPtr MakeHeaderOnlyBitmap(int width, int height)
{
    std::vector<BYTE> bmp(54, 0);
    const auto put = [&bmp](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54, 4);  // file size: the pixels are missing
    put(10, 54, 4); // pixel offset
    put(14, 40, 4); // info header size
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);  // planes
    put(28, 24, 2); // bits per pixel
    // FreeImage reads straight from bmp without copying it, so the vector has to outlive the
    // memory handle.
    FIMEMORY *memory = FreeImage_OpenMemory(bmp.data(), static_cast<DWORD>(bmp.size()));
    BitmapPtr bitmap(FreeImage_LoadFromMemory(FIF_BMP, memory, FIF_LOAD_NOPIXELS));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

bool WritePicture(const QString &path, int format, int type, int width, int height, int flags)
{
    BitmapPtr marked(MakeMarkedBitmap(width, height));
    BitmapPtr converted(type == FIT_BITMAP ? FreeImage_Clone(marked.get())
                                           : FreeImage_ConvertToType(marked.get(), static_cast<FREE_IMAGE_TYPE>(type)));
    // A conversion FreeImage can't do gives null, and then no file is written.
    return converted && SaveFixture(converted.get(), format, path, flags);
}

CFixtureFolder::CFixtureFolder() = default;

QString CFixtureFolder::Path(const QString &name) const { return m_dir.filePath(name); }

// Replaces an existing file; the folder must already exist. A short write counts as failure.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// --- special files ---

bool MakeNamedPipe(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// Runs work on a thread of its own and returns whether it ended within ten seconds. If it didn't,
// the pipe's readers are released until it does, so that the thread can be joined and a failing
// test doesn't hang.
bool EndsWithoutWaitingOnPipe(const QString &fifo, const std::function<void()> &work)
{
    using namespace std::chrono_literals;
    std::packaged_task<void()> task(work);
    // The future has to be fetched before the task is moved into the thread.
    std::future<void> ended = task.get_future();
    std::thread runner(std::move(task));
    const bool onItsOwn = ended.wait_for(10s) == std::future_status::ready;
    const QByteArray name = QFile::encodeName(fifo);
    // Repeated because work may open the pipe again, or not have reached it yet. A reader blocked
    // in open() gets its writer, and the close that follows lets its read see the end of the file.
    while (ended.wait_for(50ms) != std::future_status::ready) {
        // Succeeds only while a reader has the pipe open, and wakes it.
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    runner.join();
    return onItsOwn;
}

// --- loader fixtures ---

bool SaveFixture(FIBITMAP *bitmap, int format, const QString &path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    return bitmap && FreeImage_Save(static_cast<FREE_IMAGE_FORMAT>(format), bitmap, name.constData(), flags);
}

BitmapPtr LoadBitmap(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The format comes from the file's leading bytes, not its name, so a wrong extension doesn't
    // matter, but a format without a signature gives null.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
    return format == FIF_UNKNOWN ? BitmapPtr() : BitmapPtr(FreeImage_Load(format, name.constData(), 0));
}

// Sets the decoded Orientation entry, unlike AttachExifBlock, which supplies a whole raw block.
// FreeImage copies the value, so the address of a local is enough.
bool SetOrientationTag(FIBITMAP *bitmap, int orientation)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return false;
    const WORD value = static_cast<WORD>(orientation);
    const bool ok = FreeImage_SetTagKey(tag, "Orientation") && FreeImage_SetTagID(tag, 0x0112) &&
                    FreeImage_SetTagType(tag, FIDT_SHORT) && FreeImage_SetTagCount(tag, 1) &&
                    FreeImage_SetTagLength(tag, sizeof(WORD)) && FreeImage_SetTagValue(tag, &value) &&
                    FreeImage_SetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", tag);
    FreeImage_DeleteTag(tag);
    return ok;
}

// Returns 0 for a missing tag or one that is not a SHORT; real orientations run from 1 to 8, so 0
// can't be mistaken for one. The tag still belongs to the bitmap and is not deleted.
int OrientationTag(FIBITMAP *bitmap)
{
    FITAG *tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) || !tag ||
        FreeImage_GetTagType(tag) != FIDT_SHORT)
        return 0;
    return *static_cast<const WORD *>(FreeImage_GetTagValue(tag));
}

// FreeImage counts rows from the bottom, so y = 0 in a picture 12 high is its row 11. If the pixel
// can't be read, the colour stays black.
SRgb PixelFromTop(FIBITMAP *bitmap, int x, int y)
{
    RGBQUAD c{};
    FreeImage_GetPixelColor(bitmap, static_cast<unsigned>(x), FreeImage_GetHeight(bitmap) - 1 - static_cast<unsigned>(y),
                            &c);
    return {c.rgbRed, c.rgbGreen, c.rgbBlue};
}

// The pixels are saved unturned; only the Exif block names the orientation.
bool WriteOrientedJpeg(const QString &path, int width, int height, int orientation)
{
    FIBITMAP *bitmap = MakeMarkedBitmap(width, height);
    const bool ok = bitmap && AttachExifBlock(bitmap, MakeOrientationExif(orientation)) &&
                    SaveFixture(bitmap, FIF_JPEG, path, JPEG_QUALITYSUPERB);
    FreeImage_Unload(bitmap);
    return ok;
}

QByteArray MakeMinimalDng(int rawWidth, int rawHeight, int thumbWidth, int thumbHeight, int thumbGrey)
{
    SDngFile dng;
    dng.width = rawWidth;
    dng.height = rawHeight;
    dng.preview = SDngFile::EPreview::eRgb;
    dng.previewWidth = thumbWidth;
    dng.previewHeight = thumbHeight;
    // Cut to the low eight bits, so 300 would become 44.
    const auto grey = static_cast<uint8_t>(thumbGrey);
    dng.previewColour = {grey, grey, grey};
    return MakeDng(dng);
}

// Expects a 24-bit bitmap and writes header, directory and one uncompressed RGB strip, in that
// order. A privateTag of 0 leaves the extra text entry out.
QByteArray MakeOrientedTiff(FIBITMAP *bitmap, int orientation, uint16_t privateTag)
{
    const auto w = FreeImage_GetWidth(bitmap), h = FreeImage_GetHeight(bitmap);
    CTiffDirectory dir;
    dir.Long(256, {w});
    dir.Long(257, {h});
    dir.Short(258, {8, 8, 8});
    dir.Short(259, {1});
    dir.Short(262, {2});
    // A placeholder, because the strip's position depends on the size of the finished directory.
    dir.Long(273, {0});
    dir.Short(274, {static_cast<uint32_t>(orientation)});
    dir.Short(277, {3});
    dir.Long(278, {h});
    dir.Long(279, {w * h * 3});
    dir.Short(284, {1});
    if (privateTag != 0)
        dir.Text(privateTag, "Acutix");
    // Taken after the last entry is added, since every entry, the private one included, pushes the
    // pixels further back.
    const uint32_t dataAt = 8 + static_cast<uint32_t>(dir.Size());
    dir.SetLong(273, dataAt);
    QByteArray file("II*\0", 4);
    Put32(file, 8);
    file.append(dir.Serialise(8));
    // Copied pixel by pixel from the top: FreeImage stores rows bottom-up, pads them to four bytes
    // and may order the channels as BGR, while the strip is packed RGB of exactly w * h * 3 bytes.
    for (unsigned y = 0; y < h; ++y) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(h - 1 - y));
        for (unsigned x = 0; x < w; ++x) {
            file.append(static_cast<char>(line[3 * x + FI_RGBA_RED]));
            file.append(static_cast<char>(line[3 * x + FI_RGBA_GREEN]));
            file.append(static_cast<char>(line[3 * x + FI_RGBA_BLUE]));
        }
    }
    return file;
}

// --- camera masters ------------------------------------------------------------

QByteArray MakeStaleThumbnailJpeg()
{
    // The comment text is a marker that can be searched for in a file's bytes, to see whether this
    // thumbnail is still there.
    BitmapPtr small(MakeMarkedBitmap(16, 12));
    const char text[] = "STALE-CAMERA-THUMBNAIL";
    FITAG *comment = FreeImage_CreateTag();
    FreeImage_SetTagKey(comment, "Comment");
    FreeImage_SetTagType(comment, FIDT_ASCII);
    FreeImage_SetTagLength(comment, sizeof text);
    FreeImage_SetTagCount(comment, sizeof text);
    FreeImage_SetTagValue(comment, text);
    FreeImage_SetMetadata(FIMD_COMMENTS, small.get(), "Comment", comment);
    FreeImage_DeleteTag(comment);
    FIMEMORY *memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_JPEG, small.get(), memory, 90);
    BYTE *data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The acquired pointer belongs to the memory stream, so the bytes are copied before it is
    // closed.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    FreeImage_CloseMemory(memory);
    return bytes;
}

// Adds a thumbnail directory and the picture behind an existing block and links it from IFD0's
// next-directory field. The block must start with the six-byte prefix and be little-endian, as
// MakeExifBlock makes it.
void AppendExifThumbnail(QByteArray &block, const QByteArray &picture)
{
    const int tiff = 6; // after "Exif\0\0"
    const auto *d = reinterpret_cast<const uchar *>(block.constData()) + tiff;
    const uint32_t ifd0 = d[4] | d[5] << 8 | d[6] << 16 | uint32_t(d[7]) << 24;
    const int count = d[ifd0] | d[ifd0 + 1] << 8;
    // With IFD0 at 8 and two entries this is 6 + 8 + 2 + 24 = 40. It is worked out before the
    // block grows, because appending may move the bytes d points to.
    const int nextAt = tiff + static_cast<int>(ifd0) + 2 + 12 * count;
    if (block.size() % 2)
        block.append('\0');
    const uint32_t ifd1 = static_cast<uint32_t>(block.size() - tiff);
    QByteArray directory;
    Put16(directory, 2);
    // The picture follows its directory of two entries directly: 2 + 24 + 4 = 30 bytes after ifd1.
    const uint32_t pictureAt = ifd1 + 2 + 2 * 12 + 4;
    // 0x0201 holds the thumbnail's offset and 0x0202 its length in bytes.
    Put16(directory, 0x0201), Put16(directory, 4), Put32(directory, 1), Put32(directory, pictureAt);
    Put16(directory, 0x0202), Put16(directory, 4), Put32(directory, 1),
        Put32(directory, static_cast<uint32_t>(picture.size()));
    Put32(directory, 0);
    block.append(directory).append(picture);
    Set32(block, nextAt, ifd1);
}

// The smallest ICC layout: a 128-byte header and a tag count of zero. ICC numbers are big-endian,
// unlike the Exif data here, and the first field must equal the total size of 132.
QByteArray MakeTestProfile()
{
    QByteArray p(132, '\0');
    auto be32 = [&p](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    be32(0, 132);
    be32(8, 0x02100000);
    std::memcpy(p.data() + 12, "mntrRGB XYZ ", 12);
    std::memcpy(p.data() + 36, "acsp", 4);
    // The D50 white point as 16.16 fixed-point numbers: 0xF6D6 / 65536 is about 0.9642, then 1.0
    // and about 0.8249.
    be32(68, 0x0000F6D6);
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    std::memcpy(p.data() + 80, "ACTX", 4);
    return p;
}

bool WriteCameraJpeg(const QString &path, int width, int height)
{
    BitmapPtr bitmap(MakeMarkedBitmap(width, height));
    // The second tag belongs to the EXIF directory, so IFD0 ends up with two entries, the maker
    // and the pointer. The thumbnail has to come after this, as it is linked into the finished
    // block.
    QByteArray exif = MakeExifBlock({{0, 0x010F, 2, {}, "TestCam"}, {1, 0xA002, 4, {uint32_t(width)}, {}}});
    AppendExifThumbnail(exif, MakeStaleThumbnailJpeg());
    QByteArray icc = MakeTestProfile();
    return bitmap && AttachExifBlock(bitmap.get(), exif) &&
           FreeImage_CreateICCProfile(bitmap.get(), icc.data(), icc.size()) &&
           SaveFixture(bitmap.get(), FIF_JPEG, path, 95);
}

// The colour profile a file stores, read from the file itself: FreeImage's
// TIFF reader hands back a profile it has already freed when the file has an
// EXIF directory, and its PNG reader drops the profile.
QByteArray StoredProfile(const QString &path)
{
    const QByteArray file = ReadBytes(path);
    if (file.startsWith("\x89PNG")) {
        // Chunks start after the 8-byte signature; each has a 4-byte length, a 4-byte type, the
        // data and a 4-byte checksum, so the next one is 12 + length further on.
        for (int at = 8; at + 12 <= file.size();) {
            const int length = qFromBigEndian<quint32>(file.constData() + at);
            // A length above the int range turns negative; that or a chunk running past the end of
            // the file stops the search.
            if (length < 0 || at + 12 + length > file.size())
                break;
            if (file.mid(at + 4, 4) == "iCCP") {
                const QByteArray data = file.mid(at + 8, length);
                const int name = data.indexOf('\0');
                QByteArray compressed(4, '\0');
                // qUncompress wants the unpacked size as four big-endian bytes in front, which PNG
                // doesn't store, so 1 MiB is given as an estimate. The data after the profile name
                // starts with a NUL and a method byte, hence name + 2.
                qToBigEndian<quint32>(1u << 20, compressed.data());
                return qUncompress(compressed + data.mid(name + 2));
            }
            at += 12 + length;
        }
        return {};
    }
    if (file.startsWith("\xFF\xD8")) {
        BitmapPtr bitmap(FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), FIF_LOAD_NOPIXELS));
        const FIICCPROFILE *icc = bitmap ? FreeImage_GetICCProfile(bitmap.get()) : nullptr;
        // The profile belongs to the bitmap, so it is copied before the bitmap goes out of scope.
        return icc && icc->data ? QByteArray(static_cast<const char *>(icc->data), int(icc->size)) : QByteArray();
    }
    const CTiffStructure tiff = CTiffStructure::OfBytes(file.constData(), uint64_t(file.size()));
    const auto first = tiff.ReadDirectory(tiff.FirstDirectory());
    // 34675 is the TIFF tag for an ICC profile.
    const CTiffStructure::SEntry *entry = first ? first->Find(34675) : nullptr;
    if (!entry)
        return {};
    return file.mid(int(tiff.ValueOffset(*entry)), int(CTiffStructure::ValueSize(*entry)));
}

// A failed ASSERT leaves only this function, so the calling test goes on unless it checks for
// fatal failures.
void ExpectSamePixels(FIBITMAP *a, FIBITMAP *b)
{
    ASSERT_TRUE(a && b);
    ASSERT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
    ASSERT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
    ASSERT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
    ASSERT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
    // The used bytes of a row without its padding, whose content carries no meaning.
    const unsigned bytes = FreeImage_GetLine(a);
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), bytes), 0) << y;
}

// Turns each tag of one metadata model into "key/id/type/" plus its raw value bytes. The list is
// sorted, so two bitmaps compare equal whatever order their tags come in.
std::vector<std::string> Tags(FIBITMAP *bitmap, int kind)
{
    const auto model = FREE_IMAGE_MDMODEL(kind);
    std::vector<std::string> tags;
    FITAG *tag = nullptr;
    if (FreeImage_GetMetadataCount(model, bitmap) == 0)
        return tags;
    FIMETADATA *search = FreeImage_FindFirstMetadata(model, bitmap, &tag);
    if (!search)
        return tags;
    do {
        if (!tag)
            break;
        const char *key = FreeImage_GetTagKey(tag);
        std::string text = std::string(key ? key : "") + "/" + std::to_string(FreeImage_GetTagID(tag)) + "/" +
                           std::to_string(int(FreeImage_GetTagType(tag))) + "/";
        const auto *value = static_cast<const char *>(FreeImage_GetTagValue(tag));
        // The length is passed because values may be binary and contain NUL bytes.
        if (value)
            text.append(value, FreeImage_GetTagLength(tag));
        tags.push_back(text);
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    std::sort(tags.begin(), tags.end());
    return tags;
}

// Uses EXPECT, so one run reports every model that differs, each with its number.
void ExpectSameMetadata(FIBITMAP *a, FIBITMAP *b)
{
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
        EXPECT_EQ(Tags(a, FREE_IMAGE_MDMODEL(model)), Tags(b, FREE_IMAGE_MDMODEL(model))) << model;
}

// Rows repeat in threes: noise, one flat value and a ramp, which gives a codec both hard and easy
// data. The fixed seed makes the picture the same on every call.
BitmapPtr MakeCodecPicture(bool sixteenBit, int width, int height)
{
    BitmapPtr bitmap(sixteenBit ? FreeImage_AllocateT(FIT_RGB16, width, height)
                                : FreeImage_Allocate(width, height, 24));
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        BYTE *line = FreeImage_GetScanLine(bitmap.get(), y);
        const int samples = width * 3;
        for (int i = 0; i < samples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Eight-bit pictures keep the high byte: the flat 0x4000 becomes 64, and ramp sample
            // 100 is 9700, which becomes 37. In 16 bits the ramp wraps, so sample 700 is 67900 -
            // 65536 = 2364.
            const uint32_t value = y % 3 == 0 ? seed >> 16 : y % 3 == 1 ? 0x4000u : uint32_t(i * 97);
            if (sixteenBit)
                reinterpret_cast<uint16_t *>(line)[i] = uint16_t(value);
            else
                line[i] = BYTE(value >> 8);
        }
    }
    return bitmap;
}
