#include "model/rawdecoder.h"

#include "engine/core/MP_calc_statistics.h"
#include "model/exposure.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/imagefile_formats.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// FreeImage's allocation of a bitmap with or without pixels, which its
// readers use for header-only loads; exported by the library, not declared
// in its public header.
extern "C" FIBITMAP *DLL_CALLCONV FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type, int width,
                                                            int height, int bpp, unsigned red_mask,
                                                            unsigned green_mask, unsigned blue_mask);

namespace
{
constexpr char kProgramName[] = "acutix-rawdecoder";
constexpr int kDefaultTimeoutMs = 120000;

// The decoder's exit codes besides 0 (the result file is written).
constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;   // FreeImage handed back nothing, without a word
constexpr int kExitDamaged = 3;  // FreeImage reported damage
constexpr int kExitNoResult = 4; // the result file could not be written

std::atomic<bool> g_bDecoderProcess{false};
std::atomic<int> g_iTimeoutMs{0};
std::atomic<int> g_iAbnormalEnds{0};
QMutex g_ProgramMutex;
QString g_strProgram;

// --- the result file ---------------------------------------------------------

constexpr char kMagic[8] = {'A', 'X', 'R', 'A', 'W', '0', '1', '\0'};
constexpr uint32_t kMaxTags = 1u << 16;
constexpr uint32_t kMaxTagBytes = 1u << 26;
constexpr uint32_t kMaxProfileBytes = 1u << 26;
// FIMD_COMMENTS to FIMD_EXIF_RAW.
constexpr int kFirstModel = FIMD_COMMENTS;
constexpr int kLastModel = FIMD_EXIF_RAW;

struct SResultHeader
{
    char magic[8];
    uint32_t type;     // FREE_IMAGE_TYPE
    uint32_t width;
    uint32_t height;
    uint32_t bpp;
    uint32_t hasPixels;
    uint32_t lineBytes; // bytes of one row as written, without FreeImage's padding
    uint32_t paletteEntries;
    uint32_t profileBytes;
    uint32_t profileFlags;
    uint32_t tags;
    uint32_t dotsPerMeterX;
    uint32_t dotsPerMeterY;
    float previewLuminance;
};

struct STagHeader
{
    uint32_t model;
    uint32_t id;
    uint32_t type;
    uint32_t count;
    uint32_t length;
    uint32_t keyBytes;
    uint32_t descriptionBytes;
};

// The pixel layouts a RAW decode or preview comes in.
bool LayoutHolds(uint32_t type, uint32_t bpp)
{
    switch (type) {
    case FIT_BITMAP:
        return bpp == 8 || bpp == 24 || bpp == 32;
    case FIT_UINT16:
        return bpp == 16;
    case FIT_RGB16:
        return bpp == 48;
    case FIT_RGBA16:
        return bpp == 64;
    default:
        return false;
    }
}

// Exactly bytes at offset through pread or pwrite, or false.
template <typename Byte, typename Transfer>
bool WholeAt(int fd, Byte *data, uint64_t bytes, uint64_t offset, Transfer transfer)
{
    while (bytes > 0) {
        const ssize_t done = transfer(fd, data, bytes, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        bytes -= static_cast<uint64_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

bool WriteAt(int fd, const void *data, uint64_t bytes, uint64_t offset)
{
    return WholeAt(fd, static_cast<const char *>(data), bytes, offset, pwrite);
}

bool ReadAt(int fd, void *target, uint64_t bytes, uint64_t offset)
{
    return WholeAt(fd, static_cast<char *>(target), bytes, offset, pread);
}

// Consecutive parts of the result file, each within its size.
class CResultCursor
{
public:
    CResultCursor(int fd, uint64_t at, uint64_t end) : m_iFd(fd), m_uAt(at), m_uEnd(end) {}
    bool Put(const void *data, uint64_t bytes)
    {
        if (bytes && !WriteAt(m_iFd, data, bytes, m_uAt))
            return false;
        m_uAt += bytes;
        return true;
    }
    bool Get(void *target, uint64_t bytes)
    {
        if (bytes > Left() || (bytes && !ReadAt(m_iFd, target, bytes, m_uAt)))
            return false;
        m_uAt += bytes;
        return true;
    }
    uint64_t Left() const { return m_uEnd > m_uAt ? m_uEnd - m_uAt : 0; }

private:
    int m_iFd;
    uint64_t m_uAt;
    uint64_t m_uEnd;
};

// The rows of a bitmap's pixels between the file and the bitmap, in bands
// side by side: a 24 MP decode is 144 MB, and one thread copying it (with the
// first touch of every page on the reading side) takes a few tenths of a
// second.
template <typename Copy>
bool CopyRowsInBands(uint32_t height, Copy copy)
{
    const uint32_t bands = std::clamp<uint32_t>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())), 1u,
                                                std::max(1u, height / 64));
    std::vector<std::thread> threads;
    std::vector<char> done(bands, 0);
    for (uint32_t b = 1; b < bands; ++b)
        threads.emplace_back([&, b] {
            done[b] = copy(height * uint64_t(b) / bands, height * uint64_t(b + 1) / bands) ? 1 : 0;
        });
    done[0] = copy(0, height / bands) ? 1 : 0;
    for (std::thread &thread : threads)
        thread.join();
    return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
}

struct SBitmapDeleter
{
    void operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }
};
using CBitmapHolder = std::unique_ptr<FIBITMAP, SBitmapDeleter>;

