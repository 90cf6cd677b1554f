// The statistics window: the counters' page as it is at each show.

#include "app/tools/orvstatistic.h"
#include "app/tools/orvstatisticwindow.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

namespace {

TEST(StatisticWindow, ShowsTheCountersOfEachShow)
{
    const QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    OrvStatistic statistic(root.path() + QStringLiteral("/"));
    OrvStatisticWindow window;
    window.m_fnStatistic = [&statistic] { return &statistic; };
    EXPECT_EQ(window.m_pTextBrowser->size(), QSize(600, 600));
    EXPECT_TRUE(window.m_pTextBrowser->isReadOnly());

    window.show();
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("Ergebnisbilder gespeichert: 0")));
    window.m_pExitButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);

    statistic.HandleValue(QStringLiteral("m_iImagesSaved"), 1);
    window.show();
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("Ergebnisbilder gespeichert: 1")));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
