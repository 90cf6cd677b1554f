// Out of memory in the real program (acutix-oomtrial, see oomtrial_main.cpp):
// a 12-megapixel 16-bit photo is opened and changed, the address space is
// limited to what the process maps plus 16 MiB, and a full-size working copy
// of the picture then fails with std::bad_alloc in an event handler. The
// crash guard gives back its reserve and saves the recovery project; the
// real crash box says whether the work was kept, no progress window is left
// beside it, and a fresh start offers the recovered work with the change.
//
// The picture alone is 72 MB: a save that codes or compresses it in memory
// cannot fit into the reserve. Not for the sanitizer trees: their shadow
// memory does not live under an address-space limit.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#ifndef ACUTIX_OOMTRIAL_EXECUTABLE
#error "ACUTIX_OOMTRIAL_EXECUTABLE must name the out-of-memory driver"
#endif

namespace
{
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kTimeoutMs = 180000;

struct SRun
{
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // the driver's own lines, without their marker
    QString output;    // everything, for a failure's message

    bool Has(const QString &line) const { return lines.contains(line); }
    QString Starting(const QString &prefix) const
    {
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return {};
    }
};

SRun RunDriver(const QString &folder, const QStringList &arguments)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(QStringLiteral(ACUTIX_OOMTRIAL_EXECUTABLE), QStringList{folder} + arguments);
    SRun run;
    if (!driver.waitForStarted())
        return run;
    run.finished = driver.waitForFinished(kTimeoutMs) && driver.exitStatus() == QProcess::NormalExit;
    if (!run.finished)
        driver.kill();
    driver.waitForFinished();
    run.exitCode = driver.exitCode();
    run.output = QString::fromUtf8(driver.readAll());
    for (const QString &line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("OOMTRIAL ")))
            run.lines << line.mid(9);
    return run;
}

QStringList Drive(const QStringList &options)
{
    return QStringList{QStringLiteral("drive"), QString::number(kWidth), QString::number(kHeight),
                       QStringLiteral("copy")} +
           options;
}

} // namespace

// Without a seam for the save: the room is what the limit leaves after the
// failed copy, plus the reserve given back; and with the save narrowed to
// exactly the reserve (64 MiB above what is mapped when it begins).
TEST(OutOfMemoryTrial, RecoverySaveFitsIntoTheReserveAndTheBoxSaysTheWorkIsSaved)
{
    for (const QStringList &options : {QStringList{}, QStringList{QStringLiteral("room:64")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const SRun drive = RunDriver(folder.path(), Drive(options));
        ASSERT_TRUE(drive.finished) << drive.output.toStdString();
        EXPECT_EQ(drive.exitCode, 0) << drive.output.toStdString();
        EXPECT_TRUE(drive.Has(QStringLiteral("reserve held")));
        EXPECT_TRUE(drive.Has(QStringLiteral("recovery save begins"))) << drive.output.toStdString();
        EXPECT_TRUE(drive.Has(QStringLiteral("recovery save wrote"))) << drive.output.toStdString();
        EXPECT_TRUE(drive.Has(QStringLiteral("box saved"))) << drive.output.toStdString();
        EXPECT_FALSE(drive.Has(QStringLiteral("progress open")));
        EXPECT_FALSE(drive.Has(QStringLiteral("no crash")));
        EXPECT_TRUE(drive.Has(QStringLiteral("recovery project written")));
        // The picture and the manual map as they are: 72 MB and 24 MB.
        const QStringList files = drive.Starting(QStringLiteral("recovery files ")).split(QLatin1Char(' '));
        ASSERT_EQ(files.size(), 2);
        EXPECT_GE(files[1].toLongLong(), qint64(kWidth) * kHeight * 8);
        const QString slider = drive.Starting(QStringLiteral("slider "));
        ASSERT_FALSE(slider.isEmpty());

        const SRun recover = RunDriver(folder.path(), {QStringLiteral("recover")});
        ASSERT_TRUE(recover.finished) << recover.output.toStdString();
        EXPECT_EQ(recover.exitCode, 0) << recover.output.toStdString();
        EXPECT_EQ(recover.Starting(QStringLiteral("recovered ")).toStdString(),
                  QStringLiteral("%1x%2 slider %3").arg(kWidth).arg(kHeight).arg(slider).toStdString());
    }
}

// A save that cannot write (a file holds the data folder's name) under the
// same pressure: the box says that the work is lost, and nothing is offered
// at the next start.
TEST(OutOfMemoryTrial, BoxSaysTheWorkIsLostWhenTheRecoverySaveCannotWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SRun drive = RunDriver(folder.path(), Drive({QStringLiteral("blocked")}));
    ASSERT_TRUE(drive.finished) << drive.output.toStdString();
    EXPECT_EQ(drive.exitCode, 0) << drive.output.toStdString();
    EXPECT_TRUE(drive.Has(QStringLiteral("recovery save failed"))) << drive.output.toStdString();
    EXPECT_TRUE(drive.Has(QStringLiteral("box lost"))) << drive.output.toStdString();
    EXPECT_FALSE(drive.Has(QStringLiteral("progress open")));
    EXPECT_TRUE(drive.Has(QStringLiteral("recovery project missing")));

    const SRun recover = RunDriver(folder.path(), {QStringLiteral("recover")});
    ASSERT_TRUE(recover.finished) << recover.output.toStdString();
    EXPECT_TRUE(recover.Has(QStringLiteral("recovered nothing"))) << recover.output.toStdString();
}

// A start that cannot set up its single-instance guard (a folder holds the
// lock file's name) runs as an ordinary instance: it holds the reserve too,
// and its box names the operating system.
TEST(OutOfMemoryTrial, UnguardedStartHoldsTheReserveAndItsBoxIsComplete)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SRun drive = RunDriver(folder.path(), Drive({QStringLiteral("unguarded"), QStringLiteral("room:64")}));
    ASSERT_TRUE(drive.finished) << drive.output.toStdString();
    EXPECT_EQ(drive.exitCode, 0) << drive.output.toStdString();
    EXPECT_TRUE(drive.Has(QStringLiteral("reserve held"))) << drive.output.toStdString();
    EXPECT_TRUE(drive.Has(QStringLiteral("box saved"))) << drive.output.toStdString();
    EXPECT_TRUE(drive.Starting(QStringLiteral("box text: ")).contains(QStringLiteral(": Linux (x64 Client) | ")))
        << drive.output.toStdString();
}
