/*
 * Tests the picture preview widget and its label by driving them with direct calls and synthetic
 * Qt events, then reading back zoom, scroll bars, button states, status texts and grabbed pixels.
 * The fixture sets the options first, builds a tool bar and the preview on it, and gives the view
 * a fixed 1000 x 600 size on which the expected fit values rest. Helpers supply plain pictures,
 * JPEG files with camera data and an exposure series for the status line. Options, the series
 * pointer g_pExposureSeries and the overlay mode are process-wide, so a test must not leave them
 * changed for the next one. The last test works without the fixture and checks both translations.
 */
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>

#include <memory>

#ifndef ACUTIX_TEST_TRANSLATIONS_DIR
#error "The test needs the build's translations folder"
#endif

namespace {

// Makes a single-colour pixmap, so a test can tell pictures apart by colour or by size alone. A
// QPixmap needs a running GUI application, so this can't be called from static initialisers.
QPixmap Picture(int w, int h, QColor color = QColor(200, 120, 40))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return QPixmap::fromImage(image);
}

// The open document as the loader leaves it: a series of full size w x h
// with its preview size, whose master exposure comes from the file at path.
// Choosing the master reads the file's metadata.
std::unique_ptr<CExposureSeries> OpenSeries(const QString &path, int w, int h, int previewW, int previewH)
{
    // The path must be set before SetMaster, since that call reads the metadata from it. Tests
    // that don't care about camera data pass a bare name such as a.jpg that they never create.
    auto series = std::make_unique<CExposureSeries>();
    auto *exposure = new CExposure;
    exposure->SetFilePath(path);
    series->AddExposure(exposure);
    series->SetMaster(exposure);
    // Series and master get identical sizes, so code reading either one sees the same picture. The
    // casts give both list entries one type, without which the braced list would not compile in a
    // range loop.
    for (IExposure *e : {static_cast<IExposure *>(series.get()), static_cast<IExposure *>(exposure)}) {
        e->m_iWidth = w;
        e->m_iHeight = h;
        e->m_iPreviewWidth = previewW;
        e->m_iPreviewHeight = previewH;
    }
    return series;
}

// A small JPEG carrying the camera's model and ISO speed when given.
bool WriteCameraJpeg(const QString &path, int iso, const char *model)
{
    // An empty model or a negative ISO value means the tag is left out, so -1 with an empty string
    // gives a JPEG with no EXIF block at all. The model pointer is dereferenced and must not be
    // null.
    std::vector<SExifTag> tags;
    if (*model)
        tags.push_back({0, 0x0110, 2, {}, model});
    if (iso >= 0)
        tags.push_back({1, 0x8827, 3, {static_cast<uint32_t>(iso)}, {}});
    BitmapPtr bitmap(MakeMarkedBitmap(16, 16));
    // The block is built and attached only when there is a tag to carry. A bitmap that could not
    // be made or a block that could not be attached ends in false, which callers turn into a test
    // abort with ASSERT_TRUE.
    if (!bitmap || (!tags.empty() && !AttachExifBlock(bitmap.get(), MakeExifBlock(tags))))
        return false;
    return FreeImage_Save(FIF_JPEG, bitmap.get(), QFile::encodeName(path).constData(), 0);
}

// Gives each test a fresh preview with its tool bar, plus short cuts for resizing the view,
// reading the scroll bars and sending mouse events. GoogleTest builds a new fixture object per
// test, but the global options and the overlay mode outlive it.
class ImagePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Options come before the preview is constructed, because its buttons take their start
        // state from them. Setting them here also undoes what InitialButtonStateFollowsOptions
        // changed in the singleton.
        COptions::getInstance()->m_bUsePreviewBuffers = true;
        COptions::getInstance()->m_bAutoRecalculate = true;
        m_pToolBar = std::make_unique<QToolBar>();
        m_pPreview = std::make_unique<OrvImagePreview>(nullptr, m_pToolBar.get());
        View(1000, 600);
    }
    void TearDown() override
    {
        // The preview goes first because it was handed a plain pointer to the tool bar and must
        // not outlive it.
        m_pPreview.reset();
        m_pToolBar.reset();
        // OverlayChangesPixels switches this global mode on. Left on, the overlay would be drawn
        // into the grabbed images of later tests.
        MP_UI_SetShowPreviewGenerationMode(0);
    }
    void View(int w, int h)
    {
        // Fixes the scroll area itself, not the outer widget, so the picture area is known
        // exactly. Showing the widget and running the event loop once lets layout and resize
        // events settle before a test reads scroll ranges or zoom.
        m_pPreview->ScrollArea()->setFixedSize(w, h);
        m_pPreview->show();
        QApplication::processEvents();
    }
    QScrollBar *HBar() const { return m_pPreview->ScrollArea()->horizontalScrollBar(); }
    QScrollBar *VBar() const { return m_pPreview->ScrollArea()->verticalScrollBar(); }
    void SendMouse(QEvent::Type type, Qt::MouseButton button, QPoint pos)
    {
        // A scroll area gets its mouse input through the viewport, so events are sent there and
        // not to the area or the label.
        QWidget *viewport = m_pPreview->ScrollArea()->viewport();
        // Follows Qt's rules for mouse events: a release no longer lists the button among those
        // held, and a move names no triggering button but reports the held one. A drag handler
        // that looks at buttons() would otherwise see no drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
        // sendEvent delivers at once and doesn't take ownership, so the event may live on the
        // stack and its effect can be checked on return.
        QApplication::sendEvent(viewport, &event);
    }

    // Declared before the preview, so that implicit destruction, which runs in reverse order,
    // would also remove the preview first.
    std::unique_ptr<QToolBar> m_pToolBar;
    std::unique_ptr<OrvImagePreview> m_pPreview;
};

