// Photos named on the command line of the program itself, started as a user
// starts it from the photos' folder: the first start opens its photo, later
// starts hand theirs to the running window. Relative and absolute names,
// several photos, a missing one, the RAW switch and a list too long to hand
// over.

#include "platform/windows/singleinstancesegment.h"
#include "tests/platform/windows/childprocesses.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#ifndef ACUTIX_PROGRAM
#error "the program's path is given by the build"
#endif

namespace {
// Written by the window once a photo is the open document.
const QByteArray kOpened = "Masterindex: 0";

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_strPhotos = m_home.filePath(QStringLiteral("Fotos vom See"));
        ASSERT_TRUE(QDir().mkpath(m_strPhotos));
        // Large enough for a document (at least 500 pixels a side).
        QImage picture(640, 520, QImage::Format_RGB32);
        for (const char *pcName : {"photo.jpg", "b c.jpg"}) {
            picture.fill(QColor(200, 120, 40));
            ASSERT_TRUE(picture.save(m_strPhotos + QLatin1Char('/') + QLatin1String(pcName)));
        }
    }

    // The program, started in the photos' folder.
    QProcess *Start(const QStringList &arguments)
    {
        QProcess *pProcess = m_processes.Add();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        pProcess->setProcessEnvironment(environment);
        pProcess->setWorkingDirectory(m_strPhotos);
        pProcess->start(QStringLiteral(ACUTIX_PROGRAM), arguments);
        EXPECT_TRUE(pProcess->waitForStarted(5000));
        return pProcess;
    }

    // Reads the running window's output until it holds the text (or the
    // program ends); what was read stays in m_output.
    bool WaitFor(QProcess *pProcess, const QByteArray &text, int iTimeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(text) && timer.elapsed() < iTimeoutMs && pProcess->state() == QProcess::Running) {
            pProcess->waitForReadyRead(100);
            m_output += pProcess->readAllStandardOutput();
        }
        m_output += pProcess->readAllStandardOutput();
        return m_output.contains(text);
    }

    // A second start; its standard error.
    QByteArray HandOver(const QStringList &arguments)
    {
        QProcess *pSecond = Start(arguments);
        EXPECT_TRUE(pSecond->waitForFinished(30000));
        EXPECT_EQ(pSecond->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pSecond->exitCode(), 0);
        return pSecond->readAllStandardError();
    }

    QByteArray StartupLog() const
    {
        QFile log(m_home.filePath(QStringLiteral("Acutix Pro/startup.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    QString Photo(const char *pcName) const { return m_strPhotos + QLatin1Char('/') + QLatin1String(pcName); }

    QTemporaryDir m_home;
    QString m_strPhotos;
    QByteArray m_output;
    CChildProcesses m_processes;
};

TEST_F(CommandLineTest, PhotosNamedOnTheCommandLineOpenOnTheFirstStartAndFromLaterStarts)
{
    // First start: a relative name, read before the start changes folders.
    QProcess *pFirst = Start({QStringLiteral("photo.jpg")});
    ASSERT_TRUE(WaitFor(pFirst, "Startup-Time:")) << m_output.constData();
    const QByteArray log = StartupLog();
    EXPECT_TRUE(log.contains("Command Line Load:" + Photo("photo.jpg").toUtf8() + "\n")) << log.constData();
    EXPECT_TRUE(log.contains(kOpened)) << log.constData();
    EXPECT_FALSE(log.contains("not an image")) << log.constData();

    struct SRow
    {
        const char *pcName;
        QStringList arguments;
        QByteArray received; // the text the window receives
        QByteArray result;   // what the window says about it
    };
    const QByteArray photo = Photo("photo.jpg").toUtf8();
    const QByteArray blank = Photo("b c.jpg").toUtf8();
    const SRow rows[] = {
        {"Relative", {QStringLiteral("b c.jpg")}, blank, kOpened},
        {"Absolute", {Photo("photo.jpg")}, photo, kOpened},
        {"Several",
         {QStringLiteral("photo.jpg"), QStringLiteral("b c.jpg")},
         photo + "\n" + blank,
         "One picture per document: photo.jpg is opened, b c.jpg is not.\n"},
        {"RawSwitch",
         {QStringLiteral("-rawdevelopment"), QStringLiteral("b c.jpg")},
         "-rawdevelopment\n" + blank,
         kOpened},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        m_output.clear();
        EXPECT_FALSE(HandOver(row.arguments).contains("Not handed over"));
        ASSERT_TRUE(WaitFor(pFirst, "Message received: " + row.received + "\n")) << m_output.constData();
        EXPECT_TRUE(WaitFor(pFirst, row.result)) << m_output.constData();
        EXPECT_TRUE(WaitFor(pFirst, "InterpretReceivedMessage: ")) << m_output.constData();
        EXPECT_FALSE(m_output.contains("not an image")) << m_output.constData();
    }

    // A list the block cannot hold is not cut: the second start says so and
    // hands nothing over; the next start's photo is the next text to arrive.
    QStringList many;
    while (many.join(QLatin1Char('\n')).toUtf8().size() <= SingleInstanceSegment::kSize)
        many << QStringLiteral("photo.jpg");
    m_output.clear();
    const QByteArray refusal = HandOver(many);
    EXPECT_TRUE(refusal.contains("Not handed over: the " + QByteArray::number(many.size()) + " paths take "))
        << refusal.constData();
    EXPECT_TRUE(refusal.contains("; nothing was opened")) << refusal.constData();
    EXPECT_FALSE(HandOver({QStringLiteral("b c.jpg")}).contains("Not handed over"));
    ASSERT_TRUE(WaitFor(pFirst, "Message received: ")) << m_output.constData();
    EXPECT_TRUE(WaitFor(pFirst, "Message received: " + blank + "\n")) << m_output.constData();
    EXPECT_EQ(m_output.count("Message received: "), 1) << m_output.constData();

    // A missing photo is named as missing, not as no picture. (Last: the
    // progress window then waits for the user's click.)
    m_output.clear();
    EXPECT_FALSE(HandOver({QStringLiteral("fehlt.jpg")}).contains("Not handed over"));
    EXPECT_TRUE(WaitFor(pFirst, "Message received: " + Photo("fehlt.jpg").toUtf8() + "\n")) << m_output.constData();
    EXPECT_TRUE(WaitFor(pFirst, "fehlt.jpg: File not found\n")) << m_output.constData();
    EXPECT_FALSE(m_output.contains("not an image")) << m_output.constData();
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

} // namespace
