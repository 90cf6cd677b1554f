// The single-instance guard across processes: the first start polls, a
// second one hands its text over and ends; a crash of the first never locks
// the program out.

#include "platform/windows/singleinstancesegment.h"
#include "tests/platform/windows/childprocesses.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef ACUTIX_SINGLEINSTANCE_PEER
#error "the peer program's path is given by the build"
#endif
#ifndef ACUTIX_PROGRAM
#error "the program's path is given by the build"
#endif

namespace {
const QString kPeer = QStringLiteral(ACUTIX_SINGLEINSTANCE_PEER);

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Each test has its own home folder, so its block and lock are its own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_strId = QStringLiteral("ACUTIX_TEST_%1").arg(QCoreApplication::applicationPid());
    }

    QProcess *Start(const QStringList &arguments, const QString &strProgram = kPeer)
    {
        QProcess *pProcess = m_processes.Add();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        pProcess->setProcessEnvironment(environment);
        // Started from the home folder, as from a desktop: no file there has
        // the program's name (QLockFile compares names only where one has).
        pProcess->setWorkingDirectory(m_home.path());
        pProcess->start(strProgram, arguments);
        EXPECT_TRUE(pProcess->waitForStarted(5000));
        return pProcess;
    }

    // Starts the first instance and waits until it polls.
    QProcess *Serve()
    {
        QProcess *pProcess = Start({QStringLiteral("serve"), m_strId});
        EXPECT_EQ(ReadLine(pProcess), QByteArray("role first"));
        return pProcess;
    }

    // A second start handing over; returns its output.
    QByteArray Send(const QString &strText)
    {
        QProcess *pProcess = Start({QStringLiteral("send"), m_strId, strText});
        EXPECT_TRUE(pProcess->waitForFinished(10000));
        EXPECT_EQ(pProcess->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pProcess->exitCode(), 0);
        return pProcess->readAllStandardOutput();
    }

    static QByteArray ReadLine(QProcess *pProcess, int iTimeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!pProcess->canReadLine() && timer.elapsed() < iTimeoutMs)
            pProcess->waitForReadyRead(50);
        return pProcess->readLine().trimmed();
    }

    // The texts the first instance received, until nothing came for the wait.
    static QStringList Received(QProcess *pProcess, int iQuietMs = 400)
    {
        QStringList texts;
        for (;;) {
            const QByteArray line = ReadLine(pProcess, iQuietMs);
            if (line.isEmpty())
                return texts;
            EXPECT_TRUE(line.startsWith("message")) << line.constData();
            texts << QString::fromUtf8(QByteArray::fromHex(line.mid(8)));
        }
    }

    QTemporaryDir m_home;
    QString m_strId;
    CChildProcesses m_processes;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsTextToTheFirst)
{
    QProcess *pFirst = Serve();
    // The block holds the state byte, the text and its zero byte.
    const QString strLongest = QString(SingleInstanceSegment::kSize - 2, QLatin1Char('x'));
    const QString strTooLong = strLongest + QLatin1Char('x');
    struct SRow
    {
        const char *pcName;
        QStringList sent;
        QStringList expected;
        const char *pcSent = "role handover\nsent 1\n";
    };
    const SRow rows[] = {
        {"Empty", {QString()}, {QString()}},
        {"TwoPathsOneALineWithUmlautAndBlank",
         {QStringLiteral("/bilder/Größe 1.tif\n/b.tif")},
         {QStringLiteral("/bilder/Größe 1.tif\n/b.tif")}},
        {"LongestFits", {strLongest}, {strLongest}},
        // A cut list would name a file nobody named: nothing is sent.
        {"TooLongIsRefusedNotCut", {strTooLong}, {}, "role handover\nsent 0\n"},
        {"ShortAfterLongArrivesAlone", {QStringLiteral("/kurz.tif")}, {QStringLiteral("/kurz.tif")}},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        for (const QString &strText : row.sent)
            EXPECT_EQ(Send(strText), QByteArray(row.pcSent));
        EXPECT_EQ(Received(pFirst), row.expected);
    }
}

TEST_F(SingleInstanceTest, TwoTextsWithinOnePollArriveAsTheLaterOne)
{
    QProcess *pFirst = Serve();
    SingleInstanceSegment second;
    ASSERT_EQ(second.open(SingleInstanceSegment::UserKey(m_strId), SingleInstanceSegment::LockFilePath(m_strId)),
              SingleInstanceSegment::Role::HandOver);
    EXPECT_GE(second.size(), SingleInstanceSegment::kSize);
    EXPECT_TRUE(second.send(QStringLiteral("/erstes.tif")));
    EXPECT_TRUE(second.send(QStringLiteral("/zweites.tif")));
    EXPECT_EQ(Received(pFirst), QStringList{QStringLiteral("/zweites.tif")});
    // A later hand-over, once the first instance has taken the earlier one,
    // arrives once as well.
    EXPECT_TRUE(second.send(QStringLiteral("/drittes.tif")));
    EXPECT_EQ(Received(pFirst), QStringList{QStringLiteral("/drittes.tif")});
}

