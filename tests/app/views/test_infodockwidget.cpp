// The info dock: its sizes by where it sits, the free size, the title
// screen, the remembered text, the closing signal, the links it follows and
// the help texts the other docks show in it.

#include "app/views/orvinfodockwidget.h"

#include <QtCore/QUrl>
#include <QtGui/QResizeEvent>
#include <QtGui/QDesktopServices>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the dock inside a real main window and reads back its size limits, texts and signals. The
// fixture gives each test a fresh window and dock and publishes the dock through
// g_pInfoDockWidget, the global by which a highlighted dock reaches it. Sizes are compared only
// after events have been processed, because Qt applies layout changes late. LinkRecorder declares
// Q_OBJECT in a source file, so the .moc include at the end has to stay.
constexpr int kUnlimited = QWIDGETSIZE_MAX;

// A main window with an info dock; the dock is the main info dock while the
// fixture lives.
class InfoDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QWidget);
        window->resize(1200, 900);
        dock = new OrvInfoDockWidget(QStringLiteral("Informationen"), window.get());
        g_pInfoDockWidget = dock;
    }
    void TearDown() override
    {
        // The window is the dock's parent and destroys it, so nothing deletes dock here and the
        // raw pointer dangles afterwards. The global has to be null by then, or later users would
        // reach a dead dock.
        window.reset();
        EXPECT_EQ(g_pInfoDockWidget, nullptr);
    }

    void Place(Qt::DockWidgetArea area)
    {
        dock->setFloating(false);
        window->addDockWidget(area, dock);
        window->show();
        dock->show();
        // Delivers the pending layout and resize events; without this the callers would compare
        // sizes from before the move.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QMainWindow> window;
    OrvInfoDockWidget *dock = nullptr;
};

TEST_F(InfoDockTest, FixedSizeFollowsTheDockArea)
{
    struct Case
    {
        Qt::DockWidgetArea area;
        QSize minimum;
        QSize maximum;
    };
    // At the sides the width is pinned to 312 and the height is free from 200 up; at the top and
    // bottom the height is pinned to 193 and the width is free from 1 up. One dock passes through
    // all the areas, so each move must also replace the limits of the one before.
    const Case cases[] = {
        {Qt::RightDockWidgetArea, {312, 200}, {312, kUnlimited}},
        {Qt::LeftDockWidgetArea, {312, 200}, {312, kUnlimited}},
        {Qt::BottomDockWidgetArea, {1, 193}, {kUnlimited, 193}},
        {Qt::TopDockWidgetArea, {1, 193}, {kUnlimited, 193}},
    };
    // Called once, before the first placement, so the limits of each area must come from the
    // dock's own reaction to being moved.
    dock->EnableFixedSize(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        Place(c.area);
        EXPECT_EQ(dock->minimumSize(), c.minimum);
        EXPECT_EQ(dock->maximumSize(), c.maximum);
        // Only the pinned dimension has an exact value; the other depends on how the window shares
        // out its space.
        if (c.maximum.width() == 312)
            EXPECT_EQ(dock->width(), 312);
        else
            EXPECT_EQ(dock->height(), 193);
    }

    dock->setFloating(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->minimumSize(), QSize(312, 200));
    // Floating lifts both maxima but keeps the lower bound, which is why the width is only checked
    // to be at least 312.
    EXPECT_EQ(dock->maximumSize(), QSize(kUnlimited, kUnlimited));
    EXPECT_GE(dock->width(), 312);
}

