#pragma once
// What the two information windows (supported RAW cameras, keyboard
// shortcuts) share: the size of their page browser, taken from the screen,
// the button row below it, and the page handed to the system's web browser.

#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>

class QBoxLayout;
class QPushButton;
class QTextBrowser;
class QUrl;
class QWidget;

namespace InfoPage {

// The browser of an information window on a screen of that size: 0.7 of the
// screen's width wide and half as high, the share lowered by 0.05 (in single
// precision) until the height fits below the screen's, at most 13 tries; the
// last try stands when none fits.
QSize BrowserSize(const QSize &screen);

// The full geometry of the default screen (not the work area); 800 x 600
// when there is none.
QSize DefaultScreenSize();

// Writes "<font face=Arial,Verdana>" + page + a line feed as UTF-8 to path,
// replacing a former file only when the new one is complete, and asks the
// desktop services to open it. When no browser could be started, a message
// over parent tells where the page was written. False, with nothing opened,
// when the file could not be written.
bool OpenInBrowser(QWidget *parent, const QString &path, const QString &page);

// Replaces the desktop services' opening of the written page, to play a
// system that has no browser; an empty function restores them.
using UrlOpener = std::function<bool(const QUrl &url)>;
void SetUrlOpener(UrlOpener opener);

// The read-only page browser of an information window, of a fixed size,
// without context menus (also on its scroll bars).
QTextBrowser *MakePageBrowser(QWidget *parent, const QSize &size);

// The button row below the page, added to column: the button that hands the
// page to the system's web browser at the left, the close button at the
// right, 156 x 34 each. Texts and tool tips come translated in the window's
// own context; the window connects the buttons.
struct SButtonRow
{
    QPushButton *browser;
    QPushButton *close;
};
SButtonRow AddButtonRow(QWidget *parent, QBoxLayout *column, const QString &browserText, const QString &browserTip,
                        const QString &closeText, const QString &closeTip);

} // namespace InfoPage
