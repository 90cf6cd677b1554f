// The modal dialog base and the drawing, text and size helpers.
#include "app/frame/GUI_Dialog.h"
#include "app/frame/GUI_Drawing.h"

#include "tests/app/frame/modal_driver.h"

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <functional>
#include <vector>

namespace {

// A window with its own reject handling, as the editor windows have.
class CCountingDialog : public GUI::CDialog
{
public:
    // Raised by the reject() override, so a test can tell whether ending the dialog went through
    // the window's own handling.
    int m_iRejects = 0;
    int m_iFinished = 0;

    CCountingDialog()
    {
        // QDialog emits finished when a dialog is done, so this count shows whether an ending took
        // place at all. With this as context object the connection ends together with the dialog.
        connect(this, &QDialog::finished, this, [this] { ++m_iFinished; });
    }

    // Counts the call and then passes it on. Without the base call the dialog would not be ended
    // and a modal Show() would keep waiting.
    void reject() override
    {
        ++m_iRejects;
        GUI::CDialog::reject();
    }
};

// Shows the dialog modally, lets end act on it while it is open, and returns what Show() returned.
// The dialog is captured by reference, so it must outlive the call; end is copied into the lambda.
int ShowWith(GUI::CDialog &dialog, const std::function<void(GUI::CDialog &)> &end)
{
    return RunModal(dialog, [&dialog] { return dialog.Show(); }, [&dialog, end] { end(dialog); });
}

// One way of ending a dialog: the label for failure messages, the action run on the open dialog,
// and the Show() result expected from it.
struct SEndCase
{
    const char *how;
    std::function<void(GUI::CDialog &)> end;
    int expected;
};

TEST(GuiDialog, ShowTellsHowTheDialogEnded)
{
    // QDialog turns close() into a reject, so the user's closing counts as rejected. Code 5 is
    // neither Accepted (1) nor Rejected (0) and is expected to be reported like a close by the
    // program.
    const std::vector<SEndCase> cases = {
        {"accepted", [](GUI::CDialog &d) { d.accept(); }, GUI::CDialog::eACCEPTED},
        {"rejected", [](GUI::CDialog &d) { d.reject(); }, GUI::CDialog::eREJECTED},
        {"window closed by the user", [](GUI::CDialog &d) { d.close(); }, GUI::CDialog::eREJECTED},
        {"closed by the program", [](GUI::CDialog &d) { d.CloseControlled(); }, GUI::CDialog::eCONTROLLED_CLOSED},
        {"other result code", [](GUI::CDialog &d) { d.done(5); }, GUI::CDialog::eCONTROLLED_CLOSED},
    };
    for (const SEndCase &c : cases) {
        // A fresh dialog for each case keeps the result of one ending from influencing the next.
        GUI::CDialog dialog;
        EXPECT_EQ(ShowWith(dialog, c.end), c.expected) << c.how;
        EXPECT_FALSE(dialog.isVisible()) << c.how;
    }
}

TEST(GuiDialog, ControlledCloseRunsTheWindowsRejectAndCountsForOneShowOnly)
{
    // The same object serves both shows, because the second must not inherit the controlled close
    // of the first.
    CCountingDialog dialog;
    EXPECT_EQ(ShowWith(dialog, [](GUI::CDialog &d) { d.CloseControlled(); }), GUI::CDialog::eCONTROLLED_CLOSED);
    // The program's close runs the virtual reject() once, so the window's own handling takes part,
    // yet Show() reports eCONTROLLED_CLOSED and not eREJECTED.
    EXPECT_EQ(dialog.m_iRejects, 1);
    // The window is shown again and this time the user rejects it.
    EXPECT_EQ(ShowWith(dialog, [](GUI::CDialog &d) { d.reject(); }), GUI::CDialog::eREJECTED);
}

TEST(GuiDialog, CloseControlledLeavesAHiddenDialogAlone)
{
    CCountingDialog dialog;
    // Accepted differs from the result a new QDialog starts with, so a CloseControlled() that
    // touched the result of the hidden dialog would show up below.
    dialog.setResult(QDialog::Accepted);
    dialog.CloseControlled();
    EXPECT_EQ(dialog.m_iRejects, 0);
    EXPECT_EQ(dialog.m_iFinished, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A controlled close remembered from the call on the hidden dialog would turn this accept into
    // eCONTROLLED_CLOSED.
    EXPECT_EQ(ShowWith(dialog, [](GUI::CDialog &d) { d.accept(); }), GUI::CDialog::eACCEPTED);
}

TEST(GuiText, SplitStringKeepsBeginningAndEnd)
{
    const QString letters = QStringLiteral("abcdefghij");
    const QString marker = QStringLiteral("...");
    // n counts the letters kept, without the marker. The beginning gets n / 2 and the end the
    // rest: 7 gives 3 and 4, hence "abc...ghij". From 10 on the whole text fits and no marker is
    // put in; below 2 there is no letter for both sides and the result is empty.
    const struct
    {
        int n;
        const char *expected;
    } cases[] = {
        {7, "abc...ghij"}, {2, "a...j"}, {10, "abcdefghij"}, {25, "abcdefghij"}, {1, ""}, {0, ""}, {-4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GUI::SplitString(letters, marker, c.n), QLatin1String(c.expected)) << "n = " << c.n;
}

TEST(GuiText, TruncateStringFitsTheWidthLessOneCharacterEachSide)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString marker = QStringLiteral("...");
    const QString text = QStringLiteral("IMG_20240517_Landschaft_Panorama_final.tif");
    // The expected allowance: one average character width on the left and one on the right, taken
    // off the given width before the text is measured.
    const int margin = 2 * metrics.averageCharWidth();

    // A text that fits comes back unchanged.
    EXPECT_EQ(GUI::TruncateString(text, marker, font, metrics.horizontalAdvance(text) + margin), text);

    // A narrower width keeps as much of the beginning and the end as fits.
    const int width = metrics.horizontalAdvance(text) / 2 + margin;
    const QString shortened = GUI::TruncateString(text, marker, font, width);
    // The length arithmetic below subtracts the marker, so it makes sense only if the marker is
    // really there; hence ASSERT and not EXPECT.
    ASSERT_TRUE(shortened.contains(marker)) << shortened.toStdString();
    const qsizetype kept = shortened.size() - marker.size();
    EXPECT_LE(metrics.horizontalAdvance(shortened), width - margin);
    // One more kept character must be too wide. Together with the check above, this shows that the
    // result is the longest that fits and not just a short one.
    EXPECT_GT(metrics.horizontalAdvance(GUI::SplitString(text, marker, static_cast<int>(kept) + 1)), width - margin);
    // For an odd count the extra character belongs to the end, the same division as in
    // SplitString().
    EXPECT_TRUE(text.startsWith(shortened.left(kept / 2)));
    EXPECT_TRUE(text.endsWith(shortened.right(kept - kept / 2)));

    // Narrower than two average characters leaves nothing, even for one letter.
    EXPECT_EQ(GUI::TruncateString(QStringLiteral("a"), marker, font, margin), QString());
}

TEST(GuiText, MemorySizeInMegabytesOrGigabytes)
{
    // A megabyte is 1048576 bytes here, so 524288 gives 0.5. The unit changes at 1000 MB, not at
    // 1024, and a whole number is written without a decimal place.
    const struct
    {
        std::uint64_t bytes;
        const char *expected;
    } cases[] = {
        {0, "0 MB"},
        {524288, "0.5 MB"},
        {536870912, "512 MB"},
        {1048534057, "1000 MB"}, // 999.96 MB rounds up without changing the unit
        {1048576000, "1 GB"},    // 1000 MB
        {1610612736, "1.5 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GUI::CreateMemorySizeString(c.bytes), QLatin1String(c.expected)) << c.bytes;
}

// Drawing: black shapes on white, without anti-aliasing, so that every pixel
// is white, the shape's black or the shadow's colour.

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// The full alpha byte is added because the pixels are compared as complete ARGB values.
constexpr QRgb kShadow = 0xFF000000 | GUI::kShadowColor;

QImage Canvas()
{
    // A QImage made from a size has undefined contents, so the fill has to come before any drawing
    // or comparison.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(kWhite);
    return image;
}

// Smoothing is switched off for shapes and, through hint and font strategy, for text, since
// blended edge pixels would match none of the three colours. The font size is set in pixels, so it
// does not depend on the resolution of the device.
void PreparePainter(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QPen(QColor(Qt::black), 1));
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(16);
    painter.setFont(font);
}

// Points beyond the border count as white, so neighbours can be looked up without a range check. A
// shape touching the right or bottom border would therefore fail for lack of a shadow pixel; the
// test shapes keep clear of it.
QRgb Pixel(const QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return kWhite;
    return image.pixel(x, y);
}

bool IsBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                return false;
    return true;
}

struct SShapeCase
{
    const char *shape;
    std::function<void(QPainter &)> draw;
};

TEST(GuiDrawing, ShadowIsTheShapeOnePixelRightAndDown)
{
    // The closing 0 of the shape calls is the shadow's pen width argument; with it the shadow is
    // expected to be as wide as the shape. The text call has no such argument.
    const std::vector<SShapeCase> cases = {
        {"arc round a centre", [](QPainter &p) { GUI::DrawShadowedArc(p, QPoint(30, 30), 12, 30, 200, 0); }},
        {"arc in a rectangle", [](QPainter &p) { GUI::DrawShadowedArc(p, QRect(10, 12, 30, 20), 0, 270, 0); }},
        {"circle", [](QPainter &p) { GUI::DrawShadowedEllipse(p, QPoint(30, 30), 9, 0); }},
        {"line", [](QPainter &p) { GUI::DrawShadowedLine(p, QLine(5, 40, 50, 12), 0); }},
        {"cross", [](QPainter &p) { GUI::DrawShadowedCross(p, QPointF(30.4, 29.5), 16.0f, 0); }},
        {"text", [](QPainter &p) { GUI::DrawShadowedText(p, 8, 40, QStringLiteral("Ab")); }},
    };
    for (const SShapeCase &c : cases) {
        QImage image = Canvas();
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&image);
            PreparePainter(painter);
            c.draw(painter);
            // The helper needs a different colour for the shadow and must give the caller's pen
            // back afterwards.
            EXPECT_EQ(painter.pen().color(), QColor(Qt::black)) << c.shape;
            EXPECT_EQ(painter.pen().width(), 1) << c.shape;
        }
        int shapePixels = 0;
        int shadowPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == kBlack) {
                    ++shapePixels;
                    // The shape lies on top of its shadow, so the pixel right and down from a
                    // black one may be black itself. For black at (20, 20), (21, 21) must be black
                    // or shadow, not white.
                    const QRgb below = Pixel(image, x + 1, y + 1);
                    EXPECT_TRUE(below == kBlack || below == kShadow) << c.shape << " at " << x << "," << y;
                } else if (pixel == kShadow) {
                    ++shadowPixels;
                    // The opposite direction: a shadow pixel without black up and left of it would
                    // belong to a shadow that is too wide or wrongly placed.
                    EXPECT_EQ(Pixel(image, x - 1, y - 1), kBlack) << c.shape << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(pixel, kWhite) << c.shape << " at " << x << "," << y;
                }
            }
        }
        // An empty picture would pass the pixel loop, so both colours must really occur.
        EXPECT_GT(shapePixels, 0) << c.shape;
        EXPECT_GT(shadowPixels, 0) << c.shape;
    }
}

