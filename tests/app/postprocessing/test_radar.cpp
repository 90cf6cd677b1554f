// The magnifier: where it looks, its lock and layouts, its empty picture and
// its open state in "collapsibles.ini".

#include "app/frame/orvcollapsible.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTranslator>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QToolBar>

namespace
{
// Drives the dock's magnifier against a fake host holding two synthetic pictures, next to a real
// image preview. The tests hand relative mouse positions to UpdateRadarLabel, toggle the lock
// through OnRadarLock and read the outcome back with Picture, Position and Last. Position is the
// place being shown and Last the latest input; the two part while the magnifier is locked or when
// the input lies outside the picture.
class RadarTest : public PPDockTest
{
protected:
    void SetUp() override
    {
        PPDockTest::SetUp();
        m_pToolBar = std::make_unique<QToolBar>();
        // The preview gets a raw pointer to the tool bar, so the bar is made first; member order
        // also destroys it after the preview.
        m_pPreview = std::make_unique<OrvImagePreview>(nullptr, m_pToolBar.get());
        // Before and after differ: a ramp to the right and one downward.
        FillPicture(m_host.hdr, 600, 400, [](int x, int) { return x * 100; });
        // Both ramps fit 16 bits: the first peaks at 599 * 100 = 59900, the second falls to 65535
        // - 399 * 150 = 5685, so the cast in FillPicture never wraps here.
        FillPicture(m_host.postProcessed, 600, 400, [](int, int y) { return 65535 - y * 150; });
    }
    void TearDown() override
    {
        // The size mode is set through a free function and outlives the fixture, so a mode such as
        // 4 would otherwise carry over into later tests.
        MP_UI_SetImageSizeMode(m_iSizeMode);
        m_pPreview.reset();
        PPDockTest::TearDown();
    }

    // Writes three interleaved channels per pixel, row by row, with the same value in each, so the
    // picture is grey. Pixel (2, 1) of a 600 wide picture starts at element (600 + 2) * 3 = 1806.
    template <typename F>
    static void FillPicture(CFakeDockHost::SBuffer &buffer, int width, int height, F value)
    {
        buffer.width = width;
        buffer.height = height;
        buffer.data.resize(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    buffer.data[(size_t(y) * width + x) * 3 + c] = static_cast<unsigned short>(value(x, y));
    }

    // Shown and with the mouse over the preview's picture: the lock key acts.
    void ReadyForLock()
    {
        dock().show();
        m_pPreview->PreviewLabel()->m_bMouseInside = true;
    }

    QImage Picture() const { return m_dock->m_pRadarLabel->pixmap().toImage(); }
    QPointF Position() const { return {m_dock->m_fRadarActualX, m_dock->m_fRadarActualY}; }
    QPointF Last() const { return {m_dock->m_fRadarLastX, m_dock->m_fRadarLastY}; }

    CFakeDockHost m_host;
    std::unique_ptr<QToolBar> m_pToolBar;
    std::unique_ptr<OrvImagePreview> m_pPreview;
    // Read while the fixture is constructed, before any test body changes the mode, so TearDown
    // has the value to put back.
    int m_iSizeMode = MP_UI_GetImageSizeMode();
};

TEST_F(RadarTest, BuiltCentredUnlockedInSplitLayout)
{
    ASSERT_NE(dock().m_pRadarCollapsible, nullptr);
    ASSERT_NE(dock().m_pRadarLabel, nullptr);
    EXPECT_EQ(dock().m_pRadarLabel->size(), QSize(262, 196));
    EXPECT_TRUE(dock().m_pRadarCollapsible->isAncestorOf(dock().m_pRadarLabel));
    EXPECT_EQ(dock().m_pRadarCollapsible->TitleLabel()->text(), QStringLiteral("Lupe"));
    EXPECT_EQ(dock().m_iRadarMode, 0);
    EXPECT_FALSE(dock().m_bRadarLocked);
    EXPECT_EQ(Position(), QPointF(0.5, 0.5));
    EXPECT_EQ(Last(), QPointF(0.5, 0.5));

    // The lock key is named in the translated text.
    dock().UpdateRadarTooltip(QStringLiteral("M"));
    // Without a translation the text is its bare id, which has no place for the key; "M" can only
    // appear once the English file is installed.
    EXPECT_EQ(dock().m_pRadarCollapsible->toolTip(), QStringLiteral("<H3><p>tooltip Radar groupBox</p></H3><p></p>"));
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral("tonvarra_en"), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR)));
    QCoreApplication::installTranslator(&translator);
    dock().UpdateRadarTooltip(QStringLiteral("M"));
    QCoreApplication::removeTranslator(&translator);
    const QString tip = dock().m_pRadarCollapsible->toolTip();
    EXPECT_TRUE(tip.startsWith(QLatin1String("<H3><p>"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QLatin1String(" M holds the magnifier in place"))) << tip.toStdString();
}

