// The history browser on a generated history folder: carousel size, the
// days-back filter, navigation and the pressing band, frame intervals from an
// injected clock, the hovered entry with its text and opacity, the position
// bar, the 500-slot thumbnail cache, opening and clearing, the shortcuts, and
// entries without thumbnail or day.

#include "app/views/Orvhistoryview.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/ShortcutHelper.h"
#include "engine/core/MP_calc_utils.h"
#include "model/project/history.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/messageboxes.h"

#include <FreeImage.h>

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The view is made for an 800 x 600 screen: a carousel of 720 x 360.
constexpr int kW = 720;
constexpr int kH = 360;

// A history folder with its photos, written entry by entry.
class CHistoryFolder
{
public:
    CHistoryFolder() : m_strFolder(m_Dir.filePath(QStringLiteral("History/")))
    {
        QDir().mkpath(m_strFolder);
        QDir().mkpath(m_Dir.filePath(QStringLiteral("photos")));
    }

    struct SEntry
    {
        bool project = false;
        int daysAgo = 0; // < 0: no "NumberOfDay"
        int images = 1;
        bool thumbnail = true;
        QString camera = QStringLiteral("Canon EOS");
        QString size = QStringLiteral("Width=6000\nHeight=4000\n");
    };

    // Writes entry number n; returns its path.
    QString Add(int n, const SEntry &e)
    {
        QByteArray text = "[General]\nIsProject=" + QByteArray(e.project ? "true" : "false") + "\n";
        if (e.project)
            text += "ProjectPath=" + Photo(QStringLiteral("p%1.acutixProject").arg(n)).toUtf8() + "\n";
        text += "Date=Freitag\nTime=02:00\n";
        if (e.daysAgo >= 0)
            text += "NumberOfDay=" + QByteArray::number(QDate::currentDate().toJulianDay() - e.daysAgo) + "\n";
        text += "ProductFamily=11\n";
        for (int k = 0; k < e.images; ++k) {
            text += QStringLiteral("ImagePath_%1=").arg(k, 5, 10, QLatin1Char('0')).toUtf8()
                    + Photo(QStringLiteral("photo%1_%2.jpg").arg(n).arg(k)).toUtf8() + "\n";
        }
        text += "Images=" + QByteArray::number(e.images) + "\n";
        text += "CameraData=" + e.camera.toUtf8() + "\n" + e.size.toUtf8();
        const CHistory history(m_strFolder);
        EXPECT_TRUE(WriteBytes(history.EntryPath(n), text));
        if (e.thumbnail) {
            EXPECT_TRUE(WritePicture(history.ThumbnailPath(n), FIF_PNG, FIT_BITMAP, 273, 182));
        }
        return history.EntryPath(n);
    }

    // A source file that exists.
    QString Photo(const QString &name)
    {
        const QString path = m_Dir.filePath(QStringLiteral("photos/") + name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(WriteBytes(path, "x"));
        }
        return path;
    }

    void Lists(QStringList *projects, QStringList *images) const
    {
        CHistory(m_strFolder).CreateLists(projects, images, true, true);
    }

    const QString &Folder() const { return m_strFolder; }

private:
    QTemporaryDir m_Dir;
    QString m_strFolder;
};

// A view on the folder with a clock that gives every drawing frameTime ms.
class HistoryViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pView = std::make_unique<OrvHistoryView>(nullptr, QSize(800, 600));
        m_pView->m_fnCreateHistoryLists = [this](QStringList *projects, QStringList *images) {
            m_Folder.Lists(projects, images);
        };
        m_pView->SetClock([this] {
            m_dNow += m_bFrameStarted ? m_dFrameTime : 0.0;
            m_bFrameStarted = !m_bFrameStarted;
            return m_dNow;
        });
    }

    void TearDown() override
    {
        if (m_pView->isVisible())
            m_pView->CloseControlled();
    }

    // Shows the view and glides the shown list to its target.
    void ShowAndSettle()
    {
        m_pView->show();
        Frames(400);
    }

    void Frames(int count)
    {
        for (int k = 0; k < count; ++k)
            m_pView->calcView();
    }

    // Sends a mouse event to the carousel area.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget *viewport = m_pView->ScrollArea()->viewport();
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseButtonRelease ? Qt::LeftButton
                                                             : (buttons ? Qt::LeftButton : Qt::NoButton),
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void Hover(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton); }

    QRgb Pixel(int x, int y) const { return m_pView->LastFrame().pixel(x, y); }

    CHistoryFolder m_Folder;
    std::unique_ptr<OrvHistoryView> m_pView;
    double m_dNow = 0.0;
    double m_dFrameTime = 10.0;
    bool m_bFrameStarted = false;
};

