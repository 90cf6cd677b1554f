/*
 * Exercises OrvPresetsDockWidget against preset files on disk: the order in which tiles are found,
 * the category buttons, the grid layout and the step-by-step rendering of previews. Each test
 * writes its preset files before it calls MakeDock, because the expectations are about the tiles
 * built from those files. Preview steps are triggered by calling the timer's slot directly, and
 * their outcome is read from the tiles' m_bPreviewReady flags, so the results do not hang on real
 * time passing. Some tests also change state outside the dock, namely g_pExposureSeries, the
 * add-on preset source and the reference count of OrvPresetTimerStopHelper.
 */
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using presetsdockfixture::PresetsDockTest;
using presetsdockfixture::WritePreset;

namespace
{
// Keeps the tile order, so comparing the list checks the order of discovery as well as the set of
// files. The folder is dropped, which leaves the result independent of where the presets lie.
QStringList FileNames(const OrvPresetsDockWidget &dock)
{
    QStringList names;
    for (const OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes)
        names << QFileInfo(tile->m_pPostProcessing->m_strSettingsPath).fileName();
    return names;
}

// The numbers are positions in m_PresetGroupBoxes, not positions among the filtered tiles. Being a
// set, the result shows which tiles are rendered but not in what order.
std::set<int> ReadyTiles(const OrvPresetsDockWidget &dock)
{
    std::set<int> ready;
    for (int k = 0; k < dock.m_PresetGroupBoxes.size(); ++k)
        if (dock.m_PresetGroupBoxes.at(k)->m_bPreviewReady)
            ready.insert(k);
    return ready;
}

// Looks the slot up by name and runs it to its end before returning, so callers can check the
// outcome at once. The ASSERT leaves only this helper: a failed call is recorded as a failure, but
// the calling test goes on.
void Tick(OrvPresetsDockWidget &dock)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&dock, "createOnePreview", Qt::DirectConnection));
}

// Makes an empty series the open document while it lives.
class OpenSeries
{
public:
    // The old pointer is saved before the body overwrites the global, and m_Series is already
    // built when its address is published. The destructor puts the pointer back while m_Series
    // still exists, so the global does not point to a dead series afterwards.
    OpenSeries() : m_pSaved(g_pExposureSeries) { g_pExposureSeries = &m_Series; }
    ~OpenSeries() { g_pExposureSeries = m_pSaved; }

private:
    CExposureSeries m_Series{false};
    CExposureSeries *m_pSaved;
};
} // namespace

// The groups come in the order installation, add-on, user. Within a group names compare by
// character code, so "B" (66) comes before "a" (97). The user files are written in reverse, so
// creation order would give a different list.
TEST_F(PresetsDockTest, FindsSystemThenAddonThenUserPresetsInPlainNameOrder)
{
    System(QStringLiteral("acutixpp_v3_a.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_B.ini"), QStringLiteral("natural"));
    // Has the v2 prefix and is absent from the expected list, so an installation preset must match
    // more than the common start of the name.
    System(QStringLiteral("acutixpp_v2_old.ini"), QStringLiteral("natural"));
    User(QStringLiteral("acutixpp_vu_000002.ini"), 20);
    User(QStringLiteral("acutixpp_vu_000001.ini"), 10);
    ASSERT_TRUE(QDir().mkpath(AddonFolder()));
    WritePreset(AddonFolder() + QStringLiteral("sky_va_1.ini"), QStringLiteral("surreal"), QStringLiteral("Sky"), 5);
    WritePreset(AddonFolder() + QStringLiteral("sea_va_1.ini"), QStringLiteral("surreal"), QStringLiteral("Sea"), 6);
    // The first callback tells which add-on numbers are available, the second gives the file name
    // prefix for a number. Number 5 is available but gets no prefix; sea_va_1.ini is not expected
    // below, so such a number must not pull in files.
    OrvPresetsDockWidget::SetAddonPresetSource(
        {[](int i) { return i == 3 || i == 5; },
         [](int i) { return i == 3 ? QStringLiteral("sky_va_") : QString(); }, UserFolder()});

    OrvPresetsDockWidget &dock = MakeDock();

    EXPECT_EQ(FileNames(dock), (QStringList{QStringLiteral("acutixpp_v3_B.ini"), QStringLiteral("acutixpp_v3_a.ini"),
                                            QStringLiteral("sky_va_1.ini"), QStringLiteral("acutixpp_vu_000001.ini"),
                                            QStringLiteral("acutixpp_vu_000002.ini")}));
    // Follows the tile order above: the two installation presets are read-only, the add-on preset
    // and both user presets can be edited.
    const bool editable[] = {false, false, true, true, true};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(dock.GetPresetGroupBox(k)->m_bEditable, editable[k]) << k;
    // An index one past the last tile yields null, so callers can probe without checking the count
    // first.
    EXPECT_EQ(dock.GetPresetGroupBox(5), nullptr);
    EXPECT_EQ(g_pOrvPresetsDockWidget, &dock);
    EXPECT_EQ(m_iFatalCalls, 0);
    // Building the dock alone neither renders a preview nor starts the timer.
    EXPECT_EQ(dock.PreviewsRunning(), 0);
    EXPECT_FALSE(dock.PreviewTimer().isActive());
}

