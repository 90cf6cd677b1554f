/*
 * Provides the building blocks for a window that shows one HTML page: the size of the page
 * browser, the browser itself, the button row below it and the export of the page to a file that
 * the system then opens. The functions keep no window state; what calls share is the replaceable
 * opener, which SetUrlOpener sets and OpenInBrowser asks first.
 */
#include "app/tools/orvinfopage.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvdialogs.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

namespace InfoPage {

// On a 3840 x 1080 screen the heights tried are 1344, 1248, 1151 and 1055; the fourth is below
// 1080, so the result is 2111 x 1055. The odd numbers come from the rounding error of the repeated
// subtraction, which the truncation turns into a whole pixel.
QSize BrowserSize(const QSize &screen)
{
    float share = 0.7f;
    int width = 0;
    int height = 0;
    for (int attempt = 0; attempt < 13; ++attempt) {
        // The product is rounded to single precision before it is truncated,
        // so 1920 pixels give 1344, not 1343.
        const float product = share * float(screen.width());
        width = int(product);
        height = int(product * 0.5f);
        if (height < screen.height())
            break;
        share -= 0.05f;
        if (share <= 0.05f)
            break;
    }
    return {width, height};
}

QSize DefaultScreenSize()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return {800, 600};
}

namespace {

UrlOpener &UrlOpenerSlot()
{
    // Built on first use, so the opener can be set even while other statics are being initialised.
    // Empty, it tests as false and the desktop services are used.
    static UrlOpener opener;
    return opener;
}

QString Text(const char *text) { return QCoreApplication::translate("OrvInfoDialog", text); }

} // namespace

void SetUrlOpener(UrlOpener opener) { UrlOpenerSlot() = std::move(opener); }

// The page goes into the file as it is, so it must already be HTML.
bool OpenInBrowser(QWidget *parent, const QString &path, const QString &page)
{
    const QByteArray content = (QStringLiteral("<font face=Arial,Verdana>") + page + QLatin1Char('\n')).toUtf8();
    if (!StagedFile::Save(path, content))
        return false;
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = UrlOpenerSlot() ? UrlOpenerSlot()(url) : QDesktopServices::openUrl(url);
    // Without a browser the click would otherwise show nothing at all; the
    // page is written, so the user can open it by hand.
    if (!opened) {
        OrvMessageBox box(parent, QMessageBox::Information, Text(QT_TRANSLATE_NOOP("OrvInfoDialog", "Informationen")),
                          Text(QT_TRANSLATE_NOOP("OrvInfoDialog",
                                                 "Es konnte kein Browser gestartet werden. Die Seite wurde hier "
                                                 "gespeichert:\n%1"))
                              .arg(QDir::toNativeSeparators(path)),
                          QString(), Text(QT_TRANSLATE_NOOP("OrvInfoDialog", "Ok")));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
    }
    // True even when no browser opened: the result tells only that the file was written.
    return true;
}

QTextBrowser *MakePageBrowser(QWidget *parent, const QSize &size)
{
    auto *browser = new QTextBrowser(parent);
    browser->setReadOnly(true);
    browser->setFixedSize(size);
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    // The scroll bars are widgets with a context menu of their own, which the browser's policy
    // does not cover.
    browser->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    browser->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    return browser;
}

SButtonRow AddButtonRow(QWidget *parent, QBoxLayout *column, const QString &browserText, const QString &browserTip,
                        const QString &closeText, const QString &closeTip)
{
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    // Both buttons belong to parent; the returned row only points at them.
    SButtonRow row{new QPushButton(browserText, parent), nullptr};
    row.browser->setFixedSize(156, 34);
    row.browser->setToolTip(GUI::RichToolTip(browserTip));
    buttons->addWidget(row.browser, 0, Qt::AlignLeft | Qt::AlignBottom);
    row.close = new QPushButton(closeText, parent);
    row.close->setFixedSize(156, 34);
    row.close->setToolTip(GUI::RichToolTip(closeTip));
    buttons->addWidget(row.close, 0, Qt::AlignRight | Qt::AlignBottom);
    return row;
}

} // namespace InfoPage
