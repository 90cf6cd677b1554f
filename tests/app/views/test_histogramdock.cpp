// The histogram dock: its five switches, the requests it sends to the main
// window and the picture it shows.

#include "app/frame/clickablelabel.h"
#include "app/frame/guistyle.h"
#include "app/views/orvhistogramdockwidget.h"

#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Reads the start state without showing the dock. The four curves begin switched on, and the
// cumulative form begins off.
TEST(HistogramDock, SwitchesStartAsTheDockDrawsEveryCurve)
{
    OrvHistogramDockWidget dock(QStringLiteral("HDR-Histogramm"));
    struct SCase
    {
        QCheckBox *box;
        const char *text;
        bool checked;
    };
    const SCase cases[] = {
        {dock.m_pLuminanceCheckBox, "Luminanz", true}, {dock.m_pRedCheckBox, "R", true},
        {dock.m_pGreenCheckBox, "G", true},            {dock.m_pBlueCheckBox, "B", true},
        {dock.m_pCumulativeCheckBox, "kumulativ", false},
    };
    for (const SCase &c : cases) {
        // Stops the test at a missing switch, because the lines below use the pointer.
        ASSERT_NE(c.box, nullptr) << c.text;
        EXPECT_EQ(c.box->text().toStdString(), c.text);
        EXPECT_EQ(c.box->isChecked(), c.checked) << c.text;
        EXPECT_TRUE(c.box->toolTip().startsWith(QLatin1String("<H3><p>"))) << c.text;
    }
    EXPECT_EQ(dock.m_pHistogramLabel->size(), QSize(270, 160));
    EXPECT_TRUE(dock.features().testFlag(QDockWidget::DockWidgetClosable));
}

// Contrast of two colours as the readability guidelines measure it.
double Contrast(const QColor &a, const QColor &b)
{
    // Each channel is made linear before weighting; the three weights add up to 1, so white has
    // luminance 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour switches stay readable on the dark grey of the default style.
TEST(HistogramDock, ColourSwitchesAreReadableOnTheDarkGrey)
{
    OrvHistogramDockWidget dock(QStringLiteral("HDR-Histogramm"));
    // A default style state gives the default background, whatever resolver is set at the time.
    const QColor background(GUI::ReplaceStyleSheetCodes(QStringLiteral("#STYLE_BACKGROUND"), GUI::SStyleState{}));
    for (const QCheckBox *box : {dock.m_pRedCheckBox, dock.m_pBlueCheckBox}) {
        const QString sheet = box->styleSheet();
        // Cuts the colour out of the switch's own sheet: from "color: red;" the text after the six
        // characters of "color:" up to the semicolon is kept and trimmed to "red".
        const qsizetype at = sheet.indexOf(QStringLiteral("color:"));
        ASSERT_GE(at, 0) << sheet.toStdString();
        const QColor colour(sheet.mid(at + 6).section(u';', 0, 0).trimmed());
        // An unreadable colour text gives an invalid colour, and its contrast would mean nothing.
        ASSERT_TRUE(colour.isValid()) << sheet.toStdString();
        EXPECT_GE(Contrast(colour, background), 3.0) << box->text().toStdString();
    }
}

// Switches all four curves off one after another, so the request must come even when no curve is
// left to draw.
TEST(HistogramDock, EveryToggleAsksForANewPictureAlsoWithAllCurvesOff)
{
    OrvHistogramDockWidget dock(QStringLiteral("HDR-Histogramm"));
    dock.show();
    QSignalSpy update(&dock, &OrvHistogramDockWidget::updateHistogram);
    QCheckBox *const boxes[] = {dock.m_pLuminanceCheckBox, dock.m_pRedCheckBox, dock.m_pGreenCheckBox,
                                dock.m_pBlueCheckBox, dock.m_pCumulativeCheckBox};
    int expected = 0;
    for (QCheckBox *box : boxes) {
        // Clicks near the left edge, where the check mark is. A layout can make the switch wider
        // than its text, and a click in the empty part would not toggle it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        // Counting up by one per click also catches a switch that asks twice.
        EXPECT_EQ(update.count(), ++expected) << box->text().toStdString();
    }
    // The four curves are off now, the cumulative form on.
    EXPECT_FALSE(dock.m_pLuminanceCheckBox->isChecked());
    EXPECT_FALSE(dock.m_pBlueCheckBox->isChecked());
    EXPECT_TRUE(dock.m_pCumulativeCheckBox->isChecked());
    // A change made by code asks for a picture too, just like a click.
    dock.m_pCumulativeCheckBox->setChecked(false);
    EXPECT_EQ(update.count(), ++expected);
}

// The request for the large view works without a picture and with either mouse button, and it does
// not ask for a new histogram.
TEST(HistogramDock, AClickOnThePictureAsksForTheLargeViewEvenWithoutPicture)
{
    OrvHistogramDockWidget dock(QStringLiteral("HDR-Histogramm"));
    dock.show();
    QSignalSpy large(&dock, &OrvHistogramDockWidget::showHistogram);
    QSignalSpy update(&dock, &OrvHistogramDockWidget::updateHistogram);
    QTest::mouseClick(dock.m_pHistogramLabel, Qt::LeftButton);
    EXPECT_EQ(large.count(), 1);
    EXPECT_EQ(update.count(), 0);

    QPixmap picture(270, 160);
    picture.fill(Qt::darkGray);
    dock.SetPixmap(picture);
    // The picture has exactly the label's size and must arrive unscaled.
    EXPECT_EQ(dock.m_pHistogramLabel->pixmap().size(), QSize(270, 160));
    QTest::mouseClick(dock.m_pHistogramLabel, Qt::RightButton);
    EXPECT_EQ(large.count(), 2);
}

// Closing hides the dock without destroying it, and the signal comes exactly once.
TEST(HistogramDock, ClosingReportsIt)
{
    OrvHistogramDockWidget dock(QStringLiteral("HDR-Histogramm"));
    dock.show();
    QSignalSpy closed(&dock, &OrvHistogramDockWidget::closeClicked);
    dock.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dock.isVisible());
}

} // namespace