bool HasMetadata(FIBITMAP *bitmap)
{
    for (int model = kFirstModel; model <= kLastModel; ++model)
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap) > 0)
            return true;
    return false;
}

bool ReadTag(CResultCursor &in, FIBITMAP *bitmap)
{
    STagHeader t{};
    if (!in.Get(&t, sizeof t) || static_cast<int>(t.model) < kFirstModel || static_cast<int>(t.model) > kLastModel ||
        t.keyBytes == 0 || t.keyBytes > 4096 || t.descriptionBytes > 65536 || t.length > kMaxTagBytes ||
        t.id > 0xFFFF || t.type > FIDT_IFD8)
        return false;
    std::string key(t.keyBytes, '\0'), description(t.descriptionBytes, '\0');
    QByteArray value(static_cast<qsizetype>(t.length), Qt::Uninitialized);
    if (!in.Get(key.data(), t.keyBytes) || !in.Get(description.data(), t.descriptionBytes) ||
        !in.Get(value.data(), t.length))
        return false;
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return false;
    const bool made = FreeImage_SetTagKey(tag, key.c_str()) && FreeImage_SetTagID(tag, static_cast<WORD>(t.id)) &&
                      FreeImage_SetTagType(tag, static_cast<FREE_IMAGE_MDTYPE>(t.type)) &&
                      FreeImage_SetTagCount(tag, t.count) && FreeImage_SetTagLength(tag, t.length) &&
                      (t.length == 0 || FreeImage_SetTagValue(tag, value.constData())) &&
                      (description.empty() || FreeImage_SetTagDescription(tag, description.c_str()));
    if (made)
        FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(t.model), bitmap, key.c_str(), tag);
    FreeImage_DeleteTag(tag);
    return made;
}

// --- running the decoder -------------------------------------------------------

// The result: a file of anonymous shared memory the decoder reaches by the
// program's own descriptor of it (a decode of 24 MP is 144 MB; no name in any
// folder, so a program killed during a decode leaves nothing behind), else a
// temporary file in the per-user folder, removed afterwards.
class CResultFile
{
public:
    CResultFile()
    {
        m_iMemory = memfd_create("acutix-rawdecode", MFD_CLOEXEC);
        if (m_iMemory >= 0) {
            m_strForDecoder = QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(m_iMemory);
            m_strHere = QStringLiteral("/proc/self/fd/%1").arg(m_iMemory);
            return;
        }
        const QString user = QDir::homePath() + QStringLiteral("/Acutix Pro");
        const QString folder = QDir().mkpath(user) && QFileInfo(user).isWritable() ? user : QDir::tempPath();
        m_pFile = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/rawdecode-XXXXXX.tmp"));
        if (m_pFile->open()) {
            m_pFile->close();
            m_strForDecoder = m_strHere = m_pFile->fileName();
        }
    }
    ~CResultFile()
    {
        if (m_iMemory < 0)
            return;
        // Closing the last descriptor gives the decode's pages back, a few
        // hundredths of a second for a large photo that the picture, read
        // by now, does not wait for.
        try {
            std::thread([memory = m_iMemory] { close(memory); }).detach();
        } catch (const std::system_error &) {
            close(m_iMemory);
        }
    }
    CResultFile(const CResultFile &) = delete;
    CResultFile &operator=(const CResultFile &) = delete;

