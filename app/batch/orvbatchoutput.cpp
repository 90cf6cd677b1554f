#include "app/batch/orvbatchoutput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("OrvBatchWindow", text);
}

// Bounds the search when the folder refuses every creation.
constexpr int kMaxCounter = 100000;

} // namespace

namespace BatchOutput
{

bool NameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString ReservePath(const QString &targetFolder, const QString &title, const QString &extension, QString *error)
{
    QString reason;
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        const QString name = counter < 0 ? title + extension
                                         : QStringLiteral("%1_%2%3").arg(title).arg(counter).arg(extension);
        const QString path = targetFolder + QLatin1Char('/') + name;
        if (NameTaken(path))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return path;
        }
        reason = file.errorString();
        // Created by someone else since the look: the next name. Anything
        // else (no such folder, no permission) fails for every name.
        if (!NameTaken(path))
            break;
    }
    if (error)
        *error = reason.isEmpty() ? Tr("kein freier Dateiname") : reason;
    return QString();
}

void ReleasePath(const QString &path)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() && !info.isSymLink() && info.size() == 0)
        QFile::remove(path);
}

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
