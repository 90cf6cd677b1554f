#pragma once
// Runs a kill-trial driver: a program of the tests that does one kind of
// work over and over and says so in lines beginning "KILLTRIAL ", and kills
// it with SIGKILL when the trial says so.

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

#include <signal.h>
#include <sys/types.h>

namespace killdriver
{
// Starts program with arguments and collects its "KILLTRIAL " lines (without
// the prefix) until it ends or stop(ms since its "ready" line) says to kill
// it; stop is asked after each read, at least every millisecond, once
// "ready" came. killed tells which way it ended.
inline QStringList Run(const QString &program, const QStringList &arguments,
                       const std::function<bool(qint64 sinceReady)> &stop, bool *killed)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(program, arguments);
    *killed = false;
    if (!driver.waitForStarted())
        return {QStringLiteral("driver failed: it does not start")};
    QStringList lines;
    QByteArray pending;
    QElapsedTimer sinceReady;
    for (;;) {
        driver.waitForReadyRead(1);
        pending += driver.readAll();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QString line = QString::fromUtf8(pending.left(end));
            if (!line.startsWith(QLatin1String("KILLTRIAL ")))
                continue;
            lines << line.mid(10);
            if (lines.last() == QLatin1String("ready"))
                sinceReady.start();
        }
        if (driver.state() == QProcess::NotRunning)
            return lines;
        if (sinceReady.isValid() && stop(sinceReady.elapsed())) {
            ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
            driver.waitForFinished();
            *killed = true;
            return lines;
        }
    }
}

// One kill of a trial: the driver's "drive" of folder killed delay ms after
// its "ready", then its "check", a fresh start that looks at the disk. found
// is what the check's verdict "check ok ..." found, empty when the driver
// was not killed or the check failed.
struct SKill
{
    QStringList drive;
    QStringList check;
    bool killed = false;
    QString found;
};

inline SKill KillAndCheck(const QString &program, const QString &folder, qint64 delay)
{
    SKill kill;
    kill.drive = Run(program, {QStringLiteral("drive"), folder},
                     [delay](qint64 sinceReady) { return sinceReady >= delay; }, &kill.killed);
    if (!kill.killed)
        return kill;
    bool killed = false;
    kill.check = Run(program, {QStringLiteral("check"), folder}, [](qint64) { return false; }, &killed);
    const QString verdict = kill.check.isEmpty() ? QString() : kill.check.last();
    if (verdict.startsWith(QLatin1String("check ok ")))
        kill.found = verdict.mid(9);
    return kill;
}

// A number from the environment, or fallback.
inline unsigned EnvironmentNumber(const char *name, unsigned fallback)
{
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}
} // namespace killdriver