TEST_F(SingleInstanceTest, ReceiverWithItsOwnEventLoopGetsTheTextOnce)
{
    QProcess *pFirst = Serve();
    Send(QStringLiteral("nested"));
    EXPECT_EQ(Received(pFirst, 1000), QStringList{QStringLiteral("nested")});
}

TEST_F(SingleInstanceTest, NextStartRunsAfterTheFirstWasKilled)
{
    QProcess *pFirst = Serve();
    ::kill(static_cast<pid_t>(pFirst->processId()), SIGKILL);
    ASSERT_TRUE(pFirst->waitForFinished(5000));

    // The block and the lock file outlive the crash; the next start takes
    // them over and receives what a later start hands over.
    QProcess *pNext = Serve();
    EXPECT_EQ(Send(QStringLiteral("/nach dem Absturz.tif")), QByteArray("role handover\nsent 1\n"));
    EXPECT_EQ(Received(pNext), QStringList{QStringLiteral("/nach dem Absturz.tif")});
}

// Process numbers wrap around: after a crash the number in the lock file can
// belong to another program, which the lock alone takes for the owner.
// Every later start would then hand its pictures to nobody and end.
TEST_F(SingleInstanceTest, NextStartRunsWhenAnotherProgramHasTheCrashedOwnersNumber)
{
    QProcess *pFirst = Serve();
    ::kill(static_cast<pid_t>(pFirst->processId()), SIGKILL);
    ASSERT_TRUE(pFirst->waitForFinished(5000));
    QProcess *pOther = Start({QStringLiteral("60")}, QStringLiteral("/bin/sleep"));
    const QString lockPath = SingleInstanceSegment::LockFilePath(m_strId);
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = lock.readAll().split('\n');
    lock.close();
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(pOther->processId());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(lines.join('\n'));
    lock.close();

    QProcess *pNext = Serve();
    EXPECT_EQ(Send(QStringLiteral("/nach dem Absturz.tif")), QByteArray("role handover\nsent 1\n"));
    EXPECT_EQ(Received(pNext), QStringList{QStringLiteral("/nach dem Absturz.tif")});
}

// A start killed between making the lock file and writing its line into it
// leaves an empty file: once it is older than such a start could be, the next
// start takes it over; a fresh empty one belongs to a start still writing.
TEST_F(SingleInstanceTest, AnEmptyLockFileLeftByADeadStartIsTakenOverOnceItIsOld)
{
    const QString lockPath = SingleInstanceSegment::LockFilePath(m_strId);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockPath).path()));
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.close();
    {
        SingleInstanceSegment fresh;
        EXPECT_NE(fresh.open(SingleInstanceSegment::UserKey(m_strId), lockPath), SingleInstanceSegment::Role::Owner);
    }
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();
    SingleInstanceSegment next;
    EXPECT_EQ(next.open(SingleInstanceSegment::UserKey(m_strId), lockPath), SingleInstanceSegment::Role::Owner);
}

TEST_F(SingleInstanceTest, AfterAnOrdinaryEndTheNextStartIsFirstAndNothingIsSent)
{
    QProcess *pFirst = Serve();
    Send(QStringLiteral("quit"));
    ASSERT_TRUE(pFirst->waitForFinished(5000));
    EXPECT_EQ(Send(QStringLiteral("/a.tif")), QByteArray("role first\nsent 0\n"));
}

