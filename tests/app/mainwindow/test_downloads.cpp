// The texts the main window downloads at start, against a local https server
// on 127.0.0.1 whose certificate the tests trust explicitly (verification
// stays on): the update notice and its version text, the news and the logo
// button, the late rule with an injected clock, the welcome digest, the
// statistics log, and the refusals (no server, an http server, an oversized
// or never-ending reply, markup in the downloaded texts).

#include "app/mainwindow/orvmainwindow.h"

#include "helper/options.h"
#include "app/mainwindow/filedownloader.h"
#include "app/tools/OrvWelcomeWindow.h"
#include "tests/support/modalwindows.h"
#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace download_test {

// An https server on 127.0.0.1 that answers each path with a prepared reply.
class CLocalHttpsServer : public QObject
{
public:
    // Aggregate order matters: {text} sets the body alone and leaves a complete reply with its
    // length declared. Without a declared length the client learns the end of the body from the
    // closing of the connection.
    struct SReply
    {
        QByteArray body;
        bool declareLength = true;
        // Sends the head and a part of the body, then nothing more.
        bool neverEnds = false;
    };

    // The server runs in the test's own thread, so it accepts and answers only while an event loop
    // is running. If either file can't be opened, the certificate stays null and IsReady() reports
    // it.
    CLocalHttpsServer()
    {
        QFile certificate(QStringLiteral(ACUTIX_TEST_TLS_DIR "/localhost.crt"));
        QFile key(QStringLiteral(ACUTIX_TEST_TLS_DIR "/localhost.key"));
        if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            m_Certificate = QSslCertificate(certificate.readAll(), QSsl::Pem);
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(m_Certificate);
            // The key file has to hold an elliptic-curve key in PEM form; another kind of key
            // needs another algorithm here.
            config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
            m_Server.setSslConfiguration(config);
        }
        // This signal comes once a connection is in the queue, whereas newConnection may come
        // before nextPendingConnection() has anything to return.
        QObject::connect(&m_Server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_Server.hasPendingConnections()) {
                QTcpSocket *socket = m_Server.nextPendingConnection();
                ++m_iConnections;
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
                // The request may have arrived before readyRead was connected. Without this call
                // its signal would be missed and the client would wait for an answer in vain.
                if (socket->bytesAvailable() > 0)
                    Answer(socket);
            }
        });
        // Port 0 lets the system pick a free port, so test runs side by side don't collide;
        // Address() reads the chosen one.
        m_Server.listen(QHostAddress::LocalHost, 0);
    }

    bool IsReady() const { return m_Server.isListening() && !m_Certificate.isNull(); }
    QString Address() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_Server.serverPort()); }
    QSslCertificate Certificate() const { return m_Certificate; }
    int Connections() const { return m_iConnections; }
    QStringList RequestedPaths() const { return m_RequestedPaths; }
    void SetReply(const QString &path, const SReply &reply) { m_Replies.insert(path, reply); }

private:
    // Handles one request per connection. The request may come in several pieces, so they are
    // gathered per socket until the blank line that ends the head; until then nothing is answered.
    void Answer(QTcpSocket *socket)
    {
        QByteArray &request = m_Pending[socket];
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The first line has the form "GET /path HTTP/1.1", so the second word is the path. It is
        // percent-decoded because replies are stored under plain paths: the statistics path
        // contains spaces, which arrive as %20.
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QUrl::fromPercentEncoding(words[1]) : QString();
        // Noted before the lookup, so paths answered with 404 are listed too.
        m_RequestedPaths << path;
        // The reference named request points into this entry and must not be used after the
        // removal.
        m_Pending.remove(socket);
        const auto it = m_Replies.constFind(path);
        if (it == m_Replies.cend()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const SReply &reply = *it;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        // A never-ending reply declares 100 bytes more than it sends: a body of 60 bytes is
        // announced as 160, and the client keeps waiting for the rest. It declares a length even
        // if declareLength is false, since the promise of more is what keeps it open.
        if (reply.declareLength || reply.neverEnds)
            head += "Content-Length: " + QByteArray::number(reply.body.size() + (reply.neverEnds ? 100 : 0)) + "\r\n";
        socket->write(head + "\r\n" + reply.body);
        // disconnectFromHost() still sends what is waiting to be written before it closes, so the
        // body isn't cut off.
        if (!reply.neverEnds)
            socket->disconnectFromHost();
    }

    QSslServer m_Server;
    QSslCertificate m_Certificate;
    QHash<QString, SReply> m_Replies;
    QHash<QTcpSocket *, QByteArray> m_Pending;
    QStringList m_RequestedPaths;
    int m_iConnections = 0;
};