// A user preset on its own is not enough: without an installation preset the dock reports the
// error once and builds no tile, not even for the user file that is there.
TEST_F(PresetsDockTest, WithoutSystemPresetsReportsTheFatalErrorAndStaysEmpty)
{
    User(QStringLiteral("acutixpp_vu_000001.ini"), 10);

    OrvPresetsDockWidget &dock = MakeDock();

    EXPECT_EQ(m_iFatalCalls, 1);
    EXPECT_EQ(m_FatalTitle, QStringLiteral("Critical error"));
    EXPECT_EQ(m_FatalText, QStringLiteral("No post-processing presets found! Please reinstall..."));
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 0);

    // Every operation copes with the empty dock.
    dock.EnableFilterButtons();
    dock.ReLayout();
    dock.SelectFirstVisiblePreset();
    dock.ScrollToActivePreset();
    dock.CreateAllPreviews(true);
    dock.ClearAllPreviews();
    dock.ResetAllPresets();
    dock.FilterButton(3)->click();
    EXPECT_EQ(dock.GetSelectedPresetGroupBox(), nullptr);
    // With nothing to count, the button shows the bare name without the ": n" suffix.
    EXPECT_EQ(dock.FilterButton(0)->text(), QStringLiteral("Alle"));
    {
        // With a series open and the dock visible, neither condition ends the tick early, so it
        // has to cope with the empty tile list itself.
        OpenSeries series;
        dock.show();
        Tick(dock);
    }
    EXPECT_EQ(dock.PreviewsRunning(), 0);
}

// A button's count covers loadable presets whose category equals its key, and a button without
// such a preset is disabled and shows no number.
TEST_F(PresetsDockTest, ButtonsCountLoadablePresetsAndDisableEmptyCategories)
{
    const struct
    {
        const char *category;
        bool loadable;
    } presets[] = {{"natural", true},   {"natural", true},   {"natural", true},   {"Natural", true},
                   {"portrait", true},  {"portrait", true},  {"landscape", true}, {"landscape", true},
                   {"surreal", false},  {"artistic", false}};
    // The numbers are padded to two digits, 00 to 09, so name order equals array order and tile k
    // belongs to presets[k].
    for (int k = 0; k < 10; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k, 2, 10, QLatin1Char('0')),
               QString::fromLatin1(presets[k].category), k + 1, presets[k].loadable);

    OrvPresetsDockWidget &dock = MakeDock();

    // Listed in button order. Eight of the ten presets are loadable, hence "Alle: 8". The three
    // "natural" ones count for button 2, while the capitalised "Natural" counts only under "Alle".
    // The surreal and artistic presets cannot be loaded, so their buttons look the same as that of
    // a category without presets.
    const struct
    {
        const char *text;
        bool enabled;
    } expected[] = {{"Alle: 8", true},        {"Benutzer", false},    {"Natürlich: 3", true},
                    {"Surreal", false},       {"Landschaft: 2", true}, {"Architektur", false},
                    {"Portrait: 2", true},    {"Künstlerisch", false}};
    for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i) {
        // The expected texts hold umlauts as UTF-8 bytes, so they have to be decoded as UTF-8
        // before the comparison.
        EXPECT_EQ(dock.FilterButton(i)->text(), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(dock.FilterButton(i)->isEnabled(), expected[i].enabled) << i;
    }
    EXPECT_TRUE(dock.FilterButton(0)->isChecked());
    EXPECT_EQ(dock.GetActiveCategoryName(), QStringLiteral("Alle"));

    // Under "Alle" every loadable preset is in the filter.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(dock.GetPresetGroupBox(k)->m_bInFilter, presets[k].loadable) << k;
}