TEST(GuiDrawing, PenWidthArgumentWidensOnlyTheShadow)
{
    QImage image = Canvas();
    {
        QPainter painter(&image);
        PreparePainter(painter);
        GUI::DrawShadowedLine(painter, QLine(10, 20, 40, 20), 3);
        EXPECT_EQ(painter.pen().width(), 1);
    }
    int shape = 0;
    int shadow = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Column 25 crosses the line well away from its ends at 10 and 40, so line caps play no
        // part. Each comparison adds 0 or 1.
        shape += image.pixel(25, y) == kBlack;
        shadow += image.pixel(25, y) == kShadow;
    }
    EXPECT_EQ(shape, 1);
    // The 3-pixel shadow round row 21, one of its rows under the line itself.
    EXPECT_EQ(shape + shadow, 3);
    // The shadow covers rows 20 to 22. The line itself hides row 20, which leaves 21 and 22 to be
    // seen.
    EXPECT_EQ(image.pixel(25, 20), kBlack);
    EXPECT_EQ(image.pixel(25, 22), kShadow);
}

TEST(GuiDrawing, EmptyShapesDrawNothing)
{
    const std::vector<SShapeCase> cases = {
        {"arc of radius 0", [](QPainter &p) { GUI::DrawArc(p, QPoint(30, 30), 0, 0, 360); }},
        {"shadowed arc of radius 0", [](QPainter &p) { GUI::DrawShadowedArc(p, QPoint(30, 30), 0, 0, 360, 2); }},
        {"circle of radius 0", [](QPainter &p) { GUI::DrawEllipse(p, QPoint(30, 30), 0); }},
        {"rectangle of width 0", [](QPainter &p) { GUI::DrawRectange(p, QRect(10, 10, 0, 20)); }},
        {"polygon of no points", [](QPainter &p) { GUI::DrawPolygon(p, nullptr, 0); }},
    };
    for (const SShapeCase &c : cases) {
        QImage image = Canvas();
        {
            QPainter painter(&image);
            PreparePainter(painter);
            // With a brush set, a stray filling would show up as well as a stray outline.
            painter.setBrush(Qt::red);
            c.draw(painter);
        }
        EXPECT_TRUE(IsBlank(image)) << c.shape;
    }
}