// Fixes the state right after construction under the options from SetUp. Real-time mode is on, so
// there is nothing to refresh by hand and the refresh button starts disabled.
TEST_F(ImagePreviewTest, ConstructionSetsGlobalsAndStartState)
{
    // The constructor publishes the preview and its label through globals, which other code uses
    // to reach them. Two previews alive at once would compete for these pointers.
    EXPECT_EQ(g_pOrvImagePreview, m_pPreview.get());
    EXPECT_EQ(g_pPreviewImage, m_pPreview->PreviewLabel());
    EXPECT_EQ(m_pPreview->GetZoomValue(), 100);
    EXPECT_FALSE(m_pPreview->IsFitChecked());
    EXPECT_TRUE(m_pPreview->m_pPreviewModeButton->isChecked());
    EXPECT_TRUE(m_pPreview->RealTimeButton()->isChecked());
    EXPECT_FALSE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_TRUE(m_pPreview->DisplayQualityButton()->isChecked());
    EXPECT_EQ(MP_UI_GetDisplayQualityMode(), 1);
    EXPECT_FALSE(m_pPreview->ShowLimitsAction()->isVisible());
    EXPECT_FALSE(m_pPreview->m_pAdditionalButton->isChecked());
    EXPECT_FALSE(m_pPreview->CropAction()->isVisible());
    EXPECT_TRUE(m_pPreview->PlaceholderAction()->isVisible());
    // The fixture installs no translator, so the expected texts here and in the tests below are
    // the untranslated German source strings.
    EXPECT_EQ(m_pPreview->m_pActualSizeButton->toolTip(), "<H3><p>Originalgröße</p></H3><p></p>");
}

// One click on a zoom button: the zoom before it, the direction, and the zoom expected afterwards,
// in percent.
struct SZoomStep
{
    int start;
    bool zoomIn;
    int expected;
};

// Buttons move to the next multiple of 25 in their direction rather than adding 25: 30 goes up to
// 50 and down to 25, and 26 goes down to 25. The range ends at 5 and 1000, so 25 goes down to 5
// instead of 0, and 5 goes up to 25, not 30.
TEST_F(ImagePreviewTest, ZoomStepsStayWithinLimits)
{
    m_pPreview->SetPixmap(Picture(400, 300));
    const SZoomStep cases[] = {{5, true, 25},   {990, true, 1000}, {25, false, 5}, {26, false, 25},
                               {30, true, 50},  {50, true, 75},    {30, false, 25}, {50, false, 25},
                               {1000, true, 1000}};
    for (const SZoomStep &c : cases) {
        m_pPreview->SetZoomValue(c.start);
        // Fitting is switched on before each step, so the check below proves that the click turned
        // it off and not that it was off already.
        m_pPreview->FitButton()->setChecked(true);
        c.zoomIn ? m_pPreview->zoomInClicked() : m_pPreview->zoomOutClicked();
        EXPECT_EQ(m_pPreview->GetZoomValue(), c.expected) << c.start << (c.zoomIn ? " in" : " out");
        EXPECT_FALSE(m_pPreview->IsFitChecked());
        // The label is resized along with the zoom value: 400 pixels at 75 percent make a width of
        // 300.
        EXPECT_EQ(m_pPreview->PreviewLabel()->width(), 400 * c.expected / 100);
    }
}

// One wheel event: the zoom before it, the signed wheel delta, where 120 is one notch of a usual
// wheel, and the zoom expected afterwards.
struct SWheelStep
{
    int start;
    int delta;
    int expected;
};

// Only the sign of the delta counts: 60 takes 100 to 110 just as a full notch would, and 0 changes
// nothing. Small values still have to move by at least one, as 9 goes to 10 although ten percent
// of it is less than 1. The limits are again 5 and 1000, so 6 with -240 stops at 5.
TEST_F(ImagePreviewTest, WheelZoomStepsByTenPercent)
{
    m_pPreview->SetPixmap(Picture(400, 300));
    const SWheelStep cases[] = {{5, -120, 5},   {10, 120, 11},  {9, 120, 10},      {100, -120, 90},
                                {100, 0, 100},  {100, 60, 110}, {1000, 120, 1000}, {6, -240, 5}};
    for (const SWheelStep &c : cases) {
        m_pPreview->SetZoomValue(c.start);
        m_pPreview->wheelZoom(c.delta, QPoint(1, 1));
        EXPECT_EQ(m_pPreview->GetZoomValue(), c.expected) << c.start << " " << c.delta;
    }
}

// The event goes to the label, as it would with the pointer over the picture. It must be accepted
// there, because an ignored wheel event travels on to the parent scroll area, which would scroll
// as well as zoom.
TEST_F(ImagePreviewTest, WheelOnLabelZoomsAndNeverScrolls)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    VBar()->setValue(VBar()->maximum() / 4);
    // Compares the share of the range and not the raw value, since the scroll range itself grows
    // when the zoom goes from 100 to 110.
    const float before = float(VBar()->value()) / float(VBar()->maximum());
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pPreview->PreviewLabel(), &event);
    EXPECT_EQ(m_pPreview->GetZoomValue(), 110);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_NEAR(float(VBar()->value()) / float(VBar()->maximum()), before, 0.01f);
}

// Walks through entering, moving, ending the colour pick and leaving. The loupe needs an active
// colour pick, while the colour fields of the status bar are filled on any move over the picture
// and emptied on leaving.
TEST_F(ImagePreviewTest, LoupeFollowsColourPickAndLeaveClearsStatus)
{
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    m_pPreview->SetPixmap(Picture(400, 300, QColor(1, 2, 3)));
    // Held for the whole test, because the status bar stays empty without a series.
    const auto series = OpenSeries(QStringLiteral("a.jpg"), 400, 300, 400, 300);
    // The override cursor is application-wide and kept on a stack, so this call needs the matching
    // restoreOverrideCursor further down.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // This hook is a static member shared by all labels. It has to be set back to null before the
    // test ends, or later tests would run with the colour pick active.
    _QPreviewLabel::s_fnColorPickActive = [] { return true; };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(label->m_bMouseInside);
    EXPECT_TRUE(label->Loupe()->isVisible());
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    EXPECT_FALSE(label->Loupe()->pixmap().isNull());
    // The picture was filled with (1, 2, 3), so the blue field shows 3. This proves that the move
    // reached the status bar with the colour under the pointer.
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eBlue)->text(), "3");

    _QPreviewLabel::s_fnColorPickActive = nullptr;
    // The same move again, now without the hook: the label asks for the pick state on each move,
    // so the loupe disappears without a separate message.
    QApplication::sendEvent(label, &move);
    EXPECT_FALSE(label->Loupe()->isVisible());
    QApplication::restoreOverrideCursor();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_FALSE(label->m_bMouseInside);
    EXPECT_FALSE(label->Loupe()->isVisible());
    EXPECT_TRUE(m_pPreview->StatusLabel(OrvImagePreview::eBlue)->text().isEmpty());
}