// The comparison is case-sensitive: the preset with "Natural" belongs to no category button tried
// here and can be reached only through "Alle".
TEST_F(PresetsDockTest, CategoryKeysMatchExactly)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("Natural"));
    System(QStringLiteral("acutixpp_v3_2.ini"), QStringLiteral("portrait"));
    OrvPresetsDockWidget &dock = MakeDock();

    const struct
    {
        int button;
        std::vector<bool> inFilter;
    } cases[] = {{2, {true, false, false}}, {6, {false, false, true}}, {0, {true, true, true}}};
    // The clicks act on one dock in turn. "Alle" comes last and has to bring back the tiles that
    // the earlier filters dropped.
    for (const auto &c : cases) {
        dock.FilterButton(c.button)->click();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(dock.GetPresetGroupBox(k)->m_bInFilter, c.inFilter[k]) << c.button << " " << k;
    }
}

// A click moves the selection only if the selected tile has fallen out of the new filter. Then the
// first tile in the filter is selected and applied.
TEST_F(PresetsDockTest, ClickingACategoryChecksOnlyItAndSelectsItsFirstPreset)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("portrait"));
    System(QStringLiteral("acutixpp_v3_2.ini"), QStringLiteral("portrait"));
    OrvPresetsDockWidget &dock = MakeDock();
    std::vector<OrvPresetGroupBox *> applied;
    // The signal is overloaded, with a second form that also takes a bool, so its address is
    // ambiguous without qOverload. This connection counts only the two-argument form.
    QObject::connect(&dock, qOverload<CPostProcessing *, OrvPresetGroupBox *>(&OrvPresetsDockWidget::updatePostProcessing),
                     [&](CPostProcessing *, OrvPresetGroupBox *tile) { applied.push_back(tile); });

    const struct
    {
        int button;
        int selected;
        // A running total over all clicks so far, not the number caused by one click.
        size_t appliedCount;
    } clicks[] = {
        {6, 1, 1}, // selects the first portrait preset
        {6, 1, 1}, // the checked button again: stays checked, selection stays
        {2, 0, 2},
        {0, 0, 2}, // the selected preset is in the filter: no new selection
    };
    // The rows build on each other. Button 6 selects tile 1 (total 1) and changes nothing when
    // clicked again. Button 2 drops tile 1 and selects tile 0 (total 2). Button 0 still contains
    // tile 0, so the total stays at 2.
    for (const auto &c : clicks) {
        dock.FilterButton(c.button)->click();
        for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
            EXPECT_EQ(dock.FilterButton(i)->isChecked(), i == c.button) << c.button << " " << i;
        EXPECT_EQ(IndexOf(dock.GetSelectedPresetGroupBox()), c.selected) << c.button;
        EXPECT_EQ(applied.size(), c.appliedCount) << c.button;
        EXPECT_EQ(applied.back(), dock.GetPresetGroupBox(c.selected)) << c.button;
    }

    // Without automatic selection a click only filters.
    dock.m_bAutoSelect = false;
    dock.FilterButton(6)->click();
    // Tile 0 is "natural" and so outside the portrait filter, yet it stays selected and nothing
    // further is applied.
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_EQ(IndexOf(dock.GetSelectedPresetGroupBox()), 0);
}

