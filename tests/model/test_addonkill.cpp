// Kill trials of the add-on import: acutix-addonkill (addonkill_main.cpp)
// imports two versions of a package over each other and is killed with
// SIGKILL at seeded random moments; now and then the trial starts over from
// an empty per-user folder, so that first imports are killed too. After every
// kill a fresh start (the driver's "check") must leave no staging folder and
// find the complete old or the complete new version, accepted.
//
// ACUTIX_ADDONKILL_KILLS kills (a few by default; the long run is the test
// "addon_killtrial_long", label harness), seed ACUTIX_ADDONKILL_SEED, printed
// on failure so that a run can be repeated.

#include "tests/support/killdriver.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

#ifndef ACUTIX_ADDONKILL_EXECUTABLE
#error "ACUTIX_ADDONKILL_EXECUTABLE must name the kill driver"
#endif

using killdriver::EnvironmentNumber;

TEST(AddonKillTrial, KilledDuringImportsTheNextStartFindsTheOldOrTheNewAddon)
{
    const unsigned seed = EnvironmentNumber("ACUTIX_ADDONKILL_SEED", 7);
    const int kills = static_cast<int>(EnvironmentNumber("ACUTIX_ADDONKILL_KILLS", 6));
    std::mt19937 random(seed);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString user = folder.path() + QStringLiteral("/user");
    const QString driver = QStringLiteral(ACUTIX_ADDONKILL_EXECUTABLE);
    std::map<std::string, int> outcomes;
    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill) + ", folder " +
                     folder.path().toStdString());
        // One start in four from an empty per-user folder.
        if (random() % 4 == 0)
            QDir(user).removeRecursively();
        // A moment within the first few rounds: a round takes some 20 ms.
        const qint64 delay = static_cast<qint64>(random() % 120);
        const killdriver::SKill attempt = killdriver::KillAndCheck(driver, folder.path(), delay);
        if (attempt.found.isEmpty())
            folder.setAutoRemove(false);
        ASSERT_TRUE(attempt.killed) << attempt.drive.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(attempt.found.isEmpty()) << attempt.check.join(QLatin1Char('\n')).toStdString();
        std::string outcome = attempt.found.toStdString();
        for (const QString &line : attempt.check)
            if (line.startsWith(QLatin1String("recovered ")))
                outcome += ", interrupted import " + line.mid(10).toStdString();
        ++outcomes[outcome];
    }
    std::cout << "Add-on kill trial, seed " << seed << ", " << kills << " kills, every start found a whole add-on:\n";
    for (const auto &[outcome, count] : outcomes)
        std::cout << "  " << count << " x " << outcome << '\n';
}