// Zooming by wheel also moves the magnifier, but only when a series is open, because the position
// is worked out from the series' preview size.
TEST_F(ImagePreviewTest, WheelMovesMagnifierOnlyWithSeries)
{
    m_pPreview->SetPixmap(Picture(400, 300));
    int calls = 0;
    float fx = 0, fy = 0;
    m_pPreview->m_fnUpdateMagnifier = [&](float x, float y) { ++calls, fx = x, fy = y; };
    // The first half needs no series to exist, so a series left over from an earlier test must
    // stop this one here instead of giving a misleading count.
    ASSERT_EQ(g_pExposureSeries, nullptr);
    m_pPreview->wheelZoom(120, QPoint(10, 10));
    EXPECT_EQ(calls, 0);
    const auto series = OpenSeries(QStringLiteral("a.jpg"), 400, 300, 200, 150);
    m_pPreview->wheelZoom(120, QPoint(99, 74));
    EXPECT_EQ(calls, 1);
    // The position is the centre of the pixel as a share of the preview size: (99 + 0.5) / 200 =
    // 0.4975. The divisor is the series' 200 x 150, not the 400 x 300 of the pixmap shown.
    EXPECT_FLOAT_EQ(fx, 99.5f / 200.0f);
    EXPECT_FLOAT_EQ(fy, 74.5f / 150.0f);
}

TEST_F(ImagePreviewTest, FitUsesTheViewAndSkipsEmptySizes)
{
    // No picture yet: nothing to fit.
    m_pPreview->SetZoomValue(42);
    m_pPreview->fitToScreenClicked();
    EXPECT_EQ(m_pPreview->GetZoomValue(), 42);

    m_pPreview->SetPixmap(Picture(4000, 3000));
    m_pPreview->fitToScreenClicked();
    // The tighter side decides: 1000 / 4000 would allow 25 percent, but 600 / 3000 only 20, and
    // the fitted value lies just under that at 19. The label is then 4000 * 19 / 100 = 760 by 570
    // pixels, which fits without scroll bars.
    EXPECT_EQ(m_pPreview->GetZoomValue(), 19);
    EXPECT_EQ(m_pPreview->PreviewLabel()->size(), QSize(760, 570));

    m_pPreview->SetZoomValue(42);
    // A view without any extent would give a zoom of zero. The old value of 42 has to survive such
    // a call.
    m_pPreview->ScrollArea()->setFixedSize(0, 0);
    m_pPreview->fitToScreenClicked();
    EXPECT_EQ(m_pPreview->GetZoomValue(), 42);
}

// The fit state serves as the memory of the double click: when off, the click fits and turns it
// on, when on, it goes back to 100 percent and turns it off. Choosing the actual size by button
// turns it off too.
TEST_F(ImagePreviewTest, DoubleClickAlternatesFitAndActualSize)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    m_pPreview->doubleClick();
    EXPECT_TRUE(m_pPreview->IsFitChecked());
    EXPECT_EQ(m_pPreview->GetZoomValue(), 19);
    m_pPreview->doubleClick();
    EXPECT_FALSE(m_pPreview->IsFitChecked());
    EXPECT_EQ(m_pPreview->GetZoomValue(), 100);
    m_pPreview->FitToScreen();
    EXPECT_TRUE(m_pPreview->IsFitChecked());
    m_pPreview->actualSizeClicked();
    EXPECT_FALSE(m_pPreview->IsFitChecked());
    EXPECT_EQ(m_pPreview->PreviewLabel()->size(), QSize(4000, 3000));
}

// A turned or cropped picture arrives with another size: while fitting is
// on it is fitted anew and fitting stays on; without fitting the zoom stays.
TEST_F(ImagePreviewTest, FitFollowsAPictureOfAnotherSize)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    m_pPreview->FitToScreen();
    ASSERT_EQ(m_pPreview->GetZoomValue(), 19);

    m_pPreview->SetPixmap(Picture(3000, 4000));
    EXPECT_TRUE(m_pPreview->IsFitChecked());
    // Turned upright, the height is the limit: 600 / 4000 is 15 percent, the fitted value is 14,
    // and 3000 x 4000 shrinks to 420 x 560.
    EXPECT_EQ(m_pPreview->GetZoomValue(), 14);
    EXPECT_EQ(m_pPreview->PreviewLabel()->size(), QSize(420, 560));

    // A recalculation of the same size leaves the fitted zoom.
    m_pPreview->SetPixmap(Picture(3000, 4000, Qt::blue));
    EXPECT_EQ(m_pPreview->GetZoomValue(), 14);

    // From 14 the button goes up to the next multiple of 25 and ends fitting. The following
    // picture of another size must therefore keep 25 percent.
    m_pPreview->zoomInClicked();
    ASSERT_FALSE(m_pPreview->IsFitChecked());
    m_pPreview->SetPixmap(Picture(4000, 3000));
    EXPECT_EQ(m_pPreview->GetZoomValue(), 25);
    EXPECT_EQ(m_pPreview->PreviewLabel()->size(), QSize(1000, 750));
}