// Counts the pixels of a rectangle of the frame brighter than level in every
// channel.
int BrightPixels(const QImage &frame, const QRect &rect, int level)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = frame.pixel(x, y);
            count += qRed(p) > level && qGreen(p) > level && qBlue(p) > level;
        }
    }
    return count;
}

TEST(HistoryViewSize, CarouselFollowsTheScreen)
{
    struct SCase
    {
        QSize screen;
        QSize carousel;
    };
    const SCase cases[] = {
        {{1920, 1080}, {1728, 864}},
        {{800, 600}, {720, 360}},
        // Too wide for its height: 0.9, 0.85 and 0.8 give carousels as high
        // as the screen or higher.
        {{1000, 400}, {750, 375}},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(OrvHistoryView::CarouselSize(c.screen), c.carousel) << c.screen.width() << "x" << c.screen.height();
}

TEST(HistoryViewSize, FrameIntervalFromTheDrawingTime)
{
    const std::pair<float, float> cases[] = {{0.0f, 16.66f},   {15.9f, 16.66f}, {16.0f, 33.33f}, {31.9f, 33.33f},
                                             {32.0f, 50.0f},   {48.0f, 50.0f},  {49.0f, 66.66f}, {64.9f, 66.66f},
                                             {65.0f, 100.0f},  {70.0f, 100.0f}, {1e9f, 100.0f}};
    for (const auto &[s, t] : cases)
        EXPECT_EQ(OrvHistoryView::FrameInterval(s), t) << s;
}

TEST(HistoryViewSize, LongNamesAreShortenedInTheMiddle)
{
    const QString fits(51, QLatin1Char('a')); // W / 14 = 51 for W = 720
    EXPECT_EQ(OrvHistoryView::ShortenedName(fits, kW), fits);
    const QString name = QString(30, QLatin1Char('a')) + QString(30, QLatin1Char('b'));
    // k = max(3, 720 / 28 - 2) = 23.
    EXPECT_EQ(OrvHistoryView::ShortenedName(name, kW), QString(23, QLatin1Char('a')) + " ... " + QString(23, 'b'));
    // A narrow carousel keeps at least three characters each side.
    EXPECT_EQ(OrvHistoryView::ShortenedName(QStringLiteral("abcdefghijklmnop"), 100), QStringLiteral("abc ... nop"));
}

TEST_F(HistoryViewTest, WindowAsBuilt)
{
    OrvHistoryView &view = *m_pView;
    EXPECT_EQ(view.windowTitle(), QStringLiteral("History Viewer"));
    EXPECT_EQ(view.CarouselWidth(), kW);
    EXPECT_EQ(view.CarouselHeight(), kH);
    EXPECT_EQ(view.ScrollArea()->size(), QSize(kW, kH));
    EXPECT_EQ(view.PictureLabel()->size(), QSize(kW, kH));
    EXPECT_EQ(view.PictureLabel()->m_fCalcTime, 1000.0f);
    EXPECT_TRUE(view.ImageButton()->isChecked());
    EXPECT_FALSE(view.ProjectButton()->isChecked());
    EXPECT_FALSE(view.AutomaticButton()->isChecked());
    EXPECT_EQ(view.ImageButton()->size(), QSize(146, 34));
    EXPECT_EQ(view.ExitButton()->size(), QSize(136, 34));
    GUI::CComboBox *days = view.DaysBackComboBox();
    ASSERT_EQ(days->count(), 6);
    EXPECT_EQ(days->itemText(0), QStringLiteral("  heute"));
    EXPECT_EQ(days->currentText(), QStringLiteral("  alle"));
    EXPECT_EQ(days->toolTip(), QStringLiteral("<H3><p>Tooltip History Daysback</p></H3><p></p>"));
    EXPECT_EQ(view.FrameIntervalMs(), 1.0f);
    EXPECT_EQ(view.CurrentPosition(false), -1.0f);
    EXPECT_EQ(view.CurrentPosition(true), -1.0f);
    for (int slot : {0, 499})
        EXPECT_TRUE(view.CachePath(slot).isEmpty());
}

TEST_F(HistoryViewTest, DaysBackFilterOnBothLists)
{
    // Entries of every age, of both kinds; one of each without a day.
    const int ages[] = {0, 3, 20, 60, 200, 1000, -1};
    int n = 0;
    for (bool project : {false, true}) {
        for (int age : ages) {
            CHistoryFolder::SEntry e;
            e.project = project;
            e.daysAgo = age;
            m_Folder.Add(++n, e);
        }
    }
    // One more project of today.
    CHistoryFolder::SEntry today;
    today.project = true;
    m_Folder.Add(++n, today);
    m_pView->show();

    struct SCase
    {
        int item;
        int days;
        int images;
        int projects;
    };
    // An entry without a day passes every filter, "heute" included.
    const SCase cases[] = {{0, 0, 2, 3}, {1, 7, 3, 4},      {2, 30, 4, 5},       {3, 90, 5, 6},
                           {4, 365, 6, 7}, {5, 134217727, 7, 8}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(OrvHistoryView::DaysBack(c.item), c.days);
        m_pView->DaysBackComboBox()->setCurrentIndex(c.item);
        EXPECT_EQ(m_pView->FilteredImages().size(), c.images);
        EXPECT_EQ(m_pView->FilteredProjects().size(), c.projects);
        EXPECT_EQ(m_pView->ImageButton()->text(), QStringLiteral("Bilder (%1)").arg(c.images));
        EXPECT_EQ(m_pView->ProjectButton()->text(), QStringLiteral("Projekte (%1)").arg(c.projects));
        // Both positions stay within their lists.
        EXPECT_LE(m_pView->TargetPosition(false), float(c.images - 1));
        EXPECT_LE(m_pView->TargetPosition(true), float(c.projects - 1));
    }
    // Lists keep the order of the entry numbers, oldest first.
    EXPECT_EQ(m_pView->FilteredProjects().last(), CHistory(m_Folder.Folder()).EntryPath(n));
}

TEST_F(HistoryViewTest, TodayWithoutEntriesShowsNoneFound)
{
    CHistoryFolder::SEntry old;
    old.daysAgo = 3;
    m_Folder.Add(1, old);
    m_pView->show();
    const QRect textBand(0, int(0.45f * kH), kW, int(0.1f * kH));
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), textBand, 200), 0);

    m_pView->DaysBackComboBox()->setCurrentIndex(0);
    m_pView->calcView();
    EXPECT_EQ(m_pView->ImageButton()->text(), QStringLiteral("Bilder (0)"));
    EXPECT_EQ(m_pView->ProjectButton()->text(), QStringLiteral("Projekte (0)"));
    // "keine Einträge gefunden" in the middle, and no dot on the bar.
    EXPECT_GT(BrightPixels(m_pView->LastFrame(), textBand, 200), 50);
    const int barY = int(0.98f * kH);
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), QRect(0, barY - 3, kW, 2), 200), 0);
}