// A floating dock places its tiles row by row in max(1, width / (tile width + 8)) columns, and
// ReLayout works that out anew from the current width.
TEST_F(PresetsDockTest, FloatingLayoutFillsAsManyColumnsAsFit)
{
    for (int k = 0; k < 5; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    ASSERT_TRUE(dock.isFloating());
    const int tileWidth = dock.GetPresetGroupBox(0)->width();

    for (const int wanted : {1, 2, 3}) {
        // Free of the docked width, as a floating dock is once shown.
        dock.setMinimumWidth(0);
        dock.setMaximumWidth(QWIDGETSIZE_MAX);
        // For two columns the width is 2 * (tileWidth + 8) + 4. The integer division gives 2 with
        // 4 pixels left over. For one column half a tile width is taken: the division gives 0,
        // which the lower bound raises to 1.
        dock.resize(wanted == 1 ? tileWidth / 2 : wanted * (tileWidth + 8) + 4, 600);
        dock.ReLayout();
        const int columns = std::max(1, dock.width() / (tileWidth + 8));
        if (wanted == 1) {
            // Makes sure the dock really became narrower than a column. If a minimum size held it
            // wider, the lower bound would not be tested.
            ASSERT_LT(dock.width(), tileWidth + 8);
        }
        ASSERT_EQ(columns, wanted);
        for (int k = 0; k < 5; ++k) {
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            const int index = dock.m_pGridLayout->indexOf(dock.GetPresetGroupBox(k));
            // indexOf gives -1 for a widget that is not in the layout, and there is no position to
            // ask for then.
            ASSERT_GE(index, 0) << k;
            dock.m_pGridLayout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // With three columns, for example, tile 4 belongs in row 4 / 3 = 1 and column 4 % 3 =
            // 1.
            EXPECT_EQ(row, k / columns) << wanted << " " << k;
            EXPECT_EQ(column, k % columns) << wanted << " " << k;
        }
        EXPECT_EQ(dock.m_pGridLayout->verticalSpacing(), 20);
    }
}

// The tile area takes the dock's height less the category panel from the
// very first layout, before the panel itself has been laid out.
TEST_F(PresetsDockTest, TileAreaFillsTheDockOnItsFirstShow)
{
    for (int k = 0; k < 3; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    ASSERT_TRUE(dock.isFloating());
    dock.resize(OrvPresetsDockWidget::kDockWidth, 800);
    dock.show();
    // Delivers the pending show, resize and layout events, so that the height read next is the one
    // the first layout produced.
    QCoreApplication::processEvents();
    // The tile area gets 800 less the title's height and a net 30 pixels.
    EXPECT_EQ(dock.TileArea()->height(), 800 - dock.m_pTitleWidget->height() - 55 + 25);
    // A bound that does not use the title's height: it holds only while the title is lower than
    // 170 pixels.
    EXPECT_GT(dock.TileArea()->height(), 600);
}

// Docked, the grid has one column and contains only the tiles in the filter. The others are taken
// out of the layout, not just hidden in place.
TEST_F(PresetsDockTest, DockedLayoutIsOneColumnOfTheFilteredPresets)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("portrait"));
    System(QStringLiteral("acutixpp_v3_2.ini"), QStringLiteral("natural"));
    QMainWindow window;
    OrvPresetsDockWidget &dock = MakeDock(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, &dock);
    ASSERT_FALSE(dock.isFloating());

    dock.FilterButton(2)->click();
    EXPECT_EQ(dock.m_pGridLayout->count(), 2);
    // Rows count filtered tiles, not tile numbers, so tile 2 moves up to row 1. The value -1 marks
    // a tile that must not be in the layout.
    const int expectedRow[] = {0, -1, 1};
    for (int k = 0; k < 3; ++k) {
        const int index = dock.m_pGridLayout->indexOf(dock.GetPresetGroupBox(k));
        if (expectedRow[k] < 0) {
            EXPECT_LT(index, 0) << k;
            continue;
        }
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        dock.m_pGridLayout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, expectedRow[k]) << k;
        EXPECT_EQ(column, 0) << k;
    }
    // A widget deletes its children when it is destroyed. Taking the dock out and clearing its
    // parent keeps it alive when the local window goes.
    window.removeDockWidget(&dock);
    dock.setParent(nullptr);
}

