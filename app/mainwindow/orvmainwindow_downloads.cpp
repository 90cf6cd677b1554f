// The texts the main window fetches from the maker's download server at
// start (the versions text with its update notice and news, the welcome
// page's digest, the statistics text), the welcome window's first showing,
// and the maker-logo button.
//
// Everything downloaded is outside input: the versions text is only read
// through the project's INI reader, its download address is shown only when
// it is a web address and then escaped, its news is shown as plain text, the
// welcome page is only hashed, and the statistics text is logged without
// control characters.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/guistyle.h"
#include "helper/helper_utils.h"
#include "helper/options.h"
#include "app/frame/orvdialogs.h"
#include "app/mainwindow/filedownloader.h"
#include "app/tools/OrvWelcomeWindow.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kLateAfterMilliseconds = 2000.0;
constexpr const char *kDownloadFolder = "/veltro/int/";
constexpr const char *kUpdateBoxStyle =
    "QMessageBox { background-color: #5f5f5f; } QPushButton {min-width:90px; min-height: 25px}";

QString &DownloadServerOverride()
{
    static QString server;
    return server;
}

std::function<double()> &DownloadClock()
{
    static std::function<double()> clock;
    return clock;
}

void WriteLine(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The bytes up to the first zero byte, as UTF-8.
QString DownloadedText(const FileDownloader *downloader)
{
    if (!downloader)
        return {};
    const QByteArray data = downloader->downloadedData();
    const qsizetype zero = data.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? data : data.left(zero));
}

// A text for the log: line breaks and tabs stay, every other control or
// format character (escape sequences, bidirectional overrides) goes.
QString LoggableText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            result += c;
            continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        result += c;
    }
    return result;
}