TEST_F(HistoryViewTest, NavigationActsOnTheShownList)
{
    for (int n = 1; n <= 10; ++n)
        m_Folder.Add(n, {});
    CHistoryFolder::SEntry project;
    project.project = true;
    m_Folder.Add(11, project);
    m_pView->show();
    // A first show starts at the newest entry, a quarter entry away.
    EXPECT_EQ(m_pView->TargetPosition(false), 9.0f);
    EXPECT_EQ(m_pView->TargetPosition(true), 0.0f);

    using Step = void (OrvHistoryView::*)();
    struct SCase
    {
        const char *name;
        float from;
        Step step;
        float to;
    };
    const SCase cases[] = {
        {"toNext", 3.0f, &OrvHistoryView::toNext, 4.0f},
        {"toNext at the end", 9.0f, &OrvHistoryView::toNext, 9.0f},
        {"toPrev", 3.0f, &OrvHistoryView::toPrev, 2.0f},
        {"toPrev between", 3.4f, &OrvHistoryView::toPrev, 2.0f},
        {"nextPage", 3.0f, &OrvHistoryView::nextPage, 6.0f},
        {"nextPage near the end", 8.0f, &OrvHistoryView::nextPage, 9.0f},
        {"previousPage", 3.0f, &OrvHistoryView::previousPage, 0.0f},
        {"previousPage from 5", 5.0f, &OrvHistoryView::previousPage, 2.0f},
        {"previousPage at the start", 1.0f, &OrvHistoryView::previousPage, 0.0f},
        {"toStart", 6.0f, &OrvHistoryView::toStart, 0.0f},
        {"toEnd", 2.0f, &OrvHistoryView::toEnd, 9.0f},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The target set through the keys: the start, then c.from steps on
        // (whole entries) and a drag for the fraction.
        m_pView->toStart();
        for (int k = 0; k < int(c.from); ++k)
            m_pView->toNext();
        m_pView->cursorDrag(qint32(std::lround((c.from - std::trunc(c.from)) * 350.0f / 1.5f)), 0);
        ASSERT_NEAR(m_pView->TargetPosition(false), c.from, 0.01f);
        (m_pView.get()->*c.step)();
        EXPECT_NEAR(m_pView->TargetPosition(false), c.to, 1e-5f);
        // The project list is not moved.
        EXPECT_EQ(m_pView->TargetPosition(true), 0.0f);
    }

    // The projects, once shown, are what the keys move.
    m_pView->projectButtonClicked();
    EXPECT_FALSE(m_pView->ImageButton()->isChecked());
    m_pView->toEnd();
    EXPECT_EQ(m_pView->TargetPosition(true), 0.0f);
    EXPECT_EQ(m_pView->TargetPosition(false), 9.0f);
}