// The tile to render first is the one with m_bCalculated, otherwise the first in the filter,
// otherwise tile 0. In this last case the tile is rendered and applied without becoming the
// selected one.
TEST_F(PresetsDockTest, CreateAllPreviewsRendersAndAppliesTheSelectedPresetFirst)
{
    for (int k = 0; k < 4; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k), QStringLiteral("natural"));

    const struct
    {
        const char *name;
        int calculated;  // -1: none
        int firstInFilter; // -1: none
        int selected;
    } cases[] = {
        {"nothing selected", -1, -1, 0},
        {"calculated tile", 2, 0, 2},
        {"first in filter", -1, 1, 1},
    };
    for (const auto &c : cases) {
        OrvPresetsDockWidget &dock = MakeDock();
        std::vector<std::pair<OrvPresetGroupBox *, bool>> emitted;
        QObject::connect(
            &dock, qOverload<CPostProcessing *, OrvPresetGroupBox *, bool>(&OrvPresetsDockWidget::updatePostProcessing),
            [&](CPostProcessing *preset, OrvPresetGroupBox *tile, bool preview) {
                EXPECT_EQ(preset, tile->m_pPostProcessing);
                emitted.emplace_back(tile, preview);
            });
        for (int k = 0; k < 4; ++k) {
            OrvPresetGroupBox *tile = dock.GetPresetGroupBox(k);
            // Overwrites the flags set while the dock was built. With firstInFilter 1, tiles 1 to
            // 3 are in the filter; with -1, none is. A calculated value of -1 equals no k and so
            // clears the flag everywhere.
            tile->m_bCalculated = (k == c.calculated);
            tile->m_bInFilter = c.firstInFilter >= 0 && k >= c.firstInFilter;
            // Each tile starts as ready, so finding a single ready tile afterwards proves that the
            // call discarded the other pictures.
            tile->m_bPreviewReady = true;
        }
        dock.m_iPendingScrollVer = 0;

        dock.CreateAllPreviews(true);

        OrvPresetGroupBox *selected = dock.GetPresetGroupBox(c.selected);
        // The same tile is announced twice, first as a preview and then as the preset to apply.
        // The order is part of the expectation.
        const std::vector<std::pair<OrvPresetGroupBox *, bool>> expected = {{selected, true}, {selected, false}};
        EXPECT_EQ(emitted, expected) << c.name;
        EXPECT_EQ(dock.GetSelectedPresetGroupBox(), c.firstInFilter < 0 && c.calculated < 0 ? nullptr : selected)
            << c.name;
        EXPECT_EQ(ReadyTiles(dock), std::set<int>{c.selected}) << c.name;
        EXPECT_TRUE(dock.PreviewTimer().isActive()) << c.name;
        EXPECT_EQ(dock.PreviewTimer().interval(), OrvPresetsDockWidget::kPreviewIntervalMs) << c.name;
        // The timer must repeat: each tick renders only a part of the tiles, and the rest wait for
        // later ticks.
        EXPECT_FALSE(dock.PreviewTimer().isSingleShot()) << c.name;
        // A pending position of 0 is a real scroll target. The value -1 means that none is
        // waiting, so the call must have used it up.
        EXPECT_EQ(dock.m_iPendingScrollVer, -1) << c.name;
        dock.StopAllPreviews();
    }
}