    bool IsValid() const { return !m_strHere.isEmpty(); }
    // Its name for the decoder's process, and for this one.
    const QString &ForDecoder() const { return m_strForDecoder; }
    const QString &Here() const { return m_strHere; }

private:
    int m_iMemory = -1;
    std::unique_ptr<QTemporaryFile> m_pFile;
    QString m_strForDecoder;
    QString m_strHere;
};

// The last header read of a RAW file (FreeImage's load without pixels), kept
// for the next read of the same, unchanged file: an open asks for it when it
// checks the file before the decode and twice more for the metadata
// afterwards, and each read is a start of the decoder. A file counts as
// unchanged while its device, inode, size and change times are.
class CLastHeader
{
public:
    // A copy of the kept header when path names the same file still, else null.
    FIBITMAP *Find(const QString &path)
    {
        const std::optional<SFileStamp> stamp = StampOf(path);
        const QMutexLocker lock(&m_Mutex);
        if (!stamp || !m_pHeader || path != m_strPath || !(*stamp == m_Stamp))
            return nullptr;
        return FreeImage_Clone(m_pHeader.get());
    }
    // The picture size the kept header declares when path names the same
    // file still.
    std::optional<std::pair<unsigned, unsigned>> SizeOf(const QString &path)
    {
        const std::optional<SFileStamp> stamp = StampOf(path);
        const QMutexLocker lock(&m_Mutex);
        if (!stamp || !m_pHeader || path != m_strPath || !(*stamp == m_Stamp))
            return std::nullopt;
        return std::make_pair(FreeImage_GetWidth(m_pHeader.get()), FreeImage_GetHeight(m_pHeader.get()));
    }
    void Keep(const QString &path, FIBITMAP *header)
    {
        const std::optional<SFileStamp> stamp = StampOf(path);
        CBitmapHolder copy(stamp ? FreeImage_Clone(header) : nullptr);
        const QMutexLocker lock(&m_Mutex);
        m_pHeader = std::move(copy);
        m_strPath = path;
        if (stamp)
            m_Stamp = *stamp;
    }
    void Forget()
    {
        const QMutexLocker lock(&m_Mutex);
        m_pHeader.reset();
        m_strPath.clear();
    }

private:
    struct SFileStamp
    {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        bool operator==(const SFileStamp &o) const
        {
            return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
                   changed.tv_nsec == o.changed.tv_nsec;
        }
    };
    static std::optional<SFileStamp> StampOf(const QString &path)
    {
        struct stat info{};
        if (stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return SFileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    QMutex m_Mutex;
    CBitmapHolder m_pHeader;
    QString m_strPath;
    SFileStamp m_Stamp{};
};
CLastHeader g_LastHeader;

// The program's bitmap for a full decode, made on a thread of its own while
// the decoder works, of the size the file's header declares: a decode comes
// as 48-bit RGB.
class CBitmapAhead
{
public:
    explicit CBitmapAhead(std::optional<std::pair<unsigned, unsigned>> size)
    {
        if (!size || size->first < 1 || size->second < 1 ||
            uint64_t(size->first) * size->second > static_cast<uint64_t>(kMaxImagePixels))
            return;
        const int width = static_cast<int>(size->first), height = static_cast<int>(size->second);
        m_Thread =
            std::thread([this, width, height] { m_pBitmap = FreeImage_AllocateT(FIT_RGB16, width, height, 48); });
    }
    ~CBitmapAhead() { CBitmapHolder left(Take()); }
    CBitmapAhead(const CBitmapAhead &) = delete;
    CBitmapAhead &operator=(const CBitmapAhead &) = delete;

    // The bitmap (null when none could be made), the caller's from here on.
    FIBITMAP *Take()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        return std::exchange(m_pBitmap, nullptr);
    }

private:
    FIBITMAP *m_pBitmap = nullptr;
    std::thread m_Thread;
};

struct SRun
{
    FIBITMAP *bitmap = nullptr;
    float previewLuminance = -1.0f;
    EImageFileCheck check = EImageFileCheck::eOk;
};

// The decoder's environment: the program's, with glibc asked to back large
// allocations with transparent huge pages. A decode fills several fresh
// buffers of the picture's size (the sensor data, the demosaic's planes, the
// bitmap); with 4 KiB pages their first touch is a good part of its time.
// Taken at every start: the environment may change while the program runs.
QProcessEnvironment DecoderEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString name = QStringLiteral("GLIBC_TUNABLES");
    const QString tunables = environment.value(name);
    if (!tunables.contains(QLatin1String("glibc.malloc.hugetlb")))
        environment.insert(name, tunables.isEmpty() ? QStringLiteral("glibc.malloc.hugetlb=1")
                                                    : tunables + QStringLiteral(":glibc.malloc.hugetlb=1"));
    return environment;
}