// The block is found by its key alone: a second start whose temporary
// folder differs from the first's (another session, a host program's
// environment) still hands over, and the first start's end removes it.
TEST_F(SingleInstanceTest, StartsWithOtherTemporaryFoldersFindTheSameBlock)
{
    // This process's own temporary folder comes back however the test ends.
    struct SKeepTemp
    {
        const QByteArray saved = qgetenv("TMPDIR");
        ~SKeepTemp()
        {
            if (saved.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", saved);
        }
    } keepTemp;
    QTemporaryDir firstTemp;
    QTemporaryDir secondTemp;
    ASSERT_TRUE(firstTemp.isValid() && secondTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(firstTemp.path()));
    QProcess *pFirst = Serve();
    qputenv("TMPDIR", QFile::encodeName(secondTemp.path()));
    EXPECT_EQ(Send(QStringLiteral("/a.tif")), QByteArray("role handover\nsent 1\n"));
    EXPECT_EQ(Received(pFirst), QStringList{QStringLiteral("/a.tif")});
    Send(QStringLiteral("quit"));
    ASSERT_TRUE(pFirst->waitForFinished(5000));
    const QByteArray name = "/" + QFile::encodeName(SingleInstanceSegment::UserKey(m_strId));
    const int fd = ::shm_open(name.constData(), O_RDONLY, 0);
    EXPECT_LT(fd, 0) << "the ended owner's block is still there";
    if (fd >= 0)
        ::close(fd);
}

// A block of the key's name that another user made is never taken for this
// user's: the start runs unguarded, neither handing over into it nor
// polling it.
TEST_F(SingleInstanceTest, AnotherUsersBlockOfTheNameIsNotUsed)
{
    // Only root may give an object to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's block";
    const QString strKey = SingleInstanceSegment::UserKey(m_strId);
    const QByteArray name = "/" + QFile::encodeName(strKey);
    const int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, SingleInstanceSegment::kSize), 0);
    ASSERT_EQ(::fchown(fd, ::getuid() + 1, ::getgid()), 0);
    ::close(fd);
    {
        SingleInstanceSegment segment;
        EXPECT_EQ(segment.open(strKey, SingleInstanceSegment::LockFilePath(m_strId)),
                  SingleInstanceSegment::Role::Unguarded);
        EXPECT_EQ(segment.size(), 0);
        EXPECT_FALSE(segment.send(QStringLiteral("/a.tif")));
    }
    ::shm_unlink(name.constData());
}

TEST_F(SingleInstanceTest, HomeFoldersKeepTheirInstancesApart)
{
    QProcess *pFirst = Serve();
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    SingleInstanceSegment other;
    EXPECT_EQ(other.open(SingleInstanceSegment::UserKey(m_strId), SingleInstanceSegment::LockFilePath(m_strId)),
              SingleInstanceSegment::Role::Owner);
    EXPECT_EQ(Received(pFirst), QStringList());
    EXPECT_FALSE(other.send(QStringLiteral("/a.tif")));
}

// The program itself, with its own identifier: a start that hands over
// prints its lines and ends with 0; the initialise run hands nothing over.
TEST_F(SingleInstanceTest, ProgramHandsItsPathsOverAndInitialiseRunDoesNot)
{
    m_strId = QStringLiteral("ACUTIX_1_3_FCDF957E");
    QProcess *pFirst = Serve();

    QProcess *pInit = Start({QStringLiteral("-InitializeAndExit")}, QStringLiteral(ACUTIX_PROGRAM));
    ASSERT_TRUE(pInit->waitForFinished(30000));
    EXPECT_EQ(pInit->exitCode(), 0);
    EXPECT_EQ(Received(pFirst), QStringList());

    const QString strPhoto = m_home.filePath(QStringLiteral("ein Bild.tif"));
    QProcess *pSecond = Start({strPhoto, QStringLiteral("/b.tif")}, QStringLiteral(ACUTIX_PROGRAM));
    ASSERT_TRUE(pSecond->waitForFinished(30000));
    EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pSecond->exitCode(), 0);
    EXPECT_EQ(Received(pFirst), QStringList{strPhoto + QStringLiteral("\n/b.tif")});

    QFile log(m_home.filePath(QStringLiteral("Acutix Pro/startup.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Application already running: terminating\n")) << text.constData();
    EXPECT_TRUE(text.contains("SendMessage: " + strPhoto.toUtf8() + "\n/b.tif\n")) << text.constData();
}

// Two starts of the program itself: the second one's picture is opened by
// the running window, and the second process ends with 0.
TEST_F(SingleInstanceTest, SecondProgramStartOpensItsPictureInTheRunningWindow)
{
    const QString strPhoto = m_home.filePath(QStringLiteral("Foto am See.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(strPhoto));

    QProcess *pFirst = Start({}, QStringLiteral(ACUTIX_PROGRAM));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains("Startup-Time:") && timer.elapsed() < 60000 && pFirst->state() == QProcess::Running) {
        pFirst->waitForReadyRead(100);
        output += pFirst->readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("Startup-Time:")) << output.constData();

    QProcess *pSecond = Start({strPhoto}, QStringLiteral(ACUTIX_PROGRAM));
    ASSERT_TRUE(pSecond->waitForFinished(30000));
    EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pSecond->exitCode(), 0);

    // The window takes the text and loads the picture.
    const QByteArray received = "Message received: " + strPhoto.toUtf8();
    const QByteArray expected = "ReScaling Image: 64x48";
    timer.restart();
    while (!output.contains(expected) && timer.elapsed() < 20000 && pFirst->state() == QProcess::Running) {
        pFirst->waitForReadyRead(100);
        output += pFirst->readAllStandardOutput();
    }
    EXPECT_TRUE(output.contains(received)) << output.constData();
    EXPECT_TRUE(output.contains(expected)) << output.constData();
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
