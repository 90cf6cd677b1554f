// The variant browser: its grid, navigation and interval rules, the mosaic
// it renders frame by frame (frames are rendered by calling calcView, never
// by waiting for the timer), the results of a run and the tiles it must not
// keep between runs.
#include "app/frame/orvalgorithmbrowser.h"

#include "app/frame/ShortcutHelper.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/app/frame/modal_driver.h"
#include "tests/support/gui_input.h"

#include <gtest/gtest.h>

#include <QtGui/QShortcut>
#include <QtWidgets/QPushButton>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using AlgorithmBrowser::SGrid;

// A tile picture of one colour.
std::vector<unsigned char> Picture(int width, int height, QRgb colour)
{
    // Three bytes per pixel in the order red, green, blue, with rows packed and no padding between
    // them. The casts come before the multiplication, so the product is formed in size_t and not
    // in int.
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        bytes[i] = uchar(qRed(colour));
        bytes[i + 1] = uchar(qGreen(colour));
        bytes[i + 2] = uchar(qBlue(colour));
    }
    return bytes;
}

// The view of an 800 x 600 screen: 720 x 360.
const QSize kScreen(800, 600);

// Supplies one run with tiles and owns their pixels. The browser gets raw pointers into
// m_Pictures, so this object has to live as long as frames are drawn from them.
class CBrowserRun
{
public:
    // count tiles of size w x h, named "Variante <k>".
    CBrowserRun(OrvAlgorithmBrowser &browser, int count, int width = 160, int height = 100) : m_Browser(browser)
    {
        for (int k = 0; k < count; ++k) {
            // The red value tells tiles apart and wraps after 100 of them: tile 5 and tile 105
            // both get red 105. Green and blue stay 0, so any green seen in a tile was drawn over
            // it.
            m_Pictures.push_back(Picture(width, height, qRgb(100 + k % 100, 0, 0)));
            // The pointer stays good when m_Pictures grows later, because growing moves the inner
            // vectors and their pixel blocks keep their addresses.
            browser.SetImageBufferPointer(m_Pictures.back().data(), k, width, height);
            browser.m_NameList.push_back(QStringLiteral("Variante %1").arg(k));
        }
        browser.m_iNumImages = count;
    }

private:
    OrvAlgorithmBrowser &m_Browser;
    std::vector<std::vector<unsigned char>> m_Pictures;
};