// The mouse's relative position is taken as it is, clamped to the picture,
// whatever the image-size factor; negative values and y = 0 only redraw.
TEST_F(RadarTest, PositionIsTheRelativeMouseClamped)
{
    struct SCase
    {
        int sizeMode;
        float x, y;
        QPointF expected;
    };
    // The fifth and sixth cases expect the centre because the reset before each case puts it there
    // and the input does not move it. The last one shows that x = 0 is a valid place, unlike y =
    // 0.
    const SCase cases[] = {
        {1, 0.75f, 0.8f, {0.75, 0.8}},
        {2, 0.75f, 0.8f, {0.75, 0.8}}, // a halved image: not pinned to the edge
        {4, 0.3f, 0.6f, {0.3, 0.6}},
        {1, 1.4f, 1.2f, {1.0, 1.0}},
        {1, -1.0f, -1.0f, {0.5, 0.5}},
        {1, 0.3f, 0.0f, {0.5, 0.5}},
        {1, 0.0f, 0.2f, {0.0, 0.2}},
    };
    for (const SCase &c : cases) {
        dock().ResetRadarLabel();
        MP_UI_SetImageSizeMode(c.sizeMode);
        dock().UpdateRadarLabel(c.x, c.y);
        EXPECT_NEAR(Position().x(), c.expected.x(), 1e-6) << c.sizeMode << " " << c.x << "," << c.y;
        EXPECT_NEAR(Position().y(), c.expected.y(), 1e-6) << c.sizeMode << " " << c.x << "," << c.y;
        // The input is kept raw even when the place is clamped or left alone: 1.4 and 1.2 give the
        // place (1, 1) but are remembered as 1.4 and 1.2.
        EXPECT_EQ(Last(), QPointF(c.x, c.y));
    }
}

TEST_F(RadarTest, LockHoldsThePlaceAndUnlockFollowsTheMouseAtOnce)
{
    ReadyForLock();
    dock().UpdateRadarLabel(0.2f, 0.3f);
    dock().OnRadarLock();
    ASSERT_TRUE(dock().m_bRadarLocked);
    const QImage locked = Picture();

    dock().UpdateRadarLabel(0.7f, 0.6f);
    // A tolerance is needed because 0.2f widened to double is not exactly 0.2. Last is compared
    // with the same float values and needs none.
    EXPECT_NEAR(Position().x(), 0.2, 1e-6);
    EXPECT_NEAR(Position().y(), 0.3, 1e-6);
    EXPECT_EQ(Last(), QPointF(0.7f, 0.6f));
    EXPECT_EQ(Picture(), locked);

    // No mouse update comes between the unlock and the checks, so the new place must come from the
    // position remembered during the lock.
    dock().OnRadarLock();
    EXPECT_FALSE(dock().m_bRadarLocked);
    EXPECT_NEAR(Position().x(), 0.7, 1e-6);
    EXPECT_NEAR(Position().y(), 0.6, 1e-6);
    // The dashed frame goes with the lock.
    dock().UpdateRadarLabel(0.2f, 0.3f);
    // The place is the one that was locked, so a difference in the picture cannot come from the
    // position.
    EXPECT_NE(Picture(), locked);
}

TEST_F(RadarTest, LockKeyActsOnlyOverThePictureWithTheDockShown)
{
    struct SCase
    {
        bool shown;
        bool inside;
        bool locks;
    };
    const SCase cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const SCase &c : cases) {
        // OnRadarLock toggles, so a lock left over from the first case would turn the next call
        // into an unlock; the reset starts each case unlocked.
        dock().ResetRadarLabel();
        dock().setVisible(c.shown);
        m_pPreview->PreviewLabel()->m_bMouseInside = c.inside;
        dock().OnRadarLock();
        EXPECT_EQ(dock().m_bRadarLocked, c.locks) << c.shown << c.inside;
    }
    // Without a preview the key never acts.
    m_pPreview.reset();
    dock().ResetRadarLabel();
    // The last case left the dock hidden. It is shown again so that the missing preview is the
    // only thing that can stop the lock.
    dock().show();
    dock().OnRadarLock();
    EXPECT_FALSE(dock().m_bRadarLocked);
}

