// The unattended round trip of a host's plug-in: the window opens what the
// start text hands over, computes its first preview and then, with the
// switch on, presses the export area's send button in filter-plug-in mode
// (the result lands where the hand-over file says and the window closes),
// or names the opened file and closes. Without the switch, or for a
// hand-over it refuses, the window stays as it is.

#include "app/mainwindow/orvmainwindow.h"

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposureseries.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Both sides at least 500 pixels: the load enlarges a smaller picture.
constexpr int kWidth = 640;
constexpr int kHeight = 512;

// Sets the switch for one test and takes it away afterwards.
class CSwitch
{
public:
    explicit CSwitch(const char *value)
    {
        if (value)
            qputenv(OrvMainWindow::HostRoundTripVariable(), value);
        else
            qunsetenv(OrvMainWindow::HostRoundTripVariable());
    }
    ~CSwitch() { qunsetenv(OrvMainWindow::HostRoundTripVariable()); }
};

class HostRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MP_RegisterEngineOperators();
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Exchange.isValid());
    }

    // A 16-bit exchange picture as the plug-ins write it: a gradient.
    QString WritePicture(const QString &name, QSize size = {kWidth, kHeight}) const
    {
        QByteArray data = "P6\n" + QByteArray::number(size.width()) + "\n" + QByteArray::number(size.height()) +
                          "\n65535\n";
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int v[3] = {x * 100, y * 120, 30000};
                for (int c : v)
                    data.append(char(c >> 8)).append(char(c & 0xFF));
            }
        }
        const QString path = m_Exchange.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // The filter plug-in's hand-over file for "Unknown.ppm" in the exchange
    // folder, sent back to application.
    QString WriteHandOver(const QByteArray &application, QSize size = {kWidth, kHeight}) const
    {
        WritePicture(QStringLiteral("Unknown.ppm"), size);
        const QByteArray folder = m_Exchange.path().toUtf8();
        const QByteArray data = "<?xml version=\"1.0\"?>\r\n<General>\r\n<SourceApplication>" + application +
                                "</SourceApplication>\r\n<PluginType>FILTER</PluginType>\r\n<ImageCount>1</ImageCount>"
                                "\r\n<ImportPath>" + folder + "</ImportPath>\r\n<SourcePath>NA</SourcePath>\r\n"
                                "<ImageList>\r\n<Image0000>Unknown.ppm</Image0000>\r\n</ImageList>\r\n<ExportPath>" +
                                folder + "</ExportPath>\r\n<ExportImage>Unknown_Processed.ppm</ExportImage>\r\n"
                                         "</General>\r\n";
        const QString path = m_Exchange.filePath(QStringLiteral("Data.lif"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QString Processed() const { return m_Exchange.filePath(QStringLiteral("Unknown_Processed.ppm")); }

    // Shows the window as the start does and lets events run until it is
    // closed or the time is over; returns whether it closed.
    static bool ShowAndWaitForClose(OrvMainWindow &window, int timeoutMs)
    {
        window.show();
        QElapsedTimer timer;
        timer.start();
        while (window.isVisible() && timer.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !window.isVisible();
    }

    // The size of the picture in a file; 0 × 0 when it is none.
    static QSize PictureSize(const QString &path)
    {
        FIBITMAP *bitmap = FreeImage_Load(FIF_PPMRAW, QFile::encodeName(path).constData(), 0);
        if (!bitmap)
            return {0, 0};
        const QSize size(int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)));
        FreeImage_Unload(bitmap);
        return size;
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Exchange;
};

TEST_F(HostRoundTripTest, TheSwitchIsReadOnceAndOnlyAsOne)
{
    const std::pair<const char *, bool> cases[] = {{nullptr, false}, {"0", false}, {"yes", false}, {"1", true}};
    for (const auto &[value, on] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        const CSwitch set(value);
        OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
        EXPECT_EQ(window.IsHostRoundTripOn(), on);
    }
}

// Filter-plug-in mode: the host's button is pressed after the first preview;
// the full-size result is where the hand-over file says and the window is
// closed, so the waiting plug-in reads it back.
TEST_F(HostRoundTripTest, AFilterHandOverIsSentBackThroughTheHostsButton)
{
    const CSwitch set("1");
    const QString handOver = WriteHandOver("Photoshop");
    OrvMainWindow window(0, handOver, QStringLiteral("Linux (x64 Client)"));
    ASSERT_TRUE(window.IsFilterPluginMode());
    ASSERT_NE(window.m_pPostProcessingDockWidget, nullptr);
    QPushButton *send = window.m_pPostProcessingDockWidget->m_pExportPSButton;
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isHidden());
    int pressed = 0;
    QObject::connect(send, &QPushButton::clicked, [&pressed] { ++pressed; });
    EXPECT_FALSE(QFileInfo::exists(Processed())) << "nothing is sent before the window shows";

    EXPECT_TRUE(ShowAndWaitForClose(window, 30000));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(PictureSize(Processed()), QSize(kWidth, kHeight));
}

// A layer smaller than the program's working minimum is enlarged on
// loading; what the plug-in reads back has the size it handed over.
TEST_F(HostRoundTripTest, ASmallLayerComesBackAtItsOwnSize)
{
    const CSwitch set("1");
    const QSize small(300, 200);
    const QString handOver = WriteHandOver("Photoshop", small);
    OrvMainWindow window(0, handOver, QStringLiteral("Linux (x64 Client)"));
    ASSERT_TRUE(window.IsFilterPluginMode());
    ASSERT_TRUE(window.m_pExposureSeries);
    EXPECT_GE(std::min(window.m_pExposureSeries->m_iWidth, window.m_pExposureSeries->m_iHeight), 500)
        << "the working picture is enlarged";

    EXPECT_TRUE(ShowAndWaitForClose(window, 30000));
    EXPECT_EQ(PictureSize(Processed()), small);
}

// A picture opened from the start text: its file is named and the window
// closes without asking to save.
TEST_F(HostRoundTripTest, APictureFromTheStartTextIsNamedAndTheWindowCloses)
{
    const CSwitch set("1");
    const QString picture = WritePicture(QStringLiteral("Untitled-1.ppm"));
    OrvMainWindow window(0, picture, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    EXPECT_FALSE(window.IsFilterPluginMode());

    testing::internal::CaptureStdout();
    const bool closed = ShowAndWaitForClose(window, 30000);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed);
    EXPECT_NE(output.find("Host round trip: opened " + picture.toStdString() + "\n"), std::string::npos) << output;
}

// Cases where the window stays open and nothing is written: the switch off,
// a hand-over for a host whose button the export area lacks, and a filter
// hand-over from a second start (the running window refuses it).
TEST_F(HostRoundTripTest, WithoutTheSwitchOrAButtonOrWhenRefusedTheWindowStays)
{
    {
        SCOPED_TRACE("switch off");
        const CSwitch set(nullptr);
        OrvMainWindow window(0, WriteHandOver("Photoshop"), QStringLiteral("Linux (x64 Client)"));
        ASSERT_TRUE(window.IsFilterPluginMode());
        EXPECT_FALSE(ShowAndWaitForClose(window, 1000));
    }
    {
        SCOPED_TRACE("no button for the host");
        const CSwitch set("1");
        OrvMainWindow window(0, WriteHandOver("Unbekannt"), QStringLiteral("Linux (x64 Client)"));
        ASSERT_TRUE(window.IsFilterPluginMode());
        testing::internal::CaptureStdout();
        const bool closed = ShowAndWaitForClose(window, 1000);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(closed);
        EXPECT_NE(output.find("Host round trip: no button sends to \"Unbekannt\"\n"), std::string::npos) << output;
    }
    {
        SCOPED_TRACE("filter hand-over from a second start");
        const CSwitch set("1");
        OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
        // The refusal's information box, answered as a user would.
        QStringList shown;
        OrvMainWindow::SInterpreterRoads roads = OrvMainWindow::InterpreterRoads();
        roads.showMessage = [&shown](const QString &, const QString &text) { shown << text; };
        OrvMainWindow::SetInterpreterRoads(roads);
        window.show();
        window.receiveMessage(WriteHandOver("Photoshop"));
        EXPECT_EQ(shown, QStringList{OrvMainWindow::FilterPluginModeText(4)});
        EXPECT_FALSE(window.IsFilterPluginMode());
        EXPECT_EQ(window.m_pExposureSeries, nullptr);
        EXPECT_FALSE(ShowAndWaitForClose(window, 1000));
        roads = OrvMainWindow::InterpreterRoads();
        roads.showMessage = nullptr;
        OrvMainWindow::SetInterpreterRoads(roads);
    }
    EXPECT_FALSE(QFileInfo::exists(Processed()));
}

} // namespace
