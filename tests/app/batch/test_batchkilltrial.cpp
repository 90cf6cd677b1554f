// Kill trials of the batch run: acutix-batchkilltrial (batchkilltrial_main.cpp)
// runs a batch of three pictures into a target folder that holds files of
// the user's under the results' names, and is killed with SIGKILL where a
// result is written completely but not yet under its name, and at seeded
// moments of its run. After every kill a fresh start must find the user's
// files as they were and complete results under the rows' names, and
// nothing else: no staged file, no empty file, no journal.
//
// The random kills are ACUTIX_BATCH_KILLTRIAL_ROUNDS (a few by default; the
// long run is tests/app/batch/batchkilltrials.sh ROUNDS) with the seed
// ACUTIX_BATCH_KILLTRIAL_SEED, printed on every failure, in the format
// ACUTIX_BATCH_KILLTRIAL_FORMAT (JPEG by default). The moments are
// spread over the length of an unkilled run, measured first; nothing asserts
// on a duration.

#include "tests/app/batch/batchfixtures.h"
#include "tests/support/killdriver.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>

#ifndef ACUTIX_BATCHKILLTRIAL_EXECUTABLE
#error "ACUTIX_BATCHKILLTRIAL_EXECUTABLE must name the kill-trial driver"
#endif

namespace
{
using killdriver::EnvironmentNumber;

constexpr unsigned kDefaultSeed = 11;
constexpr int kDefaultRounds = 2;

class CBatchKillTrial
{
public:
    // A fresh trial folder: the source pictures and the user's files in the
    // target under the first result names.
    bool Prepare(const QString &extension)
    {
        m_pFolder = std::make_unique<QTemporaryDir>();
        const QString root = m_pFolder->path();
        if (!QDir().mkpath(root + QStringLiteral("/source")) || !QDir().mkpath(root + QStringLiteral("/target")))
            return false;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            if (!batchfixtures::WriteJpeg(root + QStringLiteral("/source/") + QLatin1String(name), 600, 500))
                return false;
        const QString ending = extension == QLatin1String(".tif32") ? QStringLiteral(".tif") : extension;
        for (const QString &name : {QStringLiteral("a_jpg") + ending, QStringLiteral("b_jpg_0") + ending})
            if (!batchfixtures::WriteBytesTo(root + QStringLiteral("/target/") + name, "user's own file"))
                return false;
        m_strExtension = extension;
        return true;
    }
    void Keep() { m_pFolder->setAutoRemove(false); }
    QString Folder() const { return m_pFolder->path(); }

    struct SRun
    {
        QStringList lines;
        bool killed = false; // from outside, or where it paused
        QString Last() const { return lines.isEmpty() ? QString() : lines.last(); }
    };