TEST_F(InfoDockTest, FreedSizeShrinksToOnePixel)
{
    dock->EnableFixedSize(true);
    Place(Qt::RightDockWidgetArea);
    // Makes sure the fixed limits were really in force, so that the 1 x 1 below is a change and
    // not the starting state.
    ASSERT_EQ(dock->minimumWidth(), 312);

    dock->EnableFixedSize(false);
    EXPECT_FALSE(dock->IsFixedSize());
    EXPECT_EQ(dock->minimumSize(), QSize(1, 1));
    EXPECT_EQ(dock->maximumSize(), QSize(kUnlimited, kUnlimited));
    EXPECT_EQ(dock->sizeHint(), QSize(1, 1));

    // Showing again and laying out new contents keep the free size.
    dock->hide();
    dock->show();
    dock->UpdateText(QStringLiteral("<p>Neuer Text</p>"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->minimumSize(), QSize(1, 1));

    // A dock squeezed below its margins gives its contents no room instead
    // of a negative size.
    QResizeEvent squeezed(QSize(5, 5), dock->size());
    // Sent directly, the event reaches the handler at once without resizing the dock. Less the
    // margins of 20 and 30, a size of 5 x 5 would give -15 x -25.
    QCoreApplication::sendEvent(dock, &squeezed);
    EXPECT_EQ(dock->GetTextBrowser()->size(), QSize(0, 0));
}

TEST_F(InfoDockTest, NotFixedDockKeepsItsSizeWhenShown)
{
    Place(Qt::BottomDockWidgetArea);
    // EnableFixedSize was not called, so the bottom area must not impose its height of 193.
    EXPECT_NE(dock->maximumHeight(), 193);
}

TEST_F(InfoDockTest, ContentsFollowTheDockSize)
{
    dock->EnableFixedSize(false);
    dock->setFloating(true);
    dock->show();
    dock->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->GetTextBrowser()->size(), QSize(400 - 20, 300 - 30));
}

TEST_F(InfoDockTest, TitleScreenShowsTheMiddleWithoutScrollBars)
{
    dock->SetIsTitleScreen(true);
    dock->setTitleBarWidget(new QWidget);
    dock->EnableFixedSize(false);
    QString text;
    // Enough paragraphs to overflow the small dock; without a scroll range the middle would be 0
    // and prove nothing.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<p>Zeile %1 mit einem langen Text, der breiter ist als das Fenster es "
                               "zulässt, damit auch waagerecht etwas zu sehen bleibt</p>")
                    .arg(i);
    dock->UpdateText(text);
    dock->setFloating(true);
    dock->show();
    dock->resize(300, 200);
    QCoreApplication::processEvents();

    QScrollBar *vertical = dock->GetTextBrowser()->verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    // The cast drops the half of an odd range: a maximum of 4001 gives 2000.
    EXPECT_EQ(vertical->value(), static_cast<int>(vertical->maximum() * 0.5));
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_FALSE(dock->GetTextBrowser()->horizontalScrollBar()->isVisible());
    // The title screen has narrower margins than the normal dock: 300 x 200 leaves 290 x 192.
    EXPECT_EQ(dock->GetTextBrowser()->size(), QSize(300 - 10, 200 - 10 + 2));

    dock->resize(320, 260);
    QCoreApplication::processEvents();
    // The new size changes the scroll range, so the middle must be set again on every resize; the
    // old value would be off centre.
    EXPECT_EQ(vertical->value(), static_cast<int>(vertical->maximum() * 0.5));
    EXPECT_FALSE(vertical->isVisible());
}

TEST_F(InfoDockTest, KeepsTheShownAndTheRememberedText)
{
    dock->UpdateText(QStringLiteral("<b>Hilfe</b>"));
    // GetText returns the markup as it was passed in, while the browser's plain text has lost the
    // tags.
    EXPECT_EQ(dock->GetText(), QStringLiteral("<b>Hilfe</b>"));
    EXPECT_EQ(dock->GetTextBrowser()->toPlainText(), QStringLiteral("Hilfe"));

    // A tool window keeps the text while it shows its own and gives it back.
    dock->SetRestoreText(dock->GetText());
    dock->UpdateText(QStringLiteral("Optionen"));
    EXPECT_EQ(dock->GetRestoreText(), QStringLiteral("<b>Hilfe</b>"));
    dock->UpdateText(dock->GetRestoreText());
    EXPECT_EQ(dock->GetTextBrowser()->toPlainText(), QStringLiteral("Hilfe"));

    QString own = QStringLiteral("unverändert");
    dock->GetInfoText(own);
    // The info dock has no help text of its own and must leave the caller's string alone.
    EXPECT_EQ(own, QStringLiteral("unverändert"));
}