SRun Run(QStringList arguments, const ImageReadProgress &progress, CBitmapAhead *ahead = nullptr)
{
    SRun run;
    const QString program = RawDecoderProgram();
    if (program.isEmpty()) {
        // Without its decoder the program cannot read camera RAW files.
        run.check = EImageFileCheck::eNotAnImage;
        return run;
    }
    const CResultFile result;
    if (!result.IsValid()) {
        run.check = EImageFileCheck::eNotAnImage;
        return run;
    }
    arguments << result.ForDecoder();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(DecoderEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        run.check = EImageFileCheck::eNotAnImage;
        return run;
    }
    const int timeout = g_iTimeoutMs.load() > 0 ? g_iTimeoutMs.load() : kDefaultTimeoutMs;
    auto report = [&process, &progress] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            bool number = false;
            const int hundredths = line.toInt(&number);
            if (progress && number && hundredths >= 0 && hundredths <= 100)
                progress(static_cast<float>(hundredths) / 100.0f);
        }
    };
    QElapsedTimer timer;
    timer.start();
    bool hung = false;
    while (!process.waitForFinished(100)) {
        report();
        if (process.state() == QProcess::NotRunning)
            break;
        if (timer.elapsed() > timeout) {
            hung = true;
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
    report();
    if (hung || process.exitStatus() != QProcess::NormalExit) {
        // A decoder that crashed or did not end read a file no check
        // foresaw: the file is taken for damaged.
        ++g_iAbnormalEnds;
        if (hung)
            std::fprintf(stderr, "The RAW decoder did not finish %s within %d ms\n",
                         QFile::encodeName(arguments.value(arguments.size() - 2)).constData(), timeout);
        else
            std::fprintf(stderr, "The RAW decoder ended abnormally on %s\n",
                         QFile::encodeName(arguments.value(arguments.size() - 2)).constData());
        run.check = EImageFileCheck::eDamaged;
        return run;
    }
    switch (process.exitCode()) {
    case 0:
        run.bitmap = ReadRawDecodeResult(result.Here(), &run.previewLuminance, ahead ? ahead->Take() : nullptr);
        if (!run.bitmap)
            run.check = EImageFileCheck::eDamaged;
        break;
    case kExitDamaged:
        run.check = EImageFileCheck::eDamaged;
        break;
    case kExitFailed:
        break;
    default:
        run.check = EImageFileCheck::eNotAnImage;
        break;
    }
    return run;
}
} // namespace

bool IsRawDecoderProcess() { return g_bDecoderProcess.load(); }

int RawDecoderAbnormalEnds() { return g_iAbnormalEnds.load(); }

void SetRawDecoderProcess() { g_bDecoderProcess.store(true); }

QString RawDecoderProgram()
{
    {
        const QMutexLocker lock(&g_ProgramMutex);
        if (!g_strProgram.isEmpty())
            return g_strProgram;
    }
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
#ifdef ACUTIX_BUILD_PROGRAM_FOLDER
    // The build tree's programs, for the tests, which run from folders of
    // their own.
    folders << QStringLiteral(ACUTIX_BUILD_PROGRAM_FOLDER);
#endif
    for (const QString &folder : folders) {
        const QFileInfo program(folder + QLatin1Char('/') + QLatin1String(kProgramName));
        if (program.isFile() && program.isExecutable())
            return program.filePath();
    }
    return {};
}

void SetRawDecoderProgram(const QString &program)
{
    {
        const QMutexLocker lock(&g_ProgramMutex);
        g_strProgram = program;
    }
    // Another decoder may read the file differently.
    g_LastHeader.Forget();
}