// Reads back what the label shows, not what the browser meant to draw. Converting to RGB32 gives
// pixel() the same opaque form as qRgb(), so the two can be compared directly.
QImage Frame(const OrvAlgorithmBrowser &browser)
{
    return browser.ViewLabel()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// Sends a move with no button held, which is a hover and not a drag. The hovered tile is worked
// out while a frame is rendered, so callers run calcView() before they read HoverIndex().
void MoveMouse(OrvAlgorithmBrowser &browser, const QPoint &position)
{
    const QPointF local(position);
    QMouseEvent event(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser.ViewLabel(), &event);
}

// Growing tiles and the displayed zoom advance with each rendered frame, so tests ask for enough
// frames to let them settle instead of waiting for real time.
void Frames(OrvAlgorithmBrowser &browser, int count)
{
    for (int i = 0; i < count; ++i)
        browser.calcView();
}

TEST(AlgorithmBrowserRules, GridTable)
{
    struct SCase
    {
        int count;
        bool portrait;
        int cols;
        int rows;
    };
    // The rows sit on both sides of the grid's limits. Landscape 20 x 9 holds exactly 180 tiles,
    // so 181 moves on to 21 x 10; portrait 25 x 7 holds 175, so 176 needs an eighth row. Counts
    // above 512 get the grid of 512, and zero or negative counts get a single cell.
    const SCase cases[] = {
        {0, false, 1, 1},    {1, false, 1, 1},     {2, false, 2, 1},     {5, false, 3, 2},     {24, false, 6, 4},
        {48, false, 8, 6},   {150, false, 18, 9},  {175, false, 20, 9},  {180, false, 20, 9},  {181, false, 21, 10},
        {451, false, 32, 16}, {512, false, 32, 16}, {900, false, 32, 16}, {-3, false, 1, 1},
        {1, true, 1, 1},     {3, true, 3, 1},      {4, true, 4, 1},      {5, true, 4, 2},      {21, true, 7, 3},
        {22, true, 8, 3},    {121, true, 25, 7},   {175, true, 25, 7},   {176, true, 25, 8},   {481, true, 42, 13},
        {512, true, 42, 13}, {600, true, 42, 13},
    };
    for (const SCase &c : cases) {
        const SGrid grid = AlgorithmBrowser::Grid(c.count, c.portrait);
        EXPECT_EQ(grid.cols, c.cols) << c.count << (c.portrait ? " portrait" : " landscape");
        EXPECT_EQ(grid.rows, c.rows) << c.count << (c.portrait ? " portrait" : " landscape");
    }
}

TEST(AlgorithmBrowserRules, FrameIntervalSnapsToSmoothSteps)
{
    // Each limit belongs to the longer step: 15.9 still gives 16.66, while 16.0 already gives
    // 33.33. From 65 upwards the interval stays at 100.
    const std::pair<float, float> cases[] = {{0.2f, 16.66f}, {15.9f, 16.66f}, {16.0f, 33.33f}, {31.9f, 33.33f},
                                             {32.0f, 50.0f}, {48.9f, 50.0f},  {49.0f, 66.66f}, {64.9f, 66.66f},
                                             {65.0f, 100.0f}, {900.0f, 100.0f}};
    for (const auto &[measured, interval] : cases)
        EXPECT_FLOAT_EQ(AlgorithmBrowser::SnapFrameInterval(measured), interval) << measured;
}

TEST(AlgorithmBrowserRules, ViewSizeIsTheLargestShareWhoseHalfFitsTheScreen)
{
    // Nine tenths of 1920 are 1728, and half of that, 864, fits into a height of 1080.
    EXPECT_EQ(AlgorithmBrowser::ViewSize(QSize(1920, 1080)), QSize(1728, 864));
    EXPECT_EQ(AlgorithmBrowser::ViewSize(QSize(800, 600)), QSize(720, 360));
    // Here the height decides. A width of 900 would need 450 rows on a screen of 400, and 800
    // would take exactly 400; the expected width is 750, with a height of 375.
    EXPECT_EQ(AlgorithmBrowser::ViewSize(QSize(1000, 400)), QSize(750, 375));
}

TEST(AlgorithmBrowserRules, NavigationSteps)
{
    // A drag pans by the movement over the displayed zoom, within the margins.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::Pan(0.5f, -36, 720, 2.0f, 0.1f), 0.5f + 36.0f / 720.0f / 2.0f);
    // A positive movement lowers the value: 0.5 - 5000 / 720 is about -6.4, which is cut to the
    // margin 0.1.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::Pan(0.5f, 5000, 720, 1.0f, 0.1f), 0.1f);
    // One step is one cell.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::Step(0.5f, +1, 4, 0.125f), 0.75f);
    // With a cell count of zero the step must still give a finite value; it ends at the margin
    // 0.1.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::Step(0.5f, -1, 0, 0.1f), 0.1f);
    // Zoom stays within 1..maximum.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::WheelZoom(1.0f, 120, 16.66f, 2.2f), 1.0f + 120.0f * 16.66f * 0.0001f);
    // Unclamped, the wheel would give 1 - 120 * 16.66 * 0.0001, about 0.8, which is below the
    // lower limit of 1.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::WheelZoom(1.0f, -120, 16.66f, 2.2f), 1.0f);
    // For one tile a step is half the range, (2.2 - 1) / 2 = 0.6. From 2.0 that would lead to 2.6,
    // so the maximum 2.2 is returned.
    EXPECT_FLOAT_EQ(AlgorithmBrowser::ShortcutZoom(2.0f, +1, 1, 2.2f), 2.2f);
}

TEST(OrvAlgorithmBrowser, ZoomShortcutMovesHalfTheRangeUpTo150TilesAndAQuarterAbove)
{
    for (const auto &[count, share] : {std::pair{150, 0.5f}, std::pair{151, 0.25f}}) {
        OrvAlgorithmBrowser browser(nullptr, kScreen);
        browser.m_iNumImages = count;
        browser.shortcutZoomIn();
        // Compared as a share of the range above 1, so the test does not depend on the value
        // MaxZoom() has for the count.
        EXPECT_FLOAT_EQ(browser.Zoom() - 1.0f, share * (browser.MaxZoom() - 1.0f)) << count;
        browser.shortcutZoomOut();
        EXPECT_FLOAT_EQ(browser.Zoom(), 1.0f) << count;
    }
}

TEST(OrvAlgorithmBrowser, SetImageBufferPointerIgnoresIndex512AndANullPicture)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    std::vector<unsigned char> picture = Picture(4, 2, qRgb(1, 2, 3));
    browser.SetImageBufferPointer(picture.data(), 511, 4, 2);
    // From here on every call must be ignored. They carry the size 8 x 8, so one that got through
    // to tile 511 would show in the 4 x 2 checked below.
    browser.SetImageBufferPointer(picture.data(), 512, 8, 8);
    browser.SetImageBufferPointer(picture.data(), -1, 8, 8);
    browser.SetImageBufferPointer(nullptr, 511, 8, 8);
    browser.SetImageBufferPointer(nullptr, 0, 8, 8);
    const OrvAlgorithmBrowser::STile last = browser.Tile(511);
    EXPECT_EQ(last.picture, picture.data());
    EXPECT_EQ(last.width, 4);
    EXPECT_EQ(last.height, 2);
    // 0.05 is the scale a tile starts with before any frame has made it grow.
    EXPECT_FLOAT_EQ(last.grow, 0.05f);
    EXPECT_EQ(browser.Tile(0).picture, nullptr);
    // Reading outside the table gives an empty tile, just as writing there has no effect.
    EXPECT_EQ(browser.Tile(512).picture, nullptr);
}