// A recalculated picture of the same size must not make the view jump, so the raw scroll values
// stay. With another size the old values mean nothing, and the view goes to the middle of the new
// ranges, which are read after the change.
TEST_F(ImagePreviewTest, SamePictureSizeKeepsScrollOtherSizeCentres)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    HBar()->setValue(123);
    VBar()->setValue(456);
    m_pPreview->SetPixmap(Picture(4000, 3000, Qt::blue));
    EXPECT_EQ(HBar()->value(), 123);
    EXPECT_EQ(VBar()->value(), 456);
    m_pPreview->SetPixmap(Picture(3000, 4000));
    EXPECT_EQ(HBar()->value(), HBar()->maximum() / 2);
    EXPECT_EQ(VBar()->value(), VBar()->maximum() / 2);
}

TEST_F(ImagePreviewTest, ZoomKeepsRelativeScrollPosition)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    HBar()->setValue(HBar()->maximum() / 4);
    const float before = float(HBar()->value()) / float(HBar()->maximum());
    m_pPreview->zoomInClicked();
    // Scroll bars hold whole numbers, so the share after zooming can only be approximately equal.
    EXPECT_NEAR(float(HBar()->value()) / float(HBar()->maximum()), before, 0.01f);
}

// MoveToPosition and GetPosition work with shares of the picture from 0 to 1 and must undo each
// other, apart from the rounding to whole scroll steps that the tolerance allows for.
TEST_F(ImagePreviewTest, PositionsRoundTripAndSmallPictures)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    const float positions[] = {0.3f, 0.5f, 0.7f};
    for (float p : positions) {
        m_pPreview->MoveToPosition(p, p);
        float x = 0, y = 0;
        m_pPreview->GetPosition(&x, &y);
        EXPECT_NEAR(x, p, 0.002f);
        EXPECT_NEAR(y, p, 0.002f);
    }
    // Both output pointers are optional. This call has nothing to check beyond coming back without
    // a crash.
    m_pPreview->GetPosition(nullptr, nullptr);

    // A picture that fits the view has no scrollable extent.
    m_pPreview->SetPixmap(Picture(100, 80));
    m_pPreview->MoveToPosition(0.9f, 0.1f);
    EXPECT_EQ(HBar()->value(), 0);
    EXPECT_EQ(VBar()->value(), 0);
    float x = 0;
    m_pPreview->GetPosition(&x, nullptr);
    // With nothing to scroll there is no range to divide by, so the middle is reported whatever
    // position was asked for before.
    EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(ImagePreviewTest, DragPansAndRightButtonSwaps)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    std::vector<bool> swaps;
    // Stands in for the owner, which supplies the picture to swap in. Both pictures have the size
    // of the current one, so swapping leaves zoom and scroll position alone.
    m_pPreview->m_fnSwapPicture = [&](bool bSource) {
        swaps.push_back(bSource);
        return Picture(4000, 3000, bSource ? Qt::red : Qt::green);
    };
    const int start = HBar()->value();
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100));
    EXPECT_TRUE(m_pPreview->ScrollArea()->IsButtonHeld());
    SendMouse(QEvent::MouseMove, Qt::LeftButton, QPoint(130, 100));
    // The picture follows the pointer, so moving 30 pixels to the right lowers the scroll value by
    // 30. This needs at least that much room left of the start.
    EXPECT_EQ(HBar()->value(), start - 30);
    SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(130, 100));
    EXPECT_FALSE(m_pPreview->ScrollArea()->IsButtonHeld());

    SendMouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 10));
    SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(10, 10));
    // Pressing asks for the source picture and releasing asks for the other one again. That the
    // list has just these two entries also shows that the left drag before it swapped nothing.
    EXPECT_EQ(swaps, (std::vector<bool>{true, false}));
}

// Camera data written to a file and the text expected for it. An ISO of -1 or an empty model means
// the tag is absent, and its part with the leading dash must then be missing too.
struct SCameraCase
{
    int iso;
    const char *model;
    const char *expected;
};

