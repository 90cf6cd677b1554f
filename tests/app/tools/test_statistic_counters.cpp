// The usage counters: the file on a first start and after damaged or foreign
// contents, both kinds of counter at their edges, names that are no key,
// reports from two threads (this program also runs under ThreadSanitizer),
// and the statistics page.

#include "app/tools/orvstatistic.h"

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <thread>

namespace {

// Gives each test a fresh temporary folder for its counters and the helpers to prepare, read back
// or block the file in it. GoogleTest builds a new fixture per test, so no counter carries over.
class Statistic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The folder name contains a space, and it ends in a slash because file names are appended
        // to it directly.
        m_strFolder = m_root.path() + QStringLiteral("/Acutix Pro/");
        ASSERT_TRUE(QDir().mkpath(m_strFolder));
    }

    QString FilePath() const { return m_strFolder + QStringLiteral("statistic.ini"); }

    // Reads the file anew from disk at each call, so the checks see what was written and not what
    // the statistic holds in memory. EXPECT is used because ASSERT needs a function returning
    // void; after a failed read the result may lack the keys.
    CIniFile ReadFile() const
    {
        CIniFile file;
        EXPECT_TRUE(file.Read(FilePath()));
        return file;
    }

    // Replaces the whole file, since opening it for writing truncates it. The file is closed on
    // return, so an OrvStatistic created afterwards reads the complete contents. A failing ASSERT
    // leaves only this helper, not the calling test.
    void WriteFile(const QByteArray &content) const
    {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A folder in which every write fails: a regular file stands where it
    // should be.
    QString BlockedFolder() const
    {
        const QString blocked = m_root.path() + QStringLiteral("/blocked");
        // Opening the file creates it, and it remains as an empty regular file when the object
        // goes. The returned path treats it as a folder, so no file can be created below it,
        // whatever the user's rights are.
        QFile plain(blocked);
        EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
        return blocked + QStringLiteral("/");
    }

    // Deletes the folder with all its contents when the fixture is destroyed.
    QTemporaryDir m_root;
    QString m_strFolder;
};

TEST_F(Statistic, FirstStartWritesEveryKeyWithZero)
{
    // The constructor alone creates the file; no report has been made yet.
    OrvStatistic statistic(m_strFolder);
    const CIniFile file = ReadFile();
    // The 81 keys include the title and the version entries read below, not only the counters.
    EXPECT_EQ(file.Keys().size(), 81);
    EXPECT_EQ(file.Value(QStringLiteral("Title")).toString(),
              QStringLiteral("This values are generated for support and debug purposes."));
    EXPECT_EQ(file.Value(QStringLiteral("VERSION_FAMILY")).toString(), QStringLiteral("Acutix"));
    EXPECT_EQ(file.Value(QStringLiteral("VERSION")).toString(), QStringLiteral("300"));
    EXPECT_EQ(file.Value(QStringLiteral("VERSION_BUILD")).toString(), QStringLiteral("2653"));
    int maxima = 0;
    // The loop goes through the class's own key table, so a counter added there is checked here
    // without a change, while the totals of 81 and 3 have to be adjusted by hand.
    for (const OrvStatistic::SCounterKey &counter : OrvStatistic::CounterKeys()) {
        EXPECT_EQ(file.Value(QLatin1String(counter.key)).toString(), QStringLiteral("0")) << counter.key;
        // The comparison yields 0 or 1, so adding it counts the counters that keep a maximum
        // instead of a sum.
        maxima += counter.kind == OrvStatistic::EKind::eMAXIMUM;
    }
    EXPECT_EQ(maxima, 3);
}

TEST_F(Statistic, StartSequenceCountsTheStartAndLeavesTheResetAsItWas)
{
    // The file holds a single key. The constructor has to take over the 5 and add all the missing
    // keys, which the count of 81 confirms.
    WriteFile("[General]\nm_iProgramStarted=5\n");
    OrvStatistic statistic(m_strFolder);
    // A sum adds the report to the stored value: 5 + 1 = 6.
    statistic.HandleValue(QStringLiteral("m_iProgramStarted"), 1);
    statistic.HandleValue(QStringLiteral("m_iWindowsResetted"), 1);
    // Reporting 1 and then -1 brings the counter back to 0, the value a missing key starts with.
    statistic.HandleValue(QStringLiteral("m_iWindowsResetted"), -1);
    const CIniFile file = ReadFile();
    EXPECT_EQ(file.Keys().size(), 81);
    EXPECT_EQ(file.Value(QStringLiteral("m_iProgramStarted")).toString(), QStringLiteral("6"));
    EXPECT_EQ(file.Value(QStringLiteral("m_iWindowsResetted")).toString(), QStringLiteral("0"));
    // Sums are not held at 0.
    statistic.HandleValue(QStringLiteral("m_iWindowsResetted"), -1);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iWindowsResetted")), -1);
}

