// The statistics window: the counters' page as it is at each show.

#include "app/tools/orvstatistic.h"
#include "app/tools/orvstatisticwindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

namespace {

// A translation of one statistics label that carries markup.
class CMarkedLabel : public QTranslator
{
public:
    // The label is replaced for as long as the object lives, so a test keeps it in a local
    // variable until its last check.
    CMarkedLabel() { QCoreApplication::installTranslator(this); }
    ~CMarkedLabel() override { QCoreApplication::removeTranslator(this); }
    // The base class has no loaded file and would call itself empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Both context and source have to match, so just one label on the page changes. The null
        // string returned otherwise leaves the remaining labels in their source text.
        if (qstrcmp(context, "Statistic") == 0 && qstrcmp(source, "Programmstarts") == 0)
            return QStringLiteral("<i>Starts</i> & more");
        return {};
    }
};

TEST(StatisticWindow, ShowsTheCountersOfEachShow)
{
    const QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The counters are kept in a temporary folder, which starts them at 0 and leaves the user's
    // own file alone.
    OrvStatistic statistic(root.path() + QStringLiteral("/"));
    OrvStatisticWindow window;
    // The window asks this function for its counters. The lambda holds a reference, so the
    // statistic is declared before the window and outlives it.
    window.m_fnStatistic = [&statistic] { return &statistic; };
    EXPECT_EQ(window.m_pTextBrowser->size(), QSize(600, 600));
    EXPECT_TRUE(window.m_pTextBrowser->isReadOnly());

    window.show();
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("Ergebnisbilder gespeichert: 0")));
    // The exit button ends the dialog as rejected, not accepted, just as Escape does in any
    // QDialog.
    window.m_pExitButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);

    // The counter changes while the window is hidden. The 1 found after the next show proves that
    // the page is built at each show and not once in the constructor.
    statistic.HandleValue(QStringLiteral("m_iImagesSaved"), 1);
    window.show();
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("Ergebnisbilder gespeichert: 1")));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(StatisticWindow, ALabelsTranslationIsShownAsMarkup)
{
    const QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    OrvStatistic statistic(root.path() + QStringLiteral("/"));
    // The translator has to be in place before the window is shown, because the labels are looked
    // up when the page is built.
    const CMarkedLabel translation;
    OrvStatisticWindow window;
    window.m_fnStatistic = [&statistic] { return &statistic; };
    window.show();
    // The label goes into the page unescaped: both the tags and the bare ampersand arrive as the
    // translator gave them.
    EXPECT_TRUE(statistic.CreateText().contains(QStringLiteral("<i>Starts</i> & more: 0<br/>")));
    const QString shown = window.m_pTextBrowser->toPlainText();
    // The browser reads the tags as formatting and shows the lone ampersand as a character. On
    // failure only the first 200 characters are printed.
    EXPECT_TRUE(shown.contains(QStringLiteral("Starts & more: 0"))) << shown.left(200).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("<i>")));
    // The italic span in the browser's markup shows that the tag took effect and was not merely
    // dropped.
    EXPECT_TRUE(window.m_pTextBrowser->toHtml().contains(QStringLiteral("font-style:italic;\">Starts</span>")));
    window.close();
}

} // namespace