TEST_F(ImagePreviewTest, StatusBarShowsFileSizeCameraPositionAndColour)
{
    // Without an image series nothing is shown.
    ASSERT_EQ(g_pExposureSeries, nullptr);
    m_pPreview->updateStatusBar(QPoint(1, 1), qRgb(1, 2, 3));
    for (int i = 0; i < OrvImagePreview::eStatusLabelCount; ++i)
        EXPECT_TRUE(m_pPreview->StatusLabel(OrvImagePreview::EStatusLabel(i))->text().isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SCameraCase cases[] = {{-1, "", ""},
                                 {200, "", " - ISO 200"},
                                 {-1, "X100", " - X100"},
                                 {400, "X100", " - ISO 400 - X100"}};
    QString path;
    std::unique_ptr<CExposureSeries> series;
    for (const SCameraCase &c : cases) {
        // Assigning directly would build the new series while the old one still exists. Releasing
        // it first keeps to one series at a time, as there is only one global pointer for it.
        series.reset();
        path = folder.filePath(QStringLiteral("iso%1%2.jpg").arg(c.iso).arg(QString::fromLatin1(c.model)));
        ASSERT_TRUE(WriteCameraJpeg(path, c.iso, c.model));
        series = OpenSeries(path, 4000, 3000, 2000, 1500);
        m_pPreview->updateStatusBar(QPoint(100, 50), qRgb(10, 20, 30));
        EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eCamera)->text(), c.expected) << path.toStdString();
    }
    // Path and series are declared outside the loop because the checks from here on use those of
    // the last case. 4000 x 3000 pixels are 12 million, shown as 12.00.
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eFileAndSize)->text(),
              path + " - 4000x3000 Pixel (12.00 Abkürzung Megapixel)");
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::ePositionCaption)->text(), "Position");
    // The expected position repeats the conversion from preview to full size: the pixel centre
    // 100.5 of 2000 lies at 201 of 4000, and 50.5 of 1500 at 101 of 3000, each times the size
    // mode. It is written in float steps and cut to int so that rounding matches the widget's.
    const int k = MP_UI_GetImageSizeMode();
    const QString position = QString("(%1,%2) -")
                                 .arg(int(float(k) * 4000.0f * (100.5f / 2000.0f)))
                                 .arg(int(float(k) * 3000.0f * (50.5f / 1500.0f)));
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::ePosition)->text(), position);
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eRed)->text(), "10");
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eGreen)->text(), "20");
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eBlue)->text(), "30");
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eSwatch)->styleSheet(),
              "QLabel { background: rgb(10, 20, 30); border: 1px solid; border-color: #6f6f7f; }");

    // Clearing also has to drop the swatch's style sheet, since an empty text alone would leave
    // the last colour on screen.
    m_pPreview->clearStatusBar();
    for (int i = 0; i < OrvImagePreview::eStatusLabelCount; ++i)
        EXPECT_TRUE(m_pPreview->StatusLabel(OrvImagePreview::EStatusLabel(i))->text().isEmpty());
    EXPECT_TRUE(m_pPreview->StatusLabel(OrvImagePreview::eSwatch)->styleSheet().isEmpty());

    // A series between loads has no master yet: sizes without file or camera.
    series.reset();
    // Created only after the loaded series is gone. Sizes are set on the series itself and there
    // is no master, so the update must do without an exposure: 40 x 30 is 0.0012 million pixels
    // and shows as 0.00, after an empty path.
    CExposureSeries empty;
    empty.m_iWidth = 40;
    empty.m_iHeight = 30;
    m_pPreview->updateStatusBar(QPoint(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(m_pPreview->StatusLabel(OrvImagePreview::eFileAndSize)->text(),
              " - 40x30 Pixel (0.00 Abkürzung Megapixel)");
    EXPECT_TRUE(m_pPreview->StatusLabel(OrvImagePreview::eCamera)->text().isEmpty());
}

// The camera model and the path come from the file: markup in them is shown
// as written, and no picture it names is loaded into the status bar.
TEST_F(ImagePreviewTest, StatusBarShowsFileTextsAsWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("gross.png"));
    ASSERT_TRUE(Picture(400, 300).save(picture));
    // The markup names a picture that really exists on disk, so a label that interpreted the text
    // would be able to load it and grow. A missing file would make the height check below much
    // weaker.
    const QByteArray model = QStringLiteral("<img src=\"%1\"><b>X100</b>").arg(picture).toUtf8();
    const QString path = folder.filePath(QStringLiteral("<img src=\"gross.png\">.jpg"));
    ASSERT_TRUE(WriteCameraJpeg(path, -1, model.constData()));
    std::unique_ptr<CExposureSeries> series = OpenSeries(path, 400, 300, 400, 300);

    m_pPreview->updateStatusBar(QPoint(1, 1), qRgb(1, 2, 3));
    const QLabel *camera = m_pPreview->StatusLabel(OrvImagePreview::eCamera);
    const QLabel *file = m_pPreview->StatusLabel(OrvImagePreview::eFileAndSize);
    EXPECT_EQ(camera->text(), QStringLiteral(" - ") + QString::fromUtf8(model));
    EXPECT_TRUE(file->text().startsWith(path));
    for (const QLabel *label : {camera, file}) {
        // A QLabel guesses the format by default and treats text that looks like markup as rich
        // text, so the format has to be set to plain explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // A rendered picture would make the line 300 pixels high.
        EXPECT_LT(label->sizeHint().height(), 150);
    }
}

// Enabling the button marks a pending change and emits the signal, while disabling is silent. The
// ignore flag holds back just the next enabling of the button, yet that change is still signalled:
// the count goes to 2 with the button disabled, and the call after it works normally.
TEST_F(ImagePreviewTest, RefreshButtonFollowsPendingChangesAndIgnoreFlag)
{
    int changes = 0;
    QObject::connect(m_pPreview.get(), &OrvImagePreview::SigChangeMarked, [&] { ++changes; });
    // Turning real-time mode off is not in itself a pending change, so the button stays disabled
    // until one is marked.
    m_pPreview->RealTimeButton()->setChecked(false);
    EXPECT_FALSE(m_pPreview->GetRefreshButtonEnabled());
    m_pPreview->SetRefreshButtonEnabled(true);
    EXPECT_TRUE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_EQ(changes, 1);
    m_pPreview->SetRefreshButtonEnabled(false);
    EXPECT_FALSE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_EQ(changes, 1);

    m_pPreview->SetNextRefreshButtonEnabledIgnore(true);
    m_pPreview->SetRefreshButtonEnabled(true);
    EXPECT_FALSE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_EQ(changes, 2);
    m_pPreview->SetRefreshButtonEnabled(true);
    EXPECT_TRUE(m_pPreview->GetRefreshButtonEnabled());
}

TEST_F(ImagePreviewTest, ModeButtonsSignalOwnerFirst)
{
    std::vector<QString> log;
    // Logs the real-time button's state at the moment of the signal, which is what shows the
    // order: the owner hears of the preview mode before the preview adjusts the real-time button.
    QObject::connect(m_pPreview.get(), &OrvImagePreview::SigPreviewModeToggled, [&](bool b) {
        log.push_back(QString("preview %1 realtime %2").arg(b).arg(m_pPreview->RealTimeButton()->isChecked()));
    });
    QObject::connect(m_pPreview.get(), &OrvImagePreview::SigRealTimeModeToggled,
                     [&](bool b) { log.push_back(QString("realtime %1").arg(b)); });
    int refreshes = 0;
    QObject::connect(m_pPreview.get(), &OrvImagePreview::SigRefreshClicked, [&] { ++refreshes; });

    m_pPreview->m_pPreviewModeButton->setChecked(false);
    EXPECT_TRUE(m_pPreview->RealTimeButton()->isChecked()); // unchanged
    m_pPreview->RealTimeButton()->setChecked(false);
    // QPushButton::click does nothing on a disabled button, so the refresh button has to be
    // enabled before it can be clicked.
    m_pPreview->SetRefreshButtonEnabled(true);
    m_pPreview->RefreshButton()->click();
    EXPECT_EQ(refreshes, 1);
    // Switching the preview mode on brings real-time mode back and makes the pending refresh
    // obsolete. The log therefore ends with "preview 1 realtime 0" followed by "realtime 1",
    // whereas switching it off earlier left real-time mode as it was.
    m_pPreview->m_pPreviewModeButton->setChecked(true);
    EXPECT_TRUE(m_pPreview->RealTimeButton()->isChecked());
    EXPECT_FALSE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_EQ(log, (std::vector<QString>{"preview 0 realtime 1", "realtime 0", "preview 1 realtime 0", "realtime 1"}));
}

