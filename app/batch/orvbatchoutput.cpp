/*
 * Gives batch results names that are not in use and cleans up after a run that did not finish.
 * BeginRun writes folder, ending and titles to a journal, CommitResult moves finished staged files
 * to their final names, and EndRun removes the journal. A journal still present when
 * SweepInterruptedRun is called marks an interrupted run, and its entries limit which staged files
 * may be removed. Naming and sweeping must agree on the pattern title, optional _N, ending.
 */
#include "app/batch/orvbatchoutput.h"

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// Uses the window's translation context, so these texts are looked up among those of
// OrvBatchWindow.
QString Tr(const char *text)
{
    return QCoreApplication::translate("OrvBatchWindow", text);
}

// Bounds the search when the folder refuses every name.
constexpr int kMaxCounter = 100000;

// A negative counter means the plain name: "IMG" with ".tif" gives "IMG.tif" for -1 and
// "IMG_0.tif" for 0.
QString NameOf(const QString &title, int counter, const QString &ending)
{
    return counter < 0 ? title + ending : QStringLiteral("%1_%2%3").arg(title).arg(counter).arg(ending);
}

const char kFolderKey[] = "Run/Folder";
const char kEndingKey[] = "Run/Ending";
const char kTitlesGroup[] = "Titles/";

// The result name a staged file of the writer was for: ".NAME.XXXXXX.part"
// gives NAME; empty for anything else.
QString StagedFor(const QString &entry)
{
    // ".IMG_2.tif.a1B2c3.part" gives "IMG_2.tif"; the first group may contain dots because the six
    // characters and the suffix are fixed at the end.
    static const QRegularExpression staged(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}\\.part$"));
    const QRegularExpressionMatch match = staged.match(entry);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Whether name is title + ending or title_N + ending for one of titles.
bool IsResultName(const QString &name, const QString &ending, const QSet<QString> &titles)
{
    if (!name.endsWith(ending))
        return false;
    // The whole stem is tried first, so a title that itself ends in a number, such as "IMG_01",
    // matches directly. "IMG_01_3" then matches through its counter, while "IMG_01_a" does not.
    const QString stem = name.chopped(ending.size());
    if (titles.contains(stem))
        return true;
    static const QRegularExpression counted(QStringLiteral("^(.+)_[0-9]+$"));
    const QRegularExpressionMatch match = counted.match(stem);
    return match.hasMatch() && titles.contains(match.captured(1));
}

} // namespace

namespace BatchOutput
{

// exists() follows links and is false for a dangling one, so links are asked about separately and
// count as taken.
bool NameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Tries the plain name, then _0 up to _99999, and returns an empty string if all are taken. The
// answer holds just for the moment of the look; CommitResult is what claims a name.
QString FreePath(const QString &targetFolder, const QString &title, const QString &ending)
{
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        const QString path = targetFolder + QLatin1Char('/') + NameOf(title, counter, ending);
        if (!NameTaken(path))
            return path;
    }
    return QString();
}

QString CommitResult(const QString &staged, const QString &targetFolder, const QString &title, const QString &ending,
                     QString *error)
{
    QString reason;
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        const QString path = targetFolder + QLatin1Char('/') + NameOf(title, counter, ending);
        if (NameTaken(path))
            continue;
        // Relies on CommitNew refusing an existing target and leaving the cause in errno, which
        // must be read before another call can change it.
        if (StagedFile::CommitNew(staged, path))
            return path;
        // Taken by someone else since the look: the next name. Anything
        // else (the folder gone, no permission) fails for every name.
        const int failure = errno;
        if (failure != EEXIST) {
            reason = QString::fromLocal8Bit(std::strerror(failure));
            break;
        }
    }
    // The reason is still empty when the loop ran out of names without any other error.
    if (error)
        *error = reason.isEmpty() ? Tr("kein freier Dateiname") : reason;
    return QString();
}

QString JournalPath(const QString &userFolder)
{
    // No separator is added, so userFolder has to end with one.
    return userFolder + QStringLiteral("batchrun.ini");
}