void SetRawDecoderTimeoutMs(int milliseconds) { g_iTimeoutMs.store(milliseconds); }

SRawDecode DecodeRawFile(const QString &path, const ImageReadProgress &progress)
{
    // The file's header was read just before, by the check of the file.
    CBitmapAhead ahead(g_LastHeader.SizeOf(path));
    const SRun run = Run({QStringLiteral("decode"), path}, progress, &ahead);
    SRawDecode decode;
    decode.bitmap = run.bitmap;
    decode.previewLuminance = run.bitmap ? run.previewLuminance : -1.0f;
    decode.check = run.check;
    return decode;
}

FIBITMAP *LoadRawFileInDecoder(const QString &path, int flags, const ImageReadProgress &progress,
                               EImageFileCheck *check)
{
    const bool header = flags == FIF_LOAD_NOPIXELS;
    if (header)
        if (FIBITMAP *known = g_LastHeader.Find(path)) {
            if (check)
                *check = EImageFileCheck::eOk;
            return known;
        }
    const SRun run = Run({QStringLiteral("load"), QString::number(flags), path}, progress);
    if (check)
        *check = run.check;
    if (header && run.bitmap)
        g_LastHeader.Keep(path, run.bitmap);
    return run.bitmap;
}

bool WriteRawDecodeResult(int fd, FIBITMAP *bitmap, float previewLuminance)
{
    SResultHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.type = FreeImage_GetImageType(bitmap);
    h.width = FreeImage_GetWidth(bitmap);
    h.height = FreeImage_GetHeight(bitmap);
    h.bpp = FreeImage_GetBPP(bitmap);
    h.hasPixels = FreeImage_HasPixels(bitmap) ? 1 : 0;
    h.lineBytes = (h.width * h.bpp + 7) / 8;
    h.paletteEntries = FreeImage_GetPalette(bitmap) ? FreeImage_GetColorsUsed(bitmap) : 0;
    const FIICCPROFILE *profile = FreeImage_GetICCProfile(bitmap);
    h.profileBytes = profile && profile->data ? static_cast<uint32_t>(profile->size) : 0;
    h.profileFlags = profile ? profile->flags : 0;
    h.dotsPerMeterX = FreeImage_GetDotsPerMeterX(bitmap);
    h.dotsPerMeterY = FreeImage_GetDotsPerMeterY(bitmap);
    h.previewLuminance = previewLuminance;
    for (int model = kFirstModel; model <= kLastModel; ++model)
        h.tags += FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap);
    const uint64_t pixelBytes = h.hasPixels ? uint64_t(h.lineBytes) * h.height : 0;
    constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
    if (!LayoutHolds(h.type, h.bpp) || !WriteAt(fd, &h, sizeof h, 0))
        return false;
    // The header, the pixels, then the rest. The pixels are copied into a
    // mapping of the file: writes to one file wait for each other, copies
    // into its pages do not.
    bool pixels = true;
    if (pixelBytes > 0) {
        const uint64_t mapped = sizeof h + pixelBytes;
        void *map = ftruncate(fd, static_cast<off_t>(mapped)) == 0
                        ? mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
        if (map == MAP_FAILED)
            return false;
        char *target = static_cast<char *>(map) + sizeof h;
        pixels = CopyRowsInBands(h.height, [&](uint64_t first, uint64_t end) {
            for (uint64_t y = first; y < end; ++y)
                std::memcpy(target + y * h.lineBytes, FreeImage_GetScanLine(bitmap, static_cast<int>(y)),
                            h.lineBytes);
            return true;
        });
        pixels = munmap(map, mapped) == 0 && pixels;
    }
    CResultCursor out(fd, sizeof h + pixelBytes, kUnbounded);
    if (!pixels || !out.Put(FreeImage_GetPalette(bitmap), uint64_t(h.paletteEntries) * sizeof(RGBQUAD)) ||
        !out.Put(h.profileBytes ? profile->data : nullptr, h.profileBytes))
        return false;
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        FITAG *tag = nullptr;
        FIMETADATA *search = FreeImage_FindFirstMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap, &tag);
        if (!search)
            continue;
        bool written = true;
        do {
            const char *key = FreeImage_GetTagKey(tag);
            const char *description = FreeImage_GetTagDescription(tag);
            STagHeader t{};
            t.model = static_cast<uint32_t>(model);
            t.id = FreeImage_GetTagID(tag);
            t.type = FreeImage_GetTagType(tag);
            t.count = FreeImage_GetTagCount(tag);
            t.length = FreeImage_GetTagLength(tag);
            t.keyBytes = key ? static_cast<uint32_t>(std::strlen(key)) : 0;
            t.descriptionBytes = description ? static_cast<uint32_t>(std::strlen(description)) : 0;
            written = t.keyBytes > 0 && out.Put(&t, sizeof t) && out.Put(key, t.keyBytes) &&
                      out.Put(description, t.descriptionBytes) && out.Put(FreeImage_GetTagValue(tag), t.length);
        } while (written && FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
        if (!written)
            return false;
    }
    return true;
}

