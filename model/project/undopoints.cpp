// Undo points on disk.

#include "model/project/undopoints.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/project/projectfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace UndoPoints
{
namespace
{
QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Strips every trailing slash but leaves a lone "/" standing, so "/a//" becomes "/a" and the file
// system root does not turn into an empty name.
QString WithoutSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Deletions stay inside the undo folder root.
QStringList Roots(const QString &root)
{
    return {WithoutSeparator(root)};
}

// Turns a failed allocation into false with an empty buffer, so the picture functions can give up
// without an exception. On success every value is zero.
bool Allocate(std::vector<uint16_t> &buffer, size_t values)
{
    try {
        buffer.assign(values, 0);
    } catch (const std::bad_alloc &) {
        buffer.clear();
        return false;
    }
    return true;
}

void FillBackground(std::vector<uint16_t> &picture, int background)
{
    // Red comes first. Each 8-bit channel is multiplied by 256, so 0x804000 becomes 32768, 16384,
    // 0, and a full 0xFF becomes 65280, not 65535.
    const std::array<uint16_t, 3> colour = {uint16_t(((background >> 16) & 0xFF) * 256),
                                            uint16_t(((background >> 8) & 0xFF) * 256),
                                            uint16_t((background & 0xFF) * 256)};
    for (size_t i = 0; i + 2 < picture.size(); i += 3) {
        picture[i] = colour[0];
        picture[i + 1] = colour[1];
        picture[i + 2] = colour[2];
    }
}

// Locks path for good: no age makes a lock of a living instance stale, only
// the end of the process that holds it.
std::unique_ptr<QLockFile> TryLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Without this, QLockFile would take a lock older than 30 seconds for stale.
    lock->setStaleLockTime(0);
    // A timeout of 0 makes the attempt return at once instead of waiting for the instance that
    // holds the lock.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

QString Folder(const QString &root, int index)
{
    return ProjectFile::UndoFolder(root, index);
}

QString ProjectPath(const QString &root, int index)
{
    return Folder(root, index) + QStringLiteral("/undo") + ProjectFile::ProjectEnding();
}

QString PictureWriterPath(const QString &root, int index)
{
    return Folder(root, index) + QStringLiteral("/undo.pn8");
}

QString ThumbnailPath(const QString &root, int index)
{
    return Folder(root, index) + QStringLiteral("/undo.dat");
}

QString DateTimePath(const QString &root, int index)
{
    return Folder(root, index) + QStringLiteral("/datetime.ini");
}

bool IsUndoFolderName(const QString &name)
{
    // More than four characters are required, so "temp" without a number is not taken for an undo
    // folder.
    if (name.size() <= 4 || !name.startsWith(QLatin1String("temp")))
        return false;
    for (qsizetype i = 4; i < name.size(); ++i) {
        // The plain range '0' to '9' is compared because QChar::isDigit would also accept the
        // digits of other scripts.
        if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString IconName(int level)
{
    if (level < 0)
        return QStringLiteral("UndoLaden");
    if (level >= 10)
        return QStringLiteral("UndoLaden10p");
    // Levels count from 0 and names from 1, padded to two digits: level 0 gives "UndoLaden01",
    // level 9 "UndoLaden10".
    return QStringLiteral("UndoLaden%1").arg(level + 1, 2, 10, QLatin1Char('0'));
}

int MaximumAmount(int optionIndex)
{
    static constexpr std::array<int, 6> amounts = {1, 5, 10, 20, 50, 134217727};
    // The clamp comes before the cast, since a negative index would become a huge size_t: -1 gives
    // 1, 9 gives the last entry.
    return amounts[size_t(std::clamp(optionIndex, 0, int(amounts.size()) - 1))];
}

QSize TimelineImageSize(int screenWidth)
{
    // Whole-number division throughout: a 1366 pixel screen gives 455 x 341, a width of 0 gives
    // 160 x 120.
    const int width = std::max(screenWidth / 3, kThumbnailWidth);
    return {width, std::max(width * 3 / 4, kThumbnailHeight)};
}

QSize FittedSize(int width, int height, int targetWidth, int targetHeight)
{
    // The loop below ends only for a positive target, so other sizes are turned away first.
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return {};
    float fw = float(width);
    float fh = float(height);
    // Both sides shrink by the same factor, which keeps the proportions: 6000 x 4000 for a 640 x
    // 480 target ends at about 640 x 427.
    while (fw > float(targetWidth) || fh > float(targetHeight)) {
        fw *= 0.9999f;
        fh *= 0.9999f;
    }
    // Rounding cannot exceed the target, because the value is already at or below that whole
    // number. MakeTimelinePicture relies on this for its margins.
    fw = std::floor(fw + 0.5f);
    fh = std::floor(fh + 0.5f);
    // A very thin picture may round to nothing across; it keeps a pixel.
    return {std::max(int(fw), 1), std::max(int(fh), 1)};
}

bool MakeTimelinePicture(const uint16_t *result, int width, int height, int targetWidth, int targetHeight,
                         int background, std::vector<uint16_t> &picture)
{
    // Cleared first, so that each early return below leaves it empty.
    picture.clear();
    const QSize fitted = FittedSize(width, height, targetWidth, targetHeight);
    if (!result || fitted.isEmpty())
        return false;
    std::vector<uint16_t> shrunk;
    if (!Allocate(shrunk, size_t(fitted.width()) * size_t(fitted.height()) * 3u) ||
        !Allocate(picture, size_t(targetWidth) * size_t(targetHeight) * 3u))
        return false;
    MP_MT_zoomPreviewPicture(result, shrunk.data(), float(fitted.width()), float(fitted.height()),
                             float(fitted.width()), float(width), float(height), 0.0f, 0.0f, float(width),
                             float(height));
    // The background has to go in before the rows, or it would cover them.
    FillBackground(picture, background);
    // Neither margin can be negative. An odd spare pixel goes to the right or the bottom: 427 rows
    // in 480 leave 26 above and 27 below.
    const int left = (targetWidth - fitted.width()) / 2;
    const int top = (targetHeight - fitted.height()) / 2;
    const size_t row = size_t(fitted.width()) * 3u;
    for (int y = 0; y < fitted.height(); ++y) {
        // The offset counts 16-bit values, the length bytes. With a target width of 640, top 26
        // and left 0, the first row starts at value 26 * 640 * 3 = 49920.
        std::memcpy(picture.data() + (size_t(top + y) * size_t(targetWidth) + size_t(left)) * 3u,
                    shrunk.data() + size_t(y) * row, row * sizeof(uint16_t));
    }
    return true;
}

bool MakeThumbnail(const std::vector<uint16_t> &picture, int width, int height, std::vector<uint16_t> &thumbnail)
{
    // The signs are tested before the casts to size_t. A picture longer than needed is accepted, a
    // shorter one would be read past its end.
    if (width <= 0 || height <= 0 || picture.size() < size_t(width) * size_t(height) * 3u ||
        !Allocate(thumbnail, kThumbnailValues))
        return false;
    MP_MT_zoomPreviewPicture(picture.data(), thumbnail.data(), float(kThumbnailWidth), float(kThumbnailHeight),
                             float(kThumbnailWidth), float(width), float(height), 0.0f, 0.0f, float(width),
                             float(height));
    return true;
}

std::vector<uint16_t> BlankThumbnail(int background)
{
    std::vector<uint16_t> thumbnail(kThumbnailValues, 0);
    FillBackground(thumbnail, background);
    return thumbnail;
}

bool WriteThumbnail(const QString &root, int index, const std::vector<uint16_t> &thumbnail)
{
    // The save below takes a fixed 115,200 bytes from the vector, so it must hold exactly 57,600
    // values; an empty thumbnail is refused here.
    if (thumbnail.size() != size_t(kThumbnailValues))
        return false;
    // The values go out raw, in the machine's byte order and without a header, just as
    // ReadThumbnail takes them back.
    return StagedFile::Save(ThumbnailPath(root, index),
                            QByteArrayView(reinterpret_cast<const char *>(thumbnail.data()), kThumbnailBytes));
}

std::vector<uint16_t> ReadThumbnail(const QString &root, int index)
{
    std::vector<uint16_t> thumbnail(kThumbnailValues, 0);
    const QString path = ThumbnailPath(root, index);
    if (!QFileInfo(path).isFile())
        return thumbnail;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.read(reinterpret_cast<char *>(thumbnail.data()), kThumbnailBytes);
    return thumbnail;
}

bool WriteDateTime(const QString &root, int index, const QString &text)
{
    CIniFile file;
    file.SetValue(QStringLiteral("datetime"), text);
    return file.Write(DateTimePath(root, index));
}

QString ReadDateTime(const QString &root, int index)
{
    const QString path = DateTimePath(root, index);
    if (!QFileInfo(path).isFile())
        return QString();
    CIniFile file;
    file.Read(path);
    return file.Value(QStringLiteral("datetime")).toString();
}

bool PrepareFolder(const QString &root, int index)
{
    // Only removes; the folder is not created again here.
    return ProjectFile::RemoveDir(Folder(root, index), Roots(root));
}

bool Discard(const QString &root, int index)
{
    return ProjectFile::RemoveDir(Folder(root, index), Roots(root));
}

bool IsRestorable(const QString &root, int index)
{
    const QString path = ProjectPath(root, index);
    const QFileInfo folder(Folder(root, index));
    // isDir() follows links, so a link to a folder needs the second test to be refused.
    if (!folder.isDir() || folder.isSymLink())
        return false;
    // Both serve this check alone and are dropped afterwards.
    CIniFile project;
    ProjectFile::SProjectInfo info;
    return ProjectFile::Read(path, project, info) == ProjectFile::EOpenResult::Opened;
}

int RemoveAll(const QString &root, const std::function<void(int done, int count)> &progress)
{
    // The list is complete before the first removal, so deleting does not disturb the loop.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Counts all listed folders, not just undo folders: with 3 undo folders among 5, progress
    // still runs to 5 of 5.
    const int count = int(entries.size());
    int failed = 0;
    for (int k = 0; k < count; ++k) {
        const QFileInfo &entry = entries[k];
        if (IsUndoFolderName(entry.fileName())) {
            std::printf("removeDir: %s\n", qPrintable(entry.absoluteFilePath()));
            // A failure is counted and the loop goes on, so one stubborn folder does not keep the
            // others.
            if (!ProjectFile::RemoveDir(entry.absoluteFilePath(), Roots(root)))
                ++failed;
        }
        if (progress)
            progress(k + 1, count);
    }
    std::fflush(stdout);
    return failed;
}

CUndoFolderClaim::CUndoFolderClaim(const QString &userFolder)
{
    const QString folder = WithSeparator(userFolder);
    // QLockFile does not create missing folders, so the folder must exist before the lock is
    // tried.
    QDir().mkpath(folder);
    m_pLock = TryLock(folder + QStringLiteral("undo.lock"));
}

// Defined here because the header only declares QLockFile, and unique_ptr needs the complete type
// to delete it. Deleting the lock releases it.
CUndoFolderClaim::~CUndoFolderClaim() = default;
} // namespace UndoPoints
