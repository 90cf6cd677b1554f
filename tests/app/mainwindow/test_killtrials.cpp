// Kill trials: the real program (acutix-killtrial, see killtrial_main.cpp)
// saves its project, its result and the user's changed preset round after
// round and is killed with SIGKILL, at each rename of a save (where it
// pauses) and at seeded random moments. After every kill a fresh start must
// find the complete old or the complete new project (its keys, the preset it
// shows and what it renders), the old or the complete new result and the old
// or the complete new preset file, never a mix.
//
// The random trial runs ACUTIX_KILLTRIAL_ROUNDS kills (a few by default; the
// long run is tests/app/mainwindow/killtrials.sh ROUNDS) with the seed
// ACUTIX_KILLTRIAL_SEED (fixed by default), printed on every failure so that
// a run can be repeated. The moments are random delays measured against the
// driver's own pace; nothing asserts on a duration.

#include "tests/support/killdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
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
using killdriver::EnvironmentNumber;

constexpr unsigned kDefaultSeed = 39;
constexpr int kDefaultRounds = 6;
// A driver or check that shows no sign of life for this long is stuck (a
// box nobody answers): the trial fails instead of waiting for ever.
constexpr int kStuckMs = 120000;

// One trial folder and the driver's processes in it.
class CKillTrial
{
public:
    bool IsValid() const { return m_Folder.isValid(); }
    QString Folder() const { return m_Folder.path(); }
    // A failed trial keeps its folder for a look at the disk.
    void Keep() { m_Folder.setAutoRemove(false); }

    // How a start of the driver ended: failure says what went wrong.
    struct SRun
    {
        QString failure;
        bool killed = false;
        int exitCode = -1;
    };
    using Stop = std::function<bool(const QString &line, qint64 sinceReady, int roundsDone)>;

    // Starts acutix-killtrial with the trial folder and arguments; stop(line,
    // ms since "ready", rounds done) is asked after each of its lines and at
    // least every 5 ms, and a true answer kills it. Its lines are kept in
    // Lines().
    SRun Run(const QStringList &arguments, const Stop &stop)
    {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral(ACUTIX_KILLTRIAL_EXECUTABLE), QStringList{Folder()} + arguments);
        if (!driver.waitForStarted())
            return {QStringLiteral("the driver does not start")};
        m_Lines.clear();
        QByteArray pending;
        QElapsedTimer sinceReady;
        // Time since the driver last said something: a start on a busy
        // machine and the rounds after it may together take longer than the
        // limit, a single step may not.
        QElapsedTimer sinceLastLine;
        sinceLastLine.start();
        int roundsDone = 0;
        for (;;) {
            driver.waitForReadyRead(5);
            pending += driver.readAll();
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                const QString text = QString::fromUtf8(pending.left(end));
                if (!text.startsWith(QLatin1String("KILLTRIAL ")))
                    continue;
                const QString line = text.mid(10);
                m_Lines << line;
                sinceLastLine.restart();
                if (line == QLatin1String("ready"))
                    sinceReady.start();
                if (line.endsWith(QLatin1String(" done")))
                    ++roundsDone;
                if (line.startsWith(QLatin1String("driver failed")) || line.startsWith(QLatin1String("progress error")))
                {
                    Kill(driver);
                    return {line};
                }
                if (stop(line, sinceReady.isValid() ? sinceReady.elapsed() : -1, roundsDone)) {
                    Kill(driver);
                    return {QString(), true};
                }
            }
            if (driver.state() == QProcess::NotRunning) {
                if (driver.exitStatus() != QProcess::NormalExit)
                    return {QStringLiteral("the driver crashed")};
                return {QString(), false, driver.exitCode()};
            }
            if (stop(QString(), sinceReady.isValid() ? sinceReady.elapsed() : -1, roundsDone)) {
                Kill(driver);
                return {QString(), true};
            }
            if (sinceLastLine.elapsed() > kStuckMs) {
                Kill(driver);
                return {QStringLiteral("the driver is stuck")};
            }
        }
    }

    // Drives rounds until stop says to kill; empty when it was killed so.
    QString DriveAndKill(unsigned seed, const QStringList &options, const Stop &stop)
    {
        const SRun run = Run(QStringList{QStringLiteral("drive"), QString::number(seed)} + options, stop);
        if (!run.failure.isEmpty() || run.killed)
            return run.failure;
        return QStringLiteral("the driver ended on its own (exit code %1)").arg(run.exitCode);
    }

    // Killed at the "paused" line of a pausing seam.
    QString DriveUntilPaused(unsigned seed, const QStringList &options)
    {
        return DriveAndKill(seed, options, [](const QString &line, qint64, int) {
            return line.startsWith(QLatin1String("paused "));
        });
    }

    // The line of the run that begins with prefix, without it; a null
    // string when there is none.
    QString LineAfter(const QString &prefix) const
    {
        for (const QString &line : m_Lines)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return {};
    }

    // A fresh start looks at the disk. Returns its verdict ("check ok
    // project P result R" or "check failed: ..."); Lines() are then its.
    QString Check()
    {
        const SRun run = Run({QStringLiteral("check")}, [](const QString &, qint64, int) { return false; });
        if (!run.failure.isEmpty())
            return QStringLiteral("check failed: ") + run.failure;
        const QString verdict = LineAfter(QStringLiteral("check "));
        if (verdict.isNull() || (run.exitCode != 0) != verdict.startsWith(QLatin1String("failed")))
            return QStringLiteral("check failed: exit code %1 with \"%2\"").arg(run.exitCode).arg(verdict);
        return QStringLiteral("check ") + verdict;
    }

    const QStringList &Lines() const { return m_Lines; }