FIBITMAP *ReadRawDecodeResult(const QString &path, float *previewLuminance, FIBITMAP *target)
{
    CBitmapHolder ahead(target);
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *f) {
        close(*f);
        delete f;
    });
    struct stat info{};
    if (fstat(fd, &info) != 0 || info.st_size < 0)
        return nullptr;
    const auto size = static_cast<uint64_t>(info.st_size);
    CResultCursor head(fd, 0, size);
    SResultHeader h{};
    // Every number is checked against the layouts a decode comes in and
    // against the bytes the file holds before a bitmap is allocated.
    if (!head.Get(&h, sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || !LayoutHolds(h.type, h.bpp) ||
        h.width < 1 || h.height < 1 || h.hasPixels > 1 ||
        static_cast<uint64_t>(h.width) * h.height > static_cast<uint64_t>(kMaxImagePixels) ||
        h.lineBytes != (static_cast<uint64_t>(h.width) * h.bpp + 7) / 8 || h.paletteEntries > 256 ||
        h.profileBytes > kMaxProfileBytes || h.tags > kMaxTags)
        return nullptr;
    const uint64_t pixelBytes = h.hasPixels ? uint64_t(h.lineBytes) * h.height : 0;
    if (pixelBytes + uint64_t(h.paletteEntries) * sizeof(RGBQUAD) + h.profileBytes +
            uint64_t(h.tags) * sizeof(STagHeader) >
        head.Left())
        return nullptr;
    const uint32_t redMask = h.bpp >= 24 && h.type == FIT_BITMAP ? FI_RGBA_RED_MASK : 0;
    const uint32_t greenMask = h.bpp >= 24 && h.type == FIT_BITMAP ? FI_RGBA_GREEN_MASK : 0;
    const uint32_t blueMask = h.bpp >= 24 && h.type == FIT_BITMAP ? FI_RGBA_BLUE_MASK : 0;
    // A bitmap made ahead serves when it is what would be made here: pixels
    // of the result's layout, and nothing else on it yet.
    const bool aheadFits =
        ahead && h.hasPixels && FreeImage_HasPixels(ahead.get()) && FreeImage_GetImageType(ahead.get()) == h.type &&
        FreeImage_GetWidth(ahead.get()) == h.width && FreeImage_GetHeight(ahead.get()) == h.height &&
        FreeImage_GetBPP(ahead.get()) == h.bpp && FreeImage_GetRedMask(ahead.get()) == redMask &&
        FreeImage_GetGreenMask(ahead.get()) == greenMask && FreeImage_GetBlueMask(ahead.get()) == blueMask &&
        !FreeImage_GetPalette(ahead.get()) && !FreeImage_GetICCProfile(ahead.get())->data && !HasMetadata(ahead.get());
    if (!aheadFits)
        ahead.reset();
    CBitmapHolder bitmap(aheadFits ? ahead.release()
                                   : FreeImage_AllocateHeaderT(h.hasPixels == 0 ? TRUE : FALSE,
                                                               static_cast<FREE_IMAGE_TYPE>(h.type),
                                                               static_cast<int>(h.width), static_cast<int>(h.height),
                                                               static_cast<int>(h.bpp), redMask, greenMask, blueMask));
    if (!bitmap || (h.hasPixels && FreeImage_GetLine(bitmap.get()) < h.lineBytes))
        return nullptr;
    CResultCursor in(fd, sizeof h + pixelBytes, size);
    if (h.paletteEntries) {
        RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
        if (!palette || FreeImage_GetColorsUsed(bitmap.get()) < h.paletteEntries ||
            !in.Get(palette, uint64_t(h.paletteEntries) * sizeof(RGBQUAD)))
            return nullptr;
    }
    if (h.profileBytes) {
        QByteArray profile(static_cast<qsizetype>(h.profileBytes), Qt::Uninitialized);
        if (!in.Get(profile.data(), h.profileBytes))
            return nullptr;
        if (FIICCPROFILE *icc = FreeImage_CreateICCProfile(bitmap.get(), profile.data(), h.profileBytes))
            icc->flags = static_cast<WORD>(h.profileFlags);
    }
    for (uint32_t i = 0; i < h.tags; ++i)
        if (!ReadTag(in, bitmap.get()))
            return nullptr;
    if (h.hasPixels) {
        FIBITMAP *target = bitmap.get();
        const bool pixels = CopyRowsInBands(h.height, [&](uint64_t first, uint64_t end) {
            for (uint64_t y = first; y < end; ++y)
                if (!ReadAt(fd, FreeImage_GetScanLine(target, static_cast<int>(y)), h.lineBytes,
                            sizeof h + y * h.lineBytes))
                    return false;
            return true;
        });
        if (!pixels)
            return nullptr;
    }
    FreeImage_SetDotsPerMeterX(bitmap.get(), h.dotsPerMeterX);
    FreeImage_SetDotsPerMeterY(bitmap.get(), h.dotsPerMeterY);
    if (previewLuminance)
        *previewLuminance = h.previewLuminance;
    return bitmap.release();
}