TEST(GuiDrawing, RectangleOutlineLiesOnItsOwnBorderPixels)
{
    QImage image = Canvas();
    {
        QPainter painter(&image);
        PreparePainter(painter);
        GUI::DrawRectange(painter, QRect(10, 10, 10, 10)); // pixels 10..19
    }
    for (const QPoint corner : {QPoint(10, 10), QPoint(19, 10), QPoint(10, 19), QPoint(19, 19)})
        EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
    // QPainter's own drawRect() with a pen of width 1 reaches one pixel past the rectangle, to 20
    // here; the points at 20 would catch that. (15, 15) is inside and stays white because no brush
    // is set.
    for (const QPoint outside : {QPoint(20, 20), QPoint(20, 10), QPoint(10, 20), QPoint(9, 9), QPoint(15, 15)})
        EXPECT_EQ(image.pixel(outside), kWhite) << outside.x() << "," << outside.y();
}

TEST(GuiDrawing, PolygonBodyStaysInsideItsOutline)
{
    // Moved by (1, 1), the two far corners of the triangle would leave it and
    // go back; the right-angle corner moves into the triangle.
    const QPoint triangle[] = {QPoint(10, 10), QPoint(50, 10), QPoint(10, 50)};
    const QRgb red = 0xFFFF0000;
    QImage image = Canvas();
    {
        QPainter painter(&image);
        PreparePainter(painter);
        painter.setBrush(QColor(red));
        GUI::DrawPolygon(painter, triangle, 3);
        // The caller's brush must still be in place after the call.
        EXPECT_EQ(painter.brush().color(), QColor(red));
    }
    EXPECT_EQ(image.pixel(30, 10), kBlack); // outline
    EXPECT_EQ(image.pixel(20, 20), red);    // body
    // The body's first row and column lie under the outline's, shifted by one.
    EXPECT_EQ(image.pixel(11, 11), red);
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != red)
                continue;
            ++redPixels;
            // The long side runs from (50, 10) to (10, 50), where x + y is 60. The strict
            // comparisons keep the body off all three sides: (11, 11) passes, (10, 30) and (30,
            // 30) would not.
            EXPECT_TRUE(x > 10 && y > 10 && x + y < 60) << "body outside the outline at " << x << "," << y;
        }
    }
    EXPECT_GT(redPixels, 0);
}

} // namespace