TEST_F(HistoryViewTest, DragAndPressingBand)
{
    for (int n = 1; n <= 10; ++n)
        m_Folder.Add(n, {});
    m_pView->show();
    // Until a frame is drawn no press counts; after it, the band runs along
    // the bottom.
    const OrvHistoryView::SBand band = m_pView->PressingBand();
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, kW);
    EXPECT_EQ(band.top, int(0.96f * kH) - 10);
    EXPECT_EQ(band.bottom, kH + 10);

    m_pView->toStart();
    for (int k = 0; k < 3; ++k)
        m_pView->toNext();
    m_pView->AutomaticButton()->setChecked(true);
    // Keys leave the swing on.
    m_pView->toPrev();
    m_pView->toNext();
    EXPECT_TRUE(m_pView->AutomaticButton()->isChecked());

    // A press above the band moves nothing; dragging 350 pixels to the left
    // glides 1.5 entries towards the newest and stops the swing.
    Mouse(QEvent::MouseButtonPress, QPoint(400, band.top - 1), Qt::LeftButton);
    EXPECT_EQ(m_pView->TargetPosition(false), 3.0f);
    EXPECT_TRUE(m_pView->AutomaticButton()->isChecked());
    Mouse(QEvent::MouseMove, QPoint(50, band.top - 1), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(50, band.top - 1), Qt::NoButton);
    EXPECT_FLOAT_EQ(m_pView->TargetPosition(false), 4.5f);
    EXPECT_FALSE(m_pView->AutomaticButton()->isChecked());
    // Moving without a button only follows the pointer.
    Hover(QPoint(700, band.top - 1));
    EXPECT_FLOAT_EQ(m_pView->TargetPosition(false), 4.5f);

    // In the band the press jumps to the entry at that point of the bar.
    struct SPress
    {
        int x;
        float target;
    };
    for (const SPress &p : {SPress{kW, 9.0f}, SPress{0, 0.0f}, SPress{kW / 2, 4.5f}, SPress{kW + 50, 9.0f}}) {
        Mouse(QEvent::MouseButtonPress, QPoint(p.x, band.top), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, QPoint(p.x, band.top), Qt::NoButton);
        EXPECT_FLOAT_EQ(m_pView->TargetPosition(false), p.target) << p.x;
    }
    // A wheel turn scrolls nothing.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pView->ScrollArea()->viewport(), &wheel);
    EXPECT_FLOAT_EQ(m_pView->TargetPosition(false), 9.0f);
}

TEST_F(HistoryViewTest, FrameIntervalChosenAtEachShow)
{
    m_Folder.Add(1, {});
    struct SCase
    {
        double frameTime;
        float interval;
    };
    // S = 1.5 x the drawing time.
    for (const SCase &c : {SCase{10.6, 16.66f}, SCase{32.0, 50.0f}, SCase{46.67, 100.0f}, SCase{1.0, 16.66f}}) {
        SCOPED_TRACE(c.frameTime);
        m_dFrameTime = c.frameTime;
        m_pView->show();
        EXPECT_FLOAT_EQ(m_pView->FrameIntervalMs(), c.interval);
        const QList<QTimer *> timers = m_pView->findChildren<QTimer *>();
        ASSERT_EQ(timers.size(), 1);
        EXPECT_EQ(timers.first()->interval(), int(c.interval));
        EXPECT_TRUE(timers.first()->isActive());
        EXPECT_FLOAT_EQ(m_pView->PictureLabel()->m_fCalcTime, float(c.frameTime));
        // Closing destroys the timer: nothing is drawn while hidden.
        m_pView->exitClicked();
        EXPECT_FALSE(m_pView->isVisible());
        EXPECT_TRUE(m_pView->findChildren<QTimer *>().isEmpty());
    }
}