// --- the decoder's side ----------------------------------------------------------

namespace
{
// The average luminance of a decoded picture as the engine measures it, of
// which only every fourth row and column counts.
float AverageLuminance(FIBITMAP *picture)
{
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    if (!picture)
        return kNone;
    const int64_t width = FreeImage_GetWidth(picture);
    const int64_t height = FreeImage_GetHeight(picture);
    if (width < 1 || height < 1 || width * height > kMaxImagePixels)
        return kNone;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[static_cast<size_t>(width * height * 3)]);
    if (!scratch)
        return kNone;
    CExposure::own_FreeImage_ConvertToRGB16(picture, scratch.get(), false);
    return MP_UI_GetAverageLuminance(scratch.get(), static_cast<float>(width), static_cast<float>(height));
}

// What the embedded preview stands in for when a file has none: the
// decoder's 8-bit display rendering, which is its linear decode through the
// ITU-R BT.709 transfer curve. Measured on the linear decode's sampled pixels
// (every fourth row and column from the top, the ones the engine's average
// reads) instead of decoding the file once more.
float DisplayLuminanceOfLinearDecode(FIBITMAP *decode)
{
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    if (!decode || FreeImage_GetImageType(decode) != FIT_RGB16 || !FreeImage_HasPixels(decode))
        return kNone;
    const int width = static_cast<int>(FreeImage_GetWidth(decode));
    const int height = static_cast<int>(FreeImage_GetHeight(decode));
    const int sampledWidth = (width + 3) / 4, sampledHeight = (height + 3) / 4;
    CBitmapHolder sampled(FreeImage_Allocate(sampledWidth, sampledHeight, 24));
    if (!sampled)
        return kNone;
    static const std::unique_ptr<uint8_t[]> curve = [] {
        std::unique_ptr<uint8_t[]> table(new uint8_t[65536]);
        for (int v = 0; v < 65536; ++v) {
            const double r = v / 65536.0;
            const double shown = r < 0.018053968510807 ? 4.5 * r : 1.09929682680944 * std::pow(r, 0.45) - 0.09929682680944;
            table[size_t(v)] = static_cast<uint8_t>(std::clamp(static_cast<int>(shown * 65536.0), 0, 65535) >> 8);
        }
        return table;
    }();
    for (int y = 0; y < sampledHeight; ++y) {
        // Rows from the top: FreeImage keeps the bottom row first.
        const auto *source = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(decode, height - 1 - 4 * y));
        BYTE *target = FreeImage_GetScanLine(sampled.get(), sampledHeight - 1 - y);
        for (int x = 0; x < sampledWidth; ++x, target += 3) {
            const FIRGB16 &p = source[4 * x];
            target[FI_RGBA_RED] = curve[p.red];
            target[FI_RGBA_GREEN] = curve[p.green];
            target[FI_RGBA_BLUE] = curve[p.blue];
        }
    }
    const int64_t pixels = int64_t(sampledWidth) * sampledHeight;
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[static_cast<size_t>(pixels * 3)]);
    if (!scratch)
        return kNone;
    CExposure::own_FreeImage_ConvertToRGB16(sampled.get(), scratch.get(), false);
    return MP_UI_GetAverageLuminanceFull(scratch.get(), static_cast<float>(sampledWidth),
                                         static_cast<float>(sampledHeight));
}

