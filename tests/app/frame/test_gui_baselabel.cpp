// The base labels of the picture views: rectangles, mouse mapping, theme
// background and border.
#include "app/frame/GUI_BaseLabel.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Places the label's contents rectangle at (5, 5) with the given size.
void PlaceContents(QLabel &label, int width, int height)
{
    // With 5 pixels of margin on each side and a widget 10 larger both ways, the contents get
    // exactly the size asked for. For 100 by 60 the widget is 110 by 70 and the contents reach
    // from (5, 5) to (104, 64).
    label.setContentsMargins(5, 5, 5, 5);
    label.resize(width + 10, height + 10);
}

// Installs a theme for one test and returns to the default style after it.
class CThemeGuard
{
public:
    CThemeGuard(const QString &background, const QString &border)
    {
        // The strings are captured by value, because the resolver is called long after the
        // constructor's arguments are gone.
        GUI::SetStyleSheetResolver([background, border](QString text) {
            text.replace(QLatin1String("STYLE_BACKGROUND"), background);
            text.replace(QLatin1String("STYLE_BORDERCOLOR"), border);
            return text;
        });
    }
    ~CThemeGuard() { GUI::SetStyleSheetResolver(nullptr); }
    // A copy would take the theme away when it is destroyed, while the first guard is still in
    // use.
    CThemeGuard(const CThemeGuard &) = delete;
    CThemeGuard &operator=(const CThemeGuard &) = delete;
};

TEST(GuiBaseLabel, SafeRectanglesLeaveRoomForTheBorder)
{
    // The border is taken off on both sides. For width 100 and border 2 the left edge is 5 + 2 =
    // 7, the width 100 - 4 = 96 and the last column 7 + 96 - 1 = 102. Width 5 leaves one column;
    // width 4 leaves none, and then the whole rectangle is null, not just its width.
    const struct
    {
        int width, height, border;
        QRectF safeF;
        QRect safeI;
    } cases[] = {
        {100, 60, 2, QRectF(7, 7, 96, 56), QRect(QPoint(7, 7), QPoint(102, 62))},
        {5, 60, 2, QRectF(7, 7, 1, 56), QRect(QPoint(7, 7), QPoint(7, 62))},
        {4, 60, 2, QRectF(0, 0, 0, 0), QRect()},  // no room left across
        {100, 4, 2, QRectF(0, 0, 0, 0), QRect()}, // nor down
        {100, 60, -3, QRectF(5, 5, 100, 60), QRect(5, 5, 100, 60)}, // a negative border counts as none
    };
    for (const auto &c : cases) {
        GUI::CBaseLabel floatLabel;
        GUI::iCBaseLabel intLabel;
        PlaceContents(floatLabel, c.width, c.height);
        PlaceContents(intLabel, c.width, c.height);
        floatLabel.SetBorderSize(static_cast<float>(c.border));
        intLabel.iSetBorderSize(c.border);

        EXPECT_EQ(floatLabel.fContentsRect(), QRectF(5, 5, c.width, c.height));
        EXPECT_EQ(intLabel.iContentsRect(), QRect(5, 5, c.width, c.height));
        EXPECT_EQ(floatLabel.fSafeContentsRect(), c.safeF) << c.width << "x" << c.height << " border " << c.border;
        EXPECT_EQ(intLabel.iSafeContentsRect(), c.safeI) << c.width << "x" << c.height << " border " << c.border;
    }
}

TEST(GuiBaseLabel, RectanglesFollowAResize)
{
    GUI::iCBaseLabel label;
    label.iSetBorderSize(2);
    PlaceContents(label, 4, 60);
    // A width of 4 is used up by the two borders of 2. After the resize to 40, 36 columns remain,
    // from 7 to 42, so the earlier null result must not stick.
    EXPECT_TRUE(label.iSafeContentsRect().isNull());
    PlaceContents(label, 40, 60);
    EXPECT_EQ(label.iSafeContentsRect(), QRect(QPoint(7, 7), QPoint(42, 62)));
}