TEST_F(HistoryViewTest, HoveredEntryIsDrawnFullAndFadesItsTextIn)
{
    CHistoryFolder::SEntry e;
    m_Folder.Add(1, e);
    m_Folder.Add(2, e);
    e.images = 3;
    const QString newest = m_Folder.Add(3, e);
    ShowAndSettle();
    ASSERT_NEAR(m_pView->CurrentPosition(false), 2.0f, 1e-4f);

    // The newest entry in the middle: E = 1, a = (4/3 / 1.5)^0.25, s = 720 /
    // 3000 x 2.59 x a, so 273 x 182 becomes 164 x 109, its bottom line at
    // 0.65 H = 234 and its top-left corner at (278, 125).
    const QPoint corner(279, 126);
    EXPECT_TRUE(m_pView->HoveredEntry().isEmpty());
    // Not hovered: 0.75 of the white corner over the background 23.
    EXPECT_NEAR(qRed(Pixel(corner.x(), corner.y())), 197, 2);

    Hover(QPoint(360, 229));
    m_pView->calcView();
    EXPECT_EQ(m_pView->HoveredEntry(), newest);
    EXPECT_EQ(Pixel(corner.x(), corner.y()), qRgb(255, 255, 255));
    // Its first image, the two others counted, shortened to the carousel.
    const QString name = CHistory::EntryFilePaths(newest).first() + QStringLiteral(" (+2)");
    EXPECT_EQ(m_pView->ShownName(), OrvHistoryView::ShortenedName(name, kW));
    EXPECT_EQ(m_pView->Fade(), 0.0f);
    // 10 ms drawings: 0.05 a frame, to full after twenty.
    m_pView->calcView();
    EXPECT_FLOAT_EQ(m_pView->Fade(), 0.05f);
    Frames(25);
    EXPECT_EQ(m_pView->Fade(), 1.0f);
    // The name line at 0.08 H is drawn.
    EXPECT_GT(BrightPixels(m_pView->LastFrame(), QRect(0, int(0.08f * kH), kW, int(0.05f * kH)), 200), 20);

    // Onto the background: the text goes at once.
    Hover(QPoint(5, 5));
    m_pView->calcView();
    EXPECT_TRUE(m_pView->HoveredEntry().isEmpty());
    EXPECT_TRUE(m_pView->ShownName().isEmpty());
    EXPECT_EQ(m_pView->Fade(), 0.0f);
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), QRect(0, int(0.08f * kH), kW, int(0.05f * kH)), 200), 0);
}

TEST_F(HistoryViewTest, ReflectionStartsFortyPixelsBelowTheMiddleEntry)
{
    m_Folder.Add(1, {});
    ShowAndSettle();
    const QImage frame = m_pView->LastFrame();
    // A column inside the thumbnail (278 .. 441): grey background down to
    // row 273, the faint coloured reflection from row 274 for 54 rows, then
    // background again.
    const auto grey = [&frame](int y) {
        const QRgb p = frame.pixel(300, y);
        return qRed(p) == qBlue(p) && qGreen(p) == qBlue(p);
    };
    for (int y = 234; y < 274; ++y)
        EXPECT_TRUE(grey(y)) << y;
    for (int y = 274; y < 274 + 54; ++y)
        EXPECT_FALSE(grey(y)) << y;
    EXPECT_TRUE(grey(274 + 54));
    // The background: level 23 above the middle, brighter towards the bottom.
    EXPECT_EQ(frame.pixel(5, 5), qRgb(23, 23, 23));
    EXPECT_EQ(frame.pixel(5, 180 + 90), qRgb(23 + 52, 23 + 52, 23 + 52));
}