TEST_F(RadarTest, ClickSwitchesTheLayoutInPlace)
{
    ReadyForLock();
    dock().UpdateRadarLabel(0.4f, 0.4f);
    const QImage split = Picture();

    QTest::mouseClick(dock().m_pRadarLabel, Qt::LeftButton);
    EXPECT_EQ(dock().m_iRadarMode, 1);
    EXPECT_NE(Picture(), split);
    EXPECT_NEAR(Position().x(), 0.4, 1e-6);
    // Negative coordinates redraw without moving, so a later unlock, which goes to the remembered
    // position, stays at 0.4 instead of jumping.
    EXPECT_EQ(Last(), QPointF(-1, -1));

    // A lock toggle after the click keeps the place.
    dock().OnRadarLock();
    EXPECT_TRUE(dock().m_bRadarLocked);
    EXPECT_NEAR(Position().x(), 0.4, 1e-6);
    EXPECT_NEAR(Position().y(), 0.4, 1e-6);

    dock().OnRadarLock();
    QTest::mouseClick(dock().m_pRadarLabel, Qt::LeftButton);
    EXPECT_EQ(dock().m_iRadarMode, 0);
    // Equal pictures need the same layout, the same place and no lock frame, so this one check
    // covers the whole round trip.
    EXPECT_EQ(Picture(), split);
}

TEST_F(RadarTest, WithoutBothPicturesTheLabelKeepsItsPicture)
{
    dock().ClearRadarLabel();
    const QImage empty = Picture();
    ASSERT_EQ(empty.size(), QSize(262, 196));

    struct SCase
    {
        bool before;
        bool after;
    };
    for (const SCase c : {SCase{false, true}, SCase{true, false}, SCase{false, false}}) {
        CFakeDockHost::SBuffer hdr = m_host.hdr;
        CFakeDockHost::SBuffer pp = m_host.postProcessed;
        // Only the data is emptied; width and height stay at 600 and 400, so the dock cannot
        // detect the missing picture by its dimensions.
        if (!c.before)
            m_host.hdr.data.clear();
        if (!c.after)
            m_host.postProcessed.data.clear();
        dock().UpdateRadarLabel(0.3f, 0.3f);
        EXPECT_EQ(Picture(), empty) << c.before << c.after;
        m_host.hdr = hdr;
        m_host.postProcessed = pp;
    }
    // The same call with both buffers back must draw, which shows that the empty results above
    // came from the missing data and not from the position.
    dock().UpdateRadarLabel(0.3f, 0.3f);
    EXPECT_NE(Picture(), empty);

    // A new project: centred, unlocked, split, and the empty picture again.
    ReadyForLock();
    dock().OnRadarLock();
    QTest::mouseClick(dock().m_pRadarLabel, Qt::LeftButton);
    dock().ResetRadarLabel();
    dock().ClearRadarLabel();
    EXPECT_FALSE(dock().m_bRadarLocked);
    EXPECT_EQ(dock().m_iRadarMode, 0);
    EXPECT_EQ(Position(), QPointF(0.5, 0.5));
    EXPECT_EQ(Picture(), empty);
}

TEST_F(RadarTest, OpenStateRoundTripsThroughCollapsiblesIni)
{
    QTemporaryDir folder;
    const QString user = folder.path() + QLatin1Char('/');
    const QString path = user + QStringLiteral("collapsibles.ini");
    dock().SetInitialUserPath(user);
    const bool built = dock().m_pRadarCollapsible->IsOpened();

    // No file: as built, and nothing else changes.
    dock().CollapsiblesFromSettings();
    EXPECT_EQ(dock().m_pRadarCollapsible->IsOpened(), built);

    // Starting with the opposite of the built state makes the first pass a real change; the second
    // pass covers the other value.
    for (const bool open : {!built, built}) {
        dock().m_pRadarCollapsible->Collapse(open);
        dock().CollapsiblesToSettings();
        CIniFile ini;
        ASSERT_TRUE(ini.Read(path));
        EXPECT_EQ(ini.Value(QStringLiteral("PostProcessingDock/Radar")).toBool(), open);

        // The live state is flipped after saving, so loading has to change it back; a load that
        // did nothing would fail the next check.
        dock().m_pRadarCollapsible->Collapse(!open);
        dock().CollapsiblesFromSettings();
        EXPECT_EQ(dock().m_pRadarCollapsible->IsOpened(), open);
    }

    // Keys of others in the file survive the write.
    CIniFile ini;
    ASSERT_TRUE(ini.Read(path));
    ini.SetValue(QStringLiteral("Other/Key"), 7);
    ASSERT_TRUE(ini.Write(path));
    dock().CollapsiblesToSettings();
    ASSERT_TRUE(ini.Read(path));
    EXPECT_EQ(ini.Value(QStringLiteral("Other/Key")).toInt(), 7);
}

} // namespace