TEST(GuiBaseLabel, PixmapRectangleOnlyForAValidPixmap)
{
    GUI::CBaseLabel floatLabel;
    GUI::iCBaseLabel intLabel;
    EXPECT_EQ(floatLabel.fPixmapRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(intLabel.iPixmapRect(), QRect());

    // Setting a null pixmap must read the same as never having set one.
    floatLabel.setPixmap(QPixmap());
    intLabel.setPixmap(QPixmap());
    EXPECT_EQ(floatLabel.fPixmapRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(intLabel.iPixmapRect(), QRect());

    QPixmap picture(30, 20);
    picture.fill(Qt::gray);
    floatLabel.setPixmap(picture);
    intLabel.setPixmap(picture);
    EXPECT_EQ(floatLabel.fPixmapRect(), QRectF(0, 0, 30, 20));
    // QRect names its last pixel, not the one after it, so 30 by 20 ends at (29, 19).
    EXPECT_EQ(intLabel.iPixmapRect(), QRect(QPoint(0, 0), QPoint(29, 19)));

    EXPECT_FALSE(GUI::IsPixmapValid(static_cast<const QPixmap *>(nullptr)));
    const QPixmap nullPixmap;
    EXPECT_FALSE(GUI::IsPixmapValid(&nullPixmap));
    EXPECT_TRUE(GUI::IsPixmapValid(&picture));
}

// The engine's display buffers are reused for the next picture and moved
// when they grow: the pixmap made of one must keep its own pixels.
TEST(GuiDrawing, PixmapFromRgb32KeepsItsOwnCopy)
{
    std::vector<unsigned int> pixels(6 * 4, 0xFFFF0000u);
    // Rows are 6 pixels wide, so index 7 is row 1, column 1. Finding the green pixel at (1, 1)
    // shows that the rows are split correctly.
    pixels[7] = 0xFF00FF00u;
    const QPixmap pixmap = GUI::PixmapFromRgb32(pixels.data(), 6, 4);
    // Overwrites the source with blue after the pixmap was made; a pixmap still sharing the buffer
    // would turn blue too.
    std::fill(pixels.begin(), pixels.end(), 0xFF0000FFu);
    const QImage shown = pixmap.toImage();
    ASSERT_EQ(shown.size(), QSize(6, 4));
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(1, 1), 0xFF00FF00u);

    EXPECT_TRUE(GUI::PixmapFromRgb32(nullptr, 6, 4).isNull());
    // A width of zero gives a null pixmap even though the buffer is valid.
    EXPECT_TRUE(GUI::PixmapFromRgb32(pixels.data(), 0, 4).isNull());
}

TEST(GuiBaseLabel, MousePositionRelativeToTheContentsSize)
{
    // Results are held between 0 and 1. For (150, -10) in 100 by 100, 1.5 becomes 1 and -0.1
    // becomes 0; for (-1, 60) in 200 by 50, the results are 0 and 60 / 50 = 1.2, cut to 1. An
    // empty size gives 0 instead of a division by zero.
    const struct
    {
        int width, height;
        QPoint pos;
        QPointF rel;
    } cases[] = {
        {100, 100, QPoint(150, -10), QPointF(1, 0)},
        // Divided by the size only, not moved by the contents' origin (5, 5).
        {100, 100, QPoint(50, 25), QPointF(0.5, 0.25)},
        {200, 50, QPoint(-1, 60), QPointF(0, 1)},
        {0, 0, QPoint(50, 25), QPointF(0, 0)}, // no contents left
    };
    for (const auto &c : cases) {
        GUI::CBaseLabel floatLabel;
        GUI::iCBaseLabel intLabel;
        PlaceContents(floatLabel, c.width, c.height);
        PlaceContents(intLabel, c.width, c.height);
        EXPECT_EQ(floatLabel.MousePosToRel(c.pos), c.rel) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(intLabel.iMousePosToRel(c.pos), c.rel) << c.pos.x() << "," << c.pos.y();
    }
}

// Hides the different method names of the two label classes, so that one loop can test both.
struct SLabelCase
{
    const char *label;
    std::function<QColor()> background;
    std::function<void(QPainter &)> drawBorder;
};

// The lambdas refer to the caller's labels, which must therefore outlive the returned list.
std::vector<SLabelCase> BothLabels(GUI::CBaseLabel &floatLabel, GUI::iCBaseLabel &intLabel)
{
    return {
        {"float label", [&] { return floatLabel.BackgroundColor(); }, [&](QPainter &p) { floatLabel.DrawBorder(p); }},
        {"int label", [&] { return intLabel.iBackgroundColor(); }, [&](QPainter &p) { intLabel.iDrawBorder(p); }},
    };
}

TEST(GuiBaseLabel, ThemeColoursGiveBackgroundAndBorder)
{
    // The colours come as six hexadecimal digits without a leading #, and have to be installed
    // before the labels are asked for them.
    const CThemeGuard theme(QStringLiteral("abcdef"), QStringLiteral("123456"));
    GUI::CBaseLabel floatLabel;
    GUI::iCBaseLabel intLabel;
    PlaceContents(floatLabel, 100, 60); // contents (5, 5)-(104, 64)
    PlaceContents(intLabel, 100, 60);
    const QRgb border = 0xFF123456;
    const QRgb white = 0xFFFFFFFF;

    for (const SLabelCase &c : BothLabels(floatLabel, intLabel)) {
        EXPECT_EQ(c.background(), QColor(0xab, 0xcd, 0xef, 255)) << c.label;

        // As large as the whole widget, so label coordinates are also image coordinates.
        QImage image(110, 70, QImage::Format_ARGB32);
        image.fill(white);
        {
            QPainter painter(&image);
            // An unusual pen, so that the checks below notice if DrawBorder does not put the
            // caller's pen back.
            painter.setPen(QPen(Qt::green, 4));
            c.drawBorder(painter);
            EXPECT_EQ(painter.pen().color(), QColor(Qt::green)) << c.label;
            EXPECT_EQ(painter.pen().width(), 4) << c.label;
        }
        // The four corners and a point on each side, all on the outermost pixels of the contents.
        for (const QPoint edge : {QPoint(5, 5), QPoint(104, 5), QPoint(5, 64), QPoint(104, 64), QPoint(50, 64),
                                  QPoint(104, 30), QPoint(50, 5), QPoint(5, 30)})
            EXPECT_EQ(image.pixel(edge), border) << c.label << " at " << edge.x() << "," << edge.y();
        // The neighbours just outside and just inside stay white, so the border is one pixel wide.
        for (const QPoint off : {QPoint(4, 4), QPoint(6, 6), QPoint(105, 65), QPoint(103, 63), QPoint(50, 30)})
            EXPECT_EQ(image.pixel(off), white) << c.label << " at " << off.x() << "," << off.y();
    }
}

TEST(GuiBaseLabel, ThemeWithoutHexadecimalColoursGivesBlackAndNoBorder)
{
    // Neither text is a hexadecimal colour. The background then falls back to black, while the
    // border is left out altogether.
    const CThemeGuard theme(QStringLiteral("kein Wert"), QStringLiteral("xyz"));
    GUI::CBaseLabel floatLabel;
    GUI::iCBaseLabel intLabel;
    PlaceContents(floatLabel, 100, 60);
    PlaceContents(intLabel, 100, 60);

    for (const SLabelCase &c : BothLabels(floatLabel, intLabel)) {
        EXPECT_EQ(c.background(), QColor(Qt::black)) << c.label;
        QImage image(110, 70, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // The copy shares its pixels with the image only until something is painted, so it keeps
        // the white state for the comparison.
        const QImage untouched = image;
        {
            QPainter painter(&image);
            c.drawBorder(painter);
        }
        EXPECT_EQ(image, untouched) << c.label;
    }
}

} // namespace