TEST_F(HistoryViewTest, PositionDotRunsAlongTheBar)
{
    const int barY = int(0.98f * kH);
    // One entry: no dot.
    m_Folder.Add(1, {});
    ShowAndSettle();
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), QRect(0, barY - 3, kW, 2), 200), 0);
    m_pView->exitClicked();

    for (int n = 2; n <= 5; ++n)
        m_Folder.Add(n, {});
    m_pView->ResetPosition(false);
    ShowAndSettle();
    // The newest entry: the dot's left edge at W - 10.
    EXPECT_GT(BrightPixels(m_pView->LastFrame(), QRect(kW - 10, barY - 3, 7, 5), 200), 6);
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), QRect(0, barY - 3, kW - 12, 2), 200), 0);
    // The oldest: at x = 1.
    m_pView->toStart();
    Frames(400);
    EXPECT_GT(BrightPixels(m_pView->LastFrame(), QRect(1, barY - 3, 7, 5), 200), 6);
    EXPECT_EQ(BrightPixels(m_pView->LastFrame(), QRect(9, barY - 3, kW - 9, 2), 200), 0);
}

TEST_F(HistoryViewTest, ResetPositionStartsThatListAtItsNewestEntry)
{
    for (int n = 1; n <= 4; ++n)
        m_Folder.Add(n, {});
    CHistoryFolder::SEntry project;
    project.project = true;
    m_Folder.Add(5, project);
    m_Folder.Add(6, project);
    ShowAndSettle();
    m_pView->toStart();
    m_pView->projectButtonClicked();
    m_pView->toStart();
    Frames(400);
    m_pView->exitClicked();

    // A new image entry while hidden: the image list opens at its newest.
    m_Folder.Add(7, {});
    m_pView->ResetPosition(false);
    m_pView->show();
    EXPECT_EQ(m_pView->TargetPosition(false), 4.0f);
    EXPECT_EQ(m_pView->TargetPosition(true), 0.0f);
    // Shown again with the last list chosen.
    EXPECT_TRUE(m_pView->ProjectButton()->isChecked());
}

TEST_F(HistoryViewTest, ThumbnailCacheOf500Slots)
{
    OrvHistoryView &view = *m_pView;
    const QString real = CHistory(m_Folder.Folder()).ThumbnailPath(1);
    m_Folder.Add(1, {});
    EXPECT_EQ(view.AddImageToCache(real), 0);
    EXPECT_EQ(view.CacheImage(0).size(), QSize(273, 182));
    // A path asked again takes its slot, without reading the file again.
    ASSERT_TRUE(QFile::remove(real));
    EXPECT_EQ(view.AddImageToCache(real), 0);
    EXPECT_FALSE(view.CacheImage(0).isNull());

    // Missing files take slots too, with no picture.
    const auto missing = [this](int k) { return m_Folder.Folder() + QStringLiteral("missing_%1.png").arg(k); };
    for (int k = 1; k < OrvHistoryView::kCacheSlots; ++k)
        ASSERT_EQ(view.AddImageToCache(missing(k)), k);
    EXPECT_TRUE(view.CacheImage(499).isNull());
    EXPECT_EQ(view.CachePath(499), missing(499));
    EXPECT_EQ(view.NextCacheSlot(), 0);
    EXPECT_EQ(view.GetImageCacheIndex(missing(250)), 250);
    EXPECT_EQ(view.GetImageCacheIndex(missing(9999)), -1);

    // The 501st distinct picture replaces slot 0, the next slot 1.
    EXPECT_EQ(view.AddImageToCache(missing(500)), 0);
    EXPECT_EQ(view.CachePath(0), missing(500));
    EXPECT_TRUE(view.CacheImage(0).isNull());
    EXPECT_EQ(view.NextCacheSlot(), 1);
    EXPECT_EQ(view.AddImageToCache(missing(501)), 1);
    EXPECT_EQ(view.AddImageToCache(missing(250)), 250);
    EXPECT_EQ(view.NextCacheSlot(), 2);

    view.ClearImageCache();
    EXPECT_EQ(view.NextCacheSlot(), 0);
    EXPECT_EQ(view.GetImageCacheIndex(missing(500)), -1);
    EXPECT_TRUE(view.CachePath(0).isEmpty());
}

TEST_F(HistoryViewTest, DoubleClickOpensTheHoveredEntry)
{
    m_Folder.Add(1, {});
    const QString newest = m_Folder.Add(2, {});
    ShowAndSettle();
    // Nothing hovered: the view stays.
    m_pView->doubleClick();
    EXPECT_TRUE(m_pView->isVisible());
    EXPECT_TRUE(m_pView->ChosenEntry().isEmpty());

    m_pView->AutomaticButton()->setChecked(true);
    m_pView->toEnd();
    Hover(QPoint(360, 229));
    // The swing moves the target; keep it on the newest for this frame.
    m_pView->AutomaticButton()->setChecked(false);
    m_pView->calcView();
    ASSERT_EQ(m_pView->HoveredEntry(), newest);
    m_pView->AutomaticButton()->setChecked(true);
    Mouse(QEvent::MouseButtonDblClick, QPoint(360, 229), Qt::LeftButton);
    EXPECT_FALSE(m_pView->isVisible());
    EXPECT_EQ(m_pView->ChosenEntry(), newest);
    EXPECT_FALSE(m_pView->AutomaticButton()->isChecked());
    EXPECT_EQ(m_pView->result(), int(QDialog::Rejected));

    // The next show forgets the choice.
    m_pView->show();
    EXPECT_TRUE(m_pView->ChosenEntry().isEmpty());
}