TEST_F(Statistic, CountersAtTheirEdges)
{
    // start is put into the file, report is passed to HandleValue, and expected has to be found
    // both in memory and in the file.
    struct SCase
    {
        const char *key;
        int32_t start;
        int32_t report;
        int32_t expected;
    };
    // The first six rows are maxima: the larger of start and report stays, so 2 and 3 give 3, not
    // 5, and a negative report changes nothing. The remaining rows are sums, such as 10 + 3 = 13.
    const SCase cases[] = {
        {"m_iLargestImageLoaded", 24000000, 12000000, 24000000},
        {"m_iLargestImageLoaded", 24000000, 24000000, 24000000},
        {"m_iLargestImageLoaded", 24000000, -5, 24000000},
        {"m_iLargestImageLoaded", 24000000, 30000000, 30000000},
        {"m_iHighestPPCalcTime", 0, -5, 0},
        {"m_iSeriesHighestImageAmount", 2, 3, 3},
        // The sum wraps as two's complement does.
        {"m_iImagesSaved", INT_MAX, 1, INT_MIN},
        {"m_iImagesSaved", INT_MIN, -1, INT_MAX},
        {"m_iExposureSeriesImagesLoaded", 10, 3, 13},
    };
    for (const SCase &c : cases) {
        // Each case overwrites the file before a new statistic is created, as the stored value is
        // taken over in the constructor.
        WriteFile(QByteArray("[General]\n") + c.key + '=' + QByteArray::number(c.start) + '\n');
        OrvStatistic statistic(m_strFolder);
        // Checks that the start value was read correctly, INT_MIN and INT_MAX included; otherwise
        // the result after the report would say nothing.
        ASSERT_EQ(statistic.Value(QLatin1String(c.key)), c.start) << c.key;
        statistic.HandleValue(QLatin1String(c.key), c.report);
        EXPECT_EQ(statistic.Value(QLatin1String(c.key)), c.expected) << c.key << " " << c.report;
        EXPECT_EQ(ReadFile().Value(QLatin1String(c.key)).toString(), QString::number(c.expected)) << c.key;
    }
}

TEST_F(Statistic, ForeignKeysStayAndDamagedValuesReadAsZero)
{
    // "abc" is no number, and 99999999999 is beyond the 32-bit maximum of 2147483647, so both
    // count as damaged. Foo and the group Other are unknown to the statistic, and VERSION carries
    // an outdated value.
    WriteFile("[General]\nVERSION=200\nFoo=1\nm_iProgramStarted=abc\nm_iImagesSaved=7\nm_iUndoSaved=99999999999\n"
              "[Other]\nBar=2\n");
    OrvStatistic statistic(m_strFolder);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iProgramStarted")), 0);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iImagesSaved")), 7);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iUndoSaved")), 0);
    // Two reports rewrite the file twice, so foreign keys have to survive repeated writing as
    // well. The counter goes from 7 to 9.
    for (int i = 0; i < 2; ++i)
        statistic.HandleValue(QStringLiteral("m_iImagesSaved"), 1);
    const CIniFile file = ReadFile();
    // The version is always replaced by the current one, unlike the foreign keys, which keep their
    // values.
    EXPECT_EQ(file.Value(QStringLiteral("VERSION")).toString(), QStringLiteral("300"));
    EXPECT_EQ(file.Value(QStringLiteral("Foo")).toString(), QStringLiteral("1"));
    // Keys outside the General group are addressed with the group name in front.
    EXPECT_EQ(file.Value(QStringLiteral("Other/Bar")).toString(), QStringLiteral("2"));
    // The damaged value is not preserved: the file now holds the 0 that was read in its place.
    EXPECT_EQ(file.Value(QStringLiteral("m_iProgramStarted")).toString(), QStringLiteral("0"));
    EXPECT_EQ(file.Value(QStringLiteral("m_iImagesSaved")).toString(), QStringLiteral("9"));
}