// The file's bytes as the format checks read them.
ImageFileRead ReaderOf(QFile &file)
{
    return [&file](int64_t offset, void *target, int64_t count) {
        return file.seek(offset) && file.read(static_cast<char *>(target), count) == count;
    };
}

bool FileHasPreview(const QString &path)
{
    QFile file(path);
    return !file.open(QIODevice::ReadOnly) || RawHasEmbeddedPreview(ReaderOf(file), file.size());
}

// FreeImage_Load of the file here, with damage reported.
FIBITMAP *LoadHere(const QString &path, int flags, const ImageReadProgress &progress, bool &damaged)
{
    const CFreeImageMessages messages;
    FIBITMAP *bitmap = LoadFreeImageFile(FIF_RAW, path, flags, progress);
    damaged = messages.Failed();
    if (damaged && bitmap) {
        FreeImage_Unload(bitmap);
        bitmap = nullptr;
    }
    return bitmap;
}

int Answer(FIBITMAP *bitmap, bool damaged, float previewLuminance, const char *resultPath)
{
    CBitmapHolder held(bitmap);
    if (damaged)
        return kExitDamaged;
    if (!held)
        return kExitFailed;
    const int fd = open(resultPath, O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return kExitNoResult;
    const bool written = WriteRawDecodeResult(fd, held.get(), previewLuminance);
    return close(fd) == 0 && written ? 0 : kExitNoResult;
}

// The program checked the file before it started the decoder; the file may
// have changed since.
bool FileHoldsTogether(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && CheckRaw(ReaderOf(file), file.size()) != EImageFileCheck::eDamaged;
}
} // namespace

int RunRawDecoder(int argc, char **argv)
{
    SetRawDecoderProcess();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    ImageReadProgress progress = [](float share) {
        std::printf("%d\n", static_cast<int>(std::lround(share * 100.0f)));
        std::fflush(stdout);
    };
    const QString path = argc > 3 ? QFile::decodeName(argv[argc - 2]) : QString();
    if ((argc == 4 || argc == 5) && !FileHoldsTogether(path))
        return kExitDamaged;
    if (mode == QLatin1String("decode") && argc == 4) {
        // The preview's luminance is what the decode is matched to; where
        // the file has none, FreeImage's preview would be a second decode of
        // the whole file, and the luminance comes from this one instead.
        const bool preview = FileHasPreview(path);
        float luminance = std::numeric_limits<float>::quiet_NaN();
        bool damaged = false;
        if (preview) {
            bool previewDamaged = false;
            CBitmapHolder shown(LoadHere(path, RAW_PREVIEW, {}, previewDamaged));
            luminance = AverageLuminance(shown.get());
        }
        FIBITMAP *decode = LoadHere(path, RAW_DEFAULT, progress, damaged);
        if (!preview && decode)
            luminance = DisplayLuminanceOfLinearDecode(decode);
        return Answer(decode, damaged, luminance, argv[3]);
    }
    if (mode == QLatin1String("load") && argc == 5) {
        bool number = false;
        int flags = QByteArray(argv[2]).toInt(&number);
        if (!number)
            return kExitUsage;
        // A preview is a small picture: without an embedded one, FreeImage
        // would decode the whole file at full size to make one.
        if ((flags & RAW_PREVIEW) && !FileHasPreview(path))
            flags = (flags & ~RAW_PREVIEW) | RAW_DISPLAY | RAW_HALFSIZE;
        bool damaged = false;
        FIBITMAP *bitmap = LoadHere(path, flags, progress, damaged);
        return Answer(bitmap, damaged, -1.0f, argv[4]);
    }
    std::fprintf(stderr, "usage: %s decode <file> <result> | load <flags> <file> <result>\n", argv[0]);
    return kExitUsage;
}