TEST_F(HistoryViewTest, ClearingAsksWhenSafetyPromptsAreOn)
{
    m_Folder.Add(1, {});
    int cleared = 0;
    m_pView->m_fnHistoryClearAll = [&cleared] { ++cleared; };
    bool prompts = true;
    m_pView->m_fnSafetyPromptsWanted = [&prompts] { return prompts; };
    ShowAndSettle();
    EXPECT_NE(m_pView->GetImageCacheIndex(CHistory(m_Folder.Folder()).ThumbnailPath(1)), -1);

    // The real question box: "Nein" keeps everything, "Ja" clears.
    for (const char *answer : {"Nein", "Ja"}) {
        QString title;
        const TestMessageBoxes::CMessageBoxAnswerer answerer(
            [&title, answer](QMessageBox *box) {
                title = box->windowTitle();
                TestMessageBoxes::ClickButton(box, QLatin1String(answer));
            },
            TestMessageBoxes::CMessageBoxAnswerer::eFirst);
        m_pView->ClearButton()->click();
        EXPECT_EQ(title, QStringLiteral("History löschen?"));
        EXPECT_EQ(answerer.Texts().value(0), QStringLiteral("Wollen Sie alle History Einträge endgültig löschen?"));
        if (QLatin1String(answer) == QLatin1String("Nein")) {
            EXPECT_EQ(cleared, 0);
            EXPECT_TRUE(m_pView->isVisible());
        }
    }
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(m_pView->isVisible());
    EXPECT_EQ(m_pView->GetImageCacheIndex(CHistory(m_Folder.Folder()).ThumbnailPath(1)), -1);

    // Without the prompts it clears at once.
    prompts = false;
    m_pView->show();
    m_pView->ClearButton()->click();
    EXPECT_EQ(cleared, 2);
    EXPECT_FALSE(m_pView->isVisible());
}

TEST_F(HistoryViewTest, ShortcutsOfTheHistoryViewer)
{
    m_pView->CreateShortcuts(nullptr);
    EXPECT_TRUE(m_pView->findChildren<QShortcut *>().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shortcuts.ini"));
    const QString category = QStringLiteral("HistoryViewer");
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(
        path, {{category, QStringLiteral("previousPage"), QStringLiteral("PgUp")},
               {category, QStringLiteral("nextPage"), QStringLiteral("PgDown")},
               {category, QStringLiteral("toStart"), QStringLiteral("Home")},
               {category, QStringLiteral("toEnd"), QStringLiteral("End")},
               {category, QStringLiteral("toPrev"), QStringLiteral("Qt::Key_Left")},
               {category, QStringLiteral("toNext"), QStringLiteral("Qt::Key_Right")}}));
    CShortcutHelper helper(path);
    m_pView->CreateShortcuts(&helper);
    EXPECT_EQ(helper.GetCategory(), category);
    const QList<QShortcut *> shortcuts = m_pView->findChildren<QShortcut *>();
    ASSERT_EQ(shortcuts.size(), 6);

    for (int n = 1; n <= 10; ++n)
        m_Folder.Add(n, {});
    m_pView->show();
    struct SKey
    {
        QKeySequence key;
        float target;
    };
    // From the newest (9): start, two on, a page on, a page back, one back,
    // the end.
    const SKey keys[] = {{QKeySequence(Qt::Key_Home), 0.0f},  {QKeySequence(Qt::Key_Right), 1.0f},
                         {QKeySequence(Qt::Key_Right), 2.0f}, {QKeySequence(Qt::Key_PageDown), 5.0f},
                         {QKeySequence(Qt::Key_PageUp), 2.0f}, {QKeySequence(Qt::Key_Left), 1.0f},
                         {QKeySequence(Qt::Key_End), 9.0f}};
    for (const SKey &k : keys) {
        QShortcut *shortcut = nullptr;
        for (QShortcut *s : shortcuts) {
            if (s->key() == k.key)
                shortcut = s;
        }
        ASSERT_NE(shortcut, nullptr) << k.key.toString().toStdString();
        emit shortcut->activated();
        EXPECT_EQ(m_pView->TargetPosition(false), k.target) << k.key.toString().toStdString();
    }
}