// How a run ends and what it reports.
TEST(OrvAlgorithmBrowser, ResultsOfARun)
{
    struct SCase
    {
        const char *name;
        std::function<void(OrvAlgorithmBrowser &)> action;
        int result;
    };
    // The close button and Escape give -1, CloseControlled() gives -2, and a choice gives the
    // index of the tile.
    const SCase cases[] = {
        {"close button",
         [](OrvAlgorithmBrowser &b) { b.findChild<QPushButton *>()->click(); }, -1},
        {"Escape", [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); }, -1},
        {"CloseControlled", [](OrvAlgorithmBrowser &b) { b.CloseControlled(); }, -2},
        {"double click on tile 5",
         [](OrvAlgorithmBrowser &b) {
             // The order matters: the mouse has to be over the tile first, and a frame has to be
             // rendered to make it the hovered one, before the double click or the select key can
             // choose it.
             MoveMouse(b, b.TileRect(5).center());
             b.calcView();
             TestInput::SendMouse(b.ViewLabel(), QEvent::MouseButtonDblClick, b.TileRect(5).center());
         },
         5},
        {"select key over tile 7",
         [](OrvAlgorithmBrowser &b) {
             MoveMouse(b, b.TileRect(7).center());
             b.calcView();
             b.shortcutSelect();
         },
         7},
    };
    for (const SCase &c : cases) {
        OrvAlgorithmBrowser browser(nullptr, kScreen);
        CBrowserRun run(browser, 24);
        // 99 is neither a tile of this run (0 to 23) nor a closing code, so a run that leaves the
        // result untouched is noticed.
        browser.m_iSelectedIndex = 99;
        // The action is passed as a callback because it has to act on the browser while exec() is
        // running; its closing of the browser is what lets exec() return.
        RunModal(browser, [&] { return browser.exec(); }, [&] { c.action(browser); });
        EXPECT_EQ(browser.m_iSelectedIndex, c.result) << c.name;
    }
}

TEST(OrvAlgorithmBrowser, DoubleClickOnTheBackgroundDoesNothing)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    CBrowserRun run(browser, 24);
    bool stayedOpen = false;
    RunModal(browser, [&] { return browser.exec(); },
             [&] {
                 // Between the first two tiles of the top row (6 x 4 cells).
                 const QPoint gap(browser.ViewSize().width() / 6, browser.ViewSize().height() / 8);
                 // In the 720 x 360 view this is the point (120, 45): on the border of the first
                 // two columns and halfway down the first row, which is 90 high.
                 MoveMouse(browser, gap);
                 browser.calcView();
                 // Makes sure the point really misses the tiles; otherwise the double click would
                 // test something else.
                 EXPECT_EQ(browser.HoverIndex(), -1);
                 TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseButtonDblClick, gap);
                 // Has to be read before CloseControlled(), which hides the browser in any case.
                 stayedOpen = browser.isVisible();
                 browser.CloseControlled();
             });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(browser.m_iSelectedIndex, -2);
}