private:
    static void Kill(QProcess &driver)
    {
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        driver.waitForFinished();
    }

    QTemporaryDir m_Folder;
    QStringList m_Lines;
};

// "check ok project P result R" into P and R ("none" or a round).
bool ParseVerdict(const QString &verdict, QString &project, QString &result, QString &preset)
{
    static const QRegularExpression pattern(
        QStringLiteral("^check ok project (\\S+) result (\\S+) preset (\\S+)$"));
    const QRegularExpressionMatch match = pattern.match(verdict);
    if (!match.hasMatch())
        return false;
    project = match.captured(1);
    result = match.captured(2);
    preset = match.captured(3);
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
// data folder removed), before the result replaces the last one and before
// the preset's staged file is put in place; once in the first round, once
// over a complete earlier round. From the first step on the new project is
// complete and the next start finishes it; the result and the preset are the
// old ones until their rename.
TEST(KillTrial, KilledAtEachRenameTheNextStartFindsTheOldOrTheNewState)
{
    const QStringList seams = {QStringLiteral("project:%1:1"), QStringLiteral("project:%1:2"),
                               QStringLiteral("project:%1:3"), QStringLiteral("project:%1:4"),
                               QStringLiteral("result:%1"), QStringLiteral("preset:%1")};
    for (const QString &seam : seams) {
        CKillTrial trial;
        ASSERT_TRUE(trial.IsValid());
        // First save (round 1), then a later round over a complete one.
        for (int round : {1, 3}) {
            const QString pause = seam.arg(round);
            SCOPED_TRACE(("pause " + pause + " in " + trial.Folder()).toStdString());
            const QString failed = trial.DriveUntilPaused(kDefaultSeed, {pause});
            if (!failed.isEmpty())
                trial.Keep();
            ASSERT_EQ(failed.toStdString(), "") << trial.Lines().join(QLatin1Char('\n')).toStdString();
            const QString verdict = trial.Check();
            QString project, result, preset;
            if (!ParseVerdict(verdict, project, result, preset))
                trial.Keep();
            ASSERT_TRUE(ParseVerdict(verdict, project, result, preset)) << verdict.toStdString();
            const bool presetPause = seam.startsWith(QLatin1String("preset"));
            const bool resultPause = seam.startsWith(QLatin1String("result"));
            // The project of the paused round was complete before its swap.
            EXPECT_EQ(project.toStdString(), std::to_string(round));
            // Killed before its rename the result is the last complete one;
            // the preset is saved after it.
            const QString oldResult = round == 1 ? QStringLiteral("none") : QString::number(round - 1);
            EXPECT_EQ(result.toStdString(), presetPause ? std::to_string(round) : oldResult.toStdString())
                << (resultPause ? "at the result's rename" : "in the project's swap");
            EXPECT_EQ(preset.toStdString(), std::to_string(round - 1)) << "the preset is the last complete one";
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
            trial.DriveAndKill(seed, {}, [&](const QString &line, qint64 sinceReady, int roundsDone) {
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
        ASSERT_EQ(failed.toStdString(), "") << trial.Lines().join(QLatin1Char('\n')).toStdString();
        const QString killedRound = QString::number(RoundsNamed(trial.Lines()));
        const QString verdict = trial.Check();
        QString project, result, preset;
        if (!ParseVerdict(verdict, project, result, preset))
            trial.Keep();
        ASSERT_TRUE(ParseVerdict(verdict, project, result, preset)) << verdict.toStdString();
        // Where the kill fell, from what the start found of the round the
        // driver was in: all saves still old, the project new and the rest
        // old, project and result new, or all new.
        const auto age = [&](const QString &round) {
            return round == killedRound ? QStringLiteral("new") : QStringLiteral("old");
        };
        ++outcomes[QStringLiteral("project %1, result %2, preset %3").arg(age(project), age(result), age(preset))];
    }
    std::cout << "Kill trial, seed " << seed << ", " << rounds
              << " kills, every start found the old or the new state:\n";
    for (const auto &[outcome, count] : outcomes)
        std::cout << "  " << count << " x " << outcome.toStdString() << '\n';
}

// After a crash: the driver's round changes the document and an event
// handler throws before it is saved; the crash guard saves the recovery
// project. Each later start answers "Ja" and must show that round's preset
// and picture. A kill during the crash guard's save keeps the earlier
// recovery project until the new one is complete, a kill with the recovered
// document open offers it again, and a window closed without saving it
// lets it go.
TEST(KillTrial, AfterACrashTheNextStartOffersTheRecoveredWork)
{
    CKillTrial trial;
    ASSERT_TRUE(trial.IsValid());
    // Each start with "Ja": its verdict, the start killed with the recovered
    // document open (or, with close, ended as the user ends the program).
    const auto recover = [&trial](bool close = false) {
        const CKillTrial::SRun run =
            trial.Run(close ? QStringList{QStringLiteral("recover"), QStringLiteral("close")}
                            : QStringList{QStringLiteral("recover")},
                      [close](const QString &line, qint64, int) {
                          return !close && line.startsWith(QLatin1String("recover ok"));
                      });
        if (!run.failure.isEmpty())
            return run.failure;
        QString verdict = trial.LineAfter(QStringLiteral("recover "));
        if (verdict.startsWith(QLatin1String("ok")) && trial.LineAfter(QStringLiteral("asked")).isNull())
            verdict += QStringLiteral(" without the question");
        return verdict;
    };
    const auto keepOnFailure = [&trial] {
        if (::testing::Test::HasFailure())
            trial.Keep();
    };
    SCOPED_TRACE(("folder " + trial.Folder()).toStdString());

    // The first round crashes, and its recovery save is killed in its swap,
    // its project file complete but not yet in place: the next start
    // finishes the save and offers it.
    ASSERT_EQ(
        trial.DriveUntilPaused(kDefaultSeed, {QStringLiteral("crash:1"), QStringLiteral("recovery:3")}).toStdString(),
        "");
    EXPECT_EQ(recover().toStdString(), "ok 1");
    keepOnFailure();

    // Round 2 (the driver took the recovered document) crashes and the
    // guard saves it before the crash box; the start offers it, and after a
    // kill with it open, offers it again.
    {
        const CKillTrial::SRun run =
            trial.Run({QStringLiteral("drive"), QString::number(kDefaultSeed), QStringLiteral("crash:2")},
                      [](const QString &, qint64, int) { return false; });
        ASSERT_EQ(run.failure.toStdString(), "");
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(trial.LineAfter(QStringLiteral("crash box: ")).toStdString(), "saved");
    }
    EXPECT_EQ(recover().toStdString(), "ok 2");
    EXPECT_EQ(recover().toStdString(), "ok 2");
    keepOnFailure();

    // Round 3 crashes and is killed before its recovery project is
    // complete: round 2's stays.
    ASSERT_EQ(trial.DriveUntilPaused(kDefaultSeed, {QStringLiteral("crash:3"), QStringLiteral("recovery:staged")})
                  .toStdString(),
              "");
    EXPECT_EQ(recover().toStdString(), "ok 2");

    // Round 4 is killed where its new recovery data folder is being moved
    // in: complete, so it is the one offered.
    ASSERT_EQ(
        trial.DriveUntilPaused(kDefaultSeed, {QStringLiteral("crash:4"), QStringLiteral("recovery:2")}).toStdString(),
        "");
    EXPECT_EQ(recover().toStdString(), "ok 4");
    keepOnFailure();

    // Closed without saving the recovered document: its recovery project
    // goes with the window and the next start offers nothing.
    EXPECT_EQ(recover(true).toStdString(), "ok 4");
    EXPECT_EQ(recover().toStdString(), "none");
    keepOnFailure();
}
