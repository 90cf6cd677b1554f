// Kill trials of the video export: acutix-videokill (videokill_main.cpp)
// exports the same movie round after round over the last one and is killed
// with SIGKILL at seeded random moments. After every kill a fresh start (the
// driver's "check") must have removed the frame folder and the staged movie,
// and find the complete movie, or none before the first round completed.
//
// ACUTIX_VIDEOKILL_KILLS kills (a few by default; the long run is the test
// "video_killtrial_long", label harness), seed ACUTIX_VIDEOKILL_SEED.

#include "tests/support/killdriver.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>

#ifndef ACUTIX_VIDEOKILL_EXECUTABLE
#error "ACUTIX_VIDEOKILL_EXECUTABLE must name the kill driver"
#endif

TEST(VideoKillTrial, KilledDuringVideoExportsTheNextStartFindsNothingLeftAndTheMovieWhole)
{
    const unsigned seed = killdriver::EnvironmentNumber("ACUTIX_VIDEOKILL_SEED", 5);
    const int kills = static_cast<int>(killdriver::EnvironmentNumber("ACUTIX_VIDEOKILL_KILLS", 4));
    std::mt19937 random(seed);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString driver = QStringLiteral(ACUTIX_VIDEOKILL_EXECUTABLE);
    bool killed = false;
    const QStringList prepared =
        killdriver::Run(driver, {QStringLiteral("prepare"), folder.path()}, [](qint64) { return false; }, &killed);
    ASSERT_TRUE(prepared.contains(QStringLiteral("prepared"))) << prepared.join(QLatin1Char('\n')).toStdString();

    // The driver's pace: the time of a round, from the rounds seen so far.
    qint64 roundMs = 500;
    std::map<std::string, int> outcomes;
    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill) + ", folder " +
                     folder.path().toStdString());
        // Somewhere in the first three rounds.
        const qint64 delay = static_cast<qint64>(random() % static_cast<unsigned>(3 * roundMs + 1));
        const killdriver::SKill attempt = killdriver::KillAndCheck(driver, folder.path(), delay);
        if (attempt.found.isEmpty())
            folder.setAutoRemove(false);
        ASSERT_TRUE(attempt.killed) << attempt.drive.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(attempt.found.isEmpty()) << attempt.check.join(QLatin1Char('\n')).toStdString();
        const qsizetype rounds = std::count_if(attempt.drive.begin(), attempt.drive.end(),
                                               [](const QString &line) { return line.endsWith(QLatin1String(" done")); });
        if (rounds > 0)
            roundMs = std::max<qint64>(20, (roundMs + delay / rounds) / 2);
        std::string outcome = attempt.found.toStdString();
        outcome += rounds > 0 ? ", killed after a complete round" : ", killed in the first round";
        for (const QString &line : attempt.check)
            if (line.startsWith(QLatin1String("left ")))
                outcome += ", the start removed what was " + line.toStdString();
        ++outcomes[outcome];
    }
    std::cout << "Video kill trial, seed " << seed << ", " << kills << " kills, nothing left behind:\n";
    for (const auto &[outcome, count] : outcomes)
        std::cout << "  " << count << " x " << outcome << '\n';
}