TEST(OrvAlgorithmBrowser, DragPansByTheMovementOverTheDisplayedZoomAndTheWheelWaitsForTheButton)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    CBrowserRun run(browser, 24);
    browser.show();
    ASSERT_EQ(browser.Grid().cols, 6);
    // Taken before the drag, because the pan is divided by the zoom on screen and not by the
    // target that Zoom() returns.
    const float zoom = browser.DisplayedZoom();
    const QSize view = browser.ViewSize();

    QWidget *label = browser.ViewLabel();
    TestInput::SendMouse(label, QEvent::MouseButtonPress, QPoint(300, 200));
    TestInput::SendMouse(label, QEvent::MouseMove, QPoint(330, 190));
    // The mouse went 30 to the right and 10 up, so with a view of 720 x 360 the centre shifts by
    // 30 / 720 and -10 / 360, each divided by the displayed zoom.
    EXPECT_FLOAT_EQ(browser.CentreX(), 0.5f + 30.0f / float(view.width()) / zoom);
    EXPECT_FLOAT_EQ(browser.CentreY(), 0.5f - 10.0f / float(view.height()) / zoom);

    // The wheel zooms only while no button is held.
    QWidget *viewport = browser.ViewArea()->viewport();
    TestInput::SendWheel(viewport);
    // The button pressed above is still down here, so the target zoom must not have moved.
    EXPECT_FLOAT_EQ(browser.Zoom(), 1.0f);
    TestInput::SendMouse(label, QEvent::MouseButtonRelease, QPoint(330, 190));
    TestInput::SendWheel(viewport);
    // The step depends on the browser's current frame time, so the expected value is computed from
    // that and not written as a number.
    EXPECT_FLOAT_EQ(browser.Zoom(), AlgorithmBrowser::WheelZoom(1.0f, 120, browser.FrameTime(), browser.MaxZoom()));
    // Keeps the comparison above from passing with both sides at 1, as it would with a frame time
    // of 0.
    EXPECT_GT(browser.Zoom(), 1.0f);
    browser.CloseControlled();
}

TEST(OrvAlgorithmBrowser, OneLandscapeTileFills95PercentAndTheMaximumZoomShowsItPixelForPixel)
{
    // The picture has the ratio 3 to 2 and is larger than the 720 x 360 view, so at full size it
    // covers the whole view.
    constexpr int kWidth = 1224;
    constexpr int kHeight = 816;
    std::vector<unsigned char> picture(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The values depend on the position, so a shift shows up: one pixel to the right
            // changes red by 1 and blue by 7, modulo 256.
            unsigned char *p = &picture[(size_t(y) * kWidth + size_t(x)) * 3];
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(x * 7 + y * 3);
        }
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    browser.SetImageBufferPointer(picture.data(), 0, kWidth, kHeight);
    browser.m_iNumImages = 1;
    browser.show();
    // Enough frames for the tile to grow from 0.05 to its full size, which the check of grow
    // confirms.
    Frames(browser, 60);
    EXPECT_EQ(browser.Grid().cols, 1);
    EXPECT_EQ(browser.Grid().rows, 1);
    EXPECT_FLOAT_EQ(browser.Tile(0).grow, 1.0f);
    const QSize view = browser.ViewSize();
    const QRect fitted = browser.TileRect(0);
    // Height limits: the view is twice as wide as high, the tile 1.5 times.
    EXPECT_NEAR(fitted.height(), 0.95 * view.height(), 1.0);
    // 95 percent of 360 are 342 rows, which makes the tile about 513 wide.
    EXPECT_NEAR(double(fitted.width()) / fitted.height(), 1.5, 0.01);
    EXPECT_NEAR(fitted.center().x(), view.width() / 2, 1);

    // With one tile each step covers half the range, so two steps lead from 1 to the maximum.
    browser.shortcutZoomIn();
    browser.shortcutZoomIn();
    EXPECT_FLOAT_EQ(browser.Zoom(), browser.MaxZoom());
    // The displayed zoom approaches its target over several frames; the rectangle is exact once it
    // has arrived.
    Frames(browser, 300);
    const QRect actual = browser.TileRect(0);
    EXPECT_EQ(actual.size(), QSize(kWidth, kHeight));
    const QImage frame = Frame(browser);
    for (const QPoint at : {QPoint(0, 0), QPoint(360, 180), QPoint(719, 359), QPoint(17, 301)}) {
        // The enlarged tile begins outside the view. Centred, its left edge is at (720 - 1224) / 2
        // = -252, so view column 0 shows picture column 252.
        const int x = at.x() - actual.x();
        const int y = at.y() - actual.y();
        // Fatal on purpose, because the index computed next would otherwise lie outside the
        // picture.
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
        const unsigned char *p = &picture[(size_t(y) * kWidth + size_t(x)) * 3];
        EXPECT_EQ(frame.pixel(at), qRgb(p[0], p[1], p[2])) << at.x() << "," << at.y();
    }
    browser.CloseControlled();
}