// Puts options and buttons into the opposite of the state expected, so that each check shows a
// real effect of SetInitialButtonState. With automatic recalculation off, the refresh button must
// start enabled, as it is the user's way to get a new picture.
TEST_F(ImagePreviewTest, InitialButtonStateFollowsOptions)
{
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    COptions::getInstance()->m_bAutoRecalculate = false;
    m_pPreview->EnableShowLimits();
    m_pPreview->ShowLimitsButton()->setChecked(true);
    m_pPreview->FitButton()->setChecked(true);
    m_pPreview->SetPreviewButtonVisible(false);
    EXPECT_FALSE(m_pPreview->PreviewModeAction()->isVisible());
    m_pPreview->SetInitialButtonState();
    EXPECT_TRUE(m_pPreview->PreviewModeAction()->isVisible());
    EXPECT_FALSE(m_pPreview->m_pPreviewModeButton->isChecked());
    EXPECT_FALSE(m_pPreview->RealTimeButton()->isChecked());
    EXPECT_TRUE(m_pPreview->GetRefreshButtonEnabled());
    EXPECT_FALSE(m_pPreview->IsFitChecked());
    EXPECT_FALSE(m_pPreview->ShowLimitsButton()->isChecked());
    EXPECT_FALSE(m_pPreview->ShowLimitsAction()->isVisible());
}

TEST_F(ImagePreviewTest, ShowLimitsAndAdditionalButtons)
{
    std::vector<QString> counted;
    m_pPreview->m_fnHandleStatistic = [&](const QString &key, int value) {
        counted.push_back(key + QString::number(value));
    };
    int clicks = 0;
    QObject::connect(m_pPreview.get(), &OrvImagePreview::showLimitsClicked, [&] { ++clicks; });
    m_pPreview->EnableShowLimits();
    EXPECT_TRUE(m_pPreview->ShowLimitsAction()->isVisible());
    m_pPreview->ShowLimitsButton()->click();
    m_pPreview->ShowLimitsButton()->click();
    EXPECT_EQ(clicks, 2);
    // Two clicks switch the limits on and off again and both are signalled, but the statistic gets
    // a single entry.
    EXPECT_EQ(counted, (std::vector<QString>{"m_iBorderPixelViewed1"}));
    m_pPreview->DisableShowLimits();
    EXPECT_FALSE(m_pPreview->ShowLimitsAction()->isVisible());

    m_pPreview->m_pAdditionalButton->setChecked(true);
    EXPECT_TRUE(m_pPreview->CropAction()->isVisible());
    EXPECT_FALSE(m_pPreview->PlaceholderAction()->isVisible());
    int geometry = 0;
    // The five signals have the same signature, so their member pointers share one type and fit
    // into one list. All feed one counter, which must reach 5 after one click on each of the five
    // buttons.
    for (auto signal : {&OrvImagePreview::SigMirror, &OrvImagePreview::SigFlip, &OrvImagePreview::SigRotateLeft,
                        &OrvImagePreview::SigRotateRight, &OrvImagePreview::SigImageCrop})
        QObject::connect(m_pPreview.get(), signal, [&] { ++geometry; });
    for (QPushButton *button : {m_pPreview->MirrorButton(), m_pPreview->FlipButton(), m_pPreview->RotateLeftButton(),
                                m_pPreview->RotateRightButton(), m_pPreview->CropButton()})
        button->click();
    EXPECT_EQ(geometry, 5);
}

// The frame takes its colour from the static background bytes, here in the order red, green, blue.
// The style sheet is made from a template, so no STYLE_ marker may be left in the result.
TEST_F(ImagePreviewTest, FrameColourFollowsPicture)
{
    IExposure::sm_pbBackgroundColor[0] = 1;
    IExposure::sm_pbBackgroundColor[1] = 2;
    IExposure::sm_pbBackgroundColor[2] = 3;
    m_pPreview->updateFrameColor(true);
    m_pPreview->SetPixmap(Picture(10, 10));
    EXPECT_TRUE(m_pPreview->ScrollArea()->styleSheet().contains("rgb(1, 2, 3)"));
    EXPECT_FALSE(m_pPreview->ScrollArea()->styleSheet().contains("STYLE_"));
    m_pPreview->updateFrameColor(false);
    EXPECT_FALSE(m_pPreview->ScrollArea()->styleSheet().contains("rgb("));
}

TEST_F(ImagePreviewTest, ClearAndHistogram)
{
    m_pPreview->SetPixmap(Picture(4000, 3000));
    m_pPreview->SetIsHistogram(true);
    EXPECT_TRUE(m_pPreview->m_bIsHistogram);
    // Nobody asked for a fit here: turning the histogram on fits it by itself. The next ordinary
    // picture clears the flag again, so callers have to set it after SetPixmap, not before.
    EXPECT_EQ(m_pPreview->GetZoomValue(), 19);
    m_pPreview->SetPixmap(Picture(4000, 3000));
    EXPECT_FALSE(m_pPreview->m_bIsHistogram);
    m_pPreview->FitButton()->setChecked(true);
    // Clearing returns to the start state: 100 percent, no fitting and a null pixmap. Fitting was
    // turned on just before so that its reset is visible.
    m_pPreview->Clear();
    EXPECT_EQ(m_pPreview->GetZoomValue(), 100);
    EXPECT_FALSE(m_pPreview->IsFitChecked());
    EXPECT_TRUE(m_pPreview->PreviewLabel()->pixmap().isNull());
    m_pPreview->SetRadiusText("r");
    m_pPreview->SetDisplayText("d");
    EXPECT_EQ(m_pPreview->GetRadiusText(), "r");
    EXPECT_EQ(m_pPreview->GetDisplayText(), "d");
}