// A tick renders up to two tiles: the next unrendered one in the active category, then the next
// unrendered one of all. The category in view therefore fills first while the others still make
// progress.
TEST_F(PresetsDockTest, EachTickRendersTheNextOfTheCategoryThenTheNextOfAll)
{
    const char *categories[] = {"natural", "portrait", "natural", "portrait", "landscape"};
    for (int k = 0; k < 5; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k), QString::fromLatin1(categories[k]));
    OrvPresetsDockWidget &dock = MakeDock();
    OpenSeries series;
    dock.show();
    dock.FilterButton(6)->click();
    // Clears whatever showing the dock and clicking the button may have rendered, so the ticks
    // below start from nothing.
    for (OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes)
        tile->m_bPreviewReady = false;

    // Portrait holds tiles 1 and 3. The first tick takes 1 and then 0, the second 3 and then 2.
    // The third finds no portrait tile left and takes 4. The fourth finds nothing at all and stops
    // the timer.
    const struct
    {
        std::set<int> ready;
        bool timerRuns;  // false once a tick finds nothing left to render
    } afterTick[] = {{{0, 1}, true}, {{0, 1, 2, 3}, true}, {{0, 1, 2, 3, 4}, true}, {{0, 1, 2, 3, 4}, false}};
    for (const auto &expected : afterTick) {
        Tick(dock);
        EXPECT_EQ(ReadyTiles(dock), expected.ready);
        // The count of running previews returns to zero after each tick; if it did not, later
        // stops would be treated as coming from inside a preview.
        EXPECT_EQ(dock.PreviewsRunning(), 0);
        EXPECT_EQ(dock.PreviewTimer().isActive(), expected.timerRuns);
    }
}

// The timer runs only while there is something to render. A tick with nothing to do stops it, and
// showing the dock starts it again if pictures are still pending.
TEST_F(PresetsDockTest, IdleTimerStopsAndShowingTheDockTakesPendingPicturesUpAgain)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    OpenSeries series;
    for (OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes)
        tile->m_bPreviewReady = false;

    // Hidden: nothing can be rendered, so the timer does not keep ticking.
    dock.hide();
    dock.PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
    Tick(dock);
    EXPECT_FALSE(dock.PreviewTimer().isActive());

    // While the window's own work holds the timer, showing does not start it.
    {
        const OrvPresetTimerStopHelper hold;
        dock.show();
        EXPECT_FALSE(dock.PreviewTimer().isActive());
        dock.hide();
    }
    // Leaving the helper's scope may start the timer, so it is stopped here. The show that follows
    // is then the only thing that can have started it.
    dock.PreviewTimer().stop();

    dock.show();
    EXPECT_TRUE(dock.PreviewTimer().isActive());
    Tick(dock);
    // One tick is enough for both tiles: one is taken for the category, the other as the next of
    // all. The following tick finds nothing and stops the timer.
    EXPECT_EQ(ReadyTiles(dock), (std::set<int>{0, 1}));
    Tick(dock);
    EXPECT_FALSE(dock.PreviewTimer().isActive());

    // Nothing pending: showing again leaves it stopped.
    dock.hide();
    dock.show();
    EXPECT_FALSE(dock.PreviewTimer().isActive());
}

// Rendering needs both a visible dock and an open series. The table holds the three combinations
// in which at least one is lacking.
TEST_F(PresetsDockTest, NothingIsRenderedWhileHiddenOrWithoutAnOpenSeries)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();

    const struct
    {
        bool visible;
        bool series;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto &c : cases) {
        // The pointer makes the scope object optional. It is destroyed at the end of each pass,
        // which restores the global before the next case.
        std::unique_ptr<OpenSeries> open;
        if (c.series)
            open = std::make_unique<OpenSeries>();
        dock.setVisible(c.visible);
        Tick(dock);
        EXPECT_TRUE(ReadyTiles(dock).empty()) << c.visible << c.series;
        EXPECT_FALSE(dock.PreviewTimer().isActive()) << c.visible << c.series;
    }
}

