// Display pictures for code on any thread: requests of the GUI thread run
// directly, requests of several worker threads at once each get their own
// picture, and the main window's picture of a 16-bit RGB buffer.

#include "app/mainwindow/orvmainwindow.h"
#include "app/mainwindow/orvpixmapcreator.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class PixmapCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // Whether HOME was set is kept apart from its value, because qgetenv returns an empty
        // array both for an unset and for an empty variable.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        // HOME must point to the temporary directory before the main window is built, so that
        // whatever the window looks up there on start does not come from the user's own home.
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        // The window goes first, while HOME still names the temporary directory. If HOME were
        // restored earlier, the window's destructor would run against the real one. The directory
        // itself is a member and is removed only after this method.
        m_pWindow.reset();
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    static QImage Picture(int width, int height, const QColor &colour)
    {
        // A format without transparency keeps the colour exact, so the tests can compare pixels
        // for equality after the way through a pixmap and back.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

TEST_F(PixmapCreatorTest, DefaultCreatorHasNoPicture)
{
    const OrvPixmapCreator creator;
    EXPECT_EQ(creator.m_pImage, nullptr);
    EXPECT_TRUE(creator.m_Pixmap.isNull());
}

TEST_F(PixmapCreatorTest, GuiThreadRequestRunsDirectly)
{
    struct Case
    {
        int width;
        int height;
        QColor colour;
    };
    const Case cases[] = {
        {1, 1, QColor(255, 0, 0)},
        {64, 32, QColor(0, 128, 255)},
        {17, 91, QColor(12, 34, 56)},
    };
    int iEmitted = 0;
    // The signal is the way by which requests reach the GUI thread from elsewhere. Counting it
    // shows that a request made on the GUI thread does not take that way; waiting there for a
    // queued call would block the very thread that has to serve it.
    const QMetaObject::Connection counter =
        QObject::connect(m_pWindow.get(), &OrvMainWindow::CreatePixmapThreadSafeSignal, [&iEmitted] { ++iEmitted; });
    for (const Case &c : cases) {
        // The creator keeps the address of the image and not a copy, so the image is declared
        // first and outlives it.
        QImage image = Picture(c.width, c.height, c.colour);
        const OrvPixmapCreator creator(&image);
        // Ready on return, without a queued call.
        EXPECT_EQ(creator.m_pImage, &image);
        ASSERT_FALSE(creator.m_Pixmap.isNull());
        EXPECT_EQ(creator.m_Pixmap.size(), QSize(c.width, c.height));
        EXPECT_EQ(creator.m_Pixmap.toImage().pixelColor(c.width / 2, c.height / 2), c.colour);
    }
    // The window lives until TearDown, while the lambda refers to a local counter. The connection
    // has to end before that counter goes out of scope.
    QObject::disconnect(counter);
    EXPECT_EQ(iEmitted, 0);
}

TEST_F(PixmapCreatorTest, CreateReplacesThePicture)
{
    QImage first = Picture(10, 10, Qt::white);
    QImage second = Picture(20, 5, Qt::black);
    OrvPixmapCreator creator(&first);
    // A creator can be used again: the second call replaces both the image pointer and the
    // finished pixmap, including its size.
    creator.Create(&second);
    EXPECT_EQ(creator.m_pImage, &second);
    EXPECT_EQ(creator.m_Pixmap.size(), QSize(20, 5));
    EXPECT_EQ(creator.m_Pixmap.toImage().pixelColor(0, 0), QColor(Qt::black));
}

TEST_F(PixmapCreatorTest, EightWorkerThreadsAtOnceEachGetTheirOwnPicture)
{
    constexpr int kThreads = 8;
    constexpr int kRequestsPerThread = 6;

    struct Result
    {
        QSize size;
        QColor colour;
        // The flag starts as true, so a request that was not served fails the check below and is
        // not taken for a picture.
        bool bNull = true;
    };
    // All slots exist before the threads start, and each worker writes to its own row. The vectors
    // do not grow meanwhile, so no lock is needed.
    std::vector<std::vector<Result>> results(kThreads, std::vector<Result>(kRequestsPerThread));
    // Size and colour together identify a request, so a picture handed to the wrong worker is
    // noticed. Thread 2, request 3 expects 10x6 pixels in the colour (60, 120, 200). The largest
    // values, 30 x 7 = 210 and 40 x 5 = 200, stay within a colour channel.
    const auto expectedSize = [](int thread, int request) { return QSize(8 + thread, 3 + request); };
    const auto expectedColour = [](int thread, int request) { return QColor(30 * thread, 40 * request, 200); };

    // The GUI thread keeps its event loop running while the workers wait for
    // their pictures; the last worker to finish ends it.
    QEventLoop loop;
    std::atomic<int> running{kThreads};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // workers run. Everything else is shared by reference and stays valid until the threads
        // are joined.
        workers.emplace_back([&, t] {
            // The workers wait here until all of them have been started, so that their requests
            // really overlap and compete for the window's single request slot.
            while (!go.load())
                std::this_thread::yield();
            for (int r = 0; r < kRequestsPerThread; ++r) {
                const QSize size = expectedSize(t, r);
                QImage image = Picture(size.width(), size.height(), expectedColour(t, r));
                const OrvPixmapCreator creator(&image);
                Result &result = results[t][r];
                result.bNull = creator.m_Pixmap.isNull();
                result.size = creator.m_Pixmap.size();
                // Reading the pixel goes through a QImage, which any thread may do.
                if (!result.bNull)
                    result.colour = creator.m_Pixmap.toImage().pixelColor(0, 0);
            }
            // The decrement is atomic, so exactly one worker sees zero. It posts the quit to the
            // thread of the loop and does not call into the loop from its own thread.
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    go = true;
    // The loop has to run before the joins. Joining first would block the GUI thread while the
    // workers wait for it to make their pictures, and neither side could go on.
    loop.exec();
    for (std::thread &worker : workers)
        worker.join();

    // The results are read after the joins, which make the workers' writes visible to this thread.
    for (int t = 0; t < kThreads; ++t) {
        for (int r = 0; r < kRequestsPerThread; ++r) {
            SCOPED_TRACE(testing::Message() << "thread " << t << ", request " << r);
            const Result &result = results[t][r];
            ASSERT_FALSE(result.bNull);
            EXPECT_EQ(result.size, expectedSize(t, r));
            EXPECT_EQ(result.colour, expectedColour(t, r));
        }
    }
    // Nothing is left pending in the request slot.
    EXPECT_EQ(m_pWindow->m_pPixmapCreator, nullptr);
}

TEST_F(PixmapCreatorTest, SlotWithoutPendingRequestDoesNothing)
{
    // Called with no request waiting, the slot must return without following the null pointer and
    // without reporting a finished picture.
    m_pWindow->CreatePixmapThreadSafeSlot();
    EXPECT_EQ(m_pWindow->m_pPixmapCreator, nullptr);
    EXPECT_FALSE(m_pWindow->m_bPixmapCreated);
}

TEST_F(PixmapCreatorTest, CreatePixmapOfA16BitBuffer)
{
    struct Case
    {
        const char *name;
        bool bBuffer;
        int width;
        int height;
        bool bChanged;
    };
    const Case cases[] = {
        {"null buffer", false, 4, 3, false},
        {"zero width", true, 0, 3, false},
        {"negative height", true, 4, -1, false},
        {"4x3", true, 4, 3, true},
        {"1x7", true, 1, 7, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // At least one pixel is allocated even for a zero or negative side. An empty vector may
        // return a null pointer, and the row would then test the null buffer again and not the bad
        // size.
        const int pixels = std::max(c.width, 1) * std::max(c.height, 1);
        // Red 0x1234 shows as its high byte 0x12, green 0xAB00 as 0xAB.
        std::vector<unsigned short> buffer;
        // The samples are interleaved, three for each pixel. Blue 0x00FF has the high byte 0x00,
        // which shows that the low byte is dropped and not rounded up.
        for (int i = 0; i < pixels; ++i)
            buffer.insert(buffer.end(), {0x1234, 0xAB00, 0x00FF});
        QPixmap pixmap;
        m_pWindow->CreatePixmap(pixmap, c.bBuffer ? buffer.data() : nullptr, c.width, c.height);
        EXPECT_EQ(pixmap.isNull(), !c.bChanged);
        if (c.bChanged) {
            EXPECT_EQ(pixmap.size(), QSize(c.width, c.height));
            // The last pixel is checked because it is the one missed if the conversion stops
            // early.
            EXPECT_EQ(pixmap.toImage().pixelColor(c.width - 1, c.height - 1), QColor(0x12, 0xAB, 0x00));
        }
    }
}

TEST_F(PixmapCreatorTest, CreatePixmapLeavesAnExistingPictureOnBadInput)
{
    QPixmap pixmap(5, 6);
    pixmap.fill(Qt::green);
    // On bad input the target is left as it was, neither cleared nor resized, so a caller keeps
    // the picture it already shows.
    m_pWindow->CreatePixmap(pixmap, nullptr, 5, 6);
    EXPECT_EQ(pixmap.size(), QSize(5, 6));
    EXPECT_EQ(pixmap.toImage().pixelColor(2, 2), QColor(Qt::green));
}

} // namespace
