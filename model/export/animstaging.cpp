/*
 * Ties a video export's frame folder to its movie through a small note kept in that folder, so
 * that a later start can clear away both. NoteMovie stores the movie's path. RemoveLeftovers reads
 * it back, has the movie's stale staging removed and then deletes the folder itself.
 */
#include "model/export/animstaging.h"

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/project/projectfile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <cstdio>

namespace AnimStaging
{
namespace
{
constexpr const char *kNote = "movie.ini";
const QString kMovieKey = QStringLiteral("movie");
} // namespace

bool NoteMovie(const QString &frameFolder, const QString &moviePath)
{
    CIniFile note;
    // Stored as an absolute path because the start that reads it may run in another working
    // directory.
    note.SetValue(kMovieKey, QFileInfo(moviePath).absoluteFilePath());
    return note.Write(frameFolder + QLatin1Char('/') + QLatin1String(kNote));
}

void RemoveLeftovers(const QString &userFolder)
{
    static const QRegularExpression ours(QStringLiteral("^video-[A-Za-z0-9]{6}$"));
    const QDir folder(userFolder);
    const QStringList names =
        folder.entryList({QStringLiteral("video-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString frames = folder.filePath(name);
        if (!ours.match(name).hasMatch() || QFileInfo(frames).isSymLink())
            continue;
        CIniFile note;
        // The note lies inside the folder, so it has to be read before RemoveDir below. Without a
        // readable note the movie's staging stays, but the folder still goes.
        if (note.Read(frames + QLatin1Char('/') + QLatin1String(kNote))) {
            // Only a movie's own staging: the export writes nothing else there.
            const QString movie = note.Value(kMovieKey).toString();
            if (QDir::isAbsolutePath(movie) && movie.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive))
                StagedFile::RemoveStaleStaging(movie);
        }
        const bool removed = ProjectFile::RemoveDir(frames, {userFolder});
        std::printf("Removed unfinished video export: %d - %s\n", removed ? 1 : 0, qPrintable(frames));
        std::fflush(stdout);
    }
}
} // namespace AnimStaging
