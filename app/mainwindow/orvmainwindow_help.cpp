// Pages outside the image work: the manual of the program's language, the
// start page that the information docks show while no image is open (the
// product picture on the interface's background colour), and the link file
// beside the program with the caption of the window title.
//
// Everything here is found below the installation folder (the folder above
// the program's own); the start page names its picture by file address, so
// it shows whatever the current folder is.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/helper_utils.h"
#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <cstdio>

QString OrvMainWindow::HelpFilePath(const QString &installationFolder, const QString &locale)
{
    // The place marker is filled before the locale joins the name, so that
    // nothing in the locale is taken for one.
    return installationFolder + QStringLiteral("/help/") + QStringLiteral("acutix") +
           QStringLiteral("help%1_").arg(3) + locale + QStringLiteral(".pdf");
}

void OrvMainWindow::help()
{
    const QString path = HelpFilePath(Helper::InstallationFolder(), COptions::getInstance()->m_strLocale);
    HandleStatisticValue(QStringLiteral("m_iHelpOpened"), 1);
    std::printf("Öffne: %s\n", path.toUtf8().constData());
    std::fflush(stdout);
    // The manual is a local file of the installation, whatever the locale
    // names: the desktop opens it with its document viewer.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString OrvMainWindow::WelcomePageText(int backgroundColour, const QString &pictureAddress)
{
    const QString colour = QStringLiteral("%1").arg(backgroundColour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return QStringLiteral("<html><body bgcolor=\"#") + colour + QStringLiteral("\">") +
           QStringLiteral("<center> <p><img src=\"") + pictureAddress.toHtmlEscaped() +
           QStringLiteral("\" ></p></center>");
}

void OrvMainWindow::setDefaultWelcomeTextWithBackground()
{
    // The address is encoded, so no character of the installation folder can
    // end the attribute or the tag.
    const QString picture = Helper::InstallationFolder() + QStringLiteral("/images/") + QStringLiteral("acutix") +
                            QStringLiteral("back") + QStringLiteral("pro") + QStringLiteral(".png");
    const QString address = QString::fromLatin1(QUrl::fromLocalFile(picture).toEncoded());
    m_strWelcomeText = WelcomePageText(MP_UI_GetBackgroundColor(), address);
}

QString OrvMainWindow::CaptionFromLinkFile(const QString &linkFile)
{
    if (!QFileInfo(linkFile).isFile())
        return QString();
    CIniFile file;
    (void)file.Read(linkFile);
    const QString caption = file.Value(QStringLiteral("captiontext")).toString();
    return caption.isEmpty() ? QString() : QStringLiteral(" - ") + caption;
}

void OrvMainWindow::LoadAllLinkIniInformation()
{
    m_strCaptionText = CaptionFromLinkFile(Helper::InstallationFolder() + QStringLiteral("/settings/") +
                                           QStringLiteral("link_acutix.ini"));
    // The maker's addresses are the translations of two text IDs. A build
    // that names none keeps the IDs; they are then no addresses, and every
    // link to them (start page, about box, the two actions) stays empty.
    const auto address = [](const QString &text) { return IsWebAddressText(text) ? text : QString(); };
    m_strHomepageURL = address(tr("HomepageURL ACUTIX PRO"));
    m_strUpdatepageURL = address(tr("UpdatepageURL ACUTIX PRO"));
}