// The frame is drawn in the engine's scratch buffer; the next engine
// operation fills that buffer with its own data (or moves it when it grows),
// and the view must go on showing the frame it was given.
TEST(OrvAlgorithmBrowser, TheShownFrameOutlivesTheScratchBuffer)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    CBrowserRun run(browser, 4);
    browser.show();
    Frames(browser, 5);
    // A deep copy: a frame read back from a pixmap over the buffer would
    // change with it.
    const QImage before = Frame(browser).copy();
    ASSERT_FALSE(before.isNull());

    // Asking for the size the buffer already has avoids growing it, so the fill below hits the
    // memory the frame was drawn in.
    const size_t bytes = MP_buffer_size;
    void *scratch = MP_UpdateBuffer(bytes);
    ASSERT_NE(scratch, nullptr);
    std::memset(scratch, 0x5A, bytes);
    EXPECT_EQ(Frame(browser), before);
    // Four times the size forces the buffer to grow, which tests the case of a moved block after
    // that of an overwritten one.
    ASSERT_NE(MP_UpdateBuffer(bytes * 4), nullptr);
    EXPECT_EQ(Frame(browser), before);
    browser.CloseControlled();
}

// The callers free their pictures after a run and may leave a counted tile
// without one in the next: it is drawn as an empty slot, never from the
// freed memory (AddressSanitizer reports any read of it).
TEST(OrvAlgorithmBrowser, ATileLeftUnsetInTheNextRunIsAnEmptySlot)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    {
        // The inner block frees the pictures at its end, before the second run begins.
        CBrowserRun first(browser, 3);
        browser.m_iMarkedIndex = 1;
        // The run goes through exec() and its regular end, as it is the end of a run that clears
        // the tiles and the mark.
        RunModal(browser, [&] { return browser.exec(); }, [&] { browser.CloseControlled(); });
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(browser.Tile(k).picture, nullptr) << k;
        EXPECT_EQ(browser.Tile(k).width, 0) << k;
        EXPECT_FLOAT_EQ(browser.Tile(k).grow, 0.05f) << k;
    }
    EXPECT_EQ(browser.m_iMarkedIndex, -1);

    // The second run sets only tile 0 of its 3.
    std::vector<unsigned char> picture = Picture(160, 100, qRgb(0, 0, 200));
    browser.SetImageBufferPointer(picture.data(), 0, 160, 100);
    browser.m_iNumImages = 3;
    browser.show();
    // Enough frames for tile 0 to grow; the slots of tiles 1 and 2 are counted but have no
    // picture.
    Frames(browser, 40);
    EXPECT_FALSE(browser.TileRect(0).isNull());
    EXPECT_TRUE(browser.TileRect(1).isNull());
    EXPECT_TRUE(browser.TileRect(2).isNull());
    // The slots take the size of the tile before them; inside they show the
    // background through a faint black, never red of the old pictures.
    const QImage frame = Frame(browser);
    // This is (540, 90), the middle of the view's upper right quarter, where the empty slot of
    // tile 1 lies.
    const QPoint slotCentre(3 * browser.ViewSize().width() / 4, browser.ViewSize().height() / 4);
    // A pixel in the corner of the view, outside the tiles, stands for the plain background.
    const QRgb background = frame.pixel(1, 1);
    const QRgb slot = frame.pixel(slotCentre);
    const auto dimmed = [](int slotValue, int backgroundValue) {
        // Allows up to 15 percent darkening but no brightening: for a background of 200 the slot
        // may lie between 170 and 200.
        return slotValue <= backgroundValue && slotValue >= backgroundValue * 85 / 100;
    };
    EXPECT_TRUE(dimmed(qRed(slot), qRed(background)));
    EXPECT_TRUE(dimmed(qGreen(slot), qGreen(background)));
    EXPECT_TRUE(dimmed(qBlue(slot), qBlue(background)));
    browser.CloseControlled();
}

