// Kill trials: the real program (acutix-killtrial, see killtrial_main.cpp)
// saves its project and its result round after round and is killed with
// SIGKILL, at each rename of a save (where it pauses) and at seeded random
// moments. After every kill a fresh start must find the complete old or the
// complete new project (its keys, the preset it shows and what it renders)
// and the old or the complete new result, never a mix.
//
// The random trial runs ACUTIX_KILLTRIAL_ROUNDS kills (a few by default; the
// long run is tests/app/mainwindow/killtrials.sh ROUNDS) with the seed
// ACUTIX_KILLTRIAL_SEED (fixed by default), printed on every failure so that
// a run can be repeated. The moments are random delays measured against the
// driver's own pace; nothing asserts on a duration.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>
#include <random>

#include <signal.h>
#include <sys/types.h>

#ifndef ACUTIX_KILLTRIAL_EXECUTABLE
#error "ACUTIX_KILLTRIAL_EXECUTABLE must name the kill-trial driver"
#endif

namespace
{
constexpr unsigned kDefaultSeed = 39;
constexpr int kDefaultRounds = 6;
// A driver or check that shows no sign of life for this long is stuck (a
// box nobody answers): the trial fails instead of waiting for ever.
constexpr int kStuckMs = 120000;

unsigned EnvironmentNumber(const char *name, unsigned fallback)
{
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

// One trial folder and the driver's processes in it.
class CKillTrial
{
public:
    CKillTrial() { m_Folder.setAutoRemove(true); }

    bool IsValid() const { return m_Folder.isValid(); }
    QString Folder() const { return m_Folder.path(); }
    // A failed trial keeps its folder for a look at the disk.
    void Keep() { m_Folder.setAutoRemove(false); }

    // Starts the driver; stop(line, elapsed ms since "ready", rounds done)
    // is asked after every line of it and at least every 5 ms, and a true
    // answer kills it. Returns what went wrong, empty when it was killed as
    // meant. The driver's lines are kept in Lines().
    QString DriveAndKill(unsigned seed, const QString &pause,
                         const std::function<bool(const QString &line, qint64 sinceReady, int roundsDone)> &stop)
    {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{Folder(), QStringLiteral("drive"), QString::number(seed)};
        if (!pause.isEmpty())
            arguments << pause;
        driver.start(QStringLiteral(ACUTIX_KILLTRIAL_EXECUTABLE), arguments);
        if (!driver.waitForStarted())
            return QStringLiteral("the driver does not start");
        m_Lines.clear();
        QByteArray pending;
        QElapsedTimer sinceReady;
        QElapsedTimer sinceStart;
        sinceStart.start();
        int roundsDone = 0;
        for (;;) {
            driver.waitForReadyRead(5);
            pending += driver.readAll();
            QString line;
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                const QString text = QString::fromUtf8(pending.left(end));
                if (!text.startsWith(QLatin1String("KILLTRIAL ")))
                    continue;
                line = text.mid(10);
                m_Lines << line;
                if (line == QLatin1String("ready"))
                    sinceReady.start();
                if (line.endsWith(QLatin1String(" done")))
                    ++roundsDone;
                if (line.startsWith(QLatin1String("driver failed")) || line.startsWith(QLatin1String("progress error")))
                    return Stop(driver, line);
                if (stop(line, sinceReady.isValid() ? sinceReady.elapsed() : -1, roundsDone))
                    return Kill(driver);
            }
            if (stop(QString(), sinceReady.isValid() ? sinceReady.elapsed() : -1, roundsDone))
                return Kill(driver);
            if (driver.state() == QProcess::NotRunning)
                return QStringLiteral("the driver ended on its own");
            if (sinceStart.elapsed() > kStuckMs)
                return Stop(driver, QStringLiteral("the driver is stuck"));
        }
    }

    // A fresh start looks at the disk. Returns its verdict line ("check ok
    // project P result R" or "check failed: ...").
    QString Check()
    {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral(ACUTIX_KILLTRIAL_EXECUTABLE), {Folder(), QStringLiteral("check")});
        if (!check.waitForFinished(kStuckMs)) {
            check.kill();
            check.waitForFinished();
            return QStringLiteral("check failed: the check is stuck");
        }
        QString verdict = QStringLiteral("check failed: no verdict");
        for (const QByteArray &raw : check.readAll().split('\n')) {
            const QString text = QString::fromUtf8(raw);
            if (text.startsWith(QLatin1String("KILLTRIAL check ")) || text.startsWith(QLatin1String("KILLTRIAL progress")))
                verdict = text.mid(10);
        }
        if (check.exitStatus() != QProcess::NormalExit || (check.exitCode() != 0) != verdict.startsWith(QLatin1String("check failed")))
            verdict = QStringLiteral("check failed: exit code %1 with \"%2\"").arg(check.exitCode()).arg(verdict);
        return verdict;
    }

    const QStringList &Lines() const { return m_Lines; }

private:
    static QString Kill(QProcess &driver)
    {
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        driver.waitForFinished();
        return {};
    }
    static QString Stop(QProcess &driver, const QString &why)
    {
        Kill(driver);
        return why;
    }

    QTemporaryDir m_Folder;
    QStringList m_Lines;
};

// "check ok project P result R" into P and R ("none" or a round).
bool ParseVerdict(const QString &verdict, QString &project, QString &result)
{
    static const QRegularExpression pattern(QStringLiteral("^check ok project (\\S+) result (\\S+)$"));
    const QRegularExpressionMatch match = pattern.match(verdict);
    if (!match.hasMatch())
        return false;
    project = match.captured(1);
    result = match.captured(2);
    return true;
}