// Stands in for the desktop's browser. QDesktopServices calls its handler by slot name, which is
// why this class needs Q_OBJECT, a slot and the moc include at the end.
class CUrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_Opened;

public slots:
    // SetUp registers this slot as the string "Open"; renaming it here alone would still compile,
    // but the addresses would no longer arrive.
    void Open(const QUrl &url) { m_Opened << url; }
};

// What the window showed in a message box, which is then closed.
struct SShownBox
{
    int count = 0;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// The server address, trusted certificates, clock, transfer timeout, locale, HOME and URL handlers
// belong to the whole process. SetUp points them at this fixture and TearDown puts them back, so a
// setting added to one needs its counterpart in the other.
class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Server.IsReady());
        // Remembered apart from the value, so that a HOME which was not set is removed again
        // instead of being left empty.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        // Must come before a window is built, as the tests expect its user folder below this
        // temporary home.
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        m_strOldLocale = COptions::getInstance()->m_strLocale;
        COptions::getInstance()->m_strLocale = QStringLiteral("de_DE");
        // The texts that name the web addresses come from the translations.
        ASSERT_TRUE(m_Translator.load(QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR "/tonvarra_en.qm")));
        QCoreApplication::installTranslator(&m_Translator);
        FileDownloader::SetTrustedCertificates({m_Server.Certificate()});
        OrvMainWindow::SetDownloadServer(m_Server.Address());
        // The time is the window's own end of initialisation plus m_dElapsed, so a test chooses
        // how late a reply seems without really waiting: 100 is in time, 2500 lies past the 2000
        // ms limit. During the construction m_pWindow is still null and the clock says 0.
        OrvMainWindow::SetDownloadClock([this] {
            return m_pWindow ? m_pWindow->m_dInitDoneTime + m_dElapsed : 0.0;
        });
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_Catcher, "Open");
        // Opening a file for writing doesn't create its folder, and WriteUserFile runs before a
        // window exists.
        QDir().mkpath(UserFolder());
    }

    void TearDown() override
    {
        // The window goes first, while the clock, server and URL handlers it may use are still in
        // place.
        m_pWindow.reset();
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The installed clock captures this fixture and would dangle if it outlived the test.
        OrvMainWindow::SetDownloadClock({});
        OrvMainWindow::SetDownloadServer(QString());
        FileDownloader::SetTrustedCertificates({});
        FileDownloader::SetTransferTimeout(0);
        QCoreApplication::removeTranslator(&m_Translator);
        COptions::getInstance()->m_strLocale = m_strOldLocale;
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // The closing slash is needed because file names are appended directly.
    QString UserFolder() const { return m_Home.path() + QStringLiteral("/Acutix Pro/"); }
    static QString Product() { return OrvMainWindow::ProductTitle(); }
    static QString StatPath()
    {
        return QStringLiteral("/veltro/int/stat/") + Product() + QStringLiteral("_Linux 64-Bit.txt");
    }

    // A versions text as the server keeps it.
    static QByteArray VersionsText(const QString &version, const QStringList &moreLines = {})
    {
        // For "1.20.0" this gives the product's _major=1, _minor=20 and _build=0; a missing part
        // becomes an empty value. Further lines get the product name put in front as well, so
        // callers pass them starting at the key's suffix, such as "_de_DE=...".
        const QStringList parts = version.split(QLatin1Char('.'));
        QString text = QStringLiteral("[General]\n");
        const char *const keys[] = {"_major", "_minor", "_build"};
        for (int i = 0; i < 3; ++i)
            text += Product() + QLatin1String(keys[i]) + QStringLiteral("=") + parts.value(i) + QStringLiteral("\n");
        for (const QString &line : moreLines)
            text += Product() + line + QStringLiteral("\n");
        return text.toUtf8();
    }

    void WriteUserFile(const QString &name, const QByteArray &content)
    {
        QFile file(UserFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadUserFile(const QString &name) const
    {
        QFile file(UserFolder() + name);
        // The marker keeps a file that can't be opened distinct from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Builds the window, lets every download finish and returns what was
    // written to standard output meanwhile; a message box is read and closed.
    // The welcome page, whatever locale the window asks for.
    void SetWelcomeReply(const QByteArray &page)
    {
        for (const QString &locale : LOCALES)
            m_Server.SetReply(QStringLiteral("/veltro/int/welcome_acutix_") + locale + QStringLiteral(".html"), {page});
    }

    // prepare runs after the construction, before any reply is handled.
    std::string StartAndWait(const std::function<void(OrvMainWindow &)> &prepare = {})
    {
        // Must exist before the window does, since an update notice opens while the replies are
        // awaited. Its message box is modal and would hold up the test until someone closed it;
        // done(0) ends it after its contents are copied.
        TestModal::CShownWindows<QMessageBox> driver([this](QMessageBox &box) {
            ++m_Box.count;
            m_Box.title = box.windowTitle();
            m_Box.text = box.text();
            m_Box.format = box.textFormat();
            box.done(0);
        }, TestModal::eFirst);
        testing::internal::CaptureStdout();
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        if (prepare)
            prepare(*m_pWindow);
        // Replies arrive only through the event loop, so none is missed here.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (FileDownloader *downloader :
             {m_pWindow->m_pWelcomeDownloader, m_pWindow->m_pVersionDownloader, m_pWindow->m_pStatDownloader}) {
            // A downloader is null when the window started no download, as with an unusable server
            // address.
            if (downloader)
                spies.push_back(std::make_unique<QSignalSpy>(downloader, &FileDownloader::downloaded));
        }
        for (const auto &spy : spies) {
            // wait() runs the event loop, so waiting for one download can finish the others too. A
            // spy that already holds its signal would otherwise wait the full 20 seconds for a
            // second one.
            if (spy->isEmpty())
                spy->wait(20000);
        }
        // Gives events posted by the reply handlers their turn before the captured output is
        // taken.
        QCoreApplication::processEvents();
        return testing::internal::GetCapturedStdout();
    }

    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    QString m_strOldLocale;
    QTranslator m_Translator;
    CLocalHttpsServer m_Server;
    CUrlCatcher m_Catcher;
    double m_dElapsed = 100.0;
    SShownBox m_Box;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

// QString is converted to UTF-8, so non-ASCII text matches only if the output is UTF-8 too.
bool Contains(const std::string &text, const QString &part)
{
    return text.find(part.toStdString()) != std::string::npos;
}

TEST_F(DownloadTest, VersionNumbersDecideTheUpdateNotice)
{
    // The number is major * 100000000 + minor * 100000 + build: 1.19.2653 gives 100000000 +
    // 1900000 + 2653 = 101902653. That equals the running program's own number, so it brings no
    // notice, while one build more does. The rows and the expected "act:" number have to move
    // along when the program's version changes.
    const struct
    {
        const char *version;
        const char *shown; // empty: no notice
        qint64 number;
    } rows[] = {
        {"1.19.2653", "", 101902653},
        {"1.19.2654", " V1.19.02654", 101902654},
        {"1.20.0", " V1.20.00000", 102000000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.version);
        // The previous window has to be gone before its box record is cleared and the next start
        // begins.
        m_pWindow.reset();
        m_Box = {};
        const QByteArray text =
            VersionsText(QString::fromLatin1(row.version), {QStringLiteral("_mac_url=https://example.org/get?a=1&b=2"),
                                                            QStringLiteral("_win_url=https://example.org/win")});
        m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"), {text});
        const std::string out = StartAndWait();
        EXPECT_TRUE(Contains(out, QStringLiteral("|") + Product() + QStringLiteral("| act: 101902653 - dwn: ") +
                                      QString::number(row.number)));
        // The file holds the reply unchanged, followed by one more line end.
        EXPECT_EQ(ReadUserFile(QStringLiteral("versiondownload.ini")), text + "\n");
        if (*row.shown == '\0') {
            EXPECT_EQ(m_Box.count, 0);
            EXPECT_TRUE(m_pWindow->m_strDownloadedVersion.isEmpty());
            continue;
        }
        EXPECT_EQ(m_Box.count, 1);
        EXPECT_EQ(m_Box.title, OrvMainWindow::tr("Update-Information"));
        // The build is padded to five digits, so 2654 reads 02654; the space between product and
        // version is part of the row's text.
        EXPECT_TRUE(m_Box.text.contains(Product() + QLatin1String(row.shown) + QStringLiteral("<br/>")));
        // Linux takes the macOS address, escaped.
        EXPECT_TRUE(m_Box.text.contains(
            QStringLiteral("<a href=\"https://example.org/get?a=1&amp;b=2\">https://example.org/get?a=1&amp;b=2</a>")));
        EXPECT_FALSE(m_Box.text.contains(QStringLiteral("/win")));
    }
}

TEST_F(DownloadTest, OnlyAWebAddressIsShownInTheUpdateNotice)
{
    // These rows call the text function directly, without a window or download. The scheme alone
    // doesn't decide: the fifth address starts with https but carries a quote and a tag, and gets
    // no link at all. The version line appears in every row, so a refused address costs the notice
    // only its link.
    const struct
    {
        const char *address;
        bool shown;
    } rows[] = {
        {"https://example.org/acutix", true},
        {"http://example.org/acutix", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://example.org/\"><img src=\"file:///etc/passwd\">", false},
        {"", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        const QString notice = OrvMainWindow::UpdateNoticeText(QStringLiteral("Acutix Pro"), 1, 20, 0,
                                                               QString::fromUtf8(row.address));
        EXPECT_TRUE(notice.contains(QStringLiteral("Acutix Pro V1.20.00000<br/>")));
        EXPECT_EQ(notice.contains(QStringLiteral("<a href=")), row.shown);
        EXPECT_FALSE(notice.contains(QStringLiteral("<img")));
        EXPECT_FALSE(notice.contains(QStringLiteral("javascript")));
    }
    // Numbers of any size stay within 64 bits, each part held.
    EXPECT_EQ(OrvMainWindow::VersionNumber(22, 0, 0), 2200000000LL);
    // Unlimited, this major part times 100000000 would be 10^20, beyond the 64-bit maximum of
    // about 9.2 * 10^18, and could turn negative.
    EXPECT_GT(OrvMainWindow::VersionNumber(1000000000000LL, 0, 0), 0);
    // A negative part counts as 0, which leaves 19 * 100000 + 2653.
    EXPECT_EQ(OrvMainWindow::VersionNumber(-5, 19, 2653), 1902653);
}

TEST_F(DownloadTest, FrenchWithoutItsNewsOpensTheHomePage)
{
    // The text has news in two languages but none for fr_FR, and neither may stand in for it.
    m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"),
                      {VersionsText(QStringLiteral("1.19.2653"),
                                    {QStringLiteral("_en_GB=English news"), QStringLiteral("_de_DE=Deutsche News")})});
    // The options window chooses among the installed languages as it is
    // built; the locale is set afterwards.
    StartAndWait([](OrvMainWindow &) { COptions::getInstance()->m_strLocale = QStringLiteral("fr_FR"); });
    OrvMainWindow &window = *m_pWindow;
    EXPECT_TRUE(window.m_strDownloadedVersionNews.isEmpty());
    EXPECT_EQ(window.m_pLogoButton->icon().name(), QStringLiteral("Velmora"));

    window.m_strHomepageURL = QStringLiteral("https://www.example.org/acutix");
    // Assigning the address doesn't touch the button; its state follows only when this is called.
    window.UpdateLogoButtonState();
    ASSERT_TRUE(window.m_pLogoButton->isEnabled());
    window.m_pLogoButton->click();
    ASSERT_EQ(m_Catcher.m_Opened.size(), 1);
    EXPECT_EQ(m_Catcher.m_Opened.first(), QUrl(QStringLiteral("https://www.example.org/acutix")));

    // A home page that is no web address is not opened, and the button
    // then has nothing to do.
    window.m_strHomepageURL = QStringLiteral("file:///etc/passwd");
    window.UpdateLogoButtonState();
    EXPECT_FALSE(window.m_pLogoButton->isEnabled());
    // Called directly because a disabled button ignores click(). The count stays at 1, so the
    // handler checks the address itself and doesn't rely on the button's state.
    window.velmoraLogo();
    EXPECT_EQ(m_Catcher.m_Opened.size(), 1);
}

TEST_F(DownloadTest, NewsWithMarkupIsShownAsPlainText)
{
    const QString news = QStringLiteral("<b>Neu</b> <a href='javascript:alert(1)'>klick</a><script>x()</script>");
    // The quotes around the news belong to the ini syntax; the value read back has none.
    m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"),
                      {VersionsText(QStringLiteral("1.19.2653"), {QStringLiteral("_de_DE=\"") + news + "\""})});
    StartAndWait([](OrvMainWindow &) { COptions::getInstance()->m_strLocale = QStringLiteral("de_DE"); });
    OrvMainWindow &window = *m_pWindow;
    EXPECT_EQ(window.m_strDownloadedVersionNews, news);
    EXPECT_EQ(window.m_pLogoButton->icon().name(), QStringLiteral("VelmoraNews"));
    EXPECT_TRUE(window.m_pLogoButton->isEnabled());

    m_Box = {};
    // The driver inside StartAndWait ended with that call, so the box opened by the click needs
    // its own. The click returns once this one has closed the box.
    TestModal::CShownWindows<QMessageBox> driver([this](QMessageBox &box) {
        ++m_Box.count;
        m_Box.title = box.windowTitle();
        m_Box.text = box.text();
        m_Box.format = box.textFormat();
        box.done(0);
    }, TestModal::eFirst);
    window.m_pLogoButton->click();
    EXPECT_EQ(m_Box.count, 1);
    EXPECT_EQ(m_Box.title, OrvMainWindow::tr("Neuigkeiten"));
    EXPECT_EQ(m_Box.text, news);
    // With the automatic format Qt could take this text for rich text and render its tags; as
    // plain text they appear literally.
    EXPECT_EQ(m_Box.format, Qt::PlainText);
    EXPECT_TRUE(m_Catcher.m_Opened.isEmpty());
}

TEST_F(DownloadTest, LateRepliesAreSkippedAndTheVersionsFileStays)
{
    const QByteArray stored = VersionsText(QStringLiteral("1.19.2653"), {QStringLiteral("_de_DE=Alte News")});
    // The files of an earlier start must be there before the window is built. The stored version
    // equals the running one while the server offers 1.20.0, so a message box would show that the
    // late reply had been used after all.
    WriteUserFile(QStringLiteral("versiondownload.ini"), stored);
    WriteUserFile(QStringLiteral("welcome.ini"), "[General]\nShowAlways=false\n");
    m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"), {VersionsText(QStringLiteral("1.20.0"))});
    m_Server.SetReply(StatPath(), {"Statistik"});
    SetWelcomeReply("<html>Willkommen</html>");
    // Past the limit of 2000 ms, although the local server really answers at once.
    m_dElapsed = 2500.0;
    const std::string out =
        StartAndWait([](OrvMainWindow &) { COptions::getInstance()->m_strLocale = QStringLiteral("de_DE"); });
    EXPECT_TRUE(Contains(out, QStringLiteral("VersionText skipped (2000ms elapsed)\n")));
    EXPECT_TRUE(Contains(out, QStringLiteral("StatText skipped (2000ms elapsed)\n")));
    EXPECT_TRUE(Contains(out, QStringLiteral("Welcome Window skipped (2000ms elapsed)\n")));
    EXPECT_FALSE(Contains(out, QStringLiteral("Statistik")));
    // Compared byte for byte: a skipped reply must not even rewrite the file.
    EXPECT_EQ(ReadUserFile(QStringLiteral("versiondownload.ini")), stored);
    EXPECT_EQ(ReadUserFile(QStringLiteral("welcome.ini")), QByteArray("[General]\nShowAlways=false\n"));
    // The stored text of the earlier start is evaluated instead.
    EXPECT_EQ(m_Box.count, 0);
    EXPECT_EQ(m_pWindow->m_strDownloadedVersionNews, QStringLiteral("Alte News"));
}

TEST_F(DownloadTest, TheSameWelcomePageIsSkippedUnlessShownAlways)
{
    const QByteArray page = "<html><body>Willkommen bei Acutix</body></html>";
    // The stored hash is the MD5 of the page's bytes as sent, in hexadecimal.
    const QByteArray digest = QCryptographicHash::hash(page, QCryptographicHash::Md5).toHex();
    SetWelcomeReply(page);
    // "same" is replaced by the page's digest below. The page is skipped only when the hash
    // matches and ShowAlways is false; either one differing is enough to process it.
    const struct
    {
        const char *storedHash;
        const char *showAlways;
        bool skipped;
    } rows[] = {
        {"same", "false", true},
        {"same", "true", false},
        {"0123456789abcdef0123456789abcdef", "false", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.storedHash) + " " + row.showAlways);
        m_pWindow.reset();
        // Windows line ends: a file the window writes again has none.
        const QByteArray stored = QByteArray("[General]\r\nHash=") +
                                  (qstrcmp(row.storedHash, "same") == 0 ? digest : QByteArray(row.storedHash)) +
                                  "\r\nShowAlways=" + row.showAlways + "\r\n";
        WriteUserFile(QStringLiteral("welcome.ini"), stored);
        const std::string out = StartAndWait();
        EXPECT_EQ(Contains(out, QStringLiteral("Welcome Window skipped (hash identical)\n")), row.skipped);
        CIniFile ini;
        ASSERT_TRUE(ini.Read(UserFolder() + QStringLiteral("welcome.ini")));
        // Holds in every row: a skipped page already had this hash, and a processed one stores it.
        EXPECT_EQ(ini.Value(QStringLiteral("Hash")).toString(), QString::fromLatin1(digest));
        EXPECT_EQ(ini.Value(QStringLiteral("ShowAlways")).toString(), QString::fromLatin1(row.showAlways));
        // The raw bytes tell whether the file was written. In the second row hash and ShowAlways
        // end as they began, so only the changed line ends reveal the rewrite.
        EXPECT_EQ(ReadUserFile(QStringLiteral("welcome.ini")) == stored, row.skipped);
        // The page itself is kept nowhere.
        EXPECT_FALSE(m_pWindow->m_pWelcomeWindow->isVisible());
    }
}

TEST_F(DownloadTest, TheStatisticsTextIsLoggedWithoutControlCharacters)
{
    // Only the control characters go: the escape is dropped but its "[31m" stays, the bell
    // vanishes and \r\n becomes \n. The last three escaped bytes are U+202E, which reverses the
    // reading direction and isn't a control character in the narrow sense, yet is dropped too.
    m_Server.SetReply(StatPath(), {"Zeile 1 \x1b[31mrot\x07\r\nZeile 2\xe2\x80\xae ende"});
    const std::string out = StartAndWait();
    EXPECT_TRUE(Contains(out, QStringLiteral("---------- downloaded stat/*.txt ------------\n"
                                             "Zeile 1 [31mrot\nZeile 2 ende\n"
                                             "------ end downloaded stat/*.txt ------------\n")));
    EXPECT_TRUE(Contains(out, QStringLiteral("Starting Download: ") + m_Server.Address() +
                                  QStringLiteral("/veltro/int/versions.ini\n")));
}

TEST_F(DownloadTest, OversizedAndNeverEndingRepliesCountAsFailed)
{
    // Lets the never-ending reply fail soon, well within the 20 seconds StartAndWait allows for
    // each download.
    FileDownloader::SetTransferTimeout(500);
    QByteArray large = VersionsText(QStringLiteral("1.20.0"));
    // Pads a valid versions text to exactly one byte over the limit. Were it accepted, its 1.20.0
    // would open a notice.
    large += QByteArray(FileDownloader::kMaxReplySize + 1 - large.size(), ' ');
    // The first row can be refused from its declared length, the second only by counting what
    // arrives, and the third only through the timeout, as it stays small.
    const struct
    {
        const char *name;
        CLocalHttpsServer::SReply reply;
    } rows[] = {
        {"declared too large", {large, true, false}},
        {"too large without a length", {large, false, false}},
        {"never ends", {VersionsText(QStringLiteral("1.20.0")), true, true}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_pWindow.reset();
        m_Box = {};
        m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"), row.reply);
        StartAndWait();
        ASSERT_NE(m_pWindow->m_pVersionDownloader, nullptr);
        EXPECT_TRUE(m_pWindow->m_pVersionDownloader->Failed());
        // A failed download hands over no partial data, even though the start of each body is
        // valid.
        EXPECT_TRUE(m_pWindow->m_pVersionDownloader->downloadedData().isEmpty());
        EXPECT_EQ(m_Box.count, 0);
    }
}

TEST_F(DownloadTest, WithoutAnHttpsServerNothingIsRequested)
{
    // Accepts plain connections, so an attempt without TLS would show up as a pending connection.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    // The last address has the right scheme but no host.
    const QString addresses[] = {QString(QLatin1String("")), QStringLiteral("http://127.0.0.1:%1").arg(plain.serverPort()),
                                 QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("https://")};
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        m_pWindow.reset();
        OrvMainWindow::SetDownloadServer(address);
        // The request count runs on through the whole process, so only its difference says
        // something about this start.
        const int before = FileDownloader::RequestCount();
        StartAndWait();
        EXPECT_EQ(m_pWindow->m_pWelcomeDownloader, nullptr);
        EXPECT_EQ(m_pWindow->m_pVersionDownloader, nullptr);
        EXPECT_EQ(m_pWindow->m_pStatDownloader, nullptr);
        EXPECT_EQ(FileDownloader::RequestCount(), before);
    }
    // Gives a connection made behind the test's back time to arrive; checking at once would prove
    // little.
    QTest::qWait(100);
    EXPECT_FALSE(plain.hasPendingConnections());
    EXPECT_EQ(m_Server.Connections(), 0);

    // The downloader itself refuses anything but https: it finishes at once,
    // failed, without a request.
    const int before = FileDownloader::RequestCount();
    FileDownloader direct(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(plain.serverPort())));
    QSignalSpy finished(&direct, &FileDownloader::downloaded);
    // The spy is attached after the construction, so this succeeds only because the refusal is
    // signalled later, from the event loop.
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_TRUE(direct.Failed());
    EXPECT_EQ(FileDownloader::RequestCount(), before);
    QTest::qWait(100);
    EXPECT_FALSE(plain.hasPendingConnections());
}

TEST_F(DownloadTest, AnUntrustedCertificateIsRefused)
{
    // Verification is never switched off: without the test's certificate the
    // local server is not believed.
    FileDownloader::SetTrustedCertificates({});
    // An acceptable newer version, so that trusting the server by mistake would show as a message
    // box.
    m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"), {VersionsText(QStringLiteral("1.20.0"))});
    StartAndWait();
    ASSERT_NE(m_pWindow->m_pVersionDownloader, nullptr);
    EXPECT_TRUE(m_pWindow->m_pVersionDownloader->Failed());
    EXPECT_EQ(m_Box.count, 0);
}

TEST_F(DownloadTest, TheWelcomeWindowIsBuiltOnceResetWithTheLayoutAndShownOnce)
{
    // Without a server no welcome page arrives to change the stored hash or the window's state.
    OrvMainWindow::SetDownloadServer(QString(QLatin1String("")));
    WriteUserFile(QStringLiteral("welcome.ini"), "[General]\nHash=0123456789abcdef0123456789abcdef\nShowAlways=false\n");
    StartAndWait();
    OrvMainWindow &window = *m_pWindow;
    OrvWelcomeWindow *welcome = window.m_pWelcomeWindow;
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->objectName(), QStringLiteral("m_pWelcomeWindow"));
    EXPECT_EQ(welcome->parent(), &window);
    EXPECT_EQ(welcome->SettingsFile(), UserFolder() + QStringLiteral("welcome.ini"));
    EXPECT_FALSE(welcome->m_pShowAlwaysCheckBox->isChecked());
    EXPECT_FALSE(welcome->isVisible());

    // Restoring the default layout also ticks "show always" and writes it to the file at once, but
    // leaves the stored hash as it was.
    window.m_pRestoreDefaultWindowStateAct->trigger();
    EXPECT_TRUE(welcome->m_pShowAlwaysCheckBox->isChecked());
    CIniFile ini;
    ASSERT_TRUE(ini.Read(UserFolder() + QStringLiteral("welcome.ini")));
    EXPECT_EQ(ini.Value(QStringLiteral("ShowAlways")).toString(), QStringLiteral("true"));
    EXPECT_EQ(ini.Value(QStringLiteral("Hash")).toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));

    window.show();
    window.showWelcomeWindow();
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_FALSE(welcome->isModal());
    EXPECT_EQ(window.m_bWelcomeShown, 1);
    welcome->m_pCloseButton->click();
    EXPECT_FALSE(welcome->isVisible());
    // The window was shown once already and m_bWelcomeShown is set, so a second call in the same
    // session leaves it closed.
    window.showWelcomeWindow();
    EXPECT_FALSE(welcome->isVisible());
}

TEST_F(DownloadTest, AWindowClosedDuringADownloadHearsNoReply)
{
    // The reply stays open, which keeps the download running when the window goes.
    m_Server.SetReply(QStringLiteral("/veltro/int/versions.ini"), {VersionsText(QStringLiteral("1.20.0")), true, true});
    testing::internal::CaptureStdout();
    // Built directly, as StartAndWait would stay until the download had ended.
    m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    // Runs the event loop until the request has reached the server; before that there would be no
    // download to interrupt.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_Server.RequestedPaths().contains(QStringLiteral("/veltro/int/versions.ini")); }, 10000));
    // Destroyed while the output is still captured, so a handler that ran during or because of the
    // destruction would leave its "act:" text in it.
    m_pWindow.reset();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Contains(out, QStringLiteral("| act: ")));
    EXPECT_EQ(m_Box.count, 0);
}

} // namespace download_test

#include "test_downloads.moc"
