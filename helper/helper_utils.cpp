#include "helper/helper_utils.h"

#include "helper/helper_math.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Helper {

// ---------------------------------------------------------------------------
// CopyPath

namespace {

bool WriteFileContents(const QString& source, QIODevice& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = in.read(chunk, sizeof(chunk));
        if (n < 0)
            return false;
        if (n == 0)
            return in.atEnd();
        if (target.write(chunk, n) != n)
            return false;
    }
}

std::atomic<CopyPathSeam::FileWriter> s_FileWriter{&WriteFileContents};

// An entry that exists, as a link or otherwise; a dangling link counts.
bool EntryExists(const QFileInfo& info)
{
    return info.exists() || info.isSymLink();
}

// The new contents go to a temporary file beside the target first; only a
// complete copy replaces the target, and the rename replaces a link at the
// target itself rather than the file it points to.
bool CopyFile(const QString& source, const QString& target)
{
    const QFileInfo targetInfo(target);
    StagedFile::RemoveStaleStaging(target);
    QTemporaryFile temp(targetInfo.absolutePath() + QLatin1String("/.") + targetInfo.fileName() +
                        QLatin1String(".XXXXXX.part"));
    if (!temp.open())
        return false;
    // Synced before the rename and the folder after it: a power cut must
    // not leave an empty file under the target's name.
    if (!s_FileWriter.load()(source, temp) || !temp.flush() ||
        !StagedFile::SyncHandle(temp.handle(), temp.fileName()))
        return false;
    temp.setPermissions(QFile::permissions(source));
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return false;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), ec);
    if (ec)
        return false;
    temp.setAutoRemove(false);
    StagedFile::SyncFolderOf(target);
    return true;
}

bool CopyEntry(const QString& source, const QString& target, bool overwrite, bool isTop, QStringList* skipped);

bool CopyFolder(const QString& source, const QString& target, bool overwrite, bool isTop, QStringList* skipped)
{
    const QFileInfo targetInfo(QDir::cleanPath(target));
    // Below the target the caller named, a link must not lead the copy
    // somewhere else.
    if (!isTop && targetInfo.isSymLink())
        return false;
    if (!EntryExists(targetInfo)) {
        QDir parent(targetInfo.absolutePath());
        if (!parent.exists() || !parent.mkdir(targetInfo.fileName()))
            return false;
    } else if (!targetInfo.isDir()) {
        return false;
    }

    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (!entry.isDir() && !entry.isFile()) {
            // A named pipe, socket or device: opening a pipe waits for a
            // writer that may never come, and none of them is data.
            if (skipped)
                skipped->append(entry.filePath());
            continue;
        }
        if (!CopyEntry(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, overwrite, false,
                       skipped))
            return false;
    }
    return true;
}

bool CopyEntry(const QString& source, const QString& target, bool overwrite, bool isTop, QStringList* skipped)
{
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isDir())
        return CopyFolder(source, target, overwrite, isTop, skipped);
    if (sourceInfo.exists() && !sourceInfo.isFile()) {
        if (skipped)
            skipped->append(source);
        return false;
    }

    const QFileInfo targetInfo(target);
    if (EntryExists(targetInfo)) {
        if (!overwrite)
            return true;
        if (targetInfo.isDir() && !targetInfo.isSymLink())
            return false;
    }
    if (!sourceInfo.exists())
        return false;
    return CopyFile(source, target);
}

// True when the folder target would lie inside (or be) the folder source,
// which would make the copy descend into its own output.
bool IsInsideSource(const QString& source, const QString& target)
{
    const QString src = QFileInfo(source).canonicalFilePath();
    const QFileInfo targetInfo(QDir::cleanPath(target));
    const QString parent = QFileInfo(targetInfo.absolutePath()).canonicalFilePath();
    if (src.isEmpty() || parent.isEmpty())
        return false;
    const QString dst = parent + QLatin1Char('/') + targetInfo.fileName();
    return dst == src || dst.startsWith(src + QLatin1Char('/')) || parent == src ||
           parent.startsWith(src + QLatin1Char('/'));
}

} // namespace

namespace CopyPathSeam {
FileWriter SetFileWriter(FileWriter writer)
{
    return s_FileWriter.exchange(writer ? writer : &WriteFileContents);
}
} // namespace CopyPathSeam

bool CopyPath(const QString& source, const QString& target, bool overwrite, QStringList* skipped)
{
    if (QFileInfo(source).isDir() && IsInsideSource(source, target))
        return false;
    return CopyEntry(source, target, overwrite, true, skipped);
}

// ---------------------------------------------------------------------------

int StrPrintFV(char* buffer, unsigned int size, const char* format, va_list args)
{
    if (!format)
        return -1;
    // Without a buffer only the length is measured.
    if (!buffer)
        size = 0;
    return std::vsnprintf(buffer, size, format, args);
}

int StrPrintF(char* buffer, unsigned int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = StrPrintFV(buffer, size, format, args);
    va_end(args);
    return n;
}

void CSleep::msleep(unsigned long ms)
{
    QThread::msleep(ms);
}

// ---------------------------------------------------------------------------

bool DrawCheckerboard(QImage& picture, int n, const QColor& first, const QColor& second)
{
    if (picture.isNull() || n < 1 || !first.isValid() || !second.isValid())
        return false;
    QPainter painter;
    if (!painter.begin(&picture))
        return false;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(picture.rect(), first);

    const int w = picture.width();
    const int h = picture.height();
    const float c = MathMax(static_cast<float>(MathMax(w, h)) / static_cast<float>(n), 16.0f);
    for (int i = 0; i < n; ++i) {
        const float y = static_cast<float>(i) * c;
        if (!(y < static_cast<float>(h)))
            break; // every later row starts further down
        const float ei = i == n - 1 ? 1.0f : 0.0f;
        for (int j = (i % 2 == 0) ? 1 : 0; j < n; j += 2) {
            const float x = static_cast<float>(j) * c;
            if (!(x < static_cast<float>(w)))
                break;
            const float ej = j == n - 1 ? 1.0f : 0.0f;
            painter.fillRect(QRectF(x, y, c + ej, c + ei), second);
        }
    }
    painter.end();
    return true;
}

void ConvertRGB888toRGB48(const QSize& size, unsigned short* target, const unsigned int* source)
{
    if (!target || !source || size.width() <= 0 || size.height() <= 0)
        return;
    const std::int64_t count = std::int64_t(size.width()) * std::int64_t(size.height());
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned int v = source[i];
        target[3 * i + 0] = static_cast<unsigned short>(((v >> 16) & 255u) * 257u);
        target[3 * i + 1] = static_cast<unsigned short>(((v >> 8) & 255u) * 257u);
        target[3 * i + 2] = static_cast<unsigned short>((v & 255u) * 257u);
    }
}

QString InstallationFolder()
{
    return QFileInfo(QCoreApplication::applicationDirPath()).path();
}

QString UserFolder()
{
    return QDir::homePath() + QStringLiteral("/Acutix Pro/");
}

QString GetAppDataPath()
{
    // The Windows build answers with the roaming application-data folder; its
    // counterpart here is the XDG data home. A relative XDG_DATA_HOME is
    // invalid by the XDG rules and ignored.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::toNativeSeparators(QDir::cleanPath(xdg));
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(home + QLatin1String("/.local/share")));
}

} // namespace Helper

bool Helper::IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