// Entries a damaged or foreign folder holds: no thumbnail, a thumbnail that is
// no picture, no day, sizes whose product overflows an int, no camera, a
// camera text with "unknown", no image at all. Every one is drawn or skipped
// without harm, hovered or not.
TEST_F(HistoryViewTest, EntriesWithoutThumbnailOrDay)
{
    CHistoryFolder::SEntry noThumbnail;
    noThumbnail.thumbnail = false;
    noThumbnail.daysAgo = -1;
    m_Folder.Add(1, noThumbnail);
    CHistoryFolder::SEntry huge;
    huge.size = QStringLiteral("Width=2147483647\nHeight=2147483647\n");
    huge.camera = QStringLiteral("Camera unknown");
    m_Folder.Add(2, huge);
    CHistoryFolder::SEntry textThumbnail;
    textThumbnail.thumbnail = false;
    m_Folder.Add(3, textThumbnail);
    ASSERT_TRUE(WriteBytes(CHistory(m_Folder.Folder()).ThumbnailPath(3), "\x89PNG\r\n\x1a\n"));
    CHistoryFolder::SEntry noImages;
    noImages.images = 0;
    noImages.camera.clear();
    noImages.size.clear();
    m_Folder.Add(4, noImages);
    const QString withoutThumbnail = m_Folder.Add(5, noThumbnail);

    ShowAndSettle();
    ASSERT_EQ(m_pView->FilteredImages().size(), 5);
    // The newest has no thumbnail: nothing in the middle to hover.
    Hover(QPoint(360, 229));
    Frames(3);
    EXPECT_TRUE(m_pView->HoveredEntry().isEmpty());
    // Every entry in turn in the middle, the pointer on it.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        m_pView->toStart();
        for (int k = 0; k < index; ++k)
            m_pView->toNext();
        Frames(300);
        const QString entry = m_pView->FilteredImages().at(index);
        const bool drawable = !CHistory::LoadThumbnail(CHistory::ThumbnailPathOf(entry)).isNull();
        EXPECT_EQ(m_pView->HoveredEntry() == entry, drawable);
    }
    EXPECT_EQ(m_pView->FilteredImages().last(), withoutThumbnail);
    // The entry without a day passes "heute".
    m_pView->DaysBackComboBox()->setCurrentIndex(0);
    EXPECT_TRUE(m_pView->FilteredImages().contains(withoutThumbnail));
}

// The frame is drawn in the engine's scratch buffer, which the next engine
// operation reuses: the shown picture must not change with it.
TEST_F(HistoryViewTest, ShownFrameOutlivesTheScratchBuffer)
{
    m_Folder.Add(1, {});
    ShowAndSettle();
    const QImage shown = m_pView->LastFrame();
    void *scratch = MP_UpdateBuffer(size_t(kW) * kH * 4);
    ASSERT_NE(scratch, nullptr);
    std::memset(scratch, 0x7F, size_t(kW) * kH * 4);
    EXPECT_EQ(m_pView->LastFrame(), shown);
    EXPECT_EQ(shown.pixel(5, 5), qRgb(23, 23, 23));
}

// Reading the lists lets events through (the progress window); a close that
// arrives then must still end the modal run instead of leaving it waiting.
TEST_F(HistoryViewTest, ClosedWhileItsListsAreReadEndsTheModalRun)
{
    m_Folder.Add(1, {});
    m_pView->m_fnCreateHistoryLists = [this](QStringList *projects, QStringList *images) {
        m_Folder.Lists(projects, images);
        m_pView->CloseControlled();
    };
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // A hidden dialog ends its run only by being shown and closed.
        hung = true;
        m_pView->m_fnCreateHistoryLists = {};
        m_pView->QDialog::setVisible(true);
        m_pView->QDialog::done(QDialog::Rejected);
    });
    watchdog.start(3000);
    EXPECT_EQ(m_pView->exec(), int(QDialog::Rejected));
    EXPECT_FALSE(hung);
    EXPECT_FALSE(m_pView->isVisible());
    EXPECT_TRUE(m_pView->findChildren<QTimer *>().isEmpty());
}

} // namespace