TEST_F(Statistic, NamesThatAreNoKeyChangeNothingButTheFileIsWritten)
{
    OrvStatistic statistic(m_strFolder);
    // Names are compared exactly. A different case, a space before or after, an unknown counter
    // and an empty name all fail to match.
    const char *const names[] = {"m_iprogramstarted", " m_iProgramStarted", "m_iProgramStarted ",
                                 "m_iSequencePlayerOpened", ""};
    for (const char *name : names) {
        // The file is removed before each report, so its presence afterwards can only come from
        // that report.
        ASSERT_TRUE(QFile::remove(FilePath()));
        statistic.HandleValue(QLatin1String(name), 1);
        ASSERT_TRUE(QFileInfo(FilePath()).isFile()) << name;
        // The full count shows that the file was written completely and that the unknown name was
        // not added as a key.
        EXPECT_EQ(ReadFile().Keys().size(), 81) << name;
    }
    for (const OrvStatistic::SCounterKey &counter : OrvStatistic::CounterKeys())
        EXPECT_EQ(statistic.Value(QLatin1String(counter.key)), 0) << counter.key;
}

// Counters are no work of the user's: a report rewrites the file without
// syncing it or its folder to the disk.
QStringList g_synced;
// Guards g_synced, because the observer is a plain function that may be entered from whichever
// thread is writing.
std::mutex g_syncedMutex;
// Has the signature the sync observer requires. The flag is left unnamed, as only the path matters
// here.
void RecordSync(const QString &path, bool)
{
    const std::lock_guard<std::mutex> lock(g_syncedMutex);
    g_synced << path;
}

TEST_F(Statistic, ReportsAreWrittenWithoutTheDurabilityStep)
{
    // Created before the observer is set, so the writing done by the constructor is not part of
    // what is measured.
    OrvStatistic statistic(m_strFolder);
    g_synced.clear();
    // The observer is global to the process. The previous one is kept and put back before the
    // checks, so that other tests are not recorded here.
    const auto previous = StagedFile::SetSyncObserver(&RecordSync);
    statistic.HandleValue(QStringLiteral("m_iUndoSaved"), 3);
    statistic.HandleValue(QStringLiteral("m_iUndoSaved"), 1);
    StagedFile::SetSyncObserver(previous);
    // The recorded paths are printed on failure, which shows at once what was synced.
    EXPECT_TRUE(g_synced.isEmpty()) << g_synced.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ReadFile().Value(QStringLiteral("m_iUndoSaved")).toString(), QStringLiteral("4"));
    // Nothing of the staging is left beside it.
    EXPECT_EQ(QDir(m_strFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("statistic.ini")});
}

TEST_F(Statistic, AnUnwritableFileKeepsTheCountersInMemory)
{
    OrvStatistic statistic(BlockedFolder());
    // The write fails, yet the call returns normally and the counter has already taken the 2.
    statistic.HandleValue(QStringLiteral("m_iUndoSaved"), 2);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iUndoSaved")), 2);
    EXPECT_FALSE(QFileInfo(statistic.FilePath()).exists());
}

TEST_F(Statistic, TwoThreadsGiveExactTotals)
{
    // Each report rewrites the file; a folder that cannot be written keeps
    // the test quick while the reports still take the whole road.
    OrvStatistic statistic(BlockedFolder());
    // Shared by both threads and by the expected totals below, so the number can be changed in one
    // place.
    constexpr int kReports = 10000;
    // Each thread reports a rising series from its base to one of the maxima and a 1 to one of the
    // sums. A lost update would show in the sum, a wrongly ordered comparison in the maximum.
    auto report = [&statistic](int base) {
        for (int i = 0; i < kReports; ++i) {
            statistic.HandleValue(QStringLiteral("m_iHighestPPCalcTime"), base + i);
            statistic.HandleValue(QStringLiteral("m_iPresetCreated"), 1);
        }
    };
    // The worker reports 0 to 9999 while this thread reports 10000 to 19999, so the two series
    // never share a value.
    std::thread worker(report, 0);
    report(kReports);
    // Joining comes before the reads, so that all reports are finished and the totals are final.
    worker.join();
    // Both threads together add 2 * 10000 = 20000, and the highest value reported is 10000 + 9999
    // = 19999.
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iPresetCreated")), 2 * kReports);
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iHighestPPCalcTime")), 2 * kReports - 1);
}