TEST_F(InfoDockTest, ClosingEmitsCloseClicked)
{
    Place(Qt::BottomDockWidgetArea);
    QSignalSpy spy(dock, &OrvInfoDockWidget::closeClicked);
    EXPECT_TRUE(dock->close());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(dock->isVisible());
}

// Records the links handed to the desktop instead of starting a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler finds this by the name "open", so it must remain a slot taking a const QUrl &.
    void open(const QUrl &url) { urls << url; }
};

TEST_F(InfoDockTest, OpensOnlyWebAddresses)
{
    LinkRecorder recorder;
    const char *const schemes[] = {"http", "https", "file", "ftp", "mailto", "qrc"};
    // The schemes that should be refused get a handler too, so a link wrongly passed on is
    // recorded instead of starting a program.
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");

    // Only the first three should arrive. QUrl lowers the scheme's case, so HTTPS counts as https.
    const QUrl links[] = {
        QUrl(QStringLiteral("https://example.org/hilfe")), QUrl(QStringLiteral("http://example.org/")),
        QUrl(QStringLiteral("HTTPS://example.org/gross")), QUrl(QStringLiteral("file:///etc/passwd")),
        QUrl(QStringLiteral("ftp://example.org/")),       QUrl(QStringLiteral("mailto:someone@example.org")),
        QUrl(QStringLiteral("qrc:/images/x.png")),        QUrl(QStringLiteral("relative/page.html")),
    };
    const QString before = dock->GetText();
    for (const QUrl &link : links)
        emit dock->GetTextBrowser()->anchorClicked(link);

    // The handlers are global to the process and point at a local object. They go before the
    // ASSERT, which would leave the function on failure and skip this.
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls[0], links[0]);
    EXPECT_EQ(recorder.urls[1], links[1]);
    EXPECT_EQ(recorder.urls[2], links[2]);
    // The browser itself followed none of them.
    EXPECT_EQ(dock->GetText(), before);
    EXPECT_TRUE(dock->GetTextBrowser()->source().isEmpty());
}

// A dock with a help text of its own.
class HelpDock : public OrvDockWidget
{
public:
    HelpDock() : OrvDockWidget(QStringLiteral("Titel")) {}
    void GetInfoText(QString &text) override { text = QStringLiteral("<p>Hilfe des Docks</p>"); }
};

TEST_F(InfoDockTest, HighlightedDockShowsItsHelpText)
{
    HelpDock helpDock;
    dock->UpdateText(QStringLiteral("vorher"));
    // Taking the highlight away must not push the help text.
    helpDock.SetHighlighted(false);
    EXPECT_EQ(dock->GetText(), QStringLiteral("vorher"));
    EXPECT_EQ(helpDock.windowTitle(), QStringLiteral("Titel"));

    helpDock.SetHighlighted(true);
    EXPECT_EQ(dock->GetText(), QStringLiteral("<p>Hilfe des Docks</p>"));
    EXPECT_EQ(dock->GetTextBrowser()->toPlainText(), QStringLiteral("Hilfe des Docks"));

    // Without a main info dock highlighting changes nothing elsewhere.
    g_pInfoDockWidget = nullptr;
    helpDock.SetHighlighted(true);
    EXPECT_EQ(dock->GetText(), QStringLiteral("<p>Hilfe des Docks</p>"));
    // Put back so that TearDown still checks that the dock itself clears the global.
    g_pInfoDockWidget = dock;
}

} // namespace

#include "test_infodockwidget.moc"