// --- picture label ---------------------------------------------------------

TEST_F(ImagePreviewTest, LabelPixelAndColour)
{
    // One pixel differs from the black rest, so an error of a single pixel in the mapping would
    // give the wrong colour.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    image.setPixel(10, 5, qRgb(9, 8, 7));
    m_pPreview->SetPixmap(QPixmap::fromImage(image));
    m_pPreview->SetZoomValue(200);
    m_pPreview->resizeLabel(false);
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    QPoint pixel;
    // At 200 percent two label pixels cover one picture pixel, and the division cuts off: (21, 11)
    // becomes (10, 5).
    ASSERT_TRUE(label->PicturePixel(QPoint(21, 11), pixel));
    EXPECT_EQ(pixel, QPoint(10, 5));
    EXPECT_EQ(label->PictureColor(pixel), qRgb(9, 8, 7));
    // Coordinates outside the picture are permitted and give opaque black.
    EXPECT_EQ(label->PictureColor(QPoint(-1, 100)), qRgb(0, 0, 0));
    // A label without width would mean dividing by zero when mapping a position, so PicturePixel
    // must refuse with false.
    label->resize(0, 10);
    EXPECT_FALSE(label->PicturePixel(QPoint(5, 5), pixel));
}

TEST_F(ImagePreviewTest, LoupeSamplesInsideAndSkipsTinyPictures)
{
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    // The loupe shows 7 x 7 pixels, which makes 49 colours. The buffer must have room for all of
    // them.
    uint32_t colors[49] = {};
    QPoint centre;
    struct SCase
    {
        QSize picture;
        QPoint pixel;
        bool ok;
        QPoint centre;
    };
    // The sampled square has to lie inside the picture, so its centre keeps 3 pixels away from
    // each edge: in 40 x 30 the corner (39, 29) moves to (36, 26). A side of 7 leaves only the
    // centre 3, and a side of 6 is too small and fails.
    const SCase cases[] = {{{40, 30}, {0, 0}, true, {3, 3}},
                           {{40, 30}, {39, 29}, true, {36, 26}},
                           {{40, 30}, {20, 10}, true, {20, 10}},
                           {{6, 30}, {0, 0}, false, {}},
                           {{7, 7}, {6, 6}, true, {3, 3}}};
    for (const SCase &c : cases) {
        label->SetPicture(Picture(c.picture.width(), c.picture.height(), QColor(5, 6, 7)));
        EXPECT_EQ(label->LoupeColors(c.pixel, colors, &centre), c.ok);
        if (c.ok) {
            EXPECT_EQ(centre, c.centre);
            // Checks the last entry, which holds the picture's colour only if the square was
            // filled to its end.
            EXPECT_EQ(colors[48], qRgb(5, 6, 7));
        }
    }
}

TEST_F(ImagePreviewTest, LabelSizesAndOverlayTexts)
{
    // The inset is 350 wide in a 1000 wide view and keeps the picture's 2:1 shape, so it is 175
    // high. An empty picture must give an empty inset instead of a division by zero.
    EXPECT_EQ(_QPreviewLabel::InsetSize(1000, 800, 4000, 2000), QSize(350, 175));
    EXPECT_EQ(_QPreviewLabel::InsetSize(1000, 800, 0, 0), QSize(0, 0));
    // The percentage is padded to three places, which is why 45 has two spaces before it and 100
    // only one. Modes other than 1 and 2 have no title.
    EXPECT_EQ(_QPreviewLabel::OverlayTitle(1, 0.45f), "Vorschaubilder werden erzeugt ...  45%");
    EXPECT_EQ(_QPreviewLabel::OverlayTitle(2, 1.0f), "Galerie wird erstellt ... 100%");
    EXPECT_TRUE(_QPreviewLabel::OverlayTitle(3, 0.5f).isEmpty());
    EXPECT_EQ(_QPreviewLabel::OverlaySubtitle(1, 0.45f), ". . . . Bitte einen Moment Geduld . . . .");
    EXPECT_EQ(_QPreviewLabel::OverlaySubtitle(2, 0.0f), "ESC zum abbrechen");
    struct SRemaining
    {
        float p;
        float t;
        const char *expected;
    };
    // At half progress the expected time is t in seconds times 1.1, cut to whole seconds, plus
    // one: 10 gives 12, 117.273 gives 130 and 62.728 gives 70. From 60 seconds on, minutes are
    // split off, with a singular form for one. Without progress or elapsed time nothing can be
    // estimated and the text stays empty.
    const SRemaining cases[] = {{0.5f, 10000.0f, "verbleibende Berechnungszeit: 12 Sekunden"},
                                {0.5f, 117273.0f, "verbleibende Berechnungszeit: 2 Minuten 10 Sekunden"},
                                {0.5f, 62728.0f, "verbleibende Berechnungszeit: 1 Minute 10 Sekunden"},
                                {0.0f, 1000.0f, ""},
                                {0.5f, 0.0f, ""}};
    for (const SRemaining &c : cases)
        EXPECT_EQ(_QPreviewLabel::OverlayRemaining(c.p, c.t), c.expected) << c.p << " " << c.t;
}