QString IniText(const CIniFile &ini, const QString &key)
{
    const QVariant value = ini.Value(key);
    // A text with commas that was not quoted reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// A part of a version number, held so that no text, however large its
// numbers, can wrap the 64-bit sum.
qint64 HeldVersionPart(qint64 value)
{
    return std::clamp<qint64>(value, 0, 1000000000);
}

qint64 IniNumber(const CIniFile &ini, const QString &key)
{
    bool ok = false;
    const qint64 value = IniText(ini, key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// --- Addresses -------------------------------------------------------------------

void OrvMainWindow::SetDownloadServer(const QString &server)
{
    DownloadServerOverride() = server;
}

QString OrvMainWindow::DownloadServer() const
{
    if (!DownloadServerOverride().isNull())
        return DownloadServerOverride();
    const QString linkFile = Helper::InstallationFolder() + QStringLiteral("/settings/link_acutix.ini");
    CIniFile ini;
    if (!QFileInfo(linkFile).isFile() || !ini.Read(linkFile))
        return {};
    return IniText(ini, QStringLiteral("downloadserver")).trimmed();
}

namespace {

// The server's address with path on it; empty unless the server is https.
QUrl DownloadAddress(const QString &server, const QString &path)
{
    const QUrl base(server, QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return {};
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    url.setPort(base.port());
    url.setPath(QLatin1String(kDownloadFolder) + path);
    return url;
}

} // namespace

QString OrvMainWindow::ProductTitle()
{
    return QStringLiteral("%1 %2").arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                                       QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"));
}

QUrl OrvMainWindow::WelcomeDownloadAddress() const
{
    const COptions *options = COptions::getInstancePtr();
    const QString locale = options ? options->m_strLocale : QString();
    return DownloadAddress(DownloadServer(), QStringLiteral("welcome_") + QStringLiteral("acutix") +
                                                 QStringLiteral("_") + locale + QStringLiteral(".html"));
}

QUrl OrvMainWindow::VersionsDownloadAddress() const
{
    return DownloadAddress(DownloadServer(), QStringLiteral("versions") + QStringLiteral(".ini"));
}

QUrl OrvMainWindow::StatDownloadAddress() const
{
    return DownloadAddress(DownloadServer(), QStringLiteral("stat/") + ProductTitle() + QStringLiteral("_Linux") +
                                                 QStringLiteral(" 64-Bit") + QStringLiteral(".txt"));
}

// --- Starting ----------------------------------------------------------------------

void OrvMainWindow::startWelcomeDownload()
{
    const QUrl address = WelcomeDownloadAddress();
    if (address.isEmpty())
        return;
    m_pWelcomeDownloader = new FileDownloader(address, this);
    connect(m_pWelcomeDownloader, &FileDownloader::downloaded, this, &OrvMainWindow::getDownloadedWelcomeText);
}

void OrvMainWindow::startVersionAndStatDownloads()
{
    const QUrl versions = VersionsDownloadAddress();
    const QUrl stat = StatDownloadAddress();
    if (versions.isEmpty() || stat.isEmpty())
        return;
    m_pVersionDownloader = new FileDownloader(versions, this);
    WriteLine(QStringLiteral("Starting Download: ") + versions.toString());
    connect(m_pVersionDownloader, &FileDownloader::downloaded, this, &OrvMainWindow::getDownloadedVersionText);
    m_pStatDownloader = new FileDownloader(stat, this);
    WriteLine(QStringLiteral("Starting Download: ") + stat.toString());
    connect(m_pStatDownloader, &FileDownloader::downloaded, this, &OrvMainWindow::getDownloadedStatText);
}

// --- Handlers ------------------------------------------------------------------------

void OrvMainWindow::SetDownloadClock(std::function<double()> clock)
{
    DownloadClock() = std::move(clock);
}

bool OrvMainWindow::IsDownloadLate() const
{
    const double now = DownloadClock() ? DownloadClock()() : MP_UI_GetActualTime();
    return now - m_dInitDoneTime > kLateAfterMilliseconds;
}

qint64 OrvMainWindow::VersionNumber(qint64 major, qint64 minor, qint64 build)
{
    return HeldVersionPart(major) * 100000000 + HeldVersionPart(minor) * 100000 + HeldVersionPart(build);
}

QString OrvMainWindow::UpdateNoticeText(const QString &product, qint64 major, qint64 minor, qint64 build,
                                        const QString &downloadAddress)
{
    QString text = QStringLiteral("<center><p><font size=\"4\" color=\"#001f00\"><b>") +
                   tr("Eine neue Version ist verfügbar") + QStringLiteral("</b><br/>") + product.toHtmlEscaped() +
                   QString::asprintf(" V%lld.%02lld.%05lld", major, minor, build) + QStringLiteral("<br/><br/>") +
                   tr("Zum Download bitte den Link anklicken") + QStringLiteral("</font><br/>") +
                   QStringLiteral("<font size=\"4\" color=\"#1f0000\">");
    // The address comes from the download: only a web address is shown, and
    // as text, so that it cannot add markup or a link of its own.
    if (IsWebAddressText(downloadAddress)) {
        const QString shown = downloadAddress.trimmed().toHtmlEscaped();
        text += QStringLiteral("<a href=\"") + shown + QStringLiteral("\">") + shown + QStringLiteral("</a>");
    }
    text += QStringLiteral("</font><br/></p></center>");
    return text;
}

void OrvMainWindow::getDownloadedVersionText()
{
    const QString product = ProductTitle();
    const QString file = m_strUserPath + QStringLiteral("versiondownload.ini");

    if (IsDownloadLate()) {
        WriteLine(QStringLiteral("VersionText skipped (2000ms elapsed)"));
    } else {
        const QString text = DownloadedText(m_pVersionDownloader);
        if (MP_UI_GetShowExecuteKernelOutput())
            WriteLine(QStringLiteral("Writing File: ") + file);
        // Replaced in one step; a file that cannot be written stays as it was.
        QDir().mkpath(m_strUserPath);
        (void)StagedFile::Save(file, (text + QLatin1Char('\n')).toUtf8());
    }

    m_strDownloadedVersion.clear();
    m_strDownloadedVersionNews.clear();

    CIniFile ini;
    if (QFileInfo(file).isFile())
        (void)ini.Read(file);
    const qint64 major = IniNumber(ini, product + QStringLiteral("_major"));
    const qint64 minor = IniNumber(ini, product + QStringLiteral("_minor"));
    const qint64 build = IniNumber(ini, product + QStringLiteral("_build"));
    m_strDownloadedVersionURL = IniText(ini, product + QStringLiteral("_mac_url"));
    const COptions *options = COptions::getInstancePtr();
    const QString locale = options ? options->m_strLocale : QString();
    QString newsKey = QStringLiteral("_en_GB");
    if (locale == QLatin1String("de_DE"))
        newsKey = QStringLiteral("_de_DE");
    else if (locale == QLatin1String("fr_FR"))
        newsKey = QStringLiteral("_fr_FR");
    m_strDownloadedVersionNews = IniText(ini, product + newsKey);

    const qint64 downloaded = VersionNumber(major, minor, build);
    WriteLine(QStringLiteral("|") + product + QStringLiteral("| act: ") + QString::number(kProgramVersionNumber) +
              QStringLiteral(" - dwn: ") + QString::number(downloaded));

    if (downloaded > kProgramVersionNumber)
        m_strDownloadedVersion = UpdateNoticeText(product, HeldVersionPart(major), HeldVersionPart(minor),
                                                  HeldVersionPart(build), m_strDownloadedVersionURL);

    if (!m_strDownloadedVersion.isEmpty()) {
        OrvMessageBox box(this, QMessageBox::Information, tr("Update-Information"), QString(), QString(), tr("Ok"));
        // The notice is our own markup around escaped downloaded parts.
        box.setTextFormat(Qt::RichText);
        box.setText(m_strDownloadedVersion);
        box.setStyleSheet(QLatin1String(kUpdateBoxStyle));
        box.exec();
    }

    if (m_pLogoButton) {
        m_pLogoButton->setIcon(QIcon::fromTheme(m_strDownloadedVersionNews.isEmpty() ? QStringLiteral("Velmora")
                                                                                     : QStringLiteral("VelmoraNews")));
    }
    UpdateLogoButtonState();
}

void OrvMainWindow::getDownloadedWelcomeText()
{
    const bool showAlways = m_pWelcomeWindow && m_pWelcomeWindow->IsShowAlwaysChecked();
    if (IsDownloadLate() && !showAlways) {
        WriteLine(QStringLiteral("Welcome Window skipped (2000ms elapsed)"));
        return;
    }
    // The page itself is neither shown nor kept: only its digest is.
    const QString text = DownloadedText(m_pWelcomeDownloader);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString file = m_strUserPath + QStringLiteral("welcome.ini");
    CIniFile ini;
    if (QFileInfo(file).isFile())
        (void)ini.Read(file);
    if (!showAlways && IniText(ini, QStringLiteral("Hash")) == digest) {
        WriteLine(QStringLiteral("Welcome Window skipped (hash identical)"));
        return;
    }
    ini.SetValue(QStringLiteral("Hash"), digest);
    (void)ini.Write(file);
}

void OrvMainWindow::getDownloadedStatText()
{
    if (IsDownloadLate()) {
        WriteLine(QStringLiteral("StatText skipped (2000ms elapsed)"));
        return;
    }
    WriteLine(QStringLiteral("---------- downloaded stat/*.txt ------------"));
    WriteLine(LoggableText(DownloadedText(m_pStatDownloader)));
    WriteLine(QStringLiteral("------ end downloaded stat/*.txt ------------"));
}

// --- The maker-logo button and the welcome window ------------------------------------------

void OrvMainWindow::UpdateLogoButtonState()
{
    if (m_pLogoButton)
        m_pLogoButton->setEnabled(!m_strDownloadedVersionNews.isEmpty() || IsWebAddressText(HomepageAddress()));
}

void OrvMainWindow::velmoraLogo()
{
    if (m_strDownloadedVersionNews.isEmpty()) {
        OpenWebAddress(HomepageAddress());
        return;
    }
    // Downloaded news: shown as written, never rendered, so that it can
    // neither load nor link anything.
    OrvMessageBox box(this, QMessageBox::Information, tr("Neuigkeiten"), m_strDownloadedVersionNews, QString(),
                      tr("Ok"));
    box.setTextFormat(Qt::PlainText);
    box.setStyleSheet(QLatin1String(kUpdateBoxStyle));
    box.exec();
}

void OrvMainWindow::showWelcomeWindow()
{
    if (m_bWelcomeShown || !m_pWelcomeWindow)
        return;
    m_bWelcomeShown = 1;
    m_pWelcomeWindow->setModal(false);
    m_pWelcomeWindow->setWindowModality(Qt::NonModal);
    m_pWelcomeWindow->show();
}