bool BeginRun(const QString &journal, const QString &targetFolder, const QString &ending, const QStringList &titles)
{
    CIniFile file;
    file.SetValue(QString::fromLatin1(kFolderKey), targetFolder);
    file.SetValue(QString::fromLatin1(kEndingKey), ending);
    // Titles get numbered keys, Titles/0, Titles/1 and so on; the sweep collects them by the group
    // prefix, so their order does not matter.
    for (int i = 0; i < titles.size(); ++i)
        file.SetValue(QString::fromLatin1(kTitlesGroup) + QString::number(i), titles.at(i));
    if (file.Write(journal))
        return true;
    std::cout << "BatchOutput::BeginRun() -> The journal could not be written: "
              << QFile::encodeName(journal).constData() << std::endl;
    return false;
}

void EndRun(const QString &journal)
{
    const QFileInfo info(journal);
    // Only a plain file is deleted; a link at this path is left alone.
    if (info.isFile() && !info.isSymLink())
        QFile::remove(journal);
}

// Works from the journal alone and touches nothing unless folder, ending and titles all pass the
// checks below. A journal that cannot be read is removed without a sweep.
void SweepInterruptedRun(const QString &journal)
{
    const QFileInfo info(journal);
    if (!info.isFile() || info.isSymLink())
        return;
    CIniFile file;
    if (file.Read(journal)) {
        const QString folder = file.Value(QString::fromLatin1(kFolderKey)).toString();
        const QString ending = file.Value(QString::fromLatin1(kEndingKey)).toString();
        QSet<QString> titles;
        for (const QString &key : file.Keys())
            if (key.startsWith(QLatin1String(kTitlesGroup)))
                titles.insert(file.Value(key).toString());
        // Only the names of the journal's rows in its one folder: a title
        // with a "/" names no file there.
        titles.removeIf([](const QString &title) { return title.isEmpty() || title.contains(QLatin1Char('/')); });
        const QFileInfo target(folder);
        // A relative folder would depend on the current working directory, and a link could lead
        // elsewhere, so both are refused.
        if (!ending.isEmpty() && !ending.contains(QLatin1Char('/')) && !titles.isEmpty() && !target.isRelative() &&
            target.isDir() && !target.isSymLink()) {
            const QDir dir(folder);
            QSet<QString> names;
            // Staged names begin with a dot, so without the Hidden filter none would be listed.
            // The set merges several staged files of one result, as the removal below takes the
            // result's name.
            for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                const QString name = StagedFor(entry);
                if (!name.isEmpty() && IsResultName(name, ending, titles))
                    names.insert(name);
            }
            // The staging rule decides what is left over: older than this
            // start, a plain file.
            for (const QString &name : std::as_const(names))
                StagedFile::RemoveStaleStaging(dir.filePath(name));
            std::cout << "BatchOutput::SweepInterruptedRun() -> " << QFile::encodeName(folder).constData() << ": "
                      << names.size() << " staged files looked at" << std::endl;
        }
    }
    EndRun(journal);
}

// 125000 ms remaining gives 2 minutes and 5 seconds, and 61000 ms uses both singular forms.
// Fractions are cut off, so below one second only the count is shown.
QString ProgressText(int done, int total, double remainingMs)
{
    QString text = QStringLiteral("%1/%2 ").arg(done).arg(total) + Tr("abgeschlossen");
    const int minutes = int(remainingMs / 60000.0);
    const int seconds = int(remainingMs / 1000.0) % 60;
    if (minutes <= 0 && seconds <= 0)
        return text;
    text += QStringLiteral(" - ") + Tr("geschätze Restzeit") + QStringLiteral(": ");
    if (minutes > 1)
        text += QString::number(minutes) + QLatin1Char(' ') + Tr("Minuten") + QLatin1Char(' ');
    else if (minutes == 1)
        text += QStringLiteral("1 ") + Tr("Minute") + QLatin1Char(' ');
    if (seconds > 1)
        text += QString::number(seconds) + QLatin1Char(' ') + Tr("Sekunden");
    else if (seconds == 1)
        text += QStringLiteral("1 ") + Tr("Sekunde");
    return text;
}

} // namespace BatchOutput