// The round the driver's next save runs in: the rounds a driver numbered
// go on from the highest one its journal names.
int RoundsNamed(const QStringList &lines)
{
    static const QRegularExpression pattern(QStringLiteral("^round (\\d+) "));
    int highest = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest;
}

} // namespace

// Killed where each save renames: at the four steps of the project's swap
// (old data folder aside, new one in, project file over the old one, old
// data folder removed) and before the result replaces the last one; once
// in a project's first save, once over a complete earlier round. From the
// first step on the new project is complete and the next start finishes
// it; the result is the old one until its rename.
TEST(KillTrial, KilledAtEachRenameTheNextStartFindsTheOldOrTheNewState)
{
    const QStringList seams = {QStringLiteral("project:%1:1"), QStringLiteral("project:%1:2"),
                               QStringLiteral("project:%1:3"), QStringLiteral("project:%1:4"),
                               QStringLiteral("result:%1")};
    for (const QString &seam : seams) {
        CKillTrial trial;
        ASSERT_TRUE(trial.IsValid());
        // First save (round 1), then a later round over a complete one.
        for (int round : {1, 3}) {
            const QString pause = seam.arg(round);
            SCOPED_TRACE(("pause " + pause + " in " + trial.Folder()).toStdString());
            const QString failed = trial.DriveAndKill(kDefaultSeed, pause, [](const QString &line, qint64, int) {
                return line.startsWith(QLatin1String("paused "));
            });
            if (!failed.isEmpty())
                trial.Keep();
            ASSERT_EQ(failed, QString()) << trial.Lines().join(QLatin1Char('\n')).toStdString();
            const QString verdict = trial.Check();
            QString project, result;
            if (!ParseVerdict(verdict, project, result))
                trial.Keep();
            ASSERT_TRUE(ParseVerdict(verdict, project, result)) << verdict.toStdString();
            const bool resultPause = seam.startsWith(QLatin1String("result"));
            // The project of the paused round was complete before its swap.
            EXPECT_EQ(project, QString::number(round));
            // Killed before its rename the result is the last complete one.
            const QString oldResult = round == 1 ? QStringLiteral("none") : QString::number(round - 1);
            EXPECT_EQ(result, oldResult) << (resultPause ? "at the result's rename" : "in the project's swap");
        }
    }
}

// Killed at seeded random moments of the driver's work, each start going on
// from what the last kill left.
TEST(KillTrial, KilledAtRandomMomentsTheNextStartFindsTheOldOrTheNewState)
{
    const unsigned seed = EnvironmentNumber("ACUTIX_KILLTRIAL_SEED", kDefaultSeed);
    const int rounds = static_cast<int>(EnvironmentNumber("ACUTIX_KILLTRIAL_ROUNDS", kDefaultRounds));
    std::mt19937 random(seed);
    CKillTrial trial;
    ASSERT_TRUE(trial.IsValid());

    // The driver's pace: the time of a round, from the rounds seen so far.
    qint64 roundMs = 300;
    std::map<QString, int> outcomes;
    for (int kill = 1; kill <= rounds; ++kill) {
        SCOPED_TRACE(QStringLiteral("seed %1, kill %2 of %3, folder %4")
                         .arg(seed)
                         .arg(kill)
                         .arg(rounds)
                         .arg(trial.Folder())
                         .toStdString());
        // After 0 to 2 complete rounds, a moment within the next one (or
        // at the start, before the first).
        const int roundsBefore = static_cast<int>(random() % 3);
        const qint64 delayMs = static_cast<qint64>(random() % static_cast<unsigned>(roundMs + 1));
        qint64 deadline = -1;
        qint64 lastDone = 0;
        const QString failed =
            trial.DriveAndKill(seed, QString(), [&](const QString &line, qint64 sinceReady, int roundsDone) {
                if (sinceReady < 0)
                    return false;
                if (line.endsWith(QLatin1String(" done"))) {
                    if (roundsDone > 1)
                        roundMs = (roundMs + sinceReady - lastDone) / 2;
                    lastDone = sinceReady;
                }
                if (deadline < 0 && roundsDone >= roundsBefore)
                    deadline = sinceReady + delayMs;
                return deadline >= 0 && sinceReady >= deadline;
            });
        if (!failed.isEmpty())
            trial.Keep();
        ASSERT_EQ(failed, QString()) << trial.Lines().join(QLatin1Char('\n')).toStdString();
        const QString verdict = trial.Check();
        QString project, result;
        if (!ParseVerdict(verdict, project, result))
            trial.Keep();
        ASSERT_TRUE(ParseVerdict(verdict, project, result)) << verdict.toStdString();
        // Where the kill fell, from what the start found of the round the
        // driver was in: both saves still old, the project new and the
        // result old, or both new.
        const QString killedRound = QString::number(RoundsNamed(trial.Lines()));
        ++outcomes[QStringLiteral("project %1, result %2")
                       .arg(project == killedRound ? QStringLiteral("new") : QStringLiteral("old"),
                            result == killedRound ? QStringLiteral("new") : QStringLiteral("old"))];
    }
    std::cout << "Kill trial, seed " << seed << ", " << rounds << " kills, every start found the old or the new state:\n";
    for (const auto &[outcome, count] : outcomes)
        std::cout << "  " << count << " x " << outcome.toStdString() << '\n';
}