// The inset appears only for a picture larger than the view. The left button shows it as soon as
// it is pressed, the right button only once the pointer has moved, since a plain right press is
// meant for comparing pictures.
TEST_F(ImagePreviewTest, InsetDrawnOnlyWhileHeldOnLargePicture)
{
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    m_pPreview->SetPixmap(Picture(200, 100));
    const QImage small = label->grab().toImage();
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(label->grab().toImage(), small);
    EXPECT_FALSE(label->InsetShown());
    SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));

    m_pPreview->SetPixmap(Picture(4000, 2000));
    const QImage plain = label->grab().toImage();
    SendMouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 100));
    // Painting decides whether the inset is shown. grab() paints the label at once, so it has to
    // run before InsetShown is asked, here and after each later event.
    label->grab();
    EXPECT_FALSE(label->InsetShown());
    SendMouse(QEvent::MouseMove, Qt::RightButton, QPoint(105, 100));
    const QImage withInset = label->grab().toImage();
    EXPECT_TRUE(label->InsetShown());
    EXPECT_NE(withInset, plain);
    SendMouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(105, 100));

    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100));
    label->grab();
    EXPECT_TRUE(label->InsetShown());
    SendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(100, 100));
    label->grab();
    EXPECT_FALSE(label->InsetShown());
}

// The overlay is controlled through global values that the label reads while painting, so the
// comparison image must be grabbed before they are set. TearDown switches the mode off again.
TEST_F(ImagePreviewTest, OverlayChangesPixels)
{
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    m_pPreview->SetPixmap(Picture(900, 500, QColor(60, 60, 60)));
    const QImage plain = label->grab().toImage();
    MP_UI_SetShowPreviewGenerationMode(1);
    MP_UI_SetPreviewGenerationProgress(0.5f);
    MP_UI_SetPreviewGenerationProgressTime(10000.0f);
    EXPECT_NE(label->grab().toImage(), plain);
}

TEST_F(ImagePreviewTest, EmptyLabelPaintsNothingAndReportsOrigin)
{
    _QPreviewLabel *label = m_pPreview->PreviewLabel();
    label->resize(50, 50);
    label->grab();
    // Starts with a value other than the expected one, so the check proves that the call wrote (0,
    // 0). Without a picture the call still succeeds, provided the label has a size.
    QPoint pixel(7, 7);
    EXPECT_TRUE(label->PicturePixel(QPoint(30, 30), pixel));
    EXPECT_EQ(pixel, QPoint(0, 0));
}

} // namespace

// The view as a user of either language sees it: every tool-bar tooltip, the
// zoom slider's texts, the status line and the label's overlay lines.
static QStringList ShownTexts(OrvImagePreview &preview, QToolBar &toolBar)
{
    QStringList texts;
    // The tool bar is searched as a root of its own because it is a separate widget and not a
    // child of the preview. findChildren goes through all levels below each root.
    for (QWidget *root : {static_cast<QWidget *>(&preview), static_cast<QWidget *>(&toolBar)})
        for (QWidget *w : root->findChildren<QWidget *>()) {
            texts << w->toolTip();
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text();
        }
    // The overlay lines are painted and belong to no widget, so the search above can't find them.
    // The two times cover the plural and the singular of the minutes.
    texts << _QPreviewLabel::OverlayTitle(1, 0.5f) << _QPreviewLabel::OverlayTitle(2, 0.5f)
          << _QPreviewLabel::OverlaySubtitle(1, 0.5f) << _QPreviewLabel::OverlaySubtitle(2, 0.5f)
          << _QPreviewLabel::OverlayRemaining(0.5f, 117273.0f) << _QPreviewLabel::OverlayRemaining(0.5f, 62728.0f);
    texts.removeAll(QString());
    return texts;
}

TEST(ImagePreviewLanguages, NoTextIdReachesTheScreenAndEnglishShowsNoGerman)
{
    // One translation file with samples of what must and what must not be on screen while it is
    // installed.
    struct SLanguage
    {
        const char *file;
        QStringList expected; // a few texts each language must show
        QStringList foreign;  // texts that must not appear
    };
    // These source strings are only identifiers that the translations replace, in German too:
    // "Abkürzung Megapixel" has to come out as "MP". They are therefore forbidden in both
    // languages.
    const QStringList ids{"Tooltip ", "COLOR SILVER", "Abkürzung"};
    const SLanguage languages[] = {
        {"tonvarra_de",
         {"kleiner", "größer", "Glatte Darstellung", "Horizontal spiegeln", "MP)"},
         ids},
        {"tonvarra_en",
         {"smaller", "larger", "Zoom", "Actual size", "Fit to window", "Smooth display", "Mirror horizontally",
          "Rotate 90° to the left", "Recalculate", "pixels (", "MP)", "Creating previews", "Press ESC to cancel",
          "2 minutes 10 seconds", "1 minute 10 seconds"},
         ids + QStringList{"kleiner", "größer", "Zoomfaktor", "Originalgröße", "passende Größe", "neu berechnen",
                           "spiegeln", "drehen", "an/aus", "Pixel (", "Vorschaubilder", "Geduld", "Sekunden",
                           "Minute"}},
    };
    for (const SLanguage &language : languages) {
        SCOPED_TRACE(language.file);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromLatin1(language.file), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR)));
        // Installed before the preview is built, so that texts fetched during construction are
        // already translated.
        QCoreApplication::installTranslator(&translator);
        {
            // The inner block ends the life of all widgets before the translator is removed.
            // Within it, the tool bar is declared first and so outlives the preview that uses it.
            QToolBar toolBar;
            OrvImagePreview preview(nullptr, &toolBar);
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("camera.jpg"));
            ASSERT_TRUE(WriteCameraJpeg(path, 200, "X100"));
            const auto series = OpenSeries(path, 4000, 3000, 2000, 1500);
            // Fills the status labels, whose texts are put together only on an update and would
            // otherwise be missing from the search.
            preview.updateStatusBar(QPoint(3, 4), qRgb(1, 2, 3));

            // Joined by line breaks, so a sample can match only within one text and not across two
            // neighbours.
            const QString shown = ShownTexts(preview, toolBar).join(QLatin1Char('\n'));
            for (const QString &text : language.expected)
                EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " missing in:\n" << shown.toStdString();
            for (const QString &text : language.foreign)
                EXPECT_FALSE(shown.contains(text)) << text.toStdString() << " shown in:\n" << shown.toStdString();
        }
        // Removed before the next round, so that a text missing from the second file can't be
        // supplied by the first.
        QCoreApplication::removeTranslator(&translator);
    }
}