TEST_F(Statistic, TwoThreadsWritingTheFileLeaveItsExactTotal)
{
    // The same race with every report's write succeeding: the file written
    // last holds the last total, whichever thread wrote it.
    OrvStatistic statistic(m_strFolder);
    // Far fewer reports than in the test above, because here each of them really writes a file.
    constexpr int kReports = 200;
    auto report = [&statistic] {
        for (int i = 0; i < kReports; ++i)
            statistic.HandleValue(QStringLiteral("m_iPresetCreated"), 1);
    };
    std::thread worker(report);
    report();
    worker.join();
    EXPECT_EQ(statistic.Value(QStringLiteral("m_iPresetCreated")), 2 * kReports);
    // The file is compared with the total in memory: had an older state been written after a newer
    // one, it would hold less than 400.
    const CIniFile file = ReadFile();
    EXPECT_EQ(file.Keys().size(), 81);
    EXPECT_EQ(file.Value(QStringLiteral("m_iPresetCreated")).toString(), QString::number(2 * kReports));
    // A new statistic on the same folder has to read the same total, as the next program start
    // would.
    EXPECT_EQ(OrvStatistic(m_strFolder).Value(QStringLiteral("m_iPresetCreated")), 2 * kReports);
}

// --- The page ---------------------------------------------------------------------

TEST_F(Statistic, PageWithEveryCounterAtZero)
{
    OrvStatistic statistic(m_strFolder);
    const QString page = statistic.CreateText();
    EXPECT_TRUE(page.startsWith(QStringLiteral("<center><font size=\"5\">")));
    EXPECT_TRUE(page.contains(QStringLiteral(" - V1.19.02653 - Statistik<br/><br/></font><font size=\"4\">")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("Belichtungsreihe nach rechts rotiert: 0<br/></font></center>")));
    // The ampersand in the heading stands unescaped, so this text is matched exactly as the page
    // holds it.
    EXPECT_TRUE(page.contains(QStringLiteral("Programmstarts: 0<br/><br/><b>Laden & Speichern</b><br/><br/>")));
    // The megapixels are padded to six characters after the one space behind the colon: 0.00 takes
    // four, which makes three spaces in all. The seconds in the next check are not padded.
    EXPECT_TRUE(page.contains(QStringLiteral("Größte geladene Bilddatei (in Megapixel):   0.00<br/><br/>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Aufwendigste Berechnung (in Sekunden): 0.00<br/><br/>")));
    // Counts the counters shown as whole numbers. The two with decimals read 0.00 and do not match
    // this pattern.
    EXPECT_EQ(page.count(QStringLiteral(": 0<br/>")), 35);
    EXPECT_EQ(page.count(QStringLiteral("<b>")), 4);
    // A second call builds the page anew, not after the first one.
    EXPECT_EQ(statistic.CreateText(), page);
}

TEST_F(Statistic, PageNumbersInSinglePrecision)
{
    struct SCase
    {
        const char *key;
        int32_t value;
        const char *expected;
    };
    // The decimals come from single precision. 0.305 is stored as slightly more than that and
    // rounds up to 0.31, while 0.255 is stored as slightly less and gives 0.25. Calculating in
    // double precision could change such digits.
    const SCase cases[] = {
        {"m_iLargestImageLoaded", 24000000, "(in Megapixel):  24.00<br/>"},
        {"m_iLargestImageLoaded", 123456789, "(in Megapixel): 123.46<br/>"},
        {"m_iLargestImageLoaded", 305000, "(in Megapixel):   0.31<br/>"},
        {"m_iLargestImageLoaded", 255000, "(in Megapixel):   0.25<br/>"},
        {"m_iHighestPPCalcTime", 12345, "(in Sekunden): 12.35<br/>"},
        {"m_iHighestPPCalcTime", 999, "(in Sekunden): 1.00<br/>"},
        {"m_iUndoSaved", -3, "Gesicherte Wiederherstellungspunkte: -3<br/>"},
    };
    for (const SCase &c : cases) {
        // Removes the file of the previous case so that every counter starts at 0 again. In the
        // first round there is nothing to remove, and a failing removal must not pass for that.
        ASSERT_TRUE(!QFile::exists(FilePath()) || QFile::remove(FilePath()));
        OrvStatistic statistic(m_strFolder);
        // Starting from 0, a maximum takes over the value and a sum adds it, so each case puts its
        // exact number on the page.
        statistic.HandleValue(QLatin1String(c.key), c.value);
        EXPECT_TRUE(statistic.CreateText().contains(QString::fromUtf8(c.expected))) << c.expected;
    }
}

} // namespace