// A stop that arrives while a preview runs cannot wait for it, since the preview is further down
// the same call stack. It stops the timer, sets m_bStopRequested and returns.
TEST_F(PresetsDockTest, StopFromInsideARunningPreviewReturnsAtOnceAndEndsTheTick)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    OpenSeries series;
    dock.show();

    // Not running: a plain stop.
    dock.PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
    dock.StopAllPreviews();
    EXPECT_FALSE(dock.PreviewTimer().isActive());
    // With no preview running there is nobody to act on a request, so none may be left behind to
    // swallow the next tick.
    EXPECT_FALSE(dock.m_bStopRequested);

    // As if reached through event processing inside a running preview.
    dock.m_iPreviewsRunning = 1;
    dock.PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
    dock.StopAllPreviews();
    EXPECT_FALSE(dock.PreviewTimer().isActive());
    EXPECT_TRUE(dock.m_bStopRequested);
    // A tick that finds the request set renders nothing. The count stays at 1, because it belongs
    // to the preview further out and not to this tick.
    Tick(dock);
    EXPECT_TRUE(ReadyTiles(dock).empty());
    EXPECT_FALSE(dock.PreviewTimer().isActive());
    EXPECT_EQ(dock.PreviewsRunning(), 1);
    // The running preview was only simulated, so its count and the request are cleared by hand, as
    // nothing else will do it.
    dock.m_iPreviewsRunning = 0;
    dock.m_bStopRequested = false;

    // The next tick renders again.
    Tick(dock);
    EXPECT_EQ(ReadyTiles(dock), (std::set<int>{0, 1}));
    dock.StopAllPreviews();
}

// Only the outermost helper touches the timer: it stops it when the count goes from 0 to 1 and
// starts it again when the count returns to 0.
TEST_F(PresetsDockTest, NestedTimerStopScopesStopOnceAndRestartOnce)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    QTimer &timer = dock.PreviewTimer();
    timer.start(OrvPresetsDockWidget::kPreviewIntervalMs);
    {
        OrvPresetTimerStopHelper outer;
        EXPECT_FALSE(timer.isActive());
        // The count is static and shared by all helpers, so these absolute values hold only if no
        // other helper is alive.
        EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 1u);
        // Started meanwhile with another interval, so that a second stop or
        // an early restart would show.
        timer.start(500);
        {
            OrvPresetTimerStopHelper inner;
            EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 2u);
            EXPECT_TRUE(timer.isActive());
            {
                OrvPresetTimerStopHelper innermost;
                EXPECT_TRUE(timer.isActive());
            }
        }
        EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 1u);
        EXPECT_TRUE(timer.isActive());
        // The interval of 500 shows that the inner helpers did not restart the timer, since a
        // restart would have set the dock's own interval.
        EXPECT_EQ(timer.interval(), 500);
        // Stopped by hand, so that the running timer seen after the scope can only come from the
        // outer helper.
        timer.stop();
    }
    EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 0u);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), OrvPresetsDockWidget::kPreviewIntervalMs);
    timer.stop();
}

// Values set on the dock are passed on to the preset of each tile, whatever its category.
TEST_F(PresetsDockTest, SharedInputsReachEveryPresetAndTheInfoTextIsKept)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("portrait"));
    OrvPresetsDockWidget &dock = MakeDock();

    dock.SetAllFilmTypes(3);
    dock.SetAllGreyScale(0.25f, 0.5f);
    for (const OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes) {
        EXPECT_EQ(tile->m_pPostProcessing->m_iFilmTyp, 3);
        EXPECT_FLOAT_EQ(tile->m_pPostProcessing->GetGreyScaleColor(), 0.25f);
        EXPECT_FLOAT_EQ(tile->m_pPostProcessing->GetGreyScaleSaturation(), 0.5f);
    }

    QString text;
    dock.GetInfoText(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("</br>")));
    // The text goes to the caller and is also stored in the dock.
    EXPECT_EQ(text, dock.m_strInfoText);

    int combine = 0;
    QObject::connect(&dock, &OrvPresetsDockWidget::combineClicked, [&] { ++combine; });
    dock.combineButtonClicked();
    EXPECT_EQ(combine, 1);
}