TEST(OrvAlgorithmBrowser, ACountAbove512AndMissingNamesAreHarmless)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    std::vector<unsigned char> picture = Picture(16, 10, qRgb(200, 200, 0));
    // The indices run 0, 7, 14 and so on up to 511, so the last slot has a picture and its
    // rectangle can be checked below.
    for (int k = 0; k < 512; k += 7)
        browser.SetImageBufferPointer(picture.data(), k, 16, 10);
    browser.m_iNumImages = 100000;
    // Just two names for 512 drawn tiles, so drawing has to cope with an index beyond the list.
    browser.m_NameList = {QStringLiteral("eins"), QStringLiteral("zwei")};
    browser.show();
    Frames(browser, 3);
    EXPECT_EQ(browser.Grid().cols, 32);
    EXPECT_EQ(browser.Grid().rows, 16);
    EXPECT_FALSE(browser.TileRect(511).isNull());
    // A negative count between two frames is treated as no tiles, which leaves the single cell of
    // an empty grid.
    browser.m_iNumImages = -5;
    Frames(browser, 1);
    EXPECT_EQ(browser.Grid().cols, 1);
    browser.CloseControlled();
}

// The preselected tile wears the hover frame until the mouse points at a
// tile; it decides nothing.
TEST(OrvAlgorithmBrowser, TheMarkedTileIsFramedWhileNoTileIsHovered)
{
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    CBrowserRun run(browser, 4);
    browser.m_iMarkedIndex = 2;
    browser.show();
    // A point outside the label, so that no tile is hovered and the mark decides which one is
    // framed.
    MoveMouse(browser, QPoint(-10, -10));
    Frames(browser, 40);
    const auto framed = [&](int k) {
        // The frame is looked for on the left edge at half height, where a tile without one has no
        // green.
        const QRect r = browser.TileRect(k);
        // The tiles are dark red: a white frame brings up the green.
        return qGreen(Frame(browser).pixel(r.left(), r.center().y())) > 150;
    };
    EXPECT_EQ(browser.HoverIndex(), -1);
    EXPECT_TRUE(framed(2));
    EXPECT_FALSE(framed(0));

    MoveMouse(browser, browser.TileRect(0).center());
    browser.calcView();
    EXPECT_EQ(browser.HoverIndex(), 0);
    EXPECT_TRUE(framed(0));
    EXPECT_FALSE(framed(2));

    // A release over the marked tile chooses nothing.
    TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseButtonPress, browser.TileRect(2).center());
    TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseButtonRelease, browser.TileRect(2).center());
    EXPECT_TRUE(browser.isVisible());
    // -1 is the value with nothing chosen; press and release alone must not change it.
    EXPECT_EQ(browser.m_iSelectedIndex, -1);
    browser.CloseControlled();
}

TEST(OrvAlgorithmBrowser, EveryShortcutNameOfTheShortcutFileGivesAShortcut)
{
    CShortcutHelper shortcuts(QStringLiteral(ACUTIX_TEST_SHORTCUT_SOURCE));
    OrvAlgorithmBrowser browser(nullptr, kScreen);
    browser.CreateShortcuts(&shortcuts);
    // In the order of Shortcuts(), so index 0 is the key for zooming in and index 6 the one for
    // the start position.
    const char *keys[] = {"+", "-", "Left", "Right", "Up", "Down", "Home", "Space", "Return"};
    for (size_t i = 0; i < browser.Shortcuts().size(); ++i) {
        ASSERT_NE(browser.Shortcuts()[i], nullptr) << i;
        EXPECT_EQ(browser.Shortcuts()[i]->key().toString().toStdString(), keys[i]) << i;
        // As children of the browser the shortcuts are deleted together with it.
        EXPECT_EQ(browser.Shortcuts()[i]->parent(), &browser);
    }

    // A key of the table moves the view as its slot does.
    browser.m_iNumImages = 24;
    // Emitting the signal tests the connection to the slot without needing focus or a real key
    // event.
    emit browser.Shortcuts()[0]->activated();
    EXPECT_GT(browser.Zoom(), 1.0f);
    emit browser.Shortcuts()[6]->activated();
    EXPECT_FLOAT_EQ(browser.Zoom(), 1.0f);

    OrvAlgorithmBrowser without(nullptr, kScreen);
    // Without a helper no shortcuts are made, and the entries stay null.
    without.CreateShortcuts(nullptr);
    for (QShortcut *shortcut : without.Shortcuts())
        EXPECT_EQ(shortcut, nullptr);
}

} // namespace