    // Runs the driver; killAfterMs >= 0 kills it that long after "ready",
    // pauseAt > 0 has it end itself where the pauseAt-th result waits for
    // its name.
    SRun Run(qint64 killAfterMs, int pauseAt)
    {
        QStringList arguments{Folder(), QStringLiteral("run"), m_strExtension};
        if (pauseAt > 0)
            arguments << QStringLiteral("pause:%1").arg(pauseAt);
        SRun run;
        run.lines = killdriver::Run(QStringLiteral(ACUTIX_BATCHKILLTRIAL_EXECUTABLE), arguments,
                                    [killAfterMs](qint64 sinceReady) { return killAfterMs >= 0 && sinceReady >= killAfterMs; },
                                    &run.killed);
        run.killed = run.killed || run.lines.contains(QStringLiteral("paused"));
        return run;
    }
    // The next start's verdict.
    SRun Check()
    {
        SRun run;
        run.lines = killdriver::Run(QStringLiteral(ACUTIX_BATCHKILLTRIAL_EXECUTABLE),
                                    {Folder(), QStringLiteral("check"), m_strExtension},
                                    [](qint64) { return false; }, &run.killed);
        return run;
    }

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
    QString m_strExtension;
};

// What the kills of a trial came to.
struct SFigures
{
    int killed = 0;  // runs killed before their end
    int results = 0; // complete results the next starts found
};

// One kill and the next start: empty when the disk is as it must be.
QString KillAndCheck(CBatchKillTrial &trial, const QString &extension, qint64 killAfterMs, int pauseAt,
                     SFigures *figures = nullptr)
{
    if (!trial.Prepare(extension))
        return QStringLiteral("the trial folder could not be made");
    const CBatchKillTrial::SRun run = trial.Run(killAfterMs, pauseAt);
    if (!run.killed && !run.Last().startsWith(QLatin1String("done")))
        return QStringLiteral("run: ") + run.lines.join(QLatin1Char('|'));
    const CBatchKillTrial::SRun check = trial.Check();
    if (!check.Last().startsWith(QLatin1String("check ok")))
        return check.lines.join(QLatin1Char('|'));
    // Three rows: never more results than rows, all three when the run ended.
    const int results = check.Last().section(QLatin1Char(' '), 3, 3).toInt();
    if (results > 3 || (!run.killed && results != 3))
        return QStringLiteral("%1 results (killed: %2)").arg(results).arg(run.killed);
    if (figures) {
        figures->killed += run.killed ? 1 : 0;
        figures->results += results;
    }
    return QString();
}

TEST(BatchKillTrial, AKilledRunLeavesNothingBehindAfterTheNextStartAndLosesNothing)
{
    // Killed where a result is complete and not yet named: the first row,
    // and the third after two have their names (a 32-bit TIFF too).
    const struct
    {
        const char *extension;
        int pauseAt;
    } paused[] = {{".jpg", 1}, {".jpg", 3}, {".tif32", 2}};
    for (const auto &c : paused) {
        CBatchKillTrial trial;
        const QString failure = KillAndCheck(trial, QLatin1String(c.extension), -1, c.pauseAt);
        if (!failure.isEmpty())
            trial.Keep();
        EXPECT_TRUE(failure.isEmpty()) << c.extension << " pause " << c.pauseAt << ": " << failure.toStdString()
                                       << " in " << trial.Folder().toStdString();
    }

    // The length of a whole run, then kills spread over it.
    // The format of the random kills: JPEG, or ACUTIX_BATCH_KILLTRIAL_FORMAT
    // (an extension of the format list, ".tif32" for example).
    const QString format = qEnvironmentVariableIsSet("ACUTIX_BATCH_KILLTRIAL_FORMAT")
                               ? qEnvironmentVariable("ACUTIX_BATCH_KILLTRIAL_FORMAT")
                               : QStringLiteral(".jpg");
    CBatchKillTrial whole;
    ASSERT_TRUE(whole.Prepare(format));
    const CBatchKillTrial::SRun full = whole.Run(-1, 0);
    ASSERT_TRUE(full.Last().startsWith(QLatin1String("done"))) << full.lines.join(QLatin1Char('|')).toStdString();
    // "done saved S failed F ms T"
    const qint64 runMs = full.Last().section(QLatin1Char(' '), 6, 6).toLongLong();
    ASSERT_GT(runMs, 0) << full.Last().toStdString();
    const unsigned seed = EnvironmentNumber("ACUTIX_BATCH_KILLTRIAL_SEED", kDefaultSeed);
    const int rounds = int(EnvironmentNumber("ACUTIX_BATCH_KILLTRIAL_ROUNDS", kDefaultRounds));
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> moment(0, runMs + runMs / 5);
    int failures = 0;
    SFigures figures;
    for (int round = 0; round < rounds; ++round) {
        const qint64 killAfter = moment(random);
        CBatchKillTrial trial;
        const QString failure = KillAndCheck(trial, format, killAfter, 0, &figures);
        if (!failure.isEmpty()) {
            trial.Keep();
            ++failures;
        }
        EXPECT_TRUE(failure.isEmpty()) << "seed " << seed << " round " << round << " kill after " << killAfter
                                       << " ms: " << failure.toStdString() << " in " << trial.Folder().toStdString();
    }
    std::cout << "Batch kill trial: " << rounds << " random kills of " << format.toStdString() << " runs (seed "
              << seed << ", run " << runMs
              << " ms): " << figures.killed << " killed before the end, " << figures.results
              << " complete results found, " << failures << " failed" << std::endl;
}

} // namespace
